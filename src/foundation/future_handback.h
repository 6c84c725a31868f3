#pragma once

// Hands the end of work done on another thread back to the thread of a QObject.
//
// QFuture::then(context, …) is not used for this: with Qt 6.4, attaching the continuation to a
// future that finishes meanwhile runs it at once, inside the call that attaches it, and a
// continuation that lets go of the last copy of the future leaves the future's lock freed and
// the calling thread waiting on it for ever. A QFutureWatcher posts its signal instead.

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>

#include <utility>

namespace qv {

// Calls done(future) on the thread of `context` from its event loop once the future has
// finished (never inside this call, even when it has finished already); nothing once
// `context` is gone. Call it on the thread of `context`.
template <typename T, typename F>
void WhenFinished(const QFuture<T>& future, QObject* context, F done) {
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, done = std::move(done)]() mutable {
        watcher->deleteLater();
        done(watcher->future());
    });
    watcher->setFuture(future);
}

} // namespace qv
