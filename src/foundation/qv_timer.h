#pragma once

// A timer that measures its interval on a worker thread of its own and runs its
// tick on the thread the timer lives in (the main thread, where the program
// creates its timers).
//
// Rules:
// - Ticks never overlap and are never queued: the worker hands one tick over,
//   then waits until that tick has returned before it starts the next wait. The
//   interval is therefore counted from the end of one tick to the start of the
//   next, and a slow handler delays the following ticks instead of piling them up.
// - Stopping never deadlocks: the worker waits for "tick finished or told to
//   stop", so a stop (from outside a tick, from inside the timer's own tick, or
//   from the destructor) wakes it at once and joins it.
// - A tick that was handed over but had not yet started when a stop comes runs
//   during the stop; after the stop returns, no further tick of that run comes.
//   A stop from inside a tick or from the destructor drops such a tick instead
//   (ticks never overlap, and a timer being destroyed runs no handler).
// - A handler that throws is caught, reported on stderr, and the timer goes on.
//
// The timer must be started, stopped and destroyed on the thread it lives in.

#include <QObject>
#include <QThread>

#include <functional>
#include <memory>

namespace qv {

class TQVTimer;

// The tick handler; the sender is the timer.
using TQVTimerEvent = std::function<void(TQVTimer* Sender)>;

namespace detail {
struct TQVTimerRun;
}

class TQVTimer : public QObject {
    Q_OBJECT

public:
    explicit TQVTimer(QObject* Owner = nullptr);
    ~TQVTimer() override;

    TQVTimer(const TQVTimer&) = delete;
    TQVTimer& operator=(const TQVTimer&) = delete;

    // Milliseconds between the end of one tick and the next. A change reaches a
    // running timer at its next wait. Raises ERangeError for a negative value.
    int Interval() const { return FInterval; }
    void SetInterval(int Value);

    // Priority of the worker thread, applied when a run starts.
    QThread::Priority ThreadPriority() const { return FPriority; }
    void SetThreadPriority(QThread::Priority Value) { FPriority = Value; }

    const TQVTimerEvent& OnTimer() const { return FOnTimer; }
    void SetOnTimer(TQVTimerEvent Value) { FOnTimer = std::move(Value); }

    // Setting the value it already has does nothing; true starts the timer, false
    // stops it.
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);

    // Start and stop without touching Enabled. Starting a running timer or
    // stopping a stopped one does nothing.
    void On() { StartTimer(); }
    void Off() { StopTimer(); }

    // True while a worker thread of this timer exists.
    bool IsExecuting() const { return FTimerThread != nullptr; }

private:
    void StartTimer();
    void StopTimer();
    static void DoTimer(TQVTimer* Timer, const std::shared_ptr<detail::TQVTimerRun>& Run);
    // Runs the handler once; the handler may destroy the timer.
    static void RunTick(TQVTimer* Timer);
    void PostTick(const std::shared_ptr<detail::TQVTimerRun>& Run);

    int FInterval = 0;
    QThread::Priority FPriority = QThread::NormalPriority;
    TQVTimerEvent FOnTimer;
    bool FRunning = false;
    bool FEnabled = false;
    bool FInTick = false;
    bool FDestroying = false;
    std::unique_ptr<QThread> FTimerThread;
    // State shared with the worker and with a handed-over tick; a new one per run.
    std::shared_ptr<detail::TQVTimerRun> FRun;
};

} // namespace qv
