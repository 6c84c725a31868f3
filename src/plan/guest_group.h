#pragma once

// A guest group: a family, a company or any party treated together. The event's group list
// owns the groups; a group borrows its members and its role.

#include "plan/guest.h"

#include <QList>

namespace qv {

class TQV_Role;

class TQV_GuestGroup : public TQV_GuestBase {
public:
    // A group of the GUID and group id (a guest names a group that does not exist yet, or a
    // server object): "GROUPID" and "GROUPNAME" are the id, and the group gets its role.
    static std::unique_ptr<TQV_GuestGroup> CreateGroupID(TQV_Event* event, const QUuid& guid,
                                                         const QString& groupid);
    ~TQV_GuestGroup() override;

    // The GUID, also written into the record's "guestgroup_ID".
    void SetEGUID(const QUuid& guid) override;
    TGenericDataSet* GetEDataset() const override { return FGroupData.get(); }
    qint32 GetImageIndex() const override { return FImageIndex; }
    void SetImageIndex(qint32 index) override { FImageIndex = index; }

    // The record's value of the field; empty when the group has no such field.
    QString GetField(const QString& fieldname) const { return FGroupData->GetField(fieldname); }
    QString GroupName() const { return FName; }
    void SetGroupName(const QString& value);
    QString EGroupID() const { return FGroupData->GetField(QStringLiteral("GROUPID")); }
    TQV_Role* GroupRole() const { return FGroupRole; }

    // Members.
    // Appends the guest (and tells it its group); -1 when it is a member already.
    qint32 AddGuest(TQV_GuestBase* guest);
    // Takes the guest out of the member list; the guest's own group reference is the caller's.
    void removeGuest(TQV_GuestBase* guest);
    // Every member leaves the group (last first).
    void Clear();
    // The member at position i; ERangeError outside the list.
    TQV_Guest* GetGuest(qint32 i) const;
    qint32 GuestCount() const { return qint32(FGuests.size()); }

    // State: UpdateGroupState marks the cached index dirty; GetStateIndex recomputes it.
    void UpdateGroupState() { FGroupStateDirty = true; }
    qint32 GetStateIndex();
    TGroupGuestState GuestState() const;

    std::unique_ptr<TGenericDataSet> FGroupData;

private:
    explicit TQV_GuestGroup(TQV_Event* event);
    void AttachChangeHandler();

    QList<TQV_GuestBase*> FGuests;
    TQV_Role* FGroupRole = nullptr;
    qint32 FStateIndex = 0;
    bool FGroupStateDirty = true;
    QUuid FImageId;
    qint32 FImageIndex = -1;
};

} // namespace qv
