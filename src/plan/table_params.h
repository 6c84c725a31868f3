#pragma once

// The parameters a table or dance floor was built from, kept so that it can be rebuilt at
// another size. Files carry the record as its 80 bytes in hexadecimal ("creation-params").
// Which fields a shape fills is up to the table factory's layouts; unused fields stay 0, and
// round, elliptic and custom tables keep the record all zero.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <array>
#include <initializer_list>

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

// ---- Bounds ---------------------------------------------------------------------------------
// Sizes that no real table or dance floor reaches. Stored parameters beyond them are not used,
// and the factory refuses to lay out more.
// Cells, seats or desks along one side of a table (and a U table's width in cells), seats in
// one row or rows of a seat row, cells along one side of a dance floor: 500.
inline constexpr qint32 MaxTableSideCount = 500;
// Cells of a dance floor, seats of a seat row (columns times rows): 20,000. With the side bound
// no table of any shape has more than 20,000 cells and seats.
inline constexpr qint64 MaxTableGridCells = 20'000;
// Seat distances of a seat row, in plan units (a hundred seat pitches).
inline constexpr qint32 MaxTableSeatDistance = 6'000;

// Whether every count lies in 0..MaxTableSideCount, the seat distances (or L seat counts, U
// width) in 0..MaxTableSeatDistance, and the grid of a seat row or dance floor within
// MaxTableGridCells. The turn and mirror fields may hold anything (they are read modulo).
bool TableParamsInBounds(const TTableParams& params);
// Raises ERangeError when a count is above MaxTableSideCount (counts of 0 or less lay nothing).
void CheckTableCounts(std::initializer_list<qint32> counts);
// Raises ERangeError when columns times rows is above MaxTableGridCells.
void CheckTableGrid(qint32 columns, qint32 rows);

// One clockwise quarter turn of the object: rotate := (rotate + 1) mod 4, kept within 0..3
// whatever was stored.
void RotateCreationParams(TTableParams& params);

} // namespace qv
