/*
 * Checks how a user's right fields become answers about what that user may do, how a user is built
 * from server JSON, and how a list of users adds, drops and reports its entries. UserServices
 * registers itself as the global services for its own lifetime and records listener messages and
 * delete requests, which the tests then compare. Rights flow from the record's fields into a
 * cached category set, and the object checks consult that set, so it has to be refreshed after the
 * seat fields are edited. The list tests pass raw pointers and therefore also pin down who frees a
 * user at each step.
 */
#include "eventdata/user_data.h"

#include "eventdata/data_services.h"
#include "eventdata/generic_data_set.h"
#include "foundation/errors.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

using namespace qv;

namespace {

// The main window as the users see it: loading flag, current user, listener messages and the
// server client's deletes.
class UserServices : public IQVDataServices, public IQVRESTClient {
public:
    // Registration lasts exactly as long as the object. The destructor puts null back so that the
    // next test starts without services; the first check in RightChecksAgainstTheCurrentUser
    // depends on that.
    UserServices() { SetDataServices(this); }
    ~UserServices() override { SetDataServices(nullptr); }

    TGenericDataSet* GetDataSetByName(const QString&) override { return nullptr; }
    QString ReadConfigString(const QString&, const QString&, const QString& def) override {
        return def;
    }
    QStringList ReadDefaultsSectionValues(const QString&) override { return {}; }
    bool IsLoading() override { return Loading; }
    TQV_User* CurrentUser() override { return User; }
    // Messages are kept in order with their list, so a test can check both what was sent and, by
    // the unchanged count, that nothing was sent.
    void NotifyListeners(TQVListenerList list, quint32 message) override {
        Messages.emplace_back(list, message);
    }
    // One object plays both roles. With WithClient false the callers get a null client and have to
    // manage without one, which is the path the FromServerEntity tests take.
    IQVRESTClient* RESTClient() override { return WithClient ? this : nullptr; }

    void UpdateDatasetFromJSON(IQV_RESTObject*, TGenericDataSet* dataset,
                               const QJsonObject& json) override {
        dataset->Assign(json);
    }
    // Only the pointer is noted and nothing is freed, so the test still has to delete the object
    // itself.
    void DeleteRESTObject(IQV_RESTObject* obj) override { Deleted.push_back(obj); }

    bool Loading = false;
    bool WithClient = false;
    TQV_User* User = nullptr;
    std::vector<std::pair<TQVListenerList, quint32>> Messages;
    std::vector<IQV_RESTObject*> Deleted;
};

// A seat or a guest as the rights checks see it.
class CategoryObject : public IQV_RESTObject {
public:
    explicit CategoryObject(TAuthCategory category, bool has = true)
        : FCategory(category), FHas(has) {}
    void GetDBData(std::unique_ptr<TGenericDataSet>&) const override {}
    TAuditData GetAuditData() const override { return {}; }
    void SetDBDataJson(const QJsonObject&) override {}
    void SetAuditDataJson(const QJsonObject&) override {}
    QString GetObjectClassName() const override { return "CategoryObject"; }
    QString GetRESTURI() const override { return {}; }
    void SetRESTURI(const QString&) override {}
    QString GetRESTEntity() const override { return {}; }
    QString GetRESTCreateURI() const override { return {}; }
    void SetModified(bool) override {}
    bool IsModified() const override { return false; }
    void BeforeDestroy() override {}
    // The category is written even when the result is false. A caller that ignored the result
    // would therefore see a plausible category, and the room case in
    // SeatCategoriesDecideWhatMayBeChanged relies on this.
    bool GetAuthCategory(TAuthCategory& category) const override {
        category = FCategory;
        return FHas;
    }

private:
    TAuthCategory FCategory;
    bool FHas;
};

// Only two of the rights are supplied, so tests can tell a right the server left out from one it
// sent as false. The two times use the /Date(milliseconds)/ form and lie five seconds apart.
QJsonObject ServerUser(const QString& id, bool seatAll, bool seatB) {
    QJsonObject json{
        {"__metadata", QJsonObject{{"uri", "https://srv/odata/Users('" + id + "')"}}},
        {"User_id", id},
        {"User_name", "Name of " + id},
        {"Auth_seat_all", seatAll},
        {"Auth_seat_b", seatB},
        {"Ts_create", "/Date(1700000000000)/"},
        {"Ts_modif", "/Date(1700000005000)/"},
        {"Created_by", "admin"},
    };
    return json;
}

} // namespace

TEST(User, CreateUserGivesTheDefaultRights) {
    const auto user = TQV_User::CreateUser("u1");
    const TGenericDataSet& data = *user->UserData();
    const QStringList expectedOrder = {"User_id",
                                       "User_name",
                                       "User_name2",
                                       "Role_name",
                                       "Auth_seat_a",
                                       "Auth_seat_b",
                                       "Auth_seat_c",
                                       "Auth_seat_d",
                                       "Auth_seat_all",
                                       "Auth_guest_modify",
                                       "Auth_guest_view",
                                       "Auth_room_modify",
                                       "Auth_room_view",
                                       "Auth_ticket_view",
                                       "Auth_ticket_print",
                                       "Auth_seating_view",
                                       "Auth_seating_modify",
                                       "Auth_admin",
                                       "Auth_report_modify",
                                       "Auth_report"};
    EXPECT_EQ(data.GetFieldList(), expectedOrder);
    EXPECT_EQ(data.GetField("User_name"), "u1");
    EXPECT_EQ(data.GetField("User_name2"), "u1");
    EXPECT_EQ(data.GetField("Role_name"), "qv_access");
    EXPECT_EQ(user->EUserID(), "u1");
    EXPECT_EQ(user->DisplayName(), "u1");

    // The first four fields are text, so mid(4) leaves the 16 rights. Five of them are denied and
    // the other eleven must be granted, each both as a boolean and as the stored text "1" or "0".
    const QStringList denied = {"Auth_admin", "Auth_seat_a", "Auth_seat_b", "Auth_seat_c",
                                "Auth_seat_d"};
    for (const QString& right : expectedOrder.mid(4)) {
        EXPECT_EQ(user->IsAuthorized(right), !denied.contains(right)) << right.toStdString();
        EXPECT_EQ(data.GetField(right), denied.contains(right) ? "0" : "1");
    }
    EXPECT_TRUE(user->IsAuthorized("auth_GUEST_modify")); // field names ignore case
    EXPECT_FALSE(user->IsAuthorized("Auth_unknown"));     // a missing right is no right

    // Auth_seat_all stands for the default category alone, not for every category: it is the only
    // seat right switched on here, and the set holds just sa_UserDefault.
    EXPECT_EQ(user->EAuthCategories(), TAuthCategories({sa_UserDefault}));
    EXPECT_EQ(user->GetDefaultAuth(), sa_UserDefault);
    EXPECT_TRUE(user->ESeatAuth_All());
    EXPECT_FALSE(user->ESeatAuth_A());
}

TEST(User, SeatCategoriesDecideWhatMayBeChanged) {
    struct Case {
        const char* name;
        QStringList trueSeatFields;
        TAuthCategories categories;
        TAuthCategory defaultAuth;
    };
    // The default category is one the user holds, where there is one: b and d give sa_userB. With
    // no seat right the set is empty, yet the default is still sa_UserDefault.
    const Case cases[] = {
        {"b and d", {"Auth_seat_b", "Auth_seat_d"}, {sa_userB, sa_userD}, sa_userB},
        {"none", {}, {}, sa_UserDefault},
        {"all and c", {"Auth_seat_all", "Auth_seat_c"}, {sa_UserDefault, sa_userC}, sa_UserDefault},
    };
    const TAuthCategory every[] = {sa_UserDefault, sa_userA, sa_userB, sa_userC, sa_userD};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto user = TQV_User::CreateUser("u");
        // All five fields are written, not just the true ones, because a new user starts with
        // Auth_seat_all on. Without the explicit false, the first two cases would keep the default
        // category.
        for (const char* f :
             {"Auth_seat_all", "Auth_seat_a", "Auth_seat_b", "Auth_seat_c", "Auth_seat_d"})
            user->UserData()->SetFieldAsBoolean(f, c.trueSeatFields.contains(f));
        // The cached set follows the record only when asked to.
        EXPECT_EQ(user->EAuthCategories(), TAuthCategories({sa_UserDefault}));
        user->UpdateCategories();
        EXPECT_EQ(user->EAuthCategories(), c.categories);
        EXPECT_EQ(user->GetDefaultAuth(), c.defaultAuth);
        // Membership is exact. In "all and c" the seats of the default category and of C may be
        // changed, while A, B and D are refused although Auth_seat_all is set.
        for (TAuthCategory cat : every) {
            const CategoryObject seat(cat);
            EXPECT_EQ(user->CanModifyObject(&seat), c.categories.Contains(cat)) << int(cat);
        }
        // Objects without a category, and no object, are never the user's.
        const CategoryObject room(sa_UserDefault, false);
        // In "all and c" the user does hold sa_UserDefault, the value the room reports, so this
        // refusal can only come from GetAuthCategory returning false.
        EXPECT_FALSE(user->CanModifyObject(&room));
        EXPECT_FALSE(user->CanModifyObject(nullptr));
    }
}

TEST(User, SeatBooleansAreReadLive) {
    auto user = TQV_User::CreateUser("u");
    // No UpdateCategories call is needed here, unlike for the category set. The text "true" counts
    // as well as the "1" that CreateUser stores.
    user->UserData()->SetField("Auth_seat_c", "true");
    EXPECT_TRUE(user->ESeatAuth_C());
    user->UserData()->RemoveField("Auth_seat_all");
    EXPECT_FALSE(user->ESeatAuth_All());
}

TEST(User, RESTURIQuotesAndEncodesTheId) {
    const struct {
        QString id;
        QString uri;
    } cases[] = {
        {"u1", "Users('u1')"},
        {"o'neil", "Users('o%27%27neil')"},
        {"Anna Meier", "Users('Anna%20Meier')"},
        {"a/b", "Users('a%2Fb')"},
        {"x' or 'a/b c", "Users('x%27%27%20or%20%27%27a%2Fb%20c')"},
        {"M\u00fcller", "Users('M%C3%BCller')"},
    };
    // The quote is doubled first and then percent-encoded: o'neil becomes o''neil and then
    // o%27%27neil. The outer quotes belong to the key syntax and stay as they are. Other
    // characters are encoded by their UTF-8 bytes, so the one letter ü gives %C3%BC.
    for (const auto& c : cases) {
        auto user = TQV_User::CreateUser(c.id);
        EXPECT_EQ(user->GetRESTURI(), c.uri) << c.id.toStdString();
    }
    auto user = TQV_User::CreateUser("u1");
    // A URI that has been set is returned unchanged and takes the place of the one built from the
    // id; it is not encoded again.
    user->SetRESTURI("https://srv/odata/Users('u1')");
    EXPECT_EQ(user->GetRESTURI(), "https://srv/odata/Users('u1')");
    EXPECT_EQ(user->GetRESTEntity(), "User");
    EXPECT_EQ(user->GetRESTCreateURI(), "Users");
}

TEST(User, DisplayNameFallsBackToTheId) {
    auto user = TQV_User::CreateUser("u7");
    user->UserData()->SetField("User_name", "Eva");
    EXPECT_EQ(user->DisplayName(), "Eva");
    // An empty name counts as no name, so the display never turns blank while there is an id.
    user->UserData()->SetField("User_name", "");
    EXPECT_EQ(user->DisplayName(), "u7");
}

TEST(User, FromServerEntityHasOnlyTheServerFields) {
    UserServices services; // no server client: the record's own JSON conversion
    auto user = TQV_User::CreateFromJson(ServerUser("s1", false, true));
    EXPECT_EQ(user->EUserID(), "s1");
    EXPECT_EQ(user->DisplayName(), "Name of s1");
    EXPECT_EQ(user->GetRESTURI(), "https://srv/odata/Users('s1')");
    // Nobody called UpdateCategories: CreateFromJson has to fill the cached set itself once the
    // fields are in.
    EXPECT_EQ(user->EAuthCategories(), TAuthCategories({sa_userB}));
    EXPECT_FALSE(user->IsAuthorized("Auth_guest_modify")); // no defaults for server users
    EXPECT_EQ(user->GetAuditData().Ts_create, 1700000000000);
    EXPECT_EQ(user->GetAuditData().Created_by, "admin");

    // GetDBData receives an empty pointer and must create the data set, so the null check comes
    // before any use of the copy.
    std::unique_ptr<TGenericDataSet> copy;
    user->GetDBData(copy);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetFieldList(), user->UserData()->GetFieldList());
    EXPECT_EQ(copy->GetField("User_id"), "s1");
}

TEST(User, FromServerEntityWithoutAuditMembers) {
    UserServices services;
    QJsonObject json = ServerUser("s3", true, false);
    for (const char* audit : {"Ts_create", "Ts_modif", "Created_by"})
        json.remove(audit);
    std::unique_ptr<TQV_User> user;
    ASSERT_NO_THROW(user = TQV_User::CreateFromJson(json));
    EXPECT_EQ(user->EUserID(), "s3");
    // Missing audit members become zero times and empty names.
    const TAuditData audit = user->GetAuditData();
    EXPECT_EQ(audit.Ts_create, 0);
    EXPECT_EQ(audit.Ts_modif, 0);
    EXPECT_EQ(audit.Created_by, "");
    EXPECT_EQ(audit.Modified_by, "");
}

TEST(UserList, AddRemoveAndNotify) {
    UserServices services;
    TUserList list;
    auto owned = TQV_User::CreateUser("u1");
    // The list takes over the user when AddUser succeeds, hence release(). The duplicate further
    // down is passed with get() instead, because a refused user stays with its unique_ptr.
    TQV_User* u1 = owned.release();
    list.AddUser(u1);
    EXPECT_EQ(list.GetUser("u1"), u1);
    EXPECT_EQ(list.GetUser("u2"), nullptr);
    ASSERT_EQ(services.Messages.size(), 1u);
    EXPECT_EQ(services.Messages[0],
              std::make_pair(TQVListenerList::UserList, WM_ROLEIMAGELISTCHANGE));

    // A second user of the same id breaks the list's invariant; the caller keeps it.
    auto duplicate = TQV_User::CreateUser("u1");
    EXPECT_THROW(list.AddUser(duplicate.get()), EAssertionFailed);
    EXPECT_EQ(list.GetUser("u1"), u1);

    // While an event loads, nobody is told.
    services.Loading = true;
    list.AddUser(TQV_User::CreateUser("u2").release());
    list.RemoveUser(u1);
    EXPECT_EQ(services.Messages.size(), 1u);
    EXPECT_EQ(list.GetUser("u1"), nullptr);
    delete u1; // removed users belong to the caller
    services.Loading = false;
    // The pointer is fetched before the removal, since afterwards the list can no longer find the
    // user and it could not be freed.
    TQV_User* u2Removed = list.GetUser("u2");
    list.RemoveUser(u2Removed);
    // The count rises by just one, so the changes made during loading were dropped, not saved up
    // for later.
    EXPECT_EQ(services.Messages.size(), 2u);
    delete u2Removed;
}

TEST(UserList, ServerSynchronisationInterface) {
    UserServices services;
    services.WithClient = true;
    // Declared after the services and so destroyed before them: whatever the list calls while
    // freeing its users still finds them registered.
    TUserList list;
    IQV_RESTObject* obj = nullptr;
    list.CreateObjectFromJSON(QJsonValue(QJsonValue::Null), obj);
    EXPECT_EQ(obj, nullptr);
    EXPECT_TRUE(list.GetEntryList().isEmpty());

    list.CreateObjectFromJSON(ServerUser("s1", true, false), obj);
    ASSERT_NE(obj, nullptr);
    // The same variable is overwritten with s2. The first user is not lost, as the list holds it.
    list.CreateObjectFromJSON(ServerUser("s2", true, false), obj);
    EXPECT_EQ(list.GetEntryList().size(), 2);
    TQV_User* s2 = list.GetUser("s2");
    EXPECT_EQ(obj, s2);

    // Delete detaches the user and asks the server client to delete it; the caller frees it.
    list.Delete(s2);
    EXPECT_EQ(list.GetUser("s2"), nullptr);
    ASSERT_EQ(services.Deleted.size(), 1u);
    EXPECT_EQ(services.Deleted[0], s2);
    s2->BeforeDestroy();
    delete s2;
    EXPECT_EQ(list.GetEntryList().size(), 1); // s1 is freed with the list
    EXPECT_EQ(list.GetRESTURI(), "Users");
    EXPECT_EQ(list.GetRESTEntity(), "User");
}

TEST(UserList, RightChecksAgainstTheCurrentUser) {
    // No services, or no current user: everything is allowed.
    EXPECT_TRUE(IsCurrentUserAuthorized("Auth_admin"));
    UserServices services;
    const CategoryObject seatA(sa_userA);
    EXPECT_TRUE(IsCurrentUserAuthorized("Auth_admin"));
    EXPECT_TRUE(CanCurrentUserModifyObject(&seatA));

    auto user = TQV_User::CreateUser("u1");
    services.User = user.get();
    // This same question was answered with yes a moment ago. Once there is a current user, that
    // user's record decides, and a default user is no administrator and holds only sa_UserDefault,
    // which also rules out seatA below.
    EXPECT_FALSE(IsCurrentUserAuthorized("Auth_admin"));
    EXPECT_TRUE(IsCurrentUserAuthorized("Auth_seating_modify"));
    EXPECT_FALSE(CanCurrentUserModifyObject(&seatA));
    const CategoryObject seatDefault(sa_UserDefault);
    EXPECT_TRUE(CanCurrentUserModifyObject(&seatDefault));
}
