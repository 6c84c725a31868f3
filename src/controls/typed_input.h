#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

// What a planner is still typing in the program's windows: the open cell editor of a grid, or a
// number field she has not left yet. A command that takes the event as it stands (save, close,
// new, open, upload, report, print) ends it first, by the rules of the key or the leaving that
// would end it: a cell editor as Enter ends it, a number field as leaving it does. Text that
// cannot be taken stays where it was typed (a cell editor stays open) and is said there; the
// command then stops.

namespace qv {

// Ends the open cell editors of every grid of the program's windows, and any other view's
// cell editor and number field that has the focus; false when one was refused, or when typing
// that a page took out of view was (controls/held_typing.h).
bool FinishTypedInput();
// Whether an open cell editor shows typed or picked text that is not in its cell yet.
bool TypedCellInputPending();
// Runs read while the typed text of the open cell editors that is taken as it stands without a
// word is lent to the records behind their cells, so that what read writes of the event (a
// background copy) holds it; read is told what was lent, a line for each cell naming it and
// the text. The editors are only read: text, caret, selection and Escape stay the planner's,
// and the records are as before once read returns. A row with no record yet (a new guest
// still being typed) lends nothing, and nothing refused is lent.
void ReadWithTypedCellInput(const std::function<void(const QStringList& lent)>& read);

// Text typed into any field of the program's windows may turn commands on (File > Save Event
// for text not yet in the event): each key typed into a field that takes text (a line, a list
// that takes text, a date or number edit, a field of many lines such as Notes), text an input
// method or a drop puts in, and the middle mouse button's paste call changed (the owner then
// updates its commands). Made once, for the whole program.
class TTypedInputWatch : public QObject {
public:
    TTypedInputWatch(QObject* parent, std::function<void()> changed);
    ~TTypedInputWatch() override;
    // Whether text typed into the widget lands in a field (the widget or the view port of a
    // field of many lines).
    static bool TakesText(const QObject* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> FChanged;
};

} // namespace qv
