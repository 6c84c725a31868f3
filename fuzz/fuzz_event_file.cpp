// Event files (".qve") in every format, read as the program opens them; what was read must
// write again.

#include "eventdata/event.h"
#include "eventdata/event_xml_file.h"
#include "fuzz_plan_readers.h"
#include "fuzz_support.h"
#include "plan/room_group.h"

using namespace qv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::RegisterPlanReaders();
    QString error;
    std::unique_ptr<TQV_Event> event =
        ParseEventXML(fuzz::Bytes(data, size), QStringLiteral("fuzz.qve"), error);
    if (event) (void)EventToXML(*event);
    return 0;
}
