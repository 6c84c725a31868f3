// The main window's room panes: their registry, the pane a room gets, the view mode of all
// panes, and showing the rooms of the current event as pages.

#include "shell/main_window.h"
#include "shell/main_window_layout.h"

#include "controls/dock_controls.h"
#include "eventdata/event.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/room_list.h"
#include "plan/object_render.h"
#include "views/room_pane.h"

#include <QAction>

namespace qv {

// Keeps the registry of open room panes and applies window-wide changes to each of them, such as
// the view mode, the language or the release of their rooms. In multi-room mode the first pane of
// the registry serves all rooms, otherwise each request for a pane creates a new one. A change of
// event takes two steps: DetachRoomPanes while the old event still exists, then ShowEventRooms
// once the new one is in place. Pictures of plan objects are drawn from the current event and stay
// empty without one.
void TQVMainForm::AddTableView(TTableView* view) {
    FTableViews.append(view);
}

void TQVMainForm::RemoveTableView(TTableView* view) {
    FTableViews.removeAll(view);
}

void TQVMainForm::UpdateRoomLists() {
    // Walking down from the end keeps the index valid even if the pane being updated leaves the
    // registry.
    for (qsizetype i = FTableViews.size() - 1; i >= 0; --i) FTableViews[i]->UpdateRoomList();
}

bool TQVMainForm::EMultiRoomViews() const {
    return FSystemData && FSystemData->GetFieldAsBoolean(QStringLiteral("SYS_MULTIROOMVIEW"), false);
}

// In multi-room mode only the first request creates a pane; later ones get that same pane back.
IQVRoomView* TQVMainForm::GetTableView() {
    if (EMultiRoomViews() && !FTableViews.isEmpty()) return FTableViews.first();
    auto* view = new TTableView(nullptr);
    view->SetEMultiRoomView(EMultiRoomViews());
    PageControl1DockDrop(view);
    return view;
}

void TQVMainForm::SetViewMode(TViewmode mode) {
    // Stored as well as applied, because panes opened later take their mode from this member.
    FRoomViewMode = mode;
    setUpdatesEnabled(false);
    for (TTableView* view : FTableViews) {
        view->SetViewmode(mode);
        view->InvalidateView();
    }
    setUpdatesEnabled(true);
    ScheduleActionUpdate();
}

void TQVMainForm::DetachRoomPanes() {
    // The event windows let go of the event's records as well.
    if (FLayout) FLayout->DetachEventWindows();
    // The panes stay open without a room, and that is how ShowEventRooms recognises the ones to
    // close.
    for (TTableView* view : FTableViews) view->SetRoom(nullptr);
}

void TQVMainForm::LocalizeRoomPanes() {
    for (TTableView* view : FTableViews) view->UpdateFormUIL();
}

void TQVMainForm::CloseRoomPanes() {
    while (!FTableViews.isEmpty()) delete FTableViews.last();
}

void TQVMainForm::ShowEventRooms() {
    TRoomList* rooms = FEvent ? FEvent->RoomList() : nullptr;
    if (FLayout) FLayout->BindEventWindows();
    // Panes the previous event left empty close; in multi-room mode the shared pane stays.
    const QList<TTableView*> views = FTableViews;
    // The loop runs over a copy, since deleting a pane changes the registry.
    for (TTableView* view : views) {
        if (view->Room() || (EMultiRoomViews() && view == FTableViews.first())) continue;
        const int page = FPageControl->indexOf(view);
        if (page >= 0) FPageControl->removeTab(page);
        delete view;
    }
    if (!rooms) return;
    // Only rooms without a view get one, so existing pages are not doubled.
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
            first && FPageControl->indexOf(first) >= 0)
            FPageControl->setCurrentWidget(first);
}

void TQVMainForm::CreateRoomViewActions() {
    SetRoomViewProvider(this);
    CreateRoomCommandActions();
    CreateReportCommandActions();
    const std::pair<const char*, TViewmode> modes[] = {{"VIEWMODE_EVENT", vmGuestMode},
                                                       {"VIEWMODE_DESIGN", vmRoomDesigner}};
    for (const auto& [name, mode] : modes) {
        QAction* action = AddAction(QString::fromLatin1(name));
        const TViewmode m = mode;
        connect(action, &QAction::triggered, this, [this, m] { SetViewMode(m); });
        SetActionUpdate(action, [this, m](QAction* a) {
            a->setEnabled(true);
            a->setChecked(FRoomViewMode == m);
        });
    }
}

// ---- Pictures of plan objects ----

TQV_Object* TQVMainForm::FindObjectById(const QString& id) const {
    // The qualifier picks the free function; the bare name would find this member again.
    return FEvent ? qv::FindObjectById(*FEvent, id) : nullptr;
}

void TQVMainForm::RenderObject(QPainter& g, const QString& id, double x, double y, double width,
                               double height) const {
    if (FEvent)
        qv::RenderObject(*FEvent, g, id, x, y, width, height);
}

QImage TQVMainForm::RenderObjectBitmap(const QString& id) const {
    return FEvent ? qv::RenderObjectBitmap(*FEvent, id) : QImage();
}

} // namespace qv
