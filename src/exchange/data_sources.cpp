/*
 * Reads tables of people and other data from ODBC connections, spreadsheet workbooks and vCard
 * files, and keeps the list of such sources in an ini file. A manager builds one source object per
 * ini entry; the source lists its tables lazily, and Execute picks the reader by the keys found in
 * the connection string, filling a result set of named fields. Passwords are cut out of connection
 * strings as they come in, held in memory for the run and moved to a secret store when there is
 * one. Sources register themselves with their manager on construction and sign off on destruction,
 * so manager and sources hold pointers to each other.
 */
#include "exchange/data_sources.h"

#include "exchange/spreadsheet.h"
#include "foundation/checked_file.h"
#include "foundation/comma_text.h"
#include "foundation/ini_file.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "foundation/text_helpers.h"
#include "server/secret_store.h"

#include <QDir>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <utility>

namespace qv {

namespace {

// In this ini section each key is a source's name and its value the connection string, or "udl:"
// and a path. The source's own settings (Query., FieldMap., Columns.) lie in a second section that
// carries the source's name.
const QString kSourcesSection = QStringLiteral("Data Sources");
// Keys of a source's connection string that the file source kinds use besides ODBC's own.
const QString kWorkbookKey = QStringLiteral("Workbook");
// The presence of this key or of the workbook key, with a value that is not empty, decides how a
// source is read; a string with neither goes to ODBC.
const QString kVCardKey = QStringLiteral("vCard");
// 64 MiB, that is 67,108,864 bytes; ReadVCardFile passes it on as the size bound because the whole
// file is held in memory while it is parsed.
constexpr qint64 kMaxVCardFile = 64ll * 1024 * 1024;
// The fields of a vCard file's result set, in order.
constexpr const char* kVCardFields[] = {"Full name", "Surname", "First name", "Title", "E-mail", "Phone",
                                        "Organisation", "Street", "City", "Postal code", "Country"};

// The prefix may be in any case; callers cut it off with mid(4), so its length and that number
// belong together.
bool IsDataLink(const QString& value) { return value.startsWith(QLatin1String("udl:"), Qt::CaseInsensitive); }

// The key is built from the source's name, so a rename has to move the stored password as well
// (see Rename).
QString SecretKey(const QString& source) { return QStringLiteral("dbsource:") + source; }

// The items of a connection string: key and value, in order.
QList<std::pair<QString, QString>> ConnectionItems(const QString& connect) {
    // Braced values keep their braces, so that the string can be put together again unchanged.
    // "DRIVER={MDBTools};DBQ={C:/a;b.mdb};" gives DRIVER with "{MDBTools}" and DBQ with
    // "{C:/a;b.mdb}": inside braces the semicolon does not end the value.
    QList<std::pair<QString, QString>> items;
    qsizetype i = 0;
    while (i < connect.size()) {
        const qsizetype eq = connect.indexOf(u'=', i);
        // Text without a further "=" is no item; the rest of the string is dropped.
        if (eq < 0) break;
        const QString key = connect.mid(i, eq - i).trimmed();
        qsizetype j = eq + 1;
        QString value;
        if (j < connect.size() && connect[j] == u'{') {
            // The search for the end starts at the closing brace, not at a semicolon. Without a
            // closing brace the value runs to the end of the string.
            const qsizetype close = connect.indexOf(u'}', j + 1);
            value = connect.mid(j, close < 0 ? -1 : close - j + 1);
            j = close < 0 ? connect.size() : close + 1;
            // Whatever stands between the closing brace and the next semicolon is skipped, so the
            // next key starts cleanly.
            const qsizetype semi = connect.indexOf(u';', j);
            j = semi < 0 ? connect.size() : semi + 1;
        } else {
            const qsizetype semi = connect.indexOf(u';', j);
            value = connect.mid(j, semi < 0 ? -1 : semi - j);
            j = semi < 0 ? connect.size() : semi + 1;
        }
        if (!key.isEmpty()) items.append({key, value});
        i = j;
    }
    return items;
}

// Takes off the braces only as a pair; a value with just one of them comes back as it is.
QString Unbraced(const QString& value) {
    return value.startsWith(u'{') && value.endsWith(u'}') ? value.mid(1, value.size() - 2) : value;
}

// Both spellings count in any case, since connection strings are typed by hand as well as built by
// the program.
bool IsPasswordKey(const QString& key) {
    return key.compare(QLatin1String("PWD"), Qt::CaseInsensitive) == 0 ||
           key.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0;
}

// ---- the ODBC driver manager -----------------------------------------------------------------

QString Utf8(const SQLCHAR* text, qsizetype size = -1) {
    // With the default size of -1 the text is read up to its terminating zero, which fits the
    // zero-filled buffers used with the ODBC calls.
    return QString::fromUtf8(reinterpret_cast<const char*>(text), size);
}

// The diagnostic records of a handle as one message.
QString OdbcError(SQLSMALLINT type, SQLHANDLE handle) {
    QStringList messages;
    // Diagnostic records are numbered from 1; at most nine are read, and the loop ends at the
    // first number the handle has no record for.
    for (SQLSMALLINT rec = 1; rec < 10; ++rec) {
        SQLCHAR state[6] = {};
        SQLCHAR text[1024] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        if (!SQL_SUCCEEDED(SQLGetDiagRec(type, handle, rec, state, &native, text, sizeof text, &length))) break;
        messages.append(Utf8(text));
    }
    // The fallback keeps the message from being empty, because callers take an empty error text
    // for success (see TestConnection).
    return messages.isEmpty() ? QStringLiteral("ODBC") : messages.join(u'\n');
}

// One connection, closed and freed with the object.
class TOdbcConnection {
public:
    // ODBC wants the reverse of the order of creation: disconnect, free the connection, then free
    // the environment. Each step is taken only for what Open reached, so a half-opened object is
    // cleaned up too.
    ~TOdbcConnection() {
        if (FDbc != SQL_NULL_HDBC) {
            if (FConnected) SQLDisconnect(FDbc);
            SQLFreeHandle(SQL_HANDLE_DBC, FDbc);
        }
        if (FEnv != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, FEnv);
    }
    // On failure errormsg is set and the handles made so far stay with the object until its
    // destructor. Call it once per object, since a second call would overwrite the handles without
    // freeing them.
    bool Open(const QString& connect, QString& errormsg) {
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &FEnv))) {
            errormsg = QStringLiteral("ODBC");
            return false;
        }
        // The ODBC version must be set on the environment before a connection handle can be
        // allocated from it.
        SQLSetEnvAttr(FEnv, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, FEnv, &FDbc);
        // No login prompts: the program never asks the driver to show a window.
        QByteArray text = connect.toUtf8();
        SQLCHAR out[1024];
        SQLSMALLINT outlen = 0;
        const SQLRETURN rc = SQLDriverConnect(FDbc, nullptr, reinterpret_cast<SQLCHAR*>(text.data()),
                                              SQLSMALLINT(text.size()), out, sizeof out, &outlen, SQL_DRIVER_NOPROMPT);
        if (!SQL_SUCCEEDED(rc)) {
            // The diagnostics belong to the connection handle, so they are read here, while it
            // still exists.
            errormsg = OdbcError(SQL_HANDLE_DBC, FDbc);
            return false;
        }
        FConnected = true;
        return true;
    }
    SQLHDBC Dbc() const { return FDbc; }

    // The quote character of identifiers ("" when the driver has none).
    QString IdentifierQuote() const {
        // An ODBC driver that does not support quoted identifiers reports a single blank; trimming
        // turns that into the empty string.
        SQLCHAR quote[8] = {};
        SQLSMALLINT length = 0;
        if (!SQL_SUCCEEDED(SQLGetInfo(FDbc, SQL_IDENTIFIER_QUOTE_CHAR, quote, sizeof quote, &length))) return QString();
        return Utf8(quote).trimmed();
    }

private:
    SQLHENV FEnv = SQL_NULL_HENV;
    SQLHDBC FDbc = SQL_NULL_HDBC;
    bool FConnected = false;
};

// A statement on an open connection, freed with the object. It has to be destroyed before its
// connection, so declare it after the TOdbcConnection in the same scope.
class TOdbcStatement {
public:
    explicit TOdbcStatement(SQLHDBC dbc) { SQLAllocHandle(SQL_HANDLE_STMT, dbc, &FStmt); }
    ~TOdbcStatement() {
        if (FStmt != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, FStmt);
    }
    SQLHSTMT Handle() const { return FStmt; }
    QString Error() const { return OdbcError(SQL_HANDLE_STMT, FStmt); }

    // The text of a column of the current row; empty for NULL.
    QString Text(SQLUSMALLINT col) const {
        // Long values arrive in pieces. With a value of 5000 bytes the first SQLGetData reports
        // 5000 and fills the buffer with 4095 bytes and a zero; the second reports the remaining
        // 905 and returns SQL_SUCCESS. The pieces are joined as bytes and decoded once at the end,
        // so a UTF-8 character split between two pieces stays whole.
        QByteArray value;
        char buffer[4096];
        for (;;) {
            SQLLEN indicator = 0;
            const SQLRETURN rc = SQLGetData(FStmt, col, SQL_C_CHAR, buffer, sizeof buffer, &indicator);
            // A read error ends the loop like NULL does: what has been gathered so far is returned
            // and no error is reported.
            if (rc == SQL_NO_DATA || !SQL_SUCCEEDED(rc) || indicator == SQL_NULL_DATA) break;
            // When the indicator is SQL_NO_TOTAL or at least the buffer size, the piece was cut
            // and the last byte of the buffer is the terminating zero, which must not get into the
            // value.
            const qsizetype got = indicator == SQL_NO_TOTAL || indicator >= SQLLEN(sizeof buffer)
                                      ? qsizetype(sizeof buffer - 1)
                                      : qsizetype(indicator);
            value.append(buffer, got);
            // Plain success means this was the last piece; SQL_SUCCESS_WITH_INFO means that more
            // is to come.
            if (rc == SQL_SUCCESS) break;
        }
        return QString::fromUtf8(value);
    }

private:
    SQLHSTMT FStmt = SQL_NULL_HSTMT;
};

// Used to leave out columns such as pictures, which have no meaning as text fields.
bool IsBinaryType(SQLSMALLINT type) {
    return type == SQL_BINARY || type == SQL_VARBINARY || type == SQL_LONGVARBINARY;
}

// Runs a statement into result: binary columns are left out, long text stays.
bool FetchInto(TOdbcStatement& stmt, TDBResultSet& result, QString& errormsg) {
    // The statement must have been executed already. Old fields and rows go first, so one result
    // set can be used for several queries.
    result.Clear();
    SQLSMALLINT columns = 0;
    SQLNumResultCols(stmt.Handle(), &columns);
    // Column numbers kept, beside their names at the same index. They are needed because skipped
    // columns leave gaps: with ID, a binary Photo and Name, kept is 1, 3 and names is ID, Name.
    QList<SQLUSMALLINT> kept;
    QStringList names;
    for (SQLUSMALLINT c = 1; c <= SQLUSMALLINT(columns); ++c) {
        SQLCHAR name[512] = {};
        SQLSMALLINT namelen = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        SQLDescribeCol(stmt.Handle(), c, name, sizeof name, &namelen, &type, &size, &digits, &nullable);
        if (IsBinaryType(type)) continue;
        kept.append(c);
        names.append(Utf8(name));
        result.AddField(names.constLast(), type);
    }
    for (;;) {
        const SQLRETURN rc = SQLFetch(stmt.Handle());
        if (rc == SQL_NO_DATA) return true;
        // Rows read before the failure stay in result; only the return value tells the caller that
        // they are not all.
        if (!SQL_SUCCEEDED(rc)) {
            errormsg = stmt.Error();
            return false;
        }
        TDBRecord* record = result.AddRecord();
        // The columns are read in ascending order, which many ODBC drivers require of SQLGetData.
        for (qsizetype i = 0; i < kept.size(); ++i) record->SetField(names.at(i), stmt.Text(kept.at(i)));
    }
}

// A spreadsheet's sheet as a result: the first row gives the headings (a blank heading the
// column letter's number).
bool ReadSheetInto(const QString& file, const QString& sheet, TDBResultSet& result, QString& errormsg) {
    // If the book or the sheet cannot be read, result is left untouched, as it is cleared only
    // after both succeeded.
    std::unique_ptr<TSpreadsheet> book = OpenSpreadsheet(file, errormsg);
    if (!book) return false;
    QList<QStringList> rows;
    if (!book->ReadSheet(sheet, rows, errormsg)) return false;
    result.Clear();
    // A sheet without rows is a success with no fields and no records.
    if (rows.isEmpty()) return true;
    QStringList names;
    for (int i = 0; i < rows.constFirst().size(); ++i) {
        QString name = rows.constFirst().at(i).trimmed();
        // Records are filled by field name, so names must differ. A blank third heading becomes
        // "F3", and a second "Name" in column 5 becomes "F5".
        if (name.isEmpty() || names.contains(name)) name = QStringLiteral("F%1").arg(i + 1);
        names.append(name);
        result.AddField(name, SQL_VARCHAR);
    }
    for (qsizetype r = 1; r < rows.size(); ++r) {
        const QStringList& row = rows.at(r);
        // Rows with nothing but blanks are skipped, so empty lines between or below the data do
        // not turn into records.
        if (std::all_of(row.begin(), row.end(), [](const QString& v) { return v.trimmed().isEmpty(); })) continue;
        TDBRecord* record = result.AddRecord();
        // The headings set the width: a shorter row gives empty values for the missing cells, and
        // cells to the right of the last heading are ignored.
        for (qsizetype c = 0; c < names.size(); ++c) record->SetField(names.at(c), row.value(c));
    }
    return true;
}

} // namespace

// ---- kinds and connection strings --------------------------------------------------------------

TDataSourceKind DataSourceKindOf(const QString& name) {
    // The position decides the result: index i becomes the enum value i + 1, so this order must
    // follow TDataSourceKind. "xls" is found at index 1 and gives the value 2.
    static const char* const names[] = {"MDB", "XLS", "OAB", "ODBC", "ADO", "COBRA"};
    for (int i = 0; i < 6; ++i)
        if (name.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0) return TDataSourceKind(i + 1);
    return dskUnknown;
}

QString FileConnectionString(TDataSourceKind kind, const QString& filename) {
    // The braces around the file name let a path hold a semicolon without ending the item. Kinds
    // that are not given by a file yield an empty string.
    switch (kind) {
    case dskMDB:
    case dskCOBRA:
        // Read-only: the MDB driver does not write.
        return QStringLiteral("DRIVER={MDBTools};DBQ={%1};").arg(filename);
    case dskXLS:
        return kWorkbookKey + QStringLiteral("={%1};").arg(filename);
    case dskOAB:
        return kVCardKey + QStringLiteral("={%1};").arg(filename);
    default:
        return QString();
    }
}

QString ConnectionStringValue(const QString& connect, const QString& key) {
    // The first item with the key wins, compared without regard to case, and its braces are
    // removed. An absent key and an empty value both give an empty string.
    for (const auto& [k, v] : ConnectionItems(connect))
        if (k.compare(key, Qt::CaseInsensitive) == 0) return Unbraced(v);
    return QString();
}

// Rebuilds the string without its password items. "DSN=crm;PWD={a;b};UID=me" becomes
// "DSN=crm;UID=me;" and password becomes "a;b". Every item written ends with a semicolon, which
// FullConnectString relies on when it appends the password. The target of password may be null,
// and it is not touched when the string holds no password.
QString StripConnectionPassword(const QString& connect, QString* password) {
    QString stripped;
    for (const auto& [key, value] : ConnectionItems(connect)) {
        if (IsPasswordKey(key)) {
            if (password) *password = Unbraced(value);
            continue;
        }
        stripped += key + u'=' + value + u';';
    }
    return stripped;
}

// ---- result sets -------------------------------------------------------------------------------

QString TDBResultSet::GetFieldNames() const { return ListToCommaText(FFields); }

// Names and types are parallel lists, so they are emptied together, and the records go with them.
void TDBResultSet::Clear() {
    FFields.clear();
    FTypes.clear();
    FRecords.clear();
}

// Appends to both lists at once, so that the type at an index belongs to the name at that index.
void TDBResultSet::AddField(const QString& name, int type) {
    FFields.append(name);
    FTypes.append(type);
}

// The result set owns the record; the returned pointer is for filling it and ends with Clear or
// with the set. Each record is allocated on its own, so adding more does not move it.
TDBRecord* TDBResultSet::AddRecord() {
    FRecords.push_back(std::make_unique<TDBRecord>());
    return FRecords.back().get();
}

// ---- tables and queries ------------------------------------------------------------------------

bool TQVDatabaseDataset::ExecQuery(QString& errormsg) {
    // The result set is made on the first run and used again by later ones, so rows from an
    // earlier run are replaced.
    if (!FResultSet) FResultSet = std::make_unique<TDBResultSet>();
    return FDatabase->Execute(SQLQuery, *FResultSet, errormsg);
}

void TQVDatabaseDataset::GetFieldNames(QStringList& names) {
    names.clear();
    // A vCard file always gives the same fields: they can be mapped before its cards are read,
    // also when the file cannot be read (its reading then says why).
    if (!ConnectionStringValue(FDatabase->connectstring, kVCardKey).isEmpty()) {
        for (const char* field : kVCardFields) names.append(QLatin1String(field));
        return;
    }
    // The query is run in full just to learn its columns, so this can take as long as an import.
    // The error text is dropped; a source that cannot be opened gives an empty list.
    TDBResultSet result;
    QString error;
    FDatabase->Execute(SQLQuery, result, error);
    for (int i = 0; i < result.GetFieldCount(); ++i) names.append(result.GetFieldName(i));
}

void TQVDatabaseDataset::LoadMapping() {
    // The mapping lies in the section named after the source, under "FieldMap." and the dataset's
    // name. Without a manager there is no configuration, and the present mapping stays.
    if (TCustomIniFile* ini = FDatabase->Config())
        ColumnMapping = ini->ReadString(FDatabase->Name(), QStringLiteral("FieldMap.") + Name, QString());
}

void TQVDatabaseDataset::LoadColumns() {
    if (TCustomIniFile* ini = FDatabase->Config())
        ColumnSelection = ini->ReadString(FDatabase->Name(), QStringLiteral("Columns.") + Name, QString());
}

void TQVDatabaseDataset::SaveMapping() {
    // Changes the ini object only; the file is written when UpdateFile is called, as
    // SaveDatasource does after all datasets.
    if (TCustomIniFile* ini = FDatabase->Config())
        ini->WriteString(FDatabase->Name(), QStringLiteral("FieldMap.") + Name, ColumnMapping);
}

void TQVDatabaseDataset::SaveColumns() {
    if (TCustomIniFile* ini = FDatabase->Config())
        ini->WriteString(FDatabase->Name(), QStringLiteral("Columns.") + Name, ColumnSelection);
}

void TQVDatabaseQuery::SaveQuery() {
    // The key prefix "Query." is the one ReadQueries looks for when the source is loaded again.
    if (TCustomIniFile* ini = Database()->Config())
        ini->WriteString(Database()->Name(), QStringLiteral("Query.") + Name, SQLQuery);
}

// ---- sources -----------------------------------------------------------------------------------

TQVDatabase::TQVDatabase(TDBManager* owner, const QString& value, const QString& name)
    : FOwner(nullptr), FName(name) {
    // A value with the udl: prefix fills only datalinkfile; any other value is a connection
    // string, whose password is split off into memory.
    if (IsDataLink(value))
        datalinkfile = value.mid(4);
    else
        connectstring = StripConnectionPassword(value, &FSessionPassword);
    static int unowned = 0;
    // Sources without a manager, such as the probe of TestConnection, count "DSN1", "DSN2" and so
    // on by themselves.
    FHandle = owner ? owner->NextHandle() : QStringLiteral("DSN%1").arg(++unowned);
    // The registration comes first because it sets FOwner, and ReadQueries reaches the ini file
    // through FOwner. Registering does not pass ownership: the caller still holds the object.
    if (owner) {
        owner->AddDataSource(this);
        ReadQueries();
    }
}

TQVDatabase::~TQVDatabase() {
    // Takes the source off its manager's lists, so no pointer to it is left there. The manager's
    // own destructor resets the owner beforehand, which skips this call.
    if (FOwner) FOwner->RemoveDatasource(this);
}

TCustomIniFile* TQVDatabase::Config() const { return FOwner ? FOwner->Config() : nullptr; }

QString TQVDatabase::Password() const {
    // A password set during this run goes before the stored one. The secret store is asked only
    // when there is none and the source has a manager with a store.
    if (!FSessionPassword.isEmpty() || !FOwner || !FOwner->Secrets()) return FSessionPassword;
    return FOwner->Secrets()->LookupSecret(SecretKey(FName)).value_or(QString());
}

void TQVDatabase::SetPassword(const QString& password) { FSessionPassword = password; }

void TQVDatabase::SetConnectString(const QString& value) {
    QString password;
    datalinkfile.clear();
    if (IsDataLink(value))
        datalinkfile = value.mid(4);
    else
        connectstring = StripConnectionPassword(value, &password);
    // A new string without a password keeps the one already known, so editing another part of the
    // string does not lose it.
    if (!password.isEmpty()) FSessionPassword = password;
    // The tables keep their mappings and columns until they are listed again.
    for (const auto& t : FTables)
        if (t->HasFieldMapping() || !t->ColumnSelection.isEmpty())
            FKeptTables.push_back({t->Name, t->ColumnMapping, t->ColumnSelection});
    // Frees the tables, so pointers from GetTables, GetTableByName or GetDataset are invalid after
    // this. The cleared flag makes the next GetTables read the source again.
    FTables.clear();
    FTablesListed = false;
    FIdentifierQuote.clear();
}

// The string with the password put back, for the driver and for entries whose password stays in
// the ini file. "DSN=crm;" with the password "x" gives "DSN=crm;PWD={x};".
QString TQVDatabase::FullConnectString() const {
    const QString password = Password();
    if (password.isEmpty()) return connectstring;
    return connectstring + QStringLiteral("PWD={%1};").arg(password);
}

void TQVDatabase::ReadQueries() {
    TCustomIniFile* ini = Config();
    if (!ini) return;
    for (const QString& key : ini->ReadSection(FName)) {
        if (!key.startsWith(QLatin1String("Query."), Qt::CaseInsensitive)) continue;
        // mid(6) cuts off "Query.", so the key "Query.Guests" gives a query named "Guests" whose
        // SQL is the key's value.
        auto query = std::make_unique<TQVDatabaseQuery>(this, key.mid(6), ini->ReadString(FName, key, QString()));
        query->LoadMapping();
        query->LoadColumns();
        FQueries.push_back(std::move(query));
    }
}

// What sql means depends on the source: for a workbook it is the name of a sheet, for a vCard file
// it is not used, and for ODBC it is the statement. An ODBC connection is opened for each call and
// closed on return, so no state carries over between calls.
bool TQVDatabase::Execute(const QString& sql, TDBResultSet& result, QString& errormsg) {
    if (!datalinkfile.isEmpty()) {
        errormsg = QStringLiteral("A source given by a data-link file (udl:) cannot be opened: %1").arg(datalinkfile);
        return false;
    }
    const QString workbook = ConnectionStringValue(connectstring, kWorkbookKey);
    if (!workbook.isEmpty()) return ReadSheetInto(workbook, sql, result, errormsg);
    const QString vcard = ConnectionStringValue(connectstring, kVCardKey);
    if (!vcard.isEmpty()) return ReadVCardFile(vcard, result, errormsg);
    TOdbcConnection connection;
    if (!connection.Open(FullConnectString(), errormsg)) return false;
    // Declared after the connection on purpose: locals are destroyed in reverse order, so the
    // statement is freed before the disconnect.
    TOdbcStatement stmt(connection.Dbc());
    QByteArray text = sql.toUtf8();
    if (!SQL_SUCCEEDED(SQLExecDirect(stmt.Handle(), reinterpret_cast<SQLCHAR*>(text.data()), SQLINTEGER(text.size())))) {
        errormsg = stmt.Error();
        return false;
    }
    return FetchInto(stmt, result, errormsg);
}

QString TQVDatabase::TableSelect(const QString& table) {
    // Workbooks and vCard files take the sheet's name as it stands.
    if (!ConnectionStringValue(connectstring, kWorkbookKey).isEmpty()) return table;
    // Falls back to the double quote when no quote character is known. A quote inside the name is
    // doubled, so the table a"b becomes select * from "a""b".
    QString quote = FIdentifierQuote.isEmpty() ? QStringLiteral("\"") : FIdentifierQuote;
    QString name = table;
    name.replace(quote, quote + quote);
    return QStringLiteral("select * from ") + quote + name + quote;
}

const std::vector<std::unique_ptr<TQVDatabaseTable>>& TQVDatabase::GetTables() {
    if (FTablesListed) return FTables;
    // Set before the attempt, so a source that cannot be reached is tried once and not on every
    // call. FLastError then holds the reason, and SetConnectString clears the flag for another
    // try.
    FTablesListed = true;
    FLastError.clear();
    QStringList names;
    const QString workbook = ConnectionStringValue(connectstring, kWorkbookKey);
    const QString vcard = ConnectionStringValue(connectstring, kVCardKey);
    if (!datalinkfile.isEmpty()) {
        FLastError = QStringLiteral("udl:") + datalinkfile;
    } else if (!workbook.isEmpty()) {
        std::unique_ptr<TSpreadsheet> book = OpenSpreadsheet(workbook, FLastError);
        if (book) names = book->SheetNames();
    } else if (!vcard.isEmpty()) {
        // The name is fixed and the file is not opened here; a missing or damaged file shows only
        // when its cards are read.
        names.append(QStringLiteral("Contacts"));
    } else {
        TOdbcConnection connection;
        if (connection.Open(FullConnectString(), FLastError)) {
            // Must be known before the loop below, since TableSelect builds each table's SQL with
            // it.
            FIdentifierQuote = connection.IdentifierQuote();
            TOdbcStatement stmt(connection.Dbc());
            // Asks for ordinary tables only; views and system tables are not listed. The name is
            // column 3 of the rows that SQLTables returns.
            SQLCHAR type[] = "TABLE";
            if (SQL_SUCCEEDED(SQLTables(stmt.Handle(), nullptr, 0, nullptr, 0, nullptr, 0, type, SQL_NTS))) {
                while (SQL_SUCCEEDED(SQLFetch(stmt.Handle()))) names.append(stmt.Text(3));
            } else {
                FLastError = stmt.Error();
            }
        }
    }
    for (const QString& name : std::as_const(names)) {
        auto table = std::make_unique<TQVDatabaseTable>(this, name, QString());
        table->SQLQuery = TableSelect(name);
        table->LoadMapping();
        table->LoadColumns();
        // Settings kept from before a change of the connection string replace those just loaded
        // from the ini file, since they may not have been saved yet. An entry is used up once its
        // table is found; the others wait for a later listing.
        const auto kept = std::find_if(FKeptTables.begin(), FKeptTables.end(), [&name](const TKeptTable& k) {
            return k.Name.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (kept != FKeptTables.end()) {
            table->ColumnMapping = kept->ColumnMapping;
            table->ColumnSelection = kept->ColumnSelection;
            FKeptTables.erase(kept);
        }
        FTables.push_back(std::move(table));
    }
    return FTables;
}

// Goes through GetTables, so the first call may open the source. Names are compared without regard
// to case.
TQVDatabaseTable* TQVDatabase::GetTableByName(const QString& name) {
    for (const auto& t : GetTables())
        if (t->Name.compare(name, Qt::CaseInsensitive) == 0) return t.get();
    return nullptr;
}

// Looks only at the queries in memory and does not open the source.
TQVDatabaseQuery* TQVDatabase::GetQueryByName(const QString& name) const {
    for (const auto& q : FQueries)
        if (q->Name.compare(name, Qt::CaseInsensitive) == 0) return q.get();
    return nullptr;
}

TQVDatabaseDataset* TQVDatabase::GetDataset(const QString& name) {
    // A table goes before a query of the same name.
    if (TQVDatabaseTable* table = GetTableByName(name)) return table;
    return GetQueryByName(name);
}

// The query exists in memory only until SaveQuery or SaveDatasource writes it. The source owns it.
TQVDatabaseQuery* TQVDatabase::AddQuery(const QString& name, const QString& sql) {
    FQueries.push_back(std::make_unique<TQVDatabaseQuery>(this, name, sql));
    return FQueries.back().get();
}

QString TQVDatabase::GetDatasetsString() const {
    // Reads the listed tables without starting a listing, so it does not connect. Until the tables
    // are listed the text is empty, even if there are queries.
    if (!FTablesListed) return QString();
    QStringList names;
    for (const auto& t : FTables) names.append(u'"' + t->Name + u'"');
    for (const auto& q : FQueries) names.append(u'"' + q->Name + u'"');
    return names.join(u',');
}

bool TQVDatabase::HasMappedDatasets() const {
    // Checks the tables listed so far and the queries; it does not cause a listing.
    for (const auto& t : FTables)
        if (t->HasFieldMapping()) return true;
    for (const auto& q : FQueries)
        if (q->HasFieldMapping()) return true;
    return false;
}

// Two results: the return value says why the password was not stored (empty when there was nothing
// to report), while fileError is about writing the ini file. The password is dealt with first,
// because its outcome decides which string is written below.
QString TQVDatabase::SaveDatasource(QString* fileError) {
    TCustomIniFile* ini = Config();
    if (!ini) return {};
    // The password goes to the secret store; the file keeps the string without it. One the
    // store does not take is kept for this run; one the file held stays in the file.
    QString notStored;
    if (!FSessionPassword.isEmpty() && FOwner->Secrets()) {
        if (FOwner->Secrets()->StoreSecret(SecretKey(FName), FSessionPassword, &notStored)) {
            // Once stored, the memory copy goes and Password() reads from the store; the cleared
            // flag makes the write below use the string without the password.
            FSessionPassword.clear();
            FPasswordInFile = false;
        } else if (notStored.isEmpty()) {
            // Stands for a refusal without a reason, since an empty return value would read as
            // success.
            notStored = QStringLiteral("-");
        }
    }
    StoreSettings(*ini, [this, ini] {
        // The full string with the password is written only for entries whose password was found
        // in the file and could not be moved to the store.
        ini->WriteString(kSourcesSection, FName,
                         !datalinkfile.isEmpty() ? QStringLiteral("udl:") + datalinkfile
                         : FPasswordInFile       ? FullConnectString()
                                                 : connectstring);
        for (const auto& t : FTables)
            if (t->HasFieldMapping()) t->SaveMapping();
        // Settings of tables not listed again since the connection string changed are written too;
        // otherwise a save before the next listing would lose them.
        for (const TKeptTable& t : FKeptTables) {
            if (!t.ColumnMapping.isEmpty()) ini->WriteString(FName, QStringLiteral("FieldMap.") + t.Name, t.ColumnMapping);
            if (!t.ColumnSelection.isEmpty()) ini->WriteString(FName, QStringLiteral("Columns.") + t.Name, t.ColumnSelection);
        }
        for (const auto& q : FQueries) {
            q->SaveQuery();
            if (q->HasFieldMapping()) q->SaveMapping();
        }
        ini->UpdateFile();
    }, fileError);
    return notStored;
}

// Removes the stored password, the source's section and its entry in the list of sources. The
// object itself stays alive and registered; freeing it is up to its owner.
QString TQVDatabase::Delete() {
    TCustomIniFile* ini = Config();
    if (!ini) return {};
    if (FOwner->Secrets()) FOwner->Secrets()->ClearSecret(SecretKey(FName));
    QString error;
    StoreSettings(*ini, [this, ini] {
        ini->EraseSection(FName);
        ini->DeleteKey(kSourcesSection, FName);
        ini->UpdateFile();
    }, &error);
    return error;
}

QString TQVDatabase::Rename(const QString& newname) {
    TCustomIniFile* ini = Config();
    QString error;
    if (ini) {
        // FOwner needs no check here: Config() returned an ini file, which it does only when there
        // is an owner.
        if (IQVSecretStore* secrets = FOwner->Secrets())
            if (const auto password = secrets->LookupSecret(SecretKey(FName))) {
                // The old entry goes once the new one holds the password; else the password
                // is kept for this run, and the next save tries to store it again.
                if (secrets->StoreSecret(SecretKey(newname), *password))
                    secrets->ClearSecret(SecretKey(FName));
                else if (FSessionPassword.isEmpty())
                    FSessionPassword = *password;
            }
        StoreSettings(*ini, [this, ini, &newname] {
            // The section is copied key by key under the new name before the old one is erased,
            // then the same is done for the entry in the list of sources.
            for (const QString& key : ini->ReadSection(FName))
                ini->WriteString(newname, key, ini->ReadString(FName, key, QString()));
            ini->WriteString(kSourcesSection, newname, ini->ReadString(kSourcesSection, FName, QString()));
            ini->EraseSection(FName);
            ini->DeleteKey(kSourcesSection, FName);
            ini->UpdateFile();
        }, &error);
    }
    // Changed last, because the secret key and the ini section above are both looked up by the old
    // name.
    FName = newname;
    return error;
}

// Returns the number of tables, or -1 with errormsg set when the source cannot be used.
int TestConnection(const QString& connect, const QString& password, QString& errormsg) {
    if (IsDataLink(connect.trimmed())) {
        errormsg = QStringLiteral("udl:");
        return -1;
    }
    // A source without a manager: it is not registered, reads no ini file and does not ask the
    // secret store, so the test uses only what it was given.
    TQVDatabase probe(nullptr, connect.trimmed(), QString());
    // A password passed separately replaces one contained in the connection string; an empty one
    // leaves that in place.
    if (!password.isEmpty()) probe.SetPassword(password);
    const int count = probe.GetTableCount();
    errormsg = probe.LastError();
    if (!errormsg.isEmpty()) return -1;
    // A vCard file lists its one table unread: the test reads its cards.
    if (const QString vcard = ConnectionStringValue(connect.trimmed(), kVCardKey); !vcard.isEmpty()) {
        TDBResultSet cards;
        if (!ReadVCardFile(vcard, cards, errormsg)) return -1;
    }
    return count;
}

// ---- the manager -------------------------------------------------------------------------------

TDBManager::TDBManager(const QString& filename, IQVSecretStore* secrets)
    : FDBConfig(std::make_unique<TUTF8IniFile>(filename)), FSecrets(secrets) {
    // The ini object must exist first, since each source built here calls back into this manager
    // for its handle, registration and queries. The secret store may be null; then passwords are
    // not moved.
    readconfig();
}

TDBManager::~TDBManager() {
    // The global pointer is reset only if it refers to this manager, so another one set since
    // stays in place.
    if (DataSourceManager() == this) SetDataSourceManager(nullptr);
    UpdateConfig();
    // Cutting the link first keeps the source destructors, which run when FOwned is freed, from
    // calling RemoveDatasource on a manager that is being destroyed.
    for (TQVDatabase* db : FDatasources) db->SetOwner(nullptr);
    FDatasources.clear();
}

QString TDBManager::UpdateConfig() {
    QString failure;
    StoreSettings(*FDBConfig, [this] { FDBConfig->UpdateFile(); }, &failure);
    return failure;
}

void TDBManager::readconfig() {
    bool rewrite = false;
    for (const QString& name : FDBConfig->ReadSection(kSourcesSection)) {
        const QString value = FDBConfig->ReadString(kSourcesSection, name, QString());
        if (value.isEmpty()) continue;
        // A name the file cannot keep as a key (written there by hand: "[Odd") would fail every
        // later store of the file; the entry is left out, and said. (A name the file cannot
        // keep as a section is listed: its edits are refused when they are stored.)
        if (!IniNameProblem(name, true).isEmpty()) {
            FSkippedNames.append(name.trimmed());
            continue;
        }
        // The constructor already enters the source in FDatasources; FOwned takes the ownership at
        // the end of the loop.
        auto db = std::make_unique<TQVDatabase>(this, value, name);
        // A password written into the file by hand moves to the secret store; where the store
        // does not take it, it stays in the file (and is used from there).
        if (!db->Password().isEmpty() && value != db->connectstring && FSecrets) {
            QString error;
            if (FSecrets->StoreSecret(SecretKey(name), db->Password(), &error)) {
                FDBConfig->WriteString(kSourcesSection, name, db->connectstring);
                // With the memory copy gone, later calls of Password() read the store.
                db->SetPassword(QString());
                rewrite = true;
            } else {
                // Tells SaveDatasource to go on writing the string with the password, so that a
                // save does not lose it.
                db->FPasswordInFile = true;
                FPasswordsLeftInFile.append(name);
                // Only the first reason is kept, to be reported together with all the names.
                if (FPasswordsLeftReason.isEmpty()) FPasswordsLeftReason = error;
            }
        }
        FOwned.push_back(std::move(db));
    }
    // The file is written once after the loop, and only if a password was taken out of it.
    if (rewrite) UpdateConfig();
}

QStringList TDBManager::TakeSkippedNames() {
    // Hands the names over and empties the list, so they are reported once.
    return std::exchange(FSkippedNames, QStringList());
}

QStringList TDBManager::TakePasswordsLeftInFile(QString& reason) {
    reason = std::exchange(FPasswordsLeftReason, QString());
    return std::exchange(FPasswordsLeftInFile, QStringList());
}

// Takes ownership only. The source entered itself in FDatasources when it was constructed with
// this manager, so it is not added again here.
TQVDatabase* TDBManager::Keep(std::unique_ptr<TQVDatabase> database) {
    FOwned.push_back(std::move(database));
    return FOwned.back().get();
}

// Called from the source's constructor; the list holds plain pointers and does not own them.
void TDBManager::AddDataSource(TQVDatabase* database) {
    FDatasources.push_back(database);
    database->SetOwner(this);
}

void TDBManager::RemoveDatasource(TQVDatabase* database) {
    std::erase(FDatasources, database);
    database->SetOwner(nullptr);
    for (auto it = FOwned.begin(); it != FOwned.end(); ++it)
        if (it->get() == database) {
            // The pointer is released, not deleted: this is also called from the source's
            // destructor, where deleting it would free it twice. When called from elsewhere, the
            // caller has to free the source.
            it->release();
            FOwned.erase(it);
            break;
        }
}

// Finds by name without regard to case, while FindByHandle needs the exact text.
TQVDatabase* TDBManager::FindByName(const QString& name) const {
    for (TQVDatabase* db : FDatasources)
        if (db->Name().compare(name, Qt::CaseInsensitive) == 0) return db;
    return nullptr;
}

TQVDatabase* TDBManager::FindByHandle(const QString& handle) const {
    for (TQVDatabase* db : FDatasources)
        if (db->Handle() == handle) return db;
    return nullptr;
}

namespace {
// Not owned; whoever creates the manager sets it, and the manager's destructor resets it.
TDBManager* gDataSourceManager = nullptr;
} // namespace

TDBManager* DataSourceManager() { return gDataSourceManager; }
void SetDataSourceManager(TDBManager* manager) { gDataSourceManager = manager; }

QStringList ListOdbcDataSources() {
    QStringList names;
    SQLHENV env = SQL_NULL_HENV;
    // Without an ODBC environment the list is simply empty; no error is reported.
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) return names;
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLCHAR name[256];
    SQLCHAR description[512];
    SQLSMALLINT namelen = 0, desclen = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    while (SQL_SUCCEEDED(SQLDataSources(env, direction, name, sizeof name, &namelen, description,
                                        sizeof description, &desclen))) {
        names.append(Utf8(name));
        // The first call starts the enumeration; staying with SQL_FETCH_FIRST would return the
        // first source again and again.
        direction = SQL_FETCH_NEXT;
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return names;
}

// ---- vCard -------------------------------------------------------------------------------------

namespace {

// "\n" and "\N" become a line break, and any other escaped character stands for itself: "a\,b"
// gives "a,b". A backslash at the very end is kept.
QString VCardUnescape(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == u'\\' && i + 1 < value.size()) {
            const QChar next = value[++i];
            out.append(next == u'n' || next == u'N' ? QChar(u'\n') : next);
        } else {
            out.append(value[i]);
        }
    }
    return out;
}

// The parts of a structured value (separated by unescaped ";").
QStringList VCardParts(const QString& value) {
    QStringList parts;
    QString current;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == u'\\' && i + 1 < value.size()) {
            // The escape pair is copied whole and resolved only when the part is complete, so
            // "Smith\;Co;Jane" gives "Smith;Co" and "Jane". Resolving it earlier would make the
            // escaped semicolon look like a separator.
            current.append(value[i]).append(value[i + 1]);
            ++i;
        } else if (value[i] == u';') {
            parts.append(VCardUnescape(current));
            current.clear();
        } else {
            current.append(value[i]);
        }
    }
    // The last part has no separator after it, so an empty value still gives one empty part.
    parts.append(VCardUnescape(current));
    return parts;
}

// A property line cut into its name (without group), its parameters (upper-case keys; a bare
// parameter such as vCard 2.1's "QUOTED-PRINTABLE" is stored under TYPE and, for the known
// encodings, under ENCODING) and its value. The value starts after the first colon outside
// double quotes, since a quoted parameter value may hold a colon.
struct VCardProperty {
    QString name;
    QHash<QString, QString> params;
    QString value;
};

// The position of the colon, or -1 when the line has none outside quotes; each double quote
// switches between inside and outside.
qsizetype VCardValueStart(const QString& line) {
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == u'"') quoted = !quoted;
        else if (line[i] == u':' && !quoted) return i;
    }
    return -1;
}

bool SplitVCardLine(const QString& line, VCardProperty& prop) {
    const qsizetype colon = VCardValueStart(line);
    if (colon < 0) return false;
    const QStringList head = line.left(colon).split(u';');
    prop.name = head.front().toUpper();
    // Drops a group prefix, so "item1.EMAIL" is handled like "EMAIL".
    if (const qsizetype dot = prop.name.lastIndexOf(u'.'); dot >= 0) prop.name = prop.name.mid(dot + 1);
    // prop is used again for each line, so parameters of the previous line must go.
    prop.params.clear();
    for (qsizetype i = 1; i < head.size(); ++i) {
        const qsizetype eq = head[i].indexOf(u'=');
        QString value = eq < 0 ? head[i] : head[i].mid(eq + 1);
        if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"')) value = value.mid(1, value.size() - 2);
        // A later parameter with the same key replaces the earlier one, as the hash holds one
        // value per key.
        const QString key = eq < 0 ? QStringLiteral("TYPE") : head[i].left(eq).trimmed().toUpper();
        if (eq < 0 && (value.compare(QLatin1String("QUOTED-PRINTABLE"), Qt::CaseInsensitive) == 0 ||
                       value.compare(QLatin1String("BASE64"), Qt::CaseInsensitive) == 0))
            prop.params.insert(QStringLiteral("ENCODING"), value);
        else
            prop.params.insert(key, value);
    }
    prop.value = line.mid(colon + 1);
    return true;
}

bool IsQuotedPrintableLine(const QString& line) {
    const qsizetype colon = VCardValueStart(line);
    // Looks only in front of the colon, so the words inside a value do not count.
    return colon >= 0 && line.left(colon).contains(QLatin1String("QUOTED-PRINTABLE"), Qt::CaseInsensitive);
}

// The bytes of a quoted-printable value: "=XY" is the byte XY, anything else stands for itself.
QByteArray DecodeQuotedPrintable(const QString& value) {
    const QByteArray in = value.toUtf8();
    QByteArray out;
    out.reserve(in.size());
    // The value of a hexadecimal digit, or -1 for any other character.
    const auto hex = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    for (qsizetype i = 0; i < in.size(); ++i) {
        // Both digits must be there and valid, else the "=" is copied as it stands. "=C3=A9"
        // becomes the two bytes C3 and A9, which are "é" in UTF-8; the character set is applied
        // afterwards.
        if (in[i] == '=' && i + 2 < in.size() && hex(in[i + 1]) >= 0 && hex(in[i + 2]) >= 0) {
            out.append(char(hex(in[i + 1]) << 4 | hex(in[i + 2])));
            i += 2;
        } else {
            out.append(in[i]);
        }
    }
    return out;
}

// Bytes in the character set a CHARSET parameter names; without one, UTF-8 or else Windows-1252.
QString DecodeVCardCharset(const QByteArray& bytes, const QString& charset) {
    const QString cs = charset.trimmed().toLower();
    if (cs.isEmpty()) return DecodeUnknownText(bytes);
    if (cs == QLatin1String("windows-1252") || cs == QLatin1String("cp1252")) return DecodeWindows1252(bytes);
    // A character set that Qt does not know is treated as if none had been named.
    QStringDecoder decoder(cs.toLatin1().constData());
    if (!decoder.isValid()) return DecodeUnknownText(bytes);
    return decoder.decode(bytes);
}

// The text of a property value after its transfer encoding (quoted-printable or Base64) and
// character set are undone; vCard escapes stay for the caller.
QString VCardValueText(const VCardProperty& prop) {
    const QString encoding = prop.params.value(QStringLiteral("ENCODING")).toUpper();
    const QString charset = prop.params.value(QStringLiteral("CHARSET"));
    if (encoding == QLatin1String("QUOTED-PRINTABLE")) return DecodeVCardCharset(DecodeQuotedPrintable(prop.value), charset);
    if (encoding == QLatin1String("B") || encoding == QLatin1String("BASE64"))
        return DecodeVCardCharset(QByteArray::fromBase64(prop.value.toLatin1()), charset);
    // Without a transfer encoding the text was already decoded with the whole file, so a CHARSET
    // parameter has no effect here.
    return prop.value;
}

} // namespace

bool ReadVCardFile(const QString& filename, TDBResultSet& result, QString& errormsg) {
    // Cleared first, so result is empty whenever reading the file fails.
    result.Clear();
    // Only a regular file within the bound: a named pipe would block the import for good, a
    // link to a device would read without end.
    QByteArray bytes;
    if (!ReadExistingRegularFile(filename, kMaxVCardFile, bytes, errormsg)) return false;
    const QString text = DecodeUnknownText(bytes);
    bytes.clear();
    // Folded lines go on after a line break and one blank or tab; each logical line keeps the
    // number of the line it begins in.
    QStringList lines;
    // Runs parallel to lines: an entry is added only when a new logical line begins, not when one
    // is continued.
    QList<int> lineNumbers;
    int number = 0;
    for (const QString& raw : text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")))) {
        ++number;
        // A quoted-printable value ending in "=" goes on at the start of the next line.
        if (!lines.isEmpty() && lines.last().endsWith(u'=') && IsQuotedPrintableLine(lines.last())) {
            // The trailing "=" is only the mark of a soft break. "ab=" followed by "cd" becomes
            // "abcd". This test comes before the one for folding, so a leading blank of the next
            // line is kept as part of the value.
            lines.last().chop(1);
            lines.last().append(raw);
        } else if ((raw.startsWith(u' ') || raw.startsWith(u'\t')) && !lines.isEmpty()) {
            // Just one blank or tab is the fold mark; further ones belong to the value.
            lines.last().append(raw.mid(1));
        } else {
            lines.append(raw);
            lineNumbers.append(number);
        }
    }
    for (const char* f : kVCardFields) result.AddField(QLatin1String(f), SQL_VARCHAR);
    TDBRecord* card = nullptr;
    const auto set = [&card](const char* field, const QString& value) {
        // The first value that is not empty wins: of two EMAIL lines the first fills the field,
        // while an empty first one leaves room for the second.
        if (card && card->GetField(QLatin1String(field)).isEmpty()) card->SetField(QLatin1String(field), value.trimmed());
    };
    bool open = false;
    // Line numbers start at 1, so 0 still means at the end that no card was found.
    int openedIn = 0; // the line of the last card begun
    const auto damaged = [&](const char* key, const char* english, const QVariantList& args) {
        errormsg = FormatText(LocalizeString(QStringLiteral("UI_LABELS"), QLatin1String(key), QLatin1String(english)), args);
        // Cards already read are dropped as well, so a damaged file yields no partial list.
        result.Clear();
        return false;
    };
    VCardProperty prop;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Lines without a colon, blank ones among them, are no properties and are passed over.
        if (!SplitVCardLine(lines.at(i), prop)) continue;
        const QString& name = prop.name;
        QString value = VCardValueText(prop);
        if (name == QLatin1String("BEGIN") && value.trimmed().compare(QLatin1String("VCARD"), Qt::CaseInsensitive) == 0) {
            // The record belongs to result; card only points to it while the card is open.
            card = result.AddRecord();
            open = true;
            openedIn = lineNumbers.at(i);
        } else if (name == QLatin1String("END")) {
            open = false;
            card = nullptr;
        } else if (!open) {
            // Properties outside a card have no record to go to.
            continue;
        } else if (name == QLatin1String("FN")) {
            set("Full name", VCardUnescape(value));
        } else if (name == QLatin1String("N")) {
            // The parts of N are surname, given name, additional names, prefix and suffix.
            // "Doe;Jane;;Dr.;" gives Doe, Jane and the title "Dr."; value() returns an empty text
            // for parts that are missing.
            const QStringList n = VCardParts(value);
            set("Surname", n.value(0));
            set("First name", n.value(1));
            set("Title", n.value(3));
        } else if (name == QLatin1String("EMAIL")) {
            set("E-mail", VCardUnescape(value));
        } else if (name == QLatin1String("TEL")) {
            // vCard 4 may give the number as a "tel:" address.
            if (value.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive)) value = value.mid(4);
            set("Phone", VCardUnescape(value));
        } else if (name == QLatin1String("ORG")) {
            set("Organisation", VCardParts(value).value(0));
        } else if (name == QLatin1String("ADR")) {
            // ADR has seven parts: post box, extended address, street, city, region, postal code
            // and country. Post box, extended address and region have no field here, hence the
            // indices 2, 3, 5 and 6.
            const QStringList a = VCardParts(value);
            set("Street", a.value(2));
            set("City", a.value(3));
            set("Postal code", a.value(5));
            set("Country", a.value(6));
        }
    }
    // A file without a card is no address book (or was damaged past recognition); a card
    // that never ends was cut off, and its contact is not whole.
    if (openedIn == 0)
        return damaged("VCARD_NO_CARDS", "%s holds no contact card (no line BEGIN:VCARD): it is damaged or not a vCard file",
                       {QDir::toNativeSeparators(filename)});
    // Tested only after the loop, when no further line can end the card; openedIn gives the
    // message the line in the file where it began.
    if (open)
        return damaged("VCARD_CARD_NOT_ENDED",
                       "%s is damaged: the card that begins in line %d does not end (END:VCARD is missing)",
                       {QDir::toNativeSeparators(filename), openedIn});
    return true;
}

} // namespace qv
