#pragma once

// The event's guest list as a server-backed list (entity "Guest").

#include "server/rest_object.h"

namespace qv {

class TQV_Event;

class TGuestListREST : public IQV_RESTObjectList {
public:
    explicit TGuestListREST(TQV_Event* event) : FEvent(event) {}

    QList<IQV_RESTObject*> GetEntryList() const override;
    QString GetObjectClassName() const override { return QStringLiteral("TGuestList"); }
    // A guest from a server entity ("Person_ID" its GUID), added to the event's list.
    void CreateObjectFromJSON(const QJsonValue& json, IQV_RESTObject*& obj) override;
    QString GetRESTEntity() const override { return QStringLiteral("Guest"); }
    QString GetRESTURI() const override;
    // Takes the guest out of the list; the caller frees it.
    void Delete(IQV_RESTObject* obj) override;
    void SetModified(bool bValue) override { FModified = bValue; }
    bool IsModified() const override { return FModified; }
    void NotifyUpdate() override;
    // His seatings, tickets and relations on the server.
    QList<TRESTCommandParts::TRows> PartsOfServerObject(const QJsonObject& entity) const override;
    // A guest without a group here stays in the group an upload left on the server.
    QStringList MembersKeptOnServer(IQV_RESTObject* obj, const QJsonObject& server,
                                    const TRESTLeftObjects& left) const override;

private:
    TQV_Event* FEvent;
    bool FModified = false;
};

} // namespace qv
