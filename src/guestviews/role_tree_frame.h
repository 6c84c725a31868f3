#pragma once

// The role tree of the role manager: the roles under the root role, each with its member roles
// as children. A role that belongs to several group roles shows once under each of them. The
// tree adds, removes and opens roles, links a role to a further group role by drag and drop
// (with Shift it moves it instead), takes role pictures dropped on a role, resets the roles to
// the installation's set, and loads and saves role files (".rol").
//
// Nodes name their role by id and look it up again whenever they are used, so a node whose
// role went meanwhile shows nothing and is never dereferenced.

#include "controls/action_command.h"

#include <QList>
#include <QPersistentModelIndex>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QMimeData;
class QStandardItem;
class QStandardItemModel;
class QTreeView;

namespace qv {

class TFormRoleManager;
class TQVColoredStatusBar;
class TQVToolbar;
class TQVVirtualStringTree;
class TQV_Role;
class TQV_RoleList;
class TRoleDragObject;
class TTreeListViewColumnAction;

// The kinds of node records (this tree makes role nodes only).
enum TRoleNodeKind : quint8 { rnkRole = 0, rnkGuestGroup = 1 };

class TFrameRoleTree : public QWidget {
    Q_OBJECT
public:
    explicit TFrameRoleTree(TFormRoleManager* manager, QWidget* parent = nullptr);
    ~TFrameRoleTree() override;

    TQVVirtualStringTree* RoleListTreeView() const { return FTree; }
    QStandardItemModel* Model() const { return FModel; }
    TQVToolbar* ToolBar1() const { return FToolBar; }
    TQVColoredStatusBar* StatusBar1() const { return FStatusBar; }
    QMenu* PopupMenu1() const { return FPopupMenu1; }
    QMenu* PopupMenu2() const { return FPopupMenu2; }
    const QList<QAction*>& Actions() const { return ActionList1; }
    QAction* FindAction(const QString& name) const;
    // The field names of the shown columns.
    const QStringList& RoleColumnlist() const { return FRoleColumnlist; }

    // The header's columns from "RoleTree Columns" (the user's settings over the program's),
    // then the roles again.
    void CreateColumns();
    // Widens the first column to the longest name shown (up to a limit).
    void FitFirstColumn();
    // The root role's members at the top, each with its members below it. Empty without a
    // root role.
    void FillCategoryRoleTree(TQV_RoleList* roles);
    // Every role of the list at the top, each with its members below it.
    void FillRoleTree(TQV_RoleList* roles);
    // Rebuilds the children of every node of the role (but excludenode), keeping each node's
    // expanded state, and repaints the node.
    void UpdateTreeRoleNodes(TQV_Role* role, QStandardItem* excludenode);
    void UpdateRole(TQV_Role* role) { UpdateTreeRoleNodes(role, nullptr); }

    // A new role under the selected role (at the top without one), selected and open for
    // editing.
    void AddNewRole();
    // Unlinks the selected roles from their parents; a role's last link goes only after the
    // user agreed. False when the guest editor or the role form kept pending edits.
    bool RemoveSelectedRoles();
    void ModifySelectedRole();
    bool CanModifySelectedRole() const;
    bool CanRemoveSelectedRole() const;
    // Back to the installation's roles (group roles stay), after the user agreed.
    void ResetRoles();
    void SaveRoles();
    // Loads a role file; the tree and the role pictures are refreshed also when the user
    // cancels or the file is refused.
    void LoadRoles();

    TTreeListViewColumnAction* AddColumnAction(const QString& fieldname, QTreeView* listview);
    // Ticking a column: the choice goes into the user's settings, the columns follow.
    void ColumnChangeExecute(QAction* sender);
    void UpdateActions();
    void UpdateFormUIL();

    // ---- Nodes ----
    // The first node of the role; null when it has none.
    QStandardItem* FindTreeNode(const TQV_Role* role) const;
    // Every node of the role, in tree order.
    QList<QStandardItem*> NodesOfRole(const TQV_Role* role) const;
    // The role of a node; null when the node names no role that still exists.
    TQV_Role* NodeRole(const QStandardItem* node) const;
    // The selected nodes (column 0) in selection order.
    QList<QStandardItem*> SelectedNodes() const;
    // A node a command acts on, taken as the command starts, before its settle: the role ids
    // from the top down to it (a role shows under every group role it belongs to), which a
    // rebuilt tree still has.
    using TTakenRole = QList<int>;
    QList<TTakenRole> TakeRoles() const;
    // The nodes taken are the selection again (settling may have rebuilt the tree); false when
    // nodes were taken and none of them is left.
    bool SelectTakenRoles(const QList<TTakenRole>& roles);
    // The role form lets go of the role it shows, asking about its edits (applying them builds
    // that role's members in the tree anew); the roles chosen in the tree stay chosen. False when
    // the edits were kept (Cancel), or nothing chosen is left (said, naming the command).
    bool ReleaseShownRole(const QString& command);
    int NodeCount() const;

    // ---- Drag and drop ----
    // What a drag of the selection carries; null when nothing draggable is selected.
    std::unique_ptr<TRoleDragObject> CreateDragObject() const;
    // Whether the dragged data may drop on the node (null: empty space).
    bool CanDropOn(const QMimeData* data, QStandardItem* node) const;
    // A drop on the node (null: empty space); move: Shift was held.
    void DropOn(const QMimeData* data, QStandardItem* node, bool move);

    // ---- The tree's own clipboard ----
    // Copy and paste link the selected roles to the role pasted on (at the top without a
    // selection); cut and paste move them there, as a drop with Shift does.
    void CopySelectedRoles(bool cut);
    bool CanPasteRoles() const;
    void PasteRoles();

    // Asks for the file to save to or load; an empty text cancels. Tests replace it.
    std::function<QString(bool save, const QString& folder, const QString& filter)> FChooseFile;

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // A role on its way to another group role, with the node it comes from (for a move).
    struct TRoleTransfer {
        int RoleId = -1;
        int OldParentId = -1;
        QPersistentModelIndex Node;
    };
    TRoleTransfer TransferOf(QStandardItem* node) const;
    // Links every role to the role of targetnode (the root role for none) that can take it;
    // with move each leaves the group role it came from.
    void TransferRoles(QStandardItem* targetnode, const QList<TRoleTransfer>& roles, bool move);
    QAction* AddFrameAction(const char* name, std::function<void()> execute,
                            TCommandKind kind = TCommandKind::Ordinary);
    void LocalizeFrameActions();
    QStandardItem* AddRoleNode(QStandardItem* parent, TQV_Role* role, QList<int>& path);
    void AddChildNodes(QStandardItem* node, TQV_Role* role, QList<int>& path);
    void RebuildChildren(QStandardItem* node);
    void PaintNode(QStandardItem* node);
    QList<QStandardItem*> AllNodes() const;
    TQV_Role* RootRole() const;
    // The role of the node's parent node, the root role for a top-level node.
    TQV_Role* ParentRoleOf(const QStandardItem* node) const;
    void SelectionChanged();
    void NodeDoubleClicked();
    void StartDrag();
    void DropImageOn(const QMimeData* data, QStandardItem* node);
    QString RoleFileFilter() const;
    void ShowCount();
    void MarkEventModified();

    TFormRoleManager* FManager;
    TQVToolbar* FToolBar;
    TQVVirtualStringTree* FTree;
    QStandardItemModel* FModel;
    TQVColoredStatusBar* FStatusBar;
    QMenu* FPopupMenu1;
    QMenu* FPopupMenu2;
    QList<QAction*> ActionList1;
    QStringList FRoleColumnlist;
    QList<TRoleTransfer> FClipboard;
    bool FClipboardCut = false;
    QPoint FMouseDownPos;
    bool FPressedOnSelection = false;
};

} // namespace qv
