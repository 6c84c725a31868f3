#pragma once

#include <QObject>
#include <QStringList>

class QWidget;

#include <functional>

// What a planner is still typing in the program's windows: the open cell editor of a grid, or a
// number field she has not left yet. A command that takes the event as it stands (save, close,
// new, open, upload, report, print) ends it first, by the rules of the key or the leaving that
// would end it: a cell editor as Enter ends it, a number field as leaving it does. Text that
// cannot be taken stays where it was typed (a cell editor stays open) and is said there; the
// command then stops.

namespace qv {

// What text typed into a field and not taken yet stands for, decided here for every field of
// the program's windows: a field has the kind given to it or to the nearest of its parents; one
// that none was given is the event's, unless its window is a modal dialog (its OK takes it).
enum class TTypedFieldKind : quint8 {
    // A change of the event held in the field (the rotation of Room Design's property bar): it
    // marks the caption's "*" and turns Save on; Save, every command that takes the event and
    // every way out take it first.
    Event,
    // A change of the design of the designer window the field stands in: that window's "*", its
    // Save, its commands and its question about its changes take it first.
    Design,
    // A field of a record's form or of a dialog: the form's Apply and its question about its
    // changes, or the dialog's OK, take it.
    Form,
    // How a window shows or finds things (a zoom, a page number, a search text): no change of
    // anything kept, and nothing asks about it.
    View,
};
void SetTypedFieldKind(QWidget* widget, TTypedFieldKind kind);
TTypedFieldKind TypedFieldKind(const QWidget* field);

// The field that has the focus and holds text typed since its owner last took it (null when
// none), of the kind and within the window given (any window when null). Cell editors are their
// grids' (see below). Needs the program's TTypedInputWatch, which follows the typing.
QWidget* PendingTypedField(TTypedFieldKind kind, const QWidget* within = nullptr);
// Ends the typing of that field as leaving it does (the focus goes out of it and comes back),
// so that its owner takes the text; false when leaving it refused the text and said so beside
// it: the command then stops.
bool FinishTypedField(TTypedFieldKind kind, const QWidget* within = nullptr);

// Ends the open cell editors of every grid of the program's windows, any other view's cell
// editor and number field that has the focus, and the text typed into a field of the event;
// false when one was refused, or when typing that a page took out of view was
// (controls/held_typing.h).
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

// Whether the window holds text the planner typed into one of its fields since it was shown,
// which differs from what the field held before her first key there: a field of a form, of a
// dialog or of the event; a field of how a window shows or finds things (TTypedFieldKind::View)
// does not count. Needs the program's TTypedInputWatch, which records it.
bool HoldsTypedText(const QWidget* window);

// Text typed into any field of the program's windows may turn commands on (File > Save Event
// for text not yet in the event): each key typed into a field that takes text (a line, a list
// that takes text, a date or number edit, a field of many lines such as Notes), text an input
// method or a drop puts in, and the middle mouse button's paste call changed (the owner then
// updates its commands). It also follows the field that has the focus, and the text it held
// before the typing (PendingTypedField). Made once, for the whole program.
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
