#pragma once

// The program's main window: the hub that owns the open event and the program-wide data sets,
// opens the settings files at start-up and writes them back at close, and offers the services
// the model calls (data sets by name, the modified flag and caption, listener lists, rights).

#include "eventdata/data_services.h"
#include "foundation/shell_services.h"
#include "plan/plan_services.h"
#include "plan/room_group.h"
#include "reports/report_list.h"
#include "server/rest_module.h"
#include "server/secret_store.h"
#include "shell/listener_lists.h"
#include "shell/system_settings.h"
#include "shell/window_services.h"
#include "shell/window_shell.h"

#include <QColor>
#include <QEvent>
#include <QMainWindow>
#include <QList>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QCloseEvent;
class QDialog;
class QImage;
class QPainter;
class QMenu;
class QPrinter;
class QTimer;
class QTabWidget;
class QToolBar;
class QShowEvent;

namespace qv {

class TCustomIniFile;
class TQVActionTable;
class TQVGuestListExporter;
class TQVDockManager;
class TDockableForm;
class TDBManager;
class TFormDBExplorer;
class TQVPageControl;
class TQVTicketingMode;
class TQV_MenuList;
struct TQVActionImages;
class TGenericDataSet;
class TGPImageList2;
class TGroupStateImageList;
class TLogConsoleForm;
class TQVFolderPicker;
class TQVDialogPrompts;
class TQV_Event;
class TQV_Group;
class TQV_Guest;
class TQV_GuestGroup;
class TQV_Object;
class TQV_Role;
class IQV_RESTObject;
class TRoleConfig;
class TDropFilesTarget;
class QVFilenameAction;
struct TDropFilesInfo;
class TQV_FilterSet;
class TFormGuestTree;
class TFormGuestTree2;
class TFormSeatTree;
class TFormRelationMatrix;
class TGuestForm1;
class TQuickEntryForm;
class TTableView;
class TTmfViewer;
class TRoom;
class TQV_Filter;
class TQVMainLayout;

class TQVMainForm : public QMainWindow,
                    public IQVShellServices,
                    public IQVDataServices,
                    public IQVPlanShell,
                    public IQVRoomViewProvider,
                    public IQVRESTHost,
                    public IQVReportHost {
    Q_OBJECT
public:
    // Runs the creation stages: opens the settings files, fills the system data set, loads the
    // pictures and cursors and makes the empty start event; installs the window's services.
    explicit TQVMainForm(QWidget* parent = nullptr);
    ~TQVMainForm() override;

    // ---- Data sets and field values ----
    TGenericDataSet* SystemData() const { return FSystemData.get(); }
    TGenericDataSet* LocalData() const { return FLocalData.get(); }
    TGenericDataSet* ImportData() const { return FImportData.get(); }
    TGenericDataSet* ExportData() const { return FExportData.get(); }
    TQV_Event* EventData() const { return FEvent.get(); }
    TGenericDataSet* DataSetByName(const QString& name);
    // The event's plan and budget records; null until the event keeps them.
    TGenericDataSet* EventPlanData() const;
    TGenericDataSet* EventBudgetData() const;

    // ---- Settings files ----
    TCustomIniFile* UserIni() const { return FUserIni.get(); }
    TCustomIniFile* ProgramIni() const { return FProgramIni.get(); }
    TCustomIniFile* DefaultsIni() const { return FDefaultsIni.get(); }
    const QString& EPartnerId() const { return FPartnerId; }

    // ---- Event file name, modified flag, caption ----
    const QString& ELoadedEventFileName() const { return FLoadedEventFileName; }
    // Also stores the name in the system field "SYS_EVENTFILENAME".
    void SetLoadedEventFileName(const QString& name);
    // The loaded file name, or the localised default name for a new event.
    QString EventFileName() const;
    bool EModified() const;
    void SetEModified(bool value) override;
    void UpdateCaption();
    // How often the caption was set (tests count updates).
    int CaptionUpdates() const { return FCaptionUpdates; }

    // ---- Event files ----
    // Loads the event file as the current event; false when it was refused or did not load
    // (the current event then stays, with its lock). A template is loaded without lock and
    // leaves no loaded file name behind.
    bool LoadEventFile(const QString& filename, bool isTemplate);
    // The Open command's core, also for recent files, dropped files and the command line: asks
    // to save a modified event first and stops when it is still modified afterwards.
    virtual bool OpenEventFile(const QString& filename);
    // Writes the event to an event file, keeping the previous content as ".qve.bak"; false
    // after showing the error.
    bool SaveEventData(const QString& filename);
    // Writes the event to an event database; raises the database's error.
    void SaveEventDatabase(const QString& filename);
    // The commands New, Open, Save As (Save is SaveEvent); false when nothing happened.
    bool NewEvent();
    bool LoadEvent();
    bool SaveEventAs();
    // Whether the loaded event is an event database.
    bool FExtendedFormat = false;
    // The start-up's auto-load of the last server event (false without a server client) and
    // of the last event file.
    bool AutoLoadServerEvent();
    void AutoLoadFileEvent();

    // ---- The multi-user server (main_window_server.cpp) ----
    // The server module; null when no server address ("DB_SERVICE_URL") is set.
    TQVRESTModule* RESTModule() const { return FRESTModule.get(); }
    // Picks the event to load from the server's "Events" (the given GUID when it is among
    // them and the choice is not forced); false when there is none or the user cancels.
    bool ChooseServerEvent(QUuid& guid, bool force);
    // Replaces the open event by the chosen server event.
    bool OpenServerEvent(QUuid guid, bool force);
    // File › Load from Server, Upload to Server, Synchronize with Server.
    void SyncFromRESTExecute();
    void SyncToRESTExecute();
    void SyncRESTExecute();
    // The poll of the open server event (every 3 s): lists other users changed are synchronised
    // again, then changed server-backed settings are saved.
    void ServerPollTick();
    // The Open dialog's start folder: "QVE_BROWSEDIR" when it is an existing folder, else
    // "QVE_DATADIR"; a folder is stored only when it exists.
    QString EQVEBrowseDir() const;
    void SetEQVEBrowseDir(const QString& folder);

    // ---- Recent files ----
    // "MAX_RECENT_FILES_COUNT" (default 4).
    int MaxRecentFiles() const;
    void AddToRecentFiles(const QString& filename);
    // Gives the recent files submenu one entry per position.
    void UpdateRecentFilesMenu();
    QMenu* RecentFilesMenu() const { return FRecentFilesMenu; }
    void OpenRecentFile(QVFilenameAction* entry);

    // ---- Dropped files ----
    TDropFilesTarget* DropTarget() const { return FDropTarget; }
    // Opens exactly one dropped event file (".qve"); anything else is ignored.
    void FormDropFiles(QObject* sender, const TDropFilesInfo& info);

    // ---- Auto-save ----
    QTimer* AutoSaveTimer() const { return FAutoSaveTimer; }
    // Restarts the timer from "SYS_AUTOSAVE" and "SYS_AUTOSAVEINTERVAL".
    void ArmAutoSave();
    // Writes the automatic copies of a modified event that changed since its last copy.
    void DoAutoSave();
    QString GetAutoSaveFileName() const;
    QString GetStaticAutoSaveFolder() const;
    void WriteAutoSaveFile(const QString& filename);
    void SaveAutoCopyToDatabase();

    // ---- Rights (all granted without a server user) ----
    bool CheckAuthorization(const QString& right);
    bool CanModifyObject(const IQV_RESTObject* object);

    // ---- Listener lists ----
    void AddListener(TQVListenerList list, QObject* listener);
    void RemoveListener(TQVListenerList list, QObject* listener);
    int ListenerCount(TQVListenerList list) const { return FListeners.Count(list); }
    void NotifyGuestListChange(bool force);
    void NotifySeatListChange(bool force);
    void NotifySeatListChange(qint32 param) override { NotifySeatListChange(param != 0); }
    void BeginListUpdate() { FInListUpdate = true; }
    void EndListUpdate() { FInListUpdate = false; }

    // ---- Busy flags ----
    bool FLoading = false;
    bool FSyncing = false;
    bool FInImport = false;
    // Whether a list update was open already when the import began.
    bool FImportHeldListUpdate = false;
    bool FExiting = false;
    bool FInListUpdate = false;

    // ---- Seat geometry ----
    float GetSeatScaleFactor() const { return FSeatGeometry.ScaleFactor; }
    float GetSeatDistance() override { return FSeatGeometry.SeatDistance; }
    // The change handler of the system data set while the settings dialog runs.
    void SystemSettingChanged(const QString& fieldname);

    // ---- Start and close ----
    // The default event file: "SYS_NEWEVENTFILENAME", "default_event.qve" becoming
    // "default_event_" + language + ".qve", relative names in config/templates.
    QString DefaultEventFileName() const;
    // The window rectangle read from the user settings and fitted to the work area.
    QRect InitialGeometry(const QRect& workarea) const;
    // The close query: asks to save a modified event; false keeps the window open. Online, the
    // server holds the event: it asks only about changes the server has not confirmed.
    bool CloseQuery();
    // The menu bar's selection colour ("Skin Settings", "DefaultBackgroundColor").
    const QColor& MenuSelectionColor() const { return FMenuSelectionColor; }
    TLogConsoleForm* LogConsole() const { return FLogConsole; }
    QAction* ExitAction() const { return FExitAction; }

    // ---- Forwarders to the window services (TQVWindowServices): actions, menus, docking ----
    // The window's action of that name, compared without regard to case; null when none.
    QAction* FindAction(const QString& name) const { return FWindowServices->FindAction(name); }
    const QList<QAction*>& Actions() const { return FWindowServices->Actions(); }
    // The language action of the code, made on first use.
    QAction* LanguageAction(const QString& code) { return FWindowServices->LanguageAction(code); }
    QToolBar* MainToolBar() const { return FToolBar; }
    QMenu* LanguageMenu() const { return FLanguageMenu; }
    // Re-applies the current language to the actions, the menu bar, the language menu and the
    // windows.
    void ApplyLanguage();
    // Runs every action's update handler now; how many update passes ran.
    void UpdateActions() { FWindowServices->UpdateActions(); }
    int ActionUpdates() const { return FWindowServices->ActionUpdates(); }
    TQVActionTable* ActionTable() const { return FActionTable; }
    // The central page control; each docked window is a page.
    TQVPageControl* PageControl() const { return FPageControl; }
    bool PageControl1GetSiteInfo(const TDockableForm* form) const {
        return FWindowServices->PageControl1GetSiteInfo(form);
    }
    bool PageControl1DockDrop(TDockableForm* form) { return FWindowServices->PageControl1DockDrop(form); }
    void UndockPage(TDockableForm* form) { FWindowServices->UndockPage(form); }
    bool LeftDockSiteDockDrop(TDockableForm* form) { return FWindowServices->LeftDockSiteDockDrop(form); }
    void DropOnDockableForm(TDockableForm* dragged, TDockableForm* target, const QRect& rect) {
        FWindowServices->DropOnDockableForm(dragged, target, rect);
    }
    QList<TDockableForm*> LeftPanelForms() const { return FWindowServices->LeftPanelForms(); }
    bool IsDockedAsPage(const QWidget* form) const { return FWindowServices->IsDockedAsPage(form); }
    // The context menus of the page control's tabs: room pages, report pages, other pages.
    QMenu* RoomTabPopupMenu() const { return FRoomTabPopupMenu; }
    QMenu* ReportTabPopupMenu() const { return FReportTabPopupMenu; }
    QMenu* PageControlPopupMenu() const { return FPageControlPopupMenu; }
    // The context menu for the tab at index (null outside the tabs).
    QMenu* TabPopupMenu(int index) const;

    // The guest and seat filters of "filters.xml", read on first use; null when the file
    // cannot be read (logged).
    TQV_FilterSet* FilterSet();

    // ---- IQVShellServices ----
    TCustomIniFile* ProgramConfig() override { return FProgramIni.get(); }
    QString StoredLanguage() override;
    void StoreLanguage(const QString& code) override;
    QString GetEventFileName() override { return EventFileName(); }
    TCustomIniFile* UserSettings() override { return FUserIni.get(); }

    // ---- IQVDataServices ----
    TGenericDataSet* GetDataSetByName(const QString& name) override { return DataSetByName(name); }
    QString ReadConfigString(const QString& section, const QString& key,
                             const QString& def) override;
    QStringList ReadDefaultsSectionValues(const QString& section) override;
    bool IsLoading() override { return FLoading; }
    bool IsSyncing() override { return FSyncing; }
    IQVRESTClient* RESTClient() override { return FRESTModule.get(); }
    TQV_User* CurrentUser() override { return FCurrentUser; }

    // ---- IQVRESTHost ----
    IQVSecretStore* SecretStore() override;
    QString LoginName() override;
    void SetBusyFlags(bool loading, bool syncing) override {
        FLoading = loading;
        FSyncing = syncing;
    }
    void MarkEventSaved() override { SetEModified(false); }
    void MarkEventUnsaved() override { SetEModified(true); }
    // ShowLogConsole: with the guest imports below.
    void SetCurrentUser(TQV_User* user) override { FCurrentUser = user; }
    bool IsImporting() override { return FInImport; }
    bool IsExiting() override { return FExiting; }
    bool InListUpdate() override { return FInListUpdate; }
    // Guest imports (main_window_import.cpp).
    void SetImporting(bool importing) override;
    void ShowImportProgress(bool show) override;
    void ShowLogConsole() override;
    void ShowStatusMessage(const QString& text) override;
    // The window shown while a flow waits for the server (main_window_server.cpp).
    void ShowServerWait(const std::function<void()>& cancel) override;
    void HideServerWait() override;
    // The import settings of the user's settings file, into the import data set and back.
    void LoadImportSettings();
    void LoadGroupImportSettings();
    void SaveImportSettings();
    void SaveGroupImportSettings();
    // What follows the text import dialog of the clipboard (empty file name) and file imports:
    // the rows imported (as groups from the clipboard when "IMP_GROUPIMPORT" is set, else as
    // guests), the lists told, the import settings saved and the result shown; a file import
    // is logged with its name.
    void ImportGuestLines(const QStringList& lines, const QString& filename);
    // Replaces the guest list with the guests of an address database file (after asking when
    // the list has guests); a file that cannot be read changes nothing.
    void LoadPersonListFile(const QString& filename);
    void NotifyListeners(TQVListenerList list, quint32 message) override;
    TQV_Event* CurrentEvent() override { return FEvent.get(); }
    void EventModifiedChanged(TQV_Event* event) override;
    TRoleConfig* RoleConfig() override { return FRoleConfig.get(); }
    TQV_Defaulter* Defaulter() override { return FDefaulter.get(); }

    // ---- IQVPlanShell (its prompts go through the prompt service installed here) ----
    const void* GuestListTree(int) override { return nullptr; }
    void UpdateGuestTree() override;
    void UpdateSeatTree() override;
    // The relation matrix rebuilds once the event loop is idle.
    void UpdateRelationMatrix() override;
    // Pictures of plan objects; those of an event database are kept inside it
    // (main_window_images.cpp).
    QImage LoadImage(const QString& name, const QString& subfolder) override;

    // ---- Pictures of plan objects for reports (main_window_rooms.cpp) ----
    // The room or table an object id names in the open event; nullptr when it names nothing.
    TQV_Object* FindObjectById(const QString& id) const;
    // Draws the object fitted into (x, y, width, height) of g; nothing for an unknown id.
    void RenderObject(QPainter& g, const QString& id, double x, double y, double width,
                      double height) const;
    // The object as a new bitmap on transparent white; a null image for an unknown id.
    QImage RenderObjectBitmap(const QString& id) const;

    // ---- Room panes (main_window_rooms.cpp) ----
    // Registration of the room panes, which register themselves when created.
    void AddTableView(TTableView* view);
    void RemoveTableView(TTableView* view);
    const QList<TTableView*>& TableViews() const { return FTableViews; }
    // Every pane refills its room selector, the last registered first.
    void UpdateRoomLists();
    // The pane for a room: the shared pane with "SYS_MULTIROOMVIEW", else a new one.
    IQVRoomView* GetTableView() override;
    bool EMultiRoomViews() const;
    // The view mode new panes take; SetViewMode switches every pane.
    TViewmode RoomViewMode() const { return FRoomViewMode; }
    void SetViewMode(TViewmode mode);
    // Shows every room of the current event in a pane (after an event was loaded or made);
    // panes left without a room by the previous event close.
    void ShowEventRooms();
    // Every pane lets go of its room (before the event that owns the rooms goes).
    void DetachRoomPanes();
    // Every room pane takes up the current language.
    void LocalizeRoomPanes();
    // Frees every room pane (the window closes for good).
    void CloseRoomPanes();

    // ---- Guest and seat trees ----
    // The first guest list (left panel), the second guest list and the seat tree (pages); null
    // until start-up made them.
    TFormGuestTree* GuestTreeForm() const;
    // The guest editor; null until a guest is first edited.
    TGuestForm1* GuestForm() const;
    // The quick entry; null until it is first shown.
    TQuickEntryForm* QuickEntryForm() const;
    bool UpdateQuickEntryGuest(TQV_Guest* guest) override;
    // The guest editor lets go of the guest it shows before a command changes that guest
    // (asking about unapplied edits; false when they are kept), and shows it again, read-only,
    // afterwards.
    bool ReleaseGuestFromForm(TQV_Guest* guest) override;
    void ShowGuestInForm(TQV_Guest* guest) override;
    TFormGuestTree2* GuestTreeForm2() const;
    TFormSeatTree* SeatTreeForm() const;
    TFormRelationMatrix* RelationMatrixForm() const;

    // ---- Finding seats, tool windows (main_window_find.cpp) ----
    // Scrolls every view of the seated guest's room so that the seat shows.
    void LocateSeatOfGuest(TQV_Guest* guest);
    void DoFindGuestSeat(TQV_Guest* guest) override;
    void SelectGuestInList(TQV_Guest* guest, bool bToggle, bool bExclusive) override;
    // ---- Guest, group, seat and role commands (main_window_guest_commands.cpp) ----
    // The room view whose context menu opened last, and the object under that menu.
    TTableView* ContextTableView() const;
    // The room view Close Room View acts on: the room page in front, else the context view.
    TTableView* RoomViewInFront() const;
    TQV_Object* ContextObject() const;
    // Checks the role of the context seat in a seat-role submenu as it opens.
    void MarkSeatRoleMenu(QMenu* menu);
    // Takes a role that goes off every seat (and, unless a group's, off every guest), then
    // unregisters it; nothing while an event loads.
    void DestroyRole(TQV_Role* role);

    // ---- Room commands (main_window_room_commands.cpp) ----
    // The room of a room command: the room of the context action that sent it, else the room
    // of the room view whose context menu opened last; null when neither has one.
    TRoom* CommandRoom(QObject* sender) const;
    // A new room named by "NEW_ROOM", shown in a room view; null when none was made.
    TQV_Group* AddNewRoom();
    // Asks "CONFIRM_ROOM_DELETE" (No is the default) and removes the room on Yes.
    bool RemoveRoomAsked(TRoom* room);
    // Asks for the new name ("RENAME_ROOM") and renames the room on OK.
    bool RenameRoomAsked(TRoom* room);
    // Room-designer mode with the room's view in front.
    void ShowRoomInDesigner(TRoom* room);
    // The room file dialogs, then the file read or written; errors are shown.
    TQV_Group* ImportRoomFromFile();
    bool ExportRoomToFile(TRoom* room);
    // The table wizard, modal.
    void ShowTableWizard();
    // Another room view; closing a room view (the last one stays).
    void AddRoomView();
    void RemoveRoomView(TTableView* view);
    // The seat highlighting of the room views: the filter of that id (none: all seats).
    TQV_Filter* RoomFilter() const { return FRoomFilter; }
    void ResetRoomFilter();
    void ApplyRoomFilter();
    void SetRoomFilter(const QString& filterid);
    // ---- Report commands (main_window_report_commands.cpp) ----
    // The report of a report command: the report of the context action that sent it, else the
    // report of the report viewer in front; null when neither has one.
    TQV_Report* CommandReport(QObject* sender) const;
    // The report viewer in front; null when the page in front is none.
    TTmfViewer* FrontReportViewer() const;
    const QList<TTmfViewer*>& ReportViews() const { return FReportViews; }
    bool EMultiReportViews() const;
    // A new report: its settings dialog first; the report is kept only on OK.
    TQV_Report* AddNewReport();
    bool RemoveReportAsked(TQV_Report* report);
    bool RenameReportAsked(TQV_Report* report);
    bool EditReport(TQV_Report* report);
    // The report file dialogs, then the file read or written; errors are shown.
    TQV_Report* ImportReportFromFile();
    bool ImportReportFile(const QString& file);
    bool ExportReportToFile(TQV_Report* report);
    bool SaveReportPDFAsked(TQV_Report* report);
    // The report as a PDF in the program's temporary folder, attached to a new mail.
    bool SendReportPDF(TQV_Report* report);
    void AddReportView();
    void RemoveReportView(TTmfViewer* view);
    // Reports' menu actions and viewers (IQVReportHost).
    void AddReportAction(QVContextAction* action) override;
    void RemoveReportAction(QVContextAction* action) override { Q_UNUSED(action); }
    IQVReportView* GetReportView() override;
    void CloseReportView(IQVReportView* view) override;
    void UpdateReportLists() override;
    // Whether a room is being printed.
    bool IsPrinting() const;
    void SetPrinting(bool value);
    // The printer of the printer setup.
    QPrinter* Printer();
    // The ticketing mode and its ticket window.
    TQVTicketingMode* Ticketing() const { return FTicketing.get(); }

    // The 500 ms blink timer (null until something blinked).
    QTimer* BlinkTimer() const { return FBlinkTimer; }
    // Shows a tool window again where it belongs (its page, the left panel) or closes it.
    void ShowToolWindow(TDockableForm* form, bool show);
    bool ToolWindowOpen(const TDockableForm* form) const;

    // ---- Banner, workflow tabs, status bar, event windows, table library ----
    TQVMainLayout* Layout() const { return FLayout; }

protected:
    enum class TSaveAnswer { Yes, No, Cancel };
    // The "SAVE_CHANGES" question.
    virtual TSaveAnswer AskSaveChanges();
    // Closing online: sends what is still queued and, while the server has not confirmed
    // every change, asks "SERVER_UNSAVED_AT_CLOSE" naming them. False keeps the window open.
    bool ConfirmUnsentServerChanges();
    // The event's Save command; the event stays modified when it did not save.
    virtual void SaveEvent();
    // The Open and Save dialogs; an empty name when cancelled. filter is in the stored form
    // "description|patterns|...".
    virtual QString ChooseEventFileToOpen(const QString& folder, const QString& filter);
    virtual QString ChooseEventFileToSave(const QString& folder, const QString& proposed,
                                          const QString& filter);
    // The room file dialogs (open, or save with the proposed name); empty when cancelled.
    virtual QString ChooseRoomFile(bool save, const QString& folder, const QString& proposed);
    // Loads an event file as a template for a new event; false when it did not load.
    virtual bool LoadTemplateEvent(const QString& filename);
    // The Open dialog of File > Import Guests > From an Address Database.
    virtual QString ChoosePersonListFile(const QString& folder, const QString& filter);
    // The Open or Save dialog of the exchange file of the registration system.
    virtual QString ChooseExchangeFile(bool save, const QString& filter);
    // The Open dialog of File > Import Guests > From a Text File.
    virtual QString ChooseImportFile(const QString& filter);

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void OpenSettingsFiles();
    void SwitchLanguage();
    void LoadStartupImages();
    void CreateMenus();
    void CreateActions();
    // The window services (TQVWindowServices), registered as the windows' shell.
    void CreateWindowServices();
    // The menu bar of the current mode.
    void BuildMainMenu();
    void BuildLanguageMenu();
    // ---- Forwarders to the window services (TQVWindowServices) for the code inside the window ----
    QAction* AddAction(const QString& name) { return FWindowServices->AddAction(name); }
    void SetActionUpdate(QAction* action, std::function<void(QAction*)> handler) {
        FWindowServices->SetActionUpdate(action, std::move(handler));
    }
    void ScheduleActionUpdate() { FWindowServices->ScheduleActionUpdate(); }
    bool LeftDockSiteGetSiteInfo(const TDockableForm* form) const {
        return FWindowServices->LeftDockSiteGetSiteInfo(form);
    }
    void ShowDockPanel(bool visible, QWidget* client = nullptr) { FWindowServices->ShowDockPanel(visible, client); }

    // The card designer on the layout of that name (empty: as it is); the window services' request.
    void ShowCardDesigner(const QString& layoutName);
    void FormShow();
    void FormClose();
    void WriteWindowPosition();
    void Deliver(TQVListenerList list, quint32 message);
    void CreateEventFileActions();
    void CreateServerModule();
    void CreateServerActions();
    // Loads the event of the GUID from the server as the open event.
    bool LoadServerEvent(const QUuid& guid);
    // Synchronises the lists the last poll flagged once their answers are fetched.
    void SyncPolledLists();
    // Polls the open server event every 3 s.
    void StartServerPoll();
    // File > Export Guest List > To Clipboard / To File (main_window_export.cpp).
    void CreateExportActions();
    // File > Import Guests > From an Address Database (main_window_import.cpp).
    void CreateImportActions();
    void LoadPersonList();
    void LoadImportMaps();
    void ImportExchangeFile();
    void ExportExchangeFile();
    void ImportFromClipboard();
    void ImportFromFile();
    // Window > Database: the explorer of external address sources (main_window_database.cpp).
    void CreateDatabaseActions();
    TFormDBExplorer* EnsureDBExplorer();
    // Asks to save a modified event; false when the caller must stop (Cancel, or the event is
    // still modified after Yes).
    bool SaveModifiedEvent();
    bool WriteEventTo(const QString& filename);
    void AutoSaveTimerTimer();
    QString EventFileFilter(const QString& key) const;
    // The main window's guest commands, passed to the first guest list (main_window_trees.cpp).
    void CreateGuestTreeActions();
    void CreateGuestTreeWindows();
    void DestroyGuestTreeWindows();
    void ApplyGuestTreeLanguage();
    // The automatic seating of the guests' seat commands, with its progress window.
    void RunAutoSeating(const QList<QList<TQV_Group*>>& runs, const QList<TQV_Guest*>& guests);

    std::unique_ptr<TCustomIniFile> FUserIni;
    std::unique_ptr<IQVSecretStore> FSecretStore;
    std::unique_ptr<TQVRESTModule> FRESTModule;
    TQV_User* FCurrentUser = nullptr;
    std::unique_ptr<TCustomIniFile> FProgramIni;
    std::unique_ptr<TCustomIniFile> FDefaultsIni;
    std::unique_ptr<TGenericDataSet> FSystemData;
    std::unique_ptr<TGenericDataSet> FLocalData;
    std::unique_ptr<TGenericDataSet> FImportData;
    std::unique_ptr<TGenericDataSet> FExportData;
    // The text exporter, kept for the life of the program once made.
    std::shared_ptr<TQVGuestListExporter> FGuestListExporter;
    std::unique_ptr<TRoleConfig> FRoleConfig;
    std::unique_ptr<TQV_Defaulter> FDefaulter;
    std::unique_ptr<TQV_Event> FEvent;
    std::unique_ptr<TQV_FilterSet> FFilterSet;
    bool FFilterSetRead = false;
    // Guarded: a window closed for good (or freed by a test) leaves null behind.
    QPointer<TFormGuestTree> FGuestTreeForm;
    QPointer<TFormGuestTree2> FGuestTreeForm2;
    QPointer<TFormSeatTree> FSeatTreeForm;
    QPointer<TFormRelationMatrix> FRelationMatrixForm;
    QPointer<TGuestForm1> FGuestForm;
    // The guest the editor let go of last (compared only, never followed).
    const TQV_Guest* FReleasedFromForm = nullptr;
    bool FGuestFormFollowing = false; // the editor is taking the list's guest
    QPointer<TQuickEntryForm> FQuickEntryForm;
    QPointer<TFormDBExplorer> FDBExplorer;
    QPointer<QDialog> FServerWait;
    std::unique_ptr<TDBManager> FDBManager;
    std::unique_ptr<TGPImageList2> FRelationImages;
    std::unique_ptr<TGroupStateImageList> FGroupStateImages;
    std::unique_ptr<TGPImageList2> FDBImages;
    std::unique_ptr<TQVFolderPicker> FFolderPicker;
    std::unique_ptr<TQVDialogPrompts> FPrompts;
    TQVListenerLists FListeners;

    QList<TTableView*> FTableViews;
    TViewmode FRoomViewMode = vmGuestMode;
    void CreateRoomViewActions();
    // The settings and about commands (main_window_settings.cpp).
    void CreateSettingsActions();
    void CreateGuestFormActions();
    // The guest editor follows the guest picked in the first guest list (main_window_guestform.cpp).
    void GuestFormFollowList();
    // View > Quick Entry and Window > Quick Entry (main_window_quickentry.cpp).
    void CreateQuickEntryActions();
    void CreateCardDesignerActions();
    // The role pictures window and the user manager; their texts after a language change.
    void CreatePictureWindowActions();
    void ApplyPictureWindowsLanguage();
    TQuickEntryForm* EnsureQuickEntryForm();
    void CreateGuestCommandActions();
    void CreateGroupCommandActions();
    void CreateSeatCommandActions();
    TQV_Guest* AddGuestQuick();
    void GuestDataChange(TQV_Guest* guest);
    TQV_GuestGroup* AddGroupWithDialog(bool withMembers);
    void CreateGroupMembers(TQV_GuestGroup* group);
    bool EditGroupWithDialog(TQV_GuestGroup* group);
    void SetContextSeatRole(int role);
    void CreateWindowActions();
    void CreateZoomActions();
    TTableView* CurrentTableView() const;
    void CreateRoomCommandActions();
    void CreateReportCommandActions();
    // A main-menu submenu of one entry per object; entries() gives them at each update pass
    // (none: the holder is off and keeps its old entries).
    QAction* AddEntrySubmenu(const QString& name, std::function<QList<QAction*>(QAction* holder)> entries) {
        return FWindowServices->AddEntrySubmenu(name, std::move(entries));
    }
    TTmfViewer* NewReportViewer();
    void CloseReportViewers();
    void LocalizeReportViewers();
    // A report just added: the event is modified, the report's viewer runs it and comes to front.
    void ShowNewReport(TQV_Report* report);
    QList<TTmfViewer*> FReportViews;
    void CreateRoomFilterActions();
    void CreatePrintActions();
    void BindRoomActions(TRoom* room);
    void RemoveRoomCommand(QObject* sender);
    void RenameRoomCommand(QObject* sender);
    void EditRoomCommand(QObject* sender);
    void ExportRoomCommand(QObject* sender);
    void OpenRoomView(TQV_Group* plan);
    void ClosePane(TTableView* view);
    void ClearRoomContext();
    void SendRoomListToServer();
    QString RoomFileFilter() const;
    QString RoomFolder() const;
    TQV_Filter* FRoomFilter = nullptr;
    std::shared_ptr<QPrinter> FPrinter;
    void StartBlinking();
    void BlinkTimerTimer();
    QTimer* FBlinkTimer = nullptr;

    std::unique_ptr<TQVWindowServices> FWindowServices;
    std::unique_ptr<TQVTicketingMode> FTicketing;
    // The window services' action table (the commands inside the window add to it).
    TQVActionTable* FActionTable = nullptr;
    QToolBar* FToolBar = nullptr;
    QMenu* FLanguageMenu = nullptr;
    TQVPageControl* FPageControl = nullptr;
    QMenu* FRoomTabPopupMenu = nullptr;
    QMenu* FReportTabPopupMenu = nullptr;
    QMenu* FPageControlPopupMenu = nullptr;
    TLogConsoleForm* FLogConsole = nullptr;
    QAction* FExitAction = nullptr;
    QString FPartnerId;
    QString FLoadedEventFileName;
    QMenu* FRecentFilesMenu = nullptr;
    TDropFilesTarget* FDropTarget = nullptr;
    QTimer* FAutoSaveTimer = nullptr;
    QColor FMenuSelectionColor;
    TSeatGeometry FSeatGeometry;
    int FCaptionUpdates = 0;
    bool FShown = false;
    bool FClosed = false;
    TQVMainLayout* FLayout = nullptr;
    friend class TQVMainLayout;
};

// "Hall 1.2" is exported as "Hall 1.qvr": the text after the last dot gives way to ".qvr".
QString RoomExportFileName(const QString& roomname);

// The main window while it exists; null otherwise.
TQVMainForm* QVMainForm();

} // namespace qv
