#include "server/rest_persist.h"

#include "foundation/localization.h"
#include "foundation/logger.h"
#include "server/batch_request.h"
#include "server/odata_date.h"

#include <QJsonDocument>
#include <QJsonValue>

#include <optional>

namespace qv {

namespace {

TPersistOutcome Refused(const QString& reason, const QVariantList& args = {}) {
    TPersistOutcome outcome;
    outcome.reason = reason;
    outcome.reasonargs = args;
    return outcome;
}

} // namespace

QString TPersistOutcome::ReasonText() const {
    return FormatText(LocalizeText(QStringLiteral("LOG_MESSAGES"), reason, reason), reasonargs);
}

int NextPersistRetryDelay(int previous) {
    if (previous <= 0) return 1000;
    return previous >= 30000 ? 60000 : previous * 2;
}

TPersistOutcome EvaluatePersistAnswer(const TQVHttpResponse& answer, qsizetype sent) {
    if (!answer.Answered())
        return Refused(QStringLiteral("BATCH_NO_ANSWER"), {answer.error.isEmpty() ? QString::number(answer.status) : answer.error});
    // An answer with more parts than changes is refused before its parts are read.
    const qsizetype parts = answer.body.count("\nHTTP/") + (answer.body.startsWith("HTTP/") ? 1 : 0);
    if (parts > sent) return Refused(QStringLiteral("BATCH_PART_COUNT"), {parts, sent});
    bool complete = false;
    QList<TBatchResult> results = TBATCHRequest::GetBatchResults(answer.body, &complete);
    if (!complete) {
        if (!answer.body.contains("multipart/mixed; boundary="))
            return Refused(QStringLiteral("BATCH_NOT_MULTIPART"), {answer.status});
        return Refused(QStringLiteral("BATCH_INCOMPLETE"), {answer.status});
    }
    if (results.size() != sent) return Refused(QStringLiteral("BATCH_PART_COUNT"), {results.size(), sent});
    for (qsizetype i = 0; i < results.size(); ++i) {
        const TBatchResult& r = results.at(i);
        if (r.FStatus / 100 != 2) return Refused(QStringLiteral("BATCH_PART_STATUS"), {i + 1, r.FStatus});
        if (r.FStatus == 204) continue;
        if (!r.FJson || !IsODataDate(r.FJson->value(QStringLiteral("Ts_create"))) ||
            !IsODataDate(r.FJson->value(QStringLiteral("Ts_modif"))))
            return Refused(QStringLiteral("BATCH_PART_NO_STAMPS"), {i + 1});
    }
    TPersistOutcome outcome;
    outcome.ok = true;
    for (const TBatchResult& r : std::as_const(results))
        if (r.FJson) outcome.results.append(*r.FJson);
    return outcome;
}

TPersistRetryCheck CheckPersistRetry(const TQVHttpClient& client, const QString& key, qint64 base,
                                     const TQVHttpRequest& audit, const TQVHttpRequest& full) {
    TPersistRetryCheck check;
    check.key = key;
    check.base = base;
    const TQVHttpResponse answer = client.Execute(audit);
    check.status = answer.status;
    check.audit = QJsonDocument::fromJson(answer.body).object().value(QStringLiteral("d")).toObject();
    if (answer.status != 200 || !IsODataDate(check.audit.value(QStringLiteral("Ts_modif"))) ||
        GetJSONDateMillis(check.audit, QStringLiteral("Ts_modif")) == base)
        return check;
    // The server moved: its whole copy is needed for the merge.
    const TQVHttpResponse entity = client.Execute(full);
    check.fullstatus = entity.status;
    check.full = QJsonDocument::fromJson(entity.body).object().value(QStringLiteral("d")).toObject();
    return check;
}

namespace {

// The server's copy of a part with a base, when it moved since that base; nothing when it did
// not or when the server gives no readable copy (the part is then sent as it is). *gone tells
// that the server answered it has no such object.
std::optional<QJsonObject> MovedServerCopy(const TQVHttpRequest& batchrequest, const TQVHttpClient& client,
                                           const TPersistPart& part, bool* gone) {
    if (part.base < 0 || part.checkurl.isEmpty()) return std::nullopt;
    TQVHttpRequest get = batchrequest;
    get.method = "GET";
    get.url = part.checkurl;
    get.body.clear();
    get.headers.removeIf([](const auto& h) {
        return h.first.compare("Accept", Qt::CaseInsensitive) == 0 ||
               h.first.compare("Content-Type", Qt::CaseInsensitive) == 0;
    });
    get.headers.append(qMakePair(QByteArray("Accept"), QByteArray("application/json")));
    const TQVHttpResponse answer = client.Execute(get);
    *gone = answer.status == 404;
    if (answer.status != 200) return std::nullopt;
    QJsonObject d = QJsonDocument::fromJson(answer.body).object().value(QStringLiteral("d")).toObject();
    if (!IsODataDate(d.value(QStringLiteral("Ts_modif"))) || !IsODataDate(d.value(QStringLiteral("Ts_create"))))
        return std::nullopt;
    if (GetJSONDateMillis(d, QStringLiteral("Ts_modif")) == part.base) return std::nullopt;
    d.remove(QStringLiteral("__metadata"));
    d.insert(QStringLiteral("__resturi"), part.uri);
    return d;
}

} // namespace

TPersistOutcome SendPersistBatch(TQVHttpRequest request, const QList<TPersistPart>& allparts, qint64 bodylimit) {
    TQVHttpClient client;
    client.SetBodyLimit(bodylimit);
    // What another user wrote since this client's copy is not overwritten: such parts stay
    // back, and their server copies go to the merge.
    // Nor is an object another user deleted written: it is no longer there to take a change.
    QList<TPersistPart> parts;
    QList<QJsonObject> moved;
    QStringList gone;
    for (const TPersistPart& part : allparts) {
        bool deleted = false;
        if (std::optional<QJsonObject> server = MovedServerCopy(request, client, part, &deleted))
            moved.append(*server);
        else if (deleted)
            gone.append(part.uri);
        else
            parts.append(part);
    }
    if (parts.isEmpty()) {
        TPersistOutcome outcome;
        outcome.ok = true;
        outcome.moved = moved;
        outcome.gone = gone;
        return outcome;
    }
    TBATCHRequest batch;
    for (const TPersistPart& part : parts)
        batch.AddChangeSetPart(QStringLiteral("PUT"), part.uri, part.body);
    batch.EndChangeSet();
    batch.EndBatch();
    request.body = batch.Body();
    request.headers.append(qMakePair(QByteArray("Content-Type"), batch.ContentType()));
    // Off the main thread these lines go to the debug output, not to the log console.
    TQVLogger::Log(QString::fromUtf8(request.body));
    const TQVHttpResponse answer = client.Execute(request);
    TQVLogger::Log(QString());
    TQVLogger::Log(QStringLiteral("Status: %1 %2").arg(answer.status).arg(
        answer.error.isEmpty() ? QString::fromUtf8(answer.body.left(100000)) : answer.error));
    TPersistOutcome outcome = EvaluatePersistAnswer(answer, parts.size());
    outcome.moved = moved;
    outcome.gone = gone;
    outcome.status = answer.status;
    return outcome;
}

} // namespace qv
