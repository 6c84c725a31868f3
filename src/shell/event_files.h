#pragma once

// The event file service: the commands New, Open, Save and Save As, loading and writing event
// files and event databases, the lock files of the open event, the recent files, dropped
// files, the event opened at start and the automatic copies. The event itself and its file
// name are the hub's; what this service needs of the windows it asks through its hooks.

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QMenu;
class QTimer;
class QWidget;

namespace qv {

class QVFilenameAction;
class TDropFilesTarget;
class TQVActionTable;
class TQVEventHub;
class TQVRESTModule;
struct TAutoSaveSettings;
struct TDropFilesInfo;
struct TKeptCopy;

// Where an event file is read from: the file as it opens (an event database with the newer of
// its saved event and its automatic copy), the saved event alone, or a copy of the event (an
// event file).
struct TQVEventSource {
    bool SavedOnly = false;
    QString Copy;
};

// The answers to the question whether to save the changes first.
enum class TQVSaveAnswer { Yes, No, Cancel };

struct TQVEventFileHooks {
    // The window's question and dialogs, which a test may answer itself; the service's own
    // AskSaveChanges, SaveEvent, ChooseEventFileToOpen ... serve them by default.
    std::function<TQVSaveAnswer()> AskSaveChanges;
    std::function<void()> SaveEvent;
    std::function<QString(const QString& folder, const QString& filter)> ChooseEventFileToOpen;
    std::function<QString(const QString& folder, const QString& proposed, const QString& filter)>
        ChooseEventFileToSave;
    std::function<bool(const QString& filename)> OpenEventFile;
    std::function<bool(const QString& filename)> LoadTemplateEvent;
    // The room panes let go of their rooms before the event that owns them goes, and show the
    // rooms of the event that came.
    std::function<void()> DetachRoomPanes;
    std::function<void()> ShowEventRooms;
    // The server module; null when there is none.
    std::function<TQVRESTModule*()> RESTModule;
    // What is being typed goes in first: open cell editors end as Enter ends them, then the
    // windows that edit records of the event ask about edits not applied. False when a typed
    // text was refused or a question cancelled. Settled before the event is saved or left
    // (closed, replaced by another or a new one).
    std::function<bool()> SettleEdits;
    // Room Design ends for the event that is left as leaving it does: the plans it holds for
    // the server go there (the panes keep their mode).
    std::function<void()> SendRoomDesign;
    // An automatic copy is written by the function given, while the open cell editors' text
    // that is taken as it stands is lent to the event (ReadWithTypedCellInput): the copy holds
    // it, and the editors and the event stay as they are. The function is told what was lent.
    std::function<void(const std::function<void(const QStringList& lent)>& write)> ReadWithTypedCells;
    // KeepHeld has kept what the event holds in the copy given (empty when it wrote none): what
    // follows may wait for the server, and the end may be cut short from here on.
    std::function<void(const QString& copy)> HeldKept;
};

class TQVEventFiles : public QObject {
public:
    // dialogParent: the parent of the file dialogs and of the recent files menu.
    TQVEventFiles(TQVEventHub& hub, TQVActionTable& actions, QWidget* dialogParent,
                  TQVEventFileHooks hooks);
    ~TQVEventFiles() override;

    // File > New, Open, Save, Save As and the recent files; the auto-save timer.
    void CreateActions();

    // Loads the event file as the current event; false when it was refused or did not load
    // (the current event then stays, with its lock). A template is loaded without lock and
    // leaves no loaded file name behind. An event read from a copy, or from the automatic copy
    // of an event database that is newer than its saved event, shows as changed: what is shown
    // is not what the file holds.
    bool LoadEventFile(const QString& filename, bool isTemplate, const TQVEventSource& source = {});
    // The Open command's core, also for recent files, dropped files and the command line: the
    // open event is left first (LeaveEvent); a copy that an end without a question kept of the
    // file is named then, and Yes opens the event with what the copy holds.
    bool OpenEventFile(const QString& filename);
    // Writes the event to an event file, keeping the previous content as ".qve.bak"; false
    // after showing the error.
    bool SaveEventData(const QString& filename);
    // Writes the event to an event database; raises the database's error.
    void SaveEventDatabase(const QString& filename);
    // The commands New, Open, Save, Save As; false when nothing happened.
    bool NewEvent();
    bool LoadEvent();
    void SaveEvent();
    bool SaveEventAs();

    // The "SAVE_CHANGES" question and the Open and Save dialogs; an empty name when cancelled.
    // filter is in the stored form "description|patterns|...".
    TQVSaveAnswer AskSaveChanges();
    QString ChooseEventFileToOpen(const QString& folder, const QString& filter);
    QString ChooseEventFileToSave(const QString& folder, const QString& proposed,
                                  const QString& filter);

    // The Open dialog's start folder: "QVE_BROWSEDIR" when it is an existing folder, else
    // "QVE_DATADIR"; a folder is stored only when it exists.
    QString EQVEBrowseDir() const;
    void SetEQVEBrowseDir(const QString& folder);
    // The folder set as event folder in the settings (empty: the documents data folder); the
    // event dialogs start there when they remember no folder of their own.
    QString EventDataFolder() const;
    // The event folder setting changed: the event dialogs forget their folders.
    void EventDataFolderChanged();

    // ---- Start and close ----
    // The event of the command line, else the default event file as a template (leaving the
    // last event's name remembered); true when one was opened.
    bool OpenStartEvent(const QStringList& arguments);
    // The last event file when "SYS_AUTOLOADEVENT" is set.
    void AutoLoadFileEvent();
    // The default event file: "SYS_NEWEVENTFILENAME", "default_event.qve" becoming
    // "default_event_" + language + ".qve", relative names in config/templates.
    QString DefaultEventFileName() const;
    // The one step every command passes that replaces the open event (New, Open, a recent
    // file, a dropped file, Load from Server) or ends the program (File > Exit, Alt+F4, the
    // window's close button), before anything of the event goes: what is being typed goes in
    // (the windows ask about their edits not applied), Room Design ends as leaving it does, and
    // then every change the event holds (EChanged) is asked about once or sent. A server event
    // (online, or offline keeping its changes after a refused sign-in) sends what the server
    // does not have yet and asks only about what it still has not confirmed
    // ("SERVER_UNSAVED_AT_CLOSE"); any other event asks "SAVE_CHANGES", whose Yes saves it.
    // False when the caller must stop: a typed text was refused, a question was cancelled, or
    // the save after Yes did not happen.
    bool LeaveEvent();
    // The close query's part: the event is left (LeaveEvent). False keeps the window open.
    bool QueryClose();
    // The window closes: no more automatic copies, and the lock of the open file goes.
    void Close();
    // The window goes: dropped files are no longer taken, and without a close before, the lock
    // goes too.
    void Release(bool removeLock);
    // The one step of every end without a question (the desktop session's end, a termination
    // signal): what the open event holds is kept, and nothing is saved over its file. An event
    // of a file gets its automatic copy (whatever the auto-save settings); a server event that
    // holds what the server does not have yet (Room Design's plans among it), or fields it does
    // not keep, gets a local copy among the automatic copies, named after the event. Only then
    // (HeldKept) does Room Design end as leaving it does, and a server event sends what it
    // holds; the copy stays when something still did not reach the server (offline, or
    // unanswered) or fields are held apart. Nothing is asked: the caller sees to that. Without
    // mayWait (the process is ending where no event may be handled any more) nothing is sent:
    // what the server has not confirmed goes into the local copy. The copy kept (for an event
    // database the database, which opens with its automatic copy); empty when none was written
    // or kept.
    QString KeepHeld(bool mayWait = true);
    // The program ends without a question, and what the event held was kept in the copy (as
    // KeepHeld gave it): the next start names it (TQVKeptCopies).
    void NoteKeptAtEnd(const QString& copy);
    // The copies of events that ends without a question kept are named at the start, each
    // offered to be opened, until one is (the copies of card layouts are the main window's).
    void NameKeptCopiesAtStart();

    // ---- Recent files ----
    // "MAX_RECENT_FILES_COUNT" (default 4).
    int MaxRecentFiles() const;
    void AddToRecentFiles(const QString& filename);
    // Gives the recent files submenu one entry per position.
    void UpdateRecentFilesMenu();
    QMenu* RecentFilesMenu() const { return FRecentFilesMenu; }
    void OpenRecentFile(QVFilenameAction* entry);

    // ---- Dropped files ----
    // From now on event files dropped on target open.
    void AcceptDroppedFiles(QWidget* target);
    TDropFilesTarget* DropTarget() const { return FDropTarget; }
    // Opens exactly one dropped event file (".qve"); anything else is ignored.
    void FormDropFiles(QObject* sender, const TDropFilesInfo& info);

    // ---- Auto-save ----
    QTimer* AutoSaveTimer() const { return FAutoSaveTimer; }
    // Restarts the timer from "SYS_AUTOSAVE" and "SYS_AUTOSAVEINTERVAL".
    void ArmAutoSave();
    // Writes the automatic copies of a modified event that changed since its last copy, or
    // whose cells being typed show other text than at the last copy. The copy the event opens
    // with again: the event database when its automatic copy was written, else the copy file;
    // empty when none was written.
    QString DoAutoSave();
    QString GetAutoSaveFileName() const;
    QString GetStaticAutoSaveFolder() const;
    // False after showing the error.
    bool WriteAutoSaveFile(const QString& filename);
    bool SaveAutoCopyToDatabase();

private:
    // What is being typed and the windows' edits not applied (the hook); false when a typed
    // text was refused or a question cancelled.
    bool SettleEdits();
    // What the caption's "*" showed at the last update pass.
    bool FCaptionShowsChange = false;
    // LeaveEvent is under way (it may wait for the server with the event loop turning).
    bool FLeaving = false;
    // Closing online: sends what is still queued and, while the server has not confirmed
    // every change, asks "SERVER_UNSAVED_AT_CLOSE" naming them; then KeepFieldsHeldApart. False
    // keeps the window open.
    bool ConfirmUnsentServerChanges();
    // Fields applied that the server does not keep (TQVRESTModule::FieldsApplied) are asked
    // about once, "SERVER_FIELDS_KEEP_COPY": Yes keeps them in a local copy of the event (Save
    // As), No leaves them behind. False keeps the event open.
    bool KeepFieldsHeldApart();
    bool WriteEventTo(const QString& filename);
    // Asks about the copy kept of the event (named at the start, or as its file opens): true
    // when the planner chose to open it.
    bool AskToOpenKeptCopy(const TKeptCopy& copy, bool atStart) const;
    // Opens the kept copy of a server event, a new event or an event whose file is gone as a
    // changed event without a file, the open event left first.
    bool OpenKeptCopyWithoutFile(const TKeptCopy& copy);
    // OpenEventFile with the source chosen: null asks about a copy kept of the file.
    bool OpenEventFileFrom(const QString& name, const TQVEventSource* source);
    // Says that the event was not saved to the file, and what is on disk: the file as it was, or
    // (existed false) no file.
    void ShowSaveFailed(const QString& filename, const QString& error, bool existed);
    // The refusal of a file to open, with why; it says that the open event stays when there is
    // one.
    void ShowLoadFailed(const QString& reason) const;
    void AutoSaveTimerTimer();
    // The auto-save settings of the system data set.
    TAutoSaveSettings AutoSaveSettings() const;
    // The local copy of a server event whose changes did not all reach the server, as
    // KeepHeld writes it; its name, or empty when it could not be written.
    QString KeepServerEventCopy();
    QString EventFileFilter(const QString& key) const;
    TQVRESTModule* RESTModule() const;

    TQVEventHub& FHub;
    TQVActionTable& FActions;
    QWidget* FDialogParent;
    TQVEventFileHooks FHooks;
    QMenu* FRecentFilesMenu = nullptr;
    TDropFilesTarget* FDropTarget = nullptr;
    QTimer* FAutoSaveTimer = nullptr;
    // What the cells being typed lent to the last automatic copy.
    QStringList FCopiedTypedCells;
};

} // namespace qv
