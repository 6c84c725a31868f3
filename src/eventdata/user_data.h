#pragma once

// Users of the multi-user server and their rights. Every person who works on a server event is
// a user with named yes/no rights (fields "Auth_..." of the user record) and a set of seat
// categories; a user may only seat on, or change, what lies in one of those categories.
// Without a server connection there is no current user and every check allows everything.

#include "foundation/hash_table.h"
#include "plan/plan_types.h"
#include "server/audit_data.h"
#include "server/rest_object.h"

#include <QJsonObject>
#include <QString>

#include <memory>

namespace qv {

class TGenericDataSet;

// A user of the server (entity "User" in the entity set "Users").
class TQV_User : public IQV_RESTObject {
public:
    ~TQV_User() override;
    TQV_User(const TQV_User&) = delete;
    TQV_User& operator=(const TQV_User&) = delete;

    // A new user with the default rights; "User_id", "User_name" and "User_name2" are userid.
    static std::unique_ptr<TQV_User> CreateUser(const QString& userid);
    // A user from a server entity: exactly the server's fields, no defaults.
    static std::unique_ptr<TQV_User> CreateFromJson(const QJsonObject& createdata);

    // The Boolean field named `permission` ("Auth_guest_modify" ...); false when absent.
    bool IsAuthorized(const QString& permission) const;
    // True for a seat or guest whose category is one of the user's cached categories; false
    // for no object and for objects that carry no category.
    bool CanModifyObject(const IQV_RESTObject* iobj) const;
    // Rebuilds the cached categories from the five seat Booleans.
    void UpdateCategories();
    // The lowest cached category; sa_UserDefault when there is none. New guests take it.
    TAuthCategory GetDefaultAuth() const;

    // The seat Booleans, read from the record each time (false when absent).
    bool ESeatAuth_All() const;
    bool ESeatAuth_A() const;
    bool ESeatAuth_B() const;
    bool ESeatAuth_C() const;
    bool ESeatAuth_D() const;
    TAuthCategories EAuthCategories() const { return FAuthCategories; }
    const QString& EUserID() const { return FUserId; }
    // "User_name" when not empty, else the user id.
    QString DisplayName() const;
    // The user's record (owned by the user).
    TGenericDataSet* UserData() const { return FUserData.get(); }

    // IQV_RESTObject
    void GetDBData(std::unique_ptr<TGenericDataSet>& dbdata) const override;
    TAuditData GetAuditData() const override { return FAuditData; }
    void SetDBDataJson(const QJsonObject& json) override;
    void SetAuditDataJson(const QJsonObject& json) override;
    QString GetObjectClassName() const override;
    // The stored URI, else the key address built from "User_id" (see UserRESTURI).
    QString GetRESTURI() const override;
    void SetRESTURI(const QString& uri) override { FRESTURI = uri; }
    // Whether the server gave the user its address (the user exists there).
    bool HasServerAddress() const { return !FRESTURI.isEmpty(); }
    QString GetRESTEntity() const override;
    QString GetRESTCreateURI() const override;
    void SetModified(bool bValue) override { FModified = bValue; }
    bool IsModified() const override { return FModified; }
    void BeforeDestroy() override {}

private:
    TQV_User();

    TAuditData FAuditData;
    std::unique_ptr<TGenericDataSet> FUserData;
    QString FUserId;
    QString FRESTURI;
    bool FModified = false;
    TAuthCategories FAuthCategories;
};

// Whether the user holds the seating right of the category (the right for all seats stands for
// sa_UserDefault).
bool UserHasAuthCategory(const TQV_User& user, TAuthCategory category);

// The server address of the user with this id: "Users('" + id + "')", the id written as an
// OData string literal (single quotes doubled) and percent-encoded, so that quotes, blanks and
// slashes in an id cannot break the address.
QString UserRESTURI(const QString& userid);

// The users of the server, keyed by user id. The list owns its users.
class TUserList : public IQV_RESTObjectList {
public:
    TUserList();
    ~TUserList() override;
    TUserList(const TUserList&) = delete;
    TUserList& operator=(const TUserList&) = delete;

    using TUserMap = THashTable<QString, TQV_User*>;
    const TUserMap& UserMap() const { return FUserMap; }

    // The user stored under the id; nullptr when there is none.
    TQV_User* GetUser(const QString& userid) const;
    // Takes ownership of the user and stores it under its "User_id", then tells the listeners.
    // A user of the same id in the list already fails the assertion (the caller keeps the
    // user then).
    void AddUser(TQV_User* user);
    // Removes the user's entry and tells the listeners; the user is not freed: the caller owns
    // it from now on.
    void RemoveUser(TQV_User* user);
    // Message 1054 to the user-list listeners, unless the main window is loading an event.
    void NotifyUserListChange();

    // IQV_RESTObjectList
    QList<IQV_RESTObject*> GetEntryList() const override;
    QString GetObjectClassName() const override;
    void CreateObjectFromJSON(const QJsonValue& json, IQV_RESTObject*& obj) override;
    QString GetRESTEntity() const override;
    QString GetRESTURI() const override;
    // RemoveUser, then DELETE on the server through the server client.
    void Delete(IQV_RESTObject* obj) override;
    void SetModified(bool bValue) override { FModified = bValue; }
    bool IsModified() const override { return FModified; }
    void NotifyUpdate() override { NotifyUserListChange(); }

private:
    TUserMap FUserMap;
    bool FModified = false;
};

// The one user list of the process.
TUserList& UserList();

// A right check by name against the current user (true when there is none).
bool IsCurrentUserAuthorized(const QString& right);
// The modify check of an object against the current user (true when there is none).
bool CanCurrentUserModifyObject(const IQV_RESTObject* obj);

} // namespace qv
