// The report viewer: the shipped guest list of 1,000 guests run into the viewer with its first
// page drawn, and another page shown again from the viewer's page cache.

#include "bench_support.h"

#include "common/event_services_fake.h"
#include "eventdata/event.h"
#include "eventdata/guest_list.h"
#include "plan/guest.h"
#include "reports/report_list.h"
#include "reports/ui/report_viewer.h"

#include <QApplication>
#include <QLoggingCategory>

using namespace qv;

namespace {

// Measures the viewer in two situations: a full run of the report followed by drawing, and
// flipping between two pages drawn before. Each benchmark builds its own TViewerBench with the
// event, the services and the viewer, outside the timed loop. Calling grab() renders the painter
// widget at once, so the drawing is timed without waiting for a paint event.
void FillGuests(TQV_Event& event, int count) {
    static const char* const firsts[] = {"Jürgen", "Anna", "Zoë", "Marek", "Élodie", "Tom", "Ines"};
    static const char* const cities[] = {"Bonn", "Köln", "Paris", "Aachen", "Zürich", "Wien"};
    for (int i = 0; i < count; ++i) {
        auto g = std::make_unique<TQV_Guest>(&event, nullptr);
        g->FGuestData->SetField(QStringLiteral("FIRSTNAME"), QString::fromUtf8(firsts[i % 7]));
        // Scatters the surnames so that the guests are not added in name order: the numbers start
        // 0, 940, 883. As 997 is prime, they repeat only from guest 997 on.
        g->FGuestData->SetField(QStringLiteral("SURNAME"), QStringLiteral("Family %1").arg((i * 7919) % 997));
        g->FGuestData->SetField(QStringLiteral("CITY"), QString::fromUtf8(cities[(i * 31) % 6]));
        event.GuestList()->AddGuest(std::move(g));
    }
}

// The member order matters. Services takes the address of Event, and Viewer, declared last, is
// destroyed first, while the event and its report still exist. Report is a plain pointer that the
// bench does not delete.
struct TViewerBench {
    TViewerBench() : Services(&Event) {
        FillGuests(Event, 1000);
        Report = Event.ReportList()->AddReportInternal(QUuid::createUuid(), QString(), QStringLiteral("Guests"));
        Report->FReportData->SetField(QStringLiteral("RPT_TYPE"), QStringLiteral("RPT_TYPE_GUESTS"));
        Viewer.resize(900, 700);
        Viewer.show();
        Report->SetView(&Viewer);
    }
    TQV_Event Event;
    test::FakeEventServices Services;
    TQV_Report* Report = nullptr;
    TTmfViewer Viewer;
};

void BM_RunReportIntoViewer(benchmark::State& state) {
    TViewerBench b;
    for (auto _ : state) {
        // A run reads the template again, as after an edit of the report.
        b.Report->ResetDocument();
        b.Viewer.ExecuteReport();
        benchmark::DoNotOptimize(b.Viewer.Painter()->grab());
    }
    state.counters["pages"] = b.Viewer.PageCount();
}
BENCHMARK(BM_RunReportIntoViewer)->Unit(benchmark::kMillisecond);

void BM_CachedPage(benchmark::State& state) {
    TViewerBench b;
    b.Viewer.ExecuteReport();
    // Shows and draws page 1 and then page 0 before the timing, so both have been drawn once and
    // the loop's first step, to page 1, is a real change.
    b.Viewer.SetECurrentPage(1);
    benchmark::DoNotOptimize(b.Viewer.Painter()->grab());
    b.Viewer.SetECurrentPage(0);
    benchmark::DoNotOptimize(b.Viewer.Painter()->grab());
    int page = 0;
    for (auto _ : state) {
        page = 1 - page;
        b.Viewer.SetECurrentPage(page);
        benchmark::DoNotOptimize(b.Viewer.Painter()->grab());
    }
    state.counters["drawn"] = b.Viewer.Painter()->DrawCount();
}
BENCHMARK(BM_CachedPage)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Switches off the report log categories, so that writing messages does not count in the
    // timings.
    QLoggingCategory::setFilterRules(QStringLiteral("qv.reports.*=false"));
    // The viewer is a widget and needs a QApplication.
    qv::bench::TPlanBenchAppOf<QApplication> app(argc, argv);
    qv::bench::TPlanBenchAppOf<QApplication>::Run(argc, argv);
    return 0;
}
