// A room's plan of a server event regrouped by one planner while the other moved its tables:
// Room Design's Ungroup while the other planner moved the group, and Group while the other
// planner moved one of the tables, then File > Upload to Server. Whatever the planner answers,
// each table and each seat is there once, here and on the server, and the seated guest keeps a
// seat her plan holds; the question names the group by its tables and says "ungrouped" or
// "grouped".

#include "server_event_fixture.h"

#include "eventdata/event_xml_rooms.h"
#include "library_drag.h"
#include "plan/object_group.h"
#include "plan/table_segment.h"

#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::TPlannerSession;

// Saal1 on the server, open in Room Design, regrouped while the other planner changes it.
class TRegroupSteps : public test::TServerEventFixture {
protected:
    // "Saal1" on the server: two round tables of eight seats, in one object group or each on
    // its own, with Anna on the first seat of the first table and the seat numbers published.
    void SeedSaal(bool grouped) {
        TQV_Group plan(FSaal, nullptr, TGPRect{0, 0, 1400, 900});
        plan.SetObjectName(QStringLiteral("Saal1"));
        TQV_OBjectList tables;
        for (int i = 0; i < 2; ++i) {
            std::unique_ptr<TQV_Table> table = TableFactory->CreateRoundTable(8, 0, QStringLiteral("rctable2"), false);
            table->MoveAbsolute(200 + 500 * i, 300);
            tables << table.get();
            plan.AddChild(table.release());
        }
        if (grouped) TQV_ObjectGroup::GatherFromList(tables, &plan);
        qint32 c = 0;
        plan.RenumSeats(c);
        qint32 t = 0;
        plan.RenumTables(t);
        TQV_SeatList seats;
        plan.GetSeats(seats);
        const QString event = GUIDToText36(FEvent);
        QJsonArray infos;
        for (const TQV_Seat* seat : std::as_const(seats))
            infos.append(test::Kept({{QStringLiteral("FK_event_ID"), event}, {QStringLiteral("FK_seat_ID"), GUIDToText36(seat->EGUID())},
                                     {QStringLiteral("SeatID"), seat->SeatID()}, {QStringLiteral("TableID"), seat->EParent()->GetTableIdent()}}));
        FAnnasSeat = GUIDToText36(dynamic_cast<TQV_Table*>(tables[0])->GetSeat(0)->EGUID());
        FSecondTable = tables[1]->EGUID();
        for (qint32 i = 0; i < dynamic_cast<TQV_Table*>(tables[1])->GetSeatCount(); ++i)
            FSecondSeats << GUIDToText36(dynamic_cast<TQV_Table*>(tables[1])->GetSeat(i)->EGUID());
        QBuffer buf;
        buf.open(QIODevice::WriteOnly);
        plan.WriteXML(buf);
        FServer.Seed(QStringLiteral("EventRoomlayouts"),
                     {test::Kept({{QStringLiteral("FK_event_ID"), event}, {QStringLiteral("FK_location_ID"), test::kNoPlace},
                                  {QStringLiteral("FK_roomlayout_ID"), GUIDToText36(FSaal)}, {QStringLiteral("Layout_name"), QStringLiteral("Saal1")},
                                  {QStringLiteral("Layout_data"), QString::fromUtf8(buf.data()).remove(u'\r')}})});
        FServer.Seed(QStringLiteral("Seatinfos"), infos);
        FServer.Seed(QStringLiteral("Seatings"), {test::Kept({{QStringLiteral("FK_event_ID"), event}, {QStringLiteral("FK_seat_ID"), FAnnasSeat},
                                                              {QStringLiteral("FK_person_ID"), GUIDToText36(FGuests[0])}})});
    }
    // The event open in Room Design with Saal1's page in front.
    void OpenSaalInRoomDesign() {
        ASSERT_NO_FATAL_FAILURE(OpenEvent());
        ASSERT_TRUE(S->Menu({"View", "Room Design"}));
        FPage = ShowRoom(QStringLiteral("Saal1"));
        ASSERT_NE(FPage, nullptr);
        ASSERT_EQ(Guest(0)->GetSeat(), Event()->RoomSeating()->SeatByGuid(QUuid(FAnnasSeat)));
    }
    TQV_Group* Saal() const { return RoomNamed(QStringLiteral("Saal1"))->group(); }
    // A point of the room view in the middle of the object.
    QPoint On(const TQV_Object* obj) const {
        FPage->View()->ScrollIntoView(const_cast<TQV_Object*>(obj));
        TPlannerSession::Settle();
        const TGPPointF middle = obj->GetCenterPt();
        const TPoint p = FPage->View()->ViewToScreen(TPoint{qint32(middle.X), qint32(middle.Y)});
        return {p.X, p.Y};
    }
    // The planner's context menu on the object, the entry of the path clicked.
    void ContextMenu(const TQV_Object* obj, const QStringList& path) const {
        const QPoint at = On(obj);
        QTest::mouseClick(FPage->View(), Qt::RightButton, {}, at);
        ASSERT_TRUE(S->ContextMenu(FPage->View(), at, path));
    }
    // The other planner's program writes Saal1's plan as the server has it, changed.
    void OtherChangesPlan(const std::function<void(TQV_Group&)>& change) const {
        const QJsonObject stored = FServer.Dump(QStringLiteral("EventRoomlayouts")).begin()->toObject();
        QString error;
        std::unique_ptr<TQV_Group> plan = ParseRoomGroupXML(stored.value(QStringLiteral("Layout_data")).toString().toUtf8(), error, FSaal);
        ASSERT_TRUE(plan) << error.toStdString();
        change(*plan);
        QBuffer buf;
        buf.open(QIODevice::WriteOnly);
        plan->WriteXML(buf);
        ASSERT_EQ(FServer.OtherUserWrites("PUT", RoomResource(FSaal),
                                          {{QStringLiteral("Layout_data"), QString::fromUtf8(buf.data()).remove(u'\r')}}),
                  204);
    }
    // The next question about the plan: its text kept in *asked, pictured, answered.
    void OnQuestion(QString* asked, const QString& picture, const QString& answer) const {
        S->OnDialog(QStringLiteral("MessageForm"), [asked, picture, answer](QWidget* d) {
            if (auto* label = d->findChild<QLabel*>(QStringLiteral("Message"))) *asked = label->text();
            TPlannerSession::Picture(d, picture);
            TPlannerSession::Click(d, answer);
        });
    }
    // File > Upload to Server, the question about the plan answered; its text.
    QString UploadAnswering(bool yes, const QString& picture) const {
        QString asked;
        OnQuestion(&asked, picture, yes ? QStringLiteral("Yes") : QStringLiteral("No"));
        EXPECT_TRUE(S->Menu({"File", "Upload to Server"}));
        EXPECT_TRUE(S->AllDialogsAnswered());
        return asked;
    }
    // What a plan holds: its tables and its seats, each key counted once, and whether any key
    // is held twice.
    // A table is whole when each chair drawn has its seat and each seat its chair.
    struct TCounts {
        int tables = 0;
        int seats = 0;
        bool twice = false;
        QSet<QString> seatkeys;
        int halftables = 0;
    };
    static void Count(const TQV_Object* obj, TCounts& counts, QSet<QUuid>& keys) {
        for (qint32 i = 0; i < obj->GetChildCount(); ++i) {
            const TQV_Object* child = obj->GetChild(i);
            if (keys.contains(child->EGUID())) counts.twice = true;
            keys.insert(child->EGUID());
            if (const auto* table = dynamic_cast<const TQV_Table*>(child)) {
                ++counts.tables;
                QSet<qint32> chairs;
                for (const auto& segment : table->Segments())
                    if (segment->FSeatIdx >= 0) chairs.insert(segment->FSeatIdx);
                bool whole = chairs.size() == table->GetSeatCount();
                for (qint32 seat = 0; seat < table->GetSeatCount(); ++seat) whole = whole && chairs.contains(seat);
                if (!whole) ++counts.halftables;
            }
            if (const auto* seat = dynamic_cast<const TQV_Seat*>(child)) {
                ++counts.seats;
                counts.seatkeys.insert(GUIDToText36(seat->EGUID()));
            }
            Count(child, counts, keys);
        }
    }
    static TCounts Counted(const TQV_Object* plan) {
        TCounts counts;
        QSet<QUuid> keys;
        Count(plan, counts, keys);
        return counts;
    }
    TCounts OnServer() const {
        const QJsonObject stored = FServer.Dump(QStringLiteral("EventRoomlayouts")).begin()->toObject();
        QString error;
        const std::unique_ptr<TQV_Group> plan =
            ParseRoomGroupXML(stored.value(QStringLiteral("Layout_data")).toString().toUtf8(), error, FSaal);
        EXPECT_TRUE(plan) << error.toStdString();
        return plan ? Counted(plan.get()) : TCounts();
    }
    // Each table and seat once, here and on the server; Anna on her seat, which both plans hold,
    // and every seating of the server on a seat of its plan.
    void ExpectEachTableOnce() const {
        const TCounts here = Counted(Saal());
        EXPECT_EQ(here.tables, 2) << "here";
        EXPECT_EQ(here.seats, 16) << "here";
        EXPECT_FALSE(here.twice) << "an object is held twice here";
        const TCounts there = OnServer();
        EXPECT_EQ(there.tables, 2) << "on the server";
        EXPECT_EQ(there.seats, 16) << "on the server";
        EXPECT_FALSE(there.twice) << "an object is held twice on the server";
        const TQV_Seat* seat = Guest(0)->GetSeat();
        ASSERT_NE(seat, nullptr) << "Anna lost her seat";
        EXPECT_TRUE(here.seatkeys.contains(GUIDToText36(seat->EGUID()))) << "Anna sits on a seat of no plan";
        for (const QString& key : SeatingsOnServer().keys()) EXPECT_TRUE(there.seatkeys.contains(key)) << "a seating for a seat of no plan";
        EXPECT_EQ(SeatingsOnServer().value(GUIDToText36(seat->EGUID())), GUIDToText36(FGuests[0]));
    }
    // The other planner's program deletes the second table with its seat numbers.
    void OtherDeletesSecondTable() const {
        ASSERT_NO_FATAL_FAILURE(OtherChangesPlan([this](TQV_Group& plan) {
            TQV_OBjectList tables;
            plan.GetTables(tables);
            for (TQV_Object* table : std::as_const(tables))
                if (table->EGUID() == FSecondTable) table->EParent()->RemoveChild(table);
        }));
        for (const QString& seat : FSecondSeats)
            ASSERT_EQ(FServer.OtherUserWrites("DELETE", QStringLiteral("Seatinfos(FK_event_ID=guid'%1',FK_seat_ID=guid'%2')").arg(GUIDToText36(FEvent), seat), {}),
                      204);
    }
    // Here or on the server, each table has its seats and each seat its table: both tables or
    // the first alone.
    static void ExpectWhole(const TCounts& counts, int tables, const char* where) {
        EXPECT_EQ(counts.tables, tables) << where;
        EXPECT_EQ(counts.seats, 8 * tables) << where;
        EXPECT_EQ(counts.halftables, 0) << where << ": a table lacks seats or chairs";
        EXPECT_FALSE(counts.twice) << where << ": an object is held twice";
    }
    static const TQV_Object* Child(const TQV_Object* obj, qint32 i) { return obj->GetChildCount() > i ? obj->GetChild(i) : nullptr; }

    QUuid FSaal = QUuid::createUuid();
    QString FAnnasSeat;
    QUuid FSecondTable;
    QStringList FSecondSeats;
    TTableView* FPage = nullptr;
};

// Both answers to the question about the plan.
class ServerRegroup : public TRegroupSteps, public ::testing::WithParamInterface<bool> {};

// The two tables are one group; Room Design > Ungroup (the context menu of the group); the
// other planner moves the group; File > Upload to Server asks about the group in words.
TEST_P(ServerRegroup, UngroupAgainstAColleaguesMoveHoldsEachTableOnce) {
    const bool yes = GetParam();
    SeedSaal(true);
    ASSERT_NO_FATAL_FAILURE(OpenSaalInRoomDesign());
    ASSERT_EQ(Saal()->GetChildCount(), 1);
    const TQV_Object* group = Saal()->GetChild(0);
    ASSERT_EQ(group->EObjType(), qvObjGroup);
    const QUuid groupkey = group->EGUID();
    ASSERT_NO_FATAL_FAILURE(ContextMenu(group, {"Ungroup"}));
    ASSERT_EQ(Saal()->GetChildCount(), 2) << "the group was not taken apart";
    ASSERT_NO_FATAL_FAILURE(OtherChangesPlan([](TQV_Group& plan) {
        TQV_Object* moved = plan.GetChild(0);
        moved->MoveAbsolute(moved->ERect().X + 150, moved->ERect().Y + 120);
    }));
    const QString asked = UploadAnswering(yes, QStringLiteral("server_ungroup_asked.png"));
    EXPECT_TRUE(asked.startsWith(QStringLiteral("Saal1: the group of Table 1 and Table 2 in the field Floor plan was changed here and by another user.")))
        << asked.toStdString();
    EXPECT_TRUE(asked.contains(QStringLiteral("Your value: ungrouped\nThe other user's value: moved"))) << asked.toStdString();
    ASSERT_NO_FATAL_FAILURE(ExpectEachTableOnce());
    // Yes: the tables on their own; No: the group as the other planner moved it.
    EXPECT_EQ(Saal()->GetChildCount(), yes ? 2 : 1);
    if (!yes) {
        EXPECT_EQ(Child(Saal(), 0)->EGUID(), groupkey);
        EXPECT_EQ(Child(Saal(), 0)->GetChildCount(), 2);
    }
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

// The two tables on their own; Room Design: both selected, Group (not as one table); the server
// holds Anna's seating on a seat its plan has all along; the other planner moves the first
// table; File > Upload to Server asks about the group in words.
TEST_P(ServerRegroup, GroupAgainstAColleaguesMoveHoldsEachTableOnce) {
    const bool yes = GetParam();
    SeedSaal(false);
    ASSERT_NO_FATAL_FAILURE(OpenSaalInRoomDesign());
    ASSERT_EQ(Saal()->GetChildCount(), 2);
    const QPoint first = On(Saal()->GetChild(0));
    const QPoint second = On(Saal()->GetChild(1));
    QTest::mouseClick(FPage->View(), Qt::LeftButton, {}, first);
    QTest::mouseClick(FPage->View(), Qt::LeftButton, Qt::ShiftModifier, second);
    ASSERT_EQ(FPage->View()->Selection().size(), 2);
    S->OnMessage(QStringLiteral("No"));
    QTest::mouseClick(FPage->View(), Qt::RightButton, {}, second);
    ASSERT_TRUE(S->ContextMenu(FPage->View(), second, {"Group"}));
    ASSERT_TRUE(S->AllDialogsAnswered());
    ASSERT_EQ(Saal()->GetChildCount(), 1) << "the tables were not grouped";
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    // Between the Group and the upload: Anna's seating on the server is on a seat of its plan.
    const TCounts before = OnServer();
    for (const QString& key : SeatingsOnServer().keys()) EXPECT_TRUE(before.seatkeys.contains(key)) << "a seating for a seat of no plan";
    EXPECT_EQ(SeatingsOnServer(), (QMap<QString, QString>{{FAnnasSeat, GUIDToText36(FGuests[0])}}));

    ASSERT_NO_FATAL_FAILURE(OtherChangesPlan([](TQV_Group& plan) {
        TQV_Object* moved = plan.GetChild(0);
        moved->MoveAbsolute(moved->ERect().X, moved->ERect().Y + 200);
    }));
    const QString asked = UploadAnswering(yes, QStringLiteral("server_group_asked.png"));
    EXPECT_TRUE(asked.startsWith(QStringLiteral("Saal1: the group of Table 1 and Table 2 in the field Floor plan was changed here and by another user.")))
        << asked.toStdString();
    EXPECT_TRUE(asked.contains(QStringLiteral("Your value: grouped\nThe other user's value: moved"))) << asked.toStdString();
    ASSERT_NO_FATAL_FAILURE(ExpectEachTableOnce());
    EXPECT_EQ(Guest(0)->GetSeat()->EGUID(), QUuid(FAnnasSeat)) << "Anna is on another seat";
    // Yes: the group; No: the tables on their own, the first where the other planner put it.
    EXPECT_EQ(Saal()->GetChildCount(), yes ? 1 : 2);
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

// Group (the tables on their own) or Ungroup (the two in one group), offline or not, and the
// answer.
class ServerRegroupAgainstADeletion : public TRegroupSteps, public ::testing::WithParamInterface<std::tuple<bool, bool, bool>> {};

// Room Design: Group (both tables selected, not as one table) or Ungroup (the group's context
// menu), online or offline after a cancelled sign-in; the other planner deletes the second
// table with its seat numbers. Leaving Room Design (online) or File > Synchronize (offline) asks
// about the group, named by both its tables, saying the deletion; each answer leaves each table
// whole or gone, here and on the server, and a table kept takes guests.
TEST_P(ServerRegroupAgainstADeletion, EachTableKeepsItsSeatsOrGoesWithThem) {
    const auto [group, offline, yes] = GetParam();
    SeedSaal(!group);
    ASSERT_NO_FATAL_FAILURE(OpenSaalInRoomDesign());
    if (offline) {
        RequireSignIn(true);
        CancelNextSignIn();
        ASSERT_TRUE(S->Menu({"File", "Synchronize with Server"}));
        ASSERT_TRUE(S->AllDialogsAnswered());
        ASSERT_FALSE(S->Form().ServerHost()->RESTModule()->ERESTOnline());
        RequireSignIn(false);
    }
    if (group) {
        const QPoint first = On(Saal()->GetChild(0));
        const QPoint second = On(Saal()->GetChild(1));
        QTest::mouseClick(FPage->View(), Qt::LeftButton, {}, first);
        QTest::mouseClick(FPage->View(), Qt::LeftButton, Qt::ShiftModifier, second);
        S->OnMessage(QStringLiteral("No"));
        QTest::mouseClick(FPage->View(), Qt::RightButton, {}, second);
        ASSERT_TRUE(S->ContextMenu(FPage->View(), second, {"Group"}));
        ASSERT_TRUE(S->AllDialogsAnswered());
        ASSERT_EQ(Saal()->GetChildCount(), 1) << "the tables were not grouped";
    } else {
        ASSERT_NO_FATAL_FAILURE(ContextMenu(Saal()->GetChild(0), {"Ungroup"}));
        ASSERT_EQ(Saal()->GetChildCount(), 2) << "the group was not taken apart";
    }
    ASSERT_NO_FATAL_FAILURE(OtherDeletesSecondTable());

    QString asked;
    const QString answer = yes ? QStringLiteral("Yes") : QStringLiteral("No");
    if (offline) {
        ASSERT_TRUE(S->Menu({"View", "Seating"}));
        ASSERT_NO_FATAL_FAILURE(SignInAndSynchronize(&asked, answer));
    } else {
        OnQuestion(&asked, QStringLiteral("server_regroup_against_a_deletion_asked.png"), answer);
        ASSERT_TRUE(S->Menu({"View", "Seating"}));
    }
    ASSERT_TRUE(S->AllDialogsAnswered());
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    EXPECT_TRUE(asked.startsWith(QStringLiteral("Saal1: the group of Table 1 and Table 2 in the field Floor plan was changed here and by another user.")))
        << asked.toStdString();
    EXPECT_TRUE(asked.contains(QStringLiteral("Your value: %1\nThe other user's value: Table 2 deleted").arg(group ? u"grouped" : u"ungrouped")))
        << asked.toStdString();
    const int tables = yes ? 2 : 1;
    ExpectWhole(Counted(Saal()), tables, "here");
    ExpectWhole(OnServer(), tables, "on the server");
    ASSERT_NE(Guest(0)->GetSeat(), nullptr) << "Anna lost her seat";
    EXPECT_EQ(Guest(0)->GetSeat()->EGUID(), QUuid(FAnnasSeat));
    if (yes) {
        // A seat of the table kept takes Bert, here and on the server.
        TQV_Seat* seat = Event()->RoomSeating()->SeatByGuid(QUuid(FSecondSeats[2]));
        ASSERT_NE(seat, nullptr) << "the second table's seat is not there";
        QDrag* drag = HoldGuestDrag(QStringLiteral("Bert"));
        ASSERT_NE(drag, nullptr);
        test::DropOn(FPage->View(), *drag->mimeData(), OnSeat(FPage->View(), seat), kGuestDragActions);
        delete drag;
        ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
        EXPECT_EQ(Guest(1)->GetSeat(), seat) << "Bert is not seated at the table kept";
        EXPECT_EQ(SeatingsOnServer().value(FSecondSeats[2]), GUIDToText36(FGuests[1]));
        // Its seats are numbered on the server again.
        QStringList numbered;
        for (const QJsonValue& v : FServer.Dump(QStringLiteral("Seatinfos")))
            if (FSecondSeats.contains(v[QStringLiteral("FK_seat_ID")].toString())) numbered << v[QStringLiteral("SeatID")].toString();
        EXPECT_EQ(numbered.size(), FSecondSeats.size()) << numbered.join(u' ').toStdString();
    }
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

// The program in German.
class ServerRegroupInGerman : public TRegroupSteps {
protected:
    void SetUp() override {
        TRegroupSteps::SetUp();
        S.reset();
        test::WriteFile(FUser.filePath(QStringLiteral("config/qvuser.ini")), "[Settings]\r\nLANGUAGE=DE\r\n");
        S = std::make_unique<TPlannerSession>(FUser.path(), QSize(1280, 860), FProgram->Path());
        S->LetPass(QStringLiteral("ServerWaitForm"));
    }
    void TearDown() override {
        S.reset();
        SetLanguage(QStringLiteral("EN"));
    }
    QTemporaryDir FUser;
};

// Ungroup in Room Design while the other planner deletes a table of the group: leaving Room
// Design asks in German, naming the group by both its tables and saying the deletion; Yes keeps
// both tables whole.
TEST_F(ServerRegroupInGerman, TheQuestionNamesTheGroupAndTheDeletion) {
    SeedSaal(true);
    ASSERT_TRUE(S->Menu({"Datei", "Vom Server laden"}));
    ASSERT_TRUE(S->Menu({"Ansicht", "Raumplanung"}));
    FPage = ShowRoom(QStringLiteral("Saal1"));
    ASSERT_NE(FPage, nullptr);
    ASSERT_NO_FATAL_FAILURE(ContextMenu(Saal()->GetChild(0), {"Gruppierung aufheben"}));
    ASSERT_EQ(Saal()->GetChildCount(), 2) << "the group was not taken apart";
    ASSERT_NO_FATAL_FAILURE(OtherDeletesSecondTable());
    QString asked;
    OnQuestion(&asked, QStringLiteral("server_regroup_against_a_deletion_asked_DE.png"), QStringLiteral("Ja"));
    ASSERT_TRUE(S->Menu({"Ansicht", "Platzierung"}));
    ASSERT_TRUE(S->AllDialogsAnswered());
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    EXPECT_TRUE(asked.startsWith(QStringLiteral("Saal1: die Gruppe aus Tisch 1 und Tisch 2 "))) << asked.toStdString();
    EXPECT_TRUE(asked.contains(QStringLiteral("Gruppierung aufgehoben")) && asked.contains(QStringLiteral("Tisch 2 gelöscht")))
        << asked.toStdString();
    ExpectWhole(Counted(Saal()), 2, "here");
    ExpectWhole(OnServer(), 2, "on the server");
}

INSTANTIATE_TEST_SUITE_P(EachWay, ServerRegroupAgainstADeletion, ::testing::Combine(::testing::Bool(), ::testing::Bool(), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<bool, bool, bool>>& info) {
                             return std::string(std::get<0>(info.param) ? "Group" : "Ungroup") + (std::get<1>(info.param) ? "Offline" : "Online") +
                                    (std::get<2>(info.param) ? "Yes" : "No");
                         });

INSTANTIATE_TEST_SUITE_P(EachAnswer, ServerRegroup, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Yes" : "No"; });

} // namespace
} // namespace qv
