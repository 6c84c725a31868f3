/*
 * Keeps an event's guest groups and moves guests between them. FOwned holds the groups' lifetime;
 * the list in order of addition, the two hash tables and the enumeration cache hold plain pointers
 * into it and must change together with it. Groups enter through AddGroup, whether made here, made
 * on demand for a guest or read from the server, and leave singly through Delete or together
 * through Clear. A group arriving from the server first has its group id checked against the local
 * ones, so that two programs agree on who keeps it. Listeners hear of changes except while data is
 * loading, syncing or being imported.
 */
#include "eventdata/guest_group_list.h"

#include "eventdata/data_services.h"
#include "eventdata/defaulter.h"
#include "eventdata/event.h"
#include "eventdata/guest_list.h"
#include "eventdata/role.h"
#include "foundation/errors.h"
#include "foundation/prompts.h"
#include "plan/guest.h"
#include "plan/guest_group.h"
#include "plan/plan_services.h"
#include "server/audit_data.h"
#include "server/guid_text.h"
#include "server/json_compare.h"
#include "server/odata_date.h"

#include <QIODevice>
#include <QJsonObject>

#include <algorithm>

namespace qv {

namespace {

void WriteGroupListBytes(QIODevice& file, const QByteArray& bytes) {
    if (file.write(bytes) != bytes.size())
        throw EInOutError(QStringLiteral("Cannot write guest groups: %1").arg(file.errorString()));
}

// Missing services count as suppressed, so callers may use the pointer without a check of their
// own once this gives false.
bool GroupNotificationsSuppressed(IQVDataServices* services) {
    return services == nullptr || services->IsLoading() || services->IsSyncing() ||
           services->IsImporting();
}

} // namespace

// ---- TGuestGroupDataset ----------------------------------------------------------------

std::unique_ptr<TGuestGroupDataset> TGuestGroupDataset::CreateImport(const QString& groupdata,
                                                                    const QStringList& columns,
                                                                    QChar colsep) {
    return CreateImportRecord<TGuestGroupDataset>(groupdata, columns, colsep);
}

QString TGuestGroupDataset::GetField(const QString& fieldname) const {
    // Only this exact spelling is computed; other names go to the stored fields.
    if (fieldname != QLatin1String("MEMBERS")) return TGenericDataSet::GetField(fieldname);
    IQVDataServices* services = GetDataServices();
    TQV_Event* event = services != nullptr ? services->CurrentEvent() : nullptr;
    // The members are looked up through the current event, so without one, or without its group
    // list, the field is empty.
    if (event == nullptr || event->GroupList() == nullptr) return {};
    const TQV_GuestGroup* group =
        event->GroupList()->GetGroupByGuid(GetFieldAsGuid(QStringLiteral("guestgroup_ID")));
    if (group == nullptr) return {};
    QStringList keys;
    // Two members with the keys "G1" and "G7" give "G1|G7"; a group without members gives an empty
    // text.
    for (qint32 i = 0; i < group->GuestCount(); ++i)
        if (const TQV_Guest* guest = group->GetGuest(i)) keys << guest->EKey();
    return keys.join(QLatin1Char('|'));
}

void TGuestGroupDataset::writexml(QIODevice& file) const {
    WriteGroupListBytes(file, "<guestgroup-data>\n");
    TGenericDataSet::writexml(file);
    WriteGroupListBytes(file, "</guestgroup-data>\n");
}

// ---- TGuestGroupList -------------------------------------------------------------------

TGuestGroupList::TGuestGroupList(TQV_Event* event) : FEvent(event) {}

TGuestGroupList::~TGuestGroupList() {
    // Clearing in the body frees the groups while the tables and lists still exist, in case
    // freeing a group reaches back into them.
    Clear();
}

TQV_GuestGroup* TGuestGroupList::AddGroup(std::unique_ptr<TQV_GuestGroup> group) {
    // Kept because the unique_ptr is emptied by the move into FOwned further down, while the
    // object is still needed.
    TQV_GuestGroup* g = group.get();
    if (g == nullptr) return nullptr;
    groupguidmap.Put(g->EGUID(), g);
    groupidmap.Put(g->EGroupID(), g);
    FEnumDirty = true;
    // The size before appending is the new group's position: with three groups present it gets 3.
    // NotifyGroupsChanged renumbers as well, but does nothing while loading, syncing or importing,
    // so the index is set here too.
    g->SetIndex(qint32(grouplist.size()));
    grouplist.append(g);
    FOwned.push_back(std::move(group));
    if (IQVRESTClient* client = ServerEventClient()) client->CreateRESTObject(g);
    NotifyGroupsChanged();
    if (FEvent != nullptr) FEvent->SetEModified(true);
    return g;
}

std::unique_ptr<TQV_GuestGroup> TGuestGroupList::Delete(TQV_GuestGroup* group) {
    // The search compares addresses only, so a pointer the list does not hold is not dereferenced
    // and simply gives nullptr.
    auto it = std::find_if(FOwned.begin(), FOwned.end(),
                           [group](const auto& g) { return g.get() == group; });
    if (it == FOwned.end()) return nullptr;
    std::unique_ptr<TQV_GuestGroup> owned = std::move(*it);
    FOwned.erase(it);
    grouplist.removeAll(group);
    // Each table entry is removed only if it still points to this group, because another group may
    // have been stored under the same key since.
    if (groupguidmap.Get(group->EGUID(), nullptr) == group) groupguidmap.Remove(group->EGUID());
    if (groupidmap.Get(group->EGroupID(), nullptr) == group) groupidmap.Remove(group->EGroupID());
    // The cache holds plain pointers, so it must be rebuilt before the next GetGroup; otherwise it
    // would still hand out the group taken out here.
    FEnumDirty = true;
    NotifyGroupsChanged();
    return owned;
}

bool TGuestGroupList::RemoveGroup(TQV_GuestGroup* group) {
    if (group == nullptr || !grouplist.contains(group)) return false;
    // The members leave the group on the server only as far as the group goes.
    IQVRESTClient* client = ServerEventClient();
    // Collected before the group is detached and freed, while it can still name its members.
    QList<IQV_RESTObject*> members;
    for (qint32 i = 0; i < group->GuestCount(); ++i)
        if (TQV_Guest* guest = group->GetGuest(i)) members.append(guest);
    IQVRESTClient::TCommand parts = IQVRESTClient::TCommand::Of(group);
    parts.rewritten = members;
    // The command object lives to the end of the function, so the server deletion and the freeing
    // of the group both happen within its lifetime.
    const TRESTCommand command(client, parts);
    // Asked before anything is changed here, so a refusal leaves the group, its members and the
    // tables as they were.
    if (command.Refused()) return false;
    std::unique_ptr<TQV_GuestGroup> owned = Delete(group);
    if (owned == nullptr) return false;
    // The client needs the object itself, so this comes before the group is freed.
    if (client != nullptr) client->DeleteRESTObject(owned.get());
    owned.reset();
    // Delete has already sent one notice while the group still existed; this one follows its
    // freeing.
    NotifyGroupsChanged();
    if (FEvent != nullptr) FEvent->SetEModified(true);
    return true;
}

void TGuestGroupList::Clear() {
    // Sent first, while the groups can still be reached by listeners; an already empty list sends
    // nothing.
    if (!FOwned.empty()) NotifyGroupsCleared();
    // The groups' own roles leave the role configuration together, as each group's would when
    // it is freed (not while loading: then a freed group only lets go of its role).
    IQVDataServices* services = GetDataServices();
    if (!FOwned.empty() && !(services != nullptr && services->IsLoading()))
        if (TRoleConfig* config = CurrentRoleConfig()) {
            // A role counts as the group's own only if it points back to that group; other roles a
            // group may refer to stay in the configuration.
            std::vector<TQV_GuestGroup*> owning;
            for (const auto& group : FOwned)
                if (group->GroupRole() != nullptr && group->GroupRole()->GuestGroup() == group.get())
                    owning.push_back(group.get());
            config->RemoveGroupRoles(owning);
        }
    // The lookups are emptied before the first group is freed, so code that runs during the
    // freeing cannot find a group that is already gone.
    groupguidmap.Clear();
    groupidmap.Clear();
    grouplist.clear();
    FEnumCache.clear();
    FEnumDirty = true;
    while (!FOwned.empty()) {
        // Each group is taken out of FOwned before it is freed, from the last to the first, so the
        // vector does not hold a half-destroyed object.
        std::unique_ptr<TQV_GuestGroup> group = std::move(FOwned.back());
        FOwned.pop_back();
        group.reset();
    }
}

// The position i follows the GUID table, not the order of addition, so GetGroup(i) need not be the
// group whose index is i. Use GroupsInOrder where that order matters. Adding or removing groups
// during a walk by position can shift the remaining ones.
TQV_GuestGroup* TGuestGroupList::GetGroup(qint32 i) const {
    if (FEnumDirty) {
        FEnumCache.clear();
        FEnumCache.reserve(std::size_t(groupguidmap.Count()));
        for (TQV_GuestGroup* group : groupguidmap.Values())
            FEnumCache.push_back(group);
        FEnumDirty = false;
    }
    if (i < 0 || i >= qint32(FEnumCache.size()))
        throw ERangeError(QStringLiteral("Group index out of range (%1)").arg(i));
    return FEnumCache[std::size_t(i)];
}

QString TGuestGroupList::GetGroupName(qint32 i) const {
    return GetGroup(i)->GuestName();
}

TQV_GuestGroup* TGuestGroupList::GetGroupByGuid(const QUuid& guid) const {
    return groupguidmap.Get(guid, nullptr);
}

TQV_GuestGroup* TGuestGroupList::GetGroupByGroupID(const QString& groupid) const {
    // A group's id can change under the index: the server's copy of a group another program
    // moved to a free id is written straight into the group's data. The index is trusted only
    // while the group still has that id; otherwise the groups themselves are asked.
    if (TQV_GuestGroup* group = groupidmap.Get(groupid, nullptr); group != nullptr && group->EGroupID() == groupid)
        return group;
    // The slow way: a linear search over the groups' present ids. The table is not corrected by
    // it.
    for (TQV_GuestGroup* group : grouplist)
        if (group->EGroupID() == groupid) return group;
    return nullptr;
}

TQV_GuestGroup* TGuestGroupList::FindGroupByName(const QString& name) const {
    for (qint32 i = 0; i < Count(); ++i)
        if (GetGroup(i)->GuestName().compare(name, Qt::CaseInsensitive) == 0) return GetGroup(i);
    return nullptr;
}

TQV_GuestGroup* TGuestGroupList::GetOrCreateGroupByGuid(const QUuid& guid, const QString& groupid) {
    // An existing group is returned as it is; groupid is used only when a group has to be made.
    if (TQV_GuestGroup* group = GetGroupByGuid(guid)) return group;
    return AddGroup(TQV_GuestGroup::CreateGroupID(FEvent, guid, groupid));
}

TQV_GuestGroup* TGuestGroupList::GetOrCreateGroupByGroupID(const QString& groupid) {
    if (TQV_GuestGroup* group = GetGroupByGroupID(groupid)) return group;
    return AddGroup(TQV_GuestGroup::CreateGroupID(FEvent, QUuid::createUuid(), groupid));
}

void TGuestGroupList::LeaveGroup(TQV_Guest* guest) {
    // The group's member list and the guest's FGroup describe the same link and must be cut
    // together. A group left without members stays in the list.
    if (guest->FGroup != nullptr) guest->FGroup->removeGuest(guest);
    guest->FGroup = nullptr;
}

void TGuestGroupList::MoveGuest(TQV_GuestGroup* group, TQV_Guest* guest) {
    // Leaving the former group first keeps a guest from being listed in two groups. If the guest
    // is in this group already, nothing is left, but AddGuest is still called.
    if (guest->FGroup != nullptr && guest->FGroup != group) LeaveGroup(guest);
    group->AddGuest(guest);
    guest->FGroup = group;
}

TQV_GuestGroup* TGuestGroupList::AddGuestToGroup(const QUuid& guid, TQV_Guest* guest) {
    if (guest == nullptr) return nullptr;
    if (guid.isNull()) {
        LeaveGroup(guest);
        return nullptr;
    }
    TQV_GuestGroup* group =
        GetOrCreateGroupByGuid(guid, guest->FGuestData->GetField(QStringLiteral("GROUPID")));
    MoveGuest(group, guest);
    return group;
}

TQV_GuestGroup* TGuestGroupList::AddGuestToGroup(const QString& groupid, TQV_Guest* guest) {
    if (guest == nullptr) return nullptr;
    // Blanks are trimmed for this test only; any other id is looked up exactly as given.
    if (groupid.trimmed().isEmpty()) {
        LeaveGroup(guest);
        return nullptr;
    }
    TQV_GuestGroup* group = GetOrCreateGroupByGroupID(groupid);
    MoveGuest(group, guest);
    return group;
}

qint32 TGuestGroupList::CountWithoutRole() const {
    return qint32(std::count_if(grouplist.begin(), grouplist.end(),
                                [](const TQV_GuestGroup* group) { return group->GroupRole() == nullptr; }));
}

void TGuestGroupList::WarnOfGroupsWithoutRole() const {
    // The groups by the names the planner gave them (their keys when they have none), in the
    // order of the list: the first few and how many more. Groups with neither are counted in
    // one entry ahead of them, which the list never cuts off.
    QStringList without;
    qint32 nameless = 0;
    for (const TQV_GuestGroup* group : grouplist) {
        if (group->GroupRole() != nullptr) continue;
        const QString name = !group->GroupName().trimmed().isEmpty() ? group->GroupName() : group->EGroupID().trimmed();
        if (name.isEmpty())
            ++nameless;
        else
            without.append(name);
    }
    // Counted before the entry for nameless groups is added, since that entry stands for several
    // groups: three named and two nameless ones give a count of 5 but a list of four entries.
    const qint32 count = qint32(without.size()) + nameless;
    if (count == 0) return;
    if (nameless > 0)
        without.prepend(nameless == 1 ? PromptText(QStringLiteral("GROUP_WITHOUT_NAME"))
                                      : PromptText(QStringLiteral("GROUPS_WITHOUT_NAME"), {nameless}));
    ShowWarningFmt(QStringLiteral("GROUPS_WITHOUT_ROLE"),
                   {count, Count(), RuntimeRoleIDCount, ShortNameList(without, kShownGroupsWithoutRole, QStringLiteral(", "))});
}

void TGuestGroupList::ReIndex() {
    // Closes the gap after a removal: when the group at 1 of 0, 1, 2 goes, the last one moves from
    // 2 to 1.
    for (qint32 i = 0; i < grouplist.size(); ++i)
        grouplist[i]->SetIndex(i);
}

void TGuestGroupList::UpdateGroupImages() {
    TRoleConfig* config = CurrentRoleConfig();
    for (qint32 i = 0; i < Count(); ++i) {
        TQV_GuestGroup* group = GetGroup(i);
        const QUuid image = group->FGroupData->GetFieldAsGuid(QStringLiteral("IMAGE"));
        // The index -1 stands for "no image" and is what the second loop goes by, so the indexes
        // have to be set before it.
        group->SetImageIndex(config != nullptr && !image.isNull()
                                 ? config->GetRoleImageIndexByGUID(image)
                                 : -1);
    }
    IQVDataServices* services = GetDataServices();
    TQV_Defaulter* defaulter = services != nullptr ? services->Defaulter() : nullptr;
    for (qint32 i = 0; i < Count(); ++i) {
        TQV_GuestGroup* group = GetGroup(i);
        if (group->GetImageIndex() != -1) continue;
        // The old reference is emptied before the defaulter is asked, so that it sees a group
        // without an image.
        group->FGroupData->SetField(QStringLiteral("IMAGE"), QString());
        if (defaulter != nullptr)
            defaulter->DefaultGroupData(group->FGroupData.get(), QStringLiteral("IMAGES_CHANGE"));
    }
    PlanShell().UpdateGuestTree();
}

void TGuestGroupList::writexml(QIODevice& file) const {
    WriteGroupListBytes(file, "<guest-groups>\n");
    // Written in the GUID table's order, which need not be the order of addition.
    for (qint32 i = 0; i < Count(); ++i)
        GetGroup(i)->WriteXML(file);
    WriteGroupListBytes(file, "</guest-groups>\n");
}

QList<IQV_RESTObject*> TGuestGroupList::GetEntryList() const {
    QList<IQV_RESTObject*> entries;
    for (TQV_GuestGroup* group : grouplist)
        entries.append(group);
    return entries;
}

void TGuestGroupList::CreateObjectFromJSON(const QJsonValue& json, IQV_RESTObject*& obj) {
    // Anything but an object is ignored, and obj keeps the caller's value.
    if (!json.isObject()) return;
    const QJsonObject o = json.toObject();
    const QUuid guid = GetJSONGUID(o, QStringLiteral("Guestgroup_ID"));
    const QString groupid = JSONMemberIgnoringCase(o, QLatin1String("Groupid")).toString();
    // Must run before AddGroup, which stores the new group under this id and would hide the local
    // group that has it.
    TQV_GuestGroup* kept = SettleGroupIDClash(guid, groupid, GetJSONDateMillis(o, QStringLiteral("Ts_create")));
    auto group = TQV_GuestGroup::CreateGroupID(FEvent, guid.isNull() ? QUuid::createUuid() : guid, groupid);
    // The server's data is filled in before AddGroup, which reads the GUID and the group id from
    // the group for its tables.
    group->SetDBDataJson(o);
    group->SetAuditDataJson(o);
    // The list owns the new group; obj is only a pointer to it.
    obj = AddGroup(std::move(group));
    // The other program's group gives way in that program: this one keeps the id here.
    if (kept != nullptr) groupidmap.Put(groupid, kept);
    // Guests read before the group (another user made both) join it now.
    if (FEvent != nullptr && FEvent->GuestList() != nullptr && !guid.isNull())
        for (qint32 i = 0; i < FEvent->GuestList()->Count(); ++i)
            if (TQV_Guest* guest = FEvent->GuestList()->GetGuest(i); guest->GroupKeyAwaited() == guid) guest->SetGroupByGUID(guid);
    NotifyUpdate();
}

TQV_GuestGroup* TGuestGroupList::SettleGroupIDClash(const QUuid& guid, const QString& groupid, qint64 created) {
    if (groupid.isEmpty()) return nullptr;
    // Noted even without a clash, so GroupIDTaken reports the id as taken even when no local group
    // has it any more.
    FServerGroupIDs.insert(groupid);
    TQV_GuestGroup* mine = GetGroupByGroupID(groupid);
    // A free id, or the same group arriving again, is no clash.
    if (mine == nullptr || mine->EGUID() == guid) return nullptr;
    const qint64 mycreated = mine->GetAuditData().Ts_create;
    // The group created later gives way, and a creation time of 0 counts as later than the other.
    // With 5000 here and 4000 arriving, the local group changes; the other way round it keeps the
    // id. At equal times the greater GUID text gives way, which makes both programs reach the same
    // answer whichever group is local.
    const bool minelater = mycreated == 0 || mycreated > created ||
                           (mycreated == created && GUIDToText36(mine->EGUID()) > GUIDToText36(guid));
    // Returned so that the caller can point the id table back to this group after AddGroup has
    // stored the newcomer there.
    if (!minelater) return mine;
    // The table is keyed by the id, so the old entry goes before the id changes and the new one
    // follows after; otherwise the old id would still lead to this group.
    groupidmap.Remove(groupid);
    mine->SetEGroupID(TQV_GuestGroup::NewGroupID(FEvent));
    groupidmap.Put(mine->EGroupID(), mine);
    // Marks the renamed group so that its new id is sent to the server.
    if (IQVRESTClient* client = ServerEventClient()) client->MarkModifiedAfterSync(mine);
    return nullptr;
}

QList<TRESTCommandParts::TRows> TGuestGroupList::PartsOfServerObject(const QJsonObject& entity) const {
    const QUuid group = GetJSONGUID(entity, QStringLiteral("Guestgroup_ID"));
    if (group.isNull()) return {};
    return {TQV_GuestGroup::ServerMemberRows(FEvent != nullptr ? FEvent->EEventID() : QUuid(), group)};
}

QString TGuestGroupList::GetRESTURI() const {
    return QStringLiteral("Guestgroups?$filter=FK_event_ID eq ") +
           GUIDToODataLiteral(FEvent != nullptr ? FEvent->EEventID() : QUuid());
}

void TGuestGroupList::Delete(IQV_RESTObject* obj) {
    // Objects of another type, and null, are ignored.
    auto* group = dynamic_cast<TQV_GuestGroup*>(obj);
    if (group == nullptr) return;
    // The server client frees the object.
    Delete(group).release();
}

void TGuestGroupList::NotifyGroupsChanged() {
    IQVDataServices* services = GetDataServices();
    if (GroupNotificationsSuppressed(services)) return;
    // Renumbered before the listeners are told, so that they see indexes matching the list. While
    // notices are suppressed this step is skipped as well.
    ReIndex();
    services->NotifyListeners(TQVListenerList::GroupList, WM_GROUPLISTCHANGE);
}

void TGuestGroupList::NotifyGroupsCleared() {
    IQVDataServices* services = GetDataServices();
    if (GroupNotificationsSuppressed(services)) return;
    // No renumbering here: Clear calls this just before it empties the list.
    services->NotifyListeners(TQVListenerList::GroupList, WM_GROUPLISTCLEAR);
}

} // namespace qv
