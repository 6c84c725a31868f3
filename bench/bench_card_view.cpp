// The card designer's canvas with a card of 148 x 105 mm holding 200 objects (texts in three
// fonts, some turned, QR codes, pictures, groups), shown at zoom 200 with the grid and help
// lines in a scroll area offscreen. Measured: a repaint of the control, one step of dragging
// 50 selected objects (the mouse move with the left button held), and that step with its frame.

#include "bench_support.h"
#include "cards/ui/card_view_control.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollArea>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <benchmark/benchmark.h>

using namespace qv;

namespace {

struct TCardViewBench {
    TCardViewBench() : Canvas(nullptr, {0, 0, 148, 105}) {
        Area.resize(1300, 950);
        View = new TQV_CardViewControl;
        Area.setWidget(View);
        static const char* const fonts[] = {"DejaVu Sans", "DejaVu Serif", "DejaVu Sans Mono"};
        for (int i = 0; i < 200; ++i) {
            const float x = float(i % 20) * 7, y = float(i / 20) * 10;
            TQV_CardObject* obj = nullptr;
            if (i % 10 == 3) {
                obj = new TQV_CardBarcodeObject(x, y, 6, 6);
            } else if (i % 10 == 7) {
                auto* group = new TQV_CardObjectGroup(nullptr, {x, y, 7, 9});
                group->AddChild(TQV_CardTextObject::CreateTextRect({0, 0, 7, 4}, QStringLiteral("G%1").arg(i),
                                                                   QLatin1String(fonts[i % 3]), 8, 0, 0xFF000000u,
                                                                   caLeft));
                group->AddChild(new TQV_CardImageObject(0, 4, 7, 5, QString()));
                obj = group;
            } else {
                obj = TQV_CardTextObject::CreateTextRect({x, y, 7, 9}, QStringLiteral("Guest %1\n[FIRSTNAME]").arg(i),
                                                         QLatin1String(fonts[i % 3]), 6 + i % 8, quint8(i % 8),
                                                         0xFF102040u, TQVCardAlignment(i % 3));
                if (i % 4 == 0) obj->SetAngle(i % 360);
            }
            Canvas.AddChild(obj);
        }
        Lines.AddHelpLine(hlHorz, 20);
        Lines.AddHelpLine(hlVert, 74);
        View->SetObjTree(&Canvas);
        View->SetHelpLines(&Lines);
        View->SetShowGrid(true);
        Area.show();
        QCoreApplication::processEvents();
        View->repaint(); // the resolution is known after the first paint
        View->SetZoomFactor(200);
        QCoreApplication::processEvents();
        if (Canvas.ChildCount() != 200 || View->width() < 1000) {
            std::fprintf(stderr, "card not built\n");
            std::exit(2);
        }
    }
    void Send(QEvent::Type type, QPointF mm, Qt::MouseButton button, Qt::MouseButtons buttons) {
        const QPointF at(View->MMToPixelsX(mm.x()), View->MMToPixelsY(mm.y()));
        QMouseEvent e(type, at, View->mapToGlobal(at), button, buttons, {});
        QApplication::sendEvent(View, &e);
    }

    QScrollArea Area;
    TQV_CardViewControl* View = nullptr;
    TQV_CardCanvas Canvas;
    THelpLines Lines;
};

void BM_CardRepaint(benchmark::State& state) {
    TCardViewBench b;
    for (int i = 0; i < 50; ++i) b.View->SelectObject(b.Canvas.GetChild(i * 4), false);
    b.View->repaint();
    for (auto _ : state) {
        b.View->repaint();
        benchmark::ClobberMemory();
    }
    state.counters["objects"] = double(b.Canvas.ChildCount());
    state.counters["pixels"] = double(b.View->width()) * b.View->height();
}
BENCHMARK(BM_CardRepaint)->Unit(benchmark::kMillisecond);

// One step of a drag of 50 selected objects: the mouse move alone (painting waits for the event
// loop), and the move with the frame it causes.
void DragStep(benchmark::State& state, bool withFrame) {
    TCardViewBench b;
    for (int i = 0; i < 50; ++i) b.View->SelectObject(b.Canvas.GetChild(i * 4), false);
    const TQV_CardObject* first = b.Canvas.GetChild(0);
    const QPointF start(first->X() + 3.5, first->Y() + 4.5); // the middle, away from the handles
    b.Send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    b.Send(QEvent::MouseMove, start + QPointF(1, 1), Qt::NoButton, Qt::LeftButton);
    if (b.View->CurrentOp() != TQV_CardViewControl::opDragging || b.View->Selection().size() != 50) {
        state.SkipWithError("drag not started");
        return;
    }
    const float before = first->X();
    b.Send(QEvent::MouseMove, start + QPointF(3, 3), Qt::NoButton, Qt::LeftButton);
    if (std::abs(first->X() - before - 2) > 0.01f) {
        state.SkipWithError("the selection did not move");
        return;
    }
    int step = 0;
    for (auto _ : state) {
        const double d = (step++ % 2 == 0) ? 3 : 1;
        b.Send(QEvent::MouseMove, start + QPointF(d, d), Qt::NoButton, Qt::LeftButton);
        if (withFrame) b.View->repaint();
        benchmark::ClobberMemory();
    }
    b.Send(QEvent::MouseButtonRelease, start, Qt::LeftButton, Qt::NoButton);
}

void BM_CardDragStep50(benchmark::State& state) {
    DragStep(state, false);
}
BENCHMARK(BM_CardDragStep50)->Unit(benchmark::kMicrosecond);

void BM_CardDragStep50WithFrame(benchmark::State& state) {
    DragStep(state, true);
}
BENCHMARK(BM_CardDragStep50WithFrame)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qv::bench::TPlanBenchAppOf<QApplication> app(argc, argv);
    qv::bench::TPlanBenchAppOf<QApplication>::Run(argc, argv);
    return 0;
}
