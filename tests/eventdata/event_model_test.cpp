/*
 * Checks the event model in memory: guests, groups, relations, roles, tickets and the event's
 * change count. A fixture holds an event and registers its own services, through which the model
 * reads settings, roles and the syncing state, so a test can steer the model by altering those
 * objects. Guests are filled by writing named fields to their records, and the tests then look for
 * the effects elsewhere, for example in the relation list, in a group or in a role's
 * compatibility. The services must therefore be registered before the event and its guests are
 * used.
 */
#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "eventdata/guest_group_list.h"
#include "eventdata/guest_list.h"
#include "eventdata/guest_relation.h"
#include "eventdata/role.h"
#include "eventdata/ticketing.h"
#include "foundation/errors.h"
#include "plan/guest.h"
#include "plan/guest_group.h"
#include "server/guid_text.h"

#include <QJsonValue>

#include <gtest/gtest.h>

using namespace qv;

namespace {

// Registers itself as the data services for as long as it lives, so the model works on the objects
// below. Settings come back as the caller's default, and only the name SYSTEM, in any letter case,
// gives a data set; other names give null.
class EventServices : public IQVDataServices {
public:
    EventServices() { SetDataServices(this); }
    // Clears the registration so that no call reaches a destroyed object. Two instances must not
    // overlap, as the end of one would also unregister the other.
    ~EventServices() override { SetDataServices(nullptr); }
    TGenericDataSet* GetDataSetByName(const QString& name) override {
        return name.compare(QLatin1String("SYSTEM"), Qt::CaseInsensitive) == 0 ? &System : nullptr;
    }
    QString ReadConfigString(const QString&, const QString&, const QString& def) override {
        return def;
    }
    QStringList ReadDefaultsSectionValues(const QString&) override { return {}; }
    TRoleConfig* RoleConfig() override { return &Roles; }

    bool IsSyncing() override { return Syncing; }

    TGenericDataSet System;
    TRoleConfig Roles;
    // Handed out anew at each call of IsSyncing(), so a test can switch it between two steps.
    bool Syncing = false;
};

class EventModel : public ::testing::Test {
protected:
    // The raw pointer is taken before the move, which hands the guest to the event's list. It
    // stays usable only until the guest is removed and destroyed.
    TQV_Guest* AddGuest(const QString& first, const QString& last) {
        auto guest = std::make_unique<TQV_Guest>(&Event, nullptr);
        guest->FGuestData->SetField(QStringLiteral("FIRSTNAME"), first);
        guest->FGuestData->SetField(QStringLiteral("SURNAME"), last);
        TQV_Guest* g = guest.get();
        Event.GuestList()->AddGuest(std::move(guest));
        return g;
    }
    // Must stand before Event: members are built in this order and destroyed in reverse, so the
    // services are registered before the event exists and outlive it.
    EventServices Services;
    TQV_Event Event;
};

// What is made of an event (report pages) compares its change count: every change of the
// event's data changes it, another user's too (taken while the program synchronises, which marks
// nothing as unsaved), but a save does not; no two events share one, also when one is opened
// again in the place of the other.
TEST_F(EventModel, TheChangeCountFollowsChangesNotSaves) {
    const TQV_Event other;
    EXPECT_NE(other.GetChangeCount(), Event.GetChangeCount());
    quint64 last = Event.GetChangeCount();
    // Compares with the count stored by the previous call and then stores the present one, so each
    // call speaks only of the steps since the last. It looks for a difference, not for growth.
    const auto changed = [this, &last] {
        const bool differs = Event.GetChangeCount() != last;
        last = Event.GetChangeCount();
        return differs;
    };
    Event.SetEModified(true);
    EXPECT_TRUE(changed()) << "a change";
    // The event is already marked as unsaved here, so the count must move with each change and not
    // just when the mark goes from false to true.
    Event.SetEModified(true);
    EXPECT_TRUE(changed()) << "a second change before saving";
    // The count has to stay still for both setters that clear the mark, SetModified() here and
    // SetEModified() below.
    Event.SetModified(false);
    EXPECT_FALSE(changed()) << "saved";
    Event.SetEModified(false);
    EXPECT_FALSE(changed()) << "saved again";
    // The mark was cleared above, so IsModified() would be true below only if this change had set
    // it.
    Services.Syncing = true;
    Event.SetEModified(true);
    EXPECT_TRUE(changed()) << "another user's change";
    EXPECT_FALSE(Event.IsModified()) << "another user's change is not this user's to save";
}

TEST(RelationScore, FollowsTheDistanceTables) {
    // With preference 6 the score falls evenly from 1 at distance 1.5 through 0 at 2.0 to -1 at
    // 2.5 and stays there. With -4 it rises instead, from -1 at 20 to 1 at 40. With -2 it jumps
    // between 5 and 5.01, and preference 0 is content at both distances tried.
    struct Case {
        int pref;
        float delta;
        float score;
    } cases[] = {{6, 1.5f, 1},   {6, 2.0f, 0}, {6, 2.5f, -1}, {6, 9, -1},
                 {-4, 20, -1},   {-4, 30, 0},  {-4, 40, 1},   {-2, 5, -1},
                 {-2, 5.01f, 1}, {0, 0, 1},    {0, 1e9f, 1},  {5, 100, -1}};
    for (const Case& c : cases)
        EXPECT_NEAR(RelationScore(c.pref, c.delta), c.score, 1e-5) << c.pref << " " << c.delta;
    // A preference outside the tables must raise an error and not be scored like its neighbour 6.
    EXPECT_THROW(RelationScore(7, 1), ERangeError);
}

TEST_F(EventModel, RoleCompatibilityFollowsMembersAndGroupRoles) {
    TQV_RoleList* roles = Services.Roles.RoleList();
    roles->AddRole(0, QStringLiteral("root"), false, {});
    TQV_Role* r10 = roles->AddRole(10, QStringLiteral("ten"), false, {});
    roles->AddRole(20, QStringLiteral("twenty"), false, {});
    roles->FindRoleByID(0)->AddMemberRole(10);
    r10->AddMemberRole(20);
    // Both updates work on the member links, so they come after the chain 0 -> 10 -> 20 is
    // complete.
    roles->UpdateParentRoles();
    roles->UpdateCompatRoles();

    TQV_Guest* a = AddGuest(QStringLiteral("A"), QStringLiteral("X"));
    TQV_Guest* b = AddGuest(QStringLiteral("B"), QStringLiteral("X"));
    a->SetERole(20);
    b->SetERole(0);
    // Role 10 admits a guest of role 20, its member, but not one of role 0, which stands above it:
    // compatibility runs down the chain and not up.
    EXPECT_TRUE(r10->IsCompatible(a));
    EXPECT_FALSE(r10->IsCompatible(b));
    EXPECT_EQ(r10->CalculateRoleScore(a), 100);
    EXPECT_FALSE(r10->CanAddRole(0)); // a parent would make a cycle

    // A group whose role is a member of role 10 admits its members.
    b->SetGroupByGUID(QUuid::createUuid());
    ASSERT_NE(b->Group(), nullptr);
    TQV_Role* grouprole = b->Group()->GroupRole();
    ASSERT_NE(grouprole, nullptr);
    // The id given to SetGroupByGUID() was new, so the group was made on the spot together with a
    // role of its own, numbered from FirstRuntimeRoleID upwards.
    EXPECT_GE(grouprole->RoleId(), FirstRuntimeRoleID);
    EXPECT_TRUE(grouprole->IsCompatible(b));
    EXPECT_FALSE(r10->IsCompatible(b));
    r10->AddMemberRole(grouprole->RoleId());
    roles->UpdateCompatRoles();
    EXPECT_TRUE(r10->IsCompatible(b));
    EXPECT_EQ(grouprole->GetDisplayName(),
              QStringLiteral("Members of Group '%1'").arg(b->Group()->GroupName()));

    // Removing a role must also take its number out of the roles that list it, or role 10 would go
    // on naming a role that is gone.
    roles->RemoveRole(roles->FindRoleByID(20));
    EXPECT_FALSE(HugeSetContains(r10->FSubRoles, 20));
}

// Member roles written by another program in its own order and with its own separators name the
// same roles: an upload asks nothing about them. The program's group roles are never sent, so a
// side that lists one differs in nothing either.
TEST_F(EventModel, MemberRolesOfTheSameRolesAreAlikeHoweverWritten) {
    TQV_RoleList* roles = Services.Roles.RoleList();
    TQV_Role* root = roles->AddRole(0, QStringLiteral("root"), false, {});
    roles->AddRole(10, QStringLiteral("ten"), false, {});
    roles->AddRole(20, QStringLiteral("twenty"), false, {});
    TQV_Guest* guest = AddGuest(QStringLiteral("A"), QStringLiteral("X"));
    guest->SetGroupByGUID(QUuid::createUuid());
    ASSERT_NE(guest->Group(), nullptr);
    // The number is given at run time, so the case that lists the group role has to build its text
    // from it.
    const QString grouprole = QString::number(guest->Group()->GroupRole()->RoleId());
    const QString members = QStringLiteral("MEMBER_ROLES");
    // Bars, commas, semicolons and blanks all separate, text and number 10 are equal, and an empty
    // text equals a JSON null. A role missing on one side is a real difference, even when that
    // side is empty.
    const struct {
        QJsonValue Mine;
        QJsonValue Theirs;
        bool Alike;
    } cases[] = {{QStringLiteral("10|20"), QStringLiteral("20,10"), true},
                 {QStringLiteral("10|20"), QStringLiteral("10; 20"), true},
                 {QStringLiteral("10|20|") + grouprole, QStringLiteral("10|20"), true},
                 {QStringLiteral(""), QJsonValue(QJsonValue::Null), true},
                 {QStringLiteral("10"), 10, true},
                 {QStringLiteral("10|20"), QStringLiteral("10"), false},
                 {QStringLiteral("10"), QStringLiteral(""), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Mine.toVariant().toString().toStdString() + " / " + c.Theirs.toVariant().toString().toStdString());
        EXPECT_EQ(root->SameRESTValue(members, c.Mine, c.Theirs), c.Alike);
    }
    // ROLENAME gets no such tolerance: root and Root differ by their letter case alone.
    EXPECT_FALSE(root->SameRESTValue(QStringLiteral("ROLENAME"), QStringLiteral("root"), QStringLiteral("Root")));
}

TEST_F(EventModel, GuestNamesFollowTheRecord) {
    TQV_Guest* g = AddGuest(QStringLiteral("Anna"), QStringLiteral("Meier"));
    // No test step writes NAME; it is formed from the first name and surname set by AddGuest().
    EXPECT_EQ(g->FGuestData->GetField(QStringLiteral("NAME")), QStringLiteral("Anna Meier"));
    EXPECT_EQ(g->GuestName2(), QStringLiteral("Meier, Anna"));
    g->FGuestData->SetField(QStringLiteral("SECONDNAME"), QStringLiteral("Lena"));
    EXPECT_EQ(g->GuestName(), QStringLiteral("Anna Lena Meier"));

    Services.System.SetField(QStringLiteral("SYS_INCLUDETITLE2INNAME"), QStringLiteral("true"));
    g->FGuestData->SetField(QStringLiteral("TITLE2"), QStringLiteral("Dr."));
    EXPECT_EQ(g->GuestName(), QStringLiteral("Dr. Anna Lena Meier"));

    // Without a first name the comma form shrinks to the surname: no comma is left behind, and the
    // second name Jo does not step in.
    TQV_Guest* h = AddGuest(QString(), QStringLiteral("Meier"));
    h->FGuestData->SetField(QStringLiteral("SECONDNAME"), QStringLiteral("Jo"));
    EXPECT_EQ(h->GuestName2(), QStringLiteral("Meier"));
}

TEST_F(EventModel, StateFieldsAndStateIndex) {
    TQV_Guest* g = AddGuest(QStringLiteral("A"), QStringLiteral("B"));
    g->FGuestData->SetField(QStringLiteral("GENDER"), QStringLiteral("male"));
    // The word male is not taken as a sex here; the guest ends up as sexNeutral.
    EXPECT_EQ(g->FGender, sexNeutral);
    g->FGuestData->SetField(QStringLiteral("INVITED"), QStringLiteral("1"));
    g->FGuestData->SetField(QStringLiteral("CONFIRMED"), QStringLiteral("1"));
    EXPECT_TRUE(g->Invited());
    EXPECT_EQ(g->GetGuestState(), csConfirmed);
    EXPECT_EQ(g->GetStateIndex(), 3);
    // Printing turns CheckTicket() to false and moves the index from 3 to 11, so the index depends
    // on the ticket as well as on the guest's state.
    Event.Ticketing()->TicketPrinted(g);
    EXPECT_FALSE(g->CheckTicket());
    EXPECT_EQ(g->GetStateIndex(), 11);
    g->FGuestData->SetField(QStringLiteral("INVITED"), QStringLiteral("true"));
    EXPECT_FALSE(g->Invited()); // no number above 0
}

TEST_F(EventModel, LinkFieldsBuildRelationsAndScoresFeedFieldValues) {
    TQV_Guest* a = AddGuest(QStringLiteral("A"), QStringLiteral("X"));
    TQV_Guest* g1 = AddGuest(QStringLiteral("G1"), QStringLiteral("X"));
    TQV_Guest* g2 = AddGuest(QStringLiteral("G2"), QStringLiteral("X"));
    // The first entry names a guest the event does not have, yet it uses up its position: the next
    // two become LINK1 and LINK2, not LINK0 and LINK1. An entry without a suffix gets preference
    // 5, and H3 gives -3.
    a->FGuestData->SetField(QStringLiteral("GUESTLINKS"),
                            QUuid::createUuid().toString() + QStringLiteral("|") + g1->EKey() +
                                QStringLiteral("|") + g2->EKey() + QStringLiteral(":H3"));
    TGuestRelationList* rel = Event.GuestRelationList();
    ASSERT_NE(rel->GetRelation(a->EGUID(), g1->EGUID()), nullptr);
    EXPECT_EQ(rel->GetRelation(a->EGUID(), g1->EGUID())->reltype, QStringLiteral("LINK1"));
    EXPECT_EQ(rel->GetRelation(a->EGUID(), g1->EGUID())->relpref, 5);
    EXPECT_EQ(rel->GetRelation(a->EGUID(), g2->EGUID())->reltype, QStringLiteral("LINK2"));
    EXPECT_EQ(rel->GetRelation(a->EGUID(), g2->EGUID())->relpref, -3);

    std::unique_ptr<QList<TGuestRelation*>> list;
    EXPECT_TRUE(GetGuestRelations(a, list));
    EXPECT_EQ(list->size(), 2);
    EXPECT_EQ(list->first()->GetELinkedGuest() == g1 || list->first()->GetELinkedGuest() == g2,
              true);
    // The range is checked while the field is being set, so the error reaches whoever writes the
    // record.
    EXPECT_THROW(a->FGuestData->SetField(QStringLiteral("GUESTLINKS"), g1->EKey() + ":L9"),
                 ERangeError);

    // The escort link goes both ways and feeds the ESCORT_ field values.
    a->FGuestData->SetField(QStringLiteral("ESCORTLINK"), g1->EKey() + QStringLiteral(":L4"));
    EXPECT_EQ(rel->GetRelation(g1->EGUID(), a->EGUID())->reltype, QStringLiteral("ESCORT0"));
    EXPECT_EQ(a->Escort(), g1);
    // The part after the prefix is looked up in the escort's record, here FIRSTNAME of g1. The
    // prefix is found in lower case too.
    EXPECT_EQ(a->GetFieldValue(QStringLiteral("escort_FIRSTNAME")), QStringLiteral("G1"));
    EXPECT_EQ(a->GetFieldValue(QStringLiteral("GUESTID")), a->EKey());
    EXPECT_EQ(a->GetFieldValue(QStringLiteral("NAME2")), QStringLiteral("X, A"));
    EXPECT_EQ(a->GetFieldValue(QStringLiteral("TICKET_PRINTCOUNT")), QStringLiteral("0"));

    // Removing a guest removes both directions.
    rel->RemoveGuest(a->EGUID());
    EXPECT_EQ(rel->GetRelation(g1->EGUID(), a->EGUID()), nullptr);
    // All of g1's relations were with a, so nothing may be left for it.
    EXPECT_TRUE(rel->GetRelationsForGuest(g1->EGUID()).isEmpty());
}

TEST_F(EventModel, GroupFieldsAndGroupState) {
    TQV_Guest* a = AddGuest(QStringLiteral("A"), QStringLiteral("X"));
    TQV_Guest* b = AddGuest(QStringLiteral("B"), QStringLiteral("X"));
    TQV_Guest* c = AddGuest(QStringLiteral("C"), QStringLiteral("X"));
    const QUuid gid = QUuid::createUuid();
    // The first write finds no group with this id and brings it into being; the other two must
    // join that same group, which the count of 3 shows.
    for (TQV_Guest* g : {a, b, c})
        g->FGuestData->SetField(QStringLiteral("FK_guestgroup_ID"), GUIDToText36(gid));
    TQV_GuestGroup* group = Event.GetGroup(gid);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GuestCount(), 3);
    group->FGroupData->SetField(QStringLiteral("GROUPINFO"), QStringLiteral("family"));
    EXPECT_EQ(a->GetFieldValue(QStringLiteral("GROUP_GROUPINFO")), QStringLiteral("family"));
    a->SetGuestState(csConfirmed);
    b->SetGuestState(csConfirmed);
    c->SetGuestState(csCancelled);
    EXPECT_EQ(group->GetStateIndex(), 160);
    // Two confirmed guests and one cancelled guest share no state, so the group reports a mixed
    // one.
    EXPECT_EQ(group->GuestState(), csMixed);
    // A freed guest leaves its group.
    Event.GuestList()->RemoveGuest(c).reset();
    // RemoveGuest() handed the ownership back and reset() destroyed the guest, so c must not be
    // used from here on.
    EXPECT_EQ(group->GuestCount(), 2);
}

} // namespace
