// Memory of the cached table-top pictures in a room of 1,000 tables of 10 seats each, drawn
// once as a room view paints them, with the default picture budget and without a bound; and the
// time of a full paint in both cases.

#include "foundation/graphics_resources.h"
#include "plan/seat.h"
#include "plan/table.h"
#include "plan/table_factory.h"
#include "plan/table_picture_cache.h"
#include "plan/table_styles.h"

#include <QDir>
#include <QFileInfo>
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

// range(0): 0 the default budget, 1 no bound.
void BM_PaintRoomOf1000Tables(benchmark::State& state) {
    const bool unbounded = state.range(0) != 0;
    TTablePictureCache::SetBudget(unbounded ? std::numeric_limits<qint64>::max()
                                            : DefaultTablePictureBudget);
    std::unique_ptr<TQV_Object> room = MakeRoom();
    // A scaled-down view of the whole room.
    QImage canvas(1280, 650, QImage::Format_ARGB32_Premultiplied);
    QPainter g(&canvas);
    g.scale(0.1, 0.1);
    for (auto _ : state) {
        PaintRoom(*room, g);
        benchmark::ClobberMemory();
    }
    state.counters["picture_MiB"] = double(TTablePictureCache::UsedBytes()) / (1024.0 * 1024.0);
    state.counters["pictures"] = TTablePictureCache::PictureCount();
    state.SetLabel(unbounded ? "no bound" : "default budget (64 MiB)");
    room.reset();
    TTablePictureCache::SetBudget(DefaultTablePictureBudget);
}
BENCHMARK(BM_PaintRoomOf1000Tables)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QUORVEL_PROGRAM_DIR"))
        qputenv("QUORVEL_PROGRAM_DIR",
                QFile::encodeName(QFileInfo(QStringLiteral(__FILE__)).absolutePath() +
                                  QStringLiteral("/..")));
    QGuiApplication app(argc, argv);
    InitGraphicsResources();
    InitPlanObjectUnit();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    FreePlanObjectUnit();
    return 0;
}
