/*
 * Keeps a straight line as two end points relative to the corner of their bounding rectangle, and
 * draws, hit-tests, saves and copies it. Edits of an end point, the width or the height first turn
 * the stored points back into the parent's coordinates with AbsPoint1 and AbsPoint2, then let
 * SetEnds rebuild the rectangle and both relative points together. Drawing and hit testing shift
 * to the rectangle's corner and use the relative points from there. The XML holds the points in
 * the parent's coordinates, so reading needs nothing but the constructor to restore the geometry.
 */
#include "plan/line_object.h"

#include "foundation/checked.h"
#include "foundation/conversions.h"
#include "foundation/drawing_helpers.h"
#include "foundation/graphics_resources.h"
#include "foundation/painter_state_guard.h"
#include "plan/plan_xml.h"
#include "server/guid_text.h"

#include <QIODevice>
#include <QLineF>
#include <QPainter>
#include <QPainterPathStroker>

#include <algorithm>
#include <memory>

namespace qv {

TQV_LineObject::TQV_LineObject(qint32 x1, qint32 y1, qint32 x2, qint32 y2, quint32 LineColor,
                               float LineWidth)
    : TQV_ShapeObject(TBareShape{}, TGPRect{}) {
    // The pen is made from the width as given, while FLineWidth keeps the rounded whole number
    // that is written to the XML.
    FPen = MakeShapePen(LineColor, LineWidth);
    FLineColor = LineColor;
    FLineWidth = RoundToInt32(LineWidth);
    SetEnds({x1, y1}, {x2, y2});
}

TQV_LineObject* TQV_LineObject::CreateFromXML(TQV_Object* aParent,
                                              const QXmlStreamAttributes& xmlattribs) {
    const auto num = [&](const char* name) { return ReadXmlPlanValue(xmlattribs, name); };
    // Colour 0 and width 1 only fill the constructor's arguments; ReadStyleAttributes sets both
    // from the element.
    auto line =
        std::make_unique<TQV_LineObject>(num("x1"), num("y1"), num("x2"), num("y2"), 0u, 1.0f);
    // Replaces the GUID from the constructor, so a line keeps its identity through saving and
    // loading.
    line->FUniqueID = ReadGuidfromAttribs(xmlattribs);
    line->ReadStyleAttributes(xmlattribs);
    // The parent takes the line as its child, so the unique_ptr gives it up below; without a
    // parent the caller owns it.
    if (aParent) aParent->AddChild(line.get());
    return line.release();
}

// ---- Geometry -----------------------------------------------------------------------------

void TQV_LineObject::SetEnds(const TPoint& a, const TPoint& b) {
    // The points are not sorted, only the rectangle is: (30, 10) and (10, 50) give the rectangle
    // (10, 10, 20, 40) with the points (20, 0) and (0, 40). So the start stays the start, and a
    // horizontal or vertical line has a rectangle of height or width 0.
    const qint32 x = std::min(a.X, b.X), y = std::min(a.Y, b.Y);
    FRect = {x, y, CheckedSub(std::max(a.X, b.X), x), CheckedSub(std::max(a.Y, b.Y), y)};
    fPoint1 = {CheckedSub(a.X, x), CheckedSub(a.Y, y)};
    fPoint2 = {CheckedSub(b.X, x), CheckedSub(b.Y, y)};
    FBRect = {float(FRect.X), float(FRect.Y), float(FRect.Width), float(FRect.Height)};
}

TPoint TQV_LineObject::AbsPoint1() const {
    return {CheckedAdd(fPoint1.X, FRect.X), CheckedAdd(fPoint1.Y, FRect.Y)};
}

TPoint TQV_LineObject::AbsPoint2() const {
    return {CheckedAdd(fPoint2.X, FRect.X), CheckedAdd(fPoint2.Y, FRect.Y)};
}

void TQV_LineObject::SetEPoint1(const TPoint& value) {
    // The other end is passed in the parent's coordinates, worked out before SetEnds moves the
    // corner its relative form depends on.
    SetEnds(value, AbsPoint2());
}

void TQV_LineObject::SetEPoint2(const TPoint& value) {
    SetEnds(AbsPoint1(), value);
}

void TQV_LineObject::SetWidth(qint32 Value) {
    const TPoint start = AbsPoint1();
    // Value is signed and counts from the start point: with the start at x 30, a Value of -20 puts
    // the end at x 10, and the rectangle then begins at 10 and is 20 wide.
    SetEnds(start, {CheckedAdd(start.X, Value), AbsPoint2().Y});
}

void TQV_LineObject::SetHeight(qint32 Value) {
    const TPoint start = AbsPoint1();
    // Signed like the width: a negative Value puts the end point above the start, and its x stays
    // as it was.
    SetEnds(start, {AbsPoint2().X, CheckedAdd(start.Y, Value)});
}

void TQV_LineObject::RotateRelative(float angle) {
    Q_UNUSED(angle);
}

QString TQV_LineObject::GetTypeID() const {
    return TypeID_Line;
}

// ---- Drawing and hit testing --------------------------------------------------------------

void TQV_LineObject::DrawGPObject(QPainter& g, qint32 x, qint32 y, TViewOptions viewoptions,
                                  TDrawState drawstate, const TGPRect* cliprect) {
    Q_UNUSED(viewoptions);
    Q_UNUSED(cliprect);
    TPainterStateGuard guard(g);
    // Moves the origin to the rectangle's corner, so the relative points can be drawn as they are,
    // here and in DrawSelectionFrame.
    g.translate(CheckedAdd(x, FRect.X), CheckedAdd(y, FRect.Y));
    // The selection pass draws only the handles; the line itself belongs to the other draw states.
    if (drawstate != dsSelectionRender && FPen) {
        g.setPen(*FPen);
        g.drawLine(QPoint(fPoint1.X, fPoint1.Y), QPoint(fPoint2.X, fPoint2.Y));
    }
    if (Selected() && drawstate == dsSelectionRender) DrawSelectionFrame(g);
}

void TQV_LineObject::DrawSelectionFrame(QPainter& g) {
    TPainterStateGuard guard(g);
    g.setRenderHint(QPainter::Antialiasing, true);
    // Expects the painter's origin at the rectangle's corner, as DrawGPObject sets it.
    FillHandleSquare(g, fPoint1.X, fPoint1.Y);
    FillHandleSquare(g, fPoint2.X, fPoint2.Y);
}

TQV_Object* TQV_LineObject::GetObjectAt(const QPointF& pt, QPainter& g, QTransform& gt,
                                        bool bSelected, bool bSearchInGroups, qint32& hitarea) {
    Q_UNUSED(bSelected);
    Q_UNUSED(bSearchInGroups);
    Q_UNUSED(hitarea);
    QTransform t = g.worldTransform();
    t.translate(FRect.X, FRect.Y);
    // Handed to the caller on a miss as well as on a hit.
    gt = t;
    // Widened after the transform: the tolerance counts in device pixels.
    const QPointF a = t.map(QPointF(fPoint1.X, fPoint1.Y));
    const QPointF b = t.map(QPointF(fPoint2.X, fPoint2.Y));
    const qreal hitwidth = GPHitTestPen ? GPHitTestPen->widthF() : 5.0;
    // A pen 8 wide is hit up to 4 device pixels to either side; a pen thinner than 5 uses the
    // width of the hit-test pen, or 5 without one.
    const qreal width = FPen && FPen->widthF() >= 5 ? FPen->widthF() : hitwidth;
    // A line of no length is found within half the tolerance around its point.
    if (a == b) return QLineF(a, pt).length() <= width / 2 ? this : nullptr;
    QPainterPath segment;
    segment.moveTo(a);
    segment.lineTo(b);
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    // Flat ends keep the hit area from reaching past the two end points.
    stroker.setCapStyle(Qt::FlatCap);
    stroker.setCurveThreshold(0.25);
    QPainterPath widened = stroker.createStroke(segment);
    widened.setFillRule(Qt::WindingFill);
    return widened.contains(pt) ? this : nullptr;
}

bool TQV_LineObject::HitTest(const TGPPointF& testpt, TGPPointF& objpt, TGPPointF& offs,
                             THitTestRegion& hitrgn) {
    Q_UNUSED(offs);
    const TPoint tl = GetTopLeft();
    // The start point is tested first, so it wins where the two handles overlap, as on a very
    // short line.
    const struct {
        TPoint P;
        THitTestRegion R;
    } ends[2] = {{fPoint1, htP1Handle}, {fPoint2, htP2Handle}};
    for (const auto& e : ends) {
        const qreal hx = qreal(e.P.X) + tl.X, hy = qreal(e.P.Y) + tl.Y;
        // The square reaches from 3 before the point to 4 after it: for an end at x 100, from 97
        // to 104.
        if (PtInRectF(QRectF(hx - 3, hy - 3, 7, 7), testpt.X, testpt.Y)) {
            hitrgn = e.R;
            // The caller gets the end point relative to the rectangle's corner. On a miss hitrgn
            // and objpt keep their values, and offs is not written in either case.
            objpt = {float(e.P.X), float(e.P.Y)};
            return true;
        }
    }
    return false;
}

// ---- XML ----------------------------------------------------------------------------------

void TQV_LineObject::ReadStyleAttributes(const QXmlStreamAttributes& xmlattribs) {
    // A missing width counts as 1 and a negative one as 0.
    SetLineWidth(std::max(0, ReadXmlInt(xmlattribs, "linewidth", 1)));
    SetLineColor(ReadXmlColor(xmlattribs, "linecolor", 0));
}

void TQV_LineObject::WriteXML(QIODevice& file) const {
    WriteXMLBytes(file, "<line ");
    WriteXMLAttributes(file);
    WriteXMLBytes(file, "/>\r\n");
}

void TQV_LineObject::WriteXMLAttributes(QIODevice& file) const {
    // The rectangle and the relative points are not saved, since SetEnds derives both from these
    // absolute points.
    const TPoint a = AbsPoint1(), b = AbsPoint2();
    WriteXMLAttribute(file, QLatin1StringView("guid"), GUIDToText36(FUniqueID));
    WriteXMLAttribute(file, QLatin1StringView("x1"), a.X);
    WriteXMLAttribute(file, QLatin1StringView("y1"), a.Y);
    WriteXMLAttribute(file, QLatin1StringView("x2"), b.X);
    WriteXMLAttribute(file, QLatin1StringView("y2"), b.Y);
    WriteXMLAttribute(file, QLatin1StringView("linewidth"), FLineWidth);
    WriteXMLAttribute(file, QLatin1StringView("linecolor"), ColorToHexARGB(FLineColor));
}

// ---- Copies -------------------------------------------------------------------------------

TQV_Object* TQV_LineObject::CreateCopy(TQV_Object* aParent, bool bCopyGuests, bool bCopyMetadata) {
    Q_UNUSED(bCopyGuests);
    Q_UNUSED(bCopyMetadata);
    // Neither flag affects a line, so both kinds of copy are the same.
    return CreateTableEditorCopy(aParent);
}

TQV_Object* TQV_LineObject::CreateTableEditorCopy(TQV_Object* aParent) {
    const TPoint a = AbsPoint1(), b = AbsPoint2();
    // Built from absolute points, so the copy lies at the same coordinates within aParent. The
    // GUID is not carried over: the copy keeps the one it was constructed with.
    auto copy = std::make_unique<TQV_LineObject>(a.X, a.Y, b.X, b.Y, FLineColor, float(FLineWidth));
    copy->FRect = FRect;
    copy->SetUserObject(IsUserObject());
    copy->FPen = FPen;
    copy->FFillColor = FFillColor;
    copy->SetLineColor(FLineColor);
    copy->SetLineWidth(FLineWidth);
    // As in CreateFromXML, the parent becomes the owner, or the caller when there is none.
    if (aParent) aParent->AddChild(copy.get());
    return copy.release();
}

} // namespace qv
