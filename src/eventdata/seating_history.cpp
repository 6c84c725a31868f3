/*
 * Turns the server's seat log into a history with one entry per guest. TSeatingLog queries the log
 * and turns each readable row into an entry; TSeatingHistory then folds those rows by guest into
 * old seat, new seat, and the time and user of the last row used. The fold relies on row order,
 * which is why both queries sort by ascending Logid. History entries point to the event's guests
 * and seats and to the deleted guests kept here, so they can be read only while those objects
 * live. Field texts and the comparer serve the display and sorting of the finished entries.
 */
#include "eventdata/seating_history.h"

#include "eventdata/data_types.h"
#include "eventdata/event.h"
#include "eventdata/guest_list.h"
#include "eventdata/room_seating.h"
#include "foundation/errors.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "plan/guest.h"
#include "plan/seat.h"
#include "server/guid_text.h"
#include "server/json_compare.h"
#include "server/odata_date.h"

#include <QCollator>
#include <QJsonArray>

namespace qv {

namespace {

// A member as the server's metadata spells it, whatever its letter case.
QString JsonText(const QJsonObject& json, const char* name) {
    const QJsonValue value = JSONMemberIgnoringCase(json, QLatin1String(name));
    if (value.isString()) return value.toString();
    // With 17 significant digits a number keeps its integer form: 1234567 stays "1234567", while
    // the default of 6 digits would give "1.23457e+06", which toInt rejects when a Logid is read.
    if (value.isDouble()) return QString::number(value.toDouble(), 'g', 17);
    if (value.isBool()) return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // A missing member, null, an object and an array all end here as an empty text.
    return {};
}

// A GUID member: EConvertError for anything but GUID text.
QUuid JsonGuid(const QJsonObject& json, const char* name) {
    return TextToGUID(JsonText(json, name));
}

// The server's date text ("/Date(" milliseconds ")/"); 0 for text of another form.
TDateTime ServerDate(const QString& text) {
    if (!text.startsWith(QLatin1String("/Date(")) || !text.endsWith(QLatin1String(")/")))
        return TDateTime(0);
    const qint64 ms = ODataDateToMillis(text);
    // Time 0 stands for "no time", so "/Date(0)/" gives the same result as text of another form.
    return ms == 0 ? TDateTime(0) : MillisToDateTime(ms);
}

// The rows of a server list answer: the array at "d.results"; false when there is none.
bool ResultRows(const QJsonValue& answer, QJsonArray& rows) {
    // toObject gives an empty object for a value of another type, so an answer missing either
    // level fails the array check below. An empty array still counts as a list: the result is true
    // with no rows.
    const QJsonValue results = answer.toObject().value(QLatin1String("d")).toObject().value(
        QLatin1String("results"));
    if (!results.isArray()) return false;
    rows = results.toArray();
    return true;
}

const QString kDeletedSuffix = QStringLiteral(" (DELETED)");

QString UiLabel(const char* key) {
    return LocalizeString(QStringLiteral("UI_LABELS"), QLatin1String(key), QLatin1String(key));
}

} // namespace

// ---- TSeatLogEntry -------------------------------------------------------------------------

void TSeatLogEntry::SetDBDataJson(const QJsonObject& json) {
    // An unreadable Logid becomes 0 and the row is kept, whereas an unreadable GUID throws
    // EConvertError, which AddRows catches to skip the row.
    bool ok = false;
    const qint32 id = JsonText(json, "Logid").toInt(&ok);
    FLogId = ok ? id : 0;
    FEventId = JsonGuid(json, "FK_event_ID");
    FSeatId = JsonGuid(json, "FK_seat_ID");
    FPersonID = JsonGuid(json, "FK_person_ID");
    FAction = JsonText(json, "Action");
    FModifiedBy = JsonText(json, "Modified_by");
    FTimeStamp = ServerDate(JsonText(json, "Ts_create"));
}

// ---- TSeatingLog ---------------------------------------------------------------------------

void TSeatingLog::LoadFromDate(IQVRESTClient* client, TDateTime fromdate) {
    if (client == nullptr) return;
    QString iso;
    try {
        iso = DateTimeToISO8601(fromdate, true);
    } catch (const EConvertError&) {
        // A date that cannot be written as ISO text falls back to day 0 of TDateTime, so the query
        // reaches back as far as the log goes instead of failing.
        iso = QStringLiteral("1899-12-30T00:00:00.000");
    }
    // The bound is inclusive ("ge"): a row created exactly at the given time is read too.
    AddRows(client->MakeRESTQueryJson(this, QStringLiteral("$filter=Ts_create ge datetime'") + iso +
                                                QStringLiteral("'&$orderby=Logid asc")));
}

// The bound is exclusive ("gt"): with fromid 120 the first row read can be 121. Rows are appended
// to those already loaded, so an overlapping range would put the same row in the list twice.
void TSeatingLog::LoadFromREST(IQVRESTClient* client, qint32 fromid) {
    if (client == nullptr) return;
    AddRows(client->MakeRESTQueryJson(this, QStringLiteral("$filter=Logid gt ") + QString::number(fromid) +
                                                QStringLiteral("&$orderby=Logid asc")));
}

// An answer without a list is logged and leaves the entries as they were.
void TSeatingLog::AddRows(const QJsonValue& answer) {
    QJsonArray rows;
    if (!ResultRows(answer, rows)) {
        TQVLogger::Log(QStringLiteral("SEATLOG_NO_LIST"), {GetRESTURI()});
        return;
    }
    FEntryList.reserve(FEntryList.size() + size_t(rows.size()));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // The try block is inside the loop so that one bad row costs only itself; the log names it
        // by its position counted from 1.
        try {
            FEntryList.push_back(std::make_unique<TSeatLogEntry>(rows.at(i).toObject()));
        } catch (const EConvertError& e) {
            TQVLogger::Log(QStringLiteral("SEATLOG_ROW_SKIPPED"), {int(i + 1), e.Message()});
        }
    }
}

// Gives one text per matching row, without folding: a guest removed from one seat and put on
// another yields two lines. Rows whose guest or seat is no longer in the event are left out.
QStringList TSeatingLog::CalculateSeatingChanges(const TQV_Event& event, qint32 firstid) const {
    QStringList changes;
    const TGuestList* guests = event.GuestList();
    const TRoomSeating* seating = event.RoomSeating();
    if (guests == nullptr || seating == nullptr) return changes;
    for (const auto& entry : FEntryList) {
        // Unlike LoadFromREST, firstid is inclusive: 121 keeps row 121. A row whose Logid was
        // unreadable has 0 and passes only when firstid is 0 or less.
        if (entry->FLogId < firstid) continue;
        const TQV_Guest* guest = guests->GuestFromGUID(entry->FPersonID);
        const TQV_Seat* seat = seating->SeatByGuid(entry->FSeatId);
        if (guest == nullptr || seat == nullptr) continue;
        const char* key = nullptr;
        if (entry->FAction.compare(QLatin1String("INSERT"), Qt::CaseInsensitive) == 0)
            key = "SEATCHANGE_INSERT";
        else if (entry->FAction.compare(QLatin1String("REMOVE"), Qt::CaseInsensitive) == 0)
            key = "SEATCHANGE_REMOVE";
        // Actions other than INSERT and REMOVE have no text and are passed over.
        if (key == nullptr) continue;
        changes.append(FormatText(UiLabel(key), {guest->GuestName(), seat->GetDisplayName()}));
    }
    return changes;
}

QList<IQV_RESTObject*> TSeatingLog::GetEntryList() const {
    QList<IQV_RESTObject*> list;
    list.reserve(qsizetype(FEntryList.size()));
    for (const auto& entry : FEntryList) list.append(entry.get());
    return list;
}

// The new entry is handed out through obj and not filed in FEntryList. For JSON that is no object,
// obj stays as the caller set it.
void TSeatingLog::CreateObjectFromJSON(const QJsonValue& json, IQV_RESTObject*& obj) {
    if (!json.isObject()) return;
    obj = new TSeatLogEntry(json.toObject());
}

void TSeatingLog::Delete(IQV_RESTObject* obj) {
    for (auto it = FEntryList.begin(); it != FEntryList.end(); ++it)
        if (it->get() == obj) {
            // Gives up ownership before the erase, which would otherwise free the object the
            // caller still holds. From here on the caller must free it.
            it->release();
            FEntryList.erase(it);
            // The erase has invalidated the iterator, so the loop must not go on.
            return;
        }
}

// ---- TDeletedGuest -------------------------------------------------------------------------

TDeletedGuest::TDeletedGuest(const QJsonObject& json)
    : FGuid(GetJSONGUID(json, QStringLiteral("FK_person_ID"))),
      FFirstname(JsonText(json, "Firstname")), FLastName(JsonText(json, "Lastname")),
      FTimestamp(ServerDate(JsonText(json, "Ts_create"))) {}

// Field names match in any letter case, and "NAME2" gives the last name first, as in "Last, First
// (DELETED)". An unknown field gives an empty text.
QString TDeletedGuest::GetFieldValue(const QString& fieldname) const {
    const QString name = fieldname.toUpper();
    if (name == QLatin1String("FIRSTNAME")) return FFirstname + kDeletedSuffix;
    if (name == QLatin1String("SURNAME")) return FLastName + kDeletedSuffix;
    if (name == QLatin1String("NAME")) return FFirstname + u' ' + FLastName + kDeletedSuffix;
    if (name == QLatin1String("NAME2")) return FLastName + QStringLiteral(", ") + FFirstname + kDeletedSuffix;
    return {};
}

// ---- TSeatingHistoryEntry ------------------------------------------------------------------

QString TSeatingHistoryEntry::GetFieldValue(const QString& fieldname) const {
    if (fieldname.startsWith(QLatin1String("GUEST."))) {
        // Cuts off the 6 characters of "GUEST.", so "GUEST.NAME" asks the guest for "NAME". A
        // guest still in the event comes first, then the deleted guest's record, then a general
        // label when neither is known.
        const QString field = fieldname.mid(6);
        if (FGuest != nullptr) return FGuest->GetFieldValue(field);
        if (FDelGuest != nullptr) return FDelGuest->GetFieldValue(field);
        return UiLabel("DELETED_GUEST");
    }
    for (const auto& [prefix, seat] : {std::pair{QLatin1String("OLDSEAT."), FOldSeat},
                                       std::pair{QLatin1String("NEWSEAT."), FNewSeat}})
        if (fieldname.startsWith(prefix))
            return seat != nullptr ? seat->GetFieldValue(fieldname.mid(prefix.size()))
                                   : UiLabel("NOT_SEATED");
    if (fieldname.compare(QLatin1String("TIMESTAMP"), Qt::CaseInsensitive) == 0)
        return DateTimeToShortText(FTimestamp);
    if (fieldname.compare(QLatin1String("modified_by"), Qt::CaseInsensitive) == 0)
        return FModifiedBy;
    return {};
}

// The time sorts by its ISO text because the short display text need not order by date; other
// fields sort by what they show.
QString TSeatingHistoryEntry::GetSortFieldValue(const QString& fieldname) const {
    if (fieldname.compare(QLatin1String("TIMESTAMP"), Qt::CaseInsensitive) != 0)
        return GetFieldValue(fieldname);
    try {
        // 23 characters hold date, "T" and time down to milliseconds, as in
        // "1899-12-30T00:00:00.000"; whatever follows is replaced by "Z".
        return DateTimeToISO8601(FTimestamp, true).left(23) + u'Z';
    } catch (const EConvertError&) {
        return {};
    }
}

// nullptr when the guest's last INSERT or REMOVE row in the fold was a REMOVE.
TQV_Object* TSeatingHistoryEntry::NewSeat() const { return FNewSeat; }

// ---- TSeatHistoryFieldComparer -------------------------------------------------------------

int TSeatHistoryFieldComparer::Compare(const TSeatingHistoryEntry& a, const TSeatingHistoryEntry& b,
                                       const QString& fieldname, TQVDatatype datatype,
                                       bool descending) {
    // The time of the change compares as a time without going through its text.
    if (datatype == qvDateTime && fieldname.compare(QLatin1String("TIMESTAMP"), Qt::CaseInsensitive) == 0) {
        const double ta = a.FTimestamp.Value;
        const double tb = b.FTimestamp.Value;
        const int result = ta < tb ? -1 : (ta > tb ? 1 : 0);
        return descending ? -result : result;
    }
    const QString va = a.GetSortFieldValue(fieldname);
    const QString vb = b.GetSortFieldValue(fieldname);
    int result = 0;
    switch (datatype) {
    case qvInteger: {
        // Text that is no whole number converts to 0 and so sorts among the zeros.
        const qint64 ia = va.trimmed().toLongLong();
        const qint64 ib = vb.trimmed().toLongLong();
        result = ia < ib ? -1 : (ia > ib ? 1 : 0);
        break;
    }
    case qvDateTime: {
        const double ta = ISOToDateTime(va).Value;
        const double tb = ISOToDateTime(vb).Value;
        result = ta < tb ? -1 : (ta > tb ? 1 : 0);
        break;
    }
    default: {
        const QCollator& collator = ThreadNameCollator();
        if (datatype == qvStringTranslate)
            result = collator.compare(LocalizeString(QStringLiteral("DATA_TEXT"), va, va),
                                      LocalizeString(QStringLiteral("DATA_TEXT"), vb, vb));
        else
            result = collator.compare(va, vb);
        // The collator promises only the sign of its result; reducing it to -1, 0 or 1 keeps the
        // negation below from overflowing.
        result = result < 0 ? -1 : (result > 0 ? 1 : 0);
        break;
    }
    }
    return descending ? -result : result;
}

// ---- TSeatingHistory -----------------------------------------------------------------------

TSeatingHistory::TSeatingHistory(TQV_Event* event, IQVRESTClient* client)
    : FEvent(event), FClient(client), FEventId(event != nullptr ? event->EEventID() : QUuid()) {}

TSeatingHistory::~TSeatingHistory() = default;

// The log can be local because Fold copies time and user out of its rows and keeps no pointer to
// them. Without a client or a list answer the log stays empty, and the history is emptied too.
void TSeatingHistory::Build(TDateTime fromdate) {
    TSeatingLog log(FEventId);
    log.LoadFromDate(FClient, fromdate);
    Fold(log);
}

// For the rows INSERT A, REMOVE A, INSERT B of one guest, the new seat goes A, none, B and the old
// seat becomes A at the REMOVE, so the entry reads "from A to B".
void TSeatingHistory::Fold(const TSeatingLog& log) {
    FEntries.clear();
    // FGuests points into FEntries, so both must be emptied together.
    FGuests.clear();
    if (FEvent == nullptr) return;
    const TGuestList* guests = FEvent->GuestList();
    const TRoomSeating* seating = FEvent->RoomSeating();
    for (const auto& row : log.Entries()) {
        TQV_Guest* guest = guests != nullptr ? guests->GuestFromGUID(row->FPersonID) : nullptr;
        const TDeletedGuest* deleted = nullptr;
        if (guest == nullptr) {
            // Asked for only when a row names a guest the event does not have; the result is kept
            // for later rows and folds.
            if (!FDeletedGuests) FetchDeletedGuests();
            deleted = DeletedGuest(row->FPersonID);
        }
        TQV_Seat* seat = seating != nullptr ? seating->SeatByGuid(row->FSeatId) : nullptr;
        // Skipping before an entry is made keeps out guests whose rows all name seats that are
        // gone.
        if (seat == nullptr) continue;
        TSeatingHistoryEntry* entry = FGuests.value(row->FPersonID, nullptr);
        if (entry == nullptr) {
            FEntries.push_back(std::make_unique<TSeatingHistoryEntry>(guest, deleted, nullptr, nullptr,
                                                                     TDateTime(0)));
            // The pointer stays valid while FEntries grows, since the vector moves the unique_ptrs
            // and not the entries.
            entry = FEntries.back().get();
            FGuests.insert(row->FPersonID, entry);
        }
        if (row->FAction == QLatin1String("INSERT")) {
            entry->FNewSeat = seat;
        } else if (row->FAction == QLatin1String("REMOVE")) {
            entry->FOldSeat = seat;
            entry->FNewSeat = nullptr;
        }
        // Reached for every action, so a row that is neither INSERT nor REMOVE still updates time
        // and user.
        entry->FTimestamp = row->FTimeStamp;
        entry->FModifiedBy = row->FModifiedBy;
    }
}

void TSeatingHistory::FetchDeletedGuests() {
    // Created before the request: an existing but empty table means "already asked", so a failed
    // answer is not requested again for each further row.
    FDeletedGuests = std::make_unique<QHash<QUuid, std::shared_ptr<TDeletedGuest>>>();
    if (FClient == nullptr) return;
    const QJsonValue answer = FClient->PerformRESTRequestJSon(
        QStringLiteral("GuestLogs?$filter=FK_event_ID eq guid'") + GUIDToText36(FEventId) +
        QStringLiteral("' and Action eq 'DELETE'"));
    QJsonArray rows;
    if (!ResultRows(answer, rows)) {
        TQVLogger::Log(QStringLiteral("SEATLOG_NO_LIST"), {QStringLiteral("GuestLogs")});
        return;
    }
    for (const QJsonValue& row : rows) {
        auto guest = std::make_shared<TDeletedGuest>(row.toObject());
        if (guest->FGuid.isNull()) continue;
        // For a GUID listed twice the later row replaces the earlier one.
        FDeletedGuests->insert(guest->FGuid, std::move(guest));
    }
}

const TDeletedGuest* TSeatingHistory::DeletedGuest(const QUuid& guid) const {
    if (!FDeletedGuests) return nullptr;
    // value returns a temporary shared_ptr, but the table holds its own reference, so the pointer
    // outlives this call. An unknown GUID gives nullptr.
    return FDeletedGuests->value(guid).get();
}

QList<TSeatingHistoryEntry*> TSeatingHistory::GetEntryList() const {
    QList<TSeatingHistoryEntry*> list;
    list.reserve(qsizetype(FEntries.size()));
    for (const auto& entry : FEntries) list.append(entry.get());
    return list;
}

// Each call rebuilds the history and frees the former entries, so pointers from an earlier call
// must no longer be used.
QList<const ISeatingHistoryEntry*> TSeatingHistory::GetEntries(TDateTime from) {
    Build(from);
    QList<const ISeatingHistoryEntry*> list;
    list.reserve(qsizetype(FEntries.size()));
    for (const auto& entry : FEntries) list.append(entry.get());
    return list;
}

// Both pointers must be non-null entries of this class, as GetEntries hands them out: the
// static_cast checks nothing.
int TSeatingHistory::CompareEntries(const ISeatingHistoryEntry* a, const ISeatingHistoryEntry* b,
                                    const QString& fieldname, TQVDatatype datatype, bool descending) {
    return TSeatHistoryFieldComparer::Compare(*static_cast<const TSeatingHistoryEntry*>(a),
                                              *static_cast<const TSeatingHistoryEntry*>(b), fieldname,
                                              datatype, descending);
}

} // namespace qv
