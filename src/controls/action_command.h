#pragma once

// Whether an action has a command: the mark a command leaves on the action it connects its
// handler to. Every window's action table marks the actions it gives a handler; an action
// without the mark stays disabled, so that no menu offers something that does nothing.

class QAction;

namespace qv {

// Marks the action as having a command.
void MarkActionCommand(QAction* action);
// Whether a command marked the action.
bool ActionHasCommand(const QAction* action);

} // namespace qv
