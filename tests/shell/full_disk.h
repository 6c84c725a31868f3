#pragma once

// The tests' full disk: a file-size limit on the test process, under which a planner's step runs
// and the message it gives is read.

#include "common/planner_session.h"
#include "common/test_support.h"

#include <QDir>
#include <QLabel>
#include <QPixmap>

#include <gtest/gtest.h>

#include <functional>

namespace qv::test {

// Below the size of any PDF the program prints, above that of the settings it writes meanwhile.
inline constexpr qint64 kFullDisk = 4096;

// What a print on that disk says of a PDF file it did not make.
inline QString PdfNotMadeOnAFullDisk(const QString& pdf) {
    return QStringLiteral("The file %1 could not be written (File too large: a limit set for this program lets it write "
                          "files of at most %2 bytes); no file was made.")
        .arg(QDir::toNativeSeparators(pdf))
        .arg(kFullDisk);
}

// On a full disk: the dialogs are queued, the message that follows is answered with OK, and act
// runs; the message's text. Its review picture is saved once there is room again. Fails the test
// where no limit can be set.
inline QString SaidOnAFullDisk(TPlannerSession& s, const std::function<void()>& dialogs, const std::function<void()>& act,
                               const QString& picture) {
    QString said;
    QPixmap shot;
    const bool limited = WithFileSizeLimitOnThisProcess(kFullDisk, [&] {
        dialogs();
        s.OnDialog(QStringLiteral("MessageForm"), [&said, &shot](QWidget* d) {
            if (auto* label = d->findChild<QLabel*>(QStringLiteral("Message"))) said = label->text();
            shot = d->grab();
            TPlannerSession::Click(d, QStringLiteral("OK"));
        });
        act();
    });
    if (!limited) ADD_FAILURE() << "no file-size limit can be set here";
    EXPECT_TRUE(shot.save(ArtifactDir() + u'/' + picture)) << picture.toStdString();
    return said;
}

} // namespace qv::test
