#include "guestviews/role_manager_form.h"

#include "controls/action_command.h"
#include "controls/action_localization.h"
#include "controls/menus.h"
#include "dynforms/dynamic_frame.h"
#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/role.h"
#include "foundation/localization.h"
#include "foundation/prompts.h"
#include "guestviews/manager_panels.h"
#include "guestviews/role_tree_frame.h"
#include "plan/guest_group.h"
#include "shell/window_shell.h"

#include <QLayout>
#include <QAction>
#include <QPointer>

namespace qv {

namespace {

const QString kRoleFormId = QStringLiteral("ROLEDATA");

QPointer<TFormRoleManager> TheRoleManager;

std::function<bool()>& GuestEditorRelease() {
    static std::function<bool()> release;
    return release;
}

bool IsEditableRole(const TQV_Role* role) {
    return role && (role->RoleKind() == rtSystemRole || role->RoleKind() == rtUserdefRole);
}

} // namespace

void TFormRoleManager::SetGuestEditorRelease(std::function<bool()> release) {
    GuestEditorRelease() = std::move(release);
}

bool TFormRoleManager::ReleaseGuestEditor() {
    return !GuestEditorRelease() || GuestEditorRelease()();
}

// A tool window of the main window: it stays on top of the main window, its parent, but not
// of the program's questions, which must never open hidden under it.
TFormRoleManager::TFormRoleManager(QWidget* parent)
    : QDialog(parent, Qt::Tool) {
    setObjectName(QStringLiteral("FormRoleManager"));
    setSizeGripEnabled(true);
    auto* modify = new QAction(QStringLiteral("MODIFYBUTTON"), this);
    modify->setObjectName(QStringLiteral("MODIFYBUTTON"));
    MarkActionCommand(modify);
    RoleFormActions.append(modify);
    connect(modify, &QAction::triggered, this, [this] {
        TQV_Role* role = Role();
        if (IsEditableRole(role) && !fRoleDataFrame->GetFormEnabled() && SetRole(role, true))
            fRoleDataFrame->Activate();
    });

    FPanels = BuildManagerPanels(
        this, kRoleFormId, QStringLiteral("RoleDataFrame"), RoleFormActions,
        [this] { ApplyData(); }, 420);
    fRoleDataFrame = FPanels.Frame;
    // The record shown went without a word to the form (a group role with its group).
    connect(fRoleDataFrame, &TdynamicFrame::DataSetGone, this, [this] { ForgetRole(FRole); });
    IQVWindowShell* shell = WindowShell();
    setWindowTitle(LocalizeString(QStringLiteral("FORM_CAPTIONS"), FCaptionID, FCaptionID));
    fRoleTreeFrame = new TFrameRoleTree(this, FPanels.Left);
    FPanels.Left->layout()->addWidget(fRoleTreeFrame);
    LocalizeActionList(RoleFormActions, shell ? &shell->ActionImages() : nullptr);
    SetRole(nullptr, false);
    // A role freed anywhere (a reset, a load, a removal) leaves the form first.
    if (TRoleConfig* config = CurrentRoleConfig())
        config->OnRoleRemoved = [](TQV_Role* role) {
            if (TFormRoleManager* manager = Instance(false)) manager->ForgetRole(role);
        };
}

TFormRoleManager::~TFormRoleManager() {
    // The form lets go of the record before the copy it may show goes.
    fRoleDataFrame->SetDataSet(nullptr);
}

TFormRoleManager* TFormRoleManager::Instance(bool create) {
    if (!TheRoleManager && create) {
        IQVWindowShell* shell = WindowShell();
        TheRoleManager = new TFormRoleManager(shell ? shell->DialogParent() : nullptr);
    }
    return TheRoleManager;
}

void TFormRoleManager::BuildDataForm() {
    fRoleDataFrame->LoadForm2(kRoleFormId);
    fRoleDataFrame->BuildForm();
    fRoleDataFrame->FitSize();
}

QAction* TFormRoleManager::FindFormAction(const QString& name) const {
    return FindActionByName(&RoleFormActions, name);
}

TQV_Role* TFormRoleManager::Role() const {
    if (!FRole) return nullptr;
    TRoleConfig* config = CurrentRoleConfig();
    // Group roles go with their groups without a word to the form: the role counts only while
    // its id still names it.
    return config && config->RoleList()->Generation() == FRoleGeneration &&
                   config->RoleList()->FindRoleByID(FRoleId) == FRole
               ? FRole
               : nullptr;
}

void TFormRoleManager::ForgetRole(const TQV_Role* role) {
    if (!role || role != FRole) return;
    if (fRoleDataFrame->IsModified() && ServerRemovesRecords()) ReportEditsOfDeletedRecord(FRoleName);
    FRole = nullptr;
    FRoleId = -1;
    fRoleDataFrame->SetDataSet(nullptr);
    FShownCopy.reset();
    fRoleDataFrame->SetFormEnabled(false);
    UpdateModifyButton();
}

bool TFormRoleManager::LeaveFormCheck() {
    TQV_Role* role = Role();
    return !role || fRoleDataFrame->LeaveFormCheck(QStringLiteral("ROLEDATA_MODIFIED_APPLY"), {role->GetDisplayName()});
}

void TFormRoleManager::DropStaleRole() {
    if (FRole && !Role()) ForgetRole(FRole);
}

bool TFormRoleManager::SetRole(TQV_Role* role, bool bEnableForm) {
    if (role != FRole || (role && Role() != role)) {
        if (Role() && fRoleDataFrame->IsModified()) {
            switch (AskYesNoCancel(QStringLiteral("ROLEDATA_MODIFIED_APPLY"),
                                   {Role()->GetDisplayName()})) {
            case mrYes:
                // A text the form cannot take is said, and the role stays with it.
                if (!fRoleDataFrame->ApplyDataExecute()) return false;
                break;
            case mrNo:
                break;
            default:
                return false;
            }
        }
        FRole = role;
        FRoleId = role ? role->RoleId() : -1;
        FRoleName = role ? role->GetDisplayName() : QString();
        const TRoleConfig* config = CurrentRoleConfig();
        FRoleGeneration = config ? config->RoleList()->Generation() : 0;
        std::unique_ptr<TGenericDataSet> copy;
        if (role && role->RoleKind() == rtGuestGroupRole) {
            // A group role shows its display name and its group's picture.
            copy = std::make_unique<TGenericDataSet>();
            copy->Assign(role->RoleData());
            copy->SetField(QStringLiteral("ROLENAME"), role->GetDisplayName());
            if (TQV_GuestGroup* group = role->GuestGroup())
                copy->SetField(QStringLiteral("IMAGE"), group->GetField(QStringLiteral("IMAGE")));
        }
        fRoleDataFrame->SetDataSet(copy ? copy.get() : role ? role->RoleData() : nullptr);
        FShownCopy = std::move(copy);
    }
    fRoleDataFrame->SetFormEnabled(IsEditableRole(Role()) && bEnableForm);
    UpdateModifyButton();
    return true;
}

void TFormRoleManager::UpdateModifyButton() {
    if (QAction* modify = FindFormAction(QStringLiteral("MODIFYBUTTON")))
        modify->setEnabled(IsEditableRole(Role()) && !fRoleDataFrame->GetFormEnabled());
    fRoleDataFrame->UpdateActions();
}

void TFormRoleManager::ApplyData() {
    MarkShownEventModified();
    TQV_Role* role = Role();
    if (!role) return;
    // A name another role has was refused: the form shows the name the role kept.
    if (role->RoleData()->GetField(QStringLiteral("ROLENAME")) != role->GetDisplayName())
        role->RoleData()->SetFieldInternal(QStringLiteral("ROLENAME"), role->GetDisplayName());
    TouchRoleChangeStamp();
    fRoleTreeFrame->UpdateRole(role);
    SetRole(nullptr, false);
    SetRole(role, false);
}

void TFormRoleManager::UpdateFormUIL() {
    setWindowTitle(LocalizeString(QStringLiteral("FORM_CAPTIONS"), FCaptionID, FCaptionID));
    IQVWindowShell* shell = WindowShell();
    LocalizeActionList(RoleFormActions, shell ? &shell->ActionImages() : nullptr);
    // The form is built anew in the language; the role is shown again (a group role's name is
    // in the language too).
    const bool enabled = fRoleDataFrame->GetFormEnabled();
    TQV_Role* role = Role();
    {
        const TKeptFormInput input(*fRoleDataFrame);
        ForgetRole(FRole);
        BuildDataForm();
        SetRole(role, enabled);
    }
    fRoleTreeFrame->UpdateFormUIL();
}

void TFormRoleManager::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FitManagerPanels(this, FPanels, 360);
}

} // namespace qv
