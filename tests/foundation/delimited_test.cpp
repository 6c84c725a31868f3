/*
 * Checks the rules for quoted delimited lines, pipe lists, cutting a leading token off a string,
 * suffix and digit helpers, and XML escaping. Tables of inputs with exact results carry the larger
 * tests, so a changed rule shows up as the row that states it. Splitting goes through the local
 * Split helper, and the join test sends its output back through that helper to prove the two are
 * inverse for awkward fields. The last XML test goes the other way round: it parses the escaped
 * bytes with QXmlStreamReader and compares what a reader gets back.
 */
#include <gtest/gtest.h>

#include "foundation/delimited.h"
#include "foundation/text_helpers.h"

#include <QXmlStreamReader>

using namespace qv;

namespace {

// The list starts with an entry in it, so each call also checks that SplitQuoted replaces the old
// content instead of appending to it. The empty line shows this best: its result must be an empty
// list.
QStringList Split(const QString& line, QChar quote = u'"', QChar sep = u',') {
    QStringList list{QStringLiteral("stale")};
    SplitQuoted(line, list, quote, sep);
    return list;
}

} // namespace

TEST(Delimited, SplitQuotedFields) {
    struct Case {
        // An empty line has no fields, yet a lone separator has two empty ones. A quote opens a
        // quoted field only at the field's start, so a"b,c still splits. Inside quotes, a doubled
        // quote stands for one, and a quote followed by neither quote nor separator is ordinary
        // text: "x"y,z is the single field x"y,z. An unclosed quote runs to the end of the line.
        QString line;
        QStringList fields;
    } cases[] = {
        {QStringLiteral("a,b"), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("a,,b"), {QStringLiteral("a"), QString(), QStringLiteral("b")}},
        {QStringLiteral("a,"), {QStringLiteral("a"), QString()}},
        {QStringLiteral(",a"), {QString(), QStringLiteral("a")}},
        {QString(), {}},
        {QStringLiteral(","), {QString(), QString()}},
        {QStringLiteral("\"x,y\",z"), {QStringLiteral("x,y"), QStringLiteral("z")}},
        {QStringLiteral("\"x\"\"y\""), {QStringLiteral("x\"y")}},
        {QStringLiteral("\"x\","), {QStringLiteral("x"), QString()}},
        {QStringLiteral("\"\",b"), {QString(), QStringLiteral("b")}},
        {QStringLiteral("\"open,end"), {QStringLiteral("open,end")}},
        {QStringLiteral("\"x\"y,z"), {QStringLiteral("x\"y,z")}},
        {QStringLiteral("a\"b,c"), {QStringLiteral("a\"b"), QStringLiteral("c")}},
    };
    // QString's comparison treats null and empty as equal, so a QString() in the table matches an
    // empty field of either kind.
    for (const Case& c : cases)
        EXPECT_EQ(Split(c.line), c.fields) << c.line.toStdString();
    // With other characters passed in, the comma and double quote lose their special meaning; here
    // the semicolon inside the apostrophes must not split.
    EXPECT_EQ(Split(QStringLiteral("'a;b';c"), u'\'', u';'),
              (QStringList{QStringLiteral("a;b"), QStringLiteral("c")}));
}

TEST(Delimited, JoinQuotedQuotesOnlyWhereNeededAndRoundTrips) {
    EXPECT_EQ(JoinQuoted({QStringLiteral("a,b"), QStringLiteral("c")}, u'"', u','),
              QStringLiteral("\"a,b\",c"));
    // A quote inside a field is enough to need quoting, and each inner quote is doubled.
    EXPECT_EQ(JoinQuoted({QStringLiteral("say \"hi\"")}, u'"', u','),
              QStringLiteral("\"say \"\"hi\"\"\""));
    // Blanks and line feeds do not cause quoting; they are written as they are.
    EXPECT_EQ(JoinQuoted({QStringLiteral("  "), QStringLiteral("\n")}, u'"', u','),
              QStringLiteral("  ,\n"));
    // No fields give an empty line, which Split turns back into no fields.
    EXPECT_EQ(JoinQuoted({}, u'"', u','), QString());

    // A lone quote has to be written as four quotes, and x""y as "x""""y"; a quote that is doubled
    // or undone once too often breaks the round trip. The empty field sits between others, because
    // an empty line alone would be read as no fields.
    const QStringList fields = {QStringLiteral("plain"),
                                QStringLiteral("with,comma"),
                                QStringLiteral("\""),
                                QStringLiteral("x\"\"y"),
                                QString(),
                                QStringLiteral("last")};
    EXPECT_EQ(Split(JoinQuoted(fields, u'"', u',')), fields);
}

TEST(Delimited, SplitPipeListFollowsDelimitedTextRules) {
    // A null text has no value at all, while the text of blanks in the table has a value that is
    // an empty list. Callers can tell the two apart.
    EXPECT_FALSE(SplitPipeList(QString()).has_value());
    struct Case {
        // Blanks and tabs separate items as the pipe does, but blanks around a pipe merge with it:
        // " a | b " gives two items, not four. Two pipes in a row still enclose an empty item.
        QString text;
        QStringList items;
    } cases[] = {
        {QStringLiteral("a|b|c"), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}},
        {QStringLiteral("a b"), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral(" a | b "), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("a||b"), {QStringLiteral("a"), QString(), QStringLiteral("b")}},
        {QStringLiteral("a|"), {QStringLiteral("a"), QString()}},
        {QStringLiteral("|a"), {QString(), QStringLiteral("a")}},
        {QStringLiteral("\"a b|c\"|d"), {QStringLiteral("a b|c"), QStringLiteral("d")}},
        {QStringLiteral("\"say \"\"x\"\"\""), {QStringLiteral("say \"x\"")}},
        {QStringLiteral("a\tb"), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("   "), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitPipeList(c.text).value(), c.items) << c.text.toStdString();
}

TEST(Delimited, FetchToken) {
    QString text = QStringLiteral("Name::Value::More");
    QString token;
    // The third argument decides whether the token and its delimiter are removed from the text,
    // the last whether case matters. With false the text stays as it was, so the next call finds
    // the same token again.
    FetchToken(text, QStringLiteral("::"), false, token, true);
    EXPECT_EQ(token, QStringLiteral("Name"));
    EXPECT_EQ(text, QStringLiteral("Name::Value::More"));
    FetchToken(text, QStringLiteral("::"), true, token, true);
    EXPECT_EQ(token, QStringLiteral("Name"));
    EXPECT_EQ(text, QStringLiteral("Value::More"));

    text = QStringLiteral("a AND b and c");
    // Matching case skips AND and finds the delimiter at index 8; ignoring case, the next call
    // stops at index 2. Blanks beside the delimiter stay in the token and in the rest.
    FetchToken(text, QStringLiteral("and"), true, token, true);
    EXPECT_EQ(token, QStringLiteral("a AND b "));
    EXPECT_EQ(text, QStringLiteral(" c"));
    text = QStringLiteral("a AND b and c");
    FetchToken(text, QStringLiteral("and"), true, token, false);
    EXPECT_EQ(token, QStringLiteral("a "));
    EXPECT_EQ(text, QStringLiteral(" b and c"));

    // Upper-casing "ß" gives two letters; the token still ends at the right place.
    text = QStringLiteral("straße|x");
    // In an upper-cased copy, STRASSE|X, the pipe is at index 7, but in the text itself it is at
    // 6. An index taken from the copy would put the pipe into the token.
    FetchToken(text, QStringLiteral("|"), true, token, false);
    EXPECT_EQ(token, QStringLiteral("straße"));
    EXPECT_EQ(text, QStringLiteral("x"));

    // With no match, or with an empty delimiter, the whole text becomes the token and the text is
    // left empty, so a loop that fetches until the text is empty comes to an end.
    for (const QString& delimiter : {QStringLiteral(";"), QString()}) {
        text = QStringLiteral("no delimiter");
        FetchToken(text, delimiter, true, token, true);
        EXPECT_EQ(token, QStringLiteral("no delimiter"));
        EXPECT_TRUE(text.isEmpty());
    }
}

TEST(TextHelpers, SuffixDigitsAndNewlines) {
    EXPECT_TRUE(EndsWithText(QStringLiteral("DINNER_COST"), QStringLiteral("_COST")));
    EXPECT_FALSE(EndsWithText(QStringLiteral("_COSTS"), QStringLiteral("_COST")));
    // The suffix occurs twice; testing only its first occurrence, at index 0, would wrongly give
    // false.
    EXPECT_TRUE(EndsWithText(QStringLiteral("_COST_COST"), QStringLiteral("_COST")));
    EXPECT_FALSE(EndsWithText(QStringLiteral("dinner_cost"), QStringLiteral("_COST")));
    EXPECT_FALSE(EndsWithText(QStringLiteral("ST"), QStringLiteral("_COST")));

    EXPECT_EQ(TrimAfterLastDigit(QStringLiteral("12.5 kg")), QStringLiteral("12.5"));
    // Without a digit there is nothing to trim after, so the text comes back whole instead of
    // empty.
    EXPECT_EQ(TrimAfterLastDigit(QStringLiteral("kg")), QStringLiteral("kg"));
    EXPECT_EQ(TrimAfterLastDigit(QStringLiteral("a1b2c")), QStringLiteral("a1b2"));

    EXPECT_EQ(UnescapeNewlines(QStringLiteral("a\\nb\\n")), QStringLiteral("a\nb\n"));
    // Only a backslash followed by n is replaced; other pairs and a backslash at the end stay.
    EXPECT_EQ(UnescapeNewlines(QStringLiteral("a\\tb\\")), QStringLiteral("a\\tb\\"));
}

TEST(TextHelpers, XmlEscaping) {
    EXPECT_EQ(XMLEscapeUTF8(QStringLiteral("<a href='x'>\"R&D\"</a>")),
              QByteArray("&lt;a href=&apos;x&apos;&gt;&quot;R&amp;D&quot;&lt;/a&gt;"));
    // The literal is split before the e because a hex escape takes in every hex digit that
    // follows: \x9fe would be read as one number.
    EXPECT_EQ(XMLEscapeUTF8(QStringLiteral("Größe €")), QByteArray("Gr\xc3\xb6\xc3\x9f"
                                                                   "e \xe2\x82\xac"));
    // A carriage return becomes a character reference and a line feed a break tag, so CR LF yields
    // both.
    EXPECT_EQ(XMLEscapeWithBreaks(QStringLiteral("a&b\r\nc\nä")),
              QStringLiteral("a&amp;b&#13;<BR/>c<BR/>ä"));
}

// A vertical tab pasted from a word processor (or U+0000, U+FFFF from a server) went into the
// document raw, and the file no longer opened. What XML 1.0 cannot carry is left out, in element
// text and attribute values alike; a character beyond U+FFFF (a surrogate pair) stays, and so do
// tab, line feed and carriage return, which a reader would otherwise change.
TEST(TextHelpers, XmlEscapingLeavesOutWhatXmlCannotCarry) {
    // Builds the text from single UTF-16 units, so that it can hold U+0000 and surrogates without
    // a partner.
    const auto u16 = [](std::initializer_list<char16_t> units) {
        QString s;
        for (const char16_t u : units) s += QChar(u);
        return s;
    };
    const QString smile = QString::fromUcs4(U"\U0001F600");
    const struct {
        QString text;
        // What a reader must get back, not the escaped form. The unpaired surrogates include one
        // at the very end of the text and a low one right after a complete pair, where the pair
        // must survive and only the extra unit go.
        QString kept;
    } cases[] = {
        {u16({'H', 0x0B, 'a', 0x00, 'l', 0xFFFF, 'l', 0xFFFE}), QStringLiteral("Hall")},
        {u16({0x01, 0x1F, 0x7F, 'x'}), u16({0x7F, 'x'})},
        {u16({'a', 0xD800, 'b', 0xDC00, 'c', 0xD83D}), QStringLiteral("abc")},
        {smile + u16({0xDE00, '&', 0x0C}) + smile, smile + QStringLiteral("&") + smile},
        {u16({'t', 0x09, 'l', 0x0A, 'c', 0x0D, 0x0A, 'r', 0x0D, 0xFFFD, '"', '\''}),
         u16({'t', 0x09, 'l', 0x0A, 'c', 0x0D, 0x0A, 'r', 0x0D, 0xFFFD, '"', '\''})},
    };
    for (const auto& c : cases) {
        const QByteArray text = XMLEscapeUTF8(c.text);
        const QByteArray attribute = XMLAttributeUTF8(c.text);
        EXPECT_EQ(XMLEscapeText(c.text), QString::fromUtf8(text));
        EXPECT_EQ(XMLAttributeText(c.text), QString::fromUtf8(attribute));
        // Starts with a byte already in the buffer to check that the function appends and does not
        // overwrite.
        QByteArray appended = "<";
        AppendXMLAttributeUTF8(appended, c.text);
        EXPECT_EQ(appended, "<" + attribute);
        // An XML reader turns a raw tab or line feed in an attribute into a blank, and a raw CR LF
        // in element text into one line feed. The last row therefore passes only if such
        // characters are written as references where needed.
        QXmlStreamReader reader("<e a=\"" + attribute + "\">" + text + "</e>");
        ASSERT_TRUE(reader.readNextStartElement()) << reader.errorString().toStdString();
        // The attributes must be read first, since readElementText moves the reader on to the end
        // tag.
        EXPECT_EQ(reader.attributes().value(QLatin1String("a")).toString(), c.kept) << attribute.toStdString();
        EXPECT_EQ(reader.readElementText(), c.kept) << text.toStdString();
        EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString() << " in " << text.toStdString();
    }
}
