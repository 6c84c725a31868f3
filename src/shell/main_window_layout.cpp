/*
 * Builds the fixed furniture of the main window (banner, workflow tab row, status bar, colours,
 * fonts) and keeps the page in front, the workflow tab and the side windows in step. Control runs
 * in a circle: a workflow tab triggers a command, the command sets the room view mode and side
 * windows and brings a page forward, and the page change runs the matching command in turn. Flags
 * on the layout stop that circle from running on, and a page with unsaved edits can refuse to be
 * left. The event windows and the table library are created later than the commands, so much of
 * the code here copes with their absence. On the way out, filters and signals are cut before the
 * windows are deleted.
 */
#include "shell/main_window_layout.h"
#include "controls/action_command.h"

#include "controls/dock_controls.h"
#include "dynforms/dynamic_frame.h"
#include "eventdata/event.h"
#include "eventdata/event_plan.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/room_list.h"
#include "foundation/comma_text.h"
#include "foundation/font_mapping.h"
#include "foundation/image_helpers.h"
#include "foundation/ini_file.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "guestviews/guest_form.h"
#include "guestviews/guest_tree_windows.h"
#include "plan/drag_objects.h"
#include "plan/room_group.h"
#include "reports/ui/report_viewer.h"
#include "shell/main_window.h"
#include "shell/main_window_parts.h"
#include "shell/qv_application.h"
#include "shell/status_counters.h"
#include "views/event_forms.h"
#include "views/table_editor_form.h"
#include "views/table_library_form.h"
#include "views/room_pane.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QDragMoveEvent>
#include <QFileInfo>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabBar>
#include <QToolBar>
#include <QUrl>

namespace qv {

namespace {

const QString kCustomization = QStringLiteral("Product Customization");
// The separator style in UpdateFormColors spells the same colour out as rgb(206, 222, 236), so a
// change here has to be made there as well.
const QColor kMainColor(206, 222, 236);
const QColor kBarColor(231, 239, 245);

// Switches the main window's drawing off for one command and on again, with one repaint, on
// every way out.
class TDrawingOff {
public:
    // The former state is read before updates are switched off. The destructor depends on it to
    // tell an outermost instance from a nested one.
    explicit TDrawingOff(QWidget* window) : FWindow(window), FWasOn(window->updatesEnabled()) {
        FWindow->setUpdatesEnabled(false);
    }
    ~TDrawingOff() {
        // Commands nest: EVENT_EDITOR brings its page forward, PageChanged triggers EVENT_EDITOR
        // again, and a second instance is built while the first still lives. The inner one finds
        // updates already off and leaves them so, which leaves the single repaint to the
        // outermost.
        if (!FWasOn) return;
        FWindow->setUpdatesEnabled(true);
        FWindow->update();
    }
    // A copy would switch drawing on again at its own end, while the command is still rearranging
    // the window.
    TDrawingOff(const TDrawingOff&) = delete;
    TDrawingOff& operator=(const TDrawingOff&) = delete;

private:
    QWidget* FWindow;
    bool FWasOn;
};

// A null page, or one that is not a TDockableForm, counts as Other, so callers need no null check
// of their own.
TDockKind KindOf(const QWidget* page) {
    const auto* form = qobject_cast<const TDockableForm*>(page);
    return form ? form->Kind() : TDockKind::Other;
}

// Shows a page of the help in the desktop's browser. Without a program that shows the page the
// planner is told so, naming the file, rather than left waiting: on X11/Wayland desktops the
// opener is run and its exit code heard (it fails after it started when no browser is set up),
// elsewhere the platform's own answer counts.
void OpenHelpPage(const QString& path) {
    // The path is captured by value, since on the process route this runs after OpenHelpPage has
    // returned.
    const auto notOpened = [path] {
        ShowErrorFmt(QStringLiteral("HELP_NOT_OPENED"), {QDir::toNativeSeparators(path)});
    };
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        notOpened();
        return;
    }
    // The process has no parent and has to outlive this function. It is freed by whichever handler
    // ends its life: finished for a run that started, errorOccurred for one that never did.
    auto* process = new QProcess;
    QObject::connect(process, &QProcess::finished, process, [process, notOpened](int code, QProcess::ExitStatus status) {
        process->deleteLater();
        if (status != QProcess::NormalExit || code != 0) notOpened();
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, notOpened](QProcess::ProcessError error) {
        // A crash is reported here and through finished as well. Reacting just to FailedToStart,
        // after which finished does not come, keeps the planner from seeing the message twice and
        // the process from being released twice.
        if (error != QProcess::FailedToStart) return;
        process->deleteLater();
        notOpened();
    });
    // Started last, because a failure to start can be signalled during this very call and the
    // handlers must be connected by then.
    process->start(opener, {QUrl::fromLocalFile(path).toString()});
#else
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path))) notOpened();
#endif
}

} // namespace

// ---- Banner ----------------------------------------------------------------------------------

TQVBanner::TQVBanner(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("Image1"));
    // Without tracking, move events come only while a button is held, and the cursor would not
    // change over the hotspot.
    setMouseTracking(true);
    // With the picture in the top left corner, widget coordinates equal picture pixels. The mouse
    // handlers rely on this when they compare the pointer with FHotspot.
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A wide picture is cut at the window's edge; it never widens the window. The banner bar
    // gives it the bar's whole width (an ignored width left it none, so no picture showed).
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumWidth(1);
}

// Can be called without an ini file: the default picture name then applies, with no link and no
// hotspot.
void TQVBanner::LoadSettings(TCustomIniFile* ini) {
    const QString name = ini ? ini->ReadString(kCustomization, QStringLiteral("BannerBitmap"), QStringLiteral("banner.jpg"))
                             : QStringLiteral("banner.jpg");
    FPartnerLink = ini ? ini->ReadString(kCustomization, QStringLiteral("PartnerLink"), QString()) : QString();
    // Cleared first, so that a missing or malformed entry leaves no hotspot behind from an earlier
    // load.
    FHotspot = QRect();
    const QStringList parts =
        CommaTextToList(ini ? ini->ReadString(kCustomization, QStringLiteral("BannerHotspot"), QString()) : QString());
    // The four parts are left, top, width and height. The parts 10, 20, 100 and 40 give a hotspot
    // covering x 10 to 109 and y 20 to 59; three parts, or one that is no whole number, give none.
    if (parts.size() == 4) {
        int v[4];
        bool all = true;
        for (int i = 0; i < 4; ++i) {
            bool ok = false;
            v[i] = parts.at(i).trimmed().toInt(&ok);
            all = all && ok;
        }
        // A zero or negative size is dropped. The hotspot then stays an empty rectangle, which
        // contains no point, so the mouse handlers need no separate test for it.
        if (all && v[2] > 0 && v[3] > 0) FHotspot = QRect(v[0], v[1], v[2], v[3]);
    }
    const QString path = name.isEmpty() ? QString() : GetImagePath(name, QStringLiteral("system"));
    FPicture = path.isEmpty() ? QImage() : LoadImageFromFile(path);
    if (FPicture.isNull()) {
        clear();
        // Without a picture the label shrinks to no height. BuildBanner also hides the whole bar
        // in that case.
        setFixedHeight(0);
    } else {
        setPixmap(QPixmap::fromImage(FPicture));
        // The height follows the picture unscaled; the width is left to the bar, which cuts a wide
        // picture off.
        setFixedHeight(FPicture.height());
    }
}

void TQVBanner::mouseMoveEvent(QMouseEvent* event) {
    const bool over = FHotspot.contains(event->position().toPoint());
    setCursor(over ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QLabel::mouseMoveEvent(event);
}

void TQVBanner::mouseReleaseEvent(QMouseEvent* event) {
    // The hotspot alone is not enough: with an empty link a click does nothing, though the cursor
    // still turns into a hand there. A link written without a scheme is completed by
    // fromUserInput.
    if (event->button() == Qt::LeftButton && FHotspot.contains(event->position().toPoint()) && !FPartnerLink.isEmpty())
        QDesktopServices::openUrl(QUrl::fromUserInput(FPartnerLink));
    QLabel::mouseReleaseEvent(event);
}

// ---- Layout ----------------------------------------------------------------------------------

template <typename TWindow>
TWindow* TQVMainLayout::GuestWindow(TWindow* (TQVGuestWindows::*window)() const) const {
    // Takes the getter as a member pointer, so that the one null test for the guest windows object
    // serves each kind of window. The result can still be null when the getter itself gives null.
    const TQVGuestWindows* windows = FForm->GuestWindows();
    return windows ? (windows->*window)() : nullptr;
}

TViewmode TQVMainLayout::RoomViewMode() const {
    // Without room panes the mode reads as guest mode, so commands that want guest mode skip their
    // SetViewMode call on panes that are not there.
    return FForm->RoomPanes() ? FForm->RoomPanes()->RoomViewMode() : vmGuestMode;
}

TQVMainLayout::TQVMainLayout(TQVMainForm* form) : QObject(form), FForm(form) {
    // The order counts: CreateCommands attaches actions to the tabs made by BuildWorkflowRow, the
    // window commands act on both bars, and fonts and colours need the finished widgets.
    BuildBanner();
    BuildWorkflowRow();
    BuildStatusBar();
    CreateCommands();
    CreateWindowCommands();
    ApplyFonts();
    UpdateFormColors();

    TQVPageControl* pages = FForm->PageControl();
    // Connected after the parts are built, so PageChanged cannot run before the commands it looks
    // up exist.
    connect(pages, &QTabWidget::currentChanged, this, &TQVMainLayout::PageChanged);
    QTabBar* tabs = pages->tabBar();
    // The tab bar has to accept drops to receive drag events at all; eventFilter then uses them to
    // switch pages.
    tabs->setAcceptDrops(true);
    tabs->installEventFilter(this);
    connect(tabs, &QWidget::customContextMenuRequested, this, [this, pages, tabs](const QPoint& pos) {
        // A right click beside the tabs gives index -1 and is taken to mean the page in front. On
        // a page that is no table view the cast gives null, which clears the earlier context view.
        int index = tabs->tabAt(pos);
        if (index < 0) index = pages->currentIndex();
        FContextTableView = qobject_cast<TTableView*>(pages->widget(index));
    });
    FForm->installEventFilter(this);
    // PageChanged compares against this page, so the first change already runs the leave check on
    // the page that was in front at the start.
    FLastPage = pages->currentWidget();
}

TEventForm1* TQVMainLayout::EventForm() const { return FEventForm; }
TPlannerForm1* TQVMainLayout::PlannerForm() const { return FPlannerForm; }
TBudgetForm1* TQVMainLayout::BudgetForm() const { return FBudgetForm; }
TTableView* TQVMainLayout::ContextTableView() const { return FContextTableView; }
TFormTableLibrary* TQVMainLayout::TableLibraryForm() const { return FTableLibrary; }

TQVMainLayout::~TQVMainLayout() {
    // Detach comes first: deleting pages changes the current page, and PageChanged must not run
    // commands on windows that are half gone.
    Detach();
    DestroyWindows();
}

void TQVMainLayout::BuildBanner() {
    FBannerBar = new QToolBar(FForm);
    FBannerBar->setObjectName(QStringLiteral("Panel1"));
    FBannerBar->setMovable(false);
    FBannerBar->setFloatable(false);
    // Stops the right click here, so the main window does not offer its own menu for hiding
    // toolbars.
    FBannerBar->setContextMenuPolicy(Qt::PreventContextMenu);
    FBannerBar->setStyleSheet(QStringLiteral("QToolBar#Panel1 { background: white; border: 0px; padding: 0px; spacing: 0px; }"));
    FBanner = new TQVBanner(FBannerBar);
    FBanner->LoadSettings(FForm->Hub()->ProgramIni());
    FBannerBar->addWidget(FBanner);
    // The banner rows above the toolbar.
    if (QToolBar* main = FForm->MainToolBar()) {
        // The banner goes in before the main toolbar, and the break before the main toolbar then
        // pushes that one down to a row of its own.
        FForm->insertToolBar(main, FBannerBar);
        FForm->insertToolBarBreak(main);
    } else {
        FForm->addToolBar(Qt::TopToolBarArea, FBannerBar);
    }
    FBannerBar->setVisible(FBanner->HasPicture());
}

void TQVMainLayout::BuildWorkflowRow() {
    // The break added before the bar gives the workflow tabs their own row under the toolbars
    // already there.
    FForm->addToolBarBreak(Qt::TopToolBarArea);
    FWorkflowBar = new QToolBar(FForm);
    FWorkflowBar->setObjectName(QStringLiteral("Panel2"));
    FWorkflowBar->setMovable(false);
    FWorkflowBar->setFloatable(false);
    FWorkflowBar->setContextMenuPolicy(Qt::PreventContextMenu);
    FTabs = new TActionTabControl(FWorkflowBar);
    FTabs->setObjectName(QStringLiteral("TabControl1"));
    FTabs->setDrawBase(false);
    FTabs->setExpanding(false);
    FTabs->setStyleSheet(QStringLiteral(
        "QTabBar::tab { background: palette(button); border: 1px solid rgb(160, 160, 184); border-bottom: 0px;"
        " min-height: 24px; padding: 0px 14px; margin-right: 2px; }"
        "QTabBar::tab:selected { background: rgb(226, 226, 240); }"
        "QTabBar::tab:hover { background: rgb(216, 234, 249); }"
        "QTabBar::tab:disabled { color: rgb(150, 150, 150); }"));
    // The captions stay empty here; they come from the commands that CreateCommands attaches to
    // tabs 0 to 3.
    for (int i = 0; i < 4; ++i) FTabs->addTab(QString());
    // A fifth, hidden tab stands for "none of the four" (the plan and budget pages).
    FTabs->addTab(QString());
    // Hidden from the user but still selectable from code: SelectWorkflowTab makes index 4 current
    // when none of the four workflow tabs fits.
    FTabs->setTabVisible(4, false);
    FWorkflowBar->addWidget(FTabs);
    FForm->addToolBar(Qt::TopToolBarArea, FWorkflowBar);
    // Choosing a tab runs its command; the tab then follows the page in front (a page kept by
    // its leave check keeps its tab). Changes of the selection alone run nothing.
    connect(FTabs, &QTabBar::tabBarClicked, this, [this](int index) {
        // A click beside the tabs arrives as -1, and index 4 has no command.
        if (index < 0 || index > 3) return;
        QAction* action = FTabs->GetTabAction(index);
        if (action && action->isEnabled()) action->trigger();
        // Queued so that it runs after the tab bar has finished with the click, which may itself
        // select the clicked tab. Reading the page in front at that point puts the tab back if the
        // page refused to be left or the command was disabled.
        QMetaObject::invokeMethod(this, [this] { SelectWorkflowTab(WorkflowTabOf(FForm->PageControl()->currentWidget())); },
                                  Qt::QueuedConnection);
    });
}

void TQVMainLayout::BuildStatusBar() {
    QStatusBar* bar = FForm->statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setFixedHeight(20);
    bar->setSizeGripEnabled(false);
    FCounters = new TQVStatusCounters(bar);
    // A permanent widget is not covered by temporary messages, so the counters stay visible while
    // a hint about them is shown in the same bar.
    bar->addPermanentWidget(FCounters);
    connect(FCounters, &TQVStatusCounters::HintChanged, bar, [bar](const QString& hint) {
        if (hint.isEmpty()) bar->clearMessage();
        else bar->showMessage(hint);
    });
}

void TQVMainLayout::ApplyFonts() {
    QFont tabs(PlatformFontFamily(QStringLiteral("Tahoma")));
    // Sizes are in pixels, as are the tab heights and paddings in the style sheet, so text and
    // tabs keep their proportion.
    tabs.setPixelSize(17);
    FTabs->setFont(tabs);
    QFont pages(PlatformFontFamily(QStringLiteral("Tahoma")));
    pages.setPixelSize(13);
    FForm->PageControl()->tabBar()->setFont(pages);
    QFont menu(PlatformFontFamily(QStringLiteral("Segoe UI")));
    menu.setPixelSize(12);
    FForm->menuBar()->setFont(menu);
}

// Gives other units the main colour, which is itself private to this file.
QColor MainColorMapColor() {
    return kMainColor;
}

void TQVMainLayout::UpdateFormColors() {
    auto paint = [](QWidget* w, const QColor& color) {
        // The main toolbar can be missing, as BuildBanner allows for too.
        if (!w) return;
        QPalette pal = w->palette();
        pal.setColor(QPalette::Window, color);
        w->setPalette(pal);
        // The Window colour of the palette is painted only when the widget fills its own
        // background.
        w->setAutoFillBackground(true);
    };
    paint(FWorkflowBar, kMainColor);
    paint(FForm->MainToolBar(), kBarColor);
    paint(FForm->menuBar(), kBarColor);
    FForm->setStyleSheet(QStringLiteral("QMainWindow::separator { background: rgb(206, 222, 236); width: 5px; height: 5px; }"));
}

void TQVMainLayout::ApplyColors() {
    UpdateFormColors();
    // The casts give the three forms one common type for the list. Forms not created yet are null
    // and are passed over.
    for (TEventDataFormBase* form : {static_cast<TEventDataFormBase*>(FEventForm.data()),
                                     static_cast<TEventDataFormBase*>(FPlannerForm.data()),
                                     static_cast<TEventDataFormBase*>(FBudgetForm.data())})
        if (form) form->UpdateFormColors();
    if (FTableLibrary) FTableLibrary->UpdateFormColors();
    for (TTableView* view : FForm->RoomPanes()->TableViews()) view->InvalidateView();
}

// ---- Commands --------------------------------------------------------------------------------

void TQVMainLayout::TakeCommand(const char* name, std::function<void()> execute, std::function<void(QAction*)> update) {
    QAction* action = FForm->WindowServices()->AddAction(QString::fromLatin1(name));
    ConnectCommand(action, this, [execute] { execute(); });
    // A command given without an update function is enabled on each update pass.
    FForm->WindowServices()->SetActionUpdate(action, update ? std::move(update) : [](QAction* a) { a->setEnabled(true); });
}

// Placing guests needs an event with at least one room and at least one guest. Both the
// GUEST_PLACEMENT command and PageChanged decide by this, so the command's state and the mode of a
// room page agree.
bool TQVMainLayout::PlacementEnabled() const {
    TQV_Event* event = FForm->Hub()->EventData();
    return event && event->RoomList() && event->RoomList()->Count() > 0 && event->GuestCount() > 0;
}

void TQVMainLayout::CreateCommands() {
    TakeCommand("EVENT_EDITOR", [this] {
        TDrawingOff off(FForm);
        // The mode is set only when it differs. That matters because the command runs a second
        // time, nested, through ActivatePage and PageChanged; by then the mode, side windows and
        // page are as wanted and those steps do nothing.
        if (RoomViewMode() != vmGuestMode) FForm->RoomPanes()->SetViewMode(vmGuestMode);
        ShowTableLibrary(true);
        ShowGuestTree(true);
        ActivatePage(FEventForm);
        SelectWorkflowTab(wtEventEditor);
    });
    TakeCommand(
        "ROOM_DESIGNER",
        [this] {
            TDrawingOff off(FForm);
            // The tab first: the room page brought forward then stays in design mode.
            SelectWorkflowTab(wtRoomDesigner);
            if (RoomViewMode() != vmRoomDesigner) FForm->RoomPanes()->SetViewMode(vmRoomDesigner);
            ShowGuestTree(false);
            ShowTableLibrary(true);
            ActivateRoomPage();
        },
        [this](QAction* a) {
            TQV_Event* event = FForm->Hub()->EventData();
            const bool enabled = FForm->Hub()->CheckAuthorization(QStringLiteral("Auth_room_modify")) && event &&
                                 event->RoomList() && event->RoomList()->Count() > 0;
            // The tabs are refreshed at once when the state flips, so the tab greys out or wakes
            // together with its command.
            if (a->isEnabled() != enabled) {
                a->setEnabled(enabled);
                FTabs->UpdateTabs();
            }
        });
    TakeCommand("GUEST_EDITOR", [this] {
        TDrawingOff off(FForm);
        if (RoomViewMode() != vmGuestMode) FForm->RoomPanes()->SetViewMode(vmGuestMode);
        ShowTableLibrary(false);
        ShowGuestTree(true);
        ActivatePage(FForm->P->FGuestWindows->EnsureGuestForm());
        SelectWorkflowTab(wtGuestEditor);
    });
    TakeCommand(
        "GUEST_PLACEMENT",
        [this] {
            TDrawingOff off(FForm);
            // Chosen before the page comes forward: PageChanged reads the tab to tell placement
            // from design, and a designer tab left in place would make it skip the placement
            // command.
            SelectWorkflowTab(wtPlacement);
            if (RoomViewMode() != vmGuestMode) FForm->RoomPanes()->SetViewMode(vmGuestMode);
            ShowTableLibrary(false);
            ShowGuestTree(true);
            ActivateRoomPage();
        },
        [this](QAction* a) {
            const bool enabled = PlacementEnabled();
            if (a->isEnabled() != enabled) {
                a->setEnabled(enabled);
                FTabs->UpdateTabs();
            }
        });
    TakeCommand("GUEST_TREELIST2", [this] {
        TDrawingOff off(FForm);
        if (RoomViewMode() != vmGuestMode) FForm->RoomPanes()->SetViewMode(vmGuestMode);
        ShowTableLibrary(false);
        ShowGuestTree(true);
        // The list is brought forward only if it is docked as a page. Elsewhere the command still
        // arranges the side windows and the tab.
        if (TFormGuestTree2* list = GuestWindow(&TQVGuestWindows::GuestTreeForm2); list && FForm->WindowServices()->IsDockedAsPage(list)) ActivatePage(list);
        SelectWorkflowTab(wtGuestEditor);
    });
    const std::pair<const char*, bool> plans[] = {{"EVENT_PLAN", true}, {"EVENT_BUDGET", false}};
    for (const auto& [name, plan] : plans) {
        // A plain copy for the lambdas, which run long after the loop has ended.
        const bool isPlan = plan;
        TakeCommand(
            name,
            [this, isPlan] {
                // The form is looked up at each run and not captured, because the commands are
                // made before CreateEventWindows creates the forms.
                TPlanFormBase* form = isPlan ? static_cast<TPlanFormBase*>(FPlannerForm.data())
                                             : static_cast<TPlanFormBase*>(FBudgetForm.data());
                if (form && FForm->WindowServices()->IsDockedAsPage(form)) ActivatePage(form);
                ShowTableLibrary(false);
                ShowGuestTree(false);
                SelectWorkflowTab(wtNone);
            },
            [this, isPlan](QAction* a) {
                TPlanFormBase* form = isPlan ? static_cast<TPlanFormBase*>(FPlannerForm.data())
                                             : static_cast<TPlanFormBase*>(FBudgetForm.data());
                // Disabled while the form does not exist or has no pages to show.
                a->setEnabled(form && form->HasPages());
            });
    }
    // The four tabs follow their commands' captions and states.
    const char* tabActions[] = {"EVENT_EDITOR", "ROOM_DESIGNER", "GUEST_EDITOR", "GUEST_PLACEMENT"};
    // The order of the names has to match the tab indices, since WorkflowTabOf and
    // SelectWorkflowTab address the tabs by the wt values. The commands must have been added above
    // for FindAction to find them.
    for (int i = 0; i < 4; ++i) FTabs->SetTabAction(i, FForm->WindowServices()->FindAction(QString::fromLatin1(tabActions[i])));
    FSyncingTabs = true;
    FTabs->setCurrentIndex(wtEventEditor);
    FSyncingTabs = false;

    TakeCommand("HELP_EXEC", [] { OpenHelpPage(GetHelpFilePath(QStringLiteral("index.htm"))); });
}

void TQVMainLayout::CreateWindowCommands() {
    QAction* banner = FForm->WindowServices()->AddAction(QStringLiteral("TOGGLE_BANNER"));
    banner->setCheckable(true);
    banner->setChecked(true);
    connect(banner, &QAction::toggled, this, [this](bool on) {
        // The check mark expresses the user's wish; without a picture the bar stays hidden even
        // when the mark is set.
        FBannerBar->setVisible(on && FBanner->HasPicture());
    });
    FForm->WindowServices()->SetActionUpdate(banner, [](QAction* a) { a->setEnabled(true); });
    QAction* workflow = FForm->WindowServices()->AddAction(QStringLiteral("TOGGLE_WORKFLOW"));
    workflow->setCheckable(true);
    workflow->setChecked(true);
    connect(workflow, &QAction::toggled, this, [this](bool on) { FWorkflowBar->setVisible(on); });
    // Every update pass: the tabs follow their commands, the counters the event.
    FForm->WindowServices()->SetActionUpdate(workflow, [this](QAction* a) {
        a->setEnabled(true);
        FTabs->UpdateTabs();
        RefreshCounters();
    });
    QAction* library = FForm->WindowServices()->AddAction(QStringLiteral("WINDOW_LIBRARY"));
    library->setCheckable(true);
    ConnectCommand(library, this, [this](bool checked) { ShowTableLibrary(checked); });
    FForm->WindowServices()->SetActionUpdate(library, [this](QAction* a) {
        a->setEnabled(FTableLibrary != nullptr);
        // The mark is read back from the window on each pass, so it is right even when the window
        // was opened or closed by another route, such as a workflow command.
        a->setChecked(FForm->ToolWindowOpen(FTableLibrary));
    });
    QAction* designer = FForm->WindowServices()->AddAction(QStringLiteral("WINDOW_TABLEDESIGNER"));
    designer->setCheckable(true);
    ConnectCommand(designer, this, [](bool checked) { ShowTableDesigner(checked); });
    FForm->WindowServices()->SetActionUpdate(designer, [](QAction* a) {
        TFormTableEditor* window = TableDesignerWindow(false);
        a->setEnabled(true);
        // The designer window may not exist, in which case the command is shown unchecked but
        // stays enabled so that it can be opened.
        a->setChecked(window && window->isVisible());
    });
    for (const char* name : {"WINDOW_GUESTGROUPTREE"}) {
        QAction* action = FForm->WindowServices()->AddAction(QString::fromLatin1(name));
        action->setCheckable(true);
        ConnectCommand(action, this, [this](bool checked) { ShowGuestTree(checked); });
        FForm->WindowServices()->SetActionUpdate(action, [this](QAction* a) {
            a->setEnabled(GuestWindow(&TQVGuestWindows::GuestTreeForm) != nullptr);
            a->setChecked(FForm->ToolWindowOpen(GuestWindow(&TQVGuestWindows::GuestTreeForm)));
        });
    }
}

bool TQVMainLayout::RefreshCounters() {
    // Gives false when there are no counters yet, and otherwise whatever Refresh reports.
    return FCounters && FCounters->Refresh(FForm->Hub()->EventData());
}

// ---- Tool windows ----------------------------------------------------------------------------

void TQVMainLayout::ShowGuestTree(bool show) {
    TFormGuestTree* tree = GuestWindow(&TQVGuestWindows::GuestTreeForm);
    // Nothing happens when the tree is missing or already as wanted, so commands can ask for their
    // layout repeatedly without disturbing the docks.
    if (!tree || FForm->ToolWindowOpen(tree) == show) return;
    FForm->ShowToolWindow(tree, show);
}

void TQVMainLayout::ShowTableLibrary(bool show) {
    TFormTableLibrary* library = FTableLibrary.data();
    if (!library || FForm->ToolWindowOpen(library) == show) return;
    FForm->ShowToolWindow(library, show);
}

void TQVMainLayout::ActivatePage(QWidget* page) {
    TQVPageControl* pages = FForm->PageControl();
    // Null, a window that is not a page at present and the page already in front are ignored.
    // Otherwise PageChanged runs inside the call below, and a refused leave check can mean that
    // the old page is in front again when it returns.
    if (!page || pages->indexOf(page) < 0 || pages->currentWidget() == page) return;
    pages->setCurrentWidget(page);
}

void TQVMainLayout::ActivateRoomPage() {
    TQVPageControl* pages = FForm->PageControl();
    // A room page already in front is kept, whichever room it shows. Only from another page does
    // the first view of the first room come forward.
    if (KindOf(pages->currentWidget()) == TDockKind::RoomView) return;
    TQV_Event* event = FForm->Hub()->EventData();
    TRoomList* rooms = event ? event->RoomList() : nullptr;
    if (!rooms || rooms->Count() == 0) return;
    TQV_Group* first = rooms->GetRoomGroup(0);
    if (auto* view = first ? dynamic_cast<TTableView*>(first->GetView(0)) : nullptr) ActivatePage(view);
}

int TQVMainLayout::WorkflowTabOf(QWidget* page) const {
    switch (KindOf(page)) {
    case TDockKind::EventData:
        return wtEventEditor;
    case TDockKind::RoomView:
        // The same room page serves two tabs, so the view mode has to decide between them.
        return RoomViewMode() == vmRoomDesigner ? wtRoomDesigner : wtPlacement;
    case TDockKind::GuestEditor:
    case TDockKind::GuestList:
    case TDockKind::QuickEntry:
        return wtGuestEditor;
    case TDockKind::Plan:
    case TDockKind::Budget:
        return wtNone;
    default:
        // Other pages, such as reports, leave the tab as it is: on a report page tab 2 stays 2,
        // and the hidden tab 4 gives wtNone.
        return FTabs->currentIndex() > 3 ? int(wtNone) : FTabs->currentIndex();
    }
}

void TQVMainLayout::SelectWorkflowTab(int tab) {
    FSyncingTabs = true;
    // Whatever lies outside 0 to 3 goes to the hidden tab, so both -1 and 7 select index 4.
    FTabs->setCurrentIndex(tab < 0 || tab > 3 ? 4 : tab);
    FSyncingTabs = false;
}

// True means the page may be left. Pages that are neither event data forms nor the guest editor
// have nothing to ask and agree.
bool TQVMainLayout::LeavePageCheck(QWidget* page) {
    if (!page) return true;
    if (auto* form = qobject_cast<TEventDataFormBase*>(page)) return form->LeaveFormCheck();
    if (auto* editor = qobject_cast<TGuestForm1*>(page)) {
        // Without changes, or without a guest to hold them, there is nothing to ask about.
        if (!editor->Frame()->IsModified() || !editor->Guest()) return true;
        // The editor asks to apply or drop the edits; it then shows the same guest again.
        TQV_Guest* guest = editor->Guest();
        // Guest and enabled state are read before the editor is emptied, since they are needed to
        // fill it again.
        const bool enabled = editor->FormEnabled();
        // A false result means the guest was not let go. The editor is left untouched and the page
        // stays in front.
        if (!editor->SetGuest(nullptr, false)) return false;
        editor->SetGuest(guest, enabled);
    }
    return true;
}

void TQVMainLayout::PageChanged(int index) {
    // The commands run below, and the return to a refused page, can change the page again. The
    // flag makes those inner signals end here, so the commands and this method do not call each
    // other without end.
    if (FInPageChange || FDead) return;
    TQVPageControl* pages = FForm->PageControl();
    QWidget* page = pages->widget(index);
    // The page being left is asked only if it is still a visible tab. One that was removed or
    // hidden, as SetPlanPageShown does, could not be returned to.
    if (FLastPage && FLastPage != page && pages->indexOf(FLastPage) >= 0 && pages->isTabVisible(pages->indexOf(FLastPage))) {
        FInPageChange = true;
        // Holds the OuterDelivery value under which a page last refused. While that value stays
        // the same, further attempts are refused without asking again, so one user action does not
        // bring the same question twice. Zero means no refusal is on record.
        const bool refused = FLeaveRefusedIn != 0 && FLeaveRefusedIn == TQVApplication::OuterDelivery();
        const bool leave = !refused && LeavePageCheck(FLastPage);
        if (!leave) {
            // Done while FInPageChange is set, so going back does not run a leave check or a
            // command for the page that returns.
            pages->setCurrentWidget(FLastPage);
            FLeaveRefusedIn = TQVApplication::OuterDelivery();
        }
        FInPageChange = false;
        if (!leave) return;
    }
    // Recorded before the command runs, so the next change is checked against this page. It is
    // null when no page is left.
    FLastPage = page;
    if (!page) return;
    FInPageChange = true;
    auto run = [this](const char* name) {
        QAction* action = FForm->WindowServices()->FindAction(QString::fromLatin1(name));
        if (action && action->isEnabled()) action->trigger();
    };
    switch (KindOf(page)) {
    case TDockKind::EventData:
        run("EVENT_EDITOR");
        break;
    case TDockKind::GuestEditor:
        run("GUEST_EDITOR");
        break;
    case TDockKind::GuestList:
        run("GUEST_TREELIST2");
        break;
    case TDockKind::QuickEntry:
        run("GUEST_QUICKENTRY");
        break;
    case TDockKind::Plan:
        run("EVENT_PLAN");
        break;
    case TDockKind::Budget:
        run("EVENT_BUDGET");
        break;
    case TDockKind::ReportView:
        // A report's page shows what the event holds now: its report runs again when the event
        // changed since its last run.
        if (QWidget* grabber = QWidget::mouseGrabber(); grabber && !PlanDragInProgress()) grabber->releaseMouse();
        if (auto* viewer = qobject_cast<TTmfViewer*>(page)) viewer->RunIfStale();
        break;
    case TDockKind::RoomView:
        // With rooms and guests, a room page opens for placement unless the designer tab was
        // chosen beforehand. With rooms but no guests, placement is impossible, and a user allowed
        // to modify rooms gets the designer.
        if (PlacementEnabled()) {
            if (FTabs->currentIndex() != wtRoomDesigner) run("GUEST_PLACEMENT");
        } else if (QAction* designer = FForm->WindowServices()->FindAction(QStringLiteral("ROOM_DESIGNER"));
                   designer && FForm->Hub()->CheckAuthorization(QStringLiteral("Auth_room_modify"))) {
            designer->trigger();
        }
        break;
    default:
        break;
    }
    FInPageChange = false;
    // The tab is set from the page at the end, because a disabled command would have left the tab
    // of the former page selected.
    SelectWorkflowTab(WorkflowTabOf(page));
}

bool TQVMainLayout::eventFilter(QObject* watched, QEvent* event) {
    if (FDead) return false;
    if (watched == FForm && event->type() == QEvent::StatusTip) {
        // The room views' and status bar's own texts and anything during a drag are no hints.
        const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
        // Returning true swallows the tip, so the status bar keeps its present text. The tips are
        // told apart by their text, hence the comparison with the localized strings.
        if (PlanDragInProgress() ||
            tip == LocalizeString(QStringLiteral("UI_HINTS"), QStringLiteral("TABLE_VIEW_HINT"), QStringLiteral("TABLE_VIEW_HINT")) ||
            tip == LocalizeString(QStringLiteral("UI_HINTS"), QStringLiteral("STATUSBAR_HINT"), QStringLiteral("STATUSBAR_HINT")))
            return true;
        return false;
    }
    if (watched == FForm->PageControl()->tabBar()) {
        // Dragging anything over a tab brings its page to the front, so that guests can be
        // dragged onto a room whose page is behind.
        if (event->type() == QEvent::DragEnter) {
            // Unless the enter event is accepted, no move events follow, and the page under the
            // pointer could not be found.
            event->accept();
            return true;
        }
        if (event->type() == QEvent::DragMove) {
            auto* move = static_cast<QDragMoveEvent*>(event);
            const int index = FForm->PageControl()->tabBar()->tabAt(move->position().toPoint());
            // The switch goes through PageChanged like any other, so the page in front can refuse
            // it. It is made only when the pointer is over a different tab.
            if (index >= 0 && index != FForm->PageControl()->currentIndex()) FForm->PageControl()->setCurrentIndex(index);
            // A tab is no place to drop: the move is ignored so that the pointer shows this, while
            // further moves still arrive.
            move->ignore();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// ---- Event windows ---------------------------------------------------------------------------

bool TQVMainLayout::EventFormsExist() const {
    return FEventForm && FPlannerForm && FBudgetForm;
}

void TQVMainLayout::SetPlanPageShown(TDockableForm* form, bool shown) {
    TQVPageControl* pages = FForm->PageControl();
    const int index = pages->indexOf(form);
    // A form docked as a page is shown or hidden through its tab; one that lives outside the page
    // control is shown or hidden as a window.
    if (index >= 0) {
        pages->setTabVisible(index, shown);
        // If the hidden page is still in front, the first other visible page takes its place. With
        // no such page the current index stays.
        if (!shown && pages->currentIndex() == index) {
            for (int i = 0; i < pages->count(); ++i)
                if (i != index && pages->isTabVisible(i)) {
                    pages->setCurrentIndex(i);
                    break;
                }
        }
    } else {
        form->setVisible(shown);
    }
    // EVENT_PLAN and EVENT_BUDGET depend on whether their form has pages, so their states are
    // worked out anew.
    FForm->WindowServices()->ScheduleActionUpdate();
}

void TQVMainLayout::CreateEventWindows() {
    // Repeated calls do nothing once the three forms exist.
    if (EventFormsExist()) return;
    // The plan includes of the forms come from the templates; the event window offers those
    // found now.
    InstallPlanFormSource();
    ScanForPlans(*FForm->Hub()->LocalData());
    ScanForBudgets(*FForm->Hub()->LocalData());
    FEventForm = new TEventForm1();
    FForm->WindowServices()->PageControl1DockDrop(FEventForm);
    FPlannerForm = new TPlannerForm1();
    FBudgetForm = new TBudgetForm1();
    for (TPlanFormBase* form : {static_cast<TPlanFormBase*>(FPlannerForm.data()),
                                static_cast<TPlanFormBase*>(FBudgetForm.data())}) {
        FForm->WindowServices()->PageControl1DockDrop(form);
        // Connected before BuildForm, so a wish to show or hide the page that is raised during
        // building is already heard.
        connect(form, &TPlanFormBase::PageWanted, this, [this, form](bool shown) { SetPlanPageShown(form, shown); });
        form->BuildForm();
    }
    // Done after the loop, since the event form is handed the two finished plan forms. The
    // callback lets it have the guest editor rebuilt too.
    FEventForm->SetRebuildTargets(FPlannerForm, FBudgetForm, [this] { RebuildGuestForm(); });
    FEventForm->SetEvent(FForm->Hub()->EventData());
    FPlannerForm->SetEventPlan(FPlannerForm->EventRecord());
    FBudgetForm->SetEventPlan(FBudgetForm->EventRecord());
    FForm->PageControl()->setCurrentWidget(FEventForm);
    // Set by hand as well, because no change is signalled if the event form was already in front.
    FLastPage = FEventForm;
    FForm->WindowServices()->ScheduleActionUpdate();
}

void TQVMainLayout::CreateTableLibraryWindow() {
    if (FTableLibrary) return;
    FTableLibrary = new TFormTableLibrary();
    // Docked on the left first; if the guest tree is there too, the split that follows puts the
    // library beneath it.
    FForm->WindowServices()->LeftDockSiteDockDrop(FTableLibrary);
    // Below the guest list.
    if (TFormGuestTree* tree = GuestWindow(&TQVGuestWindows::GuestTreeForm); tree && FForm->dockWidgetArea(tree) == Qt::LeftDockWidgetArea)
        FForm->splitDockWidget(tree, FTableLibrary, Qt::Vertical);
    FForm->WindowServices()->ScheduleActionUpdate();
}

void TQVMainLayout::DetachEventWindows() {
    // The event goes: the status bar's line about it (where its tickets were printed) goes too.
    FForm->WindowServices()->ShowStatusText(QString());
    // The forms let go of the event but stay open, and BindEventWindows gives them the next one.
    // Forms that were never created are skipped.
    if (FEventForm) FEventForm->SetEvent(nullptr);
    if (FPlannerForm) FPlannerForm->SetEventPlan(nullptr);
    if (FBudgetForm) FBudgetForm->SetEventPlan(nullptr);
}

void TQVMainLayout::BindEventWindows() {
    if (FEventForm) FEventForm->SetEvent(FForm->Hub()->EventData());
    if (FPlannerForm) FPlannerForm->UpdatePlan();
    if (FBudgetForm) FBudgetForm->UpdatePlan();
    RefreshCounters();
}

void TQVMainLayout::FollowEventOnWindows() {
    if (FEventForm) FEventForm->FollowEvent();
}

void TQVMainLayout::RebuildGuestForm() {
    TGuestForm1* editor = GuestWindow(&TQVGuestWindows::GuestForm);
    if (!editor) return;
    TQV_Guest* guest = editor->Guest();
    const bool enabled = editor->FormEnabled();
    // The guest is taken out so that the fields can be rebuilt while the editor is empty, and is
    // put back afterwards. If the editor does not let the guest go, the form stays as it was.
    if (!editor->SetGuest(nullptr, false)) return;
    editor->UpdateFormUIL();
    editor->SetGuest(guest, enabled);
}

void TQVMainLayout::ApplyLanguage() {
    for (TEventDataFormBase* form : {static_cast<TEventDataFormBase*>(FEventForm.data()),
                                     static_cast<TEventDataFormBase*>(FPlannerForm.data()),
                                     static_cast<TEventDataFormBase*>(FBudgetForm.data())})
        if (form) form->UpdateFormUIL();
    if (FTableLibrary) FTableLibrary->UpdateFormUIL();
    // The designer is updated only if it is there; the call can give null.
    if (TFormTableEditor* designer = TableDesignerWindow(false)) designer->UpdateFormUIL();
    FTabs->UpdateTabs();
    // The counters just need repainting.
    FCounters->update();
}

void TQVMainLayout::Detach() {
    // The main window is going: no more page changes, hints or drags reach this layout.
    if (!FDead) {
        // The main window may detach the layout earlier and the destructor calls this again; the
        // flag makes the second call do nothing. It also turns away events in eventFilter and
        // PageChanged.
        FDead = true;
        FForm->removeEventFilter(this);
        FForm->PageControl()->tabBar()->removeEventFilter(this);
        disconnect(FForm->PageControl(), nullptr, this, nullptr);
        disconnect(FForm->PageControl()->tabBar(), nullptr, this, nullptr);
    }
}

void TQVMainLayout::DestroyWindows() {
    // Deleting null does nothing, so windows that were never created need no test. Detach has to
    // have run before this.
    delete FEventForm.data();
    delete FPlannerForm.data();
    delete FBudgetForm.data();
    delete FTableLibrary.data();
}

} // namespace qv
