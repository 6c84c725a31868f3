/*
 * Displays a plan's object tree at a zoom in percent on a canvas inside a scroll area, and finds
 * what lies under a point. Mouse positions arrive in widget pixels and are divided by zoom / 100
 * to get view units, in which the plan is stored. FitSize sizes the canvas from the tree, and
 * PaintTo draws grid, lines, objects and overlays from back to front. The control keeps plain
 * pointers into the tree, so SetObjTree drops them when the tree changes, and PruneObjects has to
 * run after objects are deleted and before those pointers are used again.
 */
#include "views/view_control.h"

#include "controls/press_targets.h"
#include "eventdata/role.h"
#include "eventdata/data_services.h"
#include "foundation/checked.h"
#include "foundation/gp_image_map.h"
#include "foundation/graphics_resources.h"
#include "foundation/localization.h"
#include "foundation/paths.h"
#include "plan/guest.h"
#include "plan/object_group.h"
#include "plan/plan_services.h"
#include "plan/room_group.h"
#include "plan/seat.h"
#include "plan/view_options.h"
#include "shell/cursors.h"
#include "views/room_press_targets.h"

#include <QAction>
#include <QDebug>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QLoggingCategory>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QSet>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace qv {

// Each paint reports its duration here ("qv.roomview.render.debug=false" silences it).
// Off unless asked for ("QT_LOGGING_RULES=qv.roomview.render.debug=true").
Q_LOGGING_CATEGORY(lcRoomViewRender, "qv.roomview.render", QtInfoMsg)

namespace {

// Rounds halves up (towards +inf for the fractional part .5), as the wheel zoom's scroll
// adjustment does: a negative fraction of -0.5 goes down.
qint32 RoundHalfUp(double v) {
    // The distance to the floor is never negative, so one test serves both signs: 2.5 gives 3,
    // -2.5 gives -2 and -2.6 gives -3.
    const double fl = std::floor(v);
    return TruncToInt32(v - fl >= 0.5 ? fl + 1 : fl);
}

qint32 ClampZoom(qint32 z) {
    // Keeps a zoom within 10 to 200 percent, so that the divisions by the result in ZoomRectangle
    // cannot meet zero.
    if (z > 200) return 200;
    if (z <= 10) return 10;
    return z;
}

QRect NormalizedPixelRect(const QRect& rc) {
    // A band dragged to the left or upwards has a negative size. The far corner becomes the
    // origin: x 50 with width -30 turns into x 20 with width 30.
    qint32 x = rc.x(), y = rc.y(), w = rc.width(), h = rc.height();
    if (w < 0) {
        x += w;
        w = -w;
    }
    if (h < 0) {
        y += h;
        h = -h;
    }
    return QRect(x, y, w, h);
}

const QImage& PrintAreaIcon() {
    // Loaded at the first print area drawn and kept for the rest of the run. DrawPrintArea tests
    // for a null image.
    static const QImage icon =
        GetMappedImage(GetImagePath(QStringLiteral("printarea.png"), QStringLiteral("system")));
    return icon;
}

} // namespace

TQV_ViewControl::TQV_ViewControl(QWidget* parent, IQVViewHost* host)
    : QWidget(parent), FHost(host) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setFocusPolicy(Qt::StrongFocus);
    // Without mouse tracking Qt sends move events just while a button is held.
    setMouseTracking(true);
    setAcceptDrops(true);
    setToolTip(QString()); // hints come from DoShowHint
    FViewOptions = ReadRoomViewOptions();
    FTrackingTimer.setInterval(15);
    connect(&FTrackingTimer, &QTimer::timeout, this, &TQV_ViewControl::OnTrackingTimer);
    FPressTargets = NewRoomPressTargets(this);
}

TQV_ViewControl::~TQV_ViewControl() {
    FTrackingTimer.stop();
}

// Setting the same tree again does nothing, even if its content changed; PruneObjects serves that
// case. SelectionChanging goes out while the old tree and selection are still in place,
// SelectionChanged once the new tree is set, and both are sent only if something was selected.
void TQV_ViewControl::SetObjTree(TQV_Group* tree) {
    if (tree == FObjTree) return;
    const bool hadSelection = !FSelection.isEmpty();
    if (hadSelection) emit SelectionChanging();
    ForgetObjects();
    FSelection.clear();
    FObjTree = tree;
    if (hadSelection) emit SelectionChanged();
}

// Drops each single reference and ends the current operation, but leaves FSelection to the caller,
// which may have to announce the change.
void TQV_ViewControl::ForgetObjects() {
    FDraggedItem.Clear();
    FEditObject = nullptr;
    FHighlightObj = nullptr;
    FBlinkObj = nullptr;
    FContextMenuObject = nullptr;
    FLastClickedObj = nullptr;
    FSelectedObjects.clear();
    FCurrentOp = opNone;
}

// Call this after objects were removed from the tree. It collects the addresses still in use, then
// clears every kept reference and drops every selected entry that is not among them.
void TQV_ViewControl::PruneObjects() {
    if (!FObjTree) {
        ForgetObjects();
        FSelection.clear();
        return;
    }
    // Only pointers are compared: a freed object is never touched.
    TQV_OBjectList all;
    FObjTree->SelectObjects(TObjectTypes::All(), all); // the room and everything below it
    QSet<const TQV_Object*> alive(all.cbegin(), all.cend());
    // Labels are added one by one from their owners, so that a reference to a label counts as
    // alive too.
    for (TQV_Object* o : all)
        for (qint32 i = 0; i < o->LabelCount(); ++i)
            alive.insert(o->GetLabel(i));
    const auto keep = [&](TQV_Object*& ref) {
        if (ref && !alive.contains(ref)) ref = nullptr;
    };
    keep(FEditObject);
    keep(FHighlightObj);
    keep(FBlinkObj);
    keep(FContextMenuObject);
    keep(FLastClickedObj);
    if (FDraggedItem.Obj) {
        keep(FDraggedItem.Obj);
        // A drag whose object is gone is cleared as a whole, so that no other data of the dragged
        // item outlives it.
        if (!FDraggedItem.Obj) FDraggedItem.Clear();
    }
    const qsizetype selected = FSelection.size();
    FSelection.erase(std::remove_if(FSelection.begin(), FSelection.end(),
                                    [&](TQV_Object* o) { return !alive.contains(o); }),
                     FSelection.end());
    // This list is the result of the last selection query and may name deleted objects; the next
    // query fills it again.
    FSelectedObjects.clear();
    if (FSelection.size() != selected) emit SelectionChanged();
}

TViewmode TQV_ViewControl::ViewMode() const {
    return FHost ? FHost->ViewMode() : vmGuestMode;
}

// Takes the value as given, without limits. The canvas is resized first; the explicit update is
// needed because FitSize returns early when the size stays the same.
void TQV_ViewControl::SetZoomFactor(qint32 value) {
    FZoomFactor = value;
    FitSize();
    update();
}

void TQV_ViewControl::SetZoomAction(QAction* action) {
    FZoomAction = action;
    if (action) SetZoomFactor(action->data().toInt());
}

// ---- Coordinates -----------------------------------------------------------------------------

TPoint TQV_ViewControl::ScreenToView(const TPoint& pt) const {
    // A zoom of 0 or less would divide by zero or mirror the point, so the origin is returned. At
    // 150 percent pixel 100 is 66.67 units and gives 67 here, where GetPoint gives 66.
    if (Zoom() <= 0) return {0, 0};
    return {RoundToInt32(double(pt.X) * 100.0 / Zoom()), RoundToInt32(double(pt.Y) * 100.0 / Zoom())};
}

TPoint TQV_ViewControl::ViewToScreen(const TPoint& size) const {
    return {RoundToInt32(double(size.X) * Zoom() / 100.0),
            RoundToInt32(double(size.Y) * Zoom() / 100.0)};
}

TPoint TQV_ViewControl::GetPoint(const TPoint& pt) const {
    if (Zoom() <= 0) return {0, 0};
    // Multiplies before dividing so that whole numbers keep their precision; the rest is cut off,
    // not rounded.
    return {CheckedMul(pt.X, 100) / Zoom(), CheckedMul(pt.Y, 100) / Zoom()};
}

TGPPointF TQV_ViewControl::PixelToViewF(const QPointF& pt) const {
    if (Zoom() <= 0) return {0, 0};
    const float s = float(Zoom()) / 100.0f;
    return {float(pt.x()) / s, float(pt.y()) / s};
}

// ---- Canvas size and scrolling -----------------------------------------------------------------

QScrollArea* TQV_ViewControl::ScrollBox() const {
    // A QScrollArea puts its widget into a viewport, so the area is the grandparent. The result is
    // null when the control stands elsewhere, and callers then use the control's own size or skip
    // scrolling.
    QWidget* viewport = parentWidget();
    return viewport ? qobject_cast<QScrollArea*>(viewport->parentWidget()) : nullptr;
}

QPoint TQV_ViewControl::SCrollPos() const {
    QScrollArea* box = ScrollBox();
    if (!box) return {0, 0};
    return {box->horizontalScrollBar()->value(), box->verticalScrollBar()->value()};
}

void TQV_ViewControl::SetSCrollPos(const QPoint& pos) {
    QScrollArea* box = ScrollBox();
    if (!box) return;
    box->horizontalScrollBar()->setValue(pos.x());
    box->verticalScrollBar()->setValue(pos.y());
}

// The canvas is the room in pixels plus 10, but at least the viewport. A room 800 units wide at 50
// percent needs 410 pixels; in a viewport 600 wide the canvas becomes 600.
void TQV_ViewControl::FitSize() {
    if (!FObjTree) return;
    FObjTree->FitSize();
    const TPoint room = ViewToScreen({FObjTree->EWidth(), FObjTree->EHeight()});
    QSize wanted(CheckedAdd(room.X, 10), CheckedAdd(room.Y, 10));
    if (QScrollArea* box = ScrollBox()) wanted = wanted.expandedTo(box->viewport()->size());
    if (size() == wanted) return;
    // Resizing changes the range of the scroll bars and may move them, so the position is read
    // before and set again after.
    const QPoint pos = SCrollPos();
    resize(wanted);
    SetSCrollPos(pos);
    update();
}

void TQV_ViewControl::ScrollIntoView(TQV_Object* obj) {
    if (!obj) return;
    TGPRect r = InflateGPRect(obj->GetObjectWorldRect(), 60, 60);
    // The part left of the canvas cannot be scrolled to, so it is cut off and the right edge
    // stays: x -40 with width 200 becomes x 0 with width 160.
    if (r.X < 0) {
        r.Width = CheckedAdd(r.Width, r.X);
        r.X = 0;
    }
    if (r.Y < 0) {
        r.Height = CheckedAdd(r.Height, r.Y);
        r.Y = 0;
    }
    const auto px = [this](qint32 v) { return CheckedMul(v, Zoom()) / 100; };
    ScrollRectIntoView(QRect(px(r.X), px(r.Y), px(r.Width), px(r.Height)));
}

void TQV_ViewControl::ScrollRectIntoView(const QRect& rc) {
    QScrollArea* box = ScrollBox();
    if (!box) return;
    QScrollBar* hb = box->horizontalScrollBar();
    QScrollBar* vb = box->verticalScrollBar();
    // The rectangle in the scroll area's client coordinates (the scroll bars keep no margin).
    const QRect r = rc.translated(pos());
    const QSize client = box->viewport()->size();
    // One axis: a start before the client area scrolls back by that much; an end past it
    // scrolls forward until the end (or, for a range wider than the area, its first client
    // extent) is in view.
    const auto scrollAxis = [](QScrollBar* bar, qint32 start, qint32 extent, qint32 clientExtent) {
        if (start < 0) {
            bar->setValue(bar->value() + start);
        } else if (start + extent > clientExtent) {
            // With a start at 500, an extent of 1000 and 400 visible pixels, end is 900 and the
            // bar moves on by 500, which brings the start to the edge. Without the minimum the bar
            // would run past the start.
            const qint32 end = start + std::min(extent, clientExtent);
            bar->setValue(bar->value() + end - clientExtent);
        }
    };
    scrollAxis(hb, r.x(), r.width(), client.width());
    scrollAxis(vb, r.y(), r.height(), client.height());
}

// Returns the zoom at which the whole object fits, and in rcnew its rectangle in pixels at that
// zoom. Nothing is changed here. Without an object the current zoom and an empty rectangle come
// back.
qint32 TQV_ViewControl::ZoomToFit(TQV_Object* obj, QRect& rcnew) const {
    qint32 zoom = Zoom();
    if (!obj) {
        rcnew = QRect();
        return zoom;
    }
    const TGPRect r = obj->GetObjectRect();
    if (QScrollArea* box = ScrollBox(); box && r.Width > 0 && r.Height > 0) {
        const QSize client = box->viewport()->size();
        // The tighter axis decides: an object of 1000 x 500 in a view of 800 x 600 could take 80
        // or 120 percent and gets 80.
        zoom = std::min(RoundToInt32(double(client.width()) / r.Width * 100.0),
                        RoundToInt32(double(client.height()) / r.Height * 100.0));
    }
    zoom = std::min(zoom, 200);
    // ViewToScreen would use the zoom in force now, while the rectangle has to be in pixels of the
    // new one.
    const auto at = [zoom](qint32 v) { return RoundToInt32(double(v) * zoom / 100.0); };
    rcnew = QRect(at(r.X), at(r.Y), at(r.Width), at(r.Height));
    return zoom;
}

qint32 TQV_ViewControl::ZoomRectangle(const QRect& rc, TZoomMode zm, QRect& rcnew) const {
    QScrollArea* box = ScrollBox();
    const QSize client = box ? box->viewport()->size() : size();
    qint32 zoom = Zoom();
    // A rectangle without area is a plain click: the zoom moves one step of the host's list, or
    // stays when there is no host, and the view is centred on the point.
    if (rc.width() == 0 || rc.height() == 0) {
        zoom = zm == zmZoomOut ? (FHost ? FHost->GetPrevZoomStep(zoom) : zoom)
                               : (FHost ? FHost->GetNextZoomStep(zoom) : zoom);
        zoom = ClampZoom(zoom);
        const TGPPointF c = PixelToViewF(rc.topLeft());
        const qint32 w = RoundToInt32(double(client.width()) * 100.0 / zoom);
        const qint32 h = RoundToInt32(double(client.height()) * 100.0 / zoom);
        // Clicking at unit 400 with a view 800 pixels wide and a new zoom of 200 gives w = 400 and
        // x = 200. In pixels that is a start of 400, so the point at 800 lies in the middle. The
        // maximum keeps the start on the canvas.
        const qint32 x = std::max(0, RoundToInt32(c.X) - w / 2);
        const qint32 y = std::max(0, RoundToInt32(c.Y) - h / 2);
        const auto at = [zoom](qint32 v) { return RoundToInt32(double(v) * zoom / 100.0); };
        rcnew = QRect(at(x), at(y), at(w), at(h));
        return zoom;
    }
    const TGPPointF tl = PixelToViewF(rc.topLeft());
    const TGPPointF sz = PixelToViewF(QPointF(rc.width(), rc.height()));
    if (FZoomMode == zmZoomOut) {
        if (client.width() > 0 && client.height() > 0)
            zoom = std::max(RoundToInt32(double(zoom) * rc.width() / client.width()),
                            RoundToInt32(double(zoom) * rc.height() / client.height()));
    } else if (sz.X > 0 && sz.Y > 0) {
        zoom = std::min(RoundToInt32(client.width() / double(sz.X) * 100.0),
                        RoundToInt32(client.height() / double(sz.Y) * 100.0));
    }
    // A very small or very large band can ask for a zoom outside the range, so rcnew is computed
    // after the limit, with the zoom that is returned.
    zoom = ClampZoom(zoom);
    const auto at = [zoom](double v) { return RoundToInt32(v * zoom / 100.0); };
    rcnew = QRect(at(tl.X), at(tl.Y), at(sz.X), at(sz.Y));
    return zoom;
}

TQV_Object* TQV_ViewControl::GetZoomObject(TQV_Object* obj) const {
    // A chair that belongs to a table or another group stands for that group; one placed directly
    // in the room stays itself.
    if (obj && obj->EObjType() == qvChair && obj->EParent() && obj->EParent() != FObjTree)
        return obj->EParent();
    return obj;
}

void TQV_ViewControl::wheelEvent(QWheelEvent* event) {
    // An accepted wheel event does not go on to the scroll area, which would scroll as well. A
    // purely horizontal turn has a delta of 0 and changes nothing.
    event->accept();
    const int delta = event->angleDelta().y();
    if (delta == 0 || !FHost) return;
    const qint32 z = Zoom();
    const qint32 n = delta < 0 ? FHost->GetPrevZoomStep(z) : FHost->GetNextZoomStep(z);
    if (z <= 0) return;
    QScrollArea* box = ScrollBox();
    const QSize client = box ? box->size() : size();
    const QPoint p = event->position().toPoint();
    // The offset is negative when the pointer is right of the half width, and subtracting it below
    // scrolls to the right. At 500 in a width of 800, going from 100 to 125 percent, dx is 125 *
    // -100 / 100 = -125.
    const qint32 dx = RoundHalfUp(double(n) * (client.width() / 2 - p.x()) / z);
    const qint32 dy = RoundHalfUp(double(n) * (client.height() / 2 - p.y()) / z);
    // Through the host, so that the pane's zoom box shows every change.
    FHost->SetEZoomFactor(n);
    if (box) {
        // Done after the zoom change, because a scroll bar cuts a value to the range it has at
        // that moment.
        box->horizontalScrollBar()->setValue(box->horizontalScrollBar()->value() - dx);
        box->verticalScrollBar()->setValue(box->verticalScrollBar()->value() - dy);
    }
}

// ---- Panning and coasting --------------------------------------------------------------------

void TQV_ViewControl::PanPress(const QPoint& pt) {
    FDragging = true;
    FPrevTick.start();
    FPrevScrollPos = SCrollPos();
    FTrackingTimer.start();
    // The sum of scroll position and pointer stays constant during the drag. Pressing at 300 with
    // the scroll bar at 100 stores 400; moving to 250 then sets the bar to 150. Viewport
    // coordinates are used because the canvas itself moves under the pointer.
    FStartPos = SCrollPos() + mapTo(ScrollBox() ? ScrollBox()->viewport() : this, pt);
    SetSizeAllCursor();
}

void TQV_ViewControl::PanMove(const QPoint& pt, Qt::KeyboardModifiers mods) {
    const QPoint client = mapTo(ScrollBox() ? ScrollBox()->viewport() : this, pt);
    if (FDragging) SetSCrollPos(FStartPos - client);
    // While the temporary panning tool is active in guest mode, each move tells the host whether
    // Shift is still held.
    if (ViewMode() == vmGuestMode && FCurrentEditMode == remPanningTemp && FHost)
        FHost->MarkPanningTool(mods.testFlag(Qt::ShiftModifier));
}

void TQV_ViewControl::PanRelease() {
    // The timer is left running on purpose: with FDragging false its next ticks let the view coast
    // at the last speed measured. The temporary tool ends with the release and selecting comes
    // back.
    FDragging = false;
    if (FCurrentEditMode == remPanningTemp) {
        FCurrentEditMode = remSelect;
        SetDefaultCursor();
        if (FHost) FHost->MarkPanningTool(false);
    }
}

void TQV_ViewControl::OnTrackingTimer() {
    const qint64 elapsed = FPrevTick.isValid() ? FPrevTick.elapsed() : 0;
    TrackingTick(elapsed);
}

// During a drag this measures the speed in pixels per millisecond; afterwards it moves the view by
// that speed and slows it down. Taking the time as an argument keeps the step independent of the
// clock.
void TQV_ViewControl::TrackingTick(qint64 elapsedMs) {
    const QPoint now = SCrollPos();
    if (FDragging) {
        // Two ticks within the same millisecond would divide by zero, so 0 counts as 1.
        const float elapsed = float(elapsedMs == 0 ? 1 : elapsedMs);
        FSpeedX = float(now.x() - FPrevScrollPos.x()) / elapsed;
        // Coasting ends when both axes are below this speed; one axis still moving keeps the timer
        // alive.
        FSpeedY = float(now.y() - FPrevScrollPos.y()) / elapsed;
    } else if (std::fabs(FSpeedX) < 0.005f && std::fabs(FSpeedY) < 0.005f) {
        FTrackingTimer.stop();
    } else {
        SetSCrollPos(FPrevScrollPos + QPoint(RoundToInt32(double(elapsedMs) * FSpeedX),
                                             RoundToInt32(double(elapsedMs) * FSpeedY)));
        // Each tick keeps 83 percent of the speed. A drag of 30 pixels in 15 ms is 2 per ms, so
        // the first tick of 15 ms moves 30 pixels and the second, at 1.66, moves 25.
        FSpeedX *= 0.83f;
        FSpeedY *= 0.83f;
    }
    // Read back from the scroll bars rather than computed, since they stop at the ends of their
    // range.
    FPrevScrollPos = SCrollPos();
    FPrevTick.start();
}

// ---- Grid, painting ----------------------------------------------------------------------------

void TQV_ViewControl::UpdateGridImage(const QSize& clientSize) {
    // One grid unit is 10 view units, and s is its size in pixels. With FGridMod 5 at 100 percent,
    // s is 10 and a line stands every 50 pixels.
    const float s = float(Zoom()) * 10.0f / 100.0f;
    const qint32 m = RoundToInt32(double(FGridMod) * s);
    // The image is larger than the view by a grid cell and 10 pixels on each side, so PaintTo can
    // shift it to the grid without leaving a gap.
    const QSize sz(clientSize.width() + 2 * (m + 10), clientSize.height() + 2 * (m + 10));
    // The lines are drawn again only when size, zoom, spacing or colour changed. A new value that
    // affects the drawing must join this test, or the old image stays.
    if (!FGridImage.isNull() && sz == FCachedGridImageSize &&
        FCachedGridImageZoomFactor == Zoom() && FCachedGridMod == FGridMod &&
        FCachedGridColor == FGridColor)
        return;
    FCachedGridImageSize = sz;
    FCachedGridImageZoomFactor = Zoom();
    FCachedGridMod = FGridMod;
    FCachedGridColor = FGridColor;
    FGridImage = QImage(sz, QImage::Format_ARGB32_Premultiplied);
    FGridImage.fill(Qt::transparent);
    // A spacing of 0 would keep the loops below from ending. The image stays transparent in that
    // case.
    if (s <= 0 || FGridMod <= 0) return;
    QPainter g(&FGridImage);
    QPen pen = GPGridPen ? *GPGridPen : QPen(Qt::DotLine);
    pen.setColor(QColor::fromRgba(FGridColor));
    g.setPen(pen);
    const qint32 ex = RoundToInt32(sz.width() / s), ey = RoundToInt32(sz.height() / s);
    for (qint32 e = 0; e <= ex; e += FGridMod)
        g.drawLine(QPointF(e * s, 0), QPointF(e * s, sz.height()));
    for (qint32 f = 0; f <= ey; f += FGridMod)
        g.drawLine(QPointF(0, f * s), QPointF(sz.width(), f * s));
}

void TQV_ViewControl::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    PaintTo(painter, event->rect());
}

void TQV_ViewControl::PaintTo(QPainter& g, const QRect& exposed) {
    QElapsedTimer timer;
    timer.start();
    const TViewmode mode = ViewMode();
    PaintViewMode = mode;
    // Copied once so that all passes of this paint see the same options.
    const TViewOptions vo = FViewOptions;
    if (!FObjTree) return;
    const QPoint s = SCrollPos();
    QScrollArea* box = ScrollBox();
    const QSize client = box ? box->viewport()->size() : size();
    const double zoom = Zoom();
    if (zoom <= 0) return;

    if (FShowGrid) {
        UpdateGridImage(client);
        const qint32 m = RoundToInt32(double(FGridMod) * zoom * 10.0 / 100.0);
        if (m > 0) {
            g.save();
            g.setRenderHint(QPainter::SmoothPixmapTransform, false);
            // The start is a multiple of the cell size m, so the grid stays fixed to the canvas
            // while scrolling. At scroll position 130 with m = 50 it is 130 - 50 - 30 = 50, less
            // than two cells before the visible edge.
            g.drawImage(QPoint((s.x() - m) - (s.x() % m), (s.y() - m) - (s.y() % m)), FGridImage);
            g.restore();
        }
    }

    const QPen helpPen = GPHelpLinePen ? *GPHelpLinePen : QPen(QColor(0x80, 0x80, 0x80), 0, Qt::DotLine);
    g.setPen(helpPen);
    // This is the single line that follows SetHorzHelpLinePos or SetVertHelpLinePos. A position
    // below 1 hides it, and the horizontal one wins if both are set. The plan's own help lines
    // come next and are left out in guest mode.
    if (FHorzHelpLinePos >= 1) {
        const double y = FHorzHelpLinePos * zoom / 100.0;
        g.drawLine(QPointF(0, y), QPointF(width(), y));
    } else if (FVertHelpLinePos > 0) {
        const double x = FVertHelpLinePos * zoom / 100.0;
        g.drawLine(QPointF(x, 0), QPointF(x, height()));
    }
    if (mode != vmGuestMode) {
        if (THelpLines* lines = FObjTree->HelpLines())
            for (qint32 i = 0; i < lines->Count(); ++i) {
                const THelpLineItem& hl = lines->Items(i);
                const double p = zoom * hl.Position / 100.0;
                if (hl.HelpLineType == hlHorz)
                    g.drawLine(QPointF(0, p), QPointF(width(), p));
                else
                    g.drawLine(QPointF(p, 0), QPointF(p, height()));
            }
    }

    g.save();
    // Below 100 % text is smoothed and pictures are scaled with care; from 100 % on the
    // painter's own defaults stay.
    if (Zoom() <= 99) {
        g.setRenderHint(QPainter::TextAntialiasing, true);
        g.setRenderHint(QPainter::SmoothPixmapTransform, true);
    }
    // From here to the restore, drawing is done in view units; the code before and after
    // multiplies by the zoom itself.
    g.scale(zoom / 100.0, zoom / 100.0);
    const QRect visible = QRect(QPoint(s.x(), s.y()), client).intersected(exposed);
    TGPRect clip;
    const TGPRect* cliprect = nullptr;
    if (!visible.isEmpty()) {
        // The exposed visible pixels are converted to view units with 5 spare units on each side.
        // At 50 percent, x 200 with width 100 becomes x 395 with width 210. The margin covers
        // rounding and outlines that reach a little past an object.
        clip = {RoundToInt32(visible.x() * 100.0 / zoom) - 5,
                RoundToInt32(visible.y() * 100.0 / zoom) - 5,
                RoundToInt32(visible.width() * 100.0 / zoom) + 10,
                RoundToInt32(visible.height() * 100.0 / zoom) + 10};
        cliprect = &clip;
    }
    FObjTree->DrawGPObject(g, 0, 0, vo, dsScreenRender, cliprect);
    // Selection marks are drawn in a second pass over the whole tree, so that they lie above
    // objects drawn later in the first pass.
    FObjTree->DrawGPObject(g, 0, 0, vo, dsSelectionRender, cliprect);
    if (mode == vmGuestMode &&
        (vo.Contains(voGuestLabelsFull) || vo.Contains(voGuestLabelsFirst) ||
         vo.Contains(voGuestLabelsLast) || vo.Contains(voNegGuestLinks) ||
         vo.Contains(voPosGuestLinks) || vo.Contains(voGuestLabelsCustom)))
        DrawGuestLabelsAndLinks(FObjTree, g, 0, 0, vo, cliprect);
    if (mode == vmTableDesigner) {
        // The designer's segments draw their frames, numbers and labels over the design.
        FObjTree->DrawSelAndInfoOverlay(g, 0, 0, vo, dsScreenRender, cliprect, float(zoom / 100.0));
        FObjTree->DrawSelAndInfoOverlay(g, 0, 0, vo, dsSelectionRender, cliprect, float(zoom / 100.0));
    } else if (mode == vmRoomDesigner || vo.Contains(voInfoLabels)) {
        FObjTree->DrawInfoLabels(g, 0, 0);
    }
    g.restore();

    // Drawn after the restore, in pixels, so that the icon and name of a print area keep their
    // size at every zoom.
    if ((mode == vmGuestMode || mode == vmRoomDesigner) && vo.Contains(voPrintAreas))
        if (TPrintAreas* areas = FObjTree->PrintAreas())
            for (qint32 i = 0; i < areas->Count(); ++i)
                DrawPrintArea(g, areas->GetItems(i));

    // In guest mode a selecting drag shows no band; zooming and drawing a print area show one in
    // each mode.
    const bool band = mode != vmGuestMode
                          ? (FCurrentOp == opSelecting || FCurrentOp == opZooming ||
                             FCurrentOp == opPrintArea)
                          : (FCurrentOp == opZooming || FCurrentOp == opPrintArea);
    if (band) {
        g.setPen(GPSelectionPen ? *GPSelectionPen : QPen(QColor(0x80, 0, 0), 0, Qt::DashLine));
        g.setBrush(Qt::NoBrush);
        g.drawRect(NormalizedPixelRect(FSelectionRect));
    }
    PaintDropFeedback(g);
    qCDebug(lcRoomViewRender).noquote()
        << QStringLiteral("Render Duration: ") + QString::number(timer.elapsed());
}

void TQV_ViewControl::DrawPrintArea(QPainter& g, const TPrintAreaItem& pa) const {
    const double f = Zoom() / 100.0;
    const QRectF r(pa.x() * f, pa.y() * f, pa.width() * f, pa.height() * f);
    g.save();
    g.setPen(GPPrintAreaPen ? *GPPrintAreaPen : QPen(QColor(0, 0, 0x80, 0x80), 0, Qt::DashDotLine));
    g.setBrush(Qt::NoBrush);
    g.drawRect(r);
    const QImage& icon = PrintAreaIcon();
    if (!icon.isNull()) {
        g.setOpacity(0.4);
        g.drawImage(QRectF(r.left(), r.top(), 16, 16), icon);
        // The name is drawn next and must be fully opaque again.
        g.setOpacity(1.0);
    }
    g.setFont(GPArial11Font ? *GPArial11Font : font());
    g.setPen(Qt::black);
    const QFontMetricsF fm(g.font());
    // The text starts 2 pixels right of the 16 pixel icon. QPainter places text by its baseline,
    // so the ascent is added to the top.
    g.drawText(QPointF(r.left() + 18, r.top() + 1 + fm.ascent()), pa.FAreaName);
    g.restore();
}

// ---- Invalidation ------------------------------------------------------------------------------

void TQV_ViewControl::InvalidatePixelRect(const QRect& rc) {
    // The 5 pixels on each side cover the pen and rounding. They also give area to the rectangles
    // of help lines, which have no width or height of their own; Qt would ignore an empty
    // rectangle.
    update(NormalizedPixelRect(rc).adjusted(-5, -5, 5, 5));
}

void TQV_ViewControl::InvalidateViewRect(const TGPRect& rc) {
    const auto px = [this](qint32 v) { return CheckedMul(v, Zoom()) / 100; };
    InvalidatePixelRect(QRect(px(rc.X), px(rc.Y), px(rc.Width), px(rc.Height)));
}

void TQV_ViewControl::InvalidatePrintArea(const TPrintAreaItem& pa) {
    const double f = Zoom() / 100.0;
    InvalidatePixelRect(QRect(RoundToInt32(pa.x() * f), RoundToInt32(pa.y() * f),
                              RoundToInt32(pa.width() * f), RoundToInt32(pa.height() * f)));
}

void TQV_ViewControl::InvalidateHelpLine(const THelpLineItem& hline) {
    InvalidateHelpLinePos(hline.HelpLineType, hline.Position);
}

void TQV_ViewControl::InvalidateHelpLinePos(THelpLineType hltyp, float value) {
    const qint32 p = RoundToInt32(double(value) * Zoom() / 100.0);
    if (hltyp == hlHorz)
        InvalidatePixelRect(QRect(0, p, width(), 0));
    else
        InvalidatePixelRect(QRect(p, 0, 0, height()));
}

// ---- Help lines, print areas, grid -------------------------------------------------------------

THelpLines* TQV_ViewControl::HelpLines() const {
    return FObjTree ? FObjTree->HelpLines() : nullptr;
}

TPrintAreas* TQV_ViewControl::printAreas() const {
    return FObjTree ? FObjTree->PrintAreas() : nullptr;
}

TPrintAreaItem* TQV_ViewControl::ContextPrintArea() const {
    TPrintAreas* areas = printAreas();
    // The index was stored earlier and the list may have become shorter since, so it is tested
    // against the current count.
    if (!areas || FContextPrintArea < 0 || FContextPrintArea >= areas->Count()) return nullptr;
    return &areas->GetItems(FContextPrintArea);
}

void TQV_ViewControl::SetHorzHelpLine(qint32 value) {
    // Adds a lasting line to the plan, whereas SetHorzHelpLinePos moves just the temporary line
    // that PaintTo draws.
    if (FObjTree) FObjTree->AddHelpLine(hlHorz, value);
}

void TQV_ViewControl::SetVertHelpLine(qint32 value) {
    if (FObjTree) FObjTree->AddHelpLine(hlVert, value);
}

void TQV_ViewControl::SetHorzHelpLinePos(qint32 value) {
    if (value == FHorzHelpLinePos) return;
    // Both strips are repainted: the old position to erase the line and the new one to show it.
    InvalidateHelpLinePos(hlHorz, float(FHorzHelpLinePos));
    InvalidateHelpLinePos(hlHorz, float(value));
    FHorzHelpLinePos = value;
}

void TQV_ViewControl::SetVertHelpLinePos(qint32 value) {
    if (value == FVertHelpLinePos) return;
    InvalidateHelpLinePos(hlVert, float(FVertHelpLinePos));
    InvalidateHelpLinePos(hlVert, float(value));
    FVertHelpLinePos = value;
}

void TQV_ViewControl::SetGridMod(qint32 value) {
    FGridMod = value;
    update();
}

void TQV_ViewControl::SetGridColor(quint32 value) {
    FGridColor = value;
    update();
}

void TQV_ViewControl::SetShowGrid(bool value) {
    FShowGrid = value;
    update();
}

// ---- Options, blinking, hints ------------------------------------------------------------------

void TQV_ViewControl::SetViewOption(TViewOption vopt, bool bOn) {
    const TViewOptions old = FViewOptions;
    if (bOn) {
        // The options of each of these two sets exclude one another, so the set is emptied before
        // the new option goes in. Switching an option off touches that option alone.
        if (GuestLabelViewOptions.Contains(vopt)) FViewOptions -= GuestLabelViewOptions;
        if (SeatMarkingViewOptions.Contains(vopt)) FViewOptions -= SeatMarkingViewOptions;
        FViewOptions.Include(vopt);
        if (vopt == voGuestStates && FHost) FHost->UpdateGuestScores();
    } else {
        FViewOptions.Exclude(vopt);
    }
    // Stored only on a real change; the constructor reads the options back for the next view.
    if (FViewOptions != old) WriteRoomViewOptions(FViewOptions);
    update();
}

void TQV_ViewControl::SetBlinkObject(TQV_Object* obj) {
    // The mark moves: the object that blinked before is drawn plain again.
    if (FBlinkObj && FBlinkObj != obj) FBlinkObj->SetBlinking(false);
    FBlinkObj = obj;
    if (obj)
        obj->SetBlinking(true);
    else
        update();
}

bool TQV_ViewControl::DoShowHint(const QPoint& pt, QString& hint, QRect& cursorRect,
                                 QPoint& hintPos, int& hideMs) const {
    // The outputs start as no text and -1, which leaves the display time to Qt. For a table
    // cursorRect and hintPos keep the caller's values. An empty seat that is hidden or blocked
    // fills hint but returns false, so the result decides, not the text.
    hint.clear();
    hideMs = -1;
    TQV_Object* obj = getObjectAt(pt);
    if (!obj) return false;
    const double f = Zoom() / 100.0;
    if (auto* seat = dynamic_cast<TQV_Seat*>(obj)) {
        const TGPRect r = seat->GetObjectWorldRect();
        cursorRect = QRect(RoundToInt32(r.X * f), RoundToInt32(r.Y * f),
                           RoundToInt32(r.Width * f), RoundToInt32(r.Height * f));
        const TPoint hp = seat->GetHintPos();
        hintPos = mapToGlobal(QPoint(RoundToInt32(hp.X * f), RoundToInt32(hp.Y * f)));
        if (TQV_Guest* guest = seat->GetGuest()) {
            hint = guest->GuestName() + u'\n' + seat->GetDisplayName();
            if (!guest->CheckTicket())
                hint += u'\n' + LocalizeTextLF(QStringLiteral("PROMPT_TEXTS"),
                                               QStringLiteral("TICKET_PRINTED"),
                                               QStringLiteral("Ticket has been printed"));
            return true;
        }
        hint = LocalizeTextLF(QStringLiteral("PROMPT_TEXTS"), QStringLiteral("EMPTY_SEAT"),
                              QStringLiteral("This seat is empty")) +
               u'\n' + seat->GetDisplayName();
        TRoleConfig* config = GetDataServices() ? GetDataServices()->RoleConfig() : nullptr;
        TQV_Role* role = seat->GetSeatRole() > 0 && config && config->RoleList()
                             ? config->RoleList()->FindRoleByID(seat->GetSeatRole())
                             : nullptr;
        if (role) {
            hint += u'\n' + LocalizeTextLF(QStringLiteral("PROMPT_TEXTS"),
                                           QStringLiteral("SEAT_ROLE"),
                                           QStringLiteral("Compatible Role(s):")) +
                    u'\n' + role->GetDisplayName();
            if (role->IsGroup()) {
                int members = 0;
                // The compatible roles are a set of ids from 0 to 1023, tested one by one. The
                // group's own id is skipped since its name is already shown, and ids without a
                // role in the list add no line.
                for (int id = 0; id < 1024; ++id)
                    if (id != role->RoleId() && HugeSetContains(role->FCompatRoles, id))
                        if (TQV_Role* m = config->RoleList()->FindRoleByID(id)) {
                            hint += u'\n' + m->GetDisplayName();
                            ++members;
                        }
                // A longer list stays longer: 10 seconds plus one for each member shown, so 13000
                // ms for three.
                hideMs = 10000 + 1000 * members;
            }
        }
        return !seat->IsHidden() && !seat->IsBlocked();
    }
    if (obj->EObjType() == qvTable || obj->IsTable()) {
        hint = obj->GetDisplayName();
        return !hint.isEmpty();
    }
    return false;
}

bool TQV_ViewControl::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        auto* he = static_cast<QHelpEvent*>(e);
        QString hint;
        QRect rect;
        QPoint at = he->globalPos();
        int ms = -1;
        // No hint is shown during a drag. The event counts as handled either way, so the base
        // class does not show a tip of its own.
        if (FCurrentOp != opDragging && DoShowHint(he->pos(), hint, rect, at, ms))
            QToolTip::showText(at, hint, this, rect, ms);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(e);
}

void TQV_ViewControl::contextMenuEvent(QContextMenuEvent* event) {
    FContextMenuObject = ObjectOrRoomAt(event->pos());
    // In the room designer the commands of the menu act on the selection: an object right-clicked
    // outside the selection becomes the selection, as a left click would make it.
    if (ViewMode() == vmRoomDesigner && FObjTree) {
        TQV_Object* obj = GetDesignObjectAt(event->pos(), true);
        // A chair stands for its parent here, so a right click on a chair selects the table it
        // belongs to.
        if (obj && obj->EObjType() == qvChair) obj = obj->EParent();
        if (IsSelectableKind(obj) && !FSelection.contains(obj)) SelectObject(obj, true);
    }
    if (FHost) FHost->ContextPopup(FContextMenuObject, event->globalPos());
}

// ---- Selection queries -------------------------------------------------------------------------

void TQV_ViewControl::FillSelectionQuery(TObjectTypes types) {
    // All selection queries share this one list and return a reference to it. Each query
    // overwrites the result of the one before, so copy a result that must outlast the next call;
    // SelectionCount runs a query too.
    FSelectedObjects.clear();
    if (FObjTree) FObjTree->GetSelection(FSelectedObjects, types);
}

const TQV_OBjectList& TQV_ViewControl::SelectedGuests() {
    FillSelectionQuery({qvGuest});
    return FSelectedObjects;
}

const TQV_OBjectList& TQV_ViewControl::SelectedSeats() {
    FillSelectionQuery({qvChair});
    return FSelectedObjects;
}

TObjectTypes TQV_ViewControl::ObjectQueryTypes() const {
    return TObjectTypes::All() - TObjectTypes{qvGuestGroup, qvSegment, qvLabel};
}

const TQV_OBjectList& TQV_ViewControl::SelectedObjects() {
    FillSelectionQuery(ObjectQueryTypes());
    return FSelectedObjects;
}

const TQV_OBjectList& TQV_ViewControl::SelectedLabels() {
    FillSelectionQuery({qvLabel});
    return FSelectedObjects;
}

qint32 TQV_ViewControl::SelectionCount() {
    return qint32(SelectedObjects().size());
}

TGPRect TQV_ViewControl::SelectionRect() const {
    if (FSelection.isEmpty()) return {0, 0, 0, 0};
    // The edges are computed in 64 bits so that X + Width cannot overflow. Rectangles (10, 10, 20,
    // 20) and (50, 0, 10, 10) give edges 10, 0, 60 and 30, hence (10, 0, 50, 30).
    qint64 l = std::numeric_limits<qint64>::max(), t = l;
    qint64 r = std::numeric_limits<qint64>::min(), b = r;
    for (TQV_Object* o : FSelection) {
        const TGPRect n = NormalizeRect(o->ERect());
        l = std::min<qint64>(l, n.X);
        t = std::min<qint64>(t, n.Y);
        r = std::max<qint64>(r, qint64(n.X) + n.Width);
        b = std::max<qint64>(b, qint64(n.Y) + n.Height);
    }
    return {CheckedNarrow<qint32>(l), CheckedNarrow<qint32>(t), CheckedNarrow<qint32>(r - l),
            CheckedNarrow<qint32>(b - t)};
}

// ---- Objects under the mouse -------------------------------------------------------------------

QPainter& TQV_ViewControl::SearchPainter() const {
    // Hit tests need a painter but no visible surface, so one on a single-pixel image is made once
    // and kept. It points to FSearchImage, which must not be replaced while the painter exists.
    if (!FSearchPainter) {
        FSearchImage = QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
        FSearchPainter = std::make_unique<QPainter>(&FSearchImage);
    }
    // Set on each call, because the zoom may have changed and an earlier search may have left
    // another transform. With the scale in the painter, callers pass widget pixels, not view
    // units.
    FSearchPainter->setWorldTransform(QTransform::fromScale(Zoom() / 100.0, Zoom() / 100.0));
    return *FSearchPainter;
}

TQV_Object* TQV_ViewControl::ObjectOrRoomAt(const QPoint& pt) const {
    if (!FObjTree || Zoom() <= 0) return nullptr;
    QTransform gt;
    qint32 hitarea = 0;
    return FObjTree->GetObjectAt(QPointF(pt), SearchPainter(), gt, false, true, hitarea);
}

TQV_Object* TQV_ViewControl::getObjectAt(const QPoint& pt) const {
    TQV_Object* found = ObjectOrRoomAt(pt);
    // The room fills the background, so a hit on the room itself counts as no object.
    return found == FObjTree ? nullptr : found;
}

TQV_Object* TQV_ViewControl::GetDesignObjectAt(const QPoint& pt, bool preferSelected) const {
    if (!FObjTree || Zoom() <= 0) return nullptr;
    QTransform gt;
    qint32 hitarea = 0;
    TQV_Object* found = nullptr;
    QPainter& g = SearchPainter();
    if (preferSelected) found = FObjTree->GetObjectAt(QPointF(pt), g, gt, true, false, hitarea);
    // A miss, or the room alone, in the preferred search falls back to the plain one.
    // SearchPainter is called again to reset the transform.
    if (!found || found == FObjTree)
        found = FObjTree->GetObjectAt(QPointF(pt), SearchPainter(), gt, false, false, hitarea);
    return found == FObjTree ? nullptr : found;
}

TViewHit TQV_ViewControl::HitTestView(const QPointF& pt) const {
    TViewHit hit;
    if (!FObjTree || Zoom() <= 0) return hit;
    const TGPPointF p = PixelToViewF(pt);
    // The loop has no early exit, so among overlapping selected objects the last in FSelection
    // wins. Selected objects come before help lines, and these before print areas.
    for (TQV_Object* obj : FSelection) {
        TGPPointF objpt, offs;
        THitTestRegion rgn = htNone;
        if (obj->HitTest(p, objpt, offs, rgn) && rgn != htNone) {
            hit.Object = obj;
            hit.Point = objpt;
            hit.Region = rgn;
        }
    }
    if (hit.Region != htNone) return hit;
    if (THelpLines* lines = FObjTree->HelpLines())
        for (qint32 i = 0; i < lines->Count(); ++i) {
            const THelpLineItem& hl = lines->Items(i);
            if (hl.HelpLineType == hlHorz && std::fabs(p.Y - hl.Position) < 2.0f) {
                hit.Region = htHorzHelpLine;
                hit.Point = {p.X, hl.Position};
                hit.HelpLine = i;
                return hit;
            }
            if (hl.HelpLineType == hlVert && std::fabs(p.X - hl.Position) < 2.0f) {
                hit.Region = htVertHelpLine;
                hit.Point = {hl.Position, p.Y};
                hit.HelpLine = i;
                return hit;
            }
        }
    if (TPrintAreas* areas = FObjTree->PrintAreas()) {
        // Divided by the zoom to stay constant on screen: t is 2 pixels and c is 16, the size of
        // the icon. At 50 percent t is 4 units, which again is 2 pixels. Help lines above use 2
        // view units instead, which grow with the zoom.
        const float t = 200.0f / Zoom(), c = 1600.0f / Zoom();
        for (qint32 i = 0; i < areas->Count(); ++i) {
            const TPrintAreaItem& a = areas->GetItems(i);
            const float x = a.x(), y = a.y(), w = a.width(), h = a.height();
            THitTestRegion rgn = htNone;
            TGPPointF at = p;
            // Edges are tested before the handle, so a point close to the top left corner takes an
            // edge. The reported point is moved exactly onto the edge, and the first matching area
            // in the list is returned.
            if (y < p.Y && p.Y < y + h && std::fabs(p.X - x) < t) {
                rgn = htPrintAreaLeft;
                at = {x, p.Y};
            } else if (y < p.Y && p.Y < y + h && std::fabs(p.X - (x + w)) < t) {
                rgn = htPrintAreaRight;
                at = {x + w, p.Y};
            } else if (x < p.X && p.X < x + w && std::fabs(p.Y - y) < t) {
                rgn = htPrintAreaTop;
                at = {p.X, y};
            } else if (x < p.X && p.X < x + w && std::fabs(p.Y - (y + h)) < t) {
                rgn = htPrintAreaBottom;
                at = {p.X, y + h};
            } else if (x < p.X && p.X < x + c && y < p.Y && p.Y < y + c) {
                rgn = htPrintAreaHandle;
            }
            if (rgn != htNone) {
                hit.Region = rgn;
                hit.Point = at;
                hit.PrintArea = i;
                return hit;
            }
        }
    }
    return hit;
}

// ---- Snapping ----------------------------------------------------------------------------------

bool TQV_ViewControl::SnapPointF(TGPPointF& pt) const {
    // Holding Shift turns snapping off for as long as the key is down.
    if (FKeyModifiers.testFlag(Qt::ShiftModifier)) return false;
    bool moved = false;
    const TGPPointF before = pt;
    if (FMagnetModes.Contains(mmGridMagnetic) && FShowGrid && FGridMod > 0) {
        // Points snap to half cells: with FGridMod 5 the lines stand 50 units apart and e is 25. A
        // value of 40 has q = 1 and mod = 15, so it goes to 50.
        const qint32 e = FGridMod * 5;
        const qint32 g = e / 2;
        const auto snap = [&](float& v) {
            const qint32 r = RoundToInt32(v);
            // Floor division keeps negative coordinates on the same grid.
            const qint32 q = qint32(std::floor(double(r) / e));
            const qint32 mod = r - q * e;
            const qint32 target = mod >= g ? (q + 1) * e : q * e;
            if (std::fabs(float(target) - v) <= float(g) && float(target) != v) {
                v = float(target);
                moved = true;
            }
        };
        snap(pt.X);
        snap(pt.Y);
    }
    if (FMagnetModes.Contains(mmHelpLineMagnetic) && FObjTree && Zoom() > 0)
        if (THelpLines* lines = FObjTree->HelpLines()) {
            // This is 5 pixels at any zoom. The distance is measured from the point before grid
            // snapping, so a help line in reach overrides the grid. On each axis the first line in
            // list order wins, not the nearest.
            const float tol = 500.0f / Zoom();
            bool doneX = false, doneY = false;
            for (qint32 i = 0; i < lines->Count(); ++i) {
                const THelpLineItem& hl = lines->Items(i);
                if (hl.HelpLineType == hlVert && !doneX && std::fabs(before.X - hl.Position) <= tol) {
                    moved = moved || pt.X != hl.Position;
                    pt.X = hl.Position;
                    doneX = true;
                } else if (hl.HelpLineType == hlHorz && !doneY &&
                           std::fabs(before.Y - hl.Position) <= tol) {
                    moved = moved || pt.Y != hl.Position;
                    pt.Y = hl.Position;
                    doneY = true;
                }
            }
        }
    return moved;
}

bool TQV_ViewControl::SnapPoint(TPoint& pt) const {
    TGPPointF f{float(pt.X), float(pt.Y)};
    // Without a move the point keeps its exact whole values.
    if (!SnapPointF(f)) return false;
    pt = {RoundToInt32(f.X), RoundToInt32(f.Y)};
    return true;
}

void TQV_ViewControl::SnapObject(TQV_Object* obj) const {
    if (!obj || FMagnetModes.IsEmpty()) return;
    TPoint tl = obj->GetTopLeft();
    const TPoint old = tl;
    // Snapping looks at the top left corner alone; the other edges follow. An object whose corner
    // is already in place is not moved.
    if (SnapPoint(tl) && tl != old) obj->MoveAbsolute(tl.X, tl.Y);
}

} // namespace qv
