// The set-up the README promises: the package installation waits for another one that holds
// the package manager's lock, and `make run` opens the event file it is given, at the place the
// README names.

#include "common/test_support.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv {
namespace {

void WriteScript(const QString& path, const QByteArray& body) {
    test::WriteFile(path, "#!/bin/sh\n" + body);
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
}

TEST(SetupScripts, BootstrapWaitsForThePackageManagersLock) {
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    const QString log = bin.filePath(QStringLiteral("apt.log"));
    // Every package is missing; the package manager's lock is held by another installation,
    // which an apt-get without a lock timeout does not wait for.
    WriteScript(bin.filePath(QStringLiteral("dpkg")), "exit 1\n");
    WriteScript(bin.filePath(QStringLiteral("sudo")), "exec \"$@\"\n");
    WriteScript(bin.filePath(QStringLiteral("apt-get")),
                "echo \"$*\" >> '" + log.toUtf8() +
                    "'\n"
                    "case \"$*\" in *DPkg::Lock::Timeout=*) exit 0 ;; esac\n"
                    "echo 'E: Could not get lock /var/lib/dpkg/lock-frontend' >&2\nexit 100\n");
    for (const QStringList& args : {QStringList{}, QStringList{QStringLiteral("fuzz")}}) {
        QFile::remove(log);
        QProcess bootstrap;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PATH"), bin.path() + u':' + env.value(QStringLiteral("PATH")));
        bootstrap.setProcessEnvironment(env);
        bootstrap.start(test::SourceDir() + QStringLiteral("/scripts/bootstrap"), args);
        ASSERT_TRUE(bootstrap.waitForFinished(60000));
        EXPECT_EQ(bootstrap.exitCode(), 0) << bootstrap.readAllStandardError().toStdString();
        const QList<QByteArray> calls = test::ReadAll(log).trimmed().split('\n');
        ASSERT_EQ(calls.size(), 2) << test::ReadAll(log).toStdString();
        EXPECT_TRUE(calls[0].contains("update"));
        EXPECT_TRUE(calls[1].contains("install"));
        for (const QByteArray& call : calls)
            EXPECT_TRUE(call.contains("DPkg::Lock::Timeout=600")) << call.toStdString();
    }
}

TEST(SetupScripts, MakeRunOpensTheGivenEventFileWithTheExecutableTheReadmeNames) {
    QProcess make;
    make.setWorkingDirectory(test::SourceDir());
    make.start(QStringLiteral("make"), {QStringLiteral("-n"), QStringLiteral("run"),
                                        QStringLiteral("ARGS=plan.qve")});
    ASSERT_TRUE(make.waitForFinished(60000));
    ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();
    const QByteArray commands = make.readAllStandardOutput();
    const QByteArray executable = "build/run/src/app/quorvel";
    EXPECT_TRUE(commands.contains(executable + " plan.qve")) << commands.toStdString();
    const QByteArray readme = test::ReadAll(test::SourceDir() + QStringLiteral("/README.md"));
    EXPECT_TRUE(readme.contains("`" + executable + " plan.qve`")) << "README";
    EXPECT_TRUE(readme.contains("`make run ARGS=plan.qve`")) << "README";
}

} // namespace
} // namespace qv
