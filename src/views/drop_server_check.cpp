/*
 * The constructor does the whole check in one pass: it turns targets and dragged objects into what
 * the server keeps, asks the event once which of these are deleted, and maps the answer back to
 * the caller's own objects. FGone and FRefused then hold the result for the getters, so an
 * instance describes the moment it was built. RoomsOf works without an instance and turns plan
 * objects into rooms that can be passed as targets.
 */
#include "views/drop_server_check.h"

#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "eventdata/role.h"
#include "eventdata/room_list.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "plan/guest_group.h"
#include "plan/qv_object.h"
#include "server/rest_object.h"
#include "shell/window_shell.h"

namespace qv {

namespace {

void SayDropOfDeleted(const QString& key, const QString& fallback, const IQV_RESTObject* obj) {
    const QString text = FormatText(LocalizeTextLF(QStringLiteral("LOG_MESSAGES"), key, fallback), {obj->GetRESTDisplayName()});
    TQVLogger::Log(text);
    if (IQVWindowShell* shell = WindowShell()) shell->ShowStatusText(text);
}

} // namespace

QList<IQV_RESTObject*> TDropServerCheck::RoomsOf(std::initializer_list<const TQV_Object*> objects) {
    QList<IQV_RESTObject*> rooms;
    IQVDataServices* services = GetDataServices();
    TQV_Event* event = services != nullptr ? services->CurrentEvent() : nullptr;
    TRoomList* list = event != nullptr ? event->RoomList() : nullptr;
    // Null objects are skipped, and a room shared by several objects is listed once: two tables of
    // one room give one entry.
    for (const TQV_Object* obj : objects)
        if (TRoom* room = list && obj ? list->GetRoomByGuid(obj->GetTopGroup()->EGUID()) : nullptr; room && !rooms.contains(room))
            rooms.append(room);
    return rooms;
}

namespace {

// What the server keeps of an object: the object, or for the role of a guest group the group
// (each program keeps the roles of its groups itself; the role goes with its group).
IQV_RESTObject* KeptOnServerAs(IQV_RESTObject* obj) {
    const auto* role = dynamic_cast<const TQV_Role*>(obj);
    return role != nullptr && role->GuestGroup() != nullptr ? role->GuestGroup() : obj;
}

} // namespace

TDropServerCheck::TDropServerCheck(const QList<IQV_RESTObject*>& targets, const QList<IQV_RESTObject*>& dragged) {
    IQVDataServices* services = GetDataServices();
    TQV_Event* event = services != nullptr ? services->CurrentEvent() : nullptr;
    if (event == nullptr) return;
    QList<IQV_RESTObject*> asked;
    for (IQV_RESTObject* obj : targets + dragged) asked.append(KeptOnServerAs(obj));
    const QList<IQV_RESTObject*> goneonserver = event->DeletedOnServerMeanwhile(asked);
    // Holds the objects as the caller passed them, not the groups asked about, so Gone() also
    // answers for a role whose group was deleted.
    QList<IQV_RESTObject*> gone;
    for (IQV_RESTObject* obj : targets + dragged)
        if (obj != nullptr && !gone.contains(obj) && goneonserver.contains(KeptOnServerAs(obj))) gone.append(obj);
    qsizetype draggedGone = 0;
    for (IQV_RESTObject* obj : gone) {
        FGone.insert(obj);
        if (targets.contains(obj)) {
            FRefused = true;
            SayDropOfDeleted(QStringLiteral("DROP_TARGET_DELETED"),
                             QStringLiteral("%s was deleted by another user; nothing was dropped"), obj);
        } else {
            ++draggedGone;
            SayDropOfDeleted(QStringLiteral("DROP_OBJECT_DELETED"),
                             QStringLiteral("%s was deleted by another user and was not dropped"), obj);
        }
    }
    // With three objects dragged and two gone, the third may still be dropped; with three gone, 3
    // == 3 refuses. The empty check is needed because 0 == 0 would refuse a drop that only names
    // targets.
    if (!dragged.isEmpty() && draggedGone == dragged.size()) FRefused = true;
}

} // namespace qv
