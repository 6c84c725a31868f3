// The text export: 10,000 guests, 8 columns, sorted by two keys, to clipboard text.

#include "eventdata/event.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/guest_list.h"
#include "exchange/text_export.h"
#include "plan/guest.h"

#include "common/event_services_fake.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <memory>

using namespace qv;

namespace {

// Strides through small tables give the sort repeated keys. Since 997 is prime, `(i * 7919) % 997`
// reaches every surname before any returns: guest 1 is "Family 940" and so is guest 998. With
// 10,000 guests each surname occurs about ten times, so the second sort key has ties to settle.
void FillGuests(TQV_Event& event, int count) {
    static const char* const firsts[] = {"Jürgen", "Anna", "Zoë", "Marek", "Élodie", "Tom", "Ines"};
    static const char* const cities[] = {"Bonn", "Köln, Süd", "Paris", "aachen", "Zürich", "Wien"};
    for (int i = 0; i < count; ++i) {
        auto g = std::make_unique<TQV_Guest>(&event, nullptr);
        g->FGuestData->SetField(QStringLiteral("FIRSTNAME"), QString::fromUtf8(firsts[i % 7]));
        g->FGuestData->SetField(QStringLiteral("SURNAME"), QStringLiteral("Family %1").arg((i * 7919) % 997));
        g->FGuestData->SetField(QStringLiteral("CITY"), QString::fromUtf8(cities[(i * 31) % 6]));
        g->FGuestData->SetField(QStringLiteral("EMAIL"), QStringLiteral("guest%1@example.org").arg(i));
        g->FGuestData->SetField(QStringLiteral("PHONE"), QStringLiteral("+49 228 %1").arg(100000 + i));
        // The quotation marks here and the comma in "Köln, Süd" give the exporter values that are
        // more than plain words.
        g->FGuestData->SetField(QStringLiteral("STREET"), QStringLiteral("Say \"%1\" Street").arg(i % 50));
        g->FGuestData->SetField(QStringLiteral("ZIP"), QStringLiteral("%1").arg(10000 + i % 900));
        g->FGuestData->SetField(QStringLiteral("MENUE"), QStringLiteral("Menu %1").arg(i % 3));
        event.GuestList()->AddGuest(std::move(g));
    }
}

// Guests and export definition are made once, before the loop, so the time covers running the
// export, its sort included, and joining the lines into one text.
void BM_ExportGuestsToClipboardText(benchmark::State& state) {
    // The services hold on to the event, so they are declared after it and destroyed before it.
    TQV_Event event;
    test::FakeEventServices services(&event);
    FillGuests(event, 10000);
    auto exporter = TQV_Export::FromText(QStringLiteral(
        "<QV_EXPORT><GUESTLIST sorted-by=\"SURNAME|FIRSTNAME\">"
        "<COLUMNFIELD field-name=\"SURNAME\"/><COLUMNFIELD field-name=\"FIRSTNAME\"/>"
        "<COLUMNFIELD field-name=\"CITY\"/><COLUMNFIELD field-name=\"EMAIL\"/>"
        "<COLUMNFIELD field-name=\"PHONE\"/><COLUMNFIELD field-name=\"STREET\"/>"
        "<COLUMNFIELD field-name=\"ZIP\"/><COLUMNFIELD field-name=\"MENUE\"/>"
        "</GUESTLIST></QV_EXPORT>"), QStringLiteral("bench.xml"));
    TGenericDataSet settings;
    for (auto _ : state) {
        const QString text = ExportLinesToText(exporter->ExecuteExport(settings));
        benchmark::DoNotOptimize(text.size());
    }
}
BENCHMARK(BM_ExportGuestsToClipboardText)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // The platform must be chosen before the application object exists, as Qt reads it while
    // constructing. With "offscreen" no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
