// The guest list's automatic seating command (SEATGUEST) as a planner runs it in the main
// window: seating room by room, then across all rooms, with the progress window, the busy
// event and the result applied to the lists. Two events: 1,000 selected guests of 5,000 over
// five rooms of 100 tables of ten, and 100 guests in one room of ten tables of ten. Each guest
// has three relations to guests near it in the list, a tenth an escort. The heavy case: the
// 1,000 of 5,000 guests over five rooms, each guest with the 23 fields of a planner's guest list
// (one in 29 cancelled), while two busy loops compete for the two cores the program runs on.
// Questions are answered No at once (a scripted prompt service), so nobody has to answer them.
// Counters: the longest time the window's thread did not get to its event loop (main_block_ms,
// a 1 ms timer), the progress windows the command made (windows), the guests seated, and, for
// Stop pressed 300 ms into the command, the time until the command returned (stop_ms), and
// the questions the command asked (questions).

#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "common/large_event.h"
#include "common/scripted_prompts.h"

#include "dialogs/progress_dialog.h"
#include "eventdata/event.h"
#include "eventdata/guest_list.h"
#include "eventdata/guest_relation.h"
#include "eventdata/room_list.h"
#include "guestviews/guest_tree_windows.h"
#include "plan/guest.h"
#include "plan/room_group.h"
#include "plan/seat.h"
#include "plan/table.h"
#include "plan/table_factory.h"
#include "shell/main_window.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sched.h>

namespace {

struct TMeasure {
    double Ms = 0;
    double BlockMs = 0;
    int Windows = 0;
    int Seated = 0;
    double StopMs = 0;
    double BlockAtMs = 0; // when the longest block ended
    int Questions = 0;
};

// Busy loops, one on each core the program may run on (at most `count`), for their lifetime.
class TBusyLoops {
public:
    explicit TBusyLoops(int count) {
        cpu_set_t mine;
        CPU_ZERO(&mine);
        sched_getaffinity(0, sizeof(mine), &mine);
        for (int cpu = 0; cpu < CPU_SETSIZE && int(FThreads.size()) < count; ++cpu) {
            if (!CPU_ISSET(cpu, &mine)) continue;
            FThreads.emplace_back([this, cpu] {
                cpu_set_t one;
                CPU_ZERO(&one);
                CPU_SET(cpu, &one);
                pthread_setaffinity_np(pthread_self(), sizeof(one), &one);
                volatile unsigned long spin = 0;
                while (!FStop.load(std::memory_order_relaxed)) spin = spin + 1;
            });
        }
    }
    ~TBusyLoops() {
        FStop = true;
        for (std::thread& t : FThreads) t.join();
    }
    TBusyLoops(const TBusyLoops&) = delete;
    TBusyLoops& operator=(const TBusyLoops&) = delete;

private:
    std::atomic<bool> FStop{false};
    std::vector<std::thread> FThreads;
};

// A fresh main window whose event has `rooms` rooms of `tables` round tables of ten, `guests`
// guests with relations (with `fullGuests` the 23 fields of a planner's guest list each); the
// first `selected` guests are selected in the guest list. Questions are answered No.
class TSeatCommandRun {
public:
    TSeatCommandRun(int rooms, int tables, int guests, int selected, bool fullGuests = false) {
        FForm = std::make_unique<qv::TQVMainForm>();
        FForm->resize(1400, 900);
        FForm->show();
        qv::TQV_Event* event = FForm->Hub()->EventData();
        FForm->Hub()->FLoading = true;
        for (int r = 0; r < rooms; ++r) {
            qv::TQV_Group* plan = event->RoomList()->AddRoom(QStringLiteral("Room %1").arg(r + 1));
            for (int t = 0; t < tables; ++t) {
                std::unique_ptr<qv::TQV_Table> table =
                    qv::TableFactory->CreateRoundTable(10, 0, QStringLiteral("rctable2"), false);
                table->MoveAbsolute((t % 10) * 4000, (t / 10) * 4000);
                plan->AddChild(table.release());
            }
        }
        std::mt19937 rng(17);
        std::uniform_int_distribution<int> near(-30, 30);
        std::uniform_int_distribution<int> pref(-3, 6);
        std::uniform_int_distribution<int> percent(0, 99);
        for (int i = 0; i < guests; ++i) {
            qv::TQV_Guest* guest = event->AddNewGuestInGroup(nullptr);
            guest->FGuestData->SetField(QStringLiteral("FIRSTNAME"), QStringLiteral("G%1").arg(i));
            if (fullGuests) {
                guest->FGuestData->SetField(QStringLiteral("SURNAME"), QStringLiteral("Family %1").arg(i % 977));
                qv::test::FillFullGuest(*guest->FGuestData, i);
            }
            guest->UpdateGuestName();
            FGuests.append(guest);
        }
        for (int i = 0; i < guests; ++i) {
            int added = 0;
            if (percent(rng) < 10) {
                event->GuestRelationList()->SetRelation(FGuests[i]->EGUID(), FGuests[(i + 1) % guests]->EGUID(),
                                                        QStringLiteral("ESCORT0"), qv::TPreference(5));
                ++added;
            }
            while (added < 3) {
                const int j = ((i + near(rng)) % guests + guests) % guests;
                if (j == i) continue;
                event->GuestRelationList()->SetRelation(FGuests[i]->EGUID(), FGuests[j]->EGUID(),
                                                        QStringLiteral("LINK%1").arg(added), qv::TPreference(pref(rng)));
                ++added;
            }
        }
        FForm->Hub()->FLoading = false;
        FForm->Hub()->NotifyGuestListChange(true);
        qv::TGuestTreeviewFrame* tree = FForm->GuestWindows()->GuestTreeForm()->GuestTreeviewFrame();
        tree->Rebuild();
        for (int i = 0; i < selected; ++i) tree->SelectGuest(FGuests[i], false, false);
        tree->UpdateActions();
        // What the set-up left queued (layouts, action updates) is done before the command.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 500) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }

    // Runs the command; with stopAfterMs >= 0 the progress window's Stop button is pressed then.
    TMeasure Run(int stopAfterMs) {
        TMeasure m;
        qv::TGuestTreeviewFrame* tree = FForm->GuestWindows()->GuestTreeForm()->GuestTreeviewFrame();
        QAction* seat = tree->FindFrameAction(QStringLiteral("SEATGUEST"));
        QElapsedTimer clock;
        qint64 last = 0;
        qint64 longest = 0;
        const qv::TFormProgressDialog* window = nullptr;
        QTimer tick;
        tick.setInterval(1);
        qint64 stopped = -1;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            if (now - last > longest) m.BlockAtMs = double(now) / 1e6;
            longest = std::max(longest, now - last);
            last = now;
            qv::TFormProgressDialog* current = qv::TFormProgressDialog::Instance();
            if (current && current != window) {
                window = current;
                ++m.Windows;
            }
            if (stopAfterMs >= 0 && stopped < 0 && current && now >= qint64(stopAfterMs) * 1000000) {
                stopped = now;
                current->StopButton()->click();
            }
        });
        tick.start();
        clock.start();
        seat->trigger();
        const qint64 end = clock.nsecsElapsed();
        longest = std::max(longest, end - last);
        m.Ms = double(end) / 1e6;
        m.Questions = int(FPrompts.Asked.size());
        FPrompts.Asked.clear();
        m.BlockMs = double(longest) / 1e6;
        m.StopMs = stopped >= 0 ? double(end - stopped) / 1e6 : 0;
        for (const qv::TQV_Guest* g : std::as_const(FGuests)) m.Seated += g->GetSeat() != nullptr;
        return m;
    }

private:
    // Installed before the window, so the window keeps it.
    qv::test::TScriptedPrompts FPrompts;
    std::unique_ptr<qv::TQVMainForm> FForm;
    QList<qv::TQV_Guest*> FGuests;
};

void Report(benchmark::State& state, const TMeasure& m) {
    state.counters["main_block_ms"] = m.BlockMs;
    state.counters["block_end_ms"] = m.BlockAtMs;
    state.counters["windows"] = m.Windows;
    state.counters["seated"] = m.Seated;
    if (m.StopMs > 0) state.counters["stop_ms"] = m.StopMs;
    state.counters["questions"] = m.Questions;
}

// rooms, tables per room, guests of the event, selected guests.
void BM_SeatGuestCommand(benchmark::State& state) {
    TMeasure m;
    for (auto _ : state) {
        state.PauseTiming();
        TSeatCommandRun run(int(state.range(0)), int(state.range(1)), int(state.range(2)), int(state.range(3)));
        state.ResumeTiming();
        m = run.Run(-1);
        state.SetIterationTime(m.Ms / 1000.0);
    }
    Report(state, m);
}
BENCHMARK(BM_SeatGuestCommand)
    ->Args({1, 10, 100, 100})
    ->Args({5, 100, 5000, 1000})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The big command on guests of 23 fields, with two busy loops on the program's cores.
void BM_SeatGuestCommandFullGuestsLoaded(benchmark::State& state) {
    TMeasure m;
    for (auto _ : state) {
        state.PauseTiming();
        TSeatCommandRun run(5, 100, 5000, 1000, true);
        TBusyLoops busy(2);
        state.ResumeTiming();
        m = run.Run(-1);
        state.SetIterationTime(m.Ms / 1000.0);
    }
    Report(state, m);
}
BENCHMARK(BM_SeatGuestCommandFullGuestsLoaded)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The big command, stopped 300 ms in.
void BM_SeatGuestCommandStop(benchmark::State& state) {
    TMeasure m;
    for (auto _ : state) {
        state.PauseTiming();
        TSeatCommandRun run(5, 100, 5000, 1000);
        state.ResumeTiming();
        m = run.Run(300);
        state.SetIterationTime(m.Ms / 1000.0);
    }
    Report(state, m);
}
BENCHMARK(BM_SeatGuestCommandStop)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qv::bench::UseProgramDir();
    QTemporaryDir user;
    qputenv("QUORVEL_USER_DIR", QFile::encodeName(user.path()));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
