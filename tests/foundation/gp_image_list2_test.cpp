#include "image_list_helpers.h"
#include <gtest/gtest.h>


#include "foundation/gp_image_list2.h"
#include "foundation/graphics_resources.h"
#include "foundation/group_state_image_list.h"
#include "foundation/image_attributes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>

#include <array>

using namespace qv;

namespace {

using test::SourceDir;

constexpr int CellW = 10;
constexpr int CellH = 4;
constexpr std::array<QRgb, 5> CellColours = {0xFFE02010, 0xFF10C040, 0xFF1030C0, 0xFFC0B010,
                                             0xFFA020A0};

// A strip of five cells. Cell k paints only the columns 2k and 2k + 1 of its cell, in its own
// colour, so that cells drawn over each other at one place stay apart.
QImage TestStrip() {
    QImage strip(5 * CellW, CellH, QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::transparent);
    for (int k = 0; k < 5; ++k)
        for (int y = 0; y < CellH; ++y)
            for (int dx = 0; dx < 2; ++dx)
                strip.setPixel(k * CellW + 2 * k + dx, y, qPremultiply(CellColours[k]));
    return strip;
}

const QImage& Blank() {
    static const QImage blank = test::PaintCanvas(CellW, CellH, [](QPainter&) {});
    return blank;
}

// How cell k shows on a canvas the list drew on at (0, 0): '.' not drawn, 'N' normal, else the
// letter of the matching copy in looks; '?' for anything else.
char LookOfCell(const QImage& canvas, int k,
                const std::array<std::pair<char, const TGPImageAttributes*>, 2>& looks) {
    const QRgb px = canvas.pixel(2 * k, 1);
    if (qAlpha(px) == 0) return '.';
    if (px == CellColours[k]) return 'N';
    for (const auto& [letter, attributes] : looks)
        if (px == test::AttributedPixel(CellColours[k], attributes)) return letter;
    return '?';
}

class StripListTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitGraphicsResources();
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("strip.png"));
        ASSERT_TRUE(TestStrip().save(path));
    }
    QTemporaryDir dir;
    QString path;
};

TEST_F(StripListTest, ImageList2DrawsOneCellInEachLook) {
    const TGPImageList2 list(path, CellW, CellH);
    EXPECT_EQ(list.Count(), 5);
    EXPECT_EQ(list.Width(), CellW);
    EXPECT_EQ(list.Height(), CellH);
    // Greyed is the strip at 30 % opacity, transparent the faint grey copy.
    const std::array<std::pair<char, const TGPImageAttributes*>, 2> looks = {
        {{'G', GPAlpha30Attributes}, {'T', GPGreyedAttributes}}};
    auto cells = [&](auto draw) {
        const QImage canvas = test::PaintCanvas(CellW, CellH, draw);
        std::string s;
        for (int k = 0; k < 5; ++k)
            s += LookOfCell(canvas, k, looks);
        return s;
    };
    EXPECT_EQ(cells([&](QPainter& p) { list.DrawNormal(p, 0, 0, 2); }), "..N..");
    EXPECT_EQ(cells([&](QPainter& p) { list.DrawNormal(p, 0, 0, 3, false); }), "...G.");
    EXPECT_EQ(cells([&](QPainter& p) { list.Draw(p, 0, 0, 4); }), "....N");
    EXPECT_EQ(cells([&](QPainter& p) { list.Draw(p, 0, 0, 0, false); }), "G....");
    EXPECT_EQ(cells([&](QPainter& p) { list.DrawGreyed(p, 0, 0, 1); }), ".G...");
    EXPECT_EQ(cells([&](QPainter& p) { list.DrawTransparent(p, 0, 0, 1); }), ".T...");

    // Through given attributes; drawn at its own size wherever asked.
    const QImage attributed =
        test::PaintCanvas(CellW, CellH, [&](QPainter& p) { list.DrawAttributed(p, 0, 0, 1, GPGreyscaleAttributes); });
    EXPECT_EQ(attributed.pixel(2, 1), test::AttributedPixel(CellColours[1], GPGreyscaleAttributes));
    EXPECT_EQ(test::PaintCanvas(CellW, CellH, [&](QPainter& p) { list.DrawNormal(p, 3, 2, 0); }).pixel(3, 2), CellColours[0]);

    // Negative indexes and cells beyond the strip draw nothing.
    for (int idx : {-1, 5, 1 << 30}) {
        const QImage nothing = test::PaintCanvas(CellW, CellH, [&](QPainter& p) {
            list.DrawNormal(p, 0, 0, idx);
            list.DrawNormal(p, 0, 0, idx, false);
            list.DrawGreyed(p, 0, 0, idx);
            list.DrawTransparent(p, 0, 0, idx);
            list.DrawAttributed(p, 0, 0, idx, GPGreyscaleAttributes);
        });
        EXPECT_EQ(nothing, Blank()) << idx;
    }
}

TEST_F(StripListTest, MissingOrBrokenStripsDrawNothing) {
    QFile junk(dir.filePath(QStringLiteral("junk.png")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("\x89PNG\r\n\x1a\ngarbage");
    junk.close();
    for (const QString& file : {dir.filePath(QStringLiteral("missing.png")), junk.fileName()}) {
        auto list = std::make_unique<TGPImageList2>(file, 16, 16);
        auto states = std::make_unique<TGroupStateImageList>(file, 30, 20);
        EXPECT_FALSE(list->HasImages());
        EXPECT_EQ(list->Count(), 0);
        const QImage nothing = test::PaintCanvas(CellW, CellH, [&](QPainter& p) {
            for (int idx : {-1, 0, 1, 21}) {
                list->DrawNormal(p, 0, 0, idx);
                list->DrawNormal(p, 0, 0, idx, false);
                list->DrawGreyed(p, 0, 0, idx);
                list->DrawTransparent(p, 0, 0, idx);
                list->DrawAttributed(p, 0, 0, idx, GPAlpha30Attributes2);
            }
            for (int idx : {0, 10, 80, 170})
                states->Draw(p, 0, 0, idx);
        });
        EXPECT_EQ(nothing, Blank());
        list.reset();
        states.reset();
    }
}

TEST_F(StripListTest, GroupStatesOverlayTheCellsTheirStatesChoose) {
    const TGroupStateImageList list(path, CellW, CellH);
    EXPECT_EQ(list.Width(), CellW);
    EXPECT_EQ(list.Height(), CellH);
    // Faint for state 0 of the first two cells, transparent for state 1, normal for state 2.
    const std::array<std::pair<char, const TGPImageAttributes*>, 2> looks = {
        {{'F', GPFaintGreyAttributes}, {'T', GPAlpha40Attributes}}};
    struct Case {
        int index;
        const char* cells; // looks of cells 0 to 4
    } cases[] = {
        {0, "FF..."},          {2 + 8, "NN..."},
        {16 + 64, "FF..T"},                       // confirmed and cancelled: the combined cell only
        {32 + 128, "FF..N"},                      // all confirmed or cancelled
        {32, "FFN.."},                            // all confirmed, none cancelled
        {128, "FF.N."},                           // all cancelled
        {1 + 4 + 64, "TT.T."},                    // partly seated, partly invited, some cancelled
        {2 + 4 + 16, "NTT.."}, {3 + 12, "....."}, // state 3 draws nothing
        {16 + 192, "FF..T"}, // s3 = 3 still counts as set: cell 4 in the look of s2
        {48 + 64, "FF..."},  // s2 = 3: cell 4 in nothing
        {255, "....."},
    };
    for (const Case& c : cases) {
        const QImage canvas = test::PaintCanvas(CellW, CellH, [&](QPainter& p) { list.Draw(p, 0, 0, c.index); });
        std::string got;
        for (int k = 0; k < 5; ++k)
            got += LookOfCell(canvas, k, looks);
        EXPECT_EQ(got, c.cells) << "index " << c.index;
    }
}

TEST(ShippedImages, StripsHoldEveryCellTheirUsersDraw) {
    InitGraphicsResources();
    const QDir system(SourceDir() + QStringLiteral("/images/system"));
    struct Case {
        const char* file;
        int cellW, cellH, cells;
    } cases[] = {
        // No relation, dislike, like, escort, preferences -1 to -6, 1 to 6, escort 1 to 6.
        {"relations.png", 16, 16, 22},
        // Data source, query, table, folder of queries, folder of tables.
        {"dbicons.png", 16, 16, 5},
        // Seated, invited, confirmed, cancelled, confirmed and cancelled.
        {"groupstates.png", 30, 20, 5},
    };
    for (const Case& c : cases) {
        const QString path = system.filePath(QString::fromLatin1(c.file));
        const TGPImageList2 list(path, c.cellW, c.cellH);
        ASSERT_TRUE(list.HasImages()) << c.file;
        EXPECT_EQ(QImage(path).size(), QSize(c.cells * c.cellW, c.cellH)) << c.file;
        EXPECT_EQ(list.Count(), c.cells) << c.file;
        for (int k = 0; k < c.cells; ++k) {
            QImage canvas(c.cellW, c.cellH, QImage::Format_ARGB32_Premultiplied);
            canvas.fill(Qt::transparent);
            QPainter p(&canvas);
            list.DrawNormal(p, 0, 0, k);
            p.end();
            int opaque = 0;
            for (int y = 0; y < c.cellH; ++y)
                for (int x = 0; x < c.cellW; ++x)
                    opaque += qAlpha(canvas.pixel(x, y)) > 128;
            EXPECT_GE(opaque, 12) << c.file << " cell " << k;
        }
    }
    for (const char* file : {"printarea.png", "missing_image.png"})
        EXPECT_FALSE(QImage(system.filePath(QString::fromLatin1(file))).isNull()) << file;
    EXPECT_EQ(QImage(system.filePath(QStringLiteral("printarea.png"))).size(), QSize(16, 16));
}

} // namespace
