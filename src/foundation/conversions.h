#pragma once

// Conversions from attribute and settings text to numbers, booleans, colours, alignments,
// anchor sides and lengths, each with the caller's default: bad text never raises. Also the
// name=value rectangle readers and hexadecimal text.

#include "foundation/geometry.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace qv {

// Horizontal alignment.
enum class TAlignment : qint32 { taLeftJustify = 0, taRightJustify = 1, taCenter = 2 };

// Anchor side bits; a set of them is a TAnchorSides.
enum TAnchorSide : qint32 { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
using TAnchorSides = qint32;

enum class TBevelStyle : qint32 { bsLowered, bsRaised };
enum class TBevelShape : qint32 {
    bsBox,
    bsFrame,
    bsTopLine,
    bsBottomLine,
    bsLeftLine,
    bsRightLine,
    bsSpacer
};

// A fixed-point amount with four decimals, held as ten-thousandths.
struct TCurrency {
    qint64 Value = 0;
    // Rounds to four decimals (halves to the even neighbour).
    static TCurrency FromDouble(double v);
    double ToDouble() const { return static_cast<double>(Value) / 10000.0; }
    friend auto operator<=>(const TCurrency&, const TCurrency&) = default;
};

// How a text reads as a 32-bit integer: leading blanks, an optional sign, then decimal digits
// or "$" and up to 32 bits of hexadecimal digits. Number sets value; a text of that form whose
// number does not fit is OutOfRange (value unchanged), any other text NotANumber.
enum class TIntText { Number, NotANumber, OutOfRange };
TIntText ReadIntText(const QString& text, qint32& value);

// Decimal, or hexadecimal after a leading "$"; anything else gives 0.
qint32 StrToIntZero(const QString& text);
// As StrToIntZero, but text that does not convert gives def.
qint32 StrToIntDefault(const QString& text, qint32 def);
// "#RRGGBB" / "#AARRGGBB" read as hexadecimal (no byte swap); empty text gives def.
qint32 StrToColorInt(const QString& text, qint32 def);
// Every "," counts as "."; the result is rounded to float precision.
float StrToFloatAnySep(const QString& text, float def);
// Read with the user's decimal separator; def is rounded to four decimals first.
TCurrency StrToCurrencyDef(const QString& text, double def);
// An integer text (0 false, else true) or True / False in any letter case.
bool StrToBoolDefault(const QString& text, bool def);
// "left", "center", "right" in any letter case.
TAlignment StrToAlignment(const QString& text, TAlignment def);
// Empty text gives def; otherwise every side whose name occurs sets its bit.
TAnchorSides StrToAnchorSides(const QString& text, TAnchorSides def);
// The text is not interpreted: always def.
TBevelStyle StrToBevelStyle(const QString& text, TBevelStyle def);
TBevelShape StrToBevelShape(const QString& text, TBevelShape def);

// A length with a unit (cm, mm, pt, in, tw; any case) in millimetres; 0 when it does not read.
float ParseLengthMM(const QString& text);
// Two decimals and the suffix "mm": 12.5 gives "12.50mm".
QString FormatMM(double value);

// Rectangles from name=value lists ("left", "top", "width", "height"; missing keys give 0).
void ReadRectFMM(const QStringList& list, TGPRectF& rectF);
void ReadGPRect(const QStringList& list, TGPRect& rect);
void ReadRectRec(const QStringList& list, TRectRec& bounds);
// Keys "x1", "y1", "x2", "y2".
void ReadRectX1Y1X2Y2(const QStringList& list, TGPRect& rect);
// "x, y, width, height" to a TRect.
TRect StrToBoundsRect(const QString& text);

// The value of a hexadecimal digit in either case; -1 for any other character.
int HexDigit(QChar c);

// Every UTF-16 unit as upper-case hexadecimal, at least two digits.
QString TextToHex(const QString& text);
// Every pair of digits gives one character; an odd final digit is read with "0" appended.
// Raises EConvertError for a pair that is not hexadecimal.
QString HexToText(const QString& hex);
// Two upper-case digits a byte.
QString BytesToHex(const char* buffer, qsizetype count);
QString BytesToHex(const QByteArray& buffer);
// Every pair of digits gives one byte; an odd final digit is ignored. Raises EConvertError for
// a pair that is not hexadecimal and ERangeError for more than HexToBytesMax bytes.
QByteArray HexToBytes(const QString& hex);
inline constexpr qsizetype HexToBytesMax = 32768;

} // namespace qv
