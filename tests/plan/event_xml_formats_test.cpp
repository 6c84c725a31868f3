// The older event file formats, room import, reports and the other readers of event XML.

#include "eventdata/event_xml_file.h"
#include "eventdata/event_xml_rooms.h"
#include "eventdata/guest_dataset.h"
#include "eventdata/guest_group_list.h"
#include "eventdata/guest_list.h"
#include "eventdata/room_list.h"
#include "eventdata/room_seating.h"
#include "eventdata/ticketing.h"
#include "plan/guest_group.h"
#include "plan/room_group.h"
#include "plan/seat.h"
#include "plan_fakes.h"
#include "reports/report_list.h"
#include "common/test_support.h"

using namespace qv;
using namespace qv::test;

namespace {

// Feeds small hand-written XML documents to the event, room, report and record readers and checks
// what they build or refuse. The event tests share one legacy document from LegacyEventXML, so its
// keys, GUIDs and line breaks are tied to the values they expect. Guid and SeatedOn turn the text
// constants into lookups on the event that was read. The report, record and plan tests bring their
// own documents and pair a good read with a cut one, to show that a failed read leaves its target
// as it was.
const char* const LegacyEventKey = "01234567-89ab-cdef-0123-456789abcdef";
// A guest written with only a key gets the event's GUID with the second group replaced by the key
// in hex: 12 is 000c, 13 is 000d. A change to LegacyEventKey therefore has to be made in both
// guest constants too.
const char* const LegacyAnna = "01234567-000c-cdef-0123-456789abcdef"; // key 12
const char* const LegacyBert = "01234567-000d-cdef-0123-456789abcdef"; // key 13
const char* const LegacySeatOne = "5ea70000-0000-0000-0000-000000000001";
const char* const LegacySeatTwo = "5ea70000-0000-0000-0000-000000000002";

// An event document as the older versions wrote it; versionattr is the root's version
// attribute (empty: none). Seat one names Anna by key, seat two Bert by GUID; the seat link puts
// Anna on seat two and a ticket is given to Anna: both only count in format 3.
QByteArray LegacyEventXML(const QByteArray& versionattr) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quorvel-event " + versionattr +
           " guid=\"" + LegacyEventKey +
           "\">\n"
           "<role-config><role id=\"300\" name=\"Speaker\"/></role-config>\n"
           "<guest-groups><guest-group guid=\"9a000000-0000-0000-0000-000000000001\" "
           "groupid=\"g1\"><guestgroup-data><GROUPID>g1</GROUPID><IMAGE> 3 </IMAGE>"
           "</guestgroup-data></guest-group></guest-groups>\n"
           "<guests>\n"
           "<guest key=\"12\"><guest-data><FIRSTNAME>Anna</FIRSTNAME>"
           "<IMAGE> 2a000000-2a00-0000-0000-00000000002a </IMAGE>"
           "<EVENTROLE> Speaker </EVENTROLE></guest-data></guest>\n"
           "<guest key=\"13\"><guest-data><FIRSTNAME>Bert</FIRSTNAME><ESCORT>12</ESCORT>"
           "</guest-data></guest>\n"
           "</guests>\n"
           "<rooms><room guid=\"40000000-0000-0000-0000-000000000001\" description=\"Hall\">"
           "<group><table left=\"0\" top=\"0\" width=\"120\" height=\"60\" shape=\"RECT\">"
           "<seat guid=\"" +
           LegacySeatOne +
           "\" left=\"0\" top=\"0\" width=\"30\" height=\"30\"><guest-ref key=\"12\"/></seat>"
           "<seat guid=\"" +
           LegacySeatTwo + "\" left=\"30\" top=\"0\" width=\"30\" height=\"30\"><guest-ref guid=\"" +
           LegacyBert +
           "\"/></seat></table></group></room></rooms>\n"
           "<seatings><seat-link seat-id=\"" +
           LegacySeatTwo + "\" guest-id=\"" + LegacyAnna +
           "\"/></seatings>\n"
           "<tickets next-number=\"8\"><ticket guest-id=\"" +
           LegacyAnna +
           "\" number=\"7\"/></tickets>\n"
           "</quorvel-event>\n";
}

// Takes the text without braces, as the documents write it. Malformed text would give the null
// GUID, so a typing error in a constant shows up as a failed lookup.
QUuid Guid(const char* text) {
    return QUuid::fromString(QLatin1String(text));
}

// Goes from the seat's GUID to the seat, then through the room seating to its guest. A seat that
// is not found, a free seat and a guest without a first name all give an empty string.
QString SeatedOn(const TQV_Event& event, const char* seat) {
    const TQV_Seat* s = event.RoomSeating()->SeatByGuid(Guid(seat));
    const TQV_Guest* guest = s != nullptr ? event.RoomSeating()->GetGuest(s) : nullptr;
    return guest != nullptr ? guest->GetEDataset()->GetField(QStringLiteral("FIRSTNAME"))
                            : QString();
}

// Reads the same document under five version attributes. No version and the unknown 9.9 give the
// same results; 1.0 differs from them in the guest's image, 2.0 also in the group image and the
// role, and 3.0 also in seats and ticket.
TEST(EventFileFormats, EachFormatReadsItsOwnSeatsTicketsAndFields) {
    struct Case {
        QByteArray version;
        QString seatOne, seatTwo; // who sits there afterwards
        // True in the format 3 case alone, so the loop also uses it to pick the document whose
        // ESCORT is already a GUID.
        bool ticket;
        QString guestImage, groupImage, eventRole, escort;
    };
    const QString anna = QLatin1String(LegacyAnna);
    const QString none = QStringLiteral("00000000-0000-0000-0000-000000000000");
    // The group's IMAGE is " 3 " in the document. Without a version, with 9.9 and with 1.0 it
    // becomes this GUID, where d5 is hex for 213; from 2.0 on it becomes the GUID built on 03.
    const QString legacy213 = QStringLiteral("d5000000-d500-0000-0000-0000000000d5");
    const QString legacy3 = QStringLiteral("03000000-0300-0000-0000-000000000003");
    const QString image42 = QStringLiteral("2a000000-2a00-0000-0000-00000000002a");
    // The role follows the same split as the group image: up to 1.0, " Speaker " is trimmed and
    // matched to the role of that name, giving its id 300, while 2.0 and 3.0 keep the text with
    // its blanks. In format 3 the seat link counts and the guest-refs inside the seats do not, so
    // seat one is empty and Anna, not Bert, is on seat two.
    const Case cases[] = {
        {"", "Anna", "Bert", false, image42, legacy213, "300", anna},
        {"version=\"9.9\"", "Anna", "Bert", false, image42, legacy213, "300", anna},
        {"version=\"1.0\"", "Anna", "Bert", false, none, legacy213, "300", anna},
        {"version=\"2.0\"", "Anna", "Bert", false, none, legacy3, " Speaker ", anna},
        {"version=\"3.0\"", "", "Anna", true, none, legacy3, " Speaker ", anna},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version.toStdString());
        EventScope scope;
        QString err;
        QByteArray xml = LegacyEventXML(c.version);
        // Format 3 links guests by GUID: the migration of legacy keys must leave them.
        if (c.ticket) xml.replace("<ESCORT>12</ESCORT>", "<ESCORT>" + QByteArray(LegacyAnna) + "</ESCORT>");
        std::unique_ptr<TQV_Event> event = ParseEventXML(xml, QStringLiteral("old.qve"), err);
        ASSERT_TRUE(event) << err.toStdString();
        TQV_Guest* a = event->GetGuest(Guid(LegacyAnna));
        ASSERT_NE(a, nullptr);
        // The key survives as OLDID in every format, format 3 included, beside the GUID made from
        // it.
        EXPECT_EQ(a->FGuestData->GetStoredField(QStringLiteral("OLDID")), "12");
        EXPECT_EQ(SeatedOn(*event, LegacySeatOne), c.seatOne);
        EXPECT_EQ(SeatedOn(*event, LegacySeatTwo), c.seatTwo);
        // Compares a yes or no, not the number: the document always holds ticket 7, and formats
        // before 3 must not give it to Anna.
        EXPECT_EQ(event->Ticketing()->GetTicketNumber(a) == 7, c.ticket);
        EXPECT_EQ(a->FGuestData->GetStoredField(QStringLiteral("IMAGE")), c.guestImage);
        EXPECT_EQ(a->FGuestData->GetStoredField(QStringLiteral("EVENTROLE")), c.eventRole);
        EXPECT_EQ(event->GroupList()->GetGroup(0)->GetField(QStringLiteral("IMAGE")), c.groupImage);
        // Legacy keys in the guests' links become GUIDs after reading.
        EXPECT_EQ(event->GetGuest(Guid(LegacyBert))
                      ->FGuestData->GetStoredField(QStringLiteral("ESCORT")),
                  c.escort);
    }
}

// A key has to fit the four hex digits of a GUID's second group, so 0 to 65535. 70000 is too
// large, -1 too small and "abc" no number; each must fail the whole read instead of being cut down
// to some other guest's key.
TEST(EventFileFormats, GuestKeysOutsideSixteenBitsStopTheRead) {
    EventScope scope;
    for (const QByteArray& bad : {QByteArray("<guest-ref key=\"70000\"/>"),
                                  QByteArray("<guest-ref key=\"-1\"/>"),
                                  QByteArray("<guest-ref key=\"abc\"/>")}) {
        QByteArray xml = LegacyEventXML("");
        // Replaces only the reference in seat one; the guests keep their valid keys, so the error
        // can come from nowhere else.
        xml.replace("<guest-ref key=\"12\"/>", bad);
        QString err;
        EXPECT_FALSE(ParseEventXML(xml, QStringLiteral("old.qve"), err)) << bad.toStdString();
        EXPECT_TRUE(err.startsWith("old.qve, line 9, column ")) << err.toStdString();
    }
}

TEST(EventFileFormats, RoomImportedTwiceGivesTwoRoomsWithOwnGuids) {
    const QByteArray room =
        "<room guid=\"40000000-0000-0000-0000-000000000001\" description=\"Hall\"><group>"
        "<table guid=\"40000000-0000-0000-0000-000000000002\" left=\"0\" top=\"0\" width=\"120\" "
        "height=\"60\" shape=\"RECT\"><seat guid=\"" +
        QByteArray(LegacySeatOne) +
        "\" left=\"0\" top=\"0\" width=\"30\" height=\"30\"/></table></group></room>";
    QString err;
    std::unique_ptr<TQV_Group> first = ParseRoomXML(room, modeImport, err);
    std::unique_ptr<TQV_Group> second = ParseRoomXML(room, modeImport, err);
    ASSERT_TRUE(first && second) << err.toStdString();
    TQV_SeatList seats1, seats2;
    first->GetSeats(seats1);
    second->GetSeats(seats2);
    ASSERT_EQ(seats1.size(), 1);
    ASSERT_EQ(seats2.size(), 1);
    // The room's GUID is compared with that of the group, because the parsed group carries it: the
    // load at the end of the test gets exactly this value back.
    const QUuid written[] = {Guid("40000000-0000-0000-0000-000000000001"), Guid(LegacySeatOne)};
    const QUuid got[] = {first->EGUID(), second->EGUID(), seats1[0]->EGUID(), seats2[0]->EGUID()};
    for (const QUuid& g : got)
        for (const QUuid& w : written) EXPECT_NE(g, w);
    EXPECT_NE(first->EGUID(), second->EGUID());
    EXPECT_NE(seats1[0]->EGUID(), seats2[0]->EGUID());
    // Loading keeps them.
    std::unique_ptr<TQV_Group> loaded = ParseRoomXML(room, modeLoad, err);
    ASSERT_TRUE(loaded) << err.toStdString();
    EXPECT_EQ(loaded->EGUID(), written[0]);
}

TEST(EventFileReports, ReportDocumentJoinsTheEventOnlyWhenWhole) {
    EventScope scope;
    const QByteArray doc =
        "<?xml version=\"1.0\"?><quorvel-report><report guid=\"7e000000-0000-0000-0000-000000000001\""
        " template=\"list.rpt\" description=\"Guests &amp; tables\"><report-data><SORT>NAME</SORT>"
        "</report-data></report></quorvel-report>";
    QString err;
    // Dropping 20 bytes removes the 17 of the closing root tag and the last 3 of "</report>". The
    // report's data is complete by then, yet nothing may have joined the event.
    EXPECT_EQ(ParseReportXML(doc.left(doc.size() - 20), scope.Event, err), nullptr);
    EXPECT_TRUE(err.contains("line 1, column")) << err.toStdString();
    EXPECT_EQ(scope.Event.ReportList()->Count(), 0);

    TQV_Report* report = ParseReportXML(doc, scope.Event, err);
    ASSERT_NE(report, nullptr) << err.toStdString();
    // The returned pointer is the very report in the event's list, not a second copy.
    EXPECT_EQ(scope.Event.ReportList()->GetReport(0), report);
    EXPECT_EQ(report->EGUID(), Guid("7e000000-0000-0000-0000-000000000001"));
    EXPECT_EQ(report->TemplateName(), "list.rpt");
    EXPECT_EQ(report->Description(), "Guests & tables");
    EXPECT_EQ(report->FReportData->GetField(QStringLiteral("SORT")), "NAME");
    // A well-formed document without a report also gives null, but with an empty error text. A
    // caller has to look at err to tell this from a failed read.
    EXPECT_EQ(ParseReportXML("<quorvel-report/>", scope.Event, err), nullptr);
    EXPECT_TRUE(err.isEmpty());
}

TEST(EventFileReports, RecordOfANamedElementIgnoresEverythingAround) {
    const QByteArray doc = "<r><SORT>before</SORT><report-data><SORT>NAME</SORT><TOP>5</TOP>"
                           "</report-data><TOP>after</TOP><report-data><X>1</X></report-data></r>";
    TGenericDataSet record;
    QString err;
    // The name is asked for in capitals and written in small letters, so element names match
    // regardless of case.
    ASSERT_TRUE(ReadDataSetXML(doc, QLatin1StringView("REPORT-DATA"), record, err))
        << err.toStdString();
    // Neither TOP after the element nor X from the second report-data may appear: only the first
    // matching element fills the record, in the order written.
    EXPECT_EQ(record.GetFieldList(), QStringList({"SORT", "TOP"}));
    EXPECT_EQ(record.GetField(QStringLiteral("SORT")), "NAME");
    EXPECT_EQ(record.GetField(QStringLiteral("TOP")), "5");
    TGenericDataSet untouched;
    // 60 bytes end inside the closing tag of TOP, after SORT was read in full. The record must
    // still be empty, so fields may reach it only once the read has succeeded.
    EXPECT_FALSE(ReadDataSetXML(doc.left(60), QLatin1StringView("report-data"), untouched, err));
    EXPECT_TRUE(untouched.GetFieldList().isEmpty());
}

TEST(EventFileRooms, PlanTextFillsAGroupAndAFailedReadAddsNothing) {
    const QByteArray plan =
        "<group guid=\"40000000-0000-0000-0000-000000000009\" left=\"5\" width=\"999\">"
        "<table left=\"0\" top=\"0\" width=\"120\" height=\"60\" shape=\"RECT\">"
        "<seat left=\"0\" top=\"0\" width=\"30\" height=\"30\"/>"
        "<seat left=\"30\" top=\"0\" width=\"30\" height=\"30\"/></table>"
        "<rect left=\"200\" top=\"0\" width=\"10\" height=\"10\"/></group>";
    QString err;
    std::unique_ptr<TQV_Group> group = ParseRoomGroupXML(plan, err);
    ASSERT_TRUE(group) << err.toStdString();
    // The children come straight into the group; the written group's own attributes do not.
    EXPECT_EQ(group->GetChildCount(), 2);
    EXPECT_NE(group->EGUID(), Guid("40000000-0000-0000-0000-000000000009"));
    // The two seats are found inside the table, while the child count above covers only the table
    // and the rect.
    TQV_SeatList seats;
    group->GetSeats(seats);
    EXPECT_EQ(seats.size(), 2);

    // Reading into a group adds to what it holds: the same plan again makes 2 + 2 = 4 children.
    EXPECT_TRUE(ParseMemoryIntoGroup(*group, plan, err)) << err.toStdString();
    EXPECT_EQ(group->GetChildCount(), 4);
    // The cut falls inside the rect's tag, when the table before it is already complete. The count
    // staying at 4 shows that this table is not left behind in the group.
    EXPECT_FALSE(ParseMemoryIntoGroup(*group, plan.left(plan.size() - 30), err));
    EXPECT_EQ(group->GetChildCount(), 4);
    EXPECT_FALSE(ParseRoomGroupXML("<group><table", err));
    EXPECT_TRUE(err.contains("line 1")) << err.toStdString();
}

} // namespace
