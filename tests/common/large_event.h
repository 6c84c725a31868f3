#pragma once

// A large event built in code, for the event file's benchmarks and its crash-safety test:
// guests with a few fields, guest groups, relations, rooms of rectangular tables of 10 seats
// and seated guests. Needs the table factory (InitPlanObjectUnit or CreateTableFactory) and
// data services whose current event is the one built. No test framework needed.

#include "eventdata/event.h"
#include "eventdata/guest_group_list.h"
#include "eventdata/guest_list.h"
#include "eventdata/guest_relation.h"
#include "eventdata/room_list.h"
#include "eventdata/room_seating.h"
#include "plan/guest.h"
#include "plan/guest_group.h"
#include "plan/room_group.h"
#include "plan/seat.h"
#include "plan/table.h"
#include "plan/table_factory.h"

#include <QString>

#include <memory>

namespace qv::test {

struct TLargeEventSize {
    int Guests = 5000;
    int Groups = 300;
    int Relations = 20000;
    int Rooms = 5;
    int TablesPerRoom = 100; // 10 seats each
    int Seated = 4000;
};

inline void BuildLargeEvent(TQV_Event& event, const TLargeEventSize& size) {
    event.SetField(QStringLiteral("EVENTNAME"), QStringLiteral("Gala of %1 guests").arg(size.Guests));
    std::vector<TQV_GuestGroup*> groups;
    for (int g = 0; g < size.Groups; ++g)
        groups.push_back(event.GroupList()->AddGroup(TQV_GuestGroup::CreateEmpty(&event)));
    std::vector<TQV_Guest*> guests;
    for (int i = 0; i < size.Guests; ++i) {
        auto guest = std::make_unique<TQV_Guest>(&event, nullptr);
        TGenericDataSet* data = guest->FGuestData.get();
        data->SetField(QStringLiteral("FIRSTNAME"), QStringLiteral("Guest%1").arg(i));
        data->SetField(QStringLiteral("LASTNAME"), QStringLiteral("Family & Co %1").arg(i % 977));
        data->SetField(QStringLiteral("CITY"), QStringLiteral("Linz"));
        data->SetField(QStringLiteral("EMAIL"), QStringLiteral("guest%1@example.org").arg(i));
        guests.push_back(guest.get());
        event.GuestList()->AddGuest(std::move(guest));
        if (!groups.empty() && i % 3 != 0)
            event.GroupList()->AddGuestToGroup(groups[size_t(i) % groups.size()]->EGUID(),
                                               guests.back());
    }
    // Each guest relates to the guests 1, 2, 3, ... places after it, until the count is reached.
    for (int r = 0, step = 1; r < size.Relations && size.Guests > 1; ++step)
        for (int i = 0; i < size.Guests && r < size.Relations; ++i, ++r)
            event.GuestRelationList()->SetRelation(guests[size_t(i)]->EGUID(),
                                                   guests[size_t((i + step) % size.Guests)]->EGUID(),
                                                   QStringLiteral("LINK0"),
                                                   TPreference(1 + r % 5));
    std::vector<TQV_Seat*> seats;
    for (int room = 0; room < size.Rooms; ++room) {
        auto plan = std::make_unique<TQV_Group>(QUuid::createUuid(), nullptr,
                                                TGPRect{0, 0, 20 * 320, 20 * 260});
        for (int t = 0; t < size.TablesPerRoom; ++t) {
            std::unique_ptr<TQV_Table> table = TableFactory->CreateRectTable(
                2, 3, 2, 3, 2, 3, QStringLiteral("rctable2"), 0, 0, false);
            table->MoveAbsolute((t % 20) * 320, (t / 20) * 260);
            plan->AddChild(table.release());
        }
        TQV_Group* added =
            event.RoomList()->AddRoomWithPlan(std::move(plan), QStringLiteral("Hall %1").arg(room));
        TQV_SeatList roomseats;
        added->GetSeats(roomseats);
        for (TQV_Seat* s : roomseats) seats.push_back(s);
    }
    for (int i = 0; i < size.Seated && size_t(i) < seats.size() && i < size.Guests; ++i)
        event.RoomSeating()->AddLink(seats[size_t(i)]->EGUID(), guests[size_t(i)]->EGUID());
}

} // namespace qv::test
