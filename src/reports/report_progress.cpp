/*
 * Keeps the running watch of each thread and limits how often its watcher is called. A new watch
 * remembers the one it replaces and its destructor puts that back, so watches must end in reverse
 * order of creation, on the thread that made them.
 */
#include "reports/report_progress.h"

#include "foundation/prompts.h"

namespace qv {

namespace {
thread_local TReportRunWatch* GCurrentWatch = nullptr;
} // namespace

TReportRunWatch::TReportRunWatch(std::function<bool()> watcher, int intervalMs)
    : FWatcher(std::move(watcher)), FOuter(GCurrentWatch), FInterval(intervalMs) {
    FClock.start();
    FNextCall = FInterval;
    GCurrentWatch = this;
}

TReportRunWatch::~TReportRunWatch() {
    GCurrentWatch = FOuter;
}

TReportRunWatch* TReportRunWatch::Current() {
    return GCurrentWatch;
}

void TReportRunWatch::Tick() {
    if (FStopped)
        throw EReportStopped(PromptText(QStringLiteral("REPORT_STOPPED")));
    // The clock is read every few steps only: a step may be a few instructions.
    if (++FCount < 16 || FInWatcher)
        return;
    FCount = 0;
    const qint64 now = FClock.elapsed();
    if (now < FNextCall)
        return;
    // The flag keeps ticks made from inside the watcher from calling it again.
    FInWatcher = true;
    const bool goOn = !FWatcher || FWatcher();
    FInWatcher = false;
    // Measured after the watcher returns, so a slow watcher still leaves the run a full interval.
    FNextCall = FClock.elapsed() + FInterval;
    if (!goOn) {
        FStopped = true;
        throw EReportStopped(PromptText(QStringLiteral("REPORT_STOPPED")));
    }
}

} // namespace qv
