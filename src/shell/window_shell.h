#pragma once

// The one way from a window (room pane, guest list, seat tree, dialog, designer, viewer) to the
// program's shell. Windows include this header and never the main window's: the main window
// implements the interface and registers itself while it exists. Without a shell (tests that
// build a window alone) WindowShell() is null and a window works on its own defaults.
//
// The interface holds only what windows need of the shell: the settings and data sets, the
// list-change notification, the action services (shared actions, their update pass, menus and
// toolbars from the menu definitions), the room-view registry, the docking of tool windows and
// the parent widget for dialogs. Anything else a window needs goes through the model's own
// service interfaces (data services, plan shell, prompts).

#include "eventdata/data_services.h"
#include "plan/plan_types.h"

#include <QEvent>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class QMenu;
class QObject;
class QToolBar;
class QWidget;

namespace qv {

class TCustomIniFile;
class TDockableForm;
class TGenericDataSet;
class TQV_Event;
class TQV_FilterSet;
class TTableView;
struct TQVActionImages;

// A numbered list message delivered to the listeners (QObjects) of a listener list. A listener
// handles the numbers it knows in its event() and ignores the others.
class TQVListMessageEvent : public QEvent {
public:
    explicit TQVListMessageEvent(quint32 message) : QEvent(EventType()), FMessage(message) {}
    quint32 Message() const { return FMessage; }
    static QEvent::Type EventType();

private:
    quint32 FMessage;
};

class IQVWindowShell {
public:
    virtual ~IQVWindowShell() = default;

    // ---- Settings and data ----
    // The user's settings ("qvuser.ini"); the program configuration with its overlays.
    virtual TCustomIniFile* UserIni() const = 0;
    virtual TCustomIniFile* ProgramIni() const = 0;
    // The system data set and the current event; null while there is none.
    virtual TGenericDataSet* SystemData() const = 0;
    virtual TQV_Event* EventData() const = 0;
    // Whether an event is being loaded (windows then skip their own refreshes).
    virtual bool IsLoading() = 0;
    // The seat scale of the settings ("SYS_SEATWIDTH").
    virtual float GetSeatScaleFactor() const = 0;
    // The guest and seat filters of "filters.xml"; null when the file cannot be read.
    virtual TQV_FilterSet* FilterSet() = 0;

    // ---- List-change notification ----
    // A window listens to a list while it exists; it removes itself before it goes.
    virtual void AddListener(TQVListenerList list, QObject* listener) = 0;
    virtual void RemoveListener(TQVListenerList list, QObject* listener) = 0;
    virtual void NotifyGuestListChange(bool force) = 0;
    virtual void NotifySeatListChange(bool force) = 0;
    // Between these two, guest and seat list changes are held back (a bulk change).
    virtual void BeginListUpdate() = 0;
    virtual void EndListUpdate() = 0;

    // ---- Actions, menus and toolbars ----
    // The shell's action of that name (without regard to case); null when none.
    virtual QAction* FindAction(const QString& name) const = 0;
    virtual TQVActionImages& ActionImages() = 0;
    // The action's update handler, run by the update pass until the action goes.
    virtual void SetActionUpdate(QAction* action, std::function<void(QAction*)> handler) = 0;
    // A change of the model or of a selection: one update pass runs once the event loop is
    // idle again, however many changes asked for it.
    virtual void ScheduleActionUpdate() = 0;
    // Runs the update pass now: a context menu about to open shows its entries' states.
    virtual void UpdateActions() {}
    // Fills a popup menu or a toolbar from the menu definition with the id.
    virtual void ConfigurePopupMenuFromDefinition(QMenu* popup, const QString& id,
                                                  const QList<QAction*>* actions = nullptr) = 0;
    virtual void ConfigureToolbarFromDefinition(QToolBar* toolbar, const QString& id,
                                                const QList<QAction*>* actions = nullptr) = 0;

    // ---- Room views ----
    // Room panes register themselves when made and leave when they go.
    virtual void AddTableView(TTableView* view) = 0;
    virtual void RemoveTableView(TTableView* view) = 0;
    // Every pane refills its room selector.
    virtual void UpdateRoomLists() = 0;
    // The view mode new panes take.
    virtual TViewmode RoomViewMode() const = 0;

    // ---- Docking of tool windows ----
    // Docks the window as a page of the central page control; false when refused.
    virtual bool PageControl1DockDrop(TDockableForm* form) = 0;
    // Docks the window into the left panel; false when refused.
    virtual bool LeftDockSiteDockDrop(TDockableForm* form) = 0;
    // Whether the window is a page of the central page control.
    virtual bool IsDockedAsPage(const QWidget* form) const = 0;
    // The caption of the window's page tab (nothing when it is no page).
    virtual void SetPageCaption(QWidget* form, const QString& text) = 0;

    // ---- Dialogs ----
    // The main window: the parent of a dialog when no other window is active, and the source
    // of the dialogs' background colour.
    virtual QWidget* DialogParent() = 0;
    // Shows a line in the main window's status bar, until the next one.
    virtual void ShowStatusText(const QString& text) { Q_UNUSED(text); }
    // While a flow of many results runs (File > Synchronize, an upload, a poll), the status
    // bar's line holds every text shown since it began, not only the last; calls nest. The
    // outermost end gives the texts shown (each once, in order).
    virtual void BeginStatusGathering() {}
    virtual QStringList EndStatusGathering() { return {}; }

    // ---- What is being typed ----
    // Before a command that takes the event as it stands (save, save as, close, exit, new, open,
    // upload, report, print): every open cell editor ends as Enter ends it and a number being
    // typed as leaving its field does, then the windows that edit a record ask about edits not
    // applied. False when a typed text was refused (said where it was typed) or a question was
    // cancelled: the command stops.
    virtual bool SettleEdits() { return true; }

    // ---- Card designer ----
    // Shows the card designer window on the layout of that name (empty: as it is).
    virtual void ShowCardDesigner(const QString& layoutName) = 0;

    // ---- Drag pictures ----
    // The pictures a drag of database records shows, 32 x 32: one record, several records.
    virtual QList<QImage> DBDragImages() { return {}; }
};

// The registered shell; null without one.
IQVWindowShell* WindowShell();
// Registers the shell (not owned); null unregisters it.
void SetWindowShell(IQVWindowShell* shell);
// The registered shell's SettleEdits, for a flow the program starts itself (commands settle as
// they start: see ConnectCommand); nothing is asked again within a command that settled or in
// the turn of the event loop a settle succeeded in. True without a shell.
bool SettleShellEdits();
// The registered shell's system fields; null without a shell.
TGenericDataSet* ShellSystemFields();
// Whether a command is under way: the event loop turns inside the handling of another event (a
// modal dialog, a menu run modally, a progress window, a step of a long command). Work the
// program starts on its own waits while this holds, so that it never starts in the middle of
// one.
bool CommandUnderWay();

// Gathers the status texts of a flow for its scope (see BeginStatusGathering). A flow the planner
// starts herself (Synchronize, an upload) begins with an empty line (`fresh`): what an earlier
// flow or command said does not outlive it; the poll's results join the line as it is.
class TQVStatusGathering {
public:
    explicit TQVStatusGathering(IQVWindowShell& window, bool fresh = false) : FWindow(window) {
        if (fresh) FWindow.ShowStatusText(QString());
        FWindow.BeginStatusGathering();
    }
    ~TQVStatusGathering() { Finish(); }
    TQVStatusGathering(const TQVStatusGathering&) = delete;
    TQVStatusGathering& operator=(const TQVStatusGathering&) = delete;
    // Ends the gathering before the scope does; the texts of the flow (none when it is nested
    // in another, or ended already).
    QStringList Finish() {
        if (FDone) return {};
        FDone = true;
        return FWindow.EndStatusGathering();
    }

private:
    IQVWindowShell& FWindow;
    bool FDone = false;
};

} // namespace qv
