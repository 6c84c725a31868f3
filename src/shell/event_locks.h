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

#include <memory>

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

// Whether two event names name the same file (never for an empty name).
bool SameEventFile(const QString& a, const QString& b);

// The name of the lock ini of an event file.
QString LockFileName(const QString& eventfile);
// Whether the lock names this program (computer, user and process id).
bool IsOwnLock(const TEventLockInfo& info);

enum class TLockWrite { Written, HeldByOther, Failed };

// The lock of one event, of the kind its name chose once: the lock ini beside an event file or
// the lock record inside an event database. The steps of opening and saving talk to it.
class TEventLock {
public:
    virtual ~TEventLock() = default;
    // The lock's record; false when there is none.
    virtual bool Read(TEventLockInfo& holder) = 0;
    // Locks the event for this program: Written also when there is nothing to lock yet (the
    // event's file does not exist) and when the lock is ours already; HeldByOther with the
    // holder when someone else's lock is there; Failed with the reason in errormsg.
    virtual TLockWrite Write(TEventLockInfo& holder, QString& errormsg) = 0;
    // Removes the lock, whoever holds it.
    virtual void Remove() = 0;
    // Tells the user that the lock could not be written (an event database does not: reading
    // or saving it reports the database's own reason).
    virtual void ShowWriteFailed(const QString& errormsg) = 0;

    // Whether someone else holds the event; holder names them. A lock of this very program is
    // removed (it is left from an earlier open) and counts as free.
    bool HeldByOther(TEventLockInfo& holder);
    // Removes the lock when it is this program's.
    void RemoveOwn();
    // When someone else holds the event: asks "REMOVEFILELOCK" (file name, user, computer, time;
    // default No). Yes breaks the lock and answers true; No answers false. Free: true.
    bool Check();
    // Check and write in one: asks as Check when someone else holds the event, and keeps asking
    // should another program take the lock between the answer and the write. False when the
    // user refused; true when the event is ours (a failed write is shown and counts as ours).
    bool Acquire();
    // Writes the lock and shows why when it cannot be written.
    void WriteOrShow();

protected:
    explicit TEventLock(const QString& name) : FName(name) {}
    QString FName;
};

// The lock of an event by the kind of its name; none for server events, new events and an
// empty name, which have nothing to lock.
std::unique_ptr<TEventLock> EventLockOf(const QString& name);

// The steps below, each for one name, choose the lock of the name and go to it.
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
