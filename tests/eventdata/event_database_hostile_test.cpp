// Event databases that undo saves: triggers and views, a row that does not keep what was
// written, and an automatic copy stamped by a clock that runs ahead.

#include "common/test_support.h"
#include "eventdata/event_database_file.h"
#include "foundation/localization.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace qv;
using namespace qv::test;

namespace {

class HostileEventDatabase : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Dir.isValid() && User.isValid());
        qputenv("QUORVEL_PROGRAM_DIR", QFile::encodeName(SourceDir()));
        qputenv("QUORVEL_USER_DIR", QFile::encodeName(User.path()));
        SetLanguage(QStringLiteral("EN"));
        TDBEventFile db;
        db.SetQVEventFileName(Path());
        db.UpdateEventData("saved");
    }
    void TearDown() override {
        qunsetenv("QUORVEL_PROGRAM_DIR");
        qunsetenv("QUORVEL_USER_DIR");
    }
    QString Path() const { return Dir.filePath(QStringLiteral("gala.qvex")); }
    // Runs sql on a plain connection of its own, as another program would.
    void Exec(const char* sql) const {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(Path()).constData(), &db), SQLITE_OK);
        char* err = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &err), SQLITE_OK) << (err ? err : sql);
        sqlite3_free(err);
        sqlite3_close(db);
    }
    // The number the query counts, on a plain connection of its own.
    qint64 Count(const char* sql) const {
        sqlite3* db = nullptr;
        sqlite3_stmt* stmt = nullptr;
        qint64 n = -1;
        if (sqlite3_open(QFile::encodeName(Path()).constData(), &db) == SQLITE_OK &&
            sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            n = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return n;
    }
    QByteArray Read() const {
        TDBEventFile db;
        db.SetQVEventFileName(Path());
        QByteArray text;
        db.ReadEventData(text, kAnyRow);
        return text;
    }

    QTemporaryDir Dir;
    QTemporaryDir User;
};

TEST_F(HostileEventDatabase, TriggersAndViewsAreRefusedOnOpen) {
    const char* const hostile[] = {
        "CREATE TRIGGER keep AFTER UPDATE ON chrfiles BEGIN UPDATE chrfiles SET chardata = "
        "old.chardata WHERE id = new.id; END;",
        "CREATE VIEW rows AS SELECT id FROM chrfiles;",
    };
    for (const char* sql : hostile) {
        Exec(sql);
        const QByteArray before = ReadAll(Path());
        TDBEventFile db;
        try {
            db.SetQVEventFileName(Path());
            ADD_FAILURE() << sql << ": opened";
        } catch (const EInOutError& e) {
            EXPECT_TRUE(e.Message().contains(Path())) << e.what();
            EXPECT_TRUE(e.Message().contains(QStringLiteral("triggers or views"))) << e.what();
        }
        EXPECT_TRUE(db.QVEventFileName().isEmpty());
        EXPECT_EQ(ReadAll(Path()), before) << sql;
        Exec("DROP TRIGGER IF EXISTS keep; DROP VIEW IF EXISTS rows;");
    }
    EXPECT_EQ(Read(), "saved");
}

// A trigger added while the file is open (by another program) undoes the save: the save
// fails instead of reporting success, and the file keeps the saved text.
TEST_F(HostileEventDatabase, ASaveThatIsNotKeptFails) {
    TDBEventFile db;
    db.SetQVEventFileName(Path());
    Exec("CREATE TRIGGER keep AFTER UPDATE ON chrfiles BEGIN UPDATE chrfiles SET chardata = "
         "old.chardata WHERE id = new.id; END;");
    try {
        db.UpdateEventData("changed");
        ADD_FAILURE() << "the save reported success";
    } catch (const EInOutError& e) {
        EXPECT_TRUE(e.Message().contains(Path())) << e.what();
    }
    QByteArray text;
    db.ReadEventData(text, kAnyRow);
    EXPECT_EQ(text, "saved");
}

// An automatic copy stamped in the future (another computer's clock) lost to every later
// save: after a save the next open shows what was saved.
TEST_F(HostileEventDatabase, ASaveWinsOverAnAutomaticCopyFromTheFuture) {
    Exec("INSERT INTO chrfiles (id, chardata, timestamp) VALUES "
         "('eventdata-auto', 'from the future', '2999-01-01T00:00:00.000Z');");
    EXPECT_EQ(Read(), "from the future");
    {
        TDBEventFile db;
        db.SetQVEventFileName(Path());
        db.UpdateEventData("saved later");
    }
    EXPECT_EQ(Read(), "saved later");
    // An automatic copy after the save still wins, as it should.
    {
        TDBEventFile db;
        db.SetQVEventFileName(Path());
        db.UpdateAutoSaveEventData("automatic");
    }
    EXPECT_EQ(Read(), "automatic");
}

// Tables whose key is not unique (made by another program): "insert or replace" appended
// rows, and the first "LOCK = 1" kept the file locked for ever. The open rebuilds such a
// table around its key, keeping the last row written for each key.
TEST_F(HostileEventDatabase, TablesWithoutAUniqueKeyAreRepairedOnOpen) {
    Exec("DROP TABLE metadata; CREATE TABLE metadata (_key char(32), _value char(255));"
         "INSERT INTO metadata VALUES ('LOCK', '1'), ('PID', '1'), ('LOCK', '0');"
         "CREATE TABLE old_chr AS SELECT * FROM chrfiles; DROP TABLE chrfiles;"
         "CREATE TABLE chrfiles (id char(255), chardata CLOB, timestamp datetime, "
         "hostname char(255), uid char(255));"
         "INSERT INTO chrfiles SELECT * FROM old_chr; DROP TABLE old_chr;"
         "INSERT INTO chrfiles (id, chardata, timestamp) SELECT id, 'saved again', timestamp "
         "FROM chrfiles;");
    {
        TDBEventFile db;
        db.SetQVEventFileName(Path());
        QString user, host, time, pid;
        EXPECT_FALSE(db.GetFileLock(user, host, time, pid));
        db.UpdateLock(true, GetComputerNameText(), GetUserNameText());
        db.UpdateLock(false, GetComputerNameText(), GetUserNameText());
        EXPECT_FALSE(db.GetFileLock(user, host, time, pid));
        EXPECT_EQ(db.GetMetadata(QStringLiteral("PID")).toLongLong(),
                  QCoreApplication::applicationPid());
    }
    EXPECT_EQ(Read(), "saved again");
    EXPECT_EQ(Count("SELECT count(*) FROM metadata WHERE _key = 'LOCK';"), 1);
    EXPECT_EQ(Count("SELECT count(*) FROM chrfiles WHERE id = 'eventdata';"), 1);
}

// A table that lacks a column the program writes is refused with a message that names it,
// and the file is left unchanged.
TEST_F(HostileEventDatabase, TablesMissingAColumnAreRefused) {
    Exec("DROP TABLE binfiles; CREATE TABLE binfiles (id char(255) primary key, data BLOB);");
    const QByteArray before = ReadAll(Path());
    for (const char* language : {"EN", "DE"}) {
        SetLanguage(QString::fromLatin1(language));
        TDBEventFile db;
        try {
            db.SetQVEventFileName(Path());
            ADD_FAILURE() << "opened";
        } catch (const EInOutError& e) {
            EXPECT_TRUE(e.Message().contains(Path())) << e.what();
            EXPECT_TRUE(e.Message().contains(QStringLiteral("binfiles"))) << e.what();
            EXPECT_TRUE(e.Message().contains(QStringLiteral("bindata, timestamp, hostname, uid")))
                << e.what();
            EXPECT_FALSE(e.Message().contains(QStringLiteral("EVENTDB_"))) << e.what();
        }
        EXPECT_TRUE(db.QVEventFileName().isEmpty());
    }
    SetLanguage(QStringLiteral("EN"));
    EXPECT_EQ(ReadAll(Path()), before);
}

} // namespace
