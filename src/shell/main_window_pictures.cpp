// The role pictures window and the role manager (Seating menu) and the user manager (Options
// menu). The user manager is for administrators of the multi-user server only.

#include "shell/main_window.h"

#include "eventdata/user_data.h"
#include "guestviews/face_form.h"
#include "guestviews/guest_form.h"
#include "guestviews/image_selection.h"
#include "guestviews/role_manager_form.h"
#include "guestviews/user_manager.h"

#include <QAction>
#include <QPointer>

namespace qv {

void TQVMainForm::CreatePictureWindowActions() {
    QAction* images = AddAction(QStringLiteral("WINDOW_ROLEIMAGES"));
    images->setCheckable(true);
    connect(images, &QAction::triggered, this, [](bool checked) {
        if (checked)
            ShowImageSelection();
        else if (TFormImageSelection* form = TFormImageSelection::Instance(false))
            form->hide();
    });
    SetActionUpdate(images, [this](QAction* a) {
        a->setEnabled(FRoleConfig != nullptr);
        TFormImageSelection* form = TFormImageSelection::Instance(false);
        a->setChecked(form && form->isVisible());
    });

    QAction* roles = AddAction(QStringLiteral("WINDOW_ROLEMANAGER"));
    roles->setCheckable(true);
    connect(roles, &QAction::triggered, this, [](bool checked) {
        TFormRoleManager* form = TFormRoleManager::Instance(checked);
        if (!form) return;
        form->setVisible(checked);
        if (checked) form->raise();
    });
    SetActionUpdate(roles, [this](QAction* a) {
        a->setEnabled(FRoleConfig != nullptr);
        TFormRoleManager* form = TFormRoleManager::Instance(false);
        a->setChecked(form && form->isVisible());
    });
    // Before roles go, the guest editor lets go of its guest (false when it keeps its edits).
    TFormRoleManager::SetGuestEditorRelease([main = QPointer<TQVMainForm>(this)] {
        TGuestForm1* editor = main ? main->GuestForm() : nullptr;
        return !editor || editor->SetGuest(nullptr, false);
    });

    QAction* users = AddAction(QStringLiteral("WINDOW_USERMANAGER"));
    users->setCheckable(true);
    connect(users, &QAction::triggered, this, [](bool checked) {
        TFormUserManager* form = TFormUserManager::Instance(checked);
        if (!form) return;
        form->setVisible(checked);
        if (checked) form->raise();
    });
    SetActionUpdate(users, [this](QAction* a) {
        a->setEnabled(FCurrentUser && FCurrentUser->IsAuthorized(QStringLiteral("Auth_admin")));
        TFormUserManager* form = TFormUserManager::Instance(false);
        a->setChecked(form && form->isVisible());
        // A user who lost the right (or signed out) no longer sees the accounts.
        if (form && form->isVisible() && !a->isEnabled()) form->hide();
    });
}

void TQVMainForm::ApplyPictureWindowsLanguage() {
    if (TFormImageSelection* form = TFormImageSelection::Instance(false)) form->UpdateFormUIL();
    if (TFormUserManager* form = TFormUserManager::Instance(false)) form->UpdateFormUIL();
    if (TFormRoleManager* form = TFormRoleManager::Instance(false)) form->UpdateFormUIL();
    if (TFormFaces* form = TFormFaces::Instance(false)) form->UpdateFormUIL();
}

} // namespace qv
