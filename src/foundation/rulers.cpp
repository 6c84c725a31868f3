/*
 * Draws rulers onto a painter in three stages. A scale is picked for the unit and zoom, the
 * visible range is walked tick by tick, and each tick gets its length and perhaps a number from
 * that scale. Positions are counted in whole base steps and become pixels only when drawn, so
 * rounding does not build up along the ruler. Both public functions share one routine and differ
 * only in the axis.
 */
#include "foundation/rulers.h"

#include "foundation/checked.h"
#include "foundation/drawing_helpers.h"
#include "foundation/graphics_resources.h"

#include <QPaintDevice>
#include <QPainter>

#include <algorithm>

namespace qv {

namespace {

// Ticks and numbers of a ruler at one zoom, in base steps (millimetres, or thousandths of an
// inch). A tick is 4 pixels long plus each extra whose interval divides its step.
struct TRulerScale {
    int TickEvery;
    int Extra1Every, Extra1;
    int Extra2Every, Extra2;
    int Extra3Every, Extra3;
    int NumberEvery;
    int StepsPerNumber; // steps per unit of the numbers written
};

// Each row's NumberEvery is a multiple of both TickEvery and StepsPerNumber, so every number falls
// on a tick and divides evenly. Keep this when changing a row.
TRulerScale ScaleFor(TQVUnit unit, double z) {
    if (unit == qvUnitInch) {
        if (z > 0.5) return {125, 1000, 2, 250, 4, 500, 2, 1000, 1000};
        if (z > 0.4) return {250, 1000, 2, 250, 4, 500, 2, 1000, 1000};
        if (z > 0.25) return {250, 1000, 2, 250, 4, 500, 2, 2000, 1000};
        return {500, 1000, 2, 500, 0, 500, 3, 5000, 1000};
    }
    if (unit != qvUnitCentimeter || z >= 1) return {1, 10, 3, 1, 2, 5, 5, 10, 10};
    if (z > 0.5) return {1, 10, 3, 1, 2, 5, 5, 20, 10};
    if (z > 0.25) return {5, 10, 6, 1, 4, 5, 0, 50, 10};
    return {10, 10, 6, 50, 4, 5, 0, 100, 10};
}

// The extras add up: in centimetres at full zoom a plain millimetre is 4 + 2 = 6 pixels, the fifth
// 11 and the tenth 14. An unused extra has length 0 but still needs a nonzero interval, because it
// is a divisor here.
int TickLength(const TRulerScale& s, qint64 i) {
    int len = 4;
    if (i % s.Extra1Every == 0) len += s.Extra1;
    if (i % s.Extra2Every == 0) len += s.Extra2;
    if (i % s.Extra3Every == 0) len += s.Extra3;
    return len;
}

void DrawRuler(bool horizontal, TQVUnit unit, QPainter& canvas, int length, int zoom,
               int scrollPos) {
    // A zoom of 0 would make stepPixels 0, which is a divisor below and the loop's only progress.
    if (zoom <= 0 || !canvas.device()) return;
    const double dpi = horizontal ? canvas.device()->logicalDpiX() : canvas.device()->logicalDpiY();
    const double z = zoom / 100.0;
    const double stepPixels = unit == qvUnitInch ? dpi / 1000.0 * z : dpi / 25.4 * z;
    const double extent = double(CheckedAdd(length, scrollPos));
    const TRulerScale scale = ScaleFor(unit, z);

    canvas.save();
    const double shift = dpi * 0.3 / 25.4 - scrollPos;
    canvas.translate(horizontal ? shift : 0.0, horizontal ? 0.0 : shift);
    canvas.setPen(*GPBlackPen);
    // Steps scrolled well out of sight are skipped; the margin covers the widest number.
    constexpr double HiddenMargin = 64;
    // Rounded down to a tick: with inches at 96 dpi, zoom 100 and scrollPos 500, 436 / 0.096 gives
    // step 4541, which becomes 4500.
    qint64 first = qint64(std::max(0.0, scrollPos - HiddenMargin) / stepPixels);
    first -= first % scale.TickEvery;
    for (qint64 i = first; i * stepPixels <= extent; i += scale.TickEvery) {
        const double p = i * stepPixels;
        const int tick = TickLength(scale, i);
        if (horizontal)
            canvas.drawLine(QPointF(p, 0), QPointF(p, tick));
        else
            canvas.drawLine(QPointF(0, p), QPointF(tick, p));
        if (i % scale.NumberEvery != 0) continue;
        const qint64 n = i / scale.StepsPerNumber;
        if (!horizontal) {
            DrawString(canvas, QString::number(n), *GPArial11Font, *GPBlackBrush,
                       QPointF(12, p + 8), *GPLeftFormat);
        } else if (i == 0) {
            DrawString(canvas, QStringLiteral("0"), *GPArial11Font, *GPBlackBrush,
                       QPointF(p + 9, 18), *GPRightFormat);
        } else {
            // The tick runs between the last two digits.
            if (n / 10 != 0)
                DrawString(canvas, QString::number(n / 10), *GPArial11Font, *GPBlackBrush,
                           QPointF(p + 1, 18), *GPRightFormat);
            // For 12, the "1" ends left of the tick and the "2" starts right of it.
            DrawString(canvas, QString::number(n % 10), *GPArial11Font, *GPBlackBrush,
                       QPointF(p + 1, 18), *GPLeftFormat);
        }
    }
    canvas.restore();
}

} // namespace

void DrawHorizontalRuler(TQVUnit unit, QPainter& canvas, int length, int zoom, int scrollPos) {
    DrawRuler(true, unit, canvas, length, zoom, scrollPos);
}

void DrawVerticalRuler(TQVUnit unit, QPainter& canvas, int length, int zoom, int scrollPos) {
    DrawRuler(false, unit, canvas, length, zoom, scrollPos);
}

} // namespace qv
