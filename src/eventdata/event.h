#pragma once

// The open event: a record whose fields are the event data, and the owner of everything else
// the event holds (guests, guest groups, relations, seat-guest links, tickets).

#include "eventdata/generic_data_set.h"

#include <QUuid>

#include <memory>

namespace qv {

class TGuestGroupList;
class TGuestList;
class TGuestRelationList;
class TQV_Guest;
class TQV_GuestGroup;
class TRoleConfig;
class TRoomSeating;
class TTicketing;

class TQV_Event : public TGenericDataSet {
public:
    // The event an event file is read into: a new GUID key ("event_ID") and a new location
    // GUID ("location_ID", "FK_location_ID").
    TQV_Event();
    // The event of a server event or the start-up event, keyed with guid.
    explicit TQV_Event(const QUuid& guid);
    ~TQV_Event() override;

    QUuid EEventID() const { return GetEGUID(); }
    QUuid ELocationID() const { return FLocationID; }

    // Removes the event's fields and empties its lists.
    void Clear() override;

    TQV_Guest* GetGuest(const QUuid& guestkey) const;
    TQV_GuestGroup* GetGroup(const QUuid& groupkey) const;

    // The modified state: SetModified sets both flags and LastModified.
    void SetModified(bool bValue);
    bool IsModified() const { return FModified; }
    void SetAutoSaveModified(bool value) { FAutoSaveModified = value; }
    bool GetAutoSaveModified() const { return FAutoSaveModified; }
    void SetLastModified();
    // The tick count (milliseconds) of the last change of the event data.
    quint32 GetLastModified() const { return FLastModified; }
    // Counts every change of the event data (every SetLastModified); never wraps in practice.
    // Readers that cache values computed from the event compare it for inequality.
    quint64 GetChangeCount() const { return FChangeCount; }
    // A change of the event data: nothing while loading; an unchanged value only refreshes
    // AutoSaveModified and LastModified; otherwise SetModified.
    void SetEModified(bool value);

    // The role configuration (borrowed from the data services).
    TRoleConfig* RoleConfig() const;

    TRoomSeating* RoomSeating() const { return FSeating.get(); }
    TGuestList* GuestList() const { return FGuestList.get(); }
    TGuestGroupList* GroupList() const { return FGuestGroupList.get(); }
    TGuestRelationList* GuestRelationList() const { return FGuestRelationList.get(); }
    TTicketing* Ticketing() const { return FTicketing.get(); }

    std::unique_ptr<TGuestGroupList> FGuestGroupList;
    std::unique_ptr<TGuestList> FGuestList;
    std::unique_ptr<TGuestRelationList> FGuestRelationList;
    std::unique_ptr<TRoomSeating> FSeating;
    std::unique_ptr<TTicketing> FTicketing;

private:
    void CreateLists();
    void ClearLists();

    QUuid FLocationID;
    bool FModified = false;
    bool FAutoSaveModified = false;
    quint32 FLastModified = 0;
    quint64 FChangeCount = 0;
};

// The current tick count in milliseconds (wraps at 2^32).
quint32 CurrentTickCount();

} // namespace qv
