/*
 * Keeps user accounts with their rights, and answers whether the current user may do something or
 * change a given object. A user's fields live in one data set, filled with defaults for a new user
 * or from the server's JSON. The seat Booleans in it are condensed into a category set, which must
 * be rebuilt after the fields change because object checks read the set and not the fields. A
 * shared list owns the users by "User_id", reports additions and removals to listeners, and passes
 * deletions on to the REST client.
 */
#include "eventdata/user_data.h"

#include "eventdata/data_services.h"
#include "eventdata/generic_data_set.h"
#include "foundation/qv_assert.h"

#include <QUrl>

namespace qv {

namespace {

const QString kUserId = QStringLiteral("User_id");
const QString kUserName = QStringLiteral("User_name");

// The seat Booleans and the categories they grant.
struct TSeatAuthField {
    const char* Field;
    TAuthCategory Category;
};
// The order matters: GetDefaultAuth returns the first entry the user holds, so "Auth_seat_all"
// outranks the four single categories.
constexpr TSeatAuthField kSeatAuthFields[] = {
    {"Auth_seat_all", sa_UserDefault}, {"Auth_seat_a", sa_userA}, {"Auth_seat_b", sa_userB},
    {"Auth_seat_c", sa_userC},         {"Auth_seat_d", sa_userD},
};

// The fallback is false, so a right without a value in the record counts as not granted.
bool ReadBool(const TGenericDataSet& record, const char* field) {
    return record.GetFieldAsBoolean(QLatin1String(field), false);
}

} // namespace

// Quotes are doubled before the percent encoding, as an OData string literal needs; the other way
// round, they would already be %27 and the replacement would find none. For example, d'or becomes
// d''or and then Users('d%27%27or').
QString UserRESTURI(const QString& userid) {
    QString literal = userid;
    literal.replace(u'\'', QLatin1String("''"));
    return QStringLiteral("Users('%1')").arg(QString::fromLatin1(QUrl::toPercentEncoding(literal)));
}

TQV_User::TQV_User() : FUserData(std::make_unique<TGenericDataSet>()) {}

TQV_User::~TQV_User() = default;

// The id also serves as both names until others are set. With these defaults the category set
// holds just sa_UserDefault, from "Auth_seat_all".
std::unique_ptr<TQV_User> TQV_User::CreateUser(const QString& userid) {
    std::unique_ptr<TQV_User> user(new TQV_User());
    TGenericDataSet& data = *user->FUserData;
    data.SetField(kUserId, userid);
    data.SetField(kUserName, userid);
    data.SetField(QStringLiteral("User_name2"), userid);
    data.SetField(QStringLiteral("Role_name"), QStringLiteral("qv_access"));
    static const struct {
        const char* Field;
        bool Value;
    } kDefaultRights[] = {
        {"Auth_seat_a", false},        {"Auth_seat_b", false},      {"Auth_seat_c", false},
        {"Auth_seat_d", false},        {"Auth_seat_all", true},     {"Auth_guest_modify", true},
        {"Auth_guest_view", true},     {"Auth_room_modify", true},  {"Auth_room_view", true},
        {"Auth_ticket_view", true},    {"Auth_ticket_print", true}, {"Auth_seating_view", true},
        {"Auth_seating_modify", true}, {"Auth_admin", false},       {"Auth_report_modify", true},
        {"Auth_report", true},
    };
    for (const auto& right : kDefaultRights)
        data.SetFieldAsBoolean(QLatin1String(right.Field), right.Value);
    user->FUserId = userid;
    // The rights were written straight into the data set, so the category set is still empty here.
    user->UpdateCategories();
    return user;
}

std::unique_ptr<TQV_User> TQV_User::CreateFromJson(const QJsonObject& createdata) {
    std::unique_ptr<TQV_User> user(new TQV_User());
    user->SetDBDataJson(createdata);
    user->SetAuditDataJson(createdata);
    user->FUserId = user->FUserData->GetField(kUserId);
    user->UpdateCategories();
    return user;
}

bool TQV_User::IsAuthorized(const QString& permission) const {
    return FUserData->GetFieldAsBoolean(permission, false);
}

// A null object, or one that reports no category, is refused; otherwise the user must hold exactly
// the object's category.
bool TQV_User::CanModifyObject(const IQV_RESTObject* iobj) const {
    TAuthCategory category = sa_UserDefault;
    if (!iobj || !iobj->GetAuthCategory(category)) return false;
    return FAuthCategories.Contains(category);
}

// Builds a fresh set and replaces the old one, so a category whose Boolean has turned false
// disappears. With "Auth_seat_all" and "Auth_seat_b" true, the set is sa_UserDefault and sa_userB.
void TQV_User::UpdateCategories() {
    TAuthCategories categories;
    for (const TSeatAuthField& f : kSeatAuthFields)
        if (ReadBool(*FUserData, f.Field)) categories.Include(f.Category);
    FAuthCategories = categories;
}

// A user holding sa_userB and sa_userD gets sa_userB. A user with no category also gets
// sa_UserDefault, so the result alone does not prove that the user holds it.
TAuthCategory TQV_User::GetDefaultAuth() const {
    for (const TSeatAuthField& f : kSeatAuthFields)
        if (FAuthCategories.Contains(f.Category)) return f.Category;
    return sa_UserDefault;
}

bool TQV_User::ESeatAuth_All() const {
    return ReadBool(*FUserData, "Auth_seat_all");
}
bool TQV_User::ESeatAuth_A() const {
    return ReadBool(*FUserData, "Auth_seat_a");
}
bool TQV_User::ESeatAuth_B() const {
    return ReadBool(*FUserData, "Auth_seat_b");
}
bool TQV_User::ESeatAuth_C() const {
    return ReadBool(*FUserData, "Auth_seat_c");
}
bool TQV_User::ESeatAuth_D() const {
    return ReadBool(*FUserData, "Auth_seat_d");
}

QString TQV_User::DisplayName() const {
    const QString name = FUserData->GetField(kUserName);
    return name.isEmpty() ? FUserData->GetField(kUserId) : name;
}

// Fills the caller's data set when there is one and creates it otherwise; the user's own record
// stays with the user.
void TQV_User::GetDBData(std::unique_ptr<TGenericDataSet>& dbdata) const {
    if (!dbdata) dbdata = std::make_unique<TGenericDataSet>();
    dbdata->Assign(FUserData.get());
}

void TQV_User::SetDBDataJson(const QJsonObject& json) {
    IQVDataServices* services = GetDataServices();
    IQVRESTClient* client = services ? services->RESTClient() : nullptr;
    // With a REST client, the client converts the JSON into the record; without one, the JSON is
    // assigned directly.
    if (client)
        client->UpdateDatasetFromJSON(this, FUserData.get(), json);
    else
        FUserData->Assign(json);
    // The server's address of the entity: the member itself, or the field the conversion made
    // of "__metadata". An answer without one keeps the address already known.
    QString uri = json.value(QLatin1String("__resturi")).toString();
    if (uri.isEmpty()) uri = FUserData->GetField(QStringLiteral("__resturi"));
    if (!uri.isEmpty()) FRESTURI = uri;
    UpdateCategories();
}

void TQV_User::SetAuditDataJson(const QJsonObject& json) {
    ReadAuditDataFromJSON(FAuditData, json);
}

QString TQV_User::GetObjectClassName() const {
    return QStringLiteral("TQV_User");
}

// The address the server gave takes precedence; one built from "User_id" stands in until then.
QString TQV_User::GetRESTURI() const {
    if (!FRESTURI.isEmpty()) return FRESTURI;
    return UserRESTURI(FUserData->GetField(kUserId));
}

QString TQV_User::GetRESTEntity() const {
    return QStringLiteral("User");
}

QString TQV_User::GetRESTCreateURI() const {
    return QStringLiteral("Users");
}

TUserList::TUserList() : FUserMap(DefaultHashCapacity, DefaultHashLoadFactor) {}

// The list owns its users and frees those still in it; a user taken out by RemoveUser is no longer
// covered.
TUserList::~TUserList() {
    FreeHashTableValues(&FUserMap);
}

TQV_User* TUserList::GetUser(const QString& userid) const {
    return FUserMap.Get(userid, nullptr);
}

// The key is read from the record at this moment, so "User_id" must be filled in beforehand and
// not yet be in the list. Ownership passes to the list.
void TUserList::AddUser(TQV_User* user) {
    QV_ASSERT(user != nullptr);
    const QString userid = user->UserData()->GetField(kUserId);
    QV_ASSERT(!FUserMap.ContainsKey(userid));
    FUserMap.Put(userid, user);
    NotifyUserListChange();
}

// The user is looked up by its present "User_id", which must therefore still be the one it was
// added under. The object itself is not freed, and Delete goes on using it.
void TUserList::RemoveUser(TQV_User* user) {
    if (!user) return;
    FUserMap.Remove(user->UserData()->GetField(kUserId));
    NotifyUserListChange();
}

// Silent while data is loading, so filling the list does not alert listeners for every user.
void TUserList::NotifyUserListChange() {
    IQVDataServices* services = GetDataServices();
    if (!services || services->IsLoading()) return;
    services->NotifyListeners(TQVListenerList::UserList, WM_ROLEIMAGELISTCHANGE);
}

QList<IQV_RESTObject*> TUserList::GetEntryList() const {
    QList<IQV_RESTObject*> list;
    list.reserve(FUserMap.Count());
    for (TQV_User* user : FUserMap.Values())
        list.append(user);
    return list;
}

QString TUserList::GetObjectClassName() const {
    return QStringLiteral("TUserList");
}

void TUserList::CreateObjectFromJSON(const QJsonValue& json, IQV_RESTObject*& obj) {
    if (json.isUndefined() || json.isNull()) return;
    std::unique_ptr<TQV_User> user = TQV_User::CreateFromJson(json.toObject());
    // The list stores the plain pointer first; the release below then gives up the local
    // ownership, so the user is not freed twice. For null or undefined JSON, obj stays as the
    // caller set it.
    AddUser(user.get());
    obj = user.release();
}

QString TUserList::GetRESTEntity() const {
    return QStringLiteral("User");
}

QString TUserList::GetRESTURI() const {
    return QStringLiteral("Users");
}

// The user leaves the list before the server is asked to delete it, and without a REST client the
// removal is local. Objects of another type, and null, are ignored.
void TUserList::Delete(IQV_RESTObject* obj) {
    auto* user = dynamic_cast<TQV_User*>(obj);
    if (!user) return;
    RemoveUser(user);
    IQVDataServices* services = GetDataServices();
    if (IQVRESTClient* client = services ? services->RESTClient() : nullptr)
        client->DeleteRESTObject(user);
}

TUserList& UserList() {
    static TUserList list;
    return list;
}

// Without data services or a current user everything is allowed; rights restrict only when a user
// is present.
bool IsCurrentUserAuthorized(const QString& right) {
    IQVDataServices* services = GetDataServices();
    const TQV_User* user = services ? services->CurrentUser() : nullptr;
    return !user || user->IsAuthorized(right);
}

// The same rule applies here: with no current user even a null object passes, while with one it is
// refused.
bool CanCurrentUserModifyObject(const IQV_RESTObject* obj) {
    IQVDataServices* services = GetDataServices();
    const TQV_User* user = services ? services->CurrentUser() : nullptr;
    return !user || user->CanModifyObject(obj);
}

// Reads the Booleans in the record directly, not the category set. A value outside the five cases
// gives false.
bool UserHasAuthCategory(const TQV_User& user, TAuthCategory category) {
    switch (category) {
    case sa_UserDefault:
        return user.ESeatAuth_All();
    case sa_userA:
        return user.ESeatAuth_A();
    case sa_userB:
        return user.ESeatAuth_B();
    case sa_userC:
        return user.ESeatAuth_C();
    case sa_userD:
        return user.ESeatAuth_D();
    }
    return false;
}

} // namespace qv
