/*
 * Turns text from settings and name=value lists into numbers, lengths, colours, rectangles and
 * bytes, and some of them back into text. Two strict readers do the groundwork: ReadIntText for
 * integers and TryReadDecimal for decimals. Both reject text with anything left over, and the
 * functions built on them put a default or zero in place of what cannot be read. The hexadecimal
 * decoders raise an exception for a bad digit instead, as corner subtraction and currency
 * conversion do for a result out of range.
 */
#include "foundation/conversions.h"
#include "foundation/localization.h"

#include "foundation/checked.h"

#include <QLocale>

#include <charconv>
#include <cmath>
#include <string>

namespace qv {

// Leading blanks, an optional sign, then decimal digits or "$" and hexadecimal digits, and
// nothing after them. Hexadecimal text may use all 32 bits ("$FFFFFFFF" is -1), as colours with
// an alpha channel need. Text of that form whose number does not fit is out of range.
TIntText ReadIntText(const QString& text, qint32& value) {
    // The value is written only on the paths that return Number, so a caller's variable keeps its
    // old content, or stays uninitialized, after any other result.
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i < n && text[i] == u'$') {
        ++i;
        if (i == n) return TIntText::NotANumber;
        quint64 v = 0;
        bool beyond = false;
        for (; i < n; ++i) {
            const int d = HexDigit(text[i]);
            if (d < 0) return TIntText::NotANumber;
            // Past 32 bits the digits are only checked, no longer counted.
            if (!beyond) v = v * 16 + d;
            // Counting stops once 32 bits are passed, so v cannot overflow however long the text
            // is, while a wrong character further on still makes it NotANumber rather than
            // OutOfRange.
            beyond = beyond || v > 0xFFFFFFFFull;
        }
        if (beyond) return TIntText::OutOfRange;
        quint32 bits = static_cast<quint32>(v);
        // Unsigned negation wraps modulo 2^32: "-$1" becomes $FFFFFFFF, which is -1 as a signed
        // value.
        if (negative) bits = 0u - bits;
        value = static_cast<qint32>(bits);
        return TIntText::Number;
    }
    if (i == n) return TIntText::NotANumber;
    qint64 v = 0;
    bool beyond = false;
    for (; i < n; ++i) {
        const char16_t u = text[i].unicode();
        if (u < u'0' || u > u'9') return TIntText::NotANumber;
        if (!beyond) v = v * 10 + (u - u'0');
        // The limit is one above the largest qint32 because "-2147483648" is valid. The same
        // digits without the minus pass here and are refused by the range check below.
        beyond = beyond || v > 2147483648ll;
    }
    if (negative) v = -v;
    if (beyond || !std::in_range<qint32>(v)) return TIntText::OutOfRange;
    value = static_cast<qint32>(v);
    return TIntText::Number;
}

namespace {

bool TryReadInt(const QString& text, qint32& value) {
    return ReadIntText(text, value) == TIntText::Number;
}

// Reads a decimal number with the given decimal separator and an optional exponent. Leading
// blanks are allowed; trailing blanks only when trailingBlanks is set. Group separators are not.
bool TryReadDecimal(QStringView text, QChar decimal, bool trailingBlanks, double& value) {
    qsizetype i = 0;
    qsizetype n = text.size();
    while (i < n && text[i] == u' ')
        ++i;
    if (trailingBlanks)
        while (n > i && text[n - 1] == u' ')
            --n;
    // The number is rebuilt with "." as its separator because std::from_chars ignores the locale.
    // It also refuses a leading plus sign, so that sign is dropped here; one in the exponent is
    // accepted and kept.
    std::string ascii;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        if (text[i] == u'-') ascii += '-';
        ++i;
    }
    auto digits = [&] {
        qsizetype count = 0;
        while (i < n && text[i] >= u'0' && text[i] <= u'9') {
            ascii += static_cast<char>(text[i].unicode());
            ++i;
            ++count;
        }
        return count;
    };
    qsizetype mantissa = digits();
    if (i < n && text[i] == decimal) {
        ascii += '.';
        ++i;
        mantissa += digits();
    }
    // Digits on both sides of the separator count together: "5." and ".5" are numbers, a lone
    // separator is not.
    if (mantissa == 0) return false;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ascii += 'e';
        ++i;
        if (i < n && (text[i] == u'+' || text[i] == u'-')) {
            ascii += static_cast<char>(text[i].unicode());
            ++i;
        }
        // An exponent mark needs digits after it, so "1e" and "1e+" are refused.
        if (digits() == 0) return false;
    }
    if (i != n) return false;
    double v = 0;
    const auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), v);
    // Well-formed text can still be too large for a double, such as "1e999"; that counts as
    // unreadable too.
    if (ec != std::errc() || end != ascii.data() + ascii.size() || !std::isfinite(v)) return false;
    value = v;
    return true;
}

// The value of the first "name=value" line whose name matches (ASCII letter case ignored);
// empty when there is none.
QString ValueOf(const QStringList& list, QLatin1StringView name) {
    for (const QString& line : list) {
        // Only the first "=" separates, so the value may contain more of them. The name must fill
        // everything before it: "left =5" does not match "left". A line without "=" gives -1,
        // which equals no name length.
        const qsizetype eq = line.indexOf(u'=');
        if (eq == name.size() && QStringView(line).left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return {};
}

struct TLengthUnit {
    const char16_t* Name;
    double Factor; // thousandths of a point per unit
};

// A point is 1/72 inch, so an inch is 72000 thousandths of a point and a millimetre is 72000 /
// 25.4, about 2834.65. TW is a twentieth of a point.
constexpr TLengthUnit LengthUnits[] = {
    {u"CM", 28346.4567}, {u"MM", 2834.64567}, {u"PT", 1000}, {u"IN", 72000}, {u"TW", 50}};

constexpr double MilliPointsPerMM = 2834.64567;

} // namespace

// Gives -1 for anything but an ASCII hexadecimal digit; callers must test for it before using the
// result.
int HexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    return -1;
}

TCurrency TCurrency::FromDouble(double v) {
    // The amount is held as whole ten-thousandths: 1.23456 becomes 12345.6 and is stored as 12346.
    // The upper bound is excluded because 2^63 does not fit a qint64, while -2^63 does.
    const double scaled = std::nearbyint(v * 10000.0);
    if (!std::isfinite(scaled) || scaled < -9223372036854775808.0 ||
        scaled >= 9223372036854775808.0)
        throw ERangeError(QStringLiteral("Currency value out of range"));
    return {static_cast<qint64>(scaled)};
}

qint32 StrToIntZero(const QString& text) {
    return StrToIntDefault(text, 0);
}

qint32 StrToIntDefault(const QString& text, qint32 def) {
    qint32 v;
    return TryReadInt(text, v) ? v : def;
}

qint32 StrToColorInt(const QString& text, qint32 def) {
    if (text.isEmpty()) return def;
    // "#" is exchanged for the "$" that ReadIntText knows, so "#FF0000" is read as $FF0000,
    // 16711680. Eight digits may give a negative number.
    if (text.front() == u'#') return StrToIntDefault(u'$' + text.mid(1), def);
    return StrToIntDefault(text, def);
}

float StrToFloatAnySep(const QString& text, float def) {
    QString t = text;
    // Either separator works, but only one of them and only once: "1,5" is 1.5, while "1,234.5"
    // turns into "1.234.5" and gives the default.
    t.replace(u',', u'.');
    double v;
    if (!TryReadDecimal(t, u'.', true, v)) return def;
    const float f = static_cast<float>(v);
    // A number such as 1e300 fits a double but becomes infinite as a float, so it is checked again
    // after narrowing.
    return std::isfinite(f) ? f : def;
}

TCurrency StrToCurrencyDef(const QString& text, double def) {
    // Converted before the text is looked at, so a default out of range raises ERangeError even
    // when the text is readable.
    const TCurrency fallback = TCurrency::FromDouble(def);
    const QString point = ProgramLocale().decimalPoint();
    const QChar decimal = point.size() == 1 ? point.front() : QChar(u'.');
    double v;
    if (!TryReadDecimal(text, decimal, true, v)) return fallback;
    const double scaled = std::nearbyint(v * 10000.0);
    // The same bounds as in TCurrency::FromDouble, but here text out of range gives the default
    // instead of an exception.
    if (scaled < -9223372036854775808.0 || scaled >= 9223372036854775808.0) return fallback;
    return {static_cast<qint64>(scaled)};
}

bool StrToBoolDefault(const QString& text, bool def) {
    qint32 v;
    // Numbers are tried first: "0" is false and any other readable integer, such as "-1", is true.
    // Text that is neither an integer nor one of the two words gives the default.
    if (TryReadInt(text, v)) return v != 0;
    if (text.compare(u"true", Qt::CaseInsensitive) == 0) return true;
    if (text.compare(u"false", Qt::CaseInsensitive) == 0) return false;
    return def;
}

TAlignment StrToAlignment(const QString& text, TAlignment def) {
    if (text.compare(u"left", Qt::CaseInsensitive) == 0) return TAlignment::taLeftJustify;
    if (text.compare(u"center", Qt::CaseInsensitive) == 0) return TAlignment::taCenter;
    if (text.compare(u"right", Qt::CaseInsensitive) == 0) return TAlignment::taRightJustify;
    return def;
}

TAnchorSides StrToAnchorSides(const QString& text, TAnchorSides def) {
    if (text.isEmpty()) return def;
    const QString lower = text.toLower();
    // Text that is not empty replaces the default completely, so text naming no side gives no
    // sides. The names are searched for as substrings, so their order and separators do not
    // matter.
    TAnchorSides sides = 0;
    if (lower.contains(u"left")) sides |= akLeft;
    if (lower.contains(u"top")) sides |= akTop;
    if (lower.contains(u"right")) sides |= akRight;
    if (lower.contains(u"bottom")) sides |= akBottom;
    return sides;
}

TBevelStyle StrToBevelStyle(const QString&, TBevelStyle def) {
    return def;
}

TBevelShape StrToBevelShape(const QString&, TBevelShape def) {
    return def;
}

float ParseLengthMM(const QString& text) {
    QString t = text.trimmed();
    t.replace(u',', u'.');
    if (t.isEmpty() || t.back() == u'%') return 0;
    // The unit is the last two characters; a bare number loses its last two digits to it and
    // then has no known unit.
    const QStringView unit = QStringView(t).right(2);
    double factor = 0;
    for (const TLengthUnit& u : LengthUnits)
        if (unit.compare(QStringView(u.Name), Qt::CaseInsensitive) == 0) factor = u.Factor;
    // Zero stands for an unknown unit, as no entry of the table has that factor.
    if (factor == 0) return 0;
    double number;
    if (!TryReadDecimal(QStringView(t).chopped(unit.size()), u'.', false, number)) return 0;
    // The factor gives thousandths of a point, the division millimetres: "1in" is 72000 /
    // 2834.64567, about 25.4. Blanks between number and unit are not accepted, so "10 mm" gives 0.
    const float mm = static_cast<float>(factor * number / MilliPointsPerMM);
    return std::isfinite(mm) ? mm : 0;
}

QString FormatMM(double value) {
    return QString::asprintf("%.2fmm", value);
}

void ReadRectFMM(const QStringList& list, TGPRectF& rectF) {
    rectF = {ParseLengthMM(ValueOf(list, QLatin1StringView("left"))),
             ParseLengthMM(ValueOf(list, QLatin1StringView("top"))),
             ParseLengthMM(ValueOf(list, QLatin1StringView("width"))),
             ParseLengthMM(ValueOf(list, QLatin1StringView("height")))};
}

void ReadGPRect(const QStringList& list, TGPRect& rect) {
    // These are plain integers, unlike the lengths of ReadRectFMM: a value with a unit, such as
    // "10mm", is unreadable here and gives 0, as a missing line does.
    rect = {StrToIntZero(ValueOf(list, QLatin1StringView("left"))),
            StrToIntZero(ValueOf(list, QLatin1StringView("top"))),
            StrToIntZero(ValueOf(list, QLatin1StringView("width"))),
            StrToIntZero(ValueOf(list, QLatin1StringView("height")))};
}

void ReadRectRec(const QStringList& list, TRectRec& bounds) {
    TGPRect r;
    ReadGPRect(list, r);
    bounds = {r.X, r.Y, r.Width, r.Height};
}

void ReadRectX1Y1X2Y2(const QStringList& list, TGPRect& rect) {
    const qint32 x1 = StrToIntZero(ValueOf(list, QLatin1StringView("x1")));
    const qint32 y1 = StrToIntZero(ValueOf(list, QLatin1StringView("y1")));
    const qint32 x2 = StrToIntZero(ValueOf(list, QLatin1StringView("x2")));
    const qint32 y2 = StrToIntZero(ValueOf(list, QLatin1StringView("y2")));
    // The corners become a position and a size. The size is negative when the second corner lies
    // before the first, and a difference beyond 32 bits raises EOverflowError rather than
    // wrapping.
    rect = {x1, y1, CheckedSub(x2, x1), CheckedSub(y2, y1)};
}

TRect StrToBoundsRect(const QString& text) {
    const QStringList items = text.split(u',');
    // Missing items stay 0 and items after the fourth are ignored. Each item is trimmed because
    // ReadIntText refuses trailing blanks.
    qint32 v[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4 && i < items.size(); ++i)
        v[i] = StrToIntZero(items[i].trimmed());
    return RectRecToTRect({v[0], v[1], v[2], v[3]});
}

QString TextToHex(const QString& text) {
    QString hex;
    hex.reserve(text.size() * 2);
    for (QChar c : text)
        hex += QStringLiteral("%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
    return hex;
}

namespace {

// Raises EConvertError naming both characters when either is not a hexadecimal digit, so decoding
// stops at the first bad pair.
int HexPair(QChar hi, QChar lo) {
    const int h = HexDigit(hi);
    const int l = HexDigit(lo);
    if (h < 0 || l < 0)
        throw EConvertError(QStringLiteral("'%1%2' is not a valid hexadecimal value").arg(hi, lo));
    return h * 16 + l;
}

} // namespace

QString HexToText(const QString& hex) {
    QString text;
    text.reserve((hex.size() + 1) / 2);
    for (qsizetype i = 0; i < hex.size(); i += 2) {
        // An odd last digit is taken as the high half of a character: "414" gives 0x41 and 0x40.
        const QChar lo = i + 1 < hex.size() ? hex[i + 1] : QChar(u'0');
        text += QChar(static_cast<char16_t>(HexPair(hex[i], lo)));
    }
    return text;
}

QString BytesToHex(const char* buffer, qsizetype count) {
    return QString::fromLatin1(QByteArray(buffer, count).toHex().toUpper());
}

QString BytesToHex(const QByteArray& buffer) {
    return QString::fromLatin1(buffer.toHex().toUpper());
}

QByteArray HexToBytes(const QString& hex) {
    // Halving drops an odd last digit without looking at it, unlike HexToText: "414" gives the
    // single byte 0x41. The limit counts bytes, not digits, and is checked before the array is
    // allocated.
    const qsizetype count = hex.size() / 2;
    if (count > HexToBytesMax)
        throw ERangeError(
            QStringLiteral("Hexadecimal text longer than %1 bytes").arg(HexToBytesMax));
    QByteArray bytes(count, '\0');
    for (qsizetype i = 0; i < count; ++i)
        bytes[i] = static_cast<char>(HexPair(hex[2 * i], hex[2 * i + 1]));
    return bytes;
}

} // namespace qv
