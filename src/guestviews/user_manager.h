#pragma once

// The user manager: the accounts of the multi-user server in a list on the left and the
// selected account on the form "USERDATA" on the right. Selecting an account shows it; a
// double click, "Edit" or a new account opens it for editing; applying sends it to the server
// (a create for a new account, an update for one the server knows). One window, made on first
// use; only an administrator opens it.

#include "guestviews/manager_panels.h"

#include <QDialog>
#include <QList>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <vector>

class QAction;
class QMenu;
class QStandardItemModel;

namespace qv {

class TdynamicFrame;
class TFormUserManager;
class TQVColoredStatusBar;
class TQVToolbar;
class TQVVirtualStringTree;
class TQV_User;
class TUserList;

// The text of a user's column: the field's value; the name column shows the display name.
QString UserColumnText(const TQV_User& user, const QString& field);

class TUserTreeFrame : public QWidget {
    Q_OBJECT
public:
    explicit TUserTreeFrame(TFormUserManager* manager, QWidget* parent = nullptr);
    ~TUserTreeFrame() override;

    TQVVirtualStringTree* UserListTreeView() const { return FTree; }
    TQVToolbar* ToolBar1() const { return FToolBar; }
    QMenu* PopupMenu1() const { return FPopupMenu1; }
    QMenu* PopupMenu2() const { return FPopupMenu2; }
    const QStringList& UserColumnlist() const { return FUserColumnlist; }
    QAction* FindAction(const QString& name) const;

    // The header's columns from section "UserTree Columns" (the user's settings over the
    // program's), then the users again.
    void CreateColumns();
    void FillUserTree(const TUserList& users);
    // Ticking a column action: the choice goes into the user's settings, the columns follow.
    void ColumnChangeExecute(QAction* sender);

    // A new account with the default rights, selected and open for editing.
    void AddNewUser();
    void ModifySelectedUser();
    // Asks for each selected user and removes its node once the server deleted it (or when
    // it was never on the server); a refused request keeps the node and shows the error.
    bool RemoveSelectedUsers();
    bool CanModifySelectedUser() const;
    bool CanRemoveSelectedUser() const;
    void UpdateActions();
    void UpdateFormUIL();

    // The users of the selected nodes, in tree order.
    QList<TQV_User*> SelectedUsers() const;
    // The row of the user's node; -1 when it has none.
    int FindTreeNode(const TQV_User* user) const;
    TQV_User* UserAt(int row) const;
    int NodeCount() const;
    // A new account takes its place in the user list once the server created it.
    void AdoptCreatedUser(TQV_User* user);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The user list changed: accounts it no longer holds (the server did not list them at a
    // sign-in) leave the tree and the form.
    bool event(QEvent* event) override;

private:
    void DropGoneUsers();
    void LocalizeFrameActions();
    void AddColumnAction(const QString& fieldname);
    int AddNode(TQV_User* user);
    void SelectionChanged();
    void NodeDoubleClicked();
    // The name=value pairs of "UserTree Columns": the program's keys with the user's values.
    QList<QPair<QString, QString>> ColumnSettings() const;

    TFormUserManager* FManager;
    TQVToolbar* FToolBar;
    TQVVirtualStringTree* FTree;
    QStandardItemModel* FModel;
    TQVColoredStatusBar* FStatusBar;
    QMenu* FPopupMenu1;
    QMenu* FPopupMenu2;
    QList<QAction*> ActionList1;
    QStringList FUserColumnlist;
    // Accounts made here that the server has not created yet.
    std::vector<std::unique_ptr<TQV_User>> FNewUsers;
};

class TFormUserManager : public QDialog {
    Q_OBJECT
public:
    explicit TFormUserManager(QWidget* parent = nullptr);
    ~TFormUserManager() override;

    static TFormUserManager* Instance(bool create = true);

    // Shows the user (none clears the form); the form takes input when enable is true. When
    // another user replaces one with unapplied edits, asks "USERDATA_MODIFIED_APPLY": Yes
    // applies, No drops the edits, Cancel keeps user and edits and returns false.
    bool SetUser(TQV_User* user, bool bEnableForm);
    TQV_User* User() const { return FUser; }
    // Unapplied edits of the user shown ask "USERDATA_MODIFIED_APPLY": Yes applies (and sends),
    // No drops them; false on Cancel, which keeps them.
    bool LeaveFormCheck();
    // The account shown is gone from the user list: the form lets go of it without asking and
    // says so when it held edits.
    void ForgetUser();
    // Sends the user to the server: an update when the server knows it, else a create.
    void UserDataChange(TQV_User* user);
    TdynamicFrame* UserDataFrame() const { return fUserDataFrame; }
    TUserTreeFrame* UserTreeFrame() const { return fUserTreeFrame; }
    QAction* FindFormAction(const QString& name) const;
    void UpdateFormUIL();
    void UpdateFormColors() {}

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ApplyData();
    void UpdateModifyButton();

    QString FCaptionID = QStringLiteral("USER_MANAGER");
    TQV_User* FUser = nullptr;
    // The account's name, to say which account went.
    QString FUserName;
    TManagerPanels FPanels;
    TdynamicFrame* fUserDataFrame;
    TUserTreeFrame* fUserTreeFrame;
    QList<QAction*> UserFormActions;
};

} // namespace qv
