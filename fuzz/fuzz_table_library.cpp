// Table library files ("objects.xml" and the user's library): read as the program reads them,
// as shipped and as user objects.

#include "fuzz_plan_readers.h"
#include "fuzz_support.h"
#include "plan/table_library.h"

using namespace qv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::RegisterPlanReaders();
    const QString path = fuzz::ScratchFile(fuzz::Bytes(data, size), QStringLiteral(".objects.xml"));
    for (const bool user : {false, true}) {
        TTableLibrary library;
        QString error;
        library.ReadTablesXML(path, user, error);
        for (qint32 i = 0; i < library.Count(); ++i) (void)library.EntryName(i);
    }
    return 0;
}
