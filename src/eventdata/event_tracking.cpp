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
#include "plan/seat.h"
#include "reports/report_list.h"
#include "server/modif_tracking.h"
#include "server/rest_module.h"

namespace qv {

TModifTracking* TQV_Event::ModifTracking() {
    if (!FModifTracking || FModifTracking->EventID() != GetEGUID())
        FModifTracking = std::make_unique<TModifTracking>(GetEGUID());
    return FModifTracking.get();
}

namespace {

// The event's list kept in step with the server for a tracked entity type; null for the event
// record itself and for the types without a list kept here (room objects).
IQV_RESTObjectList* TrackedList(const QString& entity, TRoleConfig* roles, TGuestGroupList* groups,
                                IQV_RESTObjectList* guests, IQV_RESTObjectList* seating,
                                IQV_RESTObjectList* tickets, IQV_RESTObjectList* relations,
                                IQV_RESTObjectList* rooms, IQV_RESTObjectList* reports) {
    if (entity == QLatin1String("Image")) return roles ? roles->RoleImageList() : nullptr;
    if (entity == QLatin1String("Guestgroup")) return groups;
    if (entity == QLatin1String("Role")) return roles ? roles->RoleList() : nullptr;
    if (entity == QLatin1String("Guest")) return guests;
    if (entity == QLatin1String("Seating")) return seating;
    if (entity == QLatin1String("Ticket")) return tickets;
    if (entity == QLatin1String("Guestrelation")) return relations;
    if (entity == QLatin1String("EventRoomlayout")) return rooms;
    if (entity == QLatin1String("Report")) return reports;
    return nullptr;
}

} // namespace

QStringList TQV_Event::ModifiedListResources() {
    QStringList resources;
    TModifTracking* tracking = ModifTracking();
    if (!FGuestListREST) FGuestListREST = std::make_unique<TGuestListREST>(this);
    for (const QString& entity : TModifTracking::TrackedEntities()) {
        if (!tracking->IsModified(entity)) continue;
        if (entity == QLatin1String("Event")) {
            resources << GetRESTURI();
            continue;
        }
        if (IQV_RESTObjectList* list = TrackedList(entity, RoleConfig(), FGuestGroupList.get(), FGuestListREST.get(),
                                                   FSeating.get(), FTicketing.get(), FGuestRelationList.get(),
                                                   FRoomList.get(), FReportList.get()))
            resources << list->GetRESTURI();
    }
    return resources;
}

QStringList TQV_Event::RESTResources() {
    QStringList resources{GetRESTURI()};
    // The role configuration is the program's: it may still name the event this one replaces.
    const TRoleConfig* roles = RoleConfig();
    for (IQV_RESTObjectList* list : RESTLists()) {
        if (roles && list == roles->RoleList())
            resources << TQV_RoleList::RESTURIOfEvent(GetEGUID());
        else if (roles && list == roles->RoleImageList())
            resources << TQV_RoleImageList::RESTURIOfEvent(GetEGUID());
        else
            resources << list->GetRESTURI();
    }
    return resources;
}

QList<IQV_RESTObject*> TQV_Event::DeletedOnServerMeanwhile(const QList<IQV_RESTObject*>& objects) {
    QList<IQV_RESTObject*> gone;
    IQVDataServices* services = GetDataServices();
    IQVRESTClient* client = services != nullptr ? services->RESTClient() : nullptr;
    if (objects.isEmpty() || client == nullptr || !client->IsOnline() || !services->ServerEventOpen() ||
        services->CurrentEvent() != this)
        return gone;
    TModifTracking* tracking = ModifTracking();
    const QJsonValue trackers = client->PerformRESTRequestJSon(tracking->TrackersResource());
    const QSet<QString> changed = tracking->KindsChangedSince(trackers);
    // The drop writes next: what another user changed meanwhile must not hide behind it.
    if (const TQVRESTModule* module = TQVRESTModule::Instance()) tracking->KeepOtherSessionsChanges(trackers, module->SessionID());
    for (IQV_RESTObject* obj : objects)
        if (obj != nullptr && obj->GetAuditData().Ts_create != 0 && changed.contains(obj->GetRESTEntity()) &&
            !gone.contains(obj) && client->ObjectStatus(obj) == 404)
            gone.append(obj);
    return gone;
}

QStringList TQV_Event::SyncModifiedLists() {
    QStringList synced;
    IQVDataServices* services = GetDataServices();
    IQVRESTClient* client = services != nullptr ? services->RESTClient() : nullptr;
    if (client == nullptr || !client->IsOnline()) return synced;
    TModifTracking* tracking = ModifTracking();
    TRoleConfig* roles = RoleConfig();
    if (!FGuestListREST) FGuestListREST = std::make_unique<TGuestListREST>(this);
    // Seats keep the roles another user's rooms give them: a role made with them may come with
    // a later poll.
    const TQV_Seat::TDeferredRoleCheckScope serverseats;
    for (const QString& entity : TModifTracking::TrackedEntities()) {
        if (!tracking->IsModified(entity)) continue;
        if (entity == QLatin1String("Event")) {
            // The event first: when another user deleted it, none of its lists is taken from
            // the server (a server that deletes them with it would empty them here).
            if (client->ReadRESTObjectAnswered(this) == 404) {
                FGoneFromServer = true;
                return synced;
            }
            synced << entity;
            continue;
        }
        IQV_RESTObjectList* list = TrackedList(entity, roles, FGuestGroupList.get(), FGuestListREST.get(),
                                               FSeating.get(), FTicketing.get(), FGuestRelationList.get(),
                                               FRoomList.get(), FReportList.get());
        if (!list) continue;
        client->SyncList(list, IQVRESTClient::smTwoWay);
        synced << entity;
    }
    return synced;
}

} // namespace qv
