// The status bar's six counters refreshed while nothing changes, on an event of 5,000 guests:
// the refresh runs in every update pass of the main window.

#include "shell/status_counters.h"

#include "bench_support.h"
#include "common/event_services_fake.h"
#include "common/large_event.h"
#include "eventdata/guest_list.h"
#include "plan/guest.h"

#include <QApplication>

using namespace qv;

namespace {

void BM_IdleCounterRefresh(benchmark::State& state) {
    test::LargeEventShape shape;
    shape.Guests = 5000;
    test::LargeEventScope scope(shape);
    TQVStatusCounters counters;
    counters.Refresh(&scope.Event);
    for (auto _ : state) benchmark::DoNotOptimize(counters.Refresh(&scope.Event));
}
BENCHMARK(BM_IdleCounterRefresh)->Unit(benchmark::kMicrosecond);

// After a guest changed, the counters are counted again over the whole list.
void BM_CounterRefreshAfterAChange(benchmark::State& state) {
    test::LargeEventShape shape;
    shape.Guests = 5000;
    test::LargeEventScope scope(shape);
    TQVStatusCounters counters;
    TQV_Guest* guest = scope.Event.GuestList()->GetGuest(0);
    bool invited = guest->Invited();
    for (auto _ : state) {
        invited = !invited;
        guest->SetInvited(invited);
        benchmark::DoNotOptimize(counters.Refresh(&scope.Event));
    }
}
BENCHMARK(BM_CounterRefreshAfterAChange)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    bench::TPlanBenchAppOf<QApplication> app(argc, argv);
    bench::TPlanBenchAppOf<QApplication>::Run(argc, argv);
    return 0;
}
