#include <gtest/gtest.h>

#include "plan/table_params.h"

#include <limits>

using namespace qv;

namespace {

// A rectangle table of 3 by 2 cells with seats on all sides, turned once.
TTableParams RectangleParams() {
    TTableParams p;
    p.length_v = 2;
    p.length_h = 3;
    p.seats_l = 2;
    p.seats_t = 3;
    p.seats_r = 2;
    p.seats_b = 3;
    p.rotate = 1;
    p.SetTableImg(QStringLiteral("classic"));
    return p;
}

} // namespace

TEST(TableParams, FileFormIsTheLittleEndianRecordInUpperCaseHex) {
    TTableParams p;
    p.seats_h = 0x01020304;
    p.mirror = -1;
    p.bBool1 = TableParamTrue;
    p.bBool3 = 0xAB;
    p.SetTableImg(QStringLiteral("oak"));

    const QString hex = TableParamsToHex(p);
    ASSERT_EQ(hex.size(), 160);
    EXPECT_EQ(hex.left(8), QStringLiteral("04030201"));
    EXPECT_EQ(hex.mid(48 * 2, 8), QStringLiteral("FFFFFFFF"));
    // Length byte, the name, then zeros up to the flags at offset 77.
    EXPECT_EQ(hex.mid(52 * 2, 8), QStringLiteral("036F616B"));
    EXPECT_EQ(hex.mid(56 * 2, 21 * 2), QString(42, u'0'));
    EXPECT_EQ(hex.right(6), QStringLiteral("FF00AB"));
    EXPECT_EQ(TableParamsToHex(TTableParams()), QString(160, u'0'));
}

TEST(TableParams, RoundTripIsByteForByte) {
    const TTableParams p = RectangleParams();
    const QString hex = TableParamsToHex(p);
    TTableParams back;
    ASSERT_TRUE(HexToTableParams(hex, back));
    EXPECT_EQ(back, p);
    EXPECT_EQ(TableParamsToHex(back), hex);
    EXPECT_EQ(back.TableImg(), QStringLiteral("classic"));
    // Lower-case digits and surrounding blanks are read as well.
    ASSERT_TRUE(HexToTableParams(QStringLiteral("  ") + hex.toLower() + u'\n', back));
    EXPECT_EQ(back, p);
}

TEST(TableParams, MalformedTextGivesTheZeroRecord) {
    const QString good = TableParamsToHex(RectangleParams());
    const QString bad[] = {
        QString(),
        good.left(158),              // short
        good.left(159),              // odd: a final digit would be dropped silently
        good + QStringLiteral("00"), // long
        good.left(100) + QStringLiteral("G0") + good.mid(102),
        good.left(150) + QStringLiteral(" 0") + good.mid(152),
    };
    for (const QString& text : bad) {
        TTableParams p = RectangleParams();
        EXPECT_FALSE(HexToTableParams(text, p)) << text.toStdString();
        EXPECT_EQ(p, TTableParams()) << text.toStdString();
    }
    TTableParams p = RectangleParams();
    EXPECT_FALSE(BytesToTableParams(QByteArray(79, '\1'), p));
    EXPECT_EQ(p, TTableParams());
}

TEST(TableParams, StyleNameIsCutTo24Bytes) {
    TTableParams p;
    p.SetTableImg(QStringLiteral("abcdefghijklmnopqrstuvwxyz0123")); // 30 bytes
    EXPECT_EQ(p.table_img[0], 24);
    EXPECT_EQ(p.TableImg(), QStringLiteral("abcdefghijklmnopqrstuvwx"));

    p.SetTableImg(QStringLiteral("abc"));
    EXPECT_EQ(p.table_img[0], 3);
    for (size_t i = 4; i < p.table_img.size(); ++i)
        EXPECT_EQ(p.table_img[i], 0) << i;

    // 23 ASCII bytes and a two-byte character: the character does not fit and is left out
    // whole rather than split.
    const QString name = QString(23, u'x') + QStringLiteral("\u00e4z");
    p.SetTableImg(name);
    EXPECT_EQ(p.table_img[0], 23);
    EXPECT_EQ(p.TableImg(), QString(23, u'x'));
    p.SetTableImg(QStringLiteral("Eiche \u00e4\u00f6\u00fc"));
    EXPECT_EQ(p.TableImg(), QStringLiteral("Eiche \u00e4\u00f6\u00fc"));
}

TEST(TableParams, StoredLengthAbove24ReadsNoFurtherThanTheName) {
    TTableParams p = RectangleParams();
    p.table_img.fill('n');
    p.table_img[0] = 200;
    p.bBool1 = 'X';
    TTableParams back;
    ASSERT_TRUE(HexToTableParams(TableParamsToHex(p), back));
    EXPECT_EQ(back, p); // kept as stored
    EXPECT_EQ(back.TableImg(), QString(24, u'n'));
}

TEST(TableParams, QuarterTurns) {
    TTableParams p = RectangleParams();
    const TTableParams before = p;
    for (int expected : {2, 3, 0, 1}) {
        RotateCreationParams(p);
        EXPECT_EQ(p.rotate, expected);
    }
    EXPECT_EQ(p, before);

    // Values no layout writes, read from a file, still turn into 0..3.
    for (qint32 stored :
         {-1, -6, 7, std::numeric_limits<qint32>::max(), std::numeric_limits<qint32>::min()}) {
        p.rotate = stored;
        RotateCreationParams(p);
        EXPECT_GE(p.rotate, 0) << stored;
        EXPECT_LE(p.rotate, 3) << stored;
        EXPECT_EQ(((qint64(stored) + 1) % 4 + 4) % 4, p.rotate) << stored;
    }
}
