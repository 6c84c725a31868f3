#pragma once

// The drawing driver: the whole vocabulary between the page renderer and an output. The
// renderer replays a page's records as calls of these operations; TTmfPainterDriver draws
// them on a QPainter, TTmfRecordingDriver writes them down for tests. Coordinates and lengths
// are integers in thousandths of a point, font sizes in points, angles in degrees
// counter-clockwise.

#include <QPainterPath>
#include <QPoint>
#include <QSize>
#include <QString>

#include <cstdint>
#include <span>
#include <vector>

namespace qv {

class TTmfRenderer;
class TSVGContextMap;
class TTmfTextRegion;

enum class TPathOpType { svgMoveTo, svgLineTo, svgCurveTo, svgClosePath, svgArcTo };

// One step of a path: move to / line to (x, y), curve to (x1, y1, x2, y2, x, y), close path
// (no arguments).
struct TPathCommand {
    TPathOpType fcmdtype = TPathOpType::svgMoveTo;
    std::vector<std::int32_t> fcmdargs;
    bool hasArg(int idx) const { return idx >= 0 && idx < static_cast<int>(fcmdargs.size()); }
    std::int32_t getIntArg(int idx) const { return fcmdargs.at(static_cast<size_t>(idx)); }
};
using TPathCommands = std::vector<TPathCommand>;

struct TPathAttributes {
    bool fill_flag = false;
    bool stroke_flag = false;
    bool even_odd = false;
    std::int32_t strokewidth = 0;
    std::int32_t line_join = 0;
    std::int32_t line_cap = 0;
    double miter_limit = 0.0;
};

enum class TGradientType { gt_none, gt_linear, gt_radial };
enum class TGradientUnits { gu_boundingbox, gu_userspace };
enum class TSpreadMethod { sm_pad, sm_reflect, sm_repeat };

struct TGradientStops {
    double offset = 0.0;    // 0.0 to 1.0
    std::uint32_t argb = 0; // alpha in the top byte
};

// The gradient pending for the next path. For a radial gradient x1, y1 hold the centre,
// x2, y2 the focal point and r the radius.
struct TSVGGradientFill {
    TGradientType typ = TGradientType::gt_none;
    std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0, r = 0;
    TSpreadMethod spreadmethod = TSpreadMethod::sm_pad;
    TGradientUnits units = TGradientUnits::gu_boundingbox;
    std::vector<TGradientStops> stops;
};

enum class TSVGCursors {
    svgcrInherited, svgcrAuto, svgcrCrosshair, svgcrDefault, svgcrPointer, svgcrMove,
    svgcrEresize, svgcrNEresize, svgcrNWresize, svgcrNresize, svgcrSEresize, svgcrSWresize,
    svgcrSresize, svgcrWresize, svgcrText, svgcrWait, svgcrHelp
};
enum class TSVGPointerEvents {
    peInherited, peVisiblePainted, peVisibleFill, peVisibleStroke, peVisible, pePainted, peFill,
    peStroke, peAll, peNone
};

struct TSVGMetaInfo {
    QString FId, FTitle, FDesc;
    TSVGCursors FCursor = TSVGCursors::svgcrInherited;
    TSVGPointerEvents FPointerEvents = TSVGPointerEvents::peInherited;
    QString FOnClick, FOnMouseDown, FOnMouseUp, FOnMouseOver, FOnMouseOut;
};

// Empties the texts and sets cursor and pointer events to inherited.
void ClearSvgMetaInfo(TSVGMetaInfo& info);
// Reads "onclick=\"…\"" … "onmouseout=\"…\"" lines of events into info ("\s" in a value stands
// for a double quote); other lines are ignored, a later line replaces an earlier one.
void ParseSvgEventHandlers(TSVGMetaInfo& info, const QString& events);

class TTMFDriver {
public:
    virtual ~TTMFDriver() = default;
    TTMFDriver() = default;
    TTMFDriver(const TTMFDriver&) = delete;
    TTMFDriver& operator=(const TTMFDriver&) = delete;

    void setRenderer(TTmfRenderer* renderer) { frenderer = renderer; }
    TTmfRenderer* renderer() const { return frenderer; }

    virtual void addfont(const QString& Filename, const QString& fontname, const QString& encoding,
                         bool embedded, bool subset) = 0;
    virtual void setfont(const QString& fontname, bool italic, int weight, double fontsize,
                         const QString& encoding) = 0;
    virtual void drawtext(int x, int y, const QString& txt) = 0;
    virtual void drawrtext(int x, int y, int angle, const QString& txt) = 0;
    virtual void drawcomplextext(int x, int y, int flags, const QString& txt) = 0;
    virtual void drawrcomplextext(int x, int y, int flags, int angle, const QString& txt) = 0;
    // Keeps txt as the text that follows (suffix) or precedes the next complex text.
    virtual void setcomplextextcontext(bool suffix, const QString& txt) {
        (suffix ? fComplexTextSuffix : fComplexTextPrefix) = txt;
    }
    virtual void drawrect(int x, int y, int w, int h, int lw) = 0;
    virtual void fillrect(int x, int y, int w, int h) = 0;
    virtual void cliprect(int x, int y, int w, int h) = 0;
    // Every point of polypts is used (a record carries as many points as it names).
    virtual void drawpoly(std::span<const QPoint> polypts, int lw) = 0;
    virtual void fillpoly(std::span<const QPoint> polypts) = 0;
    virtual void clippoly(std::span<const QPoint> polypts) = 0;
    virtual void setfillcolor(std::uint8_t grayvalue) = 0;
    virtual void setfillcolor(std::uint8_t red, std::uint8_t green, std::uint8_t blue) = 0;
    virtual void setfillgradientlinear(TGradientUnits units, TSpreadMethod spread, int x1, int y1,
                                       int x2, int y2, const std::vector<TGradientStops>& stops) = 0;
    virtual void setfillgradientradial(TGradientUnits units, TSpreadMethod spread, int cx, int cy,
                                       int r, int fx, int fy,
                                       const std::vector<TGradientStops>& stops) = 0;
    virtual void setstrokecolor(std::uint8_t grayvalue) = 0;
    virtual void setstrokecolor(std::uint8_t red, std::uint8_t green, std::uint8_t blue) = 0;
    virtual void setfontcolor(std::uint8_t grayvalue) = 0;
    virtual void setfontcolor(std::uint8_t red, std::uint8_t green, std::uint8_t blue) = 0;
    virtual void setvarcolor(bool varcolor) = 0;
    virtual void setprintignore(bool ignorewhenprinting) = 0;
    virtual void drawline(int x1, int y1, int x2, int y2, int lw) = 0;
    virtual void drawexternalobject(int x, int y, int w, int h, const QString& objectid) = 0;
    virtual void preparebitmap(const QString& Partition, const QString& Language,
                               const QString& Filename, QSize& size) = 0;
    virtual void drawbitmap(int x, int y, int w, int h, const QString& Partition,
                            const QString& Language, const QString& Filename, int p1, int p2) = 0;
    virtual void settransform(double a, double b, double c, double d, double tx, double ty) = 0;
    virtual void finish() = 0;
    virtual void newpage() = 0;
    virtual void closepage() = 0;
    virtual void setpage(int pagenum) = 0;
    virtual void setpageformat(int width, int height) = 0;
    virtual void endpage() = 0;
    virtual void startpage() = 0;
    virtual void setmetainfo(const QString& id, const QString& title, const QString& desc) = 0;
    virtual void startsvgpath(int cursor, int pointerevents, const QString& events) = 0;
    virtual void startsvggroup(int cursor, const QString& events) = 0;
    virtual void endsvgpath() = 0;
    virtual void endsvggroup() = 0;
    virtual void drawpath(const TPathCommands& pathcmds, const TPathAttributes& pathattributes,
                          const TSVGGradientFill& gradientfill) = 0;
    virtual void makeclippath(const TPathCommands& pathcmds, bool even_odd) = 0;
    virtual void removeclippath() = 0;
    virtual void calctextextents(TTmfTextRegion& txtregion) = 0;
    // Selection drawing: the outline of the selected text, in points (the
    // page view draws no selection).
    virtual void DrawSelection(const QPainterPath& region) = 0;
    virtual void DrawGPSelection(const QPainterPath& region) = 0;

protected:
    TTmfRenderer* frenderer = nullptr;
    QString fComplexTextPrefix;
    QString fComplexTextSuffix;
};

} // namespace qv
