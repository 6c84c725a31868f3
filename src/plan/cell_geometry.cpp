/*
 * Works out cell rectangles and painter or transform steps for objects built of cells. Cells and
 * children are placed relative to the owner's top left corner, the owner relative to its parent,
 * and ApplyCellOwnerTransform links the two. Coordinate sums run in 64 bits or through checked
 * helpers, so that large plan values do not wrap. The painter helpers change the painter they are
 * given and leave restoring it to the caller.
 */
#include "plan/cell_geometry.h"

#include "foundation/checked.h"
#include "plan/qv_object.h"
#include "plan/table_styles.h"

#include <QPainter>
#include <QRectF>
#include <QTransform>

#include <algorithm>

namespace qv {

// A point (x, y) goes to (cx - (y - cy), cy + (x - cx)), so width and height change places. With
// centre (50, 25), the rectangle (0, 0, 20, 10) gives l1 = 75, l2 = 65, t1 = -25, t2 = -5 and thus
// (65, -25, 10, 20). Negative positions are a normal result; the caller shifts them back.
TGPRect TurnCellRect(const TGPRect& r, qint32 cx, qint32 cy) {
    const qint64 x = r.X, y = r.Y, w = r.Width, h = r.Height;
    const qint64 l1 = cx - (y - cy), l2 = cx - (y + h - cy);
    const qint64 t1 = x - cx + cy, t2 = x + w - cx + cy;
    const qint64 left = std::min(l1, l2), right = std::max(l1, l2);
    const qint64 top = std::min(t1, t2), bottom = std::max(t1, t2);
    return {CheckedNarrow<qint32>(left), CheckedNarrow<qint32>(top),
            CheckedNarrow<qint32>(right - left), CheckedNarrow<qint32>(bottom - top)};
}

TGPRect UnionCellRect(const TGPRect& a, const TGPRect& b) {
    const qint64 left = std::min(a.X, b.X), top = std::min(a.Y, b.Y);
    const qint64 right = std::max(qint64(a.X) + a.Width, qint64(b.X) + b.Width);
    const qint64 bottom = std::max(qint64(a.Y) + a.Height, qint64(b.Y) + b.Height);
    // The smaller of two 32-bit edges fits 32 bits again, so only the two differences need the
    // check.
    return {qint32(left), qint32(top), CheckedNarrow<qint32>(right - left),
            CheckedNarrow<qint32>(bottom - top)};
}

TGPRect AdjustedCellOwnerRect(const TGPRect& rect, TQV_Object& owner,
                              const TTableSegmentList& segments) {
    qint64 left = rect.X, top = rect.Y;
    qint64 right = qint64(rect.X) + rect.Width, bottom = qint64(rect.Y) + rect.Height;
    const auto take = [&](const TGPRect& b) {
        left = std::min(left, qint64(rect.X) + b.X);
        top = std::min(top, qint64(rect.Y) + b.Y);
        right = std::max(right, qint64(b.X) + b.Width);
        bottom = std::max(bottom, qint64(b.Y) + b.Height);
    };
    for (qint32 i = 0; i < owner.GetChildCount(); ++i) {
        TQV_Object* child = owner.GetChild(i);
        // The child must settle its own size first, because the bounds taken next depend on it.
        child->AdjustSize();
        take(child->CalcBoundingRect());
    }
    for (const auto& seg : segments)
        take(seg->CalcBoundingRect());
    // Clamping moves only the left and top edges; right and bottom stay, so the size below is
    // measured from the clamped corner.
    left = std::max<qint64>(left, 0);
    top = std::max<qint64>(top, 0);
    return {CheckedNarrow<qint32>(left), CheckedNarrow<qint32>(top),
            CheckedNarrow<qint32>(right - left), CheckedNarrow<qint32>(bottom - top)};
}

void ShiftCellContent(TQV_Object& owner, TTableSegmentList& segments, TGPRect& labelrect, qint32 dx,
                      qint32 dy) {
    for (auto& seg : segments)
        seg->SetETopLeft({CheckedAdd(seg->FRect.X, dx), CheckedAdd(seg->FRect.Y, dy)});
    labelrect = OffsetGPRect(labelrect, dx, dy);
    for (qint32 i = 0; i < owner.GetChildCount(); ++i) {
        TQV_Object* child = owner.GetChild(i);
        child->MoveAbsolute(CheckedAdd(child->ERect().X, dx), CheckedAdd(child->ERect().Y, dy));
    }
}

bool CellsContain(const TTableSegmentList& segments, const QTransform& gt, const QPointF& pt) {
    for (const auto& seg : segments) {
        // Mapping the rectangle as a polygon keeps the test exact for a turned owner, where a
        // bounding box would also catch points beside the cell.
        const TGPRect& r = seg->FRect;
        if (gt.map(QPolygonF(QRectF(r.X, r.Y, r.Width, r.Height)))
                .containsPoint(pt, Qt::OddEvenFill))
            return true;
    }
    return false;
}

void FindCornerHitArea(const QPolygonF& area, const QPointF& pt, qint32& hitarea) {
    // The order must match the points of area: left top, right top, right bottom, left bottom, at
    // least four of them. The boxes stay upright and unscaled around the mapped corners; where
    // they overlap, the first in this order wins.
    const THitTestRegion corners[4] = {htLT, htRT, htRB, htLB};
    for (int i = 0; i < 4; ++i) {
        const QPointF c = area[i];
        if (QRectF(c.x() - 10, c.y() - 10, 20, 20).contains(pt)) {
            hitarea = corners[i];
            return;
        }
    }
}

std::unique_ptr<TTableSegment> NewImageCell(qint32 x, qint32 y, TTableSegmentType segtype,
                                            bool bWithSeat, const TSegmentImageList* images) {
    std::unique_ptr<TTableSegment> seg = TTableSegment::Create(x, y, segtype, bWithSeat);
    seg->SetETopLeft({x, y});
    if (images && images->HasImage(segtype)) {
        const QImage& img = images->GetImage(segtype);
        seg->SetEWidth(img.width());
        seg->SetEHeight(img.height());
    }
    return seg;
}

// Qt applies the last call first: a point moves to the origin, turns there and moves back.
void TurnPainterAbout(QPainter& g, qreal angle, qreal cx, qreal cy) {
    g.translate(cx, cy);
    g.rotate(angle);
    g.translate(-cx, -cy);
}

void TurnPainterToCell(QPainter& g, const TTableSegment& seg) {
    if (seg.FRotationAngle == 0) return;
    TurnPainterAbout(g, seg.FRotationAngle, seg.FRect.X + seg.FRect.Width / 2.0,
                     seg.FRect.Y + seg.FRect.Height / 2.0);
}

QImage NewCellPicture(qint32 width, qint32 height) {
    if (width <= 0 || height <= 0) return QImage();
    QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared before anything is drawn.
    if (!picture.isNull()) picture.fill(Qt::transparent);
    return picture;
}

void ApplyCellOwnerTransform(const TQV_Object& owner, QTransform& transform) {
    if (owner.EParent()) owner.EParent()->GetTransform(transform);
    const TGPRect& r = owner.ERect();
    transform.translate(r.X, r.Y);
    // The test reads the full angle, the turn uses GetRotAngle. A dance floor at 90 passes the
    // test and turns by 0, since its cells already hold that quarter turn.
    if (owner.RotationAngle() != 0) {
        const qreal cx = r.Width / 2.0, cy = r.Height / 2.0;
        transform.translate(cx, cy);
        transform.rotate(owner.GetRotAngle());
        transform.translate(-cx, -cy);
    }
}

} // namespace qv
