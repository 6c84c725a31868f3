#pragma once

// A work window (the progress of the automatic seating, of an import) holds the main window
// while the work runs: what the planner types meanwhile reaches the work window, not the main
// window's commands. A command's key typed there (Ctrl+S) is kept, and the command starts once
// the work is over and its window has gone, as if the key had been typed then: the command
// finds the event as the work left it. Only the last command typed is kept; a command that is
// off by then stays off, as its key would find it.

class QWidget;

namespace qv {

// The window keeps the keys of its owner window's commands until it goes.
void KeepCommandKeys(QWidget* workWindow);

} // namespace qv
