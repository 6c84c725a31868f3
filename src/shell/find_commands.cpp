/*
 * Leads from a guest to its seat in the room views and registers the Window commands of the guest
 * windows. Finding a seat goes from the guest to its seat, up to the room that holds it, then to a
 * page showing that room, and ends with the blinking. The Window commands keep no window pointers:
 * they ask for the form each time and leave showing, closing and the open state to the hooks.
 */
#include "shell/find_commands.h"
#include "controls/action_command.h"

#include "controls/dock_controls.h"
#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "eventdata/guest_list.h"
#include "guestviews/guest_tree_windows.h"
#include "guestviews/relation_matrix_form.h"
#include "plan/guest.h"
#include "plan/room_group.h"
#include "plan/seat.h"
#include "shell/action_table.h"
#include "shell/guest_windows.h"
#include "views/room_pane.h"

#include <QAction>
#include <QTabWidget>

namespace qv {

namespace {

// The room (root group) the object stands in.
TQV_Group* RoomOfObject(TQV_Object* obj) {
    while (obj && obj->EParent()) obj = obj->EParent();
    // Null for a null object and for one whose topmost parent is no group, so callers need only
    // test the room to cover a missing guest, an unseated one and a seat outside any room.
    return dynamic_cast<TQV_Group*>(obj);
}

} // namespace

TQVFindCommands::TQVFindCommands(TQVActionTable& actions, IQVDataServices& data, TQVGuestWindows& windows,
                                 THooks hooks)
    : FActions(actions), FData(data), FWindows(windows), FHooks(std::move(hooks)) {
    CreateWindowActions();
}

TQVFindCommands::~TQVFindCommands() = default;

void TQVFindCommands::LocateSeatOfGuest(TQV_Guest* guest) {
    TQV_Seat* seat = guest ? guest->GetSeat() : nullptr;
    if (TQV_Group* room = RoomOfObject(seat)) room->ScrollIntoView(seat);
}

void TQVFindCommands::DoFindGuestSeat(TQV_Guest* guest) {
    TQV_Seat* seat = guest ? guest->GetSeat() : nullptr;
    TQV_Group* room = RoomOfObject(seat);
    if (!room) return;
    // The old blink target and the states of all guests are cleared before the new search sets its
    // own; done after MarkLinkedGuests, the reset would wipe the new marks.
    room->SetBlinkObject(nullptr);
    TQV_Event* event = FData.CurrentEvent();
    if (event && event->GuestList())
        for (qint32 i = 0; i < event->GuestList()->Count(); ++i) event->GuestList()->GetGuest(i)->FObjStates = {};
    QTabWidget* pages = FWindows.Pages();
    TTableView* shown = nullptr;
    for (qint32 i = 0; pages && i < room->ViewCount() && !shown; ++i) {
        auto* pane = dynamic_cast<TTableView*>(room->GetView(i));
        // A view of the room counts only when it is a page of the main tabs; the first such page
        // wins.
        if (pane && pages->indexOf(pane) >= 0) shown = pane;
    }
    // A room that the shared pane of all rooms does not show has no view of its own: that pane
    // switches to the seat's room.
    for (qint32 i = 0; pages && i < pages->count() && !shown; ++i)
        if (auto* pane = qobject_cast<TTableView*>(pages->widget(i)); pane && pane->EMultiRoomView()) shown = pane;
    if (shown) {
        // Only the shared pane can still show another room here; it is switched before it comes to
        // the front.
        if (shown->Room() != room) room->SetView(shown);
        pages->setCurrentWidget(shown);
    }
    // Also reached when no page was found: the room's views still scroll and the seat is still set
    // to blink.
    room->SetBlinkObject(seat);
    room->ScrollIntoView(seat);
    guest->MarkLinkedGuests();
    if (FHooks.StartBlinking) FHooks.StartBlinking();
}

// ---- Showing the guest windows again --------------------------------------------------------

void TQVFindCommands::CreateWindowActions() {
    // Functions instead of pointers, so that each use gets the window as it is then, even if it
    // was made after this registration.
    const std::pair<const char*, std::function<TDockableForm*()>> windows[] = {
        {"WINDOW_GUESTLIST", [this] { return static_cast<TDockableForm*>(FWindows.GuestTreeForm()); }},
        {"WINDOW_GUESTLIST2", [this] { return static_cast<TDockableForm*>(FWindows.GuestTreeForm2()); }},
        {"WINDOW_SEATLIST", [this] { return static_cast<TDockableForm*>(FWindows.SeatTreeForm()); }},
        {"WINDOW_RELATIONMATRIX", [this] { return static_cast<TDockableForm*>(FWindows.RelationMatrixForm()); }},
    };
    for (const auto& [name, window] : windows) {
        QAction* action = FActions.AddAction(QString::fromLatin1(name));
        action->setCheckable(true);
        // A copy, because the array ends with this function while the action's lambdas live on.
        const std::function<TDockableForm*()> form = window;
        ConnectCommand(action, this,
                [this, form](bool checked) { FHooks.ShowToolWindow(form(), checked); });
        FActions.SetActionUpdate(
            action,
            [this, form](QAction* a) {
                a->setEnabled(form() != nullptr);
                // Asked even when the window does not exist, so the hook is then called with
                // nullptr.
                a->setChecked(FHooks.ToolWindowOpen(form()));
            },
            this);
    }
}

} // namespace qv
