#include "plan/table_segment.h"

#include "foundation/checked.h"
#include "foundation/conversions.h"
#include "foundation/drawing_helpers.h"
#include "foundation/errors.h"
#include "foundation/gp_image_map.h"
#include "foundation/graphics_resources.h"
#include "foundation/paths.h"
#include "foundation/qv_assert.h"
#include "foundation/text_file.h"
#include "foundation/text_helpers.h"
#include "plan/table_styles.h"
#include "server/guid_text.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

constexpr quint32 OpaqueAlpha = 0xFF000000u;

const QString ObjectsFolder = QStringLiteral("objects");
const QString TablesFolder = QStringLiteral("tables");

// The value of attribute name (ASCII letter case ignored); false when it is missing.
bool FindAttrib(const QStringList& attribs, QLatin1StringView name, QString* value) {
    for (const QString& line : attribs) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq == name.size() &&
            QStringView(line).left(eq).compare(name, Qt::CaseInsensitive) == 0) {
            *value = line.mid(eq + 1);
            return true;
        }
    }
    return false;
}

QString Attrib(const QStringList& attribs, QLatin1StringView name) {
    QString value;
    FindAttrib(attribs, name, &value);
    return value;
}

// An enumeration written by number or by name. A number outside the enumeration and a name
// that matches no entry give the first enumerator, so no value read from a file indexes past
// a table.
template <PlanEnum E> E ReadEnum(const QString& text, QString (*nameOf)(E)) {
    const qint32 number = StrToIntDefault(text, -1);
    if (number != -1)
        return (number >= 0 && number < EnumCount<E>) ? static_cast<E>(number) : static_cast<E>(0);
    for (int i = 0; i < EnumCount<E>; ++i)
        if (text.compare(nameOf(static_cast<E>(i)), Qt::CaseInsensitive) == 0)
            return static_cast<E>(i);
    return static_cast<E>(0);
}

QString DrawTypeName(TSegmentDrawType drawtype) {
    static const char16_t* const names[EnumCount<TSegmentDrawType>] = {
        u"table", u"rect", u"poly", u"ellipse", u"label", u"round-table", u"round-rect", u"image"};
    const int i = int(drawtype);
    return (i >= 0 && i < EnumCount<TSegmentDrawType>) ? QString::fromUtf16(names[i]) : QString();
}

TTableSegmentType ReadSegmentType(const QStringList& attribs) {
    return ReadEnum<TTableSegmentType>(Attrib(attribs, QLatin1StringView("type")),
                                       &SegmentTypeName);
}

TSegmentDrawType ReadDrawType(const QStringList& attribs) {
    return ReadEnum<TSegmentDrawType>(Attrib(attribs, QLatin1StringView("drawtype")),
                                      &DrawTypeName);
}

quint32 ReadOpaqueColor(const QStringList& attribs, QLatin1StringView name, quint32 def) {
    return quint32(StrToColorInt(Attrib(attribs, name), qint32(def))) | OpaqueAlpha;
}

float ReadAngle(const QStringList& attribs) {
    return float(StrToIntZero(Attrib(attribs, QLatin1StringView("angle"))));
}

QColor ArgbColor(quint32 argb) {
    return QColor::fromRgba(argb);
}

// Fills the path (smoothed or not) and draws its outline inside the path: the pen of twice
// the width clipped to the path leaves exactly the inner half.
void FillAndOutline(QPainter& g, const QPainterPath& path, quint32 fill, quint32 line,
                    quint32 lineWidth, bool smoothFill) {
    g.setRenderHint(QPainter::Antialiasing, smoothFill);
    g.fillPath(path, QBrush(ArgbColor(fill)));
    g.setRenderHint(QPainter::Antialiasing, false);
    if (lineWidth == 0) return;
    g.save();
    g.setClipPath(path, Qt::IntersectClip);
    QPen pen(ArgbColor(line), 2.0 * qreal(lineWidth));
    pen.setJoinStyle(Qt::MiterJoin);
    g.setPen(pen);
    g.setBrush(Qt::NoBrush);
    g.drawPath(path);
    g.restore();
}

} // namespace

float SegmentCornerRadius(qint32 width, qint32 height) {
    return std::min({float(width) / 2.0f, float(height) / 2.0f, 10.0f});
}

// ---- Construction --------------------------------------------------------------------------

TTableSegment::~TTableSegment() = default;

std::unique_ptr<TTableSegment>
TTableSegment::Create(int /*x*/, int /*y*/, TTableSegmentType Asegmenttype, bool bWithSeat) {
    std::unique_ptr<TTableSegment> s(new TTableSegment());
    s->FSegmenttype = Asegmenttype;
    s->FCreateSeat = bWithSeat;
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

std::unique_ptr<TTableSegment> TTableSegment::CreateCopy(const TTableSegment& segment) {
    std::unique_ptr<TTableSegment> s(new TTableSegment());
    s->FSeatIdx = segment.FSeatIdx;
    s->FSegmenttype = segment.FSegmenttype;
    s->FDrawType = segment.FDrawType;
    s->FRect = segment.FRect;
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
                                            const QStringList& xmlattribs) {
    std::unique_ptr<TTableSegment> s(new TTableSegment());
    s->FSeatIdx = -1;
    s->FUniqueID = TextToGUIDOrNew(Attrib(xmlattribs, QLatin1StringView("guid")), true);
    ReadGPRect(xmlattribs, s->FRect);
    s->FSegmenttype = ReadSegmentType(xmlattribs);
    s->FDrawType = ReadDrawType(xmlattribs);
    QString value;
    if (FindAttrib(xmlattribs, QLatin1StringView("seatidx"), &value))
        s->FSeatIdx = std::max(StrToIntDefault(value, -1), -1); // any negative index is none

    if (s->FDrawType == sdtCustomImage) {
        s->FCustomImageIndex = -1;
        QString fileName;
        if (FindAttrib(xmlattribs, QLatin1StringView("filename"), &fileName)) {
            if (IsAbsolutePath(fileName)) {
                s->FCustomImageName = fileName;
            } else {
                // Only the two picture folders the writer names; anything else is "objects".
                const QString folder = Attrib(xmlattribs, QLatin1StringView("path"));
                const QString sub = folder.compare(TablesFolder, Qt::CaseInsensitive) == 0
                                        ? TablesFolder
                                        : ObjectsFolder;
                s->FCustomImageName = GetImagePath(fileName, sub);
            }
        }
    } else {
        if (FindAttrib(xmlattribs, QLatin1StringView("style"), &value)) {
            QV_ASSERT(TableStyleManager != nullptr);
            s->FSegmentImages = TableStyleManager->GetSegmentImages(value);
        }
        if (FindAttrib(xmlattribs, QLatin1StringView("image"), &value)) {
            QV_ASSERT(TableStyleManager != nullptr);
            s->FCustomImageName = value;
            s->FCustomImageIndex = TableStyleManager->GetCustomImage(value);
        } else {
            s->FCustomImageIndex = -1;
        }
    }

    switch (s->FDrawType) {
    case sdtFillRect:
    case sdtFillEllipse:
    case sdtRoundTable:
    case sdtFillRoundRect: {
        s->FFillColor = ReadOpaqueColor(xmlattribs, QLatin1StringView("fillcolor"), 0xFFFFFFFFu);
        s->FLineColor = ReadOpaqueColor(xmlattribs, QLatin1StringView("linecolor"), 0xFF000000u);
        const qint32 width = StrToIntDefault(Attrib(xmlattribs, QLatin1StringView("linewidth")), 0);
        if (width < 0)
            throw ERangeError(
                QStringLiteral("Line width of a table segment out of range (%1)").arg(width));
        s->FLineWidth = quint32(width);
        break;
    }
    default:
        break;
    }

    s->UpdatePath();
    s->FRotationAngle = ReadAngle(xmlattribs);
    tableCells.push_back(std::move(s));
    return tableCells.back().get();
}

TTableSegment* TTableSegment::CreateFromXML(TTableSegmentList& floorCells, TGPRect& floorLabelRect,
                                            const QStringList& xmlattribs) {
    std::unique_ptr<TTableSegment> s(new TTableSegment());
    s->FSeatIdx = -1;
    ReadGPRect(xmlattribs, s->FRect);
    s->FSegmenttype = ReadSegmentType(xmlattribs);
    s->FDrawType = ReadDrawType(xmlattribs);
    const QLatin1StringView fill("fillcolor");
    switch (s->FDrawType) {
    case sdtFillRect:
        s->FFillColor = ReadOpaqueColor(xmlattribs, fill, 0xFFFFFFFFu);
        if (floorLabelRect.Width == 0 || floorLabelRect.Height == 0) floorLabelRect = s->FRect;
        break;
    case sdtFillEllipse:
        s->FFillColor = ReadOpaqueColor(xmlattribs, fill, 0xFFFFFFFFu);
        s->FPath = std::make_unique<QPainterPath>();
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

void TTableSegment::WriteXML(TTextFile& textFile) const {
    QByteArray line("<table-segment ");
    auto attr = [&line](const char* name, const QByteArray& value) {
        line += name;
        line += "=\"";
        line += value;
        line += "\" ";
    };
    auto number = [](qint64 v) { return QByteArray::number(v); };
    auto color = [](quint32 argb) { return ColorToHexARGB(argb).toUtf8(); };

    attr("type", number(FSegmenttype));
    if (FSeatIdx >= 0) attr("seatidx", number(FSeatIdx));
    attr("drawtype", number(FDrawType));
    attr("left", number(FRect.X));
    attr("top", number(FRect.Y));
    attr("width", number(FRect.Width));
    attr("height", number(FRect.Height));
    switch (FDrawType) {
    case sdtFillRect:
    case sdtFillPoly:
    case sdtFillEllipse:
    case sdtRoundTable:
    case sdtFillRoundRect:
        attr("fillcolor", color(FFillColor));
        attr("linewidth", number(FLineWidth));
        attr("linecolor", color(FLineColor));
        break;
    default:
        break;
    }
    if (!FCustomImageName.isEmpty()) {
        if (FDrawType != sdtCustomImage) {
            attr("image", XMLEscapeUTF8(FCustomImageName));
        } else {
            QString relative = FCustomImageName;
            if (IsObjectImagePath(relative) && ExtractRelativeImagePath(relative, ObjectsFolder)) {
                attr("filename", XMLEscapeUTF8(relative));
                attr("path", ObjectsFolder.toUtf8());
            } else if (IsTableImagePath(relative) &&
                       ExtractRelativeImagePath(relative, TablesFolder)) {
                attr("filename", XMLEscapeUTF8(relative));
                attr("path", TablesFolder.toUtf8());
            } else {
                attr("filename", XMLEscapeUTF8(FCustomImageName));
            }
        }
    }
    if (FSegmentImages) attr("style", XMLEscapeUTF8(FSegmentImages->stylename()));
    if (FRotationAngle != 0) attr("angle", number(RoundToInt32(FRotationAngle)));
    line += "/>\r\n";
    textFile.Write(line);
}

// ---- Drawing and geometry ------------------------------------------------------------------

void TTableSegment::DrawSegment(QPainter& g, TViewOptions viewoptions) {
    g.save();
    g.translate(FRect.X, FRect.Y);
    const QRectF own(0, 0, FRect.Width, FRect.Height);
    switch (FDrawType) {
    case sdtFillRect:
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
    if (FRotationAngle == 0) return FRect;
    const QRectF r(FRect.X, FRect.Y, FRect.Width, FRect.Height);
    QTransform turn;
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

TSeatOrientation TTableSegment::GetSeatOrient() const {
    switch (FSegmenttype) {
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

bool TTableSegment::IsSeat() const {
    return FDrawType == sdtImage && FSegmenttype >= ts_TS && FSegmenttype <= ts_CSc;
}

bool TTableSegment::IsCircSeat() const {
    return FDrawType == sdtImage && FSegmenttype >= ts_TSc && FSegmenttype <= ts_CSc;
}

void TTableSegment::LoadImage() {
    if (FDrawType != sdtCustomImage || !FCustomImage.isNull()) return;
    FCustomImage = GetMappedImage(FCustomImageName);
}

void TTableSegment::UpdatePath() {
    if (FDrawType != sdtFillRect && FDrawType != sdtFillEllipse && FDrawType != sdtFillRoundRect)
        return;
    if (FPath)
        FPath->clear();
    else
        FPath = std::make_unique<QPainterPath>();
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

void TTableSegment::SetETopLeft(const TPoint& p) {
    FRect.X = p.X;
    FRect.Y = p.Y;
}

} // namespace qv
