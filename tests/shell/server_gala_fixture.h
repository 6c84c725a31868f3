#pragma once

// The gala two planners share on the loopback server, as the tests of kept commands, their
// refusals and the rows written member by member seed it, open it and compare it: Hall (a round
// table of four: Anna, Bert and Cora on its first seats), Terrace (a long table of six free
// seats), Dora without a seat, Emil, the role Sommeliers; the event as this program holds it and
// as the server holds it.

#include "server_event_fixture.h"
#include "eventdata/event_xml_rooms.h"
#include "eventdata/guest_relation.h"
#include "eventdata/role.h"
#include "eventdata/role_image.h"
#include "eventdata/ticketing.h"
#include "plan/guest_group.h"
#include "library_drag.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace qv::test {

class TServerGalaFixture : public TServerEventFixture {
protected:
    explicit TServerGalaFixture(const QStringList& serverargs) : TServerEventFixture(serverargs) {}

    // A key as the server and this program may each spell it.
    static QString Key(const QString& text) {
        return QUuid(text.trimmed()).toString(QUuid::WithoutBraces);
    }
    static QString Key(const QUuid& key) {
        return key.toString(QUuid::WithoutBraces);
    }

    // What a plan holds as the planner sees it: each table where it lies, and each seat with its key,
    // where it lies and the role it is reserved for.
    static QString PlanSummary(const QString& xml, const QUuid& room) {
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
        // Each guest by key: name, group key, picture key and role.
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
        // The pictures by their keys: their names.
        QMap<QString, QString> pictures;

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
            for (const auto& [k, v] : pictures.asKeyValueRange()) out << QStringLiteral("picture %1: %2").arg(k, v);
            return out.join(u'\n').toStdString();
        }
    };

    // File > Synchronize with the sign-in cancelled: the program keeps what is done from now on
    // for the next sign-in.
    void GoOffline() const {
        RequireSignIn(true);
        CancelNextSignIn();
        ASSERT_TRUE(S->Menu({"File", "Synchronize with Server"}));
        ASSERT_FALSE(S->Form().ServerHost()->RESTModule()->ERESTOnline());
    }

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
        for (const QJsonValue& room : FServer.Dump(QStringLiteral("EventRoomlayouts")))
            if (room[QStringLiteral("Layout_name")].toString() == QLatin1String("Terrace"))
                FTerraceSeats = SeatsOfPlan(room[QStringLiteral("Layout_data")].toString(), FTerrace);
    }
    // The keys of the seats of a plan, in the order the plan holds them.
    static QStringList SeatsOfPlan(const QString& xml, const QUuid& room) {
        QString error;
        const std::unique_ptr<TQV_Group> plan = ParseRoomGroupXML(xml.toUtf8(), error, room);
        QStringList keys;
        TQV_SeatList seats;
        if (plan) plan->GetSeats(seats);
        for (const TQV_Seat* seat : std::as_const(seats)) keys << GUIDToText36(seat->EGUID());
        return keys;
    }
    // The event loaded, its Terrace with the seats seeded.
    void OpenGala() {
        ASSERT_NO_FATAL_FAILURE(OpenEvent());
        ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
        ASSERT_NE(RoomNamed(QStringLiteral("Terrace")), nullptr);
        ASSERT_EQ(FTerraceSeats.size(), 6);
        ASSERT_EQ(SeatsOfPlan(RoomNamed(QStringLiteral("Terrace"))->GetAsXML(), FTerrace), FTerraceSeats);
    }

    // The event as this program holds it.
    TEventState Here() const {
        TEventState s;
        for (qint32 i = 0; i < Event()->GuestList()->Count(); ++i) {
            const TQV_Guest* g = Event()->GuestList()->GetGuest(i);
            const QString picture = g->FGuestData->GetStoredField(QStringLiteral("IMAGE"));
            s.guests.insert(Key(g->EGUID()), QStringLiteral("%1|%2|%3|%4")
                                                 .arg(g->GuestName(), g->Group() ? Key(g->Group()->EGUID()) : QString(),
                                                      QUuid(picture).isNull() ? QString() : Key(picture))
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
        const TQV_RoleImageList* images = S->Form().Hub()->RoleConfig()->RoleImageList();
        for (int i = 0; i < images->GetCount(); ++i) s.pictures.insert(Key(images->GetImage(i)->UniqueID()), images->GetImage(i)->ImageName());
        return s;
    }
    // The event as the server holds it.
    TEventState OnServer() const {
        TEventState s;
        const auto text = [](const QJsonValue& row, const char* member) { return row[QLatin1String(member)].toVariant().toString(); };
        for (const QJsonValue& g : FServer.Dump(QStringLiteral("Guests"))) {
            const QString group = text(g, "FK_guestgroup_ID");
            const QString picture = text(g, "FK_image_ID");
            s.guests.insert(Key(text(g, "Person_ID")), QStringLiteral("%1 %2|%3|%4|%5")
                                                           .arg(text(g, "FIRSTNAME"), text(g, "SURNAME"), group.isEmpty() ? QString() : Key(group),
                                                                QUuid(picture).isNull() ? QString() : Key(picture))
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
        for (const QJsonValue& v : FServer.Dump(QStringLiteral("Images"))) s.pictures.insert(Key(text(v, "Image_ID")), text(v, "Img_name"));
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

} // namespace qv::test
