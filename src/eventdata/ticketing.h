#pragma once

// The event's tickets: at most one ticket link per guest, keyed by the guest's GUID. A link
// holds the ticket number, the counts and times of printing, mailing and scanning, a comment
// and the marks to print or mail. A printed ticket fixes its guest's seat.

#include "foundation/date_time.h"
#include "foundation/hash_table.h"
#include "plan/plan_types.h"
#include "server/audit_data.h"
#include "server/rest_object.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

class QIODevice;
class QXmlStreamAttributes;

namespace qv {

class TQV_Event;
class TQV_Guest;

class TTicketing;

// A guest's ticket; on a server event the entity "Ticket".
class TGuestTicketLink : public IQV_RESTObject {
public:
    TTicketing* FOwner = nullptr;
    QString FRESTURI;
    bool FModified = false;
    QUuid EGuestGuid;
    qint32 FTicketNumber = 0;
    qint32 FTicketPrintCount = 0;
    qint32 FTicketMailCount = 0;
    qint32 FTicketScanCount = 0;
    TTicketingStates FStates;
    QString FTicketComment;
    // Milliseconds since 1970-01-01 UTC; 0 means never.
    qint64 FPrintTimestamp = 0;
    qint64 FMailTimestamp = 0;
    qint64 FScanTimestamp = 0;
    TAuditData FAuditData;

    // One line: <ticket guest-id="..." number="..." printcount="..." mailcount="..."
    // scancount="..." states="..." printtime="..." mailtime="..." scantime="..."
    // comment="..." />, every value escaped.
    void WriteXML(QIODevice& file) const;
    // The fields from the attributes of a "ticket" element (the guest GUID is the caller's);
    // EConvertError when a number is unreadable, ERangeError when the states name no state.
    void ReadXML(const QXmlStreamAttributes& xmlattribs);

    // "FK_event_ID", "FK_person_ID", "Ticket_comment", the four numbers, the five states as
    // booleans and the three times that are set.
    void GetDBData(std::unique_ptr<TGenericDataSet>& dbdata) const override;
    TAuditData GetAuditData() const override { return FAuditData; }
    void SetDBDataJson(const QJsonObject& json) override;
    void SetAuditDataJson(const QJsonObject& json) override;
    QString GetObjectClassName() const override { return QStringLiteral("TGuestTicketLink"); }
    QString GetRESTURI() const override;
    void SetRESTURI(const QString& uri) override { FRESTURI = uri; }
    QString GetRESTEntity() const override { return QStringLiteral("Ticket"); }
    QString GetRESTCreateURI() const override { return QStringLiteral("Tickets"); }
    // Ticket changes are sent at once; the flags report nothing modified.
    void SetModified(bool) override {}
    bool IsModified() const override { return false; }
    void BeforeDestroy() override {}
    // The guest's name, when the server is asked about the ticket.
    QString GetRESTDisplayName() const override;
};

class TTicketing : public IQV_RESTObjectList {
public:
    explicit TTicketing(TQV_Event* event);
    ~TTicketing() override;
    TTicketing(const TTicketing&) = delete;
    TTicketing& operator=(const TTicketing&) = delete;

    // Ticket numbers: the next one (the first is 1), and the highest number in use, from
    // which the numbering goes on.
    qint32 GetNextTicketNumber() { return ++FNextTicketNumber; }
    qint32 ResetTicketNumber();
    qint32 LastTicketNumber() const { return FNextTicketNumber; }
    // Numbers handed out after `last` and taken back from their tickets are given again: the
    // numbering goes on after `last`, or after the highest number still in use.
    void TakeBackTicketNumbers(qint32 last);
    // The same for the numbers a print gave the guests' tickets: they lose them, on the server
    // too.
    void TakeBackTicketNumbers(const QList<const TQV_Guest*>& guests, qint32 last);
    // Gives the ticket of each guest that has no number the next one, before it is printed or
    // mailed. On a server event the number is one no ticket on the server holds: the numbers
    // other planners gave since this program last read the tickets are read first, and each
    // ticket goes to the server with its number at once. Should another planner's program have
    // given the same number meanwhile, the ticket that held it first keeps it and this one takes
    // the next number free. False when the server's tickets could not be read: a number given
    // then may be another ticket's, and the caller takes the numbers back unused.
    bool NumberTickets(const QList<const TQV_Guest*>& guests);
    qint32 Count() const { return FGuestTicketMap.Count(); }

    TGuestTicketLink* GetTicket(const TQV_Guest* guest) const;
    // 0 without a link.
    qint32 GetTicketNumber(const TQV_Guest* guest) const;
    qint32 GetTicketPrintCount(const TQV_Guest* guest) const;
    qint32 GetTicketMailCount(const TQV_Guest* guest) const;
    qint32 GetTicketScanCount(const TQV_Guest* guest) const;
    // Number and print count as "00042/01" (at least five and two digits); empty without link.
    QString GetTicketId(const TQV_Guest* guest) const;
    // The mail time in milliseconds, 0 without a link or a time; the date-time forms
    // are 0 then.
    qint64 GetTicketMailTS(const TQV_Guest* guest) const;
    TDateTime GetTicketMailTimeStamp(const TQV_Guest* guest) const;
    TDateTime GetTicketScanTimeStamp(const TQV_Guest* guest) const;
    bool TicketHasBeenPrinted(const TQV_Guest* guest) const;
    bool TicketHasBeenMailed(const TQV_Guest* guest) const;

    // Marks: with a logged-in user a mark belongs to the user who changed the ticket last.
    bool IsSelectedForPrinting(const TQV_Guest* guest) const;
    bool IsSelectedForMailing(const TQV_Guest* guest) const;
    bool IsSelectedForPrintingOtherSession(const TQV_Guest* guest) const;
    bool IsSelectedForMailingOtherSession(const TQV_Guest* guest) const;
    // Sets or clears the mark; false when refused (another user's mark, a No to the question
    // about a ticket printed or mailed before, no seat or no e-mail address for mailing).
    // Clearing the mark of a ticket never printed (mailed) drops the whole link. A ticket marked
    // along with another guest's (an escort's, along) names that guest too when it is refused.
    bool SelectForPrinting(const TQV_Guest* guest, bool bSelect);
    bool SelectForMailing(const TQV_Guest* guest, bool bSelect, const TQV_Guest* along = nullptr);

    // Creates the link when missing and stores the number.
    void SetTicketNumber(const TQV_Guest* guest, qint32 ticketnum);
    // Adds 1 to the print count of an existing link.
    void IncrementPrintCount(const TQV_Guest* guest);
    // Creates the link when missing; the states become exactly "printed" ("mailed"); the count
    // grows by 1; the time is now; the event is marked modified.
    void TicketPrinted(const TQV_Guest* guest);
    void TicketMailed(const TQV_Guest* guest);
    // Frees the guest's link, on the server too. A ticket the server keeps because another user
    // changed it meanwhile stays as the server has it (the user is told): false then.
    bool ResetTicketingData(const TQV_Guest* guest);
    void RemoveGuest(const TQV_Guest* guest);
    // Frees every link; the numbering goes on where it was.
    void Clear();

    // The "tickets" section of the event file: <tickets next-number="n">, one "ticket" line
    // per link, </tickets>.
    void WriteXML(QIODevice& file) const;
    // The attributes of the "tickets" start tag: the numbering goes on from "next-number"
    // (and never below the highest number read).
    void ReadTicketsXML(const QXmlStreamAttributes& xmlattribs);
    // A "ticket" element: a link for the guest of "guest-id" when the event has that guest
    // (false and nothing added otherwise). Errors of ReadXML leave nothing behind.
    bool ReadTicketXML(const QXmlStreamAttributes& xmlattribs);

    TQV_Event* Event() const { return FEvent; }

    // Ticket change message 1049, unless the main window is loading or importing.
    void NotifyTicketChange();

    // The server list.
    QList<IQV_RESTObject*> GetEntryList() const override;
    QString GetObjectClassName() const override { return QStringLiteral("TTicketing"); }
    // A link for the guest of "FK_person_ID" when the event has that guest; nothing otherwise.
    void CreateObjectFromJSON(const QJsonValue& json, IQV_RESTObject*& obj) override;
    QString GetRESTEntity() const override { return QStringLiteral("Ticket"); }
    QString GetRESTURI() const override;
    // Deletes the link on the server and detaches it; the caller frees it.
    void Delete(IQV_RESTObject* obj) override;
    void SetModified(bool) override {}
    bool IsModified() const override { return false; }
    // The numbering goes on after the highest number the list now holds (another planner's
    // tickets came with it), then the listeners are told.
    void NotifyUpdate() override;
    // The ticket of a guest an upload left on the server stays there with him.
    bool PartOfLeft(const QJsonObject& entity, const TRESTLeftObjects& left) const override;

private:
    TGuestTicketLink* AddLink(const QUuid& guestguid);
    // Delete, then free.
    void DropLink(TGuestTicketLink* link);
    TGuestTicketLink* LinkFor(const TQV_Guest* guest);
    bool IsSelected(const TQV_Guest* guest, TTicketingState mark, bool othersession) const;
    bool Select(const TQV_Guest* guest, bool bSelect, TTicketingState mark,
                TTicketingState done, const char* question, const TQV_Guest* along = nullptr);
    void Recorded(const TQV_Guest* guest, TTicketingState done);
    // The server's tickets of the event numbered `from` or higher (JSON entities), read from all
    // of the event's where the server takes no query of the numbers; nothing when the server did
    // not answer.
    std::optional<QList<QJsonObject>> ServerTicketsFrom(IQVRESTClient* client, qint32 from) const;
    // Of the links just sent with their numbers, those whose number another ticket of the server
    // (`server`, read afterwards) held first.
    QList<TGuestTicketLink*> NumbersTakenFirst(const QList<TGuestTicketLink*>& sent, const QList<QJsonObject>& server);

    TQV_Event* FEvent;
    qint32 FNextTicketNumber = 0;
    THashTable<QUuid, TGuestTicketLink*> FGuestTicketMap{DefaultHashCapacity,
                                                         DefaultHashLoadFactor};
};

} // namespace qv
