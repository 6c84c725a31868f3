#include "foundation/comma_text.h"

#include <gtest/gtest.h>

using namespace qv;

TEST(CommaText, ReadsItems) {
    struct Case {
        QString text;
        QStringList items;
    };
    const Case cases[] = {
        {"", {}},
        {"a,b,c", {"a", "b", "c"}},
        {"a b", {"a", "b"}},                    // a blank separates outside quotes
        {"  a , b  ", {"a", "b"}},              // blanks around items are dropped
        {"a,,b", {"a", "", "b"}},               // empty item in the middle
        {"a,", {"a", ""}},                      // trailing comma gives a final empty item
        {"\"x y\",z", {"x y", "z"}},            // quotes keep blanks
        {"\"a,b\"", {"a,b"}},                   // and commas
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}}, // doubled quotes stand for one
        {"\"open", {"open"}},                   // an unterminated quote takes the rest
        {"\"\"", {""}},
        {QString::fromUtf8("a,b\0c", 5), {"a", "b"}}, // a NUL ends the text
        {QString::fromUtf8("\0a", 2), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CommaTextToList(c.text), c.items) << c.text.toStdString();
}

TEST(CommaText, WritesQuotedOnlyWhereNeeded) {
    EXPECT_EQ(ListToCommaText({}), "");
    EXPECT_EQ(ListToCommaText({""}), "\"\"");
    EXPECT_EQ(ListToCommaText({"a", "", "b"}), "a,,b");
    EXPECT_EQ(ListToCommaText({"x y", "a,b", "q\"q", "plain"}), "\"x y\",\"a,b\",\"q\"\"q\",plain");
}

TEST(CommaText, RoundTripsAwkwardItems) {
    const QStringList lists[] = {
        {"a", "b c", "d,e", "\"", "", "line\nbreak", "tab\there", "Ünïcødé", "日本"},
        {"", ""},
        {" lead", "trail "},
    };
    for (const QStringList& items : lists)
        EXPECT_EQ(CommaTextToList(ListToCommaText(items)), items);
}

TEST(CommaText, OtherDelimiters) {
    // The same rules with "|": commas are ordinary characters then.
    EXPECT_EQ(DelimitedTextToList("a,b|\"c d\"|e f|", u'|'),
              (QStringList{"a,b", "c d", "e", "f", ""}));
    EXPECT_EQ(ListToDelimitedText({"a,b", "c|d", "", "e"}, u'|'), "a,b|\"c|d\"||e");
    EXPECT_EQ(ListToDelimitedText({""}, u'|'), "\"\"");
    const QStringList items{"x|y", "a,b", "q\"", ""};
    EXPECT_EQ(DelimitedTextToList(ListToDelimitedText(items, u'|'), u'|'), items);
}
