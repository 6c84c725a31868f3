// Start-up: the main window created and shown offscreen with the shipped configuration (the
// program folder is the source tree, the user folder an empty temporary one).

#include <benchmark/benchmark.h>

#include "shell/main_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

namespace {

void BM_MainWindowCreateAndShow(benchmark::State& state) {
    for (auto _ : state) {
        qv::TQVMainForm form;
        form.show();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(form.windowTitle());
    }
}
BENCHMARK(BM_MainWindowCreateAndShow)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QElapsedTimer sinceStart;
    sinceStart.start();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The source tree (this file's folder's parent) holds the shipped config/ and images/.
    qputenv("QUORVEL_PROGRAM_DIR",
            QFile::encodeName(QFileInfo(QStringLiteral(__FILE__)).absolutePath() + "/.."));
    QTemporaryDir user;
    qputenv("QUORVEL_USER_DIR", QFile::encodeName(user.path()));
    QApplication app(argc, argv);
    {
        // The first start of the process, as a planner sees it: application object, main
        // window created, shown and painted once.
        qv::TQVMainForm form;
        form.show();
        QCoreApplication::processEvents();
        std::printf("First start (main() to main window shown): %lld ms\n",
                    static_cast<long long>(sinceStart.elapsed()));
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
