#pragma once

// A text file over a stream that the caller owns and keeps alive: reads and writes go through
// a 128-byte buffer to the stream. Text is written as UTF-8; byte strings pass unchanged.

#include "foundation/errors.h"

#include <QByteArray>
#include <QString>

class QIODevice;

namespace qv {

class TTextFile {
public:
    enum class TMode { Closed, Input, Output };

    TTextFile() = default;
    TTextFile(const TTextFile&) = delete;
    TTextFile& operator=(const TTextFile&) = delete;
    // Writes what is still buffered (errors are dropped here; call Close to see them).
    ~TTextFile();

    // Opens for reading: the buffer is emptied and refilled from the stream as needed.
    void Reset();
    // Opens for writing at the stream's current position.
    void Rewrite();
    // Opens for writing at the end of the stream.
    void Append();
    // Writes what is buffered; the stream stays open.
    void Close();

    void Write(const QString& text);
    void Write(const QByteArray& bytes);
    void WriteLn(const QString& text = QString());
    // Hands the buffered bytes to the stream; raises EInOutError when it does not take them all.
    void Flush();

    // Reads up to the next line break (LF, CR or CR LF); the break is consumed, not returned.
    QString ReadLn();
    // True when no byte is left to read.
    bool Eof();

    TMode Mode() const { return FMode; }
    QIODevice* Stream() const { return FStream; }

private:
    friend void AssignStream(TTextFile& textFile, QIODevice* stream);

    void CheckMode(TMode mode) const;
    bool Fill();

    static constexpr int BufferSize = 128;
    QIODevice* FStream = nullptr;
    TMode FMode = TMode::Closed;
    char FBuffer[BufferSize] = {};
    int FBufPos = 0;
    int FBufEnd = 0;
};

// Binds textFile, closed, to stream; stream must not be null (an assertion fails otherwise).
void AssignStream(TTextFile& textFile, QIODevice* stream);

// Writes text XML-escaped, one trimmed line at a time, with "<br/>" between lines; every
// write is flushed. Raises EInOutError when a write fails.
void WriteXMLTextLines(TTextFile& textFile, const QString& text);

} // namespace qv
