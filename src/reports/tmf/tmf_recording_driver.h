/*
 * Declares a driver whose output is a list of strings in call order instead of a picture. Once it
 * is given to a renderer through setOutputDevice, replaying a page makes TTmfRecord::execute call
 * these overrides. The results are public members read directly by the owner. No method here
 * empties Calls, so lines from several pages pile up until the owner clears the list.
 */
#pragma once

// A drawing driver that writes every operation down as one text line ("drawtext 0 0 \"a\""),
// for tests and for reading what a page description draws.

#include "reports/tmf/tmf_driver.h"

#include <QStringList>

namespace qv {

// The renderer keeps just a plain pointer to its driver, so an object of this class has to stay
// alive as long as pages are rendered into it.
class TTmfRecordingDriver : public TTMFDriver {
public:
    // One entry per call, with the operation name first and its arguments after it in a fixed
    // order.
    QStringList Calls;
    // The last path and gradient handed to drawpath.
    TPathCommands LastPath;
    // Its coordinates and stops appear only here, because the drawpath line shows no more than the
    // type.
    TSVGGradientFill LastGradient;
    // Belongs to the same drawpath call as LastPath and LastGradient; the three are replaced
    // together.
    TPathAttributes LastAttributes;

    void addfont(const QString& Filename, const QString& fontname, const QString& encoding,
                 bool embedded, bool subset) override;
    void setfont(const QString& fontname, bool italic, int weight, double fontsize,
                 const QString& encoding) override;
    void drawtext(int x, int y, const QString& txt) override;
    void drawrtext(int x, int y, int angle, const QString& txt) override;
    void drawcomplextext(int x, int y, int flags, const QString& txt) override;
    void drawrcomplextext(int x, int y, int flags, int angle, const QString& txt) override;
    // The context stays pending until the next drawcomplextext or drawrcomplextext, which records
    // it and clears it.
    void setcomplextextcontext(bool suffix, const QString& txt) override;
    void drawrect(int x, int y, int w, int h, int lw) override;
    void fillrect(int x, int y, int w, int h) override;
    void cliprect(int x, int y, int w, int h) override;
    void drawpoly(std::span<const QPoint> polypts, int lw) override;
    void fillpoly(std::span<const QPoint> polypts) override;
    void clippoly(std::span<const QPoint> polypts) override;
    void setfillcolor(std::uint8_t grayvalue) override;
    void setfillcolor(std::uint8_t red, std::uint8_t green, std::uint8_t blue) override;
    void setfillgradientlinear(TGradientUnits units, TSpreadMethod spread, int x1, int y1, int x2,
                               int y2, const std::vector<TGradientStops>& stops) override;
    void setfillgradientradial(TGradientUnits units, TSpreadMethod spread, int cx, int cy, int r,
                               int fx, int fy, const std::vector<TGradientStops>& stops) override;
    void setstrokecolor(std::uint8_t grayvalue) override;
    void setstrokecolor(std::uint8_t red, std::uint8_t green, std::uint8_t blue) override;
    void setfontcolor(std::uint8_t grayvalue) override;
    void setfontcolor(std::uint8_t red, std::uint8_t green, std::uint8_t blue) override;
    void setvarcolor(bool varcolor) override;
    void setprintignore(bool ignorewhenprinting) override;
    void drawline(int x1, int y1, int x2, int y2, int lw) override;
    void drawexternalobject(int x, int y, int w, int h, const QString& objectid) override;
    // Leaves size unchanged, so the caller must not expect real image dimensions from this driver.
    void preparebitmap(const QString& Partition, const QString& Language, const QString& Filename,
                       QSize& size) override;
    void drawbitmap(int x, int y, int w, int h, const QString& Partition, const QString& Language,
                    const QString& Filename, int p1, int p2) override;
    void settransform(double a, double b, double c, double d, double tx, double ty) override;
    void finish() override;
    void newpage() override;
    void closepage() override;
    void setpage(int pagenum) override;
    void setpageformat(int width, int height) override;
    void endpage() override;
    void startpage() override;
    void setmetainfo(const QString& id, const QString& title, const QString& desc) override;
    void startsvgpath(int cursor, int pointerevents, const QString& events) override;
    void startsvggroup(int cursor, const QString& events) override;
    void endsvgpath() override;
    void endsvggroup() override;
    void drawpath(const TPathCommands& pathcmds, const TPathAttributes& pathattributes,
                  const TSVGGradientFill& gradientfill) override;
    // Recorded in Calls only; the Last members keep describing the latest drawpath.
    void makeclippath(const TPathCommands& pathcmds, bool even_odd) override;
    void removeclippath() override;
    void calctextextents(TTmfTextRegion& txtregion) override;
    void DrawSelection(const QPainterPath& region) override;
    void DrawGPSelection(const QPainterPath& region) override;

private:
    // Text arguments have to be passed as QString to be quoted, and flags as bool to be written as
    // 1 or 0; other types are written as QVariant turns them into text.
    void Add(const QString& op, const QVariantList& args);
};

} // namespace qv
