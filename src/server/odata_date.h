#pragma once

#include "foundation/date_time.h"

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

} // namespace qv
