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
// again.

#include <QAbstractButton>
#include <QAction>
#include <QObject>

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

} // namespace qv
