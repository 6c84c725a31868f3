// The main window's guest, group, seat and role commands: quick new guests, the guest
// editor's change notice, the group dialogs and their name check, seating in a chosen room,
// and the seat and role commands of a room view's context menu.

#include "shell/main_window.h"

#include "controls/action_command.h"
#include "dialogs/dynamic_prompt.h"
#include "eventdata/defaulter.h"
#include "eventdata/event.h"
#include "eventdata/event_busy.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/guest_group_list.h"
#include "eventdata/guest_list.h"
#include "eventdata/role.h"
#include "eventdata/room_list.h"
#include "foundation/prompts.h"
#include "guestviews/guest_tree_frame.h"
#include "guestviews/guest_tree_windows.h"
#include "guestviews/seat_tree_frame.h"
#include "plan/guest.h"
#include "plan/guest_group.h"
#include "plan/room_group.h"
#include "plan/seat.h"
#include "plan/table.h"
#include "server/rest_object.h"
#include "views/room_pane.h"
#include "views/view_control.h"

#include <QAction>
#include <QMenu>

namespace qv {

namespace {

// Connects the guest, group, seat and role actions to the open event and carries their changes on
// to the views and the server client. Guest and group commands pass objects through the action's
// data, in both directions: the caller reads there what was made, or puts there what is to be
// changed. Seat and role commands find their target when they run, from the last room view that
// had a context menu. Commands that open a dialog or change seats first stop if the event is busy.
// FEvent and the server client may both be absent, so each use is guarded here or by the caller.
const QString kGroupName = QStringLiteral("GROUPNAME");
const QString kGroupId = QStringLiteral("GROUPID");

// The cast is unchecked: T must be the very type the pointer had when it was stored, not a base or
// derived class. Empty data gives null, so callers test the result.
template <class T>
T* Tagged(const QAction* action) {
    return static_cast<T*>(action->data().value<void*>());
}

// Taking void* makes the variant hold a plain void*, the one type Tagged reads back. Null empties
// the data instead of storing a null pointer.
void SetTag(QAction* action, void* object) {
    action->setData(object ? QVariant::fromValue(object) : QVariant());
}

// Null and objects of another class both give null, so the result of ContextObject() can be passed
// in untested.
TQV_Seat* AsSeatObject(TQV_Object* obj) { return dynamic_cast<TQV_Seat*>(obj); }
TQV_Table* AsTableObject(TQV_Object* obj) { return dynamic_cast<TQV_Table*>(obj); }

// A name no other group of the event has (in any letter case); the group's own name passes.
bool GroupNameIsFree(const TGuestGroupList& groups, const TGenericDataSet& dialog) {
    const QString name = dialog.GetField(kGroupName).trimmed();
    if (name.isEmpty()) return false;
    const TQV_GuestGroup* found = groups.FindGroupByName(name);
    // The ids decide when the name is taken: a group with id "a1" that keeps its name finds itself
    // and passes, while a group with another id is refused.
    return !found || found->EGroupID().compare(dialog.GetField(kGroupId), Qt::CaseInsensitive) == 0;
}

} // namespace

// The remembered view counts only while it is still in this window's list. The list is searched by
// pointer alone, so the view is not touched before it is known to be there.
TTableView* TQVMainForm::ContextTableView() const {
    TTableView* view = TTableView::LastContextView();
    return view && TableViews().contains(view) ? view : nullptr;
}

// Null without a context view or when that view shows no room; the handlers take null as nothing
// to do.
TQV_Object* TQVMainForm::ContextObject() const {
    TTableView* view = ContextTableView();
    return view && view->Room() ? view->View()->ContextMenuObject() : nullptr;
}

void TQVMainForm::CreateGuestCommandActions() {
    // A new guest typed into the small dialog.
    QAction* quick = AddAction(QStringLiteral("ADDPERSON_QUICK"));
    connect(quick, &QAction::triggered, this, [this, quick] {
        // Cleared before any check, so whoever triggers the action and then reads its data finds
        // null after a refusal or Cancel, not the guest of an earlier run.
        SetTag(quick, nullptr);
        if (!FEvent || !FEvent->GuestList() || RefuseWhileEventBusy()) return;
        SetTag(quick, AddGuestQuick());
    });
    SetActionUpdate(quick, [this](QAction* a) {
        a->setEnabled(FEvent && CheckAuthorization(QStringLiteral("Auth_guest_modify")));
    });

    // The guest editor applied its edits to the guest in the tag.
    QAction* changed = AddAction(QStringLiteral("GUESTDATACHANGE"));
    connect(changed, &QAction::triggered, this, [this, changed] {
        if (auto* guest = Tagged<TQV_Guest>(changed)) GuestDataChange(guest);
    });

    // The seat list's search.
    QAction* findSeat = AddAction(QStringLiteral("FINDSEATBYGUEST"));
    // Looked up at each use, because the seat list window may not exist yet when the actions are
    // created.
    const auto seatListAction = [this]() -> QAction* {
        return FSeatTreeForm ? FSeatTreeForm->SeatTreeviewFrame()->FindFrameAction(QStringLiteral("FINDSEATBYGUEST"))
                             : nullptr;
    };
    connect(findSeat, &QAction::triggered, this, [this, seatListAction] {
        QAction* own = seatListAction();
        if (!own) return;
        // The frame's own action decides whether a search is possible, so its state is brought up
        // to date before it is read.
        FSeatTreeForm->SeatTreeviewFrame()->UpdateAction(own);
        if (own->isEnabled()) own->trigger();
    });
    SetActionUpdate(findSeat, [this, seatListAction](QAction* a) {
        QAction* own = seatListAction();
        if (own) FSeatTreeForm->SeatTreeviewFrame()->UpdateAction(own);
        a->setEnabled(own && own->isEnabled());
    });

    // Seating in a chosen room: automatic first, then one entry per room, made as it opens.
    QAction* seatIn = AddAction(QStringLiteral("SEATGUEST_SEL"));
    auto* rooms = new QMenu(this);
    rooms->setObjectName(QStringLiteral("SeatGuestRoomsMenu"));
    // The automatic entry is taken only if its action is already registered at this point;
    // otherwise the menu starts with the separator.
    if (QAction* autoroom = FindAction(QStringLiteral("SEATGUEST_AUTOROOM"))) rooms->addAction(autoroom);
    rooms->addSeparator();
    seatIn->setMenu(rooms);
    connect(rooms, &QMenu::aboutToShow, this, [this, rooms] {
        if (FGuestTreeForm) FGuestTreeForm->GuestTreeviewFrame()->BuildSeatRoomMenu(rooms, true);
    });
    SetActionUpdate(seatIn, [this](QAction* a) {
        a->setEnabled(FGuestTreeForm && FGuestTreeForm->GuestTreeviewFrame()->GetSelCount() > 0);
    });

    CreateGroupCommandActions();
    CreateSeatCommandActions();
}

// Needs an open event, which the action's handler checks. The empty guest only supplies the
// starting fields and is gone before the dialog opens; the guest that is returned is made from the
// data afterwards. Cancel returns null.
TQV_Guest* TQVMainForm::AddGuestQuick() {
    std::unique_ptr<TQV_Guest> empty = TQV_Guest::CreateEmpty(FEvent.get());
    TGenericDataSet data;
    data.Assign(empty->GetEDataset());
    empty.reset();
    if (!ShowDynamicDialog(QStringLiteral("NEW_GUEST"), data)) return nullptr;
    // Runs after the dialog, so the defaults are worked out with the user's entries already in the
    // data.
    if (TQV_Defaulter* defaulter = Defaulter()) defaulter->DefaultGuestData(&data, QStringLiteral("NEW_GUEST_QUICK"));
    // Named, added to the list, invited, and sent to the server when there is one.
    TQV_Guest* guest = FEvent->AddNewGuestInGroup2(nullptr, &data);
    NotifyGuestListChange(true);
    ScheduleActionUpdate();
    return guest;
}

// The guest must not be null. Its name is updated first, so that the tree nodes and the server
// client get the guest with the new name.
void TQVMainForm::GuestDataChange(TQV_Guest* guest) {
    guest->UpdateGuestName();
    // Either guest tree may be missing. The casts give both the common base type the list needs,
    // and the loop skips a null.
    for (TFormGuestTreeBase* form : {static_cast<TFormGuestTreeBase*>(FGuestTreeForm.data()),
                                     static_cast<TFormGuestTreeBase*>(FGuestTreeForm2.data())})
        if (form) form->GuestTreeviewFrame()->UpdateGuestNode(guest);
    if (IQVRESTClient* client = RESTClient()) client->UpdateRESTObject(guest);
    if (FEvent) FEvent->SetModified(true);
    NotifyGuestListChange(false);
}

// ---- Groups ----------------------------------------------------------------------------------

void TQVMainForm::CreateGroupCommandActions() {
    const auto mayModify = [this](QAction* a) {
        a->setEnabled(FEvent && FEvent->GroupList() && CheckAuthorization(QStringLiteral("Auth_guest_modify")));
    };
    // Both actions share one dialog and differ in the flag: ADDGROUP also creates the members
    // typed as counts, ADDGROUP2 adds the group alone.
    for (const bool members : {true, false}) {
        QAction* add = AddAction(members ? QStringLiteral("ADDGROUP") : QStringLiteral("ADDGROUP2"));
        connect(add, &QAction::triggered, this, [this, add, members] {
            SetTag(add, nullptr);
            if (!FEvent || !FEvent->GroupList() || RefuseWhileEventBusy()) return;
            SetTag(add, AddGroupWithDialog(members));
        });
        SetActionUpdate(add, mayModify);
    }

    QAction* edit = AddAction(QStringLiteral("EDITGROUP"));
    connect(edit, &QAction::triggered, this, [this, edit] {
        if (auto* group = Tagged<TQV_GuestGroup>(edit)) EditGroupWithDialog(group);
    });
    SetActionUpdate(edit, mayModify);

    // The group dialog's check of the name; its data is the dialog's working copy.
    QAction* validate = AddAction(QStringLiteral("NEWGROUPNAME_VALIDATE"));
    // The answer is the action's enabled state: a refused name leaves it disabled, an accepted one
    // leaves it as it was.
    connect(validate, &QAction::triggered, this, [this, validate] {
        auto* copy = Tagged<TGenericDataSet>(validate);
        if (!copy || !FEvent || !FEvent->GroupList()) return;
        const QString name = copy->GetField(kGroupName).trimmed();
        // Handled apart from the check below, which also refuses an empty name but would report it
        // as already taken.
        if (name.isEmpty()) {
            validate->setEnabled(false);
            qv::ShowInformationFmt(QStringLiteral("GROUPNAME_EMPTY"));
            return;
        }
        if (!GroupNameIsFree(*FEvent->GroupList(), *copy)) {
            validate->setEnabled(false);
            qv::ShowInformationFmt(QStringLiteral("GROUPNAME_ALREADY_EXISTS"), {name});
        }
    });
    // Only an empty name disables the action here. A duplicate is found when the action is
    // triggered, and without data the action stays enabled.
    SetActionUpdate(validate, [](QAction* a) {
        auto* copy = Tagged<TGenericDataSet>(a);
        a->setEnabled(!copy || !copy->GetField(kGroupName).trimmed().isEmpty());
    });
}

// Needs an open event with a group list. The new group belongs to this method until AddGroup takes
// it; the pointer returned is owned by the list. Cancel returns null.
TQV_GuestGroup* TQVMainForm::AddGroupWithDialog(bool withMembers) {
    TGuestGroupList* groups = FEvent->GroupList();
    // The dialog reserves the next group number; Cancel gives it back.
    const qint32 nextIndex = groups->FNextIndex;
    // Both counters are read before CreateEmpty, which may already move them.
    const qint64 made = GroupsMade();
    std::unique_ptr<TQV_GuestGroup> group = TQV_GuestGroup::CreateEmpty(FEvent.get());
    if (!ShowDynamicDialog(QStringLiteral("GROUPDATA"), *group->GetEDataset(),
                           FindAction(QStringLiteral("NEWGROUPNAME_VALIDATE")))) {
        // The group is destroyed before the counters are set back, so the restored values stand
        // last: with FNextIndex at 7 on entry, it is 7 again after Cancel.
        group.reset();
        groups->FNextIndex = nextIndex;
        SetGroupsMade(made);
        return nullptr;
    }
    TGenericDataSet* data = group->GetEDataset();
    // The name is trimmed just as the name check trims it, so the name stored is the one that was
    // compared.
    group->SetGroupName(data->GetField(kGroupName).trimmed());
    // Defaulted before it is added, so that the server gets the group once, complete.
    if (TQV_Defaulter* defaulter = Defaulter()) defaulter->DefaultGroupData(data, QStringLiteral("NEW_GROUP"));
    TQV_GuestGroup* added = groups->AddGroup(std::move(group));
    // From here on only the list's pointer is valid, as the move has emptied the local one.
    if (withMembers) CreateGroupMembers(added);
    NotifyGuestListChange(true);
    ScheduleActionUpdate();
    return added;
}

// Turns the counts typed into the group dialog into guests, for new and edited groups alike, and
// then uses the counts up.
void TQVMainForm::CreateGroupMembers(TQV_GuestGroup* group) {
    TGenericDataSet* data = group->GetEDataset();
    const auto count = [data](const char* field) {
        // Each count is limited on its own: -3 becomes 0 and 800 becomes 500, so one call adds at
        // most 1500 guests.
        return std::clamp(data->GetFieldAsInteger(QString::fromLatin1(field), 0), 0, 500);
    };
    const qint32 males = count("_GROUPMALES"), females = count("_GROUPFEMALES"), undet = count("_GROUPUNDET");
    if (males + females + undet > 0) {
        // The list update brackets the whole batch, and is skipped when there is nobody to add.
        BeginListUpdate();
        group->populateGroup(males, females, undet);
        EndListUpdate();
    }
    // Without this reset the counts would stay in the group's data: 2 males typed once would add
    // two more guests at each later edit.
    for (const char* field : {"_GROUPMALES", "_GROUPFEMALES", "_GROUPUNDET", "_CREATE_GUESTS"})
        data->SetFieldInternal(QString::fromLatin1(field), QStringLiteral("0"));
}

// False means that nothing was edited, either refused or cancelled. The server client gets the
// group only after its name is set and its members are made, when the counts are back at 0.
bool TQVMainForm::EditGroupWithDialog(TQV_GuestGroup* group) {
    if (!FEvent || !FEvent->GroupList() || RefuseWhileEventBusy()) return false;
    TGenericDataSet* data = group->GetEDataset();
    if (!ShowDynamicDialog(QStringLiteral("GROUPDATA"), *data, FindAction(QStringLiteral("NEWGROUPNAME_VALIDATE"))))
        return false;
    group->SetGroupName(data->GetField(kGroupName).trimmed());
    CreateGroupMembers(group);
    if (IQVRESTClient* client = RESTClient()) client->UpdateRESTObject(group);
    FEvent->SetEModified(true);
    FEvent->GroupList()->NotifyGroupsChanged();
    NotifyGuestListChange(true);
    return true;
}

// ---- Seats and roles of a room view's context menu ------------------------------------------

void TQVMainForm::CreateSeatCommandActions() {
    QAction* unseat = AddAction(QStringLiteral("UNSEATGUEST"));
    connect(unseat, &QAction::triggered, this, [this] {
        // The target and the right are tested again here, since the action's enabled state may
        // date from before the menu was opened.
        TQV_Seat* seat = AsSeatObject(ContextObject());
        if (!seat || !seat->GetGuest() || !CheckAuthorization(QStringLiteral("Auth_seating_modify")) ||
            RefuseWhileEventBusy())
            return;
        seat->GetGuest()->Unseat();
        if (TTableView* view = ContextTableView()) view->InvalidateView();
        UpdateGuestTree();
        ScheduleActionUpdate();
    });
    SetActionUpdate(unseat, [this](QAction* a) {
        TQV_Seat* seat = AsSeatObject(ContextObject());
        a->setEnabled(seat && seat->GetGuest() && CheckAuthorization(QStringLiteral("Auth_seating_modify")));
    });

    QAction* submenu = AddAction(QStringLiteral("SEATROLESUBMENU"));
    SetActionUpdate(submenu, [this](QAction* a) {
        TQV_Object* obj = ContextObject();
        a->setEnabled(AsSeatObject(obj) || AsTableObject(obj));
    });

    QAction* select = AddAction(QStringLiteral("SEATROLESELECT"));
    connect(select, &QAction::triggered, this, [this, select] {
        bool ok = false;
        const int role = select->data().toInt(&ok);
        // The role id serves one run only. A later trigger without a new id finds no number in the
        // data and changes nothing.
        select->setData(QVariant());
        if (ok) SetContextSeatRole(role);
    });
    QAction* clear = AddAction(QStringLiteral("SEATROLECLEAR"));
    // Clearing takes the same path as choosing, with -1 in place of a role id.
    connect(clear, &QAction::triggered, this, [this] { SetContextSeatRole(-1); });
}

// On a seat the role goes to that seat, on a table to all of its seats. Any other object ends the
// call before the views or the server client hear of a change.
void TQVMainForm::SetContextSeatRole(int role) {
    TTableView* view = ContextTableView();
    TQV_Object* obj = ContextObject();
    if (!view || !obj || RefuseWhileEventBusy()) return;
    if (TQV_Seat* seat = AsSeatObject(obj)) {
        seat->SetSeatRole(ToSeatRole(role));
    } else if (TQV_Table* table = AsTableObject(obj)) {
        TQV_SeatList seats;
        table->GetSeats(seats);
        for (TQV_Seat* s : seats) {
            s->SetHighlighted(false);
            s->SetSeatRole(ToSeatRole(role));
        }
    } else {
        return;
    }
    view->InvalidateView();
    UpdateGuestTree();
    // What is marked for the server is the room as a whole, not the single seats; a view whose
    // group has no room marks nothing.
    if (IQVRESTClient* client = RESTClient())
        if (TQV_Group* room = view->Room(); room && room->GetRoom()) client->MarkModified(room->GetRoom());
}

// Checks the role of the seat under the menu. Over a table the roles can be chosen but none is
// checked, as its seats may differ; over anything else they are disabled.
void TQVMainForm::MarkSeatRoleMenu(QMenu* menu) {
    TQV_Object* obj = ContextObject();
    TQV_Seat* seat = AsSeatObject(obj);
    const bool onObject = seat || AsTableObject(obj);
    // -2 equals neither a role id nor the -1 of an item without a role.
    const int current = seat ? int(seat->GetSeatRole()) : -2;
    // Role items carry their role id; the clear command and separators carry none or -1.
    const auto roleOf = [](const QAction* item) {
        bool ok = false;
        const int id = item->property("menuTag").toInt(&ok);
        return ok && item->property("menuTag").isValid() ? id : -1;
    };
    for (QAction* item : menu->actions()) {
        if (item->isSeparator()) continue;
        if (QMenu* sub = item->menu()) {
            // A submenu is checked when one of its roles is: on a seat with role 3, the item
            // tagged 3 and the submenu holding it both get the mark. Submenus inside it are not
            // searched.
            bool any = false;
            for (QAction* child : sub->actions()) {
                if (child->isSeparator() || roleOf(child) < 0) continue;
                child->setCheckable(true);
                child->setChecked(seat && roleOf(child) == current);
                child->setEnabled(onObject);
                any = any || child->isChecked();
            }
            item->setCheckable(true);
            item->setChecked(any);
            continue;
        }
        if (roleOf(item) < 0) continue;
        item->setCheckable(true);
        item->setChecked(seat && roleOf(item) == current);
        item->setEnabled(onObject);
    }
}

// Takes the role off seats and guests first and unregisters it last, so nothing in the event still
// refers to the id by then. Does nothing while an event is loading.
void TQVMainForm::DestroyRole(TQV_Role* role) {
    if (!role || FLoading || !FRoleConfig) return;
    const int id = role->RoleId();
    if (TRoomList* rooms = FEvent ? FEvent->RoomList() : nullptr)
        for (qint32 i = 0; i < rooms->Count(); ++i)
            if (TQV_Group* plan = rooms->GetRoomGroup(i)) {
                plan->RemoveSeatRole(ToSeatRole(id), false);
                plan->InvalidateViews();
            }
    // Guests carry the role by id, so each guest with this id goes back to 0. A guest group role
    // skips this pass.
    if (role->RoleKind() != rtGuestGroupRole)
        if (TGuestList* guests = FEvent ? FEvent->GuestList() : nullptr)
            for (qint32 i = 0; i < guests->Count(); ++i)
                if (TQV_Guest* guest = guests->GetGuest(i); guest && guest->ERole() == id) guest->SetERole(0);
    FRoleConfig->UnregisterRole(role);
}

} // namespace qv
