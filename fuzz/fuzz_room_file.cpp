// Room files (and the plan elements inside them), read for loading and for import.

#include "eventdata/event_xml_rooms.h"
#include "fuzz_support.h"

#include <QBuffer>
#include "plan/dance_floor.h"
#include "plan/designer_objects.h"
#include "plan/object_group.h"
#include "plan/room_group.h"
#include "plan/seat.h"
#include "plan/table.h"
#include "plan/table_factory.h"

using namespace qv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool registered = [] {
        InitPlanObjectUnit();
        RegisterObjectGroupXML();
        RegisterRoomGroupXML();
        RegisterSeatXML();
        TQV_Table::RegisterXML();
        TQV_Dancefloor::RegisterXML();
        TQV_SegmentObject::RegisterXML();
        return true;
    }();
    Q_UNUSED(registered);
    const QByteArray xml = fuzz::Bytes(data, size);
    for (const TParserMode mode : {modeLoad, modeImport}) {
        QString error;
        std::unique_ptr<TQV_Group> room = ParseRoomXML(xml, mode, error);
        if (room) {
            // What was read must write again.
            QByteArray out;
            QBuffer buffer(&out);
            buffer.open(QIODevice::WriteOnly);
            room->WriteRoomXML(buffer);
        }
    }
    return 0;
}
