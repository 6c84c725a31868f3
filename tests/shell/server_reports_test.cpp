// Reports of an event on the loopback server: a report one planner makes and one the planner
// deletes, through the Reports menu, reach another planner's program when it opens the event
// and, with the poll, while it is open; a report that goes takes its page, its menu entries and
// an open settings dialog with it, and reports past the own pages share one page.

#include "common/odata_test_server.h"
#include "common/planner_session.h"
#include "controls/dock_controls.h"
#include "eventdata/event.h"
#include "eventdata/guest_list.h"
#include "plan/guest.h"
#include "reports/report_list.h"
#include "reports/report_progress.h"
#include "reports/ui/report_viewer.h"
#include "server/guid_text.h"
#include "server/rest_module.h"
#include "shell/new_report.h"
#include "shell/report_views.h"
#include "shell/server_host.h"

#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QJsonArray>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::TPlannerSession;

QJsonObject ReportStamped(QJsonObject row) {
    row.insert(QStringLiteral("Ts_create"), QStringLiteral("/Date(1000)/"));
    row.insert(QStringLiteral("Ts_modif"), QStringLiteral("/Date(2000)/"));
    return row;
}

class ServerReportSharing : public ::testing::Test {
protected:
    explicit ServerReportSharing(const QStringList& serverargs = {}) : FServer(test::SourceDir(), serverargs) {}
    void SetUp() override {
        ASSERT_TRUE(FServer.Running());
        FServer.Seed(QStringLiteral("Events"), {ReportStamped({{QStringLiteral("Event_ID"), GUIDToText36(FEvent)},
                                                              {QStringLiteral("EVENTNAME"), QStringLiteral("Gala")}})});
        FServer.Seed(QStringLiteral("Guests"), {ReportStamped({{QStringLiteral("FK_event_ID"), GUIDToText36(FEvent)},
                                                              {QStringLiteral("Person_ID"), GUIDToText36(QUuid::createUuid())},
                                                              {QStringLiteral("FIRSTNAME"), QStringLiteral("Anna")},
                                                              {QStringLiteral("SURNAME"), QStringLiteral("Meier")}})});
        FProgram = std::make_unique<test::TServerProgramDir>(FServer.URL());
    }

    // A planner's program with the server's address and the event opened from the server.
    std::unique_ptr<TPlannerSession> Open() const {
        auto s = std::make_unique<TPlannerSession>(QString(), QSize(1280, 860), FProgram->Path());
        s->LetPass(QStringLiteral("ServerWaitForm"));
        EXPECT_TRUE(s->Menu({"File", "Load from Server"}));
        EXPECT_EQ(s->Form().Hub()->EventData()->EEventID(), FEvent);
        return s;
    }
    static TReportList* Reports(TPlannerSession& s) { return s.Form().Hub()->EventData()->ReportList(); }
    // The names of the event's reports, sorted.
    static QStringList Names(TPlannerSession& s) {
        QStringList names;
        for (qint32 i = 0; i < Reports(s)->Count(); ++i) names << Reports(s)->GetReport(i)->EName();
        names.sort();
        return names;
    }
    // The report pages of the window, in tab order.
    static QList<TTmfViewer*> Pages(TPlannerSession& s) {
        QList<TTmfViewer*> pages;
        QTabWidget* control = s.Form().PageControl();
        for (int i = 0; i < control->count(); ++i)
            if (auto* viewer = qobject_cast<TTmfViewer*>(control->widget(i))) pages.append(viewer);
        return pages;
    }
    // The captions of the report pages that show one report each, sorted.
    static QStringList OwnPageNames(TPlannerSession& s) {
        QStringList names;
        for (TTmfViewer* page : Pages(s))
            if (!page->EMultiReportView() && page->EReport()) names << page->EReport()->EName();
        names.sort();
        return names;
    }
    static TTmfViewer* SharedPage(TPlannerSession& s) {
        for (TTmfViewer* page : Pages(s))
            if (page->EMultiReportView()) return page;
        return nullptr;
    }
    // Whether Reports > Edit Report lists the report.
    static bool InMenu(TPlannerSession& s, const QString& name) {
        return s.MenuEnabled({QStringLiteral("Reports"), QStringLiteral("Edit Report"), name});
    }
    static void WaitUntilSent(TPlannerSession& s) {
        TQVRESTModule* module = s.Form().ServerHost()->RESTModule();
        ASSERT_TRUE(QTest::qWaitFor([module] {
            return !module->PersistModifiedBusy() && module->ModifiedQueueCount() == 0 &&
                   module->UnconfirmedObjects().isEmpty();
        }, 20000)) << "the server does not confirm the changes";
    }
    QJsonObject StoredReport(const QString& name) const {
        for (const QJsonValue& v : FServer.Dump(QStringLiteral("Reports")))
            if (v[QStringLiteral("Report_name")].toString() == name) return v.toObject();
        return {};
    }
    QString ReportURI(const QJsonObject& row) const {
        return QStringLiteral("Reports(FK_event_ID=guid'%1',Report_ID=guid'%2')")
            .arg(GUIDToText36(FEvent), row[QStringLiteral("Report_ID")].toString());
    }
    // A report row as another planner's program stores it.
    QJsonObject ReportRow(const QString& name) const {
        const QString id = GUIDToText36(QUuid::createUuid());
        return {{QStringLiteral("FK_event_ID"), GUIDToText36(FEvent)},
                {QStringLiteral("Report_ID"), id},
                {QStringLiteral("Report_name"), name},
                {QStringLiteral("Reporttemplate"), QStringLiteral("process_report.xml")},
                {QStringLiteral("Report_data"),
                 QStringLiteral("<report guid=\"%1\" description=\"%2\">\n<report-data>\n<RPT_NAME>%2</RPT_NAME>\n"
                                "<RPT_TYPE>RPT_TYPE_GUESTS</RPT_TYPE>\n</report-data>\n</report>\n")
                     .arg(id, name)}};
    }

    test::TODataTestServer FServer;
    std::unique_ptr<test::TServerProgramDir> FProgram;
    QUuid FEvent = QUuid::createUuid();
};

// One planner makes "Seating" and "Old list" and deletes "Old list" through the Reports menu;
// the next planner opens the event with "Seating" alone. While the next planner's program is
// open, the same writes come from another session (the rows the first planner's program
// stored): "Old list" arrives with its page and menu entry, behind the page in front, and
// "Seating" goes with its page and menu entry.
TEST_F(ServerReportSharing, AReportMadeAndOneDeletedInOneSessionReachTheOtherFreshAndAtThePoll) {
    QJsonObject oldlist;
    QJsonObject seating;
    {
        std::unique_ptr<TPlannerSession> a = Open();
        ASSERT_TRUE(test::NewReport(*a, QStringLiteral("Seating"), QStringLiteral("Guests by table")));
        ASSERT_TRUE(test::NewReport(*a, QStringLiteral("Old list"), QStringLiteral("Guest list")));
        ASSERT_NO_FATAL_FAILURE(WaitUntilSent(*a));
        oldlist = StoredReport(QStringLiteral("Old list"));
        seating = StoredReport(QStringLiteral("Seating"));
        ASSERT_FALSE(oldlist.isEmpty() || seating.isEmpty()) << "the new reports are not on the server";
        a->OnMessage(QStringLiteral("Yes"));
        ASSERT_TRUE(a->Menu({"Reports", "Delete Report", "Old list"}));
        ASSERT_NO_FATAL_FAILURE(WaitUntilSent(*a));
        ASSERT_TRUE(StoredReport(QStringLiteral("Old list")).isEmpty()) << "the deletion did not reach the server";
        ASSERT_TRUE(a->Menu({"File", "Exit"}));
    }

    // Fresh: the next planner's program reads the reports with the event.
    std::unique_ptr<TPlannerSession> b = Open();
    EXPECT_EQ(Names(*b), QStringList{QStringLiteral("Seating")});
    EXPECT_EQ(OwnPageNames(*b), QStringList{QStringLiteral("Seating")});
    EXPECT_TRUE(InMenu(*b, QStringLiteral("Seating")));
    EXPECT_FALSE(InMenu(*b, QStringLiteral("Old list")));

    // At the poll: "Old list" made again, as the first planner's program wrote it.
    QWidget* front = b->Form().PageControl()->currentWidget();
    QJsonObject again = oldlist;
    for (const char* audit : {"Ts_create", "Ts_modif", "Created_by", "Modified_by"}) again.remove(QLatin1String(audit));
    ASSERT_EQ(FServer.OtherUserWrites("POST", QStringLiteral("Reports"), again), 201);
    ASSERT_TRUE(b->PollUntil([&] { return Reports(*b)->Count() == 2; })) << "the other session's report does not come";
    EXPECT_EQ(Names(*b), (QStringList{QStringLiteral("Old list"), QStringLiteral("Seating")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return OwnPageNames(*b).size() == 2; }, 5000));
    EXPECT_EQ(OwnPageNames(*b), (QStringList{QStringLiteral("Old list"), QStringLiteral("Seating")}));
    EXPECT_EQ(b->Form().PageControl()->currentWidget(), front) << "the arriving report took the page in front";
    EXPECT_TRUE(InMenu(*b, QStringLiteral("Old list")));
    // Nothing of this planner's changed: nothing goes back.
    EXPECT_EQ(b->Form().ServerHost()->RESTModule()->ModifiedQueueCount(), 0);

    // At the poll: "Seating" deleted, as the first planner's program deleted its report.
    ASSERT_EQ(FServer.OtherUserWrites("DELETE", ReportURI(seating), {}), 204);
    ASSERT_TRUE(b->PollUntil([&] { return Reports(*b)->Count() == 1; })) << "the deleted report stays";
    EXPECT_EQ(Names(*b), QStringList{QStringLiteral("Old list")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return OwnPageNames(*b).size() == 1; }, 5000)) << "the deleted report's page stays";
    EXPECT_EQ(OwnPageNames(*b), QStringList{QStringLiteral("Old list")});
    EXPECT_FALSE(InMenu(*b, QStringLiteral("Seating")));
    EXPECT_TRUE(InMenu(*b, QStringLiteral("Old list")));
    EXPECT_TRUE(b->UnexpectedDialogs().isEmpty()) << b->UnexpectedDialogs().join(u'\n').toStdString();
}

// The planner has a report's settings open when another planner deletes the report: the poll
// closes the dialog, the planner is told, and nothing of the report is left.
TEST_F(ServerReportSharing, AReportDeletedWhileItsSettingsAreOpenClosesThemAndIsSaid) {
    const QJsonObject guests = ReportRow(QStringLiteral("Guests"));
    FServer.Seed(QStringLiteral("Reports"), {ReportStamped(guests)});
    std::unique_ptr<TPlannerSession> s = Open();
    ASSERT_EQ(Names(*s), QStringList{QStringLiteral("Guests")});

    bool closed = false;
    s->OnDialog(QStringLiteral("ReportForm1"), [&](QWidget* d) {
        ASSERT_EQ(FServer.OtherUserWrites("DELETE", ReportURI(guests), {}), 204);
        closed = s->PollUntil([d] { return !d->isVisible(); });
        if (!closed) TPlannerSession::Click(d, QStringLiteral("CLOSE_CANCEL"));
    });
    QString said;
    s->OnDialog(QStringLiteral("MessageForm"), [&said](QWidget* d) {
        if (auto* label = d->findChild<QLabel*>(QStringLiteral("Message"))) said = label->text();
        TPlannerSession::Picture(d, QStringLiteral("server_report_deleted_meanwhile.png"));
        TPlannerSession::Click(d, QStringLiteral("OK"));
    });
    EXPECT_TRUE(s->Menu({"Reports", "Edit Report", "Guests"}));
    EXPECT_TRUE(closed) << "the settings of the deleted report stay open";
    EXPECT_TRUE(said.contains(QStringLiteral("Guests")) && said.contains(QStringLiteral("deleted"))) << said.toStdString();
    EXPECT_EQ(Reports(*s)->Count(), 0);
    EXPECT_TRUE(Pages(*s).isEmpty()) << "the deleted report's page stays";
    EXPECT_FALSE(s->MenuEnabled({QStringLiteral("Reports"), QStringLiteral("Edit Report"), QStringLiteral("Guests")}));
    // The dialog opens on another report as always.
    ASSERT_TRUE(test::NewReport(*s, QStringLiteral("Seating"), QStringLiteral("Guests by table")));
    EXPECT_EQ(Names(*s), QStringList{QStringLiteral("Seating")});
}

// Another planner deletes the report while it runs (the window keeps turning during a run): the
// poll leaves the event alone until the run is over, then the report goes.
TEST_F(ServerReportSharing, AReportDeletedWhileItRunsGoesOnceTheRunIsOver) {
    // Guests enough for a run that lets the window turn.
    QJsonArray guests;
    for (int i = 0; i < 1000; ++i)
        guests.append(ReportStamped({{QStringLiteral("FK_event_ID"), GUIDToText36(FEvent)},
                                     {QStringLiteral("Person_ID"), GUIDToText36(QUuid::createUuid())},
                                     {QStringLiteral("FIRSTNAME"), QStringLiteral("Guest")},
                                     {QStringLiteral("SURNAME"), QStringLiteral("Number %1").arg(i)}}));
    FServer.Seed(QStringLiteral("Guests"), guests);
    const QJsonObject row = ReportRow(QStringLiteral("Everyone"));
    FServer.Seed(QStringLiteral("Reports"), {ReportStamped(row)});
    std::unique_ptr<TPlannerSession> s = Open();
    ASSERT_EQ(Pages(*s).size(), 1);
    TTmfViewer* page = Pages(*s).constFirst();
    s->Form().PageControl()->setCurrentWidget(page);
    TQVRESTModule* module = s->Form().ServerHost()->RESTModule();

    // Once the run is under way, the report is deleted and a poll comes.
    bool inRun = false;
    bool keptDuringRun = false;
    QTimer during;
    QObject::connect(&during, &QTimer::timeout, [&] {
        if (inRun || TReportRunWatch::Current() == nullptr) return;
        inRun = true;
        during.stop();
        EXPECT_EQ(FServer.OtherUserWrites("DELETE", ReportURI(row), {}), 204);
        s->Form().ServerHost()->PollTick();
        EXPECT_TRUE(QTest::qWaitFor([module] { return !module->FetchBusy(); }, 20000));
        keptDuringRun = Reports(*s)->Count() == 1;
    });
    during.start(5);
    ASSERT_TRUE(s->ContextMenu(page->Painter(), QPoint(40, 40), {QStringLiteral("Refresh report")}));
    ASSERT_TRUE(inRun) << "the run ended before the window turned";
    EXPECT_TRUE(keptDuringRun) << "the report was deleted under its run";
    EXPECT_TRUE(s->PollUntil([&] { return Reports(*s)->Count() == 0; })) << "the deleted report stays after the run";
    EXPECT_TRUE(QTest::qWaitFor([&] { return Pages(*s).isEmpty(); }, 5000));
}

// Another planner renames a guest while this planner reads the guest list on its page: the poll
// brings the name, and the page in front shows it without a switch of pages (or says that it is
// out of date, and its Refresh shows it). Before, the guest tree said Karlo and the page Charlie.
TEST_F(ServerReportSharing, APageInFrontFollowsAColleaguesRenameByThePoll) {
    const QUuid charlie = QUuid::createUuid();
    FServer.Seed(QStringLiteral("Guests"), {ReportStamped({{QStringLiteral("FK_event_ID"), GUIDToText36(FEvent)},
                                                          {QStringLiteral("Person_ID"), GUIDToText36(charlie)},
                                                          {QStringLiteral("FIRSTNAME"), QStringLiteral("Charlie")},
                                                          {QStringLiteral("SURNAME"), QStringLiteral("Brandt")}})});
    std::unique_ptr<TPlannerSession> s = Open();
    ASSERT_TRUE(test::NewReport(*s, QStringLiteral("Everyone"), QStringLiteral("Guest list")));
    auto* page = qobject_cast<TTmfViewer*>(s->Form().PageControl()->currentWidget());
    ASSERT_NE(page, nullptr);
    const auto text = [page] {
        QString t;
        for (const QString& line : page->PageLines())
            if (line.startsWith(QLatin1String("T "))) t += line.section(u' ', 3);
        return t;
    };
    ASSERT_TRUE(text().contains(QLatin1String("Charlie"))) << text().toStdString();

    EXPECT_EQ(FServer.OtherUserWrites("PUT", QStringLiteral("Guests(FK_event_ID=guid'%1',Person_ID=guid'%2')")
                                                 .arg(GUIDToText36(FEvent), GUIDToText36(charlie)),
                                      {{QStringLiteral("FIRSTNAME"), QStringLiteral("Karlo")}}),
              204);
    TQV_Guest* guest = s->Form().Hub()->EventData()->GuestList()->GuestFromGUID(charlie);
    ASSERT_NE(guest, nullptr);
    ASSERT_TRUE(s->PollUntil([guest] { return guest->GetFieldValue(QStringLiteral("FIRSTNAME")) == u"Karlo"; }));
    const auto follows = [&] { return text().contains(QLatin1String("Karlo")) && !text().contains(QLatin1String("Charlie")); };
    if (!QTest::qWaitFor(follows, 10000)) {
        ASSERT_TRUE(page->SaysOutOfDate()) << "the page shows the old name as current";
        QTest::mouseClick(page->OutOfDateNote()->findChild<QToolButton*>(QStringLiteral("OutOfDateRefresh")), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor(follows, 10000)) << text().toStdString();
    }
    EXPECT_FALSE(page->SaysOutOfDate());
    EXPECT_EQ(s->Form().PageControl()->currentWidget(), page);
    EXPECT_TRUE(s->UnexpectedDialogs().isEmpty()) << s->UnexpectedDialogs().join(u'\n').toStdString();
}

// An event with one report more than get pages of their own: a report another planner adds
// joins the shared page's list instead of making a page, and when the report the shared page
// shows is deleted, the page turns to a report that has no page of its own.
TEST_F(ServerReportSharing, ReportsPastTheOwnPagesArriveAndGoOnTheSharedPage) {
    QJsonArray rows;
    QList<QJsonObject> reports;
    for (int i = 0; i <= MaxOwnReportPages; ++i) {
        reports << ReportRow(QStringLiteral("List %1").arg(i, 2, 10, QLatin1Char('0')));
        rows.append(ReportStamped(reports.last()));
    }
    FServer.Seed(QStringLiteral("Reports"), rows);
    std::unique_ptr<TPlannerSession> s = Open();
    ASSERT_EQ(Reports(*s)->Count(), MaxOwnReportPages + 1);
    ASSERT_EQ(Pages(*s).size(), MaxOwnReportPages + 1);
    TTmfViewer* shared = SharedPage(*s);
    ASSERT_NE(shared, nullptr);
    TQV_Report* past = shared->EReport();
    ASSERT_NE(past, nullptr);

    const QJsonObject extra = ReportRow(QStringLiteral("Zz extra"));
    ASSERT_EQ(FServer.OtherUserWrites("POST", QStringLiteral("Reports"), extra), 201);
    ASSERT_TRUE(s->PollUntil([&] { return Reports(*s)->Count() == MaxOwnReportPages + 2; }));
    EXPECT_EQ(Pages(*s).size(), MaxOwnReportPages + 1) << "a page past the bound was made";
    EXPECT_EQ(shared->EReport(), past) << "the shared page turned to the arriving report";
    EXPECT_GE(shared->ReportCombo()->findText(QStringLiteral("Zz extra")), 0) << "the shared page does not offer it";
    EXPECT_TRUE(s->MenuEnabled({QStringLiteral("Reports"), QStringLiteral("Edit Report"), QStringLiteral("2 More Reports...")}));

    // The report the shared page shows is deleted: the page shows the other one past the bound.
    const QString shown = past->EName();
    for (const QJsonObject& row : std::as_const(reports))
        if (row[QStringLiteral("Report_name")].toString() == shown) {
            ASSERT_EQ(FServer.OtherUserWrites("DELETE", ReportURI(row), {}), 204);
        }
    ASSERT_TRUE(s->PollUntil([&] { return Reports(*s)->Count() == MaxOwnReportPages + 1; }));
    ASSERT_EQ(SharedPage(*s), shared);
    ASSERT_NE(shared->EReport(), nullptr);
    EXPECT_EQ(shared->EReport()->EName(), QStringLiteral("Zz extra"));
    EXPECT_EQ(shared->ReportCombo()->findText(shown), -1) << "the shared page still offers the deleted report";
    EXPECT_TRUE(s->UnexpectedDialogs().isEmpty()) << s->UnexpectedDialogs().join(u'\n').toStdString();
}

// A server that keeps a report's name and kind as members of their own ("RPT_NAME", "RPT_TYPE")
// and has no "Report_name" nor "Reporttemplate": the program writes neither of its own members,
// so the name travels in the report's settings alone.
class ServerReportNames : public ServerReportSharing {
protected:
    ServerReportNames()
        : ServerReportSharing({QStringLiteral("--declare"), QStringLiteral("Report:RPT_NAME,RPT_TYPE"),
                               QStringLiteral("--leave-out"), QStringLiteral("Report:Report_name,Reporttemplate")}) {}
    // The members of a stored report that another planner's program wrote.
    static QJsonObject Written(QJsonObject row) {
        for (const char* member : {"Ts_create", "Ts_modif", "Created_by", "Modified_by"}) row.remove(QLatin1String(member));
        return row;
    }
    QJsonObject OnlyStoredReport() const {
        const QJsonObject rows = FServer.Dump(QStringLiteral("Reports"));
        EXPECT_EQ(rows.size(), 1);
        return rows.isEmpty() ? QJsonObject() : rows.begin()->toObject();
    }
    // What the planner sees of each report: the captions of the report pages and the entries of
    // Reports > Edit Report, sorted.
    static QStringList Captions(TPlannerSession& s) {
        QStringList captions;
        QTabWidget* control = s.Form().PageControl();
        for (TTmfViewer* page : Pages(s)) captions << control->tabText(control->indexOf(page)).remove(u'&');
        captions.sort();
        return captions;
    }
    static void Rename(TPlannerSession& s, const QString& from, const QString& to) {
        s.OnNamePrompt(to);
        EXPECT_TRUE(s.Menu({QStringLiteral("Reports"), QStringLiteral("Rename Report"), from}));
    }
};

// B's program makes "ListeB" and renames it "ListeY" (the writes are kept). A makes "ListeX";
// B's creation of "ListeB" and B's renaming of A's "ListeX" to "ListeY" reach A at the poll, the
// names shown on the pages and in the menu; A renames "ListeB", and B's next session finds both
// names.
TEST_F(ServerReportNames, ANamedReportMadeAndRenamedKeepsItsNameBothWays) {
    QJsonObject made;
    QJsonObject renamed;
    {
        std::unique_ptr<TPlannerSession> b = Open();
        ASSERT_TRUE(test::NewReport(*b, QStringLiteral("ListeB"), QStringLiteral("Guest list")));
        ASSERT_NO_FATAL_FAILURE(WaitUntilSent(*b));
        made = OnlyStoredReport();
        ASSERT_FALSE(made.contains(QStringLiteral("Report_name"))) << "the server keeps names of its own";
        ASSERT_TRUE(made[QStringLiteral("Report_data")].toString().contains(QStringLiteral("ListeB")));
        Rename(*b, QStringLiteral("ListeB"), QStringLiteral("ListeY"));
        ASSERT_NO_FATAL_FAILURE(WaitUntilSent(*b));
        renamed = OnlyStoredReport();
        ASSERT_TRUE(renamed[QStringLiteral("Report_data")].toString().contains(QStringLiteral("ListeY")));
        EXPECT_TRUE(b->UnexpectedDialogs().isEmpty()) << b->UnexpectedDialogs().join(u'\n').toStdString();
        ASSERT_TRUE(b->Menu({"File", "Exit"}));
    }
    ASSERT_EQ(FServer.OtherUserWrites("DELETE", ReportURI(made), {}), 204);

    std::unique_ptr<TPlannerSession> a = Open();
    ASSERT_TRUE(test::NewReport(*a, QStringLiteral("ListeX"), QStringLiteral("Guest list")));
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent(*a));
    const QJsonObject own = OnlyStoredReport();
    // B makes "ListeB".
    ASSERT_EQ(FServer.OtherUserWrites("POST", QStringLiteral("Reports"), Written(made)), 201);
    ASSERT_TRUE(a->PollUntil([&] { return Reports(*a)->Count() == 2; })) << "B's report does not come";
    ASSERT_TRUE(QTest::qWaitFor([&] { return Pages(*a).size() == 2; }, 5000));
    EXPECT_EQ(Names(*a), (QStringList{QStringLiteral("ListeB"), QStringLiteral("ListeX")}));
    EXPECT_EQ(Captions(*a), (QStringList{QStringLiteral("ListeB"), QStringLiteral("ListeX")}));
    EXPECT_TRUE(InMenu(*a, QStringLiteral("ListeB")));
    // B renames A's "ListeX" with the members B's program sent for its renaming.
    QJsonObject rename = Written(renamed);
    for (const char* key : {"FK_event_ID", "Report_ID"}) rename.remove(QLatin1String(key));
    ASSERT_EQ(FServer.OtherUserWrites("PUT", ReportURI(own), rename), 204);
    ASSERT_TRUE(a->PollUntil([&] { return Names(*a).contains(QStringLiteral("ListeY")); }))
        << Names(*a).join(u',').toStdString();
    EXPECT_EQ(Names(*a), (QStringList{QStringLiteral("ListeB"), QStringLiteral("ListeY")}));
    EXPECT_EQ(Captions(*a), (QStringList{QStringLiteral("ListeB"), QStringLiteral("ListeY")}));
    EXPECT_TRUE(InMenu(*a, QStringLiteral("ListeY")));
    // B's report, run as it came, carries its name in its title.
    QTabBar* tabs = a->Form().PageControl()->tabBar();
    for (int t = 0; t < tabs->count(); ++t)
        if (tabs->tabText(t).remove(u'&') == QLatin1String("ListeB")) QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(t).center());
    TPlannerSession::Picture(&a->Form(), QStringLiteral("server_report_names_arrived_and_renamed.png"));
    // A renames B's report; B's next session has both names.
    Rename(*a, QStringLiteral("ListeB"), QStringLiteral("ListeB2"));
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent(*a));
    EXPECT_TRUE(a->UnexpectedDialogs().isEmpty()) << a->UnexpectedDialogs().join(u'\n').toStdString();
    ASSERT_TRUE(a->Menu({"File", "Exit"}));
    a.reset();

    std::unique_ptr<TPlannerSession> next = Open();
    EXPECT_EQ(Names(*next), (QStringList{QStringLiteral("ListeB2"), QStringLiteral("ListeY")}));
    EXPECT_EQ(Captions(*next), (QStringList{QStringLiteral("ListeB2"), QStringLiteral("ListeY")}));
    EXPECT_TRUE(InMenu(*next, QStringLiteral("ListeB2")) && InMenu(*next, QStringLiteral("ListeY")));
}

} // namespace
} // namespace qv
