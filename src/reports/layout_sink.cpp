/*
 * Writes an element stream down as text lines, one for each call, in call order. Names go in bare,
 * while attribute values and text pass through Quote, whose escaping of line breaks keeps a value
 * on one line.
 */
#include "reports/layout_sink.h"

namespace qv {

// Each character is looked at once, so the backslashes added here are not escaped again: a"b comes
// out as "a\"b", and an empty value as two quotes.
QString TRecordingSink::Quote(const QString& value) {
    QString out;
    out.reserve(value.size() + 2);
    out += u'"';
    for (const QChar c : value) {
        switch (c.unicode()) {
        case u'\\': out += QLatin1String("\\\\"); break;
        case u'"': out += QLatin1String("\\\""); break;
        case u'\n': out += QLatin1String("\\n"); break;
        case u'\r': out += QLatin1String("\\r"); break;
        case u'\t': out += QLatin1String("\\t"); break;
        default: out += c;
        }
    }
    out += u'"';
    return out;
}

void TRecordingSink::StartElement(const QString& objtype) {
    FLines.append(QLatin1String("start ") + objtype);
}

void TRecordingSink::SetAttribute(const QString& attr, const QString& value) {
    FLines.append(attr + u' ' + Quote(value));
}

void TRecordingSink::PrintText(const QString& text) {
    FLines.append(QLatin1String("text ") + Quote(text));
}

void TRecordingSink::PrintXml(const QString& text) {
    FLines.append(QLatin1String("xml ") + Quote(text));
}

void TRecordingSink::EndElement(const QString& objtype) {
    FLines.append(QLatin1String("end ") + objtype);
}

QString TRecordingSink::Text() const {
    QString out;
    for (const QString& line : FLines) {
        out += line;
        out += u'\n';
    }
    return out;
}

} // namespace qv
