#pragma once

// Settings shared by the users of one user group on the multi-user server. Once the program is
// online, the per-user settings object is replaced by a TRESTIniFile: values live in memory,
// come from and go to the server entity "Config" (one row per group, section and key), and are
// written through to the local settings file, which answers for values the server lacks.
// Secrets (passwords) never go to the server or into the file: they are kept in the secret
// store.

#include "foundation/ini_file.h"
#include "server/audit_data.h"
#include "server/rest_object.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

namespace qv {

class IQVSecretStore;
class TQVRESTModule;

// Whether a setting is a secret: [Authentication] Password, [MailConfig] SYS_SMTP_PASSWORD and
// every key whose name ends in "PASSWORD" (case ignored).
bool IsSecretSetting(const QString& section, const QString& key);

// A group name or key value as it stands inside quotes in an address: quotes doubled, then
// percent-encoded.
QString ODataQuotedValue(const QString& value);

// One setting on the server.
class TIniEntry : public IQV_RESTObject {
public:
    // A local entry: context, section and key in upper case, marked modified.
    static std::unique_ptr<TIniEntry> CreateIniEntry(const QString& context, const QString& section,
                                                     const QString& entry, const QString& value);
    // An entry from a server row, its texts as sent.
    static std::unique_ptr<TIniEntry> CreateFromJson(const QJsonObject& row);

    const QString& Context() const { return FContext; }
    const QString& Section() const { return FSection; }
    const QString& Entry() const { return FEntry; }
    const QString& Value() const { return FValue; }
    void SetValue(const QString& value) { FValue = value; }
    // "[CONTEXT]:[SECTION]:[ENTRY]", all three in upper case.
    QString Key() const;
    static QString MakeKey(const QString& context, const QString& section, const QString& entry);

    void GetDBData(std::unique_ptr<TGenericDataSet>& dbdata) const override;
    TAuditData GetAuditData() const override { return FAuditData; }
    void SetDBDataJson(const QJsonObject& json) override;
    void SetAuditDataJson(const QJsonObject& json) override;
    QString GetObjectClassName() const override { return QStringLiteral("TIniEntry"); }
    QString GetRESTURI() const override;
    void SetRESTURI(const QString& uri) override { FRESTURI = uri; }
    QString GetRESTEntity() const override { return QStringLiteral("Config"); }
    QString GetRESTCreateURI() const override { return QStringLiteral("Configs"); }
    void SetModified(bool bValue) override { FModified = bValue; }
    bool IsModified() const override { return FModified; }
    void BeforeDestroy() override {}

private:
    QString FContext;
    QString FSection;
    QString FEntry;
    QString FValue;
    QString FRESTURI;
    TAuditData FAuditData;
    bool FModified = false;
};

// The settings of one group, keyed by TIniEntry::Key. Owns its entries.
class TIniEntryList : public IQV_RESTObjectList {
public:
    TIniEntryList(IQVRESTClient* client, const QString& context);
    ~TIniEntryList() override;
    TIniEntryList(const TIniEntryList&) = delete;
    TIniEntryList& operator=(const TIniEntryList&) = delete;

    const QString& Context() const { return FContext; }
    qsizetype Count() const { return FEntryMap.size(); }
    TIniEntry* Find(const QString& section, const QString& entry) const;
    // Stores the entry under its key; an entry stored under that key before is freed.
    void AddEntry(std::unique_ptr<TIniEntry> entry);
    // Takes the entry out without freeing it.
    void RemoveEntry(TIniEntry* entry);
    // The entry of that key, made when missing; a changed value marks it and the list modified.
    // Secrets are refused.
    void WriteString(const QString& section, const QString& entry, const QString& value);
    // Every entry into the settings object (WriteString of section, key and value).
    void WriteTo(TCustomIniFile& inifile) const;

    QList<IQV_RESTObject*> GetEntryList() const override;
    QString GetObjectClassName() const override { return QStringLiteral("TIniEntryList"); }
    // Rows without section or key, and secrets, make no entry.
    void CreateObjectFromJSON(const QJsonValue& json, IQV_RESTObject*& obj) override;
    QString GetRESTEntity() const override { return QStringLiteral("Config"); }
    QString GetRESTURI() const override;
    void Delete(IQV_RESTObject* obj) override;
    void SetModified(bool bValue) override { FModified = bValue; }
    bool IsModified() const override { return FModified; }
    void NotifyUpdate() override {}

private:
    IQVRESTClient* FClient;
    QHash<QString, TIniEntry*> FEntryMap;
    QString FContext;
    bool FModified = false;
};

// Changes this user made to the group's settings that the server has not taken (made offline,
// or refused): recorded in the local settings file, beside the values themselves, so that the
// next sign-in sends them instead of taking the server's older values over them. A value is
// recorded when it changes one the server gave (a TRESTIniFile) or the file held (the
// TSettingsKeptForServer of a run that could not sign in at start).
struct TSettingNotOnServer {
    QString Section;
    QString Entry;
    QString Value;
};
// What the local settings file records so, with the values it holds.
QList<TSettingNotOnServer> SettingsNotOnServer(TCustomIniFile& local);
void RecordSettingNotOnServer(TCustomIniFile& local, const QString& section, const QString& entry);

// The user's settings file in a run whose server is set but that could not sign in at start:
// the file holds the group's values as the last signed-in run left them, and a value changed
// here over one the file held is recorded for the next sign-in (see above). Reads and writes
// are the file's.
class TSettingsKeptForServer : public TCustomIniFile {
public:
    explicit TSettingsKeptForServer(std::unique_ptr<TCustomIniFile> local);

    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) override;
    void WriteString(const QString& section, const QString& key, const QString& value) override;
    QStringList ReadSection(const QString& section) override;
    QStringList ReadSections() override;
    QStringList ReadSectionValues(const QString& section) override;
    void EraseSection(const QString& section) override;
    void DeleteKey(const QString& section, const QString& key) override;
    void UpdateFile() override;

    TCustomIniFile* Local() const { return FLocal.get(); }

private:
    std::unique_ptr<TCustomIniFile> FLocal;
};

// The settings group of a user: the user's group; a user without a group has a group of
// their own, "USER:" and the user id, so that users without a group never share settings.
QString SettingsGroupOf(const QString& usergroup, const QString& userid);

class TRESTIniFile : public TCustomIniFile {
public:
    // Takes the fallback; loads the group's settings from the module when there is one (server
    // wins) and writes them into itself, and so into the fallback. A value the fallback records
    // as changed here while the server could not take it (see SettingsNotOnServer) wins over
    // the server's and is sent at once. `secrets` may be null (then secrets are not kept).
    TRESTIniFile(const QString& restentity, const QString& context, std::unique_ptr<TCustomIniFile> fallbackini,
                 TQVRESTModule* module, IQVSecretStore* secrets, bool autosave = true);
    ~TRESTIniFile() override;

    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) override;
    void WriteString(const QString& section, const QString& key, const QString& value) override;
    QStringList ReadSection(const QString& section) override;
    // Section names in upper case.
    QStringList ReadSections() override;
    QStringList ReadSectionValues(const QString& section) override;
    // For this run only: neither the server nor the fallback changes.
    void EraseSection(const QString& section) override;
    void DeleteKey(const QString& section, const QString& key) override;
    // Synchronises changed settings with the server (two-way) and saves the fallback; the
    // modified state is cleared once the server was asked, even when it refused. While the
    // program is offline nothing is tried and the settings stay modified.
    void UpdateFile() override;
    bool GetModified() const { return FRESTEntries.IsModified(); }

    TIniEntryList& Entries() { return FRESTEntries; }
    TCustomIniFile* Fallback() const { return FFallbackini.get(); }

private:
    struct TMemSection {
        QStringList order;                    // upper-case key names in order of writing
        QHash<QString, QPair<QString, QString>> lines; // upper-case key -> name, value
    };
    static QString SecretKey(const QString& section, const QString& key);

    TQVRESTModule* FModule;
    IQVSecretStore* FSecrets;
    // The record of the values not yet on the server, in the fallback: a key goes once the
    // server holds its value here.
    void ForgetSettingsTheServerTook();

    TIniEntryList FRESTEntries;
    std::unique_ptr<TCustomIniFile> FFallbackini;
    QHash<QString, TMemSection> FSections;
    QStringList FSectionOrder;
    bool FAutoSave;
};

} // namespace qv
