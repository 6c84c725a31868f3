#pragma once

// One mail to an SMTP server over verified TLS (libcurl): a "multipart/mixed" message whose
// first part is "multipart/alternative" with the plain text and the HTML text, followed by the
// attached pictures with their Content-ID. The connection is TLS from the first byte or
// upgraded by STARTTLS; a server that offers no TLS, or whose certificate does not verify for
// its host name, gets neither the password nor the mail.

#include "server/mail_config.h"

#include <QByteArray>
#include <QString>
#include <QDateTime>
#include <QStringList>

#include <vector>

namespace qv {

class TImageRec;

// A mail address with its display name (empty when none).
struct TMailAddress {
    QString Name;
    QString Address;
};

// The addresses of a list separated by "," or ";"; each entry is "name <address>" or a bare
// address. Line breaks are removed first. False, with the offending entry in badentry, when an
// entry is no valid address.
bool ParseMailAddressList(const QString& text, std::vector<TMailAddress>& addresses, QString* badentry = nullptr);
// Whether the text is one plain address "local@domain".
bool IsValidMailAddress(const QString& address);
// A header value as encoded words of RFC 2047 ("=?UTF-8?B?...?=") when it holds anything but
// printable ASCII, folded into lines of at most 76 characters; printable ASCII stays as it is.
// Line breaks are removed in either case.
QByteArray EncodeMailHeaderText(const QString& text);
// "name <address>", the name encoded as above (or quoted when it holds specials).
QByteArray FormatMailAddress(const TMailAddress& address);
// The header date of RFC 5322 ("Sat, 12 Dec 2026 19:46:52 +0100").
QByteArray MailDateText(const QDateTime& when);

class TSSLEmail {
public:
    TSSLEmail() = default;
    TSSLEmail(const QString& server, const QString& password, const QString& username, int port);

    // Builds the message and sends it; the reason when the server was not reached, refused
    // TLS, the login or the mail, or the settings are unusable.
    TMailSendResult SendHtmlMail(const QString& plaintext, const QString& htmltext,
                                 const std::vector<const TImageRec*>& images);

    QStringList edBody;
    int edSMTPPort = TMailConfig::kDefaultPort;
    QString edToEmail;
    QString edSubject;
    QString edSMTPServer;
    QString edCCEmail;
    QString edPassword;
    QString edBCCEmail;
    QString edSenderName;
    QString edReplyToEmail;
    QString edUserName;
    QString edSenderEmail;
    bool edSSLConnection = true;
    // TLS from the first byte (else STARTTLS); the trusted certificates in place of the
    // system's (empty: the system's).
    bool edImplicitTLS = false;
    QString edCAFile;
    // Connect time-out and the time-out of the whole exchange (milliseconds).
    int edConnectTimeoutMs = 30000;
    int edTimeoutMs = 120000;
    // A batch's control (not owned): with it the transfer runs on a worker thread while this
    // thread's event loop runs, and its Stop ends the transfer.
    TMailSendControl* edControl = nullptr;
};

} // namespace qv
