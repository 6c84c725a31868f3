/*
 * Works out the file for the next automatic copy of an event and the interval of the timer.
 * GetAutoSaveFileName chooses the folder, looks there for the copy with the latest modification
 * time and counts on from its number, going back to 1 after the last number allowed. It only reads
 * the disk: no folder is made and no file written here.
 */
#include "shell/auto_save.h"

#include "foundation/paths.h"
#include "shell/event_locks.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace qv {

QString GetStaticAutoSaveFolder(const TAutoSaveSettings& settings) {
    if (settings.Location.trimmed().compare(QLatin1String("STATIC"), Qt::CaseInsensitive) != 0)
        return QString();
    const QString path = NormalizeSeparators(settings.Path.trimmed());
    if (path.isEmpty() || !QFileInfo(path).isDir()) return QString();
    return path;
}

QString GetAutoSaveFileName(const QString& eventfile, const TAutoSaveSettings& settings) {
    // A server event's changes are on the server; its name names no folder.
    if (eventfile.isEmpty() || IsServerEventName(eventfile)) return QString();
    const QFileInfo event(NormalizeSeparators(eventfile));
    const QString base = event.completeBaseName();
    if (base.isEmpty()) return QString();

    QString folder = GetStaticAutoSaveFolder(settings);
    // Also reached when "STATIC" is chosen but its folder is missing, so the copy then goes to a
    // subfolder beside the event. A name without a folder uses DataDir instead.
    if (folder.isEmpty()) {
        const QString eventFolder = NormalizeSeparators(eventfile).contains(u'/')
                                        ? event.absolutePath()
                                        : NormalizeSeparators(settings.DataDir);
        folder = JoinPath(eventFolder, settings.FolderName);
    }

    // The newest copy on disk gives the number; on equal times the first one found stays.
    const QString prefix = base + u'-';
    QFileInfo newest;
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo& file : files) {
        const QString name = file.fileName();
        if (!name.startsWith(prefix) || !name.endsWith(QLatin1String(".qve"))) continue;
        if (!newest.exists() || file.lastModified() > newest.lastModified()) newest = file;
    }
    int next = 1;
    if (newest.exists()) {
        const QString name = newest.fileName();
        // For "Plan-7.qve" the dash is at 4 and the dot at 6, so the text between is "7" and next
        // becomes 8. Text that is no number counts as 0 and gives 1.
        const qsizetype dash = name.lastIndexOf(u'-');
        const qsizetype dot = name.lastIndexOf(u'.');
        bool ok = false;
        const int number = dot > dash ? name.mid(dash + 1, dot - dash - 1).toInt(&ok) : 0;
        next = (ok ? number : 0) + 1;
    }
    bool copiesOk = false;
    int copies = settings.Copies.trimmed().toInt(&copiesOk);
    if (!copiesOk) copies = 1;
    // With three copies kept, 4 goes back to 1. The rewritten copy 1 is then the newest, so the
    // following one is 2.
    if (copies < next) next = 1;
    return JoinPath(folder, base + u'-' + QString::number(next) + QStringLiteral(".qve"));
}

int AutoSaveIntervalMs(bool enabled, const QString& minutes) {
    if (!enabled) return 0;
    bool ok = false;
    // Read as 64 bits and capped before multiplying: 2000 minutes become 1440, which is 86400000
    // ms and fits an int.
    const qint64 value = minutes.trimmed().toLongLong(&ok);
    if (!ok || value <= 0) return 0;
    // A day is the longest interval a timer is given.
    return int(std::min<qint64>(value, 24 * 60) * 60000);
}

} // namespace qv
