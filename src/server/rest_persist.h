#pragma once

// The batch persist of queued objects: the worker's half (one "$batch" request of PUT parts,
// sent with a request prepared on the user-interface thread) and the check of its answer. The
// worker never touches the objects: it gets their bodies and hands back the parsed answer.

#include "server/http_client.h"
#include "server/json_writer.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantList>

namespace qv {

// One queued object as it goes into the batch: its URI and its PUT body. With a base, the
// server's copy is read first (from checkurl, the object's full URL): when its Ts_modif is no
// longer the base, another user wrote it meanwhile and the part is not sent.
struct TPersistPart {
    QString uri;
    TJsonOrderedObject body;
    QString checkurl;
    qint64 base = -1;
};

// The outcome of one batch persist.
struct TPersistOutcome {
    // Every part was confirmed with its object's new stamps (or 204); only then is anything
    // applied.
    bool ok = false;
    // The HTTP status of the batch answer; 0 without answer.
    int status = 0;
    // Why not, for the log: a text of the language section "LOG_MESSAGES" and its arguments.
    QString reason;
    QVariantList reasonargs;
    // The reason in the current language.
    QString ReasonText() const;
    // The "d" objects of the parts that carry one, in the answer's order.
    QList<QJsonObject> results;
    // The server's copies of the parts held back because another user wrote them since their
    // base ("__metadata" replaced by "__resturi", the part's URI).
    QList<QJsonObject> moved;
    // The URIs of the parts held back because the server no longer has their object (another
    // user deleted it): nothing of them is sent.
    QStringList gone;
};

// What the server holds of an object whose earlier batch failed without a clear answer, asked
// on a worker before the object is sent again: the audit members (status of that request) and,
// when the server's copy moved since `base`, the whole entity (status of that request).
struct TPersistRetryCheck {
    QString key;
    qint64 base = 0;
    int status = 0;
    QJsonObject audit;
    int fullstatus = 0;
    QJsonObject full;
};

// The worker's half of the check: `audit` and `full` are the prepared GET requests.
TPersistRetryCheck CheckPersistRetry(const TQVHttpClient& client, const QString& key, qint64 base,
                                     const TQVHttpRequest& audit, const TQVHttpRequest& full);

// Builds the batch of PUT parts, sends it with the prepared request (URL, credentials and
// headers already set) on the calling thread and checks the answer.
TPersistOutcome SendPersistBatch(TQVHttpRequest request, const QList<TPersistPart>& parts, qint64 bodylimit);

// The check of a batch answer to `sent` parts: an answer that came complete, a multipart body
// whose last part is closed, one part per part sent, each with status 2xx, and each part other
// than 204 with a "d" object that carries readable stamps.
TPersistOutcome EvaluatePersistAnswer(const TQVHttpResponse& answer, qsizetype sent);

// The wait before the next try after a failed batch: 1 s, then doubling up to 60 s.
int NextPersistRetryDelay(int previous);

} // namespace qv
