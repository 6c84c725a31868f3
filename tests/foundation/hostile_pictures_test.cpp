// Pictures of a few dozen bytes whose headers claim millions of pixels: refused before
// decoding, while pictures of ours and ordinary photos still load.

#include <gtest/gtest.h>

#include "common/test_support.h"
#include "foundation/image_helpers.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QtEndian>

#include <functional>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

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

using test::PngChunk;

// A PNG of one red pixel with the chunks given between its header and its picture data.
QByteArray OnePixelPng(const QByteArray& between = {}, const QByteArray& after = {}) {
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(1, header.data());
    qToBigEndian<quint32>(1, header.data() + 4);
    header[8] = 8; // bits per sample
    header[9] = 2; // RGB
    const QByteArray row("\0\xff\0\0", 4);
    QByteArray idat = qCompress(row).mid(4); // without Qt's length prefix: a zlib stream
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header) + between + PngChunk("IDAT", idat) +
           PngChunk("IEND", {}) + after;
}

// An icon of one entry holding the picture (a PNG, as icons of today do).
QByteArray IconOf(const QByteArray& picture) {
    QByteArray ico(22, '\0');
    ico[2] = 1; // an icon
    ico[4] = 1; // one entry
    ico[6] = 1; // 1 x 1
    ico[7] = 1;
    ico[10] = 1; // planes
    ico[12] = 32; // bits per pixel
    qToLittleEndian<quint32>(quint32(picture.size()), ico.data() + 14);
    qToLittleEndian<quint32>(22, ico.data() + 18);
    return ico + picture;
}

// How far the peak memory of a child process grows while it runs run (VmHWM of
// /proc/self/status, bytes); nothing when the child did not report.
std::optional<qint64> PeakGrowthInChild(const std::function<void()>& run) {
    int fds[2];
    if (::pipe(fds) != 0) return std::nullopt;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        ::alarm(120); // a decoder gone astray ends the child, not the test
        const qint64 before = test::OwnStatusBytes("VmHWM");
        run();
        const qint64 growth = test::OwnStatusBytes("VmHWM") - before;
        ::_exit(::write(fds[1], &growth, sizeof growth) == sizeof growth ? 0 : 1);
    }
    ::close(fds[1]);
    qint64 growth = -1;
    const bool read = pid > 0 && ::read(fds[0], &growth, sizeof growth) == sizeof growth;
    ::close(fds[0]);
    int status = 0;
    if (pid > 0) ::waitpid(pid, &status, 0);
    if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return growth;
}

} // namespace

// A PNG whose chunk claims more bytes than the file holds (a text chunk of 1.9 GB in 300
// bytes) made the decoding library take what the chunk claimed, 1.9 GB and seconds, before
// the picture was refused. The chunks are walked first: such a picture is refused before it is
// decoded, also inside an icon, while pictures whose chunks fit, with text or with bytes after
// their end, still load.
TEST(HostilePictures, AChunkClaimingMoreThanThePictureHoldsIsRefusedBeforeDecoding) {
    const QByteArray lie = PngChunk("tEXt", "Comment", 1'900'000'000u) + QByteArray(200, 'x');
    const QByteArray good = OnePixelPng();
    const struct {
        const char* name;
        QByteArray bytes;
        TImageRefusal expected;
    } cases[] = {
        {"lying text", OnePixelPng(lie), TImageRefusal::PartsBeyond},
        {"lying text in an icon", IconOf(OnePixelPng(lie)), TImageRefusal::PartsBeyond},
        {"icon entry beyond the file", IconOf(good).chopped(1), TImageRefusal::PartsBeyond},
        {"picture data cut off", good.left(good.size() - 14), TImageRefusal::PartsBeyond},
        {"text", OnePixelPng(PngChunk("tEXt", QByteArray("Comment\0stage", 13))), TImageRefusal::None},
        {"bytes after the end", OnePixelPng({}, "trailing"), TImageRefusal::None},
        {"icon", IconOf(good), TImageRefusal::None},
    };
    ASSERT_FALSE(LoadImageFromData(good, QStringLiteral("one.png")).isNull());
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TImageRefusal refusal = TImageRefusal::Unreadable;
        const QImage image = LoadImageFromData(c.bytes, QString(), &refusal);
        EXPECT_EQ(int(refusal), int(c.expected)) << ImageRefusalText(refusal).toStdString();
        EXPECT_EQ(image.isNull(), c.expected != TImageRefusal::None);
        const QString file = dir.filePath(QStringLiteral("picture.png"));
        test::WriteFile(file, c.bytes);
        EXPECT_EQ(LoadImageAsBitmap(file).isNull(), c.expected != TImageRefusal::None);
    }
    // Refused without taking what the chunk claims.
    const QString file = dir.filePath(QStringLiteral("lie.png"));
    test::WriteFile(file, OnePixelPng(lie));
    const QByteArray icon = IconOf(OnePixelPng(lie));
    const std::optional<qint64> growth = PeakGrowthInChild([&] {
        LoadImageAsBitmap(file);
        LoadImageFromData(icon, QStringLiteral("lie.ico"));
    });
    ASSERT_TRUE(growth.has_value());
    EXPECT_LT(*growth, 64ll * 1024 * 1024);
}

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
