/*
 * Splits and joins separated text. SplitQuoted and JoinQuoted are counterparts for one line of
 * fields: the quotes doubled on writing become single again on reading. FetchToken instead takes a
 * text apart from the front, one token a call. Malformed quoting raises nothing; its characters
 * are kept as text.
 */
#include "foundation/delimited.h"

#include "foundation/comma_text.h"

namespace qv {

void SplitQuoted(const QString& line, QStringList& list, QChar quote, QChar separator) {
    list.clear();
    const qsizetype n = line.size();
    qsizetype pos = 0;
    while (pos < n) {
        QString field;
        // A quote opens a quoted field only as its first character; in a"b it is ordinary text.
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
            // Without a closing quote the rest of the line is the field, separators included.
            if (q < 0) {
                field = line.mid(pos);
                pos = n;
            } else {
                field = line.mid(pos, q - pos);
                pos = q;
                // Starts at the first quote after the opening one. With "a""b",c the doubled quote
                // adds one quote, b is appended, and the quote before the comma ends the field as
                // a"b.
                while (pos < n) {
                    const QChar c = line[pos];
                    if (c != quote) {
                        field += c;
                        // The end of the line is tested first, so the reads of pos + 1 below stay
                        // inside it.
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
    // The loop ends once the last separator is consumed, so the empty field after it is added
    // here: "a," gives "a" and "".
    if (n > 0 && line[n - 1] == separator) list.append(QString());
}

QString JoinQuoted(const QStringList& list, QChar quote, QChar separator) {
    const QString doubled = QString(2, quote);
    QString line;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QString& s = list[i];
        QString field = s;
        field.replace(quote, doubled);
        // Tested on the original text: a"b is written as "a""b". A single empty field gives an
        // empty line, which SplitQuoted reads as no fields.
        if (s.contains(separator) || s.contains(quote)) field = quote + field + quote;
        if (i > 0) line += separator;
        line += field;
    }
    return line;
}

std::optional<QStringList> SplitPipeList(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    return DelimitedTextToList(text, u'|');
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
        // Clearing the text lets a caller that loops until it is empty finish after the last
        // token.
        if (remove) text.clear();
        return;
    }
    token = text.left(at);
    if (remove) text.remove(0, at + delimiter.size());
}

} // namespace qv
