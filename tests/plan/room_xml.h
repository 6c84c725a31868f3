#pragma once

// The room file text a room writes, shared by the tests of rooms and plan elements.

#include "plan/room_group.h"

#include <QBuffer>

namespace qv::test {

inline QByteArray RoomXML(const TQV_Group& room) {
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    room.WriteRoomXML(buf);
    return buf.data();
}

} // namespace qv::test
