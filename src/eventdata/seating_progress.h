#pragma once

// What a running automatic seating reports and what it is asked to do. The seater runs on
// worker threads and writes the state below; whoever watches it (the progress window, a
// script, a test) reads the state from its own thread and asks for Stop or Abort. The state
// knows no window: a window polls it.

#include <QElapsedTimer>
#include <QMutex>
#include <QString>

#include <atomic>
#include <functional>

namespace qv {

class TSeatingProgress {
public:
    // Seater side (any thread).
    // A new run clears Stop, Abort and the finished state: a request left from an earlier run
    // never reaches the next one. Inside a command the command's state holds instead.
    void BeginRun();
    // A command of several runs (seating room by room, then across the rooms) reports as one
    // run: BeginCommand clears Stop, Abort and the finished state, the runs inside keep them
    // (a Stop or Abort ends the whole command), and the command is finished only at
    // EndCommand. Commands do not nest.
    void BeginCommand();
    void EndCommand();
    bool InCommand() const { return FInCommand.load(); }
    // A new pass restarts the clock and sets the bar to 0 of maxPosition. It keeps Stop and
    // Abort: a request made while one pass ends and the next is prepared still counts (a Stop
    // or Abort in the role pass ends the run before the plain pass).
    // pass 1 is the pass that places guests on role seats, pass 2 the plain pass.
    void BeginPass(int pass, int maxPosition);
    void SetPosition(int position) { FPosition.store(position); }
    // Called by the seater after every finished trial, on the thread that ran it, with the
    // trial's start seat; scripts and tests use it to act at a given point of a run. Set it
    // before the run starts.
    void SetTrialHook(std::function<void(int startSeat)> hook) { FTrialHook = std::move(hook); }
    void TrialDone(int startSeat) const
    {
        if (FTrialHook)
            FTrialHook(startSeat);
    }
    // The run is over (applied or not); a watcher may close now, unless a command goes on.
    void Finish()
    {
        if (!FInCommand.load())
            FFinished.store(true);
    }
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
    std::atomic<bool> FInCommand{false};
    mutable QMutex FClockLock;
    QElapsedTimer FClock;
    std::function<void(int)> FTrialHook;
};

// The state of the program's automatic seating commands: one at a time, and a progress window
// may poll it until it has seen the command finish, so it lives as long as the program.
TSeatingProgress& ProgramSeatingProgress();

} // namespace qv
