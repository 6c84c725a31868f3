/*
 * Creates an empty file in the temporary folder and leaves it there, so removing it is up to the
 * caller.
 */
#include "foundation/temp_file_name.h"

#include "foundation/errors.h"

#include <QDir>
#include <QTemporaryFile>

namespace qv {

QString GetTempFileNameInTemp() {
    const QString folder = QDir::tempPath();
    if (!QDir().mkpath(folder))
        throw EInOutError(QStringLiteral("Cannot create the folder %1").arg(folder));
    QTemporaryFile file(QDir(folder).filePath(QStringLiteral("qvXXXXXX.tmp")));
    // Otherwise the file would be deleted when this function returns its name.
    file.setAutoRemove(false);
    if (!file.open())
        throw EInOutError(QStringLiteral("Cannot create a temporary file in %1: %2")
                              .arg(folder, file.errorString()));
    const QString name = file.fileName();
    file.close();
    return name;
}

} // namespace qv
