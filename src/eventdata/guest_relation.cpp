/*
 * Keeps the directed, typed relations between pairs of guests, reads and writes them as XML and
 * JSON, and passes changes on to the server. relationMap owns each relation under its ordered pair
 * of GUIDs; relationsByGuid holds the partners of a guest whichever way the relation points, so
 * both must change together, as AddRelation, RemoveRelation and RemoveGuest do. A partner set
 * starts as a short sorted list and turns into a hash table when it grows. Server writes need a
 * client from RelationWriteClient, and during an import new relations wait.
 */
#include "eventdata/guest_relation.h"

#include "eventdata/event.h"
#include "eventdata/guest_list.h"
#include "foundation/errors.h"
#include "plan/guest.h"
#include "plan/preference_distances.h"
#include "foundation/logger.h"
#include "foundation/text_helpers.h"
#include "server/guid_text.h"
#include "server/json_compare.h"

#include "eventdata/data_services.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/guid_field_text.h"

#include <QIODevice>
#include <QJsonObject>
#include <QJsonValue>
#include <QXmlStreamAttributes>

#include <algorithm>
#include <cmath>
#include <vector>

namespace qv {

float RelationScore(int pref, float delta) {
    return PreferenceBandScore(ToPreference(pref), delta);
}

namespace {
// The client that reads the server's relations.
IQVRESTClient* RelationRESTClient() {
    IQVDataServices* services = GetDataServices();
    return services != nullptr ? services->RESTClient() : nullptr;
}

// Relations of an event kept on the server are written there as they change.
IQVRESTClient* RelationWriteClient() {
    // Callers test for null and then change the list only locally.
    return ServerEventClient();
}

// While an import runs, a relation the server has not got waits: the import creates its
// guests on the server first and then the relations between them (a server that checks its
// keys refuses a relation whose guests it does not know yet).
bool RelationWaitsForImport(const TGuestRelation* relation) {
    IQVDataServices* services = GetDataServices();
    // A creation time of 0 marks a relation the server does not have yet.
    return services != nullptr && services->IsImporting() && relation->GetAuditData().Ts_create == 0;
}

// The server's preference: ERangeError outside -6..6.
TPreference RelationPreference(const QJsonValue& value) {
    // A missing or non-numeric value counts as 0 and is accepted, whereas CreateFromXML refuses a
    // relation without a preference.
    const double pref = value.toDouble(0);
    // The test for a whole number keeps a value such as 2.5 from being cut to 2 and accepted.
    if (pref != std::floor(pref) || !IsValidPreference(int(pref)))
        throw ERangeError(QStringLiteral("Preference out of range (%1)").arg(pref));
    return TPreference(pref);
}

QString LinkCode(TPreference pref) {
    // The letter carries the sign, so the number is written without one: -3 gives ":H3", 5 gives
    // ":L5" and 0 gives ":L0".
    return pref < 0 ? QStringLiteral(":H") + QString::number(-int(pref))
                    : QStringLiteral(":L") + QString::number(int(pref));
}
} // namespace

TGuestRelation::TGuestRelation(TGuestRelationList* owner, const QUuid& guestid1,
                               const QUuid& guestid2, const QString& type, TPreference pref)
    : guestID1(guestid1), guestID2(guestid2), reltype(type), relpref(ToPreference(pref)),
      FOwner(owner) {}

TQV_Guest* TGuestRelation::GetELinkedGuest() const {
    if (FOwner == nullptr || FOwner->Event() == nullptr) return nullptr;
    // The relation stores only GUIDs, so the guest is looked up on each call and no guest pointer
    // is kept that could outlive its guest.
    return FOwner->Event()->GetGuest(guestID2);
}

QString TGuestRelation::GetRESTDisplayName() const {
    const TQV_Guest* guest = FOwner != nullptr && FOwner->Event() != nullptr ? FOwner->Event()->GetGuest(guestID1) : nullptr;
    const TQV_Guest* linked = GetELinkedGuest();
    // With either guest unknown there are no two names to show, so the address stands in for them.
    if (guest == nullptr || linked == nullptr) return GetRESTURI();
    return QStringLiteral("%1 \u2013 %2").arg(guest->GuestName(), linked->GuestName());
}

QString TGuestRelation::GetAsString1() const {
    return GUIDToText36(guestID1) + LinkCode(relpref);
}

QString TGuestRelation::GetAsString2() const {
    // GetRelationsAsString joins this form, which names the partner; GetAsString1 names the guest
    // the relation starts from.
    return GUIDToText36(guestID2) + LinkCode(relpref);
}

void TGuestRelation::WriteRelationXML(QIODevice& file) const {
    // Only reltype is free text and needs escaping; GUID text and a number hold no character that
    // is special in XML.
    const QByteArray line = "<guestrelation guest1=\"" + GUIDToText36(guestID1).toUtf8() +
                            "\" guest2=\"" + GUIDToText36(guestID2).toUtf8() + "\" reltype=\"" +
                            XMLAttributeUTF8(reltype) + "\" pref=\"" +
                            QByteArray::number(int(relpref)) + "\" />\n";
    // A short write counts as a failure too, so that a full disk does not pass for a saved
    // relation.
    if (file.write(line) != line.size())
        throw EInOutError(QStringLiteral("Cannot write relation: %1").arg(file.errorString()));
}

namespace {

// The few relation types of a file ("LINK", "ESCORT0", ...) as strings shared by all relations
// of the type: an event of many relations then allocates and frees one string per type, not
// one per relation.
QString SharedRelationType(QStringView type) {
    // One store per thread needs no lock. The search is linear, which is cheap for the few types
    // expected.
    static thread_local std::vector<QString> seen;
    for (const QString& known : seen)
        if (QStringView(known) == type) return known;
    QString text = type.toString();
    // The limit keeps the search short when a file has many different types: from the 33rd on, a
    // new type simply gets a string of its own.
    if (seen.size() < 32) seen.push_back(text);
    return text;
}

// A guest attribute of a relation as TextToGUIDOrNew reads it (a new GUID for one missing or
// malformed); the 36 characters of a GUID, as files hold them by the ten thousand, are read
// where they stand.
QUuid RelationGuestGuid(QStringView text) {
    if (text.size() == 36) {
        // A null result means malformed text or the null GUID; both go on to the slower path
        // below, which decides what they become.
        const QUuid guid = QUuid::fromString(text);
        if (!guid.isNull()) return guid;
    }
    return TextToGUIDOrNew(text.toString(), true);
}

} // namespace

bool TGuestRelation::CreateFromXML(TGuestRelationList* owner,
                                   const QXmlStreamAttributes& xmlattribs) {
    // The four attributes in one pass (the first of a name counts), as views of the reader's
    // text: a file holds relations by the ten thousand.
    QStringView guest1, guest2, reltype, preftext;
    bool seen[4] = {false, false, false, false};
    for (const QXmlStreamAttribute& attribute : xmlattribs) {
        const QStringView name = attribute.qualifiedName();
        const auto take = [&](int which, QStringView& into) {
            // The flag, not an empty view, tells whether the name was met, so an empty first value
            // still wins over a later one.
            if (!seen[which]) into = attribute.value();
            seen[which] = true;
        };
        if (name == QLatin1StringView("guest1"))
            take(0, guest1);
        else if (name == QLatin1StringView("guest2"))
            take(1, guest2);
        else if (name == QLatin1StringView("reltype"))
            take(2, reltype);
        else if (name == QLatin1StringView("pref"))
            take(3, preftext);
    }
    // A missing or malformed guest gets a fresh GUID, so the relation is kept although no guest
    // answers to that end.
    const QUuid guid1 = RelationGuestGuid(guest1);
    const QUuid guid2 = RelationGuestGuid(guest2);
    const QString type = SharedRelationType(reltype);
    preftext = preftext.trimmed();
    bool ok = false;
    const int pref = preftext.toInt(&ok);
    // Text such as " 5 " passes after trimming, while an empty text, "2.5" or a number out of
    // range is logged and skipped. The false result concerns this relation alone; nothing was
    // added to the owner.
    if (!ok || !IsValidPreference(pref)) {
        TQVLogger::Log(QStringLiteral("RELATION_PREFERENCE_REFUSED"),
                       {preftext.toString(), GUIDToText36(guid1), GUIDToText36(guid2)});
        return false;
    }
    // The owner takes the new relation over and replaces one it already holds for the same ordered
    // pair.
    owner->AddRelation({guid1, guid2},
                       new TGuestRelation(owner, guid1, guid2, type, TPreference(pref)));
    return true;
}

namespace {
QUuid RelationEventID(const TGuestRelationList* owner) {
    return owner != nullptr && owner->Event() != nullptr ? owner->Event()->EEventID() : QUuid();
}
} // namespace

void TGuestRelation::GetDBData(std::unique_ptr<TGenericDataSet>& dbdata) const {
    // A record passed in is filled further, and one is made only when the caller has none.
    if (!dbdata) dbdata = std::make_unique<TGenericDataSet>();
    dbdata->SetField(QStringLiteral("FK_event_ID"), GUIDToFieldText(RelationEventID(FOwner)));
    dbdata->SetField(QStringLiteral("FK_guest_ID"), GUIDToFieldText(guestID1));
    dbdata->SetField(QStringLiteral("FK_linkedguest_ID"), GUIDToFieldText(guestID2));
    dbdata->SetField(QStringLiteral("TYPE"), reltype);
    dbdata->SetField(QStringLiteral("PREF"), QString::number(int(relpref)));
}

void TGuestRelation::SetDBDataJson(const QJsonObject& json) {
    // Read first because it can throw: a refused preference then leaves every member of the
    // relation as it was.
    const TPreference pref = RelationPreference(JSONMemberIgnoringCase(json, QLatin1String("PREF")));
    FRESTURI = json.value(QLatin1String("__resturi")).toString();
    TGenericDataSet record;
    // The record is a local that ends with this method; the relation's own members are read from
    // the JSON below.
    if (IQVRESTClient* client = RelationRESTClient())
        client->UpdateDatasetFromJSON(this, &record, json);
    guestID1 = GetJSONGUID(json, QStringLiteral("FK_guest_ID"));
    guestID2 = GetJSONGUID(json, QStringLiteral("FK_linkedguest_ID"));
    reltype = JSONMemberIgnoringCase(json, QLatin1String("TYPE")).toString();
    relpref = pref;
}

void TGuestRelation::SetAuditDataJson(const QJsonObject& json) {
    ReadAuditDataFromJSON(FAuditData, json);
}

QString TGuestRelation::GetRESTURI() const {
    // The address the server gave takes precedence. Otherwise it is built from the key of event,
    // guest and linked guest, so a relation made here has an address before the server has sent
    // one.
    if (!FRESTURI.isEmpty()) return FRESTURI;
    return QStringLiteral("Guestrelations(FK_event_ID=%1,FK_guest_ID=%2,FK_linkedguest_ID=%3)")
        .arg(GUIDToODataLiteral(RelationEventID(FOwner)), GUIDToODataLiteral(guestID1),
             GUIDToODataLiteral(guestID2));
}

// ---- TRelationPartners ---------------------------------------------------------------------

namespace {

// The bucket a default-sized hash table would give this GUID. It must follow the table's own
// hashing, since the list is kept in bucket order to match the order a table would have.
quint32 PartnerBucket(const QUuid& other) {
    const qint32 hash = hash_detail::StoredHash(
        static_cast<quint32>(TDefaultEqualityComparer<QUuid>().GetHashCode(other)));
    return static_cast<quint32>(hash) % static_cast<quint32>(DefaultHashCapacity);
}

} // namespace

void TRelationPartners::Add(const QUuid& other) {
    if (FTable) {
        FTable->Add(other, true);
        return;
    }
    // The list is sorted by bucket, and within a bucket the newest entry stands first, as in a
    // table. With A in bucket 3 and B in bucket 7, adding C for bucket 7 gives A, C, B.
    const quint32 bucket = PartnerBucket(other);
    auto at = FListed.begin();
    while (at != FListed.end() && at->Bucket < bucket) ++at;
    // Equal GUIDs share a bucket, so only that run needs searching. A partner already listed keeps
    // its place.
    for (auto same = at; same != FListed.end() && same->Bucket == bucket; ++same)
        if (same->Other == other) return;
    FListed.insert(at, {bucket, other});
    // Exactly kMaxListed partners still stay in the list; the next one brings the change to a
    // table.
    if (qsizetype(FListed.size()) <= kMaxListed) return;
    // Grown long: the table, filled so that each bucket's chain ends as the list had it (a
    // table takes a new key at the head of its bucket).
    FTable = std::make_unique<THashTable<QUuid, bool>>(DefaultHashCapacity, DefaultHashLoadFactor);
    // Filling from the back makes the head insertion restore the order: for C, B in one bucket, B
    // goes in first and C then lands before it.
    for (auto it = FListed.rbegin(); it != FListed.rend(); ++it) FTable->Add(it->Other, true);
    // From here on FTable alone holds the partners, and the other methods ask for it first.
    FListed.clear();
    FListed.shrink_to_fit();
}

void TRelationPartners::Remove(const QUuid& other) {
    if (FTable) {
        // The table stays in use however few partners remain; removing does not go back to the
        // list.
        FTable->Remove(other);
        return;
    }
    const quint32 bucket = PartnerBucket(other);
    for (auto it = FListed.begin(); it != FListed.end(); ++it)
        if (it->Bucket == bucket && it->Other == other) {
            FListed.erase(it);
            return;
        }
}

qsizetype TRelationPartners::Count() const {
    return FTable ? FTable->Count() : qsizetype(FListed.size());
}

// The result is a copy, so a caller can remove partners while walking through it, as
// RemoveRelations does.
QList<QUuid> TRelationPartners::Keys() const {
    if (FTable) return FTable->Keys().ToArray();
    QList<QUuid> keys;
    keys.reserve(qsizetype(FListed.size()));
    for (const TListed& listed : FListed) keys.append(listed.Other);
    return keys;
}

// ---- TGuestRelationList --------------------------------------------------------------------

TGuestRelationList::TGuestRelationList(TQV_Event* event) : FEvent(event) {
    // Gives even an empty new list a revision of its own, different from that of any earlier list.
    Changed();
}

TGuestRelationList::~TGuestRelationList() {
    Clear();
}

TGuestRelationList::TInnerMap* TGuestRelationList::InnerMap(const QUuid& guid, bool create) {
    // Creating leaves an empty partner set for an unknown guest, so callers that only look or
    // remove pass false and handle null.
    if (create) return &relationsByGuid[guid];
    const auto it = relationsByGuid.find(guid);
    return it == relationsByGuid.end() ? nullptr : &it->second;
}

void TGuestRelationList::Changed() {
    // One counter for all lists: a list made where a freed one was never shows its revision.
    static quint64 next = 0;
    FRevision = ++next;
}

// Takes ownership of the relation. For a pair A, B it is stored under {A, B}, while A gets the
// partner B and B the partner A. A relation from B to A is a separate object under {B, A} that
// shares these two partner entries.
void TGuestRelationList::AddRelation(const TDoubleGUID& key, TGuestRelation* relation) {
    Changed();
    std::unique_ptr<TGuestRelation> owned(relation);
    TGuestRelation* previous = relationMap.Put(key, owned.release(), nullptr);
    // A different relation held under the key until now is replaced and freed, so pointers to it
    // end here. Adding the same object again must not free it.
    if (previous != relation) delete previous;
    InnerMap(key.first, true)->Add(key.second);
    InnerMap(key.second, true)->Add(key.first);
    // Sent last, when the maps already hold the relation. One that waits for the import is created
    // on the server at the end of it.
    if (IQVRESTClient* client = RelationWriteClient(); client && !RelationWaitsForImport(relation))
        client->CreateRESTObject(relation);
}

void TGuestRelationList::SetRelation(const QUuid& guid1, const QUuid& guid2,
                                     const QString& linktype, TPreference pref) {
    if (TGuestRelation* existing = relationMap.Get({guid1, guid2}, nullptr)) {
        // Setting what the relation holds already changes nothing, on the server neither.
        if (existing->reltype == linktype && existing->relpref == ToPreference(pref)) return;
        // Changed in place: the key stays the same, neither map needs work, and pointers to the
        // relation remain valid.
        existing->reltype = linktype;
        existing->relpref = ToPreference(pref);
        if (IQVRESTClient* client = RelationWriteClient(); client && !RelationWaitsForImport(existing))
            client->UpdateRESTObject(existing);
        return;
    }
    AddRelation({guid1, guid2}, new TGuestRelation(this, guid1, guid2, linktype, pref));
}

void TGuestRelationList::SetRelation(const TQV_Guest* guest1, const TQV_Guest* guest2,
                                     const QString& linktype, TPreference pref, bool addReverse) {
    if (guest1 == nullptr || guest2 == nullptr) return;
    SetRelation(guest1->EGUID(), guest2->EGUID(), linktype, pref);
    // The reverse direction is a second relation with its own entry, which can later be changed or
    // removed without touching the first.
    if (addReverse) SetRelation(guest2->EGUID(), guest1->EGUID(), linktype, pref);
}

TGuestRelation* TGuestRelationList::GetRelation(const QUuid& guid1, const QUuid& guid2) const {
    return relationMap.Get({guid1, guid2}, nullptr);
}

// Takes the relation from guid1 to guid2 out of the list, leaving the reverse one alone. With
// bFreeObject it is deleted on the server and freed, and the result is null; without it the server
// is not told and the caller owns the returned relation, which is null when there was none.
TGuestRelation* TGuestRelationList::RemoveRelation(const QUuid& guid1, const QUuid& guid2,
                                                   bool bFreeObject) {
    Changed();
    TGuestRelation* relation = relationMap.Remove({guid1, guid2}, nullptr);
    // The partner entries serve both directions, so they may go only when the reverse relation is
    // missing too. If A to B is removed while B to A exists, both sets must still name the other
    // guest, or RemoveGuest would miss B to A.
    if (!relationMap.ContainsKey({guid2, guid1})) {
        if (TInnerMap* inner = InnerMap(guid1, false)) inner->Remove(guid2);
        if (TInnerMap* inner = InnerMap(guid2, false)) inner->Remove(guid1);
    } else {
        if (TInnerMap* inner = InnerMap(guid1, false)) inner->Add(guid2);
        if (TInnerMap* inner = InnerMap(guid2, false)) inner->Add(guid1);
    }
    if (bFreeObject) {
        // The server request needs the relation's address, so it comes before the object is freed.
        if (relation != nullptr)
            if (IQVRESTClient* client = RelationWriteClient()) client->DeleteRESTObject(relation);
        delete relation;
        return nullptr;
    }
    return relation;
}

void TGuestRelationList::DetachRelation(TGuestRelation* relation) {
    if (relation == nullptr) return;
    // Compares the object, not just the pair: when another relation has taken over this key, that
    // one must stay. The detached relation is not freed here.
    if (relationMap.Get({relation->guestID1, relation->guestID2}, nullptr) == relation)
        RemoveRelation(relation->guestID1, relation->guestID2, false);
}

void TGuestRelationList::RemoveRelations(const QUuid& guid, const QString& typ) {
    TInnerMap* inner = InnerMap(guid, false);
    if (inner == nullptr) return;
    // Works on a copy of the partners, because RemoveRelation changes the set during the loop.
    const QList<QUuid> others = inner->Keys();
    for (const QUuid& other : others) {
        TGuestRelation* relation = relationMap.Get({guid, other}, nullptr);
        // Only relations starting at this guest are taken, and by a case-sensitive prefix:
        // "ESCORTS" removes "ESCORTS1" and "ESCORTS2" but not "ESCORT0".
        if (relation != nullptr && relation->reltype.startsWith(typ, Qt::CaseSensitive))
            RemoveRelation(guid, other, true);
    }
}

void TGuestRelationList::RemoveGuest(const QUuid& guid) {
    Changed();
    // Taking the whole partner set out first lets the loop walk it while the other sets change,
    // and leaves no empty set behind for the guest.
    auto owned = relationsByGuid.extract(guid);
    if (owned.empty()) return;
    IQVRESTClient* client = RelationWriteClient();
    for (const QUuid& other : owned.mapped().Keys()) {
        // Both directions go. For a guest related to himself the two keys are equal, and the
        // second lookup finds nothing.
        for (const TDoubleGUID& key : {TDoubleGUID{guid, other}, TDoubleGUID{other, guid}}) {
            std::unique_ptr<TGuestRelation> relation(relationMap.Remove(key, nullptr));
            // The relation still exists for the request and is freed when the unique_ptr leaves
            // the loop body.
            if (relation && client != nullptr) client->DeleteRESTObject(relation.get());
        }
        if (TInnerMap* otherinner = InnerMap(other, false)) otherinner->Remove(guid);
    }
}

void TGuestRelationList::Clear() {
    Changed();
    // The map holds plain pointers, so the relations are freed before their entries are dropped.
    // No server deletion is requested here: clearing the list differs in this from removing
    // relations one by one.
    FreeHashTableValues(&relationMap);
    relationMap.Clear();
    relationsByGuid.clear();
}

// Returns only the relations that start at the guest; RelationsOfGuest also gives those pointing
// to him. The pointers stay owned by the list.
QList<TGuestRelation*> TGuestRelationList::GetRelationsForGuest(const QUuid& guid) const {
    QList<TGuestRelation*> result;
    const auto found = relationsByGuid.find(guid);
    if (found == relationsByGuid.end()) return result;
    const TInnerMap* inner = &found->second;
    inner->ForEach([&](const QUuid& other) {
        // A partner may be listed merely because of a relation in the other direction, in which
        // case this lookup gives null.
        if (TGuestRelation* relation = relationMap.Get({guid, other}, nullptr))
            result.append(relation);
    });
    return result;
}

QList<TGuestRelation*> TGuestRelationList::RelationsOfGuest(const QUuid& guid) const {
    QList<TGuestRelation*> result;
    const auto found = relationsByGuid.find(guid);
    if (found == relationsByGuid.end()) return result;
    found->second.ForEach([&](const QUuid& other) {
        // For each partner the relation from the guest comes first, then the one towards him.
        for (const TDoubleGUID& key : {TDoubleGUID{guid, other}, TDoubleGUID{other, guid}})
            if (TGuestRelation* relation = relationMap.Get(key, nullptr)) result.append(relation);
    });
    return result;
}

QString TGuestRelationList::GetRelationsAsString(const QUuid& guid,
                                                 const QString& fieldname) const {
    const QList<TGuestRelation*> relations = GetRelationsForGuest(guid);
    // "ESCORT" gives the bare GUID of the first "ESCORT0" partner, with no preference code, or an
    // empty string without one.
    if (fieldname.compare(QLatin1String("ESCORT"), Qt::CaseInsensitive) == 0) {
        for (const TGuestRelation* r : relations)
            if (r->reltype.compare(QLatin1String("ESCORT0"), Qt::CaseInsensitive) == 0)
                return GUIDToText36(r->guestID2);
        return {};
    }
    QString prefix;
    // The prefix "ESCORTS" leaves out "ESCORT0", which is answered above. Two matching relations
    // with preferences 5 and -2 give the partners' GUIDs as "...:L5|...:H2"; an unknown field name
    // gives an empty string.
    if (fieldname.compare(QLatin1String("ESCORTLINKS"), Qt::CaseInsensitive) == 0)
        prefix = QStringLiteral("ESCORTS");
    else if (fieldname.compare(QLatin1String("GUESTLINKS"), Qt::CaseInsensitive) == 0)
        prefix = QStringLiteral("LINK");
    else
        return {};
    QStringList items;
    for (const TGuestRelation* r : relations)
        if (r->reltype.startsWith(prefix, Qt::CaseInsensitive)) items << r->GetAsString2();
    return items.join(QLatin1Char('|'));
}

QList<TDoubleGUID> TGuestRelationList::GetEntryKeyList_DGUID() const {
    QList<TDoubleGUID> keys;
    keys.reserve(relationMap.Count());
    for (const TDoubleGUID& key : relationMap.Keys()) keys.append(key);
    return keys;
}

IQV_RESTObject* TGuestRelationList::GetObjectFromKey_DGUID(const TDoubleGUID& key) const {
    // A key from GetEntryKeyList_DGUID whose relation has been removed since then gives null.
    return relationMap.Get(key, nullptr);
}

void TGuestRelationList::WriteXML(QIODevice& file) const {
    auto write = [&file](const QByteArray& line) {
        // A failed write throws at once, so what has been written up to then is incomplete.
        if (file.write(line) != line.size())
            throw EInOutError(
                QStringLiteral("Cannot write relations: %1").arg(file.errorString()));
    };
    write("<guestrelations>\n");
    // In a fixed order (the hash table's changes from run to run): saving twice gives the same
    // bytes.
    std::vector<const TGuestRelation*> relations;
    relations.reserve(size_t(relationMap.Count()));
    for (const TGuestRelation* relation : relationMap.Values()) relations.push_back(relation);
    // Sorted by first guest, then second guest, then type, which depends on the relations'
    // contents alone and not on when they were added.
    std::sort(relations.begin(), relations.end(), [](const TGuestRelation* a, const TGuestRelation* b) {
        if (a->guestID1 != b->guestID1) return a->guestID1 < b->guestID1;
        if (a->guestID2 != b->guestID2) return a->guestID2 < b->guestID2;
        return a->reltype < b->reltype;
    });
    for (const TGuestRelation* relation : relations) relation->WriteRelationXML(file);
    write("</guestrelations>\n");
}

QList<IQV_RESTObject*> TGuestRelationList::GetEntryList() const {
    QList<IQV_RESTObject*> list;
    // The pointers are borrowed from relationMap and end with the removal of their relation.
    for (TGuestRelation* relation : relationMap.Values()) list.append(relation);
    return list;
}

void TGuestRelationList::CreateObjectFromJSON(const QJsonValue& json, IQV_RESTObject*& obj) {
    if (!json.isObject()) return;
    const QJsonObject object = json.toObject();
    const QUuid guid1 = GetJSONGUID(object, QStringLiteral("FK_guest_ID"));
    const QUuid guid2 = GetJSONGUID(object, QStringLiteral("FK_linkedguest_ID"));
    // The members as the relation writes them ("TYPE", "PREF"), whatever their letter case.
    const QJsonValue prefvalue = JSONMemberIgnoringCase(object, QLatin1String("Pref"));
    TPreference pref;
    try {
        pref = RelationPreference(prefvalue);
    } catch (const ERangeError&) {
        // A refused relation is logged with both guests and skipped; obj keeps the caller's value,
        // and the exception does not stop the caller's other relations.
        TQVLogger::Log(QStringLiteral("RELATION_PREFERENCE_REFUSED"),
                       {prefvalue.toVariant().toString(), GUIDToText36(guid1), GUIDToText36(guid2)});
        return;
    }
    auto relation = std::make_unique<TGuestRelation>(
        this, guid1, guid2, JSONMemberIgnoringCase(object, QLatin1String("Type")).toString(), pref);
    // The audit data must be in place before AddRelation, which looks at the creation time to
    // decide whether a relation has to wait for an import.
    relation->SetAuditDataJson(object);
    obj = relation.get();
    // From here the list owns the relation, and obj is a borrowed pointer to it.
    AddRelation({guid1, guid2}, relation.release());
    NotifyUpdate();
}

bool TGuestRelationList::PartOfLeft(const QJsonObject& entity, const TRESTLeftObjects& left) const {
    const QSet<QUuid> guests = LeftObjectGUIDs(left, QStringLiteral("Guest"), QStringLiteral("Person_ID"));
    // One end is enough: a relation belongs to the left objects as soon as either of its guests is
    // among them.
    return guests.contains(GetJSONGUID(entity, QStringLiteral("FK_guest_ID"))) ||
           guests.contains(GetJSONGUID(entity, QStringLiteral("FK_linkedguest_ID")));
}

QString TGuestRelationList::GetRESTURI() const {
    return QStringLiteral("Guestrelations?$filter=FK_event_ID eq ") +
           GUIDToODataLiteral(FEvent != nullptr ? FEvent->EEventID() : QUuid());
}

void TGuestRelationList::Delete(IQV_RESTObject* obj) {
    auto* relation = dynamic_cast<TGuestRelation*>(obj);
    if (relation == nullptr) return;
    IQVDataServices* services = GetDataServices();
    // The server is asked to delete the relation only outside a synchronisation. DetachRelation
    // then takes it out without freeing it and without a second request, so the object remains the
    // caller's.
    if (IQVRESTClient* client = RelationWriteClient();
        client != nullptr && !(services != nullptr && services->IsSyncing()))
        client->DeleteRESTObject(relation);
    DetachRelation(relation);
}

void TGuestRelationList::NotifyUpdate() {
    IQVDataServices* services = GetDataServices();
    // Loading, synchronising and importing change many relations in a row, so listeners are not
    // told of the single steps.
    if (services == nullptr || services->IsLoading() || services->IsSyncing() ||
        services->IsImporting())
        return;
    services->NotifyListeners(TQVListenerList::GuestList, WM_GUESTLISTCHANGE);
    // The registry covers objects freed since the listeners last rebuilt, so it is emptied only
    // after they have been told.
    if (TQV_Event* event = services->CurrentEvent())
        if (event->GuestList() != nullptr) event->GuestList()->ClearFreed();
}

bool GetGuestRelations(const TQV_Guest* guest, std::unique_ptr<QList<TGuestRelation*>>& list) {
    // The list exists after the call in every case, empty when the guest or his event is missing.
    // GetGuestEscortRelations relies on this.
    if (!list)
        list = std::make_unique<QList<TGuestRelation*>>();
    else
        list->clear();
    if (guest != nullptr && guest->Event() != nullptr &&
        guest->Event()->GuestRelationList() != nullptr)
        *list = guest->Event()->GuestRelationList()->GetRelationsForGuest(guest->EGUID());
    return !list->isEmpty();
}

bool GetGuestEscortRelations(const TQV_Guest* guest,
                             std::unique_ptr<QList<TGuestRelation*>>& list) {
    GetGuestRelations(guest, list);
    // Keeps both "ESCORT0" and the further "ESCORTS" types and drops others such as "LINK".
    list->removeIf([](const TGuestRelation* r) {
        return !r->reltype.startsWith(QLatin1String("ESCORT"), Qt::CaseInsensitive);
    });
    return !list->isEmpty();
}

TGuestRelation* GetGuestEscortOwnerRelation(const TQV_Guest* guest) {
    if (guest == nullptr || guest->Event() == nullptr) return nullptr;
    // Looks for the exact type "ESCORT0" among the relations starting at this guest; the first
    // match is returned and stays owned by the list.
    for (TGuestRelation* r :
         guest->Event()->GuestRelationList()->GetRelationsForGuest(guest->EGUID()))
        if (r->reltype == QLatin1String("ESCORT0")) return r;
    return nullptr;
}

} // namespace qv
