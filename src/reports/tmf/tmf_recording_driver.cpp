/*
 * Records drawing calls as text: the overrides each append one line to Calls, and nothing is
 * painted. Calls with plain arguments go through Add, which quotes text and joins the parts with
 * spaces; those carrying points, gradient stops or a path format their own line with PointsText,
 * StopsText or PathText. Two kinds of state live beside the lines. The complex-text context set by
 * setcomplextextcontext is written by the next complex text draw and then cleared, and drawpath
 * keeps copies of its three arguments.
 */
#include "reports/tmf/tmf_recording_driver.h"

#include <QVariant>

namespace qv {

namespace {

// Backslashes are doubled before quotes are escaped; the other order would double the backslash
// just added in front of a quote. The text a"b\c comes out as "a\"b\\c", outer quotes included.
QString Quote(const QString& s) {
    QString out = s;
    out.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    return u'"' + out + u'"';
}

// Two points (0,0) and (10,5) give [0,0 10,5]; an empty span gives [].
QString PointsText(std::span<const QPoint> pts) {
    QStringList parts;
    for (const QPoint& p : pts)
        parts << QStringLiteral("%1,%2").arg(p.x()).arg(p.y());
    return u'[' + parts.join(u' ') + u']';
}

// The colour is padded to eight hexadecimal digits so that a zero alpha stays visible. A stop at
// offset 0.5 with colour 0x00ff8000 gives [0.5:00FF8000].
QString StopsText(const std::vector<TGradientStops>& stops) {
    QStringList parts;
    for (const TGradientStops& s : stops)
        parts << QStringLiteral("%1:%2").arg(s.offset).arg(s.argb, 8, 16, QChar(u'0')).toUpper();
    return u'[' + parts.join(u' ') + u']';
}

// The letter is picked by the numeric value of fcmdtype, so this table has to follow the order of
// TPathOpType, and a new enumerator there needs an entry here. A command lettered M with arguments
// 0 and 0, followed by one lettered Z without arguments, gives [M 0 0, Z].
QString PathText(const TPathCommands& cmds) {
    static const char* const names[] = {"M", "L", "C", "Z", "A"};
    QStringList parts;
    for (const TPathCommand& c : cmds) {
        QString p = QString::fromLatin1(names[static_cast<int>(c.fcmdtype)]);
        for (std::int32_t a : c.fcmdargs)
            p += u' ' + QString::number(a);
        parts << p;
    }
    return u'[' + parts.join(QStringLiteral(", ")) + u']';
}

} // namespace

// An empty argument list leaves just the operation name, without a trailing space. An empty text
// still shows as a pair of quotes, so the position of the arguments after it can be read off the
// line.
void TTmfRecordingDriver::Add(const QString& op, const QVariantList& args) {
    QString line = op;
    for (const QVariant& a : args) {
        line += u' ';
        // Booleans need their own branch because QVariant::toString() would write true or false
        // instead of 1 or 0. Numbers take the last branch, where a double of 12.0 reads as 12,
        // just like an integer.
        if (a.typeId() == QMetaType::QString)
            line += Quote(a.toString());
        else if (a.typeId() == QMetaType::Bool)
            line += a.toBool() ? u'1' : u'0';
        else
            line += a.toString();
    }
    Calls << line;
}

void TTmfRecordingDriver::addfont(const QString& f, const QString& n, const QString& e, bool em, bool s) {
    Add(QStringLiteral("addfont"), {f, n, e, em, s});
}
void TTmfRecordingDriver::setfont(const QString& n, bool i, int w, double size, const QString& e) {
    Add(QStringLiteral("setfont"), {n, i, w, size, e});
}
void TTmfRecordingDriver::drawtext(int x, int y, const QString& t) { Add(QStringLiteral("drawtext"), {x, y, t}); }
void TTmfRecordingDriver::drawrtext(int x, int y, int a, const QString& t) {
    Add(QStringLiteral("drawrtext"), {x, y, a, t});
}
// The pending prefix and suffix are written as the last two arguments and cleared only afterwards,
// so a context applies to a single draw and cannot leak into the next one.
void TTmfRecordingDriver::drawcomplextext(int x, int y, int f, const QString& t) {
    Add(QStringLiteral("drawcomplextext"), {x, y, f, t, fComplexTextPrefix, fComplexTextSuffix});
    fComplexTextPrefix.clear();
    fComplexTextSuffix.clear();
}
// Uses up the pending context in the same way as drawcomplextext; the angle stands between the
// flags and the text.
void TTmfRecordingDriver::drawrcomplextext(int x, int y, int f, int a, const QString& t) {
    Add(QStringLiteral("drawrcomplextext"), {x, y, f, a, t, fComplexTextPrefix, fComplexTextSuffix});
    fComplexTextPrefix.clear();
    fComplexTextSuffix.clear();
}
void TTmfRecordingDriver::setcomplextextcontext(bool suffix, const QString& t) {
    // The prefix and suffix belong to the base class, and this class only reads and clears them,
    // so without this call nothing here would fill them for the next complex text draw.
    TTMFDriver::setcomplextextcontext(suffix, t);
    Add(QStringLiteral("setcomplextextcontext"), {suffix, t});
}
void TTmfRecordingDriver::drawrect(int x, int y, int w, int h, int lw) {
    Add(QStringLiteral("drawrect"), {x, y, w, h, lw});
}
void TTmfRecordingDriver::fillrect(int x, int y, int w, int h) { Add(QStringLiteral("fillrect"), {x, y, w, h}); }
void TTmfRecordingDriver::cliprect(int x, int y, int w, int h) { Add(QStringLiteral("cliprect"), {x, y, w, h}); }
// Chained arg() calls replace the lowest placeholder left, so inserted text must not contain a
// percent sign; PointsText yields only numbers, commas, spaces and brackets. Two points and a
// width of 5 give drawpoly 2 [0,0 10,0] 5.
void TTmfRecordingDriver::drawpoly(std::span<const QPoint> p, int lw) {
    Calls << QStringLiteral("drawpoly %1 %2 %3").arg(p.size()).arg(PointsText(p)).arg(lw);
}
void TTmfRecordingDriver::fillpoly(std::span<const QPoint> p) {
    Calls << QStringLiteral("fillpoly %1 %2").arg(p.size()).arg(PointsText(p));
}
void TTmfRecordingDriver::clippoly(std::span<const QPoint> p) {
    Calls << QStringLiteral("clippoly %1 %2").arg(p.size()).arg(PointsText(p));
}
// Both overloads record the same name, so gray and colour are told apart by the number of values:
// setfillcolor 128 against setfillcolor 255 0 0.
void TTmfRecordingDriver::setfillcolor(std::uint8_t g) { Add(QStringLiteral("setfillcolor"), {int(g)}); }
void TTmfRecordingDriver::setfillcolor(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    Add(QStringLiteral("setfillcolor"), {int(r), int(g), int(b)});
}
// Units and spread are written as the numeric values of their enums, so reordering those enums
// changes the recorded lines.
void TTmfRecordingDriver::setfillgradientlinear(TGradientUnits u, TSpreadMethod s, int x1, int y1, int x2,
                                                int y2, const std::vector<TGradientStops>& st) {
    Calls << QStringLiteral("setfillgradientlinear %1 %2 %3 %4 %5 %6 %7")
                 .arg(int(u)).arg(int(s)).arg(x1).arg(y1).arg(x2).arg(y2).arg(StopsText(st));
}
void TTmfRecordingDriver::setfillgradientradial(TGradientUnits u, TSpreadMethod s, int cx, int cy, int r,
                                                int fx, int fy, const std::vector<TGradientStops>& st) {
    Calls << QStringLiteral("setfillgradientradial %1 %2 %3 %4 %5 %6 %7 %8")
                 .arg(int(u)).arg(int(s)).arg(cx).arg(cy).arg(r).arg(fx).arg(fy).arg(StopsText(st));
}
void TTmfRecordingDriver::setstrokecolor(std::uint8_t g) { Add(QStringLiteral("setstrokecolor"), {int(g)}); }
void TTmfRecordingDriver::setstrokecolor(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    Add(QStringLiteral("setstrokecolor"), {int(r), int(g), int(b)});
}
void TTmfRecordingDriver::setfontcolor(std::uint8_t g) { Add(QStringLiteral("setfontcolor"), {int(g)}); }
void TTmfRecordingDriver::setfontcolor(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    Add(QStringLiteral("setfontcolor"), {int(r), int(g), int(b)});
}
void TTmfRecordingDriver::setvarcolor(bool v) { Add(QStringLiteral("setvarcolor"), {v}); }
void TTmfRecordingDriver::setprintignore(bool v) { Add(QStringLiteral("setprintignore"), {v}); }
void TTmfRecordingDriver::drawline(int x1, int y1, int x2, int y2, int lw) {
    Add(QStringLiteral("drawline"), {x1, y1, x2, y2, lw});
}
void TTmfRecordingDriver::drawexternalobject(int x, int y, int w, int h, const QString& id) {
    Add(QStringLiteral("drawexternalobject"), {x, y, w, h, id});
}
// The size is left as the caller passed it, since no image is loaded here.
void TTmfRecordingDriver::preparebitmap(const QString& p, const QString& l, const QString& f, QSize&) {
    Add(QStringLiteral("preparebitmap"), {p, l, f});
}
void TTmfRecordingDriver::drawbitmap(int x, int y, int w, int h, const QString& p, const QString& l,
                                     const QString& f, int p1, int p2) {
    Add(QStringLiteral("drawbitmap"), {x, y, w, h, p, l, f, p1, p2});
}
void TTmfRecordingDriver::settransform(double a, double b, double c, double d, double tx, double ty) {
    Add(QStringLiteral("settransform"), {a, b, c, d, tx, ty});
}
void TTmfRecordingDriver::finish() { Add(QStringLiteral("finish"), {}); }
void TTmfRecordingDriver::newpage() { Add(QStringLiteral("newpage"), {}); }
void TTmfRecordingDriver::closepage() { Add(QStringLiteral("closepage"), {}); }
void TTmfRecordingDriver::setpage(int n) { Add(QStringLiteral("setpage"), {n}); }
void TTmfRecordingDriver::setpageformat(int w, int h) { Add(QStringLiteral("setpageformat"), {w, h}); }
void TTmfRecordingDriver::endpage() { Add(QStringLiteral("endpage"), {}); }
void TTmfRecordingDriver::startpage() { Add(QStringLiteral("startpage"), {}); }
void TTmfRecordingDriver::setmetainfo(const QString& id, const QString& t, const QString& d) {
    Add(QStringLiteral("setmetainfo"), {id, t, d});
}
void TTmfRecordingDriver::startsvgpath(int c, int pe, const QString& e) {
    Add(QStringLiteral("startsvgpath"), {c, pe, e});
}
void TTmfRecordingDriver::startsvggroup(int c, const QString& e) { Add(QStringLiteral("startsvggroup"), {c, e}); }
void TTmfRecordingDriver::endsvgpath() { Add(QStringLiteral("endsvgpath"), {}); }
void TTmfRecordingDriver::endsvggroup() { Add(QStringLiteral("endsvggroup"), {}); }
// The line names only the gradient's type, so the copies are the way to check its coordinates and
// stops. Each call overwrites all three.
void TTmfRecordingDriver::drawpath(const TPathCommands& cmds, const TPathAttributes& a,
                                   const TSVGGradientFill& g) {
    LastPath = cmds;
    LastAttributes = a;
    LastGradient = g;
    Calls << QStringLiteral("drawpath %1 fill=%2 stroke=%3 evenodd=%4 width=%5 cap=%6 join=%7 miter=%8 gradient=%9")
                 .arg(PathText(cmds)).arg(int(a.fill_flag)).arg(int(a.stroke_flag)).arg(int(a.even_odd))
                 .arg(a.strokewidth).arg(a.line_cap).arg(a.line_join).arg(a.miter_limit).arg(int(g.typ));
}
// LastPath is not touched, so it still holds the path of the latest drawpath after a clip has been
// set.
void TTmfRecordingDriver::makeclippath(const TPathCommands& cmds, bool eo) {
    Calls << QStringLiteral("makeclippath %1 %2").arg(PathText(cmds)).arg(int(eo));
}
void TTmfRecordingDriver::removeclippath() { Add(QStringLiteral("removeclippath"), {}); }
// The region is neither measured nor changed; only the fact of the call is recorded.
void TTmfRecordingDriver::calctextextents(TTmfTextRegion&) { Add(QStringLiteral("calctextextents"), {}); }
void TTmfRecordingDriver::DrawSelection(const QPainterPath&) { Add(QStringLiteral("DrawSelection"), {}); }
void TTmfRecordingDriver::DrawGPSelection(const QPainterPath&) { Add(QStringLiteral("DrawGPSelection"), {}); }

} // namespace qv
