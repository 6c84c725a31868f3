/*
 * Keeps a tree of nodes, each owned by its parent's child list under a root that is not shown, and
 * presents it to Qt views as an item model. Texts, flags, edits and comparisons are passed on to
 * the node source; the model itself handles structure, columns and signals. An index carries the
 * node's pointer and its stored row, so rows must match the places in the child list whenever
 * views read them. Inserting, removing, moving and sorting therefore end by renumbering the
 * siblings. A null parent stands for the root.
 */
#include "guestviews/tree_model.h"

#include <QMimeData>

#include <algorithm>

namespace qv {

// The default offers neither check boxes nor editing nor dragging; a source that wants them has to
// return the flags itself.
Qt::ItemFlags ITreeNodeSource::NodeFlags(const TTreeNode*) const {
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// Null makes a Qt view start no drag.
QMimeData* ITreeNodeSource::NodeMimeData(const QModelIndexList&) const { return nullptr; }

bool ITreeNodeSource::SetNodeData(TTreeNode*, int, const QVariant&, int) { return false; }

// This version ignores the sibling list and compares pair by pair. The function returned holds a
// pointer to the source and must not outlive it.
std::function<int(const TTreeNode*, const TTreeNode*)> ITreeNodeSource::SiblingComparison(
    const std::vector<TTreeNode*>&, int column) const {
    return [this, column](const TTreeNode* a, const TTreeNode* b) { return CompareNodes(a, b, column); };
}

TQVTreeModel::TQVTreeModel(ITreeNodeSource* source, QObject* parent)
    : QAbstractItemModel(parent), FSource(source) {}

TQVTreeModel::~TQVTreeModel() = default;

// A full reset, because the column count may change; the nodes stay, but views drop their
// selection and expansion.
void TQVTreeModel::SetColumns(const QStringList& captions, const QList<Qt::Alignment>& alignments) {
    beginResetModel();
    FCaptions = captions;
    FAlignments = alignments;
    endResetModel();
}

// Frees the nodes without any model signal, as AddNode adds them without one. With a view
// attached, both belong inside a model reset, or its indexes point to freed nodes.
void TQVTreeModel::ClearNodes() {
    FRoot.Children.clear();
    FNodeCount = 0;
}

TTreeNode* TQVTreeModel::AddNode(TTreeNode* parent, TTreeNodeKind kind, const QUuid& guid,
                                 void* object) {
    TTreeNode* owner = parent ? parent : &FRoot;
    auto node = std::make_unique<TTreeNode>();
    node->Kind = kind;
    node->Guid = guid;
    node->Object = object;
    node->Parent = owner;
    node->Row = int(owner->Children.size());
    owner->Children.push_back(std::move(node));
    ++FNodeCount;
    return owner->Children.back().get();
}

TTreeNode* TQVTreeModel::InsertNode(TTreeNode* parent, int row, TTreeNodeKind kind,
                                    const QUuid& guid, void* object) {
    TTreeNode* owner = parent ? parent : &FRoot;
    // A negative or too large row appends: with three children, -1 and 9 both become 3.
    row = std::clamp(row < 0 ? int(owner->Children.size()) : row, 0, int(owner->Children.size()));
    beginInsertRows(owner == &FRoot ? QModelIndex() : IndexOf(owner), row, row);
    auto node = std::make_unique<TTreeNode>();
    node->Kind = kind;
    node->Guid = guid;
    node->Object = object;
    node->Parent = owner;
    TTreeNode* result = node.get();
    owner->Children.insert(owner->Children.begin() + row, std::move(node));
    Renumber(owner);
    ++FNodeCount;
    endInsertRows();
    return result;
}

// Counts the node itself too: a group with two leaf children gives 3.
static int CountNodes(const TTreeNode* node) {
    int n = 1;
    for (const auto& child : node->Children) n += CountNodes(child.get());
    return n;
}

void TQVTreeModel::RemoveNode(TTreeNode* node) {
    if (!node || node == &FRoot) return;
    TTreeNode* owner = node->Parent;
    beginRemoveRows(owner == &FRoot ? QModelIndex() : IndexOf(owner), node->Row, node->Row);
    // Must come before the erase, which destroys the node with its whole subtree; pointers to any
    // of them are invalid afterwards.
    FNodeCount -= CountNodes(node);
    owner->Children.erase(owner->Children.begin() + node->Row);
    Renumber(owner);
    endRemoveRows();
}

// The row is meant as a place in the target's list before the move, as beginMoveRows expects it.
// Moving A in A, B, C to row 2 puts it before C: after A is taken out, the row drops to 1 and the
// result is B, A, C.
void TQVTreeModel::MoveNode(TTreeNode* node, TTreeNode* newParent, int row) {
    if (!node || node == &FRoot) return;
    TTreeNode* owner = node->Parent;
    TTreeNode* target = newParent ? newParent : &FRoot;
    for (TTreeNode* p = target; p; p = p->Parent)
        if (p == node) return; // never into itself
    if (row < 0 || row > int(target->Children.size())) row = int(target->Children.size());
    const QModelIndex from = owner == &FRoot ? QModelIndex() : IndexOf(owner);
    const QModelIndex to = target == &FRoot ? QModelIndex() : IndexOf(target);
    // Both rows describe the place the node already has, directly before or directly after itself;
    // Qt refuses such a move.
    if (owner == target && (row == node->Row || row == node->Row + 1)) return;
    if (!beginMoveRows(from, node->Row, node->Row, to, row)) return;
    // The local pointer keeps the node alive while its old slot is erased. Its Row is still the
    // old one until Renumber, and the two lines below rely on that.
    std::unique_ptr<TTreeNode> taken = std::move(owner->Children[size_t(node->Row)]);
    owner->Children.erase(owner->Children.begin() + node->Row);
    if (owner == target && row > node->Row) --row;
    taken->Parent = target;
    target->Children.insert(target->Children.begin() + row, std::move(taken));
    Renumber(owner);
    if (target != owner) Renumber(target);
    endMoveRows();
}

void TQVTreeModel::NodeChanged(TTreeNode* node) {
    // Without columns the last column would be -1 and the range invalid.
    if (!node || node == &FRoot || FCaptions.isEmpty()) return;
    emit dataChanged(IndexOf(node, 0), IndexOf(node, int(FCaptions.size()) - 1));
}

void TQVTreeModel::AllChanged() {
    if (FRoot.Children.empty() || FCaptions.isEmpty()) return;
    // Views repaint what they show; one signal over the root level is enough for that.
    emit dataChanged(index(0, 0), index(int(FRoot.Children.size()) - 1, int(FCaptions.size()) - 1));
    emit layoutChanged();
}

TTreeNode* TQVTreeModel::NodeFromIndex(const QModelIndex& index) const {
    // An index of another model, such as a proxy, holds a foreign pointer and must be mapped to
    // this model first.
    if (!index.isValid() || index.model() != this) return nullptr;
    return static_cast<TTreeNode*>(index.internalPointer());
}

QModelIndex TQVTreeModel::IndexOf(const TTreeNode* node, int column) const {
    if (!node || node == &FRoot) return {};
    return createIndex(node->Row, column, const_cast<TTreeNode*>(node));
}

// Depth first, a parent before its children, so the list has the order of the fully expanded tree.
static void CollectNodes(const TTreeNode* parent, std::vector<TTreeNode*>& out) {
    for (const auto& child : parent->Children) {
        out.push_back(child.get());
        CollectNodes(child.get(), out);
    }
}

std::vector<TTreeNode*> TQVTreeModel::AllNodes() const {
    std::vector<TTreeNode*> nodes;
    nodes.reserve(size_t(FNodeCount));
    CollectNodes(&FRoot, nodes);
    return nodes;
}

// Walks the whole tree on each call; if kind and guid occur twice, the first in tree order wins.
TTreeNode* TQVTreeModel::FindNode(TTreeNodeKind kind, const QUuid& guid) const {
    for (TTreeNode* node : AllNodes())
        if (node->Kind == kind && node->Guid == guid) return node;
    return nullptr;
}

void TQVTreeModel::Renumber(TTreeNode* parent) {
    for (size_t i = 0; i < parent->Children.size(); ++i) parent->Children[i]->Row = int(i);
}

void TQVTreeModel::SortChildren(TTreeNode* parent, int column, Qt::SortOrder order) {
    auto& children = parent->Children;
    if (children.size() > 1 && FSource) {
        // Rows are places among the siblings until the sort is done.
        Renumber(parent);
        // Plain pointers stay valid during the sort, which moves the owning pointers but not the
        // nodes.
        std::vector<TTreeNode*> siblings;
        siblings.reserve(children.size());
        for (const auto& child : children) siblings.push_back(child.get());
        const auto compare = FSource->SiblingComparison(siblings, column);
        std::stable_sort(children.begin(), children.end(),
                         [&](const std::unique_ptr<TTreeNode>& a, const std::unique_ptr<TTreeNode>& b) {
                             const int c = compare(a.get(), b.get());
                             // Descending turns the test round instead of reversing the result, so
                             // equal nodes keep their previous order in both directions.
                             return order == Qt::AscendingOrder ? c < 0 : c > 0;
                         });
    }
    Renumber(parent);
    for (auto& child : children) SortChildren(child.get(), column, order);
}

void TQVTreeModel::sort(int column, Qt::SortOrder order) {
    if (!FSource) return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Taken after the signal above, because views may create persistent indexes in response to it.
    // Nodes are remembered instead of rows: a node that goes from row 2 to row 0 gets its index at
    // row 0, and selection and expansion stay with it.
    const QModelIndexList before = persistentIndexList();
    std::vector<std::pair<TTreeNode*, int>> nodes;
    nodes.reserve(size_t(before.size()));
    for (const QModelIndex& index : before) nodes.emplace_back(NodeFromIndex(index), index.column());
    SortChildren(&FRoot, column, order);
    QModelIndexList after;
    after.reserve(before.size());
    for (const auto& [node, col] : nodes) after.append(IndexOf(node, col));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

QModelIndex TQVTreeModel::index(int row, int column, const QModelIndex& parent) const {
    const TTreeNode* owner = parent.isValid() ? NodeFromIndex(parent) : &FRoot;
    if (!owner || row < 0 || row >= int(owner->Children.size()) || column < 0 ||
        column >= int(FCaptions.size()))
        return {};
    return createIndex(row, column, owner->Children[size_t(row)].get());
}

QModelIndex TQVTreeModel::parent(const QModelIndex& child) const {
    const TTreeNode* node = NodeFromIndex(child);
    // Top-level nodes report no parent, since the root has no index of its own.
    if (!node || !node->Parent || node->Parent == &FRoot) return {};
    return IndexOf(node->Parent);
}

int TQVTreeModel::rowCount(const QModelIndex& parent) const {
    // By Qt's convention only the first column has children.
    if (parent.isValid() && parent.column() != 0) return 0;
    const TTreeNode* owner = parent.isValid() ? NodeFromIndex(parent) : &FRoot;
    return owner ? int(owner->Children.size()) : 0;
}

int TQVTreeModel::columnCount(const QModelIndex&) const { return int(FCaptions.size()); }

QVariant TQVTreeModel::data(const QModelIndex& index, int role) const {
    const TTreeNode* node = NodeFromIndex(index);
    if (!node || !FSource) return {};
    if (role == Qt::TextAlignmentRole) {
        // The source may align a single cell; otherwise the column's alignment applies, left if
        // none was given.
        const QVariant own = FSource->NodeData(node, index.column(), role);
        if (own.isValid()) return own;
        return QVariant::fromValue(FAlignments.value(index.column(), Qt::AlignLeft) | Qt::AlignVCenter);
    }
    return FSource->NodeData(node, index.column(), role);
}

QVariant TQVTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= FCaptions.size()) return {};
    if (role == Qt::DisplayRole) return FCaptions[section];
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(FAlignments.value(section, Qt::AlignLeft) | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags TQVTreeModel::flags(const QModelIndex& index) const {
    const TTreeNode* node = NodeFromIndex(index);
    // The invalid index stands for the empty area of a view, where a drop goes to the top level.
    if (!node) return Qt::ItemIsDropEnabled;
    return FSource ? FSource->NodeFlags(node) : Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// Sends no dataChanged itself; views learn of an accepted value when the change is signalled, for
// instance through NodeChanged.
bool TQVTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    TTreeNode* node = NodeFromIndex(index);
    return node && FSource && FSource->SetNodeData(node, index.column(), value, role);
}

QStringList TQVTreeModel::mimeTypes() const {
    return {QStringLiteral("application/x-quorvel-guests")};
}

QMimeData* TQVTreeModel::mimeData(const QModelIndexList& indexes) const {
    return FSource ? FSource->NodeMimeData(indexes) : nullptr;
}

} // namespace qv
