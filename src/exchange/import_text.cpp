#include "exchange/import_text.h"

#include "foundation/checked_file.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "foundation/text_helpers.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {

namespace {

QString ImportTextError(const char* key, const char* def, const QVariantList& args) {
    return FormatText(LocalizeString(QStringLiteral("UI_LABELS"), QLatin1String(key), QLatin1String(def)),
                      args);
}

bool IsFieldSeparator(QChar c) {
    return c == u',' || c == u';' || c == u'\t' || c == u'|';
}

} // namespace

// ---- TImportRecordCutter --------------------------------------------------------------------

void TImportRecordCutter::Fail(QString message) {
    FRecords.clear();
    FPending.clear();
    FFailed = true;
    FError = std::move(message);
}

void TImportRecordCutter::Feed(QStringView text) {
    if (FFailed) return;
    const qsizetype n = text.size();
    qsizetype start = 0;
    qsizetype i = 0;
    // A CR at the end of the last piece and an LF at the start of this one are one line break.
    if (n == 0) return;
    if (FAfterCR) {
        FAfterCR = false;
        if (text[0] == u'\n') {
            i = 1;
            if (!FQuoted) start = 1;
        }
    }
    // A quote that ended the last piece inside a quoted field: doubled when this piece starts
    // with one, else it closed the field.
    if (FQuoteAtEnd) {
        FQuoteAtEnd = false;
        if (text[0] == u'"') i = 1;
        else FQuoted = false;
    }
    // The record so far ends at `end` of this piece; it is built once, from what was carried
    // over and this piece's part.
    const auto finish = [&](qsizetype end) {
        if (FPending.isEmpty()) {
            if (end > start) FRecords.append(text.mid(start, end - start).toString());
        } else {
            FPending.append(text.mid(start, end - start));
            FRecords.append(std::move(FPending));
            FPending = QString();
        }
    };
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (c == QChar(0)) {
            Fail(ImportTextError("IMPORT_TEXT_NUL",
                                 "Line %d holds a NUL character: the file is no text, or "
                                 "UTF-16 without a byte-order mark",
                                 {FLine}));
            return;
        }
        if (c == u'"') {
            if (FQuoted) {
                // A doubled quote stands for one; a single one closes the field. A quote at the
                // end of the piece waits for the next one to tell.
                if (i + 1 == n) {
                    FQuoteAtEnd = true;
                } else if (text[i + 1] == u'"') {
                    ++i;
                } else {
                    FQuoted = false;
                }
            } else if (FPrevious == QChar() || IsFieldSeparator(FPrevious)) {
                // Only a quote that begins a field opens one; the separator is chosen later,
                // so every separator the import offers counts.
                FQuoted = true;
                FQuoteLine = FLine;
            }
            FPrevious = c;
            continue;
        }
        if (c != u'\n' && c != u'\r') {
            FPrevious = c;
            continue;
        }
        if (!FQuoted) {
            finish(i);
            FPrevious = QChar();
        } else {
            FPrevious = c;
        }
        if (c == u'\r') {
            if (i + 1 == n) {
                FAfterCR = true;
            } else if (text[i + 1] == u'\n') {
                ++i;
            }
        }
        if (!FQuoted) start = i + 1;
        ++FLine;
    }
    if (start < n) FPending.append(text.mid(start));
}

bool TImportRecordCutter::Finish(QStringList& records, QString& errormsg) {
    if (!FFailed && FQuoteAtEnd) {
        FQuoteAtEnd = false;
        FQuoted = false;
    }
    if (!FFailed && FQuoted)
        Fail(ImportTextError("IMPORT_TEXT_QUOTE", "The quote opened in line %d is never closed", {FQuoteLine}));
    if (FFailed) {
        records.clear();
        errormsg = FError;
        return false;
    }
    if (!FPending.isEmpty()) FRecords.append(std::move(FPending));
    FPending = QString();
    records = std::move(FRecords);
    FRecords = QStringList();
    return true;
}

bool SplitImportRecords(const QString& text, QStringList& records, QString& errormsg) {
    TImportRecordCutter cutter;
    cutter.Feed(text);
    return cutter.Finish(records, errormsg);
}

namespace {

QString ImportReadFailure(const QString& fileName, const QString& reason) {
    return FileReadFailure(fileName, reason);
}

// Closes the descriptor when it goes out of scope.
struct TImportFd {
    int fd;
    ~TImportFd() {
        if (fd >= 0) ::close(fd);
    }
};

// Reads the whole file piece by piece from its start; false with errno set when a read fails.
template <typename Piece>
bool ReadPieces(int fd, qint64 maxBytes, qint64& total, Piece&& piece) {
    if (::lseek(fd, 0, SEEK_SET) != 0) return false;
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    total = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), size_t(buffer.size()));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return true;
        total += n;
        if (total > maxBytes) return true;
        piece(QByteArrayView(buffer.constData(), n));
    }
}

} // namespace

bool ReadImportTextFile(const QString& filename, QStringList& records, QString& errormsg) {
    records.clear();
    // The file is read twice, a piece at a time: first to learn its encoding, then to decode
    // and cut it. Only the records are held whole, never the bytes or the whole text beside
    // them.
    TImportFd file{::open(QFile::encodeName(filename).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    const auto systemFailure = [&](int error) {
        errormsg = ImportReadFailure(filename, error == ENOENT || error == ENOTDIR
                                                   ? FileMissingReason()
                                                   : QString::fromLocal8Bit(std::strerror(error)));
        return false;
    };
    if (file.fd < 0) return systemFailure(errno);
    struct stat st {};
    if (::fstat(file.fd, &st) != 0) return systemFailure(errno);
    if (!S_ISREG(st.st_mode)) {
        errormsg = ImportReadFailure(filename, FileNotRegularReason());
        return false;
    }
    const auto tooLarge = [&] {
        errormsg = ImportReadFailure(filename, FileTooLargeReason(kMaxImportFileSize));
        return false;
    };
    if (st.st_size > kMaxImportFileSize) return tooLarge();

    // The encoding: a byte-order mark, else UTF-8 when every byte is, else Windows-1252.
    qint64 total = 0;
    QByteArray head;
    QStringDecoder utf8(QStringConverter::Utf8);
    bool first = true;
    std::optional<QStringConverter::Encoding> bom;
    if (!ReadPieces(file.fd, kMaxImportFileSize, total, [&](QByteArrayView piece) {
            if (first) {
                first = false;
                bom = QStringConverter::encodingForData(piece);
            }
            // The decoding runs when its result is taken.
            if (!bom && !utf8.hasError()) {
                const QString checked = utf8.decode(piece);
            }
        }))
        return systemFailure(errno);
    if (total > kMaxImportFileSize) return tooLarge();
    const bool windows1252 = !bom && utf8.hasError();

    TImportRecordCutter cutter;
    QStringDecoder decoder(bom ? *bom : QStringConverter::Utf8);
    bool atStart = true;
    if (!ReadPieces(file.fd, kMaxImportFileSize, total, [&](QByteArrayView piece) {
            QString text = windows1252 ? DecodeWindows1252(piece.toByteArray()) : QString(decoder.decode(piece));
            if (atStart && !text.isEmpty()) {
                atStart = false;
                if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
            }
            cutter.Feed(text);
        }))
        return systemFailure(errno);
    if (total > kMaxImportFileSize) return tooLarge();
    return cutter.Finish(records, errormsg);
}

} // namespace qv
