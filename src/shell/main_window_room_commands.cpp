// The main window's room commands: new, rename, remove, edit, import and export of rooms (from
// the Rooms menu, its per-room submenus and the room tab's menu), the table wizard, more views
// of the rooms, the zoom of the room view in front, the seat highlighting of the room views,
// printing the page in front and the printer setup.

#include "shell/main_window.h"
#include "shell/ticketing_mode.h"

#include "controls/action_command.h"
#include "controls/themed_dialogs.h"
#include "controls/dock_controls.h"
#include "eventdata/event.h"
#include "eventdata/event_busy.h"
#include "eventdata/filters.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/guest_list.h"
#include "eventdata/room_list.h"
#include "foundation/errors.h"
#include "foundation/localization.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "plan/guest.h"
#include "plan/room_group.h"
#include "reports/ui/report_viewer.h"
#include "server/rest_object.h"
#include "shell/action_table.h"
#include "shell/main_actions.h"
#include "shell/main_window_layout.h"
#include "views/room_pane.h"
#include "views/table_wizard.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QPrinter>

namespace qv {

namespace {

// Clicks arrive as action triggers; the command methods turn the sender into a room through
// CommandRoom and hand it to the methods that ask the planner and change the event. Commands that
// add, rename or remove a room refresh the room lists and schedule an action update, so captions
// and enabled states follow the data. The event, the registry of room panes, the page control, the
// current view mode and the current filter are window members that these methods share. The rooms'
// own actions are connected only when a submenu is filled, because rooms come and go while the
// window lives.
const QString kRoomFolder = QStringLiteral("QVR_DATADIR");
const QString kCaptions = QStringLiteral("ACTION_CAPTIONS");

// A null group and a room of another class both give null, so callers need only one check.
TRoom* RoomOfGroup(TQV_Group* group) {
    return group ? dynamic_cast<TRoom*>(group->GetRoom()) : nullptr;
}

// "Wine & Dine" shows its ampersand in a menu as "Wine && Dine".
QString MenuText(const QString& name) {
    QString text = name;
    // Qt reads a single ampersand in an action's text as the mark of a shortcut letter and does
    // not draw it.
    return text.replace(u'&', QStringLiteral("&&"));
}

} // namespace

// Only the part after the last dot gives way: "Hall.old" becomes "Hall.qvr", "a.b.c" becomes
// "a.b.qvr", and "Hall" without a dot becomes "Hall.qvr".
QString RoomExportFileName(const QString& roomname) {
    const qsizetype dot = roomname.lastIndexOf(u'.');
    return (dot >= 0 ? roomname.left(dot) : roomname) + QStringLiteral(".qvr");
}

// ---- Finding the room of a command ------------------------------------------------------------

TRoom* TQVMainForm::CommandRoom(QObject* sender) const {
    if (auto* context = qobject_cast<QVContextAction*>(sender)) {
        // The pointer kept by the action is only compared with the rooms of the event and not
        // followed, so an action left over from a removed room yields null.
        auto* room = static_cast<TRoom*>(context->Context());
        TRoomList* rooms = FEvent ? FEvent->RoomList() : nullptr;
        for (qint32 i = 0; rooms && i < rooms->Count(); ++i)
            if (rooms->GetRoom(i) == room) return room;
        return nullptr;
    }
    // Other actions carry no room, so the view whose menu was opened last decides, until
    // ClearRoomContext forgets it.
    TTableView* view = ContextTableView();
    return view ? RoomOfGroup(view->Room()) : nullptr;
}

// The result can be null, when no room page is in front and no context view is set; callers must
// expect that.
TTableView* TQVMainForm::RoomViewInFront() const {
    // The room page in front; the room tab's menu brings its page to the front first. Without a
    // room page in front, the room view last right-clicked (a floating one).
    if (auto* front = FPageControl ? qobject_cast<TTableView*>(FPageControl->currentWidget()) : nullptr;
        front && FTableViews.contains(front))
        return front;
    return ContextTableView();
}

// The context view is static in TTableView and so outlives the menu that set it. Clearing it keeps
// a later command from acting on the room of an earlier right-click, but a command has to resolve
// its room before calling this.
void TQVMainForm::ClearRoomContext() {
    TTableView::SetLastContextView(nullptr);
}

// ---- The commands -------------------------------------------------------------------------------

TQV_Group* TQVMainForm::AddNewRoom() {
    TRoomList* rooms = FEvent ? FEvent->RoomList() : nullptr;
    // The busy check stands before the prompt, so a refused command does not ask for a name first.
    if (!rooms || RefuseWhileEventBusy()) return nullptr;
    // The planner names the room; the proposal is the localised "New Room", and an emptied name
    // falls back to it. Cancel adds no room.
    const QString proposal =
        LocalizeString(QStringLiteral("DEFAULT_DESCRIPTIONS"), QStringLiteral("NEW_ROOM"), QStringLiteral("New Room"));
    QString name = proposal;
    if (!PromptValue(QStringLiteral("NEW_ROOM"), name)) return nullptr;
    // Trimming comes before the empty test, so a name made of blanks also falls back to the
    // proposal.
    name = name.trimmed();
    if (name.isEmpty()) name = proposal;
    TQV_Group* plan = nullptr;
    try {
        // The list reports a refusal as an exception; its message is shown and no view is opened.
        plan = rooms->AddRoom(name);
    } catch (const EQVError& e) {
        ShowErrorFmt(QStringLiteral("ROOM_ADD_FAILED"), {e.Message()});
        return nullptr;
    }
    OpenRoomView(plan);
    return plan;
}

// Shared by the new, import and wizard commands. The pane takes the window's current view mode,
// and its page comes to the front only if it is docked in the page control.
void TQVMainForm::OpenRoomView(TQV_Group* plan) {
    if (!plan) return;
    if (IQVRoomView* view = plan->AddView()) {
        if (auto* pane = dynamic_cast<TTableView*>(view)) {
            pane->SetViewmode(FRoomViewMode);
            pane->UpdateCaption();
            if (FPageControl->indexOf(pane) >= 0) FPageControl->setCurrentWidget(pane);
        }
    }
    // Outside the view test on purpose: the room is new to the lists even when AddView returned no
    // view.
    UpdateRoomLists();
    ScheduleActionUpdate();
}

// True is returned only after an actual removal; a null room, a busy event or any answer but yes
// changes no data.
bool TQVMainForm::RemoveRoomAsked(TRoom* room) {
    bool removed = false;
    if (room && FEvent && !RefuseWhileEventBusy() &&
        qv::AskYesNo(QStringLiteral("CONFIRM_ROOM_DELETE"), {room->GetName()}, 1) == mrYes) {
        // The room's own pages close; the shared page of all rooms and the last page stay.
        QList<TTableView*> pages;
        // The panes are collected while the group can still be asked for its views; after
        // RemoveRoom the room is not touched again.
        for (qint32 i = 0; i < room->group()->ViewCount(); ++i)
            if (auto* pane = dynamic_cast<TTableView*>(room->group()->GetView(i)); pane && !pane->EMultiRoomView())
                pages.append(pane);
        FEvent->RoomList()->RemoveRoom(room);
        // The size is read anew for each pane, because ClosePane shrinks the registry. With two
        // panes that both belong to this room, the first closes, the size drops to 1 and the
        // second stays.
        for (TTableView* pane : pages)
            if (FTableViews.size() > 1) ClosePane(pane);
        UpdateRoomLists();
        SendRoomListToServer();
        SetEModified(true);
        removed = true;
    }
    // This runs on the refused paths too. After a removal the right-clicked view may be one of the
    // panes just deleted, so the context must not go on pointing to it.
    ClearRoomContext();
    ScheduleActionUpdate();
    return removed;
}

// A cancelled prompt, a blank name and an unchanged name return false and leave the event
// unmodified. Since the input is trimmed, "Hall " for the room "Hall" counts as unchanged.
bool TQVMainForm::RenameRoomAsked(TRoom* room) {
    if (!room || RefuseWhileEventBusy()) return false;
    QString name = room->GetName();
    if (!PromptValue(QStringLiteral("RENAME_ROOM"), name)) return false;
    name = name.trimmed();
    if (name.isEmpty() || name == room->GetName()) return false;
    // The group takes the name before the lists and captions are refreshed, since both show it.
    room->group()->SetObjectName(name);
    UpdateRoomLists();
    for (qint32 i = 0; i < room->group()->ViewCount(); ++i) room->group()->GetView(i)->UpdateCaption();
    SetEModified(true);
    ScheduleActionUpdate();
    return true;
}

// Switches to the designer mode first, then looks for a view of the room. A docked page wins at
// once, otherwise the first visible floating pane is raised; with neither, only the mode changes.
void TQVMainForm::ShowRoomInDesigner(TRoom* room) {
    if (!room) return;
    setUpdatesEnabled(false);
    // The room-designer way of working shows the table library and hides the guest tree.
    QAction* designer = FindAction(QStringLiteral("ROOM_DESIGNER"));
    // If the action is missing, still awaits its command or is disabled, only the mode of the
    // panes is switched.
    if (designer && !MainActionAwaitsCommand(designer) && designer->isEnabled()) designer->trigger();
    else SetViewMode(vmRoomDesigner);
    setUpdatesEnabled(true);
    update();
    TQV_Group* plan = room->group();
    TTableView* firstVisible = nullptr;
    for (qint32 i = 0; i < plan->ViewCount(); ++i) {
        auto* pane = dynamic_cast<TTableView*>(plan->GetView(i));
        if (!pane) continue;
        if (FPageControl->indexOf(pane) >= 0) {
            FPageControl->setCurrentWidget(pane);
            return;
        }
        // A floating pane is only remembered here, because a later view of the group may still be
        // a docked page, which takes precedence.
        if (!firstVisible && pane->isVisible()) firstVisible = pane;
    }
    if (firstVisible) {
        firstVisible->raise();
        firstVisible->activateWindow();
    }
}

QString TQVMainForm::RoomFileFilter() const {
    // The description carries its pattern already: "Room Definition (*.qvr)".
    return LocalizeString(QStringLiteral("FILE_FILTERS"), QStringLiteral("ROOM_FILES"),
                          QStringLiteral("Room Definition (*.qvr)"));
}

// Import and export store the folder of the last chosen file in this field; while it is blank, the
// documents data folder is used.
QString TQVMainForm::RoomFolder() const {
    const QString folder = FSystemData->GetField(kRoomFolder).trimmed();
    return folder.isEmpty() ? GetDocumentsDataFolder() : folder;
}

// Saving starts with the proposed name and accepts a file that does not exist yet; opening ignores
// the proposal and takes existing files only. An empty result means that no file was chosen.
QString TQVMainForm::ChooseRoomFile(bool save, const QString& folder, const QString& proposed) {
    QFileDialog dialog(this, QString(), save ? JoinPath(folder, proposed) : folder, RoomFileFilter());
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Qt appends this to a name typed without a suffix, so "Hall" comes back as "Hall.qvr".
    dialog.setDefaultSuffix(QStringLiteral("qvr"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().constFirst();
}

TQV_Group* TQVMainForm::ImportRoomFromFile() {
    TRoomList* rooms = FEvent ? FEvent->RoomList() : nullptr;
    if (!rooms || RefuseWhileEventBusy()) return nullptr;
    const QString file = ChooseRoomFile(false, RoomFolder(), QString());
    if (file.isEmpty()) return nullptr;
    // Stored before the import is tried, so the next dialog starts in this folder even if the file
    // cannot be read.
    FSystemData->SetField(kRoomFolder, QFileInfo(file).absolutePath());
    QString error;
    TQV_Group* plan = rooms->ImportRoom(file, error);
    if (!plan) {
        // A failed import may leave the error text empty; the dash then fills its place in the
        // message.
        ShowErrorFmt(QStringLiteral("ROOM_IMPORT_FAILED"),
                     {QDir::toNativeSeparators(file), error.isEmpty() ? QStringLiteral("-") : error});
        return nullptr;
    }
    OpenRoomView(plan);
    SendRoomListToServer();
    return plan;
}

// False stands for a missing room, a cancelled dialog or a failed write; only the failed write
// shows a message.
bool TQVMainForm::ExportRoomToFile(TRoom* room) {
    if (!room) return false;
    const QString file = ChooseRoomFile(true, RoomFolder(), RoomExportFileName(room->GetName()));
    if (file.isEmpty()) return false;
    FSystemData->SetField(kRoomFolder, QFileInfo(file).absolutePath());
    QString error;
    if (room->group()->SaveRoomData(file, error)) return true;
    ShowErrorFmt(QStringLiteral("ROOM_EXPORT_FAILED"), {QDir::toNativeSeparators(file), error});
    return false;
}

// Callers have just changed the list here, so the sync is asked for with the local side winning.
// Without a client, a connection or an event it does nothing.
void TQVMainForm::SendRoomListToServer() {
    IQVRESTClient* client = RESTClient();
    if (client && client->IsOnline() && FEvent) client->SyncList(FEvent->RoomList(), IQVRESTClient::smLocalWins);
}

void TQVMainForm::ShowTableWizard() {
    if (!FEvent || RefuseWhileEventBusy()) return;
    TFormTableWizard wizard(FEvent.get(), this);
    if (wizard.exec() != QDialog::Accepted) return;
    // An accepted wizard need not have created a room; a view opens only when it did.
    if (TQV_Group* plan = wizard.CreatedRoom()) OpenRoomView(plan);
}

// ---- More views of the rooms ----------------------------------------------------------------

void TQVMainForm::AddRoomView() {
    auto* view = new TTableView(nullptr);
    view->SetEMultiRoomView(EMultiRoomViews());
    view->SetViewmode(FRoomViewMode);
    PageControl1DockDrop(view);
    UpdateRoomLists();
    // The new pane starts with the first room; without an event or without rooms it is given none.
    if (FEvent && FEvent->RoomList()->Count() > 0) FEvent->RoomList()->GetRoomGroup(0)->SetView(view);
    if (FPageControl->indexOf(view) >= 0) FPageControl->setCurrentWidget(view);
}

// The last pane is not closed here. The context is cleared first because it may point to the very
// pane that is deleted below; the caller has already resolved the view.
void TQVMainForm::RemoveRoomView(TTableView* view) {
    ClearRoomContext();
    if (!view || FTableViews.size() < 2) return;
    ClosePane(view);
    UpdateRoomLists();
}

// The event's room list forgets the pane and the pane lets go of its room before it is deleted, so
// neither is left with a stale pointer. The view must not be null and must not be used afterwards;
// callers make sure that another pane remains.
void TQVMainForm::ClosePane(TTableView* view) {
    if (FEvent) FEvent->RoomList()->RemoveRoomView(view);
    view->SetRoom(nullptr);
    // A floating pane has no page and gives -1. Removing a tab does not delete its widget, hence
    // the delete below.
    if (const int page = FPageControl->indexOf(view); page >= 0) FPageControl->removeTab(page);
    view->hide();
    delete view;
}

// ---- Seat highlighting ----------------------------------------------------------------------

void TQVMainForm::ResetRoomFilter() {
    TQV_FilterSet* filters = FilterSet();
    // Only the member changes here; guests and panes follow at the next ApplyRoomFilter, which
    // takes null as no filter.
    FRoomFilter = filters ? filters->GetFilter(QStringLiteral("ROOMFILTER_NOFILTER")) : nullptr;
}

// Gives each guest its test and then has all panes redrawn. While an event is loading the guests
// are left alone, but the panes are still invalidated.
void TQVMainForm::ApplyRoomFilter() {
    if (FEvent && FEvent->GuestList() && !FLoading) {
        TQV_Filter* filter = FRoomFilter;
        TGuestList* guests = FEvent->GuestList();
        for (qint32 i = 0; i < guests->Count(); ++i) {
            TQV_Guest* guest = guests->GetGuest(i);
            if (!filter) {
                guest->ApplyFilter({});
                continue;
            }
            // The record passed in is ignored: the filter is evaluated on the guest's own dataset.
            // The function holds bare pointers, so filter and guest must both exist whenever it is
            // called.
            guest->ApplyFilter([filter, guest](const TGenericDataSet&) {
                return filter->EvaluateFilter(guest->GetEDataset(), guest);
            });
        }
    }
    for (TTableView* view : FTableViews) view->InvalidateView();
}

// The member must be set before ApplyRoomFilter reads it. The scheduled update then moves the
// check mark and the holder's caption to the new filter.
void TQVMainForm::SetRoomFilter(const QString& filterid) {
    TQV_FilterSet* filters = FilterSet();
    FRoomFilter = filters ? filters->GetFilter(filterid) : nullptr;
    ApplyRoomFilter();
    ScheduleActionUpdate();
}

// Takes the filter set's actions over as checkable commands and ends with the neutral filter.
// Without a filter set only the holder action is made.
void TQVMainForm::CreateRoomFilterActions() {
    TQV_FilterSet* filters = FilterSet();
    QAction* holder = AddAction(QStringLiteral("ROOMVIEW_SHOWFILTER"));
    TakeMainAction(holder);
    SetActionUpdate(holder, [this](QAction* a) {
        a->setEnabled(true);
        const QString key = FRoomFilter ? FRoomFilter->filterid() : QStringLiteral("FILTER_NOFILTER");
        // The key doubles as the default text, so a filter without a translated caption shows its
        // id.
        a->setText(LocalizeString(kCaptions, key, key));
        if (FRoomFilter && FRoomFilter->Action()) a->setIcon(FRoomFilter->Action()->icon());
    });
    if (!filters) return;
    for (QAction* action : filters->CreateActions(this)) {
        auto* filteraction = dynamic_cast<TGuestFilterAction*>(action);
        TQV_Filter* filter = filteraction ? filters->GetFilter(filteraction->FFilterID) : nullptr;
        // The set creates actions for other views as well. One that is no guest filter action, has
        // no filter or belongs to another view is deleted here, since nothing else takes it over.
        if (!filter || FilterViewType(filter->FilterType()) != RoomViewFilter) {
            delete action;
            continue;
        }
        action->setCheckable(true);
        // The handlers keep the id and not the filter, so the filter is looked up at the moment of
        // the click.
        const QString id = filteraction->FFilterID;
        connect(action, &QAction::triggered, this, [this, id] { SetRoomFilter(id); });
        SetActionUpdate(action, [this, id](QAction* a) {
            a->setEnabled(true);
            a->setChecked(FRoomFilter && FRoomFilter->filterid() == id);
        });
        TakeMainAction(action);
        // These actions do not come from AddAction, so they are entered in the table by hand.
        FActionTable->Append(action);
    }
    ResetRoomFilter();
}

// ---- Printing ------------------------------------------------------------------------------

bool TQVMainForm::IsPrinting() const {
    return RoomPrintingFlag();
}

void TQVMainForm::SetPrinting(bool value) {
    // RoomPrintingFlag returns a reference, so this writes the same flag that IsPrinting reads.
    RoomPrintingFlag() = value;
}

// The printer is created at first use and then kept, so choices made in the setup dialog remain
// for later callers. FPrinter owns it; callers must not delete the pointer.
QPrinter* TQVMainForm::Printer() {
    if (!FPrinter) FPrinter = std::make_shared<QPrinter>();
    return FPrinter.get();
}

// PRINT passes the click on to the first that applies: active ticketing, the report viewer in
// front, then the room page in front. Click and update handler test in the same order and must be
// changed together, or the enabled state would describe another target than the click reaches.
void TQVMainForm::CreatePrintActions() {
    const auto frontRoom = [this]() -> TTableView* {
        return FPageControl ? qobject_cast<TTableView*>(FPageControl->currentWidget()) : nullptr;
    };
    QAction* print = AddAction(QStringLiteral("PRINT"));
    connect(print, &QAction::triggered, this, [this, frontRoom] {
        if (FTicketing && FTicketing->Active()) return FTicketing->Print();
        if (TTmfViewer* viewer = FrontReportViewer()) {
            // A viewer in front ends the search even if its own print action is missing or
            // disabled, so the click does not fall through to a room.
            if (QAction* own = viewer->FindViewerAction(QStringLiteral("ActionPrint")); own && own->isEnabled()) own->trigger();
            return;
        }
        TTableView* pane = frontRoom();
        if (QAction* own = pane ? pane->FindPaneAction(QStringLiteral("PRINT_ROOM")) : nullptr) {
            // The pane's action is brought up to date first, so that the test below sees its
            // present state.
            pane->PRINT_ROOMUpdate(own);
            if (own->isEnabled()) own->trigger();
        }
    });
    SetActionUpdate(print, [this, frontRoom](QAction* a) {
        if (FTicketing && FTicketing->Active()) return FTicketing->PrintUpdate(a);
        if (TTmfViewer* viewer = FrontReportViewer()) {
            QAction* own = viewer->FindViewerAction(QStringLiteral("ActionPrint"));
            a->setEnabled(own && own->isEnabled());
            return;
        }
        TTableView* pane = frontRoom();
        QAction* own = pane ? pane->FindPaneAction(QStringLiteral("PRINT_ROOM")) : nullptr;
        if (own) pane->PRINT_ROOMUpdate(own);
        a->setEnabled(own && own->isEnabled());
    });

    QAction* setup = AddAction(QStringLiteral("PRINT_CONFIG"));
    connect(setup, &QAction::triggered, this, [this] {
        TQVPrinterSetupDialog dialog(Printer(), this);
        dialog.SetBackgroundColor(MainColorMapColor());
        dialog.exec();
    });
    SetActionUpdate(setup, [](QAction* a) { a->setEnabled(true); });

    // The server-event selection accepts once an event is chosen; its tag is the dialog's record.
    QAction* validate = AddAction(QStringLiteral("EVENTSEL_VALIDATE"));
    SetActionUpdate(validate, [](QAction* a) {
        // The tag is an untyped pointer, so whoever sets it must store a TGenericDataSet pointer.
        // Without a tag the value is null and the action is disabled; a field of blanks counts as
        // no choice.
        auto* data = static_cast<TGenericDataSet*>(a->data().value<void*>());
        a->setEnabled(data && !data->GetField(QStringLiteral("SELECTED_EVENT")).trimmed().isEmpty());
    });
}

// ---- The actions -----------------------------------------------------------------------------

void TQVMainForm::BindRoomActions(TRoom* room) {
    // This method runs each time a submenu is filled. The mark on the remove action stands for all
    // four, which are bound together; without this test a second connection would run the command
    // twice per click.
    if (room->FRemoveAction->property("qvBound").toBool()) return;
    const std::pair<QVContextAction*, void (TQVMainForm::*)(QObject*)> bound[] = {
        {room->FRemoveAction, &TQVMainForm::RemoveRoomCommand},
        {room->FRenameAction, &TQVMainForm::RenameRoomCommand},
        {room->FEditAction, &TQVMainForm::EditRoomCommand},
        {room->FExportAction, &TQVMainForm::ExportRoomCommand}};
    for (const auto& [action, command] : bound) {
        action->setProperty("qvBound", true);
        MarkActionCommand(action);
        // Action and command are copied into the lambda, because the loop names refer to a local
        // array that is gone when the action fires.
        connect(action, &QAction::triggered, this,
                [this, action = action, command = command] { (this->*command)(action); });
    }
}

// The command methods pass a null room on, since the methods behind them cope with it.
void TQVMainForm::RemoveRoomCommand(QObject* sender) {
    RemoveRoomAsked(CommandRoom(sender));
}

void TQVMainForm::RenameRoomCommand(QObject* sender) {
    RenameRoomAsked(CommandRoom(sender));
}

void TQVMainForm::EditRoomCommand(QObject* sender) {
    TRoom* room = CommandRoom(sender);
    // The room is resolved before this line; the other way round, a command from the tab's menu
    // would find no room.
    ClearRoomContext();
    ShowRoomInDesigner(room);
}

void TQVMainForm::ExportRoomCommand(QObject* sender) {
    ExportRoomToFile(CommandRoom(sender));
}

// Room commands come in two shapes: single actions for the room of the context view, and submenus
// with one entry per room. Both end in the same command methods, where CommandRoom tells them
// apart by the sender.
void TQVMainForm::CreateRoomCommandActions() {
    const auto command = [this](const char* name, auto handler) {
        QAction* action = AddAction(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, [this, action, handler] { (this->*handler)(action); });
        return action;
    };
    QAction* add = AddAction(QStringLiteral("ADDROOM"));
    connect(add, &QAction::triggered, this, [this] { AddNewRoom(); });
    SetActionUpdate(add, [this](QAction* a) { a->setEnabled(FEvent != nullptr); });

    // With the room of the tab's menu the caption names it: "Delete Room 'Hall'".
    const auto contextCaption = [this](QAction* a) {
        TTableView* view = ContextTableView();
        TRoom* room = view ? RoomOfGroup(view->Room()) : nullptr;
        const QString name = a->objectName();
        if (room) {
            // For REMOVEROOM the key becomes REMOVEROOM_1, whose %s takes the room's name. The
            // current text is the default, so a missing caption changes nothing but a %s in it.
            a->setText(LocalizeString(kCaptions, name + QStringLiteral("_1"), a->text()).replace(QStringLiteral("%s"), MenuText(room->GetName())));
        } else {
            a->setText(LocalizeString(kCaptions, name, a->text()));
        }
        a->setEnabled(room != nullptr);
    };
    SetActionUpdate(command("REMOVEROOM", &TQVMainForm::RemoveRoomCommand), contextCaption);
    SetActionUpdate(command("EXPORTROOM", &TQVMainForm::ExportRoomCommand), contextCaption);
    // These two keep their caption and are enabled by the same lookup that the click will use.
    const auto withRoom = [this](QAction* a) { a->setEnabled(CommandRoom(a) != nullptr); };
    SetActionUpdate(command("RENAMEROOM", &TQVMainForm::RenameRoomCommand), withRoom);
    SetActionUpdate(command("EDITROOM", &TQVMainForm::EditRoomCommand), withRoom);

    QAction* import = AddAction(QStringLiteral("IMPORTROOM"));
    connect(import, &QAction::triggered, this, [this] { ImportRoomFromFile(); });
    SetActionUpdate(import, [](QAction* a) {
        a->setEnabled(true);
        a->setVisible(true);
    });

    // One entry per room, bound to the room's own action.
    const std::pair<const char*, QVContextAction* TRoom::*> lists[] = {
        {"REMOVEROOM_SEL", &TRoom::FRemoveAction},
        {"RENAMEROOM_SEL", &TRoom::FRenameAction},
        {"EDITROOM_SEL", &TRoom::FEditAction},
        {"EXPORTROOM_SEL", &TRoom::FExportAction}};
    for (const auto& [name, member] : lists) {
        const bool exportList = QLatin1String(name) == QLatin1String("EXPORTROOM_SEL");
        const auto roomAction = member;
        // The entries are the rooms' own actions, gathered from the event at each call, so added
        // and removed rooms are followed. Without an event the list is empty.
        AddEntrySubmenu(QString::fromLatin1(name), [this, roomAction, exportList](QAction* a) {
            if (exportList) a->setVisible(true);
            QList<QAction*> entries;
            TRoomList* rooms = FEvent ? FEvent->RoomList() : nullptr;
            for (qint32 i = 0; rooms && i < rooms->Count(); ++i) {
                TRoom* room = rooms->GetRoom(i);
                // Rooms added since the last fill get their connections here; for the others the
                // call returns at once.
                BindRoomActions(room);
                QAction* entry = room->*roomAction;
                // Set again at each fill, which is how a new room name reaches the submenu.
                entry->setText(MenuText(room->GetName()));
                entry->setEnabled(true);
                entries.append(entry);
            }
            return entries;
        });
    }

    QAction* table = AddAction(QStringLiteral("ADDTABLE"));
    connect(table, &QAction::triggered, this, [this] { ShowTableWizard(); });
    SetActionUpdate(table, [this](QAction* a) { a->setEnabled(FEvent != nullptr); });

    QAction* addView = AddAction(QStringLiteral("ADDROOMVIEW"));
    connect(addView, &QAction::triggered, this, [this] { AddRoomView(); });
    SetActionUpdate(addView, [](QAction* a) { a->setEnabled(true); });
    QAction* removeView = AddAction(QStringLiteral("REMOVEROOMVIEW"));
    connect(removeView, &QAction::triggered, this, [this] { RemoveRoomView(RoomViewInFront()); });
    // The same limit as in RemoveRoomView: with a single pane there is nothing to remove.
    SetActionUpdate(removeView, [this](QAction* a) { a->setEnabled(FTableViews.size() > 1 && RoomViewInFront()); });

    CreateRoomFilterActions();
    CreatePrintActions();
}

} // namespace qv
