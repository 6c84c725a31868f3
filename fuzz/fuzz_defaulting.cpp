// Defaulting rules: read, run on a record, and their attribute expressions evaluated.

#include "eventdata/defaulter.h"
#include "eventdata/generic_data_set.h"
#include "fuzz_support.h"

using namespace qv;

// The input serves twice: as the rule text and, once the defaulter has been destroyed, as an
// expression evaluated on the record that the three passes have worked on.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = fuzz::Bytes(data, size);
    TGenericDataSet record;
    // Seeded before the rules run, so that names such as LIST can meet a filled field.
    record.SetField(QStringLiteral("A"), QStringLiteral("1"));
    record.SetField(QStringLiteral("LIST"), QStringLiteral("a,b,c"));
    record.SetField(QStringLiteral("COUNTRY"), QStringLiteral("DE"));
    {
        TQV_Defaulter defaulter(bytes, QStringLiteral("fuzz"));
        defaulter.DefaultGuestData(&record, QStringLiteral("NEW_GUEST"));
        defaulter.DefaultGroupData(&record, QStringLiteral("EDIT_GROUP"));
        defaulter.DefaultEventData(&record);
    }
    record.Evaluate(QString::fromUtf8(bytes));
    return 0;
}
