// A planner seats and moves guests of an event on the loopback server, which logs every seat
// given and taken; a report of the kind "Seating history" then lists, per guest, the seat
// before and after, who moved the guest and when. Printed once fresh, and once more after
// further moves, with the report the first run made; the second time in German.

#include "common/odata_test_server.h"
#include "common/planner_session.h"
#include "common/test_support.h"
#include "controls/dock_controls.h"
#include "eventdata/event.h"
#include "foundation/localization.h"
#include "eventdata/guest_list.h"
#include "eventdata/room_list.h"
#include "foundation/date_time.h"
#include "guestviews/guest_tree_frame.h"
#include "guestviews/guest_tree_windows.h"
#include "new_report.h"
#include "plan/guest.h"
#include "plan/guest_drag_object.h"
#include "plan/room_group.h"
#include "plan/seat.h"
#include "plan/table.h"
#include "plan/table_factory.h"
#include "server/guid_text.h"
#include "views/room_pane.h"
#include "views/view_control.h"

#include <QBuffer>
#include <QDate>
#include <QDragEnterEvent>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTreeView>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::TPlannerSession;

// Drives a main window against a loopback server and checks the list of seat changes it prints and
// exports. SetUp seeds an event, two guests and a room before the menu loads them, then keeps
// pointers to the eight seats. DragOnto produces the data: it drops a guest on a seat and waits
// until the server holds that seating, so the next step builds on a stored state. Expected lines
// are put together from the seats' own table names and ids and from the user in the server's log.
// Menu paths are plain text in the language shown, so they have to change when the test switches
// to German.
constexpr Qt::DropActions kHistoryDragActions = Qt::CopyAction | Qt::MoveAction;

class SeatingHistoryReport : public ::testing::Test {
protected:
    // A fatal failure in here makes gtest skip the test body but still run TearDown, where
    // resetting an empty S does no harm.
    void SetUp() override {
        ASSERT_TRUE(FServer.Running());
        // The program folder is made for the server's URL and the session takes the folder's path,
        // which fixes the order of server, folder and session.
        FProgram = std::make_unique<test::TServerProgramDir>(FServer.URL());
        S = std::make_unique<TPlannerSession>(QString(), QSize(1280, 860), FProgram->Path());
        // Takes the row by value and returns the copy with both time stamps added, so it can be
        // wrapped around a row written in place.
        const auto stamped = [](QJsonObject row) {
            row.insert(QStringLiteral("Ts_create"), QStringLiteral("/Date(1000)/"));
            row.insert(QStringLiteral("Ts_modif"), QStringLiteral("/Date(2000)/"));
            return row;
        };
        const QString event = GUIDToText36(FEvent);
        FServer.Seed(QStringLiteral("Events"), {stamped({{QStringLiteral("Event_ID"), event},
                                                        {QStringLiteral("EVENTNAME"), QStringLiteral("Gala")}})});
        QJsonArray guests;
        // Person ids are random, so the tests find a guest by first name. The event id is what
        // ties these rows to the event seeded above.
        for (const auto& [first, last] : {std::pair{"Anna", "Meier"}, std::pair{"Bert", "Kurz"}})
            guests.append(stamped({{QStringLiteral("FK_event_ID"), event},
                                   {QStringLiteral("Person_ID"), GUIDToText36(QUuid::createUuid())},
                                   {QStringLiteral("FIRSTNAME"), QLatin1String(first)},
                                   {QStringLiteral("SURNAME"), QLatin1String(last)},
                                   {QStringLiteral("INVITED"), true}}));
        FServer.Seed(QStringLiteral("Guests"), guests);
        // One room with two round tables of four seats.
        TQV_Group plan(QUuid::createUuid(), nullptr, TGPRect{0, 0, 1200, 800});
        // The tables land at x 300 and 800, both at y 350, inside the plan's 1200 x 800. Releasing
        // the pointer hands the table over to the plan.
        for (int i = 0; i < 2; ++i) {
            std::unique_ptr<TQV_Table> table = TableFactory->CreateRoundTable(4, 0, QStringLiteral("rctable2"), false);
            table->MoveAbsolute(300 + i * 500, 350);
            plan.AddChild(table.release());
        }
        // The room reaches the server as the XML the plan writes of itself. The row's layout id
        // comes from the same plan object, so key and content belong together.
        QBuffer buf;
        buf.open(QIODevice::WriteOnly);
        plan.WriteXML(buf);
        FServer.Seed(QStringLiteral("EventRoomlayouts"),
                     {stamped({{QStringLiteral("FK_event_ID"), event},
                               {QStringLiteral("FK_location_ID"), QStringLiteral("00000000-0000-0000-0000-000000000000")},
                               {QStringLiteral("FK_roomlayout_ID"), GUIDToText36(plan.EGUID())},
                               {QStringLiteral("Layout_name"), QStringLiteral("Hall")},
                               {QStringLiteral("Layout_data"), QString::fromUtf8(buf.data()).remove(u'\r')}})});
        // The wait form is announced to the session before the command that loads the event,
        // because it can come up while that command runs.
        S->LetPass(QStringLiteral("ServerWaitForm"));
        ASSERT_TRUE(S->Menu({"File", "Load from Server"}));
        ASSERT_EQ(S->Form().Hub()->EventData()->EEventID(), FEvent);
        ASSERT_EQ(S->Form().Hub()->EventData()->RoomList()->Count(), 1);
        ASSERT_TRUE(S->Menu({"View", "Guests"}));
        // Seating is chosen after Guests so that the room page ends up in front: RoomView finds a
        // visible pane and nothing else.
        ASSERT_TRUE(S->Menu({"View", "Seating"}));
        // The seats of both tables, kept: the room view is behind the report later on.
        TQV_ViewControl* view = RoomView();
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view->ObjTree()->ChildCount(), 2);
        // The first index of FSeats follows the order of the children in the loaded plan. IsTable
        // is asserted before the static_cast, which checks nothing itself, and the bound 4 matches
        // the seats the tables were created with.
        for (int t = 0; t < 2; ++t) {
            TQV_Object* table = view->ObjTree()->GetChild(t);
            ASSERT_TRUE(table->IsTable());
            for (int i = 0; i < 4; ++i) FSeats[t][i] = static_cast<TQV_Table*>(table)->GetSeat(i);
        }
    }

    // The language chosen in the test is the process's: the next test starts in English.
    void TearDown() override {
        // The session ends before the language changes, and while the server, a member of the
        // fixture, still exists.
        S.reset();
        SetLanguage(QStringLiteral("EN"));
    }

    // Null when no room pane is visible, for instance while a report is in front, so callers bring
    // up the seating and assert the result.
    TQV_ViewControl* RoomView() const {
        for (TTableView* pane : S->Form().RoomPanes()->TableViews())
            if (pane->isVisible()) return pane->View();
        return nullptr;
    }
    // Seat `seat` (from 0) of table `table` (from 0) of the room.
    TQV_Seat* Seat(int table, int seat) const { return FSeats[table][seat]; }
    // Compares the whole first name and returns the first match, or null. DragOnto uses the result
    // without a check, so it must be given the name of a seeded guest.
    TQV_Guest* Guest(const QString& first) const {
        const TGuestList* list = S->Form().Hub()->EventData()->GuestList();
        for (qint32 i = 0; i < list->Count(); ++i)
            if (list->GetGuest(i)->GetFieldValue(QStringLiteral("FIRSTNAME")) == first) return list->GetGuest(i);
        return nullptr;
    }
    // The guest clicked in the guest tree and dragged onto the seat in the room view (brought
    // to the front through View > Seating); waits
    // until the server has the seating.
    void DragOnto(const QString& first, TQV_Seat* seat) {
        // An ASSERT leaves just this method, not the test. Callers therefore wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop there too.
        ASSERT_NE(seat, nullptr);
        ASSERT_TRUE(S->Menu({FViewMenu, FSeatingMenu}));
        QTreeView* tree = S->Form().GuestWindows()->GuestTreeForm()->GuestTreeviewFrame()->Tree();
        // The search covers the first column and its child rows and ends at the first hit, so the
        // size is 0 or 1. A second row with the same name would go unnoticed.
        const QModelIndexList rows = tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole, first, 1,
                                                          Qt::MatchContains | Qt::MatchRecursive);
        ASSERT_EQ(rows.size(), 1) << "the guest tree does not show " << first.toStdString();
        // The click position comes from the row's visible rectangle, so the row has to be scrolled
        // into the viewport first.
        tree->scrollTo(rows.first());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(rows.first()).center());
        TPlannerSession::Settle();
        // The drag object is made from the tree's selection, hence the click and Settle before it.
        // The events below hold just a raw pointer to it, so it must live until the drop is done.
        std::unique_ptr<TGuestDragObject> drag = S->Form().GuestWindows()->GuestTreeForm()->GuestTreeviewFrame()->MakeDragObject();
        ASSERT_NE(drag, nullptr);
        TQV_ViewControl* view = RoomView();
        ASSERT_NE(view, nullptr);
        // The middle of the seat in room coordinates, converted to the view's own. A seat at X 300
        // with a width of 40 is hit at 320 before the conversion.
        const TGPRect r = seat->GetObjectWorldRect();
        const TPoint p = view->ViewToScreen(TPoint{r.X + r.Width / 2, r.Y + r.Height / 2});
        const QPoint at(p.X, p.Y);
        // Enter, move and drop go to the view in the order of a real drag, with the same position
        // and data. The move's accepted flag is the view's answer for this seat, so it is read
        // before the drop.
        QDragEnterEvent enter(at, kHistoryDragActions, drag.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &enter);
        QDragMoveEvent move(at, kHistoryDragActions, drag.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &move);
        ASSERT_TRUE(move.isAccepted()) << "the seat refuses " << first.toStdString();
        QDropEvent drop(QPointF(at), kHistoryDragActions, drag.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &drop);
        TPlannerSession::Settle();
        ASSERT_EQ(Guest(first)->GetSeat(), seat) << first.toStdString() << " is not on the seat dropped on";
        const QString seatId = GUIDToText36(seat->EGUID());
        const QString person = GUIDToText36(Guest(first)->EGUID());
        // The window seats the guest at once, but the upload follows later, so the server is asked
        // repeatedly while events keep running. Person ids are compared without regard to case,
        // seat ids exactly.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (const QJsonValue& v : FServer.Dump(QStringLiteral("Seatings")))
                    if (v[QStringLiteral("FK_seat_ID")].toString() == seatId &&
                        v[QStringLiteral("FK_person_ID")].toString().compare(person, Qt::CaseInsensitive) == 0)
                        return true;
                return false;
            },
            20000))
            << "the server did not get " << first.toStdString() << "'s seat";
    }
    // The user the server logged the last seat change of under.
    QString LoggedUser() const {
        // Goes by the highest Logid and not by the order of the rows: of the ids 3, 7 and 5 it
        // returns the user of 7. Starting at -1 lets an id of 0 count. An empty log gives an empty
        // string.
        QString user;
        int last = -1;
        for (const QJsonValue& v : FServer.Dump(QStringLiteral("SeatingLogs")))
            if (v[QStringLiteral("Logid")].toInt() > last) {
                last = v[QStringLiteral("Logid")].toInt();
                user = v[QStringLiteral("Modified_by")].toString();
            }
        return user;
    }
    // The report saved as PDF through the report menu's Save as PDF; its text.
    QString SavedAsPdf(const QStringList& menu, const QString& name, const QString& picture) {
        // The report's name is the last step of the menu path: Reports, Save as PDF and Moves. The
        // picture's name also names the PDF.
        return S->MenuToPdf(menu + QStringList{name}, FOut.filePath(picture + QStringLiteral(".pdf")), picture);
    }
    // The history exported from the report's settings (Reports > Edit Report > the report,
    // then its Export list button) into a file; the file's text. The settings window is
    // pictured and closed with Cancel.
    QString ExportedHistory(const QStringList& menu, const QString& button, const QString& name) {
        const QString csv = FOut.filePath(name + QStringLiteral(".csv"));
        // The handler is registered before the menu command that opens the window. It captures
        // local variables by reference, so it has to run before this method returns.
        S->OnDialog(QStringLiteral("ReportForm1"), [&](QWidget* d) {
            TPlannerSession::Picture(d, name + QStringLiteral("_dialog.png"));
            // The answer to the file dialog is laid ready before the click on the button that
            // opens that dialog.
            S->OnFileDialog(csv);
            TPlannerSession::Click(d, button);
            TPlannerSession::Click(d, QStringLiteral("CLOSE_CANCEL"));
        });
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a method that returns
        // a value.
        EXPECT_TRUE(S->Menu(menu));
        QFile file(csv);
        // Without a file the text is empty, and the caller's checks on rows or headings fail.
        if (!file.open(QIODevice::ReadOnly)) return QString();
        const QByteArray bytes = file.readAll();
        EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF")) << "the file has no byte-order mark";
        return QString::fromUtf8(bytes.mid(3));
    }
    // The report's line that names the guest, blanks folded.
    static QString LineOf(const QString& text, const QString& guest) {
        // Returns the first line with the name, or an empty string. Folding runs of blanks to one
        // lets the patterns in the test separate columns with a single space.
        for (QString line : text.split(u'\n'))
            if (line.contains(guest)) return line.simplified();
        return QString();
    }

    // Members are destroyed in reverse order, so the server outlasts the program folder that was
    // made for its URL.
    test::TODataTestServer FServer{test::SourceDir()};
    std::unique_ptr<test::TServerProgramDir> FProgram;
    QUuid FEvent = QUuid::createUuid();
    QTemporaryDir FOut;
    // Pointers into the plan of the loaded event, not owned here and null until SetUp fills them;
    // table first, then seat.
    TQV_Seat* FSeats[2][4] = {};
    // The menu texts DragOnto clicks. The test replaces both after changing the language, or the
    // next drag would not find its menu.
    QString FViewMenu = QStringLiteral("View");
    QString FSeatingMenu = QStringLiteral("Seating");
    std::unique_ptr<TPlannerSession> S;
};

TEST_F(SeatingHistoryReport, ListsWhoMovedWhichGuestWhenAndFollowsLaterMoves) {
    // Anna to table 1, Bert to table 2; then Anna moves over to table 2.
    ASSERT_NO_FATAL_FAILURE(DragOnto(QStringLiteral("Anna"), Seat(0, 0)));
    ASSERT_NO_FATAL_FAILURE(DragOnto(QStringLiteral("Bert"), Seat(1, 0)));
    ASSERT_NO_FATAL_FAILURE(DragOnto(QStringLiteral("Anna"), Seat(1, 1)));
    // Read after the last drag, so this is the user logged for Anna's second move, the one her
    // report line shows.
    const QString user = LoggedUser();
    ASSERT_FALSE(user.isEmpty()) << "the server logged the seat changes under no user";
    const QString tableA = Seat(0, 0)->EParent()->GetTableIdent();
    const QString tableB = Seat(1, 0)->EParent()->GetTableIdent();
    // With equal names the checks below could not tell the table before from the table after.
    ASSERT_NE(tableA, tableB);

    ASSERT_TRUE(test::NewReport(*S, QStringLiteral("Moves"), QStringLiteral("Seating history")));
    const QString text = SavedAsPdf({"Reports", "Save as PDF"}, QStringLiteral("Moves"), QStringLiteral("seating_history_report_EN"));
    ASSERT_FALSE(text.isEmpty());
    EXPECT_TRUE(text.contains(QStringLiteral("When")) && text.contains(QStringLiteral("Changed by")) &&
                text.contains(QStringLiteral("From table")) && text.contains(QStringLiteral("To table")))
        << text.toStdString();
    // Each line: time, user, guest, table and seat before, table and seat after.
    const QString today = DateToShortText(TDateTime::FromDateTime(QDate::currentDate()));
    const QString anna = LineOf(text, QStringLiteral("Anna Meier"));
    EXPECT_TRUE(anna.contains(today) && anna.contains(user)) << anna.toStdString();
    // Table names are escaped because they are arbitrary text inside a pattern. Passing the four
    // strings in one arg call fills the places in a single pass, so a percent sign within a name
    // is not filled again. The closing $ makes the new seat the end of the line.
    EXPECT_TRUE(anna.contains(QRegularExpression(QStringLiteral("Anna Meier %1 %2 %3 %4$")
                                                     .arg(QRegularExpression::escape(tableA), Seat(0, 0)->SeatID(),
                                                          QRegularExpression::escape(tableB), Seat(1, 1)->SeatID()))))
        << anna.toStdString();
    const QString bert = LineOf(text, QStringLiteral("Bert Kurz"));
    // Bert had no seat before his single move, so both the table and the seat before it read "not
    // seated".
    EXPECT_TRUE(bert.contains(QRegularExpression(QStringLiteral("Bert Kurz not seated not seated %1 %2$")
                                                     .arg(QRegularExpression::escape(tableB), Seat(1, 0)->SeatID()))))
        << bert.toStdString();
    // Counts guests and not moves: three drags, two guests.
    EXPECT_TRUE(text.contains(QStringLiteral("2 guests with seat changes"))) << text.toStdString();

    // The same history exported as a table, from the report's settings.
    const QString csv = ExportedHistory({"Reports", "Edit Report", "Moves"}, QStringLiteral("Export list..."),
                                        QStringLiteral("seating_history_export_EN"));
    const QStringList rows = csv.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // The heading and one row per guest. Anna moved twice but has one row, which shows her latest
    // move.
    ASSERT_EQ(rows.size(), 3) << csv.toStdString();
    EXPECT_EQ(rows[0], QStringLiteral("When,Changed by,Guest,From table,Seat,To table,Seat"));
    // value(0) yields an empty string when no row matches, so a missing row fails the checks
    // instead of reading past the list.
    const QString annaRow = rows.filter(QStringLiteral("Anna Meier")).value(0);
    EXPECT_TRUE(annaRow.contains(today)) << annaRow.toStdString();
    EXPECT_TRUE(annaRow.endsWith(QStringLiteral(",%1,Anna Meier,%2,%3,%4,%5")
                                     .arg(user, tableA, Seat(0, 0)->SeatID(), tableB, Seat(1, 1)->SeatID())))
        << annaRow.toStdString();
    EXPECT_TRUE(rows.filter(QStringLiteral("Bert Kurz")).value(0).endsWith(
        QStringLiteral(",Bert Kurz,not seated,not seated,%1,%2").arg(tableB, Seat(1, 0)->SeatID())))
        << csv.toStdString();

    // Later, in German: Bert moves to table 1. The same report, printed again, shows it.
    ASSERT_TRUE(S->Menu({"Options", "Language", "German"}));
    FViewMenu = QStringLiteral("Ansicht");
    FSeatingMenu = QStringLiteral("Platzierung");
    // Bert goes from the first seat of table 2 to the third of table 1, so his line must now start
    // from a real seat and no longer from "not seated".
    ASSERT_NO_FATAL_FAILURE(DragOnto(QStringLiteral("Bert"), Seat(0, 2)));
    // The path to the new report command is passed in German here; the English call above did
    // without it.
    ASSERT_TRUE(test::NewReport(*S, QStringLiteral("Umsetzungen"), QStringLiteral("Sitzplatzänderungen"), QString(),
                                {QStringLiteral("Berichte"), QStringLiteral("Neuer Bericht...")}));
    const QString german = SavedAsPdf({"Berichte", "Als PDF speichern"}, QStringLiteral("Umsetzungen"),
                                      QStringLiteral("seating_history_report_DE"));
    EXPECT_TRUE(german.contains(QStringLiteral("Zeitpunkt")) && german.contains(QStringLiteral("Von Tisch")))
        << german.toStdString();
    // Table names are in the language shown now.
    const QString tischA = Seat(0, 0)->EParent()->GetTableIdent();
    const QString tischB = Seat(1, 0)->EParent()->GetTableIdent();
    const QRegularExpression bertMoved(QStringLiteral("Bert Kurz %1 %2 %3 %4$")
                                           .arg(QRegularExpression::escape(tischB), Seat(1, 0)->SeatID(),
                                                QRegularExpression::escape(tischA), Seat(0, 2)->SeatID()));
    EXPECT_TRUE(LineOf(german, QStringLiteral("Bert Kurz")).contains(bertMoved)) << german.toStdString();
    // The report keeps the name it was given in English, while the menu path around it is German.
    const QString again = SavedAsPdf({"Berichte", "Als PDF speichern"}, QStringLiteral("Moves"),
                                     QStringLiteral("seating_history_report_again"));
    // The first report, printed again, follows the move too.
    EXPECT_TRUE(LineOf(again, QStringLiteral("Bert Kurz")).contains(bertMoved)) << again.toStdString();
    // Exported again, in German.
    const QString germanCsv = ExportedHistory({"Berichte", "Bericht bearbeiten", "Moves"},
                                              QStringLiteral("Liste exportieren..."),
                                              QStringLiteral("seating_history_export_DE"));
    // The heading can be expected at the very start because ExportedHistory has already cut off
    // the three bytes of the byte-order mark.
    EXPECT_TRUE(germanCsv.startsWith(QStringLiteral("Zeitpunkt,Geändert von,Gast,Von Tisch,Platz,Nach Tisch,Platz\r\n")))
        << germanCsv.toStdString();
    // The line break after the last value makes the seat a whole cell: a seat 1 is not mistaken
    // for 12.
    EXPECT_TRUE(germanCsv.contains(QStringLiteral(",Bert Kurz,%1,%2,%3,%4\r\n")
                                       .arg(tischB, Seat(1, 0)->SeatID(), tischA, Seat(0, 2)->SeatID())))
        << germanCsv.toStdString();
    // Asked at the end, so it covers the dialogs of the whole run.
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

} // namespace
} // namespace qv
