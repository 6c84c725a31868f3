// Test main of every test executable: a headless Qt application, then GoogleTest.
#include <gtest/gtest.h>

#include "common/dangling_rows.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>

#ifdef QV_TEST_WIDGETS
#include "common/test_support.h"
#include "shell/qv_application.h"
// The program's own application object, with its last line of defence.
using QvTestApp = qv::TQVApplication;
#else
#include <QGuiApplication>
using QvTestApp = QGuiApplication;
#endif

// Sanitizer settings of every test run: leaks are reported, undefined behaviour stops the test.
// Freed memory is overwritten, so that a freed object read through code that is not
// instrumented (the Qt libraries) fails at once instead of yielding its stale contents. Freed
// memory stays unusable for the last 64 MB of frees (a quarter of the default): ample for what a
// test frees between two uses, and the window tests run a tenth faster with less memory to touch.
// The run-time does not follow the thread-local blocks of libraries loaded later
// (intercept_tls_get_addr=0): with Debian's current C library it took a bogus block of the JPEG
// library, which Qt's image plug-in loads, and the leak check at exit crashed on it.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=1:max_free_fill_size=4096:quarantine_size_mb=64:intercept_tls_get_addr=0";
}
extern "C" const char* __ubsan_default_options() {
    return "print_stacktrace=1:halt_on_error=1";
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Where the tests find the source tree (shipped config files) and their fixtures.
    if (qEnvironmentVariableIsEmpty("QV_SOURCE_DIR")) qputenv("QV_SOURCE_DIR", QV_SOURCE_ROOT);
    if (qEnvironmentVariableIsEmpty("QV_TEST_DATA"))
        qputenv("QV_TEST_DATA", QV_SOURCE_ROOT "/tests/data");
    // A private runtime folder keeps Qt quiet and keeps tests away from the user's own.
    QTemporaryDir runtimeDir;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtimeDir.isValid()) {
        QFile::setPermissions(runtimeDir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                     QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir.path()));
    }
    QvTestApp app(argc, argv);
#ifdef QV_TEST_WIDGETS
    // An exception that reaches the top of the event loop is a fault of the test it happens in.
    QObject::connect(&app, &qv::TQVApplication::UnhandledFailure, &qv::test::ReportUnhandledFailure);
#endif
    qv::test::DanglingRowsReport() = [](const QStringList& rows) {
        ADD_FAILURE() << "The server's store holds rows that point at rows it lacks:\n"
                      << rows.join(QLatin1Char('\n')).toStdString();
    };
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
