// Plan objects pasted from the clipboard (any program may put bytes under the format) and
// object files (".qvo") read into a room.

#include "fuzz_support.h"

#include "eventdata/event_xml_paste.h"
#include "plan/room_clipboard.h"
#include "plan/room_group.h"
#include "plan/table_factory.h"

#include <QMimeData>

using namespace qv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        fuzz::Init();
        InitPlanObjectUnit();
        return true;
    }();
    Q_UNUSED(ready);
    const QByteArray bytes = fuzz::Bytes(data, size);
    // As the clipboard block (UTF-16) and as an object file (UTF-8).
    QMimeData mime;
    mime.setData(QString(RoomObjectMimeType), bytes);
    for (const QByteArray& text : {RoomObjectsText(&mime).toUtf8(), bytes}) {
        TQV_Group room(nullptr, {0, 0, 600, 600});
        QString error;
        if (!ParseIntoGroup(room, text, error)) continue;
        // What was pasted must copy again.
        TQV_OBjectList pasted;
        for (qint32 i = 0; i < room.GetChildCount(); ++i)
            pasted.append(room.GetChild(i));
        (void)RoomObjectsClipboardText(pasted);
    }
    return 0;
}
