// A command kept offline that the other planner's change refuses at File > Synchronize leaves
// everything as it was just before it: what it deleted or rewrote comes back as this program held
// it then, with what this planner's earlier kept changes made of it (a guest keeps the seat she
// gave him offline; a table or room comes back with her seatings and her turn), and those earlier
// changes still reach the server. Each case on a fresh server: an earlier change made offline,
// then a command that writes several server objects touching the same rows, then the other
// planner's change that refuses it. A later command that would write over what the refusal keeps
// (a guest whose deletion was refused leaving his group, his role or his picture) is refused too,
// in its own words; a seating made since for a guest whose seat comes back gives way to it.

#include "server_gala_fixture.h"
#include "dialogs/log_console.h"
#include "eventdata/event_xml_rooms.h"
#include "eventdata/guest_group_list.h"
#include "eventdata/guest_relation.h"
#include "eventdata/role.h"
#include "eventdata/role_image.h"
#include "eventdata/ticketing.h"
#include "guestviews/image_selection.h"
#include "guestviews/role_manager_form.h"
#include "guestviews/role_tree_frame.h"
#include "plan/guest_group.h"
#include "reports/report_list.h"
#include "library_drag.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::Kept;
using test::TPlannerSession;

// Base without a parameter, so that the two single tests at the end can use it too; the
// parameterised class derives from it.
class ServerKeptChanges : public test::TServerGalaFixture {
protected:
    // The two fields named here are the ones the cases write on guests through the server:
    // EVENTROLE where a role is given to Anna, FK_image_ID where Dora gets the picture.
    ServerKeptChanges() : TServerGalaFixture({QStringLiteral("--declare"), QStringLiteral("Guest:EVENTROLE,FK_image_ID")}) {}
};

// The parameter is the index of a case in the table inside the test. The same index picks the
// test's name in RefusalName, so both lists keep the same order.
class ServerKeptRefusals : public ServerKeptChanges, public ::testing::WithParamInterface<int> {
protected:
    // The picture Sommelier on the server, worn by Dora.
    void SeedPicture() const {
        // The picture is stored before the guest points to it. FFace is the key in both writes,
        // which is what ties Dora to this picture.
        SeedSommelierPicture(FFace);
        ASSERT_EQ(FServer.OtherUserWrites("PUT", GuestResource(FDora), {{QStringLiteral("FK_image_ID"), FFace}}), 204);
    }
    // Seating > Role Pictures..., the picture clicked, and Delete picture of its context menu,
    // agreed to.
    void DeleteThePicture(const QString& shown) const {
        // ClickRolePicture fills in the form, its list and the clicked position. The position is
        // relative to the list's viewport, where the context menu is then opened.
        TRolePicture clicked;
        ASSERT_NO_FATAL_FAILURE(ClickRolePicture(shown, clicked));
        const auto [form, list, at] = clicked;
        // The answer is set up before the menu entry is chosen, because the question comes up
        // while that choice is still being carried out.
        S->OnMessage(QStringLiteral("Yes"));
        ASSERT_TRUE(S->ContextMenu(list->viewport(), at, {QStringLiteral("Delete picture")}));
        form->hide();
    }
    // A new key for each test, made when the fixture object is built. The seeding and the guest's
    // picture field therefore see the same value.
    QString FFace = GUIDToText36(QUuid::createUuid());
    // Holds the address database file that one case writes for its import; the folder goes with
    // the fixture object.
    QTemporaryDir FDir;
};

// Each case runs in fixed steps: seed, open, go offline, earlier change, snapshot, refused
// commands, the other planner's write, synchronize. The expected end state is the snapshot plus
// what the other planner wrote, and it must hold both here and on the server. The case table is
// built before the server is seeded, so its functions may look up guests, seats and groups only
// when they are called.
TEST_P(ServerKeptRefusals, LeaveEverythingAsItWasJustBeforeTheRefusedCommand) {
    // Read at once and shared by the lambdas, so FEvent has to be set before SeedGala runs, unlike
    // the keys that the lambdas look up later.
    const QString event = GUIDToText36(FEvent);
    // The other planner's changes.
    const auto seatsEmil = [&](int seat) { ASSERT_EQ(OtherSeats(FTerraceSeats[seat], FEmil), 201); };
    // Filled by position, so the order of the fields matters. A case that needs only a later field
    // writes {} for the ones between, which leaves an empty function; the run tests the optional
    // functions before calling them.
    struct TCase {
        const char* name;
        // The earlier change and the command, both made offline.
        std::function<void()> earlier, command;
        // The other planner's change, and what it adds to the state.
        std::function<void()> theirs;
        std::function<void(TEventState&)> theirsShown;
        // The refusal's words (each refusal's, in the order of the commands).
        QStringList said;
        // A command made between the earlier change and the command, which the other planner's
        // change refuses too.
        std::function<void()> alsorefused = {};
        // A command made after the command, over what it took out here.
        std::function<void()> later = {};
        // What the server holds besides the gala.
        std::function<void()> seed = {};
    };
    // Used where Dora herself was deleted offline: the new seating on the server is then the
    // reason her deletion is refused.
    const auto seatsDora = [&](int seat) { ASSERT_EQ(OtherSeats(FTerraceSeats[seat], FDora), 201); };
    // The other planner relates the guest to another, or gives him a ticket.
    const auto relates = [&](const QUuid& guest, const QUuid& linked) {
        // The direction counts: the expected state writes the relation as guest > linked guest.
        // The ASSERT only leaves this lambda, so callers wrap the call in ASSERT_NO_FATAL_FAILURE
        // to stop the test as well.
        ASSERT_EQ(FServer.OtherUserWrites("POST", QStringLiteral("Guestrelations"),
                                          {{QStringLiteral("FK_event_ID"), event}, {QStringLiteral("FK_guest_ID"), GUIDToText36(guest)},
                                           {QStringLiteral("FK_linkedguest_ID"), GUIDToText36(linked)},
                                           {QStringLiteral("TYPE"), QStringLiteral("LINK0")}, {QStringLiteral("PREF"), 5}}),
                  201);
    };
    // The expected state records only whose ticket it is, so the matching change there is a single
    // insert of the guest's key into tickets.
    const auto ticketFor = [&](const QUuid& guest) {
        ASSERT_EQ(FServer.OtherUserWrites("POST", QStringLiteral("Tickets"),
                                          {{QStringLiteral("FK_event_ID"), event}, {QStringLiteral("FK_person_ID"), GUIDToText36(guest)},
                                           {QStringLiteral("Ticket_number"), 7}}),
                  201);
    };
    // The guests as the import left them here.
    TEventState imported;
    // Terrace's third seat reserved for Sommeliers on the server.
    const auto reserveTerraceSeat = [&] {
        // Room plans are stored as XML text in Layout_data, so the reservation is made by editing
        // that text and writing it back whole. This is used as a seed, before the event is opened,
        // so the program loads the seat already reserved.
        for (const QJsonValue& room : FServer.Dump(QStringLiteral("EventRoomlayouts")))
            if (room[QStringLiteral("Layout_name")].toString() == QLatin1String("Terrace")) {
                QString xml = room[QStringLiteral("Layout_data")].toString();
                const QString seat = QStringLiteral("<seat guid=\"%1\"").arg(FTerraceSeats[2]);
                // Without this check a seat written in another form would leave the text as it
                // was, and the case would run with no reservation at all.
                ASSERT_TRUE(xml.contains(seat));
                // Puts the attribute directly behind the seat's guid: <seat guid="X" becomes <seat
                // guid="X" role-id="300", and the rest of the element stays. 300 is also the value
                // the cases write to EVENTROLE for Sommeliers.
                xml.replace(seat, seat + QStringLiteral(" role-id=\"300\""));
                ASSERT_EQ(FServer.OtherUserWrites("PUT", RoomResource(FTerrace), {{QStringLiteral("Layout_data"), xml}}), 204);
            }
    };
    // Returns the edit for the expected state that goes with seatsEmil of the same index. The
    // index is captured by value because the returned function outlives this call; the keys are
    // read only when it runs, after seeding.
    const auto emilOn = [&](int seat) { return [this, seat](TEventState& s) { s.seatings.insert(Key(FTerraceSeats[seat]), Key(FEmil)); }; };
    // Returns a command to be run later. Only the pointer to the name is captured, so the name has
    // to outlive the table, as the string literals passed here do.
    const auto deleteGuest = [&](const char* name) {
        return [this, name] {
            ASSERT_TRUE(S->Menu({"View", "Guests"}));
            S->OnMessage(QStringLiteral("Yes"));
            ASSERT_NO_FATAL_FAILURE(GuestListMenu(QLatin1String(name), {QStringLiteral("Delete Guest")}));
        };
    };
    // Agrees in advance to one question. The same function serves as the command in some cases and
    // as the later command in another.
    const auto deleteTerrace = [&] {
        S->OnMessage(QStringLiteral("Yes"));
        ASSERT_TRUE(S->Menu({"Rooms", "Delete Room", "Terrace"}));
    };
    // Takes the first seat at the Terrace table. Where the other planner then seats Emil by
    // seatsEmil(1), he gets the second, so the two seatings do not collide and both must be there
    // at the end.
    const auto doraOnTerrace = [&] { ASSERT_NO_FATAL_FAILURE(SeatOn(QStringLiteral("Dora"), QStringLiteral("Terrace"), FTerraceSeats[0])); };
    // Only the group is deleted by this command. In the cases that use it, a guest of the group
    // was deleted, or put into it, by a command before.
    const auto deleteFamily = [&] {
        S->OnMessage(QStringLiteral("Yes"));
        ASSERT_NO_FATAL_FAILURE(GuestListMenu(QStringLiteral("Family"), {QStringLiteral("Delete Group")}));
    };
    // The other planner puts the guest into Family (the key is known once the server is seeded).
    const auto intoFamily = [&](const QUuid* key) {
        // Captures the pointer and not the key: when the table is built the server is not yet
        // seeded, so the key is read through the pointer only when the other planner's write is
        // made.
        return [this, key] {
            ASSERT_EQ(FServer.OtherUserWrites("PUT", GuestResource(*key), {{QStringLiteral("FK_guestgroup_ID"), GUIDToText36(FFamily)}}), 204);
        };
    };
    const auto shownInFamily = [&](const QUuid* key) {
        // A guest without a group has an empty field in his line, seen as two bars side by side,
        // and the group's key goes between them: "a||0" becomes "a|K|0". A guest who already has a
        // group would have no such gap and his line would stay unchanged, so this suits only
        // guests like Dora and Emil here.
        return [this, key](TEventState& s) { s.guests[Key(*key)].replace(QStringLiteral("||"), QStringLiteral("|%1|").arg(Key(FFamily))); };
    };
    // The position in this table is the test's parameter. A case that is added, removed or moved
    // needs the same change in the names of RefusalName and, if the count changes, in the end of
    // the Range below. Seat indexes start at 0 while the messages count from 1: FHallSeats[3] is
    // "Seat 4 at Table 1 (Hall)".
    const TCase cases[] = {
        {"a guest moved, then deleted; the other planner gives him a ticket",
         [&] { ASSERT_NO_FATAL_FAILURE(SeatOn(QStringLiteral("Anna"), QStringLiteral("Hall"), FHallSeats[3])); }, deleteGuest("Anna"),
         [&] {
             // Anna is gone here but still on the server, so the ticket can be written for her.
             // She has to come back on the fourth Hall seat, where the earlier change put her, and
             // not on the one she had on the server.
             ASSERT_EQ(FServer.OtherUserWrites("POST", QStringLiteral("Tickets"),
                                               {{QStringLiteral("FK_event_ID"), event}, {QStringLiteral("FK_person_ID"), GUIDToText36(FGuests[0])},
                                                {QStringLiteral("Ticket_number"), 7}}),
                       201);
         },
         [&](TEventState& s) { s.tickets.insert(Key(FGuests[0])); }, {QStringLiteral("Anna Meier stays: another user changed the ticket")}},
        {"a guest seated, then deleted; the other planner relates him to another guest", doraOnTerrace, deleteGuest("Dora"),
         [&] {
             // Relates Dora to Bert. Her seat on the Terrace was given offline, so the server does
             // not know it yet when her deletion is refused; it must still arrive there
             // afterwards.
             ASSERT_EQ(FServer.OtherUserWrites("POST", QStringLiteral("Guestrelations"),
                                               {{QStringLiteral("FK_event_ID"), event}, {QStringLiteral("FK_guest_ID"), GUIDToText36(FDora)},
                                                {QStringLiteral("FK_linkedguest_ID"), GUIDToText36(FGuests[1])},
                                                {QStringLiteral("TYPE"), QStringLiteral("LINK0")}, {QStringLiteral("PREF"), 5}}),
                       201);
         },
         [&](TEventState& s) { s.relations.insert(Key(FDora) + QStringLiteral(" > ") + Key(FGuests[1])); },
         {QStringLiteral("Dora Meier stays: another user changed the relations")}},
        {"a guest seated at a table, then Delete Table; the other planner seats another there", doraOnTerrace,
         [&] { ASSERT_NO_FATAL_FAILURE(OnTerraceTable(QStringLiteral("Delete Table"))); }, [&] { seatsEmil(1); }, emilOn(1),
         {QStringLiteral("Table 1 stays: another user changed the seatings at it")}},
        {"a guest seated in a room, then Delete Room; the other planner seats another there", doraOnTerrace, deleteTerrace,
         [&] { seatsEmil(1); }, emilOn(1), {QStringLiteral("Terrace stays: another user changed the seatings in it")}},
        {"a table turned, then Delete Room; the other planner seats a guest there",
         [&] { ASSERT_NO_FATAL_FAILURE(OnTerraceTable(QStringLiteral("Rotate Right"))); }, deleteTerrace, [&] { seatsEmil(1); }, emilOn(1),
         {QStringLiteral("Terrace stays: another user changed the seatings in it")}},
        {"a guest moved, then moved again; the other planner seats another on the seat moved to",
         [&] { ASSERT_NO_FATAL_FAILURE(SeatOn(QStringLiteral("Anna"), QStringLiteral("Hall"), FHallSeats[3])); },
         [&] { ASSERT_NO_FATAL_FAILURE(SeatOn(QStringLiteral("Anna"), QStringLiteral("Terrace"), FTerraceSeats[0])); }, [&] { seatsEmil(0); },
         emilOn(0), {QStringLiteral("Seat 1 at Table 1 (Terrace) was taken by another user; Anna Meier stays on Seat 4 at Table 1 (Hall)")}},
        {"a guest seated, then swapped with a seated guest; the other planner changes the other seating", doraOnTerrace,
         [&] { ASSERT_NO_FATAL_FAILURE(SeatOn(QStringLiteral("Dora"), QStringLiteral("Hall"), FHallSeats[0])); },
         [&] {
             // A PUT, as Anna's seating already exists for this seat and only its person changes.
             // The expected state puts Emil in her place on the first Hall seat: Dora keeps her
             // Terrace seat from the earlier change, the swap is not done, and Anna is left
             // without a seat.
             ASSERT_EQ(FServer.OtherUserWrites("PUT", SeatingResource(FHallSeats[0]), {{QStringLiteral("FK_person_ID"), GUIDToText36(FEmil)}}),
                       204);
         },
         [&](TEventState& s) { s.seatings.insert(Key(FHallSeats[0]), Key(FEmil)); },
         {QStringLiteral("Dora Meier and Anna Meier were not swapped: another user changed their seats meanwhile")}},
        {"a member deleted, then Delete Group; the other planner puts another guest into the group", deleteGuest("Cora"), deleteFamily,
         intoFamily(&FDora), shownInFamily(&FDora), {QStringLiteral("Family stays: another user changed the members")}},
        {"a guest put into a group, then Delete Group; the other planner puts another guest into it",
         [&] {
             // Dora joins the group by a drag onto its row in the guest tree, so the membership is
             // a change made by this planner offline, which must outlive the refused deletion of
             // the group.
             ASSERT_TRUE(S->Menu({"View", "Guests"}));
             QDrag* drag = HoldGuestDrag(QStringLiteral("Dora"));
             ASSERT_NE(drag, nullptr);
             QTreeView* tree = S->Form().GuestWindows()->GuestTreeForm()->GuestTreeviewFrame()->Tree();
             // Searches all levels and accepts a row that merely contains the word, so text beside
             // the group's name does no harm. The search stops at the first hit, so the size
             // checked next tells that a row was found, not that it is the only one.
             const QModelIndexList rows = tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole, QStringLiteral("Family"), 1,
                                                               Qt::MatchContains | Qt::MatchRecursive);
             ASSERT_EQ(rows.size(), 1);
             // The drop reads the data that belongs to the drag, so the drag is deleted only
             // afterwards.
             test::DropOn(tree->viewport(), *drag->mimeData(), tree->visualRect(rows.first()).center(), kGuestDragActions);
             delete drag;
             // A drop that the tree ignored would leave nothing to keep, and the case would no
             // longer test what its name says; it stops here instead.
             ASSERT_NE(Event()->GetGuest(FDora)->Group(), nullptr) << "Dora did not join the group";
         },
         deleteFamily, intoFamily(&FEmil), shownInFamily(&FEmil), {QStringLiteral("Family stays: another user changed the members")}},
        {"a guest seated at a table, Delete Table, then Delete Room; the other planner seats another at the table", doraOnTerrace,
         deleteTerrace, [&] { seatsEmil(1); }, emilOn(1),
         {QStringLiteral("Table 1 stays: another user changed the seatings at it"),
          QStringLiteral("Terrace stays as it was: it followed a change that was not done")},
         [&] { ASSERT_NO_FATAL_FAILURE(OnTerraceTable(QStringLiteral("Delete Table"))); }},
        {"a seat reserved for a role, then Remove Role; the other planner gives the role to a guest",
         [&] {
             // The seating view and the Terrace page have to be showing first, since the drop
             // below is aimed at a position within that page.
             ASSERT_TRUE(S->Menu({"View", "Seating"}));
             TTableView* page = ShowRoom(QStringLiteral("Terrace"));
             ASSERT_NE(page, nullptr);
             QDrag* drag = HoldRoleDrag(QStringLiteral("Sommeliers"));
             ASSERT_NE(drag, nullptr);
             // The target is worked out from the seat's guid at the moment of the drop, so the
             // case does not depend on where the table is drawn.
             test::DropOn(page->View(), *drag->mimeData(),
                          OnSeat(page->View(), Event()->RoomSeating()->SeatByGuid(QUuid(FTerraceSeats[2]))),
                          Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
             delete drag;
             // HoldRoleDrag worked from the role manager, which is closed here so that it is not
             // left open for the steps that follow.
             TFormRoleManager::Instance(false)->close();
             // Confirms that the drop reached the third seat. This reservation is what Remove Role
             // takes out and what the refusal must bring back.
             ASSERT_EQ(Event()->RoomSeating()->SeatByGuid(QUuid(FTerraceSeats[2]))->ESeatRole(), kSommeliers) << "the seat was not reserved";
         },
         [&] {
             // Removing the role also touches the seat reserved just before. The two changes meet
             // on the same room, which is the overlap this case is about.
             ASSERT_NO_FATAL_FAILURE(RemoveRole(QStringLiteral("Sommeliers")));
             TFormRoleManager::Instance(false)->close();
         },
         [&] { ASSERT_EQ(FServer.OtherUserWrites("PUT", GuestResource(FGuests[0]), {{QStringLiteral("EVENTROLE"), QStringLiteral("300")}}), 204); },
         [&](TEventState& s) {
             // The role is the last member of the line; the group's key before it may hold "|0" too.
             QString& line = s.guests[Key(FGuests[0])];
             // Guards the edit below, which drops whatever stands last: had Anna a role already,
             // the expected line would be built from a wrong start.
             ASSERT_TRUE(line.endsWith(QStringLiteral("|0"))) << line.toStdString();
             // Keeps the fields up to the last but one and adds the new role: "a|0|0" gives "a|0",
             // then "a|0|300". Only the last field changes.
             line = line.section(u'|', 0, -2) + QStringLiteral("|300");
         },
         {QStringLiteral("Sommeliers stays: another user changed the guests with this role")}},
        {"a guest moved, then deleted, then Delete Group of his group; the other planner relates him to another guest",
         [&] { ASSERT_NO_FATAL_FAILURE(SeatOn(QStringLiteral("Anna"), QStringLiteral("Hall"), FHallSeats[3])); }, deleteGuest("Anna"),
         [&] { ASSERT_NO_FATAL_FAILURE(relates(FGuests[0], FDora)); },
         [&](TEventState& s) { s.relations.insert(Key(FGuests[0]) + QStringLiteral(" > ") + Key(FDora)); },
         {QStringLiteral("Anna Meier stays: another user changed the relations"),
          QStringLiteral("Family stays as it was: it followed a change that was not done")},
         {}, deleteFamily},
        {"a guest with a role moved, then deleted, then Remove Role of his role; the other planner gives him a ticket",
         [&] { ASSERT_NO_FATAL_FAILURE(SeatOn(QStringLiteral("Anna"), QStringLiteral("Hall"), FHallSeats[3])); }, deleteGuest("Anna"),
         [&] { ASSERT_NO_FATAL_FAILURE(ticketFor(FGuests[0])); }, [&](TEventState& s) { s.tickets.insert(Key(FGuests[0])); },
         {QStringLiteral("Anna Meier stays: another user changed the ticket"),
          QStringLiteral("Sommeliers stays as it was: it followed a change that was not done")},
         {},
         [&] {
             // Anna, who has this role from the seed, is already deleted here. When her deletion
             // is refused she comes back with the role, so its removal has to be refused as well.
             ASSERT_NO_FATAL_FAILURE(RemoveRole(QStringLiteral("Sommeliers")));
             TFormRoleManager::Instance(false)->close();
         },
         [&] { ASSERT_EQ(FServer.OtherUserWrites("PUT", GuestResource(FGuests[0]), {{QStringLiteral("EVENTROLE"), QStringLiteral("300")}}), 204); }},
        {"a guest who wears a picture deleted, then the picture; the other planner seats him",
         [&] { ASSERT_NO_FATAL_FAILURE(SeatOn(QStringLiteral("Anna"), QStringLiteral("Hall"), FHallSeats[3])); }, deleteGuest("Dora"),
         [&] { seatsDora(1); }, [&](TEventState& s) { s.seatings.insert(Key(FTerraceSeats[1]), Key(FDora)); },
         {QStringLiteral("Dora Meier stays: another user changed the seating"),
          QStringLiteral("Sommelier stays as it was: it followed a change that was not done")},
         {}, [&] { ASSERT_NO_FATAL_FAILURE(DeleteThePicture(QStringLiteral("Sommelier"))); }, [&] { ASSERT_NO_FATAL_FAILURE(SeedPicture()); }},
        {"a related guest deleted, then an address database replacing the guests; the other planner gives him a ticket",
         [&] { ASSERT_NO_FATAL_FAILURE(SeatOn(QStringLiteral("Anna"), QStringLiteral("Hall"), FHallSeats[3])); }, deleteGuest("Anna"),
         [&] { ASSERT_NO_FATAL_FAILURE(ticketFor(FGuests[0])); },
         [&](TEventState& s) {
             // Anna stays with her seat and the ticket; the relation goes with Bert, whom the
             // import takes out with the others.
             const QString anna = Key(FGuests[0]);
             // The import gave its guests new entries that the snapshot lacks, so they are added
             // from the state taken after it. Together with Anna this makes three guests: Anna,
             // Jan and Eva.
             for (const auto& [key, guest] : imported.guests.asKeyValueRange()) s.guests.insert(key, guest);
             // Takes out the guests of the gala whom the import replaced. Anna is named apart, as
             // she was deleted before the import and so is not in its state.
             s.guests.removeIf([&](const auto& g) { return g.key() != anna && !imported.guests.contains(g.key()); });
             // Her seat is the fourth in the Hall, from the snapshot taken after the earlier move.
             // The seatings of the replaced guests go with them.
             s.seatings.removeIf([&](const auto& seat) { return seat.value() != anna; });
             s.tickets = {anna};
             s.relations.clear();
         },
         {QStringLiteral("Anna Meier stays: another user changed the ticket")}, {},
         [&] {
             // Two guests, one per line, with the names separated by a comma. The file is written,
             // and both dialogs are given their answers, before the menu entry that asks for them.
             const QString qva = FDir.filePath(QStringLiteral("persons.qva"));
             test::WriteFile(qva, QStringLiteral("Jan,Weiß\nEva,Roth\n").toUtf8());
             S->OnFileDialog(qva);
             S->OnMessage(QStringLiteral("Yes"));
             ASSERT_TRUE(S->Menu({"File", "Import Guests", "From an Address Database..."}));
             // Taken while still offline, before the other planner's ticket. The expected state is
             // built later from this copy, which works because the run calls later before
             // theirsShown.
             imported = Here();
             // Two guests means that the old ones were replaced. Had the import added to them, the
             // refused deletion of Anna would not meet a replacement at all.
             ASSERT_EQ(imported.guests.size(), 2) << "the import did not replace the guests";
         },
         [&] { ASSERT_NO_FATAL_FAILURE(relates(FGuests[0], FGuests[1])); }},
        {"a guest seated at a table, Delete Table, then the guest seated at another; the other planner seats another at the table",
         doraOnTerrace, [&] { ASSERT_NO_FATAL_FAILURE(OnTerraceTable(QStringLiteral("Delete Table"))); }, [&] { seatsEmil(1); }, emilOn(1),
         {QStringLiteral("Table 1 stays: another user changed the seatings at it. Dora Meier stays on Seat 1 at Table 1 (Terrace); "
                         "Seat 4 at Table 1 (Hall), given since, is free again")},
         {}, [&] { ASSERT_NO_FATAL_FAILURE(SeatOn(QStringLiteral("Dora"), QStringLiteral("Hall"), FHallSeats[3])); }},
        {"a guest moved, Delete Table of a seated guest, then that guest seated where the first was; the other planner seats "
         "another at the table",
         [&] { ASSERT_NO_FATAL_FAILURE(SeatOn(QStringLiteral("Anna"), QStringLiteral("Hall"), FHallSeats[3])); },
         [&] { ASSERT_NO_FATAL_FAILURE(OnTerraceTable(QStringLiteral("Delete Table"))); }, [&] { seatsEmil(1); }, emilOn(1),
         {QStringLiteral("Table 1 stays: another user changed the seatings at it. Dora Meier stays on Seat 1 at Table 1 (Terrace); "
                         "Seat 1 at Table 1 (Hall), given since, is free again")},
         {}, [&] { ASSERT_NO_FATAL_FAILURE(SeatOn(QStringLiteral("Dora"), QStringLiteral("Hall"), FHallSeats[0])); },
         [&] { ASSERT_EQ(OtherSeats(FTerraceSeats[0], FDora), 201); }},
        // The room goes with his seating in it, which goes with a room as it would have online;
        // he stays, unseated.
        {"a guest seated in a room deleted, then Delete Room; the other planner gives him a ticket",
         [&] { ASSERT_NO_FATAL_FAILURE(SeatOn(QStringLiteral("Anna"), QStringLiteral("Hall"), FHallSeats[3])); }, deleteGuest("Dora"),
         [&] { ASSERT_NO_FATAL_FAILURE(ticketFor(FDora)); },
         [&](TEventState& s) {
             // The snapshot holds Dora on the first Terrace seat, from the seed. Three edits turn
             // it into the end state: her ticket is added, her seating is dropped and the room is
             // dropped, while Dora herself remains in guests.
             s.tickets.insert(Key(FDora));
             s.seatings.remove(Key(FTerraceSeats[0]));
             s.rooms.remove(Key(FTerrace));
         },
         {QStringLiteral("Dora Meier stays: another user changed the ticket")},
         {}, deleteTerrace, [&] { ASSERT_EQ(OtherSeats(FTerraceSeats[0], FDora), 201); }},
        {"a room with a seat reserved for a role deleted, then Remove Role; the other planner seats a guest there",
         [&] { ASSERT_NO_FATAL_FAILURE(SeatOn(QStringLiteral("Anna"), QStringLiteral("Hall"), FHallSeats[3])); }, deleteTerrace,
         [&] { seatsEmil(1); }, emilOn(1),
         {QStringLiteral("Terrace stays: another user changed the seatings in it"),
          QStringLiteral("Sommeliers stays as it was: it followed a change that was not done")},
         {},
         [&] {
             // The room with the reserved seat is already deleted here. Its refusal brings back a
             // plan that names the role, so the role cannot go either.
             ASSERT_NO_FATAL_FAILURE(RemoveRole(QStringLiteral("Sommeliers")));
             TFormRoleManager::Instance(false)->close();
         },
         [&] { ASSERT_NO_FATAL_FAILURE(reserveTerraceSeat()); }},
    };
    // Copies nothing: c refers into the table, which lives until the end of the test, as do the
    // lambdas its functions refer to.
    const TCase& c = cases[GetParam()];
    SCOPED_TRACE(c.name);
    // Only now do the guests, seats and rooms get their keys on the server; the functions of the
    // chosen case may be called from here on.
    SeedGala();
    // Runs after the gala is stored and before it is opened, so what it adds is loaded as the
    // common starting point and is not taken for a change by the other planner.
    if (c.seed) {
        ASSERT_NO_FATAL_FAILURE(c.seed());
    }
    ASSERT_NO_FATAL_FAILURE(OpenGala());
    // Both sides must be equal at the start. Otherwise a difference found at the end could not be
    // put down to the refusal.
    ASSERT_EQ(Here(), OnServer()) << Here().Text() << "\n---- on the server:\n" << OnServer().Text();
    ASSERT_NO_FATAL_FAILURE(GoOffline());
    ASSERT_NO_FATAL_FAILURE(c.earlier());
    // The state to come back to. It is taken after the earlier change and before every command
    // that is to be refused, so it holds what must survive and nothing that must be undone.
    const TEventState before = Here();
    // Shows two things at once: the earlier change had an effect here, and it has not reached the
    // server.
    ASSERT_NE(before, OnServer()) << "the earlier change did nothing here";
    // Runs after the snapshot, so what this command did has to disappear as well. Its refusal is
    // the first in the list of expected words.
    if (c.alsorefused) {
        ASSERT_NO_FATAL_FAILURE(c.alsorefused());
    }
    ASSERT_NO_FATAL_FAILURE(c.command());
    if (c.later) {
        ASSERT_NO_FATAL_FAILURE(c.later());
    }
    // An answer left over would mean that a command never asked its question, and so probably did
    // not run as intended.
    ASSERT_TRUE(S->AllDialogsAnswered());
    // Had the connection come back meanwhile, the commands could have gone out directly, and there
    // would be nothing kept to refuse.
    ASSERT_FALSE(S->Form().ServerHost()->RESTModule()->ERESTOnline()) << "the commands were not made offline";
    ASSERT_NE(Here(), before) << "the command did nothing here";
    RequireSignIn(false);
    ASSERT_NO_FATAL_FAILURE(c.theirs());
    // Starts from the snapshot, not from the server, so this planner's earlier change is expected
    // on both sides along with the other planner's.
    TEventState expected = before;
    c.theirsShown(expected);
    // The log already has lines from opening and going offline; only those after this point are
    // searched for the refusals.
    const qsizetype logged = S->Form().LogConsole()->Lines().size();
    // Several results are said together in a message, one line each.
    QString results;
    // A single refusal is told without the collecting message, so the pointer is passed only if
    // there are several. A case with one entry passes nullptr even where that entry holds more
    // than one sentence.
    ASSERT_NO_FATAL_FAILURE(SignInAndSynchronize(c.said.size() > 1 ? &results : nullptr));
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    // The status bar shows the refusals in the order of the commands, joined by a middle dot. The
    // comparison is exact, so an additional result would fail here.
    EXPECT_EQ(StatusText(), c.said.join(QStringLiteral("  \u00b7  ")));
    const QStringList lines = S->Form().LogConsole()->Lines().mid(logged);
    for (const QString& said : c.said) {
        // Exactly one line for each: none means that the refusal was not logged, two that it was
        // told again.
        EXPECT_EQ(lines.filter(said).size(), 1) << lines.join(u'\n').toStdString();
        if (c.said.size() > 1) {
            EXPECT_TRUE(results.contains(QStringLiteral("- ") + said)) << results.toStdString();
        }
    }
    // Here and on the server: the state just before the command, with the other planner's change.
    // (Said below, with what differs.)
    S->PollUntil([&] { return Here() == expected && OnServer() == expected; });
    // The wait above does not stop the test when it runs out of time; these two comparisons do the
    // judging and print both states in full.
    EXPECT_EQ(Here(), expected) << Here().Text() << "\n---- expected:\n" << expected.Text();
    EXPECT_EQ(OnServer(), expected) << OnServer().Text() << "\n---- expected:\n" << expected.Text();
    // And stays so.
    ASSERT_NO_FATAL_FAILURE(Polls(2));
    // Two more polls have passed by now. If one of them brought back an old row or sent a refused
    // command again, the comparisons below would show it.
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    EXPECT_EQ(Here(), expected) << Here().Text() << "\n---- expected:\n" << expected.Text();
    EXPECT_EQ(OnServer(), expected) << OnServer().Text() << "\n---- expected:\n" << expected.Text();
    // Refusals are reported in the status bar and the log, and for several in a message; the log
    // window must not open by itself for them.
    EXPECT_FALSE(S->Form().LogConsole()->isVisible()) << "the log window opened";
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

// GoogleTest takes only letters, digits and underscores in the name of a parameterised test, so
// the sentences in the case table cannot serve as names and are only shown as the trace of a
// failure.
std::string RefusalName(const ::testing::TestParamInfo<int>& info) {
    static const char* const names[] = {"MoveThenDeleteGuest",    "SeatThenDeleteGuest",        "SeatThenDeleteTable",
                                        "SeatThenDeleteRoom",     "TurnThenDeleteRoom",         "MoveThenMove",
                                        "SeatThenSwap",           "DeleteMemberThenDeleteGroup", "JoinGroupThenDeleteGroup",
                                        "SeatThenDeleteTableThenDeleteRoom", "ReserveSeatThenRemoveRole",
                                        "DeleteGuestThenDeleteGroup", "DeleteGuestThenRemoveRole",
                                        "DeleteGuestThenDeletePicture", "DeleteGuestThenAddressDatabase",
                                        "SeatThenDeleteTableThenSeatElsewhere", "DeleteTableThenSeatElsewhere",
                                        "DeleteSeatedGuestThenDeleteRoom", "DeleteRoomThenRemoveRole"};
    // Looked up without a range check: the parameter has to stay below the number of names.
    return names[info.param];
}

// The end of the range is left out, so this runs the indexes 0 to 18, one for each of the 19
// cases.
INSTANTIATE_TEST_SUITE_P(Offline, ServerKeptRefusals, ::testing::Range(0, 19), RefusalName);

// Offline, Cora deleted and then her group Family; meanwhile the other planner relates Cora to
// Anna. File > Synchronize refuses both, says so once, and leaves Cora in Family here and on the
// server with the relation; nothing of this planner's waits for the server then, so the title
// shows no "*" and File > Exit ends without a question.
TEST_F(ServerKeptChanges, CommandsRefusedWholeLeaveNothingUnsaved) {
    // Uses the smaller event without the additions of the gala, as only Cora, Anna and the group
    // are needed.
    SeedRooms();
    ASSERT_NO_FATAL_FAILURE(OpenEvent());
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    ASSERT_NO_FATAL_FAILURE(GoOffline());
    ASSERT_TRUE(S->Menu({"View", "Guests"}));
    // One answer for each of the two deletions, set up just before the command that asks. Cora
    // goes first, so the group's deletion follows a change that will be refused.
    S->OnMessage(QStringLiteral("Yes"));
    ASSERT_NO_FATAL_FAILURE(GuestListMenu(QStringLiteral("Cora"), {QStringLiteral("Delete Guest")}));
    S->OnMessage(QStringLiteral("Yes"));
    ASSERT_NO_FATAL_FAILURE(GuestListMenu(QStringLiteral("Family"), {QStringLiteral("Delete Group")}));
    ASSERT_EQ(Guest(2), nullptr);
    // Makes sure that the mark is there while the changes wait, so that its absence at the end
    // means something.
    ASSERT_TRUE(S->Form().windowTitle().endsWith(u'*'));
    RequireSignIn(false);
    // The relation runs from Cora to Anna. It concerns the deleted guest only; nothing on the
    // server changes for the group itself.
    ASSERT_EQ(FServer.OtherUserWrites("POST", QStringLiteral("Guestrelations"),
                                      {{QStringLiteral("FK_event_ID"), GUIDToText36(FEvent)}, {QStringLiteral("FK_guest_ID"), GUIDToText36(FGuests[2])},
                                       {QStringLiteral("FK_linkedguest_ID"), GUIDToText36(FGuests[0])},
                                       {QStringLiteral("TYPE"), QStringLiteral("LINK0")}, {QStringLiteral("PREF"), 5}}),
              201);
    QString results;
    ASSERT_NO_FATAL_FAILURE(SignInAndSynchronize(&results));
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    // Both lines are looked for as one text, which also checks their order and that no other
    // result stands between them.
    EXPECT_TRUE(results.contains(QStringLiteral("- Cora Meier stays: another user changed the relations\n"
                                                "- Family stays as it was: it followed a change that was not done")))
        << results.toStdString();
    ASSERT_NE(Guest(2), nullptr) << "Cora did not come back";
    // Checked apart from the key below, which would otherwise be read through a null group.
    ASSERT_NE(Guest(2)->Group(), nullptr);
    EXPECT_EQ(Guest(2)->Group()->EGUID(), FFamily);
    // She must return to her own seat in the Hall, not merely to the guest list.
    EXPECT_EQ(Guest(2)->GetSeat(), HallSeat(2));
    EXPECT_EQ(NamesOnServer(), (QStringList{"Anna Meier", "Bert Meier", "Cora Meier"}));
    EXPECT_EQ(FServer.Dump(QStringLiteral("Guestgroups")).size(), 1) << "Family went from the server";
    EXPECT_FALSE(S->Form().windowTitle().endsWith(u'*')) << S->Form().windowTitle().toStdString();
    // The program may leave without asking, as no change waits any more. A question about unsaved
    // changes would turn up among the unexpected dialogs checked last.
    EXPECT_TRUE(S->Menu({"File", "Exit"}));
    EXPECT_FALSE(S->Form().isVisible()) << "the program did not end";
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

// Offline, a report renamed and then deleted; meanwhile the other planner leaves out its rooms'
// plans. At File > Synchronize the deletion is left, said once: the report comes back as this
// planner had it, renamed, and the rename reaches the server beside the other planner's change.
TEST_F(ServerKeptChanges, ADeletionLeftBringsBackTheObjectWithThePlannersEarlierChange) {
    const QString id = GUIDToText36(QUuid::createUuid());
    const auto data = [&id](const QString& name, int plan) {
        // The name is used twice, as description and as RPT_NAME, because %2 stands in both
        // places. The first arg call fills %1 and %2, the second the remaining %3: data("Seating",
        // 1) gives both names as Seating and RPT_SHOW_PLAN as 1.
        return QStringLiteral("<report guid=\"%1\" description=\"%2\">\n<report-data>\n<RPT_NAME>%2</RPT_NAME>\n"
                              "<RPT_TYPE>RPT_TYPE_TABLES</RPT_TYPE>\n<RPT_SHOW_PLAN>%3</RPT_SHOW_PLAN>\n</report-data>\n</report>\n")
            .arg(id, name)
            .arg(plan);
    };
    // The report is on the server before the event is opened, so both planners start from the same
    // row, with the plans shown.
    FServer.Seed(QStringLiteral("Reports"), {Kept({{QStringLiteral("FK_event_ID"), GUIDToText36(FEvent)},
                                                   {QStringLiteral("Report_ID"), id},
                                                   {QStringLiteral("Report_name"), QStringLiteral("Seating")},
                                                   {QStringLiteral("Reporttemplate"), QStringLiteral("process_report.xml")},
                                                   {QStringLiteral("Report_data"), data(QStringLiteral("Seating"), 1)}})});
    ASSERT_NO_FATAL_FAILURE(OpenEvent());
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    // The pointer is kept through the deletion and the synchronization and read again at the end,
    // so the list object itself has to stay the same while its reports go and come back.
    TReportList* reports = Event()->ReportList();
    ASSERT_EQ(reports->Count(), 1);
    ASSERT_NO_FATAL_FAILURE(GoOffline());
    // The new name is set up before the menu asks for it. The deletion below finds the report
    // under this name, which shows that the rename took effect here.
    S->OnNamePrompt(QStringLiteral("Seating plan"));
    ASSERT_TRUE(S->Menu({"Reports", "Rename Report", "Seating"}));
    S->OnMessage(QStringLiteral("Yes"));
    ASSERT_TRUE(S->Menu({"Reports", "Delete Report", "Seating plan"}));
    ASSERT_EQ(reports->Count(), 0);
    RequireSignIn(false);
    // Writes only Report_data, with the old name in it and RPT_SHOW_PLAN at 0. Both planners have
    // thus changed the same text in different fields: the result must take the name from this
    // planner and the 0 from the other.
    ASSERT_EQ(FServer.OtherUserWrites("PUT", QStringLiteral("Reports(FK_event_ID=guid'%1',Report_ID=guid'%2')").arg(GUIDToText36(FEvent), id),
                                      {{QStringLiteral("Report_data"), data(QStringLiteral("Seating"), 0)}}),
              204);
    const qsizetype logged = S->Form().LogConsole()->Lines().size();
    ASSERT_NO_FATAL_FAILURE(SignInAndSynchronize());
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    // The message uses the name given offline, not the one still on the server when the deletion
    // is refused.
    const QString said = QStringLiteral("Seating plan was changed by another user meanwhile; it stays on the server");
    EXPECT_EQ(StatusText(), said);
    EXPECT_EQ(S->Form().LogConsole()->Lines().mid(logged).filter(said).size(), 1);
    // One text per report, the name and the data with a space between; rows are joined by line
    // breaks. A second report would show up in the printed text of a failure.
    const auto stored = [this] {
        QStringList rows;
        for (const QJsonValue& v : FServer.Dump(QStringLiteral("Reports")))
            rows << v[QStringLiteral("Report_name")].toString() + u' ' + v[QStringLiteral("Report_data")].toString();
        return rows.join(u'\n');
    };
    // The count is tested first, so the report is read only once it is back in the list. Waiting
    // for 0 and not just for the report makes sure that the other planner's change has arrived
    // too.
    S->PollUntil([&] { return reports->Count() == 1 && reports->GetReport(0)->FReportData->GetField(QStringLiteral("RPT_SHOW_PLAN")) == QLatin1String("0"); });
    ASSERT_EQ(reports->Count(), 1) << "the report does not come back";
    EXPECT_EQ(reports->GetReport(0)->EName(), QStringLiteral("Seating plan")) << "the rename made before the deletion was lost here";
    EXPECT_EQ(reports->GetReport(0)->FReportData->GetField(QStringLiteral("RPT_SHOW_PLAN")), QStringLiteral("0"));
    // Read after the wait above and kept in a variable, so that the check and its failure text
    // speak of the same state.
    const QString row = stored();
    // The start "Seating plan <report" covers the Report_name column, the space from stored() and
    // the beginning of the data. The two fields after it show that the name inside the data was
    // renamed as well and that the other planner's 0 was not overwritten.
    EXPECT_TRUE(row.startsWith(QStringLiteral("Seating plan <report")) && row.contains(QStringLiteral("<RPT_NAME>Seating plan</RPT_NAME>")) &&
                row.contains(QStringLiteral("<RPT_SHOW_PLAN>0</RPT_SHOW_PLAN>")))
        << "the server lacks one of the changes: " << row.toStdString();
    EXPECT_FALSE(S->Form().LogConsole()->isVisible()) << "the log window opened";
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

} // namespace
} // namespace qv
