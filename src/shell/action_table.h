#pragma once

// The shell's actions: the list of named actions the menus, toolbars and tab menus show (made
// from the table of main window actions and by the commands), and the update pass that sets
// their states.
//
// The update pass runs every registered update handler. It is asked for when the model or a
// selection changes (ScheduleActionUpdate) and runs once the event loop is idle again: any
// number of requests in one turn give one pass. A handler goes with its action, and with its
// owner when one was given: a window's handlers die with the window.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <functional>
#include <vector>

class QAction;
class QWidget;

namespace qv {

class TQVActionTable : public QObject {
    Q_OBJECT
public:
    // The actions are added to owner (the main window), so that their shortcuts work there.
    explicit TQVActionTable(QWidget* owner);
    ~TQVActionTable() override;

    // The action of that name, compared without regard to case; null when none.
    QAction* FindAction(const QString& name) const;
    const QList<QAction*>& Actions() const { return FActions; }
    // For a command: the action of that name, marked as taken and enabled (the one the table
    // of main window actions made), or a new one.
    QAction* AddAction(const QString& name);
    // Adds an action made elsewhere (owned by its maker) to the list.
    void Append(QAction* action);
    // Makes the actions of the table of main window actions that no command has made yet.
    void CreateMainActions();

    // The update handler of an action; it goes when the action goes, or when owner goes.
    void SetActionUpdate(QAction* action, std::function<void(QAction*)> handler,
                         QObject* owner = nullptr);
    // Asks for an update pass once the event loop is idle again.
    void ScheduleActionUpdate();
    // Runs every update handler now.
    void UpdateActions();
    // How many update passes ran, and how many handlers are registered (tests count them).
    int ActionUpdates() const { return FActionUpdates; }
    int UpdaterCount() const { return int(FUpdaters.size()); }

private:
    struct TUpdater {
        QAction* Action;
        QObject* Owner;
        std::function<void(QAction*)> Handler;
    };
    void Watch(QObject* object);
    void Forget(QObject* object);
    void Compact();

    QWidget* FOwner;
    QList<QAction*> FActions;
    std::vector<TUpdater> FUpdaters;
    QSet<QObject*> FWatched;
    bool FUpdateScheduled = false;
    bool FInPass = false;
    bool FDead = false;
    // The actions the update pass turned off because the event was busy.
    QList<QPointer<QAction>> FOffWhileBusy;
    int FActionUpdates = 0;
};

} // namespace qv
