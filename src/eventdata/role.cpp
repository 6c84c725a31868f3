#include "eventdata/role.h"

#include "eventdata/data_services.h"
#include "eventdata/guid_field_text.h"
#include "foundation/errors.h"
#include "foundation/localization.h"
#include "foundation/qv_assert.h"
#include "plan/guest.h"
#include "plan/guest_group.h"

#include <algorithm>

namespace qv {

namespace {
// Deeper than any role tree can be: a cycle in the member sets stops here.
constexpr int MaxRoleDepth = 2048;
} // namespace

int TQV_RoleList::DefaultRoleImageIndex = -1;
int TQV_RoleList::DefaultGroupRoleImageIndex = -1;

TQV_Role::TQV_Role(TQV_RoleList* owner, int roleid)
    : FOwner(owner), FRoleData(std::make_unique<TGenericDataSet>()), FRoleId(roleid) {}

TQV_Role::~TQV_Role() = default;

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

QString TQV_Role::GetRoleInfo() const {
    return FRoleData->GetField(QStringLiteral("ROLEINFO"));
}

void TQV_Role::SetRoleInfo(const QString& value) {
    FRoleData->SetField(QStringLiteral("ROLEINFO"), value);
}

int TQV_Role::GetImageIndex() const {
    if (FImageIndex >= 0) return FImageIndex;
    if (FGuestGroup != nullptr && FGuestGroup->GetImageIndex() >= 0)
        return FGuestGroup->GetImageIndex();
    return IsGroup() ? TQV_RoleList::DefaultGroupRoleImageIndex
                     : TQV_RoleList::DefaultRoleImageIndex;
}

void TQV_Role::SetGuestGroup(TQV_GuestGroup* group) {
    FGuestGroup = group;
    FRoleKind = rtGuestGroupRole;
    if (group != nullptr) SetRoleInfo(group->GetField(QStringLiteral("GROUPINFO")));
}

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
    return !HugeSetContains(FParentRoles, roleid) && !HugeSetContains(FSubRoles, roleid);
}

void TQV_Role::AddMemberRole(int roleid) {
    if (roleid < 0 || roleid > THugeBitset::MaxElement) return;
    HugeSetInclude(FSubRoles, roleid);
    WriteMemberRoles();
}

void TQV_Role::RemoveMemberRole(int roleid) {
    if (roleid < 0 || roleid > THugeBitset::MaxElement) return;
    HugeSetExclude(FSubRoles, roleid);
    WriteMemberRoles();
}

bool TQV_Role::IsGroup() const {
    for (int id = 0; id <= THugeBitset::MaxElement; ++id)
        if (id != FRoleId && HugeSetContains(FSubRoles, id)) return true;
    return false;
}

std::vector<TQV_Role*> TQV_Role::GetSubRoleList() const {
    std::vector<TQV_Role*> result;
    for (int id = 0; id <= RoleIDMax; ++id) {
        if (id == FRoleId || !HugeSetContains(FSubRoles, id)) continue;
        if (TQV_Role* role = FOwner->FindRoleByID(id)) result.push_back(role);
    }
    return result;
}

void TQV_Role::WriteMemberRoles() {
    QStringList ids;
    for (int id = 0; id <= THugeBitset::MaxElement; ++id)
        if (id != FRoleId && HugeSetContains(FSubRoles, id)) ids << QString::number(id);
    FRoleData->SetFieldInternal(QStringLiteral("MEMBER_ROLES"), ids.join(QLatin1Char('|')));
}

// ---- TQV_RoleList --------------------------------------------------------------------------

TQV_RoleList::TQV_RoleList() = default;
TQV_RoleList::~TQV_RoleList() = default;

TQV_Role* TQV_RoleList::GetRole(int index) const {
    if (index < 0 || index >= GetCount())
        throw ERangeError(QStringLiteral("Role index out of range (%1)").arg(index));
    return FRoles[std::size_t(index)].get();
}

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

TQV_Role* TQV_RoleList::AddRole(int roleid, const QString& name, bool translate,
                                const QUuid& imageguid) {
    if (!IsValidRoleID(roleid))
        throw ERangeError(QStringLiteral("Role id out of range (%1)").arg(roleid));
    auto role = std::make_unique<TQV_Role>(this, roleid);
    role->FRoleKind = translate ? rtSystemRole : rtUserdefRole;
    role->FTranslate = translate;
    role->FRoleName = name;
    role->FImageId = imageguid;
    TGenericDataSet* data = role->RoleData();
    data->SetFieldInternal(QStringLiteral("role_ID"), LegacyIdToGUIDText(roleid));
    data->SetFieldInternal(QStringLiteral("ROLENAME"), name);
    data->SetFieldInternal(QStringLiteral("ROLELITID"), translate ? name : QString());
    if (!imageguid.isNull())
        data->SetFieldInternal(QStringLiteral("IMAGE"), GUIDToFieldText(imageguid));
    TQV_Role* result = role.get();
    FRoles.push_back(std::move(role));
    FRoleByNameMap.Add(name, result);
    FRoleByIdMap.Add(roleid, result);
    return result;
}

int TQV_RoleList::NextFreeRoleID() const {
    for (int id = FirstRuntimeRoleID; id <= RoleIDMax; ++id)
        if (!FRoleByIdMap.ContainsKey(id)) return id;
    throw ERangeError(QStringLiteral("No free role id left"));
}

TQV_Role* TQV_RoleList::AddGroupRole(TQV_GuestGroup* group) {
    QV_ASSERT(group != nullptr);
    if (TQV_Role* existing = FGroupRoleByGroupIDMap.Get(group->EGUID(), nullptr)) return existing;
    const int roleid = NextFreeRoleID();
    auto role = std::make_unique<TQV_Role>(this, roleid);
    role->FRoleName = group->EGroupID();
    role->FImageId = LegacyIdToGUID(65535);
    TGenericDataSet* data = role->RoleData();
    data->SetFieldInternal(QStringLiteral("role_ID"), LegacyIdToGUIDText(roleid));
    data->SetFieldInternal(QStringLiteral("ROLENAME"), role->FRoleName);
    data->SetFieldInternal(QStringLiteral("IMAGE"), GUIDToFieldText(role->FImageId));
    role->SetGuestGroup(group);
    TQV_Role* result = role.get();
    FRoles.push_back(std::move(role));
    FGroupRoleByGroupIDMap.Add(group->EGUID(), result);
    FRoleByIdMap.Add(roleid, result);
    if (TQV_Role* root = FRoleByIdMap.Get(0, nullptr)) {
        root->AddMemberRole(roleid);
        UpdateParentRoles();
        UpdateCompatRoles();
    }
    return result;
}

void TQV_RoleList::RemoveRole(TQV_Role* role) {
    if (role == nullptr) return;
    for (auto& other : FRoles)
        if (other.get() != role && HugeSetContains(other->FSubRoles, role->RoleId()))
            other->RemoveMemberRole(role->RoleId());
    if (role->FGuestGroup != nullptr) FGroupRoleByGroupIDMap.Remove(role->FGuestGroup->EGUID());
    if (FRoleByIdMap.Get(role->RoleId(), nullptr) == role) FRoleByIdMap.Remove(role->RoleId());
    if (role->FRoleKind != rtGuestGroupRole && FRoleByNameMap.Get(role->FRoleName, nullptr) == role)
        FRoleByNameMap.Remove(role->FRoleName);
    auto it = std::find_if(FRoles.begin(), FRoles.end(),
                           [role](const auto& r) { return r.get() == role; });
    if (it != FRoles.end()) FRoles.erase(it);
    UpdateParentRoles();
    UpdateCompatRoles();
}

void TQV_RoleList::Clear() {
    FRoleByIdMap.Clear();
    FRoleByNameMap.Clear();
    FGroupRoleByGroupIDMap.Clear();
    FRoles.clear();
}

void TQV_RoleList::UpdateParentRoles() {
    for (auto& role : FRoles) {
        HugeSetClear(role->FParentRoles);
        role->FRefCount = 0;
    }
    TQV_Role* root = FRoleByIdMap.Get(0, nullptr);
    if (root == nullptr) return;
    root->FRefCount = 1;
    AddParents(root, 0);
}

void TQV_RoleList::AddParents(TQV_Role* role, int depth) {
    if (depth > MaxRoleDepth) return;
    for (TQV_Role* member : role->GetSubRoleList()) {
        HugeSetInclude(member->FParentRoles, role->RoleId());
        HugeSetUnion(member->FParentRoles, role->FParentRoles);
        ++member->FRefCount;
        AddParents(member, depth + 1);
    }
}

void TQV_RoleList::UpdateCompatRoles() {
    for (auto& role : FRoles)
        HugeSetClear(role->FCompatRoles);
    if (TQV_Role* root = FRoleByIdMap.Get(0, nullptr)) ComputeCompat(root, 0);
}

const THugeBitset& TQV_RoleList::ComputeCompat(TQV_Role* role, int depth) {
    THugeBitset set{};
    HugeSetInclude(set, role->RoleId());
    if (depth <= MaxRoleDepth)
        for (TQV_Role* member : role->GetSubRoleList())
            HugeSetUnion(set, ComputeCompat(member, depth + 1));
    role->FCompatRoles = set;
    return role->FCompatRoles;
}

// ---- TRoleConfig ---------------------------------------------------------------------------

TRoleConfig::TRoleConfig() : FRoleList(std::make_unique<TQV_RoleList>()) {}
TRoleConfig::~TRoleConfig() = default;

QString TRoleConfig::GetRoleNameByID(int roleid) const {
    if (IsValidRoleID(roleid))
        if (TQV_Role* role = FRoleList->FindRoleByID(roleid)) return role->FRoleName;
    return QStringLiteral("ROLE") + QString::number(roleid);
}

TQV_Role* TRoleConfig::AddGroupRole(TQV_GuestGroup* group) {
    return FRoleList->AddGroupRole(group);
}

void TRoleConfig::RemoveGroupRole(TQV_GuestGroup* group) {
    if (group == nullptr) return;
    TQV_Role* role = FRoleList->FindGroupRole(group->EGUID());
    if (role == nullptr) return;
    if (TQV_Role* root = FRoleList->FindRoleByID(0)) root->RemoveMemberRole(role->RoleId());
    FRoleList->RemoveRole(role);
}

TRoleConfig* CurrentRoleConfig() {
    IQVDataServices* services = GetDataServices();
    return services != nullptr ? services->RoleConfig() : nullptr;
}

} // namespace qv
