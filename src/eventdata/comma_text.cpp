/*
 * Converts between a list of strings and one comma-separated line in which quotes protect blanks,
 * commas and quotes. ListToCommaText quotes the characters at which CommaTextToList would end a
 * plain item.
 */
#include "eventdata/comma_text.h"

namespace qv {

namespace {

constexpr QChar kQuote = u'"';
constexpr QChar kDelimiter = u',';

bool IsBlank(QChar c) {
    return c.unicode() >= 1 && c.unicode() <= u' ';
}

} // namespace

// Blanks separate items just as commas do, and a doubled quote inside quotes stands for one: a, "b
// ""c""" d gives a, b "c" and d. An empty text gives an empty list, and a missing closing quote
// lets the item run to the end.
QStringList CommaTextToList(const QString& text) {
    QStringList result;
    const qsizetype n = text.size();
    qsizetype p = 0;
    while (p < n && IsBlank(text[p]))
        ++p;
    while (p < n) {
        QString item;
        if (text[p] == kQuote) {
            ++p;
            while (p < n) {
                if (text[p] == kQuote) {
                    if (p + 1 < n && text[p + 1] == kQuote) {
                        item += kQuote;
                        p += 2;
                        continue;
                    }
                    ++p; // closing quote
                    break;
                }
                item += text[p++];
            }
        } else {
            const qsizetype start = p;
            while (p < n && text[p].unicode() > u' ' && text[p] != kDelimiter)
                ++p;
            item = text.mid(start, p - start);
        }
        result.append(item);
        while (p < n && IsBlank(text[p]))
            ++p;
        if (p < n && text[p] == kDelimiter) {
            // After a final comma the loop ends before it can read another item, so the empty one
            // is added here: "a," gives a and an empty string.
            if (p + 1 == n) result.append(QString());
            do {
                ++p;
            } while (p < n && IsBlank(text[p]));
        }
    }
    return result;
}

QString ListToCommaText(const QStringList& items) {
    // Without the quotes, a single empty item would read back as an empty list. Two empty items
    // need none, as "," already yields both.
    if (items.size() == 1 && items.front().isEmpty()) return QStringLiteral("\"\"");
    QString result;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QString& item = items[i];
        bool quote = false;
        for (QChar c : item) {
            if (c.unicode() <= u' ' || c == kQuote || c == kDelimiter) {
                quote = true;
                break;
            }
        }
        if (i > 0) result += kDelimiter;
        if (quote) {
            QString doubled = item;
            // An item 5" disk becomes "5"" disk" in the line.
            doubled.replace(kQuote, QStringLiteral("\"\""));
            result += kQuote + doubled + kQuote;
        } else {
            result += item;
        }
    }
    return result;
}

} // namespace qv
