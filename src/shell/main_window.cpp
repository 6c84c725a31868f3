#include "shell/main_window_parts.h"
#include "shell/ticketing_mode.h"

#include "cards/card_objects.h"
#include "cards/card_config.h"
#include "cards/card_persist.h"
#include "cards/card_store.h"
#include "cards/ui/card_designer.h"
#include "controls/accessible_names.h"
#include "controls/action_localization.h"
#include "controls/color_pick_combo.h"
#include "controls/dock_controls.h"
#include "controls/dockable_form.h"
#include "controls/drop_files_target.h"
#include "controls/menus.h"
#include "controls/role_menu.h"
#include "controls/typed_input.h"
#include "controls/window_way_out.h"
#include "dialogs/field_sel_form.h"
#include "exchange/data_sources.h"
#include "exchange/ui/guest_list_export.h"
#include "guestviews/base_tree_frame.h"
#include "guestviews/guest_form.h"
#include "guestviews/role_manager_form.h"
#include "guestviews/user_manager.h"
#include "shell/guest_windows.h"
#include "views/event_forms.h"
#include "dynforms/dynamic_frame.h"


#include "eventdata/defaulter.h"
#include "eventdata/event.h"
#include "eventdata/event_busy.h"
#include "eventdata/filters.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/role.h"
#include "eventdata/seating_progress.h"
#include "foundation/work_under_way.h"
#include "eventdata/role_image.h"
#include "eventdata/user_data.h"
#include "foundation/gp_image_list2.h"
#include "foundation/gp_image_map.h"
#include "foundation/graphics_resources.h"
#include "foundation/image_helpers.h"
#include "foundation/group_state_image_list.h"
#include "foundation/ini_file.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "foundation/paths.h"
#include "foundation/truetype_font_map.h"
#include "reports/tmf/tmf_painter_driver.h"
#include "reports/ui/report_form.h"
#include "reports/ui/report_viewer.h"
#include "foundation/prompts.h"
#include "plan/label_fields.h"
#include "plan/role_images.h"
#include "plan/table_factory.h"
#include "plan/table_library.h"
#include "shell/color_names.h"
#include "shell/action_table.h"
#include "shell/cursors.h"
#include "shell/dock_manager.h"
#include "shell/event_locks.h"
#include "shell/card_designer_commands.h"
#include "shell/picture_commands.h"
#include "dialogs/config_form.h"
#include "dialogs/folder_picker.h"
#include "shell/language_actions.h"
#include "dialogs/log_console.h"
#include "shell/main_actions.h"
#include "shell/settings_commands.h"
#include "views/room_pane.h"
#include "views/table_editor_form.h"
#include "shell/database_commands.h"
#include "shell/export_commands.h"
#include "shell/main_window_layout.h"
#include "shell/server_host.h"
#include "shell/session_end.h"
#include "server/rest_module.h"
#include "dialogs/prompt_service.h"
#include "dialogs/splash.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QGuiApplication>
#include <QLayout>
#include <QMenuBar>
#include <QStatusBar>
#include <QCursor>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QUuid>

#include <optional>

namespace qv {

namespace {

TQVMainForm* gMainForm = nullptr;

const QString kWindowPos = QStringLiteral("WindowPos");

void LogMessage(const QString& msgid, const QVariantList& args) {
    LogSettingsMessage(msgid, args);
}

} // namespace

TQVMainForm* QVMainForm() {
    return gMainForm;
}

TQVMainForm::TQVMainForm(QWidget* parent)
    : QMainWindow(parent),
      FHub(std::make_unique<TQVEventHub>(
          this, TQVEventHubHooks{
                    .ScheduleActionUpdate = [this] { P->FWindowServices->ScheduleActionUpdate(); },
                    .ShowCaption = [this](const QString& caption) { setWindowTitle(caption); },
                    .HoldsChangesApart = [this] {
                        return P && P->FWindowServices &&
                               (HoldsTypedInput() || (P->FServerHost && P->FServerHost->HoldsUnsentChanges()));
                    },
                    .RESTClient = [this] { return RESTClient(); },
                    .Defaulter = [this] { return Defaulter(); },
                    // The log console exists from the start, before the language was known.
                    .LanguageSwitched = [this] { if (P && P->FLogConsole) P->FLogConsole->UpdateFormUIL(); }})),
      P(std::make_unique<TParts>()) {
    setObjectName(QStringLiteral("QVMainForm"));
    gMainForm = this;
    // A context menu shares its actions with the menu bar: as it shows, its entries name it.
    new TAccessibleMenuWatch(this);
    CreateWindowServices();
    FormCreate();
    new TTypedInputWatch(this, [this] { if (P->FWindowServices) P->FWindowServices->ScheduleActionUpdate(); });
    new TWindowWayOut(this);
    P->FSessionEnd = std::make_unique<TQVSessionEnd>(
        // A termination signal that came while a question of the session's end was open ended
        // the program: the session's end goes on.
        TQVSessionEndHooks{.AskAsExit = [this] { return (!RefuseWhileEventBusy() && CloseQuery()) || P->FClosed; },
                           .KeepHeld = [this] { KeepHeldUnasked(); },
                           .EndUnasked = [this] { EndUnasked(); },
                           .KeepAtExit = [this] { KeepAtExit(); },
                           .ReleaseAtExit = [this] { if (!P->FClosed) RemoveLockFile(FHub->ELoadedEventFileName()); }},
        this);
}

// ---- Creation ------------------------------------------------------------------------------

void TQVMainForm::FormCreate() {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    QApplication::setStartDragDistance(20);

    // The log console receives the log from the start.
    P->FLogConsole = new TLogConsoleForm(this);
    TQVLogger::SetLogSink(P->FLogConsole);
    SetShellServices(FHub.get());
    SetDataServices(FHub.get());
    // The guest windows answer the plan objects (TQVGuestWindows).
    P->FGuestWindows = std::make_unique<TQVGuestWindows>(
        *P->FWindowServices, TQVGuestWindows::THooks{
                   [this](bool value) { FHub->SetEModified(value); },
                   [this] { return FHub->GetSeatDistance(); },
                   [this] { return FHub->FExtendedFormat ? FHub->ELoadedEventFileName() : QString(); },
                   [this](TDockableForm* form, bool show) { ShowToolWindow(form, show); },
                   [this](TQV_Guest* guest) {
                       if (P->FFindCommands) P->FFindCommands->DoFindGuestSeat(guest);
                   },
                   [this] {
                       if (P->FRoomPanes) P->FRoomPanes->ApplyRoomFilter();
                   },
               });
    SetPlanShell(P->FGuestWindows.get());
    // The guest lists choose their columns in the field selection dialog.
    SetFieldSelectionDialog([](QString& columns) { return SelectFieldsDialog(columns, QString()); });
    // Report pages draw their plan pictures through the open event.
    TTmfPainterDriver::SetDefaultRenderObject([this](QPainter& g, const QRectF& r, const QString& id) {
        if (P->FRoomPanes) P->FRoomPanes->RenderObject(g, id, r.x(), r.y(), r.width(), r.height());
    });
    // A prompt service installed before the window (a test's) stays in place.
    if (!InstalledPromptService()) {
        P->FPrompts = std::make_unique<TQVDialogPrompts>();
        SetPromptService(P->FPrompts.get());
    }
    P->FFolderPicker = std::make_unique<TQVFolderPicker>();
    SetFolderPicker(P->FFolderPicker.get());

    FHub->CreateDataSets();

    FHub->OpenSettingsFiles();
    FHub->InitSystemFields();
    FHub->SwitchLanguage();
    TGenericDataSet* systemData = FHub->SystemData();

    P->FServerHost = std::make_unique<TQVServerHost>(
        *FHub, *FHub, *P->FGuestWindows, *P->FWindowServices,
        TQVServerHostHooks{[this](bool loading, bool syncing) { FHub->SetBusyFlags(loading, syncing); },
                           [this] { return FHub->IsExiting(); }, [this](TQV_User* user) { FHub->SetCurrentUser(user); },
                           [this](const QString& text) { statusBar()->showMessage(text, 10000); },
                           [this](const TQVServerHostHooks::TSettingsWrap& wrap) { FHub->UserIniRef() = wrap(std::move(FHub->UserIniRef())); },
                           [this] { FHub->UpdateCaption(); },
                           [this] { if (P->FLayout) P->FLayout->FollowEventOnWindows(); }},
        this);
    if (!systemData->GetField(QStringLiteral("DB_SERVICE_URL")).isEmpty()) {
        ShowStartupStage(QStringLiteral("STARTUP_STAGE8"));
        P->FServerHost->CreateModule();
    }

    FHub->LoadSettings();
    FHub->SwitchLanguage();

    ShowStartupStage(QStringLiteral("STARTUP_STAGE1"));
    const QString skin = FHub->UserIni()->ReadString(QStringLiteral("Skin Settings"),
                                              QStringLiteral("DefaultBackgroundColor"),
                                              QStringLiteral("clBtnFace"));
    bool colorOk = false;
    P->FMenuSelectionColor = ColorFromName(skin, ColorFromName(QStringLiteral("clBtnFace"), Qt::lightGray),
                                        &colorOk);
    if (!colorOk)
        LogMessage(QStringLiteral("SETTING_NOT_A_COLOR"),
                       {QStringLiteral("DefaultBackgroundColor"), skin});

    InitGraphicsResources();
    // The colours the settings dialog edits: "#" and hexadecimal, or decimal numbers.
    delete GPNameLabelBrush;
    GPNameLabelBrush = new QBrush(QColor::fromRgba(
        ReadColorSetting(systemData->GetField(QStringLiteral("SYS_COLOR_NAMELABEL")), 0xFF000080u) |
        0xFF000000u));
    if (GPGridPen && !systemData->GetField(QStringLiteral("SYS_COLOR_GRID")).isEmpty())
        GPGridPen->setColor(QColor::fromRgba(
            ReadColorSetting(systemData->GetField(QStringLiteral("SYS_COLOR_GRID")), 0x040000FFu)));

    ShowStartupStage(QStringLiteral("STARTUP_STAGE2"));
    LoadStartupImages(*P);

    ShowStartupStage(QStringLiteral("STARTUP_STAGE3"));
    RegisterCursors();
    LoadLabelFieldChoices(FHub->ProgramIni());
    LoadCardFieldChoices();

    ShowStartupStage(QStringLiteral("STARTUP_STAGE4"));
    FHub->LoadDefaulter();
    CreateMenus();

    ShowStartupStage(QStringLiteral("STARTUP_STAGE5"));
    FHub->CreateGuestFields();
    // The table factory and styles, then the table library ("objects.xml", then the user's
    // "user_objects.xml"); a library file that cannot be read is logged and skipped.
    InitPlanObjectUnit();
    CreateTableLibrary();
    ShowStartupStage(QStringLiteral("STARTUP_STAGE6"));

    ShowStartupStage(QStringLiteral("STARTUP_STAGE7"));
    FHub->CreateEvent();
    FHub->CreateExportData();
    P->FImportCommands->LoadImportSettings();
    P->FImportCommands->LoadGroupImportSettings();
    FHub->LocalData()->SetField(QStringLiteral("SYS_AVAILABLE_FONTS"),
                                TTruetypeFontMap::Instance().EFontNames());
    // Card formats and layouts for place cards and name labels.
    ScanForCards(*FHub->LocalData(), RESTClient(), QString());
    // Answers the sign-in fetched for the cards are taken; none may linger for later reads.
    if (P->FServerHost->RESTModule()) P->FServerHost->RESTModule()->ClearPrefetched();
    // The report settings show the chosen card layout from the same store.
    SetCardLayoutSource(
        {[](const QString& name, double& widthMM, double& heightMM) {
             const TQV_CardLayout* layout = ProgramCards().Layouts().FindItemByName(name);
             if (layout == nullptr || layout->CardFormat() == nullptr) return false;
             widthMM = layout->CardFormat()->CardWidth();
             heightMM = layout->CardFormat()->CardHeight();
             return widthMM > 0 && heightMM > 0;
         },
         [](const QString& name, QPainter& painter) {
             const TQV_CardLayout* layout = ProgramCards().Layouts().FindItemByName(name);
             if (layout != nullptr && layout->CardCanvas() != nullptr)
                 layout->CardCanvas()->DrawGPObject(painter, 0, 0, false);
         }});
    P->FGuestWindows->CreateWindows(P->FPageControl);
    P->FLayout->CreateEventWindows();
    P->FLayout->CreateTableLibraryWindow();

    FHub->UpdateCaption();
}


void TQVMainForm::CreateMenus() {
    P->FWindowServices->CreateActionTable();
    P->FActionTable = P->FWindowServices->ActionTable();
    CreateRoomAndReportServices();
    CreateActions();
    P->FActionTable->CreateMainActions();
    SetRoomViewProvider(P->FRoomPanes.get());
    P->FRoomCommands->CreateActions();
    SetReportHost(P->FReportViews.get());
    P->FReportCommands->CreateActions();
    P->FRoomCommands->CreateViewModeActions();
    LocalizeActionList(P->FWindowServices->Actions(), &P->FWindowServices->ActionImages());
    BuildMainMenu(*this, *P);
    BuildLanguageMenu(*this, *P);
    P->FToolBar = new QToolBar(this);
    P->FToolBar->setObjectName(QStringLiteral("QVToolBar1"));
    P->FToolBar->setMovable(false);
    addToolBar(Qt::TopToolBarArea, P->FToolBar);
    P->FWindowServices->ConfigureToolbarFromDefinition(P->FToolBar, QStringLiteral("MAINFORM_TOOLBAR"));
    P->FPageControl = new TQVPageControl(this);
    P->FPageControl->setObjectName(QStringLiteral("PageControl1"));
    P->FPageControl->setDocumentMode(true);
    setCentralWidget(P->FPageControl);
    P->FWindowServices->AttachDocking(std::make_unique<TQVDockManager>(this, P->FPageControl));
    connect(P->FPageControl, &TQVPageControl::UndockRequested, this, [this](int index) {
        if (auto* form = qobject_cast<TDockableForm*>(P->FPageControl->widget(index))) {
            P->FWindowServices->UndockPage(form);
            form->move(QCursor::pos());
        }
    });
    setDockOptions(AnimatedDocks); // tool windows are never joined into tabs of their own
    const std::pair<QMenu**, const char*> tabMenus[] = {{&P->FRoomTabPopupMenu, "ROOMTAB_CONTEXTMENU"},
                                                        {&P->FReportTabPopupMenu, "REPORTTAB_CONTEXTMENU"},
                                                        {&P->FPageControlPopupMenu, "PAGE_CONTEXTMENU"}};
    for (const auto& [menu, id] : tabMenus) {
        *menu = new QMenu(this);
        (*menu)->setObjectName(QString::fromLatin1(id));
        P->FWindowServices->ConfigurePopupMenuFromDefinition(*menu, QString::fromLatin1(id));
    }
    P->FLayout = new TQVMainLayout(this);
    QTabBar* tabs = P->FPageControl->tabBar();
    tabs->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tabs, &QWidget::customContextMenuRequested, this, [this, tabs](const QPoint& pos) {
        const int index = tabs->tabAt(pos);
        QMenu* menu = TabPopupMenu(index);
        if (!menu || menu->isEmpty()) return;
        P->FPageControl->setCurrentIndex(index);
        if (auto* pane = qobject_cast<TTableView*>(P->FPageControl->widget(index))) TTableView::SetLastContextView(pane);
        P->FWindowServices->UpdateActions();
        menu->popup(tabs->mapToGlobal(pos));
    });
}

void TQVMainForm::CreateRoomAndReportServices() {
    const auto pages = [this]() -> QTabWidget* { return P->FPageControl; };
    P->FRoomPanes = std::make_unique<TQVRoomPanes>(
        *P->FWindowServices, this,
        TQVRoomPaneHooks{pages, [this] { if (P->FLayout) P->FLayout->BindEventWindows(); },
                         [this] { if (P->FLayout) P->FLayout->DetachEventWindows(); }});
    P->FReportViews = std::make_unique<TQVReportViews>(*P->FWindowServices, pages);
    const auto submenu = [this](const QString& name, std::function<QList<QAction*>(QAction*)> entries) {
        return P->FWindowServices->AddEntrySubmenu(name, std::move(entries));
    };
    P->FRoomCommands = std::make_unique<TQVRoomCommands>(
        *P->FWindowServices, *P->FGuestWindows, *FHub, *P->FActionTable, *P->FRoomPanes, *P->FReportViews, this,
        TQVRoomCommandHooks{[this](bool save, const QString& folder, const QString& proposed) {
                                return ChooseRoomFile(save, folder, proposed);
                            },
                            submenu, [this] { return P->FTicketing.get(); }, [] { return MainColorMapColor(); }});
    P->FReportCommands = std::make_unique<TQVReportCommands>(
        *P->FWindowServices, *P->FGuestWindows, *P->FActionTable, *P->FReportViews,
        TQVReportCommandHooks{submenu, [this](const TGenericDataSet& settings, QString& text) {
                                  return P->FExportCommands && P->FExportCommands->RunExport(settings, text);
                              }});
}

// ---- What the window composes ----------------------------------------------------------

TQVEventFiles* TQVMainForm::EventFiles() const {
    return P->FEventFiles.get();
}

TQVWindowServices* TQVMainForm::WindowServices() const {
    return P->FWindowServices.get();
}

TQVServerHost* TQVMainForm::ServerHost() const {
    return P->FServerHost.get();
}

TQVServerCommands* TQVMainForm::ServerCommands() const {
    return P->FServerCommands.get();
}

TQVImportCommands* TQVMainForm::ImportCommands() const {
    return P->FImportCommands.get();
}

TQVGuestWindows* TQVMainForm::GuestWindows() const {
    return P->FGuestWindows.get();
}

TQVGuestCommands* TQVMainForm::GuestCommands() const {
    return P->FGuestCommands.get();
}

TQVFindCommands* TQVMainForm::FindCommands() const {
    return P->FFindCommands.get();
}

TQVRoomPanes* TQVMainForm::RoomPanes() const {
    return P->FRoomPanes.get();
}

TQVRoomCommands* TQVMainForm::RoomCommands() const {
    return P->FRoomCommands.get();
}

TQVReportViews* TQVMainForm::ReportViewers() const {
    return P->FReportViews.get();
}

TQVReportCommands* TQVMainForm::ReportCommands() const {
    return P->FReportCommands.get();
}

TQVTicketingMode* TQVMainForm::Ticketing() const {
    return P->FTicketing.get();
}

TQVMainLayout* TQVMainForm::Layout() const {
    return P->FLayout;
}

QToolBar* TQVMainForm::MainToolBar() const {
    return P->FToolBar;
}

QMenu* TQVMainForm::LanguageMenu() const {
    return P->FLanguageMenu;
}

TQVPageControl* TQVMainForm::PageControl() const {
    return P->FPageControl;
}

QMenu* TQVMainForm::RoomTabPopupMenu() const {
    return P->FRoomTabPopupMenu;
}

QMenu* TQVMainForm::ReportTabPopupMenu() const {
    return P->FReportTabPopupMenu;
}

QMenu* TQVMainForm::PageControlPopupMenu() const {
    return P->FPageControlPopupMenu;
}

TLogConsoleForm* TQVMainForm::LogConsole() const {
    return P->FLogConsole;
}

QAction* TQVMainForm::ExitAction() const {
    return P->FExitAction;
}

const QColor& TQVMainForm::MenuSelectionColor() const {
    return P->FMenuSelectionColor;
}


void TQVMainForm::ShowEventRooms() {
    P->FGuestWindows->ForgetRefusedPictures();
    // The reports' pages come first, so that the first room's page is in front afterwards.
    if (P->FReportViews) P->FReportViews->ShowEventReports();
    P->FRoomPanes->ShowEventRooms();
    if (P->FReportViews) P->FReportViews->RunShownReports();
}

IQVRESTClient* TQVMainForm::RESTClient() {
    return P->FServerHost ? P->FServerHost->RESTModule() : nullptr;
}

TQV_Defaulter* TQVMainForm::Defaulter() {
    return FHub->LoadedDefaulter();
}

QString TQVMainForm::ChooseRoomFile(bool save, const QString& folder, const QString& proposed) {
    return P->FRoomCommands->ChooseRoomFileDialog(save, folder, proposed);
}

QString TQVMainForm::ChoosePersonListFile(const QString& folder, const QString& filter) {
    return P->FImportCommands->AskPersonListFile(folder, filter);
}

QString TQVMainForm::ChooseExchangeFile(bool save, const QString& filter) {
    return P->FImportCommands->AskExchangeFile(save, filter);
}

QString TQVMainForm::ChooseImportFile(const QString& filter) {
    return P->FImportCommands->AskImportFile(filter);
}

// ---- First showing -------------------------------------------------------------------------

QRect TQVMainForm::InitialGeometry(const QRect& workarea) const {
    TCustomIniFile& userIni = *FHub->UserIni();
    // The first start (nothing stored) opens at the work area's corner, at most 1024 x 768.
    const int left = userIni.ReadInteger(kWindowPos, QStringLiteral("Left"), std::max(0, workarea.left()));
    const int top = userIni.ReadInteger(kWindowPos, QStringLiteral("Top"), std::max(0, workarea.top()));
    const int width =
        userIni.ReadInteger(kWindowPos, QStringLiteral("Width"), std::min(workarea.width(), 1024));
    const int height =
        userIni.ReadInteger(kWindowPos, QStringLiteral("Height"), std::min(workarea.height(), 768));
    QRect r(left, top, width, height);
    if (r.right() > workarea.right()) r.moveRight(workarea.right());
    if (r.bottom() > workarea.bottom()) r.moveBottom(workarea.bottom());
    return r;
}

void TQVMainForm::FormShow() {
    if (QCoreApplication::closingDown()) return;
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect workarea = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    QRect r = InitialGeometry(workarea);
    bool onScreen = false;
    for (QScreen* s : QGuiApplication::screens())
        onScreen = onScreen || s->availableGeometry().intersects(r);
    if (r.width() < 100 || r.height() < 100 || (screen && !onScreen)) {
        LogMessage(QStringLiteral("WINDOWPOS_IGNORED"),
                       {r.left(), r.top(), r.width(), r.height()});
        r = QRect(std::max(0, workarea.left()), std::max(0, workarea.top()),
                  std::min(workarea.width(), 1024), std::min(workarea.height(), 768));
    }
    setGeometry(r);
    // The left panel was opened while the window had no size yet: it takes its third of the
    // window now that the window has its size.
    if (P->FWindowServices->Docking()) {
        if (layout()) layout()->activate();
        P->FWindowServices->ShowDockPanel(true);
    }

    if (P->FEventFiles->OpenStartEvent(QCoreApplication::arguments())) FHub->UpdateCaption();
    // The program was told to end while a start-up message or question was open: nothing more
    // starts.
    if (P->FClosed) return;

    ShowStartupStage(QStringLiteral("STARTUP_STAGE9"));
    // A file named on the command line wins over the last event.
    if (!P->FServerCommands->AutoLoadServerEvent() && FHub->ELoadedEventFileName().isEmpty()) P->FEventFiles->AutoLoadFileEvent();
    if (P->FClosed) return;
    FreeSplash();
    // What an end without a question kept is the planner's one record of her change. It is named
    // here, with the start's other questions, before the tip of the day can come over it.
    P->FEventFiles->NameKeptCopiesAtStart();
    if (P->FClosed) return;
    NameKeptCardLayoutsAtStart();
    P->FEventFiles->ArmAutoSave();
    P->FEventFiles->AcceptDroppedFiles(this);
    // A server user who only prints tickets starts in the ticket window.
    if (TQV_User* user = FHub->CurrentUser();
        user && user->UserData()->GetField(QStringLiteral("Startmode")).compare(
                    QLatin1String("TICKETING"), Qt::CaseInsensitive) == 0)
        if (QAction* ticketing = P->FWindowServices->FindAction(QStringLiteral("TICKETING"))) {
            P->FWindowServices->UpdateActions();  // without a ticket right the command stays off
            ticketing->trigger();
        }
}

void TQVMainForm::showEvent(QShowEvent* event) {
    if (!P->FShown) {
        P->FShown = true;
        FormShow();
    }
    QMainWindow::showEvent(event);
}

// ---- Closing -------------------------------------------------------------------------------

// ---- Event files ---------------------------------------------------------------------------

void TQVMainForm::CreateEventFileActions() {
    TQVEventFileHooks hooks;
    hooks.AskSaveChanges = [this] { return AskSaveChanges(); };
    hooks.SaveEvent = [this] { SaveEvent(); };
    hooks.ChooseEventFileToOpen = [this](const QString& folder, const QString& filter) {
        return ChooseEventFileToOpen(folder, filter);
    };
    hooks.ChooseEventFileToSave = [this](const QString& folder, const QString& proposed,
                                         const QString& filter) {
        return ChooseEventFileToSave(folder, proposed, filter);
    };
    hooks.OpenEventFile = [this](const QString& filename) { return OpenEventFile(filename); };
    hooks.LoadTemplateEvent = [this](const QString& filename) { return LoadTemplateEvent(filename); };
    hooks.DetachRoomPanes = [this] { P->FRoomPanes->DetachRoomPanes(); };
    hooks.ShowEventRooms = [this] { ShowEventRooms(); };
    hooks.RESTModule = [this] { return P->FServerHost ? P->FServerHost->RESTModule() : nullptr; };
    hooks.SettleEdits = [] { return SettleShellEdits(); };
    hooks.SendRoomDesign = [this] { P->FRoomPanes->SendRoomDesign(); };
    hooks.ReadWithTypedCells = [](const std::function<void(const QStringList&)>& write) { ReadWithTypedCellInput(write); };
    hooks.HeldKept = [this](const QString& copy) {
        // The end from outside may be cut short by its backstop from here on: its copy is named
        // at the next start before anything waits. (A copy that the server made needless and
        // that goes is no longer named.)
        if (P->FEnding) P->FEventFiles->NoteKeptAtEnd(copy);
        if (P->FSessionEnd) P->FSessionEnd->HeldKept(FHub->ELoadedEventFileName());
    };
    P->FEventFiles = std::make_unique<TQVEventFiles>(*FHub, *P->FActionTable, this, std::move(hooks));
    P->FEventFiles->CreateActions();
}


bool TQVMainForm::OpenEventFile(const QString& filename) {
    return P->FEventFiles->OpenEventFile(filename);
}

TQVMainForm::TSaveAnswer TQVMainForm::AskSaveChanges() {
    return P->FEventFiles->AskSaveChanges();
}

void TQVMainForm::SaveEvent() {
    P->FEventFiles->SaveEvent();
}

QString TQVMainForm::ChooseEventFileToOpen(const QString& folder, const QString& filter) {
    return P->FEventFiles->ChooseEventFileToOpen(folder, filter);
}

QString TQVMainForm::ChooseEventFileToSave(const QString& folder, const QString& proposed,
                                           const QString& filter) {
    return P->FEventFiles->ChooseEventFileToSave(folder, proposed, filter);
}

bool TQVMainForm::LoadTemplateEvent(const QString& filename) {
    return P->FEventFiles->LoadEventFile(filename, true);
}

// ---- Closing -------------------------------------------------------------------------------

bool TQVMainForm::ConfirmFormEdits() {
    // Each asks as leaving its page or its record does.
    if (P->FLayout) {
        const QList<QWidget*> forms{P->FLayout->EventForm(), P->FLayout->PlannerForm(), P->FLayout->BudgetForm(),
                                    P->FGuestWindows ? P->FGuestWindows->GuestForm() : nullptr};
        for (QWidget* form : forms)
            if (!P->FLayout->LeavePageCheck(form)) return false;
    }
    // A guest form of its own (the ticket window's Edit Guest…) asks as leaving it does.
    for (TModalGuestForm1* form : TModalGuestForm1::ShownForms())
        if (!form->LeaveFormCheck()) return false;
    TFormRoleManager* roles = TFormRoleManager::Instance(false);
    return !roles || roles->LeaveFormCheck();
}

bool TQVMainForm::SettleEdits() {
    return FinishTypedInput() && ConfirmFormEdits();
}

bool TQVMainForm::HoldsTypedInput() const {
    if (TypedCellInputPending() || PendingTypedField(TTypedFieldKind::Event)) return true;
    if (!P->FLayout) return false;
    for (QWidget* page : std::initializer_list<QWidget*>{P->FLayout->EventForm(), P->FLayout->PlannerForm(), P->FLayout->BudgetForm()})
        if (auto* form = qobject_cast<TEventDataFormBase*>(page); form && form->Frame() && form->Frame()->IsModified())
            return true;
    const TGuestForm1* guest = P->FGuestWindows ? P->FGuestWindows->GuestForm() : nullptr;
    if (guest && guest->Guest() && guest->Frame()->IsModified()) return true;
    for (const TModalGuestForm1* form : TModalGuestForm1::ShownForms())
        if (form->HoldsEdits()) return true;
    // The role manager's too: its roles are the event's.
    const TFormRoleManager* roles = TFormRoleManager::Instance(false);
    return roles && roles->Role() && roles->RoleDataFrame()->IsModified();
}

bool TQVMainForm::CloseQuery() {
    // What is still being typed goes in before anything is asked: a refused text keeps the
    // window open, where it was typed.
    if (!SettleShellEdits()) return false;
    // The server's accounts are no part of the event, nor are the designs of the designers:
    // only closing asks about them.
    if (TFormUserManager* users = TFormUserManager::Instance(false); users && !users->LeaveFormCheck()) return false;
    if (TFormCardDesigner* designer = CardDesignerWindow(false); designer && !designer->AskToApplyChanges()) return false;
    if (TFormTableEditor* designer = TableDesignerWindow(false); designer && !designer->AskToSave()) return false;
    if (!P->FEventFiles->QueryClose()) return false;
    WriteWindowPosition(*this);
    return true;
}


void TQVMainForm::FormClose() {
    FHub->FExiting = true;
    P->FEventFiles->Close();
    // The card changes the server has not taken stay recorded for the next sign-in.
    KeepCardsWaitingForServer(RESTClient());
    if (TableLibrary) {
        try {
            TableLibrary->SaveUserObjects(UserObjectsPath());
        } catch (const EQVError& e) {
            LogMessage(QStringLiteral("SETTINGS_NOT_SAVED"),
                       {QDir::toNativeSeparators(UserObjectsPath()), e.Message()});
        }
    }
    // Settings kept on the server wait for it behind its waiting window while this window
    // stands (each exchange with the short bound of a closing program); one Cancel ends them
    // all, and the local file keeps them.
    std::optional<TQVRESTModule::TWaitFlow> serverwait;
    if (TQVRESTModule* module = P->FServerHost ? P->FServerHost->RESTModule() : nullptr) serverwait.emplace(module);
    SaveSettingsAtExit();
}

void TQVMainForm::SaveSettingsAtExit() {
    // Settings that cannot be written are said before the program ends. Retry writes them again
    // (once the planner has made room); OK ends the program without them, and the next start
    // has the settings the files hold. Nothing here keeps the program from ending.
    for (;;) {
        QStringList failed;
        for (const QString& failure : {FHub->SaveSettings(),
                                       DataSourceManager() ? DataSourceManager()->UpdateConfig() : QString(),
                                       WriteMissingTexts()})
            if (!failure.isEmpty()) failed.append(failure);
        if (failed.isEmpty() || AskRetryOrOk(QStringLiteral("SETTINGS_NOT_SAVED_AT_EXIT"), {failed.join(u'\n')}) != mrRetry)
            return;
    }
}

QString TQVMainForm::KeepHeldUnasked(bool mayWait, bool ending) {
    const TQVUnattendedPrompts unattended;
    // Cell editors end as Enter ends them; the forms' edits are applied as Apply applies them.
    // A text that cannot be taken stays where it was typed (and the log says why).
    FinishTypedInput();
    // The card layouts are the program's files, not the event's: the event's copy does not hold
    // them. Their copy is written before anything can wait.
    KeepCardDesignUnasked(ending || P->FEnding);
    if (P->FLayout) {
        for (QWidget* page : std::initializer_list<QWidget*>{P->FLayout->EventForm(), P->FLayout->PlannerForm(), P->FLayout->BudgetForm()})
            if (auto* form = qobject_cast<TEventDataFormBase*>(page); form && form->Frame() && form->Frame()->IsModified())
                form->Frame()->ApplyDataExecute();
    }
    if (TGuestForm1* guest = P->FGuestWindows ? P->FGuestWindows->GuestForm() : nullptr;
        guest && guest->Guest() && guest->Frame()->IsModified())
        guest->Frame()->ApplyDataExecute();
    for (TModalGuestForm1* form : TModalGuestForm1::ShownForms())
        if (form->HoldsEdits()) form->Frame()->ApplyDataExecute();
    if (TFormRoleManager* roles = TFormRoleManager::Instance(false); roles && roles->Role() && roles->RoleDataFrame()->IsModified())
        roles->RoleDataFrame()->ApplyDataExecute();
    return P->FEventFiles->KeepHeld(mayWait);
}

void TQVMainForm::EndUnasked() {
    // One end, however often and from wherever it is asked for.
    if (P->FClosed || P->FEnding) return;
    P->FEnding = true;
    // From here on nobody answers: a question that a step on its way out still asks (one that
    // was open when the end came) gets its Escape answer.
    P->FUnattended = std::make_unique<TQVUnattendedPrompts>();
    // Nothing of the end waits for the server longer than a closing program's short bound: not
    // what it sends, not a wait that was under way when it came. What has not gone by then is
    // in the copy, which is written before anything is sent.
    if (TQVRESTModule* module = P->FServerHost ? P->FServerHost->RESTModule() : nullptr)
        module->EndWaitsWithin(TQVServerTimeouts::kPollMs);
    // An automatic seating under way ends as its Abort ends it: the end does not wait for it to
    // run its course, and its plan would come only after the copy.
    ProgramSeatingProgress().RequestAbort();
    // Other long work under way (a batch of mails) stops as its Stop stops it: nothing new
    // starts after the copy. What it still finishes on its way out (a mail the server takes
    // meanwhile) is kept once it has unwound, in the copy written again, nothing waiting.
    TQVWorkUnderWay::StopAll([this] { KeepHeldUnasked(false); });
    // The copy is named at the next start as soon as it is written (HeldKept).
    KeepHeldUnasked();
    FormClose();
    P->FClosed = true;
    // The dialogs and other windows go first (an open question's loop ends with its window), so
    // that the main window's close is the last one, which ends the program. A close that was
    // under way (File > Exit asking) takes that part once its question is gone.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window != this && window->isVisible()) window->hide();
    // The window is still being shown (the end came while a start-up message or question was
    // open): it goes once it stands (setVisible).
    if (P->FShowing) return;
    close();
}

void TQVMainForm::setVisible(bool visible) {
    if (!visible || P->FShowing) {
        QMainWindow::setVisible(visible);
        return;
    }
    P->FShowing = true;
    QMainWindow::setVisible(true);
    P->FShowing = false;
    // An end from outside that came while the window was being shown has ended all but the
    // window: it goes now that it stands, and the program's loop ends as soon as it runs (it
    // may not run yet, and a closed window would not end it then).
    if (P->FClosed && isVisible()) {
        close();
        QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    }
}

void TQVMainForm::KeepAtExit() {
    if (P->FClosed) return;
    // No window is touched and no event handled any more: the display is gone. The settings
    // stay as the files hold them.
    P->FUnattended = std::make_unique<TQVUnattendedPrompts>();
    FHub->FExiting = true;
    P->FEventFiles->NoteKeptAtEnd(KeepHeldUnasked(false, true));
    P->FEventFiles->Close();
    KeepCardsWaitingForServer(RESTClient());
    P->FClosed = true;
}

void TQVMainForm::closeEvent(QCloseEvent* event) {
    if (P->FClosed) {
        event->accept();
        return;
    }
    // The session's end, answered already or letting nobody ask: nothing is asked any more.
    const TQVSessionEnd::TAnswer sessionAnswer = P->FSessionEnd ? P->FSessionEnd->Answer() : TQVSessionEnd::TAnswer::None;
    if (sessionAnswer != TQVSessionEnd::TAnswer::None) {
        const TQVUnattendedPrompts unattended;
        // What the planner answered at the session's end stays answered.
        if (sessionAnswer == TQVSessionEnd::TAnswer::Kept) P->FEventFiles->NoteKeptAtEnd(KeepHeldUnasked(true, true));
        FinishClose(event);
        return;
    }
    if (RefuseWhileEventBusy()) {
        event->ignore();
        return;
    }
    const bool leave = CloseQuery();
    // A termination signal that came while a question was open ended the program meanwhile.
    if (P->FClosed) {
        event->accept();
        return;
    }
    if (!leave) {
        event->ignore();
        return;
    }
    FinishClose(event);
}

void TQVMainForm::FinishClose(QCloseEvent* event) {
    FormClose();
    P->FClosed = true;
    // The program's other windows go with this one, asking nothing more: the tool windows,
    // the designers, the log console, floating pages. The program's quit closes every window
    // that is still shown, and one that refused to close would keep the program running.
    for (QWidget* window : findChildren<QWidget*>())
        if (window->isWindow() && window->isVisible()) window->hide();
    event->accept();
}

TQVMainForm::~TQVMainForm() {
    // What is still sent to the server on the way out no longer waits with the event loop
    // turning: the window is half gone.
    FHub->FExiting = true;
    // Windows going may bring a report page to the front: it runs nothing any more.
    const TTmfViewer::THoldRuns held;
    TTmfPainterDriver::SetDefaultRenderObject({});
    // A window that goes without being closed leaves no lock behind either.
    if (P->FEventFiles) P->FEventFiles->Release(!P->FClosed);
    // The guest commands and their automatic seating, then the guest windows, go before the
    // listener lists and the event.
    P->FGuestCommands.reset();
    P->FFindCommands.reset();
    P->FPictureCommands.reset();
    P->FCardDesignerCommands.reset();
    P->FGuestWindows->DestroyWindows();
    FreeCardDesigner();
    P->FTicketing.reset();
    if (P->FLayout) {
        P->FLayout->Detach();
        P->FLayout->DestroyWindows();
    }
    // The report viewers and room panes go before the reports and rooms they show.
    SetReportHost(nullptr);
    if (P->FReportViews) P->FReportViews->CloseReportViewers();
    SetRoomViewProvider(nullptr);
    if (P->FRoomPanes) P->FRoomPanes->CloseRoomPanes();
    P->FReportCommands.reset();
    P->FRoomCommands.reset();
    P->FReportViews.reset();
    P->FRoomPanes.reset();
    FHub->FreeEventAndData();
    P->FRelationImages.reset();
    P->FGroupStateImages.reset();
    P->FDBImages.reset();
    FreeTableLibrary();
    FreePlanObjectUnit();

    TQVLogger::SetLogSink(nullptr);
    SetFolderPicker(nullptr);
    P->FUnattended.reset();
    if (P->FPrompts && InstalledPromptService() == P->FPrompts.get()) SetPromptService(nullptr);
    SetPlanShell(nullptr);
    P->FGuestWindows.reset();
    SetFieldSelectionDialog(nullptr);
    SetDataServices(nullptr);
    SetShellServices(nullptr);
    FHub->CloseSettingsFiles();
    if (WindowShell() == P->FWindowServices.get()) SetWindowShell(nullptr);
    if (gMainForm == this) gMainForm = nullptr;
}


// ---- Room panes ----------------------------------------------------------------------------

TTableView* TQVMainForm::ContextTableView() const {
    return P->FRoomPanes ? P->FRoomPanes->ContextTableView() : nullptr;
}

void LoadStartupImages(TQVMainForm::TParts& parts) {
    const QString system = QStringLiteral("system");
    parts.FRelationImages =
        std::make_unique<TGPImageList2>(GetImagePath(QStringLiteral("relations.png"), system), 16, 16);
    parts.FGroupStateImages = std::make_unique<TGroupStateImageList>(
        GetImagePath(QStringLiteral("groupstates.png"), system), 30, 20);
    parts.FDBImages =
        std::make_unique<TGPImageList2>(GetImagePath(QStringLiteral("dbicons.png"), system), 16, 16);
    // The picture drawn in place of any picture whose file is missing; kept in the shared map.
    LoadMissingImageBitmap(GetImagePath(QStringLiteral("missing_image.png"), system));
    const QString printarea = GetImagePath(QStringLiteral("printarea.png"), system);
    GlobalImageMap->AddImage(printarea, LoadImageAsBitmap(printarea));
}

void WriteWindowPosition(const TQVMainForm& window) {
    TCustomIniFile& userIni = *window.Hub()->UserIni();
    try {
        const QRect r = window.geometry();
        userIni.WriteInteger(kWindowPos, QStringLiteral("Left"), r.left());
        userIni.WriteInteger(kWindowPos, QStringLiteral("Top"), r.top());
        userIni.WriteInteger(kWindowPos, QStringLiteral("Width"), r.width());
        userIni.WriteInteger(kWindowPos, QStringLiteral("Height"), r.height());
    } catch (const EQVError& e) {
        LogMessage(QStringLiteral("SETTINGS_NOT_SAVED"),
                       {QDir::toNativeSeparators(userIni.FileName()), e.Message()});
    }
}

void CreateSettingsActions(TQVMainForm& window, TQVMainForm::TParts& parts) {
    parts.FSettingsCommands = std::make_unique<TQVSettingsCommands>(
        *window.Hub(), *parts.FEventFiles, *parts.FActionTable, &window,
        TQVSettingsCommandHooks{.ReapplyViewMode = [&parts] { parts.FRoomPanes->SetViewMode(parts.FRoomPanes->RoomViewMode()); },
                                .SwitchLanguage = [&window](const QString& code) { window.SwitchLanguage(code); }});
    parts.FSettingsCommands->CreateActions();
}

} // namespace qv
