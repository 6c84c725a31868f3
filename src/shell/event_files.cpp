// The life of the event file: new, open, save and save as, the locks of the open event, the
// recent files, dropped files, the event opened at start and the automatic copies.

#include "shell/event_files.h"

#include "cards/card_persist.h"
#include "cards/card_store.h"
#include "controls/action_command.h"
#include "controls/drop_files_target.h"
#include "controls/menus.h"
#include "controls/picture_dialog.h"
#include "eventdata/event.h"
#include "eventdata/event_busy.h"
#include "eventdata/event_xml_file.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/guest_group_list.h"
#include "eventdata/role.h"
#include "eventdata/room_list.h"
#include "foundation/checked_file.h"
#include "foundation/context_actions.h"
#include "foundation/date_time.h"
#include "foundation/errors.h"
#include "foundation/ini_file.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "server/rest_module.h"
#include "shell/action_table.h"
#include "shell/auto_save.h"
#include "shell/event_database_link.h"
#include "shell/event_hub.h"
#include "shell/event_locks.h"
#include "shell/kept_copies.h"
#include "shell/recent_files.h"
#include "shell/session_end.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMap>
#include <QMenu>
#include <QScopedValueRollback>
#include <QTimer>
#include <QUuid>

#include <new>

namespace qv {

namespace {

// While a dialog is open the automatic copy waits this long before it tries again.
constexpr int kEventAutoSaveRetryMs = 2000;

// When the name is no regular file, says what it is instead (missing, a folder, or a named pipe,
// a device or a link to one) and answers true; a regular file (or a link to one) can be tried.
bool SayWhyNoEventFile(const QString& filename) {
    const QFileInfo info(filename);
    if (info.isFile()) return false;
    const QString shown = QDir::toNativeSeparators(filename);
    if (!info.exists())
        ShowErrorFmt(QStringLiteral("EVENT_FILE_MISSING"), {shown});
    else if (info.isDir())
        ShowErrorFmt(QStringLiteral("EVENT_FILE_IS_FOLDER"), {shown});
    else
        ShowErrorFmt(QStringLiteral("EVENT_FILE_NOT_REGULAR"), {shown});
    return true;
}

// "plan.qve" keeps its previous content in "plan.qve.bak".
QString EventBackupFileName(const QString& filename) {
    const QFileInfo info(filename);
    return JoinPath(info.path(), info.completeBaseName() + QStringLiteral(".qve.bak"));
}

// The name Save As proposes for an event without a file of its own: the event's title made a
// file name (characters no file name may hold become "_"), else the default new event name.
QString SaveAsTitleFileName(const QString& title) {
    QString name;
    for (const QChar c : title.simplified())
        name += (c.unicode() < 32 || QStringView(u"/\\:*?\"<>|").contains(c)) ? QChar(u'_') : c;
    while (name.endsWith(u'.') || name.endsWith(u' ')) name.chop(1);
    if (name.isEmpty())
        return LocalizeString(QStringLiteral("UI_LABELS"), QStringLiteral("NEW_EVENT_FILENAME"),
                              QStringLiteral("NewEvent.qve"));
    return name + QStringLiteral(".qve");
}

} // namespace

TQVEventFiles::TQVEventFiles(TQVEventHub& hub, TQVActionTable& actions, QWidget* dialogParent,
                             TQVEventFileHooks hooks)
    : FHub(hub), FActions(actions), FDialogParent(dialogParent), FHooks(std::move(hooks)) {
    setObjectName(QStringLiteral("EventFiles"));
}

TQVEventFiles::~TQVEventFiles() = default;

TQVRESTModule* TQVEventFiles::RESTModule() const {
    return FHooks.RESTModule ? FHooks.RESTModule() : nullptr;
}

// ---- Actions -------------------------------------------------------------------------------

void TQVEventFiles::CreateActions() {
    QAction* newEvent = FActions.AddAction(QStringLiteral("NEWEVENT"));
    ConnectCommand(newEvent, this, [this] { NewEvent(); });
    QAction* load = FActions.AddAction(QStringLiteral("LOADEVENT"));
    ConnectCommand(load, this, [this] { LoadEvent(); });
    QAction* save = FActions.AddAction(QStringLiteral("SAVEEVENT"));
    ConnectCommand(save, this, [this] { FHooks.SaveEvent(); });
    // Typed text that is not in the event yet is a change to save, too: the button and the
    // caption's "*" follow it.
    FActions.SetActionUpdate(save, [this](QAction* a) {
        const bool changed = FHub.EChanged();
        a->setEnabled(changed);
        if (changed != FCaptionShowsChange) {
            FCaptionShowsChange = changed;
            FHub.UpdateCaption();
        }
    });
    QAction* saveAs = FActions.AddAction(QStringLiteral("SAVEEVENTAS"));
    ConnectCommand(saveAs, this, [this] { SaveEventAs(); });
    QAction* recent = FActions.AddAction(QStringLiteral("RECENTFILES_SEL"));
    FRecentFilesMenu = new QMenu(FDialogParent);
    FRecentFilesMenu->setObjectName(QStringLiteral("RecentFilesMenu"));
    recent->setMenu(FRecentFilesMenu);
    FActions.SetActionUpdate(recent, [this](QAction*) { UpdateRecentFilesMenu(); });

    FAutoSaveTimer = new QTimer(this);
    FAutoSaveTimer->setObjectName(QStringLiteral("AutoSaveTimer"));
    connect(FAutoSaveTimer, &QTimer::timeout, this, &TQVEventFiles::AutoSaveTimerTimer);
}

QString TQVEventFiles::EventFileFilter(const QString& key) const {
    return LocalizeString(QStringLiteral("FILE_FILTERS"), key,
                          QStringLiteral("Quorvel Event (*.qve)|*.qve|Quorvel Event Database (*.qvex)|*.qvex"));
}

// ---- Questions and dialogs -----------------------------------------------------------------

TQVSaveAnswer TQVEventFiles::AskSaveChanges() {
    switch (AskYesNoCancel(QStringLiteral("SAVE_CHANGES"))) {
    case mrYes:
        return TQVSaveAnswer::Yes;
    case mrNo:
        return TQVSaveAnswer::No;
    default:
        return TQVSaveAnswer::Cancel;
    }
}

QString TQVEventFiles::ChooseEventFileToOpen(const QString& folder, const QString& filter) {
    QFileDialog dialog(FDialogParent, QString(), folder, PipeFilterToDialogFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("qve"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().constFirst();
}

QString TQVEventFiles::ChooseEventFileToSave(const QString& folder, const QString& proposed,
                                             const QString& filter) {
    QFileDialog dialog(FDialogParent, QString(), JoinPath(folder, proposed),
                       PipeFilterToDialogFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("qve"));
    // The proposed name's type is the type shown: an event database is offered as one.
    if (QFileInfo(proposed).suffix().compare(QLatin1String("qvex"), Qt::CaseInsensitive) == 0) {
        for (const QString& type : dialog.nameFilters()) {
            const QString patterns = type.section(u'(', -1).section(u')', 0, 0).trimmed();
            if (patterns.compare(QLatin1String("*.qvex"), Qt::CaseInsensitive) != 0) continue;
            dialog.selectNameFilter(type);
            dialog.setDefaultSuffix(QStringLiteral("qvex"));
            break;
        }
    }
    // A name without extension takes the chosen type's: an event file or an event database.
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& chosen) {
        dialog.setDefaultSuffix(chosen.contains(QLatin1String("*.qvex")) ? QStringLiteral("qvex") : QStringLiteral("qve"));
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().constFirst();
}

QString TQVEventFiles::EQVEBrowseDir() const {
    const TGenericDataSet& system = *FHub.SystemData();
    const QString browse = system.GetField(QStringLiteral("QVE_BROWSEDIR")).trimmed();
    if (!browse.isEmpty() && QFileInfo(NormalizeSeparators(browse)).isDir()) return browse;
    const QString data = system.GetField(QStringLiteral("QVE_DATADIR")).trimmed();
    return data.isEmpty() ? EventDataFolder() : data;
}

QString TQVEventFiles::EventDataFolder() const {
    const QString folder = FHub.SystemData()->GetField(QStringLiteral("SYS_EVENTDATAFOLDER")).trimmed();
    return folder.isEmpty() ? GetDocumentsDataFolder() : folder;
}

void TQVEventFiles::EventDataFolderChanged() {
    // A new event folder is where the Open and Save dialogs start next, whatever folders they
    // remembered before.
    FHub.SystemData()->SetField(QStringLiteral("QVE_DATADIR"), QString());
    FHub.SystemData()->SetField(QStringLiteral("QVE_BROWSEDIR"), QString());
}

void TQVEventFiles::SetEQVEBrowseDir(const QString& folder) {
    if (QFileInfo(folder).isDir()) FHub.SystemData()->SetField(QStringLiteral("QVE_BROWSEDIR"), folder);
}

// ---- Loading -------------------------------------------------------------------------------

bool TQVEventFiles::LoadEventFile(const QString& filename, bool isTemplate, const TQVEventSource& source) {
    if (RefuseWhileEventBusy()) return false;
    if (!QFileInfo(filename).isFile()) return false;
    const bool database = IsEventDatabaseFile(filename);
    if (database && !EventDatabaseAvailable()) {
        ShowLoadFailed(EventDatabaseUnavailableText(filename));
        return false;
    }
    const QString previous = FHub.ELoadedEventFileName();
    const bool reopening = SameEventFile(previous, filename);
    // A template is read, not taken: it gets no lock.
    const std::unique_ptr<TEventLock> lock = isTemplate ? nullptr : EventLockOf(filename);
    if (lock && !lock->Acquire()) return false;

    // A local event works without the server.
    if (TQVRESTModule* server = RESTModule()) server->SetERESTOnline(false);
    FHub.FLoading = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::unique_ptr<TQV_Event> loaded;
    QString error;
    // What is read is not what the file holds: a copy, or an automatic copy newer than the save.
    bool fromCopy = !source.Copy.isEmpty();
    try {
        if (fromCopy)
            loaded = LoadEventXMLFile(source.Copy, error);
        else if (database)
            loaded = ParseEventXML(ReadDatabaseEvent(filename, source.SavedOnly, &fromCopy), filename, error);
        else
            loaded = LoadEventXMLFile(filename, error);
    } catch (const EQVError& e) {
        loaded.reset();
        error = e.Message();
    } catch (const std::bad_alloc&) {
        loaded.reset();
        error = QStringLiteral("%1: there is not enough memory to read the event").arg(filename);
    }
    const bool ok = loaded != nullptr;
    // The cards of an event database are read while the open event is still there: whatever
    // their row holds, they are skipped with a message and the event opens without them.
    QString cardsSkipped;
    if (ok && database) cardsSkipped = ScanEventDatabaseCards(*FHub.LocalData(), filename);
    if (ok) {
        // The old event goes while loading is flagged, so its groups only release their roles.
        std::unique_ptr<TQV_Event> old = FHub.ReplaceEvent(std::move(loaded));
        if (FHooks.DetachRoomPanes) FHooks.DetachRoomPanes();
        old.reset();
        // The file's roles and images join the program's, and every group takes its role. This
        // cannot fail on the file's content: a group for which no role id is left goes without
        // a role (said below), so the event read is good once ParseEventXML returned it.
        AdoptLoadedEvent(*FHub.EventData());
        FHub.RoleConfig()->UpdateRoleTranslations();
        FHub.FExtendedFormat = database;
        // The user's card changes follow into the event database while it is open.
        if (!isTemplate) SetCardEventDatabase(database ? filename : QString());
        // The previous file is left (and its lock goes) only now that the new one is open.
        if (!isTemplate) FHub.SetLoadedEventFileName(filename);
    } else if (lock && !reopening) {
        lock->RemoveOwn();
    }
    FHub.FLoading = false;

    if (ok) {
        if (FHooks.ShowEventRooms) FHooks.ShowEventRooms();
        FHub.NotifyGuestListChange(false);
        FHub.NotifySeatListChange(false);
        // The "*" tells that what is shown differs from the file; its automatic copy is what it
        // was read from.
        FHub.EventData()->SetModified(fromCopy);
        FHub.EventData()->SetAutoSaveModified(false);
        FHub.UpdateCaption();
    }
    FHub.NotifyListeners(TQVListenerList::RoleList, WM_ROLELISTCHANGE);
    FHub.NotifyListeners(TQVListenerList::RoleImageList, WM_ROLEIMAGELISTCHANGE);
    QApplication::restoreOverrideCursor();
    FActions.ScheduleActionUpdate();
    ArmAutoSave();
    if (!ok) {
        // The event that was open stays open, with its lock.
        ShowLoadFailed(error);
        return false;
    }
    FHub.EventData()->GroupList()->WarnOfGroupsWithoutRole();
    // What the file held and the event was opened without: its next save does not keep it.
    if (const qint32 leftout = FHub.EventData()->FServerCopiesLeftOut; leftout > 0)
        ShowWarningFmt(QStringLiteral("SERVER_COPIES_LEFT_OUT"), {leftout});
    if (!cardsSkipped.isEmpty()) ShowWarningFmt(QStringLiteral("EVENTDB_CARDS_SKIPPED"), {cardsSkipped});
    return true;
}

bool TQVEventFiles::SettleEdits() {
    return !FHooks.SettleEdits || FHooks.SettleEdits();
}

void TQVEventFiles::ShowLoadFailed(const QString& reason) const {
    // An event was open when the window holds one read from a file or the server, or one with
    // changes; the blank new event of a start (or of File > New, unchanged) is none, and the
    // message does not say that it stays.
    const bool eventOpen = !FHub.ELoadedEventFileName().isEmpty() || FHub.EModified();
    ShowErrorFmt(eventOpen ? QStringLiteral("EVENT_LOAD_FAILED") : QStringLiteral("EVENT_LOAD_FAILED_NONE_OPEN"), {reason});
}

bool TQVEventFiles::LeaveEvent() {
    // Another way out that comes while the first waits for the server (the window system's close
    // button, before the waiting window shows) stays: the first one decides.
    if (FLeaving) return false;
    const QScopedValueRollback leaving(FLeaving, true);
    // What the windows hold and was not applied is asked about first: applied, it is a change of
    // the event that the next question offers to save.
    if (!SettleEdits()) return false;
    // Room Design ends as leaving it does: the plans it holds for the server go there.
    if (FHooks.SendRoomDesign) FHooks.SendRoomDesign();
    // The server holds a server event: what it does not have yet goes there, and only what it
    // still refuses is asked about.
    if (TQVRESTModule* server = RESTModule();
        server && FHub.ServerEventOpen() && (server->ERESTOnline() || server->KeepsChangesOffline()))
        return ConfirmUnsentServerChanges();
    if (!FHub.EChanged()) return true;
    switch (FHooks.AskSaveChanges()) {
    case TQVSaveAnswer::Cancel:
        return false;
    case TQVSaveAnswer::Yes:
        FHooks.SaveEvent();
        // A failed or cancelled save keeps the changes: nothing replaces the event then.
        return !FHub.EChanged();
    case TQVSaveAnswer::No:
        return true;
    }
    return false;
}

bool TQVEventFiles::OpenEventFile(const QString& name) {
    return OpenEventFileFrom(name, nullptr);
}

bool TQVEventFiles::OpenEventFileFrom(const QString& name, const TQVEventSource* chosen) {
    if (RefuseWhileEventBusy()) return false;
    // "quorvel plan.qve": the event is known by its full path from here on.
    const QString filename = name.isEmpty() ? name : QFileInfo(name).absoluteFilePath();
    // A recent file that was moved or deleted, or a name that is no file (a folder, a named
    // pipe): say so before anything else happens.
    if (SayWhyNoEventFile(filename)) return false;
    if (!LeaveEvent()) return false;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    TQVEventSource source = chosen ? *chosen : TQVEventSource();
    // A copy that an end without a question kept of the file is the planner's one record of
    // her change: it is named before the file opens without it.
    if (!chosen) {
        TQVKeptCopies record;
        if (const std::optional<TKeptCopy> kept = record.ToNameAtOpening(filename)) {
            const bool open = AskToOpenKeptCopy(*kept, false);
            // The program was told to end while the question was open: nobody answered, the
            // copy is named again, and the file is not opened (nor locked) on the way out.
            if (TQVUnattendedPrompts::AnswerForNobody()) return false;
            record.Answered(*kept, false, open);
            if (kept->Kind() == TKeptCopy::TKind::EventFile && open) source.Copy = kept->Copy;
            // An event database opens with its automatic copy; without it, as last saved.
            if (kept->Kind() == TKeptCopy::TKind::EventDatabase && !open) source.SavedOnly = true;
        }
    }
    if (!LoadEventFile(filename, false, source)) return false;
    FHub.SetLoadedEventFileName(filename);
    AddToRecentFiles(filename);
    FHub.UpdateCaption();
    return true;
}

bool TQVEventFiles::LoadEvent() {
    if (RefuseWhileEventBusy()) return false;
    // The windows let go of their edits before another event is chosen.
    if (!SettleEdits()) return false;
    const QString chosen = FHooks.ChooseEventFileToOpen(EQVEBrowseDir(), EventFileFilter(QStringLiteral("EVENT_FILES_LOAD")));
    if (chosen.isEmpty()) return false;
    SetEQVEBrowseDir(QFileInfo(chosen).absolutePath());
    return FHooks.OpenEventFile(chosen);
}

bool TQVEventFiles::NewEvent() {
    if (RefuseWhileEventBusy()) return false;
    if (!LeaveEvent()) return false;
    FHub.FLoading = true;
    // A new event gets a GUID of its own, so that it never passes for the event it replaces.
    std::unique_ptr<TQV_Event> old = FHub.ReplaceEvent(std::make_unique<TQV_Event>(QUuid::createUuid()));
    if (FHooks.DetachRoomPanes) FHooks.DetachRoomPanes();
    old.reset();
    // A new event starts with the program's roles and images only: what the previous event
    // brought in or the user added goes with it (a role file that does not parse leaves them).
    FHub.RoleConfig()->ResetRoleAndImageConfig();
    FHub.FExtendedFormat = false;
    FHub.FLoading = false;
    FHub.NotifyListeners(TQVListenerList::RoleList, WM_ROLELISTCHANGE);
    FHub.NotifyListeners(TQVListenerList::RoleImageList, WM_ROLEIMAGELISTCHANGE);
    if (FHooks.ShowEventRooms) FHooks.ShowEventRooms();
    const QString defaultEvent = DefaultEventFileName();
    if (!defaultEvent.isEmpty() && QFileInfo::exists(defaultEvent)) LoadEventFile(defaultEvent, true);
    else FHub.NotifyGuestListChange(false);
    FHub.EventData()->SetModified(false);
    FHub.EventData()->SetAutoSaveModified(false);
    FHub.SetLoadedEventFileName(QString());
    FHub.UpdateCaption();
    FHub.NotifySeatListChange(false);
    FActions.ScheduleActionUpdate();
    return true;
}

// ---- Saving --------------------------------------------------------------------------------

bool TQVEventFiles::SaveEventData(const QString& filename) {
    const bool existed = QFileInfo::exists(filename);
    QString error;
    try {
        const QByteArray xml = EventToXML(*FHub.EventData());
        TCheckedSaveFile file(filename);
        // The previous content becomes the backup once the new file is complete (only a regular
        // file: a named pipe or a device in its place would never end the copy).
        const bool saved = file.Open() && file.Write(xml) &&
                           (QFileInfo(filename).isFile() ? file.CommitKeepingBackup(EventBackupFileName(filename))
                                                         : file.Commit());
        if (!saved) error = file.ErrorString();
    } catch (const EQVError& e) {
        error = e.Message();
    } catch (const std::bad_alloc&) {
        error = EventSaveNoMemoryText();
    }
    if (error.isEmpty()) return true;
    ShowSaveFailed(filename, error, existed);
    return false;
}

void TQVEventFiles::SaveEventDatabase(const QString& filename) {
    SaveDatabaseEvent(filename, EventToXML(*FHub.EventData()));
    // The card designs go with the event: a database handed on holds the layouts its reports use.
    ProgramCards().SaveCardConfigDatabase(filename);
}

bool TQVEventFiles::WriteEventTo(const QString& filename) {
    if (!IsEventDatabaseFile(filename)) {
        FHub.FExtendedFormat = false;
        SetCardEventDatabase(QString());
        return SaveEventData(filename);
    }
    const bool existed = QFileInfo::exists(filename);
    QString error;
    try {
        SaveEventDatabase(filename);
    } catch (const EQVError& e) {
        error = e.Message();
    } catch (const std::bad_alloc&) {
        error = EventSaveNoMemoryText();
    }
    if (!error.isEmpty()) {
        // A database the save began leaves nothing behind: what it holds is no event.
        if (!existed)
            for (const QString& suffix : {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")})
                QFile::remove(filename + suffix);
        ShowSaveFailed(filename, error, existed);
        return false;
    }
    FHub.FExtendedFormat = true;
    SetCardEventDatabase(filename);
    return true;
}

void TQVEventFiles::ShowSaveFailed(const QString& filename, const QString& error, bool existed) {
    ShowErrorFmt(existed ? QStringLiteral("EVENT_SAVE_FAILED") : QStringLiteral("EVENT_SAVE_FAILED_NO_FILE"),
                 {QDir::toNativeSeparators(filename), error});
}

void TQVEventFiles::SaveEvent() {
    // What is being typed and not applied goes in first, as the planner answers.
    if (!SettleEdits()) return;
    const QString loaded = FHub.ELoadedEventFileName();
    if (loaded.isEmpty() || !QFileInfo::exists(loaded)) {
        SaveEventAs();
        return;
    }
    // Another program may have taken the file over meanwhile: it is written only after asking.
    if (!AcquireFileLock(loaded)) return;
    if (WriteEventTo(loaded)) FHub.SetEModified(false);
    FActions.ScheduleActionUpdate();
}

bool TQVEventFiles::SaveEventAs() {
    if (!SettleEdits()) return false;
    const QString loaded = FHub.ELoadedEventFileName();
    const TGenericDataSet& system = *FHub.SystemData();
    // An event read from a file is saved beside it under its name; a new event or one of the
    // server starts in the folder of the last save, under its title.
    const bool ownFile = !loaded.isEmpty() && !IsServerEventName(loaded);
    QString folder = ownFile ? QFileInfo(NormalizeSeparators(loaded)).absolutePath() : QString();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = system.GetField(QStringLiteral("QVE_DATADIR")).trimmed();
    if (folder.isEmpty()) folder = EventDataFolder();
    const TQV_Event* event = FHub.EventData();
    const QString proposed = ownFile ? QFileInfo(NormalizeSeparators(loaded)).fileName()
                                     : SaveAsTitleFileName(event ? event->GetField(QStringLiteral("EVT_TITLE")) : QString());
    const QString chosen =
        FHooks.ChooseEventFileToSave(folder, proposed, EventFileFilter(QStringLiteral("EVENT_FILES_SAVE")));
    if (chosen.isEmpty()) return false;
    FHub.SystemData()->SetField(QStringLiteral("QVE_DATADIR"), QFileInfo(chosen).absolutePath());
    const bool sameFile = SameEventFile(loaded, chosen);
    const std::unique_ptr<TEventLock> lock = EventLockOf(chosen);
    // A file another program has open is written over only after asking.
    if (!sameFile && lock && !lock->Acquire()) return false;
    if (!WriteEventTo(chosen)) {
        // The event keeps its name and its file; the new name is not taken.
        if (!sameFile && lock) lock->RemoveOwn();
        return false;
    }
    // A server event saved as a file of this computer is the file's from now on: the copy
    // carries what the program held for the server (its upload sends it), and nothing of it
    // goes to the server from here.
    if (TQVRESTModule* server = RESTModule(); server && event && IsServerEventName(loaded)) server->EventLeft(event->EEventID());
    // The file saved before is left, and its lock goes.
    FHub.SetLoadedEventFileName(chosen);
    AddToRecentFiles(chosen);
    // A file that did not exist before it was written is locked now.
    if (lock) lock->WriteOrShow();
    FHub.SetEModified(false);
    FHub.UpdateCaption();
    FActions.ScheduleActionUpdate();
    return true;
}

// ---- Start and close -----------------------------------------------------------------------

QString TQVEventFiles::DefaultEventFileName() const {
    QString name = FHub.SystemData()->GetField(QStringLiteral("SYS_NEWEVENTFILENAME"));
    if (name == QLatin1String("default_event.qve"))
        name = QStringLiteral("default_event_") + GetLanguage().toUpper() + QStringLiteral(".qve");
    if (name.isEmpty() || IsAbsolutePath(name)) return name;
    return GetConfigFilePath(JoinPath(QStringLiteral("templates"), name));
}

bool TQVEventFiles::OpenStartEvent(const QStringList& arguments) {
    // The program stands: a new run opens its event from here, which bounds what a save writes.
    NoteEventMemoryBaseline();
    const QString lastEvent = FHub.SystemData()->GetField(QStringLiteral("SYS_EVENTFILENAME"));
    const QString defaultEvent = DefaultEventFileName();
    const QString argument = arguments.size() > 1 ? arguments.at(1) : QString();
    if (!argument.isEmpty() && QFileInfo(argument).isFile()) return FHooks.OpenEventFile(argument);
    // A folder or a named pipe named on the command line is said as what it is; the program then
    // starts as without a name (a name that does not exist is passed over).
    if (!argument.isEmpty() && QFileInfo::exists(argument)) SayWhyNoEventFile(QFileInfo(argument).absoluteFilePath());
    bool opened = false;
    if (!defaultEvent.isEmpty() && QFileInfo::exists(defaultEvent)) {
        opened = FHooks.LoadTemplateEvent(defaultEvent);
        if (opened) {
            FHub.EventData()->SetModified(false);
            FHub.SetLoadedEventFileName(QString());
            FHub.SystemData()->SetField(QStringLiteral("SYS_EVENTFILENAME"), lastEvent);
        }
    }
    return opened;
}

void TQVEventFiles::AutoLoadFileEvent() {
    TGenericDataSet& system = *FHub.SystemData();
    const bool autoload = system.GetFieldAsBoolean(QStringLiteral("SYS_AUTOLOADEVENT"), false);
    const QString last = system.GetField(QStringLiteral("SYS_EVENTFILENAME")).trimmed();
    // A last event that is gone is simply not opened.
    if (autoload && QFileInfo(last).isFile() && !SameEventFile(last, FHub.ELoadedEventFileName()))
        FHooks.OpenEventFile(last);
    // The last event stays remembered while a new event is open.
    if (!FHub.ELoadedEventFileName().isEmpty())
        FHub.SystemData()->SetField(QStringLiteral("SYS_EVENTFILENAME"), FHub.ELoadedEventFileName());
}

bool TQVEventFiles::ConfirmUnsentServerChanges() {
    TQVRESTModule* server = RESTModule();
    const auto send = [this, server] {
        // Every wait here shows the server's waiting window; its Cancel ends them all, and what
        // has not gone is asked about as when offline. They are a flow of their own: a command
        // that leaves the event within its flow (Load from Server) goes on after the answer.
        const TQVRESTModule::TWaitFlow flow(server, true);
        // Offline after a refused sign-in, the user signs in first.
        if (server->KeepsChangesOffline()) server->GoOnline(FHub.SystemData()->GetField(QStringLiteral("DB_SERVICE_URL")).trimmed());
        QApplication::setOverrideCursor(Qt::WaitCursor);
        server->SendQueuedNow();
        // The numbers of the seats follow their rooms, as Synchronize sends them: those changed
        // offline have not gone yet.
        if (TQV_Event* event = FHub.EventData(); event && server->ERESTOnline() && !flow.Cancelled())
            event->RoomList()->SendSeatNumbers(false);
        QApplication::restoreOverrideCursor();
        return server->UnconfirmedCount();
    };
    // Online, what is queued goes before anything is asked; offline nothing can go unasked.
    if (server->ERESTOnline()) send();
    if (server->UnconfirmedCount() == 0) return KeepFieldsHeldApart();
    switch (AskYesNoCancel(QStringLiteral("SERVER_UNSAVED_AT_CLOSE"), {server->UnconfirmedCount(), server->UnconfirmedText()})) {
    case mrYes:
        // Sent again; what the server still refuses keeps the program open.
        return send() == 0 && KeepFieldsHeldApart();
    case mrNo:
        // Fields the server does not keep are asked about first; Cancel there keeps the batch.
        if (!KeepFieldsHeldApart()) return false;
        // A batch still under way is dropped with the event: its late answer would speak of
        // changes the planner let go, in the event that follows.
        server->AbandonPersistRun();
        return true;
    default:
        return false;
    }
}

bool TQVEventFiles::KeepFieldsHeldApart() {
    TQVRESTModule* server = RESTModule();
    const QUuid event = FHub.EventData() ? FHub.EventData()->EEventID() : QUuid();
    if (!server || server->HeldApartCount(event) == 0) return true;
    switch (AskYesNoCancel(QStringLiteral("SERVER_FIELDS_KEEP_COPY"), {server->HeldApartCount(event), server->HeldApartText(event)})) {
    case mrYes:
        // The local copy holds them; a copy not written keeps the event open.
        if (!SaveEventAs()) return false;
        server->ForgetHeldApart(event);
        return true;
    case mrNo:
        server->LetHeldApartGo(event);
        return true;
    default:
        return false;
    }
}

bool TQVEventFiles::QueryClose() {
    return LeaveEvent();
}

void TQVEventFiles::Close() {
    if (FAutoSaveTimer) FAutoSaveTimer->stop();
    RemoveLockFile(FHub.ELoadedEventFileName());
}

void TQVEventFiles::Release(bool removeLock) {
    if (FDropTarget) FDropTarget->SetTargetControl(nullptr);
    // A window that goes without being closed leaves no lock behind either.
    if (removeLock) RemoveLockFile(FHub.ELoadedEventFileName());
}

QString TQVEventFiles::KeepHeld(bool mayWait) {
    // The copy comes first, before anything that can wait: the end may not live to see the
    // server's answer.
    const auto kept = [this](const QString& copy) {
        if (FHooks.HeldKept) FHooks.HeldKept(copy);
    };
    // A load under way has taken the old event apart: what it held was asked about before.
    if (!FHub.EventData() || FHub.FLoading) {
        kept(QString());
        return QString();
    }
    TQVRESTModule* server = RESTModule();
    if (!server || !FHub.ServerEventOpen()) {
        // A change the timer copied before is copied again: the copy kept is the one written now.
        if (FHub.EModified()) FHub.EventData()->SetAutoSaveModified(true);
        const QString copy = DoAutoSave();
        kept(copy);
        if (FHooks.SendRoomDesign) FHooks.SendRoomDesign();
        return copy;
    }
    // Fields the server does not keep are only ever in the copy; the plans Room Design holds
    // are in it before they go.
    const TRoomList* rooms = FHub.EventData()->RoomList();
    const auto plansHeld = [rooms] { return rooms && rooms->HoldsPlansForLater(); };
    const bool apart = server->HeldApartCount(FHub.EventData()->EEventID()) > 0;
    const bool held = apart || server->UnconfirmedCount() > 0 || plansHeld() || (!server->ERESTOnline() && FHub.EModified());
    const QString copy = held ? KeepServerEventCopy() : QString();
    kept(copy);
    if (FHooks.SendRoomDesign) FHooks.SendRoomDesign();
    if (mayWait && server->ERESTOnline()) {
        // One waiting window for all of it, as when File > Exit sends: its Cancel ends the
        // program's end with what has not gone kept in the copy.
        const TQVRESTModule::TWaitFlow flow(server, true);
        server->SendQueuedNow();
        if (server->ERESTOnline() && !flow.Cancelled()) FHub.EventData()->RoomList()->SendSeatNumbers(false);
    }
    if (copy.isEmpty()) return QString();
    if (!apart && server->ERESTOnline() && server->UnconfirmedCount() == 0 && !plansHeld()) {
        // The server has it all: the copy would only be an old state of the event.
        QFile::remove(copy);
        return QString();
    }
    TQVLogger::Log(QStringLiteral("SERVER_CHANGES_KEPT_IN_COPY"), {QDir::toNativeSeparators(copy)});
    return copy;
}

QString TQVEventFiles::KeepServerEventCopy() {
    // Named after the event's title, as Save As proposes it, among the automatic copies of new
    // events.
    const QString title = FHub.EventData()->GetField(QStringLiteral("EVT_TITLE"));
    const QString name = qv::GetAutoSaveFileName(SaveAsTitleFileName(title), AutoSaveSettings());
    if (name.isEmpty() || !QDir().mkpath(QFileInfo(name).absolutePath())) return QString();
    QString error;
    try {
        if (SaveFileChecked(name, EventToXML(*FHub.EventData()), error)) return name;
    } catch (const EQVError& e) {
        error = e.Message();
    } catch (const std::bad_alloc&) {
        error = EventSaveNoMemoryText();
    }
    ShowErrorFmt(QStringLiteral("AUTOSAVE_FAILED"), {QDir::toNativeSeparators(name), error});
    return QString();
}

// ---- Copies kept at an end without a question ---------------------------------------------

void TQVEventFiles::NoteKeptAtEnd(const QString& copy) {
    if (copy.isEmpty() || !FHub.EventData()) return;
    TQVKeptCopies().Note(FHub.ELoadedEventFileName(), FHub.EventData()->GetField(QStringLiteral("EVT_TITLE")), copy);
}

void TQVEventFiles::NameKeptCopiesAtStart() {
    TQVKeptCopies record;
    for (const TKeptCopy& kept : record.ToNameAtStart()) {
        // The card designer names the copies of its layouts.
        if (kept.Kind() == TKeptCopy::TKind::CardLayout) continue;
        const bool open = AskToOpenKeptCopy(kept, true);
        // The program was told to end while the question was open: nobody answered, and the
        // next start names the copy again.
        if (TQVUnattendedPrompts::AnswerForNobody()) return;
        record.Answered(kept, true, open);
        if (!open) continue;
        TQVEventSource source;
        switch (kept.Kind()) {
        case TKeptCopy::TKind::EventFile:
            source.Copy = kept.Copy;
            OpenEventFileFrom(kept.Event, &source);
            break;
        case TKeptCopy::TKind::EventDatabase:
            OpenEventFileFrom(kept.Event, &source);
            break;
        case TKeptCopy::TKind::NoFile:
            OpenKeptCopyWithoutFile(kept);
            break;
        case TKeptCopy::TKind::CardLayout:
            break;
        }
        // One event is open at a time: the other copies are named at the next start.
        return;
    }
}

bool TQVEventFiles::AskToOpenKeptCopy(const TKeptCopy& copy, bool atStart) const {
    const QString when = ShortDateAndTimeText(copy.Kept);
    const QString event = QDir::toNativeSeparators(copy.Event);
    const QString file = QDir::toNativeSeparators(copy.Copy);
    switch (copy.Kind()) {
    case TKeptCopy::TKind::EventFile:
        return AskYesNo(atStart ? QStringLiteral("KEPT_COPY_AT_START") : QStringLiteral("KEPT_COPY_AT_OPENING"), {when, event, file}) == mrYes;
    case TKeptCopy::TKind::EventDatabase:
        return AskYesNo(atStart ? QStringLiteral("KEPT_DB_COPY_AT_START") : QStringLiteral("KEPT_DB_COPY_AT_OPENING"), {when, event}) == mrYes;
    case TKeptCopy::TKind::NoFile:
    case TKeptCopy::TKind::CardLayout:
        break;
    }
    if (IsServerEventName(copy.Event)) {
        const QString title = copy.Title.isEmpty() ? LocalizeString(QStringLiteral("UI_LABELS"), QStringLiteral("UNTITLED_EVENT"), QStringLiteral("Untitled event"))
                                                   : copy.Title;
        return AskYesNo(QStringLiteral("KEPT_SERVER_COPY_AT_START"), {when, title, file}) == mrYes;
    }
    if (copy.Event.isEmpty()) {
        const QString title = copy.Title.isEmpty() ? LocalizeString(QStringLiteral("UI_LABELS"), QStringLiteral("UNTITLED_EVENT"), QStringLiteral("Untitled event"))
                                                   : copy.Title;
        return AskYesNo(QStringLiteral("KEPT_NEW_COPY_AT_START"), {when, title, file}) == mrYes;
    }
    return AskYesNo(QStringLiteral("KEPT_GONE_FILE_COPY_AT_START"), {when, event, file}) == mrYes;
}

bool TQVEventFiles::OpenKeptCopyWithoutFile(const TKeptCopy& copy) {
    if (RefuseWhileEventBusy() || SayWhyNoEventFile(copy.Copy) || !LeaveEvent()) return false;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Read as a template is read: the copy is not taken as the event's file, and Save asks where
    // the event goes.
    if (!LoadEventFile(copy.Copy, true)) return false;
    SetCardEventDatabase(QString());
    FHub.SetLoadedEventFileName(QString());
    FHub.EventData()->SetModified(true);
    FHub.EventData()->SetAutoSaveModified(false);
    FHub.UpdateCaption();
    FActions.ScheduleActionUpdate();
    return true;
}

// ---- Recent files --------------------------------------------------------------------------

int TQVEventFiles::MaxRecentFiles() const {
    bool ok = false;
    const int count = FHub.SystemData()->GetField(QStringLiteral("MAX_RECENT_FILES_COUNT")).trimmed().toInt(&ok);
    return ok ? std::clamp(count, 0, 100) : 4;
}

void TQVEventFiles::AddToRecentFiles(const QString& filename) {
    try {
        qv::AddToRecentFiles(*FHub.UserIni(), filename, MaxRecentFiles());
    } catch (const EQVError& e) {
        ShowErrorFmt(QStringLiteral("RECENT_FILES_NOT_SAVED"), {e.Message()});
    }
    UpdateRecentFilesMenu();
}

void TQVEventFiles::UpdateRecentFilesMenu() {
    if (!FRecentFilesMenu) return;
    const int count = MaxRecentFiles();
    const QStringList names = ReadRecentFiles(*FHub.UserIni(), count);
    QList<QVFilenameAction*> entries;
    for (QAction* a : FRecentFilesMenu->actions())
        if (auto* entry = qobject_cast<QVFilenameAction*>(a)) entries.append(entry);
    bool any = false;
    for (int i = 0; i < std::max<int>(count, int(entries.size())); ++i) {
        if (i >= entries.size()) {
            auto* entry = new QVFilenameAction(FRecentFilesMenu);
            ConnectCommand(entry, TCommandKind::TakesEvent, this, [this, entry] { OpenRecentFile(entry); });
            FRecentFilesMenu->addAction(entry);
            entries.append(entry);
        }
        const QString name = i < names.size() ? names.at(i) : QString();
        entries[i]->setText(u'&' + QString::number(i) + u' ' + MenuEntryText(QDir::toNativeSeparators(name)));
        entries[i]->SetFileName(name);
        any = any || !name.isEmpty();
    }
    if (QAction* recent = FActions.FindAction(QStringLiteral("RECENTFILES_SEL"))) recent->setEnabled(any);
}

void TQVEventFiles::OpenRecentFile(QVFilenameAction* entry) {
    if (entry && !entry->FileName().isEmpty()) FHooks.OpenEventFile(entry->FileName());
}

// ---- Dropped files -------------------------------------------------------------------------

void TQVEventFiles::AcceptDroppedFiles(QWidget* target) {
    FDropTarget = new TDropFilesTarget(target);
    FDropTarget->OnDropFiles = [this](QObject* sender, const TDropFilesInfo& info) {
        FormDropFiles(sender, info);
    };
    FDropTarget->SetTargetControl(target);
}

void TQVEventFiles::FormDropFiles(QObject*, const TDropFilesInfo& info) {
    if (info.Files.size() != 1) return;
    const QString& file = info.Files.constFirst();
    if (!file.endsWith(QLatin1String(".qve"), Qt::CaseInsensitive)) return;
    // A folder or a named pipe named like an event file is opened to be said as what it is; a
    // file without the mark of an event is passed over.
    const QFileInfo dropped(file);
    if (!IsEventFile(file) && (dropped.isFile() || !dropped.exists())) return;
    FHooks.OpenEventFile(file);
}

// ---- Auto-save -----------------------------------------------------------------------------

void TQVEventFiles::ArmAutoSave() {
    if (!FAutoSaveTimer) return;
    FAutoSaveTimer->stop();
    const TGenericDataSet& system = *FHub.SystemData();
    const int interval =
        AutoSaveIntervalMs(system.GetFieldAsBoolean(QStringLiteral("SYS_AUTOSAVE"), false),
                           system.GetField(QStringLiteral("SYS_AUTOSAVEINTERVAL")));
    FAutoSaveTimer->setInterval(interval);
    if (interval > 0) FAutoSaveTimer->start();
}

void TQVEventFiles::AutoSaveTimerTimer() {
    FAutoSaveTimer->stop();
    // Nothing is written under an open dialog or a running load: the copy waits for them.
    if (FHub.FLoading || QApplication::activeModalWidget()) {
        FAutoSaveTimer->start(kEventAutoSaveRetryMs);
        return;
    }
    DoAutoSave();
    ArmAutoSave();
}

QString TQVEventFiles::DoAutoSave() {
    TQV_Event* event = FHub.EventData();
    if (!event) return QString();
    QString written;
    // A cell being typed into is part of the copy as far as it is taken as it stands; it is only
    // read, and a change of it is a change for the copy.
    const auto copy = [this, event, &written](const QStringList& lent) {
        const bool typedAnew = !lent.isEmpty() && lent != FCopiedTypedCells;
        if (!typedAnew && (!FHub.EModified() || !event->GetAutoSaveModified())) return;
        FCopiedTypedCells = lent;
        // An event database opens with its own automatic copy.
        if (FHub.FExtendedFormat && SaveAutoCopyToDatabase()) written = FHub.ELoadedEventFileName();
        const QString name = GetAutoSaveFileName();
        if (name.isEmpty()) return;
        QDir().mkpath(QFileInfo(name).absolutePath());
        if (WriteAutoSaveFile(name) && written.isEmpty()) written = name;
    };
    if (FHooks.ReadWithTypedCells)
        FHooks.ReadWithTypedCells(copy);
    else
        copy({});
    return written;
}

QString TQVEventFiles::GetStaticAutoSaveFolder() const {
    const TGenericDataSet& system = *FHub.SystemData();
    return qv::GetStaticAutoSaveFolder(
        {system.GetField(QStringLiteral("SYS_AUTOSAVELOCATION")),
         system.GetField(QStringLiteral("SYS_AUTOSAVEPATH")), QString(), QString(), QString()});
}

TAutoSaveSettings TQVEventFiles::AutoSaveSettings() const {
    const TGenericDataSet& system = *FHub.SystemData();
    TAutoSaveSettings settings;
    settings.Location = system.GetField(QStringLiteral("SYS_AUTOSAVELOCATION"));
    settings.Path = system.GetField(QStringLiteral("SYS_AUTOSAVEPATH"));
    settings.Copies = system.GetField(QStringLiteral("SYS_AUTOSAVECOPIES"), QStringLiteral("1"));
    settings.DataDir = system.GetField(QStringLiteral("QVE_DATADIR")).trimmed();
    if (settings.DataDir.isEmpty()) settings.DataDir = EventDataFolder();
    settings.FolderName = LocalizeString(QStringLiteral("UI_LABELS"), QStringLiteral("AUTOSAVE_FILEMASK"),
                                         QStringLiteral("Quorvel Auto-Save"));
    return settings;
}

QString TQVEventFiles::GetAutoSaveFileName() const {
    return qv::GetAutoSaveFileName(FHub.EventFileName(), AutoSaveSettings());
}

bool TQVEventFiles::WriteAutoSaveFile(const QString& filename) {
    QString error;
    try {
        SaveFileChecked(filename, EventToXML(*FHub.EventData()), error);
    } catch (const EQVError& e) {
        error = e.Message();
    } catch (const std::bad_alloc&) {
        error = EventSaveNoMemoryText();
    }
    // The next copy follows the next change, also after a failure: the error shows once.
    FHub.EventData()->SetAutoSaveModified(false);
    if (error.isEmpty()) return true;
    ShowErrorFmt(QStringLiteral("AUTOSAVE_FAILED"), {QDir::toNativeSeparators(filename), error});
    return false;
}

bool TQVEventFiles::SaveAutoCopyToDatabase() {
    const QString loaded = FHub.ELoadedEventFileName();
    if (!FHub.FExtendedFormat || loaded.isEmpty()) return false;
    try {
        SaveDatabaseAutoCopy(loaded, EventToXML(*FHub.EventData()));
        return true;
    } catch (const EQVError& e) {
        ShowErrorFmt(QStringLiteral("AUTOSAVE_FAILED"), {QDir::toNativeSeparators(loaded), e.Message()});
    } catch (const std::bad_alloc&) {
        ShowErrorFmt(QStringLiteral("AUTOSAVE_FAILED"), {QDir::toNativeSeparators(loaded), EventSaveNoMemoryText()});
    }
    return false;
}

} // namespace qv
