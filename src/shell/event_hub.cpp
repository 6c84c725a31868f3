/*
 * Builds, serves and takes down the state that the model and the windows share while the program
 * runs. At start-up the settings files are stacked into one chain, the system data set is filled
 * with its help, and the language read from that data set releases the messages held back until
 * then. Later, changes come in through SetEModified and the notify methods, are checked against
 * the busy flags and end in listener messages, a new caption or a scheduled action update. Windows
 * are reached through optional hooks, each tested before its call. Closing runs the other way:
 * settings are saved while their files are open, then the event goes before the data sets.
 */
#include "shell/event_hub.h"

#include "controls/color_pick_combo.h"
#include "dialogs/log_console.h"
#include "eventdata/defaulter.h"
#include "eventdata/event.h"
#include "eventdata/filters.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/guest_dataset.h"
#include "eventdata/field_items.h"
#include "eventdata/import_progress.h"
#include "eventdata/role.h"
#include "eventdata/role_image.h"
#include "eventdata/user_data.h"
#include "exchange/ui/import_progress_dialog.h"
#include "foundation/errors.h"
#include "foundation/ini_file.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "foundation/paths.h"
#include "plan/role_images.h"
#include "shell/event_locks.h"
#include "shell/server_host.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QUuid>

namespace qv {

namespace {

// Looked up with GetUserConfigPath, unlike the program's own ini files, which come from
// GetConfigFilePath.
const QString kUserIniName = QStringLiteral("qvuser.ini");

} // namespace

// Looks the message up by its id, with the English text as fallback; an id absent from the table
// falls back to the id itself. The args fill the placeholders in order, so each call must pass
// them in the order of the text: SETTINGS_FILE_UNREADABLE takes the path first, then the reason.
void LogSettingsMessage(const QString& msgid, const QVariantList& args) {
    static const QHash<QString, QString> english{
        {QStringLiteral("SETTINGS_FILE_MISSING"), QStringLiteral("%s was not found; its defaults are used")},
        {QStringLiteral("SETTINGS_FILE_UNREADABLE"),
         QStringLiteral("%s was skipped and its defaults are used: %s")},
        {QStringLiteral("CONFIG_FOLDER_MISSING"),
         QStringLiteral("The configuration folder %s is missing; the built-in defaults are used")},
        {QStringLiteral("LANGUAGE_UNKNOWN"),
         QStringLiteral("The language \"%s\" is not offered; %s is used instead")},
        {QStringLiteral("SERVER_OFFLINE"),
         QStringLiteral("The server %s is not used: this installation works offline")},
        {QStringLiteral("SETTING_NOT_A_COLOR"),
         QStringLiteral("The setting %s (\"%s\") is not a colour; the default is used")},
        {QStringLiteral("WINDOWPOS_IGNORED"),
         QStringLiteral("The stored window position %d, %d, %d x %d lies off every screen; the "
                        "default position is used")},
        {QStringLiteral("SETTINGS_NOT_SAVED"),
         QStringLiteral("The settings could not be written to %s: %s")},
    };
    TQVLogger::Log(FormatText(LocalizeTextLF(QStringLiteral("LOG_MESSAGES"), msgid,
                                             english.value(msgid, msgid)),
                              args));
}

TQVEventHub::TQVEventHub(QWidget* dialogParent, TQVEventHubHooks hooks)
    : FDialogParent(dialogParent), FHooks(std::move(hooks)) {}

// Running the release a second time does no harm: the pointers are null by then, and resetting a
// null pointer does nothing.
TQVEventHub::~TQVEventHub() {
    // The window frees the event on its way out; a window whose creation failed did not, and
    // the event tells the listener lists it is going: it goes first.
    FreeEventAndData();
}

// ---- Start-up ------------------------------------------------------------------------------

void TQVEventHub::CreateDataSets() {
    // The export data set is not among these; until CreateExportData has run, DataSetByName
    // answers null for "EXPORTDATA".
    FSystemData = std::make_unique<TGenericDataSet>();
    FImportData = std::make_unique<TGenericDataSet>();
    FLocalData = std::make_unique<TGenericDataSet>();
}

// A read error is tested before absence, so a call leaves one note at most, and none for a file
// that exists and was read without error.
void TQVEventHub::NoteFileState(const QString& path, const TUTF8IniFile& file) {
    if (!file.ReadError().isEmpty())
        FStartupNotes.push_back({QStringLiteral("SETTINGS_FILE_UNREADABLE"),
                                 {QDir::toNativeSeparators(path), file.ReadError()}});
    else if (!QFileInfo::exists(path))
        FStartupNotes.push_back(
            {QStringLiteral("SETTINGS_FILE_MISSING"), {QDir::toNativeSeparators(path)}});
}

// The ini object is returned even when the file is absent, so callers need no null check. With
// noteMissing false an absent file passes silently, while an existing one that cannot be read is
// still noted.
std::unique_ptr<TUTF8IniFile> TQVEventHub::OpenIni(const QString& path, bool noteMissing) {
    auto ini = std::make_unique<TUTF8IniFile>(path);
    if (noteMissing || QFileInfo::exists(path)) NoteFileState(path, *ini);
    return ini;
}

// Lays the file over `below` when it exists; otherwise `below` stays on top.
std::unique_ptr<TCustomIniFile> TQVEventHub::Overlay(const QString& path,
                                                     std::unique_ptr<TCustomIniFile> below) {
    // Ownership of the lower layer passes through: it is either handed straight back or moved into
    // the overlay, so the caller always ends up with one pointer to the whole chain.
    if (!FileExistsAnyCase(path)) return below;
    auto overlay = std::make_unique<TUTF8ConfigFile>(ResolvePathCase(path), std::move(below));
    NoteFileState(path, *overlay);
    return overlay;
}

// The order matters: qvproconfig.ini lies over qvconfig.ini before the partner id is read, so
// either can supply it, and the id then names the last overlay. With the id "ABC" that is
// qvconfig_ABC.ini. A missing folder is only noted; the files are opened all the same.
void TQVEventHub::OpenSettingsFiles() {
    const QString configDir = GetConfigFilePath(QString());
    if (!QFileInfo(configDir).isDir())
        FStartupNotes.push_back(
            {QStringLiteral("CONFIG_FOLDER_MISSING"), {QDir::toNativeSeparators(configDir)}});

    FUserIni = OpenIni(GetUserConfigPath(kUserIniName), true);
    std::unique_ptr<TCustomIniFile> program =
        OpenIni(GetConfigFilePath(QStringLiteral("qvconfig.ini")), true);
    program = Overlay(GetConfigFilePath(QStringLiteral("qvproconfig.ini")), std::move(program));
    FPartnerId = program->ReadString(QStringLiteral("Product Customization"),
                                     QStringLiteral("PartnerId"), FPartnerId);
    if (!FPartnerId.isEmpty()) SetPartnerFolder(FPartnerId);
    program = Overlay(GetConfigFilePath(QStringLiteral("qvconfig_") + FPartnerId + QStringLiteral(".ini")),
                      std::move(program));
    // Stored only once the chain is complete; until then ReadConfigString answers with the
    // caller's default.
    FProgramIni = std::move(program);
    FDefaultsIni = OpenIni(GetConfigFilePath(QStringLiteral("qvdefaults.ini")), true);
}

// Needs the data sets of CreateDataSets, which it uses without a null check, and the program
// configuration. The fixed fields are set after the defaults are loaded.
void TQVEventHub::InitSystemFields() {
    FSystemData->LoadDefaults(QStringLiteral("SYSTEMDATA"));
    InitFixedSystemFields(*FSystemData, FProgramIni.get());
}

// Compares without regard to case or outer blanks: " de " becomes "DE" and matches a listed "de".
// If the list is "en", "de" and the field holds "xx", "EN" is set and a note is added; with an
// empty list the fallback is also "EN". The LANGUAGE field itself is not rewritten here.
void TQVEventHub::SwitchLanguage() {
    QString lang = FSystemData->GetField(QStringLiteral("LANGUAGE")).trimmed().toUpper();
    const QStringList known = GetLanguageCodes(FProgramIni.get());
    const bool isKnown = std::any_of(known.begin(), known.end(), [&](const QString& code) {
        return code.compare(lang, Qt::CaseInsensitive) == 0;
    });
    if (!isKnown) {
        const QString fallback = known.isEmpty() ? QStringLiteral("EN") : known.first().toUpper();
        FStartupNotes.push_back({QStringLiteral("LANGUAGE_UNKNOWN"), {lang, fallback}});
        lang = fallback;
    }
    SetLanguage(lang);
    if (FHooks.LanguageSwitched) FHooks.LanguageSwitched();
    // Problems of the settings files are logged once texts can be looked up.
    for (const TStartupNote& note : FStartupNotes) LogSettingsMessage(note.msgid, note.args);
    // Emptied so that another language switch does not log the same notes again.
    FStartupNotes.clear();
}

void TQVEventHub::LoadSettings() {
    FSeatGeometry = LoadSystemSettings(*FSystemData, FUserIni.get(), FProgramIni.get());
}

// Logs at once instead of adding a note, because the notes have already been written out by
// SwitchLanguage. After an EInOutError no new rules are stored; other exceptions reach the caller.
void TQVEventHub::LoadDefaulter() {
    const QString defaulting = TQV_Defaulter::DefaultingFilePath(FPartnerId.trimmed());
    try {
        FDefaulter = std::make_unique<TQV_Defaulter>(defaulting);
    } catch (const EInOutError& e) {
        LogSettingsMessage(QStringLiteral("SETTINGS_FILE_UNREADABLE"),
                           {QDir::toNativeSeparators(defaulting), e.Message()});
    }
}

void TQVEventHub::CreateEvent() {
    FRoleConfig = std::make_unique<TRoleConfig>();
    FEvent = std::make_unique<TQV_Event>(QUuid::createUuid());
    // The role pictures serve seats and guests; "roles.xml" (or the partner's variant) gives
    // the role tree. A file that cannot be read is logged and leaves the built-in root role.
    SetRoleImages(FRoleConfig->RoleImageList());
    // The role configuration gets the event before its reset, so the reset already runs with the
    // event in place.
    FRoleConfig->SetEventData(FEvent.get());
    QString roleError;
    // A reset that fails without giving a text is passed over silently.
    if (!FRoleConfig->ResetRoleAndImageConfig(&roleError) && !roleError.isEmpty())
        TQVLogger::Log(roleError);
}

// The field names are published after Initialize, so the local field reflects the configured
// catalogue. Without a program configuration the catalogue exists but is not initialized.
void TQVEventHub::CreateGuestFields() {
    FGuestFields = std::make_unique<TGuestDatasetFields>();
    if (FProgramIni) FGuestFields->Initialize(*FProgramIni);
    if (FLocalData) FLocalData->SetField(QStringLiteral("GUESTDATA_FIELDS"), FGuestFields->GetFieldNames());
}

TQVDatatype TQVEventHub::GetGuestFieldDatatype(const QString& fieldname) {
    const TFieldItem* item = FGuestFields ? FGuestFields->GetField(fieldname) : nullptr;
    return item ? item->Datatype() : qvUndefined;
}

void TQVEventHub::CreateExportData() {
    FExportData = std::make_unique<TGenericDataSet>();
    FExportData->LoadDefaults(QStringLiteral("EXPORTDATA"));
}

// Needs the role configuration made by CreateEvent. File name and caption are left alone; callers
// set them through SetLoadedEventFileName and UpdateCaption.
std::unique_ptr<TQV_Event> TQVEventHub::ReplaceEvent(std::unique_ptr<TQV_Event> event) {
    std::unique_ptr<TQV_Event> old = std::move(FEvent);
    // What the program held for the server about the event that goes, goes with it: the way
    // out sent it or asked about it before. Nothing of it reaches the event that comes, even
    // when that is the same event of the server loaded afresh.
    if (IQVRESTClient* client = old ? RESTClient() : nullptr) client->EventLeft(old->EEventID());
    FEvent = std::move(event);
    // Pointed at the new event before the old one is handed back, since the caller may free that
    // one at once.
    FRoleConfig->SetEventData(FEvent.get());
    return old;
}

// ---- Close ---------------------------------------------------------------------------------

QString TQVEventHub::SaveSettings() {
    // The user's settings file must still be open, so this has to run before CloseSettingsFiles.
    // An error while the colours are written also skips the system settings.
    try {
        TColorPickerForm::SaveColorConfig(*FUserIni);
        SaveSystemSettings(*FSystemData, *FUserIni);
    } catch (const EQVError& e) {
        LogSettingsMessage(QStringLiteral("SETTINGS_NOT_SAVED"),
                           {QDir::toNativeSeparators(FUserIni->FileName()), e.Message()});
        return e.Message();
    }
    return {};
}

void TQVEventHub::FreeEventAndData() {
    FListeners.Clear();
    // While the event goes, unforced list notifications and changes of the modified flag are
    // ignored.
    FLoading = true;
    // reset() clears the pointer before it destroys the event, so a call arriving from the
    // destructor finds no open event, and EventModifiedChanged ignores it.
    FEvent.reset();
    // The images belong to the role configuration, so the shared pointer to them is cleared before
    // their owner goes.
    SetRoleImages(nullptr);
    FRoleConfig.reset();
    FLoading = false;
    FExportData.reset();
    FImportData.reset();
    FLocalData.reset();
    FSystemData.reset();
    // Left set on purpose of the close: from here on NotifyListeners delivers nothing.
    FLoading = true;
    FDefaulter.reset();
}

void TQVEventHub::CloseSettingsFiles() {
    FUserIni.reset();
    FProgramIni.reset();
    FDefaultsIni.reset();
}

// ---- Data sets -----------------------------------------------------------------------------

TGenericDataSet* TQVEventHub::DataSetByName(const QString& name) {
    // Names match in any case; an unknown name gives null. The pointer for "EVENTDATA" is the open
    // event itself, so it must not be kept across ReplaceEvent.
    const QString n = name.toUpper();
    if (n == QLatin1String("SYSTEM") || n == QLatin1String("SYSTEMDATA")) return FSystemData.get();
    if (n == QLatin1String("EVENTDATA")) return FEvent.get();
    if (n == QLatin1String("EVENTPLAN")) return FEvent ? FEvent->EventPlanData() : nullptr;
    if (n == QLatin1String("EVENTBUDGET")) return FEvent ? FEvent->EventBudgetRecord() : nullptr;
    if (n == QLatin1String("LOCAL")) return FLocalData.get();
    if (n == QLatin1String("IMPORTDATA")) return FImportData.get();
    if (n == QLatin1String("EXPORTDATA")) return FExportData.get();
    return nullptr;
}

QString TQVEventHub::ReadConfigString(const QString& section, const QString& key,
                                      const QString& def) {
    return FProgramIni ? FProgramIni->ReadString(section, key, def) : def;
}

QStringList TQVEventHub::ReadDefaultsSectionValues(const QString& section) {
    return FDefaultsIni ? FDefaultsIni->ReadSectionValues(section) : QStringList();
}

QString TQVEventHub::StoredLanguage() {
    return FSystemData ? FSystemData->GetField(QStringLiteral("LANGUAGE")) : QString();
}

void TQVEventHub::StoreLanguage(const QString& code) {
    if (FSystemData) FSystemData->SetField(QStringLiteral("LANGUAGE"), code);
}

void TQVEventHub::ShowLogConsole() {
    // The qualifier is needed: without it the name would find this method and call itself without
    // end.
    qv::ShowLogConsole();
}

IQVRESTClient* TQVEventHub::RESTClient() {
    return FHooks.RESTClient ? FHooks.RESTClient() : nullptr;
}

bool TQVEventHub::ServerEventOpen() {
    return NamesServerEvent(FLoadedEventFileName);
}

// A hook that is set decides alone, even when it answers null; the hub's own rules serve only when
// there is no hook.
TQV_Defaulter* TQVEventHub::Defaulter() {
    return FHooks.Defaulter ? FHooks.Defaulter() : FDefaulter.get();
}

// ---- Modified flag and caption -------------------------------------------------------------

void TQVEventHub::SetLoadedEventFileName(const QString& name) {
    // Whatever took the file's place (another file, a new event, an event of the server), the
    // file is free for others again.
    if (!SameEventFile(FLoadedEventFileName, name)) RemoveLockFile(FLoadedEventFileName);
    // Assigned after the lock is dealt with, because the comparison needs the old name, and before
    // the client is told, so that ServerEventOpen already answers for the new one.
    FLoadedEventFileName = name;
    if (IQVRESTClient* client = FHooks.RESTClient ? FHooks.RESTClient() : nullptr) client->EventReplaced();
    if (FSystemData) FSystemData->SetField(QStringLiteral("SYS_EVENTFILENAME"), name);
}

QString TQVEventHub::EventFileName() const {
    if (!FLoadedEventFileName.isEmpty()) return FLoadedEventFileName;
    return LocalizeString(QStringLiteral("UI_LABELS"), QStringLiteral("NEW_EVENT_FILENAME"),
                          QStringLiteral("NewEvent.qve"));
}

bool TQVEventHub::EModified() const {
    return FEvent && FEvent->IsModified();
}

bool TQVEventHub::EChanged() const {
    // The hook is asked only when the event itself is unmodified.
    return EModified() || (FHooks.HoldsChangesApart && FHooks.HoldsChangesApart());
}

void TQVEventHub::SetEModified(bool value) {
    if (FLoading || !FEvent) return;
    // The event keeps the flag and reports a change of it (EventModifiedChanged).
    FEvent->SetEModified(value);
    // The model changed all the same.
    ScheduleActionUpdate();
}

void TQVEventHub::EventModifiedChanged(TQV_Event* event) {
    // An event that is not the open one, such as one already replaced, must not change the
    // caption.
    if (event == nullptr || event != FEvent.get()) return;
    UpdateCaption();
    // Save is enabled exactly while the event is modified.
    ScheduleActionUpdate();
}

void TQVEventHub::UpdateCaption() {
    QString title;
    if (NamesServerEvent(FLoadedEventFileName)) {
        // An event on the server has no file name: its own name stands for it ("EVT_TITLE";
        // events stored by earlier versions call it "EVENTNAME").
        if (FEvent) title = FEvent->GetField(QStringLiteral("EVT_TITLE")).trimmed();
        if (FEvent && title.isEmpty()) title = FEvent->GetField(QStringLiteral("EVENTNAME")).trimmed();
    } else if (!FLoadedEventFileName.isEmpty()) {
        // completeBaseName cuts only the last suffix: "Gala.final.qve" gives "Gala.final", and
        // with unsaved changes the caption reads "Quorvel - Gala.final*".
        title = QFileInfo(NormalizeSeparators(FLoadedEventFileName)).completeBaseName();
    }
    // Catches a new event without a file as well as a server event whose name fields are both
    // blank.
    if (title.isEmpty())
        title = LocalizeString(QStringLiteral("UI_LABELS"), QStringLiteral("UNTITLED_EVENT"),
                               QStringLiteral("UNTITLED_EVENT"));
    QString caption = QStringLiteral("Quorvel - ") + title;
    if (EChanged()) caption += u'*';
    if (FHooks.ShowCaption) FHooks.ShowCaption(caption);
    ++FCaptionUpdates;
}

void TQVEventHub::ScheduleActionUpdate() {
    if (FHooks.ScheduleActionUpdate) FHooks.ScheduleActionUpdate();
}

// ---- Rights --------------------------------------------------------------------------------

bool TQVEventHub::CheckAuthorization(const QString& right) {
    TQV_User* user = CurrentUser();
    return !user || user->IsAuthorized(right);
}

bool TQVEventHub::CanModifyObject(const IQV_RESTObject* object) {
    TQV_User* user = CurrentUser();
    return !user || user->CanModifyObject(object);
}

// ---- Listener lists ------------------------------------------------------------------------

void TQVEventHub::AddListener(TQVListenerList list, QObject* listener) {
    FListeners.Add(list, listener);
}

void TQVEventHub::RemoveListener(TQVListenerList list, QObject* listener) {
    FListeners.Remove(list, listener);
}

void TQVEventHub::Deliver(TQVListenerList list, quint32 message) {
    // A list changed, whoever changed it (another user's change on the server too): what is
    // made of the event (report pages) is out of date; not again where the views only catch up
    // with a change noted before.
    if (FEvent && !FEvent->ViewsFollowNotedChange()) FEvent->NoteChange();
    FListeners.Deliver(list, message);
    // A list changed: the actions follow.
    ScheduleActionUpdate();
}

void TQVEventHub::NotifyGuestListChange(bool force) {
    if (!force && (FLoading || FSyncing || FInListUpdate)) return;
    Deliver(TQVListenerList::GuestList, WM_GUESTLISTCHANGE);
}

void TQVEventHub::NotifySeatListChange(bool force) {
    // Unlike the guest list, the seat list stays silent during a list update even when forced;
    // force overrides only loading and syncing.
    if (FInListUpdate) return;
    if (!force && (FLoading || FSyncing)) return;
    Deliver(TQVListenerList::SeatList, WM_SEATLISTCHANGE);
}

void TQVEventHub::NotifyListeners(TQVListenerList list, quint32 message) {
    // Loading holds back every list, and the cases add flags for single lists. A held message is
    // dropped, not queued, so whoever sets a flag must notify once it is cleared.
    bool held = FLoading;
    switch (list) {
    case TQVListenerList::GuestList:
        // Other messages to the guest list still pass during syncing and list updates.
        if (message == WM_GUESTLISTCHANGE) held = held || FSyncing || FInListUpdate;
        break;
    case TQVListenerList::GroupList:
        held = held || FSyncing || FInImport;
        break;
    case TQVListenerList::TicketChange:
        held = held || FInImport;
        break;
    case TQVListenerList::SeatList:
        held = held || FSyncing || FInListUpdate;
        break;
    default:
        break;
    }
    if (!held) Deliver(list, message);
}

// ---- Imports -------------------------------------------------------------------------------

void TQVEventHub::SetImporting(bool importing) {
    // Needed for balance: a second "true" would record the import's own list update as one open
    // before, so it would never be ended, and would stack a second wait cursor that a single
    // restore does not remove.
    if (importing == FInImport) return;
    FInImport = importing;
    if (importing) {
        // If a list update was open before, it stays open after the import; if not, the one begun
        // here is ended with it.
        FImportHeldListUpdate = FInListUpdate;
        BeginListUpdate();
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::restoreOverrideCursor();
        if (!FImportHeldListUpdate) EndListUpdate();
    }
    ScheduleActionUpdate();
}

void TQVEventHub::ShowImportProgress(bool show) {
    if (show)
        TFormImportProgressDialog::ShowImportProgressDialog(ProgramImportProgress(), FDialogParent);
    else
        TFormImportProgressDialog::CloseImportProgressDialog();
}

// ---- Filters -------------------------------------------------------------------------------

TQV_FilterSet* TQVEventHub::FilterSet() {
    if (!FFilterSetRead) {
        // Set before the attempt, so a file that fails is read and logged once; later calls return
        // null without another try.
        FFilterSetRead = true;
        try {
            FFilterSet = std::make_unique<TQV_FilterSet>(TQV_FilterSet::FilterFilePath());
        } catch (const EQVError& e) {
            LogSettingsMessage(QStringLiteral("SETTINGS_FILE_UNREADABLE"),
                               {QDir::toNativeSeparators(TQV_FilterSet::FilterFilePath()), e.Message()});
        }
    }
    return FFilterSet.get();
}

// ---- Settings change handler ---------------------------------------------------------------

void TQVEventHub::SystemSettingChanged(const QString& fieldname) {
    // Only the seat width takes effect at once; the seat distance keeps the value from
    // LoadSettings.
    if (fieldname.compare(QLatin1String("SYS_SEATWIDTH"), Qt::CaseInsensitive) == 0)
        FSeatGeometry.ScaleFactor = ChangedSeatWidth(*FSystemData);
}

} // namespace qv
