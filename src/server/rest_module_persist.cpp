// The server module's batch persist: the queue of changed objects, the idle trigger, the run
// on a worker and the application of its answer on the user-interface thread.

#include "server/rest_module.h"

#include "eventdata/generic_data_set.h"
#include "foundation/future_handback.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "foundation/prompts.h"
#include "server/batch_request.h"
#include "server/guid_text.h"
#include "server/odata_date.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QMap>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <utility>

namespace qv {

namespace {

// Every live module; objects are taken out of the queues of all of them when destroyed.
QList<TQVRESTModule*>& LiveModules() {
    static QList<TQVRESTModule*> modules;
    return modules;
}

} // namespace

IQV_RESTObject::~IQV_RESTObject() {
    if (FRESTQueued) TQVRESTModule::RESTObjectDestroyed(this);
}

void TQVRESTModule::SetUpPersist() {
    FPersistPool.setMaxThreadCount(1);
    FIdleTimer = new QTimer(this);
    FIdleTimer->setSingleShot(true);
    FIdleTimer->setInterval(0);
    connect(FIdleTimer, &QTimer::timeout, this, &TQVRESTModule::ApplicationIdle);
    FRetryTimer = new QTimer(this);
    FRetryTimer->setSingleShot(true);
    connect(FRetryTimer, &QTimer::timeout, this, &TQVRESTModule::ExecPersistModified);
    LiveModules().append(this);
}

void TQVRESTModule::TearDownPersist() {
    LiveModules().removeAll(this);
    // The answer of a run under way is dropped: the objects may be gone with the program.
    FPersistPool.waitForDone();
    FPersistRunTable.clear();
    FModifiedQueue.clear();
    FAfterSync.clear();
}

void TQVRESTModule::RESTObjectDestroyed(IQV_RESTObject* obj) {
    for (TQVRESTModule* module : std::as_const(LiveModules()))
        if (QThread::currentThread() == module->thread()) module->ForgetObject(obj);
}

void TQVRESTModule::ForgetObject(IQV_RESTObject* obj) {
    const auto same = [obj](const auto& it) { return it.value() == obj; };
    FModifiedQueue.removeIf(same);
    for (auto it = FPersistRunTable.cbegin(); it != FPersistRunTable.cend(); ++it)
        if (it.value() == obj) FPersistRunBodies.remove(it.key());
    FPersistRunTable.removeIf(same);
    FPersistMoved.removeIf(same);
    FUnconfirmedWrites.remove(obj);
    FAfterSync.remove(obj);
    FCommandBefore.remove(obj);
    FFollowBefore.remove(obj);
    FCommandTaken.remove(obj);
    FCommandKept.made.removeAll(obj);
    // Gone before the upload under way wrote it.
    if (const auto it = FUploadUnwritten.constFind(obj); it != FUploadUnwritten.constEnd()) {
        FUploadNotWritten << it.value();
        FUploadUnwritten.erase(it);
    }
    // The fields the server does not keep went with it.
    ForgetHeldApartOf(obj);
    for (TKeptCommand& command : FKeptCommands) {
        // A later change took out what the command made or rewrote: a refusal of the command
        // finds it where that change puts it back.
        if (command.made.removeAll(obj) > 0) command.madegone.insert(command.madekeys.value(obj));
        command.madekeys.remove(obj);
        if (const auto it = command.rewritten.constFind(obj); it != command.rewritten.constEnd()) {
            command.rewrittengone.insert(it->key, it.value());
            command.rewritten.erase(it);
        }
    }
}

QList<IQV_RESTObject*> TQVRESTModule::UnconfirmedObjects() const {
    QSet<IQV_RESTObject*> objects = FUnconfirmedWrites;
    for (IQV_RESTObject* obj : FModifiedQueue)
        objects.insert(obj);
    for (IQV_RESTObject* obj : FPersistMoved)
        objects.insert(obj);
    for (IQV_RESTObject* obj : FPersistRunTable)
        objects.insert(obj);
    objects.unite(FAfterSync);
    return objects.values();
}

QStringList TQVRESTModule::UnconfirmedDeletions() const {
    QStringList names;
    for (const TPendingDelete& d : FPendingDeletes)
        names << (d.name.isEmpty() || d.name == d.uri ? d.entity : d.name);
    return names;
}

QString TQVRESTModule::UnconfirmedText() const {
    return UnconfirmedChangesText(UnconfirmedObjects(), UnconfirmedDeletions());
}

QString UnconfirmedChangesText(const QList<IQV_RESTObject*>& objects, const QStringList& deletions) {
    constexpr int kShown = 12;
    QStringList names;
    QMap<QString, int> kinds;
    for (IQV_RESTObject* obj : objects) {
        const QString name = obj->GetRESTDisplayName();
        if (name != obj->GetRESTURI() && !name.trimmed().isEmpty())
            names << name;
        else
            ++kinds[obj->GetRESTEntity()];
    }
    for (const QString& name : deletions)
        names << FormatText(LocalizeString(QStringLiteral("LOG_MESSAGES"), QStringLiteral("SERVER_DELETION_KEPT"),
                                           QStringLiteral("%s (deleted)")),
                            {name});
    names.sort(Qt::CaseInsensitive);
    QStringList lines;
    for (const QString& name : std::as_const(names).first(std::min<qsizetype>(names.size(), kShown)))
        lines << QStringLiteral("- ") + name;
    if (names.size() > kShown) lines << QStringLiteral("- … (%1)").arg(names.size() - kShown);
    for (auto it = kinds.cbegin(); it != kinds.cend(); ++it)
        lines << QStringLiteral("- %1 × %2").arg(it.value()).arg(it.key());
    return lines.join(u'\n');
}

bool TQVRESTModule::SendPendingDeletions() {
    // Each command made offline goes only as far as its head.
    SettleKeptCommands();
    const QList<QString> keys = FPendingDeletes.keys();
    for (const QString& key : keys) {
        if (!FRESTOnline) break;
        // A part of a command whose head got no answer waits with it.
        if (PartOfKeptCommand(key)) continue;
        // What another user made or changed there meanwhile stays (said); what is gone already
        // (another user deleted it too) counts as done.
        const TPendingDelete deletion = FPendingDeletes.value(key);
        const int status = DeleteIfStillHeld(deletion, nullptr);
        if (status / 100 == 2 || status == 404 || status == kDeleteLeft)
            FPendingDeletes.remove(key);
        // Left: it comes back as this user held it when it was deleted, with the changes of
        // this user's it held then, merged with the other user's at the synchronisation.
        if (status == kDeleteLeft && deletion.taken) {
            QStringList lost;
            GiveBackTaken({*deletion.taken}, lost);
        } else if (status / 100 != 2 && status != 404 && status != kDeleteLeft)
            SayWriteResult(QStringLiteral("SERVER_DELETE_KEPT"),
                           QStringLiteral("The server refused to delete %s (%s); the deletion is kept for File > Synchronize "
                                          "with Server"),
                           {deletion.name.isEmpty() || deletion.name == deletion.uri ? EntityInWords(deletion.entity) : deletion.name,
                            FailureReason(status)});
    }
    return FPendingDeletes.isEmpty();
}

void TQVRESTModule::SendKeptCreations() {
    const QList<IQV_RESTObject*> kept = FUnconfirmedWrites.values();
    for (IQV_RESTObject* obj : kept) {
        // A refused creation that gave way took itself (and maybe others) out of the set.
        if (!FRESTOnline || !FUnconfirmedWrites.contains(obj) || obj->GetAuditData().Ts_create != 0) continue;
        if (CreateRESTObjectStatus(obj) == 409) obj->RESTCreateRefused();
    }
}

QList<IQV_RESTObject*> TQVRESTModule::SendQueuedNow() {
    // Offline nothing can go: the kept changes are what is unconfirmed.
    if (!FRESTOnline) return UnconfirmedObjects();
    // One Cancel of the waiting window ends all of it: what has not gone stays unconfirmed.
    const TWaitFlow flow(this);
    if (!WaitForPersistRun()) return UnconfirmedObjects();
    SendPendingDeletions();
    SendKeptCreations();
    if (flow.Cancelled()) return UnconfirmedObjects();
    // Objects whose own write failed go again with the batch.
    const QList<IQV_RESTObject*> failed = FUnconfirmedWrites.values();
    for (IQV_RESTObject* obj : failed) {
        if (obj->GetAuditData().Ts_create == 0 || obj->GetRESTURI().isEmpty()) continue;
        FModifiedQueue.insert(RESTURIKey(obj->GetRESTURI()), obj);
        FUnconfirmedWrites.remove(obj);
    }
    // A run whose objects another user changed meanwhile queues the merged ones again; a
    // failed run is not repeated here.
    for (int round = 0; round < 3 && !FModifiedQueue.isEmpty(); ++round) {
        FRetryTimer->stop();
        if (!ExecPersistModified()) break;
        if (!WaitForPersistRun() || FPersistFailures > 0) break;
    }
    return UnconfirmedObjects();
}

bool TQVRESTModule::IsQueued(IQV_RESTObject* obj) const {
    return std::find(FModifiedQueue.cbegin(), FModifiedQueue.cend(), obj) != FModifiedQueue.cend();
}

void TQVRESTModule::MarkModified(IQV_RESTObject* obj) {
    if (!obj || Skipped() || FApplyingServerCopy > 0) return;
    const QString uri = obj->GetRESTURI();
    if (uri.isEmpty() || !Writable(obj->GetRESTEntity())) return;
    NoteFieldsApart(obj);
    if (!FRESTOnline) {
        KeepUntilOnline(obj);
        return;
    }
    const QString key = RESTURIKey(uri);
    // An object still queued under its former URI leaves that entry.
    if (obj->FRESTQueued) FModifiedQueue.removeIf([obj, &key](const auto& it) { return it.value() == obj && it.key() != key; });
    FModifiedQueue.insert(key, obj);
    obj->FRESTQueued = true;
    if (!FIdleTimer->isActive()) FIdleTimer->start(0);
}

void TQVRESTModule::MarkModifiedAfterSync(IQV_RESTObject* obj) {
    if (!obj || (!HostLoadingOrSyncing() && FApplyingServerCopy == 0)) return MarkModified(obj);
    if (obj->GetRESTURI().isEmpty() || !Writable(obj->GetRESTEntity())) return;
    // What the program changes of its own accord is no field the planner gave.
    SeeFieldsApart(obj);
    FAfterSync.insert(obj);
    obj->FRESTQueued = true;
    if (!FIdleTimer->isActive()) FIdleTimer->start(0);
}

void TQVRESTModule::ApplicationIdle() {
    MarkSavedWhenDue();
    if (FHost && FHost->IsImporting()) {
        // An import changes many objects: they go together once it is over.
        FIdleTimer->start(250);
        return;
    }
    if (!FAfterSync.isEmpty()) {
        if (HostLoadingOrSyncing() || FApplyingServerCopy > 0) {
            // What this program changed while it took another user's changes goes once that is over.
            FIdleTimer->start(250);
            return;
        }
        const QSet<IQV_RESTObject*> changed = std::exchange(FAfterSync, {});
        for (IQV_RESTObject* obj : changed) MarkModified(obj);
    }
    if (FRESTOnline && !FModifiedQueue.isEmpty() && FHost && FHost->IsLoading()) {
        // An event being loaded: what is queued (the program's own rows) goes once it is in.
        FIdleTimer->start(250);
        return;
    }
    ExecPersistModified();
}

bool TQVRESTModule::ExecPersistModified() {
    if (!FRESTOnline || FModifiedQueue.isEmpty() || FPersistModifiedLock.load() || FRetryTimer->isActive())
        return false;
    // Not in the middle of a flow that waits for the server: the queue goes once it is over.
    if (FAwaitDepth > 0 || FAskingSignIn) return false;
    if (FHost && (FHost->IsLoading() || FHost->IsSyncing() || FHost->IsExiting())) return false;
    // An object the user is being asked about waits for the answer: this run goes without it,
    // and its entry stays queued for the next one.
    QHash<QString, IQV_RESTObject*> held;
    for (auto it = FModifiedQueue.begin(); it != FModifiedQueue.end();) {
        if (!FMergeAsking.contains(it.value())) {
            ++it;
            continue;
        }
        held.insert(it.key(), it.value());
        it = FModifiedQueue.erase(it);
    }
    const auto requeue = qScopeGuard([this, &held] {
        for (auto it = held.cbegin(); it != held.cend(); ++it)
            if (!FModifiedQueue.contains(it.key())) FModifiedQueue.insert(it.key(), it.value());
    });
    // An object whose creation the server refused is no update: it goes with its creation
    // (SendQueuedNow), which carries all of it.
    FModifiedQueue.removeIf([this](const auto& it) {
        return it.value()->GetAuditData().Ts_create == 0 && FUnconfirmedWrites.contains(it.value());
    });
    if (FModifiedQueue.isEmpty()) return false;
    // Objects of a batch that failed without a clear answer may already be stored: the server
    // is asked first (on a worker), so that a retry never overwrites what another user wrote
    // meanwhile.
    const QList<IQV_RESTObject*> queued = FModifiedQueue.values();
    QList<IQV_RESTObject*> unchecked;
    for (IQV_RESTObject* obj : queued)
        if (obj->FRESTSendUncertain && !FRetryChecks.contains(RESTURIKey(obj->GetRESTURI()))) unchecked.append(obj);
    if (!unchecked.isEmpty()) {
        StartRetryCheck(unchecked);
        return true;
    }
    FPersistModifiedLock = true;
    qsizetype settled = 0;
    qsizetype dropped = 0;
    for (IQV_RESTObject* obj : queued) {
        if (!obj->FRESTSendUncertain) continue;
        const TRetryDecision decision = CheckBeforeRetry(obj);
        if (decision == TRetryDecision::Unreachable) {
            // Still no server: this counts as one more failed try.
            FPersistModifiedLock = false;
            FRetryChecks.clear();
            TPersistOutcome outcome;
            outcome.reason = QStringLiteral("BATCH_NO_ANSWER");
            outcome.reasonargs = {obj->GetRESTURI()};
            PersistRunFailed(FModifiedQueue.size(), outcome.ReasonText());
            emit PersistRunFinished(false);
            return false;
        }
        if (decision == TRetryDecision::Send) continue;
        // An object left unmerged waits for the next run, which compares again.
        if (decision == TRetryDecision::Later) {
            for (auto it = FModifiedQueue.begin(); it != FModifiedQueue.end();) {
                if (it.value() != obj) {
                    ++it;
                    continue;
                }
                held.insert(it.key(), obj);
                it = FModifiedQueue.erase(it);
            }
            continue;
        }
        FModifiedQueue.removeIf([obj](const auto& it) { return it.value() == obj; });
        if (decision == TRetryDecision::Dropped) ChangesOfGoneObjectLost(obj);
        ++(decision == TRetryDecision::Dropped ? dropped : settled);
    }
    // What the server no longer has is given up, and not counted as saved.
    if (dropped > 0) PersistChangesDropped(dropped);
    // Answers are used once: a later retry asks again.
    FRetryChecks.clear();
    QList<TPersistPart> parts;
    parts.reserve(FModifiedQueue.size());
    FPersistRunTable.clear();
    FPersistRunBodies.clear();
    FPersistRunTable.reserve(FModifiedQueue.size());
    for (auto it = FModifiedQueue.cbegin(); it != FModifiedQueue.cend(); ++it) {
        IQV_RESTObject* obj = it.value();
        try {
            std::unique_ptr<TGenericDataSet> data = std::make_unique<TGenericDataSet>();
            obj->GetDBData(data);
            TPersistPart part;
            part.uri = obj->GetRESTURI();
            part.body = restmetadata->GetEntityJSONDataForUpdate(*data, obj->GetRESTEntity());
            // An object the server had is sent only while the server's copy is the one this
            // client last agreed on; otherwise the two are merged first.
            const TAuditData audit = obj->GetAuditData();
            if (audit.Ts_create != 0) {
                part.checkurl = TQVHttpClient::JoinURL(FBaseURL, part.uri);
                part.base = audit.Ts_modif;
            }
            const QString key = RESTURIKey(part.uri);
            FPersistRunTable.insert(key, obj);
            FPersistRunBodies.insert(key, part.body.ToObject());
            part.body = WithKeysAsRead(obj, part.uri, part.body);
            parts.append(std::move(part));
        } catch (const std::exception& e) {
            // The object stays marked modified; the next synchronisation of its list sends it.
            Log(it.key() + QStringLiteral(": ") + QString::fromUtf8(e.what()));
        }
    }
    FModifiedQueue.clear();
    if (parts.isEmpty()) {
        FPersistModifiedLock = false;
        if (settled > 0) {
            // The server already held every change: nothing was left to send.
            PersistRunSucceeded(settled);
            emit PersistRunFinished(true);
        } else if (dropped > 0) {
            emit PersistRunFinished(false);
        }
        return false;
    }
    TQVHttpRequest request =
        PrepareRequest("POST", TBATCHRequest::Resource(), {}, "multipart/mixed", TQVServerTimeouts::kTransferMs, false, {});
    // Only the module's end abandons a batch under way; going offline waits for its answer.
    FPersistCancel = std::make_shared<std::atomic<bool>>(false);
    request.cancel = FPersistCancel;
    const qint64 limit = FClient.BodyLimit();
    FPersistRun = QtConcurrent::run(&FPersistPool, [request, parts = std::move(parts), limit] {
        return SendPersistBatch(request, parts, limit);
    });
    // The answer is applied on this thread from its event loop; a module destroyed before
    // drops it.
    WhenFinished(FPersistRun, this, [this](const QFuture<TPersistOutcome>&) {
        // A flow waiting for the server holds on to its objects: the answer waits for it.
        if (FAwaitDepth > 0)
            FPersistFinishDeferred = true;
        else
            FinishPersistRun();
    });
    return true;
}

void TQVRESTModule::StartRetryCheck(const QList<IQV_RESTObject*>& objects) {
    FPersistModifiedLock = true;
    FPersistChecking = true;
    struct TAsk {
        QString key;
        qint64 base;
        TQVHttpRequest audit;
        TQVHttpRequest full;
    };
    QList<TAsk> asks;
    FPersistCancel = std::make_shared<std::atomic<bool>>(false);
    for (IQV_RESTObject* obj : objects) {
        const QString uri = obj->GetRESTURI();
        TAsk ask{RESTURIKey(uri), obj->GetAuditData().Ts_modif,
                 PrepareRequest("GET", uri + QStringLiteral("?$select=Ts_create,Ts_modif,Created_by,Modified_by"), {},
                                "application/json", TQVServerTimeouts::kRequestMs, false, {}),
                 PrepareRequest("GET", uri, {}, "application/json", TQVServerTimeouts::kRequestMs, true, {})};
        ask.audit.cancel = FPersistCancel;
        ask.full.cancel = FPersistCancel;
        asks.append(std::move(ask));
    }
    FRetryCheckRun = QtConcurrent::run(&FPersistPool, [client = FClient, asks] {
        QList<TPersistRetryCheck> checks;
        for (const TAsk& a : asks)
            checks.append(CheckPersistRetry(client, a.key, a.base, a.audit, a.full));
        return checks;
    });
    WhenFinished(FRetryCheckRun, this, [this](const QFuture<QList<TPersistRetryCheck>>&) {
        if (FAwaitDepth > 0)
            FPersistFinishDeferred = true;
        else
            FinishRetryCheck();
    });
}

void TQVRESTModule::FinishRetryCheck() {
    if (!FPersistChecking || !FRetryCheckRun.isFinished()) return;
    const QList<TPersistRetryCheck> checks = FRetryCheckRun.result();
    FRetryCheckRun = QFuture<QList<TPersistRetryCheck>>();
    FPersistChecking = false;
    FPersistModifiedLock = false;
    // Its objects stay queued and are asked about again before their next run.
    if (std::exchange(FPersistAbandoned, false)) return;
    bool refused = false;
    for (const TPersistRetryCheck& c : checks) {
        refused = refused || c.status == 401 || c.fullstatus == 401;
        FRetryChecks.insert(c.key, c);
    }
    if (refused) {
        // The credentials were refused: asked once; the check is made again with the new ones.
        FRetryChecks.clear();
        if (SignInAgain()) FIdleTimer->start(0);
        return;
    }
    if (!ExecPersistModified()) FRetryChecks.clear();
}

void TQVRESTModule::FinishPersistStep() {
    if (FPersistChecking)
        FinishRetryCheck();
    else
        FinishPersistRun();
}

bool TQVRESTModule::WaitForPersistRun() {
    if (FPersistChecking) {
        if (!AwaitPersistStep(QFuture<void>(FRetryCheckRun))) return false;
        FinishRetryCheck();
    }
    if (!FPersistModifiedLock.load() || FPersistChecking) return true;
    if (!AwaitPersistStep(QFuture<void>(FPersistRun))) return false;
    FinishPersistRun();
    return true;
}

bool TQVRESTModule::AwaitPersistStep(const QFuture<void>& step) {
    if (step.isFinished()) return true;
    if (!OnWindowThread()) {
        // The pool's own thread runs the tasks: waiting on a future could run a task not yet
        // started on this thread, whose continuation would then apply the answer while the
        // future is still locked.
        FPersistPool.waitForDone();
        return true;
    }
    if (FFlowDepth > 0 && FFlowCancelled) return false;
    // Waiting is all the user cancels: the batch may have reached the server, and its answer
    // is applied when it comes.
    return AwaitWorker(step, nullptr);
}

void TQVRESTModule::AbandonPersistRun() {
    if (!FPersistModifiedLock.load()) return;
    FPersistAbandoned = true;
    if (FPersistCancel) FPersistCancel->store(true);
}

void TQVRESTModule::EventLeft(const QUuid& event) {
    // The event's objects are those whose address names it; what the program keeps of its own
    // on the server (card layouts, users, settings) stays and goes as before.
    const QString eventkey = RESTURIKey(GUIDToODataLiteral(event));
    const auto keyOfEvent = [&eventkey](const QString& key) { return key.contains(eventkey); };
    const auto ofEvent = [&keyOfEvent](const IQV_RESTObject* obj) { return keyOfEvent(RESTURIKey(obj->GetRESTURI())); };
    const auto entryOfEvent = [&keyOfEvent](const auto& it) { return keyOfEvent(it.key()); };
    // The batch under way ends without its answer, which would speak of the event left (or mark
    // its copy saved); none of the event's objects in it goes again, the others do.
    const bool runOfEvent = std::any_of(FPersistRunTable.cbegin(), FPersistRunTable.cend(), ofEvent) ||
                            (FPersistChecking && std::any_of(FModifiedQueue.cbegin(), FModifiedQueue.cend(), ofEvent));
    if (runOfEvent) AbandonPersistRun();
    FPersistRunBodies.removeIf(entryOfEvent);
    FPersistRunTable.removeIf(entryOfEvent);
    FRetryChecks.removeIf(entryOfEvent);
    FModifiedQueue.removeIf(entryOfEvent);
    FPersistMoved.removeIf(entryOfEvent);
    FUnconfirmedWrites.removeIf(ofEvent);
    FAfterSync.removeIf(ofEvent);
    FPendingDeletes.removeIf(entryOfEvent);
    // A command kept offline is made of the event's objects (its head and its parts).
    FKeptCommands.removeIf([&keyOfEvent](const TKeptCommand& command) {
        return std::any_of(command.guards.cbegin(), command.guards.cend(),
                           [&keyOfEvent](const TPendingDelete& guard) { return keyOfEvent(RESTURIKey(guard.uri)); }) ||
               std::any_of(command.deletions.cbegin(), command.deletions.cend(), keyOfEvent) ||
               std::any_of(command.vacant.cbegin(), command.vacant.cend(), [&keyOfEvent](const QString& uri) { return keyOfEvent(RESTURIKey(uri)); }) ||
               std::any_of(command.rows.cbegin(), command.rows.cend(),
                           [&keyOfEvent](const TRESTCommandParts::TRows& rows) { return keyOfEvent(RESTURIKey(rows.resource)); }) ||
               std::any_of(command.taken.cbegin(), command.taken.cend(), [&keyOfEvent](const TTakenObject& t) { return keyOfEvent(t.key); });
    });
    FWentBack.removeIf(keyOfEvent);
    FNotDone.removeIf(keyOfEvent);
    FTakeBackLater.removeIf(entryOfEvent);
    if (FModifiedQueue.isEmpty()) {
        FRetryTimer->stop();
        FPersistRetryDelay = 0;
        FPersistFailures = 0;
    }
    FHeldApart.remove(event);
    FHeldApartLetGo.remove(event);
    // The sign-in was refused while the event was open: the next server event signs in anew.
    FOfflineSpell = false;
}

void TQVRESTModule::RetryPersistNow() {
    if (!FRetryTimer->isActive() && FPersistFailures < kPersistMaxAttempts) return;
    FRetryTimer->stop();
    if (!FModifiedQueue.isEmpty()) FIdleTimer->start(0);
}

void TQVRESTModule::FinishPersistRun() {
    if (!FPersistModifiedLock.load() || FPersistChecking || !FPersistRun.isFinished()) return;
    const TPersistOutcome outcome = FPersistRun.result();
    FPersistRun = QFuture<TPersistOutcome>();
    if (std::exchange(FPersistAbandoned, false)) {
        // The event these changes belong to was left without them: nothing of the answer is
        // applied or said. Objects still here wait for a run of their own; whether the server
        // stored the batch is not known.
        for (auto it = FPersistRunTable.cbegin(); it != FPersistRunTable.cend(); ++it) {
            it.value()->FRESTSendUncertain = true;
            if (!FModifiedQueue.contains(it.key())) FModifiedQueue.insert(it.key(), it.value());
        }
        FPersistRunTable.clear();
        FPersistRunBodies.clear();
        FPersistModifiedLock = false;
        emit PersistRunFinished(false);
        return;
    }
    // Objects another user wrote meanwhile were not sent: they are merged below.
    QHash<QString, QJsonObject> movedcopies;
    for (const QJsonObject& server : outcome.moved) {
        const QString key = RESTURIKey(server.value(QStringLiteral("__resturi")).toString());
        if (IQV_RESTObject* obj = FPersistRunTable.take(key)) {
            FPersistRunBodies.remove(key);
            FPersistMoved.insert(key, obj);
            movedcopies.insert(key, server);
        }
    }
    // Objects another user deleted meanwhile were not sent either: their changes are lost, and
    // said so once (the next synchronisation takes them away here).
    for (const QString& uri : outcome.gone) {
        const QString key = RESTURIKey(uri);
        if (IQV_RESTObject* obj = FPersistRunTable.take(key)) {
            FPersistRunBodies.remove(key);
            ChangesOfGoneObjectLost(obj);
        }
    }
    const qsizetype count = FPersistRunTable.size();
    if (outcome.ok) {
        for (const QJsonObject& d : outcome.results) {
            const QString key = RESTURIKey(GetRESTURIOfJSON(d));
            IQV_RESTObject* obj = FPersistRunTable.value(key);
            if (!obj) continue;
            obj->SetAuditDataJson(d);
            ConfirmSent(obj, FPersistRunBodies.value(key), d);
            // An object changed again during the run stays modified until its next batch.
            if (!IsQueued(obj)) obj->SetModified(false);
        }
        PersistRunSucceeded(count);
    } else {
        // Nothing is applied; the objects wait for the next try (a newer entry under the
        // same URI stays). Whether the server stored the batch is not known.
        for (auto it = FPersistRunTable.cbegin(); it != FPersistRunTable.cend(); ++it) {
            // A refused sign-in stored nothing.
            if (outcome.status != 401) it.value()->FRESTSendUncertain = true;
            if (!FModifiedQueue.contains(it.key())) FModifiedQueue.insert(it.key(), it.value());
        }
        if (outcome.status != 401) PersistRunFailed(count, outcome.ReasonText());
    }
    FPersistRunTable.clear();
    FPersistRunBodies.clear();
    FPersistModifiedLock = false;
    MergeMovedObjects(movedcopies);
    emit PersistRunFinished(outcome.ok);
    // The credentials were refused: the user signs in again (the queue then goes) or the
    // module goes offline with the queue kept.
    if (outcome.status == 401 && FRESTOnline && SignInAgain()) return;
    if (!FModifiedQueue.isEmpty() && !FRetryTimer->isActive() && FPersistFailures < kPersistMaxAttempts)
        FIdleTimer->start(0);
}

void TQVRESTModule::PersistRunSucceeded(qsizetype count) {
    // The words of the failure in the status bar give way to these.
    if (FPersistFailures > 0)
        SayWriteResult(QStringLiteral("BATCH_PERSIST_RECOVERED"), QStringLiteral("The kept changes are now saved on the server (%d objects)"),
                       {count});
    FPersistFailures = 0;
    FPersistRetryDelay = 0;
    // The event counts as saved once the server has confirmed every change of it.
    if (FHost && FModifiedQueue.isEmpty() && FUnconfirmedWrites.isEmpty() && FPersistMoved.isEmpty())
        FHost->MarkEventSaved();
}

void TQVRESTModule::PersistChangesDropped(qsizetype count) {
    // Each was said lost (ChangesOfGoneObjectLost), in words and once.
    Log(QStringLiteral("Not saved on the server, given up (%1 objects): no longer there").arg(count));
    // Nothing of these is tried again: the next failure is a first one.
    FPersistFailures = 0;
    FPersistRetryDelay = 0;
    if (FHost && FModifiedQueue.isEmpty() && FUnconfirmedWrites.isEmpty() && FPersistMoved.isEmpty())
        FHost->MarkEventSaved();
}

void TQVRESTModule::PersistRunFailed(qsizetype count, const QString& reason) {
    ++FPersistFailures;
    if (FPersistFailures == 1) {
        SayWriteResult(QStringLiteral("BATCH_PERSIST_FAILED"),
                       QStringLiteral("Not saved on the server (%d objects): %s. They are kept and sent again shortly"), {count, reason});
        if (FHost) FHost->ShowLogConsole();
    }
    if (FPersistFailures >= kPersistMaxAttempts) {
        // Trying again and again would only repeat the refusal: the changes stay queued and
        // marked unsaved, and the next change or RetryPersistNow sends them again.
        FPersistRetryDelay = 0;
        FRetryTimer->stop();
        if (FHost) FHost->MarkEventUnsaved();
        if (FPersistFailures == kPersistMaxAttempts) {
            TQVLogger::Log(QStringLiteral("BATCH_PERSIST_GAVE_UP"), {FModifiedQueue.size(), reason});
            ShowErrorFmt(QStringLiteral("SERVER_CHANGES_NOT_SAVED"), {FModifiedQueue.size(), reason});
        }
        return;
    }
    FPersistRetryDelay = NextPersistRetryDelay(FPersistRetryDelay);
    if (FRESTOnline) FRetryTimer->start(FPersistRetryDelay);
}

void TQVRESTModule::MergeMovedObjects(const QHash<QString, QJsonObject>& copies) {
    // One at a time: the question about a field changed on both sides lets the program run on,
    // and an object destroyed meanwhile leaves FPersistMoved.
    while (!FPersistMoved.isEmpty()) {
        const auto it = FPersistMoved.begin();
        const QString key = it.key();
        IQV_RESTObject* obj = it.value();
        FPersistMoved.erase(it);
        if (FMergeAsking.contains(obj)) {
            // The user is being asked about it already: it goes again after the answer.
            if (!IsQueued(obj)) FModifiedQueue.insert(key, obj);
            continue;
        }
        Log(obj->GetRESTURI() + QStringLiteral(": changed on the server since this copy; the changes are merged"));
        const bool modifiedsince = IsQueued(obj);
        if (MergeWithServer(obj, copies.value(key)) || modifiedsince) {
            if (!IsQueued(obj)) FModifiedQueue.insert(key, obj);
        }
    }
    if (!FModifiedQueue.isEmpty() && !FRetryTimer->isActive() && FPersistFailures < kPersistMaxAttempts)
        FIdleTimer->start(0);
    else if (FHost && FModifiedQueue.isEmpty() && FUnconfirmedWrites.isEmpty() && !FPersistModifiedLock.load())
        FHost->MarkEventSaved();
}

TQVRESTModule::TRetryDecision TQVRESTModule::CheckBeforeRetry(IQV_RESTObject* obj) {
    const QString uri = obj->GetRESTURI();
    const TPersistRetryCheck check = FRetryChecks.value(RESTURIKey(uri));
    if (check.status == 404) {
        // Gone from the server: sending it again would be refused; it waits for the next
        // synchronisation of its list.
        Log(uri + QStringLiteral(": no longer on the server; the change is not sent again"));
        obj->FRESTSendUncertain = false;
        return TRetryDecision::Dropped;
    }
    if (check.status != 200 || !IsODataDate(check.audit.value(QStringLiteral("Ts_modif"))))
        return TRetryDecision::Unreachable;
    if (GetJSONDateMillis(check.audit, QStringLiteral("Ts_modif")) == obj->GetAuditData().Ts_modif) {
        // The earlier try was not stored and nobody else wrote: the change goes out as it is.
        obj->FRESTSendUncertain = false;
        return TRetryDecision::Send;
    }
    QJsonObject server = check.full;
    if (check.fullstatus != 200 || !IsODataDate(server.value(QStringLiteral("Ts_modif"))))
        return TRetryDecision::Unreachable;
    SetEntityURI(server);
    obj->FRESTSendUncertain = false;
    bool taken = false;
    if (MergeWithServer(obj, server, &taken)) return TRetryDecision::Send;
    return taken ? TRetryDecision::Settled : TRetryDecision::Later;
}

} // namespace qv
