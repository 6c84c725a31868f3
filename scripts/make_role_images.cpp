// Draws the role pictures of images/roles (name_S.png 16, name.png 32, name_L.png 48 pixels).
// Not part of the build; run once after changing a picture:
//   g++ -std=c++20 -fPIC scripts/make_role_images.cpp -o /tmp/make_role_images \
//       $(pkg-config --cflags --libs Qt6Gui)
//   QT_QPA_PLATFORM=offscreen /tmp/make_role_images images/roles
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QDir>
#include <functional>
#include <cmath>

// Draws on a 48 x 48 canvas; smaller sizes are drawn at scale.
static void person(QPainter& p, QPointF c, double s, QColor col) {
    // head and shoulders centred at c (the bottom centre of the shoulders), height 40*s
    p.setPen(QPen(col.darker(150), 1.6 * s));
    p.setBrush(col);
    QPainterPath body;
    const double w = 30 * s, h = 16 * s;
    body.moveTo(c.x() - w / 2, c.y());
    // The control points lie 1.1 * h straight above the ends, and such a curve rises to three
    // quarters of that, 13.2 * s. With s 1.25 and the base at y 45 the shoulders peak at 28.5.
    body.cubicTo(c.x() - w / 2, c.y() - h * 1.1, c.x() + w / 2, c.y() - h * 1.1, c.x() + w / 2, c.y());
    body.closeSubpath();
    p.drawPath(body);
    p.setBrush(col.lighter(115));
    const double r = 8.5 * s;
    // The head's centre is 22.5 * s above c and its top 31 * s. It ends 0.8 * s above the
    // shoulders, a gap the two outlines, 1.6 * s wide, close. With s 1.25 and base 45 the top is
    // at y 6.25.
    p.drawEllipse(QPointF(c.x(), c.y() - h - r + 2 * s), r, r);
}
static void star(QPainter& p, QPointF c, double r, QColor col) {
    QPainterPath path;
    for (int i = 0; i < 10; ++i) {
        // Ten corners 36 degrees apart, starting straight up because y grows downwards. Even ones
        // lie at r, odd ones at 0.45 * r: for r 9 the radii alternate between 9 and 4.05.
        const double a = -M_PI / 2 + i * M_PI / 5;
        const double rr = i % 2 ? r * 0.45 : r;
        QPointF pt(c.x() + rr * std::cos(a), c.y() + rr * std::sin(a));
        // The first corner has to move, not draw, or the outline would gain a line from the
        // origin.
        if (i == 0) path.moveTo(pt); else path.lineTo(pt);
    }
    path.closeSubpath();
    p.setPen(QPen(col.darker(160), 1.2));
    p.setBrush(col);
    p.drawPath(path);
}
static void heart(QPainter& p, QPointF c, double r, QColor col) {
    QPainterPath path;
    path.moveTo(c.x(), c.y() + r);
    // From the bottom tip up the left lobe to the notch; the next curve mirrors it back to the
    // tip, so changes to one belong in the other. At (24, 10) with r 6 the tip is at y 16 and the
    // notch at 7.
    path.cubicTo(c.x() - 2 * r, c.y() - 0.2 * r, c.x() - 0.9 * r, c.y() - 1.6 * r, c.x(), c.y() - 0.5 * r);
    path.cubicTo(c.x() + 0.9 * r, c.y() - 1.6 * r, c.x() + 2 * r, c.y() - 0.2 * r, c.x(), c.y() + r);
    p.setPen(QPen(col.darker(150), 1.0));
    p.setBrush(col);
    p.drawPath(path);
}

using Draw = std::function<void(QPainter&)>;

// Calls d once per size on a fresh image, so d must draw the same picture each time it runs. The
// name role gives role_S.png, role.png and role_L.png.
static void save(const QString& dir, const QString& name, const Draw& d) {
    struct { const char* suffix; int size; } sizes[] = {{"_S", 16}, {"", 32}, {"_L", 48}};
    for (auto& sz : sizes) {
        QImage img(sz.size, sz.size, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        // Lets d work in 48 x 48 coordinates at each size. The divisor must stay a double, as 16 /
        // 48 in integers is 0. Pens shrink too: a width of 1.5 becomes 0.5 pixels in the small
        // picture.
        p.scale(sz.size / 48.0, sz.size / 48.0);
        d(p);
        p.end();
        img.save(dir + "/" + name + sz.suffix + ".png");
    }
}

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QString dir = argv[1];
    // Also creates missing parent directories, which QImage::save() would not do.
    QDir().mkpath(dir);
    const QColor blue(70, 120, 190), grey(130, 140, 150), pink(210, 100, 150), gold(230, 180, 40),
        red(200, 80, 70), green(80, 160, 90), navy(50, 80, 140), orange(240, 150, 50),
        teal(40, 150, 150), purple(140, 90, 170), slate(95, 115, 140);
    // The lambdas capture the colours by reference, which holds because save() runs them before it
    // returns.
    save(dir, "personB", [&](QPainter& p) { person(p, {24, 45}, 1.25, slate); });
    save(dir, "person_neutral", [&](QPainter& p) { person(p, {24, 45}, 1.25, grey); });
    save(dir, "person_male", [&](QPainter& p) { person(p, {24, 45}, 1.25, blue); });
    save(dir, "person_female", [&](QPainter& p) { person(p, {24, 45}, 1.25, pink); });
    save(dir, "role", [&](QPainter& p) {
        person(p, {22, 45}, 1.2, teal);
        p.setPen(QPen(QColor(60, 60, 60), 1.5));
        p.setBrush(QColor(250, 250, 235));
        // Drawn after the person, so the card covers part of the right shoulder.
        p.drawRoundedRect(QRectF(28, 28, 17, 12), 2, 2);
        p.drawLine(QPointF(31, 33), QPointF(42, 33));
        p.drawLine(QPointF(31, 37), QPointF(39, 37));
    });
    save(dir, "group", [&](QPainter& p) {
        // The two smaller, paler figures go first, so that the front one overlaps them.
        person(p, {13, 40}, 0.8, grey.lighter(110));
        person(p, {35, 40}, 0.8, grey.lighter(110));
        person(p, {24, 46}, 1.0, slate);
    });
    save(dir, "honour", [&](QPainter& p) {
        person(p, {24, 46}, 1.15, gold);
        // Radius 9 around (38, 11) fits the canvas: the star's top is at y 2 and its right corner
        // near x 46.6.
        star(p, {38, 11}, 9, QColor(250, 215, 60));
    });
    save(dir, "family", [&](QPainter& p) {
        person(p, {17, 46}, 1.05, red);
        // The smaller figure comes second and stands in front of the larger one's shoulder.
        person(p, {35, 46}, 0.7, red.lighter(130));
    });
    save(dir, "friends", [&](QPainter& p) {
        person(p, {15, 46}, 0.9, green.lighter(120));
        person(p, {33, 46}, 0.9, green);
    });
    save(dir, "colleagues", [&](QPainter& p) {
        person(p, {24, 46}, 1.2, navy);
        QPainterPath tie;
        // Widest at y 30, from x 21 to 27, and narrowing to 2 at the bottom.
        tie.moveTo(24, 27); tie.lineTo(27, 30); tie.lineTo(25, 42); tie.lineTo(23, 42); tie.lineTo(21, 30);
        tie.closeSubpath();
        p.setPen(Qt::NoPen); p.setBrush(QColor(220, 60, 60)); p.drawPath(tie);
    });
    save(dir, "children", [&](QPainter& p) {
        person(p, {24, 46}, 0.85, orange);
        p.setPen(QPen(orange.darker(150), 1.5)); p.setBrush(QColor(120, 200, 240));
        p.drawEllipse(QPointF(38, 12), 6, 7);
        // Starts at y 19, the lowest point of the ellipse (12 + 7), so the two have to be moved
        // together.
        p.drawLine(QPointF(38, 19), QPointF(36, 28));
    });
    save(dir, "staff", [&](QPainter& p) {
        person(p, {24, 46}, 1.2, grey);
        p.setPen(QPen(QColor(60, 60, 60), 1.5)); p.setBrush(QColor(235, 235, 235));
        p.drawEllipse(QRectF(27, 22, 19, 5));
        p.drawLine(QPointF(36, 27), QPointF(36, 33));
    });
    save(dir, "press", [&](QPainter& p) {
        person(p, {20, 46}, 1.1, purple);
        p.setPen(QPen(QColor(40, 40, 40), 1.5)); p.setBrush(QColor(60, 60, 70));
        p.drawRoundedRect(QRectF(27, 8, 18, 13), 2, 2);
        // (36, 14.5) is the centre of the rounded rectangle.
        p.setBrush(QColor(170, 200, 230)); p.drawEllipse(QPointF(36, 14.5), 4, 4);
    });
    save(dir, "couple", [&](QPainter& p) {
        person(p, {15, 46}, 0.9, blue);
        person(p, {33, 46}, 0.9, pink);
        // The tip ends at y 16, just above the heads, whose tops are near y 18.
        heart(p, {24, 10}, 6, QColor(220, 50, 70));
    });
    save(dir, "company", [&](QPainter& p) {
        p.setPen(QPen(navy.darker(140), 1.5)); p.setBrush(navy.lighter(150));
        p.drawRect(QRectF(10, 8, 20, 36));
        p.drawRect(QRectF(30, 20, 10, 24));
        p.setPen(Qt::NoPen); p.setBrush(QColor(250, 240, 170));
        // Rows at y 12, 19, 26 and 33 and columns at x 13, 19 and 25 make twelve windows, all
        // within the taller block.
        for (int y = 12; y < 40; y += 7) for (int x = 13; x < 28; x += 6) p.drawRect(QRectF(x, y, 3, 4));
    });
    return 0;
}
