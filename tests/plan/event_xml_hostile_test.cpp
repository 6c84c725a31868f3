// Event files made to hurt: each is refused with a message or read with the documented
// defaults, and nothing crashes (the test suites run with the sanitizers).

#include "eventdata/event_xml_file.h"
#include "eventdata/guest_list.h"
#include "eventdata/guest_relation.h"
#include "eventdata/room_list.h"
#include "eventdata/room_seating.h"
#include "plan/room_group.h"
#include "plan_fakes.h"
#include "common/test_support.h"

#include <functional>

using namespace qv;
using namespace qv::test;

namespace {

const char* const HostileGuestA = "a0000000-0000-0000-0000-00000000000a";
const char* const HostileGuestB = "b0000000-0000-0000-0000-00000000000b";

// A small event with two guests; body goes between the guests and the end of the root.
QByteArray HostileEvent(const QByteArray& body, const QByteArray& guestattribs = "") {
    // guestattribs lands only in the first guest's tag, and neither argument is escaped, so a
    // caller can insert any markup. Guest A comes first and guest B second, an order the
    // malformed-GUID case relies on when it reads guests 0 and 1.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<quorvel-event version=\"3.0\" guid=\"e0000000-0000-0000-0000-00000000000e\">\n"
           "<guests><guest guid=\"" +
           QByteArray(HostileGuestA) + "\" " + guestattribs +
           "><guest-data><FIRSTNAME>A</FIRSTNAME></guest-data></guest>"
           "<guest guid=\"" +
           HostileGuestB +
           "\"><guest-data><FIRSTNAME>B</FIRSTNAME></guest-data></guest></guests>\n" +
           body + "</quorvel-event>\n";
}

QByteArray Repeated(const char* text, int times) {
    QByteArray out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

// Builds under a kilobyte of XML whose entities nest: l0 is two characters long and each later
// level repeats the one before ten times. Expanding l9 would therefore give 2 * 10^9 characters.
QByteArray BillionLaughs() {
    QByteArray dtd = "<!DOCTYPE quorvel-event [\n<!ENTITY l0 \"ha\">\n";
    // For i = 1 the value is "&l0;" ten times, 20 characters once expanded; i = 9 completes the
    // chain. The std::to_string temporary lives until the end of the statement, so its c_str()
    // stays valid inside Repeated.
    for (int i = 1; i < 10; ++i)
        dtd += "<!ENTITY l" + QByteArray::number(i) + " \"" +
               Repeated(("&l" + std::to_string(i - 1) + ";").c_str(), 10) + "\">\n";
    dtd += "]>\n";
    return "<?xml version=\"1.0\"?>\n" + dtd +
           "<quorvel-event version=\"3.0\"><event-data><EVENTNAME>&l9;</EVENTNAME></event-data>"
           "</quorvel-event>\n";
}

QUuid HostileGuid(const char* text) {
    return QUuid::fromString(QLatin1String(text));
}

TEST(EventFileHostile, RefusedWithAMessageOrReadWithDefaults) {
    struct Case {
        const char* what;
        QByteArray xml;
        // Empty: the file is refused; else the check of the event read.
        std::function<void(const TQV_Event&)> check;
    };
    const auto room = [](const QByteArray& plan) {
        return "<rooms><room guid=\"40000000-0000-0000-0000-000000000001\" description=\"R\">"
               "<group>" + plan + "</group></room></rooms>\n";
    };
    // The seat stands directly in the room's group, with no table element around it.
    const QByteArray seat = "<seat guid=\"5ea70000-0000-0000-0000-000000000001\" left=\"0\" "
                            "top=\"0\" width=\"30\" height=\"30\"/>";
    // Both guests exist in HostileEvent, so the preference is the one value that can make the
    // reader drop the relation.
    const auto relation = [](const char* pref) {
        return "<guestrelations><guestrelation guest1=\"" + QByteArray(HostileGuestA) +
               "\" guest2=\"" + HostileGuestB + "\" reltype=\"LINK0\" pref=\"" + pref +
               "\"/></guestrelations>\n";
    };
    const Case cases[] = {
        {"billion laughs", BillionLaughs(), {}},
        {"10,000 nested groups",
         HostileEvent(room(Repeated("<object-group>", 10000) + Repeated("</object-group>", 10000))),
         {}},
        {"seat outside a table", HostileEvent(room(seat)),
         [](const TQV_Event& e) {
             // The seat is kept in the plan, but no table owns it.
             ASSERT_EQ(e.RoomList()->Count(), 1);
             EXPECT_EQ(e.RoomList()->GetRoomGroup(0)->GetChildCount(), 1);
         }},
        // A relation of an unknown preference is left out (and logged).
        {"pref 7", HostileEvent(relation("7")),
         [](const TQV_Event& e) { EXPECT_EQ(e.GuestRelationList()->Count(), 0); }},
        {"pref abc", HostileEvent(relation("abc")),
         [](const TQV_Event& e) { EXPECT_EQ(e.GuestRelationList()->Count(), 0); }},
        {"role 5000", HostileEvent("", "role=\"5000\" alternate-role=\"-3\""),
         [](const TQV_Event& e) {
             // A role number outside the known ones must read as 0 without costing the guest. The
             // alternate role of -3 only has to be survived; its value is not checked.
             const TQV_Guest* a = e.GetGuest(HostileGuid(HostileGuestA));
             ASSERT_NE(a, nullptr);
             EXPECT_EQ(a->ERole(), 0);
         }},
        {"malformed GUIDs",
         QByteArray(HostileEvent("<seatings><seat-link seat-id=\"{zz}\" guest-id=\"" +
                                 QByteArray(HostileGuestA) + "\"/></seatings>\n"))
             .replace(HostileGuestB, "b0000000-XXXX-0000-0000")
             .replace("e0000000-0000-0000-0000-00000000000e", "{not a guid}"),
         [](const TQV_Event& e) {
             // The event's id was replaced by text that is no GUID, yet the event read must still
             // carry an id of its own.
             EXPECT_FALSE(e.EEventID().isNull());
             ASSERT_EQ(e.GuestList()->Count(), 2);
             EXPECT_FALSE(e.GuestList()->GetGuest(1)->EGUID().isNull());
             // Guest B lost its id in the file. The id it gets must also differ from guest A's, or
             // lookups by id could find the wrong guest.
             EXPECT_NE(e.GuestList()->GetGuest(1)->EGUID(), e.GuestList()->GetGuest(0)->EGUID());
             // The link names an existing guest, but its seat id "{zz}" is no GUID, so no link may
             // remain.
             EXPECT_EQ(e.RoomSeating()->LinkCount(), 0);
         }},
        {"100 MB in one attribute",
         HostileEvent("<rooms><room description=\"" + QByteArray(100 * 1000 * 1000, 'x') +
                      "\"><group/></room></rooms>\n"),
         [](const TQV_Event& e) {
             ASSERT_EQ(e.RoomList()->Count(), 1);
             // The full 100,000,000 characters must arrive: a long value is neither cut nor
             // refused.
             EXPECT_EQ(e.RoomList()->GetRoom(0)->GetName().size(), 100 * 1000 * 1000);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before the event, so the event is destroyed first at the end of each pass and
        // the next case starts with a new scope.
        EventScope scope;
        QString err;
        std::unique_ptr<TQV_Event> event = ParseEventXML(c.xml, QStringLiteral("bad.qve"), err);
        if (c.check) {
            ASSERT_TRUE(event) << err.toStdString();
            c.check(*event);
        } else {
            // A refusal means a null event together with a message that starts with the file name
            // handed to ParseEventXML and a line number.
            EXPECT_FALSE(event);
            EXPECT_TRUE(err.startsWith("bad.qve, line ")) << err.toStdString();
        }
    }
}

} // namespace
