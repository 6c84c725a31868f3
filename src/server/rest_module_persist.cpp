// The server module's batch persist: the queue of changed objects, the idle trigger, the run
// on a worker and the application of its answer on the user-interface thread.

#include "server/rest_module.h"

#include "eventdata/generic_data_set.h"
#include "foundation/logger.h"
#include "foundation/prompts.h"
#include "server/batch_request.h"
#include "server/guid_text.h"
#include "server/odata_date.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QThread>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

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
    FPersistRun.waitForFinished();
    FPersistRunTable.clear();
    FModifiedQueue.clear();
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
}

bool TQVRESTModule::IsQueued(IQV_RESTObject* obj) const {
    return std::find(FModifiedQueue.cbegin(), FModifiedQueue.cend(), obj) != FModifiedQueue.cend();
}

void TQVRESTModule::MarkModified(IQV_RESTObject* obj) {
    if (!obj || Skipped()) return;
    const QString uri = obj->GetRESTURI();
    if (uri.isEmpty()) return;
    const QString key = RESTURIKey(uri);
    // An object still queued under its former URI leaves that entry.
    if (obj->FRESTQueued) FModifiedQueue.removeIf([obj, &key](const auto& it) { return it.value() == obj && it.key() != key; });
    FModifiedQueue.insert(key, obj);
    obj->FRESTQueued = true;
    if (!FIdleTimer->isActive()) FIdleTimer->start(0);
}

void TQVRESTModule::ApplicationIdle() {
    if (FHost && FHost->IsImporting()) {
        // An import changes many objects: they go together once it is over.
        FIdleTimer->start(250);
        return;
    }
    ExecPersistModified();
}

bool TQVRESTModule::ExecPersistModified() {
    if (!FRESTOnline || FModifiedQueue.isEmpty() || FPersistModifiedLock.load() || FRetryTimer->isActive())
        return false;
    if (FHost && (FHost->IsLoading() || FHost->IsSyncing() || FHost->IsExiting())) return false;
    FPersistModifiedLock = true;
    // Objects of a batch that failed without a clear answer may already be stored: the server
    // is asked first, so that a retry never overwrites what another user wrote meanwhile.
    const QList<IQV_RESTObject*> queued = FModifiedQueue.values();
    qsizetype settled = 0;
    for (IQV_RESTObject* obj : queued) {
        if (!obj->FRESTSendUncertain) continue;
        bool unreachable = false;
        const bool send = CheckBeforeRetry(obj, unreachable);
        if (unreachable) {
            // Still no server: this counts as one more failed try.
            FPersistModifiedLock = false;
            TPersistOutcome outcome;
            outcome.reason = QStringLiteral("BATCH_NO_ANSWER");
            outcome.reasonargs = {obj->GetRESTURI()};
            PersistRunFailed(FModifiedQueue.size(), outcome.ReasonText());
            emit PersistRunFinished(false);
            return false;
        }
        if (send) continue;
        FModifiedQueue.removeIf([obj](const auto& it) { return it.value() == obj; });
        ++settled;
    }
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
            TPersistPart part{obj->GetRESTURI(), restmetadata->GetEntityJSONDataForUpdate(*data, obj->GetRESTEntity())};
            const QString key = RESTURIKey(part.uri);
            FPersistRunTable.insert(key, obj);
            FPersistRunBodies.insert(key, part.body.ToObject());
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
        }
        return false;
    }
    const TQVHttpRequest request =
        PrepareRequest("POST", TBATCHRequest::Resource(), {}, "multipart/mixed", 600000, false, {});
    const qint64 limit = FClient.BodyLimit();
    FPersistRun = QtConcurrent::run(&FPersistPool, [request, parts = std::move(parts), limit] {
        return SendPersistBatch(request, parts, limit);
    });
    // The answer is applied on this thread; a module destroyed before drops it.
    FPersistRun.then(this, [this](const TPersistOutcome&) { FinishPersistRun(); });
    return true;
}

void TQVRESTModule::WaitForPersistRun() {
    if (!FPersistModifiedLock.load()) return;
    FPersistRun.waitForFinished();
    FinishPersistRun();
}

void TQVRESTModule::RetryPersistNow() {
    if (!FRetryTimer->isActive() && FPersistFailures < kPersistMaxAttempts) return;
    FRetryTimer->stop();
    if (!FModifiedQueue.isEmpty()) FIdleTimer->start(0);
}

void TQVRESTModule::FinishPersistRun() {
    if (!FPersistModifiedLock.load() || !FPersistRun.isFinished()) return;
    const TPersistOutcome outcome = FPersistRun.result();
    FPersistRun = QFuture<TPersistOutcome>();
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
            it.value()->FRESTSendUncertain = true;
            if (!FModifiedQueue.contains(it.key())) FModifiedQueue.insert(it.key(), it.value());
        }
        PersistRunFailed(count, outcome.ReasonText());
    }
    FPersistRunTable.clear();
    FPersistRunBodies.clear();
    FPersistModifiedLock = false;
    emit PersistRunFinished(outcome.ok);
    if (!FModifiedQueue.isEmpty() && !FRetryTimer->isActive() && FPersistFailures < kPersistMaxAttempts)
        FIdleTimer->start(0);
}

void TQVRESTModule::PersistRunSucceeded(qsizetype count) {
    if (FPersistFailures > 0) TQVLogger::Log(QStringLiteral("BATCH_PERSIST_RECOVERED"), {count});
    FPersistFailures = 0;
    FPersistRetryDelay = 0;
}

void TQVRESTModule::PersistRunFailed(qsizetype count, const QString& reason) {
    ++FPersistFailures;
    if (FPersistFailures == 1) {
        TQVLogger::Log(QStringLiteral("BATCH_PERSIST_FAILED"), {count, reason});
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

bool TQVRESTModule::CheckBeforeRetry(IQV_RESTObject* obj, bool& unreachable) {
    unreachable = false;
    const QString uri = obj->GetRESTURI();
    // Quietly: the log keeps one line per streak of failures.
    const TQVHttpResponse answer =
        Execute("GET", uri + QStringLiteral("?$select=Ts_create,Ts_modif,Created_by,Modified_by"), {},
                "application/json", 300000);
    if (answer.status == 404) {
        // Gone from the server: sending it again would be refused; it waits for the next
        // synchronisation of its list.
        Log(uri + QStringLiteral(": no longer on the server; the change is not sent again"));
        obj->FRESTSendUncertain = false;
        return false;
    }
    const QJsonObject audit = QJsonDocument::fromJson(answer.body).object().value(QStringLiteral("d")).toObject();
    if (answer.status != 200 || !IsODataDate(audit.value(QStringLiteral("Ts_modif")))) {
        unreachable = true;
        return true;
    }
    if (GetJSONDateMillis(audit, QStringLiteral("Ts_modif")) == obj->GetAuditData().Ts_modif) {
        // The earlier try was not stored and nobody else wrote: the change goes out as it is.
        obj->FRESTSendUncertain = false;
        return true;
    }
    QJsonObject server;
    if (PerformReadJson(server, uri) != 200 || !IsODataDate(server.value(QStringLiteral("Ts_modif")))) {
        unreachable = true;
        return true;
    }
    obj->FRESTSendUncertain = false;
    return MergeWithServer(obj, server);
}

} // namespace qv
