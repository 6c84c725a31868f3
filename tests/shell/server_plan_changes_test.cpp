// What a planner changes on a room's plan of a server event: in the Seating perspective each
// change reaches the server's room record with the seat numbers it changes, and stays when
// another user changes that room afterwards; a poll never replaces a plan holding changes the
// server does not have yet (refused by the server, or made in a Room Design still open). The
// other user is the loopback server's own second session, writing over HTTP.

#include "common/odata_test_server.h"
#include "common/planner_session.h"
#include "controls/dock_controls.h"
#include "controls/small_controls.h"
#include "eventdata/event.h"
#include "eventdata/room_list.h"
#include "eventdata/room_seating.h"
#include "guestviews/role_manager_form.h"
#include "guestviews/role_tree_frame.h"
#include "plan/guest.h"
#include "plan/guest_group.h"
#include "eventdata/role.h"
#include "plan/label_object.h"
#include "plan/role_drag_objects.h"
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
#include "library_drag.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDrag>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTextEdit>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>

namespace qv {
namespace {

using test::TPlannerSession;

const QString kEventPlace = QStringLiteral("00000000-0000-0000-0000-000000000000");
// The print area the other user gives the room.
const QString kStage = QStringLiteral("<printareas>\n<printarea name=\"Stage\" left=\"700\" top=\"40\" width=\"300\" "
                                      "height=\"150\" />\n</printareas>\n");

class ServerPlanChanges : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FServer.Running());
        FProgram = std::make_unique<test::TServerProgramDir>(FServer.URL());
    }
    void TearDown() override {
        delete TFormRoleManager::Instance(false);
        S.reset();
    }

    // The event "Gala" with the role Sommeliers (300), Anna (a sommelier) and Bert (no role),
    // and the room "Hall": a rectangular table of eight seats, Anna on its first seat and Bert
    // on its second, the seat numbers published as the program that made the room leaves them.
    // Seeding again puts every row back as it was. The program starts and opens the event in
    // the Seating perspective with Hall's page in front.
    void OpenHall(const std::function<QString(QString)>& planAsSeeded = {}) {
        delete TFormRoleManager::Instance(false);
        S.reset();
        const QString event = GUIDToText36(FEvent);
        FServer.Seed(QStringLiteral("Events"), {test::StoredLongAgo({{QStringLiteral("Event_ID"), event}, {QStringLiteral("EVENTNAME"), QStringLiteral("Gala")}})});
        FServer.Seed(QStringLiteral("Roles"),
                     {test::StoredLongAgo({{QStringLiteral("FK_event_ID"), event}, {QStringLiteral("Role_ID"), 0},
                            {QStringLiteral("Rolename"), QStringLiteral("All guests")}, {QStringLiteral("Rolelitid"), QStringLiteral("ROLE_ALL")},
                            {QStringLiteral("Member_roles"), QStringLiteral("300")}}),
                      test::StoredLongAgo({{QStringLiteral("FK_event_ID"), event}, {QStringLiteral("Role_ID"), 300},
                            {QStringLiteral("Rolename"), QStringLiteral("Sommeliers")}})});
        FServer.Seed(QStringLiteral("Guests"), {Guest(FAnna, QStringLiteral("Anna"), 300), Guest(FBert, QStringLiteral("Bert"), 0)});
        // The group Family, which gets a role of its own here.
        FServer.Seed(QStringLiteral("Guestgroups"), {test::StoredLongAgo({{QStringLiteral("FK_event_ID"), event}, {QStringLiteral("Guestgroup_ID"), GUIDToText36(FFamily)},
                                                              {QStringLiteral("GROUPNAME"), QStringLiteral("Family")}})});
        // The table library sizes the seats: the plan is made once the program runs.
        S = std::make_unique<TPlannerSession>(QString(), QSize(1280, 860), FProgram->Path());
        S->LetPass(QStringLiteral("ServerWaitForm"));
        S->WatchForDialogs();
        if (FSeats.isEmpty()) {
            TQV_Group plan(FHall, nullptr, TGPRect{0, 0, 1200, 900});
            plan.SetObjectName(QStringLiteral("Hall"));
            std::unique_ptr<TQV_Table> table = TableFactory->CreateRectTable(1, 3, 1, 3, 1, 3, QStringLiteral("rctable2"), 0, 0, false);
            table->MoveAbsolute(300, 250);
            TQV_Table* t = table.get();
            plan.AddChild(table.release());
            qint32 c = 0;
            plan.RenumSeats(c);
            for (qint32 k = 0; k < t->GetSeatCount(); ++k) {
                FSeats << t->GetSeat(k)->EGUID();
                FSeatInfos.append(test::StoredLongAgo({{QStringLiteral("FK_event_ID"), event}, {QStringLiteral("FK_seat_ID"), GUIDToText36(FSeats.last())},
                                           {QStringLiteral("SeatID"), t->GetSeat(k)->SeatID()}, {QStringLiteral("TableID"), t->GetTableIdent()}}));
            }
            QBuffer buf;
            buf.open(QIODevice::WriteOnly);
            plan.WriteXML(buf);
            FPlan = QString::fromUtf8(buf.data()).remove(u'\r');
        }
        FServer.Seed(QStringLiteral("EventRoomlayouts"),
                     {test::StoredLongAgo({{QStringLiteral("FK_event_ID"), event}, {QStringLiteral("FK_location_ID"), kEventPlace},
                               {QStringLiteral("FK_roomlayout_ID"), GUIDToText36(FHall)}, {QStringLiteral("Layout_name"), QStringLiteral("Hall")},
                               {QStringLiteral("Layout_data"), planAsSeeded ? planAsSeeded(FPlan) : FPlan},
                               {QStringLiteral("Layout_printareas"), QStringLiteral("<printareas>\n</printareas>\n")}})});
        FServer.Seed(QStringLiteral("Seatinfos"), FSeatInfos);
        FServer.Seed(QStringLiteral("Seatings"), {Seating(0, FAnna), Seating(1, FBert)});

        ASSERT_TRUE(S->Menu({"File", "Load from Server"}));
        ASSERT_EQ(Event()->EEventID(), FEvent);
        ASSERT_TRUE(S->Menu({"View", "Seating"}));
        ASSERT_NE(Hall(), nullptr);
        ASSERT_NE(Page(), nullptr);
        S->Form().PageControl()->setCurrentWidget(Page());
        TPlannerSession::Settle();
        ASSERT_EQ(Event()->GetGuest(FAnna)->GetSeat(), Seat(0));
        ASSERT_EQ(Event()->GetGuest(FBert)->GetSeat(), Seat(1));
        FOriginal = Hall()->GetAsXML();
    }
    QJsonObject Guest(const QUuid& guid, const QString& first, int role) const {
        return test::StoredLongAgo({{QStringLiteral("FK_event_ID"), GUIDToText36(FEvent)}, {QStringLiteral("Person_ID"), GUIDToText36(guid)},
                     {QStringLiteral("FIRSTNAME"), first}, {QStringLiteral("SURNAME"), QStringLiteral("Meier")},
                     {QStringLiteral("INVITED"), true}, {QStringLiteral("EVENTROLE"), role > 0 ? QString::number(role) : QString()}});
    }
    QJsonObject Seating(int seat, const QUuid& guest) const {
        return test::StoredLongAgo({{QStringLiteral("FK_event_ID"), GUIDToText36(FEvent)}, {QStringLiteral("FK_seat_ID"), GUIDToText36(FSeats[seat])},
                     {QStringLiteral("FK_person_ID"), GUIDToText36(guest)}});
    }

    TQV_Event* Event() const { return S->Form().Hub()->EventData(); }
    TRoom* Hall() const { return Event()->RoomList()->GetRoomByGuid(FHall); }
    TTableView* Page() const {
        for (TTableView* page : S->Form().RoomPanes()->TableViews())
            if (Hall() && page->Room() == Hall()->group()) return page;
        return nullptr;
    }
    TQV_ViewControl* View() const { return Page()->View(); }
    TQV_Table* Table() const { return dynamic_cast<TQV_Table*>(Hall()->group()->GetChild(0)); }
    TQV_Seat* Seat(int k) const { return Event()->RoomSeating()->SeatByGuid(FSeats[k]); }
    // A point of the view in the middle of the object.
    QPoint On(const TQV_Object* obj) const {
        View()->ScrollIntoView(const_cast<TQV_Object*>(obj));
        TPlannerSession::Settle();
        const TGPRect r = obj->GetObjectWorldRect();
        const TPoint p = View()->ViewToScreen(TPoint{r.X + r.Width / 2, r.Y + r.Height / 2});
        return {p.X, p.Y};
    }
    QPoint OnTable() const {
        const TGPPointF middle = Table()->GetCenterPt();
        const TPoint p = View()->ViewToScreen(TPoint{qint32(middle.X), qint32(middle.Y)});
        return {p.X, p.Y};
    }
    void ContextMenu(QPoint at, const QStringList& path) const {
        QTest::mouseClick(View(), Qt::RightButton, {}, at);
        ASSERT_TRUE(S->ContextMenu(View(), at, path));
    }
    // The role's row in the Role Manager clicked, the drag its tree makes of it dropped at the
    // point of the room view.
    void DropRole(const QString& name, QPoint at) const {
        ASSERT_TRUE(S->Menu({"Seating", "Role Manager"}));
        TFormRoleManager* manager = TFormRoleManager::Instance(false);
        ASSERT_NE(manager, nullptr);
        QTreeView* tree = manager->RoleTreeFrame()->RoleListTreeView();
        const QList<QStandardItem*> found = manager->RoleTreeFrame()->Model()->findItems(name, Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1) << "the Role Manager does not show " << name.toStdString();
        tree->scrollTo(found.first()->index());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(found.first()->index()).center());
        std::unique_ptr<TRoleDragObject> drag = manager->RoleTreeFrame()->CreateDragObject();
        ASSERT_NE(drag, nullptr);
        QDrag* held = MakePlanDrag(tree->viewport(), std::move(drag));
        EXPECT_TRUE(test::DropOn(View(), *held->mimeData(), at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction));
        delete held;
        manager->close();
    }

    TQVRESTModule* Module() const { return S->Form().ServerHost()->RESTModule(); }
    // Waits until the server has confirmed every change of the window.
    void WaitUntilSent() const {
        TQVRESTModule* module = Module();
        ASSERT_TRUE(QTest::qWaitFor([module] {
            return !module->PersistModifiedBusy() && module->ModifiedQueueCount() == 0 && module->UnconfirmedObjects().isEmpty();
        }, 20000)) << "the server does not confirm the changes";
    }
    // The program's polls until the condition holds, and the updates that follow.
    void PollUntil(const std::function<bool()>& done, const char* what) const { ASSERT_TRUE(S->PollUntil(done)) << what; }
    // The program's next poll that reads the trackers, and what it brought.
    void OnePoll() const {
        const int before = FServer.TrackerReads();
        PollUntil([&] { return FServer.TrackerReads() > before; }, "the program does not poll");
    }

    // Hall as the server stores it.
    QJsonObject StoredHall() const {
        const QJsonObject rooms = FServer.Dump(QStringLiteral("EventRoomlayouts"));
        return rooms.size() == 1 ? rooms.begin()->toObject() : QJsonObject();
    }
    // Whether the server's plan of Hall reads as the plan the program shows.
    bool ServerHasPlanShown() const {
        const QJsonValue stored = StoredHall().value(QStringLiteral("Layout_data"));
        return Hall()->SameRESTValue(QStringLiteral("Layout_data"), stored, Hall()->GetAsXML());
    }
    // Seats whose number or table the server holds otherwise than the program shows them.
    QStringList SeatNumbersAmiss() const {
        QMap<QString, QString> stored;
        for (const QJsonValue& v : FServer.Dump(QStringLiteral("Seatinfos")))
            stored.insert(v[QStringLiteral("FK_seat_ID")].toString(), v[QStringLiteral("SeatID")].toString() + u'/' + v[QStringLiteral("TableID")].toString());
        QStringList amiss;
        for (qint32 k = 0; k < Table()->GetSeatCount(); ++k) {
            const TQV_Seat* seat = Table()->GetSeat(k);
            const QString shown = seat->SeatID() + u'/' + Table()->GetTableIdent();
            if (stored.value(GUIDToText36(seat->EGUID())) != shown)
                amiss << QStringLiteral("%1 (here %2, server %3)").arg(k).arg(shown, stored.value(GUIDToText36(seat->EGUID())));
        }
        return amiss;
    }
    // Who sits where on the server: seat index to first name.
    QMap<int, QString> SeatedOnServer() const {
        QMap<int, QString> seated;
        for (const QJsonValue& v : FServer.Dump(QStringLiteral("Seatings"))) {
            const int seat = int(FSeats.indexOf(QUuid(v[QStringLiteral("FK_seat_ID")].toString())));
            const QUuid guest(v[QStringLiteral("FK_person_ID")].toString());
            seated.insert(seat, guest == FAnna ? QStringLiteral("Anna") : guest == FBert ? QStringLiteral("Bert") : QStringLiteral("?"));
        }
        return seated;
    }
    QString HallResource() const {
        return QStringLiteral("EventRoomlayouts(FK_event_ID=guid'%1',FK_location_ID=guid'%2',FK_roomlayout_ID=guid'%3')")
            .arg(GUIDToText36(FEvent), kEventPlace, GUIDToText36(FHall));
    }
    // The other user gives Hall the print area "Stage".
    void OtherUserAddsStage() const {
        ASSERT_EQ(FServer.OtherUserWrites("PUT", HallResource(), {{QStringLiteral("Layout_printareas"), kStage}}), 204);
    }
    bool StageShown() const {
        TPrintAreas* areas = Hall()->group()->PrintAreas();
        return areas && areas->Count() == 1 && areas->GetItems(0).FAreaName == QStringLiteral("Stage");
    }

    // Answers the dynamic dialog of a seat number or a table's properties.
    void OnSeatNumber(const QString& number) const {
        S->OnDialog(QStringLiteral("DynamicPromptForm"), [number](QWidget* d) {
            auto* field = TPlannerSession::FieldByLabel<QLineEdit>(d, QStringLiteral("Seat number"));
            ASSERT_NE(field, nullptr);
            TPlannerSession::Type(field, number);
            TPlannerSession::Click(d, QStringLiteral("OK"));
        });
    }
    void OnTableProperties() const {
        S->OnDialog(QStringLiteral("DynamicPromptForm"), [](QWidget* d) {
            auto* automatic = qobject_cast<QCheckBox*>(TPlannerSession::Button(d, QStringLiteral("Number the table automatically")));
            auto* name = TPlannerSession::FieldByLabel<QLineEdit>(d, QStringLiteral("Name"));
            auto* order = TPlannerSession::FieldByLabel<QComboBox>(d, QStringLiteral("Seat order"));
            ASSERT_TRUE(automatic && name && order);
            QTest::mouseClick(automatic, Qt::LeftButton, {}, QPoint(6, automatic->height() / 2));
            TPlannerSession::Type(name, QStringLiteral("Bridal table"));
            EXPECT_TRUE(TPlannerSession::Choose(order, QStringLiteral("Anticlockwise")));
            TPlannerSession::Click(d, QStringLiteral("OK"));
        });
    }
    void OnLabel(const QString& text) const {
        S->OnDialog(QStringLiteral("TFormLabelInput"), [text](QWidget* d) {
            auto* edit = d->findChild<QTextEdit*>(QStringLiteral("RichEdit1"));
            ASSERT_NE(edit, nullptr);
            edit->setFocus();
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            TPlannerSession::KeyClicks(edit, text);
            TPlannerSession::Click(d, QStringLiteral("OKButton"));
        });
    }
    // The writes of rooms since the request of that number, alone or in a batch.
    QStringList RoomWrites(qsizetype since) const {
        QStringList written;
        const QJsonArray log = FServer.RequestLog();
        for (qsizetype i = since; i < log.size(); ++i) {
            QJsonArray parts = log[i][QStringLiteral("parts")].toArray();
            parts.prepend(log[i]);
            for (const QJsonValue& r : std::as_const(parts))
                if (r[QStringLiteral("method")].toString() != QLatin1String("GET") &&
                    r[QStringLiteral("path")].toString().contains(QLatin1String("EventRoomlayouts")))
                    written << r[QStringLiteral("method")].toString() + u' ' + r[QStringLiteral("path")].toString();
        }
        return written;
    }
    // The labels of the table.
    QStringList TableLabels() const {
        QStringList texts;
        for (qint32 i = 0; i < Table()->LabelCount(); ++i)
            if (auto* label = dynamic_cast<TQV_LabelObject*>(Table()->GetLabel(i))) texts << label->EText();
        return texts;
    }

    test::TODataTestServer FServer{test::SourceDir(), {QStringLiteral("--declare"), QStringLiteral("Guest:EVENTROLE")}};
    std::unique_ptr<test::TServerProgramDir> FProgram;
    std::unique_ptr<TPlannerSession> S;
    QUuid FEvent = QUuid::createUuid();
    QUuid FHall = QUuid::createUuid();
    QUuid FAnna = QUuid::createUuid();
    QUuid FBert = QUuid::createUuid();
    QUuid FFamily = QUuid::createUuid();
    // Hall's plan as the server is seeded with it, its seats' keys and their seat infos.
    QString FPlan;
    QList<QUuid> FSeats;
    QJsonArray FSeatInfos;
    QString FOriginal;
};

// Each change of the plan the Seating perspective offers, made as a planner makes it: the server
// has it after the batch that follows, with the seat numbers it changed; the other user then
// gives Hall a print area, and the poll that brings it keeps the change, here and there.
TEST_F(ServerPlanChanges, EverySeatingChangeOfThePlanReachesTheServerAndStaysWhenAnotherUserChangesTheRoom) {
    const struct {
        const char* name;
        std::function<void()> change;
        std::function<bool()> shown;
    } cases[] = {
        {"Seat blocked", [this] { ContextMenu(On(Seat(3)), {"Seat blocked"}); },
         [this] { return Seat(3)->SeatFlags().Contains(sfBlocked); }},
        {"Seat hidden", [this] { ContextMenu(On(Seat(3)), {"Seat hidden"}); },
         [this] { return Seat(3)->IsHidden(); }},
        {"Skip number of a hidden seat",
         [this] {
             ContextMenu(On(Seat(3)), {"Seat hidden"});
             ContextMenu(On(Seat(3)), {"Skip number"});
         },
         [this] { return Seat(3)->IsHidden() && Seat(3)->SeatFlags().Contains(sfSkipped); }},
        {"First seat", [this] { ContextMenu(On(Seat(4)), {"First seat"}); },
         [this] { return Seat(4)->SeatFlags().Contains(sfFirst); }},
        {"Seat number...",
         [this] {
             OnSeatNumber(QStringLiteral("A7"));
             ContextMenu(On(Seat(3)), {"Seat number..."});
         },
         [this] { return Seat(3)->SeatID() == QStringLiteral("A7"); }},
        {"Table properties...",
         [this] {
             OnTableProperties();
             ContextMenu(OnTable(), {"Table properties..."});
         },
         [this] { return Table()->ELabel() == QStringLiteral("Bridal table") && Table()->SeatOrder() == snoCounterClockwise; }},
        {"Mirror Horizontally", [this] { ContextMenu(OnTable(), {"Mirror Horizontally"}); }, [] { return true; }},
        {"Mirror Vertically", [this] { ContextMenu(OnTable(), {"Mirror Vertically"}); }, [] { return true; }},
        {"Rotate Right", [this] { ContextMenu(OnTable(), {"Rotate Right"}); }, [] { return true; }},
        {"Add info label...",
         [this] {
             OnLabel(QStringLiteral("Wine"));
             ContextMenu(OnTable(), {"Add info label..."});
         },
         [this] { return TableLabels() == QStringList{QStringLiteral("Wine")}; }},
        {"a role dropped on a free seat", [this] { DropRole(QStringLiteral("Sommeliers"), On(Seat(3))); },
         [this] { return Seat(3)->ESeatRole() == 300 && Seat(2)->ESeatRole() != 300; }},
        {"a role dropped on the table", [this] { DropRole(QStringLiteral("Sommeliers"), OnTable()); },
         [this] {
             // Bert, who is no sommelier, leaves his seat; Anna stays.
             return Seat(7)->ESeatRole() == 300 && Event()->GetGuest(FBert)->GetSeat() == nullptr &&
                    Event()->GetGuest(FAnna)->GetSeat() == Seat(0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(OpenHall());
        QSignalSpy batches(Module(), &TQVRESTModule::PersistRunFinished);
        ASSERT_NO_FATAL_FAILURE(c.change());
        ASSERT_TRUE(S->AllDialogsAnswered());
        ASSERT_TRUE(c.shown()) << "the change does not show";
        const QString changed = Hall()->GetAsXML();
        ASSERT_NE(changed, FOriginal) << "the plan did not change";

        // The batch after the change: the server has the plan and the seat numbers shown.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !batches.isEmpty(); }, 20000)) << "nothing was sent";
        ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
        EXPECT_TRUE(ServerHasPlanShown()) << "the server keeps another plan";
        EXPECT_EQ(SeatNumbersAmiss(), QStringList());
        const QMap<int, QString> seated = SeatedOnServer();
        EXPECT_EQ(seated.value(0), QStringLiteral("Anna"));
        EXPECT_EQ(seated.contains(1), Event()->GetGuest(FBert)->GetSeat() != nullptr);

        // The other user's print area comes with the poll; the change stays, here and there.
        ASSERT_NO_FATAL_FAILURE(OtherUserAddsStage());
        ASSERT_NO_FATAL_FAILURE(PollUntil([this] { return StageShown(); }, "the other user's print area does not come"));
        EXPECT_TRUE(c.shown()) << "the poll took the change back";
        EXPECT_TRUE(Hall()->SameRESTValue(QStringLiteral("Layout_data"), Hall()->GetAsXML(), changed));
        ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
        EXPECT_TRUE(ServerHasPlanShown()) << "the server lost the change";
        EXPECT_EQ(StoredHall().value(QStringLiteral("Layout_printareas")).toString(), kStage);
        EXPECT_EQ(SeatNumbersAmiss(), QStringList());
        EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
        if (QByteArray(c.name) == "Rotate Right") {
            // The review picture: Hall at half size, the turned table and the other user's stage.
            for (QComboBox* box : Page()->findChildren<QComboBox*>())
                for (int z = 0; z < box->count(); ++z)
                    if (box->isVisible() && box->itemText(z).trimmed() == QLatin1String("50%")) {
                        EXPECT_TRUE(TPlannerSession::ChooseIndex(box, z));
                    }
            EXPECT_EQ(View()->zoomfactor(), 50);
            View()->ScrollIntoView(Table());
            TPlannerSession::Picture(Page(), QStringLiteral("server_seating_turned_table_after_poll.png"));
        }
    }
}

// Add info label... on Hall's table, the dialog left open while the program runs (a batch would
// go meanwhile), then Cancel: the plan is as before and nothing of the label reaches the server.
TEST_F(ServerPlanChanges, AnInfoLabelCancelledInItsDialogSendsNothing) {
    ASSERT_NO_FATAL_FAILURE(OpenHall());
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    const qsizetype before = FServer.RequestLog().size();
    S->OnDialog(QStringLiteral("TFormLabelInput"), [this](QWidget* d) {
        auto* edit = d->findChild<QTextEdit*>(QStringLiteral("RichEdit1"));
        ASSERT_NE(edit, nullptr);
        TPlannerSession::KeyClicks(edit, QStringLiteral("Wine"));
        ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
        TPlannerSession::Click(d, QStringLiteral("CancelButton"));
    });
    ASSERT_NO_FATAL_FAILURE(ContextMenu(OnTable(), {"Add info label..."}));
    ASSERT_TRUE(S->AllDialogsAnswered());
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    EXPECT_TRUE(TableLabels().isEmpty());
    EXPECT_EQ(Hall()->GetAsXML(), FOriginal);
    EXPECT_TRUE(RoomWrites(before).isEmpty()) << RoomWrites(before).join(u'\n').toStdString();
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

// Room Design entered and left again without a change writes nothing of the room.
TEST_F(ServerPlanChanges, RoomDesignLeftWithoutAChangeWritesNothing) {
    ASSERT_NO_FATAL_FAILURE(OpenHall());
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    const qsizetype before = FServer.RequestLog().size();
    ASSERT_TRUE(S->Menu({"View", "Room Design Mode"}));
    ASSERT_TRUE(S->Menu({"View", "Seating"}));
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    EXPECT_TRUE(RoomWrites(before).isEmpty()) << RoomWrites(before).join(u'\n').toStdString();
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

// A change in the Seating perspective that the server refused: the poll that brings the other
// user's print area merges it with the change, which stays, and the change goes once the server
// takes changes again.
TEST_F(ServerPlanChanges, APollMergesASeatingChangeTheServerRefusedInsteadOfReplacingIt) {
    ASSERT_NO_FATAL_FAILURE(OpenHall());
    FServer.SetFaults({{QStringLiteral("status"), QJsonArray{QStringLiteral("/$batch"), 500}}});
    QSignalSpy batches(Module(), &TQVRESTModule::PersistRunFinished);
    ASSERT_NO_FATAL_FAILURE(ContextMenu(On(Seat(3)), {"Seat blocked"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !batches.isEmpty(); }, 20000)) << "nothing was sent";
    EXPECT_FALSE(batches.takeFirst().value(0).toBool());
    const QString blocked = Hall()->GetAsXML();

    ASSERT_NO_FATAL_FAILURE(OtherUserAddsStage());
    ASSERT_NO_FATAL_FAILURE(PollUntil([this] { return StageShown(); }, "the other user's print area does not come"));
    EXPECT_TRUE(Seat(3)->SeatFlags().Contains(sfBlocked)) << "the poll took the blocked seat back";
    EXPECT_TRUE(Hall()->SameRESTValue(QStringLiteral("Layout_data"), Hall()->GetAsXML(), blocked));

    FServer.SetFaults({});
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    EXPECT_TRUE(ServerHasPlanShown()) << "the server lost the blocked seat";
    EXPECT_EQ(StoredHall().value(QStringLiteral("Layout_printareas")).toString(), kStage);
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

// Family's role here has the first id of the roles a program gives its groups, and Hall's seat 5
// is reserved for it (as another program of this event left it). The other user makes a role,
// which takes that id: Family's role moves to another id here, and the seat reserved for it
// follows, here and on the server, once the poll that brought the role is over.
TEST_F(ServerPlanChanges, ASeatReservedForARoleWhoseIdMovesFollowsItOnTheServer) {
    constexpr int kFamilyRole = 256;
    ASSERT_NO_FATAL_FAILURE(OpenHall([this](QString plan) {
        const QString seat = QStringLiteral("<seat guid=\"%1\" ").arg(GUIDToText36(FSeats[5]));
        return plan.replace(seat, seat + QStringLiteral("role-id=\"%1\" ").arg(kFamilyRole));
    }));
    TQV_GuestGroup* family = Event()->GetGroup(FFamily);
    ASSERT_TRUE(family && family->GroupRole());
    ASSERT_EQ(family->GroupRole()->RoleId(), kFamilyRole);
    ASSERT_EQ(Seat(5)->ESeatRole(), kFamilyRole);

    ASSERT_EQ(FServer.OtherUserWrites("POST", QStringLiteral("Roles"),
                                      {{QStringLiteral("FK_event_ID"), GUIDToText36(FEvent)}, {QStringLiteral("Role_ID"), kFamilyRole},
                                       {QStringLiteral("Rolename"), QStringLiteral("Waiters")}}),
              201);
    ASSERT_NO_FATAL_FAILURE(PollUntil([&] { return family->GroupRole()->RoleId() != kFamilyRole; }, "the other user's role does not come"));
    const int moved = family->GroupRole()->RoleId();
    EXPECT_EQ(Seat(5)->ESeatRole(), moved);
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    EXPECT_TRUE(ServerHasPlanShown()) << "the server keeps the seat reserved for the other user's role";
    EXPECT_TRUE(StoredHall().value(QStringLiteral("Layout_data")).toString().contains(QStringLiteral("role-id=\"%1\"").arg(moved)));
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

// A table turned in a Room Design still open while the other user changes Hall: the poll leaves
// the plan in the Room Design as it is; leaving Room Design writes it, with the other user's
// print area kept, or, where the other user moved the same table, after asking which position
// stays.
TEST_F(ServerPlanChanges, RoomDesignEditsInProgressStayAtThePollAndAreMergedWhenRoomDesignIsLeft) {
    const struct {
        const char* name;
        bool otherPlan;
    } cases[] = {{"the other user adds a print area", false}, {"the other user moves the table", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(OpenHall());
        ASSERT_TRUE(S->Menu({"View", "Room Design"}));
        ASSERT_NO_FATAL_FAILURE(ContextMenu(OnTable(), {"Rotate Right"}));
        const QString turned = Hall()->GetAsXML();
        ASSERT_NE(turned, FOriginal) << "the table did not turn";
        TPlannerSession::Settle();
        EXPECT_EQ(Module()->ModifiedQueueCount(), 0) << "Room Design sent its edit before it was left";

        if (c.otherPlan) {
            QString moved = FPlan;
            moved.replace(QStringLiteral("left=\"300\" top=\"250\""), QStringLiteral("left=\"500\" top=\"250\""));
            ASSERT_NE(moved, FPlan);
            ASSERT_EQ(FServer.OtherUserWrites("PUT", HallResource(), {{QStringLiteral("Layout_data"), moved}}), 204);
        } else {
            ASSERT_NO_FATAL_FAILURE(OtherUserAddsStage());
        }
        ASSERT_NO_FATAL_FAILURE(OnePoll());
        EXPECT_TRUE(Hall()->SameRESTValue(QStringLiteral("Layout_data"), Hall()->GetAsXML(), turned))
            << "the poll replaced the plan in the Room Design";
        EXPECT_EQ(Page()->Room(), Hall()->group());

        QString asked;
        if (c.otherPlan)
            S->OnDialog(QStringLiteral("MessageForm"), [&asked](QWidget* d) {
                if (auto* label = d->findChild<QLabel*>(QStringLiteral("Message"))) asked = label->text();
                TPlannerSession::Picture(d, QStringLiteral("server_plan_part_asked.png"));
                TPlannerSession::Click(d, QStringLiteral("Yes"));
            });
        ASSERT_TRUE(S->Menu({"View", "Seating"}));
        ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
        EXPECT_TRUE(Hall()->SameRESTValue(QStringLiteral("Layout_data"), Hall()->GetAsXML(), turned));
        EXPECT_TRUE(ServerHasPlanShown()) << "the server does not have the turned table";
        if (c.otherPlan) {
            // Turning the table moved it too: the question is about its position, in words.
            EXPECT_TRUE(asked.startsWith(QStringLiteral("Hall: Table 1 (position) in the field Floor plan was changed here and by another user.")))
                << asked.toStdString();
            EXPECT_TRUE(asked.contains(QStringLiteral("The other user's value: at 500, 250"))) << asked.toStdString();
        } else {
            EXPECT_TRUE(StageShown()) << "the other user's print area was lost";
            EXPECT_EQ(StoredHall().value(QStringLiteral("Layout_printareas")).toString(), kStage);
        }
        EXPECT_EQ(SeatNumbersAmiss(), QStringList());
        EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
    }
}

// Offline after the sign-in was refused, the planner turns Hall's table in the Room Design and
// leaves it: File > Synchronize signs in again and sends the turned plan with its seat numbers.
TEST_F(ServerPlanChanges, ARoomDesignLeftOfflineGoesWithSynchronize) {
    ASSERT_NO_FATAL_FAILURE(OpenHall());
    const auto requireSignIn = [this] {
        FServer.Control(QStringLiteral("__control"), {{QStringLiteral("auth"), QJsonObject{{QStringLiteral("user"), QStringLiteral("planner")},
                                                                                          {QStringLiteral("password"), QStringLiteral("new")}}}});
    };
    requireSignIn();
    S->OnDialog(QStringLiteral("DynamicPromptForm"), [](QWidget* d) { QTest::keyClick(d, Qt::Key_Escape); });
    S->OnMessage(QStringLiteral("OK"));
    ASSERT_TRUE(S->Menu({"File", "Synchronize with Server"}));
    ASSERT_FALSE(Module()->ERESTOnline());

    ASSERT_TRUE(S->Menu({"View", "Room Design"}));
    ASSERT_NO_FATAL_FAILURE(ContextMenu(OnTable(), {"Rotate Right"}));
    ASSERT_NE(Hall()->GetAsXML(), FOriginal) << "the table did not turn";
    ASSERT_TRUE(S->Menu({"View", "Seating"}));
    EXPECT_FALSE(ServerHasPlanShown()) << "sent while offline";

    S->OnDialog(QStringLiteral("DynamicPromptForm"), [](QWidget* d) {
        TPlannerSession::Type(TPlannerSession::FieldByLabel<QLineEdit>(d, QStringLiteral("User name")), QStringLiteral("planner"));
        TPlannerSession::Type(TPlannerSession::FieldByLabel<QLineEdit>(d, QStringLiteral("Password")), QStringLiteral("new"));
        TPlannerSession::Click(d, QStringLiteral("OK"));
    });
    ASSERT_TRUE(S->Menu({"File", "Synchronize with Server"}));
    ASSERT_TRUE(Module()->ERESTOnline());
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    EXPECT_TRUE(ServerHasPlanShown()) << "the turned table did not reach the server";
    EXPECT_EQ(SeatNumbersAmiss(), QStringList());
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

} // namespace
} // namespace qv
