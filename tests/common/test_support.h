#pragma once

// Helpers shared by the test suites.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <ostream>

// Texts in GoogleTest's messages: quoted, as UTF-8.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
#include <functional>
#include <optional>

namespace qv::test {

// The source tree (shipped config/ and images/), as the test main sets it.
QString SourceDir();

// Folder of the fixture files (tests/data).
QString DataDir();

// Full path of a fixture file below tests/data.
QString DataFile(const QString& relative);

// Folder below the build tree where tests put pictures for a person to look at.
QString ArtifactDir();

// Reads a whole file; an empty array when it cannot be read.
QByteArray ReadAll(const QString& path);

// A picture of w × h pixels filled with one ARGB colour.
QImage SolidImage(int w, int h, QRgb colour);

// An empty picture of w × h pixels to draw on, filled with one colour (transparent by default).
QImage Canvas(int w, int h, QColor fill = Qt::transparent);

// Writes a whole file, making its folder first; fails the test when the file cannot be written.
void WriteFile(const QString& path, const QByteArray& bytes);

// Runs save in a child process in which no file may grow beyond limitBytes: writes past the
// limit fail with EFBIG, as on a full disk (SIGXFSZ is ignored). Gives what save returned
// (an exception counts as false), or nothing when the child did not end normally.
std::optional<bool> RunWithFileSizeLimit(qint64 limitBytes, const std::function<bool()>& save);
// Runs run in this process (windows and all) while no file may grow beyond limitBytes, as on a
// full disk (SIGXFSZ ignored meanwhile), and lifts the limit again. False, without running,
// where the limit cannot be set.
bool WithFileSizeLimitOnThisProcess(qint64 limitBytes, const std::function<void()>& run);
// A size of this process from /proc/self/status ("VmSize", "VmData") in bytes; -1 when unread.
qint64 OwnStatusBytes(const char* field);

// Runs `run` in this process under a soft limit on `resource` (RLIMIT_AS with "VmSize",
// RLIMIT_DATA with "VmData") headroomBytes above what the process holds now, and lifts it again
// at once. False, without running, when the hard limit is lower than that (the test skips).
bool WithLimitOnThisProcess(int resource, const char* field, qint64 headroomBytes, const std::function<void()>& run);

// Runs the function in a child process whose address space may grow only headroomBytes beyond
// what it holds at the start: its result, false when it throws, nothing when the child dies or
// takes more than two minutes.
std::optional<bool> RunWithAddressLimit(qint64 headroomBytes, const std::function<bool()>& run);

// A 70-byte BMP whose header claims width x height pixels of 24 bits; the pixel data is
// missing.
QByteArray HostileBmp(qint32 width, qint32 height);

// A PNG chunk: its length, type, data and the CRC of type and data. claimedLength, when given,
// stands in the length field in place of the data's length.
QByteArray PngChunk(const char* type, const QByteArray& data, std::optional<quint32> claimedLength = {});

// The bytes this process has read from files and pipes so far ("rchar" of /proc/self/io); -1
// where the system does not count them.
qint64 BytesReadSoFar();

// Makes a named pipe (nothing is ever written to it); fails the test when it cannot.
void MakeFifo(const QString& path);

// Runs run (on this thread). When it has not ended after seconds (it waits on the named pipe
// fifo, to open or to read it), a thread of the test opens the pipe for writing and closes it
// again until it ends, which ends such a wait. False when it had to be let go so.
bool RunLettingGoOfPipe(const QString& fifo, int seconds, const std::function<void()>& run);

// An exception that reached the top of the event loop (the test main of the window tests
// reports each, from any thread): a failure of the running test, unless a TUnhandledFailures
// lives, which keeps it instead.
void ReportUnhandledFailure(const QString& message);
class TUnhandledFailures {
public:
    TUnhandledFailures();
    ~TUnhandledFailures();
    TUnhandledFailures(const TUnhandledFailures&) = delete;
    TUnhandledFailures& operator=(const TUnhandledFailures&) = delete;
    // The messages reported while it lives.
    QStringList Messages() const;

private:
    friend void ReportUnhandledFailure(const QString& message);
    mutable QMutex FLock;
    QStringList FMessages;
};

// The bound of a read of an event database row that reads every row SQLite can hold (it holds
// none of 2 GB or more).
inline constexpr qint64 kAnyRow = 0x7FFFFFFF;

} // namespace qv::test
