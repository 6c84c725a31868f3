/*
 * Converts between encoded day counts, calendar dates, ISO 8601 text and short dates in the
 * program's language. MSecsOf turns a stored value into whole milliseconds and checks its range;
 * Decode, ToMSecs and IsValid build on it, and Encode is the way back. ISO text goes through
 * ReadIso first and reaches the fallback reader only when its form does not match. Short dates are
 * written and read by the same ShortDateFormat, which keeps the order of day, month and year alike
 * on both sides. Bad text yields 0 or an invalid date, whereas ToMSecs and DateTimeToISO8601 raise
 * EConvertError for an invalid value.
 */
#include "foundation/date_time.h"

#include "foundation/errors.h"
#include "foundation/localization.h"
#include "foundation/logger.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <optional>

namespace qv {

namespace {

// Being 64-bit, it makes products with day counts 64-bit too: 45413 days are 3923683200000
// milliseconds, far beyond 32 bits.
constexpr qint64 MSecsPerDay = 86400000;

const QDate& DayZero() {
    static const QDate day0(1899, 12, 30);
    return day0;
}

// Milliseconds in the years 1 to 9999, the range of valid values.
const qint64& MinMSecs() {
    static const qint64 v = DayZero().daysTo(QDate(1, 1, 1)) * MSecsPerDay;
    return v;
}
const qint64& MaxMSecs() {
    // The last day counts in full: one day more, less one millisecond, is 9999-12-31 23:59:59.999.
    static const qint64 v = (DayZero().daysTo(QDate(9999, 12, 31)) + 1) * MSecsPerDay - 1;
    return v;
}

std::optional<qint64> MSecsOf(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    const double ms = std::round(value * MSecsPerDay);
    // Compared as doubles before the cast, since casting a double that does not fit into qint64 is
    // undefined.
    if (ms < static_cast<double>(MinMSecs()) || ms > static_cast<double>(MaxMSecs()))
        return std::nullopt;
    return static_cast<qint64>(ms);
}

// The day and the milliseconds of the day of a value, as the encoding defines them: the day is
// the integer part, the time the absolute fraction.
bool Decode(TDateTime value, QDate& date, QTime& time) {
    const std::optional<qint64> ms = MSecsOf(value.Value);
    if (!ms) return false;
    // The division truncates towards zero: -108000000 gives day -1, and the absolute remainder
    // 21600000 is 06:00.
    date = DayZero().addDays(*ms / MSecsPerDay);
    time = QTime::fromMSecsSinceStartOfDay(static_cast<int>(std::abs(*ms) % MSecsPerDay));
    return true;
}

// Day count and milliseconds of the day to the encoded value.
TDateTime Encode(qint64 days, qint64 msOfDay) {
    const double fraction = static_cast<double>(msOfDay) / MSecsPerDay;
    // Before day 0 the fraction is taken away so that the integer part stays the day: day -1 at
    // 06:00 is -1 - 0.25 = -1.25. Adding it would give -0.75, which decodes as day 0 at 18:00.
    return TDateTime(days >= 0 ? days + fraction : days - fraction);
}

// --- ISO 8601 -----------------------------------------------------------------------------
// Accepted: the extended calendar date (YYYY-MM-DD), optionally followed by "T", hours and
// minutes, optional seconds with an optional fraction ("." or ","), and an optional zone
// designator: "Z", or a sign with hours and optional minutes (with or without ":").
// Text without a zone designator is read as UTC, so that what DateTimeToISO8601 writes for a
// UTC value reads back unchanged.

enum class IsoResult { NotIso, OutOfRange, Ok };

// msecs becomes a linear UTC count from day 0, which has to go through FromMSecs to become a
// stored value. Use it only with Ok, as the last range check comes after it is set.
IsoResult ReadIso(const QString& text, qint64& msecs) {
    static const QRegularExpression re(
        QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})(?:T(\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d+))?)?)"
                       R"((Z|([+-])(\d{2})(?::?(\d{2}))?)?)?$)"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch()) return IsoResult::NotIso;
    // An absent optional group is captured as empty text and reads as 0, so missing seconds or
    // zone minutes need no case of their own.
    auto num = [&](int i) { return m.captured(i).toInt(); };
    const QDate date(num(1), num(2), num(3));
    if (!date.isValid()) return IsoResult::OutOfRange;
    qint64 ms = 0;
    if (m.capturedLength(4) > 0) {
        const int h = num(4), n = num(5), s = num(6);
        if (h > 23 || n > 59 || s > 59) return IsoResult::OutOfRange;
        // Padded and then cut to three digits: "5" is 500 ms, and "123987" is cut to 123, not
        // rounded.
        const QString fraction = (m.captured(7) + QStringLiteral("000")).left(3);
        ms = ((h * 60 + n) * 60 + s) * 1000ll + fraction.toInt();
        if (m.capturedLength(9) > 0) {
            const int oh = num(10), om = num(11);
            if (oh > 23 || om > 59) return IsoResult::OutOfRange;
            const qint64 offset = (oh * 60 + om) * 60000ll;
            // A zone ahead of UTC is subtracted: 14:30+02:00 is 12:30 UTC. ms may become negative
            // or exceed a day here, which moves the date in the sum below.
            ms += m.captured(9) == u'-' ? offset : -offset;
        }
    }
    msecs = DayZero().daysTo(date) * MSecsPerDay + ms;
    // Checked after the offset, which can carry a valid date past the limits:
    // 0001-01-01T00:00+01:00 falls into the year before.
    if (msecs < MinMSecs() || msecs > MaxMSecs()) return IsoResult::OutOfRange;
    return IsoResult::Ok;
}

// --- Fallback ------------------------------------------------------------------------------
// The fallback reads a date in the order and with the separator of the format record (three
// numbers; blanks around the text allowed). With a time, a blank follows the date and then
// hours and minutes, optional seconds and optional milliseconds, separated by the record's
// time separator, or ":" where it has none.

std::optional<QDate> ReadFallbackDate(QStringView text, const TFormatSettings& fmt) {
    const QList<QStringView> parts = text.split(fmt.DateSeparator);
    const QList<QStringView> order = QStringView(fmt.ShortDateFormat).split(u'/');
    if (parts.size() != 3 || order.size() != 3) return std::nullopt;
    int y = -1, m = -1, d = -1;
    for (int i = 0; i < 3; ++i) {
        const QStringView p = parts[i];
        if (p.isEmpty() || p.size() > 4) return std::nullopt;
        // toInt alone would also accept a sign or surrounding blanks, so the digits are checked
        // first.
        for (QChar c : p)
            if (c < u'0' || c > u'9') return std::nullopt;
        const int v = p.toInt();
        // The first letter of the format part at the same position tells what the number is: with
        // "YYYY/MM/DD", "2024-5-1" gives year 2024, month 5, day 1.
        const QChar which = order[i].isEmpty() ? QChar() : order[i].front().toUpper();
        if (which == u'Y')
            y = v;
        else if (which == u'M')
            m = v;
        else if (which == u'D')
            d = v;
    }
    const QDate date(y, m, d);
    if (!date.isValid()) return std::nullopt;
    return date;
}

std::optional<QTime> ReadFallbackTime(QStringView text, const TFormatSettings& fmt) {
    const QString sep = fmt.TimeSeparator.isEmpty() ? QStringLiteral(":") : fmt.TimeSeparator;
    const QString dec = fmt.DecimalSeparator.isEmpty() ? QStringLiteral(".") : fmt.DecimalSeparator;
    static const QString pattern =
        QStringLiteral(R"(^(\d{1,2})%1(\d{1,2})(?:%1(\d{1,2})(?:%2(\d{1,3}))?)?$)");
    // Both separators are escaped, because one such as "." would otherwise match any character.
    const QRegularExpression re(
        pattern.arg(QRegularExpression::escape(sep), QRegularExpression::escape(dec)));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch()) return std::nullopt;
    const QString fraction = (m.captured(4) + QStringLiteral("000")).left(3);
    const QTime time(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                     fraction.toInt());
    // The pattern limits only the number of digits; values such as hour 24 or minute 60 are
    // refused here.
    if (!time.isValid()) return std::nullopt;
    return time;
}

TDateTime ReadFallback(const QString& text, bool withTime) {
    const QString t = text.trimmed();
    // Without a time the whole text goes to the date reader, so "2024-05-01 14:30" is refused
    // there: its last part is longer than four characters.
    const qsizetype blank = withTime ? t.indexOf(u' ') : -1;
    const std::optional<QDate> date = ReadFallbackDate(
        blank < 0 ? QStringView(t) : QStringView(t).left(blank), ISOFallbackFormat);
    if (!date) return TDateTime();
    QTime time(0, 0);
    if (blank >= 0) {
        const std::optional<QTime> read =
            ReadFallbackTime(QStringView(t).mid(blank + 1).trimmed(), ISOFallbackFormat);
        // A time that does not read discards the date as well; the result is 0, not midnight of
        // that day.
        if (!read) return TDateTime();
        time = *read;
    }
    return TDateTime::FromDateTime(*date, time);
}

TDateTime ReadIsoOrFallback(const QString& text, bool withTime) {
    qint64 ms = 0;
    switch (ReadIso(text, ms)) {
    case IsoResult::Ok:
        return TDateTime::FromMSecs(ms);
    case IsoResult::OutOfRange:
        return TDateTime(); // never raise for unreadable text
    case IsoResult::NotIso:
        break;
    }
    return ReadFallback(text, withTime);
}

// Decode for callers that cannot go on without a date: returns the day, sets time, and raises
// where Decode reports false.
QDate CheckedDate(TDateTime value, QTime& time) {
    QDate date;
    if (!Decode(value, date, time))
        throw EConvertError(QStringLiteral("Invalid date-time value %1").arg(value.Value));
    return date;
}

} // namespace

// ReadFallbackTime replaces the two empty separators with ":" and ".". The "/" only divides the
// format into its parts; the text itself is split at "-".
const TFormatSettings ISOFallbackFormat{QStringLiteral("-"), QStringLiteral("YYYY/MM/DD"), {}, {}};

TDateTime TDateTime::FromDateTime(QDate date, QTime time) {
    // An invalid time counts as midnight. daysTo gives 0 for an invalid date, so that ends up as
    // day 0.
    return Encode(DayZero().daysTo(date), time.isValid() ? time.msecsSinceStartOfDay() : 0);
}

TDateTime TDateTime::FromQDateTime(const QDateTime& dt) {
    return FromDateTime(dt.date(), dt.time());
}

TDateTime TDateTime::FromMSecs(qint64 msecs) {
    qint64 days = msecs / MSecsPerDay;
    qint64 rest = msecs % MSecsPerDay;
    // Division truncates towards zero, so a negative rest borrows a day: -64800000 first gives day
    // 0 and rest -64800000, then day -1 and rest 21600000, encoded as -1.25.
    if (rest < 0) {
        rest += MSecsPerDay;
        --days;
    }
    return Encode(days, rest);
}

qint64 TDateTime::ToMSecs() const {
    const std::optional<qint64> ms = MSecsOf(Value);
    if (!ms) throw EConvertError(QStringLiteral("Invalid date-time value %1").arg(Value));
    // The stored form counts the time forwards even before day 0: undo that.
    const qint64 days = *ms / MSecsPerDay;
    const qint64 time = std::abs(*ms) % MSecsPerDay;
    // The reverse of FromMSecs: -1.25 is day -1 and 21600000, giving -86400000 + 21600000 =
    // -64800000.
    return days * MSecsPerDay + time;
}

QDate TDateTime::Date() const {
    QDate date;
    QTime time;
    return Decode(*this, date, time) ? date : QDate();
}

QTime TDateTime::Time() const {
    QDate date;
    QTime time;
    return Decode(*this, date, time) ? time : QTime();
}

bool TDateTime::IsValid() const {
    return MSecsOf(Value).has_value();
}

QDateTime TDateTime::ToQDateTime(Qt::TimeSpec timeSpec) const {
    QDate date;
    QTime time;
    if (!Decode(*this, date, time)) return {};
    // The date and time are taken as they stand in timeSpec; no conversion between zones happens.
    return QDateTime(date, time, timeSpec);
}

TDateTime ISOToDate(const QString& text) {
    return ReadIsoOrFallback(text, false);
}

double ISOToTime(const QString& text) {
    qint64 ms = 0;
    // There is no fallback here: "2024-05-01 14:30" gives 0 although ISOToDateTime reads it. A
    // zone offset is already applied, so 2024-05-01T14:30+02:00 gives the fraction of 12:30.
    if (ReadIso(text, ms) != IsoResult::Ok) return 0;
    const double v = TDateTime::FromMSecs(ms).Value;
    return v - std::trunc(v);
}

TDateTime ISOToDateTime(const QString& text) {
    return ReadIsoOrFallback(text, true);
}

QString DateTimeToISO8601(TDateTime value, bool asUTC) {
    QTime time;
    const QDate date = CheckedDate(value, time);
    QString text = QStringLiteral("%1-%2-%3T%4:%5:%6.%7")
                       .arg(date.year(), 4, 10, QLatin1Char('0'))
                       .arg(date.month(), 2, 10, QLatin1Char('0'))
                       .arg(date.day(), 2, 10, QLatin1Char('0'))
                       .arg(time.hour(), 2, 10, QLatin1Char('0'))
                       .arg(time.minute(), 2, 10, QLatin1Char('0'))
                       .arg(time.second(), 2, 10, QLatin1Char('0'))
                       .arg(time.msec(), 3, 10, QLatin1Char('0'));
    if (asUTC) return text;
    // Local time minus UTC at that moment, in whole minutes (daylight saving as in force then).
    const int offsetMinutes = QDateTime(date, time, Qt::LocalTime).offsetFromUtc() / 60;
    if (offsetMinutes == 0) return text;
    text.chop(1);
    // Sign and size are written apart, so -330 minutes gives "-05:30" and not a sign on both
    // numbers.
    const int a = std::abs(offsetMinutes);
    return text +
           QString::asprintf("%s%.02d:%.02d", offsetMinutes >= 0 ? "+" : "-", a / 60, a % 60);
}

QString ShortDateFormat(const QLocale& locale) {
    // The look-arounds leave "yyyy" alone, while "M/d/yy" becomes "M/d/yyyy".
    static const QRegularExpression twoDigitYear(QStringLiteral("(?<!y)yy(?!y)"));
    return locale.dateFormat(QLocale::ShortFormat).replace(twoDigitYear, QStringLiteral("yyyy"));
}

QString ShortDateFormat() {
    return ShortDateFormat(ProgramLocale());
}

QString DateToShortText(TDateTime value) {
    return DateToShortText(value.Date());
}

QString DateToShortText(QDate date) {
    const QLocale locale = ProgramLocale();
    return locale.toString(date, ShortDateFormat(locale));
}

QString ShortDateSeparator() {
    for (const QChar c : ShortDateFormat())
        if (!c.isLetter()) return QString(c);
    return QStringLiteral("/");
}

TTwoDigitYears TwoDigitYearsOf(const QString& fieldname) {
    return fieldname.compare(QLatin1String("BTHDAT"), Qt::CaseInsensitive) == 0 ? TTwoDigitYears::Past
                                                                                 : TTwoDigitYears::Near;
}

QDate ShortTextToDate(const QString& text, TTwoDigitYears years) {
    const QString trimmed = text.trimmed();
    // The file's own writing, which every language reads.
    static const QRegularExpression kIso(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
    // Decided before the language's form is tried. years plays no part, and digits that form no
    // date give an invalid QDate.
    if (const QRegularExpressionMatch iso = kIso.match(trimmed); iso.hasMatch())
        return QDate(iso.captured(1).toInt(), iso.captured(2).toInt(), iso.captured(3).toInt());
    // Three numbers joined by the language's separator, no other: "12.03.1980" in English and
    // "3/12/1980" in German are another language's dates and would read with day and month
    // exchanged. A year has one, two or four digits.
    const QString sep = QRegularExpression::escape(ShortDateSeparator());
    // Built anew on each call, because the separator follows the program's language.
    const QRegularExpression written(QStringLiteral("^(\\d{1,4})%1(\\d{1,4})%1(\\d{1,4})$").arg(sep));
    const QRegularExpressionMatch match = written.match(trimmed);
    if (!match.hasMatch()) return QDate();
    int day = 0, month = 0, year = 0, part = 0;
    bool shortYear = false;
    QChar last;
    for (const QChar c : ShortDateFormat()) {
        // A part begins where the letter changes to d, M or y, so "yyyy" counts once. With
        // "M/d/yyyy" the three numbers go to month, day and year in turn.
        const bool newpart = c != last && (c == u'd' || c == u'M' || c == u'y');
        last = c;
        if (!newpart || part >= 3) continue;
        const QString number = match.captured(++part);
        if (c != u'y' && number.size() > 2) return QDate();
        if (c == u'y' && number.size() == 3) return QDate();
        if (c == u'd') day = number.toInt();
        else if (c == u'M') month = number.toInt();
        else year = number.toInt();
        if (c == u'y' && number.size() <= 2) {
            shortYear = true;
            year += 2000;
            // With 2026 as the current year, Near allows years up to 2046, so "90" becomes 2090
            // and then 1990; Past allows up to 2026, so "27" becomes 1927.
            const int latest = QDate::currentDate().year() + (years == TTwoDigitYears::Past ? 0 : 20);
            if (year > latest) year -= 100;
        }
    }
    // Refuses the year "0000", which QDate does not have, and a format that names fewer than three
    // parts.
    if (part != 3 || year < 1) return QDate();
    QDate date(year, month, day);
    // This year's date still ahead today belongs to the century before.
    if (shortYear && years == TTwoDigitYears::Past && date.isValid() && date > QDate::currentDate())
        date = QDate(year - 100, month, day);
    return date;
}

QString DateNotTakenText(const QString& typed) {
    // Day 20 of the example cannot be taken for a month, so the expected order is plain to see.
    return FormatText(LocalizeString(QStringLiteral("UI_HINTS"), QStringLiteral("DATE_NOT_TAKEN"),
                                     QStringLiteral("\"%s\" is no date and was not taken. A date is written as %s.")),
                      {typed.trimmed(), DateToShortText(QDate(2027, 6, 20))});
}

QString DateKeyRefusedText(const QString& key) {
    return FormatText(LocalizeString(QStringLiteral("UI_HINTS"), QStringLiteral("DATE_KEY_REFUSED"),
                                     QStringLiteral("\"%s\" has no place in a date here. A date is written as %s.")),
                      {key, DateToShortText(QDate(2027, 6, 20))});
}

QString ShortDateAndTimeText(const QDateTime& moment) {
    // Converted to local time first, because FromQDateTime copies the wall-clock time in whatever
    // zone the moment is held.
    const TDateTime local = TDateTime::FromQDateTime(moment.toLocalTime());
    return DateToShortText(local) + u' ' + TimeToShortText(local);
}

QString TimeToShortText(TDateTime value) {
    return ProgramLocale().toString(value.Time(), QLocale::ShortFormat);
}

QString DateTimeToShortText(TDateTime value) {
    return TimeToShortText(value) + u' ' + DateToShortText(value);
}

} // namespace qv
