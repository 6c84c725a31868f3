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

namespace qv {

using THttpHeaders = QList<QPair<QByteArray, QByteArray>>;

struct TQVHttpRequest {
    QByteArray method = "GET";
    QString url;
    THttpHeaders headers;
    QByteArray body;
    int timeoutMs = 300000;
    // Basic authentication, when a user name is set.
    QString user;
    QString password;
    // Asks for a gzip-compressed answer (decoded transparently).
    bool acceptGzip = false;
};

struct TQVHttpResponse {
    // The HTTP status; 0 when no answer came.
    int status = 0;
    QByteArray body;
    THttpHeaders headers;
    // Why the exchange failed (connection refused, time-out, answer cut off); empty when an
    // answer came complete.
    QString error;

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
