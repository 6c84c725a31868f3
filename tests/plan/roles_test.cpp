// Roles, the role configuration, role files and role pictures.

#include "common/test_support.h"
#include "eventdata/event.h"
#include "eventdata/guest_group_list.h"
#include "eventdata/role.h"
#include "eventdata/role_image.h"
#include "eventdata/room_list.h"
#include "foundation/errors.h"
#include "foundation/graphics_resources.h"
#include "foundation/localization.h"
#include "plan/guest_group.h"
#include "plan/role_drag_objects.h"
#include "plan/role_images.h"
#include "plan/room_group.h"
#include "plan/seat.h"
#include "plan_fakes.h"
#include "server/guid_text.h"
#include "eventdata/guid_field_text.h"

#include <QBuffer>
#include <QJsonObject>
#include <QDir>
#include <QPainter>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::test;

namespace {

// An event whose role tree is 0 > 10 > 20, with the shipped configuration folder.
struct RoleScope : EventScope {
    // Builds the tree with direct calls on the roles. AddMemberRole fills the member lists, and
    // ResolveRoleConfig then derives the parent and compatible sets from them, so it has to run
    // last.
    RoleScope() {
        // Points the program folder at the source tree, where the shipped role file and pictures
        // are found.
        qputenv("QUORVEL_PROGRAM_DIR", SourceDir().toUtf8());
        InitGraphicsResources();
        Root = Roles()->AddRole(0, QStringLiteral("all"), false, {});
        R10 = Roles()->AddRole(10, QStringLiteral("ten"), false, {});
        R20 = Roles()->AddRole(20, QStringLiteral("twenty"), false, {});
        Root->AddMemberRole(10);
        R10->AddMemberRole(20);
        Config().ResolveRoleConfig();
    }
    // Takes the variable away again, including the value a test has put in its place, so later
    // tests don't inherit it.
    ~RoleScope() { qunsetenv("QUORVEL_PROGRAM_DIR"); }
    TRoleConfig& Config() { return Services.Roles; }
    TQV_RoleList* Roles() { return Services.Roles.RoleList(); }
    // Borrowed from the role list. After RemoveRole a test goes on with the id and leaves the
    // pointer alone.
    TQV_Role* Root;
    TQV_Role* R10;
    TQV_Role* R20;
};

// Writes just the roles, not the images, into memory, so that two configurations can be compared
// byte by byte.
QByteArray RoleSectionOf(const TRoleConfig& config) {
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    config.RoleList()->WriteXML(buf);
    return buf.data();
}

// Lists the roles as id and name in list order, for instance "10:ten", so one comparison shows a
// lost, added or renamed role.
QStringList RoleNames(const TRoleConfig& config) {
    QStringList names;
    for (int i = 0; i < config.RoleList()->GetCount(); ++i)
        names << QString::number(config.RoleList()->GetRole(i)->RoleId()) + QLatin1Char(':') +
                     config.RoleList()->GetRole(i)->FRoleName;
    return names;
}

} // namespace

// A guest whose role is the asked one scores 200, a guest whose role lies below it scores 100, and
// role 0 scores nothing. The member has role 0 itself and gets its 100 through its group, whose
// role is moved below role 10 first.
TEST(Roles, ScoreAndCompatibilityFollowTheTree) {
    RoleScope s;
    TQV_Guest* g10 = s.AddGuest(QStringLiteral("ten"), 10);
    TQV_Guest* g20 = s.AddGuest(QStringLiteral("twenty"), 20);
    TQV_Guest* g0 = s.AddGuest(QStringLiteral("none"), 0);
    TQV_Guest* member = s.AddGuest(QStringLiteral("member"), 0);
    // Adding a group also creates a role for it, which starts out as a member of the root.
    TQV_GuestGroup* group = s.Event.GroupList()->AddGroup(TQV_GuestGroup::CreateEmpty(&s.Event));
    member->SetGroupByGUID(group->EGUID());
    // The group's role moves below role 10.
    const int grole = group->GroupRole()->RoleId();
    s.Root->RemoveMemberRole(grole);
    s.R10->AddMemberRole(grole);
    // The moves above change just the member lists. Without this call the scores would still rest
    // on the old parent and compatible sets.
    s.Config().ResolveRoleConfig();

    const struct {
        TQV_Guest* guest;
        int score;
        bool compatible;
    } cases[] = {{g10, 200, true}, {g20, 100, true}, {member, 100, true}, {g0, 0, false}};
    for (const auto& c : cases) {
        // Names the guest in a failure message, since the cases share the same two checks.
        SCOPED_TRACE(c.guest->FGuestData->GetField(QStringLiteral("FIRSTNAME")).toStdString());
        EXPECT_EQ(s.R10->CalculateRoleScore(c.guest), c.score);
        EXPECT_EQ(s.R10->IsCompatible(c.guest), c.compatible);
    }
    // Compatibility runs down the tree and not up: role 20 doesn't accept a guest of its parent
    // role 10.
    EXPECT_FALSE(s.R20->IsCompatible(g10));
    EXPECT_FALSE(s.R10->CanAddRole(0)); // a parent
    EXPECT_FALSE(s.R10->CanAddRole(20)); // a member already
    // The group's role is neither above role 20 nor a member of it. Both now hang side by side
    // below role 10, so it may be added.
    EXPECT_TRUE(s.R20->CanAddRole(grole));

    s.Config().RemoveRole(s.R20);
    // Looked up by number, as the removal must also clear the id from its parent's member set.
    EXPECT_FALSE(HugeSetContains(s.R10->FSubRoles, 20));
    EXPECT_EQ(s.Roles()->FindRoleByID(20), nullptr);
}

// Freeing an event's groups together leaves the role configuration as freeing them one by one
// does: their roles are gone from every member list (root, and a role a group role was moved
// below), from the parent and compatible sets, and the member lists as written are the ones
// before the groups came.
TEST(Roles, FreeingAllGroupsTakesTheirRolesOutEverywhere) {
    RoleScope s;
    // Taken before the first group exists and compared at the end, which would reveal leftover ids
    // in the written member lists.
    const QByteArray before = RoleSectionOf(s.Config());
    const int rolesBefore = s.Roles()->GetCount();
    std::vector<int> ids;
    for (int i = 0; i < 3; ++i)
        ids.push_back(s.Event.GroupList()->AddGroup(TQV_GuestGroup::CreateEmpty(&s.Event))
                          ->GroupRole()->RoleId());
    // Just the middle of the three roles is moved, so the groups cover both places a group role
    // can hang: below the root and below another role.
    s.Root->RemoveMemberRole(ids[1]);
    s.R10->AddMemberRole(ids[1]);
    s.Config().ResolveRoleConfig();
    // Makes sure the move really reached both directions, down from role 10 and up from the
    // group's role. Otherwise their absence later would prove nothing.
    ASSERT_TRUE(HugeSetContains(s.R10->FCompatRoles, ids[1]));
    ASSERT_TRUE(HugeSetContains(s.Roles()->FindRoleByID(ids[1])->FParentRoles, 10));

    s.Event.GroupList()->Clear();

    EXPECT_EQ(s.Roles()->GetCount(), rolesBefore);
    for (int id : ids) {
        SCOPED_TRACE(id);
        EXPECT_EQ(s.Roles()->FindRoleByID(id), nullptr);
        for (TQV_Role* role : {s.Root, s.R10, s.R20}) {
            EXPECT_FALSE(HugeSetContains(role->FSubRoles, id));
            EXPECT_FALSE(HugeSetContains(role->FCompatRoles, id));
        }
    }
    // The links between the remaining roles must survive the clearing: 0 still reaches 20 through
    // 10, and 20 still knows 0 as a parent.
    EXPECT_TRUE(HugeSetContains(s.Root->FCompatRoles, 20));
    EXPECT_TRUE(HugeSetContains(s.R20->FParentRoles, 0));
    EXPECT_EQ(RoleSectionOf(s.Config()), before);
}

TEST(Roles, NewRolesTakeIdsFrom256AndFreeNames) {
    RoleScope s;
    // Without a parent argument the new role goes below the root, and with one below the given
    // role.
    TQV_Role* a = s.Config().AddNewRole();
    TQV_Role* b = s.Config().AddNewRole(s.R10);
    EXPECT_EQ(a->RoleId(), 256);
    EXPECT_EQ(b->RoleId(), 257);
    // The expected names are read from the same text table the roles use, so the test holds in
    // whichever language is set.
    const QString first = LocalizeString(QStringLiteral("DEFAULT_DESCRIPTIONS"),
                                         QStringLiteral("NEW_ROLE"), QStringLiteral("NEW_ROLE %d"));
    const QString mask = LocalizeString(QStringLiteral("DEFAULT_DESCRIPTIONS"),
                                        QStringLiteral("NEW_ROLE_MASK"), QStringLiteral("NEW_ROLE %d"));
    EXPECT_EQ(a->FRoleName, first);
    // The plain name is taken by the first role, so the second gets the numbered pattern, with
    // counting starting at 1.
    EXPECT_EQ(b->FRoleName, QString(mask).replace(QStringLiteral("%d"), QStringLiteral("1")));
    EXPECT_TRUE(HugeSetContains(s.Root->FCompatRoles, 256));
    EXPECT_TRUE(HugeSetContains(s.R10->FCompatRoles, 257));
    // Parent sets hold ancestors of every depth: 257 hangs below 10, and 10 below 0.
    EXPECT_TRUE(HugeSetContains(b->FParentRoles, 0));
}

TEST(Roles, RecordChangesRenameAndRegroup) {
    RoleScope s;
    // A name held by another role changes neither the role nor its record.
    s.R20->SetRoleName(QStringLiteral("ten")); // taken: refused
    EXPECT_EQ(s.R20->FRoleName, QStringLiteral("twenty"));
    EXPECT_EQ(s.R20->GetRoleName(), QStringLiteral("twenty"));
    s.R20->SetRoleName(QStringLiteral("Twenty & more"));
    EXPECT_EQ(s.Roles()->FindRoleByName(QStringLiteral("Twenty & more")), s.R20);
    // The old name must no longer lead to the role after the rename.
    EXPECT_EQ(s.Roles()->FindRoleByName(QStringLiteral("twenty")), nullptr);

    // Members through the record: written back in order, bad numbers dropped.
    s.R10->RoleData()->SetField(QStringLiteral("MEMBER_ROLES"), QStringLiteral("20|x|5000|10|3"));
    // From "20|x|5000|10|3" the x is no number, 5000 is out of range and 10 is the role itself.
    // That leaves 3 and 20, written in rising order. Role 3 doesn't exist, but its number is kept.
    EXPECT_EQ(s.R10->RoleData()->GetField(QStringLiteral("MEMBER_ROLES")), QStringLiteral("3|20"));
    // Writing the field replaces the whole member list, so 10 drops out of the root's reach and 20
    // hangs directly below it. No ResolveRoleConfig is needed here: a write to the record brings
    // the derived sets up to date itself.
    s.Root->RoleData()->SetField(QStringLiteral("MEMBER_ROLES"), QStringLiteral("20"));
    EXPECT_TRUE(HugeSetContains(s.R20->FParentRoles, 0));
    EXPECT_FALSE(HugeSetContains(s.R20->FParentRoles, 10));
    EXPECT_FALSE(HugeSetContains(s.Root->FCompatRoles, 10));
}

TEST(Roles, MemberCyclesEndTheWalks) {
    RoleScope s;
    // Closes a ring of two roles, and role 30 below even contains itself. A walk that didn't
    // remember the roles it had visited would not come back from the next ResolveRoleConfig.
    s.R20->AddMemberRole(10); // 10 > 20 > 10
    TQV_Role* r30 = s.Roles()->AddRole(30, QStringLiteral("thirty"), false, {});
    r30->AddMemberRole(30);
    s.R20->AddMemberRole(30);
    s.Config().ResolveRoleConfig();
    EXPECT_TRUE(HugeSetContains(s.R10->FCompatRoles, 20));
    EXPECT_TRUE(HugeSetContains(s.R10->FCompatRoles, 30));
    // In the ring each of the two roles is both above and below the other.
    EXPECT_TRUE(HugeSetContains(s.R20->FParentRoles, 10));
    EXPECT_FALSE(s.R10->CanAddRole(20));
    s.Config().Cleanup();
    // Cleanup must end as well and drop nothing: 0, 10, 20 and 30 remain.
    EXPECT_EQ(s.Roles()->GetCount(), 4);
}

TEST(Roles, ShippedRoleFileGivesTranslatedTreeAndPictures) {
    RoleScope s;
    // Set first, because the names the role file yields depend on the language.
    SetLanguage(QStringLiteral("EN"));
    TRoleConfig& config = s.Config();
    QString error;
    ASSERT_TRUE(config.ResetRoleAndImageConfig(&error)) << error.toStdString();
    TQV_RoleList* roles = config.RoleList();
    ASSERT_NE(roles->FindRoleByID(0), nullptr);
    TQV_Role* honour = roles->FindRoleByID(10);
    ASSERT_NE(honour, nullptr);
    EXPECT_EQ(honour->FRoleName, QStringLiteral("Guests of honour"));
    EXPECT_EQ(honour->RoleKind(), rtSystemRole);
    // An index of 0 or more means the picture was loaded. An image without a file has -1.
    EXPECT_GE(honour->GetImageIndex(), 0);
    EXPECT_TRUE(HugeSetContains(roles->FindRoleByID(20)->FCompatRoles, 21));
    // The default pictures are static members, which the reset has to fill too.
    EXPECT_GE(TQV_RoleList::DefaultRoleImageIndex, 0);
    EXPECT_GE(TQV_RoleList::DefaultGroupRoleImageIndex, 0);

    TQV_RoleImageList* images = config.RoleImageList();
    ASSERT_GT(images->GetCount(), 10);
    for (int i = 0; i < images->GetCount(); ++i) {
        SCOPED_TRACE(images->GetImage(i)->ImageName().toStdString());
        EXPECT_GE(images->GetImage(i)->ImageIndex(), 0);
    }
    TQV_RoleImage* personB = config.GetRoleImageByName(QStringLiteral("personB"));
    ASSERT_NE(personB, nullptr);
    EXPECT_TRUE(personB->IsGuestImage());
    // Built-in pictures have GUIDs derived from their number, so the default group picture can be
    // found without knowing its name.
    TQV_RoleImage* group = images->GetImageByGUID(RoleImageIDToGUID(DefaultGroupRoleImageID));
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->IsGroupImage());
    EXPECT_FALSE(group->IsGuestImage());
    // Looking up by number and by derived GUID must lead to the same picture.
    EXPECT_EQ(images->RoleImageIndexByID(201), images->GetImageIndexByGUID(RoleImageIDToGUID(201)));

    // Translated roles write their key back.
    const QByteArray xml = RoleSectionOf(config);
    EXPECT_TRUE(xml.contains("<role id=\"10\" image-id=\"01000000-0100-0000-0000-000000000001\" "
                             "image-guid=\"01000000-0100-0000-0000-000000000001\" "
                             "name=\"ROLE_HONOUR\" translate=\"true\" >\n"))
        << xml.constData();
    // Switching the language alone doesn't touch the roles. UpdateUIL makes them take their names
    // from the text table again.
    SetLanguage(QStringLiteral("DE"));
    config.UpdateUIL();
    EXPECT_EQ(honour->FRoleName, QStringLiteral("Ehrengäste"));
    // The language applies to the whole process, so it is put back for the tests that follow.
    SetLanguage(QStringLiteral("EN"));
}

// A standard role keeps the name a planner gave it, in every language and through the file;
// a file of an earlier version kept such a role marked for translation with the planner's name
// in its record, and the name the program wrote there in any language is no planner's.
TEST(Roles, ARenamedStandardRoleKeepsItsNameThroughTheFileAndTheLanguages) {
    RoleScope s;
    SetLanguage(QStringLiteral("EN"));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("older.rol"));
    // Role 10 has no name in its record. The other four cover what a record can hold: the
    // program's own text in German (20), the bare key (61), nothing (62) and a name no language
    // has for that key (70). Just the last counts as the planner's.
    WriteFile(file, "<quorvel-roles><role-config>\n"
                    "<role id=\"0\" name=\"ROLE_ALL\" translate=\"true\"><member-role id=\"10\"/><member-role id=\"20\"/>"
                    "<member-role id=\"61\"/><member-role id=\"62\"/><member-role id=\"70\"/></role>\n"
                    "<role id=\"10\" name=\"ROLE_HONOUR\" translate=\"true\"></role>\n"
                    "<role id=\"20\" name=\"ROLE_FAMILY\" translate=\"true\"><ROLENAME>Familie</ROLENAME>"
                    "<ROLELITID>ROLE_FAMILY</ROLELITID></role>\n"
                    "<role id=\"61\" name=\"ROLE_SERVICE\" translate=\"true\"><ROLENAME>ROLE_SERVICE</ROLENAME></role>\n"
                    "<role id=\"62\" name=\"ROLE_MUSICIANS\" translate=\"true\"><ROLENAME></ROLENAME></role>\n"
                    "<role id=\"70\" name=\"ROLE_PRESS\" translate=\"true\"><ROLENAME>Presse X</ROLENAME>"
                    "<ROLELITID>ROLE_PRESS</ROLELITID></role>\n"
                    "</role-config></quorvel-roles>\n");
    QString error;
    ASSERT_TRUE(s.Config().LoadRoleConfig(file, &error)) << error.toStdString();
    // Decides for each loaded role whether the recorded name is a planner's or one the program
    // wrote.
    s.Config().UpdateRoleTranslations();
    const auto name = [&s](int id) { return s.Roles()->FindRoleByID(id)->FRoleName; };
    // Role 70 reads the same in both columns because its name is fixed. Role 61 also does, but
    // there the two languages happen to share the word.
    const struct {
        int id;
        const char* english;
        const char* german;
    } cases[] = {{10, "Guests of honour", "Ehrengäste"},
                 {20, "Family", "Familie"},
                 {61, "Service", "Service"},
                 {62, "Musicians", "Musiker"},
                 {70, "Presse X", "Presse X"}};
    // English comes twice to show that a switch to German doesn't freeze the German text as a
    // given name.
    for (const char* language : {"EN", "DE", "EN"}) {
        SetLanguage(QLatin1String(language));
        s.Config().UpdateUIL();
        for (const auto& c : cases)
            EXPECT_EQ(name(c.id), QString::fromUtf8(QLatin1String(language) == QLatin1String("DE") ? c.german : c.english))
                << language << " " << c.id;
    }

    // The rename of a standard role: the role file writes the planner's name, and a new
    // configuration reads it back so in either language.
    s.Roles()->FindRoleByID(20)->SetRoleName(QStringLiteral("Meiers"));
    const QString saved = dir.filePath(QStringLiteral("saved.rol"));
    s.Config().SaveRoleConfig(saved);
    const QByteArray text = ReadAll(saved);
    // The tag ends right after the name: a fixed name is written without the translate mark, which
    // would turn it back into a text key on loading.
    EXPECT_TRUE(text.contains("name=\"Meiers\" >")) << text.constData();
    EXPECT_TRUE(text.contains("name=\"Presse X\" >")) << text.constData();
    EXPECT_TRUE(text.contains("name=\"ROLE_HONOUR\" translate=\"true\" >")) << text.constData();
    // A second, empty configuration, so nothing but the file can supply the names.
    TRoleConfig loaded;
    ASSERT_TRUE(loaded.LoadRoleConfig(saved, &error)) << error.toStdString();
    for (const char* language : {"DE", "EN"}) {
        SetLanguage(QLatin1String(language));
        loaded.UpdateUIL();
        EXPECT_EQ(loaded.RoleList()->FindRoleByID(20)->FRoleName, QStringLiteral("Meiers")) << language;
        EXPECT_EQ(loaded.RoleList()->FindRoleByID(70)->FRoleName, QStringLiteral("Presse X")) << language;
    }
    // The loop ended in English, and a role that is still translated follows the language.
    EXPECT_EQ(loaded.RoleList()->FindRoleByID(10)->FRoleName, QStringLiteral("Guests of honour"));
}

TEST(Roles, MalformedRoleFileChangesNothing) {
    RoleScope s;
    QTemporaryDir dir;
    const QStringList before = RoleNames(s.Config());
    // Three faults of different kinds: a role section that is closed too early, a role number out
    // of range and an image number that isn't a number.
    const char* files[] = {
        "<quorvel-roles><role-config><role id=\"1\" name=\"a\"></role-config>",
        "<quorvel-roles><role-config><role id=\"5000\" name=\"a\"/></role-config></quorvel-roles>",
        "<quorvel-roles><image-config><roleimage id=\"x\"/></image-config></quorvel-roles>",
    };
    for (const char* text : files) {
        SCOPED_TRACE(text);
        const QString path = dir.filePath(QStringLiteral("bad.rol"));
        WriteFile(path, text);
        QString error;
        EXPECT_FALSE(s.Config().LoadRoleConfig(path, &error));
        EXPECT_FALSE(error.isEmpty());
        // Nothing may be applied halfway. Even where a file starts well, the ids and names must
        // equal those from before the load.
        EXPECT_EQ(RoleNames(s.Config()), before);
        // The second way in takes no error text but must refuse the same files with the same
        // result.
        EXPECT_FALSE(s.Config().ReadSystemRoleConfigXML(path));
        EXPECT_EQ(RoleNames(s.Config()), before);
    }
    // A missing file is no error and leaves the roles.
    EXPECT_TRUE(s.Config().ReadSystemRoleConfigXML(dir.filePath(QStringLiteral("none.rol"))));
    EXPECT_EQ(RoleNames(s.Config()), before);
}

TEST(Roles, SavedRoleFileRoundTripsUserImagesAndNames) {
    RoleScope s;
    QTemporaryDir dir;
    // The ampersand in the file name and the quotes and angle brackets in the names below have to
    // be escaped in the XML and read back unchanged.
    const QString picture = dir.filePath(QStringLiteral("a&b.png"));
    ASSERT_TRUE(SolidImage(40, 40, 0xFF20A040).save(picture));
    TQV_RoleImageList* images = s.Config().RoleImageList();
    const QString odd = QStringLiteral("Mine & <yours> \"q\"");
    // A null GUID asks for a new picture number. These start at 256, and the GUID is then derived
    // from the number.
    TQV_RoleImage* mine =
        s.Config().AddRoleImage(QUuid(), odd, QString(), picture, ritFile);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->ImageId(), 256);
    EXPECT_EQ(mine->UniqueID(), RoleImageIDToGUID(256));
    EXPECT_GE(mine->ImageIndex(), 0);
    // The list can also be given a finished picture. It draws from the same numbering, so 257
    // follows.
    TQV_RoleImage* second =
        images->AddImage(QUuid(), ritFile, SolidImage(8, 8, 0xFF0000FF), picture, QStringLiteral("two"));
    EXPECT_EQ(second->ImageId(), 257);
    s.R20->SetImage(mine->UniqueID());
    // A role keeps just the GUID of its picture and finds the index through the image list.
    EXPECT_EQ(s.R20->GetImageIndex(), mine->ImageIndex());
    s.R20->SetRoleName(QStringLiteral("a \"b\" & <c>"));
    s.R20->SetRoleInfo(QStringLiteral("info & more"));

    const QString file = dir.filePath(QStringLiteral("mine.rol"));
    s.Config().SaveRoleConfig(file);
    const QByteArray text = ReadAll(file);
    // Images are written ahead of the roles that refer to them, with the special characters
    // escaped.
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quorvel-roles>\n"
                                "<image-config>\n<roleimage id=\"256\" guid=\"00010000-0001-0000-0000-000000000100\" "
                                "type=\"1\" name=\"Mine &amp; &lt;yours&gt; &quot;q&quot;\" filename=\""))
        << text.constData();

    TRoleConfig loaded;
    QString error;
    ASSERT_TRUE(loaded.LoadRoleConfig(file, &error)) << error.toStdString();
    TQV_RoleImage* back = loaded.RoleImageList()->GetImageByGUID(RoleImageIDToGUID(256));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->ImageName(), odd);
    EXPECT_EQ(back->FileName(), picture);
    EXPECT_GE(back->ImageIndex(), 0);
    TQV_Role* r20 = loaded.RoleList()->FindRoleByID(20);
    ASSERT_NE(r20, nullptr);
    EXPECT_EQ(r20->FRoleName, QStringLiteral("a \"b\" & <c>"));
    EXPECT_EQ(r20->GetRoleInfo(), QStringLiteral("info & more"));
    EXPECT_EQ(r20->FImageId, mine->UniqueID());
    // Compared with the index in the loaded list, since an index is valid within one image list
    // and the GUID is what both share.
    EXPECT_EQ(r20->GetImageIndex(), back->ImageIndex());
    EXPECT_TRUE(HugeSetContains(loaded.RoleList()->FindRoleByID(10)->FCompatRoles, 20));
    // The strictest check comes last: writing the loaded roles again must give the same bytes.
    EXPECT_EQ(RoleSectionOf(loaded), RoleSectionOf(s.Config()));

    // The event file keeps only user images.
    QBuffer user;
    user.open(QIODevice::WriteOnly);
    // 205 lies below 256, where the numbers of user pictures begin, so this one counts as a
    // built-in picture.
    images->AddImage(RoleImageIDToGUID(205), 205, QStringLiteral("role.png"));
    s.Config().WriteUserConfig(user);
    EXPECT_FALSE(user.data().contains("id=\"205\""));
    EXPECT_TRUE(user.data().contains("id=\"256\""));
}

TEST(Roles, ImagesRenameRemoveAndFallBack) {
    RoleScope s;
    TQV_RoleImageList* images = s.Config().RoleImageList();
    TQV_RoleImage* a = images->AddImage(QUuid(), ritFile, SolidImage(8, 8, 0xFFFF0000),
                                        QStringLiteral("a.png"), QStringLiteral("a"));
    TQV_RoleImage* b = images->AddImage(QUuid(), ritFile, SolidImage(8, 8, 0xFF00FF00),
                                        QStringLiteral("b.png"), QStringLiteral("b"));
    // Passed by reference: on refusal the call puts the image's current name back into the
    // variable, so an edit field can show it again.
    QString name = QStringLiteral("a");
    EXPECT_FALSE(images->SetNewName(b, name));
    EXPECT_EQ(name, QStringLiteral("b"));
    EXPECT_EQ(b->ImageName(), QStringLiteral("b"));
    EXPECT_NE(a->ImageIndex(), b->ImageIndex());
    // One index serves the lists of every size, so their lengths must stay equal.
    EXPECT_EQ(images->RoleImages().Count(), images->SmallRoleImages().Count());
    EXPECT_EQ(images->GPRoleImages().Count(), images->TinyRoleImages().Count());

    s.R10->SetImage(a->UniqueID());
    // Copied beforehand, as the image isn't used after its removal.
    const QUuid gone = a->UniqueID();
    images->Remove(a);
    EXPECT_EQ(images->GetImageByGUID(gone), nullptr);
    s.Roles()->UpdateRoleImages();
    // UpdateRoleImages replaces a GUID that no longer has an image with the fallback one. The
    // index shown is that of the default group picture, because role 10 has 20 as a member.
    EXPECT_EQ(s.R10->FImageId, RoleImageIDToGUID(FallbackRoleImageID));
    EXPECT_EQ(s.R10->GetImageIndex(), TQV_RoleList::DefaultGroupRoleImageIndex); // has members

    // A system image with only the normal file has it in every size.
    QTemporaryDir dir;
    // Built-in pictures are searched in images/roles below the program folder. The endings _S and
    // _L mark the small and the large size of a picture.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("images/roles")));
    ASSERT_TRUE(SolidImage(32, 32, 0xFF123456).save(dir.filePath(QStringLiteral("images/roles/only.png"))));
    ASSERT_TRUE(SolidImage(16, 16, 0xFF00FF00).save(dir.filePath(QStringLiteral("images/roles/sl_S.png"))));
    ASSERT_TRUE(SolidImage(48, 48, 0xFFFF0000).save(dir.filePath(QStringLiteral("images/roles/sl_L.png"))));
    // Must change before the pictures are added, as that is when their files are read.
    qputenv("QUORVEL_PROGRAM_DIR", QFile::encodeName(dir.path()));
    TQV_RoleImage* only = images->AddImage(RoleImageIDToGUID(100), 100, QStringLiteral("only.png"));
    TQV_RoleImage* sl = images->AddImage(RoleImageIDToGUID(101), 101, QStringLiteral("sl.png"));
    TQV_RoleImage* none = images->AddImage(RoleImageIDToGUID(102), 102, QStringLiteral("none.png"));
    ASSERT_GE(only->ImageIndex(), 0);
    // Each picture is of a single colour, so one pixel from the middle tells which file it was
    // made from, whatever the scaling.
    EXPECT_EQ(images->SmallRoleImages().Image(only->ImageIndex()).pixel(8, 8), 0xFF123456u);
    EXPECT_EQ(images->LargeRoleImages().Image(only->ImageIndex()).pixel(20, 20), 0xFF123456u);
    // There is no normal file for this one. The normal size is made from the large red picture and
    // not from the small green one.
    EXPECT_EQ(images->RoleImages().Image(sl->ImageIndex()).pixel(16, 16), 0xFFFF0000u);
    EXPECT_EQ(images->SmallRoleImages().Image(sl->ImageIndex()).pixel(8, 8), 0xFF00FF00u);
    // Without a file the image still exists but has no place in the picture lists.
    EXPECT_EQ(none->ImageIndex(), -1);
}

// Draws the role tree on the left and the role pictures on the right into a file for a person to
// look at. The automatic checks cover just the saving and the number of roles drawn.
TEST(Roles, ReviewPictureOfTheShippedRoleTree) {
    RoleScope s;
    SetLanguage(QStringLiteral("EN"));
    ASSERT_TRUE(s.Config().ResetRoleAndImageConfig());
    // Adds a group so that a group role shows up in the tree beside the shipped ones.
    TQV_GuestGroup* group = s.Event.GroupList()->AddGroup(TQV_GuestGroup::CreateEmpty(&s.Event));
    group->SetGroupName(QStringLiteral("Miller family"));
    const TQV_RoleImageList* images = s.Config().RoleImageList();
    QImage sheet = Canvas(720, 560, Qt::white);
    QPainter g(&sheet);
    g.setPen(Qt::black);
    int y = 8;
    // A std::function, because the lambda calls itself for the members. It shares y by reference,
    // so the rows run on down the sheet across all depths, while each level indents by 28 pixels.
    std::function<void(TQV_Role*, int)> draw = [&](TQV_Role* role, int depth) {
        const int x = 8 + depth * 28;
        const int index = role->GetImageIndex();
        g.drawImage(x, y, images->SmallRoleImages().Image(index));
        g.drawImage(x + 20, y - 4, images->RoleImages().Image(index));
        g.drawText(x + 58, y + 14, role->GetDisplayName());
        y += 36;
        for (TQV_Role* member : role->GetSubRoleList())
            draw(member, depth + 1);
    };
    draw(s.Roles()->FindRoleByID(0), 0);
    int x = 380;
    int row = 8;
    for (int i = 0; i < images->GetCount(); ++i) {
        const TQV_RoleImage* image = images->GetImage(i);
        g.drawImage(x, row, images->LargeRoleImages().Image(image->ImageIndex()));
        g.drawImage(x + 52, row + 16, images->TinyRoleImages().Image(image->ImageIndex()));
        g.drawText(x + 80, row + 28, image->GetDisplayName() +
                                         (image->IsGroupImage() ? QStringLiteral(" (group)") : QString()));
        row += 52;
        // A column holds ten pictures: after the tenth, row is 8 + 10 * 52 = 528, which passes 500
        // and starts the next column.
        if (row > 500) {
            row = 8;
            x += 170;
        }
    }
    // Painting must have ended before the image is saved.
    g.end();
    const QString path = QDir(ArtifactDir()).filePath(QStringLiteral("role_tree.png"));
    ASSERT_TRUE(sheet.save(path));
    // y starts at 8 and grows by 36 for each role, so passing 432 takes at least twelve roles: 8 +
    // 12 * 36 = 440, while eleven give 404.
    EXPECT_GT(y, 36 * 12);
}

TEST(Roles, DraggedRolesAndPicturesDropOnGuestsGroupsAndRoles) {
    RoleScope s;
    TQV_RoleImageList* images = s.Config().RoleImageList();
    // Registers the list globally for the drag code. It belongs to the scope, so the registration
    // is taken back at the end of the test.
    SetRoleImages(images);
    TQV_RoleImage* picture = images->AddImage(QUuid(), ritFile, SolidImage(8, 8, 0xFF3060C0),
                                              QStringLiteral("p.png"), QStringLiteral("p"));
    s.R20->SetImage(picture->UniqueID());
    TQV_Guest* a = s.AddGuest(QStringLiteral("a"));
    TQV_Guest* b = s.AddGuest(QStringLiteral("b"));
    TQV_Guest* c = s.AddGuest(QStringLiteral("c"));

    TRoleDragObject drag(s.R20);
    const QImage dragimage = drag.DragImage();
    ASSERT_EQ(dragimage.size(), QSize(RoleDragImageSize, RoleDragImageSize));
    // The middle of the drag picture has to show the role's own picture.
    EXPECT_EQ(dragimage.pixel(16, 16), 0xFF3060C0u);
    // Dropped on a guest outside the selection: only that guest.
    EXPECT_TRUE(drag.DropOnGuests(c, {a, b}));
    // Roles are stored in the guest's record as text, so the check is for "20" and not for a
    // number.
    EXPECT_EQ(c->FGuestData->GetField(QStringLiteral("EVENTROLE")), QStringLiteral("20"));
    EXPECT_TRUE(a->FGuestData->GetField(QStringLiteral("EVENTROLE")).isEmpty());
    // Dropped on a selected guest: the whole selection.
    EXPECT_TRUE(drag.DropOnGuests(a, {a, b}));
    EXPECT_EQ(b->FGuestData->GetField(QStringLiteral("EVENTROLE")), QStringLiteral("20"));
    // Two roles have no single role to give.
    auto two = TRoleDragObject::CreateEmpty();
    // A null tree node is accepted here, and the role alone is what counts for the drop.
    two->AddRoleTreeNode(nullptr, s.R10);
    two->AddRoleTreeNode(nullptr, s.R20);
    EXPECT_EQ(two->GetRole(), nullptr);
    // Without a single role the drop is refused.
    EXPECT_FALSE(two->DropOnGuests(a, {}));

    TRoleImageDragObject imagedrag(picture);
    EXPECT_EQ(imagedrag.DragImage().size(), QSize(RoleImageDragImageSize, RoleImageDragImageSize));
    TQV_GuestGroup* group = s.Event.GroupList()->AddGroup(TQV_GuestGroup::CreateEmpty(&s.Event));
    int changes = 0;
    // Counts the notifications: one drop on a group must report exactly one change.
    group->OnGroupChange = [&changes](TQV_GuestGroup*) { ++changes; };
    EXPECT_TRUE(imagedrag.DropOnGroup(group));
    EXPECT_EQ(group->ImageId(), picture->UniqueID());
    EXPECT_EQ(group->GetImageIndex(), picture->ImageIndex());
    EXPECT_EQ(changes, 1);
    TQV_Guest* d = s.AddGuest(QStringLiteral("d"));
    TQV_Guest* e = s.AddGuest(QStringLiteral("e"));
    // The same rule as for roles: d isn't part of the selection {e}, so the picture goes to d
    // alone.
    EXPECT_TRUE(imagedrag.DropOnGuests(d, {e}));
    EXPECT_EQ(d->FGuestData->GetFieldAsGuid(QStringLiteral("IMAGE")), picture->UniqueID());
    EXPECT_TRUE(e->FGuestData->GetField(QStringLiteral("IMAGE")).isEmpty());
    EXPECT_TRUE(imagedrag.DropOnRole(s.R10));
    EXPECT_EQ(s.R10->GetImageIndex(), picture->ImageIndex());
    SetRoleImages(nullptr);
}

TEST(Roles, RolesAndPicturesAsServerObjects) {
    RoleScope s;
    // The addresses below contain the event's id, so the configuration has to know its event
    // first.
    s.Config().SetEventData(&s.Event);
    const QString eventlit = GUIDToODataLiteral(s.Event.EEventID());
    // A single role is addressed by event and role number together. The list is the same entity
    // filtered by the event.
    EXPECT_EQ(s.R10->GetRESTURI(), QStringLiteral("Roles(FK_event_ID=%1,Role_ID=10)").arg(eventlit));
    EXPECT_EQ(s.Roles()->GetRESTURI(), QStringLiteral("Roles?$filter=FK_event_ID eq ") + eventlit);
    TQV_GuestGroup* group = s.Event.GroupList()->AddGroup(TQV_GuestGroup::CreateEmpty(&s.Event));
    // Group roles are not server roles of their own.
    EXPECT_EQ(s.Roles()->GetEntryList().size(), 3);
    std::unique_ptr<TGenericDataSet> db;
    // The record of a group's role also names the group, which ties the role number to it.
    group->GroupRole()->GetDBData(db);
    EXPECT_EQ(db->GetField(QStringLiteral("FK_guestgroup_ID")), GUIDToFieldText(group->EGUID()));
    EXPECT_EQ(db->GetField(QStringLiteral("role_ID")), QString::number(group->GroupRole()->RoleId()));

    IQV_RESTObject* obj = nullptr;
    // Creates the role, enters it into the list and hands it back through the interface pointer.
    s.Roles()->CreateObjectFromJSON(
        QJsonObject{{QStringLiteral("Role_ID"), 40},
                    {QStringLiteral("FK_image_ID"), RoleImageIDToGUID(7).toString(QUuid::WithoutBraces)}},
        obj);
    auto* r40 = dynamic_cast<TQV_Role*>(obj);
    ASSERT_NE(r40, nullptr);
    EXPECT_EQ(s.Roles()->FindRoleByID(40), r40);
    EXPECT_EQ(r40->FImageId, RoleImageIDToGUID(7));
    // Delete takes the role out of the list without freeing it, so the test has to free it
    // afterwards.
    s.Roles()->Delete(r40);
    EXPECT_EQ(s.Roles()->FindRoleByID(40), nullptr);
    delete r40;

    IQV_RESTObject* imageobj = nullptr;
    const QUuid imageguid = RoleImageIDToGUID(300);
    // The JSON names a usage for groups and none for guests, and the two checks on the image
    // follow that. Its file name is resolved in the shipped picture folder, which gives the valid
    // index.
    s.Config().RoleImageList()->CreateObjectFromJSON(
        QJsonObject{{QStringLiteral("Image_ID"), imageguid.toString(QUuid::WithoutBraces)},
                    {QStringLiteral("Img_type"), 0},
                    {QStringLiteral("Img_name"), QStringLiteral("press")},
                    {QStringLiteral("Img_filename"), QStringLiteral("press.png")},
                    {QStringLiteral("Usage_group"), 1}},
        imageobj);
    auto* image = dynamic_cast<TQV_RoleImage*>(imageobj);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->IsGroupImage());
    EXPECT_FALSE(image->IsGuestImage());
    EXPECT_GE(image->ImageIndex(), 0);
    EXPECT_EQ(image->GetRESTURI(), QStringLiteral("Images(FK_event_ID=%1,Image_ID=%2)")
                                       .arg(eventlit, GUIDToODataLiteral(imageguid)));
    std::unique_ptr<TGenericDataSet> imagedb;
    image->GetDBData(imagedb);
    EXPECT_EQ(imagedb->GetField(QStringLiteral("IMG_NAME")), QStringLiteral("press"));
    EXPECT_TRUE(imagedb->GetFieldAsBoolean(QStringLiteral("USAGE_GROUP"), false));

    // From the metadata just the part after the last slash counts: "a/b/Roles(1)" gives
    // "Roles(1)". A "__resturi" member is taken as it stands.
    EXPECT_EQ(GetRESTURIOfJSON(QJsonObject{{QStringLiteral("d"),
                                            QJsonObject{{QStringLiteral("__metadata"),
                                                         QJsonObject{{QStringLiteral("id"),
                                                                      QStringLiteral("a/b/Roles(1)")}}}}}}),
              QStringLiteral("Roles(1)"));
    EXPECT_EQ(GetRESTURIOfJSON(QJsonObject{{QStringLiteral("__resturi"), QStringLiteral("x")}}),
              QStringLiteral("x"));
    // Detached before the scope and its event are torn down.
    s.Config().SetEventData(nullptr);
}

TEST(Roles, RemovedRoleLeavesGuestsAndSeats) {
    RoleScope s;
    TQV_Guest* g = s.AddGuest(QStringLiteral("g"), 20);
    TQV_Guest* other = s.AddGuest(QStringLiteral("o"), 10);
    int forgotten = 0;
    s.Config().OnRoleRemoved = [&forgotten](TQV_Role*) { ++forgotten; };
    // Guests with the removed role fall back to role 0, while a guest with another role keeps it.
    // The callback runs once.
    s.Config().RemoveRole(s.R20);
    EXPECT_EQ(g->ERole(), 0);
    EXPECT_EQ(other->ERole(), 10);
    EXPECT_EQ(forgotten, 1);
    // The callback refers to a local that is destroyed before the scope, so it is taken off first.
    s.Config().OnRoleRemoved = nullptr;
}

namespace {

// A server client that copies the members of an entity into a record as text, as the server
// module does for properties it has no type for.
struct TRoleTextJsonClient : IQVRESTClient {
    void UpdateDatasetFromJSON(IQV_RESTObject*, TGenericDataSet* dataset, const QJsonObject& json) override {
        // Numbers pass through toInt, so 30.0 becomes "30" without a decimal part.
        for (auto it = json.begin(); it != json.end(); ++it)
            dataset->SetField(it.key(), it.value().isDouble() ? QString::number(it.value().toInt()) : it.value().toString());
    }
    void DeleteRESTObject(IQV_RESTObject*) override {}
};

// Hands out the client above, so that JSON read by the roles passes through UpdateDatasetFromJSON.
struct TRoleServicesWithClient : FakeEventServices {
    using FakeEventServices::FakeEventServices;
    IQVRESTClient* RESTClient() override { return &Client; }
    TRoleTextJsonClient Client;
};

} // namespace

// The roles of this program's guest groups are numbered by each program itself: the server's
// member lists never name them, a member list from the server keeps them, and a role of the
// server that takes a group role's id moves the group role (its seats and guests with it).
// A role of the program's role file keeps its name in this user's language.
TEST(Roles, GroupRolesStayThisProgramsOwnWithTheServersRoles) {
    // Sets up by hand what RoleScope does for the other tests, because the services here must
    // carry a client. The variable is taken back at the end.
    qputenv("QUORVEL_PROGRAM_DIR", SourceDir().toUtf8());
    InitGraphicsResources();
    SetLanguage(QStringLiteral("EN"));
    TQV_Event event;
    TRoleServicesWithClient services(&event);
    TQV_RoleList* roles = services.Roles.RoleList();
    services.Roles.SetEventData(&event);
    TQV_Role* root = roles->AddRole(0, QStringLiteral("all"), false, {});
    roles->AddRole(10, QStringLiteral("ten"), false, {});
    root->AddMemberRole(10);
    services.Roles.ResolveRoleConfig();
    TQV_GuestGroup* group = event.GroupList()->AddGroup(TQV_GuestGroup::CreateEmpty(&event));
    TQV_Role* grouprole = group->GroupRole();
    ASSERT_NE(grouprole, nullptr);
    // Kept as a number, since the role itself is given another one further down.
    const int groupid = grouprole->RoleId();
    ASSERT_TRUE(HugeSetContains(root->FSubRoles, groupid));
    TQV_Group* plan = event.RoomList()->AddRoomInternal(QUuid::createUuid(), QStringLiteral("Hall"));
    TQV_Seat* seat = TQV_Seat::CreateSeat(plan, TGPRect{0, 0, 20, 20}, soLeftOfTable, slpOnTop, false);
    // The seat stores the role's number, not a pointer, so it has to be rewritten when the role is
    // renumbered.
    seat->SetSeatRole(ToSeatRole(groupid));
    ASSERT_EQ(seat->GetSeatRole(), groupid);

    std::unique_ptr<TGenericDataSet> db;
    root->GetDBData(db);
    // The root has two members, 10 and the group's role, but just 10 goes to the server.
    EXPECT_EQ(db->GetField(QStringLiteral("MEMBER_ROLES")), QStringLiteral("10"));
    // The incoming list lacks the group's role. Taking it literally would drop the role from the
    // root and with it from the compatible set.
    root->SetDBDataJson({{QStringLiteral("Member_roles"), QStringLiteral("10")}});
    EXPECT_TRUE(HugeSetContains(root->FSubRoles, groupid)) << "the server's member list took the group role away";
    EXPECT_TRUE(HugeSetContains(root->FCompatRoles, groupid));

    IQV_RESTObject* obj = nullptr;
    // Arrives with exactly the number the group's role holds, which forces the two apart.
    roles->CreateObjectFromJSON(QJsonObject{{QStringLiteral("Role_ID"), groupid},
                                            {QStringLiteral("Rolename"), QStringLiteral("Sommeliers")},
                                            {QStringLiteral("Ts_create"), QStringLiteral("/Date(1000)/")},
                                            {QStringLiteral("Ts_modif"), QStringLiteral("/Date(2000)/")}},
                                obj);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(roles->FindRoleByID(groupid)->GetDisplayName(), QStringLiteral("Sommeliers"));
    // The group keeps the same role object and just its number changes. List, root and seat must
    // then all agree on the new number.
    EXPECT_EQ(group->GroupRole(), grouprole);
    EXPECT_NE(grouprole->RoleId(), groupid);
    EXPECT_EQ(roles->FindRoleByID(grouprole->RoleId()), grouprole);
    EXPECT_TRUE(HugeSetContains(root->FSubRoles, grouprole->RoleId()));
    EXPECT_EQ(seat->GetSeatRole(), grouprole->RoleId()) << "the seat lost its group";

    // Cleared so that the pointer of the previous call can't pass for a new result.
    obj = nullptr;
    roles->CreateObjectFromJSON(QJsonObject{{QStringLiteral("Role_ID"), 30},
                                            {QStringLiteral("Rolename"), QStringLiteral("Freunde")},
                                            {QStringLiteral("Rolelitid"), QStringLiteral("ROLE_FRIENDS")},
                                            {QStringLiteral("Ts_create"), QStringLiteral("/Date(1000)/")},
                                            {QStringLiteral("Ts_modif"), QStringLiteral("/Date(2000)/")}},
                                obj);
    ASSERT_NE(roles->FindRoleByID(30), nullptr);
    // The server sends "Freunde" along with a text key. The key wins, so the English text is shown
    // and the role counts as a system role, whereas the role without a key above kept the name it
    // came with.
    EXPECT_EQ(roles->FindRoleByID(30)->GetDisplayName(), QStringLiteral("Friends"));
    EXPECT_EQ(roles->FindRoleByID(30)->RoleKind(), rtSystemRole);
    // Detached while the event is still alive.
    services.Roles.SetEventData(nullptr);
    qunsetenv("QUORVEL_PROGRAM_DIR");
}
