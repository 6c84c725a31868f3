/*
 * Keeps settings on the server with a local settings file behind them, and remembers which changes
 * the server has not taken yet. TRESTIniFile loads a context's entries into its TIniEntryList,
 * writes them into its own sections and the local file, then replays the recorded changes over
 * them. Later writes go to all three places, and UpdateFile sends the list when the module is
 * online. TSettingsKeptForServer works on the local file alone but leaves its records in the same
 * section, so the next TRESTIniFile over that file picks them up. TRESTIniFile puts password
 * settings in the secret store instead.
 */
#include "server/rest_ini_file.h"

#include "eventdata/generic_data_set.h"
#include "foundation/logger.h"
#include "server/guid_text.h"
#include "server/json_compare.h"
#include "server/rest_module.h"
#include "server/secret_store.h"

#include <QJsonObject>
#include <QUrl>

namespace qv {

namespace {

// A member as the server's metadata spells it, whatever its letter case.
QString JsonText(const QJsonObject& json, const QString& name) {
    // Numbers and booleans become their text; a missing member, null, an object or an array gives
    // an empty string, so a caller can't tell these from an empty value.
    const QJsonValue v = JSONMemberIgnoringCase(json, name);
    return v.isString() ? v.toString() : (v.isDouble() || v.isBool() ? v.toVariant().toString() : QString());
}

} // namespace

// Tells by name alone whether a value has to stay out of the entry list and the records. Trimming
// and upper case come first, so " smtp_Password " in any section counts as secret, while
// "PasswordHint" doesn't.
bool IsSecretSetting(const QString& section, const QString& key) {
    static const QList<QPair<QString, QString>> secrets{
        {QStringLiteral("AUTHENTICATION"), QStringLiteral("PASSWORD")},
        {QStringLiteral("MAILCONFIG"), QStringLiteral("SYS_SMTP_PASSWORD")},
    };
    const QString s = section.trimmed().toUpper();
    const QString k = key.trimmed().toUpper();
    if (k.endsWith(QLatin1String("PASSWORD"))) return true;
    return secrets.contains(qMakePair(s, k));
}

namespace {

// The section of the local settings file that records the values not yet on the server; each
// key is the setting's section and key, in upper case, joined by "|".
const QString kNotOnServerSection = QStringLiteral("Settings Not Yet On The Server");

// Section "Main" and entry " Width" give "MAIN|WIDTH". SettingsNotOnServer and
// ForgetSettingsTheServerTook split the text at its first bar, so the three have to agree on this
// form.
QString NotOnServerKey(const QString& section, const QString& entry) {
    return section.trimmed().toUpper() + u'|' + entry.trimmed().toUpper();
}

} // namespace

// Returns the recorded settings with the values the local file holds now, since a record carries
// only the name. Secret settings are left out even when a record names one.
QList<TSettingNotOnServer> SettingsNotOnServer(TCustomIniFile& local) {
    QList<TSettingNotOnServer> settings;
    // A default that stands for "no such setting": a setting stored as an empty text still comes
    // back and is sent, while a record whose setting is gone from the file is passed over.
    const QString none = QStringLiteral("\x01");
    for (const QString& key : local.ReadSection(kNotOnServerSection)) {
        const qsizetype bar = key.indexOf(u'|');
        // Skips a key with no bar, with nothing before it or with nothing after it: "|WIDTH" and
        // "MAIN|" name no setting.
        if (bar <= 0 || bar == key.size() - 1) continue;
        TSettingNotOnServer s{key.left(bar), key.mid(bar + 1), QString()};
        s.Value = local.ReadString(s.Section, s.Entry, none);
        if (s.Value != none && !IsSecretSetting(s.Section, s.Entry)) settings.append(s);
    }
    return settings;
}

// The "1" is only a marker. Recording a setting twice writes the same key again, so each setting
// has one record however often it changes.
void RecordSettingNotOnServer(TCustomIniFile& local, const QString& section, const QString& entry) {
    if (IsSecretSetting(section, entry)) return;
    local.WriteString(kNotOnServerSection, NotOnServerKey(section, entry), QStringLiteral("1"));
}

QString ODataQuotedValue(const QString& value) {
    // The quote is doubled before the encoding, because afterwards it is no longer there to find:
    // O'Neil becomes O''Neil and then O%27%27Neil. The inner copy keeps the caller's text
    // unchanged, as replace works in place.
    return QString::fromLatin1(QUrl::toPercentEncoding(QString(value).replace(u'\'', QLatin1String("''"))));
}

// ---- TIniEntry ------------------------------------------------------------------------------

std::unique_ptr<TIniEntry> TIniEntry::CreateIniEntry(const QString& context, const QString& section,
                                                     const QString& entry, const QString& value) {
    auto e = std::make_unique<TIniEntry>();
    e->FContext = context.toUpper();
    e->FSection = section.toUpper();
    e->FEntry = entry.toUpper();
    e->FValue = value;
    // An entry made here counts as changed from the start, unlike one read from a server row,
    // which CreateFromJson doesn't mark.
    e->FModified = true;
    return e;
}

std::unique_ptr<TIniEntry> TIniEntry::CreateFromJson(const QJsonObject& row) {
    auto e = std::make_unique<TIniEntry>();
    // The names keep the server's spelling here; Key puts them in upper case, so lookups match all
    // the same.
    e->FContext = JsonText(row, QStringLiteral("Context"));
    e->FSection = JsonText(row, QStringLiteral("Section"));
    e->FEntry = JsonText(row, QStringLiteral("Entry"));
    e->FValue = JsonText(row, QStringLiteral("Value"));
    ReadAuditDataFromJSON(e->FAuditData, row);
    e->FRESTURI = GetRESTURIOfJSON(row);
    return e;
}

// The group wins when it isn't blank, and otherwise the user stands as a group of one: ("Sales",
// "42") gives "Sales", ("", " 42 ") gives "USER:42". With both blank the result is empty.
QString SettingsGroupOf(const QString& usergroup, const QString& userid) {
    if (!usergroup.trimmed().isEmpty() || userid.trimmed().isEmpty()) return usergroup.trimmed();
    return QStringLiteral("USER:") + userid.trimmed();
}

QString TIniEntry::MakeKey(const QString& context, const QString& section, const QString& entry) {
    // All three texts go into one arg call, which fills the places in a single pass, so a "%2"
    // inside a section name is left as it is. Names are not trimmed: "Width" and "Width " are two
    // entries.
    return QStringLiteral("[%1]:[%2]:[%3]").arg(context.toUpper(), section.toUpper(), entry.toUpper());
}

QString TIniEntry::Key() const {
    return MakeKey(FContext, FSection, FEntry);
}

void TIniEntry::GetDBData(std::unique_ptr<TGenericDataSet>& dbdata) const {
    // A data set the caller brings is filled in place and keeps its other fields; one is made only
    // when there is none.
    if (!dbdata) dbdata = std::make_unique<TGenericDataSet>();
    dbdata->SetField(QStringLiteral("Context"), FContext);
    dbdata->SetField(QStringLiteral("Section"), FSection);
    dbdata->SetField(QStringLiteral("Entry"), FEntry);
    dbdata->SetField(QStringLiteral("Value"), FValue);
}

void TIniEntry::SetDBDataJson(const QJsonObject& json) {
    FContext = JsonText(json, QStringLiteral("Context")).toUpper();
    FSection = JsonText(json, QStringLiteral("Section")).toUpper();
    FEntry = JsonText(json, QStringLiteral("Entry")).toUpper();
    FValue = JsonText(json, QStringLiteral("Value"));
    const QString uri = json.value(QStringLiteral("__resturi")).toString();
    // A row without an address leaves the known one standing, so the entry can still be reached
    // where the server said it was.
    if (!uri.isEmpty()) FRESTURI = uri;
}

void TIniEntry::SetAuditDataJson(const QJsonObject& json) {
    ReadAuditDataFromJSON(FAuditData, json);
}

QString TIniEntry::GetRESTURI() const {
    // The address the server gave goes first. An entry without one is addressed by its three
    // names, each quoted and encoded so that a quote or slash in a name can't break the address.
    if (!FRESTURI.isEmpty()) return FRESTURI;
    return QStringLiteral("Configs(Context='%1',Entry='%2',Section='%3')")
        .arg(ODataQuotedValue(FContext), ODataQuotedValue(FEntry), ODataQuotedValue(FSection));
}

// ---- TIniEntryList --------------------------------------------------------------------------

TIniEntryList::TIniEntryList(IQVRESTClient* client, const QString& context)
    : FClient(client), FContext(context.toUpper()) {
    FEntryMap.reserve(500);
}

TIniEntryList::~TIniEntryList() {
    // The list owns its entries; pointers handed out by Find and GetEntryList end with it.
    qDeleteAll(FEntryMap);
}

TIniEntry* TIniEntryList::Find(const QString& section, const QString& entry) const {
    return FEntryMap.value(TIniEntry::MakeKey(FContext, section, entry));
}

// Takes ownership and keeps one entry per key: an entry already there is deleted, so pointers to
// it must not be used afterwards. For a new key the slot starts as null, and deleting null does
// nothing. The key is worked out once, here, so names changed later don't move the entry in the
// map.
void TIniEntryList::AddEntry(std::unique_ptr<TIniEntry> entry) {
    const QString key = entry->Key();
    TIniEntry*& slot = FEntryMap[key];
    delete slot;
    slot = entry.release();
}

void TIniEntryList::RemoveEntry(TIniEntry* entry) {
    // Searches by pointer and not by key, so it finds the entry even if its names changed. The
    // entry itself is not deleted, as Delete still passes it to the client.
    FEntryMap.removeIf([entry](const auto& it) { return it.value() == entry; });
}

void TIniEntryList::WriteString(const QString& section, const QString& entry, const QString& value) {
    if (IsSecretSetting(section, entry)) return;
    TIniEntry* e = Find(section, entry);
    if (!e) {
        std::unique_ptr<TIniEntry> created = TIniEntry::CreateIniEntry(FContext, section, entry, value);
        e = created.get();
        AddEntry(std::move(created));
        FModified = true;
        return;
    }
    // Writing the value already held marks neither the entry nor the list, which keeps unchanged
    // settings from counting as changes. The comparison regards letter case.
    if (e->Value() == value) return;
    e->SetValue(value);
    e->SetModified(true);
    FModified = true;
}

// Called with the TRESTIniFile that holds this list, each write comes back to the list's own
// WriteString. An entry of the list's context is found there with the same value, so the map isn't
// changed while it is walked.
void TIniEntryList::WriteTo(TCustomIniFile& inifile) const {
    for (const TIniEntry* e : FEntryMap) {
        // The catch sits inside the loop so that one entry the file refuses is logged and the
        // others are still written.
        try {
            inifile.WriteString(e->Section(), e->Entry(), e->Value());
        } catch (const EQVError& error) {
            TQVLogger::Log(QStringLiteral("SETTINGS_ENTRY_SKIPPED"), {e->Section(), e->Entry(), error.Message()});
        }
    }
}

QList<IQV_RESTObject*> TIniEntryList::GetEntryList() const {
    QList<IQV_RESTObject*> list;
    list.reserve(FEntryMap.size());
    for (TIniEntry* e : FEntryMap)
        list.append(e);
    return list;
}

// Leaves obj as it was when the row is no object, lacks a section or entry name, or names a
// secret, so a password held on the server never enters the list. Otherwise obj points to an entry
// the list owns.
void TIniEntryList::CreateObjectFromJSON(const QJsonValue& json, IQV_RESTObject*& obj) {
    if (!json.isObject()) return;
    std::unique_ptr<TIniEntry> entry = TIniEntry::CreateFromJson(json.toObject());
    if (entry->Section().trimmed().isEmpty() || entry->Entry().trimmed().isEmpty() ||
        IsSecretSetting(entry->Section(), entry->Entry()))
        return;
    obj = entry.get();
    AddEntry(std::move(entry));
}

QString TIniEntryList::GetRESTURI() const {
    // Only the context is encoded; for the context USER:42 the filter ends in 'USER%3A42'.
    return QStringLiteral("Configs?$filter=Context eq '") + ODataQuotedValue(FContext) + u'\'';
}

void TIniEntryList::Delete(IQV_RESTObject* obj) {
    auto* entry = dynamic_cast<TIniEntry*>(obj);
    if (!entry) return;
    // Out of the map first, so that the list no longer holds the pointer when the client gets it.
    RemoveEntry(entry);
    if (FClient) FClient->DeleteRESTObject(entry);
}

// ---- TRESTIniFile ---------------------------------------------------------------------------

TRESTIniFile::TRESTIniFile(const QString& restentity, const QString& context,
                           std::unique_ptr<TCustomIniFile> fallbackini, TQVRESTModule* module,
                           IQVSecretStore* secrets, bool autosave)
    : TCustomIniFile(fallbackini ? fallbackini->FileName() : QString()), FModule(module), FSecrets(secrets),
      FRESTEntries(module, context), FFallbackini(std::move(fallbackini)), FAutoSave(autosave) {
    Q_UNUSED(restentity);
    // What this user changed while the server could not take it is read before the server's
    // values are written over the file.
    const QList<TSettingNotOnServer> kept = FFallbackini ? SettingsNotOnServer(*FFallbackini) : QList<TSettingNotOnServer>();
    // WriteTo goes through WriteString below, so the server's values also replace those in the
    // local file. Each is equal to the entry held, so none of these writes records a setting as
    // unsent.
    if (FModule && FModule->SyncObjectListFromREST(&FRESTEntries)) FRESTEntries.WriteTo(*this);
    if (kept.isEmpty()) return;
    try {
        // A kept value that differs from the server's marks its entry modified, and UpdateFile
        // sends it. With no answer from the server the list has no such entry, and the write makes
        // a new one.
        for (const TSettingNotOnServer& s : kept) WriteString(s.Section, s.Entry, s.Value);
        // They go now; what the server does not take stays recorded for the next sign-in.
        UpdateFile();
    } catch (const EQVError& error) {
        TQVLogger::Log(error.Message());
    }
}

TRESTIniFile::~TRESTIniFile() {
    if (FAutoSave && GetModified()) {
        // An exception leaving a destructor would end the program, so a failed last save is only
        // logged.
        try {
            UpdateFile();
        } catch (const EQVError& error) {
            TQVLogger::Log(error.Message());
        }
    }
}

QString TRESTIniFile::SecretKey(const QString& section, const QString& key) {
    // The name a secret is stored under, the same for reading and writing. With another form,
    // secrets stored before would no longer be found.
    return QStringLiteral("setting [%1]:[%2]").arg(section.trimmed().toUpper(), key.trimmed().toUpper());
}

// A secret is looked up in the store alone. Other settings come from memory, then from the local
// file, then from the default; a value held as empty text is returned as empty and does not fall
// through.
QString TRESTIniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) {
    if (IsSecretSetting(section, key)) {
        if (!FSecrets) return defaultValue;
        return FSecrets->LookupSecret(SecretKey(section, key)).value_or(defaultValue);
    }
    const auto s = FSections.constFind(section.toUpper());
    if (s != FSections.constEnd()) {
        const auto line = s->lines.constFind(key.toUpper());
        if (line != s->lines.constEnd()) return line->second;
    }
    return FFallbackini ? FFallbackini->ReadString(section, key, defaultValue) : defaultValue;
}

void TRESTIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    if (IsSecretSetting(section, key)) {
        QString error;
        if (FSecrets && !FSecrets->StoreSecret(SecretKey(section, key), value, &error))
            TQVLogger::Log(QStringLiteral("SETTINGS_SECRET_NOT_STORED"), {section, key, error});
        // An older copy in the local file goes.
        if (FFallbackini) FFallbackini->DeleteKey(section, key);
        return;
    }
    // The local file refuses what it could not read back; nothing changes then.
    if (FFallbackini) FFallbackini->WriteString(section, key, value);
    // A change of a value the server gave is recorded until the server takes it, so that an end
    // before then (offline, or the server refusing) does not give the server's value back at
    // the next start.
    if (const TIniEntry* held = FRESTEntries.Find(section, key);
        FFallbackini && held && held->Value() != value && held->GetAuditData().Ts_create != 0)
        RecordSettingNotOnServer(*FFallbackini, section, key);
    const QString sname = section.toUpper();
    auto s = FSections.find(sname);
    if (s == FSections.end()) {
        s = FSections.insert(sname, TMemSection());
        FSectionOrder.append(sname);
    }
    // Keys are held in upper case, with the name as last written kept beside the value. Writing
    // "width" after "Width" keeps the key's place in the order but changes the spelling that
    // ReadSection lists.
    const QString kname = key.toUpper();
    if (!s->lines.contains(kname)) s->order.append(kname);
    s->lines.insert(kname, qMakePair(key, value));
    FRESTEntries.SetModified(true);
    // This has to come after the check above, which compares with the value still held: with "10"
    // from the server and "12" written, the setting is recorded first and the entry becomes "12"
    // only here.
    FRESTEntries.WriteString(section, key, value);
}

// Lists what is in memory, in the order first written. A key found only in the local file is not
// listed, though ReadString returns its value.
QStringList TRESTIniFile::ReadSection(const QString& section) {
    QStringList names;
    const auto s = FSections.constFind(section.toUpper());
    if (s == FSections.constEnd()) return names;
    for (const QString& k : s->order)
        names.append(s->lines.value(k).first);
    return names;
}

QStringList TRESTIniFile::ReadSections() {
    return FSectionOrder;
}

QStringList TRESTIniFile::ReadSectionValues(const QString& section) {
    QStringList values;
    const auto s = FSections.constFind(section.toUpper());
    if (s == FSections.constEnd()) return values;
    for (const QString& k : s->order) {
        const QPair<QString, QString> line = s->lines.value(k);
        values.append(line.first + u'=' + line.second);
    }
    return values;
}

void TRESTIniFile::EraseSection(const QString& section) {
    const QString sname = section.toUpper();
    FSections.remove(sname);
    FSectionOrder.removeAll(sname);
    FRESTEntries.SetModified(true);
}

void TRESTIniFile::DeleteKey(const QString& section, const QString& key) {
    if (IsSecretSetting(section, key)) {
        // Only the plain-text copy of an older version leaves; the secret stays stored.
        if (FFallbackini) FFallbackini->DeleteKey(section, key);
        return;
    }
    auto s = FSections.find(section.toUpper());
    if (s != FSections.end()) {
        const QString kname = key.toUpper();
        // The lines and the order change together; a key left in the order without its line would
        // be listed by ReadSection as an empty name.
        s->lines.remove(kname);
        s->order.removeAll(kname);
    }
    FRESTEntries.SetModified(true);
}

void TRESTIniFile::UpdateFile() {
    if (!FModule) {
        // Without a module there is nowhere to send the list, so only the local file is saved and
        // the changes no longer count as pending.
        FRESTEntries.SetModified(false);
    } else if (FRESTEntries.IsModified() && FModule->ERESTOnline()) {
        FModule->SyncRESTObjectList(&FRESTEntries);
        FRESTEntries.SetModified(false);
        // Runs only after the sync, since it reads from each entry's modified mark whether the
        // change is still open.
        ForgetSettingsTheServerTook();
    }
    // Offline nothing is tried: the changes stay modified, go with the next save once the
    // program is signed in again, and stay recorded for the next start.
    if (FFallbackini) FFallbackini->UpdateFile();
}

// Drops a record unless its entry is still marked modified. Records that match no entry, or have
// no section before the bar, go too. Of three records with one entry still modified, two are
// deleted, one is left and the section stays.
void TRESTIniFile::ForgetSettingsTheServerTook() {
    if (!FFallbackini) return;
    const QStringList keys = FFallbackini->ReadSection(kNotOnServerSection);
    if (keys.isEmpty()) return;
    qsizetype left = keys.size();
    for (const QString& key : keys) {
        const qsizetype bar = key.indexOf(u'|');
        const TIniEntry* entry = bar > 0 ? FRESTEntries.Find(key.left(bar), key.mid(bar + 1)) : nullptr;
        if (entry && entry->IsModified()) continue;
        FFallbackini->DeleteKey(kNotOnServerSection, key);
        --left;
    }
    if (left == 0) FFallbackini->EraseSection(kNotOnServerSection);
}

// ---- TSettingsKeptForServer -----------------------------------------------------------------

TSettingsKeptForServer::TSettingsKeptForServer(std::unique_ptr<TCustomIniFile> local)
    : TCustomIniFile(local->FileName()), FLocal(std::move(local)) {}

QString TSettingsKeptForServer::ReadString(const QString& section, const QString& key, const QString& defaultValue) {
    return FLocal->ReadString(section, key, defaultValue);
}

void TSettingsKeptForServer::WriteString(const QString& section, const QString& key, const QString& value) {
    const QString none = QStringLiteral("\x01");
    // The old value has to be read before the write replaces it. A setting the file didn't hold is
    // written without a record; one going from "10" to "12" is recorded, and writing "12" again
    // adds nothing.
    const QString held = FLocal->ReadString(section, key, none);
    FLocal->WriteString(section, key, value);
    if (held != none && held != value) RecordSettingNotOnServer(*FLocal, section, key);
}

QStringList TSettingsKeptForServer::ReadSection(const QString& section) {
    return FLocal->ReadSection(section);
}

QStringList TSettingsKeptForServer::ReadSections() {
    return FLocal->ReadSections();
}

QStringList TSettingsKeptForServer::ReadSectionValues(const QString& section) {
    return FLocal->ReadSectionValues(section);
}

void TSettingsKeptForServer::EraseSection(const QString& section) {
    FLocal->EraseSection(section);
}

void TSettingsKeptForServer::DeleteKey(const QString& section, const QString& key) {
    FLocal->DeleteKey(section, key);
}

void TSettingsKeptForServer::UpdateFile() {
    // Values and records are in the same local file, so this one call saves both.
    FLocal->UpdateFile();
}

} // namespace qv
