// A seat reserved for a role, as the seat list shows it: the empty seat with the role's picture
// names the role in the role's column and in the seat's tip, in English and in German. The seat is reserved as a planner does it, through
// the seat's Seat Role menu in the room. Review pictures of the Seats page in both languages.

#include "common/planner_session.h"
#include "shell/room_page.h"
#include "controls/dock_controls.h"
#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "eventdata/event_xml_file.h"
#include "eventdata/guest_list.h"
#include "eventdata/room_list.h"
#include "guestviews/guest_tree_windows.h"
#include "guestviews/seat_tree_frame.h"
#include "guestviews/tree_model.h"
#include "plan/guest.h"
#include "plan/seat.h"
#include "shell/room_panes.h"
#include "views/room_pane.h"
#include "views/seated_room.h"
#include "views/view_control.h"

#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::TPlannerSession;

// The empty seats of the Seats page, each as "seat|role column|tip of the seat", the role
// column found by its heading.
QStringList EmptySeatRows(TQVMainForm& form, const QString& roleHeading) {
    QStringList rows;
    TSeatTreeviewFrame* list = form.GuestWindows()->SeatTreeForm()->SeatTreeviewFrame();
    QAbstractItemModel* model = list->Tree()->model();
    int roleColumn = -1;
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->headerData(c, Qt::Horizontal).toString() == roleHeading) roleColumn = c;
    EXPECT_GE(roleColumn, 0) << "the seat list has no column " << roleHeading.toStdString();
    for (const auto& table : list->Model()->Root()->Children)
        for (const auto& seat : table->Children) {
            const QModelIndex cell = list->Model()->IndexOf(seat.get());
            if (cell.data().toString().trimmed().startsWith(u'[')) continue;
            rows << cell.data().toString().trimmed() + u'|' + cell.siblingAtColumn(roleColumn).data().toString() + u'|' +
                        cell.data(Qt::ToolTipRole).toString();
        }
    return rows;
}

// The Seats page brought forward with its tab, pictured.
void ShowSeatsPage(TQVMainForm& form, const QString& picture) {
    QTabWidget* pages = form.PageControl();
    const int page = pages->indexOf(form.GuestWindows()->SeatTreeForm());
    ASSERT_GE(page, 0);
    const QRect tab = pages->tabBar()->tabRect(page);
    if (pages->tabBar()->rect().contains(tab.center()))
        QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, tab.center());
    else
        pages->setCurrentIndex(page); // behind the tab bar's scroll buttons
    TPlannerSession::Settle();
    TPlannerSession::Picture(&form, picture);
}

TEST(SeatListRoles, AnEmptySeatReservedForARoleNamesTheRole) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("gala.qve"));
    TPlannerSession s;
    {
        test::TSeatedRoom seated(1, 2);
        seated.Event.GuestList()->GetGuest(1)->Unseat(); // a free seat to reserve
        seated.Event.RoomList()->AddRoomWithPlan(std::move(seated.Room), QStringLiteral("Hall"));
        QString error;
        ASSERT_TRUE(SaveEventXMLFile(seated.Event, file, error)) << error.toStdString();
    }
    SetDataServices(&s.Form());
    s.OnFileDialog(file);
    ASSERT_TRUE(s.Menu({"File", "Open Event..."}));

    // The room's page, and its free seat where the view shows it.
    ASSERT_FALSE(s.Form().RoomPanes()->TableViews().isEmpty());
    TTableView* pane = s.Form().RoomPanes()->TableViews().first();
    QTabWidget* pages = s.Form().PageControl();
    QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(pages->indexOf(pane)).center());
    ASSERT_TRUE(QTest::qWaitFor([pane] { return pane->isVisible(); }));
    TQV_ViewControl* view = pane->View();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    QPoint at;
    TQV_Seat* seat = test::FreeSeatInSight(view, at);
    ASSERT_NE(seat, nullptr) << "the view shows no free seat";
    ASSERT_TRUE(s.ContextMenu(view, at, {QStringLiteral("Seat Role"), QStringLiteral("Friends")}));
    ASSERT_GT(seat->GetSeatRole(), 0);

    ShowSeatsPage(s.Form(), QStringLiteral("seat_list_role_seat_EN.png"));
    EXPECT_EQ(EmptySeatRows(s.Form(), QStringLiteral("Role")),
              QStringList{QStringLiteral("Empty Seat|Friends|Empty Seat (Friends)")});

    ASSERT_TRUE(s.Menu({"Options", "Language", "German"}));
    ShowSeatsPage(s.Form(), QStringLiteral("seat_list_role_seat_DE.png"));
    EXPECT_EQ(EmptySeatRows(s.Form(), QStringLiteral("Rolle")),
              QStringList{QStringLiteral("Freier Platz|Freunde|Freier Platz (Freunde)")});
    ASSERT_TRUE(s.Menu({"Optionen", "Sprache", "Englisch"}));
    EXPECT_TRUE(s.UnexpectedDialogs().isEmpty()) << s.UnexpectedDialogs().join(u'|').toStdString();
}

} // namespace
} // namespace qv
