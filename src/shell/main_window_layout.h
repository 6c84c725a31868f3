#pragma once

// What the main window shows around its pages: the banner, the row of workflow tabs that
// switch between the four ways of working (event data, room design, guest editing, guest
// placement), the status bar with its hint and the event's counters, the commands of the ways
// of working and of the Window menu, the tool windows of the event (event data, plan, budget)
// and the table library, and the handling of page changes of the central page control.

#include "controls/dockable_form.h"
#include "plan/plan_types.h"

#include <QColor>
#include <QImage>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>

class QAction;
class QStatusBar;
class QToolBar;

namespace qv {

class TActionTabControl;
class TBudgetForm1;
class TEventForm1;
class TFormTableLibrary;
class TPlannerForm1;
class TQVGuestWindows;
class TQVMainForm;
class TQVStatusCounters;
class TTableView;
class TCustomIniFile;

// The banner picture; a click inside its hotspot opens the partner link.
class TQVBanner : public QLabel {
    Q_OBJECT
public:
    explicit TQVBanner(QWidget* parent = nullptr);
    // Reads "BannerBitmap", "PartnerLink" and "BannerHotspot" of [Product Customization]; a
    // missing picture leaves the banner empty, a hotspot that is not four numbers gives none.
    void LoadSettings(TCustomIniFile* ini);
    const QRect& Hotspot() const { return FHotspot; }
    const QString& PartnerLink() const { return FPartnerLink; }
    bool HasPicture() const { return !FPicture.isNull(); }

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage FPicture;
    QRect FHotspot;
    QString FPartnerLink;
};

// The main colour-map colour: the main window's panels and the dialogs in the program's colours.
QColor MainColorMapColor();

class TQVMainLayout : public QObject {
    Q_OBJECT
public:
    // The workflow tabs, in this order.
    enum TWorkflowTab { wtEventEditor = 0, wtRoomDesigner = 1, wtGuestEditor = 2, wtPlacement = 3, wtNone = -1 };

    // Builds the banner, the workflow row and the status bar and takes the commands.
    explicit TQVMainLayout(TQVMainForm* form);
    ~TQVMainLayout() override;

    // ---- Tool windows ----
    // The table library window in the left panel below the guest tree (start-up).
    void CreateTableLibraryWindow();
    // The event, plan and budget windows as pages, bound to the current event; the plan and
    // budget forms are built when an event is loaded.
    void CreateEventWindows();
    // Every window lets go of the event's data sets (before the event goes).
    void DetachEventWindows();
    // The windows take the current event; the plan and budget forms are built again.
    void BindEventWindows();
    // The open event was read again from the server: the event window shows it.
    void FollowEventOnWindows();
    // Frees the tool windows made here.
    void DestroyWindows();
    // Stops following the main window (it goes).
    void Detach();
    // The current language: captions, forms, tab texts.
    void ApplyLanguage();
    // The colour scheme once more for the windows (UpdateFormColors of each).
    void UpdateFormColors();
    void ApplyColors();

    TEventForm1* EventForm() const;
    TPlannerForm1* PlannerForm() const;
    TBudgetForm1* BudgetForm() const;
    TFormTableLibrary* TableLibraryForm() const;

    // ---- Parts of the window ----
    TActionTabControl* WorkflowTabs() const { return FTabs; }
    QToolBar* WorkflowBar() const { return FWorkflowBar; }
    QToolBar* BannerBar() const { return FBannerBar; }
    TQVBanner* Banner() const { return FBanner; }
    TQVStatusCounters* Counters() const { return FCounters; }
    // The room view of the page tab last right-clicked; null for other pages.
    TTableView* ContextTableView() const;

    // The counters take the event's numbers now; true when one changed.
    bool RefreshCounters();
    // Runs the checks of the page about to be left; false keeps it.
    bool LeavePageCheck(QWidget* page);
    // Whether the placement command may run: rooms and invited guests.
    bool PlacementEnabled() const;

private:
    // A guest window of the main window; null once the window has let go of its guest windows.
    template <typename TWindow>
    TWindow* GuestWindow(TWindow* (TQVGuestWindows::*window)() const) const;
    // The view mode of the room panes; the guest mode while there are none.
    TViewmode RoomViewMode() const;
    void CreateCommands();
    void TakeCommand(const char* name, std::function<void()> execute,
                     std::function<void(QAction*)> update = {});
    void CreateWindowCommands();
    void BuildBanner();
    void BuildWorkflowRow();
    void BuildStatusBar();
    void ApplyFonts();
    void PageChanged(int index);
    void SelectWorkflowTab(int tab);
    // The tab that belongs to the page (mapping of pages to the four ways of working).
    int WorkflowTabOf(QWidget* page) const;
    void ShowGuestTree(bool show);
    void ShowTableLibrary(bool show);
    // Brings the first room's first view to the front unless a room view is in front.
    void ActivateRoomPage();
    void ActivatePage(QWidget* page);
    bool EventFormsExist() const;
    void SetPlanPageShown(TDockableForm* form, bool shown);
    void RebuildGuestForm();
    bool eventFilter(QObject* watched, QEvent* event) override;

    TQVMainForm* FForm;
    QToolBar* FBannerBar = nullptr;
    TQVBanner* FBanner = nullptr;
    QToolBar* FWorkflowBar = nullptr;
    TActionTabControl* FTabs = nullptr;
    TQVStatusCounters* FCounters = nullptr;
    QPointer<TEventForm1> FEventForm;
    QPointer<TPlannerForm1> FPlannerForm;
    QPointer<TBudgetForm1> FBudgetForm;
    QPointer<TFormTableLibrary> FTableLibrary;
    QPointer<TTableView> FContextTableView;
    QPointer<QWidget> FLastPage;
    bool FSyncingTabs = false;
    bool FInPageChange = false;
    // The page in front refused to be left while handling this event of the loop (its outer
    // delivery; 0: none): the further page changes of the same command (a page docked, then
    // brought forward after a report ran, which turns the loop) keep it without asking again.
    quint64 FLeaveRefusedIn = 0;
    bool FDead = false;
};

} // namespace qv
