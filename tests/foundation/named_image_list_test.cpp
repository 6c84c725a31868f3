// Image lists whose pictures are found by name.
#include "common/test_support.h"
#include "foundation/context_actions.h"
#include "foundation/named_image_list.h"
#include "foundation/named_image_loading.h"

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

TEST(NamedImageList, NamesFindPicturesAndTheMaskColourDisappears) {
    TNamedImageList list(30, 30);
    // Black is passed as the mask colour below, so the whole picture should vanish except for the
    // one reddish pixel.
    QImage img = SolidImage(30, 30, qRgb(0, 0, 0));
    img.setPixel(5, 5, qRgb(200, 10, 10));
    EXPECT_EQ(list.AddImage(QStringLiteral("Round"), img, qRgba(0, 0, 0, 255)), 0);
    // A known name in any case adds nothing.
    EXPECT_EQ(list.AddImage(QStringLiteral("ROUND"), SolidImage(30, 30, qRgb(9, 9, 9)),
                            qRgba(0, 0, 0, 255)),
              0);
    // Still one picture: the second call found "Round" under "ROUND" and returned its index
    // without storing the new image.
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(qAlpha(list.Image(0).pixel(0, 0)), 0);
    EXPECT_EQ(list.Image(0).pixel(5, 5), qRgb(200, 10, 10));
    // Other sizes are scaled to the list's.
    EXPECT_EQ(list.AddImage(QStringLiteral("Big"), SolidImage(90, 60, qRgb(1, 2, 3)), 0), 1);
    EXPECT_EQ(list.Image(1).size(), QSize(30, 30));

    // The old name is matched in any case as well. Renaming moves the name to the new spelling and
    // keeps index 0.
    list.RenameImage(QStringLiteral("round"), QStringLiteral("Oval"));
    EXPECT_EQ(list.GetIndexByName(QStringLiteral("Round")), -1);
    EXPECT_EQ(list.GetIndexByName(QStringLiteral("oval")), 0);
    // Takes away the name alone, so callers that hold indexes of other pictures can go on using
    // them.
    list.RemoveImage(QStringLiteral("Oval"));
    EXPECT_EQ(list.GetIndexByName(QStringLiteral("Oval")), -1);
    // The picture stays: indexes of the others do not move.
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.GetIndexByName(QStringLiteral("Big")), 1);
    // An index past the end gives a null image, not a failure; the list holds two pictures here.
    EXPECT_TRUE(list.Image(7).isNull());
}

TEST(NamedImageList, AlphaPicturesKeepTheirTransparencyAndNamesStayUnique) {
    TNamedImageList list(16, 16);
    // Fully transparent apart from two pixels, one opaque and one half transparent, to show that
    // alpha is stored as given when no mask colour is passed.
    QImage img = SolidImage(16, 16, qRgba(0, 0, 0, 0));
    img.setPixel(3, 3, qRgba(10, 200, 30, 255));
    img.setPixel(4, 4, qRgba(250, 250, 250, 128));
    EXPECT_EQ(list.AddImage(QStringLiteral("seat.png"), img), 0);
    // The opaque picture offered here must not replace the first one; the pixel checks below would
    // show it.
    EXPECT_EQ(list.AddImage(QStringLiteral("SEAT.PNG"), SolidImage(16, 16, qRgb(1, 1, 1))), 0);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Image(0).pixel(3, 3), qRgba(10, 200, 30, 255));
    EXPECT_EQ(qAlpha(list.Image(0).pixel(4, 4)), 128);
    EXPECT_EQ(qAlpha(list.Image(0).pixel(0, 0)), 0);
    EXPECT_TRUE(list.Pixmap(0).hasAlphaChannel());
    EXPECT_TRUE(list.Pixmap(5).isNull());
    EXPECT_TRUE(list.Icon(5).isNull());

    // Disabled drawing: every channel 0.4 (R + G + B), alpha halved; the icon's disabled look
    // is the same.
    QImage canvas = Canvas(16, 16);
    {
        QPainter p(&canvas);
        // Source mode replaces the canvas pixels instead of blending with them, so the alpha read
        // back is that of the drawn picture.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        list.Draw(p, 0, 0, 0, false);
    }
    // The source pixel is (10, 200, 30) with alpha 255: 0.4 * 240 = 96 for each channel, and half
    // of 255 is 127. The tolerance of 1 allows for rounding.
    const QColor grey = canvas.pixelColor(3, 3);
    EXPECT_NEAR(grey.red(), 96, 1);
    EXPECT_NEAR(grey.green(), 96, 1);
    EXPECT_NEAR(grey.alpha(), 127, 1);
    const QImage disabled =
        list.Icon(0).pixmap(QSize(16, 16), QIcon::Disabled).toImage().convertToFormat(
            QImage::Format_ARGB32);
    EXPECT_NEAR(qRed(disabled.pixel(3, 3)), 96, 1);
    EXPECT_NEAR(qAlpha(disabled.pixel(3, 3)), 127, 1);
}

TEST(NamedImageList, DisabledCopyIsGreyAndTheKeyGreyTransparent) {
    TNamedImageList list(8, 8);
    // The greys noted below fit half the channel value plus 96: 0 gives 96, 48 gives 120 and 255
    // gives 223. A pixel that happens to land on the key grey is lost, which is why the one at (3,
    // 3) is expected to be transparent.
    QImage img = SolidImage(8, 8, qRgba(0, 0, 0, 0)); // shows the key colour
    img.setPixel(1, 1, qRgb(255, 255, 255));           // grey 223
    img.setPixel(2, 2, qRgb(0, 0, 0));                 // grey 96
    img.setPixel(3, 3, qRgb(48, 48, 48));              // grey 120, as the key: transparent
    list.AddImage(QStringLiteral("a"), img);
    // Kept as a reference on purpose: the checks at the end read the later picture through it.
    const TNamedImageList& copy = list.CreateDisabledImages();
    ASSERT_EQ(copy.Count(), 1);
    const QImage g = copy.Image(0);
    EXPECT_EQ(qAlpha(g.pixel(0, 0)), 0);
    EXPECT_EQ(g.pixel(1, 1), qRgb(223, 223, 223));
    EXPECT_EQ(g.pixel(2, 2), qRgb(96, 96, 96));
    EXPECT_EQ(qAlpha(g.pixel(3, 3)), 0);
    // The copy is built once and follows pictures added later.
    list.AddImage(QStringLiteral("b"), SolidImage(8, 8, qRgb(255, 255, 255)));
    // Compares addresses, so a second call must hand out the same list object and not a new one.
    // The count and the new picture are read after this call.
    EXPECT_EQ(&list.CreateDisabledImages(), &copy);
    EXPECT_EQ(copy.Count(), 2);
    EXPECT_EQ(copy.Image(1).pixel(4, 4), qRgb(223, 223, 223));
}

TEST(NamedImageList, CombinedListDrawsTheOverlayCentredOnTheBase) {
    // Declared before the combined list, which is given its address, so it is destroyed after that
    // list.
    TNamedImageList roles(10, 10);
    roles.AddImage(QStringLiteral("host"), SolidImage(10, 10, qRgb(255, 0, 0)));
    TCombinedImageList combined;
    combined.SetBaseImage(SolidImage(26, 26, qRgb(0, 0, 255)));
    combined.SetOverlayImages(&roles);
    // One entry for the bare base plus one for each overlay picture, so overlay 0 is found at
    // index 1.
    EXPECT_EQ(combined.Count(), 2);
    const QImage one = combined.Image(1);
    // The overlay starts at (26 - 10) / 2 = 8 and is 10 wide, so it ends at 17. The checks at 7, 8
    // and 18 catch a shift by one pixel.
    EXPECT_EQ(one.pixel(13, 13), qRgb(255, 0, 0)); // overlay at 8..17
    EXPECT_EQ(one.pixel(8, 8), qRgb(255, 0, 0));
    EXPECT_EQ(one.pixel(7, 7), qRgb(0, 0, 255)); // base around it
    EXPECT_EQ(one.pixel(18, 18), qRgb(0, 0, 255));
    EXPECT_EQ(combined.Image(0).pixel(13, 13), qRgb(0, 0, 255)); // entry 0: the base alone
    // Clearing does not take the entries away: base and overlay still make two.
    combined.Clear();
    EXPECT_EQ(combined.Count(), 2);
}

// A program folder with pictures below images/, for one test.
class NamedImageLoading : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FProgram.isValid());
        // Saved before it is overwritten, so that TearDown can put the earlier value back.
        FOld = qgetenv("QUORVEL_PROGRAM_DIR");
        qputenv("QUORVEL_PROGRAM_DIR", QFile::encodeName(FProgram.path()));
        WriteFile(FProgram.path() + "/config/qvconfig.ini", "");
    }
    void TearDown() override { qputenv("QUORVEL_PROGRAM_DIR", FOld); }
    QString Picture(const QString& relative, const QImage& img) {
        const QString path = FProgram.path() + "/images/" + relative;
        // QImage::save creates no folders, so an empty file is written first to bring the
        // sub-folder into being; the picture then overwrites it.
        WriteFile(path, QByteArray());
        EXPECT_TRUE(img.save(path, "PNG"));
        return path;
    }
    QTemporaryDir FProgram;
    QByteArray FOld;
};

TEST_F(NamedImageLoading, SameNameTwiceGivesTheFirstIndexWithoutReading) {
    TNamedImageList list(16, 16);
    const QString path = Picture("actions/open.png", SolidImage(32, 32, qRgba(0, 128, 0, 200)));
    Picture("actions/save.png", SolidImage(16, 16, qRgb(1, 2, 3)));
    // Loading the other picture first puts "open.png" at index 1, so a lookup that merely returned
    // 0 would be noticed.
    EXPECT_EQ(LoadNamedImage(list, QStringLiteral("save.png"), QStringLiteral("actions")), 0);
    EXPECT_EQ(LoadNamedImage(list, QStringLiteral("open.png"), QStringLiteral("actions")), 1);
    // With the file gone, the next call can only succeed by finding the name in the list.
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_EQ(LoadNamedImage(list, QStringLiteral("open.png"), QStringLiteral("actions")), 1);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Image(1).size(), QSize(16, 16));
    // The picture has one colour throughout, so scaling from 32 to 16 leaves its alpha at 200.
    EXPECT_EQ(qAlpha(list.Image(1).pixel(8, 8)), 200);

    // A missing file gives -1 and leaves the list unchanged.
    EXPECT_EQ(LoadNamedImage(list, QStringLiteral("gone.png"), QStringLiteral("actions")), -1);
    EXPECT_EQ(LoadNamedImage(list, QString(), QStringLiteral("actions")), -1);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.GetIndexByName(QStringLiteral("gone.png")), -1);
}

TEST_F(NamedImageLoading, AlternativeFileIsStoredUnderTheFirstName) {
    TNamedImageList list(24, 24);
    Picture("roles/host_small.png", SolidImage(16, 16, qRgb(200, 0, 0)));
    // The first file does not exist, so the second is read, yet the entry is filed under the first
    // name. Later requests for the large picture then find it by name.
    EXPECT_EQ(LoadNamedImageAlt(list, QStringLiteral("host_large.png"),
                                QStringLiteral("host_small.png"), QStringLiteral("roles")),
              0);
    EXPECT_EQ(list.GetIndexByName(QStringLiteral("host_large.png")), 0);
    EXPECT_EQ(list.GetIndexByName(QStringLiteral("host_small.png")), -1);
    EXPECT_EQ(list.Image(0).pixel(12, 12), qRgb(200, 0, 0));
    // Neither file exists, so nothing is added.
    EXPECT_EQ(LoadNamedImageAlt(list, QStringLiteral("x.png"), QStringLiteral("y.png"),
                                QStringLiteral("roles")),
              -1);
}

TEST(NamedImageLoadingScaled, OpaquePicturesOnWhiteAlphaPicturesStayTransparent) {
    TNamedImageList list(20, 10);
    // RGB32 has no alpha channel, which makes this the opaque case; SolidImage with a transparent
    // colour below gives the other one.
    QImage opaque(40, 40, QImage::Format_RGB32);
    opaque.fill(qRgb(0, 0, 200));
    EXPECT_EQ(AddScaledImage(list, QStringLiteral("o"), opaque), 0);
    EXPECT_EQ(list.Image(0).size(), QSize(20, 10));
    // The middle of the 20 by 10 entry, where the picture itself must show.
    EXPECT_EQ(list.Image(0).pixel(10, 5), qRgb(0, 0, 200));
    QImage alpha = SolidImage(40, 40, qRgba(0, 0, 0, 0));
    alpha.setPixel(20, 20, qRgb(255, 0, 0));
    EXPECT_EQ(AddScaledImage(list, QStringLiteral("a"), alpha), 1);
    EXPECT_EQ(qAlpha(list.Image(1).pixel(0, 0)), 0);
    // "O" is already known as "o", so index 0 comes back and the picture passed is ignored.
    EXPECT_EQ(AddScaledImage(list, QStringLiteral("O"), alpha), 0);
    // A null image is refused with -1 and takes up no entry, as the count below confirms.
    EXPECT_EQ(AddScaledImage(list, QStringLiteral("null"), QImage()), -1);
    EXPECT_EQ(list.Count(), 2);
}

TEST(ContextActions, ContextIsCarriedAndFileActionsWithoutFileAreHidden) {
    QObject owner;
    int room = 0;
    // The action becomes a child of owner, which deletes it, so the test does not.
    QVContextAction* action = QVContextAction::CreateContext(&owner, &room);
    EXPECT_EQ(action->Context(), &room);
    EXPECT_EQ(action->parent(), &owner);

    // Lives on the stack although it has a parent. It must be declared after owner: it is then
    // destroyed first and leaves the parent's child list before owner deletes its children.
    QVFilenameAction recent(&owner);
    EXPECT_FALSE(recent.isVisible());
    recent.SetFileName(QStringLiteral("/events/gala.qve"));
    EXPECT_TRUE(recent.isVisible());
    recent.SetFileName(QString());
    EXPECT_FALSE(recent.isVisible());
}

} // namespace
} // namespace qv::test
