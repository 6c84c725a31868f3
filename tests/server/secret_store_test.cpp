// The secret store: the owner-only file in every run, the Secret Service under a private
// session bus with its own keyring daemon.

#include "common/test_support.h"
#include "server/secret_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace qv {
namespace {

// Stores, replaces, reads and clears a secret; what every store must do alike.
void ExerciseStore(IQVSecretStore& store) {
    const QString key = QStringLiteral("server http://127.0.0.1:1/ user anna");
    EXPECT_FALSE(store.LookupSecret(key).has_value());
    QString error;
    ASSERT_TRUE(store.StoreSecret(key, QStringLiteral("first"), &error)) << error.toStdString();
    ASSERT_TRUE(store.StoreSecret(key, QStringLiteral("pä ss\nwörd"), &error)) << error.toStdString();
    EXPECT_EQ(store.LookupSecret(key), std::optional<QString>(QStringLiteral("pä ss\nwörd")));
    EXPECT_FALSE(store.LookupSecret(QStringLiteral("another key")).has_value());
    EXPECT_TRUE(store.ClearSecret(key));
    EXPECT_FALSE(store.LookupSecret(key).has_value());
}

TEST(SecretStore, FileIsOwnerOnly) {
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("sub/qvsecrets.json"));
    TQVFileSecretStore store(name);
    ExerciseStore(store);
    store.StoreSecret(QStringLiteral("k"), QStringLiteral("v"));
    EXPECT_EQ(QFileInfo(name).permissions(),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
    EXPECT_FALSE(test::ReadAll(name).contains("\"v\"")); // not readable at a glance
}

// A file of secrets the store cannot read as such (damaged, larger than its bound) may still
// hold the user's secrets: it was replaced by the next store, losing them. It is kept now; a
// store and a clear fail naming the file and why, and a lookup finds nothing. A file left empty
// (a full disk under an earlier version) holds nothing to lose: a store fills it.
TEST(SecretStore, AFileThatCannotBeReadIsKeptAndAStoreIntoItSaysWhy) {
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("qvsecrets.json"));
    const struct {
        const char* name;
        QByteArray content;
        const char* reason;
    } cases[] = {
        {"damaged", "{\"k\": \"dg==\", \"other\": \"b3Ro", "it is damaged"},
        {"no object", "[\"dg==\"]", "it is damaged"},
        {"larger than 1 MB", "{\"k\": \"dg==\"" + QByteArray(1024 * 1024, ' ') + "}", "larger than 1048576 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::WriteFile(name, c.content);
        TQVFileSecretStore store(name);
        EXPECT_FALSE(store.LookupSecret(QStringLiteral("k")).has_value());
        QString error;
        EXPECT_FALSE(store.StoreSecret(QStringLiteral("new"), QStringLiteral("w"), &error));
        EXPECT_TRUE(error.contains(name) && error.contains(QLatin1String(c.reason))) << error.toStdString();
        EXPECT_FALSE(store.ClearSecret(QStringLiteral("k")));
        EXPECT_EQ(test::ReadAll(name), c.content);
    }
    test::WriteFile(name, "");
    TQVFileSecretStore store(name);
    EXPECT_TRUE(store.StoreSecret(QStringLiteral("k"), QStringLiteral("w")));
    EXPECT_EQ(store.LookupSecret(QStringLiteral("k")), std::optional<QString>(QStringLiteral("w")));
}

// On a full disk the store wrote the file empty (or cut it off) and said it had stored the
// secret. It fails now, and the file keeps every secret it held.
TEST(SecretStore, AStoreOnAFullDiskFailsAndKeepsTheFile) {
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("qvsecrets.json"));
    TQVFileSecretStore store(name);
    for (const char* key : {"server anna", "mail password", "mail web api key"})
        ASSERT_TRUE(store.StoreSecret(QLatin1String(key), QStringLiteral("Sommerfest 2026, Saal 3")));
    const QByteArray three = test::ReadAll(name);
    const std::optional<bool> stored = test::RunWithFileSizeLimit(three.size() + 8, [&] {
        return store.StoreSecret(QStringLiteral("dbsource:Club"), QStringLiteral("geheim"));
    });
    ASSERT_TRUE(stored.has_value());
    EXPECT_FALSE(*stored);
    EXPECT_EQ(test::ReadAll(name), three);
    EXPECT_EQ(store.LookupSecret(QStringLiteral("mail password")),
              std::optional<QString>(QStringLiteral("Sommerfest 2026, Saal 3")));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("qvsecrets.json")});

    // A link in the file's place stays when the store fails (it is replaced when it succeeds).
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere.json"));
    ASSERT_TRUE(QFile::rename(name, elsewhere));
    ASSERT_TRUE(QFile::link(QStringLiteral("elsewhere.json"), name));
    EXPECT_EQ(test::RunWithFileSizeLimit(three.size() + 8, [&] {
                  return store.StoreSecret(QStringLiteral("dbsource:Club"), QStringLiteral("geheim"));
              }),
              std::optional<bool>(false));
    EXPECT_EQ(QFileInfo(name).symLinkTarget(), elsewhere);
    EXPECT_EQ(test::ReadAll(elsewhere), three);
}

// The file of secrets was read whole, whatever it was: a named pipe in its place blocked the
// program for good, a link to /dev/zero read until memory ran out. Only a regular file of at
// most 1 MB is read; anything else holds no secret. Each lookup runs in a child process that
// ends by itself, so that the test fails rather than hangs. A store replaces what is there by a
// regular file of the owner's: a link is not written through (the secrets would go where it
// points).
TEST(SecretStore, OnlyARegularFileWithinItsBoundIsReadAndALinkIsNotWrittenThrough) {
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("qvsecrets.json"));
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere.json"));
    const QByteArray large = "{\"k\": \"dg==\"" + QByteArray(1024 * 1024, ' ') + "}";
    const struct {
        const char* name;
        std::function<void()> make;
        bool store; // never through the link to /dev/zero
    } cases[] = {
        {"pipe", [&] { test::MakeFifo(name); }, true},
        {"link to /dev/zero", [&] { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), name)); }, false},
        {"larger than 1 MB", [&] { test::WriteFile(name, large); }, false}, // kept: see below
        {"link to a file elsewhere",
         [&] {
             test::WriteFile(elsewhere, "{}");
             ASSERT_TRUE(QFile::link(elsewhere, name));
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(name);
        c.make();
        TQVFileSecretStore store(name);
        const std::optional<bool> none = test::RunWithAddressLimit(
            512ll * 1024 * 1024, [&] { return !store.LookupSecret(QStringLiteral("k")).has_value(); });
        EXPECT_TRUE(none.has_value()) << "the lookup did not end";
        EXPECT_TRUE(none.value_or(false));
        if (!c.store || !none.value_or(false)) continue;
        QString error;
        EXPECT_TRUE(store.StoreSecret(QStringLiteral("k"), QStringLiteral("w"), &error)) << error.toStdString();
        EXPECT_TRUE(QFileInfo(name).isFile() && !QFileInfo(name).isSymLink());
        EXPECT_EQ(store.LookupSecret(QStringLiteral("k")), std::optional<QString>(QStringLiteral("w")));
    }
    EXPECT_EQ(test::ReadAll(elsewhere), "{}");
}

TEST(SecretStore, WithoutSessionBusTheFileIsUsed) {
    const QByteArray saved = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    QTemporaryDir dir;
    const std::unique_ptr<IQVSecretStore> store = CreateSecretStore(dir.path());
    EXPECT_EQ(store->Kind(), QStringLiteral("file"));
    if (!saved.isEmpty()) qputenv("DBUS_SESSION_BUS_ADDRESS", saved);
}

// Runs inside the private session that the next test starts.
TEST(SecretServiceSession, StoresInTheKeyring) {
    if (qEnvironmentVariableIsEmpty("QV_SECRET_SERVICE_SESSION")) GTEST_SKIP() << "run by SecretStore.SecretService";
    ASSERT_TRUE(TQVSecretServiceStore::Available());
    QTemporaryDir dir;
    const std::unique_ptr<IQVSecretStore> store = CreateSecretStore(dir.path());
    EXPECT_EQ(store->Kind(), QStringLiteral("secret-service"));
    ExerciseStore(*store);
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST(SecretStore, SecretService) {
    const QString session = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
    const QString keyring = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
    if (session.isEmpty() || keyring.isEmpty()) GTEST_SKIP() << "dbus-run-session or gnome-keyring-daemon missing";
    QTemporaryDir home;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QV_SECRET_SERVICE_SESSION"), QStringLiteral("1"));
    // The keyring lives in the test's own folder.
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(session, {QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
                          QStringLiteral("printf test | gnome-keyring-daemon --unlock --components=secrets >/dev/null && "
                                         "exec \"$0\" --gtest_filter=SecretServiceSession.*"),
                          QCoreApplication::applicationFilePath()});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QByteArray out = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
}

} // namespace
} // namespace qv
