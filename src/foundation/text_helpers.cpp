/*
 * Collects text helpers: small string edits, XML escaping and the decoding of bytes in an unknown
 * encoding. All the escaping functions run through one routine that appends UTF-8 to a byte array,
 * and the variants returning QString convert that result back. Its attribute switch decides only
 * how tabs and line feeds are treated.
 */
#include "foundation/text_helpers.h"

#include <QStringDecoder>

namespace qv {

bool EndsWithText(const QString& text, const QString& suffix) {
    return text.endsWith(suffix, Qt::CaseSensitive);
}

// Only the digits 0 to 9 count: "12.5 mm" becomes "12.5", and a text without digits comes back
// whole.
QString TrimAfterLastDigit(const QString& text) {
    for (qsizetype i = text.size() - 1; i >= 0; --i)
        if (text[i] >= u'0' && text[i] <= u'9') return text.left(i + 1);
    return text;
}

QString UnescapeNewlines(const QString& text) {
    QString t = text;
    return t.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
}

namespace {

// Whether XML 1.0 cannot carry the UTF-16 unit as it stands: a control character other than tab,
// line feed and carriage return, U+FFFE, U+FFFF, or a surrogate half (carried only in a pair).
bool IsNoXMLUnit(char16_t u) {
    if (u < 0x20) return u != u'\t' && u != u'\n' && u != u'\r';
    return (u >= 0xD800 && u <= 0xDFFF) || u >= 0xFFFE;
}

// Unchanged characters are gathered into runs and converted together; start is the first unit not
// yet dealt with. For "a<b" the run "a" is written, then the entity, start becomes 2, and "b"
// follows at the end.
void AppendXML(QByteArray& out, QStringView text, bool attribute) {
    qsizetype start = 0;
    const auto flush = [&](qsizetype end) {
        if (end > start) out += text.mid(start, end - start).toUtf8();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        const char* entity = nullptr;
        switch (u) {
        case u'&': entity = "&amp;"; break;
        case u'<': entity = "&lt;"; break;
        case u'>': entity = "&gt;"; break;
        case u'\'': entity = "&apos;"; break;
        case u'"': entity = "&quot;"; break;
        // A parser turns a raw carriage return into a line feed, so it is written as a reference
        // in both modes.
        case u'\r': entity = "&#13;"; break;
        case u'\n':
            // Continuing the loop leaves the character in the current run. In attributes a parser
            // would turn a raw line feed or tab into a blank, hence the references.
            if (!attribute) continue;
            entity = "&#10;";
            break;
        case u'\t':
            if (!attribute) continue;
            entity = "&#9;";
            break;
        default:
            if (!IsNoXMLUnit(u)) continue;
            // A surrogate pair stands for a character beyond U+FFFF, which XML carries.
            if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                // Skipping both halves together keeps the pair within one run, so the conversion
                // to UTF-8 never splits it.
                ++i;
                continue;
            }
            break;
        }
        // With no entity set, the unit is one that XML cannot carry: the run before it is written
        // and the unit itself is dropped.
        flush(i);
        if (entity) out += entity;
        start = i + 1;
    }
    // Still 0 means nothing was replaced or dropped, so the whole text is one run.
    if (start == 0)
        out += text.toUtf8();
    else
        flush(text.size());
}

QByteArray EscapedXML(QStringView text, bool attribute) {
    QByteArray out;
    out.reserve(text.size() + 16);
    AppendXML(out, text, attribute);
    return out;
}

} // namespace

void AppendXMLEscapedUTF8(QByteArray& out, QStringView text) {
    AppendXML(out, text, false);
}

QByteArray XMLEscapeUTF8(const QString& text) {
    return EscapedXML(text, false);
}

QString XMLEscapeText(QStringView text) {
    return QString::fromUtf8(EscapedXML(text, false));
}

void AppendXMLAttributeUTF8(QByteArray& out, QStringView text) {
    AppendXML(out, text, true);
}

QByteArray XMLAttributeUTF8(const QString& text) {
    return EscapedXML(text, true);
}

QString XMLAttributeText(QStringView text) {
    return QString::fromUtf8(EscapedXML(text, true));
}

QString XMLEscapeWithBreaks(const QString& text) {
    // Escaping comes first, or the inserted tags would be escaped too. It leaves line feeds raw,
    // so they can still be found here.
    return XMLEscapeText(text).replace(u'\n', QStringLiteral("<BR/>"));
}

QString DecodeWindows1252(const QByteArray& bytes) {
    // 0x80..0x9F; 0 marks the unassigned bytes, which keep their own value.
    static constexpr char16_t kHigh[32] = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        // Byte 0x80 becomes U+20AC from the table, while the unassigned 0x81 and bytes outside the
        // range keep their value.
        const char16_t mapped = (b >= 0x80 && b < 0xA0) ? kHigh[b - 0x80] : 0;
        *out++ = QChar(mapped != 0 ? mapped : char16_t(b));
    }
    return text;
}

// Tries the strictest evidence first: a byte order mark decides the encoding, otherwise valid
// UTF-8 is accepted, and anything else is read as Windows-1252, which has a result for every byte.
QString DecodeUnknownText(const QByteArray& bytes) {
    if (const auto bom = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decoder(*bom);
        QString text = decoder.decode(bytes);
        if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
        return text;
    }
    // Stateless makes a sequence cut off at the end count as an error instead of being held for a
    // further call.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(bytes);
    return utf8.hasError() ? DecodeWindows1252(bytes) : text;
}

} // namespace qv
