// The shipped card layouts printed for a 40-guest event through the shipped report: sheets of
// place cards, tent cards and name badges as PDF pages, in English and in a German locale, with
// review pictures; the QR codes on the badges scan to their guests' ticket texts.

#include "cards/card_store.h"
#include "eventdata/guest_group_list.h"
#include "foundation/paths.h"
#include "reports/layout/layout_engine.h"
#include "reports/layout/layout_output.h"
#include "reports/pdf_tools.h"
#include "reports/report_fixture.h"
#include "plan/guest_group.h"
#include "server/guid_text.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace qv;
using namespace qv::test;

// Runs card layouts through the whole print path and checks the result at each stage. A document
// is executed into a layout engine, the engine's own Execute returns the list of drawing commands,
// and OutputToPDF turns that list into a file. Page and frame counts are read from the commands,
// while texts, positions and codes are read from the PDF with external tools. The card store and
// the report settings must be in place before the document is executed. Without the tools, the
// checks on the PDF's contents are left out.
TEST(CardSheets, ShippedLayoutsForAFortyGuestEvent) {
    TReportFixture f;
    TQVCardStore cards;
    cards.ScanForCards(GetCardTemplatePath(QString()), QString(), nullptr, QString(), nullptr);
    ASSERT_EQ(cards.Layouts().Count(), 5);

    const char* firsts[] = {"Jürgen", "Anna", "Zoë", "Peter", "Émile", "Grace", "Kai", "Lena"};
    const char* surnames[] = {"Müller", "Groß", "Schäfer", "Weiß", "Öztürk", "Smith", "O'Brien", "Jones"};
    TQV_Group* room = f.AddRoom(QStringLiteral("Hall"));
    TQV_GuestGroup* family = f.Event.GroupList()->AddGroup(TQV_GuestGroup::CreateEmpty(&f.Event));
    family->SetGroupName(QStringLiteral("Familie Groß"));
    QStringList ids;
    // Five tables of eight seats give the 40 guests. Surnames repeat at each table, but the first
    // names shift by one per table, so no pair occurs twice: seat 1 takes entries 0 and 0 at the
    // first table, and entries 1 and 0 at the second.
    for (int t = 0; t < 5; ++t) {
        const QString table = QStringLiteral("T%1").arg(t + 1);
        TReportTable* tbl = f.AddTable(room, table);
        for (int s = 0; s < 8; ++s) {
            const int i = t * 8 + s;
            TQV_Guest* g = f.AddGuest({{"FIRSTNAME", firsts[(i + t) % 8]}, {"SURNAME", surnames[i % 8]}});
            g->FGuestData->SetField(QStringLiteral("TABLEID"), table);
            g->SetGroup(family);
            f.AddSeat(tbl, QString::number(s + 1), g);
            // The ids are kept in the order of creation, which is also the order of printing; the
            // scan of the first badge sheet relies on that.
            ids << GUIDToText36(g->EGUID());
        }
    }
    TGenericDataSet& settings = *f.Report.FReportData;
    settings.SetField(QStringLiteral("RPT_TYPE"), QStringLiteral("RPT_TYPE_PLACECARDS"));
    settings.SetField(QStringLiteral("RPT_CARDS_PER_GUEST"), QStringLiteral("1"));
    // With this template the code on a card holds the guest's id as text, the same form that is
    // collected in the list above.
    settings.SetField(QStringLiteral("TCK_BARCODE_DATA"), QStringLiteral("{{guestid}}"));

    const bool tools = HavePdfTools();
    const bool zbar = !QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty();
    const QString out = ArtifactDir() + QStringLiteral("/cards");
    QDir().mkpath(out);
    QTemporaryDir tmp;
    // The page counts follow from the cards on a sheet: three tent cards a sheet need 14 pages, as
    // 13 hold only 39, and eight badges a sheet need 5. Where 80 frames are expected, each of the
    // 40 cards draws two halves even with the frame setting off.
    const struct {
        const char* layout;
        int pages;
        const char* frame;
        int frames; // grey cell rectangles; the standard folded cards always draw their halves
    } kinds[] = {{"Place card", 4, "1", 40}, {"Tent card", 14, "0", 0}, {"Name badge", 5, "1", 40}, {"", 7, "0", 80},
                 {"Folded card 95 x 90", 7, "0", 0}};
    for (const char* lang : {"EN", "DE"}) {
        // Language and default locale apply to the whole process. German writes decimals with a
        // comma, so the same counts and texts must come out in both rounds, and both settings are
        // put back after the loops.
        SetLanguage(QLatin1String(lang));
        QLocale::setDefault(QLocale(QLatin1String(lang[0] == 'E' ? "en_GB" : "de_DE")));
        for (const auto& kind : kinds) {
            SCOPED_TRACE(std::string(lang) + ' ' + kind.layout);
            settings.SetField(QStringLiteral("RPT_CARDLAYOUT_SEL"), QString::fromUtf8(kind.layout));
            settings.SetField(QStringLiteral("RPT_CARD_DRAWFRAME"), QLatin1String(kind.frame));
            report::TQV_Document doc(&f.Report, GetReportTemplatePath(QStringLiteral("process_report.xml")));
            doc.SetCardFormats(&cards);
            TLayoutEngine engine;
            doc.Execute(engine);
            const QStringList tmf = engine.Execute();
            // Each page contributes one entry that is exactly NP, so counting equal strings counts
            // pages.
            EXPECT_EQ(tmf.count(QStringLiteral("NP")), kind.pages);
            // Cells with a frame to cut along: one grey rectangle each.
            EXPECT_EQ(tmf.filter(QRegularExpression(QStringLiteral("^DR "))).size(), kind.frames);
            // A place card in the German round gives sheet_DE_place_card. The language in the name
            // keeps the second round from overwriting the first one's pictures.
            const QString name = QStringLiteral("sheet_%1_%2").arg(QLatin1String(lang), *kind.layout ? QString::fromUtf8(kind.layout).replace(u' ', u'_').toLower() : QStringLiteral("standard"));
            const QString pdf = tmp.filePath(name + QStringLiteral(".pdf"));
            // OutputToPDF returns an error text, and an empty one means success. The steps below
            // need the file, hence the assertion.
            ASSERT_EQ(OutputToPDF(tmf, pdf), QString());
            if (!tools) continue;
            const QString text = RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
            EXPECT_TRUE(text.contains(QStringLiteral("Jürgen")) && text.contains(QStringLiteral("Müller")) &&
                        text.contains(QStringLiteral("O'Brien")))
                << text.left(300).toStdString();
            // The first and the surname of one guest share a line on place and tent cards.
            if (QByteArray(kind.layout) != "Name badge") {
                // This pair stands at index 6 of both lists and so belongs to seat 7 of the first
                // table. Finding it as one string proves that nothing was printed between the two
                // names.
                EXPECT_TRUE(text.contains(QStringLiteral("Kai O'Brien")));
            }
            if (QByteArray(kind.layout) == "Name badge") {
                EXPECT_TRUE(text.contains(QStringLiteral("Familie Groß")));
            }
            const QString png = out + u'/' + name;
            // The option singlefile keeps the page number out of the file name, so the picture's
            // path is known in advance. At 60 dots an inch it is meant for viewing only.
            RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
                                                 QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                 QStringLiteral("1"), QStringLiteral("-singlefile"), pdf, png});
            // Scanning is slow and its result does not depend on the language, so one round is
            // enough.
            if (QByteArray(kind.layout) != "Name badge" || !zbar || QByteArray(lang) != "DE") continue;
            // The codes of the first sheet, scanned at print resolution.
            const QString scan = tmp.filePath(QStringLiteral("badges"));
            RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("300"),
                                                 QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                 QStringLiteral("1"), QStringLiteral("-singlefile"), pdf, scan});
            QStringList decoded = RunTool(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"),
                                                                      scan + QStringLiteral(".png")})
                                      .split(u'\n', Qt::SkipEmptyParts);
            // The scanner reports codes in an order of its own, so both lists are sorted. The
            // first sheet holds eight badges and therefore the first eight ids; a missing, doubled
            // or misread code makes the lists differ.
            decoded.sort();
            QStringList expected = ids.mid(0, 8);
            expected.sort();
            EXPECT_EQ(decoded, expected);
        }
    }
    QLocale::setDefault(QLocale::c());
    SetLanguage(QStringLiteral("EN"));
}

TEST(CardSheets, APictureThatDoesNotLoadLeavesTheCardPrintable) {
    TReportFixture f;
    f.AddGuest({{"FIRSTNAME", "Anna"}});
    TQVCardStore cards;
    // The sheet has room for a single card. The picture comes before the text, so a failure while
    // drawing it would also cost the text that is looked for at the end.
    ParseCardConfig(
        "<card-config><card-formats><card-format name=\"S\"><PAGE_WIDTH>100mm</PAGE_WIDTH><PAGE_HEIGHT>100mm</PAGE_HEIGHT>"
        "<CARD_WIDTH>80mm</CARD_WIDTH><CARD_HEIGHT>50mm</CARD_HEIGHT><CARD_COLCOUNT>1</CARD_COLCOUNT><CARD_ROWCOUNT>1</CARD_ROWCOUNT>"
        "</card-format></card-formats><card-layouts><card-layout name=\"L\" format=\"S\"><card>"
        "<image left=\"1mm\" top=\"1mm\" width=\"20mm\" height=\"20mm\" angle=\"180\" filename=\"no such picture.png\"/>"
        "<text-block left=\"25mm\" top=\"5mm\" width=\"50mm\" height=\"10mm\" font-size=\"12\">[FIRSTNAME]</text-block>"
        "</card></card-layout></card-layouts></card-config>",
        cards.Formats(), cards.Layouts(), true, QStringLiteral("test.qvc"));
    auto* image = dynamic_cast<TQV_CardImageObject*>(cards.Layouts().FindItemByName(QStringLiteral("L"))->CardCanvas()->GetChild(0));
    ASSERT_NE(image, nullptr);
    // A file that can't be found leaves the object in the card with a null image; parsing neither
    // fails nor drops it.
    EXPECT_TRUE(image->EImage().isNull());
    auto doc = f.Parse(QStringLiteral("<QV_REPORT><PAGEFORMAT layout=\"L\"/><PLACECARDS layout=\"L\"/></QV_REPORT>"));
    doc->SetCardFormats(&cards);
    TLayoutEngine engine;
    doc->Execute(engine);
    const QStringList tmf = engine.Execute();
    // One guest and one card per sheet make exactly one page, even though the picture could not be
    // drawn.
    EXPECT_EQ(tmf.count(QStringLiteral("NP")), 1);
    QTemporaryDir tmp;
    EXPECT_EQ(OutputToPDF(tmf, tmp.filePath(QStringLiteral("card.pdf"))), QString());
    if (HavePdfTools()) {
        // The placeholder was filled and printed after the failed picture, so the rest of the card
        // was not abandoned.
        EXPECT_TRUE(RunTool(QStringLiteral("pdftotext"), {tmp.filePath(QStringLiteral("card.pdf")), QStringLiteral("-")})
                        .contains(QStringLiteral("Anna")));
    }
}

// The shipped place card folds at its help line, half its height: every text, a name long
// enough for two lines included, stands on the front face below the fold and none touches it.
TEST(CardSheets, ThePlaceCardKeepsItsTextOffTheFold) {
    // The positions can only be measured in the finished PDF, so without the tools nothing would
    // be left to check.
    if (!HavePdfTools()) GTEST_SKIP() << "poppler-utils are not installed (scripts/bootstrap)";
    TReportFixture f;
    TQVCardStore cards;
    cards.ScanForCards(GetCardTemplatePath(QString()), QString(), nullptr, QString(), nullptr);
    TQV_GuestGroup* family = f.Event.GroupList()->AddGroup(TQV_GuestGroup::CreateEmpty(&f.Event));
    family->SetGroupName(QStringLiteral("Familie Groß"));
    TReportTable* table = f.AddTable(f.AddRoom(QStringLiteral("Hall")), QStringLiteral("T1"));
    // The first name is the long one that needs two lines; the short ones show that the usual case
    // keeps clear of the fold as well.
    const char* names[][2] = {{"Anna-Katharina", "Müller-Lüdenscheidt"}, {"Kai", "Berg"}, {"Zoë", "Öztürk"}};
    int seat = 0;
    for (const auto& name : names) {
        TQV_Guest* g = f.AddGuest({{"FIRSTNAME", name[0]}, {"SURNAME", name[1]}, {"TABLEID", "T1"}});
        g->SetGroup(family);
        f.AddSeat(table, QString::number(++seat), g);
    }
    TGenericDataSet& settings = *f.Report.FReportData;
    settings.SetField(QStringLiteral("RPT_TYPE"), QStringLiteral("RPT_TYPE_PLACECARDS"));
    settings.SetField(QStringLiteral("RPT_CARDLAYOUT_SEL"), QStringLiteral("Place card"));
    settings.SetField(QStringLiteral("RPT_CARDS_PER_GUEST"), QStringLiteral("1"));
    settings.SetField(QStringLiteral("RPT_CARD_DRAWFRAME"), QStringLiteral("1"));
    report::TQV_Document doc(&f.Report, GetReportTemplatePath(QStringLiteral("process_report.xml")));
    doc.SetCardFormats(&cards);
    TLayoutEngine engine;
    doc.Execute(engine);
    QTemporaryDir tmp;
    const QString pdf = tmp.filePath(QStringLiteral("fold.pdf"));
    ASSERT_EQ(OutputToPDF(engine.Execute(), pdf), QString());
    // The words with their boxes (points from the page's top).
    const QString boxes = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    // The groups are left, top, right, bottom and the word itself; only the vertical ones and the
    // word are used.
    static const QRegularExpression word(QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    // The tool reports points, 72 to the inch, and dividing by mm turns them into millimetres. The
    // cards follow each other every 54 mm from sheetTop down, each folded at half its height.
    constexpr double mm = 72.0 / 25.4, sheetTop = 13.5, cardHeight = 54.0, fold = 27.0;
    QStringList words;
    for (auto it = word.globalMatch(boxes); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const double top = m.captured(2).toDouble() / mm - sheetTop, bottom = m.captured(4).toDouble() / mm - sheetTop;
        // The row comes from the middle of the word, so a word that slightly crosses an edge is
        // still counted to its own card and reported. A word from 88.5 to 92.5 mm has its middle
        // at 90.5, which is row 1, and its top lies 88.5 - 54 = 34.5 mm down that card.
        const int row = int((top + bottom) / 2 / cardHeight);
        // One millimetre of clearance is required, so text must start more than 28 mm below the
        // card's top.
        EXPECT_GT(top - row * cardHeight, fold + 1.0) << m.captured(5).toStdString() << " reaches the fold";
        EXPECT_LT(bottom - row * cardHeight, cardHeight) << m.captured(5).toStdString() << " leaves its card";
        words << m.captured(5);
    }
    // If the pattern matched nothing, the loop above would pass without checking a word. Looking
    // for these words proves that the boxes were really read.
    const QString all = words.join(u' ');
    for (const char* shown : {"Anna-Katharina", "Müller-Lüdenscheidt", "Familie", "Groß", "T1", "Öztürk"})
        EXPECT_TRUE(all.contains(QString::fromUtf8(shown))) << shown << ": " << all.toStdString();
}
