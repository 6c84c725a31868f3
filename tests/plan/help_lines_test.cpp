/*
 * Checks how help lines and named print areas are read from XML attributes, written back and, for
 * areas, moved by their handles. Attrs feeds hand-made attributes to the readers, and Written
 * catches what a writer puts out, so the text can be compared exactly or read again. Help lines
 * have two forms, a room form with plain numbers and a card form with millimetres, which treat bad
 * positions differently. The tests share no objects, but one changes the process-wide default
 * locale and has to put it back.
 */
#include <gtest/gtest.h>

#include "foundation/errors.h"
#include "plan/help_lines.h"

#include <QBuffer>
#include <QLocale>

using namespace qv;

namespace {

QXmlStreamAttributes Attrs(std::initializer_list<std::pair<const char*, const char*>> list) {
    QXmlStreamAttributes a;
    for (const auto& [k, v] : list)
        a.append(QString::fromUtf8(k), QString::fromUtf8(v));
    return a;
}

// Takes any callable that accepts a QIODevice, so one helper serves every writer here.
template <typename T> QByteArray Written(const T& writer) {
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    writer(buf);
    return buf.data();
}

} // namespace

// An unknown type word such as "diagonal" still gives a horizontal line, but an empty one adds
// nothing. A negative, empty or non-numeric position adds nothing either.
TEST(HelpLines, RoomFormReadsBothSeparatorsAndTheTypeWord) {
    struct Case {
        const char* type;
        const char* position;
        bool added;
        THelpLineType expectType;
        float expectPos;
    } cases[] = {
        {"horizontal", "120", true, hlHorz, 120},  {"vertical", "12,5", true, hlVert, 12.5f},
        {"VERTICAL", "12.5", true, hlVert, 12.5f}, {"diagonal", "3", true, hlHorz, 3},
        {"vertical", "-1", false, hlHorz, 0},      {"vertical", "abc", false, hlHorz, 0},
        {"vertical", "", false, hlHorz, 0},        {"", "5", false, hlHorz, 0},
    };
    for (const Case& c : cases) {
        THelpLines lines;
        lines.AddHelpLineFromRoomXML(Attrs({{"type", c.type}, {"position", c.position}}));
        SCOPED_TRACE(std::string(c.type) + " " + c.position);
        ASSERT_EQ(lines.Count(), c.added ? 1 : 0);
        // Without a line, Items(0) below would be out of range.
        if (!c.added) continue;
        EXPECT_EQ(lines.Items(0).HelpLineType, c.expectType);
        EXPECT_FLOAT_EQ(lines.Items(0).Position, c.expectPos);
    }
}

TEST(HelpLines, RoomFormWritesPointDecimalsWhateverTheLocaleAndReadsBack) {
    // Keeps the default locale for restoring. German writes decimals with a comma, so a writer
    // that followed the locale would give 12,5.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    THelpLines lines;
    lines.AddHelpLine(hlHorz, 120);
    lines.AddHelpLine(hlVert, 12.5f);
    lines.AddHelpLine(hlVert, 0.1f);
    const QByteArray out = Written([&](QIODevice& d) { lines.WriteRoomXML(d); });
    QLocale::setDefault(saved);
    EXPECT_EQ(out, "<help-line type=\"horizontal\" position=\"120\" />\r\n"
                   "<help-line type=\"vertical\" position=\"12.5\" />\r\n"
                   "<help-line type=\"vertical\" position=\"0.1\" />\r\n");
    THelpLines back;
    back.AddHelpLineFromRoomXML(Attrs({{"type", "vertical"}, {"position", "0.1"}}));
    // Compared exactly: the short text 0.1 must give back the same float.
    EXPECT_EQ(back.Items(0).Position, 0.1f);
}

// A position without a unit still adds a line, but at 0, and 1cm is converted to 10.
TEST(HelpLines, CardFormUsesMillimetres) {
    THelpLines lines;
    lines.AddHelpLineFromXML(Attrs({{"type", "vertical"}, {"position", "25mm"}}));
    lines.AddHelpLineFromXML(Attrs({{"type", "vertical"}, {"position", "25"}}));
    lines.AddHelpLineFromXML(Attrs({{"type", "horizontal"}, {"position", "1cm"}}));
    ASSERT_EQ(lines.Count(), 3);
    EXPECT_FLOAT_EQ(lines.Items(0).Position, 25);
    EXPECT_FLOAT_EQ(lines.Items(1).Position, 0);
    EXPECT_FLOAT_EQ(lines.Items(2).Position, 10);
    THelpLines one;
    one.AddHelpLine(hlVert, 12.5f);
    EXPECT_EQ(Written([&](QIODevice& d) { one.WriteXML(d); }),
              "<help-line type=\"vertical\" position=\"12.50mm\" />\r\n");
    // Valid indexes end at Count() - 1, here 2.
    EXPECT_THROW(lines.Items(3), ERangeError);
}

TEST(PrintAreas, FindByNameIgnoringCaseFirstWins) {
    TPrintAreas areas(nullptr);
    areas.AddPrintArea("Stage", {1, 2, 3, 4});
    areas.AddPrintArea("stage", {5, 6, 7, 8});
    ASSERT_NE(areas.GetByName("STAGE"), nullptr);
    EXPECT_EQ(areas.GetByName("STAGE")->FAreaRect, (TGPRect{1, 2, 3, 4}));
    EXPECT_EQ(areas.GetByName("Bar"), nullptr);
    EXPECT_EQ(areas.ERoom(), nullptr);
    EXPECT_THROW(areas.GetItems(2), ERangeError);
    EXPECT_THROW(areas.GetItems(-1), ERangeError);
}

// Moving an edge keeps the opposite one in place. The area spans 100 to 300 across, so left at 120
// leaves a width of 300 - 120 = 180, and left at 400 gives -100, which is kept as a negative
// width. Halves round to the even number: bottom at 251.5 becomes 252, so the height is 152.
TEST(PrintAreas, HandlesMoveOneEdgeOrTheWholeArea) {
    struct Case {
        TPrintAreaHandle pah;
        TGPPointF pt;
        TGPRect expect;
    } cases[] = {
        {pahRight, {250.5f, 0}, {100, 100, 150, 50}}, // 250.5 rounds to the even 250
        {pahIcon, {10, 20}, {10, 20, 200, 50}},
        {pahLeft, {120, 0}, {120, 100, 180, 50}},
        {pahTop, {0, 90}, {100, 90, 200, 60}},
        {pahBottom, {0, 251.5f}, {100, 100, 200, 152}},
        {pahLeft, {400, 0}, {400, 100, -100, 50}}, // crossing the right edge
    };
    for (const Case& c : cases) {
        TPrintAreaItem item{{100, 100, 200, 50}, "A"};
        item.SetPrintAreaPos(c.pah, c.pt);
        EXPECT_EQ(item.FAreaRect, c.expect) << int(c.pah);
    }
}

TEST(PrintAreas, XmlEscapesTheNameAndReadsBack) {
    TPrintAreas areas(nullptr);
    areas.AddPrintArea("Say \"cheese\" & <go>", {1, -2, 30, 40});
    const QByteArray out = Written([&](QIODevice& d) { areas.WriteXML(d); });
    EXPECT_EQ(out, "<printarea name=\"Say &quot;cheese&quot; &amp; &lt;go&gt;\" left=\"1\" "
                   "top=\"-2\" width=\"30\" height=\"40\" />\r\n");
    QXmlStreamReader reader(out);
    reader.readNextStartElement();
    TPrintAreas back(nullptr);
    back.AddPrintAreaFromXML(reader.attributes());
    // What is left out reads as 0; a value that is no number refuses the area.
    back.AddPrintAreaFromXML(Attrs({{"name", "x"}, {"width", "7"}}));
    EXPECT_THROW(back.AddPrintAreaFromXML(Attrs({{"name", "y"}, {"left", "abc"}, {"width", "7"}})), EConvertError);
    // The refused area y left nothing behind.
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.GetItems(0), areas.GetItems(0));
    EXPECT_EQ(back.GetItems(1).FAreaRect, (TGPRect{0, 0, 7, 0}));
}
