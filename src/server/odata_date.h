#pragma once

#include "foundation/date_time.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace qv {

// The server writes an instant as "/Date(" followed by its milliseconds since 1970-01-01 UTC
// and ")/". A server that adds a zone offset ("/Date(1700003600000+0100)/", hours and minutes)
// counts the milliseconds of its wall clock at that offset: the offset is taken off when read.

// The UTC milliseconds of a "/Date(" text, the offset applied; 0 when the text has another
// form.
qint64 ODataDateToMillis(const QString& text);

// The instant of a "/Date(" text as ISO 8601 UTC text with milliseconds
// (2024-05-17T18:30:00.000Z), the form in which dates stand in data sets; any other text, and
// a count outside the calendar, is returned unchanged.
QString ODataDateToText(const QString& text);

// The UTC date-time of a count of milliseconds since 1970-01-01.
TDateTime MillisToDateTime(qint64 ms);

// The instant of a "/Date(" text as a UTC date-time; the date-time 0 for any other text.
TDateTime ODataDateToDateTime(const QString& text);

// A date as it stands in a data set, in the server's "/Date(ms)/" form: a "/Date(" text
// unchanged; a time of day ("18:30", "18:30:15") on the date-time 0 (so the count is negative);
// any other text read as ISO 8601 and taken as UTC when it names no zone. A text that cannot
// be read gives "/Date(0)/".
QString DataSetDateToOData(const QString& text);

// Whether the value is a "/Date(" text that ODataDateToMillis reads.
bool IsODataDate(const QJsonValue& value);

// ODataDateToMillis of the member's text; 0 when the member is missing or no text.
qint64 GetJSONDateMillis(const QJsonObject& json, const QString& name);

} // namespace qv
