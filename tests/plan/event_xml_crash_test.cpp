// Saving an event file survives the process being killed at any moment: the file afterwards is
// always whole, holding the content of before or after a save, never a mixture or a part.

#include "eventdata/event_xml_file.h"
#include "plan/table_factory.h"
#include "plan_fakes.h"
#include "common/large_event.h"
#include "common/test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <random>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace qv;
using namespace qv::test;

namespace {

QString CrashGeneration(int n) {
    return QStringLiteral("generation %1").arg(n);
}

TEST(EventFileCrash, SaveKilledAtRandomMomentsLeavesTheOldOrTheNewFile) {
    CreateTableFactory();
    FakeShell shell;
    LargeEventScope scope(LargeEventShape{150, 10, 10, 400, 1, 15, 10, 120});
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = QDir(dir.path()).filePath(QStringLiteral("event.qve"));
    const QString name = QStringLiteral("EVT_TITLE");
    scope.Event.SetField(name, CrashGeneration(0));
    QString err;
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(SaveEventXMLFile(scope.Event, path, err)) << err.toStdString();
    const qint64 saveMs = std::max<qint64>(timer.elapsed(), 1);

    std::mt19937 random(20261212);
    int nextGeneration = 1;
    int changed = 0;
    for (int kill = 0; kill < 50; ++kill) {
        // The child saves generation after generation until it is killed.
        const int first = nextGeneration;
        nextGeneration += 100000;
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int g = first;; ++g) {
                scope.Event.SetField(name, CrashGeneration(g));
                QString childErr;
                SaveEventXMLFile(scope.Event, path, childErr);
            }
        }
        const QByteArray before = ReadAll(path);
        usleep(useconds_t(std::uniform_int_distribution<qint64>(0, saveMs * 3 / 2)(random) * 1000));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);

        std::unique_ptr<TQV_Event> loaded = LoadEventXMLFile(path, err);
        ASSERT_TRUE(loaded) << "after kill " << kill << ": " << err.toStdString();
        const QString generation = loaded->GetField(name);
        bool ok = false;
        const int n = generation.mid(11).toInt(&ok);
        ASSERT_TRUE(generation.startsWith("generation ") && ok && n < nextGeneration)
            << generation.toStdString();
        // Whole: byte for byte the document of that generation.
        scope.Event.SetField(name, generation);
        const QByteArray now = ReadAll(path);
        ASSERT_EQ(now, EventToXML(scope.Event)) << "after kill " << kill;
        if (now != before) ++changed;
    }
    RecordProperty("kills_after_which_the_file_had_changed", changed);
}

} // namespace
