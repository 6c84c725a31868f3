/*
 * Picks the lock that fits an event name and implements the kind kept as an ini file beside the
 * event. The free functions at the end make a lock object through EventLockOf, pass one step on to
 * it and drop it again, so what lasts between calls is the lock's record, not the object. The
 * steps of TEventLock are built on the virtual Read, Write and Remove, and IsOwnLock decides whose
 * record was read. Acquire runs check and write in a loop, because another program can take the
 * lock between the two.
 */
#include "shell/event_locks.h"

#include "foundation/date_time.h"
#include "foundation/errors.h"
#include "foundation/ini_file.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "shell/event_database_link.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <cerrno>
#include <pwd.h>
#include <unistd.h>

namespace qv {

namespace {

const QString kLockSection = QStringLiteral("Lock");
const QString kServerPrefix = QStringLiteral("QVDB://");

// How many times a lock is tried when other programs keep taking it between two attempts.
constexpr int kLockAttempts = 4;

QByteArray LockIniText() {
    // The value of an ini line ends at the line end: a name cannot break the file.
    auto value = [](QString text) {
        // Each character is replaced on its own: "a\r\nb" becomes "a", two spaces, "b".
        text.replace(u'\r', u' ').replace(u'\n', u' ');
        return text.toUtf8();
    };
    // ReadLockIni asks for these same key names, and IsOwnLock needs all three values back
    // unchanged; rename a key in both places or the program no longer knows its own lock.
    return "[Lock]\r\nUser=" + value(GetWindowsUserName()) + "\r\nSystemName=" +
           value(GetLocalComputerName()) + "\r\nProcessId=" + QByteArray::number(CurrentProcessId()) +
           "\r\n";
}

// Creates the lock ini only when there is none: the content is written to a temporary file
// first and linked in under the lock's name, so no reader ever sees half a lock.
TLockWrite CreateLockIni(const QString& lockname, QString& errormsg) {
    const QByteArray text = LockIniText();
    // The process id keeps two programs on one computer from writing the same temporary file, as
    // in "a.qve.lock.4711.tmp". It lies in the lock's own folder because a hard link cannot cross
    // file systems.
    const QString temp = lockname + QStringLiteral(".%1.tmp").arg(CurrentProcessId());
    QFile tmp(temp);
    if (!tmp.open(QIODevice::WriteOnly | QIODevice::Truncate) || tmp.write(text) != text.size() ||
        !tmp.flush()) {
        // The text is taken before close(), which resets the device's error string.
        errormsg = tmp.errorString();
        tmp.close();
        QFile::remove(temp);
        return TLockWrite::Failed;
    }
    tmp.close();
    const QByteArray from = QFile::encodeName(temp);
    const QByteArray to = QFile::encodeName(lockname);
    // link() fails with EEXIST when the name is already there, in one step with the creation; a
    // rename would replace the other program's lock. Afterwards the temporary name is just a
    // second name of the same file, so removing it leaves the lock in place.
    if (::link(from.constData(), to.constData()) == 0) {
        QFile::remove(temp);
        return TLockWrite::Written;
    }
    // Kept at once, since removing the temporary file may change errno.
    const int linkError = errno;
    QFile::remove(temp);
    if (linkError == EEXIST) return TLockWrite::HeldByOther;
    // File systems without links: an exclusive create does the same, the content follows.
    QFile lock(lockname);
    if (!lock.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        // The exclusive open fails for an existing file as well as for a real error such as a
        // missing write permission; only the first means that someone holds the lock.
        if (QFileInfo::exists(lockname)) return TLockWrite::HeldByOther;
        errormsg = lock.errorString();
        return TLockWrite::Failed;
    }
    if (lock.write(text) != text.size() || !lock.flush()) {
        errormsg = lock.errorString();
        lock.close();
        // This call created the file, so no one else's lock is removed. Left behind without its
        // values it would read as a stranger's lock.
        QFile::remove(lockname);
        return TLockWrite::Failed;
    }
    return TLockWrite::Written;
}

// The lock ini's record; false when there is none.
bool ReadLockIni(const QString& lockname, TEventLockInfo& holder) {
    const QFileInfo info(lockname);
    if (!info.exists()) return false;
    TUTF8IniFile ini(lockname);
    holder.User = ini.ReadString(kLockSection, QStringLiteral("User"), QString());
    holder.Computer = ini.ReadString(kLockSection, QStringLiteral("SystemName"), QString());
    // A missing or unreadable number gives 0, which is no program's own id here, so a damaged lock
    // counts as someone else's.
    holder.ProcessId =
        ini.ReadString(kLockSection, QStringLiteral("ProcessId"), QString()).trimmed().toLongLong();
    // The ini has no key for the time: the file's modification time stands for it.
    holder.Time = LockTimeText(info.lastModified());
    return true;
}

// The lock ini beside an event file.
class TFileEventLock final : public TEventLock {
public:
    explicit TFileEventLock(const QString& name) : TEventLock(name), FLockName(LockFileName(name)) {}

    bool Read(TEventLockInfo& holder) override { return ReadLockIni(FLockName, holder); }
    TLockWrite Write(TEventLockInfo& holder, QString& errormsg) override {
        // Written here does not mean that a lock file exists: an event not saved yet gets none,
        // and the lock has to be written again once its file is there.
        if (!QFileInfo::exists(FName)) return TLockWrite::Written;
        for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
            const TLockWrite result = CreateLockIni(FLockName, errormsg);
            if (result != TLockWrite::HeldByOther) return result;
            if (!ReadLockIni(FLockName, holder)) continue; // released meanwhile: try again
            if (!IsOwnLock(holder)) return TLockWrite::HeldByOther;
            return TLockWrite::Written;
        }
        // Reached only when each attempt found a lock on creating and none on reading right after.
        return TLockWrite::HeldByOther;
    }
    void Remove() override { QFile::remove(FLockName); }
    void ShowWriteFailed(const QString& errormsg) override {
        ShowErrorFmt(QStringLiteral("LOCKFILE_NOT_WRITTEN"), {QDir::toNativeSeparators(FLockName), errormsg});
    }

private:
    QString FLockName;
};

} // namespace

QString LockTimeText(const QDateTime& time) {
    return ShortDateAndTimeText(time);
}

QString GetWindowsUserName() {
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

QString GetLocalComputerName() {
    return QSysInfo::machineHostName();
}

qint64 CurrentProcessId() {
    return qint64(::getpid());
}

bool IsServerEventName(const QString& name) {
    return name.startsWith(kServerPrefix, Qt::CaseInsensitive);
}

// ".qvex" does not end in ".qve", so no name passes both this test and that of IsEventFile.
bool IsEventDatabaseFile(const QString& name) {
    return name.endsWith(QLatin1String(".qvex"), Qt::CaseInsensitive);
}

bool IsEventFile(const QString& name) {
    if (!name.endsWith(QLatin1String(".qve"), Qt::CaseInsensitive)) return false;
    QFile file(name);
    if (!QFileInfo(name).isFile() || !file.open(QIODevice::ReadOnly)) return false;
    // The marker has 15 characters and must lie wholly within the bytes read, so it can start at
    // offset 240 at the latest.
    return file.read(255).contains("<quorvel-event ");
}

QString LockFileName(const QString& eventfile) {
    return eventfile + QStringLiteral(".lock");
}

bool IsOwnLock(const TEventLockInfo& info) {
    return info.ProcessId == CurrentProcessId() && info.Computer == GetLocalComputerName() &&
           info.User == GetWindowsUserName();
}

bool SameEventFile(const QString& a, const QString& b) {
    if (a.isEmpty() || b.isEmpty()) return false;
    const QFileInfo fa(NormalizeSeparators(a));
    const QFileInfo fb(NormalizeSeparators(b));
    // The canonical path resolves symbolic links but is empty for a missing file, which would make
    // any two missing files equal. Unless both exist, the absolute paths are compared.
    if (fa.exists() && fb.exists()) return fa.canonicalFilePath() == fb.canonicalFilePath();
    return fa.absoluteFilePath() == fb.absoluteFilePath();
}

std::unique_ptr<TEventLock> EventLockOf(const QString& name) {
    if (name.isEmpty() || IsServerEventName(name)) return nullptr;
    if (IsEventDatabaseFile(name)) return DatabaseEventLock(name);
    return std::make_unique<TFileEventLock>(name);
}

// More than a question: called while this program has the event locked, it drops that lock, which
// Acquire then writes anew. holder is filled in for an own lock too, although the answer is false.
bool TEventLock::HeldByOther(TEventLockInfo& holder) {
    if (!Read(holder)) return false;
    if (!IsOwnLock(holder)) return true;
    Remove();
    return false;
}

void TEventLock::RemoveOwn() {
    TEventLockInfo holder;
    if (Read(holder) && IsOwnLock(holder)) Remove();
}

bool TEventLock::Check() {
    TEventLockInfo holder;
    if (!HeldByOther(holder)) return true;
    if (AskYesNo(QStringLiteral("REMOVEFILELOCK"),
                 {QDir::toNativeSeparators(FName), holder.User, holder.Computer, holder.Time}, 1) != mrYes)
        return false;
    // Breaks the lock without taking it: the event is free for anyone until a Write follows.
    Remove();
    return true;
}

// Say A holds the event and the user answers Yes: A's lock goes, but B locks before Write does.
// Write reports HeldByOther, and the next round asks again, now naming B. After the fourth lost
// write the answer is false as well.
bool TEventLock::Acquire() {
    for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
        if (!Check()) return false;
        TEventLockInfo holder;
        QString errormsg;
        switch (Write(holder, errormsg)) {
        case TLockWrite::Written:
            return true;
        // In a folder without write permission, for example, the event can still be opened, just
        // without a lock.
        case TLockWrite::Failed:
            ShowWriteFailed(errormsg);
            return true;
        case TLockWrite::HeldByOther:
            break; // another program took it since the check: ask again
        }
    }
    return false;
}

void TEventLock::WriteOrShow() {
    TEventLockInfo holder;
    QString errormsg;
    // HeldByOther passes silently here: the other's lock stays and nothing is shown.
    if (Write(holder, errormsg) == TLockWrite::Failed) ShowWriteFailed(errormsg);
}

TLockWrite WriteLockFile(const QString& name, TEventLockInfo& holder, QString& errormsg) {
    const std::unique_ptr<TEventLock> lock = EventLockOf(name);
    return lock ? lock->Write(holder, errormsg) : TLockWrite::Written;
}

bool ReadLockFile(const QString& name, TEventLockInfo& holder) {
    const std::unique_ptr<TEventLock> lock = EventLockOf(name);
    // Goes through HeldByOther rather than Read, so an own lock is removed by asking.
    return lock && lock->HeldByOther(holder);
}

void RemoveLockFile(const QString& name) {
    if (const std::unique_ptr<TEventLock> lock = EventLockOf(name)) lock->RemoveOwn();
}

void BreakLockFile(const QString& name) {
    if (const std::unique_ptr<TEventLock> lock = EventLockOf(name)) lock->Remove();
}

bool CheckFileLock(const QString& name) {
    const std::unique_ptr<TEventLock> lock = EventLockOf(name);
    return !lock || lock->Check();
}

bool AcquireFileLock(const QString& name) {
    const std::unique_ptr<TEventLock> lock = EventLockOf(name);
    return !lock || lock->Acquire();
}

} // namespace qv
