// Rooms of an event on the loopback server, made in each way a planner makes one: the room is
// created on the server at once (or counted among the unconfirmed changes and asked about at
// closing), what the room designer and the paste put into it reaches the server as a change
// of that room, and another planner's session opens the event with it. The event, like every
// event on the server, has no location of its own: the room's address and body must agree.

#include "common/odata_test_server.h"
#include "common/planner_session.h"
#include "controls/dock_controls.h"
#include "eventdata/event.h"
#include "eventdata/room_list.h"
#include "guestviews/guest_tree_frame.h"
#include "guestviews/guest_tree_windows.h"
#include "plan/guest.h"
#include "plan/room_group.h"
#include "plan/seat.h"
#include "plan/table.h"
#include "plan/table_factory.h"
#include "server/guid_text.h"
#include "server/http_client.h"
#include "server/rest_module.h"
#include "shell/guest_windows.h"
#include "shell/server_host.h"
#include "views/room_pane.h"
#include "views/view_control.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>

namespace qv {
namespace {

using test::TPlannerSession;

const QString kNoLocation = QStringLiteral("00000000-0000-0000-0000-000000000000");

class ServerRooms : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FServer.Running());
        FServer.Seed(QStringLiteral("Events"), {Stamped({{QStringLiteral("Event_ID"), GUIDToText36(FEvent)},
                                                        {QStringLiteral("EVENTNAME"), QStringLiteral("Gala")}})});
        FServer.Seed(QStringLiteral("Guests"), {Stamped({{QStringLiteral("FK_event_ID"), GUIDToText36(FEvent)},
                                                        {QStringLiteral("Person_ID"), GUIDToText36(FAnna)},
                                                        {QStringLiteral("FIRSTNAME"), QStringLiteral("Anna")},
                                                        {QStringLiteral("SURNAME"), QStringLiteral("Meier")},
                                                        {QStringLiteral("INVITED"), true}})});
        FProgram = std::make_unique<test::TServerProgramDir>(FServer.URL());
        S = Start();
        // The room "Hall" with one round table of four, stored by another planner before.
        FServer.Seed(QStringLiteral("EventRoomlayouts"),
                     {Stamped({{QStringLiteral("FK_event_ID"), GUIDToText36(FEvent)},
                               {QStringLiteral("FK_location_ID"), kNoLocation},
                               {QStringLiteral("FK_roomlayout_ID"), GUIDToText36(FHall)},
                               {QStringLiteral("Layout_name"), QStringLiteral("Hall")},
                               {QStringLiteral("Layout_data"), PlanXml(FHall, 4)}})});
        ASSERT_NO_FATAL_FAILURE(OpenEvent(*S));
    }

    static QJsonObject Stamped(QJsonObject row) {
        row.insert(QStringLiteral("Ts_create"), QStringLiteral("/Date(1000)/"));
        row.insert(QStringLiteral("Ts_modif"), QStringLiteral("/Date(2000)/"));
        return row;
    }
    // A plan with one round table of the seats at (100, 100), as plan XML.
    static QString PlanXml(const QUuid& guid, int seats, const QString& name = QString()) {
        TQV_Group plan(guid, nullptr, TGPRect{0, 0, 800, 600});
        plan.SetObjectName(name);
        std::unique_ptr<TQV_Table> table = TableFactory->CreateRoundTable(seats, 0, QStringLiteral("rctable2"), false);
        table->MoveAbsolute(100, 100);
        plan.AddChild(table.release());
        QBuffer buf;
        buf.open(QIODevice::WriteOnly);
        plan.WriteXML(buf);
        return QString::fromUtf8(buf.data()).remove(u'\r');
    }

    // A planner's program with the server's address; a fresh user folder each.
    std::unique_ptr<TPlannerSession> Start() const {
        auto s = std::make_unique<TPlannerSession>(QString(), QSize(1280, 860), FProgram->Path());
        s->LetPass(QStringLiteral("ServerWaitForm"));
        return s;
    }
    void OpenEvent(TPlannerSession& s) const {
        ASSERT_TRUE(s.Menu({"File", "Load from Server"}));
        ASSERT_EQ(s.Form().Hub()->EventData()->EEventID(), FEvent);
    }
    static TRoomList* Rooms(TPlannerSession& s) { return s.Form().Hub()->EventData()->RoomList(); }
    static TRoom* RoomNamed(TPlannerSession& s, const QString& name) {
        for (qint32 i = 0; i < Rooms(s)->Count(); ++i)
            if (Rooms(s)->GetRoom(i)->GetName() == name) return Rooms(s)->GetRoom(i);
        return nullptr;
    }
    static int SeatCount(const TRoom* room) {
        TQV_SeatList seats;
        room->group()->GetSeats(seats);
        return int(seats.size());
    }
    // The room page in front.
    TTableView* FrontPage() const {
        return qobject_cast<TTableView*>(S->Form().PageControl()->currentWidget());
    }
    // A point of the page's view over the object.
    static QPoint OnScreen(const TTableView* page, const TQV_Object* obj) {
        const TGPRect r = obj->GetObjectWorldRect();
        const TPoint p = page->View()->ViewToScreen(TPoint{r.X + r.Width / 2, r.Y + r.Height / 2});
        return {p.X, p.Y};
    }
    // The planner's answer to a dialog asking for a name.
    void OnName(const QString& name) const {
        S->OnNamePrompt(name);
    }
    // Waits until the server has confirmed every change of the window (or refused it).
    void WaitUntilSent() const {
        TQVRESTModule* module = S->Form().ServerHost()->RESTModule();
        ASSERT_TRUE(QTest::qWaitFor([module] {
            return !module->PersistModifiedBusy() &&
                   (module->UnconfirmedObjects().isEmpty() || module->PersistFailures() > 0);
        }, 20000)) << "the server neither confirms nor refuses the changes";
    }
    // File > Exit, which must ask nothing; then another planner opens the event.
    void ExitAndOpenAsAnotherPlanner() {
        ASSERT_TRUE(S->Menu({"File", "Exit"}));
        EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
        EXPECT_FALSE(S->Form().isVisible()) << "the program did not close";
        S.reset();
        S = Start();
        ASSERT_NO_FATAL_FAILURE(OpenEvent(*S));
    }
    QJsonObject StoredRooms() const { return FServer.Dump(QStringLiteral("EventRoomlayouts")); }
    // A write of another user's program (another session); its status.
    int OtherUserWrites(const QByteArray& method, const QString& resource, const QJsonObject& body = {}) const {
        TQVHttpRequest request;
        request.method = method;
        request.url = FServer.URL() + resource;
        request.headers = {{"QV_SESSIONID", "other"}, {"REMOTE_USER", "BEA"}, {"Content-Type", "application/json"}};
        if (!body.isEmpty()) request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
        return TQVHttpClient().Execute(request).status;
    }

    test::TODataTestServer FServer{test::SourceDir()};
    std::unique_ptr<test::TServerProgramDir> FProgram;
    QUuid FEvent = QUuid::createUuid();
    QUuid FHall = QUuid::createUuid();
    QUuid FAnna = QUuid::createUuid();
    QTemporaryDir FFiles;
    std::unique_ptr<TPlannerSession> S;
};

// Each way a room comes into being, then the room designer: Hall's table copied, pasted into
// the new room, the designer left. The server has the room with both tables and the seat
// numbers of its seats; another planner's session opens the event with it.
TEST_F(ServerRooms, EveryNewRoomReachesAnotherPlannersSessionWithWhatWasPastedIntoIt) {
    const struct {
        const char* name;
        std::function<void()> make;
        QString room;
        int seats;
    } cases[] = {
        {"Rooms > New Room",
         [this] {
             OnName(QStringLiteral("Terrace"));
             ASSERT_TRUE(S->Menu({"Rooms", "New Room"}));
         },
         QStringLiteral("Terrace"), 0},
        {"Rooms > New Table... (the table wizard)",
         [this] {
             S->OnDialog(QStringLiteral("FormTableWizard"), [](QWidget* d) {
                 TPlannerSession::Click(d, QStringLiteral("Next >"));
                 TPlannerSession::Click(d, QStringLiteral("Create"));
             });
             ASSERT_TRUE(S->Menu({"Rooms", "New Table..."}));
         },
         QStringLiteral("New Room"), 24},
        {"Rooms > Import Room...",
         [this] {
             const QString file = FFiles.filePath(QStringLiteral("annex.qvr"));
             {
                 // A room file with one table of six.
                 QString error;
                 std::unique_ptr<TQV_Group> plan(new TQV_Group(QUuid::createUuid(), nullptr, TGPRect{0, 0, 800, 600}));
                 plan->SetObjectName(QStringLiteral("Annex"));
                 std::unique_ptr<TQV_Table> table = TableFactory->CreateRoundTable(6, 0, QStringLiteral("rctable2"), false);
                 table->MoveAbsolute(400, 300);
                 plan->AddChild(table.release());
                 ASSERT_TRUE(plan->SaveRoomData(file, error)) << error.toStdString();
             }
             S->OnFileDialog(file);
             ASSERT_TRUE(S->Menu({"Rooms", "Import Room..."}));
         },
         QStringLiteral("Annex"), 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Hall's table copied in the room designer.
        ASSERT_TRUE(S->Menu({"View", "Room Design Mode"}));
        TRoom* hall = RoomNamed(*S, QStringLiteral("Hall"));
        ASSERT_NE(hall, nullptr);
        TTableView* hallPage = FrontPage();
        ASSERT_TRUE(hallPage && hallPage->Room() == hall->group());
        const QPoint table = OnScreen(hallPage, hall->group()->GetChild(0));
        QTest::mouseClick(hallPage->View(), Qt::LeftButton, {}, table);
        ASSERT_TRUE(S->ContextMenu(hallPage->View(), table, {"Copy"}));

        ASSERT_NO_FATAL_FAILURE(c.make());
        TRoom* room = RoomNamed(*S, c.room);
        ASSERT_NE(room, nullptr);
        ASSERT_EQ(SeatCount(room), c.seats);
        TTableView* page = FrontPage();
        ASSERT_TRUE(page && page->Room() == room->group()) << "the new room is not in front";
        // Pasted in the room designer.
        ASSERT_TRUE(S->Menu({"View", "Room Design Mode"}));
        ASSERT_TRUE(S->ContextMenu(page->View(), QPoint(20, 20), {"Paste"}));
        ASSERT_EQ(SeatCount(room), c.seats + 4);
        ASSERT_TRUE(S->Menu({"View", "Guest Mode"}));
        ASSERT_NO_FATAL_FAILURE(WaitUntilSent());

        // The seat numbers of the new room's seats are on the server.
        QSet<QString> infos;
        for (const QJsonValue& v : FServer.Dump(QStringLiteral("Seatinfos")))
            infos.insert(v[QStringLiteral("FK_seat_ID")].toString());
        TQV_SeatList seats;
        room->group()->GetSeats(seats);
        for (const TQV_Seat* seat : seats) EXPECT_TRUE(infos.contains(GUIDToText36(seat->EGUID())));

        ASSERT_NO_FATAL_FAILURE(ExitAndOpenAsAnotherPlanner());
        TRoom* seen = RoomNamed(*S, c.room);
        ASSERT_NE(seen, nullptr) << "the other planner has no room " << c.room.toStdString();
        EXPECT_EQ(SeatCount(seen), c.seats + 4);
        ASSERT_NE(RoomNamed(*S, QStringLiteral("Hall")), nullptr);
        EXPECT_EQ(SeatCount(RoomNamed(*S, QStringLiteral("Hall"))), 4);
        EXPECT_EQ(Rooms(*S)->Count(), 2);
        EXPECT_EQ(StoredRooms().size(), 2);

        // The next case starts from Hall alone.
        const QJsonObject stored = StoredRooms();
        for (auto it = stored.begin(); it != stored.end(); ++it)
            if (it.value()[QStringLiteral("FK_roomlayout_ID")].toString() != GUIDToText36(FHall))
                OtherUserWrites("DELETE", QStringLiteral("EventRoomlayouts(%1)").arg(it.key()));
        ASSERT_NO_FATAL_FAILURE(ExitAndOpenAsAnotherPlanner());
    }
}

// A room of the event, which has no location: created under the address the server keys it
// by, so that its rename is an update and a Synchronize after another planner's new room
// sends it neither again nor twice.
TEST_F(ServerRooms, ARoomOfAnEventWithoutALocationIsUpdatedNotCreatedAgain) {
    OnName(QStringLiteral("Terrace"));
    ASSERT_TRUE(S->Menu({"Rooms", "New Room"}));
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    const auto stored = [this](const QString& name) {
        for (const QJsonValue& v : StoredRooms())
            if (v[QStringLiteral("Layout_name")].toString() == name) return v.toObject();
        return QJsonObject();
    };
    const QJsonObject created = stored(QStringLiteral("Terrace"));
    ASSERT_FALSE(created.isEmpty()) << "the new room is not on the server";
    EXPECT_EQ(created[QStringLiteral("FK_location_ID")].toString(), kNoLocation);

    // Renamed: a change of the room the server has.
    OnName(QStringLiteral("Garden"));
    ASSERT_TRUE(S->Menu({"Rooms", "Rename Room", "Terrace"}));
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    EXPECT_EQ(S->Form().ServerHost()->RESTModule()->PersistFailures(), 0);
    EXPECT_FALSE(stored(QStringLiteral("Garden")).isEmpty()) << "the new name is not on the server";

    // Another planner adds a room; Synchronize brings it and leaves the garden as it is.
    const QUuid annex = QUuid::createUuid();
    ASSERT_EQ(OtherUserWrites("POST", QStringLiteral("EventRoomlayouts"),
                              {{QStringLiteral("FK_event_ID"), GUIDToText36(FEvent)},
                               {QStringLiteral("FK_location_ID"), kNoLocation},
                               {QStringLiteral("FK_roomlayout_ID"), GUIDToText36(annex)},
                               {QStringLiteral("Layout_name"), QStringLiteral("Annex")},
                               {QStringLiteral("Layout_data"), PlanXml(annex, 2, QStringLiteral("Annex"))}}),
              201);
    ASSERT_TRUE(S->Menu({"File", "Synchronize with Server"}));
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    QStringList names;
    for (qint32 i = 0; i < Rooms(*S)->Count(); ++i) names << Rooms(*S)->GetRoom(i)->GetName();
    names.sort();
    EXPECT_EQ(names, QStringList({QStringLiteral("Annex"), QStringLiteral("Garden"), QStringLiteral("Hall")}));
    EXPECT_EQ(StoredRooms().size(), 3);
    const QJsonObject garden = stored(QStringLiteral("Garden"));
    EXPECT_EQ(garden[QStringLiteral("Ts_create")].toString(), created[QStringLiteral("Ts_create")].toString())
        << "the room was made again";
    EXPECT_TRUE(S->Form().ServerHost()->RESTModule()->UnconfirmedObjects().isEmpty());
    ASSERT_NO_FATAL_FAILURE(ExitAndOpenAsAnotherPlanner());
    EXPECT_NE(RoomNamed(*S, QStringLiteral("Garden")), nullptr);
    EXPECT_EQ(Rooms(*S)->Count(), 3);
}

// The server refuses the room of a new table: closing names it, and once the server takes
// rooms again the room is created before a guest is seated in it.
TEST_F(ServerRooms, ANewTableTheServerRefusedIsAskedAboutAtClosingAndCreatedBeforeItsSeats) {
    FServer.SetFaults({{QStringLiteral("status"), QJsonArray{QStringLiteral("/EventRoomlayouts"), 500}}});
    S->OnDialog(QStringLiteral("FormTableWizard"), [](QWidget* d) {
        TPlannerSession::Click(d, QStringLiteral("Next >"));
        TPlannerSession::Click(d, QStringLiteral("Create"));
    });
    ASSERT_TRUE(S->Menu({"Rooms", "New Table..."}));
    ASSERT_NE(RoomNamed(*S, QStringLiteral("New Room")), nullptr);
    EXPECT_EQ(StoredRooms().size(), 1);

    // Closing names the room the server has not taken; Cancel keeps the program open.
    QString asked;
    S->OnDialog(QStringLiteral("MessageForm"), [&asked](QWidget* d) {
        if (auto* label = d->findChild<QLabel*>(QStringLiteral("Message"))) asked = label->text();
        TPlannerSession::Picture(d, QStringLiteral("server_room_unsaved_at_close.png"));
        TPlannerSession::Click(d, QStringLiteral("Cancel"));
    });
    ASSERT_TRUE(S->Menu({"File", "Exit"}));
    EXPECT_TRUE(asked.contains(QStringLiteral("(1)")) && asked.contains(QStringLiteral("- New Room"))) << asked.toStdString();
    ASSERT_TRUE(S->Form().isVisible());

    // The server takes rooms again: Anna seated in the new room puts the room there first.
    FServer.SetFaults({});
    ASSERT_TRUE(S->Menu({"View", "Guest List"}));
    QTreeView* tree = S->Form().GuestWindows()->GuestTreeForm()->GuestTreeviewFrame()->Tree();
    const QModelIndexList rows = tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole, QStringLiteral("Anna"), 1,
                                                      Qt::MatchContains | Qt::MatchRecursive);
    ASSERT_EQ(rows.size(), 1) << "the guest list does not show Anna";
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(rows.first()).center());
    S->LetPass(QStringLiteral("qv::TFormProgressDialog"));
    ASSERT_TRUE(S->Menu({"Seating", "Seat in Room", "New Room"}));
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }, 20000));
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    EXPECT_EQ(StoredRooms().size(), 2);

    ASSERT_NO_FATAL_FAILURE(ExitAndOpenAsAnotherPlanner());
    TRoom* room = RoomNamed(*S, QStringLiteral("New Room"));
    ASSERT_NE(room, nullptr) << "the other planner has no room New Room";
    EXPECT_EQ(SeatCount(room), 24);
    const TQV_Guest* seated = S->Form().Hub()->EventData()->GetGuest(FAnna);
    ASSERT_NE(seated, nullptr);
    ASSERT_NE(seated->GetSeat(), nullptr) << "Anna has no seat for the other planner";
    EXPECT_EQ(seated->GetSeat()->GetTopGroup(), room->group());
}

} // namespace
} // namespace qv
