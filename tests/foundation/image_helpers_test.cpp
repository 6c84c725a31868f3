#include <gtest/gtest.h>

#include "foundation/image_helpers.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

using namespace qv;

namespace {

// Left half opaque red, right half fully transparent.
QImage HalfTransparent() {
    QImage img(16, 8, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            img.setPixel(x, y, 0xFFFF0000);
    return img;
}

QImage Decode(const QByteArray& bytes) {
    return QImage::fromData(bytes);
}

} // namespace

TEST(ImageHelpers, JpegFlattensOnWhitePngKeepsTransparency) {
    const QImage jpeg = Decode(ImageToJpegStream(HalfTransparent()));
    ASSERT_FALSE(jpeg.isNull());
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
    EXPECT_FALSE(SaveBitmapAsJpeg(QImage(), path));
    EXPECT_EQ(QImage(path).size(), QSize(16, 8));
    EXPECT_FALSE(SaveBitmapAsJpeg(HalfTransparent(), dir.filePath(QStringLiteral("no/x.jpg"))));
}

TEST(ImageHelpers, ResizeImageStretchesToTheGivenSize) {
    const QImage r = ResizeImage(HalfTransparent(), 32, 32);
    ASSERT_EQ(r.size(), QSize(32, 32));
    EXPECT_EQ(r.pixel(4, 16), 0xFFFF0000u);
    EXPECT_EQ(qAlpha(r.pixel(28, 16)), 0);
    EXPECT_TRUE(ResizeImage(HalfTransparent(), 0, 10).isNull());
    EXPECT_TRUE(ResizeImage(QImage(), 10, 10).isNull());
}
