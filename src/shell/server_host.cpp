#include "shell/server_host.h"

#include "cards/card_persist.h"
#include "cards/card_store.h"
#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "eventdata/event_busy.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/room_list.h"
#include "eventdata/user_data.h"
#include "foundation/logger.h"
#include "foundation/paths.h"
#include "foundation/qv_timer.h"
#include "foundation/shell_services.h"
#include "plan/drag_objects.h"
#include "plan/plan_services.h"
#include "reports/report_progress.h"
#include "server/modif_tracking.h"
#include "server/rest_ini_file.h"
#include "server/secret_store.h"
#include "server/ui/server_dialogs.h"
#include "shell/event_locks.h"
#include "shell/window_shell.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace qv {

const QString& ServerEventPrefix() {
    static const QString prefix = QStringLiteral("QVDB://");
    return prefix;
}

bool NamesServerEvent(const QString& name) {
    return name.startsWith(ServerEventPrefix(), Qt::CaseInsensitive);
}

namespace {

// The planner holds objects of the event across the event loop (an automatic seating, an open
// menu, a drag): another user's changes wait until it ends.
bool PlannerMidGesture() {
    return CurrentEventBusy() || PlanDragInProgress() || QApplication::activePopupWidget() != nullptr;
}

// A dialog is open while another user changed or removed a room: the room waits until the
// dialog closes. A changed room gets a new plan and a removed one closes its pages, and the
// dialog may belong to a page or edit an object of the plan. The forms of guests, groups and
// roles follow their records as they go.
bool RoomsWaitForDialog(const TModifTracking* tracking) {
    return QApplication::activeModalWidget() != nullptr && tracking->IsModified(QStringLiteral("EventRoomlayout"));
}

} // namespace

TQVServerHost::TQVServerHost(IQVShellServices& shell, IQVDataServices& data, IQVPlanShell& plan,
                             IQVWindowShell& window, TQVServerHostHooks hooks, QWidget* dialogParent)
    : FShell(shell), FData(data), FPlan(plan), FWindow(window), FHooks(std::move(hooks)),
      FDialogParent(dialogParent) {}

TQVServerHost::~TQVServerHost() {
    delete FServerWait;
}

void TQVServerHost::CreateModule() {
    TGenericDataSet* system = FData.GetDataSetByName(QStringLiteral("SYSTEM"));
    FRESTModule = std::make_unique<TQVRESTModule>(this);
    connect(FRESTModule.get(), &TQVRESTModule::PersistRunFinished, this, [this](bool ok) {
        if (ok) SendSeatNumbersOfPlansTaken();
    });
    FSignInResources = ProgramCards().ServerResources();
    FRESTModule->GoOnline(system->GetField(QStringLiteral("DB_SERVICE_URL")).trimmed());
    // A later sign-in (after a refused one) comes when the cards were read already.
    FSignInResources.clear();
    if (dynamic_cast<TRESTIniFile*>(FShell.UserSettings()) || dynamic_cast<TSettingsKeptForServer*>(FShell.UserSettings()))
        return;
    if (!FRESTModule->ERESTOnline()) {
        // Not signed in: the settings are the local file's for this run; what the planner
        // changes of the group's values there goes at the next signed-in start.
        FHooks.WrapUserSettings([](std::unique_ptr<TCustomIniFile> local) -> std::unique_ptr<TCustomIniFile> {
            return std::make_unique<TSettingsKeptForServer>(std::move(local));
        });
        return;
    }
    QString group;
    TQV_User* user = FData.CurrentUser();
    if (user && user->UserData()) {
        group = user->UserData()->GetField(QStringLiteral("User_group"));
        if (group.isEmpty()) group = user->UserData()->GetField(QStringLiteral("USER_GROUP"));
        group = SettingsGroupOf(group, user->EUserID());
    }
    FHooks.WrapUserSettings([this, &group](std::unique_ptr<TCustomIniFile> local) -> std::unique_ptr<TCustomIniFile> {
        return std::make_unique<TRESTIniFile>(QStringLiteral("Config"), group, std::move(local),
                                              FRESTModule.get(), SecretStore());
    });
}

TCustomIniFile* TQVServerHost::UserSettings() {
    return FShell.UserSettings();
}

IQVSecretStore* TQVServerHost::SecretStore() {
    if (!FSecretStore)
        FSecretStore = CreateSecretStore(QFileInfo(GetUserConfigPath(QStringLiteral("qvsecrets.json"))).absolutePath());
    return FSecretStore.get();
}

QString TQVServerHost::LoginName() {
    return GetWindowsUserName();
}

bool TQVServerHost::IsLoading() {
    return FData.IsLoading();
}

bool TQVServerHost::IsSyncing() {
    return FData.IsSyncing();
}

bool TQVServerHost::IsImporting() {
    return FData.IsImporting();
}

bool TQVServerHost::IsExiting() {
    return FHooks.IsExiting();
}

bool TQVServerHost::ShowsModalWindow() {
    return QApplication::activeModalWidget() != nullptr;
}

void TQVServerHost::SetBusyFlags(bool loading, bool syncing) {
    FHooks.SetBusyFlags(loading, syncing);
}

bool TQVServerHost::HoldsUnsentChanges() const {
    TQV_Event* event = FData.CurrentEvent();
    if (event == nullptr || !FData.ServerEventOpen()) return false;
    if (event->RoomList() != nullptr && event->RoomList()->HoldsPlansForLater()) return true;
    return FRESTModule && (FRESTModule->UnconfirmedCount() > 0 || FRESTModule->HeldApartCount(event->EEventID()) > 0);
}

void TQVServerHost::MarkEventSaved() {
    // What the server took is the open event's only while it is an event of the server: what
    // the program keeps there of its own (a card layout, a user) saves no event of a file.
    if (FData.ServerEventOpen()) FPlan.SetEModified(false);
}

void TQVServerHost::MarkEventUnsaved() {
    // The server refused this user's changes: the mark is set even while the program
    // synchronises (when the event takes no mark from the model's changes).
    if (TQV_Event* event = FData.CurrentEvent()) event->SetModified(true);
}

void TQVServerHost::ShowLogConsole() {
    FShell.ShowLogConsole();
}

void TQVServerHost::ShowStatusMessage(const QString& text) {
    FHooks.ShowStatusMessage(text);
}

void TQVServerHost::ShowStatusLine(const QString& text) {
    FWindow.ShowStatusText(text);
}

void TQVServerHost::ClearStatusLine() {
    FWindow.ShowStatusText(QString());
}

void TQVServerHost::SignedIn() {
    // The card changes saved while the program was not signed in go with this sign-in.
    SendCardsWaitingForServer(FRESTModule.get());
}

void TQVServerHost::SetCurrentUser(TQV_User* user) {
    FHooks.SetCurrentUser(user);
}

void TQVServerHost::ShowServerWait(const std::function<void()>& cancel) {
    delete FServerWait;
    auto* wait = new TServerWaitForm(cancel, FDialogParent && FDialogParent->isVisible() ? FDialogParent : nullptr);
    wait->setAttribute(Qt::WA_DeleteOnClose, false);
    // Only the waiting window takes input while the flow waits.
    wait->setWindowModality(Qt::ApplicationModal);
    wait->show();
    FServerWait = wait;
}

void TQVServerHost::HideServerWait() {
    delete FServerWait;
}

void TQVServerHost::StartPoll() {
    TQVTimer* poll = FRESTModule->PollTimer();
    poll->Off();
    poll->SetInterval(3000);
    poll->SetOnTimer([this](TQVTimer*) {
        if (!FTimedPollsHeld) PollTick();
    });
    poll->On();
}

void TQVServerHost::PollTick() {
    TQV_Event* event = FData.CurrentEvent();
    if (!FRESTModule || !event) return;
    if (!NamesServerEvent(FShell.GetEventFileName())) {
        // The server event was closed.
        FRESTModule->PollTimer()->Off();
        return;
    }
    if (ProgramBusy() || event->GoneFromServer()) return;
    // The trackers are read on a worker; a poll still under way is not joined by another.
    event->ModifTracking()->StartPoll(FRESTModule.get(), [this](bool changed) {
        if (changed) SyncPolledLists();
        if (auto* settings = dynamic_cast<TRESTIniFile*>(FShell.UserSettings()); settings && settings->GetModified())
            StoreSettings(*settings, [settings] { settings->UpdateFile(); });
    });
}

void TQVServerHost::SendSeatNumbersOfPlansTaken() {
    TQV_Event* event = FData.CurrentEvent();
    // While the program reads or takes another user's changes, the rooms may be changing: the
    // synchronisation sends the numbers once it is over.
    if (!event || !FData.ServerEventOpen() || !FRESTModule->ERESTOnline() || FData.IsLoading() || FData.IsSyncing() ||
        FHooks.IsExiting())
        return;
    event->RoomList()->SendSeatNumbers(false);
}

bool TQVServerHost::ProgramBusy() const {
    return FData.IsLoading() || FData.IsSyncing() || FData.IsImporting() || FHooks.IsExiting() ||
           (FRESTModule && FRESTModule->Waiting()) || TReportRunWatch::Current() != nullptr;
}

void TQVServerHost::SyncPolledLists() {
    TQV_Event* event = FData.CurrentEvent();
    if (!event || !FRESTModule) return;
    const QUuid eventid = event->GetEGUID();
    const std::weak_ptr<bool> polled = event->ModifTracking()->Liveness();
    const QStringList resources = event->ModifiedListResources();
    const auto sync = [this, eventid, polled] {
        // The answers are applied here, on the window's thread: the lists take them without
        // asking the server again.
        TQV_Event* current = FData.CurrentEvent();
        if (!current || current->GetEGUID() != eventid || polled.expired()) {
            // The event was closed meanwhile, or loaded afresh: the answers are older than what
            // its load read.
            if (!IsLoading() && !FRESTModule->Waiting()) FRESTModule->ClearPrefetched();
            return;
        }
        if (ProgramBusy()) {
            // Busy (the answers were not kept): the next poll brings the changes again.
            current->ModifTracking()->KeepFlagsForNextPoll();
            return;
        }
        if (PlannerMidGesture() || RoomsWaitForDialog(current->ModifTracking())) {
            // The planner is in the middle of something: the next poll brings the changes again.
            current->ModifTracking()->KeepFlagsForNextPoll();
            FRESTModule->ClearPrefetched();
            return;
        }
        SetBusyFlags(false, true);
        QStringList synced;
        {
            // Every result of the poll is said, not only the last.
            const TQVStatusGathering gathering(FWindow);
            synced = current->SyncModifiedLists();
        }
        SetBusyFlags(false, false);
        FRESTModule->ClearPrefetched();
        if (current->GoneFromServer()) {
            // Nothing more goes to the deleted event (the user is asked once the poll is over).
            FRESTModule->SetERESTOnline(false);
            TQVLogger::Log(QStringLiteral("%1: deleted on the server by another user; nothing more is sent there")
                               .arg(current->GetRESTURI()));
            emit EventGoneFromServer();
            return;
        }
        if (synced.isEmpty()) return;
        // What the poll brought puts report pages out of date once. The views that follow it
        // below only show it: a page made meanwhile stays current (a page whose run was long
        // would say otherwise, with the colleague's change already on it).
        current->NoteChange();
        // The group lists (and the Role Manager, which shows the groups' roles) were held
        // while the lists were taken: they follow now.
        if (synced.contains(QStringLiteral("Guestgroup")) || synced.contains(QStringLiteral("Role")))
            FData.NotifyListeners(TQVListenerList::GroupList, WM_GROUPLISTCHANGE);
        if (FHooks.UpdateCaption) FHooks.UpdateCaption();
        if (synced.contains(QStringLiteral("Event")) && FHooks.FollowEvent) FHooks.FollowEvent();
        // The views follow one by one, each in a step of its own, so that the window paints
        // and takes input in between.
        QTimer::singleShot(1, this, [this] {
            const TQV_Event::TViewsFollowNotedChange guests(FData.CurrentEvent());
            FWindow.NotifyGuestListChange(false);
            QTimer::singleShot(1, this, [this] {
                const TQV_Event::TViewsFollowNotedChange seats(FData.CurrentEvent());
                FWindow.NotifySeatListChange(false);
                QTimer::singleShot(1, this, [this] {
                    const TQV_Event::TViewsFollowNotedChange rooms(FData.CurrentEvent());
                    FWindow.UpdateRoomLists();
                    FWindow.ScheduleActionUpdate();
                });
            });
        });
    };
    if (resources.isEmpty()) {
        sync();
    } else if (!FRESTModule->PrefetchAsync(resources, sync)) {
        event->ModifTracking()->KeepFlagsForNextPoll();
    }
}

} // namespace qv
