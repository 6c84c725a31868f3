#pragma once

// A click acts on what was under the pointer when it was pressed.
//
// A press moves the focus before the widget under the pointer sees it, and the focus leaving
// a cell or a field being typed in applies what was typed: a guest's new name re-sorts the guest
// lists, his new group moves him or lets a filter hide him, a zoom typed into its box scales the
// room. The row or object under the pointer may then be another one by the time the press
// reaches the view that was clicked. A view whose rows or objects such a change can move names
// what is under a point for good (TPressTargets, made for the widget that takes its mouse
// input). The program's application object notes the target of every press before the press
// moves the focus (NotePress); the press and the rest of its click (the release, the second
// press of a double click, a drag's moves, the context menu) then reach the view where its
// target is now. A target that the view still has but no longer shows (a filter hides it) is
// the view's to act on as a click on it would; a target that went is said, and the click does
// nothing.

#include <QPoint>
#include <QString>
#include <QVariant>

class QEvent;
class QObject;
class QWidget;

namespace qv {

// What a view shows under a point: a key that names it for good (GUIDs: no address), and how
// the planner knows it ("Anna Berger"). A null key is an empty spot.
struct TPressTarget {
    QVariant Key;
    QString Name;
};

// The press targets of one view, for the widget that takes its mouse input (an item view's
// viewport, a room view). Made by the view; goes with it or before it.
class TPressTargets {
public:
    explicit TPressTargets(QWidget* surface);
    virtual ~TPressTargets();
    TPressTargets(const TPressTargets&) = delete;
    TPressTargets& operator=(const TPressTargets&) = delete;

    QWidget* Surface() const { return FSurface; }

    // What is under pos (the surface's co-ordinates) now.
    virtual TPressTarget TargetAt(const QPoint& pos) const = 0;

    enum class TWhere {
        Shown,      // pos is a point on it now (brought into view where the view scrolls)
        OutOfSight, // the view still has it but does not show it (a filter hides it)
        Gone,       // the view has it no longer
    };
    // Where the target of key is now; pos comes in as the point pressed.
    virtual TWhere FindTarget(const QVariant& key, QPoint& pos) = 0;
    // An event of a click on a target out of sight (a press, its release, a double click, the
    // context menu), handled as the view handles it on a target it shows: true when it did.
    // False (the default): the view cannot act on what it does not show, and the click is said
    // as one on a target that went.
    virtual bool ClickOutOfSight(const QVariant& key, QEvent* event);
    // The click on a target out of sight is over (the next press or key came).
    virtual void ClickEnded() {}

private:
    QWidget* FSurface;
};

// The application object's part: called with every event it delivers, before its delivery. A
// press notes its target (before the press moves the focus), a key ends the click.
void NotePress(QObject* receiver, const QEvent* event);

} // namespace qv
