#include "eventdata/room_seating.h"

#include "eventdata/event.h"
#include "foundation/errors.h"
#include "foundation/qv_assert.h"
#include "plan/guest.h"
#include "plan/seat.h"
#include "server/guid_text.h"
#include "server/odata_date.h"

#include <QIODevice>
#include <QXmlStreamAttributes>

#include <vector>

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

qint64 TRoomSeating::GuestSeatModified(const TQV_Guest* guest) const {
    if (guest == nullptr) return 0;
    const TSeatGuestLink* link = FGuestSeatMap.Get(guest->EGUID(), nullptr);
    return link == nullptr ? 0 : link->FAuditData.Ts_modif;
}

TDateTime TRoomSeating::GuestSeatTimestamp(const TQV_Guest* guest) const {
    const qint64 modified = GuestSeatModified(guest);
    return modified > 0 ? MillisToDateTime(modified) : TDateTime(0);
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

TQV_Guest* TRoomSeating::GetGuest(const TQV_Seat* seat) const {
    if (seat == nullptr) return nullptr;
    const TSeatGuestLink* link = FSeatGuestMap.Get(seat->EGUID(), nullptr);
    return link == nullptr ? nullptr : link->FGuest;
}

TQV_Guest* TRoomSeating::SeatGuest(TQV_Seat* seat, TQV_Guest* guest) {
    TQV_Seat* former = GetSeat(guest);
    TQV_Guest* occupant = GetGuest(seat);
    if (former == nullptr)
        SetSeatLink(seat, nullptr); // an occupant loses his seat
    else if (occupant != nullptr)
        SetSeatLink(former, occupant); // the occupant takes the guest's former seat
    else
        SetSeatLink(former, nullptr);
    SetSeatLink(seat, guest);
    return occupant;
}

void TRoomSeating::SetSeatLink(TQV_Seat* seat, TQV_Guest* guest) {
    QV_ASSERT(seat != nullptr);
    const QUuid seatkey = seat->EGUID();
    TSeatGuestLink* link = FSeatGuestMap.Get(seatkey, nullptr);
    if (link == nullptr) {
        if (guest != nullptr && guest->CheckTicket()) {
            // The guest leaves any other seat.
            if (TSeatGuestLink* previous = FGuestSeatMap.Get(guest->EGUID(), nullptr)) {
                RemoveLinkFromMaps(previous);
                delete previous;
            }
            link = new TSeatGuestLink(this, seat, seatkey, guest);
            FSeatGuestMap.Add(seatkey, link);
            FGuestSeatMap.Add(guest->EGUID(), link);
        }
        MarkEventModified();
        return;
    }
    if ((link->FGuest != nullptr && !link->FGuest->CheckTicket()) ||
        (guest != nullptr && !guest->CheckTicket()))
        return;
    RemoveLinkFromMaps(link);
    if (guest == nullptr) {
        delete link;
        MarkEventModified();
        return;
    }
    // The link is used again for the new guest; the guest's link to another seat goes.
    if (TSeatGuestLink* previous = FGuestSeatMap.Get(guest->EGUID(), nullptr)) {
        RemoveLinkFromMaps(previous);
        delete previous;
    }
    link->FGuest = guest;
    link->FSeat = seat;
    link->FSeatKey = seatkey;
    FGuestSeatMap.Add(guest->EGUID(), link);
    FSeatGuestMap.Add(seatkey, link);
    MarkEventModified();
}

bool TRoomSeating::RestoreSeatLink(TQV_Seat* seat, TQV_Guest* guest) {
    QV_ASSERT(seat != nullptr && guest != nullptr);
    const QUuid seatkey = seat->EGUID();
    if (FSeatGuestMap.Get(seatkey, nullptr) != nullptr ||
        FGuestSeatMap.Get(guest->EGUID(), nullptr) != nullptr)
        return false;
    auto* link = new TSeatGuestLink(this, seat, seatkey, guest);
    FSeatGuestMap.Add(seatkey, link);
    FGuestSeatMap.Add(guest->EGUID(), link);
    MarkEventModified();
    return true;
}

void TRoomSeating::RemoveSeat(TQV_Seat* seat) {
    if (seat == nullptr) return;
    const QUuid seatkey = seat->EGUID();
    // A freed seat must not stay reachable through the index.
    if (FSeatIndex.Get(seatkey, nullptr) == seat) FSeatIndex.Remove(seatkey, nullptr);
    TSeatGuestLink* link = FSeatGuestMap.Get(seatkey, nullptr);
    if (link == nullptr || link->FSeat != seat) return;
    RemoveLinkFromMaps(link);
    delete link;
}

void TRoomSeating::AddSeatList(const QList<TQV_Seat*>& seatlist) {
    for (TQV_Seat* seat : seatlist)
        if (seat != nullptr) FSeatIndex.Add(seat->EGUID(), seat);
}

void TRoomSeating::UpdateSeats(const QList<TQV_Seat*>& oldseats, const QList<TQV_Seat*>& newseats) {
    for (TQV_Seat* seat : oldseats)
        if (seat != nullptr) FSeatIndex.Remove(seat->EGUID(), nullptr);
    AddSeatList(newseats);
    std::vector<TSeatGuestLink*> gone;
    for (TSeatGuestLink* link : FSeatGuestMap.Values()) {
        if (TQV_Seat* seat = FSeatIndex.Get(link->FSeatKey, nullptr))
            link->FSeat = seat;
        else
            gone.push_back(link);
    }
    for (TSeatGuestLink* link : gone) {
        RemoveLinkFromMaps(link);
        delete link;
    }
}

bool TRoomSeating::AddLink(const QUuid& seatguid, const QUuid& guestguid) {
    if (FSeatGuestMap.ContainsKey(seatguid)) return false;
    TQV_Guest* guest = FEvent != nullptr ? FEvent->GetGuest(guestguid) : nullptr;
    if (guest != nullptr && FGuestSeatMap.ContainsKey(guestguid)) return false;
    auto* link = new TSeatGuestLink(this, FSeatIndex.Get(seatguid, nullptr), seatguid, guest);
    FSeatGuestMap.Add(seatguid, link);
    if (guest != nullptr) FGuestSeatMap.Add(guestguid, link);
    return true;
}

void TRoomSeating::WriteXML(QIODevice& file) const {
    auto write = [&file](const QByteArray& line) {
        if (file.write(line) != line.size())
            throw EInOutError(
                QStringLiteral("Cannot write seat links: %1").arg(file.errorString()));
    };
    write("<seatings>\n");
    for (const TSeatGuestLink* link : FSeatGuestMap.Values())
        write("  <seat-link seat-id=\"" + GUIDToText36(link->GetESeatGuid()).toUtf8() +
              "\" guest-id=\"" + GUIDToText36(link->GetEGuestGuid()).toUtf8() + "\" />\n");
    write("</seatings>\n");
}

bool TRoomSeating::ReadSeatLinkXML(const QXmlStreamAttributes& xmlattribs) {
    return AddLink(
        TextToGUIDOrNew(xmlattribs.value(QLatin1String("seat-id")).toString(), true),
        TextToGUIDOrNew(xmlattribs.value(QLatin1String("guest-id")).toString(), true));
}

void TRoomSeating::MarkEventModified() {
    if (FEvent != nullptr) FEvent->SetEModified(true);
}

} // namespace qv
