// Form definitions: read into a program, run against a frame that takes every element, and
// their value expressions evaluated.

#include "eventdata/form_program.h"
#include "fuzz_support.h"

using namespace qv;

namespace {

class TFuzzFormHandler : public IQVFormHandler {
public:
    void QVFormsStartElement(const QString&, const QStringList& attribs) override { n += attribs.size(); }
    void QVFormsEndElement(const QString&) override { ++n; }
    void QVFormsCharData(const QString& text) override { n += text.size(); }
    qsizetype n = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = fuzz::Bytes(data, size);
    auto program = TQV_Form::FromText(QString::fromUtf8(bytes));
    TFuzzFormHandler handler;
    program->Execute(&handler);
    program->Execute(&handler);
    EvaluateFormValue(QString::fromUtf8(bytes.left(200)));
    return 0;
}
