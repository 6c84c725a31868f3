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
    EXPECT_EQ(ColorToHexARGB(0x80FF0000u), QStringLiteral("#80FF0000"));
    EXPECT_EQ(ColorToHexRGB(0x80FF0000u), QStringLiteral("#FF0000"));
    EXPECT_EQ(ColorToHexARGB(0x0000000Au), QStringLiteral("#0000000A"));
}

TEST(Colours, LightenAndHsv) {
    EXPECT_EQ(LightenColor(0x00FA1000), 0x00FF1A0Au); // blue 250→255, green +10, red 0→10
    EXPECT_EQ(LightenColor(0xFF00FFFF), 0x000AFFFFu); // high byte dropped, 255 stays
    EXPECT_EQ(HSVToColor(120, 1, 1), 0x0000FF00u);
    EXPECT_EQ(HSVToColor(0, 1, 1), 0x000000FFu);
    EXPECT_EQ(HSVToColor(240, 1, 1), 0x00FF0000u);
    EXPECT_EQ(HSVToColor(300, 0, 0.5), 0x00808080u);
    EXPECT_EQ(HSVToColor(75, 0.1, 0.95), 0x00DAF2ECu); // a guest group colour
    EXPECT_THROW(HSVToColor(0, 0, 1.5), ERangeError);
}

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
    const QRectF r(10, 20, 30, 40);
    for (QPointF p : {QPointF(10, 20), QPointF(40, 20), QPointF(10, 60), QPointF(40, 60),
                      QPointF(25, 20), QPointF(40, 30)})
        EXPECT_TRUE(PtInRectF(r, p)) << p.x() << "," << p.y();
    for (QPointF p :
         {QPointF(9.99, 30), QPointF(40.01, 30), QPointF(20, 19.99), QPointF(20, 60.01)})
        EXPECT_FALSE(PtInRectF(r, p.x(), p.y())) << p.x() << "," << p.y();
}

TEST(Geometry, RoundRectPath) {
    QPainterPath path;
    AddRoundRectPath(path, QRect(10, 20, 100, 50), 10);
    EXPECT_EQ(path.boundingRect(), QRectF(10, 20, 100, 50));
    EXPECT_TRUE(path.contains(QPointF(60, 45)));
    EXPECT_TRUE(path.contains(QPointF(12, 45)));   // straight left edge
    EXPECT_FALSE(path.contains(QPointF(11, 21)));  // cut corner
    EXPECT_FALSE(path.contains(QPointF(109, 69))); // cut corner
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
    const QRectF box = MeasureStringAtBaseline(p, origin, QStringLiteral("Hxg"), *GPNearNearFormat,
                                               *GPArial20Font);
    const QFontMetricsF m(*GPArial20Font, &img);
    EXPECT_NEAR(box.top(), origin.y() - m.ascent(), 0.5);
    EXPECT_NEAR(box.left(), origin.x(), 0.5);
    DrawStringAtBaseline(p, origin, QStringLiteral("H"), *GPBlackBrush, *GPNearNearFormat,
                         *GPArial20Font);
    p.end();
    // The H stands on the baseline: ink in the row above it, none in the row below.
    auto inkInRow = [&img](int y) {
        for (int x = 0; x < 40; ++x)
            if (qGray(img.pixel(x, y)) < 100) return true;
        return false;
    };
    EXPECT_TRUE(inkInRow(39));
    EXPECT_FALSE(inkInRow(41));
    EXPECT_TRUE(inkInRow(int(origin.y() - m.capHeight()) + 1));
}
