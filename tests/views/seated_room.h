#pragma once

// A room as a planner has it on the evening before a wedding: rectangular tables of 10 seats in
// rows, every seat taken by a named guest, and relations between neighbours and across tables.
// Shared by the room view tests (review pictures) and the room view benchmark, so it needs no
// test framework.

#include "common/event_services_fake.h"
#include "eventdata/event.h"
#include "eventdata/guest_list.h"
#include "eventdata/guest_relation.h"
#include "plan/guest.h"
#include "plan/room_group.h"
#include "plan/seat.h"
#include "plan/table.h"
#include "plan/table_factory.h"

#include <memory>

namespace qv::test {

struct TSeatedRoom {
    // Pitch of the tables: 300 x 240 with their seats, and room for the labels between them.
    static constexpr qint32 PitchX = 370, PitchY = 410;

    // tables tables of 10 seats in rows of perRow, every seat with a guest. Needs the table
    // factory (InitPlanObjectUnit) and the drawing resources.
    TSeatedRoom(int tables, int perRow) : Services(&Event) {
        const int rows = (tables + perRow - 1) / perRow;
        Room = std::make_unique<TQV_Group>(nullptr,
                                           TGPRect{0, 0, perRow * PitchX + 100, rows * PitchY + 100});
        static const char* const first[] = {"Anna",  "Ben",    "Clara", "David", "Emma",
                                            "Felix", "Greta",  "Hugo",  "Ida",   "Jonas",
                                            "Karla", "Leon",   "Mia",   "Noah",  "Olivia"};
        static const char* const last[] = {"Berger", "Fischer",  "Hofmann", "Keller",
                                           "Lange",  "Neumann",  "Richter", "Schmitt",
                                           "Vogel",  "Zimmermann von Hohenberg"};
        int n = 0;
        for (int i = 0; i < tables; ++i) {
            std::unique_ptr<TQV_Table> t = TableFactory->CreateRectTable(
                2, 3, 2, 3, 2, 3, QStringLiteral("rctable2"), 0, 0, false);
            t->MoveAbsolute(100 + (i % perRow) * PitchX, 110 + (i / perRow) * PitchY);
            TQV_Table* table = t.get();
            Room->AddChild(t.release());
            Tables.push_back(table);
            TQV_Guest* previous = nullptr;
            for (qint32 s = 0; s < table->GetSeatCount(); ++s, ++n) {
                auto guest = std::make_unique<TQV_Guest>(&Event, nullptr);
                guest->FGuestData->SetField(QStringLiteral("FIRSTNAME"),
                                            QString::fromLatin1(first[n % 15]));
                guest->FGuestData->SetField(QStringLiteral("SURNAME"),
                                            QString::fromLatin1(last[(n / 15) % 10]));
                TQV_Guest* g = guest.get();
                Event.GuestList()->AddGuest(std::move(guest));
                table->GetSeat(s)->setGuestInternal(g);
                if (previous && s % 3 == 1)
                    Event.GuestRelationList()->SetRelation(previous, g, QStringLiteral("LINK"),
                                                           s % 2 ? 5 : -4, false);
                previous = g;
            }
        }
    }

    TQV_Event Event;
    FakeEventServices Services;
    std::unique_ptr<TQV_Group> Room;
    std::vector<TQV_Table*> Tables;
};

} // namespace qv::test
