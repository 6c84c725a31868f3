// The event file (".qve") of a large event built in code (5,000 guests, 300 groups, 20,000
// relations, 5 rooms of 100 tables of 10 seats, 4,000 seated guests): saving it, loading it,
// and, as the yardstick of the load, QXmlStreamReader merely walking the same document.

#include "bench_support.h"
#include "eventdata/event_xml_file.h"

#include "common/event_services_fake.h"
#include "common/large_event.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

using namespace qv;

namespace {

struct TBenchEvent {
    test::LargeEventScope Scope;
    TQV_Event& Event = Scope.Event;
};

TBenchEvent* gEvent = nullptr;
QString gPath;

void Fail(const QString& message) {
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    std::exit(1);
}

void BM_SaveEventFile(benchmark::State& state) {
    QString err;
    for (auto _ : state)
        if (!SaveEventXMLFile(gEvent->Event, gPath, err)) Fail(err);
    state.counters["file_MB"] = double(QFile(gPath).size()) / 1e6;
}
BENCHMARK(BM_SaveEventFile)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_LoadEventFile(benchmark::State& state) {
    QString err;
    for (auto _ : state) {
        std::unique_ptr<TQV_Event> event = LoadEventXMLFile(gPath, err);
        if (!event) Fail(err);
        state.PauseTiming();
        event.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadEventFile)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Reading the file and walking every token, as the least any reader of it must do.
void BM_TokenizeEventFile(benchmark::State& state) {
    for (auto _ : state) {
        QFile file(gPath);
        if (!file.open(QIODevice::ReadOnly)) Fail(file.errorString());
        QXmlStreamReader reader(file.readAll());
        qint64 tokens = 0;
        while (!reader.atEnd()) {
            reader.readNext();
            ++tokens;
        }
        if (reader.hasError()) Fail(reader.errorString());
        benchmark::DoNotOptimize(tokens);
    }
}
BENCHMARK(BM_TokenizeEventFile)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    qv::bench::TPlanBenchApp app(argc, argv);
    QTemporaryDir dir;
    gPath = QDir(dir.path()).filePath(QStringLiteral("large.qve"));
    TBenchEvent event;
    gEvent = &event;
    QString err;
    if (!SaveEventXMLFile(event.Event, gPath, err)) Fail(err);
    qv::bench::TPlanBenchApp::Run(argc, argv);
    gEvent = nullptr;
    return 0;
}
