#pragma once

// The values of report templates: attribute texts evaluated by their first character
// ("$" translation, "'" quoted text, "=" function, "@" field reference, anything else the
// text itself) and the display text of raw field values.

#include "foundation/conversions.h"

#include <QString>

namespace qv::report {

class TQV_Document;

// Values nested deeper than this ("$$$…", "=concat(" inside "=concat(", indexes) give empty
// text and a log line.
inline constexpr int MaxValueNesting = 32;

// The value of an attribute text.
QString EvaluateValue(TQV_Document* document, const QString& text);

// The field a reference names ("@" already removed; an index in brackets allowed).
QString GetFieldReference(TQV_Document* document, const QString& name);

// The display text of a raw field value of a kind of record ("GUESTDATA", "SEATHISTORY").
QString FormatFieldValue(const QString& kind, const QString& fieldname, const QString& value);
// As FormatFieldValue for seat lists: booleans, translated texts and roles, but dates and
// times unchanged.
QString FormatSeatFieldValue(const QString& fieldname, const QString& value);

// A four-decimal amount as a decimal number in the user's number format ("0.3", "-12.5").
QString CurrencyToNumberText(TCurrency value);
// A stored amount (ReadAmountText; 0 when it is no number) as money: two decimals in the
// program's number format with the currency of the settings (FormatMoney, ProgramCurrency).
QString AmountToMoneyText(const QString& value);

// Text compared by ASCII letters without regard to case, otherwise by UTF-16 units.
int CompareAsciiText(QStringView a, QStringView b);
// The text without trailing characters up to the space.
QString TrimRight(const QString& text);

} // namespace qv::report
