// What the import and export dialogs offer, driven through the menus as a planner does: the
// registration system's event id on the event page (seen, kept in the event file, cleared to
// let another event's file in) and the guest's registration code on the guest page; the
// export's conditions; the import's escort name and group options.

#include "controls/dock_controls.h"
#include "common/event_services_fake.h"
#include "common/planner_session.h"
#include "dynforms/condition_grid.h"
#include "eventdata/event.h"
#include "eventdata/data_services.h"
#include "eventdata/event_xml_file.h"
#include "eventdata/guest_group_list.h"
#include "eventdata/guest_list.h"
#include "foundation/localization.h"
#include "guestviews/guest_form.h"
#include "guestviews/guest_tree_frame.h"
#include "guestviews/guest_tree_windows.h"
#include "plan/guest.h"
#include "plan/guest_group.h"
#include "controls/small_controls.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeView>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::TPlannerSession;

// The participants go in as raw XML, so a caller passes well-formed elements already encoded as
// UTF-8. Wrapping the first literal in QByteArray makes each + join bytes; two plain literals
// could not be added.
QByteArray ExoExchangeFile(const char* event, const char* participants) {
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Austauschdaten><Metadaten>"
                      "<Richtung>EVENT_nach_Quorvel</Richtung><VeranstaltungId>") +
           event + "</VeranstaltungId></Metadaten><Beteiligte>" + participants + "</Beteiligte></Austauschdaten>";
}

// ASSERT_TRUE in a helper returns from the helper alone, so after a failed open the calling test
// goes on, marked as failed. Leaving the function closes and flushes the file, and the program can
// then read it.
void ExoWrite(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A missing file and an empty one both give an empty string. The file is opened without the Text
// flag, so line ends stay "\r\n", which the gender test relies on when it compares across two
// lines.
QString ExoRead(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The answer depends on the page in front at the moment of the call, so the menu command that
// switches pages has to come first.
QWidget* ExoPage(TPlannerSession& s) { return s.Form().PageControl()->currentWidget(); }

// Brings the page of a tabbed form forward by a click on its tab.
void ExoTab(QWidget* form, const QString& caption) {
    // The search also finds the bars of nested tab widgets, hence the visibility check. The
    // shortcut mark is removed before comparing, so "&Guests" and "Guests" are the same caption.
    for (QTabBar* bar : form->findChildren<QTabBar*>())
        for (int t = 0; t < bar->count(); ++t)
            if (bar->isVisible() && bar->tabText(t).remove(u'&') == caption) {
                QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(t).center());
                TPlannerSession::Settle();
                return;
            }
    // Adds a failure without stopping, so callers still check what they look up on the page.
    ADD_FAILURE() << "no page " << caption.toStdString();
}

// The event page's registration id field.
QLineEdit* ExoEventId(TPlannerSession& s) {
    // Goes to the event page on each call, so callers can use it from any page. They fetch the
    // field anew after an import instead of holding on to an earlier pointer.
    if (!s.Menu({"View", "Event"})) return nullptr;
    return TPlannerSession::FieldByLabel<QLineEdit>(ExoPage(s), QStringLiteral("Registration ID"));
}

// Clicks the guest list row that shows the name.
bool ExoClickGuest(TPlannerSession& s, const QString& name) {
    // The path from the main form to the tree view. The row clicked here is the guest that a
    // following "Edit Guest Data" opens.
    QTreeView* tree = s.Form().GuestWindows()->GuestTreeForm()->GuestTreeviewFrame()->Tree();
    // A row under a collapsed parent has an empty rectangle and could not be clicked.
    tree->expandAll();
    // Searches all levels from the first row and stops at one hit. Part of the shown text is
    // enough, so the name must be unambiguous in the list: "Berg" would also hit "Guest 1 of
    // Berg".
    const QModelIndexList hits =
        tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole, name, 1, Qt::MatchRecursive | Qt::MatchContains);
    if (hits.isEmpty()) return false;
    // visualRect gives viewport coordinates, so the row is scrolled into view before its centre is
    // worked out, and the click goes to the viewport instead of the tree itself.
    tree->scrollTo(hits.first());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(hits.first()).center());
    TPlannerSession::Settle();
    return true;
}

// The tests switch the program to German; the next test starts in English again.
class ExchangeOptions : public ::testing::Test {
protected:
    // The language holds for the whole process, and the tests find menus, tabs and fields by their
    // English captions, so it is set before the session is built.
    void SetUp() override { SetLanguage(QStringLiteral("EN")); }
    // Runs even when an ASSERT has ended the test early, so a test that stops while in German does
    // not affect the next one.
    void TearDown() override { SetLanguage(QStringLiteral("EN")); }
};

// Follows one id through two sessions: 77 arrives by import, is saved, blocks the file of event 88
// after the restart, is cleared, and then 88 takes its place.
TEST_F(ExchangeOptions, TheRegistrationIdIsShownKeptWithTheEventAndClearedToLetAnotherEventIn) {
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("event77.xml"));
    const QString other = dir.filePath(QStringLiteral("event88.xml"));
    ExoWrite(first, ExoExchangeFile("77", "<Beteiligter><Anmeldecode>A-1</Anmeldecode><Vorname>Anna</Vorname>"
                                          "<Nachname>Berg</Nachname></Beteiligter>"));
    ExoWrite(other, ExoExchangeFile("88", "<Beteiligter><Anmeldecode>B-1</Anmeldecode><Vorname>Ben</Vorname>"
                                          "<Nachname>Kruse</Nachname></Beteiligter>"));
    const QString saved = dir.filePath(QStringLiteral("gala.qve"));
    const QStringList importExchange{"File", "Import Guests", "From an Exchange File..."};
    // Declared outside both blocks, so the second session starts on the user directory the first
    // one left behind.
    QTemporaryDir user;
    {
        TPlannerSession s(user.path());
        // The first import ties the event to the file's event and says so.
        QString told;
        // The answers to dialogs are registered before the menu command that raises them. The
        // message text is in "told" once Menu returns.
        s.OnFileDialog(first);
        s.OnMessage(QStringLiteral("OK"), &told);
        ASSERT_TRUE(s.Menu(importExchange));
        EXPECT_TRUE(told.contains(QStringLiteral("77"))) << told.toStdString();
        QLineEdit* id = ExoEventId(s);
        ASSERT_NE(id, nullptr) << "the event page shows no registration id";
        EXPECT_EQ(id->text(), QStringLiteral("77"));
        TPlannerSession::Picture(&s.Form(), QStringLiteral("exchange_event_id.png"));

        // The guest page shows the imported guest's code; a guest added by hand gets one typed
        // in and goes to the exchange file with it.
        ASSERT_TRUE(s.Menu({"View", "Guests"}));
        ASSERT_TRUE(s.Menu({"Guests", "New Guest"}));
        // One imported guest and one new one. The new guest is at the end of the list, so index 1
        // is the one added by hand.
        ASSERT_EQ(s.Form().Hub()->EventData()->GuestList()->Count(), 2);
        TQV_Guest* added = s.Form().Hub()->EventData()->GuestList()->GetGuest(1);
        ASSERT_TRUE(ExoClickGuest(s, added->GuestName()));
        ASSERT_TRUE(s.Menu({"Guests", "Edit Guest Data"}));
        QWidget* editor = s.Form().GuestWindows()->GuestForm();
        ASSERT_NE(editor, nullptr);
        ExoTab(editor, QStringLiteral("At the event"));
        auto* code = TPlannerSession::FieldByLabel<QLineEdit>(editor, QStringLiteral("Registration"));
        ASSERT_NE(code, nullptr) << "the guest page shows no registration code";
        // Empty shows that the editor holds the new guest and not the imported one, whose code is
        // A-1.
        EXPECT_TRUE(code->text().isEmpty());
        TPlannerSession::Type(code, QStringLiteral("H-7"));
        TPlannerSession::Picture(&s.Form(), QStringLiteral("exchange_guest_code.png"));
        TPlannerSession::Click(editor, QStringLiteral("Apply"));
        // Reads the guest's own field, not the editor, to prove that Apply carried the typed code
        // over.
        EXPECT_EQ(added->GetFieldValue(QStringLiteral("EVENT_AnmeldeCode")), QStringLiteral("H-7"));
        const QString written = dir.filePath(QStringLiteral("out.xml"));
        s.OnFileDialog(written);
        ASSERT_TRUE(s.Menu({"File", "Export Guests", "To an Exchange File..."}));
        const QString out = ExoRead(written);
        // Both ways of getting a code must reach the file: A-1 came by import, H-7 was typed in.
        EXPECT_TRUE(out.contains(QStringLiteral("<Anmeldecode>A-1</Anmeldecode>"))) << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("<Anmeldecode>H-7</Anmeldecode>"))) << out.toStdString();

        // Saved after the import and the edit, so the file carries id 77 and both guests into the
        // second session.
        s.OnFileDialog(saved);
        ASSERT_TRUE(s.Menu({"File", "Save Event As..."}));
    }
    {
        // After a restart with the event file opened again: the id is still there and still
        // keeps another event's file out, until the planner clears it.
        TPlannerSession s(user.path());
        s.OnFileDialog(saved);
        ASSERT_TRUE(s.Menu({"File", "Open Event..."}));
        QLineEdit* id = ExoEventId(s);
        ASSERT_NE(id, nullptr);
        EXPECT_EQ(id->text(), QStringLiteral("77"));
        QString refused;
        s.OnFileDialog(other);
        s.OnMessage(QStringLiteral("OK"), &refused);
        ASSERT_TRUE(s.Menu(importExchange));
        // The refusal has to name both ids, the file's 88 and the event's 77, so that the planner
        // can see the mismatch.
        EXPECT_TRUE(refused.contains(QStringLiteral("88")) && refused.contains(QStringLiteral("77"))) << refused.toStdString();
        // Had the refused file's guest come in, the count would be 3.
        EXPECT_EQ(s.Form().Hub()->EventData()->GuestList()->Count(), 2);

        id = ExoEventId(s);
        ASSERT_NE(id, nullptr);
        // Typing an empty text empties the field on the page; the event's own id is gone after
        // Apply, which is checked before the import is tried again.
        TPlannerSession::Type(id, QString());
        TPlannerSession::Click(ExoPage(s), QStringLiteral("Apply"));
        EXPECT_TRUE(s.Form().Hub()->EventData()->GetField(QStringLiteral("EVENT_VeranstaltungId")).isEmpty());
        QString told;
        s.OnFileDialog(other);
        // With the id cleared, the same file raises a question first, answered with Yes, and then
        // the closing message. The refused attempt above showed just the one message.
        s.OnMessage(QStringLiteral("Yes"));
        s.OnMessage(QStringLiteral("OK"), &told);
        ASSERT_TRUE(s.Menu(importExchange));
        EXPECT_TRUE(told.contains(QStringLiteral("88"))) << told.toStdString();
        // The accepted import ties the event to its new id, as the first import did with 77.
        EXPECT_EQ(s.Form().Hub()->EventData()->GetField(QStringLiteral("EVENT_VeranstaltungId")), QStringLiteral("88"));
        id = ExoEventId(s);
        ASSERT_NE(id, nullptr);
        EXPECT_EQ(id->text(), QStringLiteral("88"));
    }
}

// The condition grid of an export dialog that is open.
TConditionGrid* ExoConditions(QWidget* dialog) {
    // A dialog may hold grids on pages that are not in front, so the visible one is taken. Call
    // ExoTab first to bring the wanted page forward; null means that page has no grid.
    for (auto* grid : dialog->findChildren<TConditionGrid*>())
        if (grid->isVisible()) return grid;
    return nullptr;
}

TEST_F(ExchangeOptions, AnExportWithAConditionWritesOnlyTheMatchingGuestsAndKeepsItForTheNext) {
    QTemporaryDir dir;
    const QString guests = dir.filePath(QStringLiteral("guests.xml"));
    // The two guests from Bonn stand first and last with the one from Köln between them, so an
    // export that stopped at the first guest that fails the condition would lose Adler.
    ExoWrite(guests, ExoExchangeFile("5", "<Beteiligter><Anmeldecode>1</Anmeldecode><Vorname>Anna</Vorname><Nachname>Berg</Nachname><Ort>Bonn</Ort></Beteiligter>"
                                          "<Beteiligter><Anmeldecode>2</Anmeldecode><Vorname>Ben</Vorname><Nachname>Kruse</Nachname><Ort>Köln</Ort></Beteiligter>"
                                          "<Beteiligter><Anmeldecode>3</Anmeldecode><Vorname>Cleo</Vorname><Nachname>Adler</Nachname><Ort>Bonn</Ort></Beteiligter>"));
    TPlannerSession s;
    s.OnFileDialog(guests);
    s.OnMessage(QStringLiteral("OK"));
    ASSERT_TRUE(s.Menu({"File", "Import Guests", "From an Exchange File..."}));
    // Makes sure Kruse was imported, so that his absence from the export can be put down to the
    // condition.
    ASSERT_EQ(s.Form().Hub()->EventData()->GuestList()->Count(), 3);

    const QStringList toFile{"File", "Export Guests", "To a Text File..."};
    const QString csv = dir.filePath(QStringLiteral("bonn.csv"));
    s.OnDialog(QStringLiteral("FormDataExport"), [](QWidget* d) {
        ExoTab(d, QStringLiteral("Guests"));
        TConditionGrid* grid = ExoConditions(d);
        ASSERT_NE(grid, nullptr) << "the export dialog offers no conditions";
        // The grid has a first row ready to fill; no row needs to be added.
        TConditionFrame* row = grid->Row(0);
        ASSERT_TRUE(TPlannerSession::Choose(row->FieldCombo, QStringLiteral("City")));
        TPlannerSession::Type(row->ContentEdit, QStringLiteral("Bonn"));
        // Tab moves the focus on, as a planner leaving the field would, and a line edit reports
        // the end of editing when it loses focus. This happens before OK is clicked.
        QTest::keyClick(row->ContentEdit, Qt::Key_Tab);
        TPlannerSession::Picture(d, QStringLiteral("exchange_export_conditions_EN.png"));
        TPlannerSession::Click(d, QStringLiteral("OK"));
    });
    // The file dialog opens after the export dialog is confirmed, in contrast to the imports,
    // where the file is chosen first.
    s.OnFileDialog(csv);
    ASSERT_TRUE(s.Menu(toFile));
    const QString written = ExoRead(csv);
    // The names that must be there are checked as well, because an empty or missing file would
    // pass the check for Kruse on its own.
    EXPECT_TRUE(written.contains(QStringLiteral("Berg")) && written.contains(QStringLiteral("Adler"))) << written.toStdString();
    EXPECT_FALSE(written.contains(QStringLiteral("Kruse"))) << written.toStdString();

    // The next export shows the condition confirmed last time; Cancel asks for no file.
    s.OnDialog(QStringLiteral("FormDataExport"), [](QWidget* d) {
        ExoTab(d, QStringLiteral("Guests"));
        TConditionGrid* grid = ExoConditions(d);
        ASSERT_NE(grid, nullptr);
        // The row was set by its caption "City"; FieldName gives the field's key, which does not
        // depend on the language.
        EXPECT_EQ(grid->Row(0)->FieldName(), QStringLiteral("CITY"));
        EXPECT_EQ(grid->Row(0)->ContentEdit->text(), QStringLiteral("Bonn"));
        TPlannerSession::Click(d, QStringLiteral("Cancel"));
    });
    // No file dialog follows: the session fails a dialog that comes without its handler.
    ASSERT_TRUE(s.Menu(toFile));

    // The German dialog with its conditions, for review.
    ASSERT_TRUE(s.Menu({"Options", "Language", "German"}));
    s.OnDialog(QStringLiteral("FormDataExport"), [](QWidget* d) {
        ExoTab(d, QStringLiteral("Gäste"));
        ASSERT_NE(ExoConditions(d), nullptr);
        TPlannerSession::Picture(d, QStringLiteral("exchange_export_conditions_DE.png"));
        TPlannerSession::Click(d, QStringLiteral("Abbrechen"));
    });
    // The menu path is spelled out again because the captions in toFile are the English ones.
    ASSERT_TRUE(s.Menu({"Datei", "Gäste exportieren", "In eine Textdatei..."}));
}

// One guest with two escorts goes in as a single row and must come out as three guests in one
// group. The second session then checks that the mask and the group option were remembered.
TEST_F(ExchangeOptions, EscortsTakeTheNameMaskAndTheGuestsGroupChosenInTheImportDialog) {
    QTemporaryDir dir;
    QTemporaryDir user;
    const QString csv = dir.filePath(QStringLiteral("guests.csv"));
    ExoWrite(csv, "First name;Surname;# of Escorts\r\nAnna;Berg;2\r\n");
    const QStringList fromFile{"File", "Import Guests", "From a File (CSV, Excel)..."};
    {
        TPlannerSession s(user.path());
        s.OnFileDialog(csv);
        s.OnDialog(QStringLiteral("FormDataImport"), [](QWidget* d) {
            // Columns count from 0, so 2 is the third column, the one with the number of escorts.
            TPlannerSession::MapImportColumn(d, 2, QStringLiteral("# of Escorts"));
            TPlannerSession::Tick(d, QStringLiteral("Add escorts from the escort columns"));
            auto* mask = TPlannerSession::FieldByLabel<QLineEdit>(d, QStringLiteral("Name of an escort without a name"));
            ASSERT_NE(mask, nullptr) << "the import dialog offers no name mask";
            // Checked after the tick above, since the mask has to be usable once escorts are to be
            // added.
            ASSERT_TRUE(mask->isEnabled());
            // {#} is the escort's running number and {Surname} the surname of the guest they come
            // with, so Berg's two escorts become "Guest 1 of Berg" and "Guest 2 of Berg".
            TPlannerSession::Type(mask, QStringLiteral("Guest {#} of {Surname}"));
            QAbstractButton* group = TPlannerSession::Button(d, QStringLiteral("Put the escorts into the guest's group (a guest without a group gets one)"));
            ASSERT_NE(group, nullptr) << "the import dialog offers no group option";
            // A click toggles the option, so it is made only when the box is off. It lands 6
            // pixels from the left edge at half height, near the check mark and not in the middle
            // of the long caption.
            if (!group->isChecked()) QTest::mouseClick(group, Qt::LeftButton, {}, QPoint(6, group->height() / 2));
            TPlannerSession::Picture(d, QStringLiteral("exchange_import_escorts_EN.png"));
            TPlannerSession::Click(d, QStringLiteral("Import guests"));
        });
        s.OnMessage(QStringLiteral("OK"));
        ASSERT_TRUE(s.Menu(fromFile));
        TGuestList* guests = s.Form().Hub()->EventData()->GuestList();
        // Anna plus the 2 escorts from her row.
        ASSERT_EQ(guests->Count(), 3);
        QStringList names;
        // Kept in list order, so names[i] below can tell which guest is in the wrong group.
        for (qint32 i = 0; i < guests->Count(); ++i) names << guests->GetGuest(i)->GuestName();
        EXPECT_TRUE(names.contains(QStringLiteral("Guest 1 of Berg")) && names.contains(QStringLiteral("Guest 2 of Berg")))
            << names.join(u'|').toStdString();
        // Anna came without a group, so the import has to make one, and just one. The loop below
        // compares pointers: all three guests must be in that same group object.
        ASSERT_EQ(s.Form().Hub()->EventData()->GroupList()->Count(), 1);
        for (qint32 i = 0; i < guests->Count(); ++i)
            EXPECT_EQ(guests->GetGuest(i)->Group(), s.Form().Hub()->EventData()->GroupList()->GetGroup(0)) << names[i].toStdString();
    }
    {
        // After a restart the dialog offers the options chosen last; the German dialog for review.
        TPlannerSession s(user.path());
        ASSERT_TRUE(s.Menu({"Options", "Language", "German"}));
        s.OnFileDialog(csv);
        s.OnDialog(QStringLiteral("FormDataImport"), [](QWidget* d) {
            auto* mask = TPlannerSession::FieldByLabel<QLineEdit>(d, QStringLiteral("Name einer Begleitperson ohne Namen"));
            ASSERT_NE(mask, nullptr);
            // The caption is translated, but the mask is the planner's own text and comes back
            // exactly as typed.
            EXPECT_EQ(mask->text(), QStringLiteral("Guest {#} of {Surname}"));
            QAbstractButton* group = TPlannerSession::Button(d, QStringLiteral("Begleitpersonen in die Gruppe des Gastes aufnehmen (ein Gast ohne Gruppe erhält eine)"));
            ASSERT_NE(group, nullptr);
            EXPECT_TRUE(group->isChecked());
            // The width the button asks for must fit the width it was given; the German caption is
            // the longer one.
            EXPECT_LE(group->sizeHint().width(), group->width()) << "the German group option is cut off";
            TPlannerSession::Picture(d, QStringLiteral("exchange_import_escorts_DE.png"));
            TPlannerSession::Click(d, QStringLiteral("Abbrechen"));
        });
        ASSERT_TRUE(s.Menu({"Datei", "Gäste importieren", "Aus einer Datei (CSV, Excel)..."}));
        // The session starts with an empty event, and Cancel must leave it so although a file was
        // already chosen.
        EXPECT_EQ(s.Form().Hub()->EventData()->GuestList()->Count(), 0);
    }
}

// The gender the guest form shows for the guest of that name (opened from the guest list); a
// review picture of the form when named.
QString ExoShownGender(TPlannerSession& s, const QString& name, const QString& picture = QString()) {
    // Problems come back as texts in brackets instead of failures, so the caller's comparison
    // prints what went wrong. The order matters: the guest is clicked first, and the menu command
    // then edits the selected guest.
    if (!ExoClickGuest(s, name) || !s.Menu({"Guests", "Edit Guest Data"})) return QStringLiteral("(no guest %1)").arg(name);
    QWidget* editor = s.Form().GuestWindows()->GuestForm();
    if (!editor) return QStringLiteral("(no editor)");
    // The page is brought forward before the field is looked up, and also so that the picture
    // shows it.
    ExoTab(editor, QStringLiteral("Person"));
    auto* gender = TPlannerSession::FieldByLabel<QComboBox>(editor, QStringLiteral("Gender"));
    if (!picture.isEmpty()) TPlannerSession::Picture(editor, picture);
    return gender ? gender->currentText() : QStringLiteral("(no gender field)");
}

// Every gender the guest form offers travels through an exchange file and back: the
// registration system's salutations come in as the program's genders, which the guest form
// shows, and go out as the salutations they came as. A guest an earlier version imported with
// the former salutation keys ("Ms") reads as female and goes out as "Frau".
TEST_F(ExchangeOptions, EveryGenderTravelsThroughAnExchangeFileAndBack) {
    struct TGender {
        const char* Salutation;
        const char* First;
        const char* Shown;
    };
    // Each row gives the salutation in the file, the first name that identifies the guest and the
    // English text the form must show. All surnames are "Test", so the first names must differ.
    const TGender genders[] = {{"Herr", "Max", "male"},        {"Frau", "Frieda", "female"},
                               {"Divers", "Dana", "non-binary"}, {"Neutral", "Nele", "neutral"},
                               {"Keine Angabe", "Kim", "not stated"}};
    QTemporaryDir dir;
    QByteArray participants;
    // Numbers the guests in table order, from G-1 for Max to G-5 for Kim. The export check
    // restarts at 0 and walks the same table to get the same pairs.
    int code = 0;
    for (const TGender& g : genders)
        participants += QByteArray("<Beteiligter><Anmeldecode>G-") + QByteArray::number(++code) + "</Anmeldecode><Anrede>" +
                        QByteArray(g.Salutation) + "</Anrede><Vorname>" + QByteArray(g.First) +
                        "</Vorname><Nachname>Test</Nachname></Beteiligter>";
    const QString in = dir.filePath(QStringLiteral("in.xml"));
    ExoWrite(in, ExoExchangeFile("9", participants.constData()));
    const QString out = dir.filePath(QStringLiteral("out.xml"));
    {
        TPlannerSession s;
        s.OnFileDialog(in);
        s.OnMessage(QStringLiteral("OK"));
        ASSERT_TRUE(s.Menu({"File", "Import Guests", "From an Exchange File..."}));
        ASSERT_EQ(s.Form().Hub()->EventData()->GuestList()->Count(), 5);
        ASSERT_TRUE(s.Menu({"View", "Guests"}));
        // EXPECT lets the loop go on after a mismatch, so one run reports all genders that differ.
        // Dana's form alone is pictured.
        for (const TGender& g : genders)
            EXPECT_EQ(ExoShownGender(s, QString::fromLatin1(g.First) + QStringLiteral(" Test"),
                                     QString::fromLatin1(g.First) == QLatin1String("Dana") ? QStringLiteral("exchange_guest_gender.png") : QString()),
                      QString::fromLatin1(g.Shown));
        s.OnFileDialog(out);
        ASSERT_TRUE(s.Menu({"File", "Export Guests", "To an Exchange File..."}));
        const QString written = ExoRead(out);
        code = 0;
        // Code and salutation are matched as one piece, so the salutation has to belong to that
        // guest: G-1 with "Herr", G-2 with "Frau". This ties the check to the export's line ends
        // and its indent of six spaces.
        for (const TGender& g : genders)
            EXPECT_TRUE(written.contains(QStringLiteral("<Anmeldecode>G-%1</Anmeldecode>\r\n      <Anrede>%2</Anrede>")
                                             .arg(++code)
                                             .arg(QString::fromLatin1(g.Salutation))))
                << g.Salutation << "\n" << written.toStdString();
    }
    {
        TPlannerSession s;
        const QString event = dir.filePath(QStringLiteral("old.qve"));
        {
            // An event of an earlier version: its guest's gender is the salutation key "Ms".
            TQV_Event old;
            // Declared after the event it serves, so it is destroyed before it. Both are gone at
            // the end of this block, before the session opens the saved file.
            test::FakeEventServices services(&old);
            auto guest = std::make_unique<TQV_Guest>(&old, nullptr);
            guest->FGuestData->SetField(QStringLiteral("FIRSTNAME"), QStringLiteral("Olga"));
            guest->FGuestData->SetField(QStringLiteral("SURNAME"), QStringLiteral("Alt"));
            guest->FGuestData->SetField(QStringLiteral("EVENT_AnmeldeCode"), QStringLiteral("O-1"));
            guest->FGuestData->SetFieldInternal(QStringLiteral("GENDER"), QStringLiteral("Ms"));
            // The list takes ownership, and "guest" is null from here on; its fields are therefore
            // set beforehand.
            old.GuestList()->AddGuest(std::move(guest));
            QString error;
            ASSERT_TRUE(SaveEventXMLFile(old, event, error)) << error.toStdString();
        }
        // Makes the session's form the data services again after the fake ones of the block above,
        // before the menus load the event.
        SetDataServices(&s.Form());
        s.OnFileDialog(event);
        ASSERT_TRUE(s.Menu({"File", "Open Event..."}));
        ASSERT_TRUE(s.Menu({"View", "Guests"}));
        EXPECT_EQ(ExoShownGender(s, QStringLiteral("Olga Alt")), QStringLiteral("female"));
        const QString again = dir.filePath(QStringLiteral("old_out.xml"));
        s.OnFileDialog(again);
        ASSERT_TRUE(s.Menu({"File", "Export Guests", "To an Exchange File..."}));
        const QString written = ExoRead(again);
        // The stored "Ms" must not reach the file; the guest goes out just like one who came in as
        // "Frau".
        EXPECT_TRUE(written.contains(QStringLiteral("<Anmeldecode>O-1</Anmeldecode>\r\n      <Anrede>Frau</Anrede>"))) << written.toStdString();
    }
}

} // namespace
} // namespace qv
