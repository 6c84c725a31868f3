#pragma once

// The event database (".qvex") as the event file commands use it: its lock record, its event
// rows and its automatic copy. Every call of the shell into the database goes through here.
// Errors of the database (not a database, read-only, busy, a failed statement) raise
// EInOutError with a message naming the file.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <memory>

namespace qv {

class TEventLock;

// Whether event databases can be opened and saved.
bool EventDatabaseAvailable();
// The message that refuses a database while it cannot be opened.
QString EventDatabaseUnavailableText(const QString& name);

// The lock record of an event database: "LOCK" is "1" and the holder's "USERNAME",
// "HOSTNAME", "LOCKTIME" and "PID". Its write checks and sets the record in one transaction.
std::unique_ptr<TEventLock> DatabaseEventLock(const QString& name);
// The newer of the rows "eventdata" and "eventdata-auto" (equal times: "eventdata"), as UTF-8;
// a row larger than an event file may be (MaxEventFileSize) is refused unread (EInOutError).
// savedOnly: "eventdata" alone. *automatic (when given) tells whether the automatic copy was
// read.
QByteArray ReadDatabaseEvent(const QString& name, bool savedOnly = false, bool* automatic = nullptr);
// The time of the automatic copy when the database opens with it (it is newer than the event
// saved); invalid otherwise, and when the database cannot be read.
QDateTime DatabaseAutoCopyTime(const QString& name);
// Stores the event document as row "eventdata" (creating the database when missing).
void SaveDatabaseEvent(const QString& name, const QByteArray& eventxml);
// Stores the event document as the automatic copy "eventdata-auto".
void SaveDatabaseAutoCopy(const QString& name, const QByteArray& eventxml);

} // namespace qv
