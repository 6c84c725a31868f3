#pragma once

// Guest roles. Roles form a tree under the root role 0: a seat reserved for a role accepts a
// guest whose own role, or whose group's role, is that role or one of its members at any
// depth. Every guest group has a role of its own (a group role), a member of the root role.

#include "eventdata/generic_data_set.h"
#include "foundation/hash_table.h"
#include "foundation/huge_bitset.h"
#include "plan/plan_types.h"

#include <QString>
#include <QUuid>

#include <memory>
#include <vector>

namespace qv {

class TQV_Guest;
class TQV_GuestGroup;
class TQV_RoleList;
class TRoleConfig;

enum TRoleKind : quint8 { rtSystemRole, rtUserdefRole, rtGuestGroupRole };

// Roles created at run time take the lowest free id from here upward.
inline constexpr int FirstRuntimeRoleID = 256;

class TQV_Role {
public:
    TQV_Role(TQV_RoleList* owner, int roleid);
    ~TQV_Role();
    TQV_Role(const TQV_Role&) = delete;
    TQV_Role& operator=(const TQV_Role&) = delete;

    int RoleId() const { return FRoleId; }
    TRoleKind RoleKind() const { return FRoleKind; }
    TGenericDataSet* RoleData() const { return FRoleData.get(); }
    TQV_GuestGroup* GuestGroup() const { return FGuestGroup; }

    // For a group role the text "Members of Group '%s'" with the group's name; else the name.
    QString GetDisplayName() const;
    QString GetRoleName() const;
    QString GetRoleInfo() const;
    void SetRoleInfo(const QString& value);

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

    qint32 FRefCount = 0;
    TRoleKind FRoleKind = rtUserdefRole;
    THugeBitset FSubRoles{};
    THugeBitset FCompatRoles{};
    THugeBitset FParentRoles{};
    QUuid FImageId;
    QString FRoleName;
    qint32 FImageIndex = -1;
    bool FTranslate = false;

private:
    friend class TQV_RoleList;
    void WriteMemberRoles();

    TQV_RoleList* FOwner;
    std::unique_ptr<TGenericDataSet> FRoleData;
    int FRoleId;
    TQV_GuestGroup* FGuestGroup = nullptr;
};

// The roles of the configuration. The list owns its roles; the maps borrow them.
class TQV_RoleList {
public:
    TQV_RoleList();
    ~TQV_RoleList();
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
    // role) when the group has none yet.
    TQV_Role* AddGroupRole(TQV_GuestGroup* group);
    // Takes the role out of every member set and the maps and frees it.
    void RemoveRole(TQV_Role* role);
    void Clear();

    // The lowest id from 256 upward that no role holds; ERangeError past 1023.
    int NextFreeRoleID() const;

    // Parent sets and reference counts from the root role down.
    void UpdateParentRoles();
    // Compatible sets: each role's own id and those of its members at any depth.
    void UpdateCompatRoles();

    // The process-wide picture indexes of the default role and the default group role.
    static int DefaultRoleImageIndex;
    static int DefaultGroupRoleImageIndex;

private:
    void AddParents(TQV_Role* role, int depth);
    const THugeBitset& ComputeCompat(TQV_Role* role, int depth);

    std::vector<std::unique_ptr<TQV_Role>> FRoles;
    THashTable<qint32, TQV_Role*> FRoleByIdMap{DefaultHashCapacity, DefaultHashLoadFactor};
    THashTable<QString, TQV_Role*> FRoleByNameMap{DefaultHashCapacity, DefaultHashLoadFactor};
    THashTable<QUuid, TQV_Role*> FGroupRoleByGroupIDMap{DefaultHashCapacity, DefaultHashLoadFactor};
};

// The role configuration of the program (one object, created at start-up).
class TRoleConfig {
public:
    TRoleConfig();
    ~TRoleConfig();
    TRoleConfig(const TRoleConfig&) = delete;
    TRoleConfig& operator=(const TRoleConfig&) = delete;

    TQV_RoleList* RoleList() const { return FRoleList.get(); }
    // The role's name, else "ROLE" followed by the id.
    QString GetRoleNameByID(int roleid) const;
    TQV_Role* AddGroupRole(TQV_GuestGroup* group);
    void RemoveGroupRole(TQV_GuestGroup* group);

private:
    std::unique_ptr<TQV_RoleList> FRoleList;
};

// The role configuration reached through the data services; nullptr without one.
TRoleConfig* CurrentRoleConfig();

} // namespace qv
