/*
 * Creates, reads, writes and draws the single cells that make up tables and dance floors. The draw
 * type chosen at creation decides which other fields matter: fill colours and an outline path, a
 * picture file, or a style picture that the owner draws. Paths are kept relative to the cell's top
 * left corner, and DrawSegment moves the painter there first. UpdatePath derives the path from the
 * rectangle and draw type, so both must be set before it is called. Picture files are loaded at
 * the first draw.
 */
#include "plan/table_segment.h"

#include "foundation/checked.h"
#include "foundation/conversions.h"
#include "foundation/drawing_helpers.h"
#include "foundation/errors.h"
#include "foundation/gp_image_map.h"
#include "foundation/graphics_resources.h"
#include "foundation/paths.h"
#include "foundation/qv_assert.h"
#include "plan/plan_xml.h"
#include "plan/qv_object.h"
#include "plan/table_styles.h"
#include "plan/value_names.h"

#include <QIODevice>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// Combined by OR, it sets the alpha byte to 255 and leaves the colour alone: 0x00FF8000 becomes
// 0xFFFF8000.
constexpr quint32 OpaqueAlpha = 0xFF000000u;


QString Attrib(const QXmlStreamAttributes& attribs, const char* name) {
    return XmlAttribute(attribs, QLatin1StringView(name));
}

// "left", "top", "width", "height"; EOverflowError when the right or bottom edge does not fit.
TGPRect ReadCellRect(const QXmlStreamAttributes& attribs) {
    const TGPRect r{ReadXmlPlanValue(attribs, "left"), ReadXmlPlanValue(attribs, "top"),
                    ReadXmlPlanValue(attribs, "width"), ReadXmlPlanValue(attribs, "height")};
    qint32 edge;
    // The sum in edge is not used, just the overflow result. A left of 2147483000 with a width of
    // 1000 passes the 32-bit maximum of 2147483647 and is refused here, before later code adds the
    // two.
    if (__builtin_add_overflow(r.X, r.Width, &edge) || __builtin_add_overflow(r.Y, r.Height, &edge))
        throw EOverflowError(
            QStringLiteral("Table segment position out of range (left %1, top %2, width %3, "
                           "height %4)")
                .arg(r.X)
                .arg(r.Y)
                .arg(r.Width)
                .arg(r.Height));
    return r;
}

// Types by number or name; values outside the enumerations give the first enumerator.
TTableSegmentType ReadSegmentType(const QXmlStreamAttributes& attribs) {
    return SegmentTypeFromName(Attrib(attribs, "type"));
}

TSegmentDrawType ReadDrawType(const QXmlStreamAttributes& attribs) {
    return SegmentDrawTypeFromName(Attrib(attribs, "drawtype"));
}

// Any transparency in the file is discarded, and the default is made opaque in the same way.
quint32 ReadOpaqueColor(const QXmlStreamAttributes& attribs, const char* name, quint32 def) {
    return ReadXmlColor(attribs, name, def) | OpaqueAlpha;
}

float ReadAngle(const QXmlStreamAttributes& attribs) {
    return float(ReadXmlInt(attribs, "angle", 0));
}

QColor ArgbColor(quint32 argb) {
    // fromRgba keeps the alpha byte; building a QColor directly from the number would ignore it
    // and make the colour opaque.
    return QColor::fromRgba(argb);
}

// Fills the path (smoothed or not) and draws its outline inside the path: the pen of twice
// the width clipped to the path leaves exactly the inner half.
void FillAndOutline(QPainter& g, const QPainterPath& path, quint32 fill, quint32 line,
                    quint32 lineWidth, bool smoothFill) {
    g.setRenderHint(QPainter::Antialiasing, smoothFill);
    g.fillPath(path, QBrush(ArgbColor(fill)));
    g.setRenderHint(QPainter::Antialiasing, false);
    // This must come before the pen is made, because Qt draws a pen of width 0 as a one pixel line
    // rather than as nothing.
    if (lineWidth == 0) return;
    g.save();
    // With a line width of 3 the pen is 6 wide: 3 fall inside the path and show, 3 fall outside
    // and are clipped. Intersecting keeps a clip the painter already had, and the save and restore
    // around it end the narrower one.
    g.setClipPath(path, Qt::IntersectClip);
    QPen pen(ArgbColor(line), 2.0 * qreal(lineWidth));
    // Qt's default join would bevel the corners of a rectangle's outline.
    pen.setJoinStyle(Qt::MiterJoin);
    g.setPen(pen);
    g.setBrush(Qt::NoBrush);
    g.drawPath(path);
    g.restore();
}

} // namespace

float SegmentCornerRadius(qint32 width, qint32 height) {
    // Half of the shorter side is the most a corner can take before two arcs meet, and 10 is the
    // upper limit: 100 by 60 gives 10, 100 by 14 gives 7.
    return std::min({float(width) / 2.0f, float(height) / 2.0f, 10.0f});
}

// ---- Construction --------------------------------------------------------------------------

TTableSegment::~TTableSegment() = default;

std::unique_ptr<TTableSegment>
TTableSegment::Create(int /*x*/, int /*y*/, TTableSegmentType Asegmenttype, bool bWithSeat) {
    std::unique_ptr<TTableSegment> s(new TTableSegment());
    s->FSegmenttype = Asegmenttype;
    s->FCreateSeat = bWithSeat;
    // A negative index means that no seat is assigned; WriteXML then leaves the attribute out.
    s->FSeatIdx = -1;
    s->FDrawType = sdtImage;
    return s;
}

std::unique_ptr<TTableSegment> TTableSegment::CreateImage(int x, int y,
                                                          TTableSegmentType Asegmenttype) {
    std::unique_ptr<TTableSegment> s(new TTableSegment());
    s->FSegmenttype = Asegmenttype;
    s->FDrawType = sdtImage;
    s->FRect.X = x;
    s->FRect.Y = y;
    s->FSeatIdx = -1;
    return s;
}

std::unique_ptr<TTableSegment> TTableSegment::CreateFill(const TGPRect& ARect,
                                                         TSegmentDrawType kind, quint32 AColor,
                                                         quint32 ALineColor, quint32 ALineWidth) {
    std::unique_ptr<TTableSegment> s(new TTableSegment());
    s->FRect = ARect;
    s->FDrawType = kind;
    s->FFillColor = AColor;
    s->FLineColor = ALineColor;
    s->FLineWidth = ALineWidth;
    s->FSeatIdx = -1;
    // Comes last because the path is built from the rectangle and the draw type set above.
    s->UpdatePath();
    return s;
}

std::unique_ptr<TTableSegment> TTableSegment::CreateRectFill(const TGPRect& ARect, quint32 AColor,
                                                             quint32 ALineColor,
                                                             quint32 ALineWidth) {
    return CreateFill(ARect, sdtFillRect, AColor, ALineColor, ALineWidth);
}

std::unique_ptr<TTableSegment> TTableSegment::CreateEllipseFill(const TGPRect& ARect,
                                                                quint32 AColor, quint32 ALineColor,
                                                                quint32 ALineWidth) {
    return CreateFill(ARect, sdtFillEllipse, AColor, ALineColor, ALineWidth);
}

std::unique_ptr<TTableSegment> TTableSegment::CreateRoundRectFill(const TGPRect& ARect,
                                                                  quint32 AColor,
                                                                  quint32 ALineColor,
                                                                  quint32 ALineWidth) {
    return CreateFill(ARect, sdtFillRoundRect, AColor, ALineColor, ALineWidth);
}

std::unique_ptr<TTableSegment> TTableSegment::CreateRoundTable(const TGPRect& ARect,
                                                               quint32 AColor) {
    std::unique_ptr<TTableSegment> s(new TTableSegment());
    s->FRect = ARect;
    s->FDrawType = sdtRoundTable;
    s->FFillColor = AColor | OpaqueAlpha;
    // Width 0 draws no outline; opaque black is what the cell reader gives back for it, so a
    // round table reads back as it was written.
    s->FLineColor = 0xFF000000u;
    s->FSeatIdx = -1;
    return s;
}

std::unique_ptr<TTableSegment> TTableSegment::CreateText(const TGPRect& ARect, quint32 AColor) {
    std::unique_ptr<TTableSegment> s(new TTableSegment());
    s->FRect = ARect;
    s->FDrawType = sdtTableText;
    s->FFillColor = AColor;
    return s;
}

std::unique_ptr<TTableSegment>
TTableSegment::CreateCustomImage(int x, int y, const QString& imagename, bool /*bWithSeat*/,
                                 int /*ASeatOffsetX*/, int /*ASetOffsetY*/) {
    QV_ASSERT(TableStyleManager != nullptr);
    // The cell is a style picture of type ts_Custom whose name is looked up through the style
    // manager, so the manager must exist by now. CreateCustomImage2 instead makes a cell that
    // loads the named picture itself and stretches it to its rectangle.
    std::unique_ptr<TTableSegment> s(new TTableSegment());
    s->FSegmenttype = ts_Custom;
    s->FDrawType = sdtImage;
    s->FRect.X = x;
    s->FRect.Y = y;
    s->FCustomImageName = imagename;
    s->FCustomImageIndex = TableStyleManager->GetCustomImage(imagename);
    return s;
}

std::unique_ptr<TTableSegment> TTableSegment::CreateCustomImage2(const TGPRect& ARect,
                                                                 const QString& imagename) {
    std::unique_ptr<TTableSegment> s(new TTableSegment());
    s->FRect = ARect;
    s->FDrawType = sdtCustomImage;
    s->FCustomImageName = imagename;
    return s;
}

// Copies the look, place and seat index of a cell. The unique id is not carried over, and neither
// is a loaded picture, which LoadImage fetches again when the copy is first drawn.
std::unique_ptr<TTableSegment> TTableSegment::CreateCopy(const TTableSegment& segment) {
    std::unique_ptr<TTableSegment> s(new TTableSegment());
    s->FSeatIdx = segment.FSeatIdx;
    s->FSegmenttype = segment.FSegmenttype;
    s->FDrawType = segment.FDrawType;
    s->FRect = segment.FRect;
    // The path is owned by its cell, so the copy gets its own and a later UpdatePath on one cell
    // leaves the other unchanged.
    if (segment.FPath) s->FPath = std::make_unique<QPainterPath>(*segment.FPath);
    s->FFillColor = segment.FFillColor;
    s->FLineColor = segment.FLineColor;
    s->FLineWidth = segment.FLineWidth;
    s->FRotationAngle = segment.FRotationAngle;
    s->FCustomImageIndex = segment.FCustomImageIndex;
    s->FCustomImageName = segment.FCustomImageName;
    s->FSegmentImages = segment.FSegmentImages;
    return s;
}

// ---- Reading -------------------------------------------------------------------------------

TTableSegment* TTableSegment::CreateFromXML(TTableSegmentList& tableCells,
                                            const QXmlStreamAttributes& xmlattribs) {
    // The new cell belongs to this pointer until it is appended at the end, so an exception from
    // the rectangle or line width check frees it and leaves tableCells as it was.
    std::unique_ptr<TTableSegment> s(new TTableSegment());
    s->FSeatIdx = -1;
    s->FUniqueID = TQV_Object::ReadGuidfromAttribs(xmlattribs);
    s->FRect = ReadCellRect(xmlattribs);
    s->FSegmenttype = ReadSegmentType(xmlattribs);
    s->FDrawType = ReadDrawType(xmlattribs);
    // Every negative index becomes -1, so -5 reads as no seat.
    if (HasXmlAttribute(xmlattribs, QLatin1StringView("seatidx")))
        s->FSeatIdx = std::max(ReadXmlInt(xmlattribs, "seatidx", -1), -1);

    // For this draw type the picture is a file, named by "filename" and "path". The other types
    // may carry a style, a picture name known to the style manager, or both.
    if (s->FDrawType == sdtCustomImage) {
        s->FCustomImageIndex = -1;
        if (HasXmlAttribute(xmlattribs, QLatin1StringView("filename"))) {
            const QString fileName = Attrib(xmlattribs, "filename");
            // WriteXML stores a full name when the picture lies in neither of its two folders, and
            // such a name is taken over as it is. A relative name is joined with its folder;
            // without a "path" attribute that is the objects folder.
            if (IsAbsolutePath(fileName)) {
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
        if (HasXmlAttribute(xmlattribs, QLatin1StringView("style"))) {
            QV_ASSERT(TableStyleManager != nullptr);
            s->FSegmentImages = TableStyleManager->GetSegmentImages(Attrib(xmlattribs, "style"));
        }
        if (HasXmlAttribute(xmlattribs, QLatin1StringView("image"))) {
            QV_ASSERT(TableStyleManager != nullptr);
            s->FCustomImageName = Attrib(xmlattribs, "image");
            s->FCustomImageIndex = TableStyleManager->GetCustomImage(s->FCustomImageName);
        } else {
            s->FCustomImageIndex = -1;
        }
    }

    switch (s->FDrawType) {
    case sdtFillRect:
    case sdtFillEllipse:
    case sdtRoundTable:
    case sdtFillRoundRect: {
        s->FFillColor = ReadOpaqueColor(xmlattribs, "fillcolor", 0xFFFFFFFFu);
        s->FLineColor = ReadOpaqueColor(xmlattribs, "linecolor", 0xFF000000u);
        const qint32 width = ReadXmlInt(xmlattribs, "linewidth", 0);
        // The field is unsigned, so a width of -1 would turn into 4294967295 if it were converted
        // unchecked.
        if (width < 0)
            throw ERangeError(
                QStringLiteral("Line width of a table segment out of range (%1)").arg(width));
        s->FLineWidth = quint32(width);
        break;
    }
    default:
        break;
    }

    // Needs the rectangle and draw type read above; for types without a derived path it does
    // nothing.
    s->UpdatePath();
    s->FRotationAngle = ReadAngle(xmlattribs);
    // The list takes ownership. The returned pointer is for further filling by the caller and must
    // not be deleted.
    tableCells.push_back(std::move(s));
    return tableCells.back().get();
}

TTableSegment* TTableSegment::CreateFromXML(TTableSegmentList& floorCells, TGPRect& floorLabelRect,
                                            const QXmlStreamAttributes& xmlattribs) {
    // The dance floor form reads fewer attributes than the table form: no id, seat index, style,
    // picture or outline.
    std::unique_ptr<TTableSegment> s(new TTableSegment());
    s->FSeatIdx = -1;
    s->FRect = ReadCellRect(xmlattribs);
    s->FSegmenttype = ReadSegmentType(xmlattribs);
    s->FDrawType = ReadDrawType(xmlattribs);
    const char* fill = "fillcolor";
    switch (s->FDrawType) {
    case sdtFillRect:
        s->FFillColor = ReadOpaqueColor(xmlattribs, fill, 0xFFFFFFFFu);
        // The first filled rectangle with a real area becomes the label area. Once width and
        // height are both nonzero, later cells leave it alone, so the order of the cells in the
        // file matters.
        if (floorLabelRect.Width == 0 || floorLabelRect.Height == 0) floorLabelRect = s->FRect;
        break;
    case sdtFillEllipse:
        s->FFillColor = ReadOpaqueColor(xmlattribs, fill, 0xFFFFFFFFu);
        s->FPath = std::make_unique<QPainterPath>();
        // The ellipse starts at 0, 0 and not at the cell's position, because DrawSegment has
        // already moved the painter there.
        s->FPath->addEllipse(QRectF(0, 0, s->FRect.Width, s->FRect.Height));
        break;
    case sdtRoundTable:
        s->FFillColor = ReadOpaqueColor(xmlattribs, fill, 0xFFFFFFFFu);
        break;
    default:
        break;
    }
    s->FRotationAngle = ReadAngle(xmlattribs);
    floorCells.push_back(std::move(s));
    return floorCells.back().get();
}

// ---- Writing -------------------------------------------------------------------------------

void TTableSegment::WriteXML(QIODevice& file) const {
    auto attr = [&file](const char* name, const QString& value) {
        WriteXMLAttribute(file, QLatin1StringView(name), value);
    };
    // Taking qint64 lets enumerators, signed positions and the unsigned line width go through one
    // conversion without loss.
    auto number = [&file](const char* name, qint64 value) {
        WriteXMLAttribute(file, QLatin1StringView(name), value);
    };

    WriteXMLBytes(file, "<table-segment ");
    number("type", FSegmenttype);
    // Leaving out a negative index loses nothing, since the reader starts from -1.
    if (FSeatIdx >= 0) number("seatidx", FSeatIdx);
    number("drawtype", FDrawType);
    number("left", FRect.X);
    number("top", FRect.Y);
    number("width", FRect.Width);
    number("height", FRect.Height);
    // The colours are written just for the filled types; for the others the reader would not look
    // at them.
    switch (FDrawType) {
    case sdtFillRect:
    case sdtFillPoly:
    case sdtFillEllipse:
    case sdtRoundTable:
    case sdtFillRoundRect:
        attr("fillcolor", ColorToHexARGB(FFillColor));
        number("linewidth", FLineWidth);
        attr("linecolor", ColorToHexARGB(FLineColor));
        break;
    default:
        break;
    }
    if (!FCustomImageName.isEmpty()) {
        // The attribute name tells the reader how to resolve the picture: "image" goes to the
        // style manager, "filename" is a path.
        if (FDrawType != sdtCustomImage) {
            attr("image", FCustomImageName);
        } else {
            // A picture of the program's own folders is stored relative to its folder.
            QString relative = FCustomImageName;
            // The extraction works on the copy, so the last branch can still write the untouched
            // full name when neither folder matches.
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
    }
    if (FSegmentImages) attr("style", FSegmentImages->stylename());
    // The reader takes whole degrees, so the angle is rounded: 22.6 is stored as 23. An angle of 0
    // is omitted, which reads back as 0.
    if (FRotationAngle != 0) number("angle", RoundToInt32(FRotationAngle));
    WriteXMLBytes(file, "/>\r\n");
}

// ---- Drawing and geometry ------------------------------------------------------------------

void TTableSegment::DrawSegment(QPainter& g, TViewOptions viewoptions) {
    // The matching restore undoes the shift, pens, brushes and the smoothing hint, so one cell's
    // drawing does not affect the next.
    g.save();
    g.translate(FRect.X, FRect.Y);
    const QRectF own(0, 0, FRect.Width, FRect.Height);
    switch (FDrawType) {
    case sdtFillRect:
        // Straight edges are filled without smoothing, which would blend the borders of adjoining
        // cells; the curved and polygon types below are smoothed.
        if (FPath) FillAndOutline(g, *FPath, FFillColor, FLineColor, FLineWidth, false);
        break;
    case sdtFillPoly:
    case sdtFillEllipse:
    case sdtFillRoundRect:
        if (FPath) FillAndOutline(g, *FPath, FFillColor, FLineColor, FLineWidth, true);
        break;
    case sdtRoundTable: {
        g.setRenderHint(QPainter::Antialiasing, true);
        g.setPen(Qt::NoPen);
        g.setBrush(QBrush(ArgbColor(FFillColor)));
        g.drawEllipse(own);
        // Without a pen object the two rings are left out and just the filled disc is drawn. The
        // second ring lies 2 units further in on each side.
        const QPen* pen = viewoptions.Contains(voHighContrast) ? GPBlackPen : GPSelectionPen;
        if (pen) {
            g.setPen(*pen);
            g.setBrush(Qt::NoBrush);
            g.drawEllipse(own);
            g.drawEllipse(own.adjusted(2, 2, -2, -2));
        }
        g.setRenderHint(QPainter::Antialiasing, false);
        break;
    }
    case sdtCustomImage:
        // The picture is scaled to the cell's rectangle. If it can't be loaded, the substitute
        // bitmap is drawn at its own size from the corner, and if that is missing too, nothing is
        // drawn.
        LoadImage();
        if (!FCustomImage.isNull())
            g.drawImage(own, FCustomImage, QRectF(FCustomImage.rect()));
        else if (!MissingImageBitmap.isNull())
            g.drawImage(0, 0, MissingImageBitmap);
        break;
    case sdtImage:
    case sdtTableText:
        break; // the owner draws style pictures and texts
    }
    g.restore();
}

TGPRect TTableSegment::CalcBoundingRect() const {
    // An unturned cell returns its exact rectangle, with no detour through floating point and
    // rounding.
    if (FRotationAngle == 0) return FRect;
    const QRectF r(FRect.X, FRect.Y, FRect.Width, FRect.Height);
    QTransform turn;
    // Qt applies these steps to a point in reverse order: the centre moves to the origin, the turn
    // happens there, and the centre moves back. A cell at 0, 0 of 100 by 40 turned by 90 degrees
    // keeps its centre 50, 20 and gives left 30, top -30, width 40, height 100.
    turn.translate(r.center().x(), r.center().y());
    turn.rotate(FRotationAngle);
    turn.translate(-r.center().x(), -r.center().y());
    const QRectF b = turn.mapRect(r);
    // The smallest integer rectangle that covers the turned one.
    const qint32 left = TruncToInt32(std::floor(b.left()));
    const qint32 top = TruncToInt32(std::floor(b.top()));
    const qint32 right = TruncToInt32(std::ceil(b.right()));
    const qint32 bottom = TruncToInt32(std::ceil(b.bottom()));
    return {left, top, CheckedSub(right, left), CheckedSub(bottom, top)};
}

// The two seat types of a side share one orientation. Any type not listed, with or without a seat,
// counts as centred.
TSeatOrientation SeatOrientOfCellType(TTableSegmentType segtype) {
    switch (segtype) {
    case ts_TS:
    case ts_TSc:
        return soTopOfTable;
    case ts_BS:
    case ts_BSc:
        return soBottomOfTable;
    case ts_LS:
    case ts_LSc:
        return soLeftOfTable;
    case ts_RS:
    case ts_RSc:
        return soRightOfTable;
    default:
        return soCenter;
    }
}

TSeatOrientation TTableSegment::GetSeatOrient() const {
    return SeatOrientOfCellType(FSegmenttype);
}

bool TTableSegment::IsSeat() const {
    // The test relies on the order of the enumeration: a type inserted between ts_TS and ts_CSc
    // would count as a seat. The draw type is checked as well because filled and text cells also
    // carry a segment type.
    return FDrawType == sdtImage && FSegmenttype >= ts_TS && FSegmenttype <= ts_CSc;
}

bool TTableSegment::IsCircSeat() const {
    // Uses the tail of the same range, starting at ts_TSc, so the enumeration has to keep the
    // round seats together at its end.
    return FDrawType == sdtImage && FSegmenttype >= ts_TSc && FSegmenttype <= ts_CSc;
}

void TTableSegment::LoadImage() {
    // A loaded picture is kept for the life of the cell. As long as loading gives a null picture,
    // each draw asks for it again.
    if (FDrawType != sdtCustomImage || !FCustomImage.isNull()) return;
    FCustomImage = GetMappedImage(FCustomImageName);
}

void TTableSegment::UpdatePath() {
    // Other types return early and keep whatever path they have, which protects a polygon's
    // outline from being cleared.
    if (FDrawType != sdtFillRect && FDrawType != sdtFillEllipse && FDrawType != sdtFillRoundRect)
        return;
    if (FPath)
        FPath->clear();
    else
        FPath = std::make_unique<QPainterPath>();
    // The path depends on the size but not the position, so it has to be rebuilt after a change of
    // width or height.
    const QRect own(0, 0, FRect.Width, FRect.Height);
    switch (FDrawType) {
    case sdtFillRect:
        FPath->addRect(QRectF(own));
        break;
    case sdtFillEllipse:
        FPath->addEllipse(QRectF(own));
        break;
    default:
        AddRoundRectPath(*FPath, own, SegmentCornerRadius(FRect.Width, FRect.Height));
        break;
    }
}

// Moving the cell needs no UpdatePath, since the path is relative to this corner.
void TTableSegment::SetETopLeft(const TPoint& p) {
    FRect.X = p.X;
    FRect.Y = p.Y;
}

} // namespace qv
