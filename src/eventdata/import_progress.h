#pragma once

// What a running guest import reports and what it is asked to do. The import runs on the
// window's thread and lets the event loop run after every row; the progress window polls this
// state, and its Stop and Abort buttons write into it. The state knows no window.

#include <QElapsedTimer>
#include <QString>

#include <functional>

namespace qv {

class TImportProgress {
public:
    // Import side.
    // A new import: clears Stop and Abort, restarts the clock, the bar runs from 0 to
    // maxPosition at position 0 (0: no known end). message is what the window says while the
    // import runs; empty, it says that guests are being imported.
    void Start(int maxPosition, const QString& message = QString());
    QString Message() const { return FMessage; }
    void SetPosition(int position) { FPosition = position; }
    // The import is over; a watcher may close.
    void Finish() { FRunning = false; }
    bool IsRunning() const { return FRunning; }
    bool StopRequested() const { return FStopped; }
    bool AbortRequested() const { return FAborted; }
    // Called after every imported row with the row's number; tests and scripts use it to act
    // at a given row. Set it before the import starts.
    void SetRowHook(std::function<void(int row)> hook) { FRowHook = std::move(hook); }
    void RowDone(int row) const
    {
        if (FRowHook)
            FRowHook(row);
    }

    // Watcher side.
    void RequestStop() { FStopped = true; }
    void RequestAbort() { FAborted = true; }
    int Position() const { return FPosition; }
    int Maximum() const { return FMaximum; }
    // Milliseconds since Start (0 before it).
    qint64 ElapsedMs() const { return FClock.isValid() ? FClock.elapsed() : 0; }
    // Estimated milliseconds left: elapsed x (maximum - position) / position, the product
    // first; -1 while the position is below 1.
    qint64 RemainingMs() const { return RemainingMs(ElapsedMs(), FPosition, FMaximum); }
    static qint64 RemainingMs(qint64 elapsedMs, int position, int maximum);

private:
    int FPosition = 0;
    int FMaximum = 0;
    bool FStopped = false;
    bool FAborted = false;
    bool FRunning = false;
    QString FMessage;
    QElapsedTimer FClock;
    std::function<void(int)> FRowHook;
};

// The progress of the program's guest imports: one at a time, watched by the import progress
// window.
TImportProgress& ProgramImportProgress();

} // namespace qv
