// Pictures of a few dozen bytes whose headers claim millions of pixels: refused before
// decoding, while pictures of ours and ordinary photos still load.

#include <gtest/gtest.h>

#include "common/test_support.h"
#include "foundation/image_helpers.h"

#include <QTemporaryDir>

using namespace qv;

namespace {

// A well-formed GIF of width × height pixels in two colours whose picture data is one clear
// and one end code: 35 bytes whatever its size.
QByteArray TinyGif(quint16 width, quint16 height) {
    QByteArray b("GIF89a");
    auto put16 = [&](quint16 v) {
        b += char(v & 0xFF);
        b += char(v >> 8);
    };
    put16(width);
    put16(height);
    b += char(0x80); // a global colour table of two entries
    b += char(0);
    b += char(0);
    b += QByteArray("\x00\x00\x00\xff\xff\xff", 6);
    b += ',';
    put16(0);
    put16(0);
    put16(width);
    put16(height);
    b += char(0);
    b += char(2);                          // LZW minimum code size
    b += QByteArray("\x01\x2c\x00", 3);    // clear, end
    b += ';';
    return b;
}

} // namespace

TEST(HostilePictures, FewBytesClaimingManyPixelsAreRefused) {
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QByteArray bytes;
        bool loads;
    };
    const Case cases[] = {
        {"gif16.gif", TinyGif(4096, 4096), false},
        {"gif2.gif", TinyGif(2000, 1000), false},
        {"tall.bmp", test::HostileBmp(2, 1'000'000), false},
        {"small.gif", TinyGif(800, 600), true}, // under a megapixel: as any icon
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(QLatin1String(c.name));
        test::WriteFile(path, c.bytes);
        EXPECT_EQ(!LoadImageAsBitmap(path).isNull(), c.loads) << c.name;
        EXPECT_EQ(!LoadImageFromFile(path).isNull(), c.loads) << c.name;
    }
    // A plain 3-megapixel photo compresses far less than the bound allows.
    QImage photo(2000, 1500, QImage::Format_RGB32);
    photo.fill(Qt::white);
    for (int y = 0; y < photo.height(); y += 3)
        for (int x = 0; x < photo.width(); x += 7) photo.setPixel(x, y, qRgb(x % 256, y % 256, 90));
    const QString jpeg = dir.filePath(QStringLiteral("photo.jpg"));
    ASSERT_TRUE(photo.save(jpeg, "JPEG", 90));
    EXPECT_EQ(LoadImageAsBitmap(jpeg).size(), photo.size());
}
