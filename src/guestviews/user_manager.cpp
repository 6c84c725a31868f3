/*
 * Runs the account manager: a list of server accounts beside a form that edits one of them.
 * Selecting a row shows its account in the disabled form; a double click, the edit command or a
 * new account enables it. Applied edits go through ApplyData and UserDataChange to the REST
 * client. Rows carry bare account pointers: the account is either in the shared user list or,
 * until the server has created it, owned by FNewUsers, so after a list change a pointer must be
 * checked against both before it is followed.
 */
#include "guestviews/user_manager.h"

#include "controls/action_command.h"
#include "controls/action_localization.h"
#include "controls/menus.h"
#include "controls/small_controls.h"
#include "dynforms/dynamic_frame.h"
#include "eventdata/event.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/user_data.h"
#include "foundation/ini_file.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "foundation/prompts.h"
#include "guestviews/base_tree_frame.h"
#include "guestviews/manager_panels.h"
#include "server/rest_object.h"
#include "shell/window_shell.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QSet>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

namespace {

const QString kUserFormId = QStringLiteral("USERDATA");
const QString kUserColumns = QStringLiteral("UserTree Columns");
constexpr int kUserRole = Qt::UserRole + 1;

// Turns null by itself when the window is destroyed, so that Instance can make a new one.
QPointer<TFormUserManager> TheUserManager;

// Null while there are no data services or they have no client; callers must test the result.
IQVRESTClient* UserRESTClient() {
    IQVDataServices* services = GetDataServices();
    return services ? services->RESTClient() : nullptr;
}


} // namespace

// The list fill and the refresh after an apply both take their cell texts from here, so a row
// reads the same either way.
QString UserColumnText(const TQV_User& user, const QString& field) {
    // The name column shows the account's display name: its id while it has no name.
    if (field.compare(QLatin1String("User_name"), Qt::CaseInsensitive) == 0) return user.DisplayName();
    return user.UserData()->GetField(field);
}

// ---- TUserTreeFrame ----------------------------------------------------------------------------

TUserTreeFrame::TUserTreeFrame(TFormUserManager* manager, QWidget* parent)
    : QWidget(parent), FManager(manager) {
    setObjectName(QStringLiteral("UserTreeFrame"));
    const TListFrameParts parts = BuildListFrameParts(this, QStringLiteral("UserListTreeView"));
    FToolBar = parts.ToolBar;
    FTree = parts.Tree;
    FModel = parts.Model;
    FStatusBar = parts.StatusBar;
    FPopupMenu1 = parts.PopupMenu1;
    FPopupMenu2 = parts.PopupMenu2;
    FTree->setRootIsDecorated(false);
    FTree->setItemsExpandable(false);
    FTree->setSelectionMode(QAbstractItemView::SingleSelection);

    auto add = [this](const char* name, void (TUserTreeFrame::*handler)()) {
        auto* action = new QAction(QString::fromLatin1(name), this);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, handler);
        MarkActionCommand(action);
        ActionList1.append(action);
        return action;
    };
    add("ADD_USER", &TUserTreeFrame::AddNewUser);
    QAction* remove = add("REMOVE_USER", nullptr);
    disconnect(remove, &QAction::triggered, this, nullptr);
    connect(remove, &QAction::triggered, this, [this] { RemoveSelectedUsers(); });
    remove->setShortcut(QKeySequence::Delete);
    // Del acts only while the focus is inside this frame, so pressing it in a text field of the
    // form beside the list does not delete an account. The shortcut also needs a widget that holds
    // the action, hence addAction.
    remove->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(remove);
    add("EDIT_USER", &TUserTreeFrame::ModifySelectedUser);
    for (const QString& key : [this] {
             QStringList keys;
             for (const auto& pair : ColumnSettings()) keys.append(pair.first);
             return keys;
         }())
        AddColumnAction(key);

    // The captions, the toolbar and the context menu are made from ActionList1, so the command and
    // column actions must all be in it by now.
    LocalizeFrameActions();
    IQVWindowShell* shell = WindowShell();
    if (shell) {
        shell->ConfigureToolbarFromDefinition(FToolBar, QStringLiteral("UserTREE_TOOLBAR"), &ActionList1);
        shell->ConfigurePopupMenuFromDefinition(FPopupMenu1, QStringLiteral("UserTREE_CONTEXTMENU"), &ActionList1);
    }
    FTree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FTree, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        UpdateActions();
        if (!FPopupMenu1->isEmpty()) FPopupMenu1->popup(FTree->viewport()->mapToGlobal(pos));
    });
    connect(FTree->header(), &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        FPopupMenu2->popup(FTree->header()->mapToGlobal(pos));
    });
    connect(FTree, &QAbstractItemView::doubleClicked, this, [this] { NodeDoubleClicked(); });
    FTree->installEventFilter(this);
    // Fills the list as well, which ends in UpdateActions; the actions and the status bar must
    // therefore exist already.
    CreateColumns();
    // Registered last, when the rows are in place for DropGoneUsers to check. The destructor takes
    // the registration back.
    if (shell) shell->AddListener(TQVListenerList::UserList, this);
}

bool TUserTreeFrame::event(QEvent* event) {
    if (event->type() == TQVListMessageEvent::EventType()) {
        DropGoneUsers();
        return true;
    }
    return QWidget::event(event);
}

void TUserTreeFrame::DropGoneUsers() {
    // Only pointers are compared: an account gone from the list may be freed already.
    const QList<IQV_RESTObject*> listed = UserList().GetEntryList();
    const QSet<const void*> alive(listed.cbegin(), listed.cend());
    bool dropped = false;
    // Goes from the last row to the first, so that a removal does not shift the rows still to be
    // checked.
    for (int row = FModel->rowCount() - 1; row >= 0; --row) {
        TQV_User* user = UserAt(row);
        // An account waiting to be created is not in the shared list and would otherwise pass for
        // a deleted one.
        const bool pending = std::any_of(FNewUsers.cbegin(), FNewUsers.cend(),
                                         [user](const auto& u) { return u.get() == user; });
        // The set holds the addresses of the IQV_RESTObject parts. The account pointer is
        // converted to that base before the lookup, because the two addresses can differ.
        if (!user || pending || alive.contains(static_cast<IQV_RESTObject*>(user))) continue;
        // The form lets go first: removing the row can change the selection, and SetUser would
        // then ask whether to apply edits to an account that is gone.
        if (FManager && FManager->User() == user) FManager->ForgetUser();
        FModel->removeRow(row);
        dropped = true;
    }
    if (dropped) UpdateActions();
}

bool TUserTreeFrame::eventFilter(QObject* watched, QEvent* event) {
    // Del in the list removes the selected accounts, also where the shortcut does not reach.
    if (watched == FTree && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        // The enabled state is refreshed before it is relied on. The key is swallowed even when
        // the command is disabled, so the tree view does not handle it.
        UpdateActions();
        if (QAction* remove = FindAction(QStringLiteral("REMOVE_USER")); remove && remove->isEnabled()) remove->trigger();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

TUserTreeFrame::~TUserTreeFrame() {
    if (IQVWindowShell* shell = WindowShell()) shell->RemoveListener(TQVListenerList::UserList, this);
}

QAction* TUserTreeFrame::FindAction(const QString& name) const {
    return FindActionByName(&ActionList1, name);
}

QList<QPair<QString, QString>> TUserTreeFrame::ColumnSettings() const {
    return TreeColumnSettings(kUserColumns);
}

void TUserTreeFrame::AddColumnAction(const QString& fieldname) {
    auto* action = NewSectionColumnAction(kUserColumns, fieldname, FTree, this);
    connect(action, &QAction::triggered, this, [this, action] { ColumnChangeExecute(action); });
    ActionList1.append(action);
    FPopupMenu2->addAction(action);
}

void TUserTreeFrame::ColumnChangeExecute(QAction* sender) {
    auto* column = dynamic_cast<TTreeListViewColumnAction*>(sender);
    // Ignores a sender that is no column action or that belongs to another tree.
    if (!column || column->FListView != FTree) return;
    // The column choice is the user's own: it goes into the user's settings, never into the
    // program configuration (settings that cannot be written keep it for this run).
    WriteTreeColumnSetting(kUserColumns, column->FFieldName, column->isChecked());
    CreateColumns();
}

// The cells are made per column, so a change of columns also needs all rows made anew. Both a
// column toggle and a language change come through here.
void TUserTreeFrame::CreateColumns() {
    FUserColumnlist = SetSectionColumns(FModel, FTree, kUserColumns, ActionList1, QStringLiteral("User_name"));
    FillUserTree(UserList());
}

int TUserTreeFrame::AddNode(TQV_User* user) {
    QList<QStandardItem*> row;
    for (int c = 0; c < FUserColumnlist.size(); ++c) {
        const QString text = UserColumnText(*user, FUserColumnlist.at(c));
        auto* item = new QStandardItem(text);
        // Each cell carries the account's address, and UserAt reads it back from column 0. The row
        // does not own the account.
        item->setData(QVariant::fromValue(static_cast<void*>(user)), kUserRole);
        row.append(item);
    }
    FModel->appendRow(row);
    return FModel->rowCount() - 1;
}

void TUserTreeFrame::FillUserTree(const TUserList& users) {
    FTree->setUpdatesEnabled(false);
    FModel->removeRows(0, FModel->rowCount());
    // Accounts not created on the server yet are gone with the rebuild.
    FNewUsers.clear();
    for (TQV_User* user : users.UserMap().Values()) AddNode(user);
    FTree->setUpdatesEnabled(true);
    // This runs at every fill; the unique connection keeps one selection change from calling the
    // handler several times.
    connect(FTree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TUserTreeFrame::SelectionChanged, Qt::UniqueConnection);
    UpdateActions();
}

TQV_User* TUserTreeFrame::UserAt(int row) const {
    const QStandardItem* item = FModel->item(row, 0);
    return item ? static_cast<TQV_User*>(item->data(kUserRole).value<void*>()) : nullptr;
}

int TUserTreeFrame::NodeCount() const {
    return FModel->rowCount();
}

// Compares addresses only, so the pointer passed in is never followed. Returns -1 when no row has
// it.
int TUserTreeFrame::FindTreeNode(const TQV_User* user) const {
    for (int row = 0; row < FModel->rowCount(); ++row)
        if (UserAt(row) == user) return row;
    return -1;
}

QList<TQV_User*> TUserTreeFrame::SelectedUsers() const {
    QList<TQV_User*> users;
    for (const QModelIndex& index : FTree->selectionModel()->selectedRows())
        if (TQV_User* user = UserAt(index.row())) users.append(user);
    return users;
}

bool TUserTreeFrame::CanModifySelectedUser() const {
    return FTree->selectionModel()->selectedRows().size() == 1;
}

bool TUserTreeFrame::CanRemoveSelectedUser() const {
    return FTree->selectionModel()->selectedRows().size() == 1;
}

void TUserTreeFrame::UpdateActions() {
    const qsizetype selected = FTree->selectionModel() ? FTree->selectionModel()->selectedRows().size() : 0;
    if (QAction* a = FindAction(QStringLiteral("ADD_USER"))) a->setEnabled(selected < 2);
    if (QAction* a = FindAction(QStringLiteral("REMOVE_USER"))) a->setEnabled(selected >= 1);
    if (QAction* a = FindAction(QStringLiteral("EDIT_USER"))) a->setEnabled(selected == 1);
    FStatusBar->showMessage(FormatText(LocalizeString(QStringLiteral("UI_LABELS"), QStringLiteral("USERTREE_COUNT"),
                                                      QStringLiteral("%d accounts")),
                                       {FModel->rowCount()}));
}

void TUserTreeFrame::SelectionChanged() {
    UpdateActions();
    // The form follows the selection only while it is disabled. During an edit, a click on another
    // row leaves the edited account in the form.
    if (FManager && !FManager->UserDataFrame()->GetFormEnabled()) {
        const QList<TQV_User*> users = SelectedUsers();
        FManager->SetUser(users.isEmpty() ? nullptr : users.first(), false);
    }
}

// Works from the selection and not from the clicked index, which lets AddNewUser and
// ModifySelectedUser use it too. The form is activated only if SetUser agrees; it refuses when the
// question about unsaved edits is cancelled or the edits cannot be applied.
void TUserTreeFrame::NodeDoubleClicked() {
    const QList<TQV_User*> users = SelectedUsers();
    if (users.isEmpty() || !FManager) return;
    if (FManager->SetUser(users.first(), true)) FManager->UserDataFrame()->Activate();
}

void TUserTreeFrame::ModifySelectedUser() {
    if (CanModifySelectedUser()) NodeDoubleClicked();
}

void TUserTreeFrame::AddNewUser() {
    // FNewUsers owns the account until AdoptCreatedUser hands it on; the row and the form only
    // borrow the pointer.
    FNewUsers.push_back(TQV_User::CreateUser(QString()));
    TQV_User* user = FNewUsers.back().get();
    const int row = AddNode(user);
    FTree->clearSelection();
    FTree->setFocus();
    FTree->setCurrentIndex(FModel->index(row, 0));
    // The new row must be selected before NodeDoubleClicked, which finds the account through the
    // selection.
    FTree->selectionModel()->select(FModel->index(row, 0),
                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    NodeDoubleClicked();
}

// Moves a created account from FNewUsers to the shared user list. Only the ownership changes and
// the address stays the same, so the row and the form can go on pointing at it. An account without
// an id, or with an id the list already has, stays in FNewUsers.
void TUserTreeFrame::AdoptCreatedUser(TQV_User* user) {
    auto it = std::find_if(FNewUsers.begin(), FNewUsers.end(), [user](const auto& u) { return u.get() == user; });
    if (it == FNewUsers.end()) return;
    const QString id = user->UserData()->GetField(QStringLiteral("User_id"));
    if (id.isEmpty() || UserList().GetUser(id)) return;
    std::unique_ptr<TQV_User> owned = std::move(*it);
    FNewUsers.erase(it);
    UserList().AddUser(owned.release());
}

bool TUserTreeFrame::RemoveSelectedUsers() {
    if (FManager) FManager->SetUser(nullptr, false);
    // The accounts are collected before the loop, since removing rows changes the selection.
    const QList<TQV_User*> users = SelectedUsers();
    IQVRESTClient* client = UserRESTClient();
    FTree->setUpdatesEnabled(false);
    for (TQV_User* user : users) {
        if (AskYesNo(QStringLiteral("CONFIRM_USER_DELETE_SINGLE"), {user->DisplayName()}) == mrNo) continue;
        auto pending = std::find_if(FNewUsers.begin(), FNewUsers.end(), [user](const auto& u) { return u.get() == user; });
        // An account still in FNewUsers is dropped locally, without a request to the server.
        const bool onServer = pending == FNewUsers.end() && client;
        if (onServer) {
            const int status = client->DeleteRESTObjectStatus(user);
            // Only a 2xx answer counts as deleted: 204 goes on to remove the row, while 404
            // reports the failure and moves to the next account.
            if (status < 200 || status > 299) {
                // The account is still on the server: it stays in the list.
                ShowErrorFmt(QStringLiteral("USER_DELETE_FAILED"), {user->DisplayName(), status});
                continue;
            }
        }
        FModel->removeRow(FindTreeNode(user));
        // Erasing frees the account, so it comes after the removal of the row whose cells point to
        // it.
        if (pending != FNewUsers.end()) FNewUsers.erase(pending);
    }
    FTree->setUpdatesEnabled(true);
    UpdateActions();
    return true;
}

void TUserTreeFrame::LocalizeFrameActions() {
    LocalizeTreeFrameActions(ActionList1);
}

void TUserTreeFrame::UpdateFormUIL() {
    LocalizeFrameActions();
    CreateColumns();
}

// ---- TFormUserManager --------------------------------------------------------------------------

// A tool window of the main window: it stays on top of the main window, its parent, but not
// of the program's questions, which must never open hidden under it.
TFormUserManager::TFormUserManager(QWidget* parent) : QDialog(parent, Qt::Tool) {
    setObjectName(QStringLiteral("FormUserManager"));
    setSizeGripEnabled(true);
    for (const char* name : {"MODIFYBUTTON", "USERDATACHANGE"}) {
        auto* action = new QAction(QString::fromLatin1(name), this);
        action->setObjectName(QString::fromLatin1(name));
        MarkActionCommand(action);
        UserFormActions.append(action);
    }
    connect(FindFormAction(QStringLiteral("MODIFYBUTTON")), &QAction::triggered, this, [this] {
        // For the account already shown, SetUser asks nothing and only switches the form on.
        if (FUser && !fUserDataFrame->GetFormEnabled() && SetUser(FUser, true)) fUserDataFrame->Activate();
    });
    connect(FindFormAction(QStringLiteral("USERDATACHANGE")), &QAction::triggered, this, [this] {
        // ApplyData puts the account into the action's data. At other times the data holds no
        // account, and UserDataChange returns at once.
        QAction* change = FindFormAction(QStringLiteral("USERDATACHANGE"));
        UserDataChange(static_cast<TQV_User*>(change->data().value<void*>()));
    });

    FPanels = BuildManagerPanels(this, kUserFormId, QStringLiteral("UserDataFrame"), UserFormActions,
                                 [this] { ApplyData(); }, 320);
    fUserDataFrame = FPanels.Frame;
    // The accounts are the server's, and the program keeps none of them itself: a change made
    // while it is not signed in could only be lost at the end. It stays in the form, said.
    fUserDataFrame->SetOnMayApply([this] {
        const IQVRESTClient* client = UserRESTClient();
        // With no client at all the edit is let through; with one, it must be online.
        if (!client || client->IsOnline()) return true;
        const TGenericDataSet* typed = fUserDataFrame->LocalFormData();
        // The message names the account as typed: the trimmed name or, if that is blank, the
        // trimmed id.
        QString name = typed ? typed->GetField(QStringLiteral("User_name")).trimmed() : QString();
        if (name.isEmpty() && typed) name = typed->GetField(QStringLiteral("User_id")).trimmed();
        ShowErrorFmt(QStringLiteral("USER_CHANGE_NOT_SIGNED_IN"), {name});
        return false;
    });
    // The account shown was freed without a word to the form.
    connect(fUserDataFrame, &TdynamicFrame::DataSetGone, this, [this] { ForgetUser(); });
    // Comes after fUserDataFrame is set, because the list asks the manager for that form when its
    // selection changes.
    fUserTreeFrame = new TUserTreeFrame(this, FPanels.Left);
    FPanels.Left->layout()->addWidget(fUserTreeFrame);
    IQVWindowShell* shell = WindowShell();
    LocalizeActionList(UserFormActions, shell ? &shell->ActionImages() : nullptr);
    setWindowTitle(LocalizeString(QStringLiteral("FORM_CAPTIONS"), FCaptionID, FCaptionID));
    SetUser(nullptr, false);
}

TFormUserManager::~TFormUserManager() = default;

TFormUserManager* TFormUserManager::Instance(bool create) {
    if (!TheUserManager && create) {
        IQVWindowShell* shell = WindowShell();
        TheUserManager = new TFormUserManager(shell ? shell->DialogParent() : nullptr);
    }
    return TheUserManager;
}

QAction* TFormUserManager::FindFormAction(const QString& name) const {
    return FindActionByName(&UserFormActions, name);
}

// Shows an account, or none for null, and sets whether it can be edited. If another account is to
// replace one with unsaved edits, the user is asked first: yes applies them, no goes on without
// them, and any other answer returns false with the form as it was. For the same account only the
// enabled state is set. Without an account the form stays disabled whatever bEnableForm says.
bool TFormUserManager::SetUser(TQV_User* user, bool bEnableForm) {
    if (user != FUser) {
        if (FUser && fUserDataFrame->IsModified()) {
            switch (AskYesNoCancel(QStringLiteral("USERDATA_MODIFIED_APPLY"))) {
            case mrYes:
                // A text the form cannot take is said, and the account stays with it.
                if (!fUserDataFrame->ApplyDataExecute()) return false;
                break;
            case mrNo:
                break;
            default:
                return false;
            }
        }
        FUser = user;
        // Kept as a copy, so that ForgetUser can still name the account after it was freed.
        FUserName = user ? user->DisplayName() : QString();
        fUserDataFrame->SetDataSet(user ? user->UserData() : nullptr);
    }
    fUserDataFrame->SetFormEnabled(FUser && bEnableForm);
    UpdateModifyButton();
    return true;
}

// With no account shown there is nothing to ask about, and the form may be left.
bool TFormUserManager::LeaveFormCheck() {
    return !FUser || fUserDataFrame->LeaveFormCheck(QStringLiteral("USERDATA_MODIFIED_APPLY"));
}

// Lets go of an account that may already be freed, so FUser is tested for null but never followed.
// SetUser will not do here, as it would offer to apply the edits; they are reported under the kept
// name instead.
void TFormUserManager::ForgetUser() {
    if (!FUser) return;
    if (fUserDataFrame->IsModified()) ReportEditsOfDeletedRecord(FUserName);
    FUser = nullptr;
    FUserName.clear();
    fUserDataFrame->SetDataSet(nullptr);
    fUserDataFrame->SetFormEnabled(false);
    UpdateModifyButton();
}

void TFormUserManager::UpdateModifyButton() {
    if (QAction* modify = FindFormAction(QStringLiteral("MODIFYBUTTON")))
        modify->setEnabled(FUser && !fUserDataFrame->GetFormEnabled());
}

void TFormUserManager::ApplyData() {
    MarkShownEventModified();
    TQV_User* user = FUser;
    if (!user) return;
    // Passing through null forces a reload: for the account already shown, SetUser would skip both
    // SetDataSet and the copy of the new display name. Afterwards the form is disabled.
    SetUser(nullptr, false);
    SetUser(user, false);
    QAction* change = FindFormAction(QStringLiteral("USERDATACHANGE"));
    // A triggered action passes no account along, so it travels in the action's data. The handler
    // has run when trigger returns, and the data is then cleared so that no pointer stays behind
    // that could outlive the account.
    change->setData(QVariant::fromValue(static_cast<void*>(user)));
    change->trigger();
    change->setData(QVariant::fromValue(static_cast<void*>(nullptr)));
    // The node shows the name as applied.
    const int row = fUserTreeFrame->FindTreeNode(user);
    if (row >= 0) {
        auto* model = static_cast<QStandardItemModel*>(fUserTreeFrame->UserListTreeView()->model());
        for (int c = 0; c < fUserTreeFrame->UserColumnlist().size(); ++c)
            if (QStandardItem* item = model->item(row, c))
                item->setText(UserColumnText(*user, fUserTreeFrame->UserColumnlist().at(c)));
    }
}

// Sends an applied account to the server: one that has a server address is updated, one without is
// created. Only if it has an address after that is it handed to the shared list; otherwise a new
// account stays in FNewUsers, and the next apply tries to create it again.
void TFormUserManager::UserDataChange(TQV_User* user) {
    if (!user) return;
    user->UpdateCategories();
    IQVRESTClient* client = UserRESTClient();
    if (!client) return;
    if (user->HasServerAddress()) {
        client->UpdateRESTObject(user);
        return;
    }
    client->CreateRESTObject(user);
    if (user->HasServerAddress()) fUserTreeFrame->AdoptCreatedUser(user);
}

void TFormUserManager::UpdateFormUIL() {
    setWindowTitle(LocalizeString(QStringLiteral("FORM_CAPTIONS"), FCaptionID, FCaptionID));
    IQVWindowShell* shell = WindowShell();
    LocalizeActionList(UserFormActions, shell ? &shell->ActionImages() : nullptr);
    // Read before the form is rebuilt, then set again for the same account at the end.
    const bool enabled = fUserDataFrame->GetFormEnabled();
    {
        // The braces end this object's life before the list is rebuilt below, which frees accounts
        // not yet created, possibly the one shown.
        const TKeptFormInput input(*fUserDataFrame);
        // The account's data is detached while the fields are rebuilt and attached again once the
        // new ones exist.
        fUserDataFrame->SetDataSet(nullptr);
        fUserDataFrame->LoadForm2(kUserFormId);
        fUserDataFrame->BuildForm();
        fUserDataFrame->FitSize();
        fUserDataFrame->SetDataSet(FUser ? FUser->UserData() : nullptr);
        fUserDataFrame->SetFormEnabled(FUser && enabled);
    }
    fUserTreeFrame->UpdateFormUIL();
}

void TFormUserManager::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Runs at every show, after the dialog's own handling.
    FitManagerPanels(this, FPanels);
}

} // namespace qv
