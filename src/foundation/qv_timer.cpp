#include "foundation/qv_timer.h"

#include "foundation/errors.h"

#include <QDebug>
#include <QMetaObject>
#include <QPointer>
#include <QtGlobal>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>

namespace qv {

namespace detail {

// What one run of the timer (one start to the next stop) shares between the timer,
// its worker thread and a tick handed over to the timer's thread. Held by shared
// pointer, so a handed-over tick may outlive the run, and even the timer, safely.
struct TQVTimerRun {
    std::mutex Mutex;
    std::condition_variable Wake;
    // Cleared once, by the stop; the worker leaves at once.
    bool Continue = true;
    // Set by the worker when it hands a tick over, cleared when that tick is done.
    bool TickPending = false;
    // Set when the handed-over tick is taken, by its delivery or by the stop, so that
    // it runs once.
    bool TickTaken = false;
    int Interval = 0;

    // Takes the handed-over tick for its delivery; false when the run was stopped
    // (the stop then ran or dropped the tick) or the tick was taken already.
    bool TakeTick() {
        std::lock_guard Lock(Mutex);
        if (!Continue || TickTaken) return false;
        TickTaken = true;
        return true;
    }

    void FinishTick() {
        {
            std::lock_guard Lock(Mutex);
            TickPending = false;
            TickTaken = false;
        }
        Wake.notify_all();
    }
};

} // namespace detail

using detail::TQVTimerRun;

TQVTimer::TQVTimer(QObject* Owner) : QObject(Owner) {}

TQVTimer::~TQVTimer() {
    FDestroying = true;
    StopTimer();
}

void TQVTimer::SetInterval(int Value) {
    if (Value < 0)
        throw ERangeError(QStringLiteral("Timer interval must not be negative: %1").arg(Value));
    FInterval = Value;
    if (FRun) {
        std::lock_guard Lock(FRun->Mutex);
        FRun->Interval = Value;
    }
}

void TQVTimer::SetEnabled(bool Value) {
    if (Value == FEnabled) return;
    FEnabled = Value;
    if (Value)
        StartTimer();
    else
        StopTimer();
}

void TQVTimer::StartTimer() {
    if (FRunning) return;
    auto Run = std::make_shared<TQVTimerRun>();
    Run->Interval = FInterval;
    FRun = Run;
    // The worker never touches the timer's state; it only posts ticks to it. The
    // timer outlives the worker because every stop joins it.
    FTimerThread.reset(QThread::create([this, Run] {
        std::unique_lock Lock(Run->Mutex);
        while (Run->Continue) {
            const std::chrono::milliseconds Wait(Run->Interval);
            if (Run->Wake.wait_for(Lock, Wait, [&] { return !Run->Continue; })) break;
            Run->TickPending = true;
            Lock.unlock();
            PostTick(Run);
            Lock.lock();
            // The next wait starts only when this tick has returned, or at once
            // when the timer is stopped meanwhile.
            Run->Wake.wait(Lock, [&] { return !Run->Continue || !Run->TickPending; });
        }
    }));
    FTimerThread->setObjectName(QStringLiteral("TQVTimer"));
    FTimerThread->start(FPriority);
    FRunning = true;
}

void TQVTimer::StopTimer() {
    if (!FRunning) return;
    bool RunHandedOverTick = false;
    {
        std::lock_guard Lock(FRun->Mutex);
        FRun->Continue = false;
        // A tick already handed to this thread but not yet started belongs to this run:
        // it runs during the stop, unless the stop comes from inside a tick or from the
        // destructor, where it is dropped.
        if (FRun->TickPending && !FRun->TickTaken && !FInTick && !FDestroying) {
            FRun->TickTaken = true;
            RunHandedOverTick = FOnTimer != nullptr;
        }
    }
    FRun->Wake.notify_all();
    // The worker never waits for the timer's thread, so this join ends promptly,
    // also when it is called from inside the timer's own tick.
    FTimerThread->wait();
    FTimerThread.reset();
    FRun.reset();
    FRunning = false;
    // Last: the handler may start the timer again or destroy it.
    if (RunHandedOverTick) RunTick(this);
}

// Called on the worker thread.
void TQVTimer::PostTick(const std::shared_ptr<TQVTimerRun>& Run) {
    // Queued to this object: should the timer be destroyed before the tick is
    // delivered, the tick is discarded with it.
    QMetaObject::invokeMethod(
        this, [this, Run] { DoTimer(this, Run); }, Qt::QueuedConnection);
}

// Called on the timer's thread. After the handler returns, the timer may be gone
// (the handler may destroy it), so only the run and a guarded pointer are used.
void TQVTimer::DoTimer(TQVTimer* Timer, const std::shared_ptr<TQVTimerRun>& Run) {
    const std::shared_ptr<TQVTimerRun> Keep = Run;
    // A stopped run means its tick was run or dropped by the stop; a live run means
    // the timer is alive, because destroying the timer stops its run first.
    if (!Keep->TakeTick()) return;
    // A run restarted from inside a handler that spins an event loop could deliver
    // its tick into the running one; ticks never overlap, so such a tick is skipped.
    if (!Timer->FInTick && Timer->FOnTimer) RunTick(Timer);
    Keep->FinishTick();
}

void TQVTimer::RunTick(TQVTimer* Timer) {
    const TQVTimerEvent Handler = Timer->FOnTimer;
    const QPointer<TQVTimer> Alive(Timer);
    Timer->FInTick = true;
    try {
        Handler(Timer);
    } catch (const std::exception& E) {
        qWarning().noquote() << "TQVTimer: the tick handler raised an exception:"
                             << QString::fromUtf8(E.what());
    } catch (...) {
        qWarning().noquote() << "TQVTimer: the tick handler raised an unknown exception";
    }
    if (Alive) Alive->FInTick = false;
}

} // namespace qv
