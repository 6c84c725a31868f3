#include <gtest/gtest.h>

#include "common/test_support.h"
#include "foundation/checked_file.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

using namespace qv;

namespace {

// The names in the folder, so that a test can see that no temporary file was left behind.
QStringList FolderEntries(const QTemporaryDir& dir) {
    return QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System,
                                      QDir::Name);
}

} // namespace

TEST(ReadRegularFile, ReadsOnlyRegularFilesWithinTheLimit) {
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain.txt"));
    const QString empty = dir.filePath(QStringLiteral("empty.txt"));
    const QString folder = dir.filePath(QStringLiteral("folder"));
    const QString fifo = dir.filePath(QStringLiteral("pipe.qvr"));
    const QString zero = dir.filePath(QStringLiteral("zero.qvr"));
    const QString dangling = dir.filePath(QStringLiteral("dangling.ini"));
    test::WriteFile(plain, "0123456789");
    test::WriteFile(empty, "");
    QDir().mkpath(folder);
    test::MakeFifo(fifo);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("nowhere")), dangling));

    const struct {
        QString path;
        qint64 limit;
        TFileReadResult expected;
        QByteArray data;     // when read
        const char* message; // part of the message when failed
    } cases[] = {
        {plain, 10, TFileReadResult::Read, "0123456789", ""},
        {plain, 1 << 20, TFileReadResult::Read, "0123456789", ""},
        {empty, 10, TFileReadResult::Read, "", ""},
        {plain, 9, TFileReadResult::Failed, {}, "larger than 9 bytes"},
        {folder, 100, TFileReadResult::Failed, {}, "not a regular file"},
        // Neither blocks nor reads without end.
        {fifo, 100, TFileReadResult::Failed, {}, "not a regular file"},
        {zero, 1 << 30, TFileReadResult::Failed, {}, "not a regular file"},
        {dangling, 100, TFileReadResult::Missing, {}, ""},
        {dir.filePath(QStringLiteral("none")), 100, TFileReadResult::Missing, {}, ""},
        {plain + QStringLiteral("/below"), 100, TFileReadResult::Missing, {}, ""},
        {QString(), 100, TFileReadResult::Missing, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        QByteArray data = "untouched";
        QString error;
        EXPECT_EQ(ReadRegularFile(c.path, c.limit, data, error), c.expected);
        if (c.expected == TFileReadResult::Read) {
            EXPECT_EQ(data, c.data);
            EXPECT_TRUE(error.isEmpty());
        } else {
            EXPECT_EQ(data, QByteArray("untouched"));
        }
        if (c.expected == TFileReadResult::Failed) {
            EXPECT_TRUE(error.contains(QLatin1String(c.message))) << error.toStdString();
            EXPECT_TRUE(error.contains(QDir::toNativeSeparators(c.path))) << error.toStdString();
        }
    }
}

TEST(CheckedSaveFile, WritesTheWholeFileOrLeavesTheOldOne) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.txt"));
    QString error;
    ASSERT_TRUE(SaveFileChecked(path, "first", error)) << error.toStdString();
    EXPECT_EQ(test::ReadAll(path), QByteArray("first"));
    ASSERT_TRUE(SaveFileChecked(path, "second, longer", error));
    EXPECT_EQ(test::ReadAll(path), QByteArray("second, longer"));

    {
        // Given up half-way: the target is untouched.
        TCheckedSaveFile file(path);
        ASSERT_TRUE(file.Open());
        ASSERT_TRUE(file.Write("half"));
        file.Cancel();
    }
    {
        // Dropped without a commit: the same.
        TCheckedSaveFile file(path);
        ASSERT_TRUE(file.Open());
        ASSERT_TRUE(file.Write("dropped"));
    }
    EXPECT_EQ(test::ReadAll(path), QByteArray("second, longer"));
    EXPECT_EQ(FolderEntries(dir), QStringList(QStringLiteral("doc.txt")));

    // A folder that cannot exist: the message names the file.
    const QString bad = path + QStringLiteral("/inner.txt");
    EXPECT_FALSE(SaveFileChecked(bad, "x", error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot write %1").arg(bad))) << error.toStdString();
}

// The real failure: the file system refuses bytes past a limit, as a full disk does. Sizes
// below and above Qt's 16 KB write buffer are tried, since bytes still in the buffer at the
// commit are the ones that used to be lost.
TEST(CheckedSaveFile, AFullDiskFailsTheSaveAndKeepsTheOldFileWhole) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    const QByteArray old = "[Old]\nkept=1\n";
    for (const qsizetype size : {qsizetype(6000), qsizetype(40000), qsizetype(200000)}) {
        SCOPED_TRACE(size);
        test::WriteFile(path, old);
        const QByteArray content(size, 'x');
        QString error;
        const std::optional<bool> saved = test::RunWithFileSizeLimit(
            4096, [&] { return SaveFileChecked(path, content, error); });
        ASSERT_TRUE(saved.has_value());
        EXPECT_FALSE(*saved);
        EXPECT_EQ(test::ReadAll(path), old);
        EXPECT_EQ(FolderEntries(dir), QStringList(QStringLiteral("settings.ini")));
        // Within the limit the same save succeeds.
        const std::optional<bool> small = test::RunWithFileSizeLimit(
            1 << 20, [&] { return SaveFileChecked(path, content, error); });
        ASSERT_TRUE(small.has_value());
        EXPECT_TRUE(*small);
        EXPECT_EQ(test::ReadAll(path), content);
    }
}
