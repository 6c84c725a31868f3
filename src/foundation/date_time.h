#pragma once

// Date-time values as day counts (day 0 = 1899-12-30, the time of day as fraction), ISO 8601
// text in both directions and short texts in the user's formats.

#include "foundation/errors.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

namespace qv {

// A day count as 64-bit float: the integer part counts days from 1899-12-30, the fraction is
// the time of day. Before day 0 the fraction counts forwards from the (negative) day:
// -1.25 is 1899-12-29 06:00.
struct TDateTime {
    double Value = 0;

    constexpr TDateTime() = default;
    constexpr explicit TDateTime(double value) : Value(value) {}

    // From a calendar date and time of day (milliseconds kept).
    static TDateTime FromDateTime(QDate date, QTime time = QTime(0, 0));
    // From the wall-clock date and time that dt shows.
    static TDateTime FromQDateTime(const QDateTime& dt);
    // From milliseconds counted from 1899-12-30 00:00 (negative before it).
    static TDateTime FromMSecs(qint64 msecs);

    // Milliseconds from 1899-12-30 00:00, rounded to the nearest millisecond; raises
    // EConvertError for a value that is not a valid date-time.
    qint64 ToMSecs() const;
    // Calendar date and time of day; invalid when the value is not finite or lies outside the
    // years 1 to 9999.
    QDate Date() const;
    QTime Time() const;
    bool IsValid() const;
    QDateTime ToQDateTime(Qt::TimeSpec timeSpec = Qt::LocalTime) const;

    friend auto operator<=>(const TDateTime&, const TDateTime&) = default;
};

// The date format the ISO readers fall back to: date separator "-", year, month, day.
struct TFormatSettings {
    QString DateSeparator;
    QString ShortDateFormat;
    QString TimeSeparator;
    QString DecimalSeparator;
};

extern const TFormatSettings ISOFallbackFormat;

// ISO 8601 date-time text to the instant in UTC. Text that is not ISO 8601 is read as a date
// with ISOFallbackFormat. Text that does not read, and ISO 8601 text whose values are out of
// range, gives 0.
TDateTime ISOToDate(const QString& text);
// The time-of-day fraction of the ISO 8601 reading; 0 when the text is not ISO 8601.
double ISOToTime(const QString& text);
// As ISOToDate, but the fallback reads a date and an optional time.
TDateTime ISOToDateTime(const QString& text);

// "2024-05-01T14:30:05.123"; with asUTC false and a local offset other than 0, the last
// millisecond digit gives way to the offset: "2024-05-01T14:30:05.12+02:00".
// Raises EConvertError for a value that is not a valid date-time.
QString DateTimeToISO8601(TDateTime value, bool asUTC);

// How the planner reads and types a date, decided here for the whole program: the short date
// format of the program's language (not the system's) with a four-digit year, "5/17/1990" in
// English, "17.05.1990" in German (a birth date of 1927 and a wedding of 2027 must not read
// alike). Forms and their date edits, trees, reports, exports and messages write dates with it,
// and dates typed anywhere are read with it (ShortTextToDate).
QString ShortDateFormat();
// The short date format of the locale with a four-digit year.
QString ShortDateFormat(const QLocale& locale);
QString DateToShortText(TDateTime value);
QString DateToShortText(QDate date);
// The separator of the language's short date ("/" in English, "." in German).
QString ShortDateSeparator();
// Which century a year typed with one or two digits falls in. Near: the nearest such year no
// more than 20 years ahead ("27" 2027, "75" 1975), for the dates of an event and its plan.
// Past: the latest such year that is not ahead of today's ("45" 1945, "26" 2026 in 2026, "27"
// 1927), for dates that never lie in the future, such as birth dates.
enum class TTwoDigitYears { Near, Past };
// The years a field of the event's records takes: Past for a guest's birth date ("BTHDAT"),
// Near for every other date.
TTwoDigitYears TwoDigitYearsOf(const QString& fieldname);
// A date typed as the program writes dates: three numbers in the order of ShortDateFormat,
// joined by its separator and nothing else ("5/17/1990", "5/17/90" in English, "17.5.90" in
// German), or the file's "1990-05-17". A year of one or two digits is read by years (above); a
// year has at most four digits. An invalid date for any other text (another language's
// writing, "17.5.1990" in English, is not read with day and month exchanged) and for three
// numbers that are no date. A date of a two-digit year that would still lie ahead today with
// Past is no date either ("6/30/26" read on 6/20/2026 is 6/30/1926).
QDate ShortTextToDate(const QString& text, TTwoDigitYears years = TTwoDigitYears::Near);
// What the planner is told when a typed or pasted text is not taken as a date, with an example
// of the language's writing.
QString DateNotTakenText(const QString& typed);
// ... and when a key has no place in a date.
QString DateKeyRefusedText(const QString& key);
// The short time format of the program's language; "time date".
QString TimeToShortText(TDateTime value);
QString DateTimeToShortText(TDateTime value);
// A moment as a list or a message shows it: its local date as above, a blank, its short time.
QString ShortDateAndTimeText(const QDateTime& moment);

} // namespace qv
