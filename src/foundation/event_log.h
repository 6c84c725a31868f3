#pragma once

// Per-event log files: "prefix_eventname.log" in the user's log folder, one time-stamped
// line per call, only ever appended.

#include <QString>

namespace qv {

// Empty for an empty prefix. The event name is the GUID of a server event ("qvdb://…"),
// else the event file's name without folder and extension.
QString GetEventLogPath(const QString& prefix);
// Appends "date time - message"; a file that cannot be written is silently skipped.
void AppendEventLog(const QString& prefix, const QString& message);

} // namespace qv
