// The main window's way to a guest's seat and back: finding a seated guest's seat (the room's
// page to the front, the seat scrolled into view and blinking), the blink timer, a click on a
// seated guest selecting it in the guest list, and the commands that show the guest lists and
// the seat tree again after they were closed.

#include "shell/main_window.h"

#include "controls/dock_controls.h"
#include "eventdata/event.h"
#include "eventdata/guest_list.h"
#include "guestviews/guest_tree_frame.h"
#include "guestviews/guest_tree_windows.h"
#include "guestviews/relation_matrix_form.h"
#include "plan/drag_objects.h"
#include "plan/guest.h"
#include "plan/plan_services.h"
#include "plan/room_group.h"
#include "plan/seat.h"
#include "views/room_pane.h"

#include <QAction>
#include <QTimer>

namespace qv {

namespace {

// The room (root group) the object stands in.
TQV_Group* RoomOf(TQV_Object* obj) {
    while (obj && obj->EParent()) obj = obj->EParent();
    return dynamic_cast<TQV_Group*>(obj);
}

} // namespace

void TQVMainForm::LocateSeatOfGuest(TQV_Guest* guest) {
    TQV_Seat* seat = guest ? guest->GetSeat() : nullptr;
    if (TQV_Group* room = RoomOf(seat)) room->ScrollIntoView(seat);
}

void TQVMainForm::DoFindGuestSeat(TQV_Guest* guest) {
    TQV_Seat* seat = guest ? guest->GetSeat() : nullptr;
    TQV_Group* room = RoomOf(seat);
    if (!room) return;
    room->SetBlinkObject(nullptr);
    if (FEvent && FEvent->GuestList())
        for (qint32 i = 0; i < FEvent->GuestList()->Count(); ++i) FEvent->GuestList()->GetGuest(i)->FObjStates = {};
    for (qint32 i = 0; i < room->ViewCount(); ++i) {
        auto* pane = dynamic_cast<TTableView*>(room->GetView(i));
        if (!pane || FPageControl->indexOf(pane) < 0) continue;
        // The shared pane of all rooms switches to the seat's room first.
        if (pane->Room() != room) pane->SetRoom(room);
        FPageControl->setCurrentWidget(pane);
        break;
    }
    room->SetBlinkObject(seat);
    room->ScrollIntoView(seat);
    guest->MarkLinkedGuests();
    StartBlinking();
}

void TQVMainForm::SelectGuestInList(TQV_Guest* guest, bool bToggle, bool bExclusive) {
    if (!guest || !FGuestTreeForm) return;
    if (TGuestTreeviewFrame* frame = FGuestTreeForm->GuestTreeviewFrame()) frame->SelectGuest(guest, bToggle, bExclusive);
}

// ---- Showing the tool windows again ------------------------------------------------------

bool TQVMainForm::ToolWindowOpen(const TDockableForm* form) const {
    return form && FPageControl && (FPageControl->indexOf(const_cast<TDockableForm*>(form)) >= 0 || form->isVisible());
}

void TQVMainForm::ShowToolWindow(TDockableForm* form, bool show) {
    if (!form) return;
    const int page = FPageControl->indexOf(form);
    if (!show) {
        if (page >= 0) {
            FPageControl->removeTab(page);
            form->hide();
        } else {
            form->close();
        }
        return;
    }
    if (page >= 0) {
        form->show();
        FPageControl->setCurrentWidget(form);
    } else if (form->isFloating()) {
        form->show();
        form->raise();
    } else if (LeftDockSiteGetSiteInfo(form)) {
        LeftDockSiteDockDrop(form);
        ShowDockPanel(true, form);
    } else {
        // A page hidden before still belongs to the page control's stack: take it out so
        // that it docks as a page again.
        if (form->parentWidget()) form->setParent(nullptr);
        PageControl1DockDrop(form);
    }
}

void TQVMainForm::CreateWindowActions() {
    CreateZoomActions();
    const std::pair<const char*, std::function<TDockableForm*()>> windows[] = {
        {"WINDOW_GUESTLIST", [this] { return static_cast<TDockableForm*>(FGuestTreeForm.data()); }},
        {"WINDOW_GUESTLIST2", [this] { return static_cast<TDockableForm*>(FGuestTreeForm2.data()); }},
        {"WINDOW_SEATLIST", [this] { return static_cast<TDockableForm*>(FSeatTreeForm.data()); }},
        {"WINDOW_RELATIONMATRIX", [this] { return static_cast<TDockableForm*>(FRelationMatrixForm.data()); }},
    };
    for (const auto& [name, window] : windows) {
        QAction* action = AddAction(QString::fromLatin1(name));
        action->setCheckable(true);
        const std::function<TDockableForm*()> form = window;
        connect(action, &QAction::triggered, this, [this, form](bool checked) { ShowToolWindow(form(), checked); });
        SetActionUpdate(action, [this, form](QAction* a) {
            a->setEnabled(form() != nullptr);
            a->setChecked(ToolWindowOpen(form()));
        });
    }
}

} // namespace qv
