#pragma once

// The automatic seating done the slow, literal way, one step after the other, to check the
// program's seater against: a dense relation matrix over all guests, the seat checks asked
// seat by seat, every guest score summed over every occupied seat. It changes nothing in the
// model but the scratch indexes; the caller applies its result if it wants to. Shared by the
// tests and the benchmark, so it needs no test framework.
// It costs about the fourth power of the seats: its library (qv_seating_reference) is compiled
// with optimisation even where the tests around it are built without.

#include "plan/qv_object.h"

#include <QList>

#include <vector>

namespace qv {
class TQV_Guest;
}

namespace qv::test {

struct TReferenceResult {
    int Trials = 0;
    float BestScore = 0;
    int BestStart = -1;
    QList<TQV_Guest*> Best; // the guest of every seat in the best trial; empty without one
};

class TReferenceSeater {
public:
    // One pass over the seats; sorts guests like the seater does.
    TReferenceResult Run(const TQV_SeatList& seats, QList<TQV_Guest*>& guests, bool withRelations);

private:
    int Stored(int a, int b) const;
    int Decoded(int a, int b) const;
    float DistanceScore(int p, float d) const;
    // The pair score of guests gi and gj (matrix indexes) whose seats lie d apart.
    float PairScore(int gi, int gj, float d) const;
    // The sum of the pair scores of seat i with every other occupied seat.
    float GuestScore(int i) const;
    QList<TQV_Guest*> RelatedGuests(const TQV_Guest* guest) const;
    // The preference of the escort relation between guests a and b (matrix indexes; of two
    // the larger), -1 without one of preference 0 or more.
    int EscortPref(int a, int b) const;
    // The guest's partners that are its escorts, in partner order.
    QList<TQV_Guest*> Escorts(const TQV_Guest* guest) const;
    // Whether the guest sits outside the pass's seats beside an escort (with relations the pass
    // leaves it there).
    bool Kept(const TQV_Guest* guest) const;
    // Whether the guest sits beside an escort of its own other than `except`.
    bool BesideAnotherEscort(const TQV_Guest* guest, const TQV_Guest* except) const;
    // How many of the listed guests' escorts sit beside them.
    int Together(const QList<TQV_Guest*>& guests) const;
    void Put(TQV_Guest* guest, int seat);
    // The free seat the partner scores best on, above floor; -1 for none.
    int BestSeatOfPartner(TQV_Guest* partner, float floor);
    // The free seat beside seat `at` (for an escort relation of preference pref) the escort
    // scores best on, whatever the score; -1 for none.
    int BestSeatBeside(TQV_Guest* escort, int at, int pref);
    // Where a partner of the placed (or unplaced) guest goes: an escort beside the guest when a
    // free seat there takes it, else (and any other partner) on its best seat above -100.
    int PullIn(TQV_Guest* guest, TQV_Guest* partner);
    int NextFreeSeat(int index) const;
    void PlaceGuests(int s, const QList<TQV_Guest*>& guests);
    float Evaluate() const;

    TQV_SeatList Seats;
    std::vector<float> Dist;
    QList<TQV_Guest*> All;
    std::vector<qint8> Pref;
    std::vector<bool> Escort;
    std::vector<bool> SeatGuestFlag;
    std::vector<int> Positive;
    std::vector<int> Total;
    std::vector<TQV_Guest*> Population;
    std::vector<bool> Closed; // seats an escort left in this trial: empty, but taken by nobody
    std::vector<bool> KeptGuest;
};

} // namespace qv::test
