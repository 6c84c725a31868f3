#pragma once

// Directed relations between guests: how much one guest wants to sit near another (-6 keep
// far apart ... +6 side by side), with a type ("ESCORT0", "ESCORTS" n, "LINK" n), and the
// relation score at a seat distance.

#include "foundation/hash_table.h"
#include "plan/plan_types.h"
#include "server/audit_data.h"
#include "server/rest_object.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <memory>
#include <unordered_map>
#include <vector>

class QIODevice;
class QXmlStreamAttributes;
#include <utility>

namespace qv {

class TQV_Event;
class TQV_Guest;
class TGuestRelationList;

// A pair of guest GUIDs: the guest a relation belongs to and the linked guest.
using TDoubleGUID = std::pair<QUuid, QUuid>;

// The score of preference pref (-6..6, ERangeError outside) at a seat distance in seat widths:
// from -1 to +1. It reads the plan's distance bands (PreferenceBandScore), the same tables that
// LoadPreferenceDistances fills and IsDistanceAcceptable reads.
float RelationScore(int pref, float delta);

class TGuestRelation : public IQV_RESTObject {
public:
    TGuestRelation(TGuestRelationList* owner, const QUuid& guestid1, const QUuid& guestid2,
                   const QString& reltype, TPreference relpref);

    // The server entity "Guestrelation": "FK_event_ID", "FK_guest_ID", "FK_linkedguest_ID",
    // "TYPE" and "PREF". A preference outside -6..6 from the server raises ERangeError and
    // leaves the relation as it was.
    void GetDBData(std::unique_ptr<TGenericDataSet>& dbdata) const override;
    TAuditData GetAuditData() const override { return FAuditData; }
    void SetDBDataJson(const QJsonObject& json) override;
    void SetAuditDataJson(const QJsonObject& json) override;
    QString GetObjectClassName() const override { return QStringLiteral("TGuestRelation"); }
    QString GetRESTURI() const override;
    void SetRESTURI(const QString& uri) override { FRESTURI = uri; }
    QString GetRESTEntity() const override { return QStringLiteral("Guestrelation"); }
    QString GetRESTCreateURI() const override { return QStringLiteral("Guestrelations"); }
    void SetModified(bool bValue) override { FModified = bValue; }
    bool IsModified() const override { return FModified; }
    void BeforeDestroy() override {}
    // The two guests' names, when the server is asked about the relation.
    QString GetRESTDisplayName() const override;

    TPreference GetEPreference() const { return relpref; }
    // The linked guest, looked up in the owner's event; nullptr when it is not there.
    TQV_Guest* GetELinkedGuest() const;
    float CalculateScore(float delta) const { return RelationScore(relpref, delta); }
    // The key of guestID1 or guestID2, ":" and the preference code ("L" n, or "H" and -n).
    QString GetAsString1() const;
    QString GetAsString2() const;
    // One line: <guestrelation guest1="..." guest2="..." reltype="..." pref="..." />, every
    // value escaped. EInOutError when the file refuses the bytes.
    void WriteRelationXML(QIODevice& file) const;
    // A relation from the attributes of a "guestrelation" element, added to the owner. A
    // preference that is no number or lies outside -6..6 is refused with a log line: nothing
    // is added and the result is false. A missing or malformed GUID becomes a new one.
    static bool CreateFromXML(TGuestRelationList* owner, const QXmlStreamAttributes& xmlattribs);

    QUuid guestID1;
    QUuid guestID2;
    QString reltype;
    TPreference relpref;

private:
    QString FRESTURI;
    TGuestRelationList* FOwner;
    bool FModified = false;
    TAuditData FAuditData;
};

// The guests one guest has relations with, either way. Listed in the order a hash table of
// DefaultHashCapacity buckets lists its keys (bucket order, the newest first within a bucket),
// which is the order relations reach link fields and drawings in; but a few partners, as most
// guests have, take a short list instead of the table's bucket array. Past kMaxListed partners
// the list becomes such a table.
class TRelationPartners {
public:
    static constexpr qsizetype kMaxListed = 64;

    // A partner already present keeps its place.
    void Add(const QUuid& other);
    void Remove(const QUuid& other);
    qsizetype Count() const;
    QList<QUuid> Keys() const;
    // f(partner) for each partner in the order of Keys; nothing may be added or removed
    // meanwhile.
    template <class F> void ForEach(F&& f) const {
        if (FTable) {
            for (const QUuid& other : FTable->Keys()) f(other);
            return;
        }
        for (const TListed& listed : FListed) f(listed.Other);
    }

private:
    struct TListed {
        quint32 Bucket;
        QUuid Other;
    };
    // Bucket ascending, the newest first within a bucket; unused once FTable exists.
    std::vector<TListed> FListed;
    std::unique_ptr<THashTable<QUuid, bool>> FTable;
};

// The event's relations, by pair. Owns the relations. The server entity list "Guestrelation":
// additions, changes and removals are sent to the server at once (nothing offline, while
// loading or synchronising).
class TGuestRelationList : public IQV_RESTObjectList {
public:
    explicit TGuestRelationList(TQV_Event* event);
    ~TGuestRelationList() override;
    TGuestRelationList(const TGuestRelationList&) = delete;
    TGuestRelationList& operator=(const TGuestRelationList&) = delete;

    TQV_Event* Event() const { return FEvent; }
    int Count() const { return relationMap.Count(); }

    // Stores the relation (taking ownership) under the key, freeing one stored there before.
    void AddRelation(const TDoubleGUID& key, TGuestRelation* relation);
    // Updates the relation of the pair or adds a new one; a relation that has the type and
    // preference already is left as it is (nothing goes to the server).
    void SetRelation(const QUuid& guid1, const QUuid& guid2, const QString& linktype,
                     TPreference pref);
    // Nothing unless both guests are given; with addReverse also (guest2, guest1).
    void SetRelation(const TQV_Guest* guest1, const TQV_Guest* guest2, const QString& linktype,
                     TPreference pref, bool addReverse);
    TGuestRelation* GetRelation(const QUuid& guid1, const QUuid& guid2) const;
    // Takes the relation out; frees it when bFreeObject. Without bFreeObject the caller owns
    // the relation returned.
    TGuestRelation* RemoveRelation(const QUuid& guid1, const QUuid& guid2, bool bFreeObject);
    // Takes the relation out without freeing it; the caller owns it afterwards.
    void DetachRelation(TGuestRelation* relation);
    // Removes (and frees) guid's own relations whose type begins with typ (case counts; empty
    // matches all).
    void RemoveRelations(const QUuid& guid, const QString& typ);
    // Removes and frees every relation from and to the guest.
    void RemoveGuest(const QUuid& guid);
    void Clear();

    // The guest's outgoing relations in the order of its relation index.
    QList<TGuestRelation*> GetRelationsForGuest(const QUuid& guid) const;
    // Every relation from and to the guest (what RemoveGuest removes).
    QList<TGuestRelation*> RelationsOfGuest(const QUuid& guid) const;
    // Changes whenever a relation is added or removed (not when one is edited in place); no two
    // lists ever show the same revision. For callers that keep what GetRelationsForGuest gave.
    quint64 Revision() const { return FRevision; }
    // "ESCORT", "ESCORTLINKS" or "GUESTLINKS" as link text; empty for other names.
    QString GetRelationsAsString(const QUuid& guid, const QString& fieldname) const;
    // Every pair, in the order of the relation map; the relation of a pair (nullptr when none).
    QList<TDoubleGUID> GetEntryKeyList_DGUID() const;
    IQV_RESTObject* GetObjectFromKey_DGUID(const TDoubleGUID& key) const;

    // The "guestrelations" section of the event file: every relation, one line each.
    void WriteXML(QIODevice& file) const;

    // The server list.
    QList<IQV_RESTObject*> GetEntryList() const override;
    QString GetObjectClassName() const override { return QStringLiteral("TGuestRelationList"); }
    // A relation from the server's "FK_guest_ID", "FK_linkedguest_ID", "Type" and "Pref"; a
    // preference outside -6..6 is refused with a log line and no relation is made.
    void CreateObjectFromJSON(const QJsonValue& json, IQV_RESTObject*& obj) override;
    QString GetRESTEntity() const override { return QStringLiteral("Guestrelation"); }
    QString GetRESTURI() const override;
    // Deletes the relation on the server and detaches it; the caller frees it.
    void Delete(IQV_RESTObject* obj) override;
    void SetModified(bool bValue) override { FModified = bValue; }
    bool IsModified() const override { return FModified; }
    // Guest list message 1044, unless the main window is loading, synchronising or importing.
    void NotifyUpdate() override;
    // A relation of a guest an upload left on the server stays there with him.
    bool PartOfLeft(const QJsonObject& entity, const TRESTLeftObjects& left) const override;

private:
    using TInnerMap = TRelationPartners;
    TInnerMap* InnerMap(const QUuid& guid, bool create);

    TQV_Event* FEvent;
    bool FModified = false;
    THashTable<TDoubleGUID, TGuestRelation*> relationMap{DefaultHashCapacity,
                                                         DefaultHashLoadFactor};
    struct TGuidHash {
        size_t operator()(const QUuid& guid) const noexcept { return qHash(guid); }
    };
    // Each guest's partners; looked up only, never listed.
    std::unordered_map<QUuid, TInnerMap, TGuidHash> relationsByGuid;
    quint64 FRevision = 0;
    void Changed();
};

// The guest's outgoing relations in the current event (relations are borrowed). list is
// created when null, else emptied; true when it is not empty.
bool GetGuestRelations(const TQV_Guest* guest, std::unique_ptr<QList<TGuestRelation*>>& list);
// The same, keeping the escort relations (types beginning with "ESCORT", letter case ignored).
bool GetGuestEscortRelations(const TQV_Guest* guest,
                             std::unique_ptr<QList<TGuestRelation*>>& list);
// The guest's first outgoing relation of type "ESCORT0"; nullptr when there is none.
TGuestRelation* GetGuestEscortOwnerRelation(const TQV_Guest* guest);

} // namespace qv
