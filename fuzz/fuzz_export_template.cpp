// Export templates: parsed, run twice on a settings record, and the first bytes evaluated as
// a value.

#include "fuzz_support.h"

#include "eventdata/generic_data_set.h"
#include "exchange/text_export.h"
#include "reports/report_document.h"

using namespace qv;
using namespace qv::report;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = fuzz::Bytes(data, size);
    TGenericDataSet settings;
    settings.SetField(QStringLiteral("F"), QStringLiteral("a,b,\"c d\""));
    settings.SetField(QStringLiteral("EXP_COLUMNS"), QStringLiteral("SURNAME,CITY"));
    try {
        auto exporter = TQV_Export::FromText(DecodeTemplateText(bytes), QStringLiteral("fuzz.xml"));
        exporter->ExecuteExport(settings);
        exporter->ExecuteExport(settings);
        exporter->EvaluateValue(QString::fromUtf8(bytes.left(200)));
    } catch (const EQVError&) {
        // Refused templates are expected.
    }
    return 0;
}
