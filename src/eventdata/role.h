#pragma once

// Guest roles. Roles form a tree under the root role 0: a seat reserved for a role accepts a
// guest whose own role, or whose group's role, is that role or one of its members at any
// depth. Every guest group has a role of its own (a group role), a member of the root role.

#include "eventdata/generic_data_set.h"
#include "foundation/hash_table.h"
#include "foundation/huge_bitset.h"
#include "plan/plan_types.h"
#include "server/audit_data.h"
#include "server/rest_object.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>

#include <memory>
#include <vector>

class QImage;
class QIODevice;
class QJsonObject;
class QJsonValue;
class QXmlStreamAttributes;
class QXmlStreamReader;

namespace qv {

class TQV_Event;
class TQV_Guest;
class TQV_RoleImageList;
class TQV_GuestGroup;
class TQV_RoleList;
class TRoleConfig;
class TQV_RoleImage;

enum TRoleKind : quint8 { rtSystemRole, rtUserdefRole, rtGuestGroupRole };
enum TRoleImageType : quint8;

// Roles created at run time take the lowest free id from here upward.
inline constexpr int FirstRuntimeRoleID = 256;
// How many roles the program can make at run time (new roles and the roles of guest groups).
inline constexpr int RuntimeRoleIDCount = RoleIDMax - FirstRuntimeRoleID + 1;

class TQV_Role : public IQV_RESTObject {
public:
    TQV_Role(TQV_RoleList* owner, int roleid);
    ~TQV_Role() override;
    TQV_Role(const TQV_Role&) = delete;
    TQV_Role& operator=(const TQV_Role&) = delete;

    int RoleId() const { return FRoleId; }
    TRoleKind RoleKind() const { return FRoleKind; }
    TGenericDataSet* RoleData() const { return FRoleData.get(); }
    TQV_GuestGroup* GuestGroup() const { return FGuestGroup; }

    // For a group role the text "Members of Group '%s'" with the group's name; else the name.
    QString GetDisplayName() const;
    void SetDisplayName(const QString& name) { Rename(name); }
    QString GetRoleName() const;
    void SetRoleName(const QString& value);
    QString GetRoleLitid() const;
    void SetRoleLitid(const QString& value);
    QString GetRoleInfo() const;
    void SetRoleInfo(const QString& value);
    // The image GUID into "IMAGE"; the record's change handler takes the image and its index.
    void SetImage(const QUuid& imageguid);
    // Gives the role the name unless a role has it already (then false and the old name stays).
    bool Rename(const QString& name);

    // FImageIndex when known; else the image of the role's group when known; else the default
    // group-role picture for a role with members, the default role picture otherwise.
    int GetImageIndex() const;

    // Binds the role to a guest group: it becomes a group role and takes the group's info.
    void SetGuestGroup(TQV_GuestGroup* group);

    // Whether a seat reserved for this role admits the guest.
    bool IsCompatible(const TQV_Guest* guest) const;
    // 100 for a group role in the compatible set, 100 for an own role in it, 100 for the own
    // role equal to this role.
    int CalculateRoleScore(const TQV_Guest* guest) const;

    // False for a group role, for one of the role's parents, for itself and for a member.
    bool CanAddRole(int roleid) const;
    // Ids 0 to 2047 join (or leave) the direct members; "MEMBER_ROLES" is rewritten without
    // event. Other ids are ignored.
    void AddMemberRole(int roleid);
    void RemoveMemberRole(int roleid);
    // True when the role has a member other than itself.
    bool IsGroup() const;
    // The existing member roles (direct), ascending by id, the role itself excluded.
    std::vector<TQV_Role*> GetSubRoleList() const;
    // The existing roles of the compatible set other than the role itself, ascending by id.
    std::vector<TQV_Role*> GetCompatRoleList() const;

    // The server entity "Role".
    void GetDBData(std::unique_ptr<TGenericDataSet>& dbdata) const override;
    TAuditData GetAuditData() const override { return FAuditData; }
    void SetDBDataJson(const QJsonObject& json) override;
    void SetAuditDataJson(const QJsonObject& json) override;
    QString GetObjectClassName() const override { return QString(); }
    QString GetRESTURI() const override;
    void SetRESTURI(const QString& uri) override;
    QString GetRESTEntity() const override { return QStringLiteral("Role"); }
    QString GetRESTCreateURI() const override { return QStringLiteral("Roles"); }
    // The role's name in the questions about unsent changes.
    QString GetRESTDisplayName() const override { return GetDisplayName(); }
    // The picture goes as "FK_image_ID".
    QStringList RESTNamesOfField(const QString& field) const override;
    const TGenericDataSet* RESTFieldRecord() const override;
    // Member roles that name the same roles are alike, in whatever order and with whatever
    // separators they are written; the program's own group roles are no members the server keeps.
    // A translated role's names in two languages are alike.
    bool SameRESTValue(const QString& member, const QJsonValue& a, const QJsonValue& b) const override;
    // Member roles two users changed: the roles each added stay, the roles either took out go.
    std::optional<QJsonValue> MergeRESTParts(const QString& member, const QJsonValue& basemine, const QJsonValue& mine,
                                             const QJsonValue& basetheirs, const QJsonValue& theirs,
                                             const std::function<bool(const TRESTPartQuestion&)>& ask) const override;
    void SetModified(bool bValue) override { FModified = bValue; }
    bool IsModified() const override { return FModified; }
    void BeforeDestroy() override {}
    // The server refuses a new role's number (409) when another user's new role took it
    // meanwhile: the role moves to a free number by itself, which is no fault to show.
    bool SaysRefusedCreation() const override { return FRoleKind != rtGuestGroupRole; }
    // The same for a role made offline and sent with the next sign-in.
    void RESTCreateRefused() override;
    // What a role takes off the event when it goes: the guests of it, which this program writes
    // without it (known parts), and the server's guests of it and seats reserved for it, each
    // of which must be one this program holds so.
    TRESTCommandParts RESTCommandParts() const override;

    qint32 FRefCount = 0;
    TRoleKind FRoleKind = rtUserdefRole;
    THugeBitset FSubRoles{};
    THugeBitset FCompatRoles{};
    THugeBitset FParentRoles{};
    QUuid FImageId;
    QString FRoleName;
    qint32 FImageIndex = -1;
    // The name is the text of the language key ROLELITID in the planner's language. A name the
    // planner gives the role is the planner's own: the role is translated no more.
    bool FTranslate = false;

private:
    friend class TQV_RoleList;
    friend class TRoleConfig;
    void WriteMemberRoles();
    // A change of the role goes to the open server event: a role the server never had is
    // created, any other is queued for the next batch. Nothing for group roles (they belong to
    // this program's guest groups, and their ids are its own) or while the configuration holds
    // its changes back.
    void StoreOnServer();
    // Creates the role on the server, at the next number free there while another user's
    // role holds its number.
    void CreateAtFreeNumber(IQVRESTClient* client);
    // Whether the id names a group role of this program.
    bool IsGroupRoleID(int roleid) const;
    // The member roles of a server value, without the role itself and this program's group
    // roles; none when the value is no list of numbers.
    std::optional<QSet<int>> ServerMemberIds(const QJsonValue& value) const;
    void AttachChangeHandler();
    void OnRecordChange(const QString& field, const QString& oldvalue, QString& newvalue);

    TQV_RoleList* FOwner;
    std::unique_ptr<TGenericDataSet> FRoleData;
    int FRoleId;
    TQV_GuestGroup* FGuestGroup = nullptr;
    bool FModified = false;
    TAuditData FAuditData;
    QString FRESTURI;
    // While the server's copy is taken: its name is no rename of the planner's.
    bool FTakingServerCopy = false;
};

// Whether the name is one the program gives a role of the language key: the key's text in any
// language of the program, the key itself, or no name. Any other name is a planner's own.
bool IsTextOfRoleKey(const QString& key, const QString& name);

// The roles of the configuration. The list owns its roles; the maps borrow them.
class TQV_RoleList : public IQV_RESTObjectList {
public:
    explicit TQV_RoleList(TRoleConfig* config = nullptr);
    ~TQV_RoleList() override;
    TQV_RoleList(const TQV_RoleList&) = delete;
    TQV_RoleList& operator=(const TQV_RoleList&) = delete;

    int GetCount() const { return int(FRoles.size()); }
    TQV_Role* GetRole(int index) const;
    // The role of the id (-1 to 1023, ERangeError outside); nullptr when there is none.
    TQV_Role* FindRoleByID(int roleid) const;
    TQV_Role* FindRoleByName(const QString& name) const;
    // The role of a group GUID; nullptr when the group has none.
    TQV_Role* FindGroupRole(const QUuid& groupguid) const;

    // A new role; with translate a system role whose name is a language key.
    TQV_Role* AddRole(int roleid, const QString& name, bool translate, const QUuid& imageguid);
    // The role of the group, made (with the lowest free id from 256, a member of the root
    // role) when the group has none yet; nullptr when no id is free: the group then has no role
    // of its own (it is read or made all the same, only seats cannot be reserved for it).
    TQV_Role* AddGroupRole(TQV_GuestGroup* group);
    // Binds an existing role to a group: it becomes the group's role and enters the group map.
    void BindGroupRole(TQV_Role* role, TQV_GuestGroup* group);
    // The group is freed while an event is loading: its role stays, unbound, until the
    // configuration is resolved.
    void ReleaseGroupRole(TQV_GuestGroup* group);
    // Takes the role out of every member set and the maps and frees it; unless the program is
    // loading, the seats reserved for it and the guests of it let it go (RemoveRoleFromEvent),
    // and a role of an open server event is deleted there.
    void RemoveRole(TQV_Role* role);
    // While held, a new group role joins the root role's members without the member list
    // written and without the parent and compatible sets worked out again; releasing does both
    // once. For adding the roles of many groups together (an opened event's).
    void HoldGroupRoleUpdates(bool hold);
    // RemoveRole for many roles at once, with the same result: every member set is rewritten
    // and the parent and compatible sets are worked out once, not once per role.
    void RemoveRoles(const std::vector<TQV_Role*>& roles);
    void Clear();
    // Changes whenever the list lets all its roles go (and differs between lists): a role kept
    // by pointer and id is the same role only while the generation is the same, since a role
    // made after a clear may take a freed role's address and id.
    quint64 Generation() const { return FGeneration; }
    // Takes the role out of the name map (not for group roles) and the id map.
    void UnregisterRole(TQV_Role* role);

    // The lowest id from 256 upward that no role holds; ERangeError past 1023.
    int NextFreeRoleID() const;
    // How many ids from 256 to 1023 no role holds: the roles and guest groups that can still be
    // made with a role of their own. Commands that make them refuse when none is left.
    int FreeRoleIDCount() const { return RuntimeRoleIDCount - FRuntimeIdsTaken; }
    // Gives the role another id: the member sets that hold it, and (withevent) the seats
    // reserved for it and the guests of it follow. For a group role whose id a role of the
    // server takes.
    void MoveRoleID(TQV_Role* role, int newid, bool withevent = true);
    // A new role whose number the server refused (another user's role has it): it takes the
    // lowest number from 256 on that neither this program nor the server uses, and the roles
    // that list it among their members go to the server again. False when the server's roles
    // could not be read or no number is left.
    bool MoveToNumberFreeOnServer(TQV_Role* role, IQVRESTClient* client);

    // The roles that leave the tree when the parent lets the member go: the member first, then
    // every role below it that no other path from the root reaches. Empty while the member
    // has another parent.
    std::vector<TQV_Role*> RolesGoingWith(const TQV_Role* parent, int memberid) const;

    // Parent sets and reference counts from the root role down.
    void UpdateParentRoles();
    // Compatible sets: each role's own id and those of its members at any depth.
    void UpdateCompatRoles();
    // Roles whose image is gone from the image list take the image of number 0.
    void UpdateRoleImages();
    // The "role-config" section: every role in list order.
    void WriteXML(QIODevice& file) const;
    // Message 1050 to the role-list listeners, unless the main window is loading.
    void NotifyRoleListChange() const;
    TRoleConfig* Config() const { return FConfig; }

    // The server entity list "Role": every role without a guest group.
    QList<IQV_RESTObject*> GetEntryList() const override;
    QString GetObjectClassName() const override { return QStringLiteral("TQV_RoleList"); }
    void CreateObjectFromJSON(const QJsonValue& json, IQV_RESTObject*& obj) override;
    // A role from a server object: its id "Role_ID", then the object's data.
    TQV_Role* AddRoleFromJSON(const QJsonObject& json);
    QString GetRESTEntity() const override { return QStringLiteral("Role"); }
    QString GetRESTURI() const override;
    // The list query of an event's roles.
    static QString RESTURIOfEvent(const QUuid& event);
    // Detaches the role from the maps and the list (another user deleted it); unless the
    // program is loading, the seats and guests of this event let it go. The caller frees it.
    void Delete(IQV_RESTObject* obj) override;
    void SetModified(bool bValue) override { FModified = bValue; }
    bool IsModified() const override { return FModified; }
    // The role-list listeners learn what a synchronisation brought (not while loading).
    void NotifyUpdate() override { NotifyRoleListChange(); }
    // An event stored on the server before its roles were keeps the program's roles.
    bool KeepsObjectsWhenServerHasNone() const override { return true; }

    // The process-wide picture indexes of the default role and the default group role.
    static int DefaultRoleImageIndex;
    static int DefaultGroupRoleImageIndex;

private:
    friend class TQV_Role;
    friend class TRoleConfig;
    bool FHoldGroupRoleUpdates = false;
    bool FGroupRolesHeld = false;
    void AddParents(TQV_Role* role, int depth, int maxdepth);
    // Enters the role in the id map, counting the ids from 256 that are taken.
    void PutRoleId(int roleid, TQV_Role* role);
    const THugeBitset& ComputeCompat(TQV_Role* role, THugeBitset& done, THugeBitset& onpath);

    static quint64 NextGeneration();
    TRoleConfig* FConfig;
    bool FModified = false;
    quint64 FGeneration = NextGeneration();
    std::vector<std::unique_ptr<TQV_Role>> FRoles;
    THashTable<qint32, TQV_Role*> FRoleByIdMap{DefaultHashCapacity, DefaultHashLoadFactor};
    // The keys of FRoleByIdMap from FirstRuntimeRoleID on.
    int FRuntimeIdsTaken = 0;
    THashTable<QString, TQV_Role*> FRoleByNameMap{DefaultHashCapacity, DefaultHashLoadFactor};
    THashTable<QUuid, TQV_Role*> FGroupRoleByGroupIDMap{DefaultHashCapacity, DefaultHashLoadFactor};
};

// A role or image section as read from a role file or an event file, before it is applied.
struct TRoleFileImage {
    int Id = 0;
    // Set for a picture whose GUID is not the one its number gives: the image takes it.
    QUuid Guid;
    int Type = 0;
    QString Name;
    QString FileName;
    QString Shape;
    bool Hidden = false;
    bool GroupImage = false;
    bool GuestImage = true;
};
struct TRoleFileRole {
    int Id = 0;
    QString Name;
    // The name and language key the role's record holds ("ROLENAME", "ROLELITID"), empty when
    // the file has none.
    QString RecordName;
    QString RecordLitid;
    QString ImageId;
    bool Translate = false;
    QList<int> Members;
    QString Info;
    bool HasInfo = false;
};
struct TRoleFileContent {
    std::vector<TRoleFileImage> Images;
    std::vector<TRoleFileRole> Roles;
    bool HasRoleSection = false;
};

// Reads the "image-config" and "role-config" sections at any depth of the document. False,
// with the reader's error text in error, when the document does not parse or a value is out
// of range; content then holds what was read before.
bool ReadRoleFileContent(QXmlStreamReader& reader, TRoleFileContent& content, QString& error);
// The attributes of a "roleimage" element; false with the reason when a number is out of range.
bool ReadRoleImageAttributes(const QXmlStreamAttributes& attribs, TRoleFileImage& image,
                             QString& problem);
// The sections one by one, the reader on their start element (for the event file's reader).
void ReadImageConfigSection(QXmlStreamReader& reader, TRoleFileContent& content);
void ReadRoleConfigSection(QXmlStreamReader& reader, TRoleFileContent& content);
// A whole role file. A missing file reads as empty; a file that cannot be read or does not
// parse gives false and the reason.
bool ReadRoleFileContentFromPath(const QString& filename, TRoleFileContent& content,
                                 QString& error);
// "roles.xml" of the configuration folder, or "roles_<partner>.xml" when it exists.
QString SystemRoleFilePath();

// The role configuration of the program (one object, created at start-up).
class TRoleConfig {
public:
    TRoleConfig();
    ~TRoleConfig();
    TRoleConfig(const TRoleConfig&) = delete;
    TRoleConfig& operator=(const TRoleConfig&) = delete;

    TQV_RoleList* RoleList() const { return FRoleList.get(); }
    // The image list, also the registry of the role pictures (install it with SetRoleImages).
    TQV_RoleImageList* RoleImageList() const { return FRoleImageList.get(); }
    // The role's name, else "ROLE" followed by the id.
    QString GetRoleNameByID(int roleid) const;
    TQV_RoleImage* GetRoleImageByName(const QString& name) const;
    int GetRoleImageIndexByGUID(const QUuid& guid) const;

    // A new user role with the lowest free id from 256 and the name "NEW_ROLE" (or
    // "NEW_ROLE_MASK" numbered), a member of parent or of the root role.
    TQV_Role* AddNewRole(TQV_Role* parent = nullptr);
    TQV_Role* AddGroupRole(TQV_GuestGroup* group);
    void RemoveGroupRole(TQV_GuestGroup* group);
    // RemoveGroupRole for every group of a list that is freed together (an event's groups),
    // in one pass over the roles.
    void RemoveGroupRoles(const std::vector<TQV_GuestGroup*>& groups);
    // Frees the group roles whose group was freed while an event was loading.
    void RemoveReleasedGroupRoles();
    void RemoveRole(TQV_Role* role);
    // Frees every role that no path from the root reaches.
    void Cleanup();
    void UnregisterRole(TQV_Role* role) { FRoleList->UnregisterRole(role); }

    // An image by type: system files, a picture file, a face (composed by the face factory) or
    // a coloured shape; user-defined kinds add nothing.
    TQV_RoleImage* AddRoleImage(const QUuid& guid, const QString& name, const QString& shape,
                                const QString& filename, int type);
    // The picture of a face (type ritConstruct, its face name the file name) or of a coloured
    // shape (ritColor, its colour the file name).
    static QImage BuildRolePicture(TRoleImageType type, const QString& filename, const QString& shape);
    // An image from the attributes of a "roleimage" element.
    TQV_RoleImage* AddRoleImageFromXML(const QXmlStreamAttributes& attribs);
    TQV_RoleImage* AddRoleImageFromFile(const TRoleFileImage& image);

    // Reads the installation's role file ("roles.xml", or "roles_<partner>.xml" when it exists)
    // and resolves. False, with the message logged and in error, when the file does not parse:
    // the configuration is then left as it was before the call.
    bool ReadSystemRoleConfigXML(QString* error = nullptr);
    // Reads a role file (missing: nothing read, still resolved). As above on parse errors.
    bool ReadSystemRoleConfigXML(const QString& filename, QString* error = nullptr);
    // Applies a read section: images whose GUID exists are skipped; a role section with at
    // least one role replaces every role except the group roles of the current event's groups.
    void ApplyRoleFileContent(const TRoleFileContent& content);
    void ResolveRoleConfig();
    // The event is cleared: roles and images from the installation's role file. False when that
    // file does not parse (then roles and images stay as they were).
    bool ResetRoleAndImageConfig(QString* error = nullptr);
    // The role manager's reset: every role except group roles goes, then the role file.
    bool ResetRoleConfig(QString* error = nullptr);
    // The role manager's load of a role file; nothing changes when it does not parse.
    bool LoadRoleConfig(const QString& filename, QString* error = nullptr);
    // A role file: the XML declaration, "quorvel-roles", every image, every role. Through a
    // save file; EInOutError when it cannot be written.
    void SaveRoleConfig(const QString& filename) const;
    // The two sections in the event file: user images only, every role.
    void WriteUserConfig(QIODevice& file) const;
    void Clear();
    // Every system role takes the text of its language key in "DATA_TEXT".
    void UpdateRoleTranslations();
    void UpdateUIL() { UpdateRoleTranslations(); }
    void SetEventData(TQV_Event* event) { FEventData = event; }
    TQV_Event* EventData() const { return FEventData; }
    // The event of server URIs: the configuration's event, else the current one.
    QUuid EventGUID() const;
    // An image from a server object whose "Image_ID" is guid; nullptr when it does not match.
    TQV_RoleImage* AddROleImageFromJson(const QUuid& guid, const QJsonObject& json);

    // Before a command takes roles out of an open server event (the role and its own members
    // that go with it), the server's copy of each is read, the role first. One another user
    // changed meanwhile (renamed it, gave it another picture or other members) shows as that
    // user left it, and the command leaves everything it would change (the roles, their
    // parents' member lists, their seats and guests) as it is, here and on the server; this
    // is said once. True when the roles may go (also offline: the deletions then wait for the
    // next sign-in, which asks the same).
    bool ServerLetsRolesGo(const std::vector<TQV_Role*>& roles);
    // The removal of the roles (the one removed first, then those that go with it) as one
    // command of the server event: the roles are its head and held parts, what each takes off
    // the guests and seats its parts (TQV_Role::RESTCommandParts), and the roles that keep them
    // as members, the guests and the rooms it rewrites. A guest or seat another user gave one
    // of the roles meanwhile refuses it, said once.
    IQVRESTClient::TCommand RemovalCommand(const std::vector<TQV_Role*>& roles) const;
    // Says that the roles (by their names), which another user changed meanwhile, stay.
    void SayRolesChangedMeanwhile(const QStringList& names);
    // Before roles join a role of an open server event (moved or copied onto it in the role
    // tree): false, said, when another user deleted that role meanwhile (the next poll takes it
    // out here too); then the roles stay where they were, here and on the server.
    bool ServerStillHasRole(TQV_Role* role);

    // Takes the role off every seat of every room of the event and gives its guests the root
    // role; RemoveRole does it for every role but group roles (not while loading). The rooms and
    // guests it changes go to an open server event.
    void RemoveRoleFromEvent(int roleid);
    // The seats reserved for the role of oldid and the guests of it take newid (MoveRoleID).
    void MoveRoleInEvent(int oldid, int newid);
    // Called for every role as it is freed, however it goes: the role manager forgets the role.
    std::function<void(TQV_Role*)> OnRoleRemoved;

    // While held, changes of roles and pictures are not sent to the open server event one by
    // one: reading a role file, or a reset, replaces many, and goes to the server as a whole
    // (StoreReplacedConfig) or not at all (an event being loaded).
    class THoldServerChanges {
    public:
        explicit THoldServerChanges(TRoleConfig* config) : FConfig(config) {
            if (FConfig) ++FConfig->FServerHold;
        }
        ~THoldServerChanges() {
            if (FConfig) --FConfig->FServerHold;
        }
        THoldServerChanges(const THoldServerChanges&) = delete;
        THoldServerChanges& operator=(const THoldServerChanges&) = delete;

    private:
        TRoleConfig* FConfig;
    };
    bool ServerChangesHeld() const { return FServerHold > 0; }
    // After the role manager replaced the roles (and, with images, the pictures) of an open
    // server event: the server's roles and pictures become these. Each takes the audit data of
    // the one of its id it replaced, so that what is unchanged is not sent and what changed is
    // written over, not asked about; those gone are deleted on the server.
    struct TReplacedAudits {
        QHash<int, TAuditData> Roles;
        QHash<QUuid, TAuditData> Images;
        bool WithImages = false;
    };
    TReplacedAudits AuditsBeforeReplace(bool withimages) const;
    void StoreReplacedConfig(const TReplacedAudits& before);

private:
    bool ReadRoleFile(const QString& filename, bool keepgroupsonly, bool clearimages,
                      QString* error);
    void RemoveNonGroupRoles();

    std::unique_ptr<TQV_RoleImageList> FRoleImageList;
    std::unique_ptr<TQV_RoleList> FRoleList;
    TQV_Event* FEventData = nullptr;
    int FServerHold = 0;
};

// A counter that grows with every change of a role's name, literal id or record and with every
// removal of a role (never wraps in practice): lists of roles compare it with the value of
// their last build.
quint64 RoleChangeStamp();
void TouchRoleChangeStamp();

// The role configuration reached through the data services; nullptr without one.
TRoleConfig* CurrentRoleConfig();

} // namespace qv
