#pragma once

// The card dialogs' surroundings: the shipped configuration, language and card file, a user
// folder of its own, scripted prompts, and a helper that acts on the modal dialog once it is
// open.

#include "cards/card_store.h"
#include "common/fake_shell.h"
#include "common/scripted_prompts.h"
#include "foundation/paths.h"
#include "reports/report_fixture.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace qv::test {

class TCardDialogServices : public TReportServices {
public:
    using TReportServices::TReportServices;
    QString ReadConfigString(const QString& section, const QString& key, const QString& def) override {
        return Config ? Config->ReadString(section, key, def) : def;
    }
    TCustomIniFile* Config = nullptr;
};

class TCardDialogFixture {
public:
    TCardDialogFixture() {
        Shell.Config = std::make_unique<TUTF8IniFile>(GetConfigFilePath(QStringLiteral("qvconfig.ini")));
        Services.Config = Shell.Config.get();
        SetShellServices(&Shell);
        ProgramCards().ReadCardFile(GetCardTemplatePath(QStringLiteral("standard.qvc")), false);
        ProgramCards().UpdateAvailableCardFormats(Services.Local);
        ProgramCards().UpdateAvailableCardLayouts(Services.Local);
        LoadCardFieldChoices();
    }
    ~TCardDialogFixture() {
        ProgramCards().Layouts().TakeAll();
        ProgramCards().Formats().TakeAll();
        SetShellServices(nullptr);
    }
    TCardDialogFixture(const TCardDialogFixture&) = delete;
    TCardDialogFixture& operator=(const TCardDialogFixture&) = delete;

    // The user's card file as text (empty when there is none).
    QString UserCardFile() const {
        return QString::fromUtf8(ReadAll(GetUserCardPath(QLatin1String(UserCardFileName))));
    }

    TReportFixture Report;
    TFakeShell Shell;
    TCardDialogServices Services{&Report.Event};
    TScriptedPrompts Prompts;
};

// Runs f on the modal dialog of type T once it is open (the dialog must be closed by f or
// afterwards by the caller's code).
template <class T> void OnModal(std::function<void(T&)> f) {
    QTimer::singleShot(0, [f] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no modal dialog open";
            if (QWidget* w = QApplication::activeModalWidget()) w->close();
            return;
        }
        f(*dialog);
    });
}

// A picture of the window for review, under the artifacts folder "cards".
inline void SaveReviewPicture(QWidget& w, const QString& name) {
    const QString dir = ArtifactDir() + QStringLiteral("/cards");
    QDir().mkpath(dir);
    EXPECT_TRUE(w.grab().toImage().save(dir + u'/' + name + QStringLiteral(".png"))) << name.toStdString();
}

} // namespace qv::test
