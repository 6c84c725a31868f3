// A seating another planner makes in a room he makes at the same time reaches this program in
// the one poll that brings both, the seating read before its room: while "Sign in to the
// server" is open (the program's poll waits for the planner), or within one poll. The guest sits
// on his seat here, in every view, in the event file a Save As writes and on the server after
// an upload of that copy: the seating keeps the seat's key it was read with.

#include "server_event_fixture.h"

#include "dialogs/log_console.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace qv {
namespace {

using test::TPlannerSession;

class ServerKeys : public test::TServerEventFixture, public ::testing::WithParamInterface<bool> {
protected:
    // The other planner's program adds the room "Garden" (a table of two seats, their numbers
    // published) and seats Dora on its first seat.
    void OtherMakesGardenAndSeatsDora() {
        QList<std::pair<QString, QString>> seats;
        QJsonObject row = RoomRow(FGarden, QStringLiteral("Garden"), 2, &seats);
        row.remove(QStringLiteral("Ts_create"));
        row.remove(QStringLiteral("Ts_modif"));
        ASSERT_EQ(FServer.OtherUserWrites("POST", QStringLiteral("EventRoomlayouts"), row), 201);
        for (const auto& [seat, number] : std::as_const(seats))
            ASSERT_EQ(FServer.OtherUserWrites("POST", QStringLiteral("Seatinfos"),
                                              {{QStringLiteral("FK_event_ID"), GUIDToText36(FEvent)}, {QStringLiteral("FK_seat_ID"), seat},
                                               {QStringLiteral("SeatID"), number}, {QStringLiteral("TableID"), QStringLiteral("Table 1")}}),
                      201);
        FGardenSeat = seats.value(0).first;
        ASSERT_EQ(OtherSeats(FGardenSeat, FDora), 201);
    }
    QUuid FDora;
    QUuid FGarden = QUuid::createUuid();
    QString FGardenSeat;
};

// Dora seated by the other planner in his new room: here, in the file a Save As writes, and on
// the server after the copy, with Bert deleted in it, is uploaded.
TEST_P(ServerKeys, ASeatingReadBeforeItsRoomKeepsItsSeat) {
    const bool signin = GetParam();
    SeedRooms();
    FDora = SeedDora();
    ASSERT_NO_FATAL_FAILURE(OpenEvent());
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    ASSERT_TRUE(S->Menu({"View", "Guests"}));
    if (signin) {
        // The server asks this program to sign in again at its next poll; while the planner
        // types, the other planner's program writes.
        RequireSignIn(true);
        bool asked = false;
        S->OnDialog(QStringLiteral("DynamicPromptForm"), [&](QWidget* d) {
            asked = true;
            TPlannerSession::Picture(d, QStringLiteral("server_sign_in_while_another_writes.png"));
            RequireSignIn(false);
            ASSERT_NO_FATAL_FAILURE(OtherMakesGardenAndSeatsDora());
            RequireSignIn(true);
            TPlannerSession::Type(TPlannerSession::FieldByLabel<QLineEdit>(d, QStringLiteral("User name")), QStringLiteral("planner"));
            TPlannerSession::Type(TPlannerSession::FieldByLabel<QLineEdit>(d, QStringLiteral("Password")), QStringLiteral("new"));
            TPlannerSession::Click(d, QStringLiteral("OK"));
        });
        ASSERT_NO_FATAL_FAILURE(Polls(1));
        ASSERT_TRUE(asked) << "the poll did not ask to sign in";
        ASSERT_TRUE(S->Form().ServerHost()->RESTModule()->ERESTOnline());
    } else {
        ASSERT_NO_FATAL_FAILURE(OtherMakesGardenAndSeatsDora());
    }
    // One poll brings the room and the seating together.
    ASSERT_NO_FATAL_FAILURE(Polls(1));
    ASSERT_NE(RoomNamed(QStringLiteral("Garden")), nullptr) << "the other planner's room did not come";
    TQV_Guest* dora = Event()->GetGuest(FDora);
    ASSERT_NE(dora, nullptr);
    TQV_Seat* seat = Event()->RoomSeating()->SeatByGuid(QUuid(FGardenSeat));
    ASSERT_NE(seat, nullptr);
    EXPECT_EQ(dora->GetSeat(), seat) << "Dora shows unseated";
    EXPECT_EQ(seat->GetGuest(), dora) << "the plan draws nobody on her seat";
    // The guest list knows her seat: "Show Seat" shows Garden's plan.
    EXPECT_NO_FATAL_FAILURE(GuestListMenu(QStringLiteral("Dora"), {QStringLiteral("Show Seat")}));
    const auto* shown = qobject_cast<TTableView*>(Pages()->currentWidget());
    EXPECT_TRUE(shown && shown->Room() == RoomNamed(QStringLiteral("Garden"))->group()) << "Show Seat did not show her room";
    EXPECT_TRUE(SeatList().filter(QStringLiteral("Dora")).size() == 1) << SeatList().join(u'\n').toStdString();

    // Save As writes her seat's key.
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("gala copy.qve"));
    S->OnFileDialog(copy);
    ASSERT_TRUE(S->Menu({"File", "Save Event As..."}));
    QFile file(copy);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_FALSE(text.contains("seat-id=\"" + test::kNoPlace.toUtf8())) << "a seating without its seat's key";
    EXPECT_TRUE(text.contains("seat-id=\"" + FGardenSeat.toUtf8() + "\" guest-id=\"" + GUIDToText36(FDora).toUtf8() + '"'));

    // The copy, with Bert deleted in it, uploaded: Bert goes with his seating, and Dora keeps
    // her seat on the server.
    S->OnMessage(QStringLiteral("Yes"));
    ASSERT_NO_FATAL_FAILURE(GuestListMenu(QStringLiteral("Bert"), {QStringLiteral("Delete Guest")}));
    ASSERT_TRUE(S->Menu({"File", "Upload to Server"}));
    EXPECT_EQ(SeatingsOnServer(), (QMap<QString, QString>{{FHallSeats[0], GUIDToText36(FGuests[0])},
                                                          {FHallSeats[2], GUIDToText36(FGuests[2])},
                                                          {FGardenSeat, GUIDToText36(FDora)}}));
    EXPECT_EQ(FServer.Dump(QStringLiteral("Guests")).size(), 3) << "Bert stays on the server";
    EXPECT_FALSE(S->Form().LogConsole() && S->Form().LogConsole()->isVisible()) << "the log window opened";
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(BothWays, ServerKeys, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "WhileSignInIsOpen" : "WithinOnePoll";
                         });

} // namespace
} // namespace qv
