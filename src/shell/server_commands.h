#pragma once

// File › Load from Server, Upload to Server and Synchronize with Server, and the choice and
// loading of a server event (also the start-up's auto-load of the last one).

#include <QObject>
#include <QUuid>

#include <functional>
#include <memory>

class QWidget;

namespace qv {

class IQVDataServices;
class IQVShellServices;
class IQVWindowShell;
class TQVActionTable;
class TQVServerHost;
class TGenericDataSet;
class TQV_Event;

// What loading a server event needs of the program that no service interface offers.
struct TQVServerEventHooks {
    // Makes event the open event; gives back the one it replaces.
    std::function<std::unique_ptr<TQV_Event>(std::unique_ptr<TQV_Event> event)> SwapEvent;
    // Every room pane lets go of its room (before the event that owns the rooms goes).
    std::function<void()> DetachRoomPanes;
    // Shows every room of the open event in a pane.
    std::function<void()> ShowEventRooms;
    // The loaded event's name (here "QVDB://" and the GUID) and whether it is an event database.
    std::function<void(const QString& name)> SetLoadedEventFileName;
    std::function<void(bool extended)> SetExtendedFormat;
    // Restarts the auto-save timer; the window caption follows the event.
    std::function<void()> ArmAutoSave;
    std::function<void()> UpdateCaption;
    // What is being typed goes in and the windows that edit records of the open event ask
    // about edits not applied; false when a typed text was refused or a question cancelled.
    std::function<bool()> SettleEdits;
    // File › Save Event As; false when nothing was saved.
    std::function<bool()> SaveEventAs;
    // The open event is left as every command that replaces it leaves it: asked about or sent
    // (TQVEventFiles::LeaveEvent); false when the planner chose to stay.
    std::function<bool()> LeaveEvent;
};

class TQVServerCommands : public QObject {
    Q_OBJECT
public:
    // Registers the commands in the action table.
    TQVServerCommands(TQVServerHost& host, IQVShellServices& shell, IQVDataServices& data,
                      IQVWindowShell& window, TQVActionTable& actions, TQVServerEventHooks hooks,
                      QWidget* dialogParent);
    ~TQVServerCommands() override;

    // Picks the event to load from the server's "Events" (the given GUID when it is among
    // them and the choice is not forced); false when there is none or the user cancels.
    bool ChooseServerEvent(QUuid& guid, bool force);
    // Replaces the open event by the chosen server event and polls it; the open event is left
    // first (LeaveEvent).
    bool OpenServerEvent(QUuid guid, bool force);
    // With "SYS_AUTOLOADEVENT", opens the last server event; false without a server module or
    // when the server cannot be reached.
    bool AutoLoadServerEvent();
    // File › Load from Server, Upload to Server, Synchronize with Server.
    void SyncFromRESTExecute();
    void SyncToRESTExecute();
    void SyncRESTExecute();
    // The open event is gone from the server (another user deleted it): nothing more goes to
    // the server, the event stays here as it is (marked unsaved), and the user is asked once
    // whether to keep it as a file (Save As) or to upload it again; Cancel leaves it here,
    // without the server, until File › Save Event As or File › Upload to Server.
    void AskAboutGoneEvent();

private:
    // Loads the event of the GUID from the server as the open event.
    bool LoadServerEvent(const QUuid& guid);
    // The open event is a server event that the server no longer has.
    bool GoneServerEvent() const;
    // The question of AskAboutGoneEvent and its answer; true when the event was kept (saved as
    // a file or on the server again), false when the user left it as it is.
    bool SettleGoneEvent();
    // Uploads the open event (all of it when the server lost it); an open server event that is
    // on the server again is polled again. True when the server has the event afterwards.
    bool UploadEvent();
    TGenericDataSet* SystemData() const;
    QString ServiceURL() const;

    TQVServerHost& FHost;
    IQVShellServices& FShell;
    IQVDataServices& FData;
    IQVWindowShell& FWindow;
    TQVServerEventHooks FHooks;
    QWidget* FDialogParent;
    bool FAskingAboutGoneEvent = false;
};

} // namespace qv
