#include "foundation/text_helpers.h"

namespace qv {

bool EndsWithText(const QString& text, const QString& suffix) {
    return text.endsWith(suffix, Qt::CaseSensitive);
}

QString TrimAfterLastDigit(const QString& text) {
    for (qsizetype i = text.size() - 1; i >= 0; --i)
        if (text[i] >= u'0' && text[i] <= u'9') return text.left(i + 1);
    return text;
}

QString UnescapeNewlines(const QString& text) {
    QString t = text;
    return t.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
}

QByteArray XMLEscapeUTF8(const QString& text) {
    QString t = text;
    t.replace(u'&', QStringLiteral("&amp;"));
    t.replace(u'<', QStringLiteral("&lt;"));
    t.replace(u'>', QStringLiteral("&gt;"));
    t.replace(u'\'', QStringLiteral("&apos;"));
    t.replace(u'"', QStringLiteral("&quot;"));
    return t.toUtf8();
}

QString XMLEscapeWithBreaks(const QString& text) {
    return QString::fromUtf8(XMLEscapeUTF8(text)).replace(u'\n', QStringLiteral("<BR/>"));
}

} // namespace qv
