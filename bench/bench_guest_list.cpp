// Adding 10,000 guests through the bulk path of the guest list (one notification at the end)
// and searching their names with a wildcard pattern and with a name prefix.

#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "eventdata/guest_list.h"
#include "plan/guest.h"

#include "common/event_services_fake.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace qv;

namespace {
constexpr int kGuests = 10000;


// Makes guests that belong to the caller and are not yet in the event's list. The number ends the
// surname and makes it unique: guest 7 is "Zoë Meier7". The 25 pairs of names recur every 25
// guests.
std::vector<std::unique_ptr<TQV_Guest>> MakeGuests(TQV_Event* event) {
    static const char* const firsts[] = {"Jürgen", "Anna", "Zoë", "Marek", "Élodie"};
    static const char* const lasts[] = {"Müller", "Meier", "Nowak", "Søren", "Dubois"};
    std::vector<std::unique_ptr<TQV_Guest>> guests;
    guests.reserve(kGuests);
    for (int i = 0; i < kGuests; ++i) {
        auto g = std::make_unique<TQV_Guest>(event, nullptr);
        g->FGuestData->SetField(QStringLiteral("FIRSTNAME"), QString::fromUtf8(firsts[i % 5]));
        g->FGuestData->SetField(QStringLiteral("SURNAME"),
                                QString::fromUtf8(lasts[(i / 5) % 5]) + QString::number(i));
        guests.push_back(std::move(g));
    }
    return guests;
}

// The list takes over the guests, so each pass needs a new set, made while the clock is stopped.
void BM_AddGuestsBulk(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto event = std::make_unique<TQV_Event>();
        auto services = std::make_unique<test::FakeEventServices>(event.get());
        auto guests = MakeGuests(event.get());
        state.ResumeTiming();
        event->GuestList()->AddGuests(std::move(guests));
        benchmark::DoNotOptimize(event->GuestList()->Count());
        state.PauseTiming();
        services.reset();
        event.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AddGuestsBulk)->Unit(benchmark::kMillisecond);

void BM_SelectGuestsByName(benchmark::State& state, const char* pattern) {
    TQV_Event event;
    test::FakeEventServices services(&event);
    event.GuestList()->AddGuests(MakeGuests(&event));
    QList<TQV_Guest*> warm;
    // An untimed search first, so that whatever the list may prepare on its first search is not
    // charged to the loop.
    event.GuestList()->SelectGuestsByName(QString(), QStringLiteral("x"), warm);
    for (auto _ : state) {
        QList<TQV_Guest*> found;
        benchmark::DoNotOptimize(
            event.GuestList()->SelectGuestsByName(QString(), QString::fromUtf8(pattern), found));
    }
}
// "Müller100" fits this pattern, "Müller25" does not.
BENCHMARK_CAPTURE(BM_SelectGuestsByName, wildcard, "M*ller1*")->Unit(benchmark::kMillisecond);
// Every fifth guest, 2,000 in all, has a first name that begins with this prefix.
BENCHMARK_CAPTURE(BM_SelectGuestsByName, prefix, "Jür")->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
