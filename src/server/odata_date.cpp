#include "server/odata_date.h"

#include <QDateTime>
#include <QJsonValue>
#include <QTime>
#include <QTimeZone>

#include <algorithm>
#include <limits>

namespace qv {

namespace {

const QLatin1String kDatePrefix("/Date(");

constexpr qint64 kMSecsPerDay = 86400000;
// 1970-01-01 as milliseconds from day 0 of a date-time value (1899-12-30).
constexpr qint64 kUnixEpochMSecs = 25569 * kMSecsPerDay;

// The digits of a "/Date(" text, followed by an optional zone offset "+hhmm" or "-hhmm": the
// digits then count the milliseconds of the wall clock at that offset, so the offset is taken
// off to give the UTC instant ("/Date(1700003600000+0100)/" is the instant 1700000000000).
bool ReadMillis(const QString& text, qint64& ms) {
    ms = 0;
    if (!text.startsWith(kDatePrefix) || !text.endsWith(QLatin1String(")/")) ||
        text.size() < kDatePrefix.size() + 3)
        return false;
    QStringView body = QStringView(text).mid(kDatePrefix.size(), text.size() - kDatePrefix.size() - 2);
    qint64 offset = 0;
    const qsizetype sign = std::max(body.lastIndexOf(u'+'), body.lastIndexOf(u'-'));
    if (sign > 0) {
        const QStringView zone = body.mid(sign + 1);
        if (zone.size() != 4) return false;
        bool hok = false;
        bool mok = false;
        const int hours = zone.left(2).toInt(&hok);
        const int minutes = zone.mid(2).toInt(&mok);
        if (!hok || !mok || hours > 23 || minutes > 59 || !zone.at(0).isDigit() || !zone.at(2).isDigit())
            return false;
        offset = (qint64(hours) * 60 + minutes) * 60000;
        if (body.at(sign) == u'-') offset = -offset;
        body = body.left(sign);
    }
    bool ok = false;
    const qint64 v = body.toLongLong(&ok);
    if (!ok) return false;
    ms = v - offset;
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

bool IsODataDate(const QJsonValue& value) {
    qint64 ms = 0;
    return value.isString() && ReadMillis(value.toString(), ms);
}

qint64 GetJSONDateMillis(const QJsonObject& json, const QString& name) {
    const QJsonValue v = json.value(name);
    return v.isString() ? ODataDateToMillis(v.toString()) : 0;
}

} // namespace qv
