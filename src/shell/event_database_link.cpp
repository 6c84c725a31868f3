#include "shell/event_database_link.h"

#include "foundation/errors.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "shell/event_locks.h"

#include <QDir>

namespace qv {

namespace {

[[noreturn]] void RefuseDatabase(const QString& name) {
    throw EInOutError(EventDatabaseUnavailableText(name));
}

} // namespace

bool EventDatabaseAvailable() {
    return false;
}

QString EventDatabaseUnavailableText(const QString& name) {
    return FormatText(LocalizeTextLF(QStringLiteral("PROMPT_TEXTS"),
                                     QStringLiteral("EVENT_DATABASE_UNAVAILABLE"),
                                     QStringLiteral("EVENT_DATABASE_UNAVAILABLE")),
                      {QDir::toNativeSeparators(name)});
}

bool ReadDatabaseLock(const QString&, TEventLockInfo&) {
    return false;
}

void WriteDatabaseLock(const QString& name) {
    RefuseDatabase(name);
}

void RemoveDatabaseLock(const QString&) {}

QByteArray ReadDatabaseEvent(const QString& name) {
    RefuseDatabase(name);
}

void SaveDatabaseEvent(const QString& name, const QByteArray&) {
    RefuseDatabase(name);
}

void SaveDatabaseAutoCopy(const QString& name, const QByteArray&) {
    RefuseDatabase(name);
}

} // namespace qv
