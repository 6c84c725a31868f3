#include "plan/guest_group.h"

#include "eventdata/data_services.h"
#include "eventdata/defaulter.h"
#include "eventdata/event.h"
#include "eventdata/guid_field_text.h"
#include "eventdata/role.h"
#include "foundation/errors.h"

namespace qv {

TQV_GuestGroup::TQV_GuestGroup(TQV_Event* event)
    : TQV_GuestBase(event), FGroupData(std::make_unique<TGenericDataSet>()) {}

std::unique_ptr<TQV_GuestGroup> TQV_GuestGroup::CreateGroupID(TQV_Event* event, const QUuid& guid,
                                                              const QString& groupid) {
    std::unique_ptr<TQV_GuestGroup> group(new TQV_GuestGroup(event));
    group->FGUID = guid;
    TGenericDataSet* data = group->FGroupData.get();
    data->SetEGUID(guid);
    data->SetField(QStringLiteral("guestgroup_ID"), GUIDToFieldText(guid));
    if (event != nullptr)
        data->SetField(QStringLiteral("FK_event_ID"), GUIDToFieldText(event->EEventID()));
    data->SetField(QStringLiteral("GROUPID"), groupid);
    data->SetField(QStringLiteral("GROUPNAME"), groupid);
    group->FName = groupid;
    group->AttachChangeHandler();
    if (IQVDataServices* services = GetDataServices())
        if (TQV_Defaulter* defaulter = services->Defaulter())
            defaulter->DefaultGroupData(data, QStringLiteral("NEW_GROUP"));
    if (TRoleConfig* config = CurrentRoleConfig())
        group->FGroupRole = config->AddGroupRole(group.get());
    return group;
}

TQV_GuestGroup::~TQV_GuestGroup() {
    Clear();
    IQVDataServices* services = GetDataServices();
    const bool loading = services != nullptr && services->IsLoading();
    if (!loading && FGroupRole != nullptr)
        if (TRoleConfig* config = CurrentRoleConfig()) config->RemoveGroupRole(this);
}

void TQV_GuestGroup::SetEGUID(const QUuid& guid) {
    FGUID = guid;
    FGroupData->SetEGUID(guid);
    FGroupData->SetFieldInternal(QStringLiteral("guestgroup_ID"), GUIDToFieldText(guid));
}

void TQV_GuestGroup::AttachChangeHandler() {
    FGroupData->SetOnDataChange([this](const QString& field, const QString&, QString& newvalue) {
        if (field.compare(QLatin1String("IMAGE"), Qt::CaseInsensitive) == 0) {
            FImageId = FieldTextToGUID(newvalue);
        } else if (field.compare(QLatin1String("GROUPNAME"), Qt::CaseInsensitive) == 0) {
            FName = newvalue;
            FASCIIName.clear();
        } else if (field.compare(QLatin1String("GROUPINFO"), Qt::CaseInsensitive) == 0) {
            if (FGroupRole != nullptr) FGroupRole->SetRoleInfo(newvalue);
        }
    });
}

void TQV_GuestGroup::SetGroupName(const QString& value) {
    FGroupData->SetFieldInternal(QStringLiteral("GROUPNAME"), value);
    FName = FGroupData->GetField(QStringLiteral("GROUPNAME"));
    FASCIIName.clear();
}

qint32 TQV_GuestGroup::AddGuest(TQV_GuestBase* guest) {
    FGroupStateDirty = true;
    if (guest == nullptr || FGuests.contains(guest)) return -1;
    FGuests.append(guest);
    if (auto* g = dynamic_cast<TQV_Guest*>(guest)) g->SetGroup(this);
    return qint32(FGuests.size()) - 1;
}

void TQV_GuestGroup::removeGuest(TQV_GuestBase* guest) {
    if (FGuests.removeOne(guest)) FGroupStateDirty = true;
}

void TQV_GuestGroup::Clear() {
    while (!FGuests.isEmpty()) {
        TQV_GuestBase* member = FGuests.last();
        if (auto* g = dynamic_cast<TQV_Guest*>(member)) g->SetGroupByGUID(QUuid());
        // A member that did not leave through its group reference is taken out here.
        FGuests.removeOne(member);
    }
    FGroupStateDirty = true;
}

TQV_Guest* TQV_GuestGroup::GetGuest(qint32 i) const {
    if (i < 0 || i >= FGuests.size())
        throw ERangeError(QStringLiteral("Group member index out of range (%1)").arg(i));
    return dynamic_cast<TQV_Guest*>(FGuests[i]);
}

qint32 TQV_GuestGroup::GetStateIndex() {
    if (!FGroupStateDirty) return FStateIndex;
    qint32 n = 0, s = 0, v = 0, c = 0, x = 0;
    for (TQV_GuestBase* member : FGuests) {
        auto* g = dynamic_cast<TQV_Guest*>(member);
        if (g == nullptr) continue;
        ++n;
        if (g->GetSeat() != nullptr) ++s;
        if (g->Invited()) ++v;
        if (g->GetGuestState() == csConfirmed) ++c;
        if (g->GetGuestState() == csCancelled) ++x;
    }
    qint32 index = 0;
    if (n > 0) {
        index += s == 0 ? 0 : (s == n ? 2 : 1);
        index += v == 0 ? 0 : (v == n ? 8 : 4);
        if (c > 0) {
            if (c == n)
                index += 32;
            else if (x > 0)
                index += c + x == n ? 32 + 128 : 16 + 64;
            else
                index += 16;
        } else {
            index += x == 0 ? 0 : (x == n ? 128 : 64);
        }
    }
    FStateIndex = index;
    FGroupStateDirty = false;
    return FStateIndex;
}

TGroupGuestState TQV_GuestGroup::GuestState() const {
    bool first = true;
    TGroupGuestState state = csMixed;
    for (TQV_GuestBase* member : FGuests) {
        auto* g = dynamic_cast<TQV_Guest*>(member);
        if (g == nullptr) continue;
        if (first) {
            state = g->GetGuestState();
            first = false;
        } else if (g->GetGuestState() != state) {
            return csMixed;
        }
    }
    return first ? csMixed : state;
}

} // namespace qv
