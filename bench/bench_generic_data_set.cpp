// Reading and writing fields of records the size of guest records, as events load them.

#include "eventdata/generic_data_set.h"

#include <QBuffer>

#include <benchmark/benchmark.h>

using namespace qv;

namespace {

QStringList FieldNames(int count) {
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << QStringLiteral("GUEST_FIELD_%1").arg(i);
    return names;
}

// The record is made inside the loop, so its construction and destruction count too. Items
// processed are fields, not records, which makes the rates for 20 and 200 fields directly
// comparable.
void BM_FillRecord(benchmark::State& state) {
    const QStringList names = FieldNames(int(state.range(0)));
    for (auto _ : state) {
        TGenericDataSet record;
        for (const QString& name : names)
            record.SetField(name, name);
        benchmark::DoNotOptimize(record.IsEmpty());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FillRecord)->Arg(20)->Arg(200);

// Fields are stored as "GUEST_FIELD_7" and asked for as "guest_field_7". The lower-case names are
// made before the loop, so that only the lookups are timed and not the case conversion.
void BM_ReadFieldsOtherCase(benchmark::State& state) {
    const QStringList names = FieldNames(int(state.range(0)));
    TGenericDataSet record;
    for (const QString& name : names)
        record.SetField(name, name);
    QStringList lower;
    for (const QString& name : names)
        lower << name.toLower();
    for (auto _ : state) {
        for (const QString& name : lower)
            benchmark::DoNotOptimize(record.GetField(name));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadFieldsOtherCase)->Arg(20)->Arg(200);

void BM_WriteXml(benchmark::State& state) {
    TGenericDataSet record;
    // Each value holds `&`, `<` and `>`, as in "Smith & Sons <GUEST_FIELD_0>", characters that XML
    // text needs escaped.
    for (const QString& name : FieldNames(50))
        record.SetField(name, QStringLiteral("Smith & Sons <%1>").arg(name));
    for (auto _ : state) {
        // A new buffer for each pass starts the output empty, so its growth is part of the
        // measured time.
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        record.writexml(buffer);
        benchmark::DoNotOptimize(buffer.size());
    }
}
BENCHMARK(BM_WriteXml);

} // namespace

BENCHMARK_MAIN();
