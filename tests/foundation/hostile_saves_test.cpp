// Saves that meet a hostile system: a file-size limit, a full disk, a read-only file.

#include <gtest/gtest.h>

#include "common/test_support.h"
#include "foundation/checked_file.h"

#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace qv;

// The program ignores the file-size signal as it starts: a save past the limit fails and says
// so, instead of ending the process.
TEST(HostileSaves, AFileSizeLimitFailsTheSaveInsteadOfEndingTheProgram) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("hall.qve"));
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_DFL);
        IgnoreFileSizeSignal();
        const rlimit limit{4096, 4096};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(3);
        QString error;
        const bool saved = SaveFileChecked(path, QByteArray(100000, 'x'), error);
        ::_exit(saved ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

// A full disk names the file and the system's reason, never "Unknown error".
TEST(HostileSaves, AFullDiskSaysWhichFileAndWhy) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("gala.qve"));
    for (const qsizetype size : {qsizetype(6000), qsizetype(200000)}) {
        SCOPED_TRACE(size);
        QString error;
        // The message travels back from the child through a file.
        const QString report = dir.filePath(QStringLiteral("error.txt"));
        const std::optional<bool> saved = test::RunWithFileSizeLimit(4096, [&] {
            const bool ok = SaveFileChecked(path, QByteArray(size, 'x'), error);
            QFile out(report);
            if (out.open(QIODevice::WriteOnly)) out.write(error.left(1000).toUtf8());
            return ok;
        });
        ASSERT_TRUE(saved.has_value());
        EXPECT_FALSE(*saved);
        const QString message = QString::fromUtf8(test::ReadAll(report));
        EXPECT_TRUE(message.contains(path)) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("File too large"))) << message.toStdString();
        EXPECT_FALSE(message.contains(QStringLiteral("Unknown error"))) << message.toStdString();
    }
}

// A file the user made read-only keeps its permissions when the program saves over it (as
// root the save is allowed; otherwise it is refused and the file stays as it was).
TEST(HostileSaves, AReadOnlyFileKeepsItsPermissions) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kept.qve"));
    test::WriteFile(path, "old");
    const QFile::Permissions readOnly = QFile::ReadOwner | QFile::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(path, readOnly));
    // The "user" flags say what this process may do (as root: everything), not the file's mode.
    const auto mode = [&] {
        return QFile::permissions(path) &
               ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
    };
    QString error;
    const bool saved = SaveFileChecked(path, "new", error);
    EXPECT_EQ(test::ReadAll(path), saved ? QByteArray("new") : QByteArray("old"));
    EXPECT_EQ(mode(), readOnly);
    EXPECT_EQ(::geteuid() == 0, saved) << error.toStdString();
}
