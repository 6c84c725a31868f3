// Only what this planner changed is written as hers: a row she changed goes to the server member
// by member against what the other planner wrote meanwhile, and an upload of a local copy says
// each change it could not write.

#include "server_event_fixture.h"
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

// A key as the server and this program may each spell it.
QString Key(const QString& text) {
    return QUuid(text.trimmed()).toString(QUuid::WithoutBraces);
}
QString Key(const QUuid& key) {
    return key.toString(QUuid::WithoutBraces);
}

// What a plan holds as the planner sees it: each table where it lies, and each seat with its key,
// where it lies and the role it is reserved for.
QString PlanSummary(const QString& xml, const QUuid& room) {
    QString error;
    const std::unique_ptr<TQV_Group> plan = ParseRoomGroupXML(xml.toUtf8(), error, room);
    if (!plan) return QStringLiteral("(unreadable: %1)").arg(error);
    TQV_OBjectList tables;
    plan->GetTables(tables);
    QStringList lines;
    for (const TQV_Object* table : std::as_const(tables)) {
        const TGPRect r = table->GetObjectWorldRect();
        QStringList seats;
        for (qint32 k = 0; k < table->GetSeatCount(); ++k) {
            const TQV_Seat* seat = table->GetSeat(k);
            const TGPRect s = seat->GetObjectWorldRect();
            seats << QStringLiteral("%1@%2,%3 role %4").arg(Key(seat->EGUID())).arg(s.X).arg(s.Y).arg(seat->ESeatRole());
        }
        seats.sort();
        lines << QStringLiteral("table %1,%2 %3x%4 turned %5: %6")
                     .arg(r.X)
                     .arg(r.Y)
                     .arg(r.Width)
                     .arg(r.Height)
                     .arg(table->GetRotAngle())
                     .arg(seats.join(QStringLiteral("; ")));
    }
    lines.sort();
    return lines.join(u'\n');
}

// The event as both planners can compare it, here and on the server.
struct TEventState {
    // Each guest by key: name, group key and role.
    QMap<QString, QString> guests;
    // Who sits where: seat key to guest key.
    QMap<QString, QString> seatings;
    QSet<QString> tickets;
    // "guest key > linked guest key".
    QSet<QString> relations;
    // Each room by key: its name and its plan.
    QMap<QString, QString> rooms;
    // Each role by its number: its name.
    QMap<int, QString> roles;

    bool operator==(const TEventState&) const = default;
    std::string Text() const {
        QStringList out;
        for (const auto& [k, v] : guests.asKeyValueRange()) out << QStringLiteral("guest %1: %2").arg(k, v);
        for (const auto& [k, v] : seatings.asKeyValueRange()) out << QStringLiteral("seat %1: %2").arg(k, v);
        QStringList t(tickets.cbegin(), tickets.cend()), r(relations.cbegin(), relations.cend());
        t.sort();
        r.sort();
        out << QStringLiteral("tickets: ") + t.join(u' ') << QStringLiteral("relations: ") + r.join(u' ');
        for (const auto& [k, v] : rooms.asKeyValueRange()) out << QStringLiteral("room %1: %2").arg(k, v);
        for (const auto& [k, v] : roles.asKeyValueRange()) out << QStringLiteral("role %1: %2").arg(k).arg(v);
        return out.join(u'\n').toStdString();
    }
};

class ServerRowMembers : public test::TServerEventFixture {
protected:
    ServerRowMembers() : TServerEventFixture({QStringLiteral("--declare"), QStringLiteral("Guest:EVENTROLE")}) {}
    // File > Synchronize with the sign-in cancelled: the program keeps what is done from now on
    // for the next sign-in.
    void GoOffline() const {
        RequireSignIn(true);
        CancelNextSignIn();
        ASSERT_TRUE(S->Menu({"File", "Synchronize with Server"}));
        ASSERT_FALSE(S->Form().ServerHost()->RESTModule()->ERESTOnline());
    }
};

class ServerRowMembersGala : public ServerRowMembers {
protected:
    static constexpr int kSommeliers = 300;

    // Hall (a round table of four: Anna, Bert and Cora on its first seats, the fourth free) and
    // Terrace (a long table of six free seats, lying), the numbers of their seats published; Dora
    // without a seat, Emil (whom the other planner seats), the role Sommeliers.
    void SeedGala() {
        SeedRooms(6, true);
        FDora = SeedDora();
        FEmil = QUuid::createUuid();
        FServer.Seed(QStringLiteral("Guests"), {Kept({{QStringLiteral("FK_event_ID"), GUIDToText36(FEvent)},
                                                      {QStringLiteral("Person_ID"), GUIDToText36(FEmil)},
                                                      {QStringLiteral("FIRSTNAME"), QStringLiteral("Emil")},
                                                      {QStringLiteral("SURNAME"), QStringLiteral("Meier")}, {QStringLiteral("INVITED"), true}})});
        SeedSommeliers();
    }
    // The event loaded; the keys of Terrace's seats.
    void OpenGala() {
        ASSERT_NO_FATAL_FAILURE(OpenEvent());
        ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
        ASSERT_NE(RoomNamed(QStringLiteral("Terrace")), nullptr);
        TQV_SeatList seats;
        RoomNamed(QStringLiteral("Terrace"))->group()->GetSeats(seats);
        for (const TQV_Seat* seat : std::as_const(seats)) FTerraceSeats << GUIDToText36(seat->EGUID());
        ASSERT_EQ(FTerraceSeats.size(), 6);
    }

    // The event as this program holds it.
    TEventState Here() const {
        TEventState s;
        for (qint32 i = 0; i < Event()->GuestList()->Count(); ++i) {
            const TQV_Guest* g = Event()->GuestList()->GetGuest(i);
            s.guests.insert(Key(g->EGUID()), QStringLiteral("%1|%2|%3")
                                                 .arg(g->GuestName(), g->Group() ? Key(g->Group()->EGUID()) : QString())
                                                 .arg(g->ERole()));
            if (const TQV_Seat* seat = g->GetSeat()) s.seatings.insert(Key(seat->EGUID()), Key(g->EGUID()));
            if (Event()->Ticketing()->GetTicket(g) != nullptr) s.tickets.insert(Key(g->EGUID()));
        }
        for (IQV_RESTObject* obj : Event()->GuestRelationList()->GetEntryList()) {
            const auto* r = dynamic_cast<const TGuestRelation*>(obj);
            s.relations.insert(Key(r->guestID1) + QStringLiteral(" > ") + Key(r->guestID2));
        }
        for (qint32 i = 0; i < Rooms()->Count(); ++i) {
            const TRoom* room = Rooms()->GetRoom(i);
            s.rooms.insert(Key(room->GetEGUID()), room->GetName() + u'\n' + PlanSummary(room->GetAsXML(), room->GetEGUID()));
        }
        const TQV_RoleList* roles = S->Form().Hub()->RoleConfig()->RoleList();
        // A group's own role is made by each program from its group.
        for (int i = 0; i < roles->GetCount(); ++i)
            if (roles->GetRole(i)->RoleKind() != rtGuestGroupRole) s.roles.insert(roles->GetRole(i)->RoleId(), roles->GetRole(i)->GetDisplayName());
        return s;
    }
    // The event as the server holds it.
    TEventState OnServer() const {
        TEventState s;
        const auto text = [](const QJsonValue& row, const char* member) { return row[QLatin1String(member)].toVariant().toString(); };
        for (const QJsonValue& g : FServer.Dump(QStringLiteral("Guests"))) {
            const QString group = text(g, "FK_guestgroup_ID");
            s.guests.insert(Key(text(g, "Person_ID")), QStringLiteral("%1 %2|%3|%4")
                                                           .arg(text(g, "FIRSTNAME"), text(g, "SURNAME"), group.isEmpty() ? QString() : Key(group))
                                                           .arg(text(g, "EVENTROLE").toInt()));
        }
        for (const QJsonValue& v : FServer.Dump(QStringLiteral("Seatings"))) s.seatings.insert(Key(text(v, "FK_seat_ID")), Key(text(v, "FK_person_ID")));
        for (const QJsonValue& v : FServer.Dump(QStringLiteral("Tickets"))) s.tickets.insert(Key(text(v, "FK_person_ID")));
        for (const QJsonValue& v : FServer.Dump(QStringLiteral("Guestrelations")))
            s.relations.insert(Key(text(v, "FK_guest_ID")) + QStringLiteral(" > ") + Key(text(v, "FK_linkedguest_ID")));
        for (const QJsonValue& v : FServer.Dump(QStringLiteral("EventRoomlayouts"))) {
            const QUuid key(text(v, "FK_roomlayout_ID"));
            s.rooms.insert(Key(key), text(v, "Layout_name") + u'\n' + PlanSummary(text(v, "Layout_data"), key));
        }
        for (const QJsonValue& v : FServer.Dump(QStringLiteral("Roles"))) s.roles.insert(v[QStringLiteral("Role_ID")].toInt(), text(v, "Rolename"));
        return s;
    }

    // The page of the room in front in the seating mode; the guest dragged from the guest list
    // onto the seat of that key.
    void SeatOn(const QString& guest, const QString& room, const QString& seat) {
        ASSERT_TRUE(S->Menu({"View", "Seating"}));
        TTableView* page = ShowRoom(room);
        ASSERT_NE(page, nullptr);
        TQV_Seat* place = Event()->RoomSeating()->SeatByGuid(QUuid(seat));
        ASSERT_NE(place, nullptr);
        QDrag* drag = HoldGuestDrag(guest);
        ASSERT_NE(drag, nullptr);
        test::DropOn(page->View(), *drag->mimeData(), OnSeat(page->View(), place), kGuestDragActions);
        delete drag;
        TPlannerSession::Settle();
    }
    // Room Design with Terrace's page in front, the context menu's entry on its table, then the
    // seating mode again.
    void OnTerraceTable(const QString& entry) {
        ASSERT_TRUE(S->Menu({"View", "Room Design"}));
        TTableView* page = ShowRoom(QStringLiteral("Terrace"));
        ASSERT_NE(page, nullptr);
        const TQV_Object* table = TerraceTable();
        ASSERT_NE(table, nullptr);
        page->View()->ScrollIntoView(const_cast<TQV_Object*>(table));
        TPlannerSession::Settle();
        const TGPRect r = table->GetObjectWorldRect();
        const TPoint p = page->View()->ViewToScreen(TPoint{r.X + r.Width / 2, r.Y + r.Height / 2});
        ASSERT_TRUE(S->ContextMenu(page->View(), QPoint(p.X, p.Y), {entry}));
        ASSERT_TRUE(S->Menu({"View", "Seating"}));
    }
    TQV_Table* TerraceTable() const {
        TQV_Seat* seat = Event()->RoomSeating()->SeatByGuid(QUuid(FTerraceSeats.first()));
        return seat != nullptr ? dynamic_cast<TQV_Table*>(seat->EParent()) : nullptr;
    }
    QStringList FTerraceSeats;
    QUuid FDora;
    QUuid FEmil;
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
