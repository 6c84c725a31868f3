// The room view painting a seated room in a shown view, offscreen: 200 tables of 10 seats with
// 2,000 seated guests, their name labels and relation lines shown. Measured: a repeated frame at
// zoom 100 (a 2560 x 1440 view scrolled so that 35 tables, 7 x 5, reach into it) and at zoom 25
// (the whole room in 1920 x 1080), 1,000 tables at zoom 20, the first frame of a freshly opened
// room, and a hit test. For comparison, in the same run, QPainter drawing the same pictures, rectangles and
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
#include <optional>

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

// The view of the zoom-100 frame: 2560 x 1440, its top-left corner 15 units into the 8th
// table of the 4th row and 205 into its height, so that 7 columns and 5 rows of tables reach
// into the view with the margin a frame draws around it.
const QSize kWideView(2560, 1440);
const QPoint kWideViewScroll(100 + 7 * TSeatedRoom::PitchX + 15, 110 + 3 * TSeatedRoom::PitchY + 205);

// The room shown in a room view of a size (1920 x 1080 unless said) at a zoom, scrolled to the
// middle of the room or to a given place. The scroll area is shown, so that its viewport (what
// a frame paints) is the whole view.
struct TViewBench {
    explicit TViewBench(qint32 zoom, int tables = kTables, int perRow = kPerRow,
                        const TViewOptions& options = kOptions, QSize size = QSize(1920, 1080),
                        std::optional<QPoint> scroll = std::nullopt)
        : Room(tables, perRow), Frame(size, QImage::Format_ARGB32_Premultiplied) {
        Area.setFrameShape(QFrame::NoFrame);
        Area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        Area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        Area.resize(size);
        View = new TQV_ViewControl(nullptr, &Host);
        Area.setWidget(View);
        View->SetViewOptions(options);
        View->SetObjTree(Room.Room.get());
        View->SetZoomFactor(zoom);
        Area.show();
        QCoreApplication::processEvents();
        if (Area.viewport()->size() != size) {
            std::fprintf(stderr, "room view not shown at %d x %d\n", size.width(), size.height());
            std::exit(2);
        }
        View->SetSCrollPos(scroll ? *scroll
                                  : QPoint((View->width() - size.width()) / 2,
                                           (View->height() - size.height()) / 2));
        if (scroll && View->SCrollPos() != *scroll) {
            std::fprintf(stderr, "room view not scrolled to the place asked for\n");
            std::exit(2);
        }
    }
    // The tables of which rectangle reaches into the part of the room a frame draws (the view
    // with the frame's margin of 5 units).
    int TablesInView() const {
        const double f = View->zoomfactor() / 100.0;
        const QPoint s = View->SCrollPos();
        const QRectF drawn(s.x() / f - 5, s.y() / f - 5, Frame.width() / f + 10,
                           Frame.height() / f + 10);
        int n = 0;
        for (TQV_Table* t : Room.Tables) {
            const TGPRect r = t->GetObjectWorldRect();
            if (QRectF(r.X, r.Y, r.Width, r.Height).intersects(drawn)) ++n;
        }
        return n;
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

// Second argument: 0 full name labels, 1 custom labels. Zoom 100 shows 35 tables in 2560 x 1440.
void BM_RepeatedFrame(benchmark::State& state) {
    const qint32 zoom = qint32(state.range(0));
    const bool wide = zoom == 100;
    TViewBench b(zoom, kTables, kPerRow, state.range(1) ? kCustomOptions : kOptions,
                 wide ? kWideView : QSize(1920, 1080),
                 wide ? std::optional<QPoint>(kWideViewScroll) : std::nullopt);
    if (wide && b.TablesInView() != 35) {
        std::fprintf(stderr, "the zoom-100 view shows %d tables, not 35\n", b.TablesInView());
        std::exit(2);
    }
    state.counters["tables"] = b.TablesInView();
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
