/*
 * Runs the picture helpers on real files in a temporary directory and on streams in memory, mostly
 * with one small half-red, half-transparent image. Encoded results are decoded again and probed at
 * single pixels, one in each half. Failures are expected as a null image, an empty stream or
 * false, and a failed save must leave the earlier file in place.
 */
#include <gtest/gtest.h>

#include "common/test_support.h"
#include "foundation/image_helpers.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

using namespace qv;

namespace {

// Left half opaque red, right half fully transparent.
QImage HalfTransparent() {
    // In a premultiplied format fully opaque red has the same value as in plain ARGB, so
    // 0xFFFF0000 can be written and later compared directly.
    QImage img(16, 8, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            img.setPixel(x, y, 0xFFFF0000);
    return img;
}

QImage Decode(const QByteArray& bytes) {
    // No format is passed, so Qt recognises JPEG or PNG from the bytes themselves.
    return QImage::fromData(bytes);
}

} // namespace

TEST(ImageHelpers, JpegFlattensOnWhitePngKeepsTransparency) {
    const QImage jpeg = Decode(ImageToJpegStream(HalfTransparent()));
    ASSERT_FALSE(jpeg.isNull());
    // JPEG is lossy, so the colours are checked against bounds; the PNG below must match exactly.
    EXPECT_GT(qGray(jpeg.pixel(14, 4)), 245); // transparent became white, not black
    EXPECT_GT(qRed(jpeg.pixel(2, 4)), 200);

    const QByteArray png = ImageToPngStream(HalfTransparent());
    ASSERT_TRUE(png.startsWith("\x89PNG"));
    const QImage back = Decode(png);
    EXPECT_EQ(qAlpha(back.pixel(14, 4)), 0);
    EXPECT_EQ(back.pixel(2, 4), 0xFFFF0000u);

    EXPECT_TRUE(ImageToJpegStream(QImage()).isEmpty());
    EXPECT_TRUE(ImageToPngStream(QImage()).isEmpty());
}

TEST(ImageHelpers, LoadingGivesNullForMissingOrUndecodableFiles) {
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("a.png"));
    const QString junk = dir.filePath(QStringLiteral("b.png"));
    ASSERT_TRUE(HalfTransparent().save(png));
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
    // Closing flushes QFile's buffer; before that the loader could find an empty file instead of
    // undecodable text.
    f.close();

    const QImage bitmap = LoadImageAsBitmap(png);
    ASSERT_FALSE(bitmap.isNull());
    EXPECT_EQ(bitmap.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(bitmap.size(), QSize(16, 8));
    EXPECT_EQ(qAlpha(bitmap.pixel(14, 4)), 0);
    EXPECT_EQ(LoadImageFromFile(png).size(), QSize(16, 8));

    for (const QString& bad : {junk, dir.filePath(QStringLiteral("missing.png")), QString()}) {
        EXPECT_TRUE(LoadImageAsBitmap(bad).isNull()) << bad.toStdString();
        EXPECT_TRUE(LoadImageFromFile(bad).isNull()) << bad.toStdString();
    }
}

TEST(ImageHelpers, SaveBitmapAsJpegWritesOrLeavesTheOldFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.jpg"));
    EXPECT_TRUE(SaveBitmapAsJpeg(HalfTransparent(), path));
    EXPECT_EQ(QImageReader(path).format(), QByteArray("jpeg"));
    // The null image must fail without touching the picture saved above, which the next line still
    // reads at 16 x 8.
    EXPECT_FALSE(SaveBitmapAsJpeg(QImage(), path));
    EXPECT_EQ(QImage(path).size(), QSize(16, 8));
    // The directory "no" does not exist, and the save reports that instead of succeeding.
    EXPECT_FALSE(SaveBitmapAsJpeg(HalfTransparent(), dir.filePath(QStringLiteral("no/x.jpg"))));
}

TEST(ImageHelpers, ResizeImageStretchesToTheGivenSize) {
    // 16 x 8 becomes 32 x 32, so width doubles and height quadruples: the aspect ratio is not
    // kept. Target columns 4 and 28 come from about source columns 2 and 14, far enough from the
    // colour edge, now at 16, for exact values.
    const QImage r = ResizeImage(HalfTransparent(), 32, 32);
    ASSERT_EQ(r.size(), QSize(32, 32));
    EXPECT_EQ(r.pixel(4, 16), 0xFFFF0000u);
    EXPECT_EQ(qAlpha(r.pixel(28, 16)), 0);
    EXPECT_TRUE(ResizeImage(HalfTransparent(), 0, 10).isNull());
    EXPECT_TRUE(ResizeImage(QImage(), 10, 10).isNull());
}

using test::HostileBmp;

TEST(ImageHelpers, PicturesBeyondTheLimitsAreRefusedBeforeDecoding) {
    QTemporaryDir dir;
    const QString huge = dir.filePath(QStringLiteral("huge.bmp"));
    const QString wide = dir.filePath(QStringLiteral("wide.bmp"));
    const QString fine = dir.filePath(QStringLiteral("fine.bmp"));
    const QString fifo = dir.filePath(QStringLiteral("pipe.png"));
    const QString zero = dir.filePath(QStringLiteral("zero.png"));
    test::WriteFile(huge, HostileBmp(8000, 8000));
    test::WriteFile(wide, HostileBmp(40'000'001, 1));
    ASSERT_TRUE(HalfTransparent().save(fine, "BMP"));
    // Opening a pipe that has no writer normally blocks, so a loader that simply opened it would
    // hang the test.
    test::MakeFifo(fifo);
    // Reading /dev/zero never reaches an end, so a loader that read the whole file first would not
    // return.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    // The file is only 70 bytes long, so its refusal must come from the 64,000,000 pixels its
    // header claims, not from its length.
    EXPECT_EQ(HostileBmp(8000, 8000).size(), 70);
    EXPECT_GT(qint64(8000) * 8000, MaxImagePixels);

    for (const QString& bad : {huge, wide, fifo, zero}) {
        EXPECT_TRUE(LoadImageAsBitmap(bad).isNull()) << bad.toStdString();
        EXPECT_TRUE(LoadImageFromFile(bad).isNull()) << bad.toStdString();
    }
    EXPECT_EQ(LoadImageAsBitmap(fine).size(), QSize(16, 8));
    // The extension is only a hint: a PNG named ".bmp" still loads.
    const QString misnamed = dir.filePath(QStringLiteral("misnamed.bmp"));
    // The explicit format argument overrides the extension, so PNG data really ends up under the
    // .bmp name.
    ASSERT_TRUE(HalfTransparent().save(misnamed, "PNG"));
    EXPECT_EQ(LoadImageAsBitmap(misnamed).size(), QSize(16, 8));
}

TEST(ImageHelpers, SavingOnAFullDiskFailsAndKeepsTheOldPicture) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("photo.jpg"));
    ASSERT_TRUE(SaveBitmapAsJpeg(HalfTransparent(), path));
    const QByteArray old = test::ReadAll(path);
    // A noisy picture whose JPEG is far larger than the limit.
    QImage noisy(600, 600, QImage::Format_RGB32);
    for (int y = 0; y < noisy.height(); ++y)
        for (int x = 0; x < noisy.width(); ++x)
            noisy.setPixel(x, y, qRgb((x * 7919 + y * 104729) % 256, (x * y) % 256, (x ^ y) % 256));
    // A limit of 8192 bytes per file stands in for the full disk; the first save ran without it,
    // so there is an old picture to lose.
    const std::optional<bool> saved =
        test::RunWithFileSizeLimit(8192, [&] { return SaveBitmapAsJpeg(noisy, path); });
    ASSERT_TRUE(saved.has_value());
    EXPECT_FALSE(*saved);
    EXPECT_EQ(test::ReadAll(path), old);
    // A partial file left beside the picture under an ordinary name would appear here as a second
    // entry.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList(QStringLiteral("photo.jpg")));
}
