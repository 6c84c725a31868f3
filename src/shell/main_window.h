#pragma once

// The program's main window. The event, the data sets and the settings files are the event
// hub's (shell/event_hub.h), the event files the event file service's (shell/event_files.h);
// the window composes them.

#include "eventdata/data_services.h"
#include "foundation/shell_services.h"
#include "plan/plan_services.h"
#include "plan/room_group.h"
#include "reports/report_list.h"
#include "server/rest_module.h"
#include "server/secret_store.h"
#include "shell/event_files.h"
#include "shell/event_hub.h"
#include "shell/window_shell.h"

#include <QColor>
#include <QEvent>
#include <QMainWindow>
#include <QList>
#include <QPointer>

#include <functional>
#include <memory>
#include <type_traits>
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
class TQVSettingsCommands;

class TQVMainForm : public QMainWindow,
                    public IQVPlanShell,
                    public IQVRoomViewProvider,
                    public IQVWindowShell,
                    public IQVRESTHost,
                    public IQVReportHost {
    Q_OBJECT
    // The event, the data sets and the settings files: made first, gone last.
    std::unique_ptr<TQVEventHub> FHub;

public:
    // Runs the creation stages: opens the settings files, fills the system data set, loads the
    // pictures and cursors and makes the empty start event; installs the window's services.
    explicit TQVMainForm(QWidget* parent = nullptr);
    ~TQVMainForm() override;

    // ---- TQVEventHub, TQVEventFiles, TQVSettingsCommands ----
    // The services the window installs while it exists.
    IQVDataServices* DataServices() const { return FHub.get(); }
    IQVPlanShell* PlanShellService() { return this; }
    // Data sets and settings files.
    TGenericDataSet* SystemData() const { return FHub->SystemData(); }
    TGenericDataSet* LocalData() const { return FHub->LocalData(); }
    TGenericDataSet* ImportData() const { return FHub->ImportData(); }
    TGenericDataSet* ExportData() const { return FHub->ExportData(); }
    TQV_Event* EventData() const { return FHub->EventData(); }
    TGenericDataSet* DataSetByName(const QString& name) { return FHub->DataSetByName(name); }
    // A field by path ("SYSTEM.LANGUAGE", a field of defaultdataset, "VALUESET." and a key).
    QString GetFieldValue(const QString& path, const TGenericDataSet* defaultdataset, bool& bfound) {
        return FHub->GetFieldValue(path, defaultdataset, bfound);
    }
    bool SetFieldValue(const QString& path, TGenericDataSet* defaultdataset, const QString& value) {
        return FHub->SetFieldValue(path, defaultdataset, value);
    }
    TCustomIniFile* UserIni() const { return FHub->UserIni(); }
    TCustomIniFile* ProgramIni() const { return FHub->ProgramIni(); }
    TCustomIniFile* UserSettings() { return FHub->UserSettings(); }
    TRoleConfig* RoleConfig() { return FHub->RoleConfig(); }
    TQV_FilterSet* FilterSet() { return FHub->FilterSet(); }
    // Event file name, modified flag, caption.
    const QString& ELoadedEventFileName() const { return FHub->ELoadedEventFileName(); }
    void SetLoadedEventFileName(const QString& name) { FHub->SetLoadedEventFileName(name); }
    QString EventFileName() const { return FHub->EventFileName(); }
    bool EModified() const { return FHub->EModified(); }
    void SetEModified(bool value) { FHub->SetEModified(value); }
    void UpdateCaption() { FHub->UpdateCaption(); }
    int CaptionUpdates() const { return FHub->CaptionUpdates(); }
    // Busy flags, rights, the current user.
    bool& FLoading;
    bool& FExtendedFormat;
    bool IsLoading() { return FHub->IsLoading(); }
    bool IsSyncing() { return FHub->IsSyncing(); }
    bool CheckAuthorization(const QString& right) { return FHub->CheckAuthorization(right); }
    TQV_User* CurrentUser() { return FHub->CurrentUser(); }
    // Listener lists.
    void AddListener(TQVListenerList list, QObject* listener) { FHub->AddListener(list, listener); }
    void RemoveListener(TQVListenerList list, QObject* listener) { FHub->RemoveListener(list, listener); }
    int ListenerCount(TQVListenerList list) const { return FHub->ListenerCount(list); }
    void NotifyGuestListChange(bool force) { FHub->NotifyGuestListChange(force); }
    void NotifySeatListChange(bool force) { FHub->NotifySeatListChange(force); }
    void NotifySeatListChange(qint32 param) { FHub->NotifySeatListChange(param != 0); }
    void NotifyListeners(TQVListenerList list, quint32 message) { FHub->NotifyListeners(list, message); }
    void BeginListUpdate() { FHub->BeginListUpdate(); }
    void EndListUpdate() { FHub->EndListUpdate(); }
    // Seat geometry.
    float GetSeatScaleFactor() const { return FHub->GetSeatScaleFactor(); }
    float GetSeatDistance() { return FHub->GetSeatDistance(); }
    void SystemSettingChanged(const QString& fieldname) { FHub->SystemSettingChanged(fieldname); }
    // Event files.
    virtual bool OpenEventFile(const QString& filename);
    bool SaveEventData(const QString& filename) { return FEventFiles->SaveEventData(filename); }
    bool NewEvent() { return FEventFiles->NewEvent(); }
    bool LoadEvent() { return FEventFiles->LoadEvent(); }
    bool SaveEventAs() { return FEventFiles->SaveEventAs(); }
    void AutoLoadFileEvent() { FEventFiles->AutoLoadFileEvent(); }
    QString DefaultEventFileName() const { return FEventFiles->DefaultEventFileName(); }
    void UpdateRecentFilesMenu() { FEventFiles->UpdateRecentFilesMenu(); }
    QMenu* RecentFilesMenu() const { return FEventFiles->RecentFilesMenu(); }
    TDropFilesTarget* DropTarget() const { return FEventFiles->DropTarget(); }
    void FormDropFiles(QObject* sender, const TDropFilesInfo& info) { FEventFiles->FormDropFiles(sender, info); }
    QTimer* AutoSaveTimer() const { return FEventFiles->AutoSaveTimer(); }
    void ArmAutoSave() { FEventFiles->ArmAutoSave(); }
    void DoAutoSave() { FEventFiles->DoAutoSave(); }
    // The server client and the defaulting rules the model uses.
    virtual IQVRESTClient* RESTClient() { return FRESTModule.get(); }
    virtual TQV_Defaulter* Defaulter() { return FHub->LoadedDefaulter(); }
    // The start-up's auto-load of the last server event (false without a server client).
    bool AutoLoadServerEvent();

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

    // ---- Start and close ----
    // The window rectangle read from the user settings and fitted to the work area.
    QRect InitialGeometry(const QRect& workarea) const;
    // The close query: asks to save a modified event; false keeps the window open. Online, the
    // server holds the event: it asks only about changes the server has not confirmed.
    bool CloseQuery();
    // The menu bar's selection colour ("Skin Settings", "DefaultBackgroundColor").
    const QColor& MenuSelectionColor() const { return FMenuSelectionColor; }
    TLogConsoleForm* LogConsole() const { return FLogConsole; }
    QAction* ExitAction() const { return FExitAction; }

    // ---- Actions, menus and toolbars ----
    // The window's action of that name, compared without regard to case; null when none.
    QAction* FindAction(const QString& name) const override;
    const QList<QAction*>& Actions() const;
    // For a command: the window's action of that name, which the command takes to connect its
    // handler (the one start-up made from the table of actions, or a new one).
    QAction* AddAction(const QString& name);
    // The language action of the code, made on first use.
    QAction* LanguageAction(const QString& code);
    // The menu definitions read at start-up (empty when "menus.xml" could not be read).
    TQV_MenuList* Menus() const { return FMenus.get(); }
    TQVActionImages& ActionImages() override { return *FActionImages; }
    QToolBar* MainToolBar() const { return FToolBar; }
    QMenu* LanguageMenu() const { return FLanguageMenu; }
    // Fills a popup menu from the definition with the id; an unknown id leaves it unchanged.
    void ConfigurePopupMenuFromDefinition(QMenu* popup, const QString& id,
                                          const QList<QAction*>* actions = nullptr) override;
    // Fills a toolbar from the definition with the id, with 24-px pictures for size 2.
    void ConfigureToolbarFromDefinition(QToolBar* toolbar, const QString& id,
                                        const QList<QAction*>* actions = nullptr) override;
    // Re-applies the current language to the actions, the menu bar and the language menu.
    void ApplyLanguage();
    // The update handler of an action, run by the update pass.
    void SetActionUpdate(QAction* action, std::function<void(QAction*)> handler) override;
    // Asks for an update pass once the program is idle again; several requests give one pass.
    void ScheduleActionUpdate() override;
    // Runs every action's update handler now.
    void UpdateActions() override;
    // The action table: the actions and their update pass.
    TQVActionTable* ActionTable() const { return FActionTable; }
    // ---- Docking of tool windows ----
    // The central page control; each docked window is a page.
    TQVPageControl* PageControl() const { return FPageControl; }
    TQVDockManager* Docking() const { return FDocking.get(); }
    // Whether the page control takes the window: a floating tool window other than the guest tree.
    bool PageControl1GetSiteInfo(const TDockableForm* form) const;
    // Docks the window as a page at the place of its kind; false when refused.
    bool PageControl1DockDrop(TDockableForm* form) override;
    // Takes the window's page out of the page control and lets it float.
    void UndockPage(TDockableForm* form);
    // Whether the left panel takes the window: only the guest tree and the table library.
    bool LeftDockSiteGetSiteInfo(const TDockableForm* form) const;
    // Docks the window into the left panel, opening the panel; false when refused.
    bool LeftDockSiteDockDrop(TDockableForm* form) override;
    // Drops dragged onto target: into target's panel when target is docked in the left panel
    // (whatever the panel would take itself), else floating over the area rect (screen).
    void DropOnDockableForm(TDockableForm* dragged, TDockableForm* target, const QRect& rect);
    // Opens the left panel at a third of the window's width, or collapses it when client is
    // its last visible window.
    void ShowDockPanel(bool visible, QWidget* client = nullptr);
    // The context menus of the page control's tabs: room pages, report pages, other pages.
    QMenu* RoomTabPopupMenu() const { return FRoomTabPopupMenu; }
    QMenu* ReportTabPopupMenu() const { return FReportTabPopupMenu; }
    QMenu* PageControlPopupMenu() const { return FPageControlPopupMenu; }
    // The context menu for the tab at index (null outside the tabs).
    QMenu* TabPopupMenu(int index) const;
    // The visible tool windows of the left panel.
    QList<TDockableForm*> LeftPanelForms() const;
    bool IsDockedAsPage(const QWidget* form) const override;
    void SetPageCaption(QWidget* form, const QString& text) override;
    QWidget* DialogParent() override;
    void ShowCardDesigner(const QString& layoutName) override;

    // How many update passes ran (tests count them).
    int ActionUpdates() const;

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
    // Guest imports (main_window_import.cpp).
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
    void AddTableView(TTableView* view) override;
    void RemoveTableView(TTableView* view) override;
    const QList<TTableView*>& TableViews() const { return FTableViews; }
    // Every pane refills its room selector, the last registered first.
    void UpdateRoomLists() override;
    // The pane for a room: the shared pane with "SYS_MULTIROOMVIEW", else a new one.
    IQVRoomView* GetTableView() override;
    bool EMultiRoomViews() const;
    // The view mode new panes take; SetViewMode switches every pane.
    TViewmode RoomViewMode() const override { return FRoomViewMode; }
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
    using TSaveAnswer = TQVSaveAnswer;
    // The "SAVE_CHANGES" question.
    virtual TSaveAnswer AskSaveChanges();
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
    void LoadStartupImages();
    void CreateMenus();
    void CreateActions();
    void BuildMainMenu();
    void BuildLanguageMenu();
    void LanguageChangeUpdate(QAction* action);
    void FormShow();
    void FormClose();
    void WriteWindowPosition();
    void ScheduleUpdateOnChanges();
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
    // The main window's guest commands, passed to the first guest list (main_window_trees.cpp).
    void CreateGuestTreeActions();
    void CreateGuestTreeWindows();
    void DestroyGuestTreeWindows();
    void ApplyGuestTreeLanguage();
    // The automatic seating of the guests' seat commands, with its progress window.
    void RunAutoSeating(const QList<QList<TQV_Group*>>& runs, const QList<TQV_Guest*>& guests);

    // The state of the hub the command files of this window still reach by its old names.
    std::unique_ptr<TCustomIniFile>& FUserIni;
    std::unique_ptr<TCustomIniFile>& FProgramIni;
    std::unique_ptr<TGenericDataSet>& FSystemData;
    std::unique_ptr<TGenericDataSet>& FLocalData;
    std::unique_ptr<TGenericDataSet>& FImportData;
    std::unique_ptr<TGenericDataSet>& FExportData;
    std::unique_ptr<TRoleConfig>& FRoleConfig;
    std::unique_ptr<TQV_Event>& FEvent;
    TQV_User*& FCurrentUser;
    QString& FLoadedEventFileName;
    bool& FSyncing;
    bool& FInImport;
    bool& FExiting;
    bool& FInListUpdate;
    // The event file service and the settings commands.
    std::unique_ptr<TQVEventFiles> FEventFiles;
    std::unique_ptr<TQVSettingsCommands> FSettingsCommands;
    std::unique_ptr<IQVSecretStore> FSecretStore;
    std::unique_ptr<TQVRESTModule> FRESTModule;
    // The text exporter, kept for the life of the program once made.
    std::shared_ptr<TQVGuestListExporter> FGuestListExporter;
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
    QAction* AddEntrySubmenu(const QString& name, std::function<QList<QAction*>(QAction* holder)> entries);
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

    std::unique_ptr<TQV_MenuList> FMenus;
    std::unique_ptr<TQVTicketingMode> FTicketing;
    std::unique_ptr<TQVActionImages> FActionImages;
    TQVActionTable* FActionTable = nullptr;
    std::unique_ptr<TQVDockManager> FDocking;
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
    friend class TQVTicketingMode;
};

// "Hall 1.2" is exported as "Hall 1.qvr": the text after the last dot gives way to ".qvr".
QString RoomExportFileName(const QString& roomname);

// The main window while it exists; null otherwise.
TQVMainForm* QVMainForm();

// Installs the data services of the window (or of a window of a derived class).
template <typename TForm, std::enable_if_t<std::is_base_of_v<TQVMainForm, TForm>, int> = 0>
void SetDataServices(TForm* form) {
    SetDataServices(form ? form->DataServices() : static_cast<IQVDataServices*>(nullptr));
}

} // namespace qv
