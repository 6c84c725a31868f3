#pragma once

// Typing that a page took out of view. A field of a dialog or of a form is left as its page goes
// out of view (another page of its window chosen, by a tab, a key or a button) while what the
// planner typed there would be refused: the field keeps what was typed as it stands. Nothing is
// taken, nothing is put back and nothing is said then, beside a field no longer seen. The
// refusal comes before anything takes the window's input: the dialog's next command that takes
// what is typed (a press of a push button other than Cancel, Enter on its default button, a
// button's shortcut), the form's Apply and every command of the program that takes the event
// first show the field's page, give the field the focus and say the refusal there as Enter says
// it, naming the field; the command itself does nothing. Back in the field, the planner types on
// where she was.

#include <QString>

#include <functional>

class QFocusEvent;
class QWidget;

namespace qv {

// A widget (a form) whose own commands take what is typed on its pages, so that typing a page
// took out of view waits there for them. A dialog's commands always do.
inline constexpr char kTakesHeldTyping[] = "TakesHeldTyping";

// Called as field, in a dialog or in a form that takes its typing later, loses the focus with
// typing it would refuse. True when its page goes out of view while its window stays: the page
// went (another page chosen by a key), or the focus went to the page control above the field by
// a press on its tabs, which changes the page right after. The field then keeps its typing as it
// stands, and leaving it does nothing more; the typing is held (see above) once the page went,
// and when the page stayed after all the field is left anew, as leaving it does. held tells
// whether the typing still stands (the program may have written the field anew since); refuse
// gives the field the focus and says the refusal.
bool LeavesWithItsPage(QWidget* field, const QFocusEvent* event, std::function<bool()> held,
                       std::function<void()> refuse);

// The field takes the focus: its typing is no longer held. True when it was: the planner types on
// where she was.
bool ReleaseHeldTyping(const QWidget* field);

// The first field within scope (a window, a form; every window when null) whose typing is held:
// its page shows and it says the refusal. True then: whatever was about to take the input stops.
bool RefuseHeldTyping(const QWidget* scope = nullptr);

// Makes the page that holds widget the current one in every page control above it; true when
// widget is in view then.
bool ShowPageOf(QWidget* widget);

// The name of a field in its window, as the planner reads it: its accessible name, or the text of
// the label that names it, without the "&" of a shortcut and without a closing ":".
QString FieldNameOf(const QWidget* field);

// The message said for field while held typing is refused: named, since the field's page was
// out of view when the command came ("Grid size: ...").
QString NamedWhenHeld(const QWidget* field, const QString& message);

} // namespace qv
