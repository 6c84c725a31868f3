// Values two users changed, merged part by part: a list by its members, a keyed XML tree (a
// floor plan) element by element and attribute group by attribute group, with the rest of each
// element's content kept as it was written.

#include "server/part_merge.h"

#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace qv {
namespace {

TValueParts Members(const QStringList& keys) {
    TValueParts parts;
    for (const QString& key : keys) parts.append({key, QString()});
    return parts;
}

QStringList Keys(const TValueParts& parts) {
    QStringList keys;
    for (const TValuePart& part : parts) keys << part.Key;
    return keys;
}

// Member lists: what each side added stays, what either took out goes, and the bases may list
// the members in another order than the sides.
TEST(PartMerge, ListMembersEachSideAddedOrTookOutAreAllKept) {
    const struct {
        const char* name;
        QStringList base, mine, theirs, merged;
    } cases[] = {
        {"each added one", {"10", "20"}, {"10", "20", "257"}, {"10", "20", "256"}, {"10", "20", "256", "257"}},
        {"one added, one took out", {"10", "20"}, {"10", "20", "257"}, {"20"}, {"20", "257"}},
        {"both took out the same", {"10", "20"}, {"20"}, {"20"}, {"20"}},
        {"each took out another", {"10", "20", "30"}, {"20", "30"}, {"10", "20"}, {"20"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool asked = false;
        const TValueParts merged = MergeValueParts(Members(c.base), Members(c.mine), Members(QStringList(c.base)), Members(c.theirs),
                                                   [&asked](const TPartClash& clash) {
                                                       asked = true;
                                                       return clash.Theirs;
                                                   });
        QStringList keys = Keys(merged);
        keys.sort();
        EXPECT_EQ(keys, c.merged);
        EXPECT_FALSE(asked);
    }
}

const TXmlPartKeys kGuidKeys{QStringLiteral("guid")};

const QString kBase = QStringLiteral(
    "<group guid=\"R\" left=\"0\" top=\"0\" >\n"
    "<table guid=\"T\" left=\"300\" top=\"250\" >\n<table-segment type=\"1\" />\n"
    "<seat guid=\"S1\" left=\"0\" top=\"0\" >\n</seat>\n<seat guid=\"S2\" left=\"60\" top=\"0\" >\n</seat>\n</table>\n"
    "<text guid=\"X\" left=\"10\" top=\"10\" >Stage<br/>left</text>\n</group>\n");

// The plan text with one replacement made.
QString Changed(const QString& from, const QString& to) {
    QString text = kBase;
    EXPECT_TRUE(text.contains(from)) << from.toStdString();
    return text.replace(from, to);
}

// The attributes of the element of the key in a plan text; "gone" when it has none.
QString Element(const QString& plan, const QString& key) {
    QXmlStreamReader xml(plan);
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.attributes().value(QStringLiteral("guid")).compare(key, Qt::CaseInsensitive) == 0) {
            QStringList pairs;
            for (const QXmlStreamAttribute& a : xml.attributes()) pairs << a.name().toString() + u'=' + a.value().toString();
            return pairs.join(u' ');
        }
    return QStringLiteral("gone");
}

// A plan both users changed: changes of different elements, or of different attribute groups
// of one element, are all kept without a question, with the elements' other content (table
// segments, a text's words) as written; a clash on one group or between a removal and a change
// asks, and the answer decides that part alone.
TEST(PartMerge, APlanMergesByElementAndAttributeGroup) {
    const auto group = [](const QString& name) {
        return name == QLatin1String("left") || name == QLatin1String("top") ? QStringLiteral("position") : name;
    };
    const struct {
        const char* name;
        QString mine, theirs;
        bool keepmine;
        QStringList asked;  // key and group of each question
        QStringList expected;  // key, then its attributes (or "gone")
    } cases[] = {
        {"a seat blocked on each side",
         Changed("<seat guid=\"S1\" left=\"0\" top=\"0\" >", "<seat guid=\"S1\" left=\"0\" top=\"0\" flags=\"16\" >"),
         Changed("<seat guid=\"S2\" left=\"60\" top=\"0\" >", "<seat guid=\"S2\" left=\"60\" top=\"0\" flags=\"16\" >"), true, {},
         {"S1", "guid=S1 left=0 top=0 flags=16", "S2", "guid=S2 left=60 top=0 flags=16", "T", "guid=T left=300 top=250"}},
        {"a table moved here, one of its seats blocked there",
         Changed("<table guid=\"T\" left=\"300\"", "<table guid=\"T\" left=\"500\""),
         Changed("<seat guid=\"S2\" left=\"60\" top=\"0\" >", "<seat guid=\"S2\" left=\"60\" top=\"0\" flags=\"16\" >"), true, {},
         {"T", "guid=T left=500 top=250", "S2", "guid=S2 left=60 top=0 flags=16"}},
        {"one seat blocked here and hidden there, the other user's kept",
         Changed("<seat guid=\"S1\" left=\"0\" top=\"0\" >", "<seat guid=\"S1\" left=\"0\" top=\"0\" flags=\"16\" >"),
         Changed("<seat guid=\"S1\" left=\"0\" top=\"0\" >", "<seat guid=\"S1\" left=\"0\" top=\"0\" flags=\"2\" >"), false,
         {"s1 flags"}, {"S1", "guid=S1 left=0 top=0 flags=2"}},
        {"the table moved on both sides, this user's kept",
         Changed("<table guid=\"T\" left=\"300\"", "<table guid=\"T\" left=\"500\""),
         Changed("<table guid=\"T\" left=\"300\" top=\"250\"", "<table guid=\"T\" left=\"300\" top=\"400\""), true,
         {"t position"}, {"T", "guid=T left=500 top=250"}},
        {"the text deleted here and moved there, kept as moved",
         Changed("<text guid=\"X\" left=\"10\" top=\"10\" >Stage<br/>left</text>\n", ""),
         Changed("<text guid=\"X\" left=\"10\"", "<text guid=\"X\" left=\"20\""), false, {"x "}, {"X", "guid=X left=20 top=10"}},
        {"a seat deleted here, the text moved there",
         Changed("<seat guid=\"S2\" left=\"60\" top=\"0\" >\n</seat>\n", ""),
         Changed("<text guid=\"X\" left=\"10\"", "<text guid=\"X\" left=\"20\""), true, {}, {"S2", "gone", "X", "guid=X left=20 top=10"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList asked;
        const std::optional<QString> merged =
            MergeXmlParts(kBase, c.mine, kBase, c.theirs, kGuidKeys, group, [&](const TXmlPartClash& clash) {
                asked << clash.ElementKey + u' ' + clash.Group;
                return c.keepmine;
            });
        ASSERT_TRUE(merged.has_value());
        EXPECT_EQ(asked, c.asked);
        for (qsizetype i = 0; i + 1 < c.expected.size(); i += 2)
            EXPECT_EQ(Element(*merged, c.expected[i]).toLower(), c.expected[i + 1].toLower()) << c.expected[i].toStdString();
        // What no side changed stays as written.
        EXPECT_TRUE(merged->contains(QStringLiteral("<table-segment type=\"1\"/>"))) << merged->toStdString();
        if (Element(*merged, QStringLiteral("x")) != QLatin1String("gone")) {
            EXPECT_TRUE(merged->contains(QStringLiteral(">Stage<br/>left</text>"))) << merged->toStdString();
        }
    }
}

// Texts that are no keyed XML are not merged by parts.
TEST(PartMerge, TextThatDoesNotReadIsNotMergedByParts) {
    const auto keep = [](const TXmlPartClash&) { return true; };
    EXPECT_FALSE(MergeXmlParts(kBase, QStringLiteral("<group guid=\"R\"><table"), kBase, kBase, kGuidKeys, {}, keep));
    EXPECT_FALSE(MergeXmlParts(kBase, QStringLiteral("<group left=\"0\"/>"), kBase, kBase, kGuidKeys, {}, keep));
    EXPECT_FALSE(MergeXmlParts(kBase, Changed("guid=\"R\"", "guid=\"Q\""), kBase, kBase, kGuidKeys, {}, keep));
}

// Elements nested too deeply in any of the four versions (a hand-made kept copy, a hostile
// server), with or without keys: the merge does not run and nothing overflows; up to the bound
// a text reads.
TEST(PartMerge, AVersionNestedDeeperThanTheBoundIsNotMerged) {
    const auto nested = [](int levels, bool keyed) {
        QString text = QStringLiteral("<group guid=\"R\">");
        for (int i = 1; i < levels; ++i) text += keyed ? QStringLiteral("<g guid=\"k%1\">").arg(i) : QStringLiteral("<g>");
        for (int i = 1; i < levels; ++i) text += QStringLiteral("</g>");
        return text + QStringLiteral("</group>");
    };
    const auto keep = [](const TXmlPartClash&) { return true; };
    for (const bool keyed : {true, false})
        for (int which = 0; which < 4; ++which) {
            SCOPED_TRACE(testing::Message() << (keyed ? "keyed" : "unkeyed") << " elements in version " << which);
            QString versions[4] = {kBase, kBase, kBase, kBase};
            versions[which] = nested(30000, keyed);
            EXPECT_FALSE(MergeXmlParts(versions[0], versions[1], versions[2], versions[3], kGuidKeys, {}, keep));
        }
    const TXmlPartKeys shallow{QStringLiteral("guid"), {}, 4};
    for (const bool keyed : {true, false}) {
        EXPECT_TRUE(ReadXmlParts(nested(4, keyed), shallow)) << keyed;
        EXPECT_FALSE(ReadXmlParts(nested(5, keyed), shallow)) << keyed;
    }
    // At the bound, a chain that both sides changed at its foot merges down to it.
    const QString chain = nested(kGuidKeys.MaxDepth, true);
    const QString foot = QStringLiteral("<g guid=\"k%1\">").arg(kGuidKeys.MaxDepth - 1);
    const std::optional<QString> merged =
        MergeXmlParts(chain, QString(chain).replace(foot, QStringLiteral("<g guid=\"k%1\" a=\"1\">").arg(kGuidKeys.MaxDepth - 1)), chain,
                      QString(chain).replace(foot, QStringLiteral("<g guid=\"k%1\" b=\"2\">").arg(kGuidKeys.MaxDepth - 1)), kGuidKeys,
                      {}, keep);
    ASSERT_TRUE(merged.has_value());
    EXPECT_EQ(Element(*merged, QStringLiteral("k%1").arg(kGuidKeys.MaxDepth - 1)),
              QStringLiteral("guid=k%1 a=1 b=2").arg(kGuidKeys.MaxDepth - 1));
}

// A text that holds one key twice, in any spelling of it, is not merged by parts: the merge
// would hold the element twice.
TEST(PartMerge, AKeyHeldTwiceIsNotMergedByParts) {
    const auto keep = [](const TXmlPartClash&) { return true; };
    const QString twice = Changed("<seat guid=\"S2\"", "<seat guid=\" s1 \"");
    EXPECT_FALSE(MergeXmlParts(kBase, twice, kBase, kBase, kGuidKeys, {}, keep));
    EXPECT_FALSE(MergeXmlParts(twice, kBase, kBase, kBase, kGuidKeys, {}, keep));
}

} // namespace
} // namespace qv
