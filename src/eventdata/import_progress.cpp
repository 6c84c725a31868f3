#include "eventdata/import_progress.h"

#include "foundation/checked.h"

#include <limits>

namespace qv {

void TImportProgress::Start(int maxPosition, const QString& message)
{
    FMessage = message;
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
        // Multiplied before dividing: with more rows than milliseconds (a fast import) the
        // time per row rounds down to 0 and the estimate would stay 0 throughout.
        return CheckedMul(elapsedMs, qint64(maximum - position)) / position;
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
