#pragma once

// The program's main window: it keeps the widgets (menu bar, toolbar, page control, left panel,
// log console), lays them out, and composes the services and command groups that do the work:
// the event hub (settings files, data sets, the event, listeners), the event files, the window
// services (actions, menus, docking), the guest windows, the room panes and report viewers, the
// server host, and one class per group of commands. It hands each the few services it needs and
// wires the hooks between them; none of them knows the window. Whoever needs a service (its
// parts, the tests) reaches it through the window's accessor for it.

#include "eventdata/data_services.h"
#include "foundation/shell_services.h"
#include "plan/plan_services.h"
#include "plan/room_group.h"
#include "reports/report_list.h"
#include "server/rest_module.h"
#include "server/secret_store.h"
#include "shell/event_files.h"
#include "shell/event_hub.h"
#include "shell/find_commands.h"
#include "shell/guest_commands.h"
#include "shell/guest_windows.h"
#include "shell/import_commands.h"
#include "shell/listener_lists.h"
#include "shell/report_commands.h"
#include "shell/report_views.h"
#include "shell/room_commands.h"
#include "shell/room_panes.h"
#include "shell/server_commands.h"
#include "shell/server_host.h"
#include "shell/system_settings.h"
#include "shell/window_services.h"
#include "shell/window_shell.h"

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
class TGPImageList2;
class TGroupStateImageList;
class TLogConsoleForm;
class TQVActionTable;
class TQVCardDesignerCommands;
class TQVDatabaseCommands;
class TQVDialogPrompts;
class TQVExportCommands;
class TQVFolderPicker;
class TQVMainLayout;
class TQVPageControl;
class TQVPictureCommands;
class TQVSettingsCommands;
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

    // The services and command groups the window composes. The guest windows are null once
    // the window has let go of them; the room and report services once it is closing.
    TQVEventHub* Hub() const { return FHub.get(); }
    IQVDataServices* DataServices() const { return FHub.get(); }
    IQVPlanShell* PlanShellService() const { return FGuestWindows.get(); }
    TQVEventFiles* EventFiles() const { return FEventFiles.get(); }
    TQVWindowServices* WindowServices() const { return FWindowServices.get(); }
    TQVServerHost* ServerHost() const { return FServerHost.get(); }
    TQVServerCommands* ServerCommands() const { return FServerCommands.get(); }
    TQVImportCommands* ImportCommands() const { return FImportCommands.get(); }
    TQVGuestWindows* GuestWindows() const { return FGuestWindows.get(); }
    TQVGuestCommands* GuestCommands() const { return FGuestCommands.get(); }
    TQVFindCommands* FindCommands() const { return FFindCommands.get(); }
    TQVRoomPanes* RoomPanes() const { return FRoomPanes.get(); }
    TQVRoomCommands* RoomCommands() const { return FRoomCommands.get(); }
    TQVReportViews* ReportViewers() const { return FReportViews.get(); }
    TQVReportCommands* ReportCommands() const { return FReportCommands.get(); }
    TQVTicketingMode* Ticketing() const { return FTicketing.get(); }
    // Banner, workflow tabs, status bar, event windows, table library.
    TQVMainLayout* Layout() const { return FLayout; }

    // The server client and the defaulting rules the model uses.
    virtual IQVRESTClient* RESTClient();
    virtual TQV_Defaulter* Defaulter();
    // Opens an event file as File > Open does once the file is chosen.
    virtual bool OpenEventFile(const QString& filename);

    // The window rectangle read from the user settings and fitted to the work area.
    QRect InitialGeometry(const QRect& workarea) const;
    // The close query: asks to save a modified event; false keeps the window open. Online, the
    // server holds the event: it asks only about changes the server has not confirmed.
    bool CloseQuery();
    // Re-applies the current language to the actions, the menu bar, the language menu and the
    // windows.
    void ApplyLanguage();

    // The window's own widgets: the toolbar, the language menu, the central page control (each
    // docked window is a page) and the context menus of its tabs, the log console.
    QToolBar* MainToolBar() const { return FToolBar; }
    QMenu* LanguageMenu() const { return FLanguageMenu; }
    TQVPageControl* PageControl() const { return FPageControl; }
    QMenu* RoomTabPopupMenu() const { return FRoomTabPopupMenu; }
    QMenu* ReportTabPopupMenu() const { return FReportTabPopupMenu; }
    QMenu* PageControlPopupMenu() const { return FPageControlPopupMenu; }
    // The context menu for the tab at index (null outside the tabs).
    QMenu* TabPopupMenu(int index) const;
    TLogConsoleForm* LogConsole() const { return FLogConsole; }
    QAction* ExitAction() const { return FExitAction; }
    // The menu bar's selection colour ("Skin Settings", "DefaultBackgroundColor").
    const QColor& MenuSelectionColor() const { return FMenuSelectionColor; }
    // The room view whose context menu opened last.
    TTableView* ContextTableView() const;
    // Shows a tool window again where it belongs (its page, the left panel) or closes it.
    void ShowToolWindow(TDockableForm* form, bool show);
    bool ToolWindowOpen(const TDockableForm* form) const;

protected:
    // What tests put in place of the dialogs and questions: the "SAVE_CHANGES" question, the
    // event's Save command, the file dialogs of events, rooms, person lists, exchange files and
    // guest lists (an empty name when cancelled; a filter in the stored form
    // "description|patterns|..."), and loading an event file as a template for a new event.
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
    void LoadStartupImages();
    void CreateMenus();
    void CreateActions();
    void CreateWindowServices();
    void CreateEventFileActions();
    void CreateSettingsActions();
    // Made with the action table; the panes and viewers go before the event, in the destructor.
    void CreateRoomAndReportServices();
    void BuildMainMenu();
    void BuildLanguageMenu();
    // The card designer on the layout of that name (empty: as it is); the window services' request.
    void ShowCardDesigner(const QString& layoutName);
    void FormShow();
    void FormClose();
    void WriteWindowPosition();
    // The rooms of the event just opened get their panes; its reports' viewers in sight run.
    void ShowEventRooms();

    std::unique_ptr<TQVEventFiles> FEventFiles;
    std::unique_ptr<TQVSettingsCommands> FSettingsCommands;
    std::unique_ptr<TQVServerHost> FServerHost;
    std::unique_ptr<TQVServerCommands> FServerCommands;
    std::unique_ptr<TQVExportCommands> FExportCommands;
    std::unique_ptr<TQVImportCommands> FImportCommands;
    std::unique_ptr<TQVGuestWindows> FGuestWindows;
    std::unique_ptr<TQVGuestCommands> FGuestCommands;
    std::unique_ptr<TQVFindCommands> FFindCommands;
    std::unique_ptr<TQVPictureCommands> FPictureCommands;
    std::unique_ptr<TQVCardDesignerCommands> FCardDesignerCommands;
    std::unique_ptr<TQVDatabaseCommands> FDatabaseCommands;
    std::unique_ptr<TGPImageList2> FRelationImages;
    std::unique_ptr<TGroupStateImageList> FGroupStateImages;
    std::unique_ptr<TGPImageList2> FDBImages;
    std::unique_ptr<TQVFolderPicker> FFolderPicker;
    std::unique_ptr<TQVDialogPrompts> FPrompts;
    std::unique_ptr<TQVRoomPanes> FRoomPanes;
    std::unique_ptr<TQVReportViews> FReportViews;
    std::unique_ptr<TQVRoomCommands> FRoomCommands;
    std::unique_ptr<TQVReportCommands> FReportCommands;
    std::unique_ptr<TQVWindowServices> FWindowServices;
    std::unique_ptr<TQVTicketingMode> FTicketing;
    TQVActionTable* FActionTable = nullptr; // the window services' (the commands add to it)
    QToolBar* FToolBar = nullptr;
    QMenu* FLanguageMenu = nullptr;
    TQVPageControl* FPageControl = nullptr;
    QMenu* FRoomTabPopupMenu = nullptr;
    QMenu* FReportTabPopupMenu = nullptr;
    QMenu* FPageControlPopupMenu = nullptr;
    TLogConsoleForm* FLogConsole = nullptr;
    QAction* FExitAction = nullptr;
    QColor FMenuSelectionColor;
    bool FShown = false;
    bool FClosed = false;
    TQVMainLayout* FLayout = nullptr;
    friend class TQVMainLayout;
};

// The main window while it exists; null otherwise.
TQVMainForm* QVMainForm();

// Installs the data services of the window (or of a window of a derived class).
template <typename TForm, std::enable_if_t<std::is_base_of_v<TQVMainForm, TForm>, int> = 0>
void SetDataServices(TForm* form) {
    SetDataServices(form ? form->DataServices() : static_cast<IQVDataServices*>(nullptr));
}

} // namespace qv
