/*
 * Remembers which tree nodes were expanded, selected and at the top, in two hash tables keyed by
 * GUID plus single GUID fields, and answers queries from them later.
 */
#include "plan/tree_view_state.h"

namespace qv {

namespace {
constexpr qint32 kTreeStateBuckets = 500;
constexpr qint32 kTreeStateLoadFactor = 75;
} // namespace

TTreeViewState::TTreeViewState()
    : FSelected(kTreeStateBuckets, kTreeStateLoadFactor),
      FExpanded(kTreeStateBuckets, kTreeStateLoadFactor) {}

// Only adds entries: a false flag removes nothing recorded earlier, so Clear must precede a new
// recording. The last top node wins.
void TTreeViewState::RecordNode(const QUuid& guid, bool expanded, bool selected, bool topnode) {
    if (expanded) FExpanded.Put(guid, guid);
    if (selected) FSelected.Put(guid, guid);
    if (topnode) FTopNode = guid;
}

void TTreeViewState::Clear() {
    FSelected.Clear();
    FExpanded.Clear();
    FFocused = QUuid();
    FTopNode = QUuid();
}

// Once a single expanded node is recorded, the default no longer counts and unrecorded nodes are
// collapsed.
bool TTreeViewState::IsExpanded(const QUuid& guid, bool expandWhenNoneRecorded) const {
    if (FExpanded.Count() == 0) return expandWhenNoneRecorded;
    return FExpanded.ContainsKey(guid);
}

} // namespace qv
