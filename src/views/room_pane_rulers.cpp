// The rulers of the room pane: ticks of a tenth of the unit, longer every fifth and tenth tick,
// whole units as labels, thinned out at low zoom; help lines are pulled out of them.

#include "views/room_pane.h"

#include "shell/window_shell.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <cmath>

namespace qv {

namespace {

// One tick in plan units for the unit; units without a ruler of their own use centimetres for
// metric units and a tenth of an inch for inches, pixels tick every 10 plan units.
double RulerTick(TQVUnit unit, float s) {
    // Seat and pixel ticks ignore s, the others grow with it: at s = 2 a foot ruler ticks every
    // 6.096 plan units.
    switch (unit) {
    case qvUnitFoot:
        return s * 3.048;
    case qvUnitYard:
        return s * 9.144;
    case qvUnitSeat:
        return 6.0;
    case qvUnitInch:
        return s * 0.254;
    case qvUnitMillimeter:
        return s * 0.1;
    case qvUnitCentimeter:
        return s * 1.0;
    case qvUnitPixel:
        return 10.0;
    default:
        return s * 10.0;
    }
}

} // namespace

// Counts ticks from the plan's origin and places each at origin + i * step. With a tick of 10 plan
// units at zoom 50, step is 5 pixels: every fifth tick is drawn, 25 pixels apart, and tick 50 is
// labelled 5.
void PaintRoomRuler(QPainter& g, Qt::Orientation orientation, TQVUnit unit, int length, qint32 zoom,
                    int scrollPos, float seatScale, int dpi) {
    if (zoom <= 0 || length <= 0) return;
    const double z = zoom / 100.0;
    const double tick = RulerTick(unit, seatScale > 0 ? seatScale : 1.0f);
    const double step = tick * z;
    if (step <= 0) return;
    const bool horz = orientation == Qt::Horizontal;
    // Tick 0 sits 0.3 mm inside the edge, about 1 pixel at 96 dpi, and moves out of the strip as
    // the view scrolls.
    const double origin = dpi * 0.3 / 25.4 - scrollPos;
    // The extras add up, since a tenth tick is a fifth one too: on the horizontal strip 8, 12 and
    // 16 pixels. The two zoom steps below build on each other, the second relying on extra5 being
    // 0 already.
    int every = 1, extra5 = 4, extra10 = 4, labelEvery = z >= 1.0 ? 10 : 20, extraBig = 0, bigEvery = 0;
    if (z <= 0.5) {
        every = 5;
        extra5 = 0;
        extra10 = 8;
        labelEvery = 50;
    }
    if (z <= 0.25) {
        every = 10;
        extra10 = 0;
        extraBig = 8;
        bigEvery = 50;
        labelEvery = 100;
    }
    const int base = horz ? 8 : 5;
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(11);
    g.setFont(font);
    g.setPen(Qt::black);
    const QFontMetrics fm(font);
    const qint64 last = std::llround((scrollPos + length) / step);
    for (qint64 i = 0; i <= last; ++i) {
        if (i % every != 0) continue;
        const int at = int(std::lround(origin + i * step));
        // Ticks up to 40 pixels outside are still drawn, because a label reaches beyond its tick
        // and would otherwise vanish as soon as the tick scrolls off.
        if (at < -40 || at > length + 40) continue;
        int len = base;
        if (i % 5 == 0) len += extra5;
        if (i % 10 == 0) len += extra10;
        if (bigEvery > 0 && i % bigEvery == 0) len += extraBig;
        if (horz) g.drawLine(at, 0, at, len);
        else g.drawLine(0, at, len, at);
        if (i % labelEvery != 0) continue;
        // Each labelEvery is a multiple of 10, so the division leaves no remainder.
        const qint64 units = i / 10;
        if (horz) {
            const int baseline = 18 + fm.ascent() / 2 - 1;
            if (units == 0) {
                const QString t = QStringLiteral("0");
                // The zero ends 9 pixels right of its tick; centred on it, it would be cut off by
                // the edge.
                g.drawText(at + 9 - fm.horizontalAdvance(t), baseline, t);
            } else {
                // The number straddles its tick: for 12 the 2 starts just right of the line and
                // the 1 ends there.
                const QString lastDigit = QString::number(units % 10);
                g.drawText(at + 1, baseline, lastDigit);
                if (units / 10 != 0) {
                    const QString lead = QString::number(units / 10);
                    g.drawText(at + 1 - fm.horizontalAdvance(lead), baseline, lead);
                }
            }
        } else {
            g.drawText(12, at + 8 + fm.ascent() / 2 - 1, QString::number(units));
        }
    }
}

TRoomRuler::TRoomRuler(IQVRulerHost* pane, Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent), FPane(pane), FOrientation(orientation) {
    setAutoFillBackground(true);
    setObjectName(orientation == Qt::Horizontal ? QStringLiteral("HorzRuler") : QStringLiteral("VertRuler"));
}

// Scroll position, zoom and unit are read anew on every paint, so a change of them needs only a
// repaint.
void TRoomRuler::paintEvent(QPaintEvent*) {
    QPainter g(this);
    g.fillRect(rect(), palette().color(QPalette::Window));
    QScrollArea* box = FPane->RulerScrollBox();
    const bool horz = FOrientation == Qt::Horizontal;
    const int scroll = box ? (horz ? box->horizontalScrollBar()->value() : box->verticalScrollBar()->value()) : 0;
    // The plan area starts at the strip's own edge in both directions.
    IQVWindowShell* main = WindowShell();
    PaintRoomRuler(g, FOrientation, FPane->RulerUnit(), horz ? width() : height(), FPane->ZoomFactor(), scroll,
                   main ? main->GetSeatScaleFactor() : 1.0f, logicalDpiX());
}

void TRoomRuler::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) FPane->RulerPressed(FOrientation);
}

void TRoomRuler::mouseMoveEvent(QMouseEvent* event) {
    // Global coordinates, as a drag leaves the strip while Qt goes on sending its moves here.
    FPane->RulerMoved(FOrientation, event->globalPosition().toPoint());
}

void TRoomRuler::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) FPane->RulerReleased(FOrientation);
}

} // namespace qv
