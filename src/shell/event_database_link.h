#pragma once

// The event database (".qvex") as the event file commands use it: its lock record, its event
// rows and its automatic copy. Every call of the shell into the database goes through here.
// Errors of the database (not a database, read-only, busy, a failed statement) raise
// EInOutError with a message naming the file.

#include <QByteArray>
#include <QString>

namespace qv {

struct TEventLockInfo;

// Whether event databases can be opened and saved.
bool EventDatabaseAvailable();
// The message that refuses a database while it cannot be opened.
QString EventDatabaseUnavailableText(const QString& name);

// The lock record: "LOCK" is "1" and holder names "USERNAME", "HOSTNAME", "LOCKTIME", "PID".
bool ReadDatabaseLock(const QString& name, TEventLockInfo& holder);
// Sets the lock record to this program (computer, user, time, process id) unless another
// program holds it: checked and written in one transaction. False with the holder when
// another program holds it; nothing is written then.
bool WriteDatabaseLock(const QString& name, TEventLockInfo& holder);
// Frees the lock record ("LOCK" "0", empty "LOCKTIME").
void RemoveDatabaseLock(const QString& name);
// The newer of the rows "eventdata" and "eventdata-auto" (equal times: "eventdata"), as UTF-8.
QByteArray ReadDatabaseEvent(const QString& name);
// Stores the event document as row "eventdata" (creating the database when missing).
void SaveDatabaseEvent(const QString& name, const QByteArray& eventxml);
// Stores the event document as the automatic copy "eventdata-auto".
void SaveDatabaseAutoCopy(const QString& name, const QByteArray& eventxml);

} // namespace qv
