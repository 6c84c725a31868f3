#include "common/test_support.h"

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace qv::test {

QImage Canvas(int w, int h, QColor fill) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(fill);
    return img;
}

QImage SolidImage(int w, int h, QRgb colour) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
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

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size()) << path.toStdString();
}

} // namespace qv::test
