// The server module's view of what this user changed: the base each object was loaded or last
// confirmed with, and the merge of a local change with a newer server copy, field by field.

#include "server/rest_module.h"

#include "eventdata/generic_data_set.h"
#include "foundation/errors.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "foundation/prompts.h"
#include "server/json_compare.h"
#include "server/json_writer.h"
#include "server/guid_text.h"
#include "server/odata_date.h"
#include "server/rest_metadata.h"

#include <QJsonArray>
#include <QScopeGuard>
#include <QSet>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace qv {

namespace {

const QStringList kMergeSkipped{QStringLiteral("Ts_create"), QStringLiteral("Ts_modif"),
                                QStringLiteral("Created_by"), QStringLiteral("Modified_by"),
                                QStringLiteral("__resturi"), QStringLiteral("__metadata")};

// The longest value a conflict question shows; a longer one (a memo) is cut off there.
constexpr qsizetype kMergeValueShown = 160;

// A member as the user reads it in the conflict question: in the object's words where it has
// them (a floor plan by its tables), else as its text, on one line and cut off when long.
QString MergeValueText(const IQV_RESTObject* obj, const QString& name, const QJsonValue& v) {
    QString text = obj->RESTValueText(name, v);
    if (!text.isEmpty()) return text;
    if (v.isUndefined() || v.isNull()) return QString();
    if (v.isString())
        text = IsODataDate(v) ? ODataDateToText(v.toString()) : v.toString();
    else if (v.isBool())
        text = v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    else
        text = QString::fromUtf8(WriteJsonValue(v));
    text = text.simplified();
    if (text.size() > kMergeValueShown) text = text.left(kMergeValueShown - 1) + QChar(0x2026);
    return text;
}

// No value, in any of its spellings: a missing member, null, an empty text and, for a key
// property, the zero key.
bool NoRESTValue(const QJsonValue& v, bool key) {
    if (v.isUndefined() || v.isNull()) return true;
    if (!v.isString()) return false;
    QString text = v.toString().trimmed();
    if (text.isEmpty()) return true;
    if (!key) return false;
    text.remove(u'{').remove(u'}').remove(u'-');
    return text.size() == 32 && text.count(u'0') == 32;
}

// A value as a GUID: GUID text in any of its spellings (braces or none, either case), the null
// GUID for the zero key and for no value in any of its spellings; nothing for another value.
std::optional<QUuid> GUIDOfRESTValue(const QJsonValue& v, bool* guidtext) {
    *guidtext = false;
    const QString text = v.toString().trimmed();
    if (!v.isString() || (text.size() != 36 && text.size() != 38)) return NoRESTValue(v, true) ? std::optional(QUuid()) : std::nullopt;
    try {
        const QUuid guid = TextToGUID(text);
        *guidtext = true;
        return guid;
    } catch (const EQVError&) {
        return std::nullopt;
    }
}

// A list or composite member both users changed, merged part by part (the object knows its
// parts): the parts both changed, each otherwise, are asked about one by one, named in words.
// Nothing where the object does not merge the member by parts.
std::optional<QJsonValue> MergeRESTParts(const IQV_RESTObject* obj, const QString& name, const QJsonValue& basemine,
                                         const QJsonValue& mine, const QJsonValue& basetheirs, const QJsonValue& theirs) {
    return obj->MergeRESTParts(name, basemine, mine, basetheirs, theirs, [obj, &name](const TRESTPartQuestion& q) {
        const int answer = AskYesNo(QStringLiteral("SYNC_CONFLICT_PART"),
                                    {obj->GetRESTDisplayName(), q.Part, RESTMemberCaption(name), q.Mine, q.Theirs}, 0);
        const bool keepmine = answer == mrYes || answer == mrYesToAll;
        TQVLogger::Log(QStringLiteral("Entity: %1: %2 field %3, %4, changed here (%5) and by another user (%6): %7")
                           .arg(obj->GetRESTEntity(), obj->GetRESTURI(), name, q.Part, q.Mine, q.Theirs,
                                keepmine ? QStringLiteral("this copy is sent") : QStringLiteral("the server's copy is taken")));
        return keepmine;
    });
}

// Whether an answer object carries entity members besides its audit members and its id.
bool HasEntityMembers(const QJsonObject& json) {
    for (auto it = json.begin(); it != json.end(); ++it)
        if (!kMergeSkipped.contains(it.key())) return true;
    return false;
}

// The body without the members the object derives from other lists.
QJsonObject WithoutDerivedMembers(const IQV_RESTObject* obj, QJsonObject body) {
    for (auto it = body.begin(); it != body.end();)
        it = obj->IsDerivedRESTMember(it.key()) ? body.erase(it) : std::next(it);
    return body;
}

} // namespace

QString RESTMemberCaption(const QString& name) {
    const QString key = name.toUpper();
    const QString text = LocalizeString(QStringLiteral("SYNC_FIELD_NAMES"), key, QString());
    return !text.isEmpty() ? text : LocalizeString(QStringLiteral("DATA_TEXT"), key, name);
}

bool TQVRESTModule::SameRESTValue(const IQV_RESTObject* obj, const QString& member, const QJsonValue& a,
                                  const QJsonValue& b) const {
    if (JSONEquals(a, b)) return true;
    const TRESTFieldType type = restmetadata->GetFieldType(obj->GetRESTEntity(), member);
    if ((type == TRESTFieldType::String || type == TRESTFieldType::Memo || type == TRESTFieldType::GUID) &&
        NoRESTValue(a, type == TRESTFieldType::GUID) && NoRESTValue(b, type == TRESTFieldType::GUID))
        return true;
    // A member that holds a GUID is one, whatever type the server declares (a picture's key
    // kept as text): spellings of the same key, and the zero key and no value, are alike.
    bool aguid = false;
    bool bguid = false;
    const std::optional<QUuid> ga = GUIDOfRESTValue(a, &aguid);
    const std::optional<QUuid> gb = GUIDOfRESTValue(b, &bguid);
    if (ga && gb && (aguid || bguid)) return *ga == *gb;
    return obj->SameRESTValue(member, a, b);
}

bool TQVRESTModule::SameEntityJSON(const IQV_RESTObject* obj, const QJsonObject& local,
                                   const QJsonObject& server) const {
    for (auto it = local.begin(); it != local.end(); ++it)
        if (!kMergeSkipped.contains(it.key()) && !SameRESTValue(obj, it.key(), it.value(), server.value(it.key())))
            return false;
    return true;
}

QJsonObject TQVRESTModule::LocalEntityJSON(IQV_RESTObject* obj) const {
    std::unique_ptr<TGenericDataSet> data = std::make_unique<TGenericDataSet>();
    obj->GetDBData(data);
    return WithoutDerivedMembers(obj, restmetadata->GetEntityJSONDataForUpdate(*data, obj->GetRESTEntity()).ToObject());
}

namespace {

// The key values an address names, by member name in lower case: "Seatings(FK_event_ID=guid'…',
// FK_seat_ID=guid'…')" gives both GUIDs as text.
QHash<QString, QString> AddressKeys(const QString& uri) {
    QHash<QString, QString> keys;
    const qsizetype open = uri.indexOf(u'(');
    if (open < 0 || !uri.endsWith(u')')) return keys;
    const QString inside = QUrl::fromPercentEncoding(uri.mid(open + 1, uri.size() - open - 2).toUtf8());
    for (const QString& pair : inside.split(u',')) {
        const qsizetype eq = pair.indexOf(u'=');
        if (eq < 0) continue;
        QString value = pair.mid(eq + 1).trimmed();
        if (value.startsWith(QLatin1String("guid'"), Qt::CaseInsensitive) && value.endsWith(u'\''))
            value = value.mid(5, value.size() - 6);
        keys.insert(pair.left(eq).trimmed().toLower(), value);
    }
    return keys;
}

} // namespace

TJsonOrderedObject TQVRESTModule::WithKeysAsRead(const IQV_RESTObject* obj, const QString& uri, TJsonOrderedObject body) const {
    if (obj == nullptr || !restmetadata) return body;
    const TRESTEntityMetadata* meta = restmetadata->Entity(obj->GetRESTEntity());
    if (meta == nullptr) return body;
    const QHash<QString, QString> address = AddressKeys(uri);
    const QList<QPair<QString, QJsonValue>> members = body.Members();
    for (const auto& [name, value] : members) {
        const TRESTPropertyMetadata* p = meta->Property(name);
        if (p == nullptr || p->FType != TRESTFieldType::GUID || !NoRESTValue(value, true)) continue;
        QJsonValue kept(QJsonValue::Undefined);
        if (p->FKeyfield) {
            const QString named = address.value(name.toLower());
            bool guidtext = false;
            if (const std::optional<QUuid> key = GUIDOfRESTValue(QJsonValue(named), &guidtext); key && guidtext && !key->isNull())
                kept = GUIDToText36(*key);
        }
        if (kept.isUndefined() && obj->FRESTHasBase && !NoRESTValue(obj->FRESTBaseServer.value(name), true) &&
            NoRESTValue(obj->FRESTBaseLocal.value(name), true))
            kept = obj->FRESTBaseServer.value(name);
        if (kept.isUndefined()) continue;
        body.Insert(name, kept);
        Log(QStringLiteral("Entity: %1: %2 holds no key in %3; the key read from the server (%4) is sent")
                .arg(obj->GetRESTEntity(), uri.isEmpty() ? obj->GetRESTURI() : uri, name, kept.toString()));
    }
    return body;
}

QJsonObject TQVRESTModule::ServerEntityJSON(IQV_RESTObject* obj, const QJsonObject& server) const {
    const QString entity = obj->GetRESTEntity();
    TGenericDataSet data;
    restmetadata->UpdateDatasetFromJSON(entity, data, server);
    return WithoutDerivedMembers(obj, restmetadata->GetEntityJSONDataForUpdate(data, entity).ToObject());
}

namespace {

// The members of `base` as changes of `reference`: those it sets otherwise ("set") and those it
// lacks ("drop"). The base this client sends differs from the server's in a few spellings at
// most, so that a local copy keeps little more than the server's base.
QJsonObject BaseAsChanges(const QJsonObject& base, const QJsonObject& reference) {
    QJsonObject set;
    QJsonArray drop;
    for (auto it = base.begin(); it != base.end(); ++it)
        if (!reference.contains(it.key()) || reference.value(it.key()) != it.value()) set.insert(it.key(), it.value());
    for (auto it = reference.begin(); it != reference.end(); ++it)
        if (!base.contains(it.key())) drop.append(it.key());
    return QJsonObject{{QStringLiteral("set"), set}, {QStringLiteral("drop"), drop}};
}

QJsonObject BaseFromChanges(QJsonObject reference, const QJsonObject& changes) {
    const QJsonObject set = changes.value(QStringLiteral("set")).toObject();
    for (auto it = set.begin(); it != set.end(); ++it) reference.insert(it.key(), it.value());
    for (const QJsonValue& name : changes.value(QStringLiteral("drop")).toArray()) reference.remove(name.toString());
    return reference;
}

QString AuditDateText(qint64 millis) {
    return QStringLiteral("/Date(%1)/").arg(millis);
}

} // namespace

QJsonObject TQVRESTModule::KeptBase(const IQV_RESTObject* obj) {
    if (obj == nullptr || !obj->FRESTHasBase) return {};
    const TAuditData audit = obj->GetAuditData();
    return QJsonObject{{QStringLiteral("Ts_create"), AuditDateText(audit.Ts_create)},
                       {QStringLiteral("Ts_modif"), AuditDateText(audit.Ts_modif)},
                       {QStringLiteral("Created_by"), audit.Created_by},
                       {QStringLiteral("Modified_by"), audit.Modified_by},
                       {QStringLiteral("server"), obj->FRESTBaseServer},
                       {QStringLiteral("local"), BaseAsChanges(obj->FRESTBaseLocal, obj->FRESTBaseServer)}};
}

void TQVRESTModule::TakeKeptBase(IQV_RESTObject* obj, const QJsonObject& kept) {
    if (obj == nullptr || obj->FRESTHasBase || !kept.value(QStringLiteral("server")).isObject() ||
        !kept.value(QStringLiteral("local")).isObject())
        return;
    obj->FRESTBaseServer = kept.value(QStringLiteral("server")).toObject();
    obj->FRESTBaseLocal = BaseFromChanges(obj->FRESTBaseServer, kept.value(QStringLiteral("local")).toObject());
    obj->FRESTHasBase = true;
    obj->SetAuditDataJson(kept);
}

void TQVRESTModule::RememberBase(IQV_RESTObject* obj, const QJsonObject& server) {
    FUnconfirmedWrites.remove(obj);
    SeeFieldsApart(obj);
    obj->FRESTBaseLocal = LocalEntityJSON(obj);
    obj->FRESTBaseServer = ServerEntityJSON(obj, server);
    obj->FRESTHasBase = true;
    obj->FRESTSendUncertain = false;
    if (const QString uri = obj->GetRESTURI(); !uri.isEmpty() && GetJSONDateMillis(server, QStringLiteral("Ts_create")) != 0)
        FHeld.insert(RESTURIKey(uri), {uri, GetJSONDateMillis(server, QStringLiteral("Ts_create")),
                                       GetJSONDateMillis(server, QStringLiteral("Ts_modif"))});
}

void TQVRESTModule::TakeServerCopy(IQV_RESTObject* obj, const QJsonObject& server) {
    const TApplyingServerCopy applying(this);
    if (!ReadServerEntity(obj->GetRESTEntity(), server, [obj, &server] { obj->SetDBDataJson(server); })) return;
    obj->SetAuditDataJson(server);
    // What came from the server is no change of this user's.
    obj->SetModified(false);
    RememberBase(obj, server);
}

void TQVRESTModule::ConfirmSent(IQV_RESTObject* obj, const QJsonObject& sent, const QJsonObject& answer) {
    FUnconfirmedWrites.remove(obj);
    obj->FRESTBaseLocal = sent;
    obj->FRESTBaseServer =
        HasEntityMembers(answer) ? ServerEntityJSON(obj, answer) : sent;
    obj->FRESTHasBase = true;
    obj->FRESTSendUncertain = false;
    HoldCopy(obj);
}

bool TQVRESTModule::MergeWithServer(IQV_RESTObject* obj, const QJsonObject& server, bool* taken) {
    if (taken) *taken = false;
    // The other ways of writing leave the object alone while the user may be asked about it;
    // what they held back goes once the answer is in.
    FMergeAsking.insert(obj);
    const auto asked = qScopeGuard([this, obj] {
        FMergeAsking.remove(obj);
        if (FRESTOnline && !FModifiedQueue.isEmpty()) FIdleTimer->start(0);
    });
    const qint64 writtenbefore = obj->GetAuditData().Ts_modif;
    const QString entity = obj->GetRESTEntity();
    const QJsonObject local = LocalEntityJSON(obj);
    const QJsonObject theirs = ServerEntityJSON(obj, server);
    // Without a base every difference counts as changed on both sides: nothing is overwritten
    // unasked.
    const QJsonObject baselocal = obj->FRESTHasBase ? obj->FRESTBaseLocal : theirs;
    const QJsonObject baseserver = obj->FRESTHasBase ? obj->FRESTBaseServer : QJsonObject();

    QStringList names = local.keys();
    for (const QString& name : theirs.keys())
        if (!local.contains(name)) names.append(name);

    QJsonObject merged = server;
    QJsonObject newbase = theirs;
    bool send = false;
    for (const QString& name : std::as_const(names)) {
        if (kMergeSkipped.contains(name)) continue;
        const QJsonValue mine = local.value(name);
        const QJsonValue other = theirs.value(name);
        const bool minechanged = !obj->FRESTHasBase || !SameRESTValue(obj, name, mine, baselocal.value(name));
        if (!minechanged || SameRESTValue(obj, name, mine, other)) continue;
        const bool otherchanged = !SameRESTValue(obj, name, other, baseserver.value(name));
        bool keepmine = !otherchanged;
        if (otherchanged && obj->FRESTHasBase) {
            // A list or composite value: each side's changes where they touch different parts.
            if (const std::optional<QJsonValue> joined =
                    MergeRESTParts(obj, name, baselocal.value(name), mine, baseserver.value(name), other)) {
                if (SameRESTValue(obj, name, *joined, other)) continue;
                merged.insert(name, *joined);
                send = true;
                continue;
            }
        }
        if (otherchanged) {
            const QString minetext = MergeValueText(obj, name, mine);
            QString othertext = MergeValueText(obj, name, other);
            // Told apart where their words alone are the same (a plan laid out otherwise).
            if (othertext == minetext)
                othertext = FormatText(LocalizeString(QStringLiteral("PROMPT_TEXTS"), QStringLiteral("SYNC_VALUE_OTHERWISE"),
                                                      QStringLiteral("%s, otherwise in detail")),
                                       {othertext});
            const int answer = AskYesNo(QStringLiteral("SYNC_CONFLICT"),
                                        {obj->GetRESTDisplayName(), RESTMemberCaption(name), minetext, othertext},
                                        0);
            keepmine = answer == mrYes || answer == mrYesToAll;
            Log(QStringLiteral("Entity: %1: %2 field %3 changed here (%4) and by another user (%5): %6")
                    .arg(entity, obj->GetRESTURI(), name, minetext, othertext,
                         keepmine ? QStringLiteral("this copy is sent") : QStringLiteral("the server's copy is taken")));
        }
        if (!keepmine) continue;
        merged.insert(name, mine);
        send = true;
    }
    if (obj->GetAuditData().Ts_modif != writtenbefore) {
        // Written or read again while the user answered: the answer came too late to count.
        Log(QStringLiteral("Entity: %1: %2 was written meanwhile; the answer changes nothing").arg(entity, obj->GetRESTURI()));
        return false;
    }
    bool read = false;
    {
        const TApplyingServerCopy applying(this);
        read = ReadServerEntity(entity, server, [obj, &merged] { obj->SetDBDataJson(merged); });
    }
    // A server copy that cannot be read leaves the object as this user has it, for the next
    // synchronisation.
    if (!read) return false;
    obj->SetAuditDataJson(server);
    // The base is the server's copy; the fields kept from this user stay changed against it.
    obj->FRESTBaseServer = theirs;
    obj->FRESTBaseLocal = LocalEntityJSON(obj);
    for (const QString& name : std::as_const(names))
        if (merged.value(name) != server.value(name)) obj->FRESTBaseLocal.insert(name, newbase.value(name));
    obj->FRESTHasBase = true;
    HoldCopy(obj);
    obj->SetModified(send);
    if (taken) *taken = true;
    return send;
}

} // namespace qv
