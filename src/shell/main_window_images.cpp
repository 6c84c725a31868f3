// Pictures of plan objects for the open event. An event database keeps the pictures its plans
// show: a picture it holds is read from it, and one it does not hold yet is loaded from its
// file and stored in it as PNG, so that the event shows it on any computer and after the file
// is gone. Pictures of the program's own image folder always come from there.

#include "shell/main_window.h"

#include "eventdata/event_database_file.h"
#include "foundation/errors.h"
#include "foundation/paths.h"

#include <QBuffer>
#include <QImageReader>

namespace qv {

namespace {
const QString kBinFiles = QStringLiteral("binfiles");
} // namespace

QImage TQVMainForm::LoadImage(const QString& name, const QString& subfolder) {
    if (name.isEmpty()) return {};
    QString relative = name;
    if (!FExtendedFormat || FLoadedEventFileName.isEmpty() || ExtractRelativeImagePath(relative, subfolder))
        return IQVPlanShell::LoadImage(relative, subfolder);
    try {
        TDBEventFile db;
        db.SetQVEventFileName(FLoadedEventFileName);
        if (db.FileExists(kBinFiles, name)) {
            QByteArray bytes;
            db.ReadBinaryData(bytes, name);
            QBuffer buffer(&bytes);
            QImageReader reader(&buffer);
            const QImage stored = reader.read();
            if (!stored.isNull()) return stored.convertToFormat(QImage::Format_ARGB32);
        }
        const QImage image = IQVPlanShell::LoadImage(name, subfolder);
        if (image.isNull()) return image;
        QByteArray png;
        QBuffer out(&png);
        out.open(QIODevice::WriteOnly);
        if (image.save(&out, "PNG")) db.SaveBinaryData(name, png);
        return image;
    } catch (const EQVError&) {
        // A database that cannot be read or written: the picture file still shows.
        return IQVPlanShell::LoadImage(name, subfolder);
    }
}

} // namespace qv
