#pragma once

// Whole-file reads and writes that cannot quietly go wrong.
//
// Reading: only regular files are opened (a link to a device or a named pipe is refused before
// a byte is read, so nothing blocks or reads without end), and never more than a given number
// of bytes.
//
// Writing: every file the program saves goes through TCheckedSaveFile. It writes into a
// temporary file beside the target and renames it over the target only after every byte has
// reached the file system; a full disk or a file-size limit makes the save fail and leaves the
// old file whole. (QSaveFile alone reports success for bytes that were still in its buffer when
// the disk filled up.)

#include <QByteArray>
#include <QIODevice>
#include <QSaveFile>
#include <QString>

namespace qv {

// "Cannot read NAME: REASON" in the program's language, the name as the system writes paths.
QString FileReadFailure(const QString& fileName, const QString& reason);
// The reasons the program gives itself for a file it cannot read.
QString FileMissingReason();
QString FileNotRegularReason();
QString FileTooLargeReason(qint64 maxBytes);

enum class TFileReadResult { Read, Missing, Failed };

// Reads the whole file into data. Missing: there is no such file (nothing else is changed);
// Failed: the file exists but is not a regular file, holds more than maxBytes, or cannot be
// read, and errormsg tells which.
TFileReadResult ReadRegularFile(const QString& fileName, qint64 maxBytes, QByteArray& data,
                                QString& errormsg);
// ReadRegularFile for a file that must be there: a missing file fails too, with a message.
bool ReadExistingRegularFile(const QString& fileName, qint64 maxBytes, QByteArray& data,
                             QString& errormsg);

class TCheckedSaveFile {
public:
    explicit TCheckedSaveFile(const QString& fileName);
    // Discards the temporary file unless Commit succeeded.
    ~TCheckedSaveFile();
    TCheckedSaveFile(const TCheckedSaveFile&) = delete;
    TCheckedSaveFile& operator=(const TCheckedSaveFile&) = delete;

    const QString& FileName() const { return FFileName; }
    // Creates the temporary file; false with ErrorString when it cannot be made.
    bool Open();
    // The device to write the new content to (open after Open succeeded).
    QIODevice& Device() { return FFile; }
    // Writes all of bytes; false with ErrorString otherwise.
    bool Write(const QByteArray& bytes);
    // Hands every buffered byte to the file system and waits until it is stored; false with
    // ErrorString when any write since Open failed. The target is not touched.
    bool Flush();
    // Flushes, then puts the new file in place of the target. On false the target is as it
    // was and the temporary file is gone.
    bool Commit();
    // Commit, where the target's present content becomes the file backup first, once every byte
    // of the new file is stored; an older backup gives way only to a backup that is whole. A
    // save that fails leaves the target as it was. False, the target and the older backup as
    // they were, when the backup cannot be made.
    bool CommitKeepingBackup(const QString& backup);
    // Gives up: the temporary file is removed, the target stays as it was.
    void Cancel();
    const QString& ErrorString() const { return FError; }
    // Why the save failed, without the file's name (for messages that name it themselves).
    const QString& FailureReason() const { return FReason; }

private:
    bool Fail(const QString& reason);
    QString WriteFailure(int error) const;

    QString FFileName;
    QSaveFile FFile;
    QString FError;
    QString FReason;
    bool FDone = false;
};

// A file-size limit (ulimit -f) ends a process that writes past it by a signal unless the
// process ignores it; ignored, the write fails and the checked save reports it. Called once at
// start-up.
void IgnoreFileSizeSignal();

// Why a write to device failed, error being errno right after it: a file-size limit on the
// program (EFBIG) is named as such with its size, another system error by the system's text,
// else the device's own.
QString WriteErrorReason(int error, const QIODevice& device);

// Why a file holds less than was written to it, for a writer that does not say (Qt's PDF
// engine): the file-size limit of the program when the file has reached it, no room left on its
// disk, else that the file system took fewer bytes than were written.
QString ShortFileReason(const QString& fileName);

// A name for a file of the program's own beside fileName: hidden, free, ending in suffix.
QString FreeNameBeside(const QString& fileName, const QString& suffix);

// Writes content as the whole new file through TCheckedSaveFile; false with errormsg when the
// file could not be written (it is then as it was).
bool SaveFileChecked(const QString& fileName, const QByteArray& content, QString& errormsg);

} // namespace qv
