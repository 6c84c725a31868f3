/*
 * Keeps one vector of guarded pointers per list, indexed by the list's enum value, and sends
 * messages through them synchronously in order of registration. A list value beyond the vectors is
 * ignored, and counts as zero.
 */
#include "shell/listener_lists.h"

#include "shell/window_shell.h"

#include <QCoreApplication>

namespace qv {

namespace {
constexpr size_t kListenerLists = size_t(TQVListenerList::SeatList) + 1;
}

TQVListenerLists::TQVListenerLists() : FLists(kListenerLists) {}

void TQVListenerLists::Add(TQVListenerList list, QObject* listener) {
    if (size_t(list) >= FLists.size()) return;
    auto& listeners = FLists[size_t(list)];
    for (const QPointer<QObject>& l : listeners)
        if (l == listener) return;
    listeners.emplace_back(listener);
}

void TQVListenerLists::Remove(TQVListenerList list, QObject* listener) {
    if (size_t(list) >= FLists.size()) return;
    auto& listeners = FLists[size_t(list)];
    std::erase_if(listeners, [&](const QPointer<QObject>& l) { return l == listener; });
}

int TQVListenerLists::Count(TQVListenerList list) const {
    // Counts entries, including those whose listener has since been destroyed.
    return size_t(list) < FLists.size() ? int(FLists[size_t(list)].size()) : 0;
}

void TQVListenerLists::Deliver(TQVListenerList list, quint32 message) {
    if (size_t(list) >= FLists.size()) return;
    auto& listeners = FLists[size_t(list)];
    const size_t count = listeners.size();
    // The second bound keeps the index valid if a handler shrinks the list; entries appended
    // meanwhile wait for the next message.
    for (size_t i = 0; i < count && i < listeners.size(); ++i) {
        QObject* target = listeners[i].data();
        if (!target) continue;
        // A new event for each listener, so one handler's accept or ignore does not reach the
        // next.
        TQVListMessageEvent event(message);
        QCoreApplication::sendEvent(target, &event);
    }
}

void TQVListenerLists::Clear() {
    // Only the inner vectors are emptied; the slots stay, so Add still works afterwards.
    for (auto& listeners : FLists) listeners.clear();
}

} // namespace qv
