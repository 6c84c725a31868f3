#pragma once

// The event's guest groups, by GUID, by group id and in the order of addition. Owns them.

#include "foundation/hash_table.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <memory>

namespace qv {

class TQV_Event;
class TQV_Guest;
class TQV_GuestGroup;

class TGuestGroupList {
public:
    explicit TGuestGroupList(TQV_Event* event);
    ~TGuestGroupList();
    TGuestGroupList(const TGuestGroupList&) = delete;
    TGuestGroupList& operator=(const TGuestGroupList&) = delete;

    qint32 Count() const { return qint32(grouplist.size()); }
    // The group at list position i (0-based); nullptr outside the list.
    TQV_GuestGroup* GetGroup(qint32 i) const {
        return i >= 0 && i < Count() ? grouplist[i] : nullptr;
    }
    // The counter new group ids are numbered from.
    qint32 FGroupCounter = 0;

    // Takes ownership; stores under GUID and group id (replacing), tells the group listeners
    // and marks the event modified.
    void AddGroup(std::unique_ptr<TQV_GuestGroup> group);
    // Takes the group out and frees it (its members leave it).
    void RemoveGroup(TQV_GuestGroup* group);
    void Clear();

    TQV_GuestGroup* GetGroupByGuid(const QUuid& guid) const;
    TQV_GuestGroup* GetGroupByGroupID(const QString& groupid) const;
    TQV_GuestGroup* GetOrCreateGroupByGuid(const QUuid& guid, const QString& groupid);

    // Moves the guest into the group of the GUID (made when missing); the empty GUID takes it
    // out of its group and gives nullptr.
    TQV_GuestGroup* AddGuestToGroup(const QUuid& guid, TQV_Guest* guest);

    // Group list message 1046, unless the main window is loading, syncing or importing.
    void NotifyGroupsChanged();

private:
    TQV_Event* FEvent;
    QList<TQV_GuestGroup*> grouplist;
    std::vector<std::unique_ptr<TQV_GuestGroup>> FOwned;
    THashTable<QUuid, TQV_GuestGroup*> groupguidmap{DefaultHashCapacity, DefaultHashLoadFactor};
    THashTable<QString, TQV_GuestGroup*> groupidmap{DefaultHashCapacity, DefaultHashLoadFactor};
};

} // namespace qv
