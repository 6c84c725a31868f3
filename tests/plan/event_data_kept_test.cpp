// What an event keeps through saving and opening again: the links of older files, roles taken
// away, role images whose pictures are drawn elsewhere, the escort link's text, what a room
// holds beyond its plan, the defaults of a new event and the cost sums.

#include "foundation/localization.h"
#include "eventdata/event_xml_file.h"
#include "eventdata/event_xml_rooms.h"
#include "eventdata/guest_list.h"
#include "eventdata/guest_relation.h"
#include "eventdata/role.h"
#include "eventdata/role_image.h"
#include "eventdata/room_list.h"
#include "foundation/graphics_resources.h"
#include "plan/room_group.h"
#include "plan/seat.h"
#include "plan_fakes.h"
#include "common/test_support.h"
#include "server/guid_text.h"

#include <QBuffer>
#include <QJsonObject>
#include <QLocale>

#include <vector>

using namespace qv;
using namespace qv::test;

namespace {

QByteArray LegacyLinksFile() {
    return ReadAll(DataFile(QStringLiteral("event/legacy_links.qve")));
}

TQV_Guest* GuestNamed(const TQV_Event& event, const QString& first) {
    for (qint32 i = 0; i < event.GuestList()->Count(); ++i) {
        TQV_Guest* g = event.GuestList()->GetGuest(i);
        if (g->FGuestData->GetField(QStringLiteral("FIRSTNAME")) == first) return g;
    }
    return nullptr;
}

// "type pref" of the relation from a to b; empty when there is none.
QString RelationText(const TQV_Event& event, const TQV_Guest* a, const TQV_Guest* b) {
    const TGuestRelation* r = event.GuestRelationList()->GetRelation(a->EGUID(), b->EGUID());
    return r != nullptr ? r->reltype + u' ' + QString::number(r->relpref) : QString();
}

// Events read from XML and adopted, one after another, as the open event of the scope's
// services; the scope's own event is the open one again before they go.
struct TReadEvents {
    explicit TReadEvents(EventScope& scope) : Scope(scope) {}
    ~TReadEvents() {
        Scope.Services.Event = &Scope.Event;
        while (!Events.empty())
            Events.pop_back();
    }
    TQV_Event* Read(const QByteArray& xml) {
        QString err;
        std::unique_ptr<TQV_Event> event = ParseEventXML(xml, QStringLiteral("again.qve"), err);
        EXPECT_TRUE(event) << err.toStdString();
        if (!event) return nullptr;
        Scope.Services.Event = event.get();
        AdoptLoadedEvent(*event);
        Events.push_back(std::move(event));
        return Events.back().get();
    }
    // The event read back from its own file.
    TQV_Event* Reopen(const TQV_Event& event) { return Read(EventToXML(event)); }

    EventScope& Scope;
    std::vector<std::unique_ptr<TQV_Event>> Events;
};

TEST(EventDataKept, OlderFilesWithIntegerLinkKeysOpenWithEveryRelation) {
    for (const char* version : {"version=\"2.0\"", "version=\"1.0\"", ""}) {
        SCOPED_TRACE(version);
        EventScope scope;
        QByteArray xml = LegacyLinksFile();
        ASSERT_FALSE(xml.isEmpty());
        xml.replace("version=\"2.0\"", version);
        QString err;
        std::unique_ptr<TQV_Event> event = ParseEventXML(xml, QStringLiteral("links.qve"), err);
        ASSERT_TRUE(event) << err.toStdString();
        TQV_Guest* anna = GuestNamed(*event, QStringLiteral("Anna"));
        TQV_Guest* bert = GuestNamed(*event, QStringLiteral("Bert"));
        TQV_Guest* carl = GuestNamed(*event, QStringLiteral("Carl"));
        TQV_Guest* dora = GuestNamed(*event, QStringLiteral("Dora"));
        ASSERT_TRUE(anna && bert && carl && dora);
        // Key 9 names nobody: skipped, but it keeps its number.
        EXPECT_EQ(RelationText(*event, anna, bert), "LINK0 3");
        EXPECT_EQ(RelationText(*event, anna, carl), "LINK2 -2");
        EXPECT_EQ(RelationText(*event, anna, dora), "ESCORT0 4");
        EXPECT_EQ(RelationText(*event, dora, anna), "ESCORT0 4");
        EXPECT_EQ(RelationText(*event, bert, carl), "ESCORTS1 5");
        EXPECT_EQ(RelationText(*event, bert, anna), "ESCORTS2 6");
        EXPECT_EQ(event->GuestRelationList()->Count(), 6);
        EXPECT_EQ(anna->Escort(), dora);
        EXPECT_EQ(anna->FGuestData->GetStoredField(QStringLiteral("ESCORT")), dora->EKey());
        EXPECT_TRUE(anna->FGuestData->GetStoredField(QStringLiteral("GUESTLINKS"))
                        .startsWith(bert->EKey() + QStringLiteral(":L3|")));
    }
}

TEST(EventDataKept, ARoleTakenAwayStaysAwayAfterReopening) {
    EventScope scope;
    TReadEvents files(scope);
    TQV_Guest* anna = scope.AddGuest(QStringLiteral("Anna"));
    anna->FGuestData->SetField(QStringLiteral("EVENTROLE"), QStringLiteral("300"));
    ASSERT_EQ(anna->ERole(), 300);
    anna->SetERole(0);
    EXPECT_EQ(anna->FGuestData->GetStoredField(QStringLiteral("EVENTROLE")), QString());
    TQV_Event* again = files.Reopen(scope.Event);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetGuest(anna->EGUID())->ERole(), 0);

    // A role given directly is what the file gives back too.
    anna->SetERole(42);
    EXPECT_EQ(anna->FGuestData->GetStoredField(QStringLiteral("EVENTROLE")), QStringLiteral("42"));
    TQV_Event* third = files.Reopen(scope.Event);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->GetGuest(anna->EGUID())->ERole(), 42);
}

TEST(EventDataKept, FacesAndColouredShapesOfAFileAreSavedAgain) {
    InitGraphicsResources();
    EventScope scope;
    const QByteArray xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<quorvel-event version=\"3.0\" guid=\"01234567-89ab-cdef-0123-456789abcdef\">\n"
        "<image-config>\n"
        "<roleimage id=\"300\" type=\"2\" name=\"Grandma\" filename=\"F1H3E2M4\"/>\n"
        "<roleimage id=\"301\" type=\"4\" name=\"Red circle\" filename=\"clRed\" shape=\"circle\" "
        "groupimage=\"true\"/>\n"
        "</image-config>\n"
        "<role-config><role id=\"300\" name=\"Family\" image-id=\"" +
        GUIDToText36(RoleImageIDToGUID(300)).toLatin1() +
        "\"/></role-config>\n</quorvel-event>\n";
    TReadEvents files(scope);
    TQV_Event* event = files.Read(xml);
    ASSERT_TRUE(event);
    TQV_RoleImageList* images = scope.Services.Roles.RoleImageList();
    const TQV_RoleImage* face = images->GetImageByGUID(RoleImageIDToGUID(300));
    const TQV_RoleImage* shape = images->GetImageByGUID(RoleImageIDToGUID(301));
    ASSERT_TRUE(face && shape);
    EXPECT_EQ(face->ImageType(), ritConstruct);
    EXPECT_EQ(shape->ImageType(), ritColor);
    EXPECT_TRUE(shape->IsGroupImage());
    // Both carry their pictures (a face type without layers draws a transparent one).
    EXPECT_GE(face->ImageIndex(), 0);
    EXPECT_GE(shape->ImageIndex(), 0);

    const QByteArray saved = EventToXML(*event);
    EXPECT_TRUE(saved.contains("<roleimage id=\"300\" guid=\"" +
                               GUIDToText36(RoleImageIDToGUID(300)).toLatin1() +
                               "\" type=\"2\" name=\"Grandma\" filename=\"F1H3E2M4\"/>"))
        << saved.toStdString();
    EXPECT_TRUE(saved.contains("type=\"4\" name=\"Red circle\" filename=\"clRed\" "
                               "shape=\"circle\" groupimage=\"true\"/>"))
        << saved.toStdString();
    // Read again, the images are the same ones.
    const QByteArray written = EventToXML(*event);
    scope.Services.Roles.RoleImageList()->Clear();
    TQV_Event* again = files.Read(written);
    ASSERT_TRUE(again);
    EXPECT_EQ(images->GetImageByGUID(RoleImageIDToGUID(301))->Shape(), QStringLiteral("circle"));
    EXPECT_EQ(EventToXML(*again).count("<roleimage "), 2);
}

TEST(EventDataKept, EscortLinkNamesTheEscortWithL5AndTheRelationKeepsThePreference) {
    EventScope scope;
    TQV_Guest* anna = scope.AddGuest(QStringLiteral("Anna"));
    TQV_Guest* bert = scope.AddGuest(QStringLiteral("Bert"));
    anna->AddEscortLink(bert, 3);
    EXPECT_EQ(anna->FGuestData->GetField(QStringLiteral("ESCORTLINK")), bert->EKey() + ":L5");
    EXPECT_EQ(RelationText(scope.Event, anna, bert), "ESCORT0 3");
    // Whatever the field says, a new preference, 5 included, reaches the relation.
    anna->AddEscortLink(bert, 5);
    EXPECT_EQ(RelationText(scope.Event, anna, bert), "ESCORT0 5");
    anna->AddEscortLink(bert, 2);
    EXPECT_EQ(RelationText(scope.Event, bert, anna), "ESCORT0 2");
    // The file keeps the preference in its relation section.
    TReadEvents files(scope);
    TQV_Event* again = files.Reopen(scope.Event);
    ASSERT_TRUE(again);
    EXPECT_EQ(RelationText(*again, again->GetGuest(anna->EGUID()), again->GetGuest(bert->EGUID())),
              "ESCORT0 2");
}

TEST(EventDataKept, UnknownElementsOfARoomAndASecondPlanAreWrittenBack) {
    EventScope scope;
    const QByteArray room =
        "<room guid=\"40000000-0000-0000-0000-000000000001\" description=\"Hall\">"
        "<stage-light colour=\"amber\" ><beam angle=\"30\" /></stage-light>"
        "<group width=\"600\" height=\"600\"><table left=\"0\" top=\"0\" width=\"120\" "
        "height=\"60\" shape=\"RECT\"/></group>"
        "<group width=\"300\" height=\"300\" >text<future/></group>"
        "<note >kept &amp; sound</note>"
        "</room>";
    QString err;
    std::unique_ptr<TQV_Group> plan = ParseRoomXML(room, modeLoad, err);
    ASSERT_TRUE(plan) << err.toStdString();
    EXPECT_EQ(plan->RoomExtraElements(),
              (QList<QByteArray>{"<stage-light colour=\"amber\" ><beam angle=\"30\" /></stage-light>",
                                 "<group width=\"300\" height=\"300\" >text<future/></group>",
                                 "<note>kept &amp; sound</note>"}));
    // The room file and the event file write them after the plan.
    QBuffer roomfile;
    roomfile.open(QIODevice::WriteOnly);
    plan->WriteRoomXML(roomfile);
    EXPECT_TRUE(roomfile.data().contains(
        "</group>\r\n<stage-light colour=\"amber\" ><beam angle=\"30\" /></stage-light>\r\n"))
        << roomfile.data().toStdString();
    scope.Event.RoomList()->AddRoomWithPlan(std::move(plan), QStringLiteral("Hall"));
    const QByteArray first = EventToXML(scope.Event);
    EXPECT_TRUE(first.contains("<note>kept &amp; sound</note>\r\n</room>")) << first.toStdString();
    TReadEvents files(scope);
    TQV_Event* again = files.Reopen(scope.Event);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->RoomList()->GetRoomGroup(0)->GetChildCount(), 1);
    EXPECT_EQ(EventToXML(*again), first);
}

// Data services whose defaults file has an "EVENTDATA" section.
class DefaultsServices : public FakeEventServices {
public:
    DefaultsServices() : FakeEventServices(nullptr) {}
    QStringList ReadDefaultsSectionValues(const QString& section) override {
        if (section == QLatin1String("EVENTDATA"))
            return {"EVT_TYPE=GALA", "EVT_DJ_PRICE=250"};
        return {};
    }
};

TEST(EventDataKept, EveryEventStartsWithTheEventDefaults) {
    DefaultsServices services;
    TQV_Event fresh(QUuid::createUuid());
    TQV_Event parsed;
    for (const TQV_Event* event : {&fresh, &parsed}) {
        EXPECT_EQ(event->GetField(QStringLiteral("EVT_TYPE")), "GALA");
        EXPECT_EQ(event->GetField(QStringLiteral("EVT_DJ_PRICE")), "250");
        EXPECT_FALSE(event->GetField(QStringLiteral("event_ID")).isEmpty());
    }
    // A file's own value wins over the default.
    QString err;
    std::unique_ptr<TQV_Event> read = ParseEventXML(
        "<quorvel-event version=\"3.0\"><event-data><EVT_TYPE>WEDDING</EVT_TYPE></event-data>"
        "</quorvel-event>",
        QStringLiteral("wedding.qve"), err);
    ASSERT_TRUE(read) << err.toStdString();
    EXPECT_EQ(read->GetField(QStringLiteral("EVT_TYPE")), "WEDDING");
    EXPECT_EQ(read->GetField(QStringLiteral("EVT_DJ_PRICE")), "250");
}

// Files written while the event window stored its fields as "EVENTNAME" and its siblings, and
// the guest window the postcode as "ZIP", open with the names everything else reads.
TEST(EventDataKept, FieldsUnderEarlierNamesTakeTheNamesOfToday) {
    DefaultsServices services;
    QString err;
    std::unique_ptr<TQV_Event> read = ParseEventXML(
        "<quorvel-event version=\"3.0\"><event-data><EVENTNAME>Summer ball</EVENTNAME>"
        "<EVENTTYPE>WEDDING</EVENTTYPE><EVENTDATE>2026-07-18</EVENTDATE>"
        "<EVENTLOCATION>Orangery</EVENTLOCATION><EVENTHOST>Anna Berger</EVENTHOST></event-data>"
        "<guests><guest key=\"1\"><guest-data><FIRSTNAME>Anna</FIRSTNAME><ZIP>89073</ZIP>"
        "<CITY>Ulm</CITY></guest-data></guest></guests></quorvel-event>",
        QStringLiteral("old.qve"), err);
    ASSERT_TRUE(read) << err.toStdString();
    const char* const kept[][3] = {{"EVENTNAME", "EVT_TITLE", "Summer ball"},
                                   {"EVENTTYPE", "EVT_TYPE", "WEDDING"}, // over the default GALA
                                   {"EVENTDATE", "EVT_DATE", "2026-07-18"},
                                   {"EVENTLOCATION", "EVT_PLACE", "Orangery"},
                                   {"EVENTHOST", "EVT_HOST", "Anna Berger"}};
    for (const auto& k : kept) {
        EXPECT_EQ(read->GetField(QLatin1String(k[1])), QLatin1String(k[2])) << k[1];
        EXPECT_FALSE(read->ContainsField(QLatin1String(k[0]))) << k[0];
    }
    ASSERT_EQ(read->GuestList()->Count(), 1);
    const TQV_Guest* anna = read->GuestList()->GetGuest(0);
    EXPECT_EQ(anna->GetFieldValue(QStringLiteral("FULL_ADDRESS")), QStringLiteral("89073 Ulm"));
    EXPECT_FALSE(anna->FGuestData->ContainsField(QStringLiteral("ZIP")));
}

// A file that holds an event field under both names (written by a program that kept the older
// name it read from a server): the current name's value is the event's, however old the other.
TEST(EventDataKept, AFieldUnderBothNamesKeepsTheCurrentOnesValue) {
    DefaultsServices services;
    QString err;
    std::unique_ptr<TQV_Event> read = ParseEventXML(
        "<quorvel-event version=\"3.0\"><event-data><EVENTNAME>Gala</EVENTNAME><EVT_TITLE>Summer ball</EVT_TITLE>"
        "<EVT_DATE>2026-07-18</EVT_DATE><EVENTDATE>2026-06-10</EVENTDATE></event-data></quorvel-event>",
        QStringLiteral("copy.qve"), err);
    ASSERT_TRUE(read) << err.toStdString();
    EXPECT_EQ(read->GetField(QStringLiteral("EVT_TITLE")), QStringLiteral("Summer ball"));
    EXPECT_EQ(read->GetField(QStringLiteral("EVT_DATE")), QStringLiteral("2026-07-18"));
    EXPECT_FALSE(read->ContainsField(QStringLiteral("EVENTNAME")));
    EXPECT_FALSE(read->ContainsField(QStringLiteral("EVENTDATE")));
}

// The seat numbers an upload of this program's numbers may delete on the server: those of the
// seats of the rooms it holds that the server has, of seats such a room had when its numbers
// were last sent, and of rooms the planner removed; never those of a room it does not hold
// (another planner's room not read yet) or that the server does not have.
TEST(EventDataKept, SeatNumbersOfRoomsThisProgramDoesNotHoldAreNotItsToDelete) {
    TQV_Event event;
    const auto addRoom = [&event](const QString& name, bool stored) {
        auto plan = std::make_unique<TQV_Group>(QUuid::createUuid(), nullptr, TGPRect{0, 0, 600, 600});
        for (int x : {0, 100}) TQV_Seat::CreateSeat(plan.get(), {x, 0, 60, 60}, soTopOfTable, slpTop, false);
        TQV_Group* added = event.RoomList()->AddRoomWithPlan(std::move(plan), name);
        TRoom* room = event.RoomList()->GetRoomByGuid(added->EGUID());
        if (stored) room->SetAuditDataJson({{QStringLiteral("Ts_create"), QStringLiteral("/Date(1000)/")}});
        room->SetSeatNumbersSent(room->SeatNumbersText());
        return room;
    };
    const auto seats = [](const TRoom* room) {
        TQV_SeatList list;
        room->group()->GetSeats(list);
        return list;
    };
    const auto entity = [](const QUuid& seat) { return QJsonObject{{QStringLiteral("FK_seat_ID"), GUIDToText36(seat)}}; };
    TRoom* hall = addRoom(QStringLiteral("Hall"), true);
    TRoom* terrace = addRoom(QStringLiteral("Terrace"), true);
    TRoom* draft = addRoom(QStringLiteral("Draft"), false);
    const QUuid terraceSeat = seats(terrace).first()->EGUID();
    // A seat Hall had when its numbers were sent, and no longer has.
    const QUuid goneSeat = seats(hall).last()->EGUID();
    delete seats(hall).last();
    event.RoomList()->RemoveRoom(terrace);
    TSeatInfoList infos(&event);
    EXPECT_EQ(infos.Count(), 1);
    EXPECT_TRUE(infos.StandsFor(entity(seats(hall).first()->EGUID())));
    EXPECT_TRUE(infos.StandsFor(entity(goneSeat)));
    EXPECT_TRUE(infos.StandsFor(entity(terraceSeat))) << "a removed room's seats keep their numbers";
    EXPECT_FALSE(infos.StandsFor(entity(seats(draft).first()->EGUID())));
    EXPECT_FALSE(infos.StandsFor(entity(QUuid::createUuid()))) << "another planner's room's seats lose their numbers";
}

TEST(EventDataKept, CostSumsOfAThousandAndMoreAddUpInTheTotal) {
    // The program's language decides the decimal mark of the amounts, whatever the system's.
    struct Case {
        const char* language;
        QLocale locale;
        const char* menuprice;
        const char* drinkprice;
        const char* djprice;
    };
    const Case cases[] = {
        {"EN", QLocale(QLocale::English, QLocale::UnitedStates), "600.50", "550", "1000.25"},
        {"DE", QLocale(QLocale::German, QLocale::Germany), "600,50", "550", "1000,25"},
    };
    const QString before = GetLanguage();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        SetLanguage(QLatin1String(c.language));
        EventScope scope;
        for (const char* name : {"Anna", "Bert"}) {
            TQV_Guest* g = scope.AddGuest(QLatin1String(name));
            g->FGuestData->SetField(QStringLiteral("MENUE"), QStringLiteral("Standard"));
            g->FGuestData->SetField(QStringLiteral("DRINK"), QStringLiteral("Wine"));
        }
        scope.Event.SetField(QStringLiteral("EVT_Standard_COST"), QLatin1String(c.menuprice));
        scope.Event.SetField(QStringLiteral("EVT_Wine_COST"), QLatin1String(c.drinkprice));
        scope.Event.SetField(QStringLiteral("EVT_DJ_PRICE"), QLatin1String(c.djprice));
        const QLocale l = c.locale;
        EXPECT_EQ(scope.Event.GetField(QStringLiteral("COSTSUM_MENUES")), l.toString(1201.0, 'f', 2));
        EXPECT_EQ(scope.Event.GetField(QStringLiteral("COSTSUM_DRINKS")), l.toString(1100.0, 'f', 2));
        EXPECT_EQ(scope.Event.GetField(QStringLiteral("COSTSUM_DJ")), l.toString(1000.25, 'f', 2));
        EXPECT_EQ(scope.Event.GetField(QStringLiteral("COSTSUM_TOTAL")), l.toString(3301.25, 'f', 2));
    }
    SetLanguage(before);
}

} // namespace
