// The server client against the loopback test server: loading the guest list of a 5,000-guest
// event, and the two-way synchronisation of that list after every guest was changed on the
// server (the client takes the server's values) and after every guest was changed here (one
// batch of 5,000 updates).

#include "bench_support.h"

#include "common/odata_test_server.h"
#include "foundation/logger.h"
#include "foundation/shell_services.h"
#include "server/guid_text.h"
#include "server/rest_module.h"

#include <QGuiApplication>
#include <QJsonArray>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

using namespace qv;

namespace {

constexpr int kGuests = 5000;

struct TBenchServer {
    test::TODataTestServer server{QStringLiteral(QV_SOURCE_ROOT)};
    TQVRESTModule module{nullptr};
    QUuid event = QUuid::createUuid();

    TBenchServer() {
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
    qint64 modif = 3000;
    for (auto _ : state) {
        state.PauseTiming();
        s.Seed(QStringLiteral("Guest "), ++modif);
        test::TTestGuestList list(&s.module, s.event);
        s.module.LoadObjectListFromREST(&list);
        s.Seed(QStringLiteral("Changed "), ++modif);
        state.ResumeTiming();
        if (!s.module.SyncRESTObjectList(&list) || !list.Find(QStringLiteral("Changed 4999")))
            state.SkipWithError("sync failed");
    }
}
BENCHMARK(BM_TwoWaySyncAllChangedOnServer)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TwoWaySyncAllChangedHere(benchmark::State& state) {
    TBenchServer& s = Server();
    for (auto _ : state) {
        state.PauseTiming();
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

} // namespace

int main(int argc, char** argv) {
    return bench::RunQuietBenchmarks(argc, argv);
}
