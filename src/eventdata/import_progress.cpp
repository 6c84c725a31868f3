#include "eventdata/import_progress.h"

#include "foundation/checked.h"

#include <limits>

namespace qv {

void TImportProgress::Start(int maxPosition)
{
    FPosition = 0;
    FMaximum = maxPosition;
    FStopped = false;
    FAborted = false;
    FRunning = true;
    FClock.start();
}

qint64 TImportProgress::RemainingMs(qint64 elapsedMs, int position, int maximum)
{
    if (position < 1)
        return -1;
    try {
        return CheckedMul(elapsedMs / position, qint64(maximum - position));
    } catch (const EOverflowError&) {
        return std::numeric_limits<qint64>::max();
    }
}

TImportProgress& ProgramImportProgress()
{
    static TImportProgress progress;
    return progress;
}

} // namespace qv
