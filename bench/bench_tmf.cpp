// Page descriptions: reading 100 pages of 200,000 lines in all; drawing one page of 2,000
// records at 100 % into a picture.

#include "reports/tmf/tmf_view.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

using namespace qv;

namespace {

// A page's worth of records like a seating list's: fonts, colours, texts, lines, rectangles
// and now and then a path; count records in all.
QStringList PageRecords(int count, int seed) {
    // The loop runs until enough lines exist, not for a fixed number of passes: ten passes append
    // 15 lines, since case 9 alone adds six. Both counts used here come out exactly: 1999 is 133
    // rounds (1995 lines) plus cases 0 to 3, and 2000 ends one case later.
    QStringList lines;
    lines.reserve(count);
    for (int i = 0; lines.size() < count; ++i) {
        // 70 rows, 11000 apart: y runs from 40000 to 799000, which stays inside the page height of
        // 841890 given in BM_ReadPages, and then starts over.
        const int y = 40000 + (i % 70) * 11000;
        switch (i % 10) {
        case 0: lines << QStringLiteral("F \"Arial\" 0 %1 10 Identity-H").arg(i % 20 ? 400 : 700); break;
        case 1: lines << QStringLiteral("TCr %1 0 0").arg((i + seed) % 256); break;
        case 2:
        case 3:
        case 4: lines << QStringLiteral("T %1 %2 Guest %3 Müller-Lüdenscheid").arg(20000 + (i % 3) * 180000).arg(y).arg(i + seed); break;
        case 5: lines << QStringLiteral("DL 20000 %1 570000 %1 500").arg(y + 2000); break;
        case 6: lines << QStringLiteral("FCg %1").arg(200 + i % 50); break;
        case 7: lines << QStringLiteral("FR 20000 %1 550000 9000").arg(y - 8000); break;
        case 8: lines << QStringLiteral("DR 20000 %1 550000 9000 300").arg(y - 8000); break;
        case 9:
            lines << QStringLiteral("DPb") << QStringLiteral("DPm 500000 %1").arg(y)
                  << QStringLiteral("DPl 540000 %1").arg(y) << QStringLiteral("DPl 520000 %1").arg(y - 8000)
                  << QStringLiteral("DPz") << QStringLiteral("DPf 1 1 0 300 0 0 400");
            break;
        }
    }
    return lines;
}

void BM_ReadPages(benchmark::State& state) {
    // One PF record, then 100 pages of an NP and 1999 records each, so the lines counter shows
    // 200,001.
    QStringList text{QStringLiteral("PF 595276 841890")};
    for (int page = 0; page < 100; ++page) {
        text << QStringLiteral("NP");
        text << PageRecords(1999, page);
    }
    for (auto _ : state) {
        // The view is built anew in each pass so that every reading starts empty; its destruction
        // is timed too.
        TTmfView view;
        view.SetTmfData(text);
        benchmark::DoNotOptimize(view.GetPageCount());
    }
    state.counters["lines"] = double(text.size());
}
BENCHMARK(BM_ReadPages)->Unit(benchmark::kMillisecond);

void BM_DrawPage(benchmark::State& state) {
    QStringList text{QStringLiteral("NP")};
    text << PageRecords(2000, 0);
    // Reading happens once, outside the timed loop, so that only the painter's set-up and the
    // drawing are measured.
    TTmfView view;
    view.SetTmfData(text);
    const QSize size = view.PagePixelSize(100, 96, 96);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        view.OutputPage(painter, 0, 100);
    }
}
BENCHMARK(BM_DrawPage)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Must come before QGuiApplication, whose constructor picks the platform plugin; with
    // offscreen no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
