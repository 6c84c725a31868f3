#include "server/smtp_mail.h"

#include "foundation/localization.h"
#include "foundation/logger.h"
#include "server/mail_template.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QThread>
#include <QTimeZone>
#include <QUrl>
#include <QUuid>

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

namespace qv {

namespace {

struct TCurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct TCurlSlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct TCurlMimeDeleter {
    void operator()(curl_mime* m) const { curl_mime_free(m); }
};
using TCurlSlist = std::unique_ptr<curl_slist, TCurlSlistDeleter>;

void Append(TCurlSlist& list, const QByteArray& line) {
    list.reset(curl_slist_append(list.release(), line.constData()));
}

QString WithoutLineBreaks(const QString& text) {
    QString out = text;
    out.replace(QLatin1String("\r\n"), QLatin1String(" "));
    out.replace(u'\r', u' ');
    out.replace(u'\n', u' ');
    return out;
}

// The entries of a list separated by "," or ";" outside quotes and angle brackets.
QStringList SplitAddressList(const QString& text) {
    QStringList entries;
    QString entry;
    bool quoted = false;
    bool angle = false;
    for (const QChar c : text) {
        if (c == u'"' && !angle) quoted = !quoted;
        else if (c == u'<' && !quoted) angle = true;
        else if (c == u'>' && !quoted) angle = false;
        if ((c == u',' || c == u';') && !quoted && !angle) {
            entries.append(entry);
            entry.clear();
        } else {
            entry += c;
        }
    }
    entries.append(entry);
    return entries;
}

bool IsPrintableAscii(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E) return false;
    return !text.contains(QLatin1String("=?"));
}

// Characters that make a display name need quotes (RFC 5322 "specials").
bool NeedsQuotes(const QString& name) {
    static const QRegularExpression specials(QStringLiteral("[()<>\\[\\]:;@\\\\,.\"]"));
    return name.contains(specials);
}

QString MailFailureText(const QString& server, int port, const QString& reason) {
    return FormatText(LocalizeString(QStringLiteral("PROMPT_TEXTS"), QStringLiteral("MAIL_SEND_FAILED"),
                                     QStringLiteral("The mail could not be sent through %s: %s")),
                      {QStringLiteral("%1:%2").arg(server).arg(port), reason});
}

// The address with its domain in ASCII (an international domain name in its "xn--" form).
QByteArray AceAddress(const QString& address) {
    const qsizetype at = address.lastIndexOf(u'@');
    return address.left(at).toUtf8() + '@' + QUrl::toAce(address.mid(at + 1));
}

// The reason of a usual transfer fault in the user's language; empty for any other fault.
QString KnownTransferFault(CURLcode rc) {
    const auto text = [](const char* key, const char* def) {
        return LocalizeString(QStringLiteral("PROMPT_TEXTS"), QLatin1String(key), QLatin1String(def));
    };
    switch (rc) {
    case CURLE_USE_SSL_FAILED:
        return text("MAIL_REASON_NO_TLS", "the server offers no encrypted connection (STARTTLS)");
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
        return text("MAIL_REASON_UNREACHABLE", "the server cannot be reached");
    case CURLE_OPERATION_TIMEDOUT:
        return text("MAIL_REASON_TIMEOUT", "the server did not answer in time");
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
        return text("MAIL_REASON_CERTIFICATE", "the server's certificate could not be verified");
    case CURLE_LOGIN_DENIED:
        return text("MAIL_REASON_LOGIN", "the server refused the user name or the password");
    case CURLE_ABORTED_BY_CALLBACK:
        return text("MAIL_REASON_STOPPED", "sending was stopped");
    default:
        return {};
    }
}

// What the transfer of one mail learns as it goes, on the transfer's thread.
struct TSmtpTransfer {
    const TMailSendControl* control = nullptr;
    // When the whole exchange must have ended.
    std::chrono::steady_clock::time_point deadline;
    // The goodbye has been said: the mail's fate is known, and its answer is not waited for
    // past a Stop or the time-out. The library's error text as it stood then (the goodbye
    // cut short writes its own).
    bool quitting = false;
    const char* errorText = nullptr;
    QByteArray errorAtGoodbye;
    // The server's last reply line, for the reason of a failure.
    QByteArray lastReply;
    // The whole message has been read for sending (only the closing boundary and the end of
    // the message follow): from here the server's answer to its end decides.
    bool messageSent = false;
    // The server's answer to the end of the message ("250 ..."); empty until it came.
    QByteArray messageAnswer;
    // The wait for that answer after a Stop ended at the Stop's bound: the mail may have
    // arrived all the same.
    bool answerCutShort = false;
};

// The data of the message's last part, read by the transfer: at its end the message has been
// read whole.
struct TLastPartReader {
    QByteArray data;
    qsizetype pos = 0;
    bool* end = nullptr;
};

size_t ReadLastPart(char* buffer, size_t size, size_t count, void* user) {
    auto* r = static_cast<TLastPartReader*>(user);
    const size_t n = std::min(size * count, size_t(r->data.size() - r->pos));
    std::memcpy(buffer, r->data.constData() + r->pos, n);
    r->pos += qsizetype(n);
    if (r->pos == r->data.size()) *r->end = true;
    return n;
}

int SeekLastPart(void* user, curl_off_t offset, int origin) {
    auto* r = static_cast<TLastPartReader*>(user);
    if (origin != SEEK_SET || offset < 0 || offset > r->data.size()) return CURL_SEEKFUNC_CANTSEEK;
    r->pos = qsizetype(offset);
    *r->end = false;
    return CURL_SEEKFUNC_OK;
}

// The last line of a reply ("250 OK", not "250-SIZE ...").
bool IsFinalReplyLine(const QByteArray& line) {
    return line.size() >= 3 && std::isdigit(static_cast<unsigned char>(line[0])) &&
           (line.size() == 3 || line[3] == ' ');
}

// Called by the library every few milliseconds while the transfer lasts, also while it waits
// for a reply. Once the whole message has gone out, a Stop waits for the server's answer to it
// and for the library to take that answer in: a mail the server took is sent, whenever the Stop
// came, unless the Stop bounds that wait (AnswerAwaitedUntil). Only the goodbye is then cut short.
int CurlProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<TSmtpTransfer*>(user);
    const bool stop = t->control != nullptr && t->control->Stop.load();
    if (t->quitting) return stop || std::chrono::steady_clock::now() > t->deadline ? 1 : 0;
    if (stop && t->messageSent && t->messageAnswer.isEmpty() &&
        std::chrono::steady_clock::now() > t->control->AnswerAwaitedUntil.load()) {
        t->answerCutShort = true;
        return 1;
    }
    return stop && !t->messageSent ? 1 : 0;
}

int CurlDebug(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    auto* t = static_cast<TSmtpTransfer*>(user);
    if (type == CURLINFO_HEADER_OUT && !t->quitting && QByteArray(data, qsizetype(size)).startsWith("QUIT")) {
        t->quitting = true;
        t->errorAtGoodbye = QByteArray(t->errorText);
    }
    if (type == CURLINFO_HEADER_IN) {
        const QByteArray line = QByteArray(data, qsizetype(size)).trimmed();
        // The answer to the goodbye that ends every connection is no reason of anything.
        if (!line.isEmpty() && !line.startsWith("221")) t->lastReply = line;
        if (t->messageSent && t->messageAnswer.isEmpty() && IsFinalReplyLine(line)) t->messageAnswer = line;
    }
    return 0;
}

void CurlGlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

bool IsValidMailAddress(const QString& address) {
    static const QRegularExpression local(QStringLiteral("^[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+(\\.[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+)*$"));
    static const QRegularExpression domain(
        QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)+$"));
    const qsizetype at = address.lastIndexOf(u'@');
    if (at <= 0 || at == address.size() - 1 || address.size() > 254) return false;
    const QString ace = QString::fromLatin1(QUrl::toAce(address.mid(at + 1)));
    return local.match(address.left(at)).hasMatch() && !ace.isEmpty() && domain.match(ace).hasMatch();
}

bool ParseMailAddressList(const QString& text, std::vector<TMailAddress>& addresses, QString* badentry) {
    addresses.clear();
    for (QString entry : SplitAddressList(WithoutLineBreaks(text))) {
        entry = entry.trimmed();
        if (entry.isEmpty()) continue;
        TMailAddress address;
        const qsizetype open = entry.indexOf(u'<');
        if (open >= 0) {
            const qsizetype close = entry.indexOf(u'>', open);
            if (close < 0 || close != entry.size() - 1) {
                if (badentry) *badentry = entry;
                return false;
            }
            address.Name = entry.left(open).trimmed();
            if (address.Name.size() >= 2 && address.Name.startsWith(u'"') && address.Name.endsWith(u'"'))
                address.Name = address.Name.mid(1, address.Name.size() - 2);
            address.Address = entry.mid(open + 1, close - open - 1).trimmed();
        } else {
            address.Address = entry;
        }
        if (!IsValidMailAddress(address.Address)) {
            if (badentry) *badentry = entry;
            return false;
        }
        addresses.push_back(address);
    }
    return true;
}

QByteArray EncodeMailHeaderText(const QString& text) {
    const QString flat = WithoutLineBreaks(text);
    if (IsPrintableAscii(flat)) return flat.toLatin1();
    // Encoded words of at most 39 bytes of UTF-8 (52 characters of Base64), never splitting a
    // character, each on its own folded line: even the first, after "Subject: ", stays within
    // 78 characters.
    QByteArray out;
    QByteArray chunk;
    const auto flush = [&] {
        if (chunk.isEmpty()) return;
        if (!out.isEmpty()) out += "\r\n ";
        out += "=?UTF-8?B?" + chunk.toBase64() + "?=";
        chunk.clear();
    };
    for (qsizetype i = 0; i < flat.size();) {
        const qsizetype n = flat[i].isHighSurrogate() && i + 1 < flat.size() ? 2 : 1;
        const QByteArray bytes = flat.mid(i, n).toUtf8();
        if (chunk.size() + bytes.size() > 39) flush();
        chunk += bytes;
        i += n;
    }
    flush();
    return out;
}

QByteArray FormatMailAddress(const TMailAddress& address) {
    const QString name = WithoutLineBreaks(address.Name).trimmed();
    const QByteArray addr = AceAddress(address.Address);
    if (name.isEmpty()) return addr;
    if (!IsPrintableAscii(name)) return EncodeMailHeaderText(name) + " <" + addr + '>';
    if (NeedsQuotes(name)) {
        QString quoted = name;
        quoted.replace(u'\\', QLatin1String("\\\\"));
        quoted.replace(u'"', QLatin1String("\\\""));
        return '"' + quoted.toLatin1() + "\" <" + addr + '>';
    }
    return name.toLatin1() + " <" + addr + '>';
}

QByteArray MailDateText(const QDateTime& when) {
    const QLocale c = QLocale::c();
    const int offset = when.offsetFromUtc() / 60;
    const QString zone = QStringLiteral("%1%2%3")
                             .arg(QChar(offset < 0 ? u'-' : u'+'))
                             .arg(std::abs(offset) / 60, 2, 10, QLatin1Char('0'))
                             .arg(std::abs(offset) % 60, 2, 10, QLatin1Char('0'));
    return (c.toString(when, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss ")) + zone).toLatin1();
}

TSSLEmail::TSSLEmail(const QString& server, const QString& password, const QString& username, int port)
    : edSMTPPort(port), edSMTPServer(server), edPassword(password), edUserName(username) {}

TMailSendResult TSSLEmail::SendHtmlMail(const QString& plaintext, const QString& htmltext,
                                        const std::vector<const TImageRec*>& images) {
    const QString server = edSMTPServer.trimmed();
    const auto fail = [&](const QString& reason) {
        const QString text = MailFailureText(server, edSMTPPort, reason);
        TQVLogger::Log(QStringLiteral("SMTP: ") + text);
        return TMailSendResult::Failure(text);
    };
    if (edSMTPPort < 0 || edSMTPPort > 65535)
        return fail(QStringLiteral("port %1 is outside 0 to 65535").arg(edSMTPPort));
    if (server.isEmpty() || edSMTPPort == 0) return fail(QStringLiteral("no server"));
    if (!edSSLConnection) return fail(QStringLiteral("a connection without TLS is refused"));
    if (!edCAFile.isEmpty() && !QFileInfo(edCAFile).isReadable())
        return fail(QStringLiteral("the certificate file %1 cannot be read").arg(edCAFile));

    std::vector<TMailAddress> to, cc, bcc, sender, replyto;
    QString bad;
    if (!ParseMailAddressList(edSenderEmail, sender, &bad) || sender.size() != 1)
        return fail(QStringLiteral("the sender address \"%1\" is not valid").arg(bad.isEmpty() ? edSenderEmail : bad));
    sender.front().Name = edSenderName;
    if (!ParseMailAddressList(edToEmail, to, &bad) || !ParseMailAddressList(edCCEmail, cc, &bad) ||
        !ParseMailAddressList(edBCCEmail, bcc, &bad) || !ParseMailAddressList(edReplyToEmail, replyto, &bad))
        return fail(QStringLiteral("the address \"%1\" is not valid").arg(bad));
    if (to.empty()) return fail(QStringLiteral("no receiver"));

    CurlGlobalInit();
    std::unique_ptr<CURL, TCurlDeleter> curl(curl_easy_init());
    if (!curl) return fail(QStringLiteral("the mail library could not be initialised"));
    CURL* c = curl.get();
    char errbuf[CURL_ERROR_SIZE] = {0};
    TSmtpTransfer transfer;
    transfer.control = edControl;
    transfer.errorText = errbuf;
    transfer.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(edTimeoutMs);
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, &CurlDebug);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, &transfer);
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &CurlProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
    // The connection ends with the transfer, on its thread: its goodbye never keeps the
    // caller waiting, and is not waited for past a Stop or the time-out.
    curl_easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);

    // A host name or an IPv4 address as it stands; an IPv6 address in brackets.
    const QString host = server.contains(u':') ? u'[' + server + u']' : server;
    const QByteArray url = QStringLiteral("%1://%2:%3")
                               .arg(edImplicitTLS ? QStringLiteral("smtps") : QStringLiteral("smtp"), host)
                               .arg(edSMTPPort)
                               .toUtf8();
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(edConnectTimeoutMs));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(edTimeoutMs));
    // TLS or nothing: without it neither the password nor the mail goes out. The server's
    // chain and host name are verified.
    curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray cafile = QFile::encodeName(edCAFile);
    if (!edCAFile.isEmpty()) curl_easy_setopt(c, CURLOPT_CAINFO, cafile.constData());

    const QByteArray user = edUserName.toUtf8();
    const QByteArray password = edPassword.toUtf8();
    if (!edUserName.isEmpty() || !edPassword.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    }

    const QByteArray from = '<' + AceAddress(sender.front().Address) + '>';
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
    TCurlSlist recipients;
    for (const auto* list : {&to, &cc, &bcc})
        for (const TMailAddress& a : *list)
            Append(recipients, '<' + AceAddress(a.Address) + '>');
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients.get());

    const auto addressLine = [](const std::vector<TMailAddress>& list) {
        QByteArray line;
        for (const TMailAddress& a : list)
            line += (line.isEmpty() ? "" : ", ") + FormatMailAddress(a);
        return line;
    };
    const QString domain = sender.front().Address.mid(sender.front().Address.lastIndexOf(u'@') + 1);
    TCurlSlist headers;
    Append(headers, "Date: " + MailDateText(QDateTime::currentDateTime()));
    Append(headers, "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + '@' +
                        QUrl::toAce(domain) + '>');
    Append(headers, "From: " + FormatMailAddress(sender.front()));
    Append(headers, "To: " + addressLine(to));
    if (!cc.empty()) Append(headers, "Cc: " + addressLine(cc));
    if (!replyto.empty()) Append(headers, "Reply-To: " + addressLine(replyto));
    Append(headers, "Subject: " + EncodeMailHeaderText(edSubject));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

    // multipart/mixed: multipart/alternative (plain, HTML), then the attached pictures. The
    // message's last part tells when it has been read to its end: all that follows is the
    // closing boundary and the end of the message.
    std::vector<const TImageRec*> attached;
    for (const TImageRec* image : images)
        if (image != nullptr && image->attach && !image->stream.isEmpty()) attached.push_back(image);
    TLastPartReader lastPart{{}, 0, &transfer.messageSent};
    const auto setData = [&lastPart](curl_mimepart* part, const QByteArray& data, bool last) {
        if (!last) {
            curl_mime_data(part, data.constData(), size_t(data.size()));
            return;
        }
        lastPart.data = data;
        curl_mime_data_cb(part, curl_off_t(data.size()), &ReadLastPart, &SeekLastPart, nullptr, &lastPart);
    };
    std::unique_ptr<curl_mime, TCurlMimeDeleter> mime(curl_mime_init(c));
    curl_mimepart* alternative = curl_mime_addpart(mime.get());
    curl_mime* texts = curl_mime_init(c);
    const auto addText = [texts, &setData](const QString& text, const char* type, bool last) {
        curl_mimepart* part = curl_mime_addpart(texts);
        setData(part, text.toUtf8(), last);
        curl_mime_type(part, type);
        curl_mime_encoder(part, "quoted-printable");
    };
    addText(plaintext, "text/plain; charset=UTF-8", false);
    addText(htmltext, "text/html; charset=UTF-8", attached.empty());
    curl_mime_subparts(alternative, texts); // the part owns the texts from here
    curl_mime_type(alternative, "multipart/alternative");
    for (const TImageRec* image : attached) {
        const QString name = WithoutLineBreaks(image->imgname).remove(u'"').remove(u'<').remove(u'>');
        curl_mimepart* part = curl_mime_addpart(mime.get());
        setData(part, image->stream, image == attached.back());
        curl_mime_type(part, "image/png");
        curl_mime_encoder(part, "base64");
        TCurlSlist partHeaders;
        Append(partHeaders, "Content-ID: <" + name.toUtf8() + '>');
        Append(partHeaders, "Content-Disposition: inline; filename=\"" + name.toUtf8() + '"');
        curl_mime_headers(part, partHeaders.release(), 1);
    }
    curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());

    CURLcode rc = CURLE_OK;
    if (edControl != nullptr) {
        if (edControl->Stop.load())
            return TMailSendResult::StoppedBefore(MailFailureText(server, edSMTPPort, KnownTransferFault(CURLE_ABORTED_BY_CALLBACK)));
        // The event loop runs until the transfer's thread has finished; the thread's finish
        // reaches the loop as a queued call, so it cannot get lost before the loop runs.
        QEventLoop loop;
        std::unique_ptr<QThread> worker(QThread::create([&rc, c] { rc = curl_easy_perform(c); }));
        QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        worker->start();
        loop.exec();
        worker->wait();
    } else {
        rc = curl_easy_perform(c);
    }
    // The server took the mail when it answered the end of the message with 2xx: it is sent,
    // whatever became of the connection after that answer.
    const bool taken = transfer.messageAnswer.startsWith('2');
    const QByteArray error = transfer.quitting ? transfer.errorAtGoodbye : QByteArray(errbuf);
    if (rc != CURLE_OK && !taken) {
        QString reason = QString::fromUtf8(!error.isEmpty() ? error.constData() : curl_easy_strerror(rc));
        // A refusal of the server in its own words ("535 ...", "552 ...").
        QString refusal;
        const QByteArray& lastReply = transfer.lastReply;
        if (lastReply.size() >= 3 && (lastReply[0] == '4' || lastReply[0] == '5'))
            refusal = QStringLiteral(" (%1)").arg(QString::fromUtf8(lastReply.left(300)));
        // The usual faults in the user's language; the log keeps the mail library's words.
        QString known = KnownTransferFault(rc);
        // The whole mail went out and no answer came (a time-out, a connection gone): it may
        // have arrived all the same.
        if (transfer.messageSent && transfer.messageAnswer.isEmpty() && (rc != CURLE_ABORTED_BY_CALLBACK || transfer.answerCutShort))
            known = LocalizeString(QStringLiteral("PROMPT_TEXTS"), QStringLiteral("MAIL_REASON_UNCONFIRMED"),
                                   QStringLiteral("the server did not confirm the mail; it may have arrived all the same"));
        if (known.isEmpty()) return fail(reason + refusal);
        TQVLogger::Log(QStringLiteral("SMTP: ") + MailFailureText(server, edSMTPPort, reason + refusal));
        const QString text = MailFailureText(server, edSMTPPort, known + refusal);
        // Stopped before the server answered the mail: it was not sent. A mail the server
        // refused was refused, whenever the Stop came.
        const bool stopped = rc == CURLE_ABORTED_BY_CALLBACK && transfer.messageAnswer.isEmpty() && !transfer.answerCutShort;
        return stopped ? TMailSendResult::StoppedBefore(text) : TMailSendResult::Failure(text);
    }
    if (rc != CURLE_OK)
        TQVLogger::Log(QStringLiteral("SMTP: the server took the mail (%1); then: %2")
                           .arg(QString::fromUtf8(transfer.messageAnswer.left(300)),
                                QString::fromUtf8(!error.isEmpty() ? error.constData() : curl_easy_strerror(rc))));
    TQVLogger::Log(QStringLiteral("SMTP: mail sent through %1:%2 to %3")
                       .arg(server)
                       .arg(edSMTPPort)
                       .arg(QString::fromUtf8(addressLine(to))));
    return TMailSendResult::Success();
}

} // namespace qv
