#pragma once

// A server event that two planners share: the loopback server holds the gala with its guests
// Anna, Bert and Cora Meier of the group Family (and, where a test asks for them, the rooms Hall
// and Terrace, the roles and Dora); this planner's program runs against it, and the other
// planner's program is the server's second session, which writes over HTTP.

#include "common/odata_test_server.h"
#include "common/planner_session.h"
#include "controls/dock_controls.h"
#include "eventdata/event.h"
#include "eventdata/guest_list.h"
#include "eventdata/room_list.h"
#include "eventdata/room_seating.h"
#include "controls/small_controls.h"
#include "guestviews/guest_tree_frame.h"
#include "guestviews/guest_tree_windows.h"
#include "guestviews/image_selection.h"
#include "guestviews/role_manager_form.h"
#include "guestviews/role_tree_frame.h"
#include "guestviews/seat_tree_frame.h"
#include "plan/drag_objects.h"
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
#include "shell/room_panes.h"
#include "shell/server_host.h"
#include "views/room_pane.h"
#include "views/view_control.h"

#include <QBuffer>
#include <QDrag>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTabWidget>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <tuple>

namespace qv::test {

inline const QString kNoPlace = QStringLiteral("00000000-0000-0000-0000-000000000000");

inline QJsonObject Kept(QJsonObject row) {
    row.insert(QStringLiteral("Ts_create"), QStringLiteral("/Date(1000)/"));
    row.insert(QStringLiteral("Ts_modif"), QStringLiteral("/Date(2000)/"));
    return row;
}

class TServerEventFixture : public ::testing::Test {
protected:
    TServerEventFixture() = default;
    // A server started with these arguments (see tests/tools/odata_server.py).
    explicit TServerEventFixture(const QStringList& serverargs) : FServer(SourceDir(), serverargs) {}
    void SetUp() override {
        ASSERT_TRUE(FServer.Running());
        const QString event = GUIDToText36(FEvent);
        FServer.Seed(QStringLiteral("Events"), {Kept({{QStringLiteral("Event_ID"), event},
                                                      {QStringLiteral("EVENTNAME"), QStringLiteral("Gala")}})});
        QJsonArray guests;
        for (int i = 0; i < 3; ++i)
            guests.append(Kept({{QStringLiteral("FK_event_ID"), event},
                                {QStringLiteral("Person_ID"), GUIDToText36(FGuests[i])},
                                {QStringLiteral("FIRSTNAME"), QLatin1String(kFirst[i])},
                                {QStringLiteral("SURNAME"), QStringLiteral("Meier")},
                                {QStringLiteral("FK_guestgroup_ID"), GUIDToText36(FFamily)},
                                {QStringLiteral("INVITED"), true}}));
        FServer.Seed(QStringLiteral("Guests"), guests);
        FServer.Seed(QStringLiteral("Guestgroups"), {Kept({{QStringLiteral("FK_event_ID"), event},
                                                           {QStringLiteral("Guestgroup_ID"), GUIDToText36(FFamily)},
                                                           {QStringLiteral("GROUPNAME"), QStringLiteral("Family")}})});
        FProgram = std::make_unique<TServerProgramDir>(FServer.URL());
        S = std::make_unique<TPlannerSession>(QString(), QSize(1280, 860), FProgram->Path());
        S->LetPass(QStringLiteral("ServerWaitForm"));
    }

    // The rooms "Hall" (a table of four) and "Terrace" (a table of two, or without tables, or a
    // long table lying) on the server, the three guests seated in Hall with the seat numbers of
    // its seats published, as the program that made them leaves them. Made once the program
    // runs: its table library sizes the seats.
    void SeedRooms(int terraceseats = 2, bool longterrace = false) {
        QJsonArray rooms, infos, seatings;
        const QString event = GUIDToText36(FEvent);
        for (const auto& [guid, name, count] : {std::tuple{FHall, "Hall", 4}, std::tuple{FTerrace, "Terrace", terraceseats}}) {
            QList<std::pair<QString, QString>> seats;
            rooms.append(RoomRow(guid, QLatin1String(name), count, &seats, longterrace && guid == FTerrace));
            for (const auto& [seat, number] : std::as_const(seats)) {
                if (guid == FHall) FHallSeats << seat;
                infos.append(Kept({{QStringLiteral("FK_event_ID"), event}, {QStringLiteral("FK_seat_ID"), seat},
                                   {QStringLiteral("SeatID"), number}, {QStringLiteral("TableID"), QStringLiteral("Table 1")}}));
            }
        }
        for (int i = 0; i < 3; ++i)
            seatings.append(Kept({{QStringLiteral("FK_event_ID"), event}, {QStringLiteral("FK_seat_ID"), FHallSeats[i]},
                                  {QStringLiteral("FK_person_ID"), GUIDToText36(FGuests[i])}}));
        FServer.Seed(QStringLiteral("EventRoomlayouts"), rooms);
        FServer.Seed(QStringLiteral("Seatinfos"), infos);
        FServer.Seed(QStringLiteral("Seatings"), seatings);
    }
    // The root role "All guests" with its one member role, Sommeliers (300), with the picture
    // when given.
    void SeedSommeliers(const QString& picture = QString()) const {
        const QString event = GUIDToText36(FEvent);
        QJsonObject sommeliers{{QStringLiteral("FK_event_ID"), event}, {QStringLiteral("Role_ID"), 300},
                               {QStringLiteral("Rolename"), QStringLiteral("Sommeliers")}};
        if (!picture.isEmpty()) sommeliers.insert(QStringLiteral("FK_image_ID"), picture);
        FServer.Seed(QStringLiteral("Roles"),
                     {Kept({{QStringLiteral("FK_event_ID"), event}, {QStringLiteral("Role_ID"), 0},
                            {QStringLiteral("Rolename"), QStringLiteral("All guests")}, {QStringLiteral("Rolelitid"), QStringLiteral("ROLE_ALL")},
                            {QStringLiteral("Member_roles"), QStringLiteral("300")}}),
                      Kept(sommeliers)});
    }
    // The picture "Sommelier" on the server under the key, a face that guests and groups wear.
    void SeedSommelierPicture(const QString& face) const {
        FServer.Seed(QStringLiteral("Images"), {Kept({{QStringLiteral("FK_event_ID"), GUIDToText36(FEvent)}, {QStringLiteral("Image_ID"), face},
                                                      {QStringLiteral("Img_type"), 2}, {QStringLiteral("Img_name"), QStringLiteral("Sommelier")},
                                                      {QStringLiteral("Img_filename"), QStringLiteral("FACE_F_2231")},
                                                      {QStringLiteral("Usage_guest"), true}, {QStringLiteral("Usage_group"), true}})});
    }
    // Dora Meier, invited and without a seat; her key.
    QUuid SeedDora() const {
        const QUuid dora = QUuid::createUuid();
        FServer.Seed(QStringLiteral("Guests"), {Kept({{QStringLiteral("FK_event_ID"), GUIDToText36(FEvent)},
                                                      {QStringLiteral("Person_ID"), GUIDToText36(dora)},
                                                      {QStringLiteral("FIRSTNAME"), QStringLiteral("Dora")},
                                                      {QStringLiteral("SURNAME"), QStringLiteral("Meier")},
                                                      {QStringLiteral("INVITED"), true}})});
        return dora;
    }
    // A room's server row: a plan with one round table of the seats ("Table 1"), or a long one
    // lying (one seat at each end, an even count), none without seats; the seats' keys and
    // numbers go to *seats.
    QJsonObject RoomRow(const QUuid& guid, const QString& name, int count,
                        QList<std::pair<QString, QString>>* seats = nullptr, bool lying = false) const {
        TQV_Group plan(guid, nullptr, TGPRect{0, 0, 900, 700});
        plan.SetObjectName(name);
        if (count > 0) {
            const qint32 side = (count - 2) / 2;
            std::unique_ptr<TQV_Table> table = lying ? TableFactory->CreateRectTable(1, side, 1, side, 1, side, QStringLiteral("rctable2"), 0, 0, false)
                                                     : TableFactory->CreateRoundTable(count, 0, QStringLiteral("rctable2"), false);
            table->MoveAbsolute(300, 300);
            TQV_Table* t = table.get();
            plan.AddChild(table.release());
            for (qint32 k = 0; seats && k < t->GetSeatCount(); ++k)
                seats->append({GUIDToText36(t->GetSeat(k)->EGUID()), t->GetSeat(k)->SeatID()});
        }
        QBuffer buf;
        buf.open(QIODevice::WriteOnly);
        plan.WriteXML(buf);
        return Kept({{QStringLiteral("FK_event_ID"), GUIDToText36(FEvent)},
                     {QStringLiteral("FK_location_ID"), kNoPlace},
                     {QStringLiteral("FK_roomlayout_ID"), GUIDToText36(guid)},
                     {QStringLiteral("Layout_name"), name},
                     {QStringLiteral("Layout_data"), QString::fromUtf8(buf.data()).remove(u'\r')}});
    }
    void OpenEvent() {
        ASSERT_TRUE(S->Menu({"File", "Load from Server"}));
        ASSERT_EQ(Event()->EEventID(), FEvent);
    }

    TQV_Event* Event() const { return S->Form().Hub()->EventData(); }
    TRoomList* Rooms() const { return Event()->RoomList(); }
    TRoom* RoomNamed(const QString& name) const {
        for (qint32 i = 0; i < Rooms()->Count(); ++i)
            if (Rooms()->GetRoom(i)->GetName() == name) return Rooms()->GetRoom(i);
        return nullptr;
    }
    TQV_Guest* Guest(int i) const { return Event()->GuestList()->GuestFromGUID(FGuests[i]); }
    QTabWidget* Pages() const { return S->Form().PageControl(); }
    // The room pages, and the plan each shows.
    QList<TTableView*> RoomPages() const { return S->Form().RoomPanes()->TableViews(); }
    QString RoomResource(const QUuid& room) const {
        return QStringLiteral("EventRoomlayouts(FK_event_ID=guid'%1',FK_location_ID=guid'%2',FK_roomlayout_ID=guid'%3')")
            .arg(GUIDToText36(FEvent), kNoPlace, GUIDToText36(room));
    }
    // The program's polls until the condition holds, and the view updates that follow. (The
    // program's timed polls are held: only the polls a test makes come.)
    void PollUntil(const std::function<bool()>& done, const char* what) const { ASSERT_TRUE(S->PollUntil(done)) << what; }
    // The program's next polls (each reads the trackers), and what they brought.
    void Polls(int count) const {
        TQVRESTModule* module = S->Form().ServerHost()->RESTModule();
        const auto trackerReads = [this] {
            int reads = 0;
            for (const QJsonValue& r : FServer.RequestLog())
                reads += r[QStringLiteral("path")].toString().contains(QLatin1String("Modiftrackers")) ? 1 : 0;
            return reads;
        };
        const int before = trackerReads();
        ASSERT_TRUE(QTest::qWaitFor([&] {
            if (module->FetchBusy()) return false;
            if (trackerReads() >= before + count) return true;
            S->Form().ServerHost()->PollTick();
            return false;
        }, 20000)) << "the program does not poll";
        TPlannerSession::Settle();
    }
    // Whether every room page shows a room of the event, or none.
    bool PagesShowLiveRooms() const {
        for (TTableView* page : RoomPages()) {
            bool live = page->Room() == nullptr;
            for (qint32 i = 0; i < Rooms()->Count(); ++i) live = live || page->Room() == Rooms()->GetRoomGroup(i);
            if (!live) return false;
        }
        return true;
    }
    // What a tree shows, row by row, its columns joined by "|".
    static QStringList TreeRows(QTreeView* tree) {
        QStringList rows;
        QAbstractItemModel* model = tree->model();
        const std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
            for (int r = 0; r < model->rowCount(parent); ++r) {
                QStringList cells;
                for (int c = 0; c < model->columnCount(parent); ++c) cells << model->index(r, c, parent).data().toString();
                rows << cells.join(u'|');
                walk(model->index(r, 0, parent));
            }
        };
        walk({});
        return rows;
    }
    QStringList SeatList() const { return TreeRows(S->Form().GuestWindows()->SeatTreeForm()->SeatTreeviewFrame()->Tree()); }

    // The row of the guest list (View > Guests) that shows the text, clicked; a point on it.
    QPoint ClickGuestListRow(const QString& text) const {
        QTreeView* tree = S->Form().GuestWindows()->GuestTreeForm()->GuestTreeviewFrame()->Tree();
        const QModelIndexList rows = tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole, text, 1,
                                                          Qt::MatchContains | Qt::MatchRecursive);
        EXPECT_EQ(rows.size(), 1) << "the guest list does not show " << text.toStdString();
        if (rows.size() != 1) return {};
        tree->scrollTo(rows.first());
        const QRect row = tree->visualRect(rows.first());
        const QPoint at(std::min(row.center().x(), tree->viewport()->width() / 2), row.center().y());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
        return at;
    }
    // The context menu of that row.
    void GuestListMenu(const QString& text, const QStringList& path) const {
        const QPoint at = ClickGuestListRow(text);
        ASSERT_FALSE(at.isNull());
        ASSERT_TRUE(S->ContextMenu(S->Form().GuestWindows()->GuestTreeForm()->GuestTreeviewFrame()->Tree()->viewport(), at, path));
    }
    // The guest of that row in the guest form, opened with a double-click.
    void OpenGuestForm(const QString& text) const {
        const QPoint at = ClickGuestListRow(text);
        ASSERT_FALSE(at.isNull());
        QTest::mouseDClick(S->Form().GuestWindows()->GuestTreeForm()->GuestTreeviewFrame()->Tree()->viewport(), Qt::LeftButton, {}, at);
        TPlannerSession::Settle();
    }
    QString GroupResource(const QUuid& group) const {
        return QStringLiteral("Guestgroups(FK_event_ID=guid'%1',Guestgroup_ID=guid'%2')").arg(GUIDToText36(FEvent), GUIDToText36(group));
    }
    QString GuestResource(const QUuid& guest) const {
        return QStringLiteral("Guests(FK_event_ID=guid'%1',Person_ID=guid'%2')").arg(GUIDToText36(FEvent), GUIDToText36(guest));
    }
    // The page of the room, in front.
    TTableView* ShowRoom(const QString& name) const {
        TRoom* room = RoomNamed(name);
        for (TTableView* page : RoomPages())
            if (room && page->Room() == room->group()) {
                Pages()->setCurrentWidget(page);
                TPlannerSession::Settle();
                return page;
            }
        ADD_FAILURE() << name.toStdString() << " has no page";
        return nullptr;
    }
    // The guest list's row that shows the text, clicked; the drag that the list's drag start
    // makes of the selection, begun and held (the program's polls wait while it runs). The
    // caller drops its data and ends it by deleting it.
    QDrag* HoldGuestDrag(const QString& text) const {
        TGuestTreeviewFrame* frame = S->Form().GuestWindows()->GuestTreeForm()->GuestTreeviewFrame();
        QTreeView* tree = frame->Tree();
        const QModelIndexList rows = tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole, text, 1,
                                                          Qt::MatchContains | Qt::MatchRecursive);
        if (rows.size() != 1) {
            ADD_FAILURE() << "the guest list does not show " << text.toStdString();
            return nullptr;
        }
        tree->scrollTo(rows.first());
        const QRect row = tree->visualRect(rows.first());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(std::min(row.center().x(), tree->viewport()->width() / 2), row.center().y()));
        TPlannerSession::Settle();
        std::unique_ptr<TGuestDragObject> drag = frame->MakeDragObject();
        if (!drag) {
            ADD_FAILURE() << "the guest list drags nothing";
            return nullptr;
        }
        return MakePlanDrag(tree->viewport(), std::move(drag));
    }
    // The role's row in the Role Manager (Seating > Role Manager) clicked, and the drag the tree
    // makes of it begun and held (the program's polls wait while it runs). The caller drops its
    // data and ends it by deleting it.
    QDrag* HoldRoleDrag(const QString& name) const {
        EXPECT_TRUE(S->Menu({"Seating", "Role Manager"}));
        TFormRoleManager* manager = TFormRoleManager::Instance(false);
        if (!manager) return nullptr;
        QTreeView* tree = manager->RoleTreeFrame()->RoleListTreeView();
        const QList<QStandardItem*> found = manager->RoleTreeFrame()->Model()->findItems(name, Qt::MatchRecursive);
        if (found.size() != 1) {
            ADD_FAILURE() << "the Role Manager does not show " << name.toStdString();
            return nullptr;
        }
        tree->scrollTo(found.first()->index());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(found.first()->index()).center());
        std::unique_ptr<TRoleDragObject> drag = manager->RoleTreeFrame()->CreateDragObject();
        return drag ? MakePlanDrag(tree->viewport(), std::move(drag)) : nullptr;
    }
    // Seating > Role Pictures..., and the picture shown under the name clicked: the window, its
    // list and the point clicked.
    struct TRolePicture {
        TFormImageSelection* form = nullptr;
        QListWidget* list = nullptr;
        QPoint at;
    };
    void ClickRolePicture(const QString& shown, TRolePicture& picture) const {
        ASSERT_TRUE(S->Menu({"Seating", "Role Pictures..."}));
        picture.form = TFormImageSelection::Instance(false);
        ASSERT_TRUE(picture.form && picture.form->isVisible());
        picture.list = picture.form->Frame()->ImageSelListView();
        const QList<QListWidgetItem*> items = picture.list->findItems(shown, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << "the Role Pictures do not show " << shown.toStdString();
        picture.list->scrollToItem(items.first());
        picture.at = picture.list->visualItemRect(items.first()).center();
        QTest::mouseClick(picture.list->viewport(), Qt::LeftButton, {}, picture.at);
    }
    // Seating > Role Manager, the role's node in its tree, the context menu's Remove role, Yes.
    void RemoveRole(const QString& name) const {
        // The menu shows the window, or hides it when it is shown already.
        if (TFormRoleManager* shown = TFormRoleManager::Instance(false); !shown || !shown->isVisible()) {
            ASSERT_TRUE(S->Menu({"Seating", "Role Manager"}));
        }
        TFormRoleManager* manager = TFormRoleManager::Instance(false);
        ASSERT_TRUE(manager && manager->isVisible());
        QTreeView* tree = manager->RoleTreeFrame()->RoleListTreeView();
        const QList<QStandardItem*> found = manager->RoleTreeFrame()->Model()->findItems(name, Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1) << "the Role Manager does not show " << name.toStdString();
        tree->scrollTo(found.first()->index());
        const QPoint at = tree->visualRect(found.first()->index()).center();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
        S->OnMessage(QStringLiteral("Yes"));
        ASSERT_TRUE(S->ContextMenu(tree->viewport(), at, {QStringLiteral("Remove role")}));
    }
    // The rooms and Dora on the server, the event open in the seating mode with Hall's page in
    // front; Hall's free seat and a point on it.
    struct THallSeating {
        QUuid dora;
        TTableView* page = nullptr;
        TQV_Seat* free = nullptr;
        QPoint at;
    };
    void OpenHallForSeating(THallSeating& h) {
        SeedRooms();
        h.dora = SeedDora();
        ASSERT_NO_FATAL_FAILURE(OpenEvent());
        ASSERT_TRUE(S->Menu({"View", "Seating"}));
        h.page = ShowRoom(QStringLiteral("Hall"));
        ASSERT_NE(h.page, nullptr);
        h.free = Event()->RoomSeating()->SeatByGuid(QUuid(FHallSeats[3]));
        ASSERT_TRUE(h.free && !h.free->GetGuest());
        h.at = OnSeat(h.page->View(), h.free);
    }
    // A point on the seat in the room view.
    static QPoint OnSeat(TQV_ViewControl* view, const TQV_Seat* seat) {
        view->ScrollIntoView(const_cast<TQV_Seat*>(seat));
        TPlannerSession::Settle();
        const TGPRect r = seat->GetObjectWorldRect();
        const TPoint p = view->ViewToScreen(TPoint{r.X + r.Width / 2, r.Y + r.Height / 2});
        return {p.X, p.Y};
    }
    // The line the status bar shows once no passing hint covers it.
    QString StatusText() const {
        S->Form().statusBar()->clearMessage();
        TPlannerSession::Settle();
        auto* status = S->Form().statusBar()->findChild<QLabel*>(QStringLiteral("StatusText"));
        return status && status->isVisible() ? status->text() : QString();
    }
    // Who sits where on the server: seat to guest.
    QMap<QString, QString> SeatingsOnServer() const {
        QMap<QString, QString> out;
        for (const QJsonValue& v : FServer.Dump(QStringLiteral("Seatings")))
            out.insert(v[QStringLiteral("FK_seat_ID")].toString(), v[QStringLiteral("FK_person_ID")].toString());
        return out;
    }
    // The guests here, and on the server, by their names, sorted.
    QStringList NamesHere() const {
        QStringList names;
        for (qint32 i = 0; i < Event()->GuestList()->Count(); ++i) names << Event()->GuestList()->GetGuest(i)->GuestName();
        names.sort();
        return names;
    }
    QStringList NamesOnServer() const {
        QStringList names;
        for (const QJsonValue& g : FServer.Dump(QStringLiteral("Guests")))
            names << g[QStringLiteral("FIRSTNAME")].toString() + u' ' + g[QStringLiteral("SURNAME")].toString();
        names.sort();
        return names;
    }
    // Hall's seat of that number (0 to 3).
    TQV_Seat* HallSeat(int i) const { return Event()->RoomSeating()->SeatByGuid(QUuid(FHallSeats[i])); }
    QString SeatingResource(const QString& seat) const {
        return QStringLiteral("Seatings(FK_event_ID=guid'%1',FK_seat_ID=guid'%2')").arg(GUIDToText36(FEvent), seat);
    }
    // The other planner's program seats the guest on the seat.
    int OtherSeats(const QString& seat, const QUuid& guest) const {
        return FServer.OtherUserWrites("POST", QStringLiteral("Seatings"),
                                       {{QStringLiteral("FK_event_ID"), GUIDToText36(FEvent)},
                                        {QStringLiteral("FK_seat_ID"), seat},
                                        {QStringLiteral("FK_person_ID"), GUIDToText36(guest)}});
    }
    // The server asks every client to sign in as "planner" (or no longer); the other planner's
    // program writes while it does not.
    void RequireSignIn(bool on) const {
        FServer.Control(QStringLiteral("__control"),
                        {{QStringLiteral("auth"), on ? QJsonObject{{QStringLiteral("user"), QStringLiteral("planner")},
                                                                   {QStringLiteral("password"), QStringLiteral("new")}}
                                                     : QJsonObject{}}});
    }
    // The planner cancels the sign-in the next step meets and reads its message: the program
    // goes offline and keeps what is done meanwhile for the next sign-in.
    void CancelNextSignIn() const {
        S->OnDialog(QStringLiteral("DynamicPromptForm"), [](QWidget* d) { QTest::keyClick(d, Qt::Key_Escape); });
        S->OnMessage(QStringLiteral("OK"));
    }
    // File > Synchronize, the planner signing in again; with `results`, the message that says
    // the results of the synchronisation together (or asks about them) comes, its text goes
    // there and `answer` is clicked.
    void SignInAndSynchronize(QString* results = nullptr, const QString& answer = QStringLiteral("OK")) const {
        RequireSignIn(true);
        S->OnDialog(QStringLiteral("DynamicPromptForm"), [](QWidget* d) {
            TPlannerSession::Type(TPlannerSession::FieldByLabel<QLineEdit>(d, QStringLiteral("User name")), QStringLiteral("planner"));
            TPlannerSession::Type(TPlannerSession::FieldByLabel<QLineEdit>(d, QStringLiteral("Password")), QStringLiteral("new"));
            TPlannerSession::Click(d, QStringLiteral("OK"));
        });
        if (results) S->OnDialog(QStringLiteral("MessageForm"), [results, answer](QWidget* d) {
            if (auto* label = d->findChild<QLabel*>(QStringLiteral("Message"))) *results = label->text();
            TPlannerSession::Picture(d, QStringLiteral("server_synchronize_results.png"));
            TPlannerSession::Click(d, answer);
        });
        ASSERT_TRUE(S->Menu({"File", "Synchronize with Server"}));
        ASSERT_TRUE(S->Form().ServerHost()->RESTModule()->ERESTOnline());
    }
    // Waits until the server has confirmed or refused every change of this program.
    void WaitUntilSent() const {
        TQVRESTModule* module = S->Form().ServerHost()->RESTModule();
        ASSERT_TRUE(QTest::qWaitFor([module] { return !module->PersistModifiedBusy() && module->ModifiedQueueCount() == 0; }, 20000));
    }

    static constexpr const char* kFirst[3] = {"Anna", "Bert", "Cora"};
    TODataTestServer FServer{SourceDir()};
    std::unique_ptr<TServerProgramDir> FProgram;
    QUuid FEvent = QUuid::createUuid();
    QUuid FHall = QUuid::createUuid();
    QUuid FTerrace = QUuid::createUuid();
    QUuid FFamily = QUuid::createUuid();
    QUuid FGuests[3] = {QUuid::createUuid(), QUuid::createUuid(), QUuid::createUuid()};
    QStringList FHallSeats;
    std::unique_ptr<TPlannerSession> S;
};

} // namespace qv::test
