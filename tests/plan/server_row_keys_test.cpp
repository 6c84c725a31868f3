// Rows read from the server keep the server's keys whatever order their parts come in: a
// seating read before its room or its guest, a ticket before its guest, a guest before his
// group. Each is written with the keys it was read with (to the server and to the event file),
// never with the zero key, and takes its seat, guest or group when that comes.

#include "eventdata/generic_data_set.h"
#include "eventdata/guest_group_list.h"
#include "eventdata/guest_list_rest.h"
#include "eventdata/role.h"
#include "eventdata/room_list.h"
#include "eventdata/room_seating.h"
#include "eventdata/ticketing.h"
#include "plan/guest_group.h"
#include "plan/room_group.h"
#include "plan/seat.h"
#include "plan_fakes.h"
#include "server/guid_text.h"

#include <QBuffer>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::test;

namespace {

class ServerRowKeys : public ::testing::Test {
protected:
    // A field of the row's server record.
    static QString Written(const IQV_RESTObject* row, const char* field) {
        std::unique_ptr<TGenericDataSet> record;
        row->GetDBData(record);
        return record->GetField(QLatin1String(field));
    }
    QByteArray SeatingsFile() const {
        QBuffer buf;
        buf.open(QIODevice::WriteOnly);
        Event.RoomSeating()->WriteXML(buf);
        return buf.data();
    }

    TQV_Event Event;
    FakeEventServices Services{&Event};
    FakeShell Shell;
    FakeRoot Room{TGPRect{0, 0, 2000, 2000}};
};

// A seating whose room, guest or both come after it: the keys it was read with are written, to
// the server and to the file, and it takes the seat and the guest as they come.
TEST_F(ServerRowKeys, ASeatingReadBeforeItsRoomOrItsGuestKeepsBothKeys) {
    const struct {
        const char* name;
        bool roomlater, guestlater;
    } cases[] = {{"its room later", true, false}, {"its guest later", false, true}, {"both later", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Event.RoomSeating()->Clear();
        TQV_Seat* seat = TQV_Seat::CreateSeat(&Room, {0, 0, 60, 60}, soTopOfTable, slpTop, false);
        if (!c.roomlater) Event.RoomSeating()->AddSeatList({seat});
        const QUuid guestkey = QUuid::createUuid();
        std::unique_ptr<TQV_Guest> guest = TQV_Guest::CreateFromDB(&Event, guestkey);
        TQV_Guest* g = guest.get();
        if (!c.guestlater) Event.GuestList()->AddGuest(std::move(guest));

        IQV_RESTObject* row = nullptr;
        Event.RoomSeating()->CreateObjectFromJSON(
            QJsonObject{{"FK_seat_ID", GUIDToText36(seat->EGUID())}, {"FK_person_ID", GUIDToText36(guestkey)}}, row);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(Written(row, "FK_seat_ID"), GUIDToText36(seat->EGUID()));
        EXPECT_EQ(Written(row, "FK_person_ID"), GUIDToText36(guestkey));
        const QByteArray file = SeatingsFile();
        EXPECT_TRUE(file.contains("seat-id=\"" + GUIDToText36(seat->EGUID()).toUtf8() + "\" guest-id=\"" +
                                  GUIDToText36(guestkey).toUtf8() + '"'))
            << file.toStdString();

        if (c.roomlater) Event.RoomSeating()->AddSeatList({seat});
        if (c.guestlater) Event.GuestList()->AddGuest(std::move(guest));
        EXPECT_EQ(Event.RoomSeating()->GetSeat(g), seat) << "the guest does not sit on his seat";
        EXPECT_EQ(Event.RoomSeating()->GetGuest(seat), g) << "the seat does not hold its guest";
        EXPECT_EQ(Event.RoomSeating()->LinkCount(), 1);
        g->Unseat();
        Event.GuestList()->RemoveGuest(g).reset();
        delete seat;
    }
}

// A seating of a room that another room's new plan does not hold stays for its own room.
TEST_F(ServerRowKeys, AnotherRoomsNewPlanLeavesASeatingWaitingForItsRoom) {
    TQV_Guest* g = AddNamedGuest(Event, QStringLiteral("Dora"));
    const QUuid waiting = QUuid::createUuid();
    IQV_RESTObject* row = nullptr;
    Event.RoomSeating()->CreateObjectFromJSON(QJsonObject{{"FK_seat_ID", GUIDToText36(waiting)}, {"FK_person_ID", g->EKey()}}, row);
    ASSERT_NE(row, nullptr);
    TQV_Seat* old = AddIndexedSeat(Event, &Room, 0);
    TQV_Seat* replaced = TQV_Seat::CreateSeat(&Room, {100, 0, 60, 60}, soTopOfTable, slpTop, false);
    Event.RoomSeating()->UpdateSeats({old}, {replaced});
    EXPECT_EQ(Event.RoomSeating()->LinkCount(), 1) << "the seating of a room not read yet went";
    EXPECT_EQ(Written(row, "FK_seat_ID"), GUIDToText36(waiting));
}

// A ticket of a guest not here yet is kept under his key; the guest finds it when he comes.
TEST_F(ServerRowKeys, ATicketReadBeforeItsGuestIsHisWhenHeComes) {
    const QUuid key = QUuid::createUuid();
    IQV_RESTObject* row = nullptr;
    Event.Ticketing()->CreateObjectFromJSON(QJsonObject{{"FK_person_ID", GUIDToText36(key)}, {"Ticket_number", 12}}, row);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(Written(row, "FK_person_ID"), GUIDToText36(key));
    std::unique_ptr<TQV_Guest> guest = TQV_Guest::CreateFromDB(&Event, key);
    TQV_Guest* g = guest.get();
    Event.GuestList()->AddGuest(std::move(guest));
    EXPECT_EQ(Event.Ticketing()->GetTicketNumber(g), 12);
}

// A guest read before his group is shown without one, keeps its key for the server, and joins
// the group when it comes.
TEST_F(ServerRowKeys, AGuestReadBeforeHisGroupJoinsItWhenItComes) {
    const QUuid family = QUuid::createUuid();
    const QUuid key = QUuid::createUuid();
    TGuestListREST guests(&Event);
    IQV_RESTObject* row = nullptr;
    guests.CreateObjectFromJSON(QJsonObject{{"Person_ID", GUIDToText36(key)}, {"FIRSTNAME", "Dora"},
                                            {"FK_guestgroup_ID", GUIDToText36(family)}},
                                row);
    ASSERT_NE(row, nullptr);
    TQV_Guest* dora = Event.GetGuest(key);
    ASSERT_NE(dora, nullptr);
    EXPECT_EQ(dora->Group(), nullptr) << "a group made up for her";
    EXPECT_EQ(Event.GroupList()->Count(), 0);
    EXPECT_EQ(Written(row, "FK_guestgroup_ID"), GUIDToText36(family)) << "her group's key would be lost on the server";

    IQV_RESTObject* group = nullptr;
    Event.GroupList()->CreateObjectFromJSON(QJsonObject{{"Guestgroup_ID", GUIDToText36(family)}, {"GROUPNAME", "Family"}}, group);
    ASSERT_NE(group, nullptr);
    ASSERT_NE(dora->Group(), nullptr) << "she did not join her group";
    EXPECT_EQ(dora->Group()->EGUID(), family);
}

// A server that copies each member of the server's copy into the record as text.
class TCopyingClient : public IQVRESTClient {
public:
    void UpdateDatasetFromJSON(IQV_RESTObject*, TGenericDataSet* dataset, const QJsonObject& json) override {
        for (auto it = json.begin(); it != json.end(); ++it) dataset->SetField(it.key(), it.value().toVariant().toString());
    }
    void DeleteRESTObject(IQV_RESTObject*) override {}
};

class ServerCopyKeys : public ::testing::Test {
protected:
    class TServices : public FakeEventServices {
    public:
        using FakeEventServices::FakeEventServices;
        IQVRESTClient* RESTClient() override { return &Client; }
        TCopyingClient Client;
    };
    static QString Written(const IQV_RESTObject* row, const char* field) {
        std::unique_ptr<TGenericDataSet> record;
        row->GetDBData(record);
        return record->GetField(QLatin1String(field));
    }
    TQV_Event Event;
    TServices Services{&Event};
    FakeShell Shell;
};

// A role's or a group's picture that the server's copy takes away goes here too, and is written
// as none: this program never writes back a picture it no longer read.
TEST_F(ServerCopyKeys, APictureTheServersCopyTookAwayIsNotWrittenBack) {
    const QUuid picture = QUuid::createUuid();
    const QString none = GUIDToText36(QUuid());
    TQV_Role* role = Services.Roles.RoleList()->AddRole(300, QStringLiteral("Sommeliers"), false, picture);
    ASSERT_NE(role, nullptr);
    ASSERT_EQ(Written(role, "FK_image_id"), GUIDToText36(picture));
    role->SetDBDataJson({{"Rolename", "Sommeliers"}, {"FK_image_ID", QJsonValue::Null}});
    EXPECT_EQ(Written(role, "FK_image_id"), none) << "the role writes back the picture the server took away";

    IQV_RESTObject* group = nullptr;
    Event.GroupList()->CreateObjectFromJSON(QJsonObject{{"Guestgroup_ID", GUIDToText36(QUuid::createUuid())},
                                                        {"GROUPNAME", "Family"}, {"FK_image_ID", GUIDToText36(picture)}},
                                            group);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(Written(group, "FK_image_ID"), GUIDToText36(picture));
    group->SetDBDataJson({{"GROUPNAME", "Family"}, {"FK_image_ID", QJsonValue::Null}});
    EXPECT_EQ(Written(group, "FK_image_ID"), none) << "the group writes back the picture the server took away";
}

// A room keeps the location the server keys it with, also where the event's differs.
TEST_F(ServerCopyKeys, ARoomKeepsTheLocationItWasReadWith) {
    const QUuid room = QUuid::createUuid();
    const QUuid place = QUuid::createUuid();
    IQV_RESTObject* obj = nullptr;
    Event.RoomList()->CreateObjectFromJSON(QJsonObject{{"FK_roomlayout_ID", GUIDToText36(room)}, {"Layout_name", "Hall"},
                                                       {"FK_location_ID", GUIDToText36(place)}},
                                           obj);
    ASSERT_NE(obj, nullptr);
    ASSERT_NE(Event.ELocationID(), place);
    EXPECT_EQ(Written(obj, "FK_location_ID"), GUIDToText36(place));
    EXPECT_TRUE(obj->GetRESTURI().contains(GUIDToText36(place)));
}

} // namespace
