/*
 * Puts a room's plan on paper, into a PDF or into a preview, either fitted to one page or spread
 * over tiled pages to be cut and joined. ReadPrintSettings turns the stored texts into options and
 * whole millimetres, a TPrintPage describes the sheet, and CalcTileLayout makes the page grid from
 * both. The outputs share DrawScaledRoom and DrawRoomForPrint, so they differ in transform, page
 * breaks and marks but not in how the plan is painted. CalcTileLayout throws when the overlap
 * leaves no room for new output, so callers that must not fail test TileOverlapFits first.
 */
#include "plan/room_print.h"

#include "eventdata/generic_data_set.h"
#include "foundation/checked_file.h"
#include "foundation/conversions.h"
#include "foundation/errors.h"
#include "foundation/localization.h"
#include "foundation/painter_state_guard.h"
#include "foundation/printer_page.h"
#include "plan/help_lines.h"
#include "plan/object_group.h"
#include "plan/plan_services.h"
#include "plan/room_group.h"
#include "plan/view_options.h"

#include <QFont>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>
#include <QScopeGuard>

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

const QString kUILabels = QStringLiteral("UI_LABELS");

bool FieldIs(const TGenericDataSet& settings, const char* field, const char* value) {
    return settings.GetField(QLatin1String(field)).compare(QLatin1String(value), Qt::CaseInsensitive) == 0;
}

// Strict: a text such as "true" counts as off. PrintChoiceOfViewOptions writes the matching "1"
// and "0".
bool FlagSet(const TGenericDataSet& settings, const char* field) {
    return settings.GetField(QLatin1String(field)) == QLatin1String("1");
}

qint32 ReadLengthField(const TGenericDataSet& settings, const char* field, qint32 def) {
    return ReadPrintLength(settings.GetField(QLatin1String(field)), def);
}

// The tables of these rows are read in both directions, from text to option by CustomPrintOptions
// and back by PrintChoiceOfViewOptions, so a new row takes effect in both.
struct TNamedOption {
    const char* name;
    TViewOption option;
};
// The seat marking and guest label choices of "ROOMPRT_SEATFORMAT" and
// "ROOMPRT_GUESTNAMEFORMAT", and the flags that stand for one option each.
constexpr TNamedOption kPrintSeatFormats[] = {
    {"GUESTROLE1", voGuestRole1}, {"GUESTROLE3", voGuestRole3}, {"SEATOCCUPANCY", voSeatOccupied}};
constexpr TNamedOption kPrintNameFormats[] = {{"guestnames_firstlast", voGuestLabelsFull},
                                              {"guestnames_last", voGuestLabelsLast},
                                              {"guestnames_first", voGuestLabelsFirst},
                                              {"guestnames_custom", voGuestLabelsCustom}};
// Here the name is a settings field of its own, holding "1" or not, whereas in the two tables
// above it is one possible value of a shared field.
constexpr TNamedOption kPrintFlags[] = {
    {"ROOMPRT_TABLENAMES", voTableLabels},       {"ROOMPRT_SEATNUMBERS", voSeatNumbers},
    {"ROOMPRT_MENUS", voMenus},                  {"ROOMPRT_GUESTSTATE", voGuestStates},
    {"ROOMPRT_POSGUESTLINKS", voPosGuestLinks},  {"ROOMPRT_NEGGUESTLINKS", voNegGuestLinks},
    {"ROOMPRT_DISTANCE", voDistanceCircle},      {"ROOMPRT_INFOLABELS", voInfoLabels}};

// A format counts only while its switch is on: "guestnames_last" with ROOMPRT_GUESTNAMES at "0"
// gives no labels. A format found in no row adds no option.
TViewOptions CustomPrintOptions(const TGenericDataSet& settings) {
    TViewOptions options;
    if (FlagSet(settings, "ROOMPRT_SEAT"))
        for (const TNamedOption& f : kPrintSeatFormats)
            if (FieldIs(settings, "ROOMPRT_SEATFORMAT", f.name)) options.Include(f.option);
    if (FlagSet(settings, "ROOMPRT_GUESTNAMES"))
        for (const TNamedOption& f : kPrintNameFormats)
            if (FieldIs(settings, "ROOMPRT_GUESTNAMEFORMAT", f.name)) options.Include(f.option);
    for (const TNamedOption& f : kPrintFlags)
        if (FlagSet(settings, f.name)) options.Include(f.option);
    return options;
}

// Sets g's transform to millimetres from the device's printable corner.
void UseMillimetres(QPainter& g, const TPrintPage& page) {
    // Drops whatever transform the painter had, so it has to come before any translation. At 300
    // dpi one millimetre then covers 300 / 25.4 = 11.81 dots.
    g.resetTransform();
    g.scale(page.DpiX / 25.4, page.DpiY / 25.4);
}

// A font of the size in points for a painter scaled to millimetres on a device of dpi.
QFont PrintFont(const QString& family, double points, double dpi) {
    QFont font(family);
    // Qt sizes the font for the device's dpi, and the millimetre transform then enlarges it by dpi
    // / 25.4. The factor takes that enlargement out again: 8 points at 300 dpi are set as 0.677.
    font.setPointSizeF(points * 25.4 / dpi);
    return font;
}

// The plan of the print at scale s (millimetres per plan unit) with its corner at (x, y)
// millimetres of g's current transform.
void DrawScaledRoom(QPainter& g, double x, double y, double s, TQV_Group& room,
                    const TRoomPrintSettings& settings, bool infolabels) {
    TPainterStateGuard guard(g);
    // Moved before scaling, so that x and y stay millimetres. In the other order the margins would
    // be multiplied by s.
    g.translate(x, y);
    g.scale(s, s);
    DrawRoomForPrint(g, room, settings.Area, settings.Options, infolabels, settings.ViewMode);
}

// Millimetres per plan unit of a one-page print on paper of sw x sh.
double SinglePageScale(double sw, double sh, const TPrintMargins& m, const TGPRect& object,
                       bool hasarea) {
    // An object without extent gets scale 1 instead of a division by zero. For a print area,
    // negative sizes are caught here too.
    if (hasarea ? (object.Width < 1 || object.Height < 1) : (object.Width == 0 || object.Height == 0))
        return 1;
    // The smaller ratio makes both directions fit. A 600 x 600 room on 210 x 297 paper with
    // margins of 10 gives min(277 / 600, 190 / 600) = 0.317.
    return std::min((sh - (m.Top + m.Bottom)) / object.Height, (sw - (m.Left + m.Right)) / object.Width);
}

// Rounds up and needs a positive b: 401 by 200 gives 600 / 200 = 3. Nothing left to cover (a <= 0)
// gives 0.
qint32 CeilDiv(qint32 a, qint32 b) {
    return a <= 0 ? 0 : (a + b - 1) / b;
}

// Turns the picture's colours into grey (0.30 red + 0.59 green + 0.11 blue), keeping alpha.
void MakeGrey(QImage& image) {
    // Expects 32-bit premultiplied pixels, as the scan line is read as QRgb.
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = line[x];
            // In premultiplied pixels no colour channel may exceed alpha, hence the upper bound.
            // Opaque pure green becomes 150 in all three channels.
            const int v = std::clamp(int(std::lround(0.30 * qRed(c) + 0.59 * qGreen(c) + 0.11 * qBlue(c))),
                                     0, qAlpha(c));
            line[x] = qRgba(v, v, v, qAlpha(c));
        }
    }
}

} // namespace

// Whole millimetres for counting tiles; the distances between pages are derived from the unrounded
// PW and PH.
qint32 TPrintPage::P() const {
    return RoundToInt32(PW);
}

qint32 TPrintPage::Q() const {
    return RoundToInt32(PH);
}

TPrintPage ReadPrintPage(const QPagedPaintDevice& device) {
    TGPRectF printable;
    QSizeF paper;
    bool mono = false;
    TPoint dpi;
    GetPrinterPageMM(device, printable, paper, mono, dpi);
    TPrintPage page;
    // The distance of the printable corner from the paper's corner. Printing subtracts it from the
    // margins, which count from the paper's edge.
    page.OffX = printable.X;
    page.OffY = printable.Y;
    page.PW = printable.Width;
    page.PH = printable.Height;
    page.SW = paper.width();
    page.SH = paper.height();
    page.DpiX = dpi.X;
    page.DpiY = dpi.Y;
    page.Monochrome = mono;
    return page;
}

// Five millimetres are unprintable on each side, hence 210 - 10 = 200 and 297 - 10 = 287.
TPrintPage A4PrintPage() {
    TPrintPage page;
    page.OffX = page.OffY = 5;
    page.PW = 200;
    page.PH = 287;
    page.SW = 210;
    page.SH = 297;
    page.DpiX = page.DpiY = 300;
    return page;
}

qint32 ReadPrintLength(const QString& text, qint32 def) {
    // The last two characters are cut off as the unit without being looked at, so the text has to
    // end in one: "1.5cm" leaves "1.5" and gives 15. The max matters for shorter texts, since
    // QString::left returns the whole string for a negative count.
    const QString number = text.left(std::max<qsizetype>(0, text.size() - 2)).trimmed();
    const float cm = StrToFloatAnySep(number, std::nanf(""));
    // NaN as the fallback brings unreadable text into the same test as negative and overlong
    // values. The range is checked before rounding, so the conversion to 32 bits gets a value
    // within it.
    if (!std::isfinite(cm) || cm < 0 || double(cm) * 10 > MaxPrintLengthMM) return def;
    return RoundToInt32(double(cm) * 10);
}

// The ending has the two characters that ReadPrintLength cuts off, so 15 becomes 1.5 with "cm" and
// can be read back.
QString PrintLengthText(qint32 mm) {
    return LocalizedNumber(mm / 10.0) + QLatin1String("cm");
}

QString ProposedPrintWidthText(const TQV_Group& room) {
    // One millimetre for three plan units, rounded to tenths of a millimetre and given in
    // centimetres: a width of 600 gives 2000 / 100 = 20, a width of 100 gives 333 / 100 = 3.33.
    return LocalizedNumber(RoundToInt32(room.ERect().Width / 3.0 * 10) / 100.0) + QLatin1String("cm");
}

// Goes through the text, so the number is the one a user gets by accepting the proposal unchanged.
// It is 0 when the text cannot be used as a length.
qint32 ProposedPrintWidthMM(const TQV_Group& room) {
    return ReadPrintLength(ProposedPrintWidthText(room), 0);
}

// nullopt makes PrintObjectRect and DrawRoomForPrint take the whole room, so a stored name whose
// area is gone prints everything.
std::optional<TGPRect> FindPrintArea(const TQV_Group& room, const QString& name) {
    if (!room.PrintAreas()) return std::nullopt;
    if (const TPrintAreaItem* item = room.PrintAreas()->GetByName(name)) return item->FAreaRect;
    return std::nullopt;
}

TGPRect PrintObjectRect(const TQV_Group& room, const std::optional<TGPRect>& area) {
    return area ? *area : room.ERect();
}

qint32 PrintedHeightMM(const TGPRect& object, qint32 width) {
    // Calculated in double, because the product could exceed 32 bits, and capped before rounding
    // for the same reason. An object of 600 x 400 printed 200 wide is 133 high; extents below 1
    // count as 1.
    const double height = double(width) * std::max(object.Height, 1) / std::max(object.Width, 1);
    return RoundToInt32(std::min(height, 1000.0 * MaxPrintLengthMM));
}

// The reverse of CustomPrintOptions. The switch comes from the whole option group, the format from
// the first row that matches, so with full and last names both set "guestnames_firstlast" is
// written.
QHash<QString, QString> PrintChoiceOfViewOptions(TViewOptions options) {
    QHash<QString, QString> fields;
    const auto format = [options](const auto& formats) {
        for (const TNamedOption& f : formats)
            if (options.Contains(f.option)) return QString::fromLatin1(f.name);
        return QString();
    };
    const bool seats = !(options * SeatMarkingViewOptions).IsEmpty();
    fields.insert(QStringLiteral("ROOMPRT_SEAT"), seats ? QStringLiteral("1") : QStringLiteral("0"));
    fields.insert(QStringLiteral("ROOMPRT_SEATFORMAT"), format(kPrintSeatFormats));
    const bool names = !(options * GuestLabelViewOptions).IsEmpty();
    fields.insert(QStringLiteral("ROOMPRT_GUESTNAMES"), names ? QStringLiteral("1") : QStringLiteral("0"));
    fields.insert(QStringLiteral("ROOMPRT_GUESTNAMEFORMAT"), format(kPrintNameFormats));
    for (const TNamedOption& f : kPrintFlags)
        fields.insert(QString::fromLatin1(f.name), options.Contains(f.option) ? QStringLiteral("1") : QStringLiteral("0"));
    return fields;
}

TRoomPrintSettings ReadPrintSettings(const TGenericDataSet& settings, const TQV_Group& room,
                                     TViewOptions viewoptions) {
    TRoomPrintSettings result;
    // Unless the display is "CUSTOM", the print shows what the caller's view options show. High
    // contrast is added on top in both cases.
    result.Options = FieldIs(settings, "ROOMPRT_DISPLAY", "CUSTOM") ? CustomPrintOptions(settings) : viewoptions;
    if (settings.GetFieldAsBoolean(QStringLiteral("ROOMPRT_HIGHCONTRAST"), false))
        result.Options.Include(voHighContrast);
    result.Tiled = FieldIs(settings, "ROOMPRT_PRINTTYPE", "Tiled");
    result.Margins = {ReadLengthField(settings, "ROOMPRT_MARGIN_LEFT", DefaultPrintMarginMM),
                      ReadLengthField(settings, "ROOMPRT_MARGIN_TOP", DefaultPrintMarginMM),
                      ReadLengthField(settings, "ROOMPRT_MARGIN_RIGHT", DefaultPrintMarginMM),
                      ReadLengthField(settings, "ROOMPRT_MARGIN_BOTTOM", DefaultPrintMarginMM)};
    // Read before the height, which follows from the proportions of the chosen area.
    result.Area = FindPrintArea(room, settings.GetField(QStringLiteral("ROOMPRT_PRINTAREA_SEL")));
    if (result.Tiled) {
        // The stored overlap excludes the strip that is cut off, while Overlap includes it. The
        // tile functions below expect this sum.
        result.Overlap = ReadLengthField(settings, "ROOMPRT_OVERLAP", DefaultPrintOverlapMM) + PrintCutBand;
        result.Width = ReadLengthField(settings, "ROOMPRT_WIDTH", ProposedPrintWidthMM(room));
        // A stored length of 0 is valid for ReadPrintLength but would scale the plan to nothing.
        // The lower bound of 1 covers a proposal that is 0 as well.
        if (result.Width <= 0) result.Width = std::max(ProposedPrintWidthMM(room), 1);
        result.Height = PrintedHeightMM(PrintObjectRect(room, result.Area), result.Width);
    }
    return result;
}

// A further page has to add at least 1 mm of new output in both directions. CalcTileLayout divides
// by exactly these differences, so they must be positive.
bool TileOverlapFits(const TPrintPage& page, qint32 overlap) {
    return overlap >= 0 && page.P() - overlap - PrintCutBand >= 1 && page.Q() - overlap - PrintCutBand >= 1;
}

TTileLayout CalcTileLayout(const TPrintPage& page, qint32 width, qint32 height,
                           const TPrintMargins& margins, qint32 overlap) {
    if (!TileOverlapFits(page, overlap))
        throw ERangeError(QStringLiteral("The overlap of tiled pages is not smaller than the page"));
    TTileLayout layout;
    // Measured from the printable corner, so the unprintable edges come off: a width of 500 with
    // margins of 10 on the page of A4PrintPage gives 500 + 20 - 10 = 510.
    layout.TotalW = width + margins.Left + margins.Right - RoundToInt32(page.SW - page.PW);
    layout.TotalH = height + margins.Top + margins.Bottom - RoundToInt32(page.SH - page.PH);
    // Every later page repeats the overlap and loses the cut band, so each adds
    // P - overlap - band millimetres of new output; the count covers the whole output.
    const qint32 advanceX = page.P() - overlap - PrintCutBand;
    const qint32 advanceY = page.Q() - overlap - PrintCutBand;
    // The first page covers P() by itself. If 510 are needed, P() is 200 and the advance is 150,
    // the remaining 310 take 3 more pages, so 4 columns. A negative remainder still leaves 1.
    layout.Cols = 1 + CeilDiv(layout.TotalW - page.P(), advanceX);
    layout.Rows = 1 + CeilDiv(layout.TotalH - page.Q(), advanceY);
    // The step is where, on a page, the next page's cut edge is laid. The advance is how far the
    // plan moves from page to page; it is shorter by the cut band, because that strip of the next
    // page is lost.
    layout.StepX = page.PW - overlap;
    layout.StepY = page.PH - overlap;
    layout.AdvanceX = layout.StepX - PrintCutBand;
    layout.AdvanceY = layout.StepY - PrintCutBand;
    return layout;
}

qint64 calculateNumberOfPages(const TPrintPage& page, const TGPRect& object, qint32 width,
                              const TPrintMargins& margins, qint32 overlap) {
    // 0 tells the caller that the overlap does not fit, where CalcTileLayout would throw.
    if (!TileOverlapFits(page, overlap)) return 0;
    return CalcTileLayout(page, width, PrintedHeightMM(object, width), margins, overlap).Count();
}

// The numbers are this page, the page total and the neighbouring page. FormatMark fills them in by
// position, so a translation has to keep that order.
TTileMarkTexts LocalizedTileMarkTexts() {
    return {LocalizeTextLF(kUILabels, QStringLiteral("ROOMPRT_HCUTMARK_INSTRUCTIONS"),
                           QStringLiteral("This is page %d of %d pages. Cut here along the dash-dotted line and place below page %d.")),
            LocalizeTextLF(kUILabels, QStringLiteral("ROOMPRT_VCUTMARK_INSTRUCTIONS"),
                           QStringLiteral("This is page %d of %d pages. Cut here along the dash-dotted line and place right of page %d.")),
            LocalizeTextLF(kUILabels, QStringLiteral("ROOMPRT_HALIGNMARK_INSTRUCTIONS"),
                           QStringLiteral("This is page %d of %d pages. Place page %d about two millimeters above the dotted line.")),
            LocalizeTextLF(kUILabels, QStringLiteral("ROOMPRT_VALIGNMARK_INSTRUCTIONS"),
                           QStringLiteral("This is page %d of %d pages. Place page %d about two millimeters left of the dotted line."))};
}

namespace {

// The format with its three "%d" replaced in order (a translation that drops one still reads).
QString FormatMark(const QString& format, qint64 a, qint64 b, qint64 c) {
    QString text = format;
    for (qint64 v : {a, b, c}) {
        // Searching from the start each time finds the next placeholder, since an inserted number
        // contains no "%d".
        const qsizetype at = text.indexOf(QLatin1String("%d"));
        if (at < 0) break;
        text.replace(at, 2, QString::number(v));
    }
    return text;
}

} // namespace

QList<TTileMarkText> TileMarksOfPage(const TTileLayout& layout, qint64 n, const TTileMarkTexts& texts) {
    const qint64 total = layout.Count();
    // Pages count from 1, row by row. With 3 columns and 2 rows, page 5 is row 1, column 1: its
    // cut marks name pages 2 and 4, its right alignment mark names page 6, and the last row has no
    // bottom mark.
    const qint64 row = (n - 1) / layout.Cols;
    const qint64 col = (n - 1) % layout.Cols;
    QList<TTileMarkText> marks;
    if (row > 0) marks.append({TTileMark::TopCut, FormatMark(texts.HCut, n, total, n - layout.Cols)});
    if (col > 0) marks.append({TTileMark::LeftCut, FormatMark(texts.VCut, n, total, n - 1)});
    if (row < layout.Rows - 1)
        marks.append({TTileMark::BottomAlign, FormatMark(texts.HAlign, n, total, n + layout.Cols)});
    if (col < layout.Cols - 1)
        marks.append({TTileMark::RightAlign, FormatMark(texts.VAlign, n, total, n + 1)});
    return marks;
}

void DrawRoomForPrint(QPainter& g, TQV_Group& room, const std::optional<TGPRect>& area,
                      TViewOptions viewoptions, bool infolabels, TViewmode mode) {
    TPainterStateGuard guard(g);
    const TViewmode painted = PaintViewMode;
    PaintViewMode = mode;
    // PaintViewMode is shared state outside this function, so it is put back on every way out,
    // including an exception from the drawing.
    const auto restore = qScopeGuard([painted] { PaintViewMode = painted; });
    if (area) {
        // Brings the area's corner to the origin. The clip follows in plan coordinates and is
        // intersected, so that a clip set by the caller, such as the preview's sheet, stays in
        // force.
        g.translate(-area->X, -area->Y);
        g.setClipRect(QRectF(area->X, area->Y, area->Width, area->Height), Qt::IntersectClip);
    }
    // The order is the stacking order: the plan, then guest labels and links, then the info labels
    // on top.
    room.DrawGPObject(g, 0, 0, viewoptions, dsPrinting, nullptr);
    static constexpr TViewOptions labeloptions{voGuestLabelsFull, voGuestLabelsFirst, voGuestLabelsLast,
                                               voNegGuestLinks,   voPosGuestLinks,    voGuestLabelsCustom};
    if (!(viewoptions * labeloptions).IsEmpty()) DrawGuestLabelsAndLinks(&room, g, 0, 0, viewoptions);
    if (infolabels && viewoptions.Contains(voInfoLabels)) room.DrawInfoLabels(g, 0, 0);
}

void PrintSinglePage(QPainter& g, const TPrintPage& page, TQV_Group& room,
                     const TRoomPrintSettings& settings) {
    const TGPRect object = PrintObjectRect(room, settings.Area);
    // The width and height in the settings play no part here; the scale comes from the paper and
    // the margins.
    const double s = SinglePageScale(page.SW, page.SH, settings.Margins, object, settings.Area.has_value());
    TPainterStateGuard guard(g);
    UseMillimetres(g, page);
    // The margins count from the paper's edge; the device draws from its printable corner.
    DrawScaledRoom(g, settings.Margins.Left - page.OffX, settings.Margins.Top - page.OffY, s, room,
                   settings, true);
}

void PrintTiled(QPagedPaintDevice& device, QPainter& g, const TPrintPage& page, TQV_Group& room,
                const TRoomPrintSettings& settings, const TTileMarkTexts& texts) {
    // Throws before anything is painted if the overlap does not fit the page.
    const TTileLayout layout = CalcTileLayout(page, settings.Width, settings.Height, settings.Margins,
                                              settings.Overlap);
    const TGPRect object = PrintObjectRect(room, settings.Area);
    const double s = double(settings.Width) / std::max(object.Width, 1);
    const double P = page.P(), Q = page.Q(), O = settings.Overlap, band = PrintCutBand;

    // Pen widths are in millimetres, as the pens are used under the transform of UseMillimetres.
    QPen cutpen(QColor::fromRgba(0xFF800000), 0.125, Qt::DashDotLine);
    QPen alignpen(QColor::fromRgba(0xFF404040), 0.125, Qt::DotLine);
    const QFont textfont = PrintFont(QStringLiteral("Liberation Sans"), 8, page.DpiY);
    const QFont symbolfont = PrintFont(QStringLiteral("DejaVu Sans"), 10, page.DpiY);
    const QString scissors(QChar(0x2702));
    const auto drawText = [&](const QRectF& r, const QString& text) {
        g.setFont(textfont);
        g.setPen(Qt::black);
        g.drawText(r, Qt::AlignCenter | Qt::TextWordWrap, text);
    };
    const auto drawScissors = [&](double x, double y) {
        g.setFont(symbolfont);
        g.setPen(Qt::black);
        g.drawText(QRectF(x, y, 6, 5), Qt::AlignLeft | Qt::AlignVCenter, scissors);
    };

    qint64 n = 0;
    for (qint32 j = 0; j < layout.Rows; ++j) {
        for (qint32 k = 0; k < layout.Cols; ++k) {
            ++n;
            // The painter starts on the first page by itself, so a new one is begun just ahead of
            // each later tile. Doing it after a tile would end the document with an empty page.
            if (n > 1) device.newPage();
            TPainterStateGuard guard(g);
            UseMillimetres(g, page);
            // Each tile paints the whole plan, shifted so that its own part falls on the page:
            // with an advance of 150, a margin of 10 and an offset of 5, the columns start at 5,
            // -145 and -295. Info labels are left out of tiled prints.
            DrawScaledRoom(g, -k * layout.AdvanceX + settings.Margins.Left - page.OffX,
                           -j * layout.AdvanceY + settings.Margins.Top - page.OffY, s, room, settings,
                           false);
            g.setBrush(Qt::NoBrush);
            // Marks follow the plan because the cut bands paint white over it.
            for (const TTileMarkText& mark : TileMarksOfPage(layout, n, texts)) {
                TPainterStateGuard markguard(g);
                switch (mark.Mark) {
                case TTileMark::TopCut:
                    g.fillRect(QRectF(0, 0, P, band), Qt::white);
                    g.setPen(cutpen);
                    g.drawLine(QPointF(0, band), QPointF(P, band));
                    drawScissors(7, 0);
                    drawText(QRectF(0, 0, P - band, band), mark.Text);
                    break;
                case TTileMark::LeftCut:
                    // Starts below the top band, so that on a page with both cuts the text of the
                    // top one, drawn earlier, is not covered.
                    g.fillRect(QRectF(0, band, band, Q), Qt::white);
                    g.setPen(cutpen);
                    g.drawLine(QPointF(band, 0), QPointF(band, Q));
                    // Moves the origin to the lower left and turns it, so that x runs up the page
                    // and y to the right. The text rectangle then lies in the left band and reads
                    // upwards.
                    g.translate(0, Q);
                    g.rotate(-90);
                    drawScissors(O + 2, 0);
                    drawText(QRectF(band, 0, Q - band, band), mark.Text);
                    break;
                case TTileMark::BottomAlign:
                    g.setPen(alignpen);
                    // The next page's cut edge belongs at StepY, and the line lies 2 mm beyond it,
                    // which is the distance the text speaks of. The text fills the O - 2 left down
                    // to the printable end.
                    g.drawLine(QPointF(0, layout.StepY + 2), QPointF(page.SW, layout.StepY + 2));
                    drawText(QRectF(O, layout.StepY + 2, P - O, O - 2), mark.Text);
                    break;
                case TTileMark::RightAlign:
                    g.setPen(alignpen);
                    g.drawLine(QPointF(layout.StepX + 2, 0), QPointF(layout.StepX + 2, page.SH));
                    g.translate(layout.StepX, Q);
                    g.rotate(-90);
                    drawText(QRectF(0, 2, Q, O), mark.Text);
                    break;
                }
            }
        }
    }
}

void DrawPrintPreview(QPainter& g, const QRect& rect, const TPrintPage& page, TQV_Group& room,
                      const TRoomPrintSettings& settings) {
    const TGPRect object = PrintObjectRect(room, settings.Area);
    double s = 1;
    qint32 cols = 1, rows = 1;
    double stepX = 0, stepY = 0;
    if (settings.Tiled) {
        s = double(settings.Width) / std::max(object.Width, 1);
        // With an overlap that does not fit, the preview stays at one page instead of running into
        // the exception of CalcTileLayout.
        if (TileOverlapFits(page, settings.Overlap)) {
            const TTileLayout layout = CalcTileLayout(page, settings.Width, settings.Height,
                                                      settings.Margins, settings.Overlap);
            cols = layout.Cols;
            rows = layout.Rows;
            stepX = layout.AdvanceX;
            stepY = layout.AdvanceY;
        }
    } else {
        s = SinglePageScale(page.SW, page.SH, settings.Margins, object, settings.Area.has_value());
    }
    // The sheet the assembled pages make: each later page starts one advance further.
    const double sheetW = (cols - 1) * stepX + page.SW;
    const double sheetH = (rows - 1) * stepY + page.SH;
    // Ten pixels are kept free in both directions, so a smaller rectangle would give a zero or
    // negative factor.
    if (sheetW <= 0 || sheetH <= 0 || rect.width() <= 10 || rect.height() <= 10) return;
    // For a 210 x 297 sheet in 430 x 610 pixels f is min(420 / 210, 600 / 297) = 2. The shadow's
    // offset of 5 / f is then 2.5 mm, which is 5 pixels.
    const double f = std::min((rect.width() - 10) / sheetW, (rect.height() - 10) / sheetH);

    TPainterStateGuard guard(g);
    g.translate(rect.topLeft());
    g.scale(f, f);
    g.fillRect(QRectF(5 / f, 5 / f, sheetW, sheetH), QColor::fromRgba(0xFF808080));
    g.fillRect(QRectF(0, 0, sheetW, sheetH), Qt::white);
    // Width 0 is a cosmetic pen in Qt, one pixel wide whatever the scale.
    g.setPen(QPen(Qt::black, 0));
    g.drawRect(QRectF(0, 0, sheetW, sheetH));

    g.setRenderHint(QPainter::Antialiasing, true);
    g.setRenderHint(QPainter::TextAntialiasing, true);
    g.setRenderHint(QPainter::SmoothPixmapTransform, true);
    if (!page.Monochrome) {
        TPainterStateGuard planguard(g);
        g.setClipRect(QRectF(0, 0, sheetW, sheetH), Qt::IntersectClip);
        // The origin is the paper's corner here, not the printable one, so OffX and OffY are not
        // subtracted as they are in printing.
        DrawScaledRoom(g, settings.Margins.Left, settings.Margins.Top, s, room, settings, true);
    } else {
        // Drawn into a picture first and turned grey, as a black and white printer prints it.
        QImage picture(rect.size(), QImage::Format_ARGB32_Premultiplied);
        // The picture holds the plan alone, and the white sheet already painted shows through
        // where it stays transparent.
        picture.fill(Qt::transparent);
        {
            // The enclosing block ends this painter before MakeGrey works on the pixels.
            QPainter pg(&picture);
            pg.setRenderHints(g.renderHints());
            pg.scale(f, f);
            pg.setClipRect(QRectF(0, 0, sheetW, sheetH));
            DrawScaledRoom(pg, settings.Margins.Left, settings.Margins.Top, s, room, settings, true);
        }
        MakeGrey(picture);
        TPainterStateGuard imageguard(g);
        // The picture is already in pixels, so the factor f must not be applied to it a second
        // time.
        g.resetTransform();
        g.drawImage(rect.topLeft(), picture);
    }

    // Thousands of pages would only grey the sheet: their outlines are left out.
    if (cols > 200 || rows > 200) return;
    // Half transparent, since the stripes lie over the finished plan. Each begins at a later
    // page's cut line and covers the strip it shares with the page before.
    const QBrush stripe(QColor::fromRgba(0x80C0C0C0));
    for (qint32 i = 1; i < cols; ++i)
        g.fillRect(QRectF(i * stepX + page.OffX + PrintCutBand, 0, settings.Overlap, sheetH), stripe);
    for (qint32 j = 1; j < rows; ++j)
        g.fillRect(QRectF(0, j * stepY + page.OffY + PrintCutBand, sheetW, settings.Overlap), stripe);
    g.setPen(QPen(QColor::fromRgba(0x80000000), 0));
    g.setBrush(Qt::NoBrush);
    for (qint32 j = 0; j < rows; ++j)
        for (qint32 i = 0; i < cols; ++i)
            g.drawRect(QRectF(i * stepX, j * stepY, page.SW, page.SH));
}

QString RoomDocumentTitle(const TQV_Group& room) {
    const QString name = room.EName().trimmed();
    return name.isEmpty() ? QStringLiteral("Quorvel") : name;
}

bool SavePDFToFile(const QString& fileName, TQV_Group& room, const TRoomPrintSettings& settings,
                   const QPageLayout& singlepage, QString& errormsg) {
    TCheckedSaveFile file(fileName);
    if (!file.Open()) {
        errormsg = file.ErrorString();
        return false;
    }
    {
        // The writer lives in this block so that it is gone, with its output handed to the file's
        // device, before Commit runs.
        QPdfWriter writer(&file.Device());
        writer.setTitle(RoomDocumentTitle(room));
        writer.setCreator(QStringLiteral("Quorvel"));
        TPrintPage page;
        // The printer's paper; a PDF page has no unprintable edge, so the whole sheet is the
        // printable area and the settings' margins are the only ones.
        QPageLayout layout = singlepage.isValid()
                                 ? singlepage
                                 : QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());
        // The order matters: QPageLayout can refuse margins below its minimum, so the minimum goes
        // to zero first.
        layout.setMinimumMargins(QMarginsF());
        layout.setMargins(QMarginsF());
        writer.setPageLayout(layout);
        page.DpiX = page.DpiY = writer.resolution();
        // Read back from the writer, so the drawing follows the page size actually in effect.
        const QSizeF paper = writer.pageLayout().fullRect(QPageLayout::Millimeter).size();
        page.SW = page.PW = paper.width();
        page.SH = page.PH = paper.height();
        // Tested before the painter begins, because PrintTiled would otherwise throw in the middle
        // of the document.
        if (settings.Tiled && !TileOverlapFits(page, settings.Overlap)) {
            errormsg = LocalizeString(QStringLiteral("PROMPT_TEXTS"), QStringLiteral("ROOMPRT_OVERLAP_TOO_LARGE"),
                                      QStringLiteral("The overlap is too large for the paper."));
            file.Cancel();
            return false;
        }
        QPainter g;
        if (!g.begin(&writer)) {
            errormsg = QStringLiteral("The PDF file could not be started");
            file.Cancel();
            return false;
        }
        if (settings.Tiled) {
            // Each tile is a page of the paper, as the printer would get them.
            PrintTiled(writer, g, page, room, settings, LocalizedTileMarkTexts());
        } else {
            PrintSinglePage(g, page, room, settings);
        }
        g.end();
    }
    if (!file.Commit()) {
        errormsg = file.ErrorString();
        return false;
    }
    return true;
}

} // namespace qv
