// Image lists whose pictures are found by name.
#include "common/test_support.h"
#include "foundation/named_image_list.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

TEST(NamedImageList, NamesFindPicturesAndTheMaskColourDisappears) {
    TNamedImageList list(30, 30);
    QImage img = SolidImage(30, 30, qRgb(0, 0, 0));
    img.setPixel(5, 5, qRgb(200, 10, 10));
    EXPECT_EQ(list.AddImage(QStringLiteral("Round"), img, qRgba(0, 0, 0, 255)), 0);
    // A known name in any case adds nothing.
    EXPECT_EQ(list.AddImage(QStringLiteral("ROUND"), SolidImage(30, 30, qRgb(9, 9, 9)),
                            qRgba(0, 0, 0, 255)),
              0);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(qAlpha(list.Image(0).pixel(0, 0)), 0);
    EXPECT_EQ(list.Image(0).pixel(5, 5), qRgb(200, 10, 10));
    // Other sizes are scaled to the list's.
    EXPECT_EQ(list.AddImage(QStringLiteral("Big"), SolidImage(90, 60, qRgb(1, 2, 3)), 0), 1);
    EXPECT_EQ(list.Image(1).size(), QSize(30, 30));

    list.RenameImage(QStringLiteral("round"), QStringLiteral("Oval"));
    EXPECT_EQ(list.GetIndexByName(QStringLiteral("Round")), -1);
    EXPECT_EQ(list.GetIndexByName(QStringLiteral("oval")), 0);
    list.RemoveImage(QStringLiteral("Oval"));
    EXPECT_EQ(list.GetIndexByName(QStringLiteral("Oval")), -1);
    // The picture stays: indexes of the others do not move.
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.GetIndexByName(QStringLiteral("Big")), 1);
    EXPECT_TRUE(list.Image(7).isNull());
}

} // namespace
} // namespace qv::test
