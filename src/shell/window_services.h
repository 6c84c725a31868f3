#pragma once

// The shell's services to its windows: the action table and its update pass, the menus and
// toolbars built from the menu definitions, the language actions, the docking of tool windows,
// the captions of pages and the parent of dialogs. What a window asks of the settings, the
// event's data or the room views goes on to the services that keep them.

#include "shell/window_shell.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QMenuBar;
class QRect;

namespace qv {

class IQVDataServices;
class IQVShellServices;
class TQVActionTable;
class TQVDockManager;
class TQVLanguageActions;
class TQVPageControl;
class TQV_MenuList;

// What the window services hand on to the services that own it: the event's listener lists,
// list notifications, filters and seat scale; the room views' registry; the seat-role marks
// and the card designer of the commands; and the language change of the whole window. A hook
// left empty answers with nothing (null, no effect, the default view mode, the scale 1).
struct TQVWindowServiceHooks {
    std::function<float()> SeatScaleFactor;
    std::function<TQV_FilterSet*()> FilterSet;
    std::function<void(TQVListenerList, QObject*)> AddListener;
    std::function<void(TQVListenerList, QObject*)> RemoveListener;
    std::function<void(bool)> NotifyGuestListChange;
    std::function<void(bool)> NotifySeatListChange;
    std::function<void()> BeginListUpdate;
    std::function<void()> EndListUpdate;

    std::function<void(TTableView*)> AddTableView;
    std::function<void(TTableView*)> RemoveTableView;
    std::function<void()> UpdateRoomLists;
    std::function<TViewmode()> RoomViewMode;

    // Checks the context seat's role in a seat-role submenu as it opens.
    std::function<void(QMenu*)> MarkSeatRoleMenu;
    std::function<void(const QString&)> ShowCardDesigner;
    // A language action was chosen: the window switches to its language.
    std::function<void(const QString& code)> SwitchLanguage;
    // The window's SettleEdits.
    std::function<bool()> SettleEdits;
};

class TQVWindowServices : public IQVWindowShell {
public:
    // window: the main window, the parent of the actions, menus and dialogs. shell and data
    // answer for the settings files, the data sets and the loading flag.
    TQVWindowServices(QWidget* window, IQVShellServices* shell, IQVDataServices* data,
                      TQVWindowServiceHooks hooks);
    ~TQVWindowServices() override;
    TQVWindowServices(const TQVWindowServices&) = delete;
    TQVWindowServices& operator=(const TQVWindowServices&) = delete;

    // ---- Start-up ----
    // Reads the menu definitions ("menus.xml"; a file that cannot be read is logged and leaves
    // them empty) and makes the action pictures and the action table.
    void CreateActionTable();
    // Takes the docking of the window's pages; a change of page or of the focus asks for an
    // update pass from then on.
    void AttachDocking(std::unique_ptr<TQVDockManager> docking);

    // ---- Actions ----
    TQVActionTable* ActionTable() const { return FActionTable; }
    const QList<QAction*>& Actions() const;
    // For a command: the action of that name (the one start-up made, or a new one).
    QAction* AddAction(const QString& name);
    // How many update passes ran.
    int ActionUpdates() const;
    // The language action of the code, made on first use.
    QAction* LanguageAction(const QString& code);
    // A main-menu submenu of one entry per object; entries() gives them at each update pass
    // (none: the holder is off and keeps its old entries).
    QAction* AddEntrySubmenu(const QString& name, std::function<QList<QAction*>(QAction* holder)> entries);

    // ---- Menus ----
    // The menu definitions (empty when "menus.xml" could not be read).
    TQV_MenuList* Menus() const { return FMenus.get(); }
    // Fills the menu bar from the definition with the id.
    void BuildMenuBar(QMenuBar* bar, const QString& id);

    // ---- Docking ----
    TQVDockManager* Docking() const { return FDocking.get(); }
    // The central page control; null before the docking is attached.
    TQVPageControl* PageControl() const;
    // Whether the page control takes the window: a floating tool window other than the guest tree.
    bool PageControl1GetSiteInfo(const TDockableForm* form) const;
    // Takes the window's page out of the page control and lets it float.
    void UndockPage(TDockableForm* form);
    // Whether the left panel takes the window: only the guest tree and the table library.
    bool LeftDockSiteGetSiteInfo(const TDockableForm* form) const;
    // Drops dragged onto target: into target's panel when target is docked in the left panel
    // (whatever the panel would take itself), else floating over the area rect (screen).
    void DropOnDockableForm(TDockableForm* dragged, TDockableForm* target, const QRect& rect);
    // Opens the left panel at a third of the window's width, or collapses it when client is
    // its last visible window.
    void ShowDockPanel(bool visible, QWidget* client = nullptr);
    // The visible tool windows of the left panel.
    QList<TDockableForm*> LeftPanelForms() const;

    // ---- IQVWindowShell ----
    TCustomIniFile* UserIni() const override;
    TCustomIniFile* ProgramIni() const override;
    TGenericDataSet* SystemData() const override;
    TQV_Event* EventData() const override;
    bool IsLoading() override;
    float GetSeatScaleFactor() const override;
    TQV_FilterSet* FilterSet() override;
    void AddListener(TQVListenerList list, QObject* listener) override;
    void RemoveListener(TQVListenerList list, QObject* listener) override;
    void NotifyGuestListChange(bool force) override;
    void NotifySeatListChange(bool force) override;
    void BeginListUpdate() override;
    void EndListUpdate() override;
    QAction* FindAction(const QString& name) const override;
    TQVActionImages& ActionImages() override { return *FActionImages; }
    void SetActionUpdate(QAction* action, std::function<void(QAction*)> handler) override;
    void ScheduleActionUpdate() override;
    void UpdateActions() override;
    void ConfigurePopupMenuFromDefinition(QMenu* popup, const QString& id,
                                          const QList<QAction*>* actions = nullptr) override;
    // With 24-px pictures for size 2.
    void ConfigureToolbarFromDefinition(QToolBar* toolbar, const QString& id,
                                        const QList<QAction*>* actions = nullptr) override;
    void AddTableView(TTableView* view) override;
    void RemoveTableView(TTableView* view) override;
    void UpdateRoomLists() override;
    TViewmode RoomViewMode() const override;
    bool PageControl1DockDrop(TDockableForm* form) override;
    bool LeftDockSiteDockDrop(TDockableForm* form) override;
    bool IsDockedAsPage(const QWidget* form) const override;
    void SetPageCaption(QWidget* form, const QString& text) override;
    QWidget* DialogParent() override { return FWindow; }
    void ShowStatusText(const QString& text) override;
    void BeginStatusGathering() override;
    QStringList EndStatusGathering() override;
    void ShowCardDesigner(const QString& layoutName) override;
    bool SettleEdits() override { return !FHooks.SettleEdits || FHooks.SettleEdits(); }
    QList<QImage> DBDragImages() override;

private:
    QWidget* FWindow;
    IQVShellServices* FShell;
    IQVDataServices* FData;
    TQVWindowServiceHooks FHooks;
    std::unique_ptr<TQV_MenuList> FMenus;
    std::unique_ptr<TQVActionImages> FActionImages;
    // "dbdrag.png" cut into its pictures, read on first use.
    QList<QImage> FDBDragImages;
    // See BeginStatusGathering: the depth of the flows, and the texts they showed.
    int FStatusGathering = 0;
    QStringList FGatheredStatus;
    // Owned by the window, so that the actions' shortcuts work there.
    TQVActionTable* FActionTable = nullptr;
    std::unique_ptr<TQVLanguageActions> FLanguageActions;
    std::unique_ptr<TQVDockManager> FDocking;
};

} // namespace qv
