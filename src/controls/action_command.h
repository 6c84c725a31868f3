#pragma once

// How a command starts. A command is an action (a menu entry, a toolbar or window button, a
// context-menu entry, a key) and its handler.
//
// Whether an action has a command: the mark a command leaves on the action it connects its
// handler to. Every window's action table marks the actions it gives a handler; an action
// without the mark stays disabled, so that no menu offers something that does nothing.
//
// What a command does with the event is declared where the action is made (its kind). A command
// that takes the event (reads it for an output: print, PDF, mail, export, upload; or replaces
// part of it: import, reload, rebind) settles what is being typed before its handler runs:
// every open cell editor ends as Enter ends it, and the windows that edit a record ask about
// their edits not applied. A refusal there stops the command. Handlers are connected with
// ConnectCommand, which does this however the action is started; a command nested in another
// that settled, or started in the same turn of the event loop as one that settled, asks nothing
// again. Every command that puts the event out (a file, the clipboard, a mail, a printer) or
// replaces part of it is declared so where it is made, a dialog's own buttons and the tool
// windows' commands included.
//
// What a command acts on (the rows chosen, the checked rows, the record shown) is what the
// planner chose when she started it. Settling may apply typed text and so rebuild lists; it never
// changes the target. A command that acts on a choice declares its target (TakesTarget): the
// target is taken first, then the settle runs, then the target is found again and the handler
// acts on it. A target is kept by what names it for good (GUIDs, ids) and is found again also
// where the settle took it out of view (a search or a filter no longer lists the record whose
// name was applied): the planner chose it, and it still exists. When nothing of it is left
// (another user deleted it), the command says so in words (SayNothingToActOn) and does nothing;
// the handler never runs on nothing.

#include <QAbstractButton>
#include <QAction>
#include <QObject>
#include <QString>

#include <functional>
#include <type_traits>
#include <utility>

namespace qv {

// Marks the action as having a command.
void MarkActionCommand(QAction* action);
// Whether a command marked the action.
bool ActionHasCommand(const QAction* action);

enum class TCommandKind {
    Ordinary,   // works on what it is given (a view, a selection, a window): settles nothing
    TakesEvent, // reads the event for an output or replaces part of it: settles first
};

// The kind of the action's command (Ordinary unless declared).
void SetCommandKind(QAction* action, TCommandKind kind);
TCommandKind CommandKind(const QAction* action);

// The program's settling of typed input (see above); without one nothing is settled.
void SetEditSettler(std::function<bool()> settler);
// Settles what is being typed, unless a settled command is running or a settle succeeded in this
// turn of the event loop already. False: the command stops.
bool SettleEditsOnce();

// The start of one command of the kind: settles when it takes the event. While it lives and
// went ahead, commands nested in it settle nothing again.
class TQVCommandStart {
public:
    explicit TQVCommandStart(TCommandKind kind);
    ~TQVCommandStart();
    TQVCommandStart(const TQVCommandStart&) = delete;
    TQVCommandStart& operator=(const TQVCommandStart&) = delete;
    // Whether the command goes ahead.
    bool Go() const { return FGo; }

private:
    bool FGo = true;
    bool FCounted = false;
};

// The target a command takes (see above): take() runs as the command starts, before the settle;
// find(target) after it, making the target the command's choice again: false when nothing of it
// is left.
template <class Take, class Find>
struct TCommandTarget {
    Take TakeNow;
    Find FindAgain;
};
template <class Take, class Find>
TCommandTarget<Take, Find> TakesTarget(Take take, Find find) {
    return {std::move(take), std::move(find)};
}
// A target that is never lost (its handler works on the copy taken).
template <class Take>
auto TakesTarget(Take take) {
    return TakesTarget(std::move(take), [](const auto&) { return true; });
}

// Says that nothing of what was chosen for the command is left (another user deleted it, or
// the settle took it away): the command did nothing. The command's caption names it.
void SayNothingToActOn(const QString& caption);
void SayNothingToActOn(const QAction* action);

namespace detail {
template <class F>
void RunCommand(TCommandKind kind, F& handler, bool checked) {
    const TQVCommandStart start(kind);
    if (!start.Go()) return;
    if constexpr (std::is_invocable_v<F&, bool>)
        handler(checked);
    else
        handler();
}
// The target first, the settle next, then the target found again and the handler on it; a
// target of which nothing is left is said.
template <class Take, class Find, class F>
void RunTargetCommand(const QAction* action, Take& take, Find& find, F& handler) {
    auto target = take();
    const TQVCommandStart start(CommandKind(action));
    if (!start.Go()) return;
    if (!find(std::as_const(target))) {
        SayNothingToActOn(action);
        return;
    }
    handler(std::move(target));
}
} // namespace detail

// Connects the command's handler (void() or void(bool checked)) to the action for the context's
// lifetime and marks the action; the handler runs after the settling the action's kind asks for.
// A kind given here is declared on the action.
template <class F>
QMetaObject::Connection ConnectCommand(QAction* action, const QObject* context, F handler) {
    MarkActionCommand(action);
    return QObject::connect(action, &QAction::triggered, context,
                            [action, handler = std::move(handler)](bool checked) mutable {
                                detail::RunCommand(CommandKind(action), handler, checked);
                            });
}
template <class F>
QMetaObject::Connection ConnectCommand(QAction* action, TCommandKind kind, const QObject* context, F handler) {
    SetCommandKind(action, kind);
    return ConnectCommand(action, context, std::move(handler));
}
// A window's own button: the same for its clicks.
template <class F>
QMetaObject::Connection ConnectCommand(QAbstractButton* button, TCommandKind kind, const QObject* context, F handler) {
    button->setProperty("qvCommandKind", int(kind));
    return QObject::connect(button, &QAbstractButton::clicked, context,
                            [kind, handler = std::move(handler)](bool checked) mutable {
                                detail::RunCommand(kind, handler, checked);
                            });
}
// A command that acts on a target: handler(target) gets what take() returned when the command
// started, before the settle its kind asks for, once find() found it again.
template <class Take, class Find, class F>
QMetaObject::Connection ConnectCommand(QAction* action, const QObject* context, TCommandTarget<Take, Find> target, F handler) {
    MarkActionCommand(action);
    return QObject::connect(action, &QAction::triggered, context,
                            [action, take = std::move(target.TakeNow), find = std::move(target.FindAgain),
                             handler = std::move(handler)]() mutable { detail::RunTargetCommand(action, take, find, handler); });
}
template <class Take, class Find, class F>
QMetaObject::Connection ConnectCommand(QAction* action, TCommandKind kind, const QObject* context, TCommandTarget<Take, Find> take,
                                       F handler) {
    SetCommandKind(action, kind);
    return ConnectCommand(action, context, std::move(take), std::move(handler));
}

} // namespace qv
