// The event file (".qve") of a large event built in code (5,000 guests of 23 fields, 300 groups,
// 20,000 relations, 5 rooms of 100 tables of 10 seats, 4,000 seated guests): saving it, loading it,
// freeing the loaded event, and, as the yardstick of the load, QXmlStreamReader merely walking
// the same document. Beside it a file of the same size written here as plain text, without the
// program's writer (so that the load is not measured only on what our own writer makes):
// loading it and walking it. And the same event kept in an event database (".qvex"): reading
// its document out of the database and loading it.

#include "bench_support.h"
#include "eventdata/event_xml_file.h"
#include "shell/event_database_link.h"

#include "common/event_services_fake.h"
#include "common/large_event.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace qv;

namespace {

// The large event with the 23 fields per guest of a planner's guest list.
test::LargeEventShape FullShape() {
    test::LargeEventShape shape;
    shape.FullGuests = true;
    return shape;
}

struct TBenchEvent {
    test::LargeEventScope Scope{FullShape()};
    TQV_Event& Event = Scope.Event;
};

void Fail(const QString& message) {
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    std::exit(1);
}

TBenchEvent* gEvent = nullptr;
QString gPath;
// The file written without the program's writer.
QString gPlainPath;
// The event database holding the event our writer wrote.
QString gDatabasePath;

// A GUID as 36 characters, made from a kind and a number.
std::string PlainGuid(unsigned kind, unsigned n) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%08x-%04x-4000-8000-%012x", kind, (n >> 16) & 0xffffu, n & 0xffffu);
    return buf;
}

// 5,000 guests with the 23 fields each of a planner's guest list, 300 groups (4,500 guests in
// them), 20,000 relations and 5 rooms of 100 tables of 10 seats with 4,000 guests seated by seat
// links; format 3.0.
void WritePlainEventFile(const QString& path) {
    constexpr int Guests = 5000, Groups = 300, Relations = 20000, Rooms = 5, Tables = 100,
                  Seats = 10, Seated = 4000;
    static const char* const first[] = {"Anna", "Ben", "Clara", "David", "Elif", "Felix",
                                        "Greta", "Hugo", "Ines", "Jonas", "Karla", "Luca"};
    static const char* const last[] = {"Becker", "Schulz", "Hoffmann", "Wagner", "Novak",
                                       "Rossi", "Dubois", "Jansen", "Svensson", "Keller"};
    static const char* const city[] = {"Berlin", "Wien", "Z&#252;rich", "Hamburg", "Graz"};
    static const char* const titles[] = {"", "Dr.", "", "Prof.", ""};
    static const char* const genders[] = {"Mr", "Ms", "Mr", "Ms", "Other"};
    static const char* const countries[] = {"Deutschland", "&#214;sterreich", "Schweiz"};
    static const char* const menus[] = {"Standard", "Vegetarian", "Vegan", "Children"};
    static const char* const drinks[] = {"Standard", "Non-alcoholic", "Wine"};
    static const char* const roles[] = {"",        "",        "", "Trauzeuge",
                                        "Familie", "Kollege", "", "Redner"};
    std::string x;
    x.reserve(8u << 20);
    const std::string event = PlainGuid(0xe0000000u, 1);
    x += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    x += "<quorvel-event version=\"3.0\" guid=\"" + event + "\" >\r\n";
    x += "<event-data guid=\"" + event + "\" >\r\n<EVT_TITLE>Plain gala</EVT_TITLE>\r\n</event-data>\r\n";
    x += "<guest-groups>\r\n";
    for (int g = 0; g < Groups; ++g) {
        const std::string id = "grp" + std::to_string(g + 1);
        x += "<guest-group guid=\"" + PlainGuid(0x9a000000u, unsigned(g)) + "\" groupid=\"" + id +
             "\" imageindex=\"-1\" role-id=\"-1\" >\r\n<GROUPID>" + id + "</GROUPID>\r\n<GROUPNAME>Party " +
             std::to_string(g + 1) + "</GROUPNAME>\r\n</guest-group>\r\n";
    }
    x += "</guest-groups>\r\n<guests>\r\n";
    for (int i = 0; i < Guests; ++i) {
        x += "<guest guid=\"" + PlainGuid(0x6e000000u, unsigned(i)) + "\" role=\"-1\" imageindex=\"-1\" >\r\n";
        const auto field = [&x](const char* name, const std::string& value) {
            x += std::string("<") + name + ">" + value + "</" + name + ">\r\n";
        };
        field("FIRSTNAME", first[i % 12]);
        field("SURNAME", last[(i / 12) % 10] + std::to_string(i % 97));
        field("TITLE2", titles[i % 5]);
        field("SECONDNAME", i % 3 == 0 ? "Maria" : "");
        field("GENDER", genders[i % 5]);
        field("BTHDAT", "19" + std::to_string(50 + i % 50) + "-0" + std::to_string(1 + i % 9) + "-1" +
                            std::to_string(i % 10));
        field("STREET", "Lindenweg " + std::to_string(i % 120 + 1));
        field("ZIPCODE", std::to_string(10000 + i % 80000));
        field("CITY", city[i % 5]);
        field("COUNTRY", countries[(i / 7) % 3]);
        field("PHONE", "+49 30 " + std::to_string(5550000 + i));
        field("EMAIL", "guest" + std::to_string(i) + "@example.org");
        field("EVENTROLE", roles[i % 8]);
        field("INVITED", i % 5 != 4 ? "1" : "0");
        field("CONFIRMED", i % 4 == 0 ? "0" : "1");
        field("CANCELLED", i % 29 == 0 ? "1" : "0");
        field("MENUE", menus[i % 4]);
        field("DRINK", drinks[i % 3]);
        field("SEATAUTH", i % 11 == 0 ? "FIXED" : "");
        field("SYMNAME", "G" + std::to_string(i));
        field("PERINF", i % 6 == 0 ? "Rollstuhl, Platz am Gang" : "");
        field("NAME2", i % 9 == 0 ? "c/o Agentur Nord" : "");
        field("REMARK", "Table wish " + std::to_string(i % 31));
        if (i < Groups * 15)
            x += "<FK_guestgroup_ID>" + PlainGuid(0x9a000000u, unsigned(i / 15)) + "</FK_guestgroup_ID>\r\n";
        x += "</guest>\r\n";
    }
    x += "</guests>\r\n<guestrelations>\r\n";
    for (int r = 0; r < Relations; ++r) {
        const int from = r / 4, to = (from + 1 + (r % 4) * 7) % Guests;
        x += "<guestrelation guest1=\"" + PlainGuid(0x6e000000u, unsigned(from)) + "\" guest2=\"" +
             PlainGuid(0x6e000000u, unsigned(to)) + "\" reltype=\"LINK\" pref=\"" +
             std::to_string(r % 7 - 3) + "\" />\r\n";
    }
    x += "</guestrelations>\r\n<rooms>\r\n";
    int seat = 0;
    for (int room = 0; room < Rooms; ++room) {
        x += "<room guid=\"" + PlainGuid(0x40000000u, unsigned(room)) + "\" description=\"Hall " +
             std::to_string(room + 1) + "\"><group left=\"0\" top=\"0\" width=\"6000\" height=\"6000\">\r\n";
        for (int t = 0; t < Tables; ++t) {
            const int left = 100 + (t % 10) * 500, top = 100 + (t / 10) * 500;
            x += "<table left=\"" + std::to_string(left) + "\" top=\"" + std::to_string(top) +
                 "\" width=\"300\" height=\"140\">\r\n";
            for (int s = 0; s < Seats; ++s, ++seat)
                x += "<seat guid=\"" + PlainGuid(0x5ea70000u, unsigned(seat)) + "\" left=\"" +
                     std::to_string(left + (s % 5) * 60) + "\" top=\"" +
                     std::to_string(top + (s / 5) * 110) + "\" width=\"30\" height=\"30\" orientation=\"" +
                     std::to_string(s / 5 ? 3 : 1) + "\" >\r\n</seat>\r\n";
            x += "</table>\r\n";
        }
        x += "</group>\r\n</room>\r\n";
    }
    x += "</rooms>\r\n<seatings>\r\n";
    for (int i = 0; i < Seated; ++i)
        x += "  <seat-link seat-id=\"" + PlainGuid(0x5ea70000u, unsigned(i)) + "\" guest-id=\"" +
             PlainGuid(0x6e000000u, unsigned(i)) + "\" />\r\n";
    x += "</seatings>\r\n</quorvel-event>\r\n";
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(x.data(), qint64(x.size())) != qint64(x.size()))
        Fail(QStringLiteral("cannot write %1").arg(path));
}

void BM_SaveEventFile(benchmark::State& state) {
    QString err;
    for (auto _ : state)
        if (!SaveEventXMLFile(gEvent->Event, gPath, err)) Fail(err);
    state.counters["file_MB"] = double(QFile(gPath).size()) / 1e6;
}
BENCHMARK(BM_SaveEventFile)->Unit(benchmark::kMillisecond)->MinTime(2.0);

const QString& PathOf(const benchmark::State& state) { return state.range(0) ? gPlainPath : gPath; }

// Arg 0: the file our writer made; 1: the file written as plain text.
void BM_LoadEventFile(benchmark::State& state) {
    QString err;
    for (auto _ : state) {
        std::unique_ptr<TQV_Event> event = LoadEventXMLFile(PathOf(state), err);
        if (!event) Fail(err);
        state.PauseTiming();
        event.reset();
        state.ResumeTiming();
    }
    state.counters["file_MB"] = double(QFile(PathOf(state)).size()) / 1e6;
}
BENCHMARK(BM_LoadEventFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Loading from an event database as the program does: the document read out of the database,
// then parsed (compare with BM_TokenizeEventFile/0/1 over the same document).
void BM_LoadEventDatabase(benchmark::State& state) {
    QString err;
    for (auto _ : state) {
        std::unique_ptr<TQV_Event> event = ParseEventXML(ReadDatabaseEvent(gDatabasePath), gDatabasePath, err);
        if (!event) Fail(err);
        state.PauseTiming();
        event.reset();
        state.ResumeTiming();
    }
    state.counters["file_MB"] = double(QFile(gDatabasePath).size()) / 1e6;
}
BENCHMARK(BM_LoadEventDatabase)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Loading as the program opens a file: the load, then the file's roles and each group's role
// join the role configuration.
void BM_OpenEventFile(benchmark::State& state) {
    QString err;
    for (auto _ : state) {
        std::unique_ptr<TQV_Event> event = LoadEventXMLFile(PathOf(state), err);
        if (!event) Fail(err);
        AdoptLoadedEvent(*event);
        state.PauseTiming();
        event.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenEventFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Freeing a loaded event that was opened as the program opens one: its groups took their
// roles in the installation's role configuration, which they leave again.
void BM_FreeLoadedEvent(benchmark::State& state) {
    QString err;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<TQV_Event> event = LoadEventXMLFile(PathOf(state), err);
        if (!event) Fail(err);
        AdoptLoadedEvent(*event);
        state.ResumeTiming();
        event.reset();
    }
}
BENCHMARK(BM_FreeLoadedEvent)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Reading the file and walking every token, as the least any reader of it must do. Second
// argument 0: the reader given the whole text; 1: the reader reading it through a device, a few
// kilobytes at a time, as the loader reads it.
void BM_TokenizeEventFile(benchmark::State& state) {
    const auto walk = [](QXmlStreamReader& reader) {
        qint64 tokens = 0;
        while (!reader.atEnd()) {
            reader.readNext();
            ++tokens;
        }
        if (reader.hasError()) Fail(reader.errorString());
        benchmark::DoNotOptimize(tokens);
    };
    for (auto _ : state) {
        QFile file(PathOf(state));
        if (!file.open(QIODevice::ReadOnly)) Fail(file.errorString());
        if (state.range(1)) {
            QBuffer device;
            device.setData(file.readAll());
            device.open(QIODevice::ReadOnly);
            QXmlStreamReader reader(&device);
            walk(reader);
        } else {
            QXmlStreamReader reader(file.readAll());
            walk(reader);
        }
    }
}
BENCHMARK(BM_TokenizeEventFile)->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1})->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    qv::bench::TPlanBenchApp app(argc, argv);
    QTemporaryDir dir;
    gPath = QDir(dir.path()).filePath(QStringLiteral("large.qve"));
    TBenchEvent event;
    gEvent = &event;
    QString err;
    // The installation's roles, as the program has them: a group's role is a member of them.
    if (!event.Scope.Services.Roles.ReadSystemRoleConfigXML(
            qv::bench::RequiredProgramFile(QStringLiteral("config/roles.xml")), &err))
        Fail(err);
    if (!SaveEventXMLFile(event.Event, gPath, err)) Fail(err);
    gDatabasePath = QDir(dir.path()).filePath(QStringLiteral("large.qvex"));
    SaveDatabaseEvent(gDatabasePath, EventToXML(event.Event));
    gPlainPath = QDir(dir.path()).filePath(QStringLiteral("plain.qve"));
    WritePlainEventFile(gPlainPath);
    // The plain file must give the event it describes, or its load measures nothing.
    {
        std::unique_ptr<TQV_Event> plain = LoadEventXMLFile(gPlainPath, err);
        if (!plain) Fail(err);
        if (plain->GuestList()->Count() != 5000 || plain->GroupList()->Count() != 300 ||
            plain->GuestList()->SeatedCount() != 4000)
            Fail(QStringLiteral("plain file read as %1 guests, %2 groups, %3 seated")
                     .arg(plain->GuestList()->Count())
                     .arg(plain->GroupList()->Count())
                     .arg(plain->GuestList()->SeatedCount()));
    }
    qv::bench::TPlanBenchApp::Run(argc, argv);
    gEvent = nullptr;
    return 0;
}
