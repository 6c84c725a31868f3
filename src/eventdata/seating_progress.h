#pragma once

// What a running automatic seating reports and what it is asked to do. The seater runs on
// worker threads and writes the state below; whoever watches it (the progress window, a
// script, a test) reads the state from its own thread and asks for Stop or Abort. The state
// knows no window: a window polls it.

#include <QElapsedTimer>
#include <QMutex>
#include <QString>

#include <atomic>

namespace qv {

class TSeatingProgress {
public:
    // Seater side (any thread).
    // A new pass restarts the clock, clears Stop and Abort and sets the bar to 0 of maxPosition.
    // pass 1 is the pass that places guests on role seats, pass 2 the plain pass.
    void BeginPass(int pass, int maxPosition);
    void SetPosition(int position) { FPosition.store(position); }
    // The run is over (applied or not); a watcher may close now.
    void Finish() { FFinished.store(true); }
    bool StopRequested() const { return FStopped.load(); }
    bool AbortRequested() const { return FAborted.load(); }

    // Watcher side (any thread).
    void RequestStop() { FStopped.store(true); }
    void RequestAbort() { FAborted.store(true); }
    int Pass() const { return FPass.load(); }
    int Position() const { return FPosition.load(); }
    int Maximum() const { return FMaximum.load(); }
    bool IsFinished() const { return FFinished.load(); }
    // Milliseconds since the current pass began (0 before the first pass).
    qint64 ElapsedMs() const;
    // Estimated milliseconds left in the current pass: (elapsed / position) x (maximum -
    // position) with the integer division first; -1 while the position is below 1.
    qint64 RemainingMs() const;
    static qint64 RemainingMs(qint64 elapsedMs, int position, int maximum);

private:
    std::atomic<int> FPass{0};
    std::atomic<int> FPosition{0};
    std::atomic<int> FMaximum{0};
    std::atomic<bool> FStopped{false};
    std::atomic<bool> FAborted{false};
    std::atomic<bool> FFinished{false};
    mutable QMutex FClockLock;
    QElapsedTimer FClock;
};

} // namespace qv
