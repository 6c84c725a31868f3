#pragma once

// A report run that someone watches. The run (template, layout, page description) calls
// ReportRunTick() at its steps; while a TReportRunWatch exists, its watcher is called every
// few milliseconds of run time, on the thread of the run, so that a window can keep painting
// and offer Stop. A watcher that answers false stops the run: the tick throws EReportStopped,
// which leaves the run through the callers' normal error paths.

#include "foundation/errors.h"

#include <QElapsedTimer>

#include <functional>

namespace qv {

class EReportStopped : public EQVError {
public:
    using EQVError::EQVError;
};

class TReportRunWatch {
public:
    // watcher: called about every intervalMs while the run goes on; false stops the run.
    explicit TReportRunWatch(std::function<bool()> watcher, int intervalMs = 25);
    ~TReportRunWatch();
    TReportRunWatch(const TReportRunWatch&) = delete;
    TReportRunWatch& operator=(const TReportRunWatch&) = delete;

    // Milliseconds since the watch began.
    qint64 ElapsedMs() const { return FClock.elapsed(); }
    bool Stopped() const { return FStopped; }

    // The watch of the running report, or null.
    static TReportRunWatch* Current();
    void Tick();

private:
    std::function<bool()> FWatcher;
    TReportRunWatch* FOuter = nullptr;
    QElapsedTimer FClock;
    qint64 FNextCall = 0;
    int FInterval = 25;
    int FCount = 0;
    bool FInWatcher = false;
    bool FStopped = false;
};

// One step of a report run: cheap when nobody watches; throws EReportStopped once the watcher
// asked to stop.
inline void ReportRunTick() {
    if (TReportRunWatch* watch = TReportRunWatch::Current())
        watch->Tick();
}

} // namespace qv
