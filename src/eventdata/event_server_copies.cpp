// The copies of the server's objects that a local copy of a server event keeps: what this client
// and the server last agreed on about each object, so that the upload of the copy, even from
// another session, tells the fields this user changed from those another user changed since.

#include "eventdata/event.h"

#include "eventdata/guest_group_list.h"
#include "eventdata/guest_list.h"
#include "eventdata/guest_relation.h"
#include "eventdata/role.h"
#include "eventdata/role_image.h"
#include "eventdata/room_list.h"
#include "eventdata/room_seating.h"
#include "eventdata/ticketing.h"
#include "foundation/errors.h"
#include "plan/guest.h"
#include "reports/report_list.h"
#include "server/rest_module.h"

#include <QIODevice>
#include <QJsonDocument>

namespace qv {

namespace {

// The event record and every object of its server-backed lists.
template <class Record, class Visit> void VisitServerObjects(const TQV_Event& event, Record* record, Visit visit) {
    visit(record);
    const auto entries = [&visit](const IQV_RESTObjectList* list) {
        if (list == nullptr) return;
        for (IQV_RESTObject* obj : list->GetEntryList()) visit(obj);
    };
    if (const TRoleConfig* roles = event.RoleConfig()) {
        entries(roles->RoleImageList());
        entries(roles->RoleList());
    }
    entries(event.GroupList());
    if (const TGuestList* guests = event.GuestList())
        for (qint32 i = 0; i < guests->Count(); ++i) visit(guests->GetGuest(i));
    entries(event.GuestRelationList());
    entries(event.RoomList());
    entries(event.RoomSeating());
    entries(event.Ticketing());
    entries(event.ReportList());
}

void WriteCopyBytes(QIODevice& file, const QByteArray& bytes) {
    if (file.write(bytes) != bytes.size())
        throw EInOutError(QStringLiteral("Cannot write the server copies: %1").arg(file.errorString()));
}

} // namespace

void TQV_Event::WriteServerCopiesXML(QIODevice& file) const {
    bool opened = false;
    VisitServerObjects(*this, static_cast<const IQV_RESTObject*>(this), [&](const IQV_RESTObject* obj) {
        const QJsonObject kept = TQVRESTModule::KeptBase(obj);
        if (kept.isEmpty()) return;
        if (!opened) WriteCopyBytes(file, "<server-copies>\n");
        opened = true;
        WriteCopyBytes(file, "  <server-copy uri=\"" + obj->GetRESTURI().toHtmlEscaped().toUtf8() + "\" >" +
                                 QString::fromUtf8(QJsonDocument(kept).toJson(QJsonDocument::Compact)).toHtmlEscaped().toUtf8() +
                                 "</server-copy>\n");
    });
    if (opened) WriteCopyBytes(file, "</server-copies>\n");
}

void TQV_Event::TakeKeptServerCopies() {
    if (FKeptServerCopies.isEmpty()) return;
    VisitServerObjects(*this, static_cast<IQV_RESTObject*>(this), [this](IQV_RESTObject* obj) {
        const auto it = FKeptServerCopies.constFind(RESTURIKey(obj->GetRESTURI()));
        if (it != FKeptServerCopies.constEnd()) TQVRESTModule::TakeKeptBase(obj, it.value());
    });
    FKeptServerCopies.clear();
}

} // namespace qv
