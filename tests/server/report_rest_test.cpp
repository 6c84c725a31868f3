// The event's reports on the loopback server: a report posted, found under its own URI,
// read into another event's list, and deleted.

#include "common/odata_test_server.h"
#include "common/scripted_prompts.h"
#include "common/test_support.h"
#include "eventdata/event.h"
#include "foundation/logger.h"
#include "reports/report_list.h"
#include "server/guid_text.h"
#include "server/rest_module.h"
#include "server/secret_store.h"

#include "foundation/ini_file.h"

#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace qv {
namespace {

// Runs a report through its life on a loopback server and through a merge that needs no server.
// The host class supplies the module with a settings file and a secret store in one folder and
// ignores its notifications. The first test connects a module through that host, posts a report,
// checks the stored row, reads it into a second event object and deletes it. The second works only
// on report text: it builds three variants, merges them and loads the result into a fresh report.
class TReportRESTHost : public IQVRESTHost {
public:
    explicit TReportRESTHost(const QString& folder)
        : ini(folder + QStringLiteral("/qvuser.ini")), secrets(folder + QStringLiteral("/qvsecrets.json")) {}
    // The module is handed pointers to members of this object, so the host has to outlive it; the
    // test declares folder, host and module in that order, and they are destroyed in reverse.
    TCustomIniFile* UserSettings() override { return &ini; }
    IQVSecretStore* SecretStore() override { return &secrets; }
    QString LoginName() override { return QStringLiteral("tester"); }
    bool IsLoading() override { return false; }
    bool IsSyncing() override { return false; }
    void SetBusyFlags(bool, bool) override {}
    void MarkEventSaved() override {}
    void ShowLogConsole() override {}
    void SetCurrentUser(TQV_User*) override {}
    TUTF8IniFile ini;
    TQVFileSecretStore secrets;
};

TEST(ReportsOnTheServer, AReportIsPostedFoundReadAndDeleted) {
    test::TODataTestServer server(test::SourceDir());
    ASSERT_TRUE(server.Running());
    QTemporaryDir dir;
    TReportRESTHost host(dir.path());
    test::TScriptedPrompts prompts;
    TQVRESTModule module(&host);
    module.GoOnline(server.URL());
    ASSERT_TRUE(module.ERESTOnline());

    TQV_Event event(QUuid::createUuid());
    // The ampersand and the umlaut in the name have to survive both the JSON field and the
    // report's XML text.
    TQV_Report* report =
        event.ReportList()->AddReportInternal(QUuid::createUuid(), QString(), QStringLiteral("Tische & Gäste"));
    report->FReportData->SetField(QStringLiteral("RPT_TYPE"), QStringLiteral("RPT_TYPE_TABLES"));
    const QString e = GUIDToText36(event.EEventID());
    const QString r = GUIDToText36(report->EGUID());
    EXPECT_EQ(report->GetRESTURI(), QStringLiteral("Reports(FK_event_ID=guid'%1',Report_ID=guid'%2')").arg(e, r));
    EXPECT_EQ(event.ReportList()->GetRESTURI(), QStringLiteral("Reports?$filter=FK_event_ID eq guid'%1'").arg(e));

    EXPECT_EQ(module.CreateRESTObjectStatus(report), 201);
    EXPECT_EQ(module.ExistsRESTObject(report), 200) << "the server knows the report under its URI";
    const QJsonObject stored = server.Dump(QStringLiteral("Reports")).begin()->toObject();
    EXPECT_EQ(stored.value(QStringLiteral("Report_name")).toString(), QStringLiteral("Tische & Gäste"));
    EXPECT_FALSE(stored.value(QStringLiteral("Report_data")).toString().contains(u'\r'));

    // Another copy of the event reads the report from the server's list.
    TQV_Event copy(event.EEventID());
    // The copy shares only the event ID, which the list's filter uses, and its own list starts
    // empty, so what is found below came from the server.
    ASSERT_TRUE(module.SyncObjectListFromREST(copy.ReportList()));
    ASSERT_EQ(copy.ReportList()->Count(), 1);
    TQV_Report* read = copy.ReportList()->GetReport(0);
    EXPECT_EQ(read->EGUID(), report->EGUID());
    EXPECT_EQ(read->EName(), QStringLiteral("Tische & Gäste"));
    EXPECT_EQ(read->FReportData->GetField(QStringLiteral("RPT_TYPE")), QStringLiteral("RPT_TYPE_TABLES"));
    EXPECT_EQ(read->ETemplate(), QStringLiteral("process_report.xml"));

    EXPECT_EQ(module.DeleteRESTObjectStatus(report), 204);
    // Deleting on the server leaves the local object usable: the same pointer still yields the
    // URI, which now answers 404.
    EXPECT_EQ(module.ExistsRESTObject(report), 404);
}

// A report renamed here and changed otherwise by another user, merged setting by setting: a
// tab and a line break in the new name are kept in the merged report's text.
TEST(ReportsOnTheServer, ANameWithATabAndALineBreakIsKeptThroughASettingsMerge) {
    TQV_Event event(QUuid::createUuid());
    TQV_Report* report = event.ReportList()->AddReportInternal(QUuid::createUuid(), QString(), QStringLiteral("Door list"));
    const QString base = report->GetReportXML();
    const QString name = QStringLiteral("Door\tlist\nsouth");
    report->FReportData->SetField(QStringLiteral("RPT_NAME"), name);
    const QString mine = report->GetReportXML();
    // Restoring the name makes theirs differ from base in RPT_TYPE alone, while mine differs in
    // RPT_NAME alone, so the two changes do not overlap.
    report->FReportData->SetField(QStringLiteral("RPT_NAME"), QStringLiteral("Door list"));
    report->FReportData->SetField(QStringLiteral("RPT_TYPE"), QStringLiteral("RPT_TYPE_TABLES"));
    const QString theirs = report->GetReportXML();

    const std::optional<QJsonValue> merged = report->MergeRESTParts(
        QStringLiteral("Report_data"), base, mine, base, theirs, [](const TRESTPartQuestion&) { return true; });
    ASSERT_TRUE(merged.has_value());
    TQV_Event copy(event.EEventID());
    // The name is left empty here and the JSON below carries no Report_name, so the name checked
    // afterwards can only come from the merged Report_data.
    TQV_Report* read = copy.ReportList()->AddReportInternal(report->EGUID(), QString(), QString());
    read->SetDBDataJson({{QStringLiteral("Report_ID"), GUIDToText36(report->EGUID())},
                         {QStringLiteral("Report_data"), *merged}});
    EXPECT_EQ(read->EName(), name);
    EXPECT_EQ(read->FReportData->GetField(QStringLiteral("RPT_TYPE")), QStringLiteral("RPT_TYPE_TABLES"));
    QXmlStreamReader xml(merged->toString());
    // Malformed text also ends this loop, since atEnd() turns true on a parse error; the attribute
    // check then fails.
    while (!xml.atEnd() && xml.readNext() != QXmlStreamReader::StartElement) {}
    // An XML parser turns a raw tab or line break inside an attribute into a space, so this
    // matches only if both were written as character references.
    EXPECT_EQ(xml.attributes().value(QStringLiteral("description")).toString(), name) << merged->toString().toStdString();
}

} // namespace
} // namespace qv
