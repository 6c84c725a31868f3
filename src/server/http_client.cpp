/*
 * Carries out one HTTP request on a libcurl handle made for that call and returns the answer or an
 * error text. Execute sets the options and blocks in curl_easy_perform, while the callbacks fill
 * the response and note overflow and the end of the upload in a TCurlTransfer on its stack.
 * Afterwards that record separates a cut-off answer and a cancelled exchange from other failures.
 * A failed exchange ends with status 0 and an empty body, though headers already received stay.
 */
#include "server/http_client.h"

#include <QUrl>

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace qv {

namespace {

// Threads that make their first request at the same time wait here until the one initialisation is
// done.
void CurlGlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The pointers are borrowed from the response and the request's cancel flag, so both must outlive
// the transfer.
struct TCurlTransfer {
    QByteArray* body;
    THttpHeaders* headers;
    qint64 limit;
    bool overflow = false;
    std::atomic<bool>* cancel = nullptr;
    bool cancelOnlyUntilSent = false;
    bool sent = false;
};

// Called by the library about every few milliseconds while the exchange lasts, also while it
// waits for an answer: a non-zero result abandons it.
int CurlProgress(void* user, curl_off_t, curl_off_t, curl_off_t ultotal, curl_off_t ulnow) {
    auto* t = static_cast<TCurlTransfer*>(user);
    // Once set, this stays set. With a body of 500 bytes it happens when the count reaches 500;
    // without a body the total is 0, so such a request never counts as sent and stays cancellable
    // throughout.
    if (!t->sent && ultotal > 0 && ulnow >= ultotal) t->sent = true;
    if (t->cancelOnlyUntilSent && t->sent) return 0;
    return t->cancel && t->cancel->load() ? 1 : 0;
}

size_t CurlWriteBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<TCurlTransfer*>(user);
    const size_t n = size * count;
    // Tested before appending, so the body never grows past the limit: with a limit of 100 and 90
    // bytes held, a block of 10 is taken and one of 11 refused.
    if (qint64(t->body->size()) + qint64(n) > t->limit) {
        t->overflow = true;
        return 0; // aborts the transfer
    }
    t->body->append(data, qsizetype(n));
    return n;
}

size_t CurlWriteHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<TCurlTransfer*>(user);
    const size_t n = size * count;
    const QByteArray line = QByteArray(data, qsizetype(n)).trimmed();
    // A new status line (after an interim answer) starts a new header set.
    if (line.startsWith("HTTP/")) t->headers->clear();
    const qsizetype colon = line.indexOf(':');
    // Splits at the first colon, so a value may hold colons itself; lines without one, such as the
    // blank line after the headers, are passed over.
    if (colon > 0) t->headers->append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    // Any count other than the one received would make libcurl abort the transfer.
    return n;
}

struct TCurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct TCurlSlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

} // namespace

QByteArray EncodeRequestURL(const QString& url) {
    // Blanks and other characters that may not stand in a URL are percent-encoded; the
    // characters of OData keys ("(", "'", ",", "=", "$") and escapes already made ("%27") stay
    // as they are.
    static const QByteArray kept("!#$&'()*+,/:;=?@[]~-._%");
    const QByteArray utf8 = url.toUtf8();
    QByteArray out;
    out.reserve(utf8.size());
    for (const char ch : utf8) {
        // Without the unsigned type, a byte above 127 could be negative and its hexadecimal text
        // wrong.
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || kept.contains(ch)) {
            out.append(ch);
        } else {
            out.append('%');
            // Each UTF-8 byte gets its own escape: "ü" becomes "%C3%BC". The padding keeps two
            // digits for small values, so a tab becomes "%09".
            out.append(QByteArray::number(c, 16).rightJustified(2, '0').toUpper());
        }
    }
    return out;
}

QByteArray TQVHttpResponse::Header(const QByteArray& name) const {
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
    return QByteArray();
}

QString TQVHttpClient::JoinURL(const QString& base, const QString& resource) {
    if (resource.isEmpty()) return base;
    if (base.endsWith(u'/') && resource.startsWith(u'/')) return base + resource.mid(1);
    if (base.endsWith(u'/') || resource.startsWith(u'/')) return base + resource;
    return base + u'/' + resource;
}

TQVHttpResponse TQVHttpClient::Execute(const TQVHttpRequest& request) const {
    CurlGlobalInit();
    TQVHttpResponse response;
    std::unique_ptr<CURL, TCurlDeleter> curl(curl_easy_init());
    if (!curl) {
        response.error = QStringLiteral("the HTTP library could not be initialised");
        return response;
    }
    CURL* c = curl.get();
    char errbuf[CURL_ERROR_SIZE] = {0};
    TCurlTransfer transfer{&response.body, &response.headers, FBodyLimit};
    transfer.cancel = request.cancel.get();
    transfer.cancelOnlyUntilSent = request.cancelOnlyUntilSent;
    // A flag raised beforehand ends the call before any connection is made, even with
    // cancelOnlyUntilSent.
    if (transfer.cancel && transfer.cancel->load()) {
        response.error = TQVHttpResponse::kCancelled;
        return response;
    }

    const QByteArray url = EncodeRequestURL(request.url);
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
    // Keeps libcurl from using signals for its time-outs, which would be unsafe with several
    // threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(TQVServerTimeouts::kConnectMs));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(request.timeoutMs));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &CurlWriteBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &CurlWriteHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &transfer);
    // libcurl calls the progress function only when NOPROGRESS is 0. Without a cancel flag it is
    // not installed, so requestSent stays false.
    if (transfer.cancel) {
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &CurlProgress);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    }
    if (request.acceptGzip) curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "gzip");
    // A compressed answer is decoded even when it was not asked for.
    else curl_easy_setopt(c, CURLOPT_HTTP_CONTENT_DECODING, 1L);

    const QByteArray user = request.user.toUtf8();
    const QByteArray password = request.password.toUtf8();
    if (!request.user.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC));
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    }

    std::unique_ptr<curl_slist, TCurlSlistDeleter> headers;
    // A caller's own Expect header goes out as given; otherwise the name with nothing after the
    // colon makes libcurl leave that header out.
    bool hasExpect = false;
    for (const auto& h : request.headers) {
        const QByteArray line = h.first + ": " + h.second;
        // The append takes the list and returns its head, so ownership is given up for the call
        // and taken back from the result.
        headers.reset(curl_slist_append(headers.release(), line.constData()));
        if (h.first.compare("Expect", Qt::CaseInsensitive) == 0) hasExpect = true;
    }
    // No "100 continue" round trip before a body.
    if (!hasExpect) headers.reset(curl_slist_append(headers.release(), "Expect:"));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

    const QByteArray method = request.method.toUpper();
    if (method == "GET") {
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    } else if (method == "POST") {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
    } else {
        // This changes just the method word; a body, if there is one, comes from the POST fields
        // set below.
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method.constData());
    }
    // POST and PUT send even an empty body, with length 0; other methods such as DELETE send one
    // only when it holds something, and GET sends none.
    if (method != "GET" && (!request.body.isEmpty() || method == "POST" || method == "PUT")) {
        // libcurl does not copy these bytes, so request.body has to stay unchanged until the
        // transfer ends. The explicit size lets the body contain zero bytes.
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.constData());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
    }

    const CURLcode rc = curl_easy_perform(c);
    response.requestSent = transfer.sent;
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    // Looked at before the result code, because a refused write also comes back as a general write
    // error that says nothing of the limit.
    if (transfer.overflow) {
        response.error = QStringLiteral("the answer is larger than %1 bytes").arg(FBodyLimit);
        response.body.clear();
        response.status = 0;
        return response;
    }
    if (rc != CURLE_OK) {
        // The flag may also be raised just as the exchange fails for another reason; that failure
        // keeps its own text.
        if (rc == CURLE_ABORTED_BY_CALLBACK && transfer.cancel && transfer.cancel->load())
            response.error = TQVHttpResponse::kCancelled;
        else
            response.error = QString::fromUtf8(errbuf[0] ? errbuf : curl_easy_strerror(rc));
        response.body.clear();
        // A status line may have arrived before the failure; resetting it keeps a partial answer
        // from passing for a real one.
        response.status = 0;
        return response;
    }
    response.status = int(status);
    return response;
}

} // namespace qv
