/*
 * Checks the global pens, brushes, fonts, text formats and image attributes that
 * InitGraphicsResources creates and FreeGraphicsResources clears, along with the drawing helpers
 * that use them. Initialising twice keeps what is there, so a test that wants changed settings to
 * take effect has to free first and build again. Colour tests push one-row images through the
 * attributes and compare pixels, and ruler tests measure the painted ticks. The last test paints a
 * sheet for a person to look at.
 */
#include <gtest/gtest.h>

#include "common/test_support.h"
#include "foundation/drawing_helpers.h"
#include "foundation/errors.h"
#include "foundation/font_mapping.h"
#include "foundation/graphics_resources.h"
#include "foundation/image_attributes.h"
#include "foundation/preference_colors.h"
#include "foundation/rulers.h"

#include <QDir>
#include <QFontInfo>
#include <QPainter>

using namespace qv;

namespace {

// Initialises before each test but does not free afterwards: the resources live on between tests,
// so a test that changes them must put them back.
class GraphicsResources : public ::testing::Test {
protected:
    void SetUp() override { InitGraphicsResources(); }
};

// A one-row image of the given (un-premultiplied) ARGB pixels.
QImage Row(std::initializer_list<QRgb> pixels) {
    // The format stores premultiplied colours and setPixel writes the value as it is, so each
    // pixel is converted first: 0x80101010 is stored as 0x80080808.
    QImage img(int(pixels.size()), 1, QImage::Format_ARGB32_Premultiplied);
    int x = 0;
    for (QRgb p : pixels)
        img.setPixel(x++, 0, qPremultiply(p));
    return img;
}

// Undoes the conversion made in Row, so expected values can be written as plain ARGB. At low alpha
// the way there and back loses precision.
QRgb PixelAt(const QImage& img, int x) {
    return qUnpremultiply(img.pixel(x, 0));
}

TEST_F(GraphicsResources, InitIsIdempotentAndFreeClearsEverything) {
    QPen* pen = GPBlackPen;
    ASSERT_NE(pen, nullptr);
    GPGridPen->setColor(Qt::red); // users recolour some resources; a second init keeps them
    InitGraphicsResources();
    // The same pointer shows that the second call did not create the pen anew.
    EXPECT_EQ(GPBlackPen, pen);
    EXPECT_EQ(GPGridPen->color(), QColor(Qt::red));

    FreeGraphicsResources();
    EXPECT_EQ(GPBlackPen, nullptr);
    EXPECT_EQ(GPVerticalFormat, nullptr);
    EXPECT_EQ(GPBlackRemapAttributes, nullptr);
    InitGraphicsResources();
    ASSERT_NE(GPGridPen, nullptr);
    // The red set above is gone: after a free, the pen is built again with its default colour.
    EXPECT_EQ(GPGridPen->color().rgba(), 0x400000FFu);
}

TEST_F(GraphicsResources, PensHaveTheirColoursWidthsAndDashes) {
    // A width of 0 is Qt's cosmetic pen, one pixel wide at any scale. The other widths grow with
    // the painter's transform.
    struct Case {
        const char* name;
        QPen* pen;
        QRgb color;
        qreal width;
        bool dashed;
    } cases[] = {
        {"selection", GPSelectionPen, 0x80000000, 1, false},
        {"black2", GPBlackPen2, 0xFF000000, 2, false},
        {"relation", GPRelationPen, 0xFF00FF00, 1.5, false},
        {"grid", GPGridPen, 0x400000FF, 1, true},
        {"rubber thin", GPRubberBandThinPen, 0xFF800000, 0, true},
        {"help line", GPHelpLinePen, 0xFF808080, 0, true},
        {"tile border", GPTileBorderPen, 0xFF800000, 0.125, true},
        {"hit test", GPHitTestPen, 0x00000000, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.pen->color().rgba(), c.color);
        EXPECT_DOUBLE_EQ(c.pen->widthF(), c.width);
        EXPECT_EQ(c.pen->style() == Qt::CustomDashLine, c.dashed);
        // No pen with a real width may be cosmetic, or its line would stay thin when the drawing
        // is zoomed.
        EXPECT_FALSE(c.pen->isCosmetic() && c.width != 0);
    }
    // The thin rubber band is a copy of the rubber band with only the width changed.
    EXPECT_EQ(GPRubberBandThinPen->dashPattern(), GPRubberBandPen->dashPattern());
    EXPECT_DOUBLE_EQ(GPRubberBandPen->widthF(), 1);
    EXPECT_EQ(GPRelationPen->capStyle(), Qt::RoundCap);
}

TEST_F(GraphicsResources, FontsUseTheInstalledStandIns) {
    EXPECT_EQ(PlatformFontFamily(QStringLiteral("arial")), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(PlatformFontFamily(QStringLiteral("Tahoma")), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(PlatformFontFamily(QStringLiteral("Courier New")), QStringLiteral("Liberation Mono"));
    EXPECT_EQ(PlatformFontFamily(QStringLiteral("Times New Roman")), QStringLiteral("Liberation Serif"));
    EXPECT_EQ(PlatformFontFamily(QStringLiteral("Comic Sans MS")), QStringLiteral("Comic Sans MS"));
    EXPECT_EQ(WingdingsText(QStringLiteral("\"\u00FCa")), QStringLiteral("\u2702\u2714a"));

    EXPECT_EQ(QFontInfo(*GPArial11Font).family(), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(QFontInfo(*GPWingdingsFont).family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(GPArial11Font->pixelSize(), 11);
    EXPECT_EQ(GPArial32Font->pixelSize(), 32);
    // This font is sized in points, unlike the pixel-sized ones above, so its size on screen
    // depends on the resolution.
    EXPECT_DOUBLE_EQ(GPArial8ptFont->pointSizeF(), 8);
    EXPECT_GT(GPScreenDpi, 0);
}

TEST_F(GraphicsResources, GuestLabelFontFollowsTheSetting) {
    EXPECT_EQ(*GPGuestLabelFont, *GPArial11Font);
    // The size is read when the font is created, and a second init keeps existing fonts, so the
    // resources must be freed before the new size counts.
    FreeGraphicsResources();
    GuestLabelFontSize = 12;
    InitGraphicsResources();
    // Put back at once, so that the free and init at the end rebuild the font at 11 pixels for
    // later tests.
    GuestLabelFontSize = 11;
    EXPECT_EQ(GPGuestLabelFont->pixelSize(), 12);
    EXPECT_EQ(GPGuestLabelFont->family(), GPArial11Font->family());
    FreeGraphicsResources();
    InitGraphicsResources();
}

TEST_F(GraphicsResources, PreferenceColorsCoverMinusSixToSix) {
    EXPECT_EQ(PreferenceColors[-6], 0xFFFF0000u);
    EXPECT_EQ(PreferenceColors[-1], 0x60FF0000u);
    EXPECT_EQ(PreferenceColors[0], 0x4000C000u);
    EXPECT_EQ(PreferenceColors[6], 0xFF00C000u);
    // The index is the preference itself and may be negative; one step past either end throws.
    EXPECT_THROW(PreferenceColors[7], ERangeError);
    EXPECT_THROW(PreferenceColors[-7], ERangeError);
}

TEST_F(GraphicsResources, RemapTableBlackensGreysBelow240) {
    // 0xEF is 239, the highest grey turned black, and 0xF0 is 240, the first one kept. 0xFFD4D0C8
    // and 0xFFAAA8A4 are not pure greys, yet they are remapped too, to 0xFF606060 and black.
    QImage img =
        Row({0xFFEFEFEF, 0xFFF0F0F0, 0xFFD4D0C8, 0xFFAAA8A4, 0xFF000000, 0xFFFF0000, 0x80101010});
    ApplyImageAttributes(img, *GPBlackRemapAttributes);
    EXPECT_EQ(PixelAt(img, 0), 0xFF000000u);
    EXPECT_EQ(PixelAt(img, 1), 0xFFF0F0F0u);
    EXPECT_EQ(PixelAt(img, 2), 0xFF606060u);
    EXPECT_EQ(PixelAt(img, 3), 0xFF000000u);
    EXPECT_EQ(PixelAt(img, 4), 0xFF000000u);
    EXPECT_EQ(PixelAt(img, 5), 0xFFFF0000u);
    EXPECT_EQ(qAlpha(PixelAt(img, 6)), 0x80); // only opaque greys are listed
}

TEST_F(GraphicsResources, ColourMatricesRecolourPixels) {
    // More worked values: alpha 0.3 × 255 = 76.5 gives 0x4D, and 0.4 × 255 = 102 gives 0x66. Pure
    // green in greyscale becomes 0x96, which is 150, about 0.59 × 255.
    struct Case {
        const char* name;
        TGPImageAttributes* attributes;
        QRgb in, out;
    } cases[] = {
        // grey 0.4 × (R+G+B) = 0.4 × 1.0 → 102; alpha 0.2 × (R+G+B+A) = 0.2 × 2.0 → 102
        {"greyed", GPGreyedAttributes, 0xFFFF0000, 0x66666666},
        {"greyed2", GPGreyedAttributes2, 0xFFFF0000, 0x66808080},
        {"faint", GPFaintGreyAttributes, 0xFFFF0000, 0x33808080},
        {"disabled", GPDisabledAttributes, 0xFF00FF00, 0x80666666},
        {"alpha30", GPAlpha30Attributes, 0xFF123456, 0x4D123456},
        {"alpha40", GPAlpha40Attributes, 0xFF123456, 0x66123456},
        {"greyscale", GPGreyscaleAttributes, 0xFF00FF00, 0xFF969696},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage img = Row({c.in});
        ApplyImageAttributes(img, *c.attributes);
        const QRgb got = PixelAt(img, 0);
        // Alpha is stored directly and must match exactly; the tolerance is for the colours.
        EXPECT_EQ(qAlpha(got), qAlpha(c.out));
        // Premultiplied storage loses colour precision as alpha falls.
        const int tolerance = 255 / qAlpha(c.out);
        // The integer division gives 1 at alpha 0x80 or above, 2 at 0x66, 3 at 0x4D and 5 at 0x33.
        EXPECT_NEAR(qRed(got), qRed(c.out), tolerance);
        EXPECT_NEAR(qGreen(got), qGreen(c.out), tolerance);
        EXPECT_NEAR(qBlue(got), qBlue(c.out), tolerance);
    }
}

TEST_F(GraphicsResources, OpacityAndDrawingThroughAttributes) {
    QImage img = Row({0xFFFF0000});
    ApplyOpacity(img, 0.5f);
    // Half of 255 is 127.5, rounded to 128. Red falls along with alpha because the stored colour
    // is premultiplied.
    EXPECT_EQ(img.pixel(0, 0), qRgba(128, 0, 0, 128)); // premultiplied

    QImage src(4, 4, QImage::Format_ARGB32_Premultiplied);
    src.fill(QColor::fromRgba(0xFF808080));
    QImage target(8, 8, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::white);
    {
        // The inner block ends the painter before the target's pixels are read.
        QPainter p(&target);
        DrawImageWithAttributes(p, QRectF(0, 0, 8, 8), src, QRectF(src.rect()),
                                GPBlackRemapAttributes);
    }
    // Grey 0x80 is below 240 and so turns black. The pixel lies outside 4 × 4, which shows that
    // the picture was scaled as well.
    EXPECT_EQ(target.pixel(5, 5), 0xFF000000u);
    EXPECT_EQ(src.pixel(0, 0), 0xFF808080u); // the source stays as it was
}

// Length of the dark run that starts at the top of the column nearest to x.
static int TickAt(const QImage& img, double x) {
    int best = 0;
    // A tick may be rounded to either side of its computed place, so the neighbouring columns are
    // tried too: x = 38.9 looks at 37, 38 and 39.
    for (int c = int(x) - 1; c <= int(x) + 1; ++c) {
        if (c < 0 || c >= img.width()) continue;
        // Counts from row 0, so a column that is light at the top gives 0 whatever lies below.
        int run = 0;
        while (run < img.height() && qGray(img.pixel(c, run)) < 128)
            ++run;
        best = std::max(best, run);
    }
    return best;
}

TEST_F(GraphicsResources, RulerTicksHaveTheirLengths) {
    // Inch steps are thousandths, so 125 is an eighth of an inch. At 25 % the 5 mm step expects no
    // tick, and 10 mm gets 10 pixels instead of 14.
    struct Case {
        const char* name;
        TQVUnit unit;
        int zoom;
        int stepsPerMm; // base steps: millimetres, or thousandths of an inch
        std::vector<std::pair<int, int>> ticks; // step, expected length (0 = no tick)
    } cases[] = {
        {"cm 100",
         qvUnitCentimeter,
         100,
         1,
         {{1, 6}, {3, 6}, {5, 11}, {10, 14}, {15, 11}, {20, 14}}},
        {"mm 100", qvUnitMillimeter, 100, 1, {{1, 6}, {5, 11}, {10, 14}}},
        {"cm 25", qvUnitCentimeter, 25, 1, {{5, 0}, {10, 10}, {40, 10}, {50, 14}, {100, 14}}},
        {"in 100", qvUnitInch, 100, 0, {{125, 4}, {250, 8}, {500, 10}, {1000, 12}, {1125, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage img(700, 30, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::white);
        // Taken from the image rather than assumed to be 96, so the expected positions follow the
        // resolution of the system.
        const double dpi = img.logicalDpiX();
        {
            QPainter p(&img);
            DrawHorizontalRuler(c.unit, p, img.width(), c.zoom, 0);
        }
        const double z = c.zoom / 100.0;
        // Pixels per base step: at 96 dpi and 100 %, a millimetre is about 3.78 pixels and a
        // thousandth of an inch 0.096.
        const double step = c.unit == qvUnitInch ? dpi / 1000 * z : dpi / 25.4 * z;
        // The zero tick stands 0.3 mm in from the edge. At 96 dpi that is 1.13 pixels, so the 10
        // mm tick is expected near 1.13 + 37.8 = 38.9.
        const double origin = dpi * 0.3 / 25.4;
        for (auto [i, length] : c.ticks) {
            SCOPED_TRACE(i);
            EXPECT_EQ(TickAt(img, origin + i * step), length);
        }
    }
}

TEST_F(GraphicsResources, RulerScrollsAndIgnoresZeroZoom) {
    // The copies share a's pixels until the fills below detach them.
    QImage a(300, 30, QImage::Format_ARGB32_Premultiplied), b = a, blank = a;
    a.fill(Qt::white);
    b.fill(Qt::white);
    blank.fill(Qt::white);
    const double mm = a.logicalDpiX() / 25.4;
    {
        QPainter p(&a);
        // The scroll offset is in whole pixels: at 96 dpi, 100 mm is 377.95 and becomes 378. The
        // check below adds the rounding difference back to the tick position.
        DrawHorizontalRuler(qvUnitCentimeter, p, a.width(), 100, int(std::lround(100 * mm)));
        QPainter q(&b);
        DrawHorizontalRuler(qvUnitCentimeter, q, b.width(), 0, 0);
    }
    // Scrolled by 100 mm: the 10 cm tick sits where the 0 tick was.
    EXPECT_NEAR(TickAt(a, a.logicalDpiX() * 0.3 / 25.4 + (100 * mm - std::lround(100 * mm))), 14,
                0);
    // Zoom 0 would make the steps zero pixels wide, so the ruler is expected to paint nothing.
    EXPECT_EQ(b, blank);
}

TEST_F(GraphicsResources, ResourceSheetForVisualCheck) {
    QImage sheet(640, 520, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    struct FontRow {
        const char* name;
        QFont* font;
    } fonts[] = {{"GPArial11Font", GPArial11Font},  {"GPGuestLabelFont", GPGuestLabelFont},
                 {"GPArial20Font", GPArial20Font},  {"GPArial24Font", GPArial24Font},
                 {"GPArial28Font", GPArial28Font},  {"GPArial32Font", GPArial32Font},
                 {"GPArial8ptFont", GPArial8ptFont}};
    qreal y = 10;
    for (const FontRow& f : fonts) {
        // Measured with the same font, position and format as the drawing below, so the bottom of
        // the box tells where the next row may start.
        const QRectF box =
            MeasureString(p, QLatin1String(f.name), *f.font, QPointF(10, y), *GPNearNearFormat);
        DrawString(p, QLatin1String(f.name), *f.font, *GPBlackBrush, QPointF(10, y),
                   *GPNearNearFormat);
        y = box.bottom() + 4;
    }
    DrawString(p, WingdingsText(QStringLiteral("\"\u00FC")) + QStringLiteral(" GPWingdingsFont"),
               *GPWingdingsFont, *GPGuestLabelTextBrush, QPointF(10, y), *GPNearNearFormat);
    DrawStringAtBaseline(p, QPointF(10, y + 40), QStringLiteral("baseline"), *GPTextBrush,
                         *GPNearNearFormat, *GPArial20Font);
    p.setPen(QPen(Qt::red, 0));
    // Marks the height passed to DrawStringAtBaseline; the letters should stand on this line.
    p.drawLine(QPointF(5, y + 40), QPointF(120, y + 40));

    // Pens, one line each.
    QPen* pens[] = {GPSelectionPen,  GPBlackPen,    GPBlackPen2,         GPFaintPen,
                    GPHalfRedPen,    GPRedDotPen,   GPBlueDotPen,        GPGridPen,
                    GPRubberBandPen, GPHelpLinePen, GPRubberBandThinPen, GPPrintAreaPen};
    qreal py = 10;
    for (QPen* pen : pens) {
        p.setPen(*pen);
        p.drawLine(QPointF(300, py), QPointF(460, py));
        py += 10;
    }
    DrawRelationLine(p, QPointF(300, py + 5), QPointF(460, py + 5));
    py += 20;

    // Brushes as swatches over a chequer board, so that transparency shows.
    QBrush* brushes[] = {GPBlackBrush,     GPHalfBlackBrush, GPGreyBrush,      GPDarkGreyBrush,
                         GPLightGreyBrush, GPTableFillBrush, GPLabelBackBrush, GPSeatFillBrush,
                         GPHarmonyBrush,   GPNameLabelBrush, GPSeatHatchBrush, GPClearBrush};
    qreal bx = 300;
    for (QBrush* brush : brushes) {
        // Each swatch covers two background colours, 12 pixels of each, and leaves a strip of both
        // visible above and below for comparison.
        p.fillRect(QRectF(bx, py, 12, 24), Qt::lightGray);
        p.fillRect(QRectF(bx + 12, py, 12, 24), Qt::darkCyan);
        p.fillRect(QRectF(bx, py + 6, 24, 12), *brush);
        // 24 pixels of swatch and a gap of 4.
        bx += 28;
    }
    py += 34;

    // The relation colours, -6 to 6.
    for (int pref = MinPreference; pref <= MaxPreference; ++pref)
        p.fillRect(QRectF(300 + (pref - MinPreference) * 24, py, 22, 16),
                   QColor::fromRgba(PreferenceColors[pref]));
    py += 24;

    // Centred seat-style text and the vertical format.
    QPainterPath round;
    AddRoundRectPath(round, QRect(300, int(py), 120, 60), 10);
    p.setPen(*GPBlackPen);
    p.setBrush(*GPTableFillBrush);
    p.drawPath(round);
    DrawString(p, QStringLiteral("Table 1"), *GPArial20Font, *GPBlackBrush, QPointF(360, py + 30),
               *GPCenterFormat);
    DrawString(p, QStringLiteral("vertical"), *GPArial11Font, *GPBlackBrush, QPointF(450, py),
               *GPVerticalFormat);

    // Rulers at the bottom and the left edge of the lower area.
    p.translate(40, 400);
    DrawHorizontalRuler(qvUnitCentimeter, p, 560, 100, 0);
    // Translations add up, so this ruler starts at (40, 440).
    p.translate(0, 40);
    DrawHorizontalRuler(qvUnitInch, p, 560, 100, 0);
    // Without the reset, the next translation would start from (40, 440) and put the vertical
    // ruler at y = 740, below the 520-pixel sheet.
    p.resetTransform();
    p.translate(0, 300);
    DrawVerticalRuler(qvUnitCentimeter, p, 200, 100, 0);
    // The painter has to be finished before the image is saved.
    p.end();

    const QString path =
        QDir(test::ArtifactDir()).filePath(QStringLiteral("graphics_resources.png"));
    ASSERT_TRUE(sheet.save(path));
    // Reading the file back is the only check of the result; the look of the sheet is left to the
    // viewer.
    EXPECT_FALSE(QImage(path).isNull());
}

} // namespace
