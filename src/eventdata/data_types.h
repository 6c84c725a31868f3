#pragma once

#include <QString>

namespace qv {

// The data type of a field, as field descriptors, forms, grids, reports and the import
// know it. The ordinals are stored in configuration files: do not reorder.
enum TQVDatatype : int {
    qvUndefined = 0,
    qvString = 1,
    qvBoolean = 2,
    qvAmount = 3,
    qvDate = 4,
    qvInteger = 5,
    qvFloat = 6,
    qvStringTranslate = 7,
    qvRole = 8,
    qvDateTime = 9,
    qvTime = 10,
};

// The data type of a field of a kind of record ("GUESTDATA", "SEATHISTORY"); qvUndefined for
// other kinds and for fields the kind does not know.
TQVDatatype GetFieldDatatype(const QString& kind, const QString& fieldname);

} // namespace qv
