#pragma once

// The parameters a table or dance floor was built from, kept so that it can be rebuilt at
// another size. Files carry the record as its 80 bytes in hexadecimal ("creation-params").
// Which fields a shape fills is up to the table factory's layouts; unused fields stay 0, and
// round, elliptic and custom tables keep the record all zero.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <array>

namespace qv {

struct TTableParams {
    qint32 seats_h = 0;  // L and U: cells of the top edge; seat row: seats per row
    qint32 seats_v = 0;  // L and U: cells of the left edge; seat row: rows
    qint32 seats_h2 = 0; // U: cells of the bottom edge
    qint32 length_v = 0; // cells of a vertical side (seminar: desks in a column)
    qint32 length_h = 0; // cells of a horizontal side (seminar: desks in a row)
    qint32 seats_l = 0;  // seats on the left side (seminar: per desk)
    qint32 seats_t = 0;  // seats on the top side (seminar: per desk)
    qint32 seats_r = 0;  // seats on the right side (seminar: per desk)
    qint32 seats_b = 0;  // seats on the bottom side (seminar: per desk)
    qint32 b_width = 0;  // U: table width; L: seats at the bottom; seat row: horizontal distance
    qint32 r_width = 0;  // L: seats on the right; seat row: vertical distance
    qint32 rotate = 0;   // quarter turns applied after the layout, 0 to 3
    qint32 mirror = 0;   // 0 none, 1 horizontal, 2 vertical, 3 both
    // The style name: one length byte, then up to 24 bytes of UTF-8, the rest 0.
    std::array<quint8, 25> table_img{};
    quint8 bBool1 = 0; // U: no end seat (0 false, 255 true)
    quint8 bBool2 = 0; // U: no inner seats (0 false, 255 true)
    quint8 bBool3 = 0; // unused

    // The style name; a stored length above 24 is read as 24.
    QString TableImg() const;
    // Stores the name cut to at most 24 UTF-8 bytes, never inside a character.
    void SetTableImg(const QString& name);

    friend bool operator==(const TTableParams&, const TTableParams&) = default;
};

inline constexpr qsizetype TableParamsSize = 80;
inline constexpr qsizetype TableImgMaxBytes = 24;
inline constexpr quint8 TableParamTrue = 255;

// The 80 bytes of the record, integers little-endian.
QByteArray TableParamsToBytes(const TTableParams& params);
// The record of 80 bytes; false, and params all zero, for any other length.
bool BytesToTableParams(const QByteArray& bytes, TTableParams& params);

// The 160 upper-case hexadecimal digits of the file form.
QString TableParamsToHex(const TTableParams& params);
// Reads the file form (surrounding blanks ignored, digits in either case). Text that is not
// exactly 160 hexadecimal digits gives the all-zero record and false.
bool HexToTableParams(const QString& hex, TTableParams& params);

// One clockwise quarter turn of the object: rotate := (rotate + 1) mod 4, kept within 0..3
// whatever was stored.
void RotateCreationParams(TTableParams& params);

} // namespace qv
