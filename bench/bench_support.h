#pragma once

// What the benchmark programs share: they find the shipped data (config/, images/) as the
// tests do, from whatever folder they are started in, and stop with a message when it is
// missing instead of measuring rooms without pictures.

#include "foundation/graphics_resources.h"
#include "foundation/logger.h"
#include "foundation/shell_services.h"
#include "plan/table_factory.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QString>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace qv::bench {

// The program folder: QUORVEL_PROGRAM_DIR when set, else the source tree the build was
// configured from (which ships config/ and images/). Sets QUORVEL_PROGRAM_DIR to it, so the
// program's own lookups find it too. Exits with status 2 when config/ or images/ is not there.
inline QString UseProgramDir() {
    if (qEnvironmentVariableIsEmpty("QUORVEL_PROGRAM_DIR"))
        qputenv("QUORVEL_PROGRAM_DIR", QByteArray(QV_SOURCE_ROOT));
    const QString dir = qEnvironmentVariable("QUORVEL_PROGRAM_DIR");
    for (const char* sub : {"config", "images"}) {
        if (!QDir(dir).exists(QLatin1String(sub))) {
            std::fprintf(stderr, "benchmark data missing: no folder %s in %s\n", sub,
                         QFile::encodeName(dir).constData());
            std::exit(2);
        }
    }
    return dir;
}

// Runs the benchmarks of the program in an offscreen application with the diagnostic log
// discarded (the benchmarks measure the work, not the console).
inline int RunQuietBenchmarks(int argc, char** argv) {
    class TQuietLog : public IQVLogSink {
    public:
        void AddLine(const QString&) override {}
    };
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    TQuietLog quiet;
    TQVLogger::SetLogSink(&quiet);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    TQVLogger::SetLogSink(nullptr);
    return 0;
}

// A file of the program folder that a benchmark cannot do without; exits with status 2 when
// it is missing.
inline QString RequiredProgramFile(const QString& relative) {
    const QString path = QDir(UseProgramDir()).filePath(relative);
    if (!QFile::exists(path)) {
        std::fprintf(stderr, "benchmark data missing: %s\n", QFile::encodeName(path).constData());
        std::exit(2);
    }
    return path;
}

// A benchmark program of plan objects: an offscreen application (App: QGuiApplication, or
// QApplication for widgets) on the program folder with the drawing resources and the
// plan-object unit, freed again at the end.
template <class App>
class TPlanBenchAppOf {
public:
    TPlanBenchAppOf(int& argc, char** argv) : FApp((PrepareOffscreen(), argc), argv) {
        InitGraphicsResources();
        InitPlanObjectUnit();
    }
    ~TPlanBenchAppOf() { FreePlanObjectUnit(); }
    TPlanBenchAppOf(const TPlanBenchAppOf&) = delete;
    TPlanBenchAppOf& operator=(const TPlanBenchAppOf&) = delete;

    // Runs the benchmarks the command line selects.
    static void Run(int& argc, char** argv) {
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }

private:
    static void PrepareOffscreen() {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        UseProgramDir();
    }
    App FApp;
};

using TPlanBenchApp = TPlanBenchAppOf<QGuiApplication>;

} // namespace qv::bench
