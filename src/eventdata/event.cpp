#include "eventdata/event.h"

#include "eventdata/data_services.h"
#include "eventdata/guest_group_list.h"
#include "eventdata/guest_list.h"
#include "eventdata/guest_relation.h"
#include "eventdata/guid_field_text.h"
#include "eventdata/role.h"
#include "eventdata/room_seating.h"
#include "eventdata/ticketing.h"
#include "plan/guest.h"
#include "plan/guest_group.h"

#include <QElapsedTimer>

namespace qv {

quint32 CurrentTickCount() {
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return quint32(clock.elapsed());
}

TQV_Event::TQV_Event() {
    SetEGUID(QUuid::createUuid());
    SetFieldInternal(QStringLiteral("event_ID"), GUIDToFieldText(GetEGUID()));
    FLocationID = QUuid::createUuid();
    SetFieldInternal(QStringLiteral("location_ID"), GUIDToFieldText(FLocationID));
    SetFieldInternal(QStringLiteral("FK_location_ID"), GUIDToFieldText(FLocationID));
    CreateLists();
}

TQV_Event::TQV_Event(const QUuid& guid) {
    SetEGUID(guid);
    CreateLists();
    SetFieldInternal(QStringLiteral("event_ID"), GUIDToFieldText(guid));
}

TQV_Event::~TQV_Event() {
    ClearLists();
    // Guests leave their groups while they are freed, so the guests go first.
    FGuestList.reset();
    FGuestGroupList.reset();
    FGuestRelationList.reset();
    FSeating.reset();
    FTicketing.reset();
}

void TQV_Event::CreateLists() {
    FGuestGroupList = std::make_unique<TGuestGroupList>(this);
    FGuestList = std::make_unique<TGuestList>(this);
    FGuestRelationList = std::make_unique<TGuestRelationList>(this);
    FSeating = std::make_unique<TRoomSeating>(this);
    FTicketing = std::make_unique<TTicketing>(this);
}

void TQV_Event::ClearLists() {
    if (FTicketing) FTicketing->Clear();
    if (FSeating) FSeating->Clear();
    if (FGuestList) FGuestList->Clear();
    if (FGuestGroupList) FGuestGroupList->Clear();
    if (FGuestRelationList) FGuestRelationList->Clear();
}

void TQV_Event::Clear() {
    TGenericDataSet::Clear();
    ClearLists();
}

TQV_Guest* TQV_Event::GetGuest(const QUuid& guestkey) const {
    return FGuestList ? FGuestList->GuestFromGUID(guestkey) : nullptr;
}

TQV_GuestGroup* TQV_Event::GetGroup(const QUuid& groupkey) const {
    return FGuestGroupList ? FGuestGroupList->GetGroupByGuid(groupkey) : nullptr;
}

void TQV_Event::SetModified(bool bValue) {
    FModified = bValue;
    FAutoSaveModified = bValue;
    SetLastModified();
}

void TQV_Event::SetLastModified() {
    FLastModified = CurrentTickCount();
    ++FChangeCount;
}

void TQV_Event::SetEModified(bool value) {
    IQVDataServices* services = GetDataServices();
    if (services != nullptr && services->IsLoading()) return;
    if (value == FModified) {
        FAutoSaveModified = value;
        SetLastModified();
        return;
    }
    SetModified(value);
}

TRoleConfig* TQV_Event::RoleConfig() const {
    return CurrentRoleConfig();
}

} // namespace qv
