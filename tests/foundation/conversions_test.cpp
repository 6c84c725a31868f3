/*
 * Pins down how text from files and input fields becomes numbers, colours, lengths, rectangles and
 * bytes, and back. The readers fall into two groups: scalar readers return a default or zero for
 * text they cannot read, while the hex decoders raise, as do rectangle sums that overflow. Tables
 * pair a text with its expected value and print the text on failure. Expected defaults are chosen
 * to stand out from the values that readable cases give.
 */
#include <gtest/gtest.h>

#include "foundation/conversions.h"
#include "foundation/localization.h"

#include <QLocale>

using namespace qv;

// A leading blank is accepted, a trailing one is not. Hex fills the 32 bits as a pattern, so
// $FFFFFFFF is -1, while $100000000 needs a 33rd bit and gives the default.
TEST(Conversions, IntegerReadersTakeDecimalOrDollarHexElseDefault) {
    struct Case {
        const char* text;
        qint32 expected; // with default 7
    } cases[] = {
        {"42", 42},
        {"-17", -17},
        {"  5", 5},
        {"$FF", 255},
        {"$ff", 255},
        {"$FFFFFFFF", -1},
        {"-$10", -16},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", 7},
        {"$100000000", 7},
        {"", 7},
        {"12 ", 7},
        {"1.5", 7},
        {"abc", 7},
        {"$", 7},
        {"-", 7},
        {"0x10", 7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StrToIntDefault(QString::fromUtf8(c.text), 7), c.expected) << c.text;
        // The value 7 doubles as the mark for unreadable text, for which this reader gives 0. A
        // new case whose text really means 7 would break this line.
        EXPECT_EQ(StrToIntZero(QString::fromUtf8(c.text)), c.expected == 7 ? 0 : c.expected)
            << c.text;
    }
}

TEST(Conversions, ColoursReadHashAsHexWithoutByteSwap) {
    EXPECT_EQ(StrToColorInt(QStringLiteral("#00FF00"), 5), 65280);
    EXPECT_EQ(StrToColorInt(QStringLiteral("#FF8000"), 5), 0xFF8000);
    // Eight digits fill the top byte too, which makes the number negative; the cast gives the same
    // bit pattern.
    EXPECT_EQ(StrToColorInt(QStringLiteral("#80FF8000"), 5), static_cast<qint32>(0x80FF8000u));
    EXPECT_EQ(StrToColorInt(QStringLiteral("123"), 5), 123);
    EXPECT_EQ(StrToColorInt(QString(), 5), 5);
    EXPECT_EQ(StrToColorInt(QStringLiteral("red"), 5), 5);
    EXPECT_EQ(StrToColorInt(QStringLiteral("#GG0000"), 5), 5);
}

// The value 1e39 is readable but beyond the range of a float, so it counts as unreadable, as do
// nan and inf. The comparison is exact: "0.1" must give the very float 0.1f.
TEST(Conversions, FloatsAcceptCommaOrPointAndFallBackToDefault) {
    struct Case {
        const char* text;
        float expected;
    } cases[] = {
        {"1.5", 1.5f},    {"1,5", 1.5f},   {"-0,25", -0.25f}, {" 3 ", 3.0f},
        {"1e3", 1000.0f}, {"0.1", 0.1f},   {"abc", -1.0f},    {"", -1.0f},
        {"1.2.3", -1.0f}, {"1e39", -1.0f}, {"nan", -1.0f},    {"inf", -1.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StrToFloatAnySep(QString::fromUtf8(c.text), -1.0f), c.expected) << c.text;
}

TEST(Conversions, CurrencyUsesTheProgramsDecimalSeparatorAndFourDecimals) {
    // Taken from the program's locale, so the test holds whether that writes a point or a comma.
    const QString sep = ProgramLocale().decimalPoint();
    // Value holds the amount times 10000, so 12.3456 is stored as 123456.
    EXPECT_EQ(StrToCurrencyDef(QStringLiteral("12") + sep + QStringLiteral("3456"), 0).Value,
              123456);
    // Fractions beyond four decimals are rounded.
    EXPECT_EQ(StrToCurrencyDef(QStringLiteral("1") + sep + QStringLiteral("23456"), 0).Value,
              12346);
    // The default itself is rounded to four decimals.
    EXPECT_EQ(StrToCurrencyDef(QStringLiteral("x"), 2.71828).Value, 27183);
    EXPECT_EQ(StrToCurrencyDef(QString(), -1.5).Value, -15000);
    // A number too large for a currency gives the default, here 1, stored as 10000.
    EXPECT_EQ(StrToCurrencyDef(QStringLiteral("1e30"), 1).Value, 10000);
}

TEST(Conversions, BooleansAlignmentsAndAnchorSides) {
    // A number is true unless it is zero, the words are read in any case, and other text gives the
    // default, which is why "yes" is tried with both.
    EXPECT_TRUE(StrToBoolDefault(QStringLiteral("1"), false));
    EXPECT_TRUE(StrToBoolDefault(QStringLiteral("-3"), false));
    EXPECT_FALSE(StrToBoolDefault(QStringLiteral("0"), true));
    EXPECT_TRUE(StrToBoolDefault(QStringLiteral("tRUE"), false));
    EXPECT_FALSE(StrToBoolDefault(QStringLiteral("FALSE"), true));
    EXPECT_TRUE(StrToBoolDefault(QStringLiteral("yes"), true));
    EXPECT_FALSE(StrToBoolDefault(QStringLiteral("yes"), false));

    EXPECT_EQ(StrToAlignment(QStringLiteral("CENTER"), TAlignment::taLeftJustify),
              TAlignment::taCenter);
    EXPECT_EQ(static_cast<int>(StrToAlignment(QStringLiteral("right"), TAlignment::taCenter)), 1);
    EXPECT_EQ(StrToAlignment(QStringLiteral("Left"), TAlignment::taCenter),
              TAlignment::taLeftJustify);
    EXPECT_EQ(StrToAlignment(QStringLiteral("middle"), TAlignment::taRightJustify),
              TAlignment::taRightJustify);

    // The sides add up as bits: left and bottom give 9, all four 15, with or without the ak
    // prefix. Text naming no side gives 0, whereas empty text gives the default.
    EXPECT_EQ(StrToAnchorSides(QStringLiteral("Left,Bottom"), 3), 9);
    EXPECT_EQ(StrToAnchorSides(QStringLiteral("akLeft,akTop,akRight,akBottom"), 0), 15);
    EXPECT_EQ(StrToAnchorSides(QStringLiteral("none"), 3), 0);
    EXPECT_EQ(StrToAnchorSides(QString(), 3), 3);

    EXPECT_EQ(StrToBevelStyle(QStringLiteral("bsRaised"), TBevelStyle::bsLowered),
              TBevelStyle::bsLowered);
}

// The unit must follow the number directly, in any case; a missing or unknown unit gives 0. One
// inch is 72 points or 1440 twips, so all three give 25.4.
TEST(Conversions, LengthsWithUnitsInMillimetres) {
    struct Case {
        const char* text;
        float mm;
    } cases[] = {
        {"10mm", 10.0f}, {"1,5CM", 15.0f},  {"2,5cm", 25.0f}, {"1in", 25.4f},
        {"72pt", 25.4f}, {"1440tw", 25.4f}, {" 3Mm ", 3.0f},  {"-2mm", -2.0f},
        {"100%", 0.0f},  {"12", 0.0f},      {"12 mm", 0.0f},  {"3xx", 0.0f},
        {"", 0.0f},      {"mm", 0.0f},      {"m", 0.0f},      {"a5mm", 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(ParseLengthMM(QString::fromUtf8(c.text)), c.mm) << c.text;
    EXPECT_EQ(FormatMM(12.5), QStringLiteral("12.50mm"));
    // Rounding to two decimals leaves zero but keeps the sign.
    EXPECT_EQ(FormatMM(-0.004), QStringLiteral("-0.00mm"));
}

TEST(Conversions, RectanglesFromNameValueLists) {
    const QStringList list = {QStringLiteral("LEFT=10mm"),  QStringLiteral("top=1cm"),
                              QStringLiteral("width=72pt"), QStringLiteral("x1=5"),
                              QStringLiteral("y1=$10"),     QStringLiteral("x2=2"),
                              QStringLiteral("y2=20"),      QStringLiteral("left=99")};
    TGPRectF f;
    // Keys match in any case and the first match wins, so LEFT=10mm counts and the later left=99
    // does not.
    ReadRectFMM(list, f);
    EXPECT_FLOAT_EQ(f.X, 10);
    EXPECT_FLOAT_EQ(f.Y, 10);
    EXPECT_FLOAT_EQ(f.Width, 25.4f);
    EXPECT_FLOAT_EQ(f.Height, 0); // missing key

    TGPRect r;
    ReadGPRect({QStringLiteral("left=1"), QStringLiteral("top=2"), QStringLiteral("width=3"),
                QStringLiteral("height=x")},
               r);
    EXPECT_EQ(r, (TGPRect{1, 2, 3, 0}));
    TRectRec b;
    ReadRectRec({QStringLiteral("height=4"), QStringLiteral("left=-1")}, b);
    EXPECT_EQ(b, (TRectRec{-1, 0, 0, 4}));
    // Width and height are plain differences, 2 - 5 = -3 and 20 - 16 = 4 with $10 read as 16.
    // Corners in the wrong order are not swapped.
    ReadRectX1Y1X2Y2(list, r);
    EXPECT_EQ(r, (TGPRect{5, 16, -3, 4}));
    // The width would be 1 + 2147483648, beyond 32 bits.
    EXPECT_THROW(ReadRectX1Y1X2Y2({QStringLiteral("x1=-2147483648"), QStringLiteral("x2=1")}, r),
                 EOverflowError);

    // The text gives left, top, width and height, the result right and bottom: 10 + 30 = 40 and 20
    // + 40 = 60. Missing numbers count as 0.
    EXPECT_EQ(StrToBoundsRect(QStringLiteral(" 10, 20 ,30,40")), (TRect{10, 20, 40, 60}));
    EXPECT_EQ(StrToBoundsRect(QStringLiteral("5,6")), (TRect{5, 6, 5, 6}));
    EXPECT_EQ(StrToBoundsRect(QString()), (TRect{0, 0, 0, 0}));
    EXPECT_THROW(StrToBoundsRect(QStringLiteral("2147483647,0,1,0")), EOverflowError);
}

TEST(Conversions, HexText) {
    EXPECT_EQ(TextToHex(QStringLiteral("A")), QStringLiteral("41"));
    // U+000A takes two digits, U+20AC four.
    EXPECT_EQ(TextToHex(QString(QChar(0x0A)) + QChar(0x20AC)), QStringLiteral("0A20AC"));
    // A last single digit is taken as the high half of a character: "414" reads as 41 and 40.
    // HexToBytes below drops such a digit instead.
    EXPECT_EQ(HexToText(QStringLiteral("414")), QStringLiteral("A") + QChar(0x40));
    EXPECT_EQ(HexToText(QStringLiteral("A")), QString(QChar(0xA0)));
    EXPECT_EQ(HexToText(QStringLiteral("6162")), QStringLiteral("ab"));
    EXPECT_EQ(HexToText(QString()), QString());
    EXPECT_THROW(HexToText(QStringLiteral("4G")), EConvertError);
    EXPECT_THROW(HexToText(QStringLiteral("Z")), EConvertError);

    // The length is given because the first byte is zero and would otherwise end the text.
    const QByteArray bytes("\x00\x7f\xff", 3);
    EXPECT_EQ(BytesToHex(bytes), QStringLiteral("007FFF"));
    EXPECT_EQ(BytesToHex(bytes.constData(), 2), QStringLiteral("007F"));
    EXPECT_EQ(HexToBytes(QStringLiteral("007fFF")), bytes);
    EXPECT_EQ(HexToBytes(QStringLiteral("4142F")), QByteArray("AB")); // odd digit ignored
    EXPECT_THROW(HexToBytes(QStringLiteral("41-1")), EConvertError);
    // Two digits make a byte, so this is the longest text accepted; one more pair raises.
    EXPECT_EQ(HexToBytes(QString(2 * HexToBytesMax, u'A')).size(), HexToBytesMax);
    EXPECT_THROW(HexToBytes(QString(2 * HexToBytesMax + 2, u'A')), ERangeError);
}
