#pragma once

// Delimited (CSV) lines and token helpers.

#include <QString>
#include <QStringList>

#include <optional>

namespace qv {

// Clears list and adds the fields of one delimited line. A field may be enclosed in quote;
// inside it a doubled quote stands for one. A line ending in the separator has a final empty
// field; an empty line has none.
void SplitQuoted(const QString& line, QStringList& list, QChar quote, QChar separator);

// One delimited line: every quote is doubled, and a field holding the separator or the quote is
// enclosed in quotes.
QString JoinQuoted(const QStringList& list, QChar quote, QChar separator);

// Items separated by "|" and also by blanks and control characters; an item in double quotes
// keeps such characters. Empty text gives no list.
std::optional<QStringList> SplitPipeList(const QString& text);

// token = the text before the first occurrence of delimiter (the whole text without one). With
// remove, the token and the delimiter are cut from the front of text.
void FetchToken(QString& text, const QString& delimiter, bool remove, QString& token,
                bool caseSensitive);

} // namespace qv
