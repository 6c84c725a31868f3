#include "foundation/delimited.h"

namespace qv {

void SplitQuoted(const QString& line, QStringList& list, QChar quote, QChar separator) {
    list.clear();
    const qsizetype n = line.size();
    qsizetype pos = 0;
    while (pos < n) {
        QString field;
        if (line[pos] != quote) {
            const qsizetype sep = line.indexOf(separator, pos);
            if (sep < 0) {
                field = line.mid(pos);
                pos = n;
            } else {
                field = line.mid(pos, sep - pos);
                pos = sep + 1;
            }
        } else {
            ++pos; // the opening quote
            const qsizetype q = line.indexOf(quote, pos);
            if (q < 0) {
                field = line.mid(pos);
                pos = n;
            } else {
                field = line.mid(pos, q - pos);
                pos = q;
                while (pos < n) {
                    const QChar c = line[pos];
                    if (c != quote) {
                        field += c;
                        ++pos;
                    } else if (pos == n - 1) {
                        ++pos; // closing quote at the end of the line
                        break;
                    } else if (line[pos + 1] == separator) {
                        pos += 2; // closing quote and separator
                        break;
                    } else if (line[pos + 1] == quote) {
                        field += quote;
                        pos += 2;
                    } else {
                        field += c; // a stray quote counts as an ordinary character
                        ++pos;
                    }
                }
            }
        }
        list.append(field);
    }
    if (n > 0 && line[n - 1] == separator) list.append(QString());
}

QString JoinQuoted(const QStringList& list, QChar quote, QChar separator) {
    const QString doubled = QString(2, quote);
    QString line;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QString& s = list[i];
        QString field = s;
        field.replace(quote, doubled);
        if (s.contains(separator) || s.contains(quote)) field = quote + field + quote;
        if (i > 0) line += separator;
        line += field;
    }
    return line;
}

std::optional<QStringList> SplitPipeList(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    constexpr char16_t delimiter = u'|';
    constexpr char16_t quote = u'"';
    // A NUL character ends the text, as it ends a character buffer.
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    const QStringView t = QStringView(text).left(nul < 0 ? text.size() : nul);
    const qsizetype n = t.size();
    auto blank = [&](qsizetype i) { return i < n && t[i].unicode() <= u' '; };
    QStringList list;
    qsizetype p = 0;
    while (blank(p))
        ++p;
    while (p < n) {
        QString item;
        if (t[p] == quote) {
            ++p;
            while (p < n) {
                if (t[p] == quote) {
                    if (p + 1 < n && t[p + 1] == quote) {
                        item += QChar(quote);
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += t[p];
                ++p;
            }
        } else {
            const qsizetype start = p;
            while (p < n && t[p].unicode() > u' ' && t[p] != delimiter)
                ++p;
            item = t.mid(start, p - start).toString();
        }
        list.append(item);
        while (blank(p))
            ++p;
        if (p < n && t[p] == delimiter) {
            if (p + 1 == n) list.append(QString());
            do {
                ++p;
            } while (blank(p));
        }
    }
    return list;
}

void FetchToken(QString& text, const QString& delimiter, bool remove, QString& token,
                bool caseSensitive) {
    // An empty delimiter never occurs. Case-insensitive matching folds case in place, so the
    // found position is valid in the original text even where upper-casing changes lengths.
    const qsizetype at =
        delimiter.isEmpty()
            ? -1
            : text.indexOf(delimiter, 0, caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
    if (at < 0) {
        token = text;
        if (remove) text.clear();
        return;
    }
    token = text.left(at);
    if (remove) text.remove(0, at + delimiter.size());
}

} // namespace qv
