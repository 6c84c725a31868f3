#pragma once

#include <QString>
#include <QStringList>

namespace qv {

// Comma text: the list form of settings and multi-valued fields. Items are separated by
// commas and, outside double quotes, also by blanks and control characters. An item holding
// a blank, a control character, a comma or a double quote is written in double quotes with
// inner double quotes doubled, so that ListToCommaText and CommaTextToList round-trip.

// The items of a comma text. An empty text gives no item; a trailing comma gives a final
// empty item.
QStringList CommaTextToList(const QString& text);

// The comma text of a list. An empty list gives empty text; a list of one empty item gives "".
QString ListToCommaText(const QStringList& items);

} // namespace qv
