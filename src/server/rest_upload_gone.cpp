// What an upload (the local side wins) makes of an object the server no longer has: created
// again when this client made or changed it, else taken as another user's deletion.

#include "server/rest_module.h"

#include "foundation/localization.h"
#include "foundation/logger.h"

namespace qv {

namespace {

// The words that say the upload left the object deleted; a seating and a ticket are named by
// their guest, a relation by its two guests.
QString GoneText(const IQV_RESTObject* obj) {
    const QString entity = obj->GetRESTEntity();
    QString name = obj->GetRESTDisplayName();
    if (name.isEmpty() || name == obj->GetRESTURI()) name = entity;
    QString key = QStringLiteral("SERVER_UPLOAD_GONE");
    QString fallback = QStringLiteral("%s was deleted by another user meanwhile; the upload did not bring it back");
    if (entity == QLatin1String("Seating")) {
        key = QStringLiteral("SERVER_UPLOAD_GONE_SEATING");
        fallback = QStringLiteral("The seating of %s was deleted by another user meanwhile; the upload did not bring it back");
    } else if (entity == QLatin1String("Ticket")) {
        key = QStringLiteral("SERVER_UPLOAD_GONE_TICKET");
        fallback = QStringLiteral("The ticket of %s was deleted by another user meanwhile; the upload did not bring it back");
    } else if (entity == QLatin1String("Guestrelation")) {
        key = QStringLiteral("SERVER_UPLOAD_GONE_RELATION");
        fallback = QStringLiteral("The relation %s was deleted by another user meanwhile; the upload did not bring it back");
    }
    return FormatText(LocalizeTextLF(QStringLiteral("LOG_MESSAGES"), key, fallback), {name});
}

} // namespace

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
    // here (a guest's seat and ticket) is not written to the server on its own.
    const bool loading = FHost && FHost->IsLoading();
    const bool syncing = FHost && FHost->IsSyncing();
    if (FHost) FHost->SetBusyFlags(loading, true);
    QStringList said;
    for (IQV_RESTObject* obj : gone) {
        // Gone with another object of the list already.
        if (!list->GetEntryList().contains(obj)) continue;
        const QString key = RESTURIKey(obj->GetRESTURI());
        said << GoneText(obj);
        list->Delete(obj);
        obj->BeforeDestroy();
        delete obj;
        FHeld.remove(key);
    }
    if (FHost) FHost->SetBusyFlags(loading, syncing);
    list->NotifyUpdate();
    for (const QString& text : std::as_const(said)) {
        Log(text);
        if (FHost) FHost->ShowStatusLine(text);
    }
}

} // namespace qv
