#pragma once

// The guest, group, seat and role commands of the main window's menus: the first guest list's
// commands, the guest editor and the quick entry, quick new guests and the editor's change
// notice, the group dialogs and their name check, seating in a chosen room with the automatic
// seating run, and the seat and role commands of a room view's context menu.

#include <QList>
#include <QObject>

#include <functional>

class QAction;
class QMenu;

namespace qv {

class IQVDataServices;
class IQVWindowShell;
class TDockableForm;
class TGuestTreeviewFrame;
class TSeatTreeviewFrame;
class TQVActionTable;
class TQVGuestWindows;
class TQVTicketingMode;
class TQV_Event;
class TQV_Group;
class TQV_Guest;
class TQV_GuestGroup;
class TQV_Object;
class TQV_Role;
class TTableView;

class TQVGuestCommands : public QObject {
    Q_OBJECT
public:
    // What the commands need of other parts of the shell.
    struct THooks {
        // The ticketing mode (Find then searches the tickets); null while there is none.
        std::function<TQVTicketingMode*()> Ticketing;
        // The room view whose context menu opened last; null when it is no room pane.
        std::function<TTableView*()> ContextTableView;
        // Shows a tool window again where it belongs or closes it; whether it is open.
        std::function<void(TDockableForm*, bool)> ShowToolWindow;
        std::function<bool(const TDockableForm*)> ToolWindowOpen;
    };

    // Registers the commands' actions in the table; the automatic seating of the guest lists'
    // seat commands runs here while the commands exist.
    TQVGuestCommands(TQVActionTable& actions, IQVWindowShell& shell, IQVDataServices& data,
                     TQVGuestWindows& windows, THooks hooks);
    ~TQVGuestCommands() override;

    // The object under the context menu of the last room view.
    TQV_Object* ContextObject() const;
    // Checks the role of the context seat in a seat-role submenu as it opens.
    void MarkSeatRoleMenu(QMenu* menu);
    // Takes a role that goes off every seat (and, unless a group's, off every guest), then
    // unregisters it; nothing while an event loads.
    void DestroyRole(TQV_Role* role);
    // The automatic seating of the guests' seat commands, with its progress window.
    void RunAutoSeating(const QList<QList<TQV_Group*>>& runs, const QList<TQV_Guest*>& guests);

private:
    void CreateGuestListActions();
    void CreateGuestFormActions();
    void CreateQuickEntryActions();
    void CreateGuestCommandActions();
    void CreateGroupCommandActions();
    void CreateSeatCommandActions();
    // The action of that name, with its update handler (which goes with these commands).
    QAction* AddAction(const QString& name);
    void SetActionUpdate(QAction* action, std::function<void(QAction*)> handler);
    // Every right passes without a signed-in server user.
    bool CheckAuthorization(const QString& right) const;
    TQV_Event* Event() const;
    TQVTicketingMode* Ticketing() const;
    TTableView* ContextTableView() const;
    // The frames of the first guest list and of the seat list; null while they do not exist.
    TGuestTreeviewFrame* FirstList() const;
    TSeatTreeviewFrame* SeatList() const;
    TQV_Guest* AddGuestQuick();
    void GuestDataChange(TQV_Guest* guest);
    TQV_GuestGroup* AddGroupWithDialog(bool withMembers);
    void CreateGroupMembers(TQV_GuestGroup* group);
    // The form's counts of guests to make go back to none.
    static void ClearGroupMemberCounts(TQV_GuestGroup* group);
    bool EditGroupWithDialog(TQV_GuestGroup* group);
    void SetContextSeatRole(int role);

    TQVActionTable& FActions;
    IQVWindowShell& FShell;
    IQVDataServices& FData;
    TQVGuestWindows& FWindows;
    THooks FHooks;
};

} // namespace qv
