// A room a refused Delete Room gives back on a server event two planners share: it comes back
// where it stood among the room pages, with the plan this planner held for it in Room Design when
// she chose Delete Room there, and that plan reaches the server. Delete Room that goes leaves
// nothing marked as unsaved. In both of the program's languages.

#include "held_changes.h"
#include "library_drag.h"
#include "plan/guest_drag_object.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::TPlannerSession;

struct TRoomWords {
    QStringList DeleteHall, DeleteTerrace, Guests, Seating;
    QString DeleteGuest, HallStays;
};

const TRoomWords& RoomWords(const char* code) {
    static const TRoomWords en{{"Rooms", "Delete Room", "Hall"},
                               {"Rooms", "Delete Room", "Terrace"},
                               {"View", "Guests"},
                               {"View", "Seating"},
                               QStringLiteral("Delete Guest"),
                               QStringLiteral("Hall stays: another user changed the seatings in it")};
    static const TRoomWords de{{"Räume", "Raum löschen", "Hall"},
                               {"Räume", "Raum löschen", "Terrace"},
                               {"Ansicht", "Gäste"},
                               {"Ansicht", "Platzierung"},
                               QStringLiteral("Gast löschen"),
                               QStringLiteral("Hall bleibt: Platzierungen darin von anderem Benutzer geändert")};
    return QByteArray(code) == "DE" ? de : en;
}

class ServerRoomsGivenBack : public THeldChangesFixture, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(Start(GetParam()));
        R = &RoomWords(GetParam());
    }
    bool Marked() const { return S->Form().windowTitle().endsWith(u'*'); }
    // The names of the rooms as their pages stand among the window's pages.
    QStringList PageOrder() const {
        QMap<int, QString> order;
        for (TTableView* page : RoomPages())
            for (qint32 i = 0; i < Rooms()->Count(); ++i)
                if (page->Room() == Rooms()->GetRoomGroup(i)) order.insert(Pages()->indexOf(page), Rooms()->GetRoom(i)->GetName());
        return order.values();
    }
    QStringList RoomOrder() const {
        QStringList names;
        for (qint32 i = 0; i < Rooms()->Count(); ++i) names << Rooms()->GetRoom(i)->GetName();
        return names;
    }
    const TRoomWords* R = nullptr;
};

// Offline, Hall's table turned in Room Design and, still there, Rooms > Delete Room > Hall; the
// other planner seats Dora in Hall meanwhile. File > Synchronize leaves Hall (said once): it comes
// back in its place, first among the rooms, turned as she left it, and the turn reaches the server
// beside Dora's seating; nothing is left unsent, so File > Exit asks nothing.
TEST_P(ServerRoomsGivenBack, APlanHeldInRoomDesignComesBackWithTheRoomInItsPlaceAndReachesTheServer) {
    SeedRooms();
    const QUuid dora = SeedDora();
    ASSERT_TRUE(S->Menu(W->LoadFromServer));
    ASSERT_EQ(Event()->EEventID(), FEvent);
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    const QStringList rooms{QStringLiteral("Hall"), QStringLiteral("Terrace")};
    ASSERT_EQ(PageOrder(), rooms);
    ASSERT_NO_FATAL_FAILURE(GoOffline());
    const QString turned = TurnHallsTable();
    ASSERT_FALSE(turned.isEmpty());
    S->OnMessage(W->Yes);
    ASSERT_TRUE(S->Menu(R->DeleteHall));
    ASSERT_EQ(RoomNamed(QStringLiteral("Hall")), nullptr) << "Hall was not deleted";
    ASSERT_FALSE(S->Form().ServerHost()->RESTModule()->ERESTOnline());
    RequireSignIn(false);
    ASSERT_EQ(OtherSeats(FHallSeats[3], dora), 201);
    RequireSignIn(true);
    OnSignIn();
    ASSERT_TRUE(S->Menu(W->Synchronize));
    ASSERT_TRUE(S->Form().ServerHost()->RESTModule()->ERESTOnline());
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    EXPECT_EQ(StatusText(), R->HallStays);
    ASSERT_NE(RoomNamed(QStringLiteral("Hall")), nullptr) << "Hall did not come back";
    EXPECT_TRUE(SameHall(RoomNamed(QStringLiteral("Hall"))->GetAsXML(), turned)) << "Hall came back without its turn";
    EXPECT_EQ(RoomOrder(), rooms);
    EXPECT_EQ(PageOrder(), rooms);
    ASSERT_NO_FATAL_FAILURE(PollUntil([&] { return ServerHasHall(turned) && HallSeat(3) && HallSeat(3)->GetGuest(); },
                                      "the turn or Dora's seating does not arrive"));
    ASSERT_NO_FATAL_FAILURE(Polls(2));
    EXPECT_TRUE(ServerHasHall(turned)) << "a poll wrote Hall over";
    EXPECT_TRUE(SameHall(RoomNamed(QStringLiteral("Hall"))->GetAsXML(), turned));
    EXPECT_EQ(SeatingsOnServer().value(FHallSeats[3]), GUIDToText36(dora));
    EXPECT_FALSE(Marked()) << S->Form().windowTitle().toStdString();
    // A question would come without a handler: it is said below, and keeps the program.
    EXPECT_TRUE(S->Menu(W->Exit));
    EXPECT_FALSE(S->Form().isVisible()) << "the program did not end";
    EXPECT_TRUE(ServerHasHall(turned));
    EXPECT_TRUE(Unexpected().isEmpty()) << Unexpected().join(u'\n').toStdString();
}

// Online, each command whose writes the server confirms at once leaves no "*" in the title: Rooms >
// Delete Room > Terrace, Delete Guest of Anna, Dora dragged onto Hall's free seat.
TEST_P(ServerRoomsGivenBack, ACommandTheServerConfirmedLeavesNothingUnsaved) {
    SeedRooms();
    const QUuid dora = SeedDora();
    ASSERT_TRUE(S->Menu(W->LoadFromServer));
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    ASSERT_FALSE(Marked()) << S->Form().windowTitle().toStdString();
    const auto saved = [this](const char* what) {
        ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
        EXPECT_TRUE(QTest::qWaitFor([this] { return !Marked(); }, 5000)) << what << ": " << S->Form().windowTitle().toStdString();
    };
    S->OnMessage(W->Yes);
    ASSERT_TRUE(S->Menu(R->DeleteTerrace));
    EXPECT_EQ(FServer.Dump(QStringLiteral("EventRoomlayouts")).size(), 1) << "Terrace stayed on the server";
    ASSERT_NO_FATAL_FAILURE(saved("Delete Room"));
    ASSERT_TRUE(S->Menu(R->Guests));
    S->OnMessage(W->Yes);
    ASSERT_NO_FATAL_FAILURE(GuestListMenu(QStringLiteral("Anna"), {R->DeleteGuest}));
    EXPECT_EQ(NamesOnServer(), (QStringList{"Bert Meier", "Cora Meier", "Dora Meier"}));
    ASSERT_NO_FATAL_FAILURE(saved("Delete Guest"));
    ASSERT_TRUE(S->Menu(R->Seating));
    TTableView* page = ShowRoom(QStringLiteral("Hall"));
    ASSERT_NE(page, nullptr);
    QDrag* drag = HoldGuestDrag(QStringLiteral("Dora"));
    ASSERT_NE(drag, nullptr);
    test::DropOn(page->View(), *drag->mimeData(), OnSeat(page->View(), HallSeat(3)), kGuestDragActions);
    delete drag;
    TPlannerSession::Settle();
    ASSERT_NE(HallSeat(3)->GetGuest(), nullptr) << "Dora was not seated";
    ASSERT_NO_FATAL_FAILURE(saved("a guest seated"));
    EXPECT_EQ(SeatingsOnServer().value(FHallSeats[3]), GUIDToText36(dora));
    EXPECT_TRUE(Unexpected().isEmpty()) << Unexpected().join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Languages, ServerRoomsGivenBack, ::testing::Values("EN", "DE"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace
} // namespace qv
