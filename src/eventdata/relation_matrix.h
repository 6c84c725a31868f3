#pragma once

// The model behind the relation matrix: every guest of the event, the guests shown as rows and
// as columns (each axis filtered and sorted on its own) and a dense table of relation codes,
// one signed byte per ordered pair of guests, rebuilt from the event's relation list.
//
// A relation code is the relation of the row guest towards the column guest: 0 none, -6..-1
// and 1..6 a plain relation of that preference, 10..16 an escort link with preference code-10,
// -16..-11 an escort link with preference code+10.

#include <QList>

#include <vector>

namespace qv {

class TQV_Event;
class TQV_Filter;
class TQV_Guest;
class TQV_Sorter;

using TRelationCode = qint8;

// An escort code lies below -10 or at 10 and above.
bool IsEscortCode(int code);
// The code of a preference, plain or as an escort.
TRelationCode EncodeRelation(int pref, bool escort);
// The preference an escort or plain code stands for.
int DecodePreference(int code);
// The cell of "relations.png" that shows a code; -1 for codes without picture (0 and 10).
// Preferences -1..-6 take cells 4..9, 1..6 cells 10..15, escorts with preference 1..6 cells
// 16..21.
int RelationImageIndex(int code);

class TRelationMatrix {
public:
    TRelationMatrix() = default;
    TRelationMatrix(const TRelationMatrix&) = delete;
    TRelationMatrix& operator=(const TRelationMatrix&) = delete;

    // Rebuilds the lists and the table from the event's guests and relations; without an event
    // every list is empty.
    void Update(TQV_Event* event);
    // The table again from the event's relation list (the lists stay).
    void RebuildValues();

    // The code of guest a towards guest b; 0 when either is not in the matrix.
    TRelationCode GetRelation(const TQV_Guest* a, const TQV_Guest* b) const;
    // The code of the row guest towards the column guest, and of the column guest towards the
    // row guest; 0 outside the lists.
    TRelationCode GetRelationFromMatrix(int row, int col) const;
    TRelationCode GetInverseRelationFromMatrix(int row, int col) const;
    // That column guest's row position, that row guest's column position; -1 when it is not
    // shown on the other axis (or outside).
    int GetInverseRow(int col) const;
    int GetInverseColumn(int row) const;
    // The guest at the position; nullptr outside.
    TQV_Guest* GetRowGuest(int row) const;
    TQV_Guest* GetColGuest(int col) const;
    int RowCount() const { return int(FGuestsRows.size()); }
    int ColCount() const { return int(FGuestsCols.size()); }
    int GuestCount() const { return int(FGuests.size()); }

    // Sorts the axis with its sorter (nothing without one) and renumbers its positions.
    void SortRows();
    void SortColumns();
    // Setting a filter or sorter changes nothing until the next Update or sort.
    void SetRows_Filter(TQV_Filter* filter) { FCurrentFilter_Rows = filter; }
    void SetCols_Filter(TQV_Filter* filter) { FCurrentFilter_Cols = filter; }
    void SetRows_Sorter(TQV_Sorter* sorter) { FCurrentSorter_Rows = sorter; }
    void SetCols_Sorter(TQV_Sorter* sorter) { FCurrentSorter_Cols = sorter; }
    TQV_Filter* RowsFilter() const { return FCurrentFilter_Rows; }
    TQV_Filter* ColsFilter() const { return FCurrentFilter_Cols; }
    TQV_Sorter* RowsSorter() const { return FCurrentSorter_Rows; }
    TQV_Sorter* ColsSorter() const { return FCurrentSorter_Cols; }

    // Writes the relation of the row guest towards the column guest through the guest's link
    // operations, then rebuilds the table. Refused (false) outside the lists and for a guest
    // with himself.
    bool SetMatrixRelation(int row, int col, TRelationCode code);

    // Forgets every guest (they are about to go); the lists are empty until the next Update.
    void Clear();

private:
    int Index(const TQV_Guest* guest) const;
    static void Renumber(QList<TQV_Guest*>& list, bool rows);

    TQV_Event* FEvent = nullptr;
    QList<TQV_Guest*> FGuests;
    QList<TQV_Guest*> FGuestsRows;
    QList<TQV_Guest*> FGuestsCols;
    TQV_Filter* FCurrentFilter_Rows = nullptr;
    TQV_Filter* FCurrentFilter_Cols = nullptr;
    TQV_Sorter* FCurrentSorter_Rows = nullptr;
    TQV_Sorter* FCurrentSorter_Cols = nullptr;
    std::vector<TRelationCode> FMatrix;
};

} // namespace qv
