#include "foundation/work_under_way.h"

#include <QList>

#include <utility>

namespace qv {

namespace {

// The work under way, the innermost last (work runs on the window's thread only).
QList<TQVWorkUnderWay*>& Running() {
    static QList<TQVWorkUnderWay*> running;
    return running;
}

// What follows once the work stopped from outside has ended.
std::function<void()>& Unwound() {
    static std::function<void()> unwound;
    return unwound;
}

} // namespace

TQVWorkUnderWay::TQVWorkUnderWay(std::function<void()> stop) : FStop(std::move(stop)) {
    Running().append(this);
}

TQVWorkUnderWay::~TQVWorkUnderWay() {
    Running().removeOne(this);
    if (Running().isEmpty() && Unwound()) std::exchange(Unwound(), nullptr)();
}

bool TQVWorkUnderWay::StopAll(std::function<void()> unwound) {
    if (Running().isEmpty()) return false;
    Unwound() = std::move(unwound);
    // A stop may end other work at once: the list is read as it stood.
    const QList<TQVWorkUnderWay*> running = Running();
    for (TQVWorkUnderWay* work : running)
        if (Running().contains(work) && work->FStop) work->FStop();
    return true;
}

} // namespace qv
