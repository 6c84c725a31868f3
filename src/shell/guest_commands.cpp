#include "shell/guest_commands.h"

#include "controls/action_command.h"
#include "dialogs/dynamic_prompt.h"
#include "dynforms/dynamic_frame.h"
#include "dialogs/progress_dialog.h"
#include "eventdata/data_services.h"
#include "eventdata/defaulter.h"
#include "eventdata/event.h"
#include "eventdata/event_busy.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/guest_group_list.h"
#include "eventdata/guest_list.h"
#include "eventdata/guest_seater.h"
#include "eventdata/role.h"
#include "eventdata/room_list.h"
#include "eventdata/seating_progress.h"
#include "eventdata/user_data.h"
#include "controls/dock_controls.h"
#include "controls/menus.h"
#include "controls/string_grid.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "foundation/prompts.h"
#include "guestviews/guest_form.h"
#include "guestviews/guest_tree_frame.h"
#include "guestviews/guest_tree_windows.h"
#include "guestviews/quick_entry.h"
#include "guestviews/seat_tree_frame.h"
#include "plan/guest.h"
#include "plan/guest_group.h"
#include "plan/room_group.h"
#include "plan/seat.h"
#include "plan/table.h"
#include "server/rest_object.h"
#include "shell/action_table.h"
#include "shell/guest_windows.h"
#include "shell/ticketing_mode.h"
#include "shell/window_shell.h"
#include "views/room_pane.h"
#include "views/view_control.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QMenu>
#include <QSet>
#include <QTabWidget>

namespace qv {

namespace {

const QString kGroupName = QStringLiteral("GROUPNAME");
const QString kGroupId = QStringLiteral("GROUPID");

template <class T>
T* Tagged(const QAction* action) {
    return static_cast<T*>(action->data().value<void*>());
}

void SetTag(QAction* action, void* object) {
    action->setData(object ? QVariant::fromValue(object) : QVariant());
}

TQV_Seat* AsSeatObject(TQV_Object* obj) { return dynamic_cast<TQV_Seat*>(obj); }
TQV_Table* AsTableObject(TQV_Object* obj) { return dynamic_cast<TQV_Table*>(obj); }

// A name no other group of the event has (in any letter case); the group's own name passes.
bool GroupNameIsFree(const TGuestGroupList& groups, const TGenericDataSet& dialog) {
    const QString name = dialog.GetField(kGroupName).trimmed();
    if (name.isEmpty()) return false;
    const TQV_GuestGroup* found = groups.FindGroupByName(name);
    return !found || found->EGroupID().compare(dialog.GetField(kGroupId), Qt::CaseInsensitive) == 0;
}

// Why a seating command that ran to its end seated nobody, as the key of the message that
// says so, with its arguments; no key when the planner knows already (every guest left was a
// cancelled guest the planner declined to seat).
QString NothingSeatedReason(const QList<QList<TQV_Group*>>& runs, const QList<TQV_Guest*>& guests,
                            const TSeatingCommand& command, QVariantList& args) {
    QList<TQV_Guest*> unseated;
    bool declined = false;
    for (TQV_Guest* guest : guests) {
        if (guest->GetSeat() != nullptr) continue;
        if (command.Declined(guest)) declined = true;
        else unseated.append(guest);
    }
    if (unseated.isEmpty()) {
        if (declined) return QString();
        if (guests.size() == 1) {
            args = {guests.constFirst()->GuestName(), guests.constFirst()->GuestName()};
            return QStringLiteral("SEATING_NONE_ALREADY_SEATED");
        }
        args = {guests.size()};
        return QStringLiteral("SEATING_NONE_ALL_SEATED");
    }
    QSet<TQV_Group*> rooms;
    for (const QList<TQV_Group*>& run : runs)
        for (TQV_Group* room : run) rooms.insert(room);
    if (rooms.isEmpty()) return QStringLiteral("SEATING_NONE_NO_ROOM");
    int free = 0;
    for (TQV_Group* room : std::as_const(rooms)) {
        TQV_SeatList seats;
        room->GetSeats(seats);
        for (const TQV_Seat* seat : std::as_const(seats))
            if (!seat->IsOccupied()) ++free;
    }
    if (free == 0) return QStringLiteral("SEATING_NONE_NO_FREE_SEAT");
    args = {free};
    return QStringLiteral("SEATING_NONE_NOT_ACCEPTED");
}

// Pairs of guests and escorts, one pair a line (the first ten, then how many more); empty
// without pairs.
QString EscortPairLines(const QList<std::pair<TQV_Guest*, TQV_Guest*>>& apart) {
    constexpr qsizetype kShown = 10;
    QStringList lines;
    for (qsizetype i = 0; i < apart.size() && i < kShown; ++i)
        lines.append(FormatText(LocalizeString(QStringLiteral("UI_LABELS"), QStringLiteral("SEATING_ESCORT_PAIR"),
                                               QStringLiteral("%s and %s")),
                                {apart[i].first->GuestName(), apart[i].second->GuestName()}));
    if (apart.size() > kShown)
        lines.append(FormatText(LocalizeString(QStringLiteral("UI_LABELS"), QStringLiteral("SEATING_ESCORT_MORE"),
                                               QStringLiteral("and %d more")),
                                {apart.size() - kShown}));
    return lines.join(u'\n');
}

// The guests the command left apart from their escorts, with their escorts: those for whom no
// two seats side by side of the command's rooms are left (free, or held by one of the two) in
// noPlaces, the others in placesLeft.
void EscortsApart(const QList<QList<TQV_Group*>>& runs, const QList<TQV_Guest*>& guests, QString& noPlaces,
                  QString& placesLeft) {
    QList<TQV_Object*> rooms;
    for (const QList<TQV_Group*>& run : runs)
        for (TQV_Group* room : run)
            if (!rooms.contains(room)) rooms.append(room);
    QList<std::pair<TQV_Guest*, TQV_Guest*>> without;
    QList<std::pair<TQV_Guest*, TQV_Guest*>> with;
    for (const auto& pair : EscortsNotBeside(guests))
        (EscortPlacesSideBySide(rooms, pair.first, pair.second) ? with : without).append(pair);
    noPlaces = EscortPairLines(without);
    placesLeft = EscortPairLines(with);
}

} // namespace

TQVGuestCommands::TQVGuestCommands(TQVActionTable& actions, IQVWindowShell& shell,
                                   IQVDataServices& data, TQVGuestWindows& windows, THooks hooks)
    : FActions(actions), FShell(shell), FData(data), FWindows(windows), FHooks(std::move(hooks)) {
    CreateGuestListActions();
    CreateGuestFormActions();
    CreateQuickEntryActions();
    CreateGuestCommandActions();
    TGuestTreeviewFrame::SetAutoSeater(
        [this](const QList<QList<TQV_Group*>>& runs, const QList<TQV_Guest*>& guests) {
            RunAutoSeating(runs, guests);
        });
}

TQVGuestCommands::~TQVGuestCommands() {
    TGuestTreeviewFrame::SetAutoSeater(nullptr);
}

QAction* TQVGuestCommands::AddAction(const QString& name) {
    return FActions.AddAction(name);
}

void TQVGuestCommands::SetActionUpdate(QAction* action, std::function<void(QAction*)> handler) {
    FActions.SetActionUpdate(action, std::move(handler), this);
}

bool TQVGuestCommands::CheckAuthorization(const QString& right) const {
    TQV_User* user = FData.CurrentUser();
    return !user || user->IsAuthorized(right);
}

TQV_Event* TQVGuestCommands::Event() const {
    return FData.CurrentEvent();
}

TQVTicketingMode* TQVGuestCommands::Ticketing() const {
    return FHooks.Ticketing ? FHooks.Ticketing() : nullptr;
}

TTableView* TQVGuestCommands::ContextTableView() const {
    return FHooks.ContextTableView ? FHooks.ContextTableView() : nullptr;
}

TGuestTreeviewFrame* TQVGuestCommands::FirstList() const {
    TFormGuestTree* form = FWindows.GuestTreeForm();
    return form ? form->GuestTreeviewFrame() : nullptr;
}

TSeatTreeviewFrame* TQVGuestCommands::SeatList() const {
    TFormSeatTree* form = FWindows.SeatTreeForm();
    return form ? form->SeatTreeviewFrame() : nullptr;
}

TQV_Object* TQVGuestCommands::ContextObject() const {
    TTableView* view = ContextTableView();
    return view && view->Room() ? view->View()->ContextMenuObject() : nullptr;
}

// ---- The automatic seating ------------------------------------------------------------------

void TQVGuestCommands::RunAutoSeating(const QList<QList<TQV_Group*>>& runs, const QList<TQV_Guest*>& guests) {
    if (runs.isEmpty() || guests.isEmpty() || RefuseWhileEventBusy()) return;
    // The guests' seats are sent as seats of rooms the server has: a room whose creation the
    // server has not confirmed yet is created first.
    QSet<TQV_Group*> rooms;
    for (const QList<TQV_Group*>& run : runs)
        for (TQV_Group* room : run)
            if (!rooms.contains(room)) {
                rooms.insert(room);
                if (auto* record = dynamic_cast<TRoom*>(room->GetRoom())) record->CreateOnServer();
            }
    // One command: one progress window for all its runs, Stop and Abort end all of them, a
    // cancelled guest is asked about once, and the lists hear of the result once at the end.
    TSeatingProgress& progress = ProgramSeatingProgress();
    progress.BeginCommand();
    TFormProgressDialog::ShowPlacementProgress(progress, FShell.DialogParent());
    int seated = 0;
    QString nothingSeated;
    QVariantList nothingSeatedArgs;
    QString escortsApart;
    QString escortsApartSeatsLeft;
    {
        TSeatingCommand command;
        const bool held = FData.InListUpdate();
        FShell.BeginListUpdate();
        for (const QList<TQV_Group*>& rooms : runs) {
            if (progress.StopRequested() || progress.AbortRequested()) break;
            QList<TQV_Object*> plans;
            for (TQV_Group* room : rooms) plans.append(room);
            QList<TQV_Guest*> toseat = guests;
            AutoSeatGuestsMultiRoom(plans, toseat, true, true, &progress);
        }
        if (!held) FShell.EndListUpdate();
        seated = command.SeatedGuests();
        // A command stopped or aborted by the planner needs no explanation.
        if (!progress.StopRequested() && !progress.AbortRequested()) {
            if (seated == 0) nothingSeated = NothingSeatedReason(runs, guests, command, nothingSeatedArgs);
            // A guest seated without the escort beside him is named, so that the planner can
            // make room for the two; and told apart whom free seats side by side would take.
            if (nothingSeated.isEmpty()) EscortsApart(runs, guests, escortsApart, escortsApartSeatsLeft);
        }
    }
    progress.EndCommand();
    // The window sees the finished command now and goes.
    if (TFormProgressDialog* window = TFormProgressDialog::Instance()) window->Poll();
    if (seated > 0) {
        // The lists hear of the result in steps, with a turn of the window's event loop between
        // them, so that the window answers while a large event's lists catch up. The rooms go
        // first: they come from the command, and the planner may change the event in a turn.
        QSet<TQV_Group*> rooms;
        for (const QList<TQV_Group*>& run : runs)
            for (TQV_Group* room : run) rooms.insert(room);
        for (TQV_Group* room : std::as_const(rooms)) {
            room->CalculateScore();
            room->InvalidateViews();
        }
        QCoreApplication::processEvents();
        // One message for the seats.
        FShell.NotifySeatListChange(false);
        QCoreApplication::processEvents();
        // The guest lists keep their nodes (seating adds and removes no guest): they filter
        // again and repaint, instead of a rebuild.
        for (TFormGuestTreeBase* form : {static_cast<TFormGuestTreeBase*>(FWindows.GuestTreeForm()),
                                         static_cast<TFormGuestTreeBase*>(FWindows.GuestTreeForm2())})
            if (form) form->GuestTreeviewFrame()->UpdateFilter();
        FWindows.UpdateGuestTree();
    }
    FActions.ScheduleActionUpdate();
    if (!nothingSeated.isEmpty()) {
        qv::ShowInformationFmt(nothingSeated, nothingSeatedArgs);
    } else {
        if (!escortsApart.isEmpty()) qv::ShowInformationFmt(QStringLiteral("SEATING_ESCORT_APART"), {escortsApart});
        if (!escortsApartSeatsLeft.isEmpty())
            qv::ShowInformationFmt(QStringLiteral("SEATING_ESCORT_APART_SEATS_LEFT"), {escortsApartSeatsLeft});
    }
}

// ---- The first guest list's commands, the guest editor and the quick entry -------------------

void TQVGuestCommands::CreateGuestListActions() {
    for (const QString& name : TFormGuestTreeBase::CommandNames()) {
        QAction* action = AddAction(name);
        ConnectCommand(action, this, [this, name] {
            // In ticketing mode Find searches the tickets.
            if (TQVTicketingMode* ticketing = Ticketing(); ticketing && ticketing->Active()) {
                if (name == QLatin1String("FINDGUEST")) ticketing->FindGuest();
                return;
            }
            TFormGuestTreeBase* target = FWindows.GuestTreeForm();
            TFormGuestTreeBase* second = FWindows.GuestTreeForm2();
            // Find goes to the second list when it has the focus and the first has not.
            QWidget* focus = FShell.DialogParent()->focusWidget();
            if (name == QLatin1String("FINDGUEST") && second && second->isAncestorOf(focus) &&
                !(target && target->isAncestorOf(focus)))
                target = second;
            if (target) target->ExecuteCommand(name);
        });
        SetActionUpdate(action, [this, name](QAction* a) {
            TQVTicketingMode* ticketing = Ticketing();
            if (ticketing && ticketing->Active()) a->setEnabled(name == QLatin1String("FINDGUEST"));
            else if (FWindows.GuestTreeForm()) FWindows.GuestTreeForm()->UpdateCommand(name, a);
            else a->setEnabled(false);
        });
    }
}

void TQVGuestCommands::CreateGuestFormActions() {
    // The guest comes with the action's data (the guest lists' open command), is the one the
    // editor shows read-only, or is the one guest selected in the first guest list.
    auto target = [this](const QAction* a) -> TQV_Guest* {
        if (void* given = a->data().value<void*>()) return static_cast<TQV_Guest*>(given);
        // The guest the editor shows read-only.
        if (TGuestForm1* editor = FWindows.GuestForm(); editor && editor->Guest() && !editor->FormEnabled())
            return editor->Guest();
        TGuestTreeviewFrame* tree = FirstList();
        return tree && tree->GetSelCount() == 1 ? tree->SelectedGuest() : nullptr;
    };
    QAction* modify = AddAction(QStringLiteral("MODIFYGUESTDATA"));
    ConnectCommand(modify, this, [this, modify, target] {
        TQV_Guest* guest = target(modify);
        modify->setData(QVariant());
        if (!guest) return;
        TGuestForm1* editor = FWindows.EnsureGuestForm();
        editor->show();
        editor->raise();
        // Docked as a page, the editor's page comes forward with the guest editing tab.
        if (FShell.IsDockedAsPage(editor)) FWindows.Pages()->setCurrentWidget(editor);
        if (!editor->SetGuest(guest, guest->UserAuthorized())) return;
        // Asked from a list that floats over the main window, the editor's window (the main
        // window, or the editor floating) comes to the front and takes the keys. Only then: an
        // activation asked for without need comes later and would take the focus from the field
        // the planner has clicked into meanwhile.
        QWidget* active = QApplication::activeWindow();
        if (QWidget* window = editor->window(); active && active != window) {
            window->raise();
            window->activateWindow();
        }
        editor->Frame()->Activate();
    });
    SetActionUpdate(modify, [target](QAction* a) { a->setEnabled(target(a) != nullptr); });
}

void TQVGuestCommands::CreateQuickEntryActions() {
    QAction* view = AddAction(QStringLiteral("GUEST_QUICKENTRY"));
    ConnectCommand(view, this, [this] {
        TQuickEntryForm* form = FWindows.EnsureQuickEntryForm();
        if (FWindows.GuestTreeForm()) FHooks.ShowToolWindow(FWindows.GuestTreeForm(), true);
        FHooks.ShowToolWindow(form, true);
        form->FillGuestGrid(nullptr);
        form->Grid()->setFocus();
    });
    SetActionUpdate(view, [this](QAction* a) { a->setEnabled(Event() != nullptr); });

    QAction* window = AddAction(QStringLiteral("WINDOW_QUICKENTRY"));
    window->setCheckable(true);
    ConnectCommand(window, this, [this](bool checked) {
        if (checked) {
            TQuickEntryForm* form = FWindows.EnsureQuickEntryForm();
            FHooks.ShowToolWindow(form, true);
            form->FillGuestGrid(nullptr);
        } else {
            FHooks.ShowToolWindow(FWindows.QuickEntryForm(), false);
        }
    });
    SetActionUpdate(window, [this](QAction* a) {
        a->setEnabled(Event() != nullptr);
        a->setChecked(FHooks.ToolWindowOpen(FWindows.QuickEntryForm()));
    });
}

// ---- Guests ----------------------------------------------------------------------------------

void TQVGuestCommands::CreateGuestCommandActions() {
    // A new guest typed into the small dialog.
    QAction* quick = AddAction(QStringLiteral("ADDPERSON_QUICK"));
    ConnectCommand(quick, this, [this, quick] {
        SetTag(quick, nullptr);
        if (!Event() || !Event()->GuestList() || RefuseWhileEventBusy()) return;
        SetTag(quick, AddGuestQuick());
    });
    SetActionUpdate(quick, [this](QAction* a) {
        a->setEnabled(Event() && CheckAuthorization(QStringLiteral("Auth_guest_modify")));
    });

    // The guest editor applied its edits to the guest in the tag.
    QAction* changed = AddAction(QStringLiteral("GUESTDATACHANGE"));
    ConnectCommand(changed, this, [this, changed] {
        if (auto* guest = Tagged<TQV_Guest>(changed)) GuestDataChange(guest);
    });

    // The seat list's search.
    QAction* findSeat = AddAction(QStringLiteral("FINDSEATBYGUEST"));
    const auto seatListAction = [this]() -> QAction* {
        TSeatTreeviewFrame* seats = SeatList();
        return seats ? seats->FindFrameAction(QStringLiteral("FINDSEATBYGUEST")) : nullptr;
    };
    ConnectCommand(findSeat, this, [this, seatListAction] {
        QAction* own = seatListAction();
        if (!own) return;
        SeatList()->UpdateAction(own);
        if (own->isEnabled()) own->trigger();
    });
    SetActionUpdate(findSeat, [this, seatListAction](QAction* a) {
        QAction* own = seatListAction();
        if (own) SeatList()->UpdateAction(own);
        a->setEnabled(own && own->isEnabled());
    });

    // Seating in a chosen room: automatic first, then one entry per room, made as it opens.
    QAction* seatIn = AddAction(QStringLiteral("SEATGUEST_SEL"));
    auto* rooms = new QMenu(FShell.DialogParent());
    rooms->setObjectName(QStringLiteral("SeatGuestRoomsMenu"));
    // The Seating menu holds the automatic seating too: here it is an entry of its own.
    if (QAction* autoroom = FActions.FindAction(QStringLiteral("SEATGUEST_AUTOROOM")))
        rooms->addAction(NewFollowingEntry(autoroom, rooms));
    rooms->addSeparator();
    seatIn->setMenu(rooms);
    connect(rooms, &QMenu::aboutToShow, this, [this, rooms] {
        if (TGuestTreeviewFrame* list = FirstList()) list->BuildSeatRoomMenu(rooms, true);
    });
    SetActionUpdate(seatIn, [this](QAction* a) {
        TGuestTreeviewFrame* list = FirstList();
        a->setEnabled(list && list->GetSelCount() > 0);
    });

    CreateGroupCommandActions();
    CreateSeatCommandActions();
}

TQV_Guest* TQVGuestCommands::AddGuestQuick() {
    std::unique_ptr<TQV_Guest> empty = TQV_Guest::CreateEmpty(Event());
    TGenericDataSet data;
    data.Assign(empty->GetEDataset());
    empty.reset();
    if (!ShowDynamicDialog(QStringLiteral("NEW_GUEST"), data)) return nullptr;
    if (TQV_Defaulter* defaulter = FData.Defaulter()) defaulter->DefaultGuestData(&data, QStringLiteral("NEW_GUEST_QUICK"));
    // Named, added to the list, invited, and sent to the server when there is one.
    TQV_Guest* guest = Event()->AddNewGuestInGroup2(nullptr, &data);
    FShell.NotifyGuestListChange(true);
    FActions.ScheduleActionUpdate();
    return guest;
}

void TQVGuestCommands::GuestDataChange(TQV_Guest* guest) {
    guest->UpdateGuestName();
    for (TFormGuestTreeBase* form : {static_cast<TFormGuestTreeBase*>(FWindows.GuestTreeForm()),
                                     static_cast<TFormGuestTreeBase*>(FWindows.GuestTreeForm2())})
        if (form) form->GuestTreeviewFrame()->UpdateGuestNode(guest);
    if (IQVRESTClient* client = ServerEventClient()) client->UpdateRESTObject(guest);
    if (Event()) Event()->SetModified(true);
    FShell.NotifyGuestListChange(false);
}

// ---- Groups ----------------------------------------------------------------------------------

void TQVGuestCommands::CreateGroupCommandActions() {
    const auto mayModify = [this](QAction* a) {
        a->setEnabled(Event() && Event()->GroupList() && CheckAuthorization(QStringLiteral("Auth_guest_modify")));
    };
    for (const bool members : {true, false}) {
        QAction* add = AddAction(members ? QStringLiteral("ADDGROUP") : QStringLiteral("ADDGROUP2"));
        ConnectCommand(add, this, [this, add, members] {
            SetTag(add, nullptr);
            if (!Event() || !Event()->GroupList() || RefuseWhileEventBusy()) return;
            TQV_GuestGroup* added = AddGroupWithDialog(members);
            SetTag(add, added);
            // The guest lists show the new group, also when they were scrolled down.
            if (added)
                for (TFormGuestTreeBase* form : {static_cast<TFormGuestTreeBase*>(FWindows.GuestTreeForm()),
                                                 static_cast<TFormGuestTreeBase*>(FWindows.GuestTreeForm2())})
                    if (form) form->GuestTreeviewFrame()->ShowNewGroup(added);
        });
        SetActionUpdate(add, mayModify);
    }

    QAction* edit = AddAction(QStringLiteral("EDITGROUP"));
    ConnectCommand(edit, this, [this, edit] {
        if (auto* group = Tagged<TQV_GuestGroup>(edit)) EditGroupWithDialog(group);
    });
    SetActionUpdate(edit, mayModify);

    // The group dialog's check of the name; its data is the dialog's working copy.
    QAction* validate = AddAction(QStringLiteral("NEWGROUPNAME_VALIDATE"));
    ConnectCommand(validate, this, [this, validate] {
        auto* copy = Tagged<TGenericDataSet>(validate);
        if (!copy || !Event() || !Event()->GroupList()) return;
        const QString name = copy->GetField(kGroupName).trimmed();
        if (name.isEmpty()) {
            validate->setEnabled(false);
            qv::ShowInformationFmt(QStringLiteral("GROUPNAME_EMPTY"));
            return;
        }
        if (!GroupNameIsFree(*Event()->GroupList(), *copy)) {
            validate->setEnabled(false);
            qv::ShowInformationFmt(QStringLiteral("GROUPNAME_ALREADY_EXISTS"), {name});
        }
    });
    SetActionUpdate(validate, [](QAction* a) {
        auto* copy = Tagged<TGenericDataSet>(a);
        a->setEnabled(!copy || !copy->GetField(kGroupName).trimmed().isEmpty());
    });
}

TQV_GuestGroup* TQVGuestCommands::AddGroupWithDialog(bool withMembers) {
    TGuestGroupList* groups = Event()->GroupList();
    // A new group takes a role of its own: with every role id taken no group can be made. The
    // message says how many groups of the event go without one already (an event of more groups
    // than there are ids opens with the last ones without).
    if (TRoleConfig* roles = FData.RoleConfig(); roles && roles->RoleList()->FreeRoleIDCount() <= 0) {
        if (const qint32 without = groups->CountWithoutRole(); without > 0)
            qv::ShowWarningFmt(QStringLiteral("NO_FREE_ROLE_ID_GROUP_WITHOUT"), {RuntimeRoleIDCount, without});
        else
            qv::ShowWarningFmt(QStringLiteral("NO_FREE_ROLE_ID_GROUP"), {RuntimeRoleIDCount});
        return nullptr;
    }
    // The dialog reserves the next group number; Cancel gives it back.
    const qint32 nextIndex = groups->FNextIndex;
    const qint64 made = GroupsMade();
    std::unique_ptr<TQV_GuestGroup> group = TQV_GuestGroup::CreateEmpty(Event());
    if (!ShowDynamicDialog(QStringLiteral("GROUPDATA"), *group->GetEDataset(),
                           FActions.FindAction(QStringLiteral("NEWGROUPNAME_VALIDATE")))) {
        group.reset();
        groups->FNextIndex = nextIndex;
        SetGroupsMade(made);
        return nullptr;
    }
    TGenericDataSet* data = group->GetEDataset();
    group->SetGroupName(data->GetField(kGroupName).trimmed());
    // Defaulted before it is added, so that the server gets the group once, complete.
    if (TQV_Defaulter* defaulter = FData.Defaulter()) defaulter->DefaultGroupData(data, QStringLiteral("NEW_GROUP"));
    TQV_GuestGroup* added = groups->AddGroup(std::move(group));
    if (withMembers) CreateGroupMembers(added);
    FShell.NotifyGuestListChange(true);
    FActions.ScheduleActionUpdate();
    return added;
}

void TQVGuestCommands::CreateGroupMembers(TQV_GuestGroup* group) {
    TGenericDataSet* data = group->GetEDataset();
    const auto count = [data](const char* field) {
        return std::clamp(data->GetFieldAsInteger(QString::fromLatin1(field), 0), 0, 500);
    };
    const qint32 males = count("_GROUPMALES"), females = count("_GROUPFEMALES"), undet = count("_GROUPUNDET");
    if (males + females + undet > 0) {
        FShell.BeginListUpdate();
        group->populateGroup(males, females, undet);
        FShell.EndListUpdate();
    }
    ClearGroupMemberCounts(group);
}

void TQVGuestCommands::ClearGroupMemberCounts(TQV_GuestGroup* group) {
    for (const char* field : {"_GROUPMALES", "_GROUPFEMALES", "_GROUPUNDET", "_CREATE_GUESTS"})
        group->GetEDataset()->SetFieldInternal(QString::fromLatin1(field), QStringLiteral("0"));
}

bool TQVGuestCommands::EditGroupWithDialog(TQV_GuestGroup* group) {
    if (!Event() || !Event()->GroupList() || RefuseWhileEventBusy()) return false;
    TGenericDataSet* data = group->GetEDataset();
    const QUuid guid = group->GetEGUID();
    const QString name = group->NameForMessages();
    const bool applied = ShowDynamicDialog(QStringLiteral("GROUPDATA"), *data,
                                           FActions.FindAction(QStringLiteral("NEWGROUPNAME_VALIDATE")));
    // Another user deleted the group while its form was open: the form took nothing.
    if (!Event() || Event()->GroupList()->GetGroupByGuid(guid) != group) {
        qv::ShowWarningFmt(QStringLiteral("GROUP_DELETED_MEANWHILE"), {name});
        return false;
    }
    if (!applied) return false;
    {
        // The group is written, and guests made in it, only while it is on the server: one
        // another user deleted meanwhile gets nothing (said once; the next poll takes it away
        // here). Offline the check waits for the next sign-in.
        IQVRESTClient* client = ServerEventClient();
        IQVRESTClient::TCommand into = IQVRESTClient::TCommand::Of(group);
        into.intohead = true;
        const TRESTCommand command(group->GetAuditData().Ts_create != 0 ? client : nullptr, into);
        if (command.Refused()) {
            ClearGroupMemberCounts(group);
            return false;
        }
        group->SetGroupName(data->GetField(kGroupName).trimmed());
        CreateGroupMembers(group);
        if (client != nullptr) client->UpdateRESTObject(group);
    }
    Event()->SetEModified(true);
    Event()->GroupList()->NotifyGroupsChanged();
    FShell.NotifyGuestListChange(true);
    return true;
}

// ---- Seats and roles of a room view's context menu ------------------------------------------

void TQVGuestCommands::CreateSeatCommandActions() {
    QAction* unseat = AddAction(QStringLiteral("UNSEATGUEST"));
    ConnectCommand(unseat, this, [this] {
        TQV_Seat* seat = AsSeatObject(ContextObject());
        if (!seat || !seat->GetGuest() || !CheckAuthorization(QStringLiteral("Auth_seating_modify")) ||
            RefuseWhileEventBusy())
            return;
        seat->GetGuest()->Unseat();
        if (TTableView* view = ContextTableView()) view->InvalidateView();
        FWindows.UpdateGuestTree();
        FActions.ScheduleActionUpdate();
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
    ConnectCommand(select, this, [this, select] {
        bool ok = false;
        const int role = select->data().toInt(&ok);
        select->setData(QVariant());
        if (ok) SetContextSeatRole(role);
    });
    QAction* clear = AddAction(QStringLiteral("SEATROLECLEAR"));
    ConnectCommand(clear, this, [this] { SetContextSeatRole(-1); });
    // "No Role" is offered where there is a role to take away: the seat's, or one of the table's
    // seats'.
    SetActionUpdate(clear, [this](QAction* a) {
        TQV_Object* obj = ContextObject();
        bool reserved = false;
        if (TQV_Seat* seat = AsSeatObject(obj)) {
            reserved = seat->GetSeatRole() >= 0;
        } else if (TQV_Table* table = AsTableObject(obj)) {
            TQV_SeatList seats;
            table->GetSeats(seats);
            reserved = std::any_of(seats.cbegin(), seats.cend(), [](const TQV_Seat* s) { return s->GetSeatRole() >= 0; });
        }
        a->setEnabled(reserved);
    });
}

void TQVGuestCommands::SetContextSeatRole(int role) {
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
    FWindows.UpdateGuestTree();
    // A change of the room's plan, as the role dropped on the seat is.
    RoomPlanChanged(view->Room(), view->ViewMode() == vmRoomDesigner);
}

void TQVGuestCommands::MarkSeatRoleMenu(QMenu* menu) {
    TQV_Object* obj = ContextObject();
    TQV_Seat* seat = AsSeatObject(obj);
    const bool onObject = seat || AsTableObject(obj);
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

void TQVGuestCommands::DestroyRole(TQV_Role* role) {
    if (!role || FData.IsLoading() || !FData.RoleConfig()) return;
    const int id = role->RoleId();
    if (TRoomList* rooms = Event() ? Event()->RoomList() : nullptr)
        for (qint32 i = 0; i < rooms->Count(); ++i)
            if (TQV_Group* plan = rooms->GetRoomGroup(i)) {
                plan->RemoveSeatRole(ToSeatRole(id), false);
                plan->InvalidateViews();
            }
    if (role->RoleKind() != rtGuestGroupRole)
        if (TGuestList* guests = Event() ? Event()->GuestList() : nullptr)
            for (qint32 i = 0; i < guests->Count(); ++i)
                if (TQV_Guest* guest = guests->GetGuest(i); guest && guest->ERole() == id) guest->SetERole(0);
    FData.RoleConfig()->UnregisterRole(role);
}

} // namespace qv
