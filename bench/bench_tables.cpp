// Painting a room of 1,000 tables of 10 seats each as a room view paints it, with the default
// picture budget and without a bound: the first frame (every table-top picture made) and the
// repeated frames after it, measured apart, with the memory the cached pictures take.

#include "bench_support.h"
#include "foundation/graphics_resources.h"
#include "plan/seat.h"
#include "plan/table.h"
#include "plan/table_factory.h"
#include "plan/table_picture_cache.h"
#include "plan/table_styles.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <limits>

using namespace qv;

namespace {

constexpr int kTables = 1000;

// A rectangular table of 300 x 240 as the factory lays it out, with 10 seats: 3 above, 3 below
// and 2 at each end.
void MakeTable(TQV_Object* room, qint32 x, qint32 y) {
    std::unique_ptr<TQV_Table> table =
        TableFactory->CreateRectTable(2, 3, 2, 3, 2, 3, QStringLiteral("rctable2"), 0, 0, false);
    table->MoveAbsolute(x, y);
    room->AddChild(table.release());
}

std::unique_ptr<TQV_Object> MakeRoom() {
    auto room = std::make_unique<TQV_Object>(qvGroup, nullptr, TGPRect{0, 0, 40 * 320, 25 * 260});
    for (int i = 0; i < kTables; ++i)
        MakeTable(room.get(), (i % 40) * 320, (i / 40) * 260);
    return room;
}

void PaintRoom(TQV_Object& room, QPainter& g) {
    for (qint32 i = 0; i < room.GetChildCount(); ++i)
        room.GetChild(i)->DrawGPObject(g, 0, 0, TViewOptions{voTableLabels}, dsScreenRender,
                                       nullptr);
}

void SetBudget(bool unbounded) {
    TTablePictureCache::SetBudget(unbounded ? std::numeric_limits<qint64>::max()
                                            : DefaultTablePictureBudget);
}

void ReportCache(benchmark::State& state, bool unbounded) {
    state.counters["picture_MiB"] = double(TTablePictureCache::UsedBytes()) / (1024.0 * 1024.0);
    state.counters["pictures"] = TTablePictureCache::PictureCount();
    state.SetLabel(unbounded ? "no bound" : "default budget (64 MiB)");
}

// A scaled-down view of the whole room.
struct TCanvas {
    TCanvas() : Image(1280, 650, QImage::Format_ARGB32_Premultiplied), G(&Image) {
        G.scale(0.1, 0.1);
    }
    QImage Image;
    QPainter G;
};

// The first frame of a freshly loaded room: every table-top picture is made. Each iteration
// builds a new room (not timed) and paints it once. range(0): 0 the default budget, 1 no bound.
void BM_FirstFrameOf1000Tables(benchmark::State& state) {
    const bool unbounded = state.range(0) != 0;
    SetBudget(unbounded);
    TCanvas canvas;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<TQV_Object> room = MakeRoom();
        state.ResumeTiming();
        PaintRoom(*room, canvas.G);
        benchmark::ClobberMemory();
        state.PauseTiming();
        ReportCache(state, unbounded);
        room.reset();
        state.ResumeTiming();
    }
    SetBudget(false);
}
BENCHMARK(BM_FirstFrameOf1000Tables)->Arg(0)->Arg(1)->Iterations(8)->Unit(benchmark::kMillisecond);

// Every later frame of the same room, as scrolling and repainting draw it: the first frame is
// painted before the timing starts.
void BM_RepeatedFrameOf1000Tables(benchmark::State& state) {
    const bool unbounded = state.range(0) != 0;
    SetBudget(unbounded);
    std::unique_ptr<TQV_Object> room = MakeRoom();
    TCanvas canvas;
    PaintRoom(*room, canvas.G);
    for (auto _ : state) {
        PaintRoom(*room, canvas.G);
        benchmark::ClobberMemory();
    }
    ReportCache(state, unbounded);
    room.reset();
    SetBudget(false);
}
BENCHMARK(BM_RepeatedFrameOf1000Tables)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qv::bench::TPlanBenchApp app(argc, argv);
    qv::bench::TPlanBenchApp::Run(argc, argv);
    return 0;
}
