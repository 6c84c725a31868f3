// Drag and drop on the room view control: the drags that begin in the view (a seated guest in
// guest mode, a plan object in the designer) and what the view does with guests, roles and plan
// objects dragged over it and dropped on it.
//
// Everything a drag carries is looked up again where it is used: guests by GUID in the open
// event, roles by id in the role list, plan objects from a room by GUID in the rooms the views
// show. A drag whose guest, role or object was deleted meanwhile does nothing. A plan object
// dragged in from another room stays where it is while the drag passes over this view (the view
// shows an outline where it would land) and changes rooms only on the drop, so a cancelled drag
// leaves both rooms as they were.

#include "views/view_control.h"

#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "eventdata/event_busy.h"
#include "eventdata/guest_seater.h"
#include "eventdata/role.h"
#include "eventdata/room_list.h"
#include "plan/drag_objects.h"
#include "plan/guest.h"
#include "plan/guest_drag_object.h"
#include "plan/plan_services.h"
#include "plan/role_drag_objects.h"
#include "plan/room_group.h"
#include "plan/seat.h"
#include "plan/table.h"
#include "views/drop_server_check.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QPainter>
#include <QScrollArea>

#include <algorithm>

namespace qv {

namespace {

TQV_Event* DropEvent() {
    IQVDataServices* services = GetDataServices();
    return services ? services->CurrentEvent() : nullptr;
}

// The role of the id when the role list still has it.
bool DropRoleExists(int roleid) {
    if (roleid < -1 || roleid > 1023) return false;
    TRoleConfig* config = CurrentRoleConfig();
    return config && config->RoleList() && config->RoleList()->FindRoleByID(roleid);
}

bool DropIsAncestor(const TQV_Object* anc, const TQV_Object* obj) {
    for (; obj; obj = obj->EParent())
        if (obj == anc) return true;
    return false;
}

// Every room view control of the program.
QList<TQV_ViewControl*> DropViewControls() {
    QList<TQV_ViewControl*> views;
    for (QWidget* w : QApplication::allWidgets())
        if (auto* v = qobject_cast<TQV_ViewControl*>(w)) views.append(v);
    return views;
}

// The escort goes to the free seat of the table nearest to the guest's seat; with the table
// full it stays on (or returns to) its own seat. A printed ticket keeps it where it is.
void DropPlaceEscort(TQV_Guest* escort, TQV_Seat* guestseat) {
    auto* table = dynamic_cast<TQV_Table*>(guestseat->ETable());
    if (!escort || !table || !escort->CheckTicket()) return;
    TQV_Seat* old = escort->GetSeat();
    if (old) old->removeGuest(escort);
    if (TQV_Seat* next = table->FindNextAvailableSeat(guestseat)) next->SetGuest(escort);
    if (!escort->GetSeat() && old) old->setGuestInternal(escort);
}

// The seat the escort would take when the guest is dropped on target: the nearest seat of the
// table that is free once the guest sits on target and the escort has left its own seat (the
// rule of FindNextAvailableSeat); nullptr when there is none or it would refuse the escort.
const TQV_Seat* DropEscortSeat(const TQV_Seat* target, const TQV_Guest* guest,
                               const TQV_Guest* escort) {
    const auto* table = dynamic_cast<const TQV_Table*>(target->ETable());
    if (!table || !escort || !escort->CheckTicket()) return nullptr;
    const TQV_Seat* best = nullptr;
    float bestdist = 0;
    for (const TQV_Seat* s : table->Seats()) {
        if (s == target) continue;
        const TQV_Guest* on = s->GetGuest();
        if (on && on != escort && on != guest) continue;
        const float d = s->CalcDistance(target);
        if (!best || d <= bestdist) {
            best = s;
            bestdist = d;
        }
    }
    return best && best->CanSeatGuestInteractive(escort) ? best : nullptr;
}

} // namespace

// ---- Drags that begin in the view ---------------------------------------------------------

std::unique_ptr<TPlanDragData> TQV_ViewControl::CreateDragObject() {
    FContextMenuObject = nullptr;
    const TPoint at = GetPoint({FDragStartPos.x(), FDragStartPos.y()});
    if (FDraggedItem.Kind == TDraggedItem::Guest && FDraggedItem.GuestRef &&
        FDraggedItem.GuestRef->GetSeat())
        return TGuestDragObject::CreateWithHotSpot(FDraggedItem.GuestRef, at.X, at.Y);
    if (FDraggedItem.Kind == TDraggedItem::Object && FDraggedItem.Obj) {
        // The grab point: the press point over the object where it was when the drag began
        // (it may have followed the mouse inside the view since).
        const TPoint tl =
            FCurrentOp == opDragging ? FDragStartTopLeft : FDraggedItem.Obj->GetTopLeft();
        return TGroupDragObject::CreateWithHotSpot(FDraggedItem.Obj, at.X - tl.X, at.Y - tl.Y,
                                                   dsRoomEditor);
    }
    return nullptr;
}

bool TQV_ViewControl::LeavesViewport(const QPoint& pt) const {
    const QScrollArea* box = ScrollBox();
    if (!box) return !rect().contains(pt);
    const QRect visible(-mapTo(box->viewport(), QPoint(0, 0)), box->viewport()->size());
    return !visible.contains(pt);
}

void TQV_ViewControl::StartViewDrag() {
    std::unique_ptr<TPlanDragData> data = CreateDragObject();
    const QUuid objguid = FDraggedItem.Kind == TDraggedItem::Object && FDraggedItem.Obj
                              ? FDraggedItem.Obj->EGUID()
                              : QUuid();
    const TPoint start = FDragStartTopLeft;
    FCurrentOp = opNone;
    FDraggedItem.Clear();
    if (!data) return;
    Qt::DropAction result = Qt::IgnoreAction;
    if (FDragRunner) {
        result = FDragRunner(this, std::move(data));
    } else {
        const bool guests = dynamic_cast<TGuestDragObject*>(data.get()) != nullptr;
        QDrag* drag = MakePlanDrag(this, std::move(data));
        result = drag->exec(guests ? kGuestDragActions : Qt::MoveAction | Qt::CopyAction);
        drag->deleteLater();
    }
    ClearDropFeedback();
    if (result != Qt::IgnoreAction || objguid.isNull() || !FObjTree) return;
    // Cancelled: a plan object moved while the mouse was still in the view goes back.
    TQV_Group* room = nullptr;
    TQV_Object* obj = FindDraggedPlanObject(objguid, &room);
    if (!obj || room != FObjTree) return;
    const TPoint now = obj->GetTopLeft();
    if (now == start) return;
    obj->MoveRelative(start.X - now.X, start.Y - now.Y);
    FitSize();
    RepaintRoom();
}

// ---- Qt's drag events ---------------------------------------------------------------------

void TQV_ViewControl::dragEnterEvent(QDragEnterEvent* event) {
    const QMimeData* data = event->mimeData();
    const bool known = dynamic_cast<const TGuestDragObject*>(data) ||
                       dynamic_cast<const TRoleDragObject*>(data) ||
                       dynamic_cast<const TGroupDragObject*>(data);
    if (!known || !FObjTree) {
        event->ignore();
        return;
    }
    // Accepted so that the moves follow; each move decides for its own point.
    const Qt::DropAction action =
        DragOver(data, event->position().toPoint(), event->modifiers(), event->possibleActions());
    event->setDropAction(action == Qt::IgnoreAction ? event->proposedAction() : action);
    event->accept();
}

void TQV_ViewControl::dragMoveEvent(QDragMoveEvent* event) {
    const Qt::DropAction action = DragOver(event->mimeData(), event->position().toPoint(),
                                           event->modifiers(), event->possibleActions());
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
}

void TQV_ViewControl::dragLeaveEvent(QDragLeaveEvent* event) {
    DragLeave();
    event->accept();
}

void TQV_ViewControl::dropEvent(QDropEvent* event) {
    if (RefuseWhileEventBusy()) {
        DragLeave();
        event->ignore();
        return;
    }
    const Qt::DropAction action = DragOver(event->mimeData(), event->position().toPoint(),
                                           event->modifiers(), event->possibleActions());
    if (action == Qt::IgnoreAction ||
        !DragDrop(event->mimeData(), event->position().toPoint(), event->modifiers())) {
        DragLeave();
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
}

// ---- Drag over ------------------------------------------------------------------------------

void TQV_ViewControl::SetDropHighlight(TQV_Object* obj) {
    if (FHighlightObj && FHighlightObj != obj) {
        FHighlightObj->SetHighlighted(false);
        FHighlightObj = nullptr;
        update();
    }
    if (obj && !obj->Highlighted()) {
        obj->SetHighlighted(true);
        update();
    }
    if (obj) FHighlightObj = obj;
}

void TQV_ViewControl::ClearDropFeedback() {
    SetDropHighlight(nullptr);
    if (!FDropEscortImage.isNull() || FDropPreviewRect.Width > 0 || FDropPreviewRect.Height > 0)
        update();
    FDropEscortImage = QImage();
    FDropEscortSeatRect = TGPRect{0, 0, 0, 0};
    FDropPreviewRect = TGPRect{0, 0, 0, 0};
}

void TQV_ViewControl::DragLeave() { ClearDropFeedback(); }

TQV_Object* TQV_ViewControl::FindDraggedPlanObject(const QUuid& guid, TQV_Group** room) const {
    *room = nullptr;
    if (guid.isNull()) return nullptr;
    QList<TQV_Group*> rooms;
    if (FObjTree) rooms.append(FObjTree);
    for (TQV_ViewControl* v : DropViewControls())
        if (v->ObjTree() && !rooms.contains(v->ObjTree())) rooms.append(v->ObjTree());
    for (TQV_Group* r : rooms) {
        TQV_OBjectList all;
        r->SelectObjects(TObjectTypes::All(), all);
        for (TQV_Object* o : all)
            if (o != r && o->EGUID() == guid) {
                *room = r;
                return o;
            }
    }
    return nullptr;
}

Qt::DropAction TQV_ViewControl::DragOver(const QMimeData* source, const QPoint& pt,
                                         Qt::KeyboardModifiers mods, Qt::DropActions possible) {
    if (!FObjTree || !source) return Qt::IgnoreAction;
    const TViewmode mode = ViewMode();

    if (const auto* guests = dynamic_cast<const TGuestDragObject*>(source)) {
        if (mode != vmGuestMode) return Qt::IgnoreAction;
        return GuestDragOver(*guests, pt, mods, possible);
    }

    if (const auto* roles = dynamic_cast<const TRoleDragObject*>(source)) {
        if (mode != vmGuestMode && mode != vmRoomDesigner) return Qt::IgnoreAction;
        TQV_Object* obj = getObjectAt(pt);
        auto* seat = dynamic_cast<TQV_Seat*>(obj);
        SetDropHighlight(seat);
        Q_UNUSED(roles);
        return seat || (obj && obj->IsTable()) ? Qt::CopyAction : Qt::IgnoreAction;
    }

    if (const auto* group = dynamic_cast<const TGroupDragObject*>(source)) {
        if (mode != vmRoomDesigner) return Qt::IgnoreAction;
        if (group->SourceType() != dsTableLibrary && group->SourceType() != dsRoomEditor)
            return Qt::IgnoreAction;
        TQV_Object* obj = group->Group();
        TQV_Group* room = nullptr;
        if (group->SourceType() == dsRoomEditor) obj = FindDraggedPlanObject(group->GroupGUID(), &room);
        if (!obj || DropIsAncestor(obj, FObjTree)) return Qt::IgnoreAction;
        const TPoint at = GetPoint({pt.x(), pt.y()});
        TPoint tl{std::max(0, at.X - group->X()), std::max(0, at.Y - group->Y())};
        if (room == FObjTree) {
            // Back over its own room: the object follows the mouse, snapped at every step.
            const TGPRect before = obj->GetObjectWorldRect();
            const TPoint now = obj->GetTopLeft();
            if (tl != now) {
                obj->MoveRelative(tl.X - now.X, tl.Y - now.Y);
                SnapObject(obj);
                MarkModified();
                InvalidateViewRect(before);
                InvalidateViewRect(obj->GetObjectWorldRect());
            }
            FDropPreviewRect = TGPRect{0, 0, 0, 0};
            return Qt::MoveAction;
        }
        SnapPoint(tl);
        const TGPRect preview{tl.X, tl.Y, obj->EWidth(), obj->EHeight()};
        if (!(preview == FDropPreviewRect)) {
            FDropPreviewRect = preview;
            update();
        }
        return possible.testFlag(Qt::MoveAction) && room ? Qt::MoveAction : Qt::CopyAction;
    }
    return Qt::IgnoreAction;
}

Qt::DropAction TQV_ViewControl::GuestDragOver(const TGuestDragObject& drag, const QPoint& pt,
                                              Qt::KeyboardModifiers mods,
                                              Qt::DropActions possible) {
    const QList<TQV_Guest*> guests = drag.GuestsStillThere(DropEvent());
    TQV_Object* obj = getObjectAt(pt);
    auto* seat = dynamic_cast<TQV_Seat*>(obj);
    TQV_Guest* guest = drag.Count() == 1 && !guests.isEmpty() ? guests.first() : nullptr;
    // A seat that takes nobody (blocked, hidden) or not this guest is not marked as accepting;
    // the refusing cursor shows over it.
    const bool refused = seat && !seat->CanSeatGuestInteractive(guest);
    SetDropHighlight(guests.isEmpty() || refused ? nullptr : seat);
    if (guests.isEmpty()) return Qt::IgnoreAction;

    // The platform's drag picture cannot change in flight: the view shows the guest with the
    // escort beside the mouse while Ctrl is held, and the seat the escort would take.
    const bool escort = guest && guest->Escort() && mods.testFlag(Qt::ControlModifier);
    // The drag object is the drag's own data in this process; only its picture flag changes.
    const_cast<TGuestDragObject&>(drag).SetDragEscort(escort);
    const QImage oldImage = FDropEscortImage;
    const TGPRect oldSeat = FDropEscortSeatRect;
    FDropEscortImage = escort ? drag.DragImage() : QImage();
    FDropEscortPos = pt + QPoint(16, 16);
    FDropEscortSeatRect = TGPRect{0, 0, 0, 0};
    if (escort && seat)
        if (const TQV_Seat* next = DropEscortSeat(seat, guest, guest->Escort()))
            FDropEscortSeatRect = next->GetObjectWorldRect();
    if (escort || !oldImage.isNull() || !(oldSeat == FDropEscortSeatRect)) update();

    // The action chooses the cursor (seat or unseat) where the drag allows it.
    const Qt::DropAction seatAction =
        possible.testFlag(kGuestSeatAction) ? kGuestSeatAction : Qt::MoveAction;
    const Qt::DropAction unseat =
        possible.testFlag(kGuestUnseatAction) ? kGuestUnseatAction : Qt::MoveAction;
    if (seat) return refused ? Qt::IgnoreAction : seatAction;
    if (obj && obj->IsTable()) return seatAction;
    // Beside the tables only a single seated guest is taken: the drop unseats it.
    if (guest && guest->GetSeat() && guest->CheckTicket() && guest->GetSeat()->UserAuthorized())
        return unseat;
    return Qt::IgnoreAction;
}

// ---- Drop -----------------------------------------------------------------------------------

bool TQV_ViewControl::DragDrop(const QMimeData* source, const QPoint& pt,
                               Qt::KeyboardModifiers mods) {
    if (!FObjTree || !source) return false;
    bool done = false;
    if (const auto* guests = dynamic_cast<const TGuestDragObject*>(source)) {
        done = GuestDrop(*guests, pt, mods);
    } else if (const auto* roles = dynamic_cast<const TRoleDragObject*>(source)) {
        const QList<int>& ids = roles->DraggedRoleIds();
        TQV_Object* obj = getObjectAt(pt);
        TRoleConfig* config = CurrentRoleConfig();
        TQV_Role* role = ids.size() == 1 && DropRoleExists(ids.first()) ? config->RoleList()->FindRoleByID(ids.first()) : nullptr;
        if (role && (dynamic_cast<TQV_Seat*>(obj) || dynamic_cast<TQV_Table*>(obj)) &&
            !TDropServerCheck(TDropServerCheck::RoomsOf({FObjTree}), {role}).Refused()) {
            if (auto* table = dynamic_cast<TQV_Table*>(obj)) {
                for (TQV_Seat* s : table->Seats()) {
                    s->SetHighlighted(false);
                    s->SetSeatRole(TSeatRole(ids.first()));
                }
                done = true;
            } else if (auto* seat = dynamic_cast<TQV_Seat*>(obj)) {
                seat->SetHighlighted(false);
                seat->SetSeatRole(TSeatRole(ids.first()));
                done = true;
            }
        }
        if (done) {
            // The seats' reservations are the plan's; guests who no longer fit left their
            // seats above, and the room follows them to the server.
            MarkModified();
            FObjTree->InvalidateViews();
        }
    } else if (const auto* group = dynamic_cast<const TGroupDragObject*>(source)) {
        done = PlanObjectDrop(*group, pt);
    }
    ClearDropFeedback();
    update();
    return done;
}

bool TQV_ViewControl::GuestDrop(const TGuestDragObject& drag, const QPoint& pt,
                                Qt::KeyboardModifiers mods) {
    if (ViewMode() != vmGuestMode) return false;
    QList<TQV_Guest*> guests = drag.GuestsStillThere(DropEvent());
    if (guests.isEmpty()) return false;
    // Ctrl as it is at the drop decides whether the escort goes along.
    const bool escort = mods.testFlag(Qt::ControlModifier);
    // Nobody another user deleted while the drag ran is seated, and nobody in a room gone.
    QList<IQV_RESTObject*> dropped(guests.cbegin(), guests.cend());
    if (TQV_Guest* e = escort && guests.size() == 1 ? guests.first()->Escort() : nullptr) dropped.append(e);
    const TDropServerCheck server(TDropServerCheck::RoomsOf({FObjTree}), dropped);
    if (server.Refused()) return false;
    guests.removeIf([&server](const TQV_Guest* g) { return server.Gone(g); });
    if (guests.isEmpty()) return false;
    const_cast<TGuestDragObject&>(drag).SetDragEscort(escort);
    TQV_Object* obj = getObjectAt(pt);
    auto* seat = dynamic_cast<TQV_Seat*>(obj);
    if (seat) seat->SetHighlighted(false);
    bool done = false;
    if (drag.Count() == 1) {
        TQV_Guest* guest = guests.first();
        if (seat) {
            // Dropped on the seat he has, the guest stays: nothing changes for him.
            const bool there = guest->GetSeat() == seat;
            if (!there) seat->SetGuest(guest);
            done = !there && guest->GetSeat() == seat;
            // The escort follows only a guest the seat has taken.
            if ((done || there) && escort && !server.Gone(guest->Escort())) {
                DropPlaceEscort(guest->Escort(), seat);
                done = true;
            }
        } else if (auto* table = dynamic_cast<TQV_Table*>(obj)) {
            table->SetGuest(guest);
            done = true;
        } else if (TQV_Seat* old = guest->GetSeat();
                   old && guest->CheckTicket() && old->UserAuthorized()) {
            guest->Unseat();
            if (TQV_Guest* e = guest->Escort(); escort && e && !server.Gone(e) && e->GetSeat() && e->CheckTicket())
                e->Unseat();
            done = true;
        }
    } else {
        TQV_Object* target = nullptr;
        if (seat && seat->ETable()) {
            seat->SetGuest(guests.first());
            target = GetOwningTable(seat->ETable());
        } else if (obj && obj->IsTable()) {
            target = GetOwningTable(obj);
        }
        if (target) {
            AutoSeatGuests(target, guests, false, false);
            done = true;
        }
    }
    PlanShell().UpdateGuestTree();
    if (FHost)
        FHost->UpdateGuestScores();
    else
        PlanShell().UpdateGuestScores();
    // A seating changes the event: its counters and commands follow at once.
    if (done) PlanShell().SetEModified(true);
    FObjTree->InvalidateViews();
    return done;
}

bool TQV_ViewControl::PlanObjectDrop(const TGroupDragObject& drag, const QPoint& pt) {
    if (ViewMode() != vmRoomDesigner) return false;
    if (drag.SourceType() != dsTableLibrary && drag.SourceType() != dsRoomEditor) return false;
    TQV_Group* room = nullptr;
    TQV_Object* obj = drag.SourceType() == dsRoomEditor
                          ? FindDraggedPlanObject(drag.GroupGUID(), &room)
                          : drag.Group();
    if (!obj || DropIsAncestor(obj, FObjTree)) return false;
    // Nothing lands in a room, or leaves one, that another user deleted while the drag ran.
    if (TDropServerCheck(TDropServerCheck::RoomsOf({FObjTree, room}), {}).Refused()) return false;
    const TPoint at = GetPoint({pt.x(), pt.y()});
    const TPoint tl{std::max(0, at.X - drag.X()), std::max(0, at.Y - drag.Y())};

    if (room && room != FObjTree) {
        // The same object moves to this room with its guests and metadata; the other room's
        // views let go of it first.
        TQV_Object* parent = obj->EParent();
        if (!parent) return false;
        for (TQV_ViewControl* v : DropViewControls())
            if (v->ObjTree() == room) v->ClearSelection();
        room->ClearSelection();
        std::unique_ptr<TQV_Object> owned = parent->RemoveChild(obj);
        for (TQV_ViewControl* v : DropViewControls())
            if (v->ObjTree() == room) {
                v->PruneObjects();
                v->update();
            }
        FObjTree->AddChild(owned.release());
        // The other room changed once the object is here: its seats moved, none went.
        RoomPlanChanged(room, ViewMode() == vmRoomDesigner);
        room->InvalidateViews();
    } else if (!room) {
        // From the table library: a copy without guests or metadata.
        obj = obj->CreateCopy(FObjTree, false, false);
        if (!obj) return false;
    }
    // A table keeps no number of its own from the drop: it takes the room's numbering (the
    // tables without a name counted in the room's order), which is what the reopened event
    // shows too.
    const TPoint now = obj->GetTopLeft();
    obj->MoveRelative(tl.X - now.X, tl.Y - now.Y);
    MarkModified();
    SnapObject(obj);
    SelectObject(obj, true);
    FitSize();
    RepaintRoom();
    return true;
}

// ---- Feedback -------------------------------------------------------------------------------

void TQV_ViewControl::PaintDropFeedback(QPainter& g) const {
    const double f = Zoom() / 100.0;
    const auto toPixels = [f](const TGPRect& r) {
        return QRectF(r.X * f, r.Y * f, r.Width * f, r.Height * f);
    };
    g.save();
    if (FDropPreviewRect.Width > 0 || FDropPreviewRect.Height > 0) {
        g.setPen(QPen(QColor(0x80, 0, 0), 0, Qt::DashLine));
        g.setBrush(QColor(0x80, 0, 0, 0x20));
        g.drawRect(toPixels(FDropPreviewRect));
    }
    if (FDropEscortSeatRect.Width > 0 || FDropEscortSeatRect.Height > 0) {
        g.setPen(QPen(QColor(0, 0x60, 0xC0), 2, Qt::DashLine));
        g.setBrush(QColor(0, 0x60, 0xC0, 0x30));
        g.drawRect(toPixels(FDropEscortSeatRect).adjusted(-2, -2, 2, 2));
    }
    if (!FDropEscortImage.isNull()) {
        const QRect box(FDropEscortPos, FDropEscortImage.size());
        g.setPen(QColor(0x80, 0x80, 0x80));
        g.setBrush(QColor(0xFF, 0xFF, 0xE8, 0xE0));
        g.drawRect(box.adjusted(-3, -3, 3, 3));
        g.drawImage(box.topLeft(), FDropEscortImage);
    }
    g.restore();
}

} // namespace qv
