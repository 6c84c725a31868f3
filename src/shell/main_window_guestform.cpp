// The main window's guest editor: its command, and the editor following the first guest list.

#include "controls/dock_controls.h"
#include "dynforms/dynamic_frame.h"
#include "guestviews/guest_form.h"
#include "guestviews/guest_tree_frame.h"
#include "guestviews/guest_tree_windows.h"
#include "guestviews/tree_model.h"
#include "plan/guest.h"
#include "shell/main_window.h"

#include <QAction>
#include <QScopedValueRollback>
#include <QTreeView>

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
        // Docked as a page, the editor's page comes forward with the guest editing tab.
        if (IsDockedAsPage(FGuestForm)) FPageControl->setCurrentWidget(FGuestForm);
        if (FGuestForm->SetGuest(guest, guest->UserAuthorized())) FGuestForm->Frame()->Activate();
    });
    SetActionUpdate(modify, [target](QAction* a) { a->setEnabled(target(a) != nullptr); });
}

void TQVMainForm::GuestFormFollowList() {
    // Only while the editor is the page in front or floats; a guest list rebuilt while the
    // editor answers (its edits applied) restores its selection and is no new pick.
    if (!FGuestForm || !FGuestTreeForm || FGuestFormFollowing) return;
    const bool inFront = FGuestForm->isFloating() ? FGuestForm->isVisible() : FPageControl->currentWidget() == FGuestForm;
    if (!inFront) return;
    TGuestTreeviewFrame* list = FGuestTreeForm->GuestTreeviewFrame();
    // The guest of the node just picked, when that node is selected.
    const TTreeNode* node = list->Model()->NodeFromIndex(list->Tree()->currentIndex());
    if (!node || node->Kind != TTreeNodeKind::Guest || !list->IsSelected(node)) return;
    TQV_Guest* picked = nullptr;
    for (TQV_Guest* guest : list->SelectedGuests())
        if (guest == node->Object) picked = guest;
    TQV_Guest* shown = FGuestForm->Guest();
    if (!picked || picked == shown) return;
    const QScopedValueRollback<bool> following(FGuestFormFollowing, true);
    // Read-only; edits of the guest shown are applied or dropped first (the editor asks).
    if (FGuestForm->SetGuest(picked, false)) return;
    // Kept (Cancel): the list goes back to the guest being edited.
    list->SelectGuest(shown, false, true);
    list->SetFocusedNode(list->GuestNode(shown));
}

} // namespace qv
