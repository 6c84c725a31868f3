#pragma once

// The program's main window: it keeps the widgets (menu bar, toolbar, page control, left panel,
// log console), lays them out, and composes the services and command groups that do the work:
// the event hub (settings files, data sets, the event, listeners), the event files, the window
// services (actions, menus, docking), the guest windows, the room panes and report viewers, the
// server host, and one class per group of commands. It hands each the few services it needs and
// wires the hooks between them; none of them knows the window. The public members below that
// forward to a service are kept for the tests that drive the whole window.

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
#include <QEvent>
#include <QMainWindow>
#include <QList>
#include <QPointer>

#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

class QCloseEvent;
class QImage;
class QMenu;
class QPrinter;
class QTimer;
class QToolBar;
class QShowEvent;

namespace qv {

class TCustomIniFile;
class TQVActionTable;
class TQVExportCommands;
class TDockableForm;
class TQVDatabaseCommands;
class TQVPageControl;
class TQVPictureCommands;
class TQVCardDesignerCommands;
class TQVTicketingMode;
class TGenericDataSet;
class TGPImageList2;
class TGroupStateImageList;
class TLogConsoleForm;
class TQVFolderPicker;
class TQVDialogPrompts;
class TQV_Event;
class TQV_Guest;
class TQV_Role;
class TRoleConfig;
class TDropFilesTarget;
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
class TQVMainLayout;
class TQVSettingsCommands;

class TQVMainForm : public QMainWindow {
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
    IQVPlanShell* PlanShellService() { return FGuestWindows.get(); }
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
    bool IsImporting() { return FHub->IsImporting(); }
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
    virtual IQVRESTClient* RESTClient() { return RESTModule(); }
    virtual TQV_Defaulter* Defaulter() { return FHub->LoadedDefaulter(); }

    // ---- TQVServerHost, TQVServerCommands, TQVImportCommands ----
    TQVRESTModule* RESTModule() const { return FServerHost ? FServerHost->RESTModule() : nullptr; }
    IQVSecretStore* SecretStore() { return FServerHost->SecretStore(); }
    bool OpenServerEvent(QUuid guid, bool force) { return FServerCommands->OpenServerEvent(guid, force); }
    bool AutoLoadServerEvent() { return FServerCommands->AutoLoadServerEvent(); }
    void ServerPollTick() { FServerHost->PollTick(); }
    void LoadImportSettings() { FImportCommands->LoadImportSettings(); }
    void LoadGroupImportSettings() { FImportCommands->LoadGroupImportSettings(); }
    void SaveImportSettings() { FImportCommands->SaveImportSettings(); }
    void SaveGroupImportSettings() { FImportCommands->SaveGroupImportSettings(); }
    void ImportGuestLines(const QStringList& lines, const QString& filename) {
        FImportCommands->ImportGuestLines(lines, filename);
    }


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

    // The signed-in server user (the server host tells it).
    void SetCurrentUser(TQV_User* user) { FHub->SetCurrentUser(user); }

    // ---- Room panes, room commands, report viewers, report commands (TQVRoomPanes,
    // TQVRoomCommands, TQVReportViews, TQVReportCommands) ----
    void AddTableView(TTableView* view) { if (FRoomPanes) FRoomPanes->AddTableView(view); }
    void RemoveTableView(TTableView* view) { if (FRoomPanes) FRoomPanes->RemoveTableView(view); }
    void UpdateRoomLists() { if (FRoomPanes) FRoomPanes->UpdateRoomLists(); }
    TViewmode RoomViewMode() const { return FRoomPanes ? FRoomPanes->RoomViewMode() : vmGuestMode; }
    const QList<TTableView*>& TableViews() const { return FRoomPanes->TableViews(); }
    void SetViewMode(TViewmode mode) { FRoomPanes->SetViewMode(mode); }
    // The rooms of the event just opened get their panes; its reports' viewers in sight run.
    void ShowEventRooms() {
        FRoomPanes->ShowEventRooms();
        RunShownReports();
    }
    void RunShownReports();
    void ResetRoomFilter() { FRoomPanes->ResetRoomFilter(); }
    void ApplyRoomFilter() { FRoomPanes->ApplyRoomFilter(); }
    QTimer* BlinkTimer() const { return FRoomPanes->BlinkTimer(); }
    QImage RenderObjectBitmap(const QString& id) const { return FRoomPanes->RenderObjectBitmap(id); }
    bool ExportRoomToFile(TRoom* room) { return FRoomCommands->ExportRoomToFile(room); }
    bool IsPrinting() const { return FRoomCommands->IsPrinting(); }
    void SetPrinting(bool value) { FRoomCommands->SetPrinting(value); }
    QPrinter* Printer() { return FRoomCommands->Printer(); }
    TTmfViewer* FrontReportViewer() const { return FReportViews->FrontReportViewer(); }
    const QList<TTmfViewer*>& ReportViews() const { return FReportViews->ReportViews(); }
    bool ImportReportFile(const QString& file) { return FReportCommands->ImportReportFile(file); }

    // ---- Guest windows and their commands (TQVGuestWindows, TQVGuestCommands, TQVFindCommands)
    TQVGuestWindows* GuestWindows() const { return FGuestWindows.get(); }
    // Null once the window has let go of its guest windows.
    TFormGuestTree* GuestTreeForm() const {
        return FGuestWindows ? FGuestWindows->GuestTreeForm() : nullptr;
    }
    TFormGuestTree2* GuestTreeForm2() const {
        return FGuestWindows ? FGuestWindows->GuestTreeForm2() : nullptr;
    }
    TFormSeatTree* SeatTreeForm() const {
        return FGuestWindows ? FGuestWindows->SeatTreeForm() : nullptr;
    }
    TFormRelationMatrix* RelationMatrixForm() const {
        return FGuestWindows ? FGuestWindows->RelationMatrixForm() : nullptr;
    }
    TGuestForm1* GuestForm() const { return FGuestWindows ? FGuestWindows->GuestForm() : nullptr; }
    TQuickEntryForm* QuickEntryForm() const {
        return FGuestWindows ? FGuestWindows->QuickEntryForm() : nullptr;
    }
    bool UpdateQuickEntryGuest(TQV_Guest* guest) {
        return FGuestWindows->UpdateQuickEntryGuest(guest);
    }
    QImage LoadImage(const QString& name, const QString& subfolder) {
        return FGuestWindows->LoadImage(name, subfolder);
    }
    void DoFindGuestSeat(TQV_Guest* guest) { FFindCommands->DoFindGuestSeat(guest); }
    void DestroyRole(TQV_Role* role) { FGuestCommands->DestroyRole(role); }

    // ---- The room view of a context menu (for the room and seat commands) ----
    // The room view whose context menu opened last.
    TTableView* ContextTableView() const;

    // The ticketing mode and its ticket window.
    TQVTicketingMode* Ticketing() const { return FTicketing.get(); }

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
    virtual QString ChooseRoomFile(bool save, const QString& folder, const QString& proposed) {
        return FRoomCommands->ChooseRoomFileDialog(save, folder, proposed);
    }
    // Loads an event file as a template for a new event; false when it did not load.
    virtual bool LoadTemplateEvent(const QString& filename);
    // The Open dialog of File > Import Guests > From an Address Database.
    virtual QString ChoosePersonListFile(const QString& folder, const QString& filter) {
        return FImportCommands->AskPersonListFile(folder, filter);
    }
    // The Open or Save dialog of the exchange file of the registration system.
    virtual QString ChooseExchangeFile(bool save, const QString& filter) {
        return FImportCommands->AskExchangeFile(save, filter);
    }
    // The Open dialog of File > Import Guests > From a Text File.
    virtual QString ChooseImportFile(const QString& filter) { return FImportCommands->AskImportFile(filter); }

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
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
    void CreateEventFileActions();

    // The event file service and the settings commands.
    std::unique_ptr<TQVEventFiles> FEventFiles;
    std::unique_ptr<TQVSettingsCommands> FSettingsCommands;
    std::unique_ptr<TQVServerHost> FServerHost;
    std::unique_ptr<TQVServerCommands> FServerCommands;
    std::unique_ptr<TQVExportCommands> FExportCommands;
    std::unique_ptr<TQVImportCommands> FImportCommands;
    // The guest windows (the plan shell) and their commands.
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

    // The settings and about commands (TQVSettingsCommands).
    void CreateSettingsActions();
    // A main-menu submenu of one entry per object; entries() gives them at each update pass
    // (none: the holder is off and keeps its old entries).
    QAction* AddEntrySubmenu(const QString& name, std::function<QList<QAction*>(QAction* holder)> entries) {
        return FWindowServices->AddEntrySubmenu(name, std::move(entries));
    }
    // The room panes, room commands and report viewers for the window's other parts.
    void DetachRoomPanes() { FRoomPanes->DetachRoomPanes(); }
    void LocalizeRoomPanes() { FRoomPanes->LocalizeRoomPanes(); }
    void LocalizeReportViewers() { FReportViews->LocalizeReportViewers(); }
    void StartBlinking() { FRoomPanes->StartBlinking(); }
    void CreateZoomActions() { FRoomCommands->CreateZoomActions(); }
    // Made with the action table; the panes and viewers go before the event, in the destructor.
    void CreateRoomAndReportServices();
    std::unique_ptr<TQVRoomPanes> FRoomPanes;
    std::unique_ptr<TQVReportViews> FReportViews;
    std::unique_ptr<TQVRoomCommands> FRoomCommands;
    std::unique_ptr<TQVReportCommands> FReportCommands;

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
