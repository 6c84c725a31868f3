/*
 * Keeps the roles of an event as a tree under role 0, with the seats, guests, groups, server and
 * role files that refer to them. The member set of a role is the source; parent sets, reference
 * counts and compatible sets are worked out from it, so a change of members must be followed by
 * UpdateParentRoles and UpdateCompatRoles. Field edits pass through the data set's change handler,
 * which brings the role's own members in line and then calls StoreOnServer. TRoleConfig joins the
 * role list and the image list, and its file operations read the whole file first, replace the
 * roles while server changes are held, and finish with ResolveRoleConfig.
 */
#include "eventdata/role.h"

#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "eventdata/guest_group_list.h"
#include "eventdata/guest_list.h"
#include "eventdata/room_list.h"
#include "eventdata/guid_field_text.h"
#include "eventdata/role_image.h"
#include "foundation/checked_file.h"
#include "foundation/errors.h"
#include "foundation/logger.h"
#include "foundation/localization.h"
#include "foundation/qv_assert.h"
#include "foundation/text_helpers.h"
#include "plan/guest.h"
#include "plan/guest_group.h"
#include "plan/room_group.h"
#include "plan/seat.h"
#include "server/json_compare.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QIODevice>

#include <algorithm>

namespace qv {

namespace {

// A short write counts as a failure too, so a truncated role section ends in an exception.
void WriteRoleBytes(QIODevice& file, const QByteArray& bytes) {
    if (file.write(bytes) != bytes.size())
        throw EInOutError(QStringLiteral("Cannot write roles: %1").arg(file.errorString()));
}

void LogRoleFileError(const QString& filename, const QString& message) {
    TQVLogger::Log(QStringLiteral("ROLE_FILE_ERROR"), {filename, message});
}

QString RoleDescription(const QString& key, const QString& def) {
    return LocalizeString(QStringLiteral("DEFAULT_DESCRIPTIONS"), key, def);
}

} // namespace

// Tells a translation from a name the planner typed. An empty name or the key itself passes as a
// translation; otherwise the name must be the key's text in one of the languages, whichever is
// active now. ApplyRoleFileContent relies on this to keep typed names.
bool IsTextOfRoleKey(const QString& key, const QString& name) {
    if (name.isEmpty() || name == key) return true;
    return LocalizeStringInEveryLanguage(QStringLiteral("DATA_TEXT"), key).contains(name);
}

// Both stay -1 until ResolveRoleConfig looks the default images up; GetImageIndex returns them
// when neither role nor group has a picture.
int TQV_RoleList::DefaultRoleImageIndex = -1;
int TQV_RoleList::DefaultGroupRoleImageIndex = -1;

// The change handler captures this, so a role must not change its address. The list therefore
// holds roles through unique_ptr, and growing the list moves only the pointers.
TQV_Role::TQV_Role(TQV_RoleList* owner, int roleid)
    : FOwner(owner), FRoleData(std::make_unique<TGenericDataSet>()), FRoleId(roleid) {
    AttachChangeHandler();
}

namespace {
// Goes up whenever roles may have changed. A reader keeps the value it saw and compares: an equal
// stamp means its role menus are still current, while a new one can also come from an attempt that
// changed nothing.
quint64 gRoleChangeStamp = 1;
} // namespace

quint64 RoleChangeStamp() {
    return gRoleChangeStamp;
}

void TouchRoleChangeStamp() {
    ++gRoleChangeStamp;
}

// The destructor still reaches the owner and its config, so the list has to outlive its roles.
TQV_Role::~TQV_Role() {
    TouchRoleChangeStamp();
    // Whatever frees the role (a removal, a clear, another user's deletion), the role manager
    // lets go of it before it is gone.
    if (TRoleConfig* config = FOwner != nullptr ? FOwner->Config() : nullptr; config && config->OnRoleRemoved)
        config->OnRoleRemoved(this);
}

// The range is tested first because FindRoleByID throws on an invalid id, whereas this answers
// false for it and for an id without a role.
bool TQV_Role::IsGroupRoleID(int roleid) const {
    if (roleid < 0 || roleid > RoleIDMax) return false;
    const TQV_Role* role = FOwner->FindRoleByID(roleid);
    return role != nullptr && role->FRoleKind == rtGuestGroupRole;
}

// Sends the role on after a change. Group roles are never sent, and nothing goes out while the
// config holds server changes. A role with a creation stamp is known to the server and is marked
// for a later update; one without is created there at once.
void TQV_Role::StoreOnServer() {
    if (FRoleKind == rtGuestGroupRole || FGuestGroup != nullptr) return;
    const TRoleConfig* config = FOwner->Config();
    if (config == nullptr || config->ServerChangesHeld()) return;
    // Set before the client is looked up, so the change is noted even when no server event is
    // open.
    FModified = true;
    IQVRESTClient* client = ServerEventClient();
    if (client == nullptr) return;
    if (FAuditData.Ts_create != 0) {
        client->MarkModified(this);
        return;
    }
    CreateAtFreeNumber(client);
}

void TQV_Role::CreateAtFreeNumber(IQVRESTClient* client) {
    // The server answers 409 when it holds a role of the number already: another planner's
    // new role took it meanwhile. This role moves to the next number neither this program nor
    // the server uses, as a group role does for a role of the server.
    for (int tries = 0; client->CreateRESTObjectStatus(this) == 409 && tries < 8; ++tries)
        if (!FOwner->MoveToNumberFreeOnServer(this, client)) break;
}

// The refusal has already happened, so the role moves to another number before the next attempt;
// CreateAtFreeNumber would otherwise begin by trying the refused number again.
void TQV_Role::RESTCreateRefused() {
    IQVRESTClient* client = ServerEventClient();
    if (client == nullptr || FRoleKind == rtGuestGroupRole || !FOwner->MoveToNumberFreeOnServer(this, client)) return;
    CreateAtFreeNumber(client);
}

// The new value comes in by reference, so the handler can replace what the data set is about to
// keep: a tidied member list, or the old name when a rename is refused.
void TQV_Role::AttachChangeHandler() {
    FRoleData->SetOnDataChange([this](const QString& field, const QString& oldvalue,
                                      QString& newvalue) {
        OnRecordChange(field, oldvalue, newvalue);
    });
}

// Mirrors an edited record field into the role's own members. Corrections to the record go through
// SetFieldInternal, because SetField would start this handling over again. Fields without a branch
// of their own still reach StoreOnServer at the end.
void TQV_Role::OnRecordChange(const QString& field, const QString& oldvalue, QString& newvalue) {
    // The server's address, taken while the role is being created there, is no change of the
    // role: sent, it would create the role a second time.
    if (field.compare(QLatin1String("__resturi"), Qt::CaseInsensitive) == 0) return;
    TouchRoleChangeStamp();
    if (field.compare(QLatin1String("MEMBER_ROLES"), Qt::CaseInsensitive) == 0) {
        HugeSetClear(FSubRoles);
        for (const QString& part : newvalue.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
            bool ok = false;
            const int id = part.trimmed().toInt(&ok);
            // The root, the role itself, text that is no number and ids beyond the set are passed
            // over. In a role with id 7, "9|7|x|3|9" leaves the members 3 and 9.
            if (!ok || id < 1 || id > THugeBitset::MaxElement || id == FRoleId) continue;
            HugeSetInclude(FSubRoles, id);
            if (id <= RoleIDMax)
                if (TQV_Role* member = FOwner->FindRoleByID(id)) ++member->FRefCount;
        }
        WriteMemberRoles();
        // The text rebuilt from the set, "3|9" in that case, replaces what was typed, so record
        // and set agree.
        newvalue = FRoleData->GetField(QStringLiteral("MEMBER_ROLES"));
        // The new members take this role's parents; the tree's sets follow.
        FOwner->UpdateParentRoles();
        FOwner->UpdateCompatRoles();
    } else if (field.compare(QLatin1String("ROLENAME"), Qt::CaseInsensitive) == 0) {
        // The name is taken: the old one goes back into both the record and the pending value, and
        // the return skips StoreOnServer.
        if (!Rename(newvalue)) {
            newvalue = oldvalue;
            FRoleData->SetFieldInternal(QStringLiteral("ROLENAME"), oldvalue);
            return;
        }
        // The planner named the role: the name stays as typed in every language, in the files
        // and on the server (which learns it from the empty language key).
        if (!FTakingServerCopy && FTranslate) {
            FTranslate = false;
            FRoleData->SetFieldInternal(QStringLiteral("ROLELITID"), QString());
        }
    } else if (field.compare(QLatin1String("IMAGE"), Qt::CaseInsensitive) == 0) {
        // An image the config does not know gives index -1, and GetImageIndex then falls back to
        // the group's or the default picture. The id is kept, so the index can be found later,
        // when ResolveRoleConfig looks it up again.
        FImageId = FieldTextToGUID(newvalue);
        const TRoleConfig* config = FOwner->Config();
        FImageIndex = config != nullptr ? config->GetRoleImageIndexByGUID(FImageId) : -1;
    }
    StoreOnServer();
}

// A role bound to a group is shown by the group's present name, put in for %s, so renaming the
// group needs no change to the role.
QString TQV_Role::GetDisplayName() const {
    if (FRoleKind == rtGuestGroupRole && FGuestGroup != nullptr)
        return LocalizeString(QStringLiteral("UI_LABELS"), QStringLiteral("MEMBERS_OF_GROUP"),
                              QStringLiteral("Members of Group '%s'"))
            .replace(QStringLiteral("%s"), FGuestGroup->GroupName());
    return FRoleName;
}

QString TQV_Role::GetRoleName() const {
    return FRoleData->GetField(QStringLiteral("ROLENAME"));
}

// Goes through the data set so that the handler does the renaming. A name already in use is
// refused there without an exception; a caller that needs to know has to read the name back.
void TQV_Role::SetRoleName(const QString& value) {
    FRoleData->SetField(QStringLiteral("ROLENAME"), value);
}

QString TQV_Role::GetRoleLitid() const {
    return FRoleData->GetField(QStringLiteral("ROLELITID"));
}

void TQV_Role::SetRoleLitid(const QString& value) {
    FRoleData->SetField(QStringLiteral("ROLELITID"), value);
}

QString TQV_Role::GetRoleInfo() const {
    return FRoleData->GetField(QStringLiteral("ROLEINFO"));
}

void TQV_Role::SetRoleInfo(const QString& value) {
    FRoleData->SetField(QStringLiteral("ROLEINFO"), value);
}

void TQV_Role::SetImage(const QUuid& imageguid) {
    FRoleData->SetField(QStringLiteral("IMAGE"), GUIDToFieldText(imageguid));
    // The same text again fires no change; the role still takes the image.
    FImageId = imageguid;
    const TRoleConfig* config = FOwner->Config();
    FImageIndex = config != nullptr ? config->GetRoleImageIndexByGUID(imageguid) : -1;
}

// Keeps FRoleName and the name map in step. A name that is in the map is refused, the role's own
// current one included, so callers compare first. Group roles are not in the map and take any
// name.
bool TQV_Role::Rename(const QString& name) {
    TouchRoleChangeStamp();
    if (FRoleKind == rtGuestGroupRole) {
        FRoleName = name;
        return true;
    }
    if (FOwner->FRoleByNameMap.ContainsKey(name)) return false;
    // AddRole lets a later role of the same name take over the map entry, so the entry is removed
    // only if it still points to this role.
    if (FOwner->FRoleByNameMap.Get(FRoleName, nullptr) == this)
        FOwner->FRoleByNameMap.Remove(FRoleName);
    FRoleName = name;
    FOwner->FRoleByNameMap.Add(name, this);
    return true;
}

// The role's own picture comes first, then that of its group, then one of two defaults, depending
// on whether the role has members.
int TQV_Role::GetImageIndex() const {
    if (FImageIndex >= 0) return FImageIndex;
    if (FGuestGroup != nullptr && FGuestGroup->GetImageIndex() >= 0)
        return FGuestGroup->GetImageIndex();
    return IsGroup() ? TQV_RoleList::DefaultGroupRoleImageIndex
                     : TQV_RoleList::DefaultRoleImageIndex;
}

void TQV_Role::SetGuestGroup(TQV_GuestGroup* group) {
    FGuestGroup = group;
    // The kind is set before the info text: that text passes through the change handler, and
    // StoreOnServer turns away group roles by their kind.
    FRoleKind = rtGuestGroupRole;
    if (group != nullptr) SetRoleInfo(group->GetField(QStringLiteral("GROUPINFO")));
}

// FCompatRoles holds the role and everything below it in the tree. If role 5 has member 8, its set
// is {5, 8}: a guest with role 8 fits role 5, but a guest with role 5 does not fit role 8. The
// guest's group role is tried as well. Guest role 0 is not looked up, so a guest without a role
// can fit through the group alone.
bool TQV_Role::IsCompatible(const TQV_Guest* guest) const {
    if (guest == nullptr) return false;
    if (guest->FRoleID >= 1 && HugeSetContains(FCompatRoles, guest->FRoleID)) return true;
    const TQV_GuestGroup* group = guest->Group();
    if (group != nullptr && group->GroupRole() != nullptr) {
        const TQV_Role* grouprole = group->GroupRole();
        if (grouprole == this || HugeSetContains(FCompatRoles, grouprole->RoleId())) return true;
    }
    return false;
}

// Ranks how well a guest fits, in steps of 100. With role 5 having member 8, a guest of role 8
// scores 100 for role 5, and a guest of role 5 scores 200, as the set contains the role itself. A
// compatible group role adds 100 more, so 300 is the highest score.
int TQV_Role::CalculateRoleScore(const TQV_Guest* guest) const {
    if (guest == nullptr) return 0;
    int score = 0;
    const TQV_GuestGroup* group = guest->Group();
    if (group != nullptr && group->GroupRole() != nullptr &&
        HugeSetContains(FCompatRoles, group->GroupRole()->RoleId()))
        score += 100;
    if (HugeSetContains(FCompatRoles, guest->FRoleID)) score += 100;
    if (guest->FRoleID == FRoleId) score += 100;
    return score;
}

bool TQV_Role::CanAddRole(int roleid) const {
    if (FRoleKind == rtGuestGroupRole) return false;
    if (roleid == FRoleId) return false;
    if (roleid < 0 || roleid > THugeBitset::MaxElement) return false;
    // FParentRoles holds all ancestors, not just the direct ones, so refusing them keeps a cycle
    // out of the tree. The answer is as current as the last UpdateParentRoles.
    return !HugeSetContains(FParentRoles, roleid) && !HugeSetContains(FSubRoles, roleid);
}

// Changes the set and its text in the record, and no more. It does not test for cycles, which is
// CanAddRole's part, and the caller brings the parent and compatible sets up to date, once after
// several additions if need be.
void TQV_Role::AddMemberRole(int roleid) {
    if (roleid < 0 || roleid > THugeBitset::MaxElement) return;
    HugeSetInclude(FSubRoles, roleid);
    WriteMemberRoles();
    // The server's member lists name no group role (see GetDBData).
    if (!IsGroupRoleID(roleid)) StoreOnServer();
}

// As with adding, the derived sets are left for the caller to update. Removing an id that is no
// member does no harm to the set, but still sends the role on.
void TQV_Role::RemoveMemberRole(int roleid) {
    if (roleid < 0 || roleid > THugeBitset::MaxElement) return;
    HugeSetExclude(FSubRoles, roleid);
    WriteMemberRoles();
    if (!IsGroupRoleID(roleid)) StoreOnServer();
}

// Looks at the set itself, so a member id counts even when no role has that number yet, as happens
// while a file is being read.
bool TQV_Role::IsGroup() const {
    for (int id = 0; id <= THugeBitset::MaxElement; ++id)
        if (id != FRoleId && HugeSetContains(FSubRoles, id)) return true;
    return false;
}

// Gives the direct members in ascending id order. Ids without a role are skipped, so the list can
// be shorter than the set. The loop ends at RoleIDMax to stay within the ids that FindRoleByID
// accepts.
std::vector<TQV_Role*> TQV_Role::GetSubRoleList() const {
    std::vector<TQV_Role*> result;
    for (int id = 0; id <= RoleIDMax; ++id) {
        if (id == FRoleId || !HugeSetContains(FSubRoles, id)) continue;
        if (TQV_Role* role = FOwner->FindRoleByID(id)) result.push_back(role);
    }
    return result;
}

// Lists the roles below this one at any depth, leaving out the role itself although its compatible
// set contains it.
std::vector<TQV_Role*> TQV_Role::GetCompatRoleList() const {
    std::vector<TQV_Role*> result;
    for (int id = 0; id <= RoleIDMax; ++id) {
        if (id == FRoleId || !HugeSetContains(FCompatRoles, id)) continue;
        if (TQV_Role* role = FOwner->FindRoleByID(id)) result.push_back(role);
    }
    return result;
}

// Turns the set into the record's text, in ascending order: members 12, 3 and 7 give "3|7|12".
// OnRecordChange calls this too, hence SetFieldInternal.
void TQV_Role::WriteMemberRoles() {
    QStringList ids;
    for (int id = 0; id <= THugeBitset::MaxElement; ++id)
        if (id != FRoleId && HugeSetContains(FSubRoles, id)) ids << QString::number(id);
    FRoleData->SetFieldInternal(QStringLiteral("MEMBER_ROLES"), ids.join(QLatin1Char('|')));
}

// ---- TQV_RoleList --------------------------------------------------------------------------

TQV_RoleList::TQV_RoleList(TRoleConfig* config) : FConfig(config) {}

// Going through Clear makes the guest groups let go of their roles before the roles are freed.
TQV_RoleList::~TQV_RoleList() {
    Clear();
}

TQV_Role* TQV_RoleList::GetRole(int index) const {
    if (index < 0 || index >= GetCount())
        throw ERangeError(QStringLiteral("Role index out of range (%1)").arg(index));
    return FRoles[std::size_t(index)].get();
}

// Two kinds of miss: an invalid id throws, while a valid id that no role uses gives nullptr.
TQV_Role* TQV_RoleList::FindRoleByID(int roleid) const {
    if (!IsValidRoleID(roleid))
        throw ERangeError(QStringLiteral("Role id out of range (%1)").arg(roleid));
    return FRoleByIdMap.Get(roleid, nullptr);
}

TQV_Role* TQV_RoleList::FindRoleByName(const QString& name) const {
    return FRoleByNameMap.Get(name, nullptr);
}

TQV_Role* TQV_RoleList::FindGroupRole(const QUuid& groupguid) const {
    return FGroupRoleByGroupIDMap.Get(groupguid, nullptr);
}

// Registers a role under its id and name but links it to no parent; until a member set names it,
// its reference count stays 0 and Cleanup would remove it. The id must be free, since an existing
// entry is simply replaced. The fields are written internally, so nothing is sent to the server
// here.
TQV_Role* TQV_RoleList::AddRole(int roleid, const QString& name, bool translate,
                                const QUuid& imageguid) {
    if (!IsValidRoleID(roleid))
        throw ERangeError(QStringLiteral("Role id out of range (%1)").arg(roleid));
    TouchRoleChangeStamp();
    auto role = std::make_unique<TQV_Role>(this, roleid);
    role->FRoleKind = translate ? rtSystemRole : rtUserdefRole;
    role->FTranslate = translate;
    role->FRoleName = name;
    role->FImageId = imageguid;
    TGenericDataSet* data = role->RoleData();
    data->SetFieldInternal(QStringLiteral("role_ID"), LegacyIdToGUIDText(roleid));
    data->SetFieldInternal(QStringLiteral("ROLENAME"), name);
    data->SetFieldInternal(QStringLiteral("ROLELITID"), translate ? name : QString());
    data->SetFieldInternal(QStringLiteral("IMAGE"),
                           imageguid.isNull() ? QString() : GUIDToFieldText(imageguid));
    role->FImageIndex = FConfig != nullptr ? FConfig->GetRoleImageIndexByGUID(imageguid) : -1;
    TQV_Role* result = role.get();
    FRoles.push_back(std::move(role));
    FRoleByNameMap.Put(name, result);
    PutRoleId(roleid, result);
    return result;
}

// FRuntimeIdsTaken counts the used ids from FirstRuntimeRoleID up. A replaced entry is not counted
// a second time, so the decrements in MoveRoleID and UnregisterRole keep the count exact.
void TQV_RoleList::PutRoleId(int roleid, TQV_Role* role) {
    if (roleid >= FirstRuntimeRoleID && !FRoleByIdMap.ContainsKey(roleid)) ++FRuntimeIdsTaken;
    FRoleByIdMap.Put(roleid, role);
}

// Takes the lowest gap, so the id of a removed role is given out again. The count spares the scan
// when nothing is free, and running out throws; AddGroupRole asks for the count first to avoid
// that.
int TQV_RoleList::NextFreeRoleID() const {
    if (FreeRoleIDCount() > 0)
        for (int id = FirstRuntimeRoleID; id <= RoleIDMax; ++id)
            if (!FRoleByIdMap.ContainsKey(id)) return id;
    throw ERangeError(QStringLiteral("No free role id left"));
}

// Asks the server for its roles and picks the lowest runtime id that is unused both there and
// here. False means the role kept its number, because the answer held no result array or because
// no number was left.
bool TQV_RoleList::MoveToNumberFreeOnServer(TQV_Role* role, IQVRESTClient* client) {
    QSet<int> taken;
    const QJsonValue answer = client->MakeRESTQueryJson(this, QString());
    const QJsonValue results = answer.toObject().value(QStringLiteral("d")).toObject().value(QStringLiteral("results"));
    if (!results.isArray()) return false;
    // An entry without a number is entered as -1, which the search below never reaches.
    for (const QJsonValue& v : results.toArray()) taken.insert(JSONMemberIgnoringCase(v.toObject(), QLatin1String("Role_ID")).toInt(-1));
    int newid = -1;
    for (int id = FirstRuntimeRoleID; id <= RoleIDMax && newid < 0; ++id)
        if (!FRoleByIdMap.ContainsKey(id) && !taken.contains(id)) newid = id;
    if (newid < 0) return false;
    TQVLogger::Log(QStringLiteral("Role %1 (%2): the number is another user's on the server; the role takes %3")
                       .arg(role->RoleId()).arg(role->FRoleName).arg(newid));
    // Nothing but the member lists holds the new role yet: the seats and guests that name the
    // number are another user's (a role this program has not read yet).
    MoveRoleID(role, newid, false);
    // The parents' member lists on the server still name the old number, so each role that now
    // holds the new one is sent again.
    for (auto& other : FRoles)
        if (other.get() != role && HugeSetContains(other->FSubRoles, newid)) other->StoreOnServer();
    return true;
}

// Gives a role another number everywhere the list uses it: the id map, the record and the other
// roles' member sets. A taken or invalid number changes nothing. With withevent the guests and
// seats follow, which is right only if the old number in them meant this role.
void TQV_RoleList::MoveRoleID(TQV_Role* role, int newid, bool withevent) {
    if (role == nullptr || !IsValidRoleID(newid) || newid < 0 || FRoleByIdMap.ContainsKey(newid)) return;
    TouchRoleChangeStamp();
    const int oldid = role->FRoleId;
    // The old number may already belong to another role, whose entry must stay.
    if (FRoleByIdMap.Get(oldid, nullptr) == role) {
        FRoleByIdMap.Remove(oldid);
        if (oldid >= FirstRuntimeRoleID) --FRuntimeIdsTaken;
    }
    role->FRoleId = newid;
    role->FRoleData->SetFieldInternal(QStringLiteral("role_ID"), LegacyIdToGUIDText(newid));
    PutRoleId(newid, role);
    // A parent with members "3|12" reads "3|15" after 12 has moved to 15.
    for (auto& other : FRoles)
        if (other.get() != role && HugeSetContains(other->FSubRoles, oldid)) {
            HugeSetExclude(other->FSubRoles, oldid);
            HugeSetInclude(other->FSubRoles, newid);
            other->WriteMemberRoles();
        }
    // The derived sets hold ids too, so the old number would linger in them without this.
    UpdateParentRoles();
    UpdateCompatRoles();
    if (FConfig != nullptr && withevent) FConfig->MoveRoleInEvent(oldid, newid);
}

// Gives a group its role, or the one it already has, so repeated calls are harmless. The result is
// nullptr when the ids are used up. The role is kept in the group map and not in the name map, so
// its name may equal that of an ordinary role.
TQV_Role* TQV_RoleList::AddGroupRole(TQV_GuestGroup* group) {
    QV_ASSERT(group != nullptr);
    if (TQV_Role* existing = FGroupRoleByGroupIDMap.Get(group->EGUID(), nullptr)) return existing;
    if (FreeRoleIDCount() <= 0) return nullptr;
    // The menus that list the roles (a seat's Seat Role submenu) are built again.
    TouchRoleChangeStamp();
    const int roleid = NextFreeRoleID();
    auto role = std::make_unique<TQV_Role>(this, roleid);
    role->FRoleName = group->EGroupID();
    role->FImageId = RoleImageIDToGUID(65535);
    TGenericDataSet* data = role->RoleData();
    data->SetFieldInternal(QStringLiteral("role_ID"), LegacyIdToGUIDText(roleid));
    data->SetFieldInternal(QStringLiteral("ROLENAME"), role->FRoleName);
    data->SetFieldInternal(QStringLiteral("IMAGE"), GUIDToFieldText(role->FImageId));
    role->SetGuestGroup(group);
    TQV_Role* result = role.get();
    FRoles.push_back(std::move(role));
    FGroupRoleByGroupIDMap.Add(group->EGUID(), result);
    PutRoleId(roleid, result);
    if (TQV_Role* root = FRoleByIdMap.Get(0, nullptr)) {
        // While updates are held only the root's bit is set; its member text and the derived sets
        // wait for HoldGroupRoleUpdates(false). Adding many groups thus works the tree out once
        // and not once per group.
        if (FHoldGroupRoleUpdates) {
            HugeSetInclude(root->FSubRoles, roleid);
            FGroupRolesHeld = true;
        } else {
            root->AddMemberRole(roleid);
            UpdateParentRoles();
            UpdateCompatRoles();
        }
    }
    return result;
}

// Releasing the hold catches up on what AddGroupRole put off, and does nothing if no role was
// added meanwhile. The parent and compatible sets are behind until then.
void TQV_RoleList::HoldGroupRoleUpdates(bool hold) {
    FHoldGroupRoleUpdates = hold;
    if (hold || !FGroupRolesHeld) return;
    FGroupRolesHeld = false;
    if (TQV_Role* root = FRoleByIdMap.Get(0, nullptr)) root->WriteMemberRoles();
    UpdateParentRoles();
    UpdateCompatRoles();
}

void TQV_RoleList::BindGroupRole(TQV_Role* role, TQV_GuestGroup* group) {
    if (role == nullptr || group == nullptr) return;
    TouchRoleChangeStamp();
    // The name entry has to go while the role still counts as ordinary: UnregisterRole leaves the
    // name map alone for group roles, so the entry would outlive the role.
    if (FRoleByNameMap.Get(role->FRoleName, nullptr) == role) FRoleByNameMap.Remove(role->FRoleName);
    role->SetGuestGroup(group);
    FGroupRoleByGroupIDMap.Put(group->EGUID(), role);
}

// The role stays in the list as a group role without a group, and its members and parents are
// untouched. RemoveReleasedGroupRoles collects such roles later.
void TQV_RoleList::ReleaseGroupRole(TQV_GuestGroup* group) {
    TQV_Role* role = FGroupRoleByGroupIDMap.Get(group->EGUID(), nullptr);
    // A group of another copy of the event (same GUID) leaves the role to the group it is bound to.
    if (role == nullptr || role->FGuestGroup != group) return;
    FGroupRoleByGroupIDMap.Remove(group->EGUID());
    role->FGuestGroup = nullptr;
}

// Removes many roles with one pass over the remaining ones and one update of the tree at the end.
// The pointers are dead afterwards, as the list owned the roles.
void TQV_RoleList::RemoveRoles(const std::vector<TQV_Role*>& roles) {
    if (roles.empty()) return;
    TouchRoleChangeStamp();
    THugeBitset ids{};
    QSet<const TQV_Role*> going;
    for (TQV_Role* role : roles) {
        QV_ASSERT(role != nullptr);
        HugeSetInclude(ids, role->RoleId());
        going.insert(role);
    }
    // Every remaining role lets go of the leaving members, with its member list written once.
    for (auto& other : FRoles) {
        if (going.contains(other.get())) continue;
        bool any = false;
        for (TQV_Role* role : roles)
            if (HugeSetContains(other->FSubRoles, role->RoleId())) {
                HugeSetExclude(other->FSubRoles, role->RoleId());
                any = true;
            }
        if (any) other->WriteMemberRoles();
    }
    IQVDataServices* services = GetDataServices();
    // During loading, the event's seats and guests are left as they are and no deletion is sent.
    const bool loading = services != nullptr && services->IsLoading();
    for (TQV_Role* role : roles) {
        if (role->FGuestGroup != nullptr) {
            if (FGroupRoleByGroupIDMap.Get(role->FGuestGroup->EGUID(), nullptr) == role)
                FGroupRoleByGroupIDMap.Remove(role->FGuestGroup->EGUID());
            role->FGuestGroup->DetachGroupRole(role);
        }
        // As RemoveRole: seats and guests let go of the role, and a role of an open server
        // event is deleted there (the role manager forgets it as it is freed).
        if (!loading && FConfig != nullptr && role->FRoleKind != rtGuestGroupRole) {
            FConfig->RemoveRoleFromEvent(role->RoleId());
            if (!FConfig->ServerChangesHeld() && role->FAuditData.Ts_create != 0)
                if (IQVRESTClient* client = ServerEventClient()) client->DeleteRESTObject(role);
        }
        // Unregistering reads the role's name and id, so it comes before the erase below, which
        // frees the roles.
        UnregisterRole(role);
    }
    std::erase_if(FRoles, [&going](const std::unique_ptr<TQV_Role>& r) { return going.contains(r.get()); });
    UpdateParentRoles();
    UpdateCompatRoles();
}

// Each map entry is removed only if it points to this very role, because a later role may have
// taken over the same name or id.
void TQV_RoleList::UnregisterRole(TQV_Role* role) {
    if (role == nullptr) return;
    if (role->FRoleKind != rtGuestGroupRole && FRoleByNameMap.Get(role->FRoleName, nullptr) == role)
        FRoleByNameMap.Remove(role->FRoleName);
    if (FRoleByIdMap.Get(role->RoleId(), nullptr) == role) {
        FRoleByIdMap.Remove(role->RoleId());
        if (role->RoleId() >= FirstRuntimeRoleID) --FRuntimeIdsTaken;
    }
}

// Removes one role from the tree, its group, the event and the server, then frees it. Parents go
// through RemoveMemberRole and so are sent to the server as well, unless the leaving role is a
// group role.
void TQV_RoleList::RemoveRole(TQV_Role* role) {
    TouchRoleChangeStamp();
    if (role == nullptr) return;
    for (auto& other : FRoles)
        if (other.get() != role && HugeSetContains(other->FSubRoles, role->RoleId()))
            other->RemoveMemberRole(role->RoleId());
    if (role->FGuestGroup != nullptr) {
        if (FGroupRoleByGroupIDMap.Get(role->FGuestGroup->EGUID(), nullptr) == role)
            FGroupRoleByGroupIDMap.Remove(role->FGuestGroup->EGUID());
        role->FGuestGroup->DetachGroupRole(role);
    }
    auto it = std::find_if(FRoles.begin(), FRoles.end(),
                           [role](const auto& r) { return r.get() == role; });
    // Holds the role after it has left FRoles, since the steps below still read its kind, id and
    // creation stamp. It is freed once the maps no longer point to it.
    std::unique_ptr<TQV_Role> owned;
    if (it != FRoles.end()) {
        owned = std::move(*it);
        FRoles.erase(it);
    }
    IQVDataServices* services = GetDataServices();
    const bool loading = services != nullptr && services->IsLoading();
    if (!loading && FConfig != nullptr && role->FRoleKind != rtGuestGroupRole) {
        FConfig->RemoveRoleFromEvent(role->RoleId());
        // What the server never had needs no deletion there.
        if (!FConfig->ServerChangesHeld() && role->FAuditData.Ts_create != 0)
            if (IQVRESTClient* client = ServerEventClient()) client->DeleteRESTObject(role);
    }
    UnregisterRole(role);
    owned.reset();
    UpdateParentRoles();
    UpdateCompatRoles();
}

quint64 TQV_RoleList::NextGeneration() {
    // One counter for all lists: a list made where a freed one was never shows its generation.
    static quint64 next = 0;
    return ++next;
}

// Drops all roles without touching seats, guests or the server. Groups let go first, then the maps
// are emptied, and the roles are freed last, so a callback from a role's destructor finds no
// half-removed role through the maps.
void TQV_RoleList::Clear() {
    FGeneration = NextGeneration();
    for (auto& role : FRoles)
        if (role->FGuestGroup != nullptr) role->FGuestGroup->DetachGroupRole(role.get());
    FRoleByIdMap.Clear();
    FRuntimeIdsTaken = 0;
    FRoleByNameMap.Clear();
    FGroupRoleByGroupIDMap.Clear();
    FRoles.clear();
}

// Works out the ancestors and reference counts afresh from the root. A role that cannot be reached
// from it ends with count 0, which Cleanup takes as the sign to remove it; without a root that
// applies to every role.
void TQV_RoleList::UpdateParentRoles() {
    for (auto& role : FRoles) {
        HugeSetClear(role->FParentRoles);
        role->FRefCount = 0;
    }
    TQV_Role* root = FRoleByIdMap.Get(0, nullptr);
    if (root == nullptr) return;
    root->FRefCount = 1;
    AddParents(root, 0, GetCount());
}

// Hands each member its parent and the parent's ancestors, then goes down. With 0 holding 5 and 5
// holding 8, role 8 gets {0, 5}. If 0 also holds 8 directly, 8 is visited twice and its count is
// 2. Revisiting is needed so that ancestors from a second path also reach the roles further down.
void TQV_RoleList::AddParents(TQV_Role* role, int depth, int maxdepth) {
    // A path longer than the number of roles repeats a role: a cycle in the member sets.
    if (depth >= maxdepth) return;
    for (TQV_Role* member : role->GetSubRoleList()) {
        if (HugeSetContains(role->FParentRoles, member->RoleId())) continue; // a cycle
        HugeSetInclude(member->FParentRoles, role->RoleId());
        HugeSetUnion(member->FParentRoles, role->FParentRoles);
        ++member->FRefCount;
        AddParents(member, depth + 1, maxdepth);
    }
}

// Roles out of the root's reach keep an empty set, so not even their own id is in it.
void TQV_RoleList::UpdateCompatRoles() {
    for (auto& role : FRoles)
        HugeSetClear(role->FCompatRoles);
    if (TQV_Role* root = FRoleByIdMap.Get(0, nullptr)) {
        THugeBitset done{};
        THugeBitset onpath{};
        ComputeCompat(root, done, onpath);
    }
}

// Builds each set from the bottom up: with 0 holding 5 and 5 holding 8, role 8 gets {8}, 5 gets
// {5, 8} and 0 gets {0, 5, 8}. A role in done is finished and its set is reused for further
// parents; onpath marks the roles still being worked on, which stops the recursion in a cycle.
const THugeBitset& TQV_RoleList::ComputeCompat(TQV_Role* role, THugeBitset& done,
                                               THugeBitset& onpath) {
    if (HugeSetContains(done, role->RoleId())) return role->FCompatRoles;
    HugeSetInclude(onpath, role->RoleId());
    THugeBitset set{};
    HugeSetInclude(set, role->RoleId());
    for (TQV_Role* member : role->GetSubRoleList()) {
        if (HugeSetContains(onpath, member->RoleId())) continue; // a cycle
        HugeSetUnion(set, ComputeCompat(member, done, onpath));
    }
    HugeSetExclude(onpath, role->RoleId());
    HugeSetInclude(done, role->RoleId());
    role->FCompatRoles = set;
    return role->FCompatRoles;
}

// Roles whose picture is gone from the image list get the fallback. Roles without an image and
// those with the id AddGroupRole assigns are left alone. SetImage is a recorded change, so the new
// picture can also go to the server.
void TQV_RoleList::UpdateRoleImages() {
    if (FConfig == nullptr) return;
    const QUuid fallback = RoleImageIDToGUID(FallbackRoleImageID);
    for (auto& role : FRoles)
        if (!role->FImageId.isNull() && role->FImageId != RoleImageIDToGUID(65535) &&
            FConfig->RoleImageList()->GetImageByGUID(role->FImageId) == nullptr)
            role->SetImage(fallback);
}

void TQV_RoleList::WriteXML(QIODevice& file) const {
    WriteRoleBytes(file, "<role-config>\n");
    for (const auto& role : FRoles) {
        // For a translated role the file holds the language key and not the current text, so it
        // can be read under any language. Other roles are written with the name as it stands.
        const bool translated = role->FRoleKind == rtSystemRole && role->FTranslate;
        QByteArray tag = "<role id=\"" + QByteArray::number(role->RoleId()) + "\" image-id=\"" +
                         role->FImageId.toString(QUuid::WithoutBraces).toLatin1() +
                         "\" image-guid=\"" +
                         XMLAttributeUTF8(role->RoleData()->GetField(QStringLiteral("IMAGE"))) +
                         "\" name=\"" +
                         XMLAttributeUTF8(translated ? role->GetRoleLitid() : role->FRoleName) +
                         "\" ";
        if (translated) tag += "translate=\"true\" ";
        tag += ">\n";
        WriteRoleBytes(file, tag);
        role->RoleData()->writexml(file);
        const QString info = role->GetRoleInfo();
        if (!info.isEmpty())
            WriteRoleBytes(file, "<role-infotext>" + XMLEscapeUTF8(info) + "</role-infotext>\n");
        // Members come from GetSubRoleList, so ids without a role are not written as members.
        for (const TQV_Role* member : role->GetSubRoleList())
            WriteRoleBytes(file,
                           "<member-role id=\"" + QByteArray::number(member->RoleId()) + "\"/>\n");
        WriteRoleBytes(file, "</role>\n");
    }
    WriteRoleBytes(file, "</role-config>\n");
}

void TQV_RoleList::NotifyRoleListChange() const {
    IQVDataServices* services = GetDataServices();
    if (services == nullptr || services->IsLoading()) return;
    services->NotifyListeners(TQVListenerList::RoleList, WM_ROLELISTCHANGE);
}

// ---- TRoleConfig ---------------------------------------------------------------------------

TRoleConfig::TRoleConfig()
    : FRoleImageList(std::make_unique<TQV_RoleImageList>(this)),
      FRoleList(std::make_unique<TQV_RoleList>(this)) {}

TRoleConfig::~TRoleConfig() = default;

// An id without a role still gets a readable name: 12 gives "ROLE12".
QString TRoleConfig::GetRoleNameByID(int roleid) const {
    if (IsValidRoleID(roleid))
        if (TQV_Role* role = FRoleList->FindRoleByID(roleid)) return role->FRoleName;
    return QStringLiteral("ROLE") + QString::number(roleid);
}

TQV_RoleImage* TRoleConfig::GetRoleImageByName(const QString& name) const {
    return FRoleImageList->GetImageByName(name);
}

int TRoleConfig::GetRoleImageIndexByGUID(const QUuid& guid) const {
    if (guid.isNull()) return -1;
    return FRoleImageList->GetImageIndexByGUID(guid);
}

// Creates a role with an unused name below the given parent, or below the root if none is given.
// The id is fetched first, so running out of ids throws before anything has changed.
TQV_Role* TRoleConfig::AddNewRole(TQV_Role* parent) {
    const int roleid = FRoleList->NextFreeRoleID();
    QString name = RoleDescription(QStringLiteral("NEW_ROLE"), QStringLiteral("NEW_ROLE %d"));
    if (FRoleList->FindRoleByName(name) != nullptr) {
        const QString mask =
            RoleDescription(QStringLiteral("NEW_ROLE_MASK"), QStringLiteral("NEW_ROLE %d"));
        for (int n = 1;; ++n) {
            name = QString(mask).replace(QLatin1String("%d"), QString::number(n));
            if (FRoleList->FindRoleByName(name) == nullptr) break;
            // A mask without %d gives the same text on every turn and the loop would not end, so
            // the number is appended: "Role" becomes "Role 1", then "Role 2".
            if (!mask.contains(QLatin1String("%d"))) {
                name = mask + QLatin1Char(' ') + QString::number(n);
                if (FRoleList->FindRoleByName(name) == nullptr) break;
            }
        }
    }
    TQV_Role* role = FRoleList->AddRole(roleid, name, false, QUuid());
    if (parent == nullptr) parent = FRoleList->FindRoleByID(0);
    if (parent != nullptr) parent->AddMemberRole(roleid);
    FRoleList->UpdateParentRoles();
    FRoleList->UpdateCompatRoles();
    // Created on an open server event at once; the parent's new member goes with the next
    // batch, after it.
    role->StoreOnServer();
    return role;
}

TQV_Role* TRoleConfig::AddGroupRole(TQV_GuestGroup* group) {
    return FRoleList->AddGroupRole(group);
}

// Does nothing for a group without a role. The root lets go first; RemoveRole then takes the role
// out of any other member set.
void TRoleConfig::RemoveGroupRole(TQV_GuestGroup* group) {
    if (group == nullptr) return;
    TQV_Role* role = FRoleList->FindGroupRole(group->EGUID());
    if (role == nullptr) return;
    if (TQV_Role* root = FRoleList->FindRoleByID(0)) root->RemoveMemberRole(role->RoleId());
    FRoleList->RemoveRole(role);
}

// Collects the roles of the groups and removes them in one batch. Groups without a role are passed
// over, and a role reached twice is taken once.
void TRoleConfig::RemoveGroupRoles(const std::vector<TQV_GuestGroup*>& groups) {
    std::vector<TQV_Role*> roles;
    QSet<const TQV_Role*> seen;
    for (TQV_GuestGroup* group : groups) {
        if (group == nullptr) continue;
        TQV_Role* role = FRoleList->FindGroupRole(group->EGUID());
        if (role == nullptr || seen.contains(role)) continue;
        seen.insert(role);
        if (role->FRoleKind == rtGuestGroupRole) {
            roles.push_back(role);
        } else {
            // A role of another kind bound to the group goes as RemoveGroupRole takes it, with
            // the clean-up of the seats and guests that hold it.
            if (TQV_Role* root = FRoleList->FindRoleByID(0)) root->RemoveMemberRole(role->RoleId());
            FRoleList->RemoveRole(role);
        }
    }
    FRoleList->RemoveRoles(roles);
}

void TRoleConfig::RemoveRole(TQV_Role* role) {
    FRoleList->RemoveRole(role);
}

// Sets seats and guests free from a role that is going; a guest falls back to role 0. The config's
// own event is used if it has one, otherwise the current event.
void TRoleConfig::RemoveRoleFromEvent(int roleid) {
    TQV_Event* event = FEventData;
    if (event == nullptr)
        if (IQVDataServices* services = GetDataServices()) event = services->CurrentEvent();
    if (event == nullptr) return;
    // The rooms and guests that change go to an open server event, so that the other users'
    // seats and guests let the role go too; not what another user's deletion changes here
    // (that user's program sends it).
    IQVDataServices* services = GetDataServices();
    const bool mine = services == nullptr || !services->IsSyncing();
    if (TRoomList* rooms = event->RoomList())
        for (qint32 i = 0; i < rooms->Count(); ++i)
            if (TQV_Object* plan = rooms->GetRoomGroup(i); plan != nullptr && plan->RemoveSeatRole(ToSeatRole(roleid), false) > 0 && mine)
                MarkServerObjectModified(rooms->GetRoom(i));
    if (TGuestList* guests = event->GuestList())
        for (qint32 i = 0; i < guests->Count(); ++i)
            if (TQV_Guest* guest = guests->GetGuest(i); guest != nullptr && guest->ERole() == roleid) {
                guest->SetERole(0);
                if (mine) guest->MarkModifiedForServer();
            }
}

// Renumbers the role in guests and seats, which refer to it by id alone. MoveRoleID calls this
// only when the old number in the event meant the moved role.
void TRoleConfig::MoveRoleInEvent(int oldid, int newid) {
    TQV_Event* event = FEventData;
    if (event == nullptr)
        if (IQVDataServices* services = GetDataServices()) event = services->CurrentEvent();
    if (event == nullptr) return;
    // The id moves here alone (another user's role took it): the guests and rooms that had it
    // go to the server once the synchronisation that brought that role is over. The guests
    // move first, so that no guest leaves a seat reserved for the same role.
    if (TGuestList* guests = event->GuestList())
        for (qint32 i = 0; i < guests->Count(); ++i)
            if (TQV_Guest* guest = guests->GetGuest(i); guest != nullptr && guest->ERole() == oldid) {
                guest->SetERole(newid);
                MarkServerObjectModifiedAfterSync(dynamic_cast<IQV_RESTObject*>(guest));
            }
    if (TRoomList* rooms = event->RoomList())
        for (qint32 i = 0; i < rooms->Count(); ++i) {
            TQV_Group* plan = rooms->GetRoomGroup(i);
            if (plan == nullptr) continue;
            TQV_SeatList seats;
            plan->GetSeats(seats);
            bool moved = false;
            for (TQV_Seat* seat : std::as_const(seats))
                if (seat->GetSeatRole() == oldid) {
                    seat->SetSeatRole(ToSeatRole(newid));
                    moved = true;
                }
            // One mark per room is enough, however many of its seats changed.
            if (moved) MarkServerObjectModifiedAfterSync(rooms->GetRoom(i));
        }
}

// Removes the roles that no path from the root reaches. It runs from the end because a removal
// shifts the later entries down, and the index is tested again because GetRole throws beyond the
// end.
void TRoleConfig::Cleanup() {
    FRoleList->UpdateParentRoles();
    for (int i = FRoleList->GetCount() - 1; i >= 0; --i) {
        if (i >= FRoleList->GetCount()) continue;
        TQV_Role* role = FRoleList->GetRole(i);
        if (role->FRefCount == 0) FRoleList->RemoveRole(role);
    }
}

void TRoleConfig::Clear() {
    FRoleList->Clear();
}

// Gives the translated system roles their text in the present language. Equal text is skipped,
// since Rename would refuse it.
void TRoleConfig::UpdateRoleTranslations() {
    for (int i = 0; i < FRoleList->GetCount(); ++i) {
        TQV_Role* role = FRoleList->GetRole(i);
        if (role->FRoleKind != rtSystemRole || !role->FTranslate) continue;
        const QString key = role->GetRoleLitid();
        const QString text = LocalizeString(QStringLiteral("DATA_TEXT"), key, key);
        if (text == role->FRoleName) continue;
        // Rename is called directly and not through SetRoleName: the change handler would take the
        // text for a name the planner typed, switch the translation off and send the role to the
        // server.
        if (role->Rename(text))
            role->RoleData()->SetFieldInternal(QStringLiteral("ROLENAME"), text);
    }
}

// The roles are gathered first, because RemoveRoles changes the list being walked.
void TRoleConfig::RemoveReleasedGroupRoles() {
    std::vector<TQV_Role*> released;
    for (const auto& role : FRoleList->FRoles)
        if (role->FRoleKind == rtGuestGroupRole && role->FGuestGroup == nullptr) released.push_back(role.get());
    FRoleList->RemoveRoles(released);
}

// Puts roles that were read or replaced into a consistent state; run it after
// ApplyRoleFileContent. Unknown members have to go before the member texts are written, and the
// tree is worked out last, from the final sets.
void TRoleConfig::ResolveRoleConfig() {
    // Group roles whose group was freed (with a previous event) do not stay.
    RemoveReleasedGroupRoles();
    // Member ids that name no role are dropped, with one log line: the role file would keep
    // them in the record but not as members, and they would vanish at the next read.
    int dropped = 0;
    for (int i = 0; i < FRoleList->GetCount(); ++i) {
        TQV_Role* role = FRoleList->GetRole(i);
        for (int id = 0; id <= THugeBitset::MaxElement; ++id)
            if (id != role->RoleId() && HugeSetContains(role->FSubRoles, id) &&
                FRoleList->FindRoleByID(id) == nullptr) {
                HugeSetExclude(role->FSubRoles, id);
                ++dropped;
            }
    }
    if (dropped > 0) TQVLogger::Log(QStringLiteral("ROLE_MEMBERS_DROPPED"), {dropped});
    // Brings each record in line with its role and looks up the picture index again, as the image
    // list may have been filled anew since the role was added.
    for (int i = 0; i < FRoleList->GetCount(); ++i) {
        TQV_Role* role = FRoleList->GetRole(i);
        role->FRefCount = 0;
        role->WriteMemberRoles();
        role->RoleData()->SetFieldInternal(
            QStringLiteral("IMAGE"), role->FImageId.isNull() ? QString() : GUIDToFieldText(role->FImageId));
        role->FImageIndex = GetRoleImageIndexByGUID(role->FImageId);
    }
    if (TQV_Role* root = FRoleList->FindRoleByID(0)) root->FRefCount = 1;
    TQV_RoleList::DefaultRoleImageIndex =
        FRoleImageList->GetImageIndexByGUID(RoleImageIDToGUID(DefaultRoleImageID));
    TQV_RoleList::DefaultGroupRoleImageIndex =
        FRoleImageList->GetImageIndexByGUID(RoleImageIDToGUID(DefaultGroupRoleImageID));
    FRoleList->UpdateParentRoles();
    FRoleList->UpdateCompatRoles();
}

// Leaves the group roles, and takes the root with the others, so the caller has to supply a new
// one. It runs backwards because each removal shortens the list.
void TRoleConfig::RemoveNonGroupRoles() {
    for (int i = FRoleList->GetCount() - 1; i >= 0; --i) {
        TQV_Role* role = FRoleList->GetRole(i);
        if (role->FRoleKind != rtGuestGroupRole) FRoleList->RemoveRole(role);
    }
}

// Puts the content of a role file in place of the present roles. It leaves the derived sets and
// unknown member ids as they are, so ResolveRoleConfig must follow.
void TRoleConfig::ApplyRoleFileContent(const TRoleFileContent& content) {
    const THoldServerChanges hold(this);
    // Images come first, because AddRole looks up the picture index by its GUID.
    for (const TRoleFileImage& image : content.Images)
        AddRoleImageFromFile(image);
    // A file with images alone leaves the roles untouched.
    if (content.Roles.empty()) return;
    // Every role goes except the group roles of the current event's groups.
    TQV_Event* event = FEventData;
    if (event == nullptr)
        if (IQVDataServices* services = GetDataServices()) event = services->CurrentEvent();
    TGuestGroupList* groups = event != nullptr ? event->GroupList() : nullptr;
    std::vector<TQV_Role*> going;
    for (const auto& role : FRoleList->FRoles) {
        const bool keep = role->FRoleKind == rtGuestGroupRole && role->FGuestGroup != nullptr &&
                          groups != nullptr &&
                          groups->GetGroupByGuid(role->FGuestGroup->EGUID()) == role->FGuestGroup;
        if (!keep) going.push_back(role.get());
    }
    // In one pass: one by one, each removal would work the whole tree out again.
    FRoleList->RemoveRoles(going);
    for (const TRoleFileRole& r : content.Roles) {
        // The number can be in use by a kept group role, which stays, or by an earlier entry of
        // the same file, which the later one replaces.
        if (TQV_Role* existing = FRoleList->FindRoleByID(r.Id)) {
            if (existing->FRoleKind == rtGuestGroupRole) continue; // a kept group role wins
            FRoleList->RemoveRole(existing);
        }
        QString name = r.Name;
        bool translate = r.Translate;
        QString litid = translate ? QString() : r.RecordLitid;
        // A standard role the planner renamed, written by a program that kept it translated: the
        // record holds the planner's name, which no language gives the key.
        if (translate && !IsTextOfRoleKey(r.Name, r.RecordName)) {
            // If key A stands with the record name "Top table" and no language gives A that text,
            // the role becomes an untranslated one named "Top table", with A kept as its language
            // key.
            litid = r.Name;
            name = r.RecordName;
            translate = false;
        }
        TQV_Role* role = FRoleList->AddRole(r.Id, name, translate, FieldTextToGUID(r.ImageId));
        if (!litid.isEmpty()) role->RoleData()->SetFieldInternal(QStringLiteral("ROLELITID"), litid);
        // A member may come later in the file, so ids are entered without asking whether the role
        // exists. ResolveRoleConfig drops those that never turned up.
        for (int member : r.Members)
            role->AddMemberRole(member);
        if (r.HasInfo) role->RoleData()->SetFieldInternal(QStringLiteral("ROLEINFO"), r.Info);
    }
    // The group roles that stayed keep their place under the root role when the new roles do
    // not link them anywhere.
    if (TQV_Role* root = FRoleList->FindRoleByID(0))
        for (const auto& kept : FRoleList->FRoles) {
            if (kept->FRoleKind != rtGuestGroupRole || kept.get() == root) continue;
            const int id = kept->RoleId();
            const bool linked = std::any_of(FRoleList->FRoles.begin(), FRoleList->FRoles.end(),
                                            [id](const auto& other) { return other->RoleId() != id && HugeSetContains(other->FSubRoles, id); });
            if (!linked) root->AddMemberRole(id);
        }
}

// Nothing is changed until the file has been read in full, so a damaged file leaves the present
// roles and images in place. The failure is logged and, if asked for, passed back as text.
bool TRoleConfig::ReadRoleFile(const QString& filename, bool keepgroupsonly, bool clearimages,
                               QString* error) {
    TRoleFileContent content;
    QString message;
    if (!ReadRoleFileContentFromPath(filename, content, message)) {
        LogRoleFileError(filename, message);
        if (error != nullptr) *error = message;
        return false;
    }
    const THoldServerChanges hold(this);
    if (keepgroupsonly) RemoveNonGroupRoles();
    if (clearimages) FRoleImageList->Clear();
    ApplyRoleFileContent(content);
    ResolveRoleConfig();
    return true;
}

bool TRoleConfig::ReadSystemRoleConfigXML(QString* error) {
    return ReadSystemRoleConfigXML(SystemRoleFilePath(), error);
}

bool TRoleConfig::ReadSystemRoleConfigXML(const QString& filename, QString* error) {
    return ReadRoleFile(filename, false, false, error);
}

// Starts over from the system file, with images and group roles cleared as well. The file is read
// before the clearing, so a failure costs nothing.
bool TRoleConfig::ResetRoleAndImageConfig(QString* error) {
    TRoleFileContent content;
    QString message;
    const QString filename = SystemRoleFilePath();
    if (!ReadRoleFileContentFromPath(filename, content, message)) {
        LogRoleFileError(filename, message);
        if (error != nullptr) *error = message;
        return false;
    }
    const THoldServerChanges hold(this);
    FRoleList->Clear();
    FRoleImageList->Clear();
    ApplyRoleFileContent(content);
    ResolveRoleConfig();
    UpdateRoleTranslations();
    FRoleImageList->NotifyRoleImageListChange();
    return true;
}

bool TRoleConfig::ResetRoleConfig(QString* error) {
    // The audit data has to be taken before the roles are replaced, because it goes with them when
    // they are freed.
    const TReplacedAudits before = AuditsBeforeReplace(false);
    bool ok = false;
    {
        const THoldServerChanges hold(this);
        ok = ReadRoleFile(SystemRoleFilePath(), true, false, error);
        if (ok) UpdateRoleTranslations();
    }
    // Stands outside the block above on purpose: while the hold lasts, StoreOnServer sends
    // nothing.
    if (ok) StoreReplacedConfig(before);
    return ok;
}

// Replaces the ordinary roles and all images with those of a file, while the roles of the current
// event's groups stay. The content is judged before anything is removed, so a refused file changes
// nothing.
bool TRoleConfig::LoadRoleConfig(const QString& filename, QString* error) {
    TRoleFileContent content;
    QString message;
    bool ok = ReadRoleFileContentFromPath(filename, content, message);
    // A file without the root role would leave every role unreachable: it counts as damaged.
    if (ok && std::none_of(content.Roles.begin(), content.Roles.end(), [](const TRoleFileRole& r) { return r.Id == 0; })) {
        ok = false;
        message = QStringLiteral("the file holds no root role");
    }
    if (!ok) {
        LogRoleFileError(filename, message);
        if (error != nullptr) *error = message;
        return false;
    }
    const TReplacedAudits before = AuditsBeforeReplace(true);
    {
        const THoldServerChanges hold(this);
        // The order matters: old roles and images go, the content comes in, the tree is resolved,
        // and the names are then translated for roles that are in place.
        RemoveNonGroupRoles();
        FRoleImageList->Clear();
        ApplyRoleFileContent(content);
        ResolveRoleConfig();
        UpdateRoleTranslations();
    }
    StoreReplacedConfig(before);
    FRoleImageList->NotifyRoleImageListChange();
    return true;
}

// The whole document is built in memory first, so an error while writing a role leaves the
// existing file untouched. A failed save throws.
void TRoleConfig::SaveRoleConfig(const QString& filename) const {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    WriteRoleBytes(buffer, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quorvel-roles>\n");
    FRoleImageList->WriteXML(buffer, false);
    FRoleList->WriteXML(buffer);
    WriteRoleBytes(buffer, "</quorvel-roles>\n");
    QString message;
    if (!SaveFileChecked(filename, buffer.data(), message))
        throw EInOutError(QStringLiteral("Cannot save the roles to %1: %2").arg(filename, message));
}

// Writes the two sections into a file the caller has open, without the XML header and outer
// element that SaveRoleConfig adds.
void TRoleConfig::WriteUserConfig(QIODevice& file) const {
    FRoleImageList->WriteXML(file, true);
    FRoleList->WriteXML(file);
}

// Gives nullptr while no data services are set, so callers have to test the result.
TRoleConfig* CurrentRoleConfig() {
    IQVDataServices* services = GetDataServices();
    return services != nullptr ? services->RoleConfig() : nullptr;
}

} // namespace qv
