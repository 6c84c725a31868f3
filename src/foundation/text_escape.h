#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

namespace qv {

// Escapes line feed, carriage return, tab, character 0, character 6 and the backslash as
// two-character backslash sequences ("\n", "\r", "\t", "\z", "\i", "\\"), so that any text fits
// on one line of an attribute or a text file. Surrogate pairs are copied unchanged.
QString EscapeText(const QString& text);

// The reverse of EscapeText. "\s" stands for sChar; a backslash before any other character
// yields that character, and a single backslash at the very end is dropped.
QString UnescapeText(const QString& text, QChar sChar);

// Clears the list and adds the pieces of the text between occurrences of the separator, in
// order: no quoting, no trimming. An empty text gives one empty piece, a trailing separator a
// final empty piece.
void SplitText(const QString& text, QChar separator, QStringList& list);

// An anchored regular expression for a wildcard pattern: "*" matches any run of characters, "?"
// any one character, everything else matches itself.
QString WildcardToRegex(const QString& pattern);

} // namespace qv
