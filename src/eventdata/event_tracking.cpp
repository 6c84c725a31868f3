// The open server event's answer to other users' changes: the lists the tracker flagged are
// synchronised again.

#include "eventdata/event.h"

#include "eventdata/data_services.h"
#include "eventdata/guest_group_list.h"
#include "eventdata/guest_list_rest.h"
#include "eventdata/guest_relation.h"
#include "eventdata/role.h"
#include "eventdata/role_image.h"
#include "eventdata/room_list.h"
#include "eventdata/room_seating.h"
#include "eventdata/ticketing.h"
#include "server/modif_tracking.h"

namespace qv {

TModifTracking* TQV_Event::ModifTracking() {
    if (!FModifTracking || FModifTracking->EventID() != GetEGUID())
        FModifTracking = std::make_unique<TModifTracking>(GetEGUID());
    return FModifTracking.get();
}

QStringList TQV_Event::SyncModifiedLists() {
    QStringList synced;
    IQVDataServices* services = GetDataServices();
    IQVRESTClient* client = services != nullptr ? services->RESTClient() : nullptr;
    if (client == nullptr || !client->IsOnline()) return synced;
    TModifTracking* tracking = ModifTracking();
    TRoleConfig* roles = RoleConfig();
    if (!FGuestListREST) FGuestListREST = std::make_unique<TGuestListREST>(this);
    for (const QString& entity : TModifTracking::TrackedEntities()) {
        if (!tracking->IsModified(entity)) continue;
        IQV_RESTObjectList* list = nullptr;
        if (entity == QLatin1String("Event")) {
            client->ReadRESTObject(this);
            synced << entity;
            continue;
        }
        if (entity == QLatin1String("Image")) list = roles ? roles->RoleImageList() : nullptr;
        else if (entity == QLatin1String("Guestgroup")) list = FGuestGroupList.get();
        else if (entity == QLatin1String("Role")) list = roles ? roles->RoleList() : nullptr;
        else if (entity == QLatin1String("Guest")) list = FGuestListREST.get();
        else if (entity == QLatin1String("Seating")) list = FSeating.get();
        else if (entity == QLatin1String("Ticket")) list = FTicketing.get();
        else if (entity == QLatin1String("Guestrelation")) list = FGuestRelationList.get();
        else if (entity == QLatin1String("EventRoomlayout")) list = FRoomList.get();
        // Room objects and reports are looked at but have no list kept in step here.
        if (!list) continue;
        client->SyncList(list, IQVRESTClient::smTwoWay);
        synced << entity;
    }
    return synced;
}

} // namespace qv
