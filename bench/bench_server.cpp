// The server client against the loopback test server: loading the guest list of a 5,000-guest
// event, and the two-way synchronisation of that list after every guest was changed on the
// server (the client takes the server's values) and after every guest was changed here (one
// batch of 5,000 updates).

#include "bench_support.h"

#include "common/odata_test_server.h"
#include "foundation/logger.h"
#include "foundation/shell_services.h"
#include "server/guid_text.h"
#include "server/modif_tracking.h"
#include "server/rest_module.h"

#include <QElapsedTimer>
#include <QThread>

#include <QGuiApplication>
#include <QJsonArray>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

using namespace qv;

namespace {

// Every full list here has this size: Seed writes this many rows and the load benchmark counts
// them again. Two places depend on it without naming it: the name "Changed 4999" looked up after a
// sync is the last row of 5,000, and kChanged must not exceed it.
constexpr int kGuests = 5000;

// The server is declared before the module, so it is constructed first and destroyed last, and the
// module does not outlive the server it went online with. The event id is drawn once per program
// run, so all benchmarks seed and load rows of the same event.
struct TBenchServer {
    test::TODataTestServer server{QStringLiteral(QV_SOURCE_ROOT)};
    TQVRESTModule module{nullptr};
    QUuid event = QUuid::createUuid();

    TBenchServer() {
        // Checked before GoOnline, which takes its URL from the running server. Either failure
        // ends the program with code 2, as no benchmark here can measure anything without the
        // connection.
        if (!server.Running()) {
            std::fprintf(stderr, "the loopback server did not start\n");
            std::exit(2);
        }
        module.GoOnline(server.URL());
        if (!module.ERESTOnline()) std::exit(2);
    }
    // Stores kGuests guests with the given name prefix and modification time.
    void Seed(const QString& prefix, qint64 modif) {
        QJsonArray rows;
        // Person_ID is built from i + 1, so it is never the null id and comes out the same on each
        // call. Seeding again with another prefix or time therefore describes the same guests
        // changed, not new ones.
        for (int i = 0; i < kGuests; ++i)
            rows.append(QJsonObject{
                {QStringLiteral("FK_event_ID"), GUIDToText36(event)},
                {QStringLiteral("Person_ID"), GUIDToText36(QUuid(quint32(i + 1), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0))},
                {QStringLiteral("FIRSTNAME"), prefix + QString::number(i)},
                {QStringLiteral("SURNAME"), QStringLiteral("Müller")},
                {QStringLiteral("NOTES"), QStringLiteral("Table near the stage, vegetarian menu")},
                {QStringLiteral("SEATCOUNT"), 1},
                {QStringLiteral("INVITED"), true},
                {QStringLiteral("Ts_create"), QStringLiteral("/Date(1000)/")},
                {QStringLiteral("Ts_modif"), QStringLiteral("/Date(%1)/").arg(modif)},
                {QStringLiteral("Created_by"), QStringLiteral("ANNA")},
                {QStringLiteral("Modified_by"), QStringLiteral("ANNA")}});
        server.Seed(QStringLiteral("Guests"), rows);
    }
};

// Built on the first call and then shared, so rows left by one benchmark are still there for the
// next. That is why each benchmark seeds what it needs first.
TBenchServer& Server() {
    static TBenchServer server;
    return server;
}

void BM_LoadGuestList5000(benchmark::State& state) {
    TBenchServer& s = Server();
    s.Seed(QStringLiteral("Guest "), 2000);
    for (auto _ : state) {
        test::TTestGuestList list(&s.module, s.event);
        if (!s.module.LoadObjectListFromREST(&list) || list.Count() != kGuests) state.SkipWithError("load failed");
    }
}
BENCHMARK(BM_LoadGuestList5000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TwoWaySyncAllChangedOnServer(benchmark::State& state) {
    TBenchServer& s = Server();
    // Goes up before each seeding, so the changed rows are newer than the ones just loaded: 3001
    // and 3002 in the first iteration, 3003 and 3004 in the second.
    qint64 modif = 3000;
    for (auto _ : state) {
        state.PauseTiming();
        s.Seed(QStringLiteral("Guest "), ++modif);
        test::TTestGuestList list(&s.module, s.event);
        s.module.LoadObjectListFromREST(&list);
        s.Seed(QStringLiteral("Changed "), ++modif);
        state.ResumeTiming();
        // Finding the last guest under its new prefix shows that the server's values reached the
        // list, beyond the sync reporting success.
        if (!s.module.SyncRESTObjectList(&list) || !list.Find(QStringLiteral("Changed 4999")))
            state.SkipWithError("sync failed");
    }
}
BENCHMARK(BM_TwoWaySyncAllChangedOnServer)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TwoWaySyncAllChangedHere(benchmark::State& state) {
    TBenchServer& s = Server();
    for (auto _ : state) {
        state.PauseTiming();
        // Seeded anew in each iteration, because the sync of the one before sent its changed notes
        // to the server.
        s.Seed(QStringLiteral("Guest "), 2000);
        test::TTestGuestList list(&s.module, s.event);
        s.module.LoadObjectListFromREST(&list);
        for (qsizetype i = 0; i < list.Count(); ++i) {
            list.At(i)->Data().SetField(QStringLiteral("NOTES"), QStringLiteral("moved to table 7"));
            list.At(i)->SetModified(true);
        }
        state.ResumeTiming();
        if (!s.module.SyncRESTObjectList(&list) || list.At(0)->IsModified()) state.SkipWithError("sync failed");
    }
}
BENCHMARK(BM_TwoWaySyncAllChangedHere)->Unit(benchmark::kMillisecond)->UseRealTime();

// 1,000 guests changed here go out in one idle batch: the time from the start of the run to the
// applied answer, and (counter "ui_ms") the part of it spent on the user-interface thread
// (taking the queue with the PUT bodies, then applying the answer).
void BM_PersistModified1000(benchmark::State& state) {
    TBenchServer& s = Server();
    constexpr int kChanged = 1000;
    double uims = 0;
    for (auto _ : state) {
        state.PauseTiming();
        s.Seed(QStringLiteral("Guest "), 2000);
        test::TTestGuestList list(&s.module, s.event);
        s.module.LoadObjectListFromREST(&list);
        for (qsizetype i = 0; i < kChanged; ++i) {
            list.At(i)->Data().SetField(QStringLiteral("NOTES"), QStringLiteral("moved to table 9"));
            list.At(i)->SetModified(true);
            // The guest is also handed to the module, a step the full sync above does without;
            // ExecPersistModified then starts the run.
            s.module.MarkModified(list.At(i));
        }
        state.ResumeTiming();
        QElapsedTimer ui;
        ui.start();
        if (!s.module.ExecPersistModified()) state.SkipWithError("no run");
        qint64 uins = ui.nsecsElapsed();
        // This wait counts in the benchmark's real time but not in ui_ms: uins was read before it,
        // and the timer restarts after it.
        while (!s.module.PersistRunSent())
            QThread::usleep(100);
        ui.restart();
        // The answer is applied here, so this must come before the modified flags are checked and
        // before the list goes out of scope.
        s.module.WaitForPersistRun();
        uins += ui.nsecsElapsed();
        uims += double(uins) / 1e6;
        if (list.At(0)->IsModified() || list.At(kChanged - 1)->IsModified()) state.SkipWithError("not applied");
    }
    // uims sums all iterations, and kAvgIterations divides it by their number: 12 ms over 4
    // iterations is reported as 3.
    state.counters["ui_ms"] = benchmark::Counter(uims, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PersistModified1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// One poll of the modification trackers with 20 rows of the event.
void BM_PollTrackers20(benchmark::State& state) {
    TBenchServer& s = Server();
    const QStringList& entities = TModifTracking::TrackedEntities();
    QJsonArray rows;
    // The rows take the tracked entities in turn, starting over when there are fewer than 20, with
    // ids 1000 to 1019 and times 5000 to 5019.
    for (int i = 0; i < 20; ++i)
        rows.append(QJsonObject{{QStringLiteral("Tracker_ID"), 1000 + i},
                                {QStringLiteral("FK_event_ID"), GUIDToText36(s.event)},
                                {QStringLiteral("Entity"), entities.at(i % entities.size())},
                                {QStringLiteral("Sessid"), QStringLiteral("other")},
                                {QStringLiteral("Ts_create"), QStringLiteral("/Date(1000)/")},
                                {QStringLiteral("Ts_modif"), QStringLiteral("/Date(%1)/").arg(5000 + i)},
                                {QStringLiteral("Created_by"), QString()},
                                {QStringLiteral("Modified_by"), QString()}});
    s.server.Seed(QStringLiteral("Modiftrackers"), rows);
    // Created once outside the loop, so all polls go through the same tracker object and its
    // construction is not timed.
    TModifTracking tracking(s.event);
    for (auto _ : state)
        benchmark::DoNotOptimize(tracking.PollUpdates(&s.module));
}
BENCHMARK(BM_PollTrackers20)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    return bench::RunQuietBenchmarks(argc, argv);
}
