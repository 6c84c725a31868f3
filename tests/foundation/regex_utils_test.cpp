/*
 * Tests regular expressions that callers hold as numeric handles, and the conversion of Latin text
 * to plain ASCII. A handle comes from RegexCreate, serves any number of RegexMatch calls and ends
 * with RegexFree; zero stands for a pattern that did not compile. The last test joins both parts
 * with WildcardToRegex into a search that ignores case and accents.
 */
#include <gtest/gtest.h>

#include "foundation/regex_utils.h"
#include "foundation/text_escape.h"
#include "foundation/transliterate.h"

using namespace qv;

// RegexCreate answers a bad pattern with zero, so matching and freeing must accept that value
// without throwing; a caller may then pass the result on unchecked.
TEST(RegexUtils, HandleZeroAndUnknownHandlesDoNotMatch) {
    EXPECT_NO_THROW(EXPECT_FALSE(RegexMatch(0, QStringLiteral("anything"))));
    EXPECT_FALSE(RegexMatch(987654321, QStringLiteral("anything")));
    EXPECT_NO_THROW(RegexFree(0));
    EXPECT_NO_THROW(RegexFree(987654321));
}

TEST(RegexUtils, BadPatternGivesZero) {
    // The first pattern leaves a group open, the second has its range reversed.
    EXPECT_EQ(RegexCreate(QStringLiteral("a(b"), 0), 0);
    EXPECT_EQ(RegexCreate(QStringLiteral("[z-a]"), 0), 0);
}

TEST(RegexUtils, CompiledExpressionsMatchUntilFreed) {
    const TRegexHandle a = RegexCreate(QStringLiteral("^M.LLER$"), 0);
    const TRegexHandle b = RegexCreate(QStringLiteral("ll"), 0);
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    EXPECT_NE(a, b);
    EXPECT_TRUE(RegexMatch(a, QStringLiteral("MULLER")));
    EXPECT_FALSE(RegexMatch(a, QStringLiteral("MULLERS")));
    EXPECT_FALSE(RegexMatch(a, QStringLiteral("muller"))) << "flags 0 match case";
    EXPECT_TRUE(RegexMatch(b, QStringLiteral("Hello"))) << "matches anywhere in the text";
    RegexFree(a);
    EXPECT_FALSE(RegexMatch(a, QStringLiteral("MULLER")));
    EXPECT_TRUE(RegexMatch(b, QStringLiteral("Hello"))) << "freeing one leaves the other";
    // Created after a was freed, so a handle number that was reused would show up here. Otherwise
    // a stale copy of a could match with somebody else's expression.
    const TRegexHandle c = RegexCreate(QStringLiteral("x"), 0);
    EXPECT_NE(c, a) << "a freed handle is not given out again";
    RegexFree(b);
    RegexFree(c);
}

// The cases pair a pattern with and without its flag where the outcome differs: "^b$" finds the
// second line of "a\nb" only with rfMultiline, and "a.b" crosses the line feed only with rfDotAll.
// Without rfLiteral, "a+(" would be an unclosed group and give handle zero.
TEST(RegexUtils, FlagsKeepTheirMeaning) {
    struct Case {
        const char* pattern;
        int flags;
        QString text;
        bool match;
    } cases[] = {
        {"^müller$", rfCaseInsensitive, QStringLiteral("MÜLLER"), true},
        {"^a b$", rfComments, QStringLiteral("ab"), true},
        {"^b$", rfMultiline, QStringLiteral("a\nb"), true},
        {"^b$", 0, QStringLiteral("a\nb"), false},
        {"a.b", rfDotAll, QStringLiteral("a\nb"), true},
        {"a.b", 0, QStringLiteral("a\nb"), false},
        {"a+(", rfLiteral, QStringLiteral("xa+(y"), true},
        {"^\\w+$", 0, QStringLiteral("Ünal"), true}, // word characters are Unicode-aware
    };
    for (const Case& c : cases) {
        const TRegexHandle h = RegexCreate(QString::fromUtf8(c.pattern), c.flags);
        ASSERT_NE(h, 0) << c.pattern;
        EXPECT_EQ(RegexMatch(h, c.text), c.match) << c.pattern << " / " << c.text.toStdString();
        RegexFree(h);
    }
}

// The result can be longer than the input, as ß becomes two letters; characters that are ASCII
// already, wildcards included, pass unchanged.
TEST(Transliterate, LatinToAscii) {
    struct Case {
        QString in;
        QString out;
    } cases[] = {
        {QStringLiteral("Müller"), QStringLiteral("Muller")},
        {QStringLiteral("Plain text 123 *?"), QStringLiteral("Plain text 123 *?")},
        {QStringLiteral("Élodie Straße Øyvind"), QStringLiteral("Elodie Strasse Oyvind")},
        {QString(), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TransliterateToAscii(c.in), c.out);
}

TEST(Transliterate, WildcardSearchAsTheGuestViewsUseIt) {
    // Search text transliterated, wrapped in "*", made an expression, upper-cased for a
    // case-blind search, matched against transliterated, upper-cased fields.
    const QString search = TransliterateToAscii(QStringLiteral("mü?ler"));
    // "mü?ler" becomes "mu?ler", then "^.*mu.ler.*$", then "^.*MU.LER.*$". Upper-casing last does
    // no harm here because the expression holds no letter escapes, whose meaning would change with
    // case.
    const QString expr = WildcardToRegex(QLatin1Char('*') + search + QLatin1Char('*')).toUpper();
    const TRegexHandle h = RegexCreate(expr, 0);
    ASSERT_NE(h, 0);
    EXPECT_TRUE(
        RegexMatch(h, TransliterateToAscii(QStringLiteral("Frau Müller-Lüdenscheid")).toUpper()));
    // After "MU" the dot takes the "E", and "LLER" does not fit "LER". The field "MULLER" fits,
    // with the dot taking the first "L".
    EXPECT_FALSE(RegexMatch(h, QStringLiteral("MUELLER")));
    EXPECT_FALSE(RegexMatch(h, TransliterateToAscii(QStringLiteral("Meier")).toUpper()));
    RegexFree(h);
}
