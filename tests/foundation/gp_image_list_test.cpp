/*
 * Checks a keyed picture list that draws a picture in a plain, a greyed and a see-through look.
 * Pictures come in from a file or as a QImage under a key; adding returns an index, or -1 on
 * failure, and the draw calls take that index. The tests paint into a small canvas and compare a
 * pixel with the expected colour. A derived list makes one variant fail, to show that a failed add
 * leaves nothing behind.
 */
#include "image_list_helpers.h"
#include <gtest/gtest.h>

#include "foundation/gp_image_list.h"
#include "foundation/graphics_resources.h"
#include "foundation/image_attributes.h"

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

using namespace qv;

namespace {

class GPImageListTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The tests compare against the global attribute objects, which are null until this call
        // has made them.
        InitGraphicsResources();
        ASSERT_TRUE(dir.isValid());
    }
    // Uses EXPECT because gtest allows ASSERT only in functions returning void; after a failed
    // save the path is still returned.
    QString Save(const QString& name, const QImage& img) {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(img.save(path, "PNG"));
        return path;
    }
    // The directory and its files are deleted with the fixture, so no test sees another's
    // pictures.
    QTemporaryDir dir;
};

// Both colours are opaque, so premultiplied storage keeps them exactly, and their channels all
// differ, so swapped channels would show.
constexpr QRgb Red = 0xFFE02010;
constexpr QRgb Blue = 0xFF1030C0;

TEST_F(GPImageListTest, KeysIgnoreCaseAndAnExistingKeyLoadsNothing) {
    TGPImageList list;
    const QString path = Save(QStringLiteral("Role.png"), test::SolidImage(4, 4, Red));
    EXPECT_EQ(list.AddImage(path), 0);
    ASSERT_TRUE(QFile::remove(path)); // a second load would now fail
    EXPECT_EQ(list.AddImage(path.toUpper()), 0);
    EXPECT_EQ(list.AddGPImage(path.toLower(), test::SolidImage(4, 4, Blue)), 0);
    EXPECT_EQ(list.Count(), 1);
    // The first spelling stays; the upper and lower case adds did not replace it.
    EXPECT_EQ(list.Key(0), path);

    EXPECT_EQ(list.AddImage(dir.filePath(QStringLiteral("missing.png"))), -1);
    QFile junk(dir.filePath(QStringLiteral("junk.png")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // The valid PNG signature gets the file past a check of its first bytes, so it is the decoding
    // that has to fail.
    junk.write("\x89PNG\r\n\x1a\nnot really");
    junk.close();
    EXPECT_EQ(list.AddImage(junk.fileName()), -1);
    EXPECT_EQ(list.AddGPImage(QStringLiteral("null"), QImage()), -1);
    EXPECT_EQ(list.Count(), 1);
}

TEST_F(GPImageListTest, WidthAndHeightAreTheLargestSoFar) {
    TGPImageList list;
    EXPECT_EQ(list.Width(), 0);
    EXPECT_EQ(list.Height(), 0);
    EXPECT_EQ(list.AddGPImage(QStringLiteral("a"), test::SolidImage(16, 32, Red)), 0);
    EXPECT_EQ(list.AddGPImage(QStringLiteral("b"), test::SolidImage(32, 16, Red)), 1);
    // Each dimension has its own maximum: 16 × 32 and 32 × 16 give 32 × 32, a size neither picture
    // has.
    EXPECT_EQ(list.Width(), 32);
    EXPECT_EQ(list.Height(), 32);
}

TEST_F(GPImageListTest, EachDrawUsesItsVariantAndIndexesOutsideDrawNothing) {
    TGPImageList list;
    ASSERT_EQ(list.AddGPImage(QStringLiteral("red"), test::SolidImage(2, 2, Red)), 0);
    ASSERT_EQ(list.AddGPImage(QStringLiteral("blue"), test::SolidImage(2, 2, Blue)), 1);

    // Scaled from 2 × 2 into the whole canvas.
    auto drawn = [&](auto draw) { return test::PaintCanvas(8, 8, draw).pixel(5, 5); };
    // Pixel (5, 5) lies outside a 2 × 2 picture, so an unscaled draw would miss it.
    EXPECT_EQ(drawn([&](QPainter& p) { list.Draw(p, 1, 0, 0, 8, 8, fsSelected); }), Blue);
    EXPECT_EQ(drawn([&](QPainter& p) { list.Draw(p, 0, 0, 0, 8, 8, fsUnselected); }),
              test::AttributedPixel(Red, GPGreyedAttributes));
    EXPECT_EQ(drawn([&](QPainter& p) { list.DrawGreyed(p, 1, 0, 0, 8, 8); }),
              test::AttributedPixel(Blue, GPGreyedAttributes));
    EXPECT_EQ(drawn([&](QPainter& p) { list.DrawTransparent(p, 0, 0, 0, 8, 8); }),
              test::AttributedPixel(Red, GPAlpha30Attributes));
    // Guards the checks above: if greying changed nothing, they could not tell the variants apart.
    EXPECT_NE(test::AttributedPixel(Red, GPGreyedAttributes), Red);

    // 2 equals the count, so it is the first index past the end.
    for (int idx : {-1, 2, 1000}) {
        const QImage nothing = test::PaintCanvas(8, 8, [&](QPainter& p) {
            list.Draw(p, idx, 0, 0, 8, 8, fsSelected);
            list.Draw(p, idx, 0, 0, 8, 8, fsUnselected);
            list.DrawGreyed(p, idx, 0, 0, 8, 8);
            list.DrawTransparent(p, idx, 0, 0, 8, 8);
        });
        EXPECT_EQ(nothing, test::PaintCanvas(8, 8, [](QPainter&) {})) << idx;
    }

    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(test::PaintCanvas(8, 8, [&](QPainter& p) { list.Draw(p, 0, 0, 0, 8, 8, fsSelected); }).pixel(5, 5), 0u);
    // Clearing also frees the keys, and indexes start at 0 again.
    EXPECT_EQ(list.AddGPImage(QStringLiteral("red"), test::SolidImage(2, 2, Red)), 0);
}

// Fails to make the greyed variant of pictures whose key starts with "bad".
class FailingList : public TGPImageList {
public:
    // MakeVariant is not told the key, so AddFailing leaves it here before the add starts.
    QString Adding;
    int AddFailing(const QString& key, const QImage& img) {
        Adding = key;
        return AddGPImage(key, img);
    }

protected:
    QImage MakeVariant(const QImage& source, const TGPImageAttributes* attributes) const override {
        // Compares pointers, so one particular variant fails while the others are still made.
        if (Adding.startsWith(QLatin1String("bad")) && attributes == GPGreyedAttributes)
            return QImage();
        return TGPImageList::MakeVariant(source, attributes);
    }
};

TEST_F(GPImageListTest, AFailedVariantAddsNoVariantSoEntriesStayInStep) {
    FailingList list;
    EXPECT_EQ(list.AddFailing(QStringLiteral("bad red"), test::SolidImage(2, 2, Red)), -1);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Width(), 0);
    ASSERT_EQ(list.AddFailing(QStringLiteral("blue"), test::SolidImage(2, 2, Blue)), 0);

    // Entry 0 is the blue picture in all three looks; nothing of the red one is left.
    auto at = [&](auto draw) { return test::PaintCanvas(8, 8, draw).pixel(1, 1); };
    EXPECT_EQ(at([&](QPainter& p) { list.Draw(p, 0, 0, 0, 8, 8, fsSelected); }), Blue);
    EXPECT_EQ(at([&](QPainter& p) { list.DrawGreyed(p, 0, 0, 0, 8, 8); }),
              test::AttributedPixel(Blue, GPGreyedAttributes));
    EXPECT_EQ(at([&](QPainter& p) { list.DrawTransparent(p, 0, 0, 0, 8, 8); }),
              test::AttributedPixel(Blue, GPAlpha30Attributes));
    // A greyed red picture left behind would have pushed the blue one to index 1.
    EXPECT_EQ(at([&](QPainter& p) { list.DrawGreyed(p, 1, 0, 0, 8, 8); }), 0u);
}

} // namespace
