// The server module's exchanges off the window's thread: a flow's wait with the event loop
// turning and its waiting window, the fetches of the poll and of a load on a worker, and the
// second sign-in when the server refuses the credentials later.

#include "server/rest_module.h"

#include "eventdata/event_xml_file.h"
#include "foundation/ini_file.h"
#include "foundation/future_handback.h"
#include "foundation/logger.h"
#include "foundation/prompts.h"
#include "foundation/qv_timer.h"
#include "server/secret_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QJsonDocument>
#include <QThread>
#include <QTimer>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <utility>

namespace qv {

namespace {

TQVFetchedAnswer FetchOne(const TQVHttpClient& client, const TQVHttpRequest& request, const QString& resource) {
    TQVFetchedAnswer fetched;
    fetched.resource = resource;
    const TQVHttpResponse answer = client.Execute(request);
    fetched.status = answer.status;
    fetched.error = answer.error;
    if (answer.status != 200) {
        fetched.bodyhead = answer.body.left(2000);
        return fetched;
    }
    // Read, a JSON text takes about ten times its bytes (a 250 MB answer 2.3 GB): an answer that
    // would take more than an event may is refused unread. Its depth is bounded by the reader.
    if (answer.body.size() > EventMemoryBudget() / JsonMemoryPerAnswerByte) {
        constexpr qint64 MiB = 1024 * 1024;
        fetched.error = QStringLiteral("the answer holds %1 MB: reading it would take about %2 MB of memory, "
                                       "more than the %3 MB it may take on this computer")
                            .arg(answer.body.size() / MiB)
                            .arg(answer.body.size() / MiB * JsonMemoryPerAnswerByte)
                            .arg(EventMemoryBudget() / MiB);
        return fetched;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(answer.body, &error);
    if (doc.isObject()) {
        fetched.json = doc.object();
    } else {
        fetched.error = QStringLiteral("the answer is no JSON object (%1)").arg(error.errorString());
        fetched.contenttype = answer.Header("Content-Type");
    }
    return fetched;
}

} // namespace

TQVFetchedAnswer TQVRESTModule::FetchJSON(const QString& resource, int timeoutms) {
    TQVHttpRequest request = PrepareRequest("GET", resource, {}, "application/json", timeoutms, true, {});
    TQVFetchedAnswer cancelled;
    cancelled.resource = resource;
    cancelled.error = TQVHttpResponse::kCancelled;
    if (!OnWindowThread()) return FetchOne(FClient, request, resource);
    // The closing program waits for each answer only the short bound.
    if (FHost && FHost->IsExiting()) request.timeoutMs = std::min(request.timeoutMs, TQVServerTimeouts::kPollMs);
    if (FEndPassed) return cancelled;
    if (WindowsGoing()) return FetchOne(FClient, request, resource);
    if (FFlowDepth > 0 && FFlowCancelled) return cancelled;
    const THttpCancelFlag cancel = NewCancelFlag();
    request.cancel = cancel;
    auto fetched = std::make_shared<TQVFetchedAnswer>();
    const QFuture<void> run = QtConcurrent::run(
        &FExchangePool, [client = FClient, request, resource, fetched] { *fetched = FetchOne(client, request, resource); });
    if (!AwaitWorker(run, cancel)) return cancelled;
    return *fetched;
}

TQVRESTModule::TWaitFlow::TWaitFlow(TQVRESTModule* module, bool own) : FModule(module), FOwn(own) {
    if (FOwn) FOuterCancelled = std::exchange(FModule->FFlowCancelled, false);
    if (FModule->FFlowDepth++ == 0) FModule->FFlowCancelled = false;
}

TQVRESTModule::TWaitFlow::~TWaitFlow() {
    if (--FModule->FFlowDepth == 0) FModule->FFlowCancelled = false;
    if (FOwn) FModule->FFlowCancelled = FOuterCancelled;
}

void TQVRESTModule::EndWaitsWithin(int ms) {
    if (FEnding) return;
    FEndDeadline = QDeadlineTimer(ms);
    FEnding = true;
    EndTimer()->start(ms);
}

QTimer* TQVRESTModule::EndTimer() {
    // Made before the end's bound is set, so that a wait under way by then is left with the rest.
    if (FEndTimer) return FEndTimer;
    FEndTimer = new QTimer(this);
    FEndTimer->setSingleShot(true);
    connect(FEndTimer, &QTimer::timeout, this, [this] {
        FEndPassed = true;
        // Exchanges under way end now; their answers are dropped.
        for (const std::weak_ptr<std::atomic<bool>>& w : std::as_const(FCancelFlags))
            if (const THttpCancelFlag flag = w.lock()) flag->store(true);
    });
    return FEndTimer;
}

int TQVRESTModule::BoundedTimeout(int timeoutms) const {
    if (!FEnding.load()) return timeoutms;
    // A bound of 0 is none (curl's reading): the end's is the only one then.
    const qint64 left = std::max<qint64>(1, FEndDeadline.remainingTime());
    return int(timeoutms > 0 ? std::min<qint64>(timeoutms, left) : left);
}

bool TQVRESTModule::WindowsGoing() const {
    return FHost && FHost->IsExiting() && FFlowDepth == 0;
}

bool TQVRESTModule::OnWindowThread() const {
    return QCoreApplication::instance() && QThread::currentThread() == thread() &&
           thread() == QCoreApplication::instance()->thread();
}

THttpCancelFlag TQVRESTModule::NewCancelFlag() {
    THttpCancelFlag flag = std::make_shared<std::atomic<bool>>(false);
    FCancelFlags.removeIf([](const std::weak_ptr<std::atomic<bool>>& w) { return w.expired(); });
    FCancelFlags.append(flag);
    return flag;
}

bool TQVRESTModule::AwaitWorker(const QFuture<void>& run, const THttpCancelFlag& cancel) {
    if (FEndPassed) {
        if (cancel) cancel->store(true);
        return false;
    }
    // The loop is left by what the wait itself watches (kOwnExit); any other exit is the
    // program's quit.
    constexpr int kOwnExit = 1;
    QEventLoop loop;
    const auto leave = [&loop] { loop.exit(kOwnExit); };
    QFutureWatcher<void> watcher;
    connect(&watcher, &QFutureWatcherBase::finished, &loop, leave);
    watcher.setFuture(run);
    bool cancelled = false;
    bool shown = false;
    QTimer grace;
    grace.setSingleShot(true);
    connect(&grace, &QTimer::timeout, &loop, leave);
    grace.start(kWaitWindowDelayMs);
    connect(EndTimer(), &QTimer::timeout, &loop, leave);
    ++FAwaitDepth;
    while (!run.isFinished() && !cancelled) {
        // User input waits until the flow is over (or goes to the waiting window once shown).
        const int left = loop.exec(shown ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
        if (run.isFinished()) break;
        // The program ends unasked and this wait had its time (or the program quits, and its
        // loops return at once): it ends as a Cancel ends it.
        if (FEndPassed || (FEnding && left != kOwnExit)) {
            cancelled = true;
            if (cancel) cancel->store(true);
            if (FFlowDepth > 0) FFlowCancelled = true;
            break;
        }
        if (!shown && !grace.isActive() && !FWaitShown && FHost) {
            shown = true;
            FWaitShown = true;
            FHost->ShowServerWait([&cancelled, leave, cancel, this] {
                cancelled = true;
                if (cancel) cancel->store(true);
                if (FFlowDepth > 0) FFlowCancelled = true;
                leave();
            });
        }
    }
    if (shown) {
        FHost->HideServerWait();
        FWaitShown = false;
    }
    --FAwaitDepth;
    if (FAwaitDepth == 0 && FSavedMarkDue && !FIdleTimer->isActive()) FIdleTimer->start(0);
    if (FAwaitDepth == 0 && FPersistFinishDeferred) {
        FPersistFinishDeferred = false;
        QTimer::singleShot(0, this, &TQVRESTModule::FinishPersistStep);
    } else if (FAwaitDepth == 0 && !FModifiedQueue.isEmpty() && !FPersistModifiedLock.load() &&
               !FRetryTimer->isActive() && FPersistFailures < kPersistMaxAttempts && FRESTOnline) {
        // Changes queued during the wait go now.
        FIdleTimer->start(0);
    }
    return !cancelled;
}

TQVHttpResponse TQVRESTModule::Exchange(TQVHttpRequest request) {
    TQVHttpResponse cancelled;
    cancelled.error = TQVHttpResponse::kCancelled;
    if (!OnWindowThread()) return FClient.Execute(request);
    // The closing program waits for each answer only the short bound. Once its windows are
    // going they take no events any more: the last exchanges run here.
    if (FHost && FHost->IsExiting()) request.timeoutMs = std::min(request.timeoutMs, TQVServerTimeouts::kPollMs);
    if (FEndPassed) return cancelled;
    if (WindowsGoing()) return FClient.Execute(request);
    if (FFlowDepth > 0 && FFlowCancelled) return cancelled;
    const THttpCancelFlag cancel = NewCancelFlag();
    request.cancel = cancel;
    auto answer = std::make_shared<TQVHttpResponse>();
    const QFuture<void> run =
        QtConcurrent::run(&FExchangePool, [client = FClient, request, answer] { *answer = client.Execute(request); });
    // A cancelled exchange is left to its worker, which ends it at once and drops the answer.
    if (!AwaitWorker(run, cancel)) return cancelled;
    return *answer;
}

void TQVRESTModule::KeepFetched(const QList<TQVFetchedAnswer>& answers) {
    bool refused = false;
    for (const TQVFetchedAnswer& a : answers) {
        if (a.status == 200 && a.json.isObject()) {
            FPrefetched.insert(a.resource, a.json);
            FPrefetchedStatus.insert(a.resource, a.status);
            continue;
        }
        if (a.error == TQVHttpResponse::kCancelled) continue;
        refused = refused || a.status == 401;
        // Kept as a missing answer, so that the flow does not ask the server again.
        FPrefetched.insert(a.resource, QJsonValue(QJsonValue::Undefined));
        FPrefetchedStatus.insert(a.resource, a.status);
        Log(QStringLiteral("GET %1: Status: %2 %3")
                .arg(a.resource)
                .arg(a.status)
                .arg(a.error.isEmpty() ? QString::fromUtf8(a.bodyhead) : a.error));
    }
    if (refused && SignInAgain()) {
        // Read again with the new credentials.
        for (const TQVFetchedAnswer& a : answers)
            if (a.status == 401) {
                FPrefetched.remove(a.resource);
                FPrefetchedStatus.remove(a.resource);
            }
    }
}

bool TQVRESTModule::Prefetch(const QStringList& resources, bool sidebyside) {
    if (!FRESTOnline || FEndPassed) return false;
    if (FFlowDepth > 0 && FFlowCancelled) return false;
    const THttpCancelFlag cancel = NewCancelFlag();
    // One fetch per resource; each fills its own answer.
    struct TFetch {
        TQVHttpRequest request;
        TQVFetchedAnswer answer;
    };
    auto fetches = std::make_shared<QList<TFetch>>();
    for (const QString& r : resources) {
        TFetch fetch;
        fetch.request = PrepareRequest("GET", r, {}, "application/json", TQVServerTimeouts::kTransferMs, true, {});
        fetch.request.cancel = cancel;
        fetch.answer.resource = r;
        fetch.answer.error = TQVHttpResponse::kCancelled;
        fetches->append(fetch);
    }
    // The list lives as long as the workers need it, also when the flow is cancelled.
    const auto fetchOne = [client = FClient, fetches, cancel](TFetch& fetch) {
        if (!cancel->load()) fetch.answer = FetchOne(client, fetch.request, fetch.answer.resource);
    };
    const QFuture<void> run =
        sidebyside ? QtConcurrent::map(&FExchangePool, *fetches, fetchOne)
                   : QtConcurrent::run(&FExchangePool, [fetches, fetchOne] {
                         for (TFetch& fetch : *fetches) fetchOne(fetch);
                     });
    if (!OnWindowThread()) {
        QFuture<void>(run).waitForFinished();
    } else if (!AwaitWorker(run, cancel)) {
        return false;
    }
    QList<TQVFetchedAnswer> answers;
    for (const TFetch& fetch : std::as_const(*fetches)) answers.append(fetch.answer);
    KeepFetched(answers);
    return FRESTOnline;
}

bool TQVRESTModule::PrefetchAsync(const QStringList& resources, std::function<void()> done) {
    if (!FRESTOnline || FFetchesOutstanding > 0) return false;
    QList<TQVHttpRequest> requests;
    const THttpCancelFlag cancel = NewCancelFlag();
    for (const QString& r : resources) {
        requests.append(PrepareRequest("GET", r, {}, "application/json", TQVServerTimeouts::kTransferMs, true, {}));
        requests.back().cancel = cancel;
    }
    ++FFetchesOutstanding;
    const QFuture<QList<TQVFetchedAnswer>> run =
        QtConcurrent::run(&FExchangePool, [client = FClient, requests, resources, cancel] {
            QList<TQVFetchedAnswer> answers;
            for (qsizetype i = 0; i < requests.size() && !cancel->load(); ++i)
                answers.append(FetchOne(client, requests.at(i), resources.at(i)));
            return answers;
        });
    WhenFinished(run, this, [this, cancel, done = std::move(done)](const QFuture<QList<TQVFetchedAnswer>>& finished) {
        const QList<TQVFetchedAnswer> answers = finished.result();
        --FFetchesOutstanding;
        if (cancel->load()) return;
        // A flow under way has answers of its own kept: these would only be in its way.
        if (FAwaitDepth == 0 && !HostBusy()) KeepFetched(answers);
        if (done) done();
    });
    return true;
}

bool TQVRESTModule::FetchJSONAsync(const QString& resource, int timeoutms,
                                   std::function<void(const TQVFetchedAnswer&)> done) {
    if (!FRESTOnline) return false;
    TQVHttpRequest request = PrepareRequest("GET", resource, {}, "application/json", timeoutms, true, {});
    const THttpCancelFlag cancel = NewCancelFlag();
    request.cancel = cancel;
    ++FFetchesOutstanding;
    const QFuture<TQVFetchedAnswer> run = QtConcurrent::run(
        &FExchangePool, [client = FClient, request, resource] { return FetchOne(client, request, resource); });
    WhenFinished(run, this, [this, cancel, done = std::move(done)](const QFuture<TQVFetchedAnswer>& finished) {
        const TQVFetchedAnswer answer = finished.result();
        --FFetchesOutstanding;
        if (cancel->load()) return;
        if (answer.status == 401 && FRESTOnline) {
            SignInAgain();
            TQVFetchedAnswer refused = answer;
            refused.json = QJsonValue(QJsonValue::Undefined);
            if (done) done(refused);
            return;
        }
        // As a read the window waits for: the log console the first time in a row, then the
        // status bar.
        if (answer.json.isObject())
            FReadFaultShown = false;
        else if (answer.status >= 400 || answer.status == 0)
            ReadFailed(answer.status, answer.status == 0 ? answer.error : QString::number(answer.status));
        else
            ReadFailed(500, answer.contenttype.isEmpty() ? answer.error : QString::fromLatin1(answer.contenttype));
        if (done) done(answer);
    });
    return true;
}

// ---- A second sign-in -----------------------------------------------------------------------

bool TQVRESTModule::AskCredentials(const QString& baseurl) {
    TCustomIniFile* ini = FHost ? FHost->UserSettings() : nullptr;
    IQVSecretStore* secrets = FHost ? FHost->SecretStore() : nullptr;
    QString user = UserName();
    if (user.isEmpty() && ini) user = ini->ReadString(QStringLiteral("Authentication"), QStringLiteral("User"), QString());
    QString password;
    if (!user.isEmpty()) {
        if (secrets) password = secrets->LookupSecret(SecretKey(baseurl, user)).value_or(QString());
    } else if (FHost) {
        user = FHost->LoginName();
    }
    QString save;
    if (!PromptValues3(QStringLiteral("AUTHENTICATE"), user, password, FGetPassword, save)) return false;
    {
        QMutexLocker lock(&FCredentialsLock);
        FUserName = user.toUpper();
        FPassword = password;
    }
    if (save == QLatin1String("1")) {
        // A settings file that cannot be read or written is said in the log; the sign-in goes on.
        if (ini)
            StoreSettings(*ini, [ini, &user] {
                ini->WriteString(QStringLiteral("Authentication"), QStringLiteral("User"), user.toUpper());
                // Passwords are kept in the secret store only.
                ini->DeleteKey(QStringLiteral("Authentication"), QStringLiteral("Password"));
                ini->UpdateFile();
            });
        QString error;
        if (secrets && !secrets->StoreSecret(SecretKey(baseurl, user), password, &error))
            Log(QStringLiteral("The password was not stored: ") + error);
    }
    return true;
}

bool TQVRESTModule::SignInAgain() {
    // Several exchanges refused at once ask one question.
    if (FAskingSignIn || !FRESTOnline) return false;
    FAskingSignIn = true;
    Log(QStringLiteral("%1: Status: 401; the server asks to sign in again").arg(FBaseURL));
    const bool ok = AskCredentials(FBaseURL);
    FAskingSignIn = false;
    if (ok) {
        // What waited for the new sign-in goes now.
        RetryPersistNow();
        if (!FModifiedQueue.isEmpty() && !FPersistModifiedLock.load()) FIdleTimer->start(0);
        return true;
    }
    GoOfflineKeepingQueue();
    // The change whose own request was refused is kept with the others.
    if (FWritingObject) KeepUntilOnline(FWritingObject);
    ShowErrorFmt(QStringLiteral("SERVER_SIGNIN_CANCELLED"), {FBaseURL, UnconfirmedCount(), UnconfirmedText()});
    return false;
}

void TQVRESTModule::GoOfflineKeepingQueue() {
    FRESTOnline = false;
    FOfflineSpell = true;
    FRetryTimer->stop();
    FPersistRetryDelay = 0;
    FPersistFailures = 0;
    FPollTimer->Off();
    ClearPrefetched();
    if (FHost && UnconfirmedCount() > 0) FHost->MarkEventUnsaved();
}

} // namespace qv
