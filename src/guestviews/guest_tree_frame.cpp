/*
 * Fills a tree with the current event's guests, under their groups or as a flat list, and answers
 * its questions about rows: texts, icons, order, selection, filter and drops. Nodes carry a kind
 * and a GUID, and records are looked up again through LiveGroup and LiveGuest when needed, so a
 * record deleted meanwhile yields nothing. A rebuild saves the view state by GUID, makes the nodes
 * anew, sorts them, restores the state and applies the filter last. Change messages arrive in
 * ListMessage and lead to a rebuild unless one of the two modify flags says that this frame is
 * making the change itself.
 */
#include "guestviews/guest_tree_frame.h"

#include "guestviews/tree_pictures.h"

#include "controls/action_command.h"
#include "controls/action_localization.h"
#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "eventdata/field_items.h"
#include "eventdata/filters.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/guest_group_list.h"
#include "eventdata/guest_list.h"
#include "eventdata/role.h"
#include "eventdata/role_image.h"
#include "eventdata/user_data.h"
#include "exchange/ui/db_explorer.h"
#include "foundation/date_time.h"
#include "foundation/gp_image_list.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "foundation/paths.h"
#include "plan/guest.h"
#include "plan/guest_drag_object.h"
#include "plan/guest_group.h"
#include "plan/role_drag_objects.h"
#include "plan/role_images.h"
#include "plan/tree_view_state.h"
#include "shell/window_shell.h"
#include "views/drop_server_check.h"

#include <QAction>
#include <QCollator>
#include <QDateTime>
#include <QDrag>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QCollatorSortKey>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <QStatusBar>
#include <QTimer>
#include <QSet>
#include <QToolBar>
#include <QTreeView>

#include <algorithm>
#include <memory>
#include <optional>

namespace qv {

namespace {

// The program's language, whatever the system's locale.
const QCollator& TreeCollator() {
    return ThreadNameCollator();
}

// Group ids compared with their digit runs as numbers (group2 before group10), the rest as
// the tree compares text.
int CompareGroupIds(const QString& a, const QString& b) {
    // Walks both ids run by run. For group2 and group10 the text runs are equal, then the digit
    // runs 2 and 10 differ in length, so group2 comes first.
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype ei = i, ej = j;
            while (ei < a.size() && a[ei].isDigit()) ++ei;
            while (ej < b.size() && b[ej].isDigit()) ++ej;
            // The digit runs without their leading zeros (one digit stays).
            while (i + 1 < ei && a[i] == u'0') ++i;
            while (j + 1 < ej && b[j] == u'0') ++j;
            const QStringView ta = QStringView(a).mid(i, ei - i), tb = QStringView(b).mid(j, ej - j);
            // Without leading zeros the longer run is the larger number, and runs of equal length
            // order like text. No run is converted to an integer, so its length cannot cause an
            // overflow.
            if (ta.size() != tb.size()) return ta.size() < tb.size() ? -1 : 1;
            if (const int c = ta.compare(tb)) return c < 0 ? -1 : 1;
            i = ei;
            j = ej;
            continue;
        }
        qsizetype ei = i, ej = j;
        while (ei < a.size() && !a[ei].isDigit()) ++ei;
        while (ej < b.size() && !b[ej].isDigit()) ++ej;
        // When one id stands at a digit and the other at text, the first run is empty and the
        // second is not. At least one index moves on in each round, so the loop ends.
        if (const int c = TreeCollator().compare(a.mid(i, ei - i), b.mid(j, ej - j))) return c;
        i = ei;
        j = ej;
    }
    // One id is used up here, and the one with characters left comes later: group before group1.
    // Ids differing only in leading zeros, such as a07 and a7, compare as equal.
    return (a.size() - i > 0) - (b.size() - j > 0);
}

// Compares instead of subtracting, as a difference of two 64-bit numbers need not fit the int
// returned.
int CompareNumbers(qint64 a, qint64 b) { return a < b ? -1 : a > b ? 1 : 0; }

} // namespace

QString TreeCellText(const QString& value, TQVDatatype type, bool convertDates) {
    switch (type) {
    case qvStringTranslate:
        // The value serves as key and as fallback, so a value without a translation shows
        // unchanged.
        return value.isEmpty() ? value : LocalizeString(QStringLiteral("DATA_TEXT"), value, value);
    case qvBoolean: {
        const QString v = value.trimmed();
        // The texts 1 and true, in upper or lower case and with blanks around them, give a tick;
        // anything else, an empty value included, gives an empty cell.
        const bool on = v == QLatin1String("1") || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        return on ? QStringLiteral("\u2714") : QString();
    }
    case qvDate: {
        // Written as the program writes dates; a text that is no date stays as it is.
        if (value.isEmpty() || !convertDates) return value;
        // Only the first ten characters count, so 2024-05-01T18:00 is shown as the date 2024-05-01
        // in the program's short form.
        const QDate date = QDate::fromString(value.trimmed().left(10), Qt::ISODate);
        return date.isValid() ? DateToShortText(date) : value;
    }
    case qvDateTime: {
        if (value.isEmpty() || !convertDates) return value;
        const QDateTime dt = QDateTime::fromString(value, Qt::ISODate);
        return dt.isValid() ? ShortDateAndTimeText(dt) : value;
    }
    default:
        return value;
    }
}

// With create false the caller has to run FormCreate later. That matters to a derived class: a
// call from this constructor reaches the methods of this class, even where the derived class
// overrides them.
TGuestTreeviewFrame::TGuestTreeviewFrame(QWidget* parent, bool create) : TBaseTreeviewFrame(parent) {
    CreateCommandActions();
    if (create) FormCreate();
}

TGuestTreeviewFrame::~TGuestTreeviewFrame() = default;

void TGuestTreeviewFrame::InitIds() {
    FCaptionID = QStringLiteral("GUESTTREE");
    FIniSectionPrefix = QStringLiteral("GuestTree");
    FColumnActionPrefix = QStringLiteral("GT1COLUMN");
    FFirstColumnField = QStringLiteral("NAME");
    FColumnChoiceKey = QStringLiteral("GUESTLISTCOLUMNS_CHOICE");
}

void TGuestTreeviewFrame::FormCreate() {
    // The ids are set first, so they are in place when the base class's FormCreate runs.
    InitIds();
    GuestListTreeView->setIconSize(kGuestRowIconSize);
    GuestListTreeView->header()->setMinimumSectionSize(20);
    GuestListTreeView->setAllColumnsShowFocus(true);
    GuestListTreeView->installEventFilter(this);
    TBaseTreeviewFrame::FormCreate();
    // Set last: SelectionChanged can run while the tree is being filled, and it leaves the actions
    // alone until this is true.
    FCreated = true;
}

// ---- Columns ---------------------------------------------------------------------------------

void TGuestTreeviewFrame::CreateColumns() {
    // The state first: new header columns reset the view.
    TTreeViewState state;
    SaveTreeState(state);
    BuildHeaderColumns();
    TQV_Event* event = CurrentEvent();
    // Hands over the state saved above. The overload without a state would save it now, when the
    // new header columns have already reset the view.
    FillGroupTree(state, event ? event->GroupList() : nullptr, event ? event->GuestList() : nullptr);
}

// ---- Building --------------------------------------------------------------------------------

void TGuestTreeviewFrame::Rebuild() { CreateColumns(); }

TTreeNode* TGuestTreeviewFrame::AddGuestNode(TTreeNode* parent, TQV_Guest* guest) {
    return FModel->AddNode(parent, TTreeNodeKind::Guest, guest->EGUID(), guest);
}

void TGuestTreeviewFrame::FillGroupTree(TGuestGroupList* groups, TGuestList* guests) {
    // The state of the old tree, by GUID only: its records may have been freed.
    TTreeViewState state;
    // For calls that leave the columns as they are; CreateColumns saves the state earlier and
    // calls the other overload directly.
    SaveTreeState(state);
    FillGroupTree(state, groups, guests);
}

// Does the rebuild for both views. The order counts: nodes, then sorting, then expansion,
// selection, focus and scroll position, which depend on the final rows, and the filter at the end.
void TGuestTreeviewFrame::FillGroupTree(const TTreeViewState& state, TGuestGroupList* groups, TGuestList* guests) {
    FModel->BeginReset();
    FModel->ClearNodes();
    if (guests) {
        // Brings the guests' list indexes up to date; the comparisons order by them when no column
        // is sorted.
        guests->ReIndex();
        guests->ClearFreed();
    }
    if (groups) groups->ReIndex();
    // Without a list of groups the guests go to the top level too, and FillGuestList makes use of
    // that.
    if (FTreeViewMode || !groups) {
        for (qint32 i = 0; guests && i < guests->Count(); ++i) AddGuestNode(nullptr, guests->GetGuest(i));
    } else {
        for (TQV_GuestGroup* group : groups->GroupsInOrder()) {
            TTreeNode* groupnode = FModel->AddNode(nullptr, TTreeNodeKind::Group, group->EGUID(), group);
            for (qint32 m = 0; m < group->GuestCount(); ++m) AddGuestNode(groupnode, group->GetGuest(m));
        }
        // Second pass for the guests without a group, who follow the groups at the top level.
        // AddGroupNode keeps to the same order when it inserts a single group.
        for (qint32 i = 0; guests && i < guests->Count(); ++i) {
            TQV_Guest* guest = guests->GetGuest(i);
            if (!guest->Group()) AddGuestNode(nullptr, guest);
        }
    }
    FModel->EndReset();

    // A negative sort column means the order of the lists, which the nodes have already been added
    // in.
    if (FAutoSort && FSortColumn >= 0) SortTree();
    for (const auto& root : FModel->Root()->Children)
        if (root->Kind == TTreeNodeKind::Group) SetNodeSpanned(root.get());
    // Expansion and selection as before the rebuild.
    QItemSelection selection;
    TTreeNode* newtop = nullptr;
    TTreeNode* focused = nullptr;
    for (const auto& root : FModel->Root()->Children) {
        if (root->Kind == TTreeNodeKind::Group && state.IsExpanded(root->Guid, false)) SetExpanded(root.get(), true);
    }
    // The selected rows are gathered first and selected in one call, so the view handles one
    // change instead of one for each row. A group holding a selected guest is opened even if it
    // was closed before.
    for (TTreeNode* node : FModel->AllNodes()) {
        if (state.IsSelected(node->Guid)) {
            selection.select(FModel->IndexOf(node), FModel->IndexOf(node));
            if (node->Parent != FModel->Root()) SetExpanded(node->Parent, true);
        }
        if (state.IsTopNode(node->Guid)) newtop = node;
        if (state.IsFocused(node->Guid)) focused = node;
    }
    if (!selection.isEmpty())
        GuestListTreeView->selectionModel()->select(selection, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The current row as well: without it the arrow keys would start again at the first row,
    // and the list would jump to its top.
    if (focused && (focused->Parent == FModel->Root() || IsExpanded(focused->Parent))) SetFocusedNode(focused);
    // Comes after expanding and focusing, since both can move the rows or scroll the view.
    if (newtop) GuestListTreeView->scrollTo(FModel->IndexOf(newtop), QAbstractItemView::PositionAtTop);
    ApplyFilter(FCurrentFilter);
    UpdateFindResults();
}

// Shows the guests flat whatever view is chosen. The flag is switched only for the time of the
// fill, so the next Rebuild follows the user's choice again.
void TGuestTreeviewFrame::FillGuestList(TGuestList* guests) {
    const bool flat = FTreeViewMode;
    FTreeViewMode = true;
    FillGroupTree(nullptr, guests);
    FTreeViewMode = flat;
}

void TGuestTreeviewFrame::SetViewMode(bool flat) {
    FTreeViewMode = flat;
    Rebuild();
}

TTreeNode* TGuestTreeviewFrame::GuestNode(const TQV_Guest* guest) const {
    // Searches by GUID, not by the pointer stored in the node; null gives null.
    return guest ? FModel->FindNode(TTreeNodeKind::Guest, guest->EGUID()) : nullptr;
}

TTreeNode* TGuestTreeviewFrame::AddGroupNode(TQV_GuestGroup* group) {
    IQVWindowShell* main = WindowShell();
    // Null without a group, while the shell is loading and in the flat list, which has no group
    // rows.
    if (!group || (main && main->IsLoading()) || FTreeViewMode) return nullptr;
    // A group that already has a row gets no second one, so the method can be called to find a
    // group's row as well as to make it.
    if (TTreeNode* node = FModel->FindNode(TTreeNodeKind::Group, group->EGUID())) return node;
    // The new row goes behind the last group: with groups in rows 0 to 4 it becomes row 5, with
    // none row 0. It thus lies above the guests without a group.
    int row = 0;
    for (const auto& root : FModel->Root()->Children)
        if (root->Kind == TTreeNodeKind::Group) row = root->Row + 1;
    TTreeNode* node = FModel->InsertNode(nullptr, row, TTreeNodeKind::Group, group->EGUID(), group);
    SetNodeSpanned(node);
    return node;
}

void TGuestTreeviewFrame::ShowNewGroup(TQV_GuestGroup* group) {
    // The rebuild that the new group caused kept the list's place; a group is added above the
    // guests without a group, so in a long list it would lie out of sight.
    TTreeNode* node = AddGroupNode(group);
    // A row hidden by the filter is not scrolled to.
    if (node && !node->Hidden) GuestListTreeView->scrollTo(FModel->IndexOf(node));
}

// Brings one guest's row in line with his record without a rebuild: it moves the row to his
// present group, or to the top level if he has none, redraws it and, with automatic sorting, sorts
// the tree. Returns null when he has no row.
TTreeNode* TGuestTreeviewFrame::UpdateGuestNode(TQV_Guest* guest) {
    TTreeNode* node = GuestNode(guest);
    if (node && !FTreeViewMode) {
        TQV_GuestGroup* group = guest->Group();
        TTreeNode* parent = node->Parent == FModel->Root() ? nullptr : node->Parent;
        // The groups are compared by GUID, so a guest whose group has not changed keeps his place
        // among its members.
        if (group && (!parent || parent->Guid != group->EGUID())) {
            TTreeNode* groupnode = AddGroupNode(group);
            FModel->MoveNode(node, groupnode, -1);
            SetExpanded(groupnode, true);
        } else if (!group && parent) {
            FModel->MoveNode(node, nullptr, -1);
        }
    }
    if (node) FModel->NodeChanged(node);
    if (node && FAutoSort && FSortColumn >= 0) {
        SortTree();
        // Sorting may have carried the current row out of sight, so the view follows it.
        GuestListTreeView->scrollTo(GuestListTreeView->currentIndex());
    }
    return node;
}

// ---- Node data -------------------------------------------------------------------------------

TQV_GuestGroup* TGuestTreeviewFrame::LiveGroup(const TTreeNode* node) const {
    // Looks the group up in the current event at each call. A group deleted since the last rebuild
    // gives null, where the pointer kept in the node could point to freed memory.
    if (!node || node->Kind != TTreeNodeKind::Group) return nullptr;
    TQV_Event* event = CurrentEvent();
    return event && event->GroupList() ? event->GroupList()->GetGroupByGuid(node->Guid) : nullptr;
}

QIcon TGuestTreeviewFrame::RoleIcon(int index) const { return SmallRoleIcon(index, FIcons); }

// Paints a picture once for each combination and keeps it. The key has the group flag in bit 63,
// the state in bits 40 to 55, the category in bits 32 to 39 and the image in the low 32: a guest
// with state 2, category 1 and image 5 has the key 0x0000020100000005. The unsigned casts keep a
// negative image index out of the upper bits; a state wider than 16 bits would be cut.
QIcon TGuestTreeviewFrame::RowIcon(bool group, int state, int image, int auth) const {
    // Guests and groups apart (a group's state index is a set of bits, a guest's a number), each
    // by state, own picture and authorisation category.
    const quint64 key = (quint64(group) << 63) | (quint64(quint16(state)) << 40) | (quint64(quint8(auth)) << 32) |
                        quint32(image);
    auto it = FStateIcons.constFind(key);
    if (it != FStateIcons.constEnd()) return *it;
    const QPixmap pixmap = group ? GroupRowPicture(state, RoleIcon(image), auth)
                                 : GuestRowPicture(state, RoleIcon(image), auth);
    return *FStateIcons.insert(key, QIcon(pixmap));
}

QIcon TGuestTreeviewFrame::GuestIcon(const TQV_Guest& guest) const {
    return RowIcon(false, guest.GetStateIndex(), guest.ImageIndex(), int(guest.EGuestAuth()));
}

QIcon TGuestTreeviewFrame::GroupIcon(TQV_GuestGroup& group) const {
    return RowIcon(true, group.GetStateIndex(), group.ImageIndex(), int(group.EGuestAuth()));
}

QVariant TGuestTreeviewFrame::NodeData(const TTreeNode* node, int column, int role) const {
    if (node->Kind == TTreeNodeKind::Group) {
        TQV_GuestGroup* group = LiveGroup(node);
        // A group deleted since the last rebuild shows an empty row until the next one.
        if (!group) return {};
        if (role == Qt::FontRole) {
            QFont font = GuestListTreeView->font();
            font.setBold(true);
            return font;
        }
        return GroupRowData(*group, column, role, GroupIcon(*group));
    }
    TQV_Guest* guest = LiveGuest(node);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: {
        // A guest deleted since the last rebuild shows nothing.
        if (!guest || column >= columnlist.size()) return QString();
        const TFieldItem* item = columnlist[column].second;
        return TreeCellText(guest->GetFieldValue(columnlist[column].first), item->Datatype(), true);
    }
    case Qt::SizeHintRole:
        return QSize(-1, 21);
    case Qt::BackgroundRole:
        // Tints a guest with his group's colour in the grouped view only. The mask sets the alpha
        // byte, because fromRgba reads it: 0x00336699 would be fully transparent, 0xFF336699 is
        // opaque.
        if (guest && guest->Group() && !FTreeViewMode)
            return QColor::fromRgba(guest->Group()->GroupEntryColor() | 0xFF000000u);
        return {};
    case Qt::DecorationRole:
        if (!guest) return {};
        // The first column carries the picture of state, role and category. The role column shows
        // the role's picture alone, unless it is itself the first column, where this line wins.
        if (column == 0) return GuestIcon(*guest);
        if (column < columnlist.size() &&
            columnlist[column].first.compare(QLatin1String("EVENTROLE"), Qt::CaseInsensitive) == 0)
            return RoleIcon(guest->GetRoleImageIndex());
        return {};
    default:
        return {};
    }
}

// Must run before pointers to keys are handed out, as SiblingComparison does it: clearing the keys
// afterwards would leave its comparison pointing at freed ones. The size is therefore checked only
// here, and one sort may go beyond the limit.
void TGuestTreeviewFrame::CheckSortKeys() const {
    // Keys collated for another language order differently: all go.
    const QLocale language = TreeCollator().locale();
    if (language != FSortKeysLocale) {
        FSortKeys.clear();
        FValueSortKeys.clear();
        FSortKeysLocale = language;
    }
    // Worked-out values are few (role names, tables); should a column hold many, they go
    // when there are too many.
    if (FValueSortKeys.size() > kValueSortKeys) FValueSortKeys.clear();
}

// Returns the kept keys of one column, making an empty set if there is none. When the limit of
// columns is reached, the one unused for the longest time gives way, so the reference should not
// be held across a call for another field.
TGuestTreeviewFrame::TFieldSortKeys& TGuestTreeviewFrame::FieldSortKeys(const QString& field) const {
    // Keys of guests long gone are dropped now and then, all of a column's at once.
    const TQV_Event* event = CurrentEvent();
    // Sets the limit below: with 500 guests a column's keys are cleared once there are more than
    // 2024. The fixed share keeps small lists from being cleared again and again.
    const size_t guests = event && event->GuestList() ? size_t(event->GuestList()->Count()) : 0;
    auto found = std::find_if(FSortKeys.begin(), FSortKeys.end(),
                              [&field](const auto& keys) { return keys->Field == field; });
    if (found == FSortKeys.end()) {
        if (FSortKeys.size() >= kSortKeyFields) {
            FSortKeys.erase(std::min_element(FSortKeys.begin(), FSortKeys.end(),
                                             [](const auto& a, const auto& b) { return a->LastUse < b->LastUse; }));
        }
        FSortKeys.push_back(std::make_unique<TFieldSortKeys>());
        FSortKeys.back()->Field = field;
        found = FSortKeys.end() - 1;
    } else if ((*found)->Keys.size() > 2 * guests + 1024) {
        (*found)->Keys.clear();
    }
    (*found)->LastUse = ++FSortKeyUses;
    return **found;
}

// Collates each distinct text once. The caller stores the address of the key while further texts
// are added, so the container must leave its entries in place.
const QCollatorSortKey& TGuestTreeviewFrame::ValueSortKey(const QString& text) const {
    auto it = FValueSortKeys.find(text);
    if (it == FValueSortKeys.end()) it = FValueSortKeys.emplace(text, TreeCollator().sortKey(text)).first;
    return it->second;
}

const QCollatorSortKey& TGuestTreeviewFrame::RecordSortKey(const TQV_Guest& guest, const QString& field,
                                                           TFieldSortKeys& record) const {
    // Creates an empty entry at the first visit. The missing key then forces the collation below,
    // whatever the stamp says.
    TSortKeyEntry& entry = record.Keys[&guest];
    // The stamp tells whether the record has changed since the key was made. An unchanged guest
    // costs one lookup at the next sort and no new collation.
    const quint64 stamp = guest.RecordStamp();
    if (!entry.Key || entry.Stamp != stamp) {
        entry.Key = TreeCollator().sortKey(guest.GetFieldValue(field));
        entry.Stamp = stamp;
    }
    return *entry.Key;
}

// Gives the raw record value from which a column's text is worked out, a role id for instance,
// read again only when the guest's stamp has moved on.
const QString& TGuestTreeviewFrame::SourceValue(const TQV_Guest& guest, const QString& source,
                                                TFieldSortKeys& worked) const {
    TSortKeyEntry& entry = worked.Keys[&guest];
    const quint64 stamp = guest.RecordStamp();
    // A stamp of 0 is taken as no statement about the record, so the value is read each time.
    if (entry.Stamp != stamp || stamp == 0) {
        entry.Source = guest.GetEDataset()->GetField(source);
        entry.Stamp = stamp;
    }
    return entry.Source;
}

// Prepares one key for each sibling, then returns a comparison that only looks at these keys.
// Sorting n rows takes far more than n comparisons, so records are looked up and texts collated
// once per row beforehand. The result has to match CompareNodes, and a change to the order belongs
// in both.
std::function<int(const TTreeNode*, const TTreeNode*)> TGuestTreeviewFrame::SiblingComparison(
    const std::vector<TTreeNode*>& siblings, int column) const {
    // The keys of the siblings by row: whether the record still exists, its list index, and
    // for guests the collation key of the column's value. Compared as CompareNodes compares.
    struct TKey {
        TTreeNodeKind Kind = TTreeNodeKind::Guest;
        // Stays false for a record that has gone. Its Text is then null, so the comparison must
        // test this before it touches Text.
        bool Live = false;
        qint64 Index = 0;
        // One of the kept keys, which stay while the comparison is used.
        const QCollatorSortKey* Text = nullptr;
        QString GroupId;
    };
    // Shared, because the returned function uses the keys after this method has ended and may
    // itself be copied.
    auto keys = std::make_shared<std::vector<TKey>>(siblings.size());
    const bool sortsGuests = column >= 0 && column < columnlist.size();
    const QString field = sortsGuests ? columnlist[column].first : QString();
    CheckSortKeys();
    // How the guests' keys are found: a record field's kept for each guest; a value worked out
    // from a record field (a role's name from its id) by that field's value, kept for each
    // guest, and worked out once per distinct value of it among the siblings; any other value
    // looked up for each guest. Both kinds of worked-out values are collated once.
    const bool recordField = sortsGuests && TQV_Guest::IsRecordField(field);
    // Names the record field a column's text is derived from; empty when there is none, and the
    // text is then fetched for each guest.
    const QString source = sortsGuests && !recordField ? TQV_Guest::WorkedFromRecordField(field) : QString();
    TFieldSortKeys* kept = recordField || !source.isEmpty() ? &FieldSortKeys(field) : nullptr;
    // Lives for this one sort. With 300 guests in 4 different roles the role text is worked out 4
    // times.
    QHash<QString, const QCollatorSortKey*> bySource;
    // Captures by reference, which holds because it is called only within this method; the
    // function returned at the end does not use it.
    auto guestKey = [&](const TQV_Guest& guest) -> const QCollatorSortKey* {
        if (recordField) return &RecordSortKey(guest, field, *kept);
        if (source.isEmpty()) return &ValueSortKey(guest.GetFieldValue(field));
        const QString& value = SourceValue(guest, source, *kept);
        auto it = bySource.constFind(value);
        if (it == bySource.constEnd())
            it = bySource.insert(value, &ValueSortKey(TQV_Guest::WorkedFieldValue(field, value)));
        return *it;
    };
    for (size_t i = 0; i < siblings.size(); ++i) {
        const TTreeNode* node = siblings[i];
        // The keys are found by a node's row, so position and Row have to agree. Where they do
        // not, the base class's comparison is taken instead of reading another row's key.
        if (node->Row != int(i)) return TBaseTreeviewFrame::SiblingComparison(siblings, column);
        TKey& key = (*keys)[i];
        key.Kind = node->Kind;
        if (node->Kind == TTreeNodeKind::Guest) {
            TQV_Guest* guest = LiveGuest(node);
            key.Live = guest != nullptr;
            if (!guest) continue;
            key.Index = guest->Index();
            if (sortsGuests) key.Text = guestKey(*guest);
        } else if (node->Kind == TTreeNodeKind::Group) {
            TQV_GuestGroup* group = LiveGroup(node);
            key.Live = group != nullptr;
            if (!group) continue;
            key.Index = group->Index();
            // Group ids matter for the first column only; groups compare as equal in the others.
            if (column == 0) key.GroupId = group->EGroupID();
        }
    }
    return [keys, column, sortsGuests](const TTreeNode* a, const TTreeNode* b) {
        // Row must still hold the number from before the sort while this comparison is in use, as
        // it is the index into the keys.
        const TKey& ka = (*keys)[size_t(a->Row)];
        const TKey& kb = (*keys)[size_t(b->Row)];
        // Rows of different kinds and rows whose record has gone count as equal, as in
        // CompareNodes.
        if (ka.Kind != kb.Kind || !ka.Live || !kb.Live) return 0;
        if (ka.Kind == TTreeNodeKind::Guest) {
            if (column < 0) return CompareNumbers(ka.Index, kb.Index);
            return sortsGuests ? ka.Text->compare(*kb.Text) : 0;
        }
        if (ka.Kind == TTreeNodeKind::Group) {
            if (column < 0) return CompareNumbers(ka.Index, kb.Index);
            if (column == 0) return CompareGroupIds(ka.GroupId, kb.GroupId);
        }
        return 0;
    };
}

// Compares a single pair straight from the records, collating both texts each time. It states the
// same order as SiblingComparison, which sorts a whole set of siblings with prepared keys.
int TGuestTreeviewFrame::CompareNodes(const TTreeNode* a, const TTreeNode* b, int column) const {
    if (a->Kind == TTreeNodeKind::Guest && b->Kind == TTreeNodeKind::Guest) {
        TQV_Guest* ga = LiveGuest(a);
        TQV_Guest* gb = LiveGuest(b);
        if (!ga || !gb) return 0;
        // Without a sort column the list order: indexes compared as numbers.
        if (column < 0) return CompareNumbers(ga->Index(), gb->Index());
        if (column >= columnlist.size()) return 0;
        const QString& field = columnlist[column].first;
        // The field values go through the program's collator, so the order follows its language
        // and not the character codes.
        return TreeCollator().compare(ga->GetFieldValue(field), gb->GetFieldValue(field));
    }
    if (a->Kind == TTreeNodeKind::Group && b->Kind == TTreeNodeKind::Group) {
        TQV_GuestGroup* ga = LiveGroup(a);
        TQV_GuestGroup* gb = LiveGroup(b);
        if (!ga || !gb) return 0;
        if (column < 0) return CompareNumbers(ga->Index(), gb->Index());
        // Generated ids carry numbers: group2 before group10.
        if (column == 0) return CompareGroupIds(ga->EGroupID(), gb->EGroupID());
    }
    // Reached by a guest against a group, and by two groups in a column other than the first.
    return 0;
}

// ---- Filter and selection --------------------------------------------------------------------

void TGuestTreeviewFrame::ApplyFilter(TQV_Filter* filter) {
    // A null filter shows everything. The filter is applied to the guests; a group only follows
    // from its members, so a group of five with one match stays and shows that one guest.
    for (const auto& root : FModel->Root()->Children) {
        TTreeNode* node = root.get();
        if (node->Kind == TTreeNodeKind::Group) {
            bool any = false;
            for (const auto& child : node->Children) {
                TQV_Guest* guest = LiveGuest(child.get());
                // A row whose guest no longer exists is hidden under a filter, since there is no
                // record to judge.
                const bool show = !filter || (guest && filter->EvaluateFilter(guest->GetEDataset(), guest));
                SetNodeHidden(child.get(), !show);
                any = any || show;
            }
            // A group without members stays in sight under any filter: it is where guests
            // are dropped to fill it.
            SetNodeHidden(node, filter && !any && !node->Children.empty());
        } else {
            TQV_Guest* guest = LiveGuest(node);
            SetNodeHidden(node, filter && !(guest && filter->EvaluateFilter(guest->GetEDataset(), guest)));
        }
    }
    EndFilterPass();
    // Runs after the rows have been hidden or shown, because the counts and commands leave out
    // hidden members of selected groups.
    SelectionChanged(nullptr);
    UpdateFindResults();
}

QList<TQV_Guest*> TGuestTreeviewFrame::SelectedGuests() const {
    // Guests selected themselves come first, then the members of selected groups. Members hidden
    // by the filter are left out, so a command on a group touches only the guests in sight.
    QList<TQV_Guest*> guests;
    const std::vector<TTreeNode*> nodes = SelectedNodes();
    for (TTreeNode* node : nodes)
        if (TQV_Guest* guest = LiveGuest(node)) guests.append(guest);
    for (TTreeNode* node : nodes) {
        if (node->Kind != TTreeNodeKind::Group) continue;
        for (const auto& child : node->Children)
            if (!child->Hidden)
                if (TQV_Guest* guest = LiveGuest(child.get())) guests.append(guest);
    }
    return guests;
}

// Counts rows without looking up a record, with a group standing for its visible members. An empty
// group counts 0, which keeps commands such as seating disabled.
int TGuestTreeviewFrame::GetSelCount() const {
    int count = 0;
    for (TTreeNode* node : SelectedNodes()) {
        if (node->Kind == TTreeNodeKind::Guest) {
            ++count;
        } else {
            for (const auto& child : node->Children) count += child->Hidden ? 0 : 1;
        }
    }
    return count;
}

int TGuestTreeviewFrame::GetSelSeatCount() const {
    int count = 0;
    for (TQV_Guest* guest : SelectedGuests()) count += guest->GetSeat() ? 1 : 0;
    return count;
}

TQV_Guest* TGuestTreeviewFrame::SelectedGuest() const {
    // Only the first selected row is looked at; if it is a group, the result is null even when
    // guests follow it.
    const std::vector<TTreeNode*> nodes = SelectedNodes();
    return nodes.empty() ? nullptr : LiveGuest(nodes.front());
}

TQV_GuestGroup* TGuestTreeviewFrame::SelectedGroup() const {
    const std::vector<TTreeNode*> nodes = SelectedNodes();
    return nodes.empty() ? nullptr : LiveGroup(nodes.front());
}

void* TGuestTreeviewFrame::GetSelectedObject() const {
    // The pointer leaves here as void*, so the receiver has to cast it back to exactly TQV_Guest
    // or TQV_GuestGroup. A cast to one of their base classes could give a wrong address.
    if (TQV_Guest* guest = SelectedGuest()) return guest;
    return SelectedGroup();
}

int TGuestTreeviewFrame::GroupSelCount() const {
    const std::vector<TTreeNode*> nodes = SelectedNodes();
    // The first row stands for the kind of the whole selection, as in the state functions of the
    // delete commands.
    return !nodes.empty() && nodes.front()->Kind == TTreeNodeKind::Group ? int(nodes.size()) : 0;
}

int TGuestTreeviewFrame::SelGroupCount() const {
    // A set, so that a group counts once: three selected guests of one group give 1. Guests
    // without a group add nothing.
    QSet<const TQV_GuestGroup*> groups;
    for (TTreeNode* node : SelectedNodes()) {
        if (node->Kind == TTreeNodeKind::Guest) {
            if (const TQV_Guest* guest = LiveGuest(node); guest && guest->Group()) groups.insert(guest->Group());
        } else if (const TQV_GuestGroup* group = LiveGroup(node)) {
            groups.insert(group);
        }
    }
    return int(groups.size());
}

int TGuestTreeviewFrame::GuestCount() const {
    TQV_Event* event = CurrentEvent();
    return event && event->GuestList() ? event->GuestList()->Count() : 0;
}

int TGuestTreeviewFrame::GroupCount() const {
    TQV_Event* event = CurrentEvent();
    return event && event->GroupList() ? event->GroupList()->Count() : 0;
}

void TGuestTreeviewFrame::SelectGuest(TQV_Guest* guest, bool bToggle, bool bExclusive) {
    // Clears the selection before the guest is looked up, so an exclusive call without a guest
    // just clears it. With bToggle as well, the guest always ends up selected, as nothing is
    // selected any more at the test below.
    if (bExclusive) ClearSelection();
    TTreeNode* node = GuestNode(guest);
    if (!node) return;
    const bool select = bToggle ? !IsSelected(node) : true;
    SetSelected(node, select);
    if (select) {
        // The group is opened first, since a row inside a closed group cannot be scrolled to.
        if (node->Parent != FModel->Root()) SetExpanded(node->Parent, true);
        GuestListTreeView->scrollTo(FModel->IndexOf(node));
    }
}

// Carries the selection over to the guests' own state marks, which their views draw from.
void TGuestTreeviewFrame::UpdateSelectionData() {
    TQV_Event* event = CurrentEvent();
    if (!event || !event->GuestList()) return;
    // Resets the marks of the event's guests entirely, including those MarkLinkedGuests set for
    // the previous selection. Only then are the seated guests of the present selection marked.
    for (qint32 i = 0; i < event->GuestList()->Count(); ++i) event->GuestList()->GetGuest(i)->FObjStates = {};
    for (TQV_Guest* guest : SelectedGuests()) {
        if (!guest->GetSeat()) continue;
        guest->FObjStates.Include(osSelected);
        guest->InvalidateViews();
        guest->MarkLinkedGuests();
    }
}

void TGuestTreeviewFrame::SelectionChanged(TTreeNode*) {
    UpdateSelectionData();
    // The three texts are for guests outside groups, within one group and within several; only the
    // last one takes the number of groups.
    StatusBar1->showMessage(SelectionCountText(GetSelCount(), GuestCount(), SelGroupCount(),
                                               {"TXT_PERSONS_SELECTED", "%d of %d persons selected"},
                                               {"TXT_PERSONS_GROUP_SELECTED", "%d of %d persons in 1 group selected"},
                                               {"TXT_PERSONS_GROUPS_SELECTED", "%d of %d persons in %d groups selected"}));
    if (FCreated) UpdateActions();
}

void TGuestTreeviewFrame::SelectionHook() {
    // Opens the first selected row: a group in the group dialog, a guest in the guest editor.
    // Further selected rows are ignored.
    const std::vector<TTreeNode*> nodes = SelectedNodes();
    if (nodes.empty()) return;
    if (TQV_GuestGroup* group = LiveGroup(nodes.front())) {
        // Another user may delete the group while its form is open: only its key is used after.
        const QUuid guid = group->EGUID();
        if (IQVWindowShell* main = WindowShell())
            if (QAction* edit = main->FindAction(QStringLiteral("EDITGROUP")); ActionHasCommand(edit)) {
                // The group is passed in the action's data and taken out again after the call.
                // Left there, it would be a pointer to a group that may be gone when the command
                // is next started from a menu.
                edit->setData(QVariant::fromValue(static_cast<void*>(group)));
                edit->trigger();
                edit->setData(QVariant());
            }
        // The dialog may have rebuilt the list: the node is found again.
        if (TTreeNode* node = FModel->FindNode(TTreeNodeKind::Group, guid)) FModel->NodeChanged(node);
    } else if (TQV_Guest* guest = LiveGuest(nodes.front())) {
        // The guest editor opens the guest.
        if (IQVWindowShell* main = WindowShell())
            if (QAction* edit = main->FindAction(QStringLiteral("MODIFYGUESTDATA"))) {
                // With a guest given the command is available (its state may still be the one
                // from before this selection).
                edit->setData(QVariant::fromValue(static_cast<void*>(guest)));
                edit->setEnabled(true);
                edit->trigger();
                // Cleared for the same reason as with the group: the next start without a given
                // guest must not find this one.
                edit->setData(QVariant());
            }
    }
}

void TGuestTreeviewFrame::CreateViewFilterActions() { CreateFilterActions(PersonListFilter); }

TQV_Guest* TGuestTreeviewFrame::SearchCandidate(const TTreeNode* node) const { return LiveGuest(node); }

bool TGuestTreeviewFrame::eventFilter(QObject* watched, QEvent* e) {
    // The Delete key deletes the guests selected in this list (the main window's command would
    // take the first list's selection, also when the key was pressed in the second).
    if (watched == GuestListTreeView && e->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(e)->matches(QKeySequence::Delete)) {
        QAction* remove = FindFrameAction(QStringLiteral("REMOVEPERSON"));
        // The states are refreshed first, because the key may come before they have followed the
        // latest selection or user.
        UpdateActions();
        if (remove->isEnabled()) remove->trigger();
        // The key counts as handled even when nothing may be deleted; otherwise it would go on to
        // the tree view.
        return true;
    }
    return TBaseTreeviewFrame::eventFilter(watched, e);
}

// ---- Messages --------------------------------------------------------------------------------

void TGuestTreeviewFrame::ListMessage(quint32 message) {
    switch (message) {
    case WM_GUESTLISTCHANGE:
        // While this frame changes the list it keeps its nodes in step itself, and a rebuild would
        // destroy the ones it is working with. The rows are repainted in either case.
        if (!FInGuestListModify) Rebuild();
        GuestListTreeView->viewport()->update();
        break;
    case WM_GROUPLISTCHANGE:
        if (!FInGroupListModify) Rebuild();
        GuestListTreeView->viewport()->update();
        break;
    default:
        TBaseTreeviewFrame::ListMessage(message);
    }
}

// ---- Drag and drop ---------------------------------------------------------------------------

std::unique_ptr<TGuestDragObject> TGuestTreeviewFrame::MakeDragObject() const {
    std::unique_ptr<TGuestDragObject> drag = TGuestDragObject::CreateEmpty();
    const std::vector<TTreeNode*> nodes = SelectedNodes();
    // Guests the user is not authorised for are left behind, and so are hidden members of a
    // selected group; the others are dragged without them.
    for (TTreeNode* node : nodes) {
        if (TQV_Guest* guest = LiveGuest(node)) {
            if (guest->UserAuthorized()) drag->AddGuestTreeNode(node, guest);
        } else if (node->Kind == TTreeNodeKind::Group) {
            for (const auto& child : node->Children)
                if (TQV_Guest* member = LiveGuest(child.get()); member && !child->Hidden && member->UserAuthorized())
                    drag->AddGuestTreeNode(child.get(), member);
        }
    }
    // Nothing left to drag: StartDrag then begins no drag at all.
    if (drag->Count() == 0) return nullptr;
    return drag;
}

void TGuestTreeviewFrame::StartDrag() {
    std::unique_ptr<TGuestDragObject> drag = MakeDragObject();
    if (!drag) return;
    StartPlanDrag(GuestListTreeView, std::move(drag), kGuestDragActions);
}

bool TGuestTreeviewFrame::MayRegroup(const TGuestDragObject& guests) const {
    // Moving guests between groups changes them: only a user who may change guests, and only
    // guests of categories the user is authorised for; otherwise nothing moves at all.
    if (!IsCurrentUserAuthorized(QStringLiteral("Auth_guest_modify"))) return false;
    // One guest the user may not change stops the whole move. Guests deleted during the drag are
    // not asked about.
    for (const TQV_Guest* guest : guests.GuestsStillThere(CurrentEvent()))
        if (!guest->UserAuthorized()) return false;
    return true;
}

// Decides by the type of the dragged object. These are the program's own classes, so a plain
// QMimeData from another program matches none of the casts and is refused at the end. Rows and
// guests are also taken over empty space, role pictures and roles only over a row.
bool TGuestTreeviewFrame::DragOverNode(const QMimeData* data, TTreeNode* node, Qt::DropAction& action) {
    if (dynamic_cast<const TDBEntryDragObject*>(data)) {
        action = Qt::CopyAction;
        return true;
    }
    if (const auto* guests = dynamic_cast<const TGuestDragObject*>(data)) {
        action = Qt::MoveAction;
        return MayRegroup(*guests);
    }
    if (dynamic_cast<const TRoleImageDragObject*>(data)) {
        action = Qt::LinkAction;
        return node != nullptr;
    }
    if (const auto* roles = dynamic_cast<const TRoleDragObject*>(data)) {
        action = Qt::LinkAction;
        // A role goes onto a guest's row only, and not when it is dragged together with guest
        // groups. DropOnNode agrees, as it finds no guest for a group's row.
        return roles->GetRole() && roles->DraggedGuestGroups().isEmpty() && node &&
               node->Kind != TTreeNodeKind::Group;
    }
    return false;
}

void TGuestTreeviewFrame::DropOnNode(const QMimeData* data, TTreeNode* node, int dropmode) {
    TQV_Event* event = CurrentEvent();
    if (!event) return;
    if (const auto* entries = dynamic_cast<const TDBEntryDragObject*>(data)) {
        // The rows come in as the database explorer's Import takes them, a command that takes
        // the event (what is being typed is settled first, a name the list has is asked about):
        // once the drop is over, since no question opens in the middle of a drag.
        auto rows = std::make_shared<std::vector<std::unique_ptr<TGenericDataSet>>>();
        // The rows are copied, because the dragged object need not exist any more when the timer
        // fires after the drop.
        for (qint32 i = 0; i < entries->EntryCount(); ++i) {
            auto row = std::make_unique<TGenericDataSet>();
            row->Assign(entries->Entry(i));
            rows->push_back(std::move(row));
        }
        // Bound to this frame: if it is destroyed before the timer fires, Qt drops the call. The
        // function holds the copied rows until it has run.
        QTimer::singleShot(0, this, [rows] {
            const TQVCommandStart start(TCommandKind::TakesEvent);
            // If the command may not start, nothing is imported and the copied rows are freed with
            // the function.
            if (!start.Go()) return;
            QList<TGenericDataSet*> list;
            // The list holds plain pointers; the rows still belong to the shared vector, which
            // lives as long as this function.
            for (const auto& row : *rows) list.append(row.get());
            ImportDatabaseRows(list);
        });
        return;
    }
    if (const auto* guests = dynamic_cast<const TGuestDragObject*>(data)) {
        // Asked again at the drop, since the user's rights or the dragged guests may have changed
        // since the last drag over.
        if (!MayRegroup(*guests)) return;
        TQV_GuestGroup* target = nullptr;
        // A group's row gives that group, a guest's row the group he is in. Over empty space, or
        // on a guest without a group, the target stays null and the guests leave their groups.
        if (TQV_GuestGroup* group = LiveGroup(node)) target = group;
        else if (TQV_Guest* guest = LiveGuest(node)) target = guest->Group();
        // Nobody joins a group another user deleted while the drag ran.
        const QList<TQV_Guest*> live = guests->GuestsStillThere(event);
        const TDropServerCheck server({target}, QList<IQV_RESTObject*>(live.cbegin(), live.cend()));
        if (server.Refused()) return;
        // Collects the guests the server no longer has. They are passed to the move, so that it
        // can tell them from those who are still there.
        QSet<const TQV_Guest*> gone;
        for (const TQV_Guest* guest : live)
            if (server.Gone(guest)) gone.insert(guest);
        // All the guests move in one step: the lists are told once, at the end.
        IQVWindowShell* main = WindowShell();
        // The nodes stay untouched during the move, so notices in between must not rebuild this
        // tree.
        FInGuestListModify = true;
        if (main) main->BeginListUpdate();
        guests->DropOnTreeNode(event, target, node != nullptr, gone);
        if (main) main->EndListUpdate();
        // Must be cleared before the notice below, or this tree would skip the rebuild that shows
        // the guests in their new groups.
        FInGuestListModify = false;
        // Both guest trees show the new groups.
        if (main) main->NotifyGuestListChange(true);
        else Rebuild();
        (void)dropmode;
        return;
    }
    if (const auto* image = dynamic_cast<const TRoleImageDragObject*>(data)) {
        TQV_GuestGroup* group = LiveGroup(node);
        TQV_Guest* guest = group ? nullptr : LiveGuest(node);
        // Group and guest are brought to their common base for the server check. Both are null
        // over empty space or when the record has gone, and nothing is dropped then.
        IQV_RESTObject* target = group ? static_cast<IQV_RESTObject*>(group) : guest;
        if (!target || TDropServerCheck({target}, {image->draggedImage()}).Refused()) return;
        // On a group's row the picture goes to the group itself. On a guest's row the selected
        // guests are handed over along with him.
        if (group) image->DropOnGroup(group);
        else image->DropOnGuests(guest, SelectedGuests());
        // No node has moved, so redrawing the rows is enough to show the new pictures.
        FModel->AllChanged();
        return;
    }
    if (const auto* roles = dynamic_cast<const TRoleDragObject*>(data)) {
        // Null over empty space, on a group's row and for a guest deleted meanwhile; the role is
        // then not assigned and the rows are merely redrawn.
        TQV_Guest* guest = LiveGuest(node);
        if (guest && !TDropServerCheck({guest}, {roles->GetRole()}).Refused()) roles->DropOnGuests(guest, SelectedGuests());
        FModel->AllChanged();
    }
}

} // namespace qv
