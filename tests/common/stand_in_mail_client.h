#pragma once

// A stand-in for xdg-email, first on PATH for its lifetime. It writes its arguments, one a line,
// and ends with the status it is told: at once, or held until released, as a mail client that
// keeps xdg-email waiting while the planner writes the mail. It waits on a named pipe, not on a
// timer, and nothing of it is left running when the object goes, whatever the test did.

#include "common/test_support.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv::test {

class TStandInMailClient {
public:
    TStandInMailClient() : FOldPath(qgetenv("PATH")) {
        qputenv("PATH", QFile::encodeName(FBin.path()) + ':' + FOldPath);
        ::mkfifo(QFile::encodeName(Path("hold")).constData(), 0600);
    }
    ~TStandInMailClient() {
        qputenv("PATH", FOldPath);
        Release();
        // One that did not reach its pipe yet, or never read it, is ended.
        if (const pid_t pid = Pid(); pid > 0 && Running()) ::kill(pid, SIGKILL);
        if (!QTest::qWaitFor([this] { return !Running(); }, 5000)) ADD_FAILURE() << "the stand-in mail client still runs";
    }
    TStandInMailClient(const TStandInMailClient&) = delete;
    TStandInMailClient& operator=(const TStandInMailClient&) = delete;

    // The next runs end with the status; held ones only once released. A run still starting
    // keeps the script it was started with.
    void EndsWith(int status, bool held = false) {
        QFile::remove(Path("args.txt"));
        QFile::remove(Path("pid"));
        const QByteArray dir = QFile::encodeName(FBin.path());
        WriteFile(Path("xdg-email.new"),
                  "#!/bin/sh\n"
                  "echo $$ > \"" + dir + "/pid\"\n"
                  "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + dir + "/args.tmp\"\n"
                  "mv \"" + dir + "/args.tmp\" \"" + dir + "/args.txt\"\n" +
                  (held ? "read line < \"" + dir + "/hold\"\n" : QByteArray()) +
                  "exit " + QByteArray::number(status) + "\n");
        QFile::setPermissions(Path("xdg-email.new"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ::rename(QFile::encodeName(Path("xdg-email.new")).constData(), QFile::encodeName(Path("xdg-email")).constData());
    }
    // The arguments of the last run, once it has written them (empty when it never ran).
    QStringList Args() const {
        if (!QTest::qWaitFor([this] { return QFile::exists(Path("args.txt")); }, 5000)) return {};
        return QString::fromUtf8(ReadAll(Path("args.txt"))).split(u'\n', Qt::SkipEmptyParts);
    }
    // Whether a run started (since EndsWith) within timeoutMs: false for a check that none did.
    bool Started(int timeoutMs) const {
        return QTest::qWaitFor([this] { return QFile::exists(Path("pid")); }, timeoutMs);
    }
    // Whether the last run is still running (not merely waiting to be reaped).
    bool Running() const {
        const pid_t pid = Pid();
        if (pid <= 0 || ::kill(pid, 0) != 0) return false;
        const QByteArray stat = ReadAll(QStringLiteral("/proc/%1/stat").arg(pid));
        const qsizetype close = stat.lastIndexOf(')');
        return close < 0 || stat.mid(close + 2, 1) != "Z";
    }
    // Lets a held run end with its status. A run that has written its arguments may not have
    // opened the pipe yet: it is waited for while it runs.
    void Release() {
        int fd = -1;
        const bool settled = QTest::qWaitFor([&] {
            fd = ::open(QFile::encodeName(Path("hold")).constData(), O_WRONLY | O_NONBLOCK);
            return fd >= 0 || !Running();
        }, 5000);
        if (!settled || fd < 0) return;
        const ssize_t written = ::write(fd, "go\n", 3);
        (void)written;
        ::close(fd);
    }
    // Waits until the last run has ended and was reaped by the program.
    bool Ended(int timeoutMs = 5000) const {
        return QTest::qWaitFor([this] { return Pid() > 0 && ::kill(Pid(), 0) != 0; }, timeoutMs);
    }

private:
    QString Path(const char* name) const { return FBin.filePath(QLatin1String(name)); }
    pid_t Pid() const { return pid_t(ReadAll(Path("pid")).trimmed().toLongLong()); }

    QTemporaryDir FBin;
    QByteArray FOldPath;
};

} // namespace qv::test
