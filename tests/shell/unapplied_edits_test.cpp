// What a planner typed into a form and did not apply is asked about before the event is left:
// at File > Exit, at File > Open Event and File > New Event, as leaving the guest for another
// does. Yes applies it (and the event is then saved as asked), No drops it, Cancel stays. The
// questions come in front of the tool windows (the role manager, the log console), never
// hidden under them.

#include "common/odata_test_server.h"
#include "common/planner_session.h"
#include "common/test_support.h"
#include "controls/dock_controls.h"
#include "controls/numeric_edit.h"
#include "controls/small_controls.h"
#include "controls/string_grid.h"
#include "dynforms/dynamic_frame.h"
#include "eventdata/event.h"
#include "eventdata/event_xml_file.h"
#include "eventdata/room_list.h"
#include "foundation/date_time.h"
#include "foundation/localization.h"
#include "dynforms/form_field.h"
#include "guestviews/guest_form.h"
#include "guestviews/guest_tree_frame.h"
#include "guestviews/guest_tree_windows.h"
#include "guestviews/quick_entry.h"
#include "guestviews/role_manager_form.h"
#include "guestviews/role_tree_frame.h"
#include "plan/guest.h"
#include "shell/guest_windows.h"
#include "views/event_forms.h"
#include "views/seated_room.h"

#include <QDateEdit>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <functional>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::TPlannerSession;

// An event file of one room with a seated table.
void WriteSeatedEvent(const QString& file) {
    test::TSeatedRoom seated(1, 1);
    seated.Event.RoomList()->AddRoomWithPlan(std::move(seated.Room), QStringLiteral("Saal"));
    QString error;
    ASSERT_TRUE(SaveEventXMLFile(seated.Event, file, error)) << error.toStdString();
}

// The texts of an element of a saved event file.
QStringList SavedTexts(const QString& file, const QString& element) {
    QStringList out;
    for (const auto& e : TPlannerSession::XmlElements(file, element)) out << e.value(QStringLiteral("#text"));
    return out;
}

// Types the venue on the Event data page, not applied.
void TypeVenue(TPlannerSession& s, const QString& venue) {
    ASSERT_TRUE(s.Menu({"View", "Event"}));
    auto* field = TPlannerSession::FieldByLabel<QLineEdit>(s.Form().PageControl()->currentWidget(), QStringLiteral("Venue"));
    ASSERT_NE(field, nullptr);
    TPlannerSession::Type(field, venue);
}

// Opens the first guest of the guest tree with a double click, on the guest form made editable.
void EditFirstGuest(TPlannerSession& s) {
    ASSERT_TRUE(s.Menu({"View", "Guests"}));
    QTreeView* tree = s.Form().GuestWindows()->GuestTreeForm()->GuestTreeviewFrame()->Tree();
    ASSERT_TRUE(TPlannerSession::ClickFirstLeaf(tree, true));
    TGuestForm1* form = s.Form().GuestWindows()->GuestForm();
    ASSERT_TRUE(form && form->isVisible());
    if (!form->FormEnabled()) TPlannerSession::Click(form, QStringLiteral("Edit"));
    ASSERT_TRUE(form->FormEnabled());
}

// Types the company of the first guest on the guest form, not applied.
void TypeCompany(TPlannerSession& s, const QString& company) {
    ASSERT_NO_FATAL_FAILURE(EditFirstGuest(s));
    TGuestForm1* form = s.Form().GuestWindows()->GuestForm();
    auto* field = TPlannerSession::FieldByLabel<QLineEdit>(form, QStringLiteral("Company"));
    ASSERT_NE(field, nullptr);
    TPlannerSession::Type(field, company);
}

TEST(UnappliedEdits, AreAskedAboutWhenTheEventIsLeft) {
    enum TLeave { Exit, Open, New };
    const struct {
        TLeave Leave;
        bool Guest;          // the company on the guest form, else the venue on the Event data page
        const char* Answer;  // to the question about the form
        bool Kept;           // the typed text is in the saved file
    } cases[] = {
        {Exit, false, "Yes", true}, {Exit, false, "No", false}, {Exit, true, "Yes", true}, {Exit, true, "No", false},
        {Open, false, "Yes", true}, {Open, true, "No", false},  {New, true, "Cancel", false},
    };
    const QString typed = QStringLiteral("Schloss Lindenhof & Co");
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1, %2, %3")
                         .arg(c.Leave == Exit ? QStringLiteral("File > Exit") : c.Leave == Open ? QStringLiteral("File > Open Event") : QStringLiteral("File > New Event"),
                              c.Guest ? QStringLiteral("company on the guest form") : QStringLiteral("venue on the Event data page"),
                              QLatin1String(c.Answer))
                         .toStdString());
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("gala.qve"));
        const QString other = dir.filePath(QStringLiteral("ball.qve"));
        WriteSeatedEvent(file);
        WriteSeatedEvent(other);
        const QByteArray before = test::ReadAll(file);
        TPlannerSession s;
        s.OnFileDialog(file);
        ASSERT_TRUE(s.Menu({"File", "Open Event..."}));
        if (c.Guest)
            TypeCompany(s, typed);
        else
            TypeVenue(s, typed);
        if (HasFatalFailure()) return;

        QString question;
        s.OnMessage(QLatin1String(c.Answer), &question);
        // The other event is chosen once the forms let go of their edits.
        if (c.Leave == Open) s.OnFileDialog(other);
        // Applied, the text is a change of the event, which is then saved as the planner says.
        if (c.Kept) s.OnMessage(QStringLiteral("Yes"));
        const QStringList leave = c.Leave == Exit   ? QStringList{"File", "Exit"}
                                  : c.Leave == Open ? QStringList{"File", "Open Event..."}
                                                    : QStringList{"File", "New Event"};
        ASSERT_TRUE(s.Menu(leave));
        EXPECT_EQ(question, c.Guest ? QStringLiteral("The guest's data were changed. Apply the changes?")
                                    : QStringLiteral("The event data has been changed. Apply the changes?"));
        const QStringList saved = SavedTexts(file, c.Guest ? QStringLiteral("COMPANY") : QStringLiteral("EVT_PLACE"));
        EXPECT_EQ(saved.contains(typed), c.Kept) << saved.join(u'|').toStdString();
        if (!c.Kept) {
            EXPECT_EQ(test::ReadAll(file), before) << "the event file changed";
        }
        switch (c.Leave) {
        case Exit:
            EXPECT_FALSE(s.Form().isVisible()) << "the program did not end";
            break;
        case Open:
            EXPECT_EQ(QFileInfo(s.Form().Hub()->ELoadedEventFileName()).fileName(), QStringLiteral("ball.qve"));
            break;
        case New:
            // Cancelled: the event and the typed text stay, still to be applied.
            EXPECT_EQ(QFileInfo(s.Form().Hub()->ELoadedEventFileName()).fileName(), QStringLiteral("gala.qve"));
            EXPECT_TRUE(s.Form().GuestWindows()->GuestForm()->Frame()->IsModified());
            break;
        }
        EXPECT_TRUE(s.UnexpectedDialogs().isEmpty()) << s.UnexpectedDialogs().join(u'|').toStdString();
    }
}

// A company typed on the guest form and not applied, in an event that holds no other change:
// Ctrl+S asks about it as File > Exit does, and Yes applies it and saves it; the caption then
// shows no "*". No drops it: the file holds no company.
TEST(UnappliedEdits, CtrlSAsksAboutAFormsTypedTextAndSavesIt) {
    const QString typed = QStringLiteral("Schloss Lindenhof & Co");
    for (const char* answer : {"Yes", "No"}) {
        SCOPED_TRACE(answer);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("gala.qve"));
        WriteSeatedEvent(file);
        TPlannerSession s;
        s.OnFileDialog(file);
        ASSERT_TRUE(s.Menu({"File", "Open Event..."}));
        ASSERT_NO_FATAL_FAILURE(TypeCompany(s, typed));
        ASSERT_FALSE(s.Form().Hub()->EModified());
        QString question;
        s.OnMessage(QLatin1String(answer), &question);
        auto* company = TPlannerSession::FieldByLabel<QLineEdit>(s.Form().GuestWindows()->GuestForm(), QStringLiteral("Company"));
        ASSERT_NE(company, nullptr);
        s.Form().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&s.Form()));
        QTest::keyClick(company, Qt::Key_S, Qt::ControlModifier);
        TPlannerSession::Settle();
        EXPECT_TRUE(s.AllDialogsAnswered(2000));
        EXPECT_EQ(question, QStringLiteral("The guest's data were changed. Apply the changes?"));
        const bool yes = QLatin1String(answer) == QLatin1String("Yes");
        EXPECT_EQ(SavedTexts(file, QStringLiteral("COMPANY")).contains(typed), yes);
        EXPECT_FALSE(s.Form().Hub()->EModified());
        EXPECT_FALSE(s.Form().windowTitle().endsWith(u'*')) << s.Form().windowTitle().toStdString();
        EXPECT_TRUE(s.UnexpectedDialogs().isEmpty()) << s.UnexpectedDialogs().join(u'|').toStdString();
    }
}

// Venue typed and not applied on the Event data page: File > Load from Server asks about it
// before the server's event replaces the open one. Cancel keeps the event and the text; No
// drops the text and the server's event opens.
TEST(UnappliedEdits, AreAskedAboutBeforeTheServersEventOpens) {
    test::TODataTestServer server(test::SourceDir());
    ASSERT_TRUE(server.Running());
    const QString eventid = QStringLiteral("0e0e0e0e-1111-2222-3333-444455556677");
    server.Seed(QStringLiteral("Events"), {QJsonObject{{QStringLiteral("Event_ID"), eventid},
                                                       {QStringLiteral("EVENTNAME"), QStringLiteral("Gala")},
                                                       {QStringLiteral("Ts_create"), QStringLiteral("/Date(1000)/")},
                                                       {QStringLiteral("Ts_modif"), QStringLiteral("/Date(2000)/")}}});
    const test::TServerProgramDir program(server.URL());
    TPlannerSession s(QString(), QSize(1280, 860), program.Path());
    s.LetPass(QStringLiteral("ServerWaitForm"));
    const QUuid local = s.Form().Hub()->EventData()->EEventID();
    TypeVenue(s, QStringLiteral("Schloss Lindenhof"));
    QString question;
    s.OnMessage(QStringLiteral("Cancel"), &question);
    ASSERT_TRUE(s.Menu({"File", "Load from Server"}));
    EXPECT_EQ(question, QStringLiteral("The event data has been changed. Apply the changes?"));
    EXPECT_EQ(s.Form().Hub()->EventData()->EEventID(), local) << "the open event was replaced";
    auto* venue = TPlannerSession::FieldByLabel<QLineEdit>(s.Form().PageControl()->currentWidget(), QStringLiteral("Venue"));
    ASSERT_NE(venue, nullptr);
    EXPECT_EQ(venue->text(), QStringLiteral("Schloss Lindenhof"));

    s.OnMessage(QStringLiteral("No"));
    ASSERT_TRUE(s.Menu({"File", "Load from Server"}));
    EXPECT_EQ(GUIDToText36(s.Form().Hub()->EventData()->EEventID()), eventid);
    EXPECT_TRUE(s.UnexpectedDialogs().isEmpty()) << s.UnexpectedDialogs().join(u'|').toStdString();
}

// The windows a question would open hidden under: shown windows kept above the others that the
// question does not belong to.
QStringList WindowsAbove(QWidget* question) {
    QStringList above;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == question || !w->isVisible() || qobject_cast<QMenu*>(w)) continue;
        const bool keptAbove = (w->windowFlags() & Qt::WindowStaysOnTopHint) && !(question->windowFlags() & Qt::WindowStaysOnTopHint);
        if (keptAbove && !w->isAncestorOf(question)) above << w->objectName();
    }
    return above;
}

// With the role manager and the log console open, File > Exit of a changed event: the question
// is the window in front, the one the planner answers.
TEST(UnappliedEdits, TheExitQuestionComesInFrontOfTheToolWindows) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("gala.qve"));
    WriteSeatedEvent(file);
    TPlannerSession s;
    s.OnFileDialog(file);
    ASSERT_TRUE(s.Menu({"File", "Open Event..."}));
    TypeVenue(s, QStringLiteral("Schloss Lindenhof"));
    TPlannerSession::Click(s.Form().PageControl()->currentWidget(), QStringLiteral("Apply"));
    ASSERT_TRUE(s.Menu({"Seating", "Role Manager"}));
    ASSERT_TRUE(s.Menu({"Options", "Log Console"}));
    ASSERT_TRUE(TFormRoleManager::Instance(false) && TFormRoleManager::Instance(false)->isVisible());
    QString text;
    s.OnDialog(QStringLiteral("MessageForm"), [&text](QWidget* d) {
        EXPECT_EQ(QApplication::activeModalWidget(), d);
        EXPECT_TRUE(d->isVisible());
        EXPECT_TRUE(WindowsAbove(d).isEmpty()) << "the question opened under " << WindowsAbove(d).join(u',').toStdString();
        if (auto* label = d->findChild<QLabel*>(QStringLiteral("Message"))) text = label->text();
        TPlannerSession::Picture(d, QStringLiteral("exit_question_over_tool_windows.png"));
        TPlannerSession::Click(d, QStringLiteral("Cancel"));
    });
    ASSERT_TRUE(s.Menu({"File", "Exit"}));
    EXPECT_EQ(text, QStringLiteral("The event has been changed. Do you want to save the changes?"));
    EXPECT_TRUE(s.Form().isVisible()) << "Cancel ended the program";
}

// A field typed over with the value it holds, key by key, is no change: Apply and "Undo changes"
// stay off, on the guest form and on the Event data page alike, for a name, a date, a number and
// a price. Another value turns them on; typed back, the field holds no change again.
TEST(UnappliedEdits, AFieldTypedOverWithItsValueIsNoChange) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("gala.qve"));
    {
        TQV_Event event;
        event.SetField(QStringLiteral("EVT_PLACE"), QStringLiteral("Schloss Lindenhof"));
        event.SetField(QStringLiteral("EVT_DATE"), QStringLiteral("2027-06-20"));
        event.SetField(QStringLiteral("EVT_Vegan_COST"), QStringLiteral("42.50"));
        TQV_Guest* guest = event.AddNewGuest();
        TGenericDataSet* data = guest->GetEDataset();
        data->SetField(QStringLiteral("FIRSTNAME"), QStringLiteral("Käthe"));
        data->SetField(QStringLiteral("SURNAME"), QStringLiteral("Bäcker"));
        data->SetField(QStringLiteral("BTHDAT"), QStringLiteral("1954-02-22"));
        data->SetField(QStringLiteral("AGE"), QStringLiteral("72"));
        guest->UpdateGuestName();
        QString error;
        ASSERT_TRUE(SaveEventXMLFile(event, file, error)) << error.toStdString();
    }
    TPlannerSession s;
    s.OnFileDialog(file);
    ASSERT_TRUE(s.Menu({"File", "Open Event..."}));
    ASSERT_NO_FATAL_FAILURE(EditFirstGuest(s));
    TGuestForm1* guestForm = s.Form().GuestWindows()->GuestForm();

    const struct {
        bool Guest; // on the guest form, else on the Event data page
        const char* Label;
        const char* From; // another value: the value held with this part
        const char* To;   // replaced by this one
    } cases[] = {
        {true, "First name", "th", "t"}, {true, "Birth date", "1954", "1955"}, {true, "Age", "72", "71"},
        {false, "Venue", "Schloss", "Gut"}, {false, "Date", "2027", "2028"}, {false, "Vegan menu", "42", "40"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        QWidget* window = guestForm;
        if (!c.Guest) {
            ASSERT_TRUE(s.Menu({"View", "Event"}));
            window = s.Form().PageControl()->currentWidget();
            // The page of the field, by its tab.
            for (QTabBar* bar : window->findChildren<QTabBar*>())
                for (int t = 0; t < bar->count(); ++t)
                    if (bar->isVisible() && bar->tabText(t).remove(u'&') == (QLatin1String(c.Label) == QLatin1String("Vegan menu") ? QLatin1String("Costs") : QLatin1String("Event")))
                        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(t).center());
            TPlannerSession::Settle();
        }
        QAbstractButton* apply = TPlannerSession::Button(window, QStringLiteral("Apply"));
        QAbstractButton* undo = TPlannerSession::Button(window, QStringLiteral("Undo changes"));
        ASSERT_TRUE(apply && undo);
        QWidget* field = TPlannerSession::FieldByLabel(window, QString::fromUtf8(c.Label));
        ASSERT_NE(field, nullptr);
        auto* edit = qobject_cast<QLineEdit*>(field) ? qobject_cast<QLineEdit*>(field) : field->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        const QString held = edit->text();
        const auto typeOver = [&](const QString& text) {
            window->window()->activateWindow();
            QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(6, edit->height() / 2));
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            TPlannerSession::KeyClicks(field, text);
            QTest::keyClick(field, Qt::Key_Tab);
            TPlannerSession::Settle();
        };
        typeOver(held);
        EXPECT_EQ(edit->text(), held);
        EXPECT_FALSE(apply->isEnabled()) << "Apply is on after " << held.toStdString() << " was typed over itself";
        EXPECT_FALSE(undo->isEnabled());
        typeOver(QString(held).replace(QString::fromUtf8(c.From), QString::fromUtf8(c.To)));
        EXPECT_TRUE(apply->isEnabled());
        EXPECT_TRUE(undo->isEnabled());
        typeOver(held);
        EXPECT_EQ(edit->text(), held);
        EXPECT_FALSE(apply->isEnabled()) << "Apply is on after the field was typed back to " << held.toStdString();
        EXPECT_FALSE(undo->isEnabled());
    }
    EXPECT_TRUE(s.UnexpectedDialogs().isEmpty()) << s.UnexpectedDialogs().join(u'|').toStdString();
}


// ---- A form's typed text, taken by the question's Yes --------------------------------------

// The words of the program in its two languages, as its menus, forms and questions show them.
struct TUftWords {
    QStringList Open, EventPage, Guests, RoleManager, QuickEntry;
    QString Yes, Ok, Apply, Undo, Edit, SaveTool, EventTab, NotesTab, CostsTab, GuestNotesTab;
    QString EventQuestion, GuestQuestion, RoleQuestion;
};

const TUftWords& UftWords(const char* code) {
    static const TUftWords en{{"File", "Open Event..."},
                              {"View", "Event"},
                              {"View", "Guests"},
                              {"Seating", "Role Manager"},
                              {"View", "Quick Entry"},
                              QStringLiteral("Yes"),
                              QStringLiteral("OK"),
                              QStringLiteral("Apply"),
                              QStringLiteral("Undo changes"),
                              QStringLiteral("Edit"),
                              QStringLiteral("Save Event"),
                              QStringLiteral("Event"),
                              QStringLiteral("Notes"),
                              QStringLiteral("Costs"),
                              QStringLiteral("At the event"),
                              QStringLiteral("The event data has been changed. Apply the changes?"),
                              QStringLiteral("The guest's data were changed. Apply the changes?"),
                              QStringLiteral("The role '%1' was changed. Apply the changes?")};
    static const TUftWords de{{"Datei", "Veranstaltung öffnen..."},
                              {"Ansicht", "Veranstaltung"},
                              {"Ansicht", "Gäste"},
                              {"Sitzordnung", "Rollenverwaltung"},
                              {"Ansicht", "Schnellerfassung"},
                              QStringLiteral("Ja"),
                              QStringLiteral("OK"),
                              QStringLiteral("Übernehmen"),
                              QStringLiteral("Verwerfen"),
                              QStringLiteral("Bearbeiten"),
                              QStringLiteral("Veranstaltung speichern"),
                              QStringLiteral("Veranstaltung"),
                              QStringLiteral("Notizen"),
                              QStringLiteral("Kosten"),
                              QStringLiteral("Bei der Veranstaltung"),
                              QStringLiteral("Die Veranstaltungsdaten wurden geändert. Sollen die Änderungen übernommen werden?"),
                              QStringLiteral("Die Daten des Gasts wurden geändert. Sollen die Änderungen übernommen werden?"),
                              QStringLiteral("Die Rolle '%1' wurde geändert. Änderungen übernehmen?")};
    return QByteArray(code) == "DE" ? de : en;
}

// The program in English or German over an event of 20 June 2027 with a vegan menu of 44.00 and
// no other price, and two guests: Karl Becker, 50 and without a birth date, and Nora Albers
// without either.
class UnappliedFormText : public ::testing::Test {
protected:
    void TearDown() override {
        S.reset();
        SetLanguage(QStringLiteral("EN"));
    }
    void Start(const char* code) {
        S.reset();
        W = &UftWords(code);
        test::WriteFile(User.filePath(QStringLiteral("config/qvuser.ini")),
                        "[Settings]\r\nLANGUAGE=" + QByteArray(code) +
                            "\r\n[GuestGrid Config]\r\nColumnFields=SURNAME:1:110,FIRSTNAME:1:100,AGE:1:60,BTHDAT:1:90\r\n");
        File = Dir.filePath(QStringLiteral("gala.qve"));
        {
            TQV_Event event;
            event.SetField(QStringLiteral("EVT_DATE"), QStringLiteral("2027-06-20"));
            event.SetField(QStringLiteral("EVT_Vegan_COST"), QStringLiteral("44.00"));
            for (const char* name : {"Karl Becker", "Nora Albers"}) {
                TQV_Guest* guest = event.AddNewGuest();
                const QStringList parts = QString::fromLatin1(name).split(u' ');
                guest->GetEDataset()->SetField(QStringLiteral("FIRSTNAME"), parts[0]);
                guest->GetEDataset()->SetField(QStringLiteral("SURNAME"), parts[1]);
                if (parts[1] == QLatin1String("Becker")) guest->GetEDataset()->SetField(QStringLiteral("AGE"), QStringLiteral("50"));
                guest->UpdateGuestName();
            }
            QString error;
            ASSERT_TRUE(SaveEventXMLFile(event, File, error)) << error.toStdString();
        }
        S = std::make_unique<TPlannerSession>(User.path());
        ASSERT_EQ(GetLanguage(), QString::fromLatin1(code));
        S->OnFileDialog(File);
        ASSERT_TRUE(S->Menu(W->Open));
        ASSERT_FALSE(S->Form().Hub()->EModified());
    }
    TQV_Event* Event() const { return S->Form().Hub()->EventData(); }
    QString GuestField(const char* surname, const char* fid) const {
        for (int i = 0; i < Event()->GuestList()->Count(); ++i) {
            TGenericDataSet* data = Event()->GuestList()->GetGuest(i)->GetEDataset();
            if (data->GetField(QStringLiteral("SURNAME")) == QLatin1String(surname)) return data->GetField(QLatin1String(fid));
        }
        return QStringLiteral("<no guest>");
    }

    // The guest of that surname on the guest form, opened for editing with a double click in the
    // guest list, the form's page of that title in front (the first when none is given).
    TGuestForm1* OpenGuest(const char* surname, const QString& tab = QString()) {
        if (!S->Menu(W->Guests)) return nullptr;
        QTreeView* tree = S->Form().GuestWindows()->GuestTreeForm()->GuestTreeviewFrame()->Tree();
        const QModelIndex found = TPlannerSession::RowContaining(tree, QLatin1String(surname));
        EXPECT_TRUE(found.isValid()) << surname;
        if (!found.isValid()) return nullptr;
        tree->scrollTo(found);
        const QPoint at = tree->visualRect(found).center();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
        TPlannerSession::Settle();
        TGuestForm1* form = S->Form().GuestWindows()->GuestForm();
        if (!form->FormEnabled()) TPlannerSession::Click(form, W->Edit);
        EXPECT_TRUE(form->isVisible() && form->FormEnabled());
        if (!tab.isEmpty()) TPlannerSession::ShowTab(form, tab);
        return form;
    }
    // The Event data page, its page of that title in front.
    QWidget* EventPage(const QString& tab) {
        if (!S->Menu(W->EventPage)) return nullptr;
        QWidget* page = S->Form().PageControl()->currentWidget();
        TPlannerSession::ShowTab(page, tab);
        return page;
    }
    // The control of a form's field.
    static QWidget* Control(TdynamicFrame* frame, const char* fid) {
        TFormField* field = frame->GetField(QLatin1String(fid));
        EXPECT_NE(field, nullptr) << fid;
        return field ? field->GetWinControl() : nullptr;
    }
    // A click into the field (a date's text), its window active, and the field takes the focus.
    void ClickInto(QWidget* control) {
        ASSERT_NE(control, nullptr);
        ASSERT_TRUE(control->isVisible());
        control->window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(control->window()));
        QWidget* target = qobject_cast<QDateEdit*>(control) ? control->findChild<QLineEdit*>() : control;
        QWidget* viewport = qobject_cast<QPlainTextEdit*>(control) ? static_cast<QPlainTextEdit*>(control)->viewport() : nullptr;
        QTest::mouseClick(viewport ? viewport : target, Qt::LeftButton, {}, QPoint(6, target->height() / 2));
        ASSERT_TRUE(QTest::qWaitFor([control] { return QApplication::focusWidget() == control; }, 2000));
        // The program answers the click before the first key comes.
        TPlannerSession::Settle();
    }
    // Keys typed one by one into whatever has the focus, the program answering between them.
    static void TypeKeys(const QString& keys) {
        for (const QChar key : keys) {
            QWidget* target = QApplication::focusWidget();
            ASSERT_NE(target, nullptr);
            TPlannerSession::KeyClicks(target, QString(key));
            TPlannerSession::Settle();
        }
    }
    static void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, key, modifiers);
        TPlannerSession::Settle();
    }
    // The text of an element of the event file.
    QString Saved(const char* element) const { return SavedTexts(File, QLatin1String(element)).join(u'|'); }

    QTemporaryDir User;
    QTemporaryDir Dir;
    QString File;
    const TUftWords* W = nullptr;
    std::unique_ptr<TPlannerSession> S;
};

// A date typed key by key as the other language writes dates ("12.03.1980" in English,
// "3/12/1980" in German) into the guest's Birth date or the event's Date stays refused when
// Ctrl+S or Alt+F4 asks "Apply the changes?" and the planner answers Yes: the form says so as
// its Apply button does, the command stops (nothing saved, the program open) and the field
// keeps the text; no other date and no age made of one reach the records. The Yes took the text
// by a way of its own and stored 1980-12-03 (German: 1980-02-28) and the event's Date
// 2025-12-03.
TEST_F(UnappliedFormText, AnotherLanguagesDateStaysRefusedAtTheQuestionsYes) {
    for (const char* code : {"EN", "DE"}) {
        const bool german = QByteArray(code) == "DE";
        const QString other = german ? QStringLiteral("3/12/1980") : QStringLiteral("12.03.1980");
        ASSERT_NO_FATAL_FAILURE(Start(code));
        const QByteArray before = test::ReadAll(File);
        for (const bool guest : {true, false}) {
            for (const bool exit : {false, true}) {
                SCOPED_TRACE(QStringLiteral("%1, %2, %3")
                                 .arg(QLatin1String(code), guest ? QStringLiteral("guest form") : QStringLiteral("Event data page"),
                                      exit ? QStringLiteral("Alt+F4") : QStringLiteral("Ctrl+S"))
                                 .toStdString());
                QWidget* window = nullptr;
                TdynamicFrame* frame = nullptr;
                if (guest) {
                    TGuestForm1* form = OpenGuest("Becker");
                    ASSERT_NE(form, nullptr);
                    window = form;
                    frame = form->Frame();
                    // As the planner did: a company first.
                    ASSERT_NO_FATAL_FAILURE(ClickInto(Control(frame, "COMPANY")));
                    TypeKeys(QStringLiteral("Q"));
                } else {
                    window = EventPage(W->EventTab);
                    ASSERT_NE(window, nullptr);
                    frame = qobject_cast<TEventDataFormBase*>(window)->Frame();
                }
                auto* date = qobject_cast<QDateEdit*>(Control(frame, guest ? "BTHDAT" : "EVT_DATE"));
                ASSERT_NO_FATAL_FAILURE(ClickInto(date));
                Key(Qt::Key_Delete);
                TypeKeys(other);
                QString question, said;
                S->OnMessage(W->Yes, &question);
                S->OnMessage(W->Ok, &said);
                Key(exit ? Qt::Key_F4 : Qt::Key_S, exit ? Qt::AltModifier : Qt::ControlModifier);
                EXPECT_TRUE(S->AllDialogsAnswered(2000));
                EXPECT_EQ(question, guest ? W->GuestQuestion : W->EventQuestion);
                EXPECT_TRUE(said.contains(other)) << said.toStdString();
                // Stopped: the program open, the file as it was, the text still in the field.
                EXPECT_TRUE(S->Form().isVisible());
                EXPECT_TRUE(test::ReadAll(File) == before) << "the event was saved";
                EXPECT_EQ(date->findChild<QLineEdit*>()->text(), other);
                EXPECT_TRUE(frame->IsModified());
                if (guest) {
                    EXPECT_EQ(GuestField("Becker", "BTHDAT"), QString());
                    EXPECT_EQ(GuestField("Becker", "COMPANY"), QString());
                    EXPECT_EQ(GuestField("Becker", "AGE"), QStringLiteral("50"));
                    // Nor does the form show an age made of another date.
                    EXPECT_EQ(qobject_cast<QLineEdit*>(Control(frame, "AGE"))->text(), QStringLiteral("50"));
                } else {
                    EXPECT_EQ(Event()->GetField(QStringLiteral("EVT_DATE")), QStringLiteral("2027-06-20"));
                }
                EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'|').toStdString();
                TPlannerSession::Click(window, W->Undo);
                EXPECT_FALSE(frame->IsModified());
            }
        }
    }
}

// An impossible date ("2/30/1980" in the guest's Birth date, "2/30/2025" in the event's Date;
// "30.02.…" in German) is refused at every try by every way out, and stays in the field as typed:
// Ctrl+S answered Yes twice, Tab and Apply then Ctrl+S, the next guest chosen twice, Alt+F4
// twice, the Notes page and Apply twice (refused on the date's page). The second try took the
// last day of the month the edit put in its place (BTHDAT 1980-02-29, EVT_DATE 2025-02-28)
// without a word.
TEST_F(UnappliedFormText, AnImpossibleDateStaysRefusedAtEveryTry) {
    enum TWay { SaveTwice, TabApplyThenSave, OtherGuestTwice, ExitTwice, OtherPageApplyTwice };
    const struct {
        TWay Way;
        const char* Name;
        bool EventPage;
    } ways[] = {
        {SaveTwice, "Ctrl+S twice", false},          {TabApplyThenSave, "Tab, Apply, Ctrl+S", false},
        {OtherGuestTwice, "next guest twice", false}, {ExitTwice, "Alt+F4 twice", false},
        {SaveTwice, "Ctrl+S twice", true},           {TabApplyThenSave, "Tab, Apply, Ctrl+S", true},
        {ExitTwice, "Alt+F4 twice", true},           {OtherPageApplyTwice, "Notes page, Apply, twice", true},
    };
    for (const char* code : {"EN", "DE"}) {
        const bool german = QByteArray(code) == "DE";
        ASSERT_NO_FATAL_FAILURE(Start(code));
        // Karl's birth date and age as the planner found them.
        TGenericDataSet* karl = Event()->GuestList()->GetGuest(0)->GetEDataset();
        const QString karlAge = QString::number(guestform::CalcAge(QStringLiteral("1973-11-15"), QDate::currentDate()));
        karl->SetField(QStringLiteral("BTHDAT"), QStringLiteral("1973-11-15"));
        karl->SetField(QStringLiteral("AGE"), karlAge);
        for (const auto& way : ways) {
            SCOPED_TRACE(QStringLiteral("%1, %2, %3")
                             .arg(QLatin1String(code), way.EventPage ? QStringLiteral("Event data page") : QStringLiteral("guest form"),
                                  QLatin1String(way.Name))
                             .toStdString());
            const QString typed = way.EventPage ? (german ? QStringLiteral("30.02.2025") : QStringLiteral("2/30/2025"))
                                                : (german ? QStringLiteral("30.02.1980") : QStringLiteral("2/30/1980"));
            const QByteArray before = test::ReadAll(File);
            QWidget* window = nullptr;
            TdynamicFrame* frame = nullptr;
            if (way.EventPage) {
                window = EventPage(W->EventTab);
                ASSERT_NE(window, nullptr);
                frame = qobject_cast<TEventDataFormBase*>(window)->Frame();
            } else {
                TGuestForm1* form = OpenGuest("Becker");
                ASSERT_NE(form, nullptr);
                window = form;
                frame = form->Frame();
            }
            auto* date = qobject_cast<QDateEdit*>(Control(frame, way.EventPage ? "EVT_DATE" : "BTHDAT"));
            ASSERT_NE(date, nullptr);
            ASSERT_NO_FATAL_FAILURE(ClickInto(date));
            Key(Qt::Key_Delete);
            TypeKeys(typed);
            // A key of the planner's: to the field she left the focus in, in the window that
            // had it before the messages.
            const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
                if (!QApplication::focusWidget()) {
                    date->window()->activateWindow();
                    ASSERT_TRUE(QTest::qWaitForWindowActive(date->window()));
                }
                Key(key, modifiers);
            };
            // One try: the question (when the way asks one) answered Yes, the refusal said.
            const auto attempt = [&](bool asks, const std::function<void()>& act) {
                QString question, said;
                if (asks) S->OnMessage(W->Yes, &question);
                S->OnMessage(W->Ok, &said);
                act();
                EXPECT_TRUE(S->AllDialogsAnswered(2000));
                if (asks) {
                    EXPECT_EQ(question, way.EventPage ? W->EventQuestion : W->GuestQuestion);
                }
                EXPECT_TRUE(said.contains(typed)) << said.toStdString();
                EXPECT_EQ(date->findChild<QLineEdit*>()->text(), typed);
                EXPECT_TRUE(frame->IsModified());
            };
            for (int attemptNo = 1; attemptNo <= 2; ++attemptNo) {
                SCOPED_TRACE(attemptNo == 1 ? "first try" : "second try");
                switch (way.Way) {
                case SaveTwice:
                    attempt(true, [&] { press(Qt::Key_S, Qt::ControlModifier); });
                    break;
                case TabApplyThenSave:
                    if (attemptNo == 1) {
                        Key(Qt::Key_Tab);
                        EXPECT_EQ(date->findChild<QLineEdit*>()->text(), typed);
                        attempt(false, [&] { TPlannerSession::Click(window, W->Apply); });
                    } else {
                        attempt(true, [&] { press(Qt::Key_S, Qt::ControlModifier); });
                    }
                    break;
                case OtherGuestTwice:
                    attempt(true, [&] {
                        QTreeView* tree = S->Form().GuestWindows()->GuestTreeForm()->GuestTreeviewFrame()->Tree();
                        const QModelIndex other = TPlannerSession::RowContaining(tree, QStringLiteral("Albers"));
                        ASSERT_TRUE(other.isValid());
                        const QPoint at = tree->visualRect(other).center();
                        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
                        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
                        TPlannerSession::Settle();
                    });
                    EXPECT_EQ(qobject_cast<TGuestForm1*>(window)->Frame(), frame);
                    break;
                case ExitTwice:
                    attempt(true, [&] { press(Qt::Key_F4, Qt::AltModifier); });
                    EXPECT_TRUE(S->Form().isVisible()) << "the program ended";
                    break;
                case OtherPageApplyTwice:
                    attempt(false, [&] {
                        TPlannerSession::ShowTab(window, W->NotesTab);
                        TPlannerSession::Click(window, W->Apply);
                    });
                    EXPECT_TRUE(date->isVisible()) << "the date's page is not shown";
                    break;
                }
                EXPECT_TRUE(test::ReadAll(File) == before) << "the event was saved";
                if (way.EventPage) {
                    EXPECT_EQ(Event()->GetField(QStringLiteral("EVT_DATE")), QStringLiteral("2027-06-20"));
                } else {
                    EXPECT_EQ(GuestField("Becker", "BTHDAT"), QStringLiteral("1973-11-15"));
                    EXPECT_EQ(GuestField("Becker", "AGE"), karlAge);
                    EXPECT_EQ(qobject_cast<QLineEdit*>(Control(frame, "AGE"))->text(), karlAge);
                }
            }
            EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'|').toStdString();
            TPlannerSession::Click(window, W->Undo);
            EXPECT_FALSE(frame->IsModified());
        }
    }
}

// A birth date refused in one language and kept on the guest form across a switch of the
// language is read again in the new one: "12.03.1980" refused in English is 12 March 1980 in
// German, "3/12/1980" refused in German the same day in English, and Apply stores it. One that is
// no date in either ("2/30/1980") stays refused, and is said as typed. The German form refused
// "12.03.1980" and asked for it to be written "Tag.Monat.Jahr", the way it stood.
TEST_F(UnappliedFormText, ADateKeptAcrossALanguageSwitchIsReadInTheNewLanguage) {
    const struct {
        const char* From;
        const char* To;
        const char* Typed;
        const char* Stored; // empty: refused again
    } cases[] = {
        {"EN", "DE", "12.03.1980", "1980-03-12"},
        {"DE", "EN", "3/12/1980", "1980-03-12"},
        {"EN", "DE", "2/30/1980", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 to %2, %3").arg(QLatin1String(c.From), QLatin1String(c.To), QLatin1String(c.Typed)).toStdString());
        ASSERT_NO_FATAL_FAILURE(Start(c.From));
        TGuestForm1* form = OpenGuest("Becker");
        ASSERT_NE(form, nullptr);
        ASSERT_NO_FATAL_FAILURE(ClickInto(Control(form->Frame(), "BTHDAT")));
        Key(Qt::Key_Delete);
        TypeKeys(QLatin1String(c.Typed));
        Key(Qt::Key_Tab);
        ASSERT_TRUE(S->Menu(QByteArray(c.From) == "DE" ? QStringList{"Optionen", "Sprache", "Englisch"}
                                                     : QStringList{"Options", "Language", "German"}));
        ASSERT_EQ(GetLanguage(), QLatin1String(c.To));
        W = &UftWords(c.To);
        form = S->Form().GuestWindows()->GuestForm();
        ASSERT_TRUE(form->isVisible());
        TdynamicFrame* frame = form->Frame();
        auto* date = qobject_cast<QDateEdit*>(Control(frame, "BTHDAT"));
        ASSERT_NE(date, nullptr);
        EXPECT_TRUE(frame->IsModified());
        const QString stored = QLatin1String(c.Stored);
        if (stored.isEmpty()) {
            EXPECT_EQ(date->findChild<QLineEdit*>()->text(), QLatin1String(c.Typed));
            QString said;
            S->OnMessage(W->Ok, &said);
            TPlannerSession::Click(form, W->Apply);
            EXPECT_TRUE(S->AllDialogsAnswered(2000));
            EXPECT_TRUE(said.startsWith(QLatin1String(c.Typed))) << said.toStdString();
            EXPECT_EQ(GuestField("Becker", "BTHDAT"), QString());
            EXPECT_EQ(date->findChild<QLineEdit*>()->text(), QLatin1String(c.Typed));
        } else {
            const QDate meant = QDate::fromString(stored, Qt::ISODate);
            EXPECT_EQ(date->date(), meant);
            EXPECT_EQ(date->findChild<QLineEdit*>()->text(), DateToShortText(meant));
            TPlannerSession::Click(form, W->Apply);
            EXPECT_EQ(GuestField("Becker", "BTHDAT"), stored);
            EXPECT_EQ(GuestField("Becker", "AGE"), QString::number(guestform::CalcAge(stored, QDate::currentDate())));
        }
        EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'|').toStdString();
    }
}

// "+" typed into the Event data page's Expected guests, then Ctrl+S or the toolbar's Save: the
// sign alone is no number, and the save stops and says so beside the field, as Tab does; the
// field shows the number it had. Save stayed off: Ctrl+S did nothing and said nothing.
TEST_F(UnappliedFormText, ASignAloneInANumberFieldIsSaidBySave) {
    for (const char* code : {"EN", "DE"}) {
        ASSERT_NO_FATAL_FAILURE(Start(code));
        for (const bool toolbar : {false, true}) {
            SCOPED_TRACE(QStringLiteral("%1, %2").arg(QLatin1String(code), toolbar ? QStringLiteral("toolbar Save") : QStringLiteral("Ctrl+S")).toStdString());
            QWidget* page = EventPage(W->EventTab);
            ASSERT_NE(page, nullptr);
            TdynamicFrame* frame = qobject_cast<TEventDataFormBase*>(page)->Frame();
            auto* guests = qobject_cast<QLineEdit*>(Control(frame, "EVT_GUESTCOUNT"));
            ASSERT_NO_FATAL_FAILURE(ClickInto(guests));
            TypeKeys(QStringLiteral("+"));
            const QByteArray before = test::ReadAll(File);
            if (toolbar)
                EXPECT_TRUE(S->ToolButton(W->SaveTool));
            else
                Key(Qt::Key_S, Qt::ControlModifier);
            QLabel* hint = InputHintOf(guests);
            ASSERT_NE(hint, nullptr) << "nothing was said";
            EXPECT_TRUE(hint->isVisible());
            EXPECT_TRUE(hint->text().contains(u'+')) << hint->text().toStdString();
            EXPECT_EQ(guests->text(), QString());
            EXPECT_TRUE(test::ReadAll(File) == before) << "the event was saved";
            EXPECT_EQ(Event()->GetField(QStringLiteral("EVT_GUESTCOUNT")), QString());
            EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'|').toStdString();
            hint->hide();
        }
    }
}

// An impossible date refused, then the form's "Undo changes": nothing is held any more, so the
// caption shows no "*" and Save is off. Refused by the Event data page's Apply, or by the Yes to
// the question Ctrl+S asks about the guest form; the "*" and Save stayed on, as if a change was
// still waiting.
TEST_F(UnappliedFormText, UndoAfterARefusedDateLeavesNoChange) {
    for (const char* code : {"EN", "DE"}) {
        for (const bool guest : {false, true}) {
            SCOPED_TRACE(QStringLiteral("%1, %2").arg(QLatin1String(code), guest ? QStringLiteral("guest form, Ctrl+S") : QStringLiteral("Event data page, Apply")).toStdString());
            ASSERT_NO_FATAL_FAILURE(Start(code));
            const bool german = QByteArray(code) == "DE";
            QWidget* form = guest ? static_cast<QWidget*>(OpenGuest("Becker")) : EventPage(W->EventTab);
            ASSERT_NE(form, nullptr);
            TdynamicFrame* frame = guest ? static_cast<TGuestForm1*>(form)->Frame() : qobject_cast<TEventDataFormBase*>(form)->Frame();
            auto* date = qobject_cast<QDateEdit*>(Control(frame, guest ? "BTHDAT" : "EVT_DATE"));
            ASSERT_NO_FATAL_FAILURE(ClickInto(date));
            Key(Qt::Key_Delete);
            TypeKeys(german ? QStringLiteral("30.02.2025") : QStringLiteral("2/30/2025"));
            ASSERT_TRUE(S->Form().windowTitle().endsWith(u'*'));
            QString said;
            if (guest) S->OnMessage(W->Yes);
            S->OnMessage(W->Ok, &said);
            if (guest)
                Key(Qt::Key_S, Qt::ControlModifier);
            else
                TPlannerSession::Click(form, W->Apply);
            EXPECT_TRUE(S->AllDialogsAnswered(2000));
            EXPECT_FALSE(said.isEmpty()) << "the date was not refused";
            ASSERT_TRUE(frame->IsModified());
            TPlannerSession::Click(form, W->Undo);
            TPlannerSession::Settle();
            EXPECT_FALSE(frame->IsModified());
            EXPECT_FALSE(S->Form().Hub()->EModified());
            EXPECT_FALSE(S->Form().windowTitle().endsWith(u'*')) << S->Form().windowTitle().toStdString();
            EXPECT_FALSE(S->Form().WindowServices()->FindAction(QStringLiteral("SAVEEVENT"))->isEnabled());
            EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'|').toStdString();
        }
    }
}

// A birth date typed on the guest form and cleared again leaves the age as it was: Karl's 50
// stays 50 and Nora, without an age, gets none (clearing wrote an age of 0, a baby's, and
// replaced an age typed by hand). A year of two digits is read as a birth date's, never ahead of
// today, on the guest form and in Quick Entry's Birth date cell: "3/12/45" ("12.3.45" in German)
// is 12 March 1945, not 2045.
TEST_F(UnappliedFormText, ABirthDateClearedLeavesTheAgeAndATwoDigitYearLiesBehind) {
    const QDate birth(1945, 3, 12);
    const QString birthAge = QString::number(guestform::CalcAge(birth.toString(Qt::ISODate), QDate::currentDate()));
    for (const char* code : {"EN", "DE"}) {
        SCOPED_TRACE(code);
        const bool german = QByteArray(code) == "DE";
        ASSERT_NO_FATAL_FAILURE(Start(code));
        for (const char* surname : {"Becker", "Albers"}) {
            SCOPED_TRACE(surname);
            const QString age = GuestField(surname, "AGE");
            TGuestForm1* form = OpenGuest(surname);
            ASSERT_NE(form, nullptr);
            auto* date = qobject_cast<QDateEdit*>(Control(form->Frame(), "BTHDAT"));
            auto* ageEdit = qobject_cast<QLineEdit*>(Control(form->Frame(), "AGE"));
            ASSERT_TRUE(date && ageEdit);
            ASSERT_NO_FATAL_FAILURE(ClickInto(date));
            Key(Qt::Key_Delete);
            TypeKeys(DateToShortText(QDate(1980, 3, 12)));
            Key(Qt::Key_Tab);
            EXPECT_EQ(ageEdit->text(), QString::number(guestform::CalcAge(QStringLiteral("1980-03-12"), QDate::currentDate())));
            ASSERT_NO_FATAL_FAILURE(ClickInto(date));
            Key(Qt::Key_Delete);
            Key(Qt::Key_Tab);
            EXPECT_EQ(ageEdit->text(), age);
            EXPECT_FALSE(form->Frame()->IsModified()) << "the form holds a change";

            ASSERT_NO_FATAL_FAILURE(ClickInto(date));
            Key(Qt::Key_Delete);
            TypeKeys(german ? QStringLiteral("12.3.45") : QStringLiteral("3/12/45"));
            Key(Qt::Key_Tab);
            EXPECT_EQ(date->date(), birth);
            EXPECT_EQ(ageEdit->text(), birthAge);
            TPlannerSession::Click(form, W->Apply);
            EXPECT_EQ(GuestField(surname, "BTHDAT"), birth.toString(Qt::ISODate));
            EXPECT_EQ(GuestField(surname, "AGE"), birthAge);
            // A stored birth date cleared leaves the age it gave.
            ASSERT_NO_FATAL_FAILURE(ClickInto(date));
            Key(Qt::Key_Delete);
            Key(Qt::Key_Tab);
            TPlannerSession::Click(form, W->Apply);
            EXPECT_EQ(GuestField(surname, "BTHDAT"), QString());
            EXPECT_EQ(GuestField(surname, "AGE"), birthAge);
        }
        ASSERT_TRUE(S->Menu(W->QuickEntry));
        TQVStringGrid* grid = S->Form().GuestWindows()->QuickEntryForm()->Grid();
        ASSERT_TRUE(QTest::qWaitFor([grid] { return grid->isVisible(); }, 2000));
        int col = -1, row = -1;
        for (int c = 1; c < grid->ColCount(); ++c)
            if (grid->Cells(c, 0) == QLatin1String("BTHDAT")) col = c;
        for (int r = 1; r < grid->RowCount(); ++r)
            for (int c = 1; c < grid->ColCount(); ++c)
                if (grid->Cells(c, 0) == QLatin1String("SURNAME") && grid->Cells(c, r) == QLatin1String("Becker")) row = r;
        ASSERT_TRUE(col > 0 && row > 0);
        S->Form().activateWindow();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(col, row).center());
        TPlannerSession::Settle();
        TypeKeys(german ? QStringLiteral("12.3.45") : QStringLiteral("3/12/45"));
        Key(Qt::Key_Return);
        EXPECT_EQ(GuestField("Becker", "BTHDAT"), birth.toString(Qt::ISODate));
        EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'|').toStdString();
    }
}

// Notes typed into a field of many lines, the Event data page's or the guest form's, switch Save
// on as a line's text does: Ctrl+S and the toolbar's Save ask "Apply the changes?", and Yes
// applies the note and saves it; the caption then shows no "*". Both did nothing: the planner
// believed the note saved.
TEST_F(UnappliedFormText, NotesTypedAreAskedAboutBySave) {
    for (const char* code : {"EN", "DE"}) {
        ASSERT_NO_FATAL_FAILURE(Start(code));
        int n = 0;
        for (const bool guest : {false, true}) {
            for (const bool toolbar : {false, true}) {
                SCOPED_TRACE(QStringLiteral("%1, %2, %3")
                                 .arg(QLatin1String(code), guest ? QStringLiteral("guest form") : QStringLiteral("Event data page"),
                                      toolbar ? QStringLiteral("toolbar Save") : QStringLiteral("Ctrl+S"))
                                 .toStdString());
                TdynamicFrame* frame = nullptr;
                if (guest) {
                    TGuestForm1* form = OpenGuest("Becker", W->GuestNotesTab);
                    ASSERT_NE(form, nullptr);
                    frame = form->Frame();
                } else {
                    QWidget* page = EventPage(W->NotesTab);
                    ASSERT_NE(page, nullptr);
                    frame = qobject_cast<TEventDataFormBase*>(page)->Frame();
                }
                auto* notes = qobject_cast<QPlainTextEdit*>(Control(frame, guest ? "GUESTCOMMENT" : "EVT_COMMENT"));
                ASSERT_NO_FATAL_FAILURE(ClickInto(notes));
                const QString note = QStringLiteral("Tänze ab 22 Uhr %1").arg(++n);
                TypeKeys(note);
                QString question;
                S->OnMessage(W->Yes, &question);
                if (toolbar)
                    EXPECT_TRUE(S->ToolButton(W->SaveTool));
                else
                    Key(Qt::Key_S, Qt::ControlModifier);
                EXPECT_TRUE(S->AllDialogsAnswered(2000));
                EXPECT_EQ(question, guest ? W->GuestQuestion : W->EventQuestion);
                EXPECT_TRUE(Saved(guest ? "GUESTCOMMENT" : "EVT_COMMENT").contains(note)) << Saved(guest ? "GUESTCOMMENT" : "EVT_COMMENT").toStdString();
                EXPECT_FALSE(S->Form().Hub()->EModified());
                EXPECT_FALSE(S->Form().windowTitle().endsWith(u'*')) << S->Form().windowTitle().toStdString();
                EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'|').toStdString();
            }
        }
    }
}

// The Role Manager's text typed and not applied, a role's name or its description of many
// lines, switches Save on: Ctrl+S, pressed in the Role Manager or back in the main window, asks
// about it as File > Exit does, and Yes applies it into the role and saves the event with it.
TEST_F(UnappliedFormText, TheRoleManagersTextIsAskedAboutAtCtrlS) {
    for (const char* code : {"EN", "DE"}) {
        ASSERT_NO_FATAL_FAILURE(Start(code));
        ASSERT_TRUE(S->Menu(W->RoleManager));
        TFormRoleManager* manager = TFormRoleManager::Instance(false);
        ASSERT_TRUE(manager && manager->isVisible());
        for (const bool inManager : {true, false}) {
            SCOPED_TRACE(QStringLiteral("%1, Ctrl+S in the %2").arg(QLatin1String(code), inManager ? QStringLiteral("Role Manager") : QStringLiteral("main window")).toStdString());
            // The first role opened for editing with a double click.
            QTreeView* roles = manager->RoleTreeFrame()->RoleListTreeView();
            const QModelIndex first = roles->model()->index(0, 0);
            const QPoint at = roles->visualRect(first).center();
            QTest::mouseClick(roles->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(roles->viewport(), Qt::LeftButton, {}, at);
            TPlannerSession::Settle();
            ASSERT_TRUE(manager->RoleDataFrame()->GetFormEnabled());
            const QString name = manager->Role()->GetDisplayName();
            QWidget* field = Control(manager->RoleDataFrame(), inManager ? "ROLENAME" : "ROLEINFO");
            ASSERT_NO_FATAL_FAILURE(ClickInto(field));
            const QString typed = inManager ? QStringLiteral("Trauzeugen") : QStringLiteral("Sitzen vorn, nahe der Bühne");
            if (inManager) Key(Qt::Key_A, Qt::ControlModifier);
            TypeKeys(typed);
            ASSERT_FALSE(S->Form().Hub()->EModified());
            if (!inManager) {
                S->Form().activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(&S->Form()));
            }
            QString question;
            S->OnMessage(W->Yes, &question);
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &S->Form();
            QTest::keyClick(target, Qt::Key_S, Qt::ControlModifier);
            TPlannerSession::Settle();
            EXPECT_TRUE(S->AllDialogsAnswered(2000));
            EXPECT_EQ(question, W->RoleQuestion.arg(name));
            EXPECT_TRUE(QString::fromUtf8(test::ReadAll(File)).contains(typed)) << "the role's text was not saved";
            EXPECT_FALSE(S->Form().Hub()->EModified());
            EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'|').toStdString();
        }
    }
}

// A price typed as the other language writes it ("1.200,00" in English, "1,200.00" in German) is
// refused when the field is left; Apply then writes the price typed next (the children's menu)
// and no other: the standard and vegetarian menus, which the file did not price, stay without
// a price. Apply wrote 0.00 for them.
TEST_F(UnappliedFormText, ARefusedPriceLeavesThePricesTheFileDidNotHold) {
    for (const char* code : {"EN", "DE"}) {
        SCOPED_TRACE(code);
        const bool german = QByteArray(code) == "DE";
        ASSERT_NO_FATAL_FAILURE(Start(code));
        QWidget* page = EventPage(W->CostsTab);
        ASSERT_NE(page, nullptr);
        TdynamicFrame* frame = qobject_cast<TEventDataFormBase*>(page)->Frame();
        ASSERT_NO_FATAL_FAILURE(ClickInto(Control(frame, "EVT_Standard_COST")));
        Key(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), Control(frame, "EVT_Vegetarian_COST"));
        TypeKeys(german ? QStringLiteral("1,200.00") : QStringLiteral("1.200,00"));
        Key(Qt::Key_Tab);
        Key(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), Control(frame, "EVT_Children_COST"));
        TypeKeys(QStringLiteral("7"));
        Key(Qt::Key_Tab);
        TPlannerSession::Click(page, W->Apply);
        EXPECT_EQ(Event()->GetField(QStringLiteral("EVT_Children_COST")), QStringLiteral("7.00"));
        EXPECT_EQ(Event()->GetField(QStringLiteral("EVT_Vegan_COST")), QStringLiteral("44.00"));
        for (const char* unpriced : {"EVT_Standard_COST", "EVT_Vegetarian_COST", "EVT_DRINK_Standard_COST"})
            EXPECT_EQ(Event()->GetField(QLatin1String(unpriced)), QString()) << unpriced;
        EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'|').toStdString();
    }
}

} // namespace
} // namespace qv
