// The main window's event file life: new, open, save and save as, the locks of the open event,
// the recent files, dropped files, the start-up's auto-load and the automatic copies.

#include "shell/main_window.h"

#include "cards/card_persist.h"
#include "cards/card_store.h"
#include "controls/action_command.h"
#include "controls/drop_files_target.h"
#include "controls/picture_dialog.h"
#include "eventdata/event.h"
#include "eventdata/event_busy.h"
#include "eventdata/event_xml_file.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/guest_group_list.h"
#include "eventdata/role.h"
#include "foundation/checked_file.h"
#include "foundation/context_actions.h"
#include "foundation/errors.h"
#include "foundation/ini_file.h"
#include "foundation/localization.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "plan/guest_group.h"
#include "shell/auto_save.h"
#include "shell/event_database_link.h"
#include "shell/event_locks.h"
#include "shell/recent_files.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

#include <new>
#include <QMenu>
#include <QTimer>
#include <QUuid>

namespace qv {

namespace {

// While a dialog is open the automatic copy waits this long before it tries again.
constexpr int kAutoSaveRetryMs = 2000;

// Whether two event names name the same file.
bool SameEventFile(const QString& a, const QString& b) {
    if (a.isEmpty() || b.isEmpty()) return false;
    const QFileInfo fa(NormalizeSeparators(a));
    const QFileInfo fb(NormalizeSeparators(b));
    if (fa.exists() && fb.exists()) return fa.canonicalFilePath() == fb.canonicalFilePath();
    return fa.absoluteFilePath() == fb.absoluteFilePath();
}

// "plan.qve" keeps its previous content in "plan.qve.bak".
QString BackupFileName(const QString& filename) {
    const QFileInfo info(filename);
    return JoinPath(info.path(), info.completeBaseName() + QStringLiteral(".qve.bak"));
}

// "Quorvel Event (*.qve)|*.qve" as a file dialog filter.
QString DialogFilter(const QString& stored) {
    return PipeFilterToDialogFilter(stored);
}

} // namespace

void TQVMainForm::SetLoadedEventFileName(const QString& name) {
    FLoadedEventFileName = name;
    if (FSystemData) FSystemData->SetField(QStringLiteral("SYS_EVENTFILENAME"), name);
}

// ---- Actions -------------------------------------------------------------------------------

void TQVMainForm::CreateEventFileActions() {
    QAction* newEvent = AddAction(QStringLiteral("NEWEVENT"));
    connect(newEvent, &QAction::triggered, this, [this] { NewEvent(); });
    QAction* load = AddAction(QStringLiteral("LOADEVENT"));
    connect(load, &QAction::triggered, this, [this] { LoadEvent(); });
    QAction* save = AddAction(QStringLiteral("SAVEEVENT"));
    connect(save, &QAction::triggered, this, [this] { SaveEvent(); });
    SetActionUpdate(save, [this](QAction* a) { a->setEnabled(EModified()); });
    QAction* saveAs = AddAction(QStringLiteral("SAVEEVENTAS"));
    connect(saveAs, &QAction::triggered, this, [this] { SaveEventAs(); });
    QAction* recent = AddAction(QStringLiteral("RECENTFILES_SEL"));
    FRecentFilesMenu = new QMenu(this);
    FRecentFilesMenu->setObjectName(QStringLiteral("RecentFilesMenu"));
    recent->setMenu(FRecentFilesMenu);
    SetActionUpdate(recent, [this](QAction*) { UpdateRecentFilesMenu(); });

    FAutoSaveTimer = new QTimer(this);
    FAutoSaveTimer->setObjectName(QStringLiteral("AutoSaveTimer"));
    connect(FAutoSaveTimer, &QTimer::timeout, this, &TQVMainForm::AutoSaveTimerTimer);
}

QString TQVMainForm::EventFileFilter(const QString& key) const {
    return LocalizeString(QStringLiteral("FILE_FILTERS"), key,
                          QStringLiteral("Quorvel Event (*.qve)|*.qve|Quorvel Event Database (*.qvex)|*.qvex"));
}

QString TQVMainForm::ChooseEventFileToOpen(const QString& folder, const QString& filter) {
    QFileDialog dialog(this, QString(), folder, DialogFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("qve"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().constFirst();
}

QString TQVMainForm::ChooseEventFileToSave(const QString& folder, const QString& proposed,
                                           const QString& filter) {
    QFileDialog dialog(this, QString(), JoinPath(folder, proposed), DialogFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("qve"));
    // A name without extension takes the chosen type's: an event file or an event database.
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& chosen) {
        dialog.setDefaultSuffix(chosen.contains(QLatin1String("*.qvex")) ? QStringLiteral("qvex") : QStringLiteral("qve"));
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().constFirst();
}

QString TQVMainForm::EQVEBrowseDir() const {
    const QString browse = FSystemData->GetField(QStringLiteral("QVE_BROWSEDIR")).trimmed();
    if (!browse.isEmpty() && QFileInfo(NormalizeSeparators(browse)).isDir()) return browse;
    const QString data = FSystemData->GetField(QStringLiteral("QVE_DATADIR")).trimmed();
    return data.isEmpty() ? GetDocumentsDataFolder() : data;
}

void TQVMainForm::SetEQVEBrowseDir(const QString& folder) {
    if (QFileInfo(folder).isDir()) FSystemData->SetField(QStringLiteral("QVE_BROWSEDIR"), folder);
}

// ---- Loading -------------------------------------------------------------------------------

bool TQVMainForm::LoadEventFile(const QString& filename, bool isTemplate) {
    if (RefuseWhileEventBusy()) return false;
    if (!QFileInfo(filename).isFile()) return false;
    const bool database = IsEventDatabaseFile(filename);
    if (database && !EventDatabaseAvailable()) {
        ShowErrorFmt(QStringLiteral("EVENT_LOAD_FAILED"), {EventDatabaseUnavailableText(filename)});
        return false;
    }
    const QString previous = FLoadedEventFileName;
    const bool reopening = SameEventFile(previous, filename);
    if (!isTemplate && !AcquireFileLock(filename)) return false;

    // A local event works without the server.
    if (TQVRESTModule* module = RESTModule()) module->SetERESTOnline(false);
    FLoading = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::unique_ptr<TQV_Event> loaded;
    QString error;
    try {
        if (database)
            loaded = ParseEventXML(ReadDatabaseEvent(filename), filename, error);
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
    if (ok) {
        // The old event goes while loading is flagged, so its groups only release their roles.
        std::unique_ptr<TQV_Event> old = std::move(FEvent);
        FEvent = std::move(loaded);
        FRoleConfig->SetEventData(FEvent.get());
        DetachRoomPanes();
        old.reset();
        // The file's roles and images join the program's, and every group takes its role.
        AdoptLoadedEvent(*FEvent);
        FRoleConfig->UpdateRoleTranslations();
        FExtendedFormat = database;
        if (database) ScanEventDatabaseCards(*FLocalData, filename);
        // The user's card changes follow into the event database while it is open.
        if (!isTemplate) SetCardEventDatabase(database ? filename : QString());
        if (!isTemplate) {
            SetLoadedEventFileName(filename);
            // The previous file is left only now that the new one is open.
            if (!reopening) RemoveLockFile(previous);
        }
    } else if (!isTemplate && !reopening) {
        RemoveLockFile(filename);
    }
    FLoading = false;

    if (ok) {
        ShowEventRooms();
        NotifyGuestListChange(false);
        NotifySeatListChange(false);
        FEvent->SetModified(false);
        FEvent->SetAutoSaveModified(false);
        UpdateCaption();
    }
    NotifyListeners(TQVListenerList::RoleList, WM_ROLELISTCHANGE);
    NotifyListeners(TQVListenerList::RoleImageList, WM_ROLEIMAGELISTCHANGE);
    QApplication::restoreOverrideCursor();
    ScheduleActionUpdate();
    ArmAutoSave();
    if (!ok) {
        // The event that was open stays open, with its lock.
        ShowErrorFmt(QStringLiteral("EVENT_LOAD_FAILED"), {error});
        return false;
    }
    return true;
}

bool TQVMainForm::SaveModifiedEvent() {
    if (!EModified()) return true;
    switch (AskSaveChanges()) {
    case TSaveAnswer::Cancel:
        return false;
    case TSaveAnswer::Yes:
        SaveEvent();
        // A failed or cancelled save keeps the changes: nothing replaces the event then.
        return !EModified();
    case TSaveAnswer::No:
        return true;
    }
    return false;
}

bool TQVMainForm::OpenEventFile(const QString& name) {
    if (RefuseWhileEventBusy()) return false;
    // "quorvel plan.qve": the event is known by its full path from here on.
    const QString filename = name.isEmpty() ? name : QFileInfo(name).absoluteFilePath();
    // A recent file that was moved or deleted: say so before anything else happens.
    if (!QFileInfo(filename).isFile()) {
        ShowErrorFmt(QStringLiteral("EVENT_FILE_MISSING"), {QDir::toNativeSeparators(filename)});
        return false;
    }
    if (!SaveModifiedEvent()) return false;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (!LoadEventFile(filename, false)) return false;
    SetLoadedEventFileName(filename);
    AddToRecentFiles(filename);
    UpdateCaption();
    return true;
}

bool TQVMainForm::LoadTemplateEvent(const QString& filename) {
    return LoadEventFile(filename, true);
}

bool TQVMainForm::LoadEvent() {
    if (RefuseWhileEventBusy()) return false;
    const QString chosen = ChooseEventFileToOpen(EQVEBrowseDir(), EventFileFilter(QStringLiteral("EVENT_FILES_LOAD")));
    if (chosen.isEmpty()) return false;
    SetEQVEBrowseDir(QFileInfo(chosen).absolutePath());
    return OpenEventFile(chosen);
}

bool TQVMainForm::NewEvent() {
    if (RefuseWhileEventBusy()) return false;
    if (!SaveModifiedEvent()) return false;
    FLoading = true;
    RemoveLockFile(FLoadedEventFileName);
    // A new event gets a GUID of its own, so that it never passes for the event it replaces.
    std::unique_ptr<TQV_Event> old = std::move(FEvent);
    FEvent = std::make_unique<TQV_Event>(QUuid::createUuid());
    FRoleConfig->SetEventData(FEvent.get());
    DetachRoomPanes();
    old.reset();
    // A new event starts with the program's roles and images only: what the previous event
    // brought in or the user added goes with it (a role file that does not parse leaves them).
    FRoleConfig->ResetRoleAndImageConfig();
    FExtendedFormat = false;
    FLoading = false;
    NotifyListeners(TQVListenerList::RoleList, WM_ROLELISTCHANGE);
    NotifyListeners(TQVListenerList::RoleImageList, WM_ROLEIMAGELISTCHANGE);
    ShowEventRooms();
    const QString defaultEvent = DefaultEventFileName();
    if (!defaultEvent.isEmpty() && QFileInfo::exists(defaultEvent)) LoadEventFile(defaultEvent, true);
    else NotifyGuestListChange(false);
    FEvent->SetModified(false);
    FEvent->SetAutoSaveModified(false);
    SetLoadedEventFileName(QString());
    UpdateCaption();
    NotifySeatListChange(false);
    ScheduleActionUpdate();
    return true;
}

// ---- Saving --------------------------------------------------------------------------------

bool TQVMainForm::SaveEventData(const QString& filename) {
    QString error;
    try {
        const QByteArray xml = EventToXML(*FEvent);
        TCheckedSaveFile file(filename);
        if (!file.Open() || !file.Write(xml) || !file.Flush()) {
            error = file.ErrorString();
        } else {
            // The previous content becomes the backup once the new file is complete.
            if (QFileInfo::exists(filename)) {
                const QString backup = BackupFileName(filename);
                QFile::remove(backup);
                QFile::copy(filename, backup);
            }
            if (!file.Commit()) error = file.ErrorString();
        }
    } catch (const EQVError& e) {
        error = e.Message();
    }
    if (error.isEmpty()) return true;
    ShowErrorFmt(QStringLiteral("EVENT_SAVE_FAILED"), {QDir::toNativeSeparators(filename), error});
    return false;
}

void TQVMainForm::SaveEventDatabase(const QString& filename) {
    SaveDatabaseEvent(filename, EventToXML(*FEvent));
}

bool TQVMainForm::WriteEventTo(const QString& filename) {
    if (!IsEventDatabaseFile(filename)) {
        FExtendedFormat = false;
        SetCardEventDatabase(QString());
        return SaveEventData(filename);
    }
    try {
        SaveEventDatabase(filename);
    } catch (const EQVError& e) {
        ShowErrorFmt(QStringLiteral("EVENT_SAVE_FAILED"), {QDir::toNativeSeparators(filename), e.Message()});
        return false;
    }
    FExtendedFormat = true;
    SetCardEventDatabase(filename);
    return true;
}

void TQVMainForm::SaveEvent() {
    if (FLoadedEventFileName.isEmpty() || !QFileInfo::exists(FLoadedEventFileName)) {
        SaveEventAs();
        return;
    }
    // Another program may have taken the file over meanwhile: it is written only after asking.
    if (!AcquireFileLock(FLoadedEventFileName)) return;
    if (WriteEventTo(FLoadedEventFileName)) SetEModified(false);
    ScheduleActionUpdate();
}

// The name Save As proposes for an event without a file of its own: the event's title made a
// file name (characters no file name may hold become "_"), else the default new event name.
static QString SaveAsTitleFileName(const QString& title) {
    QString name;
    for (const QChar c : title.simplified())
        name += (c.unicode() < 32 || QStringView(u"/\\:*?\"<>|").contains(c)) ? QChar(u'_') : c;
    while (name.endsWith(u'.') || name.endsWith(u' ')) name.chop(1);
    if (name.isEmpty())
        return LocalizeString(QStringLiteral("UI_LABELS"), QStringLiteral("NEW_EVENT_FILENAME"),
                              QStringLiteral("NewEvent.qve"));
    return name + QStringLiteral(".qve");
}

bool TQVMainForm::SaveEventAs() {
    // An event read from a file is saved beside it under its name; a new event or one of the
    // server starts in the folder of the last save, under its title.
    const bool ownFile = !FLoadedEventFileName.isEmpty() && !IsServerEventName(FLoadedEventFileName);
    QString folder = ownFile ? QFileInfo(NormalizeSeparators(FLoadedEventFileName)).absolutePath() : QString();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = FSystemData->GetField(QStringLiteral("QVE_DATADIR")).trimmed();
    if (folder.isEmpty()) folder = GetDocumentsDataFolder();
    const QString proposed = ownFile ? QFileInfo(NormalizeSeparators(FLoadedEventFileName)).fileName()
                                     : SaveAsTitleFileName(FEvent ? FEvent->GetField(QStringLiteral("EVT_TITLE")) : QString());
    const QString chosen =
        ChooseEventFileToSave(folder, proposed, EventFileFilter(QStringLiteral("EVENT_FILES_SAVE")));
    if (chosen.isEmpty()) return false;
    FSystemData->SetField(QStringLiteral("QVE_DATADIR"), QFileInfo(chosen).absolutePath());
    const bool sameFile = SameEventFile(FLoadedEventFileName, chosen);
    // A file another program has open is written over only after asking.
    if (!sameFile && !AcquireFileLock(chosen)) return false;
    if (!WriteEventTo(chosen)) {
        // The event keeps its name and its file; the new name is not taken.
        if (!sameFile) RemoveLockFile(chosen);
        return false;
    }
    if (!sameFile) RemoveLockFile(FLoadedEventFileName);
    SetLoadedEventFileName(chosen);
    AddToRecentFiles(chosen);
    TEventLockInfo holder;
    QString error;
    if (WriteLockFile(chosen, holder, error) == TLockWrite::Failed)
        ShowErrorFmt(QStringLiteral("LOCKFILE_NOT_WRITTEN"),
                     {QDir::toNativeSeparators(LockFileName(chosen)), error});
    SetEModified(false);
    UpdateCaption();
    ScheduleActionUpdate();
    return true;
}

// ---- Auto-load -----------------------------------------------------------------------------


void TQVMainForm::AutoLoadFileEvent() {
    const bool autoload = FSystemData->GetFieldAsBoolean(QStringLiteral("SYS_AUTOLOADEVENT"), false);
    const QString last = FSystemData->GetField(QStringLiteral("SYS_EVENTFILENAME")).trimmed();
    // A last event that is gone is simply not opened.
    if (autoload && QFileInfo(last).isFile() && !SameEventFile(last, FLoadedEventFileName))
        OpenEventFile(last);
    // The last event stays remembered while a new event is open.
    if (!FLoadedEventFileName.isEmpty())
        FSystemData->SetField(QStringLiteral("SYS_EVENTFILENAME"), FLoadedEventFileName);
}

// ---- Recent files --------------------------------------------------------------------------

int TQVMainForm::MaxRecentFiles() const {
    bool ok = false;
    const int count = FSystemData->GetField(QStringLiteral("MAX_RECENT_FILES_COUNT")).trimmed().toInt(&ok);
    return ok ? std::clamp(count, 0, 100) : 4;
}

void TQVMainForm::AddToRecentFiles(const QString& filename) {
    try {
        qv::AddToRecentFiles(*FUserIni, filename, MaxRecentFiles());
    } catch (const EQVError& e) {
        ShowErrorFmt(QStringLiteral("RECENT_FILES_NOT_SAVED"), {e.Message()});
    }
    UpdateRecentFilesMenu();
}

void TQVMainForm::UpdateRecentFilesMenu() {
    if (!FRecentFilesMenu) return;
    const int count = MaxRecentFiles();
    const QStringList names = ReadRecentFiles(*FUserIni, count);
    QList<QVFilenameAction*> entries;
    for (QAction* a : FRecentFilesMenu->actions())
        if (auto* entry = qobject_cast<QVFilenameAction*>(a)) entries.append(entry);
    bool any = false;
    for (int i = 0; i < std::max<int>(count, int(entries.size())); ++i) {
        if (i >= entries.size()) {
            auto* entry = new QVFilenameAction(FRecentFilesMenu);
            connect(entry, &QAction::triggered, this, [this, entry] { OpenRecentFile(entry); });
            MarkActionCommand(entry);
            FRecentFilesMenu->addAction(entry);
            entries.append(entry);
        }
        const QString name = i < names.size() ? names.at(i) : QString();
        QString shown = QDir::toNativeSeparators(name);
        shown.replace(u'&', QStringLiteral("&&"));
        entries[i]->setText(u'&' + QString::number(i) + u' ' + shown);
        entries[i]->SetFileName(name);
        any = any || !name.isEmpty();
    }
    if (QAction* recent = FindAction(QStringLiteral("RECENTFILES_SEL"))) recent->setEnabled(any);
}

void TQVMainForm::OpenRecentFile(QVFilenameAction* entry) {
    if (entry && !entry->FileName().isEmpty()) OpenEventFile(entry->FileName());
}

// ---- Dropped files -------------------------------------------------------------------------

void TQVMainForm::FormDropFiles(QObject*, const TDropFilesInfo& info) {
    if (info.Files.size() != 1) return;
    const QString& file = info.Files.constFirst();
    if (!file.endsWith(QLatin1String(".qve"), Qt::CaseInsensitive) || !IsEventFile(file)) return;
    OpenEventFile(file);
}

// ---- Auto-save -----------------------------------------------------------------------------

void TQVMainForm::ArmAutoSave() {
    if (!FAutoSaveTimer) return;
    FAutoSaveTimer->stop();
    const int interval =
        AutoSaveIntervalMs(FSystemData->GetFieldAsBoolean(QStringLiteral("SYS_AUTOSAVE"), false),
                           FSystemData->GetField(QStringLiteral("SYS_AUTOSAVEINTERVAL")));
    FAutoSaveTimer->setInterval(interval);
    if (interval > 0) FAutoSaveTimer->start();
}

void TQVMainForm::AutoSaveTimerTimer() {
    FAutoSaveTimer->stop();
    // Nothing is written under an open dialog or a running load: the copy waits for them.
    if (FLoading || QApplication::activeModalWidget()) {
        FAutoSaveTimer->start(kAutoSaveRetryMs);
        return;
    }
    DoAutoSave();
    ArmAutoSave();
}

void TQVMainForm::DoAutoSave() {
    if (!FEvent || !EModified() || !FEvent->GetAutoSaveModified()) return;
    if (FExtendedFormat) SaveAutoCopyToDatabase();
    const QString name = GetAutoSaveFileName();
    if (name.isEmpty()) return;
    QDir().mkpath(QFileInfo(name).absolutePath());
    WriteAutoSaveFile(name);
}

QString TQVMainForm::GetStaticAutoSaveFolder() const {
    return qv::GetStaticAutoSaveFolder(
        {FSystemData->GetField(QStringLiteral("SYS_AUTOSAVELOCATION")),
         FSystemData->GetField(QStringLiteral("SYS_AUTOSAVEPATH")), QString(), QString(), QString()});
}

QString TQVMainForm::GetAutoSaveFileName() const {
    TAutoSaveSettings settings;
    settings.Location = FSystemData->GetField(QStringLiteral("SYS_AUTOSAVELOCATION"));
    settings.Path = FSystemData->GetField(QStringLiteral("SYS_AUTOSAVEPATH"));
    settings.Copies = FSystemData->GetField(QStringLiteral("SYS_AUTOSAVECOPIES"), QStringLiteral("1"));
    settings.DataDir = FSystemData->GetField(QStringLiteral("QVE_DATADIR")).trimmed();
    if (settings.DataDir.isEmpty() && !IsServerEventName(EventFileName()))
        settings.DataDir = GetDocumentsDataFolder();
    settings.FolderName = LocalizeString(QStringLiteral("UI_LABELS"), QStringLiteral("AUTOSAVE_FILEMASK"),
                                         QStringLiteral("Quorvel Auto-Save"));
    return qv::GetAutoSaveFileName(EventFileName(), settings);
}

void TQVMainForm::WriteAutoSaveFile(const QString& filename) {
    QString error;
    try {
        SaveFileChecked(filename, EventToXML(*FEvent), error);
    } catch (const EQVError& e) {
        error = e.Message();
    }
    // The next copy follows the next change, also after a failure: the error shows once.
    FEvent->SetAutoSaveModified(false);
    if (!error.isEmpty())
        ShowErrorFmt(QStringLiteral("AUTOSAVE_FAILED"), {QDir::toNativeSeparators(filename), error});
}

void TQVMainForm::SaveAutoCopyToDatabase() {
    if (!FExtendedFormat || FLoadedEventFileName.isEmpty()) return;
    try {
        SaveDatabaseAutoCopy(FLoadedEventFileName, EventToXML(*FEvent));
    } catch (const EQVError& e) {
        ShowErrorFmt(QStringLiteral("AUTOSAVE_FAILED"), {QDir::toNativeSeparators(FLoadedEventFileName), e.Message()});
    }
}

} // namespace qv
