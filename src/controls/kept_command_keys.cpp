#include "controls/kept_command_keys.h"

#include <QAction>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace qv {

namespace {

class TKeptCommandKeys : public QObject {
public:
    explicit TKeptCommandKeys(QWidget* window) : QObject(window), FWindow(window) { window->installEventFilter(this); }

    // The window goes once the command that showed it has returned to the event loop (it is
    // deleted later, or with its owner): the command kept starts after that.
    ~TKeptCommandKeys() override {
        if (!FKept) return;
        const QPointer<QAction> kept = FKept;
        QTimer::singleShot(0, kept.data(), [kept] {
            if (kept && kept->isEnabled()) kept->trigger();
        });
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // A key the window's buttons leave reaches the window itself.
        if (watched != FWindow || event->type() != QEvent::KeyPress) return false;
        QAction* command = CommandOfKey(static_cast<QKeyEvent*>(event));
        if (!command) return false;
        FKept = command;
        return true;
    }

private:
    // The command of the key among those of the windows the work window belongs to, the nearest
    // first: a window of its own (a report floating off the main window), then the main window.
    QAction* CommandOfKey(const QKeyEvent* key) const {
        if (key->isAutoRepeat()) return nullptr;
        const QKeySequence typed(key->keyCombination());
        for (const QWidget* owner = FWindow->parentWidget(); owner; owner = owner->parentWidget()) {
            owner = owner->window();
            for (QAction* action : owner->actions())
                if (action->shortcutContext() != Qt::WidgetShortcut && action->shortcuts().contains(typed)) return action;
        }
        return nullptr;
    }

    QWidget* FWindow;
    QPointer<QAction> FKept;
};

} // namespace

void MakeWorkWindow(QWidget* workWindow, Qt::WindowModality modality) {
    if (!workWindow) return;
    workWindow->setWindowModality(modality);
    new TKeptCommandKeys(workWindow);
}

} // namespace qv
