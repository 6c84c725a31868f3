#include <gtest/gtest.h>

#include "plan/guest_link_text.h"

using namespace qv;

TEST(GuestLinkText, FormatGuestLink) {
    EXPECT_EQ(FormatGuestLink(QStringLiteral("k1"), -3), QStringLiteral("k1:H3"));
    EXPECT_EQ(FormatGuestLink(QStringLiteral("k1"), 4), QStringLiteral("k1:L4"));
    EXPECT_EQ(FormatGuestLink(QStringLiteral("k1"), 0), QString());
    EXPECT_EQ(FormatGuestLink(QStringLiteral("k"), -6), QStringLiteral("k:H6"));
}

TEST(GuestLinkText, SetLinkEntry) {
    struct Case {
        const char* list;
        const char* key;
        const char* suffix;
        const char* result;
    } cases[] = {
        {"a:L1|b:H2", "b", ":L5", "a:L1|b:L5"},
        {"a:L1|b:H2", "c", ":L5", "a:L1|b:H2|c:L5"},
        {"a:L1|b:H2", "b", "", "a:L1|b"},
        {"a:L1|b", "b", ":L2", "a:L1|b|b:L2"}, // an entry without a colon is not found
        {"a:|b:L1", "a", ":L3", "b:L1"},       // a valueless entry is dropped, key counts as found
        {"a:|b:L1", "b", ":H1", "a:|b:H1"},
        {"a:L1|b:H2|a:H4", "a", ":L6", "a:L6|b:H2|a:L6"}, // every entry of the key is set
        {"A:L1", "a", ":L2", "A:L1|a:L2"},                // keys match with case
        {"", "k", ":L1", "k:L1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SetLinkEntry(QString::fromUtf8(c.list), QString::fromUtf8(c.key),
                               QString::fromUtf8(c.suffix)),
                  QString::fromUtf8(c.result))
            << c.list << " / " << c.key;
}

TEST(GuestLinkText, RemoveLinkEntries) {
    EXPECT_EQ(RemoveLinkEntries(QStringLiteral("a:L1|ab:L2|a:H3"), QStringLiteral("a")),
              QStringLiteral("ab:L2"));
    EXPECT_EQ(RemoveLinkEntries(QStringLiteral("a:L1"), QStringLiteral("a")), QString());
    EXPECT_EQ(RemoveLinkEntries(QStringLiteral("a|b:L1"), QStringLiteral("a")),
              QStringLiteral("a|b:L1"));
}

TEST(GuestLinkText, DelimitedTextRules) {
    // Blanks and control characters outside quotes separate entries; quoted entries keep them.
    EXPECT_EQ(
        SetLinkEntry(QStringLiteral("a:L1 b:H2\tc:L3"), QStringLiteral("b"), QStringLiteral(":L5")),
        QStringLiteral("a:L1|b:L5|c:L3"));
    EXPECT_EQ(SetLinkEntry(QStringLiteral("\"x y:L1\"|\"q\"\"r:H1\""), QStringLiteral("x y"),
                           QStringLiteral(":L2")),
              QStringLiteral("\"x y:L2\"|\"q\"\"r:H1\""));
    // A key holding "|" survives a round trip through the list.
    const QString listed = SetLinkEntry(QString(), QStringLiteral("p|q"), QStringLiteral(":L1"));
    EXPECT_EQ(listed, QStringLiteral("\"p|q:L1\""));
    EXPECT_EQ(SetLinkEntry(listed, QStringLiteral("p|q"), QStringLiteral(":H2")),
              QStringLiteral("\"p|q:H2\""));
    EXPECT_EQ(RemoveLinkEntries(listed, QStringLiteral("p|q")), QString());
    // Empty entries ("||", a trailing "|") are kept.
    EXPECT_EQ(RemoveLinkEntries(QStringLiteral("a:L1||b:L2|"), QStringLiteral("b")),
              QStringLiteral("a:L1||"));
}
