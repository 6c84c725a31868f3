/*
 * Implements the dance floor, a plan object made of cells that may also hold child objects. Its
 * angle is split in two: whole quarter turns are worked into the cell rectangles by SetAngle and
 * rotate, and the rest, from -45 to 44 degrees, is applied when drawing and hit testing.
 * FTurnCount records how many quarter turns the cells already contain and must stay in step with
 * them. The cells are painted once into FImage, and setting FModified makes the next draw rebuild
 * it. Loading runs in order: attributes, then cells, then the stored angle.
 */
#include "plan/dance_floor.h"

#include "foundation/checked.h"
#include "foundation/conversions.h"
#include "foundation/geometry.h"
#include "foundation/graphics_resources.h"
#include "foundation/painter_state_guard.h"
#include "plan/cell_geometry.h"
#include "plan/designer_objects.h"
#include "plan/plan_xml.h"
#include "plan/table.h"
#include "plan/table_styles.h"
#include "plan/value_names.h"

#include <QIODevice>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

constexpr quint32 SelectionFillColor = 0x20FF0000u;
const QString DefaultFloorStyle = QStringLiteral("rcdfloor");

// Four corners clockwise from the left top, without a repeated closing point. FindCornerHitArea
// relies on this order, and HitTest visits each corner once.
QPolygonF RectPoly(qreal x, qreal y, qreal w, qreal h) {
    return QPolygonF(QVector<QPointF>{{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}});
}

// The angle in whole degrees within 0..359.
qint64 NormalizedDegrees(qint64 angle) {
    // The remainder of a negative number is negative in C++, hence the added 360: -30 gives -30,
    // then 330.
    return ((angle % 360) + 360) % 360;
}

// One handler serves all floors. While it is null, the four resize methods return false and change
// nothing.
TQV_Dancefloor::TResizeHandler gFloorResizeHandler = nullptr;

} // namespace

// Rounds to the nearest quarter turn: 44 gives 0, 45 gives 1, 100 gives 145 / 90 = 1. For 330 the
// division gives 4, which the last remainder brings back to 0.
qint32 DancefloorTurnCount(qint32 angle) {
    return qint32(((NormalizedDegrees(angle) + 45) / 90) % 4);
}

// What DancefloorTurnCount leaves over, from -45 to 44: 100 gives 55 - 45 = 10, and 330 gives 15 -
// 45 = -30. Both functions must use the same rounding, so that quarter turns and rest add up to
// the angle.
qint32 DancefloorDrawAngle(qint32 angle) {
    return qint32((NormalizedDegrees(angle) + 45) % 90 - 45);
}

// ---- Construction --------------------------------------------------------------------------

TQV_Dancefloor::TQV_Dancefloor(TQV_Object* aParent, const TGPRect& ARect)
    : TQV_Dancefloor(QUuid(), aParent, ARect) {}

TQV_Dancefloor::TQV_Dancefloor(const QUuid& guid, TQV_Object* aParent, const TGPRect& ARect)
    : TQV_Object(guid, qvDancefloor, aParent, ARect) {
    // The centre is relative to the floor's own top left corner, so moving the floor leaves it
    // valid but a new size does not.
    FRotCenter = {FRect.Width / 2.0f, FRect.Height / 2.0f};
}

TQV_Dancefloor::~TQV_Dancefloor() = default;

void TQV_Dancefloor::SetResizeHandler(TResizeHandler handler) {
    gFloorResizeHandler = handler;
}

TQV_Dancefloor* TQV_Dancefloor::CreateFromXML(TQV_Object* aParent,
                                              const QXmlStreamAttributes& xmlattribs) {
    const auto attr = [&](const char* name) {
        return XmlAttribute(xmlattribs, QLatin1StringView(name));
    };
    // Everything is read before the floor joins its parent, so that a refused value leaves
    // the parent untouched.
    std::unique_ptr<TQV_Dancefloor> f(
        new TQV_Dancefloor(ReadGuidfromAttribs(xmlattribs), nullptr, TGPRect{}));
    f->ReadXMLAttributes(xmlattribs);
    // Only a missing attribute selects the default style; one that is present but empty stays
    // empty and looks up no images.
    QString style = attr("segment-type");
    if (!HasXmlAttribute(xmlattribs, QLatin1StringView("segment-type"))) style = DefaultFloorStyle;
    if (TableStyleManager && !style.isEmpty())
        f->FSegmentImages = TableStyleManager->GetSegmentImages(style);
    // The angle is put aside rather than set, since the cells are not read yet. For 100 the turn
    // count becomes 1, so the later SetAngle finds the count unchanged, turns no cell and leaves
    // 10 degrees for drawing.
    f->FLoadAngle = ReadXmlInt(xmlattribs, "angle", 0);
    // The stored cells are already turned that far.
    f->FTurnCount = DancefloorTurnCount(f->FLoadAngle);
    const TGPRect label{ReadXmlPlanValue(xmlattribs, "label-left"), ReadXmlPlanValue(xmlattribs, "label-top"),
                        ReadXmlPlanValue(xmlattribs, "label-width"),
                        ReadXmlPlanValue(xmlattribs, "label-height")};
    // The sums are made only for their check: a label whose right or bottom edge exceeds 32 bits
    // is refused here, before the floor gets its parent.
    CheckedAdd(label.X, label.Width);
    CheckedAdd(label.Y, label.Height);
    f->FLabelRect = label;
    f->FTableShape = TableShapeFromName(attr("shape").trimmed());
    if (f->FTableShape != tsUnknown) HexToTableParams(attr("creation-params"), f->fCreationParams);
    // The constructor worked with an empty rectangle, so the centre is set again now that the
    // attributes are read.
    f->FRotCenter = {f->FRect.Width / 2.0f, f->FRect.Height / 2.0f};
    f->FModified = true;
    // The unique_ptr keeps the floor until AddChild has returned, so an exception there still
    // frees it. Without a parent the caller receives the only pointer.
    if (aParent) aParent->AddChild(f.get());
    return f.release();
}

void TQV_Dancefloor::RegisterXML() {
    RegisterPlanElement(
        QStringLiteral("dancefloor"),
        {[](TQV_Object* current, const QXmlStreamAttributes& attributes) -> TQV_Object* {
             return TQV_Dancefloor::CreateFromXML(current, attributes);
         },
         [](TQV_Object* obj) {
             // The stored angle is applied once the cells are read; the quarter turns already
             // stored in the cells are counted and only the rest takes effect.
             if (auto* floor = dynamic_cast<TQV_Dancefloor*>(obj))
                 if (floor->FLoadAngle != 0) floor->SetAngle(floor->FLoadAngle);
         }});
}

void TQV_Dancefloor::ReadSegmentXML(const QXmlStreamAttributes& xmlattribs) {
    TTableSegment::CreateFromXML(FSegments, FLabelRect, xmlattribs);
    FModified = true;
}

// ---- Cells ---------------------------------------------------------------------------------

TTableSegment* TQV_Dancefloor::AddSegment(qint32 x, qint32 y, TTableSegmentType segtype,
                                          bool bWithSeat) {
    // The position is relative to the floor. Adding a cell does not grow FRect; AdjustSize does
    // that.
    return AppendSegment(NewImageCell(x, y, segtype, bWithSeat, FSegmentImages));
}

// Takes over the cell, which must not be null because drawing and turning use each one unchecked.
// The returned pointer stays good while the floor holds the cell, even when the list grows.
TTableSegment* TQV_Dancefloor::AppendSegment(std::unique_ptr<TTableSegment> segment) {
    FSegments.push_back(std::move(segment));
    FModified = true;
    return FSegments.back().get();
}

TTableSegment* TQV_Dancefloor::GetSegment(qint32 i) const {
    // The index operator below does no checking of its own, so this must come first.
    CheckIndex(i, qsizetype(FSegments.size()));
    return FSegments[size_t(i)].get();
}

// Existing cells keep their sizes; only the picture is drawn anew with the other images.
void TQV_Dancefloor::SetESegmentImages(TSegmentImageList* images) {
    FSegmentImages = images;
    FModified = true;
}

// ---- Turning -------------------------------------------------------------------------------

QString TQV_Dancefloor::GetTypeID() const {
    return TypeID_Dancefloor;
}

qint32 TQV_Dancefloor::GetRotAngle() const {
    return DancefloorDrawAngle(GetAngle());
}

// Cells turn clockwise only, so a step back is made by going on round: from count 3 to 1 takes 4 -
// 3 + 1 = 2 turns, from 1 to 0 takes 3. A change within the same quarter, such as 10 to 20,
// touches no cell and only alters the drawn angle.
void TQV_Dancefloor::SetAngle(qint32 Value) {
    TQV_Object::SetAngle(Value);
    const qint32 t = DancefloorTurnCount(GetAngle());
    if (t != FTurnCount) {
        const qint32 turns = t > FTurnCount ? t - FTurnCount : 4 - FTurnCount + t;
        for (qint32 i = 0; i < turns; ++i) {
            rotate();
            RotateCreationParams();
        }
    }
    FTurnCount = t;
}

void TQV_Dancefloor::RotateCreationParams() {
    // The member hides the free function of the same name, so the qualifier is needed to reach it.
    qv::RotateCreationParams(fCreationParams);
}

void TQV_Dancefloor::mirror(bool /*bX*/, bool /*bY*/) {}

// Turns the cells about the centre, moves the content back to (0, 0) and then moves the floor so
// that its centre holds. A 100 x 50 floor at (200, 100) filled by one cell: the cell becomes (25,
// -25, 50, 100), is shifted to (0, 0), and the floor becomes 50 x 100 at (225, 75), with its
// centre still at (250, 125).
void TQV_Dancefloor::rotate() {
    const qint32 cx = FRect.Width / 2, cy = FRect.Height / 2;
    for (auto& seg : FSegments) {
        seg->FRect = TurnCellRect(seg->FRect, cx, cy);
        // An image is not turned by its rectangle, so the cell switches to the type that stands
        // for the turned picture.
        if (seg->FDrawType == sdtImage)
            seg->FSegmenttype = SegmentTypeQuarterTurn(seg->FSegmenttype);
        seg->UpdatePath(); // filled cells: the outline follows the new size
    }
    FModified = true;

    // Normalise: the content starts at (0, 0) again. An empty floor keeps its rectangle.
    if (!FSegments.empty() || GetChildCount() > 0) {
        // Must be taken after all cells have turned and before the shift; the shift changes the
        // position only, so the width and height used below still hold.
        const TGPRect b = GetBounds();
        if (b.X != 0 || b.Y != 0) {
            ShiftCellContent(*this, FSegments, FLabelRect, CheckedSub(0, b.X), CheckedSub(0, b.Y));
        }
        FRect.Width = b.Width;
        FRect.Height = b.Height;
    }
    // The centre stays in place.
    FRect.X = CheckedSub(FRect.X, CheckedSub(FRect.Width / 2, cx));
    FRect.Y = CheckedSub(FRect.Y, CheckedSub(FRect.Height / 2, cy));
    FRotCenter = {FRect.Width / 2.0f, FRect.Height / 2.0f};
    FEditRect = FRect;
}

// ---- Geometry ------------------------------------------------------------------------------

TGPRect TQV_Dancefloor::GetBounds() const {
    // Without this flag the empty starting rectangle would join the union and stretch content that
    // begins at (30, 40) back to (0, 0). A floor without content returns that starting rectangle.
    bool any = false;
    TGPRect r;
    const auto add = [&](const TGPRect& b) {
        r = any ? UnionCellRect(r, b) : b;
        any = true;
    };
    // The qualified call bypasses any override, so a child counts with the base class bounds.
    for (qint32 i = 0; i < GetChildCount(); ++i)
        add(GetChild(i)->TQV_Object::GetBounds());
    for (const auto& seg : FSegments)
        add(seg->FRect);
    return r;
}

void TQV_Dancefloor::AdjustSize() {
    // As the table's.
    FRect = AdjustedCellOwnerRect(FRect, *this, FSegments);
}

void TQV_Dancefloor::GetTransform(QTransform& transform) const {
    ApplyCellOwnerTransform(*this, transform);
}

void TQV_Dancefloor::ApplyEditTransform() {
    TQV_Object::ApplyEditTransform();
}

// The floor does no resizing itself: like the three methods below, this passes its handle and the
// movement to the handler and returns the handler's answer.
bool TQV_Dancefloor::LeftResize(qint32 dx, qint32 dy) {
    return gFloorResizeHandler && gFloorResizeHandler(*this, htLHandle, dx, dy);
}

bool TQV_Dancefloor::TopResize(qint32 dx, qint32 dy) {
    return gFloorResizeHandler && gFloorResizeHandler(*this, htTHandle, dx, dy);
}

bool TQV_Dancefloor::RightResize(qint32 dx, qint32 dy) {
    return gFloorResizeHandler && gFloorResizeHandler(*this, htRHandle, dx, dy);
}

bool TQV_Dancefloor::BottomResize(qint32 dx, qint32 dy) {
    return gFloorResizeHandler && gFloorResizeHandler(*this, htBHandle, dx, dy);
}

// ---- Drawing -------------------------------------------------------------------------------

void TQV_Dancefloor::BuildPicture() {
    // The old picture goes first, so a size that allows no picture leaves FImage null and
    // FModified set, and the next draw tries again.
    FImage = QImage();
    QImage img = NewCellPicture(FRect.Width, FRect.Height);
    if (img.isNull()) return; // empty, or too large for a picture: nothing cached, nothing drawn
    {
        QPainter p(&img);
        // Starts as the whole floor and becomes the latest filled rectangle. A round table cell
        // draws its ellipse into it, so the order of the cells matters: after a rectangle of (10,
        // 10, 80, 80) the ellipse fills just that square.
        QRectF tableRect(0, 0, FRect.Width, FRect.Height);
        for (const auto& seg : FSegments) {
            // Lives for one cell, so that its turn, shift, pen and brush do not carry over to the
            // next.
            TPainterStateGuard guard(p);
            const QRectF r = ToQRectF(seg->FRect);
            TurnPainterToCell(p, *seg);
            switch (seg->FDrawType) {
            case sdtImage:
                if (FSegmentImages)
                    FSegmentImages->Draw(p, seg->FSegmenttype, seg->FRect.X, seg->FRect.Y);
                break;
            case sdtFillRect:
                p.fillRect(r, QColor::fromRgba(seg->FFillColor));
                tableRect = r;
                break;
            case sdtFillEllipse:
                if (seg->FPath) {
                    p.setRenderHint(QPainter::Antialiasing, true);
                    // The path is relative to the cell's own corner, unlike the rectangles, which
                    // are relative to the floor.
                    p.translate(r.topLeft());
                    p.fillPath(*seg->FPath, QColor::fromRgba(seg->FFillColor));
                    if (GPSelectionPen) {
                        p.setPen(*GPSelectionPen);
                        p.setBrush(Qt::NoBrush);
                        p.drawPath(*seg->FPath);
                    }
                }
                break;
            case sdtRoundTable:
                p.setRenderHint(QPainter::Antialiasing, true);
                p.setPen(Qt::NoPen);
                p.setBrush(QColor::fromRgba(seg->FFillColor));
                p.drawEllipse(tableRect);
                if (GPSelectionPen) {
                    p.setPen(*GPSelectionPen);
                    p.setBrush(Qt::NoBrush);
                    p.drawEllipse(tableRect);
                    p.drawEllipse(tableRect.adjusted(1, 1, -1, -1));
                }
                break;
            default:
                break;
            }
        }
    }
    // The block above has ended the painter by now; assigning a QImage that is still being painted
    // on would copy all its pixels.
    FImage = img;
    FModified = false;
}

void TQV_Dancefloor::DrawGPObject(QPainter& g, qint32 x, qint32 y, TViewOptions viewoptions,
                                  TDrawState drawstate, const TGPRect* /*cliprect*/) {
    TPainterStateGuard guard(g);
    // x, y is the parent's origin.
    g.translate(qreal(x) + FRect.X, qreal(y) + FRect.Y);
    // Only the rest angle is turned here. The centre is in the floor's coordinates, so this must
    // follow the move to its corner.
    TurnPainterAbout(g, GetRotAngle(), FRotCenter.X, FRotCenter.Y);
    const bool selectionRender = Selected() && drawstate == dsSelectionRender;
    // The tint goes under the cells, while the frame is drawn last and lies over cells and
    // children.
    if (selectionRender)
        FillRectUnlessPrinting(g, QRectF(0, 0, FRect.Width, FRect.Height), SelectionFillColor,
                               drawstate);
    if (FModified && !FImage.isNull()) FImage = QImage();
    if (FImage.isNull()) BuildPicture();
    if (!FImage.isNull())
        g.drawImage(QRectF(0, 0, FRect.Width, FRect.Height), FImage, QRectF(FImage.rect()));
    // The painter already stands at the floor's corner, so children get (0, 0) as their parent's
    // origin.
    for (qint32 i = 0; i < GetChildCount(); ++i)
        GetChild(i)->DrawGPObject(g, 0, 0, viewoptions, drawstate, nullptr);
    if (selectionRender) DrawSelectionFrame(g);
}

void TQV_Dancefloor::DrawSelectionFrame(QPainter& g) {
    DrawTableSelectionFrame(g, *this, FTableShape);
}

// ---- Hit testing ---------------------------------------------------------------------------

bool TQV_Dancefloor::HitTest(const TGPPointF& testpt, TGPPointF& objpt, TGPPointF& /*offs*/,
                             THitTestRegion& hitrgn) {
    // Small targets are tried before large ones: corners, then edge handles, then the area, which
    // would otherwise swallow every hit inside. On a miss objpt and hitrgn stay as they were.
    QTransform m;
    GetTransform(m);
    const QPointF tp(testpt.X, testpt.Y);
    const qreal w = FRect.Width, h = FRect.Height;
    const auto boxHit = [&](const QPointF& c) {
        // The box reaches from 5 before to 6 after the point and turns with the floor. For an
        // unturned 100 x 50 floor at (200, 100), the right bottom box covers 295 to 306 by 145 to
        // 156, so (303, 148) hits it and objpt becomes the exact corner (300, 150).
        return m.map(RectPoly(c.x() - 5, c.y() - 5, 11, 11)).containsPoint(tp, Qt::OddEvenFill);
    };
    for (const QPointF& c : RectPoly(0, 0, w, h)) {
        if (boxHit(c)) {
            const QPointF mc = m.map(c);
            objpt = {float(mc.x()), float(mc.y())};
            hitrgn = htObjPoint;
            return true;
        }
    }
    if (FTableShape == tsDFLOOR) {
        const struct {
            QPointF P;
            THitTestRegion R;
        } edges[4] = {{{0, h / 2}, htLHandle},
                      {{w / 2, h}, htBHandle},
                      {{w, h / 2}, htRHandle},
                      {{w / 2, 0}, htTHandle}};
        // An edge hit reports its handle in hitrgn and leaves objpt alone.
        for (const auto& e : edges) {
            if (boxHit(e.P)) {
                hitrgn = e.R;
                return true;
            }
        }
    }
    if (m.map(RectPoly(0, 0, w, h)).containsPoint(tp, Qt::OddEvenFill)) {
        objpt = testpt;
        hitrgn = htObjArea;
        return true;
    }
    return false;
}

TQV_Object* TQV_Dancefloor::GetObjectAt(const QPointF& pt, QPainter& g, QTransform& gt,
                                        bool bSelected, bool bSearchInGroups, qint32& hitarea) {
    TQV_Object* result = nullptr;
    {
        // The painter must arrive with the parent's transform. It keeps the floor's transform
        // while the children are searched, and the end of this block restores it.
        TPainterStateGuard guard(g);
        g.translate(FRect.X, FRect.Y);
        TurnPainterAbout(g, GetRotAngle(), FRect.Width / 2.0, FRect.Height / 2.0);
        gt = g.worldTransform();
        const QPolygonF area = gt.map(RectPoly(0, 0, FRect.Width, FRect.Height));
        if (area.containsPoint(pt, Qt::OddEvenFill)) {
            // Runs backwards because later children are drawn on top. Each gets its own copy of
            // the transform, since the search writes to it.
            for (qint32 i = GetChildCount() - 1; i >= 0 && !result; --i) {
                QTransform childgt = gt;
                result = GetChild(i)->GetObjectAt(pt, g, childgt, false, bSearchInGroups, hitarea);
            }
            if (!result) {
                const bool cellHit = CellsContain(FSegments, gt, pt);
                // With bSelected, a selected floor answers anywhere in its rectangle and an
                // unselected one not at all. Otherwise a cell must be hit, so gaps between cells
                // let the search pass on.
                if (bSelected)
                    result = Selected() ? this : nullptr;
                else if (cellHit)
                    result = this;
                if (result == this && Selected()) {
                    hitarea = 0;
                    FindCornerHitArea(area, pt, hitarea);
                }
            }
        }
    }
    // The guard is gone, so gt returns to the parent's transform for the caller's further search.
    gt = g.worldTransform();
    return result;
}

// ---- XML -----------------------------------------------------------------------------------

void TQV_Dancefloor::WriteXML(QIODevice& file) const {
    const QByteArray name = ObjectTypeElementName(FObjType).toUtf8();
    WriteXMLBytes(file, "<" + name + " ");
    WriteXMLAttributes(file);
    WriteXMLBytes(file, ">\r\n");
    // The cells are written as they stand, quarter turns included, which is why loading counts
    // those turns instead of repeating them.
    for (const auto& seg : FSegments)
        seg->WriteXML(file);
    for (qint32 i = 0; i < GetChildCount(); ++i)
        GetChild(i)->WriteXML(file);
    WriteXMLBytes(file, "</" + name + ">\r\n");
}

void TQV_Dancefloor::WriteXMLAttributes(QIODevice& file) const {
    TQV_Object::WriteXMLAttributes(file);
    const auto number = [&file](const char* name, qint64 value) {
        WriteXMLAttribute(file, QLatin1StringView(name), value);
    };
    if (FLabelRect.X != 0) number("label-left", FLabelRect.X);
    if (FLabelRect.Y != 0) number("label-top", FLabelRect.Y);
    if (FLabelRect.Width != 0) number("label-width", FLabelRect.Width);
    if (FLabelRect.Height != 0) number("label-height", FLabelRect.Height);
    // Writes the full angle, not the rest, because CreateFromXML derives the turn count from it.
    if (FRotationAngle != 0) number("angle", GetAngle());
    if (FSegmentImages && !FSegmentImages->stylename().isEmpty())
        WriteXMLAttribute(file, QLatin1StringView("segment-type"), FSegmentImages->stylename());
    // Shape and parameters go together: the reader takes the parameters only when it knows the
    // shape.
    if (FTableShape != tsUnknown) {
        WriteXMLBytes(file, "\r\n");
        WriteXMLAttribute(file, QLatin1StringView("shape"), TableShapeName(FTableShape));
        WriteXMLAttribute(file, QLatin1StringView("creation-params"),
                          TableParamsToHex(fCreationParams));
    }
}

// ---- Copies --------------------------------------------------------------------------------

TQV_Object* TQV_Dancefloor::CreateCopy(TQV_Object* aParent, bool /*bCopyGuests*/,
                                       bool /*bCopyMetadata*/) {
    auto* copy = new TQV_Dancefloor(aParent, FRect);
    copy->FUserObject = FUserObject;
    copy->FTableShape = FTableShape;
    copy->FLabelRect = FLabelRect;
    copy->FDescription = FDescription;
    copy->FSegmentImages = FSegmentImages;
    // Angle and count are copied directly. SetAngle would start from the new floor's count and
    // turn cells that are copied already turned.
    copy->FRotationAngle = FRotationAngle;
    copy->FTurnCount = FTurnCount;
    copy->fCreationParams = fCreationParams;
    copy->FTableIdx = FTableIdx;
    copy->FRotCenter = FRotCenter;
    for (qint32 i = 0; i < GetChildCount(); ++i)
        GetChild(i)->CreateCopy(copy, false, false);
    for (const auto& seg : FSegments)
        copy->FSegments.push_back(TTableSegment::CreateCopy(*seg));
    // The picture is not copied; the copy paints its own at its first draw.
    copy->FModified = true;
    return copy;
}

// Breaks the floor up for editing: each cell becomes an object of its own in a group with the
// floor's rectangle, followed by the children's editor copies. The floor itself is not changed.
TQV_Object* TQV_Dancefloor::CreateTableEditorCopy(TQV_Object* aParent) {
    auto* group = new TQV_TEObjectGroup(aParent, FRect);
    for (const auto& seg : FSegments) {
        TQV_SegmentObject* cell = TQV_SegmentObject::CreateSegment(group, *seg);
        // Floor cells draw with the floor's style.
        if (!cell->ESegmentImages()) cell->SetESegmentImages(FSegmentImages);
    }
    for (qint32 i = 0; i < GetChildCount(); ++i)
        GetChild(i)->CreateTableEditorCopy(group);
    return group;
}

} // namespace qv
