// Event databases (".qvex"): opened as the program opens them, every row read, the event text
// parsed, and a save written.

#include "eventdata/event.h"
#include "eventdata/event_database_file.h"
#include "eventdata/event_xml_file.h"
#include "fuzz_plan_readers.h"
#include "fuzz_support.h"

using namespace qv;

namespace {
// Every row SQLite can hold is read (it holds none of 2 GB or more).
constexpr qint64 kAnyRow = 0x7FFFFFFF;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::RegisterPlanReaders();
    const QString path = fuzz::ScratchFile(fuzz::Bytes(data, size), QStringLiteral(".qvex"));
    QFile::remove(path + QStringLiteral("-journal"));
    try {
        TDBEventFile db;
        db.SetQVEventFileName(path);
        QByteArray event;
        db.ReadEventData(event, kAnyRow);
        QByteArray cards;
        db.ReadCardData(cards, kAnyRow);
        QString user, host, time, pid;
        db.GetFileLock(user, host, time, pid);
        if (db.FileExists(QStringLiteral("binfiles"), QStringLiteral("logo.png"))) {
            QByteArray image;
            db.ReadBinaryData(image, QStringLiteral("logo.png"), kAnyRow);
        }
        QString error;
        std::unique_ptr<TQV_Event> read = ParseEventXML(event, path, error);
        if (read) db.UpdateEventData(EventToXML(*read));
    } catch (const EQVError&) {
    }
    return 0;
}
