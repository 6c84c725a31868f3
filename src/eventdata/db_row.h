#pragma once

#include <QList>
#include <QString>
#include <QVariant>

namespace qv {

// Column types of database rows that records are read from and written to.
enum class TDBFieldType {
    ftUnknown,
    ftString,
    ftWideString,
    ftInteger,  // 32-bit
    ftLargeint, // 64-bit
    ftBoolean,
    ftFloat,
    ftDateTime,
    ftBytes,
    ftBlob,
    ftGuid, // 16 bytes in memory order
};

// One column of a row: its name, type and value (a null QVariant for NULL).
struct TDBField {
    QString FieldName;
    TDBFieldType DataType = TDBFieldType::ftUnknown;
    QVariant Value;
};

// A database row, columns in the row's order.
using TDBRow = QList<TDBField>;

} // namespace qv
