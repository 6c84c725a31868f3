/*
 * Seats guests by trying every free seat as the start of a greedy placement and keeping the best
 * outcome. Run first builds the distance, preference and rank tables, which the other methods read
 * by seat index and by the guests' FTestMatrixIndex. For each start it resets Population to the
 * real occupants, lets PlaceGuests fill it, and judges the result with Together and Evaluate.
 * Population and the guests' FTestSeatIndex describe the same trial from two sides and must change
 * together. Placements go into these two, not into the seats themselves.
 */
#include "common/seating_reference.h"

#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "eventdata/guest_list.h"
#include "eventdata/guest_relation.h"
#include "eventdata/guest_seater.h"
#include "eventdata/role.h"
#include "plan/guest.h"
#include "plan/seat.h"

#include <algorithm>
#include <utility>

namespace qv::test {

TReferenceResult TReferenceSeater::Run(const TQV_SeatList& seats, QList<TQV_Guest*>& guests, bool withRelations)
{
    TReferenceResult result;
    Seats = seats;
    const int n = int(seats.size());
    if (n == 0)
        return result;
    TQV_Event* event = GetDataServices()->CurrentEvent();
    // The distance matrix.
    Dist.assign(size_t(n) * size_t(n), 0.0f);
    for (int i = 0; i < n; ++i) {
        seats[i]->SetMatrixIndex(i);
        for (int j = 0; j < i; ++j)
            Dist[size_t(i * n + j)] = Dist[size_t(j * n + i)] = seats[i]->CalcDistance(seats[j]);
    }
    // FillFromList.
    All.clear();
    event->GuestList()->GetGuests(All);
    const int g = int(All.size());
    // A guest's position in All is its row and column in the tables below, so this must come
    // before anything reads FTestMatrixIndex. Guests passed in must therefore be in the event's
    // guest list.
    for (int i = 0; i < g; ++i)
        All[i]->FTestMatrixIndex = i;
    // With relations, every guest of the event may be pulled in as a partner; without, only the
    // guests passed in.
    SeatGuestFlag.assign(size_t(g), withRelations);
    if (!withRelations)
        for (TQV_Guest* guest : guests)
            SeatGuestFlag[size_t(guest->FTestMatrixIndex)] = true;
    Pref.assign(size_t(g) * size_t(g), 0);
    Escort.assign(size_t(g) * size_t(g), false);
    TGuestRelationList* relations = event->GuestRelationList();
    for (const TDoubleGUID& key : relations->GetEntryKeyList_DGUID()) {
        const TGuestRelation* rel = relations->GetRelation(key.first, key.second);
        const TQV_Guest* a = event->GetGuest(key.first);
        const TQV_Guest* b = event->GetGuest(key.second);
        if (a == nullptr || b == nullptr)
            continue;
        // The matrix is directed: the row is the guest who holds the relation, the column the one
        // it points to.
        const size_t cell = size_t(a->FTestMatrixIndex) * size_t(g) + size_t(b->FTestMatrixIndex);
        Pref[cell] = rel->relpref;
        Escort[cell] = rel->reltype.toUpper().startsWith(QLatin1String("ESCORT"));
    }
    // CalcRanks, on the stored values.
    Positive.assign(size_t(g), 0);
    Total.assign(size_t(g), 0);
    // A relation counts for both its ends. An escort relation from a to b with preference 5 is
    // stored as 15, so it adds 15 to Positive and 1 to Total for a and for b alike.
    for (int j = 0; j < g; ++j)
        for (int i = 0; i < g; ++i) {
            if (i == j)
                continue;
            for (int v : {Stored(j, i), Stored(i, j)}) {
                if (v > 0)
                    Positive[size_t(j)] += v;
                if (v != 0)
                    ++Total[size_t(j)];
            }
        }
    for (TQV_Guest* guest : All)
        guest->FTestSeatIndex = -1;
    // Reorders the caller's list, strongest positive relations first. The stable sort keeps the
    // given order among equals, which makes the outcome repeatable.
    std::stable_sort(guests.begin(), guests.end(), [&](const TQV_Guest* a, const TQV_Guest* b) {
        return Positive[size_t(a->FTestMatrixIndex)] > Positive[size_t(b->FTestMatrixIndex)];
    });
    for (int i = 0; i < n; ++i)
        if (TQV_Guest* occupant = seats[i]->GetGuest())
            occupant->FTestSeatIndex = i;
    // Kept reads FTestSeatIndex, so this has to run while the indexes still show the real
    // occupants, before the first trial resets them.
    KeptGuest.clear();
    for (const TQV_Guest* guest : All)
        KeptGuest.push_back(withRelations && Kept(guest));
    int bestTogether = 0;

    // An occupied seat is no start. When all seats are taken, Trials stays 0 and Best stays empty.
    for (int s = 0; s < n; ++s) {
        // ClearPopulation.
        for (TQV_Guest* guest : All)
            guest->FTestSeatIndex = -1;
        Population.clear();
        for (int i = 0; i < n; ++i) {
            TQV_Guest* occupant = seats[i]->GetGuest();
            Population.push_back(occupant);
            if (occupant != nullptr)
                occupant->FTestSeatIndex = i;
        }
        if (Population[size_t(s)] != nullptr)
            continue;
        PlaceGuests(s, guests);
        const float score = Evaluate();
        const int together = Together(guests);
        // Escorts sitting together outrank the score, which only breaks ties. The strict
        // comparisons let the earliest start win among equals, and the first trial is taken
        // whatever its score.
        if (result.Trials == 0 || together > bestTogether || (together == bestTogether && score > result.BestScore)) {
            bestTogether = together;
            result.BestScore = score;
            result.BestStart = s;
            result.Best = QList<TQV_Guest*>(Population.begin(), Population.end());
        }
        ++result.Trials;
    }
    return result;
}

int TReferenceSeater::Stored(int a, int b) const
{
    const size_t cell = size_t(a) * All.size() + size_t(b);
    const int pref = Pref[cell];
    if (!Escort[cell])
        return pref;
    // Escort relations move 10 away from zero: 5 becomes 15, 0 becomes 10, -3 becomes -13. An
    // escort with preference 0 thus still counts as a positive relation.
    return pref >= 0 ? pref + 10 : pref - 10;
}

int TReferenceSeater::Decoded(int a, int b) const
{
    // The preference without the escort shift, because the distance tables are indexed by
    // preference + 6.
    return Pref[size_t(a) * size_t(All.size()) + size_t(b)];
}

float TReferenceSeater::DistanceScore(int p, float d) const
{
    const TSeatingDistanceTables& t = SeatingDistanceTables;
    const size_t i = size_t(p + 6);
    if (d <= t.Min[i])
        return t.VMin[i];
    // The second condition also keeps the division below from meeting a zero or negative range.
    if (d >= t.Max[i] || t.Min[i] >= t.Max[i])
        return t.VMax[i];
    // Linear between the two ends. With Min 100, Max 300, VMin 1 and VMax 0, a distance of 150
    // gives 1 - 1 * 50 / 200 = 0.75.
    return t.VMin[i] - (t.VMin[i] - t.VMax[i]) * (d - t.Min[i]) / (t.Max[i] - t.Min[i]);
}

float TReferenceSeater::PairScore(int gi, int gj, float d) const
{
    float score = 0;
    if (const int r1 = Decoded(gi, gj); r1 != 0)
        score += 100.0f * DistanceScore(r1, d);
    if (const int r2 = Decoded(gj, gi); r2 != 0)
        score += 100.0f * DistanceScore(r2, d);
    return score;
}

float TReferenceSeater::GuestScore(int i) const
{
    const size_t n = Seats.size();
    // Seat i must be occupied. The seat searches put their candidate into Population for the
    // length of this call and take it out again.
    const int gi = Population[size_t(i)]->FTestMatrixIndex;
    const float* dist = Dist.data() + size_t(i) * n;
    float sum = 0;
    for (size_t j = 0; j < n; ++j) {
        const TQV_Guest* other = Population[j];
        if (j != size_t(i) && other != nullptr)
            sum += PairScore(gi, other->FTestMatrixIndex, dist[j]);
    }
    return sum;
}

QList<TQV_Guest*> TReferenceSeater::RelatedGuests(const TQV_Guest* guest) const
{
    const int g = guest->FTestMatrixIndex;
    QList<TQV_Guest*> result;
    // Positive sums both directions, so 0 means that no partner could pass the test in the loop.
    if (Positive[size_t(g)] <= 0)
        return result;
    std::vector<std::pair<int, TQV_Guest*>> partners;
    for (int o = 0; o < int(All.size()); ++o) {
        if (o == g)
            continue;
        const int a = Stored(g, o);
        const int b = Stored(o, g);
        // One positive direction is enough, but the order follows the sum: 15 one way and -3 back
        // ranks as 12.
        if ((a > 0 || b > 0) && SeatGuestFlag[size_t(o)])
            partners.emplace_back(a + b, All[o]);
    }
    std::stable_sort(partners.begin(), partners.end(),
                     [](const auto& x, const auto& y) { return x.first > y.first; });
    for (const auto& p : partners)
        result.append(p.second);
    return result;
}

int TReferenceSeater::EscortPref(int a, int b) const
{
    // The higher of the two directions counts, so 2 one way and 5 back gives 5. The result -1
    // means no escort; escort relations with a negative preference don't count as one.
    int pref = -1;
    for (const size_t cell : {size_t(a) * All.size() + size_t(b), size_t(b) * All.size() + size_t(a)})
        if (Escort[cell] && Pref[cell] >= 0)
            pref = std::max(pref, int(Pref[cell]));
    return pref;
}

QList<TQV_Guest*> TReferenceSeater::Escorts(const TQV_Guest* guest) const
{
    QList<TQV_Guest*> result;
    for (TQV_Guest* partner : RelatedGuests(guest))
        if (EscortPref(guest->FTestMatrixIndex, partner->FTestMatrixIndex) >= 0)
            result.append(partner);
    return result;
}

bool TReferenceSeater::Kept(const TQV_Guest* guest) const
{
    // True for a guest seated outside the seats of this run who already has an escort beside them;
    // moving such a guest would part the two.
    return guest->FTestSeatIndex == -1 && BesideAnotherEscort(guest, nullptr);
}

bool TReferenceSeater::BesideAnotherEscort(const TQV_Guest* guest, const TQV_Guest* except) const
{
    // Works on the real seats, not on the trial, so its answer stays the same while guests are
    // being placed.
    if (guest->GetSeat() == nullptr)
        return false;
    for (const TQV_Guest* other : All) {
        const int pref = other == guest || other == except ? -1 : EscortPref(guest->FTestMatrixIndex, other->FTestMatrixIndex);
        if (pref >= 0 && SeatsBesideForEscort(guest->GetSeat(), other->GetSeat(), pref))
            return true;
    }
    return false;
}

int TReferenceSeater::Together(const QList<TQV_Guest*>& guests) const
{
    const int n = int(Seats.size());
    int together = 0;
    QList<const TQV_Guest*> counted;
    for (const TQV_Guest* guest : guests) {
        if (counted.contains(guest))
            continue;
        counted.append(guest);
        // A pair is counted from each side that is in the list: two listed escorts side by side
        // add 2, a listed guest with an unlisted escort adds 1. A guest listed twice is counted
        // once.
        for (const TQV_Guest* escort : Escorts(guest)) {
            const int a = guest->FTestSeatIndex;
            const int b = escort->FTestSeatIndex;
            if (a != -1 && b != -1 && Seats[a]->GetParentGroup() == Seats[b]->GetParentGroup() &&
                Dist[size_t(a) * size_t(n) + size_t(b)] <=
                    SeatingDistanceTables.Min[size_t(EscortPref(guest->FTestMatrixIndex, escort->FTestMatrixIndex) + 6)])
                ++together;
        }
    }
    return together;
}

void TReferenceSeater::Put(TQV_Guest* guest, int seat)
{
    // Doesn't empty the seat a guest had before; a caller that moves someone must do that itself.
    Population[size_t(seat)] = guest;
    guest->FTestSeatIndex = seat;
}

int TReferenceSeater::BestSeatOfPartner(TQV_Guest* partner, float floor)
{
    int best = -1;
    float bestScore = floor;
    for (int i = 0; i < int(Seats.size()); ++i) {
        if (Population[size_t(i)] != nullptr || Closed[size_t(i)] || !Seats[i]->CanSeatGuestInteractive(partner))
            continue;
        Population[size_t(i)] = partner;
        const float score = GuestScore(i);
        Population[size_t(i)] = nullptr;
        // A seat has to score above the floor, not just reach it; among equal scores the lowest
        // index wins. Without such a seat the result is -1.
        if (score > bestScore) {
            bestScore = score;
            best = i;
        }
    }
    return best;
}

int TReferenceSeater::BestSeatBeside(TQV_Guest* escort, int at, int pref)
{
    const int n = int(Seats.size());
    int best = -1;
    float bestScore = 0;
    for (int i = 0; i < n; ++i) {
        if (Population[size_t(i)] != nullptr || Closed[size_t(i)] || !Seats[i]->CanSeatGuestInteractive(escort) ||
            Seats[i]->GetParentGroup() != Seats[at]->GetParentGroup() ||
            !(Dist[size_t(i) * size_t(n) + size_t(at)] <= SeatingDistanceTables.Min[size_t(pref + 6)]))
            continue;
        Population[size_t(i)] = escort;
        const float score = GuestScore(i);
        Population[size_t(i)] = nullptr;
        // There is no floor here: the first seat that fits is taken even with a negative score,
        // and later ones must beat it.
        if (best < 0 || score > bestScore) {
            bestScore = score;
            best = i;
        }
    }
    return best;
}

int TReferenceSeater::PullIn(TQV_Guest* guest, TQV_Guest* partner)
{
    const int at = guest->FTestSeatIndex;
    const int pref = EscortPref(guest->FTestMatrixIndex, partner->FTestMatrixIndex);
    // An escort goes beside the guest if a seat there takes them. Other partners, escorts without
    // such a seat, and partners of a guest who found no seat go to their best seat scoring above
    // -100.
    const int beside = at != -1 && pref >= 0 ? BestSeatBeside(partner, at, pref) : -1;
    return beside >= 0 ? beside : BestSeatOfPartner(partner, -100);
}

int TReferenceSeater::NextFreeSeat(int index) const
{
    const int n = int(Seats.size());
    // Starts after index and comes back to it last: with 5 seats and index 3 the order is 4, 0, 1,
    // 2, 3.
    for (int k = 1; k <= n; ++k) {
        const int i = (index + k) % n;
        if (Population[size_t(i)] == nullptr && !Closed[size_t(i)])
            return i;
    }
    return -1;
}

void TReferenceSeater::PlaceGuests(int s, const QList<TQV_Guest*>& guests)
{
    const int n = int(Seats.size());
    Closed.assign(size_t(n), false);
    // The escorts each unplaced guest finds stranded: they sit where no free seat beside them
    // takes the guest.
    std::vector<QList<TQV_Guest*>> stranded(All.size());
    // Runs before anyone is placed, so an escort with a seat index here is a real occupant of one
    // of the seats.
    for (const TQV_Guest* guest : guests) {
        if (guest->FTestSeatIndex != -1 || KeptGuest[size_t(guest->FTestMatrixIndex)])
            continue;
        for (TQV_Guest* escort : Escorts(guest)) {
            const int at = escort->FTestSeatIndex;
            // An escort already sitting beside another escort stays there, since fetching them
            // would break up that pair.
            if (at == -1 || BesideAnotherEscort(escort, guest))
                continue;
            const int pref = EscortPref(guest->FTestMatrixIndex, escort->FTestMatrixIndex);
            bool beside = false;
            for (int i = 0; i < n; ++i)
                if (Population[size_t(i)] == nullptr && Seats[i]->CanSeatGuestInteractive(guest) &&
                    Seats[i]->GetParentGroup() == Seats[at]->GetParentGroup() &&
                    Dist[size_t(i) * size_t(n) + size_t(at)] <= SeatingDistanceTables.Min[size_t(pref + 6)])
                    beside = true;
            if (!beside && !stranded[size_t(guest->FTestMatrixIndex)].contains(escort))
                stranded[size_t(guest->FTestMatrixIndex)].append(escort);
        }
    }
    // The seat indexes before any move; they tell below whether an escort has already been moved
    // in this trial.
    const std::vector<int> before = [this] {
        std::vector<int> seats;
        for (const TQV_Guest* guest : All)
            seats.push_back(guest->FTestSeatIndex);
        return seats;
    }();
    int index = s;
    for (TQV_Guest* guest : guests) {
        if (KeptGuest[size_t(guest->FTestMatrixIndex)])
            continue;
        if (guest->FTestSeatIndex != -1) {
            // A placed guest brings its unplaced escorts.
            for (TQV_Guest* escort : Escorts(guest)) {
                if (escort->FTestSeatIndex != -1 || KeptGuest[size_t(escort->FTestMatrixIndex)])
                    continue;
                const int seat = PullIn(guest, escort);
                // The partners come strongest first, and the first one without a seat ends the
                // search for the rest.
                if (seat < 0)
                    break;
                Put(escort, seat);
            }
            continue;
        }
        // No open seat is left for the remaining guests, so the placement ends here.
        if (index == -1)
            break;
        // The cyclic search over the free seats from index.
        int found = -1;
        for (int k = 0; k < n; ++k) {
            const int i = (index + k) % n;
            if (Population[size_t(i)] == nullptr && !Closed[size_t(i)] && Seats[i]->CanSeatGuestInteractive(guest)) {
                found = i;
                break;
            }
        }
        if (found >= 0) {
            Put(guest, found);
            // A stranded escort comes to the guest's side whenever a free seat there takes it;
            // the seat it leaves stays empty.
            for (TQV_Guest* escort : stranded[size_t(guest->FTestMatrixIndex)]) {
                const int old = before[size_t(escort->FTestMatrixIndex)];
                // Another guest has already fetched this escort, and the first to do so keeps
                // them.
                if (escort->FTestSeatIndex != old)
                    continue;
                // The escort still occupies the old seat during this search, so that seat can't be
                // chosen again.
                const int seat = BestSeatBeside(escort, found, EscortPref(guest->FTestMatrixIndex, escort->FTestMatrixIndex));
                if (seat < 0)
                    continue;
                Population[size_t(old)] = nullptr;
                // Closing the seat keeps every later search of this trial from filling it; the
                // next trial opens it again.
                Closed[size_t(old)] = true;
                Put(escort, seat);
            }
        }
        // Runs even when the guest found no seat, so partners can be placed without them.
        for (TQV_Guest* partner : RelatedGuests(guest)) {
            if (partner->FTestSeatIndex != -1 || KeptGuest[size_t(partner->FTestMatrixIndex)])
                continue;
            const int seat = PullIn(guest, partner);
            if (seat < 0)
                break;
            Put(partner, seat);
        }
        // Moves on from index, not from the seat found. If seat 3 refused the guest and seat 5
        // took them, the next search starts at 4 when that is open, so seats passed over get
        // another chance.
        index = NextFreeSeat(index);
    }
}

float TReferenceSeater::Evaluate() const
{
    const int n = int(Seats.size());
    std::vector<float> score(size_t(n), 0.0f);
    int occupied = 0;
    for (int i = 0; i < n; ++i) {
        const TQV_Guest* guest = Population[size_t(i)];
        if (guest == nullptr)
            continue;
        score[size_t(i)] = 100;
        const TSeatRole r = Seats[i]->ESeatRole();
        // Seats with a role below 1, or with one the role list doesn't know, add nothing to the
        // base of 100.
        if (r >= 1)
            if (const TQV_Role* role = CurrentRoleConfig()->RoleList()->FindRoleByID(r))
                score[size_t(i)] += float(role->CalculateRoleScore(guest));
        ++occupied;
    }
    if (occupied == 0)
        return 0;
    const float occupancy = float(occupied) * 100.0f / float(n);
    for (int i = 0; i < n; ++i)
        if (Population[size_t(i)] != nullptr)
            score[size_t(i)] += GuestScore(i);
    float sum = 0;
    for (int i = 0; i < n; ++i) {
        if (Population[size_t(i)] == nullptr)
            continue;
        // Dividing by the number of relation entries plus 1 keeps guests with many relations from
        // dominating. One relation each way makes 2 entries, so the score is divided by 3.
        const int total = Total[size_t(Population[size_t(i)]->FTestMatrixIndex)];
        if (total > 0)
            score[size_t(i)] /= float(total + 1);
        sum += score[size_t(i)];
    }
    // The average per occupied seat, scaled by occupancy: 4 of 10 seats taken at 100 each give 400
    // / 4 * 40 / 100 = 40.
    const float population = sum / float(occupied) * occupancy / 100.0f;
    if (All.isEmpty())
        return population;
    // Guests of the whole event count, and one seated outside these seats counts as not placed.
    // With 4 of 8 guests placed, a value of 40 becomes 20.
    int placed = 0;
    for (const TQV_Guest* guest : All)
        if (guest->FTestSeatIndex != -1)
            ++placed;
    return population * float(placed) / float(All.size());
}

} // namespace qv::test
