#pragma once

// A large event built in code, for the benchmarks and the crash tests of the event files: by
// default 5,000 guests, 300 groups of 10, 20,000 relations, 5 rooms of 100 tables with 10
// seats each, and 4,000 seated guests. Needs no test framework.

#include "common/event_services_fake.h"
#include "eventdata/event.h"
#include "eventdata/event_xml_rooms.h"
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
    int Groups = 300;
    int GuestsPerGroup = 10;
    int Relations = 20000;
    int Rooms = 5;
    int TablesPerRoom = 100;
    int SeatsPerTable = 10;
    int Seated = 4000;
};

// The GUID of seat number n (counted over all rooms).
inline QUuid LargeEventSeatGuid(int n) {
    return QUuid(0x5ea70000u + uint(n), 0x1000, 0x2000, 0x30, 0x00, 0, 0, 0, 0, 0, 1);
}

// The event with its data services, installed for as long as the object lives.
class LargeEventScope {
public:
    explicit LargeEventScope(const LargeEventShape& shape = {}) {
        std::vector<TQV_Guest*> guests;
        guests.reserve(size_t(shape.Guests));
        for (int i = 0; i < shape.Guests; ++i) {
            auto guest = std::make_unique<TQV_Guest>(&Event, nullptr);
            guest->FGuestData->SetField(QStringLiteral("FIRSTNAME"),
                                        QStringLiteral("Guest %1").arg(i));
            guest->FGuestData->SetField(QStringLiteral("SURNAME"),
                                        QStringLiteral("Family %1").arg(i % 977));
            guests.push_back(guest.get());
            Event.GuestList()->AddGuest(std::move(guest));
        }
        int next = 0;
        for (int g = 0; g < shape.Groups; ++g) {
            TQV_GuestGroup* group =
                Event.GroupList()->AddGroup(TQV_GuestGroup::CreateEmpty(&Event));
            for (int k = 0; k < shape.GuestsPerGroup && next < shape.Guests; ++k)
                Event.GroupList()->AddGuestToGroup(group->EGUID(), guests[size_t(next++)]);
        }
        const int perGuest =
            shape.Guests > 0 ? (shape.Relations + shape.Guests - 1) / shape.Guests : 0;
        for (int r = 0; r < shape.Relations; ++r) {
            const int from = r / perGuest;
            const int to = (from + 1 + (r % perGuest) * 7) % shape.Guests;
            if (to != from)
                guests[size_t(from)]->AddGuestLink(guests[size_t(to)], TPreference(r % 7 - 3));
        }
        int seat = 0;
        for (int room = 0; room < shape.Rooms; ++room) {
            QByteArray xml = "<room description=\"Hall " + QByteArray::number(room + 1) +
                             "\"><group width=\"6000\" height=\"6000\">";
            for (int t = 0; t < shape.TablesPerRoom; ++t) {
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
            if (!plan) throw std::runtime_error(err.toStdString());
            Event.RoomList()->AddRoomWithPlan(std::move(plan),
                                              QStringLiteral("Hall %1").arg(room + 1));
        }
        for (int i = 0; i < shape.Seated && i < seat && i < shape.Guests; ++i)
            Event.RoomSeating()->AddLink(LargeEventSeatGuid(i), guests[size_t(i)]->EGUID());
    }

    TQV_Event Event;
    FakeEventServices Services{&Event};
};

} // namespace qv::test
