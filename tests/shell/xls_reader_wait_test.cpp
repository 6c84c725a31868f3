// An .xls workbook whose reader does not answer: the main window keeps painting while the
// program waits, the import progress window says which workbook is read, and its Abort ends the
// reader process at once with a message that the import was stopped.

#include "common/test_support.h"
#include "dialogs/message_dialog.h"
#include "eventdata/data_services.h"
#include "exchange/spreadsheet.h"
#include "exchange/ui/import_progress_dialog.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "foundation/prompts.h"
#include "program_folders.h"
#include "shell/main_window.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <memory>

namespace qv {
namespace {

class XlsReaderWait : public test::ProgramFolders {};

TEST_F(XlsReaderWait, TheWindowKeepsTurningAndAbortEndsTheReaderAtOnce) {
    TQVMainForm form;
    form.resize(1200, 800);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    SetDataServices(&form);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Gäste 2024.xls"));
    test::WriteFile(file, "never read");
    // The reader writes its process id and then never answers.
    const QString pidFile = dir.filePath(QStringLiteral("reader.pid"));
    const QString reader = dir.filePath(QStringLiteral("reader"));
    test::WriteFile(reader, QByteArray("#!/bin/sh\necho $$ > '") + QFile::encodeName(pidFile) + "'\nexec sleep 60\n");
    QFile::setPermissions(reader, QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner);
    QDir().mkpath(test::ArtifactDir());

    // Twice, so that the second read also shows that the first one's Abort is not taken for its own.
    for (const char* language : {"EN", "DE"}) {
        SCOPED_TRACE(language);
        SetLanguage(QLatin1String(language));
        form.ApplyLanguage();
        QFile::remove(pidFile);
        QElapsedTimer clock;
        clock.start();
        qint64 lastTick = 0, worstGap = 0, abortedAt = -1;
        int ticks = 0;
        QString shownText;
        QTimer tick;
        tick.setInterval(10);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            worstGap = std::max(worstGap, now - lastTick);
            lastTick = now;
            ++ticks;
            TFormImportProgressDialog* window = TFormImportProgressDialog::Instance();
            // Once the window shows and the reader runs, and the loop has turned a while: Abort.
            if (abortedAt >= 0 || !window || !window->isVisible() || !QFileInfo::exists(pidFile) || now < 800) return;
            shownText = window->EMessageText();
            window->grab().save(test::ArtifactDir() + QStringLiteral("/xls_reader_wait_%1.png").arg(QLatin1String(language)));
            abortedAt = now;
            QTest::mouseClick(window->AbortButton(), Qt::LeftButton);
        });
        tick.start();
        QString error;
        const std::unique_ptr<TSpreadsheet> book = OpenXlsWorkbook(file, reader, 30, error);
        const qint64 returnedAt = clock.elapsed();
        tick.stop();

        EXPECT_EQ(book, nullptr);
        ASSERT_GE(abortedAt, 0) << "the progress window never showed; " << error.toStdString();
        EXPECT_LT(returnedAt - abortedAt, 1500) << "Abort did not end the wait at once";
        EXPECT_GT(ticks, 20);
        EXPECT_LT(worstGap, 1000) << "the event loop stood still for " << worstGap << " ms";
        EXPECT_TRUE(shownText.contains(QStringLiteral("Gäste 2024.xls"))) << shownText.toStdString();
        EXPECT_EQ(TFormImportProgressDialog::Instance(), nullptr) << "the progress window stays open";
        const QString stopped = FormatText(
            LocalizeString(QStringLiteral("UI_LABELS"), QStringLiteral("XLS_READER_CANCELLED"), QString()),
            {QStringLiteral("Gäste 2024.xls")});
        EXPECT_FALSE(stopped.isEmpty() || stopped.contains(QStringLiteral("XLS_READER")));
        EXPECT_EQ(error, stopped);
        // The reader process is gone, not left sleeping.
        QFile pid(pidFile);
        ASSERT_TRUE(pid.open(QIODevice::ReadOnly));
        const pid_t child = pid_t(pid.readAll().trimmed().toInt());
        ASSERT_GT(child, 0);
        EXPECT_TRUE(::kill(child, 0) == -1 && errno == ESRCH) << "the reader " << child << " still runs";

        // What the planner reads then.
        std::unique_ptr<TMessageForm> message(CreateMessageDialog(
            PromptText(QStringLiteral("IMPORT_FILE_FAILED"), {QFileInfo(file).fileName(), error}), mtError,
            MsgBtn(mbOK), mbOK));
        message->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(message.get()));
        message->grab().save(test::ArtifactDir() + QStringLiteral("/xls_reader_aborted_%1.png").arg(QLatin1String(language)));
    }
    SetLanguage(QStringLiteral("EN"));
}

} // namespace
} // namespace qv
