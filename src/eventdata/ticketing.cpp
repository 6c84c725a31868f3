#include "eventdata/ticketing.h"

#include "eventdata/event.h"
#include "plan/guest.h"

#include <memory>

namespace qv {

TTicketing::TTicketing(TQV_Event* event) : FEvent(event) {}

TTicketing::~TTicketing() {
    Clear();
}

TGuestTicketLink* TTicketing::GetTicket(const TQV_Guest* guest) const {
    return guest == nullptr ? nullptr : FGuestTicketMap.Get(guest->EGUID(), nullptr);
}

qint32 TTicketing::GetTicketPrintCount(const TQV_Guest* guest) const {
    const TGuestTicketLink* link = GetTicket(guest);
    return link == nullptr ? 0 : link->FTicketPrintCount;
}

void TTicketing::IncrementPrintCount(const TQV_Guest* guest) {
    if (TGuestTicketLink* link = GetTicket(guest)) ++link->FTicketPrintCount;
}

TGuestTicketLink* TTicketing::AddLink(const TQV_Guest* guest) {
    auto link = std::make_unique<TGuestTicketLink>();
    link->EGuestGuid = guest->EGUID();
    FGuestTicketMap.Add(link->EGuestGuid, link.get());
    return link.release();
}

void TTicketing::TicketPrinted(const TQV_Guest* guest) {
    if (guest == nullptr) return;
    TGuestTicketLink* link = GetTicket(guest);
    if (link == nullptr) link = AddLink(guest);
    link->FStates = TTicketingStates{tsTicketHasBeenPrinted};
    ++link->FTicketPrintCount;
    if (FEvent != nullptr) FEvent->SetEModified(true);
}

void TTicketing::RemoveGuest(const TQV_Guest* guest) {
    if (guest == nullptr) return;
    delete FGuestTicketMap.Remove(guest->EGUID(), nullptr);
}

void TTicketing::Clear() {
    FreeHashTableValues(&FGuestTicketMap);
    FGuestTicketMap.Clear();
}

} // namespace qv
