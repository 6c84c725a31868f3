#include "shell/window_services.h"

#include "controls/action_localization.h"
#include "controls/dock_controls.h"
#include "controls/dockable_form.h"
#include "controls/menus.h"
#include "controls/role_menu.h"
#include "eventdata/data_services.h"
#include "eventdata/role.h"
#include "foundation/image_helpers.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "foundation/paths.h"
#include "foundation/shell_services.h"
#include "shell/action_table.h"
#include "shell/dock_manager.h"
#include "shell/language_actions.h"
#include "shell/main_actions.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

#include <utility>

namespace qv {

TQVWindowServices::TQVWindowServices(QWidget* window, IQVShellServices* shell,
                                     IQVDataServices* data, TQVWindowServiceHooks hooks)
    : FWindow(window), FShell(shell), FData(data), FHooks(std::move(hooks)) {}

TQVWindowServices::~TQVWindowServices() = default;

// ---- Start-up ------------------------------------------------------------------------------

void TQVWindowServices::CreateActionTable() {
    // A missing or damaged "menus.xml" leaves the menus empty; the program still starts.
    const QString menusFile = GetConfigFilePath(QStringLiteral("menus.xml"));
    try {
        FMenus = std::make_unique<TQV_MenuList>(menusFile);
    } catch (const EInOutError& e) {
        FMenus = std::make_unique<TQV_MenuList>();
        const QString id = QStringLiteral("MENUS_FILE_UNREADABLE");
        TQVLogger::Log(FormatText(LocalizeTextLF(QStringLiteral("LOG_MESSAGES"), id, id),
                                  {QDir::toNativeSeparators(menusFile), e.Message()}));
    }
    FActionImages = std::make_unique<TQVActionImages>();
    FActionTable = new TQVActionTable(FWindow);
    FLanguageActions = std::make_unique<TQVLanguageActions>(*FActionTable, FWindow, [this](const QString& code) {
        if (FHooks.SwitchLanguage)
            FHooks.SwitchLanguage(code);
        else
            SetLanguage(code);
    });
}

void TQVWindowServices::AttachDocking(std::unique_ptr<TQVDockManager> docking) {
    FDocking = std::move(docking);
    // The action states follow the model and the selections; what the windows change they
    // report through ScheduleActionUpdate. Here: the current page and the window that has the
    // focus, which decide what the commands act on.
    // The table receives them: it is a complete object until its own end, whereas the window
    // is no longer one while its widgets go.
    if (TQVPageControl* pages = PageControl())
        QObject::connect(pages, &QTabWidget::currentChanged, FActionTable,
                         &TQVActionTable::ScheduleActionUpdate);
    QObject::connect(qApp, &QApplication::focusChanged, FActionTable,
                     &TQVActionTable::ScheduleActionUpdate);
}

// ---- Actions -------------------------------------------------------------------------------

const QList<QAction*>& TQVWindowServices::Actions() const {
    return FActionTable->Actions();
}

QAction* TQVWindowServices::AddAction(const QString& name) {
    return FActionTable->AddAction(name);
}

int TQVWindowServices::ActionUpdates() const {
    return FActionTable ? FActionTable->ActionUpdates() : 0;
}

QAction* TQVWindowServices::LanguageAction(const QString& code) {
    return FLanguageActions ? FLanguageActions->Action(code) : nullptr;
}

QAction* TQVWindowServices::AddEntrySubmenu(const QString& name,
                                            std::function<QList<QAction*>(QAction*)> entries) {
    QAction* holder = AddAction(name);
    TakeMainAction(holder);
    auto* menu = new QMenu(FWindow);
    menu->setObjectName(name + QStringLiteral("_MENU"));
    holder->setMenu(menu);
    SetActionUpdate(holder, [menu, entries = std::move(entries)](QAction* a) {
        const QList<QAction*> list = entries(a);
        // Without entries the submenu keeps its old ones; the holder is off.
        a->setEnabled(!list.isEmpty());
        if (!list.isEmpty() && menu->actions() != list) {
            menu->clear();
            menu->addActions(list);
        }
    });
    return holder;
}

QAction* TQVWindowServices::FindAction(const QString& name) const {
    return FActionTable ? FActionTable->FindAction(name) : nullptr;
}

void TQVWindowServices::SetActionUpdate(QAction* action, std::function<void(QAction*)> handler) {
    FActionTable->SetActionUpdate(action, std::move(handler));
}

void TQVWindowServices::ScheduleActionUpdate() {
    if (FActionTable) FActionTable->ScheduleActionUpdate();
}

void TQVWindowServices::UpdateActions() {
    FActionTable->UpdateActions();
}

// ---- Menus and toolbars --------------------------------------------------------------------

void TQVWindowServices::BuildMenuBar(QMenuBar* bar, const QString& id) {
    ClearMenuBar(bar);
    if (TQV_MenuItem* root = FMenus->GetItemById(id))
        root->CreateActionClients(bar, [this](const QString& name) { return FindAction(name); });
    // A menu shows its commands as they are when it opens (text typed a moment ago included).
    for (QAction* top : bar->actions())
        if (QMenu* menu = top->menu()) QObject::connect(menu, &QMenu::aboutToShow, FWindow, [this] { UpdateActions(); });
}

void TQVWindowServices::ConfigurePopupMenuFromDefinition(QMenu* popup, const QString& id,
                                                         const QList<QAction*>* actions) {
    TQV_MenuItem* root = FMenus ? FMenus->GetItemById(id) : nullptr;
    if (!root) return;
    const TQVActionFinder find = [this](const QString& name) { return FindAction(name); };
    root->ConfigurePopupMenu(actions, popup, find, [this, find](QMenu* menu, bool deep) {
        FillSeatRoleMenu(menu, FData ? FData->RoleConfig() : nullptr, deep, find);
        menu->setProperty("qvRoleStamp", RoleChangeStamp());
        // A room view's role submenu is built again when a role changed since it was built,
        // and shows the context seat's role as it opens.
        if (deep)
            QObject::connect(menu, &QMenu::aboutToShow, FWindow, [this, menu, find] {
                if (menu->property("qvRoleStamp").toULongLong() != RoleChangeStamp()) {
                    menu->clear();
                    FillSeatRoleMenu(menu, FData ? FData->RoleConfig() : nullptr, true, find);
                    menu->setProperty("qvRoleStamp", RoleChangeStamp());
                }
                if (FHooks.MarkSeatRoleMenu) FHooks.MarkSeatRoleMenu(menu);
            });
    });
}

void TQVWindowServices::ConfigureToolbarFromDefinition(QToolBar* toolbar, const QString& id,
                                                       const QList<QAction*>* actions) {
    TQV_MenuItem* root = FMenus ? FMenus->GetItemById(id) : nullptr;
    if (!root) return;
    SetToolbarImageSize(toolbar, root->Size());
    const TQVActionFinder find = [this](const QString& name) { return FindAction(name); };
    root->ConfigureToolbar(actions, toolbar, find, [this, find](QMenu* menu, bool deep) {
        FillSeatRoleMenu(menu, FData ? FData->RoleConfig() : nullptr, deep, find);
    });
}

// ---- Docking (the dock manager) -------------------------------------------------------------

TQVPageControl* TQVWindowServices::PageControl() const {
    return FDocking ? FDocking->PageControl() : nullptr;
}

bool TQVWindowServices::PageControl1GetSiteInfo(const TDockableForm* form) const {
    return FDocking && FDocking->PageControl1GetSiteInfo(form);
}

bool TQVWindowServices::PageControl1DockDrop(TDockableForm* form) {
    return FDocking && FDocking->PageControl1DockDrop(form);
}

void TQVWindowServices::UndockPage(TDockableForm* form) {
    if (FDocking) FDocking->UndockPage(form);
}

bool TQVWindowServices::LeftDockSiteGetSiteInfo(const TDockableForm* form) const {
    return FDocking && FDocking->LeftDockSiteGetSiteInfo(form);
}

bool TQVWindowServices::LeftDockSiteDockDrop(TDockableForm* form) {
    return FDocking && FDocking->LeftDockSiteDockDrop(form);
}

void TQVWindowServices::DropOnDockableForm(TDockableForm* dragged, TDockableForm* target,
                                           const QRect& rect) {
    if (FDocking) FDocking->DropOnDockableForm(dragged, target, rect);
}

QList<TDockableForm*> TQVWindowServices::LeftPanelForms() const {
    return FDocking ? FDocking->LeftPanelForms() : QList<TDockableForm*>();
}

void TQVWindowServices::ShowDockPanel(bool visible, QWidget* client) {
    if (FDocking) FDocking->ShowDockPanel(visible, client);
}

bool TQVWindowServices::IsDockedAsPage(const QWidget* form) const {
    return FDocking && FDocking->IsDockedAsPage(form);
}

void TQVWindowServices::SetPageCaption(QWidget* form, const QString& text) {
    if (FDocking) FDocking->SetPageCaption(form, text);
}

QList<QImage> TQVWindowServices::DBDragImages() {
    if (FDBDragImages.isEmpty()) {
        constexpr int size = 32;
        const QImage strip = LoadImageAsBitmap(GetImagePath(QStringLiteral("dbdrag.png"), QStringLiteral("system")));
        for (int x = 0; x + size <= strip.width() && strip.height() >= size; x += size)
            FDBDragImages.append(strip.copy(x, 0, size, size));
    }
    return FDBDragImages;
}

void TQVWindowServices::ShowStatusText(const QString& text) {
    auto* window = qobject_cast<QMainWindow*>(FWindow);
    if (!window) return;
    // A line of the status bar's own, not a passing message: the menu that started the command,
    // and every menu entry the mouse passes, show their tips over it and clear them again.
    QStatusBar* bar = window->statusBar();
    auto* line = bar->findChild<QLabel*>(QStringLiteral("StatusText"), Qt::FindDirectChildrenOnly);
    // An empty text clears the line (the event or the result it spoke of went); a flow that
    // gathers its results keeps them.
    if ((!line || FStatusGathering > 0) && text.isEmpty()) return;
    if (!line) {
        line = new QLabel(bar);
        line->setObjectName(QStringLiteral("StatusText"));
        line->setTextFormat(Qt::PlainText);
        bar->addWidget(line, 1);
        // Made while a passing message shows, the bar hides the line under it for good: it is to
        // come up when the message goes, as the bar's own lines do.
        if (line->isHidden()) line->setAttribute(Qt::WA_WState_ExplicitShowHide, false);
    }
    // A flow of many results shows all of them, each once, in the order they came.
    if (FStatusGathering > 0 && !text.isEmpty()) {
        if (!FGatheredStatus.contains(text)) FGatheredStatus.append(text);
        line->setText(FGatheredStatus.join(QStringLiteral("  \u00b7  ")));
        line->setToolTip(FGatheredStatus.join(u'\n'));
        return;
    }
    line->setText(text);
    line->setToolTip(text);
}

void TQVWindowServices::BeginStatusGathering() {
    if (FStatusGathering++ == 0) FGatheredStatus.clear();
}

QStringList TQVWindowServices::EndStatusGathering() {
    if (FStatusGathering == 0 || --FStatusGathering > 0) return {};
    return std::exchange(FGatheredStatus, {});
}

void TQVWindowServices::ShowCardDesigner(const QString& layoutName) {
    if (FHooks.ShowCardDesigner) FHooks.ShowCardDesigner(layoutName);
}

// ---- Settings and data, room views: handed on ------------------------------------------------

TCustomIniFile* TQVWindowServices::UserIni() const {
    return FShell ? FShell->UserSettings() : nullptr;
}

TCustomIniFile* TQVWindowServices::ProgramIni() const {
    return FShell ? FShell->ProgramConfig() : nullptr;
}

TGenericDataSet* TQVWindowServices::SystemData() const {
    return FData ? FData->GetDataSetByName(QStringLiteral("SYSTEM")) : nullptr;
}

TQV_Event* TQVWindowServices::EventData() const {
    return FData ? FData->CurrentEvent() : nullptr;
}

bool TQVWindowServices::IsLoading() {
    return FData && FData->IsLoading();
}

float TQVWindowServices::GetSeatScaleFactor() const {
    return FHooks.SeatScaleFactor ? FHooks.SeatScaleFactor() : 1.0f;
}

TQV_FilterSet* TQVWindowServices::FilterSet() {
    return FHooks.FilterSet ? FHooks.FilterSet() : nullptr;
}

void TQVWindowServices::AddListener(TQVListenerList list, QObject* listener) {
    if (FHooks.AddListener) FHooks.AddListener(list, listener);
}

void TQVWindowServices::RemoveListener(TQVListenerList list, QObject* listener) {
    if (FHooks.RemoveListener) FHooks.RemoveListener(list, listener);
}

void TQVWindowServices::NotifyGuestListChange(bool force) {
    if (FHooks.NotifyGuestListChange) FHooks.NotifyGuestListChange(force);
}

void TQVWindowServices::NotifySeatListChange(bool force) {
    if (FHooks.NotifySeatListChange) FHooks.NotifySeatListChange(force);
}

void TQVWindowServices::BeginListUpdate() {
    if (FHooks.BeginListUpdate) FHooks.BeginListUpdate();
}

void TQVWindowServices::EndListUpdate() {
    if (FHooks.EndListUpdate) FHooks.EndListUpdate();
}

void TQVWindowServices::AddTableView(TTableView* view) {
    if (FHooks.AddTableView) FHooks.AddTableView(view);
}

void TQVWindowServices::RemoveTableView(TTableView* view) {
    if (FHooks.RemoveTableView) FHooks.RemoveTableView(view);
}

void TQVWindowServices::UpdateRoomLists() {
    if (FHooks.UpdateRoomLists) FHooks.UpdateRoomLists();
}

TViewmode TQVWindowServices::RoomViewMode() const {
    return FHooks.RoomViewMode ? FHooks.RoomViewMode() : vmGuestMode;
}

} // namespace qv
