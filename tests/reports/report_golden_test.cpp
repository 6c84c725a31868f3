// Golden streams: every template in tests/data/reports runs against one small event and must
// give the stream of its ".stream" file. QV_UPDATE_GOLDEN=1 writes the files instead.

#include "report_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLocale>

using namespace qv;
using namespace qv::report;
using namespace qv::test;

namespace {

// Builds one small event with guests, rooms, tables and seats, runs the report templates against
// it, and compares the text recorded by a sink with the stored stream. The constructor fills the
// event and the report settings before a document is made, since the templates read both. The data
// is uneven on purpose: two guests share a surname, Dora has no seat, two seats have no guest, the
// Terrace has no tables, and T2 is added before T1. A change of order or of empty-cell handling
// therefore shows up as a changed stream.
class TGoldenEvent : public TReportFixture {
public:
    TGoldenEvent() {
        Event.SetField(QStringLiteral("EVT_PLACE"), QStringLiteral("Schloss Ems"));
        Report.FReportData->SetField(QStringLiteral("RPT_NAME"), QStringLiteral("Seating list"));
        Report.FReportData->SetField(QStringLiteral("COLUMNS"), QStringLiteral("SURNAME,FIRSTNAME,CITY"));
        Report.FReportData->SetField(QStringLiteral("BUDGET"), QStringLiteral("1234.5"));
        TQV_Guest* ann = AddGuest({{"FIRSTNAME", "Ann"}, {"SURNAME", "Smith"}, {"CITY", "Bonn"},
                                   {"VIP", "1"}, {"MENU", "Standard"}});
        TQV_Guest* bob = AddGuest({{"FIRSTNAME", "Bob"}, {"SURNAME", "Jones"}, {"CITY", "Paris"},
                                   {"MENU", "Vegetarian"}});
        TQV_Guest* cid = AddGuest({{"FIRSTNAME", "Cid"}, {"SURNAME", "Smith"}, {"CITY", "Bonn"},
                                   {"MENU", "Vegetarian"}});
        AddGuest({{"FIRSTNAME", "Dora"}, {"SURNAME", "Brown"}, {"CITY", "Aachen"}, {"VIP", "0"},
                  {"MENU", "Standard"}});
        TQV_Guest* emil = AddGuest({{"FIRSTNAME", "Emil"}, {"SURNAME", "Adams"}, {"CITY", "Bonn"},
                                    {"MENU", "Standard"}});
        TQV_Group* hall = AddRoom(QStringLiteral("Hall"));
        AddRoom(QStringLiteral("Terrace"));
        TReportTable* t2 = AddTable(hall, QStringLiteral("T2"), {800, 0, 600, 300});
        TReportTable* t1 = AddTable(hall, QStringLiteral("T1"), {0, 0, 400, 140});
        AddSeat(t1, QStringLiteral("1"), ann);
        AddSeat(t1, QStringLiteral("2"), bob);
        AddSeat(t1, QStringLiteral("3"));
        AddSeat(t2, QStringLiteral("1"), cid);
        AddSeat(t2, QStringLiteral("2"));
        AddSeat(t2, QStringLiteral("3"), emil);
    }
};

} // namespace

TEST(ReportGolden, TemplatesGiveTheirStreams) {
    // The default locale is process-wide, so it is fixed here to keep the streams independent of
    // the machine's settings.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QDir dir(DataFile(QStringLiteral("reports")));
    const QStringList templates = dir.entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name);
    // Guards against a wrong data path: an empty directory would skip the loop and pass. Adding or
    // removing a template means changing this number.
    EXPECT_EQ(templates.size(), 10);
    const bool update = qEnvironmentVariableIntValue("QV_UPDATE_GOLDEN") == 1;
    for (const QString& name : templates) {
        // A fresh event per template keeps fields written by one run out of the next.
        TGoldenEvent event;
        TQV_Document doc(&event.Report, dir.filePath(name));
        qv::TRecordingSink sink;
        doc.Execute(sink);
        const QString expectedPath = dir.filePath(QString(name).replace(QLatin1String(".xml"), QLatin1String(".stream")));
        // The comparison below still runs after writing, so an update also checks that the text
        // survives the way through UTF-8 and the file.
        if (update) WriteFile(expectedPath, sink.Text().toUtf8());
        EXPECT_EQ(sink.Text(), QString::fromUtf8(ReadAll(expectedPath))) << name.toStdString();
    }
    QLocale::setDefault(QLocale::c());
}
