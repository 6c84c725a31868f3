#pragma once

// What a planner is still typing in the program's windows: the open cell editor of a grid, or a
// number field she has not left yet. A command that takes the event as it stands (save, close,
// new, open, upload, report, print) ends it first, by the rules of the key or the leaving that
// would end it: a cell editor as Enter ends it, a number field as leaving it does. Text that
// cannot be taken stays where it was typed (a cell editor stays open) and is said there; the
// command then stops.

namespace qv {

// Ends the open cell editors of every grid of the program's windows, and any other view's
// cell editor and number field that has the focus; false when one was refused.
bool FinishTypedInput();
// Whether an open cell editor shows typed or picked text that is not in its cell yet.
bool TypedCellInputPending();
// The typed text of the open cell editors that is taken as it stands without a word goes into
// the cells; the edits go on. Nothing is said and nothing refused is taken.
void KeepTypedCellInput();

} // namespace qv
