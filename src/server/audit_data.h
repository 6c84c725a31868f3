#pragma once

#include "foundation/date_time.h"

#include <QJsonObject>
#include <QString>

namespace qv {

// Creation and modification stamps of a server object.
struct TAuditData {
    qint64 Ts_create = 0; // milliseconds since 1970-01-01 UTC; 0: creation not confirmed
    qint64 Ts_modif = 0;  // milliseconds since 1970-01-01 UTC of the last modification
    QString Created_by;
    QString Modified_by;

    // Reads "Ts_create" and "Ts_modif" ("/Date(" texts; each stored only when not empty) and
    // "Created_by", "Modified_by" (missing or null give empty text). Throws EConvertError when
    // "Ts_create" or "Ts_modif" is missing or not text; the record is then unchanged.
    void AssignJson(const QJsonObject& json);

    // The stamps as UTC date-times.
    TDateTime CreateDateTime() const;
    TDateTime ModifDateTime() const;
};

// Fills the audit data from a server JSON object as AssignJson does, but never throws: a stamp
// that is missing or not text keeps its value (0 in new audit data), so that a server answer
// without audit members still gives an object.
void ReadAuditDataFromJSON(TAuditData& auditdata, const QJsonObject& json);

} // namespace qv
