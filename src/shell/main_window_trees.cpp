// The main window's part of the guest lists and the seat tree: creating and docking their
// windows, the guest commands that act on the first guest list, and the repaint requests of
// the model.

#include "shell/main_window.h"
#include "shell/ticketing_mode.h"

#include "controls/dock_controls.h"
#include "eventdata/event_busy.h"
#include "eventdata/guest_seater.h"
#include "eventdata/seating_progress.h"
#include "guestviews/guest_form.h"
#include "guestviews/guest_tree_frame.h"
#include "guestviews/guest_tree_windows.h"
#include "guestviews/quick_entry.h"
#include "guestviews/relation_matrix_form.h"
#include "plan/guest.h"
#include "plan/room_group.h"
#include "plan/seat.h"
#include "dialogs/progress_dialog.h"
#include "foundation/prompts.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QTreeView>
#include <QSet>

namespace qv {

namespace {

// Why a seating command that ran to its end seated nobody, as the key of the message that
// says so, with its arguments; no key when the planner knows already (every guest left was a
// cancelled guest the planner declined to seat).
QString NothingSeatedReason(const QList<QList<TQV_Group*>>& runs, const QList<TQV_Guest*>& guests,
                            const TSeatingCommand& command, QVariantList& args) {
    QList<TQV_Guest*> unseated;
    bool declined = false;
    for (TQV_Guest* guest : guests) {
        if (guest->GetSeat() != nullptr) continue;
        if (command.Declined(guest)) declined = true;
        else unseated.append(guest);
    }
    if (unseated.isEmpty()) {
        if (declined) return QString();
        if (guests.size() == 1) {
            args = {guests.constFirst()->GuestName(), guests.constFirst()->GuestName()};
            return QStringLiteral("SEATING_NONE_ALREADY_SEATED");
        }
        args = {guests.size()};
        return QStringLiteral("SEATING_NONE_ALL_SEATED");
    }
    QSet<TQV_Group*> rooms;
    for (const QList<TQV_Group*>& run : runs)
        for (TQV_Group* room : run) rooms.insert(room);
    if (rooms.isEmpty()) return QStringLiteral("SEATING_NONE_NO_ROOM");
    int free = 0;
    for (TQV_Group* room : std::as_const(rooms)) {
        TQV_SeatList seats;
        room->GetSeats(seats);
        for (const TQV_Seat* seat : std::as_const(seats))
            if (!seat->IsOccupied()) ++free;
    }
    if (free == 0) return QStringLiteral("SEATING_NONE_NO_FREE_SEAT");
    args = {free};
    return QStringLiteral("SEATING_NONE_NOT_ACCEPTED");
}

} // namespace

void TQVMainForm::RunAutoSeating(const QList<QList<TQV_Group*>>& runs, const QList<TQV_Guest*>& guests) {
    if (runs.isEmpty() || guests.isEmpty() || RefuseWhileEventBusy()) return;
    // One command: one progress window for all its runs, Stop and Abort end all of them, a
    // cancelled guest is asked about once, and the lists hear of the result once at the end.
    TSeatingProgress& progress = ProgramSeatingProgress();
    progress.BeginCommand();
    TFormProgressDialog::ShowPlacementProgress(progress, this);
    int seated = 0;
    QString nothingSeated;
    QVariantList nothingSeatedArgs;
    {
        TSeatingCommand command;
        const bool held = FInListUpdate;
        BeginListUpdate();
        for (const QList<TQV_Group*>& rooms : runs) {
            if (progress.StopRequested() || progress.AbortRequested()) break;
            QList<TQV_Object*> plans;
            for (TQV_Group* room : rooms) plans.append(room);
            QList<TQV_Guest*> toseat = guests;
            AutoSeatGuestsMultiRoom(plans, toseat, true, true, &progress);
        }
        if (!held) EndListUpdate();
        seated = command.SeatedGuests();
        // A command stopped or aborted by the planner needs no explanation.
        if (seated == 0 && !progress.StopRequested() && !progress.AbortRequested())
            nothingSeated = NothingSeatedReason(runs, guests, command, nothingSeatedArgs);
    }
    progress.EndCommand();
    // The window sees the finished command now and goes.
    if (TFormProgressDialog* window = TFormProgressDialog::Instance()) window->Poll();
    if (seated > 0) {
        // One message for the seats. The guest lists keep their nodes (seating adds and
        // removes no guest): they filter again and repaint, instead of a rebuild.
        NotifySeatListChange(false);
        for (TFormGuestTreeBase* form : {static_cast<TFormGuestTreeBase*>(FGuestTreeForm.data()),
                                         static_cast<TFormGuestTreeBase*>(FGuestTreeForm2.data())})
            if (form) form->GuestTreeviewFrame()->UpdateFilter();
        UpdateGuestTree();
        QSet<TQV_Group*> rooms;
        for (const QList<TQV_Group*>& run : runs)
            for (TQV_Group* room : run) rooms.insert(room);
        for (TQV_Group* room : std::as_const(rooms)) {
            room->CalculateScore();
            room->InvalidateViews();
        }
    }
    ScheduleActionUpdate();
    if (!nothingSeated.isEmpty()) qv::ShowInformationFmt(nothingSeated, nothingSeatedArgs);
}

TFormGuestTree* TQVMainForm::GuestTreeForm() const { return FGuestTreeForm.data(); }
TFormGuestTree2* TQVMainForm::GuestTreeForm2() const { return FGuestTreeForm2.data(); }
TFormSeatTree* TQVMainForm::SeatTreeForm() const { return FSeatTreeForm.data(); }
TFormRelationMatrix* TQVMainForm::RelationMatrixForm() const { return FRelationMatrixForm.data(); }

void TQVMainForm::CreateGuestTreeActions() {
    for (const QString& name : TFormGuestTreeBase::CommandNames()) {
        QAction* action = AddAction(name);
        connect(action, &QAction::triggered, this, [this, name] {
            // In ticketing mode Find searches the tickets.
            if (FTicketing && FTicketing->Active()) {
                if (name == QLatin1String("FINDGUEST")) FTicketing->FindGuest();
                return;
            }
            TFormGuestTreeBase* target = FGuestTreeForm.data();
            // Find goes to the second list when it has the focus and the first has not.
            if (name == QLatin1String("FINDGUEST") && FGuestTreeForm2 && FGuestTreeForm2->isAncestorOf(focusWidget()) &&
                !(FGuestTreeForm && FGuestTreeForm->isAncestorOf(focusWidget())))
                target = FGuestTreeForm2.data();
            if (target) target->ExecuteCommand(name);
        });
        SetActionUpdate(action, [this, name](QAction* a) {
            if (FTicketing && FTicketing->Active()) a->setEnabled(name == QLatin1String("FINDGUEST"));
            else if (FGuestTreeForm) FGuestTreeForm->UpdateCommand(name, a);
            else a->setEnabled(false);
        });
    }
}

void TQVMainForm::CreateGuestTreeWindows() {
    FGuestTreeForm = new TFormGuestTree();
    LeftDockSiteDockDrop(FGuestTreeForm);
    // The guest editor shows the guest picked in the list, and catches up when its page
    // comes forward.
    connect(FGuestTreeForm->GuestTreeviewFrame()->Tree()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { GuestFormFollowList(); });
    connect(FPageControl, &QTabWidget::currentChanged, this, [this] { GuestFormFollowList(); });
    FGuestTreeForm2 = new TFormGuestTree2();
    PageControl1DockDrop(FGuestTreeForm2);
    FSeatTreeForm = new TFormSeatTree();
    PageControl1DockDrop(FSeatTreeForm);
    // The relation matrix exists from the start and is shown on demand.
    FRelationMatrixForm = new TFormRelationMatrix();
    PageControl1DockDrop(FRelationMatrixForm);
    ShowToolWindow(FRelationMatrixForm, false);
    TGuestTreeviewFrame::SetAutoSeater(
        [this](const QList<QList<TQV_Group*>>& runs, const QList<TQV_Guest*>& guests) { RunAutoSeating(runs, guests); });
    // The guest commands follow the first list from now on.
    UpdateActions();
}

void TQVMainForm::DestroyGuestTreeWindows() {
    // Before the listener lists and the event go.
    TGuestTreeviewFrame::SetAutoSeater(nullptr);
    delete FGuestForm.data();
    delete FQuickEntryForm.data();
    delete FSeatTreeForm.data();
    delete FRelationMatrixForm.data();
    delete FGuestTreeForm2.data();
    delete FGuestTreeForm.data();
}

void TQVMainForm::ApplyGuestTreeLanguage() {
    if (FGuestTreeForm) FGuestTreeForm->UpdateFormUIL();
    if (FGuestTreeForm2) FGuestTreeForm2->UpdateFormUIL();
    if (FSeatTreeForm) FSeatTreeForm->UpdateFormUIL();
    if (FRelationMatrixForm) FRelationMatrixForm->UpdateFormUIL();
    if (FQuickEntryForm) FQuickEntryForm->UpdateFormUIL();
    if (FGuestForm) FGuestForm->UpdateFormUIL();
    for (int i = 0; i < FPageControl->count(); ++i)
        FPageControl->setTabText(i, FPageControl->widget(i)->windowTitle());
}

void TQVMainForm::UpdateGuestTree() {
    if (FGuestTreeForm) FGuestTreeForm->Update();
    if (FGuestTreeForm2) FGuestTreeForm2->Update();
}

void TQVMainForm::UpdateRelationMatrix() {
    if (FRelationMatrixForm) FRelationMatrixForm->ScheduleUpdate();
}

void TQVMainForm::UpdateSeatTree() {
    if (FSeatTreeForm) FSeatTreeForm->Update();
}

} // namespace qv
