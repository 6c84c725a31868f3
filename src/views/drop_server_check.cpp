#include "views/drop_server_check.h"

#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "eventdata/room_list.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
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
    for (const TQV_Object* obj : objects)
        if (TRoom* room = list && obj ? list->GetRoomByGuid(obj->GetTopGroup()->EGUID()) : nullptr; room && !rooms.contains(room))
            rooms.append(room);
    return rooms;
}

TDropServerCheck::TDropServerCheck(const QList<IQV_RESTObject*>& targets, const QList<IQV_RESTObject*>& dragged) {
    IQVDataServices* services = GetDataServices();
    TQV_Event* event = services != nullptr ? services->CurrentEvent() : nullptr;
    if (event == nullptr) return;
    const QList<IQV_RESTObject*> gone = event->DeletedOnServerMeanwhile(targets + dragged);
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
    if (!dragged.isEmpty() && draggedGone == dragged.size()) FRefused = true;
}

} // namespace qv
