#pragma once

// Stand-ins for foundation routines that the records need and that are still on their way.
// Every use goes through this header; when a routine arrives in src/foundation, its body here
// becomes a call of the real one (or the declaration a using-declaration) and nothing else
// changes.

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>

namespace qv::pending {

// Day count since 1899-12-30, the fraction the time of day.
using TDateTime = double;

// Cuts the text after its last decimal digit; a text without digits stays whole.
void TrimAfterLastDigit(QString& text);
// Decimal integer of the text (a leading "$" reads hexadecimal), else the default.
qint32 StrToIntDefault(const QString& text, qint32 def);
// The number with "," or "." as decimal separator, rounded to single precision; else def.
float StrToFloatAnySep(const QString& text, float def);
// "true"/"false" in any case, integers (0 false), else the default.
bool StrToBoolDefault(const QString& text, bool def);
// ISO 8601 date-time (zone honoured, UTC result), else year-month-day, else 0.
TDateTime ISOToDate(const QString& text);
// yyyy-mm-ddThh:nn:ss.zzz of the value (no zone designator).
QString DateTimeToISO8601UTC(TDateTime value);
// The XML escapes of &, <, >, ' and the double quote, as UTF-8.
QByteArray XMLEscapeUTF8(const QString& text);
// The fields of one delimited line.
void SplitQuoted(const QString& line, QStringList& list, QChar quote, QChar separator);
// The text of a key of the language store, else the default.
QString LocalizeString(const QString& section, const QString& key, const QString& def);
// Comma text with each item translated through "DATA_TEXT".
QString LocalizeCommaList(const QString& text);
// Splits a full name into first name and last name.
void SplitName(const QString& name, QString& firstname, QString& lastname);

} // namespace qv::pending
