// Text regions with their hit rules, the hit map of interactive elements and the font name
// stand-ins, as the painter driver fills them.

#include "reports/tmf/tmf_hitmap.h"
#include "reports/tmf/tmf_painter_driver.h"
#include "reports/tmf/tmf_parser.h"
#include "reports/tmf/tmf_renderer.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

using namespace qv;

namespace {

// A region of three characters, each 100 twips wide, at twips (1000, 2000)–(1300, 2200).
TTmfTextRegion ThreeChars() {
    TTmfTextRegion r(0, QPointF(50000, 110000), QStringLiteral("abc"), 0);
    r.FRect = QRectF(1000, 2000, 300, 200);
    r.FCharWidths = {100, 200, 300};
    return r;
}

QPainterPath Rect(double x, double y, double w, double h) {
    QPainterPath p;
    p.addRect(x, y, w, h);
    return p;
}

} // namespace

TEST(TmfHitMap, FontNameStandInsAndTwips) {
    const struct {
        const char* name;
        const char* family;
    } cases[] = {{"Helvetica", "Arial"},          {"HELVETICA-BoldOblique", "Arial"},
                 {"Times", "Times New Roman"},    {"times-roman", "Times New Roman"},
                 {"Courier-Bold", "Courier New"}, {"Helvetic", "Helvetic"},
                 {"Arial", "Arial"},              {"", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(MapTmfFontName(QString::fromUtf8(c.name)), QString::fromUtf8(c.family)) << c.name;
    EXPECT_EQ(TmfToTwips(49), 0);
    EXPECT_EQ(TmfToTwips(-49), 0);
    EXPECT_EQ(TmfToTwips(50), 1);
    EXPECT_EQ(TmfToTwips(-2147483647 - 1), -42949672);
}

TEST(TmfHitMap, TextRegionHitRules) {
    const TTmfTextRegion r = ThreeChars();
    const struct {
        int x, y; // twips
        int hit;
    } cases[] = {
        {1000, 2100, 0}, {1100, 2100, 0}, {1101, 2100, 1}, {1250, 2100, 2},
        {1300, 2100, 2},  // exactly on the right edge: inside, the last character
        {1301, 2100, -4}, // one twip further right within the height band
        {999, 2100, -3},  {1100, 1999, -1}, {1100, 2201, -2}, {1100, 2200, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(r.TextHitTest(QPoint(c.x * 50, c.y * 50)), c.hit) << c.x << "," << c.y;
    // Character ranges in points: the second character; to the end; nothing for an empty range.
    EXPECT_EQ(r.CharRangeRect(1, 1), QRectF(55, 100, 5, 10));
    EXPECT_EQ(r.CharRangeRect(0, -1), QRectF(50, 100, 15, 10));
    EXPECT_TRUE(r.CharRangeRect(2, 1).isNull());
    EXPECT_TRUE(TTmfTextRegion(0, QPointF(), QString(), 0).CharRangeRect(0, -1).isNull());
}

TEST(TmfHitMap, GroupsAndPathsAnswerHitsFromTheLatest) {
    TSVGContextMap map;
    TSVGMetaInfo group;
    group.FTitle = QStringLiteral("Table 4");
    group.FCursor = TSVGCursors::svgcrPointer;
    group.FOnClick = QStringLiteral("open(4)");
    map.PushGroup(group);
    TSVGMetaInfo first, second;
    first.FId = QStringLiteral("seat1");
    first.FTitle = QStringLiteral("Seat 1");
    second.FId = QStringLiteral("seat2");
    map.PushPath(Rect(0, 0, 20, 20), first);
    map.PushPath(Rect(10, 10, 20, 20), second);
    map.PopGroup();

    // Inside both paths the later one wins; fields it lacks come from its group.
    const TSVGMetaInfo both = map.GetMetaInfoAtPoint(QPointF(15, 15));
    EXPECT_EQ(both.FId, "seat2");
    EXPECT_EQ(both.FTitle, "Table 4");
    EXPECT_EQ(both.FOnClick, "open(4)");
    EXPECT_EQ(map.GetTitleAtPoint(QPointF(5, 5)), "Seat 1");
    EXPECT_EQ(map.GetCursorAtPoint(QPointF(5, 5)), Qt::PointingHandCursor);
    EXPECT_EQ(map.GetCursorAtPoint(QPointF(100, 100)), Qt::ArrowCursor);
    EXPECT_EQ(map.HitTest(QPointF(100, 100)), nullptr);
    EXPECT_TRUE(map.GetTitleAtPoint(QPointF(100, 100)).isEmpty());
    map.Clear();
    EXPECT_EQ(map.HitTest(QPointF(15, 15)), nullptr);
}

TEST(TmfHitMap, ThePainterDriverFillsHitMapAndTextRegions) {
    TTmfRenderer renderer;
    TTmfParser(renderer).parse(QStringLiteral(
        "PF 100000 100000\nNP\nF \"Arial\" 0 400 10 x\nT 10000 50000 Hello\n"
        "SVGbg 4 \"onclick=\\sgo()\\s\"\nSVGbp 14 1 \"\"\nDPb\nDPm 0 0\nDPl 20000 0\nDPl 20000 20000\nDPl 0 20000\nDPz\n"
        "DPf 1 0 0 0 0 0 400\nMI \"p1\" \"First path\" \"\"\nSVGep\nSVGeg").split(u'\n'));
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    image.setDotsPerMeterX(2835);
    image.setDotsPerMeterY(2835);
    QPainter painter(&image);
    TTmfPainterDriver driver(painter);
    TSVGContextMap map;
    std::vector<TTmfTextRegion> regions;
    driver.SetContextMap(&map);
    driver.SetTextRegions(&regions);
    renderer.setOutputDevice(&driver);
    renderer.renderPage(0);

    const TSVGMetaInfo hit = map.GetMetaInfoAtPoint(QPointF(10, 10));
    EXPECT_EQ(hit.FId, "p1");
    EXPECT_EQ(hit.FTitle, "First path");
    EXPECT_EQ(hit.FOnClick, "go()");
    // "MI" replaces the meta information of the path drawn last, its text cursor included: the
    // group's pointer shows.
    EXPECT_EQ(map.GetCursorAtPoint(QPointF(10, 10)), Qt::PointingHandCursor);
    EXPECT_TRUE(map.GetTitleAtPoint(QPointF(50, 50)).isEmpty());

    ASSERT_EQ(regions.size(), 1u);
    const TTmfTextRegion& text = regions[0];
    EXPECT_EQ(text.FcommandIdx, 2); // PF, F, T
    EXPECT_EQ(text.FText, "Hello");
    // 10 pt text from x = 10 pt: the first character is hit just right of the start, a point
    // above the text misses it.
    EXPECT_EQ(text.TextHitTest(QPoint(10500, 48000)), 0);
    EXPECT_EQ(text.TextHitTest(QPoint(10500, 30000)), -1);
    EXPECT_GT(text.FCharWidths.back(), text.FCharWidths.front());
    EXPECT_EQ(text.TextHitTest(QPoint(10000 + text.FCharWidths.back() * 50 - 50, 48000)), 4);
}
