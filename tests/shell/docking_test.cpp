// Docking of tool windows: the drop zones, the order of pages, what the page control and the
// left panel take, and the left panel opening and collapsing.

#include "common/test_support.h"
#include "shell/program_folders.h"

#include "controls/dock_controls.h"
#include "controls/dockable_form.h"
#include "foundation/errors.h"
#include "foundation/localization.h"
#include "foundation/named_image_list.h"
#include "guestviews/guest_tree_windows.h"
#include "shell/main_window.h"
#include "shell/main_window_layout.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTabBar>
#include <QDir>
#include <QAction>
#include <QLabel>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::ArtifactDir;
using test::SourceDir;

// Runs the docking code in layers. Table-driven cases first check the calculations that map a
// mouse position to a zone and a page kind to a tab index, then single controls are driven with
// synthetic mouse input. The last tests build a whole main window, clear out the windows it docks
// at start-up, make floating ones of chosen kinds and pass them to the drop handlers of its window
// services. Those tests read the result back from dock areas, tab order and geometry, and some
// save screenshots to the artifact folder.
TEST(DockZones, FifthsGiveTheZonesAndTheirRectangles) {
    // A fifth is 20 pixels across and 10 down, so x below 20 is Left, x from 80 is Right, y below
    // 10 is Top and y from 40 is Bottom. The left strip wins in the corners: (0, 0) and (19, 49)
    // are both Left, and Top starts at x = 20. Positions at 100 across or 50 down already lie
    // outside.
    const QSize client(100, 50);
    struct Case {
        QPoint pos;
        TDockZone zone;
        // The area the window would take: half the client for an edge zone, the middle three
        // fifths for Client, here 60 by 30 starting at (20, 10).
        QRect rect;
    } cases[] = {
        {{0, 0}, TDockZone::Left, QRect(0, 0, 50, 50)},
        {{19, 49}, TDockZone::Left, QRect(0, 0, 50, 50)},
        {{20, 0}, TDockZone::Top, QRect(0, 0, 100, 25)},
        {{79, 9}, TDockZone::Top, QRect(0, 0, 100, 25)},
        {{80, 25}, TDockZone::Right, QRect(50, 0, 50, 50)},
        {{50, 40}, TDockZone::Bottom, QRect(0, 25, 100, 25)},
        {{50, 25}, TDockZone::Client, QRect(20, 10, 60, 30)},
        {{100, 25}, TDockZone::None, QRect()},
        {{50, 50}, TDockZone::None, QRect()},
        {{-1, 5}, TDockZone::None, QRect()},
    };
    for (const Case& c : cases) {
        QRect rect;
        EXPECT_EQ(ComputeDockZone(client, c.pos, &rect), c.zone) << c.pos.x() << "," << c.pos.y();
        // For None only the zone is checked; the empty rectangles in those rows are never
        // compared.
        if (c.zone != TDockZone::None) {
            EXPECT_EQ(rect, c.rect) << c.pos.x() << "," << c.pos.y();
        }
    }
}

TEST(DockPages, NewPagesGoWhereTheirKindBelongs) {
    using K = TDockKind;
    // Event data goes first and the guest editor right behind it. A plan follows the quick entry
    // page if there is one, so it gets 2 in event data, quick entry, guest list. A room view goes
    // behind the last room view already there, even with another page between them: the last one
    // sits at 4, so the new one gets 5. Other kinds of the Other type go to the end.
    struct Case {
        QList<K> pages;
        K kind;
        // The index at which the new page is inserted, counted before the insertion.
        int pos;
    } cases[] = {
        {{K::GuestList, K::Other}, K::EventData, 0},
        {{K::EventData, K::GuestList}, K::GuestEditor, 1},
        {{K::GuestList}, K::GuestEditor, 0},
        {{K::EventData, K::Other}, K::GuestList, 1},
        {{K::EventData, K::GuestList, K::Other}, K::Plan, 2}, // no quick entry: after the guest list
        {{K::EventData, K::QuickEntry, K::GuestList}, K::Plan, 2},
        {{K::Other}, K::Budget, 0},
        {{K::EventData, K::Plan, K::Other}, K::Budget, 2},
        {{K::EventData, K::GuestList, K::RoomView, K::Other, K::RoomView, K::Other}, K::RoomView, 5},
        {{K::Other, K::Other}, K::RoomView, 0},
        {{K::EventData, K::Other}, K::Other, 2},
        {{}, K::DataExplorer, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(DockPagePosition(c.pages, c.kind), c.pos) << int(c.kind);
}

TEST(DockControls, DrawButtonDrawsTheActionsPictureAndFollowsIt) {
    // Red gets index 0 and blue index 1, in the order of adding; the button and the action refer
    // to the pictures by these numbers.
    TNamedImageList images(16, 16);
    images.AddImage(QStringLiteral("red"), test::SolidImage(16, 16, qRgb(200, 30, 30)));
    images.AddImage(QStringLiteral("blue"), test::SolidImage(16, 16, qRgb(30, 30, 200)));
    TDrawButton button;
    button.SetImages(&images);
    button.SetImageIndex(0);
    button.SetShowCaption(true);
    button.resize(120, 28);
    QAction action(QStringLiteral("&Blue"));
    // The action names its picture through this dynamic property. It must win over the button's
    // own index 0 once the action is set.
    action.setProperty("imageIndex", 1);
    button.SetAction(&action);
    EXPECT_EQ(button.DrawnImageIndex(), 1);
    EXPECT_EQ(button.text(), QStringLiteral("&Blue"));
    QSignalSpy runs(&action, &QAction::triggered);
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(runs.count(), 1);
    QImage shot = button.grab().toImage();
    // Saving an image does not create missing folders, so the artifact folder has to exist first.
    QDir().mkpath(ArtifactDir());
    shot.save(ArtifactDir() + QStringLiteral("/draw_button.png"));
    // The picture sits 2 pixels into the content area: blue, not the button's own red.
    bool blue = false;
    // The search stops at the first pixel of exactly the blue picture's colour. Thirty columns are
    // enough, as the 16 pixel wide picture starts near the left edge.
    for (int y = 0; y < shot.height() && !blue; ++y)
        for (int x = 0; x < 30 && !blue; ++x) blue = shot.pixelColor(x, y) == QColor(30, 30, 200);
    EXPECT_TRUE(blue);
    action.setEnabled(false);
    EXPECT_FALSE(button.isEnabled());
    // A disabled button must not light up under the mouse.
    QTest::mouseMove(&button, QPoint(10, 10));
    EXPECT_FALSE(button.IsHot());
}

TEST(DockControls, ActionTabsFollowTheirActions) {
    TActionTabControl tabs;
    for (const char* t : {"a", "b", "c", "d"}) tabs.addTab(QString::fromLatin1(t));
    QAction plan(QStringLiteral("Plan"));
    tabs.SetTabAction(2, &plan);
    EXPECT_EQ(tabs.tabText(2), QStringLiteral("Plan"));
    // A tab that has no action gives null; only an index beyond the last tab, here 4 with tabs 0
    // to 3, throws.
    EXPECT_EQ(tabs.GetTabAction(0), nullptr);
    EXPECT_EQ(tabs.GetTabAction(3), nullptr);
    EXPECT_EQ(tabs.GetTabAction(2), &plan);
    // The action carries the index of its tab as a property, so the tab can be found from the
    // action.
    EXPECT_EQ(plan.property("tabIndex").toInt(), 2);
    EXPECT_THROW(tabs.GetTabAction(4), ERangeError);
    plan.setText(QStringLiteral("Planung"));
    plan.setVisible(false);
    plan.setEnabled(false);
    // Text, visibility and enabled state are all read after this one call, which brings the tab in
    // line with its action. Tab 0 has no action and must keep its own text.
    tabs.UpdateTabs();
    EXPECT_EQ(tabs.tabText(2), QStringLiteral("Planung"));
    EXPECT_FALSE(tabs.isTabVisible(2));
    EXPECT_FALSE(tabs.isTabEnabled(2));
    EXPECT_EQ(tabs.tabText(0), QStringLiteral("a"));
}

TEST(DockControls, DockSitePanelSplitsAtTheMiddleLine) {
    TDockSitePanel panel;
    panel.resize(80, 100);
    EXPECT_EQ(panel.GetDockEdge(QPoint(5, 50)), TDockSitePanel::TEdge::Top);
    // In a height of 100, y = 50 still counts as Top here. Positions above or below the panel go
    // to the nearer edge instead of being refused.
    EXPECT_EQ(panel.GetDockEdge(QPoint(5, 51)), TDockSitePanel::TEdge::Bottom);
    EXPECT_EQ(panel.GetDockEdge(QPoint(5, -3)), TDockSitePanel::TEdge::Top);
    EXPECT_EQ(panel.GetDockEdge(QPoint(5, 140)), TDockSitePanel::TEdge::Bottom);
    // Starts with arbitrary values, so that the checks below show the rectangle was really
    // overwritten.
    QRect rect(1, 2, 3, 4);
    // Unlike GetDockEdge, this method counts the middle line itself as Bottom: 50 gives Bottom and
    // 49 gives Top. The rectangle is half the panel in global coordinates.
    EXPECT_EQ(panel.ComputeDockingRect(rect, QPoint(5, 50)), TDockSitePanel::TEdge::Bottom);
    EXPECT_EQ(rect.size(), QSize(80, 50));
    EXPECT_EQ(rect.topLeft(), panel.mapToGlobal(QPoint(0, 50)));
    EXPECT_EQ(panel.ComputeDockingRect(rect, QPoint(5, 49)), TDockSitePanel::TEdge::Top);
    EXPECT_EQ(rect.topLeft(), panel.mapToGlobal(QPoint(0, 0)));
    const QRect before = rect;
    // y = 100 is one past the last row, so there is no edge and the caller's rectangle must stay
    // untouched.
    EXPECT_EQ(panel.ComputeDockingRect(rect, QPoint(5, 100)), TDockSitePanel::TEdge::None);
    EXPECT_EQ(rect, before);
}

TEST(DockControls, OnlyTheActiveTabDragsItsPageOut) {
    TQVPageControl pages;
    pages.addTab(new QLabel(QStringLiteral("one")), QStringLiteral("One"));
    pages.addTab(new QLabel(QStringLiteral("two")), QStringLiteral("Two"));
    pages.resize(300, 200);
    pages.show();
    QSignalSpy undock(&pages, &TQVPageControl::UndockRequested);
    QTabBar* bar = pages.tabBar();
    const QPoint second = bar->tabRect(1).center();
    // Same x as the tab but 60 pixels below the bar, so the move clearly leaves the tabs.
    const QPoint outside(second.x(), bar->height() + 60);
    // Pressing another tab selects it only, even when dragged away.
    QTest::mousePress(bar, Qt::LeftButton, {}, second);
    QTest::mouseMove(bar, outside);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, outside);
    EXPECT_EQ(undock.count(), 0);
    EXPECT_EQ(pages.currentIndex(), 1);
    // The second tab is active by now, yet a double click that does not leave the bar must not
    // undock its page either.
    QTest::mouseDClick(bar, Qt::LeftButton, {}, second);
    EXPECT_EQ(undock.count(), 0);
    // Dragging the active tab away asks to undock its page.
    QTest::mousePress(bar, Qt::LeftButton, {}, second);
    QTest::mouseMove(bar, outside);
    // The request comes during the move, before the button is released.
    ASSERT_EQ(undock.count(), 1);
    // The signal's first argument is the index of the page to undock.
    EXPECT_EQ(undock.at(0).at(0).toInt(), 1);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, outside);
}

// A window that refuses to close, for checking both the missing close button and a direct call of
// close().
class Fixed : public TDockableForm {
public:
    // The button is updated here because a virtual call made while the base constructor runs would
    // not reach this class's CanCloseForm.
    Fixed() : TDockableForm(TDockKind::Other, QStringLiteral("fixed")) { UpdateCloseButton(); }
    bool CanCloseForm() const override { return false; }
};

TEST(DockForms, WindowThatCannotCloseHasNoCloseButtonAndStays) {
    Fixed form;
    EXPECT_FALSE(form.features().testFlag(QDockWidget::DockWidgetClosable));
    form.show();
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
}

// Fixture for tests on a whole main window, with helpers to empty it and to make tool windows of
// any kind.
class DockingWindow : public test::ProgramFolders {
protected:
    // The tool windows start-up docks (guest lists, seat tree) make way for the test's own.
    static void RemoveStartupWindows(TQVMainForm& form) {
        delete form.GuestWindows()->GuestTreeForm();
        delete form.GuestWindows()->GuestTreeForm2();
        delete form.GuestWindows()->SeatTreeForm();
        form.Layout()->DestroyWindows();
    }
    // The main window is the parent and so owns the result; tests must not delete it. The title
    // also serves as the object name.
    static TDockableForm* Make(TQVMainForm& form, TDockKind kind, const QString& title) {
        auto* tool = new TDockableForm(kind, title, &form);
        tool->setObjectName(title);
        auto* label = new QLabel(title);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setMargin(6);
        tool->setWidget(label);
        // Starts floating, so that each test has to dock it through a drop.
        tool->setFloating(true);
        return tool;
    }
};

TEST_F(DockingWindow, GuestTreeDocksOnlyLeftAndTheEmptiedPanelCollapses) {
    TQVMainForm form;
    RemoveStartupWindows(form);
    form.resize(900, 600);
    form.show();
    TDockableForm* tree = Make(form, TDockKind::GuestTree, QStringLiteral("Guests"));
    TDockableForm* library = Make(form, TDockKind::TableLibrary, QStringLiteral("Tables"));
    TDockableForm* plan = Make(form, TDockKind::Plan, QStringLiteral("Plan"));
    TDockableForm* list = Make(form, TDockKind::GuestList, QStringLiteral("Guest list"));

    // The page control refuses a guest tree both when asked during the drag and at the drop
    // itself.
    EXPECT_FALSE(form.WindowServices()->PageControl1GetSiteInfo(tree));
    EXPECT_FALSE(form.WindowServices()->PageControl1DockDrop(tree));
    EXPECT_EQ(form.PageControl()->indexOf(tree), -1);
    EXPECT_FALSE(form.WindowServices()->LeftDockSiteDockDrop(plan));
    ASSERT_TRUE(form.WindowServices()->PageControl1DockDrop(plan));
    ASSERT_TRUE(form.WindowServices()->PageControl1DockDrop(list));
    // Dropped second but placed first: a guest list goes before a plan page.
    EXPECT_EQ(form.PageControl()->indexOf(list), 0);
    EXPECT_EQ(form.PageControl()->indexOf(plan), 1);
    EXPECT_FALSE(form.WindowServices()->PageControl1GetSiteInfo(plan)); // docked already

    ASSERT_TRUE(form.WindowServices()->LeftDockSiteDockDrop(tree));
    // Lets the pending layout work run, so that the sizes read next are the final ones.
    QCoreApplication::processEvents();
    EXPECT_EQ(form.dockWidgetArea(tree), Qt::LeftDockWidgetArea);
    // The panel opens at about a third of the window, 300 of 900 pixels, with 20 pixels of
    // tolerance.
    EXPECT_NEAR(tree->width(), form.width() / 3, 20);
    const int pageLeft = form.PageControl()->geometry().left();
    EXPECT_GT(pageLeft, 200);
    QDir().mkpath(ArtifactDir());
    EXPECT_TRUE(form.grab().save(ArtifactDir() + QStringLiteral("/main_window_docked.png")));

    // Closing one of two windows leaves the panel open; closing the last collapses it.
    ASSERT_TRUE(form.WindowServices()->LeftDockSiteDockDrop(library));
    EXPECT_EQ(form.WindowServices()->LeftPanelForms().size(), 2);
    library->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(form.WindowServices()->LeftPanelForms().size(), 1);
    EXPECT_GT(form.PageControl()->geometry().left(), 200);
    tree->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(form.WindowServices()->LeftPanelForms().isEmpty());
    // The pages start at the window's left edge again, so the empty panel takes no width.
    EXPECT_EQ(form.PageControl()->geometry().left(), 0);
    form.hide();
}

TEST_F(DockingWindow, DropOntoAWindowOfTheLeftPanelDocksThereElseFloatsOverTheArea) {
    TQVMainForm form;
    RemoveStartupWindows(form);
    form.resize(900, 600);
    form.show();
    TDockableForm* tree = Make(form, TDockKind::GuestTree, QStringLiteral("Guests"));
    TDockableForm* plan = Make(form, TDockKind::Plan, QStringLiteral("Plan"));
    TDockableForm* budget = Make(form, TDockKind::Budget, QStringLiteral("Budget"));
    TDockableForm* other = Make(form, TDockKind::Other, QStringLiteral("Report"));
    ASSERT_TRUE(form.WindowServices()->LeftDockSiteDockDrop(tree));
    // The panel itself refuses the plan window, but a drop on the guest tree takes it.
    form.WindowServices()->DropOnDockableForm(plan, tree, QRect());
    EXPECT_EQ(form.dockWidgetArea(plan), Qt::LeftDockWidgetArea);
    EXPECT_FALSE(plan->isFloating());
    EXPECT_EQ(form.WindowServices()->LeftPanelForms().size(), 2);
    // On a floating window it moves over the area shown during the drag.
    other->show();
    // Stands for the rectangle shown while dragging; the dropped window must take over exactly
    // this geometry.
    const QRect area(120, 140, 300, 200);
    form.WindowServices()->DropOnDockableForm(budget, other, area);
    EXPECT_TRUE(budget->isFloating());
    EXPECT_EQ(budget->geometry(), area);
    form.hide();
}

TEST_F(DockingWindow, TabsOpenTheContextMenuOfTheirKind) {
    // Declared before the main window, so the folder is removed only after the window is gone.
    QTemporaryDir program;
    // Defines menus for room tabs and for ordinary pages but none for report tabs. It has to run
    // before the main window is built below.
    UseProgramDirWithMenus(program,
                    "<Menus><ContextMenu id=\"ROOMTAB_CONTEXTMENU\"><Item action=\"EXIT_ACTION\"/></ContextMenu>"
                    "<ContextMenu id=\"PAGE_CONTEXTMENU\"><Item action=\"SHOW_LOG_CONSOLE\"/></ContextMenu></Menus>");
    TQVMainForm form;
    RemoveStartupWindows(form);
    form.resize(900, 600);
    form.show();
    ASSERT_TRUE(form.WindowServices()->PageControl1DockDrop(Make(form, TDockKind::GuestList, QStringLiteral("Guest list"))));
    ASSERT_TRUE(form.WindowServices()->PageControl1DockDrop(Make(form, TDockKind::RoomView, QStringLiteral("Hall"))));
    ASSERT_TRUE(form.WindowServices()->PageControl1DockDrop(Make(form, TDockKind::ReportView, QStringLiteral("Report"))));
    // value(0) gives null for an empty menu, so a missing entry fails the check instead of reading
    // past the list.
    EXPECT_EQ(form.RoomTabPopupMenu()->actions().value(0), form.ExitAction());
    EXPECT_TRUE(form.ReportTabPopupMenu()->isEmpty()); // no definition: empty
    QTabBar* bar = form.PageControl()->tabBar();
    ASSERT_EQ(bar->count(), 3);
    // Without event data, guest editor or quick entry pages the room page goes first.
    EXPECT_EQ(bar->tabText(0), QStringLiteral("Hall"));
    // The tabs are now room, guest list, report. The guest list has no menu of its own kind and
    // gets the general page menu; index 3 is past the last tab and gives null.
    EXPECT_EQ(form.TabPopupMenu(1), form.PageControlPopupMenu());
    EXPECT_EQ(form.TabPopupMenu(2), form.ReportTabPopupMenu());
    EXPECT_EQ(form.TabPopupMenu(3), nullptr);
    // A right click on the room tab selects it and opens the room tab menu.
    form.PageControl()->setCurrentIndex(2);
    const QPoint at = bar->tabRect(0).center();
    // The event carries the position twice: relative to the tab bar, to find the tab, and on the
    // screen.
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, bar->mapToGlobal(at));
    QApplication::sendEvent(bar, &click);
    // Page 2 was current before, so the change to 0 comes from the click alone.
    EXPECT_EQ(form.PageControl()->currentIndex(), 0);
    // The menu is still open after sendEvent has returned, so opening it must not block the
    // caller.
    EXPECT_TRUE(form.RoomTabPopupMenu()->isVisible());
    form.RoomTabPopupMenu()->close();
    form.hide();
}

} // namespace
} // namespace qv
