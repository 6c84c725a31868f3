/*
 * Converts between a list of strings and a single line of delimited text. The reader walks the
 * text once with one index: each pass takes one item, quoted or bare, then steps over blanks and
 * at most one delimiter to the start of the next. The writer decides item by item whether quotes
 * are needed, using the same blank test as the reader, so the two must change together.
 */
#include "foundation/comma_text.h"

namespace qv {

namespace {

constexpr QChar kQuote = u'"';

bool IsBlank(QChar c) {
    return c.unicode() <= u' ';
}

} // namespace

QStringList DelimitedTextToList(const QString& text, QChar delimiter) {
    QStringList result;
    // A NUL character ends the text, as it ends a character buffer.
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    const QStringView t = QStringView(text).left(nul < 0 ? text.size() : nul);
    const qsizetype n = t.size();
    qsizetype p = 0;
    while (p < n && IsBlank(t[p]))
        ++p;
    while (p < n) {
        QString item;
        if (t[p] == kQuote) {
            ++p;
            while (p < n) {
                if (t[p] == kQuote) {
                    if (p + 1 < n && t[p + 1] == kQuote) {
                        item += kQuote;
                        p += 2;
                        continue;
                    }
                    ++p; // closing quote
                    break;
                }
                item += t[p++];
            }
        } else {
            // A delimiter standing here ends the bare item at once, which gives an empty item:
            // "a,,b" is read as a, nothing, b. The step after the item then consumes that
            // delimiter, so the loop still moves on.
            const qsizetype start = p;
            while (p < n && !IsBlank(t[p]) && t[p] != delimiter)
                ++p;
            item = t.mid(start, p - start).toString();
        }
        result.append(item);
        while (p < n && IsBlank(t[p]))
            ++p;
        if (p < n && t[p] == delimiter) {
            if (p + 1 == n) result.append(QString());
            do {
                ++p;
            } while (p < n && IsBlank(t[p]));
        }
    }
    return result;
}

QString ListToDelimitedText(const QStringList& items, QChar delimiter) {
    // Without the quotes this list would be written as empty text, which reads back as no items.
    if (items.size() == 1 && items.front().isEmpty()) return QStringLiteral("\"\"");
    QString result;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QString& item = items[i];
        bool quote = false;
        for (QChar c : item) {
            if (IsBlank(c) || c == kQuote || c == delimiter) {
                quote = true;
                break;
            }
        }
        if (i > 0) result += delimiter;
        if (quote) {
            QString doubled = item;
            doubled.replace(kQuote, QStringLiteral("\"\""));
            result += kQuote + doubled + kQuote;
        } else {
            result += item;
        }
    }
    return result;
}

} // namespace qv
