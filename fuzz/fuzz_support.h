#pragma once

// What every fuzz target shares: a Qt application on the offscreen platform, program folders
// pointed at the source tree, the log silenced, and a scratch file for readers that take a
// file name.

#include "foundation/logger.h"
#include "foundation/shell_services.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QString>

#ifdef QV_FUZZ_WIDGETS
#include <QApplication>
#endif

#include <cstddef>
#include <cstdint>

namespace qv::fuzz {

class TQuietLog : public IQVLogSink {
public:
    void AddLine(const QString&) override {}
};

inline void Init() {
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QUORVEL_PROGRAM_DIR", QV_SOURCE_ROOT);
    qputenv("QUORVEL_USER_DIR", QFile::encodeName(QDir::tempPath() + "/qv-fuzz-user"));
#ifdef QV_FUZZ_WIDGETS
    static QApplication app(argc, argv);
#else
    static QGuiApplication app(argc, argv);
#endif
    static TQuietLog log;
    TQVLogger::SetLogSink(&log);
    TQVLogger::SetDebugOutput(&log);
}

inline QByteArray Bytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// A file of this process holding the input, for readers that open files themselves.
inline QString ScratchFile(const QByteArray& bytes, const QString& suffix) {
    // In memory where there is such a folder: the readers are tested here, not the disk.
    static const QString folder =
        QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    static const QString base =
        folder + QStringLiteral("/qv-fuzz-%1").arg(QCoreApplication::applicationPid());
    const QString path = base + suffix;
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
    return path;
}

} // namespace qv::fuzz

// Every target starts the same way; targets that need more do it on their first input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qv::fuzz::Init();
    return 0;
}
