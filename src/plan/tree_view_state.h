#pragma once

// What a tree of guests, seats or tickets had open and selected, identified by the GUIDs of the
// records behind its nodes, so that rebuilding the tree from the event data loses neither.
// The tree frames fill it before a rebuild (RecordNode for every node that carries a record, in
// tree order) and ask it for every node afterwards; a record deleted in between is simply not
// asked for.

#include "foundation/hash_table.h"

#include <QUuid>

namespace qv {

class TTreeViewState {
public:
    TTreeViewState();
    TTreeViewState(const TTreeViewState&) = delete;
    TTreeViewState& operator=(const TTreeViewState&) = delete;

    // Saving: an expanded node's GUID goes into the expanded set, a selected node's into the
    // selected set; the top node's GUID becomes TopNode.
    void RecordNode(const QUuid& guid, bool expanded, bool selected, bool topnode);
    // Forgets every recorded node (GUIDs of the focused and top node included).
    void Clear();

    // Restoring: whether the node of guid is expanded. With nothing recorded as expanded, the
    // tree's own rule decides: expandWhenNoneRecorded (the seat list expands every node, the
    // guest list collapses them).
    bool IsExpanded(const QUuid& guid, bool expandWhenNoneRecorded) const;
    bool IsSelected(const QUuid& guid) const { return FSelected.ContainsKey(guid); }
    bool IsFocused(const QUuid& guid) const { return !guid.isNull() && guid == FFocused; }
    bool IsTopNode(const QUuid& guid) const { return !guid.isNull() && guid == FTopNode; }

    THashTable<QUuid, QUuid>& Selected() { return FSelected; }
    const THashTable<QUuid, QUuid>& Selected() const { return FSelected; }
    THashTable<QUuid, QUuid>& Expanded() { return FExpanded; }
    const THashTable<QUuid, QUuid>& Expanded() const { return FExpanded; }
    const QUuid& Focused() const { return FFocused; }
    void SetFocused(const QUuid& guid) { FFocused = guid; }
    const QUuid& TopNode() const { return FTopNode; }
    void SetTopNode(const QUuid& guid) { FTopNode = guid; }

private:
    THashTable<QUuid, QUuid> FSelected;
    QUuid FFocused;
    THashTable<QUuid, QUuid> FExpanded;
    QUuid FTopNode;
};

} // namespace qv
