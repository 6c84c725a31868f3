#include "eventdata/guest_group_list.h"

#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "plan/guest.h"
#include "plan/guest_group.h"

#include <algorithm>

namespace qv {

TGuestGroupList::TGuestGroupList(TQV_Event* event) : FEvent(event) {}

TGuestGroupList::~TGuestGroupList() {
    Clear();
}

void TGuestGroupList::AddGroup(std::unique_ptr<TQV_GuestGroup> group) {
    TQV_GuestGroup* g = group.get();
    groupguidmap.Add(g->EGUID(), g);
    groupidmap.Add(g->EGroupID(), g);
    g->SetIndex(Count());
    grouplist.append(g);
    FOwned.push_back(std::move(group));
    NotifyGroupsChanged();
    if (FEvent != nullptr) FEvent->SetEModified(true);
}

void TGuestGroupList::RemoveGroup(TQV_GuestGroup* group) {
    auto it = std::find_if(FOwned.begin(), FOwned.end(),
                           [group](const auto& g) { return g.get() == group; });
    if (it == FOwned.end()) return;
    std::unique_ptr<TQV_GuestGroup> owned = std::move(*it);
    FOwned.erase(it);
    grouplist.removeAll(group);
    for (qint32 i = 0; i < grouplist.size(); ++i)
        grouplist[i]->SetIndex(i);
    if (groupguidmap.Get(group->EGUID(), nullptr) == group) groupguidmap.Remove(group->EGUID());
    if (groupidmap.Get(group->EGroupID(), nullptr) == group) groupidmap.Remove(group->EGroupID());
    NotifyGroupsChanged();
    owned.reset();
    NotifyGroupsChanged();
    if (FEvent != nullptr) FEvent->SetEModified(true);
}

void TGuestGroupList::Clear() {
    groupguidmap.Clear();
    groupidmap.Clear();
    grouplist.clear();
    while (!FOwned.empty()) {
        std::unique_ptr<TQV_GuestGroup> group = std::move(FOwned.back());
        FOwned.pop_back();
        group.reset();
    }
}

TQV_GuestGroup* TGuestGroupList::GetGroupByGuid(const QUuid& guid) const {
    return groupguidmap.Get(guid, nullptr);
}

TQV_GuestGroup* TGuestGroupList::GetGroupByGroupID(const QString& groupid) const {
    return groupidmap.Get(groupid, nullptr);
}

TQV_GuestGroup* TGuestGroupList::GetOrCreateGroupByGuid(const QUuid& guid, const QString& groupid) {
    if (TQV_GuestGroup* group = GetGroupByGuid(guid)) return group;
    auto group = TQV_GuestGroup::CreateGroupID(FEvent, guid, groupid);
    TQV_GuestGroup* result = group.get();
    AddGroup(std::move(group));
    return result;
}

TQV_GuestGroup* TGuestGroupList::AddGuestToGroup(const QUuid& guid, TQV_Guest* guest) {
    if (guest == nullptr) return nullptr;
    if (guid.isNull()) {
        if (guest->FGroup != nullptr) guest->FGroup->removeGuest(guest);
        guest->FGroup = nullptr;
        return nullptr;
    }
    TQV_GuestGroup* group =
        GetOrCreateGroupByGuid(guid, guest->FGuestData->GetField(QStringLiteral("GROUPID")));
    if (guest->FGroup != nullptr && guest->FGroup != group) {
        guest->FGroup->removeGuest(guest);
        guest->FGroup = nullptr;
    }
    group->AddGuest(guest);
    guest->FGroup = group;
    return group;
}

void TGuestGroupList::NotifyGroupsChanged() {
    IQVDataServices* services = GetDataServices();
    if (services == nullptr) return;
    if (services->IsLoading() || services->IsSyncing() || services->IsImporting()) return;
    services->NotifyListeners(TQVListenerList::GroupList, WM_GROUPLISTCHANGE);
}

} // namespace qv
