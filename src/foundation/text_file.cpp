/*
 * Implements buffered text reading and writing over a stream. One buffer serves both directions:
 * in output FBufPos counts the bytes waiting to be written, while in input it is the next byte to
 * read and FBufEnd the end of the valid ones. A stream must be assigned first, then a mode opened,
 * and reading or writing in the wrong mode raises an error. Changing mode through the opening
 * methods flushes pending output first.
 */
#include "foundation/text_file.h"

#include "foundation/errors.h"
#include "foundation/qv_assert.h"
#include "foundation/text_helpers.h"

#include <QIODevice>
#include <QRegularExpression>

#include <cstring>

namespace qv {

TTextFile::~TTextFile() {
    if (FMode != TMode::Output) return;
    try {
        // An exception must not leave a destructor, so a write error ends here.
        Flush();
    } catch (const EQVError&) {
    }
}

// Nothing is flushed here, so output buffered for an earlier stream must be closed before
// rebinding.
void AssignStream(TTextFile& textFile, QIODevice* stream) {
    QV_ASSERT(stream != nullptr);
    textFile.FStream = stream;
    textFile.FMode = TTextFile::TMode::Closed;
    textFile.FBufPos = 0;
    textFile.FBufEnd = 0;
}

void TTextFile::CheckMode(TMode mode) const {
    if (FStream == nullptr || FMode != mode)
        throw EInOutError(mode == TMode::Input ? QStringLiteral("File not open for input")
                                               : QStringLiteral("File not open for output"));
}

// The stream is not moved: reading starts at its current position.
void TTextFile::Reset() {
    if (FStream == nullptr) throw EInOutError(QStringLiteral("File not assigned"));
    if (FMode == TMode::Output) Flush();
    FMode = TMode::Input;
    FBufPos = FBufEnd = 0;
}

void TTextFile::Rewrite() {
    if (FStream == nullptr) throw EInOutError(QStringLiteral("File not assigned"));
    if (FMode == TMode::Output) Flush();
    FMode = TMode::Output;
    FBufPos = FBufEnd = 0;
}

void TTextFile::Append() {
    Rewrite();
    // A sequential stream has no position to set, so it is written as it is.
    if (!FStream->isSequential() && !FStream->seek(FStream->size()))
        throw EInOutError(QStringLiteral("Cannot move to the end of the stream"));
}

void TTextFile::Close() {
    if (FMode == TMode::Output) Flush();
    FMode = TMode::Closed;
    FBufPos = FBufEnd = 0;
}

void TTextFile::Write(const QString& text) {
    Write(text.toUtf8());
}

void TTextFile::Write(const QByteArray& bytes) {
    CheckMode(TMode::Output);
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        // A full buffer is flushed only when more bytes follow: 300 bytes written to an empty
        // buffer cause two flushes of 128 and leave 44 waiting.
        if (FBufPos == BufferSize) Flush();
        const int n = static_cast<int>(qMin<qsizetype>(left, BufferSize - FBufPos));
        std::memcpy(FBuffer + FBufPos, p, n);
        FBufPos += n;
        p += n;
        left -= n;
    }
}

void TTextFile::WriteLn(const QString& text) {
    Write(text.toUtf8() + '\n');
}

void TTextFile::Flush() {
    CheckMode(TMode::Output);
    int done = 0;
    // The stream may take only part of the bytes, so the rest is offered again. A result of 0
    // counts as an error, or the loop might never end.
    while (done < FBufPos) {
        const qint64 n = FStream->write(FBuffer + done, FBufPos - done);
        if (n <= 0)
            throw EInOutError(QStringLiteral("Write error: %1").arg(FStream->errorString()));
        done += static_cast<int>(n);
    }
    FBufPos = 0;
}

bool TTextFile::Fill() {
    const qint64 n = FStream->read(FBuffer, BufferSize);
    if (n < 0) throw EInOutError(QStringLiteral("Read error: %1").arg(FStream->errorString()));
    FBufPos = 0;
    FBufEnd = static_cast<int>(n);
    return n > 0;
}

bool TTextFile::Eof() {
    CheckMode(TMode::Input);
    // This may read from the stream, replacing the used-up buffer.
    return FBufPos >= FBufEnd && !Fill();
}

// At the end of the data this returns an empty text, just as for a blank line, so callers test Eof
// first.
QString TTextFile::ReadLn() {
    CheckMode(TMode::Input);
    QByteArray line;
    while (!Eof()) {
        const char c = FBuffer[FBufPos++];
        if (c == '\n') break;
        if (c == '\r') {
            // Eof refills the buffer if needed, so a CR LF split between two fills still counts as
            // one break.
            if (!Eof() && FBuffer[FBufPos] == '\n') ++FBufPos;
            break;
        }
        line += c;
    }
    // Decoded only once complete, because a UTF-8 character may span two fills.
    return QString::fromUtf8(line);
}

void WriteXMLTextLines(TTextFile& textFile, const QString& text) {
    // Lines end at CR LF, LF or CR; a final line break opens no further line.
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    // "a" with a line break gives one line; an empty text keeps its single empty piece.
    if (lines.size() > 1 && lines.back().isEmpty()) lines.removeLast();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            textFile.Write(QByteArrayLiteral("<br/>"));
            textFile.Flush();
        }
        textFile.Write(XMLEscapeUTF8(lines[i].trimmed()));
        textFile.Flush();
    }
}

} // namespace qv
