/*
 * Shows the event's roles as a tree and carries out the commands on them: adding, removing,
 * cutting, pasting, dragging, and resetting, saving or loading the whole set. A role has a node
 * under each parent that lists it, and a node stores just the role's id, looked up anew on each
 * use, so a node whose role has gone reads as no role. Changes go to the role list first, then to
 * the nodes, and end in MarkEventModified. Group and role list messages refill the tree and free
 * its items, as may any question that lets the program run on. Commands therefore remember a
 * selection as paths of ids, or a place as a persistent index, and look the items up again.
 */
#include "guestviews/role_tree_frame.h"

#include "controls/action_command.h"
#include "controls/action_localization.h"
#include "controls/menus.h"
#include "controls/picture_dialog.h"
#include "controls/small_controls.h"
#include "dynforms/dynamic_frame.h"
#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "eventdata/event_busy.h"
#include "eventdata/role.h"
#include "eventdata/role_image.h"
#include "foundation/checked_file.h"
#include "foundation/errors.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "guestviews/base_tree_frame.h"
#include "guestviews/manager_panels.h"
#include "guestviews/role_manager_form.h"
#include "plan/drag_objects.h"
#include "plan/role_drag_objects.h"
#include "shell/window_shell.h"
#include "views/drop_server_check.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPersistentModelIndex>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace qv {

namespace {

// The settings group of the column choices: the header menu writes to it and CreateColumns builds
// from it, so both must use the same key.
const QString kRoleColumns = QStringLiteral("RoleTree Columns");
const QString kNameColumn = QStringLiteral("ROLENAME");
// Kind and id are set on the first cell of a row only. Code that starts from a mouse position must
// go to column 0 before it asks NodeRole.
constexpr int kKindRole = Qt::UserRole + 1;
constexpr int kRoleIdRole = Qt::UserRole + 2;

// Asked for on each use and not kept. It can be null, so callers test it before they reach for the
// role list.
TRoleConfig* Roles() {
    return CurrentRoleConfig();
}

} // namespace

// ---- Construction ------------------------------------------------------------------------------

TFrameRoleTree::TFrameRoleTree(TFormRoleManager* manager, QWidget* parent)
    : QWidget(parent), FManager(manager) {
    setObjectName(QStringLiteral("FrameRoleTree"));
    const TListFrameParts parts = BuildListFrameParts(this, QStringLiteral("RoleListTreeView"));
    FToolBar = parts.ToolBar;
    FTree = parts.Tree;
    FModel = parts.Model;
    FStatusBar = parts.StatusBar;
    FPopupMenu1 = parts.PopupMenu1;
    FPopupMenu2 = parts.PopupMenu2;
    FTree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FTree->setUniformRowHeights(false);
    FTree->setIconSize(QSize(SmallRoleImageSize, SmallRoleImageSize));
    // Qt's own item drag stays off: the filter on the viewport starts the drag itself, with a role
    // drag object in place of the model's data.
    FTree->setDragEnabled(false);
    // Drag and drop events reach the viewport, and with it the event filter, only when the
    // viewport accepts drops.
    FTree->viewport()->setAcceptDrops(true);
    FTree->header()->setStretchLastSection(false);
    FTree->header()->setSectionsMovable(false);

    // Saving and loading both ask for their file through this function; an empty result means that
    // none was chosen. A save may name a file that does not exist yet, a load may not. When
    // saving, a name typed without an extension gets the suffix, so "dinner" comes back as
    // "dinner.rol".
    FChooseFile = [this](bool save, const QString& folder, const QString& filter) {
        QFileDialog dialog(this, QString(), folder, filter);
        dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        dialog.setDefaultSuffix(QStringLiteral("rol"));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().constFirst();
    };

    // Saving the roles to a file and copying roles read them as the event holds them, with the
    // role's name being typed; resetting and loading the roles replace them.
    constexpr TCommandKind takes = TCommandKind::TakesEvent;
    AddFrameAction("ADD_ROLE", [this] { AddNewRole(); });
    QAction* remove = AddFrameAction("REMOVE_ROLE", [this] { RemoveSelectedRoles(); });
    remove->setShortcut(QKeySequence::Delete);
    // The key counts only while the focus is in this frame. Delete pressed in a text field of the
    // role form beside it must edit the text and not remove a role.
    remove->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    AddFrameAction("EDIT_ROLE", [this] { ModifySelectedRole(); });
    const std::pair<QAction*, QKeySequence::StandardKey> clipboard[] = {
        {AddFrameAction("CUT_ROLE", [this] { CopySelectedRoles(true); }, takes), QKeySequence::Cut},
        {AddFrameAction("COPY_ROLE", [this] { CopySelectedRoles(false); }, takes), QKeySequence::Copy},
        {AddFrameAction("PASTE_ROLE", [this] { PasteRoles(); }), QKeySequence::Paste}};
    for (const auto& [action, key] : clipboard) {
        action->setShortcut(key);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    AddFrameAction("RESET_ROLES", [this] { ResetRoles(); }, takes);
    AddFrameAction("SAVE_ROLES", [this] { SaveRoles(); }, takes);
    AddFrameAction("LOAD_ROLES", [this] { LoadRoles(); }, takes);
    // The column actions have to be in ActionList1 before the two steps that use the whole list:
    // the localization just below and CreateColumns at the end of the constructor.
    for (const auto& pair : TreeColumnSettings(kRoleColumns))
        AddColumnAction(pair.first, FTree);

    LocalizeFrameActions();
    // Without a shell the frame still works, but its toolbar and context menu stay unconfigured
    // and no list messages are subscribed to.
    if (IQVWindowShell* shell = WindowShell()) {
        shell->ConfigureToolbarFromDefinition(FToolBar, QStringLiteral("ROLETREE_TOOLBAR"),
                                              &ActionList1);
        shell->ConfigurePopupMenuFromDefinition(FPopupMenu1, QStringLiteral("ROLETREE_CONTEXTMENU"),
                                                &ActionList1);
        // Messages of both lists arrive in event(), which refills the tree. Group changes matter
        // here because group roles come and go with their groups. The destructor must take back
        // both registrations.
        shell->AddListener(TQVListenerList::GroupList, this);
        shell->AddListener(TQVListenerList::RoleList, this);
    }
    FTree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FTree, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // The busy state of the event can change without a change of selection, so the actions are
        // brought up to date just before the menu shows them.
        UpdateActions();
        if (!FPopupMenu1->isEmpty()) FPopupMenu1->popup(FTree->viewport()->mapToGlobal(pos));
    });
    connect(FTree->header(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { FPopupMenu2->popup(FTree->header()->mapToGlobal(pos)); });
    connect(FTree, &QAbstractItemView::doubleClicked, this, [this] { NodeDoubleClicked(); });
    connect(FTree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected) {
                // This order is needed: SelectionChanged reads the selection model and must see
                // what KeepSelectionOnOneLevel leaves selected, not what the click first chose.
                KeepSelectionOnOneLevel(FTree->selectionModel(), selected);
                SelectionChanged();
            });
    // Two filters, because Qt sends key presses to the tree itself but mouse and drag events to
    // its viewport; eventFilter tells them apart by the watched object.
    FTree->installEventFilter(this);
    FTree->viewport()->installEventFilter(this);
    // Comes last, since it also fills the tree and updates the actions, for which model, status
    // bar and actions must exist.
    CreateColumns();
}

// Takes the frame off both lists the constructor put it on, so that no list message goes to a
// freed widget. The shell is asked for again and may be null by now.
TFrameRoleTree::~TFrameRoleTree() {
    if (IQVWindowShell* shell = WindowShell()) {
        shell->RemoveListener(TQVListenerList::GroupList, this);
        shell->RemoveListener(TQVListenerList::RoleList, this);
    }
}

// Makes a command whose name serves as text, object name and key for FindAction. The selection is
// taken as id paths when the command starts and restored before it runs, because settling pending
// input may have filled the tree anew. Then a busy event refuses commands that change roles, the
// command runs, and the actions are updated.
QAction* TFrameRoleTree::AddFrameAction(const char* name, std::function<void()> execute, TCommandKind kind) {
    auto* action = new QAction(QString::fromLatin1(name), this);
    action->setObjectName(QString::fromLatin1(name));
    // Compared by name, so a renamed action must be renamed here too or it will be refused while
    // the event is busy. CUT_ROLE is left out on purpose of the rule: though it only fills the
    // clipboard, it prepares a move.
    const bool reads = qstrcmp(name, "SAVE_ROLES") == 0 || qstrcmp(name, "COPY_ROLE") == 0 ||
                       qstrcmp(name, "EDIT_ROLE") == 0;
    // The command acts on the roles chosen when it started, whatever its settle rebuilt.
    ConnectCommand(action, kind, this,
                   TakesTarget([this] { return TakeRoles(); },
                               [this](const QList<TTakenRole>& roles) { return SelectTakenRoles(roles); }),
                   [this, reads, execute = std::move(execute)](const QList<TTakenRole>&) {
                       // The roles belong to the event: a busy event keeps them as they are
                       // (saving, copying and opening a role change nothing).
                       if (!reads && RefuseWhileEventBusy()) return;
                       execute();
                       // Needed even when the selection stays as it was: copying a role fills the
                       // clipboard, and only this call then enables PASTE_ROLE.
                       UpdateActions();
                   });
    ActionList1.append(action);
    // Qt listens for a shortcut through the widgets its action was added to. This makes the keys
    // work within the frame, whatever the toolbar and menu hold.
    addAction(action);
    return action;
}

QAction* TFrameRoleTree::FindAction(const QString& name) const {
    return FindActionByName(&ActionList1, name);
}

void TFrameRoleTree::LocalizeFrameActions() {
    LocalizeTreeFrameActions(ActionList1);
}

// CreateColumns also refills the tree, which fetches the display names again in the new language.
// The refill loses the selection and the expanded nodes.
void TFrameRoleTree::UpdateFormUIL() {
    LocalizeFrameActions();
    CreateColumns();
}

// ---- Columns -----------------------------------------------------------------------------------

TTreeListViewColumnAction* TFrameRoleTree::AddColumnAction(const QString& fieldname,
                                                           QTreeView* listview) {
    auto* action = NewSectionColumnAction(kRoleColumns, fieldname, listview, this);
    connect(action, &QAction::triggered, this, [this, action] { ColumnChangeExecute(action); });
    // One list serves localization and column building, while the header's menu is where the user
    // switches the column on or off.
    ActionList1.append(action);
    FPopupMenu2->addAction(action);
    return action;
}

// Qt flips a checkable action before it sends triggered, so isChecked() is already the new state.
// It is stored first, as the columns are then built again from the same settings group.
void TFrameRoleTree::ColumnChangeExecute(QAction* sender) {
    auto* column = dynamic_cast<TTreeListViewColumnAction*>(sender);
    if (!column || column->FListView != FTree) return;
    WriteTreeColumnSetting(kRoleColumns, column->FFieldName, column->isChecked());
    CreateColumns();
}

// A row holds one item per column in FRoleColumnlist, so rows made for the old columns do not fit
// the new ones and the tree has to be filled again.
void TFrameRoleTree::CreateColumns() {
    FRoleColumnlist = SetSectionColumns(FModel, FTree, kRoleColumns, ActionList1, kNameColumn);
    FillCategoryRoleTree(Roles() ? Roles()->RoleList() : nullptr);
}

// ---- Nodes -------------------------------------------------------------------------------------

TQV_Role* TFrameRoleTree::RootRole() const {
    TRoleConfig* config = Roles();
    // Id 0 is the root role. FillCategoryRoleTree shows its members as the top nodes but gives the
    // root itself no node, so a top node's parent role has to be fetched here.
    return config ? config->RoleList()->FindRoleByID(0) : nullptr;
}

// Finds the role through the stored id, never through a stored pointer. Null comes back for a null
// node, for a node of another kind, without a role config, and for an id the list no longer knows,
// so callers must test the result.
TQV_Role* TFrameRoleTree::NodeRole(const QStandardItem* node) const {
    TRoleConfig* config = Roles();
    if (!node || !config || node->data(kKindRole).toInt() != rnkRole) return nullptr;
    bool ok = false;
    const int id = node->data(kRoleIdRole).toInt(&ok);
    // The ok flag keeps a node without an id from passing as the root role, since toInt() gives 0
    // when there is no number.
    return ok ? config->RoleList()->FindRoleByID(id) : nullptr;
}

// A top node has no parent item but does have a parent role, the root. Null therefore means that
// the node is null or that the parent role cannot be found.
TQV_Role* TFrameRoleTree::ParentRoleOf(const QStandardItem* node) const {
    if (!node) return nullptr;
    return node->parent() ? NodeRole(node->parent()) : RootRole();
}

// Writes the name into each cell of the row and the icon into the first. The cells are reached
// through the parent item; node->parent() is null for a top node, hence the invisible root item. A
// node whose role has gone ends up with no text and no icon.
void TFrameRoleTree::PaintNode(QStandardItem* node) {
    TQV_Role* role = NodeRole(node);
    const QString text = role ? role->GetDisplayName() : QString();
    QStandardItem* parent = node->parent() ? node->parent() : FModel->invisibleRootItem();
    for (int c = 0; c < FRoleColumnlist.size(); ++c)
        if (QStandardItem* cell = parent->child(node->row(), c)) {
            cell->setText(text);
            // A long name the column cuts shows whole when the mouse rests on it.
            cell->setToolTip(text);
        }
    TRoleConfig* config = Roles();
    const int image = role ? role->GetImageIndex() : -1;
    node->setIcon(config && image >= 0 ? config->RoleImageList()->SmallRoleImages().Icon(image)
                                       : QIcon());
    node->setSizeHint(QSize(-1, SmallRoleImageSize + 1));
}

// Appends a row for the role and, through AddChildNodes, everything below it. The path holds the
// ids above the new node and is the same again on return. FRoleColumnlist must name at least one
// column, because the first cell is the node. The model owns the items once the row is appended.
QStandardItem* TFrameRoleTree::AddRoleNode(QStandardItem* parent, TQV_Role* role,
                                           QList<int>& path) {
    QList<QStandardItem*> row;
    for (int c = 0; c < FRoleColumnlist.size(); ++c)
        row.append(new QStandardItem());
    QStandardItem* node = row.first();
    node->setData(int(rnkRole), kKindRole);
    node->setData(role->RoleId(), kRoleIdRole);
    (parent ? parent : FModel->invisibleRootItem())->appendRow(row);
    // Painting has to wait until now: PaintNode reads the role from the node's id and finds the
    // cells through the parent, so the ids must be set and the row be in the model.
    PaintNode(node);
    AddChildNodes(node, role, path);
    return node;
}

// Adds the role's members, recursing through AddRoleNode. The role is on the path only while its
// members are added, so it may show in two branches but not twice on one path. If 5 lists 7 and 7
// lists 5, node 5 gets a child 7, and that child gets none.
void TFrameRoleTree::AddChildNodes(QStandardItem* node, TQV_Role* role, QList<int>& path) {
    // A role file may link a role into its own members: such a path ends where it repeats.
    if (path.contains(role->RoleId())) return;
    path.append(role->RoleId());
    for (TQV_Role* member : role->GetSubRoleList())
        if (!path.contains(member->RoleId())) AddRoleNode(node, member, path);
    path.removeLast();
}

// Replaces everything below the node but keeps the node itself, so pointers and indexes to it stay
// good while those to its children do not. The node's own expansion is saved and set again, as it
// is lost with the rows; that of deeper nodes is not kept.
void TFrameRoleTree::RebuildChildren(QStandardItem* node) {
    const bool expanded = FTree->isExpanded(node->index());
    node->removeRows(0, node->rowCount());
    if (TQV_Role* role = NodeRole(node)) {
        // The path to the node counts as visited.
        QList<int> path;
        // Starts at the parent and leaves out the node's own role. AddChildNodes puts that role on
        // the path itself and would return without adding anything if it found it there already.
        for (QStandardItem* up = node->parent(); up; up = up->parent())
            if (TQV_Role* r = NodeRole(up)) path.prepend(r->RoleId());
        AddChildNodes(node, role, path);
    }
    PaintNode(node);
    FTree->setExpanded(node->index(), expanded);
}

// Walks depth first, a parent before its children and siblings from top to bottom, and takes the
// first cell of each row.
QList<QStandardItem*> TFrameRoleTree::AllNodes() const {
    QList<QStandardItem*> nodes;
    std::function<void(QStandardItem*)> walk = [&](QStandardItem* parent) {
        for (int r = 0; r < parent->rowCount(); ++r) {
            QStandardItem* node = parent->child(r, 0);
            nodes.append(node);
            walk(node);
        }
    };
    walk(FModel->invisibleRootItem());
    return nodes;
}

// A role linked to several parents has several nodes. The null test is more than a shortcut:
// NodeRole gives null for nodes whose role has gone, so a null role would match all of those.
QList<QStandardItem*> TFrameRoleTree::NodesOfRole(const TQV_Role* role) const {
    QList<QStandardItem*> nodes;
    if (!role) return nodes;
    for (QStandardItem* node : AllNodes())
        if (NodeRole(node) == role) nodes.append(node);
    return nodes;
}

// Picks the first node in tree order, which need not be the one the user selected when the role
// shows in several places.
QStandardItem* TFrameRoleTree::FindTreeNode(const TQV_Role* role) const {
    const QList<QStandardItem*> nodes = NodesOfRole(role);
    return nodes.isEmpty() ? nullptr : nodes.first();
}

// Counts nodes and not roles: a role below two parents counts twice here but once in ShowCount.
int TFrameRoleTree::NodeCount() const {
    return int(AllNodes().size());
}

QList<QStandardItem*> TFrameRoleTree::SelectedNodes() const {
    QList<QStandardItem*> nodes;
    // Qt reports a row here only when all its columns are selected. Code that selects a node must
    // therefore pass the Rows flag, or the node will not count as selected.
    for (const QModelIndex& index : FTree->selectionModel()->selectedRows(0))
        if (QStandardItem* node = FModel->itemFromIndex(index)) nodes.append(node);
    return nodes;
}

// Makes the role form let go of its role before a command changes the roles. The form may ask
// about unapplied edits, and applying them may build the tree anew, so the selection is taken
// before and found again after. False means that the user cancelled or that nothing chosen is
// left. Item pointers read before this call must not be used after it.
bool TFrameRoleTree::ReleaseShownRole(const QString& command) {
    const QList<TTakenRole> chosen = TakeRoles();
    if (FManager && !FManager->SetRole(nullptr, false)) return false;
    if (SelectTakenRoles(chosen)) return true;
    SayNothingToActOn(FindAction(command));
    return false;
}

// Describes each selected node by the ids from the top of the tree down to it. Role 7 below role 3
// gives {3, 7}, while the same role at the top gives {7}, so the place is remembered as well as
// the role, and the description outlives the items.
QList<TFrameRoleTree::TTakenRole> TFrameRoleTree::TakeRoles() const {
    QList<TTakenRole> roles;
    for (const QStandardItem* node : SelectedNodes()) {
        TTakenRole path;
        for (const QStandardItem* up = node; up; up = up->parent()) path.prepend(up->data(kRoleIdRole).toInt());
        roles.append(path);
    }
    return roles;
}

// Walks each path from the top: for {3, 7} it looks for 3 among the top nodes, then for 7 among
// the children of that node. Paths that no longer lead anywhere are dropped. The result is false
// only when roles were asked for and none was found; an empty list clears the selection and counts
// as success.
bool TFrameRoleTree::SelectTakenRoles(const QList<TTakenRole>& roles) {
    // An unchanged selection is left alone, which spares the selectionChanged signal and the
    // update of the form that follows it.
    if (TakeRoles() == roles) return true;
    QItemSelection selection;
    QModelIndex first;
    for (const TTakenRole& path : roles) {
        QStandardItem* node = FModel->invisibleRootItem();
        for (const int id : path) {
            QStandardItem* child = nullptr;
            for (int r = 0; node && r < node->rowCount() && !child; ++r)
                if (QStandardItem* c = node->child(r, 0); c && c->data(kRoleIdRole).toInt() == id) child = c;
            node = child;
        }
        if (!node) continue;
        selection.select(node->index(), node->index());
        if (!first.isValid()) first = node->index();
    }
    if (!roles.isEmpty() && selection.isEmpty()) return false;
    // NoUpdate moves just the current node, for the keyboard; the selection is then set in one
    // step by the next call.
    if (first.isValid()) FTree->selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
    FTree->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return true;
}

// Fills the tree from the root role's members. Items, selection and expanded nodes of the old tree
// are lost, and persistent indexes into it turn invalid. A null list or a list without root role
// leaves the tree empty.
void TFrameRoleTree::FillCategoryRoleTree(TQV_RoleList* roles) {
    FTree->setUpdatesEnabled(false);
    FModel->removeRows(0, FModel->rowCount());
    TQV_Role* root = roles ? roles->FindRoleByID(0) : nullptr;
    if (root) {
        // The root role counts as visited from the start, so a role that lists it as a member does
        // not show it below itself.
        QList<int> path{0};
        for (TQV_Role* member : root->GetSubRoleList())
            AddRoleNode(nullptr, member, path);
    }
    FitFirstColumn();
    FTree->setUpdatesEnabled(true);
    UpdateActions();
}

void TFrameRoleTree::FitFirstColumn() {
    // The first column keeps its configured width, widened for the longest name of the roles
    // shown at the top (the group roles "Members of group '...'" among them) and their members.
    if (FModel->columnCount() == 0) return;
    const QFontMetrics metrics(FTree->font());
    int widest = 0;
    const std::function<void(const QStandardItem*, int)> measure = [&](const QStandardItem* item, int depth) {
        for (int r = 0; item && r < item->rowCount(); ++r) {
            const QStandardItem* child = item->child(r, 0);
            if (!child) continue;
            // The indentation is added once per level. With an indentation of 20, a name 200 wide
            // on the second level needs 240, before icon and margins are added below.
            widest = std::max(widest, metrics.horizontalAdvance(child->text()) + depth * FTree->indentation());
            // Top nodes are measured at depth 1 and their members at depth 2, where it stops;
            // names further down do not influence the width.
            if (depth < 2) measure(child, depth + 1);
        }
    };
    measure(FModel->invisibleRootItem(), 1);
    // The icon, its spacing and the cell's margins.
    const int wanted = widest + SmallRoleImageSize + 16;
    // The column is touched only when the names want more than it has, and the width given here is
    // at most 480, however long a name is.
    if (wanted > FTree->header()->sectionSize(0)) FTree->header()->resizeSection(0, std::min(wanted, 480));
}

// Starts from the role list instead of the root role's members, so a role gets a top node whatever
// its parents are and shows again below each of them. Each top node begins with an empty path, and
// the first column is not fitted.
void TFrameRoleTree::FillRoleTree(TQV_RoleList* roles) {
    FTree->setUpdatesEnabled(false);
    FModel->removeRows(0, FModel->rowCount());
    for (int i = 0; roles && i < roles->GetCount(); ++i) {
        QList<int> path;
        AddRoleNode(nullptr, roles->GetRole(i), path);
    }
    FTree->setUpdatesEnabled(true);
    UpdateActions();
}

// Brings the other places of a role into step after its members changed. The excluded node is one
// the caller has already updated itself, as AddNewRole does with the node it hangs the new role
// under; null excludes none.
void TFrameRoleTree::UpdateTreeRoleNodes(TQV_Role* role, QStandardItem* excludenode) {
    if (!role) return;
    FTree->setUpdatesEnabled(false);
    // Rebuilding one node's children may drop other nodes of the role below it (a role in
    // its own subtree never is, but the list is taken first all the same).
    QList<QPersistentModelIndex> nodes;
    for (QStandardItem* node : NodesOfRole(role))
        if (node != excludenode) nodes.append(QPersistentModelIndex(node->index()));
    // A persistent index turns invalid when its row is removed, so nodes that went with an earlier
    // rebuild are passed over.
    for (const QPersistentModelIndex& index : nodes)
        if (QStandardItem* node = index.isValid() ? FModel->itemFromIndex(index) : nullptr)
            RebuildChildren(node);
    FTree->setUpdatesEnabled(true);
}

void TFrameRoleTree::ShowCount() {
    TRoleConfig* config = Roles();
    int count = 0;
    // Counts the roles of the list and not the nodes of the tree. The root role, id 0, is left out
    // because the user never sees it; without a role config the count is 0.
    for (int i = 0; config && i < config->RoleList()->GetCount(); ++i)
        if (config->RoleList()->GetRole(i)->RoleId() != 0) ++count;
    FStatusBar->showMessage(
        FormatText(LocalizeString(QStringLiteral("UI_LABELS"), QStringLiteral("ROLETREE_COUNT"),
                                  QStringLiteral("%d roles")),
                   {count}));
}

// ---- Selection and commands --------------------------------------------------------------------

bool TFrameRoleTree::CanModifySelectedRole() const {
    const QList<QStandardItem*> nodes = SelectedNodes();
    if (nodes.size() != 1) return false;
    const TQV_Role* role = NodeRole(nodes.first());
    // Editing is not offered for a group role, as SetRole would show it with the form closed
    // anyway.
    return role && role->RoleKind() != rtGuestGroupRole;
}

bool TFrameRoleTree::CanRemoveSelectedRole() const {
    return SelectedNodes().size() == 1;
}

// Sets each command's state from the selection, the clipboard and the busy state. These are the
// conditions for offering a command; the commands test the essential ones again, since things can
// change before they run.
void TFrameRoleTree::UpdateActions() {
    const QList<QStandardItem*> nodes = SelectedNodes();
    const TQV_Role* first = nodes.isEmpty() ? nullptr : NodeRole(nodes.first());
    const bool busy = CurrentEventBusy();
    // With nothing selected the new role goes to the top of the tree. A selected node whose role
    // has gone gives a null role, and the last condition then disables the command.
    if (QAction* a = FindAction(QStringLiteral("ADD_ROLE")))
        a->setEnabled(!busy && Roles() && nodes.size() <= 1 &&
                      (!first || first->RoleKind() != rtGuestGroupRole) &&
                      (nodes.isEmpty() || first));
    // One group role at the top blocks the command for the whole selection, as such a role leaves
    // only with its group. Below another role it is just a link, which may be removed.
    bool removable = !nodes.isEmpty();
    for (const QStandardItem* node : nodes) {
        const TQV_Role* role = NodeRole(node);
        if (!node->parent() && role && role->RoleKind() == rtGuestGroupRole) removable = false;
    }
    if (QAction* a = FindAction(QStringLiteral("REMOVE_ROLE"))) a->setEnabled(!busy && removable);
    if (QAction* a = FindAction(QStringLiteral("EDIT_ROLE")))
        a->setEnabled(CanModifySelectedRole());
    const bool anyrole = std::any_of(nodes.begin(), nodes.end(),
                                     [this](const QStandardItem* n) { return NodeRole(n); });
    if (QAction* a = FindAction(QStringLiteral("CUT_ROLE"))) a->setEnabled(!busy && anyrole);
    if (QAction* a = FindAction(QStringLiteral("COPY_ROLE"))) a->setEnabled(anyrole);
    if (QAction* a = FindAction(QStringLiteral("PASTE_ROLE")))
        a->setEnabled(!busy && CanPasteRoles());
    // Saving only reads the roles, so it stays available while the event is busy; resetting and
    // loading replace them and do not.
    for (const char* name : {"RESET_ROLES", "SAVE_ROLES", "LOAD_ROLES"})
        if (QAction* a = FindAction(QString::fromLatin1(name)))
            a->setEnabled(Roles() && (!busy || qstrcmp(name, "SAVE_ROLES") == 0));
    // Filling the tree and running a command both end in this method, which keeps the count in the
    // status line current without further calls.
    ShowCount();
}

// While the form is open for editing, a new selection leaves it alone, so that clicking through
// the tree does not bring up the question about unapplied edits. Otherwise the first selected role
// is shown read-only; an empty selection keeps the role shown.
void TFrameRoleTree::SelectionChanged() {
    UpdateActions();
    if (!FManager || FManager->RoleDataFrame()->GetFormEnabled()) return;
    const QList<QStandardItem*> nodes = SelectedNodes();
    if (TQV_Role* role = nodes.isEmpty() ? nullptr : NodeRole(nodes.first()))
        FManager->SetRole(role, false);
}

// Serves the double click, the edit command and AddNewRole alike. It acts on the selection, so a
// caller has to select the node first. When SetRole returns false the user kept the earlier role,
// and the form is not activated.
void TFrameRoleTree::NodeDoubleClicked() {
    const QList<QStandardItem*> nodes = SelectedNodes();
    TQV_Role* role = nodes.isEmpty() ? nullptr : NodeRole(nodes.first());
    if (!role || !FManager) return;
    // A group role shows, but its form stays closed.
    if (FManager->SetRole(role, true)) FManager->RoleDataFrame()->Activate();
}

void TFrameRoleTree::ModifySelectedRole() {
    if (CanModifySelectedRole()) NodeDoubleClicked();
}

void TFrameRoleTree::MarkEventModified() {
    MarkShownEventModified();
    // The role menus and pickers of the other windows build again.
    TouchRoleChangeStamp();
}

// Adds a role below the one selected role, or at the top when there is none, then selects it and
// opens it for editing. Everything that can refuse comes before config->AddNewRole, so a refusal
// leaves roles and tree as they were.
void TFrameRoleTree::AddNewRole() {
    TRoleConfig* config = Roles();
    if (!config) return;
    const QList<QStandardItem*> nodes = SelectedNodes();
    QStandardItem* selected = nodes.size() == 1 ? nodes.first() : nullptr;
    TQV_Role* parent = selected ? NodeRole(selected) : nullptr;
    if (selected && (!parent || parent->RoleKind() == rtGuestGroupRole)) return;
    // The ids of the roles made here are shared with the groups' roles; when all are taken the
    // planner is told so instead.
    if (config->RoleList()->FreeRoleIDCount() <= 0) {
        ShowWarningFmt(QStringLiteral("NO_FREE_ROLE_ID_ROLE"), {RuntimeRoleIDCount});
        return;
    }
    // Unapplied edits of the role shown are settled before the new role opens; the role chosen
    // is found again in the tree they may have built anew.
    if (!ReleaseShownRole(QStringLiteral("ADD_ROLE"))) return;
    // Both pointers are read again, since the call above may have freed the items they came from
    // and, with applied edits, changed what is selected.
    selected = SelectedNodes().size() == 1 ? SelectedNodes().first() : nullptr;
    parent = selected ? NodeRole(selected) : nullptr;
    TQV_Role* role = config->AddNewRole(parent);
    if (!role) return;
    QList<int> path;
    // Here the walk starts at the selected node itself, because AddRoleNode wants the ids of
    // everything above the new node. With 7 selected below 3 the path is {3, 7}.
    for (QStandardItem* up = selected; up; up = up->parent())
        if (TQV_Role* r = NodeRole(up)) path.prepend(r->RoleId());
    QStandardItem* node = AddRoleNode(selected, role, path);
    if (selected) PaintNode(selected);
    // The parent may show in other places too; those get the new member here, while the selected
    // node already has it.
    if (parent) UpdateTreeRoleNodes(parent, selected);
    MarkEventModified();
    if (selected) FTree->setExpanded(selected->index(), true);
    FTree->scrollTo(node->index());
    FTree->clearSelection();
    FTree->setFocus();
    // Selecting the whole row makes SelectedNodes find it, and NodeDoubleClicked below depends on
    // that to open the new role and not another.
    FTree->selectionModel()->setCurrentIndex(node->index(), QItemSelectionModel::ClearAndSelect |
                                                                QItemSelectionModel::Rows);
    NodeDoubleClicked();
}

// Cuts the link between each selected role and the parent it is shown under; a role goes
// altogether with its last link. False means that the command ended before any role was looked at.
// After that it returns true, even when the user declined each question.
bool TFrameRoleTree::RemoveSelectedRoles() {
    TRoleConfig* config = Roles();
    TQV_Role* root = RootRole();
    if (!config || !root) return false;
    // Neither the guest editor nor the role form may hold a role that is about to go; the roles
    // chosen stay chosen whatever the form's edits build anew.
    const QList<TTakenRole> chosen = TakeRoles();
    if (!TFormRoleManager::ReleaseGuestEditor()) return false;
    if (!SelectTakenRoles(chosen)) {
        SayNothingToActOn(FindAction(QStringLiteral("REMOVE_ROLE")));
        return false;
    }
    if (!ReleaseShownRole(QStringLiteral("REMOVE_ROLE"))) return false;
    // Persistent indexes, because each turn of the loop removes rows and may ask a question during
    // which the tree is filled anew.
    QList<QPersistentModelIndex> selected;
    for (QStandardItem* node : SelectedNodes())
        if (NodeRole(node)) selected.append(QPersistentModelIndex(node->index()));
    // From here on the loop is left only by break or continue: a return would leave the tree
    // without painting, as updates are switched on again at the end.
    FTree->setUpdatesEnabled(false);
    QList<int> rebuild;
    bool changed = false;
    bool refill = false;
    for (const QPersistentModelIndex& index : selected) {
        QStandardItem* node = index.isValid() ? FModel->itemFromIndex(index) : nullptr;
        TQV_Role* role = NodeRole(node);
        if (!role) continue;
        if (!node->parent() && role->RoleKind() == rtGuestGroupRole) continue;
        TQV_Role* parent = ParentRoleOf(node);
        if (!parent) continue;
        // Noted before the question, to be compared with the state after it; the pointers alone
        // could not show that the list was replaced in between.
        const int roleid = role->RoleId();
        const int parentid = parent->RoleId();
        const quint64 generation = config->RoleList()->Generation();
        const QString name = role->GetDisplayName();
        // The role's last link asks first; a role linked to further group roles only leaves
        // this one. Links are counted by parent role, not by path: a role below a group role
        // that itself shows twice has still one link only.
        int links = 0;
        for (int i = 0; i < config->RoleList()->GetCount(); ++i) {
            const TQV_Role* other = config->RoleList()->GetRole(i);
            // The parent's own link is among those counted. A role below two parents has 2 links
            // and leaves this one without a question; a role with 1 link is about to vanish, so
            // the planner is asked.
            if (other != role && HugeSetContains(other->FSubRoles, roleid)) ++links;
        }
        if (links <= 1 && AskYesNo(QStringLiteral("CONFIRM_ROLE_DELETE_SINGLE"),
                                   {role->GetDisplayName()}) != mrYes)
            continue;
        // The program went on while the question was open (another planner's changes may have
        // come with the poll and the tree been filled anew): the role and its place count only
        // as they still are.
        if (config->RoleList()->Generation() != generation || config->RoleList()->FindRoleByID(roleid) != role ||
            config->RoleList()->FindRoleByID(parentid) != parent || !HugeSetContains(parent->FSubRoles, roleid))
            continue;
        if (role->GetDisplayName() != name) {
            // Renamed by another planner meanwhile: the planner decides again on what it is now.
            config->SayRolesChangedMeanwhile({role->GetDisplayName()});
            break;
        }
        // On a server event the roles that go are asked about first: one another user changed
        // meanwhile stays, with its parents, seats and guests as they are, and the command
        // stops there (the tree shows the other user's version).
        const std::vector<TQV_Role*> going = config->RoleList()->RolesGoingWith(parent, roleid);
        // A refusal ends the loop but not the method: roles removed in earlier turns still need
        // their parents redrawn and the event marked below.
        if (!config->ServerLetsRolesGo(going)) break;
        // The roles go with what they take off the guests and seats, or not at all: a guest or
        // seat another user gave one of them meanwhile keeps every role where it is (said once).
        const TRESTCommand command(config->ServerChangesHeld() ? nullptr : ServerEventClient(), config->RemovalCommand(going));
        if (command.Refused()) break;
        parent->RemoveMemberRole(roleid);
        // The roles that go are taken out within the command.
        config->Cleanup();
        // Looked up again because the node read before the question may belong to a tree that has
        // been replaced. An index that has turned invalid asks for a full refill after the loop.
        node = index.isValid() ? FModel->itemFromIndex(index) : nullptr;
        if (node)
            FModel->removeRow(node->row(), node->parent() ? node->parent()->index() : QModelIndex());
        else
            refill = true;
        // Only this one row was removed, so other nodes of the same parent still show the role.
        // The parent is noted by id, once, and redrawn after the loop; the root role has no node
        // to redraw.
        if (parent != root && !rebuild.contains(parent->RoleId())) rebuild.append(parent->RoleId());
        changed = true;
    }
    // A tree filled anew while a question was open shows the roles as they are now.
    if (refill) FillCategoryRoleTree(config->RoleList());
    // A parent that was itself removed in a later turn is no longer found, and UpdateTreeRoleNodes
    // does nothing for null.
    for (int id : rebuild)
        UpdateTreeRoleNodes(config->RoleList()->FindRoleByID(id), nullptr);
    if (changed) {
        // Done once for all removals. TransferRoles instead does this after each role, because
        // there the next role's admission depends on it.
        config->RoleList()->UpdateParentRoles();
        config->RoleList()->UpdateCompatRoles();
        config->Cleanup();
        MarkEventModified();
    }
    FTree->setUpdatesEnabled(true);
    UpdateActions();
    return true;
}

// ---- Reset, load and save ----------------------------------------------------------------------

QString TFrameRoleTree::RoleFileFilter() const {
    // The text is built in pipe form, description and pattern in turn, and then converted. With
    // the default text this gives "Role Definition (*.rol)|*.rol" before the conversion.
    return PipeFilterToDialogFilter(LocalizeString(QStringLiteral("FILE_FILTERS"),
                                                   QStringLiteral("ROLE_FILES"),
                                                   QStringLiteral("Role Definition (*.rol)")) +
                                    QStringLiteral("|*.rol"));
}

// The form has to let go of its role first, because the reset replaces the roles it could be
// showing; a Cancel there ends the command before the question about the reset.
void TFrameRoleTree::ResetRoles() {
    TRoleConfig* config = Roles();
    if (!config) return;
    if (FManager && !FManager->SetRole(nullptr, false)) return;
    // Only a clear Yes resets: closing the question keeps the roles.
    if (AskYesNo(QStringLiteral("CONFIRM_RESET_ROLES")) != mrYes) return;
    QString error;
    if (!config->ResetRoleConfig(&error))
        ShowErrorFmt(QStringLiteral("ROLE_LOAD_FAILED"),
                     {QDir::toNativeSeparators(SystemRoleFilePath()), error});
    else
        MarkEventModified();
    // Filled again after a failure as well, so that the nodes match whatever the list holds now.
    FillCategoryRoleTree(config->RoleList());
}

void TFrameRoleTree::SaveRoles() {
    TRoleConfig* config = Roles();
    if (!config || !FChooseFile) return;
    // The user's own role files go beside the user's settings.
    const QString folder = GetUserConfigPath(QStringLiteral("roles"));
    // Made before the dialog opens, so that the dialog can start there even when no role file has
    // been saved yet.
    QDir().mkpath(folder);
    const QString file = FChooseFile(true, folder, RoleFileFilter());
    if (file.isEmpty()) return;
    // Saving reports failure by throwing, unlike resetting and loading, which return false with a
    // text. The event is not marked as modified, since writing a file changes none of its roles.
    try {
        config->SaveRoleConfig(file);
    } catch (const EQVError& e) {
        ShowErrorFmt(QStringLiteral("ROLE_SAVE_FAILED"),
                     {QDir::toNativeSeparators(file), e.Message()});
    }
}

// Settles the form's edits before the file is chosen, then loads and fills the tree anew. The
// event is marked as modified only when the load succeeded.
void TFrameRoleTree::LoadRoles() {
    TRoleConfig* config = Roles();
    if (!config || !FChooseFile) return;
    if (FManager && !FManager->SetRole(nullptr, false)) return;
    const QString file =
        FChooseFile(false, QFileInfo(SystemRoleFilePath()).absolutePath(), RoleFileFilter());
    if (!file.isEmpty()) {
        QString error;
        // A name that is gone is said as such; a folder or a named pipe in its place is refused
        // by the reader of role files, which says what it is.
        if (!QFileInfo::exists(file))
            ShowErrorFmt(QStringLiteral("ROLE_LOAD_FAILED"), {QDir::toNativeSeparators(file), FileMissingReason()});
        else if (!config->LoadRoleConfig(file, &error))
            // A damaged file changes nothing.
            ShowErrorFmt(QStringLiteral("ROLE_LOAD_FAILED"),
                         {QDir::toNativeSeparators(file), error});
        else
            MarkEventModified();
    }
    if (IQVDataServices* services = GetDataServices())
        services->NotifyListeners(TQVListenerList::RoleImageList, WM_ROLEIMAGELISTCHANGE);
    // Reached also after a cancelled dialog or a failed load. The tree then shows the roles as
    // they stand, but selection and expanded nodes start afresh.
    FillCategoryRoleTree(config->RoleList());
}

// ---- Drag and drop -----------------------------------------------------------------------------

std::unique_ptr<TRoleDragObject> TFrameRoleTree::CreateDragObject() const {
    auto drag = TRoleDragObject::CreateEmpty();
    for (QStandardItem* node : SelectedNodes())
        if (TQV_Role* role = NodeRole(node)) drag->AddRoleTreeNode(node, role);
    // Null tells StartDrag that there is nothing to drag, which happens when the selected nodes no
    // longer have a role.
    if (drag->DraggedRoles().isEmpty()) return nullptr;
    return drag;
}

void TFrameRoleTree::StartDrag() {
    std::unique_ptr<TRoleDragObject> drag = CreateDragObject();
    if (!drag) return;
    // Both actions are offered so that the drag handler can choose between them by the Shift key.
    // The drag object is handed over here and not used afterwards.
    StartPlanDrag(FTree, std::move(drag), Qt::CopyAction | Qt::MoveAction);
}

// Decides for the place under the mouse, where a null node is the empty space and stands for the
// root role. For dragged roles one that does not fit refuses the whole drag, while pasting is
// content with a single one that fits.
bool TFrameRoleTree::CanDropOn(const QMimeData* data, QStandardItem* node) const {
    TQV_Role* target = node ? NodeRole(node) : RootRole();
    if (!target || target->RoleKind() == rtGuestGroupRole) return false;
    if (DragOf<TRoleImageDragObject>(data))
        // A picture needs a role to go to.
        return node != nullptr && DragOf<TRoleImageDragObject>(data)->draggedImage() != nullptr;
    const auto* drag = DragOf<TRoleDragObject>(data);
    if (!drag || drag->DraggedRoleIds().isEmpty()) return false;
    for (int id : drag->DraggedRoleIds())
        if (!target->CanAddRole(id)) return false;
    return true;
}

void TFrameRoleTree::DropImageOn(const QMimeData* data, QStandardItem* node) {
    const auto* drag = DragOf<TRoleImageDragObject>(data);
    TQV_Role* role = NodeRole(node);
    if (!drag || !role || role->RoleKind() == rtGuestGroupRole) return;
    // The form lets go of the role first (it may ask to apply its edits) and shows it again.
    TQV_Role* shown = FManager ? FManager->Role() : nullptr;
    // Neither the picture nor the role may be one another user deleted while the drag ran.
    if (TDropServerCheck({role}, {drag->draggedImage()}).Refused()) return;
    // False means that the user chose to stay with unapplied edits; the picture is then not set at
    // all.
    if (FManager && !FManager->SetRole(nullptr, false)) return;
    if (!drag->DropOnRole(role)) return;
    MarkEventModified();
    UpdateRole(role);
    if (FManager && shown) FManager->SetRole(shown, false);
}

TFrameRoleTree::TRoleTransfer TFrameRoleTree::TransferOf(QStandardItem* node) const {
    // Records the role and the place it hung from, in a form that outlives the items: two ids and
    // a persistent index. A move needs the old parent to know which of the role's links to cut.
    TRoleTransfer transfer;
    if (TQV_Role* role = NodeRole(node)) transfer.RoleId = role->RoleId();
    if (TQV_Role* parent = ParentRoleOf(node)) transfer.OldParentId = parent->RoleId();
    transfer.Node = QPersistentModelIndex(node->index());
    return transfer;
}

void TFrameRoleTree::DropOn(const QMimeData* data, QStandardItem* node, bool move) {
    if (DragOf<TRoleImageDragObject>(data)) {
        DropImageOn(data, node);
        return;
    }
    const auto* drag = DragOf<TRoleDragObject>(data);
    if (!drag) return;
    // Where each dragged node hangs, read before the tree changes under it; only nodes of this
    // tree that are still there count.
    const QList<QStandardItem*> mine = AllNodes();
    QList<TRoleTransfer> roles;
    for (int i = 0; i < drag->DraggedRoleIds().size(); ++i) {
        TRoleTransfer transfer;
        if (i < drag->DraggedNodes().size()) {
            // The pointer from the drag is only compared with the nodes of this tree and used when
            // it is among them. One from another window or from a replaced tree is not found, and
            // the transfer then carries the role's id alone.
            auto* item = static_cast<QStandardItem*>(const_cast<void*>(drag->DraggedNodes().at(i)));
            if (mine.contains(item)) transfer = TransferOf(item);
        }
        transfer.RoleId = drag->DraggedRoleIds().at(i);
        roles.append(transfer);
    }
    // No role another user deleted while the drag ran is taken in or takes one in.
    TRoleConfig* config = Roles();
    TQV_Role* target = node ? NodeRole(node) : RootRole();
    QList<IQV_RESTObject*> dragged;
    for (const TRoleTransfer& transfer : std::as_const(roles))
        if (TQV_Role* role = config ? config->RoleList()->FindRoleByID(transfer.RoleId) : nullptr) dragged.append(role);
    const TDropServerCheck server({target}, dragged);
    if (server.Refused()) return;
    // Roles that are gone are dropped one by one and the others still go on, whereas a refusal
    // above ends the whole drop.
    roles.removeIf([&server, config](const TRoleTransfer& transfer) {
        return server.Gone(config ? config->RoleList()->FindRoleByID(transfer.RoleId) : nullptr);
    });
    TransferRoles(node, roles, move);
}

void TFrameRoleTree::TransferRoles(QStandardItem* targetnode, const QList<TRoleTransfer>& transfers,
                                   bool move) {
    TRoleConfig* config = Roles();
    TQV_Role* root = RootRole();
    TQV_Role* target = targetnode ? NodeRole(targetnode) : root;
    if (!config || !root || !target || target->RoleKind() == rtGuestGroupRole) return;
    // The role that takes them is asked about first: one another user deleted meanwhile takes
    // none, and the roles stay where they were.
    if (target != root && !config->ServerStillHasRole(target)) return;
    TQV_RoleList* roles = config->RoleList();
    bool changed = false;
    for (const TRoleTransfer& transfer : transfers) {
        TQV_Role* role = roles->FindRoleByID(transfer.RoleId);
        // Asked again for each role, since the roles added before it may have changed what the
        // target accepts. A role that is refused here keeps its old link.
        if (!role || !target->CanAddRole(role->RoleId())) continue;
        // The new link is made before the old one is cut, so a moved role is at no time without a
        // parent.
        target->AddMemberRole(role->RoleId());
        // The root role has no node that could be redrawn, so a role that arrives there gets its
        // top node directly.
        if (target == root) {
            QList<int> path{0};
            AddRoleNode(nullptr, role, path);
        } else {
            UpdateRole(target);
        }
        changed = true;
        TQV_Role* oldparent =
            move && transfer.OldParentId >= 0 ? roles->FindRoleByID(transfer.OldParentId) : nullptr;
        // A group role never leaves the root role.
        if (oldparent && !(oldparent == root && role->RoleKind() == rtGuestGroupRole)) {
            oldparent->RemoveMemberRole(role->RoleId());
            if (oldparent != root)
                UpdateRole(oldparent);
            else if (transfer.Node.isValid())
                FModel->removeRow(transfer.Node.row(), transfer.Node.parent());
        }
        // The parent sets rule which further roles the target may take.
        roles->UpdateParentRoles();
        roles->UpdateCompatRoles();
    }
    if (changed) MarkEventModified();
    UpdateActions();
}

// The clipboard belongs to this frame and holds ids and places, not copies of roles: pasting links
// the same role once more. Cutting changes nothing in the tree until the paste moves the roles,
// and an earlier clipboard is dropped in either case.
void TFrameRoleTree::CopySelectedRoles(bool cut) {
    FClipboard.clear();
    for (QStandardItem* node : SelectedNodes())
        if (NodeRole(node)) FClipboard.append(TransferOf(node));
    FClipboardCut = cut;
}

bool TFrameRoleTree::CanPasteRoles() const {
    const QList<QStandardItem*> nodes = SelectedNodes();
    if (FClipboard.isEmpty() || nodes.size() > 1) return false;
    const TQV_Role* target = nodes.isEmpty() ? RootRole() : NodeRole(nodes.first());
    if (!target || target->RoleKind() == rtGuestGroupRole) return false;
    // One role that fits is enough, because TransferRoles passes over the others.
    return std::any_of(FClipboard.begin(), FClipboard.end(),
                       [target](const TRoleTransfer& t) { return target->CanAddRole(t.RoleId); });
}

void TFrameRoleTree::PasteRoles() {
    if (!CanPasteRoles()) return;
    const QList<QStandardItem*> nodes = SelectedNodes();
    // Taken as a copy, as a cut empties the clipboard before the transfer reads the list.
    const QList<TRoleTransfer> roles = FClipboard;
    // Cut roles move once; copied ones may be linked again elsewhere.
    if (FClipboardCut) FClipboard.clear();
    TransferRoles(nodes.isEmpty() ? nullptr : nodes.first(), roles, FClipboardCut);
}

// ---- Events ------------------------------------------------------------------------------------

bool TFrameRoleTree::event(QEvent* e) {
    if (e->type() == TQVListMessageEvent::EventType()) {
        const quint32 message = static_cast<TQVListMessageEvent*>(e)->Message();
        if (message == WM_GROUPLISTCHANGE || message == WM_GROUPLISTCLEAR ||
            message == WM_ROLELISTCHANGE) {
            // The form drops a vanished role before the tree is filled, so that the selection
            // changes caused by the refill meet a form without a stale role.
            if (FManager) FManager->DropStaleRole();
            FillCategoryRoleTree(Roles() ? Roles()->RoleList() : nullptr);
        }
        // List messages of other kinds are taken as handled too, without any effect here.
        return true;
    }
    return QWidget::event(e);
}

bool TFrameRoleTree::eventFilter(QObject* watched, QEvent* e) {
    // Del, cut, copy and paste in the tree, also where the shortcuts do not reach.
    if (watched == FTree && e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        const char* name = key->key() == Qt::Key_Delete        ? "REMOVE_ROLE"
                           : key->matches(QKeySequence::Cut)   ? "CUT_ROLE"
                           : key->matches(QKeySequence::Copy)  ? "COPY_ROLE"
                           : key->matches(QKeySequence::Paste) ? "PASTE_ROLE"
                                                               : nullptr;
        if (name) {
            // Refreshed first, because the isEnabled() test below must go by the present clipboard
            // and busy state, which can change without a new selection.
            UpdateActions();
            if (QAction* action = FindAction(QString::fromLatin1(name));
                action && action->isEnabled())
                action->trigger();
            // The key is used up even when its action is disabled; otherwise the view would handle
            // it itself, and for the copy key put the cell's text on the system clipboard.
            return true;
        }
    }
    if (watched != FTree->viewport()) return QWidget::eventFilter(watched, e);
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(e);
        // Only noted here: the press goes on to the view, which makes the selection that a later
        // move may drag.
        FMouseDownPos = mouse->position().toPoint();
        const QModelIndex index = FTree->indexAt(FMouseDownPos);
        FPressedOnSelection = index.isValid() && FTree->selectionModel()->isSelected(index);
        break;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(e);
        if (!(mouse->buttons() & Qt::LeftButton) || SelectedNodes().isEmpty()) break;
        // Small movements while clicking must not start a drag. The distance is the sum of both
        // directions: with a limit of 10, a move by 6 and 3 does nothing and one by 6 and 4 starts
        // it.
        if ((mouse->position().toPoint() - FMouseDownPos).manhattanLength() <
            QApplication::startDragDistance())
            break;
        // A press on empty space starts no drag, even though roles may still be selected elsewhere
        // in the tree.
        if (!FPressedOnSelection && !FTree->indexAt(FMouseDownPos).isValid()) break;
        StartDrag();
        // Kept from the view, which would otherwise take the same movement as a change of the
        // selection.
        return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // One cast serves both cases, since Qt derives the enter event from the move event.
        auto* drag = static_cast<QDragMoveEvent*>(e);
        const QModelIndex index = FTree->indexAt(drag->position().toPoint());
        // Goes to column 0, where the role id is kept. A place without a node gives null, which
        // CanDropOn takes as the root role.
        QStandardItem* node =
            index.isValid() ? FModel->itemFromIndex(index.siblingAtColumn(0)) : nullptr;
        if (!CanDropOn(drag->mimeData(), node)) {
            drag->ignore();
            // Returning true after ignore() keeps the view from judging the drag by its own rules.
            return true;
        }
        // Shift moves, otherwise the role is linked once more; pictures are linked.
        const bool move = drag->modifiers() & Qt::ShiftModifier;
        const Qt::DropAction action = DragOf<TRoleImageDragObject>(drag->mimeData())
                                          ? Qt::LinkAction
                                      : move ? Qt::MoveAction
                                             : Qt::CopyAction;
        // A source that does not offer the wanted action gets the one it proposes, so the drag is
        // not lost over it.
        if (drag->possibleActions() & action)
            drag->setDropAction(action);
        else
            drag->setDropAction(drag->proposedAction());
        drag->accept();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(e);
        const QModelIndex index = FTree->indexAt(drop->position().toPoint());
        QStandardItem* node =
            index.isValid() ? FModel->itemFromIndex(index.siblingAtColumn(0)) : nullptr;
        // The fit is tested first, so the busy check comes into play only for a drop that would
        // otherwise be carried out. While the mouse moves, the busy state is not looked at, so
        // this is where it has to stop the drop.
        if (!CanDropOn(drop->mimeData(), node) || RefuseWhileEventBusy()) {
            drop->ignore();
            return true;
        }
        // Read from the drop itself: Shift as held at the moment of release decides between moving
        // and linking, not the action shown during the drag.
        const bool move = drop->modifiers() & Qt::ShiftModifier;
        drop->acceptProposedAction();
        DropOn(drop->mimeData(), node, move);
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, e);
}

} // namespace qv
