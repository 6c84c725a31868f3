#include "plan/room_file.h"

#include "foundation/checked_file.h"
#include "foundation/errors.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "foundation/text_helpers.h"
#include "plan/plan_xml.h"
#include "plan/room_group.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>

namespace qv {

namespace {

// Copies the room file into a new file beside the backup (its name in pending); why it failed,
// empty when the copy is complete.
QString CopyToBackup(const QString& filename, const QString& backup, QString& pending) {
    pending.clear();
    QFile source(filename);
    if (!source.open(QIODevice::ReadOnly)) return source.errorString();
    QTemporaryFile copy(backup + QStringLiteral(".XXXXXX.tmp"));
    copy.setAutoRemove(false);
    if (!copy.open()) return copy.errorString();
    pending = copy.fileName();
    QByteArray block;
    while (!source.atEnd()) {
        block = source.read(1 << 16);
        if (block.isEmpty() && source.error() != QFileDevice::NoError) return source.errorString();
        errno = 0;
        if (copy.write(block) != block.size()) return WriteErrorReason(errno, copy);
    }
    errno = 0;
    if (!copy.flush()) return WriteErrorReason(errno, copy);
    return QString();
}

} // namespace

QString RoomBackupFileName(const QString& filename) {
    const qsizetype slash = std::max(filename.lastIndexOf(u'/'), filename.lastIndexOf(u'\\'));
    const qsizetype dot = filename.lastIndexOf(u'.');
    const QString base = dot > slash ? filename.left(dot) : filename;
    return base + QStringLiteral(".qvr.bak");
}

void TQV_Group::WriteRoomXML(QIODevice& file) const {
    WriteXMLBytes(file, "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n");
    WriteXMLBytes(file, "<room description=\"" + XMLAttributeUTF8(GetObjectName()) + "\">\r\n");
    if (FHelpLines) FHelpLines->WriteRoomXML(file);
    WriteXML(file);
    WriteRoomExtraElements(file);
    WriteXMLBytes(file, "</room>\r\n");
}

void TQV_Group::WriteRoomExtraElements(QIODevice& file) const {
    for (const QByteArray& xml : FRoomExtraElements)
        WriteXMLBytes(file, xml + "\r\n");
}

bool TQV_Group::SaveRoomData(const QString& filename, QString& errormsg) const {
    return WriteRoomFile(*this, filename, errormsg);
}

bool WriteRoomFile(const TQV_Group& group, const QString& filename, QString& errormsg,
                   const TRoomFileWriter& writer) {
    errormsg.clear();
    TCheckedSaveFile file(filename);
    if (!file.Open()) {
        errormsg = file.ErrorString();
        return false;
    }
    // The room is written into memory first and handed to the file in one write, so that a
    // file the system refuses (a full disk, a file-size limit) is reported with the system's
    // reason rather than the device's "Unknown error".
    QBuffer content;
    content.open(QIODevice::WriteOnly);
    try {
        if (writer)
            writer(group, content);
        else
            group.WriteRoomXML(content);
        if (!file.Write(content.data())) {
            errormsg = file.ErrorString();
            return false;
        }
    } catch (const EQVError& e) {
        file.Cancel();
        errormsg = QStringLiteral("Cannot write %1: %2").arg(filename, e.Message());
        return false;
    } catch (const std::exception& e) {
        file.Cancel();
        errormsg = QStringLiteral("Cannot write %1: %2").arg(filename, QString::fromUtf8(e.what()));
        return false;
    }
    // Every byte must be stored before the old file is touched (a full disk shows here).
    if (!file.Flush()) {
        errormsg = file.ErrorString();
        return false;
    }

    // The new content is complete. Keep a copy of the old file under a temporary name, put
    // the new file in place, and only then let the copy replace the previous backup.
    const QString backup = RoomBackupFileName(filename);
    // A name no other file or folder has: a fixed one ("hall.qvr.bak.tmp") taken by a folder
    // would fail every save of the room.
    QString pendingBackup;
    // Only a regular file is kept: a named pipe or a link to a device in its place would block
    // the copy or copy without end.
    const bool hadFile = QFileInfo(filename).isFile();
    if (hadFile) {
        const QString reason = CopyToBackup(filename, backup, pendingBackup);
        if (!reason.isEmpty()) {
            file.Cancel();
            if (!pendingBackup.isEmpty()) QFile::remove(pendingBackup);
            errormsg = FormatText(LocalizeString(QStringLiteral("PROMPT_TEXTS"), QStringLiteral("ROOM_BACKUP_FAILED"),
                                                 QStringLiteral("the previous file could not be kept as a backup: %s")),
                                  {reason});
            return false;
        }
    }
    if (!file.Commit()) {
        if (hadFile) QFile::remove(pendingBackup);
        errormsg = file.ErrorString();
        return false;
    }
    if (hadFile) {
        QFile::remove(backup);
        if (!QFile::rename(pendingBackup, backup))
            TQVLogger::Log(
                QStringLiteral("The backup %1 of the room file could not be renamed to %2")
                    .arg(pendingBackup, backup));
    }
    return true;
}

} // namespace qv
