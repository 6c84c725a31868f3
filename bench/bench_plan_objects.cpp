// Building a room object by object and finding objects in it, as loading an event and moving
// the mouse over a room do. The room holds object groups of tables made by the table factory.

#include "bench_support.h"
#include "plan/qv_object.h"
#include "plan/seat.h"
#include "plan/table.h"
#include "plan/table_factory.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

using namespace qv;

namespace {

// The smallest rectangular table the factory lays out (180 x 180) and, with seats, one seat on
// each side.
bool gWithSeats = false;

TQV_Object* MakeTable(TQV_Object* parent, qint32 x, qint32 y) {
    const qint32 s = gWithSeats ? 1 : 0;
    std::unique_ptr<TQV_Table> table =
        TableFactory->CreateRectTable(1, 1, s, s, s, s, QStringLiteral("rctable2"), 0, 0, false);
    table->MoveAbsolute(x, y);
    TQV_Table* raw = table.get();
    parent->AddChild(table.release());
    return raw;
}

// A room root; with Eager set it renumbers its tables on every tree change.
class BenchRoom : public TQV_Object, public IQVTreeRoot {
public:
    explicit BenchRoom(bool eager) : TQV_Object(qvGroup, nullptr, {0, 0, 0, 0}), Eager(eager) {}
    IQVTreeRoot* AsTreeRoot() override { return this; }
    void RenumberTree() override {
        TQV_OBjectList tables;
        GetTables(tables);
        for (qsizetype i = 0; i < tables.size(); ++i)
            tables[i]->SetTableIdx(qint32(i));
    }
    void NotifyViewsTreeChanged() override {
        if (Eager) RenumberTree();
    }
    bool Eager;
};

constexpr int kGroups = 200;
constexpr int kTablesPerGroup = 9; // 200 groups + 1800 tables = 2000 objects

void BuildRoom(BenchRoom& room) {
    for (int gi = 0; gi < kGroups; ++gi) {
        const qint32 gx = (gi % 20) * 640, gy = (gi / 20) * 640;
        auto* group = new TQV_Object(qvObjGroup, &room, {gx, gy, 600, 600});
        for (int t = 0; t < kTablesPerGroup; ++t)
            MakeTable(group, (t % 3) * 200, (t / 3) * 200);
    }
    room.FitSize();
}

void BM_BuildRoom(benchmark::State& state) {
    const bool eager = state.range(0) != 0;
    gWithSeats = state.range(1) != 0;
    for (auto _ : state) {
        BenchRoom room(eager);
        BuildRoom(room);
        benchmark::DoNotOptimize(room.GetLastChild()->GetLastChild()->TableIdx());
    }
    state.SetItemsProcessed(state.iterations() * kGroups * (kTablesPerGroup + 1));
    state.SetLabel(QStringLiteral("%1%2")
                       .arg(eager ? "renumber on every change" : "renumber when read")
                       .arg(gWithSeats ? ", 4 seats per table" : "")
                       .toStdString());
    gWithSeats = false;
}
BENCHMARK(BM_BuildRoom)->Args({0, 0})->Args({1, 0})->Args({0, 1})->Unit(benchmark::kMillisecond);

void BM_GetObjectAt(benchmark::State& state) {
    BenchRoom room(false);
    BuildRoom(room);
    QImage img(16, 16, QImage::Format_ARGB32);
    QPainter g(&img);
    int i = 0;
    for (auto _ : state) {
        const QPointF pt((i * 37) % 12800, (i * 53) % 6400);
        ++i;
        QTransform gt;
        qint32 hit = 0;
        benchmark::DoNotOptimize(room.GetObjectAt(pt, g, gt, false, true, hit));
    }
}
BENCHMARK(BM_GetObjectAt)->Unit(benchmark::kMicrosecond);

void BM_HitTestAll(benchmark::State& state) {
    BenchRoom room(false);
    BuildRoom(room);
    TQV_OBjectList tables;
    room.GetTables(tables);
    for (auto _ : state) {
        int hits = 0;
        for (TQV_Object* t : tables) {
            TGPPointF objpt, offs;
            THitTestRegion rgn = htNone;
            hits += t->HitTest({450, 450}, objpt, offs, rgn) ? 1 : 0;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * tables.size());
}
BENCHMARK(BM_HitTestAll)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    qv::bench::TPlanBenchApp app(argc, argv);
    qv::bench::TPlanBenchApp::Run(argc, argv);
    return 0;
}
