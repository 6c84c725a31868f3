// The main window's part of the guest lists and the seat tree: creating and docking their
// windows, the guest commands that act on the first guest list, and the repaint requests of
// the model.

#include "shell/main_window.h"

#include "controls/dock_controls.h"
#include "eventdata/guest_seater.h"
#include "eventdata/seating_progress.h"
#include "guestviews/guest_form.h"
#include "guestviews/guest_tree_frame.h"
#include "guestviews/guest_tree_windows.h"
#include "plan/room_group.h"
#include "dialogs/progress_dialog.h"

#include <QAction>

namespace qv {

namespace {

// The state of the automatic seating runs: one run at a time, and the progress window may
// poll it until it has seen the run finish, so it lives as long as the program.
TSeatingProgress& SeatingRunProgress() {
    static TSeatingProgress progress;
    return progress;
}

} // namespace

void TQVMainForm::RunAutoSeating(const QList<TQV_Group*>& rooms, const QList<TQV_Guest*>& guests) {
    if (rooms.isEmpty() || guests.isEmpty()) return;
    QList<TQV_Object*> plans;
    for (TQV_Group* room : rooms) plans.append(room);
    QList<TQV_Guest*> toseat = guests;
    TSeatingProgress& progress = SeatingRunProgress();
    TFormProgressDialog::ShowPlacementProgress(progress, this);
    AutoSeatGuestsMultiRoom(plans, toseat, true, true, &progress);
    // The window sees the finished run now and goes.
    if (TFormProgressDialog* window = TFormProgressDialog::Instance()) window->Poll();
    ScheduleActionUpdate();
}

TFormGuestTree* TQVMainForm::GuestTreeForm() const { return FGuestTreeForm.data(); }
TFormGuestTree2* TQVMainForm::GuestTreeForm2() const { return FGuestTreeForm2.data(); }
TFormSeatTree* TQVMainForm::SeatTreeForm() const { return FSeatTreeForm.data(); }

void TQVMainForm::CreateGuestTreeActions() {
    for (const QString& name : TFormGuestTreeBase::CommandNames()) {
        QAction* action = AddAction(name);
        connect(action, &QAction::triggered, this, [this, name] {
            TFormGuestTreeBase* target = FGuestTreeForm.data();
            // Find goes to the second list when it has the focus and the first has not.
            if (name == QLatin1String("FINDGUEST") && FGuestTreeForm2 && FGuestTreeForm2->isAncestorOf(focusWidget()) &&
                !(FGuestTreeForm && FGuestTreeForm->isAncestorOf(focusWidget())))
                target = FGuestTreeForm2.data();
            if (target) target->ExecuteCommand(name);
        });
        SetActionUpdate(action, [this, name](QAction* a) {
            if (FGuestTreeForm) FGuestTreeForm->UpdateCommand(name, a);
            else a->setEnabled(false);
        });
    }
}

void TQVMainForm::CreateGuestTreeWindows() {
    FGuestTreeForm = new TFormGuestTree();
    LeftDockSiteDockDrop(FGuestTreeForm);
    FGuestTreeForm2 = new TFormGuestTree2();
    PageControl1DockDrop(FGuestTreeForm2);
    FSeatTreeForm = new TFormSeatTree();
    PageControl1DockDrop(FSeatTreeForm);
    TGuestTreeviewFrame::SetAutoSeater(
        [this](const QList<TQV_Group*>& rooms, const QList<TQV_Guest*>& guests) { RunAutoSeating(rooms, guests); });
    // The guest commands follow the first list from now on.
    UpdateActions();
}

void TQVMainForm::DestroyGuestTreeWindows() {
    // Before the listener lists and the event go.
    TGuestTreeviewFrame::SetAutoSeater(nullptr);
    delete FGuestForm.data();
    delete FSeatTreeForm.data();
    delete FGuestTreeForm2.data();
    delete FGuestTreeForm.data();
}

void TQVMainForm::ApplyGuestTreeLanguage() {
    if (FGuestTreeForm) FGuestTreeForm->UpdateFormUIL();
    if (FGuestTreeForm2) FGuestTreeForm2->UpdateFormUIL();
    if (FSeatTreeForm) FSeatTreeForm->UpdateFormUIL();
    for (int i = 0; i < FPageControl->count(); ++i)
        FPageControl->setTabText(i, FPageControl->widget(i)->windowTitle());
}

void TQVMainForm::UpdateGuestTree() {
    if (FGuestTreeForm) FGuestTreeForm->Update();
    if (FGuestTreeForm2) FGuestTreeForm2->Update();
}

void TQVMainForm::UpdateSeatTree() {
    if (FSeatTreeForm) FSeatTreeForm->Update();
}

} // namespace qv
