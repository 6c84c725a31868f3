// The main window's side of the multi-user server: the server module, the choice and loading
// of a server event, and the commands Load from Server, Upload to Server and Synchronize.

#include "shell/main_window.h"

#include "dialogs/log_console.h"
#include "eventdata/event.h"
#include "eventdata/event_busy.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/user_data.h"
#include "foundation/errors.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/qv_timer.h"
#include "plan/guest_group.h"
#include "server/guid_text.h"
#include "server/modif_tracking.h"
#include "server/rest_ini_file.h"
#include "server/secret_store.h"
#include "server/ui/server_dialogs.h"
#include "shell/action_table.h"
#include "shell/event_locks.h"
#include "eventdata/role.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QFileInfo>
#include <QJsonArray>

namespace qv {

namespace {

const QString kServerEventPrefix = QStringLiteral("QVDB://");

QJsonArray EventResults(const QJsonValue& answer) {
    return answer.toObject().value(QStringLiteral("d")).toObject().value(QStringLiteral("results")).toArray();
}

QUuid EventGUID(const QJsonValue& event) {
    try {
        return TextToGUIDOrNew(event.toObject().value(QStringLiteral("Event_ID")).toString(), false);
    } catch (const EQVError&) {
        return QUuid();
    }
}

} // namespace

void TQVMainForm::CreateServerModule() {
    FRESTModule = std::make_unique<TQVRESTModule>(this);
    FRESTModule->GoOnline(FSystemData->GetField(QStringLiteral("DB_SERVICE_URL")).trimmed());
    if (!FRESTModule->ERESTOnline() || dynamic_cast<TRESTIniFile*>(FUserIni.get())) return;
    // Online, the settings are those of the user's group (a user without one has their own);
    // the local file answers for the rest.
    QString group;
    if (FCurrentUser && FCurrentUser->UserData()) {
        group = FCurrentUser->UserData()->GetField(QStringLiteral("User_group"));
        if (group.isEmpty()) group = FCurrentUser->UserData()->GetField(QStringLiteral("USER_GROUP"));
        group = SettingsGroupOf(group, FCurrentUser->EUserID());
    }
    FUserIni = std::make_unique<TRESTIniFile>(QStringLiteral("Config"), group, std::move(FUserIni),
                                              FRESTModule.get(), SecretStore());
}

IQVSecretStore* TQVMainForm::SecretStore() {
    if (!FSecretStore)
        FSecretStore = CreateSecretStore(QFileInfo(GetUserConfigPath(QStringLiteral("qvsecrets.json"))).absolutePath());
    return FSecretStore.get();
}

QString TQVMainForm::LoginName() {
    return GetWindowsUserName();
}

void TQVMainForm::CreateServerActions() {
    const auto serverCommand = [this](QAction* a) { a->setEnabled(FRESTModule != nullptr && !FLoading && !FSyncing); };
    QAction* from = AddAction(QStringLiteral("SYNCFROMREST"));
    connect(from, &QAction::triggered, this, [this] { SyncFromRESTExecute(); });
    SetActionUpdate(from, serverCommand);
    QAction* to = AddAction(QStringLiteral("SYNCTOREST"));
    connect(to, &QAction::triggered, this, [this] { SyncToRESTExecute(); });
    SetActionUpdate(to, serverCommand);
    QAction* sync = AddAction(QStringLiteral("SYNCREST"));
    connect(sync, &QAction::triggered, this, [this] { SyncRESTExecute(); });
    // Offline, Synchronize signs in again for the open server event (after a refused sign-in).
    SetActionUpdate(sync, [this](QAction* a) {
        a->setEnabled(FRESTModule && FEvent && !FLoading && !FSyncing &&
                      (FRESTModule->ERESTOnline() ||
                       ELoadedEventFileName().startsWith(kServerEventPrefix, Qt::CaseInsensitive)));
    });
}

void TQVMainForm::ShowServerWait(const std::function<void()>& cancel) {
    delete FServerWait;
    auto* wait = new TServerWaitForm(cancel, isVisible() ? this : nullptr);
    wait->setAttribute(Qt::WA_DeleteOnClose, false);
    // Only the waiting window takes input while the flow waits.
    wait->setWindowModality(Qt::ApplicationModal);
    wait->show();
    FServerWait = wait;
}

void TQVMainForm::HideServerWait() {
    delete FServerWait;
}

bool TQVMainForm::ChooseServerEvent(QUuid& guid, bool force) {
    if (!FRESTModule) return false;
    QJsonValue answer = FRESTModule->PerformRESTRequestJSon(QStringLiteral("Events"));
    if (!answer.isObject()) return false;
    QJsonArray events = EventResults(answer);
    if (events.isEmpty()) {
        if (qv::AskYesNo(QStringLiteral("CREATE_NEW_DB_EVENT"), {}, 0) != mrYes) {
            FRESTModule->SetERESTOnline(false);
            return false;
        }
        FEvent->SyncToREST();
        FRESTModule->SetERESTOnline(true);
        answer = FRESTModule->PerformRESTRequestJSon(QStringLiteral("Events"));
        if (!answer.isObject()) return false;
        events = EventResults(answer);
    }
    if (events.size() == 1) {
        guid = EventGUID(events.at(0));
        return !guid.isNull();
    }
    bool known = false;
    for (const QJsonValue& e : std::as_const(events))
        known = known || (!guid.isNull() && EventGUID(e) == guid);
    if (force || !known) {
        QString selected = guid.isNull() ? QString() : GUIDToText36(guid);
        if (!ChooseServerEventDialog(events, selected, this)) return false;
        try {
            guid = TextToGUIDOrNew(selected, false);
        } catch (const EQVError&) {
            guid = QUuid();
        }
    }
    return !guid.isNull();
}

bool TQVMainForm::LoadServerEvent(const QUuid& guid) {
    FRESTModule->SetERESTOnline(true);
    // Everything the event is made of is fetched first, off the window's thread: a cancelled
    // or failed load leaves the open event as it was.
    auto next = std::make_unique<TQV_Event>(guid);
    QStringList resources = next->RESTResources();
    resources.prepend(next->ModifTracking()->TrackersResource());
    if (!FRESTModule->Prefetch(resources)) {
        FRESTModule->ClearPrefetched();
        return false;
    }
    FLoading = true;
    std::unique_ptr<TQV_Event> old = std::move(FEvent);
    FEvent = std::move(next);
    FRoleConfig->SetEventData(FEvent.get());
    DetachRoomPanes();
    old.reset();
    // The times of all trackers are known before the lists are read.
    FEvent->ModifTracking()->PollUpdates(FRESTModule.get());
    FEvent->SyncFromREST();
    FRESTModule->ClearPrefetched();
    FRoleConfig->UpdateRoleTranslations();
    FExtendedFormat = false;
    FLoading = false;
    return true;
}

bool TQVMainForm::OpenServerEvent(QUuid guid, bool force) {
    if (RefuseWhileEventBusy() || !FRESTModule) return false;
    // Choosing and loading wait for the server with a window that can cancel both.
    const TQVRESTModule::TWaitFlow flow(FRESTModule.get());
    if (!ChooseServerEvent(guid, force)) return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (!LoadServerEvent(guid)) {
        QApplication::restoreOverrideCursor();
        return false;
    }
    const QString name = kServerEventPrefix + GUIDToText36(guid);
    FSystemData->SetField(QStringLiteral("SYS_AUTOLOADRESTEVENT"), name);
    SetLoadedEventFileName(name);
    NotifyListeners(TQVListenerList::RoleList, WM_ROLELISTCHANGE);
    NotifyListeners(TQVListenerList::RoleImageList, WM_ROLEIMAGELISTCHANGE);
    ShowEventRooms();
    ArmAutoSave();
    NotifyGuestListChange(false);
    NotifySeatListChange(false);
    FEvent->SetModified(false);
    FEvent->SetAutoSaveModified(false);
    UpdateCaption();
    QApplication::restoreOverrideCursor();
    ScheduleActionUpdate();
    StartServerPoll();
    return true;
}

void TQVMainForm::StartServerPoll() {
    TQVTimer* poll = FRESTModule->PollTimer();
    poll->Off();
    poll->SetInterval(3000);
    poll->SetOnTimer([this](TQVTimer*) { ServerPollTick(); });
    poll->On();
}

void TQVMainForm::ServerPollTick() {
    if (!FRESTModule || !FEvent) return;
    if (!ELoadedEventFileName().startsWith(kServerEventPrefix, Qt::CaseInsensitive)) {
        // The server event was closed.
        FRESTModule->PollTimer()->Off();
        return;
    }
    if (FLoading || FSyncing || FInImport || FExiting || FRESTModule->Waiting()) return;
    // The trackers are read on a worker; a poll still under way is not joined by another.
    FEvent->ModifTracking()->StartPoll(FRESTModule.get(), [this](bool changed) {
        if (changed) SyncPolledLists();
        if (auto* settings = dynamic_cast<TRESTIniFile*>(FUserIni.get()); settings && settings->GetModified())
            settings->UpdateFile();
    });
}

void TQVMainForm::SyncPolledLists() {
    if (!FEvent || !FRESTModule) return;
    const QUuid eventid = FEvent->GetEGUID();
    const QStringList resources = FEvent->ModifiedListResources();
    const auto sync = [this, eventid] {
        // The answers are applied here, on the window's thread: the lists take them without
        // asking the server again.
        if (!FEvent || FEvent->GetEGUID() != eventid) {
            // The event was closed meanwhile.
            if (!FLoading && !FRESTModule->Waiting()) FRESTModule->ClearPrefetched();
            return;
        }
        if (FLoading || FSyncing || FInImport || FExiting || FRESTModule->Waiting()) {
            // Busy (the answers were not kept): the next poll brings the changes again.
            FEvent->ModifTracking()->KeepFlagsForNextPoll();
            return;
        }
        FSyncing = true;
        const QStringList synced = FEvent->SyncModifiedLists();
        FSyncing = false;
        FRESTModule->ClearPrefetched();
        if (synced.isEmpty()) return;
        // The views follow one by one, each in a step of its own, so that the window paints
        // and takes input in between.
        QTimer::singleShot(1, this, [this] {
            NotifyGuestListChange(false);
            QTimer::singleShot(1, this, [this] {
                NotifySeatListChange(false);
                QTimer::singleShot(1, this, [this] {
                    UpdateRoomLists();
                    ScheduleActionUpdate();
                });
            });
        });
    };
    if (resources.isEmpty()) {
        sync();
    } else if (!FRESTModule->PrefetchAsync(resources, sync)) {
        FEvent->ModifTracking()->KeepFlagsForNextPoll();
    }
}

bool TQVMainForm::AutoLoadServerEvent() {
    if (!FSystemData->GetFieldAsBoolean(QStringLiteral("SYS_AUTOLOADEVENT"), false) || !FRESTModule) return false;
    const QString last = FSystemData->GetField(QStringLiteral("SYS_AUTOLOADRESTEVENT")).trimmed();
    QUuid guid;
    if (last.startsWith(kServerEventPrefix, Qt::CaseInsensitive)) {
        try {
            guid = TextToGUIDOrNew(last.mid(kServerEventPrefix.size()), false);
        } catch (const EQVError&) {
            guid = QUuid();
        }
    }
    const QString url = FSystemData->GetField(QStringLiteral("DB_SERVICE_URL")).trimmed();
    if (!url.isEmpty()) FRESTModule->GoOnline(url);
    if (!FRESTModule->ERESTOnline()) return false;
    OpenServerEvent(guid, false);
    return true;
}

void TQVMainForm::SyncFromRESTExecute() {
    if (!FRESTModule || RefuseWhileEventBusy()) return;
    const TQVRESTModule::TWaitFlow flow(FRESTModule.get());
    const QString url = FSystemData->GetField(QStringLiteral("DB_SERVICE_URL")).trimmed();
    if (!url.isEmpty()) FRESTModule->GoOnline(url);
    const QJsonArray events = EventResults(FRESTModule->PerformRESTRequestJSon(QStringLiteral("Events")));
    if (!events.isEmpty()) OpenServerEvent(EventGUID(events.at(0)), true);
}

void TQVMainForm::SyncToRESTExecute() {
    if (!FRESTModule || !FEvent || RefuseWhileEventBusy()) return;
    const TQVRESTModule::TWaitFlow flow(FRESTModule.get());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FEvent->SyncToREST();
    QApplication::restoreOverrideCursor();
    ScheduleActionUpdate();
}

void TQVMainForm::SyncRESTExecute() {
    if (!FRESTModule || !FEvent || RefuseWhileEventBusy()) return;
    const TQVRESTModule::TWaitFlow flow(FRESTModule.get());
    if (!FRESTModule->ERESTOnline()) {
        // Back online after the sign-in was refused: the changes kept meanwhile go as they
        // would have gone, and the poll brings what others changed.
        if (!ELoadedEventFileName().startsWith(kServerEventPrefix, Qt::CaseInsensitive)) return;
        FRESTModule->GoOnline(FSystemData->GetField(QStringLiteral("DB_SERVICE_URL")).trimmed());
        if (FRESTModule->ERESTOnline()) StartServerPoll();
        ScheduleActionUpdate();
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FSyncing = true;
    FEvent->SyncWithREST();
    FSyncing = false;
    NotifyGuestListChange(false);
    NotifySeatListChange(false);
    UpdateRoomLists();
    QApplication::restoreOverrideCursor();
    ScheduleActionUpdate();
}

} // namespace qv
