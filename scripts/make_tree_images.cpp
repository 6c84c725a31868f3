// Draws the guest lists' and seat tree's pictures of images/system: the ticket states of the
// ticket lists (tick_stat_0.png to tick_stat_8.png, 16 pixels), the seat-authorisation marks
// laid over a guest's or a seat's picture (auth_overlay_1.png to auth_overlay_4.png for the
// categories A to D, 20 pixels) and the seat of the seat tree (seatimg.png, 26 pixels), under
// which the seated guest's picture sits. Same style as make_shell_images.cpp.
// Not part of the build; run once after changing a picture:
//   g++ -std=c++20 -fPIC scripts/make_tree_images.cpp -o /tmp/make_tree_images \
//       $(pkg-config --cflags --libs Qt6Gui)
//   QT_QPA_PLATFORM=offscreen /tmp/make_tree_images images/system
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <functional>

static QImage canvas(int w, int h) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

// Drawn four times larger and scaled down for smooth edges.
static void picture(const QString& path, int size, const std::function<void(QPainter&)>& draw) {
    QImage big = canvas(size * 4, size * 4);
    QPainter p(&big);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    p.end();
    big.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).save(path);
}

// ---- Ticket states (64 x 64 drawing, 16 pixels) ----------------------------------------------

// An admission ticket lying slightly tilted: a strip with a round notch on each side and a
// perforated stub on the left.
static void ticket(QPainter& p, QColor paper, QColor edge, bool faint, QPointF at = QPointF(29, 27)) {
    p.save();
    p.translate(at);
    p.rotate(-8);
    QPainterPath body;
    body.addRoundedRect(QRectF(-27, -15, 54, 30), 4, 4);
    QPainterPath notches;
    notches.addEllipse(QPointF(-13, -15), 5, 5);
    notches.addEllipse(QPointF(-13, 15), 5, 5);
    body = body.subtracted(notches);
    p.setPen(QPen(edge, faint ? 2.5 : 3));
    p.setBrush(paper);
    p.drawPath(body);
    // The perforation between stub and ticket.
    p.setPen(QPen(edge, 2.5, Qt::DotLine, Qt::RoundCap));
    p.drawLine(QPointF(-13, -8), QPointF(-13, 8));
    if (!faint) {
        // Two printed lines on the ticket.
        p.setPen(QPen(edge.lighter(130), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(-5, -5), QPointF(18, -5));
        p.drawLine(QPointF(-5, 4), QPointF(12, 4));
    }
    p.restore();
}

// A closed envelope for the mail marks.
static void envelope(QPainter& p, QColor paper, QColor edge) {
    p.setPen(QPen(edge, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(paper);
    p.drawRoundedRect(QRectF(4, 12, 52, 36), 3, 3);
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({QPointF(4, 14), QPointF(30, 34), QPointF(56, 14)}));
}

// The round badge in the lower right corner, as on the guest state pictures.
static void badge(QPainter& p, QColor col, const std::function<void(QPainter&)>& sign) {
    p.setPen(QPen(col.darker(150), 3));
    p.setBrush(col);
    p.drawEllipse(QPointF(46, 46), 16, 16);
    p.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    sign(p);
}

static void check(QPainter& q) {
    q.drawPolyline(QPolygonF({QPointF(38, 46), QPointF(44, 52), QPointF(54, 40)}));
}

static void plus(QPainter& q) {
    q.drawLine(QPointF(46, 38), QPointF(46, 54));
    q.drawLine(QPointF(38, 46), QPointF(54, 46));
}

// A small person: another user holds the mark.
static void otherUser(QPainter& q) {
    q.setPen(Qt::NoPen);
    q.setBrush(Qt::white);
    q.drawEllipse(QPointF(46, 41), 5, 5);
    QPainterPath body;
    body.moveTo(36, 56);
    body.cubicTo(36, 46, 56, 46, 56, 56);
    body.closeSubpath();
    q.drawPath(body);
}

// Code k of the ticket lists (tick_stat_k.png): 0 nothing done and not marked (a faint ticket);
// 1 and 2 done once or more often, not marked (a green tick on one ticket, on two); 3 to 5 marked for
// printing: first time (blue +), again (orange +), by another user (red, a person); 6 to 8 the
// same marks for mailing on an envelope.
static void ticketStates(const QString& dir) {
    const QColor paper(250, 232, 170), edge(160, 115, 40);
    const QColor mailPaper(250, 246, 232), mailEdge(120, 120, 130);
    const QColor green(50, 150, 60), blue(40, 110, 210), orange(230, 140, 20), red(200, 50, 50);
    for (int k = 0; k <= 8; ++k) {
        picture(QStringLiteral("%1/tick_stat_%2.png").arg(dir).arg(k), 16, [&](QPainter& p) {
            if (k == 0) {
                ticket(p, QColor(245, 245, 245), QColor(155, 155, 155), true);
                return;
            }
            if (k >= 6) {
                envelope(p, mailPaper, mailEdge);
            } else {
                // Done more than once: a second ticket behind the first.
                if (k == 2) ticket(p, paper.darker(108), edge, false, QPointF(35, 20));
                ticket(p, paper, edge, false, k == 2 ? QPointF(27, 31) : QPointF(29, 27));
            }
            switch (k) {
            case 1: badge(p, green, [](QPainter& q) { check(q); }); break;
            case 2: badge(p, green, [](QPainter& q) { check(q); }); break;
            case 3: case 6: badge(p, blue, plus); break;
            case 4: case 7: badge(p, orange, plus); break;
            case 5: case 8: badge(p, red, otherUser); break;
            default: break;
            }
        });
    }
}

// ---- Seat-authorisation marks (80 x 80 drawing, 20 pixels) -------------------------------------

// A shield with the category's letter in the lower right corner; the rest stays clear, so that
// the picture it is laid over shows. Category 0 (every user's seats) has no mark.
static void authOverlays(const QString& dir) {
    const struct {
        char letter;
        QColor colour;
    } categories[] = {{'A', QColor(0, 128, 128)}, {'B', QColor(120, 70, 170)},
                      {'C', QColor(205, 100, 20)}, {'D', QColor(70, 85, 105)}};
    for (int i = 0; i < 4; ++i) {
        const auto& c = categories[i];
        picture(QStringLiteral("%1/auth_overlay_%2.png").arg(dir).arg(i + 1), 20, [&](QPainter& p) {
            QPainterPath shield;
            shield.moveTo(40, 34);
            shield.lineTo(78, 34);
            shield.lineTo(78, 56);
            shield.cubicTo(78, 68, 70, 75, 59, 79);
            shield.cubicTo(48, 75, 40, 68, 40, 56);
            shield.closeSubpath();
            p.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(c.colour);
            p.drawPath(shield);
            p.setPen(QPen(c.colour.darker(150), 2));
            p.setBrush(Qt::NoBrush);
            p.drawPath(shield);
            QFont f(QStringLiteral("DejaVu Sans"));
            f.setPixelSize(34);
            f.setBold(true);
            p.setFont(f);
            p.setPen(Qt::white);
            p.drawText(QRectF(40, 32, 38, 44), Qt::AlignCenter, QString(QChar(c.letter)));
        });
    }
}

// ---- The seat (104 x 104 drawing, 26 pixels) ---------------------------------------------------

// An armchair seen from the front: back rest, arm rests, cushion and legs around the middle
// 16 x 16 pixels, where the seated guest's picture (or the reserved role's) is drawn.
static void seat(const QString& dir) {
    picture(dir + QStringLiteral("/seatimg.png"), 26, [](QPainter& p) {
        const QColor wood(200, 150, 90), woodEdge(110, 70, 30);
        const QColor cloth(170, 190, 215), clothEdge(66, 112, 170);
        p.setPen(QPen(woodEdge, 4));
        p.setBrush(wood);
        // Legs.
        p.drawRect(QRectF(14, 88, 8, 14));
        p.drawRect(QRectF(82, 88, 8, 14));
        // Back rest.
        QLinearGradient back(0, 4, 0, 80);
        back.setColorAt(0, cloth.lighter(110));
        back.setColorAt(1, cloth);
        p.setPen(QPen(clothEdge, 4));
        p.setBrush(back);
        p.drawRoundedRect(QRectF(14, 4, 76, 76), 14, 14);
        // Cushion.
        p.drawRoundedRect(QRectF(12, 68, 80, 22), 8, 8);
        // Arm rests.
        p.setPen(QPen(woodEdge, 4));
        p.setBrush(wood);
        p.drawRoundedRect(QRectF(3, 44, 16, 48), 6, 6);
        p.drawRoundedRect(QRectF(85, 44, 16, 48), 6, 6);
    });
}

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("images/system");
    QDir().mkpath(dir);
    ticketStates(dir);
    authOverlays(dir);
    seat(dir);
    return 0;
}
