// The event's reports as records: their XML in the event file and in report files, importing
// report files (twice, and hostile ones), the server object, and what removing a report does
// to the viewers that show it.

#include "report_fixture.h"

#include "foundation/errors.h"
#include "foundation/paths.h"
#include "reports/report_output.h"
#include "server/guid_text.h"

#include <QBuffer>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::test;

namespace {

// Checks how reports are kept, moved and shown: reports are created in the event's list, written
// as XML, read back from files or JSON, and removed while viewers are open. The ReportRecords
// fixture gives its tests an event and a temporary directory, and its Import helper stands in for
// the user who is asked about replacing a report. Two fakes take the place of the program's
// windows and count what the report code asks of them. The host is a global setting, so the test
// that registers one must unregister it before the fake goes away.
QByteArray XMLOf(const TQV_Report& report) {
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    report.WriteReportXML(buf);
    return buf.data();
}

class ReportRecords : public ::testing::Test {
protected:
    TReportList& List() { return *F.Event.ReportList(); }
    QString Path(const char* name) const { return Files.filePath(QLatin1String(name)); }
    // Imports with a fixed answer to the question whether a report with the same key is to be
    // replaced. The error text is copied out even on success, so a caller's old text is
    // overwritten and an empty string means that nothing was reported.
    TQV_Report* Import(const QString& file, bool replace, QString* error = nullptr) {
        QString e;
        TQV_Report* r = List().ImportReport(file, [replace](const QString&) { return replace; }, e);
        if (error) *error = e;
        return r;
    }

    // Googletest builds a new fixture for every test, so the report list starts empty and file
    // names such as r.qvx can be used again.
    TReportFixture F;
    QTemporaryDir Files;
};

TEST_F(ReportRecords, NamesAndValuesSurviveAReportFile) {
    // The name carries an ampersand, quotes, angle brackets and umlauts, so it comes back
    // unchanged only if writing escapes it and reading undoes the escaping.
    TQV_Report* report = List().AddReportInternal(QUuid::createUuid(), QString(), QStringLiteral("Tische & \"Gäste\" <Süd>"));
    report->FReportData->SetField(QStringLiteral("RPT_GUESTLIST_COLS"), QStringLiteral("SURNAME,CITY"));
    // This field, Ts_create and the REST address set below are working data of this program or the
    // server, and must stay out of the XML.
    report->FReportData->SetField(QStringLiteral("_SCRATCH"), QStringLiteral("x"));
    report->FReportData->SetField(QStringLiteral("Ts_create"), QStringLiteral("/Date(1)/"));
    report->SetRESTURI(QStringLiteral("Reports(1)"));

    const QByteArray xml = XMLOf(*report);
    // The bytes C3 A4 and C3 BC are the two umlauts in UTF-8. The literal is broken before the d
    // because that letter is a hex digit and would otherwise be taken into the escape.
    EXPECT_TRUE(xml.contains("description=\"Tische &amp; &quot;G\xC3\xA4ste&quot; &lt;S\xC3\xBC""d&gt;\"")) << xml.constData();
    EXPECT_FALSE(xml.contains("_SCRATCH"));
    EXPECT_FALSE(xml.contains("__resturi"));
    EXPECT_FALSE(xml.contains("Ts_create"));
    EXPECT_FALSE(report->GetReportXML().contains(u'\r'));

    report->SaveReport(Path("r.qvx"));
    const QByteArray file = ReadAll(Path("r.qvx"));
    EXPECT_TRUE(file.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<quorvel-report>\n<report guid=\""));
    // Imported again as a copy: same name and settings under a key of its own.
    TQV_Report* copy = Import(Path("r.qvx"), false);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->EName(), report->EName());
    EXPECT_EQ(copy->FReportData->GetField(QStringLiteral("RPT_GUESTLIST_COLS")), QStringLiteral("SURNAME,CITY"));
    EXPECT_NE(copy->EGUID(), report->EGUID());
    // The original is still in the list with the same key, so the copy needs a new one: both
    // lookups must find their own report.
    EXPECT_EQ(List().GetReportByGuid(report->EGUID()), report);
    EXPECT_EQ(List().GetReportByGuid(copy->EGUID()), copy);
}

// On a full disk the report file was said to be saved and left cut off. The save fails now and
// the older file stays.
TEST_F(ReportRecords, ASaveOnAFullDiskFailsAndKeepsTheOlderFile) {
    TQV_Report* report = List().AddReportInternal(QUuid::createUuid(), QString(), QStringLiteral("Tische"));
    report->SaveReport(Path("r.qvx"));
    const QByteArray older = ReadAll(Path("r.qvx"));
    // The added field makes the new text longer than the older file, so it cannot fit into half of
    // that file's size.
    report->FReportData->SetField(QStringLiteral("RPT_GUESTLIST_COLS"), QStringLiteral("SURNAME,CITY"));
    // The lambda gives false only if the save throws EInOutError with the file's name in the
    // message. A save that claims success, or an error without the name, gives true and fails the
    // comparison, as does an empty optional.
    EXPECT_EQ(RunWithFileSizeLimit(older.size() / 2, [&] {
                  try {
                      report->SaveReport(Path("r.qvx"));
                      return true;
                  } catch (const EInOutError& e) {
                      return !e.Message().contains(Path("r.qvx")); // false: failed, naming the file
                  }
              }),
              std::optional<bool>(false));
    EXPECT_EQ(ReadAll(Path("r.qvx")), older);
}

TEST_F(ReportRecords, ImportingAReportTwiceReplacesItOrAddsACopy) {
    TQV_Report* first = List().AddReportInternal(QUuid::createUuid(), QString(), QStringLiteral("Seating"));
    List().AddReportInternal(QUuid::createUuid(), QString(), QStringLiteral("Second"));
    first->SaveReport(Path("s.qvx"));
    // The key is read before the import, because the first report must not be used once it has
    // been replaced.
    const QUuid key = first->EGUID();
    // Renaming after the save makes list and file differ, so finding Seating again proves that the
    // settings came from the file.
    first->SetEName(QStringLiteral("Changed here"));

    TQV_Report* replaced = Import(Path("s.qvx"), true);
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(List().Count(), 2);
    EXPECT_EQ(List().GetReport(0), replaced) << "the replacement takes the old report's place";
    EXPECT_EQ(replaced->EGUID(), key);
    EXPECT_EQ(replaced->EName(), QStringLiteral("Seating"));

    // Removing the copy leaves the original findable under its key.
    TQV_Report* copy = Import(Path("s.qvx"), false);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(List().Count(), 3);
    // The list gives the removed report back to the caller, and reset() destroys it at once. The
    // pointer copy is invalid from here on.
    List().RemoveReportInternal(copy).reset();
    EXPECT_EQ(List().GetReportByGuid(key), replaced);
}

TEST_F(ReportRecords, HostileReportFilesAreRefusedAndChangeNothing) {
    const QByteArray guid = GUIDToText36(QUuid::createUuid()).toLatin1();
    // Ends inside the open report-data element: alone it is the cut-off case, and with a field and
    // the closing tags added it becomes the oversized one.
    const QByteArray good = "<quorvel-report><report guid=\"" + guid + "\" description=\"A\"><report-data>";
    const struct {
        const char* name;
        QByteArray text;
    } cases[] = {
        {"cut off", good},
        {"other root", "<quorvel-event><report guid=\"" + guid + "\"/></quorvel-event>"},
        {"entity expansion",
         "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
         "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">]><quorvel-report><report guid=\"" + guid +
             "\"><report-data><RPT_NAME>&c;&c;&c;</RPT_NAME></report-data></report></quorvel-report>"},
        {"no guid", "<quorvel-report><report description=\"A\"><report-data/></report></quorvel-report>"},
        {"bad guid", "<quorvel-report><report guid=\"12\"><report-data/></report></quorvel-report>"},
        {"no report", "<quorvel-report/>"},
        {"huge field", good + "<RPT_NAME>" + QByteArray(int(MaxReportFileSize), 'x') +
                           "</RPT_NAME></report-data></report></quorvel-report>"},
    };
    // Each case must return no report, give an error text and leave the list empty. The count is
    // checked inside the loop, so a half-imported report is reported under the case that left it.
    for (const auto& c : cases) {
        WriteFile(Path("bad.qvx"), c.text);
        QString error;
        EXPECT_EQ(Import(Path("bad.qvx"), false, &error), nullptr) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
        EXPECT_EQ(List().Count(), 0) << c.name;
    }
    // A missing file is no error.
    QString error;
    // Null with an empty error sets this apart from a refused file, where the same null comes with
    // a text.
    EXPECT_EQ(Import(Path("none.qvx"), false, &error), nullptr);
    EXPECT_TRUE(error.isEmpty());
}

TEST_F(ReportRecords, ParsedSettingsReplaceTheOldOnesAndMissingFieldsTakeTheirDefaults) {
    // Fields that a report text leaves out are filled from this file, so it must be handed to the
    // services before ParseData runs.
    TUTF8IniFile defaults(GetConfigFilePath(QStringLiteral("qvdefaults.ini")));
    F.Services.Defaults = &defaults;
    TQV_Report report(QUuid::createUuid(), QString(), QStringLiteral("Old"), &F.Event);
    report.FReportData->SetField(QStringLiteral("RPT_TYPE"), QStringLiteral("RPT_TYPE_SEATS"));
    report.FReportData->SetField(QStringLiteral("STALE"), QStringLiteral("1"));
    // The data set has a key of its own, noted here because parsing replaces the fields but must
    // keep the data set's identity.
    const QUuid key = report.FReportData->EGUID();
    report.ParseData(QStringLiteral("<report guid=\"x\"><report-data><RPT_NAME>New</RPT_NAME>"
                                    "<RPT_COUNT_BY>CITY</RPT_COUNT_BY></report-data></report>"));
    EXPECT_EQ(report.EName(), QStringLiteral("New"));
    EXPECT_EQ(report.FReportData->GetField(QStringLiteral("RPT_COUNT_BY")), QStringLiteral("CITY"));
    // RPT_TYPE was RPT_TYPE_SEATS and is not in the parsed text, so it goes to the default instead
    // of keeping the old value. STALE has no default and vanishes.
    EXPECT_EQ(report.FReportData->GetField(QStringLiteral("RPT_TYPE")), QStringLiteral("RPT_TYPE_GUESTS"));
    EXPECT_FALSE(report.FReportData->ContainsField(QStringLiteral("STALE")));
    EXPECT_EQ(report.FReportData->EGUID(), key);
}

TEST_F(ReportRecords, TheServerObjectNamesItsEntityAndKeys) {
    // A fixed key, because the addresses expected below spell it out.
    const QUuid r = QUuid::fromString(QStringLiteral("{11111111-2222-3333-4444-555555555555}"));
    QJsonObject json{{QStringLiteral("Report_ID"), GUIDToText36(r)},
                     {QStringLiteral("Report_name"), QStringLiteral("From the server")},
                     {QStringLiteral("Reporttemplate"), QString()},
                     {QStringLiteral("Report_data"), QStringLiteral("<report><report-data><RPT_TYPE>RPT_TYPE_MEALS</RPT_TYPE>"
                                                                    "</report-data></report>")}};
    // A server may declare the members in capitals: they are read all the same.
    QJsonObject capitals;
    // Report_ID becomes REPORT_ID and so on, while the values stay as they are.
    for (auto it = json.begin(); it != json.end(); ++it) capitals.insert(it.key().toUpper(), it.value());
    auto shouted = TQV_Report::CreateFromJson(&F.Event, capitals);
    EXPECT_EQ(shouted->EGUID(), r);
    EXPECT_EQ(shouted->EName(), QStringLiteral("From the server"));
    EXPECT_EQ(shouted->FReportData->GetField(QStringLiteral("RPT_TYPE")), QStringLiteral("RPT_TYPE_MEALS"));
    auto report = TQV_Report::CreateFromJson(&F.Event, json);
    // The server sent an empty template name, which stands for the standard template. The same
    // name is written back to the server further down.
    EXPECT_EQ(report->ETemplate(), QStringLiteral("process_report.xml"));
    EXPECT_EQ(report->EName(), QStringLiteral("From the server"));
    EXPECT_EQ(report->FReportData->GetField(QStringLiteral("RPT_TYPE")), QStringLiteral("RPT_TYPE_MEALS"));
    const QString e = GUIDToText36(F.Event.EEventID());
    // Without a stored address the report builds one from the event's key and its own.
    EXPECT_EQ(report->GetRESTURI(),
              QStringLiteral("Reports(FK_event_ID=guid'%1',Report_ID=guid'11111111-2222-3333-4444-555555555555')").arg(e));
    EXPECT_EQ(List().GetRESTURI(), QStringLiteral("Reports?$filter=FK_event_ID eq guid'%1'").arg(e));
    std::unique_ptr<TGenericDataSet> db;
    // The fields written for the server use the server's member names and the 36-character key
    // text without braces.
    report->GetDBData(db);
    EXPECT_EQ(db->GetField(QStringLiteral("Report_ID")), QStringLiteral("11111111-2222-3333-4444-555555555555"));
    EXPECT_EQ(db->GetField(QStringLiteral("FK_event_ID")), e);
    EXPECT_EQ(db->GetField(QStringLiteral("Reporttemplate")), QStringLiteral("process_report.xml"));
    EXPECT_FALSE(db->GetField(QStringLiteral("Report_data")).contains(u'\r'));
    // An address that has been set takes precedence over the built one.
    report->SetRESTURI(QStringLiteral("Reports(stored)"));
    EXPECT_EQ(report->GetRESTURI(), QStringLiteral("Reports(stored)"));
}

// A server that keeps no name of its own beside the settings (no member, or an empty one) and
// members the report does not write leave the name the settings hold.
TEST_F(ReportRecords, TheNameInTheSettingsStandsWhereTheServerKeepsNone) {
    const QString data = QStringLiteral("<report><report-data><RPT_NAME>Liste</RPT_NAME></report-data></report>");
    const struct {
        const char* Case;
        QJsonObject Members;
        const char* Name;
    } cases[] = {
        {"a name of its own", {{QStringLiteral("Report_name"), QStringLiteral("Kept")}}, "Kept"},
        {"no name member", {}, "Liste"},
        {"an empty name member", {{QStringLiteral("Report_name"), QJsonValue::Null}}, "Liste"},
        {"members of the settings' names", {{QStringLiteral("RPT_NAME"), QJsonValue::Null}, {QStringLiteral("RPT_TYPE"), QJsonValue::Null}}, "Liste"},
    };
    // Each case goes both ways a server object can arrive: as a new report and as an update of a
    // known one. In the update the old name Before must give way even where the server sends no
    // name, since the settings then supply Liste.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        QJsonObject json = c.Members;
        json.insert(QStringLiteral("Report_ID"), GUIDToText36(QUuid::createUuid()));
        json.insert(QStringLiteral("Report_data"), data);
        EXPECT_EQ(TQV_Report::CreateFromJson(&F.Event, json)->EName(), QLatin1String(c.Name));
        TQV_Report known(QUuid::createUuid(), QString(), QStringLiteral("Before"), &F.Event);
        known.SetDBDataJson(json);
        EXPECT_EQ(known.EName(), QLatin1String(c.Name));
    }
}

// Two texts of the same settings, written in another order and with another description, are
// alike for the server comparison; other settings are not, and are named by name and kind.
TEST_F(ReportRecords, ReportTextsOfTheSameSettingsAreAlike) {
    TUTF8IniFile defaults(GetConfigFilePath(QStringLiteral("qvdefaults.ini")));
    F.Services.Defaults = &defaults;
    TQV_Report report(QUuid::createUuid(), QString(), QStringLiteral("Liste"), &F.Event);
    const QJsonValue mine(QStringLiteral("<report guid=\"x\" description=\"Liste\"><report-data><RPT_NAME>Liste</RPT_NAME>"
                                         "<RPT_TYPE>RPT_TYPE_TABLES</RPT_TYPE></report-data></report>"));
    const QJsonValue reordered(QStringLiteral("<report description=\"\"><report-data>\n<RPT_TYPE>RPT_TYPE_TABLES</RPT_TYPE>\n"
                                              "<RPT_NAME>Liste</RPT_NAME>\n</report-data></report>"));
    const QJsonValue other(QStringLiteral("<report><report-data><RPT_NAME>Liste</RPT_NAME></report-data></report>"));
    // The two texts differ in field order, line breaks, description and guid attribute, but hold
    // the same two settings.
    EXPECT_TRUE(report.SameRESTValue(QStringLiteral("Report_data"), mine, reordered));
    // The other text lacks RPT_TYPE, whose default is RPT_TYPE_GUESTS, while this one says
    // RPT_TYPE_TABLES.
    EXPECT_FALSE(report.SameRESTValue(QStringLiteral("Report_data"), mine, other));
    // The comparison by settings belongs to Report_data; under another member name the same two
    // texts do not count as alike.
    EXPECT_FALSE(report.SameRESTValue(QStringLiteral("Report_name"), mine, reordered));
    EXPECT_TRUE(report.RESTValueText(QStringLiteral("Report_data"), mine).startsWith(QStringLiteral("Liste (")));
    // For other members the report offers no wording of its own and returns an empty text.
    EXPECT_TRUE(report.RESTValueText(QStringLiteral("Report_name"), mine).isEmpty());
}

// Viewers and the program's side, as the shell would be.
class TFakeView : public IQVReportView {
public:
    explicit TFakeView(bool multi) : Multi(multi) {}
    TQV_Report* EReport() const override { return Report; }
    void SetEReport(TQV_Report* report) override {
        // Leaves the old report's view list before switching, so that report does not keep a
        // viewer which now shows another one. Setting the same report again must not deregister
        // the viewer, hence the second condition.
        if (Report && Report != report) Report->RemoveView(this);
        Report = report;
    }
    bool EMultiReportView() const override { return Multi; }
    void UpdateCaption() override {}
    void ExecuteReport() override { ++Runs; }
    bool IsShown() const override { return true; }
    TQV_Report* Report = nullptr;
    bool Multi;
    int Runs = 0;
};

// Stands in for the program's windows. Actions is a balance of added and removed menu actions, and
// closing a view is only noted: the views live on the test's stack and are not destroyed here.
class TFakeHost : public IQVReportHost {
public:
    void AddReportAction(QVContextAction*) override { ++Actions; }
    void RemoveReportAction(QVContextAction*) override { --Actions; }
    // Hands out whatever the test put into Next, so Next must be set before a report asks for a
    // new view.
    IQVReportView* GetReportView() override { return Next; }
    void CloseReportView(IQVReportView* view) override { Closed.append(view); }
    void UpdateReportLists() override { ++ListUpdates; }
    IQVReportView* Next = nullptr;
    QList<IQVReportView*> Closed;
    int Actions = 0;
    int ListUpdates = 0;
};

TEST_F(ReportRecords, RemovingAReportRetargetsTheSharedViewerAndClosesTheOthers) {
    TFakeHost host;
    // Registered before the reports are added, because their menu actions are announced to the
    // host as they are created. The fixture's own report already exists and is not in the count.
    SetReportHost(&host);
    {
        TQV_Report* a = List().AddReportInternal(QUuid::createUuid(), QString(), QStringLiteral("A"));
        TQV_Report* b = List().AddReportInternal(QUuid::createUuid(), QString(), QStringLiteral("B"));
        EXPECT_EQ(host.Actions, 12) << "six menu actions per report";
        TFakeView shared(true);
        TFakeView own(false);
        host.Next = &own;
        EXPECT_EQ(b->AddView(), &own);
        // The viewer is set twice to show that it is registered once: with the one from AddView
        // that makes two views, not three.
        b->SetView(&shared);
        b->SetView(&shared);
        EXPECT_EQ(b->ViewCount(), 2);

        List().RemoveReportInternal(b).reset();
        // Only the viewer that belongs to b is closed. The shared one can show other reports, so
        // it is moved to a, the first report left, and run once.
        EXPECT_EQ(host.Closed, QList<IQVReportView*>{&own});
        EXPECT_EQ(shared.Report, a) << "the shared viewer shows the first report";
        EXPECT_EQ(shared.Runs, 1);

        // The last report gone: the shared viewer closes too.
        List().RemoveReportInternal(a).reset();
        EXPECT_EQ(host.Closed.last(), &shared);
        // With no report left to move to, the shared viewer is emptied as well as closed, so it
        // keeps no pointer to the destroyed report.
        EXPECT_EQ(shared.Report, nullptr);
        EXPECT_EQ(List().Count(), 0);
        // Twelve actions were added and twelve removed; any other balance means that a removed
        // report left menu entries behind.
        EXPECT_EQ(host.Actions, 0);
    }
    // The host is a local object, so the global pointer must be cleared before the function
    // returns.
    SetReportHost(nullptr);
}

TEST_F(ReportRecords, ARunGivesPagesAndABrokenTemplateRaises) {
    F.AddGuest({{"FIRSTNAME", "Ann"}, {"SURNAME", "Smith"}});
    F.Report.FReportData->SetField(QStringLiteral("RPT_TYPE"), QStringLiteral("RPT_TYPE_GUESTS"));
    const QStringList pages = RunReportPages(F.Report);
    EXPECT_FALSE(pages.isEmpty());
    // SaveReportPDF returns an error text, and an empty one means success.
    EXPECT_TRUE(SaveReportPDF(F.Report, Path("out.pdf")).isEmpty());
    EXPECT_TRUE(ReadAll(Path("out.pdf")).startsWith("%PDF"));

    // Neither element is closed, so the template cannot be parsed.
    WriteFile(Path("broken.xml"), "<QV_REPORT><H1>");
    TQV_Report broken(QUuid::createUuid(), Path("broken.xml"), QStringLiteral("Broken"), &F.Event);
    // The same fault shows in two ways: RunReportPages throws, while SaveReportPDF catches it,
    // returns a text and leaves no PDF behind.
    EXPECT_THROW(RunReportPages(broken), EQVError);
    EXPECT_FALSE(SaveReportPDF(broken, Path("b.pdf")).isEmpty());
    EXPECT_FALSE(QFile::exists(Path("b.pdf")));
    // The slash and both quotes become underscores, since a name typed by the user must serve as a
    // file name. A name of blanks alone falls back to Report.pdf.
    EXPECT_EQ(ReportPDFFileName(QStringLiteral("Seating / \"VIP\"")), QStringLiteral("Seating _ _VIP_.pdf"));
    EXPECT_EQ(ReportPDFFileName(QStringLiteral("  ")), QStringLiteral("Report.pdf"));
}

} // namespace
