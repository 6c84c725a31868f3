/*
 * Tests the text helpers: escaping to a single line and back, splitting at a separator, and
 * turning wildcards into regular expressions. EscapeText and UnescapeText must stay exact
 * inverses, also for control characters and broken surrogate pairs.
 */
#include <gtest/gtest.h>

#include "foundation/text_escape.h"

using namespace qv;

namespace {

// Appends one UTF-16 unit at a time, so a NUL or a lone surrogate gets into the string unchanged.
QString Chars(std::initializer_list<char16_t> cs) {
    QString s;
    for (char16_t c : cs)
        s += QChar(c);
    return s;
}

} // namespace

TEST(TextEscape, EscapesEachTableCharacterAndNothingElse) {
    // Line feed, carriage return, tab, 0, 6 and the backslash have escapes; the quote and
    // character 7 stay as they are.
    EXPECT_EQ(EscapeText(Chars({'a', 10, 13, 9, 0, 6, '\\', 'b', '"', 7})),
              QStringLiteral("a\\n\\r\\t\\z\\i\\\\b\"") + QChar(7));
    // A backslash followed by n stays two characters apart from the newline escape.
    EXPECT_EQ(EscapeText(QStringLiteral("\\n")), QStringLiteral("\\\\n"));
    // Unescaping has to go from left to right: the two backslashes are used up as a pair, which
    // leaves the n as a plain letter.
    EXPECT_EQ(UnescapeText(QStringLiteral("\\\\n"), QLatin1Char('"')), QStringLiteral("\\n"));
}

TEST(TextEscape, RoundTripsEveryText) {
    const QString astral = QString::fromUcs4(U"\U0001F600\U00010400");
    const QString cases[] = {
        QString(),
        QStringLiteral("plain"),
        Chars({'x', 10, 13, 9, 0, 6, '\\', 'y'}),
        QStringLiteral("\\\\\\n\\s\\"),
        astral + Chars({10}) + astral + QStringLiteral("\\z"),
        Chars({0xD83D, 10, '\\'}), // lone high surrogate before escaped characters
        Chars({0xDC00, 9}),        // lone low surrogate
        Chars({0xD83D}),           // lone surrogate at the end
    };
    for (const QString& t : cases) {
        const QString escaped = EscapeText(t);
        // The quote character passed here must not affect the round trip. A literal "\s" in the
        // text comes out of EscapeText with its backslash doubled, so it is not taken for the
        // quote escape.
        EXPECT_EQ(UnescapeText(escaped, QLatin1Char('"')), t) << escaped.toStdString();
        EXPECT_FALSE(escaped.contains(QChar(10)) || escaped.contains(QChar(13)) ||
                     escaped.contains(QChar(0)))
            << "escaped text must fit on one line";
    }
}

TEST(TextEscape, SurrogatePairsAreCopiedIntact) {
    const QString astral = QString::fromUcs4(U"\U0001F600");
    EXPECT_EQ(EscapeText(astral + QStringLiteral("\\")), astral + QStringLiteral("\\\\"));
    // A lone surrogate does not shield the line feed after it.
    EXPECT_EQ(EscapeText(Chars({0xD83D, 10})), Chars({0xD83D, '\\', 'n'}));
}

// "\s" stands for whatever character the caller passes. An unknown escape loses just its
// backslash, so "\q" gives "q", and a lone backslash at the end is dropped.
TEST(TextEscape, UnescapeSpecialCases) {
    struct Case {
        QString in;
        QChar sChar;
        QString out;
    } cases[] = {
        {QStringLiteral("\\s"), QLatin1Char('|'), QStringLiteral("|")},
        {QStringLiteral("say \\shi\\s"), QLatin1Char('"'), QStringLiteral("say \"hi\"")},
        {QStringLiteral("\\q"), QLatin1Char('"'), QStringLiteral("q")},
        {QStringLiteral("end\\"), QLatin1Char('"'), QStringLiteral("end")},
        {QStringLiteral("a\\tb\\nc"), QLatin1Char('"'), QStringLiteral("a\tb\nc")},
        {QStringLiteral("\\z\\i"), QLatin1Char('"'), Chars({0, 6})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UnescapeText(c.in, c.sChar), c.out) << c.in.toStdString();
}

TEST(TextEscape, SplitTextKeepsEmptyPieces) {
    struct Case {
        QString text;
        QStringList pieces;
    } cases[] = {
        {QStringLiteral("a;b;"), {"a", "b", ""}},
        {QString(), {""}},
        {QStringLiteral(";"), {"", ""}},
        {QStringLiteral(" a ;\"b;c\""), {" a ", "\"b", "c\""}},
    };
    for (const Case& c : cases) {
        // The old entry shows that SplitText replaces the list and does not append to it. Two
        // separators give three pieces, empty text gives one empty piece, and quotes do not
        // protect a separator.
        QStringList list{QStringLiteral("stale")};
        SplitText(c.text, QLatin1Char(';'), list);
        EXPECT_EQ(list, c.pieces) << c.text.toStdString();
    }
}

TEST(TextEscape, WildcardToRegex) {
    // The anchors make the expression cover the whole text; "*" becomes ".*", "?" becomes "." and
    // a real dot is escaped.
    EXPECT_EQ(WildcardToRegex(QStringLiteral("a*b?.txt")), QStringLiteral("^a.*b.\\.txt$"));
    EXPECT_EQ(WildcardToRegex(QStringLiteral("A+B")), QStringLiteral("^A\\+B$"));
    EXPECT_EQ(WildcardToRegex(QStringLiteral("$()+.[\\]^{|}")),
              QStringLiteral("^\\$\\(\\)\\+\\.\\[\\\\\\]\\^\\{\\|\\}$"));
    // Both anchors remain for an empty wildcard; a bare empty expression would match every text.
    EXPECT_EQ(WildcardToRegex(QString()), QStringLiteral("^$"));
}
