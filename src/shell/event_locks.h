#pragma once

// Who has an event open. An event file (".qve") is locked by an ini file beside it, named like
// the event file with ".lock" appended, section "Lock", keys "User", "SystemName" and
// "ProcessId". An event database (".qvex") keeps its lock in its own metadata. Server events
// and new events have no lock.
//
// A lock is this program's own only when computer, user and process id all match; any other
// lock (another computer on a shared folder, another user, another process, or a process of
// this computer that no longer runs) belongs to someone else and is only taken after asking.
// The lock ini is created exclusively: of two programs that lock the same file at once, one
// gets it and the other finds the lock.

#include <QDateTime>
#include <QString>

namespace qv {

// The holder of a lock as its record names it.
struct TEventLockInfo {
    QString User;
    QString Computer;
    QString Time;      // the time the lock was taken, as readable text
    qint64 ProcessId = 0;
};

// The time of a lock as the lock question shows it: the date as the program's date fields show
// it and the time of day in 24 hours ("20.06.2027 14:30"), whatever the language.
QString LockTimeText(const QDateTime& time);

// This program's user name, computer name and process id.
QString GetWindowsUserName();
QString GetLocalComputerName();
qint64 CurrentProcessId();

// The kinds of event name.
// "QVDB://" followed by a GUID (without regard to case).
bool IsServerEventName(const QString& name);
// A path ending in ".qvex" (without regard to case).
bool IsEventDatabaseFile(const QString& name);
// An XML event file: its name ends in ".qve" and its first 255 bytes hold "<quorvel-event ".
bool IsEventFile(const QString& name);

// The name of the lock ini of an event file.
QString LockFileName(const QString& eventfile);
// Whether the lock names this program (computer, user and process id).
bool IsOwnLock(const TEventLockInfo& info);

enum class TLockWrite { Written, HeldByOther, Failed };
// Locks the event for this program. Written also when there is nothing to lock (server names,
// missing files) and when the lock is ours already; HeldByOther with the holder in holder when
// someone else's lock is there; Failed with the reason in errormsg.
TLockWrite WriteLockFile(const QString& name, TEventLockInfo& holder, QString& errormsg);
// Whether someone else holds the event; holder names them. A lock of this very program is
// removed (it is left from an earlier open) and counts as free.
bool ReadLockFile(const QString& name, TEventLockInfo& holder);
// Removes this program's lock of the event; a lock someone else took is left alone.
void RemoveLockFile(const QString& name);
// Removes whatever lock the event has (after the user agreed to take it over).
void BreakLockFile(const QString& name);
// When someone else holds the event: asks "REMOVEFILELOCK" (file name, user, computer, time;
// default No). Yes breaks the lock and answers true; No answers false. Free: true.
bool CheckFileLock(const QString& name);
// Check and write in one: asks as CheckFileLock when someone else holds the event, and keeps
// asking should another program take the lock between the answer and the write. False when the
// user refused; true when the event is ours (a failed write is shown and counts as ours).
bool AcquireFileLock(const QString& name);

} // namespace qv
