// What a planner types into Quick Entry's cells and the guest form's Relations rows is what is
// stored: a cell that is not being edited is clicked, the keys are typed one by one with the
// program answering between them, the event is saved and its file read back. A letter typed to
// find a name never runs the "new group" or "new guest" entry of a list; that entry picked in
// the open list runs after the edit has ended, whichever way its dialog is answered.

#include "common/planner_session.h"
#include "controls/string_grid.h"
#include "eventdata/event.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/guest_group_list.h"
#include "eventdata/guest_list.h"
#include "foundation/date_time.h"
#include "foundation/localization.h"
#include "dynforms/dynamic_frame.h"
#include "dynforms/form_field.h"
#include "guestviews/guest_form.h"
#include "guestviews/guest_tree_frame.h"
#include "guestviews/guest_tree_windows.h"
#include "guestviews/quick_entry.h"
#include "guestviews/relations_grid.h"
#include "plan/guest.h"
#include "plan/guest_group.h"
#include "shell/event_files.h"

#include <QDateEdit>
#include <QDirIterator>
#include <QHeaderView>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QWheelEvent>
#include <QWindow>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::TPlannerSession;

// The words of the program in its two languages, as the menus and forms show them.
struct TCellWords {
    const char* Code;
    QStringList Open, Save, QuickEntry;
    QString Relations, Apply, GroupName, Ok, Cancel, Person;
};

const TCellWords& CellWords(const char* code) {
    static const TCellWords en{"EN",
                               {"File", "Open Event..."},
                               {"File", "Save Event"},
                               {"View", "Quick Entry"},
                               QStringLiteral("Relations"),
                               QStringLiteral("Apply"),
                               QStringLiteral("Name of the group"),
                               QStringLiteral("OK"),
                               QStringLiteral("Cancel"),
                               QStringLiteral("Person")};
    static const TCellWords de{"DE",
                               {"Datei", "Veranstaltung öffnen..."},
                               {"Datei", "Veranstaltung speichern"},
                               {"Ansicht", "Schnellerfassung"},
                               QStringLiteral("Beziehungen"),
                               QStringLiteral("Übernehmen"),
                               QStringLiteral("Name der Gruppe"),
                               QStringLiteral("OK"),
                               QStringLiteral("Abbrechen"),
                               QStringLiteral("Person")};
    return QByteArray(code) == "DE" ? de : en;
}

// Two groups, none of whose names begins as the list's command does, and three guests: Karl
// Becker in no group, with an age, a birth date, a menu the column's list does not offer and an
// invitation; Hanne-Lore Neumann and Nora Albers in the first group.
const QByteArray kCellEvent =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<quorvel-event version=\"3.0\" guid=\"e0000000-0000-0000-0000-0000000000c1\">\n"
    "<event-data><EVT_TITLE>Sommerfest</EVT_TITLE></event-data>\n<guest-groups>\n"
    "<guest-group guid=\"b0000000-0000-0000-0000-000000000001\" groupid=\"fb\"><guestgroup-data>"
    "<GROUPID>fb</GROUPID><GROUPNAME>Familie Bäcker</GROUPNAME></guestgroup-data></guest-group>\n"
    "<guest-group guid=\"b0000000-0000-0000-0000-000000000002\" groupid=\"ns\"><guestgroup-data>"
    "<GROUPID>ns</GROUPID><GROUPNAME>Nachbarn Schröder</GROUPNAME></guestgroup-data></guest-group>\n"
    "</guest-groups>\n<guests>\n"
    "<guest guid=\"a0000000-0000-0000-0000-000000000001\" role=\"0\"><guest-data><FIRSTNAME>Karl</FIRSTNAME>"
    "<SURNAME>Becker</SURNAME><AGE>37</AGE><BTHDAT>1979-02-09</BTHDAT><MENUE>MEAT</MENUE><INVITED>1</INVITED>"
    "</guest-data></guest>\n"
    "<guest guid=\"a0000000-0000-0000-0000-000000000002\" role=\"0\"><guest-data><FIRSTNAME>Hanne-Lore</FIRSTNAME>"
    "<SURNAME>Neumann</SURNAME><FK_guestgroup_ID>b0000000-0000-0000-0000-000000000001</FK_guestgroup_ID>"
    "</guest-data></guest>\n"
    "<guest guid=\"a0000000-0000-0000-0000-000000000003\" role=\"0\"><guest-data><FIRSTNAME>Nora</FIRSTNAME>"
    "<SURNAME>Albers</SURNAME><FK_guestgroup_ID>b0000000-0000-0000-0000-000000000001</FK_guestgroup_ID>"
    "</guest-data></guest>\n</guests>\n</quorvel-event>\n";

// A saved guest's fields, by element name in capitals.
using TSavedGuest = QMap<QString, QString>;

class CellTyping : public ::testing::Test {
protected:
    void TearDown() override {
        S.reset();
        SetLanguage(QStringLiteral("EN"));
    }

    // The program in the language given over the event, its Quick Entry showing the columns
    // typed into.
    void Start(const char* code) {
        W = &CellWords(code);
        test::WriteFile(User.filePath(QStringLiteral("config/qvuser.ini")),
                        "[Settings]\r\nLANGUAGE=" + QByteArray(code) +
                            "\r\n[GuestGrid Config]\r\nColumnFields=SURNAME:1:110,FIRSTNAME:1:100,AGE:1:60,BTHDAT:1:90,"
                            "GROUPID:1:140,MENUE:1:150,INVITED:1:70,CITY:1:90\r\n");
        File = Dir.filePath(QStringLiteral("sommerfest.qve"));
        test::WriteFile(File, kCellEvent);
        S = std::make_unique<TPlannerSession>(User.path());
        ASSERT_EQ(GetLanguage(), QString::fromLatin1(code));
        S->OnFileDialog(File);
        ASSERT_TRUE(S->Menu(W->Open));
        ASSERT_EQ(Event()->GuestList()->Count(), 3);
    }
    TQV_Event* Event() const { return S->Form().Hub()->EventData(); }
    TQVStringGrid* Grid() const { return S->Form().GuestWindows()->QuickEntryForm()->Grid(); }

    void OpenQuickEntry() {
        ASSERT_TRUE(S->Menu(W->QuickEntry));
        ASSERT_TRUE(QTest::qWaitFor([this] { return Grid()->isVisible(); }, 2000));
    }
    int Column(const char* field) const {
        for (int c = 1; c < Grid()->ColCount(); ++c)
            if (Grid()->Cells(c, 0) == QLatin1String(field)) return c;
        return -1;
    }
    int Row(const char* surname) const {
        const int col = Column("SURNAME");
        for (int r = 1; r < Grid()->RowCount(); ++r)
            if (Grid()->Cells(col, r) == QLatin1String(surname)) return r;
        return -1;
    }
    // A click into the guest's cell of the field, which is not being edited: the editor opens
    // with the first key typed.
    void ClickCell(const char* field, const char* surname) {
        TQVStringGrid* grid = Grid();
        const int col = Column(field);
        const int row = Row(surname);
        ASSERT_GT(col, 0) << field;
        ASSERT_GT(row, 0) << surname;
        // A click on the current cell would open its editor a moment later.
        if (grid->Col() == col && grid->Row() == row) ClickCell("SURNAME", qstrcmp(surname, "Albers") == 0 ? "Becker" : "Albers");
        grid->scrollTo(grid->GridModel()->index(row - 1, col - 1));
        S->Form().activateWindow();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(col, row).center());
        TPlannerSession::Settle();
        ASSERT_EQ(std::pair(grid->Col(), grid->Row()), std::pair(col, row)) << field;
        ASSERT_FALSE(grid->EditorMode()) << field;
    }
    // Keys typed one by one into whatever has the focus, the program answering between them.
    static void Type(const QString& keys) {
        for (const QChar key : keys) {
            QWidget* target = QApplication::focusWidget();
            ASSERT_NE(target, nullptr);
            TPlannerSession::KeyClicks(target, QString(key));
            TPlannerSession::Settle();
        }
    }
    static void Key(Qt::Key key) {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, key);
        TPlannerSession::Settle();
    }
    // The messages said beside fields and cells in the program's windows.
    static QList<QLabel*> Hints() {
        QList<QLabel*> hints;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* own = qobject_cast<QLabel*>(top); own && own->objectName() == QLatin1String("NumberHint")) hints += own;
            hints += top->findChildren<QLabel*>(QStringLiteral("NumberHint"));
        }
        return hints;
    }
    // The text of the message shown beside a field or cell; empty when none shows.
    static QString Hint() {
        for (QLabel* hint : Hints())
            if (hint->isVisible()) return hint->text();
        return QString();
    }
    // The review picture of the window with the message beside the cell.
    void HintPicture(const QString& name) const {
        QDir().mkpath(test::ArtifactDir());
        EXPECT_TRUE(S->Form().grab().save(test::ArtifactDir() + u'/' + name)) << name.toStdString();
    }
    static void HideHints() {
        for (QLabel* hint : Hints()) hint->hide();
    }

    // The event saved to its file and read back: the guests by surname, and the groups' ids by
    // name.
    QMap<QString, TSavedGuest> Save() {
        EXPECT_TRUE(S->Menu(W->Save));
        return Saved();
    }
    // The event file as it is on disk.
    QMap<QString, TSavedGuest> Saved() {
        QMap<QString, TSavedGuest> guests;
        Groups.clear();
        QFile file(File);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&file);
        TSavedGuest record;
        QString groupGuid;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement) continue;
            const QString name = xml.name().toString();
            if (name == QLatin1String("guest-group")) {
                groupGuid = xml.attributes().value(QLatin1String("guid")).toString();
            } else if (name == QLatin1String("GROUPNAME")) {
                Groups.insert(xml.readElementText(), groupGuid);
            } else if (name == QLatin1String("guest-data")) {
                record.clear();
                // Field names are matched without regard to case.
                while (xml.readNextStartElement()) record.insert(xml.name().toString().toUpper(), xml.readElementText());
                guests.insert(record.value(QStringLiteral("SURNAME")), record);
            }
        }
        EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
        return guests;
    }

    // The guest of that surname opened in the guest form with a double click in the guest list,
    // on the form's Relations page.
    void OpenRelations(const char* surname) { OpenGuestForm(surname, W->Relations); }
    // ... on the page of that title.
    void OpenGuestForm(const char* surname, const QString& page) {
        QTreeView* tree = S->Form().GuestWindows()->GuestTreeForm()->GuestTreeviewFrame()->Tree();
        const QModelIndex found = TPlannerSession::RowContaining(tree, QLatin1String(surname));
        ASSERT_TRUE(found.isValid()) << surname;
        tree->scrollTo(found);
        const QPoint at = tree->visualRect(found).center();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
        TPlannerSession::Settle();
        TGuestForm1* form = S->Form().GuestWindows()->GuestForm();
        ASSERT_TRUE(form && form->isVisible() && form->FormEnabled());
        TPlannerSession::ShowTab(form, page);
        Rows = form->findChild<TRelationsGrid*>();
        if (page == W->Relations) {
            ASSERT_TRUE(Rows && Rows->isVisible());
        }
    }
    TGuestForm1* GuestForm() const { return S->Form().GuestWindows()->GuestForm(); }
    // The control of the guest form's field.
    QWidget* FieldControl(const char* id) const {
        TFormField* field = GuestForm()->Frame()->GetField(QLatin1String(id));
        return field ? field->GetWinControl() : nullptr;
    }
    // The guest's record as the event holds it, field by field.
    TSavedGuest Record(const char* surname) const {
        TSavedGuest record;
        for (int i = 0; i < Event()->GuestList()->Count(); ++i) {
            TGenericDataSet* data = Event()->GuestList()->GetGuest(i)->GetEDataset();
            if (data->GetField(QStringLiteral("SURNAME")) != QLatin1String(surname)) continue;
            for (const QString& name : data->GetFieldList()) record.insert(name.toUpper(), data->GetField(name));
        }
        return record;
    }
    // Sends the mouse wheel over the list, one notch up (towards its first entry).
    static void WheelUp(QComboBox* list) {
        const QPointF at = QRectF(list->rect()).center();
        QWheelEvent wheel(at, list->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(list, &wheel);
        TPlannerSession::Settle();
    }
    // The keys typed into the list, closed: it is clicked open and closed with Escape first, so
    // that it has the focus.
    void TypeInList(QComboBox* list, const QString& keys) {
        QTest::mouseClick(list, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([list] { return list->view()->isVisible(); }, 2000));
        QTest::keyClick(list->view(), Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([list] { return !list->view()->isVisible(); }, 2000));
        // Offscreen the closed list keeps the focus until the window is the active one again,
        // as the platform makes it when the list closes.
        S->Form().activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([list] { return QApplication::focusWidget() == list; }, 2000));
        Type(keys);
    }

    QTemporaryDir User;
    QTemporaryDir Dir;
    QString File;
    const TCellWords* W = nullptr;
    std::unique_ptr<TPlannerSession> S;
    QMap<QString, QString> Groups;
    TRelationsGrid* Rows = nullptr;
};

// "N" typed into the Group cell of a guest without a group chooses "Nachbarn Schröder", not the
// list's first entry "New Group..." ("Neue Gruppe..."), whose dialog took the rest of the typing
// and ended the program when it was answered. In the guest form's Relations rows "Ne" chooses
// "Neumann, Hanne-Lore", not "New Guest (Quick)...", which made a guest "New Guest" and linked
// him; a preference is chosen by typing it ("-3"), where its list had no text for a key.
TEST_F(CellTyping, LettersChooseNamesNeverTheListsCommands) {
    for (const char* code : {"EN", "DE"}) {
        SCOPED_TRACE(code);
        Start(code);
        OpenQuickEntry();
        ClickCell("GROUPID", "Becker");
        Type(QStringLiteral("N"));
        auto* list = qobject_cast<QComboBox*>(QApplication::focusWidget());
        EXPECT_TRUE(list && list->currentText() == QStringLiteral("Nachbarn Schröder")) << "the group list did not choose it";
        Key(Qt::Key_Return);
        EXPECT_FALSE(Grid()->EditorMode());

        OpenRelations("Becker");
        TRelationsFrame* row = Rows->Rows().at(0);
        TypeInList(row->GuestCombo(), QStringLiteral("Ne"));
        EXPECT_EQ(row->GuestCombo()->currentText(), QStringLiteral("Neumann, Hanne-Lore"));
        // "Would rather not sit with (3)" is typed as its number.
        TypeInList(row->PreferenceCombo(), QStringLiteral("-3"));
        EXPECT_EQ(row->RelationIndex(), -3);
        TPlannerSession::Click(S->Form().GuestWindows()->GuestForm(), W->Apply);

        EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
        const QMap<QString, TSavedGuest> saved = Save();
        EXPECT_EQ(saved.keys(), QStringList({"Albers", "Becker", "Neumann"})) << "a guest was made or lost";
        EXPECT_EQ(Groups.size(), 2) << "a group was made";
        EXPECT_EQ(saved[QStringLiteral("Becker")].value(QStringLiteral("FK_GUESTGROUP_ID")),
                  Groups.value(QStringLiteral("Nachbarn Schröder")));
        EXPECT_EQ(saved[QStringLiteral("Becker")].value(QStringLiteral("GUESTLINKS")),
                  QStringLiteral("a0000000-0000-0000-0000-000000000002:H3"));
        S.reset();
    }
}

// A cell still being typed into, left by a command and not by Enter or a click: every command
// that takes the event as it stands (Ctrl+S, the toolbar's Save, Alt+F4, the toolbar's Exit, the
// window's close button, File > Exit, the toolbar's New Event, Ctrl+N, File > New Event) takes
// the cell as Enter does. Saving stores it and the caption loses its "*"; leaving the event asks
// to save it first. A text the cell refuses ("+" in Age) stays in the open cell, is said, and
// the command does nothing.
TEST_F(CellTyping, ACellBeingTypedIsTakenByEveryCommandThatTakesTheEvent) {
    enum TWay { CtrlS, ToolbarSave, AltF4, ToolbarExit, CloseButton, MenuExit, ToolbarNew, CtrlN, MenuNew };
    enum TEnd { BySave, Left, Stopped };
    const struct {
        TWay Way;
        const char* Field;
        const char* Keys;
        const char* Stored; // what the file then holds for Karl Becker
        TEnd End;
    } cases[] = {
        {CtrlS, "AGE", "99", "99", BySave},          {ToolbarSave, "CITY", "Bonn", "Bonn", BySave},
        {AltF4, "AGE", "99", "99", Left},           {ToolbarExit, "CITY", "Bonn", "Bonn", Left},
        {CloseButton, "AGE", "99", "99", Left},     {MenuExit, "CITY", "Bonn", "Bonn", Left},
        {ToolbarNew, "AGE", "99", "99", Left},      {CtrlN, "CITY", "Bonn", "Bonn", Left},
        {MenuNew, "AGE", "99", "99", Left},         {CtrlS, "AGE", "+", "37", Stopped},
        {AltF4, "AGE", "+", "37", Stopped},         {ToolbarNew, "AGE", "+", "37", Stopped},
    };
    const char* ways[] = {"Ctrl+S", "toolbar Save", "Alt+F4", "toolbar Exit", "close button", "File > Exit",
                          "toolbar New Event", "Ctrl+N", "File > New Event"};
    for (const char* code : {"EN", "DE"}) {
        const bool german = QByteArray(code) == "DE";
        for (const auto& c : cases) {
            SCOPED_TRACE(QStringLiteral("%1, %2 typed into %3, %4")
                             .arg(QLatin1String(code), QLatin1String(c.Keys), QLatin1String(c.Field), QLatin1String(ways[c.Way]))
                             .toStdString());
            Start(code);
            OpenQuickEntry();
            ClickCell(c.Field, "Becker");
            Type(QString::fromLatin1(c.Keys));
            ASSERT_TRUE(Grid()->EditorMode());
            QString question;
            if (c.End == Left) S->OnMessage(german ? QStringLiteral("Ja") : QStringLiteral("Yes"), &question);
            QWidget* typing = QApplication::focusWidget();
            ASSERT_NE(typing, nullptr);
            switch (c.Way) {
            case CtrlS:
                QTest::keyClick(typing, Qt::Key_S, Qt::ControlModifier);
                break;
            case CtrlN:
                QTest::keyClick(typing, Qt::Key_N, Qt::ControlModifier);
                break;
            case AltF4:
                QTest::keyClick(typing, Qt::Key_F4, Qt::AltModifier);
                break;
            case ToolbarSave:
                EXPECT_TRUE(S->ToolButton(german ? QStringLiteral("Veranstaltung speichern") : QStringLiteral("Save Event")));
                break;
            case ToolbarExit:
                EXPECT_TRUE(S->ToolButton(german ? QStringLiteral("Beenden") : QStringLiteral("Exit")));
                break;
            case ToolbarNew:
                EXPECT_TRUE(S->ToolButton(german ? QStringLiteral("Neue Veranstaltung") : QStringLiteral("New Event")));
                break;
            case CloseButton:
                // As the window system closes it.
                S->Form().windowHandle()->close();
                break;
            case MenuExit:
                EXPECT_TRUE(S->Menu(german ? QStringList{"Datei", "Beenden"} : QStringList{"File", "Exit"}));
                break;
            case MenuNew:
                EXPECT_TRUE(S->Menu(german ? QStringList{"Datei", "Neue Veranstaltung"} : QStringList{"File", "New Event"}));
                break;
            }
            TPlannerSession::Settle();
            EXPECT_TRUE(S->AllDialogsAnswered(2000)) << "nothing was asked";
            EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
            const TSavedGuest becker = Saved().value(QStringLiteral("Becker"));
            EXPECT_EQ(becker.value(QString::fromLatin1(c.Field)), QString::fromLatin1(c.Stored));
            switch (c.End) {
            case BySave:
                EXPECT_FALSE(Grid()->EditorMode());
                EXPECT_FALSE(S->Form().windowTitle().endsWith(u'*')) << S->Form().windowTitle().toStdString();
                EXPECT_FALSE(S->Form().Hub()->EModified());
                break;
            case Left:
                EXPECT_EQ(question, german ? QStringLiteral("Die Veranstaltung wurde geändert. Möchten Sie die Änderungen speichern?")
                                           : QStringLiteral("The event has been changed. Do you want to save the changes?"));
                if (c.Way == ToolbarNew || c.Way == CtrlN || c.Way == MenuNew) {
                    EXPECT_TRUE(S->Form().Hub()->ELoadedEventFileName().isEmpty()) << "the event was not replaced";
                    EXPECT_FALSE(S->Form().windowTitle().endsWith(u'*'));
                } else {
                    EXPECT_FALSE(S->Form().isVisible()) << "the program did not end";
                }
                break;
            case Stopped:
                // Refused: said beside the cell, which stays open with the keys typed; the event
                // and the program stay as they were.
                EXPECT_TRUE(S->Form().isVisible());
                EXPECT_TRUE(Grid()->EditorMode());
                EXPECT_FALSE(Hint().isEmpty()) << "the refusal was not said";
                EXPECT_EQ(QFileInfo(S->Form().Hub()->ELoadedEventFileName()).fileName(), QStringLiteral("sommerfest.qve"));
                // The cell still holds what was typed: a change to save, as the caption says.
                EXPECT_TRUE(S->Form().windowTitle().endsWith(u'*'));
                HideHints();
                break;
            }
            S.reset();
        }
    }
}

// "+" and "-5" typed into Hanne-Lore Neumann's empty Age, then File > Save Event and File > Exit
// chosen with the mouse. The menu took the cell by a way of its own: the cell became 0 and AGE 0
// was saved without a word, and after "-5" the commands did nothing until Escape. Now the menu's
// commands take the cell as Enter does: refused and said, the save and the exit stop and nothing
// is stored; "-5" is said at its "-" and, not taken, leaves the cell as it was. Once the cell
// holds nothing refused (after Escape), Exit asks to save the change made before, and the file
// holds no age for her.
TEST_F(CellTyping, ARefusedNumberLeftInACellIsRefusedByTheMenusCommands) {
    for (const char* code : {"EN", "DE"}) {
        const bool german = QByteArray(code) == "DE";
        const QStringList exit = german ? QStringList{"Datei", "Beenden"} : QStringList{"File", "Exit"};
        for (const char* keys : {"+", "-5"}) {
            SCOPED_TRACE(QStringLiteral("%1, %2").arg(QLatin1String(code), QLatin1String(keys)).toStdString());
            const bool sign = QByteArray(keys) == "+";
            Start(code);
            OpenQuickEntry();
            // A change made before: the event is to be saved.
            ClickCell("CITY", "Becker");
            Type(QStringLiteral("Bonn"));
            Key(Qt::Key_Return);
            ClickCell("AGE", "Neumann");
            Type(QString::fromLatin1(keys));
            if (!sign) {
                EXPECT_FALSE(Hint().isEmpty()) << "the \"-\" was dropped unsaid";
                HideHints();
            }
            ASSERT_TRUE(Grid()->EditorMode());

            ASSERT_TRUE(S->Menu(W->Save));
            EXPECT_TRUE(Grid()->EditorMode()) << "the cell was taken";
            EXPECT_FALSE(Hint().isEmpty()) << "the refusal was not said";
            if (!sign) {
                EXPECT_TRUE(Hint().contains(QStringLiteral("-5"))) << Hint().toStdString();
            }
            HintPicture(QStringLiteral("cell_typing_menu_refused_%1_%2.png").arg(QLatin1String(code), QLatin1String(sign ? "sign" : "negative")));
            auto* age = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            EXPECT_EQ(age ? age->text() : QStringLiteral("(no editor)"), sign ? QStringLiteral("+") : QString());
            TSavedGuest saved = Saved().value(QStringLiteral("Neumann"));
            EXPECT_FALSE(saved.contains(QStringLiteral("AGE"))) << saved.value(QStringLiteral("AGE")).toStdString();
            EXPECT_EQ(Saved().value(QStringLiteral("Becker")).value(QStringLiteral("CITY")), QString()) << "the save went on";
            EXPECT_TRUE(S->Form().Hub()->EModified());
            HideHints();

            if (sign) {
                // Exit stops at the "+" as well, and says it; Escape gives it up.
                EXPECT_TRUE(S->Menu(exit));
                EXPECT_TRUE(S->Form().isVisible()) << "the program ended";
                EXPECT_TRUE(Grid()->EditorMode());
                EXPECT_FALSE(Hint().isEmpty()) << "the refusal was not said";
                Key(Qt::Key_Escape);
                EXPECT_FALSE(Grid()->EditorMode());
            }
            EXPECT_EQ(Grid()->Cells(Column("AGE"), Row("Neumann")), QString());
            QString question;
            S->OnMessage(german ? QStringLiteral("Ja") : QStringLiteral("Yes"), &question);
            EXPECT_TRUE(S->Menu(exit));
            EXPECT_FALSE(question.isEmpty()) << "Exit did not ask";
            EXPECT_FALSE(S->Form().isVisible()) << "the program did not end";
            saved = Saved().value(QStringLiteral("Neumann"));
            EXPECT_FALSE(saved.contains(QStringLiteral("AGE"))) << saved.value(QStringLiteral("AGE")).toStdString();
            EXPECT_EQ(Saved().value(QStringLiteral("Becker")).value(QStringLiteral("CITY")), QStringLiteral("Bonn"));
            EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
            S.reset();
        }
    }
}

// "-5" typed into Hanne-Lore Neumann's empty Age at the pace of a planner's hands, the program
// left to itself between the keys (no key waits for the one before to be taken): the "-" is said
// as it comes, and Enter and Tab refuse "-5" and say it; the cell keeps nothing. Typed this way
// the keys were once reported to vanish without a word.
TEST_F(CellTyping, ANegativeAgeTypedAtAnOrdinaryPaceIsSaid) {
    for (const char* code : {"EN", "DE"}) {
        SCOPED_TRACE(code);
        Start(code);
        OpenQuickEntry();
        for (const int pace : {60, 100, 300, 600}) {
            for (const Qt::Key way : {Qt::Key_Return, Qt::Key_Tab}) {
                SCOPED_TRACE(QStringLiteral("%1 ms a key, then %2").arg(pace).arg(way == Qt::Key_Tab ? "Tab" : "Enter").toStdString());
                ClickCell("AGE", "Neumann");
                if (way == Qt::Key_Tab) {
                    // Clicked again, now that it is the current cell: its editor would open a
                    // moment later, and the keys come before.
                    QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, {}, Grid()->CellRect(Column("AGE"), Row("Neumann")).center());
                }
                for (const char key : {'-', '5'}) {
                    // The time between two keys of a planner typing: the program runs on meanwhile.
                    QTest::qWait(pace);
                    QWidget* target = QApplication::focusWidget();
                    ASSERT_NE(target, nullptr);
                    QTest::keyClick(target, key);
                    if (key == '-') {
                        EXPECT_TRUE(Grid()->EditorMode()) << "no editor opened";
                        EXPECT_FALSE(Hint().isEmpty()) << "the \"-\" was dropped unsaid";
                    }
                }
                QTest::qWait(pace);
                Key(way);
                EXPECT_TRUE(Grid()->EditorMode()) << "the cell was left";
                EXPECT_TRUE(Hint().contains(QStringLiteral("-5"))) << Hint().toStdString();
                Key(Qt::Key_Escape);
                HideHints();
                EXPECT_EQ(Grid()->Cells(Column("AGE"), Row("Neumann")), QString());
                EXPECT_EQ(Event()->GuestList()->Count(), 3);
            }
        }
        S.reset();
    }
}

// "+" left in Hanne-Lore Neumann's Age, then a click on another page's tab (Guest List): the
// cell keeps what it had, and the refusal is said over the page shown now. The message went
// with the cell's page, unread.
TEST_F(CellTyping, ARefusedCellLeftForAnotherPageIsSaid) {
    for (const char* code : {"EN", "DE"}) {
        SCOPED_TRACE(code);
        const bool german = QByteArray(code) == "DE";
        Start(code);
        OpenQuickEntry();
        ClickCell("AGE", "Neumann");
        Type(QStringLiteral("+"));
        ASSERT_TRUE(Grid()->EditorMode());
        TPlannerSession::ShowTab(&S->Form(), german ? QStringLiteral("Gästeliste") : QStringLiteral("Guest List"));
        EXPECT_FALSE(Grid()->isVisible()) << "the page was not left";
        EXPECT_TRUE(Hint().contains(u'+')) << Hint().toStdString();
        HintPicture(QStringLiteral("cell_typing_page_left_%1.png").arg(QLatin1String(code)));
        EXPECT_EQ(Grid()->Cells(Column("AGE"), Row("Neumann")), QString());
        EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
        S.reset();
    }
}

// A cell being typed into when the automatic copy is written: the copy holds what the cell takes
// as it stands ("Bonn" in City), and the typing goes on in the open cell. A text the cell would
// refuse ("+" in Age) is left out of the event, and nothing is said while the planner types. The
// copy only reads the cell: "4" typed in Age stays as typed, caret after it and nothing
// selected, so that "5" makes 45 (the copy selected the 4 and stored 5); Escape still takes the
// typing back; "Zoe" half typed into the empty last row makes no guest, in the copy or after.
TEST_F(CellTyping, TheAutomaticCopyHoldsACellBeingTyped) {
    for (const char* code : {"EN", "DE"}) {
        SCOPED_TRACE(code);
        Start(code);
        OpenQuickEntry();
        QTimer* timer = S->Form().EventFiles()->AutoSaveTimer();
        ASSERT_TRUE(timer->isActive()) << "the automatic copy is off";
        // One tick of the program's clock for the copy.
        const auto tick = [timer] {
            QSignalSpy fired(timer, &QTimer::timeout);
            timer->start(0);
            ASSERT_TRUE(fired.wait(5000));
            TPlannerSession::Settle();
        };
        ClickCell("CITY", "Becker");
        Type(QStringLiteral("Bonn"));
        ASSERT_NO_FATAL_FAILURE(tick());
        QString copy;
        for (QDirIterator it(Dir.path(), {QStringLiteral("sommerfest-*.qve")}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
            copy = it.next();
        ASSERT_FALSE(copy.isEmpty()) << "no automatic copy was written";
        QStringList cities;
        for (const auto& city : TPlannerSession::XmlElements(copy, QStringLiteral("CITY"))) cities << city.value(QStringLiteral("#text"));
        EXPECT_EQ(cities, QStringList{QStringLiteral("Bonn")});
        EXPECT_TRUE(Grid()->EditorMode()) << "the copy ended the typing";
        Type(QStringLiteral("er"));
        Key(Qt::Key_Return);

        ClickCell("AGE", "Neumann");
        Type(QStringLiteral("+"));
        ASSERT_NO_FATAL_FAILURE(tick());
        EXPECT_TRUE(Grid()->EditorMode());
        EXPECT_TRUE(Hint().isEmpty()) << Hint().toStdString();
        Key(Qt::Key_Escape);

        // The ages in the copy, by surname.
        const auto copiedAges = [&copy] {
            QMap<QString, QString> ages;
            QFile file(copy);
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            QXmlStreamReader xml(&file);
            QMap<QString, QString> record;
            while (!xml.atEnd()) {
                if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("guest-data")) continue;
                record.clear();
                while (xml.readNextStartElement()) record.insert(xml.name().toString().toUpper(), xml.readElementText());
                ages.insert(record.value(QStringLiteral("SURNAME")), record.value(QStringLiteral("AGE")));
            }
            return ages;
        };
        ClickCell("AGE", "Becker");
        Type(QStringLiteral("4"));
        ASSERT_NO_FATAL_FAILURE(tick());
        EXPECT_EQ(copiedAges().value(QStringLiteral("Becker")), QStringLiteral("4"));
        EXPECT_EQ(Record("Becker").value(QStringLiteral("AGE")), QStringLiteral("37")) << "the copy wrote into the event";
        auto* age = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(age, nullptr) << "the copy ended the typing";
        EXPECT_EQ(age->text(), QStringLiteral("4"));
        EXPECT_FALSE(age->hasSelectedText()) << age->selectedText().toStdString();
        EXPECT_EQ(age->cursorPosition(), 1);
        Type(QStringLiteral("5"));
        Key(Qt::Key_Return);
        EXPECT_EQ(Record("Becker").value(QStringLiteral("AGE")), QStringLiteral("45"));

        ClickCell("AGE", "Albers");
        Type(QStringLiteral("6"));
        ASSERT_NO_FATAL_FAILURE(tick());
        EXPECT_EQ(copiedAges().value(QStringLiteral("Albers")), QStringLiteral("6"));
        Key(Qt::Key_Escape);
        EXPECT_FALSE(Grid()->EditorMode());
        EXPECT_EQ(Grid()->Cells(Column("AGE"), Row("Albers")), QString()) << "Escape did not take the typing back";
        EXPECT_EQ(Record("Albers").value(QStringLiteral("AGE")), QString());

        // The empty last row: "Zoe" half typed is no guest.
        ClickCell("SURNAME", "");
        ASSERT_EQ(Grid()->Row(), Grid()->RowCount() - 1);
        Type(QStringLiteral("Zoe"));
        ASSERT_NO_FATAL_FAILURE(tick());
        EXPECT_EQ(Event()->GuestList()->Count(), 3) << "the copy made a guest of the row being typed";
        EXPECT_EQ(copiedAges().keys(), QStringList({"Albers", "Becker", "Neumann"}));
        EXPECT_EQ(copiedAges().value(QStringLiteral("Becker")), QStringLiteral("45"));
        Key(Qt::Key_Escape);
        EXPECT_EQ(Event()->GuestList()->Count(), 3);

        const QMap<QString, TSavedGuest> saved = Save();
        EXPECT_EQ(saved[QStringLiteral("Becker")].value(QStringLiteral("CITY")), QStringLiteral("Bonner"));
        EXPECT_EQ(saved[QStringLiteral("Becker")].value(QStringLiteral("AGE")), QStringLiteral("45"));
        EXPECT_EQ(saved[QStringLiteral("Neumann")].value(QStringLiteral("AGE")), QString());
        EXPECT_EQ(saved[QStringLiteral("Albers")].value(QStringLiteral("AGE")), QString());
        EXPECT_EQ(saved.keys(), QStringList({"Albers", "Becker", "Neumann"})) << "a guest was made";
        S.reset();
    }
}

// File > Save Event follows what is typed: with a cell of an unchanged event being typed into,
// the File menu offers it the first time it opens, and Save stores the cell.
TEST_F(CellTyping, SaveIsOfferedForACellBeingTyped) {
    for (const char* code : {"EN", "DE"}) {
        SCOPED_TRACE(code);
        Start(code);
        OpenQuickEntry();
        EXPECT_FALSE(S->MenuEnabled(W->Save)) << "an unchanged event offers Save";
        ClickCell("CITY", "Albers");
        Type(QStringLiteral("Bonn"));
        EXPECT_TRUE(S->MenuEnabled(W->Save)) << "Save is grey with a cell being typed";
        EXPECT_EQ(Save().value(QStringLiteral("Albers")).value(QStringLiteral("CITY")), QStringLiteral("Bonn"));
        EXPECT_FALSE(S->Form().Hub()->EModified());
        S.reset();
    }
}

// A cell being typed into when a window opens over the program keeps what was typed, however the
// window is answered: Berlin typed into Karl Becker's City and File > Print Setup... cancelled
// (its dialog ended the cell's editor and the text went nowhere: not into the cell, not into the
// event, which did not count as changed); Lena typed as the first name of the empty row and File
// > New Event, whose question is cancelled. The text stays in the open cell or is taken as Enter
// takes it, and the file saved afterwards holds it.
TEST_F(CellTyping, AWindowOpenedOverACellBeingTypedKeepsTheTyping) {
    enum TWay { PrintSetup, NewEvent };
    const struct {
        TWay Way;
        const char* Field;
        const char* Surname; // the row typed into; empty: the row for a new guest
        const char* Keys;
    } cases[] = {
        {PrintSetup, "CITY", "Becker", "Berlin"},
        {PrintSetup, "FIRSTNAME", "", "Lena"},
        {NewEvent, "FIRSTNAME", "", "Lena"},
        {NewEvent, "CITY", "Becker", "Berlin"},
    };
    for (const char* code : {"EN", "DE"}) {
        const bool german = QByteArray(code) == "DE";
        for (const auto& c : cases) {
            SCOPED_TRACE(QStringLiteral("%1, %2 typed into %3 of '%4', %5")
                             .arg(QLatin1String(code), QLatin1String(c.Keys), QLatin1String(c.Field),
                                  QLatin1String(c.Surname), c.Way == PrintSetup ? QStringLiteral("Print Setup") : QStringLiteral("New Event"))
                             .toStdString());
            Start(code);
            OpenQuickEntry();
            if (*c.Surname) {
                ClickCell(c.Field, c.Surname);
            } else {
                // The row for a new guest, the last one.
                TQVStringGrid* grid = Grid();
                const int col = Column(c.Field);
                ASSERT_GT(col, 0);
                const int row = grid->RowCount() - 1;
                grid->scrollTo(grid->GridModel()->index(row - 1, col - 1));
                S->Form().activateWindow();
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(col, row).center());
                TPlannerSession::Settle();
                ASSERT_EQ(std::pair(grid->Col(), grid->Row()), std::pair(col, row));
            }
            Type(QString::fromLatin1(c.Keys));
            ASSERT_TRUE(Grid()->EditorMode());
            if (c.Way == PrintSetup) {
                S->OnDialog(QStringLiteral("PrinterSetupDialog"), [this](QWidget* d) { TPlannerSession::Click(d, W->Cancel); });
                EXPECT_TRUE(S->Menu(german ? QStringList{"Datei", "Drucker einrichten..."} : QStringList{"File", "Print Setup..."}));
            } else {
                S->OnMessage(W->Cancel);
                EXPECT_TRUE(S->Menu(german ? QStringList{"Datei", "Neue Veranstaltung"} : QStringList{"File", "New Event"}));
            }
            TPlannerSession::Settle();
            EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
            EXPECT_EQ(QFileInfo(S->Form().Hub()->ELoadedEventFileName()).fileName(), QStringLiteral("sommerfest.qve"));
            // Kept in the open cell, or taken: the event counts as changed either way.
            EXPECT_TRUE(S->Form().windowTitle().endsWith(u'*')) << S->Form().windowTitle().toStdString();
            if (Grid()->EditorMode()) {
                auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
                EXPECT_TRUE(edit && edit->text() == QLatin1String(c.Keys)) << "the open cell lost the typing";
            }
            const QMap<QString, TSavedGuest> saved = Save();
            EXPECT_EQ(saved.value(QString::fromLatin1(c.Surname)).value(QString::fromLatin1(c.Field)), QLatin1String(c.Keys))
                << "the typing is lost";
            S.reset();
        }
    }
}

// A click on the current cell and keys typed at once, within the double-click time (as after
// Enter moved down a row): the keys go into that cell. The first key used to move to a row whose
// text began with it ("N" to Nora Albers, whose name became "ina"), or was lost where none did
// ("Bonn" stored as "onn").
TEST_F(CellTyping, KeysTypedRightAfterAClickOnTheCurrentCellGoIntoIt) {
    for (const char* code : {"EN", "DE"}) {
        SCOPED_TRACE(code);
        Start(code);
        OpenQuickEntry();
        const struct {
            const char* Field;
            const char* Keys;
        } cases[] = {{"FIRSTNAME", "Nina"}, {"CITY", "Bonn"}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.Keys);
            ClickCell(c.Field, "Becker");
            TQVStringGrid* grid = Grid();
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(Column(c.Field), Row("Becker")).center());
            Type(QString::fromLatin1(c.Keys));
            Key(Qt::Key_Return);
        }
        const QMap<QString, TSavedGuest> saved = Save();
        EXPECT_EQ(saved[QStringLiteral("Becker")].value(QStringLiteral("FIRSTNAME")), QStringLiteral("Nina"));
        EXPECT_EQ(saved[QStringLiteral("Becker")].value(QStringLiteral("CITY")), QStringLiteral("Bonn"));
        EXPECT_EQ(saved[QStringLiteral("Albers")].value(QStringLiteral("FIRSTNAME")), QStringLiteral("Nora"));
        EXPECT_EQ(saved[QStringLiteral("Neumann")].value(QStringLiteral("FIRSTNAME")), QStringLiteral("Hanne-Lore"));
        S.reset();
    }
}

// The message that says why "+" was refused in Hanne-Lore Neumann's Age lies beside the cell,
// over a cell of another guest but not over the one typed into. A click on it reaches that cell
// as the window system hands the click on (it lies over the whole desktop there, where it took
// the click and "42" went into the refused cell), and what is typed next goes into it. The
// message goes with its cell: at once at Escape, and when the window is no longer the active
// one.
TEST_F(CellTyping, AClickOnACellUnderTheRefusalMessageReachesTheCell) {
    for (const char* code : {"EN", "DE"}) {
        SCOPED_TRACE(code);
        Start(code);
        OpenQuickEntry();
        TQVStringGrid* grid = Grid();
        const auto refuse = [this, grid](const char* surname) -> QLabel* {
            ClickCell("AGE", surname);
            Type(QStringLiteral("+"));
            Key(Qt::Key_Return);
            EXPECT_TRUE(grid->EditorMode());
            for (QLabel* hint : Hints())
                if (hint->isVisible()) return hint;
            return nullptr;
        };
        QLabel* hint = refuse("Neumann");
        ASSERT_NE(hint, nullptr) << "the refusal was not said";
        const QRect shown(hint->mapToGlobal(QPoint(0, 0)), hint->size());
        const QRect typed(grid->viewport()->mapToGlobal(grid->CellRect(Column("AGE"), Row("Neumann")).topLeft()),
                          grid->CellRect(Column("AGE"), Row("Neumann")).size());
        EXPECT_FALSE(shown.intersects(typed)) << "the message covers the cell typed into";
        // A point of the message over another guest's Age.
        QPoint on;
        for (int y = shown.top() + 2; y < shown.bottom() && on.isNull(); y += 3)
            for (int x = shown.left() + 2; x < shown.right() && on.isNull(); x += 3) {
                const QPoint at = grid->viewport()->mapFromGlobal(QPoint(x, y));
                const QModelIndex cell = grid->indexAt(at);
                if (grid->viewport()->rect().contains(at) && cell.isValid() && cell.column() + 1 == Column("AGE") &&
                    cell.row() + 1 != Row("Neumann"))
                    on = QPoint(x, y);
            }
        ASSERT_FALSE(on.isNull()) << "the message lies over no other guest's age";
        const QModelIndex under = grid->indexAt(grid->viewport()->mapFromGlobal(on));
        const QString guest = grid->Cells(Column("SURNAME"), under.row() + 1);
        HintPicture(QStringLiteral("cell_typing_hint_beside_cell_%1.png").arg(QLatin1String(code)));
        ASSERT_TRUE(TPlannerSession::ClickOnScreen(on));
        EXPECT_EQ(std::pair(grid->Col(), grid->Row()), std::pair(under.column() + 1, under.row() + 1)) << "the click did not reach the cell";
        // What the click left said ("+" was not taken) lies not over the cell clicked into.
        const QRect clicked(grid->viewport()->mapToGlobal(grid->visualRect(under).topLeft()), grid->visualRect(under).size());
        EXPECT_TRUE(Hint().contains(QStringLiteral("+"))) << Hint().toStdString();
        for (QLabel* said : Hints())
            EXPECT_FALSE(said->isVisible() && QRect(said->mapToGlobal(QPoint(0, 0)), said->size()).intersects(clicked))
                << "the message covers the cell clicked into";
        Type(QStringLiteral("42"));
        Key(Qt::Key_Return);
        EXPECT_EQ(Record(guest.toLatin1().constData()).value(QStringLiteral("AGE")), QStringLiteral("42")) << guest.toStdString();
        EXPECT_EQ(Record("Neumann").value(QStringLiteral("AGE")), QString());

        // Escape: the message goes with the cell, and nothing more is said.
        ASSERT_NE(refuse("Albers"), nullptr);
        Key(Qt::Key_Escape);
        EXPECT_FALSE(grid->EditorMode());
        EXPECT_EQ(Hint(), QString()) << "the message stays after its cell closed";
        // Another window in front: the message goes.
        ASSERT_NE(refuse("Albers"), nullptr);
        QWidget other;
        other.resize(200, 100);
        other.show();
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([this] { return !S->Form().isActiveWindow(); }, 2000));
        EXPECT_EQ(Hint(), QString()) << "the message stays over another window";
        other.close();
        S.reset();
    }
}

// Quick Entry marks the current row, and only that row, as the planner sees it on the screen:
// after the grid was filled and a row was clicked, and after a click on another row.
TEST_F(CellTyping, QuickEntryMarksOnlyTheCurrentRow) {
    Start("EN");
    OpenQuickEntry();
    // The rows whose key cell shows the marker on the screen.
    const auto marked = [this] {
        TPlannerSession::Settle();
        QHeaderView* keys = Grid()->verticalHeader();
        const QImage screen = S->Form().screen()->grabWindow(S->Form().winId()).toImage();
        QList<int> rows;
        for (int r = 0; r < keys->count(); ++r) {
            const QPoint at = keys->viewport()->mapTo(&S->Form(), QPoint(6, keys->sectionViewportPosition(r) + keys->sectionSize(r) / 2));
            if (qGray(screen.pixel(at * screen.devicePixelRatio())) < 96) rows << r + 1;
        }
        return rows;
    };
    ClickCell("AGE", "Albers");
    EXPECT_EQ(marked(), QList<int>{Row("Albers")});
    ClickCell("AGE", "Neumann");
    EXPECT_EQ(marked(), QList<int>{Row("Neumann")});
    // Sorted by a click on the Surname heading, back and forth, and so filled again in the
    // event's order; then another row clicked.
    QHeaderView* heading = Grid()->horizontalHeader();
    const int surname = Column("SURNAME") - 1;
    for (int i = 0; i < 3; ++i) {
        QTest::mouseClick(heading->viewport(), Qt::LeftButton, {},
                          QPoint(heading->sectionViewportPosition(surname) + heading->sectionSize(surname) / 2, heading->height() / 2));
        TPlannerSession::Settle();
    }
    ClickCell("AGE", "Albers");
    EXPECT_EQ(marked(), QList<int>{Row("Albers")});
}

// "New Group..." picked in the Group cell's open list: its dialog comes once the edit has ended
// and is answered by Escape (the name typed asked about and let go), Cancel and OK in turn, where
// the program ended before. Escape and Cancel make no group and leave the cell; OK makes the
// group and puts the guest in it.
TEST_F(CellTyping, TheNewGroupEntryRunsOnceTheEditHasEndedHoweverItsDialogIsAnswered) {
    Start("EN");
    OpenQuickEntry();
    const struct {
        const char* answer;
        bool made;
    } answers[] = {{"Escape", false}, {"Cancel", false}, {"OK", true}};
    for (const auto& a : answers) {
        SCOPED_TRACE(a.answer);
        const QString answer = QString::fromLatin1(a.answer);
        S->OnDialog(QStringLiteral("DynamicPromptForm"), [this, answer](QWidget* d) {
            TPlannerSession::Type(TPlannerSession::FieldByLabel(d, W->GroupName), QStringLiteral("Kollegen"));
            if (answer == QLatin1String("Escape")) {
                // The name typed is asked about first: Yes lets it go.
                S->OnMessage(QStringLiteral("Yes"));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            } else {
                TPlannerSession::Click(d, answer);
            }
        });
        ClickCell("GROUPID", "Becker");
        Key(Qt::Key_F2);
        auto* list = qobject_cast<QComboBox*>(QApplication::focusWidget());
        ASSERT_NE(list, nullptr) << "no group list opened";
        Key(Qt::Key_F4);
        ASSERT_TRUE(QTest::qWaitFor([list] { return list->view()->isVisible(); }, 2000));
        ASSERT_TRUE(list->itemText(0).startsWith(QStringLiteral("New Group")));
        if (a.made) {
            // Clicked with the mouse.
            QAbstractItemView* entries = list->view();
            const QPoint at = entries->visualRect(entries->model()->index(0, 0)).center();
            QTest::mouseMove(entries->viewport(), at);
            QTest::mouseClick(entries->viewport(), Qt::LeftButton, {}, at);
            ASSERT_TRUE(QTest::qWaitFor([entries] { return !entries->isVisible(); }, 2000)) << "the click did not pick";
        } else {
            TPlannerSession::PickInOpenList(list, 0);
        }
        ASSERT_TRUE(S->AllDialogsAnswered());
        TPlannerSession::Settle();
        EXPECT_FALSE(Grid()->EditorMode());
        EXPECT_EQ(Event()->GroupList()->FindGroupByName(QStringLiteral("Kollegen")) != nullptr, a.made);
    }
    const QMap<QString, TSavedGuest> saved = Save();
    EXPECT_EQ(Groups.size(), 3);
    ASSERT_TRUE(Groups.contains(QStringLiteral("Kollegen")));
    EXPECT_EQ(saved[QStringLiteral("Becker")].value(QStringLiteral("FK_GUESTGROUP_ID")), Groups.value(QStringLiteral("Kollegen")));
    EXPECT_EQ(Grid()->Cells(Column("GROUPID"), Row("Becker")), Event()->GroupList()->FindGroupByName(QStringLiteral("Kollegen"))->EGroupID());
}

// Numbers, dates and ticks typed into cells as the planner means them: "61" in the Age cell is
// 61 (its first digit was dropped); "+" is no number and "200" more than an age can be, each
// said beside the cell; a birth date typed as the language writes dates is stored as the file
// keeps dates, one that is no date is refused and said; in a check column only Space toggles
// the box; a menu the column's list does not offer shows and stays.
TEST_F(CellTyping, NumbersDatesAndTicksAreStoredAsMeant) {
    for (const char* code : {"EN", "DE"}) {
        SCOPED_TRACE(code);
        Start(code);
        OpenQuickEntry();

        ClickCell("AGE", "Becker");
        Type(QStringLiteral("61"));
        Key(Qt::Key_Return);
        EXPECT_EQ(Grid()->Cells(Column("AGE"), Row("Becker")), QStringLiteral("61"));
        ClickCell("AGE", "Neumann");
        Type(QStringLiteral("+"));
        Key(Qt::Key_Return);
        EXPECT_TRUE(Grid()->EditorMode()) << "a sign alone ended the edit";
        EXPECT_FALSE(Hint().isEmpty());
        HideHints();
        // Left by a click into another cell: not taken, and said.
        ClickCell("AGE", "Albers");
        EXPECT_EQ(Grid()->Cells(Column("AGE"), Row("Neumann")), QString());
        EXPECT_TRUE(Hint().contains(QStringLiteral("\"+\"")) || Hint().contains(QStringLiteral("„+“"))) << Hint().toStdString();
        HideHints();
        Type(QStringLiteral("200"));
        Key(Qt::Key_Return);
        EXPECT_TRUE(Hint().contains(QStringLiteral("200")) && Hint().contains(QStringLiteral("150"))) << Hint().toStdString();
        if (Grid()->EditorMode()) {
            // The age that will be taken shows before it is.
            auto* age = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            EXPECT_EQ(age ? age->text() : QString(), QStringLiteral("150"));
            HintPicture(QStringLiteral("cell_typing_age_hint_%1.png").arg(QLatin1String(code)));
            Key(Qt::Key_Return);
        } else {
            ADD_FAILURE() << "an age above the largest was taken unsaid";
        }
        EXPECT_EQ(Grid()->Cells(Column("AGE"), Row("Albers")), QStringLiteral("150"));

        // The date of 12 March 1980 as the program writes it ("12.03.1980" in German).
        const QString written = DateToShortText(TDateTime::FromDateTime(QDate(1980, 3, 12)));
        if (QByteArray(code) == "DE") {
            EXPECT_EQ(written, QStringLiteral("12.03.1980"));
        }
        ClickCell("BTHDAT", "Neumann");
        Type(written);
        Key(Qt::Key_Return);
        EXPECT_FALSE(Grid()->EditorMode());
        ClickCell("BTHDAT", "Albers");
        Type(QStringLiteral("31.31.1980"));
        Key(Qt::Key_Return);
        EXPECT_TRUE(Grid()->EditorMode()) << "a text that is no date ended the edit";
        EXPECT_TRUE(Hint().contains(QStringLiteral("31.31.1980"))) << Hint().toStdString();
        HintPicture(QStringLiteral("cell_typing_date_hint_%1.png").arg(QLatin1String(code)));
        HideHints();
        // Left by a click into another cell: not taken, and said.
        ClickCell("BTHDAT", "Becker");
        EXPECT_EQ(Grid()->Cells(Column("BTHDAT"), Row("Albers")), QString());
        EXPECT_TRUE(Hint().contains(QStringLiteral("31.31.1980"))) << Hint().toStdString();
        HideHints();

        // Karl Becker is invited: "1" and "yes" leave him so, Space invites Hanne-Lore Neumann.
        // (A click into a check cell toggles it: the cell is reached from its neighbour.)
        ClickCell("MENUE", "Becker");
        Key(Qt::Key_Right);
        ASSERT_EQ(Grid()->Col(), Column("INVITED"));
        for (const QString& keys : {QStringLiteral("1"), QStringLiteral("yes")}) {
            Type(keys);
            EXPECT_EQ(Grid()->Cells(Column("INVITED"), Row("Becker")), QStringLiteral("1")) << keys.toStdString();
        }
        Key(Qt::Key_Down);
        ASSERT_EQ(Grid()->Row(), Row("Neumann"));
        Key(Qt::Key_Space);
        EXPECT_EQ(Grid()->Cells(Column("INVITED"), Row("Neumann")), QStringLiteral("1"));

        // His menu, which the list does not offer, shows in the cell's list and stays.
        ClickCell("MENUE", "Becker");
        Key(Qt::Key_F2);
        auto* menu = qobject_cast<QComboBox*>(QApplication::focusWidget());
        ASSERT_NE(menu, nullptr);
        EXPECT_TRUE(menu->currentText().startsWith(QStringLiteral("MEAT"))) << menu->currentText().toStdString();
        Key(Qt::Key_Return);
        HintPicture(QStringLiteral("cell_typing_menu_%1.png").arg(QLatin1String(code)));

        const QMap<QString, TSavedGuest> saved = Save();
        const TSavedGuest becker = saved[QStringLiteral("Becker")];
        const TSavedGuest neumann = saved[QStringLiteral("Neumann")];
        const TSavedGuest albers = saved[QStringLiteral("Albers")];
        EXPECT_EQ(becker.value(QStringLiteral("AGE")), QStringLiteral("61"));
        EXPECT_EQ(neumann.value(QStringLiteral("AGE")), QString());
        EXPECT_EQ(albers.value(QStringLiteral("AGE")), QStringLiteral("150"));
        EXPECT_EQ(becker.value(QStringLiteral("BTHDAT")), QStringLiteral("1979-02-09"));
        EXPECT_EQ(neumann.value(QStringLiteral("BTHDAT")), QStringLiteral("1980-03-12"));
        EXPECT_EQ(albers.value(QStringLiteral("BTHDAT")), QString());
        EXPECT_EQ(becker.value(QStringLiteral("INVITED")), QStringLiteral("1"));
        EXPECT_EQ(neumann.value(QStringLiteral("INVITED")), QStringLiteral("1"));
        EXPECT_EQ(becker.value(QStringLiteral("MENUE")), QStringLiteral("MEAT"));
        S.reset();
    }
}

// The first guest form after the program started, for Hanne-Lore Neumann, who has no age: a
// partner and a preference chosen on its Relations page and applied. Her record differs from
// the one read in that field alone: the form showed her age as 0 and stored it, though nobody
// typed it.
TEST_F(CellTyping, TheFirstGuestFormStoresOnlyTheFieldChanged) {
    Start("EN");
    const TSavedGuest before = Record("Neumann");
    ASSERT_FALSE(before.isEmpty());
    ASSERT_FALSE(before.contains(QStringLiteral("AGE")));
    OpenRelations("Neumann");
    auto* age = qobject_cast<QLineEdit*>(FieldControl("AGE"));
    ASSERT_NE(age, nullptr);
    EXPECT_EQ(age->text(), QString()) << "no age shows as a number";
    TRelationsFrame* row = Rows->Rows().at(0);
    TypeInList(row->GuestCombo(), QStringLiteral("Al"));
    ASSERT_EQ(row->GuestCombo()->currentText(), QStringLiteral("Albers, Nora"));
    TypeInList(row->PreferenceCombo(), QStringLiteral("+2"));
    TPlannerSession::Click(GuestForm(), W->Apply);
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();

    TSavedGuest after = Record("Neumann");
    EXPECT_EQ(after.take(QStringLiteral("GUESTLINKS")), QStringLiteral("a0000000-0000-0000-0000-000000000003:L2"));
    TSavedGuest unchanged = before;
    unchanged.remove(QStringLiteral("GUESTLINKS"));
    // Fields the form wrote empty are no change either.
    for (auto it = after.begin(); it != after.end();)
        it = it.value().isEmpty() && !unchanged.contains(it.key()) ? after.erase(it) : std::next(it);
    EXPECT_EQ(after, unchanged);
    EXPECT_EQ(Save()[QStringLiteral("Neumann")].value(QStringLiteral("AGE")), QString());
}

// A date typed as the other language writes dates ("12.03.1980" in English, "3/12/1980" in
// German) is refused and said, in Quick Entry's Birth date cell and in the guest form, where it
// was stored as 3 December 1980; so is a year of five digits, which emptied the cell without a
// word and lost the guest's birth date at the next save. The stored birth dates stay.
TEST_F(CellTyping, AnotherLanguagesDateAndAFiveDigitYearAreRefusedAndSaid) {
    for (const char* code : {"EN", "DE"}) {
        SCOPED_TRACE(code);
        const bool german = QByteArray(code) == "DE";
        const QString other = german ? QStringLiteral("3/12/1980") : QStringLiteral("12.03.1980");
        const QString fiveDigits = german ? QStringLiteral("1.1.12345") : QStringLiteral("1/1/12345");
        Start(code);
        OpenQuickEntry();
        const QString beckerShown = Grid()->Cells(Column("BTHDAT"), Row("Becker"));
        for (const auto& [surname, typed] : {std::pair{"Neumann", other}, std::pair{"Becker", fiveDigits}}) {
            SCOPED_TRACE(typed.toStdString());
            ClickCell("BTHDAT", surname);
            Type(typed);
            Key(Qt::Key_Return);
            EXPECT_TRUE(Grid()->EditorMode()) << "taken";
            EXPECT_TRUE(Hint().contains(typed)) << Hint().toStdString();
            HideHints();
            ClickCell("AGE", "Albers");
            HideHints();
        }
        EXPECT_EQ(Grid()->Cells(Column("BTHDAT"), Row("Neumann")), QString());
        EXPECT_EQ(Grid()->Cells(Column("BTHDAT"), Row("Becker")), beckerShown);

        // The guest form: the key the date has no place for is said at once, Apply says the
        // date is not taken and stores nothing of it.
        OpenGuestForm("Albers", W->Person);
        auto* date = qobject_cast<QDateEdit*>(FieldControl("BTHDAT"));
        ASSERT_TRUE(date && date->isVisible());
        for (const QString& typed : {other, fiveDigits}) {
            SCOPED_TRACE(typed.toStdString());
            S->Form().activateWindow();
            QTest::mouseClick(date->findChild<QLineEdit*>(), Qt::LeftButton);
            ASSERT_TRUE(QTest::qWaitFor([date] { return QApplication::focusWidget() == date; }, 2000));
            HideHints();
            Type(typed);
            EXPECT_FALSE(Hint().isEmpty()) << "a key was refused unsaid";
            if (typed == other) HintPicture(QStringLiteral("guest_form_date_key_hint_%1.png").arg(QLatin1String(code)));
            HideHints();
            QString said;
            S->OnMessage(W->Ok, &said);
            TPlannerSession::Click(GuestForm(), W->Apply);
            ASSERT_TRUE(S->AllDialogsAnswered());
            EXPECT_TRUE(said.contains(typed)) << said.toStdString();
            EXPECT_EQ(Record("Albers").value(QStringLiteral("BTHDAT")), QString());
        }
        EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
        HideHints();
        // The language's own writing is taken without a word.
        {
            S->Form().activateWindow();
            QTest::mouseClick(date->findChild<QLineEdit*>(), Qt::LeftButton);
            ASSERT_TRUE(QTest::qWaitFor([date] { return QApplication::focusWidget() == date; }, 2000));
            Type(DateToShortText(QDate(1980, 3, 12)));
            EXPECT_EQ(Hint(), QString());
            TPlannerSession::Click(GuestForm(), W->Apply);
            EXPECT_EQ(Record("Albers").value(QStringLiteral("BTHDAT")), QStringLiteral("1980-03-12"));
            EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
        }
        // Nothing else was taken; the save keeps Karl Becker's birth date.
        const QMap<QString, TSavedGuest> saved = Save();
        EXPECT_EQ(saved[QStringLiteral("Becker")].value(QStringLiteral("BTHDAT")), QStringLiteral("1979-02-09"));
        EXPECT_EQ(saved[QStringLiteral("Neumann")].value(QStringLiteral("BTHDAT")), QString());
        EXPECT_EQ(saved[QStringLiteral("Albers")].value(QStringLiteral("BTHDAT")), QStringLiteral("1980-03-12"));
        S.reset();
    }
}

// The mouse wheel over a closed list that has the focus passes over its command, as the keys
// do: over Quick Entry's Group cell it does not reach "New Group...", over a Relations row not
// "New Guest (Quick)...", whose dialogs it opened.
TEST_F(CellTyping, TheWheelPassesOverTheListsCommands) {
    Start("EN");
    OpenQuickEntry();
    ClickCell("GROUPID", "Neumann");
    Key(Qt::Key_F2);
    auto* group = qobject_cast<QComboBox*>(QApplication::focusWidget());
    ASSERT_NE(group, nullptr) << "no group list opened";
    ASSERT_EQ(group->currentIndex(), 1);
    WheelUp(group);
    EXPECT_EQ(group->currentText(), QStringLiteral("Familie Bäcker"));
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
    Key(Qt::Key_Return);

    OpenRelations("Becker");
    TRelationsFrame* row = Rows->Rows().at(0);
    TypeInList(row->GuestCombo(), QStringLiteral("Al"));
    ASSERT_EQ(row->GuestCombo()->currentIndex(), 1);
    WheelUp(row->GuestCombo());
    EXPECT_EQ(row->GuestCombo()->currentText(), QStringLiteral("Albers, Nora"));
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
    EXPECT_EQ(Event()->GuestList()->Count(), 3);
}

// "New Guest (Quick)..." picked in the open list of a Relations row that holds a partner, its
// dialog cancelled: the row keeps its partner, and so does the guest's record after Apply.
TEST_F(CellTyping, CancellingTheQuickGuestKeepsTheRowsPartner) {
    Start("EN");
    OpenRelations("Becker");
    TRelationsFrame* row = Rows->Rows().at(0);
    TypeInList(row->GuestCombo(), QStringLiteral("Al"));
    // A digit alone is the liking of that strength.
    TypeInList(row->PreferenceCombo(), QStringLiteral("2"));
    EXPECT_EQ(row->RelationIndex(), 2);
    TPlannerSession::Click(GuestForm(), W->Apply);
    const QString linked = QStringLiteral("a0000000-0000-0000-0000-000000000003:L2");
    ASSERT_EQ(Record("Becker").value(QStringLiteral("GUESTLINKS")), linked);

    S->OnDialog(QStringLiteral("DynamicPromptForm"), [this](QWidget* d) { TPlannerSession::Click(d, W->Cancel); });
    row->GuestCombo()->setFocus();
    TPlannerSession::ChooseIndex(row->GuestCombo(), 0);
    ASSERT_TRUE(S->AllDialogsAnswered());
    TPlannerSession::Settle();
    EXPECT_EQ(row->GuestCombo()->currentText(), QStringLiteral("Albers, Nora"));
    if (QAbstractButton* apply = TPlannerSession::Button(GuestForm(), W->Apply); apply && apply->isEnabled())
        TPlannerSession::Click(GuestForm(), W->Apply);
    EXPECT_EQ(Record("Becker").value(QStringLiteral("GUESTLINKS")), linked);
    EXPECT_EQ(Save()[QStringLiteral("Becker")].value(QStringLiteral("GUESTLINKS")), linked);
    EXPECT_EQ(Event()->GuestList()->Count(), 3);
}

// An age beyond the largest typed into the guest form is cut to it, and that is said beside the
// field, as Quick Entry says it; the age taken is stored.
TEST_F(CellTyping, TheGuestFormSaysTheAgeItCuts) {
    Start("EN");
    OpenGuestForm("Albers", W->Person);
    auto* age = qobject_cast<QLineEdit*>(FieldControl("AGE"));
    ASSERT_TRUE(age && age->isVisible());
    S->Form().activateWindow();
    QTest::mouseClick(age, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([age] { return QApplication::focusWidget() == age; }, 2000));
    Type(QStringLiteral("999"));
    Key(Qt::Key_Tab);
    EXPECT_TRUE(Hint().contains(QStringLiteral("999")) && Hint().contains(QStringLiteral("150"))) << Hint().toStdString();
    EXPECT_EQ(age->text(), QStringLiteral("150"));
    HideHints();
    TPlannerSession::Click(GuestForm(), W->Apply);
    EXPECT_EQ(Record("Albers").value(QStringLiteral("AGE")), QStringLiteral("150"));
}

} // namespace
} // namespace qv
