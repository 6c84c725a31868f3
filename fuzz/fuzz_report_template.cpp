// Report templates: parsed, run twice into a recording sink, and the first bytes evaluated as
// a value. Includes name forms of the program folder (the source tree here).

#include "fuzz_support.h"

#include "reports/layout_sink.h"
#include "reports/report_document.h"
#include "reports/report_list.h"
#include "reports/report_values.h"

using namespace qv;
using namespace qv::report;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = fuzz::Bytes(data, size);
    TQV_Report report(QUuid(), QStringLiteral("fuzz.xml"), QStringLiteral("Fuzz"));
    report.FReportData->SetField(QStringLiteral("F"), QStringLiteral("a,b,\"c d\""));
    try {
        auto doc = TQV_Document::FromText(&report, DecodeTemplateText(bytes), QStringLiteral("fuzz.xml"));
        TRecordingSink sink;
        doc->Execute(sink);
        sink.Clear();
        doc->Execute(sink);
        EvaluateValue(doc.get(), QString::fromUtf8(bytes.left(200)));
    } catch (const EQVError&) {
        // Refused templates and failing includes are expected.
    }
    return 0;
}
