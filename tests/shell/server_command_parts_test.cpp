// Commands that write several objects of a server event two planners share go only as far as
// their head: a guest, room or group the other planner changed meanwhile stays on the server
// with everything that belongs to it (his seating, ticket and relations; its seatings and seat
// numbers; its members), and here too, said once; a swap of two seatings the other planner
// changed writes neither. So too when this planner was offline and File > Synchronize sends the
// command, which then says every result it met.

#include "server_event_fixture.h"
#include "dialogs/log_console.h"
#include "eventdata/guest_group_list.h"
#include "eventdata/guest_relation.h"
#include "eventdata/role.h"
#include "eventdata/room_list.h"
#include "plan/room_group.h"
#include "plan/seat.h"
#include "eventdata/ticketing.h"
#include "plan/guest_group.h"
#include "library_drag.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::Kept;
using test::TPlannerSession;

class ServerCommandParts : public test::TServerEventFixture {
protected:
    ServerCommandParts() = default;
    explicit ServerCommandParts(const QStringList& serverargs) : TServerEventFixture(serverargs) {}
    // Anna's relation to Bert and her printed ticket, on the server beside the rooms.
    void SeedAnnasLinks() const {
        const QString event = GUIDToText36(FEvent);
        FServer.Seed(QStringLiteral("Guestrelations"), {Kept({{QStringLiteral("FK_event_ID"), event},
                                                              {QStringLiteral("FK_guest_ID"), GUIDToText36(FGuests[0])},
                                                              {QStringLiteral("FK_linkedguest_ID"), GUIDToText36(FGuests[1])},
                                                              {QStringLiteral("TYPE"), QStringLiteral("LINK0")}, {QStringLiteral("PREF"), 5}})});
        FServer.Seed(QStringLiteral("Tickets"), {Kept({{QStringLiteral("FK_event_ID"), event},
                                                       {QStringLiteral("FK_person_ID"), GUIDToText36(FGuests[0])},
                                                       {QStringLiteral("Ticket_number"), 1}, {QStringLiteral("Ticket_printed"), true},
                                                       {QStringLiteral("Ticket_printcount"), 1}})});
    }
    // What the log window got since the line of that number.
    QStringList LogSince(qsizetype since) const { return S->Form().LogConsole()->Lines().mid(since); }
    // Anna with her seat, her ticket and her relation to Bert, on the server and here.
    void ExpectAnnaWithHerLinks() const {
        const QString anna = GUIDToText36(FGuests[0]);
        EXPECT_EQ(SeatingsOnServer().value(FHallSeats[0]), anna) << "her seating went from the server";
        bool ticket = false;
        for (const QJsonValue& t : FServer.Dump(QStringLiteral("Tickets")))
            ticket = ticket || t[QStringLiteral("FK_person_ID")].toString() == anna;
        EXPECT_TRUE(ticket) << "her ticket went from the server";
        EXPECT_EQ(FServer.Dump(QStringLiteral("Guestrelations")).size(), 1) << "her relation went from the server";
        ASSERT_NE(Guest(0), nullptr) << "Anna went here";
        EXPECT_EQ(Guest(0)->GetSeat(), HallSeat(0));
        EXPECT_NE(Event()->Ticketing()->GetTicket(Guest(0)), nullptr);
        EXPECT_NE(Event()->GuestRelationList()->GetRelation(FGuests[0], FGuests[1]), nullptr);
    }
    // The event saved as a local copy in the folder; in the copy Anna, the group Family and the
    // room are deleted.
    void DeleteInALocalCopy(const QTemporaryDir& dir, const char* room) const {
        S->OnFileDialog(dir.filePath(QStringLiteral("gala copy.qve")));
        ASSERT_TRUE(S->Menu({"File", "Save Event As..."}));
        ASSERT_TRUE(S->Menu({"View", "Guests"}));
        S->OnMessage(QStringLiteral("Yes"));
        ASSERT_NO_FATAL_FAILURE(GuestListMenu(QStringLiteral("Anna"), {QStringLiteral("Delete Guest")}));
        S->OnMessage(QStringLiteral("Yes"));
        ASSERT_NO_FATAL_FAILURE(GuestListMenu(QStringLiteral("Family"), {QStringLiteral("Delete Group")}));
        S->OnMessage(QStringLiteral("Yes"));
        ASSERT_TRUE(S->Menu({QStringLiteral("Rooms"), QStringLiteral("Delete Room"), QLatin1String(room)}));
        ASSERT_EQ(Guest(0), nullptr);
        ASSERT_EQ(Event()->GroupList()->Count(), 0);
        ASSERT_EQ(RoomNamed(QLatin1String(room)), nullptr);
    }
    // File > Upload to Server leaves Anna, Family and the room on the server with all that is
    // theirs (the server holding that many guests and those seatings), said once, each by the
    // name the server holds it by.
    void UploadLeavesAllThree(const char* room, int guests, const QMap<QString, QString>& seatings, const char* group = "Family") const {
        ASSERT_TRUE(S->Menu({"File", "Upload to Server"}));
        EXPECT_EQ(StatusText(), QStringLiteral("Deleted here, kept on the server: another user changed it since: %1, Anna Meier, %2")
                                    .arg(QLatin1String(group), QLatin1String(room)));
        EXPECT_EQ(FServer.Dump(QStringLiteral("Guests")).size(), guests) << "Anna went";
        EXPECT_EQ(FServer.Dump(QStringLiteral("Guestgroups")).size(), 1) << "Family went";
        EXPECT_EQ(FServer.Dump(QStringLiteral("EventRoomlayouts")).size(), 2) << "the room went";
        EXPECT_EQ(SeatingsOnServer(), seatings) << "a seating of Anna or in the room went";
        EXPECT_EQ(FServer.Dump(QStringLiteral("Tickets")).size(), 1) << "Anna's ticket went";
        EXPECT_EQ(FServer.Dump(QStringLiteral("Guestrelations")).size(), 1) << "Anna's relation went";
        for (const QJsonValue& g : FServer.Dump(QStringLiteral("Guests")))
            EXPECT_EQ(g[QStringLiteral("FK_guestgroup_ID")].toString(), GUIDToText36(FFamily))
                << g[QStringLiteral("FIRSTNAME")].toString().toStdString() << " left the group on the server";
        EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
    }
    static inline const QString kAnnaStays =
        QStringLiteral("Anna Meier was changed by another user meanwhile; it stays on the server");
};

// The other planner changes Anna's city; this planner deletes Anna from the guest list, one poll
// behind, or offline (the sign-in refused) and then File > Synchronize. The server keeps Anna
// with her seat, her printed ticket and her relation to Bert, and so does this program (at once,
// or with the synchronisation); it is said once; the next poll brings her new city.
TEST_F(ServerCommandParts, DeleteGuestTheServerLeavesKeepsHerSeatTicketAndRelations) {
    SeedRooms();
    SeedAnnasLinks();
    ASSERT_NO_FATAL_FAILURE(OpenEvent());
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    ASSERT_TRUE(S->Menu({"View", "Guests"}));
    const qsizetype logged = S->Form().LogConsole()->Lines().size();
    for (const bool offline : {false, true}) {
        SCOPED_TRACE(offline ? "offline, then Synchronize" : "one poll behind");
        ASSERT_NO_FATAL_FAILURE(ExpectAnnaWithHerLinks());
        const QString city = offline ? QStringLiteral("Köln") : QStringLiteral("Bonn");
        const auto otherChangesAnna = [&] {
            ASSERT_EQ(FServer.OtherUserWrites("PUT", GuestResource(FGuests[0]), {{QStringLiteral("CITY"), city}}), 204);
        };
        if (offline) {
            RequireSignIn(true);
        } else {
            ASSERT_NO_FATAL_FAILURE(otherChangesAnna());
        }
        S->OnMessage(QStringLiteral("Yes"));
        if (offline) CancelNextSignIn();
        ASSERT_NO_FATAL_FAILURE(GuestListMenu(QStringLiteral("Anna"), {QStringLiteral("Delete Guest")}));
        if (offline) {
            ASSERT_EQ(Guest(0), nullptr) << "offline the guest is deleted here and kept for the sign-in";
            RequireSignIn(false);
            ASSERT_NO_FATAL_FAILURE(otherChangesAnna());
            ASSERT_NO_FATAL_FAILURE(SignInAndSynchronize());
            ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
        }
        ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
        EXPECT_EQ(StatusText(), kAnnaStays);
        ASSERT_NO_FATAL_FAILURE(ExpectAnnaWithHerLinks());
        TPlannerSession::Picture(&S->Form(), offline ? QStringLiteral("server_deleted_guest_kept_after_synchronize.png")
                                                     : QStringLiteral("server_deleted_guest_kept_one_poll_behind.png"));
        ASSERT_NO_FATAL_FAILURE(PollUntil([&] { return Guest(0) && Guest(0)->GetFieldValue(QStringLiteral("CITY")) == city; },
                                          "Anna's new city does not come"));
        ASSERT_NO_FATAL_FAILURE(ExpectAnnaWithHerLinks());
    }
    // Said once each time, with nothing said of her seat, ticket or relation.
    const QStringList said = LogSince(logged);
    EXPECT_EQ(said.filter(kAnnaStays).size(), 2) << said.join(u'\n').toStdString();
    EXPECT_TRUE(said.filter(QStringLiteral("was taken by another user")).isEmpty()) << said.join(u'\n').toStdString();
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

// Anna on seat 1, Bert on seat 2; the other planner moves Bert to the free seat and seats Dora on
// seat 2; this planner, one poll behind, drags Anna onto seat 2. Neither seat is written: Anna
// stays on seat 1, the other planner's seatings stay, the status bar says why, and the polls
// after it show the other planner's seatings and delete nothing.
TEST_F(ServerCommandParts, ASwapOnAStaleViewWritesNeitherSeat) {
    THallSeating h;
    ASSERT_NO_FATAL_FAILURE(OpenHallForSeating(h));
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    // The polls wait while the drag runs: the view stays one poll behind.
    QDrag* drag = HoldGuestDrag(QStringLiteral("Anna"));
    ASSERT_NE(drag, nullptr);
    ASSERT_EQ(FServer.OtherUserWrites("DELETE", SeatingResource(FHallSeats[1]), {}), 204);
    ASSERT_EQ(OtherSeats(FHallSeats[3], FGuests[1]), 201);
    ASSERT_EQ(OtherSeats(FHallSeats[1], h.dora), 201);
    const QMap<QString, QString> theirs = SeatingsOnServer();
    test::DropOn(h.page->View(), *drag->mimeData(), OnSeat(h.page->View(), HallSeat(1)), kGuestDragActions);
    delete drag;
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    EXPECT_EQ(Guest(0)->GetSeat(), HallSeat(0)) << "Anna lost her seat";
    EXPECT_EQ(SeatingsOnServer(), theirs);
    EXPECT_EQ(StatusText(), QStringLiteral("Anna Meier and Bert Meier were not swapped: another user changed their seats meanwhile"));
    ASSERT_NO_FATAL_FAILURE(PollUntil([&] { return HallSeat(1)->GetGuest() == Event()->GetGuest(h.dora); },
                                      "Dora's seating does not come"));
    ASSERT_NO_FATAL_FAILURE(Polls(2));
    EXPECT_EQ(Guest(0)->GetSeat(), HallSeat(0));
    EXPECT_EQ(Guest(1)->GetSeat(), h.free);
    EXPECT_EQ(SeatingsOnServer(), theirs) << "a poll changed the seatings on the server";
    EXPECT_FALSE(S->Form().LogConsole() && S->Form().LogConsole()->isVisible()) << "the log window opened";
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

// Rooms > Delete Room > Hall, whose print areas the other planner changed meanwhile, and Delete
// Group on Family, which the other planner renamed: each stays on the server with everything
// that is its (Hall its seatings and seat numbers, Family its members), and here; said once.
TEST_F(ServerCommandParts, ARoomOrGroupTheServerLeavesKeepsWhatIsItsOwn) {
    SeedRooms();
    ASSERT_NO_FATAL_FAILURE(OpenEvent());
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    const QString stage = QStringLiteral("<printareas>\n<printarea name=\"Stage\" left=\"700\" top=\"40\" width=\"300\" "
                                         "height=\"150\" />\n</printareas>\n");
    const QMap<QString, QString> seatings = SeatingsOnServer();
    const QJsonObject numbers = FServer.Dump(QStringLiteral("Seatinfos"));
    ASSERT_EQ(seatings.size(), 3);
    const struct {
        const char* name;
        std::function<void()> change;
        std::function<void()> remove;
        QString said;
    } cases[] = {
        {"Delete Room of a room with new print areas",
         [&] { ASSERT_EQ(FServer.OtherUserWrites("PUT", RoomResource(FHall), {{QStringLiteral("Layout_printareas"), stage}}), 204); },
         [&] {
             S->OnMessage(QStringLiteral("Yes"));
             ASSERT_TRUE(S->Menu({"Rooms", "Delete Room", "Hall"}));
         },
         QStringLiteral("Hall was changed by another user meanwhile; it stays on the server")},
        {"Delete Group of a renamed group",
         [&] { ASSERT_EQ(FServer.OtherUserWrites("PUT", GroupResource(FFamily), {{QStringLiteral("GROUPNAME"), QStringLiteral("Meiers")}}), 204); },
         [&] {
             ASSERT_TRUE(S->Menu({"View", "Guests"}));
             S->OnMessage(QStringLiteral("Yes"));
             ASSERT_NO_FATAL_FAILURE(GuestListMenu(QStringLiteral("Family"), {QStringLiteral("Delete Group")}));
         },
         QStringLiteral("Family was changed by another user meanwhile; it stays on the server")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(c.change());
        const qsizetype logged = S->Form().LogConsole()->Lines().size();
        ASSERT_NO_FATAL_FAILURE(c.remove());
        ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
        EXPECT_EQ(StatusText(), c.said);
        EXPECT_EQ(LogSince(logged).filter(c.said).size(), 1) << LogSince(logged).join(u'\n').toStdString();
        EXPECT_TRUE(LogSince(logged).filter(QStringLiteral("was taken by another user")).isEmpty());
        // On the server.
        EXPECT_EQ(FServer.Dump(QStringLiteral("EventRoomlayouts")).size(), 2);
        EXPECT_EQ(FServer.Dump(QStringLiteral("Guestgroups")).size(), 1);
        EXPECT_EQ(SeatingsOnServer(), seatings);
        EXPECT_EQ(FServer.Dump(QStringLiteral("Seatinfos")).keys(), numbers.keys()) << "seat numbers went from the server";
        for (const QJsonValue& g : FServer.Dump(QStringLiteral("Guests")))
            EXPECT_EQ(g[QStringLiteral("FK_guestgroup_ID")].toString(), GUIDToText36(FFamily))
                << g[QStringLiteral("FIRSTNAME")].toString().toStdString() << " left the group on the server";
        // Here.
        EXPECT_NE(RoomNamed(QStringLiteral("Hall")), nullptr);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(Guest(i)->GetSeat(), HallSeat(i)) << kFirst[i];
        const TQV_GuestGroup* family = Event()->GroupList()->GetGroupByGuid(FFamily);
        EXPECT_TRUE(family && family->GuestCount() == 3) << "the group or its members went here";
    }
    const auto family = [this] { return Event()->GroupList()->GetGroupByGuid(FFamily); };
    ASSERT_NO_FATAL_FAILURE(PollUntil([&] { return family() && family()->GroupName() == QLatin1String("Meiers"); },
                                      "the new name of the group does not come"));
    EXPECT_EQ(family()->GuestCount(), 3);
    EXPECT_EQ(SeatingsOnServer(), seatings);
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

// Offline after the sign-in was refused, this planner deletes Terrace, Cora and the group
// Family and drops Dora on Hall's free seat; meanwhile the other planner changes Terrace's print
// areas, Cora's city and Family's name and moves Bert to that seat. File > Synchronize signs in
// again: each of the four results is said, together in the status bar and in a message once the
// command is over, and each in the log;
// Terrace, Cora (on her seat) and Family (with its members) are back here and stayed on the
// server, and Bert keeps the seat.
TEST_F(ServerCommandParts, SynchronizeSaysEveryResultOfTheCommandsKeptOffline) {
    THallSeating h;
    ASSERT_NO_FATAL_FAILURE(OpenHallForSeating(h));
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    const qsizetype logged = S->Form().LogConsole()->Lines().size();
    RequireSignIn(true);
    S->OnMessage(QStringLiteral("Yes"));
    CancelNextSignIn();
    ASSERT_TRUE(S->Menu({"Rooms", "Delete Room", "Terrace"}));
    ASSERT_FALSE(S->Form().ServerHost()->RESTModule()->ERESTOnline());
    ASSERT_EQ(RoomNamed(QStringLiteral("Terrace")), nullptr);
    ASSERT_TRUE(S->Menu({"View", "Guests"}));
    S->OnMessage(QStringLiteral("Yes"));
    ASSERT_NO_FATAL_FAILURE(GuestListMenu(QStringLiteral("Cora"), {QStringLiteral("Delete Guest")}));
    ASSERT_EQ(Guest(2), nullptr);
    S->OnMessage(QStringLiteral("Yes"));
    ASSERT_NO_FATAL_FAILURE(GuestListMenu(QStringLiteral("Family"), {QStringLiteral("Delete Group")}));
    ASSERT_EQ(Event()->GroupList()->GetGroupByGuid(FFamily), nullptr);
    QDrag* drag = HoldGuestDrag(QStringLiteral("Dora"));
    ASSERT_NE(drag, nullptr);
    test::DropOn(h.page->View(), *drag->mimeData(), h.at, kGuestDragActions);
    delete drag;
    ASSERT_EQ(h.free->GetGuest(), Event()->GetGuest(h.dora));

    RequireSignIn(false);
    ASSERT_EQ(FServer.OtherUserWrites("PUT", RoomResource(FTerrace),
                                      {{QStringLiteral("Layout_printareas"),
                                        QStringLiteral("<printareas>\n<printarea name=\"Bar\" left=\"10\" top=\"10\" width=\"100\" "
                                                       "height=\"100\" />\n</printareas>\n")}}), 204);
    ASSERT_EQ(FServer.OtherUserWrites("PUT", GuestResource(FGuests[2]), {{QStringLiteral("CITY"), QStringLiteral("Bonn")}}), 204);
    ASSERT_EQ(FServer.OtherUserWrites("PUT", GroupResource(FFamily), {{QStringLiteral("GROUPNAME"), QStringLiteral("Meiers")}}), 204);
    ASSERT_EQ(FServer.OtherUserWrites("DELETE", SeatingResource(FHallSeats[1]), {}), 204);
    ASSERT_EQ(OtherSeats(FHallSeats[3], FGuests[1]), 201);
    const QMap<QString, QString> theirs = SeatingsOnServer();
    QString said;
    ASSERT_NO_FATAL_FAILURE(SignInAndSynchronize(&said));
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());

    const QStringList results{QStringLiteral("Terrace was changed by another user meanwhile; it stays on the server"),
                              QStringLiteral("Cora Meier was changed by another user meanwhile; it stays on the server"),
                              QStringLiteral("Family was changed by another user meanwhile; it stays on the server"),
                              QStringLiteral("Seat 4 at Table 1 (Hall) was taken by another user; Dora Meier was not seated")};
    const QStringList shown = StatusText().split(QStringLiteral("  \u00b7  "));
    EXPECT_EQ(QSet<QString>(shown.cbegin(), shown.cend()), QSet<QString>(results.cbegin(), results.cend())) << StatusText().toStdString();
    for (const QString& r : results) {
        EXPECT_EQ(LogSince(logged).filter(r).size(), 1) << r.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("- ") + r)) << said.toStdString();
    }
    TPlannerSession::Picture(&S->Form(), QStringLiteral("server_synchronize_says_every_result.png"));
    // On the server.
    EXPECT_EQ(SeatingsOnServer(), theirs);
    EXPECT_EQ(FServer.Dump(QStringLiteral("EventRoomlayouts")).size(), 2);
    EXPECT_EQ(FServer.Dump(QStringLiteral("Seatinfos")).size(), 6) << "Terrace's seat numbers went";
    EXPECT_EQ(FServer.Dump(QStringLiteral("Guests")).size(), 4);
    for (const QJsonValue& g : FServer.Dump(QStringLiteral("Guests"))) {
        if (g[QStringLiteral("FIRSTNAME")].toString() == QLatin1String("Dora")) continue;
        EXPECT_EQ(g[QStringLiteral("FK_guestgroup_ID")].toString(), GUIDToText36(FFamily))
            << g[QStringLiteral("FIRSTNAME")].toString().toStdString() << " left the group on the server";
    }
    // Here.
    EXPECT_NE(RoomNamed(QStringLiteral("Terrace")), nullptr);
    ASSERT_NE(Guest(2), nullptr);
    EXPECT_EQ(Guest(2)->GetSeat(), HallSeat(2));
    EXPECT_EQ(Guest(1)->GetSeat(), h.free);
    const TQV_GuestGroup* family = Event()->GroupList()->GetGroupByGuid(FFamily);
    ASSERT_NE(family, nullptr);
    EXPECT_EQ(family->GroupName(), QStringLiteral("Meiers"));
    EXPECT_EQ(family->GuestCount(), 3);
    EXPECT_FALSE(S->Form().LogConsole()->isVisible()) << "the log window opened";
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

// Offline, this planner deletes Terrace, which nobody else changed: File > Synchronize takes it
// off the server with the numbers of its seats; Hall keeps its own.
TEST_F(ServerCommandParts, ARoomDeletedOfflineGoesWithItsSeatNumbersAtSynchronize) {
    SeedRooms();
    ASSERT_NO_FATAL_FAILURE(OpenEvent());
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    RequireSignIn(true);
    S->OnMessage(QStringLiteral("Yes"));
    CancelNextSignIn();
    ASSERT_TRUE(S->Menu({"Rooms", "Delete Room", "Terrace"}));
    ASSERT_FALSE(S->Form().ServerHost()->RESTModule()->ERESTOnline());
    ASSERT_NO_FATAL_FAILURE(SignInAndSynchronize());
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    EXPECT_EQ(FServer.Dump(QStringLiteral("EventRoomlayouts")).size(), 1);
    QStringList numbered;
    for (const QJsonValue& v : FServer.Dump(QStringLiteral("Seatinfos"))) numbered << v[QStringLiteral("FK_seat_ID")].toString();
    numbered.sort();
    QStringList hall = FHallSeats;
    hall.sort();
    EXPECT_EQ(numbered, hall) << "Terrace's seat numbers stayed, or Hall's went";
    EXPECT_EQ(SeatingsOnServer().size(), 3);
}

// A part of a command's head, not the head, that the other planner changed while this planner
// was one poll behind, or offline until File > Synchronize: Delete Guest after the other
// planner changed Anna's relation to Bert or moved her to another seat, Delete Room after the
// other planner seated Dora on Terrace, Delete Group after the other planner added Dora to
// Family. Nothing of the command is written: the head stays on the server with all its parts,
// and here (the synchronisation brings it back), said once, naming what changed; the next poll
// brings the other planner's change, and no part points at something deleted.
class ServerCommandPartChanged : public ServerCommandParts, public ::testing::WithParamInterface<bool> {
protected:
    // The server asks for the password (each offline spell its own, so that the program signed
    // in with the last one is asked again), or no more.
    void RequirePassword(const QString& password) const {
        FServer.Control(QStringLiteral("__control"),
                        {{QStringLiteral("auth"), password.isEmpty() ? QJsonObject{}
                                                                      : QJsonObject{{QStringLiteral("user"), QStringLiteral("planner")},
                                                                                    {QStringLiteral("password"), password}}}});
    }
    // File > Synchronize, the planner signing in with the password.
    void SynchronizeWith(const QString& password) const {
        RequirePassword(password);
        S->OnDialog(QStringLiteral("DynamicPromptForm"), [password](QWidget* d) {
            TPlannerSession::Type(TPlannerSession::FieldByLabel<QLineEdit>(d, QStringLiteral("User name")), QStringLiteral("planner"));
            TPlannerSession::Type(TPlannerSession::FieldByLabel<QLineEdit>(d, QStringLiteral("Password")), password);
            TPlannerSession::Click(d, QStringLiteral("OK"));
        });
        ASSERT_TRUE(S->Menu({"File", "Synchronize with Server"}));
        ASSERT_TRUE(S->Form().ServerHost()->RESTModule()->ERESTOnline());
    }
};

TEST_P(ServerCommandPartChanged, TheHeadStaysWithEveryPartSaidOnce) {
    const bool offline = GetParam();
    SeedRooms();
    SeedAnnasLinks();
    const QUuid dora = SeedDora();
    ASSERT_NO_FATAL_FAILURE(OpenEvent());
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    ASSERT_TRUE(S->Menu({"View", "Guests"}));
    TQV_SeatList terrace;
    ASSERT_NE(RoomNamed(QStringLiteral("Terrace")), nullptr);
    RoomNamed(QStringLiteral("Terrace"))->group()->GetSeats(terrace);
    ASSERT_FALSE(terrace.isEmpty());
    const QString terraceseat = GUIDToText36(terrace.first()->EGUID());
    const QString anna = GUIDToText36(FGuests[0]);
    const QString relation = QStringLiteral("Guestrelations(FK_event_ID=guid'%1',FK_guest_ID=guid'%2',FK_linkedguest_ID=guid'%3')")
                                 .arg(GUIDToText36(FEvent), anna, GUIDToText36(FGuests[1]));
    const auto deleteAnna = [&] { ASSERT_NO_FATAL_FAILURE(GuestListMenu(QStringLiteral("Anna"), {QStringLiteral("Delete Guest")})); };
    const auto family = [&] { return Event()->GroupList()->GetGroupByGuid(FFamily); };
    const struct {
        const char* name;
        std::function<void()> change;
        std::function<void()> command;
        std::function<bool()> gone;
        QString said;
        std::function<bool()> changearrived;
    } cases[] = {
        {"Delete Guest after the other planner changed her relation",
         [&] { ASSERT_EQ(FServer.OtherUserWrites("PUT", relation, {{QStringLiteral("PREF"), 3}}), 204); }, deleteAnna,
         [&] { return Guest(0) == nullptr; },
         QStringLiteral("Anna Meier stays: another user changed the relation to Bert Meier"),
         [&] {
             const TGuestRelation* r = Event()->GuestRelationList()->GetRelation(FGuests[0], FGuests[1]);
             return r != nullptr && r->GetEPreference() == 3;
         }},
        {"Delete Guest after the other planner moved her seat",
         [&] {
             ASSERT_EQ(FServer.OtherUserWrites("DELETE", SeatingResource(FHallSeats[0]), {}), 204);
             ASSERT_EQ(OtherSeats(FHallSeats[3], FGuests[0]), 201);
         },
         deleteAnna, [&] { return Guest(0) == nullptr; },
         QStringLiteral("Anna Meier stays: another user changed the seating"),
         [&] { return Guest(0) && Guest(0)->GetSeat() == HallSeat(3); }},
        {"Delete Room after the other planner seated a guest in it",
         [&] { ASSERT_EQ(OtherSeats(terraceseat, dora), 201); },
         [&] { ASSERT_TRUE(S->Menu({"Rooms", "Delete Room", "Terrace"})); },
         [&] { return RoomNamed(QStringLiteral("Terrace")) == nullptr; },
         QStringLiteral("Terrace stays: another user changed the seatings in it"),
         [&] {
             const TQV_Guest* d = Event()->GetGuest(dora);
             return d && d->GetSeat() && GUIDToText36(d->GetSeat()->EGUID()) == terraceseat;
         }},
        {"Delete Group after the other planner added a member",
         [&] {
             ASSERT_EQ(FServer.OtherUserWrites("PUT", GuestResource(dora), {{QStringLiteral("FK_guestgroup_ID"), GUIDToText36(FFamily)}}),
                       204);
         },
         [&] { ASSERT_NO_FATAL_FAILURE(GuestListMenu(QStringLiteral("Family"), {QStringLiteral("Delete Group")})); },
         [&] { return family() == nullptr; },
         QStringLiteral("Family stays: another user changed the members"),
         [&] { return family() && family()->GuestCount() == 4; }},
    };
    int spell = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype logged = S->Form().LogConsole()->Lines().size();
        const QString password = QStringLiteral("spell %1").arg(++spell);
        if (offline) {
            RequirePassword(password);
            S->OnMessage(QStringLiteral("Yes"));
            CancelNextSignIn();
            ASSERT_NO_FATAL_FAILURE(c.command());
            ASSERT_TRUE(c.gone()) << "offline the command is made here and kept for the sign-in";
            RequirePassword(QString());
            ASSERT_NO_FATAL_FAILURE(c.change());
            ASSERT_NO_FATAL_FAILURE(SynchronizeWith(password));
        } else {
            ASSERT_NO_FATAL_FAILURE(c.change());
            S->OnMessage(QStringLiteral("Yes"));
            ASSERT_NO_FATAL_FAILURE(c.command());
        }
        ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
        EXPECT_EQ(StatusText(), c.said);
        EXPECT_EQ(LogSince(logged).filter(c.said).size(), 1) << LogSince(logged).join(u'\n').toStdString();
        TPlannerSession::Picture(&S->Form(), QStringLiteral("server_command_part_changed_%1_%2.png")
                                                 .arg(offline ? QStringLiteral("offline") : QStringLiteral("online"))
                                                 .arg(spell));
        // On the server: every head and every part.
        EXPECT_EQ(FServer.Dump(QStringLiteral("Guests")).size(), 4);
        EXPECT_EQ(FServer.Dump(QStringLiteral("Guestgroups")).size(), 1);
        EXPECT_EQ(FServer.Dump(QStringLiteral("EventRoomlayouts")).size(), 2);
        EXPECT_EQ(FServer.Dump(QStringLiteral("Guestrelations")).size(), 1);
        EXPECT_EQ(FServer.Dump(QStringLiteral("Tickets")).size(), 1);
        EXPECT_TRUE(SeatingsOnServer().values().contains(anna)) << "Anna's seating went from the server";
        // Here: the head is back with the next poll at the latest, with the other planner's change.
        ASSERT_NO_FATAL_FAILURE(PollUntil([&] { return !c.gone() && c.changearrived(); },
                                          "the head or the other planner's change does not come"));
        ASSERT_NE(Guest(0), nullptr);
        EXPECT_NE(Event()->Ticketing()->GetTicket(Guest(0)), nullptr);
        EXPECT_NE(Event()->GuestRelationList()->GetRelation(FGuests[0], FGuests[1]), nullptr);
    }
    EXPECT_EQ(Event()->GroupList()->Count(), 1);
    EXPECT_EQ(family()->GuestCount(), 4);
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(OnePollBehindOrOffline, ServerCommandPartChanged, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Offline" : "Online"; });

// A guest the server holds in a group it does not (another program deleted the group as a
// member joined it): the program that opens the event, and the one whose poll brings such a
// guest, show him without a group, and no group or role is made up for him.
TEST_F(ServerCommandParts, AGuestInAGroupTheServerLacksShowsNoGroup) {
    const QUuid gone = QUuid::createUuid();
    const QUuid dora = SeedDora();
    ASSERT_EQ(FServer.OtherUserWrites("PUT", GuestResource(dora), {{QStringLiteral("FK_guestgroup_ID"), GUIDToText36(gone)}}), 204);
    ASSERT_NO_FATAL_FAILURE(OpenEvent());
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    const auto noPhantom = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(Event()->GroupList()->Count(), 1);
        EXPECT_NE(Event()->GroupList()->GetGroupByGuid(FFamily), nullptr);
        QStringList grouproles;
        for (int i = 0; i < CurrentRoleConfig()->RoleList()->GetCount(); ++i)
            if (const TQV_Role* role = CurrentRoleConfig()->RoleList()->GetRole(i); role->GuestGroup() != nullptr)
                grouproles << role->GetDisplayName();
        EXPECT_EQ(grouproles, QStringList{QStringLiteral("Members of Group 'Family'")});
    };
    ASSERT_NE(Event()->GetGuest(dora), nullptr);
    EXPECT_EQ(Event()->GetGuest(dora)->Group(), nullptr);
    noPhantom("opened");
    ASSERT_EQ(FServer.OtherUserWrites("PUT", GuestResource(FGuests[1]), {{QStringLiteral("FK_guestgroup_ID"), GUIDToText36(gone)}}), 204);
    ASSERT_NO_FATAL_FAILURE(PollUntil([&] { return Guest(1)->Group() == nullptr; }, "Bert does not leave Family"));
    noPhantom("polled");
    // Nothing of it goes back to the server.
    ASSERT_NO_FATAL_FAILURE(Polls(1));
    for (const QJsonValue& g : FServer.Dump(QStringLiteral("Guests"))) {
        if (g[QStringLiteral("FIRSTNAME")].toString() == QLatin1String("Bert")) {
            EXPECT_EQ(g[QStringLiteral("FK_guestgroup_ID")].toString(), GUIDToText36(gone));
        }
    }
    EXPECT_EQ(FServer.Dump(QStringLiteral("Guestgroups")).size(), 1);
}

// The group form of Family open, the other planner deletes Family (this program one poll
// behind); this planner asks the form for two men and clicks OK. No guest is made, here or on
// the server, for a group that is gone: it is said once, and the poll takes Family away here.
TEST_F(ServerCommandParts, GuestsAreNotMadeInAGroupAnotherPlannerDeleted) {
    ASSERT_NO_FATAL_FAILURE(OpenEvent());
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    ASSERT_TRUE(S->Menu({"View", "Guests"}));
    const qsizetype logged = S->Form().LogConsole()->Lines().size();
    bool opened = false;
    S->OnDialog(QStringLiteral("DynamicPromptForm"), [&](QWidget* d) {
        opened = true;
        ASSERT_EQ(FServer.OtherUserWrites("DELETE", GroupResource(FFamily), {}), 204);
        QWidget* men = TPlannerSession::FieldByLabel(d, QStringLiteral("Men"));
        ASSERT_NE(men, nullptr);
        TPlannerSession::Type(men, QStringLiteral("2"));
        TPlannerSession::Click(d, QStringLiteral("OK"));
    });
    ASSERT_NO_FATAL_FAILURE(GuestListMenu(QStringLiteral("Family"), {QStringLiteral("Edit Group...")}));
    ASSERT_TRUE(S->AllDialogsAnswered());
    ASSERT_TRUE(opened);
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    const QString said = QStringLiteral("Family was deleted by another user meanwhile; nothing was written to it");
    EXPECT_EQ(StatusText(), said);
    EXPECT_EQ(LogSince(logged).filter(said).size(), 1) << LogSince(logged).join(u'\n').toStdString();
    EXPECT_EQ(Event()->GuestList()->Count(), 3) << "guests were made here";
    EXPECT_EQ(FServer.Dump(QStringLiteral("Guests")).size(), 3) << "guests were made on the server";
    ASSERT_NO_FATAL_FAILURE(PollUntil([&] { return Event()->GroupList()->GetGroupByGuid(FFamily) == nullptr; },
                                      "the deleted group stays"));
    EXPECT_EQ(Event()->GroupList()->Count(), 0);
    EXPECT_TRUE(FServer.Dump(QStringLiteral("Guestgroups")).isEmpty()) << "the group came back to the server";
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

// The guests as the registration system knows them, by their registration codes, and the
// event by its number there.
class ServerCommandPartsImport : public ServerCommandParts {
protected:
    ServerCommandPartsImport()
        : ServerCommandParts({QStringLiteral("--declare"), QStringLiteral("Guest:EVENT_Anmeldecode;Event:EVENT_VeranstaltungId")}) {}
};

// The registration data come in without Anna, whom the other planner changed meanwhile (or only
// her relation to Bert): the import leaves her on the server with her seat, ticket and relation,
// and here, said once; Bert and Cora take what the data say.
TEST_F(ServerCommandPartsImport, RegistrationDataWithoutAGuestTheServerLeavesKeepHerAndHerLinks) {
    SeedRooms();
    SeedAnnasLinks();
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(FServer.OtherUserWrites("PUT", GuestResource(FGuests[i]),
                                          {{QStringLiteral("EVENT_Anmeldecode"), QStringLiteral("R-%1").arg(i)}}), 204);
    ASSERT_NO_FATAL_FAILURE(OpenEvent());
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    ASSERT_EQ(Guest(0)->FGuestData->GetField(QStringLiteral("EVENT_Anmeldecode")), QStringLiteral("R-0"));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("registrations.xml"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("<Austauschdaten><Metadaten><Richtung>EVENT_nach_Quorvel</Richtung><VeranstaltungId>77</VeranstaltungId>"
              "</Metadaten><Beteiligte>"
              "<Beteiligter><Anmeldecode>R-1</Anmeldecode><Vorname>Bert</Vorname><Nachname>Meier</Nachname></Beteiligter>"
              "<Beteiligter><Anmeldecode>R-2</Anmeldecode><Vorname>Cora</Vorname><Nachname>Meier-Lind</Nachname></Beteiligter>"
              "</Beteiligte></Austauschdaten>");
    out.close();
    // Anna herself changed, or only her relation to Bert.
    const QString relation = QStringLiteral("Guestrelations(FK_event_ID=guid'%1',FK_guest_ID=guid'%2',FK_linkedguest_ID=guid'%3')")
                                 .arg(GUIDToText36(FEvent), GUIDToText36(FGuests[0]), GUIDToText36(FGuests[1]));
    const struct {
        const char* resource;
        QString uri;
        QJsonObject change;
        QString said;
    } changes[] = {
        {"her city", GuestResource(FGuests[0]), {{QStringLiteral("CITY"), QStringLiteral("Bonn")}}, kAnnaStays},
        {"her relation", relation, {{QStringLiteral("PREF"), 3}},
         QStringLiteral("Anna Meier stays: another user changed the relation to Bert Meier")},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.resource);
        ASSERT_EQ(FServer.OtherUserWrites("PUT", c.uri, c.change), 204);
        const qsizetype logged = S->Form().LogConsole()->Lines().size();
        S->OnFileDialog(file);
        S->OnMessage(QStringLiteral("Yes"));
        S->OnMessage(QStringLiteral("OK"));
        ASSERT_TRUE(S->Menu({"File", "Import Guests", "From an Exchange File..."}));
        ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
        EXPECT_EQ(StatusText(), c.said);
        EXPECT_EQ(LogSince(logged).filter(c.said).size(), 1) << LogSince(logged).join(u'\n').toStdString();
        ASSERT_NO_FATAL_FAILURE(ExpectAnnaWithHerLinks());
        // The next poll brings the other planner's change.
        ASSERT_NO_FATAL_FAILURE(Polls(1));
    }
    EXPECT_EQ(Guest(2)->GetFieldValue(QStringLiteral("SURNAME")), QStringLiteral("Meier-Lind"));
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

// The gala saved as a local copy; in the copy the planner deletes Anna, the group Family and
// the room Hall, while another planner changes all three on the server. The upload leaves the
// three there and everything that is theirs: Anna's seating, ticket and relation, Family's
// members, the seatings in Hall; it says how many deletions it left.
TEST_F(ServerCommandParts, AnUploadOfALocalCopyKeepsWhatBelongsToWhatItLeft) {
    SeedRooms();
    SeedAnnasLinks();
    ASSERT_NO_FATAL_FAILURE(OpenEvent());
    QTemporaryDir dir;
    ASSERT_NO_FATAL_FAILURE(DeleteInALocalCopy(dir, "Hall"));

    ASSERT_EQ(FServer.OtherUserWrites("PUT", GuestResource(FGuests[0]), {{QStringLiteral("CITY"), QStringLiteral("Bonn")}}), 204);
    ASSERT_EQ(FServer.OtherUserWrites("PUT", GroupResource(FFamily), {{QStringLiteral("GROUPNAME"), QStringLiteral("Meiers")}}), 204);
    ASSERT_EQ(FServer.OtherUserWrites("PUT", RoomResource(FHall),
                                      {{QStringLiteral("Layout_printareas"),
                                        QStringLiteral("<printareas>\n<printarea name=\"Bar\" left=\"10\" top=\"10\" width=\"100\" "
                                                       "height=\"100\" />\n</printareas>\n")}}), 204);
    const QMap<QString, QString> seatings = SeatingsOnServer();
    ASSERT_EQ(seatings.size(), 3);
    ASSERT_NO_FATAL_FAILURE(UploadLeavesAllThree("Hall", 3, seatings, "Meiers"));
}

// The same when the other planner changed only a part of each: Anna's relation to Bert, a new
// member of Family (Dora), a guest seated on Terrace (Dora). The upload leaves Anna, Family and
// Terrace on the server with all that is theirs, and says how many deletions it left.
TEST_F(ServerCommandParts, AnUploadOfALocalCopyLeavesWhatAnotherPlannerChangedAPartOf) {
    SeedRooms();
    SeedAnnasLinks();
    const QUuid dora = SeedDora();
    ASSERT_NO_FATAL_FAILURE(OpenEvent());
    TQV_SeatList terrace;
    RoomNamed(QStringLiteral("Terrace"))->group()->GetSeats(terrace);
    ASSERT_FALSE(terrace.isEmpty());
    const QString terraceseat = GUIDToText36(terrace.first()->EGUID());
    QTemporaryDir dir;
    ASSERT_NO_FATAL_FAILURE(DeleteInALocalCopy(dir, "Terrace"));

    ASSERT_EQ(FServer.OtherUserWrites("PUT", QStringLiteral("Guestrelations(FK_event_ID=guid'%1',FK_guest_ID=guid'%2',FK_linkedguest_ID=guid'%3')")
                                                 .arg(GUIDToText36(FEvent), GUIDToText36(FGuests[0]), GUIDToText36(FGuests[1])),
                                      {{QStringLiteral("PREF"), 3}}), 204);
    ASSERT_EQ(FServer.OtherUserWrites("PUT", GuestResource(dora), {{QStringLiteral("FK_guestgroup_ID"), GUIDToText36(FFamily)}}), 204);
    ASSERT_EQ(OtherSeats(terraceseat, dora), 201);
    const QMap<QString, QString> seatings = SeatingsOnServer();
    ASSERT_NO_FATAL_FAILURE(UploadLeavesAllThree("Terrace", 4, seatings));
}

} // namespace
} // namespace qv
