/*
 * Turns a paged device's layout into millimetres. Margins and paper size arrive in points and are
 * rounded to device pixels first, while the printable width and height come from the device in
 * pixels already. Every check runs before the first output is assigned, so a raised ERangeError
 * leaves the caller's variables untouched.
 */
#include "foundation/printer_page.h"

#include "foundation/errors.h"

#include <QPageLayout>
#include <QPagedPaintDevice>

#include <cmath>

namespace qv {

namespace {

// A device value in pixels; devices report whole pixels.
int DevicePixels(double points, int dpi) {
    // 595 points at 600 dpi give 4958.33, so 4958 pixels, which ToMM turns into about 209.89 mm.
    const double px = std::round(points * dpi / 72.0);
    // NaN or a double outside the int range must not reach the cast, whose result would be
    // undefined.
    if (!std::isfinite(px) || px < 0 || px > 2147483647.0)
        throw ERangeError(QStringLiteral("Printer value out of range"));
    return static_cast<int>(px);
}

int NonNegative(int v) {
    if (v < 0) throw ERangeError(QStringLiteral("Printer value out of range"));
    return v;
}

float ToMM(int pixels, int dpi) {
    return static_cast<float>(pixels / (dpi / 25.4));
}

} // namespace

bool GetPrinterPageMM(const QPagedPaintDevice& printer, TGPRectF& printable, QSizeF& paper,
                      bool& monochrome, TPoint& dpi) {
    const int dpiX = printer.logicalDpiX();
    const int dpiY = printer.logicalDpiY();
    if (dpiX <= 0 || dpiY <= 0)
        throw ERangeError(QStringLiteral("Printer resolution out of range"));
    const QPageLayout layout = printer.pageLayout();
    const QRectF full = layout.fullRectPoints();
    const QRectF paint = layout.paintRectPoints();
    const int offsetX = DevicePixels(paint.left(), dpiX);
    const int offsetY = DevicePixels(paint.top(), dpiY);
    const int width = NonNegative(printer.width());
    const int height = NonNegative(printer.height());
    const int paperWidth = DevicePixels(full.width(), dpiX);
    const int paperHeight = DevicePixels(full.height(), dpiY);
    printable = {ToMM(offsetX, dpiX), ToMM(offsetY, dpiY), ToMM(width, dpiX), ToMM(height, dpiY)};
    paper = QSizeF(ToMM(paperWidth, dpiX), ToMM(paperHeight, dpiY));
    dpi = {dpiX, dpiY};
    monochrome = printer.colorCount() == 2;
    return true;
}

} // namespace qv
