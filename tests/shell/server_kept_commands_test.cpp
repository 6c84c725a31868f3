// Commands made while the program was offline are kept and go at File > Synchronize in the order
// they were made, each checked against what the earlier ones of the same spell leave: a row an
// earlier kept command deletes or writes is this planner's own, never another user's, so two
// commands that touch the same row both go whole. Only a change another planner made refuses a
// kept command, and the refusal names it.

#include "server_event_fixture.h"
#include "dialogs/log_console.h"
#include "eventdata/guest_group_list.h"
#include "eventdata/guest_relation.h"
#include "eventdata/role.h"
#include "guestviews/role_manager_form.h"
#include "guestviews/role_tree_frame.h"
#include "eventdata/ticketing.h"
#include "library_drag.h"

#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::Kept;
using test::TPlannerSession;

class ServerKeptCommands : public test::TServerEventFixture {
protected:
    // Anna's relation to Bert, on the server beside the rooms.
    void SeedRelation() const {
        FServer.Seed(QStringLiteral("Guestrelations"), {Kept({{QStringLiteral("FK_event_ID"), GUIDToText36(FEvent)},
                                                              {QStringLiteral("FK_guest_ID"), GUIDToText36(FGuests[0])},
                                                              {QStringLiteral("FK_linkedguest_ID"), GUIDToText36(FGuests[1])},
                                                              {QStringLiteral("TYPE"), QStringLiteral("LINK0")},
                                                              {QStringLiteral("PREF"), 5}})});
    }
    // The server asks for the sign-in: the program goes offline at its next request, once the
    // planner cancels the sign-in (CancelNextSignIn).
    void GoOffline() const { RequireSignIn(true); }
    // The guest list's rows that show the texts selected (the first clicked, the others added
    // with Ctrl), and the context menu's entry on the last.
    void SelectedGuestsMenu(const QStringList& texts, const QStringList& path) const {
        QTreeView* tree = S->Form().GuestWindows()->GuestTreeForm()->GuestTreeviewFrame()->Tree();
        QPoint at;
        for (const QString& text : texts) {
            const QModelIndexList rows = tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole, text, 1,
                                                              Qt::MatchContains | Qt::MatchRecursive);
            ASSERT_EQ(rows.size(), 1) << "the guest list does not show " << text.toStdString();
            tree->scrollTo(rows.first());
            const QRect row = tree->visualRect(rows.first());
            at = QPoint(std::min(row.center().x(), tree->viewport()->width() / 2), row.center().y());
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, text == texts.first() ? Qt::KeyboardModifiers() : Qt::ControlModifier, at);
        }
        ASSERT_TRUE(S->ContextMenu(tree->viewport(), at, path));
    }
    // Offline (the sign-in cancelled), Rooms > Delete Room > Hall, then Delete Guest of Anna,
    // who sits in it.
    void DeleteHallThenAnnaOffline() const {
        GoOffline();
        S->OnMessage(QStringLiteral("Yes"));
        CancelNextSignIn();
        ASSERT_TRUE(S->Menu({"Rooms", "Delete Room", "Hall"}));
        ASSERT_TRUE(S->Menu({"View", "Guests"}));
        S->OnMessage(QStringLiteral("Yes"));
        ASSERT_NO_FATAL_FAILURE(GuestListMenu(QStringLiteral("Anna"), {QStringLiteral("Delete Guest")}));
        ASSERT_FALSE(S->Form().ServerHost()->RESTModule()->ERESTOnline());
    }
    // The server's rows of the set that name one of the guests in the member.
    int RowsOf(const char* set, const char* member, const QList<QUuid>& guests) const {
        int rows = 0;
        for (const QJsonValue& r : FServer.Dump(QLatin1String(set)))
            rows += guests.contains(QUuid(r[QLatin1String(member)].toString())) ? 1 : 0;
        return rows;
    }
    // What the log window got since the line of that number.
    QStringList LogSince(qsizetype since) const { return S->Form().LogConsole()->Lines().mid(since); }
    QTemporaryDir FDir;
};

// Offline, the planner makes two commands that touch the same row; the other planner changes
// nothing. File > Synchronize sends both whole: nothing stays, nothing is said, and the polls
// after it bring nothing back. Each case on a fresh server: two related and seated guests
// deleted together; Delete Room of Hall, then Delete Guest of Anna seated in it; File > Import
// Guests > From an Address Database... replacing the related guests.
class ServerKeptCommandPairs : public ServerKeptCommands, public ::testing::WithParamInterface<int> {};

TEST_P(ServerKeptCommandPairs, BothGoWholeAndNothingIsSaid) {
    const struct {
        std::function<void()> commands;
        // The guests gone (Anna 0, Bert 1, Cora 2), whether Hall went, the guests left.
        QList<int> gone;
        bool hallgone;
        QStringList names;
    } cases[] = {
        {[&] {
             ASSERT_TRUE(S->Menu({"View", "Guests"}));
             GoOffline();
             S->OnMessage(QStringLiteral("Yes"));
             CancelNextSignIn();
             ASSERT_NO_FATAL_FAILURE(SelectedGuestsMenu({QStringLiteral("Anna"), QStringLiteral("Bert")}, {QStringLiteral("Delete Guest")}));
         },
         {0, 1}, false, {QStringLiteral("Cora Meier")}},
        {[&] { ASSERT_NO_FATAL_FAILURE(DeleteHallThenAnnaOffline()); },
         {0}, true, {QStringLiteral("Bert Meier"), QStringLiteral("Cora Meier")}},
        {[&] {
             const QString qva = FDir.filePath(QStringLiteral("persons.qva"));
             test::WriteFile(qva, QStringLiteral("Jan,Weiß\nEva,Roth\n").toUtf8());
             GoOffline();
             S->OnFileDialog(qva);
             S->OnMessage(QStringLiteral("Yes"));
             CancelNextSignIn();
             ASSERT_TRUE(S->Menu({"File", "Import Guests", "From an Address Database..."}));
         },
         {0, 1, 2}, false, {QStringLiteral("Eva Roth"), QStringLiteral("Jan Weiß")}},
    };
    const auto& c = cases[GetParam()];
    SeedRooms();
    SeedRelation();
    ASSERT_NO_FATAL_FAILURE(OpenEvent());
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    const qsizetype logged = S->Form().LogConsole()->Lines().size();
    ASSERT_NO_FATAL_FAILURE(c.commands());
    ASSERT_FALSE(S->Form().ServerHost()->RESTModule()->ERESTOnline()) << "the commands were not made offline";
    ASSERT_EQ(NamesHere(), c.names) << "the commands did not go here";
    ASSERT_NO_FATAL_FAILURE(SignInAndSynchronize());
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    const QStringList said = LogSince(logged);
    EXPECT_EQ(StatusText(), QString()) << "a result was said";
    EXPECT_TRUE(said.filter(QStringLiteral("another user")).isEmpty()) << said.join(u'\n').toStdString();
    // On the server: the commands whole.
    QList<QUuid> gone;
    for (int i : c.gone) gone << FGuests[i];
    EXPECT_EQ(NamesOnServer(), c.names);
    EXPECT_EQ(RowsOf("Seatings", "FK_person_ID", gone), 0) << "a seating of a deleted guest stayed on the server";
    EXPECT_TRUE(FServer.Dump(QStringLiteral("Guestrelations")).isEmpty()) << "the relation stayed on the server";
    EXPECT_EQ(FServer.Dump(QStringLiteral("EventRoomlayouts")).size(), c.hallgone ? 1 : 2);
    // Here, also after the polls that follow.
    ASSERT_NO_FATAL_FAILURE(Polls(2));
    EXPECT_EQ(NamesHere(), c.names) << "a deleted guest came back";
    EXPECT_EQ(RoomNamed(QStringLiteral("Hall")) == nullptr, c.hallgone);
    EXPECT_EQ(Event()->GuestRelationList()->GetRelation(FGuests[0], FGuests[1]), nullptr);
    EXPECT_FALSE(S->Form().LogConsole()->isVisible()) << "the log window opened";
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

std::string KeptPairName(const ::testing::TestParamInfo<int>& info) {
    static const char* const names[] = {"TwoRelatedSeatedGuestsDeletedTogether", "DeleteRoomThenDeleteGuestSeatedInIt",
                                        "AddressDatabaseWithRelatedGuests"};
    return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Offline, ServerKeptCommandPairs, ::testing::Range(0, 3), KeptPairName);

// Offline, the planner deletes Hall and then Anna, who sits in it; meanwhile the other planner
// seats Dora on Hall's free seat. File > Synchronize leaves Hall on the server with every seating
// in it (that is said, naming the other planner's change), and Anna goes whole: her seating,
// which Hall's deletion no longer takes, goes with her, as it would have online. Nothing else is
// said.
TEST_F(ServerKeptCommands, ARowARefusedCommandLeavesGoesWithTheNextCommandsHead) {
    SeedRooms();
    const QUuid dora = SeedDora();
    SeedRelation();
    ASSERT_NO_FATAL_FAILURE(OpenEvent());
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    ASSERT_NE(Event()->GuestRelationList()->GetRelation(FGuests[0], FGuests[1]), nullptr);
    const qsizetype logged = S->Form().LogConsole()->Lines().size();
    ASSERT_NO_FATAL_FAILURE(DeleteHallThenAnnaOffline());
    ASSERT_EQ(Guest(0), nullptr);
    RequireSignIn(false);
    ASSERT_EQ(OtherSeats(FHallSeats[3], dora), 201);
    ASSERT_NO_FATAL_FAILURE(SignInAndSynchronize());
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    const QString hall = QStringLiteral("Hall stays: another user changed the seatings in it");
    EXPECT_EQ(StatusText(), hall);
    const QStringList said = LogSince(logged);
    EXPECT_EQ(said.filter(QStringLiteral("another user")), QStringList{hall}) << said.join(u'\n').toStdString();
    // On the server: Hall with its seatings and seat numbers; Anna gone with her seating and relation.
    EXPECT_EQ(FServer.Dump(QStringLiteral("EventRoomlayouts")).size(), 2);
    EXPECT_EQ(FServer.Dump(QStringLiteral("Seatinfos")).size(), 6);
    const QMap<QString, QString> seatings{{FHallSeats[1], GUIDToText36(FGuests[1])},
                                          {FHallSeats[2], GUIDToText36(FGuests[2])},
                                          {FHallSeats[3], GUIDToText36(dora)}};
    EXPECT_EQ(SeatingsOnServer(), seatings);
    EXPECT_EQ(NamesOnServer(), (QStringList{"Bert Meier", "Cora Meier", "Dora Meier"}));
    EXPECT_TRUE(FServer.Dump(QStringLiteral("Guestrelations")).isEmpty()) << "Anna's relation stayed on the server";
    // Here: Hall back with its guests, Anna not.
    ASSERT_NO_FATAL_FAILURE(PollUntil([&] { return RoomNamed(QStringLiteral("Hall")) && HallSeat(3) && HallSeat(3)->GetGuest(); },
                                      "Hall or Dora's seating does not come back"));
    ASSERT_NO_FATAL_FAILURE(Polls(1));
    EXPECT_EQ(Guest(0), nullptr);
    EXPECT_EQ(Guest(1)->GetSeat(), HallSeat(1));
    EXPECT_EQ(Guest(2)->GetSeat(), HallSeat(2));
    EXPECT_EQ(HallSeat(3)->GetGuest(), Event()->GetGuest(dora));
    EXPECT_EQ(HallSeat(0)->GetGuest(), nullptr);
    EXPECT_EQ(SeatingsOnServer(), seatings) << "a poll changed the seatings on the server";
    EXPECT_FALSE(S->Form().LogConsole()->isVisible()) << "the log window opened";
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

// Offline, the planner moves Anna from seat 1 to the free seat 4, then Bert onto seat 1; meanwhile
// the other planner seats Dora on seat 4. File > Synchronize refuses Anna's move, naming the
// other planner's change, and Bert's, which needed seat 1 free, in words that blame nobody; every
// seat stays as the server has it.
TEST_F(ServerKeptCommands, AMoveThatNeededARefusedMoveIsRefusedInItsOwnWords) {
    THallSeating h;
    ASSERT_NO_FATAL_FAILURE(OpenHallForSeating(h));
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    const qsizetype logged = S->Form().LogConsole()->Lines().size();
    const QMap<QString, QString> before = SeatingsOnServer();
    GoOffline();
    CancelNextSignIn();
    const auto move = [&](const char* guest, const TQV_Seat* seat) {
        QDrag* drag = HoldGuestDrag(QLatin1String(guest));
        ASSERT_NE(drag, nullptr);
        test::DropOn(h.page->View(), *drag->mimeData(), OnSeat(h.page->View(), seat), kGuestDragActions);
        delete drag;
    };
    ASSERT_NO_FATAL_FAILURE(move("Anna", h.free));
    ASSERT_FALSE(S->Form().ServerHost()->RESTModule()->ERESTOnline());
    ASSERT_EQ(h.free->GetGuest(), Guest(0));
    ASSERT_NO_FATAL_FAILURE(move("Bert", HallSeat(0)));
    ASSERT_EQ(HallSeat(0)->GetGuest(), Guest(1));
    RequireSignIn(false);
    ASSERT_EQ(OtherSeats(FHallSeats[3], h.dora), 201);
    QString results;
    ASSERT_NO_FATAL_FAILURE(SignInAndSynchronize(&results));
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    const QStringList expected{
        QStringLiteral("Seat 4 at Table 1 (Hall) was taken by another user; Anna Meier stays on Seat 1 at Table 1 (Hall)"),
        QStringLiteral("Bert Meier stays as it was: it followed a change that was not done")};
    const QStringList shown = StatusText().split(QStringLiteral("  \u00b7  "));
    EXPECT_EQ(QSet<QString>(shown.cbegin(), shown.cend()), QSet<QString>(expected.cbegin(), expected.cend())) << StatusText().toStdString();
    for (const QString& r : expected) EXPECT_TRUE(results.contains(QStringLiteral("- ") + r)) << results.toStdString();
    const QStringList said = LogSince(logged);
    EXPECT_EQ(said.filter(QStringLiteral("another user")).size(), 1) << said.join(u'\n').toStdString();
    QMap<QString, QString> theirs = before;
    theirs.insert(FHallSeats[3], GUIDToText36(h.dora));
    EXPECT_EQ(SeatingsOnServer(), theirs);
    ASSERT_NO_FATAL_FAILURE(PollUntil([&] { return h.free->GetGuest() == Event()->GetGuest(h.dora); }, "Dora's seating does not come"));
    ASSERT_NO_FATAL_FAILURE(Polls(1));
    EXPECT_EQ(Guest(0)->GetSeat(), HallSeat(0));
    EXPECT_EQ(Guest(1)->GetSeat(), HallSeat(1));
    EXPECT_EQ(SeatingsOnServer(), theirs) << "a poll changed the seatings on the server";
    EXPECT_FALSE(S->Form().LogConsole()->isVisible()) << "the log window opened";
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

// The group form of Family asks for two men; the other planner has deleted Family, this program
// one poll behind (the form open), or offline with the deletion made before File > Synchronize.
// No guest is made and nothing is written to the group, here or on the server; it is said once,
// in the status bar, naming Family once, and the log window stays closed. (Offline the two men
// are made here until the sign-in: their gender and salutation, which this server does not keep,
// are said then, and go with them.)
class ServerGroupFormOnADeletedGroup : public ServerKeptCommands, public ::testing::WithParamInterface<bool> {};

TEST_P(ServerGroupFormOnADeletedGroup, MakesNoGuestAndSaysItOnce) {
    const bool offline = GetParam();
    ASSERT_NO_FATAL_FAILURE(OpenEvent());
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    ASSERT_TRUE(S->Menu({"View", "Guests"}));
    const qsizetype logged = S->Form().LogConsole()->Lines().size();
    const qsizetype requests = FServer.RequestLog().size();
    const auto otherDeletesFamily = [&] { ASSERT_EQ(FServer.OtherUserWrites("DELETE", GroupResource(FFamily), {}), 204); };
    S->OnDialog(QStringLiteral("DynamicPromptForm"), [&](QWidget* d) {
        if (!offline) otherDeletesFamily();
        QWidget* men = TPlannerSession::FieldByLabel(d, QStringLiteral("Men"));
        ASSERT_NE(men, nullptr);
        TPlannerSession::Type(men, QStringLiteral("2"));
        TPlannerSession::Click(d, QStringLiteral("OK"));
    });
    QString apart;
    if (offline) {
        GoOffline();
        CancelNextSignIn();
        S->OnMessage(QStringLiteral("OK"), &apart);
    }
    ASSERT_NO_FATAL_FAILURE(GuestListMenu(QStringLiteral("Family"), {QStringLiteral("Edit Group...")}));
    ASSERT_TRUE(S->AllDialogsAnswered());
    if (offline) {
        EXPECT_TRUE(apart.contains(QStringLiteral("does not store Gender, Salutation"))) << apart.toStdString();
    }
    if (offline) {
        ASSERT_FALSE(S->Form().ServerHost()->RESTModule()->ERESTOnline());
        ASSERT_EQ(Event()->GuestList()->Count(), 5) << "offline the guests are made here and kept for the sign-in";
        RequireSignIn(false);
        ASSERT_NO_FATAL_FAILURE(otherDeletesFamily());
        ASSERT_NO_FATAL_FAILURE(SignInAndSynchronize());
    }
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    const QString said = QStringLiteral("Family was deleted by another user meanwhile; nothing was written to it");
    EXPECT_EQ(StatusText(), said);
    const QStringList lines = LogSince(logged);
    EXPECT_EQ(lines.filter(QStringLiteral("Family")).filter(QStringLiteral("another user")), QStringList{said})
        << lines.join(u'\n').toStdString();
    QStringList writes;
    const QJsonArray log = FServer.RequestLog();
    for (qsizetype i = requests; i < log.size(); ++i)
        // The other planner's deletion aside.
        if (const QString method = log[i][QStringLiteral("method")].toString(); method == QLatin1String("PUT") || method == QLatin1String("POST"))
            writes << method + u' ' + log[i][QStringLiteral("path")].toString();
    EXPECT_TRUE(writes.filter(QStringLiteral("Guestgroups")).isEmpty()) << writes.join(u'\n').toStdString();
    EXPECT_EQ(FServer.Dump(QStringLiteral("Guests")).size(), 3) << "guests were made on the server";
    ASSERT_NO_FATAL_FAILURE(PollUntil([&] { return Event()->GroupList()->GetGroupByGuid(FFamily) == nullptr; },
                                      "the deleted group stays"));
    EXPECT_EQ(Event()->GuestList()->Count(), 3) << "guests were made here";
    EXPECT_EQ(S->Form().ServerHost()->RESTModule()->HeldApartCount(FEvent), 0) << "fields of guests that went are still held";
    EXPECT_EQ(StatusText(), said) << "the poll said more";
    EXPECT_FALSE(S->Form().LogConsole()->isVisible()) << "the log window opened";
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(OnePollBehindOrOffline, ServerGroupFormOnADeletedGroup, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Offline" : "Online"; });

// Seating > Role Manager > Remove role on Sommeliers while the other planner has just given the
// role to Anna, or reserved Hall's free seat for it: this program one poll behind, or offline
// until File > Synchronize. The role would leave its number on that guest or seat on the server,
// where no program shows it: the removal is refused instead, said once, naming the other
// planner's change, and Sommeliers stays, here and on the server, with the other planner's
// guest or seat.
class ServerRoleRemoval : public test::TServerEventFixture, public ::testing::WithParamInterface<std::tuple<bool, bool>> {
protected:
    ServerRoleRemoval() : TServerEventFixture({QStringLiteral("--declare"), QStringLiteral("Guest:EVENTROLE")}) {}
    static constexpr int kSommeliers = 300;
    // Hall's plan on the server with its seat of that number reserved for the role.
    QString HallWithSeatReserved(int seat, int role) const {
        QString plan;
        for (const QJsonValue& v : FServer.Dump(QStringLiteral("EventRoomlayouts")))
            if (QUuid(v[QStringLiteral("FK_roomlayout_ID")].toString()) == FHall) plan = v[QStringLiteral("Layout_data")].toString();
        const QRegularExpression element(QStringLiteral("<seat ([^>]*%1)").arg(QString(FHallSeats[seat]).remove(u'{').remove(u'}')),
                                         QRegularExpression::CaseInsensitiveOption);
        EXPECT_TRUE(element.match(plan).hasMatch()) << "Hall's plan has no such seat";
        return plan.replace(element, QStringLiteral("<seat role-id=\"%1\" \\1").arg(role));
    }
    // The role Anna has on the server; the roles Hall's seat of that number is reserved for there.
    QString AnnasRoleOnServer() const {
        for (const QJsonValue& g : FServer.Dump(QStringLiteral("Guests")))
            if (QUuid(g[QStringLiteral("Person_ID")].toString()) == FGuests[0]) return g[QStringLiteral("EVENTROLE")].toVariant().toString();
        return QStringLiteral("(no Anna)");
    }
    bool HallSeatReservedOnServer(int seat, int role) const {
        for (const QJsonValue& v : FServer.Dump(QStringLiteral("EventRoomlayouts")))
            if (QUuid(v[QStringLiteral("FK_roomlayout_ID")].toString()) == FHall)
                return v[QStringLiteral("Layout_data")].toString().contains(
                    QRegularExpression(QStringLiteral("<seat role-id=\"%1\" [^>]*%2").arg(role).arg(QString(FHallSeats[seat]).remove(u'{').remove(u'}')),
                                       QRegularExpression::CaseInsensitiveOption));
        return false;
    }
    QStringList LogSince(qsizetype since) const { return S->Form().LogConsole()->Lines().mid(since); }
    QStringList RootMembersOnServer() const {
        for (const QJsonValue& v : FServer.Dump(QStringLiteral("Roles")))
            if (v[QStringLiteral("Role_ID")].toInt(-1) == 0) return v[QStringLiteral("Member_roles")].toString().split(u'|', Qt::SkipEmptyParts);
        return {};
    }
};

TEST_P(ServerRoleRemoval, AfterAColleagueGaveTheRoleItIsRefusedAndSaid) {
    const bool offline = std::get<0>(GetParam());
    const bool seat = std::get<1>(GetParam());
    SeedRooms();
    SeedSommeliers();
    ASSERT_NO_FATAL_FAILURE(OpenEvent());
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    TRoleConfig* roles = S->Form().Hub()->RoleConfig();
    ASSERT_NE(roles->RoleList()->FindRoleByID(kSommeliers), nullptr);
    const qsizetype logged = S->Form().LogConsole()->Lines().size();
    const auto otherGivesTheRole = [&] {
        if (seat) {
            ASSERT_EQ(FServer.OtherUserWrites("PUT", RoomResource(FHall), {{QStringLiteral("Layout_data"), HallWithSeatReserved(3, kSommeliers)}}), 204);
            ASSERT_TRUE(HallSeatReservedOnServer(3, kSommeliers));
        } else {
            ASSERT_EQ(FServer.OtherUserWrites("PUT", GuestResource(FGuests[0]), {{QStringLiteral("EVENTROLE"), QStringLiteral("300")}}), 204);
        }
    };
    if (offline) {
        // The sign-in the next poll asks for is cancelled: the program goes offline.
        RequireSignIn(true);
        CancelNextSignIn();
        ASSERT_NO_FATAL_FAILURE(Polls(1));
        ASSERT_FALSE(S->Form().ServerHost()->RESTModule()->ERESTOnline());
        ASSERT_NO_FATAL_FAILURE(RemoveRole(QStringLiteral("Sommeliers")));
        ASSERT_EQ(roles->RoleList()->FindRoleByID(kSommeliers), nullptr) << "offline the role goes here and is kept for the sign-in";
        RequireSignIn(false);
        ASSERT_NO_FATAL_FAILURE(otherGivesTheRole());
        ASSERT_NO_FATAL_FAILURE(SignInAndSynchronize());
    } else {
        ASSERT_NO_FATAL_FAILURE(otherGivesTheRole());
        ASSERT_NO_FATAL_FAILURE(RemoveRole(QStringLiteral("Sommeliers")));
    }
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    const QString said = seat ? QStringLiteral("Sommeliers stays: another user changed the seats reserved for it")
                              : QStringLiteral("Sommeliers stays: another user changed the guests with this role");
    EXPECT_EQ(StatusText(), said);
    const QStringList lines = LogSince(logged);
    EXPECT_EQ(lines.filter(QStringLiteral("stays")), QStringList{said}) << lines.join(u'\n').toStdString();
    // On the server: the role, its place among the root's members, the other planner's guest or seat.
    bool stored = false;
    for (const QJsonValue& v : FServer.Dump(QStringLiteral("Roles"))) stored = stored || v[QStringLiteral("Role_ID")].toInt(-1) == kSommeliers;
    EXPECT_TRUE(stored) << "Sommeliers went from the server";
    EXPECT_TRUE(RootMembersOnServer().contains(QString::number(kSommeliers))) << RootMembersOnServer().join(u'|').toStdString();
    if (seat)
        EXPECT_TRUE(HallSeatReservedOnServer(3, kSommeliers));
    else
        EXPECT_EQ(AnnasRoleOnServer(), QStringLiteral("300"));
    // Here: the role, and with the next poll the other planner's guest or seat.
    ASSERT_NO_FATAL_FAILURE(PollUntil([&] {
        return roles->RoleList()->FindRoleByID(kSommeliers) != nullptr &&
               (seat ? HallSeat(3) && HallSeat(3)->GetSeatRole() == kSommeliers : Guest(0)->ERole() == kSommeliers);
    }, "the role or the other planner's change does not come"));
    // Removed again, now that this program holds what the other planner did, the role goes and
    // takes itself off that guest or seat on the server.
    ASSERT_NO_FATAL_FAILURE(RemoveRole(QStringLiteral("Sommeliers")));
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    EXPECT_EQ(roles->RoleList()->FindRoleByID(kSommeliers), nullptr);
    stored = false;
    for (const QJsonValue& v : FServer.Dump(QStringLiteral("Roles"))) stored = stored || v[QStringLiteral("Role_ID")].toInt(-1) == kSommeliers;
    EXPECT_FALSE(stored) << "Sommeliers stayed on the server";
    EXPECT_FALSE(RootMembersOnServer().contains(QString::number(kSommeliers)));
    EXPECT_FALSE(HallSeatReservedOnServer(3, kSommeliers)) << "the seat kept the removed role on the server";
    EXPECT_NE(AnnasRoleOnServer(), QStringLiteral("300")) << "Anna kept the removed role on the server";
    EXPECT_FALSE(S->Form().LogConsole()->isVisible()) << "the log window opened";
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

std::string RoleRemovalName(const ::testing::TestParamInfo<std::tuple<bool, bool>>& info) {
    return std::string(std::get<0>(info.param) ? "Offline" : "OnePollBehind") + (std::get<1>(info.param) ? "ASeatReserved" : "AGuestGiven");
}

INSTANTIATE_TEST_SUITE_P(OnePollBehindOrOffline, ServerRoleRemoval, ::testing::Combine(::testing::Bool(), ::testing::Bool()), RoleRemovalName);

// Writes the server refuses are said in words in the status bar, with what stays where, never
// only in the log window: Delete Guest of Dora, whose deletion the server refuses (she comes
// back here); Confirmed on Anna, whose change the server refuses (it is kept and goes with the
// next try); File > Upload to Server of a local copy without Cora, whose change set the server
// refuses whole (Cora stays on the server, and the copy keeps its deletion).
TEST_F(ServerKeptCommands, AFailedWriteIsSaidInWordsWithWhatStaysWhere) {
    const QUuid dora = SeedDora();
    ASSERT_NO_FATAL_FAILURE(OpenEvent());
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    ASSERT_TRUE(S->Menu({"View", "Guests"}));
    const auto said = [&](const QString& text, qsizetype logged) {
        EXPECT_EQ(StatusText(), text);
        EXPECT_EQ(LogSince(logged).filter(text).size(), 1) << LogSince(logged).join(u'\n').toStdString();
    };

    // A deletion refused.
    qsizetype logged = S->Form().LogConsole()->Lines().size();
    FServer.SetFaults({{QStringLiteral("status"), QJsonArray{QStringLiteral("/Guests("), 500}}});
    S->OnMessage(QStringLiteral("Yes"));
    ASSERT_NO_FATAL_FAILURE(GuestListMenu(QStringLiteral("Dora"), {QStringLiteral("Delete Guest")}));
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    said(QStringLiteral("The server refused to delete Dora Meier (status 500): it stays there and shows here again"), logged);
    FServer.SetFaults({});
    EXPECT_EQ(NamesOnServer(), (QStringList{"Anna Meier", "Bert Meier", "Cora Meier", "Dora Meier"}));
    ASSERT_NO_FATAL_FAILURE(PollUntil([&] { return Event()->GetGuest(dora) != nullptr; }, "Dora does not come back"));

    // A change refused, then sent again.
    if (S->Form().LogConsole()->isVisible()) S->Form().LogConsole()->hide();
    logged = S->Form().LogConsole()->Lines().size();
    FServer.SetFaults({{QStringLiteral("fail_part"), QJsonArray{1, 500}}});
    ASSERT_NO_FATAL_FAILURE(GuestListMenu(QStringLiteral("Anna"), {QStringLiteral("Confirmed")}));
    TQVRESTModule* module = S->Form().ServerHost()->RESTModule();
    ASSERT_TRUE(QTest::qWaitFor([&] { return module->PersistFailures() > 0 && !module->PersistModifiedBusy(); }, 20000));
    said(QStringLiteral("Not saved on the server (1 objects): change 1 refused with status 500. They are kept and sent again shortly"), logged);
    FServer.SetFaults({});
    ASSERT_TRUE(QTest::qWaitFor([&] { return module->PersistFailures() == 0 && module->ModifiedQueueCount() == 0 && !module->PersistModifiedBusy(); },
                                20000));
    EXPECT_EQ(StatusText(), QStringLiteral("The kept changes are now saved on the server (1 objects)"));
    bool confirmed = false;
    for (const QJsonValue& g : FServer.Dump(QStringLiteral("Guests")))
        confirmed = confirmed || (g[QStringLiteral("FIRSTNAME")].toString() == QLatin1String("Anna") && g[QStringLiteral("CONFIRMED")].toBool());
    EXPECT_TRUE(confirmed) << "Anna's change did not reach the server";

    // An upload whose change set the server refuses.
    S->OnFileDialog(FDir.filePath(QStringLiteral("gala copy.qve")));
    ASSERT_TRUE(S->Menu({"File", "Save Event As..."}));
    S->OnMessage(QStringLiteral("Yes"));
    ASSERT_NO_FATAL_FAILURE(GuestListMenu(QStringLiteral("Cora"), {QStringLiteral("Delete Guest")}));
    ASSERT_EQ(Guest(2), nullptr);
    logged = S->Form().LogConsole()->Lines().size();
    FServer.SetFaults({{QStringLiteral("fail_part"), QJsonArray{1, 400}}});
    ASSERT_TRUE(S->Menu({"File", "Upload to Server"}));
    said(QStringLiteral("The server refused the changes to the guests; they stay only here"), logged);
    TPlannerSession::Picture(&S->Form(), QStringLiteral("server_change_set_refused.png"));
    EXPECT_EQ(NamesOnServer(), (QStringList{"Anna Meier", "Bert Meier", "Cora Meier", "Dora Meier"})) << "a part of the change set was written";
    EXPECT_EQ(Guest(2), nullptr) << "the copy lost its deletion";
    // Sent again without the fault, the upload goes.
    FServer.SetFaults({});
    ASSERT_TRUE(S->Menu({"File", "Upload to Server"}));
    EXPECT_EQ(NamesOnServer(), (QStringList{"Anna Meier", "Bert Meier", "Dora Meier"}));

    // An upload that cannot read the server's guests sends none of their changes.
    S->OnMessage(QStringLiteral("Yes"));
    ASSERT_NO_FATAL_FAILURE(GuestListMenu(QStringLiteral("Dora"), {QStringLiteral("Delete Guest")}));
    logged = S->Form().LogConsole()->Lines().size();
    FServer.SetFaults({{QStringLiteral("status"), QJsonArray{QStringLiteral("/Guests?"), 503}}});
    ASSERT_TRUE(S->Menu({"File", "Upload to Server"}));
    said(QStringLiteral("The changes to the guests were not sent: the server's list could not be read; they stay only here"), logged);
    FServer.SetFaults({});
    EXPECT_EQ(NamesOnServer(), (QStringList{"Anna Meier", "Bert Meier", "Dora Meier"}));
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

} // namespace
} // namespace qv
