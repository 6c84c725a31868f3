/*
 * Builds and serves a two-level tree, tables at the top and their usable seats below, from the
 * rooms of the current event. FillSeatTree creates the nodes, which hold plain pointers to the
 * plan's tables and seats; NodeData, the sort texts, the search and the drop code read guests
 * through those pointers at the moment of use. A change of guests therefore needs a repaint, while
 * a change of the seat list needs a refill through CreateColumns. Refills carry expansion,
 * selection and scroll position over by GUID, then sort, then filter. Selecting, filtering and
 * refilling end in SelectionChanged, which recounts for the status bar.
 */
#include "guestviews/seat_tree_frame.h"

#include "guestviews/tree_pictures.h"

#include "eventdata/event.h"
#include "eventdata/event_busy.h"
#include "eventdata/field_items.h"
#include "eventdata/filters.h"
#include "eventdata/guest_seater.h"
#include "eventdata/role.h"
#include "eventdata/room_list.h"
#include "eventdata/user_data.h"
#include "controls/themed_dialogs.h"
#include "eventdata/data_services.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "foundation/paths.h"
#include "plan/guest.h"
#include "plan/guest_drag_object.h"
#include "plan/object_group.h"
#include "plan/plan_services.h"
#include "plan/qv_object.h"
#include "plan/room_group.h"
#include "plan/seat.h"
#include "plan/table.h"
#include "plan/tree_view_state.h"
#include "shell/window_shell.h"
#include "views/drop_server_check.h"

#include <QAction>
#include <QCollator>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QSet>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeView>

namespace qv {

namespace {

// Sent to the seat-list listeners when the seat list was emptied.
constexpr quint32 kSeatListCleared = 1056;

// The program's language, whatever the system's locale.
const QCollator& SeatTreeCollator() {
    return ThreadNameCollator();
}

// Looks the text up on every call, so the sort code fetches it once and hands it down to SortText
// instead of asking for it per seat.
QString EmptySeatText() {
    return LocalizeString(QStringLiteral("UI_LABELS"), QStringLiteral("EMPTY_SEAT"), QStringLiteral("Empty Seat"));
}

} // namespace

TSBaseTreeviewFrame::TSBaseTreeviewFrame(QWidget* parent) : TBaseTreeviewFrame(parent) {
    FFindOnSelectionChange = false;
    GuestListTreeView->setObjectName(QStringLiteral("SeatListTreeView"));
}

// Registers the commands, then sets the tree up if create is true. FormCreate is virtual, but
// called from here it runs this class's version, and so does InitIds inside it. A derived frame
// with its own InitIds has to pass create = false and call FormCreate from its own constructor.
TSeatTreeviewFrame::TSeatTreeviewFrame(QWidget* parent, bool create) : TSBaseTreeviewFrame(parent) {
    AddFrameAction(QStringLiteral("SEATLIST_SELECTALL"), [this] {
        // The rows are gathered into one selection and applied in a single call, so the selection
        // model reports one change and not one for each node.
        QItemSelection all;
        for (TTreeNode* node : FModel->AllNodes()) all.select(FModel->IndexOf(node), FModel->IndexOf(node));
        GuestListTreeView->selectionModel()->select(all, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    });
    AddFrameAction(QStringLiteral("FINDGUEST"), [this] { ShowFindBar(); }, [this](QAction* a) {
        TQV_Event* event = CurrentEvent();
        a->setEnabled(event && event->GuestCount() > 0);
    });
    AddFrameAction(QStringLiteral("UNSEATSEATS"), [this] { UnseatSelectedSeats(); });
    AddFrameAction(QStringLiteral("SEATLIST_SHOWFILTER"), [this] { UpdateFilter(); }, [this](QAction* a) {
        // The filter's id is both the lookup key and the fallback text; without a filter the
        // caption is looked up under FILTER_NONE.
        const QString key = FCurrentFilter ? FCurrentFilter->filterid() : QStringLiteral("FILTER_NONE");
        a->setText(LocalizeString(QStringLiteral("ACTION_CAPTIONS"), key, key));
    });
    AddFrameAction(QStringLiteral("FINDSEATBYGUEST"), [this] { ShowFindDialog(); }, [this](QAction* a) {
        TQV_Event* event = CurrentEvent();
        a->setEnabled(event && event->GuestCount() > 0);
    });
    AddAuthActions(
        QStringLiteral("Auth_room_modify"),
        [this] {
            QList<TAuthTarget> targets;
            // A selected table stands for its visible seats here, so setting a category on a table
            // sets it on those seats. The setter keeps the seat's plain pointer, so the targets
            // must not outlive the seats.
            for (TQV_Seat* seat : SelectedSeats())
                targets.append({seat, int(seat->ESeatAuth()), [seat](TAuthCategory c) { seat->SetESeatAuth(c); }});
            return targets;
        },
        [] {
            if (IQVWindowShell* main = WindowShell()) main->NotifySeatListChange(false);
        });
    for (const char* name : {"ADDGROUP", "ADDPERSON", "REMOVEPERSON", "MODIFYSEAT", "SEATLIST_COLUMNS",
                             "SHOWGROUPTREE", "MODIFYGROUP", "REMOVEGROUP"})
        // Commands of the seat tree that are not built yet: shown, but disabled.
        AddFrameAction(QString::fromLatin1(name), nullptr, [](QAction* a) { a->setEnabled(false); });
    GuestListTreeView->setSelectionBehavior(QAbstractItemView::SelectRows);
    if (create) FormCreate();
}

// Virtual so that a derived tree can use its own caption, settings section and column names.
// FormCreate calls it before the base class's FormCreate, so the names are in place when the base
// sets itself up.
void TSeatTreeviewFrame::InitIds() {
    FCaptionID = QStringLiteral("SEATTREE");
    FIniSectionPrefix = QStringLiteral("SeatTree");
    FColumnActionPrefix = QStringLiteral("ST1COLUMN");
    FFirstColumnField = QStringLiteral("OBJECTNAME");
    FColumnChoiceKey = QStringLiteral("SEATLISTCOLUMNS_CHOICE");
}

void TSeatTreeviewFrame::FormCreate() {
    InitIds();
    GuestListTreeView->setIconSize(kSeatIconSize);
    TBaseTreeviewFrame::FormCreate();
}

// The state is saved first, while the old nodes and header still stand, and is handed to the
// overload that takes it; the other overload would save it again after the header was rebuilt.
// Without an event the room list is null and the tree ends up empty.
void TSeatTreeviewFrame::CreateColumns() {
    TTreeViewState state;
    SaveTreeState(state);
    BuildHeaderColumns();
    TQV_Event* event = CurrentEvent();
    FillSeatTree(state, event ? event->RoomList() : nullptr);
}

void TSeatTreeviewFrame::FillSeatTree(TRoomList* rooms) {
    TTreeViewState state;
    SaveTreeState(state);
    FillSeatTree(state, rooms);
}

// Rebuilds all nodes and then reapplies the saved state. The old nodes are gone after ClearNodes,
// so the state must have been saved before this call, and it is matched by GUID because no node
// pointer survives. Rows are restored in the order sort, expand, select, scroll, filter.
void TSeatTreeviewFrame::FillSeatTree(const TTreeViewState& state, TRoomList* rooms) {
    FModel->BeginReset();
    FModel->ClearNodes();
    FTableCount = 0;
    FSeatCount = 0;
    for (qint32 r = 0; rooms && r < rooms->Count(); ++r) {
        TQV_OBjectList tables;
        rooms->GetRoomGroup(r)->GetTables(tables);
        for (TQV_Object* table : tables) {
            // A table gets a node and is counted even if none of its seats is usable. The node's
            // kind is the key to its object pointer: Table nodes hold a TQV_Object, Seat nodes a
            // TQV_Seat, and the casts in the other methods rely on that pairing.
            TTreeNode* tablenode = FModel->AddNode(nullptr, TTreeNodeKind::Table, table->EGUID(), table);
            ++FTableCount;
            TQV_SeatList seats;
            table->GetSeats(seats);
            for (TQV_Seat* seat : seats) {
                // Hidden and blocked seats get no node, so they are absent from the seat count,
                // from a table's occupancy text and from the search. A table with 10 seats, 2 of
                // them blocked, shows 8.
                if (seat->IsHidden() || seat->IsBlocked()) continue;
                FModel->AddNode(tablenode, TTreeNodeKind::Seat, seat->EGUID(), seat);
                ++FSeatCount;
            }
        }
    }
    FModel->EndReset();
    // Sorting comes before the indexes below are taken, because it moves rows. With a negative
    // sort column the nodes stay in the order of the room list.
    if (FAutoSort && FSortColumn >= 0) SortTree();
    QItemSelection selection;
    TTreeNode* newtop = nullptr;
    for (TTreeNode* node : FModel->AllNodes()) {
        if (node->Kind == TTreeNodeKind::Table && state.IsExpanded(node->Guid, true)) SetExpanded(node, true);
        if (state.IsSelected(node->Guid)) selection.select(FModel->IndexOf(node), FModel->IndexOf(node));
        if (state.IsTopNode(node->Guid)) newtop = node;
    }
    // After the tables are expanded: the view lays its rows out for a spanned row, and each
    // table expanded after that would move every row below it.
    for (const auto& root : FModel->Root()->Children) SetNodeSpanned(root.get());
    if (!selection.isEmpty())
        GuestListTreeView->selectionModel()->select(selection, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Scrolls after the expansion above, since tables opened later would push the wanted row away
    // from the top.
    if (newtop) GuestListTreeView->scrollTo(FModel->IndexOf(newtop), QAbstractItemView::PositionAtTop);
    // The nodes are new, so the current filter has to be evaluated for them again. This call also
    // brings the status bar up to date with the new counts.
    ApplyFilter(FCurrentFilter);
}

// Gives null as soon as one link is absent: the seat is taken, its role id is 0 or less, or no
// role configuration or role list exists.
const TQV_Role* TSeatTreeviewFrame::ReservedForRole(const TQV_Seat& seat) const {
    if (seat.GetGuest() || seat.ESeatRole() <= 0) return nullptr;
    TRoleConfig* config = CurrentRoleConfig();
    return config && config->RoleList() ? config->RoleList()->FindRoleByID(seat.ESeatRole()) : nullptr;
}

// Cell text and sort text both take their value from here, so a column is ordered by the same
// field value that it shows.
QString TSeatTreeviewFrame::SeatFieldValue(const TQV_Seat& seat, const QString& field) const {
    // The role of an empty seat is the role it is reserved for, as its picture shows.
    if (!seat.GetGuest() && field.compare(QLatin1String("EVENTROLE"), Qt::CaseInsensitive) == 0)
        return seat.GetFieldValue(QStringLiteral("SEATROLE"));
    return seat.GetFieldValue(field);
}

// The result -1 stands for no picture: an empty seat with no role to show.
int TSeatTreeviewFrame::SeatImageIndex(const TQV_Seat& seat) const {
    // The seated guest's own picture; an empty seat reserved for a role shows the role's.
    if (const TQV_Guest* guest = seat.GetGuest()) return guest->ImageIndex();
    const TQV_Role* role = ReservedForRole(seat);
    return role ? role->GetImageIndex() : -1;
}

QIcon TSeatTreeviewFrame::SeatIcon(const TQV_Seat& seat) const {
    const int image = SeatImageIndex(seat);
    const int auth = int(seat.ESeatAuth());
    // Packs category and picture into one key, the category in the upper 32 bits. The cast to
    // quint32 matters for image -1: it becomes 0xFFFFFFFF in the lower half, whereas a
    // sign-extended -1 would set the upper bits too and make all categories share one key.
    // Category 2 without a picture gives 0x2FFFFFFFF.
    const qint64 key = (qint64(auth) << 32) | quint32(image);
    auto it = FSeatIcons.constFind(key);
    if (it != FSeatIcons.constEnd()) return *it;
    return *FSeatIcons.insert(key, QIcon(SeatPicture(SmallRoleIcon(image, FIcons), auth)));
}

// Answers the view from the live table or seat, with nothing stored in the node but the pointer.
// That is why seating or unseating a guest shows after a mere repaint.
QVariant TSeatTreeviewFrame::NodeData(const TTreeNode* node, int column, int role) const {
    if (node->Kind == TTreeNodeKind::Table) {
        const auto* table = static_cast<const TQV_Object*>(node->Object);
        switch (role) {
        case Qt::DisplayRole: {
            // A table's row is spanned across the columns, so its text belongs to column 0 and the
            // others stay empty.
            if (column != 0) return QString();
            // Counts through all child nodes, also those a filter hides, so the occupancy does not
            // change with the filter. With 8 children and 3 guests the numbers are 8, 3 and 5.
            int occupied = 0;
            for (const auto& child : node->Children)
                occupied += static_cast<const TQV_Seat*>(child->Object)->GetGuest() ? 1 : 0;
            const int seats = int(node->Children.size());
            return FormatText(LocalizeString(QStringLiteral("UI_LABELS"), QStringLiteral("TABLE_ADDINFOMASK"),
                                             QStringLiteral("Table '%s' (%d Seats, %d occupied, %d unoccupied)")),
                              {table->GetTableIdent(), seats, occupied, seats - occupied});
        }
        case Qt::FontRole: {
            QFont font = GuestListTreeView->font();
            font.setBold(true);
            return font;
        }
        case Qt::BackgroundRole:
            return QColor(0xE7, 0xE7, 0xF5);
        case Qt::SizeHintRole:
            return QSize(-1, 32);
        default:
            return {};
        }
    }
    const auto* seat = static_cast<const TQV_Seat*>(node->Object);
    switch (role) {
    case Qt::DisplayRole: {
        // The view may ask for a column that the list does not hold; it gets an empty text, and
        // the lookup below stays in range.
        if (column >= columnlist.size()) return QString();
        const QString& field = columnlist[column].first;
        // The seat's name column is not a field of the seat: it shows the guest's name in square
        // brackets, or the text for an empty seat. SortText leaves the brackets out.
        if (field.compare(QLatin1String("OBJECTNAME"), Qt::CaseInsensitive) == 0)
            return seat->GetGuest() ? QLatin1Char('[') + seat->GetFieldValue(QStringLiteral("NAME")) + QLatin1Char(']')
                                    : EmptySeatText();
        return TreeCellText(SeatFieldValue(*seat, field), columnlist[column].second->Datatype(), false);
    }
    case Qt::ToolTipRole:
        // The seat's cell of an empty seat reserved for a role names the role, also where the
        // role's column is not shown.
        if (column == 0)
            if (const TQV_Role* reserved = ReservedForRole(*seat))
                return LocalizeString(QStringLiteral("UI_LABELS"), QStringLiteral("EMPTY_ROLE_SEAT"), QStringLiteral("Empty Seat (%s)"))
                    .replace(QLatin1String("%s"), reserved->GetDisplayName());
        return {};
    case Qt::SizeHintRole:
        return QSize(-1, 26);
    case Qt::DecorationRole:
        return column == 0 ? QVariant(SeatIcon(*seat)) : QVariant();
    default:
        return {};
    }
}

int TSeatTreeviewFrame::CompareNodes(const TTreeNode* a, const TTreeNode* b, int column) const {
    const QString empty = EmptySeatText();
    return CompareSortTexts(a->Kind, SortText(a, column, empty), b->Kind, SortText(b, column, empty), column);
}

// Reads each sibling's sort text once before sorting, as a sort compares the same node many times.
// The keys are found through Row, so siblings must be listed in row order, and Row must not change
// while the returned function is in use. If one sibling is out of place, the base class's
// comparison is used instead.
std::function<int(const TTreeNode*, const TTreeNode*)> TSeatTreeviewFrame::SiblingComparison(
    const std::vector<TTreeNode*>& siblings, int column) const {
    struct TKey {
        TTreeNodeKind Kind;
        QString Text;
    };
    // Shared, because a std::function may be copied during the sort; the copies then use one key
    // list, which lives as long as the last of them.
    auto keys = std::make_shared<std::vector<TKey>>();
    keys->reserve(siblings.size());
    const QString empty = EmptySeatText();
    for (size_t i = 0; i < siblings.size(); ++i) {
        // The keys are found by row, each sibling's place among them.
        if (siblings[i]->Row != int(i)) return TSBaseTreeviewFrame::SiblingComparison(siblings, column);
        keys->push_back({siblings[i]->Kind, SortText(siblings[i], column, empty)});
    }
    return [keys, column](const TTreeNode* a, const TTreeNode* b) {
        const TKey& ka = (*keys)[size_t(a->Row)];
        const TKey& kb = (*keys)[size_t(b->Row)];
        return CompareSortTexts(ka.Kind, ka.Text, kb.Kind, kb.Text, column);
    };
}

// Column 0 and columns outside the list fall back to the guest's name or the empty-seat text. With
// 5 columns, column 3 sorts by its field and column 7 by name. Tables use their own sort key, not
// the text shown, since that also carries the occupancy.
QString TSeatTreeviewFrame::SortText(const TTreeNode* node, int column, const QString& emptySeat) const {
    if (node->Kind == TTreeNodeKind::Seat) {
        const auto* seat = static_cast<const TQV_Seat*>(node->Object);
        if (column > 0 && column < columnlist.size()) return SeatFieldValue(*seat, columnlist[column].first);
        return seat->GetGuest() ? seat->GetFieldValue(QStringLiteral("NAME")) : emptySeat;
    }
    if (node->Kind == TTreeNodeKind::Table && column == 0)
        return static_cast<const TQV_Object*>(node->Object)->GetTableSortKey();
    return {};
}

// Zero means no preference between the two nodes. Tables differ in column 0 alone, so sorting by
// another column orders the seats within their tables while the tables compare equal, as do nodes
// of different kinds.
int TSeatTreeviewFrame::CompareSortTexts(TTreeNodeKind ka, const QString& a, TTreeNodeKind kb, const QString& b,
                                         int column) {
    const bool seats = ka == TTreeNodeKind::Seat && kb == TTreeNodeKind::Seat;
    const bool tables = ka == TTreeNodeKind::Table && kb == TTreeNodeKind::Table && column == 0;
    if (!seats && !tables) return 0;
    // The same text collates equal; many seats are empty.
    return a == b ? 0 : SeatTreeCollator().compare(a, b);
}

// Hides seats, not tables: a table whose seats all fail the filter keeps its row. A null filter
// shows every seat again. The filter passed in is not remembered here; UpdateFilter and
// FillSeatTree pass FCurrentFilter.
void TSeatTreeviewFrame::ApplyFilter(TQV_Filter* filter) {
    for (const auto& table : FModel->Root()->Children)
        for (const auto& seat : table->Children)
            SetNodeHidden(seat.get(), filter && !filter->EvaluateSeatFilter(static_cast<TQV_Seat*>(seat->Object)));
    EndFilterPass();
    // A selected table counts its visible seats, so a new filter can change the count although the
    // selection stayed the same.
    SelectionChanged(nullptr);
}

// A selected table contributes the seats under it that are not hidden. One seat selected at table
// A plus table B with 8 seats, 2 of them filtered out, gives 1 + 6 = 7.
int TSeatTreeviewFrame::GetSelCount() const {
    int count = 0;
    for (TTreeNode* node : SelectedNodes()) {
        if (node->Kind == TTreeNodeKind::Seat) ++count;
        else
            for (const auto& child : node->Children) count += child->Hidden ? 0 : 1;
    }
    return count;
}

int TSeatTreeviewFrame::SelTableCount() const {
    // A set, so that three selected seats of one table count as one table, and selecting that
    // table as well adds nothing.
    QSet<const TTreeNode*> tables;
    for (const TTreeNode* node : SelectedNodes()) {
        const TTreeNode* table = node->Kind == TTreeNodeKind::Seat ? node->Parent : node;
        if (table && table->Kind == TTreeNodeKind::Table) tables.insert(table);
    }
    return int(tables.size());
}

// Expands tables by the same rule as GetSelCount; the two must stay in step, or the status bar
// would announce another number of seats than the commands act on.
QList<TQV_Seat*> TSeatTreeviewFrame::SelectedSeats() const {
    QList<TQV_Seat*> seats;
    for (TTreeNode* node : SelectedNodes()) {
        if (node->Kind == TTreeNodeKind::Seat) seats.append(static_cast<TQV_Seat*>(node->Object));
        else
            for (const auto& child : node->Children)
                if (!child->Hidden) seats.append(static_cast<TQV_Seat*>(child->Object));
    }
    return seats;
}

// Looks at the first selected node alone: if that is a table the result is null, even when seats
// are selected after it. SelectedTable works the same way for tables.
TQV_Seat* TSeatTreeviewFrame::SelectedSeat() const {
    const std::vector<TTreeNode*> nodes = SelectedNodes();
    return !nodes.empty() && nodes.front()->Kind == TTreeNodeKind::Seat ? static_cast<TQV_Seat*>(nodes.front()->Object)
                                                                        : nullptr;
}

TQV_Object* TSeatTreeviewFrame::SelectedTable() const {
    const std::vector<TTreeNode*> nodes = SelectedNodes();
    return !nodes.empty() && nodes.front()->Kind == TTreeNodeKind::Table
               ? static_cast<TQV_Object*>(nodes.front()->Object)
               : nullptr;
}

// The type behind the pointer depends on the node's kind, a TQV_Object for a table and a TQV_Seat
// for a seat. Callers that need to know which should use SelectedTable or SelectedSeat.
void* TSeatTreeviewFrame::GetSelectedObject() const {
    const std::vector<TTreeNode*> nodes = SelectedNodes();
    return nodes.empty() ? nullptr : nodes.front()->Object;
}

// The node passed in is not used: all counts are taken afresh from the selection, which is why
// ApplyFilter can pass null.
void TSeatTreeviewFrame::SelectionChanged(TTreeNode*) {
    StatusBar1->showMessage(SelectionCountText(GetSelCount(), FSeatCount, SelTableCount(),
                                               {"TXT_SEATS_SELECTED", "%d of %d seats selected"},
                                               {"TXT_SEATS_TABLE_SELECTED", "%d of %d seats at 1 table selected"},
                                               {"TXT_SEATS_TABLES_SELECTED", "%d of %d seats at %d tables selected"}));
}

void TSeatTreeviewFrame::UnseatSelectedSeats() {
    if (RefuseWhileEventBusy()) return;
    // The seats are collected into a list before the first guest is unseated, so the loop does not
    // walk the tree while guests change. Empty seats are passed over.
    for (TQV_Seat* seat : SelectedSeats())
        if (TQV_Guest* guest = seat->GetGuest()) guest->Unseat();
    // Unseating leaves the set of seats as it is, so the nodes stay and just their contents are
    // reported as changed.
    FModel->AllChanged();
}

// Null for tables and empty seats, which makes the search step over them.
TQV_Guest* TSeatTreeviewFrame::SearchCandidate(const TTreeNode* node) const {
    return node->Kind == TTreeNodeKind::Seat ? static_cast<const TQV_Seat*>(node->Object)->GetGuest() : nullptr;
}

// Walks the nodes in tree order and stops at either end. It starts one step beyond the first
// selected node, so that repeating the search moves on and does not find the same seat again: with
// node 4 of 10 selected, Below starts at 5 and Above at 3. With nothing selected it starts at 0 or
// 9.
bool TSeatTreeviewFrame::SelectSeatByGuestName(const QString& text, TSearchDirection direction) {
    if (text.trimmed().isEmpty()) return false;
    const std::vector<TTreeNode*> nodes = FModel->AllNodes();
    const std::vector<TTreeNode*> selected = SelectedNodes();
    const int count = int(nodes.size());
    const int step = direction == TSearchDirection::Below ? 1 : -1;
    int i;
    if (selected.empty()) {
        i = step > 0 ? 0 : count - 1;
    } else {
        i = int(std::find(nodes.begin(), nodes.end(), selected.front()) - nodes.begin()) + step;
    }
    const QString upper = text.toUpper();
    for (; i >= 0 && i < count; i += step) {
        TTreeNode* node = nodes[size_t(i)];
        // Seats hidden by the filter are skipped, since selecting one would show the user nothing.
        if (node->Hidden) continue;
        TQV_Guest* guest = SearchCandidate(node);
        // The text may occur anywhere in either of the guest's two names; comparing in upper case
        // makes the match ignore case.
        if (guest && (guest->GuestName().toUpper().contains(upper) || guest->GuestName2().toUpper().contains(upper))) {
            SelectFoundNode(node);
            return true;
        }
    }
    return false;
}

void TSeatTreeviewFrame::ShowFindDialog() {
    // Created on first use and then kept, with this frame as parent and owner. The connection is
    // made along with it; made at every opening, it would add up, and one "find next" would move
    // on several seats.
    if (!FFindDialog) {
        FFindDialog = new TQVFindDialog(this);
        connect(FFindDialog, &TQVFindDialog::FindNext, this, [this](const QString& text, bool, bool, bool down) {
            SelectSeatByGuestName(text, down ? TSearchDirection::Below : TSearchDirection::Above);
        });
    }
    FFindDialog->show();
    FFindDialog->raise();
}

void TSeatTreeviewFrame::ListMessage(quint32 message) {
    switch (message) {
    case WM_SEATLISTCHANGE:
        // While FInSeatListModify is set the nodes are kept and merely repainted. Code that sets
        // the flag must clear it again, or later seat-list changes will not rebuild the tree.
        if (!FInSeatListModify) CreateColumns();
        GuestListTreeView->viewport()->update();
        break;
    case WM_GUESTLISTCHANGE:
        // No refill is needed for a change of guests, because names and occupancy are read from
        // the seats as the rows are painted.
        GuestListTreeView->viewport()->update();
        break;
    case kSeatListCleared:
        ClearTree();
        break;
    default:
        break;
    }
}

void TSeatTreeviewFrame::StartDrag() {
    std::unique_ptr<TGuestDragObject> drag = TGuestDragObject::CreateEmpty();
    for (TQV_Seat* seat : SelectedSeats()) drag->AddSeatTreeNode(seat);
    // With nothing to drag no drag is started; the object is released on return. Otherwise its
    // ownership moves to StartPlanDrag.
    if (drag->Count() == 0) return;
    StartPlanDrag(GuestListTreeView, std::move(drag), kGuestDragActions);
}

// Accepts just drags that carry this program's guest object, and those over a node. One guest over
// a seat with a role may be turned down by the seat itself; other combinations are accepted here,
// and DropOnNode sorts out what can be done with them.
bool TSeatTreeviewFrame::DragOverNode(const QMimeData* data, TTreeNode* node, Qt::DropAction& action) {
    const auto* guests = dynamic_cast<const TGuestDragObject*>(data);
    if (!guests || !node) return false;
    action = Qt::MoveAction;
    if (node->Kind == TTreeNodeKind::Seat && guests->Count() == 1) {
        const auto* seat = static_cast<const TQV_Seat*>(node->Object);
        const QList<TQV_Guest*> live = guests->GuestsStillThere(CurrentEvent());
        if (live.size() == 1 && seat->ESeatRole() > 0 && live.first()->UserAuthorized())
            return seat->CanSeatGuestInteractive(live.first());
    }
    return true;
}

// Seats the dropped guests in two stages: first the list is cut down to guests that still exist,
// locally and then by the server check, and then the number left picks the way of seating. If 3
// guests were dragged and 2 are gone, the last one is seated as a single guest.
void TSeatTreeviewFrame::DropOnNode(const QMimeData* data, TTreeNode* node, int) {
    const auto* guests = dynamic_cast<const TGuestDragObject*>(data);
    if (!guests || !node) return;
    QList<TQV_Guest*> live = guests->GuestsStillThere(CurrentEvent());
    if (live.isEmpty()) return;
    // Nobody another user deleted while the drag ran is seated, and nobody in a room gone.
    const TQV_Object* place = node->Kind == TTreeNodeKind::Seat ? static_cast<const TQV_Seat*>(node->Object)
                                                                  : static_cast<const TQV_Object*>(node->Object);
    const TDropServerCheck server(TDropServerCheck::RoomsOf({place}), QList<IQV_RESTObject*>(live.cbegin(), live.cend()));
    if (server.Refused()) return;
    live.removeIf([&server](const TQV_Guest* g) { return server.Gone(g); });
    if (live.size() == 1) {
        if (node->Kind == TTreeNodeKind::Table) {
            // The pointer is cast to TQV_Object first because that is the type stored in the node.
            // From there dynamic_cast tells a table from a table group, each of which has its own
            // SetGuest.
            auto* object = static_cast<TQV_Object*>(node->Object);
            if (auto* table = dynamic_cast<TQV_Table*>(object)) table->SetGuest(live.first());
            else if (auto* group = dynamic_cast<TQV_ObjectGroup*>(object)) group->SetGuest(live.first());
        } else {
            static_cast<TQV_Seat*>(node->Object)->SetGuest(live.first());
            // Moves the selection to the seat that was dropped on, so that following commands act
            // on the guest's new place.
            ClearSelection();
            SetSelected(node, true);
        }
    } else {
        // Several guests: the automatic seating places them at the table (its outermost table
        // or table group); on a seat of a table the first guest takes that seat first. A seat
        // without table takes no group.
        TQV_Object* target = nullptr;
        if (node->Kind == TTreeNodeKind::Table) {
            target = GetOwningTable(static_cast<TQV_Object*>(node->Object));
        } else if (node->Kind == TTreeNodeKind::Seat) {
            auto* seat = static_cast<TQV_Seat*>(node->Object);
            if (seat->ETable()) {
                seat->SetGuest(live.first());
                target = GetOwningTable(seat->ETable());
            }
        }
        // Stays null for a seat without a table, and then nobody in the group is seated.
        if (target) {
            // The whole group is passed on, including a guest who was put on the seat just above.
            QList<TQV_Guest*> toseat = live;
            AutoSeatGuests(target, toseat, false, false);
        }
    }
    // Runs after all seating is done, so that the scores reflect the final places; the rows are
    // then reported as changed to show the new guests and occupancy.
    PlanShell().UpdateGuestScores();
    FModel->AllChanged();
}

} // namespace qv
