// The template language: parsing, values, control commands and the commands that print.

#include "report_fixture.h"

#include "common/recording_log_sink.h"
#include "foundation/date_time.h"
#include "foundation/logger.h"
#include "reports/report_barcode.h"
#include "reports/report_sources.h"
#include "reports/report_values.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QXmlStreamReader>

#include <zint.h>

#include <memory>
#include <vector>

using namespace qv;
using namespace qv::report;
using namespace qv::test;

namespace {


} // namespace

TEST(ReportTemplate, PageStyleAndFieldGiveTheStreamAndTheGeometry) {
    TReportFixture f;
    auto doc = f.Parse(QStringLiteral(
        "<QV_REPORT> <PAGE_STYLE page-width=\"210mm\" body-margin-left=\"20mm\"/> "
        "<QV_FIELD field-name=\"EVENTDATA.EVT_TITLE\" append-space=\"true\"/></QV_REPORT>"));
    qv::TRecordingSink sink;
    doc->Execute(sink);
    EXPECT_EQ(sink.Lines(), L({"start QV_REPORT", "start PAGE_STYLE", "body_margin_left \"20mm\"",
                               "page_width \"210mm\"", "end PAGE_STYLE", "text \"Gala \"",
                               "end QV_REPORT"}));
    EXPECT_FLOAT_EQ(doc->FPageWidth, 210);
    EXPECT_FLOAT_EQ(doc->FBodyMarginLeft, 20);
    EXPECT_FLOAT_EQ(doc->FPageHeight, 0);
}

TEST(ReportTemplate, ParserKeepsOnlyTheReportAndItsVisibleText) {
    TReportFixture f;
    // Not a report: nothing.
    EXPECT_TRUE(f.Run(QStringLiteral("<REPORT><QV_FIELD field-name=\"EVENTDATA.EVT_TITLE\"/></REPORT>"))
                    .isEmpty());
    // Blank-only text is dropped, other text kept with its blanks; attributes in alphabetical
    // order with "-" turned to "_"; element names as written.
    EXPECT_EQ(f.Run(QStringLiteral("<QV_REPORT>\n  \t<Para z-b=\"1\" A-a=\"2\" m=\"3\"> x </Para>\n"
                                   "</QV_REPORT>")),
              L({"start QV_REPORT", "start Para", "A_a \"2\"", "m \"3\"", "z_b \"1\"", "text \" x \"",
                 "end Para", "end QV_REPORT"}));
    // A report inside the report is a container; after the report's end its element stays
    // the one that takes what follows.
    EXPECT_EQ(f.Run(QStringLiteral("<x>a<QV_REPORT><b><QV_REPORT>1</QV_REPORT></b>2</QV_REPORT>3</x>")),
              L({"start QV_REPORT", "start b", "text \"1\"", "end b", "text \"2\"", "text \"3\"",
                 "end QV_REPORT"}));
}

TEST(ReportTemplate, ValuesByTheirFirstCharacter) {
    TReportFixture f;
    f.Report.FReportData->SetField(QStringLiteral("F"), QStringLiteral("a,b,c"));
    f.Report.FReportData->SetField(QStringLiteral("TWO"), QStringLiteral("2"));
    f.Report.FReportData->SetField(QStringLiteral("KEY"), QStringLiteral("COUNT"));
    auto doc = f.Parse(QStringLiteral("<QV_REPORT/>"));
    const struct {
        const char* text;
        const char* value;
    } cases[] = {
        {"@F[2]", "b"},
        {"@F[0]", ""},
        {"@F[4]", ""},
        {"@F[@TWO]", "b"},
        {"@F", "a,b,c"},
        {"@reportdata.F", "a,b,c"},
        {"@REPORTDATA.F", "a,b,c"},
        {"=count(F)", "3"},
        {"=count(REPORTDATA.F)", "3"},
        {"=concat('x',@TWO)", "x2"},
        {"=concat(@TWO)", "ERROR: =concat(@TWO)"},
        {"=unknown(F)", ""},
        {"#F", "#F"},
        {"'quoted'", "quoted"},
        {"plain", "plain"},
        {"$COUNT", "Count"},
        {"$@KEY", "Count"},
        {"$NO_SUCH_KEY", "NO_SUCH_KEY"},
        {"@EVENTDATA.EVT_TITLE", "Gala"},
        {"@NOSUCHSET.FIELD", ""},
        {"@EVENTDATA.NO_SUCH_FIELD", ""},
        {"@GUESTDATA.FIRSTNAME", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EvaluateValue(doc.get(), QString::fromUtf8(c.text)), QString::fromUtf8(c.value))
            << c.text;
}

TEST(ReportTemplate, GuestDataInsideAndOutsideTheGuestLoop) {
    TReportFixture f;
    f.AddGuest({{"FIRSTNAME", "Ann"}});
    f.AddGuest({{"FIRSTNAME", "Bob"}});
    EXPECT_EQ(f.RunBody(QStringLiteral(
                  "<for-each select=\"guest\"><QV_FIELD field-name=\"GUESTDATA.FIRSTNAME\"/></for-each>"
                  "<QV_FIELD field-name=\"GUESTDATA.FIRSTNAME\"/>")),
              L({"text \"Ann\"", "text \"Bob\""}));
}

TEST(ReportTemplate, LoopsConditionsAndVariables) {
    TReportFixture f;
    const struct {
        const char* body;
        std::initializer_list<const char*> stream;
    } cases[] = {
        // Counting down; an increment of 0 runs nothing.
        {"<for var=\"I\" start=\"3\" end=\"1\" increment=\"-1\"><QV_FIELD field-name=\"I\"/></for>"
         "<for var=\"J\" start=\"1\" end=\"3\" increment=\"0\">x</for>",
         {"text \"3\"", "text \"2\"", "text \"1\""}},
        // A select without break runs every matching case; break ends the select.
        {"<select value=\"a\"><case value=\"a\">1</case><case value=\"b\">2</case>"
         "<case value=\"a\">3</case></select>"
         "<select value=\"a\"><case value=\"a\">4<break/>5</case><case value=\"a\">6</case></select>"
         "<select value=\"A\"><case value=\"a\">7</case></select>",
         {"text \"1\"", "text \"3\"", "text \"4\""}},
        // continue inside an if inside a for skips the rest of that iteration only.
        {"<for var=\"I\" start=\"1\" end=\"3\"><if select=\"@I\" value=\"2\"><continue/></if>"
         "<QV_FIELD field-name=\"I\"/></for>",
         {"text \"1\"", "text \"3\""}},
        // break ends the for.
        {"<for var=\"I\" start=\"1\" end=\"9\"><QV_FIELD field-name=\"I\"/>"
         "<if select=\"@I\" value=\"2\"><break/></if></for>",
         {"text \"1\"", "text \"2\""}},
        // if compares without case; only the exact word "not" inverts.
        {"<if select=\"abc\" value=\"ABC\">eq</if><if select=\"a\" value=\"b\" operator=\"not\">ne</if>"
         "<if select=\"a\" value=\"b\" operator=\"NOT\">never</if>",
         {"text \"eq\"", "text \"ne\""}},
        // set and add with four-decimal arithmetic.
        {"<set var=\"S\" value=\"0.1\"/><add var=\"S\" value=\"0.2\"/><QV_FIELD field-name=\"S\"/>"
         "<set var=\"LOCAL.T\" value=\"'x y'\"/><QV_FIELD field-name=\"LOCAL.T\"/>",
         {"text \"0.3\"", "text \"x y\""}},
        // Elements without children run nothing; a childless for still writes its variable.
        {"<for var=\"K\" start=\"1\" end=\"4\"/><QV_FIELD field-name=\"K\"/><if select=\"a\" value=\"a\"/>",
         {"text \"4\""}},
    };
    for (const auto& c : cases) EXPECT_EQ(f.RunBody(QString::fromUtf8(c.body)), L(c.stream)) << c.body;
}

TEST(ReportTemplate, FieldsTranslateAndFormat) {
    TReportFixture f;
    f.Report.FReportData->SetField(QStringLiteral("K"), QStringLiteral("COUNT"));
    f.Report.FReportData->SetField(QStringLiteral("E"), QString());
    const QStringList lines = f.RunBody(QStringLiteral(
        "<QV_FIELD field-name=\"K\" translate=\"true\"/><QV_FIELD field-name=\"E\" append-space=\"true\"/>"
        "<QV_FIELD field-name=\"K\" translate=\"maybe\"/>"));
    EXPECT_EQ(lines, L({"text \"Count\"", "text \"COUNT\""}));
}

TEST(ReportTemplate, ExpandPrintsPagePlaceholdersInAnyCase) {
    TReportFixture f;
    f.Report.FReportData->SetField(QStringLiteral("RPT_NAME"), QStringLiteral("Seating"));
    EXPECT_EQ(f.RunBody(QStringLiteral(
                  "<QV_EXPAND value=\"Page {PAGE} of {pageCount} - {eventtitle}/{reporttitle} {other} end\"/>"
                  "<QV_EXPAND value=\"open { brace\"/><QV_EXPAND value=\"{nextpage}\"/>")),
              L({"text \"Page \"", "start pagefunc", "type \"#\"", "end pagefunc", "text \" of \"",
                 "start pagefunc", "type \"#t\"", "end pagefunc", "text \" - \"", "text \"Gala\"",
                 "text \"/\"", "text \"Seating\"", "text \" \"", "text \"{other}\"", "text \" end\"",
                 "text \"open { brace\"", "start pagefunc", "type \"#+\"", "end pagefunc"}));
}

// The date of a footer is written as the program's language writes it, whatever the system's
// locale, with the year in full ("13.12.2026" in German also under LANG=C.UTF-8).
TEST(ReportTemplate, ExpandWritesTheDateInTheProgramsLanguage) {
    TReportFixture f;
    const struct {
        const char* language;
        QLocale locale;
    } cases[] = {{"DE", QLocale(QLocale::German)}, {"EN", QLocale(QLocale::English)}};
    for (const auto& c : cases) {
        SetLanguage(QLatin1String(c.language));
        const QStringList lines = f.RunBody(QStringLiteral("<QV_EXPAND value=\"{date}\"/>"));
        const QString expected = c.locale.toString(QDate::currentDate(), ShortDateFormat(c.locale));
        EXPECT_EQ(lines, QStringList{QStringLiteral("text \"%1\"").arg(expected)}) << c.language;
    }
    SetLanguage(QStringLiteral("EN"));
    EXPECT_EQ(DateToShortText(TDateTime::FromQDateTime(QDateTime(QDate(2026, 12, 13), QTime(9, 5)))),
              QStringLiteral("12/13/2026"));
}

TEST(ReportTemplate, CollectedXmlStaysWellFormed) {
    TReportFixture f;
    const QStringList lines = f.RunBody(QStringLiteral(
        "<QV_XML><B title=\"a &amp; &quot;b&quot; &lt;c&gt;\">x &lt; y &amp; z<QV_XML>in</QV_XML></B></QV_XML>"));
    ASSERT_EQ(lines.size(), 1);
    ASSERT_TRUE(lines[0].startsWith(QLatin1String("xml ")));
    QString markup = lines[0].mid(5, lines[0].size() - 6);
    markup.replace(QLatin1String("\\\""), QLatin1String("\"")).replace(QLatin1String("\\n"), QLatin1String("\n"));
    QXmlStreamReader reader(markup);
    QString title, text;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == u"B")
            title = reader.attributes().value(QLatin1String("title")).toString();
        if (reader.isCharacters() && !reader.isWhitespace()) text += reader.text();
    }
    EXPECT_FALSE(reader.hasError()) << markup.toStdString();
    EXPECT_EQ(title, QStringLiteral("a & \"b\" <c>"));
    EXPECT_EQ(text.simplified(), QStringLiteral("x < y & z in"));

    // A picture's "xlink:href" keeps its namespace, declared on the drawing or outside it.
    for (const char* body :
         {"<QV_XML><svg xmlns:xlink=\"http://www.w3.org/1999/xlink\"><g><image xlink:href=\"EXT:rose.png\"/></g></svg></QV_XML>",
          "<BLOCK xmlns:xlink=\"http://www.w3.org/1999/xlink\"><QV_XML><svg><image xlink:href=\"EXT:rose.png\"/></svg></QV_XML></BLOCK>"}) {
        SCOPED_TRACE(body);
        QString picture;
        for (const QString& line : f.RunBody(QLatin1String(body))) {
            if (!line.startsWith(QLatin1String("xml "))) continue;
            QString svg = line.mid(5, line.size() - 6);
            svg.replace(QLatin1String("\\\""), QLatin1String("\"")).replace(QLatin1String("\\n"), QLatin1String("\n"));
            QXmlStreamReader drawing(svg);
            while (!drawing.atEnd())
                if (drawing.readNext() == QXmlStreamReader::StartElement && drawing.name() == u"image")
                    picture = drawing.attributes().value(QStringLiteral("http://www.w3.org/1999/xlink"), QStringLiteral("href")).toString();
            EXPECT_FALSE(drawing.hasError()) << drawing.errorString().toStdString() << ": " << svg.toStdString();
        }
        EXPECT_EQ(picture, QStringLiteral("EXT:rose.png"));
    }
}

// A refused template is told in the program's language, its place included.
TEST(ReportTemplate, RefusalsSpeakTheProgramsLanguage) {
    TReportFixture f;
    SetLanguage(QStringLiteral("DE"));
    QString message;
    try {
        f.Parse(QStringLiteral("<QV_REPORT>\n<a></b></QV_REPORT>"));
    } catch (const EReportTemplateError& e) {
        message = e.Message();
    }
    // A ticket code setting nested too deep: the reason is German as well.
    f.AddGuest({{"FIRSTNAME", "Ann"}});
    QString deep;
    for (int i = 0; i < 300; ++i) deep += QStringLiteral("{{#a}}");
    f.Report.FReportData->SetField(QStringLiteral("TCK_BARCODE_DATA"), deep);
    QString ticketCode;
    try {
        f.RunBody(QStringLiteral("<for-each select=\"GUEST\"><QV_BARCODE/></for-each>"));
    } catch (const EReportTemplateError& e) {
        ticketCode = e.Message();
    }
    SetLanguage(QStringLiteral("EN"));
    EXPECT_TRUE(message.startsWith(QLatin1String("test.xml (Zeile 2, Spalte "))) << message.toStdString();
    EXPECT_TRUE(ticketCode.contains(QLatin1String("die Einstellung des Ticket-Codes ist nicht verwendbar: "
                                                  "Abschnitte sind tiefer als 256 Ebenen verschachtelt")))
        << ticketCode.toStdString();
}

TEST(ReportTemplate, BadTemplatesAreRefusedWithTheirPlace) {
    TReportFixture f;
    QString deep = QStringLiteral("<QV_REPORT>");
    for (int i = 0; i < MaxTemplateDepth; ++i) deep += QLatin1String("<a>");
    const QString longAttr =
        QStringLiteral("<QV_REPORT>\n<a b=\"%1\"/></QV_REPORT>").arg(QString(MaxTemplateTextLength + 1, u'x'));
    const struct {
        QString text;
        qint64 line;
    } cases[] = {
        {QStringLiteral("<QV_REPORT>\n<a></b></QV_REPORT>"), 2},
        {QStringLiteral("<QV_REPORT>\n\n<a x='1' x='2'/></QV_REPORT>"), 3},
        {deep, 1},
        {longAttr, 2},
    };
    for (const auto& c : cases) {
        try {
            f.Parse(c.text);
            ADD_FAILURE() << "accepted: " << c.text.left(60).toStdString();
        } catch (const EReportTemplateError& e) {
            EXPECT_EQ(e.FileName, QStringLiteral("test.xml"));
            EXPECT_EQ(e.Line, c.line) << e.Message().toStdString();
            EXPECT_GT(e.Column, 0);
            EXPECT_TRUE(e.Message().startsWith(QLatin1String("test.xml (line "))) << e.Message().toStdString();
        }
    }
    // A file beyond the size limit is not read at all.
    QTemporaryDir dir;
    const QString huge = dir.filePath(QStringLiteral("huge.xml"));
    WriteFile(huge, "<QV_REPORT><a b=\"" + QByteArray(MaxTemplateFileSize, 'x') + "\"/></QV_REPORT>");
    EXPECT_THROW(TQV_Document(&f.Report, huge), EInOutError);
    // Just inside the depth limit is fine.
    QString ok = QStringLiteral("<QV_REPORT>");
    for (int i = 0; i < MaxTemplateDepth - 1; ++i) ok += QLatin1String("<a>");
    for (int i = 0; i < MaxTemplateDepth - 1; ++i) ok += QLatin1String("</a>");
    ok += QLatin1String("</QV_REPORT>");
    EXPECT_EQ(f.Run(ok).size(), 2 * MaxTemplateDepth);
}

TEST(ReportTemplate, HostileLoopsAndValuesAreBounded) {
    TReportFixture f;
    qv::test::TRecordingSink log;
    TQVLogger::SetLogSink(&log);
    // The inner loop of the first round used up the steps without reaching a record: the run
    // is cut, and says so instead of passing for the report.
    try {
        f.RunBody(QStringLiteral("<for var=\"I\" start=\"1\" end=\"1000000000\"><QV_FIELD field-name=\"I\"/>"
                                 "<for var=\"J\" start=\"1\" end=\"1000000000\"/></for>"));
        ADD_FAILURE() << "an endless loop passed for a report";
    } catch (const EReportCut& e) {
        EXPECT_TRUE(e.Message().startsWith(QLatin1String("The report was stopped before it was ready"))) << e.Message().toStdString();
    }
    // The loop variables were the run's own.
    EXPECT_TRUE(f.Setting("I").isEmpty());
    auto doc = f.Parse(QStringLiteral("<QV_REPORT/>"));
    EXPECT_EQ(EvaluateValue(doc.get(), QString(100000, u'$') + QLatin1String("COUNT")), QString());
    EXPECT_EQ(EvaluateValue(doc.get(), QString(MaxValueNesting, u'$') + QLatin1String("COUNT")),
              QStringLiteral("Count"));
    TQVLogger::SetLogSink(nullptr);
    EXPECT_TRUE(log.Lines.join(u'\n').contains(QLatin1String("steps"))) << log.Lines.join(u'\n').toStdString();
    EXPECT_TRUE(log.Lines.join(u'\n').contains(QLatin1String("nested deeper")));
}

// The step limit holds a run that goes on without reaching a further record, not a long run
// over many: every guest's 200,000 steps, 1.4 million in all, finish; 2 million steps for one
// guest are cut. Before, every run stopped after a million steps and the guests after it were
// left out without a word.
TEST(ReportTemplate, ARunOverTheRecordsFinishesAndOneWithoutProgressIsCut) {
    TReportFixture f;
    for (const char* name : {"Ada", "Bea", "Cem", "Dora", "Eli", "Fynn", "Gus"}) f.AddGuest({{"FIRSTNAME", name}});
    const QString body = QStringLiteral("<for-each select=\"GUEST\"><QV_FIELD field-name=\"GUESTDATA.FIRSTNAME\"/>"
                                        "<for var=\"I\" start=\"1\" end=\"%1\"/></for-each>");
    EXPECT_EQ(f.RunBody(body.arg(200000)),
              L({"text \"Ada\"", "text \"Bea\"", "text \"Cem\"", "text \"Dora\"", "text \"Eli\"", "text \"Fynn\"",
                 "text \"Gus\""}));
    EXPECT_THROW(f.RunBody(body.arg(2000000)), EReportCut);
}

TEST(ReportTemplate, IncludesLoadOnceAndRefuseRings) {
    TReportFixture f;
    QTemporaryDir forms;
    qputenv("QUORVEL_PROGRAM_DIR", QFile::encodeName(forms.path()));
    WriteFile(forms.filePath(QStringLiteral("config/forms/PART_EN.xml")),
              "<QV_REPORT><B>first</B></QV_REPORT>");
    WriteFile(forms.filePath(QStringLiteral("config/forms/RING1_EN.xml")),
              "<part>\n<include template=\"RING2\"/></part>");
    WriteFile(forms.filePath(QStringLiteral("config/forms/RING2_EN.xml")),
              "<part>\n\n <include template=\"RING1\"/></part>");
    WriteFile(forms.filePath(QStringLiteral("config/forms/BAD_EN.xml")), "<part><B></part>");
    auto doc = f.Parse(QStringLiteral("<QV_REPORT><include template=\"PART\"/></QV_REPORT>"));
    qv::TRecordingSink first;
    doc->Execute(first);
    EXPECT_EQ(first.Lines(), L({"start QV_REPORT", "start include", "template \"PART\"", "start B",
                                "text \"first\"", "end B", "end include", "end QV_REPORT"}));
    // The file changes, the name does not: the loaded content stays.
    WriteFile(forms.filePath(QStringLiteral("config/forms/PART_EN.xml")), "<QV_REPORT>second</QV_REPORT>");
    qv::TRecordingSink second;
    doc->Execute(second);
    EXPECT_EQ(second.Lines(), first.Lines());

    auto ring = f.Parse(QStringLiteral("<QV_REPORT><include template=\"RING1\"/></QV_REPORT>"));
    qv::TRecordingSink sink;
    try {
        ring->Execute(sink);
        ADD_FAILURE() << "a ring of includes ran";
    } catch (const EReportTemplateError& e) {
        EXPECT_TRUE(e.FileName.endsWith(QLatin1String("RING2_EN.xml"))) << e.FileName.toStdString();
        EXPECT_EQ(e.Line, 3);
    }
    // A broken include raises and keeps nothing of the file.
    auto bad = f.Parse(QStringLiteral("<QV_REPORT><include template=\"BAD\"/></QV_REPORT>"));
    EXPECT_THROW(bad->Execute(sink), EReportTemplateError);
    EXPECT_TRUE(static_cast<TQV_DocCommand*>(bad->DocRoot()->FCommandList[0].get())->FCommandList.empty());
    // A missing include file raises the file error.
    auto missing = f.Parse(QStringLiteral("<QV_REPORT><include template=\"NONE\"/></QV_REPORT>"));
    EXPECT_THROW(missing->Execute(sink), EInOutError);
}

TEST(ReportTemplate, BarcodeOfAnUnseatedGuestHasNoSeatValues) {
    TReportFixture f;
    TQV_Guest* unseated = f.AddGuest({{"FIRSTNAME", "Ann"}});
    TQV_Group* room = f.AddRoom(QStringLiteral("Hall"));
    TQV_Guest* seated = f.AddGuest({{"FIRSTNAME", "Bob"}});
    f.AddSeat(f.AddTable(room, QStringLiteral("T1")), QStringLiteral("4"), seated);

    const auto a = BarcodeValues(*unseated);
    EXPECT_EQ(a.count(QStringLiteral("seatid")) + a.count(QStringLiteral("tableid")) +
                  a.count(QStringLiteral("seatnumber")),
              0u);
    EXPECT_EQ(a.at(QStringLiteral("firstname")), QStringLiteral("Ann"));
    EXPECT_EQ(a.at(QStringLiteral("guestid")).size(), 36);
    const auto b = BarcodeValues(*seated);
    EXPECT_EQ(b.at(QStringLiteral("tableid")), QStringLiteral("T1"));
    EXPECT_EQ(b.at(QStringLiteral("seatnumber")), QStringLiteral("4"));

    f.Report.FReportData->SetField(QStringLiteral("TCK_BARCODE_DATA"),
                                   QStringLiteral("{{firstname}}/{{tableid}}/{{seatnumber}}"));
    const QStringList lines = f.RunBody(QStringLiteral(
        "<for-each select=\"GUEST\"><QV_BARCODE width=\"100\"/></for-each><QV_BARCODE/>"));
    ASSERT_EQ(lines.size(), 2);
    for (const QString& line : lines) {
        EXPECT_TRUE(line.startsWith(QLatin1String("xml \"<BLOCK><svg "))) << line.left(40).toStdString();
        EXPECT_TRUE(line.endsWith(QLatin1String("</svg></BLOCK>\"")));
        EXPECT_TRUE(line.contains(QLatin1String("width=\\\"100\\\" height=\\\"300\\\"")));
    }
    // The template is kept: a later change of the setting does not reach it.
    TBarcodeTemplate t(QStringLiteral("{{firstname}}/{{tableid}}/{{seatnumber}}"));
    EXPECT_EQ(t.Render(a, false), QStringLiteral("Ann//"));
    EXPECT_EQ(t.Render(b, false), QStringLiteral("Bob/T1/4"));
}

// The printed code carries the guest's values as they are: a ticket is no HTML page.
TEST(ReportTemplate, BarcodeDataIsNotHtmlEscaped) {
    TReportFixture f;
    f.AddGuest({{"LASTNAME", "D'Amico & <Söhne>"}});
    f.Report.FReportData->SetField(QStringLiteral("TCK_BARCODE_DATA"), QStringLiteral("name={{lastname}}"));
    const QStringList lines =
        f.RunBody(QStringLiteral("<for-each select=\"GUEST\"><QV_BARCODE width=\"90\" height=\"90\"/></for-each>"));
    ASSERT_EQ(lines.size(), 1);
    QString svg = QRCodeSvg(QStringLiteral("name=D'Amico & <Söhne>"), 90, 90);
    ASSERT_FALSE(svg.isEmpty());
    EXPECT_TRUE(lines[0].contains(svg.replace(u'"', QLatin1String("\\\""))))
        << lines[0].left(120).toStdString();
}

// The depth counts sections as the template library reads tags: changed delimiters, triple
// braces and comments included.
TEST(ReportTemplate, MustacheSectionDepthFollowsTheTags) {
    const struct {
        const char* text;
        int depth;
    } cases[] = {
        {"plain {{name}} {{{raw}}} {{! #not a section }}", 0},
        {"{{#a}}{{^b}}{{/b}}{{/a}}{{#c}}{{/c}}", 2},
        {"{{ # a }}{{ #b}}x{{/b}}{{/a}}", 2},
        {"{{#a}}{{/a}}{{/a}}{{#b}}{{#c}}", 1},                         // the library stops at a stray end
        {"{{=<% %>=}}<%#a%><%#b%>{{#c}}<%={{ }}=%>{{#d}}", 3},           // new delimiters, then back
        {"{{={| |}=}}{|#a|}{|#b|}{|#c|}{{#d}}", 3},
        {"{{{#a}}}{{#b}}", 1},                                          // triple braces are a value
        {"{{{=<% %>=}}}<%#a%>", 1},                                     // ... but may change delimiters
    };
    for (const auto& c : cases)
        EXPECT_EQ(MustacheSectionDepth(QString::fromUtf8(c.text), 256), c.depth) << c.text;
    // The library trims only ASCII blanks from a tag: with a Unicode space in front, "=" is no
    // change of delimiters and "/" no end of a section, so the sections after them count.
    for (const char16_t space : {u'\u00a0', u'\u0085', u'\u2003', u'\u202f', u'\u2028', u'\u3000'}) {
        const QString s(space);
        EXPECT_EQ(MustacheSectionDepth(QStringLiteral("{{") + s + QStringLiteral("=<% %>=}}{{#a}}{{#b}}{{/b}}{{/a}}"), 256), 2)
            << int(space);
        EXPECT_EQ(MustacheSectionDepth(QStringLiteral("{{#a}}{{") + s + QStringLiteral("/a}}{{#b}}"), 256), 2) << int(space);
    }
}

// A ticket code setting nested deeper than 256 sections stops the report with its place; the
// library never parses it (10,000 levels would take gigabytes there).
TEST(ReportTemplate, TicketCodeNestedTooDeepStopsTheReportWithAMessage) {
    TReportFixture f;
    f.AddGuest({{"FIRSTNAME", "Ann"}});
    const auto nested = [](int levels, const QString& open, const QString& close) {
        QString text;
        for (int i = 0; i < levels; ++i) text += open + QStringLiteral("#a") + close;
        text += QStringLiteral("x");
        for (int i = 0; i < levels; ++i) text += open + QStringLiteral("/a") + close;
        return text;
    };
    const QString body = QStringLiteral("<for-each select=\"GUEST\"><QV_BARCODE/></for-each>");
    f.Report.FReportData->SetField(QStringLiteral("TCK_BARCODE_DATA"), nested(256, QStringLiteral("{{"), QStringLiteral("}}")));
    EXPECT_NO_THROW(f.RunBody(body));
    // A Unicode space makes "=" no change of delimiters and "/" no end to the template library.
    QString unicodeEnds;
    for (int i = 0; i < 10000; ++i) unicodeEnds += QStringLiteral("{{#a}}x{{\u3000/a}}");
    for (int i = 0; i < 10000; ++i) unicodeEnds += QStringLiteral("{{/a}}");
    for (const QString& setting : {nested(10000, QStringLiteral("{{"), QStringLiteral("}}")),
                                   QStringLiteral("{{=[ ]=}}") + nested(257, QStringLiteral("["), QStringLiteral("]")),
                                   QStringLiteral("{{\u00a0=[ ]=}}") + nested(10000, QStringLiteral("{{"), QStringLiteral("}}")),
                                   unicodeEnds}) {
        f.Report.FReportData->SetField(QStringLiteral("TCK_BARCODE_DATA"), setting);
        try {
            f.RunBody(body);
            ADD_FAILURE() << "no error";
        } catch (const EReportTemplateError& e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String("test.xml (line 1, column ")));
            EXPECT_TRUE(e.Message().contains(QLatin1String("nested deeper than 256 levels"))) << e.Message().toStdString();
        }
    }
}

TEST(ReportTemplate, TablePictureFitsThePage) {
    TReportFixture f;
    TQV_Group* room = f.AddRoom(QStringLiteral("Hall"));
    f.AddTable(room, QStringLiteral("T1"), {0, 0, 600, 300});
    const QString loop = QStringLiteral(
        "<for-each select=\"ROOM\"><for-each select=\"TABLE\"><QV_TABLE/></for-each></for-each>");
    EXPECT_EQ(f.RunBody(QStringLiteral("<PAGE_STYLE page-width=\"210mm\" page-height=\"297mm\"/>") + loop)
                  .mid(4),
              L({"start BLOCK", "OBJECT_ID \"ROOM_0:TABLE_0\"", "WIDTH \"20.00cm\"", "ASPECT_X \"600\"",
                 "ASPECT_Y \"300\"", "end BLOCK"}));
    // A page 10 cm wide: reduced by the same factor both ways.
    const QStringList small = f.RunBody(
        QStringLiteral("<PAGE_STYLE page-width=\"100mm\" page-height=\"297mm\"/>") + loop);
    EXPECT_TRUE(small.contains(QStringLiteral("WIDTH \"10.00cm\""))) << small.join(u'|').toStdString();
}

// The SVG of a ticket code draws exactly the modules zint encodes (quiet zone none, 2 units a
// module), black on a white background of the code's size.
TEST(ReportTemplate, QRCodeSvgDrawsTheEncodedModules) {
    const QString text = QStringLiteral("guest 7c1e…/Zoë");
    const QString svg = QRCodeSvg(text, 120, 80);
    ASSERT_TRUE(svg.startsWith(QLatin1String("<svg "))) << svg.left(80).toStdString();
    EXPECT_TRUE(svg.contains(QLatin1String("width=\"120\" height=\"80\"")));
    EXPECT_TRUE(svg.contains(QLatin1String("fill=\"#FFFFFF\"")));

    const std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> owner(ZBarcode_Create(), ZBarcode_Delete);
    zint_symbol* symbol = owner.get();
    symbol->symbology = BARCODE_QRCODE;
    symbol->option_1 = 2;
    symbol->input_mode = UNICODE_MODE;
    const QByteArray utf8 = text.toUtf8();
    // "…" is outside Latin-1: zint warns that it uses an ECI, and encodes.
    ASSERT_LT(ZBarcode_Encode(symbol, reinterpret_cast<const unsigned char*>(utf8.constData()),
                              int(utf8.size())),
              ZINT_ERROR);
    const int n = symbol->width;
    EXPECT_TRUE(svg.contains(QStringLiteral("viewBox=\"0 0 %1 %1\"").arg(2 * n)));
    std::vector<char> drawn(size_t(n * n), 0);
    static const QRegularExpression rect(QStringLiteral("M([0-9.]+) ([0-9.]+)h([0-9.]+)v([0-9.]+)h-[0-9.]+Z"));
    for (auto it = rect.globalMatch(svg); it.hasNext();) {
        const auto m = it.next();
        const int x = int(m.captured(1).toDouble() / 2), y = int(m.captured(2).toDouble() / 2);
        const int w = int(m.captured(3).toDouble() / 2), h = int(m.captured(4).toDouble() / 2);
        for (int r = y; r < y + h && r < n; ++r)
            for (int c = x; c < x + w && c < n; ++c) drawn[size_t(r * n + c)] = 1;
    }
    // zint keeps module c of row r as bit (c % 8) of byte c / 8.
    int wrong = 0;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            wrong += (drawn[size_t(r * n + c)] != 0) != (((symbol->encoded_data[r][c >> 3] >> (c & 7)) & 1) != 0);
    EXPECT_EQ(wrong, 0);
}

namespace {

class TFakeCardFormats : public IQVCardFormats {
public:
    bool FindLayoutFormat(const QString& layoutname, double& width, double& height) override {
        if (layoutname != u"Table cards") return false;
        width = 148;
        height = 105;
        return true;
    }
    bool FindFormat(const QString& formatname, double& width, double& height) override {
        if (formatname != u"A6") return false;
        width = 105;
        height = 148.5;
        return true;
    }
};

class TFakePlanGenerator : public IQVPlanReportGenerator {
public:
    QString GenerateReport(const QString& planname) override {
        ++Calls;
        if (planname == u"broken") throw EInOutError(QStringLiteral("no such plan"));
        return QStringLiteral("<plan><P>%1</P></plan>").arg(planname);
    }
    int Calls = 0;
};

} // namespace

TEST(ReportTemplate, PageFormatsAndPlanIncludesComeFromTheirSources) {
    TReportFixture f;
    TFakeCardFormats formats;
    TFakePlanGenerator plans;
    auto doc = f.Parse(QStringLiteral(
        "<QV_REPORT><PAGEFORMAT layout=\"@LAYOUT\" format=\"@FORMAT\"/>"
        "<include plan=\"@PLAN\"/></QV_REPORT>"));
    doc->SetCardFormats(&formats);
    doc->SetPlanReportGenerator(&plans);
    const auto run = [&](const char* layout, const char* format, const char* plan) {
        f.Report.FReportData->SetField(QStringLiteral("LAYOUT"), QLatin1String(layout));
        f.Report.FReportData->SetField(QStringLiteral("FORMAT"), QLatin1String(format));
        f.Report.FReportData->SetField(QStringLiteral("PLAN"), QLatin1String(plan));
        qv::TRecordingSink sink;
        doc->Execute(sink);
        return sink.Lines().mid(1, sink.Lines().size() - 2);
    };
    EXPECT_EQ(run("Table cards", "A6", "Hall"),
              L({"start PAGE_STYLE", "page_width \"148.00mm\"", "page_height \"105.00mm\"", "end PAGE_STYLE",
                 "start include", "plan \"Hall\"", "start plan", "start P", "text \"Hall\"", "end P",
                 "end plan", "end include"}));
    EXPECT_FLOAT_EQ(doc->FPageHeight, 105);
    // The same plan is not generated again.
    run("", "A6", "Hall");
    EXPECT_EQ(plans.Calls, 1);
    EXPECT_FLOAT_EQ(doc->FPageWidth, 105);
    // No format: A4 and nothing streamed; "none" and failing plans leave the include empty.
    EXPECT_EQ(run("Other", "A6", "none"), L({"start include", "plan \"none\"", "end include"}));
    EXPECT_FLOAT_EQ(doc->FPageWidth, 210);
    EXPECT_FLOAT_EQ(doc->FPageHeight, 297);
    EXPECT_EQ(run("", "", "broken"), L({"start include", "plan \"broken\"", "end include"}));
}
