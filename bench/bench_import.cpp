// Bringing guests in from outside: a CSV file of 10,000 rows read and cut into records, the
// same rows put into the import preview grid, and 10,000 rows of a SQLite file read through the
// ODBC driver manager into a result set.

#include "bench_support.h"

#include "exchange/data_sources.h"
#include "exchange/import_text.h"
#include "exchange/ui/db_explorer.h"
#include "exchange/ui/import_grid.h"

#include "common/fake_shell.h"
#include "foundation/ini_file.h"
#include "foundation/shell_services.h"

#include <QApplication>
#include <QTableView>
#include <QTreeWidget>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <benchmark/benchmark.h>

using namespace qv;

namespace {

// Times four ways of bringing guest rows in, all fed from two files that WriteFixtures creates
// once in a temporary directory. The benchmarks find those files through the globals here, so main
// must set the directory and write the files before running them. The CSV path feeds the record
// reader and the preview grid, and the SQLite path feeds a direct query and the explorer. Row
// counts are checked inside the loops, so a short read is reported as an error and not as a fast
// result.
QTemporaryDir* gDir = nullptr;
QString gCsv;
QString gSqlite;

void WriteFixtures() {
    QByteArray csv = "First name;Surname;City;Notes\r\n";
    // The quoted note holds both the separator and a line break, so the reader can't simply split
    // at either. The 10,000 rows take 20,000 text lines but must yield 10,000 records.
    for (int i = 0; i < 10000; ++i)
        csv += QStringLiteral("Anna%1;Berg%1;K\u00f6ln;\"likes; the\r\nwindow seat\"\r\n").arg(i).toUtf8();
    gCsv = gDir->filePath(QStringLiteral("guests.csv"));
    QFile file(gCsv);
    // Compares bytes written with bytes wanted and ends the program on a mismatch, as no benchmark
    // could use a partial file.
    if (!file.open(QIODevice::WriteOnly) || file.write(csv) != csv.size()) std::exit(2);
    file.close();
    gSqlite = gDir->filePath(QStringLiteral("club.sqlite"));
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(gSqlite).constData(), &db);
    // The recursive query starts at 1 and adds rows while i is below 10000, so it yields exactly 1
    // to 10000. The CSV names run from 0 to 9999 instead.
    sqlite3_exec(db,
                 "create table People (\"First name\" text, Surname text, City text, Photo blob);"
                 "with recursive n(i) as (select 1 union all select i + 1 from n where i < 10000) "
                 "insert into People select 'Anna' || i, 'Berg' || i, 'Köln', x'00ff' from n;",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

void BM_ReadCsvRecords(benchmark::State& state) {
    for (auto _ : state) {
        QStringList records;
        QString error;
        // 10001 is the header record plus 10,000 guests.
        if (!ReadImportTextFile(gCsv, records, error) || records.size() != 10001) state.SkipWithError("read");
        benchmark::DoNotOptimize(records);
    }
}
BENCHMARK(BM_ReadCsvRecords)->Unit(benchmark::kMillisecond);

void BM_ImportGridPreview(benchmark::State& state) {
    // Read once outside the loop, so only filling and painting the grid is timed.
    QStringList records;
    QString error;
    ReadImportTextFile(gCsv, records, error);
    TImportGrid1 grid(nullptr, gmPerson);
    grid.resize(800, 400);
    for (auto _ : state) {
        grid.SetData(records, u';', true);
        // repaint draws at once, whereas update would only queue the painting and leave it out of
        // the time.
        grid.DrawGrid1->viewport()->repaint();
        if (grid.RowCount() != 10001) state.SkipWithError("rows");
    }
}
BENCHMARK(BM_ImportGridPreview)->Unit(benchmark::kMillisecond);

void BM_OdbcRowsIntoResultSet(benchmark::State& state) {
    TQVDatabase club(nullptr, QStringLiteral("DRIVER={SQLite3};Database=%1;").arg(gSqlite), QStringLiteral("Club"));
    // A null result means the table was not found through the driver, and the benchmark is then
    // skipped.
    TQVDatabaseDataset* people = club.GetDataset(QStringLiteral("People"));
    if (!people) {
        state.SkipWithError("no table");
        return;
    }
    for (auto _ : state) {
        QString error;
        // The query runs anew in each iteration, so execution and fetching are both timed.
        if (!people->ExecQuery(error) || people->ResultSet()->Count() != 10000) state.SkipWithError("rows");
    }
}
BENCHMARK(BM_OdbcRowsIntoResultSet)->Unit(benchmark::kMillisecond);

// The explorer runs a mapped table of 10,000 rows and fills its grid.
void BM_ExplorerGridRows(benchmark::State& state) {
    TDBManager manager(gDir->filePath(QStringLiteral("dbconfig.ini")), nullptr);
    SetDataSourceManager(&manager);
    auto* club = new TQVDatabase(&manager, QStringLiteral("DRIVER={SQLite3};Database=%1;").arg(gSqlite),
                                 QStringLiteral("Club"));
    TQVDatabaseDataset* people = club->GetDataset(QStringLiteral("People"));
    if (!people) {
        state.SkipWithError("no table");
        return;
    }
    // Pairs a guest field on the left with a table column on the right. The Photo column is not
    // mapped.
    people->ColumnMapping = QStringLiteral("FIRSTNAME=First name,SURNAME=Surname,CITY=City");
    TDBExplorerFrame frame;
    frame.resize(900, 500);
    frame.show();
    for (auto _ : state) {
        frame.ShowDataset(people);
        frame.GuestListTreeView->viewport()->repaint();
        // 10000 here, not 10001, since the database table has no header row.
        if (frame.GuestListTreeView->topLevelItemCount() != 10000) state.SkipWithError("rows");
    }
    // Withdraws the global pointer before the local manager is destroyed.
    SetDataSourceManager(nullptr);
    delete club;
}
BENCHMARK(BM_ExplorerGridRows)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Qt reads the platform choice when the application object is created, so it must be set
    // before that.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qv::bench::UseProgramDir();
    QApplication app(argc, argv);
    test::TFakeShell shell;
    shell.Config = std::make_unique<TUTF8IniFile>(qv::bench::RequiredProgramFile(QStringLiteral("config/qvconfig.ini")));
    SetShellServices(&shell);
    QTemporaryDir dir;
    gDir = &dir;
    WriteFixtures();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The shell is a local object, so the global pointer to it is cleared before it goes out of
    // scope.
    SetShellServices(nullptr);
    return 0;
}
