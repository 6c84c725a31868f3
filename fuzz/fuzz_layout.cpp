// Report streams in their recorded form (start X / name "value" / text "…" / xml "…" / end X),
// laid out into a page description that the page reader must accept. Nothing may crash, hang
// or grow without bound.

#include "fuzz_support.h"

#include "reports/layout/layout_engine.h"
#include "reports/tmf/tmf_view.h"

using namespace qv;

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\n";
}

namespace {

QString Unquote(const QString& q) {
    QString out;
    const QString s = q.size() >= 2 ? q.mid(1, q.size() - 2) : q;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == u'\\' && i + 1 < s.size()) {
            const QChar c = s[++i];
            out += c == u'n' ? QChar(u'\n') : c == u't' ? QChar(u'\t') : c;
        } else {
            out += s[i];
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 200000)
        return 0;
    const QString text = QString::fromUtf8(fuzz::Bytes(data, size));
    TLayoutEngine engine;
    for (const QString& line : text.split(u'\n')) {
        const qsizetype sp = line.indexOf(u' ');
        if (sp < 0)
            continue;
        const QString head = line.left(sp);
        const QString rest = line.mid(sp + 1);
        if (head == u"start")
            engine.StartElement(rest);
        else if (head == u"end")
            engine.EndElement(rest);
        else if (head == u"text")
            engine.PrintText(Unquote(rest));
        else if (head == u"xml")
            engine.PrintXml(Unquote(rest));
        else
            engine.SetAttribute(head, Unquote(rest));
    }
    const QStringList tmf = engine.Execute();
    TTmfView view;
    const QString error = view.SetTmfData(tmf);
    if (!error.isEmpty())
        abort(); // the engine wrote a description its own reader refuses
    return 0;
}
