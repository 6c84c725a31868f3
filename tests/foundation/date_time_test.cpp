/*
 * Checks dates kept as a count of days, their ISO reading and writing, and the reading of dates
 * typed in the program's language. Days builds expected values through the same encoding that the
 * first test ties to literal numbers, so a failure there makes the later ones hard to trust. Two
 * pieces of state are shared by the whole process: the TZ variable, which a scope object restores,
 * and the program language, which the tests of typed dates set before they read.
 */
#include <gtest/gtest.h>

#include "foundation/date_time.h"
#include "foundation/localization.h"

#include <QByteArray>

#include <cmath>
#include <ctime>

using namespace qv;

namespace {

// Runs the test body in another local time zone.
class ScopedTimeZone {
public:
    // The flag is needed because qgetenv returns an empty value both for an unset variable and for
    // one set to nothing. tzset makes the C library read the changed variable.
    explicit ScopedTimeZone(const char* tz) : FHad(qEnvironmentVariableIsSet("TZ")) {
        FOld = qgetenv("TZ");
        qputenv("TZ", tz);
        tzset();
    }
    // Puts the old zone back, or removes the variable if there was none, even when the scope is
    // left by an exception.
    ~ScopedTimeZone() {
        if (FHad)
            qputenv("TZ", FOld);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    bool FHad;
    QByteArray FOld;
};

double Days(int y, int m, int d, int h = 0, int n = 0, int s = 0, int ms = 0) {
    return TDateTime::FromDateTime(QDate(y, m, d), QTime(h, n, s, ms)).Value;
}

} // namespace

TEST(DateTime, DayCountEncoding) {
    EXPECT_EQ(Days(1899, 12, 30), 0.0);
    EXPECT_EQ(Days(1900, 1, 1, 12), 2.5);
    // Day 0 is 1899-12-30. Before it the whole part counts backwards while the fraction still runs
    // forwards from midnight: -1.25 is the day before at 06:00, not at 18:00.
    EXPECT_EQ(Days(1899, 12, 29, 6), -1.25);
    EXPECT_EQ(TDateTime(-1.25).Date(), QDate(1899, 12, 29));
    EXPECT_EQ(TDateTime(-1.25).Time(), QTime(6, 0));
    // Six hours before day 0 is 18:00 on the 29th, hence -1.75, where a plain division of the
    // milliseconds would give -0.25.
    EXPECT_EQ(TDateTime::FromMSecs(-6 * 3600000ll).Value, -1.75); // 1899-12-29 18:00
    EXPECT_EQ(TDateTime(-1.75).ToMSecs(), -6 * 3600000ll);
    const TDateTime v = TDateTime::FromDateTime(QDate(2024, 5, 1), QTime(14, 30, 5, 123));
    EXPECT_EQ(v.Date(), QDate(2024, 5, 1));
    EXPECT_EQ(v.Time(), QTime(14, 30, 5, 123));
    EXPECT_FALSE(TDateTime(NAN).IsValid());
    EXPECT_FALSE(TDateTime(1e12).Date().isValid());
}

// An offset is subtracted to reach UTC: 01:00-0530 becomes 06:30, and 01:00+02 falls back to 23:00
// on the day before. Text without an offset is taken as it stands. A fraction may follow a comma,
// and digits beyond milliseconds are cut off.
TEST(DateTime, IsoReadersGiveUtc) {
    struct Case {
        const char* text;
        double expected;
    } cases[] = {
        {"2024-05-01T14:30:05.123", Days(2024, 5, 1, 14, 30, 5, 123)},
        {"2024-05-01T14:30:05.12+02:00", Days(2024, 5, 1, 12, 30, 5, 120)},
        {"2024-05-01T14:30:05Z", Days(2024, 5, 1, 14, 30, 5)},
        {"2024-05-01T01:00-0530", Days(2024, 5, 1, 6, 30)},
        {"2024-05-01T01:00+02", Days(2024, 4, 30, 23, 0)},
        {"2024-05-01T14:30:05,5", Days(2024, 5, 1, 14, 30, 5, 500)},
        {"2024-05-01T14:30:05.123456", Days(2024, 5, 1, 14, 30, 5, 123)},
        {"2024-05-01", Days(2024, 5, 1)},
        {"1899-12-29T06:00:00", -1.25},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ISOToDate(QString::fromUtf8(c.text)).Value, c.expected) << c.text;
    EXPECT_DOUBLE_EQ(ISOToDateTime(QStringLiteral("2024-05-01T14:30:05+02:00")).Value,
                     Days(2024, 5, 1, 12, 30, 5));
    // Only the part of the day is returned, 18 of 24 hours being 0.75; text without a time gives
    // 0.
    EXPECT_NEAR(ISOToTime(QStringLiteral("2024-05-01T18:00:00+00:00")), 0.75, 1e-9);
    EXPECT_EQ(ISOToTime(QStringLiteral("2024-05-01")), 0.0);
}

// Text that is not strict ISO, with single digits or a blank in place of the T, gets a second,
// looser reading. ISOToDate then accepts a date alone, so a time after the blank makes it give 0,
// while ISOToDateTime reads both.
TEST(DateTime, FallbackReadsDatesAndTimes) {
    EXPECT_EQ(ISOToDate(QStringLiteral("2024-5-1")).Value, Days(2024, 5, 1));
    EXPECT_EQ(ISOToDate(QStringLiteral(" 2024-05-01 ")).Value, Days(2024, 5, 1));
    EXPECT_EQ(ISOToDate(QStringLiteral("2024-05-01 14:30")).Value, 0.0); // date only
    EXPECT_DOUBLE_EQ(ISOToDateTime(QStringLiteral("2024-5-1 14:30")).Value,
                     Days(2024, 5, 1, 14, 30));
    EXPECT_DOUBLE_EQ(ISOToDateTime(QStringLiteral("2024-05-01 8:05:09.25")).Value,
                     Days(2024, 5, 1, 8, 5, 9, 250));
    EXPECT_EQ(ISOToTime(QStringLiteral("2024-5-1")), 0.0); // no fallback
}

// Zero is also the value of 1899-12-30 at midnight, so a caller cannot tell that moment from
// unreadable text.
TEST(DateTime, UnreadableTextGivesZeroAndNeverRaises) {
    for (const char* text :
         {"", "yesterday", "2024-13-01", "2024-02-30", "2024-13-01T10:00:00", "2024-05-01T24:00",
          "2024-05-01T10:60", "2024-05-01T10:00:60", "2024-05-01T10:00+25:00",
          "2024-05-01T10:00+01:99", "0000-01-01", "2024-05-32", "2024-5-40", "2024-05-01 25:00",
          "2024/05/01", "05-01"}) {
        const QString t = QString::fromUtf8(text);
        EXPECT_NO_THROW(EXPECT_EQ(ISOToDate(t).Value, 0.0) << text);
        EXPECT_NO_THROW(EXPECT_EQ(ISOToDateTime(t).Value, 0.0) << text);
        EXPECT_NO_THROW(EXPECT_EQ(ISOToTime(t), 0.0) << text);
    }
}

TEST(DateTime, IsoWriterWithAndWithoutZone) {
    const TDateTime v = TDateTime::FromDateTime(QDate(2024, 1, 15), QTime(14, 30, 5, 123));
    // With true the text has three decimals and no zone.
    EXPECT_EQ(DateTimeToISO8601(v, true), QStringLiteral("2024-01-15T14:30:05.123"));
    {
        // In TZ the sign counts hours west of Greenwich, so -1 is a zone one hour ahead of UTC and
        // is written as +01:00. The clock time itself is not shifted; only the offset is added,
        // and the fraction shrinks to two digits, .123 becoming .12.
        ScopedTimeZone tz("<+01>-1");
        EXPECT_EQ(DateTimeToISO8601(v, false), QStringLiteral("2024-01-15T14:30:05.12+01:00"));
    }
    {
        ScopedTimeZone tz("<-05>5");
        EXPECT_EQ(DateTimeToISO8601(v, false), QStringLiteral("2024-01-15T14:30:05.12-05:00"));
    }
    {
        ScopedTimeZone tz("<+0530>-5:30");
        EXPECT_EQ(DateTimeToISO8601(v, false), QStringLiteral("2024-01-15T14:30:05.12+05:30"));
    }
    {
        // With an offset of zero no zone is written and the fraction keeps its three digits.
        ScopedTimeZone tz("UTC0");
        EXPECT_EQ(DateTimeToISO8601(v, false), QStringLiteral("2024-01-15T14:30:05.123"));
    }
    EXPECT_EQ(DateTimeToISO8601(TDateTime(-1.25), true), QStringLiteral("1899-12-29T06:00:00.000"));
    EXPECT_THROW(DateTimeToISO8601(TDateTime(NAN), true), EConvertError);

    // What is written reads back as the same instant.
    for (double d : {45000.5, 0.25, -700.125, 2958465.0}) {
        // Written without a zone, as the reader would otherwise subtract the offset. The values
        // include a negative one with a fraction and the last day of the year 9999.
        const QString text = DateTimeToISO8601(TDateTime(d), true);
        EXPECT_DOUBLE_EQ(ISOToDate(text).Value, d) << text.toStdString();
    }
}

// A typed date reads only as the program's language writes dates, or as the file does: the other
// language's writing would exchange day and month, so it is no date; nor is a year of three or
// five digits.
TEST(DateTimeTest, ShortTextReadsOnlyTheLanguagesWriting) {
    // An invalid QDate in the last column means that the text must be refused. The same typed text
    // appears under both languages to show that the order of day and month is never guessed.
    const struct {
        const char* Language;
        const char* Typed;
        QDate Read;
    } cases[] = {
        {"EN", "3/12/1980", QDate(1980, 3, 12)},
        {"EN", " 3/12/80 ", QDate(1980, 3, 12)},
        {"EN", "1980-03-12", QDate(1980, 3, 12)},
        {"EN", "12.03.1980", QDate()},
        {"EN", "3-12-1980", QDate()},
        {"EN", "3/12/1980x", QDate()},
        {"EN", "1/1/12345", QDate()},
        {"EN", "1/1/123", QDate()},
        {"EN", "13/1/1980", QDate()},
        {"DE", "12.03.1980", QDate(1980, 3, 12)},
        {"DE", "12.3.80", QDate(1980, 3, 12)},
        {"DE", "1980-03-12", QDate(1980, 3, 12)},
        {"DE", "3/12/1980", QDate()},
        {"DE", "1.1.12345", QDate()},
        {"DE", "12.03.", QDate()},
    };
    for (const auto& c : cases) {
        // The language applies to the whole program, so it is set anew for each row and put back
        // to EN after the loop.
        SetLanguage(QString::fromLatin1(c.Language));
        EXPECT_EQ(ShortTextToDate(QString::fromUtf8(c.Typed)), c.Read) << c.Language << " " << c.Typed;
    }
    SetLanguage(QStringLiteral("EN"));
}

// A year typed with two digits: an event's date ("EVT_DATE") is the nearest such year up to 20
// years ahead, a guest's birth date ("BTHDAT") the latest that is not ahead of today, so that
// today's two digits with a day still to come are a century back ("3/12/45" was 2045).
TEST(DateTimeTest, TwoDigitYearsOfABirthDateLieBehind) {
    SetLanguage(QStringLiteral("EN"));
    const QDate today = QDate::currentDate();
    // Writes month/day/year with two digits for the year, so 2045-03-12 becomes 3/12/45 and the
    // century is lost. This form is readable only because the language was set to EN above.
    const auto typed = [](QDate d) {
        return QStringLiteral("%1/%2/%3").arg(d.month()).arg(d.day()).arg(d.year() % 100, 2, 10, QLatin1Char('0'));
    };
    // Rows built from today test the edges on whatever day the test runs: 20 years ahead is kept,
    // 21 ahead becomes 79 back. For a birth date today itself still counts, and tomorrow goes back
    // a century.
    const struct {
        QDate Typed;
        const char* Field;
        QDate Read;
    } cases[] = {
        {today.addYears(20), "EVT_DATE", today.addYears(20)},
        {today.addYears(21), "EVT_DATE", today.addYears(-79)},
        {QDate(2045, 3, 12), "EVT_DATE", QDate(2045, 3, 12)},
        {QDate(2045, 3, 12), "BTHDAT", QDate(1945, 3, 12)},
        {today, "BTHDAT", today},
        {today.addDays(1), "BTHDAT", today.addDays(1).addYears(-100)},
        {today.addYears(-99), "BTHDAT", today.addYears(-99)},
    };
    // The field name alone selects the rule for the century; the typed text for 2045 is the same
    // in both of its rows.
    for (const auto& c : cases)
        EXPECT_EQ(ShortTextToDate(typed(c.Typed), TwoDigitYearsOf(QLatin1String(c.Field))), c.Read)
            << c.Field << " " << typed(c.Typed).toStdString();
}
