#include "shell/event_database_link.h"

#include "eventdata/event_database_file.h"
#include "foundation/errors.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "shell/event_locks.h"

#include <QDir>

namespace qv {

namespace {

void HolderFromRecord(TEventLockInfo& holder, const QString& user, const QString& host,
                      const QString& time, const QString& pid) {
    holder.User = user;
    holder.Computer = host;
    // The record gives the local time as "yyyy-MM-dd HH:mm:ss"; anything else is shown as stored.
    const QDateTime when = QDateTime::fromString(time.trimmed(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    holder.Time = when.isValid() ? LockTimeText(when) : time;
    holder.ProcessId = pid.toLongLong();
}

} // namespace

bool EventDatabaseAvailable() {
    return true;
}

QString EventDatabaseUnavailableText(const QString& name) {
    return FormatText(LocalizeTextLF(QStringLiteral("PROMPT_TEXTS"),
                                     QStringLiteral("EVENT_DATABASE_UNAVAILABLE"),
                                     QStringLiteral("EVENT_DATABASE_UNAVAILABLE")),
                      {QDir::toNativeSeparators(name)});
}

bool ReadDatabaseLock(const QString& name, TEventLockInfo& holder) {
    // A file that cannot be used as an event database holds no lock; opening or saving it
    // reports why.
    try {
        TDBEventFile db;
        db.SetQVEventFileName(name);
        QString user, host, time, pid;
        if (!db.GetFileLock(user, host, time, pid)) return false;
        HolderFromRecord(holder, user, host, time, pid);
        return true;
    } catch (const EQVError&) {
        return false;
    }
}

bool WriteDatabaseLock(const QString& name, TEventLockInfo& holder) {
    TDBEventFile db;
    db.SetQVEventFileName(name);
    QString user, host, time, pid;
    if (db.TakeFileLock(GetLocalComputerName(), GetWindowsUserName(), user, host, time, pid))
        return true;
    HolderFromRecord(holder, user, host, time, pid);
    return false;
}

void RemoveDatabaseLock(const QString& name) {
    try {
        TDBEventFile db;
        db.SetQVEventFileName(name);
        db.RemoveFileLock();
    } catch (const EQVError& e) {
        TQVLogger::Log(e.Message());
    }
}

QByteArray ReadDatabaseEvent(const QString& name) {
    TDBEventFile db;
    db.SetQVEventFileName(name);
    QByteArray text;
    db.ReadEventData(text);
    return text;
}

void SaveDatabaseEvent(const QString& name, const QByteArray& eventxml) {
    TDBEventFile db;
    db.SetQVEventFileName(name);
    db.UpdateEventData(eventxml);
}

void SaveDatabaseAutoCopy(const QString& name, const QByteArray& eventxml) {
    TDBEventFile db;
    db.SetQVEventFileName(name);
    db.UpdateAutoSaveEventData(eventxml);
}

} // namespace qv
