#pragma once

// The room part of the event file reader: a "room" element with its help lines, its plan (the
// "group" element) and its print areas, and the older room file whose root "quorvel-room" holds
// the plan's children directly. Room files (".qvr") are read through it.

#include "plan/plan_xml.h"

#include <QByteArray>
#include <QString>

#include <memory>

class QXmlStreamReader;

namespace qv {

class TQV_Group;

// Load keeps the GUIDs of the file; import gives every object a new GUID, so that a room
// imported twice gives two rooms.
enum TParserMode : quint8 { modeLoad, modeImport };

// Reads the first room of a room file (or an event's "room" element on its own) into a new room
// group without owner. The room is named by the "room" element's "description"; its plan takes
// the rectangle and texts of the "group" element; seats are renumbered from 0 and the size is
// fitted to the children. In load mode the plan keeps the GUID of the "room" element, or, when
// that has none (room files), the one of its "group" element. nullptr with a message naming the
// line when the text is malformed or holds no room; nothing half-read is returned.
std::unique_ptr<TQV_Group> ParseRoomXML(const QByteArray& xmltext, TParserMode mode,
                                        QString& errormsg);

// The content of a "room" element, the reader standing on its start tag and left on its end
// tag: as ParseRoomXML reads it. nullptr with a message naming the line on a malformed text.
// overlay: element handlers of the caller for the plan's content (see ReadPlanObjects).
std::unique_ptr<TQV_Group> ReadRoomElement(QXmlStreamReader& reader, QString& errormsg,
                                           const TPlanElementOverlay* overlay = nullptr);

// The plan objects of a room's plan text (the server's form of a room: its "group" element, or
// its children under any root) into group, whose own rectangle and texts stay. False with a
// message naming the line on a malformed text; group is then as it was.
bool ParseMemoryIntoGroup(TQV_Group& group, const QByteArray& xmltext, QString& errormsg);
// The same into a new empty group without owner, its seats renumbered from 0 and its size
// fitted to its objects; the group has the key guid (a new one when null). nullptr with a
// message on a malformed text.
std::unique_ptr<TQV_Group> ParseRoomGroupXML(const QByteArray& xmltext, QString& errormsg,
                                             const QUuid& guid = QUuid());

// Reads a room file (see ParseRoomXML); nullptr with a message when it cannot be read.
std::unique_ptr<TQV_Group> ReadRoomFile(const QString& filename, TParserMode mode,
                                        QString& errormsg);

// Largest room file that is read (bytes).
inline constexpr qint64 MaxRoomFileSize = 256ll * 1024 * 1024;

} // namespace qv
