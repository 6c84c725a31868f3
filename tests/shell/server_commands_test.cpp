// The main window with a server address: it connects at start-up, and File › Load from Server
// replaces the open event by the server's event with its guests.

#include "common/odata_test_server.h"
#include "common/scripted_prompts.h"
#include "common/test_support.h"
#include "dialogs/log_console.h"
#include "dialogs/message_dialog.h"
#include "eventdata/event.h"
#include "eventdata/guest_list.h"
#include "foundation/ini_file.h"
#include "foundation/localization.h"
#include "foundation/prompts.h"
#include "eventdata/user_data.h"
#include "plan/guest.h"
#include "shell/main_window.h"
#include "shell/menu_path.h"
#include "shell/program_folders.h"
#include "server/rest_ini_file.h"
#include "server/ui/server_dialogs.h"
#include "foundation/qv_timer.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace qv {
namespace {

class ServerCommands : public test::ProgramFolders {
protected:
    // A program folder whose settings name the server.
    void UseServer(const QString& url) {
        // The shipped menus: the commands are chosen from the menu bar.
        UseProgramDirWithMenus(FProgram, test::ReadAll(test::SourceDir() + QStringLiteral("/config/menus.xml")));
        TUTF8IniFile ini(FProgram.filePath(QStringLiteral("config/qvconfig.ini")));
        ini.WriteString(QStringLiteral("DBSupport"), QStringLiteral("DB_SERVICE_URL"), url);
        ini.UpdateFile();
    }
    // A server row with audit stamps.
    static QJsonObject Stamped(QJsonObject row) {
        row.insert(QStringLiteral("Ts_create"), QStringLiteral("/Date(1000)/"));
        row.insert(QStringLiteral("Ts_modif"), QStringLiteral("/Date(2000)/"));
        return row;
    }
    QTemporaryDir FProgram;
    test::TScriptedPrompts FPrompts;
};

TEST_F(ServerCommands, WithoutServerTheCommandsAreDisabled) {
    TQVMainForm form;
    form.WindowServices()->UpdateActions();
    EXPECT_EQ(form.RESTClient(), nullptr);
    for (const char* name : {"SYNCFROMREST", "SYNCTOREST", "SYNCREST"}) {
        QAction* action = form.WindowServices()->FindAction(QLatin1String(name));
        ASSERT_NE(action, nullptr) << name;
        EXPECT_FALSE(action->isEnabled()) << name;
    }
}

TEST_F(ServerCommands, LoadFromServerOpensTheServerEvent) {
    test::TODataTestServer server(test::SourceDir());
    ASSERT_TRUE(server.Running());
    const QString eventid = QStringLiteral("0e0e0e0e-1111-2222-3333-444455556666");
    server.Seed(QStringLiteral("Events"), {Stamped({{QStringLiteral("Event_ID"), eventid},
                                                   {QStringLiteral("EVENTNAME"), QStringLiteral("Gala")}})});
    QJsonArray guests;
    for (int i = 0; i < 3; ++i)
        guests.append(Stamped({{QStringLiteral("FK_event_ID"), eventid},
                              {QStringLiteral("Person_ID"), GUIDToText36(QUuid::createUuid())},
                              {QStringLiteral("FIRSTNAME"), QStringLiteral("Guest%1").arg(i)},
                              {QStringLiteral("SURNAME"), QStringLiteral("Meier")}}));
    server.Seed(QStringLiteral("Guests"), guests);
    UseServer(server.URL());

    TQVMainForm form;
    ASSERT_NE(form.ServerHost()->RESTModule(), nullptr);
    EXPECT_TRUE(form.ServerHost()->RESTModule()->ERESTOnline());
    form.resize(1000, 700);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_TRUE(test::ChooseMenuPath(form.menuBar(), {QStringLiteral("File"), QStringLiteral("Load from Server")}));

    ASSERT_NE(form.Hub()->EventData(), nullptr);
    EXPECT_EQ(GUIDToText36(form.Hub()->EventData()->EEventID()), eventid);
    EXPECT_EQ(form.Hub()->EventData()->GuestList()->Count(), 3);
    EXPECT_FALSE(form.Hub()->EModified());
    EXPECT_EQ(form.Hub()->SystemData()->GetField(QStringLiteral("SYS_AUTOLOADRESTEVENT")), QStringLiteral("QVDB://") + eventid);
    EXPECT_TRUE(test::MenuPathEnabled(form.menuBar(), {QStringLiteral("File"), QStringLiteral("Synchronize with Server")}));
    // Nothing changed on either side: the exchange sends no batch.
    ASSERT_TRUE(test::ChooseMenuPath(form.menuBar(), {QStringLiteral("File"), QStringLiteral("Synchronize with Server")}));
    int batches = 0;
    for (const QJsonValue& r : server.RequestLog())
        batches += r[QStringLiteral("path")].toString().contains(QStringLiteral("$batch")) ? 1 : 0;
    EXPECT_EQ(batches, 0);
    EXPECT_EQ(form.Hub()->EventData()->GuestList()->Count(), 3);
}

TEST_F(ServerCommands, TheOpenServerEventTakesOtherUsersChangesAndSharesSettings) {
    test::TODataTestServer server(test::SourceDir());
    ASSERT_TRUE(server.Running());
    const QString eventid = QStringLiteral("0e0e0e0e-1111-2222-3333-777755556666");
    const QString person = GUIDToText36(QUuid::createUuid());
    server.Seed(QStringLiteral("Events"), {Stamped({{QStringLiteral("Event_ID"), eventid},
                                                   {QStringLiteral("EVENTNAME"), QStringLiteral("Gala")}})});
    server.Seed(QStringLiteral("Guests"), {Stamped({{QStringLiteral("FK_event_ID"), eventid},
                                                   {QStringLiteral("Person_ID"), person},
                                                   {QStringLiteral("FIRSTNAME"), QStringLiteral("Anna")}})});
    UseServer(server.URL());

    TQVMainForm form;
    ASSERT_TRUE(form.ServerHost()->RESTModule()->ERESTOnline());
    // Online, the settings are the group's.
    auto* settings = dynamic_cast<TRESTIniFile*>(form.Hub()->UserSettings());
    ASSERT_NE(settings, nullptr);
    form.resize(1000, 700);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_TRUE(test::ChooseMenuPath(form.menuBar(), {QStringLiteral("File"), QStringLiteral("Load from Server")}));
    ASSERT_EQ(form.Hub()->EventData()->GuestList()->Count(), 1);
    EXPECT_EQ(form.ServerHost()->RESTModule()->PollTimer()->Interval(), 3000);
    EXPECT_TRUE(form.ServerHost()->RESTModule()->PollTimer()->IsExecuting());

    // Another user renames the guest.
    TQVHttpRequest put;
    put.method = "PUT";
    put.url = server.URL() + QStringLiteral("Guests(FK_event_ID=guid'%1',Person_ID=guid'%2')").arg(eventid, person);
    put.headers = {{"QV_SESSIONID", "other"}, {"REMOTE_USER", "BEA"}, {"Content-Type", "application/json"}};
    put.body = QStringLiteral(R"({"FIRSTNAME":"Annabel"})").toUtf8();
    ASSERT_EQ(TQVHttpClient().Execute(put).status, 204);
    settings->WriteString(QStringLiteral("Skin Settings"), QStringLiteral("Accent"), QStringLiteral("teal"));

    // The poll's answers come while the window goes on.
    form.ServerHost()->PollTick();
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return form.Hub()->EventData()->GuestList()->GetGuest(0)->GetFieldValue(QStringLiteral("FIRSTNAME")) ==
                   QStringLiteral("Annabel") &&
               !settings->GetModified() && !form.ServerHost()->RESTModule()->FetchBusy();
    }, 20000));
    bool shared = false;
    for (const QJsonValue& v : server.Dump(QStringLiteral("Configs")))
        if (v[QStringLiteral("Value")].toString() == QStringLiteral("teal")) {
            shared = true;
            // The user has no group: the settings are the user's own, not those of everybody
            // without a group.
            ASSERT_NE(form.Hub()->CurrentUser(), nullptr);
            EXPECT_EQ(v[QStringLiteral("Context")].toString(), QStringLiteral("USER:") + form.Hub()->CurrentUser()->EUserID().toUpper());
        }
    EXPECT_TRUE(shared);

    // Nothing new: the next poll synchronises nothing.
    const auto guestReads = [&server] {
        int n = 0;
        for (const QJsonValue& r : server.RequestLog())
            n += r[QStringLiteral("path")].toString().startsWith(QStringLiteral("/Guests?")) ? 1 : 0;
        return n;
    };
    const int reads = guestReads();
    const int polls = server.RequestLog().size();
    form.ServerHost()->PollTick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return int(server.RequestLog().size()) > polls && !form.ServerHost()->RESTModule()->FetchBusy(); }, 20000));
    QTest::qWait(50);
    EXPECT_EQ(guestReads(), reads);
}

// Closing while a server event is open asks only about changes the server has not confirmed,
// and names them.
TEST_F(ServerCommands, ClosingOnlineAsksOnlyWhileChangesAreNotConfirmed) {
    test::TODataTestServer server(test::SourceDir());
    ASSERT_TRUE(server.Running());
    const QString eventid = QStringLiteral("0e0e0e0e-1111-2222-3333-888855556666");
    server.Seed(QStringLiteral("Events"), {Stamped({{QStringLiteral("Event_ID"), eventid},
                                                   {QStringLiteral("EVENTNAME"), QStringLiteral("Gala")}})});
    QJsonArray guests;
    for (const char* name : {"Anna", "Bert"})
        guests.append(Stamped({{QStringLiteral("FK_event_ID"), eventid},
                              {QStringLiteral("Person_ID"), GUIDToText36(QUuid::createUuid())},
                              {QStringLiteral("FIRSTNAME"), QLatin1String(name)},
                              {QStringLiteral("SURNAME"), QStringLiteral("Meier")}}));
    server.Seed(QStringLiteral("Guests"), guests);
    UseServer(server.URL());
    const auto storedNotes = [&server] {
        QStringList notes;
        for (const QJsonValue& v : server.Dump(QStringLiteral("Guests")))
            notes << v[QStringLiteral("NOTES")].toString();
        notes.sort();
        return notes;
    };

    // Opens the server event in a new window and changes Anna's notes; the idle moment after
    // the change sends it.
    const auto openAndChange = [&](TQVMainForm& form, const QString& notes) {
        form.resize(1000, 700);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        ASSERT_TRUE(test::ChooseMenuPath(form.menuBar(), {QStringLiteral("File"), QStringLiteral("Load from Server")}));
        ASSERT_EQ(form.Hub()->EventData()->GuestList()->Count(), 2);
        TQV_Guest* anna = nullptr;
        for (qint32 i = 0; i < 2; ++i)
            if (form.Hub()->EventData()->GuestList()->GetGuest(i)->GetFieldValue(QStringLiteral("FIRSTNAME")) == QStringLiteral("Anna"))
                anna = form.Hub()->EventData()->GuestList()->GetGuest(i);
        ASSERT_NE(anna, nullptr);
        anna->GetEDataset()->SetField(QStringLiteral("NOTES"), notes);
        anna->SetModified(true);
        form.Hub()->EventData()->SetModified(true);
        form.RESTClient()->MarkModified(anna);
        QSignalSpy run(form.ServerHost()->RESTModule(), &TQVRESTModule::PersistRunFinished);
        ASSERT_TRUE(run.wait(20000));
    };

    {
        // Every change confirmed: File > Exit closes without a question.
        TQVMainForm form;
        ASSERT_NO_FATAL_FAILURE(openAndChange(form, QStringLiteral("vegan")));
        EXPECT_FALSE(form.Hub()->EModified());
        ASSERT_TRUE(test::ChooseMenuPath(form.menuBar(), {QStringLiteral("File"), QStringLiteral("Exit")}));
        EXPECT_TRUE(FPrompts.Asked.isEmpty());
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(storedNotes(), (QStringList{QString(), QStringLiteral("vegan")}));
    }
    {
        // The server refuses the change: closing the window says which change is missing, and
        // Cancel keeps the window.
        server.SetFaults({{QStringLiteral("status"), QJsonArray{QStringLiteral("/$batch"), 500}}});
        // Meanwhile the program tries again by a timer and, after the last try, says that it
        // gave up, whenever that comes: that message is not counted among the questions.
        const QString gaveUp = QStringLiteral("SERVER_CHANGES_NOT_SAVED");
        FPrompts.Unscripted = {gaveUp};
        const auto questions = [this, &gaveUp] {
            QList<TQVPromptRequest> out;
            for (const TQVPromptRequest& r : std::as_const(FPrompts.Asked))
                if (r.key != gaveUp) out << r;
            return out;
        };
        TQVMainForm form;
        ASSERT_NO_FATAL_FAILURE(openAndChange(form, QStringLiteral("gluten-free")));
        EXPECT_TRUE(form.Hub()->EModified());
        FPrompts.Answers = {mrCancel};
        form.close();
        ASSERT_EQ(questions().size(), 1);
        const TQVPromptRequest asked = questions()[0];
        EXPECT_EQ(asked.key, QStringLiteral("SERVER_UNSAVED_AT_CLOSE"));
        EXPECT_EQ(asked.args.value(0).toInt(), 1);
        EXPECT_EQ(asked.args.value(1).toString(), QStringLiteral("- Anna Meier"));
        EXPECT_TRUE(form.isVisible());
        // The review pictures of the question, and of the message after a cancelled sign-in
        // that names the same list, in both languages.
        TQVPromptRequest signin;
        signin.key = QStringLiteral("SERVER_SIGNIN_CANCELLED");
        signin.args = {server.URL(), 2, QStringLiteral("- Anna Meier\n- Bert Meier (deleted)")};
        signin.type = mtError;
        for (const auto& [request, name] : {std::pair{asked, "server_unsaved_at_close"}, std::pair{signin, "server_signin_cancelled"}})
            for (const char* lang : {"EN", "DE"}) {
                SetLanguage(QLatin1String(lang));
                std::unique_ptr<TMessageForm> box(CreateMessageDialog(PromptText(request.key, request.args), request.type,
                                                                      request.buttons, request.defaultButton));
                box->setWindowTitle(PromptCaption(request.key));
                box->show();
                ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
                EXPECT_TRUE(box->grab().save(test::ArtifactDir() + QStringLiteral("/%1_%2.png").arg(QLatin1String(name), QLatin1String(lang))));
            }
        SetLanguage(QStringLiteral("EN"));

        // Yes sends again; the server still refuses, so the window stays.
        FPrompts.Answers = {mrYes};
        form.close();
        EXPECT_EQ(questions().size(), 2);
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(storedNotes(), (QStringList{QString(), QStringLiteral("vegan")}));

        // Once the server takes changes again, closing sends the change and asks nothing.
        server.SetFaults({});
        form.close();
        EXPECT_EQ(questions().size(), 2);
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(storedNotes(), (QStringList{QString(), QStringLiteral("gluten-free")}));
    }
}

// A maintenance page instead of the poll's answer opens the log window once; while it lasts,
// the following polls only say so in the status bar.
TEST_F(ServerCommands, AnHTMLAnswerToThePollOpensTheLogOnceThenTheStatusBar) {
    test::TODataTestServer server(test::SourceDir());
    ASSERT_TRUE(server.Running());
    const QString eventid = QStringLiteral("0e0e0e0e-1111-2222-3333-999955556666");
    server.Seed(QStringLiteral("Events"), {Stamped({{QStringLiteral("Event_ID"), eventid},
                                                   {QStringLiteral("EVENTNAME"), QStringLiteral("Gala")}})});
    UseServer(server.URL());
    TQVMainForm form;
    form.resize(1000, 700);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_TRUE(test::ChooseMenuPath(form.menuBar(), {QStringLiteral("File"), QStringLiteral("Load from Server")}));
    ASSERT_NE(form.LogConsole(), nullptr);
    form.LogConsole()->hide();
    const auto polls = [&server] {
        int n = 0;
        for (const QJsonValue& r : server.RequestLog())
            n += r[QStringLiteral("path")].toString().startsWith(QStringLiteral("/Modiftrackers")) ? 1 : 0;
        return n;
    };

    server.SetFaults({{QStringLiteral("nonjson"), QStringLiteral("/Modiftrackers")}});
    const int before = polls();
    // The poll timer's first poll with the fault opens the log window.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.LogConsole()->isVisible(); }, 15000));
    EXPECT_EQ(polls(), before + 1);
    // The planner closes it; the next poll leaves it closed and speaks in the status bar.
    form.LogConsole()->hide();
    ASSERT_TRUE(QTest::qWaitFor([&] { return polls() >= before + 2; }, 15000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.statusBar()->currentMessage().isEmpty(); }, 5000));
    EXPECT_FALSE(form.LogConsole()->isVisible());
    EXPECT_TRUE(form.statusBar()->currentMessage().contains(QStringLiteral("text/html")))
        << form.statusBar()->currentMessage().toStdString();
    EXPECT_TRUE(form.grab().save(test::ArtifactDir() + QStringLiteral("/server_poll_html_status.png")));
}

TEST_F(ServerCommands, ARevokedSignInIsAskedOnceAndSynchronizeSignsInAgain) {
    test::TODataTestServer server(test::SourceDir(), {QStringLiteral("--user"), QStringLiteral("planner"),
                                                      QStringLiteral("--password"), QStringLiteral("old")});
    ASSERT_TRUE(server.Running());
    const QString eventid = QStringLiteral("0e0e0e0e-1111-2222-3333-999955556666");
    server.Seed(QStringLiteral("Events"), {Stamped({{QStringLiteral("Event_ID"), eventid},
                                                   {QStringLiteral("EVENTNAME"), QStringLiteral("Gala")}})});
    UseServer(server.URL());
    FPrompts.ValueAnswers.push_back(QStringList{QStringLiteral("planner"), QStringLiteral("old"), QString()});
    TQVMainForm form;
    ASSERT_TRUE(form.ServerHost()->RESTModule()->ERESTOnline());
    form.resize(1000, 700);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_TRUE(test::ChooseMenuPath(form.menuBar(), {QStringLiteral("File"), QStringLiteral("Load from Server")}));
    ASSERT_EQ(GUIDToText36(form.Hub()->EventData()->EEventID()), eventid);
    ASSERT_EQ(FPrompts.ValuesAsked.size(), 1);

    // The session is revoked; the sign-in the poll asks for is cancelled.
    server.Control(QStringLiteral("__control"),
                   {{QStringLiteral("auth"), QJsonObject{{QStringLiteral("user"), QStringLiteral("planner")},
                                                         {QStringLiteral("password"), QStringLiteral("new")}}}});
    form.ServerHost()->PollTick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.ServerHost()->RESTModule()->ERESTOnline(); }, 20000));
    EXPECT_EQ(FPrompts.ValuesAsked.size(), 2);
    bool told = false;
    for (const TQVPromptRequest& r : FPrompts.Asked)
        // Nothing was kept yet: the message lists nothing.
        told = told || r.key == QStringLiteral("SERVER_SIGNIN_CANCELLED_NONE");
    EXPECT_TRUE(told);
    EXPECT_FALSE(form.ServerHost()->RESTModule()->PollTimer()->IsExecuting());
    // Offline, the poll asks nothing more.
    form.ServerHost()->PollTick();
    QTest::qWait(200);
    EXPECT_EQ(FPrompts.ValuesAsked.size(), 2);

    // Synchronize signs in again, and the event is polled again.
    FPrompts.ValueAnswers.push_back(QStringList{QStringLiteral("planner"), QStringLiteral("new"), QString()});
    form.WindowServices()->UpdateActions();
    ASSERT_TRUE(test::ChooseMenuPath(form.menuBar(), {QStringLiteral("File"), QStringLiteral("Synchronize with Server")}));
    EXPECT_TRUE(form.ServerHost()->RESTModule()->ERESTOnline());
    EXPECT_EQ(FPrompts.ValuesAsked.size(), 3);
    EXPECT_TRUE(form.ServerHost()->RESTModule()->PollTimer()->IsExecuting());
    const int before = server.RequestLog().size();
    form.ServerHost()->PollTick();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form.ServerHost()->RESTModule()->FetchBusy() && int(server.RequestLog().size()) > before; }, 20000));
    EXPECT_TRUE(form.ServerHost()->RESTModule()->ERESTOnline());
    EXPECT_EQ(FPrompts.ValuesAsked.size(), 3);
}

TEST_F(ServerCommands, ASlowServerLeavesTheWindowTurningAndLoadingCanBeCancelled) {
    test::TODataTestServer server(test::SourceDir());
    ASSERT_TRUE(server.Running());
    const QString eventid = QStringLiteral("0e0e0e0e-1111-2222-3333-888855556666");
    server.Seed(QStringLiteral("Events"), {Stamped({{QStringLiteral("Event_ID"), eventid},
                                                   {QStringLiteral("EVENTNAME"), QStringLiteral("Gala")}})});
    server.Seed(QStringLiteral("Guests"), {Stamped({{QStringLiteral("FK_event_ID"), eventid},
                                                   {QStringLiteral("Person_ID"), GUIDToText36(QUuid::createUuid())},
                                                   {QStringLiteral("FIRSTNAME"), QStringLiteral("Anna")}})});
    UseServer(server.URL());
    TQVMainForm form;
    ASSERT_TRUE(form.ServerHost()->RESTModule()->ERESTOnline());
    form.resize(1000, 700);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QUuid before = form.Hub()->EventData()->EEventID();

    // Every answer takes 1.5 s. The longest gap between the ticks of a 5-ms timer on the
    // window's thread tells whether the window waited.
    server.SetFaults({{QStringLiteral("delay_ms"), 1500}});
    qint64 longest = 0;
    QElapsedTimer since;
    QTimer ticks;
    ticks.setInterval(5);
    QObject::connect(&ticks, &QTimer::timeout, [&] { longest = std::max(longest, since.restart()); });
    // The waiting window appears while loading; it is pictured and cancelled.
    bool seen = false;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* wait = qobject_cast<TServerWaitForm*>(w);
            if (!wait || !wait->isVisible() || seen) continue;
            seen = true;
            EXPECT_TRUE(wait->isModal());
            wait->grab().save(test::ArtifactDir() + QStringLiteral("/server_wait_loading.png"));
            // The picture is this test's own work on the window's thread, not a wait of the window's.
            since.restart();
            QTest::mouseClick(wait->CancelButton(), Qt::LeftButton);
        }
    });
    since.start();
    ticks.start();
    watch.start();
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(test::ChooseMenuPath(form.menuBar(), {QStringLiteral("File"), QStringLiteral("Load from Server")}));
    ticks.stop();
    watch.stop();
    EXPECT_TRUE(seen);
    // Cancelled: nothing more was waited for, and the open event is as it was.
    EXPECT_LT(clock.elapsed(), 1500 * 3);
    EXPECT_EQ(form.Hub()->EventData()->EEventID(), before);
    EXPECT_FALSE(form.Hub()->ELoadedEventFileName().startsWith(QStringLiteral("QVDB://")));
    EXPECT_LT(longest, 250);
    EXPECT_TRUE(form.ServerHost()->RESTModule()->ERESTOnline());

    // The cancel does not stick: the next load goes through.
    server.SetFaults({});
    ASSERT_TRUE(test::ChooseMenuPath(form.menuBar(), {QStringLiteral("File"), QStringLiteral("Load from Server")}));
    EXPECT_EQ(GUIDToText36(form.Hub()->EventData()->EEventID()), eventid);
    EXPECT_EQ(form.Hub()->EventData()->GuestList()->Count(), 1);
}

} // namespace
} // namespace qv
