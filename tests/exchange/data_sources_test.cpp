// External address sources: a SQLite file through the ODBC driver manager (without and with a
// data source name), the configuration file with its queries and mappings, passwords kept out
// of it, data-link files refused, vCard files and workbooks.

#include "common/test_support.h"
#include "exchange/data_sources.h"
#include "foundation/ini_file.h"
#include "server/secret_store.h"

#include <QDir>
#include <QTemporaryDir>

#include <sqlite3.h>
#include <zip.h>

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::test;

namespace {

// A SQLite file with two tables; "A" has a picture column and a long text column.
QString WriteClubDatabase(const QTemporaryDir& dir) {
    // The checks in this helper are EXPECT, not ASSERT, because a fatal assertion returns without
    // a value and cannot be used in a function that returns one.
    const QString file = dir.filePath(QStringLiteral("club.sqlite"));
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
    // Each oddity serves a check: spaces in column names, a null in the long text column, an
    // umlaut, and a table whose name holds a double quote, which SQL writes doubled.
    const char* sql =
        "create table A (\"First name\" varchar(40), \"Last name\" varchar(40), Photo blob, Notes text);"
        "insert into A values ('Anna', 'Berg', x'89504e47', 'likes the window seat');"
        "insert into A values ('Jörg', 'O''Neil', null, null);"
        "create table B (Id integer);"
        "create table \"we\"\"ird\" (X varchar(5)); insert into \"we\"\"ird\" values ('ok');";
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    // SQLite allocates the message, so it must be released with its own function. The pointer is
    // still null when nothing failed, and sqlite3_free accepts that.
    sqlite3_free(error);
    sqlite3_close(db);
    return file;
}

// Names the driver directly, so no configured data source is needed. The closing semicolon lets a
// test append further keys, as the configuration test does with PWD.
QString DsnLess(const QString& file) { return QStringLiteral("DRIVER={SQLite3};Database=%1;").arg(file); }

class DataSources : public ::testing::Test {
protected:
    QString ConfigFile() const { return Dir.filePath(QStringLiteral("dbconfig.ini")); }
    QTemporaryDir Dir;
    // Must stay below Dir: members are initialised in declaration order, and the path of the
    // secrets file is taken from the directory.
    TQVFileSecretStore Secrets{Dir.filePath(QStringLiteral("secrets.json"))};
};

TEST_F(DataSources, TablesQueriesAndResultsOfASqliteFileWithoutBinaryColumns) {
    const QString file = WriteClubDatabase(Dir);
    TDBManager manager(ConfigFile(), &Secrets);
    auto* club = new TQVDatabase(&manager, DsnLess(file), QStringLiteral("Club"));
    // Declared after the manager, so the database is destroyed while the manager it was registered
    // with still exists.
    std::unique_ptr<TQVDatabase> owned(club);
    EXPECT_EQ(club->GetDatasetsString(), QString()) << "nothing listed yet";
    club->AddQuery(QStringLiteral("Q"), QStringLiteral("select \"Last name\" from A order by 1"));
    // This call makes the database list its tables. Before it the datasets string was empty, and
    // afterwards it holds the three tables followed by the query.
    ASSERT_EQ(club->GetTableCount(), 3) << club->LastError().toStdString();
    // Here the names are merely put between quotes and an inner quote is not doubled, so the
    // string is not SQL. Doubling happens when the table is queried, as the check on we"ird below
    // shows.
    EXPECT_EQ(club->GetDatasetsString(), QStringLiteral("\"A\",\"B\",\"we\"ird\",\"Q\""));
    EXPECT_EQ(manager.FindByHandle(club->Handle()), club);
    // Names are matched without regard to case: "club" finds "Club", and "a" finds the table A
    // below.
    EXPECT_EQ(manager.FindByName(QStringLiteral("club")), club);

    TQVDatabaseDataset* a = club->GetDataset(QStringLiteral("a"));
    ASSERT_NE(a, nullptr);
    QString error;
    ASSERT_TRUE(a->ExecQuery(error)) << error.toStdString();
    TDBResultSet* rows = a->ResultSet();
    // Photo is missing because binary columns are left out. Names with a space are quoted, while
    // Notes stands bare.
    EXPECT_EQ(rows->GetFieldNames(), QStringLiteral("\"First name\",\"Last name\",Notes"));
    ASSERT_EQ(rows->Count(), 2);
    EXPECT_EQ(rows->GetDBRecord(0)->GetField(QStringLiteral("Notes")), QStringLiteral("likes the window seat"));
    EXPECT_EQ(rows->GetDBRecord(1)->GetField(QStringLiteral("First name")), QString::fromUtf8("Jörg"));
    // A database null reads as an empty string.
    EXPECT_EQ(rows->GetDBRecord(1)->GetField(QStringLiteral("Notes")), QString());

    // A name holding the quote is quoted with it doubled.
    TQVDatabaseDataset* weird = club->GetDataset(QStringLiteral("we\"ird"));
    ASSERT_NE(weird, nullptr);
    ASSERT_TRUE(weird->ExecQuery(error)) << error.toStdString();
    EXPECT_EQ(weird->ResultSet()->GetDBRecord(0)->GetField(QStringLiteral("X")), QStringLiteral("ok"));

    QStringList names;
    club->GetDataset(QStringLiteral("Q"))->GetFieldNames(names);
    EXPECT_EQ(names, QStringList{QStringLiteral("Last name")});
    TQVDatabaseQuery* broken = club->AddQuery(QStringLiteral("Broken"), QStringLiteral("select nope from nowhere"));
    // The list still holds "Last name" from the query before, so finding it empty shows that a
    // failing call clears the caller's list and does not leave old names behind.
    broken->GetFieldNames(names);
    EXPECT_TRUE(names.isEmpty());
    EXPECT_FALSE(broken->ExecQuery(error));
    EXPECT_FALSE(error.isEmpty());

    // An unreachable source has no tables; its queries stay.
    TQVDatabase gone(nullptr, DsnLess(Dir.filePath(QStringLiteral("missing/none.sqlite"))), QStringLiteral("Gone"));
    gone.AddQuery(QStringLiteral("Q"), QStringLiteral("select 1"));
    EXPECT_EQ(gone.GetTableCount(), 0);
    EXPECT_EQ(gone.GetDatasetsString(), QStringLiteral("\"Q\""));
}

TEST_F(DataSources, TheConfigurationKeepsQueriesAndMappingsButNoPasswordAndRefusesDataLinks) {
    const QString file = WriteClubDatabase(Dir);
    // Three entries but only two sources, since Empty has no connection string. A query and its
    // mapping are paired by the name after the dot, here Names, and Other.X belongs to neither
    // kind.
    WriteFile(ConfigFile(), QStringLiteral("[Data Sources]\nClub=%1PWD=s3cret;\nEmpty=\nLink=UDL:club.udl\n"
                                           "[Club]\nQuery.Names=select \"Last name\" from A\n"
                                           "FieldMap.Names=SURNAME=Last name\nOther.X=y\n")
                                .arg(DsnLess(file))
                                .toUtf8());
    {
        // Constructing the manager already reads the sources and moves the password. The block
        // ends its life before the file is read back, so the later checks look only at what was
        // stored.
        TDBManager manager(ConfigFile(), &Secrets);
        ASSERT_EQ(manager.GetDatasourceCount(), 2);
        TQVDatabase* club = manager.FindByName(QStringLiteral("Club"));
        ASSERT_NE(club, nullptr);
        ASSERT_EQ(club->GetQueryCount(), 1);
        EXPECT_EQ(club->GetQueries().front()->ColumnMapping, QStringLiteral("SURNAME=Last name"));
        EXPECT_TRUE(club->HasMappedDatasets());
        // The password left the file for the secret store, and still opens the source.
        EXPECT_FALSE(ReadAll(ConfigFile()).contains("s3cret"));
        // The secret is filed under "dbsource:" and the name of the source, so a rename has to
        // carry it to a new key.
        EXPECT_EQ(Secrets.LookupSecret(QStringLiteral("dbsource:Club")), QStringLiteral("s3cret"));
        EXPECT_EQ(club->GetTableCount(), 3);

        TQVDatabase* link = manager.FindByName(QStringLiteral("Link"));
        ASSERT_NE(link, nullptr);
        // The UDL: prefix is cut off and the rest kept as the file name. Such a source stays in
        // the list, so it can be seen and deleted, but it offers no tables and explains this in
        // LastError.
        EXPECT_EQ(link->datalinkfile, QStringLiteral("club.udl"));
        EXPECT_EQ(link->GetTableCount(), 0);
        EXPECT_TRUE(link->LastError().contains(QLatin1String("udl")));

        club->AddQuery(QStringLiteral("All"), QStringLiteral("select * from B"));
        // The new query is saved under the old name first, and the rename then has to move the
        // whole section. That is why Query.All is looked up under Verein below.
        club->SaveDatasource();
        club->Rename(QStringLiteral("Verein"));
        link->Delete();
    }
    TUTF8IniFile ini(ConfigFile());
    // Link is gone and Club has become Verein. Empty never became a source, yet its line survives,
    // so entries that were skipped on loading are not swept out.
    EXPECT_EQ(ini.ReadSection(QStringLiteral("Data Sources")), (QStringList{"Empty", "Verein"}));
    EXPECT_TRUE(ini.ReadSection(QStringLiteral("Club")).isEmpty());
    EXPECT_EQ(ini.ReadString(QStringLiteral("Verein"), QStringLiteral("Query.All"), QString()),
              QStringLiteral("select * from B"));
    EXPECT_EQ(Secrets.LookupSecret(QStringLiteral("dbsource:Verein")), QStringLiteral("s3cret"));
    EXPECT_FALSE(ReadAll(ConfigFile()).contains("s3cret"));
}

TEST_F(DataSources, ADataSourceNameOfAPrivateOdbcIni) {
    const QString file = WriteClubDatabase(Dir);
    const QString odbcini = Dir.filePath(QStringLiteral("odbc.ini"));
    WriteFile(odbcini, QStringLiteral("[QuorvelClub]\nDriver=SQLite3\nDatabase=%1\n").arg(file).toUtf8());
    // A null array means that the variable was not set, which differs from set but empty. The
    // restore below needs that difference to choose between removing the variable and writing it
    // back.
    const QByteArray old = qgetenv("ODBCINI");
    qputenv("ODBCINI", QFile::encodeName(odbcini));
    EXPECT_TRUE(ListOdbcDataSources().contains(QStringLiteral("QuorvelClub")));
    TQVDatabase club(nullptr, QStringLiteral("DSN=QuorvelClub;"), QStringLiteral("Club"));
    // The checks between setting and restoring ODBCINI are all EXPECT. An ASSERT would leave the
    // function early, and later tests would keep using an odbc.ini in a deleted folder.
    EXPECT_EQ(club.GetTableCount(), 3) << club.LastError().toStdString();
    if (old.isNull())
        qunsetenv("ODBCINI");
    else
        qputenv("ODBCINI", old);
}

// The vCard reader checked the file's size but not that it was a regular file: a ".vcf" that is
// a named pipe blocked the import for good, one linked to /dev/zero read until memory ran out.
// Both are refused with a message naming the file. Each read runs in a child process under a
// limit on its memory that ends by itself (the child is given up after two minutes), so that
// the test fails rather than hangs.
TEST_F(DataSources, AVCardFileThatIsNoRegularFileIsRefusedWithoutBlocking) {
    const QString fifo = Dir.filePath(QStringLiteral("pipe.vcf"));
    const QString zero = Dir.filePath(QStringLiteral("zero.vcf"));
    MakeFifo(fifo);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    for (const QString& file : {zero, fifo}) {
        SCOPED_TRACE(file.toStdString());
        // The child hands back a single bool, so all conditions are joined into one result. An
        // empty optional means that the read did not end by itself, false that it ended without
        // the expected refusal; the two checks below tell these apart.
        const std::optional<bool> refused = RunWithAddressLimit(512ll * 1024 * 1024, [&] {
            TDBResultSet rows;
            QString error;
            return !ReadVCardFile(file, rows, error) && error.contains(QDir::toNativeSeparators(file)) &&
                   error.contains(QStringLiteral("not a regular file")) && rows.Count() == 0;
        });
        EXPECT_TRUE(refused.has_value()) << "the read did not end";
        EXPECT_TRUE(refused.value_or(false));
    }
}

// A vCard file that holds no card (empty, a list of another kind, bytes of a picture) or whose
// last card was cut off gave no contacts, or fewer, without a word, and the connection test
// called it fine. It is refused as damaged, naming the file and where the cut card begins, and
// the test says why; a whole file passes the test.
TEST_F(DataSources, ADamagedVCardFileIsRefusedAndTheConnectionTestSaysWhy) {
    const struct {
        const char* what;
        QByteArray content;
        const char* reason;
    } cases[] = {
        {"empty", "", "holds no contact card"},
        {"a guest list", "Name;Town\r\nAnna Berg;Bonn\r\n", "holds no contact card"},
        {"a picture", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "holds no contact card"},
        {"cut off", "BEGIN:VCARD\r\nFN:Anna Berg\r\nEND:VCARD\r\nBEGIN:VCARD\r\nN:Kruse;\r\n Ben\r\nBEGIN:VCARD\r\nFN:Cl",
         "the card that begins in line 7 does not end"},
    };
    const QString file = Dir.filePath(QStringLiteral("contacts.vcf"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(file, c.content);
        TDBResultSet rows;
        QString error;
        EXPECT_FALSE(ReadVCardFile(file, rows, error));
        // It is all or nothing: the cut-off file holds one complete card, Anna Berg, and still not
        // even that one is delivered.
        EXPECT_EQ(rows.Count(), 0);
        EXPECT_TRUE(error.contains(QDir::toNativeSeparators(file)) && error.contains(QLatin1String(c.reason)))
            << error.toStdString();
        QString tested;
        // The test reports failure as -1 and success as 1, and its message must be the very one
        // the reader gave, so the user sees the same reason in both places.
        EXPECT_EQ(TestConnection(FileConnectionString(dskOAB, file), QString(), tested), -1);
        EXPECT_EQ(tested, error);
    }
    WriteFile(file, "BEGIN:VCARD\r\nFN:Anna Berg\r\nEND:VCARD\r\n");
    QString tested;
    EXPECT_EQ(TestConnection(FileConnectionString(dskOAB, file), QString(), tested), 1) << tested.toStdString();
}

// Contact exports of older mail programs write vCard 2.1 with quoted-printable values (soft
// line breaks, a character set per property); vCard 4 gives phone numbers as "tel:" addresses.
TEST_F(DataSources, VCardValuesAreDecodedByTheirParameters) {
    const QString cards = Dir.filePath(QStringLiteral("encoded.vcf"));
    // The values mix several spellings: parameters in either order, QUOTED-PRINTABLE without its
    // ENCODING= name, and a Latin-1 address in which =DF is ß and =FC is ü. The "=" at the end of
    // a line joins "Chor" and "leiterin", whereas =3D is a real equals sign. In the second card a
    // quoted parameter contains a comma.
    WriteFile(cards, "BEGIN:VCARD\r\nVERSION:2.1\r\n"
                     "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=C3=96ster;Zo=C3=AB;;;\r\n"
                     "FN;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:Zo=C3=AB =C3=96ster =3D Chor=\r\n"
                     "leiterin\r\n"
                     "ADR;HOME;QUOTED-PRINTABLE;CHARSET=ISO-8859-1:;;Stra=DFe 1;M=FCnchen;;80331;\r\n"
                     "TEL;WORK;VOICE:+49 30 999\r\nEND:VCARD\r\n"
                     "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ben Kruse\r\n"
                     "TEL;VALUE=uri;TYPE=\"voice,cell\":tel:+49-170-555\r\n"
                     "ORG;ENCODING=b:Q2hvciDDlnN0\r\nEND:VCARD\r\n");
    TDBResultSet rows;
    QString error;
    ASSERT_TRUE(ReadVCardFile(cards, rows, error)) << error.toStdString();
    ASSERT_EQ(rows.Count(), 2);
    // The street is written as two literals because a hex escape takes every hex digit that
    // follows: in one piece, the "e" would be read as part of \x9F.
    const struct {
        int row;
        const char* field;
        const char* expected;
    } cases[] = {
        {0, "Surname", "\xC3\x96ster"},
        {0, "First name", "Zo\xC3\xAB"},
        {0, "Full name", "Zo\xC3\xAB \xC3\x96ster = Chorleiterin"},
        {0, "Street", "Stra\xC3\x9F" "e 1"},
        {0, "City", "M\xC3\xBCnchen"},
        {0, "Phone", "+49 30 999"},
        {1, "Phone", "+49-170-555"},
        {1, "Organisation", "Chor \xC3\x96st"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rows.GetDBRecord(c.row)->GetField(QLatin1String(c.field)), QString::fromUtf8(c.expected))
            << c.row << " " << c.field;
}

TEST_F(DataSources, VCardFilesAndWorkbooksAreSourcesOfTheirOwn) {
    EXPECT_EQ(DataSourceKindOf(QStringLiteral("oab")), dskOAB);
    EXPECT_EQ(DataSourceKindOf(QStringLiteral("Paradox")), dskUnknown);
    // A semicolon normally separates the keys of a connection string, so a path that contains one
    // must be protected when written and restored when read.
    EXPECT_EQ(ConnectionStringValue(FileConnectionString(dskMDB, QStringLiteral("/a;b.mdb")), QStringLiteral("dbq")),
              QStringLiteral("/a;b.mdb"));

    const QString cards = Dir.filePath(QStringLiteral("contacts.vcf"));
    // Covers the finer rules: the first of two addresses wins, the group prefix in item1.TEL is
    // ignored, "\," is a plain comma, and ORG keeps only the part before the semicolon. In the
    // last card the line break and one space are the fold, and the second space belongs to the
    // name, giving "Ben Kruse".
    WriteFile(cards, "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Berg;Anna;;Dr.;\r\nFN:Dr. Anna Berg\r\n"
                     "EMAIL;TYPE=work:anna@example.org\r\nEMAIL:second@example.org\r\nitem1.TEL:+49 30 1\r\n"
                     "ADR;TYPE=home:;;Hauptstra\xC3\x9F" "e 1;K\xC3\xB6ln;;50667;Germany\r\n"
                     "ORG:Chor\\, Verein;Bass\r\nEND:VCARD\r\n"
                     "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ben\r\n  Kruse\r\nEND:VCARD\r\n");
    TQVDatabase book(nullptr, FileConnectionString(dskOAB, cards), QStringLiteral("Contacts"));
    ASSERT_EQ(book.GetTableCount(), 1);
    QString error;
    TQVDatabaseDataset* contacts = book.GetTables().front().get();
    ASSERT_TRUE(contacts->ExecQuery(error)) << error.toStdString();
    TDBResultSet* rows = contacts->ResultSet();
    ASSERT_EQ(rows->Count(), 2);
    TDBRecord* anna = rows->GetDBRecord(0);
    EXPECT_EQ(anna->GetField(QStringLiteral("Surname")), QStringLiteral("Berg"));
    EXPECT_EQ(anna->GetField(QStringLiteral("Title")), QStringLiteral("Dr."));
    EXPECT_EQ(anna->GetField(QStringLiteral("E-mail")), QStringLiteral("anna@example.org"));
    EXPECT_EQ(anna->GetField(QStringLiteral("Phone")), QStringLiteral("+49 30 1"));
    EXPECT_EQ(anna->GetField(QStringLiteral("City")), QString::fromUtf8("Köln"));
    EXPECT_EQ(anna->GetField(QStringLiteral("Organisation")), QStringLiteral("Chor, Verein"));
    EXPECT_EQ(rows->GetDBRecord(1)->GetField(QStringLiteral("Full name")), QStringLiteral("Ben Kruse"));
    // The table list does not depend on the file being there: a source for a missing file still
    // has its one table, and the failure shows only when that table is read.
    TQVDatabase missing(nullptr, FileConnectionString(dskOAB, Dir.filePath(QStringLiteral("none.vcf"))), QStringLiteral("X"));
    EXPECT_FALSE(missing.GetTables().front()->ExecQuery(error));

    // A workbook's sheets are its tables; the first row names the columns.
    const QString workbook = Dir.filePath(QStringLiteral("guests.xlsx"));
    int zerr = 0;
    zip_t* zip = zip_open(QFile::encodeName(workbook).constData(), ZIP_CREATE | ZIP_TRUNCATE, &zerr);
    ASSERT_NE(zip, nullptr);
    // A sheet is found in two steps: the workbook gives the name and an id, and the relationships
    // file turns the id into a path. The sheet has an empty heading cell and no row 3 for the
    // checks below. The strings must live until zip_close, because the buffers are handed to
    // libzip without a copy and read only then.
    const std::pair<const char*, std::string> parts[] = {
        {"xl/workbook.xml", R"(<workbook xmlns:r="r"><sheets><sheet name="Gäste" r:id="rId1"/></sheets></workbook>)"},
        {"xl/_rels/workbook.xml.rels", R"(<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/></Relationships>)"},
        {"xl/worksheets/sheet1.xml",
         R"(<worksheet><sheetData><row r="1"><c t="inlineStr"><is><t>Name</t></is></c><c t="inlineStr"><is><t></t></is></c></row>)"
         R"(<row r="2"><c t="inlineStr"><is><t>Anna</t></is></c><c><v>3</v></c></row><row r="4"><c t="inlineStr"><is><t>Ben</t></is></c></row>)"
         R"(</sheetData></worksheet>)"}};
    for (const auto& [name, content] : parts)
        ASSERT_GE(zip_file_add(zip, name, zip_source_buffer(zip, content.data(), content.size(), 0), ZIP_FL_ENC_UTF_8), 0);
    // libzip writes the archive on closing, so the file must not be opened as a source before this
    // succeeds.
    ASSERT_EQ(zip_close(zip), 0);
    TQVDatabase sheets(nullptr, FileConnectionString(dskXLS, workbook), QStringLiteral("Sheets"));
    TQVDatabaseDataset* guests = sheets.GetDataset(QString::fromUtf8("Gäste"));
    ASSERT_NE(guests, nullptr);
    ASSERT_TRUE(guests->ExecQuery(error)) << error.toStdString();
    // An empty heading gets F and its column number, here F2. Rows 2 and 4 give two records, so
    // the gap at row 3 does not count as an empty one.
    EXPECT_EQ(guests->ResultSet()->GetFieldNames(), QStringLiteral("Name,F2"));
    ASSERT_EQ(guests->ResultSet()->Count(), 2);
    EXPECT_EQ(guests->ResultSet()->GetDBRecord(0)->GetField(QStringLiteral("F2")), QStringLiteral("3"));
}

} // namespace
