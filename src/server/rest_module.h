#pragma once

// The program's one connection to the multi-user server: the connection probe with sign-in,
// the online state, the requests on single objects and the synchronisation of whole lists.
// The window's thread never waits for the network: every exchange runs on a worker. A flow
// that needs its answer to go on (sign-in, loading, a list synchronisation) waits with the
// event loop turning and user input held back; after a moment the host shows a waiting window
// that keeps painting and can cancel the flow. The poll and the batch persist do not wait at
// all: their answers are applied when they come. Workers never touch the model.

#include "server/http_client.h"
#include "server/json_writer.h"
#include "server/rest_metadata.h"
#include "server/rest_object.h"
#include "server/rest_persist.h"

#include <QDeadlineTimer>
#include <QFuture>
#include <QHash>
#include <QJsonObject>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QTimer;

namespace qv {

class IQVSecretStore;
class TCustomIniFile;
class TQVTimer;
class TQV_User;

// What the server module needs of the program around it. The shell implements it; tests use
// their own.
class IQVRESTHost {
public:
    virtual ~IQVRESTHost() = default;
    // The per-user settings (section [Authentication], key "User"); may be null.
    virtual TCustomIniFile* UserSettings() = 0;
    // Where passwords are kept; may be null (then nothing is stored).
    virtual IQVSecretStore* SecretStore() = 0;
    // The name of the logged-in operating-system user.
    virtual QString LoginName() = 0;
    // Whether a modal window is open (a message, a question, a dialog): what the module says
    // of its own accord waits until it is closed.
    virtual bool ShowsModalWindow() { return false; }
    // The main window's busy flags.
    virtual bool IsLoading() = 0;
    virtual bool IsSyncing() = 0;
    virtual bool IsImporting() { return false; }
    virtual bool IsExiting() { return false; }
    virtual void SetBusyFlags(bool loading, bool syncing) = 0;
    // The open event's changes are on the server.
    virtual void MarkEventSaved() = 0;
    // Shows the log console (after a failed request).
    virtual void ShowLogConsole() = 0;
    // A short notice in the status bar (a fault the log console already shows in full).
    virtual void ShowStatusMessage(const QString& text) { Q_UNUSED(text); }
    // The status bar's own line, as the windows say what another user's change did to this
    // user's work (until the next such line).
    virtual void ShowStatusLine(const QString& text) { ShowStatusMessage(text); }
    // A command of this user's begins: the line an earlier result left goes (the command says
    // its own result, if it has one), so that no line outlives the result it spoke of.
    virtual void ClearStatusLine() {}
    // Changes of the open event could not be put on the server: the event shows as unsaved.
    virtual void MarkEventUnsaved() {}
    // The signed-in user became known (after going online).
    virtual void SetCurrentUser(TQV_User* user) = 0;
    // Lists the program reads right after this sign-in (besides the user list); the sign-in
    // fetches them together with the user list, and the program's reads take those answers.
    virtual QStringList SignInResources() { return {}; }
    // The sign-in is complete: what the program waits to give the server it may give now.
    virtual void SignedIn() {}
    // A flow has waited for the server for a moment: the host shows a window that keeps
    // painting and whose Cancel calls `cancel`, until HideServerWait. Hosts without windows
    // show nothing.
    virtual void ShowServerWait(const std::function<void()>& cancel) { Q_UNUSED(cancel); }
    virtual void HideServerWait() {}
};

// A JSON answer read into memory takes about this many times its bytes; one that would take
// more than EventMemoryBudget is refused unread.
inline constexpr qint64 JsonMemoryPerAnswerByte = 10;

// One JSON answer fetched on a worker: the status (0 without answer), the error and the parsed
// object (undefined unless a 200 answer held a JSON object).
struct TQVFetchedAnswer {
    QString resource;
    int status = 0;
    QString error;
    QByteArray bodyhead;
    // The answer's content type when it was no JSON object (a maintenance page, say).
    QByteArray contenttype;
    QJsonValue json;
};

class TQVRESTModule : public QObject, public IQVRESTClient {
    Q_OBJECT
public:
    enum TListSyncMode { lsLoad, lsServerWins, lsTwoWay, lsLocalWins };

    explicit TQVRESTModule(IQVRESTHost* host, QObject* parent = nullptr);
    ~TQVRESTModule() override;

    // The program's single module; null when no server address is configured.
    static TQVRESTModule* Instance();

    // Connects to baseurl (nothing when already online there, the case ignored).
    void GoOnline(const QString& baseurl);
    // Probe, metadata, user list; true when online afterwards. Never throws.
    bool Initialize(const QString& baseurl);
    // The "$metadata" probe with its retry prompt and sign-in dialog; true on 200.
    bool ConnectToServer(const QString& baseurl);

    bool ERESTOnline() const { return FRESTOnline; }
    void SetERESTOnline(bool value);
    const QString& BaseURL() const { return FBaseURL; }
    void SetBaseURL(const QString& url) { FBaseURL = url; }
    QString UserName() const;
    const QString& SessionID() const { return FQVSessionID; }
    const TRESTMetadata& Metadata() const { return *restmetadata; }
    // Whether the server's "$metadata" describes the entity type. Objects of an entity type it
    // does not offer are never written to the server.
    bool OffersEntity(const QString& entity) const { return restmetadata->Entity(entity) != nullptr; }
    TQVTimer* PollTimer() const { return FPollTimer; }
    QAction* GetPasswordAction() const { return FGetPassword; }
    TQVHttpClient& HttpClient() { return FClient; }

    // How long a flow waits before the host shows the waiting window (ms).
    static constexpr int kWaitWindowDelayMs = 400;
    // A flow that the user can cancel as a whole: once its waiting window is cancelled, every
    // further request of the flow ends at once without answer (TQVHttpResponse::Cancelled).
    // A flow within another one is part of it, unless it is a flow of its own (`own`): then
    // its Cancel ends its own requests only, and a Cancel of the flow around it before does not
    // end them (a question asked in the middle of a flow, whose answer waits again).
    class TWaitFlow {
    public:
        explicit TWaitFlow(TQVRESTModule* module, bool own = false);
        ~TWaitFlow();
        TWaitFlow(const TWaitFlow&) = delete;
        TWaitFlow& operator=(const TWaitFlow&) = delete;
        bool Cancelled() const { return FModule->FFlowCancelled; }

    private:
        TQVRESTModule* FModule;
        bool FOwn;
        // The Cancel of the flow around an own flow, given back when it ends.
        bool FOuterCancelled = false;
    };
    // Whether the window's thread is inside a wait for the server right now.
    bool Waiting() const { return FAwaitDepth > 0; }
    // The program ends without a question: every wait for the server, those under way and
    // those to come, the batch of changes in flight included, ends within ms from now (each
    // exchange asks the server for no longer); then each ends as if cancelled, and what has
    // not gone stays unconfirmed. A quit of the program ends them at once. For good.
    void EndWaitsWithin(int ms);
    // Whether the program is loading, synchronising, importing or closing.
    bool HostBusy() const {
        return FHost && (FHost->IsLoading() || FHost->IsSyncing() || FHost->IsImporting() || FHost->IsExiting());
    }

    // The JSON answers of these resources, fetched on a worker while the event loop turns
    // (with the waiting window after a moment): one after another in the order given (no
    // answer is older than one before it), or side by side when their order does not matter.
    // The answers are kept and taken by the next PerformRESTRequestJSon on the same resource,
    // so that a flow that reads them later does not wait again. False when the flow was
    // cancelled or offline.
    bool Prefetch(const QStringList& resources, bool sidebyside = false);
    // The same without waiting: `done` runs on this thread once the answers came (not when the
    // module is destroyed first); they are kept only when no flow waits and the program is
    // not busy. False when not started (offline or busy).
    bool PrefetchAsync(const QStringList& resources, std::function<void()> done);
    // Drops answers fetched but not taken.
    void ClearPrefetched() {
        FPrefetched.clear();
        FPrefetchedStatus.clear();
    }
    // One GET of a JSON answer on a worker, given up after `timeoutms`; `done` gets the answer
    // on this thread (a 401 asks for the sign-in first). False when offline.
    bool FetchJSONAsync(const QString& resource, int timeoutms, std::function<void(const TQVFetchedAnswer&)> done);
    // The poll's bound (ms): TQVServerTimeouts::kPollMs unless set.
    int PollTimeout() const { return FPollTimeoutMs; }
    void SetPollTimeout(int ms) { FPollTimeoutMs = ms; }
    // A poll (or another unattended exchange) is under way.
    bool FetchBusy() const { return FFetchesOutstanding > 0; }

    // The server refused the credentials after the sign-in (password changed, session
    // revoked): asks once with the sign-in dialog. True with new credentials; on Cancel the
    // module goes offline with a message and keeps the queued changes.
    bool SignInAgain();

    // Signs a request: basic credentials (the user name in lower case) and the headers
    // "REMOTE_USER" and "QV_SESSIONID"; nothing while no user is known.
    void Authenticate(TQVHttpRequest& request) const;
    // A signed request on a resource relative to the base URL.
    TQVHttpResponse Execute(const QByteArray& method, const QString& resource,
                            const QByteArray& body, const QByteArray& accept, int timeoutms,
                            bool gzip = false, const QByteArray& contenttype = "application/json");

    // Single requests; each returns the HTTP status (0 without answer) and logs its lines.
    // `said`: an answer the caller tells the user in its own words (no fault for the log window).
    int PerformInsertJson(TJsonOrderedObject& jsondata, const QString& targetentity, int said = 0);
    int PerformUpdateJson(TJsonOrderedObject& jsondata, const QString& targetentity);
    int PerformReadAudit(TJsonOrderedObject& jsondata, const QString& targetentity);
    int PerformDelete(const QString& targetentity);
    // The JSON object of a 200 answer; an undefined value while offline, for any other status
    // or for an answer that is no JSON object.
    QJsonValue PerformRESTRequestJSon(const QString& resource) override;
    QJsonValue PerformRESTQueryJSon(const QString& resource, int& status) override;
    // The HTTP status the last PerformRESTRequestJSon was answered with, fetched ahead or not;
    // 0 when no answer came (offline, cancelled, no connection).
    int LastReadStatus() const { return FLastReadStatus; }
    int PerformReadJson(QJsonObject& jsondata, const QString& targetentity);
    int PerformTest(const QString& targetentity);

    // Object operations; 0 when skipped (offline, loading or synchronising). While the module
    // keeps changes offline (below), creations, updates and deletions are kept for the next
    // sign-in instead, and 0 is returned.
    int CreateRESTObjectStatus(IQV_RESTObject* obj) override;
    int UpdateRESTObjectStatus(IQV_RESTObject* obj);
    int DeleteRESTObjectStatus(IQV_RESTObject* obj) override;
    int DeleteRESTObjectForce(IQV_RESTObject* obj) override;
    // The status of a deletion left undone because the server holds another user's newer object
    // at the address (see StillHeldOnServer).
    static constexpr int kDeleteLeft = IQVRESTClient::kDeleteLeft;
    int ReadRESTObjectStatus(IQV_RESTObject* obj);
    // The upload of one object (local wins, as its list's upload does): created when the server
    // has no such object; else written only with what differs from the server's copy, merged
    // with what another user changed since this client's copy. The HTTP status; 200 when
    // nothing needed sending, 0 when nothing was sent or answered.
    int UploadRESTObject(IQV_RESTObject* obj) override;
    int ExistsRESTObject(IQV_RESTObject* obj);
    QJsonValue MakeRESTQueryJson(IQV_RESTObjectList* list, const QString& params) override;

    // A locally changed object whose server copy another user changed since this client's
    // base: fields only the other user changed are taken from `server`, fields only this user
    // changed are kept, and for a field both changed the user chooses (prompt "SYNC_CONFLICT",
    // Yes keeps this user's value). The object then holds the merged copy with the server's
    // audit data; true, and still modified, when values of this user are left to send. An
    // answer that comes after the object was written meanwhile (its server copy moved on)
    // changes nothing: false, the object as it is.
    // `taken` (when given) tells whether the server's copy was taken in at all: false when the
    // object was left as it is.
    bool MergeWithServer(IQV_RESTObject* obj, const QJsonObject& server, bool* taken = nullptr);

    // What this client and the server last agreed on about the object (its base and its audit
    // data) as one JSON object, to be kept with a local copy of the event; empty without a
    // base.
    static QJsonObject KeptBase(const IQV_RESTObject* obj);
    // An object read from a local copy takes the base kept with it (KeptBase), unless it has
    // one already: the upload of the copy tells the fields this user changed from those
    // another user changed since, and asks only about those both changed.
    static void TakeKeptBase(IQV_RESTObject* obj, const QJsonObject& kept);

    // The server's objects this client holds, or held until its deletion of them reached the
    // server: what an upload may delete. A local copy keeps the record of its lists (the
    // addresses and stamps of "server-copies") and gives it back when it is opened again.
    struct THeldCopy {
        QString uri;
        qint64 created = 0;
        qint64 modif = 0;
    };
    // The held objects of the lists that none of their members is (deleted here since), each
    // as its address and a JSON object of its stamps ("Ts_create", "Ts_modif").
    QList<std::pair<QString, QJsonObject>> HeldWithoutMembers(const QList<IQV_RESTObjectList*>& lists) const;
    // The lists' record becomes the one a local copy kept: every kept copy (by lower-case
    // address) whose stamps it holds, of the lists' entity sets.
    void TakeKeptHeld(const QList<IQV_RESTObjectList*>& lists, const QHash<QString, QJsonObject>& kept);

    // List synchronisations; false when the server's answer was missing or refused (the list
    // is then unchanged).
    bool LoadObjectListFromREST(IQV_RESTObjectList* list);
    bool SyncObjectListFromREST(IQV_RESTObjectList* list);
    bool SyncRESTObjectList(IQV_RESTObjectList* list);
    bool SyncObjectListToREST(IQV_RESTObjectList* list);
    bool SyncObjectList(IQV_RESTObjectList* list, TListSyncMode mode);

    // Queues a changed object for the next batch, under its URI (case ignored; an object queued
    // under the same URI is replaced): nothing when offline, loading or synchronising, for an
    // object without URI, or while the module itself puts a server copy into objects (what
    // another user wrote is no change of this user's). The program's next idle moment sends
    // the queue.
    void MarkModified(IQV_RESTObject* obj) override;
    void MarkModifiedAfterSync(IQV_RESTObject* obj) override;
    bool DiffersFromAgreedCopy(IQV_RESTObject* obj) override {
        return !obj->FRESTHasBase || !SameEntityJSON(obj, LocalEntityJSON(obj), obj->FRESTBaseLocal);
    }
    bool ApplyingServerCopy() const override { return FApplyingServerCopy > 0; }
    qsizetype ModifiedQueueCount() const { return FModifiedQueue.size(); }
    bool IsQueued(IQV_RESTObject* obj) const;

    // The batch persist. A run takes the queue on this (the user-interface) thread: each
    // object's PUT body is built here and the queue is left empty, so objects queued during
    // the run go with the next one. A worker sends the batch; its answer is applied here, to
    // the objects of the run still alive (a destroyed object leaves the queue and the run).
    // A failed batch changes no object: its objects are queued again and sent after a wait
    // that doubles from 1 s to 60 s; the log gets one line per streak of failures.
    // Starts a run: false when offline, loading, syncing, exiting, waiting after a failure,
    // busy with a run or with nothing queued.
    bool ExecPersistModified();
    bool PersistModifiedBusy() const { return FPersistModifiedLock.load(); }
    // Whether the worker of the run under way is done (its answer not yet applied).
    bool PersistRunSent() const {
        return FPersistModifiedLock.load() && !FPersistChecking && FPersistRun.isFinished();
    }
    // Waits for a run under way and applies its answer; nothing without one. The window's
    // thread waits as a flow does, with the waiting window after a moment: false when the user
    // cancelled it (or the flow was cancelled before), and the run then goes on by itself.
    bool WaitForPersistRun();
    // The run under way belongs to an event that is left without its changes: its request
    // ends at once and its answer is not applied. Its objects still alive are queued again.
    void AbandonPersistRun();
    // Failed runs in a row after which the batch persist stops trying by itself: the user is
    // told, the changes stay queued and the event is marked unsaved.
    static constexpr int kPersistMaxAttempts = 5;
    int PersistFailures() const { return FPersistFailures; }
    // The wait before the next try after failures (ms); 0 when the last run succeeded or the
    // module stopped trying.
    int PersistRetryDelay() const { return FPersistRetryDelay; }
    // Ends the wait after a failure at once, and sends again after the module stopped trying
    // (the next idle moment sends).
    void RetryPersistNow();
    // Called by every server object that was ever queued when it is destroyed.
    static void RESTObjectDestroyed(IQV_RESTObject* obj);

    // The objects whose changes the server has not confirmed yet: queued for a batch, in the
    // batch under way, or refused (or not answered) when they were written on their own. Each
    // once, in no particular order.
    QList<IQV_RESTObject*> UnconfirmedObjects() const;
    // Whether the object holds changes of this user that the server does not have: unconfirmed
    // as above, or edits it keeps for later (HoldsEditsForLater) that differ from the copy this
    // client and the server last agreed on.
    bool HoldsUnsavedChanges(IQV_RESTObject* obj) const override;
    // Whether the object holds a change of this user: marked modified, or holding unsaved
    // changes as above. A synchronisation merges such an object with the server's copy and
    // never simply takes the server's copy over it.
    bool ChangedHere(IQV_RESTObject* obj) const;
    // The objects deleted while offline whose deletion the server has not had yet, as the user
    // knows them (a guest's name).
    QStringList UnconfirmedDeletions() const;
    // The unconfirmed objects and deletions, each once.
    qsizetype UnconfirmedCount() const { return UnconfirmedObjects().size() + FPendingDeletes.size(); }
    // The lines that name them to the user (see UnconfirmedChangesText).
    QString UnconfirmedText() const;

    // ---- Fields the server does not keep ----
    // A field a planner gave an object of the open server event that the server's metadata
    // lacks (under every name the object writes it as, RESTNamesOfField) reaches no server: it
    // is held here, by event and object, and counts as a change not saved until the event is
    // left (HeldApartCount; the leave step offers to keep it in a local copy). The first time a
    // field of an entity is held for an event in a run, the planner is told in words; never
    // again in that run for that field of that event, whatever object has it.
    // Every change of an object of the event passes the module (MarkModified, a creation, a
    // write of its own): there each field of its RESTFieldRecord the server lacks that is new
    // or changed since the module last saw the object is held, whichever way it came in, and
    // said once the program is idle (no modal window open, no import or synchronisation under
    // way). A form that applies fields names them here at once, each as the form labels it.
    void FieldsApplied(const QUuid& event, IQV_RESTObject* obj, const QString& words,
                       const QList<TAppliedField>& fields) override;
    // The objects of the event that hold such fields, and the lines that name them ("- Anna
    // Meier: Company, Country").
    qsizetype HeldApartCount(const QUuid& event) const { return FHeldApart.value(event).size(); }
    QString HeldApartText(const QUuid& event) const;
    // What the event held is in a local copy: nothing of it is held any more.
    void ForgetHeldApart(const QUuid& event) { FHeldApart.remove(event); }
    // The planner leaves the event without them: they go once another event took its place
    // (EventReplaced), and stay held while the event stays open (a choice of event cancelled).
    void LetHeldApartGo(const QUuid& event) { FHeldApartLetGo.insert(event); }
    void EventReplaced() override {
        for (const QUuid& event : std::as_const(FHeldApartLetGo)) FHeldApart.remove(event);
        FHeldApartLetGo.clear();
    }
    // Everything this program holds for the server about the event: the queue, a batch under way
    // (its answer is not applied and its objects are not sent again), the writes not confirmed
    // and those waiting for a synchronisation to end, the deletions and the commands kept
    // offline with what their refusal would give back, the fields held apart, and the offline
    // spell (the next server event signs in anew). What the module knows of the server's copies
    // stays: a local copy saved of the event reads it for its upload.
    void EventLeft(const QUuid& event) override;
    // The module went offline because the sign-in was refused while an event of the server was
    // open: every change made meanwhile is kept (queued, created or deleted later) and goes
    // with the next sign-in. Ends when the module is online again, or is taken offline on
    // purpose, or the event is left (EventLeft), which drops what was kept.
    bool KeepsChangesOffline() const override { return !FRESTOnline && FOfflineSpell; }
    // Sends what is queued at once, without the wait after failures, and waits for the answer;
    // the objects still unconfirmed afterwards.
    QList<IQV_RESTObject*> SendQueuedNow();
    // A synchronisation is over: when nothing of this program's waits for the server any more,
    // the event counts as saved (kept commands the server refused wrote nothing that says so).
    void SynchronizationOver();

    // IQVRESTClient
    void UpdateDatasetFromJSON(IQV_RESTObject* obj, TGenericDataSet* dataset,
                               const QJsonObject& json) override;
    void DeleteRESTObject(IQV_RESTObject* obj) override { DeleteRESTObjectStatus(obj); }
    bool IsOnline() const override { return FRESTOnline; }
    void SetOnline(bool online) override { SetERESTOnline(online); }
    void CreateRESTObject(IQV_RESTObject* obj) override { CreateRESTObjectStatus(obj); }
    void UpdateRESTObject(IQV_RESTObject* obj) override { UpdateRESTObjectStatus(obj); }
    void ReadRESTObject(IQV_RESTObject* obj) override { ReadRESTObjectStatus(obj); }
    int ReadRESTObjectAnswered(IQV_RESTObject* obj) override {
        return ReadRESTObjectStatus(obj) == 200 ? 200 : LastReadStatus();
    }
    int ObjectStatus(IQV_RESTObject* obj) override { return FRESTOnline ? ExistsRESTObject(obj) : 0; }
    bool SyncList(IQV_RESTObjectList* list, TSyncMode mode) override;
    bool BeginCommand(const TCommand& command) override;
    void EndCommand() override;
    void BeginUpload() override;
    void EndUpload() override;
    // The commands made offline that wait for the next sign-in (see BeginCommand).
    qsizetype KeptCommandCount() const { return FKeptCommands.size(); }

    // The key under which the password of a user of a server is kept in the secret store.
    static QString SecretKey(const QString& baseurl, const QString& user);

    // The exchange on a worker, the window's thread waiting with its event loop turning (see
    // above); elsewhere the exchange runs on the calling thread.
    TQVHttpResponse Exchange(TQVHttpRequest request);

signals:
    // A batch persist ended and its answer was applied (ok) or its objects queued again.
    void PersistRunFinished(bool ok);

private:
    // A request signed with the current credentials, to be executed on any thread.
    TQVHttpRequest PrepareRequest(const QByteArray& method, const QString& resource, const QByteArray& body,
                                  const QByteArray& accept, int timeoutms, bool gzip,
                                  const QByteArray& contenttype) const;
    void SetUpPersist();
    void TearDownPersist();
    void ApplicationIdle();
    void FinishPersistRun();
    // The answers of the check before a retry came (on this thread): the run goes on.
    void FinishRetryCheck();
    // Applies whichever step of the batch persist ended while a flow waited.
    void FinishPersistStep();
    // Asks the server on a worker about the objects whose earlier batch failed unclearly.
    void StartRetryCheck(const QList<IQV_RESTObject*>& objects);
    void PersistRunSucceeded(qsizetype count);
    void PersistRunFailed(qsizetype count, const QString& reason);
    // Changes of objects the server no longer has are given up (each said lost on its own, see
    // ChangesOfGoneObjectLost): the failed tries they caused are over.
    void PersistChangesDropped(qsizetype count);
    void ForgetObject(IQV_RESTObject* obj);
    bool Skipped() const;
    // Whether objects of the entity may be written; logs once per entity (and metadata read)
    // that the server does not offer it.
    bool Writable(const QString& entity);
    void Log(const QString& line) const;
    void LogStatus(int status);
    // The result of a write of this program's that failed (or recovered), said in words (a text
    // of "LOG_MESSAGES" and its arguments): in the log and in the status bar, which gathers the
    // results of an upload or a synchronisation into one message. Only the log while the
    // program works offline after a refused sign-in: that was said, with what is kept.
    void SayWriteResult(const QString& key, const QString& english, const QVariantList& args);
    // Why a write of one object failed, in words: no answer, or the status of the answer.
    static QString FailureReason(int status);
    // An object as the user knows it: its name, else the words of its entity type.
    static QString ObjectInWords(const IQV_RESTObject* obj);
    // The objects of an entity type in words ("the guests"); the type itself where no words are
    // known.
    static QString EntityInWords(const QString& entity);
    // A read that brought no usable answer: the log console the first time in a row, the
    // status bar after that.
    void ReadFailed(int status, const QString& reason);
    // A write the server confirmed: the event counts as saved when nothing else of it waits
    // (WaitsForServer), also once the command that wrote it is over (the change of the model
    // that goes with the write is marked after it).
    void AfterWrite(int status);
    bool WaitsForServer() const;
    bool FSavedMarkDue = false;
    void MarkSavedWhenDue();
    // An object's own POST or PUT was refused or not answered: its change waits.
    void WriteNotConfirmed(IQV_RESTObject* obj);
    // The server no longer has the object this program was about to write (another user deleted
    // it): its change is given up and said once; the next poll takes the object away here.
    void ChangesOfGoneObjectLost(IQV_RESTObject* obj);
    // One logged write or audit read: "METHOD resource", the body, the status and the answer.
    // The log console opens for a fault, not for the answer `said` (one the program tells the
    // user in its own words: a seat taken meanwhile, an object gone already).
    TQVHttpResponse LoggedRequest(const QByteArray& method, const QString& resource, const QByteArray& body,
                                  int said = 0);
    // Adds the audit members of a 200 or 201 answer's "d" (and the URI of a 201) to jsondata;
    // false, logged, when the answer carries none.
    bool TakeAnswerAudit(const TQVHttpResponse& answer, const QString& request, TJsonOrderedObject& jsondata);
    // The list answer's entity objects with their URIs set; nothing (logged) when the answer
    // is missing, has no "d.results" or holds an entity the program cannot take.
    std::optional<QList<QJsonObject>> ReadListAnswer(IQV_RESTObjectList* list, bool retry);
    // The same of the list at a URI (an entity set with its filter).
    std::optional<QList<QJsonObject>> ReadRowsAnswer(const QString& uri, bool retry);
    // created: per part, the pending key of the object a POST part creates (else empty).
    bool SendSyncBatch(class TBATCHRequest& batch, const QString& entity,
                       const QHash<QString, IQV_RESTObject*>& pending,
                       const QHash<QString, QJsonObject>& sent, const QList<QString>& created, bool localwins);
    // The object's entity members as this client sends them, and a server entity object of
    // the object in the same form; both without the members the object works out from other
    // lists (IsDerivedRESTMember), which are no change of either side.
    QJsonObject LocalEntityJSON(IQV_RESTObject* obj) const;
    QJsonObject ServerEntityJSON(IQV_RESTObject* obj, const QJsonObject& server) const;
    // What a write of the object to the address `uri` sends of its body: every write passes
    // here. No member that holds a key goes without one where this program read one and never
    // took it away: a key member of the address goes as the address names it, and a key the
    // object and the server last agreed on while this program held none there (the row came
    // before the object the key names, or this program never keeps that member) goes as the
    // server had it. Each such mend is logged: the object should have kept the key itself.
    TJsonOrderedObject WithKeysAsRead(const IQV_RESTObject* obj, const QString& uri, TJsonOrderedObject body) const;
    // Whether two values of a member of the object's entity stand for the same thing: equal
    // JSON, no value in two spellings (null, an empty text, and for a key the zero key), or
    // what the object itself takes as alike (SameRESTValue).
    bool SameRESTValue(const IQV_RESTObject* obj, const QString& member, const QJsonValue& a,
                       const QJsonValue& b) const;
    // Whether every member of `local` but the audit members and the address is the same in
    // `server` (members only the server has are not looked at).
    bool SameEntityJSON(const IQV_RESTObject* obj, const QJsonObject& local, const QJsonObject& server) const;
    // The object and the server agree on the server's copy `server` (just taken or loaded).
    void RememberBase(IQV_RESTObject* obj, const QJsonObject& server);
    // Takes the server's copy: data, audit data, not modified, and that copy as the base. A
    // copy the object cannot read is skipped (see ReadServerEntity).
    void TakeServerCopy(IQV_RESTObject* obj, const QJsonObject& server);
    // Reads a server entity of the type `entity` with `read` (into a new object or one this
    // client holds). Anything another client could have stored may not be readable: such an
    // entity is skipped with a line in the log window naming it, and false is returned.
    bool ReadServerEntity(const QString& entity, const QJsonObject& server, const std::function<void()>& read);
    // The list's new object of a server entity; null when the list takes none or cannot read it.
    IQV_RESTObject* CreateFromServer(IQV_RESTObjectList* list, const QJsonObject& server);
    // The server confirmed the body `sent`; `answer` is the entity it answered with (may hold
    // only audit members).
    void ConfirmSent(IQV_RESTObject* obj, const QJsonObject& sent, const QJsonObject& answer);
    // What becomes of an object the batch persist sends again after a failed batch.
    enum class TRetryDecision {
        Send,        // it goes with this run
        Settled,     // the server's copy holds all of it: nothing is left to send
        Dropped,     // the server no longer has it: the change is given up, not saved
        Later,       // not merged (an answer too late, a copy that did not read): next run
        Unreachable  // the server could not be asked
    };
    // Before the batch persist sends an object again after a failed batch: takes what the
    // server answered about the object's audit members (asked on a worker, StartRetryCheck)
    // and, when the server's copy moved since the base, merges with it.
    TRetryDecision CheckBeforeRetry(IQV_RESTObject* obj);
    // The objects of a run held back because another user wrote them meanwhile: each merged
    // with its server copy (by key) and queued again when changes of this user are left.
    void MergeMovedObjects(const QHash<QString, QJsonObject>& copies);
    // Before a single PUT: whether the server's copy is still the one this client agreed on;
    // otherwise the object is merged with it, and the copy read again (another user may have
    // written while the user answered a question of the merge). Send: the PUT goes; Settled:
    // nothing of this user's is left to send; Later: the change waits (the server's copy kept
    // moving, or the module went offline).
    // Gone: the server no longer has the object (another user deleted it); nothing is sent.
    enum class TUpdateCheck { Send, Settled, Later, Gone };
    static constexpr int kUpdateMergeRounds = 5;
    TUpdateCheck CheckBeforeUpdate(IQV_RESTObject* obj);
    // The upload (local wins) of an object the server has, `server` its copy there: whether
    // the PUT goes. What only this user changed goes; what another user changed since this
    // client's copy is taken or merged, never overwritten.
    bool UploadNeedsPut(IQV_RESTObject* obj, const QJsonObject& server, bool localcopy);
    // Whether the event uploaded is a local file (a copy of a server event, or an event never
    // there): it marks no change, so every difference from the server counts.
    static bool UploadingLocalCopy();
    // Whether an object the server no longer has was deleted there by another user: this client
    // held it (the server confirmed it once) and holds it unchanged since the copy it and the
    // server last agreed on. An upload creates it again only when it sends the whole event
    // (IQVRESTClient::smUploadAll) or when this client changed it since.
    bool DeletedByOtherSinceHeld(IQV_RESTObject* obj) const;
    // Takes the objects another user deleted out of the list here too, as a synchronisation
    // takes that user's deletions, and says each in the log and the status bar.
    void DropDeletedByOthers(IQV_RESTObjectList* list, const QList<IQV_RESTObject*>& gone);
    // The words that say the upload left the object deleted (or, `back`, brought it back with
    // this user's changes).
    static QString UploadGoneText(const IQV_RESTObject* obj, bool back);
    // While the program takes in another user's deletions, what it changes in its other objects
    // to follow them (a deleted group or role taken off a guest) is no change of this user's:
    // each member such a change touched moves the object's agreed copy along, so that no
    // comparison with that copy counts it as this user's. Begin notes the objects of the current
    // event's lists other than `list` (which loses the deleted ones) as they are; End compares.
    void BeginFollowing(const IQV_RESTObjectList* list);
    void EndFollowing();
    // The objects noted by BeginFollowing, as they were then (LocalEntityJSON).
    QHash<IQV_RESTObject*, QJsonObject> FFollowBefore;
    // The upload under way sends every object (see IQVRESTClient::smUploadAll).
    bool FUploadingAll = false;
    // Whether the program is loading or synchronising (the model changes without the user).
    bool HostLoadingOrSyncing() const;
    // Keeps an object's change for the next sign-in: a PUT in the queue, a POST among the
    // unconfirmed writes for an object the server never had.
    void KeepUntilOnline(IQV_RESTObject* obj);
    // Sends the deletions kept while offline; true when none is left.
    bool SendPendingDeletions();
    // Sends the creations kept while offline (objects the server never had). One the server
    // refuses because another user's object took its address meanwhile (a seat taken) gives way
    // and is said as when it is made online (RESTCreateRefused).
    void SendKeptCreations();
    void SyncCurrentUser();
    // Asks for user name and password (prefilled); stores them when asked to. False on Cancel.
    bool AskCredentials(const QString& baseurl);
    // Goes offline after the sign-in was refused; the queued changes stay.
    void GoOfflineKeepingQueue();
    // Waits for a worker's future with the event loop turning; false when the user cancelled.
    // The cancel flag (when given) is raised then, to end the worker's exchange.
    bool AwaitWorker(const QFuture<void>& run, const THttpCancelFlag& cancel);
    // Waits for a step of the batch persist on its worker (see WaitForPersistRun).
    bool AwaitPersistStep(const QFuture<void>& step);
    void KeepFetched(const QList<TQVFetchedAnswer>& answers);
    // A JSON answer fetched and read on a worker as Exchange fetches (the window's thread waits
    // with its event loop turning); the error kCancelled when the user cancelled.
    TQVFetchedAnswer FetchJSON(const QString& resource, int timeoutms);
    THttpCancelFlag NewCancelFlag();
    // A request's bound (ms), cut to what is left of the end's (EndWaitsWithin).
    int BoundedTimeout(int timeoutms) const;
    // Times the end's bound (EndWaitsWithin); every wait leaves its loop when it fires.
    QTimer* EndTimer();
    // Whether the caller runs on the thread of the module (the window's), with an event loop.
    bool OnWindowThread() const;
    // The program closes and its windows are going: an exchange can show no waiting window and
    // runs at once, with a short bound. What the closing still sends while its window stands
    // (the settings) goes within a flow, behind the waiting window, with the same bound.
    bool WindowsGoing() const;

    IQVRESTHost* FHost;
    TQVHttpClient FClient;
    QString FBaseURL;
    std::atomic<bool> FRESTOnline{false};
    std::atomic<bool> FPersistModifiedLock{false};
    QHash<QString, IQV_RESTObject*> FModifiedQueue;
    // The objects of the run under way, by the lower-case URI they were sent under.
    QHash<QString, IQV_RESTObject*> FPersistRunTable;
    // Their PUT bodies under the same keys (the base of each once the server confirms).
    QHash<QString, QJsonObject> FPersistRunBodies;
    // Failed runs in a row.
    int FPersistFailures = 0;
    // Objects whose own POST or PUT the server did not confirm.
    QSet<IQV_RESTObject*> FUnconfirmedWrites;
    // See THeldCopy; by the lower-case address.
    QHash<QString, THeldCopy> FHeld;
    // Objects of the last run waiting for their merge, by key.
    QHash<QString, IQV_RESTObject*> FPersistMoved;
    // Objects this program changed while it took another user's changes, queued once that is
    // over (MarkModifiedAfterSync).
    QSet<IQV_RESTObject*> FAfterSync;
    // Objects whose merge may be asking the user right now (MergeWithServer under way). One
    // question per change: the batch persist, the list synchronisations and single writes
    // leave such an object to the answer, and it goes afterwards with its queue entry.
    QSet<IQV_RESTObject*> FMergeAsking;
    QFuture<TPersistOutcome> FPersistRun;
    // The check before a retry, under way on a worker, and its answers by URI key.
    bool FPersistChecking = false;
    QFuture<QList<TPersistRetryCheck>> FRetryCheckRun;
    QHash<QString, TPersistRetryCheck> FRetryChecks;
    QThreadPool FPersistPool;
    QTimer* FIdleTimer = nullptr;
    // Exchanges of the window's flows and of the poll.
    QThreadPool FExchangePool;
    // The cancel flags of exchanges under way (raised when the module goes).
    QList<std::weak_ptr<std::atomic<bool>>> FCancelFlags;
    THttpCancelFlag FPersistCancel;
    int FAwaitDepth = 0;
    int FFlowDepth = 0;
    bool FFlowCancelled = false;
    bool FWaitShown = false;
    // See EndWaitsWithin: the end's bound is set (FEnding) and when it passes (FEndTimer).
    // (Read by requests prepared on a worker: FEndDeadline is set before FEnding.)
    std::atomic<bool> FEnding{false};
    bool FEndPassed = false;
    QDeadlineTimer FEndDeadline;
    QTimer* FEndTimer = nullptr;
    // A batch answer came during a wait: applied once the wait is over.
    bool FPersistFinishDeferred = false;
    // See AbandonPersistRun.
    bool FPersistAbandoned = false;
    int FFetchesOutstanding = 0;
    int FPollTimeoutMs = TQVServerTimeouts::kPollMs;
    bool FAskingSignIn = false;
    // See KeepsChangesOffline.
    bool FOfflineSpell = false;
    // An object as this client held it just before a change made offline took it out here (a
    // command, or a deletion of its own): its members as the server keeps them (with its address
    // and audit members, as a server entity its list reads), what this client and the server
    // last agreed on, and the changes of this user's it held that the server did not have yet
    // (kept for the sign-in). A refusal of the change puts it back into its list so, and those
    // changes go to the server as every kept change does.
    struct TTakenObject {
        QString key;
        QString entity;
        QJsonObject server;
        bool hasbase = false;
        QJsonObject baselocal;
        QJsonObject baseserver;
        QStringList givenup;
        bool modified = false;
        // A PUT kept for the sign-in, and a POST (or a write not confirmed).
        bool queued = false;
        bool unconfirmed = false;
        // Its place in its list (IQV_RESTObject::RESTPlace).
        QStringList place;
    };
    TTakenObject TakenObjectOf(IQV_RESTObject* obj) const;
    // A deletion: the URI, the name the user knows, the entity type, and what this client holds
    // of the object: its stamps (0 for an object the server never confirmed), its members as
    // this client sends them (empty when not known) and the words that say it stayed; kept
    // offline, the object as it was then (put back when the deletion is left).
    struct TPendingDelete {
        QString uri;
        QString name;
        QString entity;
        qint64 created = 0;
        qint64 modif = 0;
        QJsonObject local;
        QString lefttext;
        std::shared_ptr<const TTakenObject> taken = {};
    };
    // Deletions kept while offline, by URI key.
    QHash<QString, TPendingDelete> FPendingDeletes;
    // The deletion of an object as this client holds it now.
    TPendingDelete DeletionOf(IQV_RESTObject* obj) const;
    // The guard of every deletion: whether the server's copy `server` is still the object this
    // client holds (the same creation, and unchanged since or holding what this client holds),
    // so that a deletion addressed by a position (a seat, a number, a pair of guests) never
    // removes another user's newer object there.
    bool StillHeldOnServer(const TPendingDelete& held, const QJsonObject& server, const IQV_RESTObject* obj) const;
    // Reads the server's copy and deletes it only while StillHeldOnServer: the DELETE's status,
    // 404 when the server had it no more, kDeleteLeft when another user's object stayed (said
    // as SayDeleteLeft), 0 without answer.
    int DeleteIfStillHeld(const TPendingDelete& held, const IQV_RESTObject* obj);
    // Tells the user, in the status bar and the log, that another user's object stayed, and
    // what of the user's own went with the refused command (`lost`, in words).
    void SayDeleteLeft(const TPendingDelete& held, const QStringList& lost = {});
    // The server's copy at the address, read to guard a deletion or a command: 200 with
    // `server` set, 404 when the server has none, else the status (500 for an answer without a
    // readable copy), logged.
    int ReadGuardCopy(const QString& uri, QJsonObject& server);
    // A command made offline (see BeginCommand): what guards it (its head and the objects it
    // must find as held, as this client held them then), the keys of the deletions it made, the
    // objects it wrote (kept for the sign-in) and the members it changed in the objects it
    // rewrote.
    struct TKeptCommand {
        QList<TPendingDelete> guards;
        // The server's rows that belong to the head (see TRESTCommandParts; `name` holds the
        // words that say the refusal), each of which must be one of the parts this client held
        // (`heldkeys`, their URI keys).
        QList<TRESTCommandParts::TRows> rows;
        QSet<QString> heldkeys;
        // The command writes into its head: a head gone from the server refuses it.
        bool intohead = false;
        // The addresses it makes objects at, which must be free, and the words when they are not.
        QStringList vacant;
        QString vacanttext;
        QStringList deletions;
        QList<IQV_RESTObject*> made;
        // Their keys (an object that goes tells the module only after it lost its own).
        QHash<IQV_RESTObject*, QString> madekeys;
        // What it changed in an object it rewrote: each member as it was before the command and
        // as the command left it.
        struct TRewritten {
            QString key;
            QStringList members;
            QJsonObject before;
            QJsonObject after;
        };
        QHash<IQV_RESTObject*, TRewritten> rewritten;
        QString lefttext;
        // The objects it took out here, in the order it took them, as they were before it.
        QList<TTakenObject> taken;
        // What it made or rewrote that a later change took out here since, by key (see
        // FWentBack and FTakeBackLater).
        QSet<QString> madegone;
        QHash<QString, TRewritten> rewrittengone;
    };
    int FCommandDepth = 0;
    // A command is being made offline: its parts are recorded in FCommandKept.
    bool FCommandRecording = false;
    TKeptCommand FCommandKept;
    // The rewritten objects of that command as they were before it.
    QHash<IQV_RESTObject*, QJsonObject> FCommandBefore;
    // Its head and the parts it holds, as they were before it (what it takes out of them goes
    // into its record as it was then).
    QHash<IQV_RESTObject*, TTakenObject> FCommandTaken;
    QList<TKeptCommand> FKeptCommands;
    // While kept commands are settled: what a refused one made that a later command took out
    // here (it went back with the refused one, and does not come back with the later one), and
    // what a refused one changed in an object a later command took out here (taken back when the
    // later one puts the object back), by key.
    QSet<QString> FWentBack;
    QHash<QString, TKeptCommand::TRewritten> FTakeBackLater;
    // What the refused ones made or changed, by key: a later command that took one of them out
    // here was made on a change that was not done.
    QSet<QString> FNotDone;
    // The refusal of a command that followed a change that was not done, in its own words.
    TPendingDelete FollowedRefusal(const TKeptCommand& command) const;
    // The uploads of the event under way, and the objects they left on the server.
    int FUploadDepth = 0;
    TRESTLeftObjects FLeftByUpload;
    // Their deletions left undone, by the names of the objects, said once at the end of the
    // upload.
    QStringList FUploadLeftNames;
    // "Deleted here, kept on the server …" with the names, in the status bar and the log;
    // nothing for none.
    void SayUploadDeletesLeft(const QStringList& names);
    // An object of the server's as the planner knows it: a guest by his name, a room, role or
    // group by its own, else by its kind.
    QString ServerObjectName(const QString& entity, const QJsonObject& server) const;
    // The changes of the copy the upload under way has yet to write, each with its words should
    // it go before it is written (a seating whose seat went with another user's plan); and
    // those words of the ones that went, said once at the end of the upload.
    QHash<IQV_RESTObject*, QString> FUploadUnwritten;
    QStringList FUploadNotWritten;
    void WatchUploadChanges();
    // At the sign-in, before anything kept is sent: the kept commands are checked in the order
    // they were made, each against what the earlier ones leave (see ReadCommandGuards), and a
    // command its guards refuse is taken back whole (RefuseKeptCommand). A command whose
    // guards got no answer waits, and so do its deletions and the commands made after it.
    void SettleKeptCommands();
    void RefuseKeptCommand(const TKeptCommand& command, const TPendingDelete& left);
    // A refused kept command takes back only its own change of an object it rewrote, on the
    // object as this user has it now (IQV_RESTObject::TakeBackRESTMember); the members it
    // cannot take back here come from the server's copy at the next synchronisation
    // (FRESTGivenUp). What is left of this user's changes goes to the server as every kept
    // change does.
    void TakeBackRewritten(IQV_RESTObject* obj, const TKeptCommand::TRewritten& change, QStringList& lost);
    // The members themselves; true when every one was taken back here.
    bool TakeBackMembers(IQV_RESTObject* obj, const TKeptCommand::TRewritten& change, QStringList& lost);
    // A member the object does not take back itself takes the value as a server copy brings it
    // (the object as it is, with that member's value); whether it holds the value then.
    bool TakeBackAsCopy(IQV_RESTObject* obj, const QString& member, const QJsonValue& value);
    // A refused kept command puts back what it took out here, each object into its list (in the
    // order of the event's lists: a room before its seatings, a guest before his), as this
    // client held it just before the command: its values, its base and its kept changes, which
    // go to the server as every kept change does. What this user made at its address since (a
    // later change) stays instead.
    void GiveBackTaken(const QList<TTakenObject>& taken, QStringList& lost);
    // The member's value with the command's change taken back: the value it had before the
    // command where nothing changed it since; a member merged part by part has the parts the
    // command changed put back as they were (also where a later change changed them again),
    // and keeps every other change of this user's, made before the command or after it; any
    // other member a later change replaced keeps that change. None where a version of a member
    // merged part by part does not read: it cannot be taken back here.
    std::optional<QJsonValue> TakenBackValue(const IQV_RESTObject* obj, const QString& member, const QJsonValue& before,
                                             const QJsonValue& after, const QJsonValue& now) const;
    // Reads the command's guards and the addresses it makes objects at: 200 when all are as the
    // command needs them (or gone already), kDeleteLeft when one is not (*left names it, with
    // the words that say the refusal once: `lefttext` for a guard, when given, else the
    // object's own; `vacanttext` for an address taken), 0 when a read got no answer.
    // `undone` (settling kept commands only): the deletions of the earlier kept commands that
    // were refused, by key. Then a row or an address that a change kept before the command
    // deletes or writes is this program's, not another user's (KeptBefore), and a row the
    // command writes over (TRows::rewritten) that a refused one deleted here stays, as that
    // refusal says: the command followed it, and is refused in those words (FollowedRefusal).
    int ReadCommandGuards(TKeptCommand& command, TPendingDelete* left, QHash<QString, TPendingDelete>* undone = nullptr);
    // Settling kept commands: whether the server's row `row` at `uri` (of the entity), which
    // belongs to the command's head but which the command does not hold, is this program's own:
    // deleted or written by a change kept before the command, and nobody changed it since. A
    // row an earlier refused kept command deleted here the command takes over and deletes with
    // its head, as it would have online (where it would have held the row): a part that goes
    // with the head (a seating, a ticket, a relation), never one it writes over.
    bool KeptBefore(TKeptCommand& command, const QString& uri, const QString& entity, const QJsonObject& row,
                    QHash<QString, TPendingDelete>& undone);
    // The command of `command` as it is kept: its head's guard first, then those of the parts it
    // holds, each with the words that name it when another user changed it.
    TKeptCommand CommandGuards(const TCommand& command) const;
    // Whether every one of the server's rows is one this client held and nobody changed since
    // (false also when a list could not be read): an upload deletes their head only then.
    bool RowsStillHeld(const QList<TRESTCommandParts::TRows>& parts);
    // Whether the deletion belongs to a kept command that waits for its guards.
    bool PartOfKeptCommand(const QString& key) const;
    // The members a refused command changed here count as unchanged by this user, so that the
    // merge with the server's copy `server` takes them from it.
    void GiveUpMembers(IQV_RESTObject* obj, const QJsonObject& server);
    // The next poll reads the entity's list again (another user's newer object stayed).
    static void SyncEntityAtNextPoll(const QString& entity);
    // This client holds the object's server copy as its audit data says.
    void HoldCopy(const IQV_RESTObject* obj);
    void ForgetHeld(const QString& uri);
    // Forgets the record of the list's entity set (the list is read whole again).
    void ForgetHeldOfList(const IQV_RESTObjectList* list);
    // The object whose own POST or PUT is under way (a refused sign-in during it counts it
    // among the kept changes).
    IQV_RESTObject* FWritingObject = nullptr;
    class TWritingObject {
    public:
        TWritingObject(TQVRESTModule* module, IQV_RESTObject* obj)
            : FModule(module), FPrevious(module->FWritingObject) {
            FModule->FWritingObject = obj;
        }
        ~TWritingObject() { FModule->FWritingObject = FPrevious; }
        TWritingObject(const TWritingObject&) = delete;
        TWritingObject& operator=(const TWritingObject&) = delete;

    private:
        TQVRESTModule* FModule;
        IQV_RESTObject* FPrevious;
    };
    // Depth of the module's own writes of server copies into objects.
    int FApplyingServerCopy = 0;
    // Counts one such write for its scope.
    class TApplyingServerCopy {
    public:
        explicit TApplyingServerCopy(TQVRESTModule* module) : FModule(module) { ++FModule->FApplyingServerCopy; }
        ~TApplyingServerCopy() { --FModule->FApplyingServerCopy; }
        TApplyingServerCopy(const TApplyingServerCopy&) = delete;
        TApplyingServerCopy& operator=(const TApplyingServerCopy&) = delete;

    private:
        TQVRESTModule* FModule;
    };
    QHash<QString, QJsonValue> FPrefetched;
    // The HTTP status each prefetched answer came with (0: none came).
    QHash<QString, int> FPrefetchedStatus;
    // The HTTP status of the last PerformRESTRequestJSon (0: no answer, offline or cancelled).
    int FLastReadStatus = 0;
    QTimer* FRetryTimer = nullptr;
    int FPersistRetryDelay = 0;
    mutable QMutex FCredentialsLock;
    QString FUserName;
    QString FPassword;
    QString FQVSessionID;
    std::unique_ptr<TRESTMetadata> restmetadata;
    // The fields held apart (FieldsApplied): per event, per object address its words and the
    // labels of its fields; and the fields said so far, as "event|entity|field".
    struct THeldApart {
        QString Words;
        // The fields by upper-case name, and the label of each.
        QStringList Fields;
        QStringList Captions;
    };
    QHash<QUuid, QMap<QString, THeldApart>> FHeldApart;
    QSet<QString> FHeldApartSaid;
    QSet<QUuid> FHeldApartLetGo;
    // The fields held that are still to be said, in the order they were held.
    struct THeldApartToSay {
        QUuid event;
        QString key;
        QString entity;
        QString field;
    };
    QList<THeldApartToSay> FHeldApartToSay;
    QTimer* FHeldApartTimer = nullptr;
    // The objects that hold fields apart, each with its event and key: an object that goes
    // takes its fields with it (ForgetObject).
    QHash<const IQV_RESTObject*, std::pair<QUuid, QString>> FHeldApartObjects;
    void ForgetHeldApartOf(const IQV_RESTObject* obj);
    // Holds the fields (their names and labels) of the object of the event; says those not said
    // yet now (`saynow`, the labels being the form's) or once the program is idle.
    void HoldApart(const QUuid& event, IQV_RESTObject* obj, const QString& words, const QList<TAppliedField>& fields,
                   bool saynow);
    // Says the fields held and not said yet, each object in one message; waits while the
    // program is busy or a modal window is open.
    void SayHeldApart();
    // A change of the object passes the module: the fields of its record the server lacks that
    // are new or changed since it last saw them are held (nothing outside a server event).
    void NoteFieldsApart(IQV_RESTObject* obj);
    // The object is as the server and this client agree (or as the program made it itself):
    // the fields of its record the server lacks are taken as seen, none of them held.
    void SeeFieldsApart(IQV_RESTObject* obj) const;
    // The fields of the object's record the server lacks, with their values, by upper-case name
    // (neither a field another list brings nor one the program only works with, "_…").
    QHash<QString, QString> FieldsApartOf(const IQV_RESTObject* obj) const;
    bool KeepsField(const IQV_RESTObject* obj, const QString& entity, const QString& field) const;
    // Entity types written to but missing from the metadata (each logged once).
    QSet<QString> FMissingEntities;
    // A failed read already opened the log console; later ones of the same streak only show
    // in the status bar.
    bool FReadFaultShown = false;
    // The read under way is answered "no such object" as one the caller settles by itself (an
    // upload creates what the server lacks): logged, but no fault to show.
    bool FAbsenceSettled = false;
    // The query under way may be refused by the server (PerformRESTQueryJSon): logged only.
    bool FRefusalSettled = false;
    TQVTimer* FPollTimer = nullptr;
    QAction* FGetPassword = nullptr;
};

// The lines that name unconfirmed changes to the user: one "- name" line each (sorted, the
// first twelve, then how many more), objects without a name of their own counted by entity
// type, and the deletions named as such.
QString UnconfirmedChangesText(const QList<IQV_RESTObject*>& objects, const QStringList& deletions = {});

// The key under which an object's URI is compared: percent-encoding undone, letter case
// ignored (the server's ids and the URIs built here write the same key either way).
QString RESTURIKey(const QString& uri);
// A member of a server object or a field of a record as planners know it: the server's own
// members (keys, pictures, colours, the records of rooms, roles and pictures) by
// "SYNC_FIELD_NAMES", the fields of guests, groups and roles by "DATA_TEXT", anything else as
// it is written.
QString RESTMemberCaption(const QString& name);

// Sets the member "__resturi" of a server entity object from its "__metadata" (which is
// removed); returns the URI.
QString SetEntityURI(QJsonObject& entity);

} // namespace qv
