/*
 * Finds a field's type by the kind of its record, asking the registered services about guest
 * fields and tracing prefixed seat history fields back to them.
 */
#include "eventdata/data_types.h"

#include "eventdata/data_services.h"

namespace qv {

TQVDatatype GetFieldDatatype(const QString& kind, const QString& fieldname) {
    if (kind == QLatin1String("GUESTDATA")) {
        IQVDataServices* services = GetDataServices();
        return services ? services->GetGuestFieldDatatype(fieldname) : qvUndefined;
    }
    if (kind == QLatin1String("SEATHISTORY")) {
        for (const char* prefix : {"GUEST.", "OLDSEAT.", "NEWSEAT."}) {
            const QLatin1String p(prefix);
            // "OLDSEAT.NAME" is looked up as the guest field "NAME". The prefix must match in
            // letter case, so "oldseat.NAME" falls through to qvString.
            if (fieldname.startsWith(p, Qt::CaseSensitive))
                return GetFieldDatatype(QStringLiteral("GUESTDATA"), fieldname.mid(p.size()));
        }
        if (fieldname.compare(QLatin1String("TIMESTAMP"), Qt::CaseInsensitive) == 0)
            return qvDateTime;
        return qvString;
    }
    return qvUndefined;
}

} // namespace qv
