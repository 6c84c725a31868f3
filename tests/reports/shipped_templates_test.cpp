// The report templates the program ships: each report type and the tickets run against a
// small event and produce their tables and codes.

#include "report_fixture.h"

#include "foundation/paths.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::report;
using namespace qv::test;

// Runs the shipped report and ticket templates against a few guests, rooms and seats held in a
// fixture, and compares what a recording sink receives. Settings go into the report's FReportData
// first, then a TQV_Document built from the report and a template path executes into the sink,
// whose lines are searched for tables, areas and texts. The same field set is checked after runs
// to show that template variables stay out of it. The last test covers where a new report's
// settings come from and that the type names are localized.
TEST(ShippedTemplates, DefaultReportListsByItsType) {
    TReportFixture f;
    TQV_Guest* ann = f.AddGuest({{"FIRSTNAME", "Ann"}, {"SURNAME", "Smith"}, {"MENUE", "Vegan"}});
    f.AddGuest({{"FIRSTNAME", "Bob"}, {"SURNAME", "Jones"}, {"MENUE", "Standard"}});
    TQV_Group* room = f.AddRoom(QStringLiteral("Hall"));
    TReportTable* table = f.AddTable(room, QStringLiteral("T1"));
    f.AddSeat(table, QStringLiteral("1"), ann);
    // A seat without a guest, so that the free seats case has something to list.
    f.AddSeat(table, QStringLiteral("2"));
    const QString path = GetReportTemplatePath(QStringLiteral("process_report.xml"));
    const struct {
        const char* type;
        const char* columns;
        int tables;
        const char* mustHold;
        // Rows that leave this out expect no AREA at all; the place card row expects 2 areas and
        // no table.
        int areas = 0;
    } cases[] = {
        {"", "", 1, "text \"Jones\""},
        {"RPT_TYPE_GUESTS", "FIRSTNAME,MENUE", 1, "text \"Vegan\""},
        {"RPT_TYPE_TABLES", "", 1, "text \"T1\""},
        {"RPT_TYPE_FREESEATS", "", 1, "text \"free seats\""},
        {"RPT_TYPE_MEALS", "", 1, "text \"Count\""},
        {"RPT_TYPE_SEATS", "", 1, "text \"Smith\""},
        {"RPT_TYPE_COUNTS", "", 1, "text \"Vegan\""},
        // Ann is the one seated guest: her card's two faces.
        {"RPT_TYPE_PLACECARDS", "", 0, "text \"Smith\"", 2},
        // An event kept in a file has no seating log: the headings over no rows.
        {"RPT_TYPE_HISTORY", "", 1, "text \"Changed by\""},
    };
    // Set once for all cases. The counts case depends on it: grouping by MENUE is what makes
    // "Vegan" appear there.
    f.Report.FReportData->SetField(QStringLiteral("RPT_COUNT_BY"), QStringLiteral("MENUE"));
    for (const auto& c : cases) {
        // All cases share one report, so both fields are written on every pass, even when empty;
        // otherwise the column list of the guests case would carry over into the next ones.
        f.Report.FReportData->SetField(QStringLiteral("RPT_TYPE"), QLatin1String(c.type));
        f.Report.FReportData->SetField(QStringLiteral("RPT_GUESTLIST_COLS"), QLatin1String(c.columns));
        TQV_Document doc(&f.Report, path);
        qv::TRecordingSink sink;
        doc.Execute(sink);
        // Counts entries equal to the whole string, so a line that merely contains "start TABLE"
        // does not add to it.
        EXPECT_EQ(sink.Lines().count(QStringLiteral("start TABLE")), c.tables) << c.type;
        EXPECT_EQ(sink.Lines().count(QStringLiteral("start AREA")), c.areas) << c.type;
        EXPECT_TRUE(sink.Lines().contains(QLatin1String(c.mustHold))) << c.type << "\n"
                                                                      << sink.Text().toStdString();
        // Searches the full text for a fragment, unlike the line checks above, so a setting or
        // type name left untranslated inside a longer line fails too.
        EXPECT_FALSE(sink.Text().contains(QLatin1String("RPT_"))) << c.type;
    }
}

TEST(ShippedTemplates, TicketsOfTheSelectedGuests) {
    TReportFixture f;
    TQV_Guest* ann = f.AddGuest({{"FIRSTNAME", "Ann"}, {"SURNAME", "Smith"}});
    f.AddGuest({{"FIRSTNAME", "Bob"}, {"SURNAME", "Jones"}});
    TQV_Guest* cid = f.AddGuest({{"FIRSTNAME", "Cid"}, {"SURNAME", "Brown"}});
    // Only Cid gets a seat, so "T7" below can come only from his ticket; Ann's is made without
    // one.
    f.AddSeat(f.AddTable(f.AddRoom(QStringLiteral("Hall")), QStringLiteral("T7")), QStringLiteral("3"), cid);
    f.Report.FReportData->SetField(QStringLiteral("TCK_BARCODE_DATA"), QStringLiteral("{{guestid}}"));
    // The selection is a comma-separated list of GUESTID values. Bob's is left out, which is why
    // "Jones" must not appear.
    f.Report.FReportData->SetField(QStringLiteral("RPTSEL_TICKETSEL"),
                                   ann->GetFieldValue(QStringLiteral("GUESTID")) + u',' +
                                       cid->GetFieldValue(QStringLiteral("GUESTID")));
    TQV_Document doc(&f.Report, GetReportTemplatePath(QStringLiteral("process_tickets.xml")));
    qv::TRecordingSink sink;
    doc.Execute(sink);
    const QStringList lines = sink.Lines();
    // The filter matches part of a line, so the rest of each SVG may differ. One block for each of
    // the two selected guests gives 2.
    EXPECT_EQ(lines.filter(QStringLiteral("xml \"<BLOCK><svg")).size(), 2);
    EXPECT_TRUE(lines.contains(QStringLiteral("text \"Smith\"")));
    EXPECT_FALSE(lines.contains(QStringLiteral("text \"Jones\"")));
    EXPECT_TRUE(lines.contains(QStringLiteral("text \"T7\"")));
    EXPECT_TRUE(lines.contains(QStringLiteral("text \"Table number\"")));
}

// A run keeps its variables ("set", "add", the loop counters of the shipped templates) to
// itself: the report's settings, which the event file stores, are as they were before, and
// the variables still count while the template runs.
TEST(ShippedTemplates, ARunLeavesTheReportSettingsAsTheyWere) {
    TReportFixture f;
    TQV_Guest* ann = f.AddGuest({{"FIRSTNAME", "Ann"}, {"SURNAME", "Smith"}});
    f.AddSeat(f.AddTable(f.AddRoom(QStringLiteral("Hall")), QStringLiteral("T1")),
              QStringLiteral("1"), ann);
    TGenericDataSet& settings = *f.Report.FReportData;
    settings.SetField(QStringLiteral("RPT_TYPE"), QStringLiteral("RPT_TYPE_GUESTS"));
    settings.SetField(QStringLiteral("RPT_GUESTLIST_COLS"), QStringLiteral("FIRSTNAME,SURNAME"));
    settings.SetField(QStringLiteral("RPTSEL_TICKETSEL"), ann->GetFieldValue(QStringLiteral("GUESTID")));
    // Gives the "add" further down a stored value to start from, so that a result written back
    // would show as a changed field.
    settings.SetField(QStringLiteral("TOTAL"), QStringLiteral("1"));
    // Takes name=value pairs in field list order. The settings are captured by reference, so each
    // call reads their current state, and an added, removed or changed field makes two lists
    // differ.
    const auto fields = [&settings] {
        QStringList all;
        for (const QString& name : settings.GetFieldList())
            all << name + u'=' + settings.GetField(name);
        return all;
    };
    // Has to follow the last SetField, or the test's own settings would count as changes.
    const QStringList before = fields();
    const struct {
        const char* name;
        QString path;
        const char* mustHold;
    } cases[] = {
        {"report", GetReportTemplatePath(QStringLiteral("process_report.xml")), "text \"Smith\""},
        {"tickets", GetReportTemplatePath(QStringLiteral("process_tickets.xml")), "text \"Smith\""},
    };
    for (const auto& c : cases) {
        TQV_Document doc(&f.Report, c.path);
        qv::TRecordingSink sink;
        doc.Execute(sink);
        EXPECT_TRUE(sink.Lines().contains(QLatin1String(c.mustHold))) << c.name;
        // Checked after each template, so a failure names the one that altered the settings.
        EXPECT_EQ(fields(), before) << c.name;
    }
    const QStringList written = f.Run(QStringLiteral(
        "<QV_REPORT><set var=\"FRESH\" value=\"x\"/><add var=\"TOTAL\" value=\"2\"/>"
        "<for var=\"I\" start=\"1\" end=\"2\"/><QV_FIELD field-name=\"FRESH\"/>"
        "<QV_FIELD field-name=\"TOTAL\"/><QV_FIELD field-name=\"I\"/></QV_REPORT>"));
    EXPECT_EQ(written, L({"start QV_REPORT", "text \"x\"", "text \"3\"", "text \"2\"", "end QV_REPORT"}));
    EXPECT_EQ(fields(), before);
}

TEST(ShippedTemplates, NewReportsStartFromTheShippedDefaults) {
    TReportFixture f;
    TUTF8IniFile defaults(GetConfigFilePath(QStringLiteral("qvdefaults.ini")));
    // Must be in place before the report below is constructed, since its fields are read straight
    // afterwards with nothing else setting them.
    f.Services.Defaults = &defaults;
    TQV_Report report(QUuid::createUuid(), QStringLiteral("process_report.xml"), QStringLiteral("New"));
    EXPECT_EQ(report.FReportData->GetField(QStringLiteral("RPT_TYPE")), QStringLiteral("RPT_TYPE_GUESTS"));
    EXPECT_EQ(report.FReportData->GetField(QStringLiteral("RPT_SHOW_PLAN")), QStringLiteral("1"));
    EXPECT_EQ(report.FReportData->GetField(QStringLiteral("RPT_COUNT_BY")), QStringLiteral("MENUE"));
    // Every kind named in the template's settings has its name in both languages.
    for (const char* lang : {"EN", "DE"}) {
        SetLanguage(QLatin1String(lang));
        for (const char* kind : {"RPT_TYPE_GUESTS", "RPT_TYPE_TABLES", "RPT_TYPE_SEATS", "RPT_TYPE_FREESEATS",
                                 "RPT_TYPE_MEALS", "RPT_TYPE_COUNTS", "RPT_TYPE_PLACECARDS",
                                 "RPT_TYPE_HISTORY"})
            EXPECT_NE(LocalizeString(QStringLiteral("DATA_TEXT"), QLatin1String(kind), QString()), QString()) << lang << kind;
    }
    // The language is not part of the fixture, so German would otherwise stay on for later tests
    // in the same process, some of which expect English texts such as "Table number".
    SetLanguage(QStringLiteral("EN"));
}
