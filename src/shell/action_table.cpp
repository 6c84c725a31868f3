/*
 * Keeps the list of named actions and runs the pass that sets their states. UpdateActions calls
 * the handlers registered with SetActionUpdate in order of registration, then switches off the
 * actions that a busy event refuses and remembers them for a later pass that finds the event idle.
 * Watched actions and owners report their destruction to Forget, which blanks their entries;
 * Compact removes those once no pass is running.
 */
#include "shell/action_table.h"

#include "controls/action_command.h"
#include "controls/menus.h"
#include "eventdata/event_busy.h"
#include "shell/main_actions.h"

#include <QAction>
#include <QTimer>
#include <QWidget>

namespace qv {

TQVActionTable::TQVActionTable(QWidget* owner) : QObject(owner), FOwner(owner) {}

TQVActionTable::~TQVActionTable() {
    // From here on Forget returns at once, so an object destroyed during the teardown no longer
    // changes the handler list.
    FDead = true;
}

QAction* TQVActionTable::FindAction(const QString& name) const {
    return FindActionByName(&FActions, name);
}

QAction* TQVActionTable::AddAction(const QString& name) {
    // A command takes the action that start-up made for it from the table of actions.
    if (QAction* made = FindAction(name)) {
        TakeMainAction(made);
        made->setEnabled(true);
        return made;
    }
    auto* action = new QAction(name, FOwner);
    action->setObjectName(name);
    if (const TMainActionDef* def = FindMainActionDef(name); def && def->TakesEvent)
        SetCommandKind(action, TCommandKind::TakesEvent);
    Append(action);
    return action;
}

void TQVActionTable::Append(QAction* action) {
    if (FOwner) FOwner->addAction(action);
    FActions.append(action);
}

void TQVActionTable::SetActionUpdate(QAction* action, std::function<void(QAction*)> handler,
                                     QObject* owner) {
    if (!action || !handler) return;
    FUpdaters.push_back({action, owner, std::move(handler)});
    // Has to be tested before Watch, which adds the action to FWatched: a second handler for the
    // same action then makes no second connection.
    if (!FWatched.contains(action))
        // A command that ran may have changed what the others act on.
        connect(action, &QAction::triggered, this, &TQVActionTable::ScheduleActionUpdate);
    Watch(action);
    if (owner) Watch(owner);
}

void TQVActionTable::Watch(QObject* object) {
    if (FWatched.contains(object)) return;
    FWatched.insert(object);
    connect(object, &QObject::destroyed, this, [this, object] { Forget(object); });
}

void TQVActionTable::Forget(QObject* object) {
    if (FDead) return;
    FWatched.remove(object);
    // Entries are only blanked here, because a running pass goes through the vector by position
    // and erasing one would make it skip a handler.
    for (TUpdater& updater : FUpdaters)
        if (updater.Action == object || (updater.Owner && updater.Owner == object)) updater.Action = nullptr;
    if (!FInPass) Compact();
}

void TQVActionTable::Compact() {
    std::erase_if(FUpdaters, [](const TUpdater& updater) { return !updater.Action; });
}

void TQVActionTable::ScheduleActionUpdate() {
    if (FUpdateScheduled) return;
    FUpdateScheduled = true;
    // A direct UpdateActions call clears the flag, so a timer still pending from before then does
    // nothing.
    QTimer::singleShot(0, this, [this] {
        if (FUpdateScheduled) UpdateActions();
    });
}

void TQVActionTable::UpdateActions() {
    FUpdateScheduled = false;
    ++FActionUpdates;
    const bool nested = FInPass;
    // The commands that a busy event refuses are off while it is busy, and on again after.
    const bool busy = CurrentEventBusy();
    // Switched on before the handlers run, so a handler that wants its action off still has the
    // last word.
    if (!busy && !nested) {
        for (const QPointer<QAction>& action : std::as_const(FOffWhileBusy))
            if (action) action->setEnabled(true);
        FOffWhileBusy.clear();
    }
    FInPass = true;
    // By position: a handler may register further handlers meanwhile.
    for (size_t i = 0; i < FUpdaters.size(); ++i) {
        if (QAction* action = FUpdaters[i].Action) {
            // A copy: the handler may let the vector grow.
            const std::function<void(QAction*)> handler = FUpdaters[i].Handler;
            handler(action);
        }
    }
    // Restored, not cleared: after a pass started from within a handler, the outer pass is still
    // running and its positions must hold.
    FInPass = nested;
    if (busy && !nested) {
        // An action with a handler need not be in FActions, so both lists are searched. One found
        // twice is already disabled the second time and is not remembered again.
        QList<QAction*> all = FActions;
        for (const TUpdater& updater : FUpdaters)
            if (updater.Action) all.append(updater.Action);
        for (QAction* action : std::as_const(all))
            if (action->isEnabled() && CommandReshapesEvent(action->objectName())) {
                action->setEnabled(false);
                FOffWhileBusy.append(action);
            }
    }
    if (!FInPass) Compact();
}

} // namespace qv
