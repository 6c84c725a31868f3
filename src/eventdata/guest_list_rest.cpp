/*
 * Presents the event's guest list to the server layer as a list of REST objects. It holds no
 * guests itself: reading, adding and removing all go to the TGuestList of FEvent, which owns them,
 * so the event must outlive this object. Guests from the server come in through
 * CreateObjectFromJSON, and Delete hands ownership back to the caller.
 */
#include "eventdata/guest_list_rest.h"

#include "eventdata/event.h"
#include "eventdata/guest_list.h"
#include "plan/guest.h"
#include "server/guid_text.h"

namespace qv {

QList<IQV_RESTObject*> TGuestListREST::GetEntryList() const {
    QList<IQV_RESTObject*> entries;
    TGuestList* guests = FEvent->GuestList();
    entries.reserve(guests->Count());
    for (qint32 i = 0; i < guests->Count(); ++i)
        entries.append(static_cast<IQV_RESTObject*>(guests->GetGuest(i)));
    return entries;
}

void TGuestListREST::CreateObjectFromJSON(const QJsonValue& json, IQV_RESTObject*& obj) {
    if (!json.isObject()) return;
    const QJsonObject o = json.toObject();
    QUuid guid = GetJSONGUID(o, QStringLiteral("Person_ID"));
    if (guid.isNull()) guid = GetJSONGUID(o, QStringLiteral("FK_person_ID"));
    // Without a GUID under either name no guest is made, and obj stays as the caller passed it.
    if (guid.isNull()) return;
    std::unique_ptr<TQV_Guest> guest = TQV_Guest::CreateFromDB(FEvent, guid);
    TQV_Guest* g = guest.get();
    // Record and audit data go in before AddGuest, so that whoever is told of the new guest finds
    // it filled.
    g->SetDBDataJson(o);
    g->SetAuditDataJson(o);
    FEvent->GuestList()->AddGuest(std::move(guest));
    obj = static_cast<IQV_RESTObject*>(g);
}

QList<TRESTCommandParts::TRows> TGuestListREST::PartsOfServerObject(const QJsonObject& entity) const {
    return TQV_Guest::ServerRowsOf(FEvent, GetJSONGUID(entity, QStringLiteral("Person_ID")));
}

QString TGuestListREST::GetRESTURI() const {
    return QStringLiteral("Guests?$filter=FK_event_ID eq ") + GUIDToODataLiteral(FEvent->EEventID());
}

void TGuestListREST::Delete(IQV_RESTObject* obj) {
    auto* guest = dynamic_cast<TQV_Guest*>(obj);
    if (!guest) return;
    // The caller frees the guest.
    (void)FEvent->GuestList()->RemoveGuest(guest).release();
}

QStringList TGuestListREST::MembersKeptOnServer(IQV_RESTObject* obj, const QJsonObject& server,
                                                const TRESTLeftObjects& left) const {
    const auto* guest = dynamic_cast<const TQV_Guest*>(obj);
    // A guest this planner put into another group goes there.
    if (guest == nullptr || guest->Group() != nullptr) return {};
    // The server's group stays only when it is itself among the objects left there; otherwise the
    // empty list lets the missing group count as a change.
    if (!LeftObjectGUIDs(left, QStringLiteral("Guestgroup"), QStringLiteral("Guestgroup_ID"))
             .contains(GetJSONGUID(server, QStringLiteral("FK_guestgroup_ID"))))
        return {};
    return {QStringLiteral("FK_guestgroup_ID"), QStringLiteral("GROUPID")};
}

void TGuestListREST::NotifyUpdate() {
    FEvent->GuestList()->NotifyGuestsChanged();
}

} // namespace qv
