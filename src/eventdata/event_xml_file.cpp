#include "eventdata/event_xml_file.h"

#include "eventdata/event.h"
#include "eventdata/event_xml_rooms.h"
#include "eventdata/guest_group_list.h"
#include "eventdata/guest_list.h"
#include "eventdata/guest_relation.h"
#include "eventdata/guid_field_text.h"
#include "eventdata/role.h"
#include "eventdata/room_list.h"
#include "eventdata/room_seating.h"
#include "eventdata/ticketing.h"
#include "foundation/checked_file.h"
#include "foundation/errors.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "foundation/text_helpers.h"
#include "plan/guest.h"
#include "plan/guest_group.h"
#include "plan/help_lines.h"
#include "plan/plan_xml.h"
#include "plan/room_group.h"
#include "plan/seat.h"
#include "reports/report_list.h"
#include "server/guid_text.h"
#include "server/rest_module.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSet>
#include <QXmlStreamReader>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace qv {

namespace {

void WriteEventBytes(QIODevice& file, const QByteArray& bytes) {
    if (file.write(bytes) != bytes.size())
        throw EInOutError(QStringLiteral("Cannot write the event: %1").arg(file.errorString()));
}

// The document in memory as the section writers write it: they end their lines in line feeds,
// the file ends every line in CR LF. The line ends are made as the text comes, so that the
// document is held once, not once more for its line ends.
class TCRLFDocument : public QIODevice {
public:
    TCRLFDocument() { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
    QByteArray TakeText() {
        FText.squeeze();
        return std::exchange(FText, QByteArray());
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override {
        qint64 start = 0;
        for (const char* lf = static_cast<const char*>(std::memchr(data, '\n', size_t(len))); lf != nullptr;
             lf = static_cast<const char*>(std::memchr(lf + 1, '\n', size_t(data + len - lf - 1)))) {
            const qint64 at = lf - data;
            if (at > 0 ? data[at - 1] == '\r' : FEndsInCR) continue;
            FText.append(data + start, at - start);
            FText.append("\r\n", 2);
            start = at + 1;
        }
        FText.append(data + start, len - start);
        if (len > 0) FEndsInCR = data[len - 1] == '\r';
        return len;
    }

private:
    QByteArray FText;
    bool FEndsInCR = false;
};

void WriteRoomSection(QIODevice& file, const TRoomList* rooms) {
    WriteEventBytes(file, "<rooms>\n");
    for (qint32 i = 0; rooms != nullptr && i < rooms->Count(); ++i) {
        const TRoom* room = rooms->GetRoom(i);
        const TQV_Group* plan = room->group();
        WriteEventBytes(file, "<room guid=\"" + GUIDToFieldText(room->GetEGUID()).toLatin1() +
                                  "\" description=\"" + XMLAttributeUTF8(room->GetName()) + "\">\n");
        if (plan != nullptr) {
            if (plan->HelpLines() != nullptr && plan->HelpLines()->Count() > 0)
                plan->HelpLines()->WriteRoomXML(file);
            plan->WriteXML(file);
            if (plan->PrintAreas() != nullptr && plan->PrintAreas()->Count() > 0)
                plan->PrintAreas()->WriteXML(file);
            plan->WriteRoomExtraElements(file);
        }
        WriteEventBytes(file, "</room>\n");
    }
    WriteEventBytes(file, "</rooms>\n");
}

bool IsName(const QXmlStreamReader& reader, QLatin1StringView name) {
    // Names equal without regard to case have the same length; most are written as asked for.
    const QStringView read = reader.name();
    return read.size() == name.size() &&
           (read == name || read.compare(name, Qt::CaseInsensitive) == 0);
}

qint32 FormatFromVersion(const QString& version) {
    if (version == QLatin1String("1.0")) return 1;
    if (version == QLatin1String("2.0")) return 2;
    if (version == QLatin1String("3.0")) return 3;
    return 0;
}

// A GUID attribute: GUID text with or without braces; empty or unreadable text gives a new GUID.
QUuid GuidAttribute(const QXmlStreamAttributes& attribs) {
    const QUuid guid = TextToGUIDOrNew(XmlAttribute(attribs, QLatin1StringView("guid")), true);
    return guid.isNull() ? QUuid::createUuid() : guid;
}

void ReadReports(QXmlStreamReader& reader, TReportList& reports);

// GUID text with or without braces; the empty GUID when it cannot be read.
QUuid ReadableGuid(const QString& text) {
    try {
        return TextToGUID(text.trimmed());
    } catch (const EQVError&) {
        return {};
    }
}

// Which record the reader fills: guests and guest groups of older formats store some fields
// differently.
enum class TRecordKind : quint8 { Plain, Guest, Group };

// The written role id of a guest group's image number in formats 0 and 1.
constexpr qint64 LegacyGroupImageOffset = 210;

// Why a kept server copy is left out: the key of the log line and the megabytes it names.
struct TSaveRefusal {
    QString LogKey;
    qint64 MB = 0;
};

// What saving the event takes for a kept server copy of jsonsize bytes of JSON text that writes
// written bytes, beside the document as read: the copy's JSON text and, for the document, what
// it writes.
qint64 ServerCopySaveCost(qint64 jsonsize, qint64 written) {
    return jsonsize + EventSaveMemoryPerByte * written;
}

// Reads one event document into a new event. Problems that are not XML errors are raised as
// EQVError and reported with the reader's position by the caller.
class TEventXMLReader {
public:
    TEventXMLReader(QXmlStreamReader& reader, TQV_Event& event)
        : FReader(reader), FEvent(event) {
        // Seats of formats before 3 name their guest inside the "seat" element.
        FPlanOverlay.insert(QStringLiteral("guest-ref"),
                            TPlanElementHandler{[this](TQV_Object* current,
                                                       const QXmlStreamAttributes& attribs) {
                                                    ReadGuestRef(current, attribs);
                                                    return nullptr;
                                                },
                                                nullptr});
    }

    void ReadDocument() {
        if (!FReader.readNextStartElement()) return;
        if (!IsName(FReader, QLatin1StringView("quorvel-event")))
            throw EConvertError(QStringLiteral("the document is no event (root \"%1\")")
                                    .arg(FReader.name().toString()));
        const QXmlStreamAttributes attribs = FReader.attributes();
        FFormat = FormatFromVersion(XmlAttribute(attribs, QLatin1StringView("version")));
        if (HasXmlAttribute(attribs, QLatin1StringView("guid")))
            FEvent.SetEGUID(GuidAttribute(attribs));
        while (FReader.readNextStartElement())
            ReadSection();
    }

    qint32 Format() const { return FFormat; }
    TRoleFileContent& RoleContent() { return FRoles; }
    // Asked, for a kept server copy, for the memory it will take when the event is saved and
    // for the bytes its save writes beyond what the file holds of it (less than 0 gives back
    // what a copy left out had asked for): a reason to leave the copy out, none to keep it.
    using TReserveForSaving = std::function<std::optional<TSaveRefusal>(qint64 memory, qint64 growth)>;
    void SetReserveForSaving(TReserveForSaving reserve) { FReserveForSaving = std::move(reserve); }

private:
    void ReadSection() {
        if (IsName(FReader, QLatin1StringView("image-config")))
            ReadImageConfigSection(FReader, FRoles);
        else if (IsName(FReader, QLatin1StringView("role-config")))
            ReadRoleConfigSection(FReader, FRoles);
        else if (IsName(FReader, QLatin1StringView("event-data"))) {
            QSet<QString> names;
            ReadRecord(FEvent, TRecordKind::Plain, &names);
            FEvent.SettleOlderFieldNames([&names](const QString& name) { return names.contains(name); });
        }
        else if (IsName(FReader, QLatin1StringView("event-plan")))
            ReadRecord(*FEvent.EventPlanData(), TRecordKind::Plain);
        else if (IsName(FReader, QLatin1StringView("event-budget")))
            ReadRecord(*FEvent.EventBudgetRecord(), TRecordKind::Plain);
        else if (IsName(FReader, QLatin1StringView("guest-groups")))
            ReadChildren(QLatin1StringView("guest-group"), [this] { ReadGroup(); });
        else if (IsName(FReader, QLatin1StringView("guests")))
            ReadChildren(QLatin1StringView("guest"), [this] { ReadGuest(); });
        else if (IsName(FReader, QLatin1StringView("guestrelations")))
            ReadChildren(QLatin1StringView("guestrelation"), [this] {
                TGuestRelation::CreateFromXML(FEvent.GuestRelationList(), FReader.attributes());
                FReader.skipCurrentElement();
            });
        else if (IsName(FReader, QLatin1StringView("rooms")))
            ReadChildren(QLatin1StringView("room"), [this] { ReadRoom(); });
        else if (IsName(FReader, QLatin1StringView("seatings")) && FFormat >= 3)
            ReadChildren(QLatin1StringView("seat-link"), [this] {
                // A link whose seat or guest cannot be read links nothing.
                const QXmlStreamAttributes attribs = FReader.attributes();
                const QUuid seat = ReadableGuid(XmlAttribute(attribs, QLatin1StringView("seat-id")));
                const QUuid guest =
                    ReadableGuid(XmlAttribute(attribs, QLatin1StringView("guest-id")));
                if (!seat.isNull() && !guest.isNull()) FEvent.RoomSeating()->AddLink(seat, guest);
                FReader.skipCurrentElement();
            });
        else if (IsName(FReader, QLatin1StringView("tickets")) && FFormat >= 3) {
            FEvent.Ticketing()->ReadTicketsXML(FReader.attributes());
            ReadChildren(QLatin1StringView("ticket"), [this] {
                FEvent.Ticketing()->ReadTicketXML(FReader.attributes());
                FReader.skipCurrentElement();
            });
        } else if (IsName(FReader, QLatin1StringView("reports")))
            ReadReports(FReader, *FEvent.ReportList());
        else if (IsName(FReader, QLatin1StringView("server-copies")))
            ReadServerCopies();
        else
            FReader.skipCurrentElement();
    }

    // What a local copy of a server event kept of the server's objects. A copy that
    // cannot be read is left out: its object is asked about at the upload as if none was kept.
    // So is a copy whose save would not fit in the memory an event may take, or would make the
    // file larger than this computer opens (FReserveForSaving).
    void ReadServerCopies() {
        while (FReader.readNextStartElement()) {
            const QString uri = XmlAttribute(FReader.attributes(), QLatin1StringView("uri"));
            if (IsName(FReader, QLatin1StringView("server-copy"))) {
                ReadServerCopy(uri);
                continue;
            }
            FReader.skipCurrentElement();
        }
    }

    // One "server-copy" (the reader on its start tag, left on its end tag): JSON text, read as
    // UTF-8 piece by piece. A copy holding an element is no copy this program wrote.
    void ReadServerCopy(const QString& uri) {
        QByteArray json;
        bool readable = !uri.isEmpty();
        // The characters the file gives the copy (its text, entities and markup as they stand):
        // what its save writes beyond them makes the file larger.
        const qint64 from = FReader.characterOffset();
        for (QXmlStreamReader::TokenType token = FReader.readNext(); token != QXmlStreamReader::EndElement;
             token = FReader.readNext()) {
            if (token == QXmlStreamReader::Characters || token == QXmlStreamReader::EntityReference) {
                if (readable) json += FReader.text().toUtf8();
            } else if (token == QXmlStreamReader::StartElement) {
                readable = false;
                FReader.skipCurrentElement();
            } else if (token == QXmlStreamReader::Invalid) {
                return;
            }
        }
        if (!readable) return;
        const qint64 held = FReader.characterOffset() - from - (FReader.qualifiedName().size() + 3);
        const qint64 written = TQV_Event::ServerCopyWrittenSize(json);
        const qint64 cost = ServerCopySaveCost(json.size(), written);
        const qint64 growth = std::max<qint64>(written - held, 0);
        if (FReserveForSaving)
            if (const std::optional<TSaveRefusal> refusal = FReserveForSaving(cost, growth)) {
                TQVLogger::Log(refusal->LogKey, {uri, refusal->MB});
                ++FEvent.FServerCopiesLeftOut;
                return;
            }
        const QJsonDocument kept = QJsonDocument::fromJson(json);
        json = QByteArray();
        if (kept.isObject()) FEvent.FKeptServerCopies.insert(RESTURIKey(uri), kept.object());
        else if (FReserveForSaving) FReserveForSaving(-cost, -growth);
    }

    // Calls read for every child element named child (standing on its start tag, to leave it
    // on its end tag); other children are skipped.
    template <class Read> void ReadChildren(QLatin1StringView child, Read read) {
        while (FReader.readNextStartElement()) {
            if (IsName(FReader, child))
                read();
            else
                FReader.skipCurrentElement();
        }
    }

    // The field elements of a record, each through SetField, with the conversions of the older
    // formats.
    void ReadRecord(TGenericDataSet& record, TRecordKind kind, QSet<QString>* names = nullptr) {
        // Guests and groups keep SetField as the base class has it: their names go in with the
        // hash worked out once per name and file.
        const bool keyed = kind != TRecordKind::Plain;
        std::vector<const TFieldKey*>& expected = FExpectedNames[size_t(kind)];
        size_t position = 0;
        while (FReader.readNextStartElement()) {
            const TFieldKey& key = FieldKey(FReader.name(), expected, position++);
            const QString& name = key.Name();
            if (names != nullptr) names->insert(name);
            QString text = FReader.readElementText(QXmlStreamReader::SkipChildElements);
            if (FReader.hasError()) return;
            if (name == QLatin1String("IMAGE"))
                text = ImageFieldText(text, kind);
            else if (name == QLatin1String("EVENTROLE") && kind == TRecordKind::Guest &&
                     FFormat <= 1)
                text = RoleIdText(text.trimmed());
            // Older formats name linked guests by their integer keys, which become GUIDs only
            // once every guest is read (MigrateIDs): the relations follow then.
            if (kind == TRecordKind::Guest && FFormat <= 2 && IsLinkField(name))
                record.SetFieldInternal(name, text);
            else if (keyed)
                record.SetField(key, text);
            else
                record.SetField(name, text);
        }
    }

    // The names of the field elements, one shared copy each with its hash: every guest's record
    // keeps the same few names. Records of a kind mostly list their fields in the same order,
    // so the name at each position is first compared with the one the last record had there.
    const TFieldKey& FieldKey(QStringView name, std::vector<const TFieldKey*>& expected,
                              size_t position) {
        if (position < expected.size() && QStringView(expected[position]->Name()) == name)
            return *expected[position];
        auto it = FFieldNames.find(name);
        if (it == FFieldNames.end()) {
            const QString text = name.toString();
            it = FFieldNames.emplace(text, TFieldKey(text)).first;
        }
        if (position >= expected.size()) expected.resize(position + 1);
        expected[position] = &it->second;
        return it->second;
    }

    static bool IsLinkField(const QString& name) {
        return name.compare(QLatin1String("GUESTLINKS"), Qt::CaseInsensitive) == 0 ||
               name.compare(QLatin1String("ESCORTLINKS"), Qt::CaseInsensitive) == 0 ||
               name.compare(QLatin1String("ESCORTLINK"), Qt::CaseInsensitive) == 0;
    }

    QString ImageFieldText(const QString& text, TRecordKind kind) const {
        if (kind == TRecordKind::Guest && FFormat == 0) return NormalizeGUIDText(text.trimmed());
        if (kind == TRecordKind::Group && FFormat <= 1) {
            // An image number n, stored as the legacy id n + 210.
            bool ok = false;
            qint64 n = text.trimmed().toLongLong(&ok);
            if (!ok || n + LegacyGroupImageOffset > std::numeric_limits<qint32>::max() ||
                n < std::numeric_limits<qint32>::min())
                n = 0;
            return LegacyIdToGUIDText(qint32(n + LegacyGroupImageOffset));
        }
        return NormalizeGUIDText(text);
    }

    // A role name of formats 0 and 1 as the role's id: the document's roles first, then the
    // program's; empty text when no role has the name.
    QString RoleIdText(const QString& rolename) const {
        if (rolename.isEmpty()) return {};
        for (const TRoleFileRole& role : FRoles.Roles)
            if (role.Name == rolename) return QString::number(role.Id);
        if (const TRoleConfig* config = CurrentRoleConfig())
            if (const TQV_Role* role = config->RoleList()->FindRoleByName(rolename))
                return QString::number(role->RoleId());
        return {};
    }

    void ReadGroup() {
        std::unique_ptr<TQV_GuestGroup> group =
            TQV_GuestGroup::CreateFromXML(&FEvent, FReader.attributes());
        ReadChildren(QLatin1StringView("guestgroup-data"),
                     [&] { ReadRecord(*group->GetEDataset(), TRecordKind::Group); });
        if (FReader.hasError()) return;
        group->Consolidate();
        FEvent.GroupList()->AddGroup(std::move(group));
    }

    void ReadGuest() {
        std::unique_ptr<TQV_Guest> guest = TQV_Guest::CreateFromXML(&FEvent, FReader.attributes());
        guest->GetEDataset()->ReserveFields(FGuestFields);
        ReadChildren(QLatin1StringView("guest-data"),
                     [&] { ReadRecord(*guest->GetEDataset(), TRecordKind::Guest); });
        if (FReader.hasError()) return;
        FGuestFields = guest->GetEDataset()->FieldCount();
        guest->Consolidate();
        FEvent.GuestList()->AddGuest(std::move(guest));
    }

    // A "guest-ref" inside a seat (formats before 3): the guest by "key" (the event's GUID with
    // the key as its second group) or by "guid"; it is seated once the room is in the event.
    void ReadGuestRef(TQV_Object* current, const QXmlStreamAttributes& attribs) {
        if (FFormat >= 3 || dynamic_cast<TQV_Seat*>(current) == nullptr) return;
        const QString key = XmlAttribute(attribs, QLatin1StringView("key")).trimmed();
        QUuid guest;
        if (!key.isEmpty()) {
            bool ok = false;
            const qlonglong n = key.toLongLong(&ok);
            if (!ok || n < 0 || n > 65535)
                throw ERangeError(QStringLiteral("Guest key out of range (%1)").arg(key));
            guest = FEvent.EEventID();
            guest.data2 = quint16(n);
        } else {
            guest = TextToGUIDOrNew(XmlAttribute(attribs, QLatin1StringView("guid")), false);
        }
        if (!guest.isNull()) FGuestRefs.push_back({current->EGUID(), guest});
    }

    void ReadRoom() {
        QString problem;
        FGuestRefs.clear();
        std::unique_ptr<TQV_Group> plan = ReadRoomElement(FReader, problem, &FPlanOverlay);
        if (FReader.hasError()) return;
        if (!plan) throw EConvertError(problem);
        const QString name = plan->GetObjectName();
        FEvent.RoomList()->AddRoomWithPlan(std::move(plan), name);
        for (const auto& [seat, guest] : FGuestRefs)
            if (FEvent.GetGuest(guest) != nullptr) FEvent.RoomSeating()->AddLink(seat, guest);
        FGuestRefs.clear();
    }

    QXmlStreamReader& FReader;
    TQV_Event& FEvent;
    TReserveForSaving FReserveForSaving;
    TRoleFileContent FRoles;
    TPlanElementOverlay FPlanOverlay;
    std::vector<std::pair<QUuid, QUuid>> FGuestRefs;
    qint32 FFormat = 0;

    struct TNameHash {
        using is_transparent = void;
        size_t operator()(QStringView s) const noexcept { return qHash(s); }
    };
    struct TNameEqual {
        using is_transparent = void;
        bool operator()(QStringView a, QStringView b) const noexcept { return a == b; }
    };
    // Node-based: the keys stay where they are while names are added.
    std::unordered_map<QString, TFieldKey, TNameHash, TNameEqual> FFieldNames;
    // By record kind, the name each position had in the last record.
    std::vector<const TFieldKey*> FExpectedNames[3];
    // The stored fields the last guest had when read: the room the next one reserves.
    qsizetype FGuestFields = 0;
};

// A "report" element (the reader on its start tag, left on its end tag) with its
// "report-data" record, appended to reports.
TQV_Report* ReadReport(QXmlStreamReader& reader, TReportList& reports) {
    const QXmlStreamAttributes attribs = reader.attributes();
    TQV_Report* report =
        reports.AddReportInternal(GuidAttribute(attribs),
                                  XmlAttribute(attribs, QLatin1StringView("template")),
                                  XmlAttribute(attribs, QLatin1StringView("description")));
    while (reader.readNextStartElement()) {
        if (IsName(reader, QLatin1StringView("report-data")))
            report->FReportData->ReadXMLFields(reader);
        else
            reader.skipCurrentElement();
    }
    return report;
}

// The "report" elements inside the element at which the reader stands. The reports get their
// viewers once the event is open, from the window that shows them.
void ReadReports(QXmlStreamReader& reader, TReportList& reports) {
    while (reader.readNextStartElement()) {
        if (IsName(reader, QLatin1StringView("report")))
            ReadReport(reader, reports);
        else
            reader.skipCurrentElement();
    }
}

QString PositionMessage(const QString& sourcename, const QXmlStreamReader& reader,
                        const QString& reason) {
    return QStringLiteral("%1, line %2, column %3: %4")
        .arg(sourcename)
        .arg(reader.lineNumber())
        .arg(reader.columnNumber())
        .arg(reason);
}

// Whether a document of size bytes is read under budget (see below).
bool DocumentFitsBudget(qint64 size, qint64 budget);
// The budget under which a new run decides on a document of size bytes (see below).
qint64 NewRunBudget(qint64 size);
// The figures said of a document of size bytes that a run under budget does not read: its
// megabytes, the memory reading it would take, and the budget.
QVariantList TooLargeFigures(qint64 size, qint64 budget) {
    constexpr qint64 MiB = 1024 * 1024;
    return {(size + MiB - 1) / MiB, (size * EventMemoryPerFileByte + MiB - 1) / MiB, budget / MiB};
}

} // namespace

QByteArray EventToXML(const TQV_Event& event) {
    TCRLFDocument buf;
    WriteEventBytes(buf, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    const QByteArray guid = GUIDToFieldText(event.EEventID()).toLatin1();
    WriteEventBytes(buf, "<quorvel-event version=\"3.0\" guid=\"" + guid + "\" >\n");
    if (const TRoleConfig* roles = event.RoleConfig()) roles->WriteUserConfig(buf);
    WriteEventBytes(buf, "<event-data guid=\"" + guid + "\" >\n");
    event.writexmlFilter(buf, QString());
    WriteEventBytes(buf, "</event-data>\n");
    WriteEventBytes(buf, "<event-plan>\n");
    event.EventPlanData()->writexml(buf);
    WriteEventBytes(buf, "</event-plan>\n<event-budget>\n");
    event.EventBudgetRecord()->writexml(buf);
    WriteEventBytes(buf, "</event-budget>\n");
    if (event.GroupList() != nullptr) event.GroupList()->writexml(buf);
    if (event.GuestList() != nullptr) event.GuestList()->writexml(buf);
    if (event.GuestRelationList() != nullptr) event.GuestRelationList()->WriteXML(buf);
    WriteRoomSection(buf, event.RoomList());
    if (event.RoomSeating() != nullptr) event.RoomSeating()->WriteXML(buf);
    if (event.Ticketing() != nullptr) event.Ticketing()->WriteXML(buf);
    event.ReportList()->writexml(buf);
    event.WriteServerCopiesXML(buf);
    WriteEventBytes(buf, "</quorvel-event>\n");
    QByteArray text = buf.TakeText();
    // A file a new run of this program would refuse to open is not written: the decision is the
    // one that run takes, with the figures it names.
    if (text.size() > MaxEventFileSizeOfANewRun())
        throw EInOutError(FormatText(LocalizeString(QStringLiteral("PROMPT_TEXTS"), QStringLiteral("EVENT_SAVE_TOO_LARGE"),
                                                    QStringLiteral("the file would hold %s MB, and reading it again would "
                                                                   "take about %s MB of memory, more than the %s MB an "
                                                                   "event may take on this computer")),
                                     TooLargeFigures(text.size(), NewRunBudget(text.size()))));
    return text;
}

QString EventSaveNoMemoryText() {
    return LocalizeString(QStringLiteral("PROMPT_TEXTS"), QStringLiteral("EVENT_SAVE_NO_MEMORY"),
                          QStringLiteral("there is not enough memory to write the event"));
}

bool SaveEventXMLFile(const TQV_Event& event, const QString& filename, QString& errormsg) {
    errormsg.clear();
    try {
        QByteArray content = EventToXML(event);
        return SaveFileChecked(filename, content, errormsg);
    } catch (const EQVError& e) {
        errormsg = QStringLiteral("Cannot write %1: %2").arg(filename, e.Message());
    } catch (const std::bad_alloc&) {
        errormsg = QStringLiteral("Cannot write %1: %2").arg(filename, EventSaveNoMemoryText());
    }
    return false;
}

namespace {

// The sizes the kernel counts against the limits of this process, from /proc/self/status:
// address space ("VmSize"), data ("VmData") and what is resident ("VmRSS"); -1 where a size
// cannot be read.
struct TOwnMemory {
    qint64 Size = -1;
    qint64 Data = -1;
    qint64 Resident = -1;
};

TOwnMemory OwnMemory() {
    TOwnMemory sizes;
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return sizes;
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray& line : lines) {
        qint64* field = line.startsWith("VmSize:")  ? &sizes.Size
                        : line.startsWith("VmData:") ? &sizes.Data
                        : line.startsWith("VmRSS:")  ? &sizes.Resident
                                                     : nullptr;
        if (field == nullptr) continue;
        bool ok = false;
        const qint64 kib = line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toLongLong(&ok);
        if (ok) *field = kib * 1024;
    }
    return sizes;
}

// The same sizes from /proc/self/statm (statm: that file open for reading), which the kernel
// makes far more cheaply than the status text: for the checks made while a document is read.
// Its data size also counts the stack, which a read hardly grows.
TOwnMemory OwnMemoryQuick(int statm) {
    TOwnMemory sizes;
    if (statm < 0) return sizes;
    char text[256];
    const ssize_t n = ::pread(statm, text, sizeof text - 1, 0);
    if (n <= 0) return sizes;
    text[n] = 0;
    // size resident shared text lib data dt, in pages
    long long pages[7] = {};
    const char* p = text;
    for (long long& value : pages) {
        char* end = nullptr;
        value = std::strtoll(p, &end, 10);
        if (end == p) return sizes;
        p = end;
    }
    const long pagesize = ::sysconf(_SC_PAGESIZE);
    if (pagesize <= 0) return sizes;
    sizes.Size = pages[0] * pagesize;
    sizes.Resident = pages[1] * pagesize;
    sizes.Data = pages[5] * pagesize;
    return sizes;
}

// Half of what a limit of this process (address space or data) still leaves; -1 without a
// limit.
qint64 RoomUnderLimit(int resource, qint64 used) {
    rlimit limit{};
    if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return -1;
    const qint64 cap = limit.rlim_cur > rlim_t(std::numeric_limits<qint64>::max())
                           ? std::numeric_limits<qint64>::max()
                           : qint64(limit.rlim_cur);
    return std::max<qint64>(cap - std::max<qint64>(used, 0), 0) / 2;
}

// The event document as the XML reader takes it, a few kilobytes at a time. What a file
// costs in memory depends on what it holds: a guest written as "<guest/>" takes more than a
// hundred times its bytes, far more than the estimate from the file's size. So the memory the
// process has taken since the read began is looked at every EventMemoryCheckBytes bytes, and
// once it passes the budget the document ends there and Exhausted() tells why.
class TMemoryBoundEventSource : public QBuffer {
public:
    // largestsaved: the largest document a new run opens (MaxEventFileSizeOfANewRun).
    TMemoryBoundEventSource(const QByteArray& text, qint64 budget, qint64 largestsaved)
        : FStatm(::open("/proc/self/statm", O_RDONLY | O_CLOEXEC)), FBudget(budget), FLargestSaved(largestsaved),
          FStart(OwnMemoryQuick(FStatm)), FSavedSize(text.size()) {
        setData(text);
    }
    ~TMemoryBoundEventSource() override {
        if (FStatm >= 0) ::close(FStatm);
    }
    TMemoryBoundEventSource(const TMemoryBoundEventSource&) = delete;
    TMemoryBoundEventSource& operator=(const TMemoryBoundEventSource&) = delete;

    bool Exhausted() const { return FExhausted; }

    // Sets aside memory bytes of the budget for saving the event later, and counts growth bytes
    // more in the file that save writes, which a new run of this program must open again (less
    // than 0 gives them back): the reason, with nothing set aside, when either would no longer
    // fit. The save refuses a file larger than that, so a copy that would make it so is left out.
    std::optional<TSaveRefusal> ReserveForSaving(qint64 memory, qint64 growth = 0) {
        constexpr qint64 MiB = 1024 * 1024;
        if (memory > 0 && FReservedForSaving + memory > FBudget)
            return TSaveRefusal{QStringLiteral("SERVER_COPY_LEFT_OUT"), memory / MiB + 1};
        if (growth > 0 && FSavedSize + growth > FLargestSaved)
            return TSaveRefusal{QStringLiteral("SERVER_COPY_LEFT_OUT_TOO_LARGE"), (FSavedSize + growth) / MiB + 1};
        FReservedForSaving += memory;
        FSavedSize += growth;
        return std::nullopt;
    }

    // Looks at the memory taken now; false, and Exhausted() true, once it passed the budget.
    bool CheckTaken() {
        FUnchecked = 0;
        if (!FExhausted && Taken() > FBudget) FExhausted = true;
        return !FExhausted;
    }

protected:
    qint64 readData(char* data, qint64 maxlen) override {
        if (FExhausted) return -1;
        if (FUnchecked >= EventMemoryCheckBytes && !CheckTaken()) return -1;
        const qint64 read = QBuffer::readData(data, maxlen);
        if (read > 0) FUnchecked += read;
        return read;
    }

private:
    // The most any of the sizes grew since the start.
    qint64 Taken() const {
        const TOwnMemory now = OwnMemoryQuick(FStatm);
        qint64 taken = 0;
        for (const auto& [before, after] : {std::pair{FStart.Size, now.Size}, std::pair{FStart.Data, now.Data},
                                            std::pair{FStart.Resident, now.Resident}})
            if (before >= 0 && after >= 0) taken = std::max(taken, after - before);
        return taken;
    }

    const int FStatm;
    const qint64 FBudget;
    const qint64 FLargestSaved;
    const TOwnMemory FStart;
    qint64 FUnchecked = 0;
    qint64 FReservedForSaving = 0;
    // What saving the event writes: what the document holds, and what its kept server copies
    // write beyond that.
    qint64 FSavedSize;
    bool FExhausted = false;
};

} // namespace

std::unique_ptr<TQV_Event> ParseEventXML(const QByteArray& xmltext, const QString& sourcename,
                                         QString& errormsg) {
    errormsg.clear();
    // The groups read here take their roles only when the event is adopted: the open event's
    // groups, keyed by the same GUIDs when this is a copy of it, keep theirs whatever happens.
    TQV_GuestGroup::TDeferredRolesScope deferredRoles;
    // The seats' roles are checked, and the guests' pictures looked up, against the event's own
    // roles and pictures: those join the program's only when the event is adopted, so that a
    // file that fails to read leaves the role configuration as it was.
    TQV_Seat::TDeferredRoleCheckScope deferredSeatRoles;
    const qint64 budget = EventMemoryBudget();
    if (!DocumentFitsBudget(xmltext.size(), budget)) {
        errormsg = EventTooLargeMessage(sourcename, xmltext.size(), budget);
        return nullptr;
    }
    std::unique_ptr<TQV_Event> event;
    // Read through a device: the reader then decodes the text a few kilobytes at a time. Given
    // the whole text at once, it decodes all of it into one string twice the file's size
    // first, which makes reading a large event two to three times slower.
    TMemoryBoundEventSource source(xmltext, budget, MaxEventFileSizeOfANewRun());
    source.open(QIODevice::ReadOnly);
    // Whatever the file holds is written back when the event is saved; what its kept server
    // copies write besides is set aside as each is read.
    source.ReserveForSaving(EventSaveMemoryPerByte * xmltext.size());
    QXmlStreamReader reader(&source);
    std::unique_ptr<TEventXMLReader> eventreader;
    // What was read so far is freed before the message is made: the open event is untouched.
    const auto refuseExhausted = [&] {
        eventreader.reset();
        event.reset();
        errormsg = EventExhaustedMessage(sourcename, budget);
        return nullptr;
    };
    try {
        event = std::make_unique<TQV_Event>();
        eventreader = std::make_unique<TEventXMLReader>(reader, *event);
        eventreader->SetReserveForSaving(
            [&source](qint64 memory, qint64 growth) { return source.ReserveForSaving(memory, growth); });
        eventreader->ReadDocument();
        // Anything after the root must still be well-formed.
        while (!reader.atEnd() && !reader.hasError())
            reader.readNext();
        // The last few kilobytes, a server copy's JSON among them, were read unchecked.
        source.CheckTaken();
    } catch (const EQVError& e) {
        if (source.Exhausted()) return refuseExhausted();
        errormsg = PositionMessage(sourcename, reader, e.Message());
        return nullptr;
    } catch (const std::bad_alloc&) {
        // What was read so far is freed: the open event is untouched.
        eventreader.reset();
        event.reset();
        errormsg = PositionMessage(sourcename, reader,
                                   QStringLiteral("there is not enough memory to read the event"));
        return nullptr;
    }
    if (source.Exhausted()) return refuseExhausted();
    if (reader.hasError()) {
        errormsg = PositionMessage(sourcename, reader, reader.errorString());
        return nullptr;
    }
    try {
        event->MigrateIDs();
        event->MigrateFieldNames();
        // Formats 0 to 2 name linked guests by key: their relations are made once every key is a GUID.
        if (eventreader->Format() <= 2) {
            for (qint32 i = 0; i < event->GuestList()->Count(); ++i)
                event->GuestList()->GetGuest(i)->ApplyLinkFields();
        }
        // What names nothing is tidied now, so that loading and saving is a fixed point.
        if (const qint32 dropped = event->RoomSeating()->DropUnresolvedLinks())
            TQVLogger::Log(QStringLiteral("EVENT_LINKS_DROPPED"), {sourcename, dropped});
        event->FLoadedRoles =
            std::make_unique<TRoleFileContent>(std::move(eventreader->RoleContent()));
    } catch (const EQVError& e) {
        eventreader.reset();
        event.reset();
        errormsg = QStringLiteral("%1: %2").arg(sourcename, e.Message());
        return nullptr;
    } catch (const std::bad_alloc&) {
        eventreader.reset();
        event.reset();
        errormsg = QStringLiteral("%1: there is not enough memory to read the event").arg(sourcename);
        return nullptr;
    }
    return event;
}

void AdoptLoadedEvent(TQV_Event& event) {
    TRoleConfig* roles = CurrentRoleConfig();
    if (roles != nullptr && event.FLoadedRoles) roles->ApplyRoleFileContent(*event.FLoadedRoles);
    event.FLoadedRoles.reset();
    if (roles == nullptr) return;
    {
        // The groups' new roles are put in order once, not once per group.
        struct THold {
            TQV_RoleList* List;
            explicit THold(TQV_RoleList* list) : List(list) { List->HoldGroupRoleUpdates(true); }
            ~THold() { List->HoldGroupRoleUpdates(false); }
        } hold(roles->RoleList());
        // The groups that were written with a role take it back first; the roles of the freed
        // event's groups that none took go next, so that their ids are free for the groups
        // that need a new role. The ids may not reach for all: then the last groups of the
        // file go without, whichever order the groups' table has.
        const QList<TQV_GuestGroup*>& groups = event.GroupList()->GroupsInOrder();
        for (TQV_GuestGroup* group : groups) group->TakeGroupRole(true);
        roles->RemoveReleasedGroupRoles();
        for (TQV_GuestGroup* group : groups) group->TakeGroupRole();
    }
    roles->ResolveRoleConfig();
    // Now that the event's roles and pictures are known: a seat keeps a role only when the
    // configuration has it, and guests and groups show their pictures.
    for (qint32 i = 0; i < event.RoomList()->Count(); ++i) {
        TQV_Group* plan = event.RoomList()->GetRoomGroup(i);
        if (plan == nullptr) continue;
        TQV_SeatList seats;
        plan->GetSeats(seats);
        for (TQV_Seat* seat : std::as_const(seats)) seat->DropUnknownRole();
    }
    for (qint32 i = 0; i < event.GuestList()->Count(); ++i)
        event.GuestList()->GetGuest(i)->UpdateImageIndex();
    for (qint32 i = 0; i < event.GroupList()->Count(); ++i)
        event.GroupList()->GetGroup(i)->UpdateImageIndex();
    // The roles are the event's now: every object takes the server's copy its file kept.
    event.TakeKeptServerCopies();
}

TQV_Report* ParseReportXML(const QByteArray& xmltext, TQV_Event& event, QString& errormsg) {
    errormsg.clear();
    // The reports are read aside and join the event only when the whole text was read.
    TReportList read(&event);
    QXmlStreamReader reader(xmltext);
    while (!reader.atEnd() && !reader.hasError())
        if (reader.readNext() == QXmlStreamReader::StartElement &&
            IsName(reader, QLatin1StringView("report")))
            ReadReport(reader, read);
    if (reader.hasError()) {
        errormsg = PositionMessage(QStringLiteral("Report XML"), reader, reader.errorString());
        return nullptr;
    }
    TQV_Report* last = nullptr;
    for (qint32 i = 0; i < read.Count(); ++i) {
        const TQV_Report* r = read.GetReport(i);
        last = event.ReportList()->AddReportInternal(r->EGUID(), r->TemplateName(), r->Description());
        last->FReportData->Assign(r->FReportData.get());
    }
    return last;
}

bool ReadDataSetXML(const QByteArray& xmltext, QLatin1StringView rootname,
                    TGenericDataSet& record, QString& errormsg) {
    errormsg.clear();
    TGenericDataSet read;
    bool found = false;
    QXmlStreamReader reader(xmltext);
    while (!reader.atEnd() && !reader.hasError())
        if (reader.readNext() == QXmlStreamReader::StartElement && !found &&
            IsName(reader, rootname)) {
            found = true;
            read.ReadXMLFields(reader);
        }
    if (reader.hasError()) {
        errormsg = PositionMessage(QStringLiteral("Record XML"), reader, reader.errorString());
        return false;
    }
    for (const QString& name : read.GetFieldList())
        record.SetField(name, read.GetField(name));
    return true;
}

namespace {

// The least address space and data this process was seen to take when the budget was worked
// out, -1 before: about what a new run of the program takes when it opens an event.
std::atomic<qint64> gLeastSize{-1};
std::atomic<qint64> gLeastData{-1};

void NoteLeast(std::atomic<qint64>& least, qint64 now) {
    if (now < 0) return;
    qint64 seen = least.load();
    while ((seen < 0 || now < seen) && !least.compare_exchange_weak(seen, now)) {}
}

// The budget of a process that takes used.
qint64 BudgetUsing(const TOwnMemory& used) {
    constexpr qint64 GiB = 1024ll * 1024 * 1024;
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pagesize = ::sysconf(_SC_PAGESIZE);
    qint64 budget = pages <= 0 || pagesize <= 0
                        ? 2 * GiB
                        : std::min<qint64>(qint64(pages) * pagesize / 2, 6 * GiB);
    // A limit on the process (ulimit -v, ulimit -d) ends the program with an allocation failure
    // long before the computer's memory runs out.
    for (const qint64 room : {RoomUnderLimit(RLIMIT_AS, used.Size), RoomUnderLimit(RLIMIT_DATA, used.Data)})
        if (room >= 0) budget = std::min(budget, room);
    return budget;
}

// What a run holds of an event document beyond its bytes while it checks it: the allocation's
// header and pages, or the top of the heap that grew for it.
constexpr qint64 EventDocumentHeldSlack = 128 * 1024;

// The sizes of a process that takes used and holds an event document of size bytes besides, read
// whole, as a run holds it while it decides whether it reads it.
TOwnMemory HoldingDocument(TOwnMemory used, qint64 size) {
    for (qint64* field : {&used.Size, &used.Data}) *field = std::max<qint64>(*field, 0) + size + EventDocumentHeldSlack;
    return used;
}

// The least sizes this process was seen to take: about what a new run takes when it opens an
// event.
TOwnMemory LeastSeen() {
    TOwnMemory least;
    least.Size = gLeastSize.load();
    least.Data = gLeastData.load();
    return least;
}

// Opening decides by this with the document held, and a save by it for a new run holding what
// it writes: the two cannot differ.
bool DocumentFitsBudget(qint64 size, qint64 budget) {
    return size <= budget / EventMemoryPerFileByte;
}

// The run takes what this one was seen to take at least, and holds the document.
qint64 NewRunBudget(qint64 size) {
    return BudgetUsing(HoldingDocument(LeastSeen(), size));
}

} // namespace

qint64 EventMemoryBudget() {
    const TOwnMemory used = OwnMemory();
    NoteLeast(gLeastSize, used.Size);
    NoteLeast(gLeastData, used.Data);
    return BudgetUsing(used);
}

void NoteEventMemoryBaseline() {
    const TOwnMemory used = OwnMemory();
    gLeastSize = used.Size;
    gLeastData = used.Data;
}

qint64 MaxEventFileSize() {
    return EventMemoryBudget() / EventMemoryPerFileByte;
}

qint64 MaxEventFileSizeOfANewRun() {
    // What this process takes now counts among what it was seen to take.
    EventMemoryBudget();
    // The largest size the new run's decision lets in; the larger a document, the less room it
    // leaves, so the sizes it lets in end at one size, found by halving. None reaches the budget
    // of a run holding no document.
    qint64 low = 0;
    qint64 high = BudgetUsing(LeastSeen()) / EventMemoryPerFileByte;
    while (low < high) {
        const qint64 size = low + (high - low + 1) / 2;
        if (DocumentFitsBudget(size, NewRunBudget(size)))
            low = size;
        else
            high = size - 1;
    }
    return low;
}

QString EventTooLargeMessage(const QString& sourcename, qint64 size, qint64 budget) {
    return FormatText(LocalizeString(QStringLiteral("PROMPT_TEXTS"), QStringLiteral("EVENT_TOO_LARGE"),
                                     QStringLiteral("%s holds %s MB: reading it would take about %s MB of memory, "
                                                    "more than the %s MB an event may take on this computer")),
                      QVariantList{sourcename} + TooLargeFigures(size, budget));
}

QString EventExhaustedMessage(const QString& sourcename, qint64 budget) {
    return QStringLiteral("%1: reading it took more than the %2 MB an event may take on this "
                          "computer; it was not opened")
        .arg(sourcename)
        .arg(budget / (1024 * 1024));
}

std::unique_ptr<TQV_Event> LoadEventXMLFile(const QString& filename, QString& errormsg) {
    const QFileInfo info(filename);
    if (const qint64 budget = EventMemoryBudget(); info.isFile() && !DocumentFitsBudget(info.size(), budget)) {
        errormsg = EventTooLargeMessage(filename, info.size(), budget);
        return nullptr;
    }
    QByteArray data;
    try {
        if (!ReadExistingRegularFile(filename, MaxEventFileSize(), data, errormsg)) return nullptr;
    } catch (const std::bad_alloc&) {
        errormsg = QStringLiteral("%1: there is not enough memory to read the event").arg(filename);
        return nullptr;
    }
    return ParseEventXML(data, filename, errormsg);
}

} // namespace qv
