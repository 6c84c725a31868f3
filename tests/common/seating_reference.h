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
    void Put(TQV_Guest* guest, int seat);
    int BestSeatOfPartner(TQV_Guest* partner);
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
};

} // namespace qv::test
