#pragma once

// Who sits where. The seating holds one link per occupied seat in two maps at once, by the
// seat's GUID and by the guest's GUID; seats and guests carry no reference to each other.

#include "foundation/hash_table.h"

#include <QUuid>

namespace qv {

class TQV_Event;
class TQV_Guest;
class TQV_Seat;
class TRoomSeating;

class TSeatGuestLink {
public:
    TSeatGuestLink(TRoomSeating* owner, TQV_Seat* seat, const QUuid& seatkey, TQV_Guest* guest);

    // The seat's and the guest's GUID; the empty GUID when either is missing.
    QUuid GetESeatGuid() const;
    QUuid GetEGuestGuid() const;

    TRoomSeating* FOwner;
    TQV_Seat* FSeat;
    // The seat GUID the link is filed under in the seat map.
    QUuid FSeatKey;
    TQV_Guest* FGuest;
    double FScore = 0;
    bool FModified = false;
};

class TRoomSeating {
public:
    explicit TRoomSeating(TQV_Event* event);
    ~TRoomSeating();
    TRoomSeating(const TRoomSeating&) = delete;
    TRoomSeating& operator=(const TRoomSeating&) = delete;

    // Frees every link and empties the three tables.
    void Clear();

    // The seat of the guest; nullptr for no guest or an unseated guest.
    TQV_Seat* GetSeat(const TQV_Guest* guest) const;
    qint32 LinkCount() const { return FSeatGuestMap.Count(); }

    // Removes the guest's link, unless its ticket was printed. Does not mark the event
    // modified.
    void UnseatGuest(TQV_Guest* guest);
    // The guest is being freed: drops its link whatever its ticket says, so that no link
    // outlives its guest.
    void RemoveGuest(TQV_Guest* guest);

    // The seat index of the event's rooms (does not own the seats).
    TQV_Seat* SeatByGuid(const QUuid& guid) const;

private:
    void RemoveLinkFromMaps(TSeatGuestLink* link);
    void MarkEventModified();

    TQV_Event* FEvent;
    THashTable<QUuid, TQV_Seat*> FSeatIndex{DefaultHashCapacity, DefaultHashLoadFactor};
    THashTable<QUuid, TSeatGuestLink*> FSeatGuestMap{DefaultHashCapacity, DefaultHashLoadFactor};
    THashTable<QUuid, TSeatGuestLink*> FGuestSeatMap{DefaultHashCapacity, DefaultHashLoadFactor};
};

} // namespace qv
