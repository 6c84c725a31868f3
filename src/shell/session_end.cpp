#include "shell/session_end.h"

#include "foundation/localization.h"
#include "foundation/logger.h"
#include "shell/event_locks.h"

#include <QApplication>
#include <QEvent>
#include <QSessionManager>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <mutex>
#include <thread>
#include <utility>

#include <sys/socket.h>
#include <unistd.h>

namespace qv {

// ---- Unattended prompts --------------------------------------------------------------------

TQVUnattendedPrompts::TQVUnattendedPrompts() : FPrevious(InstalledPromptService()) {
    SetPromptService(this);
}

TQVUnattendedPrompts::~TQVUnattendedPrompts() {
    SetPromptService(FPrevious);
}

int TQVUnattendedPrompts::MessageDialog(const TQVPromptRequest& request) {
    TQVLogger::Log(QStringLiteral("UNATTENDED_MESSAGE"), {request.text});
    return MsgFinalResult(request.buttons, MsgButtonResult(MsgCancelButton(request.buttons)), false);
}

bool TQVUnattendedPrompts::PromptValues(const QString&, QStringList&, QAction*) {
    return false;
}

bool TQVUnattendedPrompts::AnswerForNobody() {
    return dynamic_cast<TQVUnattendedPrompts*>(InstalledPromptService()) != nullptr;
}

// ---- The signals that end the program --------------------------------------------------------

namespace {

struct TEndSignal {
    int Number;
    const char* Name;
};
constexpr TEndSignal kEndSignals[] = {{SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGINT, "SIGINT"}};
constexpr int kEndSignalCount = int(std::size(kEndSignals));

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free &&
                  std::atomic<long long>::is_always_lock_free,
              "the signal handler may touch only lock-free atomics");
// Where the handler writes the number of a signal; -1 while nobody listens.
std::atomic<int> gSignalWriteEnd{-1};
// The end from outside has begun: a second signal, of any kind, is part of the same end (a
// session's scope gets SIGHUP right after SIGTERM, a planner presses Ctrl+C twice). It changes
// nothing: the end keeps what is held and is over within its bound however often it is asked.
std::atomic<bool> gSignalPending{false};
// The first signal, and when it came (the monotonic clock, in ns): the backstop counts from it.
std::atomic<int> gFirstSignal{0};
std::atomic<long long> gFirstSignalAt{0};
struct sigaction gEarlierActions[kEndSignalCount];
bool gTaken[kEndSignalCount] = {};

// Only what may run in a signal handler: the number goes through the socket to the window's
// thread, which does the rest.
extern "C" void EndSignalHandler(int number) {
    const int savedErrno = errno;
    if (!gSignalPending.exchange(true)) {
        timespec now {};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        gFirstSignalAt = static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
        gFirstSignal = number;
        if (const int end = gSignalWriteEnd.load(); end >= 0) {
            const char byte = char(number);
            [[maybe_unused]] const ssize_t written = ::write(end, &byte, 1);
        }
    }
    errno = savedErrno;
}

int gSocketPair[2] = {-1, -1};

// The object that sees to the process's end by exit(); none once the window went as the
// program ends.
TQVSessionEnd* gLive = nullptr;

void ReleaseAtProgramExit() {
    if (TQVSessionEnd* live = std::exchange(gLive, nullptr)) live->EndingByExit(false);
}

// The platform says that the connection to the display broke the moment before it ends the
// process with exit(): what is held is kept now, while the program is still whole.
QtMessageHandler gEarlierMessageHandler = nullptr;
void WatchForLostDisplay(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && message.startsWith(QLatin1String("The X11 connection broke")))
        if (TQVSessionEnd* live = std::exchange(gLive, nullptr)) live->EndingByExit(true);
    if (gEarlierMessageHandler) gEarlierMessageHandler(type, context, message);
}

} // namespace

// ---- The backstop of the end from outside ----------------------------------------------------

// Ends the process at its deadline when the end from outside has not ended it by then (a wait
// that does not return), but never before what is held was kept: then the lock of the event
// file goes and the process ends at once, with the status of a process the signal ended. It
// runs on a thread of its own, as the window's thread is the one that may be stuck.
class TQVSessionEnd::TBackstop {
public:
    TBackstop(std::chrono::steady_clock::time_point signalled, std::chrono::milliseconds bound, int signal)
        : FSignalled(signalled), FDeadline(signalled + bound), FSignal(signal), FThread([this] { Run(); }) {}
    ~TBackstop() {
        {
            const std::lock_guard lock(FLock);
            FStandDown = true;
        }
        FWake.notify_all();
        FThread.join();
    }
    TBackstop(const TBackstop&) = delete;
    TBackstop& operator=(const TBackstop&) = delete;

    void HeldKept(const QString& eventfile) {
        // Said in the planner's language, worded here on the window's thread.
        QString said = FormatText(LocalizeText(QStringLiteral("LOG_MESSAGES"), QStringLiteral("SESSION_END_BACKSTOP"),
                                               QStringLiteral("SESSION_END_BACKSTOP")),
                                  {int(std::chrono::duration_cast<std::chrono::seconds>(FDeadline - FSignalled).count())});
        {
            const std::lock_guard lock(FLock);
            FKept = true;
            FEventFile = eventfile;
            FSaid = std::move(said);
        }
        FWake.notify_all();
    }

private:
    void Run() {
        std::unique_lock lock(FLock);
        if (FWake.wait_until(lock, FDeadline, [this] { return FStandDown; })) return;
        FWake.wait(lock, [this] { return FKept || FStandDown; });
        if (FStandDown) return;
        const QString eventfile = FEventFile;
        const QString said = FSaid;
        lock.unlock();
        RemoveLockFile(eventfile);
        TQVLogger::Log(said);
        ::_exit(128 + FSignal);
    }

    const std::chrono::steady_clock::time_point FSignalled;
    const std::chrono::steady_clock::time_point FDeadline;
    const int FSignal;
    std::mutex FLock;
    std::condition_variable FWake;
    bool FKept = false;
    bool FStandDown = false;
    QString FEventFile;
    QString FSaid;
    // Last: it starts once the members above stand.
    std::thread FThread;
};

TQVSessionEnd::TQVSessionEnd(TQVSessionEndHooks hooks, QObject* parent) : QObject(parent), FHooks(std::move(hooks)) {
    setObjectName(QStringLiteral("SessionEnd"));
    static const bool atExit = std::atexit(ReleaseAtProgramExit) == 0;
    if (atExit && !gLive) {
        gLive = this;
        gEarlierMessageHandler = qInstallMessageHandler(WatchForLostDisplay);
    }
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::commitDataRequest, this, &TQVSessionEnd::CommitDataRequest, Qt::DirectConnection);
        connect(app, &QGuiApplication::saveStateRequest, this, &TQVSessionEnd::SaveStateRequest, Qt::DirectConnection);
    }
    if (gSignalWriteEnd.load() >= 0 ||
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, gSocketPair) != 0)
        return;
    FSignalNotifier = new QSocketNotifier(gSocketPair[0], QSocketNotifier::Read, this);
    connect(FSignalNotifier, &QSocketNotifier::activated, this, &TQVSessionEnd::SignalArrived);
    gSignalWriteEnd = gSocketPair[1];
    struct sigaction action {};
    action.sa_handler = EndSignalHandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < kEndSignalCount; ++i) {
        // A signal ignored from the start stays ignored ("nohup quorvel", a job started in the
        // background by a shell without job control).
        struct sigaction earlier {};
        if (::sigaction(kEndSignals[i].Number, nullptr, &earlier) != 0 || earlier.sa_handler == SIG_IGN) continue;
        gTaken[i] = ::sigaction(kEndSignals[i].Number, &action, &gEarlierActions[i]) == 0;
    }
}

TQVSessionEnd::~TQVSessionEnd() {
    FBackstop.reset();
    if (gLive == this) {
        gLive = nullptr;
        qInstallMessageHandler(gEarlierMessageHandler);
    }
    SetAnswer(TAnswer::None);
    if (!FSignalNotifier) return;
    for (int i = 0; i < kEndSignalCount; ++i)
        if (std::exchange(gTaken[i], false)) ::sigaction(kEndSignals[i].Number, &gEarlierActions[i], nullptr);
    gSignalWriteEnd = -1;
    delete FSignalNotifier;
    for (int& end : gSocketPair) {
        ::close(end);
        end = -1;
    }
    gSignalPending = false;
    gFirstSignal = 0;
}

void TQVSessionEnd::SignalArrived() {
    char numbers[16];
    const ssize_t count = ::read(gSocketPair[0], numbers, sizeof numbers);
    if (count <= 0) return;
    const char* name = "?";
    for (const TEndSignal& s : kEndSignals)
        if (s.Number == numbers[count - 1]) name = s.Name;
    TQVLogger::Log(QStringLiteral("SESSION_END_SIGNAL"), {QString::fromLatin1(name)});
    // The end is one from here until the process is gone: a signal that follows is part of it
    // (gSignalPending stays). Its backstop counts from the first signal. The handler's clock
    // is the steady clock's (CLOCK_MONOTONIC).
    if (!FBackstop) {
        const auto signalled = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(gFirstSignalAt.load()));
        FBackstop = std::make_unique<TBackstop>(signalled, std::chrono::milliseconds(FHooks.BackstopMs), gFirstSignal.load());
    }
    FHooks.EndUnasked();
}

void TQVSessionEnd::HeldKept(const QString& eventfile) {
    if (FBackstop) FBackstop->HeldKept(eventfile);
}

void TQVSessionEnd::EndingByExit(bool lostDisplay) {
    const auto& hook = lostDisplay ? FHooks.KeepAtExit : FHooks.ReleaseAtExit;
    if (hook) hook();
}

// ---- The session manager's request -----------------------------------------------------------

void TQVSessionEnd::CommitDataRequest(QSessionManager& manager) {
    SetAnswer(TAnswer::None);
    if (manager.allowsInteraction()) {
        // Cancel, a refused text or a failed save cancels the session's end; the interaction
        // ends with it.
        if (!FHooks.AskAsExit()) {
            manager.cancel();
            return;
        }
        manager.release();
        SetAnswer(TAnswer::Asked);
        return;
    }
    FHooks.KeepHeld();
    SetAnswer(TAnswer::Kept);
}

void TQVSessionEnd::SaveStateRequest(QSessionManager&) {
    // A session's end that asks only for the state (a quick logout, a shutdown of the system)
    // gives no commit request: what is held is kept here, and the end that follows asks
    // nothing. After a commit request of the same round nothing more is done.
    if (FAnswer != TAnswer::None) return;
    FHooks.KeepHeld();
    SetAnswer(TAnswer::Kept);
}

void TQVSessionEnd::SetAnswer(TAnswer answer) {
    if (FAnswer == TAnswer::None && answer != TAnswer::None) QCoreApplication::instance()->installEventFilter(this);
    if (FAnswer != TAnswer::None && answer == TAnswer::None) QCoreApplication::instance()->removeEventFilter(this);
    FAnswer = answer;
}

bool TQVSessionEnd::eventFilter(QObject*, QEvent* event) {
    // The session's end was cancelled elsewhere and the planner works on: her next way out asks
    // again.
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        SetAnswer(TAnswer::None);
        break;
    default:
        break;
    }
    return false;
}

} // namespace qv
