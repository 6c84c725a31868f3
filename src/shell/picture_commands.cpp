/*
 * Registers three checkable window commands in the action table and keeps each check mark in step
 * with its window. A trigger shows or hides the window, while the update handler reads the state
 * back from the window itself, so one closed by other means loses its mark at the next update. The
 * windows are reached through their static Instance functions, and this object holds only
 * references to the action table and the data services, which must outlive it.
 */
#include "shell/picture_commands.h"
#include "controls/action_command.h"

#include "eventdata/data_services.h"
#include "eventdata/user_data.h"
#include "guestviews/face_form.h"
#include "guestviews/guest_form.h"
#include "guestviews/image_selection.h"
#include "guestviews/role_manager_form.h"
#include "guestviews/user_manager.h"
#include "shell/action_table.h"
#include "shell/guest_windows.h"

#include <QAction>
#include <QPointer>

namespace qv {

TQVPictureCommands::TQVPictureCommands(TQVActionTable& actions, IQVDataServices& data,
                                       TQVGuestWindows& windows)
    : FActions(actions), FData(data) {
    QAction* images = FActions.AddAction(QStringLiteral("WINDOW_ROLEIMAGES"));
    images->setCheckable(true);
    ConnectCommand(images, this, [](bool checked) {
        // Hiding asks with Instance(false) and accepts null, so unchecking the entry when there is
        // no window does nothing.
        if (checked)
            ShowImageSelection();
        else if (TFormImageSelection* form = TFormImageSelection::Instance(false))
            form->hide();
    });
    FActions.SetActionUpdate(
        images,
        [this](QAction* a) {
            // Without a role configuration the entry is disabled, but its check mark still follows
            // the window, which may be open already.
            a->setEnabled(FData.RoleConfig() != nullptr);
            TFormImageSelection* form = TFormImageSelection::Instance(false);
            a->setChecked(form && form->isVisible());
        },
        this);

    QAction* roles = FActions.AddAction(QStringLiteral("WINDOW_ROLEMANAGER"));
    roles->setCheckable(true);
    ConnectCommand(roles, this, [](bool checked) {
        TFormRoleManager* form = TFormRoleManager::Instance(checked);
        if (!form) return;
        form->setVisible(checked);
        if (checked) form->raise();
    });
    FActions.SetActionUpdate(
        roles,
        [this](QAction* a) {
            a->setEnabled(FData.RoleConfig() != nullptr);
            TFormRoleManager* form = TFormRoleManager::Instance(false);
            a->setChecked(form && form->isVisible());
        },
        this);
    // Before roles go, the guest editor lets go of its guest (false when it keeps its edits).
    TFormRoleManager::SetGuestEditorRelease([guestWindows = QPointer<TQVGuestWindows>(&windows)] {
        // The hook is static and holds the guest windows through a QPointer, which turns null when
        // they are destroyed. With no windows or no editor there is nothing to release, and the
        // answer is true.
        TGuestForm1* editor = guestWindows ? guestWindows->GuestForm() : nullptr;
        return !editor || editor->SetGuest(nullptr, false);
    });

    QAction* users = FActions.AddAction(QStringLiteral("WINDOW_USERMANAGER"));
    users->setCheckable(true);
    ConnectCommand(users, this, [](bool checked) {
        TFormUserManager* form = TFormUserManager::Instance(checked);
        if (!form) return;
        form->setVisible(checked);
        if (checked) form->raise();
    });
    FActions.SetActionUpdate(
        users,
        [this](QAction* a) {
            // With nobody signed in the user is null and the entry is disabled, which also hides
            // an open window below.
            TQV_User* user = FData.CurrentUser();
            a->setEnabled(user && user->IsAuthorized(QStringLiteral("Auth_admin")));
            TFormUserManager* form = TFormUserManager::Instance(false);
            a->setChecked(form && form->isVisible());
            // A user who lost the right (or signed out) no longer sees the accounts.
            if (form && form->isVisible() && !a->isEnabled()) form->hide();
        },
        this);
}

TQVPictureCommands::~TQVPictureCommands() = default;

void TQVPictureCommands::ApplyLanguage() {
    // Instance(false) is tested for each window, so a language change skips those that do not
    // exist.
    if (TFormImageSelection* form = TFormImageSelection::Instance(false)) form->UpdateFormUIL();
    if (TFormUserManager* form = TFormUserManager::Instance(false)) form->UpdateFormUIL();
    if (TFormRoleManager* form = TFormRoleManager::Instance(false)) form->UpdateFormUIL();
    if (TFormFaces* form = TFormFaces::Instance(false)) form->UpdateFormUIL();
}

} // namespace qv
