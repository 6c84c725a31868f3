// Event files (".qve") in every format, read as the program opens them; what was read must
// write again.

#include "eventdata/event.h"
#include "eventdata/event_xml_file.h"
#include "fuzz_support.h"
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
    QString error;
    std::unique_ptr<TQV_Event> event =
        ParseEventXML(fuzz::Bytes(data, size), QStringLiteral("fuzz.qve"), error);
    if (event) (void)EventToXML(*event);
    return 0;
}
