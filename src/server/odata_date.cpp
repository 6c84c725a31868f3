#include "server/odata_date.h"

#include <QDateTime>
#include <QJsonValue>
#include <QTime>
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

TDateTime ODataDateToDateTime(const QString& text) {
    qint64 ms = 0;
    if (!ReadMillis(text, ms)) return TDateTime();
    return MillisToDateTime(ms);
}

QString DataSetDateToOData(const QString& text) {
    if (text.startsWith(kDatePrefix)) return text;
    const auto odata = [](qint64 ms) { return QStringLiteral("/Date(%1)/").arg(ms); };
    if (text.size() > 5 && text.at(2) == u':') {
        for (const QString& format : {QStringLiteral("HH:mm:ss.zzz"), QStringLiteral("HH:mm:ss"),
                                      QStringLiteral("HH:mm")}) {
            const QTime time = QTime::fromString(text.trimmed(), format);
            if (time.isValid()) return odata(qint64(time.msecsSinceStartOfDay()) - kUnixEpochMSecs);
        }
        return odata(0);
    }
    const QString trimmed = text.trimmed();
    QDateTime dt = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    if (!dt.isValid()) {
        const QDate date = QDate::fromString(trimmed, Qt::ISODate);
        if (date.isValid()) dt = QDateTime(date, QTime(0, 0), QTimeZone::utc());
    }
    if (!dt.isValid()) return odata(0);
    // A text without a zone names a UTC instant.
    if (dt.timeSpec() == Qt::LocalTime) dt = QDateTime(dt.date(), dt.time(), QTimeZone::utc());
    return odata(dt.toMSecsSinceEpoch());
}

qint64 GetJSONDateMillis(const QJsonObject& json, const QString& name) {
    const QJsonValue v = json.value(name);
    return v.isString() ? ODataDateToMillis(v.toString()) : 0;
}

} // namespace qv
