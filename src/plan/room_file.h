#pragma once

// The room file (".qvr"): a room group written as XML, for the exchange of rooms between
// events. Writing goes through a temporary file that replaces the room file only once it is
// complete; the previous content is then kept beside it as ".qvr.bak". Reading is done by the
// event data's room reader (eventdata/event_xml_rooms.h).

#include <QString>

#include <functional>

class QIODevice;

namespace qv {

class TQV_Group;

// Writes a room file's content to a device; raises EInOutError when the device fails.
using TRoomFileWriter = std::function<void(const TQV_Group& group, QIODevice& file)>;

// The backup name of a room file: its extension replaced by ".qvr.bak" (hall.qvr gives
// hall.qvr.bak; a name without extension gets ".qvr.bak" appended).
QString RoomBackupFileName(const QString& filename);

// Writes the room file through writer (the room's WriteRoomXML when empty), which writes into
// memory; the whole content then goes to the file in one checked write. The old file, when
// there is one, becomes the backup only after the new content is complete and in place; on any
// failure the room file and its backup stay as they were, and errormsg tells why.
bool WriteRoomFile(const TQV_Group& group, const QString& filename, QString& errormsg,
                   const TRoomFileWriter& writer = {});

} // namespace qv
