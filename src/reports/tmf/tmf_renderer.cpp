/*
 * Sorts read records into pages and replays those pages against a drawing driver.
 * TTmfRenderer::addCommand either applies a record to the document state at once or stores it, on
 * the current page or, with none open, in a global list that NewPage copies into later pages.
 * renderPage leads to TTmfPage::render, which resets the shared path state and runs
 * TTmfRecord::execute on the stored records in order. Paths, clip paths and gradients build up in
 * the renderer across several records until a finishing record hands them to the driver. Shapes
 * are limited to MaxShapePoints, and a cut is logged.
 */
#include "reports/tmf/tmf_renderer.h"

#include "foundation/logger.h"
#include "foundation/text_escape.h"

#include <QStringList>

namespace qv {

namespace {

// The message is inserted last, so a percent sign followed by a digit inside it is not taken for a
// placeholder.
std::string ErrorText(int line, int column, const QString& message) {
    return QStringLiteral("Line %1, column %2: %3").arg(line).arg(column).arg(message).toStdString();
}

// A hexadecimal ARGB colour token (checked when read).
std::uint32_t ArgbOf(const QString& token) {
    return token.toUInt(nullptr, 16);
}

// A count sits at countIdx, followed by pairs of offset in percent and colour. With countIdx 6 the
// first pair is at 7 and 8 and the second at 9 and 10; an offset of 50 becomes 0.5. The count must
// not be negative, since it is cast to an unsigned size for reserve.
std::vector<TGradientStops> StopsOf(const TTmfRecord& rec, int countIdx) {
    std::vector<TGradientStops> stops;
    const int n = rec.getIntArg(countIdx);
    stops.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const int idx = countIdx + 1 + 2 * i;
        stops.push_back({rec.getIntArg(idx) / 100.0, ArgbOf(rec.getStringArg(idx + 1))});
    }
    return stops;
}

// The points of a line, polygon or clip polygon, at most MaxShapePoints of them (a cut is logged).
std::vector<QPoint> PointsOf(const TTmfRecord& rec, TTmfRenderer& renderer) {
    std::vector<QPoint> pts;
    int n = rec.getIntArg(0);
    // The full count is logged before it is lowered, so the log tells how many points the record
    // really asked for.
    if (n > TTmfRenderer::MaxShapePoints) {
        renderer.LogShapeCut(n);
        n = TTmfRenderer::MaxShapePoints;
    }
    // A negative count would turn into a huge size in the cast, so it is raised to 0; the loop
    // then does not run and the result is empty.
    pts.reserve(static_cast<size_t>(std::max(n, 0)));
    for (int i = 0; i < n; ++i)
        pts.emplace_back(rec.getIntArg(1 + 2 * i), rec.getIntArg(2 + 2 * i));
    return pts;
}

// Takes over all arguments in their order. Each has to be a 32-bit integer, otherwise getIntArg
// throws; a record without arguments gives a command without any.
TPathCommand PathCommandOf(const TTmfRecord& rec, TPathOpType type) {
    TPathCommand cmd;
    cmd.fcmdtype = type;
    for (int i = 0; i < rec.argCount(); ++i)
        cmd.fcmdargs.push_back(rec.getIntArg(i));
    return cmd;
}

} // namespace

// what() returns the combined text, while line, column and bare message are kept apart for a
// catcher that needs them separately.
ETmfError::ETmfError(int line, int column, const QString& message)
    : std::runtime_error(ErrorText(line, column, message)), FLine(line), FColumn(column),
      FMessage(message) {}

// The enum value is the index, so the names must stay in the order of TTMFOpType and match
// TmfOpTypeCount. tmfPF has the value 3 and yields "PF"; a value outside the range yields a null
// string.
QString TmfOpcodeName(TTMFOpType type) {
    static const char* const names[TmfOpTypeCount] = {
        "V", "DS", "DF", "PF", "NP", "EP", "SP", "F", "Fx", "T", "RT", "DL", "DR", "FR", "CR",
        "FCr", "FCg", "TCr", "TCg", "LCr", "LCg", "PB", "DB", "DM", "DP", "FP", "CP", "PC", "VC",
        "P", "PI", "CH", "DPb", "DPm", "DPl", "DPz", "DPc", "DPf", "CPb", "CPm", "CPl", "CPz",
        "CPc", "CPf", "CPr", "FGl", "FGr", "MI", "SVGbp", "SVGep", "SVGbg", "SVGeg", "CT", "RCT",
        "CTC", "TM", "EO"};
    const int i = static_cast<int>(type);
    return i >= 0 && i < TmfOpTypeCount ? QString::fromLatin1(names[i]) : QString();
}

// Assigning a fresh object also resets fields added to the struct later.
void ClearSvgMetaInfo(TSVGMetaInfo& info) {
    info = TSVGMetaInfo();
}

// Handlers missing from the text leave their fields as they were, so a reused info has to be
// cleared with ClearSvgMetaInfo first. If a handler occurs twice, the later line wins. The
// prefixes are matched with regard to letter case.
void ParseSvgEventHandlers(TSVGMetaInfo& info, const QString& events) {
    static const struct {
        const char* prefix;
        QString TSVGMetaInfo::*field;
    } handlers[] = {{"onclick=", &TSVGMetaInfo::FOnClick},
                    {"onmousedown=", &TSVGMetaInfo::FOnMouseDown},
                    {"onmouseup=", &TSVGMetaInfo::FOnMouseUp},
                    {"onmouseover=", &TSVGMetaInfo::FOnMouseOver},
                    {"onmouseout=", &TSVGMetaInfo::FOnMouseOut}};
    QString text = events;
    // The pair is replaced before the single carriage return; otherwise one line break would
    // become two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    for (const QString& line : text.split(u'\n')) {
        for (const auto& h : handlers) {
            const QLatin1StringView prefix(h.prefix);
            if (!line.startsWith(prefix))
                continue;
            // After the prefix and the opening quote, up to the line's last character.
            const qsizetype from = prefix.size() + 1;
            // For onclick="go()" the line has 14 characters and from is 9, which leaves 4: go(). A
            // line too short to hold anything between the quotes gives zero or less, and the
            // handler becomes empty.
            const qsizetype len = line.size() - 1 - from;
            info.*h.field = UnescapeText(len > 0 ? line.mid(from, len) : QString(), u'"');
        }
    }
}

// ---- pages ----

void TTmfPage::addCommandList(const std::vector<TTmfRecordPtr>& list) {
    // Copies the shared pointers, not the records. Entries added to the source list later do not
    // reach this page.
    fcommands.insert(fcommands.end(), list.begin(), list.end());
}

// Names are stored in lower case, and getproperty lowers its argument too, so letter case does not
// matter. An existing value is replaced.
void TTmfPage::setproperty(const QString& name, const QString& value) {
    fProperties.insert(name.toLower(), value);
}

QString TTmfPage::getproperty(const QString& name) const {
    return fProperties.value(name.toLower());
}

// Without a driver the records are still run, so that the renderer's path and gradient state is
// kept up.
void TTmfPage::render(TTmfRenderer& renderer) {
    TTMFDriver* d = renderer.fdevice;
    // A path or clip path a page left open (or one drawn before) is no part of this page.
    renderer.fCurrentPath.clear();
    renderer.FCurrentClipPath.clear();
    renderer.FCurrentPathPoints = renderer.FCurrentPathCut = 0;
    renderer.FCurrentClipPathPoints = renderer.FCurrentClipPathCut = 0;
    renderer.FRenderingPage = FPageIdx;
    if (d) {
        d->startpage();
        // The page is first painted white over its whole size, then the fill colour goes to black
        // as the starting colour for the records.
        d->setfillcolor(255, 255, 255);
    }
    // The white fill colour was set directly on the driver, not through a record, so a gradient
    // left pending by an earlier page has to be dropped by hand.
    renderer.fCurrentGradientFill.typ = TGradientType::gt_none;
    if (d) {
        d->fillrect(0, 0, renderer.fpagesize.width(), renderer.fpagesize.height());
        d->setfillcolor(0, 0, 0);
    }
    bool first = true;
    fdebugmode = false;
    for (size_t i = 0; i < fcommands.size(); ++i) {
        const TTmfRecord& rec = *fcommands[i];
        // Records after a "DM" with true are replayed only in design mode, until a "DM" with
        // false.
        if (!fdebugmode || renderer.fDesignMode) {
            // The background form is drawn just before the first replayed record, so it lies over
            // the white ground and under everything else. A page where no record is replayed gets
            // no form.
            if (first) {
                first = false;
                const QString form = getproperty(QStringLiteral("backgroundform"));
                if (d && fwidth > 0 && fheight > 0 && !form.isEmpty())
                    d->drawbitmap(0, 0, fwidth, fheight, QStringLiteral("system"), QString(), form, 0, 0);
            }
            // Together with FRenderingPage this identifies the record for LogShapeCut.
            renderer.FCurrentCommandIdx = static_cast<int>(i);
            rec.execute(renderer);
        }
        // Checked outside the condition above, because the "DM" that ends a skipped stretch is
        // itself skipped; inside it, debug mode could not be left again.
        if (rec.fcmdtype == TTMFOpType::tmfDM)
            fdebugmode = rec.getBoolArg(0);
    }
    renderer.FCurrentCommandIdx = -1;
    renderer.FRenderingPage = -1;
    if (d)
        d->endpage();
}

// ---- renderer ----

TTmfRenderer::TTmfRenderer() = default;

TTmfRenderer::~TTmfRenderer() {
    Reset();
}

// The driver is not owned: it is neither deleted here nor in Reset, and the caller must keep it
// alive while it is set. Null detaches the current one.
void TTmfRenderer::setOutputDevice(TTMFDriver* driver) {
    fdevice = driver;
    if (driver)
        driver->setRenderer(this);
}

// The page number is ignored. The answer comes from fpagesize, which every "PF" record overwrites
// as it is added.
int TTmfRenderer::GetPageWidth(int) const {
    return fpagesize.width();
}

int TTmfRenderer::GetPageHeight(int) const {
    return fpagesize.height();
}

// The pointer stays owned by the renderer and becomes invalid with Reset.
const TTmfPage* TTmfRenderer::Page(int index) const {
    return index >= 0 && index < PageCount() ? pageList[static_cast<size_t>(index)].get() : nullptr;
}

QString TTmfRenderer::DocumentProperty(const QString& name) const {
    return fProperties.value(name.toLower());
}

// An empty value removes the entry, which reads the same as a property that was never set.
void TTmfRenderer::SetDocumentProperty(const QString& name, const QString& value) {
    if (value.isEmpty())
        fProperties.remove(name.toLower());
    else
        fProperties.insert(name.toLower(), value);
}

// currentpage points into pageList, so it is cleared before the pages are destroyed. Document
// properties, the page size and the driver are kept.
void TTmfRenderer::Reset() {
    FLoggedCuts.clear();
    fvarcolor = false;
    currentpage = nullptr;
    fglobalcommands.clear();
    pageList.clear();
}

void TTmfRenderer::NewPage() {
    QString previousBin;
    // Read before currentpage is replaced below. After an "EP" there is no current page, so no bin
    // is inherited from the page before.
    if (currentpage)
        previousBin = currentpage->getproperty(QStringLiteral("paperbin"));
    auto page = std::make_unique<TTmfPage>();
    // Taken before the page is appended, so the count equals the index the page is about to get.
    page->FPageIdx = PageCount();
    page->addCommandList(fglobalcommands);
    // A "VC" read while a page was open was stored on that page alone, so the setting is repeated
    // here for the new one. It comes after the global records and therefore overrides an earlier
    // value among them.
    if (fvarcolor) {
        auto vc = std::make_shared<TTmfRecord>(TTMFOpType::tmfVC);
        vc->addArg(true);
        page->addCommand(vc);
    }
    // The bin is the document's "nextpaperbin" if set, else that of the page open until now, else
    // "paperbin0". "nextpaperbin" is not used up, so it holds for all following pages until it is
    // changed.
    const QString next = DocumentProperty(QStringLiteral("nextpaperbin"));
    page->setproperty(QStringLiteral("paperbin"),
                      !next.isEmpty() ? next
                      : !previousBin.isEmpty() ? previousBin
                                               : QStringLiteral("paperbin0"));
    const QString form = DocumentProperty(QStringLiteral("backgroundform"));
    if (!form.isEmpty())
        page->setproperty(QStringLiteral("backgroundform"), form);
    FPrinterOrient = DocumentProperty(QStringLiteral("printer-orientation"));
    // The raw pointer has to be taken before the move, which leaves page empty.
    currentpage = page.get();
    pageList.push_back(std::move(page));
}

// Cases that return early have dealt with the record completely; those that break fall through to
// the end, where it is stored for replay.
void TTmfRenderer::addCommand(const TTmfRecordPtr& record) {
    const TTmfRecord& rec = *record;
    switch (rec.fcmdtype) {
    case TTMFOpType::tmfDS:
    case TTMFOpType::tmfDF:
        // Page numbers in later "SP" records count from here, so a further document can follow in
        // the same page list.
        docStartPage = PageCount();
        return;
    case TTMFOpType::tmfPF:
        // The size takes effect at once, even before any rendering. With no page open the record
        // becomes global, and each later page replays it.
        fpagesize = QSize(rec.getIntArg(0), rec.getIntArg(1));
        if (currentpage) {
            currentpage->addCommand(record);
            currentpage->fwidth = rec.getIntArg(0);
            currentpage->fheight = rec.getIntArg(1);
        } else {
            fglobalcommands.push_back(record);
        }
        return;
    case TTMFOpType::tmfNP:
        NewPage();
        return;
    case TTMFOpType::tmfEP:
        // Only closes the page for adding. Records that follow go to the global list until "NP" or
        // "SP" makes a page current.
        currentpage = nullptr;
        return;
    case TTMFOpType::tmfSP: {
        // Page numbers start at 1 within the document: with docStartPage 3, "SP 2" gives index 4.
        // The 64-bit sum keeps a very large number from overflowing before the range check.
        const qint64 index = qint64(docStartPage) + rec.getIntArg(0) - 1;
        if (index < 0 || index >= PageCount())
            throw ETmfError(0, 0, QStringLiteral("page %1 does not exist").arg(rec.getIntArg(0)));
        currentpage = pageList[static_cast<size_t>(index)].get();
        return;
    }
    // Properties are applied while reading and are not stored as records. Two names also change
    // the current page; the document value is set in either case, and NewPage hands its
    // "backgroundform" on to later pages.
    case TTMFOpType::tmfP: {
        const QString name = rec.getStringArg(0);
        const QString value = rec.getStringArg(1);
        if (currentpage && name.compare(QLatin1String("paperbin"), Qt::CaseInsensitive) == 0)
            currentpage->setproperty(QStringLiteral("paperbin"), value);
        SetDocumentProperty(name, value);
        if (currentpage && name.compare(QLatin1String("backgroundform"), Qt::CaseInsensitive) == 0)
            currentpage->setproperty(QStringLiteral("backgroundform"), value);
        return;
    }
    case TTMFOpType::tmfVC:
        // Remembered for NewPage, and the record is still stored below so that it takes effect in
        // its place during replay.
        fvarcolor = rec.getBoolArg(0);
        break;
    default:
        break;
    }
    if (currentpage)
        currentpage->addCommand(record);
    else
        fglobalcommands.push_back(record);
}

void TTmfRenderer::renderPage(int index) {
    if (index < 0 || index >= PageCount())
        return;
    pageList[static_cast<size_t>(index)]->render(*this);
}

// Two arguments make one point, so a command with six counts as three and one without arguments as
// none. After the first command that does not fit, all later ones are dropped, even small ones, so
// what remains is an unbroken beginning of the path. With one point left, a command of three sets
// cut to 3, and a following one of one point raises it to 4.
void TTmfRenderer::AddPathCommand(TPathCommands& path, int& points, int& cut, TPathCommand command) {
    const int added = static_cast<int>(command.fcmdargs.size() / 2);
    if (cut > 0 || points + added > MaxShapePoints) {
        cut += added;
        return;
    }
    points += added;
    path.push_back(std::move(command));
}

// Each record is logged once per page however often the page is drawn again; Reset forgets what
// was logged.
void TTmfRenderer::LogShapeCut(int points) {
    const std::pair<int, int> shape{FRenderingPage, FCurrentCommandIdx};
    if (FLoggedCuts.contains(shape)) return;
    FLoggedCuts.insert(shape);
    // The page is logged counting from 1.
    TQVLogger::Log(QStringLiteral("TMF_SHAPE_CUT"), {FRenderingPage + 1, points, MaxShapePoints});
}

// Three sources in rising priority: the page size, the orientation property taken over by the last
// NewPage, and the callback. A square page counts as portrait.
TPrinterOrientation TTmfRenderer::PageOrientation() const {
    TPrinterOrientation result = fpagesize.width() > fpagesize.height()
                                     ? TPrinterOrientation::poLandscape
                                     : TPrinterOrientation::poPortrait;
    if (FPrinterOrient.compare(QLatin1String("portrait"), Qt::CaseInsensitive) == 0)
        result = TPrinterOrientation::poPortrait;
    else if (FPrinterOrient.compare(QLatin1String("landscape"), Qt::CaseInsensitive) == 0)
        result = TPrinterOrientation::poLandscape;
    if (FOnGetPageOrientation) {
        // The size is cut to whole points by integer division: 595276 by 841890 thousandths gives
        // "595x841".
        const QString key =
            QStringLiteral("%1x%2").arg(fpagesize.width() / 1000).arg(fpagesize.height() / 1000);
        QString value;
        FOnGetPageOrientation(key, value);
        value = value.trimmed();
        // Any answer other than 0 or 1 leaves the orientation found so far.
        if (value == u"0")
            result = TPrinterOrientation::poPortrait;
        else if (value == u"1")
            result = TPrinterOrientation::poLandscape;
    }
    return result;
}

// ---- records ----

bool TTmfRecord::execute(TTmfRenderer& renderer) const {
    // May be null; the driver calls are then skipped, while path and gradient state in the
    // renderer still changes. The fixed indexes below rely on the argument order built by the
    // reader, and a mismatch throws.
    TTMFDriver* d = renderer.device();
    using O = TTMFOpType;
    switch (fcmdtype) {
    case O::tmfV:
    case O::tmfPC:
    case O::tmfP:
    case O::tmfDM:
    case O::tmfCH:
        return false;
    case O::tmfF:
    case O::tmfFx:
        // An empty font name leaves the current font in place. The size is the double at index 5
        // if present, otherwise the integer at index 3.
        if (d && !getStringArg(0).isEmpty())
            d->setfont(getStringArg(0), getBoolArg(1), getIntArg(2),
                       hasArg(5) ? getDblArg(5) : double(getIntArg(3)), getStringArg(4));
        break;
    case O::tmfT:
        if (d) d->drawtext(getIntArg(0), getIntArg(1), getStringArg(2));
        break;
    case O::tmfRT:
        if (d) d->drawrtext(getIntArg(0), getIntArg(1), getIntArg(2), getStringArg(3));
        break;
    case O::tmfCT:
        if (d) d->drawcomplextext(getIntArg(0), getIntArg(1), getIntArg(2), getStringArg(3));
        break;
    case O::tmfRCT:
        if (d)
            d->drawrcomplextext(getIntArg(0), getIntArg(1), getIntArg(2), getIntArg(3),
                                getStringArg(4));
        break;
    case O::tmfCTC:
        if (d) d->setcomplextextcontext(getBoolArg(0), getStringArg(1));
        break;
    case O::tmfDL:
        if (d) d->drawline(getIntArg(0), getIntArg(1), getIntArg(2), getIntArg(3), getIntArg(4));
        break;
    case O::tmfDR:
        if (d) d->drawrect(getIntArg(0), getIntArg(1), getIntArg(2), getIntArg(3), getIntArg(4));
        break;
    case O::tmfFR:
        if (d) d->fillrect(getIntArg(0), getIntArg(1), getIntArg(2), getIntArg(3));
        break;
    case O::tmfCR:
        if (d) d->cliprect(getIntArg(0), getIntArg(1), getIntArg(2), getIntArg(3));
        break;
    case O::tmfEO:
        if (d)
            d->drawexternalobject(getIntArg(0), getIntArg(1), getIntArg(2), getIntArg(3),
                                  getStringArg(4));
        break;
    case O::tmfTM:
        if (d)
            d->settransform(getDblArg(0), getDblArg(1), getDblArg(2), getDblArg(3), getDblArg(4),
                            getDblArg(5));
        break;
    case O::tmfPI:
        if (d) d->setprintignore(getBoolArg(0));
        break;
    case O::tmfDB:
        // The record holds the two integers before the three texts, while the driver takes them
        // last, so the indexes are not in rising order.
        if (d)
            d->drawbitmap(getIntArg(0), getIntArg(1), getIntArg(2), getIntArg(3), getStringArg(6),
                          getStringArg(7), getStringArg(8), getIntArg(4), getIntArg(5));
        break;
    case O::tmfFCR:
        if (d) d->setfillcolor(getByteArg(0), getByteArg(1), getByteArg(2));
        // A plain fill colour cancels a pending gradient; otherwise the next path would still be
        // filled with it.
        renderer.fCurrentGradientFill.typ = TGradientType::gt_none;
        break;
    case O::tmfFCG:
        if (d) d->setfillcolor(getByteArg(0));
        renderer.fCurrentGradientFill.typ = TGradientType::gt_none;
        break;
    case O::tmfTCR:
        if (d) d->setfontcolor(getByteArg(0), getByteArg(1), getByteArg(2));
        break;
    case O::tmfTCG:
        if (d) d->setfontcolor(getByteArg(0));
        break;
    case O::tmfLCR:
        if (d) d->setstrokecolor(getByteArg(0), getByteArg(1), getByteArg(2));
        break;
    case O::tmfLCG:
        if (d) d->setstrokecolor(getByteArg(0));
        break;
    case O::tmfVC:
        // Outside design mode the driver is told false, whatever the record says.
        if (d) d->setvarcolor(renderer.EDesignMode() && getBoolArg(0));
        break;
    case O::tmfPF:
        if (d) d->setpageformat(getIntArg(0), getIntArg(1));
        break;
    case O::tmfDP:
        if (d) {
            const std::vector<QPoint> pts = PointsOf(*this, renderer);
            // The line width is the last argument, behind all points. It is found from the
            // argument count, so it stays right when PointsOf has cut the list.
            d->drawpoly(pts, getIntArg(argCount() - 1));
        }
        break;
    case O::tmfFP:
        if (d) {
            const std::vector<QPoint> pts = PointsOf(*this, renderer);
            d->fillpoly(pts);
        }
        break;
    case O::tmfCP:
        if (d) {
            const std::vector<QPoint> pts = PointsOf(*this, renderer);
            d->clippoly(pts);
        }
        break;
    case O::tmfDPb:
        renderer.fCurrentPath.clear();
        // The counters must restart with the path, or points of the previous path would count
        // towards this one's limit.
        renderer.FCurrentPathPoints = renderer.FCurrentPathCut = 0;
        break;
    case O::tmfDPm:
    case O::tmfDPl:
    case O::tmfDPc:
    case O::tmfDPz: {
        const TPathOpType type = fcmdtype == O::tmfDPm   ? TPathOpType::svgMoveTo
                                 : fcmdtype == O::tmfDPl ? TPathOpType::svgLineTo
                                 : fcmdtype == O::tmfDPc ? TPathOpType::svgCurveTo
                                                         : TPathOpType::svgClosePath;
        renderer.AddPathCommand(renderer.fCurrentPath, renderer.FCurrentPathPoints, renderer.FCurrentPathCut,
                                PathCommandOf(*this, type));
        break;
    }
    case O::tmfDPf: {
        TPathAttributes& a = renderer.fCurrentPathAttributes;
        a.fill_flag = getBoolArg(0);
        a.stroke_flag = getBoolArg(1);
        a.even_odd = getBoolArg(2);
        a.strokewidth = getIntArg(3);
        a.line_cap = getIntArg(4);
        a.line_join = getIntArg(5);
        // Stored in hundredths: 400 becomes 4.0.
        a.miter_limit = getIntArg(6) / 100.0;
        // Logged only at the end of the path, when the full number of points is known: those kept
        // plus those dropped.
        if (renderer.FCurrentPathCut > 0)
            renderer.LogShapeCut(renderer.FCurrentPathPoints + renderer.FCurrentPathCut);
        if (d)
            d->drawpath(renderer.fCurrentPath, a, renderer.fCurrentGradientFill);
        // A gradient serves one path; the next one uses the plain fill colour unless a new
        // gradient record comes first. The path itself stays until "DPb" or the next page.
        renderer.fCurrentGradientFill.typ = TGradientType::gt_none;
        break;
    }
    case O::tmfCPb:
        renderer.FCurrentClipPath.clear();
        renderer.FCurrentClipPathPoints = renderer.FCurrentClipPathCut = 0;
        break;
    case O::tmfCPm:
    case O::tmfCPl:
    case O::tmfCPc:
    case O::tmfCPz: {
        const TPathOpType type = fcmdtype == O::tmfCPm   ? TPathOpType::svgMoveTo
                                 : fcmdtype == O::tmfCPl ? TPathOpType::svgLineTo
                                 : fcmdtype == O::tmfCPc ? TPathOpType::svgCurveTo
                                                         : TPathOpType::svgClosePath;
        renderer.AddPathCommand(renderer.FCurrentClipPath, renderer.FCurrentClipPathPoints,
                                renderer.FCurrentClipPathCut, PathCommandOf(*this, type));
        break;
    }
    case O::tmfCPf:
        if (renderer.FCurrentClipPathCut > 0)
            renderer.LogShapeCut(renderer.FCurrentClipPathPoints + renderer.FCurrentClipPathCut);
        if (d) d->makeclippath(renderer.FCurrentClipPath, getBoolArg(0));
        // Unlike a drawn path, the clip path is emptied as soon as the driver has received it, so
        // a new one starts from nothing even without "CPb".
        renderer.FCurrentClipPath.clear();
        renderer.FCurrentClipPathPoints = renderer.FCurrentClipPathCut = 0;
        break;
    case O::tmfCPr:
        if (d) d->removeclippath();
        break;
    case O::tmfFGl:
    case O::tmfFGr: {
        const bool linear = fcmdtype == O::tmfFGl;
        TSVGGradientFill& g = renderer.fCurrentGradientFill;
        // Starts from a fresh object so that no stops or coordinates of the previous gradient
        // remain.
        g = TSVGGradientFill();
        g.typ = linear ? TGradientType::gt_linear : TGradientType::gt_radial;
        // Only 1 selects user space, and any other value the bounding box. Likewise an unknown
        // spread value below falls back to padding.
        g.units = getIntArg(0) == 1 ? TGradientUnits::gu_userspace : TGradientUnits::gu_boundingbox;
        const int spread = getIntArg(1);
        g.spreadmethod = spread == 1   ? TSpreadMethod::sm_reflect
                         : spread == 2 ? TSpreadMethod::sm_repeat
                                       : TSpreadMethod::sm_pad;
        if (linear) {
            g.x1 = getIntArg(2);
            g.y1 = getIntArg(3);
            g.x2 = getIntArg(4);
            g.y2 = getIntArg(5);
            g.stops = StopsOf(*this, 6);
        } else {
            // The radius at index 4 moves the second point on by one, so the stop count is at 7
            // here and not at 6.
            g.x1 = getIntArg(2);
            g.y1 = getIntArg(3);
            g.r = getIntArg(4);
            g.x2 = getIntArg(5);
            g.y2 = getIntArg(6);
            g.stops = StopsOf(*this, 7);
        }
        break;
    }
    case O::tmfMI:
        // The texts are unescaped at replay, so the shared record keeps them as they were read.
        if (d)
            d->setmetainfo(UnescapeText(getStringArg(0), u'"'), UnescapeText(getStringArg(1), u'"'),
                           UnescapeText(getStringArg(2), u'"'));
        break;
    case O::tmfSVGbp:
        if (d) d->startsvgpath(getIntArg(0), getIntArg(1), getStringArg(2));
        break;
    case O::tmfSVGbg:
        if (d) d->startsvggroup(getIntArg(0), UnescapeText(getStringArg(1), u'"'));
        break;
    case O::tmfSVGep:
        if (d) d->endsvgpath();
        break;
    case O::tmfSVGeg:
        if (d) d->endsvggroup();
        break;
    // The renderer's addCommand handles the first five itself and does not store them; "PB" is
    // stored but draws nothing. Listing them without a default lets a compiler warn when a new
    // enumerator has no case.
    case O::tmfDS:
    case O::tmfDF:
    case O::tmfNP:
    case O::tmfEP:
    case O::tmfSP:
    case O::tmfPB:
        break;
    }
    return true;
}

} // namespace qv
