// The main window's actions, menus and toolbars (served by its action table) and the docking
// of its tool windows (served by its dock manager).

#include "shell/main_window.h"
#include "shell/ticketing_mode.h"

#include "cards/card_objects.h"
#include "cards/card_store.h"
#include "cards/ui/card_designer.h"
#include "controls/action_command.h"
#include "controls/action_localization.h"
#include "controls/dock_controls.h"
#include "controls/dockable_form.h"
#include "exchange/ui/db_explorer.h"
#include "controls/menus.h"
#include "controls/role_menu.h"
#include "eventdata/role.h"
#include "foundation/localization.h"
#include "plan/label_fields.h"
#include "shell/action_table.h"
#include "shell/database_commands.h"
#include "shell/export_commands.h"
#include "shell/card_designer_commands.h"
#include "shell/picture_commands.h"
#include "shell/dock_manager.h"
#include "shell/language_actions.h"
#include "shell/main_actions.h"
#include "shell/main_window_layout.h"
#include "dialogs/log_console.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QToolBar>

namespace qv {

void TQVMainForm::ScheduleUpdateOnChanges() {
    // The action states follow the model and the selections; what the windows change they
    // report through ScheduleActionUpdate. Here: the current page and the window that has the
    // focus, which decide what the commands act on.
    // The table receives them: it is a complete object until its own end, whereas the window
    // is no longer one while its widgets go.
    connect(FPageControl, &QTabWidget::currentChanged, FActionTable, &TQVActionTable::ScheduleActionUpdate);
    connect(qApp, &QApplication::focusChanged, FActionTable, &TQVActionTable::ScheduleActionUpdate);
}

QMenu* TQVMainForm::TabPopupMenu(int index) const {
    if (index < 0 || index >= FPageControl->count()) return nullptr;
    const auto* page = qobject_cast<const TDockableForm*>(FPageControl->widget(index));
    const TDockKind kind = page ? page->Kind() : TDockKind::Other;
    if (kind == TDockKind::RoomView) return FRoomTabPopupMenu;
    if (kind == TDockKind::ReportView) return FReportTabPopupMenu;
    return FPageControlPopupMenu;
}

// ---- Docking (the dock manager) -------------------------------------------------------------

bool TQVMainForm::PageControl1GetSiteInfo(const TDockableForm* form) const {
    return FDocking && FDocking->PageControl1GetSiteInfo(form);
}

bool TQVMainForm::PageControl1DockDrop(TDockableForm* form) {
    return FDocking && FDocking->PageControl1DockDrop(form);
}

void TQVMainForm::UndockPage(TDockableForm* form) {
    if (FDocking) FDocking->UndockPage(form);
}

bool TQVMainForm::LeftDockSiteGetSiteInfo(const TDockableForm* form) const {
    return FDocking && FDocking->LeftDockSiteGetSiteInfo(form);
}

bool TQVMainForm::LeftDockSiteDockDrop(TDockableForm* form) {
    return FDocking && FDocking->LeftDockSiteDockDrop(form);
}

void TQVMainForm::DropOnDockableForm(TDockableForm* dragged, TDockableForm* target, const QRect& rect) {
    if (FDocking) FDocking->DropOnDockableForm(dragged, target, rect);
}

QList<TDockableForm*> TQVMainForm::LeftPanelForms() const {
    return FDocking ? FDocking->LeftPanelForms() : QList<TDockableForm*>();
}

void TQVMainForm::ShowDockPanel(bool visible, QWidget* client) {
    if (FDocking) FDocking->ShowDockPanel(visible, client);
}

bool TQVMainForm::IsDockedAsPage(const QWidget* form) const {
    return FDocking && FDocking->IsDockedAsPage(form);
}

void TQVMainForm::SetPageCaption(QWidget* form, const QString& text) {
    if (FDocking) FDocking->SetPageCaption(form, text);
}

QWidget* TQVMainForm::DialogParent() {
    return this;
}

// ---- Actions (the action table) -------------------------------------------------------------

QAction* TQVMainForm::AddAction(const QString& name) {
    return FActionTable->AddAction(name);
}

const QList<QAction*>& TQVMainForm::Actions() const {
    return FActionTable->Actions();
}

int TQVMainForm::ActionUpdates() const {
    return FActionTable ? FActionTable->ActionUpdates() : 0;
}

void TQVMainForm::CreateActions() {
    FExitAction = AddAction(QStringLiteral("EXIT_ACTION"));
    FExitAction->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    connect(FExitAction, &QAction::triggered, this, &QWidget::close);
    FActionTable->Append(FLogConsole->ToggleAction());
    // The language submenu's own item; its menu lists the language actions.
    QAction* language = AddAction(QStringLiteral("LANGUAGE"));
    FLanguageMenu = new QMenu(this);
    FLanguageMenu->setObjectName(QStringLiteral("LanguageMenu"));
    language->setMenu(FLanguageMenu);
    SetActionUpdate(language, [](QAction* a) { a->setEnabled(true); });
    connect(FLanguageMenu, &QMenu::aboutToShow, this, &TQVMainForm::UpdateActions);
    CreateEventFileActions();
    FServerCommands = std::make_unique<TQVServerCommands>(
        *FServerHost, *this, *this, *this, *FActionTable,
        TQVServerEventHooks{[this](std::unique_ptr<TQV_Event> event) {
                                std::swap(FEvent, event);
                                return event;
                            },
                            [this] { DetachRoomPanes(); }, [this] { ShowEventRooms(); },
                            [this](const QString& name) { SetLoadedEventFileName(name); },
                            [this](bool extended) { FExtendedFormat = extended; }, [this] { ArmAutoSave(); },
                            [this] { UpdateCaption(); }},
        this);
    FExportCommands = std::make_unique<TQVExportCommands>(*this, *FActionTable);
    FImportCommands = std::make_unique<TQVImportCommands>(
        *this, *this, *this, *FActionTable,
        TQVImportHooks{[this](const QString& filter) { return ChooseImportFile(filter); },
                       [this](bool save, const QString& filter) { return ChooseExchangeFile(save, filter); },
                       [this](const QString& folder, const QString& filter) {
                           return ChoosePersonListFile(folder, filter);
                       }},
        this);
    FDatabaseCommands = std::make_unique<TQVDatabaseCommands>(
        *this, *FServerHost, *FActionTable,
        TQVToolWindowHooks{[this](TDockableForm* form, bool show) { ShowToolWindow(form, show); },
                           [this](const TDockableForm* form) { return ToolWindowOpen(form); }});
    FGuestCommands = std::make_unique<TQVGuestCommands>(
        *FActionTable, *this, *this, *FGuestWindows,
        TQVGuestCommands::THooks{
            [this] { return FTicketing.get(); },
            [this] { return ContextTableView(); },
            [this](TDockableForm* form, bool show) { ShowToolWindow(form, show); },
            [this](const TDockableForm* form) { return ToolWindowOpen(form); },
        });
    FTicketing = std::make_unique<TQVTicketingMode>(*this);
    FTicketing->CreateActions();
    CreateSettingsActions();
    FCardDesignerCommands = std::make_unique<TQVCardDesignerCommands>(*FActionTable);
    FPictureCommands = std::make_unique<TQVPictureCommands>(*FActionTable, *this, *FGuestWindows);
    CreateZoomActions();
    FFindCommands = std::make_unique<TQVFindCommands>(
        *FActionTable, *this, *FGuestWindows,
        TQVFindCommands::THooks{
            [this] { StartBlinking(); },
            [this](TDockableForm* form, bool show) { ShowToolWindow(form, show); },
            [this](const TDockableForm* form) { return ToolWindowOpen(form); },
        });
}

QAction* TQVMainForm::FindAction(const QString& name) const {
    return FActionTable ? FActionTable->FindAction(name) : nullptr;
}

QAction* TQVMainForm::LanguageAction(const QString& code) {
    const QString name = QStringLiteral("LANGUAGE_") + code;
    for (QAction* action : Actions())
        if (action->objectName() == name) return action;
    auto* action = new TUILAction(code, this);
    FActionTable->Append(action);
    MarkActionCommand(action);
    connect(action, &QAction::triggered, this, [this, action] {
        SetLanguage(action->UIL());
        ApplyLanguage();
    });
    SetActionUpdate(action, [this](QAction* a) { LanguageChangeUpdate(a); });
    return action;
}

void TQVMainForm::BuildMainMenu() {
    ClearMenuBar(menuBar());
    const QString id = FTicketing ? FTicketing->MenuBarId() : QStringLiteral("MAINMENUBAR");
    if (TQV_MenuItem* root = FMenus->GetItemById(id))
        root->CreateActionClients(menuBar(), [this](const QString& name) { return FindAction(name); });
}

void TQVMainForm::BuildLanguageMenu() {
    FLanguageMenu->clear();
    for (const QString& code : GetLanguageCodes(FProgramIni.get()))
        FLanguageMenu->addAction(LanguageAction(code));
    UpdateActions();
}

void TQVMainForm::LanguageChangeUpdate(QAction* action) {
    if (auto* uil = qobject_cast<TUILAction*>(action)) uil->setChecked(uil->UIL() == GetLanguage());
}

void TQVMainForm::SetActionUpdate(QAction* action, std::function<void(QAction*)> handler) {
    FActionTable->SetActionUpdate(action, std::move(handler));
}

QAction* TQVMainForm::AddEntrySubmenu(const QString& name, std::function<QList<QAction*>(QAction*)> entries) {
    QAction* holder = AddAction(name);
    TakeMainAction(holder);
    auto* menu = new QMenu(this);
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

void TQVMainForm::ScheduleActionUpdate() {
    if (FActionTable) FActionTable->ScheduleActionUpdate();
}

void TQVMainForm::UpdateActions() {
    FActionTable->UpdateActions();
}

void TQVMainForm::ApplyLanguage() {
    LoadLabelFieldChoices(FProgramIni.get());
    LoadCardFieldChoices();
    // The program's own card formats and layouts are listed under their names in the language.
    if (FLocalData) {
        ProgramCards().UpdateAvailableCardFormats(*FLocalData);
        ProgramCards().UpdateAvailableCardLayouts(*FLocalData);
    }
    if (FRoleConfig) FRoleConfig->UpdateRoleTranslations();
    if (FLogConsole) FLogConsole->UpdateFormUIL();
    if (FDatabaseCommands) FDatabaseCommands->ApplyLanguage();
    if (TFormCardDesigner* designer = CardDesignerWindow(false)) designer->UpdateFormUIL();
    LocalizeActionList(Actions(), FActionImages.get());
    BuildMainMenu();
    BuildLanguageMenu();
    UpdateCaption();
    FGuestWindows->ApplyLanguage();
    LocalizeRoomPanes();
    LocalizeReportViewers();
    if (FLayout) FLayout->ApplyLanguage();
    FPictureCommands->ApplyLanguage();
    if (FTicketing) FTicketing->ApplyLanguage();
}

void TQVMainForm::ConfigurePopupMenuFromDefinition(QMenu* popup, const QString& id,
                                                   const QList<QAction*>* actions) {
    TQV_MenuItem* root = FMenus ? FMenus->GetItemById(id) : nullptr;
    if (!root) return;
    const TQVActionFinder find = [this](const QString& name) { return FindAction(name); };
    root->ConfigurePopupMenu(actions, popup, find, [this, find](QMenu* menu, bool deep) {
        FillSeatRoleMenu(menu, FRoleConfig.get(), deep, find);
        menu->setProperty("qvRoleStamp", RoleChangeStamp());
        // A room view's role submenu is built again when a role changed since it was built,
        // and shows the context seat's role as it opens.
        if (deep)
            connect(menu, &QMenu::aboutToShow, this, [this, menu, find] {
                if (menu->property("qvRoleStamp").toULongLong() != RoleChangeStamp()) {
                    menu->clear();
                    FillSeatRoleMenu(menu, FRoleConfig.get(), true, find);
                    menu->setProperty("qvRoleStamp", RoleChangeStamp());
                }
                if (FGuestCommands) FGuestCommands->MarkSeatRoleMenu(menu);
            });
    });
}

void TQVMainForm::ConfigureToolbarFromDefinition(QToolBar* toolbar, const QString& id,
                                                 const QList<QAction*>* actions) {
    TQV_MenuItem* root = FMenus ? FMenus->GetItemById(id) : nullptr;
    if (!root) return;
    SetToolbarImageSize(toolbar, root->Size());
    const TQVActionFinder find = [this](const QString& name) { return FindAction(name); };
    root->ConfigureToolbar(actions, toolbar, find, [this, find](QMenu* menu, bool deep) {
        FillSeatRoleMenu(menu, FRoleConfig.get(), deep, find);
    });
}

} // namespace qv
