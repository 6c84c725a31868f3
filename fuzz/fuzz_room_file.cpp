// Room files (and the plan elements inside them), read for loading and for import.

#include "eventdata/event_xml_rooms.h"
#include "fuzz_plan_readers.h"
#include "fuzz_support.h"

#include <QBuffer>
#include "plan/room_group.h"

using namespace qv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::RegisterPlanReaders();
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
