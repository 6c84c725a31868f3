// The room commands: new, rename, remove, edit, import and export of rooms (from the Rooms menu,
// its per-room submenus and the room tab's menu), the table wizard, more views of the rooms, the
// view mode, the zoom of the room view in front, the seat highlighting of the room views,
// printing the page in front and the printer setup.

#include "shell/room_commands.h"

#include "controls/action_command.h"
#include "controls/menus.h"
#include "controls/themed_dialogs.h"
#include "eventdata/event.h"
#include "eventdata/event_busy.h"
#include "eventdata/filters.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/room_list.h"
#include "foundation/errors.h"
#include "foundation/localization.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "plan/plan_services.h"
#include "plan/room_group.h"
#include "reports/ui/report_viewer.h"
#include "server/rest_object.h"
#include "shell/action_table.h"
#include "shell/main_actions.h"
#include "shell/report_views.h"
#include "shell/room_panes.h"
#include "shell/ticketing_mode.h"
#include "shell/window_shell.h"
#include "views/room_pane.h"
#include "views/table_wizard.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QPrinter>
#include <QTabBar>
#include <QTabWidget>

namespace qv {

namespace {

const QString kRoomFolder = QStringLiteral("QVR_DATADIR");
const QString kCaptions = QStringLiteral("ACTION_CAPTIONS");

TRoom* RoomOfGroup(TQV_Group* group) {
    return group ? dynamic_cast<TRoom*>(group->GetRoom()) : nullptr;
}

} // namespace

QString RoomExportFileName(const QString& roomname) {
    const qsizetype dot = roomname.lastIndexOf(u'.');
    return (dot >= 0 ? roomname.left(dot) : roomname) + QStringLiteral(".qvr");
}

TQVRoomCommands::TQVRoomCommands(IQVWindowShell& shell, IQVPlanShell& plan, IQVDataServices& data,
                                 TQVActionTable& actions, TQVRoomPanes& panes, TQVReportViews& reports,
                                 QWidget* window, TQVRoomCommandHooks hooks)
    : FShell(shell), FPlan(plan), FData(data), FActions(actions), FPanes(panes), FReports(reports),
      FWindow(window), FHooks(std::move(hooks)) {
    SetRoomWindows(this);
}

TQVRoomCommands::~TQVRoomCommands() {
    if (RoomWindows() == this) SetRoomWindows(nullptr);
}

// ---- Finding the room of a command ------------------------------------------------------------

TRoom* TQVRoomCommands::CommandRoom(QObject* sender) const {
    if (auto* context = qobject_cast<QVContextAction*>(sender)) {
        auto* room = static_cast<TRoom*>(context->Context());
        TQV_Event* event = FShell.EventData();
        TRoomList* rooms = event ? event->RoomList() : nullptr;
        for (qint32 i = 0; rooms && i < rooms->Count(); ++i)
            if (rooms->GetRoom(i) == room) return room;
        return nullptr;
    }
    TTableView* view = FPanes.ContextTableView();
    return view ? RoomOfGroup(view->Room()) : nullptr;
}

TTableView* TQVRoomCommands::FrontRoomPage() const {
    QTabWidget* pages = FPanes.Pages();
    return pages ? qobject_cast<TTableView*>(pages->currentWidget()) : nullptr;
}

TTableView* TQVRoomCommands::RoomViewInFront() const {
    // The room page in front; the room tab's menu brings its page to the front first. Without a
    // room page in front, the room view last right-clicked (a floating one).
    if (TTableView* front = FrontRoomPage(); front && FPanes.TableViews().contains(front)) return front;
    return FPanes.ContextTableView();
}

void TQVRoomCommands::ClearRoomContext() {
    TTableView::SetLastContextView(nullptr);
}

// ---- The commands -------------------------------------------------------------------------------

TQV_Group* TQVRoomCommands::AddNewRoom() {
    TQV_Event* event = FShell.EventData();
    TRoomList* rooms = event ? event->RoomList() : nullptr;
    if (!rooms || RefuseWhileEventBusy()) return nullptr;
    // The planner names the room; the proposal is the localised "New Room", and an emptied name
    // falls back to it. Cancel adds no room.
    const QString proposal =
        LocalizeString(QStringLiteral("DEFAULT_DESCRIPTIONS"), QStringLiteral("NEW_ROOM"), QStringLiteral("New Room"));
    QString name = proposal;
    if (!FPlan.PromptValue(QStringLiteral("NEW_ROOM"), name)) return nullptr;
    name = name.trimmed();
    if (name.isEmpty()) name = proposal;
    TQV_Group* plan = nullptr;
    try {
        plan = rooms->AddRoom(name);
    } catch (const EQVError& e) {
        ShowErrorFmt(QStringLiteral("ROOM_ADD_FAILED"), {e.Message()});
        return nullptr;
    }
    OpenRoomView(plan);
    // The new room is created on the server at once: later changes of it go there as changes
    // of a room the server has.
    if (TRoom* room = RoomOfGroup(plan)) room->CreateOnServer();
    return plan;
}

void TQVRoomCommands::OpenRoomView(TQV_Group* plan, bool front) {
    if (!plan) return;
    QTabWidget* pages = FPanes.Pages();
    QWidget* shown = pages ? pages->currentWidget() : nullptr;
    if (IQVRoomView* view = plan->AddView()) {
        if (auto* pane = dynamic_cast<TTableView*>(view)) {
            pane->SetViewmode(FPanes.RoomViewMode());
            pane->UpdateCaption();
            if (pages && pages->indexOf(pane) >= 0) pages->setCurrentWidget(front || !shown ? pane : shown);
        }
    }
    FPanes.UpdateRoomLists();
    FShell.ScheduleActionUpdate();
}

bool TQVRoomCommands::RemoveRoomAsked(TRoom* room) {
    const bool removed = room && FShell.EventData() && !RefuseWhileEventBusy() &&
                         qv::AskYesNo(QStringLiteral("CONFIRM_ROOM_DELETE"), {room->GetName()}, 1) == mrYes &&
                         RemoveRoom(room);
    ClearRoomContext();
    FShell.ScheduleActionUpdate();
    return removed;
}

bool TQVRoomCommands::RemoveRoom(TRoom* room) {
    TQV_Event* event = FShell.EventData();
    IQVRESTClient* client = room->StoredOnServer() ? ServerEventClient() : nullptr;
    // The seatings of its seats and their numbers go from the server only as far as the room
    // goes: a room another user changed meanwhile stays there with them, and here (said once).
    const TRESTCommand command(client, IQVRESTClient::TCommand::Of(room));
    if (command.Refused()) return false;
    // The server deletes the room as this program holds it (offline: at the next sign-in).
    if (client != nullptr) client->DeleteRESTObject(room);
    event->RoomList()->RemoveRoom(room);
    SendRoomListToServer();
    // What belonged to the room alone goes with it: its seatings went with its seats, the
    // numbers of its seats go now.
    event->RoomList()->SendSeatNumbers(true);
    FPlan.SetEModified(true);
    return true;
}

void TQVRoomCommands::RoomArrived(TRoom* room) {
    if (room && room->group() && room->group()->ViewCount() == 0) OpenRoomView(room->group(), false);
}

void TQVRoomCommands::RoomLeaving(TRoom* room) {
    // The room's own pages close. The shared page of all rooms stays, and so does the last page
    // while another room is left for it to show; the event's last room takes its pages along,
    // as an event without rooms has none (a room that comes later gets a page of its own).
    const bool lastroom = room->Owner() != nullptr && room->Owner()->Count() <= 1;
    QList<TTableView*> pages;
    for (qint32 i = 0; room->group() && i < room->group()->ViewCount(); ++i)
        if (auto* pane = dynamic_cast<TTableView*>(room->group()->GetView(i)); pane && !pane->EMultiRoomView())
            pages.append(pane);
    for (TTableView* pane : std::as_const(pages))
        if (lastroom || FPanes.TableViews().size() > 1) ClosePane(pane);
}

void TQVRoomCommands::RoomLeft(TRoom* room) {
    Q_UNUSED(room);
    FPanes.UpdateRoomLists();
    FShell.ScheduleActionUpdate();
}

void TQVRoomCommands::RoomMoved(TRoom* room) {
    QTabWidget* pages = FPanes.Pages();
    TRoomList* rooms = room != nullptr ? room->Owner() : nullptr;
    if (pages == nullptr || rooms == nullptr || room->group() == nullptr) return;
    // The page of a room: its own, not the shared page of all rooms.
    const auto pageOf = [pages](const TRoom* r) -> int {
        for (qint32 i = 0; r->group() != nullptr && i < r->group()->ViewCount(); ++i)
            if (auto* pane = dynamic_cast<TTableView*>(r->group()->GetView(i)); pane && !pane->EMultiRoomView())
                if (const int page = pages->indexOf(pane); page >= 0) return page;
        return -1;
    };
    qint32 at = 0;
    while (at < rooms->Count() && rooms->GetRoom(at) != room) ++at;
    for (qint32 i = 0; room->group() && i < room->group()->ViewCount(); ++i) {
        auto* pane = dynamic_cast<TTableView*>(room->group()->GetView(i));
        const int from = pane && !pane->EMultiRoomView() ? pages->indexOf(pane) : -1;
        if (from < 0) continue;
        // Before the page of the next room that has one, else after the page of the room before.
        int to = -1;
        for (qint32 next = at + 1; to < 0 && next < rooms->Count(); ++next)
            if (const int page = pageOf(rooms->GetRoom(next)); page >= 0) to = page > from ? page - 1 : page;
        for (qint32 prev = at - 1; to < 0 && prev >= 0; --prev)
            if (const int page = pageOf(rooms->GetRoom(prev)); page >= 0) to = page < from ? page + 1 : page;
        if (to >= 0 && to != from) pages->tabBar()->moveTab(from, to);
    }
    FPanes.UpdateRoomLists();
}

bool TQVRoomCommands::RenameRoomAsked(TRoom* room) {
    if (!room || RefuseWhileEventBusy()) return false;
    QString name = room->GetName();
    if (!FPlan.PromptValue(QStringLiteral("RENAME_ROOM"), name)) return false;
    name = name.trimmed();
    if (name.isEmpty() || name == room->GetName()) return false;
    room->group()->SetObjectName(name);
    FPanes.UpdateRoomLists();
    for (qint32 i = 0; i < room->group()->ViewCount(); ++i) room->group()->GetView(i)->UpdateCaption();
    FPlan.SetEModified(true);
    FShell.ScheduleActionUpdate();
    return true;
}

void TQVRoomCommands::ShowRoomInDesigner(TRoom* room) {
    if (!room) return;
    if (FWindow) FWindow->setUpdatesEnabled(false);
    // The room-designer way of working shows the table library and hides the guest tree.
    QAction* designer = FShell.FindAction(QStringLiteral("ROOM_DESIGNER"));
    if (designer && !MainActionAwaitsCommand(designer) && designer->isEnabled()) designer->trigger();
    else FPanes.SetViewMode(vmRoomDesigner);
    if (FWindow) {
        FWindow->setUpdatesEnabled(true);
        FWindow->update();
    }
    TQV_Group* plan = room->group();
    QTabWidget* pages = FPanes.Pages();
    TTableView* firstVisible = nullptr;
    for (qint32 i = 0; i < plan->ViewCount(); ++i) {
        auto* pane = dynamic_cast<TTableView*>(plan->GetView(i));
        if (!pane) continue;
        if (pages && pages->indexOf(pane) >= 0) {
            pages->setCurrentWidget(pane);
            return;
        }
        if (!firstVisible && pane->isVisible()) firstVisible = pane;
    }
    if (firstVisible) {
        firstVisible->raise();
        firstVisible->activateWindow();
    }
}

QString TQVRoomCommands::RoomFileFilter() const {
    // The description carries its pattern already: "Room Definition (*.qvr)".
    return LocalizeString(QStringLiteral("FILE_FILTERS"), QStringLiteral("ROOM_FILES"),
                          QStringLiteral("Room Definition (*.qvr)"));
}

QString TQVRoomCommands::RoomFolder() const {
    TGenericDataSet* system = FShell.SystemData();
    const QString folder = system ? system->GetField(kRoomFolder).trimmed() : QString();
    return folder.isEmpty() ? GetDocumentsDataFolder() : folder;
}

QString TQVRoomCommands::ChooseRoomFileDialog(bool save, const QString& folder, const QString& proposed) const {
    QFileDialog dialog(FShell.DialogParent(), QString(), save ? JoinPath(folder, proposed) : folder, RoomFileFilter());
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("qvr"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().constFirst();
}

TQV_Group* TQVRoomCommands::ImportRoomFromFile() {
    TQV_Event* event = FShell.EventData();
    TRoomList* rooms = event ? event->RoomList() : nullptr;
    if (!rooms || RefuseWhileEventBusy()) return nullptr;
    const QString file = FHooks.ChooseRoomFile(false, RoomFolder(), QString());
    if (file.isEmpty()) return nullptr;
    FShell.SystemData()->SetField(kRoomFolder, QFileInfo(file).absolutePath());
    QString error;
    TQV_Group* plan = rooms->ImportRoom(file, error);
    if (!plan) {
        ShowErrorFmt(QStringLiteral("ROOM_IMPORT_FAILED"),
                     {QDir::toNativeSeparators(file), error.isEmpty() ? QStringLiteral("-") : error});
        return nullptr;
    }
    OpenRoomView(plan);
    SendRoomListToServer();
    // A room the synchronisation did not put on the server is created on its own, or counted
    // among the unconfirmed changes.
    if (TRoom* room = RoomOfGroup(plan)) room->CreateOnServer();
    return plan;
}

bool TQVRoomCommands::ExportRoomToFile(TRoom* room) {
    if (!room) return false;
    const QString file = FHooks.ChooseRoomFile(true, RoomFolder(), RoomExportFileName(room->GetName()));
    if (file.isEmpty()) return false;
    FShell.SystemData()->SetField(kRoomFolder, QFileInfo(file).absolutePath());
    QString error;
    if (room->group()->SaveRoomData(file, error)) return true;
    ShowErrorFmt(QStringLiteral("ROOM_EXPORT_FAILED"), {QDir::toNativeSeparators(file), error});
    return false;
}

void TQVRoomCommands::SendRoomListToServer() {
    // Only the rooms of an event kept on the server: a local event's rooms would replace them.
    IQVRESTClient* client = ServerEventClient();
    TQV_Event* event = FShell.EventData();
    if (client && client->IsOnline() && event) client->SyncList(event->RoomList(), IQVRESTClient::smLocalWins);
}

void TQVRoomCommands::ShowTableWizard() {
    TQV_Event* event = FShell.EventData();
    if (!event || RefuseWhileEventBusy()) return;
    TFormTableWizard wizard(event, FShell.DialogParent());
    if (wizard.exec() != QDialog::Accepted) return;
    TQV_Group* plan = wizard.CreatedRoom();
    if (!plan) return;
    OpenRoomView(plan);
    // The room is created on the server with its new table, like a new room.
    if (TRoom* room = RoomOfGroup(plan)) room->CreateOnServer();
}

// ---- More views of the rooms ----------------------------------------------------------------

void TQVRoomCommands::AddRoomView() {
    auto* view = new TTableView(nullptr);
    view->SetEMultiRoomView(FPanes.EMultiRoomViews());
    view->SetViewmode(FPanes.RoomViewMode());
    FShell.PageControl1DockDrop(view);
    FPanes.UpdateRoomLists();
    TQV_Event* event = FShell.EventData();
    if (event && event->RoomList()->Count() > 0) event->RoomList()->GetRoomGroup(0)->SetView(view);
    if (QTabWidget* pages = FPanes.Pages(); pages && pages->indexOf(view) >= 0) pages->setCurrentWidget(view);
}

void TQVRoomCommands::RemoveRoomView(TTableView* view) {
    ClearRoomContext();
    if (!view || FPanes.TableViews().size() < 2) return;
    // Closing the view in front brings another room view forward, not whichever page stood
    // beside it; it comes forward before the view goes, so no other page shows in between.
    if (QTabWidget* pages = FPanes.Pages(); pages && pages->currentWidget() == view)
        for (TTableView* other : FPanes.TableViews())
            if (other != view && pages->indexOf(other) >= 0) {
                pages->setCurrentWidget(other);
                break;
            }
    ClosePane(view);
    FPanes.UpdateRoomLists();
}

void TQVRoomCommands::ClosePane(TTableView* view) {
    if (TQV_Event* event = FShell.EventData()) event->RoomList()->RemoveRoomView(view);
    view->SetRoom(nullptr);
    if (QTabWidget* pages = FPanes.Pages())
        if (const int page = pages->indexOf(view); page >= 0) pages->removeTab(page);
    view->hide();
    delete view;
}

// ---- View mode and zoom ------------------------------------------------------------------------

void TQVRoomCommands::CreateViewModeActions() {
    const std::pair<const char*, TViewmode> modes[] = {{"VIEWMODE_EVENT", vmGuestMode},
                                                       {"VIEWMODE_DESIGN", vmRoomDesigner}};
    for (const auto& [name, mode] : modes) {
        QAction* action = FActions.AddAction(QString::fromLatin1(name));
        const TViewmode m = mode;
        ConnectCommand(action, this, [this, m] { FPanes.SetViewMode(m); });
        FActions.SetActionUpdate(action, [this, m](QAction* a) {
            a->setEnabled(true);
            a->setChecked(FPanes.RoomViewMode() == m);
        }, this);
    }
}

TTableView* TQVRoomCommands::CurrentTableView() const {
    if (!FPanes.Pages()) return nullptr; // still starting
    if (TTableView* pane = FrontRoomPage()) return pane;
    return FPanes.TableViews().isEmpty() ? nullptr : FPanes.TableViews().first();
}

void TQVRoomCommands::CreateZoomActions() {
    // The zoom in percent is the tag of ZOOM; its caption shows it ("75%"). The steps copy
    // their own value into it and run it on the room view in front (the one whose tab menu
    // opened brings its page to the front first).
    QAction* zoom = FActions.AddAction(QStringLiteral("ZOOM"));
    zoom->setData(100);
    ConnectCommand(zoom, this, [this, zoom] {
        if (TTableView* pane = CurrentTableView()) pane->SetEZoomFactor(zoom->data().toInt());
    });
    FActions.SetActionUpdate(zoom, [](QAction* a) {
        a->setEnabled(true);
        a->setText(QString::number(a->data().toInt()) + u'%');
    }, this);
    for (const qint32 step : {50, 75, 100}) {
        QAction* action = FActions.AddAction(QStringLiteral("VIEW_ZOOM_%1").arg(step));
        ConnectCommand(action, this, [zoom, step] {
            zoom->setData(step);
            zoom->trigger();
        });
        FActions.SetActionUpdate(action, [this, step](QAction* a) {
            TTableView* pane = CurrentTableView();
            a->setEnabled(pane != nullptr);
            if (pane) a->setChecked(pane->ZoomFactor() == step);
        }, this);
    }
}

// ---- Seat highlighting ----------------------------------------------------------------------

void TQVRoomCommands::CreateRoomFilterActions() {
    TQV_FilterSet* filters = FShell.FilterSet();
    QAction* holder = FActions.AddAction(QStringLiteral("ROOMVIEW_SHOWFILTER"));
    TakeMainAction(holder);
    FActions.SetActionUpdate(holder, [this](QAction* a) {
        a->setEnabled(true);
        TQV_Filter* filter = FPanes.RoomFilter();
        const QString key = filter ? filter->filterid() : QStringLiteral("FILTER_NOFILTER");
        a->setText(LocalizeString(kCaptions, key, key));
        if (filter && filter->Action()) a->setIcon(filter->Action()->icon());
    }, this);
    if (!filters) return;
    // The window owns the filter actions, as it owns every action of its table.
    for (QAction* action : filters->CreateActions(FWindow)) {
        auto* filteraction = dynamic_cast<TGuestFilterAction*>(action);
        TQV_Filter* filter = filteraction ? filters->GetFilter(filteraction->FFilterID) : nullptr;
        if (!filter || FilterViewType(filter->FilterType()) != RoomViewFilter) {
            delete action;
            continue;
        }
        action->setCheckable(true);
        const QString id = filteraction->FFilterID;
        ConnectCommand(action, this, [this, id] { FPanes.SetRoomFilter(id); });
        FActions.SetActionUpdate(action, [this, id](QAction* a) {
            a->setEnabled(true);
            TQV_Filter* current = FPanes.RoomFilter();
            a->setChecked(current && current->filterid() == id);
        }, this);
        TakeMainAction(action);
        FActions.Append(action);
    }
    FPanes.ResetRoomFilter();
}

// ---- Printing ------------------------------------------------------------------------------

bool TQVRoomCommands::IsPrinting() const {
    return RoomPrintingFlag();
}

void TQVRoomCommands::SetPrinting(bool value) {
    RoomPrintingFlag() = value;
}

QPrinter* TQVRoomCommands::Printer() {
    if (!FPrinter) FPrinter = std::make_shared<QPrinter>();
    return FPrinter.get();
}

void TQVRoomCommands::CreatePrintActions() {
    const auto ticketing = [this]() -> TQVTicketingMode* {
        TQVTicketingMode* mode = FHooks.Ticketing ? FHooks.Ticketing() : nullptr;
        return mode && mode->Active() ? mode : nullptr;
    };
    QAction* print = FActions.AddAction(QStringLiteral("PRINT"));
    ConnectCommand(print, this, [this, ticketing] {
        if (TQVTicketingMode* mode = ticketing()) return mode->Print();
        if (TTmfViewer* viewer = FReports.FrontReportViewer()) {
            // The page's own print: the pages made anew first when the event changed since.
            viewer->UpdateActionStates();
            if (QAction* own = viewer->FindViewerAction(QStringLiteral("ActionPrint")); own && own->isEnabled()) own->trigger();
            return;
        }
        TTableView* pane = FrontRoomPage();
        if (QAction* own = pane ? pane->FindPaneAction(QStringLiteral("PRINT_ROOM")) : nullptr) {
            pane->PRINT_ROOMUpdate(own);
            if (own->isEnabled()) own->trigger();
        }
    });
    FActions.SetActionUpdate(print, [this, ticketing](QAction* a) {
        if (TQVTicketingMode* mode = ticketing()) return mode->PrintUpdate(a);
        if (TTmfViewer* viewer = FReports.FrontReportViewer()) {
            viewer->UpdateActionStates();
            QAction* own = viewer->FindViewerAction(QStringLiteral("ActionPrint"));
            a->setEnabled(own && own->isEnabled());
            return;
        }
        TTableView* pane = FrontRoomPage();
        QAction* own = pane ? pane->FindPaneAction(QStringLiteral("PRINT_ROOM")) : nullptr;
        if (own) pane->PRINT_ROOMUpdate(own);
        a->setEnabled(own && own->isEnabled());
    }, this);

    QAction* setup = FActions.AddAction(QStringLiteral("PRINT_CONFIG"));
    ConnectCommand(setup, this, [this] {
        TQVPrinterSetupDialog dialog(Printer(), FShell.DialogParent());
        if (FHooks.DialogColor) dialog.SetBackgroundColor(FHooks.DialogColor());
        dialog.exec();
    });
    FActions.SetActionUpdate(setup, [](QAction* a) { a->setEnabled(true); }, this);

    // The server-event selection accepts once an event is chosen; its tag is the dialog's record.
    QAction* validate = FActions.AddAction(QStringLiteral("EVENTSEL_VALIDATE"));
    FActions.SetActionUpdate(validate, [](QAction* a) {
        auto* data = static_cast<TGenericDataSet*>(a->data().value<void*>());
        a->setEnabled(data && !data->GetField(QStringLiteral("SELECTED_EVENT")).trimmed().isEmpty());
    }, this);
}

// ---- The actions -----------------------------------------------------------------------------

void TQVRoomCommands::BindRoomActions(TRoom* room) {
    if (room->FRemoveAction->property("qvBound").toBool()) return;
    const std::pair<QVContextAction*, void (TQVRoomCommands::*)(QObject*)> bound[] = {
        {room->FRemoveAction, &TQVRoomCommands::RemoveRoomCommand},
        {room->FRenameAction, &TQVRoomCommands::RenameRoomCommand},
        {room->FEditAction, &TQVRoomCommands::EditRoomCommand},
        {room->FExportAction, &TQVRoomCommands::ExportRoomCommand}};
    for (const auto& [action, command] : bound) {
        action->setProperty("qvBound", true);
        if (action == room->FExportAction) SetCommandKind(action, TCommandKind::TakesEvent);
        ConnectCommand(action, this,
                [this, action = action, command = command] { (this->*command)(action); });
    }
}

void TQVRoomCommands::RemoveRoomCommand(QObject* sender) {
    RemoveRoomAsked(CommandRoom(sender));
}

void TQVRoomCommands::RenameRoomCommand(QObject* sender) {
    RenameRoomAsked(CommandRoom(sender));
}

void TQVRoomCommands::EditRoomCommand(QObject* sender) {
    TRoom* room = CommandRoom(sender);
    ClearRoomContext();
    ShowRoomInDesigner(room);
}

void TQVRoomCommands::ExportRoomCommand(QObject* sender) {
    ExportRoomToFile(CommandRoom(sender));
}

void TQVRoomCommands::CreateActions() {
    const auto command = [this](const char* name, auto handler) {
        QAction* action = FActions.AddAction(QString::fromLatin1(name));
        ConnectCommand(action, this, [this, action, handler] { (this->*handler)(action); });
        return action;
    };
    QAction* add = FActions.AddAction(QStringLiteral("ADDROOM"));
    ConnectCommand(add, this, [this] { AddNewRoom(); });
    FActions.SetActionUpdate(add, [this](QAction* a) { a->setEnabled(FShell.EventData() != nullptr); }, this);

    // With the room of the tab's menu the caption names it: "Delete Room 'Hall'".
    const auto contextCaption = [this](QAction* a) {
        TTableView* view = FPanes.ContextTableView();
        TRoom* room = view ? RoomOfGroup(view->Room()) : nullptr;
        const QString name = a->objectName();
        if (room) {
            a->setText(LocalizeString(kCaptions, name + QStringLiteral("_1"), a->text()).replace(QStringLiteral("%s"), MenuEntryText(room->GetName())));
        } else {
            a->setText(LocalizeString(kCaptions, name, a->text()));
        }
        a->setEnabled(room != nullptr);
    };
    FActions.SetActionUpdate(command("REMOVEROOM", &TQVRoomCommands::RemoveRoomCommand), contextCaption, this);
    FActions.SetActionUpdate(command("EXPORTROOM", &TQVRoomCommands::ExportRoomCommand), contextCaption, this);
    const auto withRoom = [this](QAction* a) { a->setEnabled(CommandRoom(a) != nullptr); };
    FActions.SetActionUpdate(command("RENAMEROOM", &TQVRoomCommands::RenameRoomCommand), withRoom, this);
    FActions.SetActionUpdate(command("EDITROOM", &TQVRoomCommands::EditRoomCommand), withRoom, this);

    QAction* import = FActions.AddAction(QStringLiteral("IMPORTROOM"));
    ConnectCommand(import, this, [this] { ImportRoomFromFile(); });
    FActions.SetActionUpdate(import, [](QAction* a) {
        a->setEnabled(true);
        a->setVisible(true);
    }, this);

    // One entry per room, bound to the room's own action.
    const std::pair<const char*, QVContextAction* TRoom::*> lists[] = {
        {"REMOVEROOM_SEL", &TRoom::FRemoveAction},
        {"RENAMEROOM_SEL", &TRoom::FRenameAction},
        {"EDITROOM_SEL", &TRoom::FEditAction},
        {"EXPORTROOM_SEL", &TRoom::FExportAction}};
    for (const auto& [name, member] : lists) {
        const bool exportList = QLatin1String(name) == QLatin1String("EXPORTROOM_SEL");
        const auto roomAction = member;
        FHooks.AddEntrySubmenu(QString::fromLatin1(name), [this, roomAction, exportList](QAction* a) {
            if (exportList) a->setVisible(true);
            QList<QAction*> entries;
            TQV_Event* event = FShell.EventData();
            TRoomList* rooms = event ? event->RoomList() : nullptr;
            for (qint32 i = 0; rooms && i < rooms->Count(); ++i) {
                TRoom* room = rooms->GetRoom(i);
                BindRoomActions(room);
                QAction* entry = room->*roomAction;
                entry->setText(MenuEntryText(room->GetName()));
                entry->setEnabled(true);
                entries.append(entry);
            }
            return entries;
        });
    }

    QAction* table = FActions.AddAction(QStringLiteral("ADDTABLE"));
    ConnectCommand(table, this, [this] { ShowTableWizard(); });
    FActions.SetActionUpdate(table, [this](QAction* a) { a->setEnabled(FShell.EventData() != nullptr); }, this);

    QAction* addView = FActions.AddAction(QStringLiteral("ADDROOMVIEW"));
    ConnectCommand(addView, this, [this] { AddRoomView(); });
    FActions.SetActionUpdate(addView, [](QAction* a) { a->setEnabled(true); }, this);
    QAction* removeView = FActions.AddAction(QStringLiteral("REMOVEROOMVIEW"));
    ConnectCommand(removeView, this, [this] { RemoveRoomView(RoomViewInFront()); });
    FActions.SetActionUpdate(removeView, [this](QAction* a) {
        a->setEnabled(FPanes.TableViews().size() > 1 && RoomViewInFront());
    }, this);

    CreateRoomFilterActions();
    CreatePrintActions();
}

} // namespace qv
