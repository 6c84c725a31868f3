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
#include "foundation/text_helpers.h"
#include "plan/guest.h"
#include "plan/guest_group.h"
#include "plan/help_lines.h"
#include "plan/plan_xml.h"
#include "plan/room_group.h"

#include <QBuffer>
#include <QXmlStreamReader>

namespace qv {

namespace {

void WriteEventBytes(QIODevice& file, const QByteArray& bytes) {
    if (file.write(bytes) != bytes.size())
        throw EInOutError(QStringLiteral("Cannot write the event: %1").arg(file.errorString()));
}

// The section writers end their lines in line feeds; the file ends every line in CR LF.
QByteArray WithCRLF(const QByteArray& text) {
    QByteArray out;
    out.reserve(text.size() + text.count('\n') + 16);
    char prev = 0;
    for (const char c : text) {
        if (c == '\n' && prev != '\r') out.append('\r');
        out.append(c);
        prev = c;
    }
    return out;
}

void WriteRoomSection(QIODevice& file, const TRoomList* rooms) {
    WriteEventBytes(file, "<rooms>\n");
    for (qint32 i = 0; rooms != nullptr && i < rooms->Count(); ++i) {
        const TRoom* room = rooms->GetRoom(i);
        const TQV_Group* plan = room->group();
        WriteEventBytes(file, "<room guid=\"" + GUIDToFieldText(room->GetEGUID()).toLatin1() +
                                  "\" description=\"" + XMLEscapeUTF8(room->GetName()) + "\">\n");
        if (plan != nullptr) {
            if (plan->HelpLines() != nullptr && plan->HelpLines()->Count() > 0)
                plan->HelpLines()->WriteRoomXML(file);
            plan->WriteXML(file);
            if (plan->PrintAreas() != nullptr && plan->PrintAreas()->Count() > 0)
                plan->PrintAreas()->WriteXML(file);
        }
        WriteEventBytes(file, "</room>\n");
    }
    WriteEventBytes(file, "</rooms>\n");
}

bool IsName(const QXmlStreamReader& reader, QLatin1StringView name) {
    return reader.name().compare(name, Qt::CaseInsensitive) == 0;
}

qint32 FormatFromVersion(const QString& version) {
    if (version == QLatin1String("1.0")) return 1;
    if (version == QLatin1String("2.0")) return 2;
    if (version == QLatin1String("3.0")) return 3;
    return 0;
}

// Reads one event document into a new event. Problems that are not XML errors are raised as
// EQVError and reported with the reader's position by the caller.
class TEventXMLReader {
public:
    TEventXMLReader(QXmlStreamReader& reader, TQV_Event& event)
        : FReader(reader), FEvent(event) {}

    void ReadDocument() {
        if (!FReader.readNextStartElement()) return;
        if (!IsName(FReader, QLatin1StringView("quorvel-event")))
            throw EConvertError(QStringLiteral("the document is no event (root \"%1\")")
                                    .arg(FReader.name().toString()));
        const QXmlStreamAttributes attribs = FReader.attributes();
        FFormat = FormatFromVersion(XmlAttribute(attribs, QLatin1StringView("version")));
        const QString guid = XmlAttribute(attribs, QLatin1StringView("guid"));
        if (!guid.isEmpty()) FEvent.SetEGUID(FieldTextToGUID(guid));
        while (FReader.readNextStartElement())
            ReadSection();
    }

    qint32 Format() const { return FFormat; }
    const TRoleFileContent& RoleContent() const { return FRoles; }

private:
    void ReadSection() {
        if (IsName(FReader, QLatin1StringView("image-config")))
            ReadImageConfigSection(FReader, FRoles);
        else if (IsName(FReader, QLatin1StringView("role-config")))
            ReadRoleConfigSection(FReader, FRoles);
        else if (IsName(FReader, QLatin1StringView("event-data")))
            FEvent.ReadXMLFields(FReader);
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
                FEvent.RoomSeating()->ReadSeatLinkXML(FReader.attributes());
                FReader.skipCurrentElement();
            });
        else if (IsName(FReader, QLatin1StringView("tickets")) && FFormat >= 3) {
            FEvent.Ticketing()->ReadTicketsXML(FReader.attributes());
            ReadChildren(QLatin1StringView("ticket"), [this] {
                FEvent.Ticketing()->ReadTicketXML(FReader.attributes());
                FReader.skipCurrentElement();
            });
        } else
            FReader.skipCurrentElement();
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

    void ReadGroup() {
        std::unique_ptr<TQV_GuestGroup> group =
            TQV_GuestGroup::CreateFromXML(&FEvent, FReader.attributes());
        ReadChildren(QLatin1StringView("guestgroup-data"),
                     [&] { group->GetEDataset()->ReadXMLFields(FReader); });
        if (FReader.hasError()) return;
        group->Consolidate();
        FEvent.GroupList()->AddGroup(std::move(group));
    }

    void ReadGuest() {
        std::unique_ptr<TQV_Guest> guest = TQV_Guest::CreateFromXML(&FEvent, FReader.attributes());
        ReadChildren(QLatin1StringView("guest-data"),
                     [&] { guest->GetEDataset()->ReadXMLFields(FReader); });
        if (FReader.hasError()) return;
        guest->Consolidate();
        FEvent.GuestList()->AddGuest(std::move(guest));
    }

    void ReadRoom() {
        QString problem;
        std::unique_ptr<TQV_Group> plan = ReadRoomElement(FReader, problem);
        if (FReader.hasError()) return;
        if (!plan) throw EConvertError(problem);
        const QString name = plan->GetObjectName();
        FEvent.RoomList()->AddRoomWithPlan(std::move(plan), name);
    }

    QXmlStreamReader& FReader;
    TQV_Event& FEvent;
    TRoleFileContent FRoles;
    qint32 FFormat = 0;
};

QString PositionMessage(const QString& sourcename, const QXmlStreamReader& reader,
                        const QString& reason) {
    return QStringLiteral("%1, line %2, column %3: %4")
        .arg(sourcename)
        .arg(reader.lineNumber())
        .arg(reader.columnNumber())
        .arg(reason);
}

} // namespace

QByteArray EventToXML(const TQV_Event& event) {
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    WriteEventBytes(buf, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    const QByteArray guid = GUIDToFieldText(event.EEventID()).toLatin1();
    WriteEventBytes(buf, "<quorvel-event version=\"3.0\" guid=\"" + guid + "\" >\n");
    if (const TRoleConfig* roles = event.RoleConfig()) roles->WriteUserConfig(buf);
    WriteEventBytes(buf, "<event-data guid=\"" + guid + "\" >\n");
    event.writexmlFilter(buf, QString());
    WriteEventBytes(buf, "</event-data>\n");
    WriteEventBytes(buf, "<event-plan>\n</event-plan>\n");
    WriteEventBytes(buf, "<event-budget>\n</event-budget>\n");
    if (event.GroupList() != nullptr) event.GroupList()->writexml(buf);
    if (event.GuestList() != nullptr) event.GuestList()->writexml(buf);
    if (event.GuestRelationList() != nullptr) event.GuestRelationList()->WriteXML(buf);
    WriteRoomSection(buf, event.RoomList());
    if (event.RoomSeating() != nullptr) event.RoomSeating()->WriteXML(buf);
    if (event.Ticketing() != nullptr) event.Ticketing()->WriteXML(buf);
    WriteEventBytes(buf, "<reports>\n</reports>\n");
    WriteEventBytes(buf, "</quorvel-event>\n");
    return WithCRLF(buf.data());
}

bool SaveEventXMLFile(const TQV_Event& event, const QString& filename, QString& errormsg) {
    errormsg.clear();
    QByteArray content;
    try {
        content = EventToXML(event);
    } catch (const EQVError& e) {
        errormsg = QStringLiteral("Cannot write %1: %2").arg(filename, e.Message());
        return false;
    }
    return SaveFileChecked(filename, content, errormsg);
}

std::unique_ptr<TQV_Event> ParseEventXML(const QByteArray& xmltext, const QString& sourcename,
                                         QString& errormsg) {
    errormsg.clear();
    auto event = std::make_unique<TQV_Event>();
    QXmlStreamReader reader(xmltext);
    TEventXMLReader eventreader(reader, *event);
    try {
        eventreader.ReadDocument();
        // Anything after the root must still be well-formed.
        while (!reader.atEnd() && !reader.hasError())
            reader.readNext();
    } catch (const EQVError& e) {
        errormsg = PositionMessage(sourcename, reader, e.Message());
        return nullptr;
    }
    if (reader.hasError()) {
        errormsg = PositionMessage(sourcename, reader, reader.errorString());
        return nullptr;
    }
    if (TRoleConfig* roles = CurrentRoleConfig()) {
        roles->ApplyRoleFileContent(eventreader.RoleContent());
        roles->ResolveRoleConfig();
    }
    return event;
}

std::unique_ptr<TQV_Event> LoadEventXMLFile(const QString& filename, QString& errormsg) {
    QByteArray data;
    if (!ReadExistingRegularFile(filename, MaxEventFileSize, data, errormsg)) return nullptr;
    return ParseEventXML(data, filename, errormsg);
}

} // namespace qv
