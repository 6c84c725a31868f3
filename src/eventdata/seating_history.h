#pragma once

// The server's seating log (every seat given or taken, with time and user) and the seating
// history folded from it: per guest the seat before and the seat after the changes since a
// date, with the time and user of the last change. The history serves the history report
// and export; the client never writes the logs.

#include "foundation/date_time.h"
#include "reports/report_sources.h"
#include "server/rest_object.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <memory>
#include <vector>

namespace qv {

class TQV_Event;
class TQV_Guest;
class TQV_Seat;

// One row of the seating log, read only.
class TSeatLogEntry : public IQV_RESTObject {
public:
    // Raises EConvertError when a GUID member holds no GUID text.
    explicit TSeatLogEntry(const QJsonObject& json) { SetDBDataJson(json); }

    // "Logid" (0 when no number), the GUIDs "FK_event_ID", "FK_seat_ID", "FK_person_ID"
    // (EConvertError for a text that is no GUID), "Action", "Modified_by", "Ts_create" (0 for
    // a text that is no server date).
    void SetDBDataJson(const QJsonObject& json) override;

    void GetDBData(std::unique_ptr<TGenericDataSet>& dbdata) const override { Q_UNUSED(dbdata); }
    TAuditData GetAuditData() const override { return {}; }
    void SetAuditDataJson(const QJsonObject& json) override { Q_UNUSED(json); }
    QString GetObjectClassName() const override { return {}; }
    QString GetRESTURI() const override { return {}; }
    void SetRESTURI(const QString& uri) override { Q_UNUSED(uri); }
    QString GetRESTEntity() const override { return {}; }
    QString GetRESTCreateURI() const override { return {}; }
    void SetModified(bool bValue) override { Q_UNUSED(bValue); }
    bool IsModified() const override { return false; }
    void BeforeDestroy() override {}

    qint32 FLogId = 0;
    QUuid FEventId;
    QUuid FSeatId;
    QUuid FPersonID;
    QString FAction;
    TDateTime FTimeStamp;
    QString FModifiedBy;
};

// The seating log of an event, in the order the server gave it (ascending running number).
class TSeatingLog : public IQV_RESTObjectList {
public:
    explicit TSeatingLog(const QUuid& eventid) : FEventId(eventid) {}

    // The rows from a date on, appended in answer order.
    void LoadFromDate(IQVRESTClient* client, TDateTime fromdate);
    // The rows after a running number, appended in answer order.
    void LoadFromREST(IQVRESTClient* client, qint32 fromid);
    // Appends one entry per object of a server answer's "d.results"; a row that does not read
    // (a member that should hold a GUID holds none) is skipped with a log line. An answer
    // without the list adds nothing and is logged.
    void AddRows(const QJsonValue& answer);
    // One sentence per entry from running number firstid on whose guest and seat the event
    // still has: seated ("INSERT") or unseated ("REMOVE"), in the user's language.
    QStringList CalculateSeatingChanges(const TQV_Event& event, qint32 firstid) const;
    const std::vector<std::unique_ptr<TSeatLogEntry>>& Entries() const { return FEntryList; }

    QList<IQV_RESTObject*> GetEntryList() const override;
    QString GetObjectClassName() const override { return QStringLiteral("TSeatingLog"); }
    void CreateObjectFromJSON(const QJsonValue& json, IQV_RESTObject*& obj) override;
    QString GetRESTEntity() const override { return QStringLiteral("SeatingLog"); }
    QString GetRESTURI() const override { return QStringLiteral("SeatingLogs"); }
    void Delete(IQV_RESTObject* obj) override;
    void SetModified(bool bValue) override { Q_UNUSED(bValue); }
    bool IsModified() const override { return false; }
    void NotifyUpdate() override {}

private:
    std::vector<std::unique_ptr<TSeatLogEntry>> FEntryList;
    QUuid FEventId;
};

// A guest deleted from the event, as the server's guest log remembers it.
class TDeletedGuest {
public:
    explicit TDeletedGuest(const QJsonObject& json);
    // "FIRSTNAME", "SURNAME", "NAME" (first and last), "NAME2" (last, first), each followed by
    // " (DELETED)"; names compared without case; empty for other names.
    QString GetFieldValue(const QString& fieldname) const;

    QUuid FGuid;
    QString FFirstname;
    QString FLastName;
    TDateTime FTimestamp;
};

// The seating history of one guest.
class TSeatingHistoryEntry : public ISeatingHistoryEntry {
public:
    TSeatingHistoryEntry(TQV_Guest* guest, const TDeletedGuest* delguest, TQV_Seat* oldseat,
                         TQV_Seat* newseat, TDateTime timestamp)
        : FGuest(guest), FDelGuest(delguest), FOldSeat(oldseat), FNewSeat(newseat),
          FTimestamp(timestamp) {}

    // "GUEST." and a guest field (of the deleted guest when the event has the guest no
    // more, "DELETED_GUEST" when neither is known); "OLDSEAT." and "NEWSEAT." and a seat field
    // ("NOT_SEATED" without such a seat); "TIMESTAMP" in the user's date and time format;
    // "modified_by"; empty for other names.
    QString GetFieldValue(const QString& fieldname) const override;
    // "TIMESTAMP" as sortable ISO 8601 text with milliseconds; otherwise GetFieldValue.
    QString GetSortFieldValue(const QString& fieldname) const;
    TQV_Object* NewSeat() const override;

    TQV_Guest* FGuest;
    const TDeletedGuest* FDelGuest;
    TQV_Seat* FOldSeat;
    TQV_Seat* FNewSeat;
    TDateTime FTimestamp;
    QString FModifiedBy;
};

// Compares history entries by one field: integers as numbers, translated choice texts and
// other texts without regard to case in the user's order, times as times.
class TSeatHistoryFieldComparer {
public:
    static int Compare(const TSeatingHistoryEntry& a, const TSeatingHistoryEntry& b,
                       const QString& fieldname, TQVDatatype datatype, bool descending);
};

// The seating history of an event since a date, built from the server's logs. It borrows the
// event's guests and seats, which must not change while it lives.
class TSeatingHistory : public ISeatingHistory {
public:
    TSeatingHistory(TQV_Event* event, IQVRESTClient* client);
    ~TSeatingHistory() override;

    // Folds the seating log from fromdate on into one entry per guest.
    void Build(TDateTime fromdate);
    // Folds the rows of a log already read (the building step of Build).
    void Fold(const TSeatingLog& log);
    // The guests deleted from the event, from the server's guest log (later rows win).
    void FetchDeletedGuests();
    // The entries in the order their guests first appear in the log.
    QList<TSeatingHistoryEntry*> GetEntryList() const;
    const TDeletedGuest* DeletedGuest(const QUuid& guid) const;

    QList<const ISeatingHistoryEntry*> GetEntries(TDateTime from) override;
    int CompareEntries(const ISeatingHistoryEntry* a, const ISeatingHistoryEntry* b,
                       const QString& fieldname, TQVDatatype datatype, bool descending) override;

private:
    TQV_Event* FEvent;
    IQVRESTClient* FClient;
    QUuid FEventId;
    std::vector<std::unique_ptr<TSeatingHistoryEntry>> FEntries;
    QHash<QUuid, TSeatingHistoryEntry*> FGuests;
    std::unique_ptr<QHash<QUuid, std::shared_ptr<TDeletedGuest>>> FDeletedGuests;
};

} // namespace qv
