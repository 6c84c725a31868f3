// Pictures of a room of 200 tables of 8 seats. Writing it as a PDF file, as the room pane's PDF
// action does after its settings window: tiled settings (the plan 100 cm wide on one page) and
// one page of A4 landscape, with table names and seat numbers; the file is written to a
// temporary folder each time. And the bitmaps of one table and of the room that reports ask for.

#include "bench_support.h"
#include "foundation/graphics_resources.h"
#include "eventdata/event.h"
#include "eventdata/room_list.h"
#include "plan/object_render.h"
#include "plan/room_group.h"
#include "plan/room_print.h"
#include "plan/table.h"
#include "plan/table_factory.h"

#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace qv;

namespace {

std::unique_ptr<TQV_Group> MakeRoom() {
    auto room = std::make_unique<TQV_Group>(nullptr, TGPRect{0, 0, 20 * 300, 10 * 300});
    for (int i = 0; i < 200; ++i) {
        std::unique_ptr<TQV_Table> table =
            TableFactory->CreateRoundTable(8, 120, QStringLiteral("rctable2"), false);
        table->MoveAbsolute(60 + (i % 20) * 300, 60 + (i / 20) * 300);
        room->AddChild(table.release());
    }
    return room;
}

// range(0): 1 tiled at 100 cm, 0 one A4 page.
void BM_PdfOf200Tables(benchmark::State& state) {
    const bool tiled = state.range(0) != 0;
    std::unique_ptr<TQV_Group> room = MakeRoom();
    TRoomPrintSettings settings;
    settings.Options = {voTableLabels, voSeatNumbers};
    settings.Tiled = tiled;
    settings.Margins = {15, 15, 15, 15};
    if (tiled) {
        settings.Width = 1000;
        settings.Height = PrintedHeightMM(room->ERect(), 1000);
    }
    const QPageLayout a4(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF());
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("room.pdf"));
    QString error;
    for (auto _ : state) {
        if (!SavePDFToFile(file, *room, settings, a4, error)) {
            state.SkipWithError(error.toUtf8().constData());
            break;
        }
    }
    state.SetLabel(tiled ? "tiled settings, 100 cm wide" : "one A4 page");
}
BENCHMARK(BM_PdfOf200Tables)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The picture of one table and of the whole room as reports ask for it by object id.
// range(0): 1 the room, 0 its first table.
void BM_RenderObjectBitmap(benchmark::State& state) {
    TQV_Event event;
    event.RoomList()->AddRoomWithPlan(MakeRoom(), QStringLiteral("Hall"));
    const QString id = state.range(0) != 0 ? QStringLiteral("ROOM_0") : QStringLiteral("ROOM_0:TABLE_0");
    for (auto _ : state) {
        const QImage bitmap = RenderObjectBitmap(event, id);
        benchmark::DoNotOptimize(bitmap.constBits());
    }
    state.SetLabel(state.range(0) != 0 ? "room of 200 tables" : "one table");
}
BENCHMARK(BM_RenderObjectBitmap)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qv::bench::TPlanBenchApp app(argc, argv);
    qv::bench::TPlanBenchApp::Run(argc, argv);
    return 0;
}
