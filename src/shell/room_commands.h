#pragma once

// The room commands: new, rename, remove, edit, import and export of rooms (from the Rooms
// menu, its per-room submenus and the room tab's menu), the table wizard, more views of the
// rooms, the view mode, the zoom of the room view in front, the seat highlighting of the room
// views, printing the page in front and the printer setup.

#include "eventdata/room_list.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QAction;
class QPrinter;
class QWidget;

namespace qv {

class IQVDataServices;
class IQVPlanShell;
class IQVWindowShell;
class TQVActionTable;
class TQVReportViews;
class TQVRoomPanes;
class TQVTicketingMode;
class TQV_Group;
class TRoom;
class TTableView;

// "Hall 1.2" is exported as "Hall 1.qvr": the text after the last dot gives way to ".qvr".
QString RoomExportFileName(const QString& roomname);

// What the room commands ask of the window they live in.
struct TQVRoomCommandHooks {
    // The room file dialogs (open, or save with the proposed name); empty when cancelled.
    std::function<QString(bool save, const QString& folder, const QString& proposed)> ChooseRoomFile;
    // A main-menu submenu of one entry per object; entries() gives them at each update pass.
    std::function<QAction*(const QString& name, std::function<QList<QAction*>(QAction* holder)> entries)>
        AddEntrySubmenu;
    // The ticketing mode, which prints its tickets while it is active; null when there is none.
    std::function<TQVTicketingMode*()> Ticketing;
    // The background colour of the window's dialogs.
    std::function<QColor()> DialogColor;
};

class TQVRoomCommands : public QObject, public IQVRoomWindows {
    Q_OBJECT
public:
    // shell: the event, the settings, the filters, the dialog parent and the action updates;
    // plan: the modified flag and the prompts; data: the server client; actions: where the
    // commands register; panes and reports: the room panes and report viewers the commands
    // act on. window: its painting waits while the designer comes up, and it owns the filter
    // actions.
    TQVRoomCommands(IQVWindowShell& shell, IQVPlanShell& plan, IQVDataServices& data, TQVActionTable& actions,
                    TQVRoomPanes& panes, TQVReportViews& reports, QWidget* window, TQVRoomCommandHooks hooks);
    ~TQVRoomCommands() override;

    // Registers the room, seat highlighting and printing commands.
    void CreateActions();
    // Registers the two view modes.
    void CreateViewModeActions();
    // Registers the zoom of the room view in front.
    void CreateZoomActions();

    // The room of a room command: the room of the context action that sent it, else the room
    // of the room view whose context menu opened last; null when neither has one.
    TRoom* CommandRoom(QObject* sender) const;
    // The room view Close Room View acts on: the room page in front, else the context view.
    TTableView* RoomViewInFront() const;
    // A new room named by "NEW_ROOM", shown in a room view; null when none was made.
    TQV_Group* AddNewRoom();
    // Asks "CONFIRM_ROOM_DELETE" (No is the default) and removes the room on Yes.
    bool RemoveRoomAsked(TRoom* room);
    // Removes the room with the seatings of its seats and their numbers; on a server event
    // only as far as the server lets the room go (false, nothing changed, when another user
    // changed it meanwhile).
    bool RemoveRoom(TRoom* room);
    // Asks for the new name ("RENAME_ROOM") and renames the room on OK.
    bool RenameRoomAsked(TRoom* room);
    // Room-designer mode with the room's view in front.
    void ShowRoomInDesigner(TRoom* room);
    // The room file dialogs, then the file read or written; errors are shown.
    TQV_Group* ImportRoomFromFile();
    bool ExportRoomToFile(TRoom* room);
    // The room file dialog the window shows unless it was told otherwise.
    QString ChooseRoomFileDialog(bool save, const QString& folder, const QString& proposed) const;
    // The table wizard, modal.
    void ShowTableWizard();
    // Another room view; closing a room view (the last one stays).
    void AddRoomView();
    void RemoveRoomView(TTableView* view);

    // Whether a room is being printed.
    bool IsPrinting() const;
    void SetPrinting(bool value);
    // The printer of the printer setup.
    QPrinter* Printer();

    // Another user's room read into the open event gets its page, behind the page in front.
    void RoomArrived(TRoom* room) override;
    // A room leaves the event (this user's Delete Room, or another user's deletion): its own
    // pages close (the last page stays); then the room lists, the seat list and the actions
    // follow at once.
    void RoomLeaving(TRoom* room) override;
    void RoomLeft(TRoom* room) override;
    void RoomMoved(TRoom* room) override;

private:
    void CreateRoomFilterActions();
    void CreatePrintActions();
    void BindRoomActions(TRoom* room);
    void RemoveRoomCommand(QObject* sender);
    void RenameRoomCommand(QObject* sender);
    void EditRoomCommand(QObject* sender);
    void ExportRoomCommand(QObject* sender);
    // A view of the plan in the room view mode; in front unless asked otherwise.
    void OpenRoomView(TQV_Group* plan, bool front = true);
    void ClosePane(TTableView* view);
    void ClearRoomContext();
    void SendRoomListToServer();
    QString RoomFileFilter() const;
    QString RoomFolder() const;
    // The room page in front, else the first room view; null while the window is still starting.
    TTableView* CurrentTableView() const;
    // The room page in front; null when the page in front is none.
    TTableView* FrontRoomPage() const;

    IQVWindowShell& FShell;
    IQVPlanShell& FPlan;
    IQVDataServices& FData;
    TQVActionTable& FActions;
    TQVRoomPanes& FPanes;
    TQVReportViews& FReports;
    QWidget* FWindow;
    TQVRoomCommandHooks FHooks;
    std::shared_ptr<QPrinter> FPrinter;
};

} // namespace qv
