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
#include <functional>

// Symbols are drawn on a 24 x 24 canvas; the 16-pixel pictures are drawn at scale.
using Symbol = std::function<void(QPainter&)>;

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

static QImage draw(int size, QColor base, const Symbol& symbol) {
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 24.0, size / 24.0);
    tile(p, base);
    symbol(p);
    return img;
}

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QDir out(argc > 1 ? argv[1] : "images/actions");
    QDir().mkpath(out.path());
    struct Entry {
        const char* name;
        QColor base;
        Symbol symbol;
    };
    const Entry entries[] = {
        {"exit", QColor(196, 72, 60), exitSymbol},
        {"log_console", QColor(70, 90, 120), consoleSymbol},
        {"language", QColor(46, 128, 168), languageSymbol},
    };
    for (const Entry& e : entries) {
        draw(16, e.base, e.symbol).save(out.filePath(QString::fromLatin1(e.name) + ".png"));
        draw(24, e.base, e.symbol).save(out.filePath(QString::fromLatin1(e.name) + "_L.png"));
    }
    return 0;
}
