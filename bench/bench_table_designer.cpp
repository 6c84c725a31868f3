// The table designer's canvas with a design of 200 segments (seats, table parts and table
// tops of the shipped styles, the grid shown, seat numbers and guest-name previews on), in a
// shown designer pane offscreen. Measured: a repeated frame of the visible canvas, and one step
// of dragging a selected seat (the mouse move with the left button held, then the frame).

#include "bench_support.h"
#include "plan/designer_objects.h"
#include "plan/table_styles.h"
#include "views/table_editor_pane.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>

#include <cstdio>
#include <cstdlib>

#include <benchmark/benchmark.h>

using namespace qv;

namespace {

constexpr int kColumns = 20, kRows = 10; // 200 segments

struct TDesignerBench {
    TDesignerBench() {
        TQV_SegmentObject::RegisterXML();
        Pane.resize(1400, 900);
        Pane.show();
        QCoreApplication::processEvents();
        TQV_TEGroup* root = Pane.Root();
        TSegmentImageList* style = TableStyleManager ? TableStyleManager->GetSegmentImages(QStringLiteral("rctable2")) : nullptr;
        const TTableSegmentType types[] = {ts_TS, ts_TE, ts_Fill, ts_BE, ts_BS};
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c) {
                TQV_SegmentObject* s = nullptr;
                if (r % 5 == 2 && c % 2 == 0) {
                    s = TQV_SegmentObject::CreateShape(root, sdtFillRoundRect, c * 60, r * 60, 60, 60, 0xFF6D4C41,
                                                       0xFFF5E6D3, 2);
                } else {
                    s = new TQV_SegmentObject(root);
                    s->SetESegmentType(types[r % 5]);
                    s->SetESegmentImages(style);
                    s->SetWidth(60);
                    s->SetHeight(60);
                    s->MoveAbsolute(c * 60, r * 60);
                    s->UpdateObject();
                }
            }
        Pane.SetEZoomFactor(100);
        Pane.View()->FitSize();
        QCoreApplication::processEvents();
        if (root->GetChildCount() != kColumns * kRows) {
            std::fprintf(stderr, "design not built\n");
            std::exit(2);
        }
        Frame = QImage(Pane.View()->ScrollBox()->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    }
    void Paint() {
        Frame.fill(Qt::white);
        QPainter p(&Frame);
        const QPoint s = Pane.View()->SCrollPos();
        p.translate(-s.x(), -s.y());
        Pane.View()->PaintTo(p, QRect(s, Frame.size()));
    }
    void Move(QPoint at) {
        QMouseEvent move(QEvent::MouseMove, at, Pane.View()->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(Pane.View(), &move);
    }

    TTableEditorView Pane;
    QImage Frame;
};

void BM_DesignerFrame(benchmark::State& state) {
    TDesignerBench b;
    b.Paint();
    for (auto _ : state) {
        b.Paint();
        benchmark::ClobberMemory();
    }
    state.counters["segments"] = double(b.Pane.Root()->GetChildCount());
}
BENCHMARK(BM_DesignerFrame)->Unit(benchmark::kMillisecond);

void BM_DesignerDragStep(benchmark::State& state) {
    TDesignerBench b;
    TQV_TableViewControl* v = b.Pane.View();
    const QPoint start(5 * 60 + 30, 60 + 30);
    QMouseEvent press(QEvent::MouseButtonPress, start, v->mapToGlobal(start), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(v, &press);
    b.Move(start + QPoint(8, 0)); // the drag starts
    b.Paint();
    int step = 0;
    for (auto _ : state) {
        // Back and forth by a little more than a snapping step.
        const int dx = (step++ % 2 == 0) ? 40 : 8;
        b.Move(start + QPoint(dx, dx / 2));
        b.Paint();
        benchmark::ClobberMemory();
    }
    QMouseEvent release(QEvent::MouseButtonRelease, start, v->mapToGlobal(start), Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(v, &release);
}
BENCHMARK(BM_DesignerDragStep)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qv::bench::TPlanBenchAppOf<QApplication> app(argc, argv);
    qv::bench::TPlanBenchAppOf<QApplication>::Run(argc, argv);
    return 0;
}
