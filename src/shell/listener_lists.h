#pragma once

// The shell's listener lists: for each list (guest list, group list, seat list, ...), the
// windows that want its change messages, in the order they registered. A listener that goes
// without removing itself is skipped (the entries are guarded).

#include "eventdata/data_services.h"

#include <QPointer>

#include <vector>

class QObject;

namespace qv {

class TQVListenerLists {
public:
    TQVListenerLists();

    // Registers the listener once per list.
    void Add(TQVListenerList list, QObject* listener);
    void Remove(TQVListenerList list, QObject* listener);
    int Count(TQVListenerList list) const;
    // Sends the message (a TQVListMessageEvent) to every listener of the list, by position over
    // the count at the start: a listener must not change the list meanwhile.
    void Deliver(TQVListenerList list, quint32 message);
    // Forgets every listener (the shell goes).
    void Clear();

private:
    std::vector<std::vector<QPointer<QObject>>> FLists;
};

} // namespace qv
