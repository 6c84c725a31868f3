// Draws the action pictures of images/actions (name.png 16, name_L.png 24 pixels) in one style:
// a rounded tile with a soft gradient and a white symbol. Not part of the build; run once
// after changing a picture:
//   g++ -std=c++20 -fPIC scripts/make_action_images.cpp -o /tmp/make_action_images \
//       $(pkg-config --cflags --libs Qt6Gui)
//   QT_QPA_PLATFORM=offscreen /tmp/make_action_images images/actions
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>
#include <functional>

// Symbols are drawn on a 24 x 24 canvas; the 16-pixel pictures are drawn at scale.
using Symbol = std::function<void(QPainter&)>;

// Paints the background that the symbol is then drawn on. The outline's 1-unit pen is centred on
// the 1.5 to 22.5 rectangle, so it covers 1 to 23 and leaves a margin of one unit. The gradient
// brush and the outline pen stay set on the painter, so a symbol starts with them unless it sets
// its own.
static void tile(QPainter& p, QColor base) {
    QLinearGradient g(0, 1, 0, 23);
    g.setColorAt(0, base.lighter(135));
    g.setColorAt(1, base.darker(115));
    p.setPen(QPen(base.darker(150), 1));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(1.5, 1.5, 21, 21), 4.5, 4.5);
}

static void exitSymbol(QPainter& p) {
    // a door frame with an arrow leaving it
    p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // drawPath fills an open path as if it were closed, so a shape meant as strokes only needs
    // NoBrush first.
    p.setBrush(Qt::NoBrush);
    QPainterPath door;
    door.moveTo(12, 6);
    door.lineTo(6.5, 6);
    door.lineTo(6.5, 18);
    door.lineTo(12, 18);
    p.drawPath(door);
    p.drawLine(QPointF(10, 12), QPointF(18, 12));
    QPainterPath head;
    head.moveTo(15, 8.5);
    head.lineTo(18.5, 12);
    head.lineTo(15, 15.5);
    p.drawPath(head);
}

static void consoleSymbol(QPainter& p) {
    // a page of text lines with a prompt
    p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath prompt;
    prompt.moveTo(6, 7.5);
    prompt.lineTo(9.5, 10.5);
    prompt.lineTo(6, 13.5);
    // The tile's gradient is still the brush here. The area inside the prompt is filled with it,
    // in the same canvas coordinates as the tile, and so does not stand out.
    p.drawPath(prompt);
    p.drawLine(QPointF(12, 13.5), QPointF(18, 13.5));
    p.setPen(QPen(QColor(255, 255, 255, 200), 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(6, 17.5), QPointF(18, 17.5));
}

static void languageSymbol(QPainter& p) {
    // a globe
    p.setPen(QPen(Qt::white, 1.7));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(12, 12), 7, 7);
    p.drawEllipse(QPointF(12, 12), 3, 7);
    p.drawLine(QPointF(5, 12), QPointF(19, 12));
}


// ---- Shared strokes of the symbols ----

static QPen whitePen(qreal width) {
    return QPen(Qt::white, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Draws the points joined by lines with the current pen and brush; closed joins the last to the
// first.
static void polyline(QPainter& p, std::initializer_list<QPointF> points, bool closed) {
    // The first point needs moveTo, or the path would start with a line from the origin; the
    // element count is zero only for that point. With closed false the outline stays open, but a
    // set brush still fills the shape, so callers that want strokes set NoBrush.
    QPainterPath path;
    for (const QPointF& pt : points) {
        if (path.elementCount() == 0)
            path.moveTo(pt);
        else
            path.lineTo(pt);
    }
    if (closed) path.closeSubpath();
    p.drawPath(path);
}

// A person: head and shoulders, centred at x, with the head's centre at y.
static void person(QPainter& p, qreal x, qreal y, qreal s = 1.0) {
    // All offsets are multiplied by s, so the figure scales about the head's centre, not its own
    // middle. Shoulders are 10 * s wide and end at y + 9 * s: with y = 8 and s = 1.1 the figure
    // ends at 17.9. The pen is left off; a caller that goes on with strokes must set one.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(x, y), 2.6 * s, 2.6 * s);
    QPainterPath body;
    body.moveTo(x - 5 * s, y + 9 * s);
    // Both control points lie at y + 3.5 * s, so the curve peaks at y + 4.875 * s. The head ends
    // at y + 2.6 * s, which leaves a gap of tile between head and shoulders.
    body.cubicTo(x - 5 * s, y + 3.5 * s, x + 5 * s, y + 3.5 * s, x + 5 * s, y + 9 * s);
    body.closeSubpath();
    p.drawPath(body);
}

// A small plus or minus in the upper right corner, on a dark disc so it reads on any symbol.
static void badge(QPainter& p, QColor base, bool plus) {
    // Call it after the symbol, since the disc has to cover what lies under it. base repeats by
    // hand the tile colour from the table in main; when that colour changes, the caller's must
    // change with it.
    p.setPen(QPen(Qt::white, 1.2));
    p.setBrush(base.darker(135));
    p.drawEllipse(QPointF(17.5, 6.5), 4.2, 4.2);
    p.setPen(whitePen(1.8));
    p.drawLine(QPointF(15.3, 6.5), QPointF(19.7, 6.5));
    if (plus) p.drawLine(QPointF(17.5, 4.3), QPointF(17.5, 8.7));
}

static void arrow(QPainter& p, QPointF from, QPointF to) {
    p.setPen(whitePen(2.0));
    p.setBrush(Qt::NoBrush);
    p.drawLine(from, to);
    // The line runs back from the tip, so its angle points along the shaft and the two barbs open
    // 40 degrees to either side. For an arrow from (4, 16) to (10, 16) the angle is 180; the
    // barbs, 3.6 long, end near (7.2, 18.3) and (7.2, 13.7). from and to must differ, or there is
    // no direction.
    const QLineF line(to, from);
    QLineF a = line;
    a.setLength(3.6);
    a.setAngle(line.angle() + 40);
    QLineF b = line;
    b.setLength(3.6);
    b.setAngle(line.angle() - 40);
    p.drawLine(a);
    p.drawLine(b);
}

// A round table with four chairs.
static void roundTable(QPainter& p, qreal x, qreal y, qreal r) {
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(x, y), r, r);
    // Chairs of radius 1.5 centred 2.6 outside the edge leave a gap of 1.1 to the table. The whole
    // symbol reaches r + 4.1 from the centre: with r = 4 at 12 it spans 3.9 to 20.1.
    const qreal d = r + 2.6;
    for (QPointF c : {QPointF(x - d, y), QPointF(x + d, y), QPointF(x, y - d), QPointF(x, y + d)})
        p.drawEllipse(c, 1.5, 1.5);
}

// The walls of a room seen from above, open for a door at the lower left.
static void floorPlan(QPainter& p) {
    p.setPen(whitePen(2.0));
    p.setBrush(Qt::NoBrush);
    // Closing this would draw a diagonal from (5.5, 13) to (9, 18.5) across the gap for the door.
    polyline(p, {{9, 18.5}, {18.5, 18.5}, {18.5, 5.5}, {5.5, 5.5}, {5.5, 13}}, false);
}

static void page(QPainter& p) {
    p.setPen(whitePen(1.8));
    p.setBrush(Qt::NoBrush);
    // The closing line from (17, 8) back to (14, 5) is the cut corner of the sheet.
    polyline(p, {{14, 5}, {7, 5}, {7, 19}, {17, 19}, {17, 8}}, true);
}

static void cloud(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    QPainterPath c;
    c.addEllipse(QPointF(9, 8.5), 3.2, 3.2);
    c.addEllipse(QPointF(13.5, 7.2), 3.9, 3.9);
    c.addRoundedRect(QRectF(5.6, 7.6, 13, 4.0), 2.0, 2.0);
    // The three shapes overlap. Under the default odd-even rule the overlaps could become holes,
    // so the winding rule has to be set before simplified(), which merges them into one outline.
    c.setFillRule(Qt::WindingFill);
    p.drawPath(c.simplified());
}

static void magnifier(QPainter& p, qreal x, qreal y, qreal r) {
    p.setPen(whitePen(2.0));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(x, y), r, r);
    p.setPen(whitePen(2.8));
    // On the 45-degree diagonal 0.72 * r in x and y is about 1.02 * r from the centre, so the
    // handle starts on the rim. With r = 4.6 at 10.5 it runs from about 13.8 to 18.55 in both
    // directions.
    p.drawLine(QPointF(x + r * 0.72, y + r * 0.72), QPointF(x + r * 1.75, y + r * 1.75));
}

// x and y are the top of the back, which runs down 10 units and serves as the rear leg as well;
// seat and front leg extend 6 units to the right. The symbol therefore takes x to x + 6.
static void chair(QPainter& p, qreal x, qreal y) {
    p.setPen(whitePen(2.0));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(x, y), QPointF(x, y + 10));
    polyline(p, {{x, y + 6}, {x + 6, y + 6}, {x + 6, y + 10}}, false);
}

static void printer(QPainter& p) {
    p.setPen(whitePen(1.8));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(8.5, 5, 7, 4));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(5, 9, 14, 7), 1.5, 1.5);
    p.setPen(whitePen(1.6));
    // The sheet starts at 13.5 while the white body goes down to 16. The translucent black darkens
    // that overlap, so the sheet can be told from the body; it must be drawn after it.
    p.setBrush(QColor(0, 0, 0, 60));
    p.drawRect(QRectF(8.5, 13.5, 7, 5));
}

static void envelope(QPainter& p) {
    p.setPen(whitePen(1.8));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(5, 7, 14, 10));
    polyline(p, {{5, 7}, {12, 12.5}, {19, 7}}, false);
}

static void ticket(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    QPainterPath t;
    t.addRoundedRect(QRectF(4.5, 7.5, 15, 9), 1.5, 1.5);
    QPainterPath notches;
    notches.addEllipse(QPointF(4.5, 12), 2, 2);
    notches.addEllipse(QPointF(19.5, 12), 2, 2);
    // The half circles are cut out of the shape rather than painted over, so the tile's gradient
    // shows through them. Their centres lie on the short edges, at x = 4.5 and 19.5.
    p.drawPath(t.subtracted(notches));
}

static void gear(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    QPainterPath g;
    for (int i = 0; i < 8; ++i) {
        QTransform t;
        // The calls apply to a point in reverse order: the tooth is turned about the origin first
        // and then moved to (12, 12). Swapped, the gear's centre itself would turn about the
        // corner of the canvas.
        t.translate(12, 12);
        t.rotate(i * 45);
        QPainterPath tooth;
        // Each tooth reaches from 4 to 8 units out. The disc's radius of 5.6 covers its inner 1.6,
        // so 2.4 stand out and the two join without a gap.
        tooth.addRect(QRectF(-1.6, -8, 3.2, 4));
        g.addPath(t.map(tooth));
    }
    g.addEllipse(QPointF(12, 12), 5.6, 5.6);
    g.setFillRule(Qt::WindingFill);
    QPainterPath hole;
    hole.addEllipse(QPointF(12, 12), 2.2, 2.2);
    p.drawPath(g.simplified().subtracted(hole));
}

static void letter(QPainter& p, const QString& text, int pixel) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setBold(true);
    // The size is in canvas units, because the painter is scaled: 16 becomes about 10.7 pixels in
    // the small picture. If the font is not installed Qt picks a substitute, and the pictures come
    // out different.
    f.setPixelSize(pixel);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0.5, 24, 24), Qt::AlignCenter, text);
}

// ---- The symbols ----

static void syncFromSymbol(QPainter& p) { cloud(p); arrow(p, QPointF(12, 13.5), QPointF(12, 20)); }
// Same stroke as the one above with the ends swapped: the head goes to the second point, so the
// arrow points up at the cloud.
static void syncToSymbol(QPainter& p) { cloud(p); arrow(p, QPointF(12, 20), QPointF(12, 13.5)); }
static void syncSymbol(QPainter& p) {
    cloud(p);
    arrow(p, QPointF(8.5, 13.5), QPointF(8.5, 20));
    arrow(p, QPointF(15.5, 20), QPointF(15.5, 13.5));
}
// At 0.9 the shoulders are 9 wide, so the figure spans 10 to 19 and the arrow's tip at x = 10 just
// touches it. In the export symbol the arrow starts beside the figure and leads away.
static void importGuestsSymbol(QPainter& p) { person(p, 14.5, 8.5, 0.9); arrow(p, QPointF(4, 16), QPointF(10, 16)); }
static void exportGuestsSymbol(QPainter& p) { person(p, 8.5, 8.5, 0.9); arrow(p, QPointF(14, 16), QPointF(20, 16)); }
static void printSymbol(QPainter& p) { printer(p); }
static void printSetupSymbol(QPainter& p) {
    printer(p);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(18, 6), 2.4, 2.4);
}
static void mailSymbol(QPainter& p) { envelope(p); }
static void ticketsSymbol(QPainter& p) { ticket(p); }
static void closeTicketsSymbol(QPainter& p) {
    ticket(p);
    // The cross takes the tile colour of the close_tickets row in main, so it looks cut out of the
    // white ticket; keep the two in step.
    p.setPen(QPen(QColor(170, 60, 120), 2.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(9.5, 9.5), QPointF(14.5, 14.5));
    p.drawLine(QPointF(14.5, 9.5), QPointF(9.5, 14.5));
}
static void settingsSymbol(QPainter& p) { gear(p); }
static void helpSymbol(QPainter& p) { letter(p, QStringLiteral("?"), 16); }
static void aboutSymbol(QPainter& p) { letter(p, QStringLiteral("i"), 16); }
static void addRoomSymbol(QPainter& p) { floorPlan(p); badge(p, QColor(150, 110, 60), true); }
static void removeRoomSymbol(QPainter& p) { floorPlan(p); badge(p, QColor(150, 110, 60), false); }
static void roomDesignSymbol(QPainter& p) { floorPlan(p); roundTable(p, 12, 12, 2.2); }
// Set left of and below the centre to keep clear of the badge: the right chair begins at y = 12,
// the disc with its outline ends at 11.3.
static void addTableSymbol(QPainter& p) { roundTable(p, 10.5, 13.5, 3.2); badge(p, QColor(150, 110, 60), true); }
static void guestModeSymbol(QPainter& p) { person(p, 12, 8, 1.1); }
static void designModeSymbol(QPainter& p) {
    // a set square and a pencil line
    p.setPen(whitePen(1.8));
    p.setBrush(Qt::NoBrush);
    polyline(p, {{5.5, 5.5}, {5.5, 18.5}, {18.5, 18.5}}, true);
    p.drawLine(QPointF(5.5, 12), QPointF(8, 12));
    p.drawLine(QPointF(12, 18.5), QPointF(12, 16));
}
static void zoomSymbol(QPainter& p) { magnifier(p, 10.5, 10.5, 4.6); }
static void filterSymbol(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    polyline(p, {{5, 6}, {19, 6}, {13.5, 12.5}, {13.5, 18.5}, {10.5, 17}, {10.5, 12.5}}, true);
}
static void sortSymbol(QPainter& p) {
    p.setPen(whitePen(2.0));
    p.drawLine(QPointF(5.5, 7), QPointF(12.5, 7));
    p.drawLine(QPointF(5.5, 12), QPointF(10.5, 12));
    p.drawLine(QPointF(5.5, 17), QPointF(8.5, 17));
    arrow(p, QPointF(16.5, 6), QPointF(16.5, 18));
}
static void addReportSymbol(QPainter& p) {
    page(p);
    p.setPen(whitePen(1.4));
    for (qreal y : {10.0, 13.0, 16.0}) p.drawLine(QPointF(9.5, y), QPointF(14.5, y));
    badge(p, QColor(70, 100, 160), true);
}
static void savePdfSymbol(QPainter& p) {
    page(p);
    // letter() centres on the whole canvas, so the text is set here in a box as wide as the sheet,
    // x 7 to 17. Five units are about 3.3 pixels in the small picture.
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setBold(true);
    f.setPixelSize(5);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(7, 9, 10, 8), Qt::AlignCenter, QStringLiteral("PDF"));
}
static void addGuestSymbol(QPainter& p) { person(p, 10, 9); badge(p, QColor(120, 80, 160), true); }
static void removeGuestSymbol(QPainter& p) { person(p, 10, 9); badge(p, QColor(120, 80, 160), false); }
static void editGuestSymbol(QPainter& p) {
    person(p, 9.5, 9);
    p.setPen(whitePen(2.4));
    p.drawLine(QPointF(14, 18), QPointF(19.5, 12.5));
}
static void findGuestSymbol(QPainter& p) { person(p, 9, 8.5, 0.85); magnifier(p, 14, 13, 3.4); }
static void addGroupSymbol(QPainter& p) {
    person(p, 7.5, 10, 0.8);
    person(p, 13, 10, 0.8);
    badge(p, QColor(120, 80, 160), true);
}
static void guestsSymbol(QPainter& p) {
    person(p, 8, 8.5, 0.85);
    person(p, 15.5, 8.5, 0.85);
}
static void seatAutoSymbol(QPainter& p) {
    chair(p, 6, 7);
    // a spark: the seating is done for you
    p.setPen(whitePen(1.6));
    p.drawLine(QPointF(17, 4.5), QPointF(17, 11.5));
    p.drawLine(QPointF(13.5, 8), QPointF(20.5, 8));
    p.drawLine(QPointF(14.8, 5.8), QPointF(19.2, 10.2));
    p.drawLine(QPointF(19.2, 5.8), QPointF(14.8, 10.2));
}
static void unseatSymbol(QPainter& p) { chair(p, 5, 7); arrow(p, QPointF(13, 13), QPointF(20, 13)); }
static void eventSymbol(QPainter& p) {
    // a calendar sheet
    p.setPen(whitePen(1.8));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(5.5, 6.5, 13, 12), 1.5, 1.5);
    p.drawLine(QPointF(5.5, 10), QPointF(18.5, 10));
    p.drawLine(QPointF(9, 4.5), QPointF(9, 7.5));
    p.drawLine(QPointF(15, 4.5), QPointF(15, 7.5));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(12.5, 12.5, 3.5, 3.5));
}
static void seatingSymbol(QPainter& p) { roundTable(p, 12, 12, 4.0); }
static void tableLibrarySymbol(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // a shelf of tables: two round, one square, one long
    p.drawEllipse(QPointF(8.2, 8.2), 2.9, 2.9);
    p.drawEllipse(QPointF(15.8, 8.2), 2.9, 2.9);
    p.drawRect(QRectF(5.3, 13.3, 5.8, 5.4));
    p.drawRect(QRectF(12.9, 13.3, 5.8, 5.4));
}

// ---- Room pane tools and view options ----
static void plusMinus(QPainter& p, bool plus) {
    // The sign is drawn around the lens centre, so 10.5 recurs in the lines below and has to
    // follow when the lens is moved. Its arms of 2.2 stay inside the rim, whose inner edge is at
    // 3.6. The pen is set again because magnifier leaves the thick one of the handle.
    magnifier(p, 10.5, 10.5, 4.6);
    p.setPen(whitePen(1.8));
    p.drawLine(QPointF(8.3, 10.5), QPointF(12.7, 10.5));
    if (plus) p.drawLine(QPointF(10.5, 8.3), QPointF(10.5, 12.7));
}
static void zoomInSymbol(QPainter& p) { plusMinus(p, true); }
static void zoomOutSymbol(QPainter& p) { plusMinus(p, false); }
static void dashedRect(QPainter& p, QRectF r) {
    QPen pen = whitePen(1.6);
    // Dash lengths count in pen widths: 1.5 * 1.6 gives 2.4 units of dash and of gap. The round
    // caps add 0.8 at each end, so about 4 units show as white and 0.8 stay open; a gap value of 1
    // or less would close up.
    pen.setDashPattern({1.5, 1.5});
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(r);
}
static void zoomAreaSymbol(QPainter& p) {
    dashedRect(p, QRectF(4.5, 4.5, 10, 8));
    magnifier(p, 14, 14, 3.4);
}
static void zoomObjectSymbol(QPainter& p) {
    roundTable(p, 9.5, 9.5, 2.6);
    magnifier(p, 14.5, 14.5, 3.2);
}
static void selectSymbol(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    polyline(p, {{7, 4.5}, {17, 13.5}, {12.6, 13.8}, {15.2, 19}, {13.2, 19.8}, {10.8, 14.6}, {7, 17.5}}, true);
}
static void panSymbol(QPainter& p) {
    arrow(p, QPointF(12, 12), QPointF(12, 4.5));
    arrow(p, QPointF(12, 12), QPointF(12, 19.5));
    arrow(p, QPointF(12, 12), QPointF(4.5, 12));
    arrow(p, QPointF(12, 12), QPointF(19.5, 12));
}
static void lineSymbol(QPainter& p) {
    p.setPen(whitePen(2.4));
    p.drawLine(QPointF(5.5, 18.5), QPointF(18.5, 5.5));
}
static void rectSymbol(QPainter& p) {
    p.setPen(whitePen(2.0));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(5, 7, 14, 10));
}
static void roundRectSymbol(QPainter& p) {
    p.setPen(whitePen(2.0));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(5, 7, 14, 10), 3.5, 3.5);
}
static void ovalSymbol(QPainter& p) {
    p.setPen(whitePen(2.0));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(4.5, 7, 15, 10));
}
static void textSymbol(QPainter& p) {
    p.setPen(whitePen(2.4));
    p.drawLine(QPointF(6.5, 6.5), QPointF(17.5, 6.5));
    p.drawLine(QPointF(12, 6.5), QPointF(12, 18.5));
}
static void pictureSymbol(QPainter& p) {
    p.setPen(whitePen(1.6));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(4.5, 6, 15, 12));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    polyline(p, {{5.5, 17}, {10, 11}, {13, 14.5}, {15, 12.5}, {18.5, 17}}, true);
    p.drawEllipse(QPointF(15.5, 9), 1.4, 1.4);
}
// Serves two rows of the table, tool_print_area and show_print_areas, so a change here shows in
// both pictures.
static void printAreaSymbol(QPainter& p) {
    dashedRect(p, QRectF(4.5, 5.5, 15, 13));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(8, 9, 8, 6));
}
static void deleteSymbol(QPainter& p) {
    p.setPen(whitePen(2.6));
    p.drawLine(QPointF(7, 7), QPointF(17, 17));
    p.drawLine(QPointF(17, 7), QPointF(7, 17));
}
static void sheets(QPainter& p, QPointF a, QPointF b) {
    p.setPen(whitePen(1.6));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(a, QSizeF(8.5, 10)));
    // The sheet at b is drawn second and solid, so it hides the part of the outline at a that it
    // overlaps; swapping a and b would put the other sheet in front.
    p.setBrush(Qt::white);
    p.drawRect(QRectF(b, QSizeF(8.5, 10)));
}
static void copySymbol(QPainter& p) { sheets(p, {5.5, 4.5}, {10, 9.5}); }
static void duplicateSymbol(QPainter& p) {
    sheets(p, {5, 5}, {10.5, 9.5});
    // White would vanish on the solid sheet, so the plus is grey. Its centre (14.75, 14.5) is the
    // middle of that sheet: 10.5 + 8.5 / 2 and 9.5 + 10 / 2.
    p.setPen(QPen(QColor(90, 90, 90), 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(14.75, 12), QPointF(14.75, 17));
    p.drawLine(QPointF(12.25, 14.5), QPointF(17.25, 14.5));
}
static void pasteSymbol(QPainter& p) {
    p.setPen(whitePen(1.6));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(5.5, 5.5, 13, 14), 1.5, 1.5);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(9, 4, 6, 3));
    p.drawLine(QPointF(8.5, 11), QPointF(15.5, 11));
    p.drawLine(QPointF(8.5, 15), QPointF(15.5, 15));
}
static void groupSymbol(QPainter& p) {
    dashedRect(p, QRectF(3.5, 3.5, 17, 17));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(6.5, 6.5, 5, 5));
    p.drawEllipse(QPointF(15, 15), 3, 3);
}
static void ungroupSymbol(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4.5, 4.5, 6, 6));
    p.drawEllipse(QPointF(16, 16), 3.4, 3.4);
    p.setPen(whitePen(1.4));
    p.drawLine(QPointF(12.5, 12.5), QPointF(12.5, 12.5));
}
static void layers(QPainter& p, bool front) {
    p.setPen(whitePen(1.6));
    p.setBrush(Qt::NoBrush);
    // The solid square comes second in both cases and so lies on top; front only decides which
    // corner it takes. True puts it upper right at (9.5, 4.5), false lower left at (4.5, 9.5),
    // with the outline in the other place.
    p.drawRect(QRectF(front ? 4.5 : 9.5, front ? 9.5 : 4.5, 10, 10));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(front ? 9.5 : 4.5, front ? 4.5 : 9.5, 10, 10));
}
static void frontSymbol(QPainter& p) { layers(p, true); }
static void backSymbol(QPainter& p) { layers(p, false); }
static void gridDots(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // Centres at 6, 10, 14 and 18 in both directions, symmetrical about 12; gridSymbol uses the
    // same positions for its lines.
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y) p.drawEllipse(QPointF(6 + x * 4, 6 + y * 4), 0.9, 0.9);
}
static void gridSymbol(QPainter& p) {
    p.setPen(whitePen(1.2));
    for (int i = 0; i < 4; ++i) {
        p.drawLine(QPointF(6 + i * 4, 5), QPointF(6 + i * 4, 19));
        p.drawLine(QPointF(5, 6 + i * 4), QPointF(19, 6 + i * 4));
    }
}
static void snapSymbol(QPainter& p) {
    gridDots(p);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(9, 9, 6, 6));
}
static void rulerSymbol(QPainter& p) {
    p.setPen(whitePen(1.6));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(3.5, 8.5, 17, 7));
    // Marks at 6, 9, 12, 15 and 18: long ones to 12.5 for even i, short ones to 11 for odd.
    for (int i = 0; i < 5; ++i) p.drawLine(QPointF(6 + i * 3, 8.5), QPointF(6 + i * 3, i % 2 ? 11 : 12.5));
}
static void labelsSymbol(QPainter& p) {
    person(p, 12, 8);
    p.setPen(whitePen(1.6));
    p.drawLine(QPointF(5.5, 18.5), QPointF(18.5, 18.5));
}
static void seatNumberSymbol(QPainter& p) {
    chair(p, 7, 6);
    p.setPen(whitePen(1.8));
    p.drawLine(QPointF(15, 8), QPointF(17, 6.5));
    p.drawLine(QPointF(17, 6.5), QPointF(17, 17.5));
}
static void tableNameSymbol(QPainter& p) {
    p.setPen(whitePen(1.6));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(4.5, 6.5, 15, 11));
    p.drawLine(QPointF(8, 12), QPointF(16, 12));
}
static void stateSymbol(QPainter& p) {
    p.setPen(whitePen(2.4));
    p.setBrush(Qt::NoBrush);
    polyline(p, {{6, 12.5}, {10, 16.5}, {18, 7.5}}, false);
}
// kind 1 is a solid disc, the others a ring. The centre of kind 1 has to be grey, since white
// would not show on the disc; kind 3 has a smaller dot, 1.8 instead of 3.2, and any other value
// draws like 2.
static void roleSymbol(QPainter& p, int kind) {
    p.setPen(whitePen(1.6));
    p.setBrush(kind == 1 ? QBrush(Qt::white) : QBrush(Qt::NoBrush));
    p.drawEllipse(QPointF(12, 12), 6.5, 6.5);
    p.setPen(Qt::NoPen);
    p.setBrush(kind == 1 ? QBrush(QColor(120, 120, 120)) : QBrush(Qt::white));
    p.drawEllipse(QPointF(12, 12), kind == 3 ? 1.8 : 3.2, kind == 3 ? 1.8 : 3.2);
}
static void role1Symbol(QPainter& p) { roleSymbol(p, 1); }
static void role2Symbol(QPainter& p) { roleSymbol(p, 2); }
static void role3Symbol(QPainter& p) { roleSymbol(p, 3); }
static void occupancySymbol(QPainter& p) {
    p.setPen(whitePen(1.6));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(8, 12), 3.4, 3.4);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(16, 12), 3.4, 3.4);
}
static void occupancy2Symbol(QPainter& p) {
    occupancySymbol(p);
    p.setPen(whitePen(1.4));
    p.drawLine(QPointF(5, 18.5), QPointF(19, 18.5));
}
static void linkSymbol(QPainter& p, bool friendly) {
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(6.5, 17.5), 2.4, 2.4);
    p.drawEllipse(QPointF(17.5, 6.5), 2.4, 2.4);
    QPen pen = whitePen(1.8);
    // Dashes of 1.6 * 1.8, nearly 2.9 units; the caps take 1.8 off each gap and leave about 1.1
    // open.
    if (!friendly) pen.setDashPattern({1.6, 1.6});
    p.setPen(pen);
    p.drawLine(QPointF(8, 16), QPointF(16, 8));
}
static void posLinkSymbol(QPainter& p) { linkSymbol(p, true); }
static void negLinkSymbol(QPainter& p) { linkSymbol(p, false); }
static void groupMarkSymbol(QPainter& p, bool friendly) {
    person(p, 8.5, 9, 0.8);
    person(p, 15.5, 9, 0.8);
    p.setPen(whitePen(1.8));
    if (friendly) {
        p.drawLine(QPointF(9, 18.5), QPointF(15, 18.5));
        p.drawLine(QPointF(12, 15.5), QPointF(12, 21.5));
    } else {
        p.drawLine(QPointF(9, 18.5), QPointF(15, 18.5));
    }
}
static void posGroupSymbol(QPainter& p) { groupMarkSymbol(p, true); }
static void negGroupSymbol(QPainter& p) { groupMarkSymbol(p, false); }
static void distanceSymbol(QPainter& p) {
    QPen pen = whitePen(1.4);
    pen.setDashPattern({1.5, 1.5});
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(12, 12), 7.5, 7.5);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(12, 12), 2.6, 2.6);
}
static void menuSymbol(QPainter& p) {
    p.setPen(whitePen(1.6));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(13, 12), 5, 5);
    p.drawLine(QPointF(5, 6), QPointF(5, 18));
    p.drawLine(QPointF(20.5, 6), QPointF(20.5, 18));
}
static void infoLabelSymbol(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    polyline(p, {{4.5, 8}, {15, 8}, {19.5, 12}, {15, 16}, {4.5, 16}}, true);
}

// Each picture gets its own painter, so the pen, brush and font that one symbol leaves behind
// cannot reach the next picture.
static QImage draw(int size, QColor base, const Symbol& symbol) {
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels; without the fill the margin and the rounded corners
    // would show garbage.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // 24.0 matters: with integers 16 / 24 would be 0 and the drawing would collapse to a point.
    // For 16 the factor is 2/3, for 24 it is 1.
    p.scale(size / 24.0, size / 24.0);
    tile(p, base);
    symbol(p);
    return img;
}

int main(int argc, char** argv) {
    // Text drawing needs the application object, which also takes Qt's own options out of argv
    // before the folder is read from it.
    QGuiApplication app(argc, argv);
    const QDir out(argc > 1 ? argv[1] : "images/actions");
    QDir().mkpath(out.path());
    struct Entry {
        const char* name;
        QColor base;
        Symbol symbol;
    };
    // One row per picture: name is the file name without extension, and rows may share a symbol or
    // a colour. When a base changes, check the symbols that repeat it as a literal, namely those
    // with a badge and closeTicketsSymbol.
    const Entry entries[] = {
        {"exit", QColor(196, 72, 60), exitSymbol},
        {"log_console", QColor(70, 90, 120), consoleSymbol},
        {"language", QColor(46, 128, 168), languageSymbol},
        {"sync_from_server", QColor(40, 130, 180), syncFromSymbol},
        {"sync_to_server", QColor(40, 130, 180), syncToSymbol},
        {"sync_server", QColor(40, 130, 180), syncSymbol},
        {"import_guests", QColor(120, 80, 160), importGuestsSymbol},
        {"export_guests", QColor(120, 80, 160), exportGuestsSymbol},
        {"print", QColor(80, 94, 110), printSymbol},
        {"print_setup", QColor(80, 94, 110), printSetupSymbol},
        {"mail", QColor(200, 146, 40), mailSymbol},
        {"tickets", QColor(170, 60, 120), ticketsSymbol},
        {"close_tickets", QColor(170, 60, 120), closeTicketsSymbol},
        {"settings", QColor(100, 110, 122), settingsSymbol},
        {"help", QColor(46, 128, 168), helpSymbol},
        {"about", QColor(46, 128, 168), aboutSymbol},
        {"add_room", QColor(150, 110, 60), addRoomSymbol},
        {"remove_room", QColor(150, 110, 60), removeRoomSymbol},
        {"room_design", QColor(150, 110, 60), roomDesignSymbol},
        {"add_table", QColor(150, 110, 60), addTableSymbol},
        {"guest_mode", QColor(40, 140, 130), guestModeSymbol},
        {"design_mode", QColor(150, 110, 60), designModeSymbol},
        {"zoom", QColor(100, 110, 122), zoomSymbol},
        {"filter", QColor(100, 110, 122), filterSymbol},
        {"sort", QColor(100, 110, 122), sortSymbol},
        {"add_report", QColor(70, 100, 160), addReportSymbol},
        {"save_pdf", QColor(190, 60, 50), savePdfSymbol},
        {"add_guest", QColor(120, 80, 160), addGuestSymbol},
        {"remove_guest", QColor(120, 80, 160), removeGuestSymbol},
        {"edit_guest", QColor(120, 80, 160), editGuestSymbol},
        {"find_guest", QColor(120, 80, 160), findGuestSymbol},
        {"add_group", QColor(120, 80, 160), addGroupSymbol},
        {"guests", QColor(120, 80, 160), guestsSymbol},
        {"seat_auto", QColor(40, 140, 130), seatAutoSymbol},
        {"unseat", QColor(40, 140, 130), unseatSymbol},
        {"event", QColor(60, 130, 80), eventSymbol},
        {"seating", QColor(40, 140, 130), seatingSymbol},
        {"table_library", QColor(150, 110, 60), tableLibrarySymbol},
        {"zoom_in", QColor(100, 110, 122), zoomInSymbol},
        {"zoom_out", QColor(100, 110, 122), zoomOutSymbol},
        {"zoom_area", QColor(100, 110, 122), zoomAreaSymbol},
        {"zoom_object", QColor(100, 110, 122), zoomObjectSymbol},
        {"tool_select", QColor(70, 90, 120), selectSymbol},
        {"tool_pan", QColor(70, 90, 120), panSymbol},
        {"tool_line", QColor(150, 110, 60), lineSymbol},
        {"tool_rect", QColor(150, 110, 60), rectSymbol},
        {"tool_round_rect", QColor(150, 110, 60), roundRectSymbol},
        {"tool_oval", QColor(150, 110, 60), ovalSymbol},
        {"tool_text", QColor(150, 110, 60), textSymbol},
        {"tool_picture", QColor(150, 110, 60), pictureSymbol},
        {"tool_print_area", QColor(80, 94, 110), printAreaSymbol},
        {"delete_object", QColor(196, 72, 60), deleteSymbol},
        {"copy_objects", QColor(70, 100, 160), copySymbol},
        {"paste_objects", QColor(70, 100, 160), pasteSymbol},
        {"duplicate_objects", QColor(70, 100, 160), duplicateSymbol},
        {"group_objects", QColor(70, 100, 160), groupSymbol},
        {"ungroup_objects", QColor(70, 100, 160), ungroupSymbol},
        {"one_to_front", QColor(70, 100, 160), frontSymbol},
        {"one_to_back", QColor(70, 100, 160), backSymbol},
        {"snap_grid", QColor(100, 110, 122), snapSymbol},
        {"show_grid", QColor(100, 110, 122), gridSymbol},
        {"show_ruler", QColor(100, 110, 122), rulerSymbol},
        {"show_print_areas", QColor(80, 94, 110), printAreaSymbol},
        {"guest_labels", QColor(40, 140, 130), labelsSymbol},
        {"seat_numbers", QColor(40, 140, 130), seatNumberSymbol},
        {"table_names", QColor(40, 140, 130), tableNameSymbol},
        {"guest_states", QColor(60, 130, 80), stateSymbol},
        {"seat_roles", QColor(170, 60, 120), role1Symbol},
        {"guest_roles", QColor(170, 60, 120), role2Symbol},
        {"role_conflicts", QColor(170, 60, 120), role3Symbol},
        {"occupancy", QColor(40, 140, 130), occupancySymbol},
        {"occupancy_state", QColor(40, 140, 130), occupancy2Symbol},
        {"friendly_links", QColor(60, 130, 80), posLinkSymbol},
        {"adverse_links", QColor(196, 72, 60), negLinkSymbol},
        {"friendly_groups", QColor(60, 130, 80), posGroupSymbol},
        {"adverse_groups", QColor(196, 72, 60), negGroupSymbol},
        {"seat_distance", QColor(100, 110, 122), distanceSymbol},
        {"guest_menus", QColor(200, 146, 40), menuSymbol},
        {"info_labels", QColor(200, 146, 40), infoLabelSymbol},
    };
    for (const Entry& e : entries) {
        // Each size is drawn on its own rather than scaled from the other, so edges are smoothed
        // for the pixels they land on. The row "exit" gives exit.png and exit_L.png.
        draw(16, e.base, e.symbol).save(out.filePath(QString::fromLatin1(e.name) + ".png"));
        draw(24, e.base, e.symbol).save(out.filePath(QString::fromLatin1(e.name) + "_L.png"));
    }
    return 0;
}
