// A standard role the planner renames in the Role Manager keeps the planner's name: in the event
// file opened in the next program run, in the other language, and on the server, where an upload
// of a local copy sends a role's name only when the copy changed it.

#include "common/planner_session.h"
#include "common/test_support.h"
#include "eventdata/event.h"
#include "eventdata/role.h"
#include "guestviews/role_manager_form.h"
#include "guestviews/role_tree_frame.h"
#include "server/json_compare.h"
#include "role_manager_steps.h"
#include "server_event_fixture.h"

#include <QLineEdit>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTreeView>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::RenameRole;
using test::TPlannerSession;

constexpr int kServiceRole = 61;
constexpr int kMusiciansRole = 62;
constexpr int kPressRoleId = 70;

QString RoleName(TPlannerSession& s, int id) {
    const TQV_Role* role = s.Form().Hub()->RoleConfig()->RoleList()->FindRoleByID(id);
    return role != nullptr ? role->GetDisplayName() : QStringLiteral("<none>");
}

// One program, no server: Press renamed "Presse X", the event saved, the program ended; the next
// run opens the file with the name, which stays in German while Family becomes "Familie".
TEST(RenamedRoles, AStandardRoleRenamedKeepsItsNameInTheNextRunAndInEveryLanguage) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("gala.qve"));
    TPlannerSession s;
    ASSERT_EQ(RoleName(s, kPressRoleId), QStringLiteral("Press"));
    ASSERT_NO_FATAL_FAILURE(RenameRole(s, QStringLiteral("Press"), QStringLiteral("Presse X")));
    s.OnFileDialog(file);
    ASSERT_TRUE(s.Menu({"File", "Save Event As..."}));
    ASSERT_TRUE(QFileInfo::exists(file));
    s.Restart();

    ASSERT_TRUE(s.Menu({"File", "New Event"}));
    ASSERT_EQ(RoleName(s, kPressRoleId), QStringLiteral("Press")) << "a new event does not start from the program's roles";
    s.OnFileDialog(file);
    ASSERT_TRUE(s.Menu({"File", "Open Event..."}));
    EXPECT_EQ(RoleName(s, kPressRoleId), QStringLiteral("Presse X"));
    EXPECT_EQ(RoleName(s, 20), QStringLiteral("Family"));
    ASSERT_TRUE(s.Menu({"Options", "Language", "German"}));
    EXPECT_EQ(RoleName(s, kPressRoleId), QStringLiteral("Presse X"));
    EXPECT_EQ(RoleName(s, 20), QStringLiteral("Familie"));
    ASSERT_TRUE(s.Menu({"Optionen", "Sprache", "Englisch"}));
    EXPECT_EQ(RoleName(s, kPressRoleId), QStringLiteral("Presse X"));
    EXPECT_TRUE(s.UnexpectedDialogs().isEmpty()) << s.UnexpectedDialogs().join(u'\n').toStdString();
}

// The gala on the server with the program's roles, kept as a local copy in which this planner
// renames Press. Another planner renames Service to "Service C", saves Musicians in German
// ("Musiker") and makes the role Sommeliers. The copy, opened again in the next program run, is
// uploaded twice: each planner's names stay on the server.
class RenamedRolesOnServer : public test::TServerEventFixture {
protected:
    QString StoredRoleField(int id, const char* name) const {
        for (const QJsonValue& v : FServer.Dump(QStringLiteral("Roles")))
            if (JSONMemberIgnoringCase(v.toObject(), QLatin1String("Role_ID")).toInt(-1) == id)
                return JSONMemberIgnoringCase(v.toObject(), QLatin1String(name)).toString();
        return QStringLiteral("<none>");
    }
    QString RoleResource(int id) const {
        return QStringLiteral("Roles(FK_event_ID=guid'%1',Role_ID=%2)").arg(GUIDToText36(FEvent)).arg(id);
    }
    QTemporaryDir FDir;
};

TEST_F(RenamedRolesOnServer, AnUploadedCopyKeepsEveryPlannersRoleNames) {
    const QString copy = FDir.filePath(QStringLiteral("gala copy.qve"));
    ASSERT_NO_FATAL_FAILURE(OpenEvent());
    ASSERT_EQ(StoredRoleField(kServiceRole, "Rolename"), QStringLiteral("Service")) << "the program's roles did not reach the server";
    S->OnFileDialog(copy);
    ASSERT_TRUE(S->Menu({"File", "Save Event As..."}));
    ASSERT_NO_FATAL_FAILURE(RenameRole(*S, QStringLiteral("Press"), QStringLiteral("Presse X")));
    ASSERT_TRUE(S->Menu({"File", "Save Event"}));
    S->Restart();

    const QString event = GUIDToText36(FEvent);
    ASSERT_EQ(FServer.OtherUserWrites("PUT", RoleResource(kServiceRole), {{QStringLiteral("Rolename"), QStringLiteral("Service C")}}), 204);
    ASSERT_EQ(FServer.OtherUserWrites("PUT", RoleResource(kMusiciansRole), {{QStringLiteral("Rolename"), QStringLiteral("Musiker")}}), 204);
    ASSERT_EQ(FServer.OtherUserWrites("POST", QStringLiteral("Roles"),
                                      {{QStringLiteral("FK_event_ID"), event}, {QStringLiteral("Role_ID"), 300},
                                       {QStringLiteral("Rolename"), QStringLiteral("Sommeliers")}}),
              201);

    S->OnFileDialog(copy);
    ASSERT_TRUE(S->Menu({"File", "Open Event..."}));
    ASSERT_EQ(RoleName(*S, kPressRoleId), QStringLiteral("Presse X"));
    for (int upload = 1; upload <= 2; ++upload) {
        SCOPED_TRACE(upload);
        ASSERT_TRUE(S->Menu({"File", "Upload to Server"}));
        EXPECT_EQ(StoredRoleField(kServiceRole, "Rolename"), QStringLiteral("Service C"));
        EXPECT_EQ(StoredRoleField(kMusiciansRole, "Rolename"), QStringLiteral("Musiker"));
        EXPECT_EQ(StoredRoleField(300, "Rolename"), QStringLiteral("Sommeliers"));
        EXPECT_EQ(StoredRoleField(kPressRoleId, "Rolename"), QStringLiteral("Presse X"));
        EXPECT_EQ(StoredRoleField(kPressRoleId, "Rolelitid"), QString()) << "the server still translates the planner's name";
        // This program shows the other planner's rename, and Musicians in its own language.
        EXPECT_EQ(RoleName(*S, kServiceRole), QStringLiteral("Service C"));
        EXPECT_EQ(RoleName(*S, kMusiciansRole), QStringLiteral("Musicians"));
    }
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

} // namespace
} // namespace qv
