// The server module never holds up the window's thread: a slow server leaves the event loop
// turning, a poll gives up after its bound, the module's end abandons work under way, and a
// sign-in refused in mid-session is asked for once (Cancel goes offline and keeps the queue).

#include "common/odata_test_server.h"
#include "common/rest_test_host.h"
#include "common/scripted_prompts.h"
#include "common/test_support.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "server/modif_tracking.h"
#include "server/rest_module.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::TTestGuest;
using test::TTestGuestList;

// The longest gap between the ticks of a 5-ms timer on this thread while it lives.
class TLoopGapMeter {
public:
    TLoopGapMeter() {
        FTimer.setInterval(5);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            FLongest = std::max(FLongest, FSince.restart());
        });
        FSince.start();
        FTimer.start();
    }
    qint64 Longest() const { return std::max(FLongest, FSince.elapsed()); }

private:
    QTimer FTimer;
    QElapsedTimer FSince;
    qint64 FLongest = 0;
};

class RESTAsync : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("QUORVEL_PROGRAM_DIR", QFile::encodeName(test::SourceDir()));
        SetLanguage(QStringLiteral("EN"));
        TQVLogger::SetLogSink(&log);
        ASSERT_TRUE(server.Running());
        prompts.ValueAnswers.push_back(QStringList{QStringLiteral("planner"), QStringLiteral("old"), QString()});
        module->GoOnline(server.URL());
        ASSERT_TRUE(module->ERESTOnline());
        ASSERT_EQ(prompts.ValuesAsked.size(), 1);
        server.Seed(QStringLiteral("Guests"),
                    {QJsonObject{{QStringLiteral("FK_event_ID"), GUIDToText36(event)},
                                 {QStringLiteral("Person_ID"), GUIDToText36(QUuid::createUuid())},
                                 {QStringLiteral("FIRSTNAME"), QStringLiteral("Anna")},
                                 {QStringLiteral("SEATCOUNT"), 1},
                                 {QStringLiteral("INVITED"), false},
                                 {QStringLiteral("Ts_create"), QStringLiteral("/Date(1000)/")},
                                 {QStringLiteral("Ts_modif"), QStringLiteral("/Date(2000)/")},
                                 {QStringLiteral("Created_by"), QStringLiteral("B")},
                                 {QStringLiteral("Modified_by"), QStringLiteral("B")}}});
        ASSERT_TRUE(module->SyncObjectListFromREST(&list));
        ASSERT_EQ(list.Count(), 1);
    }
    void TearDown() override {
        if (module) module->WaitForPersistRun();
        TQVLogger::SetLogSink(nullptr);
    }
    void Edit(const QString& notes) {
        list.At(0)->Data().SetField(QStringLiteral("NOTES"), notes);
        list.At(0)->SetModified(true);
        module->MarkModified(list.At(0));
    }
    QString StoredNotes() const {
        const QJsonObject guests = server.Dump(QStringLiteral("Guests"));
        return guests.isEmpty() ? QString() : guests.begin()->toObject().value(QStringLiteral("NOTES")).toString();
    }
    void ChangePassword(const QString& password) const {
        server.Control(QStringLiteral("__control"),
                       {{QStringLiteral("auth"), QJsonObject{{QStringLiteral("user"), QStringLiteral("planner")},
                                                             {QStringLiteral("password"), password}}}});
    }
    bool AskedFor(const QString& key) const {
        for (const TQVPromptRequest& r : prompts.Asked)
            if (r.key == key) return true;
        return false;
    }

    QTemporaryDir dir;
    test::TLogCollector log;
    test::TTestHost host{dir.path()};
    test::TScriptedPrompts prompts;
    test::TODataTestServer server{test::SourceDir(),
                                  {QStringLiteral("--user"), QStringLiteral("planner"), QStringLiteral("--password"),
                                   QStringLiteral("old")}};
    std::unique_ptr<TQVRESTModule> module = std::make_unique<TQVRESTModule>(&host);
    QUuid event = QUuid::createUuid();
    TTestGuestList list{module.get(), event};
};

TEST_F(RESTAsync, TheEventLoopTurnsWhileTheServerIsSlow) {
    server.SetFaults({{QStringLiteral("delay_ms"), 700}});
    TModifTracking tracking(event);
    TLoopGapMeter meter;
    // A list read the flow waits for, a poll and a batch that it does not wait for.
    EXPECT_TRUE(module->SyncObjectListFromREST(&list));
    bool polled = false;
    ASSERT_TRUE(tracking.StartPoll(module.get(), [&polled](bool) { polled = true; }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return polled; }, 20000));
    Edit(QStringLiteral("slow"));
    QSignalSpy persisted(module.get(), &TQVRESTModule::PersistRunFinished);
    ASSERT_TRUE(persisted.wait(20000));
    EXPECT_TRUE(persisted.at(0).at(0).toBool());
    EXPECT_EQ(StoredNotes(), QStringLiteral("slow"));
    // A batch whose answer is lost: the retry first asks the server what it holds.
    server.SetFaults({{QStringLiteral("delay_ms"), 700},
                      {QStringLiteral("drop"), QStringLiteral("/$batch")},
                      {QStringLiteral("drop_times"), 1}});
    Edit(QStringLiteral("lost answer"));
    QSignalSpy lost(module.get(), &TQVRESTModule::PersistRunFinished);
    ASSERT_TRUE(lost.wait(20000));
    ASSERT_FALSE(lost.at(0).at(0).toBool());
    module->RetryPersistNow();
    ASSERT_TRUE(lost.wait(20000));
    EXPECT_TRUE(lost.at(1).at(0).toBool());
    EXPECT_EQ(StoredNotes(), QStringLiteral("lost answer"));
    EXPECT_FALSE(list.At(0)->IsModified());
    // Blocking, each exchange would have held the loop for the whole delay.
    EXPECT_LT(meter.Longest(), 250);
}

TEST_F(RESTAsync, APollGivesUpAfterItsBoundAndIsNotStartedTwice) {
    server.SetFaults({{QStringLiteral("delay_ms"), 600000}});
    module->SetPollTimeout(300);
    TModifTracking tracking(event);
    int calls = 0;
    bool changed = true;
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(tracking.StartPoll(module.get(), [&](bool c) {
        ++calls;
        changed = c;
    }));
    EXPECT_FALSE(tracking.StartPoll(module.get(), [&](bool) { ++calls; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls > 0; }, 10000));
    EXPECT_GE(clock.elapsed(), 300);
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(changed);
    EXPECT_TRUE(log.Contains(QStringLiteral("Modiftrackers: Status: 0")));
    EXPECT_TRUE(module->ERESTOnline());
}

TEST_F(RESTAsync, ClosingAbandonsWorkUnderWay) {
    server.SetFaults({{QStringLiteral("delay_ms"), 600000}});
    bool called = false;
    module->SetPollTimeout(200);
    {
        // The event closes while its poll waits for the server.
        TModifTracking tracking(event);
        ASSERT_TRUE(tracking.StartPoll(module.get(), [&called](bool) { called = true; }));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !module->FetchBusy(); }, 10000));
    EXPECT_FALSE(called);
    // The program closes while a poll waits for the server.
    TModifTracking tracking(event);
    module->SetPollTimeout(600000);
    ASSERT_TRUE(tracking.StartPoll(module.get(), [&called](bool) { called = true; }));
    QElapsedTimer clock;
    clock.start();
    module.reset();
    EXPECT_LT(clock.elapsed(), 3000);
    QTest::qWait(50);
    EXPECT_FALSE(called);
}

TEST_F(RESTAsync, ARefusedSignInIsAskedOnceThenWorksAgain) {
    TModifTracking tracking(event);
    // The sign-in read the metadata with its probe: one request refused, one answered.
    int metadata = 0;
    for (const QJsonValue& r : server.RequestLog())
        metadata += r[QStringLiteral("path")].toString() == QStringLiteral("/$metadata") ? 1 : 0;
    EXPECT_EQ(metadata, 2);
    // The password is changed on the server: the poll's refusal asks once.
    ChangePassword(QStringLiteral("new"));
    prompts.ValueAnswers.push_back(QStringList{QStringLiteral("planner"), QStringLiteral("new"), QString()});
    bool polled = false;
    ASSERT_TRUE(tracking.StartPoll(module.get(), [&polled](bool) { polled = true; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return polled; }, 20000));
    EXPECT_EQ(prompts.ValuesAsked.size(), 2);
    EXPECT_EQ(prompts.ValuesAsked.back().formid, QStringLiteral("AUTHENTICATE"));
    // The next requests go with the new password, without asking.
    Edit(QStringLiteral("after the new sign-in"));
    QSignalSpy persisted(module.get(), &TQVRESTModule::PersistRunFinished);
    ASSERT_TRUE(persisted.wait(20000));
    EXPECT_EQ(StoredNotes(), QStringLiteral("after the new sign-in"));
    polled = false;
    ASSERT_TRUE(tracking.StartPoll(module.get(), [&polled](bool) { polled = true; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return polled; }, 20000));
    EXPECT_EQ(prompts.ValuesAsked.size(), 2);

    // Revoked again: a batch and a list read the window waits for each ask once and go on.
    ChangePassword(QStringLiteral("newer"));
    prompts.ValueAnswers.push_back(QStringList{QStringLiteral("planner"), QStringLiteral("newer"), QString()});
    Edit(QStringLiteral("third"));
    QSignalSpy again(module.get(), &TQVRESTModule::PersistRunFinished);
    ASSERT_TRUE(QTest::qWaitFor([&] { return StoredNotes() == QStringLiteral("third"); }, 20000));
    EXPECT_EQ(prompts.ValuesAsked.size(), 3);
    ChangePassword(QStringLiteral("newest"));
    prompts.ValueAnswers.push_back(QStringList{QStringLiteral("planner"), QStringLiteral("newest"), QString()});
    EXPECT_TRUE(module->SyncObjectListFromREST(&list));
    EXPECT_EQ(prompts.ValuesAsked.size(), 4);
    EXPECT_TRUE(module->ERESTOnline());
    EXPECT_FALSE(AskedFor(QStringLiteral("SERVER_SIGNIN_CANCELLED")) || AskedFor(QStringLiteral("SERVER_SIGNIN_CANCELLED_NONE")));
    EXPECT_LT(log.CountOf(QStringLiteral("Status: 401")), 10);
}

TEST_F(RESTAsync, CancellingTheSignInGoesOfflineAndKeepsTheQueue) {
    ChangePassword(QStringLiteral("new"));
    Edit(QStringLiteral("kept"));
    // The batch is refused; the sign-in dialog is cancelled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !module->ERESTOnline(); }, 20000));
    EXPECT_EQ(prompts.ValuesAsked.size(), 2);
    EXPECT_TRUE(AskedFor(QStringLiteral("SERVER_SIGNIN_CANCELLED")));
    EXPECT_EQ(module->ModifiedQueueCount(), 1);
    EXPECT_TRUE(list.At(0)->IsModified());
    EXPECT_GT(host.unsaved, 0);
    // Offline nothing more is asked or sent.
    const int asked = int(prompts.ValuesAsked.size());
    QTest::qWait(300);
    EXPECT_EQ(prompts.ValuesAsked.size(), asked);
    EXPECT_EQ(StoredNotes(), QString());

    // Connected again with the new password, the kept change goes.
    prompts.ValueAnswers.push_back(QStringList{QStringLiteral("planner"), QStringLiteral("new"), QString()});
    module->GoOnline(server.URL());
    ASSERT_TRUE(module->ERESTOnline());
    EXPECT_TRUE(QTest::qWaitFor([&] { return StoredNotes() == QStringLiteral("kept"); }, 20000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return module->ModifiedQueueCount() == 0 && !module->PersistModifiedBusy(); }, 20000));
}

} // namespace
} // namespace qv
