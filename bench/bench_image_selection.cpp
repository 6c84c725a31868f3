// The role pictures window with 1,000 pictures (faces, colours and picture files beside the
// shipped system pictures), offscreen in the main window: opening it (the list built and laid
// out, the window shown and painted) and switching between icon and list views.

#include <benchmark/benchmark.h>

#include "bench_support.h"

#include "eventdata/role.h"
#include "eventdata/role_image.h"
#include "guestviews/image_selection.h"
#include "shell/main_window.h"

#include <QApplication>
#include <QTemporaryDir>

#include <memory>

namespace {

constexpr int kImages = 1000;

void AddPictures(qv::TRoleConfig& config) {
    static const char* const kShapes[] = {"rect", "circle", "triangle", "pentagon", "hexagon"};
    const qv::TQV_RoleImageList* images = config.RoleImageList();
    for (int i = 0; images->GetCount() < kImages; ++i) {
        if (i % 2)
            config.AddRoleImage(QUuid(), QStringLiteral("Face %1").arg(i), QString(),
                                QStringLiteral("FACE_%1_%2%3%4%5").arg(i % 4 ? "M" : "F").arg(i % 6).arg(i % 7).arg(i % 5).arg(i % 4),
                                qv::ritConstruct);
        else
            config.AddRoleImage(QUuid(), QStringLiteral("Colour %1").arg(i), QString::fromLatin1(kShapes[i % 5]),
                                QStringLiteral("#%1").arg((i * 2654435761u) & 0xFFFFFF, 6, 16, QLatin1Char('0')),
                                qv::ritColor);
    }
}

void BM_ImageSelectionOpen(benchmark::State& state) {
    for (auto _ : state) {
        qv::ShowImageSelection();
        QApplication::processEvents();
        qv::TFormImageSelection* form = qv::TFormImageSelection::Instance(false);
        form->repaint();
        state.PauseTiming();
        state.counters["pictures"] = double(form->Frame()->ImageSelListView()->count());
        // Every opening is the first one: the window is made, filled, laid out and painted.
        delete form;
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ImageSelectionOpen)->Unit(benchmark::kMillisecond);

void BM_ImageSelectionViewStyle(benchmark::State& state) {
    qv::ShowImageSelection();
    qv::TFrameImageSelection* frame = qv::TFormImageSelection::Instance(false)->Frame();
    bool icons = false;
    for (auto _ : state) {
        frame->SetViewStyle(icons ? qv::TFrameImageSelection::vsIcons : qv::TFrameImageSelection::vsList);
        frame->repaint();
        icons = !icons;
    }
}
BENCHMARK(BM_ImageSelectionViewStyle)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qv::bench::UseProgramDir();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir user;
    qputenv("QUORVEL_USER_DIR", QFile::encodeName(user.path()));
    QApplication app(argc, argv);
    auto form = std::make_unique<qv::TQVMainForm>();
    form->resize(1400, 900);
    form->show();
    qv::TRoleConfig* config = qv::CurrentRoleConfig();
    if (!config) return 2;
    AddPictures(*config);
    QApplication::processEvents();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
