#pragma once

#include <QString>
#include <QStringList>

namespace qv {

// Delimited text: the list form of a string list. Items are separated by the delimiter and,
// outside double quotes, also by blanks and control characters; a quoted part loses its quotes
// and a doubled quote inside it stands for one. A NUL character ends the text. An item holding
// a blank, a control character, the delimiter or a double quote is written in double quotes
// with inner double quotes doubled, so that writing and reading give the items back.
//
// Comma text is delimited text with the delimiter ","; it is the list form of settings and
// multi-valued fields. Guest link lists use "|".

// The items of a delimited text. An empty text gives no item; a trailing delimiter gives a
// final empty item.
QStringList DelimitedTextToList(const QString& text, QChar delimiter);

// The delimited text of a list. An empty list gives empty text; a list of one empty item gives
// "" (two quotes); other empty items are written as nothing between two delimiters.
QString ListToDelimitedText(const QStringList& items, QChar delimiter);

inline QStringList CommaTextToList(const QString& text) {
    return DelimitedTextToList(text, u',');
}

inline QString ListToCommaText(const QStringList& items) {
    return ListToDelimitedText(items, u',');
}

} // namespace qv
