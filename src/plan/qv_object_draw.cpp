// Drawing, hit testing, edit handles and thumbnails of plan objects, and the small drawing
// routines the classes share.

#include "foundation/checked.h"
#include "foundation/graphics_resources.h"
#include "foundation/image_helpers.h"
#include "foundation/painter_state_guard.h"
#include "foundation/qv_assert.h"
#include "plan/qv_object.h"

#include <QFileInfo>
#include <QPainter>
#include <QPolygonF>

#include <array>
#include <cmath>

namespace qv {

namespace {

// The corner order (top-left, top-right, bottom-right, bottom-left) is relied on outside:
// GetObjectAt pairs these points by index with its table of corner regions. The polygon is left
// open, which containsPoint accepts because it closes the outline itself.
QPolygonF RectPolygon(qreal x, qreal y, qreal w, qreal h) {
    return QPolygonF({QPointF(x, y), QPointF(x + w, y), QPointF(x + w, y + h), QPointF(x, y + h)});
}

bool PolygonContains(const QPolygonF& poly, const QPointF& pt) {
    return poly.containsPoint(pt, Qt::OddEvenFill);
}

// The box of size `size` with top-left (p - half), mapped by m, contains pt.
bool MappedBoxContains(const QTransform& m, const QPointF& p, qreal half, qreal size,
                       const QPointF& pt) {
    // The box is built in the object's own units and then mapped, so it turns and scales with the
    // object. With half 5 and size 11 it reaches from 5 before the point to 6 after it.
    return PolygonContains(m.map(RectPolygon(p.x() - half, p.y() - half, size, size)), pt);
}

QPointF ToQ(const TGPPointF& p) {
    return {p.X, p.Y};
}
TGPPointF ToGP(const QPointF& p) {
    return {float(p.x()), float(p.y())};
}

qint32 Twice(qint32 v) {
    return CheckedMul(v, 2);
}

// Negating the smallest qint32 has no 32-bit result, so the negation goes through the checked
// subtraction instead of a plain minus.
qint32 AbsChecked(qint32 v) {
    return v < 0 ? CheckedSub(0, v) : v;
}

} // namespace

// ---- Drawing ------------------------------------------------------------------------------

void TQV_Object::DrawGPObject(QPainter& g, qint32 x, qint32 y, TViewOptions viewoptions,
                              TDrawState drawstate, const TGPRect* cliprect) {
    // The base drawing ignores view options, draw state and clip, and stretches FImage over FRect
    // moved by (x, y). It applies no rotation itself. An object without an image draws nothing.
    Q_UNUSED(viewoptions);
    Q_UNUSED(drawstate);
    Q_UNUSED(cliprect);
    if (FImage.isNull()) return;
    const qint32 left = CheckedAdd(x, FRect.X);
    const qint32 top = CheckedAdd(y, FRect.Y);
    g.drawImage(QRectF(left, top, FRect.Width, FRect.Height), FImage);
}

void TQV_Object::DrawInfoLabels(QPainter& g, qint32 x, qint32 y) {
    // The painter's state is kept only around labels: most objects have none, and a frame
    // walks them all.
    if (FLabels && !FLabels->empty()) {
        TPainterStateGuard guard(g);
        const TPoint c = GPPointFToTPoint(GetCenterPt());
        // Labels get the object's centre as their offset, so a label's own position counts from
        // that centre and not from the top-left corner.
        for (auto& l : *FLabels)
            l->DrawGPObject(g, c.X, c.Y, TViewOptions(), dsScreenRender, nullptr);
    }
    if (FChildren)
        for (auto& ch : *FChildren)
            ch->DrawInfoLabels(g, x, y);
}

// The frame is drawn from (0, 0) in the object's own coordinates, so the painter must already
// carry the object's position and rotation. The corner boxes are outlines 7 units wide, as the
// brush is switched off. If a pen is missing, the painter's current one stays in use.
void TQV_Object::DrawSelectionFrame(QPainter& g) {
    TPainterStateGuard guard(g);
    const TGPRect r = NormalizeRect({0, 0, FRect.Width, FRect.Height});
    g.setRenderHint(QPainter::Antialiasing, true);
    g.setBrush(Qt::NoBrush);
    if (GPSelectionPen) g.setPen(*GPSelectionPen);
    g.drawRect(QRectF(r.X, r.Y, r.Width, r.Height));
    if (GPBlackPen) g.setPen(*GPBlackPen);
    for (const QPointF& c : RectPolygon(r.X, r.Y, r.Width, r.Height))
        g.drawRect(QRectF(c.x() - 3, c.y() - 3, 7, 7));
}

// Unlike DrawSelectionFrame, this places the squares by GetBounds, 8 units outside the corners and
// edges. ShapeHitTest uses the same offset of 8 for older shapes, so the two have to change
// together.
void TQV_Object::DrawSelectionHandles(QPainter& g, TDrawState drawstate) {
    Q_UNUSED(drawstate);
    const TGPRect b = GetBounds();
    const float x = b.X, y = b.Y, w = b.Width, h = b.Height;
    FillHandleSquare(g, x - 8, y - 8);
    FillHandleSquare(g, x - 8, y + h / 2);
    FillHandleSquare(g, x + w / 2, y - 8);
    FillHandleSquare(g, x + w + 8, y - 8);
    FillHandleSquare(g, x + w + 8, y + h + 8);
    FillHandleSquare(g, x + w / 2, y + h + 8);
    FillHandleSquare(g, x + w + 8, y + h / 2);
    FillHandleSquare(g, x - 8, y + h + 8);
}

// ---- Finding objects and labels ------------------------------------------------------------

TQV_Object* TQV_Object::GetObjectAt(const QPointF& pt, QPainter& g, QTransform& gt, bool bSelected,
                                    bool bSearchInGroups, qint32& hitarea) {
    // The object's transform is built on top of the painter's current one and set on the painter,
    // so that the recursive calls for children start from it. The guard puts the old transform
    // back on every return, so the next sibling does not inherit this one's rotation.
    TPainterStateGuard guard(g);
    QTransform t = g.worldTransform();
    t.translate(FRect.X, FRect.Y);
    // Moving to the rotation centre, turning and moving back makes the object turn about
    // FRotCenter and not about its top-left corner.
    t.translate(FRotCenter.X, FRotCenter.Y);
    t.rotate(FRotationAngle);
    t.translate(-FRotCenter.X, -FRotCenter.Y);
    g.setWorldTransform(t);
    gt = t;

    // Labels are tried before the area test because a label may lie outside the object's
    // rectangle. A label hit is returned whether or not the object is selected.
    if (TQV_Object* lbl = GetLabelAt(pt, gt)) return lbl;

    const QPolygonF area = gt.map(RectPolygon(0, 0, FRect.Width, FRect.Height));
    // This also cuts off the children: a point outside this rectangle never reaches them.
    if (!PolygonContains(area, pt)) return nullptr;

    // With bSearchInGroups off, a group is treated as one thing: its children are skipped and the
    // group itself can be returned.
    if (FChildren && !(FObjType == qvObjGroup && !bSearchInGroups)) {
        QPointF childpt = pt;
        if (FParent) {
            const TPoint tl = FParent->GetTopLeft();
            childpt -= QPointF(tl.X, tl.Y);
        }
        // The list is walked backwards, so where children overlap the last one in the list wins.
        for (auto it = FChildren->rbegin(); it != FChildren->rend(); ++it) {
            QTransform childgt = gt;
            if (TQV_Object* found =
                    (*it)->GetObjectAt(childpt, g, childgt, bSelected, bSearchInGroups, hitarea))
                return found;
        }
    }

    // With bSelected set, an unselected object is no hit itself, but its children have already
    // been tried, so a selected child inside it is still found.
    if (bSelected && !Selected()) return nullptr;
    if (Selected()) {
        // hitarea is written for a selected object alone; otherwise the caller's value stays. It
        // is 0 when no corner is near.
        hitarea = 0;
        const THitTestRegion corners[4] = {htLT, htRT, htRB, htLB};
        for (int i = 0; i < 4; ++i) {
            const QPointF c = area[i];
            // The corner zones are 20 units wide in the painter's coordinates and do not turn,
            // since area is already mapped. For a corner at x = 100 they take 90 up to but not
            // including 110. As the point has passed the area test, just the part of the zone
            // inside the object counts.
            if (pt.x() >= c.x() - 10 && pt.x() < c.x() + 10 && pt.y() >= c.y() - 10 &&
                pt.y() < c.y() + 10) {
                hitarea = corners[i];
                break;
            }
        }
    }
    return this;
}

// Searches this object's labels and then those of its children, depth first. FLabelsInTree gates
// the whole branch: when it is false, neither labels nor children are looked at. The same gt is
// used at every depth, so label rectangles are all mapped by the transform of the object where the
// search began.
TQV_Object* TQV_Object::GetLabelAt(const QPointF& pt, const QTransform& gt) const {
    if (!FLabelsInTree) return nullptr;
    if (FLabels)
        for (const auto& l : *FLabels)
            if (const IQVInfoLabel* il = dynamic_cast<const IQVInfoLabel*>(l.get()))
                if (PolygonContains(gt.map(QPolygonF(il->GetLabelDrawRect())), pt)) return l.get();
    if (FChildren)
        for (const auto& c : *FChildren)
            if (TQV_Object* found = c->GetLabelAt(pt, gt)) return found;
    return nullptr;
}

// ---- Hit testing --------------------------------------------------------------------------

bool TQV_Object::HitTest(const TGPPointF& testpt, TGPPointF& objpt, TGPPointF& offs,
                         THitTestRegion& hitrgn) {
    QTransform m;
    GetTransform(m);
    const QPointF tp = ToQ(testpt);
    // Corners go first because their boxes reach into the rectangle, where the area test below
    // would otherwise claim the point.
    for (const QPointF& c : RectPolygon(0, 0, FRect.Width, FRect.Height)) {
        if (MappedBoxContains(m, c, 5, 11, tp)) {
            const QPointF mapped = m.map(c);
            objpt = ToGP(mapped);
            // offs is the distance from the corner to the tested point, so a caller can keep the
            // grip where the object was taken. An area hit leaves offs untouched, and a miss
            // leaves all three outputs as they were.
            offs = ToGP(tp - mapped);
            hitrgn = htObjPoint;
            return true;
        }
    }
    if (PolygonContains(m.map(RectPolygon(0, 0, FRect.Width, FRect.Height)), tp)) {
        objpt = testpt;
        hitrgn = htObjArea;
        return true;
    }
    return false;
}

// Both TableHitTest and DrawTableSelectionFrame ask this, so a shape added here gains its edge
// handles in testing and drawing together. A shape not listed has none.
bool TableShapeHasEdgeHandles(TTableShape shape) {
    switch (shape) {
    case tsRECT:
    case tsLSHAPE:
    case tsUSHAPE:
    case tsSEATROW:
    case tsBEERTENT:
    case tsSEMINAR:
        return true;
    default:
        return false;
    }
}

bool TableHitTest(const TQV_Object& obj, TTableShape shape, const TGPPointF& testpt,
                  TGPPointF& objpt, TGPPointF& offs, THitTestRegion& hitrgn) {
    // offs is not written here, unlike in HitTest, so a caller must not read a fresh value from
    // it.
    Q_UNUSED(offs);
    QTransform m;
    obj.GetTransform(m);
    const QPointF tp = ToQ(testpt);
    const qreal w = obj.EWidth(), h = obj.EHeight();
    for (const QPointF& c : RectPolygon(0, 0, w, h)) {
        if (MappedBoxContains(m, c, 5, 11, tp)) {
            objpt = ToGP(m.map(c));
            hitrgn = htObjPoint;
            return true;
        }
    }
    if (TableShapeHasEdgeHandles(shape)) {
        // Middles of the four edges in the table's own units. For a 100 by 60 table they are (0,
        // 30), (50, 60), (100, 30) and (50, 0).
        const struct {
            QPointF P;
            THitTestRegion R;
        } edges[4] = {{{0, h / 2}, htLHandle},
                      {{w / 2, h}, htBHandle},
                      {{w, h / 2}, htRHandle},
                      {{w / 2, 0}, htTHandle}};
        for (const auto& e : edges) {
            if (MappedBoxContains(m, e.P, 5, 11, tp)) {
                // For an edge, objpt is the unmapped point in the table's own coordinates, while a
                // corner hit above reports the mapped point. The caller has to tell them apart by
                // hitrgn.
                objpt = ToGP(e.P);
                hitrgn = e.R;
                return true;
            }
        }
    }
    if (PolygonContains(m.map(RectPolygon(0, 0, w, h)), tp)) {
        objpt = testpt;
        hitrgn = htObjArea;
        return true;
    }
    return false;
}

void DrawTableSelectionFrame(QPainter& g, const TQV_Object& obj, TTableShape shape) {
    // The qualified call runs the base version whatever the object's class is, so an override that
    // calls this routine does not end up calling itself. The cast is needed because that method is
    // not const, though it changes no member.
    const_cast<TQV_Object&>(obj).TQV_Object::DrawSelectionFrame(g);
    const bool edges = TableShapeHasEdgeHandles(shape) || shape == tsDFLOOR;
    if (!edges) return;
    const TGPRect r = NormalizeRect({0, 0, obj.EWidth(), obj.EHeight()});
    const float x = r.X, y = r.Y, w = r.Width, h = r.Height;
    FillHandleSquare(g, x, y + h / 2);
    FillHandleSquare(g, x + w / 2, y + h);
    FillHandleSquare(g, x + w, y + h / 2);
    FillHandleSquare(g, x + w / 2, y);
}

// New shapes turn with their transform. When a rotation handle is not hit, the resize handles
// are tried next (a shape that turns can also be resized).
bool ShapeHitTest(TQV_Object& obj, bool isNewShape, const TGPPointF& testpt, TGPPointF& objpt,
                  TGPPointF& offs, THitTestRegion& hitrgn) {
    const QPointF tp = ToQ(testpt);
    const qreal w = obj.EWidth(), h = obj.EHeight();
    struct THandle {
        QPointF P;
        THitTestRegion R;
    };
    if (isNewShape) {
        QTransform m;
        obj.GetTransform(m);
        if (obj.CanRotate()) {
            // Rotation handles sit 6 units outside the shape. At the left edge their box covers -9
            // to -2 and the resize box below covers -3 to 4, so in the shared strip rotation wins
            // by being tested first.
            const THandle rot[8] = {
                {{-6, -6}, htLTRotHandle},       {{w + 6, -6}, htRTRotHandle},
                {{w + 6, h + 6}, htRBRotHandle}, {{-6, h + 6}, htLBRotHandle},
                {{-6, h / 2}, htLRotHandle},     {{w + 6, h / 2}, htRRotHandle},
                {{w / 2, -6}, htTRotHandle},     {{w / 2, h + 6}, htBRotHandle}};
            for (const THandle& hd : rot) {
                if (MappedBoxContains(m, hd.P, 3, 7, tp)) {
                    const QPointF mapped = m.map(hd.P);
                    objpt = ToGP(mapped);
                    offs = ToGP(tp - mapped);
                    hitrgn = hd.R;
                    return true;
                }
            }
        }
        if (obj.CanResize()) {
            // Corners are put in ahead of the edge middles and the first match is returned. On a
            // small shape, where the boxes overlap, a corner therefore beats an edge.
            std::vector<THandle> handles;
            if (obj.CanCornerResize())
                handles = {{{0, 0}, htLTHandle},
                           {{w, 0}, htRTHandle},
                           {{w, h}, htRBHandle},
                           {{0, h}, htLBHandle}};
            handles.push_back({{0, h / 2}, htLHandle});
            handles.push_back({{w / 2, h}, htBHandle});
            handles.push_back({{w, h / 2}, htRHandle});
            handles.push_back({{w / 2, 0}, htTHandle});
            for (const THandle& hd : handles) {
                if (MappedBoxContains(m, hd.P, 3, 7, tp)) {
                    // offs is measured in mapped coordinates, but objpt is the handle's unmapped
                    // position, the same convention as for the table edges.
                    offs = ToGP(tp - m.map(hd.P));
                    objpt = ToGP(hd.P);
                    hitrgn = hd.R;
                    return true;
                }
            }
        }
        if (PolygonContains(m.map(RectPolygon(0, 0, w, h)), tp)) {
            objpt = testpt;
            hitrgn = htObjArea;
            return true;
        }
        return false;
    }
    // Older shapes: axis-aligned at their world top-left, handles 8 units outside.
    const TPoint tl = obj.GetTopLeft();
    const qreal l = tl.X, t = tl.Y, r = l + w, b = t + h;
    const THandle handles[8] = {{{l - 8, t - 8}, htLTHandle},    {{r + 8, t - 8}, htRTHandle},
                                {{r + 8, b + 8}, htRBHandle},    {{l - 8, b + 8}, htLBHandle},
                                {{l - 8, t + h / 2}, htLHandle}, {{l + w / 2, b + 8}, htBHandle},
                                {{r + 8, t + h / 2}, htRHandle}, {{l + w / 2, t - 8}, htTHandle}};
    // No matrix is involved here, and CanRotate and CanResize are not asked. The range from 3
    // before to 4 after the point matches the 7 unit square that FillHandleSquare paints.
    for (const THandle& hd : handles) {
        if (tp.x() >= hd.P.x() - 3 && tp.x() <= hd.P.x() + 4 && tp.y() >= hd.P.y() - 3 &&
            tp.y() <= hd.P.y() + 4) {
            objpt = ToGP(hd.P);
            hitrgn = hd.R;
            return true;
        }
    }
    // Inside the rectangle something is always reported, from the most exact to the least: a point
    // of the object, its region, or just the selection rectangle. An empty spot within the
    // rectangle therefore still returns true, with htSelArea.
    if (tp.x() < l || tp.x() > r || tp.y() < t || tp.y() > b) return false;
    if (obj.PointInObject(testpt, objpt))
        hitrgn = htObjPoint;
    else if (obj.GetObjectRegion().contains(tp))
        hitrgn = htObjArea;
    else
        hitrgn = htSelArea;
    return true;
}

// ---- Interactive resize -------------------------------------------------------------------

void TQV_Object::PrepareEditTransform() {
    // Keeps the rectangle as it was when the edit began. CornerResize starts again from this copy
    // on each call, so this has to run before the first resize, and the deltas passed later are
    // totals since then, not steps.
    FEditRect = FRect;
    FRotCenter = {FRect.Width / 2.0f, FRect.Height / 2.0f};
}

namespace {

// The ratio of the edit rectangle, 1 for a rectangle without height.
double EditRatio(const TGPRect& e) {
    return e.Height == 0 ? 1.0 : double(e.Width) / double(e.Height);
}

// Fits a dragged corner size to the ratio: the side that would grow past the other is cut.
void FitCornerToAspect(qint32& nw, qint32& nh, double r) {
    // With r = 2, a dragged size of 300 by 100 gives hw = 150, which is more than 100, so the
    // width is cut to 200. A size of 200 by 200 gives hw = 100, so the height is cut to 100. The
    // signs of nw and nh are kept, so a corner dragged past its opposite stays flipped.
    const qint32 hw = RoundToInt32(nw / r);
    const qint32 wh = RoundToInt32(nh * r);
    if (AbsChecked(hw) > AbsChecked(nh))
        nw = nw < 0 ? -AbsChecked(wh) : AbsChecked(wh);
    else
        nh = nh < 0 ? -AbsChecked(hw) : AbsChecked(hw);
}

// Moves one side of the edit rectangle by d along its axis: a far side (right, bottom) grows
// the size, a near side (left, top) moves the position and shrinks the size. A symmetric resize
// moves the opposite side the other way as well; the rotation centre follows the moved sides.
void MoveSide(qint32& pos, qint32& size, float& centre, bool farside, bool sym, qint32 d) {
    // In every branch pos + centre keeps its value, so the pivot stays put on the plan while the
    // rectangle changes around it. Take pos 10, size 100, centre 50 and d = 20. A symmetric far
    // side gives -10, 140 and 70; a near side gives 30, 80 and 30. The sum is 60 each time.
    // ApplyEditTransform needs this to place a turned object.
    if (farside) {
        if (!sym) {
            size = CheckedAdd(size, d);
            return;
        }
        pos = CheckedSub(pos, d);
        size = CheckedAdd(size, Twice(d));
        centre += d;
    } else {
        pos = CheckedAdd(pos, d);
        size = CheckedSub(size, sym ? Twice(d) : d);
        centre -= d;
    }
}

} // namespace

// The resize methods all end here; right and bottom say which sides move, false meaning left and
// top. The result is provisional: sizes may be negative and the pivot off centre until
// ApplyEditTransform runs.
void TQV_Object::CornerResize(bool right, bool bottom, qint32 dx, qint32 dy, bool fitaspect) {
    FRect = FEditRect;
    FRotCenter = {FEditRect.Width / 2.0f, FEditRect.Height / 2.0f};
    if (fitaspect && FTransformFlags.Contains(tfSizeAspect)) {
        const qint32 ew = FEditRect.Width, eh = FEditRect.Height;
        // The deltas become sizes, are fitted, and become deltas again, with the sign turned for
        // near sides. From 200 by 100, dragging the bottom-right corner by (100, 0) asks for 300
        // by 100, is cut back to 200 by 100, and so changes nothing.
        qint32 nw = right ? CheckedAdd(ew, dx) : CheckedSub(ew, dx);
        qint32 nh = bottom ? CheckedAdd(eh, dy) : CheckedSub(eh, dy);
        FitCornerToAspect(nw, nh, EditRatio(FEditRect));
        dx = right ? CheckedSub(nw, ew) : CheckedSub(ew, nw);
        dy = bottom ? CheckedSub(nh, eh) : CheckedSub(eh, nh);
    }
    const bool sym = FTransformFlags.Contains(tfSizeSymmetric);
    MoveSide(FRect.X, FRect.Width, FRotCenter.X, right, sym, dx);
    MoveSide(FRect.Y, FRect.Height, FRotCenter.Y, bottom, sym, dy);
}

// An edge drag moves one side; with a kept aspect the neighbouring side follows in proportion,
// on the same side of the rectangle as the dragged edge.
bool TQV_Object::RightResize(qint32 dx, qint32 dy) {
    // The incoming dy is discarded. With a kept aspect, a 200 by 100 object and dx = 20 get dy =
    // 10, giving 220 by 110. The pair is already in proportion, so CornerResize is told not to fit
    // it again.
    dy = FTransformFlags.Contains(tfSizeAspect) ? RoundToInt32(dx / EditRatio(FEditRect)) : 0;
    CornerResize(true, true, dx, dy, false);
    return false;
}

bool TQV_Object::BottomResize(qint32 dx, qint32 dy) {
    // Here dy leads and dx is derived: for 200 by 100, dy = 10 gives dx = 20, and the right side
    // moves along with the bottom.
    dx = FTransformFlags.Contains(tfSizeAspect) ? RoundToInt32(dy * EditRatio(FEditRect)) : 0;
    CornerResize(true, true, dx, dy, false);
    return false;
}

bool TQV_Object::LeftResize(qint32 dx, qint32 dy) {
    // Both near sides move, so a positive dx shrinks the object. From 200 by 100, dx = 20 gives dy
    // = 10 and a size of 180 by 90, with the position moved by (20, 10).
    dy = FTransformFlags.Contains(tfSizeAspect) ? RoundToInt32(dx / EditRatio(FEditRect)) : 0;
    CornerResize(false, false, dx, dy, false);
    return false;
}

bool TQV_Object::TopResize(qint32 dx, qint32 dy) {
    dx = FTransformFlags.Contains(tfSizeAspect) ? RoundToInt32(dy * EditRatio(FEditRect)) : 0;
    CornerResize(false, false, dx, dy, false);
    return false;
}

bool TQV_Object::BottomRightResize(qint32 dx, qint32 dy) {
    CornerResize(true, true, dx, dy, true);
    return false;
}

bool TQV_Object::BottomLeftResize(qint32 dx, qint32 dy) {
    // Left is a near side and bottom a far one, so a positive dx narrows the object while a
    // positive dy makes it taller.
    CornerResize(false, true, dx, dy, true);
    return false;
}

bool TQV_Object::TopRightResize(qint32 dx, qint32 dy) {
    CornerResize(true, false, dx, dy, true);
    return false;
}

bool TQV_Object::TopLeftResize(qint32 dx, qint32 dy) {
    CornerResize(false, false, dx, dy, true);
    return false;
}

// Ends an edit: finds the position at which the resized rectangle, turned about its own middle,
// covers the same place as it does now, turned about the old pivot. Without this a turned object
// would jump once the pivot is centred again.
void TQV_Object::ApplyEditTransform() {
    const qreal a = GetRotAngle();
    const qreal w = FRect.Width, h = FRect.Height;
    QTransform m;
    m.translate(FRect.X, FRect.Y);
    m.translate(FRotCenter.X, FRotCenter.Y);
    m.rotate(a);
    // The new middle is turned about the old pivot, then half the size is taken off without
    // rotation. Say a 100 by 100 object at (0, 0), turned by 90 degrees, had its right side pulled
    // by 20. The pivot is (50, 50), the new middle lands on (50, 60), and the position becomes
    // (-10, 10).
    m.translate(w / 2 - FRotCenter.X, h / 2 - FRotCenter.Y);
    m.rotate(-a);
    m.translate(-w / 2, -h / 2);
    const QPointF p = m.map(QPointF(0, 0));
    FRect.X = RoundToInt32(p.x());
    FRect.Y = RoundToInt32(p.y());
    // A side dragged past its opposite leaves a negative size. The rectangle is normalised after
    // the position is worked out with the signed sizes, and before the centre is taken from it.
    // UpdatePath comes last so that it sees the final values.
    FRect = NormalizeRect(FRect);
    FRotCenter = {FRect.Width / 2.0f, FRect.Height / 2.0f};
    UpdatePath();
}

// ---- Thumbnails ---------------------------------------------------------------------------

namespace {

// The larger side limits the scale, and the cap of 1 keeps small objects from being enlarged. A
// 400 by 200 object in a 100 by 100 space gets min(0.5, 0.25) = 0.25. An object without width or
// height gets 1, which avoids the division by zero.
double ThumbnailScale(const TQV_Object& obj, qint32 width, qint32 height) {
    if (obj.EWidth() == 0 || obj.EHeight() == 0) return 1.0;
    const double s = std::min(double(height) / obj.EHeight(), double(width) / obj.EWidth());
    return std::min(s, 1.0);
}

} // namespace

void TQV_Object::GetObjectThumbnailSize(qint32 width, qint32 height, qint32& usedheight) const {
    usedheight = RoundToInt32(FRect.Height * ThumbnailScale(*this, width, height));
}

void TQV_Object::DrawObjectThumbnail(QPainter& ACanvas, qint32 width, qint32 height,
                                     qint32& usedheight) {
    TPainterStateGuard guard(ACanvas);
    const double s = ThumbnailScale(*this, width, height);
    // The scale is added to the painter's current transform, so a caller can place the thumbnail
    // by translating first.
    ACanvas.scale(s, s);
    GetObjectThumbnailSize(width, height, usedheight);
    DrawGPObject(ACanvas, 0, 0, TViewOptions(), dsThumbnailRender, nullptr);
}

void TQV_Object::DrawObjectSegmentThumbnail(QPainter& ACanvas, qint32 width, qint32 height,
                                            qint32& usedheight) {
    TPainterStateGuard guard(ACanvas);
    const double s = ThumbnailScale(*this, width, height);
    ACanvas.scale(s, s);
    GetObjectThumbnailSize(width, height, usedheight);
    {
        // The inner guard stops pens, brushes or transforms set while drawing the object from
        // reaching the frame below.
        TPainterStateGuard inner(ACanvas);
        DrawGPObject(ACanvas, 0, 0, TViewOptions(), dsThumbnailRender, nullptr);
    }
    // The scale is dropped before the frame is drawn, so the line is not thinned with the object.
    // That is why the frame's size is multiplied by s by hand. The outer guard restores the
    // caller's transform afterwards.
    ACanvas.resetTransform();
    if (GPRedDotPen) ACanvas.setPen(*GPRedDotPen);
    ACanvas.setBrush(Qt::NoBrush);
    ACanvas.drawRect(QRectF(0, 0, FRect.Width * s, FRect.Height * s));
}

// ---- Drawing routines ---------------------------------------------------------------------

void FillHandleSquare(QPainter& g, float x, float y) {
    // The square runs from 3 before the point to 4 after it. fillRect takes the brush directly and
    // leaves the painter's state alone, so no guard is needed. Without GPBlackBrush nothing is
    // drawn.
    if (GPBlackBrush) g.fillRect(QRectF(x - 3, y - 3, 7, 7), *GPBlackBrush);
}

void FillSmallHandle(QPainter& g, const TGPPointF& pt) {
    if (GPBlackBrush) g.fillRect(QRectF(pt.X - 2, pt.Y - 2, 5, 5), *GPBlackBrush);
}

void FrameSmallHandle(QPainter& g, const TGPPointF& pt) {
    // The outline needs a pen and an empty brush set on the painter, hence the guard, which
    // FillSmallHandle can do without.
    TPainterStateGuard guard(g);
    if (GPBlackPen) g.setPen(*GPBlackPen);
    g.setBrush(Qt::NoBrush);
    g.drawRect(QRectF(pt.X - 2, pt.Y - 2, 5, 5));
}

namespace {
// Despite the names of the callers, reports and thumbnails are skipped as well as printing. A draw
// state not listed here is filled.
bool SkipsScreenFills(TDrawState drawstate) {
    return drawstate == dsReportRender || drawstate == dsPrinting || drawstate == dsThumbnailRender;
}
} // namespace

void FillRectUnlessPrinting(QPainter& g, const QRectF& rect, quint32 color, TDrawState drawstate) {
    if (SkipsScreenFills(drawstate)) return;
    TPainterStateGuard guard(g);
    g.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // The colour is read with its alpha, and source-over blending lets what lies beneath show
    // through a partly transparent fill.
    g.fillRect(rect, QColor::fromRgba(color));
}

void FillEllipseUnlessPrinting(QPainter& g, const QRectF& rect, quint32 color,
                               TDrawState drawstate) {
    if (SkipsScreenFills(drawstate)) return;
    TPainterStateGuard guard(g);
    g.setCompositionMode(QPainter::CompositionMode_SourceOver);
    g.setPen(Qt::NoPen);
    g.setBrush(QColor::fromRgba(color));
    // The ellipse grows by one unit to the left and top, while its right and bottom edges stay. A
    // rectangle at (10, 10) sized 20 by 20 becomes (9, 9) sized 21 by 21, still ending at 30.
    g.drawEllipse(QRectF(rect.x() - 1, rect.y() - 1, rect.width() + 1, rect.height() + 1));
}

void GetFlattenedPathBounds(const QPainterPath& path, const QTransform& matrix, TGPRect& bounds) {
    // The path is mapped before it is flattened, so curves are broken up at their final scale.
    const QRectF b = matrix.map(path).toFillPolygon().boundingRect();
    const qint32 x = TruncToInt32(std::floor(b.left()));
    const qint32 y = TruncToInt32(std::floor(b.top()));
    // The edges are rounded outwards so that the whole path fits: a left of 1.2 and a right of 4.1
    // give x = 1 and a width of 5 - 1 = 4. An empty path gives an all-zero rectangle.
    bounds = {x, y, CheckedSub(TruncToInt32(std::ceil(b.right())), x),
              CheckedSub(TruncToInt32(std::ceil(b.bottom())), y)};
}

QImage LoadImageIfExists(const QString& filename) {
    // An empty name or a missing file gives a null image, which the base DrawGPObject passes over
    // without drawing.
    if (filename.isEmpty() || !QFileInfo::exists(filename)) return QImage();
    return LoadImageAsBitmap(filename);
}

void SegmentSeatOffset(const TGPPointF& point, TTableSegmentType segtype, TGPPointF& result,
                       float angle) {
    double d = 0;
    switch (segtype) {
    case ts_TS:
    case ts_BS:
    case ts_LS:
    case ts_RS:
    case ts_CS:
        d = 8;
        break;
    case ts_TSc:
    case ts_BSc:
    case ts_LSc:
    case ts_RSc:
    case ts_CSc:
        d = 7;
        break;
    default:
        break;
    }
    // The angle is in radians here, unlike in RotateHitRegion. The seat is pushed away from its
    // side along the turned axis: for ts_TS at (100, 50), angle 0 gives (100, 42) and a quarter
    // turn gives (108, 50).
    const double s = std::sin(angle), c = std::cos(angle);
    double x = point.X, y = point.Y;
    switch (segtype) {
    case ts_TS:
    case ts_TSc:
        x += d * s, y -= d * c;
        break;
    case ts_BS:
    case ts_BSc:
        x -= d * s, y += d * c;
        break;
    case ts_LS:
    case ts_LSc:
        x -= d * c, y -= d * s;
        break;
    case ts_RS:
    case ts_RSc:
        x += d * c, y += d * s;
        break;
    default:
        // Other types, ts_CS and ts_CSc among them, keep their point exactly as given, without the
        // rounding done below.
        result = point;
        return;
    }
    result = {float(RoundToInt32(x)), float(RoundToInt32(y))};
}

THitTestRegion RotateHitRegion(THitTestRegion region, float angle) {
    // Counts the 45 degree steps nearest to an angle in degrees: 30 gives 1 and 90 gives 2.
    // Returning early for zero or less also keeps the ring index below from going negative.
    const qint32 n = RoundToInt32(double(angle) + 22.5) / 45;
    if (n <= 0) return region;
    // Clockwise around the rectangle, starting top-left.
    static constexpr std::array<THitTestRegion, 8> kResize = {
        htLTHandle, htTHandle, htRTHandle, htRHandle, htRBHandle, htBHandle, htLBHandle, htLHandle};
    // This ring must list its positions in the same order as kResize, because one step count
    // serves both.
    static constexpr std::array<THitTestRegion, 8> kRotate = {
        htLTRotHandle, htTRotHandle, htRTRotHandle, htRRotHandle,
        htRBRotHandle, htBRotHandle, htLBRotHandle, htLRotHandle};
    // Moves the region n places on within its own ring, wrapping at 8, so whole turns drop out. At
    // 90 degrees htLTHandle becomes htRTHandle, and at 450 degrees n is 10, which moves it by the
    // same 2 places.
    for (const auto* ring : {&kResize, &kRotate})
        for (int i = 0; i < 8; ++i)
            if ((*ring)[i] == region) return (*ring)[(i + n % 8) % 8];
    // A region in neither ring, such as htObjArea, has no direction and comes back unchanged.
    return region;
}

} // namespace qv
