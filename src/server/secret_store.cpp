// libsecret (through GLib) must come before Qt: Qt's "signals" keyword would break GLib's
// headers.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include "server/secret_store.h"

#include "foundation/checked_file.h"
#include "foundation/localization.h"
#include "foundation/logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <climits>

#include <unistd.h>

namespace qv {

namespace {

const SecretSchema* SecretSchemaOfProgram() {
    static const SecretSchema schema = {
        "org.quorvel.Secret",
        SECRET_SCHEMA_NONE,
        {{"account", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &schema;
}

QString TakeSecretError(GError*& error) {
    QString text = error ? QString::fromUtf8(error->message) : QString();
    if (error) g_error_free(error);
    error = nullptr;
    return text;
}

// Far more than the few secrets of a user take.
constexpr qint64 MaxSecretFileSize = 1024 * 1024;

// The secrets of the file into secrets. A file that is not there, or is empty, holds none; so
// does whatever stands in its place that is not a regular file (a named pipe, a link): the next
// store replaces it, and the file a link points to is left as it is. A regular file that cannot
// be read as secrets (larger than the bound, damaged, not readable) holds none either, but may
// hold secrets of the user's: false with the reason, and no store writes over it.
bool ReadSecretFile(const QString& filename, QJsonObject& secrets, QString& error) {
    secrets = {};
    error.clear();
    QByteArray bytes;
    const TFileReadResult read = ReadRegularFile(filename, MaxSecretFileSize, bytes, error);
    if (read == TFileReadResult::Missing) return true;
    if (read == TFileReadResult::Read) {
        if (bytes.trimmed().isEmpty()) return true;
        QJsonParseError parse{};
        const QJsonDocument document = QJsonDocument::fromJson(bytes, &parse);
        if (parse.error == QJsonParseError::NoError && document.isObject()) {
            secrets = document.object();
            return true;
        }
        error = FileReadFailure(filename, LocalizeString(QStringLiteral("PROMPT_TEXTS"),
                                                         QStringLiteral("SECRETS_FILE_DAMAGED"),
                                                         QStringLiteral("it is damaged")));
    }
    TQVLogger::Log(error);
    const QFileInfo info(filename);
    if (!info.isFile() || info.isSymLink()) return true;
    error += u'\n' + LocalizeString(QStringLiteral("PROMPT_TEXTS"), QStringLiteral("SECRETS_FILE_KEPT"),
                                    QStringLiteral("The file is kept as it is; nothing is stored in it until it "
                                                   "is repaired or removed."));
    return false;
}

QJsonObject ReadSecrets(const QString& filename) {
    QJsonObject secrets;
    QString error;
    ReadSecretFile(filename, secrets, error);
    return secrets;
}

// Where the link points as it is written (relative or not); empty for what is no link.
QString LinkText(const QString& filename) {
    char target[PATH_MAX];
    const ssize_t n = ::readlink(QFile::encodeName(filename).constData(), target, sizeof target);
    return n > 0 && size_t(n) < sizeof target ? QFile::decodeName(QByteArray(target, int(n))) : QString();
}

} // namespace

// ---- File ----------------------------------------------------------------------------------

TQVFileSecretStore::TQVFileSecretStore(QString filename) : FFileName(std::move(filename)) {}

namespace {

// Writes the secrets as the whole file, readable by its owner only, through the checked save:
// a full disk fails the store and leaves the file as it was. Whatever stands in the file's
// place that is not a regular file (a link, a named pipe) is removed first, so that the
// secrets never go where a link points, and a link to a device is never written through; a
// link is put back when the store fails.
bool WriteSecretFile(const QString& filename, const QJsonObject& all, QString* error) {
    const QFileInfo info(filename);
    const QString link = info.isSymLink() ? LinkText(filename) : QString();
    if (info.isSymLink() || (info.exists() && !info.isFile())) QFile::remove(filename);
    QDir().mkpath(info.absolutePath());
    TCheckedSaveFile file(filename);
    QString failure;
    if (!file.Open()) {
        failure = file.ErrorString();
    } else if (auto* device = qobject_cast<QFileDevice*>(&file.Device());
               device == nullptr || !device->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        failure = device ? device->errorString() : QStringLiteral("no file");
        file.Cancel();
    } else if (!file.Write(QJsonDocument(all).toJson(QJsonDocument::Compact)) || !file.Commit()) {
        failure = file.ErrorString();
    }
    if (!failure.isEmpty()) {
        if (!link.isEmpty() && !QFileInfo(filename).exists()) QFile::link(link, filename);
        if (error) *error = failure;
        return false;
    }
    // The file keeps the owner-only mode even when it replaced an older one.
    QFile::setPermissions(filename, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

} // namespace

bool TQVFileSecretStore::StoreSecret(const QString& key, const QString& secret, QString* error) {
    QJsonObject all;
    QString why;
    if (!ReadSecretFile(FFileName, all, why)) {
        if (error) *error = why;
        return false;
    }
    all.insert(key, QString::fromLatin1(secret.toUtf8().toBase64()));
    return WriteSecretFile(FFileName, all, error);
}

std::optional<QString> TQVFileSecretStore::LookupSecret(const QString& key) {
    const QJsonValue v = ReadSecrets(FFileName).value(key);
    if (!v.isString()) return std::nullopt;
    return QString::fromUtf8(QByteArray::fromBase64(v.toString().toLatin1()));
}

bool TQVFileSecretStore::ClearSecret(const QString& key) {
    QJsonObject all;
    QString why;
    if (!ReadSecretFile(FFileName, all, why)) return false;
    if (!all.contains(key)) return true;
    all.remove(key);
    return WriteSecretFile(FFileName, all, nullptr);
}

// ---- Secret Service ------------------------------------------------------------------------

bool TQVSecretServiceStore::Available() {
    // Without a session bus libsecret would try to start one: there is none to ask.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return false;
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    if (!service) {
        TakeSecretError(error);
        return false;
    }
    g_object_unref(service);
    // A lookup tells whether the service really answers.
    gchar* probe = secret_password_lookup_sync(SecretSchemaOfProgram(), nullptr, &error, "account",
                                               "quorvel-probe", nullptr);
    if (probe) secret_password_free(probe);
    const bool ok = error == nullptr;
    TakeSecretError(error);
    return ok;
}

bool TQVSecretServiceStore::StoreSecret(const QString& key, const QString& secret, QString* error) {
    GError* gerror = nullptr;
    const QByteArray k = key.toUtf8();
    const QByteArray label = QStringLiteral("Quorvel: %1").arg(key).toUtf8();
    const QByteArray s = secret.toUtf8();
    const gboolean ok = secret_password_store_sync(SecretSchemaOfProgram(), SECRET_COLLECTION_DEFAULT, label.constData(),
                                                   s.constData(), nullptr, &gerror, "account",
                                                   k.constData(), nullptr);
    const QString text = TakeSecretError(gerror);
    if (!ok && error) *error = text;
    return ok;
}

std::optional<QString> TQVSecretServiceStore::LookupSecret(const QString& key) {
    GError* gerror = nullptr;
    const QByteArray k = key.toUtf8();
    gchar* secret = secret_password_lookup_sync(SecretSchemaOfProgram(), nullptr, &gerror, "account", k.constData(), nullptr);
    TakeSecretError(gerror);
    if (!secret) return std::nullopt;
    QString result = QString::fromUtf8(secret);
    secret_password_free(secret);
    return result;
}

bool TQVSecretServiceStore::ClearSecret(const QString& key) {
    GError* gerror = nullptr;
    const QByteArray k = key.toUtf8();
    secret_password_clear_sync(SecretSchemaOfProgram(), nullptr, &gerror, "account", k.constData(), nullptr);
    return TakeSecretError(gerror).isEmpty();
}

std::unique_ptr<IQVSecretStore> CreateSecretStore(const QString& folder) {
    if (TQVSecretServiceStore::Available()) return std::make_unique<TQVSecretServiceStore>();
    return std::make_unique<TQVFileSecretStore>(QDir(folder).filePath(QStringLiteral("qvsecrets.json")));
}

} // namespace qv
