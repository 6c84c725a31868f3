#pragma once

// The item model under the guest and seat trees: a tree of nodes, each naming one record (a
// group, a guest, a table or a seat) by kind and GUID. A node keeps the record's address only
// as a hint; the frame that owns the model resolves the GUID through the event before it
// touches the record, so a node whose record was deleted meanwhile shows nothing and is never
// dereferenced. Texts, pictures, colours and the sort order come from the frame.

#include <QAbstractItemModel>
#include <QUuid>

#include <functional>
#include <memory>
#include <vector>

namespace qv {

enum class TTreeNodeKind { Group, Guest, Table, Seat };

struct TTreeNode {
    TTreeNodeKind Kind = TTreeNodeKind::Guest;
    QUuid Guid;
    // The record the node was made for; read only after the frame has checked it still exists.
    void* Object = nullptr;
    TTreeNode* Parent = nullptr;
    int Row = 0;
    bool Hidden = false;
    std::vector<std::unique_ptr<TTreeNode>> Children;
};

// What the model asks of the frame that owns it.
class ITreeNodeSource {
public:
    virtual ~ITreeNodeSource() = default;
    virtual QVariant NodeData(const TTreeNode* node, int column, int role) const = 0;
    // Negative, zero or positive, as the frame's sort rules say for the column (-1: none).
    virtual int CompareNodes(const TTreeNode* a, const TTreeNode* b, int column) const = 0;
    // For sorting the siblings (each one's Row its place among them): a comparison that gives
    // what CompareNodes gives, but may work on keys made once per node. By default CompareNodes.
    virtual std::function<int(const TTreeNode*, const TTreeNode*)> SiblingComparison(
        const std::vector<TTreeNode*>& siblings, int column) const;
    virtual Qt::ItemFlags NodeFlags(const TTreeNode* node) const;
    // An edit of the node in the view (a check box clicked: Qt::CheckStateRole); true when the
    // frame took it.
    virtual bool SetNodeData(TTreeNode* node, int column, const QVariant& value, int role);
    virtual QMimeData* NodeMimeData(const QModelIndexList& indexes) const;
};

class TQVTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit TQVTreeModel(ITreeNodeSource* source, QObject* parent = nullptr);
    ~TQVTreeModel() override;

    // The frame goes: the views ask nothing of it any more while they are taken down.
    void DetachSource() { FSource = nullptr; }

    // Header columns: caption and alignment of each.
    void SetColumns(const QStringList& captions, const QList<Qt::Alignment>& alignments);
    int ColumnCountValue() const { return int(FCaptions.size()); }

    // Rebuilding: Clear inside BeginReset/EndReset, then AddNode in tree order.
    void BeginReset() { beginResetModel(); }
    void EndReset() { endResetModel(); }
    void ClearNodes();
    // Appends a node (parent null: root level); only between BeginReset and EndReset.
    TTreeNode* AddNode(TTreeNode* parent, TTreeNodeKind kind, const QUuid& guid, void* object);

    // Changes outside a reset, with the views told.
    TTreeNode* InsertNode(TTreeNode* parent, int row, TTreeNodeKind kind, const QUuid& guid,
                          void* object);
    void RemoveNode(TTreeNode* node);
    // Moves node under newParent (null: root) at row (-1: last).
    void MoveNode(TTreeNode* node, TTreeNode* newParent, int row);
    // Repaints the node's row.
    void NodeChanged(TTreeNode* node);
    void AllChanged();

    TTreeNode* Root() { return &FRoot; }
    const TTreeNode* Root() const { return &FRoot; }
    TTreeNode* NodeFromIndex(const QModelIndex& index) const;
    QModelIndex IndexOf(const TTreeNode* node, int column = 0) const;
    // Every node in tree order (parents before their children).
    std::vector<TTreeNode*> AllNodes() const;
    int NodeCount() const { return FNodeCount; }
    // The first node of the kind and GUID; null when none.
    TTreeNode* FindNode(TTreeNodeKind kind, const QUuid& guid) const;

    // Sorts the children of every node by the frame's comparison; the views keep selection and
    // expansion.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction | Qt::CopyAction; }
    Qt::DropActions supportedDropActions() const override {
        return Qt::MoveAction | Qt::CopyAction | Qt::LinkAction;
    }

private:
    static void Renumber(TTreeNode* parent);
    void SortChildren(TTreeNode* parent, int column, Qt::SortOrder order);

    ITreeNodeSource* FSource;
    TTreeNode FRoot;
    QStringList FCaptions;
    QList<Qt::Alignment> FAlignments;
    int FNodeCount = 0;
};

} // namespace qv
