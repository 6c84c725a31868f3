/*
 * Fills one event from a set of counts, in an order where later steps lean on earlier ones:
 * guests, groups, relations, room plans and last the seating. Guests and seats are known by their
 * running number, so groups, links and seats are worked out by arithmetic, and the same shape
 * gives the same data apart from ids the event classes make themselves. The constructor of the
 * scope does all the work; its data services occupy a global slot, so one scope may live at a
 * time.
 */
#pragma once

// A large event built in code, for the benchmarks and the crash tests of the event files: by
// default 5,000 guests, 300 groups of 10, 20,000 relations, 5 rooms of 100 tables with 10
// seats each, and 4,000 seated guests. Guests have a first name and a surname, or, with
// `FullGuests`, the 23 fields of a guest list as planners keep it (address, contact, menu,
// drink, states, roles, remarks). Needs no test framework.

#include "common/event_services_fake.h"
#include "eventdata/event.h"
#include "eventdata/event_xml_rooms.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/guest_group_list.h"
#include "eventdata/guest_list.h"
#include "eventdata/room_list.h"
#include "eventdata/room_seating.h"
#include "plan/guest.h"
#include "plan/guest_group.h"
#include "plan/room_group.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <memory>
#include <stdexcept>
#include <vector>

namespace qv::test {

struct LargeEventShape {
    int Guests = 5000;
    // Groups take guests in order until none are left. By default 300 * 10 = 3000 guests are
    // grouped and the other 2000 have no group.
    int Groups = 300;
    int GuestsPerGroup = 10;
    int Relations = 20000;
    int Rooms = 5;
    int TablesPerRoom = 100;
    int SeatsPerTable = 10;
    // An upper limit: no more guests are seated than there are seats or guests. The default rooms
    // have 5 * 100 * 10 = 5000 seats, so 1000 stay free.
    int Seated = 4000;
    // 23 fields per guest instead of two.
    bool FullGuests = false;
};

// The 21 further fields of a full guest, i of the event's guests.
inline void FillFullGuest(TGenericDataSet& data, int i) {
    // The moduli used below repeat the lengths of these arrays, so a changed array needs its
    // modulus changed too. All values follow from i: guest 10 is born 1960-11-11, has zip code
    // 10370 and lives in Hamburg, Österreich, since city and country cycle independently. Days
    // stop at 28 so that each month has them.
    static const char* const titles[] = {"", "Dr.", "", "Prof.", ""};
    static const char* const genders[] = {"Mr", "Ms", "Mr", "Ms", "Other"};
    static const char* const cities[] = {"Berlin", "Wien", "Zürich", "Hamburg", "Graz", "München", "Köln"};
    static const char* const countries[] = {"Deutschland", "Österreich", "Schweiz"};
    static const char* const menus[] = {"Standard", "Vegetarian", "Vegan", "Children"};
    static const char* const drinks[] = {"Standard", "Non-alcoholic", "Wine"};
    static const char* const roles[] = {"", "", "", "Trauzeuge", "Familie", "Kollege", "", "Redner"};
    const auto set = [&data](const char* field, const QString& value) { data.SetField(QLatin1String(field), value); };
    // The texts hold umlauts, so they are read as UTF-8; the field names are plain ASCII and go
    // through QLatin1String.
    const auto text = [](const char* value) { return QString::fromUtf8(value); };
    set("TITLE2", text(titles[i % 5]));
    set("SECONDNAME", i % 3 == 0 ? QStringLiteral("Maria") : QString());
    set("GENDER", text(genders[i % 5]));
    set("BTHDAT", QStringLiteral("19%1-%2-%3").arg(50 + i % 50).arg(1 + i % 12, 2, 10, QChar(u'0')).arg(1 + i % 28, 2, 10, QChar(u'0')));
    set("STREET", QStringLiteral("Lindenweg %1").arg(i % 120 + 1));
    set("ZIPCODE", QString::number(10000 + (i * 37) % 80000));
    set("CITY", text(cities[(i / 3) % 7]));
    set("COUNTRY", text(countries[(i / 7) % 3]));
    set("PHONE", QStringLiteral("+49 30 %1").arg(5550000 + i));
    set("EMAIL", QStringLiteral("guest%1@example.org").arg(i));
    set("EVENTROLE", text(roles[i % 8]));
    set("INVITED", i % 5 != 4 ? QStringLiteral("1") : QStringLiteral("0"));
    set("CONFIRMED", i % 4 == 0 ? QStringLiteral("0") : QStringLiteral("1"));
    set("CANCELLED", i % 29 == 0 ? QStringLiteral("1") : QStringLiteral("0"));
    set("MENUE", text(menus[i % 4]));
    set("DRINK", text(drinks[i % 3]));
    set("SEATAUTH", i % 11 == 0 ? QStringLiteral("FIXED") : QString());
    set("SYMNAME", QStringLiteral("G%1").arg(i));
    set("PERINF", i % 6 == 0 ? QStringLiteral("Rollstuhl, Platz am Gang") : QString());
    set("NAME2", i % 9 == 0 ? QStringLiteral("c/o Agentur Nord") : QString());
    set("REMARK", QStringLiteral("Tischwunsch %1").arg(i % 31));
}

// The GUID of seat number n (counted over all rooms).
inline QUuid LargeEventSeatGuid(int n) {
    // Only the first 32 bits vary, so different n give different GUIDs, and the seating can
    // compute a seat's GUID again instead of keeping a list. Seat 10 is
    // 5ea7000a-1000-2000-3000-000000000001.
    return QUuid(0x5ea70000u + uint(n), 0x1000, 0x2000, 0x30, 0x00, 0, 0, 0, 0, 0, 1);
}

// The event with its data services, installed for as long as the object lives.
class LargeEventScope {
public:
    explicit LargeEventScope(const LargeEventShape& shape = {}) {
        // Plain pointers to guests that the event's list owns, with guest i at index i. The later
        // steps find their guests here.
        std::vector<TQV_Guest*> guests;
        guests.reserve(size_t(shape.Guests));
        for (int i = 0; i < shape.Guests; ++i) {
            auto guest = std::make_unique<TQV_Guest>(&Event, nullptr);
            guest->FGuestData->SetField(QStringLiteral("FIRSTNAME"),
                                        QStringLiteral("Guest %1").arg(i));
            // Surnames repeat every 977 guests: guests 0 and 977 are both "Family 0".
            guest->FGuestData->SetField(QStringLiteral("SURNAME"),
                                        QStringLiteral("Family %1").arg(i % 977));
            if (shape.FullGuests) FillFullGuest(*guest->FGuestData, i);
            // The pointer is taken before the move, which leaves the unique_ptr empty.
            guests.push_back(guest.get());
            Event.GuestList()->AddGuest(std::move(guest));
        }
        // Runs on across the groups, so no guest gets into two of them. If the guests run out, the
        // remaining groups are still made, but empty.
        int next = 0;
        for (int g = 0; g < shape.Groups; ++g) {
            TQV_GuestGroup* group =
                Event.GroupList()->AddGroup(TQV_GuestGroup::CreateEmpty(&Event));
            for (int k = 0; k < shape.GuestsPerGroup && next < shape.Guests; ++k)
                Event.GroupList()->AddGuestToGroup(group->EGUID(), guests[size_t(next++)]);
        }
        // Rounded up, so that r / perGuest stays below the number of guests: 20000 relations give
        // 4 per guest, 20001 give 5.
        const int perGuest =
            shape.Guests > 0 ? (shape.Relations + shape.Guests - 1) / shape.Guests : 0;
        for (int r = 0; r < shape.Relations; ++r) {
            const int from = r / perGuest;
            // Each guest links to those 1, 8, 15 and so on places further, wrapping at the end.
            // For r = 5 with 4 per guest, guest 1 links to guest 9 with preference 5 % 7 - 3 = 2;
            // preferences run from -3 to 3.
            const int to = (from + 1 + (r % perGuest) * 7) % shape.Guests;
            // In a small event the wrap can lead back to the guest itself. That link is left out,
            // so fewer relations than asked for may result.
            if (to != from)
                guests[size_t(from)]->AddGuestLink(guests[size_t(to)], TPreference(r % 7 - 3));
        }
        // Not reset per room, which keeps the seat GUIDs unique over the event. After the loop it
        // holds the total number of seats.
        int seat = 0;
        for (int room = 0; room < shape.Rooms; ++room) {
            QByteArray xml = "<room description=\"Hall " + QByteArray::number(room + 1) +
                             "\"><group width=\"6000\" height=\"6000\">";
            for (int t = 0; t < shape.TablesPerRoom; ++t) {
                // Ten tables to a row, 500 apart: table 37 stands at left 3600, top 1600. Twelve
                // rows, or 120 tables, fit the group's height of 6000.
                const int left = 100 + (t % 10) * 500;
                const int top = 100 + (t / 10) * 500;
                xml += "<table left=\"" + QByteArray::number(left) + "\" top=\"" +
                       QByteArray::number(top) + "\" width=\"400\" height=\"100\" shape=\"RECT\">";
                for (int s = 0; s < shape.SeatsPerTable; ++s, ++seat)
                    xml += "<seat guid=\"" +
                           LargeEventSeatGuid(seat).toString(QUuid::WithoutBraces).toLatin1() +
                           "\" left=\"" + QByteArray::number(s * 40) +
                           "\" top=\"0\" width=\"30\" height=\"30\"/>";
                xml += "</table>";
            }
            xml += "</group></room>";
            QString err;
            std::unique_ptr<TQV_Group> plan = ParseRoomXML(xml, modeLoad, err);
            // A throwing constructor still destroys its finished members, so the data services are
            // uninstalled again.
            if (!plan) throw std::runtime_error(err.toStdString());
            Event.RoomList()->AddRoomWithPlan(std::move(plan),
                                              QStringLiteral("Hall %1").arg(room + 1));
        }
        // Guest i takes seat i, so the rooms fill in order: by default the first four are full and
        // Hall 5 stays empty.
        for (int i = 0; i < shape.Seated && i < seat && i < shape.Guests; ++i)
            Event.RoomSeating()->AddLink(LargeEventSeatGuid(i), guests[size_t(i)]->EGUID());
    }

    // Must stand before Services, which keeps a pointer to it and is thus destroyed first.
    TQV_Event Event;
    FakeEventServices Services{&Event};
};

} // namespace qv::test
