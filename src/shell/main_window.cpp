#include "shell/main_window.h"
#include "shell/ticketing_mode.h"

#include "cards/card_objects.h"
#include "cards/card_config.h"
#include "cards/card_store.h"
#include "cards/ui/card_designer.h"
#include "controls/action_localization.h"
#include "controls/color_pick_combo.h"
#include "controls/dock_controls.h"
#include "controls/dockable_form.h"
#include "controls/drop_files_target.h"
#include "controls/menus.h"
#include "controls/role_menu.h"
#include "dialogs/field_sel_form.h"
#include "exchange/data_sources.h"
#include "exchange/ui/guest_list_export.h"
#include "guestviews/base_tree_frame.h"


#include "eventdata/defaulter.h"
#include "eventdata/event.h"
#include "eventdata/event_busy.h"
#include "eventdata/filters.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/role.h"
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
#include "shell/database_commands.h"
#include "shell/export_commands.h"
#include "shell/main_window_layout.h"
#include "dialogs/prompt_service.h"
#include "dialogs/splash.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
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
                    .ScheduleActionUpdate = [this] { FWindowServices->ScheduleActionUpdate(); },
                    .ShowCaption = [this](const QString& caption) { setWindowTitle(caption); },
                    .RESTClient = [this] { return RESTClient(); },
                    .Defaulter = [this] { return Defaulter(); },
                    // The log console exists from the start, before the language was known.
                    .LanguageSwitched = [this] { if (FLogConsole) FLogConsole->UpdateFormUIL(); }})) {
    setObjectName(QStringLiteral("QVMainForm"));
    gMainForm = this;
    CreateWindowServices();
    FormCreate();
}

// ---- Creation ------------------------------------------------------------------------------

void TQVMainForm::FormCreate() {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    QApplication::setStartDragDistance(20);

    // The log console receives the log from the start.
    FLogConsole = new TLogConsoleForm(this);
    TQVLogger::SetLogSink(FLogConsole);
    SetShellServices(FHub.get());
    SetDataServices(FHub.get());
    // The guest windows answer the plan objects (TQVGuestWindows).
    FGuestWindows = std::make_unique<TQVGuestWindows>(
        *FWindowServices, TQVGuestWindows::THooks{
                   [this](bool value) { FHub->SetEModified(value); },
                   [this] { return FHub->GetSeatDistance(); },
                   [this] { return FHub->FExtendedFormat ? FHub->ELoadedEventFileName() : QString(); },
                   [this](TDockableForm* form, bool show) { ShowToolWindow(form, show); },
                   [this](TQV_Guest* guest) {
                       if (FFindCommands) FFindCommands->DoFindGuestSeat(guest);
                   },
               });
    SetPlanShell(FGuestWindows.get());
    // The guest lists choose their columns in the field selection dialog.
    SetFieldSelectionDialog([](QString& columns) { return SelectFieldsDialog(columns, QString()); });
    // Report pages draw their plan pictures through the open event.
    TTmfPainterDriver::SetDefaultRenderObject([this](QPainter& g, const QRectF& r, const QString& id) {
        if (FRoomPanes) FRoomPanes->RenderObject(g, id, r.x(), r.y(), r.width(), r.height());
    });
    // A prompt service installed before the window (a test's) stays in place.
    if (!InstalledPromptService()) {
        FPrompts = std::make_unique<TQVDialogPrompts>();
        SetPromptService(FPrompts.get());
    }
    FFolderPicker = std::make_unique<TQVFolderPicker>();
    SetFolderPicker(FFolderPicker.get());

    FHub->CreateDataSets();

    FHub->OpenSettingsFiles();
    FHub->InitSystemFields();
    FHub->SwitchLanguage();
    TGenericDataSet* systemData = FHub->SystemData();

    FServerHost = std::make_unique<TQVServerHost>(
        *FHub, *FHub, *FGuestWindows, *FWindowServices,
        TQVServerHostHooks{[this](bool loading, bool syncing) { FHub->SetBusyFlags(loading, syncing); },
                           [this] { return FHub->IsExiting(); }, [this](TQV_User* user) { FHub->SetCurrentUser(user); },
                           [this](const QString& text) { statusBar()->showMessage(text, 10000); },
                           [this](const TQVServerHostHooks::TSettingsWrap& wrap) { FHub->UserIniRef() = wrap(std::move(FHub->UserIniRef())); },
                           [this] { FHub->UpdateCaption(); }},
        this);
    if (!systemData->GetField(QStringLiteral("DB_SERVICE_URL")).isEmpty()) {
        ShowStartupStage(QStringLiteral("STARTUP_STAGE8"));
        FServerHost->CreateModule();
    }

    FHub->LoadSettings();
    FHub->SwitchLanguage();

    ShowStartupStage(QStringLiteral("STARTUP_STAGE1"));
    const QString skin = FHub->UserIni()->ReadString(QStringLiteral("Skin Settings"),
                                              QStringLiteral("DefaultBackgroundColor"),
                                              QStringLiteral("clBtnFace"));
    bool colorOk = false;
    FMenuSelectionColor = ColorFromName(skin, ColorFromName(QStringLiteral("clBtnFace"), Qt::lightGray),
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
    LoadStartupImages();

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
    FImportCommands->LoadImportSettings();
    FImportCommands->LoadGroupImportSettings();
    FHub->LocalData()->SetField(QStringLiteral("SYS_AVAILABLE_FONTS"),
                                TTruetypeFontMap::Instance().EFontNames());
    // Card formats and layouts for place cards and name labels.
    ScanForCards(*FHub->LocalData(), RESTClient(), QString());
    // Answers the sign-in fetched for the cards are taken; none may linger for later reads.
    if (FServerHost->RESTModule()) FServerHost->RESTModule()->ClearPrefetched();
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
    FGuestWindows->CreateWindows(FPageControl);
    FLayout->CreateEventWindows();
    FLayout->CreateTableLibraryWindow();

    FHub->UpdateCaption();
}

void TQVMainForm::LoadStartupImages() {
    const QString system = QStringLiteral("system");
    FRelationImages =
        std::make_unique<TGPImageList2>(GetImagePath(QStringLiteral("relations.png"), system), 16, 16);
    FGroupStateImages = std::make_unique<TGroupStateImageList>(
        GetImagePath(QStringLiteral("groupstates.png"), system), 30, 20);
    FDBImages =
        std::make_unique<TGPImageList2>(GetImagePath(QStringLiteral("dbicons.png"), system), 16, 16);
    // The picture drawn in place of any picture whose file is missing; kept in the shared map.
    LoadMissingImageBitmap(GetImagePath(QStringLiteral("missing_image.png"), system));
    const QString printarea = GetImagePath(QStringLiteral("printarea.png"), system);
    GlobalImageMap->AddImage(printarea, LoadImageAsBitmap(printarea));
}

void TQVMainForm::CreateMenus() {
    FWindowServices->CreateActionTable();
    FActionTable = FWindowServices->ActionTable();
    CreateRoomAndReportServices();
    CreateActions();
    FActionTable->CreateMainActions();
    SetRoomViewProvider(FRoomPanes.get());
    FRoomCommands->CreateActions();
    SetReportHost(FReportViews.get());
    FReportCommands->CreateActions();
    FRoomCommands->CreateViewModeActions();
    LocalizeActionList(FWindowServices->Actions(), &FWindowServices->ActionImages());
    BuildMainMenu();
    BuildLanguageMenu();
    FToolBar = new QToolBar(this);
    FToolBar->setObjectName(QStringLiteral("QVToolBar1"));
    FToolBar->setMovable(false);
    addToolBar(Qt::TopToolBarArea, FToolBar);
    FWindowServices->ConfigureToolbarFromDefinition(FToolBar, QStringLiteral("MAINFORM_TOOLBAR"));
    FPageControl = new TQVPageControl(this);
    FPageControl->setObjectName(QStringLiteral("PageControl1"));
    FPageControl->setDocumentMode(true);
    setCentralWidget(FPageControl);
    FWindowServices->AttachDocking(std::make_unique<TQVDockManager>(this, FPageControl));
    connect(FPageControl, &TQVPageControl::UndockRequested, this, [this](int index) {
        if (auto* form = qobject_cast<TDockableForm*>(FPageControl->widget(index))) {
            FWindowServices->UndockPage(form);
            form->move(QCursor::pos());
        }
    });
    setDockOptions(AnimatedDocks); // tool windows are never joined into tabs of their own
    const std::pair<QMenu**, const char*> tabMenus[] = {{&FRoomTabPopupMenu, "ROOMTAB_CONTEXTMENU"},
                                                        {&FReportTabPopupMenu, "REPORTTAB_CONTEXTMENU"},
                                                        {&FPageControlPopupMenu, "PAGE_CONTEXTMENU"}};
    for (const auto& [menu, id] : tabMenus) {
        *menu = new QMenu(this);
        (*menu)->setObjectName(QString::fromLatin1(id));
        FWindowServices->ConfigurePopupMenuFromDefinition(*menu, QString::fromLatin1(id));
    }
    FLayout = new TQVMainLayout(this);
    QTabBar* tabs = FPageControl->tabBar();
    tabs->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tabs, &QWidget::customContextMenuRequested, this, [this, tabs](const QPoint& pos) {
        const int index = tabs->tabAt(pos);
        QMenu* menu = TabPopupMenu(index);
        if (!menu || menu->isEmpty()) return;
        FPageControl->setCurrentIndex(index);
        if (auto* pane = qobject_cast<TTableView*>(FPageControl->widget(index))) TTableView::SetLastContextView(pane);
        FWindowServices->UpdateActions();
        menu->popup(tabs->mapToGlobal(pos));
    });
}

void TQVMainForm::CreateRoomAndReportServices() {
    const auto pages = [this]() -> QTabWidget* { return FPageControl; };
    FRoomPanes = std::make_unique<TQVRoomPanes>(
        *FWindowServices, this,
        TQVRoomPaneHooks{pages, [this] { if (FLayout) FLayout->BindEventWindows(); },
                         [this] { if (FLayout) FLayout->DetachEventWindows(); }});
    FReportViews = std::make_unique<TQVReportViews>(*FWindowServices, pages);
    const auto submenu = [this](const QString& name, std::function<QList<QAction*>(QAction*)> entries) {
        return FWindowServices->AddEntrySubmenu(name, std::move(entries));
    };
    FRoomCommands = std::make_unique<TQVRoomCommands>(
        *FWindowServices, *FGuestWindows, *FHub, *FActionTable, *FRoomPanes, *FReportViews, this,
        TQVRoomCommandHooks{[this](bool save, const QString& folder, const QString& proposed) {
                                return ChooseRoomFile(save, folder, proposed);
                            },
                            submenu, [this] { return FTicketing.get(); }, [] { return MainColorMapColor(); }});
    FReportCommands = std::make_unique<TQVReportCommands>(
        *FWindowServices, *FGuestWindows, *FActionTable, *FReportViews,
        TQVReportCommandHooks{submenu, [this](const TGenericDataSet& settings, QString& text) {
                                  return FExportCommands && FExportCommands->RunExport(settings, text);
                              }});
}

void TQVMainForm::ShowEventRooms() {
    FRoomPanes->ShowEventRooms();
    if (FReportViews) FReportViews->RunShownReports();
}

IQVRESTClient* TQVMainForm::RESTClient() {
    return FServerHost ? FServerHost->RESTModule() : nullptr;
}

TQV_Defaulter* TQVMainForm::Defaulter() {
    return FHub->LoadedDefaulter();
}

QString TQVMainForm::ChooseRoomFile(bool save, const QString& folder, const QString& proposed) {
    return FRoomCommands->ChooseRoomFileDialog(save, folder, proposed);
}

QString TQVMainForm::ChoosePersonListFile(const QString& folder, const QString& filter) {
    return FImportCommands->AskPersonListFile(folder, filter);
}

QString TQVMainForm::ChooseExchangeFile(bool save, const QString& filter) {
    return FImportCommands->AskExchangeFile(save, filter);
}

QString TQVMainForm::ChooseImportFile(const QString& filter) {
    return FImportCommands->AskImportFile(filter);
}

// ---- First showing -------------------------------------------------------------------------

QRect TQVMainForm::InitialGeometry(const QRect& workarea) const {
    TCustomIniFile& userIni = *FHub->UserIni();
    // The first start (no stored size) takes the screen's whole work area.
    if (!userIni.ValueExists(kWindowPos, QStringLiteral("Width")) ||
        !userIni.ValueExists(kWindowPos, QStringLiteral("Height")))
        return workarea;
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
    if (FWindowServices->Docking()) {
        if (layout()) layout()->activate();
        FWindowServices->ShowDockPanel(true);
    }

    if (FEventFiles->OpenStartEvent(QCoreApplication::arguments())) FHub->UpdateCaption();

    ShowStartupStage(QStringLiteral("STARTUP_STAGE9"));
    // A file named on the command line wins over the last event.
    if (!FServerCommands->AutoLoadServerEvent() && FHub->ELoadedEventFileName().isEmpty()) FEventFiles->AutoLoadFileEvent();
    FreeSplash();
    FEventFiles->ArmAutoSave();
    FEventFiles->AcceptDroppedFiles(this);
    // A server user who only prints tickets starts in the ticket window.
    if (TQV_User* user = FHub->CurrentUser();
        user && user->UserData()->GetField(QStringLiteral("Startmode")).compare(
                    QLatin1String("TICKETING"), Qt::CaseInsensitive) == 0)
        if (QAction* ticketing = FWindowServices->FindAction(QStringLiteral("TICKETING"))) {
            FWindowServices->UpdateActions();  // without a ticket right the command stays off
            ticketing->trigger();
        }
}

void TQVMainForm::showEvent(QShowEvent* event) {
    if (!FShown) {
        FShown = true;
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
    hooks.DetachRoomPanes = [this] { FRoomPanes->DetachRoomPanes(); };
    hooks.ShowEventRooms = [this] { ShowEventRooms(); };
    hooks.RESTModule = [this] { return FServerHost->RESTModule(); };
    FEventFiles = std::make_unique<TQVEventFiles>(*FHub, *FActionTable, this, std::move(hooks));
    FEventFiles->CreateActions();
}

void TQVMainForm::CreateSettingsActions() {
    FSettingsCommands = std::make_unique<TQVSettingsCommands>(
        *FHub, *FEventFiles, *FActionTable, this,
        TQVSettingsCommandHooks{.ReapplyViewMode = [this] { FRoomPanes->SetViewMode(FRoomPanes->RoomViewMode()); },
                                .ApplyLanguage = [this] { ApplyLanguage(); }});
    FSettingsCommands->CreateActions();
}

bool TQVMainForm::OpenEventFile(const QString& filename) {
    return FEventFiles->OpenEventFile(filename);
}

TQVMainForm::TSaveAnswer TQVMainForm::AskSaveChanges() {
    return FEventFiles->AskSaveChanges();
}

void TQVMainForm::SaveEvent() {
    FEventFiles->SaveEvent();
}

QString TQVMainForm::ChooseEventFileToOpen(const QString& folder, const QString& filter) {
    return FEventFiles->ChooseEventFileToOpen(folder, filter);
}

QString TQVMainForm::ChooseEventFileToSave(const QString& folder, const QString& proposed,
                                           const QString& filter) {
    return FEventFiles->ChooseEventFileToSave(folder, proposed, filter);
}

bool TQVMainForm::LoadTemplateEvent(const QString& filename) {
    return FEventFiles->LoadEventFile(filename, true);
}

// ---- Closing -------------------------------------------------------------------------------

bool TQVMainForm::CloseQuery() {
    if (!FEventFiles->QueryClose()) return false;
    WriteWindowPosition();
    return true;
}

void TQVMainForm::WriteWindowPosition() {
    TCustomIniFile& userIni = *FHub->UserIni();
    try {
        const QRect r = geometry();
        userIni.WriteInteger(kWindowPos, QStringLiteral("Left"), r.left());
        userIni.WriteInteger(kWindowPos, QStringLiteral("Top"), r.top());
        userIni.WriteInteger(kWindowPos, QStringLiteral("Width"), r.width());
        userIni.WriteInteger(kWindowPos, QStringLiteral("Height"), r.height());
    } catch (const EQVError& e) {
        LogMessage(QStringLiteral("SETTINGS_NOT_SAVED"),
                       {QDir::toNativeSeparators(userIni.FileName()), e.Message()});
    }
}

void TQVMainForm::FormClose() {
    FHub->FExiting = true;
    FEventFiles->Close();
    if (TableLibrary) {
        try {
            TableLibrary->SaveUserObjects(UserObjectsPath());
        } catch (const EQVError& e) {
            LogMessage(QStringLiteral("SETTINGS_NOT_SAVED"),
                       {QDir::toNativeSeparators(UserObjectsPath()), e.Message()});
        }
    }
    FHub->SaveSettings();
}

void TQVMainForm::closeEvent(QCloseEvent* event) {
    if (FClosed) {
        event->accept();
        return;
    }
    if (RefuseWhileEventBusy()) {
        event->ignore();
        return;
    }
    if (!CloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    FClosed = true;
    if (FLogConsole) FLogConsole->hide();
    event->accept();
}

TQVMainForm::~TQVMainForm() {
    // What is still sent to the server on the way out no longer waits with the event loop
    // turning: the window is half gone.
    FHub->FExiting = true;
    TTmfPainterDriver::SetDefaultRenderObject({});
    // A window that goes without being closed leaves no lock behind either.
    if (FEventFiles) FEventFiles->Release(!FClosed);
    // The guest commands and their automatic seating, then the guest windows, go before the
    // listener lists and the event.
    FGuestCommands.reset();
    FFindCommands.reset();
    FPictureCommands.reset();
    FCardDesignerCommands.reset();
    FGuestWindows->DestroyWindows();
    FreeCardDesigner();
    FTicketing.reset();
    if (FLayout) {
        FLayout->Detach();
        FLayout->DestroyWindows();
    }
    // The report viewers and room panes go before the reports and rooms they show.
    SetReportHost(nullptr);
    if (FReportViews) FReportViews->CloseReportViewers();
    SetRoomViewProvider(nullptr);
    if (FRoomPanes) FRoomPanes->CloseRoomPanes();
    FReportCommands.reset();
    FRoomCommands.reset();
    FReportViews.reset();
    FRoomPanes.reset();
    FHub->FreeEventAndData();
    FRelationImages.reset();
    FGroupStateImages.reset();
    FDBImages.reset();
    FreeTableLibrary();
    FreePlanObjectUnit();

    TQVLogger::SetLogSink(nullptr);
    SetFolderPicker(nullptr);
    if (FPrompts && InstalledPromptService() == FPrompts.get()) SetPromptService(nullptr);
    SetPlanShell(nullptr);
    FGuestWindows.reset();
    SetFieldSelectionDialog(nullptr);
    SetDataServices(nullptr);
    SetShellServices(nullptr);
    FHub->CloseSettingsFiles();
    if (WindowShell() == FWindowServices.get()) SetWindowShell(nullptr);
    if (gMainForm == this) gMainForm = nullptr;
}


// ---- Room panes ----------------------------------------------------------------------------

TTableView* TQVMainForm::ContextTableView() const {
    return FRoomPanes ? FRoomPanes->ContextTableView() : nullptr;
}

} // namespace qv
