// The automatic seating: distance bands, the relation matrix with escorts, the placement
// rules, the role pass, Stop and Abort, the busy event, and the same result as the literal
// algorithm on random events.

#include "common/recording_log_sink.h"
#include "common/scripted_prompts.h"
#include "common/seating_events.h"
#include "common/seating_reference.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/guest_seater.h"
#include "eventdata/seating_progress.h"

#include <QHash>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

using namespace qv;
using namespace qv::test;

namespace {

// One table of `count` seats in a row, one seat width apart.
struct SeatingRow : TSeatingEvent {
    explicit SeatingRow(int count)
    {
        TSeatingTable* table = AddTable(&Room, 0, 0);
        for (int k = 0; k < count; ++k)
            Seats.append(AddSeat(table, k * 60, 0));
        Room.CalcCenterPoints();
    }
    int SeatOf(const TQV_Guest* g) const { return Seats.indexOf(g->GetSeat()); }
    TQV_SeatList Seats;
};

bool SeatingSameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

TEST(AutoSeating, DistanceBandsAndTheirSettings)
{
    const struct {
        int pref;
        float d;
        float score;
    } cases[] = {
        {6, 1.5f, 1},   {6, 2.0f, 0},   {6, 2.5f, -1}, {6, 40, -1},
        {-4, 20, -1},   {-4, 30, 0},    {-4, 40, 1},   {-2, 5, -1}, // the jump lies at 5, not 4
        {-2, 5.01f, 1}, {0, 1e7f, 1},   {1, 3000, 1 - 2 * (3000 - 90) / (100000.0f - 90)},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(SeatingDistanceTables.Score(c.pref, c.d), c.score)
            << c.pref << " at " << c.d;

    // The seater reads its bounds from the system settings, apart from the relation score.
    const TSeatingDistanceTables saved = SeatingDistanceTables;
    const TPreferenceTable relationMin = PreferenceDistanceMin;
    TGenericDataSet system;
    system.SetField(QStringLiteral("DELTA_MIN_POS_6"), QStringLiteral("2,0"));
    system.SetField(QStringLiteral("DELTA_MAX_NEG_2"), QStringLiteral("x"));
    LoadSeatingDistanceSettings(system);
    EXPECT_EQ(SeatingDistanceTables.Min[12], 2.0f);
    EXPECT_EQ(SeatingDistanceTables.Max[4], 4.0f); // unreadable: kept
    EXPECT_EQ(SeatingDistanceTables.Score(6, 2.0f), 1.0f);
    EXPECT_EQ(PreferenceDistanceMin, relationMin);
    SeatingDistanceTables = saved;
}

TEST(AutoSeating, RelationMatrixKeepsEveryPreferenceAndTheEscortOffset)
{
    TSeatingEvent s;
    TQV_Guest* a = s.AddGuest(QStringLiteral("A"));
    TQV_Guest* b = s.AddGuest(QStringLiteral("B"));
    TQV_Guest* c = s.AddGuest(QStringLiteral("C"));
    TQV_Guest* d = s.AddGuest(QStringLiteral("D"));
    TQV_Guest* e = s.AddGuest(QStringLiteral("E"));
    s.Relate(a, b, QStringLiteral("LINK0"), 6);
    s.Relate(a, c, QStringLiteral("LINK1"), -6);
    s.Relate(a, d, QStringLiteral("ESCORT0"), 0);
    s.Relate(b, e, QStringLiteral("escorts1"), -6);
    s.Relate(e, c, QStringLiteral("ESCORTS2"), 6);

    TRelMatrix m;
    QList<TQV_Guest*> all(s.Guests.begin(), s.Guests.end());
    m.FillFromList(all, nullptr, s.Event.GuestRelationList());
    // Every preference reads back as itself, escort or not.
    EXPECT_EQ(m.GetRelation(a, b), 6);
    EXPECT_EQ(m.GetRelation(a, c), -6);
    EXPECT_EQ(m.GetRelation(a, d), 0);
    EXPECT_EQ(m.GetRelation(b, e), -6);
    EXPECT_EQ(m.GetRelation(e, c), 6);
    EXPECT_EQ(m.GetRelation(b, a), 0);
    // Ranks weigh escorts 10 further from 0.
    EXPECT_EQ(m.GetGuestRank(a).PositiveRank, 6 + 10);
    EXPECT_EQ(m.GetGuestRank(a).NegativeRank, -6);
    EXPECT_EQ(m.GetGuestRank(a).TotalRank, 3);
    EXPECT_EQ(m.GetGuestRank(e).PositiveRank, 16);
    EXPECT_EQ(m.GetGuestRank(e).NegativeRank, -16);
    // The escort comes first; a negative escort is never pulled in.
    QList<TQV_Guest*> partners;
    EXPECT_EQ(m.GetRelatedGuests(a, partners), 2);
    EXPECT_EQ(partners, (QList<TQV_Guest*>{d, b}));
    m.GetRelatedGuests(b, partners);
    EXPECT_EQ(partners, (QList<TQV_Guest*>{a}));
    // Without relations only the listed guests are partners.
    const QList<TQV_Guest*> listed{a, c};
    m.FillFromList(all, &listed, s.Event.GuestRelationList());
    m.GetRelatedGuests(a, partners);
    EXPECT_TRUE(partners.isEmpty());
    m.GetRelatedGuests(e, partners);
    EXPECT_EQ(partners, (QList<TQV_Guest*>{c}));
}

TEST(AutoSeating, PartnerIsPulledInOnlyWithRelations)
{
    for (const bool withRelations : {true, false}) {
        SeatingRow s(4);
        TQV_Guest* a = s.AddGuest(QStringLiteral("A"));
        TQV_Guest* p = s.AddGuest(QStringLiteral("P"));
        s.Relate(a, p, QStringLiteral("LINK0"), 5);
        QList<TQV_Guest*> list{a};
        EXPECT_EQ(AutoSeatGuests(&s.Room, list, withRelations, false), 4);
        EXPECT_EQ(s.SeatOf(a), 0);
        EXPECT_EQ(s.SeatOf(p), withRelations ? 1 : -1) << withRelations;
    }
}

TEST(AutoSeating, EscortedGuestsGoFirstAndTheirEscortsWithThem)
{
    SeatingRow s(6);
    TQV_Guest* l = s.AddGuest(QStringLiteral("L"));
    TQV_Guest* x = s.AddGuest(QStringLiteral("X"));
    TQV_Guest* e = s.AddGuest(QStringLiteral("E"));
    TQV_Guest* escort = s.AddGuest(QStringLiteral("S"));
    TQV_Guest* n = s.AddGuest(QStringLiteral("N"));
    TQV_Guest* far = s.AddGuest(QStringLiteral("F"));
    s.Relate(l, x, QStringLiteral("LINK0"), 5);
    s.Relate(e, escort, QStringLiteral("ESCORT0"), 0);
    s.Relate(n, far, QStringLiteral("ESCORT0"), -3);
    QList<TQV_Guest*> list{l, n, e};
    AutoSeatGuests(&s.Room, list, true, false, nullptr, 1);
    EXPECT_EQ(list, (QList<TQV_Guest*>{e, l, n}));
    // E first on the start seat, its escort on the first free seat (a preference of 0 scores
    // nothing), then L with X beside it, then N without its negative escort.
    EXPECT_EQ(s.SeatOf(e), 0);
    EXPECT_EQ(s.SeatOf(escort), 1);
    EXPECT_EQ(s.SeatOf(l), 2);
    EXPECT_EQ(s.SeatOf(x), 3);
    EXPECT_EQ(s.SeatOf(n), 4);
    EXPECT_EQ(far->GetSeat(), nullptr);
}

TEST(AutoSeating, RoleSeatsAreFilledInTheirOwnPassFirst)
{
    for (const bool roleFirst : {true, false}) {
        TSeatingEvent s;
        TSeatingTable* table = s.AddTable(&s.Room, 0, 0);
        TQV_Seat* plain0 = s.AddSeat(table, 0, 0);
        TQV_Seat* role = s.AddSeat(table, 60, 0, 10);
        s.AddSeat(table, 120, 0);
        s.Room.CalcCenterPoints();
        TQV_Guest* p = s.AddGuest(QStringLiteral("P"));
        TQV_Guest* r = s.AddGuest(QStringLiteral("R"), 20);
        QList<TQV_Guest*> list{p, r};
        const int trials = AutoSeatGuests(&s.Room, list, true, roleFirst);
        // The role pass has one trial and seats R; the plain pass has the two other seats.
        EXPECT_EQ(trials, roleFirst ? 1 + 2 : 3);
        EXPECT_EQ(r->GetSeat(), role);
        // Without the role pass the role fit makes the trial that puts R there win.
        EXPECT_EQ(p->GetSeat(), plain0);
    }
}

// A guest the role pass seats on a role seat brings its escort in the pass over all seats, to
// the free seat beside it.
TEST(AutoSeating, AGuestSeatedInTheRolePassBringsItsEscortInTheNextPass)
{
    TSeatingEvent s;
    TSeatingTable* table = s.AddTable(&s.Room, 0, 0);
    TQV_Seat* far = s.AddSeat(table, 0, 0);
    TQV_Seat* role = s.AddSeat(table, 240, 0, 10);
    TQV_Seat* beside = s.AddSeat(table, 300, 0);
    s.Room.CalcCenterPoints();
    TQV_Guest* r = s.AddGuest(QStringLiteral("R"), 20);
    TQV_Guest* escort = s.AddGuest(QStringLiteral("E"));
    s.Relate(r, escort, QStringLiteral("ESCORT0"), 5);
    QList<TQV_Guest*> list{r};
    AutoSeatGuests(&s.Room, list, true, true);
    EXPECT_EQ(r->GetSeat(), role);
    EXPECT_EQ(escort->GetSeat(), beside);
    EXPECT_EQ(far->GetGuest(), nullptr);
}

TEST(AutoSeating, StopAppliesTheBestSoFarAbortNothingAndTheNextRunStartsAfresh)
{
    // A dislikes B: the trials that put them at different tables score best, the farthest
    // pair (A on the second table's far seat, B on the first's) best of all.
    SeatingRow s(0);
    TSeatingTable* t1 = s.AddTable(&s.Room, 0, 0);
    TSeatingTable* t2 = s.AddTable(&s.Room, 1000, 0);
    TQV_SeatList seats{s.AddSeat(t1, 0, 0), s.AddSeat(t1, 60, 0), s.AddSeat(t2, 0, 0),
                       s.AddSeat(t2, 60, 0)};
    s.Room.CalcCenterPoints();
    TQV_Guest* a = s.AddGuest(QStringLiteral("A"));
    TQV_Guest* b = s.AddGuest(QStringLiteral("B"));
    s.Relate(a, b, QStringLiteral("LINK0"), -5);

    enum Request { None, Stop, Abort };
    const struct {
        Request request;
        int trials;
        int seatA; // -1: not seated
        int seatB;
    } cases[] = {{Stop, 1, 0, 1}, {Abort, 1, -1, -1}, {None, 4, 3, 0}};
    TSeatingProgress progress;
    for (const auto& c : cases) {
        s.Event.RoomSeating()->UnseatGuest(a);
        s.Event.RoomSeating()->UnseatGuest(b);
        progress.SetTrialHook([&progress, &c](int) {
            if (c.request == Stop)
                progress.RequestStop();
            if (c.request == Abort)
                progress.RequestAbort();
        });
        QList<TQV_Guest*> list{a, b};
        // A request in the role pass ends the run there: the plain pass does not run.
        EXPECT_EQ(AutoSeatGuests(&s.Room, list, true, false, &progress, 1), c.trials);
        EXPECT_EQ(seats.indexOf(a->GetSeat()), c.seatA) << c.request;
        EXPECT_EQ(seats.indexOf(b->GetSeat()), c.seatB) << c.request;
        EXPECT_TRUE(progress.IsFinished());
        EXPECT_EQ(progress.StopRequested(), c.request == Stop);
    }
}

TEST(AutoSeating, ARequestInTheRolePassSkipsThePlainPass)
{
    SeatingRow s(3);
    TSeatSettings settings = s.Seats[0]->Settings();
    settings.SeatRole = 10;
    s.Seats[0]->SetSettings(settings);
    TQV_Guest* r = s.AddGuest(QStringLiteral("R"), 10);
    TQV_Guest* p = s.AddGuest(QStringLiteral("P"));
    TSeatingProgress progress;
    progress.SetTrialHook([&progress](int) { progress.RequestStop(); });
    QList<TQV_Guest*> list{r, p};
    EXPECT_EQ(AutoSeatGuests(&s.Room, list, true, true, &progress), 1);
    EXPECT_EQ(s.SeatOf(r), 0);
    EXPECT_EQ(p->GetSeat(), nullptr);
    EXPECT_EQ(progress.Pass(), 1);
}

TEST(AutoSeating, FullRoomPrintedTicketsAndGuestsSeatedElsewhere)
{
    SeatingRow s(3);
    TQV_Seat* elsewhere = s.AddSeat(&s.Other, 0, 0);
    TQV_Seat* elsewhere2 = s.AddSeat(&s.Other, 60, 0);
    TQV_Guest* moved = s.AddGuest(QStringLiteral("M"));
    TQV_Guest* printed = s.AddGuest(QStringLiteral("T"));
    TQV_Guest* printedFree = s.AddGuest(QStringLiteral("U"));
    TQV_Guest* fixed = s.AddGuest(QStringLiteral("K"));
    s.Event.RoomSeating()->SeatGuest(elsewhere, moved);
    s.Event.RoomSeating()->SeatGuest(elsewhere2, printed);
    s.Event.RoomSeating()->SeatGuest(s.Seats[1], fixed);
    s.Event.Ticketing()->TicketPrinted(printed);
    s.Event.Ticketing()->TicketPrinted(printedFree);
    QList<TQV_Guest*> list{printed, printedFree, fixed, moved};
    EXPECT_EQ(AutoSeatGuests(&s.Room, list, true, false), 2);
    EXPECT_EQ(printed->GetSeat(), elsewhere2);
    EXPECT_EQ(printedFree->GetSeat(), nullptr);
    EXPECT_EQ(s.SeatOf(fixed), 1);
    EXPECT_EQ(s.SeatOf(moved), 0);
    EXPECT_EQ(elsewhere->GetGuest(), nullptr);

    // Every seat taken: no trial, no change, the run ends.
    TQV_Guest* last = s.AddGuest(QStringLiteral("L"));
    s.Event.RoomSeating()->SeatGuest(s.Seats[2], last);
    const QList<TQV_Guest*> before = s.Occupants(s.Room);
    TSeatingProgress progress;
    QList<TQV_Guest*> again{s.AddGuest(QStringLiteral("N"))};
    EXPECT_EQ(AutoSeatGuests(&s.Room, again, true, true, &progress), 0);
    EXPECT_EQ(s.Occupants(s.Room), before);
    EXPECT_TRUE(progress.IsFinished());
}

TEST(AutoSeating, TheEventIsBusyAndTheWindowLoopRunsWhileSeating)
{
    TSeatingEvent s;
    s.BuildRegular(3, 4, 2, 10, 7);
    TSeatingProgress progress;
    std::atomic<bool> checked{false};
    // The first trial waits until the model's thread has looked at the event.
    progress.SetTrialHook([&checked](int) {
        for (int i = 0; i < 500 && !checked.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    bool busy = false;
    int second = -1;
    QList<TQV_Guest*> occupantsDuring;
    QTimer::singleShot(0, [&] {
        busy = s.Event.IsBusy();
        const QList<TQV_Guest*> before = s.Occupants(s.Room);
        QList<TQV_Guest*> list = s.ToSeat;
        second = AutoSeatGuests(&s.Room, list, true, false);
        occupantsDuring = s.Occupants(s.Room);
        EXPECT_EQ(occupantsDuring, before);
        checked.store(true);
    });
    QList<TQV_Guest*> list = s.ToSeat;
    EXPECT_EQ(AutoSeatGuests(&s.Room, list, true, true, &progress, 2), 12);
    EXPECT_TRUE(checked.load());
    EXPECT_TRUE(busy);
    EXPECT_EQ(second, 0); // refused while the first run works
    EXPECT_FALSE(s.Event.IsBusy());
    EXPECT_EQ(s.Event.SeatedCount(), 12);
}

TEST(AutoSeating, AChangeOfTheEventDuringTheRunIsNotOverwritten)
{
    // Every action that changes the event refuses while it is busy; should one slip through,
    // the run's result is dropped with a log line instead of overwriting the change.
    SeatingRow s(3);
    TQV_Guest* a = s.AddGuest(QStringLiteral("A"));
    TRecordingSink sink;
    TQVLogger::SetLogSink(&sink);
    TSeatingProgress progress;
    std::atomic<bool> changed{false};
    progress.SetTrialHook([&changed](int) {
        for (int i = 0; i < 500 && !changed.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    QTimer::singleShot(0, [&] {
        s.Event.SetEModified(true);
        changed.store(true);
    });
    QList<TQV_Guest*> list{a};
    EXPECT_EQ(AutoSeatGuests(&s.Room, list, true, false, &progress, 1), 3);
    TQVLogger::SetLogSink(nullptr);
    EXPECT_EQ(a->GetSeat(), nullptr);
    EXPECT_EQ(sink.Lines.size(), 1);
}

namespace {

// The seater and the literal algorithm on the random events of the seeds, pass by pass: the
// same trials, the same best trial and score, the same guest on every seat.
void SeatingSameAsLiteral(unsigned firstSeed, unsigned lastSeed)
{
    for (unsigned seed = firstSeed; seed <= lastSeed; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        // Mostly small events, every fiftieth one large, the last one of 300 seats (the literal
        // algorithm grows with the fourth power of the seats).
        const int seats = seed == 200     ? 300
                          : seed % 50 == 0 ? std::uniform_int_distribution<int>(150, 300)(rng)
                                           : std::uniform_int_distribution<int>(10, 60)(rng);
        TSeatingEvent s;
        s.BuildRandom(rng, seats);
        const bool withRelations = seed % 3 != 0;
        const bool roleFirst = seed % 2 == 0;
        const bool multiRoom = seed % 4 == 1;
        QList<TQV_Guest*> list = s.ToSeat;
        for (const bool roleOnly : {true, false}) {
            if (roleOnly && !roleFirst)
                continue;
            TQV_SeatList seats = s.SeatsOf(s.Room, roleOnly);
            std::unique_ptr<TGuestSeater> fast;
            if (multiRoom) {
                seats += s.SeatsOf(s.Other, roleOnly);
                fast = TGuestSeater::CreateMultiRoom({&s.Room, &s.Other}, roleOnly);
            } else {
                fast = std::make_unique<TGuestSeater>(&s.Room, roleOnly);
            }
            fast->SetThreadCount(int(seed % 4));
            QList<TQV_Guest*> refList = list;
            const TReferenceResult ref = TReferenceSeater().Run(seats, refList, withRelations);
            const int trials = fast->SeatGuestsAutomatic(list, withRelations);
            ASSERT_EQ(list, refList);
            ASSERT_EQ(trials, ref.Trials) << "role pass " << roleOnly;
            ASSERT_EQ(fast->BestStartSeat(), ref.BestStart) << "role pass " << roleOnly;
            if (ref.Trials == 0)
                continue;
            ASSERT_TRUE(SeatingSameBits(fast->BestScore(), ref.BestScore))
                << fast->BestScore() << " " << ref.BestScore;
            const TSeatGuestPopulation* best = fast->BestPopulation();
            ASSERT_EQ(best->GetSeatCount(), int(seats.size()));
            for (int i = 0; i < best->GetSeatCount(); ++i)
                ASSERT_EQ(best->GetGuest(i), ref.Best[i]) << "seat " << i;
        }
    }
}

} // namespace

namespace {

// A seat that measures distances its own way: the seats of the even places of a table count
// as far apart from the others as from another table.
class TAloofSeat : public TQV_Seat {
public:
    TAloofSeat(TQV_Object* parent, const TGPRect& r, bool aloof)
        : TQV_Seat(parent, r, soTopOfTable, slpTop, false), FAloof(aloof)
    {
    }
    float CalcDistance(const TQV_Object* obj) const override
    {
        const auto* other = dynamic_cast<const TAloofSeat*>(obj);
        const float d = TQV_Seat::CalcDistance(obj);
        return other != nullptr && other != this && other->FAloof != FAloof ? d + 50.0f : d;
    }

private:
    bool FAloof;
};

} // namespace

TEST(AutoSeating, SeatsThatMeasureDistancesTheirOwnWayAreSeatedByThoseDistances)
{
    // The seater works distances out from the seats' places only where that gives the seats'
    // own distances to the bit; here it keeps each pair's distance and still seats exactly
    // like the literal algorithm, which asks the seats.
    for (const bool aloof : {false, true}) {
        SCOPED_TRACE(aloof);
        TSeatingEvent s;
        for (int t = 0; t < 4; ++t) {
            TSeatingTable* table = s.AddTable(&s.Room, t * 500, 0);
            for (int k = 0; k < 6; ++k) {
                auto* seat = new TAloofSeat(table, {(k % 3) * 60, (k / 3) * 80, 60, 60},
                                            aloof && k % 2 == 0);
                s.Event.RoomSeating()->AddSeatList({seat});
            }
        }
        s.Room.CalcCenterPoints();
        std::mt19937 rng(7);
        for (int i = 0; i < 20; ++i)
            s.AddGuest(QStringLiteral("G%1").arg(i));
        for (int i = 0; i < 20; ++i)
            for (int k = 1; k <= 3; ++k)
                s.Relate(s.Guests[size_t(i)], s.Guests[size_t((i + k * 7) % 20)],
                         QStringLiteral("LINK%1").arg(k),
                         std::uniform_int_distribution<int>(-4, 5)(rng));
        QList<TQV_Guest*> list(s.Guests.begin(), s.Guests.begin() + 12);
        QList<TQV_Guest*> refList = list;
        const TQV_SeatList seats = s.SeatsOf(s.Room, false);
        const TReferenceResult ref = TReferenceSeater().Run(seats, refList, true);
        TGuestSeater fast(&s.Room, false);
        EXPECT_EQ(fast.DistanceMatrix().Stored(), aloof);
        const int trials = fast.SeatGuestsAutomatic(list, true);
        ASSERT_EQ(trials, ref.Trials);
        ASSERT_EQ(fast.BestStartSeat(), ref.BestStart);
        ASSERT_TRUE(SeatingSameBits(fast.BestScore(), ref.BestScore));
        for (int i = 0; i < int(seats.size()); ++i)
            ASSERT_EQ(fast.BestPopulation()->GetGuest(i), ref.Best[i]) << "seat " << i;
    }
}

// Two suites, so that the test runner can run them side by side.
TEST(AutoSeatingSameAsLiteralA, RandomEvents1To100)
{
    SeatingSameAsLiteral(1, 100);
}

TEST(AutoSeatingSameAsLiteralB, RandomEvents101To200)
{
    SeatingSameAsLiteral(101, 200);
}

namespace {

// Two rooms of one table of four seats each.
struct TwoRooms : TSeatingEvent {
    TwoRooms()
    {
        for (TSeatingRoom* room : {&Room, &Other}) {
            TSeatingTable* table = AddTable(room, 0, 0);
            for (int k = 0; k < 4; ++k)
                AddSeat(table, k * 60, 0);
            room->CalcCenterPoints();
        }
    }
    // The guest-tree command: room by room, then across both rooms, as one command.
    void SeatRoomByRoom(const QList<TQV_Guest*>& guests)
    {
        TSeatingCommand command;
        for (const QList<TQV_Object*>& rooms :
             {QList<TQV_Object*>{&Room}, QList<TQV_Object*>{&Other}, QList<TQV_Object*>{&Room, &Other}}) {
            QList<TQV_Guest*> list = guests;
            AutoSeatGuestsMultiRoom(rooms, list, true, true);
        }
    }
};

} // namespace

TEST(AutoSeating, ACancelledGuestIsAskedOncePerCommand)
{
    for (const int answer : {mrNo, mrYes}) {
        TwoRooms s;
        TQV_Guest* cancelled = s.AddGuest(QStringLiteral("C"));
        TQV_Guest* other = s.AddGuest(QStringLiteral("X"));
        cancelled->SetGuestState(csCancelled);
        TScriptedPrompts prompts;
        prompts.Answers = {answer};
        s.SeatRoomByRoom({cancelled, other});
        int asked = 0;
        for (const TQVPromptRequest& request : prompts.Asked)
            asked += request.key == QLatin1String("SEAT_CANCELLED_GUEST");
        EXPECT_EQ(asked, 1) << answer;
        // No keeps the guest off the seats for the whole command, Yes seats it.
        EXPECT_EQ(cancelled->GetSeat() != nullptr, answer == mrYes) << answer;
        EXPECT_EQ(cancelled->GetGuestState(), answer == mrYes ? csUnconfirmed : csCancelled);
        EXPECT_NE(other->GetSeat(), nullptr);
    }
    // A cancelled guest who already sits where the result puts it is not asked at all.
    TwoRooms s;
    TQV_Guest* seated = s.AddGuest(QStringLiteral("S"));
    s.Event.RoomSeating()->SeatGuest(s.SeatsOf(s.Room, false)[0], seated);
    seated->SetGuestState(csCancelled);
    TScriptedPrompts prompts;
    QList<TQV_Guest*> list{seated, s.AddGuest(QStringLiteral("Y"))};
    AutoSeatGuests(&s.Room, list, true, true);
    EXPECT_TRUE(prompts.Asked.isEmpty());
}

// Guests seated before the command who were not selected move only as partners pulled in with
// a selected guest: with relations, a positively related guest seated in another room is
// pulled onto the seats of the room being seated, unless it sits beside its escort there.
TEST(AutoSeating, UnselectedSeatedGuestsMoveOnlyAsPartnersOfSelectedGuests)
{
    TwoRooms s;
    const TQV_SeatList head = s.SeatsOf(s.Room, false);
    TQV_Guest* bride = s.AddGuest(QStringLiteral("Bride"));
    TQV_Guest* groom = s.AddGuest(QStringLiteral("Groom"));
    TQV_Guest* aunt = s.AddGuest(QStringLiteral("Aunt"));
    TQV_Guest* cousin = s.AddGuest(QStringLiteral("Cousin"));
    TQV_Guest* mother = s.AddGuest(QStringLiteral("Mother"));
    TQV_Guest* friend1 = s.AddGuest(QStringLiteral("Friend"));
    s.Event.RoomSeating()->SeatGuest(head[0], bride);
    s.Event.RoomSeating()->SeatGuest(head[1], groom);
    s.Event.RoomSeating()->SeatGuest(head[2], aunt);
    s.Event.RoomSeating()->SeatGuest(head[3], cousin);
    s.Relate(bride, groom, QStringLiteral("ESCORT0"), 5);
    s.Relate(mother, bride, QStringLiteral("LINK0"), 4); // the mother wants to sit with the bride
    s.Relate(mother, cousin, QStringLiteral("LINK0"), 3); // and with the cousin
    s.Relate(aunt, friend1, QStringLiteral("LINK0"), -3); // a negative relation pulls nobody
    const QList<TQV_Guest*> selected{mother, friend1};
    QHash<TQV_Guest*, TQV_Seat*> before;
    for (TQV_Guest* g : {bride, groom, aunt, cousin})
        before.insert(g, g->GetSeat());

    s.SeatRoomByRoom(selected);

    // Why each unselected seated guest moved: the selected guest who pulled it in.
    const QHash<TQV_Guest*, TQV_Guest*> pulledBy{{cousin, mother}};
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        TQV_Guest* guest = it.key();
        const bool moved = guest->GetSeat() != it.value();
        EXPECT_EQ(moved, pulledBy.contains(guest)) << qPrintable(guest->GuestName());
        if (moved) {
            TQV_Guest* by = pulledBy.value(guest);
            EXPECT_GT(s.Event.GuestRelationList()->GetRelation(by->EGUID(), guest->EGUID())->relpref, 0);
            EXPECT_TRUE(selected.contains(by));
            // Pulled next to the guest who wanted it there.
            const auto roomOf = [&s](const TQV_Seat* seat) {
                return s.SeatsOf(s.Room, false).contains(seat) ? 1 : s.SeatsOf(s.Other, false).contains(seat) ? 2 : 0;
            };
            EXPECT_EQ(roomOf(guest->GetSeat()), roomOf(by->GetSeat()));
        }
    }
    // The cousin went to the other room with the mother; the bride stayed beside her escort,
    // and the groom, related to nobody selected, kept his seat.
    EXPECT_TRUE(s.SeatsOf(s.Other, false).contains(cousin->GetSeat()));
    EXPECT_EQ(bride->GetSeat(), head[0]);
    EXPECT_EQ(groom->GetSeat(), head[1]);
}
