/*
 * Holds the mail settings in one shared TMailConfig, which GetMailConfig fills on first use and
 * ReleaseMailConfig discards. UpdateConfig takes the plain settings from the SYSTEMDATA data set
 * and the secrets from the store that MailSecretStore chooses. For editing, secrets pass through
 * the data set in a fixed order: LoadMailSecrets, then StoreMailSecrets, then DropMailSecrets.
 * Storing also discards the shared settings, so the next reader sees the new secrets.
 */
#include "server/mail_config.h"

#include "eventdata/data_services.h"
#include "eventdata/generic_data_set.h"
#include "foundation/localization.h"
#include "foundation/paths.h"
#include "server/secret_store.h"

#include <QFileInfo>
#include <QStringList>

#include <memory>

namespace qv {

namespace {

// A null pointer means the settings have not been read yet or were released.
std::unique_ptr<TMailConfig>& ConfigInstance() {
    static std::unique_ptr<TMailConfig> config;
    return config;
}

IQVSecretStore*& InstalledSecretStore() {
    static IQVSecretStore* store = nullptr;
    return store;
}

QString SystemField(TGenericDataSet* system, const QString& name) {
    return system ? system->GetField(name) : QString();
}

void AddCheckLine(QString& message, const char* key, const char* text) {
    message += LocalizeString(QStringLiteral("PROMPT_TEXTS"), QLatin1String(key), QLatin1String(text)) +
               QStringLiteral("\r\n");
}

} // namespace

// Blanks around the text are ignored, so " ssl " gives Implicit; an empty or unknown text gives
// Auto.
TMailTLSMode MailTLSModeFromText(const QString& text) {
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("SSL"), Qt::CaseInsensitive) == 0) return TMailTLSMode::Implicit;
    if (t.compare(QLatin1String("STARTTLS"), Qt::CaseInsensitive) == 0) return TMailTLSMode::StartTLS;
    return TMailTLSMode::Auto;
}

// Without data services or the data set, the plain settings become empty and the port falls back
// to its default, but the secrets are still read.
void TMailConfig::UpdateConfig() {
    using namespace mailfields;
    IQVDataServices* services = GetDataServices();
    TGenericDataSet* system = services ? services->GetDataSetByName(QStringLiteral("SYSTEMDATA")) : nullptr;
    FSMTPServer = SystemField(system, kServer);
    // Must be read before the port, whose fallback depends on it: an empty port becomes 465 with
    // SSL and 587 with STARTTLS or AUTO.
    FTLSMode = MailTLSModeFromText(SystemField(system, kTLSMode));
    // No port (an emptied field) is the usual port of the chosen encryption.
    bool ok = false;
    // A stored "0" converts successfully, so it stays 0 and CheckConfig reports it; empty or
    // non-numeric text takes the default instead.
    FSMTPPort = SystemField(system, kPort).trimmed().toInt(&ok);
    if (!ok) FSMTPPort = FTLSMode == TMailTLSMode::Implicit ? kImplicitTLSPort : kDefaultPort;
    FSMTPUser = SystemField(system, kUser);
    FSMTPPassword = ReadMailSecret(kPassword);
    FMailFromAddr = SystemField(system, kFromAddr);
    FMailFromName = SystemField(system, kFromName);
    FMailReplyToAddr = SystemField(system, kReplyTo);
    FMailTestReceiver = SystemField(system, kTestReceiver);
    FMailBccReceiver = SystemField(system, kBccReceiver);
    FMailCcReceiver = SystemField(system, kCcReceiver);
    FCAFile = SystemField(system, kCAFile).trimmed();
    FWebApiURL = SystemField(system, kWebApiURL).trimmed();
    FWebApiKey = ReadMailSecret(kWebApiKey);
    FWebApiSecret = ReadMailSecret(kWebApiSecret);
}

bool TMailConfig::CheckConfig(QString& message) const {
    message.clear();
    bool result = true;
    // Does not stop at the first gap, so the message lists them all in the order of the calls
    // below. Callers must go by the result, not by an empty message: a missing reply-to address
    // alone gives text and true.
    const auto test = [&](bool missing, const char* key, const char* text, bool fails) {
        if (!missing) return;
        AddCheckLine(message, key, text);
        if (fails) result = false;
    };
    test(FSMTPServer.trimmed().isEmpty(), "SMTP_SERVER_NOT_CONFIGURED", "The SMTP server is not configured", true);
    test(FSMTPPort == 0, "SMTP_PORT_NOT_CONFIGURED", "The SMTP port is not configured", true);
    test(FSMTPUser.trimmed().isEmpty(), "SMTP_USER_NOT_CONFIGURED", "The SMTP username is not configured", true);
    test(FMailFromAddr.trimmed().isEmpty(), "MAIL_FROM_ADDR_NOT_CONFIGURED",
         "The sender address is not configured", true);
    test(FMailFromName.trimmed().isEmpty(), "MAIL_FROM_NAME_NOT_CONFIGURED",
         "The sender name is not configured", true);
    test(FMailReplyToAddr.trimmed().isEmpty(), "MAIL_REPLY_TO_NOT_CONFIGURED",
         "The Reply-To address is not configured.", false);
    return result;
}

bool TMailConfig::CheckWebApiConfig(QString& message) const {
    // The result is read off the message at the end, so text left from an earlier check would make
    // a complete configuration fail.
    message.clear();
    if (FWebApiURL.isEmpty())
        AddCheckLine(message, "MAILAPI_URL_NOT_CONFIGURED", "The address of the mail web API is not configured");
    if (FWebApiKey.trimmed().isEmpty() || FWebApiSecret.trimmed().isEmpty())
        AddCheckLine(message, "MAILAPI_KEYS_NOT_CONFIGURED", "The key pair of the mail web API is not configured");
    return message.isEmpty();
}

// The port matters only in Auto: 465 gives true and 587 false, while StartTLS on port 465 still
// gives false.
bool TMailConfig::ImplicitTLS() const {
    return FTLSMode == TMailTLSMode::Implicit || (FTLSMode == TMailTLSMode::Auto && FSMTPPort == 465);
}

// The reference is valid only until ReleaseMailConfig, which StoreMailSecrets calls too, so fetch
// it again after either.
TMailConfig& GetMailConfig() {
    std::unique_ptr<TMailConfig>& config = ConfigInstance();
    if (!config) {
        config = std::make_unique<TMailConfig>();
        config->UpdateConfig();
    }
    return *config;
}

void ReleaseMailConfig() {
    ConfigInstance().reset();
}

// Settings already read keep their old secrets until ReleaseMailConfig. The caller must keep the
// store alive while it is installed.
void SetMailSecretStore(IQVSecretStore* store) {
    InstalledSecretStore() = store;
}

IQVSecretStore* MailSecretStore() {
    // An installed store takes precedence, and the program's own is created only when it is first
    // needed. The file name below serves just to find the folder that CreateSecretStore is given.
    if (InstalledSecretStore()) return InstalledSecretStore();
    static std::unique_ptr<IQVSecretStore> own;
    if (!own)
        own = CreateSecretStore(QFileInfo(GetUserConfigPath(QStringLiteral("qvsecrets.json"))).absolutePath());
    return own.get();
}

// A missing store and a missing secret both read as empty, so callers cannot tell them apart.
QString ReadMailSecret(const QString& field) {
    IQVSecretStore* store = MailSecretStore();
    return store ? store->LookupSecret(field).value_or(QString()) : QString();
}

bool StoreMailSecret(const QString& field, const QString& value, QString* error) {
    IQVSecretStore* store = MailSecretStore();
    if (!store) {
        if (error) *error = QStringLiteral("no secret store");
        return false;
    }
    // Clearing reports success and leaves the error text untouched.
    if (value.isEmpty()) {
        store->ClearSecret(field);
        return true;
    }
    return store->StoreSecret(field, value, error);
}

namespace {
// Loading, storing and dropping share this list, so a secret added here is covered by all three.
const QStringList& SecretFields() {
    static const QStringList fields{mailfields::kPassword, mailfields::kWebApiKey, mailfields::kWebApiSecret};
    return fields;
}
} // namespace

void LoadMailSecrets(TGenericDataSet& system) {
    for (const QString& field : SecretFields())
        system.SetFieldInternal(field, ReadMailSecret(field));
}

bool StoreMailSecrets(const TGenericDataSet& system, QString* error) {
    bool stored = true;
    for (const QString& field : SecretFields()) {
        // An emptied field is no field of the data set any more: the secret is cleared.
        const QString value = system.GetField(field);
        // Unchanged secrets are not written again, and one failure does not keep the remaining
        // fields from being tried. In a data set that was never loaded, the fields would read as
        // empty, differ from the stored secrets and clear them.
        if (value != ReadMailSecret(field) && !StoreMailSecret(field, value, error)) stored = false;
    }
    // Done even after a failure, since other secrets may have been stored.
    ReleaseMailConfig();
    return stored;
}

// Call this after StoreMailSecrets: once dropped, the fields read as empty, and storing them would
// clear the secrets.
void DropMailSecrets(TGenericDataSet& system) {
    for (const QString& field : SecretFields())
        system.RemoveField(field);
}

} // namespace qv
