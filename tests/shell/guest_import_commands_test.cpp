// The main window's part of guest imports: import settings across a restart, import maps,
// the importing state with its progress window, the result message and the log console, and
// loading an address database as the guest list.

#include "common/scripted_prompts.h"
#include "common/test_support.h"
#include "dialogs/log_console.h"
#include "dialogs/message_dialog.h"
#include "eventdata/event.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/guest_group_list.h"
#include "eventdata/guest_list.h"
#include "eventdata/import_progress.h"
#include "eventdata/import_result.h"
#include "exchange/ui/import_progress_dialog.h"
#include "foundation/ini_file.h"
#include "foundation/localization.h"
#include "foundation/prompts.h"
#include "foundation/paths.h"
#include "plan/guest.h"
#include "program_folders.h"
#include "shell/menu_path.h"
#include "shell/main_window.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace qv;
using namespace qv::test;

namespace {

// These tests drive a main window through its menus, its import commands or its hub's guest list,
// then check what reached the event, the ini file, the prompts and the dialogs. A test sets the
// language before it looks up menu entries by their words, and puts a scripted prompt object in
// place before the step that asks, so that the question is answered and recorded by key instead of
// shown. Where real dialogs are wanted, no script is set and a timer answers. Language and import
// progress are shared by the whole program, so tests that change them put them back before they
// end.
class ImportCommands : public ProgramFolders {};

// A main window whose file dialogs answer with a set file.
class PersonListForm : public TQVMainForm {
public:
    // Read anew at every file question, for opening as well as for saving, so a test points it at
    // another path between two menu commands on the same window.
    QString Chosen;
    QString ChoosePersonListFile(const QString&, const QString&) override { return Chosen; }
    QString ChooseExchangeFile(bool, const QString&) override { return Chosen; }
};

// A round trip through one window: the file read in supplies the event number and the guest, and
// the file written must carry both back. The salutation is translated on the way, Frau becoming
// GENDER=FEMALE and then Frau again, while the direction entry turns round from EVENT_nach_Quorvel
// to Quorvel_nach_EVENT.
TEST_F(ImportCommands, ExchangeFilesOfTheRegistrationSystemComeInAndGoOut) {
    SetLanguage(QStringLiteral("EN"));
    QTemporaryDir dir;
    PersonListForm form;
    form.resize(1000, 700);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QStringList in = {QStringLiteral("File"), QStringLiteral("Import Guests"), QStringLiteral("From an Exchange File")};
    const QStringList out = {QStringLiteral("File"), QStringLiteral("Export Guests"), QStringLiteral("To an Exchange File")};
    EXPECT_TRUE(MenuPathEnabled(form.menuBar(), in));
    form.Chosen = dir.filePath(QStringLiteral("from.xml"));
    WriteFile(form.Chosen,
              "<Austauschdaten><Metadaten><Richtung>EVENT_nach_Quorvel</Richtung>"
              "<VeranstaltungId>77</VeranstaltungId></Metadaten><Beteiligte><Beteiligter>"
              "<Anmeldecode>A-1</Anmeldecode><Anrede>Frau</Anrede><Vorname>Anna</Vorname>"
              "<Nachname>Berg</Nachname></Beteiligter></Beteiligte></Austauschdaten>");
    TScriptedPrompts prompts;
    ASSERT_TRUE(ChooseMenuPath(form.menuBar(), in));
    // The size is asserted, not just expected, because the next line indexes the list; a missing
    // prompt then ends the test instead of reading past the end.
    ASSERT_EQ(prompts.Asked.size(), 1);
    EXPECT_EQ(prompts.Asked[0].key, QStringLiteral("QV_EVENT_EXCHANGE_IMPORTED"));
    TGuestList* guests = form.Hub()->EventData()->GuestList();
    ASSERT_EQ(guests->Count(), 1);
    EXPECT_EQ(guests->GetGuest(0)->GuestName(), QStringLiteral("Anna Berg"));
    EXPECT_EQ(guests->GetGuest(0)->FGuestData->GetField(QStringLiteral("GENDER")), QStringLiteral("FEMALE"));
    form.Chosen = dir.filePath(QStringLiteral("to.xml"));
    ASSERT_TRUE(ChooseMenuPath(form.menuBar(), out));
    // Chosen now names to.xml, so this reads what the export wrote and not the file that was
    // imported.
    const QString written = QString::fromUtf8(ReadAll(form.Chosen));
    EXPECT_TRUE(written.contains(QStringLiteral("<VeranstaltungId>77</VeranstaltungId>"))) << written.toStdString();
    EXPECT_TRUE(written.contains(QStringLiteral("<Anrede>Frau</Anrede>"))) << written.toStdString();
    EXPECT_TRUE(written.contains(QStringLiteral("<Richtung>Quorvel_nach_EVENT</Richtung>")));
}

// The two blocks stand for two runs of the program. The first window is gone before the second is
// built, so the second can know the values only from what was stored.
TEST_F(ImportCommands, ImportSettingsSurviveARestartAndDamagedOnesFallBack) {
    {
        TQVMainForm form;
        TGenericDataSet* data = form.Hub()->ImportData();
        EXPECT_EQ(data->GetField(QStringLiteral("IMP_FIELDSEP")), QStringLiteral(","));
        EXPECT_EQ(data->GetField(QStringLiteral("IMP_MATCHCOLUMNS")), QStringLiteral("SURNAME,FIRSTNAME"));
        // Tab and semicolon both differ from the comma that is the default for either separator,
        // so finding them in the second window proves they were read back and did not just fall
        // back.
        data->SetField(QStringLiteral("IMP_FIELDSEP"), QStringLiteral("\t"));
        data->SetField(QStringLiteral("IMP_GROUPFIELDSEP"), QStringLiteral(";"));
        data->SetField(QStringLiteral("IMP_UPDATEEXISTING"), QStringLiteral("1"));
        data->SetField(QStringLiteral("IMP_GENERATENAMEMASK"), QStringLiteral("Gast {#}"));
        form.ImportCommands()->SaveImportSettings();
    }
    {
        TQVMainForm form;
        TGenericDataSet* data = form.Hub()->ImportData();
        EXPECT_EQ(data->GetField(QStringLiteral("IMP_FIELDSEP")), QStringLiteral("\t"));
        EXPECT_EQ(data->GetField(QStringLiteral("IMP_GROUPFIELDSEP")), QStringLiteral(";"));
        EXPECT_EQ(data->GetField(QStringLiteral("IMP_UPDATEEXISTING")), QStringLiteral("1"));
        // This field was not set in the first window, so it shows that saving the changed settings
        // leaves an untouched one at 0.
        EXPECT_EQ(data->GetField(QStringLiteral("IMP_IGNOREFIRST")), QStringLiteral("0"));
        EXPECT_EQ(data->GetField(QStringLiteral("IMP_GENERATENAMEMASK")), QStringLiteral("Gast {#}"));
        // Stored in hexadecimal.
        EXPECT_EQ(form.Hub()->UserIni()->ReadString(QStringLiteral("Import Settings"),
                                             QStringLiteral("FieldSeparator"), QString()),
                  QStringLiteral("09"));
        // An odd number of digits or no hexadecimal text gives the default separator.
        form.Hub()->UserIni()->WriteString(QStringLiteral("Import Settings"), QStringLiteral("FieldSeparator"),
                                    QStringLiteral("093"));
        // Guest and group separators lie in separate ini sections and are damaged in different
        // ways: 093 has three digits, which is no whole number of bytes, while zz has an even
        // length but no hexadecimal digits.
        form.Hub()->UserIni()->WriteString(QStringLiteral("Group Import Settings"),
                                    QStringLiteral("FieldSeparator"), QStringLiteral("zz"));
        // Both fields still hold tab and semicolon here, so the commas expected below show that
        // loading overwrites a field even when its stored value is unusable. The two calls are
        // needed because each kind of separator has its own loader.
        form.ImportCommands()->LoadImportSettings();
        form.ImportCommands()->LoadGroupImportSettings();
        EXPECT_EQ(data->GetField(QStringLiteral("IMP_FIELDSEP")), QStringLiteral(","));
        EXPECT_EQ(data->GetField(QStringLiteral("IMP_GROUPFIELDSEP")), QStringLiteral(","));
    }
}

// The second argument of ImportGuestLines decides: an empty file name stands for the clipboard and
// lets IMP_GROUPIMPORT count, while a file name makes the lines guests although that field is
// still 1.
TEST_F(ImportCommands, TheClipboardMayHoldGroupsWhileAFileAlwaysHoldsGuests) {
    SetLanguage(QStringLiteral("EN"));
    TQVMainForm form;
    TGenericDataSet* data = form.Hub()->ImportData();
    data->SetField(QStringLiteral("IMP_GROUPIMPORT"), QStringLiteral("1"));
    data->SetField(QStringLiteral("IMP_GROUPCOLMAPPING"), QStringLiteral("GROUPNAME,NUM_OF_GROUPMALES"));
    data->SetField(QStringLiteral("IMP_COLMAPPING"), QStringLiteral("FIRSTNAME,SURNAME"));
    data->SetField(QStringLiteral("IMP_FIELDSEP"), QStringLiteral(";"));
    data->SetField(QStringLiteral("IMP_GROUPFIELDSEP"), QStringLiteral(";"));
    // The same line is read in two ways. As a group, Chor;2 is one group with two male guests; as
    // a guest, it is first name Chor and surname 2, which gives the third guest, Chor 2.
    const QStringList lines{QStringLiteral("Chor;2")};
    TScriptedPrompts prompts;
    form.ImportCommands()->ImportGuestLines(lines, QString());
    TQV_Event* event = form.Hub()->EventData();
    EXPECT_EQ(event->GroupList()->Count(), 1);
    EXPECT_EQ(event->GuestList()->Count(), 2);
    // The path only tells the import where the lines are said to come from. The test creates no
    // such file, since the lines are handed over directly.
    form.ImportCommands()->ImportGuestLines(lines, QStringLiteral("/tmp/guests.csv"));
    EXPECT_EQ(event->GroupList()->Count(), 1);
    ASSERT_EQ(event->GuestList()->Count(), 3);
    EXPECT_EQ(event->GuestList()->GetGuest(2)->GuestName(), QStringLiteral("Chor 2"));
    // Each import ends with its result and the settings written back.
    ASSERT_EQ(prompts.Asked.size(), 2);
    EXPECT_EQ(prompts.Asked.at(1).key, QStringLiteral("IMPORT_INS_RESULT_OK"));
    EXPECT_EQ(form.Hub()->UserIni()->ReadString(QStringLiteral("Group Import Settings"),
                                         QStringLiteral("ColMapping"), QString()),
              QStringLiteral("GROUPNAME,NUM_OF_GROUPMALES"));
}

// The section name in capitals is appended to IMP_IMPORTMAP_, so [Menue] fills
// IMP_IMPORTMAP_MENUE, and the section's lines are joined with commas in file order.
TEST_F(ImportCommands, EachSectionOfTheImportMapBecomesAnImportMapField) {
    QTemporaryDir program;
    // The program folder and its map must be in place before the window is built, because the test
    // calls no loader afterwards and the fields have to be filled by then.
    UseProgramDirWithMenus(program, {});
    WriteFile(program.filePath(QStringLiteral("config/qvimport.map")),
              "[salutation]\nHerr=Mr\nFrau=Ms\n[Menue]\nveggie=Vegetarian\n");
    TQVMainForm form;
    EXPECT_EQ(form.Hub()->ImportData()->GetField(QStringLiteral("IMP_IMPORTMAP_SALUTATION")),
              QStringLiteral("Herr=Mr,Frau=Ms"));
    EXPECT_EQ(form.Hub()->ImportData()->GetField(QStringLiteral("IMP_IMPORTMAP_MENUE")),
              QStringLiteral("veggie=Vegetarian"));
}

// ImportData returns only when the import is over, so the state during it can be seen only from
// the row hook. The checks run there, and the end state is checked after the call.
TEST_F(ImportCommands, AnImportHoldsTheWindowInItsImportingStateWithItsProgressWindow) {
    SetLanguage(QStringLiteral("EN"));
    TQVMainForm form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QAction* addGuest = form.WindowServices()->FindAction(QStringLiteral("ADDPERSON"));
    bool seen = false;
    // The hook belongs to the program's one progress object but refers to locals of this test, so
    // it must be removed before they go out of scope. An ASSERT in it leaves only the hook, not
    // the test.
    ProgramImportProgress().SetRowHook([&](int row) {
        // Rows count from 0, so row 1 is Jan Weiß. Stopping after it leaves two guests in the
        // list; had counting begun at 1, only Anna would have come in.
        if (row != 1) return;
        seen = true;
        EXPECT_TRUE(form.Hub()->IsImporting());
        EXPECT_TRUE(form.Hub()->EventData()->IsBusy());
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        TFormImportProgressDialog* window = TFormImportProgressDialog::Instance();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        // Polling by hand brings the window up to the current row at once, so the position can be
        // checked without waiting for a timer.
        window->Poll();
        EXPECT_EQ(window->EPosition(), 1);
        EXPECT_EQ(window->EMaxValue(), 5);
        // The commands that would change the event wait until the import ends.
        form.WindowServices()->UpdateActions();
        if (addGuest != nullptr) {
            EXPECT_FALSE(addGuest->isEnabled());
        }
        // Stop ends the import after this row.
        QTest::mouseClick(window->StopButton(), Qt::LeftButton);
    });
    TImportResultData result;
    // Six lines go in, but only four hold a name. After the stop at the second one, Ole and Pia
    // are left out with data, while the line with just a comma and the empty line do not count;
    // hence the arguments 2 and 2 in the message.
    form.Hub()->EventData()->GuestList()->ImportData(
        {QStringLiteral("Anna,Berg"), QStringLiteral("Jan,Weiß"), QStringLiteral("Ole,Lund"), QStringLiteral(" , "),
         QString(), QStringLiteral("Pia,")},
        QString(), QStringLiteral("FIRSTNAME,SURNAME"), QStringLiteral(","), false, false, &result);
    ProgramImportProgress().SetRowHook({});
    EXPECT_TRUE(seen);
    EXPECT_EQ(form.Hub()->EventData()->GuestList()->Count(), 2);
    // The message names the rows with data that were left out.
    TScriptedPrompts prompts;
    // ImportData only fills the result; the message comes from this call, which is why the
    // scripted prompts need not exist until now.
    result.ShowWarnings();
    ASSERT_EQ(prompts.Asked.size(), 1);
    EXPECT_EQ(prompts.Asked.at(0).key, QStringLiteral("IMPORT_STOPPED_RESULT"));
    EXPECT_EQ(prompts.Asked.at(0).args, (QVariantList{2, 2}));
    EXPECT_FALSE(form.Hub()->IsImporting());
    EXPECT_FALSE(form.Hub()->EventData()->IsBusy());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(TFormImportProgressDialog::Instance(), nullptr);
    // A stopped import keeps the rows it had taken in, so the event counts as changed.
    EXPECT_TRUE(form.Hub()->EModified());
}

// The messages after a stopped import and for an empty file, in both languages.
TEST_F(ImportCommands, StoppedAndEmptyImportMessagesReviewPictures) {
    // Saving a picture does not create missing folders, so the folder is made first.
    QDir().mkpath(ArtifactDir() + QStringLiteral("/exchange"));
    const struct {
        const char* key;
        QVariantList args;
        TMsgDlgType type;
    } messages[] = {
        {"IMPORT_STOPPED_RESULT", {30407, 1290}, mtInformation},
        {"IMPORT_FILE_EMPTY", {QStringLiteral("guests.csv")}, mtError},
    };
    for (const char* lang : {"EN", "DE"}) {
        SetLanguage(QLatin1String(lang));
        for (const auto& m : messages) {
            const QString key = QLatin1String(m.key);
            const QString text = PromptText(key, m.args);
            // A text that still contains its key was not found in the language, and a percent sign
            // left over would be a placeholder that got no argument.
            EXPECT_FALSE(text.contains(key)) << lang;
            EXPECT_FALSE(text.contains(u'%')) << text.toStdString();
            std::unique_ptr<TMessageForm> form(CreateMessageDialog(text, m.type, MsgBtn(mbOK), mbOK));
            form->setWindowTitle(PromptCaption(key));
            form->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
            // The text wraps, so its height depends on its width. A label lower than
            // heightForWidth asks for would cut off the last lines.
            EXPECT_GE(form->Message->height(), form->Message->heightForWidth(form->Message->width()));
            EXPECT_TRUE(form->grab().save(ArtifactDir() + QStringLiteral("/exchange/%1_%2.png")
                                                              .arg(key.toLower(), QLatin1String(lang))));
        }
    }
    // The loop ends in German and the language outlasts the test, so English is restored for those
    // that follow.
    SetLanguage(QStringLiteral("EN"));
}

TEST_F(ImportCommands, ProgressTimesAndReviewPictures) {
    QDir().mkpath(ArtifactDir() + QStringLiteral("/exchange"));
    TImportProgress progress;
    // This is a progress object of the test's own, so no import has to run and the window can be
    // fed times and positions at will.
    progress.Start(40);
    for (const char* lang : {"EN", "DE"}) {
        SetLanguage(QLatin1String(lang));
        TFormImportProgressDialog* window = TFormImportProgressDialog::ShowImportProgressDialog(progress);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        // The remaining time is the elapsed time multiplied by the rows left and divided by the
        // rows done: 5000 ms at 10 of 40 gives 5000 * 30 / 10, so 15 s. Parts of a second are
        // dropped: 999 ms shows as 0 s, yet still yields 999 * 37 / 3 = 12321 ms, so 12 s. At
        // position 0 there is nothing to divide by and the text stays empty.
        const struct {
            qint64 elapsed;
            int position;
            const char* elapsedEN;
            const char* remainEN;
        } cases[] = {
            {5000, 10, "Elapsed Time: 5 s", "Remaining Time: 15 s"},
            {5000, 0, "Elapsed Time: 5 s", ""},
            {999, 3, "Elapsed Time: 0 s", "Remaining Time: 12 s"},
        };
        if (QLatin1String(lang) == QLatin1String("EN"))
            for (const auto& c : cases) {
                window->UpdateTime(c.elapsed, c.position, 40);
                EXPECT_EQ(window->ElapsedText(), QLatin1String(c.elapsedEN));
                EXPECT_EQ(window->RemainText(), QLatin1String(c.remainEN));
            }
        // Sets the same times in both languages for the picture; in the German round the table
        // above is skipped, so this is the first update there.
        window->UpdateTime(5000, 10, 40);
        EXPECT_NE(window->windowTitle(), QStringLiteral("IMPORT_PROGRESS"));
        for (QLabel* label : window->findChildren<QLabel*>())
            EXPECT_FALSE(label->text().startsWith(QStringLiteral("IMPORT_")));
        // A button narrower than its size hint would cut its caption, which depends on the
        // language.
        for (QPushButton* button : window->findChildren<QPushButton*>())
            EXPECT_LE(button->sizeHint().width(), button->width()) << lang;
        EXPECT_TRUE(window->grab().save(ArtifactDir() + QStringLiteral("/exchange/import_progress_%1.png")
                                                            .arg(QLatin1String(lang))));
        // Stop and Abort reach the import; the close box aborts as well.
        QTest::mouseClick(window->AbortButton(), Qt::LeftButton);
        EXPECT_TRUE(progress.AbortRequested());
        QTest::mouseClick(window->StopButton(), Qt::LeftButton);
        EXPECT_TRUE(progress.StopRequested());
        // The window refuses to close by itself and stays until CloseImportProgressDialog takes it
        // away, after which Instance gives null.
        EXPECT_FALSE(window->close());
        TFormImportProgressDialog::CloseImportProgressDialog();
        EXPECT_EQ(TFormImportProgressDialog::Instance(), nullptr);
        // Both rounds share one progress object, so it is started again before the next language.
        progress.Start(40);
    }
}

TEST_F(ImportCommands, ResultMessageAndLogConsoleAfterAnImportWithConflicts) {
    QDir().mkpath(ArtifactDir() + QStringLiteral("/exchange"));
    for (const char* lang : {"EN", "DE"}) {
        SetLanguage(QLatin1String(lang));
        TQVMainForm form;
        // The window starts in the language of its settings.
        SetLanguage(QLatin1String(lang));
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        TGuestList* guests = form.Hub()->EventData()->GuestList();
        // Puts two guests with the same name into the list, the ground for the conflict; no result
        // is asked for here, hence the null.
        guests->ImportData({QStringLiteral("Anna,Berg"), QStringLiteral("Anna,Berg"),
                            QStringLiteral("Jan,Weiß")},
                           QString(), QStringLiteral("FIRSTNAME,SURNAME"), QStringLiteral(","),
                           false, false, nullptr);
        TImportResultData result;
        // Now rows are matched by surname and first name, with updating on. Anna Berg fits two
        // guests, so it is not clear which one should get Bonn, while Ole Lund fits none.
        guests->ImportData({QStringLiteral("Anna,Berg,Bonn"), QStringLiteral("Ole,Lund,Oslo")},
                           QStringLiteral("SURNAME,FIRSTNAME"), QStringLiteral("FIRSTNAME,SURNAME,CITY"),
                           QStringLiteral(","), false, true, &result);
        bool shown = false;
        // The message is modal and ShowWarnings does not return until it closes, so the timer must
        // be set beforehand; it fires inside the message's own event loop. If no message is up,
        // the assertion leaves the callback early and shown stays false, which fails the test
        // below.
        QTimer::singleShot(0, [&] {
            QWidget* message = QApplication::activeModalWidget();
            ASSERT_NE(message, nullptr);
            shown = true;
            EXPECT_TRUE(message->grab().save(
                ArtifactDir() + QStringLiteral("/exchange/import_result_%1.png").arg(QLatin1String(lang))));
            message->close();
        });
        EXPECT_FALSE(result.ShowWarnings());
        EXPECT_TRUE(shown);
        TLogConsoleForm* console = LogConsoleForm();
        ASSERT_NE(console, nullptr);
        EXPECT_TRUE(console->isVisible());
        EXPECT_TRUE(console->grab().save(
            ArtifactDir() + QStringLiteral("/exchange/import_log_%1.png").arg(QLatin1String(lang))));
    }
    SetLanguage(QStringLiteral("EN"));
}

// One guest is in the list from the start, so the count tells the outcomes apart: 1 after a
// refusal or a failed read, and 2 after the load. Adding instead of replacing would give 3.
TEST_F(ImportCommands, AnAddressDatabaseReplacesTheGuestListOnlyWhenAgreedAndReadable) {
    SetLanguage(QStringLiteral("EN"));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("persons.qva"));
    WriteFile(file, "Anna,Berg\nJan,Weiß\n");
    PersonListForm form;
    TGuestList* guests = form.Hub()->EventData()->GuestList();
    guests->ImportData({QStringLiteral("Kept,Guest")}, QString(), QStringLiteral("FIRSTNAME,SURNAME"),
                       QStringLiteral(","), false, false, nullptr);
    ASSERT_EQ(guests->Count(), 1);
    form.resize(1000, 700);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QStringList load = {QStringLiteral("File"), QStringLiteral("Import Guests"),
                              QStringLiteral("From an Address Database")};
    EXPECT_TRUE(MenuPathEnabled(form.menuBar(), load));
    form.Chosen = file;
    {
        TScriptedPrompts prompts;
        prompts.Answers.push_back(mrNo);
        ASSERT_TRUE(ChooseMenuPath(form.menuBar(), load));
        // Exactly one question means that No ends the command before the file is tried, since a
        // failed read would bring a second message.
        ASSERT_EQ(prompts.Asked.size(), 1);
        EXPECT_EQ(prompts.Asked.at(0).key, QStringLiteral("LOADPERSONLIST_REPLACE"));
        EXPECT_EQ(guests->Count(), 1);
    }
    {
        // A file that cannot be read changes nothing, even after Yes.
        TScriptedPrompts prompts;
        // The first answer agrees to the replacement, the second closes the message about the
        // failure; they are given in the order the questions come.
        prompts.Answers = {mrYes, mrOk};
        // A folder exists as a path but cannot be read as a file, which forces the failure.
        form.Chosen = dir.path();
        ASSERT_TRUE(ChooseMenuPath(form.menuBar(), load));
        ASSERT_EQ(prompts.Asked.size(), 2);
        EXPECT_EQ(prompts.Asked.at(1).key, QStringLiteral("LOADPERSONLIST_FAILED"));
        EXPECT_EQ(guests->Count(), 1);
    }
    {
        TScriptedPrompts prompts;
        prompts.Answers.push_back(mrYes);
        form.Chosen = file;
        ASSERT_TRUE(ChooseMenuPath(form.menuBar(), load));
        ASSERT_EQ(guests->Count(), 2);
        EXPECT_EQ(guests->GetGuest(1)->GuestName(), QStringLiteral("Jan Weiß"));
        // A successful load also records the folder of the chosen file, not the file itself.
        EXPECT_EQ(form.Hub()->SystemData()->GetField(QStringLiteral("QVA_DATADIR")), dir.path());
    }
}

} // namespace
