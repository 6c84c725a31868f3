#include "shell/server_commands.h"
#include "controls/action_command.h"

#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "eventdata/event_busy.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/guest_group_list.h"
#include "eventdata/role.h"
#include "eventdata/room_list.h"
#include "foundation/errors.h"
#include "foundation/logger.h"
#include "foundation/prompts.h"
#include "foundation/shell_services.h"
#include "server/guid_text.h"
#include "server/json_compare.h"
#include "server/modif_tracking.h"
#include "server/ui/server_dialogs.h"
#include "shell/action_table.h"
#include "shell/server_host.h"
#include "shell/window_shell.h"

#include <QAction>
#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>

namespace qv {

namespace {

QJsonArray ServerEventList(const QJsonValue& answer) {
    return answer.toObject().value(QStringLiteral("d")).toObject().value(QStringLiteral("results")).toArray();
}

QUuid ServerEventGUID(const QJsonValue& event) {
    try {
        return TextToGUIDOrNew(JSONMemberIgnoringCase(event.toObject(), QLatin1String("Event_ID")).toString(), false);
    } catch (const EQVError&) {
        return QUuid();
    }
}

// The results of a command that met other users' changes on the server, when there were more
// than the status bar's line holds well: said together once the command is over.
void SayServerResults(const QStringList& results, const QString& key) {
    if (results.size() < 2) return;
    QStringList lines;
    for (const QString& result : results) lines << QStringLiteral("- ") + result;
    ShowInformationFmt(key, {lines.join(u'\n')});
}

} // namespace

TQVServerCommands::TQVServerCommands(TQVServerHost& host, IQVShellServices& shell, IQVDataServices& data,
                                     IQVWindowShell& window, TQVActionTable& actions,
                                     TQVServerEventHooks hooks, QWidget* dialogParent)
    : FHost(host), FShell(shell), FData(data), FWindow(window), FHooks(std::move(hooks)),
      FDialogParent(dialogParent) {
    const auto serverCommand = [this](QAction* a) {
        a->setEnabled(FHost.RESTModule() != nullptr && !FData.IsLoading() && !FData.IsSyncing());
    };
    QAction* from = actions.AddAction(QStringLiteral("SYNCFROMREST"));
    ConnectCommand(from, this, [this] { SyncFromRESTExecute(); });
    actions.SetActionUpdate(from, serverCommand, this);
    QAction* to = actions.AddAction(QStringLiteral("SYNCTOREST"));
    ConnectCommand(to, this, [this] { SyncToRESTExecute(); });
    actions.SetActionUpdate(to, serverCommand, this);
    QAction* sync = actions.AddAction(QStringLiteral("SYNCREST"));
    ConnectCommand(sync, this, [this] { SyncRESTExecute(); });
    // Offline, Synchronize signs in again for the open server event (after a refused sign-in).
    actions.SetActionUpdate(sync, [this](QAction* a) {
        TQVRESTModule* module = FHost.RESTModule();
        a->setEnabled(module && FData.CurrentEvent() && !FData.IsLoading() && !FData.IsSyncing() &&
                      (module->ERESTOnline() || NamesServerEvent(FShell.GetEventFileName())));
    }, this);
    // Asked from the event loop, once the poll that found it is over.
    connect(&FHost, &TQVServerHost::EventGoneFromServer, this, &TQVServerCommands::AskAboutGoneEvent,
            Qt::QueuedConnection);
}

TQVServerCommands::~TQVServerCommands() = default;

TGenericDataSet* TQVServerCommands::SystemData() const {
    return FData.GetDataSetByName(QStringLiteral("SYSTEM"));
}

QString TQVServerCommands::ServiceURL() const {
    return SystemData()->GetField(QStringLiteral("DB_SERVICE_URL")).trimmed();
}

bool TQVServerCommands::ChooseServerEvent(QUuid& guid, bool force) {
    TQVRESTModule* module = FHost.RESTModule();
    if (!module) return false;
    QJsonValue answer = module->PerformRESTRequestJSon(QStringLiteral("Events"));
    if (!answer.isObject()) return false;
    QJsonArray events = ServerEventList(answer);
    if (events.isEmpty()) {
        if (qv::AskYesNo(QStringLiteral("CREATE_NEW_DB_EVENT"), {}, 0) != mrYes) {
            module->SetERESTOnline(false);
            return false;
        }
        FData.CurrentEvent()->SyncToREST();
        module->SetERESTOnline(true);
        answer = module->PerformRESTRequestJSon(QStringLiteral("Events"));
        if (!answer.isObject()) return false;
        events = ServerEventList(answer);
    }
    if (events.size() == 1) {
        guid = ServerEventGUID(events.at(0));
        return !guid.isNull();
    }
    bool known = false;
    for (const QJsonValue& e : std::as_const(events))
        known = known || (!guid.isNull() && ServerEventGUID(e) == guid);
    if (force || !known) {
        QString selected = guid.isNull() ? QString() : GUIDToText36(guid);
        if (!ChooseServerEventDialog(events, selected, FDialogParent)) return false;
        try {
            guid = TextToGUIDOrNew(selected, false);
        } catch (const EQVError&) {
            guid = QUuid();
        }
    }
    return !guid.isNull();
}

bool TQVServerCommands::LoadServerEvent(const QUuid& guid) {
    TQVRESTModule* module = FHost.RESTModule();
    module->SetERESTOnline(true);
    // Everything the event is made of is fetched first, off the window's thread: a cancelled
    // or failed load leaves the open event as it was.
    auto next = std::make_unique<TQV_Event>(guid);
    QStringList resources = next->RESTResources();
    resources.prepend(next->ModifTracking()->TrackersResource());
    if (!module->Prefetch(resources)) {
        module->ClearPrefetched();
        return false;
    }
    FHost.SetBusyFlags(true, FData.IsSyncing());
    std::unique_ptr<TQV_Event> old = FHooks.SwapEvent(std::move(next));
    TQV_Event* event = FData.CurrentEvent();
    FData.RoleConfig()->SetEventData(event);
    FHooks.DetachRoomPanes();
    old.reset();
    // As a new event does, the server's event starts from the program's roles and pictures:
    // what the event before brought in or the user added goes with it, and the server's roles
    // take their place.
    FData.RoleConfig()->ResetRoleAndImageConfig();
    // The times of all trackers are known before the lists are read.
    event->ModifTracking()->PollUpdates(module);
    event->SyncFromREST();
    module->ClearPrefetched();
    FData.RoleConfig()->UpdateRoleTranslations();
    FHooks.SetExtendedFormat(false);
    FHost.SetBusyFlags(false, FData.IsSyncing());
    return true;
}

bool TQVServerCommands::OpenServerEvent(QUuid guid, bool force) {
    TQVRESTModule* module = FHost.RESTModule();
    if (RefuseWhileEventBusy() || !module) return false;
    // What the open event holds that is not in its file or on the server is asked about or sent
    // first, as New and Open do.
    if (FHooks.LeaveEvent && !FHooks.LeaveEvent()) return false;
    // Choosing and loading wait for the server with a window that can cancel both.
    const TQVRESTModule::TWaitFlow flow(module);
    if (!ChooseServerEvent(guid, force)) return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (!LoadServerEvent(guid)) {
        QApplication::restoreOverrideCursor();
        return false;
    }
    const QString name = ServerEventPrefix() + GUIDToText36(guid);
    SystemData()->SetField(QStringLiteral("SYS_AUTOLOADRESTEVENT"), name);
    FHooks.SetLoadedEventFileName(name);
    FData.NotifyListeners(TQVListenerList::RoleList, WM_ROLELISTCHANGE);
    FData.NotifyListeners(TQVListenerList::RoleImageList, WM_ROLEIMAGELISTCHANGE);
    FHooks.ShowEventRooms();
    FHooks.ArmAutoSave();
    FWindow.NotifyGuestListChange(false);
    FWindow.NotifySeatListChange(false);
    TQV_Event* event = FData.CurrentEvent();
    event->SetModified(false);
    event->SetAutoSaveModified(false);
    FHooks.UpdateCaption();
    QApplication::restoreOverrideCursor();
    event->GroupList()->WarnOfGroupsWithoutRole();
    FWindow.ScheduleActionUpdate();
    FHost.StartPoll();
    return true;
}

bool TQVServerCommands::AutoLoadServerEvent() {
    TQVRESTModule* module = FHost.RESTModule();
    if (!SystemData()->GetFieldAsBoolean(QStringLiteral("SYS_AUTOLOADEVENT"), false) || !module) return false;
    const QString last = SystemData()->GetField(QStringLiteral("SYS_AUTOLOADRESTEVENT")).trimmed();
    QUuid guid;
    if (NamesServerEvent(last)) {
        try {
            guid = TextToGUIDOrNew(last.mid(ServerEventPrefix().size()), false);
        } catch (const EQVError&) {
            guid = QUuid();
        }
    }
    const QString url = ServiceURL();
    if (!url.isEmpty()) module->GoOnline(url);
    if (!module->ERESTOnline()) return false;
    OpenServerEvent(guid, false);
    return true;
}

void TQVServerCommands::SyncFromRESTExecute() {
    TQVRESTModule* module = FHost.RESTModule();
    if (!module || RefuseWhileEventBusy()) return;
    // A server event the server lost is replaced only once it is kept somewhere.
    if (GoneServerEvent() && !SettleGoneEvent()) return;
    const TQVRESTModule::TWaitFlow flow(module);
    const QString url = ServiceURL();
    if (!url.isEmpty()) module->GoOnline(url);
    const QJsonArray events = ServerEventList(module->PerformRESTRequestJSon(QStringLiteral("Events")));
    if (!events.isEmpty()) OpenServerEvent(ServerEventGUID(events.at(0)), true);
}

void TQVServerCommands::SyncToRESTExecute() {
    TQVRESTModule* module = FHost.RESTModule();
    if (!module || !FData.CurrentEvent() || RefuseWhileEventBusy()) return;
    UploadEvent();
}

bool TQVServerCommands::UploadEvent() {
    TQVRESTModule* module = FHost.RESTModule();
    TQV_Event* event = FData.CurrentEvent();
    if (!module || !event) return false;
    // The upload takes the event with what is still being typed (asked once within a command).
    if (!SettleShellEdits()) return false;
    const TQVRESTModule::TWaitFlow flow(module);
    // Every result of the upload is said, not only the last.
    TQVStatusGathering gathering(FWindow);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The server lost the event: every object goes up again, whatever the server kept of it.
    const bool whole = event->GoneFromServer();
    if (whole) event->MarkWholeEventForUpload();
    event->SyncToREST();
    QApplication::restoreOverrideCursor();
    const bool there = !event->GoneFromServer();
    if (whole && there && module->ERESTOnline() && NamesServerEvent(FShell.GetEventFileName())) {
        // The server event is there again: other users' changes come with the poll again.
        FHost.StartPoll();
        FHooks.UpdateCaption();
    }
    FWindow.ScheduleActionUpdate();
    SayServerResults(gathering.Finish(), QStringLiteral("SERVER_UPLOAD_RESULTS"));
    return there;
}

bool TQVServerCommands::GoneServerEvent() const {
    const TQV_Event* event = FData.CurrentEvent();
    return event && event->GoneFromServer() && NamesServerEvent(FShell.GetEventFileName());
}

void TQVServerCommands::AskAboutGoneEvent() {
    TQVRESTModule* module = FHost.RESTModule();
    if (!module || !GoneServerEvent() || FAskingAboutGoneEvent) return;
    // Not in the middle of a flow that waits for the server, loads or imports: asked after it.
    if (module->Waiting() || FData.IsLoading() || FData.IsSyncing() || FData.IsImporting()) {
        QTimer::singleShot(250, this, [this] { AskAboutGoneEvent(); });
        return;
    }
    SettleGoneEvent();
}

bool TQVServerCommands::SettleGoneEvent() {
    TQVRESTModule* module = FHost.RESTModule();
    TQV_Event* event = FData.CurrentEvent();
    if (!module || !GoneServerEvent()) return true;
    FAskingAboutGoneEvent = true;
    // Nothing more goes to the deleted event: no poll, no queued change, no exchange under
    // way. The whole event stays here; an upload sends all of it.
    if (module->ERESTOnline()) {
        module->SetERESTOnline(false);
        TQVLogger::Log(QStringLiteral("%1: deleted on the server by another user; nothing more is sent there")
                           .arg(event->GetRESTURI()));
    }
    // This window holds the event's only copy now.
    event->SetModified(true);
    FHooks.UpdateCaption();
    FWindow.ScheduleActionUpdate();
    QString name = event->GetField(QStringLiteral("EVT_TITLE")).trimmed();
    if (name.isEmpty()) name = event->GetField(QStringLiteral("EVENTNAME")).trimmed();
    bool settled = false;
    for (;;) {
        const int answer = qv::AskYesNoCancel(QStringLiteral("EVENT_DELETED_ON_SERVER"), {name});
        // Yes: a file of this computer, the server left alone (a later upload sends it whole).
        // A cancelled Save As asks again.
        if (answer == mrYes) {
            if (!FHooks.SaveEventAs || !FHooks.SaveEventAs()) continue;
            settled = true;
            break;
        }
        // No: the event goes to the server again, whole; asked again when it did not get there.
        if (answer == mrNo) {
            if (!UploadEvent()) continue;
            settled = true;
            break;
        }
        // Cancel: the event stays here without the server, marked unsaved.
        break;
    }
    FAskingAboutGoneEvent = false;
    FWindow.ScheduleActionUpdate();
    return settled;
}

void TQVServerCommands::SyncRESTExecute() {
    TQVRESTModule* module = FHost.RESTModule();
    if (!module || !FData.CurrentEvent() || RefuseWhileEventBusy()) return;
    if (FHooks.SettleEdits && !FHooks.SettleEdits()) return;
    const TQVRESTModule::TWaitFlow flow(module);
    // Every result of the synchronisation is said, not only the last: what the changes kept
    // offline met on the server, and what the lists brought.
    TQVStatusGathering gathering(FWindow);
    if (!module->ERESTOnline()) {
        // Back online after the sign-in was refused: the changes kept meanwhile go first,
        // merged with what others wrote since, then the event is synchronised as always.
        if (!NamesServerEvent(FShell.GetEventFileName())) return;
        module->GoOnline(ServiceURL());
        FWindow.ScheduleActionUpdate();
        if (!module->ERESTOnline()) return;
        FHost.StartPoll();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        module->SendQueuedNow();
        QApplication::restoreOverrideCursor();
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FHost.SetBusyFlags(FData.IsLoading(), true);
    FData.CurrentEvent()->SyncWithREST();
    FHost.SetBusyFlags(FData.IsLoading(), false);
    // Seat numbers changed offline (a room left in Room Design, a room removed) follow their
    // rooms as the server has them now: a room whose deletion the server left is back.
    FData.CurrentEvent()->RoomList()->SendSeatNumbers(false);
    FWindow.NotifyGuestListChange(false);
    FWindow.NotifySeatListChange(false);
    FWindow.UpdateRoomLists();
    module->SynchronizationOver();
    QApplication::restoreOverrideCursor();
    FWindow.ScheduleActionUpdate();
    SayServerResults(gathering.Finish(), QStringLiteral("SERVER_SYNC_RESULTS"));
    // Asked once this command is over.
    if (GoneServerEvent()) QTimer::singleShot(0, this, [this] { AskAboutGoneEvent(); });
}

} // namespace qv
