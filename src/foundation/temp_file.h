#pragma once

// A named temporary file that is deleted with its object.

#include <QString>

namespace qv {

class TTempFile {
public:
    // Prefix "tmp", extension ".tmp".
    TTempFile();
    // CreateExtension: an extension without its dot gets one ("ttf" and ".ttf" are the same).
    TTempFile(const QString& prefix, const QString& ext);
    ~TTempFile();
    TTempFile(const TTempFile&) = delete;
    TTempFile& operator=(const TTempFile&) = delete;

    // The file's full name; the first call creates the empty file with a unique name in the
    // temporary folder (prefix, random part, extension). Empty when it cannot be created.
    QString TempFileName();
    // The system's temporary folder.
    static QString TempDir();
    // Deletes the file if there is one and forgets its name; errors are ignored.
    void DelTempFile();

private:
    QString FPrefix;
    QString FExt;
    QString FTempFileName;
};

// A folder of this run of the program, made on first use and removed with everything in it
// when the program ends: files handed to other programs (a mail client) live there. Empty when
// it cannot be made.
QString ProgramTempFolder();

} // namespace qv
