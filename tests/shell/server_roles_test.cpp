// Roles and role pictures of an event on the server, through the menus: what one planner makes
// in the Role Manager and the Role Pictures reaches the next session and, with the poll, an
// open one; a seat reserved for a role stays reserved whoever writes the room next; every role
// command of the Role Manager reaches the server.

#include "common/odata_test_server.h"
#include "common/planner_session.h"
#include "common/test_support.h"
#include "controls/small_controls.h"
#include "dialogs/log_console.h"
#include "eventdata/event.h"
#include "eventdata/role.h"
#include "eventdata/role_image.h"
#include "eventdata/room_list.h"
#include "eventdata/user_data.h"
#include "guestviews/image_selection.h"
#include "guestviews/role_manager_form.h"
#include "guestviews/role_tree_frame.h"
#include "plan/room_group.h"
#include "plan/seat.h"
#include "plan/table.h"
#include "plan/table_factory.h"
#include "server/guid_text.h"
#include "server/http_client.h"
#include "server/json_compare.h"
#include "server/rest_module.h"
#include "shell/main_window.h"
#include "views/room_pane.h"
#include "views/view_control.h"

#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTreeView>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace qv {
namespace {

const QString kRolesEvent = QStringLiteral("0e0e0e0e-1111-2222-3333-cccc55556666");
const QString kRolesLocation = QStringLiteral("00000000-0000-0000-0000-000000000000");
const QString kRolesRoom = QStringLiteral("0d0d0d0d-1111-2222-3333-000000000001");
constexpr int kPressRole = 70;

QJsonObject RoleStamped(QJsonObject row) {
    row.insert(QStringLiteral("Ts_create"), QStringLiteral("/Date(1000)/"));
    row.insert(QStringLiteral("Ts_modif"), QStringLiteral("/Date(2000)/"));
    return row;
}

class ServerRoles : public ::testing::Test {
protected:
    explicit ServerRoles(const QStringList& serverArgs = {}) : FServer(test::SourceDir(), serverArgs) {}

    void SetUp() override {
        ASSERT_TRUE(FServer.Running());
        // The process's user list as a program starts with it (other tests signed in before).
        for (IQV_RESTObject* entry : UserList().GetEntryList()) {
            auto* user = dynamic_cast<TQV_User*>(entry);
            UserList().RemoveUser(user);
            delete user;
        }
        FServer.Seed(QStringLiteral("Events"), {RoleStamped({{QStringLiteral("Event_ID"), kRolesEvent},
                                                        {QStringLiteral("EVENTNAME"), QStringLiteral("Gala")}})});
    }
    void TearDown() override { delete TFormRoleManager::Instance(false); }

    // The room "Hall" with one table of four seats; the seats of the map's keys reserved for
    // the roles of its values. Made once a program runs: its table library gives the seats
    // their size.
    void SeedRoom(const QMap<int, int>& reserved) {
        if (!FPlan) {
            FPlan = std::make_unique<TQV_Group>(QUuid(kRolesRoom), nullptr, TGPRect{0, 0, 1000, 700});
            TQV_Table* table = TableFactory->CreateRoundTable(4, 0, QStringLiteral("rctable2"), false).release();
            table->MoveAbsolute(300, 300);
            FPlan->AddChild(table);
            for (qint32 k = 0; k < table->GetSeatCount(); ++k) FSeats << table->GetSeat(k)->EGUID();
        }
        TQV_SeatList seats;
        FPlan->GetSeats(seats);
        for (TQV_Seat* seat : std::as_const(seats)) {
            TSeatSettings settings = seat->Settings();
            settings.SeatRole = TSeatRole(reserved.value(int(FSeats.indexOf(seat->EGUID())), -1));
            seat->SetSettings(settings);
        }
        QBuffer buf;
        buf.open(QIODevice::WriteOnly);
        FPlan->WriteXML(buf);
        FServer.Seed(QStringLiteral("EventRoomlayouts"),
                     {RoleStamped({{QStringLiteral("FK_event_ID"), kRolesEvent},
                               {QStringLiteral("FK_location_ID"), kRolesLocation},
                               {QStringLiteral("FK_roomlayout_ID"), kRolesRoom},
                               {QStringLiteral("Layout_name"), QStringLiteral("Hall")},
                               {QStringLiteral("Layout_data"), QString::fromUtf8(buf.data()).remove(u'\r')}})});
    }

    // ---- The server --------------------------------------------------------------------------

    // The role of the id as the server stores it; empty when it has none.
    QJsonObject StoredRole(int id) const {
        for (const QJsonValue& v : FServer.Dump(QStringLiteral("Roles")))
            if (v[QStringLiteral("FK_event_ID")].toString() == kRolesEvent && v[QStringLiteral("Role_ID")].toInt(-1) == id)
                return v.toObject();
        return {};
    }
    // A member of the stored role, as the server spells it.
    QString StoredRoleField(int id, const char* name) const {
        return JSONMemberIgnoringCase(StoredRole(id), QLatin1String(name)).toString();
    }
    QStringList StoredMembers(int id) const {
        return StoredRoleField(id, "Member_roles").split(u'|', Qt::SkipEmptyParts);
    }
    // The role a seat of the room is reserved for on the server (-1 for none).
    int StoredSeatRole(int seat) const {
        const QJsonObject rooms = FServer.Dump(QStringLiteral("EventRoomlayouts"));
        if (rooms.size() != 1) return -2;
        QXmlStreamReader xml(rooms.begin()->toObject().value(QStringLiteral("Layout_data")).toString());
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("seat") &&
                QUuid(xml.attributes().value(QStringLiteral("guid")).toString()) == FSeats[seat])
                return xml.attributes().hasAttribute(QStringLiteral("role-id"))
                           ? xml.attributes().value(QStringLiteral("role-id")).toInt()
                           : -1;
        return -2;
    }
    int OtherUserWrites(const QByteArray& method, const QString& resource, const QJsonObject& body) const {
        return FServer.OtherUserWrites(method, resource, body);
    }
    static QString RoleURI(int id) {
        return QStringLiteral("Roles(FK_event_ID=guid'%1',Role_ID=%2)").arg(kRolesEvent).arg(id);
    }

    // ---- The window --------------------------------------------------------------------------

    static void OpenServerEvent(test::TPlannerSession& s) {
        ASSERT_TRUE(s.Menu({QStringLiteral("File"), QStringLiteral("Load from Server")}));
        ASSERT_EQ(GUIDToText36(s.Form().Hub()->EventData()->EEventID()), kRolesEvent);
    }
    static TQVRESTModule* Module(test::TPlannerSession& s) { return s.Form().ServerHost()->RESTModule(); }
    // Waits until the server has confirmed every change of the window.
    static void WaitUntilSent(test::TPlannerSession& s) {
        TQVRESTModule* module = Module(s);
        ASSERT_TRUE(QTest::qWaitFor([module] {
            return !module->PersistModifiedBusy() && module->ModifiedQueueCount() == 0 &&
                   module->UnconfirmedObjects().isEmpty();
        }, 20000)) << "the server does not confirm the changes";
    }
    static TRoleConfig* Roles(test::TPlannerSession& s) { return s.Form().Hub()->RoleConfig(); }
    static TQV_Role* RoleNamed(test::TPlannerSession& s, const QString& name) {
        return Roles(s)->RoleList()->FindRoleByName(name);
    }
    TQV_Seat* Seat(test::TPlannerSession& s, int k) const {
        TRoomList* rooms = s.Form().Hub()->EventData()->RoomList();
        if (rooms->Count() != 1) return nullptr;
        TQV_SeatList seats;
        rooms->GetRoom(0)->group()->GetSeats(seats);
        for (TQV_Seat* seat : std::as_const(seats))
            if (seat->EGUID() == FSeats[k]) return seat;
        return nullptr;
    }
    // The seat's context menu in the room view: Seat Role and the role.
    void ReserveSeat(test::TPlannerSession& s, int k, const QString& role) const {
        const auto shown = [&s] {
            TQV_ViewControl* view = nullptr;
            for (TTableView* pane : s.Form().RoomPanes()->TableViews())
                if (pane->isVisible()) view = pane->View();
            return view;
        };
        // The room shows once the event is open; View > Seating brings it back.
        if (!shown()) {
            ASSERT_TRUE(s.Menu({QStringLiteral("View"), QStringLiteral("Seating")}));
        }
        TQV_ViewControl* view = shown();
        ASSERT_NE(view, nullptr) << "View > Seating shows no room";
        TQV_Seat* seat = Seat(s, k);
        ASSERT_NE(seat, nullptr);
        view->ScrollIntoView(seat);
        test::TPlannerSession::Settle();
        const TGPRect r = seat->GetObjectWorldRect();
        const TPoint p = view->ViewToScreen(TPoint{r.X + r.Width / 2, r.Y + r.Height / 2});
        ASSERT_TRUE(s.ContextMenu(view, QPoint(p.X, p.Y), {QStringLiteral("Seat Role"), role}));
    }

    // Seating > Role Manager.
    static TFormRoleManager* OpenRoleManager(test::TPlannerSession& s) {
        EXPECT_TRUE(s.Menu({QStringLiteral("Seating"), QStringLiteral("Role Manager")}));
        TFormRoleManager* manager = TFormRoleManager::Instance(false);
        EXPECT_TRUE(manager && manager->isVisible()) << "Seating > Role Manager shows no window";
        return manager;
    }
    // Clicks the button of a tool window's toolbar that shows the text.
    static void ToolButton(QWidget* window, const QString& text) {
        for (QToolBar* bar : window->findChildren<QToolBar*>())
            for (QAction* a : bar->actions())
                if (QWidget* b = bar->widgetForAction(a);
                    b && b->isVisible() && QString(a->text()).remove(u'&') == text) {
                    ASSERT_TRUE(a->isEnabled()) << text.toStdString() << " is disabled";
                    QTest::mouseClick(b, Qt::LeftButton);
                    test::TPlannerSession::Settle();
                    return;
                }
        FAIL() << "no button " << text.toStdString();
    }
    // The node of the role tree that shows the text, at any depth; null when none.
    static QStandardItem* TreeNode(TFormRoleManager* manager, const QString& text) {
        QStandardItemModel* model = manager->RoleTreeFrame()->Model();
        const std::function<QStandardItem*(QStandardItem*)> find = [&](QStandardItem* parent) -> QStandardItem* {
            for (int r = 0; r < parent->rowCount(); ++r) {
                if (parent->child(r, 0)->text() == text) return parent->child(r, 0);
                if (QStandardItem* in = find(parent->child(r, 0))) return in;
            }
            return nullptr;
        };
        return find(model->invisibleRootItem());
    }
    // The role tree's context menu over the node that shows the text, and its entry.
    static void TreeCommand(test::TPlannerSession& s, TFormRoleManager* manager, const QString& node,
                            const QString& entry) {
        QTreeView* tree = manager->RoleTreeFrame()->RoleListTreeView();
        QStandardItem* item = TreeNode(manager, node);
        ASSERT_NE(item, nullptr) << "the role tree shows no " << node.toStdString();
        tree->scrollTo(item->index());
        const QPoint at = tree->visualRect(item->index()).center();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
        ASSERT_TRUE(s.ContextMenu(tree->viewport(), at, {entry}));
    }
    // New role in the Role Manager: the new role's name and picture typed into its form and
    // applied.
    static void NewRole(TFormRoleManager* manager, const QString& name, const QString& picture) {
        ToolButton(manager, QStringLiteral("New role"));
        auto* field = test::TPlannerSession::FieldByLabel<QLineEdit>(manager, QStringLiteral("Name"));
        ASSERT_NE(field, nullptr);
        test::TPlannerSession::Type(field, name);
        if (!picture.isEmpty()) {
            // The pictures show their names as tool tips.
            auto* pictures = test::TPlannerSession::FieldByLabel<QComboBox>(manager, QStringLiteral("Picture"));
            ASSERT_NE(pictures, nullptr);
            const int index = pictures->findData(picture, Qt::ToolTipRole);
            ASSERT_GE(index, 0) << "the list of pictures has no " << picture.toStdString();
            ASSERT_TRUE(test::TPlannerSession::ChooseIndex(pictures, index));
        }
        test::TPlannerSession::Click(manager, QStringLiteral("Apply"));
        test::TPlannerSession::Settle();
    }

    test::TODataTestServer FServer{test::SourceDir()};
    const test::TServerProgramDir FProgram{FServer.URL()};
    std::unique_ptr<TQV_Group> FPlan;
    QList<QUuid> FSeats;
};

// A server that declares the members of pictures and roles in capitals, as the program writes
// them ("IMG_TYPE", "ROLENAME").
class ServerRolesInCapitals : public ServerRoles {
protected:
    ServerRolesInCapitals() : ServerRoles({QStringLiteral("--upper-case"), QStringLiteral("Image,Role")}) {}
};

// One planner builds a face in the Role Pictures, makes a role with it in the Role Manager and
// reserves a seat for it; the next session, on another computer, opens the event with the role,
// its picture and the reservation, reserves a second seat of the table, and the first keeps its
// role on the server.
TEST_F(ServerRolesInCapitals, ARoleAndItsFaceReachTheNextSessionAndItsSeatStaysReservedWhenTheRoomIsWrittenAgain) {
    const QString role = QStringLiteral("Witnesses");
    const QString face = QStringLiteral("Witness face");
    int roleid = -1;
    QUuid faceguid;
    QString facecode;
    {
        test::TPlannerSession a(QString(), QSize(1280, 860), FProgram.Path());
        SeedRoom({});
        ASSERT_NO_FATAL_FAILURE(OpenServerEvent(a));
        ASSERT_TRUE(a.Menu({QStringLiteral("Seating"), QStringLiteral("Role Pictures...")}));
        TFormImageSelection* pictures = TFormImageSelection::Instance(false);
        ASSERT_TRUE(pictures && pictures->isVisible());
        a.OnDialog(QStringLiteral("FaceBuilder"), [&face](QWidget* d) {
            auto* name = test::TPlannerSession::FieldByLabel<QLineEdit>(d, QStringLiteral("Name"));
            ASSERT_NE(name, nullptr);
            test::TPlannerSession::Type(name, face);
            test::TPlannerSession::Click(d, QStringLiteral("OK"));
        });
        // The picture list's context menu builds a face.
        QWidget* list = pictures->Frame()->ImageSelListView();
        ASSERT_TRUE(a.ContextMenu(list, list->rect().center(), {QStringLiteral("Build face...")}));
        pictures->hide();
        const TQV_RoleImage* built = Roles(a)->GetRoleImageByName(face);
        ASSERT_NE(built, nullptr) << "no face was built";
        faceguid = built->UniqueID();
        facecode = built->FileName();

        TFormRoleManager* manager = OpenRoleManager(a);
        ASSERT_NE(manager, nullptr);
        ASSERT_NO_FATAL_FAILURE(NewRole(manager, role, face));
        ASSERT_NE(RoleNamed(a, role), nullptr) << "the Role Manager made no role";
        roleid = RoleNamed(a, role)->RoleId();
        EXPECT_GE(roleid, FirstRuntimeRoleID);
        manager->close();
        ASSERT_NO_FATAL_FAILURE(ReserveSeat(a, 0, role));
        ASSERT_EQ(Seat(a, 0)->GetSeatRole(), roleid);
        ASSERT_NO_FATAL_FAILURE(WaitUntilSent(a));
    }
    // On the server: the role with its name and picture, a member of the root role; the face.
    EXPECT_EQ(StoredRoleField(roleid, "Rolename"), role);
    EXPECT_EQ(QUuid(StoredRoleField(roleid, "FK_image_ID")), faceguid);
    EXPECT_TRUE(StoredMembers(0).contains(QString::number(roleid))) << StoredMembers(0).join(u'|').toStdString();
    EXPECT_EQ(StoredSeatRole(0), roleid);

    test::TPlannerSession b(QString(), QSize(1280, 860), FProgram.Path());
    ASSERT_NO_FATAL_FAILURE(OpenServerEvent(b));
    const TQV_Role* known = Roles(b)->RoleList()->FindRoleByID(roleid);
    ASSERT_NE(known, nullptr) << "the next session does not know the role";
    EXPECT_EQ(known->GetDisplayName(), role);
    const TQV_RoleImage* picture = Roles(b)->RoleImageList()->GetImageByGUID(faceguid);
    ASSERT_NE(picture, nullptr) << "the next session does not know the face";
    EXPECT_EQ(picture->FileName(), facecode);
    EXPECT_EQ(picture->ImageName(), face);
    // Offered in the Role Pictures and drawn for the role and its seats.
    EXPECT_TRUE(picture->IsGuestImage() && !picture->GetNoSelection());
    EXPECT_GE(picture->ImageIndex(), 0);
    EXPECT_EQ(known->GetImageIndex(), picture->ImageIndex());
    ASSERT_NE(Seat(b, 0), nullptr);
    EXPECT_EQ(Seat(b, 0)->GetSeatRole(), roleid) << "the reservation read as another role";
    // The review picture: the role with its face in the next session's Role Manager.
    TFormRoleManager* manager = OpenRoleManager(b);
    ASSERT_NE(manager, nullptr);
    EXPECT_NE(TreeNode(manager, role), nullptr);
    test::TPlannerSession::Picture(manager, QStringLiteral("server_roles_next_session.png"));
    manager->close();

    // The next session writes the room: the first seat keeps the role.
    ASSERT_NO_FATAL_FAILURE(ReserveSeat(b, 1, QStringLiteral("Press")));
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent(b));
    EXPECT_EQ(StoredSeatRole(1), kPressRole);
    EXPECT_EQ(StoredSeatRole(0), roleid) << "writing the room took the reservation away";
}

// A role another user makes, with a picture, arrives with the poll in the open Role Manager, in
// this user's language for the roles the program comes with, though the other user's program
// writes them in German.
TEST_F(ServerRoles, AnotherUsersRoleAndPictureArriveWithThePollInThisUsersLanguage) {
    const auto role = [](int id, const QString& name, const QString& litid, const QString& members) {
        return RoleStamped({{QStringLiteral("FK_event_ID"), kRolesEvent}, {QStringLiteral("Role_ID"), id},
                        {QStringLiteral("Rolename"), name}, {QStringLiteral("Rolelitid"), litid},
                        {QStringLiteral("Member_roles"), members}});
    };
    FServer.Seed(QStringLiteral("Roles"), {role(0, QStringLiteral("Alle Gäste"), QStringLiteral("ROLE_ALL"), QStringLiteral("20|70")),
                                           role(20, QStringLiteral("Familie"), QStringLiteral("ROLE_FAMILY"), QString()),
                                           role(kPressRole, QStringLiteral("Presse"), QStringLiteral("ROLE_PRESS"), QString())});
    test::TPlannerSession s(QString(), QSize(1280, 860), FProgram.Path());
    ASSERT_NO_FATAL_FAILURE(OpenServerEvent(s));
    TFormRoleManager* manager = OpenRoleManager(s);
    ASSERT_NE(manager, nullptr);
    ASSERT_NE(TreeNode(manager, QStringLiteral("Family")), nullptr);
    EXPECT_EQ(TreeNode(manager, QStringLiteral("Close family")), nullptr) << "the server's roles are the event's";

    // The other user builds a face and makes the role "Sommeliers" with it.
    const QString face = GUIDToText36(QUuid::createUuid());
    ASSERT_EQ(OtherUserWrites("POST", QStringLiteral("Images"),
                              {{QStringLiteral("FK_event_ID"), kRolesEvent}, {QStringLiteral("Image_ID"), face},
                               {QStringLiteral("Img_type"), 2}, {QStringLiteral("Img_name"), QStringLiteral("Sommelier")},
                               {QStringLiteral("Img_filename"), QStringLiteral("FACE_F_2231")},
                               {QStringLiteral("Usage_guest"), true}}),
              201);
    ASSERT_EQ(OtherUserWrites("POST", QStringLiteral("Roles"),
                              {{QStringLiteral("FK_event_ID"), kRolesEvent}, {QStringLiteral("Role_ID"), 300},
                               {QStringLiteral("Rolename"), QStringLiteral("Sommeliers")},
                               {QStringLiteral("FK_image_ID"), face}}),
              201);
    ASSERT_EQ(OtherUserWrites("PUT", RoleURI(0),
                              {{QStringLiteral("Rolename"), QStringLiteral("Alle Gäste")},
                               {QStringLiteral("Rolelitid"), QStringLiteral("ROLE_ALL")},
                               {QStringLiteral("Member_roles"), QStringLiteral("20|70|300")}}),
              204);
    ASSERT_TRUE(s.PollUntil([&] { return TreeNode(manager, QStringLiteral("Sommeliers")) != nullptr; }))
        << "the open Role Manager does not show the other user's role";
    const TQV_Role* sommeliers = Roles(s)->RoleList()->FindRoleByID(300);
    ASSERT_NE(sommeliers, nullptr);
    const TQV_RoleImage* picture = Roles(s)->RoleImageList()->GetImageByGUID(QUuid(face));
    ASSERT_NE(picture, nullptr) << "the other user's face did not come";
    EXPECT_GE(picture->ImageIndex(), 0);
    EXPECT_EQ(sommeliers->GetImageIndex(), picture->ImageIndex());
    EXPECT_EQ(Roles(s)->RoleList()->FindRoleByID(0)->GetDisplayName(), QStringLiteral("All guests"));
    EXPECT_NE(TreeNode(manager, QStringLiteral("Family")), nullptr);
    EXPECT_EQ(TreeNode(manager, QStringLiteral("Familie")), nullptr) << "the other user's language came with the roles";
    test::TPlannerSession::Picture(manager, QStringLiteral("server_roles_polled.png"));
    // Nothing of this user's changed: nothing goes back.
    QTest::qWait(300);
    EXPECT_EQ(Module(s)->ModifiedQueueCount(), 0);
    EXPECT_EQ(StoredRole(0).value(QStringLiteral("Rolename")).toString(), QStringLiteral("Alle Gäste"));

    // The other user edits the face: its picture here follows, and the role's with it.
    const int oldpicture = picture->ImageIndex();
    ASSERT_EQ(OtherUserWrites("PUT", QStringLiteral("Images(FK_event_ID=guid'%1',Image_ID=guid'%2')").arg(kRolesEvent, face),
                              {{QStringLiteral("Img_filename"), QStringLiteral("FACE_F_1111")}}),
              204);
    ASSERT_TRUE(s.PollUntil([&] { return picture->FileName() == QStringLiteral("FACE_F_1111"); }));
    EXPECT_GE(picture->ImageIndex(), 0);
    EXPECT_NE(picture->ImageIndex(), oldpicture) << "the edited face shows as it was";
    EXPECT_EQ(sommeliers->GetImageIndex(), picture->ImageIndex());

    // The role shows in the form; the other user deletes it: the next poll takes it out of the
    // tree and the form.
    QTreeView* tree = manager->RoleTreeFrame()->RoleListTreeView();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(TreeNode(manager, QStringLiteral("Sommeliers"))->index()).center());
    test::TPlannerSession::Settle();
    ASSERT_EQ(manager->Role(), sommeliers);
    ASSERT_EQ(OtherUserWrites("PUT", RoleURI(0), {{QStringLiteral("Member_roles"), QStringLiteral("20|70")}}), 204);
    ASSERT_EQ(OtherUserWrites("DELETE", RoleURI(300), {}), 204);
    ASSERT_TRUE(s.PollUntil([&] { return TreeNode(manager, QStringLiteral("Sommeliers")) == nullptr; }))
        << "the role the other user deleted stays in the tree";
    EXPECT_EQ(Roles(s)->RoleList()->FindRoleByID(300), nullptr);
    EXPECT_EQ(manager->Role(), nullptr);
    auto* name = test::TPlannerSession::FieldByLabel<QLineEdit>(manager, QStringLiteral("Name"));
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(name->text().isEmpty()) << name->text().toStdString();
}

// A seat of the server's room is reserved for a role this program does not know yet (the other
// user's role arrives later): it keeps the reservation, also when this user writes the room,
// and the role takes the seat when it comes. The event stored before its roles were gets the
// program's roles on the server.
TEST_F(ServerRoles, ASeatReservedForARoleNotKnownYetKeepsItsReservation) {
    test::TPlannerSession s(QString(), QSize(1280, 860), FProgram.Path());
    SeedRoom({{0, 300}});
    ASSERT_NO_FATAL_FAILURE(OpenServerEvent(s));
    ASSERT_NE(Seat(s, 0), nullptr);
    EXPECT_EQ(Seat(s, 0)->GetSeatRole(), 300) << "the reservation was dropped";
    // The roles the program comes with went to the server with the opening.
    EXPECT_FALSE(StoredRole(0).isEmpty());
    EXPECT_TRUE(StoredMembers(0).contains(QString::number(kPressRole)));

    ASSERT_NO_FATAL_FAILURE(ReserveSeat(s, 1, QStringLiteral("Press")));
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent(s));
    EXPECT_EQ(StoredSeatRole(1), kPressRole);
    EXPECT_EQ(StoredSeatRole(0), 300) << "writing the room took the reservation away";

    // The other user's role comes with the poll and takes the seat.
    ASSERT_EQ(OtherUserWrites("POST", QStringLiteral("Roles"),
                              {{QStringLiteral("FK_event_ID"), kRolesEvent}, {QStringLiteral("Role_ID"), 300},
                               {QStringLiteral("Rolename"), QStringLiteral("Sommeliers")}}),
              201);
    ASSERT_TRUE(s.PollUntil([&] { return Roles(s)->RoleList()->FindRoleByID(300) != nullptr; }));
    EXPECT_EQ(Seat(s, 0)->GetSeatRole(), 300);
    EXPECT_EQ(Seat(s, 0)->GetFieldValue(QStringLiteral("SEATROLE")), QStringLiteral("Sommeliers"));
}

// A role's new name that the server refused waits, and closing names the role.
TEST_F(ServerRoles, ARoleChangeTheServerRefusedIsNamedAtClosing) {
    test::TPlannerSession s(QString(), QSize(1280, 860), FProgram.Path());
    ASSERT_NO_FATAL_FAILURE(OpenServerEvent(s));
    TFormRoleManager* manager = OpenRoleManager(s);
    ASSERT_NE(manager, nullptr);
    // The new role is created at once; its name goes with a batch, which the server refuses.
    FServer.SetFaults({{QStringLiteral("status"), QJsonArray{QStringLiteral("/$batch"), 500}}});
    QSignalSpy run(Module(s), &TQVRESTModule::PersistRunFinished);
    ASSERT_NO_FATAL_FAILURE(NewRole(manager, QStringLiteral("Band"), QString()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !run.isEmpty(); }, 20000)) << "no batch was sent";
    EXPECT_FALSE(run.takeFirst().value(0).toBool());
    manager->close();

    QString asked;
    s.OnMessage(QStringLiteral("Cancel"), &asked);
    ASSERT_TRUE(s.Menu({QStringLiteral("File"), QStringLiteral("Exit")}));
    EXPECT_TRUE(asked.contains(QStringLiteral("- Band"))) << asked.toStdString();
    EXPECT_TRUE(s.Form().isVisible());
    // Once the server takes changes again, closing sends the name.
    FServer.SetFaults({});
    ASSERT_TRUE(s.Menu({QStringLiteral("File"), QStringLiteral("Exit")}));
    EXPECT_FALSE(s.Form().isVisible());
    EXPECT_EQ(StoredRole(FirstRuntimeRoleID).value(QStringLiteral("Rolename")).toString(), QStringLiteral("Band"));
}

// A new role whose creation the server refuses waits here, and All guests, whose member it
// is, does not name it on the server until the server has it (another program could give a
// role of its own that number meanwhile): File > Synchronize then creates it and names it.
TEST_F(ServerRoles, ANewRoleTheServerRefusedIsNamedByItsParentOnceTheServerHasIt) {
    test::TPlannerSession s(QString(), QSize(1280, 860), FProgram.Path());
    ASSERT_NO_FATAL_FAILURE(OpenServerEvent(s));
    TFormRoleManager* manager = OpenRoleManager(s);
    ASSERT_NE(manager, nullptr);
    FServer.SetFaults({{QStringLiteral("status"), QJsonArray{QStringLiteral("/Roles"), 500}}});
    ASSERT_NO_FATAL_FAILURE(NewRole(manager, QStringLiteral("Band"), QString()));
    manager->close();
    ASSERT_NE(RoleNamed(s, QStringLiteral("Band")), nullptr);
    const int band = RoleNamed(s, QStringLiteral("Band"))->RoleId();
    // The batch that follows (All guests with its new member) goes all the same.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Module(s)->PersistModifiedBusy() && Module(s)->ModifiedQueueCount() == 0; }, 20000));
    EXPECT_TRUE(StoredRole(band).isEmpty());
    EXPECT_FALSE(StoredMembers(0).contains(QString::number(band))) << "All guests names a role the server does not have";

    FServer.SetFaults({});
    if (s.Form().LogConsole()) s.Form().LogConsole()->hide();
    ASSERT_TRUE(s.Menu({"File", "Synchronize with Server"}));
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent(s));
    EXPECT_EQ(StoredRoleField(band, "Rolename"), QStringLiteral("Band"));
    EXPECT_TRUE(StoredMembers(0).contains(QString::number(band))) << StoredMembers(0).join(u'|').toStdString();
}

// Press cut in the Role Manager and pasted onto Children, which another user deleted a moment
// before: nothing moves, here or on the server (Press stays a member of All guests), and the
// status bar says why.
TEST_F(ServerRoles, ARoleMovedOntoARoleAnotherUserDeletedStaysWhereItWas) {
    test::TPlannerSession s(QString(), QSize(1280, 860), FProgram.Path());
    ASSERT_NO_FATAL_FAILURE(OpenServerEvent(s));
    TFormRoleManager* manager = OpenRoleManager(s);
    ASSERT_NE(manager, nullptr);
    ASSERT_NO_FATAL_FAILURE(TreeCommand(s, manager, QStringLiteral("Press"), QStringLiteral("Cut role")));
    QStringList members = StoredMembers(0);
    members.removeAll(QStringLiteral("50"));
    ASSERT_EQ(OtherUserWrites("PUT", RoleURI(0), {{QStringLiteral("Member_roles"), members.join(u'|')}}), 204);
    ASSERT_EQ(OtherUserWrites("DELETE", RoleURI(50), {}), 204);
    ASSERT_NO_FATAL_FAILURE(TreeCommand(s, manager, QStringLiteral("Children"), QStringLiteral("Paste role")));
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent(s));
    EXPECT_TRUE(StoredMembers(0).contains(QString::number(kPressRole))) << "Press left All guests on the server";
    EXPECT_TRUE(StoredRole(50).isEmpty());
    s.Form().statusBar()->clearMessage();
    auto* status = s.Form().statusBar()->findChild<QLabel*>(QStringLiteral("StatusText"));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text(), QStringLiteral("Children was deleted by another user meanwhile; nothing was moved"));
    QStandardItem* press = TreeNode(manager, QStringLiteral("Press"));
    ASSERT_NE(press, nullptr);
    EXPECT_EQ(press->parent(), nullptr) << "Press moved in the tree";
}

// Remove role on Press, and while the question is open another user renames Press and the poll
// brings the new name (the tree is filled anew): Yes then removes nothing, here or on the
// server, and the status bar says why.
TEST_F(ServerRoles, ARoleRenamedByAnotherUserWhileItsRemovalIsAskedStays) {
    test::TPlannerSession s(QString(), QSize(1280, 860), FProgram.Path());
    ASSERT_NO_FATAL_FAILURE(OpenServerEvent(s));
    TFormRoleManager* manager = OpenRoleManager(s);
    ASSERT_NE(manager, nullptr);
    bool renamed = false;
    s.OnDialog(QStringLiteral("MessageForm"), [&](QWidget* d) {
        EXPECT_EQ(OtherUserWrites("PUT", RoleURI(kPressRole), {{QStringLiteral("Rolename"), QStringLiteral("Journalists")},
                                                            {QStringLiteral("Rolelitid"), QString()}}),
                  204);
        renamed = s.PollUntil([&] { return TreeNode(manager, QStringLiteral("Journalists")) != nullptr; });
        test::TPlannerSession::Click(d, QStringLiteral("Yes"));
    });
    ASSERT_NO_FATAL_FAILURE(TreeCommand(s, manager, QStringLiteral("Press"), QStringLiteral("Remove role")));
    ASSERT_TRUE(renamed) << "the poll did not bring the new name while the question was open";
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent(s));
    EXPECT_EQ(StoredRoleField(kPressRole, "Rolename"), QStringLiteral("Journalists"));
    EXPECT_TRUE(StoredMembers(0).contains(QString::number(kPressRole))) << "the renamed role left All guests on the server";
    EXPECT_NE(TreeNode(manager, QStringLiteral("Journalists")), nullptr);
    s.Form().statusBar()->clearMessage();
    auto* status = s.Form().statusBar()->findChild<QLabel*>(QStringLiteral("StatusText"));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text(), QStringLiteral("Journalists was changed by another user meanwhile; it stays on the server"));
}

// The Role Manager's commands that remove or replace roles, each on a fresh window of the
// server event, checked on what the server stores.
TEST_F(ServerRoles, EveryRoleManagerCommandReachesTheServer) {
    QTemporaryDir files;
    const QString rolefile = files.filePath(QStringLiteral("small.rol"));
    test::WriteFile(rolefile,
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quorvel-roles>\n<image-config>\n</image-config>\n"
                    "<role-config>\n<role id=\"0\" image-id=\"\" name=\"Everyone\" >\n<member-role id=\"400\"/>\n</role>\n"
                    "<role id=\"400\" image-id=\"\" name=\"Band\" >\n</role>\n</role-config>\n</quorvel-roles>\n");
    const struct {
        const char* name;
        std::function<void(test::TPlannerSession&, TFormRoleManager*)> command;
        std::function<bool()> stored;
    } cases[] = {
        {"Remove role",
         [](test::TPlannerSession& s, TFormRoleManager* manager) {
             s.OnMessage(QStringLiteral("Yes"));
             TreeCommand(s, manager, QStringLiteral("Press"), QStringLiteral("Remove role"));
         },
         [this] { return StoredRole(kPressRole).isEmpty() && !StoredMembers(0).contains(QString::number(kPressRole)) && !StoredRole(20).isEmpty(); }},
        {"Reset roles after a new role",
         [](test::TPlannerSession& s, TFormRoleManager* manager) {
             NewRole(manager, QStringLiteral("Band"), QString());
             WaitUntilSent(s);
             s.OnMessage(QStringLiteral("Yes"));
             ToolButton(manager, QStringLiteral("Reset roles..."));
         },
         [this] {
             return StoredRole(FirstRuntimeRoleID).isEmpty() && !StoredMembers(0).contains(QString::number(FirstRuntimeRoleID)) &&
                    StoredMembers(0).contains(QString::number(kPressRole));
         }},
        {"Load roles",
         [&rolefile](test::TPlannerSession& s, TFormRoleManager* manager) {
             s.OnFileDialog(rolefile);
             ToolButton(manager, QStringLiteral("Load roles..."));
         },
         [this] {
             return StoredRole(kPressRole).isEmpty() && StoredRole(400).value(QStringLiteral("Rolename")).toString() == QStringLiteral("Band") &&
                    StoredMembers(0) == QStringList{QStringLiteral("400")};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an event whose roles the server does not have yet.
        for (const QJsonValue& v : FServer.Dump(QStringLiteral("Roles")))
            ASSERT_EQ(OtherUserWrites("DELETE", RoleURI(v[QStringLiteral("Role_ID")].toInt()), {}), 204);
        test::TPlannerSession s(QString(), QSize(1280, 860), FProgram.Path());
        ASSERT_NO_FATAL_FAILURE(OpenServerEvent(s));
        ASSERT_FALSE(StoredRole(kPressRole).isEmpty());
        TFormRoleManager* manager = OpenRoleManager(s);
        ASSERT_NE(manager, nullptr);
        ASSERT_NO_FATAL_FAILURE(c.command(s, manager));
        ASSERT_TRUE(s.AllDialogsAnswered());
        ASSERT_NO_FATAL_FAILURE(WaitUntilSent(s));
        EXPECT_TRUE(c.stored()) << StoredMembers(0).join(u'|').toStdString();
        delete manager;
    }
}

// Role Manager > New role makes the role on the server once: one POST, nothing refused.
TEST_F(ServerRoles, ANewRoleIsPostedOnce) {
    test::TPlannerSession s(QString(), QSize(1280, 860), FProgram.Path());
    ASSERT_NO_FATAL_FAILURE(OpenServerEvent(s));
    TFormRoleManager* manager = OpenRoleManager(s);
    ASSERT_NE(manager, nullptr);
    if (s.Form().LogConsole()) s.Form().LogConsole()->hide();
    const qsizetype before = FServer.RequestLog().size();
    ASSERT_NO_FATAL_FAILURE(NewRole(manager, QStringLiteral("Band"), QString()));
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent(s));
    QStringList posts;
    const QJsonArray log = FServer.RequestLog();
    for (qsizetype i = before; i < log.size(); ++i)
        if (log[i][QStringLiteral("method")].toString() == QLatin1String("POST") &&
            log[i][QStringLiteral("path")].toString() != QLatin1String("/$batch"))
            posts << log[i][QStringLiteral("path")].toString();
    EXPECT_EQ(posts, QStringList{QStringLiteral("/Roles")});
    EXPECT_EQ(StoredRoleField(FirstRuntimeRoleID, "Rolename"), QStringLiteral("Band"));
    EXPECT_FALSE(s.Form().LogConsole() && s.Form().LogConsole()->isVisible()) << "a request was refused";
}

} // namespace
} // namespace qv
