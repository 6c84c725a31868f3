// The event plan templates: their description, the form markup and the report markup the two
// generators write from them, and templates that are broken, foreign or huge.

#include "common/recording_log_sink.h"
#include "common/test_support.h"
#include "eventdata/event_plan.h"
#include "eventdata/generic_data_set.h"
#include "foundation/comma_text.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace qv {
namespace {

// Three columns of their own, so that the shipped settings do not matter.
const QString kColumns = QStringLiteral(
    "<form-columns><form-column x=\"10\" width=\"150\"/><form-column x=\"170\" width=\"200\"/>"
    "<form-column x=\"380\" width=\"90\"/></form-columns>");

// Wraps a body in a complete template with the three columns above, whose x values 10, 170 and 380
// and widths 150, 200 and 90 are the numbers expected in the tests. The body goes in unchanged, so
// its special characters must already be escaped.
QString Template(const QString& body) {
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><plan-items description=\"Test\">") + kColumns +
           body + QStringLiteral("</plan-items>");
}

// Whether the markup, inside one root element, is well-formed XML.
bool WellFormed(const QString& markup) {
    // The generators write fragments with several elements or text at the top level, which the
    // reader would reject without a root around them. After an error atEnd() is true as well, so
    // the loop ends either way and hasError() has to tell the two apart.
    QXmlStreamReader xml(QStringLiteral("<root>") + markup + QStringLiteral("</root>"));
    while (!xml.atEnd()) xml.readNext();
    return !xml.hasError();
}

// Empty lines are dropped so that pieces of markup that follow each other have neighbouring
// indexes. The tests rely on this when they look one line before or after a field.
QStringList Lines(const QString& text) {
    QStringList lines = text.split(u'\n');
    lines.removeAll(QString());
    return lines;
}

TEST(PlanFormGenerator, GroupIdsPrefixItemIdsInBothGenerators) {
    // A leading underscore stands for the group's id: _caterer in the group food becomes
    // food_caterer, while caterer stays as it is. The rule holds for update-field too, where _cake
    // becomes food_cake.
    const QString plan = Template(QStringLiteral(
        "<item-group id=\"food\" description=\"Food\"><line><item id=\"_caterer\" type=\"TEXT\"/>"
        "<item id=\"caterer\" type=\"TEXT\" update-field=\"_cake\"/></line></item-group>"));
    const QString form = TPlanFormGenerator().GenerateFormFromText(plan);
    EXPECT_TRUE(form.contains(QStringLiteral("id=\"food_caterer\"")));
    EXPECT_TRUE(form.contains(QStringLiteral("id=\"caterer\"")));
    EXPECT_TRUE(form.contains(QStringLiteral("update-field=\"food_cake\"")));
    EXPECT_TRUE(form.contains(QStringLiteral("<page id=\"food\" description=\"Food\" >")));
    // The report must form the same names as the form, behind the prefix EVENTPLAN., or it would
    // print other fields than those the user filled in.
    const QString report = TPlanReportGenerator().GenerateReportFromText(plan);
    EXPECT_TRUE(report.contains(QStringLiteral("field-name=\"EVENTPLAN.food_caterer\"")));
    EXPECT_TRUE(report.contains(QStringLiteral("field-name=\"EVENTPLAN.caterer\"")));
}

TEST(PlanFormGenerator, ColumnsPlaceItemsAndAnExtraItemHasNoPosition) {
    // The first line has one item more than there are columns, and the second begins with a hidden
    // item.
    const QString form = TPlanFormGenerator().GenerateFormFromText(Template(QStringLiteral(
        "<item-group id=\"g\"><line><item id=\"a\"/><item id=\"b\"/><item id=\"c\"/><item id=\"d\"/></line>"
        "<line><form-hidden><item id=\"hidden\"/></form-hidden><item id=\"e\"/></line></item-group>")));
    const QStringList lines = Lines(form);
    // Gives the index of the field's line, or -1 if there is none. The pattern ends in .* because
    // indexOf() with an expression wants the whole line to match.
    const auto fieldLine = [&](const char* id) { return lines.indexOf(QRegularExpression(QStringLiteral("<FIELD id=\"%1\".*").arg(QLatin1String(id)))); };
    // At least 1 and not 0, because the next check reads the line before the field.
    ASSERT_GE(fieldLine("c"), 1);
    EXPECT_EQ(lines.at(fieldLine("c") - 1), QStringLiteral("<POSITION x=\"380\"/>"));
    EXPECT_TRUE(lines.at(fieldLine("c")).contains(QStringLiteral("width=\"90\"")));
    // The fourth item of three columns.
    ASSERT_GE(fieldLine("d"), 1);
    EXPECT_FALSE(lines.at(fieldLine("d") - 1).startsWith(QStringLiteral("<POSITION")));
    // The width 100 belongs to none of the three columns; it is what an item gets when the columns
    // are used up.
    EXPECT_TRUE(lines.at(fieldLine("d")).contains(QStringLiteral("width=\"100\"")));
    // Hidden items are left out and take no column.
    EXPECT_FALSE(form.contains(QStringLiteral("hidden")));
    EXPECT_EQ(lines.at(fieldLine("e") - 1), QStringLiteral("<POSITION x=\"10\"/>"));
}

TEST(PlanFormGenerator, ExtraLabelLinesAreSpacedAndTheLineMakesRoomForThem) {
    const QString form = TPlanFormGenerator().GenerateFormFromText(Template(QStringLiteral(
        "<item-group id=\"g\"><line><item id=\"drinks\" type=\"TEXT\">Drinks<form-br/>and bar</item>"
        "<item id=\"done\" type=\"CHECK\">booked</item></line></item-group>")));
    const QStringList lines = Lines(form);
    const qsizetype field = lines.indexOf(QRegularExpression(QStringLiteral("<FIELD id=\"drinks\".*")));
    ASSERT_GE(field, 0);
    // Only the text up to the first form-br becomes the field's description; what follows is
    // written as separate lines after the field.
    EXPECT_TRUE(lines.at(field).contains(QStringLiteral("description=\"Drinks\"")));
    // The second label line starts at the item's x again and 16 lower. The same 16 is taken back
    // afterwards, so that the next item of the line stands level with the first.
    const QStringList expected{QStringLiteral("<POSITION x=\"10\"/>"), QStringLiteral("<VERT_SPACE amount=\"16\"/>"),
                               QStringLiteral("and bar"), QStringLiteral("<VERT_SPACE amount=\"-16\"/>")};
    EXPECT_EQ(lines.mid(field + 1, 4), expected);
    // A check box's label keeps its distance from the box.
    EXPECT_TRUE(form.contains(QStringLiteral("description=\" booked\"")));
    const qsizetype br = lines.indexOf(QStringLiteral("<br/>"));
    ASSERT_GE(br, 0);
    // Since the extra label line took its 16 back, the height is added once more after the line's
    // end; otherwise the next line would run into the label. Reading with value() gives an empty
    // string if nothing follows, so the check fails without leaving the list.
    EXPECT_EQ(lines.value(br + 1), QStringLiteral("<VERT_SPACE amount=\"16\"/>"));
}

TEST(PlanFormGenerator, MarkupCharactersStayText) {
    // Reading the template turns the entities into plain characters, so the generators have to
    // escape them again on writing. A bare & or < in the output would break the markup.
    const QString plan = Template(QStringLiteral(
        "<item-group id=\"g\" description=\"Food &amp; &lt;drinks&gt;\"><line><item-text>Bistro &amp; Co &lt;3</item-text>"
        "<item id=\"_a&amp;b\" type=\"TEXT\">Cake &quot;deluxe&quot;</item></line></item-group>"));
    const QString form = TPlanFormGenerator().GenerateFormFromText(plan);
    EXPECT_TRUE(WellFormed(form)) << form.toStdString();
    EXPECT_TRUE(form.contains(QStringLiteral("Bistro &amp; Co &lt;3")));
    TPlanReportGenerator report;
    // The placeholder %description% is replaced by the group's attribute. The tag's own markup
    // must pass unchanged while the inserted value is escaped.
    report.SetStartTag(QStringLiteral("item-group"), QStringLiteral("<ROW><CELL>%description%</CELL></ROW>"));
    const QString markup = report.GenerateReportFromText(plan);
    EXPECT_TRUE(WellFormed(markup)) << markup.toStdString();
    EXPECT_TRUE(markup.contains(QStringLiteral("Food &amp; &lt;drinks&gt;")));
}

TEST(PlanReportGenerator, CellsFollowTheItemKinds) {
    const QString plan = Template(QStringLiteral(
        "<item-group id=\"g\"><line><item id=\"_done\" type=\"CHECK\">booked</item></line>"
        "<line><item id=\"_flag\" type=\"CHECK\"/></line><line><item id=\"_cost\" type=\"AMOUNT\"/></line>"
        "<line><item id=\"_fee\" type=\"MONEY\"/></line></item-group>"));
    const QString report = TPlanReportGenerator().GenerateReportFromText(plan);
    struct Case {
        const char* id;
        int cells;
        const char* contains;
    };
    // A check box with a label is drawn as a picture beside its text, and one without a label as
    // an ordinary field. AMOUNT and MONEY hand their type on as the field's format.
    const Case cases[] = {
        {"g_done", 2, "<IMAGE image-name=\"unchecked.bmp\""},
        {"g_flag", 1, "<QV_FIELD field-name=\"EVENTPLAN.g_flag\"/><BR/>"},
        {"g_cost", 1, "<QV_FIELD format=\"AMOUNT\" field-name=\"EVENTPLAN.g_cost\"/>"},
        {"g_fee", 1, "<QV_FIELD format=\"MONEY\" field-name=\"EVENTPLAN.g_fee\"/>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_TRUE(report.contains(QString::fromLatin1(c.contains)));
    }
    // The labelled check box takes two cells, one for the picture and one for the text, and the
    // other three items take one each: 2 + 1 + 1 + 1.
    EXPECT_EQ(report.count(QStringLiteral("<CELL>")), 5);
    EXPECT_TRUE(report.contains(QStringLiteral("<CELL>booked</CELL>")));
    EXPECT_TRUE(WellFormed(report));
}

TEST(PlanFormGenerator, NoPlanGivesNothing) {
    // An empty name, the word none in several letter cases and a file that does not exist all end
    // in an empty result, without an exception.
    for (const char* name : {"", "None", "NONE", "none", "no_such_plan.plan"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(TPlanFormGenerator().GenerateForm(QString::fromLatin1(name)), QString());
    }
    EXPECT_EQ(TPlanReportGenerator().GenerateReport(QStringLiteral("no_such_plan.plan")), QString());
}

TEST(PlanFormGenerator, BrokenForeignAndHugeTemplates) {
    test::TRecordingSink sink;
    // The sink is a local object registered for the whole program, so the last line of the test
    // must take it away again. The checks in between are all EXPECT, as a failing ASSERT would
    // leave the test before that line.
    TQVLogger::SetLogSink(&sink);
    // Not well-formed: what came before the fault, and a line in the log.
    const QString broken = TPlanFormGenerator().GenerateFormFromText(
        QStringLiteral("<plan-items><item-group id=\"g\"><line><item id=\"a\"/></line><line><item id=\"b\">"));
    // Item a was closed before the text breaks off and is kept. Item b is still open at that
    // point, so no field is written for it.
    EXPECT_TRUE(broken.contains(QStringLiteral("<FIELD id=\"a\"")));
    EXPECT_FALSE(broken.contains(QStringLiteral("id=\"b\"")));
    EXPECT_EQ(sink.Lines.size(), 1);
    // Without "plan-items": no pages around the fields, nothing lost.
    const QString bare = TPlanFormGenerator().GenerateFormFromText(QStringLiteral("<items><line><item id=\"a\"/></line></items>"));
    EXPECT_FALSE(bare.contains(QStringLiteral("<form-pages>")));
    EXPECT_TRUE(bare.contains(QStringLiteral("<FIELD id=\"a\"")));
    // Windows-1252 bytes without the UTF-8 declaration; with it, UTF-8.
    EXPECT_EQ(DecodePlanTemplate(QByteArray("<plan-items description=\"M\xfc" "ller \x80\"/>")),
              QStringLiteral("<plan-items description=\"Müller €\"/>"));
    // Here ü is two bytes. Without regard to the declaration they would be read as two separate
    // characters.
    EXPECT_EQ(DecodePlanTemplate(QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>M\xc3\xbc" "ller</a>")),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>Müller</a>"));
    // 10,000 items.
    QString many = QStringLiteral("<plan-items><item-group id=\"g\">");
    for (int i = 0; i < 10000; ++i) many += QStringLiteral("<line><item id=\"_i%1\">Item %1</item></line>").arg(i);
    many += QStringLiteral("</item-group></plan-items>");
    const QString form = TPlanFormGenerator().GenerateFormFromText(many);
    // Each item has its own line and id and must give exactly one field, so a lost or doubled item
    // shows up in the count.
    EXPECT_EQ(form.count(QStringLiteral("<FIELD ")), 10000);
    TQVLogger::SetLogSink(nullptr);
}

TEST(PlanTemplates, DescriptionsAndTheShippedTemplates) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString good = dir.filePath(QStringLiteral("a.plan"));
    test::WriteFile(good, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><x><plan-items description=\"First\"/>"
                          "<plan-items description=\"Hochzeit &amp; Fest\"/></x>");
    // Of the two plan-items elements the later one decides, and its entity comes back as a plain
    // &.
    EXPECT_EQ(GetPlanDescription(good), QStringLiteral("Hochzeit & Fest"));
    const QString latin = dir.filePath(QStringLiteral("b.plan"));
    // The literal is split after \xdf because the e that follows is a hex digit and would be taken
    // into the escape.
    test::WriteFile(latin, "<plan-items description=\"Gr\xfc\xdf" "e\"/>");
    EXPECT_EQ(GetPlanDescription(latin), QStringLiteral("Grüße"));
    const QString broken = dir.filePath(QStringLiteral("c.plan"));
    // The description is complete before the fault, yet the file must give none. This is stricter
    // than generating a form, which keeps what came before the fault.
    test::WriteFile(broken, "<plan-items description=\"x\"><");
    for (const QString& none : {broken, dir.filePath(QStringLiteral("missing.plan")), dir.path()})
        EXPECT_EQ(GetPlanDescription(none), QString()) << none.toStdString();

    // The shipped templates, with their descriptions, and a form with pages from each.
    const QByteArray program = qgetenv("QUORVEL_PROGRAM_DIR");
    // Points the program directory at the source tree, where the scans and generators below find
    // the shipped templates. The previous value was read first and is put back at the end, so that
    // later tests in the same process are not affected.
    qputenv("QUORVEL_PROGRAM_DIR", QFile::encodeName(test::SourceDir()));
    TGenericDataSet data;
    ScanForPlans(data);
    ScanForBudgets(data);
    // Each entry is the file name, a bar and the description. Whole lists are compared, so the
    // order and the number of templates count too.
    EXPECT_EQ(CommaTextToList(data.GetField(QStringLiteral("SYS_AVAILABLE_PLANS"))),
              QStringList({QStringLiteral("wedding_DE.plan|Hochzeitsplan"), QStringLiteral("wedding_EN.plan|Wedding plan")}));
    EXPECT_EQ(CommaTextToList(data.GetField(QStringLiteral("SYS_AVAILABLE_BUDGETS"))),
              QStringList({QStringLiteral("budget_DE.budget|Hochzeitsbudget"), QStringLiteral("budget_EN.budget|Wedding budget")}));
    // Budget templates go through the same two generators as plans, so both kinds have to give
    // well-formed markup.
    for (const char* name : {"wedding_EN.plan", "wedding_DE.plan", "budget_EN.budget", "budget_DE.budget"}) {
        SCOPED_TRACE(name);
        const QString form = TPlanFormGenerator().GenerateForm(QString::fromLatin1(name));
        EXPECT_TRUE(form.contains(QStringLiteral("<page ")));
        EXPECT_TRUE(WellFormed(form));
        EXPECT_TRUE(WellFormed(TPlanReportGenerator().GenerateReport(QString::fromLatin1(name))));
    }
    qputenv("QUORVEL_PROGRAM_DIR", program);
}

} // namespace
} // namespace qv
