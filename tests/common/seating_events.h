#pragma once

// Events for the automatic seating: a room of tables with seats, guests with roles and
// relations, seats taken before the run. Random ones for comparing the seater with the
// reference, a regular one for the benchmark. Shared by the tests and the benchmark, so it
// needs no test framework.

#include "common/event_services_fake.h"
#include "eventdata/event.h"
#include "eventdata/guest_list.h"
#include "eventdata/guest_relation.h"
#include "eventdata/role.h"
#include "eventdata/room_seating.h"
#include "eventdata/ticketing.h"
#include "foundation/graphics_resources.h"
#include "plan/guest.h"
#include "plan/qv_object.h"
#include "plan/seat.h"

#include <QList>

#include <memory>
#include <random>
#include <vector>

namespace qv::test {

class TSeatingRoom : public TQV_Object {
public:
    TSeatingRoom() : TQV_Object(qvGroup, nullptr, {0, 0, 20000, 20000}) {}
};

class TSeatingTable : public TQV_Object {
public:
    TSeatingTable(TQV_Object* parent, const TGPRect& r) : TQV_Object(qvTable, parent, r) {}
    bool IsTable() const override { return true; }
};

// An open event with the role tree 0 > 10 > 20, a room and a second room ("Other").
class TSeatingEvent {
public:
    TSeatingEvent()
    {
        InitGraphicsResources();
        TQV_RoleList* roles = Services.Roles.RoleList();
        roles->AddRole(0, QStringLiteral("all"), false, {})->AddMemberRole(10);
        roles->AddRole(10, QStringLiteral("ten"), false, {})->AddMemberRole(20);
        roles->AddRole(20, QStringLiteral("twenty"), false, {});
        Services.Roles.ResolveRoleConfig();
    }

    TQV_Guest* AddGuest(const QString& name, TRoleID role = 0)
    {
        auto guest = std::make_unique<TQV_Guest>(&Event, nullptr);
        guest->FGuestData->SetField(QStringLiteral("FIRSTNAME"), name);
        guest->FRoleID = role;
        TQV_Guest* g = guest.get();
        Event.GuestList()->AddGuest(std::move(guest));
        Guests.push_back(g);
        return g;
    }
    TSeatingTable* AddTable(TQV_Object* room, int x, int y)
    {
        return new TSeatingTable(room, {x, y, 400, 140});
    }
    // A 60 by 60 seat of the table (or room) at (x, y), filed in the event's seat index.
    TQV_Seat* AddSeat(TQV_Object* parent, int x, int y, TSeatRole role = -1)
    {
        TQV_Seat* seat = TQV_Seat::CreateSeat(parent, {x, y, 60, 60}, soTopOfTable, slpTop, false);
        TSeatSettings settings = seat->Settings();
        settings.SeatRole = role;
        seat->SetSettings(settings);
        Event.RoomSeating()->AddSeatList({seat});
        return seat;
    }
    void Relate(const TQV_Guest* a, const TQV_Guest* b, const QString& type, int pref)
    {
        Event.GuestRelationList()->SetRelation(a->EGUID(), b->EGUID(), type, TPreference(pref));
    }
    // The seats of the room, the role seats only when asked.
    TQV_SeatList SeatsOf(const TQV_Object& room, bool roleSeatsOnly) const
    {
        TQV_SeatList all;
        room.GetSeats(all);
        TQV_SeatList result;
        for (TQV_Seat* seat : all)
            if (!roleSeatsOnly || seat->ESeatRole() >= 1)
                result.append(seat);
        return result;
    }
    // Who sits on each seat of the room.
    QList<TQV_Guest*> Occupants(const TQV_Object& room) const
    {
        QList<TQV_Guest*> result;
        for (const TQV_Seat* seat : SeatsOf(room, false))
            result.append(seat->GetGuest());
        return result;
    }

    // A random event of about `seats` seats (several per table, some free-standing), guests
    // with roles, cancellations and printed tickets, 0 to 10 relations per guest (plain and
    // escort, preferences -6..6), hidden, blocked and role seats, and guests already seated in
    // the room and in the other room. ToSeat: a random part of the guests in random order.
    void BuildRandom(std::mt19937& rng, int seats)
    {
        const auto chance = [&rng](int percent) {
            return std::uniform_int_distribution<int>(0, 99)(rng) < percent;
        };
        const auto pick = [&rng](int lo, int hi) {
            return std::uniform_int_distribution<int>(lo, hi)(rng);
        };
        int made = 0;
        int tables = 0;
        while (made < seats) {
            if (chance(5)) {
                AddSeat(&Room, pick(0, 4000), pick(0, 4000), chance(20) ? 10 : -1);
                ++made;
                continue;
            }
            TSeatingTable* table = AddTable(&Room, (tables % 8) * pick(450, 700),
                                            (tables / 8) * pick(250, 600));
            ++tables;
            const int count = std::min(pick(1, 12), seats - made);
            for (int k = 0; k < count; ++k) {
                const int roll = pick(0, 99);
                const TSeatRole role = roll < 8 ? 10 : roll < 13 ? 20 : roll < 15 ? 99 : -1;
                TQV_Seat* seat = AddSeat(table, (k % 6) * 60, (k / 6) * 80, role);
                TSeatFlagSet flags;
                if (chance(4))
                    flags.Include(sfHidden);
                if (chance(4))
                    flags.Include(sfBlocked);
                seat->SetSeatFlags(flags);
            }
            made += count;
        }
        for (int k = 0; k < 5; ++k)
            AddSeat(&Other, k * 60, 0);
        Room.CalcCenterPoints();
        Other.CalcCenterPoints();

        const int guests = std::max(1, seats * pick(30, 130) / 100);
        for (int i = 0; i < guests; ++i) {
            const int roll = pick(0, 99);
            TQV_Guest* g = AddGuest(QStringLiteral("G%1").arg(i), roll < 20 ? 10 : roll < 30 ? 20 : 0);
            if (chance(3))
                g->SetGuestState(csCancelled);
            if (chance(3))
                Event.Ticketing()->TicketPrinted(g);
        }
        for (TQV_Guest* g : Guests) {
            const int relations = pick(0, 10);
            for (int k = 0; k < relations; ++k) {
                const TQV_Guest* other = Guests[size_t(pick(0, guests - 1))];
                if (other == g)
                    continue;
                const int roll = pick(0, 99);
                const QString type = roll < 7    ? QStringLiteral("ESCORT0")
                                     : roll < 10 ? QStringLiteral("escorts1")
                                                 : QStringLiteral("LINK%1").arg(k);
                Relate(g, other, type, pick(-6, 6));
            }
        }
        const TQV_SeatList roomSeats = SeatsOf(Room, false);
        for (TQV_Seat* seat : roomSeats)
            if (chance(10)) {
                TQV_Guest* g = Guests[size_t(pick(0, guests - 1))];
                if (g->GetSeat() == nullptr)
                    Event.RoomSeating()->SeatGuest(seat, g);
            }
        for (TQV_Seat* seat : SeatsOf(Other, false)) {
            TQV_Guest* g = Guests[size_t(pick(0, guests - 1))];
            if (g->GetSeat() == nullptr)
                Event.RoomSeating()->SeatGuest(seat, g);
        }
        const int share = pick(50, 100);
        for (TQV_Guest* g : Guests)
            if (chance(share))
                ToSeat.append(g);
        std::shuffle(ToSeat.begin(), ToSeat.end(), rng);
    }

    // tables x perTable seats in rows of tables, every guest with `relations` relations to
    // guests near it in the list (positive mostly), `escortPercent` of them with an escort,
    // every fifth seat of every other table a role seat and every tenth guest with a role.
    // Every guest is to be seated.
    void BuildRegular(int tables, int perTable, int relations, int escortPercent, unsigned seed)
    {
        std::mt19937 rng(seed);
        for (int t = 0; t < tables; ++t) {
            TSeatingTable* table = AddTable(&Room, (t % 10) * 600, (t / 10) * 400);
            for (int k = 0; k < perTable; ++k)
                AddSeat(table, (k % 5) * 60, (k / 5) * 80, t % 2 == 0 && k % 5 == 0 ? 10 : -1);
        }
        Room.CalcCenterPoints();
        const int guests = tables * perTable;
        for (int i = 0; i < guests; ++i)
            AddGuest(QStringLiteral("G%1").arg(i), i % 10 == 0 ? 20 : 0);
        std::uniform_int_distribution<int> near(-30, 30);
        std::uniform_int_distribution<int> pref(-3, 6);
        std::uniform_int_distribution<int> percent(0, 99);
        for (int i = 0; i < guests; ++i) {
            int added = 0;
            if (percent(rng) < escortPercent) {
                Relate(Guests[size_t(i)], Guests[size_t((i + 1) % guests)], QStringLiteral("ESCORT0"), 5);
                ++added;
            }
            while (added < relations) {
                const int j = ((i + near(rng)) % guests + guests) % guests;
                if (j == i)
                    continue;
                Relate(Guests[size_t(i)], Guests[size_t(j)], QStringLiteral("LINK%1").arg(added),
                       pref(rng));
                ++added;
            }
        }
        for (TQV_Guest* g : Guests)
            ToSeat.append(g);
    }

    TQV_Event Event;
    FakeEventServices Services{&Event};
    TSeatingRoom Room;
    TSeatingRoom Other;
    std::vector<TQV_Guest*> Guests;
    QList<TQV_Guest*> ToSeat;
};

} // namespace qv::test
