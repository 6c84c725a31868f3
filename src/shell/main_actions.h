#pragma once

// Every command of the main window, by name. The table below is the one list of the main
// window's actions: start-up makes an action for each name that no command has made yet, so
// that menus.xml, the toolbar and the tab menus can show all of them from the start.
//
// A command gives its action a handler by taking it with TQVMainForm::AddAction(name) (which
// returns the action the table made, of the command kind its entry declares) and connecting to
// it with ConnectCommand; until a command has taken it, an
// action stays disabled through the update pass (`MainActionAwaitsCommand`), so that the menus
// never offer something that does nothing.

#include <QString>

#include <span>

class QAction;

namespace qv {

// Where an action shows.
enum class TMainActionPlace {
    Menus,        // in the menu bars, the toolbar or the page tab menus of "menus.xml" (or the
                  // relation matrix's toolbars)
    RoomViewMenu, // in the context menus of the room views (menus of the room pane)
    Internal,     // run by the program itself (notifications, dialog checks); on no menu
};

struct TMainActionDef {
    const char* Name;
    // Above 0: the actions of one group index form a radio group; their toolbar buttons are
    // check buttons of which one stays down.
    int GroupIndex = 0;
    // A toggle (a window shown or hidden, a mode on or off); Checked is its state at start.
    bool Checkable = false;
    bool Checked = false;
    TMainActionPlace Place = TMainActionPlace::Menus;
    // The command reads the event for an output or replaces part of it: it settles what is
    // being typed before it runs (see ConnectCommand).
    bool TakesEvent = false;
};

const std::span<const TMainActionDef> MainActionDefs();

// The table's entry for the name (without regard to case); null when the name is not there.
const TMainActionDef* FindMainActionDef(const QString& name);

// Whether the action still waits for a command to take it (see above).
bool MainActionAwaitsCommand(const QAction* action);
// Marks the action as taken by a command.
void TakeMainAction(QAction* action);

} // namespace qv
