/*
 * Turns room documents into plan groups, from text or from a file. ReadRoomFile loads the bytes
 * and hands them to ParseRoomXML, which looks for the first room element and passes its reader,
 * standing on that start tag, to the function for the newer or the older layout. ParseRoomGroupXML
 * takes bare plan text instead and goes through ParseMemoryIntoGroup. A refused document gives
 * nullptr or false with the reason in errormsg.
 */
#include "eventdata/event_xml_rooms.h"

#include "foundation/checked_file.h"
#include "foundation/errors.h"
#include "plan/plan_xml.h"
#include "plan/room_group.h"
#include "plan/unknown_element.h"

#include <QXmlStreamReader>

#include <optional>

#include <vector>

namespace qv {

namespace {

// The text goes in last, so a percent sign and digit inside it are not taken for a placeholder.
QString LineMessage(const QXmlStreamReader& reader, const QString& what) {
    return QStringLiteral("Room XML, line %1: %2").arg(reader.lineNumber()).arg(what);
}

bool IsElement(const QXmlStreamReader& reader, QLatin1StringView name) {
    return reader.name().compare(name, Qt::CaseInsensitive) == 0;
}

void FinishRoom(TQV_Group& group) {
    qint32 sc = 0;
    group.RenumSeats(sc);
    group.AdjustSize();
}

} // namespace

// The reader must stand on the room's start tag. Help lines, print areas and foreign elements may
// come before the plan, so they are gathered first and added once the group exists.
std::unique_ptr<TQV_Group> ReadRoomElement(QXmlStreamReader& reader, QString& errormsg,
                                           const TPlanElementOverlay* overlay) {
    const QXmlStreamAttributes roomattribs = reader.attributes();
    const QString roomname = XmlAttribute(roomattribs, QLatin1StringView("description"));
    const bool roomHasGuid = !XmlAttribute(roomattribs, QLatin1StringView("guid")).isEmpty();
    std::vector<QXmlStreamAttributes> helplines, printareas;
    QList<QByteArray> extras;
    std::unique_ptr<TQV_Group> group;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        // Each branch below consumes its child through the end tag, so an end tag met here is the
        // room's own. A branch that stopped early would end the room too soon.
        if (token == QXmlStreamReader::EndElement) break; // the room ends
        if (token != QXmlStreamReader::StartElement) continue;
        if (IsElement(reader, QLatin1StringView("help-line"))) {
            helplines.push_back(reader.attributes());
            reader.skipCurrentElement();
        } else if (IsElement(reader, QLatin1StringView("printarea"))) {
            printareas.push_back(reader.attributes());
            reader.skipCurrentElement();
        } else if (IsElement(reader, QLatin1StringView("group")) && !group) {
            // The plan keeps the rectangle and texts of its "group" element, so that a room
            // file read and written again says the same.
            const QXmlStreamAttributes attribs = reader.attributes();
            // The room's guid attribute is preferred: room A holding group B takes A, and B counts
            // only when the room carries none.
            group = std::make_unique<TQV_Group>(
                TQV_Object::ReadGuidfromAttribs(roomHasGuid ? roomattribs : attribs), nullptr,
                TGPRect{});
            group->ReadXMLAttributes(attribs);
            if (!ReadPlanObjects(reader, *group, errormsg, overlay)) return nullptr;
        } else {
            // Anything else (a newer program's element, a second plan) is kept as it is.
            const std::unique_ptr<TQV_UnknownElement> element(
                TQV_UnknownElement::CreateFromXML(reader, nullptr, MaxPlanXmlDepth));
            extras.append(element->ElementXML());
        }
    }
    // Malformed or cut-off text also ends the loop, so this check comes before the empty plan is
    // made; otherwise a broken room could pass as an empty one.
    if (reader.hasError()) {
        errormsg = LineMessage(reader, reader.errorString());
        return nullptr;
    }
    if (!group)
        group = std::make_unique<TQV_Group>(TQV_Object::ReadGuidfromAttribs(roomattribs), nullptr,
                                            TGPRect{0, 0, 600, 600});
    // Set after ReadXMLAttributes, so the room's description has the last word over a name in the
    // group's attributes.
    group->SetObjectName(roomname);
    for (const QXmlStreamAttributes& a : helplines)
        group->AddHelpLineFromXML(a);
    for (const QXmlStreamAttributes& a : printareas)
        group->AddPrintAreaFromXML(a);
    for (const QByteArray& xml : extras)
        group->AddRoomExtraElement(xml);
    FinishRoom(*group);
    return group;
}

namespace {

// The older room file: the plan's children directly inside "quorvel-room".
std::unique_ptr<TQV_Group> ReadOldRoomElement(QXmlStreamReader& reader, QString& errormsg) {
    std::unique_ptr<TQV_Group> group(TQV_Group::CreateFromXML(nullptr, reader.attributes()));
    if (!ReadPlanObjects(reader, *group, errormsg)) return nullptr;
    FinishRoom(*group);
    return group;
}

} // namespace

std::unique_ptr<TQV_Group> ParseRoomXML(const QByteArray& xmltext, TParserMode mode,
                                        QString& errormsg) {
    errormsg.clear();
    // Import reads the same document the same way as load, only every GUID is new.
    std::optional<TQV_Object::TNewGuidsScope> newGuids;
    // The optional lives until the function returns, so the scope covers the whole read; one
    // declared inside the if would end at once.
    if (mode == modeImport) newGuids.emplace();
    QXmlStreamReader reader(xmltext);
    try {
        while (!reader.atEnd()) {
            if (reader.readNext() != QXmlStreamReader::StartElement) continue;
            if (IsElement(reader, QLatin1StringView("room"))) {
                // The first room decides the result; nothing after its end tag is read.
                std::unique_ptr<TQV_Group> group = ReadRoomElement(reader, errormsg);
                return group;
            }
            if (IsElement(reader, QLatin1StringView("quorvel-room")))
                return ReadOldRoomElement(reader, errormsg);
        }
    } catch (const EQVError& e) {
        errormsg = LineMessage(reader, e.Message());
        return nullptr;
    }
    errormsg = reader.hasError() ? LineMessage(reader, reader.errorString())
                                 : QStringLiteral("Room XML holds no room");
    return nullptr;
}

// Seat numbers and size are left to the caller, as ParseRoomGroupXML shows.
bool ParseMemoryIntoGroup(TQV_Group& group, const QByteArray& xmltext, QString& errormsg) {
    errormsg.clear();
    // A "group" element is the plan itself: its children go straight into group.
    TPlanElementOverlay overlay;
    overlay.insert(QStringLiteral("group"),
                   TPlanElementHandler{[](TQV_Object* current, const QXmlStreamAttributes&) {
                                           return current;
                                       },
                                       nullptr});
    QXmlStreamReader reader(xmltext);
    return ReadPlanObjects(reader, group, errormsg, &overlay);
}

// A null guid is replaced by a fresh one. The 600 by 600 rectangle is only a start, since
// FinishRoom adjusts the size once the children are in.
std::unique_ptr<TQV_Group> ParseRoomGroupXML(const QByteArray& xmltext, QString& errormsg,
                                             const QUuid& guid) {
    auto group = std::make_unique<TQV_Group>(guid.isNull() ? QUuid::createUuid() : guid, nullptr,
                                             TGPRect{0, 0, 600, 600});
    if (!ParseMemoryIntoGroup(*group, xmltext, errormsg)) return nullptr;
    FinishRoom(*group);
    return group;
}

std::unique_ptr<TQV_Group> ReadRoomFile(const QString& filename, TParserMode mode,
                                        QString& errormsg) {
    QByteArray data;
    if (!ReadExistingRegularFile(filename, MaxRoomFileSize, data, errormsg)) return nullptr;
    std::unique_ptr<TQV_Group> group = ParseRoomXML(data, mode, errormsg);
    if (!group) errormsg = QStringLiteral("%1: %2").arg(filename, errormsg);
    return group;
}

} // namespace qv
