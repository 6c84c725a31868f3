/*
 * Turns a table's creation parameters into a fixed 80-byte record and its hexadecimal text and
 * back, and checks them against the size limits. Writing and reading both walk the list from
 * IntFields, so the two directions agree on the layout, and the text form wraps the byte form. A
 * failed read leaves an all-zero record. Reading checks the form but not the values, so
 * TableParamsInBounds has to be asked separately before stored numbers are used for a layout.
 */
#include "plan/table_params.h"

#include "foundation/conversions.h"
#include "foundation/errors.h"
#include "foundation/qv_assert.h"
#include "plan/table_styles.h"

#include <QtEndian>

#include <cstring>

namespace qv {

namespace {

// The 13 integers of 4 bytes fill bytes 0 to 51, so the style name starts at byte 52; its 25 bytes
// and the three flags bring the record to 80.
constexpr qsizetype TableImgOffset = 52;
constexpr int IntFieldCount = 13;

// The order here is the order in the stored record. Swapping two entries would read existing
// records into the wrong fields, and the size checks below would still pass.
std::array<qint32 TTableParams::*, IntFieldCount> IntFields() {
    return {&TTableParams::seats_h,  &TTableParams::seats_v,  &TTableParams::seats_h2,
            &TTableParams::length_v, &TTableParams::length_h, &TTableParams::seats_l,
            &TTableParams::seats_t,  &TTableParams::seats_r,  &TTableParams::seats_b,
            &TTableParams::b_width,  &TTableParams::r_width,  &TTableParams::rotate,
            &TTableParams::mirror};
}

} // namespace

// The style name field goes through the one encoder of the style names, so that a name is cut
// at a character boundary and an incomplete character of older files is dropped on reading.
static_assert(std::tuple_size_v<decltype(TTableParams::table_img)> == StyleNameFieldSize);
static_assert(TableImgMaxBytes == StyleNameMaxBytes);
// The record: the integers, the style name, the three flags.
static_assert(TableImgOffset == IntFieldCount * qsizetype(sizeof(qint32)) &&
              TableImgOffset + StyleNameFieldSize + 3 == TableParamsSize);

QString TTableParams::TableImg() const {
    return StyleNameFromField(reinterpret_cast<const char*>(table_img.data()));
}

void TTableParams::SetTableImg(const QString& name) {
    StyleNameToField(name, reinterpret_cast<char*>(table_img.data()));
}

QByteArray TableParamsToBytes(const TTableParams& params) {
    QByteArray bytes(TableParamsSize, '\0');
    char* out = bytes.data();
    for (qint32 TTableParams::*field : IntFields()) {
        qToLittleEndian<qint32>(params.*field, out);
        out += sizeof(qint32);
    }
    std::memcpy(out, params.table_img.data(), params.table_img.size());
    out += params.table_img.size();
    *out++ = char(params.bBool1);
    *out++ = char(params.bBool2);
    *out++ = char(params.bBool3);
    QV_ASSERT(out == bytes.data() + TableParamsSize);
    return bytes;
}

bool BytesToTableParams(const QByteArray& bytes, TTableParams& params) {
    params = TTableParams();
    if (bytes.size() != TableParamsSize) return false;
    const char* in = bytes.constData();
    for (qint32 TTableParams::*field : IntFields()) {
        params.*field = qFromLittleEndian<qint32>(in);
        in += sizeof(qint32);
    }
    // The name field is copied as it is, even with a length byte above 24, so a record read and
    // written again keeps its bytes; the length is dealt with in TableImg.
    std::memcpy(params.table_img.data(), in, params.table_img.size());
    in += params.table_img.size();
    params.bBool1 = quint8(*in++);
    params.bBool2 = quint8(*in++);
    params.bBool3 = quint8(*in++);
    return true;
}

QString TableParamsToHex(const TTableParams& params) {
    return BytesToHex(TableParamsToBytes(params));
}

bool HexToTableParams(const QString& hex, TTableParams& params) {
    params = TTableParams();
    const QString digits = hex.trimmed();
    // HexToBytes ignores an odd final digit: insist on the exact length first.
    if (digits.size() != 2 * TableParamsSize) return false;
    try {
        return BytesToTableParams(HexToBytes(digits), params);
    } catch (const EConvertError&) {
        params = TTableParams();
        return false;
    }
}

bool TableParamsInBounds(const TTableParams& p) {
    for (const qint32 count : {p.seats_h, p.seats_v, p.seats_h2, p.length_v, p.length_h, p.seats_l,
                               p.seats_t, p.seats_r, p.seats_b})
        if (count < 0 || count > MaxTableSideCount) return false;
    for (const qint32 width : {p.b_width, p.r_width})
        if (width < 0 || width > MaxTableSeatDistance) return false;
    // The limit itself is allowed: 200 by 100 gives 20,000 and passes, 200 by 101 gives 20,200 and
    // fails.
    return qint64(p.seats_h) * p.seats_v <= MaxTableGridCells &&
           qint64(p.length_h) * p.length_v <= MaxTableGridCells;
}

void CheckTableCounts(std::initializer_list<qint32> counts) {
    for (const qint32 count : counts)
        if (count > MaxTableSideCount)
            throw ERangeError(QStringLiteral("A table cannot have %1 cells or seats on one side; "
                                             "at most %2 are possible")
                                  .arg(count)
                                  .arg(MaxTableSideCount));
}

void CheckTableGrid(qint32 columns, qint32 rows) {
    // Negative counts become 0 first, otherwise two of them would multiply to a positive number of
    // cells. The product is 64 bits wide because 100,000 by 100,000 would not fit in 32.
    const qint64 cells = qint64(qMax(columns, 0)) * qMax(rows, 0);
    if (cells > MaxTableGridCells)
        throw ERangeError(QStringLiteral("A table cannot have %1 cells or seats; at most %2 are "
                                         "possible")
                              .arg(cells)
                              .arg(MaxTableGridCells));
}

void RotateCreationParams(TTableParams& params) {
    const qint32 turns = params.rotate % 4; // -3..3
    // The 5 is the one new turn plus 4 to lift negative remainders: -3 gives 2, and 3 gives 8,
    // which wraps to 0.
    params.rotate = (turns + 5) % 4;
}

} // namespace qv
