/*
 * Drives the settings dialog, the about window and the tip window as a user would, then checks
 * what reached the system data, the user ini file, the secret store and the shared drawing
 * objects. The fixture redirects the program and user folders through environment variables and
 * registers a fake shell, a file-based secret store and a log sink, which must be unregistered
 * again before they are destroyed. ShowConfig and ShowAbout block in their own event loop, so a
 * zero-delay timer is queued before the call and does the editing and pressing from inside. Edits
 * land in the dialog's working data and reach the system data on OK. The two tests at the end use
 * a real main window instead of the fake shell.
 */
#include "dialogs/about_form.h"
#include "dialogs/tip_of_the_day_form.h"
#include "dialogs/config_form.h"

#include "common/scripted_prompts.h"
#include "controls/flat_page_control.h"
#include "dynforms/dynamic_frame.h"
#include "dynforms/form_fixture.h"
#include "foundation/graphics_resources.h"
#include "server/mail_config.h"
#include "server/secret_store.h"
#include "shell/main_window.h"
#include "shell/menu_path.h"
#include "shell/program_folders.h"
#include "shell/system_settings.h"
#include "views/room_print_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QScrollBar>
#include <QTimer>

#include <gtest/gtest.h>

namespace qv {
namespace {

// The shell stand-in with a user settings file.
class TShellWithUser : public test::TFakeShell {
public:
    // Hands out a plain pointer while User keeps ownership. It is null until UseProgramDir has
    // run, and a pointer kept across another UseProgramDir call dangles, because that call
    // replaces the object.
    TCustomIniFile* UserSettings() override { return User.get(); }
    std::unique_ptr<TCustomIniFile> User;
};

// The shipped program folder (or a copy of its settings and forms), a fresh user folder, the
// system data set and the user settings file.
class SettingsWindowsTest : public ::testing::Test {
protected:
    // The order matters: the old variables are saved before they are overwritten, and
    // UseProgramDir fills the shell's ini objects before SetShellServices makes the shell known to
    // the program. The user ini file does not exist yet, which later tests use to prove that
    // nothing was written.
    void SetUp() override {
        ASSERT_TRUE(FUser.isValid() && FProgramCopy.isValid());
        FOldProgram = qgetenv("QUORVEL_PROGRAM_DIR");
        FOldUser = qgetenv("QUORVEL_USER_DIR");
        UseProgramDir(test::SourceDir());
        qputenv("QUORVEL_USER_DIR", QFile::encodeName(FUser.path()));
        SetShellServices(&FShell);
        // The mail password is kept in a file of the test's user folder, never in the
        // desktop's keyring.
        FSecrets = std::make_unique<TQVFileSecretStore>(FUser.path() + QStringLiteral("/secrets/qvsecrets.json"));
        // The store is registered as a plain pointer and stays owned by FSecrets, so TearDown has
        // to unregister it before the fixture's members go away.
        SetMailSecretStore(FSecrets.get());
        TQVLogger::SetLogSink(&FLog);
        SetLanguage(QStringLiteral("EN"));
        InitGraphicsResources();
        // Automatic saving is on but goes to the event folder, so pressing OK in a test does not
        // run into the check of a static folder and its prompts. The cancel test also relies on
        // the "1" set here.
        System().SetField(QStringLiteral("SYS_AUTOSAVE"), QStringLiteral("1"));
        System().SetField(QStringLiteral("SYS_AUTOSAVELOCATION"), QStringLiteral("EVENTFOLDER"));
        System().SetField(QStringLiteral("SYS_COLOR_GRID"), QStringLiteral("#400000FF"));
    }
    void TearDown() override {
        // The owner widget goes first, while the shell, the secret store and the log sink are
        // still registered. The registrations are then cleared here because the objects behind
        // them are fixture members, destroyed after TearDown returns.
        delete FOwner;
        TQVLogger::SetLogSink(nullptr);
        SetMailSecretStore(nullptr);
        ReleaseMailConfig();
        SetShellServices(nullptr);
        qputenv("QUORVEL_PROGRAM_DIR", FOldProgram);
        qputenv("QUORVEL_USER_DIR", FOldUser);
    }
    // Points the program at another folder and rebuilds the ini objects over it. The form services
    // and the shell each get their own object on the same qvconfig.ini. FServices.Config is a
    // plain pointer into FConfig, so it must be set again whenever FConfig is replaced. The
    // shell's user settings are rebuilt too, so a test has to write its values into FShell.User
    // after this call.
    void UseProgramDir(const QString& dir) {
        qputenv("QUORVEL_PROGRAM_DIR", QFile::encodeName(dir));
        FConfig = std::make_unique<TUTF8IniFile>(dir + QStringLiteral("/config/qvconfig.ini"));
        FShell.Config = std::make_unique<TUTF8IniFile>(dir + QStringLiteral("/config/qvconfig.ini"));
        FServices.Config = FConfig.get();
        FShell.User = std::make_unique<TUTF8IniFile>(UserIniPath());
    }
    // A copy of the shipped settings, language files and forms, with tips of its own.
    void UseProgramCopy(const QByteArray& tips) {
        // The copy takes the ini files and the form files but no text files, so the program folder
        // made here has no tips except those passed in.
        const QString config = FProgramCopy.path() + QStringLiteral("/config");
        QDir().mkpath(config + QStringLiteral("/forms"));
        const QString source = test::SourceDir() + QStringLiteral("/config");
        for (const QString& name : QDir(source).entryList({"*.ini"}))
            QFile::copy(source + u'/' + name, config + u'/' + name);
        for (const QString& name : QDir(source + QStringLiteral("/forms")).entryList({"*.xml"}))
            QFile::copy(source + QStringLiteral("/forms/") + name, config + QStringLiteral("/forms/") + name);
        // A null array means no tips file at all, which differs from an empty array, for which an
        // empty file would be written. The missing-file test passes QByteArray() for this reason.
        if (!tips.isNull()) test::WriteFile(config + QStringLiteral("/tipoftheday_EN.txt"), tips);
        UseProgramDir(FProgramCopy.path());
    }
    QString UserIniPath() const { return FUser.path() + QStringLiteral("/qvuser.ini"); }
    TGenericDataSet& System() { return FServices.System; }
    // Made on first use and then shared by the windows of one test. TearDown deletes it, and
    // deleting the null pointer is harmless when a test never asked for it.
    QWidget* Owner() {
        if (!FOwner) FOwner = new QWidget;
        return FOwner;
    }
    // Runs the settings dialog; while it is open, edit sets the working copy and OK or Cancel
    // is pressed. Whether the dialog closed by itself is kept in FClosedByItself.
    int RunConfig(TConfigForm1* form, const std::function<void(TdynamicFrame*)>& edit, QAction* press) {
        FClosedByItself = false;
        // Queued before ShowConfig, because that call does not return until the dialog closes; the
        // timer fires inside the dialog's loop. With form as context, the callback is dropped if
        // the form is destroyed first.
        QTimer::singleShot(0, form, [this, form, edit, press] {
            if (edit) edit(form->Frame());
            press->trigger();
            // Visibility is read straight after the press, before the fallback below can change
            // it. When OK is refused the dialog is still open, so it is rejected here; otherwise
            // ShowConfig would never return. A refused OK therefore gives FClosedByItself false
            // and the result Rejected.
            FClosedByItself = !form->isVisible();
            if (form->isVisible()) form->reject();
        });
        return form->ShowConfig();
    }
    // Writes into the frame's local data and not into System(), so the change can still be dropped
    // by a cancel. The updatefield call follows the write because the frame has to be told which
    // field changed.
    static void SetWorking(TdynamicFrame* frame, const char* field, const QString& value) {
        frame->LocalFormData()->SetField(QLatin1String(field), value);
        frame->updatefield(QLatin1String(field), false);
    }

    // Declared first so that they are destroyed last: members go in reverse order, and the ini
    // objects and the secret store are gone by the time QTemporaryDir removes the folders their
    // paths point into. FServices likewise goes before FConfig, to which it holds a pointer.
    QTemporaryDir FUser, FProgramCopy;
    QByteArray FOldProgram, FOldUser;
    TShellWithUser FShell;
    std::unique_ptr<TUTF8IniFile> FConfig;
    test::TFormDataServices FServices;
    test::TRecordingSink FLog;
    std::unique_ptr<TQVFileSecretStore> FSecrets;
    QWidget* FOwner = nullptr;
    bool FClosedByItself = false;
};

// Each case opens the same dialog, sets location and path, presses OK and compares the prompts
// asked, whether the dialog closed and whether the folder is on disk. The folder is left in place
// between cases, so their order is part of the test.
TEST_F(SettingsWindowsTest, OkChecksAStaticAutoSaveFolderBeforeApplying) {
    test::WriteFile(FUser.path() + QStringLiteral("/afile"), "x");
    // Three levels below the user folder, none of which exist at the start, so creating it proves
    // that the parents are made as well.
    const QString missing = FUser.path() + QStringLiteral("/copies/2026/gala");
    struct Case {
        const char* location;
        QString path;
        // Replies handed to the prompts, while asked lists the message keys expected. A prompt may
        // come without a scripted reply: FIELD_MANDATORY below is recorded although its answers
        // are empty.
        std::deque<int> answers;
        QStringList asked;
        bool closes;
        bool folderExists; // the missing folder, after the case
    };
    // The fourth case creates the missing folder. That is why the fifth, with the same path, is
    // asked nothing, and why folderExists stays true in the last two, which are about other paths.
    // Moving a case changes what the following ones must expect.
    const Case cases[] = {
        // Another location never looks at the path, even an empty one.
        {"EVENTFOLDER", QString(), {}, {}, true, false},
        {"STATIC", QString(), {}, {"FIELD_MANDATORY"}, false, false},
        // Lower case counts; a missing nested folder is asked for once and made whole.
        {"static", missing, {mrCancel}, {"CONFIRM_DIR_CREATE"}, false, false},
        {"static", missing, {mrOk}, {"CONFIRM_DIR_CREATE"}, true, true},
        {"STATIC", missing, {}, {}, true, true},
        // A path naming a file cannot take the copies.
        {"STATIC", FUser.path() + QStringLiteral("/afile"), {mrOk}, {"DIR_CREATE_ERROR"}, false, true},
        {"STATIC", FUser.path() + QStringLiteral("/afile/sub"), {mrOk}, {"CONFIRM_DIR_CREATE", "DIR_CREATE_ERROR"}, false, true},
    };
    TConfigForm1* form = ConfigForm(Owner());
    for (const Case& c : cases) {
        const std::string where = std::string(c.location) + " " + c.path.toStdString();
        // A fresh script for each case, so that Asked starts empty and no unused answer leaks into
        // the next one.
        test::TScriptedPrompts prompts;
        prompts.Answers = c.answers;
        const int result = RunConfig(form, [&](TdynamicFrame* frame) {
            SetWorking(frame, "SYS_AUTOSAVELOCATION", QLatin1String(c.location));
            SetWorking(frame, "SYS_AUTOSAVEPATH", c.path);
        }, form->CloseOkAction());
        QStringList asked;
        for (const TQVPromptRequest& r : prompts.Asked) asked.append(r.key);
        EXPECT_EQ(asked, c.asked) << where;
        EXPECT_EQ(FClosedByItself, c.closes) << where;
        EXPECT_EQ(result == QDialog::Accepted, c.closes) << where;
        EXPECT_EQ(QFileInfo(missing).isDir(), c.folderExists) << where;
        // Looked at only after a successful close. The text is compared exactly, so "static" must
        // be stored in lower case as it was entered, even though the check treats it like
        // "STATIC".
        if (c.closes) {
            EXPECT_EQ(System().GetField(QStringLiteral("SYS_AUTOSAVELOCATION")), QLatin1String(c.location)) << where;
        }
    }
}

// Pressing OK has to do three things in order: renew the shared pen and brush, ask for the view
// mode to be applied again, and ask for the settings to be reloaded once they are on disk.
TEST_F(SettingsWindowsTest, ApplySetsTheSharedColoursWritesTheUserSettingsAndTellsTheWindow) {
    TConfigForm1* form = ConfigForm(Owner());
    QStringList calls;
    form->OnReapplyViewMode = [&] { calls.append(QStringLiteral("viewmode")); };
    form->OnReloadSettings = [&] {
        calls.append(QStringLiteral("reload"));
        // The settings are on disk when the window loads them again.
        TUTF8IniFile stored(UserIniPath());
        // Read through a new ini object on the file itself, so the value recorded is the one on
        // disk at the moment of the callback and not one still held in memory.
        calls.append(stored.ReadString(QStringLiteral("Settings"), QStringLiteral("SYS_COLOR_GRID"), QString()));
    };
    struct Case {
        const char* grid;
        QRgb gridColor;
        const char* label;
        QRgb labelColor;
    };
    // The grid keeps its transparency, so "#800000FF" stays 0x800000FF, while the label colour is
    // made opaque: "#400000FF" gives 0xFF0000FF. Text that is no colour falls back: "abc" gives
    // 0x040000FF for the grid and an empty label gives 0xFF000080. A plain number is read as
    // blue-green-red: 32768 is 0x008000, so its middle byte makes green 0x80 and the result is
    // 0xFF008000.
    const Case cases[] = {{"#800000FF", 0x800000FF, "#400000FF", 0xFF0000FF},
                          {"abc", 0x040000FF, "", 0xFF000080},
                          {"#FF00FF00", 0xFF00FF00, "32768", 0xFF008000}};
    for (const Case& c : cases) {
        calls.clear();
        RunConfig(form, [&](TdynamicFrame* frame) {
            SetWorking(frame, "SYS_COLOR_GRID", QLatin1String(c.grid));
            SetWorking(frame, "SYS_COLOR_NAMELABEL", QLatin1String(c.label));
        }, form->CloseOkAction());
        EXPECT_EQ(GPGridPen->color().rgba(), c.gridColor) << c.grid;
        EXPECT_EQ(GPNameLabelBrush->color().rgba(), c.labelColor) << c.label;
        // The third entry is the text as entered, not the colour made from it: for "abc" the file
        // holds "abc" while the pen draws with the fallback.
        EXPECT_EQ(calls, (QStringList{"viewmode", "reload", QLatin1String(c.grid)}));
    }
}

TEST_F(SettingsWindowsTest, CancelLeavesTheSystemDataAndTheUserSettingsAlone) {
    TConfigForm1* form = ConfigForm(Owner());
    // Stored before the dialog opens and different from the 35 typed below, so a cancel that let
    // the edit through would show in the check.
    System().SetField(QStringLiteral("SYS_GRIDSIZE"), QStringLiteral("20"));
    const int result = RunConfig(form, [](TdynamicFrame* frame) {
        SetWorking(frame, "SYS_GRIDSIZE", QStringLiteral("35"));
        SetWorking(frame, "SYS_AUTOSAVE", QStringLiteral("0"));
    }, form->CloseCancelAction());
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(System().GetField(QStringLiteral("SYS_GRIDSIZE")), QStringLiteral("20"));
    EXPECT_EQ(System().GetField(QStringLiteral("SYS_AUTOSAVE")), QStringLiteral("1"));
    // The file was never there in this test, so its absence shows that cancel did not even write
    // unchanged settings.
    EXPECT_FALSE(QFileInfo::exists(UserIniPath()));
    // The next opening shows the stored values.
    QString shown;
    // The form object is the same one that held 35 a moment ago. Reading 20 shows that the working
    // copy is filled from the system data again at each opening.
    RunConfig(form, [&](TdynamicFrame* frame) {
        shown = frame->LocalFormData()->GetField(QStringLiteral("SYS_GRIDSIZE"));
    }, form->CloseCancelAction());
    EXPECT_EQ(shown, QStringLiteral("20"));
}

// The mail password is edited on the mail page but kept in the secret store only: OK stores it,
// the next opening shows it again, and neither the settings file nor the system data keep it.
TEST_F(SettingsWindowsTest, TheMailPasswordGoesToTheSecretStoreOnly) {
    TQVFileSecretStore& secrets = *FSecrets;
    TConfigForm1* form = ConfigForm(Owner());
    RunConfig(form, [](TdynamicFrame* frame) {
        SetWorking(frame, "SYS_SMTP_USERNAME", QStringLiteral("planner"));
        SetWorking(frame, "SYS_SMTP_PASSWORD", QStringLiteral("Pässw0rd!"));
    }, form->CloseOkAction());
    EXPECT_EQ(secrets.LookupSecret(QStringLiteral("SYS_SMTP_PASSWORD")), QStringLiteral("Pässw0rd!"));
    // Checked in the same run, without a restart: the mail settings already carry the new password
    // and user name after OK.
    EXPECT_EQ(GetMailConfig().FSMTPPassword, QStringLiteral("Pässw0rd!"));
    EXPECT_EQ(GetMailConfig().FSMTPUser, QStringLiteral("planner"));
    const QByteArray ini = test::ReadAll(UserIniPath());
    EXPECT_TRUE(ini.contains("SYS_SMTP_USERNAME=planner")) << ini.constData();
    // Only the plain ASCII part of the password is searched for. It would be found whatever
    // encoding the file used for the "ä", whereas a search for the whole word could miss it.
    EXPECT_FALSE(ini.contains("w0rd")) << ini.constData();
    // Starts as true, so the check below passes only if GetField itself reports that the field is
    // absent.
    bool found = true;
    System().GetField(QStringLiteral("SYS_SMTP_PASSWORD"), found);
    EXPECT_FALSE(found);

    QString shown;
    RunConfig(form, [&](TdynamicFrame* frame) {
        shown = frame->LocalFormData()->GetField(QStringLiteral("SYS_SMTP_PASSWORD"));
        // Emptying the field and pressing OK must remove the secret: the lookup afterwards has no
        // value at all, not an empty string.
        SetWorking(frame, "SYS_SMTP_PASSWORD", QString());
    }, form->CloseOkAction());
    EXPECT_EQ(shown, QStringLiteral("Pässw0rd!"));
    EXPECT_FALSE(secrets.LookupSecret(QStringLiteral("SYS_SMTP_PASSWORD")).has_value());
}

// Every field the settings dialog and the room print settings edit is written to the user
// settings at the end and read back at the next start.
TEST_F(SettingsWindowsTest, EveryFieldOfTheSettingsAndThePrintSettingsSurvivesARestart) {
    // The list is gathered from the forms themselves, so a field added to either one is covered
    // without touching this test, and fails it if saving or loading leaves the field out.
    QStringList fields;
    // The form is loaded once for each language and the field names are merged, so a field present
    // in just one of them is still tested.
    for (const char* lang : {"EN", "DE"}) {
        SetLanguage(QLatin1String(lang));
        TdynamicFrame frame;
        frame.LoadForm2(QStringLiteral("CONFIG"));
        frame.BuildForm();
        for (TFormField* field : frame.AllFields()) {
            // Passwords and keys go to the secret store, never to the settings file.
            if (field->Type() == fftButton || field->Type() == fftLabel || field->Type() == fftPassword) continue;
            // One form field can edit several data fields, named in a single id with commas. "A,B"
            // yields A and B, and empty parts are skipped.
            for (const QString& id : field->Id().split(u',', Qt::SkipEmptyParts))
                if (!fields.contains(id)) fields.append(id);
        }
    }
    // Guards against a form that fails to load: with an empty list the comparison at the end would
    // pass without testing anything.
    EXPECT_GE(fields.size(), 20);
    {
        TGenericDataSet data;
        TRoomPrintConfigForm print(data, [](const QString&) { return TPrintPreviewPainter(); });
        int printFields = 0;
        for (QWidget* w : print.findChildren<QWidget*>()) {
            const QString name = w->objectName();
            // The printer and the print area belong to this print only; the rest is shown.
            if (!name.startsWith(QLatin1String("ROOMPRT_")) || name == QLatin1String("ROOMPRT_PRINTER") ||
                name == QLatin1String("ROOMPRT_PRINTAREA_SEL"))
                continue;
            auto* edit = qobject_cast<QLineEdit*>(w);
            // Keeps what the user can change: line edits that are not read-only, check boxes and
            // combo boxes. Labels and inner helper widgets with a matching name are passed over.
            if (!(edit && !edit->isReadOnly()) && !qobject_cast<QCheckBox*>(w) && !qobject_cast<QComboBox*>(w))
                continue;
            ++printFields;
            if (!fields.contains(name)) fields.append(name);
        }
        // The same guard for the print form. Fields are counted even when the first form already
        // listed them, so overlap between the two does not lower the number.
        EXPECT_GE(printFields, 15);
    }
    TGenericDataSet before;
    // Each field gets a value holding its own name, such as "v_SYS_GRIDSIZE", so two fields mixed
    // up on the way to the file or back are noticed as well as lost ones.
    for (const QString& field : fields) before.SetField(field, QStringLiteral("v_") + field);
    before.SetField(QStringLiteral("SYS_SEATWIDTH"), QStringLiteral("80cm"));
    before.SetField(QStringLiteral("LANGUAGE"), QStringLiteral("DE"));
    {
        // The inner block ends the life of this ini object before the file is opened again, so the
        // values compared have made the trip through the disk.
        TUTF8IniFile user(UserIniPath());
        SaveSystemSettings(before, user);
    }
    TUTF8IniFile reopened(UserIniPath());
    TGenericDataSet after;
    LoadSystemSettings(after, &reopened, nullptr);
    // Gathers the names of all differing fields, so that one run reports the complete list instead
    // of stopping at the first.
    QStringList lost;
    for (const QString& field : fields)
        if (after.GetField(field) != before.GetField(field)) lost.append(field);
    EXPECT_TRUE(lost.isEmpty()) << "lost at restart: " << lost.join(u',').toStdString();
}

TEST_F(SettingsWindowsTest, TipsPageFromTheTipAfterTheLastOneAndWrapAround) {
    // Blank lines and lines of spaces do not count as tips, and the carriage return of a Windows
    // line ending is cut off, so six line breaks leave three tips.
    UseProgramCopy("First tip\n\n  \nSecond tip\r\nThird tip\n");
    // LastTip is an index counted from zero, so "2" is the third and last tip. The next one would
    // be 3, which wraps to 0. It is written after UseProgramCopy because that call replaces
    // FShell.User.
    FShell.User->WriteString(QStringLiteral("Settings"), QStringLiteral("LastTip"), QStringLiteral("2"));
    TTipOfTheDayForm form;
    EXPECT_EQ(form.Tips(), (QStringList{"First tip", "Second tip", "Third tip"}));
    form.PrepareShowing();
    EXPECT_EQ(form.CurrentTip(), 0);
    EXPECT_EQ(form.Frame()->LocalFormData()->GetField(QStringLiteral("TIPTEXT")).trimmed(), QStringLiteral("First tip"));
    // Going back from tip 0 wraps to the last index, 2, and the step forward after it returns to
    // 0.
    form.Action(QStringLiteral("PREVIOUS_TIP"))->trigger();
    EXPECT_EQ(form.CurrentTip(), 2);
    EXPECT_EQ(form.Frame()->LocalFormData()->GetField(QStringLiteral("TIPTEXT")).trimmed(), QStringLiteral("Third tip"));
    form.Action(QStringLiteral("NEXT_TIP"))->trigger();
    EXPECT_EQ(form.CurrentTip(), 0);

    // Unticking and closing with the button stores "0" and the tip shown.
    auto* box = qobject_cast<QCheckBox*>(form.Frame()->GetField(QStringLiteral("SHOWNEXTTIME"))->GetWinControl());
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isChecked());
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Aims near the left edge at half height, where the tick box is drawn. The default click
    // position is the middle of the widget, which can lie beyond its text when the widget is wide.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    form.Action(QStringLiteral("CLOSE_FORM"))->trigger();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // Opened anew from disk, so the two checks below cannot be satisfied by values that exist only
    // in the shell's ini object.
    TUTF8IniFile stored(UserIniPath());
    EXPECT_EQ(stored.ReadString(QStringLiteral("Settings"), QStringLiteral("ShowTipOfTheDay"), QString()), QStringLiteral("0"));
    EXPECT_EQ(stored.ReadString(QStringLiteral("Settings"), QStringLiteral("LastTip"), QString()), QStringLiteral("0"));
    EXPECT_EQ(System().GetField(QStringLiteral("SYS_SHOWTIPOFTHEDAY")), QStringLiteral("0"));
}

TEST_F(SettingsWindowsTest, OnlyAOneShowsTheTipsAndOnlyTheButtonStoresAnything) {
    UseProgramCopy("Only tip\n");
    // Counts the tip windows that open, and closes each with the close box.
    int shown = 0;
    // Searches the top-level windows because ShowTipOfTheDayWindow does not hand out its form.
    // After close() the window is no longer visible, so later timer ticks do not count it twice.
    const auto closeTips = [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* tip = qobject_cast<TTipOfTheDayForm*>(w); tip && tip->isVisible()) {
                ++shown;
                tip->close();
            }
    };
    for (const char* value : {"0", "", "yes", "1"}) {
        // This write stays in the memory of the ini object. The file check after the loop can
        // therefore demand that no file exists at all.
        FShell.User->WriteString(QStringLiteral("Settings"), QStringLiteral("ShowTipOfTheDay"), QLatin1String(value));
        shown = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, closeTips);
        // A repeating timer rather than a single shot, so a window that becomes visible only after
        // the first tick is still found and closed. When no window opens, the timer simply goes
        // out of scope.
        timer.start(0);
        ShowTipOfTheDayWindow();
        EXPECT_EQ(shown, QLatin1String(value) == QLatin1String("1") ? 1 : 0) << value;
    }
    // The close box stored nothing.
    EXPECT_FALSE(QFileInfo::exists(UserIniPath()));
    // The fallback "none" tells a key that is absent from one that is stored empty; the shell's
    // own ini object must not have received LastTip either.
    EXPECT_EQ(FShell.User->ReadString(QStringLiteral("Settings"), QStringLiteral("LastTip"), QStringLiteral("none")),
              QStringLiteral("none"));
}

TEST_F(SettingsWindowsTest, TipsFileMissingOrInLatin1) {
    UseProgramCopy(QByteArray());
    TTipOfTheDayForm missing;
    missing.PrepareShowing();
    EXPECT_EQ(missing.TipText(), QStringLiteral("TIP OF THE DAY Textfile is missing"));
    // Paging with an empty list must keep the notice in place instead of computing an index from
    // zero tips.
    missing.PreviousTip();
    EXPECT_EQ(missing.Frame()->LocalFormData()->GetField(QStringLiteral("TIPTEXT")).trimmed(),
              QStringLiteral("TIP OF THE DAY Textfile is missing"));

    const QString latin1 = FUser.path() + QStringLiteral("/tips.txt");
    // These bytes are not valid UTF-8, so the reader has to fall back to a single-byte encoding.
    // 0x96 becomes an en dash as in Windows-1252; in strict Latin-1 it would be a control
    // character. Each hex escape ends where it should because a space or "v" follows, neither
    // being a hex digit.
    test::WriteFile(latin1, QByteArray("Caf\xe9 tables \x96 round\n\nNa\xefve\n"));
    EXPECT_EQ(TTipOfTheDayForm::ReadTips(latin1),
              (QStringList{QStringLiteral("Café tables – round"), QStringLiteral("Naïve")}));
    // The shipped files hold real tips in both languages.
    for (const char* lang : {"EN", "DE"}) {
        const QStringList tips = TTipOfTheDayForm::ReadTips(
            test::SourceDir() + QStringLiteral("/config/tipoftheday_%1.txt").arg(QLatin1String(lang)));
        EXPECT_GE(tips.size(), 15) << lang;
    }
}

// The settings dialog page by page, the about window and the tip window, in both languages.
// A larger font than the one the about text was laid out for adds no sideways scroll bar to the
// fixed-size window.
TEST_F(SettingsWindowsTest, AboutShowsNoSidewaysScrollBarWithALargerFont) {
    SetLanguage(QStringLiteral("DE"));
    // The font belongs to the whole application, so it is kept here and put back at the end. The
    // inner block destroys the window before that, so it never sees the font change back.
    const QFont before = QApplication::font();
    QFont large = before;
    large.setPixelSize(17);
    QApplication::setFont(large);
    {
        TFormAbout about(Owner());
        about.UpdateFormUIL();
        about.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
        // Lets pending layout events run first, since scroll bars appear or vanish during layout
        // and an earlier look could see an unfinished state.
        QApplication::processEvents();
        for (QScrollBar* bar : about.findChildren<QScrollBar*>())
            EXPECT_FALSE(bar->orientation() == Qt::Horizontal && bar->isVisible());
        // Saving a picture does not create folders, so the target has to exist beforehand.
        QDir().mkpath(test::ArtifactDir() + QStringLiteral("/settings"));
        EXPECT_TRUE(about.grab().save(test::ArtifactDir() + QStringLiteral("/settings/about_large_font_DE.png")));
    }
    QApplication::setFont(before);
    SetLanguage(QStringLiteral("EN"));
}

TEST_F(SettingsWindowsTest, ReviewPictures) {
    const QString dir = test::ArtifactDir() + QStringLiteral("/settings");
    QDir().mkpath(dir);
    System().SetField(QStringLiteral("LANGUAGE"), QStringLiteral("EN"));
    System().SetField(QStringLiteral("SYS_AUTOSAVEINTERVAL"), QStringLiteral("10"));
    System().SetField(QStringLiteral("SYS_AUTOSAVECOPIES"), QStringLiteral("3"));
    // The static path need not exist here: the dialog is left with reject, so the folder check
    // that OK makes is not reached.
    System().SetField(QStringLiteral("SYS_AUTOSAVELOCATION"), QStringLiteral("STATIC"));
    System().SetField(QStringLiteral("SYS_AUTOSAVEPATH"), QStringLiteral("/home/planner/Quorvel/Copies"));
    System().SetField(QStringLiteral("SYS_EVENTDATAFOLDER"), QStringLiteral("/home/planner/Quorvel/Events"));
    System().SetField(QStringLiteral("SYS_SEATWIDTH"), QStringLiteral("60cm"));
    System().SetField(QStringLiteral("SYS_COLOR_NAMELABEL"), QStringLiteral("#FF000080"));
    System().SetField(QStringLiteral("SYS_SMTP_SERVER"), QStringLiteral("mail.planner.example"));
    System().SetField(QStringLiteral("SYS_SMTP_PORT"), QStringLiteral("587"));
    System().SetField(QStringLiteral("SYS_SMTP_TLSMODE"), QStringLiteral("AUTO"));
    System().SetField(QStringLiteral("SYS_SMTP_USERNAME"), QStringLiteral("events@planner.example"));
    System().SetField(QStringLiteral("SYS_MAIL_FROM_NAME"), QStringLiteral("Gala Team Müller"));
    System().SetField(QStringLiteral("SYS_MAIL_FROM_ADDR"), QStringLiteral("events@planner.example"));
    System().SetField(QStringLiteral("SYS_SHOWTIPOFTHEDAY"), QStringLiteral("1"));
    System().SetField(QStringLiteral("PROGVERSION"), QStringLiteral("1.4.2"));
    for (const char* lang : {"EN", "DE"}) {
        SetLanguage(QLatin1String(lang));
        TConfigForm1* form = ConfigForm(Owner());
        int pages = 0;
        // Capturing locals by reference works because ShowConfig blocks until this callback has
        // rejected the dialog, so pages, dir and lang are still alive when it runs.
        QTimer::singleShot(0, form, [&] {
            TdynamicFrame* frame = form->Frame();
            pages = int(frame->Pages().size());
            for (int i = 0; i < pages; ++i) {
                frame->PageControl()->setCurrentIndex(i);
                // The newly chosen page is laid out and painted through events, which must run
                // before the picture is taken.
                QCoreApplication::processEvents();
                const QString path = QStringLiteral("%1/settings_%2_%3.png")
                                         .arg(dir, QLatin1String(lang), frame->Pages()[size_t(i)]->Id());
                EXPECT_TRUE(form->grab().save(path)) << path.toStdString();
            }
            form->reject();
        });
        form->ShowConfig();
        // Since pages starts at 0, this also fails when the callback never ran.
        EXPECT_EQ(pages, 5) << lang;
        EXPECT_FALSE(form->windowTitle().isEmpty());

        TFormAbout* about = AboutForm(Owner());
        QTimer::singleShot(0, about, [&] {
            EXPECT_EQ(about->size(), QSize(400, 260));
            // The version of the program stands in the window.
            bool version = false;
            // The leading space makes the match exact: a label ending in "Version 1.4.2" passes,
            // while one ending in "11.4.2" does not.
            for (QLabel* label : about->findChildren<QLabel*>()) version = version || label->text().endsWith(QLatin1String(" 1.4.2"));
            EXPECT_TRUE(version);
            EXPECT_TRUE(about->grab().save(QStringLiteral("%1/about_%2.png").arg(dir, QLatin1String(lang))));
            about->reject();
        });
        about->ShowAbout();

        TTipOfTheDayForm tip;
        tip.PrepareShowing();
        tip.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tip));
        // That prefix begins the notice for a missing tips file, so a real tip must have been
        // loaded for the current language.
        EXPECT_FALSE(tip.TipText().startsWith(QLatin1String("TIP OF THE DAY")));
        EXPECT_TRUE(tip.grab().save(QStringLiteral("%1/tip_%2.png").arg(dir, QLatin1String(lang))));
        tip.reject();
    }
    SetLanguage(QStringLiteral("EN"));
}

// The main window's settings and about commands open the windows; OK applies the settings to
// the running program and its user settings file.
class MainWindowSettings : public test::ProgramFolders {};

TEST_F(MainWindowSettings, SettingsAndAboutCommandsOpenTheirWindows) {
    SetLanguage(QStringLiteral("EN"));
    TQVMainForm form;
    form.WindowServices()->UpdateActions();
    QAction* settings = form.WindowServices()->FindAction(QStringLiteral("SYSCONFIG"));
    QAction* about = form.WindowServices()->FindAction(QStringLiteral("ABOUT_QV"));
    ASSERT_TRUE(settings && about);
    EXPECT_TRUE(settings->isEnabled());
    EXPECT_TRUE(about->isEnabled());

    bool opened = false;
    QString shownSeatWidth;
    // The command opens the dialog modally inside trigger(), so the dialog is looked up from
    // within its loop. The callback returns early if another window, or none, is active, and
    // opened then stays false.
    QTimer::singleShot(0, &form, [&] {
        auto* dialog = qobject_cast<TConfigForm1*>(QApplication::activeModalWidget());
        opened = dialog != nullptr;
        if (!dialog) return;
        dialog->Frame()->LocalFormData()->SetField(QStringLiteral("SYS_GRIDSIZE"), QStringLiteral("25"));
        // The seat width shows as a number with its unit and is typed as a number.
        auto* seatwidth = qobject_cast<QLineEdit*>(dialog->Frame()->GetField(QStringLiteral("SYS_SEATWIDTH"))->GetWinControl());
        if (!seatwidth) return;
        shownSeatWidth = seatwidth->text();
        // Without the selection the digits would be added to the "60" already there instead of
        // replacing it.
        seatwidth->selectAll();
        QTest::keyClicks(seatwidth, QStringLiteral("75"));
        QTest::keyClick(seatwidth, Qt::Key_Return);
        dialog->CloseOkAction()->trigger();
        if (dialog->isVisible()) dialog->reject();
    });
    settings->trigger();
    EXPECT_TRUE(opened);
    EXPECT_EQ(form.Hub()->SystemData()->GetField(QStringLiteral("SYS_GRIDSIZE")), QStringLiteral("25"));
    EXPECT_EQ(shownSeatWidth, QStringLiteral("60"));
    EXPECT_EQ(form.Hub()->SystemData()->GetField(QStringLiteral("SYS_SEATWIDTH")), QStringLiteral("75cm"));
    // The factor is the default width divided by the chosen one: 60 / 75 = 0.8, so wider seats
    // give a smaller factor.
    EXPECT_FLOAT_EQ(form.Hub()->GetSeatScaleFactor(), 60.0f / 75.0f);
    TUTF8IniFile stored(form.Hub()->UserIni()->FileName());
    // The grid size is filed under Settings3, while the grid colour in the earlier test is under
    // Settings; the section depends on the field.
    EXPECT_EQ(stored.ReadString(QStringLiteral("Settings3"), QStringLiteral("SYS_GRIDSIZE"), QString()), QStringLiteral("25"));

    bool aboutOpened = false;
    QTimer::singleShot(0, &form, [&] {
        auto* window = qobject_cast<TFormAbout*>(QApplication::activeModalWidget());
        aboutOpened = window != nullptr;
        if (window) window->reject();
    });
    about->trigger();
    EXPECT_TRUE(aboutOpened);
}

// On first opening the mail page shows the port and the encryption that mail would use; OK
// stores them as shown, never the smallest port the field allows.
TEST_F(MainWindowSettings, MailPortAndEncryptionShowAndKeepTheirDefaults) {
    SetLanguage(QStringLiteral("EN"));
    TQVMainForm form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QString port, encryption;
    // Arms a callback for the next settings dialog and returns a flag that tells when it has run.
    // The texts are read before OK is pressed, so they are what a user sees without editing
    // anything.
    auto ran = test::WhenModal<TConfigForm1>([&](TConfigForm1& dialog) {
        TdynamicFrame* frame = dialog.Frame();
        auto* portEdit = qobject_cast<QLineEdit*>(frame->GetField(QStringLiteral("SYS_SMTP_PORT"))->GetWinControl());
        auto* tlsCombo = qobject_cast<QComboBox*>(frame->GetField(QStringLiteral("SYS_SMTP_TLSMODE"))->GetWinControl());
        if (portEdit) port = portEdit->text();
        if (tlsCombo) encryption = tlsCombo->currentText();
        QAbstractButton* ok = nullptr;
        for (QAbstractButton* b : dialog.findChildren<QAbstractButton*>())
            if (b->text() == QStringLiteral("OK")) ok = b;
        if (!ok) {
            ADD_FAILURE() << "no OK button";
            // Closes the dialog even though the test has already failed, because an open modal
            // dialog would keep the test from going on.
            dialog.reject();
            return;
        }
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    ASSERT_TRUE(test::ChooseMenuPath(form.menuBar(), {QStringLiteral("Options"), QStringLiteral("Settings")}));
    // The checks below use texts filled in by the callback, so the test waits for it, for at most
    // ten seconds, before reading them.
    ASSERT_TRUE(QTest::qWaitFor([&ran] { return *ran; }, 10000));
    EXPECT_EQ(port, QStringLiteral("587"));
    EXPECT_EQ(encryption, QStringLiteral("Automatic (by port)"));
    TUTF8IniFile stored(form.Hub()->UserIni()->FileName());
    EXPECT_EQ(stored.ReadString(QStringLiteral("MailConfig"), QStringLiteral("SYS_SMTP_PORT"), QString()), QStringLiteral("587"));
    // The combo box shows "Automatic (by port)" but the file gets the code AUTO, so the stored
    // value does not depend on the language of the window.
    EXPECT_EQ(stored.ReadString(QStringLiteral("MailConfig"), QStringLiteral("SYS_SMTP_TLSMODE"), QString()), QStringLiteral("AUTO"));
    EXPECT_EQ(GetMailConfig().FSMTPPort, 587);
}

} // namespace
} // namespace qv
