// The export settings dialog and the guest list export to the clipboard and to a file.

#include "common/event_services_fake.h"
#include "common/fake_shell.h"
#include "common/scripted_prompts.h"
#include "common/test_support.h"
#include "eventdata/event.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/guest_group_list.h"
#include "eventdata/guest_list.h"
#include "foundation/localization.h"
#include "foundation/prompts.h"
#include "plan/guest.h"
#include "plan/guest_group.h"
#include "dialogs/message_dialog.h"
#include "dynforms/dynamic_frame.h"
#include "dynforms/form_field.h"
#include "exchange/ui/guest_list_export.h"
#include "foundation/ini_file.h"
#include "foundation/shell_services.h"
#include "shell/main_window.h"
#include "shell/program_folders.h"

#include <QAction>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::test;

namespace {

// An open event with guests and the program's own configuration and language files.
class TExportFixture {
public:
    // Members are built before this body runs, so User already has its directory here, while Event
    // and Services are constructed before the two variables are set.
    TExportFixture() {
        qputenv("QUORVEL_PROGRAM_DIR", QFile::encodeName(SourceDir()));
        qputenv("QUORVEL_USER_DIR", QFile::encodeName(User.path()));
    }
    // This body runs before the members go, so the variables stop naming User's directory before
    // QTemporaryDir removes it.
    ~TExportFixture() {
        qunsetenv("QUORVEL_PROGRAM_DIR");
        qunsetenv("QUORVEL_USER_DIR");
    }
    // Field names are read as Latin-1 and values as UTF-8, so a literal such as "Köln, Süd" keeps
    // its umlauts. Guests join the list in the order of the calls.
    void AddGuest(std::initializer_list<std::pair<const char*, const char*>> fields) {
        auto guest = std::make_unique<TQV_Guest>(&Event, nullptr);
        for (const auto& [name, value] : fields)
            guest->FGuestData->SetField(QLatin1String(name), QString::fromUtf8(value));
        // The list takes ownership, so the guest must have its fields before this line; the local
        // pointer is empty afterwards.
        Event.GuestList()->AddGuest(std::move(guest));
    }
    QTemporaryDir User;
    TQV_Event Event;
    // Built on a pointer to Event, so it has to be declared after it: members are constructed in
    // this order and destroyed in reverse.
    FakeEventServices Services{&Event};
};

// Each test gets a fresh event with two guests, a fake shell and one settings record. The tests
// change Settings, run an exporter on it, and compare the record, the clipboard or a file with
// what they expect.
class GuestListExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        FShell.Config = std::make_unique<TUTF8IniFile>(SourceDir() + "/config/qvconfig.ini");
        // Registers the address of a member, so TearDown has to withdraw it before FShell is
        // destroyed. The configuration is put in place first, so the shell is complete once it can
        // be reached.
        SetShellServices(&FShell);
        SetLanguage(QStringLiteral("EN"));
        // Column ids are joined by commas, whereas several sort keys are joined by a vertical bar,
        // as in "SURNAME|FIRSTNAME#D".
        Settings.SetField(QStringLiteral("EXP_COLUMNS"), QStringLiteral("SURNAME,CITY"));
        Settings.SetField(QStringLiteral("EXP_SORTEDBY"), QStringLiteral("SURNAME"));
        Settings.SetField(QStringLiteral("EXP_FIELDSEP"), QStringLiteral(","));
        Settings.SetField(QStringLiteral("EXP_FIELDQUOTE"), QString());
        // Zoe goes in before Abel, so sorting by surname visibly reverses the list: an export that
        // ignored EXP_SORTEDBY would put Berlin first.
        F.AddGuest({{"SURNAME", "Zoe"}, {"CITY", "Berlin"}});
        // The comma inside the city shows the quoting rule: the value is quoted when the separator
        // is a comma and stays bare when it is a semicolon.
        F.AddGuest({{"SURNAME", "Abel"}, {"CITY", "Köln, Süd"}});
    }
    void TearDown() override { SetShellServices(nullptr); }

    // Runs the dialog on Settings; act works on it once it shows.
    int RunDialog(const std::function<void(TFormDataExport&)>& act) {
        // The timer must be queued before the dialog opens, because ShowExportDialog returns only
        // after the dialog closes; it then fires inside the dialog's own event loop. That is also
        // why capturing by reference works, and why act has to end by closing the dialog.
        QTimer::singleShot(0, [&] {
            // The cast gives null both when no modal window is open and when the open one is of
            // another type.
            auto* dialog = qobject_cast<TFormDataExport*>(QApplication::activeModalWidget());
            if (dialog == nullptr) {
                ADD_FAILURE() << "no export dialog";
                return;
            }
            act(*dialog);
        });
        // The result goes back to the exporter through FShowDialog: 1 lets the export run and 0
        // cancels it, the same values the later tests return without a window.
        return ShowExportDialog(Settings);
    }
    // Gives null for an id the form does not have, so callers can report the missing id instead of
    // crashing.
    static QWidget* Control(TFormDataExport& d, const char* id) {
        TFormField* field = d.Frame()->GetField(QLatin1String(id));
        return field != nullptr ? field->GetWinControl() : nullptr;
    }
    static void Click(TFormDataExport& d, const char* id) {
        auto* button = qobject_cast<QAbstractButton*>(Control(d, id));
        // The move buttons are not form fields, so they are found by object name. Both field lists
        // have a FIELDSEL_MOVEUP, and this search covers the whole dialog; to reach the one of the
        // sort order, search below its own control, as the sort order test does.
        if (button == nullptr) button = d.findChild<QToolButton*>(QLatin1String(id));
        // A failed ASSERT leaves only this helper, and the calling test goes on.
        ASSERT_NE(button, nullptr) << id;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // The form field's control is a box around the list and its buttons, so the list itself is
    // looked up among its children.
    static QListWidget* FieldList(TFormDataExport& d, const char* id = "EXP_COLUMNS") {
        QWidget* box = Control(d, id);
        return box != nullptr ? box->findChild<QListWidget*>() : nullptr;
    }
    // The rows of a field list: "+" ticked, "-" not, and the row's text.
    static QStringList Rows(TFormDataExport& d, const char* id = "EXP_COLUMNS") {
        QStringList rows;
        QListWidget* list = FieldList(d, id);
        // Without a list the loop never starts and the result is empty, which then fails the
        // caller's comparison.
        for (int i = 0; list != nullptr && i < list->count(); ++i)
            rows << (list->item(i)->checkState() == Qt::Checked ? u'+' : u'-') + list->item(i)->text();
        return rows;
    }
    // Makes a row the current one without changing its tick: the click lands in the middle of the
    // row, away from the check box. The move button and the space key then act on that row.
    static void ClickRow(TFormDataExport& d, const char* text, const char* id = "EXP_COLUMNS") {
        QListWidget* list = FieldList(d, id);
        ASSERT_NE(list, nullptr);
        // The whole text must match and occur once; in the sort order a descending field has to be
        // given with its suffix, as "First name, descending".
        const QList<QListWidgetItem*> found = list->findItems(QString::fromUtf8(text), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << text;
        // A row scrolled out of view has its rectangle outside the viewport, and the click would
        // miss it. The rectangle is in viewport coordinates, so the click goes to the viewport and
        // not to the list widget.
        list->scrollToItem(found.first());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.first()).center());
        ASSERT_EQ(list->currentItem(), found.first()) << text;
    }

    // Declared first, so the environment variables are set before the shell and the settings are
    // built and are unset only after those are gone.
    TExportFixture F;
    TFakeShell FShell;
    TGenericDataSet Settings;
};

// The same edit is made twice, ended once by Cancel and once by OK, so the button alone explains
// the different outcome.
TEST_F(GuestListExportTest, DialogEditsACopyAndWritesItBackOnOkOnly) {
    // Cancel: the record stays as it was, and nothing is exported.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    TQVGuestListExporter exporter(SourceDir() + QStringLiteral("/config/templates/process_export.xml"));
    exporter.FShowDialog = [this](TGenericDataSet& data) {
        // The exporter has to hand over the caller's own record; with a copy, values confirmed in
        // the dialog would never reach Settings.
        EXPECT_EQ(&data, &Settings);
        return RunDialog([](TFormDataExport& d) {
            ClickRow(d, "City");
            Click(d, "FIELDSEL_MOVEUP");
            // Ticked fields stand at the top in column order, so the first two rows are the
            // columns: Surname, City becomes City, Surname after one step up.
            EXPECT_EQ(Rows(d).mid(0, 2), QStringList({QStringLiteral("+City"), QStringLiteral("+Surname")}));
            Click(d, "CLOSE_CANCEL");
        });
    };
    EXPECT_FALSE(exporter.ExportToClipboard(Settings));
    EXPECT_EQ(Settings.GetField(QStringLiteral("EXP_COLUMNS")), QStringLiteral("SURNAME,CITY"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));

    // OK: the edited values go into the record and the export uses them.
    exporter.FShowDialog = [this](TGenericDataSet&) {
        return RunDialog([](TFormDataExport& d) {
            ClickRow(d, "City");
            Click(d, "FIELDSEL_MOVEUP");
            auto* sep = qobject_cast<QComboBox*>(Control(d, "EXP_FIELDSEP"));
            ASSERT_NE(sep, nullptr);
            // The box shows a caption, while the record holds the bare character: "," appears as
            // "Comma ( , )". One step down selects the semicolon, stored as ";".
            EXPECT_EQ(sep->currentText(), QStringLiteral("Comma ( , )"));
            sep->setFocus();
            QTest::keyClick(sep, Qt::Key_Down);
            Click(d, "CLOSE_OK");
        });
    };
    EXPECT_TRUE(exporter.ExportToClipboard(Settings));
    EXPECT_EQ(Settings.GetField(QStringLiteral("EXP_COLUMNS")), QStringLiteral("CITY,SURNAME"));
    EXPECT_EQ(Settings.GetField(QStringLiteral("EXP_FIELDSEP")), QStringLiteral(";"));
    // The columns follow the new order, but the rows still follow the surname, so Abel comes
    // before Zoe. With semicolons the comma in "Köln, Süd" needs no quotes. Lines end in CR LF,
    // and an empty line closes the text.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QString::fromUtf8("City;Surname\r\nKöln, Süd;Abel\r\nBerlin;Zoe\r\n\r\n"));

    // The next dialog shows the values confirmed last; a field ticked with the space key joins
    // the columns at its place, one unticked leaves them.
    RunDialog([](TFormDataExport& d) {
        // Unticked fields follow the ticked ones, and Salutation is the first of them.
        EXPECT_EQ(Rows(d).mid(0, 3),
                  QStringList({QStringLiteral("+City"), QStringLiteral("+Surname"), QStringLiteral("-Salutation")}));
        EXPECT_EQ(qobject_cast<QComboBox*>(Control(d, "EXP_FIELDSEP"))->currentText(),
                  QStringLiteral("Semicolon ( ; )"));
        ClickRow(d, "First name");
        QTest::keyClick(FieldList(d), Qt::Key_Space);
        ClickRow(d, "City");
        QTest::keyClick(FieldList(d), Qt::Key_Space);
        Click(d, "CLOSE_OK");
    });
    // The columns were CITY,SURNAME. Ticking First name, which stands below Surname, adds
    // FIRSTNAME after it, and unticking City removes CITY, leaving SURNAME,FIRSTNAME.
    EXPECT_EQ(Settings.GetField(QStringLiteral("EXP_COLUMNS")), QStringLiteral("SURNAME,FIRSTNAME"));
}

// The fields show by their names in the user's language, never as the raw field list.
TEST_F(GuestListExportTest, FieldsShowByTheirTranslatedNames) {
    // Five columns, so exactly five rows must be ticked below, in either language.
    Settings.SetField(QStringLiteral("EXP_COLUMNS"), QStringLiteral("SURNAME,FIRSTNAME,GROUP_GROUPNAME,TABLEID,SEATNUMBER"));
    const struct {
        const char* lang;
        const char* first;
        const char* last;
    } cases[] = {{"EN", "+Surname", "-Cancelled"}, {"DE", "+Nachname", "-Abgesagt"}};
    for (const auto& c : cases) {
        SetLanguage(QLatin1String(c.lang));
        RunDialog([&c](TFormDataExport& d) {
            const QStringList rows = Rows(d);
            // Has to stop here on a short list, because first() and last() may not be called on an
            // empty one.
            ASSERT_GE(rows.size(), 20);
            EXPECT_EQ(rows.first(), QString::fromUtf8(c.first)) << c.lang;
            EXPECT_EQ(rows.last(), QString::fromUtf8(c.last)) << c.lang;
            EXPECT_EQ(rows.filter(QRegularExpression(QStringLiteral("^\\+"))).size(), 5) << c.lang;
            // Each id is tried with both marks, since a row's text starts with its tick. ZIPCODE
            // is not among the columns, so an unticked field is covered too.
            for (const char* id : {"SURNAME", "FIRSTNAME", "GROUP_GROUPNAME", "TABLEID", "SEATNUMBER", "ZIPCODE"})
                EXPECT_FALSE(rows.contains(u'+' + QLatin1String(id)) || rows.contains(u'-' + QLatin1String(id))) << id;
            EXPECT_EQ(qobject_cast<QLineEdit*>(Control(d, "EXP_COLUMNS")), nullptr);
            Click(d, "CLOSE_CANCEL");
        });
    }
    SetLanguage(QStringLiteral("EN"));
}

// The sort order shows the fields by their names in the user's language, a key that sorts
// downwards marked so; ticking and moving a field changes the order the export follows.
TEST_F(GuestListExportTest, SortOrderShowsFieldNamesAndTheExportFollowsIt) {
    // Keys are separated by "|", and "#D" after a key sorts it downwards, so this gives two ticked
    // rows, the second with the suffix for descending.
    Settings.SetField(QStringLiteral("EXP_SORTEDBY"), QStringLiteral("SURNAME|FIRSTNAME#D"));
    const struct {
        const char* lang;
        const char* first;
        const char* second;
        const char* unticked;
    } cases[] = {{"EN", "+Surname", "+First name, descending", "-City"},
                 {"DE", "+Nachname", "+Vorname, absteigend", "-Ort"}};
    for (const auto& c : cases) {
        SetLanguage(QLatin1String(c.lang));
        RunDialog([&c](TFormDataExport& d) {
            EXPECT_EQ(qobject_cast<QLineEdit*>(Control(d, "EXP_SORTEDBY")), nullptr) << c.lang;
            const QStringList rows = Rows(d, "EXP_SORTEDBY");
            EXPECT_GE(rows.size(), 10) << c.lang;
            EXPECT_EQ(rows.mid(0, 2), QStringList({QString::fromUtf8(c.first), QString::fromUtf8(c.second)})) << c.lang;
            EXPECT_TRUE(rows.contains(QString::fromUtf8(c.unticked))) << c.lang;
            for (const char* id : {"SURNAME", "FIRSTNAME", "FIRSTNAME#D", "GROUP_GROUPNAME", "TABLEID", "CITY", "ZIPCODE"})
                EXPECT_FALSE(rows.contains(u'+' + QLatin1String(id)) || rows.contains(u'-' + QLatin1String(id))) << id;
            Click(d, "CLOSE_CANCEL");
        });
    }
    SetLanguage(QStringLiteral("EN"));
    // Both dialogs were cancelled, so the record still holds the original keys with their "#D"
    // mark.
    EXPECT_EQ(Settings.GetField(QStringLiteral("EXP_SORTEDBY")), QStringLiteral("SURNAME|FIRSTNAME#D"));

    // City ticked and moved to the top: the guests come by city, then by surname.
    TQVGuestListExporter exporter(SourceDir() + QStringLiteral("/config/templates/process_export.xml"));
    exporter.FShowDialog = [this](TGenericDataSet&) {
        return RunDialog([](TFormDataExport& d) {
            // City is not yet a sort key. The click only selects its row, and the space key ticks
            // it.
            ClickRow(d, "City", "EXP_SORTEDBY");
            QTest::keyClick(FieldList(d, "EXP_SORTEDBY"), Qt::Key_Space);
            // Searched below the sort order's own control, because the column list has a button of
            // the same name.
            auto* up = Control(d, "EXP_SORTEDBY")->findChild<QToolButton*>(QStringLiteral("FIELDSEL_MOVEUP"));
            EXPECT_NE(up, nullptr);
            // Clicks until the button is disabled, which happens once City is at the top, so the
            // test need not know where the ticked row landed. The limit of 30 ends the loop if the
            // button never turns off, and the null test is needed because EXPECT_NE does not stop
            // the test.
            for (int i = 0; up && i < 30 && up->isEnabled(); ++i) QTest::mouseClick(up, Qt::LeftButton);
            EXPECT_EQ(Rows(d, "EXP_SORTEDBY").mid(0, 3),
                      QStringList({QStringLiteral("+City"), QStringLiteral("+Surname"),
                                   QStringLiteral("+First name, descending")}));
            Click(d, "CLOSE_OK");
        });
    };
    EXPECT_TRUE(exporter.ExportToClipboard(Settings));
    EXPECT_EQ(Settings.GetField(QStringLiteral("EXP_SORTEDBY")), QStringLiteral("CITY|SURNAME|FIRSTNAME#D"));
    // Berlin sorts before Köln, so Zoe now leads although Abel has the smaller surname. The sort
    // order leaves the columns alone: they stay Surname, City, and the comma separator makes
    // "Köln, Süd" quoted.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QString::fromUtf8("Surname,City\r\nZoe,Berlin\r\nAbel,\"Köln, Süd\"\r\n\r\n"));
}

TEST_F(GuestListExportTest, FileIsUtf8WithoutBomAndBlankResultsWriteNothing) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("guests.csv"));
    TQVGuestListExporter exporter(SourceDir() + QStringLiteral("/config/templates/process_export.xml"));
    // Counts how often a file name was asked for, which shows how far each export got.
    int asked = 0;
    QString filter;
    // Stands for a dialog confirmed without changes, so no window opens.
    exporter.FShowDialog = [](TGenericDataSet&) { return 1; };
    exporter.FChooseFile = [&](const QString& f) {
        ++asked;
        filter = f;
        return file;
    };
    ASSERT_TRUE(exporter.ExportToFile(Settings));
    // The filter is a caption, a vertical bar and then the patterns separated by semicolons.
    EXPECT_EQ(filter, QStringLiteral("Text File (csv) (*.csv; *.txt)|*.csv;*.txt"));
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    // The file is opened without text translation and compared byte for byte, so a byte-order mark
    // in front or a changed line ending would fail here.
    EXPECT_EQ(in.readAll(), QString::fromUtf8("Surname,City\r\nAbel,\"Köln, Süd\"\r\nZoe,Berlin\r\n\r\n").toUtf8());
    in.close();

    // No columns: the text is blank, so no file is asked for and none written.
    Settings.SetField(QStringLiteral("EXP_COLUMNS"), QString());
    // The first export's file has to go, or the check below would find it and prove nothing.
    QFile::remove(file);
    EXPECT_FALSE(exporter.ExportToFile(Settings));
    // Still the one request of the first export: the text is built and found blank before a file
    // name is asked for.
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(QFile::exists(file));

    // Cancel in the settings dialog: nothing is asked either.
    Settings.SetField(QStringLiteral("EXP_COLUMNS"), QStringLiteral("SURNAME"));
    // The columns are filled again, so only the cancelled dialog can explain that nothing is
    // exported.
    exporter.FShowDialog = [](TGenericDataSet&) { return 0; };
    EXPECT_FALSE(exporter.ExportToFile(Settings));
    EXPECT_EQ(asked, 1);
}

TEST_F(GuestListExportTest, ABadTemplateIsReportedAndReadAgainOnTheNextExport) {
    QTemporaryDir dir;
    const QString tmpl = dir.filePath(QStringLiteral("process_export.xml"));
    TScriptedPrompts prompts;
    // The file does not exist yet. The template is read at export time, so creating the exporter
    // raises no error.
    TQVGuestListExporter exporter(tmpl);
    exporter.FShowDialog = [](TGenericDataSet&) { return 1; };
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    // Missing, then not well-formed: one error message each, nothing exported.
    EXPECT_FALSE(exporter.ExportToClipboard(Settings));
    // GUESTLIST is never closed, so the parser must reject the text.
    WriteFile(tmpl, "<QV_EXPORT>\n<GUESTLIST>\n</QV_EXPORT>");
    EXPECT_FALSE(exporter.ExportToClipboard(Settings));
    // Two failed exports give two prompts, so the failure is not remembered and the file is tried
    // again. The count is asserted because the second prompt is accessed by index below.
    ASSERT_EQ(prompts.Asked.size(), 2);
    for (const TQVPromptRequest& r : prompts.Asked) EXPECT_EQ(r.key, QStringLiteral("EXPORT_TEMPLATE_FAILED"));
    EXPECT_TRUE(prompts.Asked[1].text.contains(QStringLiteral("process_export.xml"))) << prompts.Asked[1].text.toStdString();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    // Mended: read once and kept, so a later change of the file does not count.
    WriteFile(tmpl, "<QV_EXPORT><GUESTLIST><COLUMNFIELD field-name=\"CITY\" column-header=\"C\"/></GUESTLIST></QV_EXPORT>");
    EXPECT_TRUE(exporter.ExportToClipboard(Settings));
    // The template names its own column and heading, so the column settings play no part. The
    // guests come in the order they were added, Berlin before Köln, although EXP_SORTEDBY still
    // says SURNAME.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("C\r\nBerlin\r\n\"Köln, Süd\"\r\n\r\n"));
    // The template on disk is now empty, yet the next export succeeds with no new prompt, because
    // the exporter works from the one it has already read.
    WriteFile(tmpl, "<QV_EXPORT/>");
    EXPECT_TRUE(exporter.ExportToClipboard(Settings));
    EXPECT_EQ(prompts.Asked.size(), 2);
}

// A template that never ends is stopped by its step limit: what it made so far is not the guest
// list, so neither the clipboard nor a file gets it, and the planner is told why.
TEST_F(GuestListExportTest, AnExportStoppedByItsStepLimitSaysSoAndHandsOverNothing) {
    QTemporaryDir dir;
    const QString tmpl = dir.filePath(QStringLiteral("process_export.xml"));
    // The guest list comes before the loop of two billion steps, so real text already exists when
    // the limit strikes, and the checks below show that this part is withheld.
    WriteFile(tmpl, "<QV_EXPORT><GUESTLIST><COLUMNFIELD field-name=\"CITY\" column-header=\"C\"/></GUESTLIST>"
                    "<for var=\"I\" start=\"1\" end=\"2000000000\"><br/></for></QV_EXPORT>");
    const QString file = dir.filePath(QStringLiteral("guests.csv"));
    TScriptedPrompts prompts;
    TQVGuestListExporter exporter(tmpl);
    exporter.FShowDialog = [](TGenericDataSet&) { return 1; };
    int chosen = 0;
    exporter.FChooseFile = [&](const QString&) {
        ++chosen;
        return file;
    };
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    EXPECT_FALSE(exporter.ExportToClipboard(Settings));
    EXPECT_FALSE(exporter.ExportToFile(Settings));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    // The name is asked for only after the text is complete, so a stopped export never gets that
    // far.
    EXPECT_EQ(chosen, 0) << "a file was asked for";
    EXPECT_FALSE(QFile::exists(file));
    // Each export runs into the limit by itself and reports it, one prompt for the clipboard and
    // one for the file.
    ASSERT_EQ(prompts.Asked.size(), 2);
    for (const TQVPromptRequest& r : prompts.Asked) {
        EXPECT_EQ(r.key, QStringLiteral("EXPORT_CUT"));
        EXPECT_TRUE(r.text.contains(QStringLiteral("Nothing was exported"))) << r.text.toStdString();
    }
}

TEST_F(GuestListExportTest, ReviewPicturesInBothLanguages) {
    // Saving a picture does not create missing directories, so the path has to exist first.
    QDir().mkpath(ArtifactDir() + "/exchange");
    for (const char* lang : {"EN", "DE"}) {
        SetLanguage(QLatin1String(lang));
        // Created after the language is set and inside the loop, so each language gets a dialog
        // built with its own texts.
        TFormDataExport dialog(Settings);
        dialog.show();
        // Sizes and positions are settled only once the window is on screen, so nothing is
        // measured before that.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_FALSE(dialog.windowTitle().isEmpty());
        // A title equal to the key would mean that no text was found for it.
        EXPECT_NE(dialog.windowTitle(), QStringLiteral("EXP_CONFIG"));
        // Every button and label fits, and the buttons lie inside the dialog.
        for (QWidget* w : dialog.findChildren<QWidget*>()) {
            if (!w->isVisible()) continue;
            if (qobject_cast<QPushButton*>(w)) {
                // A button narrower than its size hint would cut off its caption, which shows up
                // first in the language with the longer words.
                EXPECT_LE(w->sizeHint().width(), w->width()) << lang;
                // A button's position is relative to its parent, so it is mapped to the dialog
                // before the two rectangles are compared.
                const QRect r(w->mapTo(&dialog, QPoint(0, 0)), w->size());
                EXPECT_TRUE(dialog.rect().contains(r)) << lang << " " << w->objectName().toStdString();
            }
        }
        const QString path = ArtifactDir() + QStringLiteral("/exchange/exp_config_%1.png").arg(QLatin1String(lang));
        EXPECT_TRUE(dialog.grab().save(path)) << path.toStdString();

        // The message of an export its step limit stopped.
        std::unique_ptr<TMessageForm> cut(CreateMessageDialog(PromptText(QStringLiteral("EXPORT_CUT")), mtError,
                                                              MsgBtn(mbOK), mbOK));
        cut->setWindowTitle(PromptCaption(QStringLiteral("EXPORT_CUT")));
        cut->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(cut.get()));
        EXPECT_NE(cut->windowTitle(), QStringLiteral("EXPORT_CUT"));
        EXPECT_FALSE(cut->Message->text().contains(QStringLiteral("EXPORT_CUT")));
        const QString cutpath = ArtifactDir() + QStringLiteral("/exchange/export_cut_%1.png").arg(QLatin1String(lang));
        EXPECT_TRUE(cut->grab().save(cutpath)) << cutpath.toStdString();
    }
}

// Runs the export from the main window's command on the window's own event and settings, not on
// the fake shell and hand-made record used above.
class MainWindowExport : public test::ProgramFolders {};

TEST_F(MainWindowExport, ClipboardCommandShowsTheSettingsAndExportsTheOpenEvent) {
    SetLanguage(QStringLiteral("EN"));
    TQVMainForm form;
    // The commands' enabled state is brought up to date only by this call, so it is repeated after
    // an event has been created.
    form.WindowServices()->UpdateActions();
    QAction* clip = form.WindowServices()->FindAction(QStringLiteral("EXPORTGUESTLIST_CLIP"));
    QAction* file = form.WindowServices()->FindAction(QStringLiteral("EXPORTGUESTLIST_FILE"));
    ASSERT_NE(clip, nullptr);
    ASSERT_NE(file, nullptr);
    // The window may start with or without an event. Without one both commands must be disabled,
    // and the test then creates an event to go on with.
    if (form.Hub()->EventData() == nullptr) {
        EXPECT_FALSE(clip->isEnabled());
        EXPECT_FALSE(file->isEnabled());
        ASSERT_TRUE(form.EventFiles()->NewEvent());
    }
    form.WindowServices()->UpdateActions();
    EXPECT_TRUE(clip->isEnabled());
    EXPECT_TRUE(file->isEnabled());
    TQV_GuestGroup* family = form.Hub()->EventData()->GroupList()->AddGroup(TQV_GuestGroup::CreateEmpty(form.Hub()->EventData()));
    family->SetGroupName(QStringLiteral("Family of the bride"));
    for (const char* name : {"Zoe", "Abel"}) {
        auto guest = std::make_unique<TQV_Guest>(form.Hub()->EventData(), nullptr);
        guest->FGuestData->SetField(QStringLiteral("SURNAME"), QString::fromUtf8(name));
        guest->FGuestData->SetField(QStringLiteral("FIRSTNAME"), QStringLiteral("Kim"));
        // Only Zoe joins the group, so the group column is seen both filled and empty.
        if (QByteArray(name) == "Zoe") guest->SetGroup(family);
        form.Hub()->EventData()->GuestList()->AddGuest(std::move(guest));
    }
    TGenericDataSet* exportdata = form.Hub()->ExportData();
    ASSERT_NE(exportdata, nullptr);
    // The shipped defaults name the columns, the group's name among them.
    EXPECT_FALSE(exportdata->GetField(QStringLiteral("EXP_COLUMNS")).isEmpty());
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    bool shown = false;
    // Queued before the command is triggered, because trigger() does not return until the dialog
    // has closed.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TFormDataExport*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        shown = true;
        auto* ok = qobject_cast<QPushButton*>(dialog->Frame()->GetField(QStringLiteral("CLOSE_OK"))->GetWinControl());
        ASSERT_NE(ok, nullptr);
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    clip->trigger();
    // The defaults alone could produce the same text, so this check is what proves that the
    // settings dialog really appeared.
    EXPECT_TRUE(shown);
    // Five columns give four separators in every row: Abel has no group, table or seat and ends in
    // three commas after Kim, while Zoe has the group name and then two empty fields. Abel comes
    // first although Zoe was added first.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("Surname,First name,Group name,Table number,Seat number\r\n"
                             "Abel,Kim,,,\r\nZoe,Kim,Family of the bride,,\r\n\r\n"));
}

} // namespace
