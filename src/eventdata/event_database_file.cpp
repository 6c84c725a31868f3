#include "eventdata/event_database_file.h"

#include "foundation/prompts.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QSysInfo>
#include <QVariantList>

#include <sqlite3.h>

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

namespace qv {

namespace {

// The tables, created by exactly these statements. A file that exists but has no "metadata"
// gets it by the statement without "IF NOT EXISTS".
const char* const SqlCreateMetadata =
    "CREATE TABLE IF NOT EXISTS metadata (_key char(32) primary key, _value char(255));";
const char* const SqlCreateMetadataNew =
    "CREATE TABLE metadata (_key char(32) primary key, _value char(255));";
const char* const SqlCreateChrfiles =
    "CREATE TABLE IF NOT EXISTS chrfiles (id char(255) primary key, chardata CLOB, timestamp "
    "datetime, hostname char(255), uid char(255));";
const char* const SqlCreateBinfiles =
    "CREATE TABLE IF NOT EXISTS binfiles (id char(255) primary key, bindata BLOB, timestamp "
    "datetime, hostname char(255), uid char(255));";

// Marks the file as this program's in the database header ("QVEX").
constexpr int EventDatabaseApplicationId = 0x51564558;
// How long a statement waits for another program's write to end before it fails.
constexpr int EventDatabaseBusyTimeoutMs = 5000;
// The first bytes of every SQLite 3 database file.
constexpr char SqliteHeader[] = "SQLite format 3";

QString EventDatabaseMessage(const QString& key, const QVariantList& args) {
    return PromptText(key, args);
}

[[noreturn]] void RaiseEventDatabaseError(int rc, sqlite3* db, const QString& file) {
    switch (rc & 0xFF) {
    case SQLITE_NOTADB:
        throw EInOutError(EventDatabaseMessage(QStringLiteral("EVENTDB_NOT_A_DATABASE"), {file}));
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        throw EInOutError(EventDatabaseMessage(QStringLiteral("EVENTDB_BUSY"), {file}));
    case SQLITE_READONLY:
        throw EInOutError(EventDatabaseMessage(QStringLiteral("EVENTDB_READ_ONLY"), {file}));
    default: {
        const QString detail =
            db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        throw EInOutError(EventDatabaseMessage(QStringLiteral("EVENTDB_FAILED"), {file, detail}));
    }
    }
}

// A value of a row that is larger than the program reads from an event database.
class EValueTooLarge : public EInOutError {
public:
    using EInOutError::EInOutError;
};

// The bound as the messages give it: in whole MB.
QString MegabytesText(qint64 bytes) {
    return QString::number((bytes + 1024 * 1024 - 1) / (1024 * 1024));
}

// One prepared statement with named parameters; finalised when it goes out of scope.
class TDBStatement {
public:
    TDBStatement(sqlite3* db, const QString& file, const char* sql) : FDB(db), FFile(file) {
        const int rc = sqlite3_prepare_v2(db, sql, -1, &FStmt, nullptr);
        if (rc != SQLITE_OK) RaiseEventDatabaseError(rc, db, file);
    }
    ~TDBStatement() {
        sqlite3_finalize(FStmt);
        if (FBounded) sqlite3_limit(FDB, SQLITE_LIMIT_LENGTH, FLengthBefore);
    }
    TDBStatement(const TDBStatement&) = delete;
    TDBStatement& operator=(const TDBStatement&) = delete;

    // Text that lives until the statement is done (not copied).
    void BindText(const char* name, const QByteArray& utf8) {
        Check(utf8.size() > INT_MAX
                  ? SQLITE_TOOBIG
                  : sqlite3_bind_text(FStmt, Index(name), utf8.isNull() ? "" : utf8.constData(),
                                      int(utf8.size()), SQLITE_STATIC));
    }
    void BindString(const char* name, const QString& value) {
        const QByteArray utf8 = value.toUtf8();
        Check(sqlite3_bind_text(FStmt, Index(name), utf8.isNull() ? "" : utf8.constData(),
                                int(utf8.size()), SQLITE_TRANSIENT));
    }
    void BindBlob(const char* name, const QByteArray& bytes) {
        const int at = Index(name);
        Check(bytes.isEmpty() ? sqlite3_bind_zeroblob(FStmt, at, 0)
                              : sqlite3_bind_blob64(FStmt, at, bytes.constData(),
                                                    sqlite3_uint64(bytes.size()), SQLITE_STATIC));
    }
    // While the statement lives, no value of more than maxBytes is read: SQLite refuses it
    // from the size in its row's record before reading any of it, and Step raises
    // EValueTooLarge naming what (the row, as the message shows it).
    void Bound(qint64 maxBytes, const QString& what) {
        const int before = sqlite3_limit(FDB, SQLITE_LIMIT_LENGTH, int(std::clamp<qint64>(maxBytes, 0, INT_MAX)));
        if (!FBounded) FLengthBefore = before;
        FBounded = true;
        FBound = maxBytes;
        FWhat = what;
    }
    // True while a row is there to read.
    bool Step() {
        const int rc = sqlite3_step(FStmt);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        if (FBounded && (rc & 0xFF) == SQLITE_TOOBIG) RaiseTooLarge(FFile, FWhat, FBound);
        RaiseEventDatabaseError(rc, FDB, FFile);
    }
    [[noreturn]] static void RaiseTooLarge(const QString& file, const QString& what, qint64 bound) {
        throw EValueTooLarge(EventDatabaseMessage(QStringLiteral("EVENTDB_VALUE_TOO_LARGE"),
                                                  {file, MegabytesText(bound), what}));
    }
    int Column(const char* name) const {
        for (int i = 0, n = sqlite3_column_count(FStmt); i < n; ++i)
            if (qstricmp(sqlite3_column_name(FStmt, i), name) == 0) return i;
        RaiseEventDatabaseError(SQLITE_ERROR, FDB, FFile);
    }
    int Type(int col) const { return sqlite3_column_type(FStmt, col); }
    QString Text(int col) const {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(FStmt, col));
        return QString::fromUtf8(text, sqlite3_column_bytes(FStmt, col));
    }
    double Real(int col) const { return sqlite3_column_double(FStmt, col); }
    // The column's bytes (text as UTF-8) appended to stream.
    void AppendBytes(int col, QByteArray& stream) const {
        const void* data = Type(col) == SQLITE_BLOB ? sqlite3_column_blob(FStmt, col)
                                                    : sqlite3_column_text(FStmt, col);
        const int size = sqlite3_column_bytes(FStmt, col);
        if (data && size > 0) stream.append(static_cast<const char*>(data), size);
    }

private:
    int Index(const char* name) const {
        const int at = sqlite3_bind_parameter_index(FStmt, name);
        if (at == 0) RaiseEventDatabaseError(SQLITE_RANGE, nullptr, FFile);
        return at;
    }
    void Check(int rc) const {
        if (rc != SQLITE_OK) RaiseEventDatabaseError(rc, FDB, FFile);
    }

    sqlite3* FDB;
    const QString& FFile;
    sqlite3_stmt* FStmt = nullptr;
    bool FBounded = false;
    int FLengthBefore = 0;
    qint64 FBound = 0;
    QString FWhat;
};

// The most a metadata value, a time stamp or a name of the schema may take when read: far more
// than the program ever writes there (char(255)).
constexpr qint64 MaxSmallValueBytes = 1024 * 1024;

void ExecSQL(sqlite3* db, const QString& file, const char* sql) {
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) RaiseEventDatabaseError(rc, db, file);
}

// A transaction that is rolled back unless committed. Immediate: the write lock is taken at
// once (waiting up to the busy timeout), so nothing read inside can change before the commit.
class TDBTransaction {
public:
    TDBTransaction(sqlite3* db, const QString& file, bool immediate) : FDB(db), FFile(file) {
        ExecSQL(db, file, immediate ? "BEGIN IMMEDIATE;" : "BEGIN;");
        FActive = true;
    }
    ~TDBTransaction() {
        if (FActive) sqlite3_exec(FDB, "ROLLBACK;", nullptr, nullptr, nullptr);
    }
    TDBTransaction(const TDBTransaction&) = delete;
    TDBTransaction& operator=(const TDBTransaction&) = delete;
    void Commit() {
        ExecSQL(FDB, FFile, "COMMIT;");
        FActive = false;
    }

private:
    sqlite3* FDB;
    const QString& FFile;
    bool FActive = false;
};

// Whether the select (by ":secname") finds a row. The select names no column of the row: it is
// answered from the table's key, and a row of hundreds of megabytes is not read to see it is
// there.
bool RowExists(sqlite3* db, const QString& file, const char* sql, const QString& id) {
    TDBStatement select(db, file, sql);
    select.BindString(":secname", id);
    return select.Step();
}

QString NowStampUTC() {
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

QString UTCStamp(const QDateTime& value) {
    return value.toUTC().toString(Qt::ISODateWithMs);
}

// A stored time stamp: ISO text with a zone as that instant, ISO text without a zone (older
// files) as local time, a number as a local day count (day 0 = 1899-12-30). Invalid when it
// does not read.
QDateTime ReadStamp(const TDBStatement& query, int col) {
    switch (query.Type(col)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: {
        const double days = query.Real(col);
        if (!(days > -693594.0 && days < 2958466.0)) return {};
        const QDateTime origin(QDate(1899, 12, 30), QTime(0, 0));
        return origin.addMSecs(qint64(days * 86400000.0 + (days < 0 ? -0.5 : 0.5)));
    }
    case SQLITE_TEXT: {
        QString text = query.Text(col).trimmed();
        if (text.size() > 10 && text[10] == QLatin1Char(' ')) text[10] = QLatin1Char('T');
        QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (!dt.isValid()) dt = QDateTime::fromString(text, Qt::ISODate);
        return dt;
    }
    default:
        return {};
    }
}

// The layout each table must have: its key column and the other columns the program reads
// and writes, and the statement that makes it.
struct TEventTableLayout {
    const char* Name;
    const char* Key;
    std::vector<const char*> Columns;
    const char* Create;
};

const std::vector<TEventTableLayout>& EventTableLayouts() {
    static const std::vector<TEventTableLayout> layouts = {
        {"metadata", "_key", {"_value"}, SqlCreateMetadataNew},
        {"chrfiles", "id", {"chardata", "timestamp", "hostname", "uid"},
         "CREATE TABLE chrfiles (id char(255) primary key, chardata CLOB, timestamp datetime, "
         "hostname char(255), uid char(255));"},
        {"binfiles", "id", {"bindata", "timestamp", "hostname", "uid"},
         "CREATE TABLE binfiles (id char(255) primary key, bindata BLOB, timestamp datetime, "
         "hostname char(255), uid char(255));"},
    };
    return layouts;
}

// Whether the table's key column is its primary key or has a unique index of its own: without
// either, "insert or replace" appends rows and the first one keeps being read.
bool KeyIsUnique(sqlite3* db, const QString& file, const TEventTableLayout& table) {
    {
        const QByteArray sql = QByteArray("PRAGMA table_info(\"") + table.Name + "\");";
        TDBStatement info(db, file, sql.constData());
        int keys = 0;
        bool keyIsPrimary = false;
        while (info.Step()) {
            if (info.Real(info.Column("pk")) > 0) {
                ++keys;
                keyIsPrimary = info.Text(info.Column("name")).compare(
                                   QLatin1String(table.Key), Qt::CaseInsensitive) == 0;
            }
        }
        if (keys == 1 && keyIsPrimary) return true;
    }
    std::vector<QString> uniqueIndexes;
    {
        const QByteArray sql = QByteArray("PRAGMA index_list(\"") + table.Name + "\");";
        TDBStatement list(db, file, sql.constData());
        while (list.Step())
            if (list.Real(list.Column("unique")) > 0 && list.Real(list.Column("partial")) == 0)
                uniqueIndexes.push_back(list.Text(list.Column("name")));
    }
    for (const QString& index : uniqueIndexes) {
        const QByteArray sql =
            "PRAGMA index_info(\"" + index.toUtf8().replace('"', "\"\"") + "\");";
        TDBStatement info(db, file, sql.constData());
        int columns = 0;
        bool onKey = false;
        while (info.Step()) {
            ++columns;
            onKey = info.Text(info.Column("name")).compare(QLatin1String(table.Key),
                                                           Qt::CaseInsensitive) == 0;
        }
        if (columns == 1 && onKey) return true;
    }
    return false;
}

// Checks the layout of the event tables of a file being opened (inside its write
// transaction). A table that lacks a column is refused. A table whose key is not unique (made
// by another program, or edited by hand) is rebuilt with its key as primary key, keeping the
// last row written for each key: that is the one the program meant to replace the others.
void CheckEventTableLayouts(sqlite3* db, const QString& file) {
    for (const TEventTableLayout& table : EventTableLayouts()) {
        std::vector<QString> columns;
        {
            const QByteArray sql = QByteArray("PRAGMA table_info(\"") + table.Name + "\");";
            TDBStatement info(db, file, sql.constData());
            while (info.Step())
                columns.push_back(info.Text(info.Column("name")));
        }
        const auto has = [&](const char* name) {
            for (const QString& c : columns)
                if (c.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return true;
            return false;
        };
        QStringList missing;
        if (!has(table.Key)) missing << QLatin1String(table.Key);
        for (const char* column : table.Columns)
            if (!has(column)) missing << QLatin1String(column);
        if (!missing.isEmpty())
            throw EInOutError(EventDatabaseMessage(
                QStringLiteral("EVENTDB_BAD_LAYOUT"),
                {file, QLatin1String(table.Name), missing.join(QStringLiteral(", "))}));
        if (KeyIsUnique(db, file, table)) continue;

        QByteArray list = table.Key;
        for (const char* column : table.Columns)
            list += QByteArray(", ") + column;
        const QByteArray name = table.Name;
        ExecSQL(db, file, "DROP TABLE IF EXISTS qv_rebuilt;");
        ExecSQL(db, file, QByteArray(table.Create).replace(name, "qv_rebuilt").constData());
        ExecSQL(db, file,
                ("INSERT INTO qv_rebuilt (" + list + ") SELECT " + list + " FROM " + name +
                 " WHERE rowid IN (SELECT max(rowid) FROM " + name + " GROUP BY " + table.Key +
                 ");")
                    .constData());
        ExecSQL(db, file, ("DROP TABLE " + name + ";").constData());
        ExecSQL(db, file, ("ALTER TABLE qv_rebuilt RENAME TO " + name + ";").constData());
    }
}

QString ThisProcessId() {
    return QString::number(qint64(::getpid()));
}

bool HasSqliteHeader(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    return file.read(sizeof SqliteHeader) == QByteArray(SqliteHeader, sizeof SqliteHeader);
}

// A file nobody may write (even where the system would let this user write it anyway) or
// this user may not write.
bool WriteProtected(const QString& path) {
    constexpr auto anyWrite =
        QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    return (QFile::permissions(path) & anyWrite) == 0 ||
           ::access(QFile::encodeName(path).constData(), W_OK) != 0;
}

} // namespace

TDBEventFile::TDBEventFile() = default;

TDBEventFile::~TDBEventFile() {
    Disconnect();
}

void TDBEventFile::Disconnect() {
    if (FConnection) sqlite3_close_v2(FConnection);
    FConnection = nullptr;
}

sqlite3* TDBEventFile::Connection() {
    if (!FConnection)
        throw EInOutError(EventDatabaseMessage(QStringLiteral("EVENTDB_NONE_SELECTED"), {}));
    return FConnection;
}

void TDBEventFile::SetQVEventFileName(const QString& value) {
    Disconnect();
    FQVEventFileName.clear();
    FVersion = 0;

    // A name that ends in ".qvex" in any case is kept: file names here are case-sensitive.
    const QString suffix = QFileInfo(value).suffix();
    const QString path =
        suffix.compare(QLatin1String("qvex"), Qt::CaseInsensitive) == 0
            ? value
            : (suffix.isEmpty() ? value : value.left(value.size() - suffix.size() - 1)) +
                  QStringLiteral(".qvex");

    const QFileInfo info(path);
    const bool existed = info.exists();
    if (existed) {
        if (!info.isFile() || (info.size() > 0 && !HasSqliteHeader(path)))
            throw EInOutError(
                EventDatabaseMessage(QStringLiteral("EVENTDB_NOT_A_DATABASE"), {path}));
        if (WriteProtected(path))
            throw EInOutError(EventDatabaseMessage(QStringLiteral("EVENTDB_READ_ONLY"), {path}));
    }

    sqlite3* db = nullptr;
    const int flags =
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW | (existed ? 0 : SQLITE_OPEN_CREATE);
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr);
    struct Closer {
        sqlite3*& db;
        ~Closer() {
            if (db) sqlite3_close_v2(db);
        }
    } closer{db};
    if (rc != SQLITE_OK) RaiseEventDatabaseError(rc, db, path);
    if (existed && sqlite3_db_readonly(db, "main") == 1)
        throw EInOutError(EventDatabaseMessage(QStringLiteral("EVENTDB_READ_ONLY"), {path}));
    sqlite3_busy_timeout(db, EventDatabaseBusyTimeoutMs);
    sqlite3_extended_result_codes(db, 1);

    ExecSQL(db, path, "PRAGMA encoding = 'UTF-8';");
    ExecSQL(db, path, "PRAGMA synchronous = FULL;");
    {
        TDBTransaction transaction(db, path, true);
        std::vector<QString> tables;
        {
            TDBStatement list(db, path, "SELECT name FROM sqlite_master WHERE type = 'table';");
            list.Bound(MaxSmallValueBytes, QStringLiteral("sqlite_master"));
            while (list.Step())
                tables.push_back(list.Text(0));
        }
        const auto has = [&](const char* name) {
            for (const QString& t : tables)
                if (t.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return true;
            return false;
        };
        qint64 appId = 0;
        {
            TDBStatement id(db, path, "PRAGMA application_id;");
            if (id.Step()) appId = qint64(id.Real(0));
        }
        // Triggers and views could change or undo what a save writes without a word: a file
        // holding any is refused (the program never makes them).
        {
            TDBStatement hostile(
                db, path, "SELECT count(*) FROM sqlite_master WHERE type IN ('trigger', 'view');");
            if (hostile.Step() && hostile.Real(0) > 0)
                throw EInOutError(
                    EventDatabaseMessage(QStringLiteral("EVENTDB_TRIGGERS"), {path}));
        }
        // Another program's database is not taken over: it keeps its tables and data.
        if ((appId != 0 && appId != EventDatabaseApplicationId) ||
            (!tables.empty() && !has("metadata")))
            throw EInOutError(
                EventDatabaseMessage(QStringLiteral("EVENTDB_NOT_AN_EVENT_DATABASE"), {path}));
        if (!has("metadata")) ExecSQL(db, path, existed ? SqlCreateMetadataNew : SqlCreateMetadata);
        ExecSQL(db, path, SqlCreateChrfiles);
        ExecSQL(db, path, SqlCreateBinfiles);
        CheckEventTableLayouts(db, path);
        if (appId == 0) {
            ExecSQL(db, path,
                    QByteArray("PRAGMA application_id = " +
                               QByteArray::number(EventDatabaseApplicationId) + ";")
                        .constData());
            ExecSQL(db, path, "PRAGMA user_version = 1;");
        }
        FConnection = db;
        FQVEventFileName = path;
        try {
            // Written only where it is not so already: a write here would make every open of
            // the file a commit that waits for the disk.
            if (GetMetadata(QStringLiteral("VERSION")) != QLatin1String("1"))
                PutMetadata(QStringLiteral("VERSION"), QStringLiteral("1"));
            FVersion = GetMetadataInt(QStringLiteral("VERSION"));
            transaction.Commit();
        } catch (...) {
            FConnection = nullptr;
            FQVEventFileName.clear();
            throw;
        }
    }
    db = nullptr; // kept open as the connection
}

void TDBEventFile::WriteCharData(const QString& id, const QByteArray& stream,
                                 const QString& supersedes) {
    sqlite3* db = Connection();
    const QString& file = FQVEventFileName;
    TDBTransaction transaction(db, file, true);
    const bool exists = RowExists(db, file, "SELECT 1 from chrfiles WHERE id=:secname;", id);
    if (!exists) {
        TDBStatement insert(db, file,
                            "INSERT INTO chrfiles (id, chardata, timestamp, hostname, uid) VALUES "
                            "(:secname, :chardata, :timestamp, :hostname, :uid);");
        insert.BindString(":secname", id);
        insert.BindText(":chardata", stream);
        insert.BindString(":timestamp", NowStampUTC());
        insert.BindString(":hostname", GetComputerNameText());
        insert.BindString(":uid", GetUserNameText());
        insert.Step();
    } else {
        TDBStatement update(db, file,
                            "UPDATE chrfiles SET chardata=:chardata, timestamp=:timestamp, "
                            "hostname=:hostname WHERE id=:secname;");
        update.BindText(":chardata", stream);
        update.BindString(":timestamp", NowStampUTC());
        update.BindString(":hostname", GetComputerNameText());
        update.BindString(":secname", id);
        update.Step();
    }
    // What was stored is read back before the write counts: the row must hold the text now.
    {
        TDBStatement check(db, file, "SELECT chardata FROM chrfiles WHERE id=:secname;");
        check.BindString(":secname", id);
        QByteArray stored;
        if (check.Step()) check.AppendBytes(0, stored);
        else stored = "\x01missing";
        if (stored != stream)
            throw EInOutError(EventDatabaseMessage(QStringLiteral("EVENTDB_NOT_KEPT"), {file}));
    }
    // A row this one replaces goes in the same transaction: an automatic copy stamped by a
    // computer whose clock runs ahead would otherwise win over this save at the next open.
    if (!supersedes.isEmpty()) {
        TDBStatement remove(db, file, "DELETE FROM chrfiles WHERE id=:secname;");
        remove.BindString(":secname", supersedes);
        remove.Step();
    }
    transaction.Commit();
}

void TDBEventFile::UpdateEventData(const QByteArray& stream) {
    WriteCharData(QStringLiteral("eventdata"), stream, QStringLiteral("eventdata-auto"));
}

void TDBEventFile::UpdateAutoSaveEventData(const QByteArray& stream) {
    WriteCharData(QStringLiteral("eventdata-auto"), stream);
}

void TDBEventFile::UpdateCardData(const QByteArray& stream) {
    WriteCharData(QStringLiteral("carddata"), stream);
}

namespace {

enum class TDirectRead : quint8 { NotServed, Read, TooLarge };

// The text of a chrfiles row read straight into stream through an incremental blob handle,
// which spares the copy the statement would make of megabytes of event text first; the size
// comes from the row's record, so a text of more than maxBytes is refused (TooLarge) before a
// byte of it is read. NotServed, with stream as it was, where that way does not serve (no such
// row, a value that is no text, a database that keeps text other than as UTF-8, a table
// without row ids): the caller reads the row with a statement then.
TDirectRead ReadCharDataDirect(sqlite3* db, const QString& id, qint64 maxBytes, QByteArray& stream) {
    const auto query = [db](const char* sql, sqlite3_stmt*& stmt) {
        return sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK;
    };
    sqlite3_stmt* stmt = nullptr;
    bool utf8 = false;
    if (query("PRAGMA encoding;", stmt) && sqlite3_step(stmt) == SQLITE_ROW)
        utf8 = qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "UTF-8") == 0;
    sqlite3_finalize(stmt);
    stmt = nullptr;
    if (!utf8) return TDirectRead::NotServed;
    sqlite3_int64 rowid = 0;
    bool text = false;
    // typeof() reads the value's type from the record, not the value.
    if (query("select rowid, typeof(chardata) from chrfiles where id=:secname;", stmt)) {
        const QByteArray key = id.toUtf8();
        if (sqlite3_bind_text(stmt, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT) ==
                SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW) {
            rowid = sqlite3_column_int64(stmt, 0);
            text = qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)), "text") == 0;
        }
    }
    sqlite3_finalize(stmt);
    if (!text) return TDirectRead::NotServed;
    sqlite3_blob* blob = nullptr;
    if (sqlite3_blob_open(db, "main", "chrfiles", "chardata", rowid, 0, &blob) != SQLITE_OK) {
        sqlite3_blob_close(blob);
        return TDirectRead::NotServed;
    }
    struct TCloser {
        sqlite3_blob* Blob;
        ~TCloser() { sqlite3_blob_close(Blob); }
    } closer{blob};
    const int size = sqlite3_blob_bytes(blob);
    if (size > maxBytes) return TDirectRead::TooLarge;
    const qsizetype at = stream.size();
    stream.resize(at + size);
    if (size > 0 && sqlite3_blob_read(blob, stream.data() + at, size, 0) != SQLITE_OK) {
        stream.resize(at);
        return TDirectRead::NotServed;
    }
    return TDirectRead::Read;
}

// The named column of the statement's one row, appended to stream within maxBytes. Text kept
// as UTF-16 grows by half as UTF-8, so the bound is checked again on what is handed on.
TDBRead ReadBoundedValue(TDBStatement& select, const char* column, qint64 maxBytes, QByteArray& stream) {
    try {
        if (!select.Step()) return TDBRead::Missing;
    } catch (const EValueTooLarge&) {
        return TDBRead::TooLarge;
    }
    QByteArray read;
    select.AppendBytes(select.Column(column), read);
    if (read.size() > maxBytes) return TDBRead::TooLarge;
    stream += read;
    return TDBRead::Read;
}

// How a row is named in the messages: "carddata", "binfiles: logo.png".
QString RowName(const char* table, const QString& id) {
    return qstrcmp(table, "chrfiles") == 0 ? id : QLatin1String(table) + QStringLiteral(": ") + id;
}

} // namespace

TDBRead TDBEventFile::ReadCharData(const QString& id, qint64 maxBytes, QByteArray& stream) {
    switch (ReadCharDataDirect(Connection(), id, maxBytes, stream)) {
    case TDirectRead::Read:
        return TDBRead::Read;
    case TDirectRead::TooLarge:
        return TDBRead::TooLarge;
    case TDirectRead::NotServed:
        break;
    }
    TDBStatement select(Connection(), FQVEventFileName,
                        "select * from chrfiles where id=:secname;");
    select.Bound(maxBytes, RowName("chrfiles", id));
    select.BindString(":secname", id);
    return ReadBoundedValue(select, "chardata", maxBytes, stream);
}

QDateTime TDBEventFile::ReadCharDataTimeStamp(const QString& section) {
    TDBStatement select(Connection(), FQVEventFileName,
                        "select timestamp from chrfiles where id=:secname;");
    select.Bound(MaxSmallValueBytes, RowName("chrfiles", section) + QStringLiteral(": timestamp"));
    select.BindString(":secname", section);
    if (!select.Step()) return {};
    const QDateTime stamp = ReadStamp(select, 0);
    return stamp.isValid() ? stamp.toUTC() : QDateTime();
}

qint64 TDBEventFile::ReadCharDataTime(const QString& id) {
    const QDateTime stamp = ReadCharDataTimeStamp(id);
    return stamp.isValid() ? stamp.toMSecsSinceEpoch() : LLONG_MIN;
}

TDBRead TDBEventFile::ReadEventData(QByteArray& stream, qint64 maxBytes, bool* automatic) {
    // One read transaction: a save by another program cannot slip in between the stamps and
    // the text.
    TDBTransaction transaction(Connection(), FQVEventFileName, false);
    const QString saved = QStringLiteral("eventdata");
    const QString autoSaved = QStringLiteral("eventdata-auto");
    const bool savedWins = ReadCharDataTime(saved) >= ReadCharDataTime(autoSaved);
    const TDBRead read = ReadCharData(savedWins ? saved : autoSaved, maxBytes, stream);
    transaction.Commit();
    if (automatic) *automatic = !savedWins && read == TDBRead::Read;
    return read;
}

TDBRead TDBEventFile::ReadSavedEventData(QByteArray& stream, qint64 maxBytes) {
    return ReadCharData(QStringLiteral("eventdata"), maxBytes, stream);
}

QDateTime TDBEventFile::NewerAutoSaveTime() {
    TDBTransaction transaction(Connection(), FQVEventFileName, false);
    const QDateTime autoSaved = ReadCharDataTimeStamp(QStringLiteral("eventdata-auto"));
    const bool newer = autoSaved.isValid() && autoSaved.toMSecsSinceEpoch() > ReadCharDataTime(QStringLiteral("eventdata"));
    transaction.Commit();
    return newer ? autoSaved : QDateTime();
}

TDBRead TDBEventFile::ReadCardData(QByteArray& stream, qint64 maxBytes) {
    return ReadCharData(QStringLiteral("carddata"), maxBytes, stream);
}

bool TDBEventFile::FileExists(const QString& tablename, const QString& filename) {
    if (tablename.compare(QLatin1String("binfiles"), Qt::CaseInsensitive) != 0) return false;
    return RowExists(Connection(), FQVEventFileName, "select 1 from binfiles where id=:secname;", filename);
}

TDBRead TDBEventFile::ReadBinaryData(QByteArray& stream, const QString& id, qint64 maxBytes) {
    TDBStatement select(Connection(), FQVEventFileName,
                        "select * from binfiles where id=:secname;");
    select.Bound(maxBytes, RowName("binfiles", id));
    select.BindString(":secname", id);
    return ReadBoundedValue(select, "bindata", maxBytes, stream);
}

QString TDBEventFile::TooLargeMessage(const QString& row, qint64 maxBytes) const {
    return EventDatabaseMessage(QStringLiteral("EVENTDB_VALUE_TOO_LARGE"),
                                {FQVEventFileName, MegabytesText(maxBytes), row});
}

void TDBEventFile::SaveBinaryData(const QString& id, const QByteArray& stream) {
    sqlite3* db = Connection();
    const QString& file = FQVEventFileName;
    TDBTransaction transaction(db, file, true);
    const bool exists = RowExists(db, file, "SELECT 1 from binfiles WHERE id=:secname;", id);
    TDBStatement write(db, file,
                       exists ? "UPDATE binfiles SET bindata=:bindata, timestamp=:timestamp "
                                "WHERE id=:secname;"
                              : "INSERT INTO binfiles (id, bindata, timestamp) VALUES "
                                "(:secname, :bindata, :timestamp);");
    write.BindString(":secname", id);
    write.BindBlob(":bindata", stream);
    write.BindString(":timestamp", NowStampUTC());
    write.Step();
    transaction.Commit();
}

void TDBEventFile::PutMetadata(const QString& name, const QString& value) {
    TDBStatement put(Connection(), FQVEventFileName,
                     "insert or replace into metadata (_key, _value) values (:key, :value);");
    put.BindString(":key", name);
    put.BindString(":value", value);
    put.Step();
}

void TDBEventFile::PutMetadata(const QString& name, const QDateTime& value) {
    PutMetadata(name, value.isValid() ? UTCStamp(value) : QString());
}

QString TDBEventFile::GetMetadata(const QString& name) {
    TDBStatement get(Connection(), FQVEventFileName,
                     "select _value from metadata where _key = :key;");
    get.Bound(MaxSmallValueBytes, QStringLiteral("metadata: ") + name);
    get.BindString(":key", name);
    return get.Step() ? get.Text(0) : QString();
}

qint32 TDBEventFile::GetMetadataInt(const QString& name) {
    bool ok = false;
    const qint32 value = GetMetadata(name).trimmed().toInt(&ok);
    return ok ? value : 0;
}

void TDBEventFile::WriteLockRows(bool bLock, const QString& systemname, const QString& uid) {
    PutMetadata(QStringLiteral("LOCK"), bLock ? QStringLiteral("1") : QStringLiteral("0"));
    PutMetadata(QStringLiteral("HOSTNAME"), systemname);
    PutMetadata(QStringLiteral("USERNAME"), uid);
    PutMetadata(QStringLiteral("LOCKTIME"), QDateTime::currentDateTimeUtc());
    PutMetadata(QStringLiteral("PID"), ThisProcessId());
}

void TDBEventFile::UpdateLock(bool bLock, const QString& systemname, const QString& uid) {
    if (bLock) {
        QString username, hostname, locktime, pid;
        if (!TakeFileLock(systemname, uid, username, hostname, locktime, pid))
            throw EInOutError(
                EventDatabaseMessage(QStringLiteral("EVENTDB_LOCKED"),
                                     {FQVEventFileName, username, hostname, locktime, pid}));
        return;
    }
    TDBTransaction transaction(Connection(), FQVEventFileName, true);
    WriteLockRows(false, systemname, uid);
    transaction.Commit();
}

bool TDBEventFile::TakeFileLock(const QString& systemname, const QString& uid, QString& username,
                                QString& hostname, QString& locktime, QString& pid) {
    TDBTransaction transaction(Connection(), FQVEventFileName, true);
    if (GetFileLock(username, hostname, locktime, pid) &&
        !(pid.trimmed() == ThisProcessId() && hostname == systemname))
        return false; // rolled back: nothing written
    WriteLockRows(true, systemname, uid);
    transaction.Commit();
    return true;
}

bool TDBEventFile::GetFileLock(QString& username, QString& hostname, QString& locktime,
                               QString& pid) {
    if (GetMetadata(QStringLiteral("LOCK")).trimmed() != QLatin1String("1")) return false;
    username = GetMetadata(QStringLiteral("USERNAME"));
    hostname = GetMetadata(QStringLiteral("HOSTNAME"));
    const QString stored = GetMetadata(QStringLiteral("LOCKTIME"));
    QString text = stored.trimmed();
    if (text.size() > 10 && text[10] == QLatin1Char(' ')) text[10] = QLatin1Char('T');
    const QDateTime when = QDateTime::fromString(text, Qt::ISODateWithMs);
    locktime = when.isValid() ? when.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                              : stored;
    pid = GetMetadata(QStringLiteral("PID"));
    return true;
}

void TDBEventFile::RemoveFileLock() {
    TDBTransaction transaction(Connection(), FQVEventFileName, true);
    PutMetadata(QStringLiteral("LOCK"), QStringLiteral("0"));
    PutMetadata(QStringLiteral("LOCKTIME"), QString());
    transaction.Commit();
}

bool TDBEventFile::TableExists(const QString& tablename) {
    TDBStatement select(Connection(), FQVEventFileName,
                        "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = :name "
                        "COLLATE NOCASE;");
    select.BindString(":name", tablename);
    return select.Step();
}

QString GetComputerNameText() {
    return QSysInfo::machineHostName();
}

QString GetUserNameText() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    const int rc = ::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found);
    if (rc != 0 || !found || !found->pw_name)
        throw EInOutError(
            EventDatabaseMessage(QStringLiteral("EVENTDB_NO_USER_NAME"),
                                 {QString::fromLocal8Bit(std::strerror(rc != 0 ? rc : ENOENT))}));
    return QString::fromLocal8Bit(found->pw_name);
}

} // namespace qv
