// Names a planner gives show in menus and on page tabs as they were typed: an "&" in them is
// itself, not the mark of a key. A role "Brautpaar & Trauzeugen" made in the Role Manager is
// that entry of a seat's Seat Role submenu, and the entry reserves the seat; a room of such a
// name is that page tab. Review pictures of both.

#include "common/planner_session.h"
#include "shell/room_page.h"
#include "controls/dock_controls.h"
#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "eventdata/event_xml_file.h"
#include "eventdata/guest_list.h"
#include "eventdata/room_list.h"
#include "plan/guest.h"
#include "plan/object_group.h"
#include "plan/seat.h"
#include "plan/table.h"
#include "shell/room_panes.h"
#include "views/room_pane.h"
#include "views/seated_room.h"
#include "views/view_control.h"

#include "role_manager_steps.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::TPlannerSession;

// File > Open Event... of an event with one room of that name: a table with one free seat to
// reserve. The program runs first: the table is made to the size its settings give a seat.
void OpenOneTableEvent(TPlannerSession& s, const QString& file, const QString& roomName) {
    {
        test::TSeatedRoom seated(1, 1);
        seated.Event.GuestList()->GetGuest(0)->Unseat();
        seated.Event.RoomList()->AddRoomWithPlan(std::move(seated.Room), roomName);
        QString error;
        ASSERT_TRUE(SaveEventXMLFile(seated.Event, file, error)) << error.toStdString();
    }
    SetDataServices(&s.Form());
    s.OnFileDialog(file);
    ASSERT_TRUE(s.Menu({"File", "Open Event..."}));
}

TEST(NamesInMenus, ARoleWithAnAmpersandIsThatEntryOfTheSeatRoleMenu) {
    const QString roleName = QStringLiteral("Brautpaar & Trauzeugen");
    const QString roomName = QStringLiteral("Wein & Tanz");
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("hochzeit.qve"));
    TPlannerSession s;
    ASSERT_NO_FATAL_FAILURE(OpenOneTableEvent(s, file, roomName));

    // The role, made in the Role Manager.
    const TQV_Role* role = test::NewRoleInRoleManager(s, roleName);
    ASSERT_NE(role, nullptr);

    // The room's page, by its tab, which shows the room's name as typed.
    QTabWidget* pages = s.Form().PageControl();
    ASSERT_FALSE(s.Form().RoomPanes()->TableViews().isEmpty());
    TTableView* pane = s.Form().RoomPanes()->TableViews().first();
    const int tab = pages->indexOf(pane);
    ASSERT_GE(tab, 0);
    EXPECT_EQ(pages->tabText(tab), QStringLiteral("Wein && Tanz"));
    QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(tab).center());
    ASSERT_TRUE(QTest::qWaitFor([pane] { return pane->isVisible(); }));

    // A free seat reserved for it through the seat's context menu: the entry reads as typed.
    TQV_ViewControl* view = pane->View();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    // The free seat where the view shows it.
    QPoint at;
    TQV_Seat* seat = test::FreeSeatInSight(view, at);
    ASSERT_NE(seat, nullptr) << "the view shows no free seat";
    // Review pictures: the Seat Role submenu opened from the seat, and the page tabs.
    {
        QContextMenuEvent request(QContextMenuEvent::Mouse, at, view->mapToGlobal(at));
        QApplication::sendEvent(view, &request);
        QMenu* popup = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&popup] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible()) popup = m;
            return popup != nullptr;
        }));
        QAction* roles = nullptr;
        for (QAction* a : popup->actions())
            if (a->menu() && QString(a->text()).remove(u'&') == QStringLiteral("Seat Role")) roles = a;
        ASSERT_NE(roles, nullptr);
        QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(roles).center());
        ASSERT_TRUE(QTest::qWaitFor([roles] { return roles->menu()->isVisible(); }));
        TPlannerSession::Picture(roles->menu(), QStringLiteral("seat_role_menu_ampersand.png"));
        roles->menu()->hide();
        popup->hide();
        TPlannerSession::Picture(pages->tabBar(), QStringLiteral("room_tab_ampersand.png"));
    }
    // The path is written as menu texts are: "&&" is the "&" the entry shows.
    EXPECT_TRUE(s.ContextMenu(view, at, {QStringLiteral("Seat Role"), QStringLiteral("Brautpaar && Trauzeugen")}));
    EXPECT_EQ(seat->GetSeatRole(), role->RoleId());

    EXPECT_TRUE(s.UnexpectedDialogs().isEmpty()) << s.UnexpectedDialogs().join(u'|').toStdString();
}

// A group made while the seat's Seat Role submenu was already built (Guests > New Group...):
// the submenu offers the group's members at once, and the entry reserves the seat for them.
TEST(NamesInMenus, ANewGroupsMembersAreInTheSeatRoleMenuAtOnce) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("gala.qve"));
    TPlannerSession s;
    ASSERT_NO_FATAL_FAILURE(OpenOneTableEvent(s, file, QStringLiteral("Hall")));
    ASSERT_FALSE(s.Form().RoomPanes()->TableViews().isEmpty());
    TTableView* pane = s.Form().RoomPanes()->TableViews().first();
    s.Form().PageControl()->setCurrentWidget(pane);
    TQV_ViewControl* view = pane->View();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    QPoint at;
    TQV_Seat* seat = test::FreeSeatInSight(view, at);
    ASSERT_NE(seat, nullptr) << "the view shows no free seat";
    // The submenu built once: a role chosen ("No Role" is offered only where a role is set).
    ASSERT_TRUE(s.ContextMenu(view, at, {QStringLiteral("Seat Role"), QStringLiteral("Guests of honour")}));

    s.OnDialog(QStringLiteral("DynamicPromptForm"), [](QWidget* d) {
        TPlannerSession::Type(TPlannerSession::FieldByLabel(d, QStringLiteral("Name of the group")), QStringLiteral("Colleagues"));
        TPlannerSession::Click(d, QStringLiteral("OK"));
    });
    ASSERT_TRUE(s.Menu({"Guests", "New Group..."}));
    EXPECT_TRUE(s.ContextMenu(view, at, {QStringLiteral("Seat Role"), QStringLiteral("Members of Group 'Colleagues'")}));
    EXPECT_GT(seat->GetSeatRole(), 0);
    const TQV_Role* role = s.Form().Hub()->RoleConfig()->RoleList()->FindRoleByID(seat->GetSeatRole());
    ASSERT_NE(role, nullptr);
    EXPECT_EQ(role->GetDisplayName(), QStringLiteral("Members of Group 'Colleagues'"));
    EXPECT_TRUE(s.UnexpectedDialogs().isEmpty()) << s.UnexpectedDialogs().join(u'|').toStdString();
}

// A room "Saal & Bar" keeps its tab as typed when the ticket window, which takes the whole
// window while it is open, is closed again (Reports > Tickets, then Tickets > Close Tickets).
TEST(NamesInMenus, ARoomTabKeepsItsAmpersandWhenTheTicketWindowCloses) {
    const QString roomName = QStringLiteral("Saal & Bar");
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("gala.qve"));
    TPlannerSession s;
    {
        test::TSeatedRoom seated(1, 1);
        seated.Event.RoomList()->AddRoomWithPlan(std::move(seated.Room), roomName);
        QString error;
        ASSERT_TRUE(SaveEventXMLFile(seated.Event, file, error)) << error.toStdString();
    }
    s.OnFileDialog(file);
    ASSERT_TRUE(s.Menu({"File", "Open Event..."}));
    QTabWidget* pages = s.Form().PageControl();
    ASSERT_FALSE(s.Form().RoomPanes()->TableViews().isEmpty());
    TTableView* pane = s.Form().RoomPanes()->TableViews().first();
    ASSERT_GE(pages->indexOf(pane), 0);
    EXPECT_EQ(pages->tabText(pages->indexOf(pane)), QStringLiteral("Saal && Bar"));
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(s.Menu({"Reports", "Tickets"}));
        ASSERT_TRUE(s.Menu({"Tickets", "Close Tickets"}));
        ASSERT_GE(pages->indexOf(pane), 0);
        EXPECT_EQ(pages->tabText(pages->indexOf(pane)), QStringLiteral("Saal && Bar")) << "after closing the tickets " << round + 1 << " times";
    }
    TPlannerSession::Picture(pages->tabBar(), QStringLiteral("room_tab_ampersand_after_tickets.png"));
    EXPECT_TRUE(s.UnexpectedDialogs().isEmpty()) << s.UnexpectedDialogs().join(u'|').toStdString();
}

} // namespace
} // namespace qv
