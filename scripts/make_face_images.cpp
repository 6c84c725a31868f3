// Draws the layer strips of the face builder in images/roles: face_<type>_<layer>.png, one
// 60 x 60 cell per variant side by side (face types "m" and "f"; layers head, hair, eyes,
// mouth, extras). Not part of the build; run once after changing a picture:
//   g++ -std=c++20 -fPIC scripts/make_face_images.cpp -o /tmp/make_face_images \
//       $(pkg-config --cflags --libs Qt6Gui)
//   QT_QPA_PLATFORM=offscreen /tmp/make_face_images images/roles
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <functional>
#include <vector>

using Cell = std::function<void(QPainter&)>;

// Runs the cell painters one after another on a single transparent image, 60 pixels high and 60
// wide per cell. A cell's place in the vector is its place in the strip: cell 3 starts at x 180.
// cells must not be empty, since a QImage of zero width is null and can't be painted on.
static void strip(const QString& dir, const QString& name, const std::vector<Cell>& cells) {
    QImage img(60 * int(cells.size()), 60, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels, so it must be cleared before painting; transparent
    // lets the layers be laid over each other.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    for (size_t i = 0; i < cells.size(); ++i) {
        // Undoes the shift, clip, pen and brush of each cell. Without it the shifts would add up:
        // cell 2 would land at 60 + 120 = 180 instead of 120.
        p.save();
        p.translate(60.0 * double(i), 0);
        // Set after the shift, so the rectangle is in cell coordinates; a shape that runs over the
        // edge is cut instead of spilling into the next variant.
        p.setClipRect(0, 0, 60, 60);
        cells[i](p);
        p.restore();
    }
    p.end();
    // The format follows from the .png suffix. save() creates no directories, so dir has to exist
    // already.
    img.save(QDir(dir).filePath(name));
}

// The order fixes the variant numbers in the head strips: six colours, six cells, 360 pixels.
// Inserting a colour anywhere but at the end renumbers those after it.
static const QColor kSkins[] = {QColor(255, 224, 196), QColor(241, 194, 150), QColor(224, 172, 125),
                                QColor(198, 134, 66), QColor(141, 85, 36), QColor(94, 58, 30)};

// Returns a painter that strip() runs later, so skin and female are captured by value. Parts are
// painted from back to front, each covering the edge of the one before.
static Cell head(QColor skin, bool female) {
    return [=](QPainter& p) {
        // shoulders
        p.setPen(Qt::NoPen);
        // Only the clothes depend on female; the geometry is the same for both types, so shared
        // layers such as the eyes fit either head.
        p.setBrush(female ? QColor(186, 58, 112) : QColor(52, 86, 150));
        QPainterPath body;
        body.moveTo(6, 60);
        body.cubicTo(8, 46, 18, 44, 30, 44);
        body.cubicTo(42, 44, 52, 46, 54, 60);
        body.closeSubpath();
        p.drawPath(body);
        // The neck is a shade darker than the face and reaches from y 38 to 47; the face, which
        // ends at y 42, hides its upper part.
        p.setBrush(skin.darker(108));
        p.drawRect(QRectF(25, 38, 10, 9));
        // ears and face
        p.setPen(QPen(skin.darker(135), 1));
        p.setBrush(skin);
        // The ears come before the face, which spans x 16 to 44 and covers the inner 3 pixels of
        // each.
        p.drawEllipse(QRectF(12, 20, 7, 10));
        p.drawEllipse(QRectF(41, 20, 7, 10));
        p.drawEllipse(QRectF(16, 8, 28, 34));
    };
}

// Keeps a transparent place in the strip, so that a variant number can mean that the layer is
// absent.
static Cell none() {
    return [](QPainter&) {};
}

static Cell shortHair(QColor c) {
    return [=](QPainter& p) {
        p.setPen(QPen(c.darker(130), 1));
        p.setBrush(c);
        QPainterPath h;
        h.moveTo(15, 22);
        // The first curve is the outer edge over the head; the next two return along the fringe to
        // the starting point, which closes the shape.
        h.cubicTo(13, 6, 47, 6, 45, 22);
        h.cubicTo(41, 14, 34, 13, 30, 15);
        h.cubicTo(25, 13, 19, 14, 15, 22);
        p.drawPath(h);
    };
}

static Cell curlyHair(QColor c) {
    return [=](QPainter& p) {
        p.setPen(QPen(c.darker(130), 1));
        p.setBrush(c);
        // Seven circles 9 wide at steps of 4.6 overlap into one mass. Odd ones sit 2.5 lower, and
        // the two outermost 7 lower to follow the head: y is 12, 7.5, 5, 7.5, 5, 7.5, 12.
        for (int i = 0; i < 7; ++i) p.drawEllipse(QRectF(13 + i * 4.6, 5 + (i % 2) * 2.5 + (i == 0 || i == 6 ? 7 : 0), 9, 9));
    };
}

static Cell longHair(QColor c) {
    return [=](QPainter& p) {
        p.setPen(QPen(c.darker(130), 1));
        p.setBrush(c);
        QPainterPath h;
        h.moveTo(13, 44);
        h.cubicTo(9, 20, 14, 4, 30, 5);
        h.cubicTo(46, 4, 51, 20, 47, 44);
        // From here the outline turns back along the inside of the hair, up to (30, 15) and down
        // again, which leaves the face uncovered.
        h.lineTo(42, 44);
        h.cubicTo(45, 28, 42, 16, 30, 15);
        h.cubicTo(18, 16, 15, 28, 18, 44);
        h.closeSubpath();
        p.drawPath(h);
    };
}

static Cell bun(QColor c) {
    return [=](QPainter& p) {
        // Paints the short hair with the same painter; the pen it leaves behind also outlines the
        // knot.
        shortHair(c)(p);
        p.setBrush(c);
        p.drawEllipse(QRectF(24, 0, 12, 10));
    };
}

static Cell eyes(QColor iris, bool closed = false) {
    return [=](QPainter& p) {
        // The closed form ignores iris and returns before the open eye is drawn.
        if (closed) {
            p.setPen(QPen(QColor(60, 40, 30), 1.5));
            p.setBrush(Qt::NoBrush);
            // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock, so
            // 0 to 180 * 16 is the upper half of the ellipse.
            p.drawArc(QRectF(21, 22, 7, 5), 0, 180 * 16);
            p.drawArc(QRectF(32, 22, 7, 5), 0, 180 * 16);
            return;
        }
        p.setPen(QPen(QColor(90, 70, 60), 0.8));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(21, 21, 7, 5));
        p.drawEllipse(QRectF(32, 21, 7, 5));
        p.setPen(Qt::NoPen);
        p.setBrush(iris);
        p.drawEllipse(QRectF(23, 21.5, 4, 4));
        p.drawEllipse(QRectF(34, 21.5, 4, 4));
        p.setBrush(Qt::black);
        p.drawEllipse(QRectF(24.3, 22.8, 1.6, 1.6));
        p.drawEllipse(QRectF(35.3, 22.8, 1.6, 1.6));
    };
}

static Cell mouth(int kind) {
    return [=](QPainter& p) {
        p.setPen(QPen(QColor(150, 50, 50), 1.6, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        switch (kind) {
        // Starts at 200 degrees and sweeps 140 to 340, through the lowest point at 270, which
        // gives a smile.
        case 0: p.drawArc(QRectF(24, 27, 12, 8), 200 * 16, 140 * 16); break;
        case 1: p.drawLine(QPointF(25, 34), QPointF(35, 34)); break;
        case 2:
            p.setBrush(QColor(120, 30, 40));
            // The lower half of the ellipse, closed by a straight line at y 33 and filled, so the
            // mouth looks open.
            p.drawChord(QRectF(23, 28, 14, 10), 180 * 16, 180 * 16);
            break;
        // Takes kind 3 and any other value: a wider, shallower smile from 210 to 330 degrees.
        default: p.drawArc(QRectF(22, 26, 16, 10), 210 * 16, 120 * 16); break;
        }
    };
}

static Cell glasses(bool dark) {
    return [=](QPainter& p) {
        p.setPen(QPen(QColor(30, 30, 30), 1.3));
        // The last number is alpha out of 255: dark lenses cover about 90 percent, clear ones only
        // tint by about 16 percent.
        p.setBrush(dark ? QColor(20, 20, 30, 230) : QColor(255, 255, 255, 40));
        p.drawRoundedRect(QRectF(19, 19, 10, 8), 2, 2);
        p.drawRoundedRect(QRectF(31, 19, 10, 8), 2, 2);
        p.drawLine(QPointF(29, 22), QPointF(31, 22));
    };
}

static Cell beard(QColor c) {
    return [=](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        QPainterPath b;
        b.moveTo(17, 28);
        // Lower edge first, then back along the upper one. At x 30 the beard runs from y 34 to
        // about 41, just inside the chin at 42.
        b.cubicTo(18, 45, 42, 45, 43, 28);
        b.cubicTo(38, 36, 22, 36, 17, 28);
        p.drawPath(b);
    };
}

static Cell moustache(QColor c) {
    return [=](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(QRectF(23, 29, 7, 3.5));
        p.drawEllipse(QRectF(30, 29, 7, 3.5));
    };
}

static Cell earrings() {
    return [](QPainter& p) {
        p.setPen(QPen(QColor(180, 140, 20), 1));
        p.setBrush(QColor(240, 200, 40));
        // Centred under the ears at x 15.5 and 44.5, starting at y 30 where the ears end.
        p.drawEllipse(QRectF(13.5, 30, 4, 4));
        p.drawEllipse(QRectF(42.5, 30, 4, 4));
    };
}

static Cell flower() {
    return [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(230, 80, 120));
        for (int i = 0; i < 5; ++i) {
            // Each petal turns about (17, 11) from a fresh state; without save and restore the
            // shifts and turns would pile up.
            p.save();
            p.translate(17, 11);
            p.rotate(72 * i);
            p.drawEllipse(QRectF(-2, -6, 4, 6));
            p.restore();
        }
        p.setBrush(QColor(250, 210, 60));
        p.drawEllipse(QRectF(15, 9, 4, 4));
    };
}

static Cell bowtie() {
    return [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(20, 20, 20));
        p.drawPolygon(QPolygonF{{22, 44}, {30, 48}, {22, 52}});
        p.drawPolygon(QPolygonF{{38, 44}, {30, 48}, {38, 52}});
        p.drawEllipse(QRectF(28, 46, 4, 4));
    };
}

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    // The default is relative to the working directory, so it suits a run from the directory that
    // holds images.
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("images/roles");
    const QColor brown(101, 67, 33), black(35, 30, 30), blond(228, 196, 110), red(178, 74, 36),
        grey(170, 170, 170);
    // Built once for both types, so the eye strips of m and f are identical, as are the mouth
    // strips. The black given to the closed eyes has no effect.
    const std::vector<Cell> eyeCells{eyes(QColor(70, 120, 200)), eyes(QColor(80, 150, 90)),
                                     eyes(QColor(110, 70, 40)), eyes(QColor(120, 120, 130)),
                                     eyes(Qt::black, true)};
    const std::vector<Cell> mouthCells{mouth(0), mouth(1), mouth(2), mouth(3)};
    for (const bool female : {false, true}) {
        const QString type = female ? QStringLiteral("f") : QStringLiteral("m");
        std::vector<Cell> heads;
        for (const QColor& skin : kSkins) heads.push_back(head(skin, female));
        strip(dir, "face_" + type + "_1.png", heads);
        // Both hair strips have eight cells, but the same number means different hair, and only
        // the m strip begins with an empty cell.
        if (female)
            strip(dir, "face_f_2.png", {longHair(brown), longHair(black), longHair(blond), longHair(red),
                                        bun(brown), bun(grey), curlyHair(black), shortHair(blond)});
        else
            strip(dir, "face_m_2.png", {none(), shortHair(brown), shortHair(black), shortHair(blond),
                                        shortHair(red), shortHair(grey), curlyHair(black), curlyHair(brown)});
        strip(dir, "face_" + type + "_3.png", eyeCells);
        strip(dir, "face_" + type + "_4.png", mouthCells);
        // Cells 0 to 2 agree between the types; from 3 on they differ, for example earrings for f
        // and a brown beard for m. The strips hold five and seven cells.
        if (female)
            strip(dir, "face_f_5.png", {none(), glasses(false), glasses(true), earrings(), flower()});
        else
            strip(dir, "face_m_5.png", {none(), glasses(false), glasses(true), beard(brown), beard(grey),
                                        moustache(black), bowtie()});
    }
    return 0;
}
