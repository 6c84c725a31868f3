#pragma once

// The event's guest groups, by GUID, by group id and in the order of addition. Owns them.
// Also the group record (TGuestGroupDataset).

#include "eventdata/field_items.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/guest_dataset.h"
#include "foundation/hash_table.h"
#include "server/rest_object.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <memory>
#include <vector>

class QIODevice;

namespace qv {

class TQV_Event;
class TQV_Guest;
class TQV_GuestGroup;

// The record of a guest group. "MEMBERS" is computed: the keys of the members of the group
// whose GUID stands in "guestgroup_ID" (in the current event), joined by "|".
class TGuestGroupDataset : public TGenericDataSet {
public:
    // A record filled from one delimited line of an import, by the column names.
    static std::unique_ptr<TGuestGroupDataset> CreateImport(const QString& groupdata,
                                                            const QStringList& columns,
                                                            QChar colsep);
    using TGenericDataSet::GetField;
    QString GetField(const QString& fieldname) const override;
    // The "guestgroup-data" element.
    void writexml(QIODevice& file) const override;
};

// The catalogue of group fields and their data types ("GROUPDATA Datatypes" of the program
// configuration); one for the program's lifetime, read by the import grid.
class TGroupDatasetFields : public TGuestDatasetFields {
public:
    TGroupDatasetFields() : TGuestDatasetFields(QString::fromLatin1(kGroupDatatypesSection)) {}
};

class TGuestGroupList : public IQV_RESTObjectList {
public:
    explicit TGuestGroupList(TQV_Event* event);
    ~TGuestGroupList() override;
    TGuestGroupList(const TGuestGroupList&) = delete;
    TGuestGroupList& operator=(const TGuestGroupList&) = delete;

    qint32 Count() const { return groupguidmap.Count(); }
    qint32 count() const { return Count(); }
    // The group at position i (from 0) in the GUID table's enumeration order; ERangeError
    // outside. The order is kept between changes, so a walk over all groups is linear.
    TQV_GuestGroup* GetGroup(qint32 i) const;
    QString GetGroupName(qint32 i) const;
    // The groups in the order in which they were added.
    const QList<TQV_GuestGroup*>& GroupsInOrder() const { return grouplist; }
    // The next number for generated group ids.
    qint32 FNextIndex = 1;

    // Takes ownership; stores under GUID and group id (replacing), tells the group listeners
    // and marks the event modified.
    TQV_GuestGroup* AddGroup(std::unique_ptr<TQV_GuestGroup> group);
    // Takes the group out and frees it (its members leave it). On a server event the group
    // decides for its members there: when another user changed it meanwhile, the server keeps
    // it with its members (said once) and so does this program: false, and nothing changed.
    bool RemoveGroup(TQV_GuestGroup* group);
    // Takes the group out of the tables and the list without freeing it; the owner is the
    // caller's (nullptr when the list does not hold the group).
    std::unique_ptr<TQV_GuestGroup> Delete(TQV_GuestGroup* group);
    void Clear();

    TQV_GuestGroup* GetGroupByGuid(const QUuid& guid) const;
    TQV_GuestGroup* GetGroupByGroupID(const QString& groupid) const;
    // Whether a group holds the group id, or a group of the server had it (a new group's id
    // skips it).
    bool GroupIDTaken(const QString& groupid) const {
        return GetGroupByGroupID(groupid) != nullptr || FServerGroupIDs.contains(groupid);
    }
    // The first group (in the GUID table's order) whose name equals name ignoring case.
    TQV_GuestGroup* FindGroupByName(const QString& name) const;
    TQV_GuestGroup* GetOrCreateGroupByGuid(const QUuid& guid, const QString& groupid);
    TQV_GuestGroup* GetOrCreateGroupByGroupID(const QString& groupid);

    // Moves the guest into the group of the GUID (made when missing); the empty GUID takes it
    // out of its group and gives nullptr.
    TQV_GuestGroup* AddGuestToGroup(const QUuid& guid, TQV_Guest* guest);
    // The same by group id; an id of blanks takes the guest out of its group.
    TQV_GuestGroup* AddGuestToGroup(const QString& groupid, TQV_Guest* guest);

    // The groups that have no group role (every role id was taken when they were made).
    qint32 CountWithoutRole() const;
    // After an event was opened: when groups have no role, a warning says how many and why and
    // names the first kShownGroupsWithoutRole of them.
    static constexpr qsizetype kShownGroupsWithoutRole = 10;
    void WarnOfGroupsWithoutRole() const;

    // Every group's index := its position in the order of addition.
    void ReIndex();
    // After the image catalogue changed: image indexes again; groups whose image is gone lose it.
    void UpdateGroupImages();
    // The "guest-groups" section of the event file.
    void writexml(QIODevice& file) const;

    // The server entity list "Guestgroup".
    QList<IQV_RESTObject*> GetEntryList() const override;
    QString GetObjectClassName() const override { return QStringLiteral("TGuestGroupList"); }
    // A group from the server's object ("Guestgroup_ID", "Groupid"), added to the list.
    void CreateObjectFromJSON(const QJsonValue& json, IQV_RESTObject*& obj) override;
    QString GetRESTEntity() const override { return QStringLiteral("Guestgroup"); }
    QString GetRESTURI() const override;
    // The group's members on the server.
    QList<TRESTCommandParts::TRows> PartsOfServerObject(const QJsonObject& entity) const override;
    // Detaches the group; the caller frees it.
    void Delete(IQV_RESTObject* obj) override;
    void SetModified(bool bValue) override { FModified = bValue; }
    bool IsModified() const override { return FModified; }
    void NotifyUpdate() override {}

    // Group list message 1046, unless the main window is loading, syncing or importing.
    void NotifyGroupsChanged();
    // Group list message 1048, under the same condition.
    void NotifyGroupsCleared();

private:
    void MoveGuest(TQV_GuestGroup* group, TQV_Guest* guest);
    void LeaveGroup(TQV_Guest* guest);
    // Another program's group of the server, with its id and creation, arrives: a group of
    // this program that has the same id and came to the server later (or not yet) takes the
    // next free id and sends it. Two programs that gave one id within one poll so settle on the
    // same answer. The group this program holds under the id, if it keeps it.
    TQV_GuestGroup* SettleGroupIDClash(const QUuid& guid, const QString& groupid, qint64 created);

    TQV_Event* FEvent;
    bool FModified = false;
    QList<TQV_GuestGroup*> grouplist;
    std::vector<std::unique_ptr<TQV_GuestGroup>> FOwned;
    THashTable<QUuid, TQV_GuestGroup*> groupguidmap{DefaultHashCapacity, DefaultHashLoadFactor};
    THashTable<QString, TQV_GuestGroup*> groupidmap{DefaultHashCapacity, DefaultHashLoadFactor};
    // The GUID table's enumeration, rebuilt on the first GetGroup after a change.
    mutable std::vector<TQV_GuestGroup*> FEnumCache;
    mutable bool FEnumDirty = true;
    QSet<QString> FServerGroupIDs;
};

} // namespace qv
