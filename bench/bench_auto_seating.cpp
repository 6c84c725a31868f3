// Automatic seating: the program's seater against the literal algorithm of the tests, on
// events of tables of ten with three relations per guest, a tenth of them with an escort, and
// role seats (role seats first, with relations). Counters: trials, the longest time the
// thread that owns the model did not get to its event loop (main_block_ms), the time from an
// Abort request to the end of the run (abort_ms), and the process's peak memory.
// The literal algorithm at 1,000 seats runs only with QV_BENCH_REFERENCE_1000=1 (minutes).
// BM_AutoSeatingLargeEvent seats the 5,000 guests of 23 fields of the shared large event on
// its 5,000 free seats in five rooms; with QV_BENCH_SEATING_OUT=<file> it writes the seating
// it arrived at there, seat by seat, so that two builds can be compared.

#include "bench_support.h"

#include "common/large_event.h"
#include "common/seating_events.h"
#include "common/seating_reference.h"
#include "eventdata/guest_seater.h"
#include "eventdata/seating_progress.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>

using namespace qv;
using namespace qv::test;

namespace {

double PeakMemoryMB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// Runs work while a 1 ms timer ticks on this thread; returns the longest gap between ticks
// (or from the start to the first tick, or from the last tick to the end) in milliseconds.
template <typename F> double LongestBlockMs(F work)
{
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    tick.start();
    clock.start();
    work();
    longest = std::max(longest, clock.nsecsElapsed() - last);
    return double(longest) / 1e6;
}

// The measured event: `seats` seats at tables of ten, a guest for every seat, three relations
// per guest, a tenth of the guests with an escort, role seats.
void BuildMeasuredEvent(TSeatingEvent& event, int seats)
{
    event.BuildRegular(seats / 10, 10, 3, 10, 11);
}

// With QV_BENCH_SEATING_OUT=<file>: the guests' seats, guest by guest in list order, into
// <file><suffix> (the seat's place and GUID, "-" for none; the GUIDs of the large event's
// seats are the same in every run).
void WriteSeating(const QList<TQV_Guest*>& guests, const QString& suffix)
{
    const QString out = qEnvironmentVariable("QV_BENCH_SEATING_OUT");
    if (out.isEmpty())
        return;
    QFile file(out + suffix);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    // Guests by their place in the list (their GUIDs are new in every run).
    for (qsizetype i = 0; i < guests.size(); ++i) {
        const TQV_Seat* seat = guests[i]->GetSeat();
        file.write(QByteArray::number(i) + ' ' +
                   (seat != nullptr ? QByteArray::number(seat->EWorldPoint().X) + ',' +
                                          QByteArray::number(seat->EWorldPoint().Y) + ' ' +
                                          seat->EGUID().toString().toLatin1()
                                    : QByteArray("-")) +
                   '\n');
    }
}

void BM_AutoSeating(benchmark::State& state)
{
    int trials = 0;
    double block = 0;
    for (auto _ : state) {
        TSeatingEvent event;
        BuildMeasuredEvent(event, int(state.range(0)));
        QList<TQV_Guest*> list = event.ToSeat;
        QElapsedTimer clock;
        clock.start();
        block = std::max(block, LongestBlockMs([&] {
                             trials = AutoSeatGuests(&event.Room, list, true, true);
                         }));
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        benchmark::DoNotOptimize(trials);
        state.PauseTiming();
        WriteSeating(event.ToSeat, QStringLiteral(".%1").arg(state.range(0)));
        state.ResumeTiming();
    }
    state.counters["trials"] = trials;
    state.counters["main_block_ms"] = block;
    state.counters["peak_MB"] = PeakMemoryMB();
}
BENCHMARK(BM_AutoSeating)
    ->Arg(100)
    ->Arg(300)
    ->Arg(1000)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
// 5,000 guests on 5,000 seats, once.
BENCHMARK(BM_AutoSeating)->Arg(5000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The shared large event with full guests and relations, nobody seated: every guest seated
// across the five rooms, role seats first, with relations.
void BM_AutoSeatingLargeEvent(benchmark::State& state)
{
    int trials = 0;
    double block = 0;
    for (auto _ : state) {
        state.PauseTiming();
        LargeEventShape shape;
        shape.FullGuests = true;
        shape.Seated = 0;
        LargeEventScope scope(shape);
        QList<TQV_Guest*> list;
        scope.Event.GuestList()->GetGuests(list);
        QList<TQV_Object*> rooms;
        for (qint32 r = 0; r < scope.Event.RoomList()->Count(); ++r)
            rooms.append(scope.Event.RoomList()->GetRoomGroup(r));
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        block = std::max(block, LongestBlockMs([&] {
                             trials = AutoSeatGuestsMultiRoom(rooms, list, true, true);
                         }));
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        benchmark::DoNotOptimize(trials);
        state.PauseTiming();
        QList<TQV_Guest*> all;
        scope.Event.GuestList()->GetGuests(all);
        WriteSeating(all, QString());
        state.ResumeTiming();
    }
    state.counters["trials"] = trials;
    state.counters["main_block_ms"] = block;
    state.counters["peak_MB"] = PeakMemoryMB();
}
BENCHMARK(BM_AutoSeatingLargeEvent)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The same run, aborted 50 ms after it started.
void BM_AutoSeatingAbort(benchmark::State& state)
{
    double latency = 0;
    for (auto _ : state) {
        TSeatingEvent event;
        BuildMeasuredEvent(event, 1000);
        QList<TQV_Guest*> list = event.ToSeat;
        TSeatingProgress progress;
        QElapsedTimer clock;
        qint64 requested = 0;
        QTimer::singleShot(50, [&] {
            requested = clock.nsecsElapsed();
            progress.RequestAbort();
        });
        clock.start();
        AutoSeatGuests(&event.Room, list, true, true, &progress);
        const qint64 end = clock.nsecsElapsed();
        latency = std::max(latency, requested > 0 ? double(end - requested) / 1e6 : 0.0);
        state.SetIterationTime(double(end) / 1e9);
    }
    state.counters["abort_ms"] = latency;
}
BENCHMARK(BM_AutoSeatingAbort)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The literal algorithm over the same two passes, each pass's best applied like the seater.
void BM_ReferenceSeating(benchmark::State& state)
{
    int trials = 0;
    for (auto _ : state) {
        TSeatingEvent event;
        BuildMeasuredEvent(event, int(state.range(0)));
        QList<TQV_Guest*> list = event.ToSeat;
        trials = 0;
        QElapsedTimer clock;
        clock.start();
        for (const bool roleOnly : {true, false}) {
            const TQV_SeatList seats = event.SeatsOf(event.Room, roleOnly);
            const TReferenceResult result = TReferenceSeater().Run(seats, list, true);
            trials += result.Trials;
            for (qsizetype i = 0; i < result.Best.size(); ++i)
                if (result.Best[i] != nullptr)
                    result.Best[i]->SetSeatInternal(seats[i]);
        }
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
    state.counters["trials"] = trials;
    state.counters["peak_MB"] = PeakMemoryMB();
}
BENCHMARK(BM_ReferenceSeating)
    ->Arg(100)
    ->Arg(300)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qv::bench::UseProgramDir();
    QGuiApplication app(argc, argv);
    if (qEnvironmentVariableIntValue("QV_BENCH_REFERENCE_1000") == 1)
        benchmark::RegisterBenchmark("BM_ReferenceSeating", BM_ReferenceSeating)
            ->Arg(1000)
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
