#include "common/test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace qv::test {

QString DataDir() {
    const QString fromEnv = qEnvironmentVariable("QV_TEST_DATA");
    if (!fromEnv.isEmpty()) return fromEnv;
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("data"));
}

QString DataFile(const QString& relative) { return QDir(DataDir()).absoluteFilePath(relative); }

QString ArtifactDir() {
    // Test executables live in build/<kind>/tests; pictures go to build/<kind>/artifacts.
    QDir dir(QCoreApplication::applicationDirPath());
    dir.cdUp();
    dir.mkpath(QStringLiteral("artifacts"));
    return dir.absoluteFilePath(QStringLiteral("artifacts"));
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

} // namespace qv::test
