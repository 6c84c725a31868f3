/*
 * Checks the picture cache and the loaders that fill it from disk. GetMappedImage looks a path up
 * in GlobalImageMap, loads the file if needed and stores the result; the tests watch the map to
 * see what was kept. Missing, broken and oversized files have to give a null picture and leave no
 * entry. The map and MissingImageBitmap are global, so the fixture resets them around its tests,
 * while the test of the map class itself uses a local map.
 */
#include <gtest/gtest.h>

#include "common/test_support.h"

#include "foundation/gp_image_map.h"
#include "foundation/image_helpers.h"
#include "foundation/paths.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtEndian>

using namespace qv;

namespace {

using test::SourceDir;

using test::PngChunk;

// The start of a PNG of width × height, 8-bit RGBA, whose header is valid and whose picture data
// is a few bytes of nonsense with no end chunk.
QByteArray PngHeaderOnly(quint32 width, quint32 height) {
    // The header is 13 bytes: width and height as big-endian 32-bit numbers, bit depth, colour
    // type, and three bytes that stay 0 for compression, filter and interlace method.
    QByteArray ihdr(13, '\0');
    qToBigEndian<quint32>(width, ihdr.data());
    qToBigEndian<quint32>(height, ihdr.data() + 4);
    ihdr[8] = 8; // bit depth
    ihdr[9] = 6; // RGBA
    // The lengths are given explicitly: 8 for the signature, and 11 for the data, which is four
    // escaped bytes and the seven letters of "garbage".
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", ihdr) +
           PngChunk("IDAT", QByteArray("\x78\x9c\x01\x02garbage", 11));
}

QByteArray Jpeg(const QImage& img) {
    QByteArray bytes;
    // The buffer writes straight into bytes, which is declared first and so outlives it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // JPEG has no alpha channel, hence the conversion to an opaque format.
    QImageWriter(&buffer, "jpeg").write(img.convertToFormat(QImage::Format_RGB32));
    return bytes;
}

// Clears the global map before and after each test, so pictures cached by one test cannot satisfy
// a lookup in another.
class ImageMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        GlobalImageMap->Clear();
    }
    void TearDown() override {
        GlobalImageMap->Clear();
        // LoadMissingImageBitmap sets this global, and the test for it expects to start from null.
        MissingImageBitmap = QImage();
    }
    QString Write(const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        // The file is closed when f goes out of scope, so the bytes are on disk before the caller
        // loads the path.
        return f.fileName();
    }
    QTemporaryDir dir;
};

TEST(GPImageMap, AddingUnderAnExistingNameGivesBackTheOldPicture) {
    TGPImageMap map;
    const QImage a = test::SolidImage(1, 1, 0xFFFF0000), b = test::SolidImage(2, 2, 0xFF00FF00);
    EXPECT_FALSE(map.HasImage(QStringLiteral("/Pics/A.png")));
    EXPECT_TRUE(map.GetImage(QStringLiteral("/Pics/A.png")).isNull());
    // A new name gives back the picture just added; an existing name gives back the one it
    // replaces.
    EXPECT_EQ(map.AddImage(QStringLiteral("/Pics/A.png"), a), a);
    EXPECT_TRUE(map.HasImage(QStringLiteral("/pics/a.PNG")));
    EXPECT_EQ(map.AddImage(QStringLiteral("/PICS/a.png"), b), a);
    EXPECT_EQ(map.GetImage(QStringLiteral("/Pics/A.png")), b);
    EXPECT_EQ(map.Count(), 1);

    // A null picture may be stored and counts as present; replacing it gives the null back.
    EXPECT_TRUE(map.AddImage(QStringLiteral("none"), QImage()).isNull());
    // GetImage returns null both for a stored null and for an unknown name, so only HasImage tells
    // them apart.
    EXPECT_TRUE(map.HasImage(QStringLiteral("NONE")));
    EXPECT_TRUE(map.AddImage(QStringLiteral("none"), a).isNull());
    EXPECT_EQ(map.GetImage(QStringLiteral("none")), a);

    map.Clear();
    EXPECT_EQ(map.Count(), 0);
    EXPECT_FALSE(map.HasImage(QStringLiteral("/Pics/A.png")));
}

TEST_F(ImageMapTest, MappedImagesAreLoadedOnceAndMissingFilesAreTriedAgain) {
    const QString path = dir.filePath(QStringLiteral("seat.png"));
    EXPECT_TRUE(GetMappedImage(path).isNull());
    // The failure is not stored, which is why the file saved next is found under the same path.
    EXPECT_FALSE(GlobalImageMap->HasImage(path));

    ASSERT_TRUE(test::SolidImage(6, 3, 0xFF2040E0).save(path));
    const QImage first = GetMappedImage(path);
    ASSERT_EQ(first.size(), QSize(6, 3));
    EXPECT_EQ(first.format(), QImage::Format_ARGB32_Premultiplied);
    ASSERT_TRUE(QFile::remove(path));
    // Equal cache keys mean shared pixel data, not merely equal pixels. With the file gone, a new
    // load could not succeed.
    EXPECT_EQ(GetMappedImage(path).cacheKey(), first.cacheKey()); // the cached copy
}

// A picture file that is there but refused was read again at every call, and a plan calls at
// every paint: it is read again only once it has changed.
TEST_F(ImageMapTest, ARefusedFileIsReadAgainOnlyOnceItHasChanged) {
    constexpr qint64 MB = 1024 * 1024;
    const QString path = Write(QStringLiteral("stage.png"), QByteArray(2 * MB, 'x'));
    EXPECT_TRUE(GetMappedImage(path).isNull());
    // Taken after the first refusal, so that the one permitted read is not counted.
    const qint64 before = test::BytesReadSoFar();
    if (before < 0) GTEST_SKIP() << "this system does not count the bytes read";
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(GetMappedImage(path).isNull());
    // Ten full reads would cost 20 MB; the limit is less than a single one for all ten calls
    // together.
    EXPECT_LT(test::BytesReadSoFar() - before, 2 * MB);
    ASSERT_TRUE(test::SolidImage(6, 3, 0xFF2040E0).save(path));
    EXPECT_EQ(GetMappedImage(path).size(), QSize(6, 3));
}

// On this file system "Seat.png" and "seat.png" are two files, so they are two pictures.
TEST_F(ImageMapTest, FileNamesDifferingInLetterCaseAreTwoPictures) {
    const QString lower = dir.filePath(QStringLiteral("seat.png"));
    const QString upper = dir.filePath(QStringLiteral("Seat.png"));
    ASSERT_TRUE(test::SolidImage(4, 4, 0xFFFF0000).save(lower));
    ASSERT_TRUE(test::SolidImage(4, 4, 0xFF0000FF).save(upper));
    // The two colours show which file was read; a lookup that ignored case would return the first
    // picture for both names.
    EXPECT_EQ(GetMappedImage(lower).pixel(1, 1), 0xFFFF0000);
    EXPECT_EQ(GetMappedImage(upper).pixel(1, 1), 0xFF0000FF);
    EXPECT_EQ(GlobalImageMap->Count(), 2);
    EXPECT_FALSE(GlobalImageMap->HasImage(dir.filePath(QStringLiteral("SEAT.png"))));
}

TEST_F(ImageMapTest, BrokenOrHugePicturesLoadAsNoPicture) {
    const QImage picture = test::SolidImage(8, 8, 0xFF3060A0);
    QByteArray png;
    {
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        ASSERT_TRUE(picture.save(&b, "PNG"));
    }
    // The huge case would need 30000 × 30000 × 4 bytes, or 3.6 billion. The corrupt case has the
    // same nonsense data at 8 × 8, so there the size cannot be the reason for the refusal.
    struct Case {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"huge.png", PngHeaderOnly(30000, 30000)},
        {"truncated.png", png.left(png.size() / 2)},
        {"corrupt.png", PngHeaderOnly(8, 8)},
        {"empty.png", QByteArray()},
        {"text.jpg", QByteArray("just some text")},
        {"png_in.bmp", QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(64, '\xff')},
    };
    for (const Case& c : cases) {
        const QString path = Write(QString::fromLatin1(c.name), c.bytes);
        // Both loaders and the cached lookup must agree, and the refused file must not get an
        // entry in the map.
        EXPECT_TRUE(LoadImageAsBitmap(path).isNull()) << c.name;
        EXPECT_TRUE(LoadImageFromFile(path).isNull()) << c.name;
        EXPECT_TRUE(GetMappedImage(path).isNull()) << c.name;
        EXPECT_FALSE(GlobalImageMap->HasImage(path)) << c.name;
    }
}

TEST_F(ImageMapTest, AJpegWithAPngNameIsReadByItsContent) {
    const QString path = Write(QStringLiteral("photo.png"), Jpeg(test::SolidImage(8, 8, 0xFF3060A0)));
    const QImage img = GetMappedImage(path);
    // Stops here on a null picture, since the pixel read below needs a valid position.
    ASSERT_EQ(img.size(), QSize(8, 8));
    // JPEG is lossy, so blue may be off by 6 from 160.
    EXPECT_NEAR(qBlue(img.pixel(4, 4)), 0xA0, 6);
}

TEST_F(ImageMapTest, MissingImageBitmapComesFromTheGivenFile) {
    EXPECT_FALSE(LoadMissingImageBitmap(dir.filePath(QStringLiteral("missing_image.png"))));
    EXPECT_TRUE(MissingImageBitmap.isNull());

    // The shipped picture, found the way the main window finds it.
    const QByteArray savedProgramDir = qgetenv("QUORVEL_PROGRAM_DIR");
    // GetImagePath is pointed at the source tree just for this lookup. The old value goes back
    // before the ASSERT below, which would otherwise leave the changed one behind on failure.
    qputenv("QUORVEL_PROGRAM_DIR", SourceDir().toUtf8());
    const QString shipped =
        GetImagePath(QStringLiteral("missing_image.png"), QStringLiteral("system"));
    qputenv("QUORVEL_PROGRAM_DIR", savedProgramDir);
    ASSERT_TRUE(LoadMissingImageBitmap(shipped));
    EXPECT_FALSE(MissingImageBitmap.isNull());
    // The loaded picture is also kept in the global map, under its path.
    EXPECT_EQ(GlobalImageMap->GetImage(shipped), MissingImageBitmap);
}

} // namespace
