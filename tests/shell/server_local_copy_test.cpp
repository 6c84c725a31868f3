// A planner keeps a local copy of a server event and uploads it again: what the copy holds
// stays on the server. The guest form names a guest's escort.

#include "common/odata_test_server.h"
#include "server_event_fixture.h"
#include "common/planner_session.h"
#include "eventdata/event.h"
#include "eventdata/event_xml_rooms.h"
#include "eventdata/guest_list.h"
#include "eventdata/guest_relation.h"
#include "eventdata/role.h"
#include "eventdata/role_image.h"
#include "eventdata/room_list.h"
#include "eventdata/ticketing.h"
#include "guestviews/guest_form.h"
#include "guestviews/guest_tree_frame.h"
#include "guestviews/guest_tree_windows.h"
#include "plan/guest_captions.h"
#include "plan/guest.h"
#include "plan/guest_group.h"
#include "plan/label_object.h"
#include "plan/room_group.h"
#include "plan/seat.h"
#include "plan/table.h"
#include "plan/table_factory.h"
#include "server/guid_text.h"
#include "server/rest_module.h"
#include "shell/room_panes.h"
#include "shell/server_host.h"
#include "views/room_pane.h"
#include "views/view_control.h"
#include "controls/dock_controls.h"
#include "dialogs/log_console.h"
#include "reports/report_list.h"

#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QFile>
#include <QJsonArray>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTreeView>
#include <QUrl>

#include <tuple>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::TPlannerSession;

QJsonObject Merged(QJsonObject row, const QJsonObject& more) {
    for (auto it = more.begin(); it != more.end(); ++it) row.insert(it.key(), it.value());
    return row;
}

QJsonObject CopyStamped(QJsonObject row) {
    row.insert(QStringLiteral("Ts_create"), QStringLiteral("/Date(1000)/"));
    row.insert(QStringLiteral("Ts_modif"), QStringLiteral("/Date(2000)/"));
    return row;
}

// The guest opened in the guest form with a double-click in the guest tree.
void OpenGuestInForm(TPlannerSession& s, const QString& name) {
    QTreeView* tree = s.Form().GuestWindows()->GuestTreeForm()->GuestTreeviewFrame()->Tree();
    const QModelIndexList rows = tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole, name, 1,
                                                      Qt::MatchContains | Qt::MatchRecursive);
    ASSERT_EQ(rows.size(), 1) << "the guest tree does not show " << name.toStdString();
    tree->scrollTo(rows.first());
    const QPoint at = tree->visualRect(rows.first()).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    TPlannerSession::Settle();
}

// The guest form with its page of that caption in front.
QWidget* GuestFormPage(TPlannerSession& s, const QString& caption) {
    QWidget* form = s.Form().GuestWindows()->GuestForm();
    for (QTabBar* bar : form->findChildren<QTabBar*>())
        for (int t = 0; t < bar->count(); ++t)
            if (bar->isVisible() && bar->tabText(t).remove(u'&') == caption)
                QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(t).center());
    return form;
}

// The guest's city typed into the guest form and applied.
void ApplyCity(TPlannerSession& s, const QString& first, const QString& city) {
    ASSERT_NO_FATAL_FAILURE(OpenGuestInForm(s, first));
    auto* field = TPlannerSession::FieldByLabel<QLineEdit>(GuestFormPage(s, QStringLiteral("Contact")), QStringLiteral("City"));
    ASSERT_NE(field, nullptr);
    TPlannerSession::Type(field, city);
    TPlannerSession::Click(s.Form().GuestWindows()->GuestForm(), QStringLiteral("Apply"));
    TPlannerSession::Settle();
}

// The text a field of a form shows.
QString ShownText(QWidget* field) {
    if (auto* combo = qobject_cast<QComboBox*>(field)) return combo->currentText();
    if (auto* edit = qobject_cast<QLineEdit*>(field)) return edit->text();
    return QStringLiteral("<%1>").arg(QString::fromLatin1(field->metaObject()->className()));
}

// The deletions the server got since the request of that number, alone or in a batch.
QStringList DeletionsSince(const test::TODataTestServer& server, qsizetype since) {
    QStringList deleted;
    const QJsonArray log = server.RequestLog();
    const auto take = [&deleted](const QJsonValue& request) {
        if (request[QStringLiteral("method")].toString() == QLatin1String("DELETE"))
            deleted << QUrl::fromPercentEncoding(request[QStringLiteral("path")].toString().toUtf8());
    };
    for (qsizetype i = since; i < log.size(); ++i) {
        take(log[i]);
        for (const QJsonValue& part : log[i][QStringLiteral("parts")].toArray()) take(part);
    }
    return deleted;
}

// This program's writes (PUT, POST, DELETE) on resources that begin so since the request of
// that number, alone or in a batch.
QStringList WritesSince(const test::TODataTestServer& server, qsizetype since, const QString& resource) {
    QStringList written;
    const QJsonArray log = server.RequestLog();
    const auto take = [&](const QJsonValue& request) {
        const QString method = request[QStringLiteral("method")].toString();
        const QString path = QUrl::fromPercentEncoding(request[QStringLiteral("path")].toString().toUtf8());
        if (method != QLatin1String("GET") && path.section(u'/', -1).startsWith(resource)) written << method + u' ' + path;
    };
    for (qsizetype i = since; i < log.size(); ++i) {
        if (log[i][QStringLiteral("sessid")].toString() == QLatin1String("other")) continue;
        take(log[i]);
        for (const QJsonValue& part : log[i][QStringLiteral("parts")].toArray()) take(part);
    }
    return written;
}

class ServerLocalCopy : public ::testing::Test {
protected:
    explicit ServerLocalCopy(const QStringList& serverargs = {}) : FServer(test::SourceDir(), serverargs) {}
    void UploadKeepsWhatTheCopyHolds();
    void SetUp() override {
        ASSERT_TRUE(FServer.Running());
        FServer.Seed(QStringLiteral("Events"), {CopyStamped({{QStringLiteral("Event_ID"), GUIDToText36(FEvent)},
                                                             {QStringLiteral("EVENTNAME"), QStringLiteral("Gala")},
                                                             {QStringLiteral("EVT_TITLE"), QStringLiteral("Gala")}})});
        FServer.Seed(QStringLiteral("Guestgroups"), {CopyStamped({{QStringLiteral("FK_event_ID"), GUIDToText36(FEvent)},
                                                                  {QStringLiteral("Guestgroup_ID"), GUIDToText36(FFamily)},
                                                                  {QStringLiteral("GROUPNAME"), QStringLiteral("Family")}}),
                                                     CopyStamped({{QStringLiteral("FK_event_ID"), GUIDToText36(FEvent)},
                                                                  {QStringLiteral("Guestgroup_ID"), GUIDToText36(FFriends)},
                                                                  {QStringLiteral("GROUPNAME"), QStringLiteral("Friends")}})});
        QJsonArray guests;
        for (const auto& [first, person] : {std::pair{"Anna", FAnna}, std::pair{"Bert", FBert}, std::pair{"Carla", FCarla}}) {
            QJsonObject guest{{QStringLiteral("FK_event_ID"), GUIDToText36(FEvent)},
                              {QStringLiteral("Person_ID"), GUIDToText36(person)},
                              {QStringLiteral("FK_person_ID"), GUIDToText36(person)},
                              {QStringLiteral("FK_guestgroup_ID"), person == FCarla ? QJsonValue() : QJsonValue(GUIDToText36(FFamily))},
                              {QStringLiteral("FIRSTNAME"), QLatin1String(first)},
                              {QStringLiteral("SURNAME"), QStringLiteral("Meier")},
                              {QStringLiteral("CITY"), QStringLiteral("Bonn")}};
            // The guest's link texts as this program writes them, for a server that keeps them
            // (one that does not declare them drops them).
            const auto link = [](const QUuid& other, int pref) { return GUIDToText36(other) + QStringLiteral(":L") + QString::number(pref); };
            if (person == FAnna)
                guest = Merged(guest, {{QStringLiteral("GUESTLINKS"), link(FBert, 5)},
                                       {QStringLiteral("ESCORTLINK"), link(FCarla, 5)},
                                       {QStringLiteral("ESCORT"), GUIDToText36(FCarla)}});
            else if (person == FBert)
                guest.insert(QStringLiteral("GUESTLINKS"), link(FAnna, 3));
            else
                guest = Merged(guest, {{QStringLiteral("ESCORTLINK"), link(FAnna, 5)}, {QStringLiteral("ESCORT"), GUIDToText36(FAnna)}});
            guests.append(CopyStamped(guest));
        }
        FServer.Seed(QStringLiteral("Guests"), guests);
        // Anna likes to sit with Bert, Bert a little less with her; Carla is Anna's escort.
        QJsonArray relations;
        for (const auto& [guest, other, type, pref] :
             {std::tuple{FAnna, FBert, "LINK0", 5}, std::tuple{FBert, FAnna, "LINK0", 3},
              std::tuple{FAnna, FCarla, "ESCORT0", 5}, std::tuple{FCarla, FAnna, "ESCORT0", 5}})
            relations.append(CopyStamped({{QStringLiteral("FK_event_ID"), GUIDToText36(FEvent)},
                                          {QStringLiteral("FK_guest_ID"), GUIDToText36(guest)},
                                          {QStringLiteral("FK_linkedguest_ID"), GUIDToText36(other)},
                                          {QStringLiteral("TYPE"), QLatin1String(type)},
                                          {QStringLiteral("PREF"), pref}}));
        FServer.Seed(QStringLiteral("Guestrelations"), relations);
        // Another user's face and the role "Sommeliers" with it.
        FServer.Seed(QStringLiteral("Images"), {CopyStamped({{QStringLiteral("FK_event_ID"), GUIDToText36(FEvent)},
                                                             {QStringLiteral("Image_ID"), GUIDToText36(FFace)},
                                                             {QStringLiteral("Img_type"), 2},
                                                             {QStringLiteral("Img_name"), QStringLiteral("Sommelier")},
                                                             {QStringLiteral("Img_filename"), QStringLiteral("FACE_F_2231")},
                                                             {QStringLiteral("Usage_guest"), true}})});
        FServer.Seed(QStringLiteral("Roles"),
                     {CopyStamped({{QStringLiteral("FK_event_ID"), GUIDToText36(FEvent)}, {QStringLiteral("Role_ID"), 0},
                                   {QStringLiteral("Rolename"), QStringLiteral("All guests")},
                                   {QStringLiteral("Rolelitid"), QStringLiteral("ROLE_ALL")},
                                   {QStringLiteral("Member_roles"), QStringLiteral("300")}}),
                      CopyStamped({{QStringLiteral("FK_event_ID"), GUIDToText36(FEvent)}, {QStringLiteral("Role_ID"), 300},
                                   {QStringLiteral("Rolename"), QStringLiteral("Sommeliers")},
                                   {QStringLiteral("FK_image_ID"), GUIDToText36(FFace)}})});
    }

    // The room "Hall" with one round table of four and an info label on it (a label read from
    // a plan gets a key of its own each time), Anna on its first seat with a ticket. Made once a
    // program runs: its table library gives the seats their size.
    void SeedRoom() {
        TQV_Group plan(FHall, nullptr, TGPRect{0, 0, 800, 600});
        std::unique_ptr<TQV_Table> table = TableFactory->CreateRoundTable(4, 0, QStringLiteral("rctable2"), false);
        table->MoveAbsolute(100, 100);
        TQV_LabelObject::CreateDefault(table.get());
        FSeat = table->GetSeat(0)->EGUID();
        plan.AddChild(table.release());
        QBuffer buf;
        buf.open(QIODevice::WriteOnly);
        plan.WriteXML(buf);
        FServer.Seed(QStringLiteral("EventRoomlayouts"),
                     {CopyStamped({{QStringLiteral("FK_event_ID"), GUIDToText36(FEvent)},
                                   {QStringLiteral("FK_location_ID"), QStringLiteral("00000000-0000-0000-0000-000000000000")},
                                   {QStringLiteral("FK_roomlayout_ID"), GUIDToText36(FHall)},
                                   {QStringLiteral("Layout_name"), QStringLiteral("Hall")},
                                   {QStringLiteral("Layout_data"), QString::fromUtf8(buf.data()).remove(u'\r')}})});
        FServer.Seed(QStringLiteral("Seatings"), {CopyStamped({{QStringLiteral("FK_event_ID"), GUIDToText36(FEvent)},
                                                               {QStringLiteral("FK_seat_ID"), GUIDToText36(FSeat)},
                                                               {QStringLiteral("FK_person_ID"), GUIDToText36(FAnna)}})});
        FServer.Seed(QStringLiteral("Tickets"), {CopyStamped({{QStringLiteral("FK_event_ID"), GUIDToText36(FEvent)},
                                                              {QStringLiteral("FK_person_ID"), GUIDToText36(FAnna)},
                                                              {QStringLiteral("Ticket_number"), 17}})});
    }

    // The relations the server holds as "<guest>><linked guest>:<type>:<preference>".
    QStringList StoredRelations() const {
        QStringList out;
        for (const QJsonValue& v : FServer.Dump(QStringLiteral("Guestrelations")))
            out << QStringLiteral("%1>%2:%3:%4")
                       .arg(Name(v[QStringLiteral("FK_guest_ID")].toString()), Name(v[QStringLiteral("FK_linkedguest_ID")].toString()),
                            v[QStringLiteral("TYPE")].toString())
                       .arg(v[QStringLiteral("PREF")].toInt());
        out.sort();
        return out;
    }
    // The same of the relations the window holds.
    QStringList WindowRelations(TPlannerSession& s) const {
        QStringList out;
        TGuestRelationList* relations = s.Form().Hub()->EventData()->GuestRelationList();
        for (IQV_RESTObject* obj : relations->GetEntryList()) {
            const auto* r = dynamic_cast<TGuestRelation*>(obj);
            out << QStringLiteral("%1>%2:%3:%4").arg(Name(r->guestID1), Name(r->guestID2), r->reltype).arg(int(r->relpref));
        }
        out.sort();
        return out;
    }
    QString Name(const QUuid& guid) const { return Name(GUIDToText36(guid)); }
    QString Name(const QString& key) const {
        const QHash<QString, QString> names{{GUIDToText36(FAnna), QStringLiteral("Anna")},
                                            {GUIDToText36(FBert), QStringLiteral("Bert")},
                                            {GUIDToText36(FCarla), QStringLiteral("Carla")}};
        return names.value(key, key);
    }
    QStringList Deletions(qsizetype since) const { return DeletionsSince(FServer, since); }
    QStringList Writes(qsizetype since, const QString& resource) const { return WritesSince(FServer, since, resource); }
    QString StoredGuest(const QUuid& person, const QString& field) const {
        for (const QJsonValue& v : FServer.Dump(QStringLiteral("Guests")))
            if (v[QStringLiteral("Person_ID")].toString() == GUIDToText36(person)) return v[field].toString();
        return QStringLiteral("<no guest>");
    }
    // The role of the id as the server stores it.
    QJsonObject StoredRole(int id) const {
        for (const QJsonValue& v : FServer.Dump(QStringLiteral("Roles")))
            if (v[QStringLiteral("Role_ID")].toInt(-1) == id) return v.toObject();
        return {};
    }
    QStringList StoredImages() const {
        QStringList out;
        for (const QJsonValue& v : FServer.Dump(QStringLiteral("Images"))) out << v[QStringLiteral("Image_ID")].toString();
        return out;
    }
    // The first table of the first room moved with the mouse in the Room Design, which is
    // left again.
    static void MoveFirstTable(TPlannerSession& s) {
        ASSERT_TRUE(s.Menu({"View", "Room Design"}));
        TQV_Group* room = s.Form().Hub()->EventData()->RoomList()->GetRoomGroup(0);
        TTableView* page = nullptr;
        for (TTableView* p : s.Form().RoomPanes()->TableViews())
            if (p->Room() == room) page = p;
        ASSERT_NE(page, nullptr);
        s.Form().PageControl()->setCurrentWidget(page);
        TPlannerSession::Settle();
        TQV_Object* table = room->GetChild(0);
        const TPoint before = table->GetTopLeft();
        const TGPRect r = table->GetObjectWorldRect();
        page->View()->ScrollIntoView(table);
        TPlannerSession::Settle();
        const TPoint p = page->View()->ViewToScreen(TPoint{r.X + r.Width / 2, r.Y + r.Height / 2});
        const QPoint from(p.X, p.Y);
        QTest::mousePress(page->View(), Qt::LeftButton, {}, from);
        QTest::mouseMove(page->View(), from + QPoint(30, 0));
        QTest::mouseMove(page->View(), from + QPoint(60, 0));
        QTest::mouseRelease(page->View(), Qt::LeftButton, {}, from + QPoint(60, 0));
        TPlannerSession::Settle();
        ASSERT_NE(table->GetTopLeft(), before) << "the table did not move";
        ASSERT_TRUE(s.Menu({"View", "Guest Mode"}));
    }
    // The guest's group chosen in the guest form and applied.
    static void ApplyGroup(TPlannerSession& s, const QString& first, const QString& group) {
        ASSERT_NO_FATAL_FAILURE(OpenGuestInForm(s, first));
        auto* field = TPlannerSession::FieldByLabel<QComboBox>(GuestFormPage(s, QStringLiteral("At the event")), QStringLiteral("Group"));
        ASSERT_NE(field, nullptr);
        ASSERT_TRUE(TPlannerSession::Choose(field, group));
        TPlannerSession::Click(s.Form().GuestWindows()->GuestForm(), QStringLiteral("Apply"));
        TPlannerSession::Settle();
    }
    // What the server and the window hold after an upload that kept everything. The event, unchanged, was not written.
    void ExpectAllKept(TPlannerSession& s, qsizetype since) const {
        EXPECT_TRUE(Writes(since, QStringLiteral("Events(")).isEmpty()) << Writes(since, QStringLiteral("Events(")).join(u'\n').toStdString();
        EXPECT_EQ(StoredRelations(), FSeeded);
        EXPECT_EQ(WindowRelations(s), FSeeded);
        EXPECT_TRUE(Deletions(since).isEmpty()) << Deletions(since).join(u'\n').toStdString();
        EXPECT_TRUE(StoredImages().contains(GUIDToText36(FFace))) << StoredImages().join(u' ').toStdString();
        EXPECT_EQ(StoredRole(300).value(QStringLiteral("FK_image_ID")).toString(), GUIDToText36(FFace));
        const TQV_Role* role = s.Form().Hub()->RoleConfig()->RoleList()->FindRoleByID(300);
        const TQV_RoleImage* face = s.Form().Hub()->RoleConfig()->RoleImageList()->GetImageByGUID(FFace);
        ASSERT_TRUE(role && face);
        EXPECT_EQ(role->GetImageIndex(), face->ImageIndex());
        // The group, the room, the seat and the ticket.
        EXPECT_EQ(FServer.Dump(QStringLiteral("Guestgroups")).size(), 2);
        EXPECT_EQ(StoredGuest(FAnna, QStringLiteral("FK_guestgroup_ID")), GUIDToText36(FFamily));
        EXPECT_EQ(FServer.Dump(QStringLiteral("EventRoomlayouts")).size(), 1);
        const QJsonObject seatings = FServer.Dump(QStringLiteral("Seatings"));
        ASSERT_EQ(seatings.size(), 1);
        EXPECT_EQ(seatings.begin()->toObject().value(QStringLiteral("FK_person_ID")).toString(), GUIDToText36(FAnna));
        const QJsonObject tickets = FServer.Dump(QStringLiteral("Tickets"));
        ASSERT_EQ(tickets.size(), 1);
        EXPECT_EQ(tickets.begin()->toObject().value(QStringLiteral("Ticket_number")).toInt(), 17);
        TQV_Event* event = s.Form().Hub()->EventData();
        const TQV_Guest* anna = event->GetGuest(FAnna);
        ASSERT_NE(anna, nullptr);
        ASSERT_NE(anna->GetSeat(), nullptr);
        EXPECT_EQ(anna->GetSeat()->EGUID(), FSeat);
        ASSERT_NE(anna->Group(), nullptr);
        EXPECT_EQ(anna->Group()->EGUID(), FFamily);
        EXPECT_EQ(event->Ticketing()->GetTicketNumber(anna), 17);
    }

    test::TODataTestServer FServer;
    const test::TServerProgramDir FProgram{FServer.URL()};
    QUuid FEvent = QUuid::createUuid();
    QUuid FAnna = QUuid::createUuid();
    QUuid FBert = QUuid::createUuid();
    QUuid FCarla = QUuid::createUuid();
    QUuid FFace = QUuid::createUuid();
    QUuid FFamily = QUuid::createUuid();
    QUuid FFriends = QUuid::createUuid();
    QUuid FHall = QUuid::createUuid();
    QUuid FSeat;
    const QStringList FSeeded{QStringLiteral("Anna>Bert:LINK0:5"), QStringLiteral("Anna>Carla:ESCORT0:5"),
                              QStringLiteral("Bert>Anna:LINK0:3"), QStringLiteral("Carla>Anna:ESCORT0:5")};
};

// A server that keeps the guests' link texts with the guests, as far as they are its guest
// record's fields.
class ServerLocalCopyLinkTexts : public ServerLocalCopy {
protected:
    ServerLocalCopyLinkTexts()
        : ServerLocalCopy({QStringLiteral("--declare"), QStringLiteral("Guest:GUESTLINKS,ESCORTLINKS,ESCORTLINK,ESCORT")}) {}
};

// The server event saved as a local file, one guest changed, meanwhile another user's program,
// which keeps no link texts, writes another guest, then File > Upload to Server: the change goes
// up; the relations, the role and its picture the copy holds stay on the server and in the
// window, and nothing is deleted there. The same once more from the file opened again in the
// next session (its rooms keep their server addresses).
void ServerLocalCopy::UploadKeepsWhatTheCopyHolds() {
    ASSERT_EQ(StoredRelations(), FSeeded);
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("gala copy.qve"));
    {
        TPlannerSession s(QString(), QSize(1280, 860), FProgram.Path());
        SeedRoom();
        s.LetPass(QStringLiteral("ServerWaitForm"));
        ASSERT_TRUE(s.Menu({"File", "Load from Server"}));
        ASSERT_EQ(s.Form().Hub()->EventData()->EEventID(), FEvent);
        ASSERT_EQ(WindowRelations(s), FSeeded);
        ASSERT_TRUE(s.Menu({"View", "Guests"}));
        s.OnFileDialog(copy);
        ASSERT_TRUE(s.Menu({"File", "Save Event As..."}));
        ASSERT_TRUE(QFileInfo::exists(copy));

        ASSERT_NO_FATAL_FAILURE(ApplyCity(s, QStringLiteral("Bert"), QStringLiteral("Berlin")));
        ASSERT_EQ(FServer.OtherUserWrites("PUT", QStringLiteral("Guests(FK_event_ID=%1,Person_ID=%2)")
                                                     .arg(GUIDToODataLiteral(FEvent), GUIDToODataLiteral(FAnna)),
                                          {{QStringLiteral("NOTES"), QStringLiteral("vegan")},
                                           {QStringLiteral("GUESTLINKS"), QJsonValue::Null},
                                           {QStringLiteral("ESCORTLINK"), QJsonValue::Null},
                                           {QStringLiteral("ESCORT"), QJsonValue::Null}}),
                  204);
        const qsizetype before = FServer.RequestLog().size();
        ASSERT_TRUE(s.Menu({"File", "Upload to Server"}));
        EXPECT_EQ(StoredGuest(FBert, QStringLiteral("CITY")), QStringLiteral("Berlin"));
        EXPECT_EQ(StoredGuest(FAnna, QStringLiteral("NOTES")), QStringLiteral("vegan"));
        ASSERT_NO_FATAL_FAILURE(ExpectAllKept(s, before));
        EXPECT_TRUE(s.UnexpectedDialogs().isEmpty()) << s.UnexpectedDialogs().join(u'\n').toStdString();
    }

    // The next session opens the copy (written before the changes above), and the planner
    // changes Carla's city and moves Bert from Family to Friends, while the other user's
    // program writes Carla's city too and takes Bert out of Family. The upload asks only
    // about what both changed, naming each field and group as the guest form does: the planner
    // keeps the city typed now and takes the other user's choice of no group. What only the other users changed
    // (Anna's notes, Bert's city of the first session) is taken without a question, and the
    // event, unchanged, is not written. A guest the other user made meanwhile stays.
    TPlannerSession s(QString(), QSize(1280, 860), FProgram.Path());
    s.OnFileDialog(copy);
    ASSERT_TRUE(s.Menu({"File", "Open Event..."}));
    ASSERT_EQ(s.Form().Hub()->EventData()->EEventID(), FEvent);
    ASSERT_EQ(WindowRelations(s), FSeeded);
    ASSERT_TRUE(s.Menu({"View", "Guests"}));
    ASSERT_NO_FATAL_FAILURE(ApplyCity(s, QStringLiteral("Carla"), QStringLiteral("Köln")));
    ASSERT_NO_FATAL_FAILURE(ApplyGroup(s, QStringLiteral("Bert"), QStringLiteral("Friends")));
    for (const auto& [person, member, value] : {std::tuple{FCarla, "CITY", QStringLiteral("Bremen")},
                                                std::tuple{FBert, "FK_guestgroup_ID", QString()}})
        ASSERT_EQ(FServer.OtherUserWrites("PUT", QStringLiteral("Guests(FK_event_ID=%1,Person_ID=%2)")
                                                     .arg(GUIDToODataLiteral(FEvent), GUIDToODataLiteral(person)),
                                          {{QLatin1String(member), value}}),
                  204);
    // The other user's program makes a guest, which the copy never had.
    const QUuid dora = QUuid::createUuid();
    ASSERT_EQ(FServer.OtherUserWrites("POST", QStringLiteral("Guests"),
                                      {{QStringLiteral("FK_event_ID"), GUIDToText36(FEvent)},
                                       {QStringLiteral("Person_ID"), GUIDToText36(dora)},
                                       {QStringLiteral("FIRSTNAME"), QStringLiteral("Dora")}}),
              201);
    const qsizetype before = FServer.RequestLog().size();
    QStringList asked;
    for (int i = 0; i < 2; ++i)
        s.OnDialog(QStringLiteral("MessageForm"), [&asked](QWidget* d) {
            auto* label = d->findChild<QLabel*>(QStringLiteral("Message"));
            asked << (label ? label->text().section(u'\n', 0, 2) : QString());
            TPlannerSession::Click(d, asked.last().startsWith(QLatin1String("Carla")) ? QStringLiteral("Yes") : QStringLiteral("No"));
        });
    s.LetPass(QStringLiteral("ServerWaitForm"));
    ASSERT_TRUE(s.Menu({"File", "Upload to Server"}));
    asked.sort();
    EXPECT_EQ(asked, (QStringList{QStringLiteral("Bert Meier: the field Group was changed here and by another user.\n"
                                                 "Your value: Friends\nThe other user's value: <no group>"),
                                  QStringLiteral("Carla Meier: the field City was changed here and by another user.\n"
                                                 "Your value: Köln\nThe other user's value: Bremen")}));
    EXPECT_EQ(StoredGuest(FCarla, QStringLiteral("CITY")), QStringLiteral("Köln"));
    EXPECT_EQ(StoredGuest(FBert, QStringLiteral("CITY")), QStringLiteral("Berlin"));
    EXPECT_EQ(StoredGuest(FBert, QStringLiteral("FK_guestgroup_ID")), QString());
    EXPECT_EQ(StoredGuest(FAnna, QStringLiteral("NOTES")), QStringLiteral("vegan"));
    EXPECT_EQ(StoredGuest(dora, QStringLiteral("FIRSTNAME")), QStringLiteral("Dora")) << "the other user's new guest was deleted";
    ASSERT_NO_FATAL_FAILURE(ExpectAllKept(s, before));
    EXPECT_TRUE(s.UnexpectedDialogs().isEmpty()) << s.UnexpectedDialogs().join(u'\n').toStdString();
}

TEST_F(ServerLocalCopy, AnUploadOfALocalCopyKeepsWhatItHolds) {
    UploadKeepsWhatTheCopyHolds();
}

// The link texts the server keeps with a guest are not the guest's relations: older or empty,
// they neither remove a relation the copy holds nor ask about themselves.
TEST_F(ServerLocalCopyLinkTexts, AnUploadOfALocalCopyKeepsWhatItHolds) {
    UploadKeepsWhatTheCopyHolds();
}

// The guest form names a guest's escort, on a local event and on a server event, after an import
// that added the escort; what is stored stays the escort's key, and applying another field of
// the form keeps the escort.
TEST_F(ServerLocalCopy, TheGuestFormNamesTheEscort) {
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("guests.csv"));
    {
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("First name;Surname;# of Escorts\r\nJan;Weiss;1\r\n");
    }
    for (const bool server : {false, true}) {
        SCOPED_TRACE(server ? "server event" : "local event");
        TPlannerSession s(QString(), QSize(1280, 860), server ? FProgram.Path() : QString());
        if (server) {
            s.LetPass(QStringLiteral("ServerWaitForm"));
            ASSERT_TRUE(s.Menu({"File", "Load from Server"}));
        }
        ASSERT_TRUE(s.Menu({"View", "Guests"}));
        s.OnFileDialog(csv);
        s.OnDialog(QStringLiteral("FormDataImport"), [](QWidget* d) {
            TPlannerSession::ImportSemicolonsWithHeadings(d);
            TPlannerSession::MapImportColumn(d, 2, QStringLiteral("# of Escorts"));
            TPlannerSession::Tick(d, QStringLiteral("Add escorts from the escort columns"));
            TPlannerSession::Click(d, QStringLiteral("Import guests"));
        });
        s.OnMessage(QStringLiteral("OK"));
        ASSERT_TRUE(s.Menu({"File", "Import Guests", "From a File (CSV, Excel)..."}));
        TQV_Event* event = s.Form().Hub()->EventData();
        TQV_Guest* jan = nullptr;
        for (qint32 i = 0; i < event->GuestList()->Count(); ++i)
            if (event->GuestList()->GetGuest(i)->GuestName() == QLatin1String("Jan Weiss")) jan = event->GuestList()->GetGuest(i);
        ASSERT_NE(jan, nullptr);
        TQV_Guest* escort = jan->Escort();
        ASSERT_NE(escort, nullptr);
        // The escort as the picker names him (with his city).
        QList<TQV_Guest*> guests;
        event->GuestList()->GetGuests(guests);
        guests.removeAll(jan);
        const QString escortCaption = GuestPickerCaptions(guests).value(escort);
        ASSERT_TRUE(escortCaption.startsWith(escort->GuestName2())) << escortCaption.toStdString();

        ASSERT_NO_FATAL_FAILURE(OpenGuestInForm(s, QStringLiteral("Jan")));
        QWidget* page = GuestFormPage(s, QStringLiteral("At the event"));
        QWidget* field = TPlannerSession::FieldByLabel(page, QStringLiteral("Escort"));
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(ShownText(field), escortCaption);
        EXPECT_EQ(jan->GetEDataset()->GetField(QStringLiteral("ESCORT")), escort->EKey());
        if (server) TPlannerSession::Picture(s.Form().GuestWindows()->GuestForm(), QStringLiteral("guest_form_escort_name.png"));

        // Another field applied: the escort stays Jan's, stored under its key. (This server
        // keeps no drinks: the program says so.)
        auto* drink = TPlannerSession::FieldByLabel<QComboBox>(page, QStringLiteral("Drinks"));
        ASSERT_NE(drink, nullptr);
        ASSERT_TRUE(TPlannerSession::ChooseIndex(drink, drink->count() - 1));
        if (server) s.OnMessage(QStringLiteral("OK"));
        TPlannerSession::Click(s.Form().GuestWindows()->GuestForm(), QStringLiteral("Apply"));
        ASSERT_TRUE(s.AllDialogsAnswered());
        TPlannerSession::Settle();
        EXPECT_EQ(jan->Escort(), escort);
        EXPECT_EQ(jan->GetEDataset()->GetField(QStringLiteral("ESCORT")), escort->EKey());
        EXPECT_EQ(ShownText(field), escortCaption);
        EXPECT_TRUE(s.UnexpectedDialogs().isEmpty()) << s.UnexpectedDialogs().join(u'\n').toStdString();
    }
}

// A server that keeps more of a guest and a group than this program needs, each in its own
// spelling: a guest's picture as the zero key where it has none, the group id of a guest
// (which this program works out from the guest's group) empty, no picture and no colours of a
// group, a room's plan without its name and without the copies of its key, and the root role's
// picture as the zero key in a member it declares as text.
class ServerLocalCopySpellings : public ServerLocalCopy {
protected:
    ServerLocalCopySpellings()
        : ServerLocalCopy({QStringLiteral("--declare"),
                           QStringLiteral("Guest:IMAGE=Edm.Guid,GROUPID;"
                                          "Guestgroup:GROUPID,IMAGE=Edm.Guid,FK_image_ID=Edm.Guid,Groupcolor,Groupentrycolor;"
                                          "Role:IMAGE")}) {}
    void SetUp() override {
        ServerLocalCopy::SetUp();
        QJsonArray guests;
        for (const QJsonValue& v : FServer.Dump(QStringLiteral("Guests")))
            guests.append(Merged(v.toObject(), {{QStringLiteral("IMAGE"), QStringLiteral("00000000-0000-0000-0000-000000000000")},
                                                {QStringLiteral("GROUPID"), QString()}}));
        FServer.Seed(QStringLiteral("Guests"), guests);
        FServer.Seed(QStringLiteral("Guestgroups"), {CopyStamped({{QStringLiteral("FK_event_ID"), GUIDToText36(FEvent)},
                                                                  {QStringLiteral("Guestgroup_ID"), GUIDToText36(FFamily)},
                                                                  {QStringLiteral("GROUPID"), QStringLiteral("family")},
                                                                  {QStringLiteral("GROUPNAME"), QStringLiteral("Family")}})});
        // The role of all guests as the program that stored it describes it.
        FServer.Seed(QStringLiteral("Roles"), {CopyStamped({{QStringLiteral("FK_event_ID"), GUIDToText36(FEvent)},
                                                            {QStringLiteral("Role_ID"), 0},
                                                            {QStringLiteral("Rolename"), QStringLiteral("All guests")},
                                                            {QStringLiteral("Rolelitid"), QStringLiteral("ROLE_ALL")},
                                                            {QStringLiteral("Roleinfo"), QStringLiteral("Everybody invited to the event.")},
                                                            {QStringLiteral("IMAGE"), QStringLiteral("00000000-0000-0000-0000-000000000000")},
                                                            {QStringLiteral("Member_roles"), QStringLiteral("300")}})});
    }
};

// The server event with its guests, their group and roles and the room is saved as a local
// file; the next session opens the file and uploads it unchanged: nothing is asked, nothing
// changes on the server. Another user then adds a table to the room; the file opened and
// uploaded again takes it, and, with a table of its own moved, keeps both changes unasked.
TEST_F(ServerLocalCopySpellings, AnUnchangedCopyAsksNothingAndARoomChangedOnBothSidesKeepsBoth) {
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("gala copy.qve"));
    {
        TPlannerSession s(QString(), QSize(1280, 860), FProgram.Path());
        SeedRoom();
        s.LetPass(QStringLiteral("ServerWaitForm"));
        ASSERT_TRUE(s.Menu({"File", "Load from Server"}));
        s.OnFileDialog(copy);
        ASSERT_TRUE(s.Menu({"File", "Save Event As..."}));
        ASSERT_TRUE(s.Menu({"File", "Exit"}));
    }
    TPlannerSession s(QString(), QSize(1280, 860), FProgram.Path());
    s.LetPass(QStringLiteral("ServerWaitForm"));
    s.OnFileDialog(copy);
    ASSERT_TRUE(s.Menu({"File", "Open Event..."}));
    const qsizetype before = FServer.RequestLog().size();
    ASSERT_TRUE(s.Menu({"File", "Upload to Server"}));
    EXPECT_TRUE(s.UnexpectedDialogs().isEmpty()) << s.UnexpectedDialogs().join(u'\n').toStdString();
    ASSERT_NO_FATAL_FAILURE(ExpectAllKept(s, before));

    // Another user adds a table of six to Hall.
    const QJsonObject rooms = FServer.Dump(QStringLiteral("EventRoomlayouts"));
    ASSERT_EQ(rooms.size(), 1);
    QString error;
    std::unique_ptr<TQV_Group> plan =
        ParseRoomGroupXML(rooms.begin()->toObject().value(QStringLiteral("Layout_data")).toString().toUtf8(), error, FHall);
    ASSERT_TRUE(plan) << error.toStdString();
    std::unique_ptr<TQV_Table> table = TableFactory->CreateRoundTable(6, 0, QStringLiteral("rctable2"), false);
    table->MoveAbsolute(500, 100);
    plan->AddChild(table.release());
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    plan->WriteXML(buf);
    ASSERT_EQ(FServer.OtherUserWrites("PUT", QStringLiteral("EventRoomlayouts(%1)").arg(rooms.begin().key()),
                                      {{QStringLiteral("Layout_data"), QString::fromUtf8(buf.data())}}),
              204);

    // The copy opened again keeps the plan it was made from: the upload takes the other user's
    // plan without a question.
    s.OnFileDialog(copy);
    ASSERT_TRUE(s.Menu({"File", "Open Event..."}));
    ASSERT_TRUE(s.Menu({"File", "Upload to Server"}));
    EXPECT_TRUE(s.UnexpectedDialogs().isEmpty()) << s.UnexpectedDialogs().join(u'\n').toStdString();
    EXPECT_EQ(s.Form().Hub()->EventData()->RoomList()->GetRoomGroup(0)->GetChildCount(), 2) << "the other user's plan was not taken";

    // Opened once more, the planner moves Hall's table in the Room Design: the upload keeps the
    // moved table and the other user's new one, without a question.
    s.OnFileDialog(copy);
    ASSERT_TRUE(s.Menu({"File", "Open Event..."}));
    ASSERT_NO_FATAL_FAILURE(MoveFirstTable(s));
    const TQV_Object* first = s.Form().Hub()->EventData()->RoomList()->GetRoomGroup(0)->GetChild(0);
    const QUuid movedTable = first->EGUID();
    const TPoint movedTo = first->GetTopLeft();
    ASSERT_TRUE(s.Menu({"File", "Upload to Server"}));
    EXPECT_TRUE(s.UnexpectedDialogs().isEmpty()) << s.UnexpectedDialogs().join(u'\n').toStdString();
    TQV_Group* hall = s.Form().Hub()->EventData()->RoomList()->GetRoomGroup(0);
    ASSERT_NE(hall, nullptr);
    EXPECT_EQ(hall->GetChildCount(), 2) << "the other user's table was not taken";
    const QString stored = FServer.Dump(QStringLiteral("EventRoomlayouts")).begin()->toObject().value(QStringLiteral("Layout_data")).toString();
    std::unique_ptr<TQV_Group> kept = ParseRoomGroupXML(stored.toUtf8(), error, FHall);
    ASSERT_TRUE(kept) << error.toStdString();
    ASSERT_EQ(kept->GetChildCount(), 2) << "the server lost a table";
    for (qint32 i = 0; i < kept->GetChildCount(); ++i) {
        if (kept->GetChild(i)->EGUID() == movedTable) {
            EXPECT_EQ(kept->GetChild(i)->GetTopLeft(), movedTo) << "the move was lost";
        }
    }
}

// A local copy of the gala (its guests, the group, the room Hall, no relation, seating, ticket
// or report) uploaded while another planner works on the server: the upload deletes only what
// the copy held and no longer holds.
class ServerCopyUploads : public test::TServerEventFixture {
protected:
    ServerCopyUploads() = default;
    explicit ServerCopyUploads(const QStringList& serverargs) : TServerEventFixture(serverargs) {}
    // The gala with Hall loaded from the server and saved as a local copy, which stays open.
    void LoadAndSaveCopy() {
        FServer.Seed(QStringLiteral("EventRoomlayouts"), {RoomRow(FHall, QStringLiteral("Hall"), 4, &FSeats)});
        ASSERT_NO_FATAL_FAILURE(OpenEvent());
        S->OnFileDialog(Copy());
        ASSERT_TRUE(S->Menu({"File", "Save Event As..."}));
        ASSERT_TRUE(QFileInfo::exists(Copy()));
        ASSERT_TRUE(S->Menu({"View", "Guests"}));
    }
    QString Copy() const { return FDir.filePath(QStringLiteral("gala copy.qve")); }
    void OpenCopy() {
        S->OnFileDialog(Copy());
        ASSERT_TRUE(S->Menu({"File", "Open Event..."}));
        ASSERT_EQ(Event()->EEventID(), FEvent);
    }
    // The other planner's program adds a row.
    void OtherAdds(const QString& set, const QJsonObject& row) const {
        ASSERT_EQ(FServer.OtherUserWrites("POST", set, row), 201) << set.toStdString();
    }
    qsizetype Stored(const QString& set) const { return FServer.Dump(set).size(); }
    // The report "Door list" of that key as a program stores it.
    QJsonObject DoorList(const QString& report) const {
        return {{QStringLiteral("FK_event_ID"), GUIDToText36(FEvent)},
                {QStringLiteral("Report_ID"), report},
                {QStringLiteral("Report_name"), QStringLiteral("Door list")},
                {QStringLiteral("Reporttemplate"), QStringLiteral("process_report.xml")},
                {QStringLiteral("Report_data"), QStringLiteral("<report guid=\"%1\" description=\"Door list\">\n<report-data>\n"
                                                               "<RPT_NAME>Door list</RPT_NAME>\n<RPT_TYPE>RPT_TYPE_GUESTS</RPT_TYPE>\n"
                                                               "</report-data>\n</report>\n").arg(report)}};
    }

    QTemporaryDir FDir;
    QList<std::pair<QString, QString>> FSeats;
};

// The copy, with Cora deleted in it, is saved and the program ended. Another planner adds a
// relation, a seating, a ticket and a report, kinds the copy held none of. The next program run
// opens the copy and uploads it: Cora goes from the server, and nothing else does.
TEST_F(ServerCopyUploads, AReopenedCopyDeletesOnlyWhatItHeld) {
    ASSERT_NO_FATAL_FAILURE(LoadAndSaveCopy());
    S->OnMessage(QStringLiteral("Yes"));
    ASSERT_NO_FATAL_FAILURE(GuestListMenu(QStringLiteral("Cora"), {QStringLiteral("Delete Guest")}));
    ASSERT_TRUE(S->Menu({"File", "Save Event"}));
    ASSERT_EQ(Stored(QStringLiteral("Guests")), 3) << "the copy deleted on the server";
    S->Restart();

    const QString event = GUIDToText36(FEvent);
    ASSERT_NO_FATAL_FAILURE(OtherAdds(QStringLiteral("Guestrelations"), {{QStringLiteral("FK_event_ID"), event},
                                                                         {QStringLiteral("FK_guest_ID"), GUIDToText36(FGuests[0])},
                                                                         {QStringLiteral("FK_linkedguest_ID"), GUIDToText36(FGuests[1])},
                                                                         {QStringLiteral("TYPE"), QStringLiteral("LINK0")},
                                                                         {QStringLiteral("PREF"), 5}}));
    ASSERT_NO_FATAL_FAILURE(OtherAdds(QStringLiteral("Seatings"), {{QStringLiteral("FK_event_ID"), event},
                                                                   {QStringLiteral("FK_seat_ID"), FSeats.value(0).first},
                                                                   {QStringLiteral("FK_person_ID"), GUIDToText36(FGuests[1])}}));
    ASSERT_NO_FATAL_FAILURE(OtherAdds(QStringLiteral("Tickets"), {{QStringLiteral("FK_event_ID"), event},
                                                                  {QStringLiteral("FK_person_ID"), GUIDToText36(FGuests[0])},
                                                                  {QStringLiteral("Ticket_number"), 7}}));
    const QString report = GUIDToText36(QUuid::createUuid());
    ASSERT_NO_FATAL_FAILURE(OtherAdds(QStringLiteral("Reports"), DoorList(report)));

    ASSERT_NO_FATAL_FAILURE(OpenCopy());
    ASSERT_EQ(Event()->GuestList()->Count(), 2);
    const qsizetype before = FServer.RequestLog().size();
    ASSERT_TRUE(S->Menu({"File", "Upload to Server"}));
    EXPECT_EQ(DeletionsSince(FServer, before), QStringList{GuestResource(FGuests[2])});
    for (const char* set : {"Guestrelations", "Seatings", "Tickets", "Reports"})
        EXPECT_EQ(Stored(QLatin1String(set)), 1) << set << " of the other planner was deleted";
    EXPECT_EQ(Stored(QStringLiteral("Guests")), 2);
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

// A new event of this computer goes to a server that never had it, by File > Upload to Server:
// the server's "no such event" at the first read is the answer the upload goes on from, and
// opens no log window; the event is created there.
TEST_F(ServerCopyUploads, ANewEventGoesToTheServerWithoutTheLogWindow) {
    ASSERT_TRUE(S->Menu({"File", "New Event"}));
    const QUuid event = Event()->EEventID();
    ASSERT_NE(event, FEvent);
    ASSERT_TRUE(S->Menu({"File", "Upload to Server"}));
    QStringList stored;
    for (const QJsonValue& v : FServer.Dump(QStringLiteral("Events"))) stored << v[QStringLiteral("Event_ID")].toString();
    EXPECT_TRUE(stored.contains(GUIDToText36(event), Qt::CaseInsensitive)) << stored.join(u' ').toStdString();
    TLogConsoleForm* log = S->Form().LogConsole();
    EXPECT_FALSE(log && log->isVisible()) << log->Lines().join(u'\n').toStdString();
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

// The copy opened again in the same program run; another planner adds Dora, the room Terrace
// with its seat numbers and Dora's seating there. The planner adds a guest and the room Garden
// in the copy, saves and uploads it three times: nothing of the other planner's is deleted.
TEST_F(ServerCopyUploads, EveryUploadOfACopyKeepsWhatAnotherPlannerMade) {
    ASSERT_NO_FATAL_FAILURE(LoadAndSaveCopy());
    ASSERT_NO_FATAL_FAILURE(OpenCopy());
    const QString event = GUIDToText36(FEvent);
    const QUuid dora = QUuid::createUuid();
    ASSERT_NO_FATAL_FAILURE(OtherAdds(QStringLiteral("Guests"), {{QStringLiteral("FK_event_ID"), event},
                                                                 {QStringLiteral("Person_ID"), GUIDToText36(dora)},
                                                                 {QStringLiteral("FIRSTNAME"), QStringLiteral("Dora")}}));
    QList<std::pair<QString, QString>> terrace;
    ASSERT_NO_FATAL_FAILURE(OtherAdds(QStringLiteral("EventRoomlayouts"), RoomRow(FTerrace, QStringLiteral("Terrace"), 2, &terrace)));
    for (const auto& [seat, number] : std::as_const(terrace))
        ASSERT_NO_FATAL_FAILURE(OtherAdds(QStringLiteral("Seatinfos"), {{QStringLiteral("FK_event_ID"), event},
                                                                        {QStringLiteral("FK_seat_ID"), seat},
                                                                        {QStringLiteral("SeatID"), number},
                                                                        {QStringLiteral("TableID"), QStringLiteral("Table 1")}}));
    ASSERT_NO_FATAL_FAILURE(OtherAdds(QStringLiteral("Seatings"), {{QStringLiteral("FK_event_ID"), event},
                                                                   {QStringLiteral("FK_seat_ID"), terrace.value(0).first},
                                                                   {QStringLiteral("FK_person_ID"), GUIDToText36(dora)}}));

    ASSERT_TRUE(S->Menu({"View", "Guests"}));
    ASSERT_TRUE(S->Menu({"Guests", "New Guest"}));
    S->OnNamePrompt(QStringLiteral("Garden"));
    ASSERT_TRUE(S->Menu({"Rooms", "New Room"}));
    ASSERT_TRUE(S->Menu({"File", "Save Event"}));
    const qsizetype before = FServer.RequestLog().size();
    for (int upload = 1; upload <= 3; ++upload) {
        SCOPED_TRACE(upload);
        ASSERT_TRUE(S->Menu({"File", "Upload to Server"}));
        EXPECT_TRUE(DeletionsSince(FServer, before).isEmpty()) << DeletionsSince(FServer, before).join(u'\n').toStdString();
        EXPECT_EQ(Stored(QStringLiteral("Guests")), 5);
        EXPECT_EQ(Stored(QStringLiteral("EventRoomlayouts")), 3);
        EXPECT_EQ(SeatingsOnServer().value(terrace.value(0).first), GUIDToText36(dora));
        EXPECT_EQ(Stored(QStringLiteral("Seatinfos")), 2);
    }
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

// The copy holds, unchanged since the program and the server last agreed on them, Cora, the
// relation of Anna and Bert, Anna's seating, Bert's ticket and the report "Door list". Another
// planner deletes one of each; the next program run opens the copy and uploads it: each stays
// deleted on the server and goes from the copy's event too, and the log and the status bar say
// so, each in its own words.
TEST_F(ServerCopyUploads, AnUploadLeavesDeletedWhatAnotherPlannerDeleted) {
    const QString event = GUIDToText36(FEvent);
    const QString anna = GUIDToText36(FGuests[0]), bert = GUIDToText36(FGuests[1]);
    const QString report = GUIDToText36(QUuid::createUuid());
    FServer.Seed(QStringLiteral("EventRoomlayouts"), {RoomRow(FHall, QStringLiteral("Hall"), 4, &FSeats)});
    FServer.Seed(QStringLiteral("Seatings"), {test::Kept({{QStringLiteral("FK_event_ID"), event},
                                                          {QStringLiteral("FK_seat_ID"), FSeats.value(0).first},
                                                          {QStringLiteral("FK_person_ID"), anna}}),
                                              test::Kept({{QStringLiteral("FK_event_ID"), event},
                                                          {QStringLiteral("FK_seat_ID"), FSeats.value(1).first},
                                                          {QStringLiteral("FK_person_ID"), bert}})});
    QJsonArray relations;
    for (const auto& [guest, other] : {std::pair{anna, bert}, std::pair{bert, anna}})
        relations.append(test::Kept({{QStringLiteral("FK_event_ID"), event}, {QStringLiteral("FK_guest_ID"), guest},
                                     {QStringLiteral("FK_linkedguest_ID"), other}, {QStringLiteral("TYPE"), QStringLiteral("LINK0")},
                                     {QStringLiteral("PREF"), 5}}));
    FServer.Seed(QStringLiteral("Guestrelations"), relations);
    FServer.Seed(QStringLiteral("Tickets"), {test::Kept({{QStringLiteral("FK_event_ID"), event},
                                                         {QStringLiteral("FK_person_ID"), bert},
                                                         {QStringLiteral("Ticket_number"), 7},
                                                         {QStringLiteral("Ticket_printed"), true}})});
    FServer.Seed(QStringLiteral("Reports"), {test::Kept(DoorList(report))});
    ASSERT_NO_FATAL_FAILURE(OpenEvent());
    S->OnFileDialog(Copy());
    ASSERT_TRUE(S->Menu({"File", "Save Event As..."}));
    S->Restart();

    // What the other planner deletes (each row by its key on the server), what is left of it in
    // the window after the upload, and what the program says.
    const struct {
        const char* what;
        QString set;
        std::function<bool(const QJsonObject&)> row;
        std::function<bool()> here;
        QStringList said;
    } cases[] = {
        {"a guest", QStringLiteral("Guests"),
         [&](const QJsonObject& r) { return r[QStringLiteral("Person_ID")].toString() == GUIDToText36(FGuests[2]); },
         [&] { return Guest(2) != nullptr; },
         {QStringLiteral("Cora Meier was deleted by another user meanwhile; the upload did not bring it back")}},
        {"a relation", QStringLiteral("Guestrelations"), [](const QJsonObject&) { return true; },
         [&] { return Event()->GuestRelationList()->Count() > 0; },
         {QStringLiteral("The relation Anna Meier \u2013 Bert Meier was deleted by another user meanwhile; the upload did not bring it back"),
          QStringLiteral("The relation Bert Meier \u2013 Anna Meier was deleted by another user meanwhile; the upload did not bring it back")}},
        {"a seating", QStringLiteral("Seatings"), [&](const QJsonObject& r) { return r[QStringLiteral("FK_person_ID")].toString() == anna; },
         [&] { return Guest(0) && Guest(0)->GetSeat() != nullptr; },
         {QStringLiteral("The seating of Anna Meier was deleted by another user meanwhile; the upload did not bring it back")}},
        {"a ticket", QStringLiteral("Tickets"), [](const QJsonObject&) { return true; },
         [&] { return Guest(1) && Event()->Ticketing()->GetTicketNumber(Guest(1)) != 0; },
         {QStringLiteral("The ticket of Bert Meier was deleted by another user meanwhile; the upload did not bring it back")}},
        {"a report", QStringLiteral("Reports"), [](const QJsonObject&) { return true; },
         [&] { return Event()->ReportList()->GetReportByGuid(QUuid(report)) != nullptr; },
         {QStringLiteral("Door list was deleted by another user meanwhile; the upload did not bring it back")}},
    };
    for (const auto& c : cases) {
        const QJsonObject rows = FServer.Dump(c.set);
        int deleted = 0;
        for (auto it = rows.begin(); it != rows.end(); ++it)
            if (c.row(it->toObject())) {
                ASSERT_EQ(FServer.OtherUserWrites("DELETE", c.set + u'(' + it.key() + u')', {}), 204) << c.what;
                ++deleted;
            }
        ASSERT_GT(deleted, 0) << c.what;
    }

    ASSERT_NO_FATAL_FAILURE(OpenCopy());
    for (const auto& c : cases) ASSERT_TRUE(c.here()) << "the copy does not hold " << c.what;
    const QStringList logged = S->Form().LogConsole() ? S->Form().LogConsole()->Lines() : QStringList();
    const qsizetype before = FServer.RequestLog().size();
    // The results, several, are said together once the upload is over.
    QString message;
    S->OnMessage(QStringLiteral("OK"), &message);
    ASSERT_TRUE(S->Menu({"File", "Upload to Server"}));
    const QStringList added = S->Form().LogConsole() ? S->Form().LogConsole()->Lines().mid(logged.size()) : QStringList();
    EXPECT_TRUE(message.startsWith(QStringLiteral("While uploading to the server, other users' changes came first:"))) << message.toStdString();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList created = WritesSince(FServer, before, c.set).filter(QRegularExpression(QStringLiteral("^POST ")));
        EXPECT_TRUE(created.isEmpty()) << created.join(u'\n').toStdString();
        EXPECT_FALSE(c.here()) << "the upload kept it in the window";
        for (const QString& said : c.said) {
            EXPECT_TRUE(added.contains(said)) << said.toStdString() << "\n" << added.join(u'\n').toStdString();
            EXPECT_TRUE(message.contains(said)) << said.toStdString();
        }
    }
    EXPECT_EQ(Stored(QStringLiteral("Guests")), 2);
    EXPECT_EQ(Stored(QStringLiteral("Seatings")), 1);
    EXPECT_TRUE(DeletionsSince(FServer, before).isEmpty()) << DeletionsSince(FServer, before).join(u'\n').toStdString();
    EXPECT_TRUE(StatusText().endsWith(QStringLiteral("was deleted by another user meanwhile; the upload did not bring it back")))
        << StatusText().toStdString();
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

// The gala's copy as the program saved it, with the role Sommeliers that Bert and Dora have.
// Another planner's program deletes the group Family (its members Anna and Bert leave it) and
// Cora of it, and Remove Role takes Sommeliers (Bert loses it) before Dora is deleted. The next
// program run opens the copy and uploads it. What the program takes off the guests as it
// follows those deletions is no change of this planner's: when the copy is as it was saved,
// nothing of it comes back, and the message names each deletion it followed; when the planner
// changed Cora's and Dora's city in the copy, those two come back with the change, in no group
// and without the role, and the message says so of each.
class ServerCopyFollows : public ServerCopyUploads, public ::testing::WithParamInterface<bool> {
protected:
    ServerCopyFollows() : ServerCopyUploads({QStringLiteral("--declare"), QStringLiteral("Guest:EVENTROLE")}) {}
    QString Stored(const QUuid& guest, const QString& member) const {
        for (const QJsonValue& g : FServer.Dump(QStringLiteral("Guests")))
            if (QUuid(g[QStringLiteral("Person_ID")].toString()) == guest) return g[member].toVariant().toString();
        return QStringLiteral("<none>");
    }
};

TEST_P(ServerCopyFollows, AnUploadSendsOnlyWhatThePlannerChangedInTheCopy) {
    const bool changed = GetParam();
    const QString event = GUIDToText36(FEvent);
    SeedSommeliers();
    const QUuid dora = QUuid::createUuid();
    // The guests as the program writes them; Anna, Bert and Cora in Family, Bert and Dora
    // sommeliers.
    QJsonArray guests;
    for (const auto& [guest, first, family, role] : {std::tuple{FGuests[0], "Anna", true, ""}, std::tuple{FGuests[1], "Bert", true, "300"},
                                                     std::tuple{FGuests[2], "Cora", true, ""}, std::tuple{dora, "Dora", false, "300"}})
        guests.append(test::Kept({{QStringLiteral("FK_event_ID"), event}, {QStringLiteral("Person_ID"), GUIDToText36(guest)},
                                  {QStringLiteral("FK_person_ID"), GUIDToText36(guest)}, {QStringLiteral("FIRSTNAME"), QLatin1String(first)},
                                  {QStringLiteral("SURNAME"), QStringLiteral("Meier")}, {QStringLiteral("INVITED"), true},
                                  {QStringLiteral("FK_guestgroup_ID"), family ? QJsonValue(GUIDToText36(FFamily)) : QJsonValue()},
                                  {QStringLiteral("EVENTROLE"), QLatin1String(role)}}));
    FServer.Seed(QStringLiteral("Guests"), guests);
    ASSERT_NO_FATAL_FAILURE(LoadAndSaveCopy());
    ASSERT_EQ(Guest(1)->ERole(), 300);
    if (changed) {
        for (const char* first : {"Cora", "Dora"}) ASSERT_NO_FATAL_FAILURE(ApplyCity(*S, QLatin1String(first), QStringLiteral("Ulm")));
        ASSERT_TRUE(S->Menu({"File", "Save Event"}));
    }
    S->Restart();

    // The other planner's Delete Group and Remove Role, and the two guests deleted.
    ASSERT_EQ(FServer.OtherUserWrites("DELETE", GroupResource(FFamily), {}), 204);
    for (int i : {0, 1})
        ASSERT_EQ(FServer.OtherUserWrites("PUT", GuestResource(FGuests[i]), {{QStringLiteral("FK_guestgroup_ID"), QJsonValue()}}), 204);
    ASSERT_EQ(FServer.OtherUserWrites("DELETE", GuestResource(FGuests[2]), {}), 204);
    ASSERT_EQ(FServer.OtherUserWrites("DELETE", QStringLiteral("Roles(FK_event_ID=guid'%1',Role_ID=300)").arg(event), {}), 204);
    ASSERT_EQ(FServer.OtherUserWrites("PUT", QStringLiteral("Roles(FK_event_ID=guid'%1',Role_ID=0)").arg(event),
                                      {{QStringLiteral("Member_roles"), QString()}}), 204);
    ASSERT_EQ(FServer.OtherUserWrites("PUT", GuestResource(FGuests[1]), {{QStringLiteral("EVENTROLE"), QString()}}), 204);
    ASSERT_EQ(FServer.OtherUserWrites("DELETE", GuestResource(dora), {}), 204);

    ASSERT_NO_FATAL_FAILURE(OpenCopy());
    const qsizetype before = FServer.RequestLog().size();
    QString message;
    S->OnMessage(QStringLiteral("OK"), &message);
    ASSERT_TRUE(S->Menu({"File", "Upload to Server"}));

    const QString kept = QStringLiteral("was deleted by another user meanwhile; the upload did not bring it back");
    const QString back = QStringLiteral("was deleted by another user meanwhile; the upload brought it back with your changes");
    for (const QString& said : {QStringLiteral("Family ") + kept, QStringLiteral("Sommeliers ") + kept,
                                QStringLiteral("Cora Meier ") + (changed ? back : kept), QStringLiteral("Dora Meier ") + (changed ? back : kept)})
        EXPECT_TRUE(message.contains(said)) << said.toStdString() << "\n" << message.toStdString();
    const QStringList written = WritesSince(FServer, before, QStringLiteral("Guests"));
    if (!changed) {
        EXPECT_TRUE(written.isEmpty()) << written.join(u'\n').toStdString();
        EXPECT_EQ(NamesOnServer(), (QStringList{QStringLiteral("Anna Meier"), QStringLiteral("Bert Meier")}));
    } else {
        EXPECT_EQ(NamesOnServer(), (QStringList{QStringLiteral("Anna Meier"), QStringLiteral("Bert Meier"), QStringLiteral("Cora Meier"),
                                                QStringLiteral("Dora Meier")}));
        for (const QUuid& guest : {FGuests[2], dora}) {
            EXPECT_EQ(Stored(guest, QStringLiteral("CITY")), QStringLiteral("Ulm"));
            EXPECT_EQ(Stored(guest, QStringLiteral("FK_guestgroup_ID")), QString());
            EXPECT_EQ(Stored(guest, QStringLiteral("EVENTROLE")), QString());
        }
    }
    EXPECT_EQ(NamesHere(), NamesOnServer());
    EXPECT_EQ(Stored(FGuests[1], QStringLiteral("FK_guestgroup_ID")), QString());
    EXPECT_EQ(Stored(FGuests[1], QStringLiteral("EVENTROLE")), QString());
    EXPECT_TRUE(FServer.Dump(QStringLiteral("Guestgroups")).isEmpty());
    EXPECT_EQ(FServer.Dump(QStringLiteral("Roles")).size(), 1);
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
    // A second upload brings nothing back either.
    const qsizetype after = FServer.RequestLog().size();
    ASSERT_TRUE(S->Menu({"File", "Upload to Server"}));
    EXPECT_TRUE(WritesSince(FServer, after, QStringLiteral("Guests")).isEmpty())
        << WritesSince(FServer, after, QStringLiteral("Guests")).join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(CopyAsSavedOrChanged, ServerCopyFollows, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Changed" : "AsSaved"; });

// The copy, with Cora deleted in it while the server was set, is opened in a program run with
// no server set, where the planner deletes Bert, and saved. A run with the server set again
// opens it and uploads it: both go from the server, and nothing else does.
TEST_F(ServerCopyUploads, ACopySavedWithoutAServerKeepsItsDeletions) {
    ASSERT_NO_FATAL_FAILURE(LoadAndSaveCopy());
    S->OnMessage(QStringLiteral("Yes"));
    ASSERT_NO_FATAL_FAILURE(GuestListMenu(QStringLiteral("Cora"), {QStringLiteral("Delete Guest")}));
    ASSERT_TRUE(S->Menu({"File", "Save Event"}));
    // A program run without a server.
    S.reset();
    S = std::make_unique<TPlannerSession>();
    ASSERT_NO_FATAL_FAILURE(OpenCopy());
    ASSERT_EQ(Event()->GuestList()->Count(), 2);
    ASSERT_TRUE(S->Menu({"View", "Guests"}));
    S->OnMessage(QStringLiteral("Yes"));
    ASSERT_NO_FATAL_FAILURE(GuestListMenu(QStringLiteral("Bert"), {QStringLiteral("Delete Guest")}));
    ASSERT_EQ(Event()->GuestList()->Count(), 1);
    ASSERT_TRUE(S->Menu({"File", "Save Event"}));
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
    S.reset();
    S = std::make_unique<TPlannerSession>(QString(), QSize(1280, 860), FProgram->Path());
    S->LetPass(QStringLiteral("ServerWaitForm"));
    ASSERT_NO_FATAL_FAILURE(OpenCopy());
    const qsizetype before = FServer.RequestLog().size();
    ASSERT_TRUE(S->Menu({"File", "Upload to Server"}));
    QStringList expected{GuestResource(FGuests[1]), GuestResource(FGuests[2])};
    QStringList deleted = DeletionsSince(FServer, before);
    deleted.sort();
    expected.sort();
    EXPECT_EQ(deleted, expected);
    EXPECT_EQ(Stored(QStringLiteral("Guests")), 1);
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

// A room whose name holds U+000B from another client (File > Load from Server), and a room name
// pasted with a vertical tab, U+0000 and U+FFFF into Rooms > Rename Room, were written raw: the
// copy saved with Ctrl+S and Save Event As (.qve and .qvex) no longer opened ("Unexpected ''").
// A guest's surname holding the three from the server was written clean, but the kept server
// copy wrote U+FFFF raw. Both files open in the next program run: the names without what XML
// cannot carry, the kept copy of the guest with its member as the server has it.
TEST_F(ServerCopyUploads, NamesHoldingWhatXmlCannotCarryAreSavedAndOpenInTheNextRun) {
    const auto pasted = [](const char* clean) {
        QString text = QString::fromLatin1(clean);
        return text.insert(3, QChar(0xFFFF)).insert(2, QChar(0)).insert(1, QChar(0x0B));
    };
    QJsonObject hall = RoomRow(FHall, QStringLiteral("Hall"), 4);
    hall.insert(QStringLiteral("Layout_name"), pasted("Hall"));
    FServer.Seed(QStringLiteral("EventRoomlayouts"), {hall, RoomRow(FTerrace, QStringLiteral("Terrace"), 2)});
    ASSERT_EQ(FServer.OtherUserWrites("PUT", GuestResource(FGuests[0]), {{QStringLiteral("SURNAME"), pasted("Meier")}}), 204);
    ASSERT_NO_FATAL_FAILURE(OpenEvent());
    ASSERT_NE(RoomNamed(pasted("Hall")), nullptr);
    const QJsonObject kept = TQVRESTModule::KeptBase(Guest(0));
    ASSERT_EQ(kept[QStringLiteral("server")][QStringLiteral("SURNAME")].toString(), pasted("Meier"));
    const QString qve = FDir.filePath(QStringLiteral("gala copy.qve"));
    const QString qvex = FDir.filePath(QStringLiteral("gala copy.qvex"));
    S->OnFileDialog(qve);
    ASSERT_TRUE(S->Menu({"File", "Save Event As..."}));

    S->OnDialog(QStringLiteral("DynamicPromptForm"), [&pasted](QWidget* d) {
        QLineEdit* name = d->findChild<QLineEdit*>();
        ASSERT_NE(name, nullptr);
        QApplication::clipboard()->setText(pasted("Garden"));
        name->setFocus();
        name->selectAll();
        QTest::keyClick(name, Qt::Key_V, Qt::ControlModifier);
        TPlannerSession::Click(d, QStringLiteral("OK"));
    });
    ASSERT_TRUE(S->Menu({"Rooms", "Rename Room", "Terrace"}));
    ASSERT_NE(RoomNamed(pasted("Garden")), nullptr);
    S->Form().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&S->Form()));
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : &S->Form(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return test::ReadAll(qve).contains("description=\"Garden\""); }, 5000))
        << "Ctrl+S did not save the copy";
    S->OnFileDialog(qvex);
    ASSERT_TRUE(S->Menu({"File", "Save Event As..."}));
    ASSERT_TRUE(QFileInfo::exists(qvex));
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();

    S->Restart();
    for (const QString& file : {qve, qvex}) {
        SCOPED_TRACE(file.toStdString());
        S->OnFileDialog(file);
        ASSERT_TRUE(S->Menu({"File", "Open Event..."}));
        ASSERT_EQ(Event()->EEventID(), FEvent);
        EXPECT_NE(RoomNamed(QStringLiteral("Hall")), nullptr);
        EXPECT_NE(RoomNamed(QStringLiteral("Garden")), nullptr);
        ASSERT_NE(Guest(0), nullptr);
        EXPECT_EQ(Guest(0)->FGuestData->GetField(QStringLiteral("SURNAME")), QStringLiteral("Meier"));
        EXPECT_EQ(TQVRESTModule::KeptBase(Guest(0))[QStringLiteral("server")][QStringLiteral("SURNAME")].toString(),
                  pasted("Meier"));
        EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
    }
}

} // namespace
} // namespace qv
