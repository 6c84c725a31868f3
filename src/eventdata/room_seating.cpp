#include "eventdata/room_seating.h"

#include "eventdata/event.h"
#include "foundation/errors.h"
#include "foundation/qv_assert.h"
#include "plan/guest.h"
#include "eventdata/data_services.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/guid_field_text.h"
#include "eventdata/room_list.h"
#include "foundation/logger.h"
#include "plan/plan_services.h"
#include "plan/room_group.h"
#include "plan/seat.h"
#include "foundation/localization.h"
#include "server/guid_text.h"
#include "server/modif_tracking.h"
#include "server/odata_date.h"

#include <QIODevice>
#include <QScopedValueRollback>
#include <QSet>
#include <QJsonObject>
#include <QJsonValue>
#include <QXmlStreamAttributes>

#include <optional>

#include <vector>

#include <algorithm>
#include <utility>
#include <vector>

namespace qv {

TSeatGuestLink::TSeatGuestLink(TRoomSeating* owner, TQV_Seat* seat, const QUuid& seatkey,
                               TQV_Guest* guest)
    : TSeatGuestLink(owner, seat, seatkey, guest, guest != nullptr ? guest->EGUID() : QUuid()) {}

TSeatGuestLink::TSeatGuestLink(TRoomSeating* owner, TQV_Seat* seat, const QUuid& seatkey, TQV_Guest* guest,
                               const QUuid& guestkey)
    : FOwner(owner), FSeat(seat), FSeatKey(seatkey), FGuest(guest), FGuestKey(guestkey) {}

QUuid TSeatGuestLink::GetEGuestGuid() const {
    return FGuest != nullptr ? FGuest->EGUID() : FGuestKey;
}

namespace {

// A seat as the planner finds it in the messages about seatings: its number, its table and its
// room (rooms may each have a table of the same name).
QString SeatPlaceText(const TQV_Seat* seat) {
    QString text = seat->GetDisplayName();
    const TQV_Object* room = seat->GetTopGroup();
    if (room != nullptr && room != seat && !room->GetObjectName().isEmpty())
        text += QStringLiteral(" (%1)").arg(room->GetObjectName());
    return text;
}

IQVDataServices* SeatingServices() {
    return GetDataServices();
}

// Links of an event kept on the server are written there as they change.
IQVRESTClient* SeatingRESTClient() {
    return ServerEventClient();
}

QUuid SeatingEventID(const TRoomSeating* owner) {
    return owner != nullptr && owner->Event() != nullptr ? owner->Event()->EEventID() : QUuid();
}
} // namespace

void TSeatGuestLink::GetDBData(std::unique_ptr<TGenericDataSet>& dbdata) const {
    if (!dbdata) dbdata = std::make_unique<TGenericDataSet>();
    dbdata->SetField(QStringLiteral("FK_event_ID"), GUIDToFieldText(SeatingEventID(FOwner)));
    dbdata->SetField(QStringLiteral("FK_seat_ID"), GUIDToFieldText(GetESeatGuid()));
    dbdata->SetField(QStringLiteral("FK_person_ID"), GUIDToFieldText(GetEGuestGuid()));
}

void TSeatGuestLink::SetDBDataJson(const QJsonObject& json) {
    FRESTURI = json.value(QLatin1String("__resturi")).toString();
    const QUuid seatguid = GetJSONGUID(json, QStringLiteral("FK_seat_ID"));
    const QUuid guestguid = GetJSONGUID(json, QStringLiteral("FK_person_ID"));
    TQV_Seat* seat = FOwner != nullptr ? FOwner->SeatByGuid(seatguid) : nullptr;
    TQV_Guest* guest = FOwner != nullptr && FOwner->Event() != nullptr ? FOwner->Event()->GetGuest(guestguid) : nullptr;
    if (FOwner != nullptr)
        FOwner->Refile(this, seatguid, seat, guestguid, guest);
    else {
        FSeatKey = seatguid;
        FSeat = seat;
        FGuest = guest;
        FGuestKey = guestguid;
    }
    // Read before its room or its guest (another user made both, and the lists came in another
    // order): the link keeps the keys and takes the seat and the guest when they come.
    if (FSeat == nullptr)
        TQVLogger::Log(QStringLiteral("Seating %1: its seat is in none of the rooms here (yet)").arg(GUIDToText36(seatguid)));
    if (FGuest == nullptr && !guestguid.isNull())
        TQVLogger::Log(QStringLiteral("Seating %1: its guest %2 is not here (yet)").arg(GUIDToText36(seatguid), GUIDToText36(guestguid)));
}

void TSeatGuestLink::SetAuditDataJson(const QJsonObject& json) {
    ReadAuditDataFromJSON(FAuditData, json);
}

QString TSeatGuestLink::GetRESTURI() const {
    if (!FRESTURI.isEmpty()) return FRESTURI;
    return QStringLiteral("Seatings(FK_event_ID=%1,FK_seat_ID=%2)")
        .arg(GUIDToODataLiteral(SeatingEventID(FOwner)), GUIDToODataLiteral(FSeatKey));
}

QString TSeatGuestLink::GetRESTDisplayName() const {
    return FGuest != nullptr && !FGuest->GuestName().isEmpty() ? FGuest->GuestName() : GetRESTURI();
}

QString TSeatGuestLink::RESTDeleteLeftText() const {
    if (FSeat == nullptr) return QString();
    return FormatText(LocalizeTextLF(QStringLiteral("LOG_MESSAGES"), QStringLiteral("SEAT_KEPT_ON_SERVER"),
                                     QStringLiteral("%s was taken by another user meanwhile; that seating stays")),
                      {SeatPlaceText(FSeat)});
}

void TSeatGuestLink::RESTCreateRefused() {
    if (FOwner != nullptr) FOwner->GiveWayToServerSeating(this);
}

void TSeatGuestLink::RESTCommandRefused() {
    if (FOwner != nullptr) FOwner->GiveWayToServerSeating(this, false);
}

TRoomSeating::TRoomSeating(TQV_Event* event) : FEvent(event) {
    Changed();
}

void TRoomSeating::Changed() {
    // One counter for all seatings: a seating made where a freed one was never shows its
    // revision.
    static quint64 next = 0;
    FRevision = ++next;
    PlanShell().SeatingChanged();
}

void TRoomSeating::DeleteOnServer(TSeatGuestLink* link) {
    IQVRESTClient* client = SeatingRESTClient();
    // Another user's newer seating on the seat stayed (and was said): this program reads the
    // seatings at its next poll and shows it.
    if (client != nullptr && client->DeleteRESTObjectStatus(link) == IQVRESTClient::kDeleteLeft && FEvent != nullptr)
        FEvent->ModifTracking()->SyncAtNextPoll(QStringLiteral("Seating"));
}

bool TRoomSeating::CreateOnServer(TSeatGuestLink* link) {
    IQVRESTClient* client = SeatingRESTClient();
    if (client == nullptr || client->CreateRESTObjectStatus(link) != 409) return true;
    // Another user seated someone there since this program last read the seatings: the server
    // keeps that seating, and so does this program once the next poll has read it. It is said
    // once the guest's place is settled (SayRefusedSeat).
    FRefusedSeat = link->FSeat;
    RemoveLinkFromMaps(link);
    delete link;
    if (FEvent != nullptr) FEvent->ModifTracking()->SyncAtNextPoll(QStringLiteral("Seating"));
    return false;
}


void TRoomSeating::SayRefusedSeat(const TQV_Seat* seat, const TQV_Guest* guest) {
    FRefusedSeat = nullptr;
    if (seat == nullptr || guest == nullptr) return;
    const TQV_Seat* kept = GetSeat(guest);
    const QString text =
        kept != nullptr
            ? FormatText(LocalizeTextLF(QStringLiteral("LOG_MESSAGES"), QStringLiteral("SEAT_TAKEN_ON_SERVER_KEPT"),
                                        QStringLiteral("%s was taken by another user; %s stays on %s")),
                         {SeatPlaceText(seat), guest->GuestName(), SeatPlaceText(kept)})
            : FormatText(LocalizeTextLF(QStringLiteral("LOG_MESSAGES"), QStringLiteral("SEAT_TAKEN_ON_SERVER"),
                                        QStringLiteral("%s was taken by another user; %s was not seated")),
                         {SeatPlaceText(seat), guest->GuestName()});
    TQVLogger::Log(text);
    PlanShell().ShowStatusText(text);
}

void TRoomSeating::GiveWayToServerSeating(TSeatGuestLink* link, bool say) {
    if (FSeatGuestMap.Get(link->FSeatKey, nullptr) != link) return;
    const TQV_Seat* seat = link->FSeat;
    const TQV_Guest* guest = link->FGuest;
    RemoveLinkFromMaps(link);
    delete link;
    MarkEventModified();
    if (FEvent != nullptr) FEvent->ModifTracking()->SyncAtNextPoll(QStringLiteral("Seating"));
    if (say) SayRefusedSeat(seat, guest);
}

TRoomSeating::~TRoomSeating() {
    Clear();
}

void TRoomSeating::Clear() {
    Changed();
    FWaitingGuests.clear();
    FDisplaced.clear();
    FGoneSeatLinks.clear();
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
    Changed();
    if (link->FGuest != nullptr) {
        TSeatGuestLink* removed = FGuestSeatMap.Remove(link->FGuest->EGUID(), nullptr);
        QV_ASSERT(removed == link);
    }
    TSeatGuestLink* removed = FSeatGuestMap.Remove(link->FSeatKey, nullptr);
    QV_ASSERT(removed == link);
}

void TRoomSeating::Refile(TSeatGuestLink* link, const QUuid& seatkey, TQV_Seat* seat, const QUuid& guestkey,
                          TQV_Guest* guest) {
    Changed();
    if (FSeatGuestMap.Get(link->FSeatKey, nullptr) != link) {
        link->FSeatKey = seatkey;
        link->FSeat = seat;
        link->FGuest = guest;
        link->FGuestKey = guestkey;
        return;
    }
    // A link held by the maps is filed under the seat its server address names, which a copy
    // of it never changes: only its guest follows the server.
    if (seatkey != link->FSeatKey)
        TQVLogger::Log(QStringLiteral("%1: the server's copy names the seat %2; the seat is kept")
                           .arg(link->GetRESTURI(), GUIDToText36(seatkey)));
    if (link->FGuest != nullptr && FGuestSeatMap.Get(link->FGuest->EGUID(), nullptr) == link)
        FGuestSeatMap.Remove(link->FGuest->EGUID(), nullptr);
    link->FGuest = guest;
    link->FGuestKey = guestkey;
    if (guest == nullptr) {
        if (!guestkey.isNull()) FWaitingGuests.insert(guestkey, link->FSeatKey);
        return;
    }
    // The guest's link to another seat gives way. It stays in the list, which the caller may be
    // walking, without its guest: an empty seat until the server's copy of it says otherwise.
    // Unless that copy comes, the server holds two seatings of the guest (SettleSecondSeatings).
    if (TSeatGuestLink* other = FGuestSeatMap.Get(guest->EGUID(), nullptr)) {
        other->FGuest = nullptr;
        other->FGuestKey = QUuid();
        FDisplaced.append({other->FSeatKey, guest->EGUID()});
    }
    FGuestSeatMap.Remove(guest->EGUID(), nullptr);
    FGuestSeatMap.Add(guest->EGUID(), link);
}

namespace {

// Of two seatings of one guest on the server, the one written last stays, so that every
// program that reads both decides alike; of two written at the same time, the one read last.
bool WrittenLater(const TSeatGuestLink* a, const TSeatGuestLink* b) {
    if (a->FAuditData.Ts_modif != b->FAuditData.Ts_modif) return a->FAuditData.Ts_modif > b->FAuditData.Ts_modif;
    return a->FAuditData.Ts_create > b->FAuditData.Ts_create;
}

} // namespace

QString TRoomSeating::LinkPlaceText(const TSeatGuestLink* link) const {
    if (const TQV_Seat* seat = link->FSeat != nullptr ? link->FSeat : SeatByGuid(link->FSeatKey)) return SeatPlaceText(seat);
    // A seating of a seat none of the rooms here holds (its room was deleted, or is not read
    // yet): no key the planner could look for.
    return LocalizeString(QStringLiteral("LOG_MESSAGES"), QStringLiteral("SEAT_IN_NO_ROOM"), QStringLiteral("a seat in none of the rooms"));
}

void TRoomSeating::DropSecondSeating(const TSeatGuestLink* kept, TSeatGuestLink* freed, const TQV_Guest* guest) {
    IQVDataServices* services = SeatingServices();
    const bool syncing = services != nullptr && services->IsSyncing();
    IQVRESTClient* client = SeatingRESTClient();
    if (!syncing) {
        // Read while the event opens: the planner chooses whether the server loses it too.
        if (PlanShell().AskYesNo(QStringLiteral("DATAERROR_DUPLICATE_SEAT"), {guest->GuestName()}) && client != nullptr)
            client->DeleteRESTObjectForce(freed);
        return;
    }
    // Another user moved the guest while this one did: the other seat would stay taken on the
    // server and free here. It goes there too, and the planner is told.
    if (client != nullptr) client->DeleteRESTObjectForce(freed);
    const QString text =
        FormatText(LocalizeTextLF(QStringLiteral("LOG_MESSAGES"), QStringLiteral("SEATED_TWICE_ON_SERVER"),
                                  QStringLiteral("%s had two seats on the server; %s is kept and %s is free again")),
                   {guest->GuestName(), LinkPlaceText(kept), LinkPlaceText(freed)});
    TQVLogger::Log(text);
    PlanShell().ShowStatusText(text);
}

void TRoomSeating::SettleSecondSeatings() {
    const QList<std::pair<QUuid, QUuid>> displaced = std::exchange(FDisplaced, {});
    for (const auto& [seatkey, guestkey] : displaced) {
        TSeatGuestLink* lost = FSeatGuestMap.Get(seatkey, nullptr);
        // Its own server copy gave it a guest since, or it went.
        if (lost == nullptr || lost->FGuest != nullptr) continue;
        TQV_Guest* guest = FEvent != nullptr ? FEvent->GetGuest(guestkey) : nullptr;
        if (guest == nullptr) continue;
        Changed();
        TSeatGuestLink* other = FGuestSeatMap.Get(guestkey, nullptr);
        if (other == nullptr) {
            // His other seating went meanwhile: this one is his alone.
            lost->FGuest = guest;
            lost->FGuestKey = guestkey;
            FGuestSeatMap.Add(guestkey, lost);
            continue;
        }
        const bool lostwins = WrittenLater(lost, other);
        TSeatGuestLink* kept = lostwins ? lost : other;
        TSeatGuestLink* freed = lostwins ? other : lost;
        DropSecondSeating(kept, freed, guest);
        RemoveLinkFromMaps(freed);
        delete freed;
        if (lostwins) {
            lost->FGuest = guest;
            lost->FGuestKey = guestkey;
            FGuestSeatMap.Add(guestkey, lost);
        }
    }
}

void TRoomSeating::UnseatGuest(TQV_Guest* guest) {
    Changed();
    if (guest == nullptr || !guest->CheckTicket()) return;
    TSeatGuestLink* link = FGuestSeatMap.Get(guest->EGUID(), nullptr);
    if (link == nullptr) return;
    RemoveLinkFromMaps(link);
    DeleteOnServer(link);
    delete link;
}

void TRoomSeating::RemoveGuest(TQV_Guest* guest) {
    Changed();
    if (guest == nullptr) return;
    std::erase_if(FGoneSeatLinks, [guest](const auto& link) { return link->FGuest == guest; });
    TSeatGuestLink* link = FGuestSeatMap.Get(guest->EGUID(), nullptr);
    if (link == nullptr || link->FGuest != guest) return;
    RemoveLinkFromMaps(link);
    delete link;
}

IQV_RESTObject* TRoomSeating::SeatingOfSeat(const QUuid& seatkey) const {
    return FSeatGuestMap.Get(seatkey, nullptr);
}

IQV_RESTObject* TRoomSeating::SeatingOfGuest(const TQV_Guest* guest) const {
    TSeatGuestLink* link = guest != nullptr ? FGuestSeatMap.Get(guest->EGUID(), nullptr) : nullptr;
    return link != nullptr && link->FGuest == guest ? link : nullptr;
}

void TRoomSeating::DeleteGuestSeatingOnServer(const TQV_Guest* guest) {
    if (guest == nullptr) return;
    for (const auto& gone : FGoneSeatLinks)
        if (gone->FGuest == guest) DeleteOnServer(gone.get());
    TSeatGuestLink* link = FGuestSeatMap.Get(guest->EGUID(), nullptr);
    if (link != nullptr && link->FGuest == guest) DeleteOnServer(link);
}

TQV_Guest* TRoomSeating::GetGuest(const TQV_Seat* seat) const {
    if (seat == nullptr) return nullptr;
    const TSeatGuestLink* link = FSeatGuestMap.Get(seat->EGUID(), nullptr);
    return link == nullptr ? nullptr : link->FGuest;
}

TQV_Guest* TRoomSeating::SeatGuest(TQV_Seat* seat, TQV_Guest* guest) {
    TQV_Seat* former = GetSeat(guest);
    TQV_Guest* occupant = GetGuest(seat);
    // The guest sits there already: nothing changes, here or on the server.
    if (guest != nullptr && former == seat) return occupant;
    // The seatings the placing deletes and makes are written only while the server holds them
    // as this program does: what another user changed meanwhile stays, and so does every guest.
    std::optional<TRESTCommand> command;
    if (guest != nullptr && (former != nullptr || occupant != nullptr)) {
        command.emplace(SeatingRESTClient(), PlacingCommand(seat, former, guest, occupant));
        if (command->Refused()) return occupant;
    }
    if (former == nullptr)
        SetSeatLink(seat, nullptr); // an occupant loses his seat
    else if (occupant != nullptr)
        SetSeatLink(former, occupant); // the occupant takes the guest's former seat
    else
        SetSeatLink(former, nullptr);
    FRefusedSeat = nullptr;
    {
        const QScopedValueRollback<bool> placing(FPlacingGuest, true);
        SetSeatLink(seat, guest);
    }
    if (guest == nullptr || FRefusedSeat != seat) return occupant;
    // The server gave the seat to another user's guest meanwhile: the guest keeps his own.
    if (former != nullptr && GetGuest(former) == nullptr) {
        const QScopedValueRollback<bool> placing(FPlacingGuest, true);
        SetSeatLink(former, guest);
    }
    SayRefusedSeat(seat, guest);
    return occupant;
}

IQVRESTClient::TCommand TRoomSeating::PlacingCommand(TQV_Seat* seat, const TQV_Seat* former, const TQV_Guest* guest,
                                                     const TQV_Guest* occupant) {
    TSeatGuestLink* taken = FSeatGuestMap.Get(seat->EGUID(), nullptr);
    TSeatGuestLink* left = former != nullptr ? FSeatGuestMap.Get(former->EGUID(), nullptr) : nullptr;
    // The occupant's seating goes for the guest's: only while it is the one this program holds.
    if (former == nullptr) return IQVRESTClient::TCommand::Of(taken);
    if (occupant != nullptr) {
        // A swap: both seatings as this program holds them, or neither is written.
        IQVRESTClient::TCommand swap = IQVRESTClient::TCommand::Of(taken);
        swap.held = {left};
        swap.lefttext = FormatText(LocalizeTextLF(QStringLiteral("LOG_MESSAGES"), QStringLiteral("SEAT_SWAP_LEFT"),
                                                  QStringLiteral("%s and %s were not swapped: another user changed "
                                                                 "their seats meanwhile")),
                                   {guest->GuestName(), occupant->GuestName()});
        return swap;
    }
    // A move: his seating as this program holds it, and the seat he moves to free on the server.
    IQVRESTClient::TCommand move = IQVRESTClient::TCommand::Of(left);
    move.vacant = {TSeatGuestLink(this, seat, seat->EGUID(), nullptr).GetRESTURI()};
    move.vacanttext = FormatText(LocalizeTextLF(QStringLiteral("LOG_MESSAGES"), QStringLiteral("SEAT_TAKEN_ON_SERVER_KEPT"),
                                                QStringLiteral("%s was taken by another user; %s stays on %s")),
                                 {SeatPlaceText(seat), guest->GuestName(), SeatPlaceText(former)});
    return move;
}

void TRoomSeating::SetSeatLink(TQV_Seat* seat, TQV_Guest* guest) {
    Changed();
    QV_ASSERT(seat != nullptr);
    const QUuid seatkey = seat->EGUID();
    TSeatGuestLink* link = FSeatGuestMap.Get(seatkey, nullptr);
    if (link == nullptr) {
        if (guest != nullptr && guest->CheckTicket()) {
            // The guest leaves any other seat.
            if (TSeatGuestLink* previous = FGuestSeatMap.Get(guest->EGUID(), nullptr)) {
                RemoveLinkFromMaps(previous);
                DeleteOnServer(previous);
                delete previous;
            }
            link = new TSeatGuestLink(this, seat, seatkey, guest);
            FSeatGuestMap.Add(seatkey, link);
            FGuestSeatMap.Add(guest->EGUID(), link);
            if (!CreateOnServer(link) && !FPlacingGuest) SayRefusedSeat(seat, guest);
        }
        MarkEventModified();
        return;
    }
    // The seat has this guest already: nothing to change, nothing to send.
    if (guest != nullptr && link->FGuest == guest && link->FSeat == seat) return;
    if ((link->FGuest != nullptr && !link->FGuest->CheckTicket()) ||
        (guest != nullptr && !guest->CheckTicket()))
        return;
    RemoveLinkFromMaps(link);
    DeleteOnServer(link);
    if (guest == nullptr) {
        delete link;
        MarkEventModified();
        return;
    }
    // The link is used again for the new guest; the guest's link to another seat goes.
    if (TSeatGuestLink* previous = FGuestSeatMap.Get(guest->EGUID(), nullptr)) {
        RemoveLinkFromMaps(previous);
        DeleteOnServer(previous);
        delete previous;
    }
    link->FGuest = guest;
    link->FGuestKey = guest->EGUID();
    link->FSeat = seat;
    link->FSeatKey = seatkey;
    FGuestSeatMap.Add(guest->EGUID(), link);
    FSeatGuestMap.Add(seatkey, link);
    if (!CreateOnServer(link) && !FPlacingGuest) SayRefusedSeat(seat, guest);
    MarkEventModified();
}

bool TRoomSeating::RestoreSeatLink(TQV_Seat* seat, TQV_Guest* guest) {
    Changed();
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
    Changed();
    if (seat == nullptr) return;
    const QUuid seatkey = seat->EGUID();
    // A freed seat must not stay reachable through the index.
    if (FSeatIndex.Get(seatkey, nullptr) == seat) FSeatIndex.Remove(seatkey, nullptr);
    TSeatGuestLink* link = FSeatGuestMap.Get(seatkey, nullptr);
    if (link == nullptr || link->FSeat != seat) return;
    RemoveLinkFromMaps(link);
    if (FEvent != nullptr && FEvent->RoomList() != nullptr && FEvent->RoomList()->HoldsSettledSeat(seatkey)) {
        link->FSeat = nullptr;
        FGoneSeatLinks.emplace_back(link);
        return;
    }
    DeleteOnServer(link);
    delete link;
}

QList<TSeatGuestLink*> TRoomSeating::LinksOfGoneSeats(const QSet<QUuid>& seats) const {
    QList<TSeatGuestLink*> links;
    for (const auto& link : FGoneSeatLinks)
        if (seats.contains(link->FSeatKey)) links.append(link.get());
    return links;
}

std::vector<std::unique_ptr<TSeatGuestLink>> TRoomSeating::TakeLinksOfGoneSeats(const QSet<QUuid>& seats) {
    std::vector<std::unique_ptr<TSeatGuestLink>> taken;
    for (auto it = FGoneSeatLinks.begin(); it != FGoneSeatLinks.end();) {
        if (seats.contains((*it)->FSeatKey)) {
            taken.push_back(std::move(*it));
            it = FGoneSeatLinks.erase(it);
        } else {
            ++it;
        }
    }
    return taken;
}

void TRoomSeating::DeleteLinksOfGoneSeats(const QSet<QUuid>& seats) {
    for (const auto& link : TakeLinksOfGoneSeats(seats)) DeleteOnServer(link.get());
}

void TRoomSeating::RestoreLinksOfGoneSeats(const QSet<QUuid>& seats) {
    Changed();
    std::vector<std::unique_ptr<TSeatGuestLink>> back = TakeLinksOfGoneSeats(seats);
    bool reread = false;
    for (auto& link : back) {
        TQV_Seat* seat = SeatByGuid(link->FSeatKey);
        TQV_Guest* guest = link->FGuest;
        if (guest != nullptr && FGuestSeatMap.Get(guest->EGUID(), nullptr) != nullptr) {
            // He was seated elsewhere meanwhile: that seat is his, as a move would leave it.
            DeleteOnServer(link.get());
            continue;
        }
        if (seat == nullptr || FSeatGuestMap.Get(link->FSeatKey, nullptr) != nullptr) {
            // The seat holds another seating meanwhile (read from the server): the next poll
            // reads them all again.
            reread = true;
            continue;
        }
        link->FSeat = seat;
        FSeatGuestMap.Add(link->FSeatKey, link.get());
        if (guest != nullptr) FGuestSeatMap.Add(guest->EGUID(), link.get());
        (void)link.release();
    }
    if (reread && FEvent != nullptr && FEvent->ModifTracking() != nullptr) FEvent->ModifTracking()->SyncAtNextPoll(QStringLiteral("Seating"));
}

void TRoomSeating::CreateUnsentLinksOf(const QSet<QUuid>& guests) {
    for (const QUuid& key : guests) {
        TSeatGuestLink* link = FGuestSeatMap.Get(key, nullptr);
        if (link != nullptr && link->FSeat != nullptr && link->FAuditData.Ts_create == 0) CreateOnServer(link);
    }
}

void TRoomSeating::AddSeatList(const QList<TQV_Seat*>& seatlist) {
    bool tied = false;
    for (TQV_Seat* seat : seatlist) {
        if (seat == nullptr) continue;
        FSeatIndex.Add(seat->EGUID(), seat);
        // A seating read before the seat's room takes its seat now.
        if (TSeatGuestLink* link = FSeatGuestMap.Get(seat->EGUID(), nullptr); link != nullptr && link->FSeat == nullptr) {
            link->FSeat = seat;
            tied = true;
        }
    }
    if (tied) Changed();
}

void TRoomSeating::UpdateSeats(const QList<TQV_Seat*>& oldseats, const QList<TQV_Seat*>& newseats) {
    Changed();
    QSet<QUuid> oldkeys;
    for (TQV_Seat* seat : oldseats)
        if (seat != nullptr) {
            oldkeys.insert(seat->EGUID());
            FSeatIndex.Remove(seat->EGUID(), nullptr);
        }
    AddSeatList(newseats);
    std::vector<TSeatGuestLink*> gone;
    for (TSeatGuestLink* link : FSeatGuestMap.Values()) {
        if (TQV_Seat* seat = FSeatIndex.Get(link->FSeatKey, nullptr))
            link->FSeat = seat;
        else if (oldkeys.contains(link->FSeatKey) || link->FSeat != nullptr)
            gone.push_back(link);
        // Else it waits for the room of its seat, which has not come yet.
    }
    for (TSeatGuestLink* link : gone) {
        RemoveLinkFromMaps(link);
        delete link;
    }
}

bool TRoomSeating::AddLink(const QUuid& seatguid, const QUuid& guestguid) {
    Changed();
    if (FSeatGuestMap.ContainsKey(seatguid)) return false;
    TQV_Guest* guest = FEvent != nullptr ? FEvent->GetGuest(guestguid) : nullptr;
    if (guest != nullptr && FGuestSeatMap.ContainsKey(guestguid)) return false;
    auto* link = new TSeatGuestLink(this, FSeatIndex.Get(seatguid, nullptr), seatguid, guest, guestguid);
    FSeatGuestMap.Add(seatguid, link);
    if (guest != nullptr)
        FGuestSeatMap.Add(guestguid, link);
    else if (!guestguid.isNull())
        FWaitingGuests.insert(guestguid, seatguid);
    return true;
}

void TRoomSeating::GuestArrived(TQV_Guest* guest) {
    if (guest == nullptr || FWaitingGuests.isEmpty()) return;
    const QUuid guestkey = guest->EGUID();
    const QUuid seatkey = FWaitingGuests.take(guestkey);
    const TSeatGuestLink* link = seatkey.isNull() ? nullptr : FSeatGuestMap.Get(seatkey, nullptr);
    if (link == nullptr || link->FGuest != nullptr || link->FGuestKey != guestkey) return;
    FDisplaced.append({seatkey, guestkey});
    SettleSecondSeatings();
}

void TRoomSeating::WriteXML(QIODevice& file) const {
    auto write = [&file](const QByteArray& line) {
        if (file.write(line) != line.size())
            throw EInOutError(
                QStringLiteral("Cannot write seat links: %1").arg(file.errorString()));
    };
    write("<seatings>\n");
    // In the order of the seats' GUIDs (the hash table's changes from run to run): saving
    // twice gives the same bytes.
    std::vector<const TSeatGuestLink*> links;
    links.reserve(size_t(FSeatGuestMap.Count()));
    for (const TSeatGuestLink* link : FSeatGuestMap.Values()) links.push_back(link);
    std::sort(links.begin(), links.end(), [](const TSeatGuestLink* a, const TSeatGuestLink* b) {
        return a->FSeatKey < b->FSeatKey;
    });
    for (const TSeatGuestLink* link : links)
        write("  <seat-link seat-id=\"" + GUIDToText36(link->GetESeatGuid()).toUtf8() +
              "\" guest-id=\"" + GUIDToText36(link->GetEGuestGuid()).toUtf8() + "\" />\n");
    write("</seatings>\n");
}

qint32 TRoomSeating::DropUnresolvedLinks() {
    Changed();
    std::vector<TSeatGuestLink*> unresolved;
    for (TSeatGuestLink* link : FSeatGuestMap.Values())
        if (link->FSeat == nullptr || link->FGuest == nullptr) unresolved.push_back(link);
    for (TSeatGuestLink* link : unresolved) {
        RemoveLinkFromMaps(link);
        delete link;
    }
    return qint32(unresolved.size());
}

bool TRoomSeating::ReadSeatLinkXML(const QXmlStreamAttributes& xmlattribs) {
    return AddLink(
        TextToGUIDOrNew(xmlattribs.value(QLatin1String("seat-id")).toString(), true),
        TextToGUIDOrNew(xmlattribs.value(QLatin1String("guest-id")).toString(), true));
}

QList<IQV_RESTObject*> TRoomSeating::GetEntryList() const {
    QList<IQV_RESTObject*> list;
    for (TSeatGuestLink* link : FSeatGuestMap.Values()) list.append(link);
    return list;
}

void TRoomSeating::CreateObjectFromJSON(const QJsonValue& json, IQV_RESTObject*& obj) {
    Changed();
    if (!json.isObject()) return;
    const QJsonObject object = json.toObject();
    const QUuid key = GetJSONGUID(object, QStringLiteral("FK_seat_ID"));
    auto link = std::make_unique<TSeatGuestLink>(this, nullptr, key, nullptr);
    link->SetDBDataJson(object);
    link->SetAuditDataJson(object);
    link->FSeatKey = key;
    // The first link of a seat stays.
    if (FSeatGuestMap.ContainsKey(key)) return;
    if (link->FGuest == nullptr && !link->FGuestKey.isNull()) FWaitingGuests.insert(link->FGuestKey, key);
    if (link->FGuest != nullptr) {
        // A second seat of the same guest: the link written last wins, here and on the server.
        if (TSeatGuestLink* other = FGuestSeatMap.Get(link->FGuest->EGUID(), nullptr)) {
            if (FPuttingBack != nullptr && other->FAuditData.Ts_create == 0) {
                // The seating made here since the refused command took this one goes with it; the
                // server never had it (its kept creation goes with the link).
                FPuttingBack->append(
                    FormatText(LocalizeTextLF(QStringLiteral("LOG_MESSAGES"), QStringLiteral("SERVER_SEAT_GIVEN_SINCE_FREED"),
                                              QStringLiteral("%s stays on %s; %s, given since, is free again")),
                               {link->FGuest->GuestName(), LinkPlaceText(link.get()), LinkPlaceText(other)}));
            } else if (WrittenLater(other, link.get())) {
                DropSecondSeating(other, link.get(), link->FGuest);
                return;
            } else {
                DropSecondSeating(link.get(), other, link->FGuest);
            }
            RemoveLinkFromMaps(other);
            delete other;
        }
        FGuestSeatMap.Add(link->FGuest->EGUID(), link.get());
    }
    FSeatGuestMap.Add(key, link.get());
    obj = link.release();
}

void TRoomSeating::PutBackFromJSON(const QJsonValue& json, IQV_RESTObject*& obj, const QStringList& place, QStringList& lost) {
    Q_UNUSED(place);
    const QScopedValueRollback<QStringList*> putting(FPuttingBack, &lost);
    CreateObjectFromJSON(json, obj);
}

bool TRoomSeating::PartOfLeft(const QJsonObject& entity, const TRESTLeftObjects& left) const {
    return LeftObjectGUIDs(left, QStringLiteral("Guest"), QStringLiteral("Person_ID"))
               .contains(GetJSONGUID(entity, QStringLiteral("FK_person_ID"))) ||
           SeatsOfLeftRooms(left).contains(GetJSONGUID(entity, QStringLiteral("FK_seat_ID")));
}

QString TRoomSeating::GetRESTURI() const {
    return QStringLiteral("Seatings?$filter=FK_event_ID eq ") +
           GUIDToODataLiteral(FEvent != nullptr ? FEvent->EEventID() : QUuid());
}

void TRoomSeating::Delete(IQV_RESTObject* obj) {
    Changed();
    auto* link = dynamic_cast<TSeatGuestLink*>(obj);
    if (link == nullptr) return;
    if (FSeatGuestMap.Get(link->FSeatKey, nullptr) == link) FSeatGuestMap.Remove(link->FSeatKey, nullptr);
    if (link->FGuest != nullptr && FGuestSeatMap.Get(link->FGuest->EGUID(), nullptr) == link)
        FGuestSeatMap.Remove(link->FGuest->EGUID(), nullptr);
}

void TRoomSeating::NotifyUpdate() {
    SettleSecondSeatings();
    // The plans draw who sits where: the seatings the server brought show at once, not at the
    // next repaint of the page.
    if (TRoomList* rooms = FEvent != nullptr ? FEvent->RoomList() : nullptr)
        for (qint32 i = 0; i < rooms->Count(); ++i)
            if (TQV_Group* plan = rooms->GetRoomGroup(i)) plan->InvalidateViews();
    IQVDataServices* services = SeatingServices();
    if (services == nullptr) return;
    services->NotifyListeners(TQVListenerList::SeatList, WM_SEATLISTCHANGE);
    if (services->IsLoading() || services->IsSyncing() || services->InListUpdate()) return;
    services->NotifyListeners(TQVListenerList::GuestList, WM_GUESTLISTCHANGE);
}

qint32 TRoomSeating::Validate() {
    Changed();
    std::vector<TSeatGuestLink*> empty;
    for (TSeatGuestLink* link : FSeatGuestMap.Values())
        if (link->FGuest == nullptr) empty.push_back(link);
    if (empty.empty() ||
        !PlanShell().AskYesNo(QStringLiteral("DATAERROR_EMPTY_SEAT"),
                              {QString::number(empty.size())}))
        return 0;
    for (TSeatGuestLink* link : empty) {
        DeleteOnServer(link);
        FSeatGuestMap.Remove(link->FSeatKey, nullptr);
        delete link;
    }
    return qint32(empty.size());
}

void TRoomSeating::MarkEventModified() {
    if (FEvent != nullptr) FEvent->SetEModified(true);
}

} // namespace qv
