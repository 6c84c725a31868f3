// The layout engine: element streams in, page description lines out.

#include "common/test_support.h"
#include "reports/layout/layout_engine.h"
#include "reports/tmf/tmf_record.h"
#include "reports/tmf/tmf_view.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>

using namespace qv;
using namespace qv::test;

namespace {

// Replays a recorded stream (TRecordingSink's lines) into a sink.
QString Unquote(const QString& q) {
    QString out;
    const QString s = q.mid(1, q.size() - 2);
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == u'\\' && i + 1 < s.size()) {
            const QChar c = s[++i];
            out += c == u'n' ? QChar(u'\n') : c == u'r' ? QChar(u'\r') : c == u't' ? QChar(u'\t') : c;
        } else {
            out += s[i];
        }
    }
    return out;
}

void Replay(const QStringList& lines, ILayoutSink& sink) {
    for (const QString& line : lines) {
        if (line.isEmpty())
            continue;
        const qsizetype sp = line.indexOf(u' ');
        const QString head = line.left(sp);
        const QString rest = line.mid(sp + 1);
        if (head == u"start")
            sink.StartElement(rest);
        else if (head == u"end")
            sink.EndElement(rest);
        else if (head == u"text")
            sink.PrintText(Unquote(rest));
        else if (head == u"xml")
            sink.PrintXml(Unquote(rest));
        else
            sink.SetAttribute(head, Unquote(rest));
    }
}

QStringList Layout(const QStringList& stream) {
    TLayoutEngine engine;
    Replay(stream, engine);
    return engine.Execute();
}

QStringList Stream(const char* text) {
    return QString::fromUtf8(text).split(u'\n');
}

int Count(const QStringList& lines, const QString& exact) {
    return static_cast<int>(std::count(lines.begin(), lines.end(), exact));
}

// The texts of the "T" records of each page.
std::vector<QStringList> PageTexts(const QStringList& tmf) {
    std::vector<QStringList> pages;
    static const QRegularExpression t(QStringLiteral("^T -?\\d+ -?\\d+ (.*)$"));
    for (const QString& l : tmf) {
        if (l == u"NP")
            pages.emplace_back();
        const auto m = t.match(l);
        if (m.hasMatch() && !pages.empty())
            pages.back().append(m.captured(1));
    }
    return pages;
}

QString Words(int n) {
    QStringList w;
    for (int i = 0; i < n; ++i)
        w.append(QStringLiteral("word%1").arg(i));
    return w.join(u' ');
}

} // namespace

TEST(LayoutEngine, PageFormatComesFirstAndTextKeepsTheLeftMargin) {
    TLayoutEngine engine;
    engine.StartElement(QStringLiteral("QV_REPORT"));
    engine.StartElement(QStringLiteral("PAGE_STYLE"));
    engine.SetAttribute(QStringLiteral("page-width"), QStringLiteral("210mm"));
    engine.SetAttribute(QStringLiteral("page-height"), QStringLiteral("297mm"));
    engine.SetAttribute(QStringLiteral("body-margin-left"), QStringLiteral("20mm"));
    engine.EndElement(QStringLiteral("PAGE_STYLE"));
    for (int i = 0; i < 80; ++i) {
        engine.StartElement(QStringLiteral("BLOCK"));
        engine.SetAttribute(QStringLiteral("align"), i % 3 == 0 ? QStringLiteral("right") : QStringLiteral("left"));
        engine.PrintText(Words(40));
        engine.EndElement(QStringLiteral("BLOCK"));
    }
    engine.EndElement(QStringLiteral("QV_REPORT"));
    const QStringList tmf = engine.Execute();
    ASSERT_GE(tmf.size(), 3);
    EXPECT_EQ(tmf[0], QStringLiteral("PF 595276 841890"));
    EXPECT_EQ(tmf[1], QStringLiteral("NP"));
    EXPECT_GT(Count(tmf, QStringLiteral("NP")), 1); // the text flows over several pages
    static const QRegularExpression t(QStringLiteral("^T (-?\\d+) (-?\\d+) "));
    int texts = 0;
    for (const QString& l : tmf) {
        const auto m = t.match(l);
        if (!m.hasMatch())
            continue;
        ++texts;
        EXPECT_GE(m.captured(1).toInt(), 56693) << l.toStdString();
        EXPECT_LE(m.captured(2).toInt(), 841890 - 56693) << l.toStdString();
    }
    EXPECT_GT(texts, 80);
    // Every word arrives, in order.
    const auto pages = PageTexts(tmf);
    QString all;
    for (const QStringList& p : pages)
        all += p.join(u' ') + u' ';
    EXPECT_TRUE(all.contains(QStringLiteral("word38 word39")));
    EXPECT_EQ(all.count(QStringLiteral("word39")), 80);
    // The description reads back without an error, with its pages.
    TTmfView view;
    EXPECT_EQ(view.SetTmfData(tmf), QString());
    EXPECT_EQ(view.GetPageCount(), Count(tmf, QStringLiteral("NP")));
}

TEST(LayoutEngine, PageFunctionsAndPageBreaks) {
    const QStringList tmf = Layout(Stream(R"(start QV_REPORT
start FOOTER
text "Page "
start pagefunc
type "#"
end pagefunc
text " of "
start pagefunc
type "#t"
end pagefunc
end FOOTER
start BLOCK
text "first"
end BLOCK
start PAGEBREAK
end PAGEBREAK
start BLOCK
text "second, next is "
start pagefunc
type "#+"
end pagefunc
end BLOCK
start PAGEBREAK
end PAGEBREAK
start BLOCK
text "third"
end BLOCK
end QV_REPORT)"));
    const auto pages = PageTexts(tmf);
    ASSERT_EQ(pages.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const QString joined = pages[i].join(u'|');
        EXPECT_TRUE(joined.contains(QStringLiteral("Page |%1| of |3").arg(i + 1))) << joined.toStdString();
    }
    EXPECT_TRUE(pages[0].contains(QStringLiteral("first")));
    EXPECT_TRUE(pages[1].join(u'|').contains(QStringLiteral("second, next is |3")));
    EXPECT_TRUE(pages[2].contains(QStringLiteral("third")));
}

TEST(LayoutEngine, UnbalancedTableStreamKeepsEveryRowAndRepeatsTheHeader) {
    // The grouped-count stream: the header and the rows are never closed; TABLE's end closes all.
    QString s = QStringLiteral("start QV_REPORT\nstart TABLE\nstart ROWFORMAT\nfont_size \"10pt\"\n"
                               "start COLUMN\nwidth \"40mm\"\nend COLUMN\nstart COLUMN\nalign \"right\"\nend COLUMN\n"
                               "end ROWFORMAT\nstart TABLE_HEADER\nBACKGROUND_FILL \"GRAY020\"\n"
                               "start CELL\ntext \"Group\"\nend CELL\nstart CELL\ntext \"Count\"\nend CELL\n");
    for (int i = 0; i < 150; ++i)
        s += QStringLiteral("start TABLE_ROW\nstart CELL\ntext \"row%1\"\nstart CELL\ntext \"%2\"\n").arg(i).arg(i * 7);
    s += QStringLiteral("end TABLE\nstart BLOCK\ntext \"after\"\nend BLOCK\nend QV_REPORT");
    const QStringList tmf = Layout(s.split(u'\n'));
    const auto pages = PageTexts(tmf);
    ASSERT_GE(pages.size(), 2u);
    QStringList all;
    for (const QStringList& p : pages) {
        EXPECT_EQ(p.count(QStringLiteral("Group")), 1); // the header on every page
        all += p;
    }
    for (int i = 0; i < 150; ++i) {
        EXPECT_EQ(all.count(QStringLiteral("row%1").arg(i)), 1) << i;
        EXPECT_TRUE(all.contains(QString::number(i * 7)));
    }
    EXPECT_EQ(all.last(), QStringLiteral("after")); // the table ended at TABLE's end
    EXPECT_TRUE(tmf.contains(QStringLiteral("FCr 204 204 204"))); // GRAY020
}

TEST(LayoutEngine, LengthsInEveryUnitAndHostileOnes) {
    struct Case {
        const char* Text;
        double Pt;
        bool Ok;
    } cases[] = {{"20mm", 56.6929, true},  {"2cm", 56.6929, true},   {"10pt", 10, true},
                 {"1in", 72, true},        {"200tw", 10, true},      {"12", 12, true},
                 {"1,5pt", 1.5, true},     {"-5mm", 0, true},        {"1e9mm", TLayoutEngine::MaxLengthPt, true},
                 {" 5 MM ", 14.1732, true}, {".5in", 36, true},      {"+3pt", 3, true},
                 {"1e2", 100, true},       {"2,5 px", 2.5, true},    {"5\tcm", 141.732, true},
                 {"", 0, false},           {"abc", 0, false},        {"5 furlongs", 0, false},
                 {"5.", 0, false},         {"1e", 0, false},         {"5mmx", 0, false},
                 {"5m", 0, false},         {"1.5.2", 0, false},      {"\xd9\xa3mm", 0, false},
                 {"-", 0, false},          {"mm", 0, false}};
    for (const Case& c : cases) {
        bool ok = !c.Ok;
        EXPECT_NEAR(TLayoutEngine::LengthToPt(QString::fromUtf8(c.Text), &ok), c.Pt, 1e-3) << c.Text;
        EXPECT_EQ(ok, c.Ok) << c.Text;
    }
}

TEST(LayoutEngine, HostileStreamsAreCappedWithoutHanging) {
    QElapsedTimer timer;
    timer.start();
    {
        TLayoutEngine engine; // 10^5 nested blocks
        engine.StartElement(QStringLiteral("QV_REPORT"));
        for (int i = 0; i < 100000; ++i)
            engine.StartElement(QStringLiteral("BLOCK"));
        engine.PrintText(QStringLiteral("deep"));
        for (int i = 0; i < 100000; ++i)
            engine.EndElement(QStringLiteral("BLOCK"));
        engine.StartElement(QStringLiteral("BLOCK"));
        engine.PrintText(QStringLiteral("after"));
        engine.EndElement(QStringLiteral("BLOCK"));
        engine.EndElement(QStringLiteral("QV_REPORT"));
        const auto pages = PageTexts(engine.Execute());
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_TRUE(pages[0].contains(QStringLiteral("after")));
    }
    {
        TLayoutEngine engine; // 10,000 columns, fonts that do not exist, odd sizes and colours
        engine.StartElement(QStringLiteral("TABLE"));
        engine.StartElement(QStringLiteral("TABLE_ROW"));
        engine.SetAttribute(QStringLiteral("font"), QStringLiteral("No Such Face"));
        engine.SetAttribute(QStringLiteral("font_size"), QStringLiteral("1e9mm"));
        engine.SetAttribute(QStringLiteral("font_color"), QStringLiteral("GRAY999"));
        for (int i = 0; i < 10000; ++i) {
            engine.StartElement(QStringLiteral("CELL"));
            engine.PrintText(QStringLiteral("c"));
        }
        engine.EndElement(QStringLiteral("TABLE"));
        const QStringList tmf = engine.Execute();
        EXPECT_EQ(Count(tmf, QStringLiteral("NP")), 1);
        int rules = 0; // the rules between the columns and at both ends
        for (const QString& l : tmf) {
            const QStringList p = l.split(u' ');
            rules += p.size() == 6 && p[0] == u"DL" && p[1] == p[3];
        }
        EXPECT_EQ(rules, TLayoutEngine::MaxTableColumns + 1);
    }
    {
        TLayoutEngine engine; // a page style without room, ends without starts
        engine.EndElement(QStringLiteral("TABLE"));
        engine.StartElement(QStringLiteral("PAGE_STYLE"));
        engine.SetAttribute(QStringLiteral("page_width"), QStringLiteral("-5mm"));
        engine.SetAttribute(QStringLiteral("body_margin_left"), QStringLiteral("1e9mm"));
        engine.EndElement(QStringLiteral("PAGE_STYLE"));
        engine.PrintText(QStringLiteral("text"));
        const QStringList tmf = engine.Execute();
        TTmfView view;
        EXPECT_EQ(view.SetTmfData(tmf), QString());
        EXPECT_EQ(view.GetPageCount(), 1);
    }
    EXPECT_LT(timer.elapsed(), 30000);
}

TEST(LayoutEngine, ManyPagesWithTheCountAreLaidOutTwiceAtMost) {
    TLayoutEngine engine;
    for (int i = 0; i < 2000; ++i) {
        engine.StartElement(QStringLiteral("BLOCK"));
        engine.PrintText(QStringLiteral("p"));
        engine.StartElement(QStringLiteral("pagefunc"));
        engine.SetAttribute(QStringLiteral("type"), QStringLiteral("#t"));
        engine.EndElement(QStringLiteral("pagefunc"));
        engine.EndElement(QStringLiteral("BLOCK"));
        engine.StartElement(QStringLiteral("PAGEBREAK"));
        engine.EndElement(QStringLiteral("PAGEBREAK"));
    }
    const auto pages = PageTexts(engine.Execute());
    EXPECT_EQ(engine.Passes(), 2);
    ASSERT_EQ(pages.size(), 2000u);
    EXPECT_EQ(pages.front().last(), QStringLiteral("2000"));
    EXPECT_EQ(pages.back().last(), QStringLiteral("2000"));
}

// A report that shows its page count lays its table rows out once for both passes, but a row
// that shows the page number or the count is laid out anew on the pass that knows them: each
// row below names its own page or the count of 3 pages, with the text after the count placed
// for one digit (the counting pass measures the count it does not know yet as "99").
TEST(LayoutEngine, TableRowsWithPageNumbersAreLaidOutWithTheCount) {
    QString s = QStringLiteral("start QV_REPORT\nstart FOOTER\nstart pagefunc\ntype \"#t\"\nend pagefunc\nend FOOTER\n"
                               "start TABLE\n");
    static const char* const cells[] = {"text \"plain\"", "start pagefunc\ntype \"#\"\nend pagefunc",
                                        "start pagefunc\ntype \"#t\"\nend pagefunc\ntext \"x\""};
    for (int i = 0; i < 120; ++i)
        s += QStringLiteral("start TABLE_ROW\nstart CELL\ntext \"row%1\"\nend CELL\nstart CELL\n%2\nend CELL\nend TABLE_ROW\n")
                 .arg(i)
                 .arg(QLatin1String(cells[i % 3]));
    s += QStringLiteral("end TABLE\nend QV_REPORT");
    TLayoutEngine engine;
    Replay(s.split(u'\n'), engine);
    const QStringList tmf = engine.Execute();
    EXPECT_EQ(engine.Passes(), 2);
    // Each page's text records: x and the text.
    static const QRegularExpression t(QStringLiteral("^T (-?\\d+) -?\\d+ (.*)$"));
    std::vector<std::vector<std::pair<int, QString>>> pages;
    for (const QString& l : tmf) {
        if (l == u"NP")
            pages.emplace_back();
        if (const auto m = t.match(l); m.hasMatch() && !pages.empty())
            pages.back().emplace_back(m.captured(1).toInt(), m.captured(2));
    }
    ASSERT_EQ(pages.size(), 3u);
    int rows = 0;
    for (size_t p = 0; p < pages.size(); ++p) {
        const auto& texts = pages[p];
        EXPECT_EQ(texts.front().second, QStringLiteral("3")); // the footer's count
        for (size_t i = 1; i + 1 < texts.size(); ++i) {
            if (!texts[i].second.startsWith(u"row"))
                continue;
            ++rows;
            const QString expected[] = {QStringLiteral("plain"), QString::number(p + 1), QStringLiteral("3")};
            const int kind = texts[i].second.mid(3).toInt() % 3;
            EXPECT_EQ(texts[i + 1].second, expected[kind]) << texts[i].second.toStdString();
            if (kind == 2 && i + 2 < texts.size()) {
                // One digit of 10 pt Arial is 5.56 pt wide; a two-digit slot would leave 11 pt.
                EXPECT_EQ(texts[i + 2].second, QStringLiteral("x"));
                EXPECT_LT(texts[i + 2].first - texts[i + 1].first, 7000) << texts[i].second.toStdString();
            }
        }
    }
    EXPECT_EQ(rows, 120);
}

// A page count the layout never reaches (a table takes only its rows and columns) still leaves
// the full pages: the pass that only counted them is made again in full.
TEST(LayoutEngine, PageCountOutsideTheFlowStillGivesFullPages) {
    const QStringList tmf = Layout(Stream("start QV_REPORT\n"
                                          "start TABLE\nstart pagefunc\ntype \"#t\"\nend pagefunc\nend TABLE\n"
                                          "start BLOCK\ntext \"visible\"\nend BLOCK\n"
                                          "start TABLE\nstart TABLE_ROW\nstart CELL\ntext \"cell\"\nend TABLE\n"
                                          "end QV_REPORT"));
    const auto pages = PageTexts(tmf);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0], QStringList({QStringLiteral("visible"), QStringLiteral("cell")}));
    EXPECT_EQ(Count(tmf, QStringLiteral("LCg 0")), 1); // the row's rules
}

// The recorded streams of the report templates lay out to their golden page descriptions.
// QV_UPDATE_GOLDEN=1 writes the files instead.
TEST(LayoutEngine, GoldenPageDescriptions) {
    const QDir dir(DataFile(QStringLiteral("reports")));
    const QStringList streams = dir.entryList({QStringLiteral("*.stream")}, QDir::Files, QDir::Name);
    EXPECT_EQ(streams.size(), 10);
    const bool update = qEnvironmentVariableIntValue("QV_UPDATE_GOLDEN") == 1;
    for (const QString& name : streams) {
        const QStringList stream = QString::fromUtf8(ReadAll(dir.filePath(name))).split(u'\n');
        const QString tmf = Layout(stream).join(u'\n') + u'\n';
        EXPECT_EQ(tmf, Layout(stream).join(u'\n') + u'\n') << "two runs differ: " << name.toStdString();
        const QString expectedPath = dir.filePath(QStringLiteral("layout/") + QString(name).replace(QLatin1String(".stream"), QLatin1String(".tmf")));
        if (update)
            WriteFile(expectedPath, tmf.toUtf8());
        EXPECT_EQ(tmf, QString::fromUtf8(ReadAll(expectedPath))) << name.toStdString();
    }
}

// A PDF is written from the records the layout hands over; they must be the records its text
// reads back as, page by page, for every kind of record the layout writes: the golden streams
// and a report of many pages that shows its count (laid out twice, the count put in at the end)
// with a filled table header, underlined, turned and right-to-left text and a drawing. The count
// stands in turned text as in any other.
TEST(LayoutEngine, RecordsHandedOverAreThoseTheTextReadsBackAs) {
    const QDir dir(DataFile(QStringLiteral("reports")));
    std::vector<std::pair<QString, QStringList>> streams;
    for (const QString& name : dir.entryList({QStringLiteral("*.stream")}, QDir::Files, QDir::Name))
        streams.emplace_back(name, QString::fromUtf8(ReadAll(dir.filePath(name))).split(u'\n'));
    ASSERT_EQ(streams.size(), 10u);
    QString many = QStringLiteral("start QV_REPORT\nstart FOOTER\nalign \"center\"\ntext \"Page \"\nstart pagefunc\n"
                                  "type \"#\"\nend pagefunc\ntext \" of \"\nstart pagefunc\ntype \"#t\"\nend pagefunc\n"
                                  "end FOOTER\nstart H1\ntext \"List\"\nend H1\nstart PARA\nstart U\ntext \"under\"\n"
                                  "end U\ntext \" \u0645\u0631\u062D\u0628\u0627 done\"\nend PARA\nstart AREA\nleft \"20mm\"\n"
                                  "top \"200mm\"\nwidth \"40mm\"\nheight \"20mm\"\nborder \"1pt\"\norientation \"90\"\n"
                                  "text \"turned \"\nstart pagefunc\ntype \"#t\"\nend pagefunc\nend AREA\n"
                                  "xml \"<svg width=\\\"20\\\" height=\\\"10\\\"><rect width=\\\"20\\\" height=\\\"10\\\"/></svg>\"\n"
                                  "start TABLE\nstart TABLE_HEADER\nbackground_fill \"GRAY020\"\nstart CELL\ntext \"Name\"\n"
                                  "end CELL\nstart CELL\ntext \"Seat\"\nend CELL\nend TABLE_HEADER\n");
    for (int i = 0; i < 300; ++i)
        many += QStringLiteral("start TABLE_ROW\nstart CELL\ntext \"Guest %1\"\nend CELL\nstart CELL\nstart B\n"
                               "text \"%2\"\nend B\nend CELL\nend TABLE_ROW\n").arg(i).arg(i % 10);
    many += QStringLiteral("end TABLE\nend QV_REPORT");
    streams.emplace_back(QStringLiteral("many pages"), many.split(u'\n'));
    for (const auto& [name, stream] : streams) {
        SCOPED_TRACE(name.toStdString());
        TLayoutEngine textEngine;
        Replay(stream, textEngine);
        const QStringList text = textEngine.Execute();
        TLayoutEngine recordEngine;
        Replay(stream, recordEngine);
        QString error;
        const std::vector<TTmfRecordPtr> records = recordEngine.ExecuteRecords(&error);
        EXPECT_EQ(error, QString());
        EXPECT_EQ(recordEngine.Passes(), textEngine.Passes());
        TTmfView read, handed;
        ASSERT_EQ(read.SetTmfData(text), QString());
        ASSERT_EQ(handed.SetRecords(records), QString());
        EXPECT_EQ(handed.PageSize(), read.PageSize());
        ASSERT_EQ(handed.GetPageCount(), read.GetPageCount());
        for (int p = 0; p < read.GetPageCount(); ++p) {
            const auto& want = read.Renderer().Page(p)->Commands();
            const auto& got = handed.Renderer().Page(p)->Commands();
            ASSERT_EQ(got.size(), want.size()) << "page " << p + 1;
            for (size_t i = 0; i < want.size(); ++i) {
                EXPECT_EQ(TmfOpcodeName(got[i]->fcmdtype), TmfOpcodeName(want[i]->fcmdtype)) << "page " << p + 1 << " record " << i;
                EXPECT_TRUE(got[i]->fcmdargs == want[i]->fcmdargs) << "page " << p + 1 << " record " << i << ": "
                                                                   << TmfOpcodeName(want[i]->fcmdtype).toStdString();
            }
        }
        if (name == u"many pages") {
            EXPECT_EQ(textEngine.Passes(), 2);
            EXPECT_GT(read.GetPageCount(), 3);
            // The count stands in the footer and in the turned area.
            for (const QString& kind : {QStringLiteral("^CT "), QStringLiteral("^FR "), QStringLiteral("^DR "),
                                        QStringLiteral("^DPf "), QStringLiteral("^T \\d+ \\d+ %1$").arg(read.GetPageCount()),
                                        QStringLiteral("^RT -?\\d+ -?\\d+ 90 %1$").arg(read.GetPageCount())})
                EXPECT_FALSE(text.filter(QRegularExpression(kind)).isEmpty()) << kind.toStdString();
            EXPECT_TRUE(text.filter(QChar(1)).isEmpty()) << text.filter(QChar(1)).join(u'\n').toStdString();
        }
    }
}

TEST(LayoutEngine, DrawingsOfTheSvgSubset) {
    TLayoutEngine engine;
    engine.StartElement(QStringLiteral("BLOCK"));
    engine.PrintText(QStringLiteral("before"));
    engine.PrintXml(QStringLiteral(
        "<BLOCK><svg width=\"100\" height=\"50\" viewBox=\"0 0 200 100\">"
        "<rect x=\"0\" y=\"0\" width=\"200\" height=\"100\" fill=\"#FFFFFF\"/>"
        "<g transform=\"translate(10,20)\"><path fill=\"#000000\" d=\"M0 0h10v10h-10Z m20 0 l5 5 C1 2 3 4 5 6z\"/></g>"
        "<g transform=\"rotate(90 100 50)\"><rect x=\"0\" y=\"0\" width=\"2\" height=\"2\"/></g>"
        "<image href=\"EXT:logo.png\" x=\"0\" y=\"0\" width=\"20\" height=\"10\"/>"
        "</svg></BLOCK>"));
    engine.PrintText(QStringLiteral("after"));
    engine.EndElement(QStringLiteral("BLOCK"));
    engine.PrintXml(QStringLiteral("<svg width=\"10\"><path d=\"M0 0 L 5")); // broken: drawn as far as read
    const QStringList tmf = engine.Execute();
    const auto pages = PageTexts(tmf);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0], (QStringList{QStringLiteral("before"), QStringLiteral("after")}));
    // viewBox 200 × 100 drawn as 100 × 50 points at the left margin (56.693 pt), below "before".
    const qsizetype at = tmf.indexOf(QStringLiteral("FCr 255 255 255"));
    ASSERT_GE(at, 0);
    EXPECT_EQ(tmf[at + 1], QStringLiteral("DPb"));
    const QStringList m = tmf[at + 2].split(u' ');
    ASSERT_EQ(m.size(), 3);
    EXPECT_EQ(m[1], QStringLiteral("56693"));
    const int top = m[2].toInt();
    EXPECT_GT(top, 56693);
    EXPECT_EQ(tmf[at + 3], QStringLiteral("DPl %1 %2").arg(56693 + 100000).arg(top));
    // The translated path: (10,20) → 5, 10 points from the drawing's corner; the relative move
    // after Z starts from the subpath's start; C is absolute.
    EXPECT_TRUE(tmf.contains(QStringLiteral("DPm %1 %2").arg(56693 + 5000).arg(top + 10000)));
    EXPECT_TRUE(tmf.contains(QStringLiteral("DPm %1 %2").arg(56693 + 15000).arg(top + 10000)));
    EXPECT_TRUE(tmf.contains(QStringLiteral("DPc %1 %2 %3 %4 %5 %6").arg(56693 + 5500).arg(top + 11000)
                                 .arg(56693 + 6500).arg(top + 12000).arg(56693 + 7500).arg(top + 13000)));
    EXPECT_TRUE(tmf.contains(QStringLiteral("DPl %1 %2").arg(56693 + 17500).arg(top + 12500))); // l5 5
    // rotate(90 100 50) turns (0,0) to (150,-50) → points (75,-25).
    EXPECT_TRUE(tmf.contains(QStringLiteral("DPm %1 %2").arg(56693 + 75000).arg(top - 25000)));
    EXPECT_TRUE(tmf.contains(QStringLiteral("DB 56693 %1 10000 5000 0 0 \"system\" \"\" \"EXT:logo.png\"").arg(top)));
    TTmfView view;
    EXPECT_EQ(view.SetTmfData(tmf), QString());
}

// Numbers of a path's data as drawing programs write them: exponents, signs, a leading or
// trailing point, numbers run together ("1.5.5" is 1.5 and .5) and stray letters between items.
TEST(LayoutEngine, PathNumbersInEverySpelling) {
    TLayoutEngine engine;
    engine.PrintXml(QStringLiteral("<svg width=\"100\" height=\"100\" viewBox=\"0 0 100 100\">"
                                   "<path d=\"M1e1,.5 L+2.-3 l-.5e1 1E+1 H2e1 V1.5.5 h2e\"/></svg>"));
    const QStringList tmf = engine.Execute();
    const qsizetype at = tmf.indexOf(QStringLiteral("DPb"));
    ASSERT_GE(at, 0);
    const QStringList first = tmf[at + 1].split(u' ');
    ASSERT_EQ(first.size(), 3);
    const int left = 56693, top = first[2].toInt() - 500;
    const auto point = [&](const char* op, int x, int y) {
        return QStringLiteral("%1 %2 %3").arg(QLatin1String(op)).arg(left + x).arg(top + y);
    };
    const QStringList expected{point("DPm", 10000, 500),  point("DPl", 2000, -3000),  point("DPl", -3000, 7000),
                               point("DPl", 20000, 7000), point("DPl", 20000, 1500),  point("DPl", 20000, 500),
                               point("DPl", 22000, 500)};
    EXPECT_EQ(tmf.mid(at + 1, expected.size()), expected);
    EXPECT_TRUE(tmf[at + 1 + expected.size()].startsWith(QStringLiteral("DPf")));
}

TEST(LayoutEngine, AreasArePlacedAbsolutelyAndTurned) {
    const QStringList tmf = Layout(Stream(R"(start BLOCK
text "flow"
end BLOCK
start AREA
left "100pt"
top "200pt"
width "50pt"
height "300pt"
border "1pt"
orientation "90"
text "up"
end AREA
start AREA
left "300pt"
top "400pt"
width "100pt"
height "15pt"
align "right"
text "right"
start BR
end BR
text "cut off below the area"
end AREA
start BLOCK
text "flow2"
end BLOCK)"));
    EXPECT_TRUE(tmf.contains(QStringLiteral("DR 100000 200000 50000 300000 1000")));
    // Turned by 90°: the text runs upwards from the area's bottom left corner.
    const qsizetype up = tmf.indexOf(QRegularExpression(QStringLiteral("^RT \\d+ \\d+ 90 up$")));
    ASSERT_GE(up, 0);
    const QStringList rt = tmf[up].split(u' ');
    EXPECT_GT(rt[1].toInt(), 100000);
    EXPECT_LT(rt[1].toInt(), 150000);
    EXPECT_GT(rt[2].toInt(), 480000);
    EXPECT_LE(rt[2].toInt(), 500000);
    const qsizetype right = tmf.indexOf(QRegularExpression(QStringLiteral("^T \\d+ \\d+ right$")));
    ASSERT_GE(right, 0);
    EXPECT_GT(tmf[right].split(u' ')[1].toInt(), 300000 + 50000); // right-aligned in 100 pt
    EXPECT_FALSE(tmf.join(u'\n').contains(QStringLiteral("cut off")));
    // Areas take no room in the flow: flow2 is the line right under flow.
    const auto pages = PageTexts(tmf);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].filter(QStringLiteral("flow")).size(), 2);
}

TEST(LayoutEngine, DrawingsInAreasTurnWithTheArea) {
    // A tent card's upper half: turned by 180°, a 20 × 10 pt code and a picture inside.
    const QStringList tmf = Layout(Stream(R"(start AREA
left "100pt"
top "100pt"
width "200pt"
height "50pt"
orientation "180"
xml "<BLOCK><svg width=\"20\" height=\"10\"><rect x=\"0\" y=\"0\" width=\"20\" height=\"10\"/><image href=\"EXT:logo.png\" x=\"0\" y=\"0\" width=\"20\" height=\"10\"/></svg></BLOCK>"
text "name"
end AREA
start AREA
left "0pt"
top "0pt"
width "100pt"
height "5pt"
xml "<svg width=\"20\" height=\"10\"><rect width=\"20\" height=\"10\"/></svg>"
end AREA)"));
    // The drawing's corner (0,0) lands at the area's bottom right: turned about its centre.
    EXPECT_TRUE(tmf.contains(QStringLiteral("DPm 300000 150000")));
    EXPECT_TRUE(tmf.contains(QStringLiteral("DPl 280000 150000")));
    // The picture goes through the picture transform, which is reset right after it.
    const qsizetype db = tmf.indexOf(QStringLiteral("DB 0 0 20000 10000 0 0 \"system\" \"\" \"EXT:logo.png\""));
    ASSERT_GT(db, 0) << tmf.join(u'\n').toStdString();
    EXPECT_TRUE(tmf[db - 1].startsWith(QStringLiteral("TM -0.001 "))) << tmf[db - 1].toStdString();
    EXPECT_TRUE(tmf[db - 1].endsWith(QStringLiteral(" 300 150"))) << tmf[db - 1].toStdString();
    EXPECT_EQ(tmf[db + 1], QStringLiteral("TM 0.001 0 0 0.001 0 0"));
    // The name follows below the drawing, turned with the area.
    EXPECT_EQ(tmf.filter(QRegularExpression(QStringLiteral("^RT \\d+ \\d+ 180 name$"))).size(), 1);
    // A drawing higher than what is left of its area is scaled down to fit it.
    EXPECT_TRUE(tmf.contains(QStringLiteral("DPl 10000 0")));
    EXPECT_TRUE(tmf.contains(QStringLiteral("DPl 10000 5000")));
}

TEST(LayoutEngine, PageNumbersTakeTheRoomOfTheirOwnDigits) {
    // "Page n of t." three times: the number and the count are measured as written, so the
    // text after them follows without a gap.
    QStringList stream;
    for (int i = 0; i < 3; ++i)
        stream << QStringLiteral("start BLOCK") << QStringLiteral("text \"Page \"") << QStringLiteral("start pagefunc")
               << QStringLiteral("type \"#\"") << QStringLiteral("end pagefunc") << QStringLiteral("text \" of \"")
               << QStringLiteral("start pagefunc") << QStringLiteral("type \"#t\"") << QStringLiteral("end pagefunc")
               << QStringLiteral("text \".\"") << QStringLiteral("end BLOCK") << QStringLiteral("start PAGEBREAK")
               << QStringLiteral("end PAGEBREAK");
    const QStringList tmf = Layout(stream);
    static const QRegularExpression t(QStringLiteral("^T (\\d+) \\d+ (.*)$"));
    std::vector<std::pair<int, QString>> pieces;
    for (const QString& l : tmf)
        if (const auto m = t.match(l); m.hasMatch())
            pieces.emplace_back(m.captured(1).toInt(), m.captured(2));
    ASSERT_EQ(pieces.size(), 15u); // "Page ", n, " of ", t and "." on each page
    for (size_t i = 0; i + 1 < pieces.size(); ++i) {
        if (pieces[i].second == u"3" && pieces[i + 1].second == u".") {
            // One digit of 10 pt Arial is 5.56 pt wide; a two-digit slot would leave 11 pt.
            EXPECT_LT(pieces[i + 1].first - pieces[i].first, 7000);
            EXPECT_GT(pieces[i + 1].first - pieces[i].first, 4000);
        }
    }
    EXPECT_EQ(std::count_if(pieces.begin(), pieces.end(), [](const auto& p) { return p.second == u"3"; }), 4); // three counts and the number of page 3
}

TEST(LayoutEngine, ARowHigherThanAPageIsSplitBetweenPages) {
    // One cell of 300 lines beside a short one, after a header row: the long cell runs on over
    // the next pages, each of which repeats the header; no line is lost or doubled.
    QStringList lines;
    for (int i = 0; i < 300; ++i)
        lines << QStringLiteral("line%1").arg(i);
    QStringList stream{QStringLiteral("start TABLE"), QStringLiteral("start TABLE_HEADER"), QStringLiteral("start CELL"),
                       QStringLiteral("text \"Head\""), QStringLiteral("end CELL"), QStringLiteral("start CELL"),
                       QStringLiteral("text \"Other\""), QStringLiteral("end CELL"), QStringLiteral("start TABLE_ROW"),
                       QStringLiteral("start CELL")};
    for (const QString& l : lines)
        stream << QStringLiteral("start BLOCK") << QStringLiteral("text \"%1\"").arg(l) << QStringLiteral("end BLOCK");
    stream << QStringLiteral("end CELL") << QStringLiteral("start CELL") << QStringLiteral("text \"short\"")
           << QStringLiteral("end CELL") << QStringLiteral("start TABLE_ROW") << QStringLiteral("start CELL")
           << QStringLiteral("text \"after\"") << QStringLiteral("end TABLE");
    const QStringList tmf = Layout(stream);
    const auto pages = PageTexts(tmf);
    ASSERT_GE(pages.size(), 3u);
    QStringList seen;
    for (const QStringList& page : pages) {
        EXPECT_EQ(page.first(), QStringLiteral("Head"));
        seen += page.filter(QRegularExpression(QStringLiteral("^line\\d+$")));
    }
    EXPECT_EQ(seen, lines);
    EXPECT_EQ(pages.back().last(), QStringLiteral("after"));
    // No text below the bottom margin.
    static const QRegularExpression t(QStringLiteral("^T -?\\d+ (-?\\d+) "));
    for (const QString& l : tmf)
        if (const auto m = t.match(l); m.hasMatch()) {
            EXPECT_LE(m.captured(1).toInt(), 841890 - 56693) << l.toStdString();
        }
}

// Cells of the same text break by their own column: a narrow column gives more lines than a wide
// one, a word longer than its cell is broken within it, and a report that shows its page count
// (laid out twice) breaks its cells as one that does not.
TEST(LayoutEngine, CellsOfTheSameTextBreakByTheirOwnColumn) {
    const QString words = QStringLiteral("the same words in a narrow and a wide column");
    const QString word = QStringLiteral("Abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz");
    auto layout = [&](const QStringList& widths, bool withCount) {
        QString s = QStringLiteral("start QV_REPORT\n");
        if (withCount)
            s += QStringLiteral("start FOOTER\nstart pagefunc\ntype \"#t\"\nend pagefunc\nend FOOTER\n");
        s += QStringLiteral("start TABLE\nstart ROWFORMAT\n");
        for (const QString& w : widths)
            s += QStringLiteral("start COLUMN\nwidth \"%1\"\nend COLUMN\n").arg(w);
        s += QStringLiteral("end ROWFORMAT\n");
        for (const QString& text : {words, word}) {
            s += QStringLiteral("start TABLE_ROW\n");
            for (qsizetype i = 0; i < widths.size(); ++i)
                s += QStringLiteral("start CELL\ntext \"%1\"\nend CELL\n").arg(text);
        }
        s += QStringLiteral("end TABLE\nend QV_REPORT");
        return Layout(s.split(u'\n'));
    };
    // The text records of the first (narrow) column, and how many the other column has; the
    // footer's page count is left out.
    const int columnEnd = 56693 + 56693; // left margin + 20 mm
    static const QRegularExpression t(QStringLiteral("^T (-?\\d+) -?\\d+ (\\D.*)$"));
    auto split = [&](const QStringList& tmf, QStringList& narrow, int& wide) {
        wide = 0;
        for (const QString& l : tmf)
            if (const auto m = t.match(l); m.hasMatch()) {
                if (m.captured(1).toInt() < columnEnd)
                    narrow << l;
                else if (m.captured(2).front().isLetter())
                    ++wide;
            }
    };
    QStringList alone, beside, counted;
    int wide = 0, unused = 0;
    split(layout({QStringLiteral("20mm")}, false), alone, unused);
    split(layout({QStringLiteral("20mm"), QStringLiteral("100mm")}, false), beside, wide);
    split(layout({QStringLiteral("20mm"), QStringLiteral("100mm")}, true), counted, unused);
    EXPECT_EQ(beside, alone);
    EXPECT_EQ(counted, alone);
    EXPECT_EQ(wide, 2); // one line each in the wide column
    ASSERT_GT(alone.size(), 4);
    QString broken;
    for (const QString& l : alone)
        if (const QString text = t.match(l).captured(2); text.startsWith(u'A') || !broken.isEmpty())
            broken += text;
    EXPECT_EQ(broken, word); // the long word in pieces, none lost
}
