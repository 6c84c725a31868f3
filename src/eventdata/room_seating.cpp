#include "eventdata/room_seating.h"

#include "eventdata/event.h"
#include "foundation/qv_assert.h"
#include "plan/guest.h"

namespace qv {

TSeatGuestLink::TSeatGuestLink(TRoomSeating* owner, TQV_Seat* seat, const QUuid& seatkey,
                               TQV_Guest* guest)
    : FOwner(owner), FSeat(seat), FSeatKey(seatkey), FGuest(guest) {}

QUuid TSeatGuestLink::GetESeatGuid() const {
    return FSeat == nullptr ? QUuid() : FSeatKey;
}

QUuid TSeatGuestLink::GetEGuestGuid() const {
    return FGuest == nullptr ? QUuid() : FGuest->EGUID();
}

TRoomSeating::TRoomSeating(TQV_Event* event) : FEvent(event) {}

TRoomSeating::~TRoomSeating() {
    Clear();
}

void TRoomSeating::Clear() {
    // The seat map owns the links; the guest map only borrows them.
    FGuestSeatMap.Clear();
    FreeHashTableValues(&FSeatGuestMap);
    FSeatGuestMap.Clear();
    FSeatIndex.Clear();
}

TQV_Seat* TRoomSeating::GetSeat(const TQV_Guest* guest) const {
    if (guest == nullptr) return nullptr;
    const TSeatGuestLink* link = FGuestSeatMap.Get(guest->EGUID(), nullptr);
    return link == nullptr ? nullptr : link->FSeat;
}

TQV_Seat* TRoomSeating::SeatByGuid(const QUuid& guid) const {
    return FSeatIndex.Get(guid, nullptr);
}

void TRoomSeating::RemoveLinkFromMaps(TSeatGuestLink* link) {
    if (link->FGuest != nullptr) {
        TSeatGuestLink* removed = FGuestSeatMap.Remove(link->FGuest->EGUID(), nullptr);
        QV_ASSERT(removed == link);
    }
    TSeatGuestLink* removed = FSeatGuestMap.Remove(link->FSeatKey, nullptr);
    QV_ASSERT(removed == link);
}

void TRoomSeating::UnseatGuest(TQV_Guest* guest) {
    if (guest == nullptr || !guest->CheckTicket()) return;
    TSeatGuestLink* link = FGuestSeatMap.Get(guest->EGUID(), nullptr);
    if (link == nullptr) return;
    RemoveLinkFromMaps(link);
    delete link;
}

void TRoomSeating::RemoveGuest(TQV_Guest* guest) {
    if (guest == nullptr) return;
    TSeatGuestLink* link = FGuestSeatMap.Get(guest->EGUID(), nullptr);
    if (link == nullptr || link->FGuest != guest) return;
    RemoveLinkFromMaps(link);
    delete link;
}

void TRoomSeating::MarkEventModified() {
    if (FEvent != nullptr) FEvent->SetEModified(true);
}

} // namespace qv
