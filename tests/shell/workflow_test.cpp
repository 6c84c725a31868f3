// The main window's four ways of working: the workflow tabs follow the page in front and the
// commands' states, the status bar counts the event's guests and explains its counters, the
// banner reads its settings, dragging over a page tab brings the page forward, and the blink
// timer keeps the views still during a drag. Review pictures of each way of working.

#include "common/planner_session.h"
#include "common/test_support.h"
#include "controls/dock_controls.h"
#include "controls/string_grid.h"
#include "eventdata/event.h"
#include "eventdata/event_xml_file.h"
#include "eventdata/guest_list.h"
#include "eventdata/room_list.h"
#include "foundation/ini_file.h"
#include "foundation/localization.h"
#include "guestviews/guest_form.h"
#include "guestviews/guest_tree_frame.h"
#include "guestviews/guest_tree_windows.h"
#include "guestviews/quick_entry.h"
#include "plan/drag_objects.h"
#include "plan/guest.h"
#include "plan/plan_services.h"
#include "plan/room_group.h"
#include "program_folders.h"
#include "shell/guest_windows.h"
#include "shell/main_window.h"
#include "shell/main_window_layout.h"
#include "shell/status_counters.h"
#include "views/event_forms.h"
#include "views/room_pane.h"
#include "views/seated_room.h"

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>

#include <gtest/gtest.h>

namespace qv {
namespace {

// Counts the paint events of a widget.
class TPaintCounter : public QObject {
public:
    // The filter sees the events sent to this one widget; those of its child widgets don't pass
    // through it, so the widget handed in must be the one that paints.
    explicit TPaintCounter(QWidget* w) { w->installEventFilter(this); }
    int Count = 0;

protected:
    // Returning false lets the event go on to the widget, so paints are counted without being held
    // back.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++Count;
        return false;
    }
};

// Fixture around one main window. Open() must run first in a test: until then Form, Pane and
// Terrace are null.
class Workflow : public test::ProgramFolders {
protected:
    // An event with one room of two full tables (20 guests); `invited` of them are invited.
    void Open(int invited) {
        Form = std::make_unique<TQVMainForm>();
        Form->resize(1280, 820);
        const QString path = FUser.filePath(QStringLiteral("wedding.qve"));
        {
            test::TSeatedRoom seated(2, 2);
            // Sets the flag on all the guests, so it doesn't matter how the seated room left them.
            // With 12, guests 0 to 11 are invited and 12 to 19 are seated but not invited; with 0,
            // nobody is invited.
            for (qint32 i = 0; i < seated.Event.GuestList()->Count(); ++i)
                seated.Event.GuestList()->GetGuest(i)->SetInvited(i < invited);
            seated.Event.RoomList()->AddRoomWithPlan(std::move(seated.Room), QStringLiteral("Ballroom"));
            // A second room without tables, so that tests can change from one room page to
            // another.
            seated.Event.RoomList()->AddRoomWithPlan(std::make_unique<TQV_Group>(nullptr, TGPRect{0, 0, 1200, 900}),
                                                     QStringLiteral("Terrace"));
            QString error;
            ASSERT_TRUE(SaveEventXMLFile(seated.Event, path, error)) << error.toStdString();
        }
        // Comes after the block above has ended and its event is gone; the file is then loaded
        // with the main window as the data services.
        SetDataServices(Form.get());
        ASSERT_TRUE(Form->OpenEventFile(path));
        Form->show();
        // The tests send mouse events and check visibility, so the window has to be on screen
        // before they start.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
        Form->WindowServices()->UpdateActions();
        // The conditional picks the variable that is assigned: the view of room 0, the Ballroom
        // added first, goes to Pane, any other to Terrace. This tells the two apart whatever order
        // TableViews() has, but relies on there being two rooms.
        for (TTableView* view : Form->RoomPanes()->TableViews()) (view->Room() == Form->Hub()->EventData()->RoomList()->GetRoomGroup(0) ? Pane : Terrace) = view;
        ASSERT_NE(Pane, nullptr);
        ASSERT_NE(Terrace, nullptr);
    }
    void TearDown() override {
        // The window is destroyed before the base fixture cleans up, so it never outlives what
        // that takes down. Pane and Terrace dangle from here on.
        Form.reset();
        ProgramFolders::TearDown();
    }
    TQVMainLayout* Layout() const { return Form->Layout(); }
    TActionTabControl* Tabs() const { return Layout()->WorkflowTabs(); }
    TQVPageControl* Pages() const { return Form->PageControl(); }
    void Run(const char* name) {
        Form->WindowServices()->UpdateActions();
        QAction* a = Form->WindowServices()->FindAction(QString::fromLatin1(name));
        ASSERT_NE(a, nullptr) << name;
        ASSERT_TRUE(a->isEnabled()) << name;
        a->trigger();
    }
    // Clicks the workflow tab as the planner does.
    void ClickTab(int tab) {
        // A real click rather than setCurrentIndex(): a tab bar ignores clicks on a disabled tab,
        // so a test must first have its command enabled.
        QTest::mouseClick(Tabs(), Qt::LeftButton, {}, Tabs()->tabRect(tab).center());
    }

    std::unique_ptr<TQVMainForm> Form;
    // Both views belong to the window; these are plain pointers, set by Open() and valid as long
    // as Form lives.
    TTableView* Pane = nullptr;
    TTableView* Terrace = nullptr;
};

TEST_F(Workflow, PlacementFollowsInvitedGuestsAndRooms) {
    // Both rooms exist but none of the 20 guests is invited, so the missing invitation is what
    // keeps Placement off, while the room designer is available.
    Open(0);
    EXPECT_FALSE(Form->WindowServices()->FindAction(QStringLiteral("GUEST_PLACEMENT"))->isEnabled());
    EXPECT_FALSE(Tabs()->isTabEnabled(TQVMainLayout::wtPlacement));
    EXPECT_TRUE(Tabs()->isTabEnabled(TQVMainLayout::wtRoomDesigner));
    // The first invitation enables the tab.
    Form->Hub()->EventData()->GuestList()->GetGuest(0)->SetInvited(true);
    // The flag was set directly on the guest, so the test announces the change itself and then has
    // the commands' states worked out again. The update must come last, or the tab would be
    // checked against the old state.
    Form->Hub()->NotifyGuestListChange(true);
    Form->WindowServices()->UpdateActions();
    EXPECT_TRUE(Tabs()->isTabEnabled(TQVMainLayout::wtPlacement));
}

TEST_F(Workflow, TabsFollowThePageInFrontAndRunTheirCommands) {
    // With invited guests the Placement tab is enabled, which its click further down needs.
    Open(12);
    // Each kind of page selects its way of working; plan and budget select none.
    Pages()->setCurrentWidget(Layout()->EventForm());
    EXPECT_EQ(Tabs()->currentIndex(), TQVMainLayout::wtEventEditor);
    Pages()->setCurrentWidget(Layout()->PlannerForm());
    EXPECT_EQ(Tabs()->currentIndex(), 4); // the hidden tab: none of the four
    Pages()->setCurrentWidget(Form->GuestWindows()->GuestTreeForm2());
    EXPECT_EQ(Tabs()->currentIndex(), TQVMainLayout::wtGuestEditor);
    Pages()->setCurrentWidget(Pane);
    // A room page alone doesn't decide the tab: in guest mode it selects Placement, in design mode
    // the same kind of page selects the designer, as the Terrace shows below.
    EXPECT_EQ(Tabs()->currentIndex(), TQVMainLayout::wtPlacement);
    EXPECT_EQ(Form->RoomPanes()->RoomViewMode(), vmGuestMode);

    // The designer tab: design mode, the room page in front, the guest tree hidden.
    Pages()->setCurrentWidget(Layout()->EventForm());
    ClickTab(TQVMainLayout::wtRoomDesigner);
    EXPECT_EQ(Form->RoomPanes()->RoomViewMode(), vmRoomDesigner);
    EXPECT_EQ(Pages()->currentWidget(), Pane);
    EXPECT_FALSE(Form->GuestWindows()->GuestTreeForm()->isVisible());
    // Another room's page keeps the designer.
    Pages()->setCurrentWidget(Terrace);
    EXPECT_EQ(Form->RoomPanes()->RoomViewMode(), vmRoomDesigner);
    EXPECT_EQ(Tabs()->currentIndex(), TQVMainLayout::wtRoomDesigner);
    // The event page runs the event command: guest mode again.
    Pages()->setCurrentWidget(Layout()->EventForm());
    EXPECT_EQ(Tabs()->currentIndex(), TQVMainLayout::wtEventEditor);
    // Leaving the designer here matters for the next step: the Terrace is then brought forward in
    // guest mode.
    EXPECT_EQ(Form->RoomPanes()->RoomViewMode(), vmGuestMode);
    // The second room is put in front before the click, so that the check can tell keeping the
    // current room page from jumping to the Ballroom.
    Pages()->setCurrentWidget(Terrace);

    // Placement keeps the room page in front and leaves the window drawing.
    ClickTab(TQVMainLayout::wtPlacement);
    EXPECT_EQ(Pages()->currentWidget(), Terrace);
    EXPECT_EQ(Form->RoomPanes()->RoomViewMode(), vmGuestMode);
    // Updates switched off during the change and not switched on again would leave the window
    // showing its old contents.
    EXPECT_TRUE(Form->updatesEnabled());
    // The guest tree that the designer had hidden is back.
    EXPECT_TRUE(Form->GuestWindows()->GuestTreeForm()->isVisible());

    // The guests tab brings the guest editor forward.
    ClickTab(TQVMainLayout::wtGuestEditor);
    // Checked after the click, before the pointer is compared: two null pointers would otherwise
    // count as equal.
    ASSERT_NE(Form->GuestWindows()->GuestForm(), nullptr);
    EXPECT_EQ(Pages()->currentWidget(), static_cast<QWidget*>(Form->GuestWindows()->GuestForm()));
    EXPECT_EQ(Tabs()->currentIndex(), TQVMainLayout::wtGuestEditor);
}

TEST_F(Workflow, StatusPanelsCountAndExplainTheirNumbers) {
    Open(12);
    TQVStatusCounters* counters = Layout()->Counters();
    Form->WindowServices()->UpdateActions();
    // Entry 0 is the number of guests, 1 the invited, 2 the cancellations, and 3 falls from 12 to
    // 11 when an invited guest cancels below.
    const TQVStatusCounters::TCounts expected{20, 12, 0, 12, 0, 20};
    EXPECT_EQ(counters->Counts(), expected);
    QStatusBar* bar = Form->statusBar();
    // Panels are numbered from 1, the counts from 0: panel 2 explains Counts()[1], the 12 invited,
    // and panel 3 explains Counts()[2].
    QTest::mouseMove(counters, counters->PanelRect(2).center());
    EXPECT_EQ(bar->currentMessage(), QStringLiteral("12 invited guests"));
    QTest::mouseMove(counters, counters->PanelRect(3).center());
    EXPECT_EQ(bar->currentMessage(), QStringLiteral("0 cancellations"));
    // Panel 7 lies past the six counts. Its empty text also shows that the hint of the panel left
    // before is cleared.
    QTest::mouseMove(counters, counters->PanelRect(7).center());
    EXPECT_EQ(bar->currentMessage(), QString());

    // An unchanged event repaints nothing; a cancellation changes two panels' numbers.
    const int repaints = counters->Repaints();
    // The result tells whether a number changed. False together with an unchanged repaint count
    // means that repeated refreshes cost no painting.
    EXPECT_FALSE(Layout()->RefreshCounters());
    EXPECT_EQ(counters->Repaints(), repaints);
    // Guest 0 is one of the 12 invited, so one cancellation moves two numbers: cancellations go
    // from 0 to 1 and entry 3 from 12 to 11.
    Form->Hub()->EventData()->GuestList()->GetGuest(0)->SetGuestState(csCancelled);
    // The state was set on the guest itself, so the list is marked as changed by hand before the
    // refresh that must find the new numbers.
    Form->Hub()->EventData()->GuestList()->SetDataChanged(true);
    EXPECT_TRUE(Layout()->RefreshCounters());
    EXPECT_EQ(counters->Counts()[2], 1);
    EXPECT_EQ(counters->Counts()[3], 11);
}

TEST_F(Workflow, DraggingOverAPageTabBringsItsPageForward) {
    Open(12);
    // Starts on another page, so that the room page in front at the end can only come from the
    // drag.
    Pages()->setCurrentWidget(Layout()->EventForm());
    QTabBar* tabs = Pages()->tabBar();
    const QPoint over = tabs->tabRect(Pages()->indexOf(Pane)).center();
    QMimeData data;
    data.setText(QStringLiteral("guest"));
    // The events are built by hand and sent straight to the tab bar, with the position in its own
    // coordinates; no real drag runs. The enter event has to be accepted because Qt sends no move
    // events to a widget that refused it.
    QDragEnterEvent enter(over, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tabs, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDragMoveEvent move(over, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tabs, &move);
    EXPECT_EQ(Pages()->currentWidget(), Pane);
    EXPECT_FALSE(move.isAccepted()); // nothing is dropped on a tab
}

TEST_F(Workflow, BlinkingViewsKeepStillDuringADrag) {
    Open(12);
    TQV_Guest* guest = Form->Hub()->EventData()->GuestList()->GetGuest(3);
    // Finding a guest's seat is what sets the blink timer going; the next line makes sure of it,
    // as the test would otherwise prove nothing.
    Form->FindCommands()->DoFindGuestSeat(guest);
    ASSERT_TRUE(Form->RoomPanes()->BlinkTimer()->isActive());
    TPaintCounter paints(Pane->View());
    QSignalSpy ticks(Form->RoomPanes()->BlinkTimer(), &QTimer::timeout);
    // The drag object is created but never executed. Its existence is enough for
    // PlanDragInProgress(), which turns false again once the object is deleted.
    QDrag* drag = MakePlanDrag(Pane, std::make_unique<TPlanDragData>());
    ASSERT_TRUE(PlanDragInProgress());
    // Paints still waiting from the search are handled first and the count then set to zero, so
    // that they aren't taken for blinking.
    QCoreApplication::processEvents();
    paints.Count = 0;
    // Waits for a real tick: the timer keeps running during a drag, and it is the painting that
    // must not happen.
    ASSERT_TRUE(ticks.wait(2000));
    // A repaint asked for by the tick would still be queued; it has to be handled before the zero
    // means anything.
    QCoreApplication::processEvents();
    EXPECT_EQ(paints.Count, 0);
    delete drag;
    EXPECT_FALSE(PlanDragInProgress());
    // wait() needs a new tick after the drag's end; the one recorded earlier doesn't count.
    ASSERT_TRUE(ticks.wait(2000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return paints.Count > 0; }, 2000));
}

TEST_F(Workflow, BannerReadsItsSettingsAndRefusesBadHotspots) {
    Open(12);
    TQVBanner banner;
    struct Case {
        const char* picture;
        const char* hotspot;
        bool hasPicture;
        QRect spot;
    };
    // A hotspot needs four numbers: letters or three numbers give an empty rectangle but leave the
    // picture alone. A missing picture in turn leaves a good hotspot as it was read.
    const Case cases[] = {
        {"banner.jpg", "10,5,200,40", true, QRect(10, 5, 200, 40)},
        {"banner.jpg", "a,b,c", true, QRect()},
        {"banner.jpg", "1,2,3", true, QRect()},
        {"no_such_banner.jpg", "10,5,200,40", false, QRect(10, 5, 200, 40)},
    };
    // One banner loads all the cases in turn, so leftovers show too: the second case must clear
    // the first one's rectangle, and the last must drop the picture loaded before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hotspot);
        const QString path = FUser.filePath(QStringLiteral("banner.ini"));
        test::WriteFile(path, QByteArray("[Product Customization]\nBannerBitmap=") + c.picture +
                                  "\nPartnerLink=https://example.org/\nBannerHotspot=" + c.hotspot + "\n");
        TUTF8IniFile ini(path);
        banner.LoadSettings(&ini);
        EXPECT_EQ(banner.HasPicture(), c.hasPicture);
        EXPECT_EQ(banner.Hotspot(), c.spot);
        // Without a picture the banner takes no height.
        EXPECT_EQ(banner.height(), c.hasPicture ? banner.pixmap().height() : 0);
    }
}

TEST_F(Workflow, WindowTogglesHideBannerAndTabs) {
    Open(12);
    QAction* banner = Form->WindowServices()->FindAction(QStringLiteral("TOGGLE_BANNER"));
    QAction* workflow = Form->WindowServices()->FindAction(QStringLiteral("TOGGLE_WORKFLOW"));
    ASSERT_TRUE(banner->isChecked());
    ASSERT_TRUE(Layout()->BannerBar()->isVisible());
    banner->trigger();
    EXPECT_FALSE(Layout()->BannerBar()->isVisible());
    // The tabs are hidden while the banner is hidden as well, then both are brought back, so
    // neither toggle may depend on the other's state.
    workflow->trigger();
    EXPECT_FALSE(Layout()->WorkflowBar()->isVisible());
    workflow->trigger();
    banner->trigger();
    EXPECT_TRUE(Layout()->WorkflowBar()->isVisible());
    EXPECT_TRUE(Layout()->BannerBar()->isVisible());
}

// Each way of working, with the hint of a status panel, in both languages.
TEST_F(Workflow, ReviewPicturesOfTheWaysOfWorking) {
    Open(12);
    // Indexed by the tab number for the file names, so the order must stay that of the four tabs.
    const char* names[] = {"event", "room_design", "guests", "seating"};
    for (const char* lang : {"EN", "DE"}) {
        SetLanguage(QString::fromLatin1(lang));
        // The window is already open, so after the change of language it has to be told to take
        // over the new texts.
        Form->ApplyLanguage();
        for (int tab = 0; tab < 4; ++tab) {
            ClickTab(tab);
            Form->WindowServices()->UpdateActions();
            // Tabs 0 to 3 point at panels 1 to 4, so the four pictures show four different hints.
            QTest::mouseMove(Layout()->Counters(), Layout()->Counters()->PanelRect(1 + tab).center());
            QCoreApplication::processEvents();
            EXPECT_EQ(Tabs()->currentIndex(), tab);
            EXPECT_FALSE(Form->statusBar()->currentMessage().isEmpty());
            const QString file = QStringLiteral("%1/workflow_%2_%3.png").arg(test::ArtifactDir(), QString::fromLatin1(names[tab]), QString::fromLatin1(lang));
            EXPECT_TRUE(Form->grab().save(file)) << file.toStdString();
        }
    }
    // The language is set for the whole program; other tests compare English texts such as "12
    // invited guests".
    SetLanguage(QStringLiteral("EN"));
}

// Guests imported without an invitation: Seating (the tab, the View menu and Ctrl+4) stays off
// once the first room is made, as no guest is invited; inviting one of them turns it on at once,
// whichever way the guest is invited: the Guests menu, the guest list's context menu, Quick
// Entry's Invited box, or an import that updates the guests.
TEST(PlacementTab, FollowsTheInvitationOfImportedGuestsAtOnce) {
    enum TWay { GuestsMenu, ContextMenu, QuickEntry, Import };
    const std::pair<TWay, const char*> ways[] = {
        {GuestsMenu, "Guests > Invite"}, {ContextMenu, "the context menu"}, {QuickEntry, "Quick Entry"}, {Import, "an import"}};
    for (const auto& [way, name] : ways) {
        SCOPED_TRACE(name);
        QTemporaryDir dir;
        // A new session for each way, so that no guest invited in one round enables the tab in the
        // next.
        test::TPlannerSession s;
        const auto import = [&s, &dir](const QByteArray& csv, bool update) {
            const QString file = dir.filePath(QStringLiteral("guests.csv"));
            test::WriteFile(file, csv);
            s.OnFileDialog(file);
            // The answers are laid down before the menu command, as the dialogs come up while that
            // command is still running.
            s.OnDialog(QStringLiteral("FormDataImport"), [update](QWidget* d) {
                test::TPlannerSession::ImportSemicolonsWithHeadings(d);
                if (update) test::TPlannerSession::Tick(d, QStringLiteral("Update the guests already in the list instead of adding new ones"));
                test::TPlannerSession::Click(d, QStringLiteral("Import guests"));
            });
            s.OnMessage(QStringLiteral("OK"));
            ASSERT_TRUE(s.Menu({"File", "Import Guests", "From a File (CSV, Excel)..."}));
        };
        // An assertion failing inside the lambda only leaves the lambda; the wrapper makes it end
        // the test. The list has no Invited column, so both guests arrive uninvited.
        ASSERT_NO_FATAL_FAILURE(import("First name;Surname\r\nKäthe;Bäcker\r\nHans;Weber\r\n", false));
        TQV_Event* event = s.Form().Hub()->EventData();
        ASSERT_EQ(event->GuestList()->Count(), 2);
        s.OnDialog(QStringLiteral("DynamicPromptForm"), [](QWidget* d) { test::TPlannerSession::Click(d, QStringLiteral("OK")); });
        ASSERT_TRUE(s.Menu({"Rooms", "New Room"}));
        TActionTabControl* tabs = s.Form().Layout()->WorkflowTabs();
        EXPECT_FALSE(s.MenuEnabled({"View", "Seating"}));
        EXPECT_FALSE(tabs->isTabEnabled(TQVMainLayout::wtPlacement));

        QTreeView* tree = s.Form().GuestWindows()->GuestTreeForm()->GuestTreeviewFrame()->Tree();
        switch (way) {
        case GuestsMenu:
            ASSERT_TRUE(s.Menu({"View", "Guests"}));
            ASSERT_TRUE(test::TPlannerSession::ClickFirstLeaf(tree, false));
            ASSERT_TRUE(s.Menu({"Guests", "Invite"}));
            break;
        case ContextMenu: {
            ASSERT_TRUE(s.Menu({"View", "Guests"}));
            ASSERT_TRUE(test::TPlannerSession::ClickFirstLeaf(tree, false));
            // The menu is opened on the current row, which the click on the first leaf has just
            // set.
            ASSERT_TRUE(s.ContextMenu(tree->viewport(), tree->visualRect(tree->currentIndex()).center(), {"Invite"}));
            break;
        }
        case QuickEntry: {
            ASSERT_TRUE(s.Menu({"View", "Quick Entry"}));
            TQuickEntryForm* entry = s.Form().GuestWindows()->QuickEntryForm();
            ASSERT_NE(entry, nullptr);
            TQVStringGrid* grid = entry->Grid();
            ASSERT_TRUE(QTest::qWaitFor([grid] { return grid->isVisible(); }, 2000));
            // Cells() takes the column first; row 0 holds the field names. The column is looked up
            // by name, and -1 remains if it isn't there, which the assertion catches before the
            // click.
            int invited = -1;
            for (int c = 1; c < grid->ColCount(); ++c)
                if (grid->Cells(c, 0) == QLatin1String("INVITED")) invited = c;
            ASSERT_GT(invited, 0);
            s.Form().activateWindow();
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(invited, 1).center());
            test::TPlannerSession::Settle();
            break;
        }
        case Import:
            // The file names one of the two guests. The count staying at 2 shows that the guest
            // was updated and not added again.
            ASSERT_NO_FATAL_FAILURE(import("First name;Surname;Invited\r\nKäthe;Bäcker;yes\r\n", true));
            ASSERT_EQ(event->GuestList()->Count(), 2);
            break;
        }
        test::TPlannerSession::Settle();
        int invited = 0;
        // Adds up the flags. Exactly one invitation proves that the chosen way worked, so a tab
        // still off afterwards is the tab's failure.
        for (qint32 i = 0; i < event->GuestList()->Count(); ++i) invited += event->GuestList()->GetGuest(i)->Invited();
        ASSERT_EQ(invited, 1) << "no guest was invited";
        // Unlike the first test of this file, nothing here calls for an update of the commands:
        // the invitation itself must lead to it.
        EXPECT_TRUE(s.MenuEnabled({"View", "Seating"}));
        EXPECT_TRUE(tabs->isTabEnabled(TQVMainLayout::wtPlacement));
        s.Form().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&s.Form()));
        // The key goes to the widget with the focus, as when typed, or to the window if none has
        // it. Shortcuts need an active window, hence the wait before.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &s.Form(), Qt::Key_4, Qt::ControlModifier);
        test::TPlannerSession::Settle();
        EXPECT_EQ(tabs->currentIndex(), TQVMainLayout::wtPlacement);
        EXPECT_TRUE(s.UnexpectedDialogs().isEmpty()) << s.UnexpectedDialogs().join(u'|').toStdString();
    }
}

} // namespace
} // namespace qv
