/*
 * Draws page operations on a QPainter whose unit is a point, turning thousandths into points on
 * the way in. The set calls mostly store colours, font and matrix in members, and the later
 * drawing calls apply them. startpage saves the painter and endpage restores it, so clips and pens
 * set between them end with the page. When a text region list or a context map is attached, texts
 * and paths are recorded there as they are drawn. Meta info for paths and groups gathers in
 * FCurrentMetaInfo until an element takes it or it is cleared. Fonts and images come from caches
 * shared by all drivers.
 */
#include "reports/tmf/tmf_painter_driver.h"

#include "reports/tmf/complex_text.h"
#include "reports/tmf/tmf_hitmap.h"
#include "reports/tmf/tmf_renderer.h"
#include "foundation/truetype_font_map.h"
#include "foundation/paths.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QLocale>
#include <QPaintDevice>
#include <QRadialGradient>

#include <algorithm>
#include <limits>

namespace qv {

namespace {

// Takes 64 bits because drawrect passes sizes computed in that width; 1500 gives 1.5.
constexpr double Pt(std::int64_t v) { return static_cast<double>(v) / 1000.0; }

QPointF PtOf(int x, int y) { return {Pt(x), Pt(y)}; }

QColor Grey(std::uint8_t g) { return QColor(g, g, g); }

QPolygonF PolygonOf(std::span<const QPoint> pts) {
    QPolygonF poly;
    poly.reserve(static_cast<qsizetype>(pts.size()));
    for (const QPoint& p : pts)
        poly << PtOf(p.x(), p.y());
    return poly;
}

// Values 2 and 3 both give the square cap, and a value outside 1 to 3 gives the flat one.
Qt::PenCapStyle CapOf(int lineCap) {
    switch (lineCap) {
    case 1: return Qt::RoundCap;
    case 2:
    case 3: return Qt::SquareCap;
    default: return Qt::FlatCap;
    }
}

Qt::PenJoinStyle JoinOf(int lineJoin) {
    switch (lineJoin) {
    case 1: return Qt::RoundJoin;
    case 2: return Qt::BevelJoin;
    default: return Qt::MiterJoin;
    }
}

QGradient::Spread SpreadOf(TSpreadMethod s) {
    switch (s) {
    case TSpreadMethod::sm_reflect: return QGradient::ReflectSpread;
    case TSpreadMethod::sm_repeat: return QGradient::RepeatSpread;
    case TSpreadMethod::sm_pad: break;
    }
    return QGradient::PadSpread;
}

} // namespace

// ---- caches ----

TTmfFontCache& TTmfFontCache::Instance() {
    static TTmfFontCache cache;
    return cache;
}

QFont TTmfFontCache::GetFont(const QString& fontname, double size, bool italic, int boldweight) {
    // Weight counts just as below 700 or not, so 400 and 600 share one entry. Italic adds 2 and
    // bold adds 1: "Arial" at size 10, italic, weight 700, has the key "arial_10_3".
    const int style = (italic ? 2 : 0) + (boldweight >= 700 ? 1 : 0);
    const QString key = QStringLiteral("%1_%2_%3").arg(fontname.toLower(), QString::number(size)).arg(style);
    auto it = FFonts.constFind(key);
    if (it != FFonts.cend())
        return *it;
    // A family that is not installed is drawn with its stand-in or the sans family.
    QFont font(TTruetypeFontMap::Instance().FaceFamily(MapTmfFontName(fontname)));
    font.setStyleHint(QFont::SansSerif);
    // Qt needs a point size above zero, so zero and negative sizes become 1.
    font.setPointSizeF(size > 0 ? size : 1.0);
    font.setItalic(italic);
    font.setBold(boldweight >= 700);
    FFonts.insert(key, font);
    return font;
}

TTmfImageCache& TTmfImageCache::Instance() {
    static TTmfImageCache cache;
    return cache;
}

const QImage* TTmfImageCache::GetImage(const QString& partname, const QString& imgname) {
    // The key is in lower case, so names that differ just in case share one image. It keeps the
    // "EXT:" mark that is removed for the file search below.
    const QString key = (partname + u'_' + imgname).toLower();
    auto it = FImages.constFind(key);
    if (it != FImages.cend())
        return &*it;
    const QString file = imgname.startsWith(QLatin1String("EXT:")) ? imgname.mid(4) : imgname;
    const QString path = GetImagePath(file, partname);
    // Failures are not stored: a missing or unreadable image is looked up again at the next call
    // and is found once the file is there.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return nullptr;
    QImage image(path);
    if (image.isNull())
        return nullptr;
    // The pointer refers to the cache's own entry, so the caller must not delete it.
    return &*FImages.insert(key, image);
}

// ---- driver ----

TTmfPainterDriver::TTmfPainterDriver(QPainter& painter) : FPainter(painter) {}

// Nothing is loaded here; setfont gets its fonts by family name from TTmfFontCache.
void TTmfPainterDriver::addfont(const QString&, const QString&, const QString&, bool, bool) {}

void TTmfPainterDriver::setfont(const QString& fontname, bool italic, int weight, double fontsize,
                                const QString&) {
    fcurrentfont = TTmfFontCache::Instance().GetFont(fontname, fontsize, italic, weight);
    FFontSize = fontsize > 0 ? fontsize : 1.0;
    FHasFont = true;
    // Zero matches no real resolution, so the next DeviceFont call rebuilds the font for the new
    // size.
    FDeviceFontDpi = 0;
}

QFont TTmfPainterDriver::DeviceFont() const {
    // The painter's unit is a point; Qt resolves point sizes against the device's resolution.
    const QPaintDevice* device = FPainter.device();
    const double dpi = device && device->logicalDpiY() > 0 ? device->logicalDpiY() : 72.0;
    // The scaled font is kept until the resolution or the font changes. At 96 dpi a size of 12 is
    // set as 9 points, which Qt turns into 12 pixels, and these count as 12 painter units.
    if (dpi != FDeviceFontDpi) {
        // Before the first setfont the family is Arial, while the size still comes from FFontSize.
        QFont f = FHasFont ? fcurrentfont : TTmfFontCache::Instance().GetFont(QStringLiteral("Arial"), 10, false, 400);
        f.setPointSizeF(std::clamp(FFontSize * 72.0 / dpi, 0.01, 10000.0));
        FDeviceFont = f;
        FDeviceFontDpi = dpi;
    }
    return FDeviceFont;
}

QColor TTmfPainterDriver::TextColour() const {
    // The fixed dark blue replaces the text colour just while the flag is set; textcolor keeps its
    // value for later texts.
    return fusevarcolor ? QColor(0, 0, 128) : textcolor;
}

void TTmfPainterDriver::DrawTextAt(const QPointF& at, int angle, const QString& txt, bool complex,
                                   int flags) {
    const QFont font = DeviceFont();
    if (angle == 0 && !complex) {
        // Plain text, the bulk of a report's page: drawn where it stands, without saving and
        // restoring the painter, so a PDF page does not restate its graphics state for every
        // text. Only the pen's colour counts for text: a pen of that colour is kept as it is.
        if (FPainter.pen().color() != TextColour() || FPainter.pen().style() == Qt::NoPen)
            FPainter.setPen(TextColour());
        // Setting a font makes the painter resolve it again: only a font that differs is set.
        if (FPainter.font() != font)
            FPainter.setFont(font);
        FPainter.drawText(at, txt);
        AddTextRegion(at, angle, txt);
        return;
    }
    // Rotated and complex texts move the coordinate system, so the painter is saved here and
    // restored before the next operation.
    FPainter.save();
    FPainter.setPen(TextColour());
    FPainter.setFont(font);
    // With the origin at the start of the baseline, the rotation turns the text around that point.
    FPainter.translate(at);
    // Qt turns clockwise for positive angles, while the page counts counter-clockwise, hence the
    // minus: 90 makes the text run upwards.
    if (angle != 0)
        FPainter.rotate(-static_cast<double>(angle));
    // Bit 1 of flags asks for shaping with the stored context. Without it the text is drawn as
    // plain text and the context plays no part.
    if (complex && (flags & 1))
        DrawComplexTextRange(FPainter, QPointF(0, 0), font, fComplexTextPrefix, txt, fComplexTextSuffix);
    else
        FPainter.drawText(QPointF(0, 0), txt);
    FPainter.restore();
    // The context belongs to one complex text. It is cleared even when the flag bit was not set,
    // or it would shape the next one.
    if (complex) {
        fComplexTextPrefix.clear();
        fComplexTextSuffix.clear();
    }
    AddTextRegion(at, angle, txt);
}

void TTmfPainterDriver::AddTextRegion(const QPointF& at, int angle, const QString& txt) {
    // Without a list the measuring is skipped, which costs one pass over the text for each
    // character.
    if (!FTextRegions)
        return;
    const int idx = frenderer ? frenderer->CurrentCommandIndex() : -1;
    // The position arrives in points, but the region keeps thousandths of a point, as
    // calctextextents expects.
    TTmfTextRegion region(idx, at * 1000.0, txt, angle);
    calctextextents(region);
    FTextRegions->push_back(std::move(region));
}

void TTmfPainterDriver::drawtext(int x, int y, const QString& txt) {
    DrawTextAt(PtOf(x, y), 0, txt, false, 0);
}

void TTmfPainterDriver::drawrtext(int x, int y, int angle, const QString& txt) {
    DrawTextAt(PtOf(x, y), angle, txt, false, 0);
}

void TTmfPainterDriver::drawcomplextext(int x, int y, int flags, const QString& txt) {
    DrawTextAt(PtOf(x, y), 0, txt, true, flags);
}

void TTmfPainterDriver::drawrcomplextext(int x, int y, int flags, int angle, const QString& txt) {
    DrawTextAt(PtOf(x, y), angle, txt, true, flags);
}

void TTmfPainterDriver::drawrect(int x, int y, int w, int h, int lw) {
    // Sums in 64 bits: sizes are cut where the rectangle would leave the 32-bit range.
    constexpr std::int64_t Max = std::numeric_limits<std::int32_t>::max();
    constexpr std::int64_t Min = std::numeric_limits<std::int32_t>::min();
    std::int64_t ww = w, hh = h;
    // With x 2147483000 and w 1000 the right edge would pass the limit, so the width is cut to
    // 647.
    if (x + ww > Max) ww = Max - x;
    if (y + hh > Max) hh = Max - y;
    if (x - ww < Min) ww = x - Min;
    if (y - hh < Min) hh = y - Min;
    // A line width of 0 gives Qt's cosmetic pen, which draws one pixel wide at any scale.
    QPen pen(strokecolor, Pt(lw));
    // Qt's default join is bevelled; the miter join keeps the corners square.
    pen.setJoinStyle(Qt::MiterJoin);
    FPainter.setPen(pen);
    FPainter.setBrush(Qt::NoBrush);
    FPainter.drawRect(QRectF(Pt(x), Pt(y), Pt(ww), Pt(hh)));
}

void TTmfPainterDriver::fillrect(int x, int y, int w, int h) {
    // Filling with a colour uses neither the pen nor the brush, so both stay as they were.
    FPainter.fillRect(QRectF(Pt(x), Pt(y), Pt(w), Pt(h)), fillcolor);
}

void TTmfPainterDriver::cliprect(int x, int y, int w, int h) {
    // A zero width or height switches clipping off. Negative sizes are turned round: x 5000 with w
    // -2000 clips from 3 to 5 points. The new clip replaces the old one and is not cut with it.
    if (w != 0 && h != 0)
        FPainter.setClipRect(QRectF(Pt(x), Pt(y), Pt(w), Pt(h)).normalized(), Qt::ReplaceClip);
    else
        FPainter.setClipping(false);
}

void TTmfPainterDriver::drawpoly(std::span<const QPoint> polypts, int lw) {
    if (polypts.empty())
        return;
    QPen pen(strokecolor, Pt(lw));
    FPainter.setPen(pen);
    FPainter.setBrush(Qt::NoBrush);
    // The record is an open polyline.
    FPainter.drawPolyline(PolygonOf(polypts));
}

void TTmfPainterDriver::fillpoly(std::span<const QPoint> polypts) {
    if (polypts.empty())
        return;
    // No outline is wanted here. The pen stays NoPen afterwards, which is why DrawTextAt tests the
    // style as well as the colour.
    FPainter.setPen(Qt::NoPen);
    FPainter.setBrush(fillcolor);
    FPainter.drawPolygon(PolygonOf(polypts), Qt::OddEvenFill);
    FPainter.setBrush(Qt::NoBrush);
}

void TTmfPainterDriver::clippoly(std::span<const QPoint> polypts) {
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    path.addPolygon(PolygonOf(polypts));
    path.closeSubpath();
    // FHasClipPath is not set here, so removeclippath without an earlier makeclippath leaves this
    // clip in place.
    FPainter.setClipPath(path, Qt::ReplaceClip);
}

// The colour setters just store the value; the painter sees it when a later call builds a pen or
// brush from it.
void TTmfPainterDriver::setfillcolor(std::uint8_t g) { fillcolor = Grey(g); }
void TTmfPainterDriver::setfillcolor(std::uint8_t r, std::uint8_t g, std::uint8_t b) { fillcolor = QColor(r, g, b); }
void TTmfPainterDriver::setstrokecolor(std::uint8_t g) { strokecolor = Grey(g); }
void TTmfPainterDriver::setstrokecolor(std::uint8_t r, std::uint8_t g, std::uint8_t b) { strokecolor = QColor(r, g, b); }
void TTmfPainterDriver::setfontcolor(std::uint8_t g) { textcolor = Grey(g); }
void TTmfPainterDriver::setfontcolor(std::uint8_t r, std::uint8_t g, std::uint8_t b) { textcolor = QColor(r, g, b); }

void TTmfPainterDriver::drawline(int x1, int y1, int x2, int y2, int lw) {
    QPen pen(strokecolor, Pt(lw));
    pen.setCapStyle(Qt::SquareCap);
    FPainter.setPen(pen);
    FPainter.drawLine(PtOf(x1, y1), PtOf(x2, y2));
}

namespace {
// Holds the callback for drivers without their own. As a local static it is created on first use,
// so it exists however early SetDefaultRenderObject is called.
TTmfPainterDriver::TRenderObject& DefaultRenderObject() {
    static TTmfPainterDriver::TRenderObject callback;
    return callback;
}
} // namespace

void TTmfPainterDriver::SetDefaultRenderObject(TRenderObject callback) {
    // The callback is looked up at each draw, so drivers that already exist use the new one too.
    DefaultRenderObject() = std::move(callback);
}

void TTmfPainterDriver::drawexternalobject(int x, int y, int w, int h, const QString& objectid) {
    // The driver's own callback goes before the shared default; with neither, the object is left
    // out.
    const TRenderObject& render = FRenderObject ? FRenderObject : DefaultRenderObject();
    if (!render)
        return;
    // The callback gets the real painter, so save and restore keep its changes from reaching later
    // operations.
    FPainter.save();
    render(FPainter, QRectF(Pt(x), Pt(y), Pt(w), Pt(h)), objectid);
    FPainter.restore();
}

void TTmfPainterDriver::drawbitmap(int x, int y, int w, int h, const QString& Partition,
                                   const QString&, const QString& Filename, int, int) {
    if (fignoreoutput)
        return;
    const QImage* image = TTmfImageCache::Instance().GetImage(Partition, Filename);
    if (!image)
        return;
    FPainter.save();
    // The matrix is combined with the painter's present one, not put in its place, so the page's
    // own scale stays in force.
    if (fcurrenttransform)
        FPainter.setTransform(*fcurrenttransform, true);
    FPainter.drawImage(QRectF(Pt(x), Pt(y), Pt(w), Pt(h)), *image);
    FPainter.restore();
}

void TTmfPainterDriver::settransform(double a, double b, double c, double d, double tx, double ty) {
    // The matrix is meant for thousandths but meets coordinates already divided by 1000, so its
    // linear part is scaled up. An x of 2000 arrives as 2, and 1000 * a * 2 equals a * 2000. The
    // offsets are in points and stay unscaled.
    fcurrenttransform = QTransform(1000 * a, 1000 * b, 1000 * c, 1000 * d, tx, ty);
}

void TTmfPainterDriver::startpage() {
    FPainter.save();
    // The count lets endpage restore just what startpage saved; an endpage without a start leaves
    // the painter alone.
    ++FSavedStates;
    FPainter.setRenderHint(QPainter::Antialiasing, true);
    FPainter.setRenderHint(QPainter::TextAntialiasing, true);
    FPainter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    FPainter.setBrush(Qt::NoBrush);
}

void TTmfPainterDriver::endpage() {
    if (FSavedStates > 0) {
        --FSavedStates;
        FPainter.restore();
    }
    // Restoring the painter also brings back the earlier clip, so the flag must fall with it.
    FHasClipPath = false;
}

void TTmfPainterDriver::setmetainfo(const QString& id, const QString& title, const QString& desc) {
    FCurrentMetaInfo.FId = id;
    FCurrentMetaInfo.FTitle = title;
    FCurrentMetaInfo.FDesc = desc;
    // The texts go to an element already in the map, the one added last, so this call has to
    // follow the element it describes.
    if (FContextMap)
        FContextMap->ApplyMetaInfo(FCurrentMetaInfo);
    ClearSvgMetaInfo(FCurrentMetaInfo);
}

void TTmfPainterDriver::startsvgpath(int cursor, int pointerevents, const QString&) {
    // The range is checked before the cast. Zero means inherited and leaves the stored cursor as
    // it is.
    if (cursor > 0 && cursor <= static_cast<int>(TSVGCursors::svgcrHelp))
        FCurrentMetaInfo.FCursor = static_cast<TSVGCursors>(cursor);
    if (pointerevents > 0 && pointerevents <= static_cast<int>(TSVGPointerEvents::peNone))
        FCurrentMetaInfo.FPointerEvents = static_cast<TSVGPointerEvents>(pointerevents);
}

void TTmfPainterDriver::startsvggroup(int cursor, const QString& events) {
    if (cursor > 0 && cursor <= static_cast<int>(TSVGCursors::svgcrHelp))
        FCurrentMetaInfo.FCursor = static_cast<TSVGCursors>(cursor);
    // Pointer events left from an earlier path must not reach the group.
    FCurrentMetaInfo.FPointerEvents = TSVGPointerEvents::peInherited;
    ParseSvgEventHandlers(FCurrentMetaInfo, events);
    if (FContextMap) {
        FContextMap->PushGroup(FCurrentMetaInfo);
        // The group now holds the info; clearing it keeps the first path inside from repeating it.
        ClearSvgMetaInfo(FCurrentMetaInfo);
    }
}

void TTmfPainterDriver::endsvgpath() {
    // Drops what no path has taken, for example when no map is attached, so it cannot reach the
    // next element.
    ClearSvgMetaInfo(FCurrentMetaInfo);
}

void TTmfPainterDriver::endsvggroup() {
    if (FContextMap)
        FContextMap->PopGroup();
}

QPainterPath TTmfPainterDriver::BuildPath(const TPathCommands& cmds, bool even_odd) {
    QPainterPath path;
    // The fill rule stays with the path, so filling, clipping and hit tests agree on where its
    // holes are.
    path.setFillRule(even_odd ? Qt::OddEvenFill : Qt::WindingFill);
    QPointF start(0, 0);
    for (const TPathCommand& c : cmds) {
        switch (c.fcmdtype) {
        case TPathOpType::svgMoveTo:
            // A step with too few arguments is skipped, here and below, so no argument is read
            // past the end.
            if (c.fcmdargs.size() >= 2) {
                start = PtOf(c.fcmdargs[0], c.fcmdargs[1]);
                path.moveTo(start);
            }
            break;
        case TPathOpType::svgLineTo:
            if (c.fcmdargs.size() >= 2)
                path.lineTo(PtOf(c.fcmdargs[0], c.fcmdargs[1]));
            break;
        case TPathOpType::svgCurveTo:
            // The first two pairs are the control points and the third is the end point.
            if (c.fcmdargs.size() >= 6)
                path.cubicTo(PtOf(c.fcmdargs[0], c.fcmdargs[1]), PtOf(c.fcmdargs[2], c.fcmdargs[3]),
                             PtOf(c.fcmdargs[4], c.fcmdargs[5]));
            break;
        case TPathOpType::svgClosePath:
            // Lines after a close continue from the subpath's start.
            path.closeSubpath();
            path.moveTo(start);
            break;
        case TPathOpType::svgArcTo:
            break;
        }
    }
    return path;
}

QBrush TTmfPainterDriver::FillBrush(const TSVGGradientFill& g) const {
    if (g.typ == TGradientType::gt_none)
        return QBrush(fillcolor);
    // A gradient needs two stops. One stop gives its plain colour, and none gives a transparent
    // fill.
    if (g.stops.size() < 2)
        return g.stops.empty() ? QBrush(QColor(Qt::transparent)) : QBrush(QColor::fromRgba(g.stops[0].argb));
    const bool box = g.units == TGradientUnits::gu_boundingbox;
    QGradient gradient;
    if (g.typ == TGradientType::gt_linear) {
        // The base QGradient holds the data of both kinds, so this assignment loses nothing. It
        // replaces the whole object, so mode, spread and stops must be set after it.
        gradient = QLinearGradient(PtOf(g.x1, g.y1), PtOf(g.x2, g.y2));
    } else {
        gradient = QRadialGradient(PtOf(g.x1, g.y1), Pt(g.r), PtOf(g.x2, g.y2));
    }
    // In object mode Qt counts from 0 to 1 across the shape's bounding box. The coordinates were
    // divided by 1000, so 500 means the middle of the box.
    gradient.setCoordinateMode(box ? QGradient::ObjectMode : QGradient::LogicalMode);
    gradient.setSpread(SpreadOf(g.spreadmethod));
    QGradientStops stops;
    // Qt expects stops within 0 to 1 in rising order: an offset of 1.2 becomes 1.0. The stable
    // sort keeps stops with equal offsets in their given order.
    for (const TGradientStops& s : g.stops)
        stops.append({std::clamp(s.offset, 0.0, 1.0), QColor::fromRgba(s.argb)});
    std::stable_sort(stops.begin(), stops.end(),
                     [](const QGradientStop& a, const QGradientStop& b) { return a.first < b.first; });
    gradient.setStops(stops);
    return QBrush(gradient);
}

void TTmfPainterDriver::drawpath(const TPathCommands& pathcmds, const TPathAttributes& a,
                                 const TSVGGradientFill& gradientfill) {
    const QPainterPath path = BuildPath(pathcmds, a.even_odd);
    if (a.fill_flag)
        FPainter.fillPath(path, FillBrush(gradientfill));
    // A path that is just stroked is drawn even at width 0, as a hairline; a filled path needs a
    // width above 0 for its outline.
    if (a.stroke_flag && (!a.fill_flag || a.strokewidth > 0)) {
        QPen pen(strokecolor, Pt(a.strokewidth));
        pen.setCapStyle(CapOf(a.line_cap));
        // An outline around a filled path gets round joins whatever line_join says.
        pen.setJoinStyle(a.fill_flag ? Qt::RoundJoin : JoinOf(a.line_join));
        if (a.miter_limit > 0)
            pen.setMiterLimit(a.miter_limit);
        FPainter.strokePath(path, pen);
    }
    // The path is recorded even when it is neither filled nor stroked, so an invisible shape can
    // still be hit. Clearing the info afterwards keeps it from the next path.
    if (FContextMap) {
        FContextMap->PushPath(path, FCurrentMetaInfo);
        ClearSvgMetaInfo(FCurrentMetaInfo);
    }
}

void TTmfPainterDriver::makeclippath(const TPathCommands& pathcmds, bool even_odd) {
    FPainter.setClipPath(BuildPath(pathcmds, even_odd), Qt::ReplaceClip);
    // The flag lets removeclippath act after a clip path was set and leave other clips alone when
    // none was.
    FHasClipPath = true;
}

void TTmfPainterDriver::removeclippath() {
    if (!FHasClipPath)
        return;
    FHasClipPath = false;
    FPainter.setClipping(false);
}

void TTmfPainterDriver::calctextextents(TTmfTextRegion& r) {
    // Measures with the current font, so a region must be measured before the next setfont;
    // AddTextRegion does this right after the text is drawn.
    const QFontMetricsF fm(DeviceFont(), FPainter.device());
    r.FCharWidths.assign(static_cast<size_t>(r.FText.size()), 0);
    // Measuring the text up to each character, rather than single characters, takes kerning into
    // account. Ends at 6 and 12.5 points are stored as 120 and 250 twips.
    for (qsizetype i = 0; i < r.FText.size(); ++i)
        r.FCharWidths[size_t(i)] = qRound(fm.horizontalAdvance(r.FText.left(i + 1)) * 20.0);
    // The position is in thousandths, so 72000 gives 1440 twips.
    const double x = TmfToTwips(qRound(r.FPos.x()));
    const double y = TmfToTwips(qRound(r.FPos.y()));
    // y is the baseline, so the top edge lies one ascent above it.
    r.FRect = QRectF(x, y - fm.ascent() * 20.0, fm.horizontalAdvance(r.FText) * 20.0, fm.height() * 20.0);
}

} // namespace qv
