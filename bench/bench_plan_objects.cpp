// Building a room object by object and finding objects in it, as loading an event and moving
// the mouse over a room do. The room holds object groups of tables; MakeTable is the one place
// that makes a table.

#include "plan/qv_object.h"
#include "plan/seat.h"
#include "plan/table.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

using namespace qv;

namespace {

// A 100 x 100 table with a filled top and, with seats, four seats around it.
bool gWithSeats = false;

TQV_Object* MakeTable(TQV_Object* parent, const TGPRect& r) {
    auto* table = new TQV_Table(parent, r);
    table->SetETableShape(tsRECT);
    table->AddFillSegment({20, 20, 60, 60}, 0xFFFFFFFF);
    if (gWithSeats) {
        const TGPRect seats[4] = {
            {20, 0, 60, 20}, {80, 20, 20, 60}, {20, 80, 60, 20}, {0, 20, 20, 60}};
        const TSeatOrientation sides[4] = {soTopOfTable, soRightOfTable, soBottomOfTable,
                                           soLeftOfTable};
        for (int i = 0; i < 4; ++i)
            table->AddSeat(TQV_Seat::CreateSeat(table, seats[i], sides[i], slpOnTop, false));
    }
    return table;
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
        const qint32 gx = (gi % 20) * 400, gy = (gi / 20) * 400;
        auto* group = new TQV_Object(qvObjGroup, &room, {gx, gy, 360, 360});
        for (int t = 0; t < kTablesPerGroup; ++t)
            MakeTable(group, {(t % 3) * 120, (t / 3) * 120, 100, 100});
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
        const QPointF pt((i * 37) % 8000, (i * 53) % 4000);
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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
