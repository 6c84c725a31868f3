#include "shell/event_database_link.h"

#include "eventdata/event_database_file.h"
#include "eventdata/event_xml_file.h"
#include "foundation/errors.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "shell/event_locks.h"

#include <QDir>
#include <QFileInfo>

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

namespace {

class TDatabaseEventLock final : public TEventLock {
public:
    explicit TDatabaseEventLock(const QString& name) : TEventLock(name) {}

    bool Read(TEventLockInfo& holder) override {
        // A file that cannot be used as an event database holds no lock; opening or saving it
        // reports why.
        if (!QFileInfo::exists(FName)) return false;
        try {
            TDBEventFile db;
            db.SetQVEventFileName(FName);
            QString user, host, time, pid;
            if (!db.GetFileLock(user, host, time, pid)) return false;
            HolderFromRecord(holder, user, host, time, pid);
            return true;
        } catch (const EQVError&) {
            return false;
        }
    }
    TLockWrite Write(TEventLockInfo& holder, QString& errormsg) override {
        if (!QFileInfo::exists(FName)) return TLockWrite::Written;
        try {
            TDBEventFile db;
            db.SetQVEventFileName(FName);
            QString user, host, time, pid;
            if (db.TakeFileLock(GetLocalComputerName(), GetWindowsUserName(), user, host, time, pid))
                return TLockWrite::Written;
            HolderFromRecord(holder, user, host, time, pid);
            return TLockWrite::HeldByOther;
        } catch (const EQVError& e) {
            errormsg = e.Message();
            return TLockWrite::Failed;
        }
    }
    void Remove() override {
        if (!QFileInfo::exists(FName)) return;
        try {
            TDBEventFile db;
            db.SetQVEventFileName(FName);
            db.RemoveFileLock();
        } catch (const EQVError& e) {
            TQVLogger::Log(e.Message());
        }
    }
    // A database whose lock record cannot be written cannot be read or saved either: reading
    // or saving it reports the database's own reason.
    void ShowWriteFailed(const QString&) override {}
};

} // namespace

std::unique_ptr<TEventLock> DatabaseEventLock(const QString& name) {
    return std::make_unique<TDatabaseEventLock>(name);
}

QByteArray ReadDatabaseEvent(const QString& name, bool savedOnly, bool* automatic) {
    TDBEventFile db;
    db.SetQVEventFileName(name);
    QByteArray text;
    // The bound of event files: what the memory left can take in.
    const qint64 bound = MaxEventFileSize();
    if (automatic) *automatic = false;
    const TDBRead read = savedOnly ? db.ReadSavedEventData(text, bound) : db.ReadEventData(text, bound, automatic);
    if (read == TDBRead::TooLarge)
        throw EInOutError(db.TooLargeMessage(QStringLiteral("eventdata"), bound));
    return text;
}

QDateTime DatabaseAutoCopyTime(const QString& name) {
    // A database that is gone is not made anew by looking.
    if (!QFileInfo(name).isFile()) return {};
    try {
        TDBEventFile db;
        db.SetQVEventFileName(name);
        return db.NewerAutoSaveTime();
    } catch (const EQVError&) {
        return {};
    }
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
