/*
 * Checks unit names, colour calculations, simple geometry and text drawing. The colour and
 * geometry tests compare single results with fixed values, while the text tests draw into images
 * and look at the pixels. For text in a rectangle, each case is drawn once by DrawString and once
 * by plain QPainter calls, and the two pictures must be identical. The shared fonts, brushes and
 * formats are used only after InitGraphicsResources has run. That last test also depends on its
 * order, because every drawing may reuse layouts kept from the ones before.
 */
#include <gtest/gtest.h>

#include "foundation/drawing_helpers.h"
#include "foundation/errors.h"
#include "foundation/preference_colors.h"
#include "foundation/qv_units.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <climits>
#include <limits>

using namespace qv;

TEST(QVUnits, NamesRoundTripAndUnknownNamesGiveTheDefault) {
    EXPECT_EQ(StrToQVUnit(QStringLiteral("CM"), qvUnitPixel), qvUnitCentimeter);
    EXPECT_EQ(StrToQVUnit(QString(), qvUnitMeter), qvUnitMeter);
    EXPECT_EQ(StrToQVUnit(QStringLiteral("pt"), qvUnitMeter), qvUnitMeter);
    EXPECT_EQ(QVUnitToStr(qvUnitSeat), QStringLiteral("seat"));
    EXPECT_EQ(QVUnitToStr(qvUnitNone), QString());
    // Relies on the units from qvUnitPixel to qvUnitSeat having consecutive values. The default is
    // qvUnitNone so that a name which is not recognised comes back as a different unit and fails.
    for (int u = qvUnitPixel; u <= qvUnitSeat; ++u)
        EXPECT_EQ(StrToQVUnit(QVUnitToStr(TQVUnit(u)), qvUnitNone), TQVUnit(u));
}

TEST(Colours, PreferenceToColor) {
    struct Case {
        float value;
        QRgb expected;
    } cases[] = {
        {0, 0xC81E1E1E},
        {100, 0xC81EBE1E},
        {250, 0xC81EBE1E},
        {-100, 0xC8BE1E1E},
        {-1e30f, 0xC8BE1E1E},
        {0.5f, 0xC81E1E1E}, // 0.5 rounds to 0
        {1.5f, 0xC81E211E}, // 1.5 rounds to 2
        {std::numeric_limits<float>::quiet_NaN(), 0xC81E1E1E},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PreferenceToColor(c.value), c.expected) << c.value;
}

TEST(Colours, HexTexts) {
    // The top byte is opacity: one form writes it first, the other drops it. Digits are upper case
    // and padded with zeros to full width.
    EXPECT_EQ(ColorToHexARGB(0x80FF0000u), QStringLiteral("#80FF0000"));
    EXPECT_EQ(ColorToHexRGB(0x80FF0000u), QStringLiteral("#FF0000"));
    EXPECT_EQ(ColorToHexARGB(0x0000000Au), QStringLiteral("#0000000A"));
}

// Unlike the preference colours, these values hold blue in the high byte and red in the low one,
// 0x00BBGGRR, so pure red is 0x000000FF. Swapping the two layouts would exchange red and blue
// without any error.
TEST(Colours, LightenAndHsv) {
    EXPECT_EQ(LightenColor(0x00FA1000), 0x00FF1A0Au); // blue 250→255, green +10, red 0→10
    EXPECT_EQ(LightenColor(0xFF00FFFF), 0x000AFFFFu); // high byte dropped, 255 stays
    EXPECT_EQ(HSVToColor(120, 1, 1), 0x0000FF00u);
    EXPECT_EQ(HSVToColor(0, 1, 1), 0x000000FFu);
    EXPECT_EQ(HSVToColor(240, 1, 1), 0x00FF0000u);
    // Without saturation the hue has no effect. Half of 255 is 127.5, which comes out as 128, or
    // 0x80.
    EXPECT_EQ(HSVToColor(300, 0, 0.5), 0x00808080u);
    // Green is the largest part, 0.95 × 255 = 242 (F2). Blue is the smallest, 0.95 × 0.9 × 255 =
    // 218 (DA). Red lies a quarter of the way down from green to blue, at 236 (EC).
    EXPECT_EQ(HSVToColor(75, 0.1, 0.95), 0x00DAF2ECu); // a guest group colour
    // A brightness of 1.5 would need a channel of 382, which does not fit into a byte.
    EXPECT_THROW(HSVToColor(0, 0, 1.5), ERangeError);
}

// Angles run from the positive x axis towards positive y, which is clockwise on screen, and stay
// in 0 to 360: straight up is 270, not -90. Two equal points have no direction, and the result for
// them is fixed at 270.
TEST(Geometry, AngleBetweenPoints) {
    struct Case {
        QPointF to;
        float angle;
    } cases[] = {{{1, 0}, 0},     {{0, 1}, 90},  {{-1, 0}, 180}, {{0, -1}, 270}, {{1, 1}, 45},
                 {{-1, -1}, 225}, {{0, 0}, 270}, {{1, -1}, 315}, {{-1, 1}, 135}};
    for (const Case& c : cases)
        EXPECT_NEAR(AngleBetweenPoints(QPointF(0, 0), c.to), c.angle, 1e-4)
            << c.to.x() << "," << c.to.y();
}

TEST(Geometry, PtInRectFIncludesEdges) {
    // The right edge is at 10 + 30 = 40 and the bottom edge at 20 + 40 = 60; points exactly on
    // them count as inside.
    const QRectF r(10, 20, 30, 40);
    for (QPointF p : {QPointF(10, 20), QPointF(40, 20), QPointF(10, 60), QPointF(40, 60),
                      QPointF(25, 20), QPointF(40, 30)})
        EXPECT_TRUE(PtInRectF(r, p)) << p.x() << "," << p.y();
    // Each point lies a hundredth beyond one edge. These calls use the overload that takes x and y
    // separately.
    for (QPointF p :
         {QPointF(9.99, 30), QPointF(40.01, 30), QPointF(20, 19.99), QPointF(20, 60.01)})
        EXPECT_FALSE(PtInRectF(r, p.x(), p.y())) << p.x() << "," << p.y();
}

TEST(Geometry, RoundRectPath) {
    QPainterPath path;
    AddRoundRectPath(path, QRect(10, 20, 100, 50), 10);
    // The path must span the full width, up to x = 110. QRect::right() would give 109, one less
    // than left plus width.
    EXPECT_EQ(path.boundingRect(), QRectF(10, 20, 100, 50));
    EXPECT_TRUE(path.contains(QPointF(60, 45)));
    EXPECT_TRUE(path.contains(QPointF(12, 45)));   // straight left edge
    // One unit in from both sides, so a square corner would contain this point.
    EXPECT_FALSE(path.contains(QPointF(11, 21)));  // cut corner
    EXPECT_FALSE(path.contains(QPointF(109, 69))); // cut corner
    // Built from two corner points, this rectangle is 11 wide, so left plus width is one more than
    // INT_MAX.
    QPainterPath overflow;
    EXPECT_THROW(AddRoundRectPath(overflow, QRect(QPoint(INT_MAX - 10, 0), QPoint(INT_MAX, 10)), 2),
                 EOverflowError);
}

TEST(Text, BaselineTextSitsOnTheOrigin) {
    InitGraphicsResources();
    QImage img(200, 60, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    const QPointF origin(10, 40);
    // The origin is the left end of the baseline, not the top left corner, so the measured box
    // must begin one ascent above it.
    const QRectF box = MeasureStringAtBaseline(p, origin, QStringLiteral("Hxg"), *GPNearNearFormat,
                                               *GPArial20Font);
    // The metrics are taken for the image, so that they use the same resolution as the painter.
    const QFontMetricsF m(*GPArial20Font, &img);
    EXPECT_NEAR(box.top(), origin.y() - m.ascent(), 0.5);
    EXPECT_NEAR(box.left(), origin.x(), 0.5);
    DrawStringAtBaseline(p, origin, QStringLiteral("H"), *GPBlackBrush, *GPNearNearFormat,
                         *GPArial20Font);
    p.end();
    // The H stands on the baseline: ink in the row above it, none in the row below.
    auto inkInRow = [&img](int y) {
        // The letter starts at x = 10, so the first 40 columns are enough. The grey limit of 100
        // ignores the pale pixels of smoothed edges.
        for (int x = 0; x < 40; ++x)
            if (qGray(img.pixel(x, y)) < 100) return true;
        return false;
    };
    // Row 39 is the last one above the baseline at y = 40. Row 40 itself is not checked, as
    // smoothing may touch it.
    EXPECT_TRUE(inkInRow(39));
    EXPECT_FALSE(inkInRow(41));
    // Ink near the cap height shows that the letter has its full height and was not merely moved
    // or cut.
    EXPECT_TRUE(inkInRow(int(origin.y() - m.capHeight()) + 1));
}

namespace {

// What DrawString in a layout rectangle must draw: the painter's own drawText of the text in
// the rectangle, with the painter prepared the same way.
void DrawTextAsPainterDoes(QPainter& p, const QString& text, const QFont& font, const QBrush& brush,
                           const QRectF& layout, const TGPStringFormat& format) {
    p.save();
    p.setFont(font);
    p.setPen(QPen(brush, 1));
    if (format.Vertical) {
        // Moves the origin to the top right corner and turns clockwise, so that text runs
        // downwards and further lines go to the left. For the layout {20, 10, 40, 140} the origin
        // is (60, 10), and the turned rectangle, 140 wide and 40 high, ends at (20, 150), the
        // layout's bottom left corner. Width and height must change places for this to cover the
        // layout.
        p.translate(layout.topRight());
        p.rotate(90);
        const QRectF turned(0, 0, layout.height(), layout.width());
        // The clip is given in turned coordinates, so it has to come after the rotation.
        p.setClipRect(turned, Qt::IntersectClip);
        p.drawText(turned, format.Flags(), text);
    } else {
        p.setClipRect(layout, Qt::IntersectClip);
        p.drawText(layout, format.Flags(), text);
    }
    p.restore();
}

// One drawing with everything that can affect its layout. Name only labels failures.
struct TTextCase {
    const char* Name;
    QString Text;
    QFont Font;
    QRectF Layout;
    TGPStringFormat Format;
    QTransform Transform;
    int Dpi = 96;
};

// The case drawn onto a picture of its resolution, by DrawString or by the painter itself.
QImage DrawTextCase(const TTextCase& c, bool byPainter) {
    QImage img(240, 160, QImage::Format_ARGB32_Premultiplied);
    // QImage stores its resolution in dots per metre: 96 / 0.0254 gives 3780 after rounding. It is
    // set before the painter opens, so that the painter sees this value.
    const int dpm = qRound(c.Dpi / 0.0254);
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    // Both ways of drawing start from the same transformation and hints, so a difference can come
    // only from the text call itself.
    p.setTransform(c.Transform);
    if (byPainter)
        DrawTextAsPainterDoes(p, c.Text, c.Font, *GPBlackBrush, c.Layout, c.Format);
    else
        DrawString(p, c.Text, c.Font, *GPBlackBrush, c.Layout, c.Format);
    return img;
}

// Sets only the four properties the cases vary; the others keep the defaults of TGPStringFormat.
TGPStringFormat Aligned(Qt::Alignment h, Qt::Alignment v, bool nowrap = false, bool vertical = false) {
    TGPStringFormat f;
    f.Alignment = h;
    f.LineAlignment = v;
    f.NoWrap = nowrap;
    f.Vertical = vertical;
    return f;
}

} // namespace

// Text in a layout rectangle is laid out once and kept, and still draws exactly what the
// painter draws: for every alignment, wrapping, clipping, line break and transformation, and
// again after the text, the font, the rectangle, the resolution or the zoom changed (each case
// below differs from the one before in one of them and is drawn after it, from the kept
// layouts).
TEST(Text, DrawStringInALayoutDrawsWhatThePainterDraws) {
    InitGraphicsResources();
    // Drops layouts that earlier tests may have left, so that the first round starts with none.
    ReleaseLaidOutTexts();
    // A copy, because the shared font must not turn bold for other users.
    QFont bold = *GPArial20Font;
    bold.setBold(true);
    QFont small = *GPArial11Font;
    const QTransform none;
    const QTransform zoom25 = QTransform::fromScale(0.25, 0.25);
    // The scale applies first and the offset after it, so x = 10 lands at 13.7 + 3.3 = 17. Other
    // positions fall between pixels, where a wrongly rounded text position would show.
    const QTransform zoom137 = QTransform::fromTranslate(3.3, 1.7).scale(1.37, 1.37);
    const QTransform turned = QTransform::fromTranslate(120, 10).rotate(30);
    const QString two = QStringLiteral("Anna\r\nZimmermann von Hohenberg");
    // The order matters: where neighbouring rows differ in a single property, a kept layout that
    // ignores that property would be drawn again and give the wrong picture. A new row should not
    // separate such a pair.
    const TTextCase cases[] = {
        {"centred", QStringLiteral("Table 12"), *GPArial20Font, {10, 10, 200, 60},
         Aligned(Qt::AlignHCenter, Qt::AlignVCenter), none},
        {"text changed", QStringLiteral("Table 13"), *GPArial20Font, {10, 10, 200, 60},
         Aligned(Qt::AlignHCenter, Qt::AlignVCenter), none},
        {"font changed", QStringLiteral("Table 13"), bold, {10, 10, 200, 60},
         Aligned(Qt::AlignHCenter, Qt::AlignVCenter), none},
        {"narrower, wraps", QStringLiteral("Table 13"), bold, {10, 10, 70, 60},
         Aligned(Qt::AlignHCenter, Qt::AlignVCenter), none},
        {"zoom 25", QStringLiteral("Table 13"), bold, {10, 10, 70, 60},
         Aligned(Qt::AlignHCenter, Qt::AlignVCenter), zoom25},
        {"zoom 137, moved", QStringLiteral("Table 13"), bold, {11.5, 20.25, 70, 60},
         Aligned(Qt::AlignHCenter, Qt::AlignVCenter), zoom137},
        {"turned", QStringLiteral("Table 13"), bold, {11.5, 20.25, 70, 60},
         Aligned(Qt::AlignHCenter, Qt::AlignVCenter), turned},
        {"resolution", QStringLiteral("Table 13"), bold, {11.5, 20.25, 70, 60},
         Aligned(Qt::AlignHCenter, Qt::AlignVCenter), none, 144},
        {"two lines right", two, small, {5, 5, 220, 100}, Aligned(Qt::AlignRight, Qt::AlignBottom, true),
         zoom137},
        {"two lines left", two, small, {5, 5, 220, 100}, Aligned(Qt::AlignLeft, Qt::AlignTop, true),
         none},
        {"lines cut at the bottom", two, *GPArial20Font, {5, 5, 90, 30},
         Aligned(Qt::AlignLeft, Qt::AlignTop), none},
        {"too wide, no wrap", two, *GPArial20Font, {5, 5, 90, 80},
         Aligned(Qt::AlignHCenter, Qt::AlignTop, true), none},
        {"tab and spaces", QStringLiteral(" 12\tA  "), small, {5, 5, 100, 30},
         Aligned(Qt::AlignRight, Qt::AlignVCenter), none},
        {"line feeds only", QStringLiteral("Ben\nBerger\n"), small, {5, 5, 100, 80},
         Aligned(Qt::AlignHCenter, Qt::AlignBottom), zoom25},
        {"ampersand", QStringLiteral("Bride & Groom"), small, {5, 5, 120, 30},
         Aligned(Qt::AlignLeft, Qt::AlignVCenter), none},
        {"vertical", QStringLiteral("Stage"), *GPArial20Font, {20, 10, 40, 140},
         Aligned(Qt::AlignHCenter, Qt::AlignVCenter, false, true), zoom137},
    };
    // Each case is drawn twice: the first time it may be laid out, the second it is not.
    for (int round = 0; round < 2; ++round)
        for (const TTextCase& c : cases) {
            SCOPED_TRACE(c.Name);
            const QImage expected = DrawTextCase(c, true);
            const QImage drawn = DrawTextCase(c, false);
            // Has to stop the test on failure, as the loops below read both pictures with the size
            // of one.
            ASSERT_EQ(drawn.size(), expected.size());
            int differ = 0, ink = 0;
            for (int y = 0; y < drawn.height(); ++y)
                for (int x = 0; x < drawn.width(); ++x) {
                    // Compares exactly, without tolerance, so even a shift by a fraction of a
                    // pixel counts.
                    differ += drawn.pixel(x, y) != expected.pixel(x, y);
                    // Ink is counted in the painter's picture; without this check, two blank
                    // pictures would pass as equal.
                    ink += expected.pixel(x, y) != qRgb(255, 255, 255);
                }
            EXPECT_EQ(differ, 0) << "round " << round;
            EXPECT_GT(ink, 0) << "nothing drawn";
        }
}
