/*
 * Answers which relation one guest has towards another, and lets a view address the same answer by
 * row and column. Update numbers the guests, filters and sorts the two axes, and has RebuildValues
 * fill an n by n table from the event's relation list. Cell (a, b) sits at a * n + b, where a and
 * b are the guests' numbers in the unfiltered list, so sorting or filtering an axis never moves a
 * value. The numbers and axis positions are kept in the guests themselves, so they hold until the
 * next Update.
 */
#include "eventdata/relation_matrix.h"

#include "eventdata/event.h"
#include "eventdata/filters.h"
#include "eventdata/guest_list.h"
#include "eventdata/guest_relation.h"
#include "plan/guest.h"

#include <algorithm>
#include <cstdlib>

namespace qv {

bool IsEscortCode(int code) {
    return code < -10 || code >= 10;
}

// The preference is clamped first, so the result stays within -16..16. An escort moves away from
// zero by 10: 3 becomes 13, -3 becomes -13, and 0 becomes 10, which keeps a neutral escort apart
// from no relation.
TRelationCode EncodeRelation(int pref, bool escort) {
    pref = std::clamp(pref, -6, 6);
    if (!escort) return TRelationCode(pref);
    return TRelationCode(pref >= 0 ? pref + 10 : pref - 10);
}

int DecodePreference(int code) {
    if (code >= 10) return code - 10;
    if (code <= -11) return code + 10;
    return code;
}

// Negative escorts share the cells of the plain negative codes. Code 13 takes base 12 and e = 13 -
// 10 = 3, giving cell 18; code -13 takes base 0 and the same e, giving cell 6, as -3 does.
int RelationImageIndex(int code) {
    const int base = code <= 0 ? 0 : (code <= 10 ? 6 : 12);
    int e = std::abs(code);
    if (e == 0 || e == 10) return -1;
    if (e > 10) e -= 10;
    e = std::min(e, 6);
    return base + e + 3;
}

void TRelationMatrix::Clear() {
    FEvent = nullptr;
    FGuests.clear();
    FGuestsRows.clear();
    FGuestsCols.clear();
    FMatrix.clear();
}

// Filters and sorters survive the Clear and are applied again here.
void TRelationMatrix::Update(TQV_Event* event) {
    Clear();
    FEvent = event;
    TGuestList* list = event ? event->GuestList() : nullptr;
    if (!list) return;
    const qint32 n = list->Count();
    FGuests.reserve(n);
    for (qint32 i = 0; i < n; ++i) {
        TQV_Guest* guest = list->GetGuest(i);
        if (!guest) continue;
        // Null entries are skipped, so the number is the place in FGuests and not the position in
        // the event's list.
        guest->FMatrixIndex = qint32(FGuests.size());
        guest->FMatrixRowIndex = -1;
        guest->FMatrixColumnIndex = -1;
        FGuests.append(guest);
        if (!FCurrentFilter_Rows || FCurrentFilter_Rows->EvaluateFilter(guest->GetEDataset(), guest)) {
            guest->FMatrixRowIndex = qint32(FGuestsRows.size());
            FGuestsRows.append(guest);
        }
        if (!FCurrentFilter_Cols || FCurrentFilter_Cols->EvaluateFilter(guest->GetEDataset(), guest)) {
            guest->FMatrixColumnIndex = qint32(FGuestsCols.size());
            FGuestsCols.append(guest);
        }
    }
    if (FCurrentSorter_Rows) SortRows();
    if (FCurrentSorter_Cols) SortColumns();
    // The values come last but do not depend on the axis order, since the table uses FMatrixIndex.
    RebuildValues();
}

// After a sort the positions stored in the guests are stale; GetInverseRow and GetInverseColumn
// read them, so they are written again here.
void TRelationMatrix::Renumber(QList<TQV_Guest*>& list, bool rows) {
    for (qsizetype i = 0; i < list.size(); ++i) (rows ? list[i]->FMatrixRowIndex : list[i]->FMatrixColumnIndex) = qint32(i);
}

void TRelationMatrix::SortRows() {
    if (!FCurrentSorter_Rows) return;
    FCurrentSorter_Rows->DoSort(FGuestsRows);
    Renumber(FGuestsRows, true);
}

void TRelationMatrix::SortColumns() {
    if (!FCurrentSorter_Cols) return;
    FCurrentSorter_Cols->DoSort(FGuestsCols);
    Renumber(FGuestsCols, false);
}

void TRelationMatrix::RebuildValues() {
    const size_t n = size_t(FGuests.size());
    // The table is zeroed before the early returns, so without relations it still has n * n cells
    // and GetRelation can index it.
    FMatrix.assign(n * n, 0);
    if (!FEvent || n == 0) return;
    TGuestRelationList* relations = FEvent->GuestRelationList();
    TGuestList* guests = FEvent->GuestList();
    if (!relations || !guests) return;
    for (const TDoubleGUID& key : relations->GetEntryKeyList_DGUID()) {
        auto* relation = static_cast<TGuestRelation*>(relations->GetObjectFromKey_DGUID(key));
        if (!relation) continue;
        const int a = Index(guests->GuestFromGUID(key.first));
        const int b = Index(guests->GuestFromGUID(key.second));
        if (a < 0 || b < 0) continue;
        int code = relation->GetEPreference();
        // The relation stores the bare preference and its type says whether it is an escort, so
        // preference 2 of an ESCORT type is entered as 12.
        if (relation->reltype.startsWith(QLatin1String("ESCORT"), Qt::CaseInsensitive)) code = EncodeRelation(code, true);
        FMatrix[size_t(a) * n + size_t(b)] = TRelationCode(code);
    }
}

int TRelationMatrix::Index(const TQV_Guest* guest) const {
    if (!guest) return -1;
    const int i = guest->FMatrixIndex;
    // The index must lead back to the guest: a guest added since the last Update keeps the
    // number of another.
    return i >= 0 && i < FGuests.size() && FGuests.at(i) == guest ? i : -1;
}

TRelationCode TRelationMatrix::GetRelation(const TQV_Guest* a, const TQV_Guest* b) const {
    const int ia = Index(a);
    const int ib = Index(b);
    if (ia < 0 || ib < 0) return 0;
    return FMatrix[size_t(ia) * size_t(FGuests.size()) + size_t(ib)];
}

TRelationCode TRelationMatrix::GetRelationFromMatrix(int row, int col) const {
    return GetRelation(GetRowGuest(row), GetColGuest(col));
}

TRelationCode TRelationMatrix::GetInverseRelationFromMatrix(int row, int col) const {
    return GetRelation(GetColGuest(col), GetRowGuest(row));
}

int TRelationMatrix::GetInverseRow(int col) const {
    const TQV_Guest* guest = GetColGuest(col);
    return guest && Index(guest) >= 0 ? guest->FMatrixRowIndex : -1;
}

int TRelationMatrix::GetInverseColumn(int row) const {
    const TQV_Guest* guest = GetRowGuest(row);
    return guest && Index(guest) >= 0 ? guest->FMatrixColumnIndex : -1;
}

TQV_Guest* TRelationMatrix::GetRowGuest(int row) const {
    return row >= 0 && row < FGuestsRows.size() ? FGuestsRows.at(row) : nullptr;
}

TQV_Guest* TRelationMatrix::GetColGuest(int col) const {
    return col >= 0 && col < FGuestsCols.size() ? FGuestsCols.at(col) : nullptr;
}

bool TRelationMatrix::SetMatrixRelation(int row, int col, TRelationCode code) {
    TQV_Guest* a = GetRowGuest(row);
    TQV_Guest* b = GetColGuest(col);
    // A guest has no relation with himself, whatever the positions of the two axes.
    if (!a || !b || a == b) return false;
    const int ia = Index(a);
    const int ib = Index(b);
    if (ia < 0 || ib < 0) return false;
    FMatrix[size_t(ia) * size_t(FGuests.size()) + size_t(ib)] = code;
    // The link operations take the bare preference, so the escort offset comes off here: 13 is
    // passed as 3 and -12 as -2. Code 0 removes the link.
    if (code >= 10)
        a->AddEscortLink(b, TPreference(code - 10));
    else if (code <= -11)
        a->AddEscortLink(b, TPreference(code + 10));
    else if (code != 0)
        a->AddGuestLink(b, TPreference(code));
    else
        a->RemoveGuestLink(b);
    // Reading the relation list again makes the table show what the link operation left there.
    RebuildValues();
    return true;
}

} // namespace qv
