#pragma once

// Address sources outside the event: databases reached through the ODBC driver manager (by
// data source name or connection string; Access and address files read-only through the MDB
// driver), spreadsheet files (the sheets as tables, the first row as headings) and vCard files
// (one table of contacts). Each source has its tables, the SQL queries saved for it, and per
// table or query the mapping of its columns to guest fields and the columns its result view
// shows. All of it is kept in "dbconfig.ini" in the user's settings folder; passwords of
// connection strings go to the secret store, never into the file.

#include "eventdata/generic_data_set.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace qv {

class IQVSecretStore;
class TCustomIniFile;
class TDBManager;
class TQVDatabase;

// The kinds a new source is made of ("MDB", "XLS", "OAB", "ODBC", "ADO", "COBRA", letter case
// free; any other name is dskUnknown). An address book of the desktop does not exist here:
// "OAB" reads a vCard file.
enum TDataSourceKind { dskUnknown = 0, dskMDB = 1, dskXLS = 2, dskOAB = 3, dskODBC = 4, dskADO = 5, dskCOBRA = 6 };
TDataSourceKind DataSourceKindOf(const QString& name);
// The connection string of a file source of the kind (MDB, COBRA, XLS, OAB); empty for others.
QString FileConnectionString(TDataSourceKind kind, const QString& filename);

// The value of a key of a connection string ("KEY=value;" items, braces around values that
// hold ";"), letter case of the key free; empty when absent.
QString ConnectionStringValue(const QString& connect, const QString& key);
// The connection string without its password items (PWD, Password); the password in password.
QString StripConnectionPassword(const QString& connect, QString* password);

// One row of a result: every field's value as text under the field's name.
class TDBRecord {
public:
    QString GetField(const QString& name) const { return FDBData.GetField(name); }
    void SetField(const QString& name, const QString& value) { FDBData.SetField(name, value); }
    TGenericDataSet& Data() { return FDBData; }

private:
    TGenericDataSet FDBData;
};

// The copy of one execution of a table or query. Binary columns are left out.
class TDBResultSet {
public:
    int Count() const { return int(FRecords.size()); }
    TDBRecord* GetDBRecord(int index) const { return FRecords.at(size_t(index)).get(); }
    int GetFieldCount() const { return int(FFields.size()); }
    QString GetFieldName(int index) const { return FFields.value(index); }
    // The field names as comma text.
    QString GetFieldNames() const;
    // The driver's SQL type of the column (SQL_VARCHAR ...).
    int GetFieldType(int index) const { return FTypes.value(index); }

    void Clear();
    void AddField(const QString& name, int type);
    TDBRecord* AddRecord();

private:
    QStringList FFields;
    QList<int> FTypes;
    std::vector<std::unique_ptr<TDBRecord>> FRecords;
};

// A table or query of a source.
class TQVDatabaseDataset {
public:
    TQVDatabaseDataset(TQVDatabase* database, const QString& name, const QString& sql)
        : Name(name), SQLQuery(sql), FDatabase(database) {}
    virtual ~TQVDatabaseDataset() = default;

    // Runs the SQL and fills the result set; false with the driver's message otherwise.
    bool ExecQuery(QString& errormsg);
    // The names of the fields the SQL gives (a vCard file's, which are always the same, without
    // reading it); a failure leaves what was found.
    void GetFieldNames(QStringList& names);
    bool HasFieldMapping() const { return !ColumnMapping.isEmpty(); }
    void LoadMapping();
    void LoadColumns();
    void SaveMapping();
    void SaveColumns();
    virtual void SaveQuery() {}
    virtual bool IsQuery() const { return false; }
    TDBResultSet* ResultSet() const { return FResultSet.get(); }
    TQVDatabase* Database() const { return FDatabase; }

    QString Name;
    QString SQLQuery;
    QString ColumnMapping;
    QString ColumnSelection;

private:
    TQVDatabase* FDatabase;
    std::unique_ptr<TDBResultSet> FResultSet;
};

class TQVDatabaseTable : public TQVDatabaseDataset {
public:
    using TQVDatabaseDataset::TQVDatabaseDataset;
};

class TQVDatabaseQuery : public TQVDatabaseDataset {
public:
    using TQVDatabaseDataset::TQVDatabaseDataset;
    void SaveQuery() override;
    bool IsQuery() const override { return true; }
};

class TQVDatabase {
public:
    // value: the connection string, or "udl:" and a data-link file (which is refused when
    // connecting). Registers with owner when there is one.
    TQVDatabase(TDBManager* owner, const QString& value, const QString& name);
    ~TQVDatabase();

    const QString& Name() const { return FName; }
    // The handle by which forms name the source for this run of the program.
    const QString& Handle() const { return FHandle; }
    TDBManager* Owner() const { return FOwner; }
    void SetOwner(TDBManager* owner) { FOwner = owner; }
    // The connection string as stored (without password).
    QString connectstring;
    QString datalinkfile;
    // The password of the connection string, kept in the secret store.
    QString Password() const;
    void SetPassword(const QString& password);
    // Takes a new connection string (a password in it goes to the password); the tables are
    // listed again on next use, each with the mapping and columns it had, or else those the file
    // keeps for it. Nothing is written: the next SaveDatasource writes them.
    void SetConnectString(const QString& value);

    // The tables, listed on first use; an unreachable source has none.
    const std::vector<std::unique_ptr<TQVDatabaseTable>>& GetTables();
    const std::vector<std::unique_ptr<TQVDatabaseQuery>>& GetQueries() const { return FQueries; }
    int GetTableCount() { return int(GetTables().size()); }
    int GetQueryCount() const { return int(FQueries.size()); }
    TQVDatabaseTable* GetTableByName(const QString& name);
    TQVDatabaseQuery* GetQueryByName(const QString& name) const;
    TQVDatabaseDataset* GetDataset(const QString& name);
    TQVDatabaseQuery* AddQuery(const QString& name, const QString& sql);
    // The names of the tables and then the queries, each in double quotes, comma-separated;
    // empty while the tables have not been listed.
    QString GetDatasetsString() const;
    bool HasMappedDatasets() const;
    // Why the tables could not be listed; empty when they could.
    const QString& LastError() const { return FLastError; }

    // Writes the source to the file and its password to the secret store. Why the store did not
    // take the password (it is then kept for this run, and in the file where the file held it);
    // empty when it did or there was none to store. *fileError, when given, gets why the file
    // was not written (the source then lives for this run only); it is left alone otherwise.
    QString SaveDatasource(QString* fileError = nullptr);
    // The password stands in the file's connection string (written there by hand), as the secret
    // store has not taken it.
    bool PasswordInFile() const { return FPasswordInFile; }
    // Take the source out of the file, or write it under the new name; why the file was not
    // written, empty when it was (the change then holds for this run only).
    QString Delete();
    QString Rename(const QString& newname);

    // Runs sql on the source into result (the driver's identifier quote around table names).
    bool Execute(const QString& sql, TDBResultSet& result, QString& errormsg);
    // A table's SELECT with the name quoted as the driver quotes identifiers.
    QString TableSelect(const QString& table);

    // The configuration file of the owner; null without one.
    TCustomIniFile* Config() const;

private:
    friend class TDBManager;
    void ReadQueries();
    QString FullConnectString() const;

    TDBManager* FOwner;
    QString FName;
    QString FHandle;
    QString FSessionPassword;
    // The file holds the password in the connection string (written there by hand, and not
    // taken by the secret store yet).
    bool FPasswordInFile = false;
    bool FTablesListed = false;
    QString FLastError;
    QString FIdentifierQuote;
    std::vector<std::unique_ptr<TQVDatabaseTable>> FTables;
    std::vector<std::unique_ptr<TQVDatabaseQuery>> FQueries;
    // Mapping and column selection of tables listed before the connection changed, by table
    // name, until the tables are listed again and the source is saved.
    struct TKeptTable {
        QString Name;
        QString ColumnMapping;
        QString ColumnSelection;
    };
    std::vector<TKeptTable> FKeptTables;
};

// All sources of the user, read from the configuration file once.
class TDBManager {
public:
    // secrets: where passwords go; null keeps them for this run only.
    TDBManager(const QString& filename, IQVSecretStore* secrets);
    ~TDBManager();

    // Writes what changed in the file; why not (also logged), empty when it was written.
    QString UpdateConfig();
    TQVDatabase* GetDatasource(int index) const { return FDatasources.at(size_t(index)); }
    int GetDatasourceCount() const { return int(FDatasources.size()); }
    void AddDataSource(TQVDatabase* database);
    // Keeps a source made for this manager: it is freed with the manager (or when it is deleted
    // before).
    TQVDatabase* Keep(std::unique_ptr<TQVDatabase> database);
    void RemoveDatasource(TQVDatabase* database);
    TQVDatabase* FindByName(const QString& name) const;
    TQVDatabase* FindByHandle(const QString& handle) const;
    TCustomIniFile* Config() const { return FDBConfig.get(); }
    IQVSecretStore* Secrets() const { return FSecrets; }
    QString NextHandle() { return QStringLiteral("DS%1").arg(++FHandles); }
    // The sources whose password, written into the file by hand, stays there because the secret
    // store did not take it when the file was read, and why (the first reason); each told once.
    QStringList TakePasswordsLeftInFile(QString& reason);
    // The entries of the file left out because their names cannot be kept in it as keys (a
    // name that begins with "["); each told once.
    QStringList TakeSkippedNames();

private:
    void readconfig();

    std::unique_ptr<TCustomIniFile> FDBConfig;
    IQVSecretStore* FSecrets;
    // Sources made from the file are owned here; others by whoever made them.
    std::vector<std::unique_ptr<TQVDatabase>> FOwned;
    std::vector<TQVDatabase*> FDatasources;
    int FHandles = 0;
    QStringList FPasswordsLeftInFile;
    QString FPasswordsLeftReason;
    QStringList FSkippedNames;
};

// The manager of this run of the program; null before the first one is made.
TDBManager* DataSourceManager();
void SetDataSourceManager(TDBManager* manager);

// Connects with the connection string and the password and lists the tables: their number,
// or -1 with the reason in errormsg. A vCard file is read whole.
int TestConnection(const QString& connect, const QString& password, QString& errormsg);

// The names of the data sources the ODBC driver manager knows (the user's and the system's).
QStringList ListOdbcDataSources();

// The contacts of a vCard file (FN, N, EMAIL, TEL, ORG, ADR) as a result set; false with the
// reason, and no rows, when the file cannot be read (missing, no regular file, too large) or is
// damaged (it holds no card, or its last card does not end).
bool ReadVCardFile(const QString& filename, TDBResultSet& result, QString& errormsg);

} // namespace qv
