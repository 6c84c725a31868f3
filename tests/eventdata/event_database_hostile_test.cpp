// Event databases that undo saves: triggers and views, a row that does not keep what was
// written, and an automatic copy stamped by a clock that runs ahead.

#include "common/test_support.h"
#include "eventdata/event_database_file.h"
#include "foundation/localization.h"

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
    QByteArray Read() const {
        TDBEventFile db;
        db.SetQVEventFileName(Path());
        QByteArray text;
        db.ReadEventData(text);
        return text;
    }

    QTemporaryDir Dir;
    QTemporaryDir User;
};

} // namespace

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
    db.ReadEventData(text);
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
