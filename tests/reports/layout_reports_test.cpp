// The shipped report laid out for a 60-guest event in a room of real tables, every kind, in
// English and German, as PDF pages (with the plan drawn in) and review pictures.

#include "pdf_tools.h"
#include "report_fixture.h"

#include "foundation/graphics_resources.h"
#include "foundation/paths.h"
#include "plan/object_render.h"
#include "plan/table.h"
#include "plan/table_factory.h"
#include "reports/layout/layout_engine.h"
#include "reports/layout/layout_output.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

using namespace qv;
using namespace qv::report;
using namespace qv::test;

namespace {

// Runs a report from template to finished pages and checks each stage. SetUp fills the event held
// by F with a room, guests and report settings; a test then runs a document into a layout engine,
// takes the engine's list of drawing commands and turns it into a PDF. The commands are checked
// directly, while the PDF's text and page count are read back only if the poppler tools are
// installed. Each test gets a fresh F, but the graphics and plan units are set up once for the
// suite.
class LayoutReports : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The suite hook runs before the first F exists, so the program folder that F's
        // constructor sets is not yet in place for the two calls below.
        qputenv("QUORVEL_PROGRAM_DIR", QFile::encodeName(SourceDir()));
        InitGraphicsResources();
        InitPlanObjectUnit();
    }
    static void TearDownTestSuite() { FreePlanObjectUnit(); }

    // Six round tables of ten in a hall; 60 guests, of whom every fifth has no seat.
    void SetUp() override {
        auto plan = std::make_unique<TQV_Group>(nullptr, TGPRect{0, 0, 1500, 1000});
        std::vector<TQV_Table*> tables;
        for (int t = 0; t < 6; ++t) {
            auto table = TableFactory->CreateRoundTable(10, 160, QStringLiteral("rctable2"), false);
            table->MoveAbsolute(80 + (t % 3) * 480, 80 + (t / 3) * 480);
            // These raw pointers are used to seat the guests after the plan has been moved into
            // the room list, so the room must keep these same table objects.
            tables.push_back(table.get());
            plan->AddChild(table.release());
        }
        F.Event.RoomList()->AddRoomWithPlan(std::move(plan), QStringLiteral("Hall"));
        const char* surnames[] = {"Müller", "Groß", "Smith", "Brown", "Öztürk", "Jones"};
        const char* menus[] = {"Vegan", "Standard", "Fish"};
        for (int i = 0; i < 60; ++i) {
            // A named local, because the field list passed to AddGuest holds only pointers into
            // these bytes.
            const QByteArray first = QStringLiteral("Guest%1").arg(i + 1).toUtf8();
            TQV_Guest* g = F.AddGuest({{"FIRSTNAME", first.constData()}, {"SURNAME", surnames[i % 6]}, {"MENUE", menus[i % 3]}});
            // Guest i goes to table i % 6, seat i / 6 (0 to 9), so no seat is given twice. Guest59
            // (i = 58) sits at table 4, seat 9; Guest60 (i = 59, 59 % 5 = 4) stays unseated. That
            // seats 48 guests and leaves 12 of the 60 seats free.
            if (i % 5 != 4)
                F.Event.RoomSeating()->SeatGuest(tables[i % 6]->GetSeat(i / 6), g);
        }
        // A reference to the report's own settings, so these values stay in force for every kind
        // while the test changes only RPT_TYPE.
        TGenericDataSet& settings = *F.Report.FReportData;
        settings.SetField(QStringLiteral("RPT_NAME"), QStringLiteral("Gala"));
        settings.SetField(QStringLiteral("RPT_SHOW_PLAN"), QStringLiteral("1"));
        settings.SetField(QStringLiteral("RPT_PLAN_VIEWSTYLE"), QStringLiteral("tablenames|seatno_large|guestnames_last"));
        settings.SetField(QStringLiteral("RPT_COUNT_BY"), QStringLiteral("MENUE"));
    }

    TReportFixture F;
};

TEST_F(LayoutReports, EveryKindOfTheShippedReportInBothLanguages) {
    const bool tools = HavePdfTools();
    const QString path = GetReportTemplatePath(QStringLiteral("process_report.xml"));
    const QString out = ArtifactDir() + QStringLiteral("/layout");
    QDir().mkpath(out);
    QTemporaryDir tmp;
    // What each kind must show, in both languages.
    const struct {
        const char* type;
        // Guest data rather than report wording, so one text serves both languages.
        const char* mustShow;
        // A lower bound only; the place cards get an exact page count further down.
        int minPages;
    } kinds[] = {
        {"RPT_TYPE_GUESTS", "Guest60", 2},      {"RPT_TYPE_TABLES", "Guest7", 3},
        {"RPT_TYPE_SEATS", "Öztürk", 2},        {"RPT_TYPE_FREESEATS", "12", 1},
        {"RPT_TYPE_MEALS", "Vegan", 2},         {"RPT_TYPE_COUNTS", "Fish", 1},
        {"RPT_TYPE_PLACECARDS", "Guest59", 8},
    };
    // The layout only names an object by its id; this callback draws it from the event into the
    // rectangle it is given.
    const TTmfPainterDriver::TRenderObject render = [this](QPainter& g, const QRectF& r, const QString& id) {
        RenderObject(F.Event, g, id, r.x(), r.y(), r.width(), r.height());
    };
    for (const char* lang : {"EN", "DE"}) {
        SetLanguage(QLatin1String(lang));
        for (const auto& kind : kinds) {
            SCOPED_TRACE(std::string(lang) + ' ' + kind.type);
            // Must be set before the document runs, as it selects the kind of report.
            F.Report.FReportData->SetField(QStringLiteral("RPT_TYPE"), QLatin1String(kind.type));
            TQV_Document doc(&F.Report, path);
            TLayoutEngine engine;
            // The document writes its elements and text into the engine first; only then can
            // engine.Execute() lay them out as command lines.
            doc.Execute(engine);
            const QStringList tmf = engine.Execute();
            // Counts lines that are exactly "NP", one for each page; pdfinfo must later report the
            // same number.
            const int pages = static_cast<int>(tmf.count(QStringLiteral("NP")));
            EXPECT_GE(pages, kind.minPages) << tmf.mid(0, 40).join(u'\n').toStdString();
            // The table report holds the picture of its room.
            EXPECT_EQ(tmf.filter(QRegularExpression(QStringLiteral("^EO .* ROOM_0\\|"))).size(),
                      QByteArray(kind.type) == "RPT_TYPE_TABLES" ? 1 : 0);
            // For example report_EN_rpt_type_guests, so no kind or language overwrites another's
            // pictures.
            const QString name = QStringLiteral("report_%1_%2").arg(QLatin1String(lang), QString::fromLatin1(kind.type).toLower());
            const QString pdf = tmp.filePath(name + QStringLiteral(".pdf"));
            // An empty string means success. A failure ends the whole test, not just this kind.
            ASSERT_EQ(OutputToPDF(tmf, pdf, render), QString());
            if (!tools)
                continue;
            const QString info = RunTool(QStringLiteral("pdfinfo"), {pdf});
            // The line break after the number keeps 8 from matching 80.
            EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(pages))));
            const QString content = RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
            EXPECT_TRUE(content.contains(QString::fromUtf8(kind.mustShow))) << content.left(400).toStdString();
            EXPECT_FALSE(content.contains(QStringLiteral("RPT_")) || content.contains(QStringLiteral("SEATAUTH_")))
                << "an untranslated key";
            if (QByteArray(kind.type) == "RPT_TYPE_PLACECARDS") {
                // 48 seated guests on six cards a sheet; each name twice, once turned.
                EXPECT_EQ(pages, 8);
                // The space and surname keep Guest10 to Guest19 out of the count, as the space
                // after Guest5 does for Guest50 to Guest59.
                EXPECT_EQ(content.count(QStringLiteral("Guest1 Müller")), 2) << content.left(300).toStdString();
                EXPECT_EQ(content.count(QStringLiteral("Guest5 ")), 0); // not seated
            }
            // Pictures of the first two pages at 50 dpi go to the artifact folder, which outlasts
            // the temporary PDF.
            RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("50"),
                                             QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("2"),
                                             pdf, out + u'/' + name});
        }
    }
    // The loop ends in German, and the language is a global setting that outlives this test.
    SetLanguage(QStringLiteral("EN"));
}

// A planner's own template that includes the event plan prints the plan's rows: the labels of
// the shipped wedding plan and the values entered for them. The tag map wrote rows the layout
// did not know, and nothing of the plan was printed.
TEST_F(LayoutReports, ATemplateThatIncludesThePlanPrintsItsRows) {
    F.Event.EventPlanData()->SetField(QStringLiteral("ceremony_registry"), QStringLiteral("Town hall Kiel"));
    F.Event.EventPlanData()->SetField(QStringLiteral("food_caterer"), QStringLiteral("Fischer Feinkost"));
    auto doc = F.Parse(QStringLiteral("<QV_REPORT><H1>Our plan</H1><include plan=\"wedding_EN.plan\"/></QV_REPORT>"));
    TLayoutEngine engine;
    doc->Execute(engine);
    const QStringList tmf = engine.Execute();
    // Keeps only plain text commands. Joining with line breaks means an expected phrase must stand
    // whole within one command.
    const QString text = tmf.filter(QRegularExpression(QStringLiteral("^T "))).join(u'\n');
    // "Our plan" comes from the template and the two values from the fields set above; the rest
    // must come in with the included plan.
    for (const char* shown : {"Our plan", "Wedding plan", "Ceremony", "Registry office", "Town hall Kiel", "Caterer",
                              "Fischer Feinkost", "Drinks and bar", "Photographer", "booked"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(shown))) << shown << "\n" << text.toStdString();
    // The page as a review picture.
    if (!HavePdfTools()) return;
    QTemporaryDir tmp;
    const QString pdf = tmp.filePath(QStringLiteral("plan.pdf"));
    // This template draws no room, so the render callback is left empty.
    ASSERT_EQ(OutputToPDF(tmf, pdf, {}), QString());
    const QString out = ArtifactDir() + QStringLiteral("/layout");
    QDir().mkpath(out);
    RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-f"),
                                     QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), pdf,
                                     out + QStringLiteral("/report_with_event_plan")});
}

} // namespace
