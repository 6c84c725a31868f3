/*
 * Shows the event's guests as a tree with check boxes, from which tickets are chosen for printing
 * or for mailing, depending on the frame's nature. The guests carry the marks for the job, while
 * FChecks holds the check box of each node and FTypes the part it plays in the last search; both
 * are keyed by node pointer and so are cleared together with the nodes. A refill runs FillTree
 * first, then UpdateSelection, which searches and lets FillResultTree type, hide and select rows.
 * A click arrives through SetNodeData at CheckNode, which asks the guest for the mark and draws
 * what the guest accepted. SelectionHook then brings the status line and the actions up to date.
 */
#include "guestviews/ticket_tree_frame.h"
#include "controls/action_command.h"

#include "guestviews/tree_pictures.h"

#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "eventdata/field_items.h"
#include "eventdata/filters.h"
#include "eventdata/guest_group_list.h"
#include "eventdata/guest_list.h"
#include "eventdata/guest_relation.h"
#include "eventdata/ticketing.h"
#include "foundation/gp_image_list.h"
#include "foundation/logger.h"
#include "foundation/localization.h"
#include "foundation/prompts.h"
#include "foundation/text_helpers.h"
#include "guestviews/guest_form.h"
#include "guestviews/ticket_form.h"
#include "plan/guest.h"
#include "plan/guest_group.h"
#include "plan/role_images.h"
#include "plan/tree_view_state.h"
#include "server/mail_template.h"
#include "server/ui/mail_view.h"
#include "shell/window_shell.h"

#include <QAction>
#include <QCollator>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QResizeEvent>
#include <QStyle>

#include <functional>
#include <QPainter>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QTreeView>

namespace qv {

namespace {

const QString kName2 = QStringLiteral("NAME2");
const QString kTicketNumber = QStringLiteral("TICKET_NUMBER");

// The program's language, whatever the system's locale.
const QCollator& TicketCollator() {
    return ThreadNameCollator();
}

// A relation type counts by its beginning and in any letter case, so "Escort" and "ESCORT_OF" both
// match; a null relation does not.
bool IsEscortRelation(const TGuestRelation* relation) {
    return relation && relation->reltype.startsWith(QLatin1String("ESCORT"), Qt::CaseInsensitive);
}

// The guests linked to each guest by escort relations, either way.
QHash<const TQV_Guest*, QList<TQV_Guest*>> EscortLinks(const TQV_Event& event) {
    QHash<const TQV_Guest*, QList<TQV_Guest*>> links;
    TGuestList* guests = event.GuestList();
    TGuestRelationList* relations = event.GuestRelationList();
    // Without a guest list or a relation list there are no links, and callers get an empty list
    // for whichever guest they look up.
    if (!guests || !relations) return links;
    for (qint32 i = 0; i < guests->Count(); ++i) {
        TQV_Guest* guest = guests->GetGuest(i);
        for (const TGuestRelation* relation : relations->GetRelationsForGuest(guest->EGUID())) {
            if (!IsEscortRelation(relation)) continue;
            TQV_Guest* other = relation->GetELinkedGuest();
            // A relation whose linked guest is the very guest asked about is passed over, so
            // nobody becomes his own escort.
            if (!other || other == guest) continue;
            // Both directions are entered at once: a relation from A to B gives A the link B and B
            // the link A. The contains checks keep the pair single when a second escort relation
            // joins the same two guests.
            if (!links[guest].contains(other)) links[guest].append(other);
            if (!links[other].contains(guest)) links[other].append(guest);
        }
    }
    return links;
}

} // namespace

// ---- Set-up --------------------------------------------------------------------------------

TTicketSelFrame::TTicketSelFrame(QWidget* parent, bool create) : TBaseTreeviewFrame(parent) {
    CreateTicketActions();
    // Virtual calls made while this constructor runs reach this class's versions, not those of a
    // derived class. A derived class therefore passes false for create and calls FormCreate from
    // its own constructor, as TMailTicketSelFrame does.
    if (create) FormCreate();
}

TTicketSelFrame::~TTicketSelFrame() {
    // The shell was given a plain pointer to this frame in FormCreate, which must not outlive the
    // frame in the listener list.
    if (IQVWindowShell* main = WindowShell()) main->RemoveListener(TQVListenerList::TicketChange, this);
}

// The two natures differ in one field, the count of the job: TICKET_PRINTCOUNT for printing and
// TICKET_MAILCOUNT for mailing. ReadColumnConfig hands this text over as the default for the
// column section.
QString TTicketSelFrame::DefaultColumns(TTicketSelNature nature) {
    return nature == tsnPrint
               ? QStringLiteral("NAME2:1:200:0,TICKET_NUMBER:1:50:0,TICKET_PRINTCOUNT:1:30:0,TABLEID:1:190,"
                                "SEATNUMBER:1:100,TICKET_COMMENT:1:100:1")
               : QStringLiteral("NAME2:1:200:0,TICKET_NUMBER:1:50:0,TICKET_MAILCOUNT:1:30:0,TABLEID:1:190,"
                                "SEATNUMBER:1:100,TICKET_COMMENT:1:100:1");
}

// The prefixes, keys and the first column's field are set before TBaseTreeviewFrame::FormCreate is
// called, so that they are in place for the base set-up. FCreated and the first search come after
// it, when the tree stands.
void TTicketSelFrame::FormCreate() {
    FCaptionID = NamePrefix() + QStringLiteral("TICKET_TREE");
    FIniSectionPrefix = NamePrefix() + QStringLiteral("TicketSelTree");
    FColumnActionPrefix = QStringLiteral("TCKCOLUMN");
    FColumnChoiceKey = QStringLiteral("TICKETLISTCOLUMNS_CHOICE");
    FFirstColumnField = kName2;
    FSelString.clear();
    GuestListTreeView->header()->setMinimumSectionSize(20);
    GuestListTreeView->setAllColumnsShowFocus(true);
    // Column 0 shows the ticket state and the guest's own picture side by side, each at its
    // own size.
    GuestListTreeView->setIconSize(kTicketRowIconSize);
    // A change of column 0 counts as the user's own when the mouse is over the header and
    // FitNameColumn is not the one resizing. From then on FitNameColumn leaves the width alone.
    connect(GuestListTreeView->header(), &QHeaderView::sectionResized, this, [this](int section) {
        if (section == 0 && !FFittingName && GuestListTreeView->header()->underMouse()) FNameSizedByHand = true;
    });
    if (IQVWindowShell* main = WindowShell()) main->AddListener(TQVListenerList::TicketChange, this);
    TBaseTreeviewFrame::FormCreate();
    // Until this is set, CreateColumns fills the tree without running the search, and
    // SetESelString does not take its short cut for an unchanged text.
    FCreated = true;
    UpdateSelection();
}

void TTicketSelFrame::CreateViewFilterActions() { CreateFilterActions(PersonListFilter); }

void TTicketSelFrame::InitToolbar() {
    ToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ToolBar1->setMovable(false);
    if (IQVWindowShell* main = WindowShell())
        main->ConfigureToolbarFromDefinition(ToolBar1, NamePrefix() + QStringLiteral("TICKETTREE_TOOLBAR"), &ActionList1);
}

void TTicketSelFrame::InitContextMenu() {
    if (IQVWindowShell* main = WindowShell())
        main->ConfigurePopupMenuFromDefinition(PopupMenu1, NamePrefix() + QStringLiteral("TICKETTREE_CONTEXTMENU"), &ActionList1);
}

void TTicketSelFrame::ReadColumnConfig() {
    ReadColumnSection(FColumnChoiceKey, DefaultColumns(GetENature()));
}

void TTicketSelFrame::InitColumnFields() {
    ReadColumnConfig();
    // Name, ticket number and the job's count always come first.
    const QString count = GetENature() == tsnPrint ? QStringLiteral("TICKET_PRINTCOUNT") : QStringLiteral("TICKET_MAILCOUNT");
    const QString first[] = {kName2, kTicketNumber, count};
    // SetIndex puts the three fields at 0, 1 and 2 whatever places the column settings gave them;
    // a field for which addField returns null is passed over.
    for (int i = 0; i < 3; ++i)
        if (TFieldItem* item = FcolumnFields->addField(first[i] + QStringLiteral(":1"))) item->SetIndex(i);
}

void TTicketSelFrame::CreateColumns() {
    // The state is saved before the header is rebuilt and the nodes are replaced, because
    // afterwards the old selection and scroll position can no longer be read from the tree.
    TTreeViewState state;
    SaveTreeState(state);
    BuildHeaderColumns();
    // Narrow count columns still show their whole caption.
    QHeaderView* header = GuestListTreeView->header();
    for (int i = 0; i < header->count(); ++i) {
        const QString caption = FModel->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
        // The width needed is the caption, the style's margin on both sides and 4 pixels to spare.
        // A caption of 40 pixels with a margin of 4 needs 52, so a column of 30 grows to 52 and
        // one of 200 stays as it is.
        const int needed = header->fontMetrics().horizontalAdvance(caption) + 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin) + 4;
        if (header->sectionSize(i) < needed) header->resizeSection(i, needed);
    }
    if (FCreated) FillTreeWithSearch(state);
    else FillTree(state);
}

// Restores the selection last, because the search in UpdateSelection clears it and selects its
// first guest. Rows are matched by their Guid, as the nodes the state was saved from no longer
// exist.
void TTicketSelFrame::FillTreeWithSearch(const TTreeViewState& state) {
    FillTree(state);
    // The search makes the rows guests found, escorts or group members, which have a ticket
    // state and a check box that works: a refilled tree (new columns, another language, another
    // view mode, a changed guest list) runs it again and keeps the user's selection and current
    // row, where it still shows them; the search's first guest only where it shows none of them.
    UpdateSelection();
    QItemSelection kept;
    TTreeNode* current = nullptr;
    for (TTreeNode* node : FModel->AllNodes()) {
        // A row that cannot be seen is not selected again: otherwise commands on the selection
        // would act on guests the user does not see.
        if (NodeOutOfSight(node)) continue;
        if (state.IsSelected(node->Guid)) kept.select(FModel->IndexOf(node), FModel->IndexOf(node));
        if (state.IsFocused(node->Guid)) current = node;
    }
    // With none of the old rows in sight, the row the search selected stays selected.
    if (kept.isEmpty()) return;
    QItemSelectionModel* selection = GuestListTreeView->selectionModel();
    // The old current row may be gone or hidden while other selected rows are still there; the
    // first of those becomes current.
    if (!current) current = FModel->NodeFromIndex(kept.first().topLeft());
    // NoUpdate moves the current row without touching the selection. The select call after it then
    // replaces the search's choice with the kept rows in one step.
    selection->setCurrentIndex(FModel->IndexOf(current), QItemSelectionModel::NoUpdate);
    selection->select(kept, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    GuestListTreeView->scrollTo(FModel->IndexOf(current));
}

// Pairs each command with a rule for its state where it needs one. The commands look at the tree's
// nature, selection and event when they run, so it does no harm that the constructor calls this
// before FormCreate.
void TTicketSelFrame::CreateTicketActions() {
    const auto selectedNodes = [this] { return !SelectedNodes().empty(); };
    AddFrameAction(
        QStringLiteral("CHECKSELECTED"),
        [this] {
            // Passing false for clicked means that no escorts follow, and that a selected group
            // row takes the mark itself without handing it to its guests' check boxes.
            for (TTreeNode* node : SelectedNodes()) CheckNode(node, Qt::Checked, false);
        },
        [selectedNodes](QAction* a) { a->setEnabled(selectedNodes()); });
    AddFrameAction(
        QStringLiteral("UNCHECKSELECTED"),
        [this] {
            for (TTreeNode* node : SelectedNodes()) CheckNode(node, Qt::Unchecked, false);
        },
        [selectedNodes](QAction* a) { a->setEnabled(selectedNodes()); });
    AddFrameAction(QStringLiteral("SELECT_ALL_UNPRINTED"), [this] {
        if (AskYesNo(QStringLiteral("SEL_UNPRINTED_TICKETS")) != mrYes) return;
        // Goes through the rows the search hides as well, so the command covers the whole event
        // and not just the guests in sight.
        for (TTreeNode* node : FModel->AllNodes()) {
            TQV_Guest* guest = LiveGuest(node);
            // TICKET_PRINTCOUNT decides here whatever the tree's nature, while Select marks the
            // guest for the tree's own job. An empty count reads as 0 and so counts as unprinted.
            if (!guest || guest->GetFieldValue(QStringLiteral("TICKET_PRINTCOUNT")).toInt() != 0) continue;
            // The box is checked only after the guest has taken the mark; where Select returns
            // false the row keeps its state.
            if (Select(guest, true)) SetCheck(node, Qt::Checked);
        }
        // The groups come after the guests, because RootGroupState works from the check boxes of
        // the children.
        for (const auto& root : FModel->Root()->Children)
            if (root->Kind == TTreeNodeKind::Group) SetCheck(root.get(), RootGroupState(root.get()));
        FModel->AllChanged();
        SelectionHook();
    });
    // The ticket window covers the main window's pages: the guest comes on a guest form of its
    // own in front of it. It shows the guest as the event holds it, with what the other windows
    // hold typed for him.
    QAction* edit = AddFrameAction(
        QStringLiteral("MODIFYGUEST"),
        [this] {
            if (TQV_Guest* guest = GetSelectedGuest()) {
                TModalGuestForm1 form;
                form.ShowModal(guest, this);
            }
        },
        [this](QAction* a) { a->setEnabled(GetSelCount() == 1 && GetSelectedGuest() != nullptr); });
    SetCommandKind(edit, TCommandKind::TakesEvent);
    AddFrameAction(QStringLiteral("RESET_TICKETING_DATA"), [this] {
        if (AskYesNo(QStringLiteral("RESET_TICKETINGDATA")) != mrYes) return;
        TQV_Event* event = CurrentEvent();
        if (!event || !event->Ticketing()) return;
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        // The tickets the server kept (another user changed them meanwhile), by their guests.
        QStringList left;
        int reset = 0;
        // Guests that ResetTicketingData refuses are collected by name for the message, while the
        // loop goes on with the others.
        for (TTreeNode* node : SelectedNodes())
            if (TQV_Guest* guest = LiveGuest(node)) {
                if (guest->ResetTicketingData())
                    ++reset;
                else
                    left << guest->GuestName();
            }
        // This runs after the guests were reset. The message names the number after the one
        // returned: a result of 41 is shown as 42.
        const qint32 highest = event->Ticketing()->ResetTicketNumber();
        // The wait cursor is taken back before a message opens, since it would otherwise lie over
        // the dialog as well.
        QGuiApplication::restoreOverrideCursor();
        // Reads the check boxes back from the guests, whose marks may have changed with the reset.
        UncheckAllPrinted();
        // Three outcomes: no ticket was left, so the plain message; some were reset and some left,
        // so the one for a part; none was reset, so the one that lists what was left. With three
        // guests reset and two left, the second is shown with the two names.
        if (left.isEmpty())
            ShowInformationFmt(QStringLiteral("TICKETINGDATA_RESET"), {highest + 1});
        else
            ShowInformationFmt(reset > 0 ? QStringLiteral("TICKETINGDATA_RESET_PART") : QStringLiteral("TICKETINGDATA_RESET_LEFT"),
                               {left.join(QStringLiteral(", ")), highest + 1});
    });
    QAction* groups = AddFrameAction(QStringLiteral("SHOWGROUPTREE"), [this] {
        // SetViewMode refills the tree, and the search with its selection is carried over to the
        // new view.
        SetViewMode(FTreeViewMode == tvmShowGroups ? tvmHideGroups : tvmShowGroups);
    }, [this](QAction* a) { a->setChecked(FTreeViewMode == tvmShowGroups); });
    groups->setCheckable(true);
    AddFrameAction(QStringLiteral("TREE_COLLAPSEALL"), [this] { GuestListTreeView->collapseAll(); },
                   [this](QAction* a) { a->setEnabled(FTreeViewMode == tvmShowGroups); });
    AddFrameAction(QStringLiteral("TREE_EXPANDALL"), [this] { GuestListTreeView->expandAll(); },
                   [this](QAction* a) { a->setEnabled(FTreeViewMode == tvmShowGroups); });
    // The ticket mail of the selected guest in the mail view: the new-seat mail when the seat
    // changed since the last ticket mail.
    const auto selectedGuest = [this]() -> TQV_Guest* {
        // Unlike GetSelectedGuest, which looks at the first selected row alone, this goes on past
        // rows without a live guest. With a group row and a guest row selected it still finds the
        // guest.
        for (TTreeNode* node : SelectedNodes())
            if (TQV_Guest* guest = LiveGuest(node)) return guest;
        return nullptr;
    };
    const auto ticketMail = [selectedGuest](bool print) {
        TQV_Guest* guest = selectedGuest();
        if (!guest) return;
        TMailTemplate* mail = TMailTemplate::GetTemplate(
            guest->NewSeatSinceMail() ? QStringLiteral("default_newseat") : QStringLiteral("default"));
        if (print) PrintMail(mail, *guest);
        else ShowMail(mail, *guest);
    };
    const auto guestSelected = [selectedGuest](QAction* a) { a->setEnabled(selectedGuest() != nullptr); };
    // The tickets carry the guests' data with what is being typed.
    SetCommandKind(AddFrameAction(QStringLiteral("VIEW_TICKET"), [ticketMail] { ticketMail(false); }, guestSelected),
                   TCommandKind::TakesEvent);
    SetCommandKind(AddFrameAction(QStringLiteral("PRINT_TICKET"), [ticketMail] { ticketMail(true); }, guestSelected),
                   TCommandKind::TakesEvent);
    // Marking printed tickets is a job of the ticket window the tree is part of.
    const auto ticketForm = [this]() -> TQVTicketForm* {
        // Climbs the parents at the time of the call rather than keeping a pointer. A tree that
        // stands in no ticket window gets null, and the rule below then disables the command.
        for (QWidget* w = parentWidget(); w; w = w->parentWidget())
            if (auto* form = qobject_cast<TQVTicketForm*>(w)) return form;
        return nullptr;
    };
    QAction* mark = AddFrameAction(
        QStringLiteral("PRINTMARK_TICKETSEL"),
        [ticketForm] {
            if (TQVTicketForm* form = ticketForm()) form->PRINTMARK_TICKETSELExecute();
        },
        [this, ticketForm](QAction* a) { a->setEnabled(GetENature() == tsnPrint && ticketForm() != nullptr); });
    SetCommandKind(mark, TCommandKind::TakesEvent);
}

// ---- Ticket marks of the job ------------------------------------------------------------------

bool TTicketSelFrame::IsSelected(const TQV_Guest* guest) const {
    return guest && (GetENature() == tsnPrint ? guest->IsSelectedForPrinting() : guest->IsSelectedForMailing());
}

// Marks set by another session have a state picture of their own (StateCode) but are not counted
// as this session's tickets by IsSelected.
bool TTicketSelFrame::IsSelectedOtherSession(const TQV_Guest* guest) const {
    return guest && (GetENature() == tsnPrint ? guest->IsSelectedForPrintingOtherSession()
                                              : guest->IsSelectedForMailingOtherSession());
}

// A result of false means the guest did not take the change, and callers then leave the box
// unchecked. The guest given as along matters for mailing only; the printing mark is set without
// it.
bool TTicketSelFrame::Select(TQV_Guest* guest, bool select, const TQV_Guest* along) const {
    return guest && (GetENature() == tsnPrint ? guest->SelectForPrinting(select) : guest->SelectForMailing(select, along));
}

bool TTicketSelFrame::HasBeenDone(const TQV_Guest* guest) const {
    return guest && (GetENature() == tsnPrint ? guest->TicketHasBeenPrinted() : guest->TicketHasBeenMailed());
}

int TTicketSelFrame::JobCount(const TQV_Guest* guest) const {
    if (!guest) return 0;
    return guest->GetFieldValue(GetENature() == tsnPrint ? QStringLiteral("TICKET_PRINTCOUNT")
                                                          : QStringLiteral("TICKET_MAILCOUNT"))
        .toInt();
}

// Counts the marks in the event's guest list and not the check boxes, so the number does not
// depend on what the tree holds. GetTicketGuests, in contrast, asks for both.
int TTicketSelFrame::GetTicketSelCount() const {
    TQV_Event* event = CurrentEvent();
    TGuestList* guests = event ? event->GuestList() : nullptr;
    int count = 0;
    for (qint32 i = 0; guests && i < guests->Count(); ++i)
        if (IsSelected(guests->GetGuest(i))) ++count;
    return count;
}

// ---- Building ----------------------------------------------------------------------------------

void TTicketSelFrame::Rebuild() { CreateColumns(); }

// Replaces all nodes between BeginReset and EndReset. FTypes and FChecks must be emptied along
// with them: a new node could come to lie at the address of an old one and inherit its entries.
void TTicketSelFrame::FillTree(const TTreeViewState& state) {
    TQV_Event* event = CurrentEvent();
    TGuestList* guests = event ? event->GuestList() : nullptr;
    TGuestGroupList* groups = event ? event->GroupList() : nullptr;
    FModel->BeginReset();
    FModel->ClearNodes();
    FTypes.clear();
    FChecks.clear();
    const auto addGuest = [this](TTreeNode* parent, TQV_Guest* guest) {
        TTreeNode* node = FModel->AddNode(parent, TTreeNodeKind::Guest, guest->EGUID(), guest);
        // Each guest starts as tntHidden, which IsGuestNode does not accept. Until a search gives
        // the row another type, CheckNode does nothing for it.
        FTypes.insert(node, tntHidden);
        // The box is taken from the guest's own mark, so tickets already chosen stay chosen
        // through a refill.
        FChecks.insert(node, IsSelected(guest) ? Qt::Checked : Qt::Unchecked);
    };
    if (guests) guests->ReIndex();
    if (groups) groups->ReIndex();
    if (FTreeViewMode == tvmShowGroups && groups) {
        for (TQV_GuestGroup* group : groups->GroupsInOrder()) {
            TTreeNode* node = FModel->AddNode(nullptr, TTreeNodeKind::Group, group->EGUID(), group);
            FTypes.insert(node, tntCategoryGroup);
            for (qint32 m = 0; m < group->GuestCount(); ++m) addGuest(node, group->GetGuest(m));
        }
        // In the group view the guests without a group follow after the groups, as rows of the top
        // level.
        for (qint32 i = 0; guests && i < guests->Count(); ++i)
            if (!guests->GetGuest(i)->Group()) addGuest(nullptr, guests->GetGuest(i));
    } else {
        for (qint32 i = 0; guests && i < guests->Count(); ++i) addGuest(nullptr, guests->GetGuest(i));
    }
    FModel->EndReset();
    // The group rows are finished after the reset, since a model reset makes a tree view drop its
    // expanded rows and its selection. RootGroupState also needs the children's check boxes, which
    // are complete by now.
    for (const auto& root : FModel->Root()->Children) {
        if (root->Kind != TTreeNodeKind::Group) continue;
        FChecks.insert(root.get(), RootGroupState(root.get()));
        SetNodeSpanned(root.get());
        SetExpanded(root.get(), true);
    }
    TTreeNode* top = nullptr;
    for (TTreeNode* node : FModel->AllNodes()) {
        if (state.IsSelected(node->Guid)) SetSelected(node, true);
        if (state.IsTopNode(node->Guid)) top = node;
    }
    // Scrolling waits until the groups are expanded, because that changes where the row lies.
    if (top) GuestListTreeView->scrollTo(FModel->IndexOf(top), QAbstractItemView::PositionAtTop);
    ApplyFilter(FCurrentFilter);
    FitNameColumn();
}

void TTicketSelFrame::SetViewMode(TTreeViewMode mode) {
    FTreeViewMode = mode;
    Rebuild();
}

void TTicketSelFrame::ApplyFilter(TQV_Filter* filter) {
    FCurrentFilter = filter;
    for (TTreeNode* node : FModel->AllNodes()) {
        if (node->Kind != TTreeNodeKind::Guest) continue;
        TQV_Guest* guest = LiveGuest(node);
        // Without a filter no guest row is hidden here. With one, a row whose guest is no longer
        // live is hidden too, as there is nothing to evaluate.
        SetNodeHidden(node, filter && !(guest && filter->EvaluateFilter(guest->GetEDataset(), guest)));
    }
    EndFilterPass();
    SelectionHook();
}

// ---- The search ---------------------------------------------------------------------------------

void TTicketSelFrame::SetESelString(const QString& text) {
    // Typing that leaves the text as it was must not search again, since a search throws away the
    // user's selection. Before set-up is done the search runs in any case.
    if (FCreated && text == FSelString) return;
    FSelString = text;
    UpdateSelection();
}

void TTicketSelFrame::UpdateSelection() {
    TQV_Event* event = CurrentEvent();
    QString group, name = FSelString;
    // The first bar splits the text into group and name: "Choir | Anna" searches for the name
    // "Anna" in the group "Choir". Without a bar the group stays empty and the whole text,
    // untrimmed, is the name.
    const qsizetype bar = FSelString.indexOf(u'|');
    if (bar >= 0) {
        group = FSelString.left(bar).trimmed();
        name = FSelString.mid(bar + 1).trimmed();
    }
    QList<TQV_Guest*> found;
    if (event && event->GuestList()) event->GuestList()->SelectGuestsByName(group, name, found);
    FillResultTree(found);
    // An empty search leaves the rows in the order they were filled in. With a text the tree is
    // sorted by the name column, where CompareNodes puts the guests found ahead of their escorts
    // and group members.
    FSortColumn = -1;
    if (!FSelString.isEmpty()) {
        FSortColumn = 0;
        FSortDirection = 0;
        SortTree();
    }
    // The guests found are shown larger and bold: the names' column fits them again.
    FitNameColumn();
}

// Gives each guest row its type from the guests found and hides the rest. Where several types fit,
// the guest found wins over the escort and the escort over the group member; the insert rules
// below see to that whatever the order of the list.
void TTicketSelFrame::FillResultTree(const QList<TQV_Guest*>& guests) {
    TQV_Event* event = CurrentEvent();
    QHash<const TQV_Guest*, TTicketNodeType> result;
    const QHash<const TQV_Guest*, QList<TQV_Guest*>> escorts =
        event ? EscortLinks(*event) : QHash<const TQV_Guest*, QList<TQV_Guest*>>();
    const auto isGuestOrEscort = [&result](const TQV_Guest* g) {
        const TTicketNodeType t = result.value(g, tntHidden);
        return t == tntTheGuest || t == tntEscort;
    };
    for (TQV_Guest* guest : guests) {
        // Overwrites an earlier type on purpose. If Anna and Ben are both found and Ben is Anna's
        // escort, Anna's turn makes him tntEscort and his own turn makes him tntTheGuest; had he
        // come first, her turn would leave him as he is.
        result.insert(guest, tntTheGuest);
        for (TQV_Guest* escort : escorts.value(guest))
            if (!isGuestOrEscort(escort)) result.insert(escort, tntEscort);
        if (TQV_GuestGroup* group = guest->Group())
            for (qint32 m = 0; m < group->GuestCount(); ++m)
                if (!result.contains(group->GetGuest(m))) result.insert(group->GetGuest(m), tntGroupMember);
    }
    for (TQV_Guest* guest : guests) guest->ClearTmpEscortlist();

    ClearSelection();
    TTreeNode* first = nullptr;
    for (TTreeNode* node : FModel->AllNodes()) {
        if (node->Kind != TTreeNodeKind::Guest) continue;
        TQV_Guest* guest = LiveGuest(node);
        const TTicketNodeType type = guest ? result.value(guest, tntHidden) : tntHidden;
        // Every guest row is typed anew, including those not found, so no type from the previous
        // search is left behind.
        FTypes.insert(node, type);
        SetNodeHidden(node, type == tntHidden);
        if (type == tntTheGuest && !first) first = node;
    }
    // A group row shows as long as one of its guests does, and is expanded so that the guests
    // found can be seen. This needs the guests' hidden flags from the loop above.
    for (const auto& root : FModel->Root()->Children) {
        if (root->Kind != TTreeNodeKind::Group) continue;
        bool any = false;
        for (const auto& child : root->Children) any = any || !child->Hidden;
        SetNodeHidden(root.get(), !any);
        if (any) SetExpanded(root.get(), true);
    }
    // With no guest found nothing is selected, and commands that need a selected row stay
    // disabled.
    if (first) {
        SetSelected(first, true);
        SetFocusedNode(first);
        GuestListTreeView->scrollTo(FModel->IndexOf(first), QAbstractItemView::PositionAtCenter);
    }
    SelectionHook();
    FModel->AllChanged();
    FitNameColumn();
}

void TTicketSelFrame::FitNameColumn() {
    // The names are what the planner reads: the column grows to the longest name shown (its
    // check box, picture and indentation included), at most to half the tree.
    QHeaderView* header = GuestListTreeView->header();
    // A tree without its columns has nothing to fit, and a width the user set by hand is kept.
    if (header->count() < 2 || FNameSizedByHand) return;
    const int indent = GuestListTreeView->indentation();
    const int decoration = GuestListTreeView->iconSize().isValid() ? GuestListTreeView->iconSize().width() : 16;
    const int check = GuestListTreeView->style()->pixelMetric(QStyle::PM_IndicatorWidth);
    int content = 0;
    int looked = 0;
    const std::function<void(const QModelIndex&, int)> visit = [&](const QModelIndex& parent, int depth) {
        const int rows = FModel->rowCount(parent);
        // Measuring stops after 2000 shown rows, so that a resize, which calls this each time,
        // stays quick with a very long list.
        for (int r = 0; r < rows && looked < 2000; ++r) {
            const QModelIndex index = FModel->index(r, 0, parent);
            if (GuestListTreeView->isRowHidden(r, parent)) continue;
            ++looked;
            // Measures with the font NodeData returns for the row: the guests found are larger and
            // bold, and would be cut off if measured with the tree's font.
            const QVariant font = index.data(Qt::FontRole);
            const QFontMetrics metrics(font.isValid() ? font.value<QFont>() : GuestListTreeView->font());
            // A row of the top level is indented once and a guest below a group twice. With an
            // indentation of 20, a name of 110 pixels in a group needs 110 + 2 * 20 = 150.
            content = std::max(content, metrics.horizontalAdvance(index.data(Qt::DisplayRole).toString()) + (depth + 1) * indent);
            // Rows below a collapsed group cannot be seen and do not widen the column.
            if (GuestListTreeView->isExpanded(index)) visit(index, depth + 1);
        }
    };
    visit(QModelIndex(), 0);
    content += check + decoration + 24;
    // Half the view is the limit, unless the header's own hint for the column is wider. In a view
    // of 600 pixels, content of 350 is cut to 300.
    const int most = std::max(header->sectionSizeHint(0), GuestListTreeView->viewport()->width() / 2);
    const int width = std::min(content, most);
    // The column grows but does not shrink, so it does not jump about from one search to the next.
    if (width <= header->sectionSize(0)) return;
    // Tells the sectionResized handler that this change is not the user's; otherwise a fit made
    // with the mouse over the header would stop all later ones.
    FFittingName = true;
    header->resizeSection(0, width);
    FFittingName = false;
}

void TTicketSelFrame::resizeEvent(QResizeEvent* event) {
    TBaseTreeviewFrame::resizeEvent(event);
    // The limit of half the view moves with the window, so a name that was cut off may fit now.
    FitNameColumn();
}

// ---- The tickets chosen -------------------------------------------------------------------------

bool TTicketSelFrame::IsGuestNode(const TTreeNode* node) const {
    // A guest row that the search left as tntHidden does not count, which keeps CheckNode and
    // StateCode away from guests outside the result.
    if (!node || node->Kind != TTreeNodeKind::Guest) return false;
    const TTicketNodeType type = FTypes.value(node, tntHidden);
    return type == tntTheGuest || type == tntEscort || type == tntGroupMember;
}

// Empties the list first and returns its new size. A ticket is taken when the row's box and the
// guest's own mark agree, so a row whose guest is gone or has lost the mark is dropped even while
// its box still looks checked.
int TTicketSelFrame::GetTicketGuests(QList<TQV_Guest*>& list) const {
    list.clear();
    // A ticket checked is the planner's choice, whether the search shows its guest or not: the
    // job takes every checked guest, as the status line counts them.
    for (TTreeNode* node : FModel->AllNodes())
        if (node->Kind == TTreeNodeKind::Guest && CheckState(node) == Qt::Checked)
            if (TQV_Guest* guest = LiveGuest(node); guest && IsSelected(guest)) list.append(guest);
    return int(list.size());
}

void TTicketSelFrame::ShowOnlyTicketGuests() {
    for (const auto& root : FModel->Root()->Children) {
        TTreeNode* node = root.get();
        if (node->Kind == TTreeNodeKind::Group) {
            bool any = false;
            for (const auto& child : node->Children) {
                const bool show = CheckState(child.get()) == Qt::Checked;
                SetNodeHidden(child.get(), !show);
                any = any || show;
            }
            // A group with no guest to show still stays in sight while its own box is checked or
            // partly checked.
            SetNodeHidden(node, !any && CheckState(node) == Qt::Unchecked);
        } else {
            SetNodeHidden(node, CheckState(node) != Qt::Checked);
        }
    }
}

// Counts all children, hidden ones too, whereas UpdateGroupState counts those shown. Two of three
// checked give PartiallyChecked, three of three Checked; a group without guests is Unchecked.
Qt::CheckState TTicketSelFrame::RootGroupState(const TTreeNode* group) const {
    int checked = 0, unchecked = 0;
    // The conditional yields one of the two variables itself, so the increment counts in whichever
    // was chosen.
    for (const auto& child : group->Children)
        ++(FChecks.value(child.get(), Qt::Unchecked) == Qt::Checked ? checked : unchecked);
    if (checked == 0) return Qt::Unchecked;
    return unchecked > 0 ? Qt::PartiallyChecked : Qt::Checked;
}

// Brings the boxes in line with the guests' marks in both directions: a marked guest becomes
// checked, one without a mark unchecked. Guests come before groups, because the group state is
// worked out from their boxes. The entries are written directly, so that one AllChanged redraws
// the tree instead of a notice for each row.
void TTicketSelFrame::UncheckAllPrinted() {
    for (TTreeNode* node : FModel->AllNodes())
        if (node->Kind == TTreeNodeKind::Guest) FChecks.insert(node, IsSelected(LiveGuest(node)) ? Qt::Checked : Qt::Unchecked);
    for (const auto& root : FModel->Root()->Children)
        if (root->Kind == TTreeNodeKind::Group) FChecks.insert(root.get(), RootGroupState(root.get()));
    FModel->AllChanged();
    SelectionHook();
}

// Clears the boxes alone and leaves the guests' own marks as they are. GetTicketGuests then
// returns nobody, while GetTicketSelCount still counts the marks.
void TTicketSelFrame::UncheckAll() {
    for (TTreeNode* node : FModel->AllNodes()) FChecks.insert(node, Qt::Unchecked);
    FModel->AllChanged();
    SelectionHook();
}

// ---- Check marks ------------------------------------------------------------------------------

TTicketNodeType TTicketSelFrame::NodeType(const TTreeNode* node) const { return FTypes.value(node, tntHidden); }

Qt::CheckState TTicketSelFrame::CheckState(const TTreeNode* node) const { return FChecks.value(node, Qt::Unchecked); }

TTreeNode* TTicketSelFrame::GuestNode(const TQV_Guest* guest) const {
    return guest ? FModel->FindNode(TTreeNodeKind::Guest, guest->EGUID()) : nullptr;
}

// Changes and redraws the box without touching the guest's mark; setting that through Select is up
// to the caller.
void TTicketSelFrame::SetCheck(TTreeNode* node, Qt::CheckState state) {
    FChecks.insert(node, state);
    FModel->NodeChanged(node);
}

// Works out a group's box from the guests in sight, since those are what a click on the group acts
// on. With 0 of 3 checked it is Unchecked, with 3 of 3 Checked, and with 1 of 3, or with no guest
// shown at all, PartiallyChecked.
void TTicketSelFrame::UpdateGroupState(TTreeNode* group) {
    if (!group || group->Kind != TTreeNodeKind::Group) return;
    int checked = 0, unchecked = 0;
    for (const auto& child : group->Children) {
        if (child->Hidden) continue;
        ++(CheckState(child.get()) == Qt::Checked ? checked : unchecked);
    }
    Qt::CheckState state = Qt::PartiallyChecked;
    if (checked == 0 && unchecked > 0) state = Qt::Unchecked;
    else if (unchecked == 0 && checked > 0) state = Qt::Checked;
    SetCheck(group, state);
}

// Here clicked tells the user's own click from a call that follows from another action, which
// brings no escorts along and has stricter rules for finished tickets. The guest given as along is
// the one whose click brought an escort with it; it is passed on to Select.
void TTicketSelFrame::CheckNode(TTreeNode* node, Qt::CheckState state, bool clicked, const TQV_Guest* along) {
    if (!node) return;
    if (node->Kind == TTreeNodeKind::Group) {
        if (clicked) {
            // A click on a group does not use the state passed in but decides by its shown guests.
            // Of four guests, one already printed and not marked, three are selectable: with three
            // checked the click unchecks them, with two checked it checks the rest.
            int checked = 0, selectable = 0;
            for (const auto& child : node->Children) {
                if (child->Hidden) continue;
                TQV_Guest* guest = LiveGuest(child.get());
                if (CheckState(child.get()) == Qt::Checked) ++checked;
                if (guest && (!HasBeenDone(guest) || IsSelected(guest))) ++selectable;
            }
            const Qt::CheckState to = checked == selectable ? Qt::Unchecked : Qt::Checked;
            for (const auto& child : node->Children)
                if (!child->Hidden) CheckNode(child.get(), to, false);
            // Has to follow the loop, as it reads the boxes the children ended up with.
            UpdateGroupState(node);
        } else {
            // The group's box takes the state as given, and the guests' boxes stay as they are.
            // The loop then brings the guests' marks into line with those boxes, without marking a
            // ticket that is already done.
            SetCheck(node, state);
            for (const auto& child : node->Children) {
                TQV_Guest* guest = LiveGuest(child.get());
                if (!guest) continue;
                if (CheckState(child.get()) == Qt::Checked && !HasBeenDone(guest)) Select(guest, true);
                else if (CheckState(child.get()) != Qt::Checked && IsSelected(guest)) Select(guest, false);
            }
        }
    } else if (IsGuestNode(node)) {
        TQV_Guest* guest = LiveGuest(node);
        if (!guest) return;
        if (clicked) {
            // The box takes the new state at once and is set back when the guest refuses the mark,
            // so that no checked row stands for a ticket the job would not take.
            SetCheck(node, state);
            if (state == Qt::Checked) {
                if (!Select(guest, true)) SetCheck(node, Qt::Unchecked);
            } else {
                Select(guest, false);
            }
            // The escorts follow what the click did: a guest whose ticket could not be checked
            // leaves the escorts' marks as they were.
            const bool control = QGuiApplication::keyboardModifiers() & Qt::ControlModifier;
            if (NodeType(node) == tntTheGuest && FAutoSelectEscort && !control && CheckState(node) == state) {
                TQV_Event* event = CurrentEvent();
                const auto escorts = event ? EscortLinks(*event).value(guest) : QList<TQV_Guest*>();
                for (TQV_Guest* escort : escorts) {
                    TTreeNode* other = GuestNode(escort);
                    // The escort is handled as a follow-up and not as a click, so his own escorts
                    // do not follow in turn and two guests who escort each other cause no endless
                    // recursion.
                    if (other && other != node) CheckNode(other, state, false, guest);
                }
            }
            if (node->Parent && node->Parent->Kind == TTreeNodeKind::Group) UpdateGroupState(node->Parent);
        } else {
            // A ticket already printed or mailed gets no new mark from a follow-up call. A click
            // on the row has no such test, so a second print can be chosen there, provided Select
            // accepts it.
            if (!HasBeenDone(guest) || IsSelected(guest)) {
                const bool ok = Select(guest, state == Qt::Checked, along);
                // Both outcomes of an uncheck leave the box unchecked; the result of Select
                // matters when the guest was to be checked.
                SetCheck(node, ok ? state : Qt::Unchecked);
            } else {
                SetCheck(node, Qt::Unchecked);
            }
        }
    } else {
        return;
    }
    // Nested calls for children and escorts pass here as well, so the status line is already right
    // when the outermost call ends.
    SelectionHook();
}

// ---- Selection -------------------------------------------------------------------------------

int TTicketSelFrame::GetSelCount() const {
    // A selected group stands for its shown guests: with five guests of which two are hidden it
    // counts as 3. An empty or fully hidden group adds nothing.
    int count = 0;
    for (TTreeNode* node : SelectedNodes()) {
        if (node->Kind == TTreeNodeKind::Group) {
            for (const auto& child : node->Children)
                if (!child->Hidden) ++count;
        } else {
            ++count;
        }
    }
    return count;
}

TQV_Guest* TTicketSelFrame::GetSelectedGuest() const {
    const std::vector<TTreeNode*> nodes = SelectedNodes();
    // Looks at the first selected row alone; a selection that starts with a row without a live
    // guest gives null.
    return nodes.empty() ? nullptr : LiveGuest(nodes.front());
}

// Has to run after changes to the check boxes, as the status line and the state of the commands
// are worked out from them. It counts through GetTicketGuests so that the number shown is the
// number a job collects.
void TTicketSelFrame::SelectionHook() {
    // The tickets a job would take, which its question counts too.
    QList<TQV_Guest*> tickets;
    const int count = GetTicketGuests(tickets);
    const bool print = GetENature() == tsnPrint;
    // The singular text is for exactly one ticket; 0 takes the plural. If the language lacks the
    // key, the default is the plural text in both cases.
    const QString key = print ? (count == 1 ? QStringLiteral("TXT_TICKET_SELECTED_PRINT") : QStringLiteral("TXT_TICKETS_SELECTED_PRINT"))
                              : (count == 1 ? QStringLiteral("TXT_TICKET_SELECTED_MAIL") : QStringLiteral("TXT_TICKETS_SELECTED_MAIL"));
    const QString text = LocalizeString(QStringLiteral("UI_LABELS"), key,
                                        print ? QStringLiteral("%d tickets selected for printing.")
                                              : QStringLiteral("%d tickets selected for mailing."));
    StatusBar1->showMessage(FormatText(text, {count}));
    UpdateActions();
    // Print and mail in the menu bar follow the checked tickets.
    if (IQVWindowShell* main = WindowShell()) main->ScheduleActionUpdate();
}

// ---- Listener messages ----------------------------------------------------------------------

void TTicketSelFrame::ListMessage(quint32 message) {
    // A changed guest or group list can add, remove or move rows, so the tree is refilled with its
    // state kept. A ticket change needs a redraw only, because NodeData reads numbers, counts and
    // pictures from the guest each time.
    if (message == WM_GUESTLISTCHANGE || message == WM_GROUPLISTCHANGE) {
        TTreeViewState state;
        SaveTreeState(state);
        FillTreeWithSearch(state);
    } else if (message == WM_TICKETCHANGE) {
        FModel->AllChanged();
    } else {
        TBaseTreeviewFrame::ListMessage(message);
    }
}

TQV_Guest* TTicketSelFrame::SearchCandidate(const TTreeNode* node) const {
    // Hidden rows are no candidates, so a search in the tree cannot land on a guest who is out of
    // sight.
    return node && !node->Hidden ? LiveGuest(node) : nullptr;
}

// ---- Node data ------------------------------------------------------------------------------

TQV_GuestGroup* TTicketSelFrame::LiveGroup(const TTreeNode* node) const {
    // Looks the group up by its Guid each time instead of trusting a stored pointer: for a group
    // deleted since the fill this gives null, and NodeData then shows an empty row.
    if (!node || node->Kind != TTreeNodeKind::Group) return nullptr;
    TQV_Event* event = CurrentEvent();
    return event && event->GroupList() ? event->GroupList()->GetGroupByGuid(node->Guid) : nullptr;
}

// Codes 0, 1 and 2 stand for an unmarked ticket done never, once or more often. A marked one has 3
// (first time) or 4 (again) for printing and 6 or 7 for mailing; a mark from another session comes
// first with 5 or 8. In the mail tree, a marked guest mailed once before gives 7. Rows without a
// ticket state give -1.
int TTicketSelFrame::StateCode(const TTreeNode* node) const {
    if (!IsGuestNode(node)) return -1;
    const TQV_Guest* guest = LiveGuest(node);
    if (!guest) return -1;
    const bool print = GetENature() == tsnPrint;
    const int count = JobCount(guest);
    if (IsSelectedOtherSession(guest)) return print ? 5 : 8;
    if (IsSelected(guest)) return count >= 1 ? (print ? 4 : 7) : (print ? 3 : 6);
    return count == 1 ? 1 : count > 1 ? 2 : 0;
}

QIcon TTicketSelFrame::RoleIcon(int index) const { return SmallRoleIcon(index, FIcons); }

QIcon TTicketSelFrame::StateIcon(int code) const {
    // Each state picture is made once and then kept by its code, as this is asked for every time a
    // row is painted.
    auto it = FStateIcons.constFind(code);
    if (it != FStateIcons.constEnd()) return *it;
    // The ticket states follow the guest states in the state pictures: code c is picture 17 + c.
    const QIcon icon(QPixmap::fromImage(StateImage(17 + code)));
    FStateIcons.insert(code, icon);
    return icon;
}

QVariant TTicketSelFrame::NodeData(const TTreeNode* node, int column, int role) const {
    if (node->Kind == TTreeNodeKind::Group) {
        TQV_GuestGroup* group = LiveGroup(node);
        if (!group) return {};
        if (role == Qt::CheckStateRole) return column == 0 ? QVariant(CheckState(node)) : QVariant();
        if (role == Qt::FontRole) {
            QFont font = GuestListTreeView->font();
            font.setPointSize(11);
            return font;
        }
        return GroupRowData(*group, column, role, RoleIcon(group->ImageIndex()));
    }
    TQV_Guest* guest = LiveGuest(node);
    // The test against the size of columnlist comes first, since the header may ask for a column
    // the list does not have.
    const bool boolean = column < columnlist.size() && columnlist[column].second->Datatype() == qvBoolean;
    switch (role) {
    case Qt::DisplayRole:
        if (!guest || column >= columnlist.size()) return QString();
        return TreeCellText(guest->GetFieldValue(columnlist[column].first), columnlist[column].second->Datatype(), true);
    case Qt::CheckStateRole:
        return column == 0 ? QVariant(CheckState(node)) : QVariant();
    case Qt::FontRole: {
        QFont font = GuestListTreeView->font();
        if (column != 0) {
            font.setPointSize(boolean ? 14 : 10);
            return font;
        }
        const TTicketNodeType type = NodeType(node);
        // FitNameColumn measures names with this font, so a change of size or weight here also
        // changes the width the column grows to.
        font.setPointSize(type == tntTheGuest ? 12 : 11);
        font.setBold(type == tntTheGuest);
        font.setItalic(type == tntEscort);
        return font;
    }
    case Qt::SizeHintRole:
        return QSize(-1, 26);
    case Qt::BackgroundRole:
        // The stored colour is made opaque by setting its alpha byte: 0x00336699 becomes
        // 0xFF336699. Without that, a colour stored with alpha 0 would be drawn fully transparent.
        if (guest && guest->Group() && FTreeViewMode == tvmShowGroups)
            return QColor::fromRgba(guest->Group()->GroupEntryColor() | 0xFF000000u);
        return {};
    case Qt::DecorationRole: {
        if (!guest) return {};
        if (column == 0) {
            // The ticket state first, then the guest's own picture.
            QPixmap both(kTicketRowIconSize);
            both.fill(Qt::transparent);
            QPainter p(&both);
            // The state picture takes pixels 0 to 15 and the guest's picture starts at 18, which
            // leaves a gap of 2. A wider picture needs kTicketRowIconSize to grow too.
            StateIcon(StateCode(node)).paint(&p, QRect(0, 0, 16, 16));
            RoleIcon(guest->ImageIndex()).paint(&p, QRect(18, 0, 16, 16));
            p.end();
            return QIcon(both);
        }
        if (column < columnlist.size() &&
            columnlist[column].first.compare(QLatin1String("EVENTROLE"), Qt::CaseInsensitive) == 0)
            return RoleIcon(guest->GetRoleImageIndex());
        return {};
    }
    default:
        return {};
    }
}

Qt::ItemFlags TTicketSelFrame::NodeFlags(const TTreeNode* node) const {
    // All rows and columns get the same flags. The check box still appears in column 0 alone,
    // because NodeData returns a check state for no other column.
    Q_UNUSED(node);
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
}

// This is where a click on a check box enters. It reports true even when the guest refused the
// mark: CheckNode has handled the click by then and set the box to what holds.
bool TTicketSelFrame::SetNodeData(TTreeNode* node, int column, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || column != 0) return false;
    CheckNode(node, static_cast<Qt::CheckState>(value.toInt()), true);
    return true;
}

int TTicketSelFrame::CompareNodes(const TTreeNode* a, const TTreeNode* b, int column) const {
    if (a->Kind == TTreeNodeKind::Guest && b->Kind == TTreeNodeKind::Guest) {
        TQV_Guest* ga = LiveGuest(a);
        TQV_Guest* gb = LiveGuest(b);
        if (!ga || !gb) return 0;
        // A negative column means the event's own order, which goes by the guests' index and
        // leaves the node type out.
        if (column < 0) return ga->Index() < gb->Index() ? -1 : ga->Index() > gb->Index() ? 1 : 0;
        const QString field = column < columnlist.size() ? columnlist[column].first : QString();
        // The node type first: within a parent the guest found comes before escorts and members.
        const QString ta = QString::number(NodeType(a)) + ga->GetFieldValue(field);
        const QString tb = QString::number(NodeType(b)) + gb->GetFieldValue(field);
        return TicketCollator().compare(ta, tb);
    }
    // Groups have a text to compare only in the name column, or their index when no column is
    // sorted.
    if (a->Kind == TTreeNodeKind::Group && b->Kind == TTreeNodeKind::Group && column <= 0) {
        const TQV_GuestGroup* ga = LiveGroup(a);
        const TQV_GuestGroup* gb = LiveGroup(b);
        if (!ga || !gb) return 0;
        const QString ta = u'_' + (column == 0 ? ga->GroupName() : QString::number(ga->Index()));
        const QString tb = u'_' + (column == 0 ? gb->GroupName() : QString::number(gb->Index()));
        return TicketCollator().compare(ta, tb);
    }
    // A group against a guest, or two groups in a later column, count as equal, so the comparison
    // gives them no order of their own.
    return 0;
}

// ---- The mail tree ----------------------------------------------------------------------------

TMailTicketSelFrame::TMailTicketSelFrame(QWidget* parent, bool create) : TTicketSelFrame(parent, false) {
    // The base was told not to run this. Called here, its virtual calls reach the versions of this
    // class.
    if (create) FormCreate();
}

} // namespace qv
