#pragma once

// The mail settings: the SMTP server and account, the sender, the reply-to address and the
// receivers every mail goes to or is copied to, and the address of the transactional mail web
// API. The settings come from the system data set (section "MailConfig" of the user's
// settings); the SMTP password and the web API's key pair live in the secret store only.

#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>

namespace qv {

class IQVSecretStore;
class TGenericDataSet;

// How the SMTP connection gets its TLS: "AUTO" is TLS from the first byte on port 465 and
// STARTTLS on any other port; "SSL" is TLS from the first byte; "STARTTLS" upgrades the plain
// connection. Whatever the mode, no mail and no password goes out without TLS.
enum class TMailTLSMode { Auto, Implicit, StartTLS };

// The outcome of one send: sent, or why not; Stopped when a Stop ended it before the server
// took the mail.
struct TMailSendResult {
    bool Sent = false;
    QString Reason;
    bool Stopped = false;

    static TMailSendResult Success() { return {true, {}, false}; }
    static TMailSendResult Failure(const QString& reason) { return {false, reason, false}; }
    static TMailSendResult StoppedBefore(const QString& reason) { return {false, reason, true}; }
};

// How a batch of mails runs each send: the transfer goes on off the calling thread while the
// caller's event loop keeps running (its windows paint, its Stop button is heard), and a Stop
// ends the transfer under way at once, unless the whole mail has gone out: then the server's
// answer decides, and it is waited for (within the transfer's time-out), so that a mail the
// server took counts as sent.
struct TMailSendControl {
    std::atomic<bool> Stop{false};
    // The server's answer to a whole mail is awaited after a Stop until this moment at the
    // latest (an end of the program bounds its wait): past it the mail counts as unconfirmed.
    std::atomic<std::chrono::steady_clock::time_point> AnswerAwaitedUntil{std::chrono::steady_clock::time_point::max()};
    // The messages said during the batch, each its key and arguments (on the caller's thread):
    // the same message (incomplete settings) is said once per batch, not once per mail.
    QStringList Said;
};

// The system fields and secret store keys of the mail settings.
namespace mailfields {
inline const QString kServer = QStringLiteral("SYS_SMTP_SERVER");
inline const QString kPort = QStringLiteral("SYS_SMTP_PORT");
inline const QString kTLSMode = QStringLiteral("SYS_SMTP_TLSMODE");
inline const QString kCAFile = QStringLiteral("SYS_SMTP_CAFILE");
inline const QString kUser = QStringLiteral("SYS_SMTP_USERNAME");
inline const QString kPassword = QStringLiteral("SYS_SMTP_PASSWORD");
inline const QString kFromAddr = QStringLiteral("SYS_MAIL_FROM_ADDR");
inline const QString kFromName = QStringLiteral("SYS_MAIL_FROM_NAME");
inline const QString kReplyTo = QStringLiteral("SYS_MAIL_REPLYTO");
inline const QString kTestReceiver = QStringLiteral("SYS_MAIL_TESTRECEIVER");
inline const QString kCcReceiver = QStringLiteral("SYS_MAIL_CCRECEIVER");
inline const QString kBccReceiver = QStringLiteral("SYS_MAIL_BCCRECEIVER");
inline const QString kWebApiURL = QStringLiteral("SYS_MAILAPI_URL");
inline const QString kWebApiKey = QStringLiteral("SYS_MAILAPI_KEY");
inline const QString kWebApiSecret = QStringLiteral("SYS_MAILAPI_SECRET");
} // namespace mailfields

class TMailConfig {
public:
    static constexpr int kDefaultPort = 587;
    static constexpr int kImplicitTLSPort = 465;

    // Reads the settings from the system data set and the secrets from the secret store.
    void UpdateConfig();
    // The completeness check: one line (each ending in CR LF) for every missing item; false
    // when server, port, user name, sender address or sender name is missing. A missing
    // reply-to address adds its line and leaves the result.
    bool CheckConfig(QString& message) const;
    // The check of the web API: its address and key pair.
    bool CheckWebApiConfig(QString& message) const;
    // Whether the connection starts with TLS (else STARTTLS).
    bool ImplicitTLS() const;

    QString FSMTPServer;
    int FSMTPPort = kDefaultPort;
    QString FSMTPUser;
    QString FSMTPPassword;
    QString FMailFromAddr;
    QString FMailFromName;
    QString FMailReplyToAddr;
    QString FMailTestReceiver;
    QString FMailBccReceiver;
    QString FMailCcReceiver;
    TMailTLSMode FTLSMode = TMailTLSMode::Auto;
    // A file of trusted certificates (PEM) in place of the system's; empty for the system's.
    QString FCAFile;
    QString FWebApiURL;
    QString FWebApiKey;
    QString FWebApiSecret;
};

// The program's mail settings, read on first use.
TMailConfig& GetMailConfig();
// Forgets the settings; the next GetMailConfig reads them again.
void ReleaseMailConfig();

// "AUTO", "SSL" or "STARTTLS" (case ignored); Auto for anything else.
TMailTLSMode MailTLSModeFromText(const QString& text);

// The secret store of the mail secrets (not owned); null returns to the program's own store in
// the user's settings folder.
void SetMailSecretStore(IQVSecretStore* store);
IQVSecretStore* MailSecretStore();
// The secret of a mail secret field (kPassword, kWebApiKey, kWebApiSecret); empty when none.
QString ReadMailSecret(const QString& field);
// Stores the secret (an empty one is cleared); false with the reason when it could not be
// stored.
bool StoreMailSecret(const QString& field, const QString& value, QString* error = nullptr);

// The settings dialog edits the secrets as fields of the system data set for as long as it is
// open: they are put there from the secret store before it shows, stored back when it applies,
// and dropped from the data set when it closes (they never reach the settings file).
void LoadMailSecrets(TGenericDataSet& system);
// Stores the secret fields that changed (a missing or empty field clears its secret); false with
// the reason when one could not be stored. Only for data that LoadMailSecrets filled.
bool StoreMailSecrets(const TGenericDataSet& system, QString* error = nullptr);
void DropMailSecrets(TGenericDataSet& system);

} // namespace qv
