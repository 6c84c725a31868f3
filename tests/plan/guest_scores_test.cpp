// The seating score update of all guests inside a long command: it lets the window's event
// loop turn whenever it has held the thread for a slice, and gives the plain update's scores.

#include "common/seating_events.h"
#include "plan/guest.h"
#include "plan/plan_services.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>

using namespace qv;
using namespace qv::test;

namespace {

// Holds the window's thread for a whole slice without turning its event loop, as a command's
// own breath may between two of its steps. However slow the machine, every guest then ends a
// slice, so the loop must turn after each.
void HoldThreadForASlice(void*)
{
    QElapsedTimer held;
    held.start();
    while (held.elapsed() < TScoreBreath::kSliceMs) {
    }
}

} // namespace

TEST(GuestScores, TheUpdateInsideACommandTurnsTheEventLoopAndKeepsTheScores)
{
    TSeatingEvent s;
    s.BuildRegular(4, 6, 3, 20, 11);
    const TQV_SeatList seats = s.SeatsOf(s.Room, false);
    for (int i = 0; i < seats.size(); i += 2)
        s.Event.RoomSeating()->SeatGuest(seats[i], s.Guests[size_t(i)]);

    PlanShell().UpdateGuestScores();
    std::vector<float> plain;
    int scored = 0;
    for (const TQV_Guest* g : s.Guests) {
        plain.push_back(g->FGuestScore);
        scored += g->FGuestScore != 0.0f && g->FGuestScore != -100.0f;
    }
    ASSERT_GT(scored, 0); // the fixture has seated guests with relations

    for (TQV_Guest* g : s.Guests)
        g->FGuestScore = 12345.0f;
    int turns = 0;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&turns] { ++turns; });
    ticker.start();
    {
        const TScoreBreath breath(HoldThreadForASlice, nullptr);
        PlanShell().UpdateGuestScores();
    }
    ticker.stop();
    // The loop turned after every guest, not only at the end.
    EXPECT_GE(turns, int(s.Guests.size())) << s.Guests.size() << " guests";
    for (size_t i = 0; i < s.Guests.size(); ++i)
        EXPECT_EQ(std::memcmp(&plain[i], &s.Guests[i]->FGuestScore, sizeof(float)), 0)
            << i << ": " << plain[i] << " " << s.Guests[i]->FGuestScore;
}
