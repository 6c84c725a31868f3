// The main window's wiring of its window services: the services and their hooks, the window's
// own actions, the menu bar, the language menu and the change of language.

#include "shell/main_window_parts.h"
#include "shell/ticketing_mode.h"

#include "cards/card_objects.h"
#include "cards/card_store.h"
#include "cards/ui/card_designer.h"
#include "controls/action_command.h"
#include "controls/accessible_names.h"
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

// Connects the window services, actions, menus and language to the parts that do the work. The
// hooks capture the window and look its parts up when called, so a hook can be installed before
// the part it reaches exists, but must not be called once the window is gone. CreateWindowServices
// has to run before CreateActions, which registers its actions through P->FWindowServices. A
// language change runs from SwitchLanguage through the hub to ApplyLanguage, which also rebuilds
// both menus with the two free functions at the end.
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
    // FRoomPanes is tested at each call, so the hook starts to work as soon as the panes are made.
    // A view added before that is dropped, not queued.
    hooks.AddTableView = [this](TTableView* view) { if (P->FRoomPanes) P->FRoomPanes->AddTableView(view); };
    hooks.RemoveTableView = [this](TTableView* view) { if (P->FRoomPanes) P->FRoomPanes->RemoveTableView(view); };
    hooks.UpdateRoomLists = [this] { if (P->FRoomPanes) P->FRoomPanes->UpdateRoomLists(); };
    // With no room panes yet, callers are told guest mode.
    hooks.RoomViewMode = [this] { return P->FRoomPanes ? P->FRoomPanes->RoomViewMode() : vmGuestMode; };
    hooks.MarkSeatRoleMenu = [this](QMenu* menu) { if (P->FGuestCommands) P->FGuestCommands->MarkSeatRoleMenu(menu); };
    hooks.ShowCardDesigner = [this](const QString& layoutName) { ShowCardDesigner(layoutName); };
    hooks.SwitchLanguage = [this](const QString& code) { SwitchLanguage(code); };
    hooks.SettleEdits = [this] { return SettleEdits(); };
    // The hooks are moved into the services, so every hook must be set above this line; setting
    // one on the local variable afterwards would not reach them.
    P->FWindowServices = std::make_unique<TQVWindowServices>(this, FHub.get(), FHub.get(), std::move(hooks));
    // The shell gets a plain pointer while P->FWindowServices keeps ownership, so the pointer is
    // good only as long as that object lives.
    SetWindowShell(P->FWindowServices.get());
}

QMenu* TQVMainForm::TabPopupMenu(int index) const {
    // With three pages, indexes 0 to 2 pass, while -1 and 3 give null, so callers must check the
    // result before showing a menu.
    if (index < 0 || index >= P->FPageControl->count()) return nullptr;
    // A page that is not a dockable form casts to null, counts as Other and gets the general page
    // menu. The returned menu stays the window's and must not be deleted.
    const auto* page = qobject_cast<const TDockableForm*>(P->FPageControl->widget(index));
    const TDockKind kind = page ? page->Kind() : TDockKind::Other;
    if (kind == TDockKind::RoomView) return P->FRoomTabPopupMenu;
    if (kind == TDockKind::ReportView) return P->FReportTabPopupMenu;
    return P->FPageControlPopupMenu;
}

// ---- Actions ------------------------------------------------------------------------------

void TQVMainForm::CreateActions() {
    P->FExitAction = P->FWindowServices->AddAction(QStringLiteral("EXIT_ACTION"));
    P->FExitAction->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    // Exit goes through close(), so closeEvent can still refuse it and the window then stays open.
    ConnectCommand(P->FExitAction, this, [this] { close(); });
    P->FActionTable->Append(P->FLogConsole->ToggleAction());
    // The language submenu's own item; its menu lists the language actions.
    QAction* language = P->FWindowServices->AddAction(QStringLiteral("LANGUAGE"));
    // The window is the parent and deletes the menu, because QAction::setMenu does not take
    // ownership. The menu stays empty until BuildLanguageMenu fills it.
    P->FLanguageMenu = new QMenu(this);
    P->FLanguageMenu->setObjectName(QStringLiteral("LanguageMenu"));
    language->setMenu(P->FLanguageMenu);
    P->FWindowServices->SetActionUpdate(language, [](QAction* a) { a->setEnabled(true); });
    // The action states are refreshed just before the submenu opens, so it doesn't show stale
    // ones.
    connect(P->FLanguageMenu, &QMenu::aboutToShow, this, [this] { P->FWindowServices->UpdateActions(); });
    CreateEventFileActions();
    // The hooks are given by position and must keep the order of the fields in
    // TQVServerEventHooks. Several take nothing and return nothing, so swapping two of them can
    // compile unnoticed. FRoomPanes and FEventFiles are not tested here and must exist when a hook
    // runs.
    P->FServerCommands = std::make_unique<TQVServerCommands>(
        *P->FServerHost, *FHub, *FHub, *P->FWindowServices, *P->FActionTable,
        TQVServerEventHooks{[this](std::unique_ptr<TQV_Event> event) { return FHub->ReplaceEvent(std::move(event)); },
                            [this] { P->FRoomPanes->DetachRoomPanes(); }, [this] { ShowEventRooms(); },
                            [this](const QString& name) { FHub->SetLoadedEventFileName(name); },
                            [this](bool extended) { FHub->FExtendedFormat = extended; }, [this] { P->FEventFiles->ArmAutoSave(); },
                            [this] { FHub->UpdateCaption(); }, [] { return SettleShellEdits(); },
                            [this] { return P->FEventFiles->SaveEventAs(); },
                            [this] { return P->FEventFiles->LeaveEvent(); }},
        this);
    P->FExportCommands = std::make_unique<TQVExportCommands>(*FHub, *P->FActionTable);
    // The choosers are virtual and called only when a command needs a file, so an override in a
    // derived window answers, even if the wiring is done while the base class is still being
    // constructed.
    P->FImportCommands = std::make_unique<TQVImportCommands>(
        *FHub, *FHub, *P->FWindowServices, *P->FActionTable,
        TQVImportHooks{[this](const QString& filter) { return ChooseImportFile(filter); },
                       [this](bool save, const QString& filter) { return ChooseExchangeFile(save, filter); },
                       [this](const QString& folder, const QString& filter) {
                           return ChoosePersonListFile(folder, filter);
                       },
                       [this] {
                           if (P->FLayout) P->FLayout->BindEventWindows();
                       }},
        this);
    P->FDatabaseCommands = std::make_unique<TQVDatabaseCommands>(
        *P->FWindowServices, *P->FServerHost, *P->FActionTable,
        TQVToolWindowHooks{[this](TDockableForm* form, bool show) { ShowToolWindow(form, show); },
                           [this](const TDockableForm* form) { return ToolWindowOpen(form); }});
    // The ticketing hook asks for the pointer at each call because FTicketing is made only further
    // down; a pointer copied here would stay null.
    P->FGuestCommands = std::make_unique<TQVGuestCommands>(
        *P->FActionTable, *P->FWindowServices, *FHub, *P->FGuestWindows,
        TQVGuestCommands::THooks{
            [this] { return P->FTicketing.get(); },
            [this] { return ContextTableView(); },
            [this](TDockableForm* form, bool show) { ShowToolWindow(form, show); },
            [this](const TDockableForm* form) { return ToolWindowOpen(form); },
        });
    TQVTicketingHooks ticketing;
    // takeCentralWidget hands the current widget to the caller without deleting it, whereas
    // setCentralWidget deletes the one it replaces. The page control therefore has to be taken out
    // before another widget is set.
    ticketing.TakeCentralWidget = [this] { return takeCentralWidget(); };
    ticketing.SetCentralWidget = [this](QWidget* widget) { setCentralWidget(widget); };
    ticketing.Printer = [this] { return P->FRoomCommands->Printer(); };
    // The menu bar's id depends on the ticketing mode, so each change of mode rebuilds the bar.
    ticketing.ModeChanged = [this] { BuildMainMenu(*this, *P); };
    P->FTicketing = std::make_unique<TQVTicketingMode>(*P->FWindowServices, *FHub, std::move(ticketing));
    P->FTicketing->CreateActions();
    CreateSettingsActions(*this, *P);
    P->FCardDesignerCommands = std::make_unique<TQVCardDesignerCommands>(*P->FActionTable);
    P->FPictureCommands = std::make_unique<TQVPictureCommands>(*P->FActionTable, *FHub, *P->FGuestWindows);
    P->FRoomCommands->CreateZoomActions();
    P->FFindCommands = std::make_unique<TQVFindCommands>(
        *P->FActionTable, *FHub, *P->FGuestWindows,
        TQVFindCommands::THooks{
            [this] { P->FRoomPanes->StartBlinking(); },
            [this](TDockableForm* form, bool show) { ShowToolWindow(form, show); },
            [this](const TDockableForm* form) { return ToolWindowOpen(form); },
        });
}



// The code is trimmed and put in upper case, so " de " is stored as "DE". It is stored first
// because the hub's SwitchLanguage is given no code, and ApplyLanguage comes last so that it works
// with the new language.
void TQVMainForm::SwitchLanguage(const QString& code) {
    FHub->SystemData()->SetField(QStringLiteral("LANGUAGE"), code.trimmed().toUpper());
    FHub->SwitchLanguage();
    ApplyLanguage();
}

// Shared lists and names are renewed before the windows that may show them. Parts tested for null
// may be missing, but the window services, guest windows, room panes, report viewers and picture
// commands are used untested, so this can run only after CreateActions has made the picture
// commands.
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
    if (P->FLogConsole) P->FLogConsole->UpdateFormUIL();
    if (P->FDatabaseCommands) P->FDatabaseCommands->ApplyLanguage();
    // The designer can be null here, and then there is nothing to relabel.
    if (TFormCardDesigner* designer = CardDesignerWindow(false)) designer->UpdateFormUIL();
    // The actions take their new texts before the menus are rebuilt from them.
    LocalizeActionList(P->FWindowServices->Actions(), &P->FWindowServices->ActionImages());
    BuildMainMenu(*this, *P);
    BuildLanguageMenu(*this, *P);
    FHub->UpdateCaption();
    P->FGuestWindows->ApplyLanguage();
    P->FRoomPanes->LocalizeRoomPanes();
    P->FReportViews->LocalizeReportViewers();
    if (P->FLayout) P->FLayout->ApplyLanguage();
    P->FPictureCommands->ApplyLanguage();
    if (P->FTicketing) P->FTicketing->ApplyLanguage();
    RetranslateQtButtonNames(this);
}

void BuildLanguageMenu(TQVMainForm& window, TQVMainForm::TParts& parts) {
    // Clearing deletes only actions the menu itself owns; those added below with addAction keep
    // their owner.
    parts.FLanguageMenu->clear();
    for (const QString& code : GetLanguageCodes(window.Hub()->ProgramIni()))
        parts.FLanguageMenu->addAction(parts.FWindowServices->LanguageAction(code));
    BindAccessibleMenuItems(parts.FLanguageMenu);
    // This comes after the filling, so that newly added entries get their state too.
    parts.FWindowServices->UpdateActions();
}

void BuildMainMenu(TQVMainForm& window, TQVMainForm::TParts& parts) {
    // Until FTicketing is assigned, as on a call made while it is still being constructed, the bar
    // is built from MAINMENUBAR.
    parts.FWindowServices->BuildMenuBar(window.menuBar(), parts.FTicketing ? parts.FTicketing->MenuBarId() : QStringLiteral("MAINMENUBAR"));
}

} // namespace qv
