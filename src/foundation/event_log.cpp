/*
 * Builds the path of an event's log from a prefix and the current event file name, then adds a
 * line to that file. AppendEventLog opens and closes the file on every call, so no handle or state
 * is kept between calls; an empty path tells it to write nothing.
 */
#include "foundation/event_log.h"

#include "foundation/date_time.h"
#include "foundation/localization.h"
#include "foundation/paths.h"
#include "foundation/shell_services.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace qv {

namespace {
// The date as the program writes dates and a time with seconds.
QString TimeStamp(const QDateTime& now) {
    return DateToShortText(now.date()) + u' ' + now.time().toString(QStringLiteral("HH:mm:ss"));
}
} // namespace

QString GetEventLogPath(const QString& prefix) {
    if (prefix.isEmpty()) return QString();
    const QString eventFile = ShellServices().GetEventFileName();
    const QString server = QStringLiteral("qvdb://");
    QString eventName;
    // The scheme matches in any letter case, and the whole rest becomes the name. A plain file
    // loses only its last extension: "race.day1.xyz" gives "race.day1".
    if (eventFile.startsWith(server, Qt::CaseInsensitive))
        eventName = eventFile.mid(server.size());
    else
        eventName = QFileInfo(NormalizeSeparators(eventFile)).completeBaseName();
    return GetUserLogPath(prefix + u'_' + eventName + QStringLiteral(".log"));
}

void AppendEventLog(const QString& prefix, const QString& message) {
    const QString path = GetEventLogPath(prefix);
    if (path.isEmpty()) return;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return;
    file.write((TimeStamp(QDateTime::currentDateTime()) + QStringLiteral(" - ") + message + u'\n')
                   .toUtf8());
}

} // namespace qv
