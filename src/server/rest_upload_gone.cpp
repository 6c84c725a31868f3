// What an upload (the local side wins) makes of an object the server no longer has: created
// again when this client made or changed it, else taken as another user's deletion.

#include "server/rest_module.h"

#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "foundation/localization.h"
#include "foundation/logger.h"

namespace qv {

QString TQVRESTModule::UploadGoneText(const IQV_RESTObject* obj, bool back) {
    // A seating and a ticket are named by their guest, a relation by its two guests.
    const QString entity = obj->GetRESTEntity();
    QString name = obj->GetRESTDisplayName();
    if (name.isEmpty() || name == obj->GetRESTURI()) name = entity;
    const QString done = back ? QStringLiteral("the upload brought it back with your changes")
                              : QStringLiteral("the upload did not bring it back");
    QString key = back ? QStringLiteral("SERVER_UPLOAD_BACK") : QStringLiteral("SERVER_UPLOAD_GONE");
    QString fallback = QStringLiteral("%s was deleted by another user meanwhile; ") + done;
    if (entity == QLatin1String("Seating")) {
        key += QStringLiteral("_SEATING");
        fallback = QStringLiteral("The seating of %s was deleted by another user meanwhile; ") + done;
    } else if (entity == QLatin1String("Ticket")) {
        key += QStringLiteral("_TICKET");
        fallback = QStringLiteral("The ticket of %s was deleted by another user meanwhile; ") + done;
    } else if (entity == QLatin1String("Guestrelation")) {
        key += QStringLiteral("_RELATION");
        fallback = QStringLiteral("The relation %s was deleted by another user meanwhile; ") + done;
    }
    return FormatText(LocalizeTextLF(QStringLiteral("LOG_MESSAGES"), key, fallback), {name});
}

void TQVRESTModule::WatchUploadChanges() {
    FUploadUnwritten.clear();
    FUploadNotWritten.clear();
    IQVDataServices* services = GetDataServices();
    const TQV_Event* event = services != nullptr ? services->CurrentEvent() : nullptr;
    if (event == nullptr) return;
    // A change of the copy that goes here before the upload wrote it (a seating whose seat went
    // with another user's plan of its room) is one the upload could not write: it is said. The
    // upload does not bring back what it stood on: another user's deletion of a table stays, as
    // every change of a row this user did not change does (only an object this user changed
    // is written against another user's deletion, see UploadGoneText).
    for (IQV_RESTObjectList* list : event->RESTLists()) {
        if (!OffersEntity(list->GetRESTEntity())) continue;
        for (IQV_RESTObject* obj : list->GetEntryList()) {
            // Made here, or changed since the copy this client agreed on with the server.
            const bool changed = obj->GetAuditData().Ts_create == 0 || HoldsUnsavedChanges(obj) ||
                                 (obj->FRESTHasBase && !SameEntityJSON(obj, LocalEntityJSON(obj), obj->FRESTBaseLocal));
            if (obj->MirrorsLocalData() || !changed) continue;
            QString name = obj->GetRESTDisplayName();
            if (name.isEmpty() || name == obj->GetRESTURI()) name = EntityInWords(obj->GetRESTEntity());
            const bool seating = obj->GetRESTEntity() == QLatin1String("Seating");
            FUploadUnwritten.insert(
                obj, FormatText(LocalizeTextLF(QStringLiteral("LOG_MESSAGES"),
                                               seating ? QStringLiteral("SERVER_UPLOAD_NOT_WRITTEN_SEATING") : QStringLiteral("SERVER_UPLOAD_NOT_WRITTEN"),
                                               seating ? QStringLiteral("The seating of %s was not written: another user deleted its seat meanwhile")
                                                       : QStringLiteral("%s was not written: another user deleted what it belongs to meanwhile")),
                                {name}));
            // It tells the module when it goes.
            obj->FRESTQueued = true;
        }
    }
}

bool TQVRESTModule::DeletedByOtherSinceHeld(IQV_RESTObject* obj) const {
    if (FUploadingAll || obj->MirrorsLocalData() || !obj->FRESTHasBase || obj->GetAuditData().Ts_create == 0) return false;
    // A copy kept as a local file marks no change (its objects may carry marks from before):
    // what differs from the agreed copy is what changed there.
    const bool marked = UploadingLocalCopy() ? HoldsUnsavedChanges(obj) : ChangedHere(obj);
    return !marked && SameEntityJSON(obj, LocalEntityJSON(obj), obj->FRESTBaseLocal);
}

void TQVRESTModule::DropDeletedByOthers(IQV_RESTObjectList* list, const QList<IQV_RESTObject*>& gone) {
    if (gone.isEmpty()) return;
    // Taken in as a synchronisation takes another user's deletion: what goes with the object
    // here (a guest's seat and ticket) is not written to the server on its own, and what it
    // takes off other objects is none of this user's changes.
    const bool loading = FHost && FHost->IsLoading();
    const bool syncing = FHost && FHost->IsSyncing();
    if (FHost) FHost->SetBusyFlags(loading, true);
    BeginFollowing(list);
    QStringList said;
    for (IQV_RESTObject* obj : gone) {
        // Gone with another object of the list already.
        if (!list->GetEntryList().contains(obj)) continue;
        const QString key = RESTURIKey(obj->GetRESTURI());
        said << UploadGoneText(obj, false);
        list->Delete(obj);
        obj->BeforeDestroy();
        delete obj;
        FHeld.remove(key);
    }
    EndFollowing();
    if (FHost) FHost->SetBusyFlags(loading, syncing);
    list->NotifyUpdate();
    for (const QString& text : std::as_const(said)) {
        Log(text);
        if (FHost) FHost->ShowStatusLine(text);
    }
}

void TQVRESTModule::BeginFollowing(const IQV_RESTObjectList* list) {
    FFollowBefore.clear();
    IQVDataServices* services = GetDataServices();
    const TQV_Event* event = services != nullptr ? services->CurrentEvent() : nullptr;
    if (event == nullptr) return;
    for (IQV_RESTObjectList* other : event->RESTLists()) {
        if (other == list || !OffersEntity(other->GetRESTEntity())) continue;
        // Without an agreed copy every difference from the server counts: nothing to move.
        for (IQV_RESTObject* obj : other->GetEntryList()) {
            if (!obj->FRESTHasBase || obj->MirrorsLocalData()) continue;
            FFollowBefore.insert(obj, LocalEntityJSON(obj));
            // It tells the module when it goes (a guest's seating goes with him).
            obj->FRESTQueued = true;
        }
    }
}

void TQVRESTModule::EndFollowing() {
    const QHash<IQV_RESTObject*, QJsonObject> before = std::exchange(FFollowBefore, {});
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        IQV_RESTObject* obj = it.key();
        const QJsonObject now = LocalEntityJSON(obj);
        QStringList moved;
        const auto follow = [&](const QString& member) {
            if (moved.contains(member) || SameRESTValue(obj, member, now.value(member), it.value().value(member))) return;
            moved << member;
            if (now.contains(member))
                obj->FRESTBaseLocal.insert(member, now.value(member));
            else
                obj->FRESTBaseLocal.remove(member);
        };
        for (auto m = now.begin(); m != now.end(); ++m) follow(m.key());
        for (auto m = it.value().begin(); m != it.value().end(); ++m) follow(m.key());
        if (!moved.isEmpty())
            Log(QStringLiteral("%1: %2 changed here to follow another user's deletion; no change of this user's")
                    .arg(obj->GetRESTURI(), moved.join(QStringLiteral(", "))));
    }
}

} // namespace qv
