// The main window with a server address: signing in at start-up, the window's title of an
// event on the server, and a new report of such an event.

#include "common/odata_test_server.h"
#include "common/planner_session.h"
#include "common/test_support.h"
#include "cards/card_config.h"
#include "cards/card_store.h"
#include "dialogs/log_console.h"
#include "eventdata/event.h"
#include "eventdata/guest_list.h"
#include "eventdata/user_data.h"
#include "foundation/ini_file.h"
#include "plan/guest.h"
#include "server/guid_text.h"
#include "server/rest_module.h"
#include "shell/main_window.h"
#include "shell/new_report.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace qv {
namespace {

// The process's user list as a program starts with it: empty (other tests signed in before).
void ForgetUsers() {
    for (IQV_RESTObject* entry : UserList().GetEntryList()) {
        auto* user = dynamic_cast<TQV_User*>(entry);
        UserList().RemoveUser(user);
        delete user;
    }
}

// A row as another user's client stores it, with audit stamps.
QJsonObject Stamped(QJsonObject row) {
    row.insert(QStringLiteral("Ts_create"), QStringLiteral("/Date(1000)/"));
    row.insert(QStringLiteral("Ts_modif"), QStringLiteral("/Date(2000)/"));
    return row;
}

// Signing in reads each list once, and those that do not depend on each other side by side:
// against a slow server the sign-in waits for the probe, the lists, the new user's creation
// and the user's settings one after another, nothing more. Fresh, then again as the user the
// first start created.
TEST(ServerSignIn, ReadsEachListOnceAndTheIndependentOnesTogether) {
    test::TODataTestServer server(test::SourceDir());
    ASSERT_TRUE(server.Running());
    server.Seed(QStringLiteral("Cardformats"),
                {Stamped({{QStringLiteral("Cardformat_ID"), QStringLiteral("0c0c0c0c-1111-2222-3333-444455556666")},
                          {QStringLiteral("Format_name"), QStringLiteral("Shared badge")},
                          {QStringLiteral("Format_data"),
                           QStringLiteral("<card-format name=\"Shared badge\" guid=\"0c0c0c0c-1111-2222-3333-444455556666\">"
                                          "<PAGE_WIDTH>210mm</PAGE_WIDTH><PAGE_HEIGHT>297mm</PAGE_HEIGHT>"
                                          "<CARD_WIDTH>90mm</CARD_WIDTH><CARD_HEIGHT>55mm</CARD_HEIGHT></card-format>")}})});
    const test::TServerProgramDir program(server.URL());
    QTemporaryDir user;
    constexpr int kDelayMs = 500;
    const QString settings = QStringLiteral("GET /Configs?$filter=Context%20eq%20'USER%3A");
    struct TRun {
        const char* name;
        QStringList requests;
    };
    const TRun runs[] = {
        {"fresh", {"GET /$metadata", "GET /Users", "GET /Cardformats", "GET /Cardlayouts", "POST /Users", settings}},
        {"the user known", {"GET /$metadata", "GET /Users", "GET /Cardformats", "GET /Cardlayouts", settings}},
    };
    for (const TRun& run : runs) {
        SCOPED_TRACE(run.name);
        ForgetUsers();
        const qsizetype before = server.RequestLog().size();
        server.SetFaults({{QStringLiteral("delay_ms"), kDelayMs}});
        test::TPlannerSession s(user.path(), QSize(1280, 860), program.Path());
        server.SetFaults({});
        ASSERT_NE(s.Form().ServerHost()->RESTModule(), nullptr);
        EXPECT_TRUE(s.Form().ServerHost()->RESTModule()->ERESTOnline());
        // The server's card format came with the sign-in's answers.
        EXPECT_TRUE(s.Form().Hub()->LocalData()->GetField(QStringLiteral("SYS_AVAILABLE_CARDFORMATS"))
                        .contains(QStringLiteral("Shared badge")));

        const QJsonArray log = server.RequestLog();
        QStringList requests;
        QHash<QString, qint64> arrived;
        for (qsizetype i = before; i < log.size(); ++i) {
            QString request = log[i][QStringLiteral("method")].toString() + u' ' + log[i][QStringLiteral("path")].toString();
            if (request.startsWith(settings)) request = settings;
            requests << request;
            arrived.insert(request, qint64(log[i][QStringLiteral("arrived_ms")].toDouble()));
        }
        // Each once: nothing read twice, nothing left out.
        QStringList sorted = requests;
        sorted.sort();
        QStringList expected = run.requests;
        expected.sort();
        EXPECT_EQ(sorted, expected) << requests.join(QStringLiteral(", ")).toStdString();
        // Each answer leaves kDelayMs after its request came: a request that came that much
        // later than another could have waited for its answer, one that came sooner did not.
        // (Counted so, not against the clock: a busy machine only makes the rounds later.)
        const auto waitedFor = [&arrived](const QString& later, const QString& earlier) {
            return arrived.value(later) - arrived.value(earlier) >= kDelayMs;
        };
        // The three lists went out together once the probe was answered.
        const QStringList lists{QStringLiteral("GET /Users"), QStringLiteral("GET /Cardformats"), QStringLiteral("GET /Cardlayouts")};
        for (const QString& list : lists) {
            EXPECT_TRUE(waitedFor(list, QStringLiteral("GET /$metadata"))) << list.toStdString() << " went before the probe's answer";
            for (const QString& other : lists)
                EXPECT_FALSE(waitedFor(list, other)) << list.toStdString() << " waited for " << other.toStdString();
        }
        // One wait for each request that needs the answer of another: the probe, the lists
        // and the new user's creation come before the settings are read, nothing more. A
        // request's round is one more than the latest round it could have waited for.
        QStringList byArrival = arrived.keys();
        std::sort(byArrival.begin(), byArrival.end(), [&arrived](const QString& a, const QString& b) { return arrived.value(a) < arrived.value(b); });
        QHash<QString, int> round;
        int rounds = 0;
        for (const QString& request : std::as_const(byArrival)) {
            int r = 1;
            for (auto it = round.cbegin(); it != round.cend(); ++it)
                if (waitedFor(request, it.key())) r = std::max(r, it.value() + 1);
            round.insert(request, r);
            rounds = std::max(rounds, r);
        }
        const int waits = run.requests.contains(QStringLiteral("POST /Users")) ? 3 : 2;
        EXPECT_LE(rounds, waits + 1) << requests.join(QStringLiteral(", ")).toStdString();
    }
}

// Card formats and layouts that another client stored without readable data (empty, missing,
// not XML) are skipped with a line in the log window that names them; the sign-in goes on
// and the readable ones are offered.
TEST(ServerSignIn, UnreadableCardFormatsAndLayoutsAreSkippedWithALogLine) {
    test::TODataTestServer server(test::SourceDir());
    ASSERT_TRUE(server.Running());
    const QString badge = QStringLiteral("<card-format name=\"Shared badge\" guid=\"0c0c0c0c-1111-2222-3333-444455556666\">"
                                         "<PAGE_WIDTH>210mm</PAGE_WIDTH><PAGE_HEIGHT>297mm</PAGE_HEIGHT>"
                                         "<CARD_WIDTH>90mm</CARD_WIDTH><CARD_HEIGHT>55mm</CARD_HEIGHT></card-format>");
    struct TBad {
        const char* name;
        std::optional<QString> data;
    };
    const TBad bad[] = {{"Leer", QString()}, {"Ohne", std::nullopt}, {"Kaputt", QStringLiteral("<card-format><PAGE_W")}};
    QJsonArray formats{Stamped({{QStringLiteral("Cardformat_ID"), QStringLiteral("0c0c0c0c-1111-2222-3333-444455556666")},
                                {QStringLiteral("Format_name"), QStringLiteral("Shared badge")},
                                {QStringLiteral("Format_data"), badge}})};
    QJsonArray layouts;
    for (const TBad& b : bad) {
        QJsonObject format{{QStringLiteral("Cardformat_ID"), GUIDToText36(QUuid::createUuid())},
                           {QStringLiteral("Format_name"), QLatin1String(b.name)}};
        QJsonObject layout{{QStringLiteral("Cardlayout_ID"), GUIDToText36(QUuid::createUuid())},
                           {QStringLiteral("Layout_name"), QLatin1String(b.name) + QStringLiteral(" layout")}};
        if (b.data) {
            format.insert(QStringLiteral("Format_data"), *b.data);
            layout.insert(QStringLiteral("Layout_data"), *b.data);
        }
        formats.append(Stamped(format));
        layouts.append(Stamped(layout));
    }
    server.Seed(QStringLiteral("Cardformats"), formats);
    server.Seed(QStringLiteral("Cardlayouts"), layouts);
    const test::TServerProgramDir program(server.URL());
    // Fresh, then again with what the first start left in the user folder.
    QTemporaryDir user;
    for (const char* run : {"fresh", "again"}) {
        SCOPED_TRACE(run);
        ForgetUsers();
        test::TPlannerSession s(user.path(), QSize(1280, 860), program.Path());
        ASSERT_NE(s.Form().ServerHost()->RESTModule(), nullptr);
        EXPECT_TRUE(s.Form().ServerHost()->RESTModule()->ERESTOnline());
        const QString offered = s.Form().Hub()->LocalData()->GetField(QStringLiteral("SYS_AVAILABLE_CARDFORMATS"));
        EXPECT_TRUE(offered.contains(QStringLiteral("Shared badge"))) << offered.toStdString();
        // The log window opened to say so.
        ASSERT_NE(s.Form().LogConsole(), nullptr);
        EXPECT_TRUE(s.Form().LogConsole()->isVisible());
        if (QLatin1String(run) == QLatin1String("fresh")) {
            // Scrolled to the start of the lines (the requests logged before are long).
            if (auto* memo = s.Form().LogConsole()->findChild<QPlainTextEdit*>()) memo->horizontalScrollBar()->setValue(0);
            test::TPlannerSession::Picture(s.Form().LogConsole(), QStringLiteral("server_unreadable_cards_log.png"));
        }
        const QString log = s.Form().LogConsole()->Lines().join(u'\n');
        // Nothing of them is kept, not even without a name.
        for (const TQV_CardFormat* f : ProgramCards().Formats().FormatList())
            EXPECT_FALSE(f->Name().isEmpty());
        for (const TQV_CardLayout* l : ProgramCards().Layouts().LayoutList())
            EXPECT_FALSE(l->Name().isEmpty());
        for (const TBad& b : bad) {
            EXPECT_FALSE(offered.contains(QLatin1String(b.name))) << b.name;
            EXPECT_TRUE(log.contains(QStringLiteral("\"%1\"").arg(QLatin1String(b.name)))) << b.name << "\n" << log.toStdString();
            EXPECT_TRUE(log.contains(QStringLiteral("\"%1 layout\"").arg(QLatin1String(b.name)))) << b.name;
        }
        // Nothing of the skipped ones was written back or removed on the server.
        EXPECT_EQ(server.Dump(QStringLiteral("Cardformats")).size(), 4);
        EXPECT_EQ(server.Dump(QStringLiteral("Cardlayouts")).size(), 3);
    }
}

// A write of another user's client (another session) on the server.
int OtherUserWrites(const test::TODataTestServer& server, const QByteArray& method, const QString& resource,
                    const QJsonObject& body) {
    return server.OtherUserWrites(method, resource, body);
}

// The title of a server event is the event's name, and what other users change arrives
// without marking anything of this user's as unsaved.
TEST(ServerEventTitle, ShowsTheEventsNameAndNoStarForOtherUsersChanges) {
    test::TODataTestServer server(test::SourceDir());
    ASSERT_TRUE(server.Running());
    const QString eventid = QStringLiteral("0e0e0e0e-1111-2222-3333-aaaa55556666");
    const QString anna = GUIDToText36(QUuid::createUuid());
    const QString carl = GUIDToText36(QUuid::createUuid());
    server.Seed(QStringLiteral("Events"), {Stamped({{QStringLiteral("Event_ID"), eventid},
                                                   {QStringLiteral("EVENTNAME"), QStringLiteral("Gala")}})});
    server.Seed(QStringLiteral("Guests"), {Stamped({{QStringLiteral("FK_event_ID"), eventid},
                                                   {QStringLiteral("Person_ID"), anna},
                                                   {QStringLiteral("FIRSTNAME"), QStringLiteral("Anna")},
                                                   {QStringLiteral("SURNAME"), QStringLiteral("Meier")}}),
                                          Stamped({{QStringLiteral("FK_event_ID"), eventid},
                                                   {QStringLiteral("Person_ID"), carl},
                                                   {QStringLiteral("FIRSTNAME"), QStringLiteral("Carl")},
                                                   {QStringLiteral("SURNAME"), QStringLiteral("Lang")}})});
    const test::TServerProgramDir program(server.URL());
    ForgetUsers();
    test::TPlannerSession s(QString(), QSize(1280, 860), program.Path());
    TQVMainForm& form = s.Form();
    ASSERT_TRUE(s.Menu({QStringLiteral("File"), QStringLiteral("Load from Server")}));
    ASSERT_EQ(GUIDToText36(form.Hub()->EventData()->EEventID()), eventid);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Quorvel - Gala"));

    // Another user renames Anna, adds Bert and removes Carl; the poll brings it all.
    ASSERT_EQ(OtherUserWrites(server, "PUT",
                              QStringLiteral("Guests(FK_event_ID=guid'%1',Person_ID=guid'%2')").arg(eventid, anna),
                              {{QStringLiteral("FIRSTNAME"), QStringLiteral("Annabel")}}),
              204);
    ASSERT_EQ(OtherUserWrites(server, "POST", QStringLiteral("Guests"),
                              {{QStringLiteral("FK_event_ID"), eventid},
                               {QStringLiteral("Person_ID"), GUIDToText36(QUuid::createUuid())},
                               {QStringLiteral("FIRSTNAME"), QStringLiteral("Bert")},
                               {QStringLiteral("SURNAME"), QStringLiteral("Kurz")}}),
              201);
    ASSERT_EQ(OtherUserWrites(server, "DELETE",
                              QStringLiteral("Guests(FK_event_ID=guid'%1',Person_ID=guid'%2')").arg(eventid, carl), {}),
              204);
    ASSERT_TRUE(s.PollUntil([&] {
        TGuestList* guests = form.Hub()->EventData()->GuestList();
        return guests->Count() == 2 && guests->GetGuest(0)->GetFieldValue(QStringLiteral("FIRSTNAME")) == QStringLiteral("Annabel");
    }));
    QTest::qWait(50);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Quorvel - Gala"));
    EXPECT_FALSE(form.Hub()->EModified());

    // Another user renames the event: the title follows.
    ASSERT_EQ(OtherUserWrites(server, "PUT", QStringLiteral("Events(guid'%1')").arg(eventid),
                              {{QStringLiteral("EVENTNAME"), QStringLiteral("Winter Gala")}}),
              204);
    EXPECT_TRUE(s.PollUntil([&] { return form.windowTitle() == QStringLiteral("Quorvel - Winter Gala"); }))
        << form.windowTitle().toStdString();
    test::TPlannerSession::Picture(&form, QStringLiteral("server_event_title.png"));

    // Started again, the program opens the event under its present name, with nothing unsaved.
    s.Restart();
    ASSERT_TRUE(s.Menu({QStringLiteral("File"), QStringLiteral("Load from Server")}));
    EXPECT_EQ(s.Form().Hub()->EventData()->GuestList()->Count(), 2);
    EXPECT_EQ(s.Form().windowTitle(), QStringLiteral("Quorvel - Winter Gala"));
}

// A new report of an event on the server is created there first; its name and settings go
// with the creation, and nothing is sent for a report the server does not have yet.
TEST(ServerReports, ANewReportIsCreatedBeforeAnythingIsSentForIt) {
    test::TODataTestServer server(test::SourceDir());
    ASSERT_TRUE(server.Running());
    const QString eventid = QStringLiteral("0e0e0e0e-1111-2222-3333-bbbb55556666");
    server.Seed(QStringLiteral("Events"), {Stamped({{QStringLiteral("Event_ID"), eventid},
                                                   {QStringLiteral("EVENTNAME"), QStringLiteral("Gala")}})});
    server.Seed(QStringLiteral("Guests"), {Stamped({{QStringLiteral("FK_event_ID"), eventid},
                                                   {QStringLiteral("Person_ID"), GUIDToText36(QUuid::createUuid())},
                                                   {QStringLiteral("FIRSTNAME"), QStringLiteral("Anna")},
                                                   {QStringLiteral("SURNAME"), QStringLiteral("Meier")}})});
    const test::TServerProgramDir program(server.URL());
    ForgetUsers();
    test::TPlannerSession s(QString(), QSize(1280, 860), program.Path());
    TQVMainForm& form = s.Form();
    ASSERT_TRUE(s.Menu({QStringLiteral("File"), QStringLiteral("Load from Server")}));
    // The log window may be open from before; what opens it again is a fault.
    ASSERT_NE(form.LogConsole(), nullptr);
    form.LogConsole()->hide();
    // The paths of the requests on the report since the load, in order.
    const QString reports = QStringLiteral("Reports");
    const auto reportRequests = [&server, &reports](qsizetype from) {
        QStringList out;
        const QJsonArray log = server.RequestLog();
        for (qsizetype i = from; i < log.size(); ++i) {
            const QString path = log[i][QStringLiteral("path")].toString();
            if (path.startsWith(u'/' + reports) || path.startsWith(QStringLiteral("/$batch")))
                out << log[i][QStringLiteral("method")].toString() + u' ' + path.section(u'(', 0, 0);
        }
        return out;
    };
    const auto settled = [&form] {
        return !form.ServerHost()->RESTModule()->PersistModifiedBusy() && form.ServerHost()->RESTModule()->ModifiedQueueCount() == 0;
    };

    struct TStep {
        const char* name;
        const char* kind;
    };
    // Fresh, then a second report once the first is on the server.
    const TStep steps[] = {{"Seating", "Guest list"}, {"Menu", "Guests by table"}};
    for (qsizetype n = 0; n < qsizetype(std::size(steps)); ++n) {
        SCOPED_TRACE(steps[n].name);
        const qsizetype before = server.RequestLog().size();
        ASSERT_TRUE(test::NewReport(s, QLatin1String(steps[n].name), QLatin1String(steps[n].kind)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.Dump(reports).size() == n + 1 && settled(); }, 20000));
        // A moment for an update that would follow.
        QTest::qWait(300);
        ASSERT_TRUE(settled());
        const QStringList requests = reportRequests(before);
        ASSERT_FALSE(requests.isEmpty());
        EXPECT_EQ(requests.first(), QStringLiteral("POST /Reports")) << requests.join(u',').toStdString();
        EXPECT_FALSE(requests.contains(QStringLiteral("POST /$batch"))) << requests.join(u',').toStdString();
        // The creation carried the name given in the dialog.
        bool named = false;
        for (const QJsonValue& r : server.Dump(reports))
            named = named || r[QStringLiteral("Report_name")].toString() == QLatin1String(steps[n].name);
        EXPECT_TRUE(named);
        EXPECT_FALSE(form.LogConsole() && form.LogConsole()->isVisible());
        // All of it is on the server: nothing shows as unsaved.
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Quorvel - Gala"));
    }
}

} // namespace
} // namespace qv
