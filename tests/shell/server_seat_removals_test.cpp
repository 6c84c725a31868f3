// Room Design commands that take seats out of a server event's room (Delete Table, Delete on a
// table or a group of tables, a table made smaller) are one command with the server's seatings
// of those seats, read first: a seating this program does not hold (another planner seated a
// guest there within one poll) refuses the command, said once, and nothing changes, here or on
// the server; otherwise the plan goes to the server at once together with the deletion of those
// seatings, so that no seating is ever left for a seat no room holds. The other planner is the
// loopback server's second session, writing over HTTP.

#include "server_event_fixture.h"
#include "dialogs/log_console.h"
#include "eventdata/event_xml_rooms.h"
#include "plan/object_group.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::Kept;
using test::TPlannerSession;

class ServerSeatRemovals : public test::TServerEventFixture {
protected:
    // Seats of every room's plan as the server stores it.
    QSet<QString> SeatsOfServerRooms() const {
        QSet<QString> seats;
        for (const QJsonValue& room : FServer.Dump(QStringLiteral("EventRoomlayouts"))) {
            QString error;
            const std::unique_ptr<TQV_Group> plan = ParseRoomGroupXML(room[QStringLiteral("Layout_data")].toString().toUtf8(), error,
                                                                      QUuid(room[QStringLiteral("FK_roomlayout_ID")].toString()));
            if (!plan) continue;
            TQV_SeatList list;
            plan->GetSeats(list);
            for (const TQV_Seat* seat : std::as_const(list)) seats.insert(GUIDToText36(seat->EGUID()));
        }
        return seats;
    }
    // The server's seatings on a seat that no room of the server holds: seat to guest.
    QMap<QString, QString> SeatingsOfNoRoom() const {
        const QSet<QString> seats = SeatsOfServerRooms();
        QMap<QString, QString> lost;
        const QMap<QString, QString> seatings = SeatingsOnServer();
        for (auto it = seatings.cbegin(); it != seatings.cend(); ++it)
            if (!seats.contains(it.key())) lost.insert(it.key(), it.value());
        return lost;
    }
    QStringList LogSince(qsizetype since) const { return S->Form().LogConsole()->Lines().mid(since); }
    // A point of the room view in the middle of the table.
    static QPoint OnTable(TQV_ViewControl* view, TQV_Table* table) {
        view->ScrollIntoView(table);
        TPlannerSession::Settle();
        const TGPPointF middle = table->GetCenterPt();
        const TPoint p = view->ViewToScreen(TPoint{qint32(middle.X), qint32(middle.Y)});
        return {p.X, p.Y};
    }
    TQV_Table* HallTable() const {
        TRoom* hall = RoomNamed(QStringLiteral("Hall"));
        return hall && hall->group()->GetChildCount() > 0 ? dynamic_cast<TQV_Table*>(hall->group()->GetChild(0)) : nullptr;
    }
};

// Hall's table of four seats, three of them taken; the other planner seats Dora on the fourth,
// and this planner, one poll behind, deletes the table in Room Design. The command is refused
// and said once; the table, its seatings and seat numbers stay on the server and here. After
// the poll that brings Dora, the table goes with all four seatings at once, and no seating is
// left for a seat no room holds.
TEST_F(ServerSeatRemovals, DeleteTableAfterAColleagueSeatedAGuestAtIt) {
    SeedRooms();
    const QUuid dora = SeedDora();
    ASSERT_NO_FATAL_FAILURE(OpenEvent());
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    ASSERT_TRUE(S->Menu({"View", "Room Design"}));
    TTableView* page = ShowRoom(QStringLiteral("Hall"));
    ASSERT_NE(page, nullptr);
    const qsizetype logged = S->Form().LogConsole()->Lines().size();
    ASSERT_EQ(OtherSeats(FHallSeats[3], dora), 201);
    const QMap<QString, QString> seatings = SeatingsOnServer();
    const QJsonObject plan = FServer.Dump(QStringLiteral("EventRoomlayouts"));
    ASSERT_TRUE(S->ContextMenu(page->View(), OnTable(page->View(), HallTable()), {QStringLiteral("Delete Table")}));
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    const QString said = QStringLiteral("Table 1 stays: another user changed the seatings at it");
    EXPECT_EQ(StatusText(), said);
    EXPECT_EQ(LogSince(logged).filter(said).size(), 1) << LogSince(logged).join(u'\n').toStdString();
    EXPECT_EQ(SeatingsOnServer(), seatings);
    EXPECT_EQ(FServer.Dump(QStringLiteral("EventRoomlayouts")), plan);
    ASSERT_NE(HallTable(), nullptr) << "the table went here";
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Guest(i)->GetSeat(), HallSeat(i)) << kFirst[i];

    ASSERT_NO_FATAL_FAILURE(PollUntil([&] { return HallSeat(3) && HallSeat(3)->GetGuest() == Event()->GetGuest(dora); },
                                      "Dora's seating does not come"));
    ASSERT_TRUE(S->ContextMenu(page->View(), OnTable(page->View(), HallTable()), {QStringLiteral("Delete Table")}));
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    EXPECT_EQ(HallTable(), nullptr);
    EXPECT_TRUE(SeatingsOnServer().isEmpty()) << "a seating of the table stayed";
    EXPECT_TRUE(SeatsOfServerRooms().intersect(QSet<QString>(FHallSeats.cbegin(), FHallSeats.cend())).isEmpty())
        << "the server's plan holds the table";
    EXPECT_TRUE(SeatingsOfNoRoom().isEmpty());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Guest(i)->GetSeat(), nullptr) << kFirst[i];
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

} // namespace
} // namespace qv
