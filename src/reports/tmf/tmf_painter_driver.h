#pragma once

// Draws page descriptions on any QPainter (screen, QImage, QPrinter, QPdfWriter). The painter's
// user unit is taken as one point: the caller (the page view) sets up the zoom and the device
// resolution before handing the painter over. Coordinates arrive in thousandths of a point.

#include "reports/tmf/tmf_driver.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QTransform>

#include <functional>
#include <optional>
#include <vector>

namespace qv {

class TSVGContextMap;
class TTmfTextRegion;

// Fonts by family, size and style, created once and kept for the program's life.
class TTmfFontCache {
public:
    static TTmfFontCache& Instance();
    // Weight 700 or more is bold. The family goes through the page description's name
    // stand-ins and the platform's font families.
    QFont GetFont(const QString& fontname, double size, bool italic, int boldweight);

private:
    QHash<QString, QFont> FFonts;
};

// Pictures of the image store by partition and name, loaded once and kept; a name with the
// prefix "EXT:" is kept under its own key. A missing file is not remembered.
class TTmfImageCache {
public:
    static TTmfImageCache& Instance();
    const QImage* GetImage(const QString& partname, const QString& imgname);
    int Count() const { return static_cast<int>(FImages.size()); }

private:
    QHash<QString, QImage> FImages;
};

class TTmfPainterDriver : public TTMFDriver {
public:
    // Draws an embedded plan object (by id) into a rectangle in points.
    using TRenderObject = std::function<void(QPainter&, const QRectF&, const QString& objectId)>;

    explicit TTmfPainterDriver(QPainter& painter);

    void SetPrinting(bool printing) { fprinting = printing; }
    void SetRenderObject(TRenderObject callback) { FRenderObject = std::move(callback); }
    // What draws plan objects for drivers that were given nothing of their own: the main window
    // installs its object rendering at start-up and removes it (an empty function) when it ends.
    static void SetDefaultRenderObject(TRenderObject callback);
    // Optional: a hit map and a list of text regions filled while drawing (not owned).
    void SetContextMap(TSVGContextMap* map) { FContextMap = map; }
    void SetTextRegions(std::vector<TTmfTextRegion>* regions) { FTextRegions = regions; }

    void addfont(const QString& Filename, const QString& fontname, const QString& encoding,
                 bool embedded, bool subset) override;
    void setfont(const QString& fontname, bool italic, int weight, double fontsize,
                 const QString& encoding) override;
    void drawtext(int x, int y, const QString& txt) override;
    void drawrtext(int x, int y, int angle, const QString& txt) override;
    void drawcomplextext(int x, int y, int flags, const QString& txt) override;
    void drawrcomplextext(int x, int y, int flags, int angle, const QString& txt) override;
    void drawrect(int x, int y, int w, int h, int lw) override;
    void fillrect(int x, int y, int w, int h) override;
    void cliprect(int x, int y, int w, int h) override;
    void drawpoly(std::span<const QPoint> polypts, int lw) override;
    void fillpoly(std::span<const QPoint> polypts) override;
    void clippoly(std::span<const QPoint> polypts) override;
    void setfillcolor(std::uint8_t grayvalue) override;
    void setfillcolor(std::uint8_t red, std::uint8_t green, std::uint8_t blue) override;
    void setfillgradientlinear(TGradientUnits, TSpreadMethod, int, int, int, int,
                               const std::vector<TGradientStops>&) override {}
    void setfillgradientradial(TGradientUnits, TSpreadMethod, int, int, int, int, int,
                               const std::vector<TGradientStops>&) override {}
    void setstrokecolor(std::uint8_t grayvalue) override;
    void setstrokecolor(std::uint8_t red, std::uint8_t green, std::uint8_t blue) override;
    void setfontcolor(std::uint8_t grayvalue) override;
    void setfontcolor(std::uint8_t red, std::uint8_t green, std::uint8_t blue) override;
    void setvarcolor(bool varcolor) override { fusevarcolor = varcolor; }
    void setprintignore(bool ignorewhenprinting) override {
        fignoreoutput = ignorewhenprinting && fprinting;
    }
    void drawline(int x1, int y1, int x2, int y2, int lw) override;
    void drawexternalobject(int x, int y, int w, int h, const QString& objectid) override;
    void preparebitmap(const QString&, const QString&, const QString&, QSize&) override {}
    void drawbitmap(int x, int y, int w, int h, const QString& Partition, const QString& Language,
                    const QString& Filename, int p1, int p2) override;
    void settransform(double a, double b, double c, double d, double tx, double ty) override;
    void finish() override {}
    void newpage() override {}
    void closepage() override {}
    void setpage(int pagenum) override { fCurrentPage = pagenum; }
    void setpageformat(int, int) override {}
    void endpage() override;
    void startpage() override;
    void setmetainfo(const QString& id, const QString& title, const QString& desc) override;
    void startsvgpath(int cursor, int pointerevents, const QString& events) override;
    void startsvggroup(int cursor, const QString& events) override;
    void endsvgpath() override;
    void endsvggroup() override;
    void drawpath(const TPathCommands& pathcmds, const TPathAttributes& pathattributes,
                  const TSVGGradientFill& gradientfill) override;
    void makeclippath(const TPathCommands& pathcmds, bool even_odd) override;
    void removeclippath() override;
    void calctextextents(TTmfTextRegion& txtregion) override;
    void DrawSelection(const QPainterPath&) override {}
    void DrawGPSelection(const QPainterPath&) override {}

    // Building blocks, shared with tests: a path in points, and the brush of a fill.
    static QPainterPath BuildPath(const TPathCommands& cmds, bool even_odd);
    QBrush FillBrush(const TSVGGradientFill& gradient) const;

private:
    QColor TextColour() const;
    QFont DeviceFont() const;
    void DrawTextAt(const QPointF& at, int angle, const QString& txt, bool complex, int flags);
    void AddTextRegion(const QPointF& at, int angle, const QString& txt);

    QPainter& FPainter;
    QColor fillcolor = Qt::black;
    QColor strokecolor = Qt::black;
    QColor textcolor = Qt::black;
    QFont fcurrentfont;
    bool FHasFont = false;
    double FFontSize = 10.0;
    // The device font of the current font, made again when the font or the resolution changes.
    mutable QFont FDeviceFont;
    mutable double FDeviceFontDpi = 0;
    std::optional<QTransform> fcurrenttransform;
    bool FHasClipPath = false;
    bool fusevarcolor = false;
    bool fignoreoutput = false;
    bool fprinting = false;
    int fCurrentPage = 0;
    TSVGMetaInfo FCurrentMetaInfo;
    TSVGContextMap* FContextMap = nullptr;
    std::vector<TTmfTextRegion>* FTextRegions = nullptr;
    TRenderObject FRenderObject;
    int FSavedStates = 0;
};

} // namespace qv
