#pragma once

// The program's main window: it keeps the widgets, lays them out, and composes the services and
// command groups that do the work (event hub, event files, window services, guest windows, room
// panes, report viewers, server host, one class per group of commands). It hands each the few
// services it needs and wires the hooks between them; none of them knows the window. Whoever
// needs a service (its parts, the tests) reaches it through the window's accessor for it.

#include "eventdata/data_services.h"
#include "shell/event_files.h"
#include "shell/event_hub.h"
#include "shell/find_commands.h"
#include "shell/guest_commands.h"
#include "shell/guest_windows.h"
#include "shell/import_commands.h"
#include "shell/report_commands.h"
#include "shell/report_views.h"
#include "shell/room_commands.h"
#include "shell/room_panes.h"
#include "shell/server_commands.h"
#include "shell/server_host.h"
#include "shell/window_services.h"

#include <QColor>
#include <QMainWindow>

#include <memory>
#include <type_traits>

class QCloseEvent;
class QMenu;
class QShowEvent;
class QToolBar;

namespace qv {

class TDockableForm;
class TLogConsoleForm;
class TQVMainLayout;
class TQVPageControl;
class TQVTicketingMode;
class TTableView;

class TQVMainForm : public QMainWindow {
    Q_OBJECT
    // The event, the data sets and the settings files: made first, gone last.
    std::unique_ptr<TQVEventHub> FHub;

public:
    // Runs the creation stages: opens the settings files, fills the system data set, loads the
    // pictures and cursors and makes the empty start event; installs the window's services.
    explicit TQVMainForm(QWidget* parent = nullptr);
    ~TQVMainForm() override;
    // The services, command groups and widgets, for the window's own files (main_window_parts.h).
    struct TParts;

    // The services and command groups the window composes (the guest windows gone once it lets go).
    TQVEventHub* Hub() const { return FHub.get(); }
    TQVEventFiles* EventFiles() const;
    TQVWindowServices* WindowServices() const;
    TQVServerHost* ServerHost() const;
    TQVServerCommands* ServerCommands() const;
    TQVImportCommands* ImportCommands() const;
    TQVGuestWindows* GuestWindows() const;
    TQVGuestCommands* GuestCommands() const;
    TQVFindCommands* FindCommands() const;
    TQVRoomPanes* RoomPanes() const;
    TQVRoomCommands* RoomCommands() const;
    TQVReportViews* ReportViewers() const;
    TQVReportCommands* ReportCommands() const;
    TQVTicketingMode* Ticketing() const;
    TQVMainLayout* Layout() const; // banner, workflow tabs, status bar, event windows, library

    // The server client and the defaulting rules the model uses.
    virtual IQVRESTClient* RESTClient();
    virtual TQV_Defaulter* Defaulter();
    // Opens an event file as File > Open does once the file is chosen.
    virtual bool OpenEventFile(const QString& filename);

    // The window rectangle of the user settings, fitted to the work area.
    QRect InitialGeometry(const QRect& workarea) const;
    // Asks about edits not applied, then to save a modified event (online: only changes the
    // server has not confirmed); false keeps the window open.
    bool CloseQuery();
    // Every window that edits a record of the event (the event, plan and budget pages, the
    // guest form, the role manager) asks about edits not applied: Yes applies, No drops them;
    // false when one is cancelled.
    bool ConfirmFormEdits();
    // The one step before every command that takes the event as it stands (save, save as,
    // close and exit however asked for, new, open, upload, report, print): what is still being
    // typed goes in (every open cell editor ends as Enter ends it, a number field as leaving it
    // does; a refused text stays where it was typed and is said), then ConfirmFormEdits. False
    // stops the command.
    bool SettleEdits();
    // Whether typed text is not in the event yet: an open cell editor's, or the edits not
    // applied of a form that ConfirmFormEdits asks about.
    bool HoldsTypedInput() const;
    // The program ends without a question (the desktop session's end that lets nobody ask, a
    // termination signal): what is being typed goes in as far as it can be taken, without a
    // word, the card designer keeps a layout with changes in its copy first (noted for the next
    // start when the program ends: ending, or the end without a question under way), and the
    // event files keep what the event holds (TQVEventFiles::KeepHeld).
    // Without mayWait nothing waits for the server (see TQVEventFiles::KeepHeld).
    // The copy kept, as TQVEventFiles::KeepHeld gives it.
    QString KeepHeldUnasked(bool mayWait = true, bool ending = false);
    // Ends the program without a question: what is held is kept (its copy first, then what can
    // be sent within the short bound), the lock of the file is released, the other windows and
    // any open question go, and the window closes, which ends the program, also when the end
    // came while start-up showed a message. Once only, however often it is asked for.
    void EndUnasked();
    // The first showing runs the start-up steps (the event named on the command line, the last
    // event); an end from outside that came meanwhile ends the program once the window stands.
    void setVisible(bool visible) override;
    // The program's one change of language, from the language menu and from the settings: the
    // language (a code the program does not know gives its first language) is set and every
    // action, menu and window takes it up, as after a restart in it.
    void SwitchLanguage(const QString& code);
    // Re-applies the current language to the actions, the menus and the windows.
    void ApplyLanguage();

    // The window's own widgets: the toolbar, the language menu, the central page control (each
    // docked window is a page) and the context menus of its tabs, the log console.
    QToolBar* MainToolBar() const;
    QMenu* LanguageMenu() const;
    TQVPageControl* PageControl() const;
    QMenu* RoomTabPopupMenu() const;
    QMenu* ReportTabPopupMenu() const;
    QMenu* PageControlPopupMenu() const;
    // The context menu for the tab at index (null outside the tabs).
    QMenu* TabPopupMenu(int index) const;
    TLogConsoleForm* LogConsole() const;
    QAction* ExitAction() const;
    // The menu bar's selection colour ("Skin Settings", "DefaultBackgroundColor").
    const QColor& MenuSelectionColor() const;
    // The room view whose context menu opened last.
    TTableView* ContextTableView() const;
    // Shows a tool window again where it belongs (its page, the left panel) or closes it.
    void ShowToolWindow(TDockableForm* form, bool show);
    bool ToolWindowOpen(const TDockableForm* form) const;

protected:
    // What tests put in place of questions, file dialogs (an empty name when cancelled; filters
    // as stored: "description|patterns|..."), saving and loading an event as a template.
    using TSaveAnswer = TQVSaveAnswer;
    virtual TSaveAnswer AskSaveChanges();
    virtual void SaveEvent();
    virtual QString ChooseEventFileToOpen(const QString& folder, const QString& filter);
    virtual QString ChooseEventFileToSave(const QString& folder, const QString& proposed, const QString& filter);
    virtual QString ChooseRoomFile(bool save, const QString& folder, const QString& proposed);
    virtual bool LoadTemplateEvent(const QString& filename);
    virtual QString ChoosePersonListFile(const QString& folder, const QString& filter);
    virtual QString ChooseExchangeFile(bool save, const QString& filter);
    virtual QString ChooseImportFile(const QString& filter);
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The creation stages and the window's events.
    void FormCreate();
    void CreateMenus();
    void CreateActions();
    void CreateWindowServices();
    void CreateEventFileActions();
    void CreateRoomAndReportServices();
    void ShowCardDesigner(const QString& layoutName);
    // The card designer's layout with changes not saved kept in its copy, never in the layout;
    // noted, the next start names it.
    void KeepCardDesignUnasked(bool note);
    // The copies of card layouts that ends without a question kept, named at the start, each
    // once: Yes opens the designer with the kept design, marked changed.
    void NameKeptCardLayoutsAtStart();
    void FormShow();
    void FormClose();
    // The end of a close that was let through: the window's own close steps, then its other
    // windows go.
    void FinishClose(QCloseEvent* event);
    // The display is gone and the process ends by exit() with the window open: what is held is
    // kept and the lock goes.
    void KeepAtExit();
    // The user's settings, the address sources and the recorded missing texts written as the
    // program ends; what cannot be written is said, with Retry.
    void SaveSettingsAtExit();
    // The rooms of the event just opened get their panes; its reports' viewers in sight run.
    void ShowEventRooms();

    std::unique_ptr<TParts> P;
    friend class TQVMainLayout;
};

// The main window while it exists; null otherwise.
TQVMainForm* QVMainForm();

// Installs the data services of the window (or of a window of a derived class).
template <typename TForm, std::enable_if_t<std::is_base_of_v<TQVMainForm, TForm>, int> = 0>
void SetDataServices(TForm* form) { SetDataServices(form ? static_cast<IQVDataServices*>(form->Hub()) : nullptr); }

} // namespace qv
