#include "eventdata/guest_seater.h"

#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "eventdata/guest_list.h"
#include "eventdata/guest_relation.h"
#include "eventdata/role.h"
#include "eventdata/room_seating.h"
#include "eventdata/seating_progress.h"
#include "foundation/logger.h"
#include "plan/guest.h"
#include "plan/plan_services.h"
#include "plan/seat.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QThread>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif
#include <thread>
#include <tuple>

namespace qv {

// ---- Distance tables ------------------------------------------------------------------------

TSeatingDistanceTables DefaultSeatingDistanceTables()
{
    // clang-format off
    //          -6      -5      -4   -3   -2   -1   0         1       2    3    4    5    6
    return {{   90,     90,     20,  7,   5,   1.5, 100000,   90,     20,  4,   2.5, 1.5, 1.5},
            {   100000, 100000, 40,  9,   4,   2.5, 1000000,  100000, 40,  16,  4,   2.5, 2.5},
            {   -1,     -1,     -1,  -1,  -1,  -1,  1,        1,      1,   1,   1,   1,   1},
            {   1,      1,      1,   1,   1,   1,   1,        -1,     -1,  -1,  -1,  -1,  -1}};
    // clang-format on
}

TSeatingDistanceTables SeatingDistanceTables = DefaultSeatingDistanceTables();

bool SeatedBesideEscort(const TSeatingDistanceTables& tables, int pref, float distance)
{
    return distance <= tables.Min[size_t(pref + 6)];
}

bool SeatsBesideForEscort(const TQV_Seat* a, const TQV_Seat* b, int pref)
{
    return a != nullptr && b != nullptr && a != b && a->GetParentGroup() == b->GetParentGroup() &&
           SeatedBesideEscort(SeatingDistanceTables, pref, a->CalcDistance(b));
}

TSeatingBand::TSeatingBand(const TSeatingDistanceTables& t, int pref)
{
    const size_t i = size_t(pref + 6);
    Min = t.Min[i];
    Cut = t.Max[i];
    VMin = t.VMin[i];
    VMax = t.VMax[i];
    Drop = t.VMin[i] - t.VMax[i];
    Width = t.Max[i] - t.Min[i];
    if (!(t.Min[i] < t.Max[i])) {
        Cut = -std::numeric_limits<float>::infinity();
        Width = 1;
    }
}

void LoadSeatingDistanceSettings()
{
    IQVDataServices* services = GetDataServices();
    if (!services)
        return;
    if (const TGenericDataSet* systemdata =
            services->GetDataSetByName(QStringLiteral("SYSTEMDATA")))
        LoadSeatingDistanceSettings(*systemdata);
}

void LoadSeatingDistanceSettings(const TGenericDataSet& systemdata)
{
    LoadPreferenceBounds(systemdata, SeatingDistanceTables.Min, SeatingDistanceTables.Max);
}

// ---- Seat distances -------------------------------------------------------------------------

namespace {
// Matrices from this many entries on are filled by several threads, while the calling
// thread keeps its event loop running: the distances between the tables of a large event
// (a few hundred squared) already hold the window for a noticeable time.
constexpr size_t SeaterParallelMatrix = size_t(1) << 16;

// How much lower than the calling thread the workers run.
constexpr int SeaterWorkerNice = 10;

// The number of cores this process may run on.
int SeaterCoreCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return std::max(1, QThread::idealThreadCount());
}

// Runs fill(t, threads) for t = 0..threads-1, each on a thread of its own when there are
// several; the calling thread keeps its event loop running meanwhile when it owns the
// application. There are no more threads than cores the process may run on: more would only
// take turns with the window's thread.
void SeaterParallel(size_t threads, const std::function<void(size_t, size_t)>& fill)
{
    if (threads <= 1) {
        fill(0, 1);
        return;
    }
    QCoreApplication* app = QCoreApplication::instance();
    const bool keepLoop = app != nullptr && QThread::currentThread() == app->thread();
    QEventLoop loop;
    std::atomic<size_t> running{threads};
    std::vector<std::thread> pool;
    for (size_t t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            fill(t, threads);
            if (running.fetch_sub(1) == 1 && keepLoop)
                QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
    if (keepLoop && running.load() > 0)
        loop.exec();
    for (std::thread& t : pool)
        t.join();
}

// Lets the event loop of the window's thread run now and then while that thread works
// through a long list; does nothing on other threads.
class TSeaterBreather {
public:
    TSeaterBreather()
    {
        QCoreApplication* app = QCoreApplication::instance();
        FActive = app != nullptr && QThread::currentThread() == app->thread();
        FClock.start();
    }
    void Breathe()
    {
        if (!FActive || ++FSteps % 256 != 0 || FClock.elapsed() < SliceMs)
            return;
        QCoreApplication::processEvents();
        FClock.restart();
    }

private:
    static constexpr qint64 SliceMs = 15;
    bool FActive = false;
    unsigned FSteps = 0;
    QElapsedTimer FClock;
};

size_t SeaterFillThreads(size_t entries)
{
    return entries < SeaterParallelMatrix ? 1 : size_t(SeaterCoreCount());
}
} // namespace

void TSeatDistanceMatrix::Update(const TQV_SeatList& seats, const std::function<bool()>& halted)
{
    FSeats = seats;
    FMatrix.reset();
    const size_t n = size_t(seats.size());
    std::vector<const TQV_Object*> parents;
    std::map<const TQV_Object*, int> groupOf;
    FPlaces.resize(n);
    for (size_t i = 0; i < n; ++i) {
        TQV_Seat* seat = seats[qsizetype(i)];
        seat->SetMatrixIndex(qint32(i));
        const TQV_Object* parent = seat->EParent();
        int group = -1;
        if (parent != nullptr) {
            auto [it, added] = groupOf.try_emplace(parent, int(parents.size()));
            if (added)
                parents.push_back(parent);
            group = it->second;
        }
        FPlaces[i] = {seat->EWorldPoint().X, seat->EWorldPoint().Y, group};
    }
    const size_t groups = parents.size();
    FGroupCount = groups;
    FGroupDistance.assign(groups * groups, 0.0f);
    SeaterParallel(SeaterFillThreads(groups * groups), [&](size_t from, size_t step) {
        for (size_t a = from; a < groups; a += step)
            for (size_t b = 0; b < a; ++b)
                FGroupDistance[a * groups + b] = FGroupDistance[b * groups + a] =
                    parents[a]->CalcDistance(parents[b]);
    });
    // Each pair is checked (or written) by the thread of its larger seat, which takes every
    // step-th row. Both ways of working a distance out are checked.
    std::atomic<bool> differs{false};
    SeaterParallel(SeaterFillThreads(n * n), [&](size_t from, size_t step) {
        const auto same = [](float a, float b) {
            return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
        };
        size_t rows = 0;
        for (size_t i = from; i < n && !differs.load(std::memory_order_relaxed); i += step) {
            if (halted && ++rows % 32 == 0 && halted())
                return;
            for (size_t j = 0; j < i; j += 4) {
                int four[4];
                for (size_t k = 0; k < 4; ++k)
                    four[k] = int(std::min(j + k, i - 1));
                float computed[4];
                Distances4(int(i), four, computed);
                for (size_t k = 0; k < 4 && j + k < i; ++k) {
                    const float d = seats[qsizetype(i)]->CalcDistance(seats[qsizetype(j + k)]);
                    if (!same(d, computed[k]) || !same(d, Computed(int(i), int(j + k))))
                        differs.store(true);
                }
            }
        }
    });
    if (!differs.load() || (halted && halted()))
        return;
    FMatrix.reset(new float[n * n]);
    SeaterParallel(SeaterFillThreads(n * n), [this, &seats, n](size_t from, size_t step) {
        for (size_t i = from; i < n; i += step) {
            FMatrix[i * n + i] = 0.0f;
            for (size_t j = 0; j < i; ++j) {
                const float d = seats[qsizetype(i)]->CalcDistance(seats[qsizetype(j)]);
                FMatrix[i * n + j] = d;
                FMatrix[j * n + i] = d;
            }
        }
    });
}

float TSeatDistanceMatrix::GetDistance(const TQV_Seat* a, const TQV_Seat* b) const
{
    return At(a->MatrixIndex(), b->MatrixIndex());
}

// ---- Relations ------------------------------------------------------------------------------

void TRelMatrix::FillFromList(const QList<TQV_Guest*>& all, const QList<TQV_Guest*>* toseat,
                              const TGuestRelationList* relations)
{
    FGuests.assign(all.begin(), all.end());
    const size_t n = FGuests.size();
    for (size_t i = 0; i < n; ++i)
        FGuests[i]->FTestMatrixIndex = qint32(i);
    FSeatGuest.assign(n, toseat == nullptr);
    if (toseat != nullptr)
        for (const TQV_Guest* g : *toseat) {
            const int i = IndexOf(g);
            if (i >= 0)
                FSeatGuest[size_t(i)] = true;
        }
    FNeighbours.assign(n, {});
    FRank.assign(n, {});
    if (relations != nullptr && relations->Event() != nullptr) {
        const TQV_Event* event = relations->Event();
        // Every directed relation, sorted by its pair, then merged into the guests' lists.
        // The window's event loop gets a turn now and then: the relations of a large event
        // take a while.
        struct TEntry {
            int A;
            int B;
            TRelCell Cell;
        };
        std::vector<TEntry> entries;
        entries.reserve(size_t(relations->Count()));
        TSeaterBreather breather;
        for (const TDoubleGUID& key : relations->GetEntryKeyList_DGUID()) {
            breather.Breathe();
            const auto* rel =
                static_cast<const TGuestRelation*>(relations->GetObjectFromKey_DGUID(key));
            const int a = IndexOf(event->GetGuest(key.first));
            const int b = IndexOf(event->GetGuest(key.second));
            if (rel == nullptr || a < 0 || b < 0 || a == b)
                continue;
            entries.push_back({a, b,
                               {qint8(rel->relpref),
                                rel->reltype.startsWith(QLatin1String("ESCORT"),
                                                        Qt::CaseInsensitive)}});
        }
        std::sort(entries.begin(), entries.end(), [](const TEntry& x, const TEntry& y) {
            return std::tie(x.A, x.B) < std::tie(y.A, y.B);
        });
        const auto entry = [this](int a, int b) -> TNeighbour& {
            std::vector<TNeighbour>& list = FNeighbours[size_t(a)];
            auto it = std::lower_bound(list.begin(), list.end(), b,
                                       [](const TNeighbour& nb, int g) { return nb.Guest < g; });
            if (it == list.end() || it->Guest != b)
                it = list.insert(it, {b, {}, {}});
            return *it;
        };
        for (const TEntry& e : entries) {
            breather.Breathe();
            entry(e.A, e.B).Out = e.Cell;
            entry(e.B, e.A).In = e.Cell;
        }
    }
    {
        TSeaterBreather breather;
        TScoreBreath breath([](void* b) { static_cast<TSeaterBreather*>(b)->Breathe(); }, &breather);
        PlanShell().UpdateGuestScores();
    }
    CalcRanks();
}

void TRelMatrix::CalcRanks()
{
    for (size_t j = 0; j < FGuests.size(); ++j) {
        TRankRecord r;
        for (const TNeighbour& nb : FNeighbours[j])
            for (const TRelCell& cell : {nb.Out, nb.In}) {
                const int w = cell.Weight();
                if (w > 0)
                    r.PositiveRank += w;
                else if (w < 0)
                    r.NegativeRank += w;
                if (w != 0)
                    ++r.TotalRank;
            }
        FRank[j] = r;
    }
}

int TRelMatrix::IndexOf(const TQV_Guest* guest) const
{
    if (guest == nullptr)
        return -1;
    const qint32 i = guest->FTestMatrixIndex;
    return i >= 0 && size_t(i) < FGuests.size() && FGuests[size_t(i)] == guest ? i : -1;
}

int TRelMatrix::GetRelation(const TQV_Guest* a, const TQV_Guest* b) const
{
    const int i = IndexOf(a);
    const int j = IndexOf(b);
    if (i < 0 || j < 0)
        return 0;
    const auto& list = FNeighbours[size_t(i)];
    const auto it = std::lower_bound(list.begin(), list.end(), j,
                                     [](const TNeighbour& nb, int g) { return nb.Guest < g; });
    return it != list.end() && it->Guest == j ? it->Out.Preference : 0;
}

TRankRecord TRelMatrix::GetGuestRank(const TQV_Guest* guest) const
{
    const int i = IndexOf(guest);
    return i >= 0 ? FRank[size_t(i)] : TRankRecord{};
}

std::vector<int> TRelMatrix::RelatedGuests(int i) const
{
    std::vector<int> result;
    if (FRank[size_t(i)].PositiveRank <= 0)
        return result;
    std::vector<std::pair<int, int>> partners; // (sum of both weights, guest)
    for (const TNeighbour& nb : FNeighbours[size_t(i)]) {
        const int a = nb.Out.Weight();
        const int b = nb.In.Weight();
        if ((a > 0 || b > 0) && FSeatGuest[size_t(nb.Guest)])
            partners.emplace_back(a + b, nb.Guest);
    }
    std::stable_sort(partners.begin(), partners.end(),
                     [](const auto& x, const auto& y) { return x.first > y.first; });
    result.reserve(partners.size());
    for (const auto& p : partners)
        result.push_back(p.second);
    return result;
}

int TRelMatrix::EscortPreference(int i, int j) const
{
    const auto& list = FNeighbours[size_t(i)];
    const auto it = std::lower_bound(list.begin(), list.end(), j,
                                     [](const TNeighbour& nb, int g) { return nb.Guest < g; });
    if (it == list.end() || it->Guest != j)
        return -1;
    int pref = -1;
    for (const TRelCell& cell : {it->Out, it->In})
        if (cell.Escort && cell.Preference >= 0)
            pref = std::max(pref, int(cell.Preference));
    return pref;
}

int TRelMatrix::GetRelatedGuests(const TQV_Guest* guest, QList<TQV_Guest*>& result) const
{
    result.clear();
    const int i = IndexOf(guest);
    if (i < 0)
        return 0;
    for (int p : RelatedGuests(i))
        result.append(FGuests[size_t(p)]);
    return int(result.size());
}

// ---- Assignments ----------------------------------------------------------------------------

void TSeatGuestPopulation::CreateSeats(const TQV_SeatList& seats)
{
    FSeats = seats;
    FGuests = QList<TQV_Guest*>(seats.size(), nullptr);
    FScores.assign(size_t(seats.size()), 0.0f);
}

void TSeatGuestPopulation::ClearPopulation()
{
    for (qsizetype i = 0; i < FSeats.size(); ++i)
        FGuests[i] = FSeats[i]->GetGuest();
}

void TSeatGuestPopulation::Assign(const TSeatGuestPopulation& other)
{
    FSeats = other.FSeats;
    FGuests = other.FGuests;
    FScores.resize(size_t(FSeats.size()), 0.0f);
}

// ---- The seater -----------------------------------------------------------------------------

namespace {

// A seat held by somebody the event's guest list does not know: occupied, never moved,
// without relations.
constexpr int SeaterForeignGuest = -2;

TQV_Event* SeaterEvent()
{
    IQVDataServices* services = GetDataServices();
    return services != nullptr ? services->CurrentEvent() : nullptr;
}

// Marks the event busy for its lifetime and restores the earlier state, also when an
// exception leaves the run.
class TSeaterBusyScope {
public:
    explicit TSeaterBusyScope(TQV_Event* event)
        : FEvent(event), FWasBusy(event != nullptr && event->IsBusy())
    {
        if (FEvent != nullptr)
            FEvent->SetBusy(true);
    }
    ~TSeaterBusyScope()
    {
        if (FEvent != nullptr)
            FEvent->SetBusy(FWasBusy);
    }
    TSeaterBusyScope(const TSeaterBusyScope&) = delete;
    TSeaterBusyScope& operator=(const TSeaterBusyScope&) = delete;

private:
    TQV_Event* FEvent;
    bool FWasBusy;
};

const TQV_Role* SeaterRole(TSeatRole roleid)
{
    if (roleid < 1)
        return nullptr;
    const TRoleConfig* config = CurrentRoleConfig();
    return config != nullptr && config->RoleList() != nullptr
               ? config->RoleList()->FindRoleByID(roleid)
               : nullptr;
}


using TSeatBits = std::vector<std::uint64_t>;


// The first seat from `from` on, wrapping round after the last seat, whose bit is set in
// both sets; -1 when there is none.
int SeaterFindCyclic(const std::uint64_t* a, const std::uint64_t* b, int count, int from)
{
    const int words = (count + 63) / 64;
    const auto scan = [&](int lo, int hi) -> int { // seats lo..hi-1
        if (lo >= hi)
            return -1;
        int w = lo / 64;
        std::uint64_t bits = a[w] & b[w] & (~std::uint64_t(0) << (lo % 64));
        for (;;) {
            if (bits != 0) {
                const int seat = w * 64 + std::countr_zero(bits);
                return seat < hi ? seat : -1;
            }
            if (++w >= words || w * 64 >= hi)
                return -1;
            bits = a[w] & b[w];
        }
    };
    const int seat = scan(from, count);
    return seat >= 0 ? seat : scan(0, from);
}

// Whether any seat lo..hi-1 has its bit set in both sets.
bool SeaterAnyInRange(const std::uint64_t* a, const std::uint64_t* b, int lo, int hi)
{
    if (lo >= hi)
        return false;
    const int first = lo / 64;
    const int last = (hi - 1) / 64;
    for (int w = first; w <= last; ++w) {
        std::uint64_t bits = a[w] & b[w];
        if (w == first)
            bits &= ~std::uint64_t(0) << (lo % 64);
        if (w == last && hi % 64 != 0)
            bits &= ~(~std::uint64_t(0) << (hi % 64));
        if (bits != 0)
            return true;
    }
    return false;
}

} // namespace

// The seats of a pass cut into ranges of neighbouring positions, quartered down to a few
// dozen seats, with the nearest and the farthest distance of the seats of each table to each
// range. With them the best seat of a partner is found without scoring every free seat: a
// range whose highest possible score cannot beat the best seat found so far is skipped whole.
// Spans are kept per table (per parent; a seat without one has its own), not per seat, so
// that they stay in the processor's caches. A range is cut into up to sixteen parts, so that
// a search reaches a leaf in few steps: each step reads the bounds of all parts of a range at
// once, one cache line per link and preference, and it is those reads that take the time.
struct TSeatRangeTree {
    static constexpr int LeafSeats = 32;
    static constexpr int MaxParts = 16;
    struct TNode {
        int Lo;
        int Hi;
        int First = -1; // the first of its parts, which follow each other; -1 for a leaf
        int Parts = 0;
        int Block = -1; // the block of its parts' bounds (see TPlan::Bound); -1 for a leaf
    };
    int Blocks = 0; // the ranges that are cut into parts
    // The distances of the seats of a table to the seats of a range. A distance that is not
    // a number scores like the nearest distance and counts as minus infinity.
    struct TSpan {
        float Near;
        float Far;
    };
    std::vector<TNode> Nodes;    // level by level, the root first
    std::vector<int> Parent;     // per range: the range it is a part of, -1 for the root
    std::vector<int> LeafOf;     // per seat: the smallest range that holds it
    std::vector<int> SeatTable;  // per seat: its row of spans
    int Tables = 0;              // the rows of spans
    std::unique_ptr<TSpan[]> Spans; // [table * ranges + range]

    const TSpan* Row(int seat) const
    {
        return Spans.get() + size_t(SeatTable[size_t(seat)]) * Nodes.size();
    }

    // Left unfinished once halted says yes.
    void Build(const TSeatDistanceMatrix& matrix, const std::function<bool()>& halted)
    {
        Nodes.clear();
        Blocks = 0;
        const int n = matrix.Count();
        if (n == 0)
            return;
        Nodes.push_back({0, n});
        Parent.assign(1, -1);
        LeafOf.assign(size_t(n), 0);
        for (size_t k = 0; k < Nodes.size(); ++k) {
            const int lo = Nodes[k].Lo;
            const int size = Nodes[k].Hi - lo;
            if (size <= LeafSeats) {
                for (int c = lo; c < Nodes[k].Hi; ++c)
                    LeafOf[size_t(c)] = int(k);
                continue;
            }
            const int parts = std::min(MaxParts, (size + LeafSeats - 1) / LeafSeats);
            Nodes[k].First = int(Nodes.size());
            Nodes[k].Parts = parts;
            Nodes[k].Block = Blocks++;
            for (int q = 0; q < parts; ++q) {
                Nodes.push_back({lo + size * q / parts, lo + size * (q + 1) / parts});
                Parent.push_back(int(k));
            }
        }
        // The seats of each table.
        int tables = matrix.GroupCount();
        SeatTable.resize(size_t(n));
        for (int i = 0; i < n; ++i)
            SeatTable[size_t(i)] = matrix.Group(i) >= 0 ? matrix.Group(i) : tables++;
        Tables = tables;
        std::vector<std::vector<int>> seatsOf(static_cast<size_t>(tables));
        for (int i = 0; i < n; ++i)
            seatsOf[size_t(SeatTable[size_t(i)])].push_back(i);

        const size_t ranges = Nodes.size();
        Spans.reset(new TSpan[size_t(tables) * ranges]);
        SeaterParallel(SeaterFillThreads(size_t(n) * size_t(n)), [&](size_t from, size_t step) {
            constexpr float lowest = -std::numeric_limits<float>::infinity();
            std::vector<float> row(static_cast<size_t>(n));
            for (size_t t = from; t < size_t(tables) && !halted(); t += step) {
                TSpan* spans = Spans.get() + t * ranges;
                std::fill(spans, spans + ranges,
                          TSpan{std::numeric_limits<float>::infinity(), lowest});
                for (const int s : seatsOf[t]) {
                    matrix.Distances(s, 0, n, row.data());
                    for (size_t k = 0; k < ranges; ++k) {
                        const TNode& node = Nodes[k];
                        if (node.First >= 0)
                            continue;
                        TSpan& span = spans[k];
                        for (int c = node.Lo; c < node.Hi; ++c) {
                            const float d = std::isnan(row[size_t(c)]) ? lowest : row[size_t(c)];
                            span.Near = std::min(span.Near, d);
                            span.Far = std::max(span.Far, d);
                        }
                    }
                }
                for (size_t k = ranges; k-- > 0;) {
                    const TNode& node = Nodes[k];
                    for (int q = node.First; q >= 0 && q < node.First + node.Parts; ++q) {
                        spans[k].Near = std::min(spans[k].Near, spans[q].Near);
                        spans[k].Far = std::max(spans[k].Far, spans[q].Far);
                    }
                }
            }
        });
    }
};

namespace {

// Four floats at a time (the compiler's vector extension; every lane is rounded like the
// single float code).
using TSeaterV4 = float __attribute__((vector_size(16)));
using TSeaterM4 = int __attribute__((vector_size(16)));

TSeaterV4 SeaterSelect(TSeaterM4 mask, TSeaterV4 a, TSeaterV4 b)
{
    return TSeaterV4((TSeaterM4(a) & mask) | (TSeaterM4(b) & ~mask));
}

TSeaterV4 SeaterSqrt4(TSeaterV4 v)
{
#if defined(__SSE__)
    return TSeaterV4(_mm_sqrt_ps(__m128(v)));
#else
    for (int k = 0; k < 4; ++k)
        v[k] = std::sqrt(v[k]);
    return v;
#endif
}

TSeaterV4 SeaterMax4(TSeaterV4 a, TSeaterV4 b)
{
    return SeaterSelect(a > b, a, b);
}

TSeaterV4 SeaterMin4(TSeaterV4 a, TSeaterV4 b)
{
    return SeaterSelect(a < b, a, b);
}

// TSeatingBand::Score on four distances.
TSeaterV4 SeaterScore4(const TSeatingBand& b, TSeaterV4 d)
{
    const TSeaterV4 line = b.VMin - b.Drop * (d - b.Min) / b.Width;
    const TSeaterV4 vmin = TSeaterV4{} + b.VMin;
    const TSeaterV4 vmax = TSeaterV4{} + b.VMax;
    return SeaterSelect(d > b.Min, SeaterSelect(d >= b.Cut, vmax, line), vmin);
}

} // namespace

void TSeatDistanceMatrix::Distances4(int i, const int* seats, float* out) const
{
    if (FMatrix) {
        const float* row = FMatrix.get() + size_t(i) * size_t(Count());
        for (int k = 0; k < 4; ++k)
            out[k] = row[seats[k]];
        return;
    }
    // The steps of Computed, lane by lane.
    Distances4From(&i, 1, seats, out);
}

void TSeatDistanceMatrix::Distances4From(const int* from, int count, const int* seats,
                                         float* out) const
{
    if (FMatrix) {
        for (int l = 0; l < count; ++l)
            Distances4(from[l], seats, out + 4 * l);
        return;
    }
    // The steps of Computed, four seats in lanes, their places gathered once for every row.
    TSeaterV4 bx;
    TSeaterV4 by;
    int bg[4];
    for (int k = 0; k < 4; ++k) {
        const TPlace& b = FPlaces[size_t(seats[k])];
        bx[k] = b.X;
        by[k] = b.Y;
        bg[k] = b.Group;
    }
    for (int l = 0; l < count; ++l) {
        const TPlace& a = FPlaces[size_t(from[l])];
        TSeaterV4 groups;
        TSeaterM4 same;
        TSeaterM4 both;
        for (int k = 0; k < 4; ++k) {
            same[k] = a.Group == bg[k] ? -1 : 0;
            both[k] = a.Group >= 0 && bg[k] >= 0 ? -1 : 0;
            groups[k] = a.Group != bg[k] && a.Group >= 0 && bg[k] >= 0
                            ? FGroupDistance[size_t(a.Group) * FGroupCount + size_t(bg[k])]
                            : 0.0f;
        }
        const TSeaterV4 dx = a.X - bx;
        const TSeaterV4 dy = a.Y - by;
        const TSeaterV4 d = SeaterSqrt4(dx * dx + dy * dy);
        const TSeaterV4 joined = 1000.0f * groups + d;
        const TSeaterV4 result =
            SeaterSelect(same, d, SeaterSelect(both, joined, TSeaterV4{} + 100000.0f)) / 60.0f;
        std::memcpy(out + 4 * l, &result, sizeof result);
    }
}

void TSeatDistanceMatrix::Distances(int i, int lo, int hi, float* out) const
{
    for (int j = lo; j < hi; j += 4) {
        int four[4];
        for (int k = 0; k < 4; ++k)
            four[k] = std::min(j + k, hi - 1);
        float d[4];
        Distances4(i, four, d);
        for (int k = 0; k < 4 && j + k < hi; ++k)
            out[j + k - lo] = d[k];
    }
}

// A band with the first and the last distance of its straight line (none when the line is
// empty): over a span of distances the band scores highest at an end of the span or of the
// line. Each piece of the band (constant up to Min, the line, constant from Max on) is
// monotonic also in single precision, as every step of the line rounds monotonically.
struct TSeatingBandBound {
    TSeatingBand Band;
    float LineFirst = std::numeric_limits<float>::infinity();
    float LineLast = -std::numeric_limits<float>::infinity();

    TSeatingBandBound() = default;
    explicit TSeatingBandBound(const TSeatingBand& band) : Band(band)
    {
        if (band.Cut > band.Min) {
            LineFirst = std::nextafter(band.Min, std::numeric_limits<float>::infinity());
            LineLast = std::nextafter(band.Cut, -std::numeric_limits<float>::infinity());
        }
    }
    // The highest score over the distances near..far, four spans at a time (near <= far,
    // none of them NaN).
    TSeaterV4 Highest(TSeaterV4 near, TSeaterV4 far) const
    {
        const TSeaterV4 m = SeaterMax4(SeaterScore4(Band, near), SeaterScore4(Band, far));
        const TSeaterV4 first = SeaterMax4(near, TSeaterV4{} + LineFirst);
        const TSeaterV4 last = SeaterMin4(far, TSeaterV4{} + LineLast);
        const TSeaterV4 line =
            SeaterMax4(m, SeaterMax4(SeaterScore4(Band, first), SeaterScore4(Band, last)));
        return SeaterSelect(first <= last, line, m);
    }
};

namespace {

} // namespace

// Everything the trials read, gathered from the model before they start.
struct TGuestSeater::TPlan {
    int Seats = 0;
    int Guests = 0;
    TSeatingDistanceTables Tables;
    std::array<TSeatingBand, 13> Bands;
    std::vector<int> SeatGuest;  // the occupants before the run: guest index, -1 free
    std::vector<int> GuestSeat;  // the seats of the guests before the run, -1 elsewhere
    int Placed = 0;              // event guests already on the pass's seats
    TSeatBits Free;              // the free seats before the run
    std::vector<int> Order;      // the guests to seat, by descending positive rank
    std::vector<std::vector<int>> Partners; // per guest of Order (by guest index)
    // Per guest of Order: its escorts among its partners, in partner order, each with the
    // preference that says how near the two sit beside each other; and those of them who sit
    // from before the run where no free seat beside them takes the guest, when the guest has no
    // seat on the pass's seats (an escort who sits beside another escort of its own stays).
    struct TEscort {
        int Guest;
        int Pref;
    };
    std::vector<std::vector<TEscort>> Escorts;
    std::vector<std::vector<TEscort>> Stranded;
    // The guests of the list with their escorts (each guest once) and the preference that
    // says how near the two sit beside each other; of the trials, the one with the most of
    // these pairs side by side wins, and of those the best score.
    struct TEscortPair {
        int Guest;
        int Escort;
        int Pref;
    };
    std::vector<TEscortPair> EscortPairs;
    // Per guest: it sits outside the pass's seats beside an escort, and the pass leaves it
    // there (it is neither placed nor pulled in).
    std::vector<bool> Kept;
    std::vector<int> SeatRoom; // per seat: its room, numbered in the order of the seats
    std::vector<TSeatBits> CompatSets;      // distinct sets of the seats a guest may take
    std::vector<int> GuestCompat;           // per guest: its set, -1 when it is never placed
    // Per guest: the guests whose relation counts in a pair score (preference not 0 in
    // either direction), with the guest's own preference to it and its preference to the
    // guest; guest g's links are LinkList[LinkStart[g]..LinkStart[g+1]-1].
    struct TLink {
        int Other;
        int Out;
        int In;
        int Reverse = -1; // the place in LinkList of the same link seen from the other guest
    };
    std::vector<TLink> LinkList;
    std::vector<int> LinkStart;
    std::vector<int> TotalRank;
    std::vector<int> SeatRoleSlot;             // per seat: role score row, -1 without role
    std::vector<std::vector<qint16>> RoleScores; // per slot, per guest
    std::vector<float> FixedBase;              // per occupied seat: 100 and its role score
    std::vector<int> StartSeats;               // the free seats, the trials' start seats
    TSeatRangeTree Ranges;
    std::array<TSeatingBandBound, 13> BandBounds;
    // 100 x the highest score of each preference's band between a seat of a table and a seat
    // of a range (over the range's span of distances to the table), for the preferences of
    // the links. The bounds of the parts of a range lie side by side in a block of sixteen,
    // on a cache line of its own: Bound(pref, table)[node.Block * 16 + part].
    static constexpr size_t BlockFloats = TSeatRangeTree::MaxParts;
    std::vector<float> RangeBoundStore;
    float* RangeBounds = nullptr; // in RangeBoundStore, on a 64-byte boundary
    // Per set of seats a guest may take (when there are few sets): how many of the free seats
    // before the run each range holds, [set * ranges + range]; empty otherwise.
    std::vector<int> FreeCounts;
    static constexpr size_t CountedSets = 8;
    std::array<int, 13> BoundBand{}; // per preference + 6: its block, -1 when no link has it

    const float* Bound(int pref, int table) const
    {
        const size_t row = size_t(Ranges.Blocks) * BlockFloats;
        return RangeBounds +
               (size_t(BoundBand[size_t(pref + 6)]) * size_t(Ranges.Tables) + size_t(table)) *
                   row;
    }
    // step() is called once per table and band.
    void BuildRangeBounds(const std::function<void()>& step)
    {
        BoundBand.fill(-1);
        int bands = 0;
        for (const TLink& l : LinkList)
            for (const int pref : {l.Out, l.In})
                if (pref != 0 && BoundBand[size_t(pref + 6)] < 0)
                    BoundBand[size_t(pref + 6)] = bands++;
        const size_t ranges = Ranges.Nodes.size();
        const size_t tables = size_t(Ranges.Tables);
        constexpr size_t line = 64 / sizeof(float);
        RangeBoundStore.assign(size_t(bands) * tables * size_t(Ranges.Blocks) * BlockFloats + line,
                               0.0f);
        RangeBounds = RangeBoundStore.data();
        while (reinterpret_cast<std::uintptr_t>(RangeBounds) % 64 != 0)
            ++RangeBounds;
        std::vector<float> highest(ranges + 3);
        for (size_t b = 0; b < BoundBand.size(); ++b) {
            if (BoundBand[b] < 0)
                continue;
            const TSeatingBandBound& band = BandBounds[b];
            for (size_t t = 0; t < tables; ++t) {
                step();
                const TSeatRangeTree::TSpan* spans = Ranges.Spans.get() + t * ranges;
                for (size_t k = 0; k < ranges; k += 4) {
                    TSeaterV4 near{};
                    TSeaterV4 far{};
                    for (size_t q = 0; q < 4 && k + q < ranges; ++q) {
                        near[q] = spans[k + q].Near;
                        far[q] = spans[k + q].Far;
                    }
                    const TSeaterV4 four = 100.0f * band.Highest(near, far);
                    std::memcpy(highest.data() + k, &four, sizeof four);
                }
                float* out = const_cast<float*>(Bound(int(b) - 6, int(t)));
                for (const TSeatRangeTree::TNode& node : Ranges.Nodes)
                    if (node.Block >= 0)
                        std::copy_n(highest.data() + node.First, node.Parts,
                                    out + size_t(node.Block) * BlockFloats);
            }
        }
    }

    float Base(int seat, int guest) const
    {
        const int slot = SeatRoleSlot[size_t(seat)];
        return 100.0f + (slot >= 0 ? float(RoleScores[size_t(slot)][size_t(guest)]) : 0.0f);
    }
    const std::uint64_t* Compat(int guest) const
    {
        return CompatSets[size_t(GuestCompat[size_t(guest)])].data();
    }
};

// One worker's trial assignment and its best trial.
struct TGuestSeater::TWorker {
    struct TSeaterLink {
        int Seat;
        int Out; // preference of the guest on the scored seat towards this one
        int In;  // preference of this one towards the guest on the scored seat
        int Link;    // its place in the plan's LinkList
        int Reverse; // the place there of the same link seen from the other guest
    };
    std::vector<int> SeatGuest;
    std::vector<int> GuestSeat;
    TSeatBits Free;
    int Placed = 0;
    std::vector<TSeaterLink> Links;
    std::vector<int> LinkSeats; // the seats of Links
    // Per link, in a range being scored: its pair score when that is the same for every seat
    // of the range, else Vary; and the seats of the links that vary.
    struct TLinkPair {
        TSeaterV4 Pair;
        bool Vary;
    };
    std::vector<TLinkPair> LinkPairs;
    std::vector<int> VarySeats;
    std::vector<int> FreeCounts; // as the plan's, for this trial's free seats
    std::vector<std::pair<int, float>> Ranges; // ranges still to look at, with their bound
    // The pair scores of the last assignment scored, by place in the plan's LinkList.
    std::vector<float> PairScores;
    std::vector<float> Distances;
    float BestScore = 0;
    int BestTogether = 0; // escort pairs side by side in the best trial
    int BestStart = -1;
    std::vector<int> BestSeatGuest;
    bool Failed = false;

    void Put(const TPlan& plan, int guest, int seat)
    {
        SeatGuest[size_t(seat)] = guest;
        GuestSeat[size_t(guest)] = seat;
        Free[size_t(seat) / 64] &= ~(std::uint64_t(1) << (seat % 64));
        ++Placed;
        if (FreeCounts.empty())
            return;
        const size_t ranges = plan.Ranges.Nodes.size();
        for (size_t set = 0; set < plan.CompatSets.size(); ++set)
            if ((plan.CompatSets[set][size_t(seat) / 64] & (std::uint64_t(1) << (seat % 64))) != 0)
                for (int k = plan.Ranges.LeafOf[size_t(seat)]; k >= 0;
                     k = plan.Ranges.Parent[size_t(k)])
                    --FreeCounts[set * ranges + size_t(k)];
    }
    // The placed guests related with guest g, by seat.
    void CollectLinks(const TPlan& plan, int g)
    {
        // A guest has a few links: sorted as they come.
        Links.clear();
        const TPlan::TLink* end = plan.LinkList.data() + plan.LinkStart[size_t(g) + 1];
        for (const TPlan::TLink* link = plan.LinkList.data() + plan.LinkStart[size_t(g)];
             link != end; ++link) {
            const auto [other, out, in, reverse] = *link;
            const int seat = GuestSeat[size_t(other)];
            if (seat < 0)
                continue;
            size_t i = Links.size();
            Links.emplace_back();
            for (; i > 0 && Links[i - 1].Seat > seat; --i)
                Links[i] = Links[i - 1];
            Links[i] = {seat, out, in, int(link - plan.LinkList.data()), reverse};
        }
    }
};

TGuestSeater::TGuestSeater(const TQV_SeatList& seats, bool roleSeatsOnly,
                           TSeatingProgress* progress)
    : FProgress(progress)
{
    TQV_SeatList kept;
    for (TQV_Seat* seat : seats)
        if (!roleSeatsOnly || seat->ESeatRole() >= 1)
            kept.append(seat);
    FDistanceMatrix.Update(kept, [this] { return Halted(); });
    FSeatPopulation.CreateSeats(kept);
}

namespace {
TQV_SeatList SeaterSeatsOf(const QList<TQV_Object*>& objs)
{
    TQV_SeatList seats;
    for (const TQV_Object* obj : objs)
        if (obj != nullptr)
            obj->GetSeats(seats);
    return seats;
}
} // namespace

TGuestSeater::TGuestSeater(TQV_Object* planobj, bool roleSeatsOnly, TSeatingProgress* progress)
    : TGuestSeater(SeaterSeatsOf({planobj}), roleSeatsOnly, progress)
{
}

std::unique_ptr<TGuestSeater> TGuestSeater::CreateMultiRoom(const QList<TQV_Object*>& planobjs,
                                                            bool roleSeatsOnly,
                                                            TSeatingProgress* progress)
{
    return std::unique_ptr<TGuestSeater>(
        new TGuestSeater(SeaterSeatsOf(planobjs), roleSeatsOnly, progress));
}

bool TGuestSeater::Halted() const
{
    return FProgress != nullptr && (FProgress->StopRequested() || FProgress->AbortRequested());
}

TGuestSeater::~TGuestSeater() = default;

void TGuestSeater::Prepare(QList<TQV_Guest*>& guests, bool withRelations)
{
    TQV_Event* event = SeaterEvent();
    QList<TQV_Guest*> all;
    if (event != nullptr && event->GuestList() != nullptr)
        event->GuestList()->GetGuests(all);
    FRelationMatrix.FillFromList(all, withRelations ? nullptr : &guests,
                                 event != nullptr ? event->GuestRelationList() : nullptr);
    // The window's event loop gets its turns while the plan is built, too: for a large
    // event each of the steps below takes a while.
    TSeaterBreather breather;

    auto plan = std::make_unique<TPlan>();
    TPlan& p = *plan;
    const TRelMatrix& rel = FRelationMatrix;
    const TQV_SeatList& seats = FDistanceMatrix.Seats();
    p.Seats = FDistanceMatrix.Count();
    p.Guests = rel.GuestCount();
    p.Tables = SeatingDistanceTables;
    for (size_t i = 0; i < p.Bands.size(); ++i)
        p.Bands[i] = TSeatingBand(p.Tables, int(i) - 6);

    // Occupants.
    p.SeatGuest.assign(size_t(p.Seats), -1);
    p.GuestSeat.assign(size_t(p.Guests), -1);
    p.Free.assign(size_t(p.Seats + 63) / 64, 0);
    FSeatPopulation.ClearPopulation();
    for (int i = 0; i < p.Seats; ++i) {
        breather.Breathe();
        TQV_Guest* occupant = FSeatPopulation.GetGuest(i);
        if (occupant == nullptr) {
            p.Free[size_t(i) / 64] |= std::uint64_t(1) << (i % 64);
            p.StartSeats.push_back(i);
            continue;
        }
        const int g = rel.IndexOf(occupant);
        p.SeatGuest[size_t(i)] = g >= 0 ? g : SeaterForeignGuest;
        if (g >= 0) {
            p.GuestSeat[size_t(g)] = i;
            ++p.Placed;
        }
    }

    // The guests in rank order, and their partners.
    std::stable_sort(guests.begin(), guests.end(), [&](const TQV_Guest* a, const TQV_Guest* b) {
        return rel.GetGuestRank(a).PositiveRank > rel.GetGuestRank(b).PositiveRank;
    });
    p.Partners.assign(size_t(p.Guests), {});
    std::vector<bool> eligible(size_t(p.Guests), false);
    std::vector<bool> partnersDone(size_t(p.Guests), false);
    for (const TQV_Guest* guest : guests) {
        breather.Breathe();
        const int g = rel.IndexOf(guest);
        if (g < 0)
            continue;
        p.Order.push_back(g);
        eligible[size_t(g)] = true;
        if (partnersDone[size_t(g)])
            continue;
        partnersDone[size_t(g)] = true;
        p.Partners[size_t(g)] = rel.RelatedGuests(g);
        for (int partner : p.Partners[size_t(g)])
            eligible[size_t(partner)] = true;
    }

    // Which seats each guest may take. The seat check depends on the seat only through its
    // hidden and blocked marks, its category and its role, so one seat of each kind answers
    // for all seats of that kind.
    std::map<std::tuple<bool, int, int>, int> kindOf;
    std::vector<const TQV_Seat*> kindSeat;
    std::vector<int> seatKind(size_t(p.Seats));
    for (int i = 0; i < p.Seats; ++i) {
        breather.Breathe();
        const TQV_Seat* seat = seats[i];
        const auto key = std::make_tuple(seat->IsHidden() || seat->IsBlocked(),
                                         int(seat->ESeatAuth()), int(seat->ESeatRole()));
        auto [it, added] = kindOf.try_emplace(key, int(kindSeat.size()));
        if (added)
            kindSeat.push_back(seat);
        seatKind[size_t(i)] = it->second;
    }
    std::map<std::vector<bool>, int> setOf;
    p.GuestCompat.assign(size_t(p.Guests), -1);
    std::vector<bool> accepts(kindSeat.size());
    for (int g = 0; g < p.Guests; ++g) {
        breather.Breathe();
        if (!eligible[size_t(g)])
            continue;
        for (size_t k = 0; k < kindSeat.size(); ++k)
            accepts[k] = kindSeat[k]->CanSeatGuestInteractive(rel.Guest(g));
        auto [it, added] = setOf.try_emplace(accepts, int(p.CompatSets.size()));
        if (added) {
            TSeatBits bits(size_t(p.Seats + 63) / 64, 0);
            for (int i = 0; i < p.Seats; ++i)
                if (accepts[size_t(seatKind[size_t(i)])])
                    bits[size_t(i) / 64] |= std::uint64_t(1) << (i % 64);
            p.CompatSets.push_back(std::move(bits));
        }
        p.GuestCompat[size_t(g)] = it->second;
    }

    // Escorts. With relations, a guest that sits outside the pass's seats beside an escort
    // stays there (a guest dropped onto a table goes there all the same); the guests to seat
    // bring their escorts, and an escort that sits where no free seat beside it takes its
    // guest is stranded there.
    std::map<const TQV_Object*, int> roomOf;
    p.SeatRoom.resize(size_t(p.Seats));
    for (int i = 0; i < p.Seats; ++i)
        p.SeatRoom[size_t(i)] =
            roomOf.try_emplace(seats[i]->GetParentGroup(), int(roomOf.size())).first->second;
    const auto beside = [&p, this](int a, int b, int pref) {
        return p.SeatRoom[size_t(a)] == p.SeatRoom[size_t(b)] &&
               SeatedBesideEscort(p.Tables, pref, FDistanceMatrix.At(a, b));
    };
    // Whether guest g sits (before the run) beside an escort of its own other than `other`.
    const auto besideAnotherEscort = [&rel](int g, int other) {
        const TQV_Seat* own = rel.Guest(g)->GetSeat();
        if (own == nullptr)
            return false;
        for (const TRelMatrix::TNeighbour& nb : rel.Neighbours(g)) {
            const int pref = nb.Guest == other ? -1 : rel.EscortPreference(g, nb.Guest);
            if (pref >= 0 && SeatsBesideForEscort(own, rel.Guest(nb.Guest)->GetSeat(), pref))
                return true;
        }
        return false;
    };
    p.Kept.assign(size_t(p.Guests), false);
    for (int g = 0; g < p.Guests; ++g) {
        breather.Breathe();
        if (withRelations && eligible[size_t(g)] && p.GuestSeat[size_t(g)] == -1)
            p.Kept[size_t(g)] = besideAnotherEscort(g, -1);
    }
    p.Escorts.assign(size_t(p.Guests), {});
    p.Stranded.assign(size_t(p.Guests), {});
    p.EscortPairs.clear();
    std::vector<bool> escortsDone(size_t(p.Guests), false);
    for (int g : p.Order) {
        breather.Breathe();
        if (escortsDone[size_t(g)])
            continue;
        escortsDone[size_t(g)] = true;
        for (int e : p.Partners[size_t(g)]) {
            const int pref = rel.EscortPreference(g, e);
            if (pref < 0)
                continue;
            p.Escorts[size_t(g)].push_back({e, pref});
            p.EscortPairs.push_back({g, e, pref});
            const int at = p.GuestSeat[size_t(e)];
            if (p.GuestSeat[size_t(g)] != -1 || p.Kept[size_t(g)] || at < 0 ||
                besideAnotherEscort(e, g))
                continue;
            const std::uint64_t* compat = p.Compat(g);
            bool near = false;
            for (int i = 0; i < p.Seats && !near; ++i)
                near = (p.Free[size_t(i) / 64] & compat[size_t(i) / 64] &
                        (std::uint64_t(1) << (i % 64))) != 0 &&
                       beside(i, at, pref);
            if (!near)
                p.Stranded[size_t(g)].push_back({e, pref});
        }
    }

    // Scores: relations, ranks and role fit.
    p.LinkList.clear();
    p.LinkStart.assign(size_t(p.Guests) + 1, 0);
    p.TotalRank.assign(size_t(p.Guests), 0);
    for (int g = 0; g < p.Guests; ++g) {
        breather.Breathe();
        p.TotalRank[size_t(g)] = rel.GetGuestRank(g).TotalRank;
        for (const TRelMatrix::TNeighbour& nb : rel.Neighbours(g))
            if (nb.Out.Preference != 0 || nb.In.Preference != 0)
                p.LinkList.push_back({nb.Guest, nb.Out.Preference, nb.In.Preference, -1});
        p.LinkStart[size_t(g) + 1] = int(p.LinkList.size());
    }
    for (int g = 0; g < p.Guests; ++g)
        for (int k = p.LinkStart[size_t(g)]; k < p.LinkStart[size_t(g) + 1]; ++k) {
            const int o = p.LinkList[size_t(k)].Other;
            const auto first = p.LinkList.begin() + p.LinkStart[size_t(o)];
            const auto last = p.LinkList.begin() + p.LinkStart[size_t(o) + 1];
            const auto it = std::lower_bound(first, last, g, [](const TPlan::TLink& l, int x) {
                return l.Other < x;
            });
            if (it != last && it->Other == g)
                p.LinkList[size_t(k)].Reverse = int(it - p.LinkList.begin());
        }
    std::map<const TQV_Role*, int> slotOf;
    p.SeatRoleSlot.assign(size_t(p.Seats), -1);
    p.FixedBase.assign(size_t(p.Seats), 100.0f);
    for (int i = 0; i < p.Seats; ++i) {
        breather.Breathe();
        const TQV_Role* role = SeaterRole(seats[i]->ESeatRole());
        if (role == nullptr)
            continue;
        auto [it, added] = slotOf.try_emplace(role, int(p.RoleScores.size()));
        if (added) {
            std::vector<qint16> scores(size_t(p.Guests), 0);
            for (int g = 0; g < p.Guests; ++g)
                if (eligible[size_t(g)])
                    scores[size_t(g)] = qint16(role->CalculateRoleScore(rel.Guest(g)));
            p.RoleScores.push_back(std::move(scores));
        }
        p.SeatRoleSlot[size_t(i)] = it->second;
        if (const TQV_Guest* occupant = FSeatPopulation.GetGuest(i))
            p.FixedBase[size_t(i)] = 100.0f + float(role->CalculateRoleScore(occupant));
    }
    for (size_t i = 0; i < p.Bands.size(); ++i)
        p.BandBounds[i] = TSeatingBandBound(p.Bands[i]);
    p.Ranges.Build(FDistanceMatrix, [this] { return Halted(); });
    if (!Halted())
        p.BuildRangeBounds([&breather] { breather.Breathe(); });
    p.FreeCounts.clear();
    if (!Halted() && p.CompatSets.size() <= TPlan::CountedSets) {
        const size_t ranges = p.Ranges.Nodes.size();
        p.FreeCounts.assign(p.CompatSets.size() * ranges, 0);
        for (size_t set = 0; set < p.CompatSets.size(); ++set)
            for (int i = 0; i < p.Seats; ++i) {
                breather.Breathe();
                if ((p.Free[size_t(i) / 64] & p.CompatSets[set][size_t(i) / 64] &
                     (std::uint64_t(1) << (i % 64))) != 0)
                    for (int k = p.Ranges.LeafOf[size_t(i)]; k >= 0; k = p.Ranges.Parent[size_t(k)])
                        ++p.FreeCounts[set * ranges + size_t(k)];
            }
    }
    FPlan = std::move(plan);
}

int TGuestSeater::SeatGuestsAutomatic(QList<TQV_Guest*>& guests, bool withRelations)
{
    FAborted = false;
    FStopped = false;
    if (SeatCount() == 0)
        return 0;
    TQV_Event* event = SeaterEvent();
    const TSeaterBusyScope busy(event);
    if (FProgress != nullptr)
        FProgress->BeginPass(FPass, SeatCount() - 1);
    FBestSeatPopulation.reset();
    FBestStart = -1;
    // The event loop runs while the pass is prepared, too.
    const quint64 changes = event != nullptr ? event->GetChangeCount() : 0;
    Prepare(guests, withRelations);
    RunTrials();
    const int trials = FTrialCount.load();
    if (!FAborted && FBestSeatPopulation) {
        if (event != nullptr && event->GetChangeCount() != changes)
            // Something changed the event while the workers read it: their result may name
            // seats or guests that are gone.
            TQVLogger::Log(QStringLiteral("AUTOSEAT_EVENT_CHANGED"), {});
        else
            Apply();
    }
    return trials;
}

void TGuestSeater::RunTrials()
{
    const TPlan& p = *FPlan;
    FNextTrial.store(0);
    FTrialCount.store(0);
    FPosition.store(0);
    const int trials = int(p.StartSeats.size());
    if (trials == 0)
        return;
    const int threads = std::clamp(FThreads > 0 ? FThreads : SeaterCoreCount(), 1, trials);
    std::vector<TWorker> workers;
    workers.resize(size_t(threads));
    QCoreApplication* app = QCoreApplication::instance();
    const bool keepLoop = app != nullptr && QThread::currentThread() == app->thread();
    QEventLoop loop;
    std::atomic<int> running{threads};
    std::vector<std::thread> pool;
    pool.reserve(size_t(threads));
    for (TWorker& w : workers)
        pool.emplace_back([this, &w, &running, &loop, keepLoop] {
            // Workers yield to the thread that owns the window, so that it answers at once.
            setpriority(PRIO_PROCESS, pid_t(gettid()), SeaterWorkerNice);
            try {
                RunWorker(w);
            } catch (...) {
                w.Failed = true;
            }
            if (running.fetch_sub(1) == 1 && keepLoop)
                QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
    if (keepLoop && running.load() > 0)
        loop.exec();
    for (std::thread& t : pool)
        t.join();

    FAborted = FProgress != nullptr && FProgress->AbortRequested();
    FStopped = FProgress != nullptr && FProgress->StopRequested();
    for (const TWorker& w : workers)
        if (w.Failed) {
            TQVLogger::Log(QStringLiteral("AUTOSEAT_FAILED"), {});
            FAborted = true;
        }
    if (FAborted)
        return;
    const TWorker* best = nullptr;
    for (const TWorker& w : workers)
        if (w.BestStart >= 0 &&
            (best == nullptr || w.BestTogether > best->BestTogether ||
             (w.BestTogether == best->BestTogether &&
              (w.BestScore > best->BestScore ||
               (w.BestScore == best->BestScore && w.BestStart < best->BestStart)))))
            best = &w;
    if (best == nullptr)
        return;
    FBestScore = best->BestScore;
    FScore = best->BestScore;
    FBestStart = best->BestStart;
    FBestSeatPopulation = std::make_unique<TSeatGuestPopulation>(FDistanceMatrix.Seats());
    for (int i = 0; i < p.Seats; ++i) {
        // A seat an escort left for its guest's side is empty; others keep their occupant.
        const int g = best->BestSeatGuest[size_t(i)];
        FBestSeatPopulation->SetGuest(i, g >= 0    ? FRelationMatrix.Guest(g)
                                         : g == -1 ? nullptr
                                                   : FSeatPopulation.GetGuest(i));
    }
}

void TGuestSeater::RunWorker(TWorker& w)
{
    const TPlan& p = *FPlan;
    const int n = p.Seats;
    const TSeatDistanceMatrix& dist = FDistanceMatrix;
    const auto halted = [this] { return Halted(); };
    const auto pairScore = [&p](int out, int in, float d) {
        float s = 0.0f;
        if (out != 0)
            s += 100.0f * p.Tables.Score(out, d);
        if (in != 0)
            s += 100.0f * p.Tables.Score(in, d);
        return s;
    };
    // The free seat guest g scores best on, as a pulled-in partner; -1 for none. Of equal
    // scores the lowest position wins; a seat needs more than floor (-100 for a partner).
    const TSeatRangeTree& ranges = p.Ranges;
    const auto bestSeat = [&](int g, float floor) -> int {
        const std::uint64_t* compat = p.Compat(g);
        const std::uint64_t* free = w.Free.data();
        const int* counts = w.FreeCounts.empty()
                                ? nullptr
                                : w.FreeCounts.data() +
                                      size_t(p.GuestCompat[size_t(g)]) * ranges.Nodes.size();
        if (counts != nullptr && counts[0] == 0)
            return -1;
        w.CollectLinks(p, g);
        if (w.Links.empty()) // every seat scores 0
            return floor < 0.0f ? SeaterFindCyclic(free, compat, n, 0) : -1;
        if (counts == nullptr && SeaterFindCyclic(free, compat, n, 0) < 0)
            return -1;
        w.LinkSeats.clear();
        for (const TWorker::TSeaterLink& l : w.Links)
            w.LinkSeats.push_back(l.Seat);
        if (w.Distances.size() < 4 * w.Links.size())
            w.Distances.resize(4 * w.Links.size());
        int seat = -1;
        float best = floor;
        // A range is worth a look while one of its seats could score above the best seat so
        // far, or as much at a lower position.
        const auto worth = [&](const TSeatRangeTree::TNode& node, float highest) {
            return highest > best || (highest == best && seat >= 0 && node.Lo < seat);
        };
        w.Ranges.clear();
        w.Ranges.emplace_back(0, std::numeric_limits<float>::infinity());
        while (!w.Ranges.empty()) {
            const auto [k, highest] = w.Ranges.back();
            w.Ranges.pop_back();
            const TSeatRangeTree::TNode& node = ranges.Nodes[size_t(k)];
            if (!worth(node, highest))
                continue;
            if (node.First < 0) {
                // The free seats of the range that g may take, four at a time, each scored
                // link by link in seat order, as the placed guests' scores are summed.
                int candidates[TSeatRangeTree::LeafSeats + 3];
                int count = 0;
                for (int word = node.Lo / 64; word * 64 < node.Hi; ++word) {
                    std::uint64_t bits = free[word] & compat[word];
                    if (word == node.Lo / 64)
                        bits &= ~std::uint64_t(0) << (node.Lo % 64);
                    for (; bits != 0; bits &= bits - 1) {
                        const int c = word * 64 + std::countr_zero(bits);
                        if (c >= node.Hi)
                            break;
                        candidates[count++] = c;
                    }
                }
                for (int k = count; k % 4 != 0; ++k)
                    candidates[k] = candidates[count - 1];
                // A link whose bands score the same over all the range's distances to its
                // table adds the same pair score to every seat of the range; only the others
                // need the distances.
                const int links = int(w.Links.size());
                const int range = k;
                w.LinkPairs.resize(size_t(links));
                w.VarySeats.clear();
                for (int li = 0; li < links; ++li) {
                    const TWorker::TSeaterLink& l = w.Links[size_t(li)];
                    const TSeatRangeTree::TSpan& span = ranges.Row(l.Seat)[range];
                    const auto constant = [&](int pref) {
                        const TSeatingBand& b = p.Bands[size_t(pref + 6)];
                        return pref == 0 || span.Far <= b.Min ||
                               (span.Near > b.Min && span.Near >= b.Cut);
                    };
                    if (!constant(l.Out) || !constant(l.In)) {
                        w.VarySeats.push_back(l.Seat);
                        w.LinkPairs[size_t(li)].Vary = true;
                        continue;
                    }
                    const TSeaterV4 d = TSeaterV4{} + span.Near;
                    TSeaterV4 pair{};
                    if (l.Out != 0)
                        pair += 100.0f * SeaterScore4(p.Bands[size_t(l.Out + 6)], d);
                    if (l.In != 0)
                        pair += 100.0f * SeaterScore4(p.Bands[size_t(l.In + 6)], d);
                    w.LinkPairs[size_t(li)] = {pair, false};
                }
                const int vary = int(w.VarySeats.size());
                for (int k = 0; k < count; k += 4) {
                    // No later seat of the range can beat the best one once it reaches the
                    // range's highest score.
                    if (seat >= 0 && best >= highest && seat < candidates[k])
                        break;
                    if (vary > 0)
                        dist.Distances4From(w.VarySeats.data(), vary, candidates + k,
                                            w.Distances.data());
                    TSeaterV4 sum{};
                    const float* distances = w.Distances.data();
                    for (int li = 0; li < links; ++li) {
                        const TWorker::TSeaterLink& l = w.Links[size_t(li)];
                        const TWorker::TLinkPair& known = w.LinkPairs[size_t(li)];
                        if (!known.Vary) {
                            sum += known.Pair;
                            continue;
                        }
                        TSeaterV4 d;
                        std::memcpy(&d, distances, sizeof d);
                        distances += 4;
                        TSeaterV4 pair{};
                        if (l.Out != 0)
                            pair += 100.0f * SeaterScore4(p.Bands[size_t(l.Out + 6)], d);
                        if (l.In != 0)
                            pair += 100.0f * SeaterScore4(p.Bands[size_t(l.In + 6)], d);
                        sum += pair;
                    }
                    for (int q = 0; q < 4 && k + q < count; ++q) {
                        const int c = candidates[k + q];
                        if (sum[q] > best || (sum[q] == best && seat >= 0 && c < seat)) {
                            best = sum[q];
                            seat = c;
                        }
                    }
                }
                continue;
            }
            // The highest score each part can reach: the same sum with every pair score at
            // its highest over the part's distances (rounding keeps the order of sums).
            constexpr int groups = TSeatRangeTree::MaxParts / 4;
            const int used = (node.Parts + 3) / 4;
            TSeaterV4 highest4[groups] = {};
            const size_t block = size_t(node.Block) * TPlan::BlockFloats;
            for (const TWorker::TSeaterLink& l : w.Links) {
                const int table = ranges.SeatTable[size_t(l.Seat)];
                const float* out = l.Out != 0 ? p.Bound(l.Out, table) + block : nullptr;
                const float* in = l.In != 0 ? p.Bound(l.In, table) + block : nullptr;
                for (int v = 0; v < used; ++v) {
                    TSeaterV4 pair{};
                    TSeaterV4 part;
                    if (out != nullptr) {
                        std::memcpy(&part, out + 4 * v, sizeof part);
                        pair += part;
                    }
                    if (in != nullptr) {
                        std::memcpy(&part, in + 4 * v, sizeof part);
                        pair += part;
                    }
                    highest4[v] += pair;
                }
            }
            // The parts with a free seat for g, the most promising looked at first, the
            // lower one of equal promise first.
            std::pair<int, float> parts[TSeatRangeTree::MaxParts];
            int count = 0;
            for (int q = 0; q < node.Parts; ++q) {
                const TSeatRangeTree::TNode& part = ranges.Nodes[size_t(node.First + q)];
                if (counts != nullptr ? counts[node.First + q] > 0
                                      : SeaterAnyInRange(free, compat, part.Lo, part.Hi))
                    parts[count++] = {node.First + q, float(highest4[q / 4][q % 4])};
            }
            for (int i = 1; i < count; ++i)
                for (int j = i; j > 0 && parts[j].second > parts[j - 1].second; --j)
                    std::swap(parts[j], parts[j - 1]);
            for (int i = count; i-- > 0;)
                w.Ranges.push_back(parts[i]);
        }
        return seat;
    };
    // The free seat beside seat `at` (as near as an escort relation of preference pref wants
    // it) that guest e may take and scores best on, whatever that score; of equal scores the
    // lowest position. -1 when no free seat beside it takes e. The ranges whose seats all lie
    // further from the table of `at` are passed over.
    const auto bestBeside = [&](int e, int at, int pref) -> int {
        const std::uint64_t* compat = p.Compat(e);
        const std::uint64_t* free = w.Free.data();
        const float reach = p.Tables.Min[size_t(pref + 6)];
        const TSeatRangeTree::TSpan* spans = ranges.Row(at);
        w.CollectLinks(p, e);
        int seat = -1;
        float best = 0.0f;
        w.Ranges.clear();
        w.Ranges.emplace_back(0, 0.0f);
        while (!w.Ranges.empty()) {
            const int k = w.Ranges.back().first;
            w.Ranges.pop_back();
            if (!(spans[k].Near <= reach))
                continue;
            const TSeatRangeTree::TNode& node = ranges.Nodes[size_t(k)];
            if (node.First >= 0) {
                for (int q = node.First; q < node.First + node.Parts; ++q)
                    w.Ranges.emplace_back(q, 0.0f);
                continue;
            }
            for (int c = node.Lo; c < node.Hi; ++c) {
                const std::uint64_t bit = std::uint64_t(1) << (c % 64);
                if ((free[size_t(c) / 64] & compat[size_t(c) / 64] & bit) == 0 ||
                    p.SeatRoom[size_t(c)] != p.SeatRoom[size_t(at)] ||
                    !SeatedBesideEscort(p.Tables, pref, dist.At(c, at)))
                    continue;
                float sum = 0.0f;
                for (const TWorker::TSeaterLink& l : w.Links)
                    sum += pairScore(l.Out, l.In, dist.At(c, l.Seat));
                if (seat < 0 || sum > best || (sum == best && c < seat)) {
                    best = sum;
                    seat = c;
                }
            }
        }
        return seat;
    };
    const auto evaluate = [&]() -> float {
        int occupied = 0;
        float sum = 0.0f;
        for (int i = 0; i < n; ++i) {
            const int g = w.SeatGuest[size_t(i)];
            if (g == -1)
                continue;
            ++occupied;
            // A guest who sat here before the run has its role fit worked out already.
            float seat = g < 0 || p.GuestSeat[size_t(g)] == i ? p.FixedBase[size_t(i)]
                                                              : p.Base(i, g);
            if (g >= 0) {
                w.CollectLinks(p, g);
                float gs = 0.0f;
                // A pair scores the same from either side: the guest on the lower seat
                // worked it out already.
                for (const TWorker::TSeaterLink& l : w.Links) {
                    float pair;
                    if (l.Seat < i && l.Reverse >= 0)
                        pair = w.PairScores[size_t(l.Reverse)];
                    else
                        pair = w.PairScores[size_t(l.Link)] =
                            pairScore(l.Out, l.In, dist.At(i, l.Seat));
                    gs += pair;
                }
                seat += gs;
                if (p.TotalRank[size_t(g)] > 0)
                    seat /= float(p.TotalRank[size_t(g)] + 1);
            }
            sum += seat;
        }
        if (occupied == 0)
            return 0.0f;
        const float occupancy = float(occupied) * 100.0f / float(n);
        const float population = sum / float(occupied) * occupancy / 100.0f;
        return p.Guests > 0 ? population * float(w.Placed) / float(p.Guests) : population;
    };

    for (;;) {
        if (halted())
            return;
        const int t = FNextTrial.fetch_add(1);
        if (t >= int(p.StartSeats.size()))
            return;
        const int s = p.StartSeats[size_t(t)];
        w.SeatGuest = p.SeatGuest;
        w.GuestSeat = p.GuestSeat;
        w.PairScores.resize(p.LinkList.size());
        w.Free = p.Free;
        w.FreeCounts = p.FreeCounts;
        w.Placed = p.Placed;
        int index = s;
        // Guest g's partners (or only its escorts) who have no seat yet and are not kept where
        // they sit, in the given order, each on the seat where it scores best; an escort of g
        // on the best seat beside g whenever a free seat beside g takes it, whatever the other
        // seats score. None after the first who finds no seat.
        const auto pullIn = [&](int g, bool escortsOnly) {
            const std::vector<TPlan::TEscort>& escorts = p.Escorts[size_t(g)];
            const auto pull = [&](int o, int pref) {
                if (w.GuestSeat[size_t(o)] != -1 || p.Kept[size_t(o)])
                    return true;
                const int at = w.GuestSeat[size_t(g)];
                int os = at >= 0 && pref >= 0 ? bestBeside(o, at, pref) : -1;
                if (os < 0)
                    os = bestSeat(o, -100.0f);
                if (os < 0)
                    return false;
                w.Put(p, o, os);
                return true;
            };
            if (escortsOnly) {
                for (const TPlan::TEscort& e : escorts)
                    if (!pull(e.Guest, e.Pref))
                        return;
                return;
            }
            for (int o : p.Partners[size_t(g)]) {
                int pref = -1;
                for (const TPlan::TEscort& e : escorts)
                    if (e.Guest == o)
                        pref = e.Pref;
                if (!pull(o, pref))
                    return;
            }
        };
        for (int g : p.Order) {
            if (p.Kept[size_t(g)])
                continue;
            if (w.GuestSeat[size_t(g)] != -1) {
                // A guest who has a seat already brings its escorts who have none.
                pullIn(g, true);
                continue;
            }
            if (index == -1)
                break;
            if (halted())
                return; // the unfinished trial does not count
            const int seat = SeaterFindCyclic(w.Free.data(), p.Compat(g), n, index);
            if (seat >= 0) {
                w.Put(p, g, seat);
                // An escort stranded where it sits comes to the guest's side whenever a free
                // seat there takes it; the seat it leaves stays closed in this trial.
                for (const TPlan::TEscort& stranded : p.Stranded[size_t(g)]) {
                    const int e = stranded.Guest;
                    const int old = p.GuestSeat[size_t(e)];
                    if (w.GuestSeat[size_t(e)] != old)
                        continue;
                    const int es = bestBeside(e, seat, stranded.Pref);
                    if (es < 0)
                        continue;
                    w.SeatGuest[size_t(old)] = -1;
                    w.GuestSeat[size_t(e)] = -1;
                    --w.Placed;
                    w.Put(p, e, es);
                }
            }
            pullIn(g, false);
            // The next free seat after index, index itself last.
            index = index + 1 < n ? SeaterFindCyclic(w.Free.data(), w.Free.data(), n, index + 1)
                                  : SeaterFindCyclic(w.Free.data(), w.Free.data(), n, 0);
        }
        const float score = evaluate();
        int together = 0;
        for (const TPlan::TEscortPair& pair : p.EscortPairs) {
            const int a = w.GuestSeat[size_t(pair.Guest)];
            const int b = w.GuestSeat[size_t(pair.Escort)];
            if (a >= 0 && b >= 0 && p.SeatRoom[size_t(a)] == p.SeatRoom[size_t(b)] &&
                SeatedBesideEscort(p.Tables, pair.Pref, dist.At(a, b)))
                ++together;
        }
        if (w.BestStart < 0 || together > w.BestTogether ||
            (together == w.BestTogether && score > w.BestScore)) {
            w.BestScore = score;
            w.BestTogether = together;
            w.BestStart = s;
            w.BestSeatGuest = w.SeatGuest;
        }
        FTrialCount.fetch_add(1);
        if (FProgress != nullptr) {
            int pos = FPosition.load();
            while (s > pos && !FPosition.compare_exchange_weak(pos, s)) {
            }
            FProgress->SetPosition(std::max(pos, s));
            FProgress->TrialDone(s);
        }
    }
}

void TGuestSeater::Apply()
{
    TSeatingCommand* command = TSeatingCommand::Current();
    int seated = 0;
    for (int i = 0; i < FBestSeatPopulation->GetSeatCount(); ++i) {
        TQV_Guest* guest = FBestSeatPopulation->GetGuest(i);
        TQV_Seat* seat = FBestSeatPopulation->GetSeat(i);
        // A guest who already sits there stays, without a question or a change.
        if (guest == nullptr || guest->GetSeat() == seat)
            continue;
        const bool cancelled = guest->GetGuestState() == csCancelled;
        if (cancelled && command != nullptr && command->Declined(guest))
            continue;
        guest->SetSeatInternal(seat);
        if (guest->GetSeat() == seat)
            ++seated;
        else if (cancelled && command != nullptr && guest->GetGuestState() == csCancelled)
            command->Decline(guest);
    }
    if (command != nullptr)
        command->CountApplied(seated);
}

// ---- Commands -------------------------------------------------------------------------------

namespace {
TSeatingCommand* CurrentSeatingCommand = nullptr;
}

TSeatingCommand::TSeatingCommand()
{
    if (CurrentSeatingCommand == nullptr) {
        CurrentSeatingCommand = this;
        FOutermost = true;
    }
}

TSeatingCommand::~TSeatingCommand()
{
    if (FOutermost)
        CurrentSeatingCommand = nullptr;
}

TSeatingCommand* TSeatingCommand::Current()
{
    return CurrentSeatingCommand;
}

// ---- Entry points ---------------------------------------------------------------------------

namespace {

int SeaterRun(const std::function<std::unique_ptr<TGuestSeater>(bool)>& make,
              QList<TQV_Guest*>& guests, bool withRelations, bool roleSeatsFirst,
              TSeatingProgress* progress, int threads)
{
    TQV_Event* event = SeaterEvent();
    if (event == nullptr || event->IsBusy())
        return 0;
    const TSeaterBusyScope busy(event);
    // The passes of a run outside a command make a command of their own.
    TSeatingCommand command;
    // The watcher learns that the run is over however it ends.
    const std::unique_ptr<TSeatingProgress, void (*)(TSeatingProgress*)> finish(
        progress, [](TSeatingProgress* p) {
            if (p != nullptr)
                p->Finish();
        });
    if (progress != nullptr)
        progress->BeginRun();
    int count = 0;
    bool ended = false;
    if (roleSeatsFirst) {
        std::unique_ptr<TGuestSeater> seater = make(true);
        seater->SetProgress(progress);
        seater->SetThreadCount(threads);
        seater->SetPassNumber(1);
        count += seater->SeatGuestsAutomatic(guests, withRelations);
        ended = progress != nullptr && (progress->StopRequested() || progress->AbortRequested());
    }
    if (!ended) {
        std::unique_ptr<TGuestSeater> seater = make(false);
        seater->SetProgress(progress);
        seater->SetThreadCount(threads);
        seater->SetPassNumber(2);
        count += seater->SeatGuestsAutomatic(guests, withRelations);
    }
    return count;
}

} // namespace

int AutoSeatGuests(TQV_Object* planobj, QList<TQV_Guest*>& guests, bool withRelations,
                   bool roleSeatsFirst, TSeatingProgress* progress, int threads)
{
    if (planobj == nullptr)
        return 0;
    return SeaterRun([planobj, progress](bool roleOnly) {
                         return std::make_unique<TGuestSeater>(planobj, roleOnly, progress);
                     },
                     guests, withRelations, roleSeatsFirst, progress, threads);
}

int AutoSeatGuestsMultiRoom(const QList<TQV_Object*>& rooms, QList<TQV_Guest*>& guests,
                            bool withRelations, bool roleSeatsFirst, TSeatingProgress* progress,
                            int threads)
{
    return SeaterRun([&rooms, progress](bool roleOnly) {
                         return TGuestSeater::CreateMultiRoom(rooms, roleOnly, progress);
                     },
                     guests, withRelations, roleSeatsFirst, progress, threads);
}

QList<std::pair<TQV_Guest*, TQV_Guest*>> EscortsNotBeside(const QList<TQV_Guest*>& guests)
{
    QList<std::pair<TQV_Guest*, TQV_Guest*>> apart;
    const TQV_Event* event = SeaterEvent();
    const TGuestRelationList* relations = event != nullptr ? event->GuestRelationList() : nullptr;
    if (relations == nullptr)
        return apart;
    // Each seated guest's escorts with the larger preference of the pair's escort relations.
    QHash<const TQV_Guest*, QList<std::pair<TQV_Guest*, int>>> escorts;
    for (const TQV_Guest* guest : guests)
        if (guest != nullptr && guest->GetSeat() != nullptr)
            escorts.insert(guest, {});
    const auto add = [&escorts](const TQV_Guest* guest, TQV_Guest* escort, int pref) {
        const auto found = escorts.find(guest);
        if (found == escorts.end())
            return;
        for (auto& [other, known] : *found)
            if (other == escort) {
                known = std::max(known, pref);
                return;
            }
        found->append({escort, pref});
    };
    for (const TDoubleGUID& key : relations->GetEntryKeyList_DGUID()) {
        const TGuestRelation* rel = relations->GetRelation(key.first, key.second);
        if (rel == nullptr || rel->relpref < 0 ||
            !rel->reltype.startsWith(QLatin1String("ESCORT"), Qt::CaseInsensitive))
            continue;
        TQV_Guest* a = event->GetGuest(key.first);
        TQV_Guest* b = event->GetGuest(key.second);
        if (a == nullptr || b == nullptr || a == b)
            continue;
        add(a, b, rel->relpref);
        add(b, a, rel->relpref);
    }
    QSet<std::pair<const TQV_Guest*, const TQV_Guest*>> named;
    for (TQV_Guest* guest : guests) {
        const auto found = escorts.constFind(guest);
        if (found == escorts.constEnd())
            continue;
        for (const auto& [escort, pref] : *found) {
            const TQV_Seat* seat = escort->GetSeat();
            if (seat == nullptr && escort->GetGuestState() == csCancelled)
                continue;
            if (SeatsBesideForEscort(guest->GetSeat(), seat, pref))
                continue;
            using TPair = std::pair<const TQV_Guest*, const TQV_Guest*>;
            if (named.contains(TPair(guest, escort)) || named.contains(TPair(escort, guest)))
                continue;
            named.insert(TPair(guest, escort));
            apart.append(std::make_pair(guest, escort));
        }
    }
    return apart;
}

bool EscortPlacesSideBySide(const QList<TQV_Object*>& rooms, const TQV_Guest* guest,
                            const TQV_Guest* escort)
{
    const TQV_Event* event = SeaterEvent();
    const TGuestRelationList* relations = event != nullptr ? event->GuestRelationList() : nullptr;
    if (relations == nullptr || guest == nullptr || escort == nullptr || guest == escort)
        return false;
    int pref = -1;
    for (const auto& [a, b] : {std::pair(guest, escort), std::pair(escort, guest)})
        if (const TGuestRelation* rel = relations->GetRelation(a->EGUID(), b->EGUID());
            rel != nullptr && rel->relpref >= 0 &&
            rel->reltype.startsWith(QLatin1String("ESCORT"), Qt::CaseInsensitive))
            pref = std::max(pref, int(rel->relpref));
    if (pref < 0)
        return false;
    // The places each of the two may take, by the seats' parents (tables): seats of two parents
    // lie at least a thousand times their parents' distance apart, so only parents near enough
    // are compared seat by seat.
    struct TPlaces {
        const TQV_Object* Parent;
        QList<const TQV_Seat*> Guest;
        QList<const TQV_Seat*> Escort;
    };
    std::vector<TPlaces> parents;
    std::map<const TQV_Object*, size_t> parentIndex;
    for (const TQV_Seat* seat : SeaterSeatsOf(rooms)) {
        const TQV_Guest* occupant = seat->GetGuest();
        if (occupant != nullptr && occupant != guest && occupant != escort)
            continue;
        const bool forGuest = seat->CanSeatGuestInteractive(guest);
        const bool forEscort = seat->CanSeatGuestInteractive(escort);
        if (!forGuest && !forEscort)
            continue;
        const auto [it, added] = parentIndex.try_emplace(seat->EParent(), parents.size());
        if (added)
            parents.push_back({seat->EParent(), {}, {}});
        TPlaces& places = parents[it->second];
        if (forGuest)
            places.Guest.append(seat);
        if (forEscort)
            places.Escort.append(seat);
    }
    const float reach = SeatingDistanceTables.Min[size_t(pref + 6)];
    for (const TPlaces& a : parents)
        for (const TPlaces& b : parents) {
            if (a.Parent != b.Parent &&
                !(a.Parent != nullptr && b.Parent != nullptr &&
                  1000.0f * a.Parent->CalcDistance(b.Parent) / 60.0f <= reach))
                continue;
            for (const TQV_Seat* g : a.Guest)
                for (const TQV_Seat* e : b.Escort)
                    if (SeatsBesideForEscort(g, e, pref))
                        return true;
        }
    return false;
}

} // namespace qv
