#pragma once

// One HTTP exchange at a time, synchronously, on the calling thread (libcurl's easy interface):
// usable from the user-interface thread and from worker threads without an event loop.
// Redirects are not followed, compressed answers are decoded, the connection must stand
// within 10 seconds and an answer larger than the body limit is cut off and reported as an
// error.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <atomic>
#include <memory>

namespace qv {

// How long the server client waits, in one place. The connection must stand within
// kConnectMs; the 3-s poll gives up after kPollMs; a request on one object or the sign-in
// probe after kRequestMs; only the transfers that can be big (whole lists, "$batch" bodies,
// the metadata document) get kTransferMs.
struct TQVServerTimeouts {
    static constexpr int kConnectMs = 10000;
    static constexpr int kPollMs = 10000;
    static constexpr int kRequestMs = 60000;
    static constexpr int kTransferMs = 600000;
};

// Set from any thread to abort an exchange under way: it ends within a few milliseconds
// with the error TQVHttpResponse::kCancelled.
using THttpCancelFlag = std::shared_ptr<std::atomic<bool>>;

using THttpHeaders = QList<QPair<QByteArray, QByteArray>>;

struct TQVHttpRequest {
    QByteArray method = "GET";
    QString url;
    THttpHeaders headers;
    QByteArray body;
    int timeoutMs = TQVServerTimeouts::kRequestMs;
    // Basic authentication, when a user name is set.
    QString user;
    QString password;
    // Asks for a gzip-compressed answer (decoded transparently).
    bool acceptGzip = false;
    // When set and raised, the exchange is abandoned.
    THttpCancelFlag cancel;
    // The cancel flag counts only until the whole request has gone out; then its answer is
    // waited for (within the time-out), for a request the server may have carried out.
    bool cancelOnlyUntilSent = false;
};

struct TQVHttpResponse {
    // The HTTP status; 0 when no answer came.
    int status = 0;
    QByteArray body;
    THttpHeaders headers;
    // Why the exchange failed (connection refused, time-out, answer cut off); empty when an
    // answer came complete.
    QString error;

    // The error of an exchange abandoned through its cancel flag.
    static inline const QString kCancelled = QStringLiteral("cancelled");
    // Whether the whole request went out (known for an exchange with a cancel flag).
    bool requestSent = false;
    bool Cancelled() const { return error == kCancelled; }
    bool Answered() const { return error.isEmpty() && status != 0; }
    // The first header of that name (case ignored); empty when absent.
    QByteArray Header(const QByteArray& name) const;
};

// The URL as it goes on the wire: characters that may not stand in a URL percent-encoded
// (UTF-8), everything else, escapes already made included, unchanged.
QByteArray EncodeRequestURL(const QString& url);

class TQVHttpClient {
public:
    static constexpr qint64 kDefaultBodyLimit = qint64(256) * 1024 * 1024;

    TQVHttpResponse Execute(const TQVHttpRequest& request) const;

    qint64 BodyLimit() const { return FBodyLimit; }
    void SetBodyLimit(qint64 limit) { FBodyLimit = limit; }

    // Joins a base URL and a resource relative to it with exactly one "/".
    static QString JoinURL(const QString& base, const QString& resource);

private:
    qint64 FBodyLimit = kDefaultBodyLimit;
};

} // namespace qv
