#pragma once

// The automatic seater: puts a list of guests on the free seats of one room, one table or
// several rooms. It runs one trial per free start seat: guests are placed in order of their
// positive relation weight, each guest's positively related partners are pulled onto the
// seats where they score best, and the assignment is scored from occupancy, role fit and
// relation distances. The best trial is applied through the guests' ordinary seating.
// An escort goes with its guest: it is pulled onto the best free seat beside the guest whenever
// one takes it, whatever its other relations make of that seat; of the trials, the one with the
// most guests of the list beside their escorts wins, and of those the best score; a listed guest
// who has a seat already still brings its escorts who have none; an escort who sits (from
// before the run) where no free seat beside it takes its guest comes to the guest's side,
// unless it sits beside another escort of its own; and, with relations, a guest who sits beside
// an escort outside the seats of the run is neither placed nor pulled away from it.
//
// Everything that reads the model (seats, distances, relations, seat checks, role scores) is
// gathered on the calling thread first; the trials then run on worker threads over that copy
// alone, each on its own assignment, and the calling thread keeps its event loop running
// while it waits. The best trial is chosen by score and then by start seat, so the result does
// not depend on the number of workers. Only the calling thread changes the model.

#include "plan/preference_distances.h"
#include "plan/qv_object.h"

#include <QList>
#include <QSet>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace qv {

class TGenericDataSet;
class TGuestRelationList;
class TQV_Event;
class TQV_Guest;
class TQV_Seat;
class TSeatingProgress;

// ---- Distance tables ------------------------------------------------------------------------

// The seater's own copy of the relation distance bands (the same defaults as the relation
// score): for each preference -6..6 the near bound, the far bound and the two scores.
struct TSeatingDistanceTables {
    TPreferenceTable Min;
    TPreferenceTable Max;
    TPreferenceTable VMin;
    TPreferenceTable VMax;
    // The score of a relation of preference pref (-6..6, not checked) at distance d: VMin up
    // to Min (also for a distance that is not a number), VMax from Max on or when Min is not
    // below Max, the straight line in between. Single precision throughout.
    float Score(int pref, float d) const
    {
        const size_t i = size_t(pref + 6);
        const float vmin = VMin[i];
        const float min = Min[i];
        if (!(d > min))
            return vmin;
        const float max = Max[i];
        if (d >= max || min >= max)
            return VMax[i];
        return vmin - (vmin - VMax[i]) * (d - min) / (max - min);
    }
};

// One preference's band arranged for scoring many distances in a row: the same arithmetic as
// TSeatingDistanceTables::Score, written without branches.
struct TSeatingBand {
    float Min = 0;
    float Cut = 0; // Max, or minus infinity when Min is not below Max
    float VMin = 0;
    float VMax = 0;
    float Drop = 0;  // VMin - VMax
    float Width = 1; // Max - Min, 1 when Min is not below Max

    TSeatingBand() = default;
    TSeatingBand(const TSeatingDistanceTables& t, int pref);
    float Score(float d) const
    {
        const float line = VMin - Drop * (d - Min) / Width;
        const float beyond = d >= Cut ? VMax : line;
        return d > Min ? beyond : VMin;
    }
};

TSeatingDistanceTables DefaultSeatingDistanceTables();
// Guests joined by an escort relation of preference pref (0..6) sit beside each other when
// their seats (seat widths) are no further apart than the near bound of that preference: as
// near as the relation scores highest. The seater keeps an escort beside its guest by this
// rule, and the seating command names the pairs it could not seat so.
bool SeatedBesideEscort(const TSeatingDistanceTables& tables, int pref, float distance);
// The same for two seats (of the same room) by the seater's tables; false without both seats.
bool SeatsBesideForEscort(const TQV_Seat* a, const TQV_Seat* b, int pref);
// The tables the seater uses; LoadSeatingDistanceSettings fills the bounds.
extern TSeatingDistanceTables SeatingDistanceTables;
// Reads "DELTA_MIN_NEG_n", "DELTA_MAX_NEG_n", "DELTA_MIN_POS_n" and "DELTA_MAX_POS_n" (n = 1..6)
// from the system data set "SYSTEMDATA" into the seater's bounds; a missing or unreadable
// value keeps the bound. The main window calls it whenever it loads the system settings.
void LoadSeatingDistanceSettings();
void LoadSeatingDistanceSettings(const TGenericDataSet& systemdata);

// ---- Seat distances -------------------------------------------------------------------------

// The distances between the seats of a pass, in seat widths: symmetric, zero diagonal, as
// the seats' CalcDistance gives them. Writes each seat's matrix index. A distance is worked
// out from the seats' places and the distances between their parents when that gives every
// pair's distance to the bit (checked when the seats are set); otherwise the whole matrix is
// kept.
class TSeatDistanceMatrix {
public:
    TSeatDistanceMatrix() = default;
    explicit TSeatDistanceMatrix(const TQV_SeatList& seats) { Update(seats); }
    // halted is asked now and then on the way; once it says yes the matrix is left
    // unfinished (for a run that was stopped and uses it no more).
    void Update(const TQV_SeatList& seats, const std::function<bool()>& halted = {});
    float GetDistance(const TQV_Seat* a, const TQV_Seat* b) const;
    float At(int i, int j) const
    {
        return FMatrix ? FMatrix[size_t(i) * size_t(Count()) + size_t(j)] : Computed(i, j);
    }
    // The distances of seat i to the seats lo..hi-1, into out[0..hi-lo-1].
    void Distances(int i, int lo, int hi, float* out) const;
    // The distances of seat i to the four seats, four at a time (the same as At).
    void Distances4(int i, const int* seats, float* out) const;
    // The distances of each of the seats from[0..count-1] to the same four seats, the four
    // of from[k] into out[4k..4k+3] (the same as Distances4, the four seats looked up once).
    void Distances4From(const int* from, int count, const int* seats, float* out) const;
    int Count() const { return int(FSeats.size()); }
    const TQV_SeatList& Seats() const { return FSeats; }
    // Whether every distance is kept (the places do not give them to the bit).
    bool Stored() const { return FMatrix != nullptr; }
    // The seats' parents (tables, table groups, rooms), numbered from 0; -1 for a seat
    // without one.
    int GroupCount() const { return int(FGroupCount); }
    int Group(int i) const { return FPlaces[size_t(i)].Group; }

private:
    struct TPlace {
        float X;
        float Y;
        int Group; // the seat's parent (see Group), -1 without one
    };
    float Computed(int i, int j) const
    {
        const TPlace& a = FPlaces[size_t(i)];
        const TPlace& b = FPlaces[size_t(j)];
        const float dx = a.X - b.X;
        const float dy = a.Y - b.Y;
        float d = std::sqrt(dx * dx + dy * dy);
        if (a.Group != b.Group)
            d = a.Group >= 0 && b.Group >= 0
                    ? 1000.0f * FGroupDistance[size_t(a.Group) * FGroupCount + size_t(b.Group)] + d
                    : 100000.0f;
        return d / 60.0f;
    }

    TQV_SeatList FSeats;
    std::vector<TPlace> FPlaces;
    size_t FGroupCount = 0;
    std::vector<float> FGroupDistance; // between the parents, in seat widths
    // Every distance, only when the places do not give them. Not zeroed on allocation: the
    // threads that fill it touch every entry (the pages of a large matrix are then made on
    // them, not on the window's thread).
    std::unique_ptr<float[]> FMatrix;
};

// ---- Relations ------------------------------------------------------------------------------

struct TRankRecord {
    qint32 PositiveRank = 0;
    qint32 NegativeRank = 0;
    qint32 TotalRank = 0;
};

// One directed relation as the seater sees it. The escort mark is kept beside the preference,
// so every preference -6..6 reads back as itself.
struct TRelCell {
    qint8 Preference = 0;
    bool Escort = false;
    bool IsSet() const { return Preference != 0 || Escort; }
    // The weight used by the ranks and the partner order: the preference, moved 10 further
    // from 0 for an escort (up for 0 and above, down below 0), so escorts come first.
    int Weight() const { return Escort ? (Preference >= 0 ? Preference + 10 : Preference - 10)
                                       : Preference; }
};

// The relations between all guests of the event, with a rank per guest. Guests are numbered
// in guest-list order (each guest's FTestMatrixIndex). Kept per guest as the short list of
// the guests it is related with, so it grows with the relations, not with the square of the
// guests.
class TRelMatrix {
public:
    struct TNeighbour {
        int Guest;    // the other guest's index
        TRelCell Out; // this guest's relation to the other
        TRelCell In;  // the other guest's relation to this one
    };

    // all: every guest of the event in list order; toseat: the guests that may be pulled in
    // as partners (nullptr: all of them). Relations whose guests are not both in the event
    // are skipped.
    void FillFromList(const QList<TQV_Guest*>& all, const QList<TQV_Guest*>* toseat,
                      const TGuestRelationList* relations);

    int GuestCount() const { return int(FGuests.size()); }
    TQV_Guest* Guest(int i) const { return FGuests[i]; }
    // The guest's index, -1 for a guest that is not in the matrix.
    int IndexOf(const TQV_Guest* guest) const;
    // The preference of guest a's relation to guest b (0 without one).
    int GetRelation(const TQV_Guest* a, const TQV_Guest* b) const;
    const TRankRecord& GetGuestRank(int i) const { return FRank[size_t(i)]; }
    TRankRecord GetGuestRank(const TQV_Guest* guest) const;
    bool SeatGuest(int i) const { return FSeatGuest[size_t(i)]; }
    // The guest's relations in either direction, by ascending guest index.
    const std::vector<TNeighbour>& Neighbours(int i) const { return FNeighbours[size_t(i)]; }
    // The partners that may be pulled in with guest i: none unless its positive rank is
    // above 0; else every other guest with a positive weight in either direction whose
    // partner flag is set, by descending sum of both weights, then in guest order.
    std::vector<int> RelatedGuests(int i) const;
    int GetRelatedGuests(const TQV_Guest* guest, QList<TQV_Guest*>& result) const;
    // The preference of the escort relation between guests i and j (0..6; of two, the larger),
    // -1 when neither escorts the other with a preference of 0 or more.
    int EscortPreference(int i, int j) const;

private:
    void CalcRanks();

    std::vector<TQV_Guest*> FGuests;
    std::vector<std::vector<TNeighbour>> FNeighbours;
    std::vector<TRankRecord> FRank;
    std::vector<bool> FSeatGuest;
};

// ---- Assignments ----------------------------------------------------------------------------

// One assignment of guests to the seats of a pass.
class TSeatGuestPopulation {
public:
    TSeatGuestPopulation() = default;
    explicit TSeatGuestPopulation(const TQV_SeatList& seats) { CreateSeats(seats); }
    void CreateSeats(const TQV_SeatList& seats);
    // Every seat takes its current occupant from the open event's room seating.
    void ClearPopulation();
    // Copies seats and guests, not scores.
    void Assign(const TSeatGuestPopulation& other);
    TQV_Guest* GetGuest(int i) const { return FGuests[i]; }
    void SetGuest(int i, TQV_Guest* guest) { FGuests[i] = guest; }
    TQV_Seat* GetSeat(int i) const { return FSeats[i]; }
    int GetSeatCount() const { return int(FSeats.size()); }
    std::vector<float> FScores;

private:
    TQV_SeatList FSeats;
    QList<TQV_Guest*> FGuests;
};

// ---- The seater -----------------------------------------------------------------------------

class TGuestSeater {
public:
    // The seats of the object (a room's floor plan, a table or a table group), or of several
    // objects in list order; with roleSeatsOnly only the seats reserved for a role (1 or more).
    // A Stop or Abort of the progress given cuts the seat distances short: the pass then
    // runs no trial.
    TGuestSeater(TQV_Object* planobj, bool roleSeatsOnly, TSeatingProgress* progress = nullptr);
    static std::unique_ptr<TGuestSeater> CreateMultiRoom(const QList<TQV_Object*>& planobjs,
                                                         bool roleSeatsOnly,
                                                         TSeatingProgress* progress = nullptr);
    ~TGuestSeater();
    TGuestSeater(const TGuestSeater&) = delete;
    TGuestSeater& operator=(const TGuestSeater&) = delete;

    // Where the pass reports and where Stop and Abort are read; nullptr for none.
    void SetProgress(TSeatingProgress* progress) { FProgress = progress; }
    // The number of worker threads; 0 (the default) for one per available core.
    void SetThreadCount(int threads) { FThreads = threads; }
    // The pass number reported to the progress (1 role seats, 2 all seats).
    void SetPassNumber(int pass) { FPass = pass; }

    // Runs the trials and applies the best; returns the number of trials run. Sorts the
    // guest list by descending positive rank (equal ranks keep their order). With relations
    // every guest of the event may be pulled in as a partner, without only the listed ones.
    // Abort applies nothing; Stop applies the best finished trial. Must be called on the
    // thread that owns the model.
    int SeatGuestsAutomatic(QList<TQV_Guest*>& guests, bool withRelations);

    int SeatCount() const { return FDistanceMatrix.Count(); }
    const TSeatDistanceMatrix& DistanceMatrix() const { return FDistanceMatrix; }
    const TRelMatrix& RelationMatrix() const { return FRelationMatrix; }
    // The best trial of the last run (nullptr before a trial), its score and start seat.
    const TSeatGuestPopulation* BestPopulation() const { return FBestSeatPopulation.get(); }
    float BestScore() const { return FBestScore; }
    int BestStartSeat() const { return FBestStart; }
    bool Aborted() const { return FAborted; }
    bool Stopped() const { return FStopped; }

private:
    struct TPlan;
    struct TWorker;
    TGuestSeater(const TQV_SeatList& seats, bool roleSeatsOnly, TSeatingProgress* progress);
    bool Halted() const;
    // Reads the model into the plan of the trials (calling thread).
    void Prepare(QList<TQV_Guest*>& guests, bool withRelations);
    // Runs the trials on the workers; keeps the calling thread's event loop running.
    void RunTrials();
    void RunWorker(TWorker& worker);
    void Apply();

    TSeatDistanceMatrix FDistanceMatrix;
    TRelMatrix FRelationMatrix;
    TSeatGuestPopulation FSeatPopulation;
    float FScore = 0;
    float FBestScore = 0;
    int FBestStart = -1;
    std::unique_ptr<TSeatGuestPopulation> FBestSeatPopulation;

    std::unique_ptr<TPlan> FPlan;
    TSeatingProgress* FProgress = nullptr;
    int FThreads = 0;
    int FPass = 2;
    std::atomic<int> FNextTrial{0};
    std::atomic<int> FTrialCount{0};
    std::atomic<int> FPosition{0};
    bool FAborted = false;
    bool FStopped = false;
};

// ---- Commands -------------------------------------------------------------------------------

// One seating command of several runs and passes (seating room by room, then across the
// rooms): a cancelled guest whom a result would seat is asked about once in the whole command,
// and a No holds for the command's later runs. A run outside a command is a command of its
// own. Lives on the model's thread for the command's duration; an inner one defers to the
// outer.
class TSeatingCommand {
public:
    TSeatingCommand();
    ~TSeatingCommand();
    TSeatingCommand(const TSeatingCommand&) = delete;
    TSeatingCommand& operator=(const TSeatingCommand&) = delete;
    // The outermost command under way, nullptr outside one.
    static TSeatingCommand* Current();
    bool Declined(const TQV_Guest* guest) const { return FDeclined.contains(guest); }
    void Decline(const TQV_Guest* guest) { FDeclined.insert(guest); }
    // How many results were applied (runs that seated or moved at least one guest count
    // once) and how many guests they seated or moved.
    int AppliedRuns() const { return FAppliedRuns; }
    int SeatedGuests() const { return FSeatedGuests; }
    void CountApplied(int guests)
    {
        if (guests > 0)
            ++FAppliedRuns;
        FSeatedGuests += guests;
    }

private:
    bool FOutermost = false;
    QSet<const TQV_Guest*> FDeclined;
    int FAppliedRuns = 0;
    int FSeatedGuests = 0;
};

// ---- Entry points ---------------------------------------------------------------------------

// Seats the guests on the seats of the object (a room, a table or a table group): with
// roleSeatsFirst a pass over the role seats first, then a pass over all seats. Returns the
// number of trials over both passes. A Stop or Abort in the role pass ends the run. Refused
// (0, nothing changes) without an open event or while the event is busy; the event is busy
// for the whole run. threads: workers per pass, 0 for one per available core.
int AutoSeatGuests(TQV_Object* planobj, QList<TQV_Guest*>& guests, bool withRelations,
                   bool roleSeatsFirst, TSeatingProgress* progress = nullptr, int threads = 0);
// The same over the seats of several rooms, taken room by room in list order.
int AutoSeatGuestsMultiRoom(const QList<TQV_Object*>& rooms, QList<TQV_Guest*>& guests,
                            bool withRelations, bool roleSeatsFirst,
                            TSeatingProgress* progress = nullptr, int threads = 0);
// The guests' escorts (escort relations of preference 0 or more, either way) who do not sit
// beside them (SeatedBesideEscort), for each guest with a seat: pairs of guest and escort, each
// pair once, by the order of the guests. An escort who is cancelled and has no seat is left
// out.
QList<std::pair<TQV_Guest*, TQV_Guest*>> EscortsNotBeside(const QList<TQV_Guest*>& guests);
// Whether two seats of the plan objects (rooms) that lie side by side for the escort relation
// between the two guests (SeatsBesideForEscort), each of them free or held by one of the two,
// take the guest and the escort (CanSeatGuestInteractive); false when neither escorts the other.
bool EscortPlacesSideBySide(const QList<TQV_Object*>& rooms, const TQV_Guest* guest,
                            const TQV_Guest* escort);

} // namespace qv
