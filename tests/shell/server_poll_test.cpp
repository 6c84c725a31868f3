// What the poll brings of another planner's work on a shared server event. The server's change
// tracker of a kind names only the last writer, so a write of this planner's own within the same
// poll must not hide what the other planner made of that kind just before.

#include "server_event_fixture.h"
#include "role_manager_steps.h"

#include "dialogs/log_console.h"
#include "eventdata/guest_group_list.h"
#include "plan/guest_group.h"
#include "eventdata/role.h"
#include "eventdata/ticketing.h"
#include "guestviews/ticket_form.h"
#include "guestviews/ticket_tree_frame.h"
#include "shell/ticketing_mode.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace qv {
namespace {

using test::TPlannerSession;

class ServerPoll : public test::TServerEventFixture {
protected:
    ServerPoll() = default;
    explicit ServerPoll(const QStringList& serverargs) : TServerEventFixture(serverargs) {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(TServerEventFixture::SetUp());
        // A question nobody expects (about a name changed here and by another user) fails the
        // test instead of waiting for an answer.
        S->WatchForDialogs();
    }
    // The seat's context menu in the room view.
    void SeatMenu(TQV_ViewControl* view, const TQV_Seat* seat, const QStringList& path) const {
        const QPoint at = OnSeat(view, seat);
        QTest::mouseClick(view, Qt::RightButton, {}, at);
        ASSERT_TRUE(S->ContextMenu(view, at, path));
    }
    TQV_Seat* HallSeat(int i) const { return Event()->RoomSeating()->SeatByGuid(QUuid(FHallSeats[i])); }
    // A ticket row of the guest as another planner's program stores it.
    QJsonObject TicketRow(const QUuid& guest, int number) const {
        return {{QStringLiteral("FK_event_ID"), GUIDToText36(FEvent)}, {QStringLiteral("FK_person_ID"), GUIDToText36(guest)},
                {QStringLiteral("Ticket_number"), number}};
    }
    // The rooms and Dora on the server, Anna's ticket 7 there (printed once, when asked), the
    // event open and its ticket window (Reports > Tickets); null when any of it failed.
    TQVTicketForm* OpenTickets(THallSeating& h, bool printed = false) {
        QJsonObject anna = TicketRow(FGuests[0], 7);
        if (printed) {
            anna.insert(QStringLiteral("Ticket_printed"), true);
            anna.insert(QStringLiteral("Ticket_printcount"), 1);
        }
        FServer.Seed(QStringLiteral("Tickets"), {test::Kept(anna)});
        OpenHallForSeating(h);
        if (HasFatalFailure() || !S->Menu({"Reports", "Tickets"})) return nullptr;
        return S->Form().Ticketing() ? S->Form().Ticketing()->TicketForm() : nullptr;
    }
    // The guest ticked in the ticket window's print tree (`ticked` runs then) and Tickets >
    // Print... with the job's questions answered; the first print of a program run goes through
    // the print dialog into the PDF file.
    void PrintTicket(TQVTicketForm* window, const TQV_Guest* guest, const QString& pdf, bool first,
                     const std::function<void()>& ticked = {}) const {
        TTicketSelFrame* tree = window->PrintTree();
        TPlannerSession::ClickCheckBox(tree->Tree(), tree->Model()->IndexOf(tree->GuestNode(guest)));
        if (ticked) ticked();
        S->OnMessage(QStringLiteral("OK"));
        S->OnDialog(QStringLiteral("DynamicPromptForm"), [](QWidget* d) { TPlannerSession::Click(d, QStringLiteral("OK")); });
        if (first)
            S->OnDialog(QStringLiteral("QPrintDialog"), [pdf](QWidget* d) { TPlannerSession::PrintToPdf(d, pdf, QString()); });
        ASSERT_TRUE(S->Menu({"Tickets", "Print..."}));
        ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    }
    // The file the ticket prints of the test go to.
    QString TicketsPdf() const { return FPrintDir.filePath(QStringLiteral("Tickets.pdf")); }
    // The number of the guest's ticket on the server (0 without one).
    int StoredTicketNumber(const QUuid& guest) const {
        for (const QJsonValue& v : FServer.Dump(QStringLiteral("Tickets")))
            if (v[QStringLiteral("FK_person_ID")].toString() == GUIDToText36(guest)) return v[QStringLiteral("Ticket_number")].toInt();
        return 0;
    }
    // The seats the server keeps a number of.
    QStringList NumberedSeats() const {
        QStringList seats;
        for (const QJsonValue& v : FServer.Dump(QStringLiteral("Seatinfos"))) seats << v[QStringLiteral("FK_seat_ID")].toString();
        return seats;
    }

    QTemporaryDir FPrintDir;
};

// Each time the other planner makes something first and this planner writes the same kind
// right after, before the next poll (the tracker then names this planner's program): a group
// (Guests > New Group...), a room with numbered seats (Seat blocked in Hall, which writes the
// plan and its seat numbers), a role (Role Manager > New role) and a seating (Unseat in the
// guest list). The polls bring the other planner's object all the same, and the seat numbers of
// the room this planner has not seen yet stay on the server.
TEST_F(ServerPoll, AnOwnWriteWithinThePollDoesNotHideWhatAnotherPlannerMadeOfThatKind) {
    THallSeating h;
    ASSERT_NO_FATAL_FAILURE(OpenHallForSeating(h));
    ASSERT_NO_FATAL_FAILURE(Polls(1));
    const QString event = GUIDToText36(FEvent);
    const QUuid neighbours = QUuid::createUuid();
    const QUuid garden = QUuid::createUuid();
    QList<std::pair<QString, QString>> gardenSeats;
    const struct {
        const char* name;
        std::function<void()> theirs;
        std::function<void()> mine;
        std::function<bool()> arrived;
    } cases[] = {
        {"a group",
         [&] {
             ASSERT_EQ(FServer.OtherUserWrites("POST", QStringLiteral("Guestgroups"),
                                               {{QStringLiteral("FK_event_ID"), event},
                                                {QStringLiteral("Guestgroup_ID"), GUIDToText36(neighbours)},
                                                {QStringLiteral("GROUPNAME"), QStringLiteral("Neighbours")}}),
                       201);
         },
         [&] {
             S->OnDialog(QStringLiteral("DynamicPromptForm"), [](QWidget* d) {
                 TPlannerSession::Type(TPlannerSession::FieldByLabel(d, QStringLiteral("Name of the group")), QStringLiteral("Colleagues"));
                 TPlannerSession::Click(d, QStringLiteral("OK"));
             });
             ASSERT_TRUE(S->Menu({"Guests", "New Group..."}));
         },
         [&] { return Event()->GroupList()->GetGroupByGuid(neighbours) != nullptr; }},
        {"a room with numbered seats",
         [&] {
             QJsonObject row = RoomRow(garden, QStringLiteral("Garden"), 2, &gardenSeats);
             row.remove(QStringLiteral("Ts_create"));
             row.remove(QStringLiteral("Ts_modif"));
             ASSERT_EQ(FServer.OtherUserWrites("POST", QStringLiteral("EventRoomlayouts"), row), 201);
             for (const auto& [seat, number] : std::as_const(gardenSeats))
                 ASSERT_EQ(FServer.OtherUserWrites("POST", QStringLiteral("Seatinfos"),
                                                   {{QStringLiteral("FK_event_ID"), event}, {QStringLiteral("FK_seat_ID"), seat},
                                                    {QStringLiteral("SeatID"), number}, {QStringLiteral("TableID"), QStringLiteral("Table 1")}}),
                           201);
         },
         [&] {
             ASSERT_EQ(h.page->StatusPanelText(1), QStringLiteral("4"));
             ASSERT_NO_FATAL_FAILURE(SeatMenu(h.page->View(), h.free, {"Seat blocked"}));
             // The seat count beside the plan follows at once.
             EXPECT_EQ(h.page->StatusPanelText(1), QStringLiteral("3"));
             ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
         },
         [&] { return RoomNamed(QStringLiteral("Garden")) != nullptr; }},
        {"a role",
         [&] {
             ASSERT_EQ(FServer.OtherUserWrites("POST", QStringLiteral("Roles"),
                                               {{QStringLiteral("FK_event_ID"), event}, {QStringLiteral("Role_ID"), 301},
                                                {QStringLiteral("Rolename"), QStringLiteral("Band")}}),
                       201);
         },
         [&] { ASSERT_NE(test::NewRoleInRoleManager(*S, QStringLiteral("Choir")), nullptr); },
         [&] { return S->Form().Hub()->RoleConfig()->RoleList()->FindRoleByName(QStringLiteral("Band")) != nullptr; }},
        {"a seating",
         [&] {
             // The other planner seats Dora where Cora sat.
             ASSERT_EQ(FServer.OtherUserWrites("DELETE", QStringLiteral("Seatings(FK_event_ID=guid'%1',FK_seat_ID=guid'%2')").arg(event, FHallSeats[2]), {}), 204);
             ASSERT_EQ(FServer.OtherUserWrites("POST", QStringLiteral("Seatings"),
                                               {{QStringLiteral("FK_event_ID"), event},
                                                {QStringLiteral("FK_seat_ID"), FHallSeats[2]},
                                                {QStringLiteral("FK_person_ID"), GUIDToText36(h.dora)}}),
                       201);
         },
         [&] {
             ASSERT_NO_FATAL_FAILURE(GuestListMenu(QStringLiteral("Anna"), {"Unseat"}));
             ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
             ASSERT_EQ(Guest(0)->GetSeat(), nullptr);
         },
         [&] { return Event()->GetGuest(h.dora) != nullptr && Event()->GetGuest(h.dora)->GetSeat() == HallSeat(2); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(c.theirs());
        ASSERT_NO_FATAL_FAILURE(c.mine());
        EXPECT_NO_FATAL_FAILURE(PollUntil(c.arrived, "the other planner's object does not come"));
    }
    // The numbers of Garden's seats were on the server before this planner's program knew the
    // room: its seat-number send left them there.
    for (const auto& [seat, number] : std::as_const(gardenSeats))
        EXPECT_TRUE(NumberedSeats().contains(seat)) << "Garden's seat " << number.toStdString() << " lost its number";
    EXPECT_EQ(Event()->GetGuest(h.dora)->GetSeat(), HallSeat(2));
    EXPECT_EQ(Guest(2)->GetSeat(), nullptr) << "Cora keeps the seat the other planner gave Dora";
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

// Both planners make a new role within one poll, and the other planner's program gave its role
// the number this planner's program gives next: this planner's role takes the next number free
// on the server, nobody is asked about a name, and both programs then hold both roles.
TEST_F(ServerPoll, TwoRolesMadeAtOnceStayTwo) {
    ASSERT_NO_FATAL_FAILURE(OpenEvent());
    ASSERT_NO_FATAL_FAILURE(Polls(1));
    TQV_RoleList* roles = S->Form().Hub()->RoleConfig()->RoleList();
    const int next = roles->NextFreeRoleID();
    ASSERT_EQ(FServer.OtherUserWrites("POST", QStringLiteral("Roles"),
                                      {{QStringLiteral("FK_event_ID"), GUIDToText36(FEvent)}, {QStringLiteral("Role_ID"), next},
                                       {QStringLiteral("Rolename"), QStringLiteral("Band")}}),
              201);
    TQV_Role* choir = test::NewRoleInRoleManager(*S, QStringLiteral("Choir"));
    ASSERT_NE(choir, nullptr);
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    ASSERT_NO_FATAL_FAILURE(PollUntil([&] { return roles->FindRoleByName(QStringLiteral("Band")) != nullptr; },
                                      "the other planner's role does not come"));
    ASSERT_NE(roles->FindRoleByName(QStringLiteral("Choir")), nullptr) << "this planner's role is gone";
    EXPECT_EQ(roles->FindRoleByName(QStringLiteral("Band"))->RoleId(), next);
    const int choirid = roles->FindRoleByName(QStringLiteral("Choir"))->RoleId();
    EXPECT_NE(choirid, next);
    QMap<int, QString> stored;
    for (const QJsonValue& v : FServer.Dump(QStringLiteral("Roles")))
        stored.insert(v[QStringLiteral("Role_ID")].toInt(), v[QStringLiteral("Rolename")].toString());
    EXPECT_EQ(stored.value(next), QStringLiteral("Band"));
    EXPECT_EQ(stored.value(choirid), QStringLiteral("Choir"));
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

// A seat reserved for a group's members names the group, not the number each program gives
// its group role. The other planner made Neighbours before Colleagues, this planner Colleagues
// before Neighbours, so the two programs number the groups' roles the other way round. A seat
// this planner reserves for Neighbours through its Seat Role submenu reaches the server naming
// Neighbours; a seat the other planner's program reserved for its Colleagues (its number is
// Neighbours' here) comes with the poll reserved for Colleagues.
TEST_F(ServerPoll, AGroupsSeatMeansThatGroupInBothPrograms) {
    THallSeating h;
    ASSERT_NO_FATAL_FAILURE(OpenHallForSeating(h));
    ASSERT_NO_FATAL_FAILURE(Polls(1));
    TQV_RoleList* roles = S->Form().Hub()->RoleConfig()->RoleList();
    S->OnDialog(QStringLiteral("DynamicPromptForm"), [](QWidget* d) {
        TPlannerSession::Type(TPlannerSession::FieldByLabel(d, QStringLiteral("Name of the group")), QStringLiteral("Colleagues"));
        TPlannerSession::Click(d, QStringLiteral("OK"));
    });
    ASSERT_TRUE(S->Menu({"Guests", "New Group..."}));
    TQV_GuestGroup* colleagues = Event()->GroupList()->FindGroupByName(QStringLiteral("Colleagues"));
    ASSERT_TRUE(colleagues && colleagues->GroupRole());
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    const QUuid neighbours = QUuid::createUuid();
    ASSERT_EQ(FServer.OtherUserWrites("POST", QStringLiteral("Guestgroups"),
                                      {{QStringLiteral("FK_event_ID"), GUIDToText36(FEvent)},
                                       {QStringLiteral("Guestgroup_ID"), GUIDToText36(neighbours)},
                                       {QStringLiteral("GROUPNAME"), QStringLiteral("Neighbours")}}),
              201);
    ASSERT_NO_FATAL_FAILURE(PollUntil([&] { return roles->FindGroupRole(neighbours) != nullptr; },
                                      "the other planner's group does not come with its members' role"));
    const int colleaguesHere = colleagues->GroupRole()->RoleId();
    const int neighboursHere = roles->FindGroupRole(neighbours)->RoleId();
    ASSERT_NE(colleaguesHere, neighboursHere);

    // This planner reserves Hall's free seat for Neighbours.
    ASSERT_NO_FATAL_FAILURE(SeatMenu(h.page->View(), h.free, {"Seat Role", "Members of Group 'Neighbours'"}));
    ASSERT_EQ(h.free->GetSeatRole(), neighboursHere);
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    const auto hallPlan = [this] {
        for (const QJsonValue& v : FServer.Dump(QStringLiteral("EventRoomlayouts")))
            if (QUuid(v[QStringLiteral("FK_roomlayout_ID")].toString()) == FHall) return v[QStringLiteral("Layout_data")].toString();
        return QString();
    };
    const auto seatElement = [](const QString& plan, const QString& seat) {
        const QRegularExpression element(QStringLiteral("<seat [^>]*%1[^>]*>").arg(seat), QRegularExpression::CaseInsensitiveOption);
        return element.match(plan).captured(0);
    };
    const QString sent = seatElement(hallPlan(), FHallSeats[3]);
    ASSERT_FALSE(sent.isEmpty()) << hallPlan().toStdString();
    EXPECT_TRUE(sent.contains(GUIDToText36(neighbours), Qt::CaseInsensitive)) << "the seat does not name Neighbours: " << sent.toStdString();

    // The other planner's program, where Colleagues' role has the number Neighbours' has here,
    // reserves Cora's seat for Colleagues, naming the group.
    QString plan = hallPlan();
    const QString cora = seatElement(plan, FHallSeats[2]);
    ASSERT_FALSE(cora.isEmpty());
    ASSERT_FALSE(cora.contains(QLatin1String("role-")));
    QString reserved = cora;
    reserved.insert(reserved.size() - 1, QStringLiteral(" role-id=\"%1\" role-group=\"%2\"").arg(neighboursHere).arg(GUIDToText36(colleagues->EGUID())));
    plan.replace(cora, reserved);
    ASSERT_EQ(FServer.OtherUserWrites("PUT", RoomResource(FHall), {{QStringLiteral("Layout_data"), plan}}), 204);
    ASSERT_NO_FATAL_FAILURE(PollUntil([&] { return HallSeat(2)->GetSeatRole() > 0; }, "the other planner's reservation does not come"));
    EXPECT_EQ(HallSeat(2)->GetSeatRole(), colleaguesHere) << "Cora's seat is not reserved for Colleagues";
    EXPECT_EQ(HallSeat(3)->GetSeatRole(), neighboursHere);
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

// A server that keeps the event's name and date under their older names too ("EVENTNAME",
// "EVENTDATE"; this one keeps the date under the older name alone). The planner renames the
// event, saves a copy, opens it and uploads it: the copy keeps the new name, and so does the
// server; the date read from the older name is the event's date throughout.
TEST_F(ServerPoll, AnOlderEventNameNeverBringsAnOldValueBack) {
    FServer.Seed(QStringLiteral("Events"), {test::Kept({{QStringLiteral("Event_ID"), GUIDToText36(FEvent)},
                                                        {QStringLiteral("EVENTNAME"), QStringLiteral("Gala")},
                                                        {QStringLiteral("EVT_TITLE"), QStringLiteral("Gala")},
                                                        {QStringLiteral("EVENTDATE"), QStringLiteral("/Date(1781049600000)/")}})});
    ASSERT_NO_FATAL_FAILURE(OpenEvent());
    const QString date = Event()->GetField(QStringLiteral("EVT_DATE"));
    ASSERT_TRUE(date.startsWith(QLatin1String("2026-06-10"))) << date.toStdString();
    ASSERT_TRUE(S->Menu({"View", "Event"}));
    QWidget* page = S->Form().PageControl()->currentWidget();
    auto* title = TPlannerSession::FieldByLabel<QLineEdit>(page, QStringLiteral("Name of the event"));
    ASSERT_NE(title, nullptr);
    TPlannerSession::Type(title, QStringLiteral("Summer Ball"));
    TPlannerSession::Click(page, QStringLiteral("Apply"));
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    const auto stored = [this](const char* field) {
        return FServer.Dump(QStringLiteral("Events")).begin()->toObject().value(QLatin1String(field)).toString();
    };
    ASSERT_EQ(stored("EVT_TITLE"), QStringLiteral("Summer Ball"));

    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("gala copy.qve"));
    S->OnFileDialog(copy);
    ASSERT_TRUE(S->Menu({"File", "Save Event As..."}));
    S->OnFileDialog(copy);
    ASSERT_TRUE(S->Menu({"File", "Open Event..."}));
    EXPECT_EQ(Event()->GetField(QStringLiteral("EVT_TITLE")), QStringLiteral("Summer Ball"));
    EXPECT_EQ(Event()->GetField(QStringLiteral("EVT_DATE")), date);
    EXPECT_FALSE(Event()->ContainsField(QStringLiteral("EVENTNAME")));
    ASSERT_TRUE(S->Menu({"File", "Upload to Server"}));
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    EXPECT_EQ(stored("EVT_TITLE"), QStringLiteral("Summer Ball"));
    EXPECT_EQ(stored("EVENTNAME"), QStringLiteral("Summer Ball"));
    EXPECT_EQ(stored("EVENTDATE"), QStringLiteral("/Date(1781049600000)/"));
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

// Ticket numbers on a shared event go on from the highest any planner gave: after loading (Anna
// holds ticket 7 on the server) and after a poll that brings another planner's ticket (Dora's
// 9), the ticket this planner prints next takes the number after it.
TEST_F(ServerPoll, TicketNumbersGoOnFromTheHighestOnTheServer) {
    if (!QPrinterInfo::availablePrinters().isEmpty()) GTEST_SKIP() << "this computer has a printer";
    THallSeating h;
    TQVTicketForm* window = OpenTickets(h);
    ASSERT_NE(window, nullptr);
    const QString pdf = TicketsPdf();
    const auto number = [this](int guest) { return Event()->Ticketing()->GetTicketNumber(Guest(guest)); };
    ASSERT_NO_FATAL_FAILURE(PrintTicket(window, Guest(1), pdf, true));
    EXPECT_EQ(number(1), 8);
    EXPECT_EQ(StoredTicketNumber(FGuests[1]), 8);

    ASSERT_EQ(FServer.OtherUserWrites("POST", QStringLiteral("Tickets"), TicketRow(h.dora, 9)), 201);
    ASSERT_NO_FATAL_FAILURE(PollUntil([&] { return Event()->Ticketing()->GetTicketNumber(Event()->GetGuest(h.dora)) == 9; },
                                      "the other planner's ticket does not come"));
    ASSERT_NO_FATAL_FAILURE(PrintTicket(window, Guest(2), pdf, false));
    EXPECT_EQ(number(2), 10);
    EXPECT_EQ(StoredTicketNumber(FGuests[2]), 10);
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

// Two planners print tickets within one poll (Anna holds 7 on the server): the other planner's
// program prints Dora's ticket as number 8 just before this planner prints Bert's, and it
// numbers Emil's ticket while this program sends Cora's with the next number. Each ticket of
// this planner takes a number no other ticket has, here and on the server, before it is
// printed.
TEST_F(ServerPoll, TicketsPrintedByTwoProgramsWithinOnePollGetTwoNumbers) {
    if (!QPrinterInfo::availablePrinters().isEmpty()) GTEST_SKIP() << "this computer has a printer";
    THallSeating h;
    const QUuid emil = QUuid::createUuid();
    FServer.Seed(QStringLiteral("Guests"), {test::Kept({{QStringLiteral("FK_event_ID"), GUIDToText36(FEvent)},
                                                        {QStringLiteral("Person_ID"), GUIDToText36(emil)},
                                                        {QStringLiteral("FIRSTNAME"), QStringLiteral("Emil")},
                                                        {QStringLiteral("SURNAME"), QStringLiteral("Meier")}})});
    TQVTicketForm* window = OpenTickets(h);
    ASSERT_NE(window, nullptr);
    const QString pdf = TicketsPdf();
    // A ticket the other planner's program printed.
    const auto theirs = [this](const QUuid& guest, int number) {
        QJsonObject row = TicketRow(guest, number);
        row.insert(QStringLiteral("Ticket_printed"), true);
        row.insert(QStringLiteral("Ticket_printcount"), 1);
        return row;
    };
    const struct {
        const char* when;
        int guest;
        QUuid other;
        int theirnumber;
        bool duringclaim;
        int mine;
    } cases[] = {
        {"just before the print", 1, h.dora, 8, false, 9},
        {"while this program sends its number", 2, emil, 10, true, 11},
    };
    bool first = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        ASSERT_NO_FATAL_FAILURE(PrintTicket(window, Guest(c.guest), pdf, first, [&] {
            if (!c.duringclaim) {
                ASSERT_EQ(FServer.OtherUserWrites("POST", QStringLiteral("Tickets"), theirs(c.other, c.theirnumber)), 201);
                return;
            }
            FServer.SetFaults({{QStringLiteral("other_first"),
                                QJsonArray{QStringLiteral("PUT /Tickets("), QStringLiteral("POST"), QStringLiteral("Tickets"),
                                           theirs(c.other, c.theirnumber)}}});
        }));
        first = false;
        FServer.SetFaults({});
        EXPECT_EQ(StoredTicketNumber(c.other), c.theirnumber);
        EXPECT_EQ(Event()->Ticketing()->GetTicketNumber(Guest(c.guest)), c.mine);
        EXPECT_EQ(StoredTicketNumber(FGuests[c.guest]), c.mine);
        EXPECT_TRUE(Event()->Ticketing()->TicketHasBeenPrinted(Guest(c.guest)));
    }
    QList<int> numbers;
    for (const QJsonValue& v : FServer.Dump(QStringLiteral("Tickets"))) numbers << v[QStringLiteral("Ticket_number")].toInt();
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, (QList<int>{7, 8, 9, 10, 11}));
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

// A server that takes a filter of one condition only refuses the query of the ticket numbers from
// the next one on: the program reads the event's tickets instead, without the log window, so
// that Bert's ticket, printed right after the other planner's program printed Dora's as 8,
// takes 9. A server that answers no read of the tickets leaves Cora's ticket unprinted and
// without a number, and says why.
TEST_F(ServerPoll, TicketNumbersAreCheckedWhereTheServerRefusesTheirQuery) {
    if (!QPrinterInfo::availablePrinters().isEmpty()) GTEST_SKIP() << "this computer has a printer";
    THallSeating h;
    TQVTicketForm* window = OpenTickets(h);
    ASSERT_NE(window, nullptr);
    const QString pdf = TicketsPdf();
    FServer.SetFaults({{QStringLiteral("single_filter"), QStringLiteral("/Tickets")}});
    ASSERT_NO_FATAL_FAILURE(PrintTicket(window, Guest(1), pdf, true, [&] {
        QJsonObject dora = TicketRow(h.dora, 8);
        dora.insert(QStringLiteral("Ticket_printed"), true);
        ASSERT_EQ(FServer.OtherUserWrites("POST", QStringLiteral("Tickets"), dora), 201);
    }));
    EXPECT_EQ(Event()->Ticketing()->GetTicketNumber(Guest(1)), 9);
    EXPECT_EQ(StoredTicketNumber(FGuests[1]), 9);
    EXPECT_EQ(StoredTicketNumber(h.dora), 8);
    EXPECT_TRUE(Event()->Ticketing()->TicketHasBeenPrinted(Guest(1)));
    const TLogConsoleForm* log = S->Form().LogConsole();
    EXPECT_FALSE(log && log->isVisible()) << log->Lines().join(u'\n').toStdString();
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();

    FServer.SetFaults({{QStringLiteral("status"), QJsonArray{QStringLiteral("/Tickets?"), 500}}});
    TTicketSelFrame* tree = window->PrintTree();
    TPlannerSession::ClickCheckBox(tree->Tree(), tree->Model()->IndexOf(tree->GuestNode(Guest(2))));
    S->OnMessage(QStringLiteral("OK"));
    S->OnDialog(QStringLiteral("DynamicPromptForm"), [](QWidget* d) { TPlannerSession::Click(d, QStringLiteral("OK")); });
    QString said;
    S->OnDialog(QStringLiteral("MessageForm"), [&said](QWidget* d) {
        if (auto* label = d->findChild<QLabel*>(QStringLiteral("Message"))) said = label->text();
        TPlannerSession::Picture(d, QStringLiteral("ticket_numbers_unchecked.png"));
        TPlannerSession::Click(d, QStringLiteral("OK"));
    });
    ASSERT_TRUE(S->Menu({"Tickets", "Print..."}));
    FServer.SetFaults({});
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    EXPECT_TRUE(said.contains(QStringLiteral("no ticket was printed"))) << said.toStdString();
    EXPECT_EQ(Event()->Ticketing()->GetTicketNumber(Guest(2)), 0);
    EXPECT_EQ(StoredTicketNumber(FGuests[2]), 0);
    EXPECT_FALSE(Event()->Ticketing()->TicketHasBeenPrinted(Guest(2)));
}

// Reset Ticket Data on Anna's printed ticket, which the other planner's program has just
// printed again: the server keeps it, so the window keeps it as the server has it and says so,
// and Bert's ticket printed before the next poll goes on after Anna's number.
TEST_F(ServerPoll, AResetTicketTheServerKeptIsSaid) {
    if (!QPrinterInfo::availablePrinters().isEmpty()) GTEST_SKIP() << "this computer has a printer";
    THallSeating h;
    TQVTicketForm* window = OpenTickets(h, true);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(Event()->Ticketing()->GetTicketNumber(Guest(0)), 7);
    ASSERT_EQ(FServer.OtherUserWrites("PUT",
                                      QStringLiteral("Tickets(FK_event_ID=guid'%1',FK_person_ID=guid'%2')")
                                          .arg(GUIDToText36(FEvent), GUIDToText36(FGuests[0])),
                                      {{QStringLiteral("Ticket_printcount"), 2}}),
              204);

    TTicketSelFrame* tree = window->PrintTree();
    const QModelIndex row = tree->Model()->IndexOf(tree->GuestNode(Guest(0)));
    tree->Tree()->scrollTo(row);
    const QPoint at = tree->Tree()->visualRect(row).center();
    QTest::mouseClick(tree->Tree()->viewport(), Qt::LeftButton, {}, at);
    QString said;
    S->OnMessage(QStringLiteral("Yes"));
    S->OnDialog(QStringLiteral("MessageForm"), [&said](QWidget* d) {
        if (auto* label = d->findChild<QLabel*>(QStringLiteral("Message"))) said = label->text();
        TPlannerSession::Picture(d, QStringLiteral("ticket_reset_left.png"));
        TPlannerSession::Click(d, QStringLiteral("OK"));
    });
    ASSERT_TRUE(S->ContextMenu(tree->Tree()->viewport(), at, {QStringLiteral("Reset Ticket Data...")}));
    EXPECT_EQ(said, QStringLiteral("The ticket data of Anna Meier was not reset: another user changed it meanwhile, and it stays as "
                                   "the server has it. The next ticket gets the number 8."));
    EXPECT_EQ(Event()->Ticketing()->GetTicketNumber(Guest(0)), 7);
    EXPECT_EQ(Event()->Ticketing()->GetTicketPrintCount(Guest(0)), 2);
    EXPECT_EQ(StoredTicketNumber(FGuests[0]), 7);

    ASSERT_NO_FATAL_FAILURE(PrintTicket(window, Guest(1), TicketsPdf(), true));
    EXPECT_EQ(Event()->Ticketing()->GetTicketNumber(Guest(1)), 8);
    EXPECT_EQ(StoredTicketNumber(FGuests[1]), 8);
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

// A server that keeps the groups' ids ("group1", "group2", ...).
class ServerPollGroupIDs : public ServerPoll {
protected:
    ServerPollGroupIDs() : ServerPoll({QStringLiteral("--declare"), QStringLiteral("Guestgroup:GROUPID")}) {}
    // Guests > New Group..., named in its dialog.
    TQV_GuestGroup* NewGroup(const QString& name) {
        S->OnDialog(QStringLiteral("DynamicPromptForm"), [name](QWidget* d) {
            TPlannerSession::Type(TPlannerSession::FieldByLabel(d, QStringLiteral("Name of the group")), name);
            TPlannerSession::Click(d, QStringLiteral("OK"));
        });
        EXPECT_TRUE(S->Menu({"Guests", "New Group..."}));
        return Event()->GroupList()->FindGroupByName(name);
    }
    // Group name to group id, as the server keeps them.
    QMap<QString, QString> StoredGroupIDs() const {
        QMap<QString, QString> ids;
        for (const QJsonValue& v : FServer.Dump(QStringLiteral("Guestgroups")))
            ids.insert(v[QStringLiteral("GROUPNAME")].toString(), v[QStringLiteral("GROUPID")].toString());
        return ids;
    }
};

// Both planners make a group within one poll and their programs give it the same id: the group
// the server had later (this planner's) takes the next free id, here and on the server, so that
// every group keeps an id of its own; the group the server had first keeps its id.
TEST_F(ServerPollGroupIDs, TwoGroupsMadeAtOnceGetIdsOfTheirOwn) {
    ASSERT_NO_FATAL_FAILURE(OpenEvent());
    ASSERT_NO_FATAL_FAILURE(Polls(1));
    TQV_GuestGroup* colleagues = NewGroup(QStringLiteral("Colleagues"));
    ASSERT_NE(colleagues, nullptr);
    const QString first = colleagues->EGroupID();
    ASSERT_TRUE(first.startsWith(QLatin1String("group"))) << first.toStdString();
    // The next id this program gives is the other planner's new group's.
    const QString next = QStringLiteral("group%1").arg(first.mid(5).toInt() + 1);
    const QUuid neighbours = QUuid::createUuid();
    ASSERT_EQ(FServer.OtherUserWrites("POST", QStringLiteral("Guestgroups"),
                                      {{QStringLiteral("FK_event_ID"), GUIDToText36(FEvent)},
                                       {QStringLiteral("Guestgroup_ID"), GUIDToText36(neighbours)},
                                       {QStringLiteral("GROUPNAME"), QStringLiteral("Neighbours")},
                                       {QStringLiteral("GROUPID"), next}}),
              201);
    TQV_GuestGroup* friends = NewGroup(QStringLiteral("Friends"));
    ASSERT_NE(friends, nullptr);
    ASSERT_EQ(friends->EGroupID(), next);
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    ASSERT_NO_FATAL_FAILURE(PollUntil([&] { return Event()->GroupList()->GetGroupByGuid(neighbours) != nullptr; },
                                      "the other planner's group does not come"));
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    EXPECT_EQ(Event()->GroupList()->GetGroupByGuid(neighbours)->EGroupID(), next);
    EXPECT_NE(friends->EGroupID(), next);
    EXPECT_EQ(colleagues->EGroupID(), first);
    const QMap<QString, QString> stored = StoredGroupIDs();
    EXPECT_EQ(stored.value(QStringLiteral("Neighbours")), next);
    EXPECT_EQ(stored.value(QStringLiteral("Friends")), friends->EGroupID());
    QStringList ids = stored.values();
    ids.removeAll(QString());
    const qsizetype count = ids.size();
    ids.removeDuplicates();
    EXPECT_EQ(ids.size(), count) << QStringList(stored.values()).join(u',').toStdString();
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

} // namespace
} // namespace qv
