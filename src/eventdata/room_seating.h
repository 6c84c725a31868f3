#pragma once

// Who sits where. The seating holds one link per occupied seat in two maps at once, by the
// seat's GUID and by the guest's GUID; seats and guests carry no reference to each other.

#include "foundation/date_time.h"
#include "foundation/hash_table.h"
#include "server/audit_data.h"
#include "server/rest_object.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QUuid>

#include <memory>
#include <vector>

#include <utility>

class QIODevice;
class QXmlStreamAttributes;

namespace qv {

class TQV_Event;
class TQV_Guest;
class TQV_Seat;
class TRoomSeating;

// One occupied seat; on a server event the entity "Seating" ("FK_event_ID", "FK_seat_ID",
// "FK_person_ID").
class TSeatGuestLink : public IQV_RESTObject {
public:
    TSeatGuestLink(TRoomSeating* owner, TQV_Seat* seat, const QUuid& seatkey, TQV_Guest* guest);
    // A link whose guest may not be here (yet): the guest's key as read.
    TSeatGuestLink(TRoomSeating* owner, TQV_Seat* seat, const QUuid& seatkey, TQV_Guest* guest, const QUuid& guestkey);

    void GetDBData(std::unique_ptr<TGenericDataSet>& dbdata) const override;
    TAuditData GetAuditData() const override { return FAuditData; }
    // Seat and guest from the server's GUIDs, looked up in the seat index and the event.
    void SetDBDataJson(const QJsonObject& json) override;
    void SetAuditDataJson(const QJsonObject& json) override;
    QString GetObjectClassName() const override { return QStringLiteral("TSeatGuestLink"); }
    QString GetRESTURI() const override;
    void SetRESTURI(const QString& uri) override { FRESTURI = uri; }
    QString GetRESTEntity() const override { return QStringLiteral("Seating"); }
    QString GetRESTCreateURI() const override { return QStringLiteral("Seatings"); }
    void SetModified(bool bValue) override { FModified = bValue; }
    bool IsModified() const override { return FModified; }
    void BeforeDestroy() override {}
    // The guest's name, when the server is asked about the seating.
    QString GetRESTDisplayName() const override;
    // The seat another user's newer seating keeps (a deletion of this one left it).
    QString RESTDeleteLeftText() const override;
    // A seat another user took is said (SayRefusedSeat); kept while offline and refused at the
    // sign-in, the link gives way (frees this object).
    bool SaysRefusedCreation() const override { return true; }
    void RESTCreateRefused() override;
    // Made by a swap the server refused at the sign-in: it gives way without a word of its own.
    void RESTCommandRefused() override;

    // The seat's and the guest's keys as the server or the file gave them, or as this program
    // made them: kept as they are while the seat's room or the guest is not here yet (a seating
    // read before its room), and written as they are. The empty GUID only for a link without
    // a guest.
    QUuid GetESeatGuid() const { return FSeatKey; }
    QUuid GetEGuestGuid() const;

    QString FRESTURI;
    TRoomSeating* FOwner;
    // The seat and the guest, once they are here; until then nullptr, and the link waits for
    // them under their keys.
    TQV_Seat* FSeat;
    // The seat GUID the link is filed under in the seat map.
    QUuid FSeatKey;
    TQV_Guest* FGuest;
    // The guest's GUID; the link is filed under it in the guest map once the guest is here.
    QUuid FGuestKey;
    double FScore = 0;
    bool FModified = false;
    // Creation and modification times and users on the server.
    TAuditData FAuditData;
};

class TRoomSeating : public IQV_RESTObjectList {
public:
    explicit TRoomSeating(TQV_Event* event);
    ~TRoomSeating() override;
    TRoomSeating(const TRoomSeating&) = delete;
    TRoomSeating& operator=(const TRoomSeating&) = delete;

    // Frees every link and empties the three tables.
    void Clear();

    // The seat of the guest; nullptr for no guest or an unseated guest.
    TQV_Seat* GetSeat(const TQV_Guest* guest) const;
    // The guest on the seat; nullptr for no seat or a free seat.
    TQV_Guest* GetGuest(const TQV_Seat* seat) const;
    // The seating of a seat (by its key) or of a guest as the server object it is; nullptr for
    // none. Commands that delete the seat's room or the guest write or leave it.
    IQV_RESTObject* SeatingOfSeat(const QUuid& seatkey) const;
    IQV_RESTObject* SeatingOfGuest(const TQV_Guest* guest) const;
    // The server's modification time of the guest's link in milliseconds since 1970 (0 for no
    // guest or an unseated guest), and the same as a date-time (0 also for time 0).
    qint64 GuestSeatModified(const TQV_Guest* guest) const;
    TDateTime GuestSeatTimestamp(const TQV_Guest* guest) const;

    // Puts the guest on the seat. An occupant moves to the guest's former seat, or loses his
    // seat when the guest had none; a nullptr guest empties the seat. A printed ticket of
    // either guest blocks the change of the seat it concerns. Returns the former occupant.
    // When the server refuses the seat (another user's seating holds it there) the guest keeps
    // the seat he had, and the status bar says where he sits. A guest put on the seat he has
    // changes nothing.
    TQV_Guest* SeatGuest(TQV_Seat* seat, TQV_Guest* guest);
    // Sets (guest given) or clears (nullptr) the link of one seat; the guest leaves any other
    // seat. Nothing changes when the seat's occupant or the guest has a printed ticket. Marks
    // the event modified unless a printed ticket stopped it. On a server event the server may
    // hold another user's seating of the seat that this program has not read yet: it refuses
    // the new link, which is then not kept; the status bar and the log say so, and the next
    // poll reads the seatings again. The seat's own guest given again changes nothing.
    void SetSeatLink(TQV_Seat* seat, TQV_Guest* guest);
    // Gives a guest without a seat the free seat, whatever his ticket says: not a move by hand
    // but a guest keeping his place while his table is rebuilt. False, and nothing changed,
    // when the seat is taken or the guest sits elsewhere. Marks the event modified.
    bool RestoreSeatLink(TQV_Seat* seat, TQV_Guest* guest);
    // The seat is being freed: drops its link (from both maps) and its index entry, unless
    // they belong to a newer seat object of the same GUID. A seat a server room still counts as
    // its own (TRoomList::HoldsSettledSeat) is taken out of the plan by a change that goes to
    // the server as one command with its seating (TRoom::SeatsTakenOutDue): the guest is
    // unseated here, and the link is kept aside, unwritten, until that command decides.
    void RemoveSeat(TQV_Seat* seat);
    // The links kept aside of those seats: the seatings this program holds there.
    QList<TSeatGuestLink*> LinksOfGoneSeats(const QSet<QUuid>& seats) const;
    // The command went: each kept link of those seats goes from the server (a part of the
    // command under way) and here.
    void DeleteLinksOfGoneSeats(const QSet<QUuid>& seats);
    // The command was refused (or the seats are back in a room): each kept link of those seats
    // takes its seat again where seat and guest are free. A guest seated elsewhere meanwhile
    // keeps that seat, and the kept seating goes as his move would have taken it.
    void RestoreLinksOfGoneSeats(const QSet<QUuid>& seats);
    // Writes the links of the guests that this program made here only (a table rebuilt by a
    // resize seats its guests again): each goes to the server, within the command under way.
    void CreateUnsentLinksOf(const QSet<QUuid>& guests);
    qint32 LinkCount() const { return FSeatGuestMap.Count(); }

    // A link read from the event file: the seat from the seat index and the guest from the
    // event, either nullptr when not found. A seat or a guest that has a link already keeps
    // it (the first one read wins) and the result is false, so that no guest ever holds two
    // seats. Does not mark the event modified.
    bool AddLink(const QUuid& seatguid, const QUuid& guestguid);
    // The "seatings" section of the event file: one "seat-link" line per link.
    void WriteXML(QIODevice& file) const;
    // Drops the links whose seat is in no room or whose guest is not in the event (a file
    // naming them would otherwise write them with an empty GUID, to vanish at the next read);
    // how many went.
    qint32 DropUnresolvedLinks();
    // A "seat-link" element: AddLink of "seat-id" and "guest-id"; missing or unreadable GUIDs
    // become new ones, which resolve to nothing.
    bool ReadSeatLinkXML(const QXmlStreamAttributes& xmlattribs);

    // Removes the guest's link, unless its ticket was printed. Does not mark the event
    // modified.
    void UnseatGuest(TQV_Guest* guest);
    // The guest is being freed: drops its link whatever its ticket says, so that no link
    // outlives its guest.
    void RemoveGuest(TQV_Guest* guest);
    // The user deletes the guest: his seating goes from the server too (RemoveGuest then drops
    // it here).
    void DeleteGuestSeatingOnServer(const TQV_Guest* guest);

    // The seat index of the event's rooms (does not own the seats).
    TQV_Seat* SeatByGuid(const QUuid& guid) const;
    // Files every seat of the list in the index under its GUID; a link that waited for one of
    // them (read before its room) takes it.
    void AddSeatList(const QList<TQV_Seat*>& seatlist);
    // A room's floor plan was replaced: the old seats leave the index, the new ones enter it,
    // links move to the new seat objects of their GUIDs and links whose seat the plan no
    // longer has are dropped. Links waiting for another room's seats stay.
    void UpdateSeats(const QList<TQV_Seat*>& oldseats, const QList<TQV_Seat*>& newseats);
    // The guest entered the event: a link read before him takes him (one of his two seatings
    // goes when he has another, as when both are read together).
    void GuestArrived(TQV_Guest* guest);

    TQV_Event* Event() const { return FEvent; }

    // Changes whenever a link may have changed (who sits where); no two seatings ever show the
    // same revision. For callers that keep what GetGuest and GetSeat gave.
    quint64 Revision() const { return FRevision; }
    // Called by everything that changes a link.
    void Changed();

    // The link takes the seat and guest of the server's copy. A link the maps hold keeps its
    // seat (its server address names it) and is filed under its new guest; the guest's link to
    // another seat loses its guest (it stays in the list).
    void Refile(TSeatGuestLink* link, const QUuid& seatkey, TQV_Seat* seat, const QUuid& guestkey, TQV_Guest* guest);

    // The server list. A server link for a seat that has a link already is ignored; one for a
    // guest seated elsewhere replaces the older link (after asking "DATAERROR_DUPLICATE_SEAT"
    // outside a synchronisation whether to delete it on the server too).
    QList<IQV_RESTObject*> GetEntryList() const override;
    QString GetObjectClassName() const override { return QStringLiteral("TRoomSeating"); }
    void CreateObjectFromJSON(const QJsonValue& json, IQV_RESTObject*& obj) override;
    // A seating put back as a refused command took it (see IQV_RESTObjectList): the guest's
    // seating made here since, which the server never had, gives way to it (it was made after
    // the command took this one), said in `lost`.
    void PutBackFromJSON(const QJsonValue& json, IQV_RESTObject*& obj, const QStringList& place, QStringList& lost) override;
    QString GetRESTEntity() const override { return QStringLiteral("Seating"); }
    QString GetRESTURI() const override;
    // Detaches the link from both maps; the caller frees it.
    void Delete(IQV_RESTObject* obj) override;
    void SetModified(bool bValue) override { FModified = bValue; }
    bool IsModified() const override { return FModified; }
    // The room views repaint; seat list message 1055 (always) and guest list message 1044 unless the
    // main window is loading, synchronising or in a list update.
    void NotifyUpdate() override;
    // The seating of a guest, or on a seat of a room, an upload left on the server stays there
    // with it.
    bool PartOfLeft(const QJsonObject& entity, const TRESTLeftObjects& left) const override;
    // After a server event was read: offers ("DATAERROR_EMPTY_SEAT") to delete the links whose
    // guest is missing. Returns how many were deleted.
    qint32 Validate();

    // The server refused the link kept while offline (another user seated someone there
    // meanwhile): it goes, is said as a refused seat (unless `say` is false: the command it
    // belonged to was said), and the next poll reads the seatings.
    void GiveWayToServerSeating(TSeatGuestLink* link, bool say = true);

private:
    void RemoveLinkFromMaps(TSeatGuestLink* link);
    // The kept links of those seats (RemoveSeat), out of the list kept aside.
    std::vector<std::unique_ptr<TSeatGuestLink>> TakeLinksOfGoneSeats(const QSet<QUuid>& seats);
    // The server command of placing the guest on the seat (SeatGuest) where it writes more
    // than one seating: a swap with the occupant (both seatings must be on the server as this
    // program holds them), a move from `former` (his seating held, the seat free on the server)
    // or an occupant giving way to a guest without seat (the occupant's seating held).
    IQVRESTClient::TCommand PlacingCommand(TQV_Seat* seat, const TQV_Seat* former, const TQV_Guest* guest,
                                           const TQV_Guest* occupant);
    void DeleteOnServer(TSeatGuestLink* link);
    // False when the server refused the new link (and it is gone).
    bool CreateOnServer(TSeatGuestLink* link);
    void MarkEventModified();
    // The server holds two seatings of the guest: `kept` stays his, `freed` is deleted on the
    // server (while synchronising, with a line in the status bar and the log; while the event
    // is read, when the planner agrees to "DATAERROR_DUPLICATE_SEAT"). The caller takes `freed`
    // out of this program's seating.
    void DropSecondSeating(const TSeatGuestLink* kept, TSeatGuestLink* freed, const TQV_Guest* guest);
    // The words of a put-back's seating made here since, while a seating is put back.
    QStringList* FPuttingBack = nullptr;
    // The link's seat by number, table and room, in words also when no room here holds it.
    QString LinkPlaceText(const TSeatGuestLink* link) const;
    // Links that gave their guest to another link while the server's copies were read, and
    // whose own copy did not follow: the server still gives them that guest. One of his two
    // seatings goes (DropSecondSeating).
    void SettleSecondSeatings();
    // The server refused the guest's seating of the seat (another user's seating holds it): the
    // status bar and the log say so, and where the guest sits now, if anywhere.
    void SayRefusedSeat(const TQV_Seat* seat, const TQV_Guest* guest);
    TQV_Event* FEvent;
    bool FModified = false;
    quint64 FRevision = 0;
    // The seat of the last link the server refused.
    const TQV_Seat* FRefusedSeat = nullptr;
    // SeatGuest is placing a guest: a refused seating is said once his place is settled.
    bool FPlacingGuest = false;
    // Seat key and guest key of each link that gave its guest away (Refile), or that waited for
    // its guest, who has come (GuestArrived).
    QList<std::pair<QUuid, QUuid>> FDisplaced;
    // Guest key to seat key of the links whose guest is not here yet.
    QHash<QUuid, QUuid> FWaitingGuests;
    THashTable<QUuid, TQV_Seat*> FSeatIndex{DefaultHashCapacity, DefaultHashLoadFactor};
    THashTable<QUuid, TSeatGuestLink*> FSeatGuestMap{DefaultHashCapacity, DefaultHashLoadFactor};
    THashTable<QUuid, TSeatGuestLink*> FGuestSeatMap{DefaultHashCapacity, DefaultHashLoadFactor};
    // The links of seats taken out of a server room's plan, kept until its command decides
    // (RemoveSeat); in neither map.
    std::vector<std::unique_ptr<TSeatGuestLink>> FGoneSeatLinks;
};

} // namespace qv
