// Guest imports and the seating history: 10,000 delimited rows imported as new guests (10 % with
// escorts), 10,000 rows of a file read, cut and imported as File > Import Guests > From a File
// does, the peak memory of cutting a 100 MB file into records, 10,000 guests updated from
// 10,000 rows, and 50,000 seating log rows folded and sorted by two keys.

#include "eventdata/defaulter.h"
#include "eventdata/event.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/guest_list.h"
#include "eventdata/import_result.h"
#include "eventdata/room_seating.h"
#include "eventdata/seating_history.h"
#include "exchange/import_text.h"
#include "plan/guest.h"

#include "common/event_services_fake.h"
#include "common/large_event.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <fstream>
#include <string>
#include <tuple>

using namespace qv;

namespace {

// Adds to the fake services what an import asks for: the settings record and the defaulting rules.
// Both are members, so they live exactly as long as the services object.
class ImportBenchServices : public test::FakeEventServices {
public:
    using FakeEventServices::FakeEventServices;
    // Answers to "IMPORTDATA" in any case and gives a null pointer for every other name. The
    // caller gets a pointer to the member and must not free it.
    TGenericDataSet* GetDataSetByName(const QString& name) override {
        return name.compare(QLatin1String("IMPORTDATA"), Qt::CaseInsensitive) == 0 ? &Import : nullptr;
    }
    // The shipped defaulting rules run on every imported guest.
    TQV_Defaulter* Defaulter() override { return &Rules; }
    TGenericDataSet Import;
    TQV_Defaulter Rules{TQV_Defaulter::DefaultingFilePath(QString())};
};

QStringList Rows(int count, bool escorts) {
    QStringList rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i)
        rows.append(QStringLiteral("Guest %1,Family %2,Street %3,Bonn,guest%1@example.org,%4")
                        .arg(i)
                        .arg(i % 977)
                        .arg(i % 50)
                        .arg(escorts && i % 10 == 0 ? 1 : 0));
    return rows;
}

// Serves both as the column list given to the import and as the heading line of the written file.
const QString kColumns = QStringLiteral("FIRSTNAME,SURNAME,STREET,CITY,EMAIL,NUM_OF_AUTOESCORTS");

// Every pass imports into a new, empty event, as guests left from an earlier pass would change the
// work. Building and freeing the event and its services happen while the clock is stopped.
void BM_ImportNewGuests(benchmark::State& state) {
    const QStringList rows = Rows(10000, true);
    for (auto _ : state) {
        state.PauseTiming();
        auto event = std::make_unique<TQV_Event>();
        auto services = std::make_unique<ImportBenchServices>(event.get());
        services->Import.SetField(QStringLiteral("IMP_GENERATEESCORTS"), QStringLiteral("1"));
        state.ResumeTiming();
        TImportResultData result;
        // No key columns are named and both flags are off: these rows have no heading line and are
        // to become new guests, not updates.
        event->GuestList()->ImportData(rows, QString(), kColumns, QStringLiteral(","), false, false,
                                       &result);
        benchmark::DoNotOptimize(result.EInsertCount());
        state.PauseTiming();
        // The services were made with a pointer to the event, so they go first.
        services.reset();
        event.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ImportNewGuests)->Unit(benchmark::kMillisecond);

// The file as a planner's spreadsheet program saves it: a heading line, CR LF line ends.
QString WriteGuestFile(const QString& path, int count) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return QString();
    file.write(kColumns.toUtf8() + "\r\n");
    for (const QString& row : Rows(count, true)) file.write(row.toUtf8() + "\r\n");
    // The file object closes on return, which flushes the last rows to disk before the caller
    // reads them.
    return path;
}

// Unlike the import from rows in memory, this times reading and cutting the file as well. The file
// is written once, and `dir` has to outlive the loop because its destructor deletes the folder.
void BM_ImportGuestFile(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = WriteGuestFile(dir.filePath(QStringLiteral("guests.csv")), 10000);
    for (auto _ : state) {
        state.PauseTiming();
        auto event = std::make_unique<TQV_Event>();
        auto services = std::make_unique<ImportBenchServices>(event.get());
        services->Import.SetField(QStringLiteral("IMP_GENERATEESCORTS"), QStringLiteral("1"));
        state.ResumeTiming();
        QStringList lines;
        QString error;
        if (!ReadImportTextFile(path, lines, error)) state.SkipWithError(error.toStdString().c_str());
        TImportResultData result;
        // The first flag is on here because the file starts with a heading line, which must not
        // become a guest.
        event->GuestList()->ImportData(lines, QString(), kColumns, QStringLiteral(","), true, false, &result);
        benchmark::DoNotOptimize(result.EInsertCount());
        state.PauseTiming();
        services.reset();
        event.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ImportGuestFile)->Unit(benchmark::kMillisecond);

// A value of /proc/self/status in bytes ("VmRSS", "VmHWM").
qint64 ProcessMemory(const char* key) {
    // Looks for a line such as "VmRSS:    2048 kB". `std::stoll` skips the blanks and stops before
    // the unit, and the factor 1024 turns the number into bytes, here 2,097,152. The result is -1
    // if the key or the whole file is not there, as on systems other than Linux.
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0) return std::stoll(line.substr(prefix.size())) * 1024;
    return -1;
}

// The peak memory that cutting a 100 MB file into records adds, against the file's size.
void BM_CutLargeFilePeakMemory(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.csv"));
    qint64 size = 0;
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) return state.SkipWithError("cannot write the file");
        // Only 10,000 rows are held and repeated until the file is large enough. They are freed at
        // the end of this block, before memory is measured.
        const QStringList rows = Rows(10000, true);
        for (int i = 0; size < 100ll * 1024 * 1024; ++i) {
            // The quoted last value contains a line break, so one record spans two lines and the
            // reader cannot simply cut at line ends.
            const QByteArray line = rows.at(i % rows.size()).toUtf8() + ",\"Note\nwith a break\"\r\n";
            file.write(line);
            size += line.size();
        }
    }
    double ratio = 0;
    for (auto _ : state) {
        const qint64 before = ProcessMemory("VmRSS");
        // Resets the peak of the resident memory to what is resident now.
        std::ofstream("/proc/self/clear_refs") << "5";
        QStringList records;
        QString error;
        if (!ReadImportTextFile(path, records, error)) state.SkipWithError(error.toStdString().c_str());
        // Read while `records` is still alive, so the peak includes the finished records as well
        // as what cutting them needed on the way.
        const qint64 peak = ProcessMemory("VmHWM");
        benchmark::DoNotOptimize(records.size());
        // With 50 MB resident before, a peak of 350 MB and a 100 MB file, the ratio is 3.
        ratio = double(peak - before) / double(size);
    }
    state.counters["file_MB"] = double(size) / (1024 * 1024);
    state.counters["peak_x_file"] = ratio;
}
// One pass only: memory that the allocator keeps after a first pass would raise the starting value
// of the next and make the ratio too small.
BENCHMARK(BM_CutLargeFilePeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

// The first import, outside the loop, creates the guests. Each pass then imports the same rows
// with first name and surname as the key, so one event can serve all passes.
void BM_ImportUpdatesGuests(benchmark::State& state) {
    TQV_Event event;
    ImportBenchServices services(&event);
    const QStringList rows = Rows(10000, false);
    event.GuestList()->ImportData(rows, QString(), kColumns, QStringLiteral(","), false, false, nullptr);
    for (auto _ : state) {
        TImportResultData result;
        event.GuestList()->ImportData(rows, QStringLiteral("FIRSTNAME,SURNAME"), kColumns,
                                      QStringLiteral(","), false, true, &result);
        benchmark::DoNotOptimize(result.EUpdateCount());
    }
}
BENCHMARK(BM_ImportUpdatesGuests)->Unit(benchmark::kMillisecond);

// Measures building the log from its JSON rows, folding it and sorting the entries. The event and
// the JSON answer are made once beforehand.
void BM_FoldAndSortSeatingLog(benchmark::State& state) {
    test::LargeEventShape shape;
    shape.Guests = 2000;
    shape.Relations = 0;
    shape.Rooms = 1;
    shape.TablesPerRoom = 100;
    shape.Seated = 0;
    test::LargeEventScope scope(shape);
    QJsonArray rows;
    const QString eventid = scope.Event.EEventID().toString(QUuid::WithoutBraces);
    // The factors 37 and 13 share no divisor with 1,000 seats and 2,000 guests, so each is visited
    // once before any repeats. Row 1 takes guest 13 from seat 37; row 2,001 names the same pair
    // again, this time as an INSERT. Timestamps rise by 7 ms per row.
    for (int i = 0; i < 50000; ++i) {
        QJsonObject row;
        row.insert(QStringLiteral("Logid"), i + 1);
        row.insert(QStringLiteral("FK_event_ID"), eventid);
        row.insert(QStringLiteral("FK_seat_ID"),
                   test::LargeEventSeatGuid((i * 37) % 1000).toString(QUuid::WithoutBraces));
        row.insert(QStringLiteral("FK_person_ID"), scope.Event.GuestList()
                                                       ->GetGuest((i * 13) % shape.Guests)
                                                       ->EGUID()
                                                       .toString(QUuid::WithoutBraces));
        row.insert(QStringLiteral("Action"), i % 3 == 1 ? QStringLiteral("REMOVE") : QStringLiteral("INSERT"));
        row.insert(QStringLiteral("Ts_create"), QStringLiteral("/Date(%1)/").arg(1700000000000ll + i * 7));
        row.insert(QStringLiteral("Modified_by"), QStringLiteral("user%1").arg(i % 5));
        rows.append(row);
    }
    QJsonObject d;
    d.insert(QStringLiteral("results"), rows);
    QJsonObject answer;
    answer.insert(QStringLiteral("d"), d);
    for (auto _ : state) {
        TSeatingLog log(scope.Event.EEventID());
        log.AddRows(answer);
        TSeatingHistory history(&scope.Event, nullptr);
        history.Fold(log);
        // As the history report sorts by "GUEST.SURNAME|TIMESTAMP#D": the last key first.
        QList<TSeatingHistoryEntry*> entries = history.GetEntryList();
        // The sort must be stable: the second pass, by surname, leaves entries of equal surname in
        // the descending time order of the first.
        for (const auto& [field, type, descending] :
             {std::tuple{QStringLiteral("TIMESTAMP"), qvDateTime, true},
              std::tuple{QStringLiteral("GUEST.SURNAME"), qvString, false}})
            std::stable_sort(entries.begin(), entries.end(),
                             [&field = field, type = type, descending = descending](
                                 const TSeatingHistoryEntry* a, const TSeatingHistoryEntry* b) {
                                 // The direction is handed to the comparer, so the test is "less
                                 // than zero" for both directions, and equal entries give false,
                                 // as `std::stable_sort` requires.
                                 return TSeatHistoryFieldComparer::Compare(*a, *b, field, type,
                                                                           descending) < 0;
                             });
        benchmark::DoNotOptimize(entries.size());
    }
}
BENCHMARK(BM_FoldAndSortSeatingLog)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // A directory already set in the environment is kept; otherwise the source tree serves as the
    // program directory. This has to happen before a benchmark builds its services and their
    // rules.
    if (qEnvironmentVariableIsEmpty("QUORVEL_PROGRAM_DIR"))
        qputenv("QUORVEL_PROGRAM_DIR", QByteArray(QV_SOURCE_ROOT));
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
