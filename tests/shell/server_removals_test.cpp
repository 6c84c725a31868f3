// Objects another user removes from the server event while this planner's program shows them:
// the poll (and File > Synchronize) takes them out of every window, menu, list and form that
// showed them, and a form in the middle of an edit says that its record went.

#include "server_event_fixture.h"
#include "controls/dock_controls.h"
#include "controls/small_controls.h"
#include "controls/string_grid.h"
#include "dialogs/log_console.h"
#include "dynforms/dynamic_frame.h"
#include "eventdata/event.h"
#include "eventdata/guest_group_list.h"
#include "eventdata/guest_list.h"
#include "eventdata/role.h"
#include "eventdata/room_list.h"
#include "eventdata/room_seating.h"
#include "guestviews/guest_form.h"
#include "guestviews/guest_tree_frame.h"
#include "guestviews/image_selection.h"
#include "eventdata/role_image.h"
#include "guestviews/guest_tree_windows.h"
#include "guestviews/role_manager_form.h"
#include "guestviews/quick_entry.h"
#include "guestviews/role_tree_frame.h"
#include "guestviews/seat_tree_frame.h"
#include "guestviews/ticket_form.h"
#include "guestviews/ticket_tree_frame.h"
#include "guestviews/tree_model.h"
#include "shell/ticketing_mode.h"
#include "plan/guest.h"
#include "plan/guest_drag_object.h"
#include "plan/role_drag_objects.h"
#include "plan/room_group.h"
#include "plan/seat.h"
#include "plan/table.h"
#include "plan/table_factory.h"
#include "server/guid_text.h"
#include "server/rest_module.h"
#include "shell/guest_windows.h"
#include "shell/main_window_layout.h"
#include "shell/room_panes.h"
#include "shell/server_host.h"
#include "shell/status_counters.h"
#include "views/room_pane.h"
#include "views/table_library_form.h"
#include "views/view_control.h"
#include "library_drag.h"
#include "room_page.h"

#include <QBuffer>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDrag>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTabBar>
#include <QPointer>
#include <QTabWidget>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

namespace qv {
namespace {

using test::Kept;
using test::kNoPlace;
using test::TPlannerSession;

class ServerRemovals : public test::TServerEventFixture {
protected:
    void TearDown() override { delete TFormRoleManager::Instance(false); }
};

// Another user deletes the room whose page is in front, three guests seated in it, as that
// user's program does: one DELETE of the room. The next poll and the action update after it
// leave nothing of the room: no menu entry, no page, nothing in the seat list; its guests are
// unseated as when this planner deletes a room. File > Synchronize then goes through.
TEST_F(ServerRemovals, ARoomAnotherUserDeletesLeavesNoPageMenuOrSeatBehind) {
    SeedRooms();
    ASSERT_NO_FATAL_FAILURE(OpenEvent());
    TRoom* hall = RoomNamed(QStringLiteral("Hall"));
    ASSERT_NE(hall, nullptr);
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(Guest(i), nullptr);
        ASSERT_NE(Guest(i)->GetSeat(), nullptr) << kFirst[i] << " is not seated";
        ASSERT_EQ(Guest(i)->GetSeat()->GetTopGroup(), hall->group());
    }
    // Hall's page in front; the seat list open beside it.
    ASSERT_TRUE(S->Menu({"View", "Seating"}));
    TTableView* hallPage = nullptr;
    for (TTableView* page : RoomPages())
        if (page->Room() == hall->group()) hallPage = page;
    ASSERT_NE(hallPage, nullptr) << "Hall has no page";
    Pages()->setCurrentWidget(hallPage);
    TPlannerSession::Settle();
    ASSERT_TRUE(S->MenuEnabled({"Rooms", "Delete Room", "Hall"}));
    const QPointer<TTableView> hallPageAlive(hallPage);
    const qsizetype pages = RoomPages().size();
    ASSERT_TRUE(SeatList().filter(QStringLiteral("Anna Meier")).size() == 1) << SeatList().join(u'\n').toStdString();

    ASSERT_EQ(FServer.OtherUserWrites("DELETE", RoomResource(FHall), {}), 204);
    ASSERT_NO_FATAL_FAILURE(PollUntil([this] { return RoomNamed(QStringLiteral("Hall")) == nullptr; },
                                      "the deleted room stays"));
    ASSERT_NE(RoomNamed(QStringLiteral("Terrace")), nullptr);
    EXPECT_TRUE(PagesShowLiveRooms());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Guest(i)->GetSeat(), nullptr) << kFirst[i] << " keeps a seat";
    EXPECT_TRUE(hallPageAlive.isNull()) << "Hall's page stays";
    EXPECT_EQ(RoomPages().size(), pages - 1);
    // The seat list holds Terrace's table alone, the guests are no one's.
    EXPECT_EQ(SeatList(), QStringList({QStringLiteral("Table 'Table 1' (2 Seats, 0 occupied, 2 unoccupied)|||||||||"),
                                       QStringLiteral("Empty Seat|||||||||"), QStringLiteral("Empty Seat|||||||||")}));
    TPlannerSession::Picture(&S->Form(), QStringLiteral("server_room_deleted_by_another_user.png"));
    // The menus list Terrace alone.
    EXPECT_FALSE(S->MenuEnabled({"Rooms", "Delete Room", "Hall"}));
    EXPECT_TRUE(S->MenuEnabled({"Rooms", "Delete Room", "Terrace"}));

    ASSERT_TRUE(S->Menu({"File", "Synchronize with Server"}));
    TPlannerSession::Settle();
    EXPECT_EQ(RoomNamed(QStringLiteral("Hall")), nullptr);
    EXPECT_EQ(Rooms()->Count(), 1);
}

// This planner deletes Hall with its three guests seated: the server loses the room and what
// belonged to it alone, its seatings and the seat numbers of its seats; Terrace's stay. So too
// where Terrace has no seats and the planner was in the room designer before (leaving it
// publishes the seat numbers, none of them new): Hall's were the last seat numbers of the event.
TEST_F(ServerRemovals, ADeletedRoomTakesItsSeatingsAndSeatNumbersOffTheServer) {
    const struct {
        const char* Case;
        int TerraceSeats;
        bool DesignedBefore;
    } cases[] = {{"another seated room stays", 2, false}, {"the room left has no seats", 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        if (&c != &cases[0]) {
            // The next planner's program, with the rooms as seeded again.
            S.reset();
            S = std::make_unique<TPlannerSession>(QString(), QSize(1280, 860), FProgram->Path());
            S->LetPass(QStringLiteral("ServerWaitForm"));
            FHallSeats.clear();
            for (const char* set : {"EventRoomlayouts", "Seatinfos"}) {
                const QJsonObject stored = FServer.Dump(QLatin1String(set));
                for (auto it = stored.begin(); it != stored.end(); ++it)
                    ASSERT_EQ(FServer.OtherUserWrites("DELETE", QStringLiteral("%1(%2)").arg(QLatin1String(set), it.key()), {}), 204);
            }
        }
        SeedRooms(c.TerraceSeats);
        ASSERT_NO_FATAL_FAILURE(OpenEvent());
        if (c.DesignedBefore) {
            ASSERT_TRUE(S->Menu({"View", "Room Design Mode"}));
            ASSERT_TRUE(S->Menu({"View", "Guest Mode"}));
        }
        S->OnMessage(QStringLiteral("Yes"));
        ASSERT_TRUE(S->Menu({"Rooms", "Delete Room", "Hall"}));
        TQVRESTModule* module = S->Form().ServerHost()->RESTModule();
        ASSERT_TRUE(QTest::qWaitFor([module] { return !module->PersistModifiedBusy() && module->UnconfirmedObjects().isEmpty(); }, 20000));
        for (int i = 0; i < 3; ++i) EXPECT_EQ(Guest(i)->GetSeat(), nullptr);
        EXPECT_EQ(FServer.Dump(QStringLiteral("EventRoomlayouts")).size(), 1);
        EXPECT_TRUE(FServer.Dump(QStringLiteral("Seatings")).isEmpty()) << QJsonDocument(FServer.Dump(QStringLiteral("Seatings"))).toJson().toStdString();
        QStringList infos;
        for (const QJsonValue& v : FServer.Dump(QStringLiteral("Seatinfos"))) infos << v[QStringLiteral("FK_seat_ID")].toString();
        for (const QString& seat : std::as_const(FHallSeats)) EXPECT_FALSE(infos.contains(seat)) << "Hall's seat " << seat.toStdString() << " keeps its number";
        EXPECT_EQ(infos.size(), c.TerraceSeats) << "Terrace's seats lost their numbers";
    }
}

// Another user makes a room while this planner works on Hall: the next poll gives it a page as
// a room this planner makes gets one, behind the page in front; File > Synchronize gives the
// next one its page too.
TEST_F(ServerRemovals, ARoomAnotherUserMakesGetsItsPageAtThePoll) {
    SeedRooms();
    ASSERT_NO_FATAL_FAILURE(OpenEvent());
    QWidget* front = Pages()->currentWidget();
    ASSERT_NE(front, nullptr);
    const auto pageOf = [this](const QString& name) -> TTableView* {
        TRoom* room = RoomNamed(name);
        for (TTableView* page : RoomPages())
            if (room && page->Room() == room->group() && Pages()->indexOf(page) >= 0) return page;
        return nullptr;
    };
    QJsonObject annex = RoomRow(QUuid::createUuid(), QStringLiteral("Annex"), 6);
    annex.remove(QStringLiteral("Ts_create"));
    annex.remove(QStringLiteral("Ts_modif"));
    ASSERT_EQ(FServer.OtherUserWrites("POST", QStringLiteral("EventRoomlayouts"), annex), 201);
    ASSERT_NO_FATAL_FAILURE(PollUntil([this] { return RoomNamed(QStringLiteral("Annex")) != nullptr; }, "the other user's room does not come"));
    TTableView* page = pageOf(QStringLiteral("Annex"));
    ASSERT_NE(page, nullptr) << "the other user's room has no page";
    EXPECT_EQ(Pages()->currentWidget(), front) << "the poll took the planner's page away";
    EXPECT_EQ(Pages()->tabText(Pages()->indexOf(page)).remove(u'&'), QStringLiteral("Annex"));
    EXPECT_TRUE(S->MenuEnabled({"Rooms", "Rename Room", "Annex"}));
    Pages()->setCurrentWidget(page);
    TPlannerSession::Settle();
    TPlannerSession::Picture(&S->Form(), QStringLiteral("server_room_of_another_user_page.png"));

    QJsonObject garden = RoomRow(QUuid::createUuid(), QStringLiteral("Garden"), 2);
    garden.remove(QStringLiteral("Ts_create"));
    garden.remove(QStringLiteral("Ts_modif"));
    ASSERT_EQ(FServer.OtherUserWrites("POST", QStringLiteral("EventRoomlayouts"), garden), 201);
    ASSERT_TRUE(S->Menu({"File", "Synchronize with Server"}));
    TPlannerSession::Settle();
    EXPECT_NE(pageOf(QStringLiteral("Garden")), nullptr) << "Synchronize gives the other user's room no page";
    EXPECT_EQ(RoomPages().size(), 4);
}

// Another user deletes the group "Family" while this planner has its form open (a double click
// on the group in the guest list) and types a new name into it: the poll takes the group away
// under the form, and OK saves nothing and says why. Neither this program nor the server gets
// the group back.
TEST_F(ServerRemovals, AGroupDeletedUnderItsOpenFormSavesNothingAndSaysSoAtOK) {
    ASSERT_NO_FATAL_FAILURE(OpenEvent());
    ASSERT_TRUE(S->Menu({"View", "Guests"}));
    QString said;
    bool opened = false;
    S->OnDialog(QStringLiteral("DynamicPromptForm"), [&](QWidget* d) {
        opened = true;
        TPlannerSession::Picture(d, QStringLiteral("server_group_form_before_deletion.png"));
        ASSERT_EQ(FServer.OtherUserWrites("DELETE", GroupResource(FFamily), {}), 204);
        ASSERT_NO_FATAL_FAILURE(PollUntil([this] { return Event()->GroupList()->GetGroupByGuid(FFamily) == nullptr; },
                                          "the deleted group stays"));
        ASSERT_TRUE(d->isVisible());
        QWidget* name = TPlannerSession::FieldByLabel(d, QStringLiteral("Name of the group"));
        ASSERT_NE(name, nullptr);
        TPlannerSession::Type(name, QStringLiteral("Family Meier"));
        S->OnDialog(QStringLiteral("MessageForm"), [&said](QWidget* m) {
            if (auto* label = m->findChild<QLabel*>(QStringLiteral("Message"))) said = label->text();
            TPlannerSession::Picture(m, QStringLiteral("server_group_deleted_under_its_form.png"));
            TPlannerSession::Click(m, QStringLiteral("OK"));
        });
        TPlannerSession::Click(d, QStringLiteral("OK"));
    });
    ASSERT_NO_FATAL_FAILURE(GuestListMenu(QStringLiteral("Family"), {QStringLiteral("Edit Group...")}));
    ASSERT_TRUE(S->AllDialogsAnswered());
    ASSERT_TRUE(opened) << "a double click on the group opens no form";
    EXPECT_TRUE(said.contains(QStringLiteral("\"Family\"")) && said.contains(QStringLiteral("not saved"))) << said.toStdString();
    EXPECT_EQ(Event()->GroupList()->GetGroupByGuid(FFamily), nullptr);
    EXPECT_EQ(Event()->GroupList()->Count(), 0);
    TQVRESTModule* module = S->Form().ServerHost()->RESTModule();
    ASSERT_TRUE(QTest::qWaitFor([module] { return !module->PersistModifiedBusy() && module->ModifiedQueueCount() == 0; }, 20000));
    EXPECT_TRUE(FServer.Dump(QStringLiteral("Guestgroups")).isEmpty()) << "the group came back to the server";
    EXPECT_TRUE(module->UnconfirmedObjects().isEmpty());
}

// A guest form and the Role Manager each in the middle of an edit when another user deletes
// their guest or role: the poll empties the form, and the status bar and the log say whose
// edits were dropped. Nothing of the edit reaches the server.
TEST_F(ServerRemovals, AFormMidEditWhoseRecordAnotherUserDeletesSaysSo) {
    const QString event = GUIDToText36(FEvent);
    SeedSommeliers();
    const QString anna = QStringLiteral("Guests(FK_event_ID=guid'%1',Person_ID=guid'%2')").arg(event, GUIDToText36(FGuests[0]));
    const auto roleManager = [] { return TFormRoleManager::Instance(false); };
    const struct {
        const char* name;
        std::function<void()> edit;
        std::function<void()> deleteIt;
        std::function<bool()> emptied;
        QString said;
    } cases[] = {
        {"the guest form of Anna, her city typed",
         [this] {
             ASSERT_TRUE(S->Menu({"View", "Guests"}));
             QTreeView* tree = S->Form().GuestWindows()->GuestTreeForm()->GuestTreeviewFrame()->Tree();
             const QModelIndexList rows = tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole, QStringLiteral("Anna"), 1,
                                                               Qt::MatchContains | Qt::MatchRecursive);
             ASSERT_EQ(rows.size(), 1);
             tree->scrollTo(rows.first());
             const QRect row = tree->visualRect(rows.first());
             const QPoint at(std::min(row.center().x(), tree->viewport()->width() / 2), row.center().y());
             QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
             QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
             TPlannerSession::Settle();
             TGuestForm1* form = S->Form().GuestWindows()->GuestForm();
             ASSERT_TRUE(form && form->Guest() == Guest(0)) << "a double click on Anna does not open her form";
             for (QTabBar* bar : form->findChildren<QTabBar*>())
                 for (int t = 0; t < bar->count(); ++t)
                     if (bar->isVisible() && bar->tabText(t).remove(u'&') == QStringLiteral("Contact"))
                         QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(t).center());
             QWidget* city = TPlannerSession::FieldByLabel(form, QStringLiteral("City"));
             ASSERT_NE(city, nullptr);
             TPlannerSession::Type(city, QStringLiteral("Bonn"));
             ASSERT_TRUE(form->Frame()->IsModified());
         },
         [this, anna] { ASSERT_EQ(FServer.OtherUserWrites("DELETE", anna, {}), 204); },
         [this] { return S->Form().GuestWindows()->GuestForm()->Guest() == nullptr && Guest(0) == nullptr; },
         QStringLiteral("Anna Meier was deleted by another user")},
        {"the Role Manager on Sommeliers, a new name typed",
         [this, roleManager] {
             ASSERT_TRUE(S->Menu({"Seating", "Role Manager"}));
             TFormRoleManager* manager = roleManager();
             ASSERT_TRUE(manager && manager->isVisible());
             QTreeView* tree = manager->RoleTreeFrame()->RoleListTreeView();
             QStandardItemModel* model = manager->RoleTreeFrame()->Model();
             const QList<QStandardItem*> found = model->findItems(QStringLiteral("Sommeliers"), Qt::MatchRecursive);
             ASSERT_EQ(found.size(), 1) << "the Role Manager does not show Sommeliers";
             tree->scrollTo(found.first()->index());
             const QPoint at = tree->visualRect(found.first()->index()).center();
             QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
             QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
             TPlannerSession::Settle();
             auto* name = TPlannerSession::FieldByLabel<QLineEdit>(manager, QStringLiteral("Name"));
             ASSERT_TRUE(name && name->isEnabled()) << "a double click on Sommeliers does not open it for editing";
             TPlannerSession::Type(name, QStringLiteral("Wine stewards"));
             ASSERT_TRUE(manager->RoleDataFrame()->IsModified());
         },
         [this, event] {
             ASSERT_EQ(FServer.OtherUserWrites("PUT", QStringLiteral("Roles(FK_event_ID=guid'%1',Role_ID=0)").arg(event),
                                               {{QStringLiteral("Member_roles"), QString()}}),
                       204);
             ASSERT_EQ(FServer.OtherUserWrites("DELETE", QStringLiteral("Roles(FK_event_ID=guid'%1',Role_ID=300)").arg(event), {}), 204);
         },
         [this, roleManager] { return roleManager()->Role() == nullptr && S->Form().Hub()->RoleConfig()->RoleList()->FindRoleByID(300) == nullptr; },
         QStringLiteral("Sommeliers was deleted by another user")},
    };
    ASSERT_NO_FATAL_FAILURE(OpenEvent());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(c.edit());
        ASSERT_NO_FATAL_FAILURE(c.deleteIt());
        ASSERT_NO_FATAL_FAILURE(PollUntil(c.emptied, "the form keeps the deleted record"));
        auto* status = S->Form().statusBar()->findChild<QLabel*>(QStringLiteral("StatusText"));
        ASSERT_NE(status, nullptr) << "the status bar says nothing";
        EXPECT_TRUE(status->text().startsWith(c.said)) << status->text().toStdString();
    }
    // The emptied guest form's page names no guest.
    TGuestForm1* form = S->Form().GuestWindows()->GuestForm();
    EXPECT_EQ(QString(Pages()->tabText(Pages()->indexOf(form))).remove(u'&'), QStringLiteral("Guest data"));
    TPlannerSession::Picture(&S->Form(), QStringLiteral("server_form_record_deleted_status.png"));
    TQVRESTModule* module = S->Form().ServerHost()->RESTModule();
    ASSERT_TRUE(QTest::qWaitFor([module] { return !module->PersistModifiedBusy() && module->ModifiedQueueCount() == 0; }, 20000));
    EXPECT_EQ(FServer.Dump(QStringLiteral("Guests")).size(), 2);
    for (const QJsonValue& v : FServer.Dump(QStringLiteral("Roles"))) EXPECT_NE(v[QStringLiteral("Role_ID")].toInt(), 300);
}

// Another user takes a table out of Hall while the seat list shows it: the poll shows Hall's
// new plan in the seat list, which never paints a seat of the old plan, and Anna, whose seat
// went with the table, is unseated.
TEST_F(ServerRemovals, AnotherUsersPlanLeavesTheShownSeatListWithItsSeats) {
    SeedRooms();
    ASSERT_NO_FATAL_FAILURE(OpenEvent());
    ASSERT_TRUE(S->Menu({"View", "Seating"}));
    Pages()->setCurrentWidget(S->Form().GuestWindows()->SeatTreeForm());
    TPlannerSession::Settle();
    ASSERT_TRUE(S->Form().GuestWindows()->SeatTreeForm()->isVisible());
    ASSERT_EQ(SeatList().filter(QStringLiteral("[Anna Meier]")).size(), 1);
    // Hall with another table of six in place of the table of four.
    const QJsonObject hall = RoomRow(FHall, QStringLiteral("Hall"), 6);
    ASSERT_EQ(FServer.OtherUserWrites("PUT", RoomResource(FHall), {{QStringLiteral("Layout_data"), hall[QStringLiteral("Layout_data")]}}), 204);
    ASSERT_NO_FATAL_FAILURE(PollUntil([this] { return Guest(0)->GetSeat() == nullptr; }, "Anna keeps the seat that went"));
    S->Form().grab();
    EXPECT_EQ(SeatList().filter(QStringLiteral("(6 Seats, 0 occupied")).size(), 1) << SeatList().join(u'\n').toStdString();
    EXPECT_TRUE(SeatList().filter(QStringLiteral("Meier")).isEmpty());
}

// Another user deletes Hall while this planner renames it: the deletion waits until the
// dialog is closed (the room and its pages cannot go under it), then the poll takes the room
// away. The rename the server no longer has a room for is not asked about at closing.
TEST_F(ServerRemovals, ARoomDeletedWhileADialogIsOpenWaitsForTheDialog) {
    SeedRooms();
    ASSERT_NO_FATAL_FAILURE(OpenEvent());
    bool asked = false;
    S->OnDialog(QStringLiteral("DynamicPromptForm"), [&](QWidget* d) {
        asked = true;
        ASSERT_EQ(FServer.OtherUserWrites("DELETE", RoomResource(FHall), {}), 204);
        // Polls while the dialog is open: the room stays.
        ASSERT_NO_FATAL_FAILURE(Polls(3));
        TPlannerSession::Settle();
        EXPECT_NE(RoomNamed(QStringLiteral("Hall")), nullptr) << "the room went under the open dialog";
        QLineEdit* field = nullptr;
        for (QLineEdit* e : d->findChildren<QLineEdit*>())
            if (e->isVisible() && !field) field = e;
        ASSERT_NE(field, nullptr);
        TPlannerSession::Type(field, QStringLiteral("Great Hall"));
        TPlannerSession::Click(d, QStringLiteral("OK"));
    });
    ASSERT_TRUE(S->Menu({"Rooms", "Rename Room", "Hall"}));
    ASSERT_TRUE(asked);
    EXPECT_NE(RoomNamed(QStringLiteral("Great Hall")), nullptr);
    // The server no longer has a room for the new name: the change is given up, said so once in
    // words (not kept to be sent again, no log window), and not counted as saved.
    TLogConsoleForm* console = S->Form().LogConsole();
    ASSERT_NE(console, nullptr);
    const auto logged = [console](const char* text) { return console->Lines().join(u'\n').contains(QLatin1String(text)); };
    const char* lost = "Great Hall was deleted by another user; your unsaved changes are lost";
    ASSERT_TRUE(QTest::qWaitFor([&] { return logged(lost); }, 20000)) << console->Lines().join(u'\n').toStdString();
    TPlannerSession::Settle();
    EXPECT_EQ(StatusText(), QLatin1String(lost));
    EXPECT_FALSE(logged("now saved on the server")) << console->Lines().join(u'\n').toStdString();
    EXPECT_FALSE(logged("sent again")) << console->Lines().join(u'\n').toStdString();
    EXPECT_FALSE(console->isVisible());
    ASSERT_NO_FATAL_FAILURE(PollUntil([this] { return RoomNamed(QStringLiteral("Great Hall")) == nullptr; }, "the room stays"));
    EXPECT_TRUE(PagesShowLiveRooms());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Guest(i)->GetSeat(), nullptr);
    ASSERT_TRUE(S->Menu({"File", "Exit"}));
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

// Another user deletes Hall while this planner has the context menu of a seat in Hall's page
// open: the menu's commands act on that seat, so the deletion waits until the menu closes.
TEST_F(ServerRemovals, ARoomDeletedWhileAMenuOfItIsOpenWaitsForTheMenu) {
    SeedRooms();
    ASSERT_NO_FATAL_FAILURE(OpenEvent());
    TRoom* hall = RoomNamed(QStringLiteral("Hall"));
    TTableView* page = nullptr;
    for (TTableView* p : RoomPages())
        if (p->Room() == hall->group()) page = p;
    ASSERT_NE(page, nullptr);
    Pages()->setCurrentWidget(page);
    TPlannerSession::Settle();
    TQV_Seat* seat = Guest(0)->GetSeat();
    page->View()->ScrollIntoView(seat);
    TPlannerSession::Settle();
    const TGPRect r = seat->GetObjectWorldRect();
    const TPoint p = page->View()->ViewToScreen(TPoint{r.X + r.Width / 2, r.Y + r.Height / 2});
    QContextMenuEvent open(QContextMenuEvent::Mouse, QPoint(p.X, p.Y), page->View()->mapToGlobal(QPoint(p.X, p.Y)));
    QApplication::sendEvent(page->View(), &open);
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 2000)) << "the seat's menu does not open";
    ASSERT_EQ(FServer.OtherUserWrites("DELETE", RoomResource(FHall), {}), 204);
    ASSERT_NO_FATAL_FAILURE(Polls(3));
    EXPECT_EQ(RoomNamed(QStringLiteral("Hall")), hall) << "the room went under the open menu";
    EXPECT_EQ(Guest(0)->GetSeat(), seat);
    QWidget* menu = QApplication::activePopupWidget();
    ASSERT_NE(menu, nullptr);
    QTest::keyClick(menu, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }, 2000));
    ASSERT_NO_FATAL_FAILURE(PollUntil([this] { return RoomNamed(QStringLiteral("Hall")) == nullptr; }, "the room stays"));
    EXPECT_TRUE(PagesShowLiveRooms());
}

// Another user deletes Dora while this planner drags her from the guest list onto Hall's free
// seat (the polls wait while the drag runs): the drop seats nobody and says so, and no seating
// of hers reaches the server. Bert, dragged next onto that seat, sits there on the server too,
// and File > Synchronize keeps every seating.
TEST_F(ServerRemovals, AGuestDeletedDuringTheDragIsSeatedNowhere) {
    THallSeating h;
    ASSERT_NO_FATAL_FAILURE(OpenHallForSeating(h));

    QDrag* drag = HoldGuestDrag(QStringLiteral("Dora"));
    ASSERT_NE(drag, nullptr);
    ASSERT_EQ(FServer.OtherUserWrites("DELETE", GuestResource(h.dora), {}), 204);
    ASSERT_NO_FATAL_FAILURE(Polls(2));
    ASSERT_NE(Event()->GetGuest(h.dora), nullptr) << "the guest went while the drag runs";
    test::DropOn(h.page->View(), *drag->mimeData(), h.at, kGuestDragActions);
    delete drag;
    EXPECT_EQ(h.free->GetGuest(), nullptr) << "the deleted guest is seated";
    EXPECT_TRUE(StatusText().startsWith(QStringLiteral("Dora Meier was deleted by another user"))) << StatusText().toStdString();
    TPlannerSession::Picture(&S->Form(), QStringLiteral("server_drop_of_deleted_guest.png"));
    EXPECT_FALSE(SeatingsOnServer().values().contains(GUIDToText36(h.dora))) << "a seating of the deleted guest reached the server";
    ASSERT_NO_FATAL_FAILURE(PollUntil([&] { return Event()->GetGuest(h.dora) == nullptr; }, "the deleted guest stays"));

    // Bert from his seat onto the free one.
    drag = HoldGuestDrag(QStringLiteral("Bert"));
    ASSERT_NE(drag, nullptr);
    test::DropOn(h.page->View(), *drag->mimeData(), h.at, kGuestDragActions);
    delete drag;
    EXPECT_EQ(h.free->GetGuest(), Guest(1));
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    const QMap<QString, QString> expected{{FHallSeats[0], GUIDToText36(FGuests[0])},
                                          {FHallSeats[2], GUIDToText36(FGuests[2])},
                                          {FHallSeats[3], GUIDToText36(FGuests[1])}};
    EXPECT_EQ(SeatingsOnServer(), expected);
    ASSERT_TRUE(S->Menu({"File", "Synchronize with Server"}));
    TPlannerSession::Settle();
    EXPECT_EQ(SeatingsOnServer(), expected);
    EXPECT_EQ(h.free->GetGuest(), Guest(1)) << "Synchronize took Bert off the seat";
    for (int i : {0, 2}) EXPECT_EQ(Guest(i)->GetSeat(), Event()->RoomSeating()->SeatByGuid(QUuid(FHallSeats[i])));
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

// Another user seats Dora on Hall's free seat while this planner drags Bert there (the polls
// wait while the drag runs): the server refuses Bert's seating of the seat, the status bar and
// the log say so and where Bert sits, Bert keeps his own seat here and on the server, and the
// next poll shows Dora on the seat. File > Synchronize then loses nobody's seating.
TEST_F(ServerRemovals, ASeatAnotherUserTookDuringTheDragIsSaidAsAConflict) {
    THallSeating h;
    ASSERT_NO_FATAL_FAILURE(OpenHallForSeating(h));
    TQV_Seat* berts = Event()->RoomSeating()->SeatByGuid(QUuid(FHallSeats[1]));
    ASSERT_TRUE(berts && berts->GetGuest() == Guest(1));

    QDrag* drag = HoldGuestDrag(QStringLiteral("Bert"));
    ASSERT_NE(drag, nullptr);
    ASSERT_EQ(FServer.OtherUserWrites("POST", QStringLiteral("Seatings"),
                                      {{QStringLiteral("FK_event_ID"), GUIDToText36(FEvent)}, {QStringLiteral("FK_seat_ID"), FHallSeats[3]},
                                       {QStringLiteral("FK_person_ID"), GUIDToText36(h.dora)}}),
              201);
    ASSERT_NO_FATAL_FAILURE(Polls(1));
    test::DropOn(h.page->View(), *drag->mimeData(), h.at, kGuestDragActions);
    delete drag;
    EXPECT_NE(h.free->GetGuest(), Guest(1)) << "the view shows a seating the server refused";
    EXPECT_EQ(Guest(1)->GetSeat(), berts) << "Bert lost his seat";
    // Said with where Bert sits now.
    EXPECT_EQ(StatusText(), QStringLiteral("Seat 4 at Table 1 (Hall) was taken by another user; Bert Meier stays on Seat 2 at Table 1 (Hall)"));
    TPlannerSession::Picture(&S->Form(), QStringLiteral("server_seat_taken_during_drag.png"));
    const QMap<QString, QString> expected{{FHallSeats[0], GUIDToText36(FGuests[0])}, {FHallSeats[1], GUIDToText36(FGuests[1])},
                                          {FHallSeats[2], GUIDToText36(FGuests[2])}, {FHallSeats[3], GUIDToText36(h.dora)}};
    EXPECT_EQ(SeatingsOnServer(), expected);
    ASSERT_NO_FATAL_FAILURE(PollUntil([&] { return h.free->GetGuest() == Event()->GetGuest(h.dora); }, "the other user's seating does not come"));

    ASSERT_TRUE(S->Menu({"File", "Synchronize with Server"}));
    TPlannerSession::Settle();
    EXPECT_EQ(SeatingsOnServer(), expected);
    EXPECT_EQ(Guest(1)->GetSeat(), berts);
    EXPECT_EQ(h.free->GetGuest(), Event()->GetGuest(h.dora));
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

// The other drops that wait for the poll, each of something another user deletes while the drag
// runs: a role dragged from the Role Manager onto the role field of Anna's guest form and onto
// Hall's free seat, Dora dragged onto the group Family in the guest list, a table dragged from
// the table library onto Terrace, Dora dragged onto Hall's free seat. Each drop changes nothing,
// here or on the server, and says what went; the poll after the drag takes the deleted thing
// away.
TEST_F(ServerRemovals, EveryDropOfSomethingAnotherUserDeletesSaysSo) {
    const QString event = GUIDToText36(FEvent);
    SeedSommeliers();
    // A second role, Waiters.
    FServer.Seed(QStringLiteral("Roles"),
                 {Kept({{QStringLiteral("FK_event_ID"), event}, {QStringLiteral("Role_ID"), 0},
                        {QStringLiteral("Rolename"), QStringLiteral("All guests")}, {QStringLiteral("Rolelitid"), QStringLiteral("ROLE_ALL")},
                        {QStringLiteral("Member_roles"), QStringLiteral("300|302")}}),
                  Kept({{QStringLiteral("FK_event_ID"), event}, {QStringLiteral("Role_ID"), 302}, {QStringLiteral("Rolename"), QStringLiteral("Waiters")}})});
    THallSeating h;
    ASSERT_NO_FATAL_FAILURE(OpenHallForSeating(h));
    TRoleConfig* roles = S->Form().Hub()->RoleConfig();
    const auto holdRole = [this](const QString& name) { return HoldRoleDrag(name); };
    // Another user's program deletes a role: the root role lets go of it first.
    const auto deleteRole = [this, &event](int id, const QString& rootMembers) {
        EXPECT_EQ(FServer.OtherUserWrites("PUT", QStringLiteral("Roles(FK_event_ID=guid'%1',Role_ID=0)").arg(event),
                                          {{QStringLiteral("Member_roles"), rootMembers}}), 204);
        EXPECT_EQ(FServer.OtherUserWrites("DELETE", QStringLiteral("Roles(FK_event_ID=guid'%1',Role_ID=%2)").arg(event).arg(id), {}), 204);
    };
    const auto deleted = [this](const QString& resource) { EXPECT_EQ(FServer.OtherUserWrites("DELETE", resource, {}), 204); };
    QComboBox* roleField = nullptr;
    const auto onHallSeat = [&](const QMimeData& data) {
        ShowRoom(QStringLiteral("Hall"));
        test::DropOn(h.page->View(), data, h.at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
    };
    const auto guestRow = [this](const QString& text) {
        QTreeView* tree = S->Form().GuestWindows()->GuestTreeForm()->GuestTreeviewFrame()->Tree();
        const QModelIndexList rows = tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole, text, 1,
                                                          Qt::MatchContains | Qt::MatchRecursive);
        EXPECT_EQ(rows.size(), 1) << text.toStdString();
        if (rows.isEmpty()) return QPoint();
        tree->scrollTo(rows.first());
        return tree->visualRect(rows.first()).center();
    };
    const auto serverDora = [&] {
        for (const QJsonValue& v : FServer.Dump(QStringLiteral("Guests")))
            if (v[QStringLiteral("Person_ID")].toString() == GUIDToText36(h.dora)) return v.toObject();
        return QJsonObject();
    };
    int terraceObjects = 0;
    const struct {
        const char* name;
        std::function<QDrag*()> hold;
        std::function<void()> deleteIt;
        std::function<void(const QMimeData&)> drop;
        QString said;
        std::function<bool()> unchanged;
        std::function<bool()> gone;
    } cases[] = {
        {"a role onto the role field of Anna's guest form",
         [&]() -> QDrag* {
             // Anna's form, opened with a double click in the guest list, on its page of the event.
             if (!S->Menu({"View", "Guests"})) return nullptr;
             QTreeView* tree = S->Form().GuestWindows()->GuestTreeForm()->GuestTreeviewFrame()->Tree();
             const QPoint at = guestRow(QStringLiteral("Anna"));
             QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
             QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
             TPlannerSession::Settle();
             TGuestForm1* form = S->Form().GuestWindows()->GuestForm();
             if (!form || form->Guest() != Guest(0)) return nullptr;
             for (QTabBar* bar : form->findChildren<QTabBar*>())
                 for (int t = 0; t < bar->count(); ++t)
                     if (bar->isVisible() && bar->tabText(t).remove(u'&') == QStringLiteral("At the event"))
                         QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(t).center());
             roleField = TPlannerSession::FieldByLabel<QComboBox>(form, QStringLiteral("Role"));
             return roleField ? holdRole(QStringLiteral("Waiters")) : nullptr;
         },
         [&] { deleteRole(302, QStringLiteral("300")); },
         [&](const QMimeData& data) { test::DropOn(roleField, data, roleField->rect().center(), Qt::CopyAction | Qt::MoveAction); },
         QStringLiteral("Waiters was deleted by another user and was not dropped"),
         [&] {
             TGuestForm1* form = S->Form().GuestWindows()->GuestForm();
             const bool kept = roleField->currentText() != QStringLiteral("Waiters") && !form->Frame()->IsModified();
             // A role picked would be asked about at every later change of page: undone here.
             if (form->Frame()->IsModified()) TPlannerSession::Click(form, QStringLiteral("Undo changes"));
             return kept;
         },
         [&] { return roles->RoleList()->FindRoleByID(302) == nullptr; }},
        {"a role onto Hall's free seat", [&] { return holdRole(QStringLiteral("Sommeliers")); },
         [&] { deleteRole(300, QString()); }, onHallSeat, QStringLiteral("Sommeliers was deleted by another user and was not dropped"),
         [&] { return h.free->ESeatRole() != 300; },
         [&] { return roles->RoleList()->FindRoleByID(300) == nullptr; }},
        {"Dora onto the group Family",
         [&] { return HoldGuestDrag(QStringLiteral("Dora")); },
         [&] { deleted(GroupResource(FFamily)); },
         [&](const QMimeData& data) {
             QWidget* list = S->Form().GuestWindows()->GuestTreeForm()->GuestTreeviewFrame()->Tree()->viewport();
             test::DropOn(list, data, guestRow(QStringLiteral("Family")), kGuestDragActions);
         },
         QStringLiteral("Family was deleted by another user; nothing was dropped"),
         [&] { return Event()->GetGuest(h.dora)->Group() == nullptr && serverDora().value(QStringLiteral("FK_guestgroup_ID")).toString().isEmpty(); },
         [&] { return Event()->GroupList()->Count() == 0; }},
        {"a table from the library onto Terrace",
         [&]() -> QDrag* {
             EXPECT_TRUE(S->Menu({"View", "Room Design"}));
             TTableView* terrace = ShowRoom(QStringLiteral("Terrace"));
             TQV_OBjectList all;
             terrace->Room()->SelectObjects(TObjectTypes::All(), all);
             terraceObjects = int(all.size());
             TFormTableLibrary* lib = S->Form().Layout()->TableLibraryForm();
             if (!lib || !lib->isVisible()) {
                 EXPECT_TRUE(S->Menu({"Window", "Table Library"}));
                 lib = S->Form().Layout()->TableLibraryForm();
             }
             test::PickTemplate(lib, QStringLiteral("Round table for 10"));
             TQV_Object* templ = lib->SelectedObject();
             if (!templ) return nullptr;
             return MakePlanDrag(lib, TGroupDragObject::CreateWithHotSpot(templ, templ->EWidth() / 2, templ->EHeight() / 2, dsTableLibrary));
         },
         [&] { deleted(RoomResource(FTerrace)); },
         [&](const QMimeData& data) {
             TTableView* terrace = ShowRoom(QStringLiteral("Terrace"));
             test::DropOn(terrace->View(), data, QPoint(100, 100), Qt::CopyAction);
         },
         QStringLiteral("Terrace was deleted by another user; nothing was dropped"),
         [&] {
             TQV_OBjectList all;
             RoomNamed(QStringLiteral("Terrace"))->group()->SelectObjects(TObjectTypes::All(), all);
             return int(all.size()) == terraceObjects && FServer.Dump(QStringLiteral("EventRoomlayouts")).size() == 1;
         },
         [&] { return RoomNamed(QStringLiteral("Terrace")) == nullptr; }},
        {"Dora onto Hall's free seat",
         [&]() -> QDrag* {
             EXPECT_TRUE(S->Menu({"View", "Seating"}));
             return HoldGuestDrag(QStringLiteral("Dora"));
         },
         [&] { deleted(RoomResource(FHall)); }, onHallSeat, QStringLiteral("Hall was deleted by another user; nothing was dropped"),
         [&] { return Event()->GetGuest(h.dora)->GetSeat() == nullptr && !SeatingsOnServer().values().contains(GUIDToText36(h.dora)); },
         [&] { return RoomNamed(QStringLiteral("Hall")) == nullptr; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDrag* drag = c.hold();
        ASSERT_NE(drag, nullptr);
        ASSERT_NO_FATAL_FAILURE(c.deleteIt());
        ASSERT_NO_FATAL_FAILURE(Polls(1));
        c.drop(*drag->mimeData());
        delete drag;
        EXPECT_TRUE(c.unchanged()) << "the drop changed something";
        EXPECT_EQ(StatusText(), c.said);
        ASSERT_NO_FATAL_FAILURE(PollUntil(c.gone, "the deleted thing stays"));
    }
    TPlannerSession::Picture(&S->Form(), QStringLiteral("server_drop_on_deleted_room.png"));
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    EXPECT_TRUE(FServer.Dump(QStringLiteral("EventRoomlayouts")).isEmpty()) << "a deleted room came back to the server";
    EXPECT_TRUE(serverDora().value(QStringLiteral("FK_guestgroup_ID")).toString().isEmpty());
    EXPECT_FALSE(SeatingsOnServer().values().contains(GUIDToText36(h.dora)));
}

// Another user deletes the group Family while this planner drags the group's role from the Role
// Manager onto Hall's free seat or onto its table: the role goes with its group, and the drop
// gives no seat a role that is gone and says so, as the drops of other deleted things do.
TEST_F(ServerRemovals, AGroupsRoleWhoseGroupAnotherUserDeletesDuringTheDragIsNotDropped) {
    THallSeating h;
    ASSERT_NO_FATAL_FAILURE(OpenHallForSeating(h));
    const QPoint onTable = [&] {
        const TGPRect r = h.free->ETable()->GetObjectWorldRect();
        const TPoint p = h.page->View()->ViewToScreen(TPoint{r.X + r.Width / 2, r.Y + r.Height / 2});
        return QPoint(p.X, p.Y);
    }();
    const struct {
        const char* name;
        QPoint at;
    } cases[] = {{"onto the free seat", h.at}, {"onto the table", onTable}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (Event()->GroupList()->Count() == 0) {
            // The group again, made by the other user.
            ASSERT_EQ(FServer.OtherUserWrites("POST", QStringLiteral("Guestgroups"),
                                              {{QStringLiteral("FK_event_ID"), GUIDToText36(FEvent)},
                                               {QStringLiteral("Guestgroup_ID"), GUIDToText36(FFamily)},
                                               {QStringLiteral("GROUPNAME"), QStringLiteral("Family")}}),
                      201);
            ASSERT_NO_FATAL_FAILURE(PollUntil([this] { return Event()->GroupList()->Count() == 1; }, "the group does not come"));
        }
        QDrag* drag = HoldRoleDrag(QStringLiteral("Members of Group 'Family'"));
        ASSERT_NE(drag, nullptr);
        ASSERT_EQ(FServer.OtherUserWrites("DELETE", GroupResource(FFamily), {}), 204);
        ASSERT_NO_FATAL_FAILURE(Polls(1));
        ShowRoom(QStringLiteral("Hall"));
        test::DropOn(h.page->View(), *drag->mimeData(), c.at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
        delete drag;
        EXPECT_EQ(StatusText(), QStringLiteral("Members of Group 'Family' was deleted by another user and was not dropped"));
        for (TQV_Seat* seat : dynamic_cast<TQV_Table*>(h.free->ETable())->Seats()) EXPECT_EQ(seat->ESeatRole(), -1) << seat->GetDisplayName().toStdString();
        ASSERT_NO_FATAL_FAILURE(PollUntil([this] { return Event()->GroupList()->Count() == 0; }, "the deleted group stays"));
    }
    TPlannerSession::Picture(&S->Form(), QStringLiteral("server_group_role_drop_refused.png"));
}

// Changes of this planner's to what another user deletes before the poll brings the deletion:
// Hall's table moved in the Room Design, a new first name typed into the Quick Entry for Anna
// (whom the other user deleted just before), Bert's first name being typed there. The poll takes
// the room and the guests away with the changes, which the server never had, and the status bar
// and the log say so, as a form says what it dropped. Terrace, deleted without a change of this
// planner's, goes without a word, and so does Cora while Dora's first name is being typed in the
// row below hers: the poll takes nothing of that typing (it ended the edit and wrote the half
// typed name into Dora's record); it goes on, and Tab takes it for Dora.
TEST_F(ServerRemovals, ChangesToWhatAnotherUserDeletesAreSaidLostAtThePoll) {
    SeedRooms();
    const QUuid dora = SeedDora();
    ASSERT_NO_FATAL_FAILURE(OpenEvent());
    const QString event = GUIDToText36(FEvent);
    const QString lost = QStringLiteral("%1 was deleted by another user; your unsaved changes are lost");
    // The first name of the guest typed into the Quick Entry; Tab ends the edit.
    const auto typeFirstName = [this](TQV_Guest* guest, const QString& name, bool end) {
        ASSERT_TRUE(S->Menu({"View", "Quick Entry"}));
        TQuickEntryForm* entry = S->Form().GuestWindows()->QuickEntryForm();
        ASSERT_NE(entry, nullptr);
        TQVStringGrid* grid = entry->Grid();
        int column = -1, row = -1;
        for (int c = 1; c < grid->ColCount(); ++c)
            if (grid->Cells(c, 0) == QStringLiteral("FIRSTNAME")) column = c;
        for (int r = 1; r < grid->RowCount(); ++r)
            if (entry->RowGuest(r) == guest) row = r;
        ASSERT_TRUE(column > 0 && row > 0) << "the Quick Entry shows no first name of the guest";
        S->Form().activateWindow();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(column, row).center());
        TPlannerSession::Settle();
        for (const QChar c : name) TPlannerSession::KeyClicks(QApplication::focusWidget(), QString(c));
        if (!end) return;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        TPlannerSession::Settle();
        ASSERT_EQ(guest->GetFieldValue(QStringLiteral("FIRSTNAME")), name) << "the name was not typed";
    };
    const auto guestResource = [&event](const QUuid& guest) {
        return QStringLiteral("Guests(FK_event_ID=guid'%1',Person_ID=guid'%2')").arg(event, GUIDToText36(guest));
    };
    const struct {
        const char* name;
        QString resource;
        bool deletedFirst;
        std::function<void()> edit;
        std::function<bool()> gone;
        QString said;
    } cases[] = {
        {"Hall's table moved", RoomResource(FHall), false,
         [this] {
             ASSERT_TRUE(S->Menu({"View", "Room Design"}));
             TTableView* hall = ShowRoom(QStringLiteral("Hall"));
             ASSERT_NE(hall, nullptr);
             TQV_Object* table = Guest(0)->GetSeat()->ETable();
             ASSERT_NE(table, nullptr);
             const TPoint before = table->GetTopLeft();
             const QPoint from = OnSeat(hall->View(), Guest(0)->GetSeat()) + QPoint(0, 40);
             QTest::mousePress(hall->View(), Qt::LeftButton, {}, from);
             QTest::mouseMove(hall->View(), from + QPoint(30, 0));
             QTest::mouseMove(hall->View(), from + QPoint(60, 0));
             QTest::mouseRelease(hall->View(), Qt::LeftButton, {}, from + QPoint(60, 0));
             TPlannerSession::Settle();
             ASSERT_NE(table->GetTopLeft(), before) << "the table did not move";
         },
         [this] { return RoomNamed(QStringLiteral("Hall")) == nullptr; }, lost.arg(QStringLiteral("Hall"))},
        {"Anna's first name typed", guestResource(FGuests[0]), true,
         [&] { typeFirstName(Guest(0), QStringLiteral("Annabel"), true); },
         [this] { return Guest(0) == nullptr; }, lost.arg(QStringLiteral("Annabel Meier"))},
        {"Bert's first name being typed", guestResource(FGuests[1]), false,
         [&] { typeFirstName(Guest(1), QStringLiteral("Berthold"), false); },
         [this] { return Guest(1) == nullptr; }, QStringLiteral("Bert Meier was deleted by another user; unapplied edits are lost")},
        {"Terrace unchanged", RoomResource(FTerrace), false, [] {}, [this] { return RoomNamed(QStringLiteral("Terrace")) == nullptr; }, QString()},
        {"Cora unchanged, Dora's first name being typed", guestResource(FGuests[2]), false,
         [&] { typeFirstName(Event()->GetGuest(dora), QStringLiteral("Dorothea"), false); }, [this] { return Guest(2) == nullptr; }, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A change written after the deletion is said lost as its write finds the record gone.
        const QStringList logged = S->Form().LogConsole()->Lines();
        if (c.deletedFirst) {
            ASSERT_EQ(FServer.OtherUserWrites("DELETE", c.resource, {}), 204);
        }
        ASSERT_NO_FATAL_FAILURE(c.edit());
        if (!c.deletedFirst) {
            ASSERT_EQ(FServer.OtherUserWrites("DELETE", c.resource, {}), 204);
        }
        ASSERT_NO_FATAL_FAILURE(PollUntil(c.gone, "the deleted thing stays"));
        const QStringList added = S->Form().LogConsole()->Lines().mid(logged.size());
        if (c.said.isEmpty()) {
            EXPECT_TRUE(added.filter(QStringLiteral("was deleted by another user")).isEmpty()) << added.join(u'\n').toStdString();
            continue;
        }
        EXPECT_EQ(StatusText(), c.said);
        EXPECT_EQ(added.filter(c.said).size(), 1) << added.join(u'\n').toStdString();
    }
    TPlannerSession::Picture(&S->Form(), QStringLiteral("server_changes_lost_with_deletion.png"));
    // The grid goes on with Dora, her new name still being typed; Tab takes it.
    TQVStringGrid* grid = S->Form().GuestWindows()->QuickEntryForm()->Grid();
    EXPECT_TRUE(grid->EditorMode()) << "the poll ended the typing";
    EXPECT_EQ(Event()->GetGuest(dora)->GetFieldValue(QStringLiteral("FIRSTNAME")), QStringLiteral("Dora"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(QTest::qWaitFor([grid] { return grid->RowCount() == 3; }, 2000)) << "the rows were not made again";
    EXPECT_EQ(Event()->GetGuest(dora)->GetFieldValue(QStringLiteral("FIRSTNAME")), QStringLiteral("Dorothea"));
    EXPECT_EQ(S->Form().GuestWindows()->QuickEntryForm()->RowGuest(1), Event()->GetGuest(dora));
}

// Another user seats Dora where Anna sat and Anna on Hall's free seat: the poll shows both on
// their new seats, in the room and in the status bar's count of seated guests, and so does
// File > Synchronize after that user unseats Bert.
TEST_F(ServerRemovals, SeatingsAnotherUserChangesShowInTheSeatedCount) {
    THallSeating h;
    ASSERT_NO_FATAL_FAILURE(OpenHallForSeating(h));
    auto* counters = S->Form().findChild<TQVStatusCounters*>(QStringLiteral("StatusCounters"));
    ASSERT_NE(counters, nullptr);
    const auto seated = [counters] { return counters->Counts()[TQVStatusCounters::kCounterCount - 1]; };
    EXPECT_EQ(seated(), 3);
    const auto seating = [this](const QString& seat) {
        return QStringLiteral("Seatings(FK_event_ID=guid'%1',FK_seat_ID=guid'%2')").arg(GUIDToText36(FEvent), seat);
    };
    const auto seats = [this](const QString& seat, const QUuid& guest) {
        return FServer.OtherUserWrites("POST", QStringLiteral("Seatings"),
                                       {{QStringLiteral("FK_event_ID"), GUIDToText36(FEvent)}, {QStringLiteral("FK_seat_ID"), seat},
                                        {QStringLiteral("FK_person_ID"), GUIDToText36(guest)}});
    };
    ASSERT_EQ(FServer.OtherUserWrites("DELETE", seating(FHallSeats[0]), {}), 204);
    ASSERT_EQ(seats(FHallSeats[0], h.dora), 201);
    ASSERT_EQ(seats(FHallSeats[3], FGuests[0]), 201);
    TQV_Seat* annas = Event()->RoomSeating()->SeatByGuid(QUuid(FHallSeats[0]));
    TQV_Guest* dora = Event()->GetGuest(h.dora);
    ASSERT_NO_FATAL_FAILURE(PollUntil([&] { return h.free->GetGuest() == Guest(0); }, "Anna's new seat does not come"));
    EXPECT_EQ(annas->GetGuest(), dora);
    EXPECT_EQ(dora->GetSeat(), annas);
    EXPECT_EQ(Guest(0)->GetSeat(), h.free);
    EXPECT_EQ(seated(), 4);
    TPlannerSession::Picture(&S->Form(), QStringLiteral("server_seatings_changed_by_another_user.png"));

    ASSERT_EQ(FServer.OtherUserWrites("DELETE", seating(FHallSeats[1]), {}), 204);
    ASSERT_TRUE(S->Menu({"File", "Synchronize with Server"}));
    TPlannerSession::Settle();
    EXPECT_EQ(Guest(1)->GetSeat(), nullptr);
    EXPECT_EQ(seated(), 3);
    EXPECT_EQ(SeatingsOnServer().size(), 3);
}

// The walk over the kinds of objects another user removes that the poll brings: a guest with
// her seating and relation, a ticket, a group, a role with its picture, a room. This
// planner has them open in the windows that show them: Anna in the guest form, the quick
// entry, the relation matrix, the seat list; Sommeliers in the Role Manager; its picture
// selected in the Role Pictures; Terrace's page; then, in the ticket window, Bert checked
// for printing. Each window lets go of what went, paints, and takes the next command.
TEST_F(ServerRemovals, EveryKindThePollRemovesLeavesItsWindowsWorking) {
    SeedRooms();
    const QString event = GUIDToText36(FEvent);
    const QString face = GUIDToText36(QUuid::createUuid());
    const auto image = [&event](const QString& guid, const char* name, const char* file) {
        return Kept({{QStringLiteral("FK_event_ID"), event}, {QStringLiteral("Image_ID"), guid},
                     {QStringLiteral("Img_type"), 2}, {QStringLiteral("Img_name"), QLatin1String(name)},
                     {QStringLiteral("Img_filename"), QLatin1String(file)}, {QStringLiteral("Usage_guest"), true}});
    };
    // Two faces: the server keeps one picture once the other is deleted.
    FServer.Seed(QStringLiteral("Images"), {image(face, "Sommelier", "FACE_F_2231"),
                                            image(GUIDToText36(QUuid::createUuid()), "Chef", "FACE_M_1111")});
    SeedSommeliers(face);
    FServer.Seed(QStringLiteral("Guestrelations"), {Kept({{QStringLiteral("FK_event_ID"), event},
                                                          {QStringLiteral("FK_guest_ID"), GUIDToText36(FGuests[0])},
                                                          {QStringLiteral("FK_linkedguest_ID"), GUIDToText36(FGuests[1])},
                                                          {QStringLiteral("TYPE"), QStringLiteral("LINK0")}, {QStringLiteral("PREF"), 5}})});
    FServer.Seed(QStringLiteral("Tickets"), {Kept({{QStringLiteral("FK_event_ID"), event},
                                                   {QStringLiteral("FK_person_ID"), GUIDToText36(FGuests[1])},
                                                   {QStringLiteral("Ticket_number"), 1}})});
    ASSERT_NO_FATAL_FAILURE(OpenEvent());
    TRoleConfig* roles = S->Form().Hub()->RoleConfig();
    ASSERT_NE(roles->RoleImageList()->GetImageByGUID(QUuid(face)), nullptr);

    // The windows.
    ASSERT_TRUE(S->Menu({"View", "Guests"}));
    QTreeView* guests = S->Form().GuestWindows()->GuestTreeForm()->GuestTreeviewFrame()->Tree();
    const QModelIndexList rows = guests->model()->match(guests->model()->index(0, 0), Qt::DisplayRole, QStringLiteral("Anna"), 1,
                                                        Qt::MatchContains | Qt::MatchRecursive);
    ASSERT_EQ(rows.size(), 1);
    guests->scrollTo(rows.first());
    const QRect row = guests->visualRect(rows.first());
    const QPoint at(std::min(row.center().x(), guests->viewport()->width() / 2), row.center().y());
    QTest::mouseClick(guests->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(guests->viewport(), Qt::LeftButton, {}, at);
    TPlannerSession::Settle();
    TGuestForm1* form = S->Form().GuestWindows()->GuestForm();
    ASSERT_TRUE(form && form->Guest() == Guest(0)) << "Anna is not in the guest form";
    ASSERT_TRUE(S->Menu({"View", "Quick Entry"}));
    ASSERT_TRUE(S->Menu({"Window", "Relation Matrix"}));
    ASSERT_TRUE(S->Menu({"Seating", "Role Manager"}));
    TFormRoleManager* manager = TFormRoleManager::Instance(false);
    ASSERT_TRUE(manager && manager->isVisible());
    const QList<QStandardItem*> sommeliers = manager->RoleTreeFrame()->Model()->findItems(QStringLiteral("Sommeliers"), Qt::MatchRecursive);
    ASSERT_EQ(sommeliers.size(), 1);
    QTreeView* roleTree = manager->RoleTreeFrame()->RoleListTreeView();
    roleTree->scrollTo(sommeliers.first()->index());
    QTest::mouseClick(roleTree->viewport(), Qt::LeftButton, {}, roleTree->visualRect(sommeliers.first()->index()).center());
    ASSERT_EQ(manager->Role(), roles->RoleList()->FindRoleByID(300));
    ASSERT_TRUE(S->Menu({"Seating", "Role Pictures..."}));
    TFormImageSelection* pictures = TFormImageSelection::Instance(false);
    ASSERT_TRUE(pictures && pictures->isVisible());
    pictures->Frame()->SelectImage(roles->RoleImageList()->GetImageByGUID(QUuid(face)));
    ASSERT_NE(pictures->Frame()->SelectedImage(), nullptr);
    TTableView* terrace = nullptr;
    for (TTableView* page : RoomPages())
        if (RoomNamed(QStringLiteral("Terrace")) && page->Room() == RoomNamed(QStringLiteral("Terrace"))->group()) terrace = page;
    ASSERT_NE(terrace, nullptr);
    Pages()->setCurrentWidget(terrace);
    TPlannerSession::Settle();

    // The other user's deletions, as that user's program sends them.
    const auto deleted = [this](const QString& resource) { EXPECT_EQ(FServer.OtherUserWrites("DELETE", resource, {}), 204) << resource.toStdString(); };
    deleted(QStringLiteral("Guestrelations(FK_event_ID=guid'%1',FK_guest_ID=guid'%2',FK_linkedguest_ID=guid'%3')")
                .arg(event, GUIDToText36(FGuests[0]), GUIDToText36(FGuests[1])));
    deleted(QStringLiteral("Seatings(FK_event_ID=guid'%1',FK_seat_ID=guid'%2')").arg(event, FHallSeats[0]));
    deleted(QStringLiteral("Guests(FK_event_ID=guid'%1',Person_ID=guid'%2')").arg(event, GUIDToText36(FGuests[0])));
    deleted(GroupResource(FFamily));
    EXPECT_EQ(FServer.OtherUserWrites("PUT", QStringLiteral("Roles(FK_event_ID=guid'%1',Role_ID=0)").arg(event),
                                      {{QStringLiteral("Member_roles"), QString()}}), 204);
    deleted(QStringLiteral("Roles(FK_event_ID=guid'%1',Role_ID=300)").arg(event));
    deleted(QStringLiteral("Images(FK_event_ID=guid'%1',Image_ID=guid'%2')").arg(event, face));
    deleted(RoomResource(FTerrace));
    ASSERT_NO_FATAL_FAILURE(PollUntil([&] {
        return Guest(0) == nullptr && Event()->GroupList()->Count() == 0 && roles->RoleList()->FindRoleByID(300) == nullptr &&
               roles->RoleImageList()->GetImageByGUID(QUuid(face)) == nullptr && RoomNamed(QStringLiteral("Terrace")) == nullptr;
    }, "not everything the other user deleted went"));
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) w->grab();
    EXPECT_EQ(form->Guest(), nullptr);
    EXPECT_EQ(manager->Role(), nullptr);
    EXPECT_EQ(pictures->Frame()->SelectedImage(), nullptr);
    EXPECT_TRUE(PagesShowLiveRooms());
    EXPECT_TRUE(SeatList().filter(QStringLiteral("Anna")).isEmpty());
    EXPECT_EQ(Guest(1)->GetSeat()->GetTopGroup(), RoomNamed(QStringLiteral("Hall"))->group());
    EXPECT_TRUE(TreeRows(guests).filter(QStringLiteral("Anna")).isEmpty());
    TPlannerSession::Picture(&S->Form(), QStringLiteral("server_removals_windows_after_poll.png"));
    // This planner changed none of it: no change is said lost (a guest that loses the deleted
    // group is no change of this planner's).
    EXPECT_TRUE(S->Form().LogConsole()->Lines().filter(QStringLiteral("your unsaved changes")).isEmpty())
        << S->Form().LogConsole()->Lines().filter(QStringLiteral("your unsaved changes")).join(u'\n').toStdString();
    ASSERT_TRUE(S->Menu({"File", "Synchronize with Server"}));
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) w->grab();
    EXPECT_EQ(Event()->GuestList()->Count(), 2);

    // The ticket window: Bert checked for printing; his ticket, then he, deleted.
    manager->hide();
    pictures->hide();
    ASSERT_TRUE(S->Menu({"Reports", "Tickets"}));
    TQVTicketForm* tickets = S->Form().Ticketing() ? S->Form().Ticketing()->TicketForm() : nullptr;
    ASSERT_NE(tickets, nullptr);
    TTicketSelFrame* printTree = tickets->PrintTree();
    TPlannerSession::ClickCheckBox(printTree->Tree(), printTree->Model()->IndexOf(printTree->GuestNode(Guest(1))));
    ASSERT_TRUE(Guest(1)->IsSelectedForPrinting());
    deleted(QStringLiteral("Tickets(FK_event_ID=guid'%1',FK_person_ID=guid'%2')").arg(event, GUIDToText36(FGuests[1])));
    deleted(QStringLiteral("Seatings(FK_event_ID=guid'%1',FK_seat_ID=guid'%2')").arg(event, FHallSeats[1]));
    deleted(QStringLiteral("Guests(FK_event_ID=guid'%1',Person_ID=guid'%2')").arg(event, GUIDToText36(FGuests[1])));
    ASSERT_NO_FATAL_FAILURE(PollUntil([this] { return Guest(1) == nullptr; }, "Bert stays"));
    S->Form().grab();
    EXPECT_TRUE(TreeRows(printTree->Tree()).filter(QStringLiteral("Bert")).isEmpty());
    EXPECT_FALSE(S->MenuEnabled({"Tickets", "Print..."})) << "nothing is checked for printing any more";
}

} // namespace
} // namespace qv
