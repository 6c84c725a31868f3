// The guest list with 5,000 guests in 300 groups: building the tree (with the default sort by
// name) and filtering it, offscreen, with the main window's event and filters.

#include <benchmark/benchmark.h>

#include "bench_support.h"

#include "eventdata/event.h"
#include "eventdata/filters.h"
#include "eventdata/guest_group_list.h"
#include "eventdata/guest_list.h"
#include "guestviews/guest_tree_windows.h"
#include "plan/guest.h"
#include "plan/guest_group.h"
#include "shell/main_window.h"

#include <QApplication>
#include <QTemporaryDir>

#include <memory>

namespace {

qv::TQVMainForm* gForm = nullptr;

void FillEvent(qv::TQVMainForm& form) {
    static const char* const kFirst[] = {"Anna", "Ben", "Clara", "David", "Elif", "Felix", "Greta", "Hugo",
                                         "Ines", "Jonas", "Karla", "Luca", "Mara", "Nils", "Olga", "Paul"};
    static const char* const kLast[] = {"Becker", "Schulz", "Hoffmann", "Wagner", "Müller", "Novak", "Rossi",
                                        "Dubois", "Jansen", "Svensson", "Kowalski", "García", "Keller", "Conti"};
    qv::TQV_Event* event = form.EventData();
    form.FLoading = true; // one rebuild at the end, not one per guest
    std::vector<qv::TQV_GuestGroup*> groups;
    for (int g = 0; g < 300; ++g) {
        qv::TQV_GuestGroup* group = event->GroupList()->AddGroup(qv::TQV_GuestGroup::CreateEmpty(event));
        group->SetGroupName(QStringLiteral("Party %1").arg(g + 1));
        groups.push_back(group);
    }
    for (int i = 0; i < 5000; ++i) {
        // 4,500 guests in groups (15 each), 500 on their own.
        qv::TQV_Guest* guest = event->AddNewGuestInGroup(i < 4500 ? groups[size_t(i / 15)] : nullptr);
        guest->FGuestData->SetField(QStringLiteral("FIRSTNAME"), QString::fromLatin1(kFirst[i % 16]));
        guest->FGuestData->SetField(QStringLiteral("SURNAME"),
                                    QString::fromUtf8(kLast[(i / 16) % 14]) + QString::number(i % 97));
        guest->FGuestData->SetField(QStringLiteral("CITY"), i % 3 ? QStringLiteral("Berlin") : QStringLiteral("Wien"));
        guest->UpdateGuestName();
        if (i % 4 == 0) guest->SetGuestState(qv::csConfirmed);
    }
    form.FLoading = false;
}

void BM_GuestTreeBuild(benchmark::State& state) {
    qv::TGuestTreeviewFrame* tree = gForm->GuestTreeForm()->GuestTreeviewFrame();
    for (auto _ : state) {
        tree->Rebuild();
        benchmark::DoNotOptimize(tree->Model()->NodeCount());
    }
    state.counters["nodes"] = tree->Model()->NodeCount();
}
BENCHMARK(BM_GuestTreeBuild)->Unit(benchmark::kMillisecond);

void BM_GuestTreeFilter(benchmark::State& state) {
    qv::TGuestTreeviewFrame* tree = gForm->GuestTreeForm()->GuestTreeviewFrame();
    qv::TQV_Filter* confirmed = gForm->FilterSet()->GetFilter(QStringLiteral("PERSONFILTER_CONFIRMED"));
    for (auto _ : state) {
        tree->ApplyFilter(confirmed);
        tree->ApplyFilter(nullptr);
    }
}
BENCHMARK(BM_GuestTreeFilter)->Unit(benchmark::kMillisecond);

void BM_GuestTreeBuildAndFilter(benchmark::State& state) {
    qv::TGuestTreeviewFrame* tree = gForm->GuestTreeForm()->GuestTreeviewFrame();
    qv::TQV_Filter* confirmed = gForm->FilterSet()->GetFilter(QStringLiteral("PERSONFILTER_CONFIRMED"));
    for (auto _ : state) {
        tree->Rebuild();
        tree->ApplyFilter(confirmed);
        state.PauseTiming();
        tree->ApplyFilter(nullptr);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GuestTreeBuildAndFilter)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qv::bench::UseProgramDir();
    QTemporaryDir user;
    qputenv("QUORVEL_USER_DIR", QFile::encodeName(user.path()));
    QApplication app(argc, argv);
    auto form = std::make_unique<qv::TQVMainForm>();
    form->resize(1400, 900);
    form->show();
    gForm = form.get();
    FillEvent(*form);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
