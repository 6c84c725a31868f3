// The room view painting a seated room in a shown 1920 x 1080 view, offscreen, scrolled to the
// middle of the room: 200 tables of 10 seats with 2,000 seated guests, their name labels and
// relation lines shown. Measured: a repeated frame at zoom 100 (part of the room) and at zoom
// 25 (the whole room), 1,000 tables at zoom 20, the first frame of a freshly opened room, and a
// hit test. For comparison, in the same run, QPainter drawing the same pictures, rectangles and
// texts directly, without the plan objects.

#include "bench_support.h"
#include "foundation/graphics_resources.h"
#include "plan/object_group.h"
#include "plan/plan_services.h"
#include "plan/table_picture_cache.h"
#include "views/seated_room.h"
#include "views/view_control.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QLoggingCategory>
#include <QPainter>
#include <QScrollArea>

#include <cstdio>
#include <cstdlib>

#include <benchmark/benchmark.h>

using namespace qv;
using namespace qv::test;

namespace {

constexpr int kTables = 200, kPerRow = 20;
// The large room: 1,000 tables in rows of 40.
constexpr int kLargeTables = 1000, kLargePerRow = 40;
const TViewOptions kOptions{voSeatNumbers, voGuestRole1, voTableLabels, voGuestLabelsFull,
                            voPosGuestLinks, voNegGuestLinks};
// The same with the custom guest label (the configured fields of the guest's record).
const TViewOptions kCustomOptions{voSeatNumbers, voGuestRole1, voTableLabels, voGuestLabelsCustom,
                                  voPosGuestLinks, voNegGuestLinks};

class BenchHost : public IQVViewHost {
public:
    TViewmode ViewMode() const override { return vmGuestMode; }
    qint32 GetNextZoomStep(qint32 z) const override { return z; }
    qint32 GetPrevZoomStep(qint32 z) const override { return z; }
    void SetEZoomFactor(qint32) override {}
    void MarkPanningTool(bool) override {}
    void RemoveSelectedObjects() override {}
    bool EditNewText(TNewTextRequest&) override { return false; }
    bool SelectImagePath(QString&) override { return false; }
    bool AutoGroupTables() const override { return false; }
    void SelectGuest(TQV_Guest*, bool, bool) override {}
    void UpdateGuestScores() override {}
    void ContextPopup(TQV_Object*, const QPoint&) override {}
};

// The room shown in a room view of 1920 x 1080 at a zoom, scrolled to the middle of the room.
// The scroll area is shown, so that its viewport (what a frame paints) is the whole 1920 x 1080.
struct TViewBench {
    explicit TViewBench(qint32 zoom, int tables = kTables, int perRow = kPerRow,
                        const TViewOptions& options = kOptions)
        : Room(tables, perRow), Frame(1920, 1080, QImage::Format_ARGB32_Premultiplied) {
        Area.setFrameShape(QFrame::NoFrame);
        Area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        Area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        Area.resize(1920, 1080);
        View = new TQV_ViewControl(nullptr, &Host);
        Area.setWidget(View);
        View->SetViewOptions(options);
        View->SetObjTree(Room.Room.get());
        View->SetZoomFactor(zoom);
        Area.show();
        QCoreApplication::processEvents();
        if (Area.viewport()->size() != QSize(1920, 1080)) {
            std::fprintf(stderr, "room view not shown at 1920 x 1080\n");
            std::exit(2);
        }
        View->SetSCrollPos({(View->width() - 1920) / 2, (View->height() - 1080) / 2});
    }
    void Paint() {
        Frame.fill(Qt::white);
        QPainter p(&Frame);
        const QPoint s = View->SCrollPos();
        p.translate(-s.x(), -s.y());
        View->PaintTo(p, QRect(s, Frame.size()));
    }
    TSeatedRoom Room;
    BenchHost Host;
    QScrollArea Area;
    TQV_ViewControl* View = nullptr;
    QImage Frame;
};

// Second argument: 0 full name labels, 1 custom labels.
void BM_RepeatedFrame(benchmark::State& state) {
    TViewBench b(qint32(state.range(0)), kTables, kPerRow, state.range(1) ? kCustomOptions : kOptions);
    b.Paint();
    for (auto _ : state) {
        b.Paint();
        benchmark::ClobberMemory();
    }
    state.counters["picture_MiB"] = double(TTablePictureCache::UsedBytes()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_RepeatedFrame)->Args({100, 0})->Args({25, 0})->Args({100, 1})->Args({25, 1})->Unit(benchmark::kMillisecond);

// 1,000 tables (10,000 seated guests) at zoom 20: a repeated frame of the middle of the room.
void BM_RepeatedFrameLargeRoom(benchmark::State& state) {
    TViewBench b(qint32(state.range(0)), kLargeTables, kLargePerRow,
                 state.range(1) ? kCustomOptions : kOptions);
    b.Paint();
    for (auto _ : state) {
        b.Paint();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RepeatedFrameLargeRoom)->Args({20, 0})->Args({20, 1})->Unit(benchmark::kMillisecond);

// The first frame after the room was opened: nothing cached yet (pictures, label layouts).
void BM_FirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto b = std::make_unique<TViewBench>(qint32(state.range(0)));
        ReleaseGuestLabelCache();
        state.ResumeTiming();
        b->Paint();
        benchmark::ClobberMemory();
        state.PauseTiming();
        b.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstFrame)->Arg(100)->Arg(25)->Iterations(5)->Unit(benchmark::kMillisecond);

// The object under the mouse: a seat of a table in the middle of the room.
void BM_HitTest(benchmark::State& state) {
    TViewBench b(100);
    b.Paint();
    TQV_Table* table = b.Room.Tables[kTables / 2 + kPerRow / 2];
    const TGPRect r = table->GetSeat(1)->GetObjectWorldRect();
    const QPoint at(r.X + r.Width / 2, r.Y + r.Height / 2);
    for (auto _ : state) {
        TQV_Object* found = b.View->getObjectAt(at);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_HitTest)->Unit(benchmark::kMicrosecond);

// The same frame drawn with QPainter alone: for every table in view its picture, a rectangle
// per seat, the guests' names as plain texts and the relation lines, all prepared beforehand.
void BM_DirectQPainterFrame(benchmark::State& state) {
    const qint32 zoom = qint32(state.range(0));
    TViewBench b(zoom);
    b.Paint();
    struct TItem {
        QRectF Table;
        QImage Picture;
        QList<QRectF> Seats;
        QList<QPointF> NamePoints;
        QStringList Names;
    };
    std::vector<TItem> items;
    const QPoint s = b.View->SCrollPos();
    const double f = zoom / 100.0;
    const QRectF visible(s.x() / f, s.y() / f, 1920 / f, 1080 / f);
    for (TQV_Table* t : b.Room.Tables) {
        const TGPRect r = t->GetObjectWorldRect();
        const QRectF tr(r.X, r.Y, r.Width, r.Height);
        if (!tr.adjusted(-120, -120, 120, 120).intersects(visible)) continue;
        TItem it;
        it.Table = tr;
        it.Picture = QImage(qMax(1, int(r.Width * f)), qMax(1, int(r.Height * f)),
                            QImage::Format_ARGB32_Premultiplied);
        it.Picture.fill(Qt::lightGray);
        for (qint32 i = 0; i < t->GetSeatCount(); ++i) {
            const TGPRect sr = t->GetSeat(i)->GetObjectWorldRect();
            it.Seats << QRectF(sr.X, sr.Y, sr.Width, sr.Height);
            it.NamePoints << QPointF(sr.X, sr.Y - 4);
            it.Names << t->GetSeat(i)->GetGuest()->GetGuestNameFirst() + QStringLiteral(" ") +
                            t->GetSeat(i)->GetGuest()->GetGuestNameLast();
        }
        items.push_back(std::move(it));
    }
    const QFont font = GPGuestLabelFont ? *GPGuestLabelFont : QFont();
    for (auto _ : state) {
        b.Frame.fill(Qt::white);
        QPainter p(&b.Frame);
        p.translate(-s.x(), -s.y());
        p.scale(f, f);
        p.setFont(font);
        for (const TItem& it : items) {
            p.drawImage(it.Table, it.Picture);
            for (const QRectF& sr : it.Seats)
                p.drawRect(sr);
            for (qsizetype i = 0; i < it.Names.size(); ++i)
                p.drawText(it.NamePoints[i], it.Names[i]);
            p.drawLine(it.Seats.first().center(), it.Seats.last().center());
            p.drawLine(it.Seats[1].center(), it.Seats[4].center());
            p.drawLine(it.Seats[5].center(), it.Seats[8].center());
        }
        benchmark::ClobberMemory();
    }
    state.counters["tables"] = double(items.size());
}
BENCHMARK(BM_DirectQPainterFrame)->Arg(100)->Arg(25)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QLoggingCategory::setFilterRules(QStringLiteral("qv.roomview.render.debug=false"));
    qv::bench::TPlanBenchAppOf<QApplication> app(argc, argv);
    qv::bench::TPlanBenchAppOf<QApplication>::Run(argc, argv);
    return 0;
}
