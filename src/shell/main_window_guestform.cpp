// The main window's guest editor command.

#include "dynforms/dynamic_frame.h"
#include "guestviews/guest_form.h"
#include "guestviews/guest_tree_frame.h"
#include "guestviews/guest_tree_windows.h"
#include "plan/guest.h"
#include "shell/main_window.h"

#include <QAction>

namespace qv {

TGuestForm1* TQVMainForm::GuestForm() const { return FGuestForm.data(); }

bool TQVMainForm::ReleaseGuestFromForm(TQV_Guest* guest) {
    if (!FGuestForm || !guest || FGuestForm->Guest() != guest) return true;
    if (!FGuestForm->SetGuest(nullptr, false)) return false;
    FReleasedFromForm = guest;
    return true;
}

void TQVMainForm::ShowGuestInForm(TQV_Guest* guest) {
    if (!FGuestForm || !guest || guest != FReleasedFromForm) return;
    FReleasedFromForm = nullptr;
    if (!FGuestForm->Guest()) FGuestForm->SetGuest(guest, false);
}

void TQVMainForm::CreateGuestFormActions() {
    // The guest comes with the action's data (the guest lists' open command), is the one the
    // editor shows read-only, or is the one guest selected in the first guest list.
    auto target = [this](const QAction* a) -> TQV_Guest* {
        if (void* given = a->data().value<void*>()) return static_cast<TQV_Guest*>(given);
        // The guest the editor shows read-only.
        if (FGuestForm && FGuestForm->Guest() && !FGuestForm->FormEnabled()) return FGuestForm->Guest();
        TGuestTreeviewFrame* tree = FGuestTreeForm ? FGuestTreeForm->GuestTreeviewFrame() : nullptr;
        return tree && tree->GetSelCount() == 1 ? tree->SelectedGuest() : nullptr;
    };
    QAction* modify = AddAction(QStringLiteral("MODIFYGUESTDATA"));
    connect(modify, &QAction::triggered, this, [this, modify, target] {
        TQV_Guest* guest = target(modify);
        modify->setData(QVariant());
        if (!guest) return;
        if (!FGuestForm) {
            FGuestForm = new TGuestForm1();
            PageControl1DockDrop(FGuestForm);
        }
        FGuestForm->show();
        FGuestForm->raise();
        if (FGuestForm->SetGuest(guest, guest->UserAuthorized())) FGuestForm->Frame()->Activate();
    });
    SetActionUpdate(modify, [target](QAction* a) { a->setEnabled(target(a) != nullptr); });
}

} // namespace qv
