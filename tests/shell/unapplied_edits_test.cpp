// What a planner typed into a form and did not apply is asked about before the event is left:
// at File > Exit, at File > Open Event and File > New Event, as leaving the guest for another
// does. Yes applies it (and the event is then saved as asked), No drops it, Cancel stays. The
// questions come in front of the tool windows (the role manager, the log console), never
// hidden under them.

#include "common/odata_test_server.h"
#include "common/planner_session.h"
#include "common/test_support.h"
#include "controls/dock_controls.h"
#include "dynforms/dynamic_frame.h"
#include "eventdata/event.h"
#include "eventdata/event_xml_file.h"
#include "eventdata/room_list.h"
#include "guestviews/guest_form.h"
#include "guestviews/guest_tree_frame.h"
#include "guestviews/guest_tree_windows.h"
#include "guestviews/role_manager_form.h"
#include "plan/guest.h"
#include "shell/guest_windows.h"
#include "views/seated_room.h"

#include <QJsonObject>
#include <QLineEdit>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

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

} // namespace
} // namespace qv
