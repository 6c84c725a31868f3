// The room panes of the window: their register, the pane a room gets, the view mode of all
// panes, showing the rooms of the current event as pages, the seat highlighting, the blinking
// of a found seat, and pictures of plan objects for reports.

#include "shell/room_panes.h"

#include "controls/dock_controls.h"
#include "eventdata/event.h"
#include "eventdata/filters.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/guest_list.h"
#include "eventdata/room_list.h"
#include "plan/drag_objects.h"
#include "plan/guest.h"
#include "plan/object_render.h"
#include "plan/plan_services.h"
#include "shell/window_shell.h"
#include "views/room_pane.h"

#include <QImage>
#include <QTabWidget>
#include <QTimer>

namespace qv {

TQVRoomPanes::TQVRoomPanes(IQVWindowShell& shell, QWidget* window, TQVRoomPaneHooks hooks)
    : FShell(shell), FWindow(window), FHooks(std::move(hooks)) {}

TQVRoomPanes::~TQVRoomPanes() = default;

QTabWidget* TQVRoomPanes::Pages() const {
    return FHooks.PageControl ? FHooks.PageControl() : nullptr;
}

// ---- The register ------------------------------------------------------------------------------

void TQVRoomPanes::AddTableView(TTableView* view) {
    FTableViews.append(view);
}

void TQVRoomPanes::RemoveTableView(TTableView* view) {
    FTableViews.removeAll(view);
}

void TQVRoomPanes::UpdateRoomLists() {
    for (qsizetype i = FTableViews.size() - 1; i >= 0; --i) FTableViews[i]->UpdateRoomList();
}

bool TQVRoomPanes::EMultiRoomViews() const {
    TGenericDataSet* system = FShell.SystemData();
    return system && system->GetFieldAsBoolean(QStringLiteral("SYS_MULTIROOMVIEW"), false);
}

IQVRoomView* TQVRoomPanes::GetTableView() {
    if (EMultiRoomViews() && !FTableViews.isEmpty()) return FTableViews.first();
    // A page that shows no room (its room went) shows the room that wants one.
    for (TTableView* view : std::as_const(FTableViews))
        if (view->Room() == nullptr) return view;
    auto* view = new TTableView(nullptr);
    view->SetEMultiRoomView(EMultiRoomViews());
    FShell.PageControl1DockDrop(view);
    return view;
}

TTableView* TQVRoomPanes::ContextTableView() const {
    TTableView* view = TTableView::LastContextView();
    return view && FTableViews.contains(view) ? view : nullptr;
}

// ---- View mode ---------------------------------------------------------------------------------

void TQVRoomPanes::SetViewMode(TViewmode mode) {
    FRoomViewMode = mode;
    if (FWindow) FWindow->setUpdatesEnabled(false);
    for (TTableView* view : FTableViews) {
        view->SetViewmode(mode);
        view->InvalidateView();
    }
    if (FWindow) FWindow->setUpdatesEnabled(true);
    FShell.ScheduleActionUpdate();
}

void TQVRoomPanes::SendRoomDesign() {
    for (TTableView* view : FTableViews) view->SendRoomDesign();
    // A plan held while no pane shows Room Design any more goes as well.
    TQV_Event* event = FShell.EventData();
    if (TRoomList* rooms = event ? event->RoomList() : nullptr; rooms && rooms->HoldsPlansForLater())
        rooms->RoomDesignLeft(nullptr);
}

// ---- The event's rooms -------------------------------------------------------------------------

void TQVRoomPanes::DetachRoomPanes() {
    // The event windows let go of the event's records as well.
    if (FHooks.DetachEventWindows) FHooks.DetachEventWindows();
    for (TTableView* view : FTableViews) view->SetRoom(nullptr);
}

void TQVRoomPanes::LocalizeRoomPanes() {
    for (TTableView* view : FTableViews) view->UpdateFormUIL();
}

void TQVRoomPanes::CloseRoomPanes() {
    while (!FTableViews.isEmpty()) delete FTableViews.last();
}

void TQVRoomPanes::ShowEventRooms() {
    TQV_Event* event = FShell.EventData();
    TRoomList* rooms = event ? event->RoomList() : nullptr;
    if (FHooks.BindEventWindows) FHooks.BindEventWindows();
    QTabWidget* pages = Pages();
    // Panes the previous event left empty close; in multi-room mode the shared pane stays.
    const QList<TTableView*> views = FTableViews;
    for (TTableView* view : views) {
        if (view->Room() || (EMultiRoomViews() && view == FTableViews.first())) continue;
        const int page = pages ? pages->indexOf(view) : -1;
        if (page >= 0) pages->removeTab(page);
        delete view;
    }
    if (!rooms) return;
    for (qint32 i = 0; i < rooms->Count(); ++i)
        if (TQV_Group* plan = rooms->GetRoomGroup(i); plan && plan->ViewCount() == 0) plan->AddView();
    // The shared pane of all rooms shows the first one.
    if (EMultiRoomViews() && !FTableViews.isEmpty() && rooms->Count() > 0)
        rooms->GetRoomGroup(0)->SetView(FTableViews.first());
    UpdateRoomLists();
    ApplyRoomFilter();
    // The first room's page comes to the front.
    if (rooms->Count() > 0)
        if (auto* first = dynamic_cast<TTableView*>(rooms->GetRoomGroup(0)->GetView(0));
            first && pages && pages->indexOf(first) >= 0)
            pages->setCurrentWidget(first);
}

// ---- Seat highlighting -------------------------------------------------------------------------

void TQVRoomPanes::ResetRoomFilter() {
    TQV_FilterSet* filters = FShell.FilterSet();
    FRoomFilter = filters ? filters->GetFilter(QStringLiteral("ROOMFILTER_NOFILTER")) : nullptr;
}

void TQVRoomPanes::ApplyRoomFilter() {
    TQV_Event* event = FShell.EventData();
    if (event && event->GuestList() && !FShell.IsLoading()) {
        TQV_Filter* filter = FRoomFilter;
        TGuestList* guests = event->GuestList();
        for (qint32 i = 0; i < guests->Count(); ++i) {
            TQV_Guest* guest = guests->GetGuest(i);
            if (!filter) {
                guest->ApplyFilter({});
                continue;
            }
            guest->ApplyFilter([filter, guest](const TGenericDataSet&) {
                return filter->EvaluateFilter(guest->GetEDataset(), guest);
            });
        }
    }
    for (TTableView* view : FTableViews) view->InvalidateView();
}

void TQVRoomPanes::SetRoomFilter(const QString& filterid) {
    TQV_FilterSet* filters = FShell.FilterSet();
    FRoomFilter = filters ? filters->GetFilter(filterid) : nullptr;
    ApplyRoomFilter();
    FShell.ScheduleActionUpdate();
}

// ---- Blinking ----------------------------------------------------------------------------------

void TQVRoomPanes::StartBlinking() {
    if (!FBlinkTimer) {
        FBlinkTimer = new QTimer(this);
        FBlinkTimer->setInterval(500);
        connect(FBlinkTimer, &QTimer::timeout, this, &TQVRoomPanes::BlinkTimerTimer);
    }
    FBlinkTimer->start();
}

void TQVRoomPanes::BlinkTimerTimer() {
    ++BlinkCounter;
    bool blinking = false;
    for (TTableView* pane : FTableViews) {
        if (!pane->View()->GetBlinkObject()) continue;
        blinking = true;
        // A drag paints its own feedback; the views keep still meanwhile.
        if (!PlanDragInProgress()) pane->InvalidateView();
    }
    // Every press in a view ends its blinking; the timer stops with the last one.
    if (!blinking) FBlinkTimer->stop();
}

// ---- Pictures of plan objects ------------------------------------------------------------------

TQV_Object* TQVRoomPanes::FindObjectById(const QString& id) const {
    TQV_Event* event = FShell.EventData();
    return event ? qv::FindObjectById(*event, id) : nullptr;
}

void TQVRoomPanes::RenderObject(QPainter& g, const QString& id, double x, double y, double width,
                                double height) const {
    if (TQV_Event* event = FShell.EventData()) qv::RenderObject(*event, g, id, x, y, width, height);
}

QImage TQVRoomPanes::RenderObjectBitmap(const QString& id) const {
    TQV_Event* event = FShell.EventData();
    return event ? qv::RenderObjectBitmap(*event, id) : QImage();
}

} // namespace qv
