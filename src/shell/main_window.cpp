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

const QString kUserIniName = QStringLiteral("qvuser.ini");
const QString kWindowPos = QStringLiteral("WindowPos");

// A problem found while the settings files are opened, logged once the language is known.
struct TStartupNote {
    QString msgid;
    QVariantList args;
};

std::vector<TStartupNote>& StartupNotes() {
    static std::vector<TStartupNote> notes;
    return notes;
}

void NoteFileState(const QString& path, const TUTF8IniFile& file) {
    if (!file.ReadError().isEmpty())
        StartupNotes().push_back({QStringLiteral("SETTINGS_FILE_UNREADABLE"),
                                  {QDir::toNativeSeparators(path), file.ReadError()}});
    else if (!QFileInfo::exists(path))
        StartupNotes().push_back(
            {QStringLiteral("SETTINGS_FILE_MISSING"), {QDir::toNativeSeparators(path)}});
}

std::unique_ptr<TUTF8IniFile> OpenIni(const QString& path, bool noteMissing) {
    auto ini = std::make_unique<TUTF8IniFile>(path);
    if (noteMissing || QFileInfo::exists(path)) NoteFileState(path, *ini);
    return ini;
}

// Lays the file over `below` when it exists; otherwise `below` stays on top.
std::unique_ptr<TCustomIniFile> Overlay(const QString& path, std::unique_ptr<TCustomIniFile> below) {
    if (!FileExistsAnyCase(path)) return below;
    auto overlay = std::make_unique<TUTF8ConfigFile>(ResolvePathCase(path), std::move(below));
    NoteFileState(path, *overlay);
    return overlay;
}

// Logs a message of section "LOG_MESSAGES"; the English text stands in when the language files
// are missing, so that the log still tells what happened.
void LogMessage(const QString& msgid, const QVariantList& args) {
    static const QHash<QString, QString> english{
        {QStringLiteral("SETTINGS_FILE_MISSING"), QStringLiteral("%s was not found; its defaults are used")},
        {QStringLiteral("SETTINGS_FILE_UNREADABLE"),
         QStringLiteral("%s was skipped and its defaults are used: %s")},
        {QStringLiteral("CONFIG_FOLDER_MISSING"),
         QStringLiteral("The configuration folder %s is missing; the built-in defaults are used")},
        {QStringLiteral("LANGUAGE_UNKNOWN"),
         QStringLiteral("The language \"%s\" is not offered; %s is used instead")},
        {QStringLiteral("SERVER_OFFLINE"),
         QStringLiteral("The server %s is not used: this installation works offline")},
        {QStringLiteral("SETTING_NOT_A_COLOR"),
         QStringLiteral("The setting %s (\"%s\") is not a colour; the default is used")},
        {QStringLiteral("WINDOWPOS_IGNORED"),
         QStringLiteral("The stored window position %d, %d, %d x %d lies off every screen; the "
                        "default position is used")},
        {QStringLiteral("SETTINGS_NOT_SAVED"),
         QStringLiteral("The settings could not be written to %s: %s")},
    };
    TQVLogger::Log(FormatText(LocalizeTextLF(QStringLiteral("LOG_MESSAGES"), msgid,
                                             english.value(msgid, msgid)),
                              args));
}

} // namespace

TQVMainForm* QVMainForm() {
    return gMainForm;
}

TQVMainForm::TQVMainForm(QWidget* parent) : QMainWindow(parent) {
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
    SetShellServices(this);
    SetDataServices(this);
    // The guest windows answer the plan objects (TQVGuestWindows).
    FGuestWindows = std::make_unique<TQVGuestWindows>(
        *FWindowServices, TQVGuestWindows::THooks{
                   [this](bool value) { SetEModified(value); },
                   [this] { return GetSeatDistance(); },
                   [this] { return FExtendedFormat ? FLoadedEventFileName : QString(); },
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

    FSystemData = std::make_unique<TGenericDataSet>();
    FImportData = std::make_unique<TGenericDataSet>();
    FLocalData = std::make_unique<TGenericDataSet>();

    OpenSettingsFiles();
    FSystemData->LoadDefaults(QStringLiteral("SYSTEMDATA"));
    InitFixedSystemFields(*FSystemData, FProgramIni.get());
    SwitchLanguage();

    FServerHost = std::make_unique<TQVServerHost>(
        *this, *this, *FGuestWindows, *FWindowServices,
        TQVServerHostHooks{[this](bool loading, bool syncing) {
                               FLoading = loading;
                               FSyncing = syncing;
                           },
                           [this] { return FExiting; }, [this](TQV_User* user) { SetCurrentUser(user); },
                           [this](const QString& text) { statusBar()->showMessage(text, 10000); },
                           [this](const TQVServerHostHooks::TSettingsWrap& wrap) { FUserIni = wrap(std::move(FUserIni)); }},
        this);
    if (!FSystemData->GetField(QStringLiteral("DB_SERVICE_URL")).isEmpty()) {
        ShowStartupStage(QStringLiteral("STARTUP_STAGE8"));
        FServerHost->CreateModule();
    }

    FSeatGeometry = LoadSystemSettings(*FSystemData, FUserIni.get(), FProgramIni.get());
    SwitchLanguage();

    ShowStartupStage(QStringLiteral("STARTUP_STAGE1"));
    const QString skin = FUserIni->ReadString(QStringLiteral("Skin Settings"),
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
        ReadColorSetting(FSystemData->GetField(QStringLiteral("SYS_COLOR_NAMELABEL")), 0xFF000080u) |
        0xFF000000u));
    if (GPGridPen && !FSystemData->GetField(QStringLiteral("SYS_COLOR_GRID")).isEmpty())
        GPGridPen->setColor(QColor::fromRgba(
            ReadColorSetting(FSystemData->GetField(QStringLiteral("SYS_COLOR_GRID")), 0x040000FFu)));

    ShowStartupStage(QStringLiteral("STARTUP_STAGE2"));
    LoadStartupImages();

    ShowStartupStage(QStringLiteral("STARTUP_STAGE3"));
    RegisterCursors();
    LoadLabelFieldChoices(FProgramIni.get());
    LoadCardFieldChoices();

    ShowStartupStage(QStringLiteral("STARTUP_STAGE4"));
    const QString defaulting = TQV_Defaulter::DefaultingFilePath(FPartnerId.trimmed());
    try {
        FDefaulter = std::make_unique<TQV_Defaulter>(defaulting);
    } catch (const EInOutError& e) {
        LogMessage(QStringLiteral("SETTINGS_FILE_UNREADABLE"),
                       {QDir::toNativeSeparators(defaulting), e.Message()});
    }
    CreateMenus();

    ShowStartupStage(QStringLiteral("STARTUP_STAGE5"));
    // The table factory and styles, then the table library ("objects.xml", then the user's
    // "user_objects.xml"); a library file that cannot be read is logged and skipped.
    InitPlanObjectUnit();
    CreateTableLibrary();
    ShowStartupStage(QStringLiteral("STARTUP_STAGE6"));

    ShowStartupStage(QStringLiteral("STARTUP_STAGE7"));
    FRoleConfig = std::make_unique<TRoleConfig>();
    FEvent = std::make_unique<TQV_Event>(QUuid::createUuid());
    // The role pictures serve seats and guests; "roles.xml" (or the partner's variant) gives
    // the role tree. A file that cannot be read is logged and leaves the built-in root role.
    SetRoleImages(FRoleConfig->RoleImageList());
    FRoleConfig->SetEventData(FEvent.get());
    QString roleError;
    if (!FRoleConfig->ResetRoleAndImageConfig(&roleError) && !roleError.isEmpty())
        TQVLogger::Log(roleError);
    FExportData = std::make_unique<TGenericDataSet>();
    FExportData->LoadDefaults(QStringLiteral("EXPORTDATA"));
    LoadImportSettings();
    LoadGroupImportSettings();
    FLocalData->SetField(QStringLiteral("SYS_AVAILABLE_FONTS"),
                         TTruetypeFontMap::Instance().EFontNames());
    // Card formats and layouts for place cards and name labels.
    ScanForCards(*FLocalData, RESTClient(), QString());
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

    UpdateCaption();
}

void TQVMainForm::OpenSettingsFiles() {
    const QString configDir = GetConfigFilePath(QString());
    if (!QFileInfo(configDir).isDir())
        StartupNotes().push_back(
            {QStringLiteral("CONFIG_FOLDER_MISSING"), {QDir::toNativeSeparators(configDir)}});

    FUserIni = OpenIni(GetUserConfigPath(kUserIniName), true);
    std::unique_ptr<TCustomIniFile> program =
        OpenIni(GetConfigFilePath(QStringLiteral("qvconfig.ini")), true);
    program = Overlay(GetConfigFilePath(QStringLiteral("qvproconfig.ini")), std::move(program));
    FPartnerId = program->ReadString(QStringLiteral("Product Customization"),
                                     QStringLiteral("PartnerId"), FPartnerId);
    if (!FPartnerId.isEmpty()) SetPartnerFolder(FPartnerId);
    program = Overlay(GetConfigFilePath(QStringLiteral("qvconfig_") + FPartnerId + QStringLiteral(".ini")),
                      std::move(program));
    FProgramIni = std::move(program);
    FDefaultsIni = OpenIni(GetConfigFilePath(QStringLiteral("qvdefaults.ini")), true);
}

void TQVMainForm::SwitchLanguage() {
    QString lang = FSystemData->GetField(QStringLiteral("LANGUAGE")).trimmed().toUpper();
    const QStringList known = GetLanguageCodes(FProgramIni.get());
    const bool isKnown = std::any_of(known.begin(), known.end(), [&](const QString& code) {
        return code.compare(lang, Qt::CaseInsensitive) == 0;
    });
    if (!isKnown) {
        const QString fallback = known.isEmpty() ? QStringLiteral("EN") : known.first().toUpper();
        StartupNotes().push_back({QStringLiteral("LANGUAGE_UNKNOWN"), {lang, fallback}});
        lang = fallback;
    }
    SetLanguage(lang);
    // The log console exists from the start, before the language was known.
    if (FLogConsole) FLogConsole->UpdateFormUIL();
    // Problems of the settings files are logged once texts can be looked up.
    {
        for (const TStartupNote& note : StartupNotes()) LogMessage(note.msgid, note.args);
        StartupNotes().clear();
    }
}

void TQVMainForm::LoadStartupImages() {
    const QString system = QStringLiteral("system");
    FRelationImages =
        std::make_unique<TGPImageList2>(GetImagePath(QStringLiteral("relations.png"), system), 16, 16);
    FGroupStateImages = std::make_unique<TGroupStateImageList>(
        GetImagePath(QStringLiteral("groupstates.png"), system), 30, 20);
    FDBImages =
        std::make_unique<TGPImageList2>(GetImagePath(QStringLiteral("dbicons.png"), system), 16, 16);
    for (const QString& name : {QStringLiteral("missing_image.png"), QStringLiteral("printarea.png")}) {
        const QString path = GetImagePath(name, system);
        GlobalImageMap->AddImage(path, LoadImageAsBitmap(path));
    }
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
    LocalizeActionList(Actions(), &FWindowServices->ActionImages());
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
            UndockPage(form);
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
        UpdateActions();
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
        return AddEntrySubmenu(name, std::move(entries));
    };
    FRoomCommands = std::make_unique<TQVRoomCommands>(
        *FWindowServices, *FGuestWindows, *this, *FActionTable, *FRoomPanes, *FReportViews, this,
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

// ---- First showing -------------------------------------------------------------------------

QRect TQVMainForm::InitialGeometry(const QRect& workarea) const {
    // The first start (no stored size) takes the screen's whole work area.
    if (!FUserIni->ValueExists(kWindowPos, QStringLiteral("Width")) ||
        !FUserIni->ValueExists(kWindowPos, QStringLiteral("Height")))
        return workarea;
    const int left = FUserIni->ReadInteger(kWindowPos, QStringLiteral("Left"), std::max(0, workarea.left()));
    const int top = FUserIni->ReadInteger(kWindowPos, QStringLiteral("Top"), std::max(0, workarea.top()));
    const int width =
        FUserIni->ReadInteger(kWindowPos, QStringLiteral("Width"), std::min(workarea.width(), 1024));
    const int height =
        FUserIni->ReadInteger(kWindowPos, QStringLiteral("Height"), std::min(workarea.height(), 768));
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

    const QString lastEvent = FSystemData->GetField(QStringLiteral("SYS_EVENTFILENAME"));
    const QString defaultEvent = DefaultEventFileName();
    const QStringList args = QCoreApplication::arguments();
    bool opened = false;
    if (args.size() > 1 && QFileInfo(args.at(1)).isFile()) {
        opened = OpenEventFile(args.at(1));
    } else if (!defaultEvent.isEmpty() && QFileInfo::exists(defaultEvent)) {
        opened = LoadTemplateEvent(defaultEvent);
        if (opened) {
            FEvent->SetModified(false);
            FLoadedEventFileName.clear();
            FSystemData->SetField(QStringLiteral("SYS_EVENTFILENAME"), lastEvent);
        }
    }
    if (opened) UpdateCaption();

    ShowStartupStage(QStringLiteral("STARTUP_STAGE9"));
    // A file named on the command line wins over the last event.
    if (!AutoLoadServerEvent() && FLoadedEventFileName.isEmpty()) AutoLoadFileEvent();
    FreeSplash();
    ArmAutoSave();
    FDropTarget = new TDropFilesTarget(this);
    FDropTarget->OnDropFiles = [this](QObject* sender, const TDropFilesInfo& info) {
        FormDropFiles(sender, info);
    };
    FDropTarget->SetTargetControl(this);
}

QString TQVMainForm::DefaultEventFileName() const {
    QString name = FSystemData->GetField(QStringLiteral("SYS_NEWEVENTFILENAME"));
    if (name == QLatin1String("default_event.qve"))
        name = QStringLiteral("default_event_") + GetLanguage().toUpper() + QStringLiteral(".qve");
    if (name.isEmpty() || IsAbsolutePath(name)) return name;
    return GetConfigFilePath(JoinPath(QStringLiteral("templates"), name));
}

void TQVMainForm::showEvent(QShowEvent* event) {
    if (!FShown) {
        FShown = true;
        FormShow();
    }
    QMainWindow::showEvent(event);
}

// ---- Closing -------------------------------------------------------------------------------

TQVMainForm::TSaveAnswer TQVMainForm::AskSaveChanges() {
    switch (AskYesNoCancel(QStringLiteral("SAVE_CHANGES"))) {
    case mrYes:
        return TSaveAnswer::Yes;
    case mrNo:
        return TSaveAnswer::No;
    default:
        return TSaveAnswer::Cancel;
    }
}

namespace {

// The objects of the close question: guests by name, other objects counted by kind.
QString UnsentChangesText(const QList<IQV_RESTObject*>& objects) {
    constexpr int kShown = 12;
    QStringList names;
    QMap<QString, int> kinds;
    for (IQV_RESTObject* obj : objects) {
        const QString name = obj->GetRESTDisplayName();
        if (name != obj->GetRESTURI() && !name.trimmed().isEmpty())
            names << name;
        else
            ++kinds[obj->GetRESTEntity()];
    }
    names.sort(Qt::CaseInsensitive);
    QStringList lines;
    for (const QString& name : std::as_const(names).first(std::min<qsizetype>(names.size(), kShown)))
        lines << QStringLiteral("- ") + name;
    if (names.size() > kShown) lines << QStringLiteral("- … (%1)").arg(names.size() - kShown);
    for (auto it = kinds.cbegin(); it != kinds.cend(); ++it)
        lines << QStringLiteral("- %1 × %2").arg(it.value()).arg(it.key());
    return lines.join(u'\n');
}

} // namespace

bool TQVMainForm::ConfirmUnsentServerChanges() {
    const auto send = [this] {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const QList<IQV_RESTObject*> unsent = RESTModule()->SendQueuedNow();
        QApplication::restoreOverrideCursor();
        return unsent;
    };
    const QList<IQV_RESTObject*> unsent = send();
    if (unsent.isEmpty()) return true;
    switch (AskYesNoCancel(QStringLiteral("SERVER_UNSAVED_AT_CLOSE"), {unsent.size(), UnsentChangesText(unsent)})) {
    case mrYes:
        // Sent again; what the server still refuses keeps the program open.
        return send().isEmpty();
    case mrNo:
        return true;
    default:
        return false;
    }
}

bool TQVMainForm::CloseQuery() {
    if (RESTModule() && RESTModule()->ERESTOnline()) {
        if (!ConfirmUnsentServerChanges()) return false;
    } else if (EModified()) {
        switch (AskSaveChanges()) {
        case TSaveAnswer::Cancel:
            return false;
        case TSaveAnswer::Yes:
            SaveEvent();
            if (EModified()) return false;
            break;
        case TSaveAnswer::No:
            break;
        }
    }
    WriteWindowPosition();
    return true;
}

void TQVMainForm::WriteWindowPosition() {
    try {
        const QRect r = geometry();
        FUserIni->WriteInteger(kWindowPos, QStringLiteral("Left"), r.left());
        FUserIni->WriteInteger(kWindowPos, QStringLiteral("Top"), r.top());
        FUserIni->WriteInteger(kWindowPos, QStringLiteral("Width"), r.width());
        FUserIni->WriteInteger(kWindowPos, QStringLiteral("Height"), r.height());
    } catch (const EQVError& e) {
        LogMessage(QStringLiteral("SETTINGS_NOT_SAVED"),
                       {QDir::toNativeSeparators(FUserIni->FileName()), e.Message()});
    }
}

void TQVMainForm::FormClose() {
    FExiting = true;
    if (FAutoSaveTimer) FAutoSaveTimer->stop();
    RemoveLockFile(FLoadedEventFileName);
    if (TableLibrary) {
        try {
            TableLibrary->SaveUserObjects(UserObjectsPath());
        } catch (const EQVError& e) {
            LogMessage(QStringLiteral("SETTINGS_NOT_SAVED"),
                       {QDir::toNativeSeparators(UserObjectsPath()), e.Message()});
        }
    }
    try {
        TColorPickerForm::SaveColorConfig(*FUserIni);
        SaveSystemSettings(*FSystemData, *FUserIni);
    } catch (const EQVError& e) {
        LogMessage(QStringLiteral("SETTINGS_NOT_SAVED"),
                       {QDir::toNativeSeparators(FUserIni->FileName()), e.Message()});
    }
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
    FExiting = true;
    TTmfPainterDriver::SetDefaultRenderObject({});
    if (FDropTarget) FDropTarget->SetTargetControl(nullptr);
    // A window that goes without being closed leaves no lock behind either.
    if (!FClosed) RemoveLockFile(FLoadedEventFileName);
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
    FListeners.Clear();
    FLoading = true;
    FEvent.reset();
    SetRoleImages(nullptr);
    FRoleConfig.reset();
    FLoading = false;
    FExportData.reset();
    FImportData.reset();
    FLocalData.reset();
    FSystemData.reset();
    FLoading = true;
    FDefaulter.reset();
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
    FUserIni.reset();
    FProgramIni.reset();
    FDefaultsIni.reset();
    if (WindowShell() == FWindowServices.get()) SetWindowShell(nullptr);
    if (gMainForm == this) gMainForm = nullptr;
}

// ---- Data sets -----------------------------------------------------------------------------

TGenericDataSet* TQVMainForm::DataSetByName(const QString& name) {
    const QString n = name.toUpper();
    if (n == QLatin1String("SYSTEM") || n == QLatin1String("SYSTEMDATA")) return FSystemData.get();
    if (n == QLatin1String("EVENTDATA")) return FEvent.get();
    if (n == QLatin1String("EVENTPLAN")) return EventPlanData();
    if (n == QLatin1String("EVENTBUDGET")) return EventBudgetData();
    if (n == QLatin1String("LOCAL")) return FLocalData.get();
    if (n == QLatin1String("IMPORTDATA")) return FImportData.get();
    if (n == QLatin1String("EXPORTDATA")) return FExportData.get();
    return nullptr;
}

TGenericDataSet* TQVMainForm::EventPlanData() const {
    return FEvent ? FEvent->EventPlanData() : nullptr;
}

TGenericDataSet* TQVMainForm::EventBudgetData() const {
    return FEvent ? FEvent->EventBudgetRecord() : nullptr;
}

QString TQVMainForm::ReadConfigString(const QString& section, const QString& key,
                                      const QString& def) {
    return FProgramIni ? FProgramIni->ReadString(section, key, def) : def;
}

QStringList TQVMainForm::ReadDefaultsSectionValues(const QString& section) {
    return FDefaultsIni ? FDefaultsIni->ReadSectionValues(section) : QStringList();
}

QString TQVMainForm::StoredLanguage() {
    return FSystemData ? FSystemData->GetField(QStringLiteral("LANGUAGE")) : QString();
}

void TQVMainForm::StoreLanguage(const QString& code) {
    if (FSystemData) FSystemData->SetField(QStringLiteral("LANGUAGE"), code);
}

// ---- Modified flag and caption -------------------------------------------------------------

QString TQVMainForm::EventFileName() const {
    if (!FLoadedEventFileName.isEmpty()) return FLoadedEventFileName;
    return LocalizeString(QStringLiteral("UI_LABELS"), QStringLiteral("NEW_EVENT_FILENAME"),
                          QStringLiteral("NewEvent.qve"));
}

bool TQVMainForm::EModified() const {
    return FEvent && FEvent->IsModified();
}

void TQVMainForm::SetEModified(bool value) {
    if (FLoading || !FEvent) return;
    // The event keeps the flag and reports a change of it (EventModifiedChanged).
    FEvent->SetEModified(value);
    // The model changed all the same.
    ScheduleActionUpdate();
}

void TQVMainForm::EventModifiedChanged(TQV_Event* event) {
    if (event == nullptr || event != FEvent.get()) return;
    UpdateCaption();
    // Save is enabled exactly while the event is modified.
    ScheduleActionUpdate();
}

void TQVMainForm::UpdateCaption() {
    QString title;
    if (!FLoadedEventFileName.isEmpty())
        title = QFileInfo(NormalizeSeparators(FLoadedEventFileName)).completeBaseName();
    else
        title = LocalizeString(QStringLiteral("UI_LABELS"), QStringLiteral("UNTITLED_EVENT"),
                               QStringLiteral("UNTITLED_EVENT"));
    QString caption = QStringLiteral("Quorvel - ") + title;
    if (EModified()) caption += u'*';
    setWindowTitle(caption);
    ++FCaptionUpdates;
}

// ---- Rights --------------------------------------------------------------------------------

bool TQVMainForm::CheckAuthorization(const QString& right) {
    TQV_User* user = CurrentUser();
    return !user || user->IsAuthorized(right);
}

bool TQVMainForm::CanModifyObject(const IQV_RESTObject* object) {
    TQV_User* user = CurrentUser();
    return !user || user->CanModifyObject(object);
}

// ---- Listener lists ------------------------------------------------------------------------

void TQVMainForm::AddListener(TQVListenerList list, QObject* listener) {
    FListeners.Add(list, listener);
}

void TQVMainForm::RemoveListener(TQVListenerList list, QObject* listener) {
    FListeners.Remove(list, listener);
}

void TQVMainForm::Deliver(TQVListenerList list, quint32 message) {
    FListeners.Deliver(list, message);
    // A list changed: the actions follow.
    ScheduleActionUpdate();
}

void TQVMainForm::NotifyGuestListChange(bool force) {
    if (!force && (FLoading || FSyncing || FInListUpdate)) return;
    Deliver(TQVListenerList::GuestList, WM_GUESTLISTCHANGE);
}

void TQVMainForm::NotifySeatListChange(bool force) {
    if (FInListUpdate) return;
    if (!force && (FLoading || FSyncing)) return;
    Deliver(TQVListenerList::SeatList, WM_SEATLISTCHANGE);
}

void TQVMainForm::NotifyListeners(TQVListenerList list, quint32 message) {
    bool held = FLoading;
    switch (list) {
    case TQVListenerList::GuestList:
        if (message == WM_GUESTLISTCHANGE) held = held || FSyncing || FInListUpdate;
        break;
    case TQVListenerList::GroupList:
        held = held || FSyncing || FInImport;
        break;
    case TQVListenerList::TicketChange:
        held = held || FInImport;
        break;
    case TQVListenerList::SeatList:
        held = held || FSyncing || FInListUpdate;
        break;
    default:
        break;
    }
    if (!held) Deliver(list, message);
}

// ---- Filters -------------------------------------------------------------------------------

TQV_FilterSet* TQVMainForm::FilterSet() {
    if (!FFilterSetRead) {
        FFilterSetRead = true;
        try {
            FFilterSet = std::make_unique<TQV_FilterSet>(TQV_FilterSet::FilterFilePath());
        } catch (const EQVError& e) {
            LogMessage(QStringLiteral("SETTINGS_FILE_UNREADABLE"),
                       {QDir::toNativeSeparators(TQV_FilterSet::FilterFilePath()), e.Message()});
        }
    }
    return FFilterSet.get();
}

// ---- Settings change handler ---------------------------------------------------------------

void TQVMainForm::SystemSettingChanged(const QString& fieldname) {
    if (fieldname.compare(QLatin1String("SYS_SEATWIDTH"), Qt::CaseInsensitive) == 0)
        FSeatGeometry.ScaleFactor = ChangedSeatWidth(*FSystemData);
}

// ---- Prompts -------------------------------------------------------------------------------

// ---- Room panes ----------------------------------------------------------------------------

TTableView* TQVMainForm::ContextTableView() const {
    return FRoomPanes ? FRoomPanes->ContextTableView() : nullptr;
}

} // namespace qv
