/*
 * Gives tests small images and crafted image bytes, file access, and ways to run a callable while
 * the process is short of file size or memory or blocked on a pipe. One kind of limit helper forks
 * and brings the outcome back in the exit status, so the parent's limits stay untouched; the other
 * lowers this process's soft limit and restores it after the call. Event loop failures go to a
 * registered collector object, or into the test result when there is none; a shared mutex guards
 * that choice.
 */
#include "common/test_support.h"

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

#include <fcntl.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qv::test {

QImage Canvas(int w, int h, QColor fill) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(fill);
    return img;
}

QImage SolidImage(int w, int h, QRgb colour) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    // fromRgba keeps the alpha; the QColor constructor taking a QRgb would make the colour opaque.
    img.fill(QColor::fromRgba(colour));
    return img;
}

QString SourceDir() {
    return qEnvironmentVariable("QV_SOURCE_DIR");
}

QString DataDir() {
    const QString fromEnv = qEnvironmentVariable("QV_TEST_DATA");
    if (!fromEnv.isEmpty()) return fromEnv;
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("data"));
}

QString DataFile(const QString& relative) {
    return QDir(DataDir()).absoluteFilePath(relative);
}

QString ArtifactDir() {
    // Test executables live in build/<kind>/tests; pictures go to build/<kind>/artifacts.
    QDir dir(QCoreApplication::applicationDirPath());
    dir.cdUp();
    dir.mkpath(QStringLiteral("artifacts"));
    return dir.absoluteFilePath(QStringLiteral("artifacts"));
}

// A file that cannot be opened reads as empty, like one without content. TStandInMailClient::Pid
// counts on this: without its file it gets 0.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    // A failed ASSERT leaves only this function; the caller runs on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size()) << path.toStdString();
}

// Returns what save returned, with an exception counted as false, or nullopt when the child could
// not be limited or did not exit normally. What save changes in memory stays in the child.
std::optional<bool> RunWithFileSizeLimit(qint64 limitBytes, const std::function<bool()>& save) {
    const pid_t pid = ::fork();
    if (pid < 0) {
        ADD_FAILURE() << "fork failed";
        return std::nullopt;
    }
    if (pid == 0) {
        const rlimit limit{rlim_t(limitBytes), rlim_t(limitBytes)};
        ::signal(SIGXFSZ, SIG_IGN);
        // With SIGXFSZ ignored, a write past the limit fails with an error that save can see,
        // instead of killing the child.
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(3);
        bool saved = false;
        try {
            saved = save();
        } catch (...) {
            saved = false;
        }
        // _exit: no exit handlers (nor the leak check) of the parent's copy run here.
        ::_exit(saved ? 0 : 1);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) > 1)
        return std::nullopt;
    return WEXITSTATUS(status) == 0;
}

namespace {
std::mutex gUnhandledLock;
// The registered collector, not owned; null while there is none. Guarded by gUnhandledLock.
TUnhandledFailures* gUnhandledKept = nullptr;
} // namespace

void ReportUnhandledFailure(const QString& message) {
    {
        std::lock_guard<std::mutex> lock(gUnhandledLock);
        if (gUnhandledKept) {
            // The outer lock is still held here, so the collector's destructor, which needs it
            // too, cannot finish during the append. Lock order: gUnhandledLock, then FLock.
            QMutexLocker keep(&gUnhandledKept->FLock);
            gUnhandledKept->FMessages.append(message);
            return;
        }
    }
    ADD_FAILURE() << "an exception reached the top of the event loop: " << message.toStdString();
}

TUnhandledFailures::TUnhandledFailures() {
    std::lock_guard<std::mutex> lock(gUnhandledLock);
    gUnhandledKept = this;
}

TUnhandledFailures::~TUnhandledFailures() {
    std::lock_guard<std::mutex> lock(gUnhandledLock);
    gUnhandledKept = nullptr;
}

QStringList TUnhandledFailures::Messages() const {
    QMutexLocker lock(&FLock);
    return FMessages;
}

// Returns whether run was called. Only the soft limit is lowered, because an unprivileged process
// cannot raise its hard limit again.
bool WithFileSizeLimitOnThisProcess(qint64 limitBytes, const std::function<void()>& run) {
    rlimit before{};
    if (::getrlimit(RLIMIT_FSIZE, &before) != 0) return false;
    if (before.rlim_max != RLIM_INFINITY && before.rlim_max < rlim_t(limitBytes)) return false;
    struct sigaction ignore {};
    struct sigaction previous {};
    ignore.sa_handler = SIG_IGN;
    // Ignored before the limit drops and restored after it is lifted, so that at no point can an
    // oversized write end the test process.
    if (::sigaction(SIGXFSZ, &ignore, &previous) != 0) return false;
    rlimit lowered = before;
    lowered.rlim_cur = rlim_t(limitBytes);
    const bool limited = ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    if (limited) {
        run();
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &before), 0);
    }
    ::sigaction(SIGXFSZ, &previous, nullptr);
    return limited;
}

// The value of a "name: number kB" line in bytes: "VmSize: 2048 kB" gives 2097152. Returns -1 when
// the file or the field is missing.
qint64 OwnStatusBytes(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(QByteArray(field) + ':'))
            return line.mid(qstrlen(field) + 1).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

// The field must measure what the resource limits, as VmSize does for RLIMIT_AS. With 300 MB in
// use and 50 MB of headroom the soft limit becomes 350 MB. False means run was not called.
bool WithLimitOnThisProcess(int resource, const char* field, qint64 headroomBytes, const std::function<void()>& run) {
    const qint64 used = OwnStatusBytes(field);
    rlimit before{};
    if (used <= 0 || getrlimit(resource, &before) != 0) return false;
    if (before.rlim_max != RLIM_INFINITY && before.rlim_max < rlim_t(used + headroomBytes)) return false;
    rlimit lowered = before;
    lowered.rlim_cur = rlim_t(used + headroomBytes);
    if (setrlimit(resource, &lowered) != 0) return false;
    run();
    EXPECT_EQ(setrlimit(resource, &before), 0);
    return true;
}

std::optional<bool> RunWithAddressLimit(qint64 headroomBytes, const std::function<bool()>& run) {
    const pid_t pid = ::fork();
    if (pid < 0) {
        ADD_FAILURE() << "fork failed";
        return std::nullopt;
    }
    if (pid == 0) {
        // The size of the address space now ("VmSize" of /proc/self/status, in kB).
        qint64 used = -1;
        QFile status(QStringLiteral("/proc/self/status"));
        if (status.open(QIODevice::ReadOnly))
            for (const QByteArray& line : status.readAll().split('\n'))
                if (line.startsWith("VmSize:")) used = line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
        if (used <= 0) ::_exit(3);
        const rlimit limit{rlim_t(used + headroomBytes), rlim_t(used + headroomBytes)};
        if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(3);
        // A report of the address sanitizer that runs out of memory itself waits for ever.
        ::alarm(120);
        bool result = false;
        try {
            result = run();
        } catch (...) {
            result = false;
        }
        ::_exit(result ? 0 : 1);
    }
    int status = 0;
    // Status 3 (no limit set) and a child ended by a signal, such as the alarm's, both give
    // nullopt.
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) > 1)
        return std::nullopt;
    return WEXITSTATUS(status) == 0;
}

// The header may claim any size, but only 16 zero bytes of pixel data follow its 54 bytes.
QByteArray HostileBmp(qint32 width, qint32 height) {
    QByteArray b(70, '\0');
    auto put32 = [&](int at, quint32 v) {
        // Least significant byte first, as BMP stores numbers: 70 becomes 46 00 00 00 in hex.
        for (int i = 0; i < 4; ++i)
            b[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, 70);  // file size
    put32(10, 54); // pixel data offset
    put32(14, 40); // header size
    put32(18, quint32(width));
    put32(22, quint32(height));
    b[26] = 1;  // planes
    b[28] = 24; // bits per pixel
    // Unsigned, so a large product wraps: 65536 by 65536 gives 0.
    put32(34, quint32(width) * quint32(height) * 3);
    return b;
}

// The checksum covers type and data but not the length, so a false claimedLength leaves it valid
// for the bytes present. The type needs four readable characters.
QByteArray PngChunk(const char* type, const QByteArray& data, std::optional<quint32> claimedLength) {
    const QByteArray body = QByteArray(type, 4) + data;
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : body) {
        crc ^= quint8(byte);
        // The subtraction yields a mask of all ones when the low bit is set, else zero, so the
        // polynomial is applied without a branch.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    QByteArray chunk(4, '\0');
    qToBigEndian<quint32>(claimedLength.value_or(quint32(data.size())), chunk.data());
    chunk += body;
    QByteArray tail(4, '\0');
    qToBigEndian<quint32>(~crc, tail.data());
    return chunk + tail;
}

// Returns whether run ended within the given seconds. A reader blocked opening the pipe wakes when
// a writer opens it, and reads end of file once that writer closes.
bool RunLettingGoOfPipe(const QString& fifo, int seconds, const std::function<void()>& run) {
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    bool inTime = true;
    // The watchdog: once the time is up, it opens the pipe for writing and closes it again
    // until run has ended.
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> guard(lock);
        if (ended.wait_for(guard, std::chrono::seconds(seconds), [&] { return done; })) return;
        inTime = false;
        while (!done) {
            guard.unlock();
            // Without a reader a non-blocking open for writing fails at once, so the watchdog
            // cannot get stuck itself. The lock is released meanwhile so that done can be set.
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) ::close(fd);
            guard.lock();
            ended.wait_for(guard, std::chrono::milliseconds(100), [&] { return done; });
        }
    });
    run();
    {
        const std::lock_guard<std::mutex> guard(lock);
        done = true;
    }
    ended.notify_all();
    // The thread uses this function's locals by reference, so it must end first; after that inTime
    // can be read without the lock.
    watchdog.join();
    return inTime;
}

// Counts the bytes that read calls returned, from the page cache too; compare two calls to measure
// the work between them. Returns -1 if unavailable.
qint64 BytesReadSoFar() {
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:")) return line.mid(6).trimmed().toLongLong();
    return -1;
}

void MakeFifo(const QString& path) {
    // Fails if the path already exists.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0) << path.toStdString();
}

} // namespace qv::test
