// The window against a slow server: every answer of the loopback server is delayed 2 s, and a
// 5-ms timer on the window's thread records the longest gap between its ticks (the longest
// time the window could not paint or react) while the main window signs in, polls the open
// server event for a minute (another session changes a guest now and then, so that polls also
// fetch and apply lists) and sends one batch of changes. A small timed program: the figures go
// to standard output; "--seconds N" shortens the polling.

#include "common/odata_test_server.h"
#include "eventdata/event.h"
#include "eventdata/guest_list.h"
#include "foundation/ini_file.h"
#include "foundation/qv_timer.h"
#include "plan/guest.h"
#include "server/guid_text.h"
#include "server/rest_module.h"
#include "shell/main_window.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QThread>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace qv;

namespace {

constexpr int kDelayMs = 2000;

// The longest gap between the ticks of a 5-ms timer while it runs.
class TLoopGapMeter {
public:
    TLoopGapMeter() {
        FTimer.setInterval(5);
        QObject::connect(&FTimer, &QTimer::timeout, [this] { FLongest = std::max(FLongest, FSince.restart()); });
    }
    void Start() {
        FLongest = 0;
        FSince.start();
        FTimer.start();
    }
    qint64 Stop() {
        FTimer.stop();
        return std::max(FLongest, FSince.elapsed());
    }

private:
    QTimer FTimer;
    QElapsedTimer FSince;
    qint64 FLongest = 0;
};

// Runs the event loop until `done` or the time-out.
template <class F>
bool Wait(F done, int timeoutms) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

QJsonObject Stamped(QJsonObject row) {
    row.insert(QStringLiteral("Ts_create"), QStringLiteral("/Date(1000)/"));
    row.insert(QStringLiteral("Ts_modif"), QStringLiteral("/Date(2000)/"));
    return row;
}

} // namespace

int main(int argc, char** argv) {
    int seconds = 60;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::max(3, std::atoi(argv[i + 1]));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // A program folder with the shipped settings that name the loopback server.
    QTemporaryDir program;
    QTemporaryDir user;
    const QString source = QStringLiteral(QV_SOURCE_ROOT);
    QDir().mkpath(program.filePath(QStringLiteral("config")));
    for (const QString& name : QDir(source + QStringLiteral("/config")).entryList({"*.ini", "*.xml"}))
        QFile::copy(source + QStringLiteral("/config/") + name, program.filePath(QStringLiteral("config/") + name));
    qputenv("QUORVEL_PROGRAM_DIR", QFile::encodeName(program.path()));
    qputenv("QUORVEL_USER_DIR", QFile::encodeName(user.path()));
    QApplication app(argc, argv);

    test::TODataTestServer server(source);
    if (!server.Running()) {
        std::fprintf(stderr, "the loopback server did not start\n");
        return 2;
    }
    {
        TUTF8IniFile ini(program.filePath(QStringLiteral("config/qvconfig.ini")));
        ini.WriteString(QStringLiteral("DBSupport"), QStringLiteral("DB_SERVICE_URL"), server.URL());
        ini.UpdateFile();
    }
    const QString eventid = GUIDToText36(QUuid::createUuid());
    server.Seed(QStringLiteral("Events"), {Stamped({{QStringLiteral("Event_ID"), eventid},
                                                   {QStringLiteral("EVENTNAME"), QStringLiteral("Gala")}})});
    QJsonArray guests;
    QStringList persons;
    for (int i = 0; i < 50; ++i) {
        persons << GUIDToText36(QUuid::createUuid());
        guests.append(Stamped({{QStringLiteral("FK_event_ID"), eventid},
                               {QStringLiteral("Person_ID"), persons.back()},
                               {QStringLiteral("FIRSTNAME"), QStringLiteral("Guest%1").arg(i)},
                               {QStringLiteral("SURNAME"), QStringLiteral("Meier")}}));
    }
    server.Seed(QStringLiteral("Guests"), guests);

    TQVMainForm form;
    form.resize(1000, 700);
    form.show();
    TQVRESTModule* module = form.ServerHost()->RESTModule();
    if (!module || !module->ERESTOnline() || !form.ServerCommands()->OpenServerEvent(TextToGUIDOrNew(eventid, false), false)) {
        std::fprintf(stderr, "the server event could not be opened (%s)\n",
                     !module ? "no server module" : module->ERESTOnline() ? "load failed" : "offline");
        return 2;
    }
    server.SetFaults({{QStringLiteral("delay_ms"), kDelayMs}});
    TLoopGapMeter meter;
    std::printf("Every server answer delayed %d ms; longest gap between 5-ms ticks of the window's event loop:\n",
                kDelayMs);

    // A sign-in: the probe, the metadata and the user list.
    module->SetERESTOnline(false);
    QElapsedTimer clock;
    clock.start();
    meter.Start();
    module->GoOnline(server.URL());
    const qint64 signin = meter.Stop();
    std::printf("  sign-in (%lld ms, %s): %lld ms\n", static_cast<long long>(clock.elapsed()),
                module->ERESTOnline() ? "online" : "OFFLINE", static_cast<long long>(signin));
    // Going offline stopped the poll; the program starts it again with the event.
    TQVTimer* poll = module->PollTimer();
    poll->SetInterval(3000);
    poll->SetOnTimer([&form](TQVTimer*) { form.ServerHost()->PollTick(); });
    poll->On();

    // Polling; another session renames a guest every 10 s.
    const auto otherUserEdit = [&server, &eventid, &persons](int n) {
        TQVHttpRequest put;
        put.method = "PUT";
        put.url = server.URL() + QStringLiteral("Guests(FK_event_ID=guid'%1',Person_ID=guid'%2')").arg(eventid, persons.at(n % persons.size()));
        put.headers = {{"QV_SESSIONID", "other"}, {"REMOTE_USER", "BEA"}, {"Content-Type", "application/json"}};
        put.body = QStringLiteral(R"({"FIRSTNAME":"Renamed%1"})").arg(n).toUtf8();
        put.timeoutMs = 30000;
        TQVHttpClient().Execute(put);
    };
    QTimer others;
    int edits = 0;
    // The other session's request waits for the delayed answer on its own thread.
    QObject::connect(&others, &QTimer::timeout, [&] {
        const int n = edits++;
        QThread* t = QThread::create([otherUserEdit, n] { otherUserEdit(n); });
        QObject::connect(t, &QThread::finished, t, &QObject::deleteLater);
        t->start();
    });
    others.start(10000);
    const qsizetype before = server.RequestLog().size();
    clock.restart();
    meter.Start();
    Wait([] { return false; }, seconds * 1000);
    const qint64 polling = meter.Stop();
    others.stop();
    int polls = 0;
    const QJsonArray log = server.RequestLog();
    for (qsizetype i = before; i < log.size(); ++i)
        polls += log.at(i)[QStringLiteral("path")].toString().startsWith(QStringLiteral("/Modiftrackers")) ? 1 : 0;
    const QString firstname = form.Hub()->EventData()->GuestList()->GetGuest(0)->GetFieldValue(QStringLiteral("FIRSTNAME"));
    std::printf("  %d s of polling (%d polls, %d edits of another session, guest 1 now %s): %lld ms\n", seconds, polls,
                edits, qPrintable(firstname), static_cast<long long>(polling));
    poll->Off();
    Wait([module] { return !module->FetchBusy(); }, 30000);

    // One batch of changes.
    TQV_Guest* guest = form.Hub()->EventData()->GuestList()->GetGuest(1);
    guest->GetEDataset()->SetField(QStringLiteral("NOTES"), QStringLiteral("vegetarian"));
    guest->SetModified(true);
    QList<bool> persisted;
    QObject::connect(module, &TQVRESTModule::PersistRunFinished, [&persisted](bool ok) { persisted.append(ok); });
    clock.restart();
    meter.Start();
    module->MarkModified(guest);
    Wait([&persisted] { return !persisted.isEmpty(); }, 60000);
    const qint64 batch = meter.Stop();
    std::printf("  one batch (%lld ms, %s): %lld ms\n", static_cast<long long>(clock.elapsed()),
                !persisted.isEmpty() && persisted.constFirst() ? "stored" : "NOT STORED",
                static_cast<long long>(batch));
    std::printf("Longest stall overall: %lld ms (goal: at most 100 ms)\n",
                static_cast<long long>(std::max({signin, polling, batch})));
    server.SetFaults({});
    return 0;
}
