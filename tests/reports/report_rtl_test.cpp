// Right-to-left guest names in a laid-out report, read back from the PDF file: the text holds
// them as typed, the glyphs stand from right to left on the page, a style change inside a word
// keeps its letters joined, and a right-to-left sentence breaks into lines within its frame.

#include "pdf_tools.h"
#include "report_fixture.h"

#include "reports/layout/layout_engine.h"
#include "reports/layout/layout_output.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <tuple>

using namespace qv;
using namespace qv::test;

TEST(ReportRtl, RightToLeftNamesStandInOrderJoinedAndWithinTheirFrame) {
    if (!HavePdfTools())
        GTEST_SKIP() << "poppler-utils are not installed (scripts/bootstrap)";
    TReportFixture f;
    f.AddGuest({{"FIRSTNAME", "محمد"}, {"SURNAME", "العلي"}});
    f.AddGuest({{"FIRSTNAME", "שרה"}, {"SURNAME", "כהן"}});
    f.AddGuest({{"FIRSTNAME", "Anna"}, {"SURNAME", "Smith"}});
    // The guest list; a line whose names change style inside a word (between Arabic letters
    // that join, between the lam and alef of a ligature, inside a Hebrew name); a right-to-left
    // sentence in a frame too narrow for one line; a name turned upside down as on a tent card.
    const auto doc = f.Parse(QString::fromUtf8(
        "<QV_REPORT><PAGE_STYLE page-width=\"210mm\" page-height=\"297mm\"/>"
        "<GUESTLIST sorted-by=\"FIRSTNAME\"><COLUMNFIELD field-name=\"FIRSTNAME\"/><COLUMNFIELD field-name=\"SURNAME\"/></GUESTLIST>"
        "<PARA font-size=\"16pt\">Guests: م<B>ح</B>مد, سل<B>ام</B> and ש<B>ר</B>ה at table 3</PARA>"
        "<AREA left=\"20mm\" top=\"150mm\" width=\"32mm\" height=\"40mm\" font-size=\"12pt\">محمد بن عبد الله العلي</AREA>"
        "<AREA left=\"100mm\" top=\"200mm\" width=\"60mm\" height=\"20mm\" orientation=\"180\" align=\"center\" font-size=\"14pt\">"
        "ع<B>ب</B>د الله</AREA></QV_REPORT>"));
    TLayoutEngine engine;
    doc->Execute(engine);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("rtl.pdf"));
    ASSERT_EQ(OutputToPDF(engine.Execute(), pdf), QString());

    const QString out = ArtifactDir() + QStringLiteral("/layout");
    QDir().mkpath(out);
    RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("110"), QStringLiteral("-f"),
                                         QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), pdf, out + QStringLiteral("/rtl_names")});

    // The text holds every name as typed, the split words whole.
    const QString raw = RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    const QString text = AsTyped(raw);
    for (const char* name : {"محمد", "العلي", "שרה", "כהן", "Anna", "محمد بن", "عبد الله", "Guests:", "at table 3"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(name))) << name << " in\n" << text.toStdString();
    // Lam and alef split by the style change are one ligature, drawn once.
    EXPECT_EQ(text.count(QString::fromUtf8("سلام")), 1) << text.toStdString();
    EXPECT_EQ(text.count(QString::fromUtf8("لا")), 1) << text.toStdString();
    // The letters of the split Arabic words keep their joined forms, as the same words written
    // in one style do (in the guest list, in the sentence): initial meem, medial hah (the bold
    // one), medial meem, final dal; initial ain, medial beh (bold), final dal.
    EXPECT_EQ(raw.count(QString::fromUtf8("ﻣﺤﻤﺪ")), 3) << raw.toStdString();
    EXPECT_EQ(raw.count(QString::fromUtf8("ﻋﺒﺪ")), 2) << raw.toStdString();

    // On the page the glyphs of each name stand from right to left, on every line that holds
    // it: the guest list's cells and the line with the split words.
    const double left = 20 * 72 / 25.4, right = 52 * 72 / 25.4, top = 150 * 72 / 25.4, bottom = 190 * 72 / 25.4;
    const std::vector<TWordBox> boxes = WordBoxes(pdf);
    std::vector<TWordBox> above;
    std::copy_if(boxes.begin(), boxes.end(), std::back_inserter(above), [&](const TWordBox& b) { return b.Bottom < top; });
    const std::map<int, QString> lines = LinesRightToLeft(above);
    for (const char* name : {"محمد", "العلي", "שרה", "כהן"})
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [&](const auto& l) { return l.second.contains(QString::fromUtf8(name)); }),
                  name == std::string("العلي") || name == std::string("כהן") ? 1 : 2)
            << name;
    // The sentence breaks into lines inside its frame (20 to 52 mm from the left), its first
    // words on the first line, at its right end.
    std::vector<TWordBox> frame;
    std::copy_if(boxes.begin(), boxes.end(), std::back_inserter(frame),
                 [&](const TWordBox& b) { return b.Top >= top - 1 && b.Bottom <= bottom; });
    for (const TWordBox& b : frame) {
        EXPECT_GE(b.Left, left - 0.5) << b.Text.toStdString();
        EXPECT_LE(b.Right, right + 0.5) << b.Text.toStdString();
    }
    const std::map<int, QString> sentence = LinesRightToLeft(frame);
    ASSERT_GE(sentence.size(), 2u);
    EXPECT_TRUE(sentence.begin()->second.startsWith(QString::fromUtf8("محمدبن"))) << sentence.begin()->second.toStdString();
    EXPECT_TRUE(sentence.rbegin()->second.endsWith(QString::fromUtf8("العلي"))) << sentence.rbegin()->second.toStdString();

    // The letters of a split word stand side by side, neither apart nor over each other, on the
    // line and on the turned card: between neighbouring glyphs only the blank between the words.
    const auto guests = std::find_if(boxes.begin(), boxes.end(), [](const TWordBox& b) { return b.Text == u"Guests:"; });
    ASSERT_NE(guests, boxes.end());
    for (const auto& [fromRow, toRow, blanks] : {std::tuple{guests->Top - 1, guests->Bottom + 1, 1},
                                                 std::tuple{200 * 72 / 25.4, 220 * 72 / 25.4, 1}}) {
        const double from = fromRow;
        const double to = toRow;
        std::vector<TWordBox> arabic;
        std::copy_if(boxes.begin(), boxes.end(), std::back_inserter(arabic), [&](const TWordBox& b) {
            return b.Top >= from && b.Bottom <= to && !b.Text.isEmpty() && b.Text.at(0).script() == QChar::Script_Arabic;
        });
        std::sort(arabic.begin(), arabic.end(), [](const TWordBox& a, const TWordBox& b) { return a.Left < b.Left; });
        ASSERT_GE(arabic.size(), 3u);
        int gaps = 0;
        for (size_t i = 1; i < arabic.size(); ++i) {
            const double gap = arabic[i].Left - arabic[i - 1].Right;
            EXPECT_GT(gap, -0.3) << arabic[i].Text.toStdString() << " over " << arabic[i - 1].Text.toStdString();
            gaps += gap > 0.3 ? 1 : 0;
        }
        EXPECT_EQ(gaps, blanks);
    }
}
