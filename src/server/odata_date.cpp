#include "server/odata_date.h"

#include <QDateTime>
#include <QTimeZone>

#include <limits>

namespace qv {

namespace {

const QLatin1String kDatePrefix("/Date(");

constexpr qint64 kMSecsPerDay = 86400000;
// 1970-01-01 as milliseconds from day 0 of a date-time value (1899-12-30).
constexpr qint64 kUnixEpochMSecs = 25569 * kMSecsPerDay;

bool ReadMillis(const QString& text, qint64& ms) {
    ms = 0;
    if (!text.startsWith(kDatePrefix) || text.size() < kDatePrefix.size() + 2) return false;
    bool ok = false;
    const qint64 v = QStringView(text)
                         .mid(kDatePrefix.size(), text.size() - kDatePrefix.size() - 2)
                         .toLongLong(&ok);
    if (!ok) return false;
    ms = v;
    return true;
}

} // namespace

qint64 ODataDateToMillis(const QString& text) {
    qint64 ms = 0;
    ReadMillis(text, ms);
    return ms;
}

QString ODataDateToText(const QString& text) {
    qint64 ms = 0;
    if (!ReadMillis(text, ms)) return text;
    const QDateTime dt = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    if (!dt.isValid() || dt.date().year() < 1 || dt.date().year() > 9999) return text;
    return dt.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
}

TDateTime MillisToDateTime(qint64 ms) {
    // Counts so far out that the shift would overflow lie outside every calendar date anyway.
    if (ms > std::numeric_limits<qint64>::max() - kUnixEpochMSecs)
        return TDateTime(25569.0 + double(ms) / double(kMSecsPerDay));
    return TDateTime::FromMSecs(ms + kUnixEpochMSecs);
}

} // namespace qv
