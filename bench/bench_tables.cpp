// Memory of the cached table-top pictures in a room of 1,000 tables of 10 seats each, drawn
// once as a room view paints them, with the default picture budget and without a bound; and the
// time of a full paint in both cases.

#include "foundation/graphics_resources.h"
#include "plan/seat.h"
#include "plan/table.h"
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
constexpr qint32 kPitch = 60;

// A 5-column rectangular table (300 x 240) with 5 seats above and 5 below.
void MakeTable(TQV_Object* room, qint32 x, qint32 y) {
    auto* table = new TQV_Table(room, {x, y, 5 * kPitch, 4 * kPitch});
    table->SetETableShape(tsRECT);
    table->SetESegmentImages(TableStyleManager->GetSegmentImages(QStringLiteral("rctable2")));
    table->SetLabelRect({0, kPitch, 5 * kPitch, 2 * kPitch});
    for (qint32 c = 0; c < 5; ++c) {
        const bool first = c == 0, last = c == 4;
        table->AddSegment(c * kPitch, kPitch, first ? ts_TL : last ? ts_TR : ts_TE, false);
        table->AddSegment(c * kPitch, 2 * kPitch, first ? ts_BL : last ? ts_BR : ts_BE, false);
    }
    for (qint32 row = 0; row < 2; ++row)
        for (qint32 c = 0; c < 5; ++c) {
            const qint32 sy = row == 0 ? 0 : 3 * kPitch;
            TTableSegment* cell = table->AddSegment(c * kPitch, sy, row == 0 ? ts_TS : ts_BS, true);
            TQV_Seat* seat =
                TQV_Seat::CreateSeat(table, {c * kPitch, sy, kPitch, kPitch},
                                     row == 0 ? soTopOfTable : soBottomOfTable, slpOnTop, false);
            cell->FSeatIdx = table->AddSeat(seat);
        }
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
    CreateTableStyleManager();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    FreeTableStyleManager();
    return 0;
}
