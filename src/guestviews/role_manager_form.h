#pragma once

// The role manager: the role tree on the left and the selected role on the form "ROLEDATA" on
// the right. Selecting a role shows it read-only; a double click, "Edit", the form's edit
// button or a new role open it for editing; applying writes it into the role (a name another
// role has is refused and the old one stays). A guest-group role is shown, never edited. One
// window, made on first use, that stays on top of the main window.

#include "guestviews/manager_panels.h"

#include <QDialog>
#include <QList>

#include <functional>
#include <memory>

class QAction;

namespace qv {

class TdynamicFrame;
class TFrameRoleTree;
class TGenericDataSet;
class TQV_Role;

class TFormRoleManager : public QDialog {
    Q_OBJECT
public:
    explicit TFormRoleManager(QWidget* parent = nullptr);
    ~TFormRoleManager() override;

    // The one role manager; made on first use when create is true.
    static TFormRoleManager* Instance(bool create = true);

    // Shows the role (none clears the form); the form takes input when bEnableForm is true and
    // the role is a system or user-defined role. When another role replaces one with unapplied
    // edits, asks "ROLEDATA_MODIFIED_APPLY": Yes applies, No drops the edits, Cancel keeps role
    // and edits and returns false.
    bool SetRole(TQV_Role* role, bool bEnableForm);
    // The role shown; null when none is shown or it no longer exists.
    TQV_Role* Role() const;
    // The role is being freed: the form lets go of it without asking.
    void ForgetRole(const TQV_Role* role);
    // Unapplied edits of the role shown ask "ROLEDATA_MODIFIED_APPLY": Yes applies, No drops
    // them; false on Cancel, which keeps them.
    bool LeaveFormCheck();
    // The roles were replaced without a word to the form (a new or opened event): a role that
    // no longer exists leaves the form.
    void DropStaleRole();

    TdynamicFrame* RoleDataFrame() const { return fRoleDataFrame; }
    TFrameRoleTree* RoleTreeFrame() const { return fRoleTreeFrame; }
    QAction* FindFormAction(const QString& name) const;
    void UpdateFormUIL();
    void UpdateFormColors() {}

    // Lets the guest editor let go of its guest before roles are removed; false when it keeps
    // pending edits. The main window sets it.
    static void SetGuestEditorRelease(std::function<bool()> release);
    static bool ReleaseGuestEditor();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ApplyData();
    void UpdateModifyButton();
    void BuildDataForm();

    QString FCaptionID = QStringLiteral("ROLE_MANAGER");
    TQV_Role* FRole = nullptr;
    int FRoleId = -1;
    // The role's name, to say which role went.
    QString FRoleName;
    quint64 FRoleGeneration = 0; // the role list's generation when FRole was taken
    // The record a guest-group role is shown through (its display name and its group's
    // picture); kept while it is bound to the form.
    std::unique_ptr<TGenericDataSet> FShownCopy;
    TManagerPanels FPanels;
    TdynamicFrame* fRoleDataFrame;
    TFrameRoleTree* fRoleTreeFrame;
    QList<QAction*> RoleFormActions;
};

} // namespace qv
