// The event database file: its tables and rows, the choice between the saved and the
// automatic copy, images, the lock record, the refusal of files that are not event databases,
// a writer killed at random moments, and two processes racing for the lock.

#include "common/large_event.h"
#include "common/test_support.h"
#include "eventdata/event_database_file.h"
#include "eventdata/event_xml_file.h"
#include "foundation/localization.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>
#include <functional>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

using namespace qv;
using namespace qv::test;

namespace {

// A second, plain connection to the file, to look at and tamper with what the class wrote.
class RawEventDatabase {
public:
    explicit RawEventDatabase(const QString& path) {
        EXPECT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &DB), SQLITE_OK);
    }
    ~RawEventDatabase() { sqlite3_close(DB); }
    void Exec(const char* sql) {
        char* err = nullptr;
        EXPECT_EQ(sqlite3_exec(DB, sql, nullptr, nullptr, &err), SQLITE_OK) << (err ? err : sql);
        sqlite3_free(err);
    }
    // The first column of every row, as text ("<null>" for NULL).
    QStringList Column(const char* sql) {
        QStringList values;
        sqlite3_stmt* stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(DB, sql, -1, &stmt, nullptr), SQLITE_OK) << sql;
        while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            values << (text ? QString::fromUtf8(text) : QStringLiteral("<null>"));
        }
        sqlite3_finalize(stmt);
        return values;
    }
    // The first column of every row, as bytes.
    QList<QByteArray> Bytes(const char* sql) {
        QList<QByteArray> values;
        sqlite3_stmt* stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(DB, sql, -1, &stmt, nullptr), SQLITE_OK) << sql;
        while (stmt && sqlite3_step(stmt) == SQLITE_ROW)
            values << QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, 0)),
                                 sqlite3_column_bytes(stmt, 0));
        sqlite3_finalize(stmt);
        return values;
    }
    QString Value(const char* sql) {
        const QStringList values = Column(sql);
        return values.isEmpty() ? QStringLiteral("<none>") : values.first();
    }
    sqlite3* DB = nullptr;
};

// English texts from the shipped language files; a fresh folder for the databases.
class EventDatabase : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Dir.isValid() && User.isValid());
        qputenv("QUORVEL_PROGRAM_DIR", QFile::encodeName(SourceDir()));
        qputenv("QUORVEL_USER_DIR", QFile::encodeName(User.path()));
        SetLanguage(QStringLiteral("EN"));
    }
    void TearDown() override {
        qunsetenv("QUORVEL_PROGRAM_DIR");
        qunsetenv("QUORVEL_USER_DIR");
    }
    QString Path(const char* name) const { return Dir.filePath(QLatin1String(name)); }
    // A new event database holding the event text; its bytes.
    QByteArray MakeEventDatabase(const char* name, const QByteArray& event) const {
        {
            TDBEventFile db;
            db.SetQVEventFileName(Path(name));
            db.UpdateEventData(event);
        }
        return ReadAll(Path(name));
    }

    QTemporaryDir Dir;
    QTemporaryDir User;
};

TEST_F(EventDatabase, NewFileGetsTheTablesAndKeepsItsRowsWhenOpenedAgain) {
    {
        TDBEventFile db;
        db.SetQVEventFileName(Path("gala.qvex"));
        EXPECT_EQ(db.Version(), 1);
        EXPECT_TRUE(db.TableExists(QStringLiteral("CHRFILES")));
        EXPECT_FALSE(db.TableExists(QStringLiteral("guests")));
        db.UpdateEventData("<event>Zoë</event>");
        db.UpdateCardData("<cards/>");
        db.SaveBinaryData(QStringLiteral("roles/host.png"), QByteArray("\x89PNG\0\x01", 6));
    }
    RawEventDatabase raw(Path("gala.qvex"));
    // SQLite keeps each statement as given, without "IF NOT EXISTS" and the semicolon.
    EXPECT_EQ(raw.Column("SELECT sql FROM sqlite_master WHERE type = 'table' ORDER BY name"),
              QStringList({
                  "CREATE TABLE binfiles (id char(255) primary key, bindata BLOB, timestamp "
                  "datetime, hostname char(255), uid char(255))",
                  "CREATE TABLE chrfiles (id char(255) primary key, chardata CLOB, timestamp "
                  "datetime, hostname char(255), uid char(255))",
                  "CREATE TABLE metadata (_key char(32) primary key, _value char(255))",
              }));
    EXPECT_EQ(raw.Value("PRAGMA encoding"), "UTF-8");
    EXPECT_EQ(raw.Value("SELECT _value FROM metadata WHERE _key = 'VERSION'"), "1");
    EXPECT_NE(raw.Value("PRAGMA application_id"), "0");

    // An empty file (as a file manager makes it) becomes an event database too.
    WriteFile(Path("blank.qvex"), QByteArray());
    TDBEventFile blank;
    blank.SetQVEventFileName(Path("blank.qvex"));
    EXPECT_TRUE(blank.TableExists(QStringLiteral("metadata")));
    EXPECT_EQ(blank.GetMetadata(QStringLiteral("VERSION")), "1");

    TDBEventFile again;
    again.SetQVEventFileName(Path("gala.qvex"));
    QByteArray event = "kept: ";
    again.ReadEventData(event, kAnyRow);
    EXPECT_EQ(event, "kept: <event>Zoë</event>");
    QByteArray cards;
    again.ReadCardData(cards, kAnyRow);
    EXPECT_EQ(cards, "<cards/>");
    QByteArray image;
    again.ReadBinaryData(image, QStringLiteral("roles/host.png"), kAnyRow);
    EXPECT_EQ(image, QByteArray("\x89PNG\0\x01", 6));
}

TEST_F(EventDatabase, TheFileNameGetsTheDatabaseExtension) {
    ASSERT_TRUE(QDir().mkpath(Path("my.events")));
    MakeEventDatabase("Existing.QVEX", "event");
    const struct {
        const char* given;
        const char* opened;
    } cases[] = {
        {"gala.qve", "gala.qvex"},          {"gala", "gala.qvex"},
        {"gala.tar.qve", "gala.tar.qvex"},  {"my.events/gala", "my.events/gala.qvex"},
        {"Existing.QVEX", "Existing.QVEX"},
    };
    for (const auto& c : cases) {
        TDBEventFile db;
        db.SetQVEventFileName(Path(c.given));
        EXPECT_EQ(db.QVEventFileName(), Path(c.opened)) << c.given;
        EXPECT_TRUE(QFileInfo(Path(c.opened)).isFile()) << c.given;
    }
    TDBEventFile db;
    db.SetQVEventFileName(Path("Existing.QVEX"));
    QByteArray read;
    db.ReadEventData(read, kAnyRow);
    EXPECT_EQ(read, "event");
}

TEST_F(EventDatabase, SecondSaveUpdatesTheOneRowAndKeepsTheFirstUser) {
    TDBEventFile db;
    db.SetQVEventFileName(Path("e.qvex"));
    db.UpdateEventData("first");
    RawEventDatabase raw(Path("e.qvex"));
    EXPECT_EQ(raw.Value("SELECT uid FROM chrfiles WHERE id = 'eventdata'"), GetUserNameText());
    raw.Exec("UPDATE chrfiles SET uid = 'first user', hostname = 'elsewhere', "
             "timestamp = '2001-01-01T00:00:00.000Z'");

    db.UpdateEventData("second");
    EXPECT_EQ(raw.Column("SELECT chardata FROM chrfiles"), QStringList{"second"});
    EXPECT_EQ(raw.Value("SELECT uid FROM chrfiles"), "first user");
    EXPECT_EQ(raw.Value("SELECT hostname FROM chrfiles"), GetComputerNameText());
    const QDateTime stamp = db.ReadCharDataTimeStamp(QStringLiteral("eventdata"));
    EXPECT_LE(qAbs(stamp.secsTo(QDateTime::currentDateTimeUtc())), 60);
    EXPECT_EQ(stamp.timeSpec(), Qt::UTC);
    EXPECT_FALSE(db.ReadCharDataTimeStamp(QStringLiteral("carddata")).isValid());
}

TEST_F(EventDatabase, ReadsTheNewerOfSavedAndAutomaticCopyComparingInstants) {
    TDBEventFile db;
    db.SetQVEventFileName(Path("e.qvex"));
    RawEventDatabase raw(Path("e.qvex"));
    // Stamps of older files carry no zone and are local time; 12:00 local written that way.
    const QString localNoon =
        QDateTime(QDate(2026, 6, 1), QTime(12, 0)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QString utcAfterLocalNoon =
        QDateTime(QDate(2026, 6, 1), QTime(12, 0)).toUTC().addSecs(60).toString(Qt::ISODateWithMs);
    const QString utcBeforeLocalNoon =
        QDateTime(QDate(2026, 6, 1), QTime(12, 0)).toUTC().addSecs(-60).toString(Qt::ISODateWithMs);
    struct Case {
        const char* what;
        QString saved;     // empty: no row
        QString automatic; // empty: no row
        QByteArray expected;
    };
    const Case cases[] = {
        {"automatic copy newer", "2026-05-01T10:00:00.000Z", "2026-05-01T10:00:00.001Z", "auto"},
        {"equal times", "2026-05-01T10:00:00.000Z", "2026-05-01T10:00:00.000Z", "saved"},
        {"saved newer", "2026-05-01T10:00:01.000Z", "2026-05-01T10:00:00.000Z", "saved"},
        // Saved at 02:30 summer time, automatic copy at 02:10 winter time, 40 minutes later:
        // as local wall-clock texts the older one would win.
        {"across the end of summer time", "2026-10-25T00:30:00.000Z", "2026-10-25T01:10:00.000Z",
         "auto"},
        {"old local stamp, newer copy in UTC", localNoon, utcAfterLocalNoon, "auto"},
        {"old local stamp, older copy in UTC", localNoon, utcBeforeLocalNoon, "saved"},
        {"only the automatic copy", {}, "2026-05-01T10:00:00.000Z", "auto"},
        {"only the saved event", "2026-05-01T10:00:00.000Z", {}, "saved"},
        {"unreadable automatic stamp", "2026-05-01T10:00:00.000Z", "soon", "saved"},
        {"neither", {}, {}, ""},
    };
    for (const Case& c : cases) {
        raw.Exec("DELETE FROM chrfiles");
        for (const auto& [id, text, stamp] : {std::tuple("eventdata", "saved", c.saved),
                                              std::tuple("eventdata-auto", "auto", c.automatic)}) {
            if (stamp.isEmpty()) continue;
            sqlite3_stmt* stmt = nullptr;
            ASSERT_EQ(sqlite3_prepare_v2(raw.DB,
                                         "INSERT INTO chrfiles (id, chardata, timestamp) "
                                         "VALUES (?, ?, ?)",
                                         -1, &stmt, nullptr),
                      SQLITE_OK);
            const QByteArray stampUtf8 = stamp.toUtf8();
            sqlite3_bind_text(stmt, 1, id, -1, SQLITE_STATIC);
            sqlite3_bind_text(stmt, 2, text, -1, SQLITE_STATIC);
            sqlite3_bind_text(stmt, 3, stampUtf8.constData(), -1, SQLITE_TRANSIENT);
            EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE);
            sqlite3_finalize(stmt);
        }
        QByteArray read;
        db.ReadEventData(read, kAnyRow);
        EXPECT_EQ(read, c.expected) << c.what;
    }

    // A local stamp reads as that local time; a day count (older files) as well.
    raw.Exec("DELETE FROM chrfiles");
    raw.Exec(("INSERT INTO chrfiles (id, timestamp) VALUES ('eventdata', '" + localNoon.toUtf8() +
              "'), ('carddata', 46174.5)")
                 .constData());
    const QDateTime noon(QDate(2026, 6, 1), QTime(12, 0));
    EXPECT_EQ(db.ReadCharDataTimeStamp(QStringLiteral("eventdata")), noon);
    EXPECT_EQ(db.ReadCharDataTimeStamp(QStringLiteral("carddata")), noon);
}

TEST_F(EventDatabase, ImagesAreFoundOnlyInTheImageTable) {
    TDBEventFile db;
    db.SetQVEventFileName(Path("e.qvex"));
    db.UpdateEventData("event");
    QByteArray bytes(300000, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 31);
    db.SaveBinaryData(QStringLiteral("logo.png"), "old");
    db.SaveBinaryData(QStringLiteral("logo.png"), bytes);
    db.SaveBinaryData(QStringLiteral("empty.png"), QByteArray());

    EXPECT_TRUE(db.FileExists(QStringLiteral("BinFiles"), QStringLiteral("logo.png")));
    EXPECT_TRUE(db.FileExists(QStringLiteral("binfiles"), QStringLiteral("empty.png")));
    EXPECT_FALSE(db.FileExists(QStringLiteral("binfiles"), QStringLiteral("LOGO.PNG")));
    EXPECT_FALSE(db.FileExists(QStringLiteral("chrfiles"), QStringLiteral("eventdata")));
    QByteArray read = "x";
    db.ReadBinaryData(read, QStringLiteral("logo.png"), kAnyRow);
    EXPECT_EQ(read, "x" + bytes);
    read.clear();
    db.ReadBinaryData(read, QStringLiteral("missing.png"), kAnyRow);
    db.ReadBinaryData(read, QStringLiteral("empty.png"), kAnyRow);
    EXPECT_TRUE(read.isEmpty());
    RawEventDatabase raw(Path("e.qvex"));
    EXPECT_EQ(raw.Value("SELECT count(*) FROM binfiles"), "2");
    EXPECT_EQ(raw.Value("SELECT typeof(bindata) FROM binfiles WHERE id = 'empty.png'"), "blob");
}

TEST_F(EventDatabase, LockRecordIsWrittenReadTakenAndReleased) {
    TDBEventFile db;
    db.SetQVEventFileName(Path("e.qvex"));
    QString user, host, time, pid;
    EXPECT_FALSE(db.GetFileLock(user, host, time, pid));

    db.UpdateLock(true, QStringLiteral("pc-1"), QStringLiteral("anna"));
    RawEventDatabase raw(Path("e.qvex"));
    EXPECT_EQ(raw.Column("SELECT _key FROM metadata ORDER BY rowid"),
              QStringList({"VERSION", "LOCK", "HOSTNAME", "USERNAME", "LOCKTIME", "PID"}));
    EXPECT_TRUE(raw.Value("SELECT _value FROM metadata WHERE _key = 'LOCKTIME'").endsWith('Z'));
    ASSERT_TRUE(db.GetFileLock(user, host, time, pid));
    EXPECT_EQ(user, "anna");
    EXPECT_EQ(host, "pc-1");
    EXPECT_EQ(pid, QString::number(::getpid()));
    const QDateTime locked = QDateTime::fromString(time, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    EXPECT_LE(qAbs(locked.secsTo(QDateTime::currentDateTime())), 60) << time.toStdString();

    // This program's own lock is taken again; another program's is not, and stays as it is.
    EXPECT_TRUE(
        db.TakeFileLock(QStringLiteral("pc-1"), QStringLiteral("anna"), user, host, time, pid));
    raw.Exec("UPDATE metadata SET _value = '1' WHERE _key = 'PID'");
    EXPECT_FALSE(
        db.TakeFileLock(QStringLiteral("pc-1"), QStringLiteral("bert"), user, host, time, pid));
    EXPECT_EQ(user, "anna");
    EXPECT_EQ(pid, "1");
    try {
        db.UpdateLock(true, QStringLiteral("pc-1"), QStringLiteral("bert"));
        ADD_FAILURE() << "took another program's lock";
    } catch (const EInOutError& e) {
        EXPECT_TRUE(e.Message().contains(QLatin1String("user anna on computer pc-1")) &&
                    e.Message().contains(QLatin1String("(process 1)")))
            << e.what();
    }
    raw.Exec("UPDATE metadata SET _value = '' || " + QByteArray::number(::getpid()) +
             " WHERE _key = 'PID'");
    EXPECT_FALSE(
        db.TakeFileLock(QStringLiteral("pc-2"), QStringLiteral("bert"), user, host, time, pid));
    EXPECT_EQ(raw.Value("SELECT _value FROM metadata WHERE _key = 'USERNAME'"), "anna");

    db.RemoveFileLock();
    EXPECT_EQ(raw.Value("SELECT _value FROM metadata WHERE _key = 'LOCK'"), "0");
    EXPECT_EQ(raw.Value("SELECT _value FROM metadata WHERE _key = 'LOCKTIME'"), "");
    EXPECT_FALSE(db.GetFileLock(user, host, time, pid));
    EXPECT_TRUE(
        db.TakeFileLock(QStringLiteral("pc-2"), QStringLiteral("bert"), user, host, time, pid));
    ASSERT_TRUE(db.GetFileLock(user, host, time, pid));
    EXPECT_EQ(user, "bert");
}

TEST_F(EventDatabase, MetadataValues) {
    TDBEventFile db;
    db.SetQVEventFileName(Path("e.qvex"));
    db.PutMetadata(QStringLiteral("COUNT"), QStringLiteral("42"));
    db.PutMetadata(QStringLiteral("WORD"), QStringLiteral("forty"));
    db.PutMetadata(QStringLiteral("WHEN"), QDateTime(QDate(2026, 3, 29), QTime(1, 30), Qt::UTC));
    EXPECT_EQ(db.GetMetadataInt(QStringLiteral("COUNT")), 42);
    EXPECT_EQ(db.GetMetadataInt(QStringLiteral("WORD")), 0);
    EXPECT_EQ(db.GetMetadataInt(QStringLiteral("MISSING")), 0);
    EXPECT_EQ(db.GetMetadata(QStringLiteral("MISSING")), "");
    EXPECT_EQ(db.GetMetadata(QStringLiteral("WHEN")), "2026-03-29T01:30:00.000Z");
}

TEST_F(EventDatabase, FilesThatAreNotWritableEventDatabasesAreRefusedUnchanged) {
    // A valid event database to spoil in different ways.
    const QByteArray good = MakeEventDatabase("good.qvex", "event");
    {
        RawEventDatabase other(Path("other.qvex"));
        other.Exec("CREATE TABLE addresses (name text); INSERT INTO addresses VALUES ('x')");
    }
    {
        RawEventDatabase foreign(Path("foreign.qvex"));
        foreign.Exec("PRAGMA application_id = 7; CREATE TABLE metadata (_key, _value)");
    }
    WriteFile(Path("text.qvex"), "<?xml version=\"1.0\"?><quorvel-event/>");
    WriteFile(Path("cut.qvex"), good.left(good.size() / 2 - 7) + QByteArray(500, 'x'));
    WriteFile(Path("readonly.qvex"), good);
    ASSERT_TRUE(QFile::setPermissions(Path("readonly.qvex"), QFileDevice::ReadOwner));
    ASSERT_TRUE(QDir().mkpath(Path("folder.qvex")));
    WriteFile(Path("garbled.qvex"), QByteArray("SQLite format 3\0", 16) + QByteArray(4080, '\x07'));

    struct Case {
        const char* file;
        const char* says;
    };
    const Case cases[] = {
        {"text.qvex", "is not an event database"},
        {"garbled.qvex", "is not an event database"},
        {"other.qvex", "database of another program"},
        {"foreign.qvex", "database of another program"},
        {"readonly.qvex", "is read-only"},
        {"folder.qvex", "is not an event database"},
    };
    for (const Case& c : cases) {
        const QString path = Path(c.file);
        const QByteArray before = QFileInfo(path).isFile() ? ReadAll(path) : QByteArray();
        TDBEventFile db;
        try {
            db.SetQVEventFileName(path);
            ADD_FAILURE() << c.file << " was opened";
        } catch (const EInOutError& e) {
            EXPECT_TRUE(e.Message().contains(path)) << e.what();
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.says))) << c.file << ": " << e.what();
        }
        EXPECT_TRUE(db.QVEventFileName().isEmpty()) << c.file;
        EXPECT_THROW(db.UpdateEventData("lost"), EInOutError) << c.file;
        if (QFileInfo(path).isFile()) {
            EXPECT_EQ(ReadAll(path), before) << c.file;
        }
        EXPECT_FALSE(QFile::exists(path + "-journal")) << c.file;
    }
    // A half-written file whose header still looks right fails on first use, with a message.
    TDBEventFile cut;
    EXPECT_THROW(
        {
            cut.SetQVEventFileName(Path("cut.qvex"));
            QByteArray read;
            cut.ReadEventData(read, kAnyRow);
        },
        EInOutError);
}

TEST_F(EventDatabase, FileAnotherProgramIsWritingIsRefusedAfterTheBusyTimeout) {
    const QByteArray before = MakeEventDatabase("busy.qvex", "event");
    RawEventDatabase writer(Path("busy.qvex"));
    writer.Exec("BEGIN IMMEDIATE; UPDATE chrfiles SET chardata = 'pending'");
    TDBEventFile db;
    try {
        db.SetQVEventFileName(Path("busy.qvex"));
        ADD_FAILURE() << "opened while another program writes";
    } catch (const EInOutError& e) {
        EXPECT_TRUE(e.Message().contains(QLatin1String("is being written by another program")))
            << e.what();
    }
    writer.Exec("ROLLBACK");
    EXPECT_EQ(ReadAll(Path("busy.qvex")), before);
    db.SetQVEventFileName(Path("busy.qvex"));
    QByteArray read;
    db.ReadEventData(read, kAnyRow);
    EXPECT_EQ(read, "event");
}

TEST_F(EventDatabase, DamagedFilesAndOddRowsReadOrFailWithAMessage) {
    {
        TDBEventFile db;
        db.SetQVEventFileName(Path("good.qvex"));
        db.UpdateEventData(QByteArray(20000, 'e'));
        db.UpdateAutoSaveEventData(QByteArray(20000, 'a'));
        db.SaveBinaryData(QStringLiteral("logo.png"), QByteArray(9000, 'i'));
    }
    const QByteArray good = ReadAll(Path("good.qvex"));
    // Garbage over 64 bytes at every tenth of the file, and the file cut there.
    int refused = 0;
    for (int tenth = 0; tenth < 10; ++tenth) {
        const qsizetype at = good.size() * tenth / 10;
        QByteArray garbled = good;
        for (qsizetype i = at; i < at + 64 && i < garbled.size(); ++i)
            garbled[i] = char(0xA5 ^ i);
        for (const QByteArray& bytes : {garbled, good.left(at)}) {
            WriteFile(Path("damaged.qvex"), bytes);
            TDBEventFile db;
            try {
                db.SetQVEventFileName(Path("damaged.qvex"));
                QByteArray read;
                db.ReadEventData(read, kAnyRow);
                db.ReadBinaryData(read, QStringLiteral("logo.png"), kAnyRow);
                db.UpdateEventData("new");
            } catch (const EInOutError& e) {
                ++refused;
                EXPECT_TRUE(e.Message().contains(Path("damaged.qvex"))) << e.what();
            }
        }
    }
    EXPECT_GT(refused, 0);

    // Rows written by other hands: no text, numbers, bytes, stamps of every type.
    TDBEventFile db;
    db.SetQVEventFileName(Path("odd.qvex"));
    RawEventDatabase raw(Path("odd.qvex"));
    struct Case {
        const char* insert;
        QByteArray expected;
    };
    const Case cases[] = {
        {"('eventdata', NULL, NULL)", ""},
        {"('eventdata', 42, x'00ff')", "42"},
        {"('eventdata', x'3c653e00', 'soon')", QByteArray("<e>\0", 4)},
        {"('eventdata', 'saved', 1e300), ('eventdata-auto', 'auto', -1e300)", "saved"},
        {"('eventdata', 'saved', NULL), ('eventdata-auto', 'auto', 0.5)", "auto"},
    };
    for (const Case& c : cases) {
        raw.Exec("DELETE FROM chrfiles");
        raw.Exec("INSERT INTO chrfiles (id, chardata, timestamp) VALUES " + QByteArray(c.insert));
        QByteArray read;
        db.ReadEventData(read, kAnyRow);
        EXPECT_EQ(read, c.expected) << c.insert;
    }
}

// Opening a database and reading its event writes nothing: the file keeps its bytes (and an
// open does not wait for the disk).
TEST_F(EventDatabase, OpeningAndReadingLeaveTheFileAsItWas) {
    const QByteArray before = MakeEventDatabase("kept.qvex", "<quorvel-event/>");
    {
        TDBEventFile db;
        db.SetQVEventFileName(Path("kept.qvex"));
        QByteArray read;
        db.ReadEventData(read, kAnyRow);
        EXPECT_EQ(read, "<quorvel-event/>");
    }
    EXPECT_EQ(ReadAll(Path("kept.qvex")), before);
}

// A database another program made keeping its text as UTF-16: the event text still reads as
// the UTF-8 it was saved as.
TEST_F(EventDatabase, TextOfADatabaseKeptInUtf16ReadsAsUtf8) {
    {
        RawEventDatabase raw(Path("utf16.qvex"));
        raw.Exec("PRAGMA encoding = 'UTF-16le';");
        raw.Exec("CREATE TABLE metadata (_key char(32) primary key, _value char(255));");
        ASSERT_EQ(raw.Value("PRAGMA encoding;"), QStringLiteral("UTF-16le"));
    }
    const QByteArray event = QStringLiteral("<e city=\"Z\u00fcrich\">Stra\u00dfe</e>").toUtf8();
    TDBEventFile db;
    db.SetQVEventFileName(Path("utf16.qvex"));
    db.UpdateEventData(event);
    QByteArray read;
    db.ReadEventData(read, kAnyRow);
    EXPECT_EQ(read, event);
}

// Every read of a row is bounded: a row of more than its bound is refused whole, and what was
// read before stays as it was. The bound is checked before the value is read, whichever way the
// row is read: by the text's blob handle, by statement (a text kept as a blob, a database kept
// in UTF-16, a table without row ids) or as an image. Metadata values beyond their bound of
// 1 MB fail with a message that names them.
TEST_F(EventDatabase, RowsBeyondTheirBoundAreRefusedUnread) {
    const QByteArray text(1000, 'e');
    const QByteArray image(3000, '\x89');
    struct Case {
        const char* file;
        const char* setup; // run by a plain connection after the rows were written
    };
    const Case cases[] = {
        {"plain.qvex", ""},
        {"blob.qvex", "UPDATE chrfiles SET chardata = CAST(chardata AS BLOB);"},
        {"norowid.qvex", "CREATE TABLE c2 (id char(255) primary key, chardata CLOB, timestamp datetime, "
                         "hostname char(255), uid char(255)) WITHOUT ROWID; INSERT INTO c2 SELECT * FROM chrfiles; "
                         "DROP TABLE chrfiles; ALTER TABLE c2 RENAME TO chrfiles;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        {
            TDBEventFile db;
            db.SetQVEventFileName(Path(c.file));
            db.UpdateEventData(text);
            db.UpdateCardData(text);
            db.SaveBinaryData(QStringLiteral("logo.png"), image);
        }
        if (*c.setup) RawEventDatabase(Path(c.file)).Exec(c.setup);
        TDBEventFile db;
        db.SetQVEventFileName(Path(c.file));
        for (const qint64 bound : {qint64(999), qint64(1000)}) {
            const TDBRead expected = bound < text.size() ? TDBRead::TooLarge : TDBRead::Read;
            QByteArray event = "x";
            EXPECT_EQ(db.ReadEventData(event, bound), expected) << bound;
            EXPECT_EQ(event, expected == TDBRead::Read ? "x" + text : QByteArray("x"));
            QByteArray cards = "x";
            EXPECT_EQ(db.ReadCardData(cards, bound), expected) << bound;
            EXPECT_EQ(cards, expected == TDBRead::Read ? "x" + text : QByteArray("x"));
        }
        QByteArray read = "x";
        EXPECT_EQ(db.ReadBinaryData(read, QStringLiteral("logo.png"), 2999), TDBRead::TooLarge);
        EXPECT_EQ(read, "x");
        EXPECT_EQ(db.ReadBinaryData(read, QStringLiteral("logo.png"), 3000), TDBRead::Read);
        EXPECT_EQ(read, "x" + image);
        EXPECT_EQ(db.ReadBinaryData(read, QStringLiteral("none.png"), 3000), TDBRead::Missing);
        // The bound is the statement's: what is read afterwards is not held to it.
        EXPECT_EQ(db.ReadEventData(read, kAnyRow), TDBRead::Read);
    }
    {
        // A text of a database kept in UTF-16 is bound by what it takes as UTF-8.
        RawEventDatabase raw(Path("utf16.qvex"));
        raw.Exec("PRAGMA encoding = 'UTF-16le';");
        raw.Exec("CREATE TABLE metadata (_key char(32) primary key, _value char(255));");
    }
    const QByteArray umlauts = QStringLiteral("\u00e4").repeated(600).toUtf8(); // 1200 bytes, 1200 in UTF-16
    TDBEventFile utf16;
    utf16.SetQVEventFileName(Path("utf16.qvex"));
    utf16.UpdateCardData(umlauts);
    QByteArray cards;
    EXPECT_EQ(utf16.ReadCardData(cards, 1199), TDBRead::TooLarge);
    EXPECT_EQ(utf16.ReadCardData(cards, 1200), TDBRead::Read);
    EXPECT_EQ(cards, umlauts);

    // A lock record with a user name of 2 MB.
    RawEventDatabase(Path("plain.qvex"))
        .Exec("INSERT OR REPLACE INTO metadata VALUES ('LOCK', '1'); INSERT OR REPLACE INTO metadata "
              "VALUES ('USERNAME', hex(zeroblob(1048576)));");
    TDBEventFile db;
    db.SetQVEventFileName(Path("plain.qvex"));
    QString user, host, time, pid;
    try {
        db.GetFileLock(user, host, time, pid);
        ADD_FAILURE() << "a user name of 2 MB was read";
    } catch (const EInOutError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("more than 1 MB in \"metadata: USERNAME\"")))
            << e.Message().toStdString();
    }
    EXPECT_TRUE(user.isEmpty());
    EXPECT_EQ(db.TooLargeMessage(QStringLiteral("carddata"), 64 * 1024 * 1024),
              QStringLiteral("The event database %1 holds more than 64 MB in \"carddata\", more than this "
                             "program reads from it.")
                  .arg(Path("plain.qvex")));
}

// Whether a row is there is seen from the table's key alone: a save beside a large row reads it
// only as far as SQLite must to free its pages (and, for an event text, to step over it to the
// user name of its first write, which the row keeps), and never holds it in memory; the check
// for a picture reads none of it.
TEST_F(EventDatabase, ChecksForARowReadNoneOfItAndSavesOverItReadItOnlyToReplaceIt) {
    constexpr qint64 MB = 1024 * 1024;
    constexpr qint64 Large = 8 * MB;
    if (BytesReadSoFar() < 0) GTEST_SKIP() << "the system does not count the bytes read";
    const struct {
        const char* name;
        std::function<void(TDBEventFile&, const QByteArray&)> write; // the large row, then a small one
        std::function<void(TDBEventFile&)> then;
        qint64 reads; // at most, beside a megabyte for the rest
    } cases[] = {
        {"card text", [](TDBEventFile& db, const QByteArray& b) { db.UpdateCardData(b); }, {}, 2 * Large},
        {"picture", [](TDBEventFile& db, const QByteArray& b) { db.SaveBinaryData(QStringLiteral("stage.png"), b); },
         {}, Large},
        {"picture found",
         [](TDBEventFile& db, const QByteArray& b) {
             if (b.size() == Large) db.SaveBinaryData(QStringLiteral("stage.png"), b);
         },
         [](TDBEventFile& db) {
             EXPECT_TRUE(db.FileExists(QStringLiteral("binfiles"), QStringLiteral("stage.png")));
             EXPECT_FALSE(db.FileExists(QStringLiteral("binfiles"), QStringLiteral("none.png")));
         },
         0},
    };
    const QByteArray large(Large, 'c');
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(Path("large.qvex"));
        {
            TDBEventFile db;
            db.SetQVEventFileName(Path("large.qvex"));
            c.write(db, large);
        }
        TDBEventFile db;
        db.SetQVEventFileName(Path("large.qvex"));
        const qint64 before = BytesReadSoFar();
        c.write(db, "small");
        if (c.then) c.then(db);
        EXPECT_LT(BytesReadSoFar() - before, c.reads + MB);
    }
    // What was written is kept.
    TDBEventFile db;
    db.SetQVEventFileName(Path("large.qvex"));
    QByteArray picture;
    EXPECT_EQ(db.ReadBinaryData(picture, QStringLiteral("stage.png"), kAnyRow), TDBRead::Read);
    EXPECT_EQ(picture.size(), Large);
}

// The tests with other processes, a suite of their own so that they run beside the others.
class EventDatabaseProcesses : public EventDatabase {};

// Runs body in a child process and gives its exit status; the child never returns.
pid_t ForkChild(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        int status = 3;
        try {
            status = body();
        } catch (...) {
            status = 4;
        }
        // _exit: no exit handlers (nor the leak check) of the parent's copy run here.
        ::_exit(status);
    }
    return pid;
}

TEST_F(EventDatabaseProcesses, OfProcessesRacingForTheLockExactlyOneWins) {
    {
        TDBEventFile db;
        db.SetQVEventFileName(Path("race.qvex"));
    }
    for (int round = 0; round < 5; ++round) {
        int gate[2];
        ASSERT_EQ(::pipe(gate), 0);
        std::vector<pid_t> children;
        for (int i = 0; i < 6; ++i) {
            children.push_back(ForkChild([&, i] {
                ::close(gate[1]);
                char c;
                while (::read(gate[0], &c, 1) > 0) {
                }
                TDBEventFile db;
                db.SetQVEventFileName(Path("race.qvex"));
                try {
                    db.UpdateLock(true, GetComputerNameText(), QStringLiteral("user %1").arg(i));
                    return 0;
                } catch (const EInOutError&) {
                    return 1;
                }
            }));
            ASSERT_GT(children.back(), 0);
        }
        ::close(gate[0]);
        ::close(gate[1]); // opens the gate for all at once
        pid_t winner = 0;
        int winners = 0;
        for (pid_t child : children) {
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status));
            ASSERT_LE(WEXITSTATUS(status), 1) << "child failed";
            if (WEXITSTATUS(status) == 0) {
                ++winners;
                winner = child;
            }
        }
        EXPECT_EQ(winners, 1) << "round " << round;
        TDBEventFile db;
        db.SetQVEventFileName(Path("race.qvex"));
        QString user, host, time, pid;
        ASSERT_TRUE(db.GetFileLock(user, host, time, pid));
        EXPECT_EQ(pid, QString::number(winner));
        db.RemoveFileLock();
    }
}

TEST_F(EventDatabaseProcesses, WriterKilledAtRandomMomentsLeavesTheOldOrTheNewEvent) {
    // About 1.5 MB of event text: a write takes long enough to be hit in the middle.
    LargeEventScope scope(
        {.Guests = 900, .Groups = 60, .Relations = 3600, .Rooms = 1, .Seated = 800});
    const QByteArray first = EventToXML(scope.Event);
    scope.Event.SetField(QStringLiteral("EVT_TITLE"), QStringLiteral("Second version"));
    const QByteArray second = EventToXML(scope.Event);
    ASSERT_NE(first, second);
    ASSERT_GT(first.size(), 1000000);
    const QString path = Path("crash.qvex");
    const QString journal = path + QStringLiteral("-journal");
    // How long one write takes here and now: the kills fall within a write's length of the
    // start of one.
    QElapsedTimer clock;
    {
        TDBEventFile db;
        db.SetQVEventFileName(path);
        clock.start();
        db.UpdateEventData(first);
    }
    const int writeMs = int(qMax<qint64>(clock.elapsed(), 5));

    std::mt19937 random(17);
    std::uniform_int_distribution<int> writesBefore(0, 2);
    std::uniform_int_distribution<int> delayMs(0, writeMs * 5 / 4);
    int interrupted = 0;
    for (int kill = 0; kill < 50; ++kill) {
        int progress[2];
        ASSERT_EQ(::pipe(progress), 0);
        const pid_t child = ForkChild([&] {
            ::close(progress[0]);
            TDBEventFile db;
            db.SetQVEventFileName(path);
            for (int i = 0; i < 1000; ++i) {
                // Tells the parent that write i begins.
                if (::write(progress[1], "w", 1) != 1) return 2;
                if (i % 2)
                    db.UpdateAutoSaveEventData(i % 4 == 1 ? first : second);
                else
                    db.UpdateEventData(i % 4 == 0 ? second : first);
            }
            return 0;
        });
        ASSERT_GT(child, 0);
        ::close(progress[1]);
        // Wait for the start of a random one of the first three writes, then a little longer.
        char c;
        for (int w = writesBefore(random); w >= 0; --w)
            ASSERT_EQ(::read(progress[0], &c, 1), 1) << "the writer ended early";
        ::usleep(useconds_t(delayMs(random)) * 1000);
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ::close(progress[0]);
        // A journal left behind: the kill fell inside a write's transaction.
        if (QFileInfo(journal).size() > 0) ++interrupted;

        TDBEventFile db;
        db.SetQVEventFileName(path);
        QByteArray saved;
        db.ReadEventData(saved, kAnyRow);
        ASSERT_TRUE(saved == first || saved == second)
            << "after kill " << kill << ": " << saved.size() << " bytes";
        RawEventDatabase raw(path);
        ASSERT_EQ(raw.Value("PRAGMA integrity_check"), "ok") << "after kill " << kill;
        for (const QByteArray& text : raw.Bytes("SELECT chardata FROM chrfiles"))
            ASSERT_TRUE(text == first || text == second) << "after kill " << kill;
    }
    EXPECT_GT(interrupted, 0) << "no kill fell inside a write";
    QString err;
    QByteArray saved;
    TDBEventFile db;
    db.SetQVEventFileName(path);
    db.ReadEventData(saved, kAnyRow);
    EXPECT_TRUE(ParseEventXML(saved, path, err)) << err.toStdString();
}

} // namespace
