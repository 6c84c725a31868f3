#pragma once

// The program's side of the multi-user server: the server module and what it asks of the
// program (the user's settings, the secret store, the busy flags, the waiting window), and the
// poll that brings what other users changed in the open server event.

#include "server/rest_module.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QDialog;
class QWidget;

namespace qv {

class IQVDataServices;
class IQVPlanShell;
class IQVSecretStore;
class IQVShellServices;
class IQVWindowShell;
class TCustomIniFile;

// The name of an event kept on the server: this prefix (any case) and the event's GUID.
const QString& ServerEventPrefix();
bool NamesServerEvent(const QString& name);

// What the server host needs of the program that no service interface offers.
struct TQVServerHostHooks {
    // The program's loading and synchronising flags.
    std::function<void(bool loading, bool syncing)> SetBusyFlags;
    // Whether the program is closing.
    std::function<bool()> IsExiting;
    // The signed-in user became known.
    std::function<void(TQV_User* user)> SetCurrentUser;
    // A short notice in the status bar.
    std::function<void(const QString& text)> ShowStatusMessage;
    using TSettingsWrap = std::function<std::unique_ptr<TCustomIniFile>(std::unique_ptr<TCustomIniFile>)>;
    // The user's settings become what wrap makes of them.
    std::function<void(const TSettingsWrap& wrap)> WrapUserSettings;
    // The window's title follows the open event (another user may have renamed it).
    std::function<void()> UpdateCaption;
    // The open event was read again from the server (another user changed it): the event
    // window follows it.
    std::function<void()> FollowEvent;
};

class TQVServerHost : public QObject, public IQVRESTHost {
    Q_OBJECT
public:
    // dialogParent: the parent of the waiting window while it is visible.
    TQVServerHost(IQVShellServices& shell, IQVDataServices& data, IQVPlanShell& plan,
                  IQVWindowShell& window, TQVServerHostHooks hooks, QWidget* dialogParent);
    ~TQVServerHost() override;

    // Makes the server module for "DB_SERVICE_URL" and goes online. Online, the user's settings
    // are those of the user's group on the server (a user without one has their own); the local
    // file answers for the rest. The card formats and layouts are fetched with the sign-in and
    // wait for the start-up's card scan, which ends with ClearPrefetched of the module.
    void CreateModule();
    // The server module; null when no server address is set.
    TQVRESTModule* RESTModule() const { return FRESTModule.get(); }

    // Polls the open server event every 3 s.
    void StartPoll();
    // For tests: while held, the 3 s timer polls nothing (it keeps running); PollTick still
    // polls. A test holds them where the order of its steps must not depend on when a poll
    // comes. The program never holds them.
    void HoldTimedPolls(bool held) { FTimedPollsHeld = held; }
    // One poll: lists other users changed are synchronised again, then changed server-backed
    // settings are saved. Stops the poll once the open event is no server event. No poll
    // while a report runs: the event does not change under the run.
    void PollTick();
    // Whether the open server event holds a change of this user the server does not have yet: a
    // plan Room Design holds until it is left, a write the server has not confirmed (queued,
    // under way, refused or kept offline), or an applied field the server does not keep
    // (TQVRESTModule::FieldsApplied). False while an event of a file is open.
    bool HoldsUnsentChanges() const;

    // ---- IQVRESTHost ----
    TCustomIniFile* UserSettings() override;
    IQVSecretStore* SecretStore() override;
    QString LoginName() override;
    bool IsLoading() override;
    bool IsSyncing() override;
    bool IsImporting() override;
    bool IsExiting() override;
    bool ShowsModalWindow() override;
    void SetBusyFlags(bool loading, bool syncing) override;
    void MarkEventSaved() override;
    void MarkEventUnsaved() override;
    void ShowLogConsole() override;
    void ShowStatusMessage(const QString& text) override;
    void ShowStatusLine(const QString& text) override;
    void ClearStatusLine() override;
    void SetCurrentUser(TQV_User* user) override;
    QStringList SignInResources() override { return FSignInResources; }
    void SignedIn() override;
    void ShowServerWait(const std::function<void()>& cancel) override;
    void HideServerWait() override;

signals:
    // The poll found the open event deleted on the server (by another user).
    void EventGoneFromServer();

private:
    // Synchronises the lists the last poll flagged once their answers are fetched.
    void SyncPolledLists();
    // Loading, synchronising, importing, closing, waiting for the server or running a report.
    bool ProgramBusy() const;
    // A batch of changes was taken: the numbers of the seats follow the plans it took (those of
    // a plan that waited for it did not go before).
    void SendSeatNumbersOfPlansTaken();

    IQVShellServices& FShell;
    IQVDataServices& FData;
    IQVPlanShell& FPlan;
    IQVWindowShell& FWindow;
    TQVServerHostHooks FHooks;
    QWidget* FDialogParent;
    std::unique_ptr<IQVSecretStore> FSecretStore;
    std::unique_ptr<TQVRESTModule> FRESTModule;
    // What the program reads after the sign-in at start-up (the card formats and layouts).
    QStringList FSignInResources;
    QPointer<QDialog> FServerWait;
    bool FTimedPollsHeld = false;
};

} // namespace qv
