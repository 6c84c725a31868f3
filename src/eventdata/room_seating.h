#pragma once

// Who sits where. The seating holds one link per occupied seat in two maps at once, by the
// seat's GUID and by the guest's GUID; seats and guests carry no reference to each other.

#include "foundation/date_time.h"
#include "foundation/hash_table.h"
#include "server/audit_data.h"

#include <QList>
#include <QUuid>

class QIODevice;
class QXmlStreamAttributes;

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
    // Creation and modification times and users on the server.
    TAuditData FAuditData;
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
    // The guest on the seat; nullptr for no seat or a free seat.
    TQV_Guest* GetGuest(const TQV_Seat* seat) const;
    // The server's modification time of the guest's link in milliseconds since 1970 (0 for no
    // guest or an unseated guest), and the same as a date-time (0 also for time 0).
    qint64 GuestSeatModified(const TQV_Guest* guest) const;
    TDateTime GuestSeatTimestamp(const TQV_Guest* guest) const;

    // Puts the guest on the seat. An occupant moves to the guest's former seat, or loses his
    // seat when the guest had none; a nullptr guest empties the seat. A printed ticket of
    // either guest blocks the change of the seat it concerns. Returns the former occupant.
    TQV_Guest* SeatGuest(TQV_Seat* seat, TQV_Guest* guest);
    // Sets (guest given) or clears (nullptr) the link of one seat; the guest leaves any other
    // seat. Nothing changes when the seat's occupant or the guest has a printed ticket. Marks
    // the event modified unless a printed ticket stopped it.
    void SetSeatLink(TQV_Seat* seat, TQV_Guest* guest);
    // Gives a guest without a seat the free seat, whatever his ticket says: not a move by hand
    // but a guest keeping his place while his table is rebuilt. False, and nothing changed,
    // when the seat is taken or the guest sits elsewhere. Marks the event modified.
    bool RestoreSeatLink(TQV_Seat* seat, TQV_Guest* guest);
    // The seat is being freed: drops its link (from both maps) and its index entry, unless
    // they belong to a newer seat object of the same GUID.
    void RemoveSeat(TQV_Seat* seat);
    qint32 LinkCount() const { return FSeatGuestMap.Count(); }

    // A link read from the event file: the seat from the seat index and the guest from the
    // event, either nullptr when not found. A seat or a guest that has a link already keeps
    // it (the first one read wins) and the result is false, so that no guest ever holds two
    // seats. Does not mark the event modified.
    bool AddLink(const QUuid& seatguid, const QUuid& guestguid);
    // The "seatings" section of the event file: one "seat-link" line per link.
    void WriteXML(QIODevice& file) const;
    // A "seat-link" element: AddLink of "seat-id" and "guest-id"; missing or unreadable GUIDs
    // become new ones, which resolve to nothing.
    bool ReadSeatLinkXML(const QXmlStreamAttributes& xmlattribs);

    // Removes the guest's link, unless its ticket was printed. Does not mark the event
    // modified.
    void UnseatGuest(TQV_Guest* guest);
    // The guest is being freed: drops its link whatever its ticket says, so that no link
    // outlives its guest.
    void RemoveGuest(TQV_Guest* guest);

    // The seat index of the event's rooms (does not own the seats).
    TQV_Seat* SeatByGuid(const QUuid& guid) const;
    // Files every seat of the list in the index under its GUID.
    void AddSeatList(const QList<TQV_Seat*>& seatlist);
    // A room's floor plan was replaced: the old seats leave the index, the new ones enter it,
    // links move to the new seat objects of their GUIDs and links whose seat is gone are
    // dropped.
    void UpdateSeats(const QList<TQV_Seat*>& oldseats, const QList<TQV_Seat*>& newseats);

private:
    void RemoveLinkFromMaps(TSeatGuestLink* link);
    void MarkEventModified();

    TQV_Event* FEvent;
    THashTable<QUuid, TQV_Seat*> FSeatIndex{DefaultHashCapacity, DefaultHashLoadFactor};
    THashTable<QUuid, TSeatGuestLink*> FSeatGuestMap{DefaultHashCapacity, DefaultHashLoadFactor};
    THashTable<QUuid, TSeatGuestLink*> FGuestSeatMap{DefaultHashCapacity, DefaultHashLoadFactor};
};

} // namespace qv
