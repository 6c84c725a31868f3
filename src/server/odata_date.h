#pragma once

#include "foundation/date_time.h"

#include <QJsonObject>
#include <QString>

namespace qv {

// The server writes an instant as "/Date(" followed by its milliseconds since 1970-01-01 UTC
// and ")/".

// The milliseconds of a "/Date(" text: the characters between the first six and the last
// two as a 64-bit integer; 0 when they are not one or the text has another form.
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

// ODataDateToMillis of the member's text; 0 when the member is missing or no text.
qint64 GetJSONDateMillis(const QJsonObject& json, const QString& name);

} // namespace qv
