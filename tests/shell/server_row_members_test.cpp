// Only what this planner changed is written as hers: a row she changed goes to the server member
// by member against what the other planner wrote meanwhile, and an upload of a local copy says
// each change it could not write.

#include "server_gala_fixture.h"
#include "dialogs/log_console.h"
#include "eventdata/event_xml_rooms.h"
#include "eventdata/guest_relation.h"
#include "eventdata/role.h"
#include "eventdata/ticketing.h"
#include "eventdata/guest_group_list.h"
#include "guestviews/role_manager_form.h"
#include "guestviews/role_tree_frame.h"
#include "plan/guest_group.h"
#include "library_drag.h"

#include <QJsonArray>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv {
namespace row_members {

using test::Kept;
using test::TPlannerSession;

class ServerRowMembersGala : public test::TServerGalaFixture {
protected:
    ServerRowMembersGala() : TServerGalaFixture({QStringLiteral("--declare"), QStringLiteral("Guest:EVENTROLE")}) {}
};

// The other planner renames a room while this planner's change of its plan waits to go: a table
// dragged in Room Design, which is left afterwards; a table turned offline, sent at File >
// Synchronize; a table turned offline in a room whose Delete Room, made offline too, the other
// planner's seating there refuses, so that the room comes back with the turn. Only the plan is
// this planner's change: the server keeps the other planner's name beside it, and this program
// shows that name.
class ServerRoomRename : public ServerRowMembersGala, public ::testing::WithParamInterface<int> {
protected:
    // Room Design with Terrace's page in front; its table dragged by its middle down by the offset.
    void DragTerraceTable(int by) {
        ASSERT_TRUE(S->Menu({"View", "Room Design"}));
        TTableView* page = ShowRoom(QStringLiteral("Terrace"));
        ASSERT_NE(page, nullptr);
        TQV_ViewControl* view = page->View();
        view->ScrollIntoView(TerraceTable());
        TPlannerSession::Settle();
        const TGPRect r = TerraceTable()->GetObjectWorldRect();
        const TPoint p = view->ViewToScreen(TPoint{r.X + r.Width / 2, r.Y + r.Height / 2});
        const QPoint from(p.X, p.Y);
        QTest::mouseClick(view, Qt::LeftButton, {}, from);
        TPlannerSession::Settle();
        QTest::mousePress(view, Qt::LeftButton, {}, from);
        for (int i = 1; i <= 4; ++i) {
            const QPoint at = from + QPoint(0, by * i / 4);
            QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
            QApplication::sendEvent(view, &move);
        }
        QTest::mouseRelease(view, Qt::LeftButton, {}, from + QPoint(0, by));
        TPlannerSession::Settle();
    }
    // The tab of the room's page.
    QString TabOf(const QUuid& room) const {
        for (TTableView* page : RoomPages())
            if (Rooms()->GetRoomByGuid(room) != nullptr && page->Room() == Rooms()->GetRoomByGuid(room)->group())
                return Pages()->tabText(Pages()->indexOf(page));
        return QString();
    }
};

TEST_P(ServerRoomRename, TheOtherPlannersNameStaysBesideThisPlannersPlanChange) {
    enum { DragHeldInRoomDesign, TurnKeptOffline, TurnGivenBackByRefusedDeleteRoom };
    const int c = GetParam();
    SeedGala();
    ASSERT_NO_FATAL_FAILURE(OpenGala());
    if (c != DragHeldInRoomDesign) {
        ASSERT_NO_FATAL_FAILURE(GoOffline());
        ASSERT_NO_FATAL_FAILURE(OnTerraceTable(QStringLiteral("Rotate Right")));
    } else {
        ASSERT_NO_FATAL_FAILURE(DragTerraceTable(80));
        ASSERT_TRUE(RoomNamed(QStringLiteral("Terrace"))->HoldsEditsForLater()) << "the table did not move";
    }
    TEventState expected = Here();
    ASSERT_NE(expected, OnServer()) << "the plan did not change";
    if (c == TurnGivenBackByRefusedDeleteRoom) {
        S->OnMessage(QStringLiteral("Yes"));
        ASSERT_TRUE(S->Menu({"Rooms", "Delete Room", "Terrace"}));
        ASSERT_EQ(RoomNamed(QStringLiteral("Terrace")), nullptr);
    }
    if (c != DragHeldInRoomDesign) RequireSignIn(false);
    ASSERT_EQ(FServer.OtherUserWrites("PUT", RoomResource(FTerrace), {{QStringLiteral("Layout_name"), QStringLiteral("Patio")}}), 204);
    QString& terrace = expected.rooms[Key(FTerrace)];
    ASSERT_TRUE(terrace.startsWith(QStringLiteral("Terrace\n")));
    terrace.replace(0, 7, QStringLiteral("Patio"));
    if (c == TurnGivenBackByRefusedDeleteRoom) {
        ASSERT_EQ(OtherSeats(FTerraceSeats[1], FEmil), 201);
        expected.seatings.insert(Key(FTerraceSeats[1]), Key(FEmil));
    }
    if (c == DragHeldInRoomDesign) {
        // The rename arrives while Room Design still holds the plan.
        ASSERT_NO_FATAL_FAILURE(Polls(1));
        ASSERT_TRUE(S->Menu({"View", "Seating"}));
    } else {
        ASSERT_NO_FATAL_FAILURE(SignInAndSynchronize());
    }
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    S->PollUntil([&] { return Here() == expected && OnServer() == expected; });
    EXPECT_EQ(OnServer(), expected) << OnServer().Text() << "\n---- expected:\n" << expected.Text();
    EXPECT_EQ(Here(), expected) << Here().Text() << "\n---- expected:\n" << expected.Text();
    EXPECT_EQ(TabOf(FTerrace), QStringLiteral("Patio"));
    // And stays so.
    ASSERT_NO_FATAL_FAILURE(Polls(2));
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    EXPECT_EQ(OnServer(), expected) << OnServer().Text() << "\n---- expected:\n" << expected.Text();
    EXPECT_EQ(Here(), expected) << Here().Text() << "\n---- expected:\n" << expected.Text();
    EXPECT_FALSE(S->Form().LogConsole()->isVisible()) << "the log window opened";
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

std::string RenameName(const ::testing::TestParamInfo<int>& info) {
    static const char* const names[] = {"DragHeldInRoomDesign", "TurnKeptOffline", "TurnGivenBackByRefusedDeleteRoom"};
    return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Colleague, ServerRoomRename, ::testing::Range(0, 3), RenameName);

// A local copy of the event in which Dora is seated at Terrace's table; meanwhile the other
// planner deletes that table. File > Upload to Server leaves the other planner's deletion (the
// plan is none of this planner's changes) and says the seating it could not write, by Dora's
// name; the rest of the copy's changes are written.
TEST_F(ServerRowMembersGala, AnUploadSaysTheSeatingAtATableTheOtherPlannerDeleted) {
    SeedGala();
    ASSERT_NO_FATAL_FAILURE(OpenGala());
    QTemporaryDir dir;
    S->OnFileDialog(dir.filePath(QStringLiteral("gala copy.qve")));
    ASSERT_TRUE(S->Menu({"File", "Save Event As..."}));
    ASSERT_NO_FATAL_FAILURE(SeatOn(QStringLiteral("Dora"), QStringLiteral("Terrace"), FTerraceSeats[0]));
    ASSERT_NE(Event()->GetGuest(FDora)->GetSeat(), nullptr) << "Dora was not seated";
    // A change the upload writes beside it: Emil at Hall's free seat.
    ASSERT_NO_FATAL_FAILURE(SeatOn(QStringLiteral("Emil"), QStringLiteral("Hall"), FHallSeats[3]));
    ASSERT_TRUE(S->Menu({"File", "Save Event"}));
    const QString empty = RoomRow(FTerrace, QStringLiteral("Terrace"), 0).value(QStringLiteral("Layout_data")).toString();
    ASSERT_EQ(FServer.OtherUserWrites("PUT", RoomResource(FTerrace), {{QStringLiteral("Layout_data"), empty}}), 204);
    const qsizetype logged = S->Form().LogConsole()->Lines().size();
    ASSERT_TRUE(S->Menu({"File", "Upload to Server"}));
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    const QString said = QStringLiteral("The seating of Dora Meier was not written: another user deleted its seat meanwhile");
    EXPECT_TRUE(StatusText().contains(said)) << StatusText().toStdString();
    EXPECT_EQ(S->Form().LogConsole()->Lines().mid(logged).filter(said).size(), 1);
    // Dora unseated here and on the server, Emil seated on both, the table gone on both.
    EXPECT_EQ(Event()->GetGuest(FDora)->GetSeat(), nullptr);
    const TEventState here = Here();
    EXPECT_EQ(here, OnServer()) << here.Text() << "\n---- on the server:\n" << OnServer().Text();
    EXPECT_EQ(here.seatings.value(Key(FHallSeats[3])), Key(FEmil));
    EXPECT_FALSE(here.seatings.values().contains(Key(FDora)));
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

} // namespace row_members
} // namespace qv
