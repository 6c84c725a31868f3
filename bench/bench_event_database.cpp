// The event database file (".qvex") with a large event (5,000 guests of 23 fields, 300 groups,
// 20,000 relations, 500 tables of 10 seats in 5 rooms, 4,000 seated guests): saving (writing the
// event document and storing it), the automatic copy, loading (reading the newer row and
// parsing it), each also without the document's own cost, and, as the measure for loading,
// merely tokenising the same document with QXmlStreamReader.

#include "eventdata/event_database_file.h"
#include "eventdata/event_xml_file.h"

#include "bench_support.h"
#include "common/large_event.h"

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <benchmark/benchmark.h>

#include <memory>

using namespace qv;

namespace {

// Every row SQLite can hold is read (it holds none of 2 GB or more).
constexpr qint64 kAnyRow = 0x7FFFFFFF;

// The large event with the 23 fields per guest of a planner's guest list.
test::LargeEventShape FullShape() {
    test::LargeEventShape shape;
    shape.FullGuests = true;
    return shape;
}

struct DatabaseBenchData {
    test::LargeEventScope Scope{FullShape()};
    QByteArray XML = EventToXML(Scope.Event);
    QTemporaryDir Dir;
    QString Path = QDir(Dir.path()).filePath(QStringLiteral("bench.qvex"));
};

DatabaseBenchData* gData = nullptr;

// The database with the event saved once, as the program holds it while the event is open.
TDBEventFile& OpenDatabase() {
    static TDBEventFile db;
    if (db.QVEventFileName().isEmpty()) {
        db.SetQVEventFileName(gData->Path);
        db.UpdateEventData(gData->XML);
    }
    return db;
}

void BM_EventDatabaseSave(benchmark::State& state) {
    TDBEventFile& db = OpenDatabase();
    for (auto _ : state) {
        const QByteArray xml = EventToXML(gData->Scope.Event);
        db.UpdateEventData(xml);
    }
    state.counters["MB"] = double(gData->XML.size()) / 1e6;
}
BENCHMARK(BM_EventDatabaseSave)->Unit(benchmark::kMillisecond);

void BM_EventDatabaseStoreRowOnly(benchmark::State& state) {
    TDBEventFile& db = OpenDatabase();
    for (auto _ : state)
        db.UpdateEventData(gData->XML);
}
BENCHMARK(BM_EventDatabaseStoreRowOnly)->Unit(benchmark::kMillisecond);

void BM_EventDatabaseAutoSave(benchmark::State& state) {
    TDBEventFile& db = OpenDatabase();
    for (auto _ : state) {
        const QByteArray xml = EventToXML(gData->Scope.Event);
        db.UpdateAutoSaveEventData(xml);
    }
}
BENCHMARK(BM_EventDatabaseAutoSave)->Unit(benchmark::kMillisecond);

void BM_EventDatabaseLoad(benchmark::State& state) {
    OpenDatabase();
    for (auto _ : state) {
        TDBEventFile db;
        db.SetQVEventFileName(gData->Path);
        QByteArray xml;
        db.ReadEventData(xml, kAnyRow);
        QString err;
        std::unique_ptr<TQV_Event> event = ParseEventXML(xml, gData->Path, err);
        if (!event) state.SkipWithError(err.toStdString().c_str());
        benchmark::DoNotOptimize(event.get());
    }
}
BENCHMARK(BM_EventDatabaseLoad)->Unit(benchmark::kMillisecond);

void BM_EventDatabaseReadRowOnly(benchmark::State& state) {
    TDBEventFile& db = OpenDatabase();
    for (auto _ : state) {
        QByteArray xml;
        db.ReadEventData(xml, kAnyRow);
        benchmark::DoNotOptimize(xml.constData());
    }
}
BENCHMARK(BM_EventDatabaseReadRowOnly)->Unit(benchmark::kMillisecond);

// Arg 0: the reader given the whole text; 1: the reader reading it through a device, a few
// kilobytes at a time, as the loader reads it.
void BM_EventDocumentTokenizeOnly(benchmark::State& state) {
    const auto walk = [&state](QXmlStreamReader& reader) {
        qint64 tokens = 0;
        while (!reader.atEnd()) {
            reader.readNext();
            ++tokens;
        }
        if (reader.hasError()) state.SkipWithError("document does not tokenise");
        benchmark::DoNotOptimize(tokens);
    };
    for (auto _ : state) {
        if (state.range(0)) {
            QBuffer device;
            device.setData(gData->XML);
            device.open(QIODevice::ReadOnly);
            QXmlStreamReader reader(&device);
            walk(reader);
        } else {
            QXmlStreamReader reader(gData->XML);
            walk(reader);
        }
    }
}
BENCHMARK(BM_EventDocumentTokenizeOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qv::bench::UseProgramDir();
    QGuiApplication app(argc, argv);
    auto data = std::make_unique<DatabaseBenchData>();
    gData = data.get();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    gData = nullptr;
    return 0;
}
