// The commands of the guest tree on its selected guests and groups: add and delete, open, show
// the seat, state and invitation, automatic seating, unseating, seat-authorisation category,
// and the view's own actions (groups or flat list, expand and collapse, find, filters).

#include "guestviews/guest_tree_frame.h"

#include "controls/action_command.h"
#include "controls/action_localization.h"
#include "controls/menus.h"
#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "eventdata/event_busy.h"
#include "eventdata/filters.h"
#include "eventdata/guest_group_list.h"
#include "eventdata/guest_list.h"
#include "eventdata/room_list.h"
#include "eventdata/user_data.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "foundation/prompts.h"
#include "plan/guest.h"
#include "plan/guest_group.h"
#include "plan/plan_services.h"
#include "shell/window_shell.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QStatusBar>
#include <QTreeView>

namespace qv {

namespace {

// Holds one seating function for the whole program in a function-local static, so the guest trees
// share it. Until SetAutoSeater has been called it tests false, and SeatSelectedGuestsRuns then
// does nothing.
TGuestTreeviewFrame::TAutoSeater& GuestTreeSeater() {
    static TGuestTreeviewFrame::TAutoSeater seater;
    return seater;
}

// Asks for the right afresh at each call, so the state functions and the commands both see a
// change of user.
bool UserMayModifyGuests() { return IsCurrentUserAuthorized(QStringLiteral("Auth_guest_modify")); }

} // namespace

// Replaces the seating function for the guest trees already open as well as for later ones, since
// none of them keeps a copy of its own.
void TGuestTreeviewFrame::SetAutoSeater(TAutoSeater seater) { GuestTreeSeater() = std::move(seater); }

// Runs from the constructor, before FormCreate, so nothing here may need the finished tree. The
// functions handed over run later: the first carries the command out, the second sets how the
// action shows. SEATGUEST_AUTOROOM must be added before SEATGUEST_SEL, whose submenu looks it up
// by name.
void TGuestTreeviewFrame::CreateCommandActions() {
    const auto selectionNotEmpty = [this](QAction* a) { a->setEnabled(GetSelCount() > 0); };
    // True for exactly one selected row whose guest still exists. A selected group with a single
    // member does not pass here, although it does pass selectionNotEmpty, which counts the members
    // in sight.
    const auto oneGuest = [this] {
        const std::vector<TTreeNode*> nodes = SelectedNodes();
        return nodes.size() == 1 && LiveGuest(nodes.front()) != nullptr;
    };

    // View.
    QAction* groups = AddFrameAction(QStringLiteral("SHOWGROUPTREE"), nullptr,
                                     [this](QAction* a) { a->setChecked(!FTreeViewMode); });
    groups->setCheckable(true);
    // Connected to triggered, which setChecked does not emit; the state function above can
    // therefore set the check mark without rebuilding the tree. Checked means groups are shown,
    // hence the inverted flag.
    connect(groups, &QAction::triggered, this, [this](bool checked) { SetViewMode(!checked); });
    MarkActionCommand(groups);
    AddFrameAction(QStringLiteral("TREE_COLLAPSEALL"), [this] { GuestListTreeView->collapseAll(); },
                   [this](QAction* a) { a->setEnabled(!FTreeViewMode); });
    AddFrameAction(QStringLiteral("TREE_EXPANDALL"), [this] { GuestListTreeView->expandAll(); },
                   [this](QAction* a) { a->setEnabled(!FTreeViewMode); });
    AddFrameAction(QStringLiteral("GUESTLIST_SELECTALL"), [this] { SelectAll(); });
    AddFrameAction(QStringLiteral("FINDGUEST"), [this] { ShowFindBar(); },
                   [this](QAction* a) { a->setEnabled(GuestCount() > 0); });
    AddFrameAction(QStringLiteral("PERSONLIST_SHOWFILTER"), [this] { UpdateFilter(); }, [this](QAction* a) {
        a->setEnabled(true);
        // The caption names the filter in force. Without one the key FILTER_NONE is looked up, and
        // a key without a translation is shown as it stands.
        const QString key = FCurrentFilter ? FCurrentFilter->filterid() : QStringLiteral("FILTER_NONE");
        a->setText(LocalizeString(QStringLiteral("ACTION_CAPTIONS"), key, key));
        // The icon of this list's own action of the filter: other lists make their own.
        if (QAction* own = FCurrentFilter ? FilterAction(FCurrentFilter->filterid()) : nullptr) a->setIcon(own->icon());
    });

    // Guests.
    AddFrameAction(QStringLiteral("ADDPERSON"),
                   [this] {
                       // The right is asked again here, because the enabled state of the action
                       // may date from before the user changed.
                       if (!UserMayModifyGuests() || RefuseWhileEventBusy()) return;
                       // While this flag is set, ListMessage answers a guest list change without a
                       // rebuild. AddNewGuest inserts its one node itself and holds a pointer to
                       // the parent node meanwhile, which a rebuild would leave dangling.
                       FInGuestListModify = true;
                       AddNewGuest();
                       FInGuestListModify = false;
                   },
                   [](QAction* a) { a->setEnabled(UserMayModifyGuests()); });
    AddFrameAction(QStringLiteral("REMOVEPERSON"), [this] { RemoveSelectedGuests(); }, [this](QAction* a) {
        const std::vector<TTreeNode*> nodes = SelectedNodes();
        // The first selected row decides for the whole selection, as it does for REMOVEGROUP.
        a->setEnabled(UserMayModifyGuests() && !nodes.empty() && nodes.front()->Kind == TTreeNodeKind::Guest);
    });
    AddFrameAction(QStringLiteral("MODIFYGUEST"), [this] { ModifySelectedGuest(); },
                   [oneGuest](QAction* a) { a->setEnabled(oneGuest()); });
    AddFrameAction(
        QStringLiteral("FINDGUESTSEAT"),
        [this] {
            // Guest and seat are looked up again when the command runs, since either may have gone
            // after the action was last updated.
            if (TQV_Guest* guest = SelectedGuest(); guest && guest->GetSeat()) PlanShell().DoFindGuestSeat(guest);
        },
        [this, oneGuest](QAction* a) { a->setEnabled(oneGuest() && SelectedGuest()->GetSeat()); });
    AddFrameAction(QStringLiteral("SEATGUEST"),
                   [this] {
                       TQV_Event* event = CurrentEvent();
                       if (!event || !event->RoomList()) return;
                       // Room by room, then across all rooms: one command.
                       QList<QList<TQV_Group*>> runs;
                       // Collects the rooms for the last run. With rooms A, B and C the runs
                       // become {A}, {B}, {C} and then {A, B, C}, and they go to the seating
                       // function in one call.
                       QList<TQV_Group*> all;
                       for (qint32 i = 0; i < event->RoomList()->Count(); ++i) {
                           all.append(event->RoomList()->GetRoomGroup(i));
                           runs.append({all.back()});
                       }
                       runs.append(all);
                       SeatSelectedGuestsRuns(runs);
                   },
                   selectionNotEmpty);
    // The same command under a second name, needed as an entry of the room submenu below. It
    // passes on to SEATGUEST, so the order of the runs is laid down in one place.
    AddFrameAction(QStringLiteral("SEATGUEST_AUTOROOM"),
                   [this] { FindFrameAction(QStringLiteral("SEATGUEST"))->trigger(); }, selectionNotEmpty);
    QAction* seatsel = AddFrameAction(QStringLiteral("SEATGUEST_SEL"), nullptr, selectionNotEmpty);
    // Its submenu: seat automatically, then one entry per room, rebuilt as it opens.
    auto* rooms = new QMenu(this);
    // This entry and the separator must stay the first two of the menu: BuildSeatRoomMenu keeps
    // positions 0 and 1 and replaces what follows them.
    rooms->addAction(FindFrameAction(QStringLiteral("SEATGUEST_AUTOROOM")));
    rooms->addSeparator();
    seatsel->setMenu(rooms);
    connect(rooms, &QMenu::aboutToShow, this, [this, rooms] { BuildSeatRoomMenu(rooms); });
    AddFrameAction(QStringLiteral("UNSEATGUESTS"), [this] { UnseatSelectedGuests(); },
                   [this](QAction* a) { a->setEnabled(GetSelSeatCount() > 0); });
    AddFrameAction(QStringLiteral("INVITEGUEST"), [this] { InviteSelectedGuests(); }, selectionNotEmpty);
    AddFrameAction(QStringLiteral("UNINVITEGUEST"), [this] { UninviteSelectedGuests(); }, selectionNotEmpty);
    const struct {
        const char* name;
        int state;
    } states[] = {{"CONFIRMGUEST", 1}, {"UNCONFIRMGUEST", 0}, {"CANCELGUEST", 2}};
    for (const auto& s : states) {
        // Copied out of the table, because the functions below run long after the table and the
        // loop variable are gone.
        const int state = s.state;
        QAction* action = AddFrameAction(QString::fromLatin1(s.name), [this, state] { SetSelectedGuestsState(state); },
                                         [this, state](QAction* a) {
                                             a->setEnabled(GetSelCount() > 0);
                                             // A click flips the check mark of a checkable action
                                             // by itself. Setting it from the selection at each
                                             // update brings it back in line when the command was
                                             // stopped or the guests differ.
                                             a->setChecked(StateChecked(state));
                                         });
        action->setCheckable(true);
    }

    // Groups.
    // The group dialogs are the main window's commands; without them these stay disabled.
    const auto groupCommand = [](const char* name) -> QAction* {
        // Looked up at each use instead of once, so it does not matter whether the main window or
        // its command exists yet when the frame is built.
        IQVWindowShell* main = WindowShell();
        QAction* command = main ? main->FindAction(QString::fromLatin1(name)) : nullptr;
        return ActionHasCommand(command) ? command : nullptr;
    };
    AddFrameAction(
        QStringLiteral("ADDGROUP"),
        [this, groupCommand] {
            QAction* command = groupCommand("ADDGROUP");
            if (!command || RefuseWhileEventBusy()) return;
            FInGroupListModify = true;
            // The command hands the new group back in its data. Clearing the data first makes a
            // dialog that was cancelled read as null below, not as the group left there by an
            // earlier call.
            command->setData(QVariant());
            command->trigger();
            FInGroupListModify = false;
            if (auto* group = static_cast<TQV_GuestGroup*>(command->data().value<void*>())) ShowNewGroup(group);
        },
        [groupCommand](QAction* a) { a->setEnabled(groupCommand("ADDGROUP") != nullptr); });
    // SelectionHook opens the group dialog on the first selected row, so the state function
    // insists on exactly one selected row, and that one a group.
    AddFrameAction(QStringLiteral("MODIFYGROUP"), [this] { SelectionHook(); }, [this, groupCommand](QAction* a) {
        const std::vector<TTreeNode*> nodes = SelectedNodes();
        a->setEnabled(groupCommand("EDITGROUP") && nodes.size() == 1 && nodes.front()->Kind == TTreeNodeKind::Group);
    });
    AddFrameAction(QStringLiteral("REMOVEGROUP"), [this] { RemoveSelectedGroups(); }, [this](QAction* a) {
        const std::vector<TTreeNode*> nodes = SelectedNodes();
        a->setEnabled(!nodes.empty() && nodes.front()->Kind == TTreeNodeKind::Group);
    });
    AddFrameAction(QStringLiteral("PERSONLIST_COLUMNS"), nullptr);
    AddFrameAction(QStringLiteral("UNSEATGUEST"), nullptr);

    // Seat-authorisation categories: only with a logged-in user.
    AddAuthActions(
        QStringLiteral("Auth_guest_modify"),
        [this] {
            QList<TAuthTarget> targets;
            // Each target carries the guest, the category he has now and a function that sets a
            // new one. That function holds the guest by pointer, so the targets may not outlive
            // the guest.
            for (TQV_Guest* guest : SelectedGuests())
                targets.append({guest, int(guest->EGuestAuth()), [guest](TAuthCategory c) { guest->SetEGuestAuth(c); }});
            return targets;
        },
        [] {
            if (IQVWindowShell* main = WindowShell()) main->NotifyGuestListChange(false);
        });
}

// ---- Commands --------------------------------------------------------------------------------

TQV_Guest* TGuestTreeviewFrame::AddNewGuest() {
    TQV_Event* event = CurrentEvent();
    if (!event) return nullptr;
    const std::vector<TTreeNode*> nodes = SelectedNodes();
    TQV_GuestGroup* group = nullptr;
    TTreeNode* parent = nullptr;
    // One selected row decides where the new guest goes: a group takes him in, a guest passes on
    // his own group. With no row or several rows selected he is added without a group.
    if (nodes.size() == 1) {
        if ((group = LiveGroup(nodes.front()))) {
            parent = nodes.front();
        } else if (TQV_Guest* guest = LiveGuest(nodes.front()); guest && guest->Group()) {
            group = guest->Group();
            parent = nodes.front()->Parent == FModel->Root() ? nullptr : nodes.front()->Parent;
        }
    }
    // The flat list has no group rows, so the node goes to the top level; the record still gets
    // the group found above.
    if (FTreeViewMode) parent = nullptr;
    TQV_Guest* guest = event->AddNewGuestInGroup(group);
    if (!guest) return nullptr;
    TTreeNode* node = FModel->InsertNode(parent, -1, TTreeNodeKind::Guest, guest->EGUID(), guest);
    if (parent) SetExpanded(parent, true);
    // The new guest has to be the only row selected before SelectionHook runs, since that opens
    // the first selected row in the guest editor.
    ClearSelection();
    SelectFoundNode(node);
    SelectionHook();
    return guest;
}

bool TGuestTreeviewFrame::RemoveSelectedGuests() {
    // Takes only the guests selected themselves. A selected group does not bring its members along
    // here, unlike in SelectedGuests, so they cannot be deleted unnoticed with it.
    QList<TQV_Guest*> guests;
    for (TTreeNode* node : SelectedNodes())
        if (TQV_Guest* guest = LiveGuest(node)) guests.append(guest);
    if (guests.isEmpty() || RefuseWhileEventBusy()) return false;
    const int answer = guests.size() == 1
                           ? AskYesNo(QStringLiteral("CONFIRM_PERSON_DELETE_SINGLE"), {guests.first()->GuestName()})
                           : AskYesNo(QStringLiteral("CONFIRM_PERSON_DELETE_MULTI"), {int(guests.size())});
    if (answer != mrYes) return false;
    // Keeps ListMessage from rebuilding after each deletion; the nodes are taken out one by one
    // below.
    FInGuestListModify = true;
    for (TQV_Guest* guest : guests) {
        // Read before the deletion, because the record may not be touched afterwards. The node is
        // then found by this key.
        const QUuid guid = guest->EGUID();
        // A guest the server keeps (another user changed him meanwhile) stays here too.
        if (!TQV_Guest::Delete(guest)) continue;
        if (TTreeNode* node = FModel->FindNode(TTreeNodeKind::Guest, guid)) {
            // The parent is read while the node still exists. A group row is then redrawn, as it
            // has lost a member; the invisible root has no row to redraw.
            TTreeNode* parent = node->Parent;
            FModel->RemoveNode(node);
            if (parent != FModel->Root()) FModel->NodeChanged(parent);
        }
    }
    FInGuestListModify = false;
    if (FModel->Root()->Children.empty()) StatusBar1->clearMessage();
    UpdateFindResults();
    // True means the question was answered with Yes, even when the server kept some of the guests.
    return true;
}

bool TGuestTreeviewFrame::RemoveSelectedGroups() {
    TQV_Event* event = CurrentEvent();
    const std::vector<TTreeNode*> nodes = SelectedNodes();
    if (!event || nodes.empty() || nodes.front()->Kind != TTreeNodeKind::Group) return false;
    if (RefuseWhileEventBusy()) return false;
    QList<TQV_GuestGroup*> groups;
    for (TTreeNode* node : nodes)
        if (TQV_GuestGroup* group = LiveGroup(node)) groups.append(group);
    // Becomes true only once the question was answered with Yes; a selection whose groups have
    // gone meanwhile asks nothing.
    bool removed = false;
    if (!groups.isEmpty()) {
        const int answer = groups.size() == 1
                               ? AskYesNo(QStringLiteral("CONFIRM_GROUP_DELETE_SINGLE"), {groups.first()->NameForMessages()})
                               : AskYesNo(QStringLiteral("CONFIRM_GROUP_DELETE_MULTI"), {int(groups.size())});
        if (answer == mrYes) {
            FInGroupListModify = true;
            IQVWindowShell* main = WindowShell();
            // The bracket holds the list notices back while the groups go one after another, and
            // the shell is told once after it.
            if (main) main->BeginListUpdate();
            for (TQV_GuestGroup* group : groups) event->GroupList()->RemoveGroup(group);
            if (main) main->EndListUpdate();
            if (main) main->NotifyGuestListChange(true);
            FInGroupListModify = false;
            removed = true;
        }
    }
    // Runs after a No as well, and when none of the selected groups exists any more: the rebuild
    // then removes rows whose group has gone.
    Rebuild();
    if (FModel->Root()->Children.empty()) StatusBar1->clearMessage();
    return removed;
}

bool TGuestTreeviewFrame::ChangeSelectedGuests(const std::function<void(TQV_Guest*)>& change) {
    // The list is taken once, so that releasing, changing and showing again concern the same
    // guests. The editor is asked for each of them before the first is changed: a Cancel at the
    // third of five guests leaves all five as they were.
    const QList<TQV_Guest*> guests = SelectedGuests();
    // The guest editor lets go of a guest about to change, asking about edits it has not
    // applied yet; edits it keeps (Cancel) stop the command, so that nothing typed is lost and
    // no later apply writes the old state back.
    for (TQV_Guest* guest : guests)
        if (!PlanShell().ReleaseGuestFromForm(guest)) return false;
    for (TQV_Guest* guest : guests) change(guest);
    // A redraw is enough, since the change itself moves no row. Sorting and filter are left as
    // they are.
    FModel->AllChanged();
    // The editor shows the guest it let go of again, read-only, with its new state.
    for (TQV_Guest* guest : guests) PlanShell().ShowGuestInForm(guest);
    return true;
}

void TGuestTreeviewFrame::SetSelectedGuestsState(int value) {
    ChangeSelectedGuests([state = ToGuestState(value)](TQV_Guest* guest) { guest->SetGuestState(state); });
}

void TGuestTreeviewFrame::InviteSelectedGuests() {
    ChangeSelectedGuests([](TQV_Guest* guest) { guest->SetInvited(true); });
}

void TGuestTreeviewFrame::UninviteSelectedGuests() {
    ChangeSelectedGuests([](TQV_Guest* guest) { guest->SetInvited(false); });
}

void TGuestTreeviewFrame::SeatSelectedGuests(const QList<TQV_Group*>& rooms) {
    // A single run across the given rooms. An empty list of rooms seats nobody, and is stopped
    // here because a run without rooms would not count as an empty list of runs.
    if (!rooms.isEmpty()) SeatSelectedGuestsRuns({rooms});
}

void TGuestTreeviewFrame::SeatSelectedGuestsRuns(const QList<QList<TQV_Group*>>& runs) {
    const QList<TQV_Guest*> guests = SelectedGuests();
    // Checked before the event is tested for being busy, so a command with nothing to do shows no
    // refusal.
    if (guests.isEmpty() || runs.isEmpty() || !GuestTreeSeater()) return;
    if (RefuseWhileEventBusy()) return;
    // Override cursors are stacked by Qt, so this one needs exactly one restore, after the seating
    // function has returned.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    GuestTreeSeater()(runs, guests);
    QApplication::restoreOverrideCursor();
    // Seating changes no node of the list, only what the rows show.
    GuestListTreeView->viewport()->update();
}

void TGuestTreeviewFrame::UnseatSelectedGuests() {
    if (RefuseWhileEventBusy()) return;
    // Covers the visible members of selected groups too; guests without a seat are passed over.
    for (TQV_Guest* guest : SelectedGuests())
        if (guest->GetSeat()) guest->Unseat();
    FModel->AllChanged();
}

bool TGuestTreeviewFrame::StateChecked(int state) const {
    const std::vector<TTreeNode*> nodes = SelectedNodes();
    if (nodes.empty()) return false;
    if (TQV_Guest* guest = LiveGuest(nodes.front())) return int(guest->GetGuestState()) == state;
    // A group shows a state only when its members agree, those hidden by a filter included. With
    // three members in state 1 and one in state 2, neither action is checked. An empty group is
    // sent away first, since the loop would otherwise confirm whichever state was asked for.
    TQV_GuestGroup* group = LiveGroup(nodes.front());
    if (!group || group->GuestCount() == 0) return false;
    for (qint32 i = 0; i < group->GuestCount(); ++i)
        if (int(group->GetGuest(i)->GetGuestState()) != state) return false;
    return true;
}

void TGuestTreeviewFrame::BuildSeatRoomMenu(QMenu* menu, bool plainNames) {
    TQV_Event* event = CurrentEvent();
    if (!menu || !event || !event->RoomList()) return;
    // A copy of the menu's actions, so that taking entries out below does not shift the list being
    // walked.
    const QList<QAction*> items = menu->actions();
    for (int i = 2; i < items.size(); ++i) {
        menu->removeAction(items[i]);
        // removeAction only takes an entry out of the menu. Entries created for the menu are
        // deleted here as well, or they would pile up each time it opens; an action with another
        // parent is left to its owner.
        if (items[i]->parent() == menu) delete items[i];
    }
    for (qint32 i = 0; i < event->RoomList()->Count(); ++i) {
        TRoom* room = event->RoomList()->GetRoom(i);
        const QString name = MenuEntryText(room->GetName());
        auto* item = new QAction(plainNames ? name
                                            : FormatText(LocalizeString(QStringLiteral("UI_LABELS"),
                                                                        QStringLiteral("SEATGUEST_ROOM"),
                                                                        QStringLiteral("in Room \"%s\"")),
                                                         {name}),
                                 menu);
        MarkActionCommand(item);
        // Like the submenu that holds it: there is nobody to seat without a selection.
        item->setEnabled(GetSelCount() > 0);
        // The room is found again by its key when chosen: it may have gone meanwhile.
        const QUuid key = room->GetEGUID();
        connect(item, &QAction::triggered, this, [this, key] {
            TQV_Event* current = CurrentEvent();
            if (!current || !current->RoomList()) return;
            // Searches the rooms of the event that is current at the click, which need not be the
            // one the menu was built for. When no room has the key, nothing happens.
            for (qint32 r = 0; r < current->RoomList()->Count(); ++r)
                if (current->RoomList()->GetRoom(r)->GetEGUID() == key)
                    SeatSelectedGuests({current->RoomList()->GetRoomGroup(r)});
        });
        menu->addAction(item);
    }
}

} // namespace qv
