#pragma once

// The seat tree: the tables of every room with their usable seats and the guests seated on
// them. It shows each table's occupancy, finds a guest's seat by name, filters seats, sets
// seat-authorisation categories, unseats, and takes guests dropped onto seats and tables.

#include "guestviews/base_tree_frame.h"

#include "eventdata/filters.h"

#include <QIcon>

namespace qv {

class TQV_Object;
class TQV_Role;
class TQV_Seat;
class TRoomList;
class TQVFindDialog;

// The seat trees' base: the base tree frame without the guest-list only actions; a selection
// change does not refresh the find results, and the frame listens to the guest and seat lists.
class TSBaseTreeviewFrame : public TBaseTreeviewFrame {
    Q_OBJECT
public:
    explicit TSBaseTreeviewFrame(QWidget* parent = nullptr);
};

class TSeatTreeviewFrame : public TSBaseTreeviewFrame {
    Q_OBJECT
public:
    explicit TSeatTreeviewFrame(QWidget* parent = nullptr, bool create = true);

    void ApplyFilter(TQV_Filter* filter) override;
    void FormCreate() override;
    void SelectionChanged(TTreeNode* node) override;
    void* GetSelectedObject() const override;
    void CreateColumns() override;
    virtual void InitIds();

    void FillSeatTree(TRoomList* rooms);
    void FillSeatTree(const TTreeViewState& state, TRoomList* rooms);
    void ClearSeatTree() { ClearTree(); }
    // The find dialog's search: no wrap-around; true when a seat was selected.
    bool SelectSeatByGuestName(const QString& text, TSearchDirection direction);
    void UpdateFilter() { ApplyFilter(FCurrentFilter); }
    int GetSelCount() const;
    int GetSelSeatCount() const { return GetSelCount(); }
    int SeatCount() const { return FSeatCount; }
    int TableCount() const { return FTableCount; }
    // The tables the selected seats are at (a selected table counts as its own).
    int SelTableCount() const;
    TQV_Seat* SelectedSeat() const;
    TQV_Object* SelectedTable() const;
    // The seats of the selected seat nodes and of the selected tables' visible seat nodes.
    QList<TQV_Seat*> SelectedSeats() const;
    void UnseatSelectedSeats();
    // The find dialog of FINDSEATBYGUEST: each "find next" searches without wrap-around.
    void ShowFindDialog();

    QVariant NodeData(const TTreeNode* node, int column, int role) const override;
    int CompareNodes(const TTreeNode* a, const TTreeNode* b, int column) const override;
    // CompareNodes on the texts of the siblings, read once per sort.
    std::function<int(const TTreeNode*, const TTreeNode*)> SiblingComparison(const std::vector<TTreeNode*>& siblings,
                                                                             int column) const override;

    bool FInSeatListModify = false;

protected:
    void ListMessage(quint32 message) override;
    TQV_Guest* SearchCandidate(const TTreeNode* node) const override;
    void CreateViewFilterActions() override { CreateFilterActions(SeatListFilter); }
    void StartDrag() override;
    bool DragOverNode(const QMimeData* data, TTreeNode* node, Qt::DropAction& action) override;
    void DropOnNode(const QMimeData* data, TTreeNode* node, int dropmode) override;

private:
    // What a node sorts by in the column (emptySeat: the text of a seat without guest), and
    // how two such texts compare.
    QString SortText(const TTreeNode* node, int column, const QString& emptySeat) const;
    static int CompareSortTexts(TTreeNodeKind ka, const QString& a, TTreeNodeKind kb, const QString& b, int column);

    int FSeatCount = 0;
    int FTableCount = 0;
    // Column 0 of a seat: the seat with the picture of its guest or reserved role and the mark
    // of its authorisation category.
    int SeatImageIndex(const TQV_Seat& seat) const;
    // The role an empty seat is reserved for; null for a taken seat, a seat without a role and
    // a role that is gone.
    const TQV_Role* ReservedForRole(const TQV_Seat& seat) const;
    // A field of the seat's row: the seated guest's, and for an empty seat its own (its role's
    // column names the role it is reserved for).
    QString SeatFieldValue(const TQV_Seat& seat, const QString& field) const;
    QIcon SeatIcon(const TQV_Seat& seat) const;
    mutable QHash<int, QIcon> FIcons;
    mutable QHash<qint64, QIcon> FSeatIcons;
    TQVFindDialog* FFindDialog = nullptr;
};

} // namespace qv
