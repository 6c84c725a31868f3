/*
 * Exercises seats end to end: who sits where, which rights, roles and tickets permit a move,
 * numbering, scores, XML and server records, and drawing. The fixture builds an event, installs
 * substitute data services globally, and hangs a room with one table below it, so seats and guests
 * find each other through the event's room seating. Guest links are checked from both sides, seat
 * to guest and guest to seat, together with the link count. The drawing tests extend the fixture
 * with a role picture and the table styles, compare pixels, and two of them also save picture
 * sheets. Because services, styles, language and blink counter are process-wide, setup and cleanup
 * have to stay paired.
 */
#include "common/test_support.h"
#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "eventdata/guest_list.h"
#include "eventdata/role.h"
#include "eventdata/room_seating.h"
#include "eventdata/ticketing.h"
#include "eventdata/user_data.h"
#include "foundation/errors.h"
#include "foundation/gp_image_list.h"
#include "foundation/graphics_resources.h"
#include "foundation/localization.h"
#include "plan/plan_services.h"
#include "plan/plan_xml.h"
#include "plan/role_images.h"
#include "plan/seat.h"
#include "plan/table_styles.h"
#include "plan_fakes.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QPainter>

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::test;

namespace {

// Registers itself as the global data services for its own lifetime, so seats and guests reach the
// event, the roles and the user without being handed them. The destructor clears the registration;
// a second instance alive at the same time would replace the first one and then leave none.
class SeatServices : public IQVDataServices {
public:
    explicit SeatServices(TQV_Event* event) : Event(event) { SetDataServices(this); }
    ~SeatServices() override { SetDataServices(nullptr); }
    // Answers to SYSTEM in upper or lower case; every other name yields null.
    TGenericDataSet* GetDataSetByName(const QString& name) override {
        return name.compare(QLatin1String("SYSTEM"), Qt::CaseInsensitive) == 0 ? &System : nullptr;
    }
    // Hands the caller's default back, so the tests run on the defaults built into the code and
    // not on a configuration of the machine.
    QString ReadConfigString(const QString&, const QString&, const QString& def) override {
        return def;
    }
    QStringList ReadDefaultsSectionValues(const QString&) override { return {}; }
    TRoleConfig* RoleConfig() override { return &Roles; }
    TQV_Event* CurrentEvent() override { return Event; }
    TQV_User* CurrentUser() override { return User; }

    TQV_Event* Event;
    // Borrowed, not owned. Null stands for nobody logged in. A test that points it at a local user
    // has to set it back to null before that user is destroyed.
    TQV_User* User = nullptr;
    TGenericDataSet System;
    TRoleConfig Roles;
};

// A table that keeps a seat list the way the table class does.
class SeatTable : public TQV_Object, public IQVSeatTable {
public:
    SeatTable(TQV_Object* parent, const TGPRect& r, TTableShape shape = tsRECT)
        : TQV_Object(qvTable, parent, r), Shape(shape) {}
    bool IsTable() const override { return true; }
    QString GetTableIdent() const override { return QStringLiteral("T7"); }
    QString GetDisplayName() const override { return QStringLiteral("Table 7"); }
    TTableShape GetSeatTableShape() const override { return Shape; }
    // Stands in for the table's registration of a seat: the seat learns its table and gets its
    // one-based position as ID, while the zero-based index is returned. The first seat gets ID "1"
    // and index 0. The ID is taken after the append, so it depends on how many seats are in the
    // list at that moment.
    qint32 AddSeat(TQV_Seat* seat) override {
        Seats.append(seat);
        seat->SetETable(this);
        seat->SetSeatID(QString::number(Seats.size()));
        return qint32(Seats.size() - 1);
    }
    TTableShape Shape;
    // Plain pointers without ownership. Removing a child from the table does not shorten this
    // list, so a test that destroys a seat and goes on numbering takes it out by hand.
    TQV_SeatList Seats;
};

// Member order matters: the services take the address of the event and the table needs the room,
// so they are built in that sequence and torn down in reverse.
class Seats : public ::testing::Test {
protected:
    TQV_Guest* AddGuest(const QString& name) {
        auto guest = std::make_unique<TQV_Guest>(&Event, nullptr);
        guest->FGuestData->SetField(QStringLiteral("FIRSTNAME"), name);
        // The plain pointer is fetched before the move, since the unique pointer is empty
        // afterwards. The guest list owns the guest from then on.
        TQV_Guest* g = guest.get();
        Event.GuestList()->AddGuest(std::move(guest));
        return g;
    }
    // Makes a 60 by 60 seat. Below a SeatTable it is registered there too and so gets its table
    // and ID; below another parent it stays without them.
    TQV_Seat* AddSeat(TQV_Object* parent, int x, int y, bool round = false,
                      TSeatOrientation orient = soTopOfTable) {
        TQV_Seat* seat = TQV_Seat::CreateSeat(parent, {x, y, 60, 60}, orient, slpTop, round);
        if (auto* t = dynamic_cast<SeatTable*>(parent)) t->AddSeat(seat);
        // The world point is the centre of the seat, half of 60 added to the corner: a seat at 60,
        // 0 is centred at 90, 30. The score test measures distances between these points.
        seat->SetEWorldPoint({float(x + 30), float(y + 30)});
        return seat;
    }
    TRoomSeating& Seating() { return *Event.RoomSeating(); }

    TQV_Event Event;
    SeatServices Services{&Event};
    FakeShell Shell;
    // Declared last: the room goes first, while the event still exists.
    std::unique_ptr<FakeRoot> Room = std::make_unique<FakeRoot>(TGPRect{0, 0, 2000, 2000});
    SeatTable* Table = new SeatTable(Room.get(), {0, 0, 600, 200});
};

// ---- Seating and the room seating -----------------------------------------------------------

TEST_F(Seats, MovingOntoATakenSeatSwapsAndUnseatedGuestDisplacesTheOccupant) {
    TQV_Seat* s1 = AddSeat(Table, 0, 0);
    TQV_Seat* s2 = AddSeat(Table, 60, 0);
    TQV_Seat* s3 = AddSeat(Table, 120, 0);
    TQV_Guest* g = AddGuest(QStringLiteral("G"));
    TQV_Guest* h = AddGuest(QStringLiteral("H"));
    TQV_Guest* u = AddGuest(QStringLiteral("U"));

    s1->SetGuest(g);
    s2->SetGuest(h);
    ASSERT_EQ(s1->GetGuest(), g);
    // G (on S1) onto S2 taken by H: H takes S1.
    EXPECT_EQ(Seating().SeatGuest(s2, g), h);
    // The swap has to show on both sides of the link, asked from the seats and from the guests.
    EXPECT_EQ(s2->GetGuest(), g);
    EXPECT_EQ(s1->GetGuest(), h);
    EXPECT_EQ(g->GetSeat(), s2);
    EXPECT_EQ(h->GetSeat(), s1);
    // Two guests were seated before the swap and two after it; a stale entry would raise the
    // count.
    EXPECT_EQ(Seating().LinkCount(), 2);

    // An unseated guest onto a taken seat: the occupant loses his seat.
    EXPECT_EQ(s2->SetGuest(u), nullptr); // the displaced guest is never handed back
    EXPECT_EQ(s2->GetGuest(), u);
    EXPECT_EQ(g->GetSeat(), nullptr);
    // U came in and G dropped out, so the count stays at two: H on S1 and U on S2.
    EXPECT_EQ(Seating().LinkCount(), 2);

    // Onto a free seat: the former seat becomes free.
    s3->SetGuest(u);
    EXPECT_EQ(s2->GetGuest(), nullptr);
    EXPECT_EQ(u->GetSeat(), s3);
    // Again on the same seat: nothing changes.
    EXPECT_EQ(Seating().SeatGuest(s3, u), u);
    EXPECT_EQ(u->GetSeat(), s3);
    EXPECT_EQ(Seating().LinkCount(), 2);

    // A direct link of a seated guest to another seat keeps one link per guest.
    Seating().SetSeatLink(s2, u);
    // The link to S3 has to go when U is linked to S2, although SetSeatLink is called directly and
    // not through SetGuest.
    EXPECT_EQ(s3->GetGuest(), nullptr);
    EXPECT_EQ(u->GetSeat(), s2);
    EXPECT_EQ(Seating().LinkCount(), 2);

    s2->removeGuest(nullptr);
    EXPECT_EQ(u->GetSeat(), nullptr);
    // H on S1 is the one link left.
    EXPECT_EQ(Seating().LinkCount(), 1);
}

TEST_F(Seats, DestroyingASeatDropsItsLinkFromBothMapsAndTheIndex) {
    TQV_Seat* s1 = AddSeat(Table, 0, 0);
    TQV_Seat* s2 = AddSeat(Table, 60, 0);
    TQV_Guest* g = AddGuest(QStringLiteral("G"));
    s1->SetGuest(g);
    // Enters the seats in the index by GUID, which is kept apart from the guest links and needs
    // its own cleanup.
    Seating().AddSeatList({s1, s2});
    ASSERT_EQ(Seating().SeatByGuid(s1->EGUID()), s1);

    // Copied now, because the seat cannot be asked for its GUID once it is deleted.
    const QUuid key = s1->EGUID();
    // RemoveChild hands over the ownership, so the seat is destroyed right here. Its destruction
    // alone has to clear the links and the index; the test makes no further call for that.
    delete Table->RemoveChild(s1).release();
    EXPECT_EQ(g->GetSeat(), nullptr);
    EXPECT_EQ(Seating().LinkCount(), 0);
    EXPECT_EQ(Seating().SeatByGuid(key), nullptr);
    // The guest may sit again: no stale guest-map entry is left.
    s2->SetGuest(g);
    EXPECT_EQ(g->GetSeat(), s2);
}

TEST_F(Seats, ANewerSeatObjectKeepsItsLinkWhenTheOldOneGoes) {
    TQV_Seat* old = AddSeat(Table, 0, 0);
    TQV_Guest* g = AddGuest(QStringLiteral("G"));
    old->SetGuest(g);
    // A new copy of the floor plan with the same seat GUID.
    TQV_Seat* fresh = TQV_Seat::CreateSeatFromXML(old->EGUID(), Room.get(), {});
    Seating().AddSeatList({old});
    // Old and fresh share one GUID, so the guest's link can pass from the old object to the new
    // one.
    Seating().UpdateSeats({old}, {fresh});
    EXPECT_EQ(g->GetSeat(), fresh);
    // The departing seat may drop a link just when that link still points to itself. A cleanup
    // going by the GUID alone would unseat G from the fresh seat and empty its index entry.
    delete Table->RemoveChild(old).release();
    EXPECT_EQ(g->GetSeat(), fresh);
    EXPECT_EQ(Seating().SeatByGuid(fresh->EGUID()), fresh);
}

TEST_F(Seats, PrintedTicketPinsTheGuest) {
    TQV_Seat* s1 = AddSeat(Table, 0, 0);
    TQV_Seat* s2 = AddSeat(Table, 60, 0);
    TQV_Guest* g = AddGuest(QStringLiteral("G"));
    TQV_Guest* h = AddGuest(QStringLiteral("H"));
    s1->SetGuest(g);
    s2->SetGuest(h);
    Event.Ticketing()->TicketPrinted(g);

    // Even with every right the guest cannot be moved, nor displaced.
    std::unique_ptr<TQV_User> user = TQV_User::CreateUser(QStringLiteral("admin"));
    // Grants the four category rights so that a refusal below comes from the printed ticket and
    // not from a missing right.
    for (const char* right : {"Auth_seat_a", "Auth_seat_b", "Auth_seat_c", "Auth_seat_d"})
        user->UserData()->SetFieldAsBoolean(QLatin1String(right), true);
    Services.User = user.get();
    EXPECT_FALSE(s2->CanSeatGuestInteractive(g));
    // Without the ticket this would swap G and H. The call is refused silently, so the test looks
    // at the resulting seat.
    s2->SetGuest(g);
    EXPECT_EQ(g->GetSeat(), s1);
    // The other direction: H may not push the pinned G off his seat either.
    Seating().SeatGuest(s1, h);
    EXPECT_EQ(s1->GetGuest(), g);
    // Unseating leaves a guest with a printed ticket where he is.
    g->Unseat();
    EXPECT_EQ(g->GetSeat(), s1);
    // The user is a local of this test, while the seats live on until the fixture is torn down;
    // the services must not keep pointing to him.
    Services.User = nullptr;
}

TEST_F(Seats, HiddenAndBlockedSeatsRefuseGuestsButCountOccupants) {
    TQV_Seat* hidden = AddSeat(Table, 0, 0);
    TQV_Seat* blocked = AddSeat(Table, 60, 0);
    TQV_Seat* open = AddSeat(Table, 120, 0);
    TQV_Guest* g = AddGuest(QStringLiteral("G"));
    blocked->setGuestInternal(g); // already there before the seat was blocked
    hidden->SetSeatFlags({sfHidden});
    blocked->SetSeatFlags({sfBlocked});

    for (TQV_Seat* s : {hidden, blocked}) {
        EXPECT_FALSE(s->CanSeatGuestInteractive(g));
        // A null guest asks whether the seat is open at all, without regard to a particular
        // person.
        EXPECT_FALSE(s->CanSeatGuestInteractive(nullptr));
    }
    EXPECT_TRUE(open->CanSeatGuestInteractive(nullptr));
    // Both counters are running sums over the three calls, so they start at zero. The open seat is
    // the one place on offer, and G on the blocked seat is the one occupant, which gives 1 and 1.
    qint32 total = 0, occupied = 0;
    for (TQV_Seat* s : {hidden, blocked, open})
        s->CalcSeatCount(total, occupied);
    EXPECT_EQ(total, 1);
    EXPECT_EQ(occupied, 1);
    EXPECT_EQ(hidden->GetDisplayName(), QString());
    // The number comes from AddSeat: this was the third seat entered in the table.
    EXPECT_EQ(open->GetDisplayName(), QStringLiteral("Seat 3 at Table 7"));
}

TEST_F(Seats, CategoriesNeedTheirOwnRight) {
    TQV_Seat* seat = AddSeat(Table, 0, 0);
    TQV_Guest* g = AddGuest(QStringLiteral("G"));
    seat->SetESeatAuth(sa_userB);

    // Without a logged-in user every category is open.
    EXPECT_TRUE(seat->CanSeatGuestInteractive(g));

    std::unique_ptr<TQV_User> user = TQV_User::CreateUser(QStringLiteral("planner"));
    // Fixes the starting point: a new user may use seats without a category but not those of
    // category B. The refusal below therefore stems from the missing B right.
    ASSERT_TRUE(user->ESeatAuth_All());
    ASSERT_FALSE(user->ESeatAuth_B());
    Services.User = user.get();
    EXPECT_FALSE(seat->UserAuthorized());
    // SetGuest checks the right as well and leaves the guest unseated, without reporting an error.
    seat->SetGuest(g);
    EXPECT_EQ(g->GetSeat(), nullptr);

    user->UserData()->SetFieldAsBoolean(QStringLiteral("Auth_seat_b"), true);
    EXPECT_TRUE(seat->CanSeatGuestInteractive(g));
    // The right of category B does not open the seats without a category.
    TQV_Seat* plain = AddSeat(Table, 60, 0);
    // Now the rights are the other way round, B granted and the general one withdrawn, which shows
    // that neither includes the other.
    user->UserData()->SetFieldAsBoolean(QStringLiteral("Auth_seat_all"), false);
    EXPECT_FALSE(plain->UserAuthorized());
    EXPECT_TRUE(seat->UserAuthorized());
    // Without the right to change seatings nothing is open.
    user->UserData()->SetFieldAsBoolean(QStringLiteral("Auth_seating_modify"), false);
    // The category right for B is still set here, so the general right to change seatings takes
    // precedence over it.
    EXPECT_FALSE(seat->UserAuthorized());
    Services.User = nullptr;
}

TEST_F(Seats, RoleReservationsAdmitCompatibleGuestsAndUnseatOthers) {
    TQV_RoleList* roles = Services.Roles.RoleList();
    // Seats of role 10 admit the role itself and its member role 11.
    roles->AddRole(0, QStringLiteral("all"), false, {});
    TQV_Role* speakers = roles->AddRole(10, QStringLiteral("speakers"), false, {});
    roles->AddRole(11, QStringLiteral("keynote"), false, {});
    roles->AddRole(20, QStringLiteral("press"), false, {});
    speakers->AddMemberRole(11);
    // Speakers and press both become members of role 0. Sharing that parent must not make a press
    // guest fit a speakers' seat.
    roles->FindRoleByID(0)->AddMemberRole(10);
    roles->FindRoleByID(0)->AddMemberRole(20);
    // Runs after the last AddMemberRole, because the parent and compatible roles are derived from
    // the memberships entered above.
    roles->UpdateParentRoles();
    roles->UpdateCompatRoles();
    TQV_Seat* seat = AddSeat(Table, 0, 0);
    TQV_Guest* speaker = AddGuest(QStringLiteral("S"));
    TQV_Guest* press = AddGuest(QStringLiteral("P"));
    // The guest carries member role 11 and not 10 itself, so he is admitted through the
    // membership.
    speaker->SetERole(11);
    press->SetERole(20);

    seat->SetSeatRole(10);
    EXPECT_EQ(seat->ESeatRole(), 10);
    EXPECT_FALSE(seat->CanSeatGuestInteractive(press));
    EXPECT_TRUE(seat->CheckSeatRole(speaker));
    seat->SetGuest(speaker);
    EXPECT_EQ(seat->GetGuest(), speaker);
    EXPECT_EQ(seat->GetFieldValue(QStringLiteral("SEATNUMBER")), QStringLiteral("1"));

    // The guest's new role no longer fits the seat.
    speaker->SetERole(20);
    // Changing the guest's role is enough to unseat him; nothing is called on the seat.
    EXPECT_EQ(seat->GetGuest(), nullptr);

    // A seat role changed under a seated guest that it does not admit unseats him; clearing
    // the role keeps the guest.
    seat->SetSeatRole(-1);
    seat->SetGuest(press);
    seat->SetSeatRole(-1);
    EXPECT_EQ(seat->GetGuest(), press);
    // The press guest has role 20, which a seat of role 10 does not admit, so setting the
    // reservation removes him.
    seat->SetSeatRole(10);
    EXPECT_EQ(seat->GetGuest(), nullptr);
    // An unknown role clears the reservation.
    seat->SetSeatRole(77);
    // -1 is the value of a seat without a reservation.
    EXPECT_EQ(seat->ESeatRole(), -1);
}

// ---- Field values, numbering, score ---------------------------------------------------------

TEST_F(Seats, FieldValuesOfSeatAndGuest) {
    TQV_Seat* seat = AddSeat(Table, 0, 0);
    seat->SetESeatAuth(sa_userC);
    TQV_Guest* g = AddGuest(QStringLiteral("G"));
    // Field names are matched without regard to case, and the category comes back as a symbolic
    // name, not as a number.
    EXPECT_EQ(seat->GetFieldValue(QStringLiteral("seatauth")), QStringLiteral("SEATAUTH_C"));
    EXPECT_EQ(seat->GetFieldValue(QStringLiteral("TABLEID")), QStringLiteral("T7"));
    // An unseated guest answers SEATID with the null GUID written without braces, whereas the
    // number and the table ID are empty texts.
    EXPECT_EQ(g->GetFieldValue(QStringLiteral("SEATID")),
              QStringLiteral("00000000-0000-0000-0000-000000000000"));
    EXPECT_EQ(g->GetFieldValue(QStringLiteral("SEATNUMBER")), QString());
    EXPECT_EQ(g->GetFieldValue(QStringLiteral("TABLEID")), QString());

    seat->SetGuest(g);
    EXPECT_EQ(g->GetFieldValue(QStringLiteral("SEATID")),
              seat->EGUID().toString(QUuid::WithoutBraces));
    // The guest passes on the ID of the table his seat belongs to.
    EXPECT_EQ(g->GetFieldValue(QStringLiteral("TABLEID")), QStringLiteral("T7"));
    EXPECT_EQ(g->GetFieldValue(QStringLiteral("seatnumber")), QStringLiteral("1"));
    EXPECT_EQ(g->GetFieldValue(QStringLiteral("GUESTID")), g->EKey());
    // An occupied seat answers with its guest's fields.
    EXPECT_EQ(seat->GetFieldValue(QStringLiteral("FIRSTNAME")), QStringLiteral("G"));
}

TEST_F(Seats, NumberingHonoursSkippedAndExplicitNumbers) {
    struct Case {
        TSeatFlagSet flags;
        const char* explicitid;
        const char* expected;
    } cases[] = {
        {{}, "", "1"},
        {{sfHidden}, "", "2"},              // hidden, not skipped: still numbered
        {{sfHidden, sfSkipped}, "", ""},    // takes no number
        {{sfSkipped}, "", "3"},             // skipped alone: numbered
        {{sfExplicitNumber}, "12", "12"},   // numbering goes on from 12
        {{}, "", "13"},                     //
        {{sfExplicitNumber}, "VIP", "VIP"}, // a text label takes no number
        {{}, "", "14"},
    };
    // Carried through the whole sequence by reference, holding the last number given out. It runs
    // 1, 2, stays at 2 for the hidden and skipped seat, then 3, jumps to 12 with the explicit
    // number, 13, stays there for VIP, and ends at 14.
    qint32 sc = 0;
    for (const Case& c : cases) {
        TQV_Seat* seat = AddSeat(Table, 0, 0);
        // AddSeat has already given an ID, "3" for the third case. It is emptied so that the seat
        // which takes no number can be seen to have none.
        seat->SetSeatID(QString());
        seat->SetSeatFlags(c.flags);
        seat->SetExplicitID(QLatin1String(c.explicitid));
        seat->RenumSeats(sc);
        EXPECT_EQ(seat->SeatID(), QLatin1String(c.expected)) << c.expected;
    }
}

TEST_F(Seats, ScoreFollowsRelationsAndDistances) {
    SeatTable* other = new SeatTable(Room.get(), {0, 1000, 600, 200});
    TQV_Seat* sa = AddSeat(Table, 0, 0);
    TQV_Seat* sb = AddSeat(Table, 60, 0);
    TQV_Seat* sc = AddSeat(other, 0, 1000);
    TQV_Guest* a = AddGuest(QStringLiteral("A"));
    TQV_Guest* b = AddGuest(QStringLiteral("B"));
    TQV_Guest* c = AddGuest(QStringLiteral("C"));
    TQV_Guest* d = AddGuest(QStringLiteral("D"));

    // The score is stored in the guest and computed on request, so each change of seat or relation
    // below is followed by another call.
    a->CalculateScore();
    EXPECT_FLOAT_EQ(a->FGuestScore, -100); // unseated
    sa->SetGuest(a);
    a->CalculateScore();
    EXPECT_FLOAT_EQ(a->FGuestScore, 0); // seated without relations

    sb->SetGuest(b);
    sc->SetGuest(c);
    // B wanted next to A, C wanted but at another table, D disliked and unseated.
    a->FGuestData->SetField(QStringLiteral("GUESTLINKS"), b->EKey() + QStringLiteral(":L6|") +
                                                              c->EKey() + QStringLiteral(":L5|") +
                                                              d->EKey() + QStringLiteral(":H4"));
    a->CalculateScore();
    // Each relation counts +1 when met and -1 when not, and the mean is scaled to 100. B is met, C
    // is not, and D is met because he is not near: 100 * 1 / 3 is about 33.3.
    EXPECT_NEAR(a->FGuestScore, 100.0f * (1 - 1 + 1) / 3, 1e-3);

    // B 2.5 seat widths away no longer counts as next to A.
    sb->SetEWorldPoint({30 + 150, 30});
    a->CalculateScore();
    // A is centred at 30, 30 and B now at 180, 30, which is 150 units or 2.5 widths of 60; before
    // it was one width. B turns from +1 to -1, so the score drops to about -33.3.
    EXPECT_NEAR(a->FGuestScore, 100.0f * (-1 - 1 + 1) / 3, 1e-3);

    a->FGuestData->SetField(QStringLiteral("GUESTLINKS"), c->EKey() + QStringLiteral(":L5"));
    a->CalculateScore();
    // C is the sole relation now and sits at another table, so the unmet wish gives the lowest
    // score.
    EXPECT_FLOAT_EQ(a->FGuestScore, -100);
    a->FGuestData->SetField(QStringLiteral("GUESTLINKS"), c->EKey() + QStringLiteral(":H5"));
    a->CalculateScore();
    // The seating is the same as before, but C is now to be avoided, so the distance turns from
    // fault to merit.
    EXPECT_FLOAT_EQ(a->FGuestScore, 100);
}

// ---- XML and server record ------------------------------------------------------------------

QByteArray WriteSeat(const TQV_Seat& seat) {
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    seat.WriteXML(buf);
    // The returned byte array shares its contents by reference count, so it stays valid after the
    // buffer is gone.
    return buf.data();
}

TEST_F(Seats, XmlRoundTripAndMinimalAttributes) {
    // The role has to be known before SetSeatRole(10) below, since an unknown role would clear the
    // reservation.
    Services.Roles.RoleList()->AddRole(10, QStringLiteral("speaker"), false, {});
    TQV_Seat* seat = AddSeat(Table, 10, 20, true, soRightOfTable);
    QByteArray xml = WriteSeat(*seat);
    EXPECT_TRUE(xml.startsWith("<seat "));
    EXPECT_TRUE(xml.endsWith("</seat>\r\n"));
    // Attributes that hold their default value are left out of the file.
    for (const char* absent : {"angle=", "role-id=", "seat-auth=", "flags=", "explicit-id="})
        EXPECT_FALSE(xml.contains(absent)) << absent;
    // The enum values are written as plain numbers: 2 for soRightOfTable and 7 for slpTop.
    // Reordering these enums would change the meaning of files already saved.
    EXPECT_TRUE(xml.contains("orientation=\"2\" labelpos=\"7\" round-seat=\"1\""));

    seat->SetAngle(90);
    seat->SetSeatRole(10);
    seat->SetESeatAuth(sa_userD);
    seat->SetSeatFlags({sfHidden, sfSkipped});
    // The ampersand checks the escaping on writing and its reversal on reading.
    seat->SetExplicitID(QStringLiteral("A&B"));
    xml = WriteSeat(*seat);
    // Either value is accepted; they differ in the lowest bit alone, 4 + 2 + 1 against 4 + 2.
    EXPECT_TRUE(xml.contains("flags=\"7\"") || xml.contains("flags=\"6\"")) << xml.constData();
    EXPECT_TRUE(xml.contains("explicit-id=\"A&amp;B\""));

    QString error;
    std::unique_ptr<TQV_Object> back = ParsePlanObjectXML(xml, error);
    ASSERT_NE(back, nullptr) << error.toStdString();
    // The parser returns the base type. This pointer is borrowed, and the object stays owned by
    // back.
    auto* read = dynamic_cast<TQV_Seat*>(back.get());
    ASSERT_NE(read, nullptr);
    // Reading back keeps the identity of the seat, unlike CreateCopy, which gives a new GUID.
    EXPECT_EQ(read->EGUID(), seat->EGUID());
    EXPECT_EQ(read->ERect().X, 10);
    EXPECT_EQ(read->ERect().Width, 60);
    EXPECT_EQ(read->GetAngle(), 90);
    EXPECT_EQ(read->ESeatOrient(), soRightOfTable);
    EXPECT_EQ(read->LabelPos(), slpTop);
    EXPECT_EQ(read->ESeatRole(), 10);
    EXPECT_EQ(read->ESeatAuth(), sa_userD);
    EXPECT_TRUE(read->CircSeat());
    EXPECT_TRUE(read->SeatFlags().Contains(sfSkipped));
    // This flag was not among those passed to SetSeatFlags above; it comes with the explicit text.
    EXPECT_TRUE(read->SeatFlags().Contains(sfExplicitNumber));
    EXPECT_EQ(read->ExplicitID(), QStringLiteral("A&B"));
}

TEST_F(Seats, OutOfRangeAttributesTakeTheDefaults) {
    // The rows try values beyond the range, negative ones, and ones that are no integers or too
    // large. 4294967297 is 2^32 + 1 and would become 1 if cut to 32 bits, so the range has to be
    // checked before narrowing.
    struct Case {
        const char* attrs;
    } cases[] = {
        {R"(orientation="9" labelpos="15" flags="32" seat-auth="5")"},
        {R"(orientation="-1" labelpos="255" flags="-1" seat-auth="-3")"},
        {R"(orientation="x" labelpos="1e9" flags="256" seat-auth="4294967297")"},
    };
    for (const Case& c : cases) {
        const QByteArray xml =
            QByteArray("<seat left=\"0\" top=\"0\" width=\"60\" height=\"60\" ") + c.attrs +
            "></seat>";
        QString error;
        std::unique_ptr<TQV_Object> obj = ParsePlanObjectXML(xml, error);
        ASSERT_NE(obj, nullptr) << error.toStdString();
        auto* seat = dynamic_cast<TQV_Seat*>(obj.get());
        ASSERT_NE(seat, nullptr);
        EXPECT_EQ(seat->ESeatOrient(), soLeftOfTable) << c.attrs;
        EXPECT_EQ(seat->LabelPos(), slpOnTop) << c.attrs;
        EXPECT_TRUE(seat->SeatFlags().IsEmpty()) << c.attrs;
        EXPECT_EQ(seat->ESeatAuth(), sa_UserDefault) << c.attrs;
        // Drawing and turning such a seat stays inside its tables.
        EXPECT_EQ(seat->SeatSegmentType(), ts_LS);
    }
    // A role id outside -1..2047 refuses the seat; an unknown positive one becomes 0.
    QString error;
    // 2048 is the first value above the limit. The whole object is refused here, whereas the
    // attributes above merely fall back to defaults.
    EXPECT_EQ(ParsePlanObjectXML(R"(<seat role-id="2048"></seat>)", error), nullptr);
    std::unique_ptr<TQV_Object> obj = ParsePlanObjectXML(R"(<seat role-id="55"></seat>)", error);
    ASSERT_NE(obj, nullptr);
    // Role 55 is within the range but not in the role list, which is empty in this test. Reading
    // turns it into 0, while SetSeatRole with an unknown role gives -1.
    EXPECT_EQ(dynamic_cast<TQV_Seat*>(obj.get())->ESeatRole(), 0);
}

TEST_F(Seats, ServerRecordCarriesTheSeatsOwnCategory) {
    TQV_Seat* seat = AddSeat(Table, 0, 0);
    seat->SetESeatAuth(sa_userC);
    std::unique_ptr<TGenericDataSet> rec;
    // The record is created by the call and handed out through the empty pointer.
    seat->GetDBData(rec);
    ASSERT_NE(rec, nullptr);
    // The category travels as its enum value in text form, 3 for sa_userC.
    EXPECT_EQ(rec->GetField(QStringLiteral("Seat_auth")), QStringLiteral("3"));
    EXPECT_EQ(rec->GetFieldAsGuid(QStringLiteral("seat_ID")), seat->EGUID());

    // Back from the server: the category survives the round trip.
    TQV_Seat* copy = AddSeat(Table, 60, 0);
    copy->SetDBDataJson(QJsonObject{{QStringLiteral("Seat_auth"), 3}});
    EXPECT_EQ(copy->ESeatAuth(), sa_userC);
    copy->SetDBDataJson(QJsonObject{{QStringLiteral("Seat_auth"), 9}});
    // A value beyond the categories falls back to the default and does not stay at the earlier
    // sa_userC.
    EXPECT_EQ(copy->ESeatAuth(), sa_UserDefault);
    // A missing field is an error, in contrast to a field with an unknown value.
    EXPECT_THROW(copy->SetDBDataJson(QJsonObject{}), EConvertError);
    EXPECT_TRUE(seat->GetRESTURI().startsWith(QStringLiteral("Roomobjects(FK_event_ID=")));
}

TEST_F(Seats, CopyTakesTheGuestAlongIntoTheTable) {
    TQV_Seat* seat = AddSeat(Table, 0, 0);
    TQV_Guest* g = AddGuest(QStringLiteral("G"));
    seat->SetGuest(g);
    seat->SetSeatFlags({sfFirst});
    seat->SetESeatAuth(sa_userA);
    SeatTable* other = new SeatTable(Room.get(), {0, 500, 600, 200});
    auto* copy = dynamic_cast<TQV_Seat*>(seat->CreateCopy(other, true, false));
    ASSERT_NE(copy, nullptr);
    // The copy is a seat of its own. Sharing the GUID would make the two indistinguishable in the
    // index by GUID.
    EXPECT_NE(copy->EGUID(), seat->EGUID());
    // A guest has one seat at a time, so taking him along means he leaves the original.
    EXPECT_EQ(g->GetSeat(), copy);
    EXPECT_EQ(copy->ETable(), other);
    // CreateCopy itself has entered the seat in the new table, since the test does not call
    // AddSeat here.
    EXPECT_EQ(other->Seats.size(), 1);
    EXPECT_TRUE(copy->HasFirstSeat());
    EXPECT_EQ(copy->ESeatAuth(), sa_UserDefault); // the category stays with the seat
}

// ---- Drawing --------------------------------------------------------------------------------

TEST_F(Seats, GuestLabelAnchorsOfSquareAndRoundSeats) {
    InitGraphicsResources();
    struct Case {
        TSeatLabelPosition pos;
        bool round;
        // Expected shift from the seat's centre. Square seats use the corner at 20, -20; round
        // ones stay on a circle of radius 20, so the diagonal gives 20 * 0.70711 = 14.14214 on
        // each axis.
        float dx, dy;
        TGPStringFormat** format;
    } cases[] = {
        {slpTopRight, false, 20, -20, &GPLabelTopRightFormat},
        {slpTopRight, true, 14.14214f, -14.14214f, &GPLabelTopRightFormat},
        {slpTop, true, 0, -20, &GPLabelTopFormat},
        {slpLeft, false, -20, 0, &GPLabelLeftFormat},
        {slpBottomLeft, true, -14.14214f, 14.14214f, &GPLabelBottomLeftFormat},
    };
    for (const Case& c : cases) {
        // With soCenter there is no shift away from a table, which leaves the label offset alone
        // to be measured.
        TQV_Seat* seat = TQV_Seat::CreateSeat(Room.get(), {0, 0, 60, 60}, soCenter, c.pos, c.round);
        // Moved in place by the call below, so every case starts again from 100, 100.
        TGPPointF pt{100, 100};
        const TGPStringFormat* sf = nullptr;
        seat->GetLabelPosAndFormat(pt, sf);
        EXPECT_NEAR(pt.X, 100 + c.dx, 1e-3);
        EXPECT_NEAR(pt.Y, 100 + c.dy, 1e-3);
        EXPECT_EQ(sf, *c.format);
    }
    // A seat on the top side starts 8 units further out (7 for round seats).
    TQV_Seat* top = TQV_Seat::CreateSeat(Room.get(), {0, 0, 60, 60}, soTopOfTable, slpTop, false);
    TGPPointF pt{100, 100};
    const TGPStringFormat* sf = nullptr;
    top->GetLabelPosAndFormat(pt, sf);
    // 100 - 8 - 20 = 72: the shift of the seat away from the table adds to that of the label.
    EXPECT_NEAR(pt.Y, 100 - 8 - 20, 1e-3);
}

// One role picture: a purple square with a white dot.
class FakeRoleImages : public IQVRoleImages {
public:
    FakeRoleImages() {
        InitGraphicsResources();
        QImage img(30, 30, QImage::Format_ARGB32_Premultiplied);
        img.fill(QColor(120, 40, 160));
        QPainter p(&img);
        p.setBrush(Qt::white);
        p.drawEllipse(QPoint(15, 15), 6, 6);
        // Painting is finished before the list receives the picture.
        p.end();
        List.AddGPImage(QStringLiteral("role"), img);
        // Registered last, when the list already holds its picture.
        SetRoleImages(this);
    }
    ~FakeRoleImages() override { SetRoleImages(nullptr); }
    const TGPImageList* PlanRoleImages() override { return &List; }
    QSize RoleImageCellSize() override { return {30, 30}; }
    // Every role shows the one picture there is.
    int RoleImageIndexByID(int) override { return 0; }
    TGPImageList List;
};

// Adds what drawing needs to the fixture. The role pictures are a member of the derived class, so
// they are unregistered before the base fixture destroys room and seats.
class SeatsDrawn : public Seats {
protected:
    FakeRoleImages Images;
    void SetUp() override {
        InitGraphicsResources();
        // Set before the style manager is created, so that it starts with the source tree as
        // program directory.
        qputenv("QUORVEL_PROGRAM_DIR", QFile::encodeName(SourceDir()));
        CreateTableStyleManager();
    }
    void TearDown() override {
        FreeTableStyleManager();
        qunsetenv("QUORVEL_PROGRAM_DIR");
        // View mode and blink counter are global; they are put back so that a later test in the
        // same process starts from the usual state.
        PaintViewMode = vmGuestMode;
        BlinkCounter = 0;
    }
    // Hides the function of the same name in the test namespace, which is why the call is
    // qualified; unqualified it would call itself.
    static QString SourceDir() { return test::SourceDir(); }
    QImage Render(TQV_Seat* seat, TViewOptions options) {
        QImage img(120, 120, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::white);
        QPainter p(&img);
        // Puts the seat's corner at 30, 30 wherever it stands in the room. A 60 by 60 seat is then
        // centred at 60, 60, with a margin of 30 for marks and for the shift away from the table.
        p.translate(30 - seat->ERect().X, 30 - seat->ERect().Y);
        seat->DrawGPObject(p, 0, 0, options, dsScreenRender, nullptr);
        return img;
    }
};

TEST_F(SeatsDrawn, SeatStatesRenderToAPicture) {
    const TViewOptions options{voSeatOccupied2, voSeatNumbers, voPosGuestGroup, voGuestRole1};
    struct State {
        const char* name;
        std::function<void(TQV_Seat*, TQV_Guest*)> setup;
    };
    const std::vector<State> states = {
        {"free", [](TQV_Seat*, TQV_Guest*) {}},
        {"occupied", [](TQV_Seat* s, TQV_Guest* g) { s->SetGuest(g); }},
        {"blocked", [](TQV_Seat* s, TQV_Guest*) { s->SetSeatFlags({sfBlocked}); }},
        {"hidden", [](TQV_Seat* s, TQV_Guest*) { s->SetSeatFlags({sfHidden}); }},
        {"category B", [](TQV_Seat* s, TQV_Guest*) { s->SetESeatAuth(sa_userB); }},
        {"role",
         [this](TQV_Seat* s, TQV_Guest*) {
             Services.Roles.RoleList()->AddRole(10, QStringLiteral("r"), false, {});
             TQV_RoleList::DefaultRoleImageIndex = 0; // the fake's only picture
             s->SetSeatRole(10);
         }},
        {"blinking",
         [](TQV_Seat* s, TQV_Guest*) {
             s->SetBlinking(true);
             BlinkCounter = 1;
         }},
        {"selected", [](TQV_Seat* s, TQV_Guest*) { s->SetSelected(true); }},
    };
    // One column per state and one row per seat shape: 8 * 120 = 960 wide and 2 * 140 = 280 high,
    // each cell with 20 units below the picture for its name.
    QImage sheet(120 * int(states.size()), 2 * 140, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::white);
    QPainter sp(&sheet);
    for (int round = 0; round < 2; ++round) {
        for (size_t i = 0; i < states.size(); ++i) {
            // The blinking state leaves the counter at 1; the reset keeps it from carrying over
            // into the following states.
            BlinkCounter = 0;
            TQV_Seat* seat = AddSeat(Table, 0, 0, round == 1, soTopOfTable);
            // Replaces the ID from AddSeat so that the pictures carry the same two-digit number.
            seat->SetSeatID(QStringLiteral("12"));
            TQV_Guest* g = AddGuest(QStringLiteral("G"));
            states[i].setup(seat, g);
            const QImage img = Render(seat, options);
            sp.drawImage(int(i) * 120, round * 140, img);
            sp.drawText(QRect(int(i) * 120, round * 140 + 120, 120, 20), Qt::AlignCenter,
                        QString::fromLatin1(states[i].name));

            // Each state leaves its own mark; a hidden seat nothing at all.
            const bool blank = img.allGray() && img.pixel(60, 60) == qRgb(255, 255, 255) && [&] {
                // The full scan decides; the two tests before it merely spare it for pictures that
                // are plainly not blank.
                for (int y = 0; y < img.height(); ++y)
                    for (int x = 0; x < img.width(); ++x)
                        if (img.pixel(x, y) != qRgb(255, 255, 255)) return false;
                return true;
            }();
            // Works in both directions: the hidden seat must leave the picture white, and the
            // other states must not.
            EXPECT_EQ(blank, QLatin1String(states[i].name) == QLatin1String("hidden"))
                << states[i].name << " round " << round;
            // Destroying the seat also frees its guest link. With the list entry taken out as
            // well, the next state starts at an empty table.
            delete Table->RemoveChild(seat).release();
            Table->Seats.removeAll(seat);
        }
    }
    sp.end();
    const QString path = QDir(ArtifactDir()).filePath(QStringLiteral("seat_states.png"));
    ASSERT_TRUE(sheet.save(path)) << path.toStdString();
}

// Seats of guests with a menu choice show its short text in the user's language; the circle
// holds it whole.
TEST_F(SeatsDrawn, MenuChoicesShowTheirShortTexts) {
    const TViewOptions options{voSeatOccupied2, voMenus};
    // Chosen before the menu is set, because the short text is looked up in the current language.
    SetLanguage(QStringLiteral("DE"));
    const char* const menus[] = {"Standard", "Vegetarian", "Vegan", "Children"};
    QImage sheet(120 * 4, 140, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::white);
    QPainter sp(&sheet);
    QImage plain;
    for (int i = 0; i < 4; ++i) {
        TQV_Seat* seat = AddSeat(Table, 0, 0, false, soTopOfTable);
        TQV_Guest* g = AddGuest(QStringLiteral("G"));
        seat->SetGuest(g);
        // Taken once, from the first seat while its guest has no menu yet, as the picture to
        // compare the four menus with.
        if (plain.isNull()) plain = Render(seat, {voSeatOccupied2});
        g->FGuestData->SetField(QStringLiteral("MENUE"), QString::fromLatin1(menus[i]));
        // Setting the field has already filled FMenuID; two characters at most are what the circle
        // has room for.
        EXPECT_LE(g->FMenuID.size(), 2) << menus[i];
        const QImage img = Render(seat, options);
        EXPECT_NE(img, plain) << menus[i];
        sp.drawImage(i * 120, 0, img);
        sp.drawText(QRect(i * 120, 120, 120, 20), Qt::AlignCenter,
                    QString::fromLatin1(menus[i]) + QStringLiteral(": ") + g->FMenuID);
        delete Table->RemoveChild(seat).release();
        Table->Seats.removeAll(seat);
    }
    sp.end();
    // Restored ahead of the ASSERT below, which would leave the test on failure and keep the
    // German texts for later tests.
    SetLanguage(QStringLiteral("EN"));
    const QString path = QDir(ArtifactDir()).filePath(QStringLiteral("seat_menus_DE.png"));
    ASSERT_TRUE(sheet.save(path)) << path.toStdString();
}

TEST_F(SeatsDrawn, MarksDifferBetweenStates) {
    TQV_Seat* seat = AddSeat(Table, 0, 0);
    const TViewOptions options{voSeatOccupied2};
    const QImage free = Render(seat, options);
    seat->SetSelected(true);
    const QImage selected = Render(seat, options);
    // Each mark is taken back before the next is set, so a picture shows one state at a time.
    seat->SetSelected(false);
    seat->SetESeatAuth(sa_userA);
    const QImage categoryA = Render(seat, options);
    // The marks sit inside the seat, which is moved 8 units away from the table (upwards).
    const QPoint centre(60, 60 - 8);
    EXPECT_NE(free.pixel(centre), selected.pixel(centre));
    // Red outweighs blue in the mark of a selected seat, and the reverse holds for category A.
    // Comparing channels keeps the test independent of the exact shades.
    EXPECT_GT(qRed(selected.pixel(centre)), qBlue(selected.pixel(centre)));
    EXPECT_GT(qBlue(categoryA.pixel(centre)), qRed(categoryA.pixel(centre)));
    // A blocked seat draws no chair picture; the free one does.
    seat->SetESeatAuth(sa_UserDefault);
    // The category is back at its default, so the difference from the free seat comes from the
    // blocking alone.
    seat->SetSeatFlags({sfBlocked});
    const QImage blocked = Render(seat, options);
    EXPECT_NE(free, blocked);
}

} // namespace
