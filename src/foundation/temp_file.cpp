/*
 * Creates uniquely named files and a per-run folder below the system's temporary folder. A
 * TTempFile's stored name is its state: empty until the first request creates the file, and empty
 * again after deletion, when another request makes a new file.
 */
#include "foundation/temp_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <memory>

namespace qv {

TTempFile::TTempFile() : TTempFile(QStringLiteral("tmp"), QStringLiteral(".tmp")) {}

TTempFile::TTempFile(const QString& prefix, const QString& ext) : FPrefix(prefix), FExt(ext) {
    if (!FExt.isEmpty() && !FExt.startsWith(u'.')) FExt.prepend(u'.');
}

TTempFile::~TTempFile() {
    DelTempFile();
}

QString TTempFile::TempDir() {
    return QDir::tempPath();
}

QString TTempFile::TempFileName() {
    if (!FTempFileName.isEmpty()) return FTempFileName;
    QTemporaryFile file(QDir(TempDir()).filePath(FPrefix + QStringLiteral("XXXXXX") + FExt));
    // The file must outlive this local object; DelTempFile removes it later.
    file.setAutoRemove(false);
    if (file.open()) {
        FTempFileName = file.fileName();
        file.close();
    }
    return FTempFileName;
}

void TTempFile::DelTempFile() {
    if (!FTempFileName.isEmpty() && QFile::exists(FTempFileName)) QFile::remove(FTempFileName);
    FTempFileName.clear();
}

QString ProgramTempFolder() {
    // The static pointer keeps the folder until program exit, when QTemporaryDir removes it. A
    // failed attempt is remembered and not repeated.
    static const std::unique_ptr<QTemporaryDir> folder = [] {
        auto dir = std::make_unique<QTemporaryDir>(QDir(TTempFile::TempDir()).filePath(QStringLiteral("quorvel-XXXXXX")));
        return dir->isValid() ? std::move(dir) : nullptr;
    }();
    return folder ? folder->path() : QString();
}

} // namespace qv
