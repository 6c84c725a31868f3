// Draws the main window's pictures of images/system: the banner (banner.jpg), the status bar
// counters (stat_*.png, 16 pixels), the status panels of the room view and the table designer
// (tv_stat_seats.png, tv_stat_pos.png, tv_stat_size.png, 16 pixels), the guest states of the
// guest lists (guest_stat_0.png to guest_stat_15.png, 16 pixels) and the resize marks of the
// table library (size_overlay_20.png, size_overlay_30.png, size_overlay_80.png).
// Not part of the build; run once after changing a picture:
//   g++ -std=c++20 -fPIC scripts/make_shell_images.cpp -o /tmp/make_shell_images \
//       $(pkg-config --cflags --libs Qt6Gui)
//   QT_QPA_PLATFORM=offscreen /tmp/make_shell_images images/system
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <functional>

static QImage canvas(int w, int h) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

// A round table seen from above with its chairs.
static void table(QPainter& p, QPointF c, double r, int seats, QColor cloth, QColor chair) {
    p.setPen(Qt::NoPen);
    p.setBrush(chair);
    for (int i = 0; i < seats; ++i) {
        const double a = 2 * M_PI * i / seats;
        p.drawEllipse(QPointF(c.x() + std::cos(a) * r * 1.45, c.y() + std::sin(a) * r * 1.45), r * 0.32, r * 0.32);
    }
    p.setBrush(cloth);
    p.setPen(QPen(cloth.darker(130), std::max(1.0, r * 0.08)));
    p.drawEllipse(c, r, r);
}

static void banner(const QString& dir) {
    const int w = 1600, h = 56;
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, w, 0);
    g.setColorAt(0, QColor(38, 70, 120));
    g.setColorAt(0.45, QColor(66, 112, 170));
    g.setColorAt(1, QColor(206, 222, 236));
    p.fillRect(img.rect(), g);
    // A row of tables fading to the right.
    for (int i = 0; i < 14; ++i) {
        const double x = 430 + i * 82;
        const double y = (i % 2) ? 34 : 22;
        QColor cloth(255, 255, 255, 200 - i * 10);
        QColor chair(250, 214, 140, 210 - i * 11);
        table(p, QPointF(x, y), 9, 6 + (i % 3) * 2, cloth, chair);
    }
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(30);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(0, 0, 0, 70));
    p.drawText(QRect(62, 9, 360, 40), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quorvel"));
    p.setPen(Qt::white);
    p.drawText(QRect(60, 7, 360, 40), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quorvel"));
    // The logo: three seats around a table.
    table(p, QPointF(30, 28), 8, 5, QColor(255, 255, 255), QColor(250, 200, 90));
    p.end();
    img.save(dir + "/banner.jpg", "JPG", 92);
}

static void stat(const QString& dir, const char* name, const std::function<void(QPainter&)>& draw) {
    // Drawn on 64 x 64 and scaled down for smooth edges.
    QImage big = canvas(64, 64);
    QPainter p(&big);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    p.end();
    big.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).save(dir + "/" + name);
}

static void person(QPainter& p, QPointF c, double s, QColor col) {
    p.setPen(QPen(col.darker(160), 3 * s));
    p.setBrush(col);
    QPainterPath body;
    body.moveTo(c.x() - 20 * s, c.y() + 26 * s);
    body.cubicTo(c.x() - 20 * s, c.y() + 4 * s, c.x() + 20 * s, c.y() + 4 * s, c.x() + 20 * s, c.y() + 26 * s);
    body.closeSubpath();
    p.drawPath(body);
    p.drawEllipse(QPointF(c.x(), c.y() - 8 * s), 11 * s, 11 * s);
}

static void badge(QPainter& p, QColor col, const std::function<void(QPainter&)>& sign) {
    p.setPen(QPen(col.darker(150), 3));
    p.setBrush(col);
    p.drawEllipse(QPointF(46, 46), 16, 16);
    p.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    sign(p);
}

// The resize mark: a framed double arrow, size pixels square, with its top-left corner at at.
static void resizeMark(QPainter& p, QPointF at, int size) {
    p.save();
    p.translate(at);
    const double s = size / 20.0;
    p.setPen(QPen(QColor(40, 40, 40), 1 * s));
    p.setBrush(QColor(255, 255, 255, 230));
    p.drawRoundedRect(QRectF(0.5 * s, 0.5 * s, 19 * s, 19 * s), 3 * s, 3 * s);
    // A double arrow from corner to corner.
    p.setPen(QPen(QColor(30, 90, 170), 2 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(5 * s, 15 * s), QPointF(15 * s, 5 * s));
    p.drawPolyline(QPolygonF({QPointF(5 * s, 10 * s), QPointF(5 * s, 15 * s), QPointF(10 * s, 15 * s)}));
    p.drawPolyline(QPolygonF({QPointF(10 * s, 5 * s), QPointF(15 * s, 5 * s), QPointF(15 * s, 10 * s)}));
    p.restore();
}

// The mark of the library's preview (size_overlay_20.png) is the mark alone. The overlays of
// the thumbnail lists (size_overlay_30.png, size_overlay_80.png) are as large as a thumbnail,
// drawn over it whole: transparent but for a smaller mark in the bottom right corner.
static void overlay(const QString& dir, int size) {
    QImage img = canvas(size, size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const int mark = size == 20 ? 20 : std::max(12, size * 3 / 10);
    resizeMark(p, QPointF(size - mark, size - mark), mark);
    p.end();
    img.save(dir + QStringLiteral("/size_overlay_%1.png").arg(size));
}

// The guest states: picture k is state index k + 1 of a guest. Bit 3: the ticket was printed
// (a ticket corner); bit 2: seated (a chair); the low bits: 0 not invited (a grey person), 1 to 3
// invited and unconfirmed, confirmed, cancelled (the badge of the status bar counters).
static void guestStates(const QString& dir) {
    const QColor blue(66, 112, 170);
    for (int k = 0; k < 16; ++k) {
        const bool printed = k & 8, seated = k & 4;
        const int invitation = k & 3;
        stat(dir, QStringLiteral("guest_stat_%1.png").arg(k).toLatin1().constData(), [&](QPainter& p) {
            if (seated) {
                p.setPen(QPen(QColor(110, 70, 30), 4));
                p.setBrush(QColor(200, 150, 90));
                p.drawRect(QRectF(4, 6, 8, 50));
                p.drawRect(QRectF(4, 36, 30, 8));
            }
            const QColor body = invitation == 0 ? QColor(190, 190, 190) : invitation == 3 ? QColor(170, 170, 170) : blue;
            person(p, QPointF(seated ? 30 : 26, 28), 1.0, body);
            if (printed) {
                p.setPen(QPen(QColor(150, 110, 40), 3));
                p.setBrush(QColor(250, 226, 120));
                p.drawRect(QRectF(40, 4, 22, 14));
                p.drawLine(QPointF(47, 4), QPointF(47, 18));
            }
            if (invitation == 1)
                badge(p, QColor(230, 160, 30), [](QPainter& q) {
                    QFont f(QStringLiteral("DejaVu Sans"));
                    f.setPixelSize(24);
                    f.setBold(true);
                    q.setFont(f);
                    q.setPen(Qt::white);
                    q.drawText(QRectF(30, 30, 32, 32), Qt::AlignCenter, QStringLiteral("?"));
                });
            else if (invitation == 2)
                badge(p, QColor(50, 150, 60), [](QPainter& q) {
                    q.drawPolyline(QPolygonF({QPointF(38, 46), QPointF(44, 52), QPointF(54, 40)}));
                });
            else if (invitation == 3)
                badge(p, QColor(200, 50, 50), [](QPainter& q) {
                    q.drawLine(QPointF(40, 40), QPointF(52, 52));
                    q.drawLine(QPointF(52, 40), QPointF(40, 52));
                });
        });
    }
}

// Two arrow heads at the ends of a measuring line from a to b.
static void measure(QPainter& p, QPointF a, QPointF b) {
    p.drawLine(a, b);
    const QPointF d = (b - a) / std::hypot(b.x() - a.x(), b.y() - a.y());
    const QPointF n(-d.y(), d.x());
    for (const auto& [tip, dir] : {std::pair{a, d}, std::pair{b, -d}})
        p.drawPolyline(QPolygonF({tip + dir * 8 + n * 7, tip, tip + dir * 8 - n * 7}));
}

// The status panels of the room view and the table designer: the seat count (a table with its
// chairs), the position of the selection (a pin on a grid corner) and its size (a box with its
// measures); and the seat of the seat list.
static void roomPanels(const QString& dir) {
    const QColor blue(66, 112, 170);
    const QColor wood(200, 150, 90);
    stat(dir, "tv_stat_seats.png", [&](QPainter& p) {
        p.setPen(QPen(QColor(110, 70, 30), 3));
        p.setBrush(wood);
        for (int i = 0; i < 6; ++i) {
            const double a = 2 * M_PI * i / 6 + M_PI / 6;
            p.drawEllipse(QPointF(32 + std::cos(a) * 23, 32 + std::sin(a) * 23), 7, 7);
        }
        p.setPen(QPen(blue.darker(150), 3));
        p.setBrush(QColor(235, 242, 250));
        p.drawEllipse(QPointF(32, 32), 14, 14);
    });
    stat(dir, "tv_stat_pos.png", [&](QPainter& p) {
        // The room's corner with its rulers, and a pin at the position.
        p.setPen(QPen(QColor(90, 90, 90), 4, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(6, 6), QPointF(6, 60));
        p.drawLine(QPointF(6, 6), QPointF(60, 6));
        p.setPen(QPen(QColor(150, 150, 150), 3, Qt::DashLine, Qt::FlatCap));
        p.drawLine(QPointF(6, 38), QPointF(30, 38));
        p.drawLine(QPointF(30, 6), QPointF(30, 38));
        QPainterPath pin;
        pin.moveTo(30, 38);
        pin.cubicTo(22, 26, 16, 22, 16, 16);
        pin.arcTo(QRectF(16, 2, 28, 28), 180, -180);
        pin.cubicTo(44, 22, 38, 26, 30, 38);
        pin.closeSubpath();
        p.setPen(QPen(blue.darker(150), 3));
        p.setBrush(blue);
        p.drawPath(pin);
        p.setBrush(Qt::white);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(30, 16), 5, 5);
    });
    stat(dir, "tv_stat_size.png", [&](QPainter& p) {
        p.setPen(QPen(blue.darker(150), 3));
        p.setBrush(QColor(235, 242, 250));
        p.drawRect(QRectF(18, 4, 42, 38));
        p.setPen(QPen(QColor(200, 60, 40), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        measure(p, QPointF(18, 54), QPointF(60, 54));
        measure(p, QPointF(6, 4), QPointF(6, 42));
    });
}

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("images/system");
    QDir().mkpath(dir);
    banner(dir);
    const QColor blue(66, 112, 170);
    stat(dir, "stat_guestnum.png", [&](QPainter& p) {
        person(p, QPointF(22, 30), 0.9, QColor(170, 190, 215));
        person(p, QPointF(40, 34), 1.0, blue);
    });
    stat(dir, "stat_invited.png", [&](QPainter& p) {
        p.setPen(QPen(QColor(150, 110, 40), 3));
        p.setBrush(QColor(250, 226, 160));
        p.drawRect(QRectF(6, 16, 52, 36));
        p.drawPolyline(QPolygonF({QPointF(6, 16), QPointF(32, 38), QPointF(58, 16)}));
    });
    stat(dir, "stat_canceled.png", [&](QPainter& p) {
        person(p, QPointF(26, 30), 1.0, QColor(180, 180, 180));
        badge(p, QColor(200, 50, 50), [](QPainter& q) {
            q.drawLine(QPointF(40, 40), QPointF(52, 52));
            q.drawLine(QPointF(52, 40), QPointF(40, 52));
        });
    });
    stat(dir, "stat_unconfirmed.png", [&](QPainter& p) {
        person(p, QPointF(26, 30), 1.0, blue);
        badge(p, QColor(230, 160, 30), [](QPainter& q) {
            QFont f(QStringLiteral("DejaVu Sans"));
            f.setPixelSize(24);
            f.setBold(true);
            q.setFont(f);
            q.setPen(Qt::white);
            q.drawText(QRectF(30, 30, 32, 32), Qt::AlignCenter, QStringLiteral("?"));
        });
    });
    stat(dir, "stat_confirmed.png", [&](QPainter& p) {
        person(p, QPointF(26, 30), 1.0, blue);
        badge(p, QColor(50, 150, 60), [](QPainter& q) {
            q.drawPolyline(QPolygonF({QPointF(38, 46), QPointF(44, 52), QPointF(54, 40)}));
        });
    });
    stat(dir, "stat_seated.png", [&](QPainter& p) {
        // A chair at a table edge.
        p.setPen(QPen(QColor(110, 70, 30), 4));
        p.setBrush(QColor(200, 150, 90));
        p.drawRect(QRectF(14, 8, 10, 48));
        p.drawRect(QRectF(14, 30, 34, 8));
        p.drawLine(QPointF(46, 38), QPointF(46, 58));
        p.setBrush(blue);
        p.setPen(QPen(blue.darker(150), 3));
        p.drawEllipse(QPointF(38, 18), 9, 9);
    });
    roomPanels(dir);
    guestStates(dir);
    overlay(dir, 20);
    overlay(dir, 30);
    overlay(dir, 80);
    return 0;
}
