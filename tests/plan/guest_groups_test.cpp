// Guest groups and the event's group list.

#include "common/test_support.h"
#include "eventdata/event.h"
#include "eventdata/guest_group_list.h"
#include "eventdata/guest_list.h"
#include "eventdata/role.h"
#include "foundation/drawing_helpers.h"
#include "foundation/errors.h"
#include "foundation/localization.h"
#include "plan/guest_group.h"
#include "plan_fakes.h"

#include <QBuffer>
#include <QJsonObject>
#include <QXmlStreamAttributes>

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::test;

namespace {

// Checks how groups get their ids, names, colours and roles, and how guests, lookups, XML and
// server objects work with them. Each test makes a GroupScope, an event with a root role, and
// works on groups through the event's group list, which takes a new group and returns the pointer
// the test goes on with. Guests join by GUID or by group id, and the group's state is brought up
// to date by a separate call. The group counter behind the colours and the language outlive a
// single test, so no test may rely on a fresh counter, and the language has to be put back.
struct GroupScope : EventScope {
    GroupScope() {
        // A root role, so that group roles join the tree.
        Services.Roles.RoleList()->AddRole(0, QStringLiteral("all"), false, {});
    }
    TGuestGroupList* Groups() { return Event.GroupList(); }
    TQV_GuestGroup* NewGroup() { return Groups()->AddGroup(TQV_GuestGroup::CreateEmpty(&Event)); }
};

// The buffer has to be open for writing before the group is written, as a closed device takes no
// data.
QByteArray GroupXml(const TQV_GuestGroup& group) {
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    group.WriteXML(buf);
    return buf.data();
}

} // namespace

TEST(GuestGroups, HuesFollowTheProcessCounter) {
    // The hue moves on by 75 degrees with each group and wraps at 360: 5 * 75 = 375 gives 15. At
    // that step it comes round to the same hue after 24 groups (24 * 75 = 5 * 360).
    EXPECT_EQ(GroupHue(1), 75);
    EXPECT_EQ(GroupHue(5), 15);
    EXPECT_EQ(GroupHue(0), 0);

    GroupScope s;
    TQV_GuestGroup* a = s.NewGroup();
    // Other tests in the process may have moved the counter, so its value is read after the first
    // group and the second group is checked against the next number, not against a fixed one.
    const qint64 n = GroupsMade();
    TQV_GuestGroup* b = s.NewGroup();
    EXPECT_EQ(GroupsMade(), n + 1);
    EXPECT_EQ(b->GroupColor(), HSVToColor(GroupHue(n + 1), 0.1, 0.95));
    // Both colours share hue and brightness; the entry colour has less than half the saturation
    // (0.045 against 0.1) and is therefore paler.
    EXPECT_EQ(b->GroupEntryColor(), HSVToColor(GroupHue(n + 1), 0.045, 0.95));
    EXPECT_NE(a->GroupColor(), b->GroupColor());
}

TEST(GuestGroups, FirstNewGroupOfAnEmptyEventIsGroup1) {
    GroupScope s;
    // The mask depends on the language, so the expected names are built from it instead of being
    // written out.
    const QString mask = LocalizeString(QStringLiteral("DEFAULT_DESCRIPTIONS"),
                                        QStringLiteral("NEW_GROUP_NAME"), QStringLiteral("<Group %d>"));
    TQV_GuestGroup* first = s.NewGroup();
    EXPECT_EQ(first->EGroupID(), QStringLiteral("group1"));
    // QString(mask) makes a copy, because replace changes the string it is called on.
    EXPECT_EQ(first->GroupName(), QString(mask).replace(QStringLiteral("%d"), QStringLiteral("1")));
    EXPECT_EQ(first->GetField(QStringLiteral("GROUPNAME")), first->GroupName());
    // An id that a group holds already is skipped.
    s.Groups()->AddGroup(TQV_GuestGroup::CreateGroupID(&s.Event, QUuid::createUuid(),
                                                       QStringLiteral("group2")));
    // The next id in turn, group2, is taken by the group added above, so the numbering goes on to
    // 3.
    EXPECT_EQ(s.NewGroup()->EGroupID(), QStringLiteral("group3"));
    // Every group has its own role, a member of the root role.
    ASSERT_NE(first->GroupRole(), nullptr);
    // The group's role gets an id from the range for roles made at run time, and role 0, which
    // GroupScope added, must list it among its sub-roles.
    EXPECT_GE(first->GroupRole()->RoleId(), FirstRuntimeRoleID);
    EXPECT_TRUE(HugeSetContains(s.Services.Roles.RoleList()->FindRoleByID(0)->FSubRoles,
                                first->GroupRole()->RoleId()));
}

// Groups of other ids (read from a file) are counted all the same: with four of them the next
// is the fifth, in either language, and a name one of them has is passed over.
TEST(GuestGroups, ANewGroupIsNumberedAfterTheGroupsThereAre) {
    for (const char* language : {"EN", "DE"}) {
        SCOPED_TRACE(language);
        // The language is set before the scope is made, so that the groups' names and the expected
        // mask are in the same language.
        SetLanguage(QString::fromLatin1(language));
        GroupScope s;
        const QString mask = LocalizeString(QStringLiteral("DEFAULT_DESCRIPTIONS"),
                                            QStringLiteral("NEW_GROUP_NAME"), QStringLiteral("<Group %d>"));
        for (const char* id : {"fb", "ns", "kol", "nach"})
            s.Groups()->AddGroup(TQV_GuestGroup::CreateGroupID(&s.Event, QUuid::createUuid(), QString::fromLatin1(id)));
        EXPECT_EQ(s.NewGroup()->GroupName(), QString(mask).replace(QStringLiteral("%d"), QStringLiteral("5")));
        // Five groups exist by now, so this one would be the sixth. Renamed to number 7, it takes
        // the name that the following group would get.
        TQV_GuestGroup* named = s.NewGroup();
        named->SetGroupName(QString(mask).replace(QStringLiteral("%d"), QStringLiteral("7")));
        // Makes sure the lookup by name knows the new name, since the next check depends on that
        // name being taken.
        ASSERT_NE(s.Groups()->FindGroupByName(QString(mask).replace(QStringLiteral("%d"), QStringLiteral("7"))), nullptr);
        // Six groups exist, so 7 would be next; that name is taken, and 8 is used.
        EXPECT_EQ(s.NewGroup()->GroupName(), QString(mask).replace(QStringLiteral("%d"), QStringLiteral("8")));
    }
    // The language stays set after the test, so it is put back for the tests that follow.
    SetLanguage(QStringLiteral("EN"));
}

TEST(GuestGroups, StateIndexCombinesTheMembers) {
    GroupScope s;
    TQV_GuestGroup* group = s.NewGroup();
    // A group without members has index 0 and counts as mixed.
    EXPECT_EQ(group->GetStateIndex(), 0);
    EXPECT_EQ(group->GuestState(), csMixed);

    const TGuestState states[] = {csConfirmed, csConfirmed, csCancelled};
    for (TGuestState state : states) {
        TQV_Guest* g = s.AddGuest(QStringLiteral("m"));
        // All members are set to not invited, so that only their answers can make a difference to
        // the index.
        g->SetInvited(false);
        g->SetGuestState(state);
        g->SetGroupByGUID(group->EGUID());
    }
    // The index is read only after this call, which works it out from the members that have joined
    // since.
    group->UpdateGroupState();
    EXPECT_EQ(group->GetStateIndex(), 160); // all answered: 32 + 128
    // Everybody has answered, but with two confirmations and one cancellation no single state fits
    // the group.
    EXPECT_EQ(group->GuestState(), csMixed);

    // This guest is given no answer, which turns "all answered" into "some answered": the index
    // goes from 160 to 80.
    TQV_Guest* open = s.AddGuest(QStringLiteral("open"));
    open->SetInvited(false);
    open->SetGroupByGUID(group->EGUID());
    group->UpdateGroupState();
    EXPECT_EQ(group->GetStateIndex(), 80); // some answered: 16 + 64
}

// The server's copy of a group writes its id into the group's data (another program moved the
// group to a free id): the group is found under its new id, and a guest given that id joins it.
TEST(GuestGroups, AGroupWhoseIdTheServerChangedIsFoundUnderItsNewId) {
    GroupScope s;
    TQV_Guest* g = s.AddGuest(QStringLiteral("g"));
    // No group has this id yet, so the call makes one and puts the guest into it.
    TQV_GuestGroup* a = s.Groups()->AddGuestToGroup(QStringLiteral("group3"), g);
    ASSERT_NE(a, nullptr);
    const qint32 groups = s.Groups()->Count();
    // Changing the id must also move the entry that the lookup uses: the new id finds the group,
    // and the old one finds nothing.
    a->SetEGroupID(QStringLiteral("group4"));
    EXPECT_EQ(s.Groups()->GetGroupByGroupID(QStringLiteral("group4")), a);
    EXPECT_EQ(s.Groups()->GetGroupByGroupID(QStringLiteral("group3")), nullptr);
    TQV_Guest* h = s.AddGuest(QStringLiteral("h"));
    h->SetGroupByGroupID(QStringLiteral("group4"));
    EXPECT_EQ(h->Group(), a);
    // An unchanged count shows that h joined the existing group and that no second group was made
    // for the new id.
    EXPECT_EQ(s.Groups()->Count(), groups);
}

TEST(GuestGroups, MovesBetweenGroupsById) {
    GroupScope s;
    TQV_Guest* g = s.AddGuest(QStringLiteral("g"));
    TQV_GuestGroup* a = s.Groups()->AddGuestToGroup(QStringLiteral(" team "), g);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->EGroupID(), QStringLiteral(" team ")); // blanks count
    EXPECT_EQ(s.Groups()->GetGroupByGroupID(QStringLiteral(" team ")), a);
    // The id without its blanks is a different one, and asking for an unknown id returns null.
    EXPECT_EQ(s.Groups()->GetGroupByGroupID(QStringLiteral("team")), nullptr);
    EXPECT_EQ(g->Group(), a);

    // A guest is in one group at a time: joining the second group takes it out of the first, whose
    // count falls to 0.
    TQV_GuestGroup* b = s.Groups()->AddGuestToGroup(QStringLiteral("other"), g);
    EXPECT_EQ(g->Group(), b);
    EXPECT_EQ(a->GuestCount(), 0);
    EXPECT_EQ(b->GuestCount(), 1);

    // An id made of blanks only names no group: the guest leaves the group it was in and the
    // result is null. A null GUID gives null as well.
    EXPECT_EQ(s.Groups()->AddGuestToGroup(QStringLiteral("   "), g), nullptr);
    EXPECT_EQ(g->Group(), nullptr);
    EXPECT_EQ(b->GuestCount(), 0);
    EXPECT_EQ(s.Groups()->AddGuestToGroup(QUuid(), g), nullptr);
}

TEST(GuestGroups, ListOrderLookupsAndClear) {
    GroupScope s;
    for (int i = 0; i < 5; ++i)
        s.NewGroup();
    TGuestGroupList* groups = s.Groups();
    ASSERT_EQ(groups->Count(), 5);
    // Five different pointers in the set prove that each index leads to a group of its own.
    QSet<TQV_GuestGroup*> seen;
    for (qint32 i = 0; i < groups->Count(); ++i)
        seen.insert(groups->GetGroup(i));
    EXPECT_EQ(seen.size(), 5);
    EXPECT_THROW(groups->GetGroup(5), ERangeError);
    EXPECT_THROW(groups->GetGroup(-1), ERangeError);

    TQV_GuestGroup* third = groups->GroupsInOrder().at(2);
    // The name is looked up in capitals, so letter case must not matter. Index() has to agree with
    // the place in the ordered list.
    EXPECT_EQ(groups->FindGroupByName(third->GroupName().toUpper()), third);
    EXPECT_EQ(third->Index(), 2);

    // After the first group is removed the others must close up: the four that remain answer to
    // the indexes 0 to 3 without a gap.
    groups->RemoveGroup(groups->GroupsInOrder().at(0));
    EXPECT_EQ(groups->Count(), 4);
    for (qint32 i = 0; i < groups->Count(); ++i)
        EXPECT_NE(groups->GetGroup(i), nullptr);

    groups->Clear();
    EXPECT_EQ(groups->Count(), 0);
    EXPECT_THROW(groups->GetGroup(0), ERangeError);
    // Clear starts the positions again at 0, so the next group is found at the first index, which
    // threw just before.
    TQV_GuestGroup* again = s.NewGroup();
    EXPECT_EQ(again->Index(), 0);
    EXPECT_EQ(groups->GetGroup(0), again);
}

TEST(GuestGroups, ServerColoursAreUnsignedAndChecked) {
    GroupScope s;
    TQV_GuestGroup* group = s.NewGroup();
    // A colour with the top bit set once made the event unsaveable.
    group->SetGroupColors(QStringLiteral("FF00FF00"), QStringLiteral("#80FFFFFF"));
    // Read as a signed 32-bit number this value would be negative, so the colours are compared as
    // unsigned numbers.
    EXPECT_EQ(group->GroupColor(), 0xFF00FF00u);
    EXPECT_EQ(group->GroupEntryColor(), 0x80FFFFFFu);
    const QByteArray xml = GroupXml(*group);
    // Both colours are written with the number sign, although only the second was given with one.
    EXPECT_TRUE(xml.contains("groupcolor=\"#FF00FF00\" groupentrycolor=\"#80FFFFFF\" >"));

    // A word, nine digits, a minus sign and a number sign without digits are all refused. Cut to
    // 32 bits, 1FF00FF00 would pass for the valid FF00FF00.
    for (const char* bad : {"red", "1FF00FF00", "-1", "#"}) {
        // Each text is tried as the group colour and then as the entry colour, since both
        // arguments have to be checked.
        EXPECT_THROW(group->SetGroupColors(QString::fromLatin1(bad), QString()), EConvertError)
            << bad;
        EXPECT_THROW(group->SetGroupColors(QString(), QString::fromLatin1(bad)), EConvertError)
            << bad;
    }
    // The refused calls must leave the group as it was: both colours are still those set at the
    // start.
    EXPECT_EQ(group->GroupColor(), 0xFF00FF00u);
    EXPECT_EQ(group->GroupEntryColor(), 0x80FFFFFFu);
}

TEST(GuestGroups, WritesItsElementEscaped) {
    GroupScope s;
    auto made = TQV_GuestGroup::CreateGroupID(&s.Event, QUuid::createUuid(),
                                              QStringLiteral("a&b<\"c\""));
    // Ownership moves to the list here, so the test goes on with the returned pointer.
    TQV_GuestGroup* group = s.Groups()->AddGroup(std::move(made));
    // Both values begin with zeros, which must come back in the text: a colour is written with all
    // eight digits.
    group->SetGroupColors(QStringLiteral("00F0E0D0"), QStringLiteral("00010203"));
    const QByteArray xml = GroupXml(*group);
    // The head is compared byte for byte, including the blank before the closing bracket and the
    // line ends. GUID and role id are taken from the group, because the test does not choose them;
    // the image index -1 stands for no image.
    const QByteArray head = "<guest-group guid=\"" +
                            group->EGUID().toString(QUuid::WithoutBraces).toLatin1() +
                            "\" groupid=\"a&amp;b&lt;&quot;c&quot;\" imageindex=\"-1\" role-id=\"" +
                            QByteArray::number(group->GroupRole()->RoleId()) +
                            "\" groupcolor=\"#00F0E0D0\" groupentrycolor=\"#00010203\" >\n"
                            "<guestgroup-data>\n";
    EXPECT_TRUE(xml.startsWith(head)) << xml.constData();
    EXPECT_TRUE(xml.endsWith("</guestgroup-data>\n</guest-group>\n")) << xml.constData();
    // The id appears a second time inside the group's data and has to be escaped there too.
    EXPECT_TRUE(xml.contains("<GROUPID>a&amp;b&lt;")) << xml.constData();
}

TEST(GuestGroups, ElementRoleIdBindsOrMakesANewRole) {
    GroupScope s;
    TQV_RoleList* roles = s.Services.Roles.RoleList();
    // This role belongs to no group yet, so the first element that names it gets this very role,
    // which thereby becomes a group role.
    TQV_Role* free = roles->AddRole(300, QStringLiteral("saved group role"), false, {});
    QXmlStreamAttributes attribs;
    attribs.append(QStringLiteral("guid"), QUuid::createUuid().toString(QUuid::WithoutBraces));
    attribs.append(QStringLiteral("role-id"), QStringLiteral("300"));
    TQV_GuestGroup* a = s.Groups()->AddGroup(TQV_GuestGroup::CreateFromXML(&s.Event, attribs));
    EXPECT_EQ(a->GroupRole(), free);
    EXPECT_EQ(free->GuestGroup(), a);
    EXPECT_EQ(free->RoleKind(), rtGuestGroupRole);
    // A second group naming the same role gets a role of its own.
    QXmlStreamAttributes again;
    again.append(QStringLiteral("role-id"), QStringLiteral("300"));
    // This element has no GUID and names a role that is already bound. The group still gets a GUID
    // and a role of its own, and role 300 stays with the first group.
    TQV_GuestGroup* b = s.Groups()->AddGroup(TQV_GuestGroup::CreateFromXML(&s.Event, again));
    ASSERT_NE(b->GroupRole(), nullptr);
    EXPECT_NE(b->GroupRole(), free);
    EXPECT_FALSE(b->EGUID().isNull());
    // Removing a group removes its role.
    const int bid = b->GroupRole()->RoleId();
    // The role goes away together with the group, which is why its id is saved before this call.
    s.Groups()->RemoveGroup(b);
    EXPECT_EQ(roles->FindRoleByID(bid), nullptr);
}

TEST(GuestGroups, PopulateNumbersNewMembersAfterTheExisting) {
    GroupScope s;
    TQV_GuestGroup* group = s.NewGroup();
    group->SetGroupName(QStringLiteral("Miller"));
    for (int i = 0; i < 3; ++i)
        s.AddGuest(QStringLiteral("x"))->SetGroupByGUID(group->EGUID());
    // Two men and a woman are added behind the three members already there, so they stand at the
    // indexes 3 to 5 and carry the numbers 4 to 6 in their first names.
    group->populateGroup(2, 1, 0);
    ASSERT_EQ(group->GuestCount(), 6);
    const QString mask = LocalizeString(QStringLiteral("DEFAULT_DESCRIPTIONS"),
                                        QStringLiteral("NEW_GROUPGUEST_FIRSTNAME_MASK"),
                                        QStringLiteral("GUEST %d"));
    const char* genders[] = {"MALE", "MALE", "FEMALE"};
    for (int i = 0; i < 3; ++i) {
        const TQV_Guest* g = group->GetGuest(3 + i);
        // New members take the group's name as their surname.
        EXPECT_EQ(g->FGuestData->GetField(QStringLiteral("SURNAME")), QStringLiteral("Miller"));
        EXPECT_EQ(g->FGuestData->GetField(QStringLiteral("FIRSTNAME")),
                  QString(mask).replace(QStringLiteral("%d"), QString::number(4 + i)));
        EXPECT_EQ(g->FGuestData->GetField(QStringLiteral("GENDER")), QString::fromLatin1(genders[i]));
    }
}

TEST(GuestGroups, ServerObjectsBecomeGroups) {
    GroupScope s;
    TGuestGroupList* groups = s.Groups();
    const QUuid guid = QUuid::createUuid();
    QJsonObject json{{QStringLiteral("Guestgroup_ID"), guid.toString(QUuid::WithoutBraces)},
                     {QStringLiteral("Groupid"), QStringLiteral("band")},
                     {QStringLiteral("Groupcolor"), QStringLiteral("FF00FF00")},
                     {QStringLiteral("Groupentrycolor"), QStringLiteral("FFFFFFFF")},
                     {QStringLiteral("__metadata"),
                      QJsonObject{{QStringLiteral("id"), QStringLiteral("http://h/svc/Guestgroups(x)")}}}};
    // The new object comes back through this reference as a general server object, so the test has
    // to cast it to a group before using it.
    IQV_RESTObject* obj = nullptr;
    groups->CreateObjectFromJSON(json, obj);
    auto* group = dynamic_cast<TQV_GuestGroup*>(obj);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->EGUID(), guid);
    EXPECT_EQ(group->EGroupID(), QStringLiteral("band"));
    EXPECT_EQ(group->GroupColor(), 0xFF00FF00u);
    // Of the id in the metadata only the last part, behind the address of the service, is kept as
    // the group's own URI.
    EXPECT_EQ(group->GetRESTURI(), QStringLiteral("Guestgroups(x)"));
    EXPECT_TRUE(GroupXml(*group).contains("groupentrycolor=\"#FFFFFFFF\""));
    std::unique_ptr<TGenericDataSet> db;
    group->GetDBData(db);
    // The record for the server holds the colour without the number sign, unlike the XML. The GUID
    // is asked for with a small first letter, so field names are found in any letter case.
    EXPECT_EQ(db->GetField(QStringLiteral("Groupcolor")), QStringLiteral("FF00FF00"));
    EXPECT_EQ(db->GetField(QStringLiteral("guestgroup_ID")), guid.toString(QUuid::WithoutBraces));
    // The group was added to the list by the call itself, without a separate AddGroup.
    EXPECT_EQ(groups->GetEntryList(), QList<IQV_RESTObject*>{group});

    // A colour that is no number is refused and adds no group.
    json[QStringLiteral("Guestgroup_ID")] = QUuid::createUuid().toString(QUuid::WithoutBraces);
    json[QStringLiteral("Groupcolor")] = QStringLiteral("green");
    // A fresh GUID makes this a new object and not the group already there. When its colour is
    // refused, the reference stays null and the count stays 1, so no half-made group is left in
    // the list.
    IQV_RESTObject* bad = nullptr;
    EXPECT_THROW(groups->CreateObjectFromJSON(json, bad), EConvertError);
    EXPECT_EQ(bad, nullptr);
    EXPECT_EQ(groups->Count(), 1);

    // The server client detaches and frees.
    groups->Delete(static_cast<IQV_RESTObject*>(group));
    EXPECT_EQ(groups->Count(), 0);
    // Delete took the group off the list without freeing it, so the caller has to do that.
    delete group;
}

TEST(GuestGroups, RecordListsMembersAndLosesVanishedImages) {
    GroupScope s;
    TQV_GuestGroup* group = s.NewGroup();
    // A group without members gives an empty text, with no separator in it.
    EXPECT_EQ(group->GetField(QStringLiteral("MEMBERS")), QString());
    TQV_Guest* a = s.AddGuest(QStringLiteral("a"));
    TQV_Guest* b = s.AddGuest(QStringLiteral("b"));
    a->SetGroupByGUID(group->EGUID());
    b->SetGroupByGUID(group->EGUID());
    // Members are listed by their keys in the order in which they joined, with a bar between them.
    EXPECT_EQ(group->GetField(QStringLiteral("MEMBERS")), a->EKey() + QLatin1Char('|') + b->EKey());

    // An image the catalogue no longer has is taken away.
    group->SetImage(QUuid::createUuid());
    EXPECT_FALSE(group->GetField(QStringLiteral("IMAGE")).isEmpty());
    // The made-up GUID is accepted at first and shows up in the record. This call compares the
    // images with the catalogue and clears both the index and the IMAGE field.
    s.Groups()->UpdateGroupImages();
    EXPECT_EQ(group->GetImageIndex(), -1);
    EXPECT_TRUE(group->GetField(QStringLiteral("IMAGE")).isEmpty());
}
