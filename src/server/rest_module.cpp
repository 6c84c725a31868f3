#include "server/rest_module.h"

#include "eventdata/data_services.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/user_data.h"
#include "foundation/errors.h"
#include "foundation/ini_file.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "foundation/prompts.h"
#include "foundation/qv_timer.h"
#include "server/batch_request.h"
#include "server/guid_text.h"
#include "server/json_compare.h"
#include "server/odata_date.h"
#include "server/secret_store.h"

#include <QAction>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScopedValueRollback>
#include <QSysInfo>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <algorithm>

#include <unistd.h>

namespace qv {

namespace {

TQVRESTModule* gRESTModuleInstance = nullptr;

const QStringList kRESTModuleAuditMembers{QStringLiteral("Ts_create"), QStringLiteral("Ts_modif"),
                                QStringLiteral("Created_by"), QStringLiteral("Modified_by")};

// Rows the program keeps on the server for itself or its user, whatever event is open.
bool KeptForTheProgram(const IQV_RESTObject* obj) {
    static const QStringList kinds{QStringLiteral("Cardlayout"), QStringLiteral("Cardformat"), QStringLiteral("User"),
                                   QStringLiteral("Config")};
    return kinds.contains(obj->GetRESTEntity(), Qt::CaseInsensitive);
}

// Whether a server object carries readable audit stamps (the program cannot take it otherwise).
bool HasRESTAuditMembers(const QJsonObject& json) {
    return IsODataDate(json.value(QStringLiteral("Ts_create"))) &&
           IsODataDate(json.value(QStringLiteral("Ts_modif")));
}

// The four audit members of a server object into the body object.
void CopyRESTAudit(TJsonOrderedObject& target, const QJsonObject& source) {
    for (const QString& name : kRESTModuleAuditMembers)
        target.Insert(name, source.value(name).isUndefined() ? QJsonValue(QJsonValue::Null)
                                                              : source.value(name));
}

QString RESTStatusLine(int status) {
    return QString::number(status);
}

std::unique_ptr<TGenericDataSet> RESTDataOf(IQV_RESTObject* obj) {
    std::unique_ptr<TGenericDataSet> data = std::make_unique<TGenericDataSet>();
    obj->GetDBData(data);
    return data;
}

} // namespace

QString RESTURIKey(const QString& uri) {
    if (!uri.contains(u'%')) return uri.toLower();
    return QUrl::fromPercentEncoding(uri.toUtf8()).toLower();
}

QString SetEntityURI(QJsonObject& entity) {
    const QString uri = GetRESTURIOfJSON(entity);
    entity.remove(QStringLiteral("__metadata"));
    entity.insert(QStringLiteral("__resturi"), uri);
    return uri;
}

// ---- Creation ------------------------------------------------------------------------------

TQVRESTModule::TQVRESTModule(IQVRESTHost* host, QObject* parent)
    : QObject(parent), FHost(host), restmetadata(std::make_unique<TRESTMetadata>()) {
    setObjectName(QStringLiteral("QVRESTModule"));
    FQVSessionID = QSysInfo::machineHostName() + u'_' + QString::number(qint64(::getpid()));
    FPollTimer = new TQVTimer(this);
    FPollTimer->SetInterval(10000);
    FGetPassword = new QAction(QStringLiteral("getPassword"), this);
    FGetPassword->setObjectName(QStringLiteral("getPassword"));
    FExchangePool.setMaxThreadCount(4);
    SetUpPersist();
    gRESTModuleInstance = this;
}

TQVRESTModule::~TQVRESTModule() {
    FPollTimer->Off();
    // Exchanges under way end at once; their answers are dropped.
    for (const std::weak_ptr<std::atomic<bool>>& w : std::as_const(FCancelFlags))
        if (const THttpCancelFlag flag = w.lock()) flag->store(true);
    if (FPersistCancel) FPersistCancel->store(true);
    TearDownPersist();
    FExchangePool.waitForDone();
    if (gRESTModuleInstance == this) gRESTModuleInstance = nullptr;
}

TQVRESTModule* TQVRESTModule::Instance() {
    return gRESTModuleInstance;
}

QString TQVRESTModule::SecretKey(const QString& baseurl, const QString& user) {
    return QStringLiteral("server %1 user %2").arg(baseurl.toLower(), user.toLower());
}

QString TQVRESTModule::UserName() const {
    QMutexLocker lock(&FCredentialsLock);
    return FUserName;
}

void TQVRESTModule::SetERESTOnline(bool value) {
    FRESTOnline = value;
    // Online again, or offline on purpose: the changes kept offline are sent, or dropped below.
    FOfflineSpell = false;
    if (value) {
        // What the program kept of its own while it was not signed in goes now.
        if (!FModifiedQueue.isEmpty() && !FIdleTimer->isActive()) FIdleTimer->start(0);
        return;
    }
    // Exchanges under way end at once.
    for (const std::weak_ptr<std::atomic<bool>>& w : std::as_const(FCancelFlags))
        if (const THttpCancelFlag flag = w.lock()) flag->store(true);
    ClearPrefetched();
    // A running batch persist finishes first; what is still queued of an event stays marked
    // modified on the objects and goes with the next synchronisation. What the program keeps on
    // the server of its own (card layouts and formats, users, settings) is no event's: it stays
    // queued and goes once the program is signed in again.
    WaitForPersistRun();
    FModifiedQueue.removeIf([](const auto& it) { return !KeptForTheProgram(it.value()); });
    FPendingDeletes.clear();
    FKeptCommands.clear();
    FWentBack.clear();
    FTakeBackLater.clear();
    FNotDone.clear();
    FRetryTimer->stop();
    FPersistRetryDelay = 0;
    FPersistFailures = 0;
    FPollTimer->Off();
}

// ---- Connection ----------------------------------------------------------------------------

void TQVRESTModule::GoOnline(const QString& baseurl) {
    if (FRESTOnline && baseurl.compare(FBaseURL, Qt::CaseInsensitive) == 0) return;
    if (FRESTOnline) {
        restmetadata = std::make_unique<TRESTMetadata>();
        SetERESTOnline(false);
        // Another server: what the program kept for the one before is not sent there.
        FModifiedQueue.clear();
    }
    if (!baseurl.isEmpty()) Initialize(baseurl);
}

bool TQVRESTModule::Initialize(const QString& baseurl) {
    try {
        // The sign-in waits with a window that can cancel it.
        const TWaitFlow flow(this);
        // After a refused sign-in the kept changes wait for the next try.
        const bool keeping = FOfflineSpell;
        const auto giveUp = [this, keeping] {
            if (keeping)
                GoOfflineKeepingQueue();
            else
                SetERESTOnline(false);
            return false;
        };
        if (!ConnectToServer(baseurl)) return keeping ? false : giveUp();
        FBaseURL = baseurl;
        SetERESTOnline(true);
        // The user list and what the program reads next do not depend on each other: they
        // are fetched side by side, each once.
        QStringList resources{UserList().GetRESTURI()};
        if (FHost) resources += FHost->SignInResources();
        if (!Prefetch(resources, true) || flow.Cancelled()) return giveUp();
        SyncCurrentUser();
        if (flow.Cancelled()) return giveUp();
        if (FHost) FHost->SignedIn();
        // Changes kept while offline go now.
        if (!FModifiedQueue.isEmpty()) FIdleTimer->start(0);
        return true;
    } catch (const std::exception& e) {
        Log(QStringLiteral("Error : ") + QString::fromUtf8(e.what()));
        return FRESTOnline;
    }
}

void TQVRESTModule::SyncCurrentUser() {
    TUserList& users = UserList();
    SyncObjectListFromREST(&users);
    const QString name = UserName();
    TQV_User* user = users.GetUser(name);
    if (!user) {
        std::unique_ptr<TQV_User> created = TQV_User::CreateUser(name);
        user = created.release();
        users.AddUser(user);
        CreateRESTObjectStatus(user);
    }
    if (FHost) FHost->SetCurrentUser(user);
}

bool TQVRESTModule::ConnectToServer(const QString& baseurl) {
    FBaseURL = baseurl;
    for (;;) {
        // The probe's answer is the metadata document: it is read once.
        const TQVHttpResponse answer =
            Execute("GET", QStringLiteral("$metadata"), {}, "application/xml", TQVServerTimeouts::kTransferMs);
        if (answer.Cancelled()) {
            Log(QStringLiteral("$metadata: the sign-in was cancelled"));
            QMutexLocker lock(&FCredentialsLock);
            FUserName.clear();
            FPassword.clear();
            return false;
        }
        if (answer.status == 0) {
            Log(QStringLiteral("$metadata: ") + answer.error);
            if (AskRetryOrOk(QStringLiteral("SERVERCONNECTFAILURE"), {baseurl}) == mrRetry) continue;
            return false;
        }
        if (answer.status == 200) {
            restmetadata = std::make_unique<TRESTMetadata>();
            FMissingEntities.clear();
            QString error;
            if (!restmetadata->ParseMetadata(QString::fromUtf8(answer.body), &error))
                Log(QStringLiteral("$metadata: ") + error);
            QMutexLocker lock(&FCredentialsLock);
            if (FUserName.isEmpty() && FHost) FUserName = FHost->LoginName();
            return true;
        }
        if (answer.status == 401) {
            {
                // The first sign-in starts from the settings, not from a user refused before.
                QMutexLocker lock(&FCredentialsLock);
                FUserName.clear();
            }
            if (!AskCredentials(baseurl)) {
                QMutexLocker lock(&FCredentialsLock);
                FUserName.clear();
                FPassword.clear();
                return false;
            }
            continue;
        }
        Log(QStringLiteral("$metadata: Status: %1").arg(answer.status));
        QMutexLocker lock(&FCredentialsLock);
        FUserName.clear();
        FPassword.clear();
        return false;
    }
}

void TQVRESTModule::Authenticate(TQVHttpRequest& request) const {
    QMutexLocker lock(&FCredentialsLock);
    if (FUserName.isEmpty()) return;
    request.user = FUserName.toLower();
    request.password = FPassword;
    request.headers.append(qMakePair(QByteArray("REMOTE_USER"), FUserName.toUtf8()));
    request.headers.append(qMakePair(QByteArray("QV_SESSIONID"), FQVSessionID.toUtf8()));
}

TQVHttpResponse TQVRESTModule::Execute(const QByteArray& method, const QString& resource,
                                       const QByteArray& body, const QByteArray& accept,
                                       int timeoutms, bool gzip, const QByteArray& contenttype) {
    TQVHttpResponse answer = Exchange(PrepareRequest(method, resource, body, accept, timeoutms, gzip, contenttype));
    // Credentials refused after the sign-in: asked once, then the request goes again.
    if (answer.status == 401 && FRESTOnline && OnWindowThread() && SignInAgain())
        answer = Exchange(PrepareRequest(method, resource, body, accept, timeoutms, gzip, contenttype));
    return answer;
}

TQVHttpRequest TQVRESTModule::PrepareRequest(const QByteArray& method, const QString& resource,
                                             const QByteArray& body, const QByteArray& accept, int timeoutms,
                                             bool gzip, const QByteArray& contenttype) const {
    TQVHttpRequest request;
    request.method = method;
    request.url = TQVHttpClient::JoinURL(FBaseURL, resource);
    request.body = body;
    request.timeoutMs = BoundedTimeout(timeoutms);
    request.acceptGzip = gzip;
    request.headers.append(qMakePair(QByteArray("Accept-Charset"), QByteArray("UTF-8, *;q=0.8")));
    if (!accept.isEmpty()) request.headers.append(qMakePair(QByteArray("Accept"), accept));
    if (!contenttype.isEmpty() && (!body.isEmpty() || method == "POST" || method == "PUT"))
        request.headers.append(qMakePair(QByteArray("Content-Type"), contenttype));
    Authenticate(request);
    return request;
}

// ---- Single requests -----------------------------------------------------------------------

void TQVRESTModule::Log(const QString& line) const {
    TQVLogger::Log(line);
}

void TQVRESTModule::LogStatus(int status) {
    // Offline after a refused sign-in the user was told already, in words.
    if (KeepsChangesOffline()) return;
    if (status >= 400 || status == 0)
        if (FHost) FHost->ShowLogConsole();
}

void TQVRESTModule::SayWriteResult(const QString& key, const QString& english, const QVariantList& args) {
    const QString text = FormatText(LocalizeTextLF(QStringLiteral("LOG_MESSAGES"), key, english), args);
    Log(text);
    if (FHost && !KeepsChangesOffline()) FHost->ShowStatusLine(text);
}

QString TQVRESTModule::FailureReason(int status) {
    if (status == 0)
        return LocalizeTextLF(QStringLiteral("LOG_MESSAGES"), QStringLiteral("SERVER_NO_ANSWER"), QStringLiteral("no answer"));
    return FormatText(LocalizeTextLF(QStringLiteral("LOG_MESSAGES"), QStringLiteral("SERVER_ANSWER_STATUS"),
                                     QStringLiteral("status %d")),
                      {status});
}

QString TQVRESTModule::ObjectInWords(const IQV_RESTObject* obj) {
    const QString name = obj->GetRESTDisplayName();
    return name.trimmed().isEmpty() || name == obj->GetRESTURI() ? EntityInWords(obj->GetRESTEntity()) : name;
}

QString TQVRESTModule::EntityInWords(const QString& entity) {
    static const QSet<QString> known{QStringLiteral("Event"),     QStringLiteral("Guest"),      QStringLiteral("Guestgroup"),
                                     QStringLiteral("Guestrelation"), QStringLiteral("EventRoomlayout"), QStringLiteral("Seatinfo"),
                                     QStringLiteral("Seating"),   QStringLiteral("Ticket"),     QStringLiteral("Role"),
                                     QStringLiteral("Image"),     QStringLiteral("Report"),     QStringLiteral("Cardformat"),
                                     QStringLiteral("Cardlayout"), QStringLiteral("Config"),    QStringLiteral("User")};
    if (!known.contains(entity)) return entity;
    return LocalizeTextLF(QStringLiteral("LOG_MESSAGES"), QStringLiteral("SERVER_WORDS_") + entity, entity);
}

TQVHttpResponse TQVRESTModule::LoggedRequest(const QByteArray& method, const QString& resource,
                                             const QByteArray& body, int said) {
    Log(QString::fromLatin1(method) + u' ' + resource);
    if (!body.isEmpty()) Log(QString::fromLatin1(body));
    const TQVHttpResponse answer = Execute(method, resource, body, "application/json", TQVServerTimeouts::kRequestMs);
    Log(RESTStatusLine(answer.status));
    Log(answer.error.isEmpty() ? QString::fromUtf8(answer.body) : answer.error);
    if (answer.status != said) LogStatus(answer.status);
    return answer;
}

bool TQVRESTModule::TakeAnswerAudit(const TQVHttpResponse& answer, const QString& request,
                                    TJsonOrderedObject& jsondata) {
    const QJsonObject reply = QJsonDocument::fromJson(answer.body).object();
    const QJsonObject d = reply.value(QStringLiteral("d")).toObject();
    if (!HasRESTAuditMembers(d)) {
        Log(request + QStringLiteral(": the answer carries no audit data; it is not taken"));
        return false;
    }
    if (answer.status == 201) jsondata.Insert(QStringLiteral("__resturi"), GetRESTURIOfJSON(reply));
    CopyRESTAudit(jsondata, d);
    return true;
}

int TQVRESTModule::PerformInsertJson(TJsonOrderedObject& jsondata, const QString& targetentity, int said) {
    const TQVHttpResponse answer = LoggedRequest("POST", targetentity, jsondata.ToJson(), said);
    if (answer.status == 201 && !TakeAnswerAudit(answer, QStringLiteral("POST ") + targetentity, jsondata)) return 0;
    return answer.status;
}

int TQVRESTModule::PerformUpdateJson(TJsonOrderedObject& jsondata, const QString& targetentity) {
    const TQVHttpResponse answer = LoggedRequest("PUT", targetentity, jsondata.ToJson());
    if (answer.status == 204 && PerformReadAudit(jsondata, targetentity) != 200) return 0;
    if (answer.status == 200 && !TakeAnswerAudit(answer, QStringLiteral("PUT ") + targetentity, jsondata)) return 0;
    return answer.status;
}

int TQVRESTModule::PerformReadAudit(TJsonOrderedObject& jsondata, const QString& targetentity) {
    const QString resource = targetentity + QStringLiteral("?$select=Ts_create,Ts_modif,Created_by,Modified_by");
    const TQVHttpResponse answer = LoggedRequest("GET", resource, {});
    if (answer.status == 200 && !TakeAnswerAudit(answer, QStringLiteral("GET ") + resource, jsondata)) return 0;
    return answer.status;
}

int TQVRESTModule::PerformDelete(const QString& targetentity) {
    // Gone already (another user deleted it too): no fault.
    return LoggedRequest("DELETE", targetentity, {}, 404).status;
}

void TQVRESTModule::ReadFailed(int status, const QString& reason) {
    if (KeepsChangesOffline()) return;
    if (!FReadFaultShown) {
        LogStatus(status);
        FReadFaultShown = true;
        return;
    }
    // The same trouble again (a poll every few seconds): the log console was opened once.
    if (FHost)
        FHost->ShowStatusMessage(FormatText(
            LocalizeText(QStringLiteral("LOG_MESSAGES"), QStringLiteral("SERVER_READ_FAILED"),
                         QStringLiteral("SERVER_READ_FAILED")),
            {reason}));
}

QJsonValue TQVRESTModule::PerformRESTRequestJSon(const QString& resource) {
    FLastReadStatus = 0;
    if (!FRESTOnline) return QJsonValue(QJsonValue::Undefined);
    // An answer fetched ahead by the flow (already logged when missing).
    if (const auto it = FPrefetched.constFind(resource); it != FPrefetched.constEnd()) {
        const QJsonValue value = it.value();
        FPrefetched.erase(it);
        FLastReadStatus = FPrefetchedStatus.take(resource);
        return value;
    }
    // Fetched and read on a worker: a large answer takes seconds to read.
    TQVFetchedAnswer answer = FetchJSON(resource, TQVServerTimeouts::kTransferMs);
    // Credentials refused after the sign-in: asked once, then the request goes again.
    if (answer.status == 401 && FRESTOnline && OnWindowThread() && SignInAgain())
        answer = FetchJSON(resource, TQVServerTimeouts::kTransferMs);
    if (answer.error == TQVHttpResponse::kCancelled) return QJsonValue(QJsonValue::Undefined);
    FLastReadStatus = answer.status;
    if (answer.status != 200) {
        Log(QStringLiteral("Status: %1 %2").arg(answer.status).arg(
            answer.error.isEmpty() ? QString::fromUtf8(answer.bodyhead) : answer.error));
        if ((answer.status >= 400 || answer.status == 0) && !(answer.status == 404 && FAbsenceSettled) &&
            !(FRefusalSettled && QueryRefused(answer.status)))
            ReadFailed(answer.status, answer.status == 0 ? answer.error : QString::number(answer.status));
        return QJsonValue(QJsonValue::Undefined);
    }
    if (!answer.json.isObject()) {
        Log(QStringLiteral("GET %1: %2").arg(resource, answer.error));
        ReadFailed(500, answer.contenttype.isEmpty() ? answer.error : QString::fromLatin1(answer.contenttype));
        return QJsonValue(QJsonValue::Undefined);
    }
    FReadFaultShown = false;
    return answer.json;
}

QJsonValue TQVRESTModule::PerformRESTQueryJSon(const QString& resource, int& status) {
    QJsonValue answer;
    {
        const QScopedValueRollback<bool> refusal(FRefusalSettled, true);
        answer = PerformRESTRequestJSon(resource);
    }
    status = FLastReadStatus;
    return answer;
}

int TQVRESTModule::PerformReadJson(QJsonObject& jsondata, const QString& targetentity) {
    const QJsonValue answer = PerformRESTRequestJSon(targetentity);
    if (!answer.isObject()) return 404;
    const QJsonValue d = answer.toObject().value(QStringLiteral("d"));
    if (!d.isObject()) {
        Log(QStringLiteral("GET %1: the answer has no \"d\" object").arg(targetentity));
        return 404;
    }
    jsondata = d.toObject();
    SetEntityURI(jsondata);
    return 200;
}

int TQVRESTModule::PerformTest(const QString& targetentity) {
    if (!FRESTOnline) return 404;
    const TQVHttpResponse answer = Execute("GET", targetentity, {}, "application/json", TQVServerTimeouts::kRequestMs);
    Log(QStringLiteral("Status: ") + RESTStatusLine(answer.status));
    return answer.status;
}

// ---- Object operations ---------------------------------------------------------------------

bool TQVRESTModule::Skipped() const {
    return (!FRESTOnline && !FOfflineSpell) || HostLoadingOrSyncing();
}

bool TQVRESTModule::HostLoadingOrSyncing() const {
    return FHost && (FHost->IsLoading() || FHost->IsSyncing());
}

bool TQVRESTModule::Writable(const QString& entity) {
    if (OffersEntity(entity)) return true;
    if (!FMissingEntities.contains(entity)) {
        FMissingEntities.insert(entity);
        TQVLogger::Log(QStringLiteral("SERVER_ENTITY_MISSING"), {FBaseURL, entity});
    }
    return false;
}

void TQVRESTModule::AfterWrite(int status) {
    // Only a confirmed write puts the event's changes on the server, and only when no other
    // change waits for its confirmation.
    if (status / 100 != 2 || FHost == nullptr || WaitsForServer()) return;
    FHost->MarkEventSaved();
    // The command that wrote it marks its change of the model after the write: the mark goes
    // again once the command is over.
    FSavedMarkDue = true;
    if (!FIdleTimer->isActive()) FIdleTimer->start(0);
}

bool TQVRESTModule::WaitsForServer() const {
    return !FModifiedQueue.isEmpty() || !FUnconfirmedWrites.isEmpty() || !FPersistMoved.isEmpty() || !FPendingDeletes.isEmpty() ||
           !FAfterSync.isEmpty() || FPersistModifiedLock.load();
}

void TQVRESTModule::SynchronizationOver() {
    if (FRESTOnline && FHost && !WaitsForServer()) FHost->MarkEventSaved();
}

void TQVRESTModule::MarkSavedWhenDue() {
    // Not within a command or a flow that waits for the server: the wait's end comes back here.
    if (!FSavedMarkDue || FAwaitDepth > 0 || FCommandDepth > 0 || HostLoadingOrSyncing()) return;
    FSavedMarkDue = false;
    if (FRESTOnline && FHost && !WaitsForServer()) FHost->MarkEventSaved();
}

void TQVRESTModule::WriteNotConfirmed(IQV_RESTObject* obj) {
    FUnconfirmedWrites.insert(obj);
    // The object tells the module when it goes.
    obj->FRESTQueued = true;
}

void TQVRESTModule::KeepUntilOnline(IQV_RESTObject* obj) {
    // A part of a command goes, or stays, with its head.
    if (FCommandRecording && !FCommandBefore.contains(obj) && !FCommandKept.made.contains(obj))
        FCommandKept.made.append(obj);
    if (obj->GetAuditData().Ts_create == 0) {
        // The server never had it: it is created when the module is online again.
        WriteNotConfirmed(obj);
    } else {
        const QString key = RESTURIKey(obj->GetRESTURI());
        if (obj->FRESTQueued) FModifiedQueue.removeIf([obj, &key](const auto& it) { return it.value() == obj && it.key() != key; });
        FModifiedQueue.insert(key, obj);
        obj->FRESTQueued = true;
    }
    if (FHost) FHost->MarkEventUnsaved();
}

int TQVRESTModule::CreateRESTObjectStatus(IQV_RESTObject* obj) {
    if (!obj || Skipped() || !Writable(obj->GetRESTEntity())) return 0;
    NoteFieldsApart(obj);
    if (!FRESTOnline) {
        KeepUntilOnline(obj);
        return 0;
    }
    const TWritingObject writing(this, obj);
    const std::unique_ptr<TGenericDataSet> data = RESTDataOf(obj);
    TJsonOrderedObject body = WithKeysAsRead(obj, QString(), restmetadata->GetEntityJSONData(*data, obj->GetRESTEntity()));
    // A key another user took meanwhile (a seat) is said by the object.
    const int status = PerformInsertJson(body, obj->GetRESTCreateURI(), obj->SaysRefusedCreation() ? 409 : 0);
    if (status == 201) {
        obj->SetRESTURI(body.Value(QStringLiteral("__resturi")).toString());
        obj->SetAuditDataJson(body.ToObject());
        ConfirmSent(obj, LocalEntityJSON(obj), {});
    } else {
        WriteNotConfirmed(obj);
        // Another user's object took its address: the object says that itself.
        if (!(status == 409 && obj->SaysRefusedCreation()))
            SayWriteResult(QStringLiteral("SERVER_WRITE_KEPT"),
                           QStringLiteral("The server did not take the change to %s (%s); kept here for File > Synchronize with Server"),
                           {ObjectInWords(obj), FailureReason(status)});
    }
    AfterWrite(status);
    return status;
}

bool TQVRESTModule::UploadingLocalCopy() {
    IQVDataServices* services = GetDataServices();
    return services != nullptr && services->CurrentEvent() != nullptr && !services->ServerEventOpen();
}

bool TQVRESTModule::UploadNeedsPut(IQV_RESTObject* obj, const QJsonObject& server, bool localcopy) {
    // The local data decides such an object's values: whatever differs is written.
    if (obj->MirrorsLocalData())
        return !SameEntityJSON(obj, LocalEntityJSON(obj), ServerEntityJSON(obj, server));
    if (GetJSONDateMillis(server, QStringLiteral("Ts_modif")) == obj->GetAuditData().Ts_modif) {
        // The server's copy is the one this client holds: what differs from it is this user's.
        // The open server event marks each change; a copy kept as a local file marks none, so
        // there every difference is sent.
        const bool put = (ChangedHere(obj) || localcopy) &&
                         !SameEntityJSON(obj, LocalEntityJSON(obj), ServerEntityJSON(obj, server));
        if (obj->IsModified() && !put) obj->SetModified(false);
        return put;
    }
    if (!localcopy && !ChangedHere(obj) && obj->FRESTHasBase) {
        // An unchanged copy that the server has since moved on from. (A copy kept as a local
        // file marks no change: its base tells what changed, in the merge.)
        TakeServerCopy(obj, server);
        return false;
    }
    return MergeWithServer(obj, server);
}

int TQVRESTModule::UploadRESTObject(IQV_RESTObject* obj) {
    if (!obj || Skipped() || !FRESTOnline) return 0;
    QJsonObject server;
    int read = 0;
    {
        const QScopedValueRollback<bool> absence(FAbsenceSettled, true);
        read = PerformReadJson(server, obj->GetRESTURI());
    }
    if (read != 200 || !HasRESTAuditMembers(server)) {
        // The server that has no such object gets it; for any other answer the PUT's own
        // answer tells.
        if (LastReadStatus() == 404) return CreateRESTObjectStatus(obj);
        return UpdateRESTObjectStatus(obj);
    }
    if (!UploadNeedsPut(obj, server, UploadingLocalCopy())) return 200;
    return UpdateRESTObjectStatus(obj);
}

TQVRESTModule::TUpdateCheck TQVRESTModule::CheckBeforeUpdate(IQV_RESTObject* obj) {
    if (obj->GetAuditData().Ts_create == 0) return TUpdateCheck::Send;
    // The user is being asked about this object already: the change goes after the answer.
    if (FMergeAsking.contains(obj)) return TUpdateCheck::Later;
    // A question about a field both users changed may stay open while a third user writes:
    // the server's copy is read again after each merge, until it is the one merged with.
    for (int round = 0; round < kUpdateMergeRounds; ++round) {
        QJsonObject server;
        int read = 0;
        {
            // No such object is no fault to show: it is said as a change lost.
            const QScopedValueRollback<bool> absence(FAbsenceSettled, true);
            read = PerformReadJson(server, obj->GetRESTURI());
        }
        if (read != 200 && LastReadStatus() == 404) return TUpdateCheck::Gone;
        // Without a readable copy the PUT goes out and its own answer tells.
        if (read != 200 || !HasRESTAuditMembers(server)) return FRESTOnline ? TUpdateCheck::Send : TUpdateCheck::Later;
        if (GetJSONDateMillis(server, QStringLiteral("Ts_modif")) == obj->GetAuditData().Ts_modif)
            return TUpdateCheck::Send;
        Log(obj->GetRESTURI() + QStringLiteral(": changed on the server since this copy; the changes are merged"));
        bool taken = false;
        // Not merged (the answer came too late, the copy did not read): the batch tries again.
        if (!MergeWithServer(obj, server, &taken)) return taken ? TUpdateCheck::Settled : TUpdateCheck::Later;
    }
    // Others keep writing: the change waits for the batch, which checks again.
    return TUpdateCheck::Later;
}

int TQVRESTModule::UpdateRESTObjectStatus(IQV_RESTObject* obj) {
    if (!obj || Skipped() || !Writable(obj->GetRESTEntity())) return 0;
    NoteFieldsApart(obj);
    if (!FRESTOnline) {
        KeepUntilOnline(obj);
        return 0;
    }
    const TWritingObject writing(this, obj);
    // What another user wrote since this client's copy is merged, never overwritten.
    switch (CheckBeforeUpdate(obj)) {
    case TUpdateCheck::Settled:
        FUnconfirmedWrites.remove(obj);
        AfterWrite(200);
        return 200;
    case TUpdateCheck::Gone:
        ChangesOfGoneObjectLost(obj);
        return 404;
    case TUpdateCheck::Later:
        if (FRESTOnline) {
            FUnconfirmedWrites.remove(obj);
            MarkModified(obj);
        } else {
            KeepUntilOnline(obj);
        }
        return 0;
    case TUpdateCheck::Send:
        break;
    }
    const std::unique_ptr<TGenericDataSet> data = RESTDataOf(obj);
    TJsonOrderedObject body = restmetadata->GetEntityJSONDataForUpdate(*data, obj->GetRESTEntity());
    const QJsonObject sent = body.ToObject();
    body = WithKeysAsRead(obj, obj->GetRESTURI(), body);
    const int status = PerformUpdateJson(body, obj->GetRESTURI());
    if (status == 200 || status == 204) {
        obj->SetAuditDataJson(body.ToObject());
        ConfirmSent(obj, sent, {});
    } else if (!FRESTOnline) {
        // The sign-in was refused meanwhile: the change waits for the next one.
        KeepUntilOnline(obj);
    } else if (status == 404) {
        // Deleted by another user between the read and the write.
        ChangesOfGoneObjectLost(obj);
        return status;
    } else {
        WriteNotConfirmed(obj);
        SayWriteResult(QStringLiteral("SERVER_WRITE_KEPT"),
                       QStringLiteral("The server did not take the change to %s (%s); kept here for File > Synchronize with Server"),
                       {ObjectInWords(obj), FailureReason(status)});
    }
    AfterWrite(status);
    return status;
}

void TQVRESTModule::ChangesOfGoneObjectLost(IQV_RESTObject* obj) {
    // Said once, here: the synchronisation that takes the object away then finds no change of
    // this user's left in it.
    FUnconfirmedWrites.remove(obj);
    FModifiedQueue.removeIf([obj](const auto& it) { return it.value() == obj; });
    const QString text = FormatText(LocalizeTextLF(QStringLiteral("LOG_MESSAGES"), QStringLiteral("SERVER_CHANGES_LOST"),
                                                   QStringLiteral("%s was deleted by another user; your unsaved changes are lost")),
                                    {ObjectInWords(obj)});
    Log(text);
    if (FHost) FHost->ShowStatusLine(text);
    SyncEntityAtNextPoll(obj->GetRESTEntity());
}

int TQVRESTModule::DeleteRESTObjectStatus(IQV_RESTObject* obj) {
    if (!obj || Skipped() || !Writable(obj->GetRESTEntity())) return 0;
    const QString uri = obj->GetRESTURI();
    if (uri.isEmpty()) return 0;
    if (!FRESTOnline) {
        // A command kept for the sign-in puts it back as it is now when it is refused.
        if (FCommandRecording) FCommandKept.taken.append(FCommandTaken.contains(obj) ? FCommandTaken.take(obj) : TakenObjectOf(obj));
        // Deleted while offline: the server deletes it when the module is online again. What
        // the server never had needs nothing.
        if (obj->GetAuditData().Ts_create != 0) {
            TPendingDelete deletion = DeletionOf(obj);
            deletion.taken = std::make_shared<const TTakenObject>(FCommandRecording ? FCommandKept.taken.constLast() : TakenObjectOf(obj));
            FPendingDeletes.insert(RESTURIKey(uri), deletion);
            // A part of a command goes, or stays, with its head.
            if (FCommandRecording) FCommandKept.deletions.append(RESTURIKey(uri));
            if (FHost) FHost->MarkEventUnsaved();
        }
        return 0;
    }
    TPendingDelete deletion = DeletionOf(obj);
    const int status = DeleteIfStillHeld(deletion, obj);
    // The sign-in was refused meanwhile: the deletion waits for the next one.
    if (status / 100 != 2 && status != 404 && status != kDeleteLeft && !FRESTOnline && obj->GetAuditData().Ts_create != 0) {
        deletion.taken = std::make_shared<const TTakenObject>(TakenObjectOf(obj));
        FPendingDeletes.insert(RESTURIKey(uri), deletion);
    } else if (status / 100 != 2 && status != 404 && status != kDeleteLeft) {
        // Refused or not answered: the server keeps it, and this program reads it again.
        SayWriteResult(QStringLiteral("SERVER_DELETE_REFUSED"),
                       QStringLiteral("The server refused to delete %s (%s): it stays there and shows here again"),
                       {ObjectInWords(obj), FailureReason(status)});
        SyncEntityAtNextPoll(obj->GetRESTEntity());
    }
    AfterWrite(status == 404 || status == kDeleteLeft ? 200 : status);
    return status;
}

TQVRESTModule::TPendingDelete TQVRESTModule::DeletionOf(IQV_RESTObject* obj) const {
    const TAuditData audit = obj->GetAuditData();
    return {obj->GetRESTURI(), obj->GetRESTDisplayName(), obj->GetRESTEntity(), audit.Ts_create, audit.Ts_modif,
            restmetadata && restmetadata->Entity(obj->GetRESTEntity()) != nullptr ? LocalEntityJSON(obj) : QJsonObject(),
            obj->RESTDeleteLeftText()};
}

TQVRESTModule::TTakenObject TQVRESTModule::TakenObjectOf(IQV_RESTObject* obj) const {
    TTakenObject taken;
    const QString uri = obj->GetRESTURI();
    taken.key = RESTURIKey(uri);
    taken.entity = obj->GetRESTEntity();
    TJsonOrderedObject full;
    if (!restmetadata || !restmetadata->GetFullEntityJSONData(*RESTDataOf(obj), taken.entity, full)) return taken;
    QJsonObject server = WithKeysAsRead(obj, uri, full).ToObject();
    const TAuditData audit = obj->GetAuditData();
    for (const char* member : {"Ts_create", "Ts_modif", "Created_by", "Modified_by"}) server.remove(QLatin1String(member));
    // An object the server never had has no stamps.
    if (audit.Ts_create != 0) {
        server.insert(QStringLiteral("Ts_create"), QStringLiteral("/Date(%1)/").arg(audit.Ts_create));
        server.insert(QStringLiteral("Ts_modif"), QStringLiteral("/Date(%1)/").arg(audit.Ts_modif));
        server.insert(QStringLiteral("Created_by"), audit.Created_by);
        server.insert(QStringLiteral("Modified_by"), audit.Modified_by);
    }
    server.insert(QStringLiteral("__resturi"), uri);
    taken.server = server;
    taken.hasbase = obj->FRESTHasBase;
    taken.baselocal = obj->FRESTBaseLocal;
    taken.baseserver = obj->FRESTBaseServer;
    taken.givenup = obj->FRESTGivenUp;
    taken.modified = obj->IsModified();
    // A change held to go later (a plan Room Design holds) is kept for the sign-in as well.
    taken.queued = IsQueued(obj) || obj->HoldsEditsForLater();
    taken.unconfirmed = FUnconfirmedWrites.contains(obj);
    taken.place = obj->RESTPlace();
    return taken;
}

bool TQVRESTModule::StillHeldOnServer(const TPendingDelete& held, const QJsonObject& server,
                                      const IQV_RESTObject* obj) const {
    // Made anew since (another user's object at the same address).
    if (held.created != 0 && GetJSONDateMillis(server, QStringLiteral("Ts_create")) != held.created) return false;
    // Unchanged since this client's copy.
    if (held.created != 0 && GetJSONDateMillis(server, QStringLiteral("Ts_modif")) == held.modif) return true;
    // Written since (or never confirmed to this client): only while it holds what this client
    // holds.
    if (held.local.isEmpty()) return false;
    TGenericDataSet data;
    restmetadata->UpdateDatasetFromJSON(held.entity, data, server);
    const QJsonObject theirs = restmetadata->GetEntityJSONDataForUpdate(data, held.entity).ToObject();
    for (auto it = held.local.begin(); it != held.local.end(); ++it) {
        if (it.key() == QLatin1String("Ts_create") || it.key() == QLatin1String("Ts_modif") ||
            it.key() == QLatin1String("Created_by") || it.key() == QLatin1String("Modified_by"))
            continue;
        if (obj != nullptr ? !SameRESTValue(obj, it.key(), it.value(), theirs.value(it.key()))
                           : !JSONEquals(it.value(), theirs.value(it.key())))
            return false;
    }
    return true;
}

int TQVRESTModule::ReadGuardCopy(const QString& uri, QJsonObject& server) {
    Log(QStringLiteral("GET ") + uri);
    const TQVHttpResponse answer = Execute("GET", uri, {}, "application/json", TQVServerTimeouts::kRequestMs);
    Log(RESTStatusLine(answer.status));
    if (answer.status == 404) return 404;
    server = QJsonDocument::fromJson(answer.body).object().value(QStringLiteral("d")).toObject();
    if (answer.status != 200 || !HasRESTAuditMembers(server)) {
        Log(answer.error.isEmpty() ? QString::fromUtf8(answer.body.left(500)) : answer.error);
        // Offline after a refused sign-in the user was told already.
        if (FRESTOnline) LogStatus(answer.status);
        return answer.status == 200 ? 500 : answer.status;
    }
    return 200;
}

int TQVRESTModule::DeleteIfStillHeld(const TPendingDelete& held, const IQV_RESTObject* obj) {
    QJsonObject server;
    const int read = ReadGuardCopy(held.uri, server);
    if (read == 404) {
        // Gone already (another user deleted it too): done, and no fault.
        Log(QStringLiteral("%1: the server has it no more; nothing is deleted").arg(held.uri));
        ForgetHeld(held.uri);
        return 404;
    }
    // Without a readable copy nothing is deleted: the deletion waits (offline) or is said.
    if (read != 200) return read;
    if (!StillHeldOnServer(held, server, obj)) {
        Log(QStringLiteral("%1: another user's newer copy is on the server; it is not deleted").arg(held.uri));
        SayDeleteLeft(held);
        return kDeleteLeft;
    }
    const int status = PerformDelete(held.uri);
    if (status / 100 == 2 || status == 404) ForgetHeld(held.uri);
    return status;
}

void TQVRESTModule::SayDeleteLeft(const TPendingDelete& held, const QStringList& lost) {
    QString text =
        !held.lefttext.isEmpty()
            ? held.lefttext
            : FormatText(LocalizeTextLF(QStringLiteral("LOG_MESSAGES"), QStringLiteral("SERVER_DELETE_LEFT"),
                                        QStringLiteral("%s was changed by another user meanwhile; it stays on the server")),
                         {held.name.isEmpty() || held.name == held.uri ? held.entity : held.name});
    for (const QString& words : lost) text += QStringLiteral(". ") + words;
    Log(text);
    if (FHost) FHost->ShowStatusLine(text);
}

int TQVRESTModule::DeleteRESTObjectForce(IQV_RESTObject* obj) {
    const bool loading = FHost && FHost->IsLoading();
    const bool syncing = FHost && FHost->IsSyncing();
    if (FHost) FHost->SetBusyFlags(false, false);
    const int status = DeleteRESTObjectStatus(obj);
    if (FHost) FHost->SetBusyFlags(loading, syncing);
    return status;
}

int TQVRESTModule::ReadRESTObjectStatus(IQV_RESTObject* obj) {
    if (!obj) return 404;
    QJsonObject entity;
    const int status = PerformReadJson(entity, obj->GetRESTURI());
    if (status != 200) return status;
    if (!HasRESTAuditMembers(entity)) {
        Log(QStringLiteral("GET %1: the answer carries no audit data; it is not taken").arg(obj->GetRESTURI()));
        return 404;
    }
    if (obj->FRESTHasBase && ChangedHere(obj)) {
        // A change of this user's that the server has not had yet is merged, never replaced
        // (the poll reads an object again after this program's own write of it). An object
        // read for the first time (an event being loaded) takes the server's copy.
        if (GetJSONDateMillis(entity, QStringLiteral("Ts_modif")) != obj->GetAuditData().Ts_modif &&
            MergeWithServer(obj, entity))
            MarkModifiedAfterSync(obj);
        return status;
    }
    TakeServerCopy(obj, entity);
    return status;
}

int TQVRESTModule::ExistsRESTObject(IQV_RESTObject* obj) {
    if (!obj || obj->GetRESTURI().isEmpty()) return 404;
    return PerformTest(obj->GetRESTURI());
}

QJsonValue TQVRESTModule::MakeRESTQueryJson(IQV_RESTObjectList* list, const QString& params) {
    QString uri = list->GetRESTURI();
    if (!params.isEmpty()) uri += (uri.contains(u'?') ? u'&' : u'?') + params;
    return PerformRESTRequestJSon(uri);
}

void TQVRESTModule::UpdateDatasetFromJSON(IQV_RESTObject* obj, TGenericDataSet* dataset,
                                          const QJsonObject& json) {
    if (!obj || !dataset) return;
    restmetadata->UpdateDatasetFromJSON(obj->GetRESTEntity(), *dataset, json);
}

// ---- List synchronisation ------------------------------------------------------------------

bool TQVRESTModule::ReadServerEntity(const QString& entity, const QJsonObject& server,
                                     const std::function<void()>& read) {
    try {
        read();
        return true;
    } catch (const std::exception& e) {
        // Named as the user knows it where it has a name (its first "..._name" member), and by
        // its URI.
        const QString uri = server.value(QStringLiteral("__resturi")).toString();
        QString name;
        for (auto it = server.constBegin(); it != server.constEnd() && name.isEmpty(); ++it)
            if (it.key().endsWith(QLatin1String("_name"), Qt::CaseInsensitive)) name = it.value().toString();
        const auto* own = dynamic_cast<const EQVError*>(&e);
        const QString reason = own != nullptr ? own->Message() : QString::fromUtf8(e.what());
        if (name.isEmpty())
            TQVLogger::Log(QStringLiteral("SERVER_ENTITY_UNREADABLE"), {entity, uri, reason});
        else
            TQVLogger::Log(QStringLiteral("SERVER_NAMED_ENTITY_UNREADABLE"), {entity, name, uri, reason});
        if (FHost) FHost->ShowLogConsole();
        return false;
    }
}

IQV_RESTObject* TQVRESTModule::CreateFromServer(IQV_RESTObjectList* list, const QJsonObject& server) {
    IQV_RESTObject* created = nullptr;
    const TApplyingServerCopy applying(this);
    if (!ReadServerEntity(list->GetRESTEntity(), server, [list, &server, &created] {
            list->CreateObjectFromJSON(server, created);
        }))
        return nullptr;
    return created;
}

std::optional<QList<QJsonObject>> TQVRESTModule::ReadListAnswer(IQV_RESTObjectList* list, bool retry) {
    return ReadRowsAnswer(list->GetRESTURI(), retry);
}

std::optional<QList<QJsonObject>> TQVRESTModule::ReadRowsAnswer(const QString& uri, bool retry) {
    QJsonValue answer = PerformRESTRequestJSon(uri);
    if (!answer.isObject() && retry) answer = PerformRESTRequestJSon(uri);
    if (!answer.isObject()) return std::nullopt;
    const QJsonValue results = answer.toObject().value(QStringLiteral("d")).toObject().value(QStringLiteral("results"));
    if (!results.isArray()) {
        Log(QStringLiteral("GET %1: the answer has no \"d.results\"; nothing is changed").arg(uri));
        LogStatus(500);
        return std::nullopt;
    }
    QList<QJsonObject> entities;
    const QJsonArray array = results.toArray();
    entities.reserve(array.size());
    for (const QJsonValue& v : array) {
        QJsonObject entity = v.toObject();
        const QString entityuri = SetEntityURI(entity);
        if (!v.isObject() || entityuri.isEmpty() || !HasRESTAuditMembers(entity)) {
            Log(QStringLiteral("GET %1: an entity without id or readable Ts_create and Ts_modif (%2); "
                               "nothing is changed")
                    .arg(uri, QString::fromLatin1(WriteJsonValue(v).left(500))));
            LogStatus(500);
            return std::nullopt;
        }
        entities.append(std::move(entity));
    }
    return entities;
}

bool TQVRESTModule::LoadObjectListFromREST(IQV_RESTObjectList* list) {
    return SyncObjectList(list, lsLoad);
}

bool TQVRESTModule::SyncObjectListFromREST(IQV_RESTObjectList* list) {
    return SyncObjectList(list, lsServerWins);
}

bool TQVRESTModule::SyncRESTObjectList(IQV_RESTObjectList* list) {
    return SyncObjectList(list, lsTwoWay);
}

bool TQVRESTModule::SyncObjectListToREST(IQV_RESTObjectList* list) {
    return SyncObjectList(list, lsLocalWins);
}

bool TQVRESTModule::SyncList(IQV_RESTObjectList* list, TSyncMode mode) {
    switch (mode) {
    case smLocalWins: return SyncObjectList(list, lsLocalWins);
    case smUploadAll: {
        const QScopedValueRollback<bool> all(FUploadingAll, true);
        return SyncObjectList(list, lsLocalWins);
    }
    case smServerWins: return SyncObjectList(list, lsServerWins);
    case smTwoWay: return SyncObjectList(list, lsTwoWay);
    }
    return false;
}

bool TQVRESTModule::ChangedHere(IQV_RESTObject* obj) const {
    return obj->IsModified() || HoldsUnsavedChanges(obj);
}

bool TQVRESTModule::HoldsUnsavedChanges(IQV_RESTObject* obj) const {
    if (FUnconfirmedWrites.contains(obj) || IsQueued(obj) || FPersistRunTable.values().contains(obj) ||
        FPersistMoved.values().contains(obj) || FAfterSync.contains(obj))
        return true;
    return obj->HoldsEditsForLater() && obj->FRESTHasBase &&
           !SameEntityJSON(obj, LocalEntityJSON(obj), obj->FRESTBaseLocal);
}

void TQVRESTModule::HoldCopy(const IQV_RESTObject* obj) {
    const QString uri = obj->GetRESTURI();
    const TAuditData audit = obj->GetAuditData();
    if (!uri.isEmpty() && audit.Ts_create != 0) FHeld.insert(RESTURIKey(uri), {uri, audit.Ts_create, audit.Ts_modif});
}

void TQVRESTModule::ForgetHeld(const QString& uri) {
    FHeld.remove(RESTURIKey(uri));
}

namespace {

// The start of the addresses of a list's objects: its entity set and "(", as a key.
QString ListObjectPrefix(const IQV_RESTObjectList* list) {
    return RESTURIKey(list->GetRESTURI().section(u'?', 0, 0)) + u'(';
}

} // namespace

void TQVRESTModule::ForgetHeldOfList(const IQV_RESTObjectList* list) {
    const QString prefix = ListObjectPrefix(list);
    FHeld.removeIf([&prefix](const auto& it) { return it.key().startsWith(prefix); });
}

QList<std::pair<QString, QJsonObject>> TQVRESTModule::HeldWithoutMembers(const QList<IQV_RESTObjectList*>& lists) const {
    QList<std::pair<QString, QJsonObject>> out;
    for (const IQV_RESTObjectList* list : lists) {
        QSet<QString> members;
        for (const IQV_RESTObject* obj : list->GetEntryList()) members.insert(RESTURIKey(obj->GetRESTURI()));
        const QString prefix = ListObjectPrefix(list);
        for (auto it = FHeld.cbegin(); it != FHeld.cend(); ++it)
            if (it.key().startsWith(prefix) && !members.contains(it.key()))
                out.append({it->uri, QJsonObject{{QStringLiteral("Ts_create"), QStringLiteral("/Date(%1)/").arg(it->created)},
                                                 {QStringLiteral("Ts_modif"), QStringLiteral("/Date(%1)/").arg(it->modif)}}});
    }
    return out;
}

void TQVRESTModule::TakeKeptHeld(const QList<IQV_RESTObjectList*>& lists, const QHash<QString, QJsonObject>& kept) {
    for (const IQV_RESTObjectList* list : lists) {
        ForgetHeldOfList(list);
        const QString prefix = ListObjectPrefix(list);
        for (auto it = kept.cbegin(); it != kept.cend(); ++it) {
            const qint64 created = GetJSONDateMillis(it.value(), QStringLiteral("Ts_create"));
            if (it.key().startsWith(prefix) && created != 0)
                FHeld.insert(it.key(), {it.key(), created, GetJSONDateMillis(it.value(), QStringLiteral("Ts_modif"))});
        }
    }
}

bool TQVRESTModule::SyncObjectList(IQV_RESTObjectList* list, TListSyncMode mode) {
    if (!list || !FRESTOnline) return false;
    const QString entityname = list->GetRESTEntity();
    // A list the server does not offer is read at most, never written.
    if ((mode == lsTwoWay || mode == lsLocalWins) && !Writable(entityname)) return false;
    std::optional<QList<QJsonObject>> entities = ReadListAnswer(list, mode == lsServerWins);
    if (!entities) {
        // What this client was to send did not go: said in words (the reading said why).
        if (mode == lsLocalWins)
            SayWriteResult(QStringLiteral("SERVER_LIST_UNREAD"),
                           QStringLiteral("The changes to %s were not sent: the server's list could not be read; they stay only here"),
                           {EntityInWords(entityname)});
        return false;
    }

    if (mode == lsLoad || mode == lsServerWins) {
        // The list becomes the server's: this client holds what it takes now.
        if (mode == lsServerWins && !(entities->isEmpty() && list->KeepsObjectsWhenServerHasNone()))
            ForgetHeldOfList(list);
        QHash<QString, IQV_RESTObject*> local;
        QList<QString> localorder;
        const QList<IQV_RESTObject*> members = list->GetEntryList();
        local.reserve(members.size());
        for (IQV_RESTObject* obj : members) {
            const QString key = RESTURIKey(obj->GetRESTURI());
            if (!local.contains(key)) localorder.append(key);
            local.insert(key, obj);
        }
        for (const QJsonObject& entity : std::as_const(*entities)) {
            const QString key = RESTURIKey(entity.value(QStringLiteral("__resturi")).toString());
            if (IQV_RESTObject* obj = local.value(key)) {
                TakeServerCopy(obj, entity);
            } else {
                if (IQV_RESTObject* created = CreateFromServer(list, entity)) {
                    created->SetModified(false);
                    RememberBase(created, entity);
                }
            }
            local.remove(key);
        }
        // A list the server does not have yet keeps what it holds.
        if (mode == lsServerWins && !(entities->isEmpty() && list->KeepsObjectsWhenServerHasNone())) {
            for (auto it = localorder.crbegin(); it != localorder.crend(); ++it) {
                IQV_RESTObject* obj = local.value(*it);
                if (!obj) continue;
                list->Delete(obj);
                delete obj;
            }
        }
        list->NotifyUpdate();
        return true;
    }

    QHash<QString, QJsonObject> server;
    QList<QString> serverorder;
    server.reserve(entities->size());
    for (const QJsonObject& entity : std::as_const(*entities)) {
        const QString key = RESTURIKey(entity.value(QStringLiteral("__resturi")).toString());
        if (!server.contains(key)) serverorder.append(key);
        server.insert(key, entity);
    }
    TBATCHRequest batch;
    QHash<QString, IQV_RESTObject*> pending;
    // The body each pending object was sent with (the new base once confirmed).
    QHash<QString, QJsonObject> sent;
    // Per part of the batch: the pending key of the object a POST creates, else empty.
    QList<QString> created;
    // The words of the objects the upload brings back against another user's deletion.
    QStringList back;
    // The upload's deletions, and the held objects it left because another user changed them.
    QList<QString> deleted;
    QStringList leftnames;
    const QList<IQV_RESTObject*> members = list->GetEntryList();
    // An object's changed fields go out in the batch; its body is kept as the new base.
    // `kept`: members that go as the server has them (MembersKeptOnServer), with its values.
    const auto queuePut = [&](IQV_RESTObject* obj, const QString& uri, const QString& key,
                              const QJsonObject& kept = {}, const QStringList& keptnames = {}) {
        const std::unique_ptr<TGenericDataSet> data = RESTDataOf(obj);
        TJsonOrderedObject body = restmetadata->GetEntityJSONDataForUpdate(*data, entityname);
        for (const QString& name : keptnames) {
            if (kept.contains(name))
                body.Insert(name, kept.value(name));
            else
                body.Remove(name);
        }
        sent.insert(key, body.ToObject());
        batch.AddChangeSetPart(QStringLiteral("PUT"), uri, WithKeysAsRead(obj, uri, body));
        pending.insert(key, obj);
        created.append(QString());
    };

    if (mode == lsTwoWay) {
        QList<IQV_RESTObject*> removed;
        for (IQV_RESTObject* obj : members) {
            const QString uri = obj->GetRESTURI();
            const QString key = RESTURIKey(uri);
            if (FMergeAsking.contains(obj)) {
                // The user is being asked about it: the answer decides, this run leaves it.
                server.remove(key);
                continue;
            }
            const TAuditData audit = obj->GetAuditData();
            auto it = server.find(key);
            if (it != server.end() && obj->HoldsEditsForLater() && HoldsUnsavedChanges(obj)) {
                // Edits that go to the server later (a plan in Room Design) stay as the user has
                // them; the server's copy is merged with them when they go.
                server.remove(key);
                continue;
            }
            if (it != server.end()) {
                const QJsonObject& srv = it.value();
                const qint64 srvmodif = GetJSONDateMillis(srv, QStringLiteral("Ts_modif"));
                bool put = false;
                if (!obj->FRESTGivenUp.isEmpty()) {
                    // A refused command changed it: what it changed comes from the server's
                    // copy, what else this user changed is merged as always.
                    GiveUpMembers(obj, srv);
                    put = MergeWithServer(obj, srv);
                } else if (!ChangedHere(obj)) {
                    // Nothing changed here: the server's copy is taken, nothing is sent.
                    if (srvmodif != audit.Ts_modif)
                        TakeServerCopy(obj, srv);
                    else if (!obj->FRESTHasBase)
                        RememberBase(obj, srv);
                } else if (srvmodif == audit.Ts_modif) {
                    // Changed only here since the copy this client holds.
                    put = !SameEntityJSON(obj, LocalEntityJSON(obj), ServerEntityJSON(obj, srv));
                    if (!put) obj->SetModified(false);
                } else {
                    // Changed here and on the server: the fields are brought together.
                    put = MergeWithServer(obj, srv);
                }
                if (put) queuePut(obj, uri, key);
            } else if (audit.Ts_create == 0) {
                std::unique_ptr<TGenericDataSet> data = RESTDataOf(obj);
                TJsonOrderedObject full;
                restmetadata->GetFullEntityJSONData(*data, entityname, full);
                batch.AddChangeSetPart(QStringLiteral("POST"), entityname + u's', WithKeysAsRead(obj, uri, full));
                pending.insert(key, obj);
                sent.insert(key, LocalEntityJSON(obj));
                created.append(key);
            } else if (!(entities->isEmpty() && list->KeepsObjectsWhenServerHasNone())) {
                removed.append(obj);
            }
            server.remove(key);
        }
        // What another user deleted goes with the changes of this user the server never had:
        // the user is told, as a form tells of the edits it dropped.
        QStringList lost;
        QStringList removedkeys;
        for (IQV_RESTObject* obj : std::as_const(removed)) {
            removedkeys << RESTURIKey(obj->GetRESTURI());
            if (HoldsUnsavedChanges(obj)) lost << obj->GetRESTDisplayName();
            list->Delete(obj);
            obj->BeforeDestroy();
            delete obj;
        }
        for (const QString& key : std::as_const(removedkeys)) FHeld.remove(key);
        for (const QString& name : std::as_const(lost)) {
            const QString text = FormatText(LocalizeTextLF(QStringLiteral("LOG_MESSAGES"), QStringLiteral("SERVER_CHANGES_LOST"),
                                                           QStringLiteral("%s was deleted by another user; your unsaved changes are lost")),
                                            {name});
            Log(text);
            if (FHost) FHost->ShowStatusLine(text);
        }
        for (const QString& key : std::as_const(serverorder)) {
            auto it = server.constFind(key);
            if (it == server.constEnd() || key.isEmpty()) continue;
            // Another user's new object: what this client and the server agree on from now on,
            // so that a later change on both sides asks only about the fields both changed.
            if (IQV_RESTObject* created = CreateFromServer(list, it.value())) {
                created->SetModified(false);
                RememberBase(created, it.value());
            }
        }
    } else {
        const bool localcopy = UploadingLocalCopy();
        // The objects another user deleted since this client held them unchanged.
        QList<IQV_RESTObject*> gone;
        const bool serverkeepsnone = entities->isEmpty() && list->KeepsObjectsWhenServerHasNone();
        for (IQV_RESTObject* obj : members) {
            const QString uri = obj->GetRESTURI();
            const QString key = RESTURIKey(uri);
            if (FMergeAsking.contains(obj)) {
                server.remove(key);
                continue;
            }
            const TAuditData audit = obj->GetAuditData();
            auto it = server.find(key);
            if (it != server.end()) {
                // The upload sends what this user changed; what another user wrote since this
                // client's copy is merged as in the two-way synchronisation, never overwritten.
                const QJsonObject& srv = it.value();
                // This client holds it: it goes from the server once it goes here (a list
                // written before and never read).
                if (!FHeld.contains(key))
                    FHeld.insert(key, {uri, GetJSONDateMillis(srv, QStringLiteral("Ts_create")),
                                       GetJSONDateMillis(srv, QStringLiteral("Ts_modif"))});
                // What ties it to an object this upload left on the server stays as the server has
                // it: it is compared, merged and sent as if this client held the same.
                const QStringList keptnames = FUploadDepth > 0 ? list->MembersKeptOnServer(obj, srv, FLeftByUpload) : QStringList();
                QJsonObject view = srv;
                if (!keptnames.isEmpty()) {
                    const QJsonObject local = LocalEntityJSON(obj);
                    for (const QString& name : keptnames) {
                        if (local.contains(name))
                            view.insert(name, local.value(name));
                        else
                            view.remove(name);
                    }
                    Log(QStringLiteral("Entity: %1: %2 keeps %3 as the server has it: the upload left what it names there")
                            .arg(entityname, uri, keptnames.join(QStringLiteral(", "))));
                }
                if (UploadNeedsPut(obj, view, localcopy)) {
                    // A value the server writes otherwise for the same thing (a table's automatic
                    // name in another language) goes as the server has it: it is no change.
                    QStringList same = keptnames;
                    const QJsonObject local = LocalEntityJSON(obj);
                    for (auto m = local.begin(); m != local.end(); ++m)
                        if (!same.contains(m.key()) && srv.contains(m.key()) && m.value() != srv.value(m.key()) &&
                            SameRESTValue(obj, m.key(), m.value(), srv.value(m.key())))
                            same << m.key();
                    queuePut(obj, uri, key, srv, same);
                }
            } else if (!serverkeepsnone && DeletedByOtherSinceHeld(obj)) {
                gone.append(obj);
            } else {
                // This client held it there and changed it since: written against another
                // user's deletion, which the upload says.
                if (!FUploadingAll && !obj->MirrorsLocalData() && audit.Ts_create != 0 && FHeld.contains(key))
                    back << UploadGoneText(obj, true);
                const std::unique_ptr<TGenericDataSet> data = RESTDataOf(obj);
                batch.AddChangeSetPart(QStringLiteral("POST"), entityname + u's',
                                       WithKeysAsRead(obj, uri, restmetadata->GetEntityJSONData(*data, entityname)));
                pending.insert(key, obj);
                sent.insert(key, LocalEntityJSON(obj));
                created.append(key);
            }
            server.remove(key);
        }
        DropDeletedByOthers(list, gone);
        const bool mirror = list->MirrorsLocalList();
        for (const QString& key : std::as_const(serverorder)) {
            auto it = server.constFind(key);
            if (it == server.constEnd() || key.isEmpty()) continue;
            const QString uri = it.value().value(QStringLiteral("__resturi")).toString();
            if (!list->StandsFor(it.value())) continue;
            // It belongs to an object this upload left on the server: it stays with it (said
            // with that object).
            if (FUploadDepth > 0 && list->PartOfLeft(it.value(), FLeftByUpload)) {
                Log(QStringLiteral("Entity: %1: %2 belongs to an object that stays on the server; it is not deleted")
                        .arg(entityname, uri));
                continue;
            }
            // Only what this client held and no longer holds goes: another user's object it
            // never held stays, and so does one another user changed since this client held it.
            if (!mirror) {
                const auto held = FHeld.constFind(key);
                if (held == FHeld.constEnd()) {
                    Log(QStringLiteral("Entity: %1: %2 was never held here; it is not deleted").arg(entityname, uri));
                    continue;
                }
                // So does one whose part another user changed or made meanwhile (a guest whose
                // relation changed, a room another user seated a guest in): all of it stays.
                if (!StillHeldOnServer({uri, QString(), entityname, held->created, held->modif, {}, {}}, it.value(), nullptr) ||
                    (FUploadDepth > 0 && !RowsStillHeld(list->PartsOfServerObject(it.value())))) {
                    leftnames << ServerObjectName(entityname, it.value());
                    if (FUploadDepth > 0) FLeftByUpload[entityname].append(it.value());
                    Log(QStringLiteral("Entity: %1: %2 was changed by another user since it was held here; "
                                       "it is not deleted").arg(entityname, uri));
                    continue;
                }
            }
            batch.AddChangeSetPart(QStringLiteral("DELETE"), uri, std::nullopt);
            created.append(QString());
            deleted.append(key);
        }
    }

    batch.EndChangeSet();
    batch.EndBatch();
    bool ok = true;
    if (batch.PartCount() == 0)
        Log(QStringLiteral("Entity: ") + entityname + QStringLiteral(": Nothing to be done!"));
    else
        ok = SendSyncBatch(batch, entityname, pending, sent, created, mode == lsLocalWins);
    if (ok)
        for (const QString& key : std::as_const(deleted)) FHeld.remove(key);
    for (const QString& text : std::as_const(back)) {
        if (!ok) break;
        Log(text);
        if (FHost) FHost->ShowStatusLine(text);
    }
    // An upload of the whole event says them once, for all its lists (EndUpload).
    if (FUploadDepth > 0)
        FUploadLeftNames << leftnames;
    else
        SayUploadDeletesLeft(leftnames);
    if (mode == lsTwoWay) list->NotifyUpdate();
    return ok;
}

bool TQVRESTModule::SendSyncBatch(TBATCHRequest& batch, const QString& entity,
                                  const QHash<QString, IQV_RESTObject*>& pending,
                                  const QHash<QString, QJsonObject>& sent, const QList<QString>& created,
                                  bool localwins) {
    Log(QString::fromUtf8(batch.Body()));
    const TQVHttpResponse answer =
        Execute("POST", TBATCHRequest::Resource(), batch.Body(), "multipart/mixed", TQVServerTimeouts::kTransferMs, false,
                batch.ContentType());
    Log(QString());
    Log(QStringLiteral("Status: %1 %2").arg(answer.status).arg(
        answer.error.isEmpty() ? QString::fromUtf8(answer.body) : answer.error));
    const QList<TBatchResult> results =
        answer.status / 100 == 2 ? TBATCHRequest::GetBatchResults(answer.body) : QList<TBatchResult>();
    bool failed = answer.status / 100 != 2 || results.size() != batch.PartCount();
    for (const TBatchResult& r : results)
        if (r.FStatus / 100 > 2) failed = true;
    if (failed) {
        if (localwins)
            Log(QStringLiteral("Error: A critical error occurred during a sync-operation.\n"
                               "Changes have not been committed."));
        else
            Log(QStringLiteral("Entity: %1: the server refused the changes; nothing was applied").arg(entity));
        LogStatus(answer.status / 100 == 2 ? 500 : answer.status);
        // The change set is all or nothing: said in words, with what stays where (why, in the log).
        if (const TPersistOutcome outcome = EvaluatePersistAnswer(answer, batch.PartCount()); !outcome.ok) Log(outcome.ReasonText());
        SayWriteResult(QStringLiteral("SERVER_CHANGES_REFUSED"),
                       QStringLiteral("The server refused the changes to %s; they stay only here"),
                       {EntityInWords(entity)});
        if (FHost) FHost->MarkEventUnsaved();
        return false;
    }
    for (qsizetype part = 0; part < results.size(); ++part) {
        const TBatchResult& r = results[part];
        if (!r.FJson) continue;
        if (!HasRESTAuditMembers(*r.FJson)) {
            Log(QStringLiteral("Entity: %1: a batch answer carries no audit data; it is not taken").arg(entity));
            continue;
        }
        const QString uri = GetRESTURIOfJSON(*r.FJson);
        QString key = RESTURIKey(uri);
        IQV_RESTObject* obj = pending.value(key);
        // A created object lives under the address the server answers with, which may differ
        // from the one this client made of its key fields: the answers come in the order of
        // the parts.
        if (!obj && part < created.size() && !created[part].isEmpty() && !uri.isEmpty()) {
            key = created[part];
            obj = pending.value(key);
            if (obj) {
                Log(QStringLiteral("Entity: %1: %2 is stored as %3").arg(entity, obj->GetRESTURI(), uri));
                obj->SetRESTURI(uri);
            }
        }
        if (!obj) continue;
        obj->SetAuditDataJson(*r.FJson);
        obj->SetModified(false);
        ConfirmSent(obj, sent.value(key), *r.FJson);
    }
    return true;
}

} // namespace qv
