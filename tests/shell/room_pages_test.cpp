// The main window shows every room of the open event as a room pane page, with its seated
// guests, and replaces the pages when another event is opened.

#include "common/test_support.h"
#include "controls/dock_controls.h"
#include "eventdata/event.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/event_xml_file.h"
#include "eventdata/room_list.h"
#include "plan/seat.h"
#include "plan/view_options.h"
#include "program_folders.h"
#include "shell/main_window.h"
#include "shell/menu_path.h"
#include "views/room_pane.h"
#include "views/seated_room.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

// Writes event files with a seated first room, opens them in a real main window and checks the
// room panes among its tabs. The fixture's file maker returns a path for the window to open, and
// its page finder picks the room panes out of the tab control, so it has to be called again after
// another event is opened. One test follows the default of a page per room through a change of
// event. The other turns on the shared pane and moves it between rooms with its selector.
class RoomPages : public test::ProgramFolders {
protected:
    // An event file with rooms of the given numbers of seated tables, named "Room 1" ...
    QString MakeSeatedEvent(TQVMainForm& form, const QString& name, const QList<int>& tables) {
        const QString path = FUser.filePath(name);
        {
            test::TSeatedRoom first(tables.value(0), 3);
            first.Event.SetField(QStringLiteral("EVT_TITLE"), name);
            for (int i = 0; i < tables.size(); ++i) {
                if (i == 0) {
                    // The plan is moved out of the seated room into the event's room list, so this
                    // can happen just once, for the first room.
                    first.Event.RoomList()->AddRoomWithPlan(std::move(first.Room), QStringLiteral("Room 1"));
                    continue;
                }
                // Later rooms get an empty 800 by 600 plan whatever their number says; {6, 0}
                // gives six tables in Room 1 and none in Room 2.
                auto plan = std::make_unique<TQV_Group>(nullptr, TGPRect{0, 0, 800, 600});
                first.Event.RoomList()->AddRoomWithPlan(std::move(plan), QStringLiteral("Room %1").arg(i + 1));
            }
            QString error;
            EXPECT_TRUE(SaveEventXMLFile(first.Event, path, error)) << error.toStdString();
        }
        // Set once the temporary event has gone out of scope, so the form is in place before the
        // caller opens the file.
        SetDataServices(&form);
        return path;
    }
    static QList<TTableView*> Pages(TQVMainForm& form) {
        QList<TTableView*> pages;
        for (int i = 0; i < form.PageControl()->count(); ++i)
            if (auto* pane = qobject_cast<TTableView*>(form.PageControl()->widget(i))) pages.append(pane);
        return pages;
    }
};

TEST_F(RoomPages, OpeningAnEventShowsItsRoomsWithSeatedGuests) {
    TQVMainForm form;
    form.resize(1200, 800);
    const QString gala = MakeSeatedEvent(form, QStringLiteral("gala.qve"), {6, 0});
    const QString wedding = MakeSeatedEvent(form, QStringLiteral("wedding.qve"), {3});
    ASSERT_TRUE(form.OpenEventFile(gala));
    // Kept beside the pictures for looking at the program itself.
    QDir().mkpath(test::ArtifactDir());
    // QFile::copy does not overwrite, so a copy left by an earlier run has to go first.
    QFile::remove(test::ArtifactDir() + QStringLiteral("/seated_gala.qve"));
    QFile::copy(gala, test::ArtifactDir() + QStringLiteral("/seated_gala.qve"));
    QList<TTableView*> pages = Pages(form);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_EQ(form.RoomPanes()->TableViews().size(), 2);
    TRoomList* rooms = form.Hub()->EventData()->RoomList();
    for (TTableView* pane : pages) {
        ASSERT_NE(pane->Room(), nullptr);
        EXPECT_EQ(pane->windowTitle(), pane->CurrentRoomName());
        EXPECT_EQ(form.PageControl()->tabText(form.PageControl()->indexOf(pane)), pane->CurrentRoomName());
    }
    // Found by name, so the test does not depend on the order of the tabs.
    TTableView* hall = pages[0]->CurrentRoomName() == QStringLiteral("Room 1") ? pages[0] : pages[1];
    EXPECT_EQ(hall->Room(), rooms->GetRoomGroup(0));
    // Six tables with ten seats each; the wedding's three tables give 30 below.
    EXPECT_EQ(hall->SeatCount(), 60);
    TQV_SeatList seats;
    hall->Room()->GetSeats(seats);
    ASSERT_FALSE(seats.isEmpty());
    EXPECT_NE(seats.first()->GetGuest(), nullptr) << "the guests arrive seated";
    // Opening and seating the guests must not mark the event as changed.
    EXPECT_FALSE(form.Hub()->EModified());

    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Both view modes switch every pane.
    ASSERT_TRUE(test::ChooseMenuPath(form.menuBar(), {QStringLiteral("View"), QStringLiteral("Room Design Mode")}));
    for (TTableView* pane : Pages(form)) EXPECT_EQ(pane->ViewMode(), vmRoomDesigner);
    ASSERT_TRUE(test::ChooseMenuPath(form.menuBar(), {QStringLiteral("View"), QStringLiteral("Guest Mode")}));
    // The pane has to be the current tab to appear in the window's picture; the settings below
    // only dress the two pictures.
    form.PageControl()->setCurrentWidget(hall);
    hall->View()->SetViewOptions({voSeatNumbers, voGuestRole1, voTableLabels, voGuestLabelsFull});
    hall->SetRulersVisible(true);
    hall->SetEZoomFactor(75);
    hall->View()->SelectObject(hall->Room()->GetChild(1), true);
    form.WindowServices()->UpdateActions();
    QApplication::processEvents();
    QDir().mkpath(test::ArtifactDir());
    EXPECT_TRUE(form.grab().save(test::ArtifactDir() + QStringLiteral("/main_window_room_page.png")));
    EXPECT_TRUE(hall->grab().save(test::ArtifactDir() + QStringLiteral("/room_pane_rulers_zoom_status.png")));

    // Another event: its one room replaces the pages, and no pane keeps a room of the old one.
    ASSERT_TRUE(form.OpenEventFile(wedding));
    // The panes are looked up afresh, because the pointers held from the first event may no longer
    // be valid.
    pages = Pages(form);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(pages[0]->Room(), form.Hub()->EventData()->RoomList()->GetRoomGroup(0));
    EXPECT_EQ(pages[0]->SeatCount(), 30);
    EXPECT_EQ(pages[0]->RoomSelector()->count(), 1);
}

TEST_F(RoomPages, OneSharedPaneSwitchesRoomsThroughItsSelector) {
    TQVMainForm form;
    // Set before the event is opened: two rooms then share one page, where the test above gets
    // two.
    form.Hub()->SystemData()->SetField(QStringLiteral("SYS_MULTIROOMVIEW"), QStringLiteral("1"));
    const QString gala = MakeSeatedEvent(form, QStringLiteral("gala.qve"), {3, 0});
    ASSERT_TRUE(form.OpenEventFile(gala));
    const QList<TTableView*> pages = Pages(form);
    ASSERT_EQ(pages.size(), 1);
    TTableView* pane = pages.first();
    EXPECT_TRUE(pane->EMultiRoomView());
    EXPECT_EQ(pane->windowTitle(), QStringLiteral("Room: Room 1"));
    QComboBox* rooms = pane->RoomSelector();
    ASSERT_EQ(rooms->count(), 2);
    EXPECT_EQ(rooms->itemText(0), QStringLiteral("Room 1"));
    EXPECT_EQ(rooms->currentIndex(), 0);
    // Picking the second room hands the pane over to it.
    emit rooms->activated(1);
    EXPECT_EQ(pane->Room(), form.Hub()->EventData()->RoomList()->GetRoomGroup(1));
    EXPECT_EQ(pane->windowTitle(), QStringLiteral("Room: Room 2"));
    // The pane must have let go of the first room, not merely taken on the second.
    EXPECT_EQ(form.Hub()->EventData()->RoomList()->GetRoomGroup(0)->ViewCount(), 0);
    // Emitting activated does not move a combo box by itself, so index 1 shows that the pane
    // updated its selector.
    EXPECT_EQ(rooms->currentIndex(), 1);
    EXPECT_EQ(pane->SeatCount(), 0);
}

} // namespace
} // namespace qv
