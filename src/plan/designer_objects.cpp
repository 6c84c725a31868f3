/*
 * Implements the movable, editable cells that a table is taken apart into, the groups that hold
 * them, and the way back to table cells. CreateTableDesignerCopy turns every cell of a table into
 * a TQV_SegmentObject inside a TQV_TEObjectGroup, sorts the group and numbers its seats;
 * CreateTableSegment later makes a table cell of an edited object again. Seat numbers follow the
 * order of the children, so sorting has to come before numbering. Filled shapes are painted from a
 * path in the cell's own coordinates, which has to be rebuilt whenever the size changes. Bodies
 * and overlays are drawn by separate methods, and the selection frame appears only in the
 * selection pass.
 */
#include "plan/designer_objects.h"

#include "foundation/checked.h"
#include "foundation/conversions.h"
#include "foundation/drawing_helpers.h"
#include "foundation/gp_image_map.h"
#include "foundation/graphics_resources.h"
#include "foundation/localization.h"
#include "foundation/painter_state_guard.h"
#include "foundation/paths.h"
#include "foundation/qv_assert.h"
#include "foundation/text_escape.h"
#include "plan/plan_services.h"
#include "plan/plan_xml.h"
#include "plan/seat.h"
#include "plan/table.h"
#include "plan/table_styles.h"
#include "plan/value_names.h"
#include "server/guid_text.h"

#include <QIODevice>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qv {

namespace {

// The cells that carry colours of their own: the filled shapes, the text area and the round
// table top (the pictures of image cells have theirs).
bool HasDesignerColours(TSegmentDrawType drawtype) {
    // CreateFromXML and WriteXMLAttributes both ask this function, so the colour attributes
    // written are the ones read back. A draw type added here changes both sides at once.
    switch (drawtype) {
    case sdtFillRect:
    case sdtFillPoly:
    case sdtFillEllipse:
    case sdtFillRoundRect:
    case sdtTableText:
    case sdtRoundTable:
        return true;
    default:
        return false;
    }
}

// IsSeat accepts these types only for cells drawn as sdtImage, while PassSeatToDesigner looks for
// them by type alone.
const TTableSegmentSet ChairTypes{ts_TS,  ts_BS,  ts_LS,  ts_RS,  ts_CS,
                                  ts_TSc, ts_BSc, ts_LSc, ts_RSc, ts_CSc};

// Painter transforms act on points in reverse order: the centre moves to the origin, the turn is
// made, and the centre moves back. With the centre at (10, 5), the point (10, 5) becomes (0, 0),
// stays there and returns to (10, 5). The painter is left changed, so callers hold a
// TPainterStateGuard.
void TurnAbout(QPainter& g, qreal angle, qreal cx, qreal cy) {
    g.translate(cx, cy);
    g.rotate(angle);
    g.translate(-cx, -cy);
}

QString Attrib(const QXmlStreamAttributes& attribs, const char* name) {
    return XmlAttribute(attribs, QLatin1StringView(name));
}

bool HasAttrib(const QXmlStreamAttributes& attribs, const char* name) {
    return HasXmlAttribute(attribs, QLatin1StringView(name));
}

// Shrinks r by dx left and right and by dy top and bottom.
TGPRect Shrink(const TGPRect& r, qint32 dx, qint32 dy) {
    // Each size loses its margin twice: 60 x 60 at (0, 0) shrunk by 10 and 10 becomes 40 x 40 at
    // (10, 10). There is no lower limit, so a width under 2 * dx comes out negative.
    return {CheckedAdd(r.X, dx), CheckedAdd(r.Y, dy), CheckedSub(r.Width, CheckedMul(dx, 2)),
            CheckedSub(r.Height, CheckedMul(dy, 2))};
}

// The pen of an outline drawn inside the path: twice the width, clipped to the path.
void FillAndOutlineInside(QPainter& g, const QPainterPath& path, quint32 fill, quint32 line,
                          qint32 lineWidth) {
    g.fillPath(path, QBrush(QColor::fromRgba(fill)));
    // Qt draws a pen of width 0 as a hairline, so "no outline" has to leave here instead of
    // reaching the pen.
    if (lineWidth <= 0) return;
    TPainterStateGuard guard(g);
    // The pen is centred on the path and the clip removes its outer half. A line width of 3 gives
    // a pen of 6, of which the inner 3 stay visible, so the outline never reaches beyond the
    // shape.
    g.setClipPath(path, Qt::IntersectClip);
    QPen pen(QColor::fromRgba(line), 2.0 * qreal(lineWidth));
    pen.setJoinStyle(Qt::MiterJoin);
    g.setPen(pen);
    g.setBrush(Qt::NoBrush);
    g.drawPath(path);
}

// The sort class of the designer root: 0 anything else, 1 seats, 2 text areas.
int DesignerRootClass(const TQV_Object& obj) {
    // Anything that is not a cell gets class 0, including a group full of seats. Loose seats
    // therefore sort behind the groups, and text areas behind the seats.
    const auto* cell = dynamic_cast<const TQV_SegmentObject*>(&obj);
    if (!cell) return 0;
    if (cell->IsSeat()) return 1;
    if (cell->EDrawType() == sdtTableText) return 2;
    return 0;
}

} // namespace

// ---- Construction --------------------------------------------------------------------------

TQV_SegmentObject::TQV_SegmentObject(TQV_Object* aParent)
    : TQV_Object(qvSegment, aParent, TGPRect{}) {}

TQV_SegmentObject::~TQV_SegmentObject() {
    // The picture belongs to the shared image map; only the path is the cell's own.
    FImage = QImage();
}

TQV_SegmentObject* TQV_SegmentObject::Create(TQV_Object* aParent) {
    return new TQV_SegmentObject(aParent);
}

TQV_SegmentObject* TQV_SegmentObject::CreateSegment(TQV_Object* aParent,
                                                    const TTableSegment& segment) {
    // The path is copied deeply because UpdatePath clears and refills the cell's own one during
    // resizing, which must not alter the source segment. The style pictures are shared by pointer.
    auto* s = new TQV_SegmentObject(aParent);
    s->FRect = segment.FRect;
    s->FSegmenttype = segment.FSegmenttype;
    s->FDrawType = segment.FDrawType;
    if (segment.FPath) s->FPath = std::make_unique<QPainterPath>(*segment.FPath);
    s->FFillColor = segment.FFillColor;
    s->FLineColor = segment.FLineColor;
    // The source width is unsigned. A value above 2147483647 would turn negative in the signed
    // field and FillAndOutlineInside would then drop the outline, so it is capped first.
    s->FLineWidth = qint32(std::min<quint32>(segment.FLineWidth, quint32(INT32_MAX)));
    s->FRotationAngle = segment.FRotationAngle;
    s->FCustomImageIndex = segment.FCustomImageIndex;
    s->FCustomImageName = segment.FCustomImageName;
    s->FSegmentImages = segment.FSegmentImages;
    s->FLabelPos = segment.FLabelPos;
    // The centre is relative to the cell's own top left corner, not to the parent: a 40 x 20 cell
    // turns about (20, 10) wherever it stands.
    s->FRotCenter = {s->FRect.Width / 2.0f, s->FRect.Height / 2.0f};
    return s;
}

TQV_SegmentObject* TQV_SegmentObject::CreateShape(TQV_Object* aParent, TSegmentDrawType drawtype,
                                                  qint32 x, qint32 y, qint32 width, qint32 height,
                                                  quint32 lc, quint32 fc, float lw) {
    auto* s = new TQV_SegmentObject(aParent);
    s->FRect = {x, y, width, height};
    s->FDrawType = drawtype;
    s->FFillColor = fc;
    s->FLineColor = lc;
    s->FLineWidth = RoundToInt32(lw);
    // This has to follow the rectangle and the draw type, which determine the path. Without a path
    // DrawGPObject paints nothing for a filled shape. For draw types other than rectangle, ellipse
    // and round rectangle the call does nothing.
    s->UpdatePath();
    return s;
}

TQV_SegmentObject* TQV_SegmentObject::CreateImage(TQV_Object* aParent, qint32 x, qint32 y,
                                                  qint32 width, qint32 height) {
    auto* s = new TQV_SegmentObject(aParent);
    s->FRect = {x, y, width, height};
    s->FDrawType = sdtCustomImage;
    s->FCreateSeat = false;
    return s;
}

TQV_SegmentObject* TQV_SegmentObject::CreateLabel(TQV_Object* aParent, const TGPRect& rclabel) {
    auto* s = new TQV_SegmentObject(aParent);
    s->FRect = rclabel;
    s->FDrawType = sdtTableText;
    return s;
}

TQV_SegmentObject* TQV_SegmentObject::CreateCustomImage(TQV_Object* aParent, qint32 x, qint32 y,
                                                        const QString& imagefilename) {
    auto* s = new TQV_SegmentObject(aParent);
    // A size of 0 x 0 asks LoadCustomImage to take over the picture's own size. If the picture
    // cannot be had, the size stays 0 and the next draw tries again.
    s->FRect = {x, y, 0, 0};
    s->FDrawType = sdtCustomImage;
    s->FCustomImageName = imagefilename;
    s->LoadCustomImage();
    return s;
}

TQV_SegmentObject* TQV_SegmentObject::CreateFromXML(TQV_Object* aParent,
                                                    const QXmlStreamAttributes& xmlattribs) {
    // Read everything before the cell joins its parent, so that a refused value leaves the
    // parent untouched.
    std::unique_ptr<TQV_SegmentObject> s(new TQV_SegmentObject(nullptr));
    s->FUniqueID = ReadGuidfromAttribs(xmlattribs);
    s->ReadXMLAttributes(xmlattribs); // rectangle (overflow-checked) and hint
    // Names, labels and the other base texts are no part of this element.
    s->FLabel.clear();
    s->FName.clear();
    s->FDescription.clear();
    s->FCategory.clear();
    s->FUserObject = false;
    s->FSegmenttype = SegmentTypeFromName(Attrib(xmlattribs, "type"));
    s->FDrawType = SegmentDrawTypeFromName(Attrib(xmlattribs, "drawtype"));

    if (s->FDrawType == sdtCustomImage) {
        s->FCustomImageIndex = -1;
        if (HasAttrib(xmlattribs, "filename")) {
            const QString fileName = Attrib(xmlattribs, "filename");
            // A name without a "path" attribute, or an absolute one, is used as it stands. Only a
            // relative name is joined to a picture folder, which reverses what WriteXMLAttributes
            // does.
            if (!HasAttrib(xmlattribs, "path") || IsAbsolutePath(fileName)) {
                s->FCustomImageName = fileName;
            } else {
                // Only the two picture folders the writer names; anything else is "objects".
                const QString folder = Attrib(xmlattribs, "path");
                const QString sub = folder.compare(TablesFolder(), Qt::CaseInsensitive) == 0
                                        ? TablesFolder()
                                        : ObjectsFolder();
                s->FCustomImageName = GetImagePath(fileName, sub);
            }
        }
    } else {
        if (HasAttrib(xmlattribs, "style") && TableStyleManager)
            s->FSegmentImages = TableStyleManager->GetSegmentImages(Attrib(xmlattribs, "style"));
        if (HasAttrib(xmlattribs, "image") && TableStyleManager) {
            s->FCustomImageName = Attrib(xmlattribs, "image");
            // The index is looked up anew from the name at each load, and only the name is written
            // to XML. A negative index makes DrawGPObject show the missing-image picture for a
            // ts_Custom cell.
            s->FCustomImageIndex = TableStyleManager->GetCustomImage(s->FCustomImageName);
        } else {
            s->FCustomImageIndex = -1;
        }
    }

    // Every cell with a colour reads it; an element written without one (older clipboards and
    // libraries wrote none for text areas and round tops) keeps 0 as before.
    if (HasDesignerColours(s->FDrawType)) {
        s->FFillColor = ReadXmlColor(xmlattribs, "fillcolor", 0);
        s->FLineColor = ReadXmlColor(xmlattribs, "linecolor", 0);
        // Negative widths become 0, which means no outline.
        s->FLineWidth = std::max(ReadXmlInt(xmlattribs, "linewidth", 0), 0);
    }

    s->FRotationAngle = float(ReadXmlInt(xmlattribs, "angle", 0));
    if (HasAttrib(xmlattribs, "labelpos"))
        s->FLabelPos = EnumFromText(Attrib(xmlattribs, "labelpos"), slpOnTop);
    // UpdateObject also builds the path, so it has to wait until the rectangle and draw type have
    // been read.
    s->UpdateObject();
    // The parent's child list owns the cell once it has joined, so the local pointer gives it up
    // straight afterwards. Without a parent the caller owns the result.
    if (aParent) aParent->AddChild(s.get());
    return s.release();
}

void TQV_SegmentObject::RegisterXML() {
    RegisterPlanElement(
        QStringLiteral("tb-segment"),
        {[](TQV_Object* current, const QXmlStreamAttributes& attributes) -> TQV_Object* {
             return TQV_SegmentObject::CreateFromXML(current, attributes);
         },
         nullptr});
}

TQV_Object* TQV_SegmentObject::CreateCopy(TQV_Object* aParent, bool /*bCopyGuests*/,
                                          bool /*bCopyMetadata*/) {
    // The copy is filled before it joins the parent, so the parent never sees a half-built cell.
    // The loaded picture is not copied: FImage stays empty and the first draw fetches it through
    // LoadCustomImage. Without a parent the caller owns the copy.
    auto* s = new TQV_SegmentObject(nullptr);
    s->FObjType = FObjType;
    s->FSegmenttype = FSegmenttype;
    s->FDrawType = FDrawType;
    s->FRect = FRect;
    if (FPath) s->FPath = std::make_unique<QPainterPath>(*FPath);
    s->FFillColor = FFillColor;
    s->FLineColor = FLineColor;
    s->FLineWidth = FLineWidth;
    s->FLabelPos = FLabelPos;
    s->FRotationAngle = FRotationAngle;
    s->FCustomImageIndex = FCustomImageIndex;
    s->FCustomImageName = FCustomImageName;
    s->FSegmentImages = FSegmentImages;
    s->FHint = FHint;
    s->FRotCenter = {FRect.Width / 2.0f, FRect.Height / 2.0f};
    if (aParent) aParent->AddChild(s);
    return s;
}

// ---- Queries -------------------------------------------------------------------------------

bool TQV_SegmentObject::IsSeat() const {
    // There are two ways to be a seat: the explicit flag, whatever the draw type, or a chair type
    // drawn as a style picture. A ts_TS cell drawn as sdtFillRect is therefore no seat unless its
    // flag is set.
    return FCreateSeat || (FDrawType == sdtImage && ChairTypes.Contains(FSegmenttype));
}

bool TQV_SegmentObject::IsCircSeat() const {
    // This relies on the enum order: every value from ts_TSc to ts_CSc counts as round, so a type
    // inserted between them would be included without further notice.
    return FDrawType == sdtImage && FSegmenttype >= ts_TSc && FSegmenttype <= ts_CSc;
}

TSeatOrientation TQV_SegmentObject::GetSeatOrient() const {
    return SeatOrientOfCellType(FSegmenttype);
}

TSeatLabelPosition TQV_SegmentObject::ShownLabelPos() const {
    // The eight values from slpTop to slpTopLeft are explicit choices and are returned unchanged.
    // Other values are resolved from the side: a seat of soTopOfTable gives slpBottom, or slpTop
    // when the setting is slpEven.
    if (FLabelPos >= slpTop && FLabelPos <= slpTopLeft) return FLabelPos;
    // As DrawGuestLabel places it: towards the table, or away from it for slpEven; below the
    // centre of a seat without a side.
    const bool even = FLabelPos == slpEven;
    switch (GetSeatOrient()) {
    case soLeftOfTable: return slpRight;
    case soRightOfTable: return slpLeft;
    case soTopOfTable: return even ? slpTop : slpBottom;
    case soBottomOfTable: return even ? slpBottom : slpTop;
    case soCenter: break;
    }
    return slpBottom;
}

bool TQV_SegmentObject::IsShapeObject() const {
    return FDrawType == sdtFillRect || FDrawType == sdtFillPoly || FDrawType == sdtFillEllipse ||
           FDrawType == sdtFillRoundRect;
}

bool TQV_SegmentObject::KeepsImageCache() const {
    return FDrawType == sdtCustomImage;
}

QString TQV_SegmentObject::GetTypeID() const {
    // Only the flag decides here. A chair picture without it reports the segment type although
    // IsSeat is true for it.
    return FCreateSeat ? QString(TypeID_Seat) : QString(TypeID_Segment);
}

qint32 TQV_SegmentObject::GetSeatCount() const {
    return IsSeat() ? 1 : 0;
}

bool TQV_SegmentObject::HasFirstSeat() const {
    return false;
}

void TQV_SegmentObject::RenumSeats(qint32& sc) {
    if (!IsSeat()) return;
    // The counter holds the last number given out, so it is raised before it is stored: starting
    // from 0, the first seat gets 1.
    sc = CheckedAdd(sc, 1);
    FSeatIdx = sc;
}

void TQV_SegmentObject::ResetFirstSeat() {}

qint32 TQV_SegmentObject::GetSortWeight() const {
    // TQV_TEObjectGroup::SortObjects translates exactly these weights into its own ranks, and also
    // picks the seats it numbers by weight 3. Change the values in both places together.
    if (IsSeat()) return 3;
    if (FDrawType == sdtTableText) return 2;
    return 0;
}

bool TQV_SegmentObject::CanResize() const {
    // Style pictures are drawn without a target size, so stretching such a cell would change its
    // rectangle but not what is seen. The corner and rotated variants follow this answer.
    return FDrawType != sdtImage;
}

bool TQV_SegmentObject::CanCornerResize() const {
    return CanResize();
}

bool TQV_SegmentObject::CanResizeRotated() const {
    return CanResize();
}

bool TQV_SegmentObject::CanRotate() const {
    switch (FDrawType) {
    case sdtImage:
        // The first part is again a range over the enum order, so the position of a new cell type
        // decides whether it can be turned.
        return (FSegmenttype >= ts_TS && FSegmenttype <= ts_RSc) || FSegmenttype == ts_Custom;
    case sdtFillRect:
    case sdtFillEllipse:
    case sdtFillRoundRect:
    case sdtCustomImage:
        return true;
    default:
        return false;
    }
}

TGPRect TQV_SegmentObject::GetSeatRect(const TGPRect& r) const {
    TGPRect s = r;
    // The rectangle is first moved 8 units away from the table and then shrunk by 10 on all sides.
    // For a 60 x 60 cell at (0, 0) left of the table, X becomes -8 and the result is 40 x 40 at
    // (2, 10). The move matches the offset of the seat number of a straight chair in DrawGPObject.
    switch (GetSeatOrient()) {
    case soLeftOfTable:
        s.X = CheckedSub(s.X, 8);
        break;
    case soTopOfTable:
        s.Y = CheckedSub(s.Y, 8);
        break;
    case soRightOfTable:
        s.X = CheckedAdd(s.X, 8);
        break;
    case soBottomOfTable:
        s.Y = CheckedAdd(s.Y, 8);
        break;
    case soCenter:
        break;
    }
    return Shrink(s, 10, 10);
}

void TQV_SegmentObject::SetCustomImageName(const QString& v) {
    FCustomImageName = v;
    // LoadCustomImage returns early while a picture is held, so the old one has to go for the new
    // name to take effect. The cell keeps its size, because loading fills in only sizes that are
    // 0.
    FImage = QImage();
}

void TQV_SegmentObject::LoadCustomImage() {
    if (!FImage.isNull()) return;
    // GetMappedImage hands out the map's picture, loading the file into the map first when
    // the map does not hold it yet and the file exists.
    const QImage img = GetMappedImage(FCustomImageName);
    if (img.isNull()) return;
    FImage = img;
    // Width and height are filled in separately and only when 0, so a size read from a file or set
    // by the user survives. A 0 x 50 cell with a 200 x 100 picture becomes 200 x 50.
    if (FRect.Width == 0) FRect.Width = img.width();
    if (FRect.Height == 0) FRect.Height = img.height();
}

// ---- Geometry ------------------------------------------------------------------------------

void TQV_SegmentObject::UpdatePath() {
    // A polygon cannot be derived from the rectangle; its path came with the table segment.
    // Returning before the path is cleared is what keeps it.
    if (FDrawType != sdtFillRect && FDrawType != sdtFillEllipse && FDrawType != sdtFillRoundRect)
        return;
    // The path starts from the cell's own origin because DrawGPObject moves the painter to the
    // cell's position first. Moving a cell therefore needs no new path; only a change of size
    // does.
    const TGPRect n = NormalizeRect({0, 0, FRect.Width, FRect.Height});
    const QRect own(n.X, n.Y, n.Width, n.Height);
    if (FPath)
        FPath->clear();
    else
        FPath = std::make_unique<QPainterPath>();
    switch (FDrawType) {
    case sdtFillRect:
        FPath->addRect(QRectF(own));
        break;
    case sdtFillEllipse:
        FPath->addEllipse(QRectF(own));
        break;
    default:
        // Only the round rectangle can arrive here, since the check at the top lets just three
        // draw types through.
        AddRoundRectPath(*FPath, own, SegmentCornerRadius(n.Width, n.Height));
        break;
    }
}

void TQV_SegmentObject::UpdateObject() {
    TQV_Object::UpdateObject();
    UpdatePath();
}

bool TQV_SegmentObject::LeftResize(qint32 dx, qint32 dy) {
    // The path is rebuilt whatever the base class answers; it is computed from the current
    // rectangle, so an extra rebuild after a refused drag does no harm. Leaving it out would keep
    // painting the shape at its old size. The other seven resize overrides follow the same
    // pattern.
    const bool r = TQV_Object::LeftResize(dx, dy);
    UpdatePath();
    return r;
}

bool TQV_SegmentObject::TopResize(qint32 dx, qint32 dy) {
    const bool r = TQV_Object::TopResize(dx, dy);
    UpdatePath();
    return r;
}

bool TQV_SegmentObject::RightResize(qint32 dx, qint32 dy) {
    const bool r = TQV_Object::RightResize(dx, dy);
    UpdatePath();
    return r;
}

bool TQV_SegmentObject::BottomResize(qint32 dx, qint32 dy) {
    const bool r = TQV_Object::BottomResize(dx, dy);
    UpdatePath();
    return r;
}

bool TQV_SegmentObject::BottomRightResize(qint32 dx, qint32 dy) {
    const bool r = TQV_Object::BottomRightResize(dx, dy);
    UpdatePath();
    return r;
}

bool TQV_SegmentObject::TopRightResize(qint32 dx, qint32 dy) {
    const bool r = TQV_Object::TopRightResize(dx, dy);
    UpdatePath();
    return r;
}

bool TQV_SegmentObject::BottomLeftResize(qint32 dx, qint32 dy) {
    const bool r = TQV_Object::BottomLeftResize(dx, dy);
    UpdatePath();
    return r;
}

bool TQV_SegmentObject::TopLeftResize(qint32 dx, qint32 dy) {
    const bool r = TQV_Object::TopLeftResize(dx, dy);
    UpdatePath();
    return r;
}

// ---- The way back into a table -------------------------------------------------------------

std::unique_ptr<TTableSegment> TQV_SegmentObject::CreateTableSegment() const {
    // FRect counts from the parent's origin, as the drawing code shows, so the position is asked
    // of GetTopLeft and only the size is taken from FRect.
    const TPoint tl = GetTopLeft();
    const TGPRect r{tl.X, tl.Y, FRect.Width, FRect.Height};
    // The table cell stores an unsigned width. Without the lower limit, -1 would turn into
    // 4294967295.
    const quint32 lw = quint32(std::max(FLineWidth, 0));
    std::unique_ptr<TTableSegment> seg;
    switch (FDrawType) {
    case sdtImage:
        if (FSegmenttype == ts_Custom) {
            seg = TTableSegment::CreateCustomImage(r.X, r.Y, FCustomImageName, FCreateSeat, 0, 0);
        } else {
            seg = TTableSegment::Create(r.X, r.Y, FSegmenttype, FCreateSeat);
            seg->FSegmentImages = FSegmentImages;
        }
        // The creating calls above receive only a position or a size of 0, so the current size of
        // the designer cell is set afterwards.
        seg->FRect = r;
        break;
    case sdtFillRect:
        seg = TTableSegment::CreateRectFill(r, FFillColor, FLineColor, lw);
        break;
    case sdtFillEllipse:
        seg = TTableSegment::CreateEllipseFill(r, FFillColor, FLineColor, lw);
        break;
    case sdtFillRoundRect:
        seg = TTableSegment::CreateRoundRectFill(r, FFillColor, FLineColor, lw);
        break;
    case sdtTableText:
        seg = TTableSegment::CreateText(r, FFillColor);
        break;
    case sdtRoundTable:
        seg = TTableSegment::CreateRoundTable(r, FFillColor);
        break;
    case sdtCustomImage:
        seg = TTableSegment::CreateCustomImage2(r, FCustomImageName);
        break;
    case sdtFillPoly:
        // There is no way back for a polygon, so callers must expect null. Leaving here also keeps
        // the lines below from using an empty pointer.
        return nullptr;
    }
    seg->FRotationAngle = FRotationAngle;
    // The label position has a meaning only for seats; the other cells keep the default of the new
    // segment. WriteXMLAttributes makes the same distinction.
    if (IsSeat()) seg->FLabelPos = FLabelPos;
    return seg;
}

// ---- XML -----------------------------------------------------------------------------------

void TQV_SegmentObject::WriteXML(QIODevice& file) const {
    TQV_Object::WriteXML(file);
}

void TQV_SegmentObject::WriteXMLAttributes(QIODevice& file) const {
    auto attr = [&file](const char* name, const QString& value) {
        WriteXMLAttribute(file, QLatin1StringView(name), value);
    };
    auto number = [&file](const char* name, qint64 value) {
        WriteXMLAttribute(file, QLatin1StringView(name), value);
    };
    attr("guid", GUIDToText36(FUniqueID));
    number("type", FSegmenttype);
    number("drawtype", FDrawType);
    number("left", FRect.X);
    number("top", FRect.Y);
    number("width", FRect.Width);
    number("height", FRect.Height);
    // An angle of 0 is left out, because the reader takes a missing "angle" as 0. The reader
    // expects whole degrees.
    if (FRotationAngle != 0) number("angle", GetAngle());
    if (HasDesignerColours(FDrawType)) {
        number("linewidth", FLineWidth);
        attr("linecolor", ColorToHexARGB(FLineColor));
        attr("fillcolor", ColorToHexARGB(FFillColor));
    }
    switch (FDrawType) {
    case sdtImage:
        // A cell names either its own picture or its style, with the picture taking precedence.
        // With neither, no source is written and the reader leaves the style pictures unset.
        if (!FCustomImageName.isEmpty())
            attr("image", FCustomImageName);
        else if (FSegmentImages)
            attr("style", FSegmentImages->stylename());
        break;
    case sdtCustomImage:
        if (!FCustomImageName.isEmpty()) {
            // A picture of the program's own folders is stored relative to its folder.
            QString relative = FCustomImageName;
            // The call turns the copy into a path relative to the folder, and the folder name goes
            // into "path" so that CreateFromXML can join the two again. The last branch writes
            // FCustomImageName and not the copy, which the attempts above may have changed.
            if (IsObjectImagePath(relative) && ExtractRelativeImagePath(relative, ObjectsFolder())) {
                attr("filename", relative);
                attr("path", ObjectsFolder());
            } else if (IsTableImagePath(relative) &&
                       ExtractRelativeImagePath(relative, TablesFolder())) {
                attr("filename", relative);
                attr("path", TablesFolder());
            } else {
                attr("filename", FCustomImageName);
            }
        }
        break;
    default:
        break;
    }
    if (IsSeat()) number("labelpos", FLabelPos);
    // A cell kept as an entry of the user's table library carries the entry's texts, which the
    // library reads back ("id" is the entry name); cells in rooms and on the clipboard have none.
    if (FUserObject) {
        if (!FName.isEmpty()) attr("id", FName);
        if (!FDescription.isEmpty()) attr("description", FDescription);
        if (!FHint.isEmpty()) attr("hint", EscapeText(FHint));
        attr("user", QStringLiteral("1"));
        if (!FCategory.isEmpty()) attr("category", FCategory);
    }
}

// ---- Drawing -------------------------------------------------------------------------------

void TQV_SegmentObject::DrawGPObject(QPainter& g, qint32 x, qint32 y, TViewOptions viewoptions,
                                     TDrawState drawstate, const TGPRect* /*cliprect*/) {
    TPainterStateGuard guard(g);
    // x, y is the parent's origin.
    g.translate(qreal(x) + FRect.X, qreal(y) + FRect.Y);
    QRectF r(0, 0, FRect.Width, FRect.Height);
    const qint32 rotangle = GetRotAngle();
    TurnAbout(g, rotangle, FRotCenter.X, FRotCenter.Y);
    // In the selection pass the body stays unpainted; DrawSelAndInfoOverlay draws the selection
    // frame for that pass.
    if (drawstate == dsSelectionRender) return;

    switch (FDrawType) {
    case sdtImage: {
        if (FSegmenttype == ts_Custom) {
            if (FCustomImageIndex < 0) {
                if (!MissingImageBitmap.isNull()) g.drawImage(0, 0, MissingImageBitmap);
            } else if (TableStyleManager) {
                TableStyleManager->DrawCustomImage(g, FCustomImageIndex, 0, 0);
            }
        } else if (FSegmentImages) {
            FSegmentImages->Draw(g, FSegmenttype, 0, 0);
        }
        if (!IsSeat()) break;
        TPainterStateGuard seatGuard(g);
        const bool circ = IsCircSeat();
        // The cell's rotation is undone about its middle so that the number of a round chair stays
        // upright. Everything drawn after this is in unturned directions, and the offset of the
        // number has to be turned by calculation below.
        if (circ) TurnAbout(g, -rotangle, FRect.Width / 2.0, FRect.Height / 2.0);
        if (!viewoptions.Contains(voSeatNumbers) && !viewoptions.Contains(voPrintSeatNumbers))
            break;
        qreal dx = 0, dy = 0;
        const TSeatOrientation orient = GetSeatOrient();
        if (circ) {
            // The outward offset of 7 is turned by hand because the painter no longer is. For a
            // chair above the table at 90 degrees, s is 1 and c is 0, so the offset (0, -7)
            // becomes (7, 0) and the number moves to the right, where the outer side now lies.
            const double a = rotangle * std::numbers::pi / 180.0;
            const double c = std::cos(a), s = std::sin(a);
            switch (orient) {
            case soLeftOfTable:
                dx = RoundToInt32(-7 * c), dy = -RoundToInt32(7 * s);
                break;
            case soTopOfTable:
                dx = RoundToInt32(7 * s), dy = RoundToInt32(-7 * c);
                break;
            case soRightOfTable:
                dx = RoundToInt32(7 * c), dy = RoundToInt32(7 * s);
                break;
            case soBottomOfTable:
                dx = RoundToInt32(-7 * s), dy = RoundToInt32(7 * c);
                break;
            case soCenter:
                break;
            }
        } else {
            // Straight chairs keep the painter's rotation, so a plain offset of 8 along the cell's
            // own axes already points away from the table, and the number turns with the chair.
            switch (orient) {
            case soLeftOfTable:
                dx = -8;
                break;
            case soTopOfTable:
                dy = -8;
                break;
            case soRightOfTable:
                dx = 8;
                break;
            case soBottomOfTable:
                dy = 8;
                break;
            case soCenter:
                break;
            }
        }
        r.translate(dx, dy);
        if (GPArial32Font && GPCenterFormat && GPDarkGreyBrush)
            DrawString(g, QString::number(FSeatIdx), *GPArial32Font, *GPDarkGreyBrush,
                       r.adjusted(2, 11, -2, -11), *GPCenterFormat);
        // This comes after the test of the number options, so the circle is drawn only when one of
        // them is switched on too. The seat distance is its diameter: a distance of 100 gives a
        // radius of 50.
        if (viewoptions.Contains(voDistanceCircle) && GPFaintPen) {
            const qreal d = PlanShell().GetSeatDistance();
            // The centre as the original places it: the mean of the left edge and the width.
            const QPointF c((r.x() + r.width()) / 2.0, (r.y() + r.height()) / 2.0);
            g.setPen(*GPFaintPen);
            g.setBrush(Qt::NoBrush);
            g.drawEllipse(c, d / 2.0, d / 2.0);
        }
        break;
    }
    case sdtFillRect:
        if (FPath) FillAndOutlineInside(g, *FPath, FFillColor, FLineColor, FLineWidth);
        break;
    case sdtFillPoly:
    case sdtFillEllipse:
    case sdtFillRoundRect:
        if (FPath) {
            g.setRenderHint(QPainter::Antialiasing, true);
            FillAndOutlineInside(g, *FPath, FFillColor, FLineColor, FLineWidth);
            g.setRenderHint(QPainter::Antialiasing, false);
        }
        break;
    case sdtTableText:
        // The text is a localized sample that shows where the label will stand, not the name of a
        // particular table.
        if (viewoptions.Contains(voTableLabels) && GPArial20Font && GPCenterFormat &&
            GPDarkGreyBrush) {
            g.setRenderHint(QPainter::TextAntialiasing, true);
            DrawString(g,
                       LocalizeString(QStringLiteral("UI_LABELS"), QStringLiteral("SG_TABLE_NAME"),
                                      QStringLiteral("Table Name")),
                       *GPArial20Font, *GPDarkGreyBrush, r, *GPCenterFormat);
        }
        break;
    case sdtRoundTable:
        g.setRenderHint(QPainter::Antialiasing, true);
        g.setPen(Qt::NoPen);
        g.setBrush(QColor::fromRgba(FFillColor));
        g.drawEllipse(r);
        if (GPSelectionPen) {
            g.setPen(*GPSelectionPen);
            g.setBrush(Qt::NoBrush);
            g.drawEllipse(r);
            // The inner ring lies 2 units inside the outer one, hence 4 less in width and height:
            // 100 x 60 gives 96 x 56 at (2, 2).
            g.drawEllipse(QRectF(2, 2, FRect.Width - 4, FRect.Height - 4));
        }
        g.setRenderHint(QPainter::Antialiasing, false);
        break;
    case sdtCustomImage:
        if (FImage.isNull()) {
            LoadCustomImage();
            // Loading may just have replaced a size of 0 by the picture's size, so the rectangle
            // computed at the start of the method is out of date.
            r = QRectF(0, 0, FRect.Width, FRect.Height);
        }
        // The whole picture is stretched to the cell's rectangle, whereas the missing-image
        // picture is drawn unscaled at the origin.
        if (!FImage.isNull())
            g.drawImage(r, FImage, QRectF(FImage.rect()));
        else if (!MissingImageBitmap.isNull())
            g.drawImage(0, 0, MissingImageBitmap);
        break;
    }
}

void TQV_SegmentObject::DrawSelAndInfoOverlay(QPainter& g, qint32 x, qint32 y,
                                              TViewOptions viewoptions, TDrawState drawstate,
                                              const TGPRect* /*cliprect*/, float zoomscale) {
    TPainterStateGuard guard(g);
    // x, y is the parent's origin.
    g.translate(qreal(x) + FRect.X, qreal(y) + FRect.Y);
    TurnAbout(g, GetRotAngle(), FRotCenter.X, FRotCenter.Y);
    {
        TPainterStateGuard scaled(g);
        // The painter is scaled by 1 / zoom and the rectangle by zoom, so the frame stays in place
        // while the pens and fixed distances do not grow with the view. At zoom 2 a cell 40 wide
        // gives a rectangle 80 wide, drawn at half scale. A zoom of 0 or less would break the
        // division and counts as 1.
        const float zoom = zoomscale > 0 ? zoomscale : 1.0f;
        g.scale(1.0 / zoom, 1.0 / zoom);
        const TGPRect r{0, 0, RoundToInt32(FRect.Width * double(zoom)),
                        RoundToInt32(FRect.Height * double(zoom))};
        if (drawstate != dsThumbnailRender && drawstate != dsSelectionRender &&
            viewoptions.Contains(voTableEditorSegmentFrames)) {
            g.setBrush(Qt::NoBrush);
            if (GPRedDotPen) {
                g.setPen(*GPRedDotPen);
                g.drawRect(ToQRectF(r));
            }
            if (IsSeat() && GPBlueDotPen) {
                g.setPen(*GPBlueDotPen);
                const TGPRect sr = GetSeatRect(r);
                if (IsCircSeat())
                    g.drawEllipse(ToQRectF(InflateGPRect(sr, 2, 2)));
                else
                    g.drawRect(ToQRectF(sr));
            }
        }
    }
    // The label is drawn after the inner guard has restored the painter, because its offsets are
    // in plan units, not in zoomed ones.
    if (viewoptions.Contains(voGuestLabelsFull) && IsSeat()) DrawGuestLabel(g, viewoptions);
    if (Selected() && drawstate == dsSelectionRender) DrawSelectionFrame(g);
}

void TQV_SegmentObject::DrawGuestLabel(QPainter& g, TViewOptions viewoptions) {
    const QString text = LocalizeString(
        QStringLiteral("UI_LABELS"), QStringLiteral("SG_GUEST_NAME"), QStringLiteral("Guest Name"));
    const qint32 rotangle = GetRotAngle();
    const double a = rotangle * std::numbers::pi / 180.0;
    TGPPointF P{FRect.Width / 2.0f, FRect.Height / 2.0f};
    TPainterStateGuard guard(g);
    // The rotation is undone about the middle of the cell so that the name reads horizontally. The
    // position then has to follow the turned chair by calculation, which is what the angle is used
    // for below.
    TurnAbout(g, -rotangle, P.X, P.Y);
    if (!viewoptions.Contains(voGuestLabelsFull) && !viewoptions.Contains(voGuestLabelsFirst) &&
        !viewoptions.Contains(voGuestLabelsLast) && !viewoptions.Contains(voGuestLabelsCustom))
        return;

    const TGPStringFormat* format = nullptr;
    if (FLabelPos >= slpTop && FLabelPos <= slpTopLeft) {
        TGPPointF anchor;
        SegmentSeatOffset(P, FSegmenttype, anchor, float(a));
        // Round chairs place diagonal labels on a circle of radius 20, about 14.14 along each
        // axis. Straight ones use the corner of a square, 20 along each axis.
        const float diag = IsCircSeat() ? 20.0f * 0.707107f : 20.0f;
        struct TMove {
            float dx, dy;
            const TGPStringFormat* f;
        };
        // The rows are indexed by FLabelPos - slpTop, so they must keep the order of the enum:
        // clockwise from the top to the top left.
        const TMove moves[8] = {
            {0, -20, GPLabelTopFormat},   {diag, -diag, GPLabelTopRightFormat},
            {20, 0, GPLabelRightFormat},  {diag, diag, GPLabelBottomRightFormat},
            {0, 20, GPLabelBottomFormat}, {-diag, diag, GPLabelBottomLeftFormat},
            {-20, 0, GPLabelLeftFormat},  {-diag, -diag, GPLabelTopLeftFormat}};
        const TMove& m = moves[FLabelPos - slpTop];
        P = {anchor.X + m.dx, anchor.Y + m.dy};
        format = m.f;
    } else {
        const float c = float(std::cos(a)), s = float(std::sin(a));
        const bool even = FLabelPos == slpEven;
        float dx = 0, dy = 0;
        // Without an explicit position the side decides. For an unturned chair above the table c
        // is 1 and s is 0, so the label starts 14 below the middle (24 - 10), towards the table,
        // or with slpEven 30 above it (-20 - 10).
        switch (GetSeatOrient()) {
        case soLeftOfTable:
            dx = 10 * c, dy = -10 + 10 * s, format = GPGuestLabelRightFormat;
            break;
        case soTopOfTable:
            if (even)
                dx = -10 * s, dy = -20 - 10 * c, format = GPGuestLabelAboveFormat;
            else
                dx = 10 * s, dy = 24 - 10 * c, format = GPGuestLabelBelowFormat;
            break;
        case soRightOfTable:
            dx = -10 * c, dy = 10 - 10 * s, format = GPGuestLabelLeftFormat;
            break;
        case soBottomOfTable:
            if (even)
                dx = 10 * s, dy = 20 + 10 * c, format = GPGuestLabelBelowFormat;
            else
                dx = -10 * s, dy = -24 + 10 * c, format = GPGuestLabelAboveFormat;
            break;
        case soCenter:
            dx = 10 * s, dy = 18 + 10 * c;
            format = even ? GPGuestLabelAboveFormat : GPGuestLabelBelowFormat;
            break;
        }
        P = {P.X + dx, P.Y + dy};
    }
    if (!format || !GPArial11Font || !GPLabelBackBrush || !GPGuestLabelTextBrush) return;
    const QPointF origin(P.X, P.Y);
    // The background is measured with the same font, origin and format as the text drawn after it;
    // if one of them differs, the box no longer fits the text.
    const QRectF box = MeasureString(g, text, *GPArial11Font, origin, *format);
    g.fillRect(box, *GPLabelBackBrush);
    DrawString(g, text, *GPArial11Font, *GPGuestLabelTextBrush, origin, *format);
}

void TQV_SegmentObject::DrawSelectionFrame(QPainter& g) {
    TPainterStateGuard guard(g);
    const TGPRect r = NormalizeRect({0, 0, FRect.Width, FRect.Height});
    // The values are floats so that the handles in the middle of an edge land on half units: an
    // edge of 25 has its handle at 12.5.
    const float x = r.X, y = r.Y, w = r.Width, h = r.Height;
    g.setRenderHint(QPainter::Antialiasing, true);
    g.setBrush(Qt::NoBrush);
    if (GPSelectionPen) {
        g.setPen(*GPSelectionPen);
        g.drawRect(ToQRectF(r));
    }
    const QPointF corners[4] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    for (const QPointF& c : corners) {
        // Filled squares mark corners that can be dragged. A cell that cannot be resized still
        // shows its selection, but with hollow squares and without edge handles.
        if (CanCornerResize()) {
            FillHandleSquare(g, float(c.x()), float(c.y()));
        } else if (GPBlackPen) {
            g.setPen(*GPBlackPen);
            g.drawRect(QRectF(c.x() - 3, c.y() - 3, 7, 7));
        }
    }
    if (CanResize()) {
        FillHandleSquare(g, x, y + h / 2);
        FillHandleSquare(g, x + w / 2, y + h);
        FillHandleSquare(g, x + w, y + h / 2);
        FillHandleSquare(g, x + w / 2, y);
    }
}

// ---- Hit testing ---------------------------------------------------------------------------

bool TQV_SegmentObject::HitTest(const TGPPointF& testpt, TGPPointF& objpt, TGPPointF& offs,
                                THitTestRegion& hitrgn) {
    // The test works on copies, and the caller's values are written only after every check has
    // passed. A miss therefore leaves them as they were.
    TGPPointF o = objpt, of = offs;
    THitTestRegion region = hitrgn;
    if (!ShapeHitTest(*this, true, testpt, o, of, region)) return false;
    // Only hits on the body are narrowed down to the seat area; a hit on a handle outside it still
    // counts. The area goes through the cell's transform because the test point is not in cell
    // coordinates.
    if (region == htObjArea && IsSeat()) {
        // The body of a chair is its seat area only.
        QTransform m;
        GetTransform(m);
        const QPolygonF area = m.map(QPolygonF(ToQRectF(GetSeatRect())));
        if (!area.containsPoint(QPointF(testpt.X, testpt.Y), Qt::OddEvenFill)) return false;
    }
    objpt = o;
    offs = of;
    hitrgn = region;
    return true;
}

TQV_Object* TQV_SegmentObject::GetObjectAt(const QPointF& pt, QPainter& g, QTransform& gt,
                                           bool bSelected, bool bSearchInGroups, qint32& hitarea) {
    TPainterStateGuard guard(g);
    g.translate(FRect.X, FRect.Y);
    TurnAbout(g, FRotationAngle, FRotCenter.X, FRotCenter.Y);
    gt = g.worldTransform();

    QPolygonF area;
    if (IsCircSeat()) {
        QPainterPath p;
        p.addEllipse(ToQRectF(InflateGPRect(GetSeatRect(), 2, 2)));
        area = p.toFillPolygon();
    } else if (IsSeat()) {
        area = QPolygonF(ToQRectF(GetSeatRect()));
    } else {
        area = QPolygonF(QRectF(0, 0, FRect.Width, FRect.Height));
    }
    if (FParent) {
        const TPoint tl = FParent->GetTopLeft();
        area.translate(tl.X, tl.Y);
    }
    area = gt.map(area);
    if (!area.containsPoint(pt, Qt::OddEvenFill)) return nullptr;

    TQV_Object* result = nullptr;
    // The last child is asked first and the first hit wins. Each child gets its own copy of the
    // transform, since GetObjectAt overwrites the one it is given.
    for (qint32 i = GetChildCount() - 1; i >= 0 && !result; --i) {
        QTransform childgt = gt;
        result = GetChild(i)->GetObjectAt(pt, g, childgt, bSelected, bSearchInGroups, hitarea);
    }
    // With bSelected set, the cell itself counts only while it is selected; a hit found in a child
    // is kept either way.
    if (!result && (!bSelected || Selected())) result = this;
    if (result == this && Selected()) {
        hitarea = 0;
        // The order follows the points of a polygon made from a rectangle: top left, top right,
        // bottom right, bottom left.
        const THitTestRegion corners[4] = {htLT, htRT, htRB, htLB};
        // Such a polygon is closed and has a fifth point that repeats the first, so at most four
        // are looked at.
        const qsizetype n = std::min<qsizetype>(4, area.size());
        for (qsizetype i = 0; i < n; ++i) {
            const QPointF c = area[i];
            // Each corner catches points within 10 units along both axes. For a corner at (100,
            // 50), the point (108, 45) is a hit, because the box runs from 90 to 110 and from 40
            // to 60.
            if (QRectF(c.x() - 10, c.y() - 10, 20, 20).contains(pt)) {
                hitarea = corners[i];
                break;
            }
        }
    }
    return result;
}

// ---- Designer root -------------------------------------------------------------------------

TQV_TEGroup::TQV_TEGroup(TQV_Object* aParent, const TGPRect& ARect) : TQV_Group(aParent, ARect) {}

void TQV_TEGroup::RenumberTree() {
    // Sorting comes first, because tables and seats are numbered in the order of the children.
    SortObjects();
    qint32 c = 0;
    RenumTables(c);
    qint32 sc = 0;
    RenumSeats(sc);
}

void TQV_TEGroup::AddChild(TQV_Object* child) {
    // The tree change marks the root's order and numbering stale; RenumberTree sorts.
    TQV_Group::AddChild(child);
}

bool TQV_TEGroup::HasFirstSeat() const {
    for (qint32 i = 0; i < GetChildCount(); ++i)
        if (GetChild(i)->HasFirstSeat()) return true;
    return false;
}

void TQV_TEGroup::RenumSeats(qint32& sc) {
    // The designer always numbers from 1, on a counter of its own.
    Q_UNUSED(sc);
    if (!FChildren) return;
    // The children share this counter, so a group with three seats followed by a loose seat yields
    // 1 to 3 and then 4. The caller's variable keeps its value.
    qint32 counter = 0;
    for (const auto& c : *FChildren)
        if (c->GetSeatCount() > 0) c->RenumSeats(counter);
}

void TQV_TEGroup::SortObjects() {
    if (!FChildren) return;
    for (const auto& c : *FChildren)
        if (auto* group = dynamic_cast<TQV_TEObjectGroup*>(c.get())) group->SortObjects();
    NoteTreeRevision();
    // The sort is stable so that objects of the same class keep their order. Otherwise repeated
    // sorting could shuffle the seat numbers.
    std::stable_sort(
        FChildren->begin(), FChildren->end(),
        [](const std::unique_ptr<TQV_Object>& a, const std::unique_ptr<TQV_Object>& b) {
            return DesignerRootClass(*a) < DesignerRootClass(*b);
        });
}

void TQV_TEGroup::DrawGPObject(QPainter& g, qint32 x, qint32 y, TViewOptions viewoptions,
                               TDrawState drawstate, const TGPRect* cliprect) {
    // The children paint their stored seat numbers, so these have to be up to date before the
    // first one is drawn.
    EnsureTreeNumbering();
    TQV_Group::DrawGPObject(g, x, y, viewoptions, drawstate, cliprect);
}

// ---- Designer group ------------------------------------------------------------------------

TQV_TEObjectGroup::TQV_TEObjectGroup(TQV_Object* aParent, const TGPRect& ARect)
    : TQV_ObjectGroup(aParent, ARect) {}

void TQV_TEObjectGroup::RenumSeats(qint32& sc) {
    if (!FChildren) return;
    // Unlike the root, a group continues the counter it receives, so numbers run on across
    // neighbouring and nested groups.
    for (const auto& c : *FChildren)
        if (c->GetSeatCount() > 0) c->RenumSeats(sc);
}

void TQV_TEObjectGroup::SortObjects() {
    if (!FChildren) return;
    // Plain ordering by weight would put text areas (2) before seats (3). The ranks turn this
    // round: other objects, then seats, then text areas.
    const auto rank = [](const TQV_Object& obj) {
        switch (obj.GetSortWeight()) {
        case 3:
            return 1;
        case 2:
            return 2;
        default:
            return 0;
        }
    };
    for (const auto& c : *FChildren)
        if (auto* group = dynamic_cast<TQV_TEObjectGroup*>(c.get())) group->SortObjects();
    NoteTreeRevision();
    std::stable_sort(FChildren->begin(), FChildren->end(),
                     [&rank](const std::unique_ptr<TQV_Object>& a,
                             const std::unique_ptr<TQV_Object>& b) { return rank(*a) < rank(*b); });
    // This numbers only the seats that are direct children, starting from 1. A later RenumSeats
    // replaces the numbers with a count that includes nested groups.
    qint32 seat = 0;
    for (const auto& c : *FChildren)
        if (c->GetSortWeight() == 3)
            if (auto* cell = dynamic_cast<TQV_SegmentObject*>(c.get()))
                cell->SetESeatIdx(seat = CheckedAdd(seat, 1));
}

// ---- Entering the designer -----------------------------------------------------------------

TQV_TEObjectGroup* CreateTableDesignerCopy(const TQV_Table& table, TQV_Object* aParent) {
    auto* group = new TQV_TEObjectGroup(aParent, table.ERect());
    group->SetETableGroup(true);
    for (const auto& seg : table.Segments()) {
        TQV_SegmentObject* cell = TQV_SegmentObject::CreateSegment(group, *seg);
        // A cell without style pictures of its own takes those of the table; with none at all,
        // DrawGPObject would paint nothing for an ordinary style cell.
        if (!cell->ESegmentImages()) cell->SetESegmentImages(table.ESegmentImages());
    }
    const TGPRect label = table.ELabelRect();
    // The label area becomes a text cell only when the shape is not tsCUSTOM and the area is not
    // empty.
    if (table.ETableShape() != tsCUSTOM && label.Width > 0 && label.Height > 0)
        TQV_SegmentObject::CreateLabel(group, label);
    // The children follow the cells, because GetSegmentObjectAt, which PassSeatToDesigner relies
    // on, finds only cells that are already in the group.
    for (qint32 i = 0; i < table.GetChildCount(); ++i)
        table.GetChild(i)->CreateTableEditorCopy(group);
    // The order must be final before the seats are counted.
    group->SortObjects();
    qint32 sc = 0;
    group->RenumSeats(sc);
    return group;
}

void PassSeatToDesigner(const TQV_Seat& seat, TQV_Object* aParent) {
    if (!aParent) return;
    // The seat itself gets no object here; it only hands its label position to the chair cell
    // inside its rectangle. If no cell is found there, nothing changes.
    if (TQV_SegmentObject* cell = GetSegmentObjectAt(*aParent, seat.ERect(), ChairTypes))
        cell->SetELabelPos(seat.LabelPos());
}

TQV_SegmentObject* GetSegmentObjectAt(const TQV_Object& parent, const TGPRect& rc,
                                      TTableSegmentSet segtypes) {
    // The right and bottom edges are added in 64 bits, so a rectangle close to the 32-bit limit
    // cannot overflow.
    const qint64 rcRight = qint64(rc.X) + rc.Width, rcBottom = qint64(rc.Y) + rc.Height;
    for (qint32 i = 0; i < parent.GetChildCount(); ++i) {
        auto* cell = dynamic_cast<TQV_SegmentObject*>(parent.GetChild(i));
        if (!cell || !segtypes.Contains(cell->ESegmentType())) continue;
        const TGPRect& r = cell->ERect();
        // The cell has to lie wholly inside rc, though edges may coincide. For rc at (10, 10) with
        // 40 x 40, a cell of the same size at (10, 10) matches, while one at (11, 10) ends at 51,
        // beyond 50, and does not. The first match in child order is returned, and null when there
        // is none.
        if (r.X >= rc.X && r.Y >= rc.Y && qint64(r.X) + r.Width <= rcRight &&
            qint64(r.Y) + r.Height <= rcBottom)
            return cell;
    }
    return nullptr;
}

} // namespace qv
