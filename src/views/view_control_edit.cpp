// Mouse and keyboard editing of the room view: tools, handles, selection, moving, resizing,
// rotating, drawing, help lines, print areas, keys, grouping and the clipboard commands.

#include "views/view_control.h"

#include "eventdata/data_services.h"
#include "eventdata/room_list.h"
#include "eventdata/user_data.h"
#include "server/rest_object.h"
#include "foundation/checked.h"
#include "foundation/drawing_helpers.h"
#include "plan/room_clipboard.h"
#include "plan/drag_objects.h"
#include "plan/guest.h"
#include "plan/image_object.h"
#include "plan/line_object.h"
#include "plan/object_group.h"
#include "plan/plan_services.h"
#include "plan/plan_xml.h"
#include "plan/room_group.h"
#include "plan/seat.h"
#include "plan/shape_object.h"
#include "plan/table.h"
#include "plan/table_factory.h"
#include "plan/text_object.h"
#include "shell/cursors.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QXmlStreamReader>

#include <cmath>

namespace qv {

// The kinds of object a press selects and drags as a whole.
bool TQV_ViewControl::IsSelectableKind(const TQV_Object* obj) const {
    // Null is allowed and counts as not selectable, so callers can pass the result of a hit test
    // straight in. Chairs are not in the list: PressDesigner replaces a pressed chair by its
    // parent before it asks here.
    if (!obj) return false;
    switch (obj->EObjType()) {
    case qvTable:
    case qvGraphics:
    case qvObjGroup:
    case qvDancefloor:
    case qvShape:
    case qvLabel:
        return true;
    default:
        return false;
    }
}

namespace {

// Relies on the declaration order of THitTestRegion: two runs of values, the corner regions and
// the rotation handles up to htObjPoint, start a rotation. A new region put inside either run
// would become a rotation region too.
bool IsRotationRegion(THitTestRegion r) {
    return (r >= htLT && r <= htLB) || (r >= htLTRotHandle && r <= htObjPoint);
}

// These operations work in the guest view as well. The move and release handlers ask here to let
// them pass the guest branch and reach the code shared with the designers.
bool IsBandOperation(TOperationType op) {
    return op == opZooming || op == opPrintArea || op == opPrintAreaModify;
}

// Turns a hit region into an index for SetCursorIndex: 0 is the default cursor, values from 1000
// up are Qt shapes, and the rest are the program's own cursors. The caller chooses the value of
// unchanged, which comes back for print area edges while print areas are not shown.
int CursorOfRegion(THitTestRegion r, bool printAreas, int unchanged) {
    switch (r) {
    case htLT:
    case htRT:
    case htRB:
    case htLB:
    case htObjPoint:
        return crRotate;
    case htObjArea:
    case htSelArea:
        // Qt's shapes are moved up by 1000 to keep them apart from the program's own indexes.
        // SizeAllCursor is 9 in Qt, so 1009 is returned and SetCursorIndex takes the 1000 off
        // again.
        return int(Qt::SizeAllCursor) + 1000;
    case htLTHandle:
    case htRBHandle:
        return crTLRBSize;
    case htRTHandle:
    case htLBHandle:
        return crTRLBSize;
    case htLHandle:
    case htRHandle:
    case htVertHelpLine:
        return crLRSize;
    case htTHandle:
    case htBHandle:
    case htHorzHelpLine:
        return crTBSize;
    case htP1Handle:
    case htP2Handle:
        return crCross;
    case htPrintAreaLeft:
    case htPrintAreaRight:
        return printAreas ? int(crLRSize) : unchanged;
    case htPrintAreaTop:
    case htPrintAreaBottom:
        return printAreas ? int(crTBSize) : unchanged;
    default:
        // The rotation handles and their cursors are numbered in parallel, one apart, so the
        // region value less one is the cursor index. The rotating branch of MoveWithButton uses
        // the same arithmetic; reordering either list breaks both places.
        if (r >= htLTRotHandle && r <= htBRotHandle) return int(r) - 1;
        return 0; // default cursor
    }
}

} // namespace

// ---- Cursors, repaint, modified ----------------------------------------------------------------

void TQV_ViewControl::SetCursorIndex(int index) {
    if (index == 0)
        SetDefaultCursor();
    else if (index >= 1000)
        setCursor(Qt::CursorShape(index - 1000));
    else
        setCursor(ScreenCursor(index));
}

void TQV_ViewControl::SetSizeAllCursor() {
    setCursor(Qt::SizeAllCursor);
}

void TQV_ViewControl::SetDefaultCursor() {
    unsetCursor();
}

// Stores the tool and shows its cursor, nothing more: a running operation and the selection stay
// as they are.
void TQV_ViewControl::SetCurrentEditMode(TRoomEditMode mode) {
    FCurrentEditMode = mode;
    switch (mode) {
    case remSelect:
        SetDefaultCursor();
        break;
    case remLine:
        SetCursorIndex(crLine);
        break;
    case remRect:
    case remRoundRect:
        SetCursorIndex(crRect);
        break;
    case remOval:
        SetCursorIndex(crOval);
        break;
    case remText:
    case remLabel:
        setCursor(Qt::IBeamCursor);
        break;
    case remImage:
        SetCursorIndex(crImage);
        break;
    case remZoomObj:
        SetCursorIndex(crZoom);
        break;
    case remZoomRect:
        SetCursorIndex(crZoomPlus);
        break;
    case remPrintArea:
        SetCursorIndex(crPrintArea);
        break;
    case remPanning:
    case remPanningTemp:
        SetSizeAllCursor();
        break;
    }
}

// The cached views of the tree are invalidated before the widget is asked to repaint. update()
// only schedules the paint event, so several calls in a row cost one repaint.
void TQV_ViewControl::RepaintRoom() {
    if (FObjTree) FObjTree->InvalidateViews();
    update();
}

// Edits that change the plan end here. The second argument tells the listener whether the change
// was made in the room designer or in another view mode.
void TQV_ViewControl::MarkModified() {
    PlanShell().SetEModified(true);
    RoomPlanChanged(FObjTree, ViewMode() == vmRoomDesigner);
}

// ---- Selection ---------------------------------------------------------------------------------

void TQV_ViewControl::SelectObject(TQV_Object* obj, bool exclusive) {
    // The view's list and the tree's own selection are changed together, between the two signals,
    // so a listener to SelectionChanging still sees the old selection. A null object with
    // exclusive set empties the selection. Both signals are sent even if the result is the same.
    emit SelectionChanging();
    if (exclusive) {
        if (FObjTree) FObjTree->ClearSelection();
        FSelection.clear();
    }
    if (obj) {
        // Appending keeps the order in which objects were picked. Tab stepping relies on it, as it
        // goes on from the last entry.
        FSelection.append(obj);
        if (FObjTree) FObjTree->SelectObject(obj);
    }
    RepaintRoom();
    emit SelectionChanged();
}

void TQV_ViewControl::DeselectObject(TQV_Object* obj) {
    // The changing signal is sent only if the object is in the list, but the changed signal at the
    // end is sent in either case.
    if (FSelection.contains(obj)) emit SelectionChanging();
    FSelection.removeOne(obj);
    if (FObjTree && obj) FObjTree->DeselectObject(obj);
    RepaintRoom();
    emit SelectionChanged();
}

// Resets the flag on each object itself instead of going through the tree, and does not repaint.
// With nothing selected it sends no signal at all.
void TQV_ViewControl::ClearSelection() {
    if (!FSelection.isEmpty()) emit SelectionChanging();
    for (qsizetype i = FSelection.size() - 1; i >= 0; --i)
        FSelection[i]->SetSelected(false);
    if (FSelection.isEmpty()) return;
    FSelection.clear();
    emit SelectionChanged();
}

// Takes a pixel rectangle from a selection band. Its width and height may be negative, since the
// band runs from the press point to the release point: dragging left from x 100 to 60 gives a
// width of -40, which is why the rectangle is normalised after the conversion.
void TQV_ViewControl::SelectObjectsInRect(const QRect& selrect, bool exclusive) {
    if (!FObjTree || Zoom() <= 0) return;
    TGPPointF tl = PixelToViewF(selrect.topLeft());
    TGPPointF sz = PixelToViewF(QPointF(selrect.width(), selrect.height()));
    const TGPRectF r = NormalizeRectF({tl.X, tl.Y, sz.X, sz.Y});
    if (exclusive) SelectObject(nullptr, true);
    // The room compares whole units; the band's edges are taken outward so that an object
    // touching the band's edge counts as inside.
    const qint32 l = qint32(std::floor(r.X)), t = qint32(std::floor(r.Y));
    // The far edge is rounded up first and the size is then taken from the rounded edges. With X
    // 10.4 and Width 5.2 the left is 10, the right edge 15.6 becomes 16, and the width is 6.
    const TGPRect rect{l, t, qint32(std::ceil(r.X + r.Width)) - l,
                       qint32(std::ceil(r.Y + r.Height)) - t};
    // The hits are collected first and selected afterwards, one by one without exclusive, so they
    // add to whatever selection was kept.
    TQV_OBjectList found;
    FObjTree->SelectObjectsInRect(rect, &found);
    for (TQV_Object* obj : found)
        SelectObject(obj, false);
}

// Steps among the siblings of the object selected last and wraps to the first child after the last
// one. With no selection it starts at the first child of the room; a parent without children
// leaves the selection alone.
void TQV_ViewControl::SelectNextObject(bool exclusive) {
    if (!FObjTree) return;
    TQV_Object* ref = FSelection.isEmpty() ? nullptr : FSelection.last();
    TQV_Object* parent = ref && ref->EParent() ? ref->EParent() : FObjTree;
    TQV_Object* next = ref ? parent->GetNextChild(ref) : nullptr;
    if (!next) next = parent->GetFirstChild();
    if (next) SelectObject(next, exclusive);
}

// The mirror of SelectNextObject: it wraps from the first sibling to the last and, with no
// selection, starts at the room's last child.
void TQV_ViewControl::SelectPreviousObject(bool exclusive) {
    if (!FObjTree) return;
    TQV_Object* ref = FSelection.isEmpty() ? nullptr : FSelection.last();
    TQV_Object* parent = ref && ref->EParent() ? ref->EParent() : FObjTree;
    TQV_Object* prev = ref ? parent->GetPreviousChild(ref) : nullptr;
    if (!prev) prev = parent->GetLastChild();
    if (prev) SelectObject(prev, exclusive);
}

// The distances are in plan units, not pixels, so an arrow key moves an object equally far at each
// zoom. The plan is marked modified only if something was selected. The size is not refitted here;
// keyReleaseEvent does that when the arrow key is let go.
void TQV_ViewControl::MoveSelection(qint32 dx, qint32 dy) {
    const TQV_OBjectList objs = SelectedObjects();
    for (TQV_Object* obj : objs) obj->MoveRelative(dx, dy);
    if (!objs.isEmpty()) MarkModified();
    RepaintRoom();
}

// ---- Mouse press -------------------------------------------------------------------------------

void TQV_ViewControl::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept(); // the second press of a double click is ignored
}

void TQV_ViewControl::mousePressEvent(QMouseEvent* event) {
    FKeyModifiers = event->modifiers();
    SetBlinkObject(nullptr);
    setFocus(Qt::MouseFocusReason);
    const QPoint pt = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        // A right press changes neither tool nor selection. It only notes which print area's
        // handle lies under the pointer, with -1 for none.
        FContextPrintArea = -1;
        if (FViewOptions.Contains(voPrintAreas)) {
            const TViewHit hit = HitTestView(pt);
            if (hit.Region == htPrintAreaHandle) FContextPrintArea = hit.PrintArea;
        }
        return;
    }
    if (event->button() != Qt::LeftButton || !FObjTree) return;
    PressLeft(pt, event->modifiers());
}

// Without Shift a click replaces the selection, with Shift it adds to it. The comparison with
// remZoomObj relies on the order of TRoomEditMode: the zoom, print area and panning tools come
// after the drawing tools and behave alike in each view mode.
void TQV_ViewControl::PressLeft(const QPoint& pt, Qt::KeyboardModifiers mods) {
    const bool exclusive = !mods.testFlag(Qt::ShiftModifier);
    if (ViewMode() == vmGuestMode || FCurrentEditMode >= remZoomObj)
        PressGuestOrTool(pt, mods, exclusive);
    else
        PressDesigner(pt, mods, exclusive);
}

// Shared by the guest view and the designers. Callers pass a hit from htPrintAreaLeft to
// htPrintAreaHandle, so the default branch stands for the icon handle. The area is remembered by
// its index, which MoveWithButton checks against the list again before use.
void TQV_ViewControl::StartPrintAreaModify(const TViewHit& hit) {
    FDraggedItem.Clear();
    FDraggedItem.Kind = TDraggedItem::PrintArea;
    FDraggedItem.Index = hit.PrintArea;
    FCurrentOp = opPrintAreaModify;
    switch (hit.Region) {
    case htPrintAreaLeft:
    case htPrintAreaRight:
        FPrintAreaHandle = hit.Region == htPrintAreaLeft ? pahLeft : pahRight;
        SetCursorIndex(crLRSize);
        break;
    case htPrintAreaTop:
    case htPrintAreaBottom:
        FPrintAreaHandle = hit.Region == htPrintAreaTop ? pahTop : pahBottom;
        SetCursorIndex(crTBSize);
        break;
    default:
        FPrintAreaHandle = pahIcon;
        if (ViewMode() == vmRoomDesigner) SetCursorIndex(crTBSize);
        break;
    }
}

void TQV_ViewControl::PressGuestOrTool(const QPoint& pt, Qt::KeyboardModifiers mods,
                                       bool exclusive) {
    // Kept for the release, where the object zoom works on the object that was under the press.
    FLastClickedObj = getObjectAt(pt);
    // Shift with the select tool pans for a while instead of selecting, and the host is told so
    // that its tool display can follow. The switch below then starts the pan with this same press.
    if (FCurrentEditMode == remSelect && mods.testFlag(Qt::ShiftModifier)) {
        FCurrentEditMode = remPanningTemp;
        if (FHost) FHost->MarkPanningTool(true);
    }
    switch (FCurrentEditMode) {
    case remPanning:
    case remPanningTemp:
        PanPress(pt);
        return;
    case remZoomObj:
        // Nothing is zoomed yet. Release does it, using the object remembered above.
        FCurrentOp = opZoomObject;
        return;
    case remPrintArea:
        FSelectionStartPt = pt;
        FSelectionRect = QRect(pt.x(), pt.y(), 0, 0);
        FCurrentOp = opPrintArea;
        SetCursorIndex(crPrintArea);
        return;
    case remZoomRect:
        FSelectionStartPt = pt;
        FSelectionRect = QRect(pt.x(), pt.y(), 0, 0);
        FCurrentOp = opZooming;
        // Ctrl only sets the starting direction. Each mouse move reads it again, and pressing or
        // releasing the Ctrl key changes it too, so the direction at release counts.
        FZoomMode = mods.testFlag(Qt::ControlModifier) ? zmZoomOut : zmZoomIn;
        SetCursorIndex(FZoomMode == zmZoomOut ? crZoomMinus : crZoomPlus);
        return;
    default:
        break;
    }
    TQV_Object* obj = FLastClickedObj;
    // A press on a seat ends here whether or not it can start a drag. Dragging needs a guest on
    // the seat, a passed CheckTicket and the right to change the seating.
    if (auto* seat = dynamic_cast<TQV_Seat*>(obj)) {
        TQV_Guest* guest = seat->GetGuest();
        if (guest && guest->CheckTicket() &&
            IsCurrentUserAuthorized(QStringLiteral("Auth_seating_modify"))) {
            FDraggedItem.Clear();
            FDraggedItem.Kind = TDraggedItem::Guest;
            FDraggedItem.GuestRef = guest;
            // This is only a possible drag. If the button is released before the pointer has moved
            // far enough, Release treats the press as a click and has the host select the guest.
            FCurrentOp = opStartDrag;
            FDragStartPos = pt;
        }
        return;
    }
    // Labels are the one kind that can be selected here: Ctrl takes a label out of the selection,
    // otherwise it is selected alone or, with Shift, added.
    if (obj && obj->EObjType() == qvLabel) {
        if (mods.testFlag(Qt::ControlModifier))
            DeselectObject(obj);
        else
            SelectObject(obj, exclusive);
        return;
    }
    if (FCurrentEditMode == remSelect && FViewOptions.Contains(voPrintAreas)) {
        const TViewHit hit = HitTestView(pt);
        if (hit.Region >= htPrintAreaLeft && hit.Region <= htPrintAreaHandle)
            StartPrintAreaModify(hit);
    }
}

// Tries what can be grabbed in the select tool, in order: handles of selected objects, help lines,
// print areas. True means the press is used up; false lets PressDesigner go on with selecting.
bool TQV_ViewControl::PressSelectHandles(const QPoint& pt, Qt::KeyboardModifiers mods,
                                         bool exclusive) {
    Q_UNUSED(mods);
    Q_UNUSED(exclusive);
    const TViewHit hit = HitTestView(pt);
    if (SelectionCount() > 0 && hit.Object) {
        TQV_Object* obj = hit.Object;
        if (IsRotationRegion(hit.Region)) {
            FRotationCenter = obj->GetCenterPt();
            // The angle the object has now is kept as an offset, because the move handler works
            // out a new absolute angle from the press rather than adding small steps.
            FAngleOffset = float(obj->GetAngle());
            // Measured from the press point, so that the first move does not jump by the
            // distance between the pointer and the handle's centre.
            const TGPPointF hp = PixelToViewF(pt);
            FStartAngle = AngleBetweenPoints(QPointF(FRotationCenter.X, FRotationCenter.Y),
                                             QPointF(hp.X, hp.Y));
            FSizingHandle = hit.Region;
            FEditObject = obj;
            // Opens the edit that ApplyEditTransform closes in ReleaseDesigner, so it has to come
            // before the first SetAngle or resize call.
            obj->PrepareEditTransform();
            FCurrentOp = opRotating;
            SelectObject(obj, true);
            return true;
        }
        if (hit.Region >= htLTHandle && hit.Region <= htBHandle) {
            // Pixels become plan units by times 100 over the zoom percentage: pixel 30 at zoom 50
            // is unit 60. CheckedMul guards the product before the division brings it back down.
            FSizingStartPt = {CheckedMul(pt.x(), 100) / Zoom(), CheckedMul(pt.y(), 100) / Zoom()};
            FEditObject = obj;
            FSizingHandle = hit.Region;
            obj->PrepareEditTransform();
            FCurrentOp = opSizing;
            SelectObject(obj, true);
            return true;
        }
        // A line's end points are set directly during the move, so no edit transform is prepared
        // here.
        if (hit.Region == htP1Handle || hit.Region == htP2Handle) {
            FEditObject = obj;
            FSizingHandle = hit.Region;
            FCurrentOp = opLineSizing;
            return true;
        }
        // The drag is set up but false is returned on purpose: PressDesigner still handles the
        // click's effect on the selection. As the operation is no longer opNone, its own drag
        // setup at the end is skipped.
        if (hit.Region == htSelArea) {
            FDraggedItem.Clear();
            FDraggedItem.Kind = TDraggedItem::Object;
            FDraggedItem.Obj = obj;
            FCurrentOp = opStartDrag;
            FDragStartPos = FLastDragPos = pt;
            return false;
        }
    }
    if (hit.Region == htHorzHelpLine || hit.Region == htVertHelpLine) {
        FDraggedItem.Clear();
        FDraggedItem.Kind = TDraggedItem::HelpLine;
        FDraggedItem.Index = hit.HelpLine;
        FCurrentOp = opHelpLineDrag;
        SetCursorIndex(hit.Region == htHorzHelpLine ? crTBSize : crLRSize);
        return true;
    }
    if (FViewOptions.Contains(voPrintAreas) && hit.Region >= htPrintAreaLeft &&
        hit.Region <= htPrintAreaHandle) {
        StartPrintAreaModify(hit);
        return true;
    }
    return false;
}

TQV_Object* TQV_ViewControl::NewImageObject(const TPoint& at, const QString& path) {
    return new TQV_ImageObject({at.X, at.Y, 0, 0}, path);
}

// Makes a shape of zero size at the given point, which the caller has already snapped;
// MoveWithButton then stretches it. The shape has no parent yet, so the caller must add it to the
// tree.
TQV_Object* TQV_ViewControl::NewShape(const TPoint& at) {
    const TGPRect r{at.X, at.Y, 0, 0};
    // The shell's setting picks between the general shape class and a class per form. Lines are
    // always TQV_LineObject.
    const bool newShapes = PlanShell().UseNewShapes();
    switch (FCurrentEditMode) {
    case remLine:
        return new TQV_LineObject(at.X, at.Y, at.X, at.Y, FCurrentLineColor, FCurrentLineWidth);
    case remRect:
        if (newShapes)
            return new TQV_ShapeObject(nullptr, shdtRect, r, FCurrentLineColor, FCurrentFillColor,
                                       FCurrentLineWidth);
        return new TQV_RectObject(r, FCurrentLineColor, FCurrentFillColor, FCurrentLineWidth);
    case remRoundRect:
        if (newShapes)
            return new TQV_ShapeObject(nullptr, shdtRoundRect, r, FCurrentLineColor,
                                       FCurrentFillColor, FCurrentLineWidth);
        return new TQV_RRectObject(r, FCurrentLineColor, FCurrentFillColor, FCurrentLineWidth);
    default:
        if (newShapes)
            return new TQV_ShapeObject(nullptr, shdtEllipse, r, FCurrentLineColor,
                                       FCurrentFillColor, FCurrentLineWidth);
        return new TQV_OvalObject(r, FCurrentLineColor, FCurrentFillColor, FCurrentLineWidth);
    }
}

// For texts and images, which are complete at the press and need no drag. Clearing the edit object
// and the operation keeps the release that follows from treating the object as one still being
// drawn.
void TQV_ViewControl::FinishNewObject(TQV_Object* obj) {
    FObjTree->AddChild(obj);
    SelectObject(obj, true);
    FEditObject = nullptr;
    FCurrentOp = opNone;
    MarkModified();
    FitSize();
    RepaintRoom();
}

void TQV_ViewControl::PressDesigner(const QPoint& pt, Qt::KeyboardModifiers mods,
                                    bool exclusive) {
    // The exclusive flag is handed on to the hit test, so Shift can influence which object is
    // found.
    TQV_Object* obj = GetDesignObjectAt(pt, exclusive);
    // A chair is not edited by itself here: a press on it counts as a press on its parent.
    if (obj && obj->EObjType() == qvChair) obj = obj->EParent();
    FLastClickedObj = obj;
    // An operation left at opDragging would block the drag setup at the end of this method, which
    // requires opNone.
    if (FCurrentOp == opDragging) FCurrentOp = opNone;
    const TPoint viewpt{CheckedMul(pt.x(), 100) / Zoom(), CheckedMul(pt.y(), 100) / Zoom()};
    switch (FCurrentEditMode) {
    case remSelect:
        if (PressSelectHandles(pt, mods, exclusive)) return;
        if (IsSelectableKind(obj)) {
            if (mods.testFlag(Qt::ControlModifier))
                DeselectObject(obj);
            else
                SelectObject(obj, exclusive);
        } else {
            // Shift on an empty spot keeps the current selection, and the band then adds to it.
            if (exclusive) SelectObject(nullptr, true);
            RepaintRoom();
            FSelectionStartPt = pt;
            FSelectionRect = QRect(pt.x(), pt.y(), 0, 0);
            FCurrentOp = opSelecting;
        }
        break;
    case remText:
        if (ViewMode() != vmTableDesigner) {
            TPoint p = viewpt;
            // The text starts at the snapped press point. If the host's dialog is cancelled or the
            // text is empty, no object is made.
            SnapPoint(p);
            TNewTextRequest req;
            if (FHost && FHost->EditNewText(req) && !req.Text.isEmpty()) {
                FinishNewObject(new TQV_TextObject(p.X, p.Y, req.Text, req.FontName, req.FontSize,
                                                   req.FontStyle, req.Color, req.Alignment));
                return;
            }
            break;
        }
        // A text area of the table designer is drawn like a shape.
        [[fallthrough]];
    case remLine:
    case remRect:
    case remRoundRect:
    case remOval: {
        TPoint p = viewpt;
        SnapPoint(p);
        TQV_Object* shape = NewShape(p);
        // The shape joins the tree at once, so it is painted while it grows, but it is not
        // selected. ReleaseDesigner recognises a shape still being drawn by exactly that.
        FObjTree->AddChild(shape);
        FEditObject = shape;
        FCurrentOp = opDrawing;
        break;
    }
    case remImage: {
        TPoint p = viewpt;
        SnapPoint(p);
        QString path;
        if (FHost && FHost->SelectImagePath(path) && !path.isEmpty()) {
            FinishNewObject(NewImageObject(p, path));
            return;
        }
        break;
    }
    default:
        break;
    }
    // Reached with opNone when a selectable object was pressed away from any handle. The press may
    // turn into a drag, which mouseMoveEvent decides by distance.
    if (FCurrentOp == opNone && IsSelectableKind(FLastClickedObj)) {
        FDraggedItem.Clear();
        FDraggedItem.Kind = TDraggedItem::Object;
        FDraggedItem.Obj = FLastClickedObj;
        FCurrentOp = opStartDrag;
        FDragStartPos = FLastDragPos = pt;
    }
}

// ---- Mouse move --------------------------------------------------------------------------------

void TQV_ViewControl::mouseMoveEvent(QMouseEvent* event) {
    FKeyModifiers = event->modifiers();
    if (!FObjTree) return;
    const QPoint pt = event->position().toPoint();
    const bool left = event->buttons().testFlag(Qt::LeftButton);
    // A press becomes a drag once the pointer is 5 pixels away along either axis. From (100, 100)
    // a move to (104, 103) is still a click, while (105, 100) starts dragging.
    if (FCurrentOp == opStartDrag) {
        if (std::abs(FDragStartPos.x() - pt.x()) >= 5 || std::abs(FDragStartPos.y() - pt.y()) >= 5) {
            // From here on the press no longer counts as a click on an object.
            FLastClickedObj = nullptr;
            FCurrentOp = opDragging;
            FContextMenuObject = nullptr;
            if (FDraggedItem.Kind == TDraggedItem::Guest) {
                StartViewDrag(); // a seated guest leaves its seat by drag and drop
                return;
            }
            if (FDraggedItem.Kind == TDraggedItem::Object && FDraggedItem.Obj &&
                ViewMode() == vmTableDesigner && event->modifiers().testFlag(Qt::ControlModifier) &&
                FSelection.size() <= 1 && FDraggedItem.Obj->EParent()) {
                // Ctrl drags a copy; the pressed object stays where it is.
                TQV_Object* copy =
                    FDraggedItem.Obj->CreateCopy(FDraggedItem.Obj->EParent(), false, false);
                // If no copy could be made, the drag goes on with the pressed object itself.
                if (copy) {
                    FDraggedItem.Obj = copy;
                    SelectObject(copy, true);
                }
            }
            // Read after the possible switch to the copy, so that the position belongs to the
            // object really being dragged.
            if (FDraggedItem.Kind == TDraggedItem::Object && FDraggedItem.Obj)
                FDragStartTopLeft = FDraggedItem.Obj->GetTopLeft();
        }
        // The move that passes the threshold does not shift the object. FLastDragPos is still the
        // press point, so the next move makes up the whole distance and the 5 pixels are not lost.
        return;
    }
    // The button must still be down; a move without it must not pull the object along.
    if (FCurrentOp == opDragging && left && FDraggedItem.Kind == TDraggedItem::Object) {
        // Inside the view the object follows the mouse; an object of the room itself taken
        // out of the view continues as a drag that other room views can take.
        if (ViewMode() == vmRoomDesigner && LeavesViewport(pt) && FDraggedItem.Obj &&
            FDraggedItem.Obj->EParent() == FObjTree &&
            FDraggedItem.Obj->EObjType() != qvLabel) {
            StartViewDrag();
            return;
        }
        MoveDraggedObject(pt);
        return;
    }
    if (FCurrentEditMode == remPanning || FCurrentEditMode == remPanningTemp) {
        PanMove(pt, event->modifiers());
        return;
    }
    // Without a band operation the guest view only adapts the cursor over print area edges, and
    // only while print areas are shown.
    if (ViewMode() == vmGuestMode && !IsBandOperation(FCurrentOp)) {
        if (FViewOptions.Contains(voPrintAreas)) {
            const THitTestRegion r = HitTestView(pt).Region;
            if (r == htPrintAreaLeft || r == htPrintAreaRight)
                SetCursorIndex(crLRSize);
            else if (r == htPrintAreaTop || r == htPrintAreaBottom)
                SetCursorIndex(crTBSize);
            else
                SetDefaultCursor();
        }
        return;
    }
    if (!left)
        MoveCursorFeedback(pt);
    else
        MoveWithButton(pt, event->modifiers());
}

void TQV_ViewControl::MoveCursorFeedback(const QPoint& pt) {
    switch (FCurrentEditMode) {
    case remSelect: {
        const TViewHit hit = HitTestView(pt);
        THitTestRegion r = hit.Region;
        // On a turned graphic or shape the handles point elsewhere than their names say, so the
        // region is turned by the object's angle to get a resize cursor for the direction seen on
        // screen.
        if (hit.Object && (hit.Object->EObjType() == qvGraphics || hit.Object->EObjType() == qvShape))
            r = RotateHitRegion(r, float(hit.Object->GetAngle()));
        // The -1 stands for leaving the cursor as it is and is filtered out on the next line.
        const int c = CursorOfRegion(r, FViewOptions.Contains(voPrintAreas), -1);
        if (c >= 0) SetCursorIndex(c);
        break;
    }
    case remLine:
        SetCursorIndex(crLine);
        break;
    case remRect:
        SetCursorIndex(crRect);
        break;
    case remRoundRect:
        SetCursorIndex(crRRect);
        break;
    case remOval:
        SetCursorIndex(crOval);
        break;
    default:
        break;
    }
}

void TQV_ViewControl::MoveDraggedObject(const QPoint& pt) {
    TQV_Object* obj = FDraggedItem.Obj;
    if (!obj || Zoom() <= 0) return;
    // The step counts from the last position that had an effect. At a high zoom one pixel can be
    // less than a unit: at 400 percent it is 0.25. If the step comes out as zero, FLastDragPos
    // stays put and the pixels add up until they make a unit.
    const TPoint step = ScreenToView({pt.x() - FLastDragPos.x(), pt.y() - FLastDragPos.y()});
    QPoint at = pt;
    if ((step.X != 0 || step.Y != 0) && ViewMode() == vmTableDesigner && FSelection.size() > 1 &&
        FSelection.contains(obj)) {
        // The selected objects move together, snapped by their common top-left.
        std::unique_ptr<TQV_DragObjectList> list = TQV_DragObjectList::CreateFromList(FSelection);
        // First the whole list follows the mouse, then its common corner is snapped and the list
        // is moved there. Snapping each object alone would change the distances between them.
        list->MoveRelative(step.X, step.Y);
        const TPoint old = list->ETopLeft();
        TPoint snapped = old;
        SnapPoint(snapped);
        list->MoveAbsolute(snapped.X, snapped.Y);
        const TPoint now = list->ETopLeft();
        // The shift caused by snapping is carried over to the remembered mouse position, in
        // pixels. At zoom 50, snapping from 103 to 100 gives 50 - 51 = -1 pixel, so the next step
        // starts one pixel earlier and regains what snapping took.
        at += QPoint(CheckedMul(now.X, Zoom()) / 100 - CheckedMul(old.X, Zoom()) / 100,
                     CheckedMul(now.Y, Zoom()) / 100 - CheckedMul(old.Y, Zoom()) / 100);
        FLastDragPos = at;
        MarkModified();
        update();
        return;
    }
    if (step.X != 0 || step.Y != 0) {
        // The rectangle before the move is needed as well as the one after it, so that the old
        // place is repainted too.
        const TGPRect before = obj->GetObjectWorldRect();
        obj->MoveRelative(step.X, step.Y);
        MarkModified();
        const TPoint old = obj->GetTopLeft();
        SnapObject(obj);
        const TPoint now = obj->GetTopLeft();
        // Same correction as for several objects. Without it a slow drag could stick: each small
        // step would be snapped back and forgotten, and the object would never reach the next snap
        // position.
        at += QPoint(CheckedMul(now.X, Zoom()) / 100 - CheckedMul(old.X, Zoom()) / 100,
                     CheckedMul(now.Y, Zoom()) / 100 - CheckedMul(old.Y, Zoom()) / 100);
        InvalidateViewRect(before);
        InvalidateViewRect(obj->GetObjectWorldRect());
        FLastDragPos = at;
    }
    update();
}

void TQV_ViewControl::MoveWithButton(const QPoint& pt, Qt::KeyboardModifiers mods) {
    const qint32 zoom = Zoom();
    if (zoom <= 0) return;
    switch (FCurrentOp) {
    case opRotating: {
        if (!FEditObject) return;
        const TGPPointF p = PixelToViewF(pt);
        // The new angle is the pointer's angle less the angle at the press plus the object's angle
        // then. An object at 30 degrees, pressed at 90 and dragged to 120, gets 120 - 90 + 30 =
        // 60.
        float angle = AngleBetweenPoints(QPointF(FRotationCenter.X, FRotationCenter.Y),
                                         QPointF(p.X, p.Y)) -
                      FStartAngle + FAngleOffset;
        // Brings the angle into one turn: -30 becomes 330 and 370 becomes 10.
        while (angle < 0)
            angle += 360;
        while (angle >= 360)
            angle -= 360;
        const qint32 a = RoundToInt32(angle);
        // Moves within the same whole degree change nothing, so they cause neither a new transform
        // nor a repaint.
        if (a != FEditObject->GetAngle()) {
            FEditObject->SetAngle(a);
            const THitTestRegion r = RotateHitRegion(FSizingHandle, float(a));
            SetCursorIndex(r >= htLTRotHandle && r <= htBRotHandle ? int(r) - 1 : int(crRotate));
            update();
        }
        return;
    }
    case opHelpLineDrag: {
        THelpLines* lines = HelpLines();
        // The line is known only by its index, so the list is checked again on each move in case
        // it has become shorter or is gone.
        if (FDraggedItem.Kind != TDraggedItem::HelpLine || !lines ||
            FDraggedItem.Index >= lines->Count())
            return;
        THelpLineItem& hl = lines->Items(FDraggedItem.Index);
        const TGPPointF p = PixelToViewF(pt);
        // Invalidated before and after the change, so both the old and the new position are
        // redrawn.
        InvalidateHelpLine(hl);
        // A horizontal line is placed by its Y value, a vertical one by its X value. Movement
        // along the line itself has no effect.
        if (hl.HelpLineType == hlHorz) {
            hl.Position = p.Y;
            SetCursorIndex(crTBSize);
        } else {
            hl.Position = p.X;
            SetCursorIndex(crLRSize);
        }
        InvalidateHelpLine(hl);
        return;
    }
    case opPrintAreaModify: {
        TPrintAreas* areas = printAreas();
        if (FDraggedItem.Kind != TDraggedItem::PrintArea || !areas ||
            FDraggedItem.Index >= areas->Count())
            return;
        TPrintAreaItem& pa = areas->GetItems(FDraggedItem.Index);
        if (FPrintAreaHandle == pahLeft || FPrintAreaHandle == pahRight)
            SetCursorIndex(crLRSize);
        else if (FPrintAreaHandle != pahIcon)
            SetCursorIndex(crTBSize);
        InvalidatePrintArea(pa);
        // The handle stored at the press decides which part of the area follows the pointer.
        pa.SetPrintAreaPos(FPrintAreaHandle, PixelToViewF(pt));
        InvalidatePrintArea(pa);
        return;
    }
    case opSizing: {
        if (!FEditObject) return;
        TPoint p{CheckedMul(pt.x(), 100) / zoom, CheckedMul(pt.y(), 100) / zoom};
        SnapPoint(p);
        // The step since the last accepted position, not since the press.
        qint32 dx = CheckedSub(p.X, FSizingStartPt.X), dy = CheckedSub(p.Y, FSizingStartPt.Y);
        const float angle = float(FEditObject->GetAngle());
        if (FEditObject->CanResizeRotated() && angle != 0) {
            // Turns the mouse step back into the object's own axes. For an object turned by 90
            // degrees, a drag of (0, 10) straight down becomes (10, 0), a change of its width.
            const QPointF d = QTransform().rotate(-angle).map(QPointF(dx, dy));
            dx = RoundToInt32(d.x());
            dy = RoundToInt32(d.y());
        }
        TTransformFlags flags;
        if (mods.testFlag(Qt::ShiftModifier)) flags.Include(tfSizeAspect);
        // Alt is kept for the symmetric resize, but most window managers take Alt+drag, so
        // Ctrl does the same.
        if (mods.testFlag(Qt::AltModifier) || mods.testFlag(Qt::ControlModifier))
            flags.Include(tfSizeSymmetric);
        // The flags are replaced on each move and must be set before the resize call below, so
        // pressing or releasing Shift, Alt or Ctrl takes effect in the middle of a drag.
        FEditObject->SetTransformFlags(flags);
        bool accepted = false;
        // The handle was recorded as seen on screen. Turning it back by the object's angle gives
        // the side or corner of the unturned object to resize.
        switch (RotateHitRegion(FSizingHandle, -angle)) {
        case htLTHandle:
            accepted = FEditObject->TopLeftResize(dx, dy);
            break;
        case htRTHandle:
            accepted = FEditObject->TopRightResize(dx, dy);
            break;
        case htRBHandle:
            accepted = FEditObject->BottomRightResize(dx, dy);
            break;
        case htLBHandle:
            accepted = FEditObject->BottomLeftResize(dx, dy);
            break;
        case htLHandle:
            // The side handles change one dimension only, so the other part of the step is passed
            // as zero.
            accepted = FEditObject->LeftResize(dx, 0);
            break;
        case htRHandle:
            accepted = FEditObject->RightResize(dx, 0);
            break;
        case htTHandle:
            accepted = FEditObject->TopResize(0, dy);
            break;
        case htBHandle:
            accepted = FEditObject->BottomResize(0, dy);
            break;
        default:
            break;
        }
        // A refused step leaves the start point alone. The next move then offers the whole
        // distance since the last accepted position, so no movement is lost when the object turns
        // down a size.
        if (accepted) FSizingStartPt = p;
        update();
        return;
    }
    case opLineSizing: {
        auto* line = dynamic_cast<TQV_LineObject*>(FEditObject);
        if (!line) return;
        TGPPointF p = PixelToViewF(pt);
        // Snapped while still in fractions and rounded to whole units afterwards.
        SnapPointF(p);
        const TPoint ip{RoundToInt32(p.X), RoundToInt32(p.Y)};
        if (FSizingHandle == htP1Handle)
            line->SetEPoint1(ip);
        else
            line->SetEPoint2(ip);
        update();
        return;
    }
    case opSelecting:
    case opPrintArea:
    case opZooming:
        if (FCurrentOp == opPrintArea) SetCursorIndex(crPrintArea);
        if (FCurrentOp == opZooming) {
            FZoomMode = mods.testFlag(Qt::ControlModifier) ? zmZoomOut : zmZoomIn;
            SetCursorIndex(FZoomMode == zmZoomOut ? crZoomMinus : crZoomPlus);
        }
        // The old band is invalidated before it is replaced, otherwise its outline would stay on
        // screen. The new rectangle may have a negative width or height when the pointer is left
        // of or above the press point.
        InvalidatePixelRect(FSelectionRect);
        FSelectionRect = QRect(FSelectionStartPt.x(), FSelectionStartPt.y(),
                               pt.x() - FSelectionStartPt.x(), pt.y() - FSelectionStartPt.y());
        InvalidatePixelRect(FSelectionRect);
        return;
    default:
        break;
    }
    // From here on only a new object being drawn is handled; the operations above have returned.
    if (!FEditObject) return;
    TPoint p{CheckedMul(pt.x(), 100) / zoom, CheckedMul(pt.y(), 100) / zoom};
    SnapPoint(p);
    InvalidateViewRect(FEditObject->GetObjectWorldRect());
    if (FCurrentEditMode == remLine) {
        SetCursorIndex(crLine);
        if (auto* line = dynamic_cast<TQV_LineObject*>(FEditObject)) line->SetEPoint2(p);
    } else if ((FCurrentEditMode >= remRect && FCurrentEditMode <= remOval) ||
               (FCurrentEditMode == remText && ViewMode() == vmTableDesigner)) {
        SetCursorIndex(FCurrentEditMode == remRect || FCurrentEditMode == remText ? crRect
                       : FCurrentEditMode == remRoundRect ? crRRect
                                                          : crOval);
        const TGPRect wr = FEditObject->GetObjectWorldRect();
        // The object's corner stays at the press point and the size follows the snapped pointer:
        // with the corner at 100 and the pointer at 180, the width is 80.
        FEditObject->SetWidth(CheckedSub(p.X, wr.X));
        FEditObject->SetHeight(CheckedSub(p.Y, wr.Y));
        FEditObject->UpdateObject();
    }
    InvalidateViewRect(FEditObject->GetObjectWorldRect());
    update();
}

// ---- Mouse release -----------------------------------------------------------------------------

void TQV_ViewControl::mouseReleaseEvent(QMouseEvent* event) {
    FKeyModifiers = event->modifiers();
    if (event->button() != Qt::LeftButton) return;
    Release(event->position().toPoint(), event->modifiers());
}

// Goes through the host if there is one, so that its zoom setting and the view agree. The zoom is
// set before the scroll because rcnew was worked out together with the new zoom.
void TQV_ViewControl::ApplyZoom(qint32 zoom, const QRect& rcnew) {
    if (FHost)
        FHost->SetEZoomFactor(zoom);
    else
        SetZoomFactor(zoom);
    ScrollRectIntoView(rcnew);
}

void TQV_ViewControl::Release(const QPoint& pt, Qt::KeyboardModifiers mods) {
    // Panning is finished first and on its own, so it cannot end another operation or touch the
    // selection.
    if (FCurrentEditMode == remPanning || FCurrentEditMode == remPanningTemp) {
        PanRelease();
        FEditObject = nullptr;
        return;
    }
    // The guest view ends the object zoom and the click on a guest here. A print area or zoom band
    // falls through to ReleaseDesigner even in this mode.
    if (ViewMode() == vmGuestMode && !IsBandOperation(FCurrentOp)) {
        if (FCurrentOp == opZoomObject && FLastClickedObj) {
            QRect rcnew;
            const qint32 z = ZoomToFit(GetZoomObject(FLastClickedObj), rcnew);
            // Reset before zooming, so that anything the zoom change sets off finds no operation
            // in progress.
            FCurrentOp = opNone;
            ApplyZoom(z, rcnew);
        } else if (FCurrentOp == opStartDrag && FDraggedItem.Kind == TDraggedItem::Guest && FHost) {
            // Ctrl is passed to the host as one flag and its opposite as the other, so exactly one
            // of the two is set.
            const bool ctrl = mods.testFlag(Qt::ControlModifier);
            FHost->SelectGuest(FDraggedItem.GuestRef, ctrl, !ctrl);
        }
        FCurrentOp = opNone;
        FDraggedItem.Clear();
    } else {
        ReleaseDesigner(pt, mods);
    }
    FEditObject = nullptr;
}

void TQV_ViewControl::ReleaseDesigner(const QPoint& pt, Qt::KeyboardModifiers mods) {
    // Built again from the release point, because the button may be let go at a spot no move event
    // has reported.
    const QRect band(FSelectionStartPt.x(), FSelectionStartPt.y(), pt.x() - FSelectionStartPt.x(),
                     pt.y() - FSelectionStartPt.y());
    // An unselected edit object is a shape still being drawn: PressDesigner adds it without
    // selecting it, whereas the rotate and resize handles select their object at the press.
    if (FEditObject && !FEditObject->Selected()) {
        TQV_Object* obj = FEditObject;
        FEditObject = nullptr;
        FitSize();
        // A click without a drag leaves a shape without width or height, which is thrown away.
        // Lines are exempt, since a level or upright line has one extent of zero.
        if ((obj->EWidth() != 0 && obj->EHeight() != 0) || dynamic_cast<TQV_LineObject*>(obj)) {
            obj->ApplyEditTransform();
            SelectObject(obj, true);
            MarkModified();
        } else if (obj->EParent()) {
            obj->EParent()->RemoveChild(obj); // the returned owner frees it
        } else {
            delete obj;
        }
        FCurrentOp = opNone;
        update();
        return;
    }
    switch (FCurrentOp) {
    case opRotating:
    case opSizing:
        if (FEditObject) {
            // Closes the edit opened by PrepareEditTransform at the press. A table needs a further
            // step, done only after its final size is set.
            FEditObject->ApplyEditTransform();
            if (auto* table = dynamic_cast<TQV_Table*>(FEditObject)) FinishTableResize(*table);
        }
        FitSize();
        MarkModified();
        update();
        break;
    case opSelecting:
        FSelectionRect = band;
        // The modifier is read at release: Shift at that moment keeps the earlier selection and
        // adds the objects in the band.
        SelectObjectsInRect(FSelectionRect, !mods.testFlag(Qt::ShiftModifier));
        FCurrentOp = opNone;
        update();
        break;
    case opPrintArea:
        FSelectionRect = band;
        FCurrentOp = opNone;
        AddPrintAreaRect(FSelectionRect, true);
        update();
        break;
    case opHelpLineDrag:
        if (THelpLines* lines = HelpLines();
            lines && FDraggedItem.Kind == TDraggedItem::HelpLine &&
            FDraggedItem.Index < lines->Count() && lines->Items(FDraggedItem.Index).Position < 0)
            lines->Delete(FDraggedItem.Index);
        FDraggedItem.Clear();
        update();
        break;
    case opPrintAreaModify:
        FDraggedItem.Clear();
        // Print areas belong to the room, so the room's server object is marked as well as the
        // plan.
        MarkServerObjectModified(FObjTree->GetRoom());
        MarkModified();
        update();
        break;
    case opZooming: {
        // Normalised so that a band drawn up or to the left gives the same rectangle as one drawn
        // down and to the right.
        FSelectionRect = band.normalized();
        QRect rcnew;
        const qint32 z = ZoomRectangle(FSelectionRect, FZoomMode, rcnew);
        FCurrentOp = opNone;
        ApplyZoom(z, rcnew);
        update();
        break;
    }
    case opZoomObject:
        if (FLastClickedObj) {
            QRect rcnew;
            const qint32 z = ZoomToFit(GetZoomObject(FLastClickedObj), rcnew);
            FCurrentOp = opNone;
            ApplyZoom(z, rcnew);
        }
        break;
    case opLineSizing:
        if (dynamic_cast<TQV_LineObject*>(FEditObject)) {
            MarkModified();
            FitSize();
            update();
        }
        break;
    case opDragging:
        // The end of moving an object inside the view.
        FitSize();
        RepaintRoom();
        break;
    default:
        break;
    }
    // After a move the dragged item is kept; the press code clears it before it fills in a new
    // one. A press that never became a drag is cleared here.
    if (FCurrentOp != opNone && FCurrentOp != opDragging) FDraggedItem.Clear();
    FCurrentOp = opNone;
}

// ---- Keys --------------------------------------------------------------------------------------

bool TQV_ViewControl::focusNextPrevChild(bool next) {
    Q_UNUSED(next);
    return false; // Tab and Backtab reach keyPressEvent
}

void TQV_ViewControl::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers mods = event->modifiers();
    FKeyModifiers = mods;
    // A modifier key's own press event carries the state before it.
    if (event->key() == Qt::Key_Shift) FKeyModifiers.setFlag(Qt::ShiftModifier, true);
    const TViewmode mode = ViewMode();
    // Lets Ctrl switch the rectangle zoom to zooming out without a mouse move; keyReleaseEvent
    // switches it back.
    if (event->key() == Qt::Key_Control && FCurrentEditMode == remZoomRect) {
        SetCursorIndex(crZoomMinus);
        FZoomMode = zmZoomOut;
    }
    // Holding Shift in the guest view pans for as long as the key is down. A repeated key event
    // does not get in here, because the mode is then already remPanningTemp, so FOldEditMode is
    // not overwritten by the temporary mode.
    if (event->key() == Qt::Key_Shift && mode == vmGuestMode &&
        (FCurrentEditMode == remSelect || FCurrentEditMode == remZoomObj ||
         FCurrentEditMode == remZoomRect)) {
        FOldEditMode = FCurrentEditMode;
        FCurrentEditMode = remPanningTemp;
        SetSizeAllCursor();
        return;
    }
    if (mode != vmGuestMode) {
        // Arrow keys move by one plan unit, with Shift by ten.
        const qint32 step = mods.testFlag(Qt::ShiftModifier) ? 10 : 1;
        switch (event->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            // Shift+Tab may arrive as Backtab or as Tab with the Shift flag, so both are accepted.
            // Ctrl adds the next object to the selection instead of replacing it.
            if (event->key() == Qt::Key_Backtab || mods.testFlag(Qt::ShiftModifier))
                SelectPreviousObject(!mods.testFlag(Qt::ControlModifier));
            else
                SelectNextObject(!mods.testFlag(Qt::ControlModifier));
            return;
        case Qt::Key_Left:
            MoveSelection(-step, 0);
            return;
        case Qt::Key_Right:
            MoveSelection(step, 0);
            return;
        case Qt::Key_Up:
            MoveSelection(0, -step);
            return;
        case Qt::Key_Down:
            MoveSelection(0, step);
            return;
        case Qt::Key_Delete:
            // Deleting is left to the host; without one the key does nothing but is still used up.
            if (FHost) FHost->RemoveSelectedObjects();
            return;
        default:
            break;
        }
    }
    // Escape drops the zoom band while the button is still down. The release that follows finds
    // opNone and does not zoom.
    if (event->key() == Qt::Key_Escape && FCurrentOp == opZooming) {
        FCurrentOp = opNone;
        InvalidatePixelRect(FSelectionRect);
        return;
    }
    if (event->key() == Qt::Key_Shift && mode == vmGuestMode) SetSizeAllCursor();
    QWidget::keyPressEvent(event);
}

void TQV_ViewControl::keyReleaseEvent(QKeyEvent* event) {
    FKeyModifiers = event->modifiers();
    // As with the press, the event's modifiers describe the state before the key changed, so the
    // flag is cleared by hand.
    if (event->key() == Qt::Key_Shift) FKeyModifiers.setFlag(Qt::ShiftModifier, false);
    if (event->key() == Qt::Key_Control && FCurrentEditMode == remZoomRect) {
        SetCursorIndex(crZoomPlus);
        FZoomMode = zmZoomIn;
    }
    // If a pan is still running when Shift is let go, the mode stays as it is and the pan can
    // finish with the mouse button.
    if (event->key() == Qt::Key_Shift && ViewMode() == vmGuestMode &&
        FCurrentEditMode == remPanningTemp && !FDragging) {
        SetCurrentEditMode(FOldEditMode);
        return;
    }
    // The plan is fitted once when an arrow key is really let go. Releases made by key repeat are
    // skipped, so holding the key does not refit after each step.
    if (ViewMode() != vmGuestMode && !event->isAutoRepeat() &&
        (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right ||
         event->key() == Qt::Key_Up || event->key() == Qt::Key_Down))
        FitSize();
    QWidget::keyReleaseEvent(event);
}

// ---- Grouping, clipboard, print areas ----------------------------------------------------------

TQV_ObjectGroup* TQV_ViewControl::Group(const TQV_OBjectList& selection) {
    // The remembered object may be about to change its parent, so it is forgotten first.
    FContextMenuObject = nullptr;
    // An owned object (a table's info label) goes into the group with its owner's copy.
    const TQV_OBjectList selobjs = WithoutOwnedObjects(selection);
    // Nothing is left if the selection was empty or held owned objects only; callers must expect
    // null.
    if (selobjs.isEmpty()) return nullptr;
    qint32 tables = 0;
    for (TQV_Object* obj : selobjs)
        if (obj->IsTable()) ++tables;
    // The group takes its place under the parent of the first object, or under the room if that
    // object has none.
    TQV_Object* parent = selobjs.first()->EParent() ? selobjs.first()->EParent() : FObjTree;
    // The objects themselves go into the group: a table keeps its key and its seats theirs, so
    // that every guest keeps her seat (here and on the server) and a colleague's change of one
    // of them is known as a change of the same object.
    for (TQV_Object* obj : selobjs) {
        // References held by the view are dropped before the objects move, so neither the
        // selection nor a pending drag points into the new group. The group itself is not selected
        // here.
        FSelection.removeAll(obj);
        if (FDraggedItem.Obj == obj) FDraggedItem.Clear();
    }
    TQV_ObjectGroup* group = TQV_ObjectGroup::GatherFromList(selobjs, parent);
    // Runs after the gathering, when the objects already have their new parent.
    PruneObjects();
    // It becomes a table group only if it holds at least two tables and the host wants this done
    // automatically.
    if (tables > 1 && FHost && FHost->AutoGroupTables()) group->SetETableGroup(true);
    qint32 sc = 0;
    // Seat numbers start afresh from a count of 0 for the whole group. This comes after the group
    // is complete, so that the seats of all its members are included.
    group->RenumSeats(sc);
    parent->TreeChange();
    parent->CalcCenterPoints();
    MarkModified();
    return group;
}

bool TQV_ViewControl::UnGroup(TQV_ObjectGroup* group, const TQV_OBjectList& selobjs) {
    Q_UNUSED(group);
    Q_UNUSED(selobjs);
    return false;
}

void TQV_ViewControl::CopySelectionToClipboard() {
    if (!FObjTree) return;
    const TQV_OBjectList selected = SelectedObjects();
    // The qv:: prefix is needed: inside the class the plain name would find this method and not
    // the free function. The objects that function returns become the new selection.
    SelectObjects(qv::CopySelectionToClipboard(selected, *FObjTree, *QApplication::clipboard()));
}

void TQV_ViewControl::PasteFromClipboard() {
    if (!FObjTree) return;
    QString errormsg;
    // A successful paste leaves nothing selected. A failed one shows a message only if a reason
    // was given, so failure without a text passes silently.
    if (qv::PasteFromClipboard(*FObjTree, *QApplication::clipboard(), errormsg)) {
        SelectObject(nullptr, true);
        FitSize();
        RepaintRoom();
    } else if (!errormsg.isEmpty()) {
        PlanShell().ShowInformationFmt(QStringLiteral("PASTE_FAILED"), {errormsg}, 0);
    }
}

void TQV_ViewControl::DuplicateSelection() {
    if (!FObjTree) return;
    const TQV_OBjectList selected = SelectedObjects();
    // The selection moves on to the duplicates, so a move or a second duplicate works on them and
    // not on the objects first selected.
    SelectObjects(qv::DuplicateSelection(selected, *FObjTree));
    FitSize();
    RepaintRoom();
}

// The view's selection becomes exactly objs, in order.
void TQV_ViewControl::SelectObjects(const TQV_OBjectList& objs) {
    SelectObject(nullptr, true);
    for (TQV_Object* obj : objs) SelectObject(obj, false);
}

bool TQV_ViewControl::CanCopy() {
    return !SelectedObjects().isEmpty();
}

bool TQV_ViewControl::CanDuplicate() {
    return !SelectedObjects().isEmpty();
}

void TQV_ViewControl::AddPrintAreaRect(const QRect& selrect, bool exclusive) {
    Q_UNUSED(exclusive);
    if (!FObjTree || Zoom() <= 0) return;
    // Converts pixels to plan units by the zoom percentage, for positions and sizes alike: at zoom
    // 50 a band 30 pixels wide gives an area of 60 units.
    const auto v = [this](qint32 p) { return CheckedMul(p, 100) / Zoom(); };
    const TGPRect r{v(selrect.x()), v(selrect.y()), v(selrect.width()), v(selrect.height())};
    QString name;
    // Without a confirmed name no print area is added, and the drawn band has no effect.
    if (!PlanShell().PromptValue(QStringLiteral("NAME_PRINTAREA"), name)) return;
    FObjTree->AddPrintArea(name, r);
}

} // namespace qv
