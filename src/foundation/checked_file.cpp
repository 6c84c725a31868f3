#include "foundation/checked_file.h"

#include "foundation/localization.h"
#include "foundation/logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace qv {

namespace {

QString SystemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

QString ReadFailure(const QString& fileName, const QString& reason) {
    return FileReadFailure(fileName, reason);
}

QString CheckedFileText(const char* key, const char* english) {
    return LocalizeString(QStringLiteral("PROMPT_TEXTS"), QLatin1String(key), QLatin1String(english));
}

QString NotWrittenWholeReason() {
    return CheckedFileText("FILE_NOT_WRITTEN_WHOLE", "the file system took fewer bytes than were written");
}

// Closes the descriptor when it goes out of scope.
struct TFd {
    int fd;
    ~TFd() {
        if (fd >= 0) ::close(fd);
    }
};

} // namespace

QString FileReadFailure(const QString& fileName, const QString& reason) {
    return FormatText(CheckedFileText("FILE_CANNOT_READ", "Cannot read %s: %s"),
                      {QDir::toNativeSeparators(fileName), reason});
}

QString FileMissingReason() {
    return CheckedFileText("FILE_DOES_NOT_EXIST", "the file does not exist");
}

QString FileNotRegularReason() {
    return CheckedFileText("FILE_NOT_REGULAR", "it is not a regular file");
}

QString FileTooLargeReason(qint64 maxBytes) {
    return FormatText(CheckedFileText("FILE_TOO_LARGE", "it is larger than %s bytes"), {QString::number(maxBytes)});
}

TFileReadResult ReadRegularFile(const QString& fileName, qint64 maxBytes, QByteArray& data,
                                QString& errormsg) {
    errormsg.clear();
    if (fileName.isEmpty()) return TFileReadResult::Missing;
    const QByteArray path = QFile::encodeName(fileName);
    // Not blocking: opening a named pipe without a writer would wait for ever. The type is
    // checked on the open file, so it cannot change between the check and the read.
    TFd file{::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    if (file.fd < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) return TFileReadResult::Missing;
        errormsg = ReadFailure(fileName, SystemError(error));
        return TFileReadResult::Failed;
    }
    struct stat st {};
    if (::fstat(file.fd, &st) != 0) {
        errormsg = ReadFailure(fileName, SystemError(errno));
        return TFileReadResult::Failed;
    }
    if (!S_ISREG(st.st_mode)) {
        errormsg = ReadFailure(fileName, FileNotRegularReason());
        return TFileReadResult::Failed;
    }
    const auto tooLarge = [&] {
        errormsg = ReadFailure(fileName,
                               FileTooLargeReason(maxBytes));
        return TFileReadResult::Failed;
    };
    if (st.st_size > maxBytes) return tooLarge();
    // The size is only a hint (the file may grow while it is read): the limit is enforced on
    // what is actually read. The buffer takes the size it is given, not the next power of two a
    // growing array rounds up to: the text is held whole while it is read, as large as the file.
    QByteArray buffer(qMin<qint64>(st.st_size, maxBytes) + 1, Qt::Uninitialized);
    qint64 got = 0;
    for (;;) {
        if (got == buffer.size()) {
            if (got > maxBytes) return tooLarge();
            buffer.resize(qMin<qint64>(maxBytes + 1, qMax<qint64>(buffer.size() * 2, 4096)));
        }
        const ssize_t n = ::read(file.fd, buffer.data() + got, size_t(buffer.size() - got));
        if (n < 0) {
            if (errno == EINTR) continue;
            errormsg = ReadFailure(fileName, SystemError(errno));
            return TFileReadResult::Failed;
        }
        if (n == 0) break;
        got += n;
    }
    if (got > maxBytes) return tooLarge();
    buffer.truncate(got);
    data = std::move(buffer);
    return TFileReadResult::Read;
}

bool ReadExistingRegularFile(const QString& fileName, qint64 maxBytes, QByteArray& data,
                             QString& errormsg) {
    switch (ReadRegularFile(fileName, maxBytes, data, errormsg)) {
    case TFileReadResult::Read:
        return true;
    case TFileReadResult::Missing:
        errormsg = ReadFailure(fileName, FileMissingReason());
        return false;
    case TFileReadResult::Failed:
        break;
    }
    return false;
}

// ---- TCheckedSaveFile ----

TCheckedSaveFile::TCheckedSaveFile(const QString& fileName)
    : FFileName(fileName), FFile(fileName) {}

TCheckedSaveFile::~TCheckedSaveFile() {
    if (!FDone && FFile.isOpen()) FFile.cancelWriting();
}

bool TCheckedSaveFile::Fail(const QString& reason) {
    FReason = reason;
    FError = FormatText(CheckedFileText("FILE_CANNOT_WRITE", "Cannot write %s: %s"),
                        {QDir::toNativeSeparators(FFileName), reason});
    if (FFile.isOpen()) FFile.cancelWriting();
    FDone = true;
    return false;
}

bool TCheckedSaveFile::Open() {
    FError.clear();
    FReason.clear();
    FDone = false;
    if (!FFile.open(QIODevice::WriteOnly)) return Fail(FFile.errorString());
    return true;
}

// Why the last write or flush failed. A short write leaves the device without an error of its
// own ("Unknown error"); the system's reason is then in errno.
QString TCheckedSaveFile::WriteFailure(int error) const {
    if (error != 0) return WriteErrorReason(error, FFile);
    if (FFile.error() != QFileDevice::NoError) return FFile.errorString();
    return NotWrittenWholeReason();
}

QString WriteErrorReason(int error, const QIODevice& device) {
    if (error == EFBIG) {
        rlimit limit{};
        if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
            return FormatText(LocalizeText(QStringLiteral("PROMPT_TEXTS"), QStringLiteral("FILE_SIZE_LIMIT_REACHED"),
                                           QStringLiteral("%s: a limit set for this program lets it write "
                                                          "files of at most %s bytes")),
                              {SystemError(error), QString::number(qulonglong(limit.rlim_cur))});
    }
    if (error != 0) return SystemError(error);
    return device.errorString();
}

QString ShortFileReason(const QString& fileName) {
    const QFileInfo info(fileName);
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && info.size() >= qint64(limit.rlim_cur))
        return WriteErrorReason(EFBIG, QFile());
    // A disk is full for the program when what is left is less than one more write of a buffer.
    struct statvfs fs {};
    if (::statvfs(QFile::encodeName(info.absolutePath()).constData(), &fs) == 0 &&
        quint64(fs.f_bavail) * fs.f_frsize < 64 * 1024)
        return SystemError(ENOSPC);
    return NotWrittenWholeReason();
}

QString FreeNameBeside(const QString& fileName, const QString& suffix) {
    const QFileInfo info(fileName);
    for (;;) {
        const QString name = info.dir().filePath(QStringLiteral(".%1.%2%3").arg(
            info.fileName(), QString::number(QRandomGenerator::global()->generate(), 36), suffix));
        if (!QFileInfo::exists(name) && !QFileInfo(name).isSymLink()) return name;
    }
}

bool TCheckedSaveFile::Write(const QByteArray& bytes) {
    if (!FFile.isOpen()) return Fail(QStringLiteral("the file is not open"));
    errno = 0;
    if (FFile.write(bytes) != bytes.size()) return Fail(WriteFailure(errno));
    return true;
}

bool TCheckedSaveFile::Flush() {
    if (!FFile.isOpen()) return Fail(QStringLiteral("the file is not open"));
    // A failed earlier write leaves its error on the device even when the buffer is empty now.
    errno = 0;
    if (!FFile.flush() || FFile.error() != QFileDevice::NoError) return Fail(WriteFailure(errno));
    // Some file systems report a full disk only when the data is stored.
    if (::fsync(FFile.handle()) != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP)
        return Fail(WriteErrorReason(errno, FFile));
    return true;
}

bool TCheckedSaveFile::Commit() {
    if (!Flush()) return false;
    // The new file takes the old one's permissions: a file the user made read-only stays so
    // (the rename would otherwise put a writable file in its place where the user may do so).
    struct stat old {};
    const bool hadFile = ::stat(QFile::encodeName(FFileName).constData(), &old) == 0 &&
                         S_ISREG(old.st_mode);
    if (hadFile && ::fchmod(FFile.handle(), old.st_mode & 07777) != 0)
        return Fail(SystemError(errno));
    FDone = true;
    if (!FFile.commit()) return Fail(FFile.errorString());
    return true;
}

bool TCheckedSaveFile::CommitKeepingBackup(const QString& backup) {
    if (!Flush()) return false;
    // Only a regular file is kept: a named pipe or a device in its place would never end a copy.
    if (QFileInfo(FFileName).isFile() && !QFileInfo(FFileName).isSymLink()) {
        // The new backup is made under a name of its own and takes the old one's place only once
        // it is whole: a backup that cannot be made leaves the old one as it was. A second name of
        // the old file takes no room on the disk; a copy where names cannot be linked.
        const QString fresh = FreeNameBeside(backup, QStringLiteral(".bak"));
        const QByteArray target = QFile::encodeName(FFileName);
        const bool made = ::link(target.constData(), QFile::encodeName(fresh).constData()) == 0 ||
                          QFile::copy(FFileName, fresh);
        if (!made || ::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(backup).constData()) != 0) {
            QFile::remove(fresh);
            return Fail(FormatText(CheckedFileText("FILE_BACKUP_FAILED",
                                                   "the previous file could not be kept as the backup %s"),
                                   {QDir::toNativeSeparators(backup)}));
        }
    }
    return Commit();
}

void TCheckedSaveFile::Cancel() {
    if (FFile.isOpen()) FFile.cancelWriting();
    FDone = true;
}

void IgnoreFileSizeSignal() {
    ::signal(SIGXFSZ, SIG_IGN);
}

bool SaveFileChecked(const QString& fileName, const QByteArray& content, QString& errormsg) {
    TCheckedSaveFile file(fileName);
    const bool ok = file.Open() && file.Write(content) && file.Commit();
    errormsg = ok ? QString() : file.ErrorString();
    return ok;
}

} // namespace qv
