#pragma once

// The program's one place for secrets (the server password, later mail passwords): the
// desktop's Secret Service (libsecret) when one answers on the session bus, else a file that
// only the user may read (mode 0600) in the user's settings folder. Secrets never go into ini
// files.

#include <QString>

#include <memory>
#include <optional>

namespace qv {

class IQVSecretStore {
public:
    virtual ~IQVSecretStore() = default;
    // Stores the secret under the key, replacing an older one; false (with a reason) when it
    // could not be stored.
    virtual bool StoreSecret(const QString& key, const QString& secret, QString* error = nullptr) = 0;
    // The secret of the key; nothing when none is stored or the store cannot be read.
    virtual std::optional<QString> LookupSecret(const QString& key) = 0;
    virtual bool ClearSecret(const QString& key) = 0;
    // "secret-service" or "file", for the log.
    virtual QString Kind() const = 0;
};

// Secrets in a JSON file of mode 0600; written whole through the checked save, so that a full
// disk fails the store and leaves the file as it was. A file it cannot read as secrets (larger
// than its bound, damaged) is kept: a store into it fails and says so, as a clear does.
class TQVFileSecretStore : public IQVSecretStore {
public:
    explicit TQVFileSecretStore(QString filename);
    bool StoreSecret(const QString& key, const QString& secret, QString* error = nullptr) override;
    std::optional<QString> LookupSecret(const QString& key) override;
    bool ClearSecret(const QString& key) override;
    QString Kind() const override { return QStringLiteral("file"); }
    const QString& FileName() const { return FFileName; }

private:
    QString FFileName;
};

// Secrets in the Secret Service of the session bus.
class TQVSecretServiceStore : public IQVSecretStore {
public:
    // Whether a Secret Service answers on the session bus (none without a session bus).
    static bool Available();
    bool StoreSecret(const QString& key, const QString& secret, QString* error = nullptr) override;
    std::optional<QString> LookupSecret(const QString& key) override;
    bool ClearSecret(const QString& key) override;
    QString Kind() const override { return QStringLiteral("secret-service"); }
};

// The Secret Service when it answers, else the file "qvsecrets.json" in the folder.
std::unique_ptr<IQVSecretStore> CreateSecretStore(const QString& folder);

} // namespace qv
