#pragma once

// A work window (the progress of the automatic seating, of an import, of the ticket mailing, of a
// report run) holds the main window while the work runs: what the planner types meanwhile
// reaches the work window, not the main window's commands. A command's key typed there (Ctrl+S)
// is kept, and the command starts once the work is over and its window has gone, as if the key
// had been typed then: the command finds the event as the work left it. Only the last command
// typed is kept; a command that is off by then stays off, as its key would find it.

#include <Qt>

class QWidget;

namespace qv {

// Makes the window a work window: modal as given (to the window it belongs to, or to the whole
// program), and keeping the keys of the commands of the window it belongs to until it goes.
// Every work window is made one here.
void MakeWorkWindow(QWidget* workWindow, Qt::WindowModality modality = Qt::WindowModal);

} // namespace qv
