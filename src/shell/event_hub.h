#pragma once

// The hub the model calls: it owns the settings files, the program-wide data sets, the open
// event with its role configuration, the defaulting rules and the filters, the listener lists
// and the busy flags, and answers the shell and data services (data sets by name, the modified
// flag, rights, the current user). The main window makes it first and lets it go last; what the
// hub needs of the windows it asks through its hooks.

#include "eventdata/data_services.h"
#include "foundation/shell_services.h"
#include "shell/listener_lists.h"
#include "shell/system_settings.h"

#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace qv {

class IQV_RESTObject;
class TCustomIniFile;
class TGenericDataSet;
class TQV_FilterSet;
class TGuestDatasetFields;
class TUTF8IniFile;

// Logs a message of section "LOG_MESSAGES" about the settings files; the English text stands
// in when the language files are missing, so that the log still tells what happened.
void LogSettingsMessage(const QString& msgid, const QVariantList& args);

// What the hub asks of the windows.
struct TQVEventHubHooks {
    // One update pass of the actions once the program is idle again.
    std::function<void()> ScheduleActionUpdate;
    // The window shows the caption of the open event.
    std::function<void(const QString& caption)> ShowCaption;
    // Whether the program holds a change of the event apart from the event's mark: typed text
    // not in the event yet, or on a server event what the server does not have yet.
    std::function<bool()> HoldsChangesApart;
    // The server client and the defaulting rules the model uses (those of the window).
    std::function<IQVRESTClient*()> RESTClient;
    std::function<TQV_Defaulter*()> Defaulter;
    // The language was set: windows that exist from the start take it up.
    std::function<void()> LanguageSwitched;
};

class TQVEventHub : public IQVShellServices, public IQVDataServices {
public:
    // dialogParent: the parent of the import progress window.
    TQVEventHub(QWidget* dialogParent, TQVEventHubHooks hooks);
    ~TQVEventHub() override;
    TQVEventHub(const TQVEventHub&) = delete;
    TQVEventHub& operator=(const TQVEventHub&) = delete;

    // ---- Start-up, in this order ----
    // The system, import and local data sets, empty.
    void CreateDataSets();
    // The user's settings, the program configuration with its overlays (the partner's last)
    // and the defaults; what is missing or unreadable is noted and logged once the language is
    // known.
    void OpenSettingsFiles();
    // The defaults and fixed fields of the system data set.
    void InitSystemFields();
    // Sets the language of "LANGUAGE" (an unknown one gives way to the first known) and logs
    // the notes of the settings files.
    void SwitchLanguage();
    // The mapped sections of the user's settings and the seat geometry.
    void LoadSettings();
    // The defaulting rules of the partner ("defaulting.xml"); unreadable rules are logged.
    void LoadDefaulter();
    // The role configuration and an empty event with a GUID of its own.
    void CreateEvent();
    void CreateExportData();
    // The catalogue of guest fields with their data types (section "GUESTDATA Datatypes" of the
    // program configuration); its field ids go to the local field "GUESTDATA_FIELDS".
    void CreateGuestFields();

    // ---- Close ----
    // Writes the colours and the mapped sections back to the user's settings; why not (also
    // logged), empty when they were written.
    QString SaveSettings();
    // Frees the event, the role configuration, the data sets and the defaulting rules, in the
    // order the windows and the model need (the listeners are forgotten first).
    void FreeEventAndData();
    void CloseSettingsFiles();

    // ---- Data sets, settings files ----
    TGenericDataSet* SystemData() const { return FSystemData.get(); }
    TGenericDataSet* LocalData() const { return FLocalData.get(); }
    TGenericDataSet* ImportData() const { return FImportData.get(); }
    TGenericDataSet* ExportData() const { return FExportData.get(); }
    TQV_Event* EventData() const { return FEvent.get(); }
    TGenericDataSet* DataSetByName(const QString& name);
    TCustomIniFile* UserIni() const { return FUserIni.get(); }
    TCustomIniFile* ProgramIni() const { return FProgramIni.get(); }
    TCustomIniFile* DefaultsIni() const { return FDefaultsIni.get(); }
    const QString& EPartnerId() const { return FPartnerId; }
    // The rules the hub loaded (the model asks through the Defaulter hook).
    TQV_Defaulter* LoadedDefaulter() const { return FDefaulter.get(); }

    // The open event replaced: the previous one is handed back to be freed while loading is
    // flagged, after the room panes let go of it.
    std::unique_ptr<TQV_Event> ReplaceEvent(std::unique_ptr<TQV_Event> event);

    // ---- Event file name, modified flag, caption ----
    const QString& ELoadedEventFileName() const { return FLoadedEventFileName; }
    // Also stores the name in the system field "SYS_EVENTFILENAME". The window no longer holds
    // the file it held before when the name names another: that file's lock goes.
    void SetLoadedEventFileName(const QString& name);
    // The loaded file name, or the localised default name for a new event.
    QString EventFileName() const;
    bool EModified() const;
    void SetEModified(bool value);
    // Whether the event holds a change not yet in its file or on the server: the event's mark
    // (applied and not saved), and what the program holds apart from it (HoldsChangesApart).
    // The caption's "*" and Save follow it; every command that replaces the event or ends the
    // program asks about it or sends it first (TQVEventFiles::LeaveEvent).
    bool EChanged() const;
    void UpdateCaption();
    int CaptionUpdates() const { return FCaptionUpdates; }

    // ---- Rights (all granted without a server user) ----
    bool CheckAuthorization(const QString& right);
    bool CanModifyObject(const IQV_RESTObject* object);
    void SetCurrentUser(TQV_User* user) { FCurrentUser = user; }

    // ---- Listener lists ----
    void AddListener(TQVListenerList list, QObject* listener);
    void RemoveListener(TQVListenerList list, QObject* listener);
    int ListenerCount(TQVListenerList list) const { return FListeners.Count(list); }
    void NotifyGuestListChange(bool force);
    void NotifySeatListChange(bool force);
    void BeginListUpdate() { FInListUpdate = true; }
    void EndListUpdate() { FInListUpdate = false; }

    // ---- Busy flags ----
    bool FLoading = false;
    bool FSyncing = false;
    bool FInImport = false;
    // Whether a list update was open already when the import began.
    bool FImportHeldListUpdate = false;
    bool FExiting = false;
    bool FInListUpdate = false;
    // Whether the loaded event is an event database.
    bool FExtendedFormat = false;
    void SetBusyFlags(bool loading, bool syncing) {
        FLoading = loading;
        FSyncing = syncing;
    }
    bool IsExiting() const { return FExiting; }

    // ---- Seat geometry ----
    float GetSeatScaleFactor() const { return FSeatGeometry.ScaleFactor; }
    float GetSeatDistance() const { return FSeatGeometry.SeatDistance; }
    // The change handler of the system data set while the settings dialog runs.
    void SystemSettingChanged(const QString& fieldname);

    // The guest and seat filters of "filters.xml", read on first use; null when the file
    // cannot be read (logged).
    TQV_FilterSet* FilterSet();

    // ---- IQVShellServices ----
    TCustomIniFile* ProgramConfig() override { return FProgramIni.get(); }
    QString StoredLanguage() override;
    void StoreLanguage(const QString& code) override;
    QString GetEventFileName() override { return EventFileName(); }
    TCustomIniFile* UserSettings() override { return FUserIni.get(); }
    void ShowLogConsole() override;

    // ---- IQVDataServices ----
    TGenericDataSet* GetDataSetByName(const QString& name) override { return DataSetByName(name); }
    QString ReadConfigString(const QString& section, const QString& key,
                             const QString& def) override;
    QStringList ReadDefaultsSectionValues(const QString& section) override;
    bool IsLoading() override { return FLoading; }
    bool IsSyncing() override { return FSyncing; }
    bool IsImporting() override { return FInImport; }
    bool InListUpdate() override { return FInListUpdate; }
    void SetImporting(bool importing) override;
    void ShowImportProgress(bool show) override;
    IQVRESTClient* RESTClient() override;
    // The loaded event's name names a server event ("QVDB://" and its GUID).
    bool ServerEventOpen() override;
    TQV_User* CurrentUser() override { return FCurrentUser; }
    void NotifyListeners(TQVListenerList list, quint32 message) override;
    TQV_Event* CurrentEvent() override { return FEvent.get(); }
    void EventModifiedChanged(TQV_Event* event) override;
    TRoleConfig* RoleConfig() override { return FRoleConfig.get(); }
    TQV_Defaulter* Defaulter() override;
    // The type the guest field catalogue gives the field; qvUndefined before the catalogue is
    // made and for fields it does not know.
    TQVDatatype GetGuestFieldDatatype(const QString& fieldname) override;

    // The user's settings file, which the server host wraps in its server-backed settings while
    // online.
    std::unique_ptr<TCustomIniFile>& UserIniRef() { return FUserIni; }

private:
    void Deliver(TQVListenerList list, quint32 message);
    void ScheduleActionUpdate();

    // A problem found while the settings files are opened, logged once the language is known.
    struct TStartupNote {
        QString msgid;
        QVariantList args;
    };
    void NoteFileState(const QString& path, const TUTF8IniFile& file);
    std::unique_ptr<TUTF8IniFile> OpenIni(const QString& path, bool noteMissing);
    std::unique_ptr<TCustomIniFile> Overlay(const QString& path, std::unique_ptr<TCustomIniFile> below);

    QWidget* FDialogParent;
    TQVEventHubHooks FHooks;
    std::vector<TStartupNote> FStartupNotes;
    std::unique_ptr<TCustomIniFile> FUserIni;
    std::unique_ptr<TCustomIniFile> FProgramIni;
    std::unique_ptr<TCustomIniFile> FDefaultsIni;
    QString FPartnerId;
    std::unique_ptr<TGenericDataSet> FSystemData;
    std::unique_ptr<TGenericDataSet> FLocalData;
    std::unique_ptr<TGenericDataSet> FImportData;
    std::unique_ptr<TGenericDataSet> FExportData;
    std::unique_ptr<TRoleConfig> FRoleConfig;
    std::unique_ptr<TQV_Defaulter> FDefaulter;
    std::unique_ptr<TQV_Event> FEvent;
    std::unique_ptr<TQV_FilterSet> FFilterSet;
    std::unique_ptr<TGuestDatasetFields> FGuestFields;
    bool FFilterSetRead = false;
    TQVListenerLists FListeners;
    TQV_User* FCurrentUser = nullptr;
    QString FLoadedEventFileName;
    TSeatGeometry FSeatGeometry;
    int FCaptionUpdates = 0;
};

} // namespace qv
