// Start-up cost of the name analyser: loading the shipped first-name list, and the cost of the
// calls the import makes per guest.

#include "bench_support.h"
#include "eventdata/name_analysis.h"

#include <QString>

#include <benchmark/benchmark.h>

namespace {

// Times two parts of the analyser against the shipped map: building it from the path, and
// splitting five fixed names and then asking for the gender of each first name found. Both
// benchmarks take their path from ShippedMap. The second one builds its analyser before the timed
// loop, so the loading of the list stays out of its figures.
QString ShippedMap() {
    return qv::bench::RequiredProgramFile(QStringLiteral("config/firstnames.map"));
}

void BM_LoadFirstNameMap(benchmark::State& state) {
    const QString path = ShippedMap();
    for (auto _ : state) {
        qv::TNameAnalysis analysis{path};
        benchmark::DoNotOptimize(analysis.FirstNameCount());
    }
    // The analysers of the loop are gone after each round, so one more, outside the timing,
    // supplies the count.
    qv::TNameAnalysis analysis{path};
    if (analysis.FirstNameCount() == 0) state.SkipWithError("first-name list not found");
    state.counters["names"] = analysis.FirstNameCount();
}
BENCHMARK(BM_LoadFirstNameMap)->Unit(benchmark::kMillisecond);

void BM_SplitAndGender(benchmark::State& state) {
    qv::TNameAnalysis analysis{ShippedMap()};
    analysis.SetLastNameStarts({QStringLiteral("van"), QStringLiteral("von"), QStringLiteral("de"),
                                QStringLiteral("del"), QStringLiteral("di"), QStringLiteral("da")});
    const QString names[] = {QStringLiteral("Jan van Dijk"), QStringLiteral("Anna-Lena Müller"),
                             QStringLiteral("Giuseppe di Stefano"), QStringLiteral("Xaver Huber"),
                             QStringLiteral("Maria|de la Cruz")};
    QString first, last;
    for (auto _ : state) {
        for (const QString& n : names) {
            analysis.SplitName(n, first, last);
            benchmark::DoNotOptimize(analysis.DetermineGender(first));
        }
    }
    // One round handles five names, so the item rate counts names, not rounds.
    state.SetItemsProcessed(state.iterations() * std::size(names));
}
BENCHMARK(BM_SplitAndGender);

} // namespace
BENCHMARK_MAIN();
