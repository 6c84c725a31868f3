// The main window's wiring of its window services: the services and their hooks, the window's
// own actions, the menu bar, the language menu and the change of language.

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
#include "eventdata/event.h"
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

void TQVMainForm::CreateWindowServices() {
    TQVWindowServiceHooks hooks;
    hooks.SeatScaleFactor = [this] { return FHub->GetSeatScaleFactor(); };
    hooks.FilterSet = [this] { return FHub->FilterSet(); };
    hooks.AddListener = [this](TQVListenerList list, QObject* listener) { FHub->AddListener(list, listener); };
    hooks.RemoveListener = [this](TQVListenerList list, QObject* listener) { FHub->RemoveListener(list, listener); };
    hooks.NotifyGuestListChange = [this](bool force) { FHub->NotifyGuestListChange(force); };
    hooks.NotifySeatListChange = [this](bool force) { FHub->NotifySeatListChange(force); };
    hooks.BeginListUpdate = [this] { FHub->BeginListUpdate(); };
    hooks.EndListUpdate = [this] { FHub->EndListUpdate(); };
    hooks.AddTableView = [this](TTableView* view) { FRoomPanes->AddTableView(view); };
    hooks.RemoveTableView = [this](TTableView* view) { FRoomPanes->RemoveTableView(view); };
    hooks.UpdateRoomLists = [this] { FRoomPanes->UpdateRoomLists(); };
    hooks.RoomViewMode = [this] { return FRoomPanes->RoomViewMode(); };
    hooks.MarkSeatRoleMenu = [this](QMenu* menu) { if (FGuestCommands) FGuestCommands->MarkSeatRoleMenu(menu); };
    hooks.ShowCardDesigner = [this](const QString& layoutName) { ShowCardDesigner(layoutName); };
    hooks.LanguageChanged = [this] { ApplyLanguage(); };
    FWindowServices = std::make_unique<TQVWindowServices>(this, FHub.get(), FHub.get(), std::move(hooks));
    SetWindowShell(FWindowServices.get());
}

QMenu* TQVMainForm::TabPopupMenu(int index) const {
    if (index < 0 || index >= FPageControl->count()) return nullptr;
    const auto* page = qobject_cast<const TDockableForm*>(FPageControl->widget(index));
    const TDockKind kind = page ? page->Kind() : TDockKind::Other;
    if (kind == TDockKind::RoomView) return FRoomTabPopupMenu;
    if (kind == TDockKind::ReportView) return FReportTabPopupMenu;
    return FPageControlPopupMenu;
}

// ---- Actions ------------------------------------------------------------------------------

void TQVMainForm::CreateActions() {
    FExitAction = FWindowServices->AddAction(QStringLiteral("EXIT_ACTION"));
    FExitAction->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    connect(FExitAction, &QAction::triggered, this, &QWidget::close);
    FActionTable->Append(FLogConsole->ToggleAction());
    // The language submenu's own item; its menu lists the language actions.
    QAction* language = FWindowServices->AddAction(QStringLiteral("LANGUAGE"));
    FLanguageMenu = new QMenu(this);
    FLanguageMenu->setObjectName(QStringLiteral("LanguageMenu"));
    language->setMenu(FLanguageMenu);
    FWindowServices->SetActionUpdate(language, [](QAction* a) { a->setEnabled(true); });
    connect(FLanguageMenu, &QMenu::aboutToShow, this, [this] { FWindowServices->UpdateActions(); });
    CreateEventFileActions();
    FServerCommands = std::make_unique<TQVServerCommands>(
        *FServerHost, *FHub, *FHub, *FWindowServices, *FActionTable,
        TQVServerEventHooks{[this](std::unique_ptr<TQV_Event> event) { return FHub->ReplaceEvent(std::move(event)); },
                            [this] { FRoomPanes->DetachRoomPanes(); }, [this] { ShowEventRooms(); },
                            [this](const QString& name) { FHub->SetLoadedEventFileName(name); },
                            [this](bool extended) { FHub->FExtendedFormat = extended; }, [this] { FEventFiles->ArmAutoSave(); },
                            [this] { FHub->UpdateCaption(); }},
        this);
    FExportCommands = std::make_unique<TQVExportCommands>(*FHub, *FActionTable);
    FImportCommands = std::make_unique<TQVImportCommands>(
        *FHub, *FHub, *FWindowServices, *FActionTable,
        TQVImportHooks{[this](const QString& filter) { return ChooseImportFile(filter); },
                       [this](bool save, const QString& filter) { return ChooseExchangeFile(save, filter); },
                       [this](const QString& folder, const QString& filter) {
                           return ChoosePersonListFile(folder, filter);
                       },
                       [this] {
                           if (FLayout) FLayout->BindEventWindows();
                       }},
        this);
    FDatabaseCommands = std::make_unique<TQVDatabaseCommands>(
        *FWindowServices, *FServerHost, *FActionTable,
        TQVToolWindowHooks{[this](TDockableForm* form, bool show) { ShowToolWindow(form, show); },
                           [this](const TDockableForm* form) { return ToolWindowOpen(form); }});
    FGuestCommands = std::make_unique<TQVGuestCommands>(
        *FActionTable, *FWindowServices, *FHub, *FGuestWindows,
        TQVGuestCommands::THooks{
            [this] { return FTicketing.get(); },
            [this] { return ContextTableView(); },
            [this](TDockableForm* form, bool show) { ShowToolWindow(form, show); },
            [this](const TDockableForm* form) { return ToolWindowOpen(form); },
        });
    TQVTicketingHooks ticketing;
    ticketing.TakeCentralWidget = [this] { return takeCentralWidget(); };
    ticketing.SetCentralWidget = [this](QWidget* widget) { setCentralWidget(widget); };
    ticketing.Printer = [this] { return FRoomCommands->Printer(); };
    ticketing.ModeChanged = [this] { BuildMainMenu(); };
    FTicketing = std::make_unique<TQVTicketingMode>(*FWindowServices, *FHub, std::move(ticketing));
    FTicketing->CreateActions();
    CreateSettingsActions();
    FCardDesignerCommands = std::make_unique<TQVCardDesignerCommands>(*FActionTable);
    FPictureCommands = std::make_unique<TQVPictureCommands>(*FActionTable, *FHub, *FGuestWindows);
    FRoomCommands->CreateZoomActions();
    FFindCommands = std::make_unique<TQVFindCommands>(
        *FActionTable, *FHub, *FGuestWindows,
        TQVFindCommands::THooks{
            [this] { FRoomPanes->StartBlinking(); },
            [this](TDockableForm* form, bool show) { ShowToolWindow(form, show); },
            [this](const TDockableForm* form) { return ToolWindowOpen(form); },
        });
}

void TQVMainForm::BuildMainMenu() {
    FWindowServices->BuildMenuBar(menuBar(), FTicketing ? FTicketing->MenuBarId() : QStringLiteral("MAINMENUBAR"));
}

void TQVMainForm::BuildLanguageMenu() {
    FLanguageMenu->clear();
    for (const QString& code : GetLanguageCodes(FHub->ProgramIni()))
        FLanguageMenu->addAction(FWindowServices->LanguageAction(code));
    FWindowServices->UpdateActions();
}

void TQVMainForm::ApplyLanguage() {
    LoadLabelFieldChoices(FHub->ProgramIni());
    LoadCardFieldChoices();
    ProgramCards().UpdatePlaceholderNames();
    // The program's own card formats and layouts are listed under their names in the language.
    if (TGenericDataSet* local = FHub->LocalData()) {
        ProgramCards().UpdateAvailableCardFormats(*local);
        ProgramCards().UpdateAvailableCardLayouts(*local);
    }
    if (TRoleConfig* roles = FHub->RoleConfig()) roles->UpdateRoleTranslations();
    if (FLogConsole) FLogConsole->UpdateFormUIL();
    if (FDatabaseCommands) FDatabaseCommands->ApplyLanguage();
    if (TFormCardDesigner* designer = CardDesignerWindow(false)) designer->UpdateFormUIL();
    LocalizeActionList(FWindowServices->Actions(), &FWindowServices->ActionImages());
    BuildMainMenu();
    BuildLanguageMenu();
    FHub->UpdateCaption();
    FGuestWindows->ApplyLanguage();
    FRoomPanes->LocalizeRoomPanes();
    FReportViews->LocalizeReportViewers();
    if (FLayout) FLayout->ApplyLanguage();
    FPictureCommands->ApplyLanguage();
    if (FTicketing) FTicketing->ApplyLanguage();
}

} // namespace qv
