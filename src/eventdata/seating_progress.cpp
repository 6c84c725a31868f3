/*
 * Carries out the state changes of an automatic seating run that seater and watcher threads share:
 * flags, pass and position are atomics, while the clock has its own mutex.
 */
#include "eventdata/seating_progress.h"

#include <QMutexLocker>

namespace qv {

void TSeatingProgress::BeginRun()
{
    if (FInCommand.load())
        return;
    FStopped.store(false);
    FAborted.store(false);
    FFinished.store(false);
}

void TSeatingProgress::BeginCommand()
{
    // With the flag still set, BeginRun would return early and leave old requests standing.
    FInCommand.store(false);
    BeginRun();
    FInCommand.store(true);
}

void TSeatingProgress::EndCommand()
{
    FInCommand.store(false);
    FFinished.store(true);
}

TSeatingProgress& ProgramSeatingProgress()
{
    static TSeatingProgress progress;
    return progress;
}

void TSeatingProgress::BeginPass(int pass, int maxPosition)
{
    {
        QMutexLocker lock(&FClockLock);
        FClock.start();
    }
    FPosition.store(0);
    FMaximum.store(maxPosition);
    FPass.store(pass);
}

qint64 TSeatingProgress::ElapsedMs() const
{
    QMutexLocker lock(&FClockLock);
    return FClock.isValid() ? FClock.elapsed() : 0;
}

qint64 TSeatingProgress::RemainingMs(qint64 elapsedMs, int position, int maximum)
{
    if (position < 1)
        return -1;
    // 1000 ms at position 3 of 10 give 333 x 7 = 2331.
    return (elapsedMs / position) * (qint64(maximum) - position);
}

qint64 TSeatingProgress::RemainingMs() const
{
    return RemainingMs(ElapsedMs(), Position(), Maximum());
}

} // namespace qv
