// Relations, seat links and tickets as server entities: what is sent when, the records and
// URIs, and the objects made from the server's JSON.

#include "common/recording_log_sink.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/guid_field_text.h"
#include "eventdata/guest_group_list.h"
#include "eventdata/guest_relation.h"
#include "eventdata/room_seating.h"
#include "eventdata/ticketing.h"
#include "plan/guest_group.h"
#include "plan/seat.h"
#include "plan_fakes.h"
#include "server/guid_text.h"

#include <QJsonObject>

#include <functional>

using namespace qv;
using namespace qv::test;

namespace {

// Records every call as entity and verb: "Seating+", "Seating~", "Seating-".
class RecordingRESTClient : public IQVRESTClient {
public:
    // Copies each member under the name the JSON gives it and as text, so 7 becomes "7" and true
    // becomes "true". The entities must then find and convert the fields themselves.
    void UpdateDatasetFromJSON(IQV_RESTObject*, TGenericDataSet* dataset,
                               const QJsonObject& json) override {
        for (auto it = json.begin(); it != json.end(); ++it)
            dataset->SetField(it.key(), it.value().toVariant().toString());
    }
    void DeleteRESTObject(IQV_RESTObject* obj) override { Calls << obj->GetRESTEntity() + "-"; }
    void CreateRESTObject(IQV_RESTObject* obj) override { Calls << obj->GetRESTEntity() + "+"; }
    void UpdateRESTObject(IQV_RESTObject* obj) override { Calls << obj->GetRESTEntity() + "~"; }
    // Hands out the calls so far and empties the list, so each check covers what was sent since
    // the previous Take.
    QStringList Take() { return std::exchange(Calls, {}); }
    QStringList Calls;
};

// Puts the recording client in place of the fake's own. Syncing stays false unless a test sets it,
// so the tests run as if no synchronisation were under way.
class ServerEventServices : public FakeEventServices {
public:
    using FakeEventServices::FakeEventServices;
    IQVRESTClient* RESTClient() override { return &Client; }
    bool IsSyncing() override { return Syncing; }
    RecordingRESTClient Client;
    bool Syncing = false;
};

// Answers yes to each question and keeps its message id, so steps that wait for consent go ahead
// and a test can see what was asked.
class AnsweringShell : public FakeShell {
public:
    bool AskYesNo(const QString& msgid, const QStringList&) override {
        Questions << msgid;
        return true;
    }
    QStringList Questions;
};

class ServerLinks : public ::testing::Test {
protected:
    TQV_Guest* Add(const QString& name) { return AddNamedGuest(Event, name); }
    TQV_Seat* AddSeat(int x) { return AddIndexedSeat(Event, &Room, x); }
    // Builds a seat link as the server sends it, from two bare keys. The guest's key need not
    // belong to anyone in the event.
    static QJsonObject Link(const QUuid& seat, const QUuid& guest) {
        return {{"FK_seat_ID", GUIDToText36(seat)}, {"FK_person_ID", GUIDToText36(guest)}};
    }

    // The order of these members matters, as they are built from top to bottom: Services needs
    // Event, A and B are added to Event, and Client refers into Services.
    TQV_Event Event;
    ServerEventServices Services{&Event};
    AnsweringShell Shell;
    FakeRoot Room{TGPRect{0, 0, 2000, 2000}};
    TQV_Guest* A = Add(QStringLiteral("Anna"));
    TQV_Guest* B = Add(QStringLiteral("Bert"));
    RecordingRESTClient& Client = Services.Client;
};

TEST_F(ServerLinks, RelationsAreSentAsTheyChange) {
    TGuestRelationList& relations = *Event.GuestRelationList();
    // The last argument asks for both directions, so this one call creates two relations, A to B
    // and B to A.
    relations.SetRelation(A, B, "LINK0", 3, true);
    relations.SetRelation(A, B, "LINK0", 4, false);
    relations.RemoveRelation(A->EGUID(), B->EGUID(), true);
    relations.RemoveGuest(B->EGUID());
    // Two creations come from the first call and one update from the second, which changes a
    // single direction. Removing the pair and then the guest sends two deletions in all, one for
    // each relation.
    EXPECT_EQ(Client.Take(), (QStringList{"Guestrelation+", "Guestrelation+", "Guestrelation~",
                                          "Guestrelation-", "Guestrelation-"}));

    // With false only A to B is made, which is why the list holds one entry at the end. The
    // negative preference must reach the record with its sign.
    relations.SetRelation(A, B, "LINK1", -2, false);
    const TGuestRelation* r = relations.GetRelation(A->EGUID(), B->EGUID());
    std::unique_ptr<TGenericDataSet> record;
    r->GetDBData(record);
    EXPECT_EQ(record->GetField("FK_guest_ID"), GUIDToFieldText(A->EGUID()));
    EXPECT_EQ(record->GetField("FK_linkedguest_ID"), GUIDToFieldText(B->EGUID()));
    EXPECT_EQ(record->GetField("TYPE"), "LINK1");
    EXPECT_EQ(record->GetField("PREF"), "-2");
    EXPECT_TRUE(r->GetRESTURI().startsWith("Guestrelations(FK_event_ID=guid'"));
    EXPECT_EQ(relations.GetEntryList().size(), 1);
}

TEST_F(ServerLinks, ServerRelationsWithABadPreferenceAreRefused) {
    TRecordingSink sink;
    TQVLogger::SetLogSink(&sink);
    TGuestRelationList& relations = *Event.GuestRelationList();
    QJsonObject json{{"FK_guest_ID", A->EKey()},
                     {"FK_linkedguest_ID", B->EKey()},
                     {"Type", "LINK0"},
                     {"Pref", 9}};
    // Starts as null, so that a refused record, which leaves it alone, can be told from an
    // accepted one.
    IQV_RESTObject* obj = nullptr;
    relations.CreateObjectFromJSON(json, obj);
    EXPECT_EQ(obj, nullptr);
    EXPECT_EQ(relations.Count(), 0);
    json["Pref"] = -6;
    relations.CreateObjectFromJSON(json, obj);
    // The sink is a local object, and a failing ASSERT leaves the test at once. Detaching it first
    // keeps the logger from holding a dead address.
    TQVLogger::SetLogSink(nullptr);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(relations.GetRelation(A->EGUID(), B->EGUID())->relpref, -6);
    // One line for the refused 9 and none for the accepted -6.
    EXPECT_EQ(sink.Lines.size(), 1);

    // Taking server data: a bad preference leaves the relation as it was.
    auto* relation = relations.GetRelation(A->EGUID(), B->EGUID());
    // Both members come in one object. The refusal of 7 must stop "X" from being taken as well, or
    // the relation would be left half changed.
    EXPECT_THROW(relation->SetDBDataJson({{"PREF", 7}, {"TYPE", "X"}}), ERangeError);
    EXPECT_EQ(relation->reltype, "LINK0");
}

// Follows one guest through local seating, then through links from the server that clash: a taken
// seat, a second seat for the same guest and a guest who does not exist.
TEST_F(ServerLinks, SeatLinksAreSentAndServerLinksKeepOneSeatPerGuest) {
    TQV_Seat* s1 = AddSeat(0);
    TQV_Seat* s2 = AddSeat(100);
    TRoomSeating& seating = *Event.RoomSeating();
    seating.SeatGuest(s1, A);
    EXPECT_EQ(Client.Take(), QStringList{"Seating+"});
    // Seating a guest on his own seat changes nothing and sends nothing.
    EXPECT_EQ(seating.SeatGuest(s1, A), A);
    EXPECT_TRUE(Client.Take().isEmpty());
    EXPECT_EQ(seating.GetSeat(A), s1);
    seating.UnseatGuest(A);
    EXPECT_EQ(Client.Take(), QStringList{"Seating-"});

    IQV_RESTObject* obj = nullptr;
    seating.CreateObjectFromJSON(Link(s1->EGUID(), A->EGUID()), obj);
    ASSERT_NE(obj, nullptr);
    // Cleared because the link before filled it; without this the check for null after the ignored
    // link would see the old object.
    obj = nullptr;
    seating.CreateObjectFromJSON(Link(s1->EGUID(), B->EGUID()), obj); // seat taken: ignored
    EXPECT_EQ(obj, nullptr);
    EXPECT_EQ(seating.GetGuest(s1), A);
    seating.CreateObjectFromJSON(Link(s2->EGUID(), A->EGUID()), obj); // newer link wins
    EXPECT_EQ(seating.GetSeat(A), s2);
    EXPECT_EQ(seating.GetGuest(s1), nullptr);
    // One question was asked over both clashes, and the shell answered yes. Anna's link to the
    // first seat gave way to the second, so a single link remains.
    EXPECT_EQ(Shell.Questions, QStringList{"DATAERROR_DUPLICATE_SEAT"});
    EXPECT_EQ(seating.LinkCount(), 1);

    // A link whose guest is gone is offered for deletion.
    seating.CreateObjectFromJSON(Link(s1->EGUID(), QUuid::createUuid()), obj);
    // The link is kept and counted although its guest is unknown. Validate then finds it, and as
    // the shell agrees, removes it; its result, 1, matches the drop from two links to one.
    EXPECT_EQ(seating.LinkCount(), 2);
    EXPECT_EQ(seating.Validate(), 1);
    EXPECT_EQ(seating.LinkCount(), 1);
    EXPECT_EQ(seating.GetSeat(A), s2);

    std::unique_ptr<TGenericDataSet> record;
    dynamic_cast<TSeatGuestLink*>(seating.GetEntryList().first())->GetDBData(record);
    EXPECT_EQ(record->GetField("FK_seat_ID"), GUIDToFieldText(s2->EGUID()));
    EXPECT_EQ(record->GetField("FK_person_ID"), GUIDToFieldText(A->EGUID()));
}

TEST_F(ServerLinks, TicketsTravelAsServerRecords) {
    TTicketing& tickets = *Event.Ticketing();
    tickets.SetTicketNumber(A, 42);
    tickets.TicketPrinted(A);
    // The number creates the ticket, and printing changes that same one, so there is one creation
    // and one update.
    EXPECT_EQ(Client.Take(), (QStringList{"Ticket+", "Ticket~"}));
    std::unique_ptr<TGenericDataSet> record;
    tickets.GetTicket(A)->GetDBData(record);
    EXPECT_EQ(record->GetField("Ticket_number"), "42");
    // The second argument is in each case the opposite of what is expected, so neither answer can
    // come from the argument itself.
    EXPECT_EQ(record->GetFieldAsBoolean("Ticket_printed", false), true);
    EXPECT_EQ(record->GetFieldAsBoolean("Ticket_selected", true), false);
    // Printing set a time, while nothing was mailed: a time that is not set is left out of the
    // record, not sent as empty.
    EXPECT_FALSE(record->GetField("Ticket_printtimestamp").isEmpty());
    EXPECT_FALSE(record->ContainsField("Ticket_mailtimestamp"));

    // A ticket of a guest not here (yet) is kept under his key.
    IQV_RESTObject* obj = nullptr;
    const QUuid absent = QUuid::createUuid();
    tickets.CreateObjectFromJSON(QJsonObject{{"FK_person_ID", GUIDToText36(absent)}}, obj);
    ASSERT_NE(obj, nullptr);
    std::unique_ptr<TGenericDataSet> kept;
    obj->GetDBData(kept);
    EXPECT_EQ(kept->GetField("FK_person_ID"), GUIDToText36(absent));
    obj = nullptr;
    tickets.CreateObjectFromJSON(QJsonObject{{"FK_person_ID", B->EKey()},
                                             {"Ticket_number", 7},
                                             {"Ticket_scanned", true},
                                             {"Ticket_mailtimestamp", "/Date(1700000000000)/"}},
                                 obj);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(tickets.GetTicketNumber(B), 7);
    // The time is kept in milliseconds, just as it stands inside the server's text.
    EXPECT_EQ(tickets.GetTicketMailTS(B), 1700000000000);
    EXPECT_TRUE(tickets.GetTicket(B)->FStates.Contains(tsTicketHasBeenScanned));
    EXPECT_EQ(tickets.GetTicket(B)->GetRESTURI(),
              "Tickets(FK_event_ID=" + GUIDToODataLiteral(Event.EEventID()) +
                  ",FK_person_ID=" + GUIDToODataLiteral(B->EGUID()) + ")");

    // A time beyond every calendar date (another program's) is taken as it came, but the
    // record for the server leaves it out instead of failing.
    tickets.GetTicket(B)->SetDBDataJson({{"Ticket_mailtimestamp", "/Date(999999999999999999)/"}});
    // The number must be read as a 64-bit integer. A double is exact only up to about 9 * 10^15
    // and would turn this value into 10^18.
    EXPECT_EQ(tickets.GetTicketMailTS(B), 999999999999999999);
    std::unique_ptr<TGenericDataSet> far;
    EXPECT_NO_THROW(tickets.GetTicket(B)->GetDBData(far));
    ASSERT_NE(far, nullptr);
    EXPECT_FALSE(far->ContainsField("Ticket_mailtimestamp"));

    tickets.RemoveGuest(B);
    // This covers everything since the Take near the start. Making tickets from JSON and taking
    // server data sent nothing back, so the removal is the one call.
    EXPECT_EQ(Client.Take(), QStringList{"Ticket-"});
    // What remains is Anna's ticket and the one kept for the absent guest.
    EXPECT_EQ(tickets.Count(), 2);
}

TEST_F(ServerLinks, GuestServerRecordAndJson) {
    // Writes the key straight into the guest's data, so a key is there while the event has no
    // group for it.
    A->FGuestData->SetFieldInternal("FK_guestgroup_ID", GUIDToFieldText(QUuid::createUuid()));
    A->SetGuestState(csCancelled);
    A->SetInvited(true);
    std::unique_ptr<TGenericDataSet> record;
    A->GetDBData(record);
    EXPECT_FALSE(record->ContainsField("FK_guestgroup_ID")); // no group object behind it
    EXPECT_EQ(record->GetField("FIRSTNAME"), "Anna");
    EXPECT_EQ(record->GetField("FK_person_ID"), GUIDToFieldText(A->EGUID()));
    // The state and the flags go out as "1" or "0", and being cancelled leaves Confirmed at "0".
    EXPECT_EQ(record->GetField("Cancelled"), "1");
    EXPECT_EQ(record->GetField("Confirmed"), "0");
    EXPECT_EQ(record->GetField("Invited"), "1");
    EXPECT_EQ(record->GetField("Auth_role"), "0");
    EXPECT_EQ(A->GetRESTURI(), "Guests(FK_event_ID=" + GUIDToODataLiteral(Event.EEventID()) +
                                   ",Person_ID=" + GUIDToODataLiteral(A->EGUID()) + ")");

    // The values are converted on the way in: "female" becomes a gender and 2 an authority level.
    // The address sent with the data replaces the one built from the keys.
    B->SetDBDataJson({{"FIRSTNAME", "Berta"},
                      {"GENDER", "female"},
                      {"Invited", true},
                      {"Auth_role", 2},
                      {"__resturi", "Guests(x)"}});
    EXPECT_EQ(B->FGuestData->GetField("FIRSTNAME"), "Berta");
    EXPECT_EQ(B->FGender, sexFemale);
    EXPECT_TRUE(B->Invited());
    EXPECT_EQ(B->EGuestAuth(), sa_userB);
    EXPECT_EQ(B->GetRESTURI(), "Guests(x)");
    EXPECT_EQ(B->Group(), nullptr);
}

// A server spells the members as its metadata declares them ("Ts_create" and the keys as the
// addresses have them, the others in any case): each reader takes them whatever their case.
TEST_F(ServerLinks, ServerMembersAreReadWhateverTheirCase) {
    const QUuid groupguid = QUuid::createUuid();
    const QUuid image = QUuid::createUuid();
    TQV_GuestGroup* group = nullptr;
    TQV_Seat* seat = AddSeat(0);
    // Each case pairs a read with a check that it took effect. The cases share the local variables
    // by reference and run in order: the guest case needs the group that the first case made.
    const struct {
        const char* reader;
        std::function<void()> read;
        std::function<bool()> taken;
    } cases[] = {
        {"group",
         [&] {
             IQV_RESTObject* obj = nullptr;
             Event.GroupList()->CreateObjectFromJSON(QJsonObject{{"GUESTGROUP_ID", GUIDToText36(groupguid)},
                                                                 {"FK_IMAGE_ID", GUIDToText36(image)},
                                                                 {"AUTH_ROLE", 2},
                                                                 {"GROUPCOLOR", "FF112233"}},
                                                     obj);
             group = dynamic_cast<TQV_GuestGroup*>(obj);
         },
         [&] {
             // The group is still null if nothing was created, so it is tested first. The colour
             // text is hexadecimal: "FF112233" must give 0xFF112233.
             return group && group->EGUID() == groupguid && group->ImageId() == image &&
                    group->EGuestAuth() == TAuthCategory(2) && group->GroupColor() == 0xFF112233u;
         }},
        {"guest",
         [&] { B->SetDBDataJson({{"FK_GUESTGROUP_ID", GUIDToText36(groupguid)}, {"INVITED", true}}); },
         [&] { return group && B->Group() == group && B->Invited(); }},
        {"ticket",
         [&] {
             IQV_RESTObject* obj = nullptr;
             Event.Ticketing()->CreateObjectFromJSON(QJsonObject{{"FK_PERSON_ID", B->EKey()},
                                                                 {"TICKET_NUMBER", 7},
                                                                 {"TICKET_COMMENT", "aisle"},
                                                                 {"TICKET_PRINTED", true}},
                                                     obj);
         },
         [&] {
             const TGuestTicketLink* ticket = Event.Ticketing()->GetTicket(B);
             return ticket && Event.Ticketing()->GetTicketNumber(B) == 7 && ticket->FTicketComment == QLatin1String("aisle") &&
                    ticket->FStates.Contains(tsTicketHasBeenPrinted);
         }},
        {"seat link",
         [&] {
             IQV_RESTObject* obj = nullptr;
             Event.RoomSeating()->CreateObjectFromJSON(QJsonObject{{"FK_SEAT_ID", GUIDToText36(seat->EGUID())},
                                                                   {"FK_PERSON_ID", GUIDToText36(A->EGUID())}},
                                                       obj);
         },
         [&] { return Event.RoomSeating()->GetGuest(seat) == A; }},
        {"seat", [&] { seat->SetDBDataJson({{"SEAT_AUTH", 3}}); }, [&] { return seat->ESeatAuth() == TAuthCategory(3); }},
    };
    // The trace names the reader in a failure message, and EXPECT lets the loop go on, so one
    // failing reader does not hide the others.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reader);
        EXPECT_NO_THROW(c.read());
        EXPECT_TRUE(c.taken());
    }
}

} // namespace
