/*
 * Keeps one ticket record per guest in a map keyed by the guest's GUID, and carries it to and from
 * the event file (XML) and the server (JSON). Changes are made on the record in memory first and
 * then sent, which does nothing when the event has no server client. The map owns its records, so
 * whoever takes one out must also free it. The counter FNextTicketNumber holds the highest number
 * known so far; the reading paths only raise it, so that a number read from a file or the server
 * is not given again. Numbering online writes first and then checks the server for clashes.
 */
#include "eventdata/ticketing.h"

#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "eventdata/user_data.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/guid_field_text.h"
#include "foundation/errors.h"
#include "foundation/logger.h"
#include "foundation/qv_assert.h"
#include "foundation/text_helpers.h"
#include "plan/guest.h"
#include "plan/plan_services.h"
#include "server/guid_text.h"
#include "server/json_compare.h"
#include "server/odata_date.h"

#include <QIODevice>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QXmlStreamAttributes>

#include <QDateTime>

#include <algorithm>
#include <limits>
#include <memory>

namespace qv {

namespace {

// A write that takes fewer bytes than asked, or fails with -1, becomes an exception, so a
// truncated ticket list does not pass as a complete one.
void WriteTicketBytes(QIODevice& file, const QByteArray& bytes) {
    if (file.write(bytes) != bytes.size())
        throw EInOutError(QStringLiteral("Cannot write tickets: %1").arg(file.errorString()));
}

// The value goes between the quotes as it is. Numbers and GUID text need no escaping, but free
// text must be escaped by the caller, as WriteXML does for the comment.
QByteArray TicketAttribute(const char* name, const QByteArray& value) {
    return QByteArray(" ") + name + "=\"" + value + "\"";
}

// A missing attribute gives 0; text that is no number EConvertError.
qint64 TicketNumberAttribute(const QXmlStreamAttributes& attributes, const char* name) {
    // After trimming, an attribute holding only blanks counts as missing and gives 0 as well.
    const QString text = attributes.value(QLatin1String(name)).toString().trimmed();
    if (text.isEmpty()) return 0;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok)
        throw EConvertError(
            QStringLiteral("Ticket attribute %1 is no number: %2").arg(QLatin1String(name), text));
    return value;
}

// Checks the range before narrowing: 2147483647 still passes, while 2147483648 or -1 raises
// ERangeError instead of turning into another number in the cast.
qint32 TicketIntAttribute(const QXmlStreamAttributes& attributes, const char* name) {
    const qint64 value = TicketNumberAttribute(attributes, name);
    if (value < 0 || value > std::numeric_limits<qint32>::max())
        throw ERangeError(QStringLiteral("Ticket attribute %1 out of range: %2")
                              .arg(QLatin1String(name))
                              .arg(value));
    return qint32(value);
}

// Ticket links of an event kept on the server are written there as they change.
IQVRESTClient* TicketRESTClient() {
    return ServerEventClient();
}

// Callers need not ask where the event is kept: without a client for it the change simply stays in
// memory.
void SendTicket(TGuestTicketLink* link) {
    if (IQVRESTClient* client = TicketRESTClient()) client->UpdateRESTObject(link);
}

QUuid TicketEventID(const TTicketing* owner) {
    return owner != nullptr && owner->Event() != nullptr ? owner->Event()->EEventID() : QUuid();
}

// Zero or less stands for "never happened" and gives the empty date, not the first day of 1970
// that a plain conversion of 0 milliseconds would show.
TDateTime TicketTime(qint64 millis) {
    return millis > 0 ? MillisToDateTime(millis) : TDateTime(0);
}

} // namespace

// ---- TGuestTicketLink ----------------------------------------------------------------------

void TGuestTicketLink::WriteXML(QIODevice& file) const {
    // Counts and times are written as plain numbers, the times in milliseconds with 0 for none,
    // and the states as one number made of their bits. Owner, REST address and audit data are not
    // part of the element.
    QByteArray line = "  <ticket";
    line += TicketAttribute("guest-id", GUIDToText36(EGuestGuid).toUtf8());
    line += TicketAttribute("number", QByteArray::number(FTicketNumber));
    line += TicketAttribute("printcount", QByteArray::number(FTicketPrintCount));
    line += TicketAttribute("mailcount", QByteArray::number(FTicketMailCount));
    line += TicketAttribute("scancount", QByteArray::number(FTicketScanCount));
    line += TicketAttribute("states", QByteArray::number(FStates.ToBits()));
    line += TicketAttribute("printtime", QByteArray::number(FPrintTimestamp));
    line += TicketAttribute("mailtime", QByteArray::number(FMailTimestamp));
    line += TicketAttribute("scantime", QByteArray::number(FScanTimestamp));
    line += TicketAttribute("comment", XMLAttributeUTF8(FTicketComment));
    line += " />\n";
    WriteTicketBytes(file, line);
}

void TGuestTicketLink::ReadXML(const QXmlStreamAttributes& xmlattribs) {
    // The states are checked before they are cut to eight bits: 256 would otherwise become 0 and
    // silently clear every state.
    const qint64 states = TicketNumberAttribute(xmlattribs, "states");
    if (states < 0 || states > 0xFF)
        throw ERangeError(QStringLiteral("Ticket states out of range: %1").arg(states));
    // The attributes are read into a separate record that replaces this one only at the end, so an
    // attribute that raises an exception leaves the ticket as it was. Guest, owner, audit data and
    // REST address do not come from these attributes and are carried over by hand; a new field of
    // that kind must be added here or it is reset.
    TGuestTicketLink read;
    read.EGuestGuid = EGuestGuid;
    read.FStates = TTicketingStates::FromBits(quint8(states));
    read.FTicketNumber = TicketIntAttribute(xmlattribs, "number");
    read.FTicketPrintCount = TicketIntAttribute(xmlattribs, "printcount");
    read.FTicketMailCount = TicketIntAttribute(xmlattribs, "mailcount");
    read.FTicketScanCount = TicketIntAttribute(xmlattribs, "scancount");
    read.FPrintTimestamp = TicketNumberAttribute(xmlattribs, "printtime");
    read.FMailTimestamp = TicketNumberAttribute(xmlattribs, "mailtime");
    read.FScanTimestamp = TicketNumberAttribute(xmlattribs, "scantime");
    read.FTicketComment = xmlattribs.value(QLatin1String("comment")).toString();
    read.FAuditData = FAuditData;
    read.FOwner = FOwner;
    read.FRESTURI = FRESTURI;
    *this = read;
}

void TGuestTicketLink::GetDBData(std::unique_ptr<TGenericDataSet>& dbdata) const {
    // A data set handed in is reused but emptied first, so that a time left out below cannot
    // survive from an earlier use.
    if (!dbdata) dbdata = std::make_unique<TGenericDataSet>();
    dbdata->Clear();
    TGenericDataSet& d = *dbdata;
    // The event comes through the owner; a ticket without owner or event gives the null GUID here.
    d.SetField(QStringLiteral("FK_event_ID"), GUIDToFieldText(TicketEventID(FOwner)));
    d.SetField(QStringLiteral("FK_person_ID"), GUIDToFieldText(EGuestGuid));
    d.SetField(QStringLiteral("Ticket_comment"), FTicketComment);
    d.SetFieldAsInteger(QStringLiteral("Ticket_number"), FTicketNumber);
    d.SetFieldAsInteger(QStringLiteral("Ticket_printcount"), FTicketPrintCount);
    d.SetFieldAsInteger(QStringLiteral("Ticket_mailcount"), FTicketMailCount);
    d.SetFieldAsInteger(QStringLiteral("Ticket_scancount"), FTicketScanCount);
    d.SetFieldAsBoolean(QStringLiteral("Ticket_selected"), FStates.Contains(tsTicketToBePrinted));
    d.SetFieldAsBoolean(QStringLiteral("Ticket_selectedmail"), FStates.Contains(tsTicketToBeMailed));
    d.SetFieldAsBoolean(QStringLiteral("Ticket_printed"), FStates.Contains(tsTicketHasBeenPrinted));
    d.SetFieldAsBoolean(QStringLiteral("Ticket_mailed"), FStates.Contains(tsTicketHasBeenMailed));
    d.SetFieldAsBoolean(QStringLiteral("Ticket_scanned"), FStates.Contains(tsTicketHasBeenScanned));
    // A time another program wrote beyond every calendar date (a file, the server) names no
    // moment: it is left out.
    const auto stamp = [&d](const QString& field, qint64 millis) {
        const TDateTime time = MillisToDateTime(millis);
        if (millis > 0 && time.IsValid()) d.SetFieldAsDateTime(field, time);
    };
    stamp(QStringLiteral("Ticket_printtimestamp"), FPrintTimestamp);
    stamp(QStringLiteral("Ticket_mailtimestamp"), FMailTimestamp);
    stamp(QStringLiteral("Ticket_scantimestamp"), FScanTimestamp);
}

void TGuestTicketLink::SetDBDataJson(const QJsonObject& json) {
    // Taken over even when empty: GetRESTURI then builds the address from the event and guest
    // keys.
    FRESTURI = json.value(QLatin1String("__resturi")).toString();
    // The members as the server's metadata spells them, whatever their letter case.
    const auto member = [&json](const char* name) { return JSONMemberIgnoringCase(json, QLatin1String(name)); };
    // A member that is missing or no number keeps the current value, so an answer with only some
    // of the members does not reset the counts.
    auto number = [&member](const char* name, qint32 current) {
        const QJsonValue v = member(name);
        return v.isDouble() ? qint32(v.toDouble()) : current;
    };
    FTicketNumber = number("Ticket_number", FTicketNumber);
    FTicketPrintCount = number("Ticket_printcount", FTicketPrintCount);
    FTicketMailCount = number("Ticket_mailcount", FTicketMailCount);
    FTicketScanCount = number("Ticket_scancount", FTicketScanCount);
    FTicketComment = member("Ticket_comment").toString(FTicketComment);
    const struct {
        const char* Name;
        TTicketingState State;
    } states[] = {{"Ticket_selected", tsTicketToBePrinted},
                  {"Ticket_selectedmail", tsTicketToBeMailed},
                  {"Ticket_printed", tsTicketHasBeenPrinted},
                  {"Ticket_mailed", tsTicketHasBeenMailed},
                  {"Ticket_scanned", tsTicketHasBeenScanned}};
    // Unlike the numbers, a flag that is missing or not a boolean counts as false and takes the
    // state away. States outside this table are left alone.
    for (const auto& state : states) {
        if (member(state.Name).toBool())
            FStates.Include(state.State);
        else
            FStates.Exclude(state.State);
    }
    // A missing, null or empty time leaves the stored one in place.
    auto time = [&member](const char* name, qint64& target) {
        const QString text = member(name).toString();
        if (!text.isEmpty()) target = ODataDateToMillis(text);
    };
    time("Ticket_printtimestamp", FPrintTimestamp);
    time("Ticket_mailtimestamp", FMailTimestamp);
    time("Ticket_scantimestamp", FScanTimestamp);
}

void TGuestTicketLink::SetAuditDataJson(const QJsonObject& json) {
    ReadAuditDataFromJSON(FAuditData, json);
}

QString TGuestTicketLink::GetRESTURI() const {
    // The address the server gave goes before the built one. The built form needs both keys of the
    // ticket, so without a guest GUID there is no address at all.
    if (!FRESTURI.isEmpty()) return FRESTURI;
    if (EGuestGuid.isNull()) return {};
    return QStringLiteral("Tickets(FK_event_ID=%1,FK_person_ID=%2)")
        .arg(GUIDToODataLiteral(TicketEventID(FOwner)), GUIDToODataLiteral(EGuestGuid));
}

QString TGuestTicketLink::GetRESTDisplayName() const {
    // A ticket can be here before its guest is, and a guest may have no name; in both cases the
    // log and messages show the REST address instead.
    const TQV_Guest* guest = FOwner != nullptr && FOwner->Event() != nullptr ? FOwner->Event()->GetGuest(EGuestGuid) : nullptr;
    return guest != nullptr && !guest->GuestName().isEmpty() ? guest->GuestName() : GetRESTURI();
}

// ---- TTicketing ----------------------------------------------------------------------------

TTicketing::TTicketing(TQV_Event* event) : FEvent(event) {}

TTicketing::~TTicketing() {
    // The map holds plain pointers, so the records have to be freed explicitly.
    Clear();
}

// Sets the counter to the highest number in use, or 0 without tickets. With numbers 3 and 7 it
// becomes 7 and numbering goes on at 8; the gap from 4 to 6 is not filled.
qint32 TTicketing::ResetTicketNumber() {
    qint32 highest = 0;
    for (const TGuestTicketLink* link : FGuestTicketMap.Values())
        highest = std::max(highest, link->FTicketNumber);
    FNextTicketNumber = highest;
    return highest;
}

// Lowers the counter after numbers were given up, but not below a number still in use and not
// below last. With the counter at 12, last 8 and a ticket numbered 9 it becomes 9; a counter
// already at 5 stays at 5, because of the final minimum.
void TTicketing::TakeBackTicketNumbers(qint32 last) {
    qint32 highest = last;
    for (const TGuestTicketLink* link : FGuestTicketMap.Values())
        highest = std::max(highest, link->FTicketNumber);
    FNextTicketNumber = std::min(FNextTicketNumber, highest);
}

// The numbers are cleared first, since the other overload looks through all tickets and would
// otherwise still find them in use. Guests without a ticket or number are passed over, which also
// spares the server a write.
void TTicketing::TakeBackTicketNumbers(const QList<const TQV_Guest*>& guests, qint32 last) {
    for (const TQV_Guest* guest : guests) {
        TGuestTicketLink* link = GetTicket(guest);
        if (link == nullptr || link->FTicketNumber == 0) continue;
        link->FTicketNumber = 0;
        SendTicket(link);
    }
    TakeBackTicketNumbers(last);
}

namespace {

// How often a ticket moves on because another planner's program gave its number meanwhile.
constexpr int kTicketNumberRounds = 8;

qint32 ServerTicketNumber(const QJsonObject& row) {
    return JSONMemberIgnoringCase(row, QLatin1String("Ticket_number")).toInt();
}

} // namespace

// Gives a number to each listed guest that has none. Online, a round reads the server's higher
// numbers, gives and sends new ones, then reads again to see whether another program took the
// same; only the tickets that lost go into the next round. Returns false when the server's tickets
// cannot be read, in which case numbers already given stay.
bool TTicketing::NumberTickets(const QList<const TQV_Guest*>& guests) {
    QList<TGuestTicketLink*> links;
    // LinkFor creates the record for a guest without one. A guest listed twice leads to the same
    // record, and the check for it keeps him from using up two numbers.
    for (const TQV_Guest* guest : guests)
        if (guest != nullptr && GetTicketNumber(guest) == 0)
            if (TGuestTicketLink* link = LinkFor(guest); !links.contains(link)) links.append(link);
    IQVRESTClient* client = TicketRESTClient();
    // Offline the numbers are this program's alone, as on a local event; they go to the server
    // with the next sign-in.
    const bool online = client != nullptr && client->IsOnline();
    for (int round = 0; round < kTicketNumberRounds && !links.isEmpty(); ++round) {
        // Online, a number the server's tickets could not be read for may be another planner's.
        const std::optional<QList<QJsonObject>> above = online ? ServerTicketsFrom(client, FNextTicketNumber + 1) : std::nullopt;
        if (online && !above) return false;
        if (above)
            for (const QJsonObject& row : *above) FNextTicketNumber = std::max(FNextTicketNumber, ServerTicketNumber(row));
        // Remembered before numbers are given, so that the second read covers every number of this
        // round. With the counter at 10 and a server ticket numbered 12, the counter rises to 12
        // and both the numbering and the second read start at 13.
        const qint32 first = FNextTicketNumber + 1;
        for (TGuestTicketLink* link : std::as_const(links)) {
            link->FTicketNumber = GetNextTicketNumber();
            if (above) SendTicket(link);
        }
        if (!online) return true;
        const std::optional<QList<QJsonObject>> sent = ServerTicketsFrom(client, first);
        if (!sent) return false;
        // Raised again before the next round, so that a ticket that has to move gets a number
        // above those just seen on the server.
        for (const QJsonObject& row : *sent) FNextTicketNumber = std::max(FNextTicketNumber, ServerTicketNumber(row));
        // A ticket that lost keeps its clashing number until the next round overwrites it.
        links = NumbersTakenFirst(links, *sent);
    }
    return true;
}

// An empty list and no list differ: empty means the server was read and has no ticket from that
// number on, nullopt means it could not be read, and NumberTickets must stop.
std::optional<QList<QJsonObject>> TTicketing::ServerTicketsFrom(IQVRESTClient* client, qint32 from) const {
    int status = 0;
    QJsonValue answer = client->PerformRESTQueryJSon(QStringLiteral("Tickets?$filter=FK_event_ID eq %1 and Ticket_number ge %2")
                                                         .arg(GUIDToODataLiteral(TicketEventID(this)))
                                                         .arg(from),
                                                     status);
    QJsonValue results = answer.toObject().value(QStringLiteral("d")).toObject().value(QStringLiteral("results"));
    // Only a refused query is tried the other way; after any other failure the result stays
    // without a list and nullopt is returned.
    if (!results.isArray() && QueryRefused(status)) {
        // A server that takes no filter of two conditions: the event's tickets, as every
        // synchronisation reads them, and those of the numbers from `from` among them.
        TQVLogger::Log(QStringLiteral("Tickets: the server does not take the query of the numbers from %1 (%2); "
                                      "the event's tickets are read instead")
                           .arg(from)
                           .arg(status));
        answer = client->PerformRESTRequestJSon(GetRESTURI());
        results = answer.toObject().value(QStringLiteral("d")).toObject().value(QStringLiteral("results"));
    }
    if (!results.isArray()) return std::nullopt;
    QList<QJsonObject> rows;
    // The second way returns tickets of all numbers, so the lower limit has to be applied here
    // too. A row without a number counts as 0 and drops out for any limit above 0.
    for (const QJsonValue& v : results.toArray())
        if (v.isObject() && ServerTicketNumber(v.toObject()) >= from) rows.append(v.toObject());
    return rows;
}

// Finds the sent tickets that must give up their number. If two guests' tickets both hold 13, the
// one with the earlier Ts_modif keeps it and the other is returned. The comparison uses only
// server times and guest keys, so it names the same winner whichever of the programs makes it.
QList<TGuestTicketLink*> TTicketing::NumbersTakenFirst(const QList<TGuestTicketLink*>& sent, const QList<QJsonObject>& server) {
    QList<TGuestTicketLink*> moved;
    for (TGuestTicketLink* link : sent) {
        // When the server took this ticket's number (a ticket it did not take is not settled here:
        // its write was refused and said).
        std::optional<qint64> mine;
        // Both guest and number must match: a row of this guest with another number says nothing
        // about when the number in question was taken.
        for (const QJsonObject& row : server)
            if (GetJSONGUID(row, QStringLiteral("FK_person_ID")) == link->EGuestGuid && ServerTicketNumber(row) == link->FTicketNumber)
                mine = GetJSONDateMillis(row, QStringLiteral("Ts_modif"));
        if (!mine) continue;
        for (const QJsonObject& row : server) {
            const QUuid other = GetJSONGUID(row, QStringLiteral("FK_person_ID"));
            if (other == link->EGuestGuid || ServerTicketNumber(row) != link->FTicketNumber) continue;
            // The ticket written first keeps the number; at the same moment, the lower key.
            const qint64 when = GetJSONDateMillis(row, QStringLiteral("Ts_modif"));
            if (when < *mine || (when == *mine && other < link->EGuestGuid)) {
                TQVLogger::Log(QStringLiteral("Ticket of %1: number %2 was given to another ticket on the server meanwhile; "
                                              "the ticket takes the next number free")
                                   .arg(link->GetRESTDisplayName())
                                   .arg(link->FTicketNumber));
                moved.append(link);
                // One earlier holder is enough; going on could list the ticket twice and give it
                // two numbers.
                break;
            }
        }
    }
    return moved;
}

// Accepts a null guest and returns null for it, as for a guest without a ticket. The getters below
// rely on this and need no check of their own.
TGuestTicketLink* TTicketing::GetTicket(const TQV_Guest* guest) const {
    return guest == nullptr ? nullptr : FGuestTicketMap.Get(guest->EGUID(), nullptr);
}

qint32 TTicketing::GetTicketNumber(const TQV_Guest* guest) const {
    const TGuestTicketLink* link = GetTicket(guest);
    return link == nullptr ? 0 : link->FTicketNumber;
}

qint32 TTicketing::GetTicketPrintCount(const TQV_Guest* guest) const {
    const TGuestTicketLink* link = GetTicket(guest);
    return link == nullptr ? 0 : link->FTicketPrintCount;
}

qint32 TTicketing::GetTicketMailCount(const TQV_Guest* guest) const {
    const TGuestTicketLink* link = GetTicket(guest);
    return link == nullptr ? 0 : link->FTicketMailCount;
}

qint32 TTicketing::GetTicketScanCount(const TQV_Guest* guest) const {
    const TGuestTicketLink* link = GetTicket(guest);
    return link == nullptr ? 0 : link->FTicketScanCount;
}

// Number 42 printed once gives "00042/01". The widths are minimums: 123456 is written in full.
// Since the print count is part of the text, each counted print changes the id.
QString TTicketing::GetTicketId(const TQV_Guest* guest) const {
    const TGuestTicketLink* link = GetTicket(guest);
    if (link == nullptr) return {};
    return QStringLiteral("%1/%2")
        .arg(link->FTicketNumber, 5, 10, QLatin1Char('0'))
        .arg(link->FTicketPrintCount, 2, 10, QLatin1Char('0'));
}

qint64 TTicketing::GetTicketMailTS(const TQV_Guest* guest) const {
    const TGuestTicketLink* link = GetTicket(guest);
    return link == nullptr ? 0 : link->FMailTimestamp;
}

TDateTime TTicketing::GetTicketMailTimeStamp(const TQV_Guest* guest) const {
    return TicketTime(GetTicketMailTS(guest));
}

TDateTime TTicketing::GetTicketScanTimeStamp(const TQV_Guest* guest) const {
    const TGuestTicketLink* link = GetTicket(guest);
    return TicketTime(link == nullptr ? 0 : link->FScanTimestamp);
}

bool TTicketing::TicketHasBeenPrinted(const TQV_Guest* guest) const {
    const TGuestTicketLink* link = GetTicket(guest);
    return link != nullptr && link->FStates.Contains(tsTicketHasBeenPrinted);
}

bool TTicketing::TicketHasBeenMailed(const TQV_Guest* guest) const {
    const TGuestTicketLink* link = GetTicket(guest);
    return link != nullptr && link->FStates.Contains(tsTicketHasBeenMailed);
}

namespace {
const TQV_User* TicketCurrentUser() {
    IQVDataServices* services = GetDataServices();
    return services != nullptr ? services->CurrentUser() : nullptr;
}
} // namespace

// A mark belongs to the user in the ticket's Modified_by. If user A marked the ticket, A gets true
// with othersession false, and B gets true only with othersession true. Without a current user
// nobody else can be told apart, so each mark counts as one's own.
bool TTicketing::IsSelected(const TQV_Guest* guest, TTicketingState mark,
                            bool othersession) const {
    const TGuestTicketLink* link = GetTicket(guest);
    if (link == nullptr || !link->FStates.Contains(mark)) return false;
    const TQV_User* user = TicketCurrentUser();
    if (user == nullptr) return !othersession;
    const bool mine = link->FAuditData.Modified_by == user->EUserID();
    return othersession ? !mine : mine;
}

bool TTicketing::IsSelectedForPrinting(const TQV_Guest* guest) const {
    return IsSelected(guest, tsTicketToBePrinted, false);
}

bool TTicketing::IsSelectedForMailing(const TQV_Guest* guest) const {
    return IsSelected(guest, tsTicketToBeMailed, false);
}

bool TTicketing::IsSelectedForPrintingOtherSession(const TQV_Guest* guest) const {
    return IsSelected(guest, tsTicketToBePrinted, true);
}

bool TTicketing::IsSelectedForMailingOtherSession(const TQV_Guest* guest) const {
    return IsSelected(guest, tsTicketToBeMailed, true);
}

// Owner and guest are set before the server is told, because the event and guest keys sent there
// are taken from them. The map owns the new record; one it held before under the same guest is
// freed, so pointers to that one become invalid.
TGuestTicketLink* TTicketing::AddLink(const QUuid& guestguid) {
    auto link = std::make_unique<TGuestTicketLink>();
    link->FOwner = this;
    link->EGuestGuid = guestguid;
    delete FGuestTicketMap.Put(guestguid, link.get(), nullptr);
    if (IQVRESTClient* client = TicketRESTClient()) client->CreateRESTObject(link.get());
    return link.release();
}

// The guest must not be null: GetTicket would return null for it and the GUID is then read from
// the guest.
TGuestTicketLink* TTicketing::LinkFor(const TQV_Guest* guest) {
    TGuestTicketLink* link = GetTicket(guest);
    return link != nullptr ? link : AddLink(guest->EGUID());
}

// Sets or takes off one mark for both printing and mailing; mark is the wish, done the state
// showing it was already carried out. Returns true only when something was changed, and false when
// a condition fails, the user declines or the mark is another user's.
bool TTicketing::Select(const TQV_Guest* guest, bool bSelect, TTicketingState mark,
                        TTicketingState done, const char* question, const TQV_Guest* along) {
    if (guest == nullptr) return false;
    // Only mailing has conditions, and only when the mark is set: the guest needs a seat and an
    // e-mail address that is not blank. They are checked before LinkFor, so a refusal creates no
    // ticket.
    if (bSelect && mark == tsTicketToBeMailed) {
        // A ticket marked along with another guest's says so: the planner marked that one.
        const auto refuse = [guest, along](const QString& key) {
            if (along != nullptr && along != guest)
                PlanShell().ShowInformationFmt(key + QStringLiteral("_ALONG"),
                                               {guest->GuestName(), along->GuestName()}, 0);
            else
                PlanShell().ShowInformationFmt(key, {guest->GuestName()}, 0);
            return false;
        };
        if (guest->GetSeat() == nullptr) return refuse(QStringLiteral("NO_SEAT_ASSIGNED"));
        if (guest->FGuestData->GetField(QStringLiteral("EMAIL")).trimmed().isEmpty())
            return refuse(QStringLiteral("NO_MAILRECEIVER_ASSIGNED"));
    }
    TGuestTicketLink* link = LinkFor(guest);
    // A mark set by another user is neither taken over nor removed from here.
    if (IsSelected(guest, mark, true)) return false;
    if (bSelect) {
        // A ticket already printed or mailed is marked again only after the user agrees; the
        // question names the guest and his ticket number.
        if (link->FStates.Contains(done) &&
            !PlanShell().AskYesNo(QLatin1String(question),
                                  {guest->GuestName(), QString::number(link->FTicketNumber)}))
            return false;
        link->FStates.Include(mark);
        // IsSelected compares this user with the current one, so without it the fresh mark would
        // look like another user's.
        if (const TQV_User* user = TicketCurrentUser())
            link->FAuditData.Modified_by = user->EUserID();
    } else if (link->FStates.Contains(done)) {
        // Only the mark goes; the ticket stays with its number, counts and times.
        link->FStates.Exclude(mark);
    } else {
        // The record is freed by this call, so the branch has to return before SendTicket below
        // would use it.
        RemoveGuest(guest);
        return true;
    }
    SendTicket(link);
    return true;
}

bool TTicketing::SelectForPrinting(const TQV_Guest* guest, bool bSelect) {
    return Select(guest, bSelect, tsTicketToBePrinted, tsTicketHasBeenPrinted,
                  "TICKET_ALREADY_PRINTED_WARNING");
}

bool TTicketing::SelectForMailing(const TQV_Guest* guest, bool bSelect, const TQV_Guest* along) {
    return Select(guest, bSelect, tsTicketToBeMailed, tsTicketHasBeenMailed,
                  "TICKET_ALREADY_MAILED_WARNING", along);
}

// Creates the ticket if needed and changes the number in memory only: nothing is sent here, and
// the counter does not move.
void TTicketing::SetTicketNumber(const TQV_Guest* guest, qint32 ticketnum) {
    if (guest == nullptr) return;
    LinkFor(guest)->FTicketNumber = ticketnum;
}

// Counts only on an existing ticket, and unlike Recorded touches neither states nor print time.
void TTicketing::IncrementPrintCount(const TQV_Guest* guest) {
    if (TGuestTicketLink* link = GetTicket(guest)) ++link->FTicketPrintCount;
}

// Books a finished print or mailing: state, count and time change together and are sent in one
// write. The callers pass only the printed or the mailed state, and the else branch relies on
// that.
void TTicketing::Recorded(const TQV_Guest* guest, TTicketingState done) {
    if (guest == nullptr) return;
    TGuestTicketLink* link = LinkFor(guest);
    // Replaces the whole set instead of adding to it, so the mark that asked for this print or
    // mailing is gone afterwards.
    link->FStates = TTicketingStates{done};
    // The time is taken in whole seconds but kept in milliseconds, so the last three digits are 0.
    const qint64 now = QDateTime::currentSecsSinceEpoch() * 1000;
    if (done == tsTicketHasBeenPrinted) {
        ++link->FTicketPrintCount;
        link->FPrintTimestamp = now;
    } else {
        ++link->FTicketMailCount;
        link->FMailTimestamp = now;
    }
    SendTicket(link);
    if (FEvent != nullptr) FEvent->SetEModified(true);
}

void TTicketing::TicketPrinted(const TQV_Guest* guest) {
    Recorded(guest, tsTicketHasBeenPrinted);
}

void TTicketing::TicketMailed(const TQV_Guest* guest) {
    Recorded(guest, tsTicketHasBeenMailed);
}

// Delete takes the record off the server and out of the map but does not free it; that has to come
// last, because Delete still reads its address and key.
void TTicketing::DropLink(TGuestTicketLink* link) {
    Delete(link);
    delete link;
}

// Returns true when the guest has no ticket afterwards, also when there was none before, and false
// when the server kept it.
bool TTicketing::ResetTicketingData(const TQV_Guest* guest) {
    TGuestTicketLink* link = GetTicket(guest);
    if (link == nullptr) return true;
    IQVRESTClient* client = TicketRESTClient();
    IQVDataServices* services = GetDataServices();
    // During a synchronisation no deletion is sent and the record is only dropped here. If the
    // server leaves the ticket, the record must stay in the map; it is read anew and the listeners
    // are told, as its values may have changed.
    if (client != nullptr && !(services != nullptr && services->IsSyncing()) &&
        client->DeleteRESTObjectStatus(link) == IQVRESTClient::kDeleteLeft) {
        // Another user changed the ticket meanwhile: it stays, here as the server has it.
        client->ReadRESTObject(link);
        NotifyTicketChange();
        return false;
    }
    // Removes the entry only if it still points to this record, so that a newer one under the same
    // guest is not lost.
    if (FGuestTicketMap.Get(link->EGuestGuid, nullptr) == link) FGuestTicketMap.Remove(link->EGuestGuid, nullptr);
    delete link;
    return true;
}

void TTicketing::RemoveGuest(const TQV_Guest* guest) {
    if (TGuestTicketLink* link = GetTicket(guest)) DropLink(link);
}

// Listeners are not told while an event is loading or importing, which spares a message for each
// ticket.
void TTicketing::NotifyTicketChange() {
    IQVDataServices* services = GetDataServices();
    if (services == nullptr || services->IsLoading() || services->IsImporting()) return;
    services->NotifyListeners(TQVListenerList::TicketChange, WM_TICKETCHANGE);
}

// After tickets came in from outside, the counter is raised to the highest number among them. It
// is not lowered here, even when the ticket with the highest number is gone.
void TTicketing::NotifyUpdate() {
    for (const TGuestTicketLink* link : FGuestTicketMap.Values())
        FNextTicketNumber = std::max(FNextTicketNumber, link->FTicketNumber);
    NotifyTicketChange();
}

QList<IQV_RESTObject*> TTicketing::GetEntryList() const {
    QList<IQV_RESTObject*> list;
    for (TGuestTicketLink* link : FGuestTicketMap.Values()) list.append(link);
    return list;
}

// Without an event or a guest GUID no ticket is made and obj stays as the caller set it. Otherwise
// obj is only borrowed: the map owns the record, and an earlier one of the same guest is freed.
void TTicketing::CreateObjectFromJSON(const QJsonValue& json, IQV_RESTObject*& obj) {
    QV_ASSERT(json.isObject());
    const QJsonObject object = json.toObject();
    const QUuid guid = GetJSONGUID(object, QStringLiteral("FK_person_ID"));
    // A ticket of a guest not here (yet: another user made both, and the tickets came first)
    // is kept under his key, which is all it holds of him: the guest finds it when he comes.
    if (FEvent == nullptr || guid.isNull()) return;
    auto link = std::make_unique<TGuestTicketLink>();
    link->FOwner = this;
    link->EGuestGuid = guid;
    link->SetDBDataJson(object);
    link->SetAuditDataJson(object);
    obj = link.get();
    delete FGuestTicketMap.Put(guid, link.release(), nullptr);
}

// A ticket has no standing of its own here: it counts as part of what was left when its guest is
// among the left objects.
bool TTicketing::PartOfLeft(const QJsonObject& entity, const TRESTLeftObjects& left) const {
    return LeftObjectGUIDs(left, QStringLiteral("Guest"), QStringLiteral("Person_ID"))
        .contains(GetJSONGUID(entity, QStringLiteral("FK_person_ID")));
}

// Asks for all tickets of the event; ServerTicketsFrom also uses it when its narrower query is
// refused.
QString TTicketing::GetRESTURI() const {
    return QStringLiteral("Tickets?$filter=FK_event_ID eq ") +
           GUIDToODataLiteral(FEvent != nullptr ? FEvent->EEventID() : QUuid());
}

// An object of another type, or null, is ignored. The record itself is not freed, so the caller
// still owns the pointer afterwards. During a synchronisation only the map changes and no request
// is sent.
void TTicketing::Delete(IQV_RESTObject* obj) {
    auto* link = dynamic_cast<TGuestTicketLink*>(obj);
    if (link == nullptr) return;
    IQVDataServices* services = GetDataServices();
    if (IQVRESTClient* client = TicketRESTClient();
        client != nullptr && !(services != nullptr && services->IsSyncing()))
        client->DeleteRESTObject(link);
    if (FGuestTicketMap.Get(link->EGuestGuid, nullptr) == link)
        FGuestTicketMap.Remove(link->EGuestGuid, nullptr);
}

// Frees the records first and then drops the pointers to them. The server is not told, and the
// counter keeps its value.
void TTicketing::Clear() {
    FreeHashTableValues(&FGuestTicketMap);
    FGuestTicketMap.Clear();
}

// The counter is saved beside the tickets, because it can be higher than any of them: if ticket 9
// was removed, the file still says 9 and the number is not given again after loading.
void TTicketing::WriteXML(QIODevice& file) const {
    WriteTicketBytes(file,
                     "<tickets next-number=\"" + QByteArray::number(FNextTicketNumber) + "\">\n");
    for (const TGuestTicketLink* link : FGuestTicketMap.Values()) link->WriteXML(file);
    WriteTicketBytes(file, "</tickets>\n");
}

void TTicketing::ReadTicketsXML(const QXmlStreamAttributes& xmlattribs) {
    // The larger value wins, so reading a file cannot bring the counter below a number already
    // known.
    FNextTicketNumber = std::max(FNextTicketNumber, TicketIntAttribute(xmlattribs, "next-number"));
}

// Returns false for a ticket whose guest the event does not have, so the guests must be read
// before the tickets. This differs from tickets out of a server answer, which are kept until their
// guest comes.
bool TTicketing::ReadTicketXML(const QXmlStreamAttributes& xmlattribs) {
    const QUuid guid =
        TextToGUIDOrNew(xmlattribs.value(QLatin1String("guest-id")).toString(), true);
    if (FEvent == nullptr || FEvent->GetGuest(guid) == nullptr) return false;
    TGuestTicketLink read;
    // Set before ReadXML, which carries the guest over instead of reading it. The map is touched
    // only after all attributes were read, so a bad one leaves an existing ticket in place.
    read.EGuestGuid = guid;
    read.ReadXML(xmlattribs);
    auto link = std::make_unique<TGuestTicketLink>(read);
    link->FOwner = this;
    delete FGuestTicketMap.Put(guid, link.release(), nullptr);
    // Covers a file whose next-number is missing or lower than a ticket in it: with next-number 5
    // and a ticket numbered 8 the counter ends at 8.
    FNextTicketNumber = std::max(FNextTicketNumber, read.FTicketNumber);
    return true;
}

} // namespace qv
