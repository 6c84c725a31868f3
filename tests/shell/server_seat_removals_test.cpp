// Room Design commands that take seats out of a server event's room (Delete Table, Delete on a
// table or a group of tables, a table made smaller) are one command with the server's seatings
// of those seats, read first: a seating this program does not hold (another planner seated a
// guest there within one poll) refuses the command, said once, and nothing changes, here or on
// the server; otherwise the plan goes to the server at once together with the deletion of those
// seatings, so that no seating is ever left for a seat no room holds. The other planner is the
// loopback server's second session, writing over HTTP.

#include "server_event_fixture.h"
#include "dialogs/log_console.h"
#include "foundation/localization.h"
#include "eventdata/event_xml_rooms.h"
#include "plan/object_group.h"
#include "plan/guest_drag_object.h"
#include "library_drag.h"

#include <QComboBox>
#include <QFileInfo>
#include <QJsonArray>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::Kept;
using test::TPlannerSession;

class ServerSeatRemovals : public test::TServerEventFixture {
protected:
    // Hall as the program that made it leaves it on the server: Table 1 and Table 2 (eight
    // seats each), the group of Table 3 and Table 4 (eight seats each) and Table 5 (twelve
    // seats, long enough to be made smaller), the numbers of their seats published; Anna on
    // Table 1, Bert on Table 2, Cora on Table 3 (each on the table's first seat); Dora invited
    // and without a seat. The seats of each table by its number (1 to 5).
    void SeedHall() {
        const QString event = GUIDToText36(FEvent);
        TQV_Group plan(FHall, nullptr, TGPRect{0, 0, 2400, 1400});
        plan.SetObjectName(QStringLiteral("Hall"));
        const auto table = [&plan](qint32 side, qint32 x, qint32 y) {
            std::unique_ptr<TQV_Table> t = TableFactory->CreateRectTable(1, side, 1, side, 1, side, QStringLiteral("rctable2"), 0, 0, false);
            t->MoveAbsolute(x, y);
            TQV_Table* raw = t.get();
            plan.AddChild(t.release());
            return raw;
        };
        table(3, 100, 100);
        table(3, 800, 100);
        TQV_Table* three = table(3, 100, 700);
        TQV_Table* four = table(3, 600, 700);
        TQV_ObjectGroup::CreateFromList({three, four}, &plan, false);
        plan.RemoveChild(three);
        plan.RemoveChild(four);
        table(5, 1300, 700);
        qint32 count = 0;
        plan.RenumSeats(count);
        plan.EnsureTreeNumbering();
        TQV_OBjectList tables;
        plan.GetTables(tables);
        QJsonArray infos;
        FTables.clear();
        for (TQV_Object* obj : std::as_const(tables)) {
            auto* t = dynamic_cast<TQV_Table*>(obj);
            if (t == nullptr) continue;
            QStringList seats;
            for (qint32 k = 0; k < t->GetSeatCount(); ++k) {
                seats << GUIDToText36(t->GetSeat(k)->EGUID());
                infos.append(Kept({{QStringLiteral("FK_event_ID"), event}, {QStringLiteral("FK_seat_ID"), seats.last()},
                                   {QStringLiteral("SeatID"), t->GetSeat(k)->SeatID()}, {QStringLiteral("TableID"), t->GetTableIdent()}}));
            }
            FTables.insert(t->GetDisplayName(), seats);
        }
        ASSERT_EQ(FTables.keys(), (QStringList{"Table 1", "Table 2", "Table 3", "Table 4", "Table 5"}));
        QBuffer buf;
        buf.open(QIODevice::WriteOnly);
        plan.WriteXML(buf);
        FServer.Seed(QStringLiteral("EventRoomlayouts"),
                     {Kept({{QStringLiteral("FK_event_ID"), event}, {QStringLiteral("FK_location_ID"), test::kNoPlace},
                            {QStringLiteral("FK_roomlayout_ID"), GUIDToText36(FHall)}, {QStringLiteral("Layout_name"), QStringLiteral("Hall")},
                            {QStringLiteral("Layout_data"), QString::fromUtf8(buf.data()).remove(u'\r')}})});
        FServer.Seed(QStringLiteral("Seatinfos"), infos);
        QJsonArray seatings;
        for (int i = 0; i < 3; ++i)
            seatings.append(Kept({{QStringLiteral("FK_event_ID"), event},
                                  {QStringLiteral("FK_seat_ID"), FTables.value(QStringLiteral("Table %1").arg(i + 1)).first()},
                                  {QStringLiteral("FK_person_ID"), GUIDToText36(FGuests[i])}}));
        FServer.Seed(QStringLiteral("Seatings"), seatings);
        FDora = SeedDora();
    }
    // The event loaded, Room Design with Hall's page in front.
    void OpenHallInRoomDesign() {
        ASSERT_NO_FATAL_FAILURE(OpenEvent());
        ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
        ASSERT_TRUE(S->Menu({"View", "Room Design"}));
        FPage = ShowRoom(QStringLiteral("Hall"));
        ASSERT_NE(FPage, nullptr);
    }

    TRoom* Hall() const { return Rooms()->GetRoomByGuid(FHall); }
    TQV_ViewControl* View() const { return FPage->View(); }
    // The table of that number as Hall's plan here holds it, by its first seat; nullptr when
    // the plan lacks it.
    TQV_Table* HallTable(const QString& name) const {
        TQV_Seat* seat = Event()->RoomSeating()->SeatByGuid(QUuid(FTables.value(name).value(0)));
        return seat != nullptr ? dynamic_cast<TQV_Table*>(seat->EParent()) : nullptr;
    }
    // A point of the room view on the object (world rectangle), at its middle or, with `right`,
    // on the middle of its right edge.
    QPoint On(const TQV_Object* obj, bool right = false) const {
        View()->ScrollIntoView(const_cast<TQV_Object*>(obj));
        TPlannerSession::Settle();
        const TGPRect r = obj->GetObjectWorldRect();
        const TPoint p = View()->ViewToScreen(TPoint{right ? r.X + r.Width : r.X + r.Width / 2, r.Y + r.Height / 2});
        return {p.X, p.Y};
    }
    void Click(QPoint at) const {
        QTest::mouseClick(View(), Qt::LeftButton, {}, at);
        TPlannerSession::Settle();
    }
    // The table made smaller by two cells: its right edge's handle dragged to the left.
    void MakeSmaller(TQV_Table* table) const {
        Click(On(table));
        const QPoint from = On(table, true);
        const TPoint to = View()->ViewToScreen(TPoint{table->GetObjectWorldRect().X + table->GetObjectWorldRect().Width - 2 * kTableCellPitch,
                                                      table->GetObjectWorldRect().Y + table->GetObjectWorldRect().Height / 2});
        QTest::mousePress(View(), Qt::LeftButton, {}, from);
        for (int i = 1; i <= 4; ++i) {
            const QPoint at = from + (QPoint(to.X, to.Y) - from) * i / 4;
            QMouseEvent move(QEvent::MouseMove, at, View()->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
            QApplication::sendEvent(View(), &move);
        }
        QTest::mouseRelease(View(), Qt::LeftButton, {}, QPoint(to.X, to.Y));
        TPlannerSession::Settle();
    }

    // Seats of every room's plan as the server stores it.
    QSet<QString> SeatsOfServerRooms() const {
        QSet<QString> seats;
        for (const QJsonValue& room : FServer.Dump(QStringLiteral("EventRoomlayouts"))) {
            QString error;
            const std::unique_ptr<TQV_Group> plan = ParseRoomGroupXML(room[QStringLiteral("Layout_data")].toString().toUtf8(), error,
                                                                      QUuid(room[QStringLiteral("FK_roomlayout_ID")].toString()));
            if (!plan) continue;
            TQV_SeatList list;
            plan->GetSeats(list);
            for (const TQV_Seat* seat : std::as_const(list)) seats.insert(GUIDToText36(seat->EGUID()));
        }
        return seats;
    }
    // The server's seatings on a seat that no room of the server holds: seat to guest.
    QMap<QString, QString> SeatingsOfNoRoom() const {
        const QSet<QString> seats = SeatsOfServerRooms();
        QMap<QString, QString> lost;
        const QMap<QString, QString> seatings = SeatingsOnServer();
        for (auto it = seatings.cbegin(); it != seatings.cend(); ++it)
            if (!seats.contains(it.key())) lost.insert(it.key(), it.value());
        return lost;
    }
    // The server's seat numbers of seats no room of the server holds.
    QStringList SeatNumbersOfNoRoom() const {
        const QSet<QString> seats = SeatsOfServerRooms();
        QStringList lost;
        for (const QJsonValue& v : FServer.Dump(QStringLiteral("Seatinfos")))
            if (!seats.contains(v[QStringLiteral("FK_seat_ID")].toString())) lost << v[QStringLiteral("FK_seat_ID")].toString();
        return lost;
    }
    // Whether Hall's plan on the server reads as the plan shown here.
    bool ServerHasHallAsShown() const {
        for (const QJsonValue& room : FServer.Dump(QStringLiteral("EventRoomlayouts")))
            if (QUuid(room[QStringLiteral("FK_roomlayout_ID")].toString()) == FHall)
                return Hall()->SameRESTValue(QStringLiteral("Layout_data"), room[QStringLiteral("Layout_data")], Hall()->GetAsXML());
        return false;
    }
    QStringList LogSince(qsizetype since) const { return S->Form().LogConsole()->Lines().mid(since); }
    // The server asks every client to sign in as "planner" with the password.
    void AskForPassword(const QString& password) const {
        FServer.Control(QStringLiteral("__control"), {{QStringLiteral("auth"), QJsonObject{{QStringLiteral("user"), QStringLiteral("planner")},
                                                                                           {QStringLiteral("password"), password}}}});
    }
    TQV_Guest* Dora() const { return Event()->GetGuest(FDora); }
    // A guest of the server's, invited and without a seat; the key.
    QUuid SeedGuest(const QString& first) const {
        const QUuid key = QUuid::createUuid();
        FServer.Seed(QStringLiteral("Guests"), {test::Kept({{QStringLiteral("FK_event_ID"), GUIDToText36(FEvent)},
                                                            {QStringLiteral("Person_ID"), GUIDToText36(key)},
                                                            {QStringLiteral("FIRSTNAME"), first},
                                                            {QStringLiteral("SURNAME"), QStringLiteral("Meier")},
                                                            {QStringLiteral("INVITED"), true}})});
        return key;
    }
    // Hall's plan as the server stores it.
    std::unique_ptr<TQV_Group> HallOnServer() const {
        for (const QJsonValue& room : FServer.Dump(QStringLiteral("EventRoomlayouts")))
            if (QUuid(room[QStringLiteral("FK_roomlayout_ID")].toString()) == FHall) {
                QString error;
                return ParseRoomGroupXML(room[QStringLiteral("Layout_data")].toString().toUtf8(), error, FHall);
            }
        return nullptr;
    }
    // The seat of the key in the plan, and the table of a name (by its first seat).
    static TQV_Seat* SeatIn(const TQV_Group* plan, const QString& key) {
        TQV_SeatList seats;
        if (plan) plan->GetSeats(seats);
        for (TQV_Seat* seat : std::as_const(seats))
            if (seat->EGUID() == QUuid(key)) return seat;
        return nullptr;
    }
    TQV_Table* TableIn(const TQV_Group* plan, const QString& name) const {
        TQV_Seat* seat = SeatIn(plan, FTables.value(name).value(0));
        return seat != nullptr ? dynamic_cast<TQV_Table*>(seat->EParent()) : nullptr;
    }
    static qsizetype TablesIn(const TQV_Group* plan) {
        TQV_OBjectList tables;
        if (plan) plan->GetTables(tables);
        return tables.size();
    }
    // The server's seat number of the seat.
    QString SeatNumberOnServer(const QString& seat) const {
        for (const QJsonValue& v : FServer.Dump(QStringLiteral("Seatinfos")))
            if (v[QStringLiteral("FK_seat_ID")].toString() == seat) return v[QStringLiteral("SeatID")].toString();
        return QString();
    }
    // Answers the seat number's dialog with the number.
    void OnSeatNumber(const QString& number) const {
        S->OnDialog(QStringLiteral("DynamicPromptForm"), [number](QWidget* d) {
            auto* field = TPlannerSession::FieldByLabel<QLineEdit>(d, QStringLiteral("Seat number"));
            ASSERT_NE(field, nullptr);
            TPlannerSession::Type(field, number);
            TPlannerSession::Click(d, QStringLiteral("OK"));
        });
    }
    // The table dragged by its middle by the offset, in screen points.
    void Drag(const TQV_Object* obj, QPoint by) const {
        Click(On(obj));
        const QPoint from = On(obj);
        QTest::mousePress(View(), Qt::LeftButton, {}, from);
        for (int i = 1; i <= 4; ++i) {
            const QPoint at = from + by * i / 4;
            QMouseEvent move(QEvent::MouseMove, at, View()->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
            QApplication::sendEvent(View(), &move);
        }
        QTest::mouseRelease(View(), Qt::LeftButton, {}, from + by);
        TPlannerSession::Settle();
    }
    // File > Synchronize with the password the server asks for: the sign-in is cancelled, and the
    // program keeps what is done from now on for the next sign-in.
    void GoOffline(const QString& password) const {
        AskForPassword(password);
        CancelNextSignIn();
        ASSERT_TRUE(S->Menu({"File", "Synchronize with Server"}));
        ASSERT_TRUE(S->AllDialogsAnswered());
        ASSERT_FALSE(S->Form().ServerHost()->RESTModule()->ERESTOnline());
    }
    // File > Synchronize, the planner signing in with the password.
    void SynchronizeWithPassword(const QString& password) const {
        AskForPassword(password);
        S->OnDialog(QStringLiteral("DynamicPromptForm"), [&password](QWidget* d) {
            TPlannerSession::Type(TPlannerSession::FieldByLabel<QLineEdit>(d, QStringLiteral("User name")), QStringLiteral("planner"));
            TPlannerSession::Type(TPlannerSession::FieldByLabel<QLineEdit>(d, QStringLiteral("Password")), password);
            TPlannerSession::Click(d, QStringLiteral("OK"));
        });
        ASSERT_TRUE(S->Menu({"File", "Synchronize with Server"}));
        ASSERT_TRUE(S->Form().ServerHost()->RESTModule()->ERESTOnline());
        ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    }

    // The other planner's program deletes the server's rows of the set that the test holds.
    void OtherDeletes(const QString& set, const std::function<bool(const QJsonObject&)>& row) const {
        const QJsonObject rows = FServer.Dump(set);
        for (auto it = rows.begin(); it != rows.end(); ++it)
            if (row(it->toObject())) {
                ASSERT_EQ(FServer.OtherUserWrites("DELETE", set + u'(' + it.key() + u')', {}), 204) << set.toStdString();
            }
    }
    // The room "Terrace" beside Hall, a table of two, the numbers of its seats published; its
    // seats.
    QSet<QString> SeedTerrace() const {
        QList<std::pair<QString, QString>> seats;
        FServer.Seed(QStringLiteral("EventRoomlayouts"), {RoomRow(FTerrace, QStringLiteral("Terrace"), 2, &seats)});
        QJsonArray infos;
        QSet<QString> keys;
        for (const auto& [seat, number] : std::as_const(seats)) {
            keys.insert(seat);
            infos.append(Kept({{QStringLiteral("FK_event_ID"), GUIDToText36(FEvent)}, {QStringLiteral("FK_seat_ID"), seat},
                               {QStringLiteral("SeatID"), number}, {QStringLiteral("TableID"), QStringLiteral("Table 1")}}));
        }
        FServer.Seed(QStringLiteral("Seatinfos"), infos);
        return keys;
    }
    // Its Delete Room: the room, and the seatings and seat numbers of its seats.
    void OtherDeletesRoom(const QUuid& room, const QSet<QString>& seats) const {
        ASSERT_EQ(FServer.OtherUserWrites("DELETE", RoomResource(room), {}), 204);
        const auto ofSeats = [&seats](const QJsonObject& row) { return seats.contains(row[QStringLiteral("FK_seat_ID")].toString()); };
        ASSERT_NO_FATAL_FAILURE(OtherDeletes(QStringLiteral("Seatings"), ofSeats));
        ASSERT_NO_FATAL_FAILURE(OtherDeletes(QStringLiteral("Seatinfos"), ofSeats));
    }
    QSet<QString> HallSeats() const {
        QSet<QString> seats;
        for (const QStringList& table : FTables) seats.unite(QSet<QString>(table.cbegin(), table.cend()));
        return seats;
    }
    // It writes Hall's plan.
    void OtherWritesHall(const TQV_Group& plan) const {
        QBuffer buf;
        buf.open(QIODevice::WriteOnly);
        plan.WriteXML(buf);
        ASSERT_EQ(FServer.OtherUserWrites("PUT", RoomResource(FHall),
                                          {{QStringLiteral("Layout_data"), QString::fromUtf8(buf.data()).remove(u'\r')}}),
                  204);
    }
    // Its Delete Table of the tables of Hall: the plan without them, and the seatings and seat
    // numbers of their seats.
    void OtherDeletesTables(const QStringList& names) const {
        std::unique_ptr<TQV_Group> plan = HallOnServer();
        ASSERT_NE(plan, nullptr);
        QSet<QString> seats;
        for (const QString& name : names) {
            TQV_Table* table = TableIn(plan.get(), name);
            ASSERT_NE(table, nullptr) << name.toStdString();
            seats.unite(QSet<QString>(FTables.value(name).cbegin(), FTables.value(name).cend()));
            ASSERT_NE(plan->RemoveChild(table), nullptr) << name.toStdString();
        }
        ASSERT_NO_FATAL_FAILURE(OtherWritesHall(*plan));
        const auto ofSeats = [&seats](const QJsonObject& row) { return seats.contains(row[QStringLiteral("FK_seat_ID")].toString()); };
        ASSERT_NO_FATAL_FAILURE(OtherDeletes(QStringLiteral("Seatings"), ofSeats));
        ASSERT_NO_FATAL_FAILURE(OtherDeletes(QStringLiteral("Seatinfos"), ofSeats));
    }
    // This program's writes of seat numbers since the request of that number.
    QStringList SeatNumberWrites(qsizetype since) const {
        QStringList written;
        const QJsonArray log = FServer.RequestLog();
        for (qsizetype i = since; i < log.size(); ++i) {
            if (log[i][QStringLiteral("sessid")].toString() == QLatin1String("other")) continue;
            QJsonArray parts = log[i][QStringLiteral("parts")].toArray();
            parts.prepend(log[i]);
            for (const QJsonValue& r : std::as_const(parts))
                if (r[QStringLiteral("method")].toString() != QLatin1String("GET") && r[QStringLiteral("path")].toString().contains(QLatin1String("Seatinfos")))
                    written << r[QStringLiteral("method")].toString() + u' ' + r[QStringLiteral("path")].toString();
        }
        return written;
    }

    QMap<QString, QStringList> FTables;
    QUuid FDora;
    TTableView* FPage = nullptr;
};

// Each way Room Design takes seats out of Hall, one poll behind a colleague who seated Dora
// there: the command is refused and said once, and the plan, its seatings and seat numbers stay
// on the server and here. After the poll that brings Dora, the same command goes at once (Room
// Design still open): the server's plan is the one shown, the seatings of the seats that went
// go with them (a table made smaller seats its guests again, on the server too), and no seating
// or seat number is left for a seat no room holds.
TEST_F(ServerSeatRemovals, EveryCommandThatTakesSeatsOutIsRefusedByAColleaguesSeatingOrGoesWithIt) {
    SeedHall();
    ASSERT_NO_FATAL_FAILURE(OpenHallInRoomDesign());
    const struct {
        const char* name;
        QString table;
        int dorasseat;
        std::function<void()> command;
        QStringList gone;
    } cases[] = {
        {"Delete Table on the table's context menu", QStringLiteral("Table 1"), 1,
         [&] { ASSERT_TRUE(S->ContextMenu(View(), On(HallTable(QStringLiteral("Table 1"))), {QStringLiteral("Delete Table")})); },
         {QStringLiteral("Table 1")}},
        {"Delete key on the selected table", QStringLiteral("Table 2"), 1,
         [&] {
             Click(On(HallTable(QStringLiteral("Table 2"))));
             QTest::keyClick(View(), Qt::Key_Delete);
             TPlannerSession::Settle();
         },
         {QStringLiteral("Table 2")}},
        {"Delete on the tool bar with a group of tables selected", QStringLiteral("Table 4"), 0,
         [&] {
             Click(On(HallTable(QStringLiteral("Table 3"))));
             ASSERT_TRUE(S->ToolButton(QStringLiteral("Delete the selected objects")));
         },
         {QStringLiteral("Table 3"), QStringLiteral("Table 4")}},
        {"a table made smaller by its handle", QStringLiteral("Table 5"), 11, [&] { MakeSmaller(HallTable(QStringLiteral("Table 5"))); },
         {QStringLiteral("Table 5")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(HallTable(c.table), nullptr);
        const QString seat = FTables.value(c.table).value(c.dorasseat);
        const QMap<QString, QString> seatedHere = [&] {
            QMap<QString, QString> seated;
            for (const auto& [table, seats] : FTables.asKeyValueRange())
                for (const QString& key : seats)
                    if (TQV_Seat* s = Event()->RoomSeating()->SeatByGuid(QUuid(key)); s && s->GetGuest()) seated.insert(key, s->GetGuest()->GuestName());
            return seated;
        }();
        ASSERT_EQ(OtherSeats(seat, FDora), 201);
        const QMap<QString, QString> seatings = SeatingsOnServer();
        const QJsonObject rooms = FServer.Dump(QStringLiteral("EventRoomlayouts"));
        const QJsonObject numbers = FServer.Dump(QStringLiteral("Seatinfos"));
        const QString plan = Hall()->GetAsXML();
        const QString title = S->Form().windowTitle();
        const qsizetype logged = S->Form().LogConsole()->Lines().size();
        // The tables are named as the plan shows them now (tables without a name of their own
        // are counted in the room's order).
        QStringList shown;
        for (const QString& name : c.gone) shown << HallTable(name)->GetDisplayName();
        const QString said = (shown.size() == 1 ? shown.first() : QStringLiteral("The selection of ") + shown.join(QStringLiteral(" and "))) +
                             QStringLiteral(" stays: another user changed the seatings at it");

        ASSERT_NO_FATAL_FAILURE(c.command());
        ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
        TPlannerSession::Settle();
        EXPECT_EQ(StatusText(), said);
        EXPECT_EQ(LogSince(logged).filter(said).size(), 1) << LogSince(logged).join(u'\n').toStdString();
        EXPECT_EQ(SeatingsOnServer(), seatings);
        EXPECT_EQ(FServer.Dump(QStringLiteral("EventRoomlayouts")), rooms);
        EXPECT_EQ(FServer.Dump(QStringLiteral("Seatinfos")), numbers);
        EXPECT_EQ(Hall()->GetAsXML(), plan) << "the plan here changed";
        EXPECT_EQ(S->Form().windowTitle(), title) << "the refused command left a change behind";
        for (const QString& name : c.gone) EXPECT_NE(HallTable(name), nullptr) << name.toStdString() << " went here";
        for (const auto& [key, guest] : seatedHere.asKeyValueRange()) {
            TQV_Seat* s = Event()->RoomSeating()->SeatByGuid(QUuid(key));
            EXPECT_TRUE(s && s->GetGuest() && s->GetGuest()->GuestName() == guest) << guest.toStdString() << " lost the seat here";
        }

        ASSERT_NO_FATAL_FAILURE(PollUntil([&] { return Dora() && Dora()->GetSeat() && Dora()->GetSeat()->EGUID() == QUuid(seat); },
                                          "Dora's seating does not come"));
        QSet<QString> before;
        for (const QString& name : c.gone) before.unite(QSet<QString>(FTables.value(name).cbegin(), FTables.value(name).cend()));
        ASSERT_NO_FATAL_FAILURE(c.command());
        ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
        TPlannerSession::Settle();
        EXPECT_TRUE(ServerHasHallAsShown()) << "the plan is not on the server at once";
        EXPECT_TRUE(SeatingsOfNoRoom().isEmpty()) << SeatingsOfNoRoom().keys().join(u' ').toStdString();
        EXPECT_TRUE(SeatNumbersOfNoRoom().isEmpty()) << SeatNumbersOfNoRoom().join(u' ').toStdString();
        EXPECT_TRUE(SeatsOfServerRooms().intersect(before).isEmpty()) << "a seat that went is on the server's plan";
        if (c.table == QLatin1String("Table 5")) {
            // Made smaller, the table seats Dora again, here and on the server.
            ASSERT_NE(Dora()->GetSeat(), nullptr);
            EXPECT_EQ(SeatingsOnServer().value(GUIDToText36(Dora()->GetSeat()->EGUID())), GUIDToText36(FDora));
            EXPECT_LT(Dora()->GetSeat()->EParent()->GetSeatCount(), 12);
        } else {
            for (const QString& name : c.gone) EXPECT_EQ(HallTable(name), nullptr) << name.toStdString() << " stayed here";
            EXPECT_EQ(Dora()->GetSeat(), nullptr);
            EXPECT_FALSE(SeatingsOnServer().values().contains(GUIDToText36(FDora)));
        }
        EXPECT_FALSE(Hall()->HoldsEditsForLater()) << "the plan is held as if not sent";
        EXPECT_EQ(StatusText(), QString()) << "the refusal is still said after the command went";
    }
    // The guests of the tables that went are unseated here and on the server.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Guest(i)->GetSeat(), nullptr) << kFirst[i];
        EXPECT_FALSE(SeatingsOnServer().values().contains(GUIDToText36(FGuests[i]))) << kFirst[i];
    }
    EXPECT_FALSE(S->Form().LogConsole()->isVisible()) << "the log window opened";
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

// The other planner changes Hall itself (its print areas) within one poll: Delete Table is
// refused and said once, nothing is written, and the table stays with its guest; left, Room
// Design takes the colleague's change, and the table goes the next time.
TEST_F(ServerSeatRemovals, ARoomTheColleagueChangedMeanwhileKeepsTheTable) {
    SeedHall();
    ASSERT_NO_FATAL_FAILURE(OpenHallInRoomDesign());
    ASSERT_EQ(FServer.OtherUserWrites("PUT", RoomResource(FHall),
                                      {{QStringLiteral("Layout_printareas"), QStringLiteral("<printareas>\n<printarea name=\"Stage\" left=\"700\" "
                                                                                             "top=\"40\" width=\"300\" height=\"150\" />\n</printareas>\n")}}),
              204);
    const QMap<QString, QString> seatings = SeatingsOnServer();
    const QJsonObject rooms = FServer.Dump(QStringLiteral("EventRoomlayouts"));
    const qsizetype logged = S->Form().LogConsole()->Lines().size();
    ASSERT_TRUE(S->ContextMenu(View(), On(HallTable(QStringLiteral("Table 1"))), {QStringLiteral("Delete Table")}));
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    const QString said = QStringLiteral("Table 1 stays: another user changed the plan of Hall meanwhile");
    EXPECT_EQ(StatusText(), said);
    EXPECT_EQ(LogSince(logged).filter(said).size(), 1) << LogSince(logged).join(u'\n').toStdString();
    EXPECT_EQ(SeatingsOnServer(), seatings);
    EXPECT_EQ(FServer.Dump(QStringLiteral("EventRoomlayouts")), rooms);
    ASSERT_NE(HallTable(QStringLiteral("Table 1")), nullptr);
    EXPECT_EQ(Guest(0)->GetSeat(), HallTable(QStringLiteral("Table 1"))->GetSeat(0));
    TPlannerSession::Picture(&S->Form(), QStringLiteral("server_table_delete_refused.png"));

    ASSERT_TRUE(S->Menu({"View", "Seating"}));
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    ASSERT_NO_FATAL_FAILURE(PollUntil([&] { return Hall()->group()->PrintAreas() && Hall()->group()->PrintAreas()->Count() == 1; },
                                      "the colleague's print area does not come"));
    ASSERT_TRUE(S->Menu({"View", "Room Design"}));
    ASSERT_TRUE(S->ContextMenu(View(), On(HallTable(QStringLiteral("Table 1"))), {QStringLiteral("Delete Table")}));
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    EXPECT_EQ(HallTable(QStringLiteral("Table 1")), nullptr);
    EXPECT_TRUE(ServerHasHallAsShown());
    EXPECT_EQ(Guest(0)->GetSeat(), nullptr);
    EXPECT_FALSE(SeatingsOnServer().values().contains(GUIDToText36(FGuests[0])));
    EXPECT_TRUE(SeatingsOfNoRoom().isEmpty());
    EXPECT_EQ(StatusText(), QString());
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

// Offline after the sign-in was refused, this planner deletes a table in Room Design: it goes
// here and is kept whole for the next sign-in. At File > Synchronize it is refused when the
// other planner seated Dora at it meanwhile (said once; the table and Anna's seat come back
// here and stayed on the server); with nobody's change there it goes with its seatings and
// seat numbers.
TEST_F(ServerSeatRemovals, ATableDeletedOfflineIsCheckedAtSynchronize) {
    SeedHall();
    ASSERT_NO_FATAL_FAILURE(OpenHallInRoomDesign());
    const struct {
        const char* name;
        QString table;
        int guest;
        bool colleague;
    } cases[] = {{"Dora seated at it meanwhile", QStringLiteral("Table 1"), 0, true}, {"nobody's change", QStringLiteral("Table 2"), 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString shown = HallTable(c.table)->GetDisplayName();
        const QMap<QString, QString> seatings = SeatingsOnServer();
        const QJsonObject rooms = FServer.Dump(QStringLiteral("EventRoomlayouts"));
        // The server asks for a password this program does not hold (it signed in with another
        // at the synchronisation before), and the planner cancels the sign-in.
        const QString password = QStringLiteral("%1 %2").arg(QLatin1String(c.name)).arg(QUuid::createUuid().toString());
        AskForPassword(password);
        CancelNextSignIn();
        ASSERT_TRUE(S->ContextMenu(View(), On(HallTable(c.table)), {QStringLiteral("Delete Table")}));
        ASSERT_TRUE(S->AllDialogsAnswered());
        ASSERT_FALSE(S->Form().ServerHost()->RESTModule()->ERESTOnline());
        ASSERT_EQ(HallTable(c.table), nullptr) << "offline the table goes here and is kept for the sign-in";
        EXPECT_EQ(Guest(c.guest)->GetSeat(), nullptr);
        EXPECT_EQ(SeatingsOnServer(), seatings);
        EXPECT_EQ(FServer.Dump(QStringLiteral("EventRoomlayouts")), rooms);
        RequireSignIn(false);
        const QString seat = FTables.value(c.table).value(1);
        if (c.colleague) {
            ASSERT_EQ(OtherSeats(seat, FDora), 201);
        }
        const qsizetype logged = S->Form().LogConsole()->Lines().size();
        ASSERT_NO_FATAL_FAILURE(SynchronizeWithPassword(password));
        if (c.colleague) {
            const QString said = shown + QStringLiteral(" stays: another user changed the seatings at it");
            EXPECT_EQ(StatusText(), said);
            EXPECT_EQ(LogSince(logged).filter(said).size(), 1) << LogSince(logged).join(u'\n').toStdString();
            EXPECT_EQ(FServer.Dump(QStringLiteral("EventRoomlayouts")), rooms);
            QMap<QString, QString> theirs = seatings;
            theirs.insert(seat, GUIDToText36(FDora));
            EXPECT_EQ(SeatingsOnServer(), theirs);
            ASSERT_NO_FATAL_FAILURE(PollUntil([&] { return HallTable(c.table) && Guest(c.guest)->GetSeat() && Dora()->GetSeat(); },
                                              "the table does not come back with its guests"));
            EXPECT_EQ(Guest(c.guest)->GetSeat(), HallTable(c.table)->GetSeat(0));
            EXPECT_EQ(Dora()->GetSeat(), HallTable(c.table)->GetSeat(1));
        } else {
            EXPECT_EQ(HallTable(c.table), nullptr);
            EXPECT_FALSE(SeatingsOnServer().values().contains(GUIDToText36(FGuests[c.guest])));
            EXPECT_TRUE(SeatsOfServerRooms().intersect(QSet<QString>(FTables.value(c.table).cbegin(), FTables.value(c.table).cend())).isEmpty());
            ASSERT_NO_FATAL_FAILURE(PollUntil([&] { return ServerHasHallAsShown(); }, "the plan here is not the server's"));
        }
        EXPECT_TRUE(SeatingsOfNoRoom().isEmpty()) << SeatingsOfNoRoom().keys().join(u' ').toStdString();
        EXPECT_TRUE(SeatNumbersOfNoRoom().isEmpty()) << SeatNumbersOfNoRoom().join(u' ').toStdString();
    }
    EXPECT_FALSE(S->Form().LogConsole()->isVisible()) << "the log window opened";
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

// Offline, Room Design changes Hall before and after a command that takes seats out of it
// (Delete Table, Delete on a group of tables, a table made smaller), which the other planner's
// seating there refuses at File > Synchronize: the refusal is said once and takes back only that
// command's change. The tables come back with their seats, the other planner's guest and this
// program's guests on them; every other change of the plan made offline (kept before the
// command, held in Room Design when the command wrote the plan, made after it, left in Room
// Design or still held there at Synchronize) stays here and reaches the server, with the seat
// numbers, and a new load shows them all.
TEST_F(ServerSeatRemovals, ARefusedRemovalKeptOfflineTakesBackOnlyItsOwnChangeOfThePlan) {
    SeedHall();
    const QUuid emil = SeedGuest(QStringLiteral("Emil"));
    const QUuid frieda = SeedGuest(QStringLiteral("Frieda"));
    ASSERT_NO_FATAL_FAILURE(OpenHallInRoomDesign());
    const auto roomDesign = [&] {
        ASSERT_TRUE(S->Menu({"View", "Room Design"}));
        FPage = ShowRoom(QStringLiteral("Hall"));
        ASSERT_NE(FPage, nullptr);
    };
    const auto leave = [&] { ASSERT_TRUE(S->Menu({"View", "Seating"})); };
    const auto turn = [&](const QString& table) {
        ASSERT_TRUE(S->ContextMenu(View(), On(HallTable(table)), {QStringLiteral("Rotate Right")}));
    };
    const auto renumber = [&](const QString& table, int seat, const QString& number) {
        OnSeatNumber(number);
        ASSERT_TRUE(S->ContextMenu(View(), On(Event()->RoomSeating()->SeatByGuid(QUuid(FTables.value(table).value(seat)))),
                                   {QStringLiteral("Seat number...")}));
        ASSERT_TRUE(S->AllDialogsAnswered());
    };
    // What the offline changes other than the refused command leave, each as a plan shows it:
    // gathered case by case, and checked here, on the server and after a new load.
    QList<std::pair<QString, std::function<bool(const TQV_Group*)>>> kept;
    qint32 moved = 0;
    const auto keeps = [&](const QString& what, std::function<bool(const TQV_Group*)> shown) { kept.append({what, std::move(shown)}); };
    const auto turned = [&](const QString& table) {
        // Laid out anew, upright: the long side of the table (seeded lying) is its height.
        keeps(table + QStringLiteral(" turned"), [this, table](const TQV_Group* plan) {
            const TQV_Table* t = TableIn(plan, table);
            return t && t->GetObjectWorldRect().Height > t->GetObjectWorldRect().Width;
        });
    };
    const auto numbered = [&](const QString& table, int seat, const QString& number) {
        const QString key = FTables.value(table).value(seat);
        keeps(table + QStringLiteral(" seat ") + number, [key, number](const TQV_Group* plan) {
            return SeatIn(plan, key) && SeatIn(plan, key)->SeatID() == number;
        });
    };
    // Where Table 5 lies before it is made smaller.
    TGPRect longtable;
    // The other planner moves Table 5 in Hall's plan on the server.
    qint32 theirtop = 0;
    const auto colleagueMovesTable5 = [&] {
        std::unique_ptr<TQV_Group> plan = HallOnServer();
        ASSERT_NE(plan, nullptr);
        TQV_Table* table = TableIn(plan.get(), QStringLiteral("Table 5"));
        ASSERT_NE(table, nullptr);
        theirtop = table->GetObjectWorldRect().Y - 300;
        table->MoveAbsolute(table->GetObjectWorldRect().X, theirtop);
        ASSERT_NO_FATAL_FAILURE(OtherWritesHall(*plan));
        keeps(QStringLiteral("the other planner's Table 5"), [this, &theirtop](const TQV_Group* plan) {
            return TableIn(plan, QStringLiteral("Table 5")) && TableIn(plan, QStringLiteral("Table 5"))->GetObjectWorldRect().Y == theirtop;
        });
    };
    const struct {
        const char* name;
        QString table;
        // This program's guest at it (on its first seat), if any; the seat the other planner
        // seats theirs on, and theirs (none: the other planner changes the plan instead).
        int guest;
        int seat;
        QUuid theirs;
        std::function<void()> before, command, after;
        // Room Design left before File > Synchronize, else after it.
        bool leftfirst;
    } cases[] = {
        {"Delete Table; a table turned and kept before it, a seat renumbered after it", QStringLiteral("Table 1"), 0, 1, FDora,
         [&] {
             turn(QStringLiteral("Table 2"));
             turned(QStringLiteral("Table 2"));
             // Room Design left and opened again: the turn is kept as a change of its own.
             ASSERT_NO_FATAL_FAILURE(leave());
             ASSERT_NO_FATAL_FAILURE(roomDesign());
         },
         [&] { ASSERT_TRUE(S->ContextMenu(View(), On(HallTable(QStringLiteral("Table 1"))), {QStringLiteral("Delete Table")})); },
         [&] {
             renumber(QStringLiteral("Table 2"), 2, QStringLiteral("E7"));
             numbered(QStringLiteral("Table 2"), 2, QStringLiteral("E7"));
         },
         true},
        {"Delete on a group of tables; a table moved and held when it wrote the plan, a table added after it and held at "
         "Synchronize",
         QStringLiteral("Table 4"), -1, 0, emil,
         [&] {
             const qint32 x = HallTable(QStringLiteral("Table 2"))->GetObjectWorldRect().X;
             Drag(HallTable(QStringLiteral("Table 2")), QPoint(120, 0));
             moved = HallTable(QStringLiteral("Table 2"))->GetObjectWorldRect().X;
             ASSERT_NE(moved, x) << "the table did not move";
             keeps(QStringLiteral("Table 2 moved"), [this, &moved](const TQV_Group* plan) {
                 return TableIn(plan, QStringLiteral("Table 2")) && TableIn(plan, QStringLiteral("Table 2"))->GetObjectWorldRect().X == moved;
             });
         },
         [&] {
             Click(On(HallTable(QStringLiteral("Table 3"))));
             ASSERT_TRUE(S->ToolButton(QStringLiteral("Delete the selected objects")));
         },
         [&] {
             const qsizetype tables = TablesIn(Hall()->group());
             ASSERT_TRUE(S->ContextMenu(View(), On(HallTable(QStringLiteral("Table 2"))), {QStringLiteral("Duplicate")}));
             ASSERT_EQ(TablesIn(Hall()->group()), tables + 1) << "no table was added";
             keeps(QStringLiteral("a table added"), [this](const TQV_Group* plan) { return TablesIn(plan) == FTables.size() + 1; });
         },
         false},
        {"a table made smaller; a seat renumbered before it, a table and the smaller one turned after it", QStringLiteral("Table 5"), -1,
         11, frieda,
         [&] {
             renumber(QStringLiteral("Table 5"), 0, QStringLiteral("F9"));
             numbered(QStringLiteral("Table 5"), 0, QStringLiteral("F9"));
             longtable = HallTable(QStringLiteral("Table 5"))->GetObjectWorldRect();
         },
         [&] { MakeSmaller(HallTable(QStringLiteral("Table 5"))); },
         [&] {
             turn(QStringLiteral("Table 1"));
             turned(QStringLiteral("Table 1"));
             // The smaller table (its seats are new, its corner where it was) turned too: that
             // goes back with the command, as the refusal says the table stays.
             TQV_OBjectList all;
             Hall()->group()->GetTables(all);
             const auto smaller = std::find_if(all.cbegin(), all.cend(), [&](const TQV_Object* t) {
                 return t->GetObjectWorldRect().X == longtable.X && t->GetObjectWorldRect().Y == longtable.Y;
             });
             ASSERT_NE(smaller, all.cend()) << "the smaller table is not found";
             ASSERT_LT((*smaller)->GetSeatCount(), 12);
             ASSERT_TRUE(S->ContextMenu(View(), On(*smaller), {QStringLiteral("Rotate Right")}));
         },
         true},
        {"Delete Table refused by the other planner's change of the plan; a seat renumbered before it", QStringLiteral("Table 2"), 1,
         -1, QUuid(),
         [&] {
             renumber(QStringLiteral("Table 1"), 2, QStringLiteral("G3"));
             numbered(QStringLiteral("Table 1"), 2, QStringLiteral("G3"));
         },
         [&] {
             // On its corner: the table added beside it covers its middle.
             ASSERT_NE(HallTable(QStringLiteral("Table 2")), nullptr);
             const TGPRect r = HallTable(QStringLiteral("Table 2"))->GetObjectWorldRect();
             On(HallTable(QStringLiteral("Table 2"))); // scrolled into view
             const TPoint corner = View()->ViewToScreen(TPoint{r.X + kTableCellPitch / 3, r.Y + kTableCellPitch / 3});
             ASSERT_TRUE(S->ContextMenu(View(), QPoint(corner.X, corner.Y), {QStringLiteral("Delete Table")}));
         },
         [] {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString shown = c.table == QLatin1String("Table 4") ? QStringLiteral("The selection of %1 and %2")
                                                                        .arg(HallTable(QStringLiteral("Table 3"))->GetDisplayName(),
                                                                             HallTable(QStringLiteral("Table 4"))->GetDisplayName())
                                                                  : HallTable(c.table)->GetDisplayName();
        const QSet<QString> seats(FTables.value(c.table).cbegin(), FTables.value(c.table).cend());
        const QString password = QStringLiteral("%1 %2").arg(QLatin1String(c.name)).arg(QUuid::createUuid().toString());
        ASSERT_NO_FATAL_FAILURE(GoOffline(password));
        ASSERT_NO_FATAL_FAILURE(c.before());
        ASSERT_NO_FATAL_FAILURE(c.command());
        ASSERT_TRUE(S->AllDialogsAnswered());
        ASSERT_FALSE(Event()->RoomSeating()->SeatByGuid(QUuid(FTables.value(c.table).value(std::max(c.seat, 0))))) << "the seats did not go";
        ASSERT_NO_FATAL_FAILURE(c.after());
        if (c.leftfirst) {
            ASSERT_NO_FATAL_FAILURE(leave());
        }
        RequireSignIn(false);
        if (c.theirs.isNull())
            ASSERT_NO_FATAL_FAILURE(colleagueMovesTable5());
        else
            ASSERT_EQ(OtherSeats(FTables.value(c.table).value(c.seat), c.theirs), 201);
        const qsizetype logged = S->Form().LogConsole()->Lines().size();
        ASSERT_NO_FATAL_FAILURE(SynchronizeWithPassword(password));
        const QString said = shown + (c.theirs.isNull() ? QStringLiteral(" stays: another user changed the plan of Hall meanwhile")
                                                        : QStringLiteral(" stays: another user changed the seatings at it"));
        EXPECT_EQ(StatusText(), said);
        EXPECT_EQ(LogSince(logged).filter(QStringLiteral(" stays: ")).size(), 1) << LogSince(logged).join(u'\n').toStdString();
        if (!c.leftfirst) {
            ASSERT_NO_FATAL_FAILURE(leave());
            ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
        }
        // The tables are back with their seats, the other planner's guest and this program's.
        ASSERT_NO_FATAL_FAILURE(PollUntil(
            [&] {
                TQV_Seat* theirs = Event()->RoomSeating()->SeatByGuid(QUuid(FTables.value(c.table).value(std::max(c.seat, 0))));
                return theirs && (c.theirs.isNull() || (theirs->GetGuest() && theirs->GetGuest()->EGUID() == c.theirs)) &&
                       (c.guest < 0 || Guest(c.guest)->GetSeat() == HallTable(c.table)->GetSeat(0));
            },
            "the seats do not come back with their guests"));
        for (const QString& seat : seats) EXPECT_NE(SeatIn(Hall()->group(), seat), nullptr) << "a seat stays gone here";
        EXPECT_EQ(HallTable(c.table)->GetSeatCount(), seats.size()) << "the table holds other seats than its own";
        EXPECT_TRUE(SeatsOfServerRooms().contains(seats)) << "a seat went on the server";
        for (const auto& [what, shownin] : kept) {
            EXPECT_TRUE(shownin(Hall()->group())) << what.toStdString() << " was lost here";
            EXPECT_TRUE(shownin(HallOnServer().get())) << what.toStdString() << " is not on the server";
        }
        ASSERT_NO_FATAL_FAILURE(PollUntil([&] { return ServerHasHallAsShown(); }, "the plan here is not the server's"));
        EXPECT_TRUE(SeatingsOfNoRoom().isEmpty()) << SeatingsOfNoRoom().keys().join(u' ').toStdString();
        EXPECT_TRUE(SeatNumbersOfNoRoom().isEmpty()) << SeatNumbersOfNoRoom().join(u' ').toStdString();
        ASSERT_NO_FATAL_FAILURE(roomDesign());
    }
    EXPECT_EQ(SeatNumberOnServer(FTables.value(QStringLiteral("Table 2")).value(2)), QStringLiteral("E7"));
    EXPECT_EQ(SeatNumberOnServer(FTables.value(QStringLiteral("Table 5")).value(0)), QStringLiteral("F9"));
    EXPECT_FALSE(S->Form().LogConsole()->isVisible()) << "the log window opened";
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();

    // Loaded anew: every change and every guest as they were.
    ASSERT_NO_FATAL_FAILURE(OpenEvent());
    for (const auto& [what, shownin] : kept) EXPECT_TRUE(shownin(Hall()->group())) << what.toStdString() << " was lost";
    EXPECT_EQ(Guest(0)->GetSeat(), HallTable(QStringLiteral("Table 1"))->GetSeat(0));
    EXPECT_EQ(Guest(1)->GetSeat(), HallTable(QStringLiteral("Table 2"))->GetSeat(0));
    EXPECT_EQ(Guest(2)->GetSeat(), HallTable(QStringLiteral("Table 3"))->GetSeat(0));
    EXPECT_EQ(Dora()->GetSeat(), HallTable(QStringLiteral("Table 1"))->GetSeat(1));
    EXPECT_EQ(Event()->GetGuest(emil)->GetSeat(), HallTable(QStringLiteral("Table 4"))->GetSeat(0));
    EXPECT_EQ(Event()->GetGuest(frieda)->GetSeat(), HallTable(QStringLiteral("Table 5"))->GetSeat(11));
    // The review picture: Hall whole (at a quarter of its size the page shows all of it).
    TTableView* page = ShowRoom(QStringLiteral("Hall"));
    ASSERT_NE(page, nullptr);
    for (QComboBox* box : page->findChildren<QComboBox*>())
        for (int z = 0; z < box->count(); ++z)
            if (box->isVisible() && box->itemText(z).trimmed() == QLatin1String("25%")) {
                EXPECT_TRUE(TPlannerSession::ChooseIndex(box, z));
            }
    TPlannerSession::Picture(&S->Form(), QStringLiteral("server_removal_refused_offline_keeps_plan.png"));
}

// Offline, Table 5 made smaller and Emil seated on a seat of the smaller table; meanwhile the
// other planner seats Frieda on a seat the smaller table lacks. At File > Synchronize the change
// is refused and Table 5 comes back as it was, without the seat Emil was given: the refusal says
// so in the same line, instead of leaving him unseated without a word. Nothing of his seating
// reaches the server, and no seating is left for a seat of no room.
TEST_F(ServerSeatRemovals, AGuestSeatedOfflineOnASeatOfARefusedChangeIsSaidUnseated) {
    SeedHall();
    const QUuid emil = SeedGuest(QStringLiteral("Emil"));
    const QUuid frieda = SeedGuest(QStringLiteral("Frieda"));
    ASSERT_NO_FATAL_FAILURE(OpenHallInRoomDesign());
    const QString password = QStringLiteral("smaller %1").arg(QUuid::createUuid().toString());
    ASSERT_NO_FATAL_FAILURE(GoOffline(password));
    const TGPRect longtable = HallTable(QStringLiteral("Table 5"))->GetObjectWorldRect();
    MakeSmaller(HallTable(QStringLiteral("Table 5")));
    ASSERT_EQ(HallTable(QStringLiteral("Table 5")), nullptr) << "the table was not made smaller";
    ASSERT_TRUE(S->Menu({"View", "Seating"}));
    FPage = ShowRoom(QStringLiteral("Hall"));
    ASSERT_NE(FPage, nullptr);
    TQV_OBjectList tables;
    Hall()->group()->GetTables(tables);
    const auto smaller = std::find_if(tables.cbegin(), tables.cend(), [&](const TQV_Object* t) {
        return t->GetObjectWorldRect().X == longtable.X && t->GetObjectWorldRect().Y == longtable.Y;
    });
    ASSERT_NE(smaller, tables.cend()) << "the smaller table is not found";
    TQV_Seat* given = dynamic_cast<TQV_Table*>(*smaller)->GetSeat(0);
    ASSERT_NE(given, nullptr);
    QDrag* drag = HoldGuestDrag(QStringLiteral("Emil"));
    ASSERT_NE(drag, nullptr);
    test::DropOn(View(), *drag->mimeData(), OnSeat(View(), given), kGuestDragActions);
    delete drag;
    ASSERT_EQ(Event()->GetGuest(emil)->GetSeat(), given) << "Emil was not seated";
    RequireSignIn(false);
    ASSERT_EQ(OtherSeats(FTables.value(QStringLiteral("Table 5")).value(11), frieda), 201);
    ASSERT_NO_FATAL_FAILURE(SynchronizeWithPassword(password));
    ASSERT_NO_FATAL_FAILURE(PollUntil(
        [&] {
            const TQV_Guest* f = Event()->GetGuest(frieda);
            return f && f->GetSeat() && f->GetSeat()->EGUID() == QUuid(FTables.value(QStringLiteral("Table 5")).value(11));
        },
        "Table 5 does not come back with Frieda"));
    EXPECT_EQ(Event()->GetGuest(emil)->GetSeat(), nullptr);
    EXPECT_EQ(StatusText(), QStringLiteral("%1 stays: another user changed the seatings at it. Emil Meier is unseated: the seat given was "
                                           "made by that change and went back with it")
                                .arg(HallTable(QStringLiteral("Table 5"))->GetDisplayName()));
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    EXPECT_FALSE(SeatingsOnServer().values().contains(GUIDToText36(emil))) << "Emil's seating reached the server";
    EXPECT_TRUE(SeatingsOfNoRoom().isEmpty()) << SeatingsOfNoRoom().keys().join(u' ').toStdString();
    EXPECT_FALSE(S->Form().LogConsole()->isVisible()) << "the log window opened";
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

// A seated table deleted in Room Design on a server event, then the event ended or replaced
// every way there is (File > Exit, Alt+F4, File > Load from Server, File > Open Event...): the
// deletion went to the server at once with the table's seatings, so that nothing is asked and
// the next load, in this run or a new one, shows the table gone and its guests unseated, as the
// server has them; a deletion the server refused leaves the table and its guests' seats.
TEST_F(ServerSeatRemovals, ASeatedTableDeletedInRoomDesignIsOnTheServerWhateverEndsTheEvent) {
    SeedHall();
    ASSERT_EQ(OtherSeats(FTables.value(QStringLiteral("Table 5")).first(), FDora), 201);
    QTemporaryDir dir;
    const QString other = dir.filePath(QStringLiteral("other.qve"));
    S->WatchForDialogs();
    S->OnFileDialog(other);
    ASSERT_TRUE(S->Menu({"File", "Save Event As..."}));
    ASSERT_TRUE(QFileInfo::exists(other));
    const auto guestOf = [this](const QString& table) {
        const QString first = FTables.value(table).first();
        return SeatingsOnServer().value(first);
    };
    const struct {
        const char* name;
        QString table;
        bool refused;
        std::function<void()> leave;
        bool ends;
    } cases[] = {
        {"File > Exit", QStringLiteral("Table 1"), false, [&] { ASSERT_TRUE(S->Menu({"File", "Exit"})); }, true},
        {"Alt+F4", QStringLiteral("Table 2"), false,
         [&] {
             // The key goes to the window in front, as the planner's does: the program's, once a
             // waiting window of the exchange before has gone.
             S->Form().activateWindow();
             ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &S->Form(); }, 20000));
             QTest::keyClick(View(), Qt::Key_F4, Qt::AltModifier);
         },
         true},
        {"File > Load from Server", QStringLiteral("Table 3"), false, [&] { ASSERT_TRUE(S->Menu({"File", "Load from Server"})); }, false},
        {"File > Open Event...", QStringLiteral("Table 5"), false,
         [&] {
             S->OnFileDialog(other);
             ASSERT_TRUE(S->Menu({"File", "Open Event..."}));
         },
         false},
        {"File > Exit after the server refused the deletion", QStringLiteral("Table 4"), true, [&] { ASSERT_TRUE(S->Menu({"File", "Exit"})); },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(OpenHallInRoomDesign());
        S->WatchForDialogs();
        const QString guest = c.refused ? QString() : guestOf(c.table);
        ASSERT_TRUE(c.refused || !guest.isEmpty()) << "the table has no guest";
        if (c.refused) {
            ASSERT_EQ(OtherSeats(FTables.value(c.table).first(), FDora), 201);
        }
        ASSERT_TRUE(S->ContextMenu(View(), On(HallTable(c.table)), {QStringLiteral("Delete Table")}));
        ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
        ASSERT_EQ(HallTable(c.table) == nullptr, !c.refused);
        ASSERT_NO_FATAL_FAILURE(c.leave());
        TPlannerSession::Settle();
        EXPECT_TRUE(S->AllDialogsAnswered());
        EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << "asked: " << S->UnexpectedDialogs().join(u'\n').toStdString();
        if (c.ends) {
            // A shortcut's command may wait for the exchange under way to finish first.
            EXPECT_TRUE(QTest::qWaitFor([this] { return !S->Form().isVisible(); }, 20000)) << "the program did not end";
            // A new run of the program.
            S.reset();
            S = std::make_unique<TPlannerSession>(QString(), QSize(1280, 860), FProgram->Path());
            S->LetPass(QStringLiteral("ServerWaitForm"));
        } else if (c.table == QLatin1String("Table 5")) {
            EXPECT_EQ(QFileInfo(S->Form().Hub()->EventFileName()).fileName(), QStringLiteral("other.qve"));
        }
        // On the server.
        const QSet<QString> seats(FTables.value(c.table).cbegin(), FTables.value(c.table).cend());
        EXPECT_EQ(SeatsOfServerRooms().contains(seats), c.refused);
        EXPECT_TRUE(SeatingsOfNoRoom().isEmpty()) << SeatingsOfNoRoom().keys().join(u' ').toStdString();
        if (c.refused)
            EXPECT_EQ(guestOf(c.table), GUIDToText36(FDora));
        else
            EXPECT_FALSE(SeatingsOnServer().values().contains(guest));
        // Loaded again.
        ASSERT_NO_FATAL_FAILURE(OpenEvent());
        EXPECT_EQ(HallTable(c.table) != nullptr, c.refused);
        if (c.refused) {
            ASSERT_NE(HallTable(c.table), nullptr);
            EXPECT_EQ(Dora()->GetSeat(), HallTable(c.table)->GetSeat(0));
        } else {
            EXPECT_EQ(Event()->GetGuest(QUuid(guest))->GetSeat(), nullptr);
        }
    }
}

// Rooms > Delete Room: the room's page goes with it, also the page of the event's last room,
// which left an empty page "Room:" beside the rooms; deleted offline and back at File >
// Synchronize (another user changed it meanwhile), the room has one page again, and no empty
// page stays.
TEST_F(ServerSeatRemovals, ADeletedRoomLeavesNoEmptyPageAlsoWhenItComesBack) {
    SeedRooms();
    ASSERT_NO_FATAL_FAILURE(OpenEvent());
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    // The tabs of the room pages, in order.
    const auto roomTabs = [&] {
        QStringList tabs;
        for (int i = 0; i < Pages()->count(); ++i)
            if (qobject_cast<TTableView*>(Pages()->widget(i))) tabs << Pages()->tabText(i);
        return tabs;
    };
    ASSERT_EQ(roomTabs(), (QStringList{"Hall", "Terrace"}));
    S->OnMessage(QStringLiteral("Yes"));
    ASSERT_TRUE(S->Menu({"Rooms", "Delete Room", "Terrace"}));
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    EXPECT_EQ(roomTabs(), QStringList{"Hall"});
    RequireSignIn(true);
    S->OnMessage(QStringLiteral("Yes"));
    CancelNextSignIn();
    ASSERT_TRUE(S->Menu({"Rooms", "Delete Room", "Hall"}));
    ASSERT_EQ(RoomNamed(QStringLiteral("Hall")), nullptr);
    EXPECT_EQ(roomTabs(), QStringList{}) << "the last room's page stayed";
    EXPECT_TRUE(PagesShowLiveRooms());
    RequireSignIn(false);
    ASSERT_EQ(FServer.OtherUserWrites("PUT", RoomResource(FHall), {{QStringLiteral("Layout_name"), QStringLiteral("Great Hall")}}), 204);
    ASSERT_NO_FATAL_FAILURE(SignInAndSynchronize());
    ASSERT_NO_FATAL_FAILURE(PollUntil([&] { return RoomNamed(QStringLiteral("Great Hall")) != nullptr; }, "Hall does not come back"));
    EXPECT_EQ(roomTabs(), QStringList{"Great Hall"});
    EXPECT_TRUE(PagesShowLiveRooms());
    TPlannerSession::Picture(&S->Form(), QStringLiteral("server_room_back_after_synchronize.png"));
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

// What the program takes out of its plan as it follows another planner's deletion is no change of
// this planner's, and no seat number is written for a seat no room of the server holds. Room
// Design holds Table 5 of Hall moved, and: shows Terrace, unchanged, while the other planner
// deletes it (the next poll closes its page; the move still goes); the other planner deletes
// Table 1 and Table 2 of Hall, and Room Design is left (the plan goes merged); offline after a
// refused sign-in, Room Design is left, the other planner deletes Hall, and File > Synchronize
// signs in again (the move is lost, and said so once; nothing is kept to send again).
enum class TFollowedDeletion { TerraceShown, TablesWhileMoveHeld, HallWhileMoveKeptOffline };
class ServerSeatNumbersFollow : public ServerSeatRemovals, public ::testing::WithParamInterface<TFollowedDeletion> {};

TEST_P(ServerSeatNumbersFollow, NoSeatNumberIsWrittenForASeatOfARoomOrTableAnotherPlannerDeleted) {
    using enum TFollowedDeletion;
    const TFollowedDeletion c = GetParam();
    S->WatchForDialogs();
    SeedHall();
    const QSet<QString> terrace = SeedTerrace();
    ASSERT_NO_FATAL_FAILURE(OpenHallInRoomDesign());
    const QString password = QUuid::createUuid().toString();
    if (c == HallWhileMoveKeptOffline) {
        ASSERT_NO_FATAL_FAILURE(GoOffline(password));
    }
    ASSERT_NO_FATAL_FAILURE(Drag(HallTable(QStringLiteral("Table 5")), QPoint(0, 60)));
    ASSERT_TRUE(Hall()->HoldsEditsForLater()) << "the table did not move";
    if (c == TerraceShown) {
        ASSERT_NE(ShowRoom(QStringLiteral("Terrace")), nullptr);
    }
    if (c == HallWhileMoveKeptOffline) {
        ASSERT_TRUE(S->Menu({"View", "Seating"}));
        RequireSignIn(false);
    }
    const qsizetype before = FServer.RequestLog().size();
    if (c == TerraceShown) {
        ASSERT_NO_FATAL_FAILURE(OtherDeletesRoom(FTerrace, terrace));
    } else if (c == TablesWhileMoveHeld) {
        ASSERT_NO_FATAL_FAILURE(OtherDeletesTables({QStringLiteral("Table 1"), QStringLiteral("Table 2")}));
    } else {
        ASSERT_NO_FATAL_FAILURE(OtherDeletesRoom(FHall, HallSeats()));
    }
    const qsizetype logged = S->Form().LogConsole() ? S->Form().LogConsole()->Lines().size() : 0;
    if (c == HallWhileMoveKeptOffline) {
        // One result, said in the status bar (several would come in one message, which no
        // handler answers here).
        ASSERT_NO_FATAL_FAILURE(SynchronizeWithPassword(password));
        EXPECT_EQ(Hall(), nullptr);
        EXPECT_EQ(StatusText(), QStringLiteral("Hall was deleted by another user; your unsaved changes are lost"));
        TPlannerSession::Picture(&S->Form(), QStringLiteral("server_synchronize_room_gone.png"));
    } else if (c == TerraceShown) {
        ASSERT_NO_FATAL_FAILURE(PollUntil([&] { return RoomNamed(QStringLiteral("Terrace")) == nullptr; }, "Terrace does not go"));
        // The move held in Hall goes as Room Design is left, whether the page that closed left it.
        ASSERT_TRUE(S->Menu({"View", "Seating"}));
        TQVRESTModule* module = S->Form().ServerHost()->RESTModule();
        EXPECT_TRUE(QTest::qWaitFor([module] { return module->UnconfirmedCount() == 0 && !module->PersistModifiedBusy(); }, 20000))
            << "the move held in Hall does not go";
        EXPECT_TRUE(ServerHasHallAsShown()) << "the move held in Hall was lost";
    } else {
        ASSERT_NO_FATAL_FAILURE(Polls(1));
        ASSERT_TRUE(S->Menu({"View", "Seating"}));
        ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
        EXPECT_EQ(HallTable(QStringLiteral("Table 1")), nullptr);
        EXPECT_EQ(HallTable(QStringLiteral("Table 2")), nullptr);
        EXPECT_TRUE(ServerHasHallAsShown()) << "the merged plan is not the server's";
    }
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    EXPECT_TRUE(SeatNumbersOfNoRoom().isEmpty()) << SeatNumbersOfNoRoom().join(u' ').toStdString();
    EXPECT_TRUE(SeatNumberWrites(before).filter(QStringLiteral("POST")).isEmpty())
        << SeatNumberWrites(before).join(u'\n').toStdString();
    EXPECT_TRUE(SeatingsOfNoRoom().isEmpty());
    EXPECT_EQ(S->Form().ServerHost()->RESTModule()->UnconfirmedCount(), 0);
    EXPECT_FALSE(S->Form().LogConsole() && S->Form().LogConsole()->isVisible())
        << LogSince(logged).join(u'\n').toStdString();
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

std::string FollowedDeletionName(const ::testing::TestParamInfo<TFollowedDeletion>& info) {
    switch (info.param) {
    case TFollowedDeletion::TerraceShown: return "TerraceShownInRoomDesign";
    case TFollowedDeletion::TablesWhileMoveHeld: return "TablesWhileAMoveIsHeld";
    case TFollowedDeletion::HallWhileMoveKeptOffline: return "HallWhileAMoveIsKeptOffline";
    }
    return "Unknown";
}

INSTANTIATE_TEST_SUITE_P(EachDeletion, ServerSeatNumbersFollow,
                         ::testing::Values(TFollowedDeletion::TerraceShown, TFollowedDeletion::TablesWhileMoveHeld,
                                           TFollowedDeletion::HallWhileMoveKeptOffline),
                         FollowedDeletionName);

// The server's seat numbers were written by a program in English ("Table 1"). A second program
// in German moves Table 5 in Room Design and leaves it, then gives a seat of it the number A7:
// the plan and the new number go, and the automatic table names of the server's rows stay as
// they are, that of the renumbered seat too, not rewritten as "Tisch 5".
TEST_F(ServerSeatRemovals, AnAutomaticTableNameInAnotherLanguageIsNotWrittenOverTheServersRow) {
    SeedHall();
    const QJsonObject numbers = FServer.Dump(QStringLiteral("Seatinfos"));
    S->WatchForDialogs();
    ASSERT_NO_FATAL_FAILURE(OpenHallInRoomDesign());
    const auto english = qScopeGuard([] { SetLanguage(QStringLiteral("EN")); });
    ASSERT_TRUE(S->Menu({"Options", "Language", "German"}));
    ASSERT_EQ(GetLanguage(), QStringLiteral("DE"));
    ASSERT_EQ(HallTable(QStringLiteral("Table 5"))->GetTableIdent(), QStringLiteral("Tisch 5"));
    const qsizetype before = FServer.RequestLog().size();
    ASSERT_NO_FATAL_FAILURE(Drag(HallTable(QStringLiteral("Table 5")), QPoint(0, 60)));
    ASSERT_TRUE(S->Menu({"Ansicht", "Platzierung"}));
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    EXPECT_TRUE(ServerHasHallAsShown()) << "the moved table did not reach the server";
    EXPECT_TRUE(SeatNumberWrites(before).isEmpty()) << SeatNumberWrites(before).join(u'\n').toStdString();

    const QString seat = FTables.value(QStringLiteral("Table 5")).value(0);
    S->OnDialog(QStringLiteral("DynamicPromptForm"), [](QWidget* d) {
        auto* field = TPlannerSession::FieldByLabel<QLineEdit>(d, QStringLiteral("Platznummer"));
        ASSERT_NE(field, nullptr);
        TPlannerSession::Type(field, QStringLiteral("A7"));
        TPlannerSession::Click(d, QStringLiteral("OK"));
    });
    ASSERT_TRUE(S->ContextMenu(View(), On(Event()->RoomSeating()->SeatByGuid(QUuid(seat))), {QStringLiteral("Platznummer...")}));
    ASSERT_TRUE(S->AllDialogsAnswered());
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    EXPECT_EQ(SeatNumberOnServer(seat), QStringLiteral("A7"));
    QStringList renamed;
    const QJsonObject now = FServer.Dump(QStringLiteral("Seatinfos"));
    for (auto it = numbers.begin(); it != numbers.end(); ++it)
        if (now.value(it.key())[QStringLiteral("TableID")] != it.value()[QStringLiteral("TableID")])
            renamed << it.value()[QStringLiteral("TableID")].toString() + QStringLiteral(" -> ") + now.value(it.key())[QStringLiteral("TableID")].toString();
    EXPECT_TRUE(renamed.isEmpty()) << renamed.join(u'\n').toStdString();
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

} // namespace
} // namespace qv
