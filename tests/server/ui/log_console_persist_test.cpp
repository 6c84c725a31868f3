// The log console after a batch of changes the server refused and its successful retry: one
// line for the failure, one for the recovery, in the user's language.

#include "common/odata_test_server.h"
#include "common/rest_test_host.h"
#include "common/test_support.h"
#include "dialogs/log_console.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "server/guid_text.h"
#include "server/rest_module.h"

#include <QAction>
#include <QFile>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

// Waits for the end of the module's next batch; true when it applied its answer.
bool NextRun(TQVRESTModule& module) {
    // The spy stands before the wait and sees only batches that end from here on, so a call
    // belongs directly after the step that sets the batch off. False means a refused batch, and
    // also that none ended within 20 seconds.
    QSignalSpy spy(&module, &TQVRESTModule::PersistRunFinished);
    return spy.wait(20000) && spy.at(0).at(0).toBool();
}

// Runs once per language with its own server, module and console. Three saved guests are changed,
// the server refuses the batch, and the retry goes through.
TEST(LogConsolePersist, FailedBatchAndItsRetry) {
    qputenv("QUORVEL_PROGRAM_DIR", QFile::encodeName(test::SourceDir()));
    const struct {
        const char* lang;
        const char* failed;
        const char* recovered;
    } languages[] = {
        {"EN", "Not saved on the server (3 objects): change 2 refused with status 404.",
         "The kept changes are now saved on the server (3 objects)"},
        {"DE", "Nicht auf dem Server gespeichert (3 Objekte): Änderung 2 mit Status 404 abgelehnt.",
         "Die aufbewahrten Änderungen sind jetzt auf dem Server gespeichert (3 Objekte)"},
    };
    for (const auto& l : languages) {
        SetLanguage(QLatin1String(l.lang));
        QTemporaryDir dir;
        test::TTestHost host(dir.path());
        test::TODataTestServer server(test::SourceDir());
        ASSERT_TRUE(server.Running());
        TQVRESTModule module(&host);
        module.GoOnline(server.URL());
        ASSERT_TRUE(module.ERESTOnline());
        const QUuid event = QUuid::createUuid();
        test::TTestGuestList list(&module, event);
        for (int i = 0; i < 3; ++i) {
            test::TTestGuest* g = list.Add();
            g->Data().SetField(QStringLiteral("FIRSTNAME"), QStringLiteral("Guest %1").arg(i + 1));
            // Status 201 means created: the guests are on the server before the console becomes
            // the log sink, so the two lines counted below come from the changes alone.
            ASSERT_EQ(module.CreateRESTObjectStatus(g), 201);
        }

        TLogConsoleForm console;
        TQVLogger::SetLogSink(&console);
        console.ToggleAction()->trigger();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&console));
        // Part 2 of the batch is to fail with 404, the numbers the expected failure line names.
        server.SetFaults({{QStringLiteral("fail_part"), QJsonArray{2, 404}}});
        for (qsizetype i = 0; i < list.Count(); ++i) {
            list.At(i)->Data().SetField(QStringLiteral("NOTES"), QStringLiteral("Table 7"));
            list.At(i)->SetModified(true);
            module.MarkModified(list.At(i));
        }
        EXPECT_FALSE(NextRun(module));
        // Lifted before the event loop runs again in the next wait, so the retry meets a server
        // without the fault.
        server.SetFaults({});
        // The retry after the wait.
        EXPECT_TRUE(NextRun(module));
        // The console dies at the end of this round, so the logger has to let go of it first.
        TQVLogger::SetLogSink(nullptr);

        const QStringList lines = console.Lines();
        ASSERT_EQ(lines.size(), 2) << lines.join(u'\n').toStdString();
        // Only the start is compared, as the line may go on after it; the recovery line has to
        // match whole.
        EXPECT_TRUE(lines.at(0).startsWith(QString::fromUtf8(l.failed))) << lines.at(0).toStdString();
        EXPECT_EQ(lines.at(1), QString::fromUtf8(l.recovered));
        EXPECT_FALSE(list.At(1)->IsModified());
        console.resize(760, 160);
        EXPECT_TRUE(console.grab().save(test::ArtifactDir() + QStringLiteral("/log_console_batch_retry_%1.png").arg(QLatin1String(l.lang))));
    }
    SetLanguage(QStringLiteral("EN"));
}

} // namespace
} // namespace qv
