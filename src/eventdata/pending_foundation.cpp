/*
 * Converts field texts to numbers, dates, XML and lists, and splits names. The functions share no
 * state; a number or flag that cannot be read gives the caller's default, a date gives 0. Both
 * date functions move between Unix milliseconds and the day count through the same two constants.
 */
#include "eventdata/pending_foundation.h"

#include "eventdata/comma_text.h"

#include <QDateTime>
#include <QTimeZone>

#include <cmath>

namespace qv::pending {

namespace {

constexpr qint64 kMsPerDay = 86400000;
constexpr double kUnixEpochDays = 25569.0; // 1970-01-01 as a day count

} // namespace

void TrimAfterLastDigit(QString& text) {
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        if (text[i] >= u'0' && text[i] <= u'9') {
            text.truncate(i + 1);
            return;
        }
    }
}

qint32 StrToIntDefault(const QString& text, qint32 def) {
    bool ok = false;
    // "$1F" gives 31; a value outside the 32-bit signed range fails and gives def.
    const qint32 v = text.startsWith(u'$') ? text.mid(1).toInt(&ok, 16) : text.toInt(&ok, 10);
    return ok ? v : def;
}

float StrToFloatAnySep(const QString& text, float def) {
    QString t = text;
    // A text with both separators, such as "1.234,5", becomes "1.234.5", does not parse and gives
    // def.
    t.replace(u',', u'.');
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v)) return def;
    return float(v);
}

bool StrToBoolDefault(const QString& text, bool def) {
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    if (ok) return v != 0;
    // Reached by fractions such as "0.5" (true) and "0.0" (false), which the integer reading
    // rejects.
    const double d = text.toDouble(&ok);
    if (ok) return d != 0.0;
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
    return def;
}

TDateTime ISOToDate(const QString& text) {
    QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!dt.isValid()) {
        // Takes months and days of one digit, such as "2024-1-5", which the ISO reading rejects.
        const QDate d = QDate::fromString(text, QStringLiteral("yyyy-M-d"));
        if (!d.isValid()) return 0;
        dt = QDateTime(d, QTime(0, 0), Qt::UTC);
    }
    // A text without a zone is parsed as local time; changing the spec keeps its clock figures and
    // takes them as UTC, so the result does not depend on the machine's time zone.
    if (dt.timeSpec() == Qt::LocalTime && !text.contains(u'Z')) dt.setTimeSpec(Qt::UTC);
    return kUnixEpochDays + double(dt.toMSecsSinceEpoch()) / double(kMsPerDay);
}

QString DateTimeToISO8601UTC(TDateTime value) {
    // Rounded, because a day fraction seldom holds a millisecond exactly and truncation could lose
    // one.
    const qint64 ms = qint64(std::llround((value - kUnixEpochDays) * double(kMsPerDay)));
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC)
        .toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
}

QByteArray XMLEscapeUTF8(const QString& text) {
    QString s = text;
    // The ampersand goes first; later it would escape the ampersands of the other entities again.
    s.replace(u'&', QLatin1String("&amp;"));
    s.replace(u'<', QLatin1String("&lt;"));
    s.replace(u'>', QLatin1String("&gt;"));
    s.replace(u'\'', QLatin1String("&apos;"));
    s.replace(u'"', QLatin1String("&quot;"));
    return s.toUtf8();
}

void SplitQuoted(const QString& line, QStringList& list, QChar quote, QChar separator) {
    list.clear();
    qsizetype p = 0;
    const qsizetype n = line.size();
    while (p < n) {
        QString field;
        // Quotes count only when they open a field; inside an unquoted one they are plain
        // characters.
        if (line[p] != quote) {
            const qsizetype sep = line.indexOf(separator, p);
            if (sep < 0) {
                field = line.mid(p);
                p = n;
            } else {
                field = line.mid(p, sep - p);
                p = sep + 1;
            }
        } else {
            ++p;
            while (p < n) {
                if (line[p] == quote) {
                    // Must come before the tests of the next character, which does not exist here.
                    if (p + 1 == n) {
                        p = n;
                        break;
                    }
                    if (line[p + 1] == separator) {
                        p += 2;
                        break;
                    }
                    // A doubled quote stands for one quote; a single quote before any other
                    // character is kept as text.
                    if (line[p + 1] == quote) {
                        field += quote;
                        p += 2;
                        continue;
                    }
                }
                field += line[p++];
            }
        }
        list.append(field);
    }
    // The loop ends after a final separator, so the empty field behind it is added here: "a,"
    // gives "a" and an empty text.
    if (n > 0 && line[n - 1] == separator) list.append(QString());
}

QString LocalizeString(const QString& section, const QString& key, const QString& def) {
    Q_UNUSED(section);
    Q_UNUSED(key);
    return def;
}

QString LocalizeCommaList(const QString& text) {
    QStringList items = CommaTextToList(text);
    for (QString& item : items)
        item = LocalizeString(QStringLiteral("DATA_TEXT"), item, item);
    return ListToCommaText(items);
}

void SplitName(const QString& name, QString& firstname, QString& lastname) {
    firstname.clear();
    lastname = name;
    const QString t = name.trimmed();
    const qsizetype bar = t.indexOf(u'|');
    if (bar >= 0) {
        firstname = t.left(bar).trimmed();
        lastname = t.mid(bar + 1).trimmed();
        return;
    }
    // Only the last blank counts: "Jan van Dijk" gives "Jan van" and "Dijk".
    const qsizetype blank = t.lastIndexOf(u' ');
    if (blank <= 0) return;
    firstname = t.left(blank);
    lastname = t.mid(blank + 1);
}

} // namespace qv::pending
