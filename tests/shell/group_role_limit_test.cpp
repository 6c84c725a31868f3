// More guest groups than there are role ids: every group has a role of its own, and the roles
// the program makes take the ids 256 to 1023, 768 in all. An event with more groups opens with
// the last ones without a role and says so; New Group and the imports refuse one group too many
// with a message. Nothing ends the program, and neither the open event, its changes nor its lock
// are lost on the way.

#include "common/planner_session.h"
#include "common/test_support.h"
#include "households_event.h"

#include "dialogs/message_dialog.h"
#include "eventdata/event.h"
#include "eventdata/guest_group_list.h"
#include "eventdata/guest_list.h"
#include "eventdata/role.h"
#include "foundation/localization.h"
#include "foundation/prompts.h"
#include "plan/guest_group.h"
#include "shell/event_locks.h"

#include <QClipboard>
#include <QDir>
#include <QMap>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::TPlannerSession;

using test::HouseholdsEvent;

class GroupRoleLimit : public ::testing::Test {
protected:
    void SetUp() override { S = std::make_unique<TPlannerSession>(); }
    void TearDown() override { S.reset(); }

    TQV_Event* Event() const { return S->Form().Hub()->EventData(); }
    TQV_GuestGroup* Group(const QString& name) const {
        for (TQV_GuestGroup* g : Event()->GroupList()->GroupsInOrder())
            if (g->GroupName() == name) return g;
        return nullptr;
    }
    QString WriteEvent(const char* name, int households, const char* title) {
        const QString path = Dir.filePath(QString::fromLatin1(name));
        test::WriteFile(path, HouseholdsEvent(households, title));
        return path;
    }
    // File > Open Event on the file; then answers the messages that follow the file dialog.
    void Open(const QString& file, const std::function<void()>& then = {}) {
        S->OnFileDialog(file);
        if (then) then();
        ASSERT_TRUE(S->Menu({"File", "Open Event..."}));
    }
    // Guests > New Group, named in its dialog.
    void NewGroup(const QString& name) {
        S->OnDialog(QStringLiteral("DynamicPromptForm"), [name](QWidget* d) {
            TPlannerSession::Type(TPlannerSession::FieldByLabel(d, QStringLiteral("Name of the group")), name);
            TPlannerSession::Click(d, QStringLiteral("OK"));
        });
        ASSERT_TRUE(S->Menu({"Guests", "New Group..."}));
    }
    // File > Import Guests > From a File with the list (semicolons, a heading row).
    void ImportFile(const QByteArray& csv, const std::function<void()>& then) {
        const QString file = Dir.filePath(QStringLiteral("guests.csv"));
        test::WriteFile(file, csv);
        S->OnFileDialog(file);
        S->OnDialog(QStringLiteral("FormDataImport"), [](QWidget* d) {
            TPlannerSession::ImportSemicolonsWithHeadings(d);
            TPlannerSession::Click(d, QStringLiteral("Import guests"));
        });
        then();
        ASSERT_TRUE(S->Menu({"File", "Import Guests", "From a File (CSV, Excel)..."}));
    }
    // The role ids of the event's groups (-1 for a group without a role), in list order.
    QList<int> GroupRoleIds() const {
        QList<int> ids;
        for (const TQV_GuestGroup* g : Event()->GroupList()->GroupsInOrder())
            ids.append(g->GroupRole() ? g->GroupRole()->RoleId() : -1);
        return ids;
    }
    // The same by group name.
    QMap<QString, int> GroupRoleIdsByName() const {
        QMap<QString, int> ids;
        for (const TQV_GuestGroup* g : Event()->GroupList()->GroupsInOrder())
            ids.insert(g->GroupName(), g->GroupRole() ? g->GroupRole()->RoleId() : -1);
        return ids;
    }

    std::unique_ptr<TPlannerSession> S;
    QTemporaryDir Dir;
};

// 800 households: the program ended with a range error after it had freed the open event; its
// changes were gone and both locks stayed. Now the changes are saved as the planner answered,
// the event opens with 768 groups in roles and 32 without, and a message says so.
TEST_F(GroupRoleLimit, AnEventOfMoreGroupsThanRoleIdsOpensThroughFileOpenAndSaysSo) {
    const QString gala = WriteEvent("gala.qve", 0, "Gala");
    const QString wedding = WriteEvent("wedding.qve", 800, "Wedding");
    Open(gala);
    ASSERT_EQ(Event()->GetField(QStringLiteral("EVT_TITLE")), QStringLiteral("Gala"));
    NewGroup(QStringLiteral("Band"));
    ASSERT_TRUE(Event()->IsModified());

    QString warning;
    Open(wedding, [&] {
        S->OnMessage(QStringLiteral("Yes"));
        S->OnMessage(QStringLiteral("OK"), &warning);
    });
    ASSERT_TRUE(S->AllDialogsAnswered());
    EXPECT_TRUE(warning.startsWith(QStringLiteral("32 of the 800 guest groups of this event have no group role")))
        << warning.toStdString();
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
    // The gala kept its change in its file and left its lock; the wedding holds its own.
    EXPECT_TRUE(test::ReadAll(gala).contains("<GROUPNAME>Band</GROUPNAME>"));
    EXPECT_FALSE(QFile::exists(LockFileName(gala)));
    EXPECT_TRUE(QFile::exists(LockFileName(wedding)));
    ASSERT_EQ(Event()->GetField(QStringLiteral("EVT_TITLE")), QStringLiteral("Wedding"));
    ASSERT_EQ(Event()->GroupList()->Count(), 800);

    // In file order the first 768 take the ids from 256, one each; the rest have none.
    const QList<int> ids = GroupRoleIds();
    QList<int> expected;
    for (int i = 0; i < 800; ++i) expected.append(i < RuntimeRoleIDCount ? FirstRuntimeRoleID + i : -1);
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(Group(QStringLiteral("Household 800"))->GroupRole(), nullptr);
    const QMap<QString, int> byName = GroupRoleIdsByName();

    // Saved under a new name, the groups keep their roles and those without are written as
    // such: the copy opens the same.
    const QString copy = Dir.filePath(QStringLiteral("wedding copy.qve"));
    S->OnFileDialog(copy);
    ASSERT_TRUE(S->Menu({"File", "Save Event As..."}));
    const QByteArray written = test::ReadAll(copy);
    EXPECT_EQ(written.count("<guest-group "), 800);
    EXPECT_EQ(written.count("role-id=\"-1\""), 32);
    Open(copy, [&] { S->OnMessage(QStringLiteral("OK"), &warning); });
    ASSERT_TRUE(S->AllDialogsAnswered());
    EXPECT_TRUE(warning.startsWith(QStringLiteral("32 of the 800"))) << warning.toStdString();
    EXPECT_EQ(GroupRoleIdsByName(), byName);
}

// With one id left New Group takes it; the next one is refused with a message, and the event
// stays open with its changes and its lock.
TEST_F(GroupRoleLimit, NewGroupTakesTheLastFreeIdAndRefusesTheNextWithAMessage) {
    const QString wedding = WriteEvent("wedding.qve", RuntimeRoleIDCount - 1, "Wedding");
    Open(wedding);
    ASSERT_TRUE(S->AllDialogsAnswered());
    ASSERT_EQ(Event()->GroupList()->Count(), RuntimeRoleIDCount - 1);
    EXPECT_FALSE(GroupRoleIds().contains(-1));

    NewGroup(QStringLiteral("Family Berg"));
    ASSERT_NE(Group(QStringLiteral("Family Berg")), nullptr);
    ASSERT_NE(Group(QStringLiteral("Family Berg"))->GroupRole(), nullptr);
    EXPECT_EQ(Group(QStringLiteral("Family Berg"))->GroupRole()->RoleId(), RoleIDMax);
    ASSERT_TRUE(Event()->IsModified());

    QString refusal;
    S->OnMessage(QStringLiteral("OK"), &refusal);
    ASSERT_TRUE(S->Menu({"Guests", "New Group..."}));
    ASSERT_TRUE(S->AllDialogsAnswered());
    EXPECT_TRUE(refusal.startsWith(QStringLiteral("No further guest group can be made"))) << refusal.toStdString();
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
    EXPECT_EQ(Event()->GroupList()->Count(), RuntimeRoleIDCount);
    EXPECT_TRUE(Event()->IsModified());
    EXPECT_EQ(S->Form().Hub()->ELoadedEventFileName(), wedding);
    EXPECT_TRUE(QFile::exists(LockFileName(wedding)));
}

// An import that would make one group more than there are ids left changes nothing and says
// so; one that fits comes in. For guests naming groups, and for a list of groups.
TEST_F(GroupRoleLimit, AnImportOfOneGroupTooManyIsRefusedWholeWithAMessage) {
    Open(WriteEvent("wedding.qve", RuntimeRoleIDCount - 1, "Wedding"));
    ASSERT_TRUE(S->AllDialogsAnswered());
    const int groups = Event()->GroupList()->Count();

    QString refusal;
    ImportFile("First name;Surname;Group\r\nAnna;Berg;Berg\r\nBen;Lind;Lind\r\nCarl;Berg;Berg\r\n",
               [&] { S->OnMessage(QStringLiteral("OK"), &refusal); });
    ASSERT_TRUE(S->AllDialogsAnswered());
    EXPECT_TRUE(refusal.startsWith(QStringLiteral("Nothing was imported: the import would make 2 new guest groups, "
                                                  "but only 1 more can be made")))
        << refusal.toStdString();
    EXPECT_EQ(Event()->GuestList()->Count(), 0);
    EXPECT_EQ(Event()->GroupList()->Count(), groups);

    // One new group fits: the guests come in, into the group of the last id.
    ImportFile("First name;Surname;Group\r\nAnna;Berg;Berg\r\nCarl;Berg;Berg\r\n",
               [&] { S->OnMessage(QStringLiteral("OK")); });
    ASSERT_TRUE(S->AllDialogsAnswered());
    EXPECT_EQ(Event()->GuestList()->Count(), 2);
    ASSERT_EQ(Event()->GroupList()->Count(), groups + 1);
    ASSERT_NE(Event()->GroupList()->GetGroupByGroupID(QStringLiteral("Berg")), nullptr);
    EXPECT_EQ(Event()->GroupList()->GetGroupByGroupID(QStringLiteral("Berg"))->GroupRole()->RoleId(), RoleIDMax);

    // No id is left: a list of groups from the clipboard is refused the same way.
    QGuiApplication::clipboard()->setText(QStringLiteral("Group name;# Males in Group\nChor;2\n"));
    TGenericDataSet* settings = S->Form().Hub()->ImportData();
    settings->SetField(QStringLiteral("IMP_GROUPCOLMAPPING"), QStringLiteral(",NUM_OF_GROUPMALES"));
    settings->SetField(QStringLiteral("IMP_GROUPCOLHEADINGS"), QStringLiteral("\"Group name\",\"# Males in Group\""));
    S->OnDialog(QStringLiteral("FormDataImport"), [](QWidget* d) {
        QTabBar* tabs = d->findChild<QTabWidget*>()->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        TPlannerSession::Click(d, QStringLiteral("Import groups"));
    });
    S->OnMessage(QStringLiteral("OK"), &refusal);
    ASSERT_TRUE(S->Menu({"File", "Import Guests", "From the Clipboard..."}));
    ASSERT_TRUE(S->AllDialogsAnswered());
    EXPECT_TRUE(refusal.startsWith(QStringLiteral("Nothing was imported: the import would make 1 new guest groups, "
                                                  "but only 0 more can be made")))
        << refusal.toStdString();
    EXPECT_EQ(Event()->GroupList()->Count(), groups + 1);
    EXPECT_EQ(Event()->GuestList()->Count(), 2);
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

// An event of 804 households opens with 36 groups without a role. The message at opening named
// only how many; New Group and an import, refused for want of a role id, said that every group
// had a role of its own. Now the first message names the groups, and the refusals say what is
// true: a new group takes a role of its own, every id is taken, and 36 groups go without.
TEST_F(GroupRoleLimit, TheMessagesOfAnEventOfMoreGroupsThanRoleIdsNameTheGroupsAndSayWhatIsTrue) {
    QString warning;
    Open(WriteEvent("wedding.qve", 804, "Wedding"), [&] { S->OnMessage(QStringLiteral("OK"), &warning); });
    ASSERT_TRUE(S->AllDialogsAnswered());
    ASSERT_EQ(Event()->GroupList()->CountWithoutRole(), 36);
    EXPECT_TRUE(warning.startsWith(QStringLiteral("36 of the 804 guest groups of this event have no group role")))
        << warning.toStdString();
    EXPECT_TRUE(warning.contains(QStringLiteral(
        "These groups have none: Household 769, Household 770, Household 771, Household 772, Household 773, "
        "Household 774, Household 775, Household 776, Household 777, Household 778, ... and 26 more.")))
        << warning.toStdString();

    const QString said = QStringLiteral("all %1 roles the program gives to guest groups and roles of your own are taken; "
                                         "36 groups of this event already go without one")
                             .arg(RuntimeRoleIDCount);
    QString refusal;
    S->OnMessage(QStringLiteral("OK"), &refusal);
    ASSERT_TRUE(S->Menu({"Guests", "New Group..."}));
    ASSERT_TRUE(S->AllDialogsAnswered());
    EXPECT_TRUE(refusal.startsWith(QStringLiteral("No further guest group can be made: a new group takes a role of its own")))
        << refusal.toStdString();
    EXPECT_TRUE(refusal.contains(said)) << refusal.toStdString();
    EXPECT_FALSE(refusal.contains(QStringLiteral("every group has a role"), Qt::CaseInsensitive)) << refusal.toStdString();

    ImportFile("First name;Surname;Group\r\nAnna;Berg;Berg\r\n", [&] { S->OnMessage(QStringLiteral("OK"), &refusal); });
    ASSERT_TRUE(S->AllDialogsAnswered());
    EXPECT_TRUE(refusal.startsWith(QStringLiteral("Nothing was imported: the import would make 1 new guest groups, but only 0 "
                                                  "more can be made: a new group takes a role of its own")))
        << refusal.toStdString();
    EXPECT_TRUE(refusal.contains(QStringLiteral("; 36 groups of this event already go without one."))) << refusal.toStdString();
    EXPECT_FALSE(refusal.contains(QStringLiteral("every group has a role"), Qt::CaseInsensitive)) << refusal.toStdString();
    EXPECT_EQ(Event()->GroupList()->Count(), 804);
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

// Groups without a name (nor a key) among those without a role were listed as ", , , ," in the
// message at opening. They are counted in one entry ahead of the named ones, which the list
// never cuts off. Review pictures of the message in both languages.
TEST_F(GroupRoleLimit, GroupsWithoutANameAreCountedInTheMessageOfGroupsWithoutARole) {
    QByteArray xml = HouseholdsEvent(800, "Wedding");
    for (int i = 769; i <= 772; ++i) {
        const QByteArray n = QByteArray::number(i);
        xml.replace("groupid=\"hh" + n + "\" ", "")
            .replace("<GROUPID>hh" + n + "</GROUPID>\r\n", "")
            .replace("<GROUPNAME>Household " + n + "</GROUPNAME>\r\n", "");
    }
    const QString path = Dir.filePath(QStringLiteral("wedding.qve"));
    test::WriteFile(path, xml);
    QDir().mkpath(test::ArtifactDir());
    QString warning, title;
    Open(path, [&] {
        S->OnDialog(QStringLiteral("MessageForm"), [&](QWidget* d) {
            if (auto* label = d->findChild<QLabel*>(QStringLiteral("Message"))) warning = label->text();
            title = d->windowTitle();
            EXPECT_TRUE(d->grab().save(test::ArtifactDir() + QStringLiteral("/groups_without_role_nameless_en.png")));
            TPlannerSession::Click(d, QStringLiteral("OK"));
        });
    });
    ASSERT_TRUE(S->AllDialogsAnswered());
    ASSERT_EQ(Event()->GroupList()->CountWithoutRole(), 32);
    EXPECT_EQ(title, QStringLiteral("Open event"));
    EXPECT_TRUE(warning.startsWith(QStringLiteral("32 of the 800 guest groups of this event have no group role")))
        << warning.toStdString();
    EXPECT_TRUE(warning.contains(QStringLiteral(
        "These groups have none: 4 groups without a name, Household 773, Household 774, Household 775, Household 776, "
        "Household 777, Household 778, Household 779, Household 780, Household 781, ... and 19 more.")))
        << warning.toStdString();
    EXPECT_FALSE(warning.contains(QStringLiteral(", ,"))) << warning.toStdString();
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();

    SetLanguage(QStringLiteral("DE"));
    const QString german = PromptText(QStringLiteral("GROUPS_WITHOUT_ROLE"),
                                      {32, 800, RuntimeRoleIDCount,
                                       ShortNameList({PromptText(QStringLiteral("GROUPS_WITHOUT_NAME"), {4}),
                                                      QStringLiteral("Haushalt 773")},
                                                     10, QStringLiteral(", "))});
    std::unique_ptr<TMessageForm> box(CreateMessageDialog(german, mtWarning, MsgBtn(mbOK), mbOK));
    box->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
    EXPECT_TRUE(box->grab().save(test::ArtifactDir() + QStringLiteral("/groups_without_role_nameless_de.png")));
    SetLanguage(QStringLiteral("EN"));
}

// The messages of this limit in both languages, as review pictures.
TEST_F(GroupRoleLimit, MessagesReviewPictures) {
    QStringList households;
    for (int i = 769; i <= 804; ++i) households.append(QStringLiteral("Household %1").arg(i));
    const std::pair<const char*, QVariantList> messages[] = {
        {"GROUPS_WITHOUT_ROLE", {36, 804, RuntimeRoleIDCount, ShortNameList(households, 10, QStringLiteral(", "))}},
        {"NO_FREE_ROLE_ID_GROUP", {RuntimeRoleIDCount}},
        {"NO_FREE_ROLE_ID_GROUP_WITHOUT", {RuntimeRoleIDCount, 36}},
        {"NO_FREE_ROLE_ID_ROLE", {RuntimeRoleIDCount}},
        {"IMPORT_TOO_MANY_GROUPS", {2, 1, RuntimeRoleIDCount}},
        {"IMPORT_TOO_MANY_GROUPS_WITHOUT", {1, 0, RuntimeRoleIDCount, 36}},
    };
    QDir().mkpath(test::ArtifactDir());
    for (const char* lang : {"EN", "DE"}) {
        SetLanguage(QLatin1String(lang));
        for (const auto& [key, args] : messages) {
            const QString text = PromptText(QLatin1String(key), args);
            EXPECT_FALSE(text.contains(QLatin1String(key))) << lang << " " << key;
            EXPECT_FALSE(text.contains(u'%')) << text.toStdString();
            std::unique_ptr<TMessageForm> box(CreateMessageDialog(text, mtWarning, MsgBtn(mbOK), mbOK));
            box->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
            EXPECT_TRUE(box->grab().save(test::ArtifactDir() + QStringLiteral("/%1_%2.png").arg(QString::fromLatin1(key).toLower(), QString::fromLatin1(lang).toLower())));
        }
    }
    SetLanguage(QStringLiteral("EN"));
}

} // namespace
} // namespace qv
