#pragma once

// While the open event is busy (an automatic seating holds its guests and seats across its
// nested event loop), nothing may replace, close or reshape it. The commands that would are
// named here, in one place: their windows disable them while the event is busy, and their
// handlers refuse with a message when they are reached all the same.

#include <QString>

namespace qv {

// Whether the open event is busy.
bool CurrentEventBusy();
// While the open event is busy: tells the user ("EVENT_BUSY") and returns true.
bool RefuseWhileEventBusy();
// Whether the command (an action name) replaces, closes or reshapes the event.
bool CommandReshapesEvent(const QString& actionName);

} // namespace qv
