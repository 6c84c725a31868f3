// The main window's quick entry: View > Quick Entry shows the grid as a page and fills it,
// Window > Quick Entry shows or hides it, and guests changed elsewhere refresh their rows.

#include "controls/dock_controls.h"
#include "controls/string_grid.h"
#include "eventdata/event.h"
#include "guestviews/guest_tree_frame.h"
#include "guestviews/guest_tree_windows.h"
#include "guestviews/quick_entry.h"
#include "shell/main_window.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QTreeView>

namespace qv {

TQuickEntryForm* TQVMainForm::QuickEntryForm() const { return FQuickEntryForm.data(); }

TQuickEntryForm* TQVMainForm::EnsureQuickEntryForm() {
    if (!FQuickEntryForm) {
        FQuickEntryForm = new TQuickEntryForm();
        FQuickEntryForm->SetGuestTreeForm(FGuestTreeForm);
        PageControl1DockDrop(FQuickEntryForm);
        // The grid follows the guest list's selection while it is shown (it keeps the echo
        // of its own selection out).
        if (FGuestTreeForm) {
            TGuestTreeviewFrame* frame = FGuestTreeForm->GuestTreeviewFrame();
            connect(frame->Tree()->selectionModel(), &QItemSelectionModel::selectionChanged, FQuickEntryForm,
                    [this, frame] {
                        if (!FQuickEntryForm || !FQuickEntryForm->isVisible() || frame->GetSelCount() != 1) return;
                        FQuickEntryForm->SelectRowByGuest(frame->SelectedGuest());
                    });
        }
    }
    return FQuickEntryForm;
}

bool TQVMainForm::UpdateQuickEntryGuest(TQV_Guest* guest) {
    if (!FQuickEntryForm) return false;
    FQuickEntryForm->UpdateGuest(guest);
    return true;
}

void TQVMainForm::CreateQuickEntryActions() {
    QAction* view = AddAction(QStringLiteral("GUEST_QUICKENTRY"));
    connect(view, &QAction::triggered, this, [this] {
        TQuickEntryForm* form = EnsureQuickEntryForm();
        if (FGuestTreeForm) ShowToolWindow(FGuestTreeForm, true);
        ShowToolWindow(form, true);
        form->FillGuestGrid(nullptr);
        form->Grid()->setFocus();
    });
    SetActionUpdate(view, [this](QAction* a) { a->setEnabled(FEvent != nullptr); });

    QAction* window = AddAction(QStringLiteral("WINDOW_QUICKENTRY"));
    window->setCheckable(true);
    connect(window, &QAction::triggered, this, [this](bool checked) {
        if (checked) {
            TQuickEntryForm* form = EnsureQuickEntryForm();
            ShowToolWindow(form, true);
            form->FillGuestGrid(nullptr);
        } else {
            ShowToolWindow(FQuickEntryForm, false);
        }
    });
    SetActionUpdate(window, [this](QAction* a) {
        a->setEnabled(FEvent != nullptr);
        a->setChecked(ToolWindowOpen(FQuickEntryForm));
    });
}

} // namespace qv
