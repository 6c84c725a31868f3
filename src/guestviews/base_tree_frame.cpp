/*
 * Shows guests and their groups as a tree with a toolbar, find bar, status bar and two menus, as
 * the base of the frames that fill it. The constructor builds the widgets; FormCreate then
 * registers the frame, reads the column settings and sets up columns and actions. A column change
 * goes into the field items, from there to the user's settings and back into the header. Commands
 * note the selected rows by kind and GUID and choose them again before they run. Rows out of sight
 * lose their selection unless a running command or a held click needs them.
 */
#include "guestviews/base_tree_frame.h"

#include "controls/action_command.h"
#include "controls/action_localization.h"
#include "controls/menus.h"
#include "controls/press_targets.h"
#include "controls/typed_input.h"
#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "eventdata/event_busy.h"
#include "eventdata/field_items.h"
#include "eventdata/filters.h"
#include "eventdata/guest_list.h"
#include "eventdata/room_seating.h"
#include "eventdata/user_data.h"
#include "foundation/comma_text.h"
#include "foundation/gp_image_list.h"
#include "foundation/ini_file.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "foundation/shell_services.h"
#include "foundation/text_escape.h"
#include "foundation/transliterate.h"
#include "plan/guest.h"
#include "plan/guest_group.h"
#include "plan/role_images.h"
#include "plan/tree_view_state.h"
#include "shell/window_shell.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScopeGuard>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <unordered_set>

namespace qv {

namespace {

// The lists show a guest's group by its name: a column of the group's key ("group1"), which
// the settings of earlier versions may name, becomes the column of the group's name (once).
QStringList GroupKeyColumnsAsNames(const QStringList& entries) {
    static const QString key = QStringLiteral("GROUPID"), name = QStringLiteral("GROUP_GROUPNAME");
    const auto id = [](const QString& entry) { return entry.section(u':', 0, 0).trimmed(); };
    // When the list already names GROUP_GROUPNAME, each GROUPID entry is dropped. Otherwise the
    // first GROUPID takes the new name in its own place and later ones are dropped, so the group
    // column cannot appear twice through this change.
    bool named = false;
    for (const QString& entry : entries)
        named = named || id(entry).compare(name, Qt::CaseInsensitive) == 0;
    QStringList out;
    for (const QString& entry : entries) {
        if (id(entry).compare(key, Qt::CaseInsensitive) != 0) {
            out.append(entry);
        } else if (!named) {
            // What follows the colon is kept: "GROUPID:1" becomes "GROUP_GROUPNAME:1". An entry
            // without a colon has nothing to keep, and mid from its end adds nothing.
            out.append(name + entry.mid(entry.indexOf(u':') < 0 ? entry.size() : entry.indexOf(u':')));
            named = true;
        }
    }
    return out;
}

// The dialog is handed in from outside through SetFieldSelectionDialog, so this code does not
// depend on it. While none is set, the SELECTCOLUMNS action stays off and ExecuteSelectColumns
// returns at once.
TFieldSelectionDialog& FieldSelectionDialog() {
    static TFieldSelectionDialog dialog;
    return dialog;
}

// Null without a window shell. The callers check for it: reading then falls back to defaults and
// writing is left out.
TCustomIniFile* TreeUserSettings() {
    if (IQVWindowShell* main = WindowShell()) return main->UserIni();
    return nullptr;
}

} // namespace

void SetFieldSelectionDialog(TFieldSelectionDialog dialog) { FieldSelectionDialog() = std::move(dialog); }
const TFieldSelectionDialog& GetFieldSelectionDialog() { return FieldSelectionDialog(); }

// ---- Name search -----------------------------------------------------------------------------

TGuestNameSearch::TGuestNameSearch(const QString& findname, bool matchcase)
    : FText(findname.trimmed()), FMatchCase(matchcase) {
    FWildcard = findname.contains(QLatin1Char('*')) || findname.contains(QLatin1Char('?'));
    if (FWildcard) {
        // The stars at both ends let a pattern match anywhere inside a name, as the plain search
        // does: "M?ller" is searched as "*M?ller*". The pattern is made of the transliterated
        // text, which is why Matches also tries the ASCII forms of the name.
        QString pattern = WildcardToRegex(QLatin1Char('*') + TransliterateToAscii(FText) + QLatin1Char('*'));
        if (!FMatchCase) pattern = pattern.toUpper();
        FExpression = QRegularExpression(pattern, QRegularExpression::DotMatchesEverythingOption);
        // A pattern that does not compile falls back to the plain comparison.
        if (!FExpression.isValid()) FWildcard = false;
    }
    // Stands after the wildcard branch because a pattern that failed there has cleared FWildcard,
    // and its text then needs upper case too. The search text is converted once here, while the
    // names are converted in each call of Matches.
    if (!FWildcard && !FMatchCase) FText = FText.toUpper();
}

// The search text was put in upper case by the constructor when case does not count, so each name
// has to go through prepare before it is compared. The plain comparison tries three forms of the
// name and the wildcard one six; the first hit decides.
bool TGuestNameSearch::Matches(TQV_Guest& guest) const {
    const auto prepare = [this](const QString& s) { return FMatchCase ? s : s.toUpper(); };
    if (!FWildcard) {
        return prepare(guest.GuestName()).contains(FText) ||
               prepare(guest.GuestName2()).contains(FText) ||
               prepare(guest.GuestASCIIName()).contains(FText);
    }
    const TQV_Guest::TSearchNames& names = guest.SearchNames();
    // The surname and first name are tried by themselves as well as within the full name, both as
    // the fields give them and in the forms that SearchNames holds.
    const QString forms[] = {guest.GuestName(), guest.GetFieldValue(QStringLiteral("SURNAME")),
                             guest.GetFieldValue(QStringLiteral("FIRSTNAME")),
                             guest.GuestASCIIName(), names.FirstName, names.Surname};
    for (const QString& form : forms)
        if (FExpression.match(prepare(form)).hasMatch()) return true;
    return false;
}

// ---- Column action ---------------------------------------------------------------------------

TTreeListViewColumnAction::TTreeListViewColumnAction(const QString& fieldname, QTreeView* listview,
                                                     QObject* parent)
    : QAction(fieldname, parent), FFieldName(fieldname), FListView(listview) {}

// ---- Column sections -------------------------------------------------------------------------

QList<QPair<QString, QString>> TreeColumnSettings(const QString& section) {
    // Merges two layers. The program's settings give the columns and their order; a key the user's
    // settings also have takes the user's value but keeps its place, and the user's further keys
    // follow at the end. Program A=1, B=0 with user B=1, C=1 gives A=1, B=1, C=1. Keys are
    // compared with their case, and a missing layer is skipped.
    IQVWindowShell* shell = WindowShell();
    TCustomIniFile* program = shell ? shell->ProgramIni() : nullptr;
    TCustomIniFile* user = shell ? shell->UserIni() : nullptr;
    QList<QPair<QString, QString>> pairs;
    if (program)
        for (const QString& key : program->ReadSection(section))
            pairs.append({key, program->ReadString(section, key, QString())});
    if (user)
        for (const QString& key : user->ReadSection(section)) {
            const QString value = user->ReadString(section, key, QString());
            auto it = std::find_if(pairs.begin(), pairs.end(), [&key](const auto& p) { return p.first == key; });
            if (it != pairs.end())
                it->second = value;
            else
                pairs.append({key, value});
        }
    return pairs;
}

// False when there are no user settings or the write throws EIniFileException. The change is not
// lost for the running program, since SetSectionColumns asks the column's action before it trusts
// the stored value.
bool WriteTreeColumnSetting(const QString& section, const QString& field, bool shown) {
    TCustomIniFile* user = TreeUserSettings();
    if (!user) return false;
    try {
        user->WriteString(section, field, shown ? QStringLiteral("1") : QStringLiteral("0"));
    } catch (const EIniFileException&) {
        return false;
    }
    return true;
}

TTreeListViewColumnAction* NewSectionColumnAction(const QString& section, const QString& fieldname,
                                                  QTreeView* listview, QObject* parent) {
    auto* action = new TTreeListViewColumnAction(fieldname, listview, parent);
    // SetSectionColumns finds the action again by this name, "COLUMN_" and the field, so both
    // places must build it alike.
    action->setObjectName(QStringLiteral("COLUMN_") + fieldname);
    action->setCheckable(true);
    action->setText(LocalizeString(QStringLiteral("DATA_TEXT"), fieldname, fieldname));
    // Ticked exactly when the column shows.
    for (const auto& pair : TreeColumnSettings(section))
        if (pair.first == fieldname) action->setChecked(pair.second.trimmed() == QLatin1String("1"));
    MarkActionCommand(action);
    return action;
}

QStringList SetSectionColumns(QStandardItemModel* model, QTreeView* tree, const QString& section,
                              const QList<QAction*>& actions, const QString& fallback) {
    // The returned list tells the caller which field each column shows: entry c belongs to column
    // c of the model. It holds at least the fallback field.
    QStringList fields;
    QStringList captions;
    QList<int> widths;
    const QList<QPair<QString, QString>> pairs = TreeColumnSettings(section);
    for (const auto& pair : pairs) {
        // The action's state wins for this run when the settings could not take it.
        QString value = pair.second.trimmed();
        if (QAction* a = FindActionByName(&actions, QStringLiteral("COLUMN_") + pair.first))
            value = a->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
        if (value != QLatin1String("1")) continue;
        fields.append(pair.first);
        captions.append(LocalizeString(QStringLiteral("DATA_TEXT"), pair.first, pair.first));
        // The wide column belongs to the first entry of the section, not to the first one shown:
        // when that entry is switched off, the remaining columns all get 100 pixels.
        widths.append(pair.first == pairs.first().first ? 200 : 100);
    }
    if (fields.isEmpty()) {
        // Without any column the tree still shows the names.
        fields.append(fallback);
        captions.append(LocalizeString(QStringLiteral("DATA_TEXT"), fallback, fallback));
        widths.append(200);
    }
    // Clearing takes the rows and the header with it, so the caller has to fill the model again
    // afterwards. The labels come next because they create the columns whose widths the loop then
    // sets.
    model->clear();
    model->setHorizontalHeaderLabels(captions);
    for (int c = 0; c < widths.size(); ++c) tree->header()->resizeSection(c, widths.at(c));
    return fields;
}

void LocalizeTreeFrameActions(const QList<QAction*>& actions) {
    QList<QAction*> commands;
    for (QAction* action : actions) {
        // Column actions are kept away from LocalizeActionList: their caption is that of the
        // field, looked up in DATA_TEXT like the column headers, so that menu and header read the
        // same.
        if (auto* column = dynamic_cast<TTreeListViewColumnAction*>(action))
            column->setText(LocalizeString(QStringLiteral("DATA_TEXT"), column->FFieldName, column->FFieldName));
        else
            commands.append(action);
    }
    IQVWindowShell* shell = WindowShell();
    LocalizeActionList(commands, shell ? &shell->ActionImages() : nullptr);
}

// ---- Frame -----------------------------------------------------------------------------------

// The rows of a frame's tree as press targets: a row is named by the kind and GUID of its record,
// which a tree sorted, filtered or rebuilt meanwhile still has, and by the left edge of its text
// (a row that went into a group lies one step further in).
class TTreeRowPressTargets : public TPressTargets {
public:
    explicit TTreeRowPressTargets(TBaseTreeviewFrame* frame) : TPressTargets(frame->Tree()->viewport()), FFrame(frame) {}

    // Column 0 stands for the row, so a press in whichever column gives the same target. Outside
    // the rows the node is null and an empty target is returned.
    TPressTarget TargetAt(const QPoint& pos) const override {
        QTreeView* tree = FFrame->Tree();
        const QModelIndex index = tree->indexAt(pos).siblingAtColumn(0);
        const TTreeNode* node = FFrame->Model()->NodeFromIndex(index);
        if (!node) return {};
        // The order in this list (kind, GUID, left edge) is what Node and FindTarget read back by
        // position, so the three places must change together.
        return {QVariantList{int(node->Kind), node->Guid, tree->visualRect(index).left()},
                index.data(Qt::DisplayRole).toString()};
    }

    TWhere FindTarget(const QVariant& key, QPoint& pos) override {
        TTreeNode* node = Node(key);
        if (!node) return TWhere::Gone;
        // Tested before the groups are opened, so that looking for a filtered row does not unfold
        // the tree for nothing. ClickOutOfSight takes over the click on such a row.
        if (TBaseTreeviewFrame::NodeOutOfSight(node)) return TWhere::OutOfSight;
        // Into view: its group opened, the list scrolled to it.
        for (TTreeNode* parent = node->Parent; parent && parent != FFrame->Model()->Root(); parent = parent->Parent)
            if (!FFrame->IsExpanded(parent)) FFrame->SetExpanded(parent, true);
        QTreeView* tree = FFrame->Tree();
        const QModelIndex index = FFrame->Model()->IndexOf(node);
        tree->scrollTo(index);
        // Read after scrollTo, since opening groups and scrolling both move the row.
        const QRect rect = tree->visualRect(index);
        if (!rect.isValid()) return TWhere::OutOfSight;
        // Sideways the distance from the row's text is kept, and the height becomes the middle of
        // the row. A press at x 50 on a row that began at 20 and now begins at 40 moves to 50 + 40
        // - 20 = 70.
        pos = QPoint(pos.x() + rect.left() - key.toList().value(2).toInt(), rect.center().y());
        return TWhere::Shown;
    }

    // False when the row has left the tree or the frame has no use for this kind of event.
    bool ClickOutOfSight(const QVariant& key, QEvent* event) override {
        TTreeNode* node = Node(key);
        return node && FFrame->ClickRowOutOfSight(node, event);
    }

    // The press took at most one hold, whatever number of press events ClickRowOutOfSight got, so
    // one release here balances it. A click that never took a hold releases nothing.
    void ClickEnded() override {
        if (!FPressHeld) return;
        FPressHeld = false;
        FFrame->ReleaseClickRow();
    }

    // The press holds the row until the click ends.
    bool FPressHeld = false;

private:
    // The node is searched anew each time, as a rebuild between press and release may have
    // replaced the one that was pressed.
    TTreeNode* Node(const QVariant& key) const {
        const QVariantList parts = key.toList();
        return FFrame->Model()->FindNode(TTreeNodeKind(parts.value(0).toInt()), parts.value(1).toUuid());
    }

    // Not owned. The frame owns this object through FPressTargets, so the pointer stays good for
    // as long as the object lives.
    TBaseTreeviewFrame* FFrame;
};

TBaseTreeviewFrame::TBaseTreeviewFrame(QWidget* parent) : QWidget(parent) {
    // The frame passes itself twice: as the source the model asks for its nodes' data, and as the
    // parent that deletes the model. The destructor has to undo the first before the second takes
    // effect.
    FModel = new TQVTreeModel(this, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setIconSize(QSize(16, 16));
    ToolBar1->setContentsMargins(5, 0, 0, 0);
    layout->addWidget(ToolBar1);

    GuestListTreeView = new QTreeView(this);
    GuestListTreeView->setObjectName(QStringLiteral("GuestListTreeView"));
    // Must come before the connections below: setModel creates the selection model they use.
    // Setting another model later would bring a new selection model without these connections.
    GuestListTreeView->setModel(FModel);
    // The kept selected nodes go whenever the selection or the rows change; connected before
    // anything else that hears of a change, so that no one reads them stale.
    const auto forgetSelected = [this] { FSelectedNodes.reset(); };
    connect(GuestListTreeView->selectionModel(), &QItemSelectionModel::selectionChanged, this, forgetSelected);
    connect(FModel, &QAbstractItemModel::modelAboutToBeReset, this, forgetSelected);
    connect(FModel, &QAbstractItemModel::modelReset, this, forgetSelected);
    connect(FModel, &QAbstractItemModel::layoutAboutToBeChanged, this, forgetSelected);
    connect(FModel, &QAbstractItemModel::layoutChanged, this, forgetSelected);
    connect(FModel, &QAbstractItemModel::rowsAboutToBeRemoved, this, forgetSelected);
    connect(FModel, &QAbstractItemModel::rowsRemoved, this, forgetSelected);
    connect(FModel, &QAbstractItemModel::rowsInserted, this, forgetSelected);
    connect(FModel, &QAbstractItemModel::rowsMoved, this, forgetSelected);
    GuestListTreeView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    GuestListTreeView->setSelectionBehavior(QAbstractItemView::SelectRows);
    GuestListTreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Heights differ between rows, as GroupRowData asks for 32 pixels. With uniform heights the
    // view would measure one row and use its height for the rest.
    GuestListTreeView->setUniformRowHeights(false);
    GuestListTreeView->setContextMenuPolicy(Qt::CustomContextMenu);
    // The frame starts drags and takes drops itself, in eventFilter, so the view's own dragging is
    // off. The viewport must accept drops all the same, or no drag event would reach the filter.
    GuestListTreeView->setDragEnabled(false);
    GuestListTreeView->viewport()->setAcceptDrops(true);
    GuestListTreeView->setAutoScroll(true);
    QHeaderView* header = GuestListTreeView->header();
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setHighlightSections(false);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    header->setFixedHeight(20);
    header->setStretchLastSection(false);
    layout->addWidget(GuestListTreeView, 1);

    SearchPanel = new QWidget(this);
    SearchPanel->setObjectName(QStringLiteral("SearchPanel"));
    auto* searchLayout = new QHBoxLayout(SearchPanel);
    searchLayout->setContentsMargins(2, 2, 2, 2);
    FindEdit = new QLineEdit(SearchPanel);
    FindEdit->setObjectName(QStringLiteral("FindEdit"));
    SetTypedFieldKind(FindEdit, TTypedFieldKind::View);
    UpButton = new QToolButton(SearchPanel);
    UpButton->setArrowType(Qt::UpArrow);
    UpButton->setAutoRaise(true);
    DownButton = new QToolButton(SearchPanel);
    DownButton->setArrowType(Qt::DownArrow);
    DownButton->setAutoRaise(true);
    SpeedButton1 = new QToolButton(SearchPanel);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setCheckable(true);
    SpeedButton1->setAutoRaise(true);
    SpeedButton1->setText(QStringLiteral("Aa"));
    searchLayout->addWidget(FindEdit, 1);
    searchLayout->addWidget(UpButton);
    searchLayout->addWidget(DownButton);
    searchLayout->addWidget(SpeedButton1);
    SearchPanel->hide();
    layout->addWidget(SearchPanel);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    layout->addWidget(StatusBar1);

    PopupMenu1 = new QMenu(this);
    PopupMenu2 = new QMenu(this);

    connect(FindEdit, &QLineEdit::textChanged, this, &TBaseTreeviewFrame::FindEditChange);
    // Three objects share the frame's eventFilter: the find field for its keys, the tree's
    // viewport for presses, drags and drops, and the header's viewport for sorting clicks.
    FindEdit->installEventFilter(this);
    GuestListTreeView->viewport()->installEventFilter(this);
    header->viewport()->installEventFilter(this);
    // Made only now because its constructor asks the frame for the tree's viewport.
    FPressTargets = std::make_unique<TTreeRowPressTargets>(this);
    connect(header, &QHeaderView::sectionMoved, this,
            [this](int, int oldpos, int newpos) { GuestListTreeViewHeaderDragged(oldpos, newpos); });
    connect(header, &QHeaderView::sectionResized, this,
            [this](int column, int, int width) { GuestListTreeViewColumnResize(column, width); });
    connect(header, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu2->popup(GuestListTreeView->header()->mapToGlobal(pos)); });
    connect(GuestListTreeView, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        PopupMenu1->popup(GuestListTreeView->viewport()->mapToGlobal(pos));
    });
    connect(GuestListTreeView, &QAbstractItemView::doubleClicked, this, [this] { SelectionHook(); });
    // Slots run in the order of their connection: first the kept nodes are forgotten, then this
    // one corrects the selection, and the next handler sees the corrected state. A deselection
    // made here sends selectionChanged again from within, but with nothing newly selected, so it
    // does not go round in circles.
    connect(GuestListTreeView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected) {
                KeepSelectionOnOneLevel(GuestListTreeView->selectionModel(), selected);
                // A row the filter hides is never selected (a guest picked in a room view, a
                // selection kept over a rebuild): the commands act on what the planner sees. Only
                // the rows a command took while it runs stay chosen out of sight.
                QItemSelection hidden;
                for (const QItemSelectionRange& range : selected) {
                    // A range that begins right of column 0 does not hold the cell that stands for
                    // the row below, so it is skipped.
                    if (!range.isValid() || range.left() > 0) continue;
                    for (int row = range.top(); row <= range.bottom(); ++row) {
                        const QModelIndex index = FModel->index(row, 0, range.parent());
                        const TTreeNode* node = FModel->NodeFromIndex(index);
                        if (NodeOutOfSight(node) && !TakenByCommand(node)) hidden.select(index, index);
                    }
                }
                if (!hidden.isEmpty())
                    GuestListTreeView->selectionModel()->select(hidden, QItemSelectionModel::Deselect |
                                                                            QItemSelectionModel::Rows);
            });
    connect(GuestListTreeView->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        SelectionChanged(FModel->NodeFromIndex(GuestListTreeView->currentIndex()));
        if (FFindOnSelectionChange) UpdateFindResults();
        // The commands that act on the selected guests follow.
        if (IQVWindowShell* main = WindowShell()) main->ScheduleActionUpdate();
    });
    connect(PopupMenu2, &QMenu::aboutToShow, this, &TBaseTreeviewFrame::ColumnMenuPopup);
    connect(PopupMenu1, &QMenu::aboutToShow, this, &TBaseTreeviewFrame::UpdateActions);

    AddFrameAction(QStringLiteral("SELECTCOLUMNS"), [this] { ExecuteSelectColumns(); },
                   [this](QAction* a) {
                       a->setEnabled(FcolumnFields && FcolumnFields->Count() > 0 && FieldSelectionDialog());
                   });
    QAction* previous = AddFrameAction(
        QStringLiteral("FINDGUEST_PREVIOUS"),
        [this] { SelectGuestByName(FindEdit->text(), TSearchDirection::Above, SpeedButton1->isChecked(), true); },
        [this](QAction* a) { a->setEnabled(FHasPrevResult); });
    QAction* next = AddFrameAction(
        QStringLiteral("FINDGUEST_NEXT"),
        [this] { SelectGuestByName(FindEdit->text(), TSearchDirection::Below, SpeedButton1->isChecked(), true); },
        [this](QAction* a) { a->setEnabled(FHasNextResult); });
    QAction* matchcase = AddFrameAction(QStringLiteral("FIND_MATCHCASE"), [this] { UpdateFindResults(); });
    matchcase->setCheckable(true);
    // The searches read the button, and the action follows it. Setting the tick does not trigger
    // the action, so the second connection is needed to search again with the new setting.
    connect(SpeedButton1, &QToolButton::toggled, matchcase, &QAction::setChecked);
    connect(SpeedButton1, &QToolButton::toggled, this, [this] { UpdateFindResults(); });
    // The buttons go through the actions, so a click takes the same way as the menu command,
    // including the taking of rows.
    connect(UpButton, &QToolButton::clicked, previous, &QAction::trigger);
    connect(DownButton, &QToolButton::clicked, next, &QAction::trigger);
}

QVariant GroupRowData(const TQV_GuestGroup& group, int column, int role, const QIcon& icon) {
    switch (role) {
    case Qt::DisplayRole:
    // A caption a narrow list cuts shows whole when the mouse rests on it.
    case Qt::ToolTipRole:
        if (column != 0) return QString();
        return FormatText(LocalizeString(QStringLiteral("UI_LABELS"), QStringLiteral("GROUP_ADDINFOMASK"),
                                         QStringLiteral("Group '%s' (%d Members)")),
                          {group.GroupName(), group.GuestCount()});
    case Qt::BackgroundRole:
        // The top byte is alpha and is set to full: 0x00FF8000 becomes 0xFFFF8000. Without it a
        // colour stored with alpha 0 would be drawn fully transparent.
        return QColor::fromRgba(group.GroupColor() | 0xFF000000u);
    case Qt::SizeHintRole:
        return QSize(-1, 32);
    case Qt::DecorationRole:
        return column == 0 ? QVariant(icon) : QVariant();
    default:
        // An empty value leaves the other roles to the view's own defaults.
        return {};
    }
}

// The caller owns the cache and has to empty it when the role images change, since an icon found
// there is returned without another look at the image list. A negative index means no picture and
// is not cached.
QIcon SmallRoleIcon(int index, QHash<int, QIcon>& cache) {
    if (index < 0) return {};
    auto it = cache.constFind(index);
    if (it != cache.constEnd()) return *it;
    QIcon icon;
    IQVRoleImages* images = RoleImages();
    const TGPImageList* list = images ? images->PlanRoleImages() : nullptr;
    if (list && index < list->Count()) {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        list->Draw(p, index, 0, 0, 16, 16, fsSelected);
        // Painting has to be finished before the pixmap goes into the icon.
        p.end();
        icon = QIcon(pixmap);
    }
    // An index without a picture is kept too, as an empty icon, so the list is not asked for it on
    // each repaint.
    cache.insert(index, icon);
    return icon;
}

TBaseTreeviewFrame::~TBaseTreeviewFrame() {
    // A shown frame hides its tree while QWidget takes it down, after this object's node source
    // part is gone.
    FModel->DetachSource();
    // Nor does anything the model or the selection tell reach this frame any more.
    disconnect(FModel, nullptr, this, nullptr);
    disconnect(GuestListTreeView->selectionModel(), nullptr, this, nullptr);
    if (IQVWindowShell* main = WindowShell()) {
        // FormCreate joined the guest list and one of the other two, depending on
        // FFindOnSelectionChange. Leaving all three spares the destructor that distinction.
        for (TQVListenerList list : {TQVListenerList::GuestList, TQVListenerList::GroupList,
                                     TQVListenerList::SeatList})
            main->RemoveListener(list, this);
    }
}

QAction* TBaseTreeviewFrame::AddFrameAction(const QString& name, std::function<void()> execute,
                                            std::function<void(QAction*)> update) {
    auto* action = new QAction(name, this);
    action->setObjectName(name);
    // Without execute the action carries no command, as the head of a submenu does; it is still
    // listed, found by name and updated.
    if (execute) {
        // The command acts on the rows chosen when it started, whatever its settle rebuilt or
        // took out of sight.
        ConnectCommand(action, this,
                       TakesTarget([this] { return TakeRows(); }, [this](const TTakenRows& rows) { return SelectTakenRows(rows); }),
                       [this, execute = std::move(execute)](const TTakenRows&) {
                           // Rows the tree hides now were chosen before: once the command is
                           // done, no other acts on them unseen.
                           const QPointer<TBaseTreeviewFrame> alive(this);
                           // Takes off the entry that SelectTakenRows put on FRowsOfCommands, also
                           // when the command leaves by an exception. The command may have closed
                           // the frame, so the pointer is asked first.
                           const auto end = qScopeGuard([&alive] {
                               if (alive) alive->EndTakenRows();
                           });
                           execute();
                       });
    }
    ActionList1.append(action);
    addAction(action);
    // The updaters run in the order the actions were added. FormCreate hands them to the window
    // shell as well, so actions added after it are updated only by the frame.
    if (update) FUpdaters.emplace_back(action, std::move(update));
    return action;
}

// Case does not count, and the first action of that name wins. Null when there is none.
QAction* TBaseTreeviewFrame::FindFrameAction(const QString& name) const {
    for (QAction* action : ActionList1)
        if (action->objectName().compare(name, Qt::CaseInsensitive) == 0) return action;
    return nullptr;
}

void TBaseTreeviewFrame::UpdateAction(QAction* action) {
    for (auto& [a, update] : FUpdaters)
        if (a == action) update(a);
}

void TBaseTreeviewFrame::UpdateActions() {
    // The commands that a busy event refuses are off while it is busy, and on again after.
    const bool busy = CurrentEventBusy();
    // Only actions that this method switched off itself are switched on again, before the updaters
    // run, so that an updater can still turn one off for its own reason. An action without an
    // updater would otherwise stay off after the busy time. The guarded pointers allow for actions
    // deleted meanwhile.
    if (!busy) {
        for (const QPointer<QAction>& action : std::as_const(FOffWhileBusy))
            if (action) action->setEnabled(true);
        FOffWhileBusy.clear();
    }
    for (auto& [action, update] : FUpdaters) update(action);
    // Has to follow the updaters, which may just have enabled a command that a busy event refuses.
    // An action that is off already is not noted, so it is not switched on by mistake later.
    if (busy)
        for (QAction* action : std::as_const(ActionList1))
            if (action->isEnabled() && CommandReshapesEvent(action->objectName())) {
                action->setEnabled(false);
                FOffWhileBusy.append(action);
            }
    UpButton->setEnabled(FHasPrevResult);
    DownButton->setEnabled(FHasNextResult);
}

TQV_Event* TBaseTreeviewFrame::CurrentEvent() const {
    IQVDataServices* services = GetDataServices();
    return services ? services->CurrentEvent() : nullptr;
}

// Nodes name their guest by GUID only; the guest itself is looked up in the current event at each
// call. A node from before a change of the event therefore cannot lead to a guest object that no
// longer exists. Null for rows that are no guests.
TQV_Guest* TBaseTreeviewFrame::LiveGuest(const TTreeNode* node) const {
    if (!node || node->Kind != TTreeNodeKind::Guest) return nullptr;
    TQV_Event* event = CurrentEvent();
    if (!event || !event->GuestList()) return nullptr;
    return event->GuestList()->GuestFromGUID(node->Guid);
}

// To be called after the deriving frame has set its caption ID, settings section and first column.
// The order matters: the filter actions must be in ActionList1 before the menu and toolbar are put
// together from it, the fields must be read before the columns are made, and the column menu adds
// the last updaters before they go to the window shell. Texts come at the end, when all actions
// exist.
void TBaseTreeviewFrame::FormCreate() {
    UpdateFormColors();
    FCaption = LocalizeString(QStringLiteral("FORM_CAPTIONS"), FCaptionID, FCaptionID);
    if (IQVWindowShell* main = WindowShell()) {
        main->AddListener(TQVListenerList::GuestList, this);
        main->AddListener(FFindOnSelectionChange ? TQVListenerList::GroupList : TQVListenerList::SeatList, this);
    }
    CreateViewFilterActions();
    InitContextMenu();
    InitToolbar();
    InitColumnFields();
    BuildColumnMenu();
    CreateColumns();
    if (IQVWindowShell* main = WindowShell())
        for (auto& [action, update] : FUpdaters) main->SetActionUpdate(action, update);
    LocalizeFrameActions();
    UpdateActions();
}

void TBaseTreeviewFrame::InitToolbar() {
    ToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ToolBar1->setMovable(false);
    // The caption ID is the root of several names: the toolbar and context menu definitions and
    // the localized caption. A frame without one, or without a window shell, keeps an empty
    // toolbar.
    if (IQVWindowShell* main = WindowShell(); main && !FCaptionID.isEmpty())
        main->ConfigureToolbarFromDefinition(ToolBar1, FCaptionID + QStringLiteral("_TOOLBAR"), &ActionList1);
}

void TBaseTreeviewFrame::InitContextMenu() {
    if (IQVWindowShell* main = WindowShell(); main && !FCaptionID.isEmpty())
        main->ConfigurePopupMenuFromDefinition(PopupMenu1, FCaptionID + QStringLiteral("_CONTEXTMENU"), &ActionList1);
}

void TBaseTreeviewFrame::ReadColumnConfig() {
    if (!FColumnChoiceKey.isEmpty()) ReadColumnSection(FColumnChoiceKey);
}

void TBaseTreeviewFrame::InitColumnFields() {
    ReadColumnConfig();
    // Runs after the settings were read, so the required column goes to the front whatever order
    // they hold. It also creates the field list for a frame that has no FColumnChoiceKey and so
    // read nothing.
    if (!FFirstColumnField.isEmpty()) EnsureFirstColumn(FFirstColumnField);
}

// targets is called at each update and at each run, not once, so the actions always work on the
// records it gives at that moment. notify is called once after a command has gone through them.
void TBaseTreeviewFrame::AddAuthActions(const QString& right, std::function<QList<TAuthTarget>()> targets,
                                        std::function<void()> notify) {
    const struct {
        const char* name;
        int tag;
    } auths[] = {{"TOGGLE_USERAUTH_A", 1}, {"TOGGLE_USERAUTH_B", 2}, {"TOGGLE_USERAUTH_C", 3},
                 {"TOGGLE_USERAUTH_D", 4}, {"TOGGLE_USERAUTH_ALL", 0}};
    const auto currentUser = [] {
        IQVDataServices* services = GetDataServices();
        return services ? services->CurrentUser() : nullptr;
    };
    // Whether the user may give the selected records the category of the tag.
    const auto allowed = [targets, right](const TQV_User& user, int tag) {
        if (!IsCurrentUserAuthorized(right) || tag > 7 || !UserHasAuthCategory(user, TAuthCategory(tag))) return false;
        // One record the user may not modify is enough to refuse the command for all of them, so a
        // mixed selection is never changed in part.
        for (const TAuthTarget& target : targets())
            if (!user.CanModifyObject(target.Object)) return false;
        return true;
    };
    // The array is captured by copy because the updater outlives this method. The submenu is
    // hidden without a current user and enabled as soon as one of its five commands is allowed.
    AddFrameAction(QStringLiteral("USERAUTH_SUBMENU"), nullptr, [currentUser, allowed, auths](QAction* a) {
        const TQV_User* user = currentUser();
        a->setVisible(user != nullptr);
        bool any = false;
        for (const auto& auth : auths) any = any || (user && allowed(*user, auth.tag));
        a->setEnabled(any);
    });
    for (const auto& auth : auths) {
        const int tag = auth.tag;
        QAction* action = AddFrameAction(
            QString::fromLatin1(auth.name),
            [targets, notify, tag] {
                // Records that have the category already are left untouched, so they do not count
                // as changed.
                for (const TAuthTarget& target : targets())
                    if (target.Category != tag) target.Set(TAuthCategory(tag));
                notify();
            },
            [targets, currentUser, allowed, tag](QAction* a) {
                // Ticked only when each of the records has this category; a single record of
                // another one clears the tick.
                const TQV_User* user = currentUser();
                bool checked = user != nullptr;
                for (const TAuthTarget& target : targets()) checked = checked && target.Category == tag;
                a->setEnabled(user && allowed(*user, tag));
                a->setChecked(checked);
            });
        action->setCheckable(true);
    }
}

void TBaseTreeviewFrame::UpdateFormColors() {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xF0, 0xF0, 0xF0));
    StatusBar1->setPalette(pal);
    setAutoFillBackground(true);
    setPalette(pal);
}

void TBaseTreeviewFrame::UpdateFormUIL() {
    FCaption = LocalizeString(QStringLiteral("FORM_CAPTIONS"), FCaptionID, FCaptionID);
    CreateColumns();
    LocalizeFrameActions();
    // The frame's actions survive this, since they belong to the frame and not to the menu. It is
    // filled again only after LocalizeFrameActions has given them their new texts.
    PopupMenu1->clear();
    InitContextMenu();
}

void TBaseTreeviewFrame::LocalizeFrameActions() {
    IQVWindowShell* main = WindowShell();
    LocalizeActionList(ActionList1, main ? &main->ActionImages() : nullptr);
    // Shortcuts belong to the main window's commands, which pass them to the focused list.
    for (QAction* action : ActionList1) action->setShortcut(QKeySequence());
    // The find buttons show pictures only.
    FindFrameAction(QStringLiteral("FINDGUEST_PREVIOUS"))->setText(QString());
    FindFrameAction(QStringLiteral("FINDGUEST_NEXT"))->setText(QString());
    // The ampersand marks the shortcut letter in a menu text and would show as a character in the
    // placeholder. It is removed from a copy, so the action keeps its own text.
    if (QAction* find = FindFrameAction(QStringLiteral("FINDGUEST")))
        FindEdit->setPlaceholderText(find->text().remove(QLatin1Char('&')));
    // Captions that follow the state (the filter's name) before the toolbar lays itself out.
    UpdateActions();
}

bool TBaseTreeviewFrame::GetColumnVisible(const QString& fname) const {
    if (!FcolumnFields || FcolumnFields->Count() == 0) return false;
    const TFieldItem* item = FcolumnFields->GetByName(fname);
    return item && item->Visible();
}

void TBaseTreeviewFrame::SetColumnVisible(const QString& fname, bool value) {
    // The first column cannot be switched off: a request to hide it is turned into one to show it.
    if (!FFirstColumnField.isEmpty() && fname.compare(FFirstColumnField, Qt::CaseInsensitive) == 0) value = true;
    if (!FcolumnFields || FcolumnFields->Count() == 0) return;
    TFieldItem* item = FcolumnFields->GetByName(fname);
    if (!item) return;
    item->SetVisible(value);
    WriteColumnConfig();
}

TTreeListViewColumnAction* TBaseTreeviewFrame::AddColumnAction(const QString& fieldname,
                                                               QTreeView* listview) {
    auto* action = new TTreeListViewColumnAction(fieldname, listview, this);
    // The object name stays as given here, while ColumnMenuPopup later puts another field into
    // FFieldName. The name "field0" thus stands for a menu position, and the handlers below must
    // read FFieldName when they run instead of capturing the field.
    action->setObjectName(FColumnActionPrefix + QLatin1Char('_') + fieldname);
    action->setCheckable(true);
    ActionList1.append(action);
    // triggered comes from a choice by the user, not from setChecked. The ticks that
    // ColumnMenuPopup and the updater set therefore do not write the settings back.
    connect(action, &QAction::triggered, this, [this, action](bool checked) {
        if (action->FListView != GuestListTreeView) return;
        SetColumnVisible(action->FFieldName, checked);
        CreateColumns();
    });
    MarkActionCommand(action);
    FUpdaters.emplace_back(action, [this](QAction* a) {
        auto* column = static_cast<TTreeListViewColumnAction*>(a);
        if (!FcolumnFields || FcolumnFields->Count() == 0) return;
        const TFieldItem* item = FcolumnFields->GetByName(column->FFieldName);
        // A menu position that has not been filled yet still carries its placeholder as field
        // name, finds no item and stays off.
        if (!item) {
            a->setEnabled(false);
            a->setChecked(false);
            return;
        }
        a->setChecked(item->Visible());
        // The two name columns show their state but cannot be switched off from the menu.
        const bool fixed = column->FFieldName.compare(QLatin1String("NAME"), Qt::CaseInsensitive) == 0 ||
                           column->FFieldName.compare(QLatin1String("NAME2"), Qt::CaseInsensitive) == 0;
        a->setEnabled(item->Enabled() && !fixed);
    });
    return action;
}

void TBaseTreeviewFrame::BuildColumnMenu() {
    // Eight positions are made once and filled each time the menu opens, so ColumnMenuPopup must
    // count to the same number. They stay invisible until a field is put into them.
    for (int i = 0; i < 8; ++i) {
        QAction* action = AddColumnAction(QStringLiteral("field") + QString::number(i), GuestListTreeView);
        action->setChecked(false);
        action->setVisible(false);
        PopupMenu2->addAction(action);
    }
    if (!FFirstColumnField.isEmpty()) {
        PopupMenu2->addSeparator();
        PopupMenu2->addAction(FindFrameAction(QStringLiteral("SELECTCOLUMNS")));
    }
}

void TBaseTreeviewFrame::ColumnMenuPopup() {
    const int count = FcolumnFields ? FcolumnFields->Count() : 0;
    for (int i = 0; i < 8; ++i) {
        auto* action = qobject_cast<TTreeListViewColumnAction*>(
            FindFrameAction(FColumnActionPrefix + QStringLiteral("_field") + QString::number(i)));
        if (!action) continue;
        if (i >= count) {
            // Hidden rather than removed, because a later choice of columns may have more fields
            // again.
            action->setVisible(false);
            continue;
        }
        const TFieldItem* item = FcolumnFields->GetField(i);
        action->FFieldName = item->FieldID();
        action->setText(LocalizeString(QStringLiteral("DATA_TEXT"), item->FieldID(), item->FieldID()));
        action->setVisible(true);
        action->setChecked(item->Visible());
    }
    // Must follow the loop: the updaters look up the field by the FFieldName just set and decide
    // whether the entry is enabled.
    UpdateActions();
}

void TBaseTreeviewFrame::ExecuteSelectColumns() {
    if (!FcolumnFields || !FieldSelectionDialog()) return;
    QString text = FcolumnFields->toString();
    // The dialog changes the text in place. With any result but 1 the changed text is dropped and
    // the columns stay as they were.
    if (FieldSelectionDialog()(text) != 1) return;
    // The entries of columnlist point to these field items, so the columns have to be built again
    // as soon as the items are replaced, before something reads the old pointers.
    FcolumnFields->ClearFields();
    FcolumnFields->AddFields(text);
    CreateColumns();
    WriteColumnConfig();
}

// The first source that is not empty wins: the user's setting, then the program's configuration,
// then the caller's default, then the built-in list. The sort settings come from the user's file
// alone. Without user settings they are column 0, ascending, with automatic sorting.
void TBaseTreeviewFrame::ReadColumnSection(const QString& choiceKey, const QString& defaultFields) {
    const QString section = FIniSectionPrefix + QStringLiteral(" Config");
    TCustomIniFile* user = TreeUserSettings();
    QString fields = user ? user->ReadString(section, QStringLiteral("ColumnFields"), QString()) : QString();
    IQVDataServices* services = GetDataServices();
    if (fields.isEmpty() && services)
        fields = services->ReadConfigString(section, QStringLiteral("ColumnFields"), QString());
    if (fields.isEmpty()) fields = defaultFields;
    if (fields.isEmpty())
        fields = QStringLiteral("NAME:1,EVENTROLE:1,CITY:1,COUNTRY:1,PHONE:1,EMAIL:1,SURNAME:1,FIRSTNAME:1,GROUP_GROUPNAME:1");
    FcolumnFields = std::make_unique<TFieldItems>();
    FcolumnFields->AddFields(ListToCommaText(GroupKeyColumnsAsNames(CommaTextToList(fields))));
    if (services) {
        const QString choice = services->ReadConfigString(QStringLiteral("Value Sets"), choiceKey, QString());
        // The further columns the user may switch on; a column the settings already name
        // keeps the user's choice.
        for (const QString& entry : GroupKeyColumnsAsNames(CommaTextToList(choice))) {
            const QString id = entry.section(u':', 0, 0).trimmed();
            // An entry that starts with @ passes without the test and is added in any case.
            if (entry.startsWith(u'@') || !FcolumnFields->GetByName(id)) FcolumnFields->AddFields(entry);
        }
    }
    // The stored number may lie beyond the columns shown now; BuildHeaderColumns then sets it to
    // -1, which means unsorted.
    FSortColumn = user ? user->ReadInteger(section, QStringLiteral("SortColumn"), 0) : 0;
    FSortDirection = user ? user->ReadInteger(section, QStringLiteral("SortDirection"), 0) : 0;
    FAutoSort = user ? user->ReadBool(section, QStringLiteral("AutoSort"), true) : true;
}

void TBaseTreeviewFrame::WriteColumnSection() {
    // A frame without a settings section has no place of its own to write to; it would otherwise
    // store under the bare name " Config".
    if (FIniSectionPrefix.isEmpty() || !FcolumnFields) return;
    TCustomIniFile* user = TreeUserSettings();
    if (!user) return;
    const QString section = FIniSectionPrefix + QStringLiteral(" Config");
    StoreSettings(*user, [this, user, &section] {
        user->WriteString(section, QStringLiteral("ColumnFields"), FcolumnFields->toString());
        user->WriteInteger(section, QStringLiteral("SortColumn"), FSortColumn);
        user->WriteInteger(section, QStringLiteral("SortDirection"), FSortDirection);
        user->WriteBool(section, QStringLiteral("AutoSort"), FAutoSort);
    });
}

void TBaseTreeviewFrame::EnsureFirstColumn(const QString& field) {
    // The list is still missing when a frame names no column choice and so nothing has read one.
    if (!FcolumnFields) FcolumnFields = std::make_unique<TFieldItems>();
    if (TFieldItem* item = FcolumnFields->addField(field + QStringLiteral(":1"))) item->SetIndex(0);
}

void TBaseTreeviewFrame::BuildHeaderColumns() {
    // New columns and widths make the header report moved and resized sections. The flag makes the
    // two handlers ignore these, or building the header would be written to the settings as if the
    // user had dragged something.
    FBuildingColumns = true;
    columnlist.clear();
    QStringList captions;
    QList<Qt::Alignment> alignments;
    QList<int> widths;
    for (int i = 0; FcolumnFields && i < FcolumnFields->Count(); ++i) {
        TFieldItem* item = FcolumnFields->GetField(i);
        if (!item->Visible()) continue;
        // Hidden fields get no column, so column numbers and field numbers differ: with A shown, B
        // hidden and C shown, C is field 2 but column 1. Entry c of columnlist belongs to column c
        // of the model.
        columnlist.append({item->FieldID(), item});
        captions.append(LocalizeString(QStringLiteral("DATA_TEXT"), item->FieldID(), item->FieldID()));
        alignments.append(item->Datatype() == qvBoolean   ? Qt::AlignHCenter
                          : item->Datatype() == qvInteger ? Qt::AlignRight
                                                          : Qt::AlignLeft);
        // The first field is at least 200 wide: a stored 120 becomes 200, while 260 stays. The
        // other fields take their stored width as it is.
        widths.append(i == 0 ? std::max(200, item->Width()) : item->Width());
    }
    FModel->SetColumns(captions, alignments);
    QHeaderView* header = GuestListTreeView->header();
    for (int i = 0; i < widths.size(); ++i) header->resizeSection(i, widths[i]);
    // A column hidden since the last sort can leave the number past the end. It becomes -1 so that
    // neither the header nor SortTree is asked for a column that does not exist.
    if (FSortColumn >= columnlist.size()) FSortColumn = -1;
    if (FSortColumn >= 0)
        header->setSortIndicator(FSortColumn, FSortDirection ? Qt::DescendingOrder : Qt::AscendingOrder);
    else
        header->setSortIndicator(-1, Qt::AscendingOrder);
    FBuildingColumns = false;
}

// ---- Sorting, reordering, resizing -----------------------------------------------------------

void TBaseTreeviewFrame::SortTree() {
    FModel->sort(FSortColumn, FSortDirection ? Qt::DescendingOrder : Qt::AscendingOrder);
    // A column of -1 takes the arrow off the header.
    GuestListTreeView->header()->setSortIndicator(FSortColumn,
                                                  FSortDirection ? Qt::DescendingOrder : Qt::AscendingOrder);
}

// Repeated clicks on one column go round ascending, descending and unsorted. Starting unsorted,
// clicks on column 2 give column 2 with direction 0, then column 2 with direction 1, then column
// -1 with direction 0. A click on another column starts there with ascending order.
void TBaseTreeviewFrame::GuestListTreeViewHeaderClick(int column, Qt::MouseButton button) {
    if (button != Qt::LeftButton || column < 0) return;
    if (column == FSortColumn && FSortDirection == 1) {
        FSortColumn = -1;
        FSortDirection = 0;
    } else if (column != FSortColumn) {
        FSortDirection = 0;
        FSortColumn = column;
    } else {
        FSortDirection = 1;
    }
    SortTree();
    WriteColumnConfig();
}

void TBaseTreeviewFrame::GuestListTreeViewHeaderDragged(int oldpos, int newpos) {
    if (FBuildingColumns || !FcolumnFields) return;
    QHeaderView* header = GuestListTreeView->header();
    if (newpos == 0 || oldpos == 0) {
        // The name column stays first.
        FBuildingColumns = true;
        // Moves the section back from where it was dropped to where it came from. This reports a
        // move again, which the flag keeps from being handled as a new drag.
        header->moveSection(newpos, oldpos);
        FBuildingColumns = false;
        return;
    }
    TFieldItem* moved = FcolumnFields->GetVisibleField(oldpos);
    TFieldItem* target = FcolumnFields->GetVisibleField(newpos);
    if (!moved || !target) return;
    // The positions count shown columns, while the index counts all fields. Going through the
    // target's own index keeps hidden fields between the two from shifting the result.
    moved->SetIndex(target->Index());
    WriteColumnConfig();
    // The header shows the descriptors' order again, logical and visual positions alike.
    CreateColumns();
}

void TBaseTreeviewFrame::GuestListTreeViewColumnResize(int column, int width) {
    if (FBuildingColumns || !FcolumnFields) return;
    // The header reports the column by its logical number, while GetVisibleField counts in the
    // order shown, so the number is translated first.
    const int visual = GuestListTreeView->header()->visualIndex(column);
    if (TFieldItem* item = FcolumnFields->GetVisibleField(visual)) {
        item->SetWidth(width);
        WriteColumnConfig();
    }
}

// ---- Selection -------------------------------------------------------------------------------

std::vector<TTreeNode*> TBaseTreeviewFrame::SelectedNodes() const {
    // The rows are read on the first request after a change and kept until forgetSelected drops
    // them. The caller gets a copy and can change the selection while going through it; the node
    // pointers in it are good only until the tree is rebuilt.
    if (!FSelectedNodes) FSelectedNodes = ReadSelectedNodes();
    return *FSelectedNodes;
}

std::vector<TTreeNode*> TBaseTreeviewFrame::ReadSelectedNodes() const {
    std::vector<TTreeNode*> nodes;
    const QItemSelectionModel* selection = GuestListTreeView->selectionModel();
    if (!selection->hasSelection()) return nodes;
    // Only the selected rows are looked at, read straight from the selection's ranges (asking
    // for the selected rows costs the square of the ranges, and a rebuilt list holds a range
    // per selected row); their tree order comes from their row paths.
    std::vector<std::pair<std::vector<int>, TTreeNode*>> keyed;
    std::unordered_set<const TTreeNode*> seen;
    for (const QItemSelectionRange& range : selection->selection()) {
        if (!range.isValid() || range.left() > 0) continue;
        const QModelIndex parent = range.parent();
        for (int row = range.top(); row <= range.bottom(); ++row) {
            TTreeNode* node = FModel->NodeFromIndex(FModel->index(row, 0, parent));
            // A row split over several ranges is taken once.
            if (!node || !seen.insert(node).second) continue;
            std::vector<int> path;
            // The path holds the row numbers from the top level down. The third child of the
            // second group has {1, 2}; comparing paths puts it after its group {1} and before the
            // next group {2}, which is the order in which the tree shows them.
            for (const TTreeNode* n = node; n && n != FModel->Root(); n = n->Parent) path.insert(path.begin(), n->Row);
            keyed.emplace_back(std::move(path), node);
        }
    }
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    nodes.reserve(keyed.size());
    for (auto& entry : keyed) nodes.push_back(entry.second);
    return nodes;
}

bool TBaseTreeviewFrame::IsSelected(const TTreeNode* node) const {
    return node && GuestListTreeView->selectionModel()->isSelected(FModel->IndexOf(node));
}

void TBaseTreeviewFrame::SetSelected(TTreeNode* node, bool selected) {
    if (!node) return;
    GuestListTreeView->selectionModel()->select(
        FModel->IndexOf(node), (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                                   QItemSelectionModel::Rows);
}

void TBaseTreeviewFrame::ClearSelection() { GuestListTreeView->selectionModel()->clearSelection(); }

void TBaseTreeviewFrame::SetFocusedNode(TTreeNode* node) {
    // NoUpdate moves only the row the keys start from and leaves the selection as it is.
    GuestListTreeView->selectionModel()->setCurrentIndex(FModel->IndexOf(node), QItemSelectionModel::NoUpdate);
}

void TBaseTreeviewFrame::SetExpanded(TTreeNode* node, bool expanded) {
    GuestListTreeView->setExpanded(FModel->IndexOf(node), expanded);
}

bool TBaseTreeviewFrame::IsExpanded(const TTreeNode* node) const {
    return GuestListTreeView->isExpanded(FModel->IndexOf(node));
}

void TBaseTreeviewFrame::SetNodeHidden(TTreeNode* node, bool hidden) {
    // The flag on the node is what the search, the selection and NodeOutOfSight go by, while
    // setRowHidden only tells the view. The two must change together, so a row hidden in the view
    // alone would still be found and selected.
    if (node->Hidden == hidden) return;
    node->Hidden = hidden;
    // Top-level nodes hang under the model's root, for which the view expects an invalid index.
    const QModelIndex parent = node->Parent == FModel->Root() ? QModelIndex() : FModel->IndexOf(node->Parent);
    GuestListTreeView->setRowHidden(node->Row, parent, hidden);
}

// A node counts as out of sight when it or one of its parents is hidden, even if its own flag is
// clear. A row in a closed group does not count, since opening the group shows it. Null gives
// false.
bool TBaseTreeviewFrame::NodeOutOfSight(const TTreeNode* node) {
    for (const TTreeNode* n = node; n; n = n->Parent)
        if (n->Hidden) return true;
    return false;
}

TBaseTreeviewFrame::TTakenRows TBaseTreeviewFrame::TakeRows() const {
    // Without a current row, Current keeps its null GUID, by which SelectTakenRows knows that
    // there is none to restore.
    TTakenRows rows;
    for (const TTreeNode* node : SelectedNodes()) rows.Selected.emplace_back(node->Kind, node->Guid);
    if (const TTreeNode* current = FModel->NodeFromIndex(GuestListTreeView->currentIndex()))
        rows.Current = {current->Kind, current->Guid};
    return rows;
}

bool TBaseTreeviewFrame::SelectTakenRows(const TTakenRows& rows) {
    // Noted before the selection changes: the selectionChanged handler lets go of rows out of
    // sight unless TakenByCommand finds them here. Each return of true must be followed by one
    // EndTakenRows, which takes the entry off again.
    FRowsOfCommands.push_back(rows);
    // With the same rows still chosen nothing is touched, and no selection signals are sent.
    if (TakeRows() == rows) return true;
    QItemSelection selection;
    for (const auto& [kind, guid] : rows.Selected)
        if (TTreeNode* node = FModel->FindNode(kind, guid)) selection.select(FModel->IndexOf(node), FModel->IndexOf(node));
    // Fails only when rows were taken and none of them is left. With three taken and one deleted
    // since, the other two are chosen and the command can go on; a command started without a
    // selection passes as well.
    if (!rows.Selected.empty() && selection.isEmpty()) {
        FRowsOfCommands.pop_back();
        return false;
    }
    QItemSelectionModel* model = GuestListTreeView->selectionModel();
    // The current row is set first because KeepSelectionOnOneLevel measures the allowed level by
    // it when the selection arrives.
    if (TTreeNode* current = rows.Current.second.isNull() ? nullptr : FModel->FindNode(rows.Current.first, rows.Current.second))
        model->setCurrentIndex(FModel->IndexOf(current), QItemSelectionModel::NoUpdate);
    model->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return true;
}

void TBaseTreeviewFrame::EndTakenRows() {
    // The entry goes before the clean-up, or its rows would still count as taken and stay chosen
    // out of sight. When one command runs inside another, the outer one's entry remains and keeps
    // protecting its rows.
    if (!FRowsOfCommands.empty()) FRowsOfCommands.pop_back();
    DeselectRowsOutOfSight();
}

bool TBaseTreeviewFrame::TakenByCommand(const TTreeNode* node) const {
    if (!node) return false;
    if (FClickRow && FClickRow->first == node->Kind && FClickRow->second == node->Guid) return true;
    // All running commands are asked, not only the last, since one may have started inside
    // another.
    for (const TTakenRows& rows : FRowsOfCommands)
        for (const auto& [kind, guid] : rows.Selected)
            if (kind == node->Kind && guid == node->Guid) return true;
    return false;
}

void TBaseTreeviewFrame::DeselectRowsOutOfSight() {
    QItemSelection hidden;
    // Rows a command or a click holds stay chosen until it lets them go.
    for (TTreeNode* node : SelectedNodes())
        if (NodeOutOfSight(node) && !TakenByCommand(node)) hidden.select(FModel->IndexOf(node), FModel->IndexOf(node));
    if (!hidden.isEmpty())
        GuestListTreeView->selectionModel()->select(hidden, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
}

void TBaseTreeviewFrame::HoldClickRow(TTreeNode* node) {
    FClickRow = std::pair(node->Kind, node->Guid);
    // Holds are counted because a press and the context menu can hold the row at the same time:
    // the press makes it 1, the menu 2, the end of the click 1 again, and only the closing of the
    // menu brings it to 0.
    ++FClickRowHolds;
}

void TBaseTreeviewFrame::ReleaseClickRow() {
    // A release without a hold does nothing, and while another hold remains the row stays chosen.
    if (FClickRowHolds == 0 || --FClickRowHolds > 0) return;
    FClickRow.reset();
    DeselectRowsOutOfSight();
}

// Does for a hidden row what the view and eventFilter do for a visible one. True means that the
// event is dealt with.
bool TBaseTreeviewFrame::ClickRowOutOfSight(TTreeNode* node, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A further press within the same click must not take a second hold, since ClickEnded
        // gives back only one.
        if (!FPressTargets->FPressHeld) {
            FPressTargets->FPressHeld = true;
            HoldClickRow(node);
        }
        // Chosen as a press on its row chooses it: alone, or with Ctrl or Shift besides the rows
        // chosen before.
        GuestListTreeViewMouseDown(mouse->position().toPoint());
        FPressOnSelection = QPersistentModelIndex();
        FPickPending = mouse->button() == Qt::LeftButton;
        const QModelIndex index = FModel->IndexOf(node);
        QItemSelectionModel* selection = GuestListTreeView->selectionModel();
        const bool add = mouse->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier);
        // The row survives its selection although it is out of sight, because the hold taken above
        // makes TakenByCommand true for it. It becomes current first, so that the level of the
        // selection is measured by it.
        selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        selection->select(index, (add ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect) |
                                     QItemSelectionModel::Rows);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        const bool picked = FPickPending && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        if (picked) {
            // Cleared before the signal, so that a receiver that opens a window or sends further
            // events finds the press already ended.
            FPickPending = false;
            emit NodePicked();
        }
        return true;
    }
    case QEvent::MouseButtonDblClick:
        SelectionHook();
        return true;
    case QEvent::MouseMove:
        // A row out of sight is not dragged.
        return true;
    case QEvent::ContextMenu: {
        // The menu's commands take the row: it stays chosen until the menu has closed and the
        // command picked in it has started.
        HoldClickRow(node);
        // The menu hides before the picked action is triggered, so releasing at once would take
        // the row from the command. The zero timer puts the release into the next round of the
        // event loop, and the single-shot connection gives exactly one release for this hold.
        connect(
            PopupMenu1, &QMenu::aboutToHide, this, [this] { QTimer::singleShot(0, this, [this] { ReleaseClickRow(); }); },
            Qt::SingleShotConnection);
        PopupMenu1->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    default:
        return false;
    }
}

// Belongs at the end of a filter pass. It remembers the revision of the seating the pass was based
// on, so that FollowSeating can tell whether the result is still up to date; 0 stands for no event
// or no seating.
void TBaseTreeviewFrame::EndFilterPass() {
    DeselectRowsOutOfSight();
    TQV_Event* event = CurrentEvent();
    FFilteredSeating = event && event->RoomSeating() ? event->RoomSeating()->Revision() : 0;
}

void TBaseTreeviewFrame::FollowSeating() {
    TQV_Event* event = CurrentEvent();
    const quint64 seating = event && event->RoomSeating() ? event->RoomSeating()->Revision() : 0;
    // Filters again only when a filter is chosen and the seating has changed since the last pass.
    // The repaint below happens either way, as the rows themselves may show something of the
    // seating.
    if (FCurrentFilter && seating != FFilteredSeating) ApplyFilter(FCurrentFilter);
    GuestListTreeView->viewport()->update();
}

void KeepSelectionOnOneLevel(QItemSelectionModel* selection, const QItemSelection& selected) {
    // The level of the focused node (else of the first selected one) rules; newly selected
    // nodes of another level are let go, so a group and its own members never count twice.
    const auto depth = [](QModelIndex index) {
        // Counts the parents: 0 for a top-level row, 1 for a member of a group.
        int d = 0;
        for (; index.parent().isValid(); index = index.parent()) ++d;
        return d;
    };
    QModelIndex anchor = selection->currentIndex();
    // A current row that is not selected says nothing about the level, so the first selected row
    // takes its place. With a group as the anchor, members that a Shift click swept in are let go
    // again; with a member as the anchor, the groups are.
    if (!anchor.isValid() || !selection->isSelected(anchor)) {
        const QModelIndexList rows = selection->selectedRows();
        if (rows.isEmpty()) return;
        anchor = rows.front();
    }
    const int level = depth(anchor);
    QItemSelection stray;
    // The list holds one index for each cell, so only column 0 is looked at to count a row once.
    // Rows selected earlier are not checked again.
    for (const QModelIndex& index : selected.indexes())
        if (index.column() == 0 && depth(index) != level) stray.select(index, index);
    if (!stray.isEmpty()) selection->select(stray, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
}

void TBaseTreeviewFrame::SetNodeSpanned(TTreeNode* node) {
    const QModelIndex parent = node->Parent == FModel->Root() ? QModelIndex() : FModel->IndexOf(node->Parent);
    // For rows like those of GroupRowData, whose text is in column 0 only and would be cut off at
    // that column's edge.
    GuestListTreeView->setFirstColumnSpanned(node->Row, parent, true);
}

void TBaseTreeviewFrame::SelectAll() {
    // Every row the list shows at its top level: a group stands for its members. The current row
    // goes up to its own top-level row, so that a group's member being current does not make the
    // selection one of members (a selection keeps to the current row's level).
    QItemSelectionModel* selection = GuestListTreeView->selectionModel();
    const TTreeNode* current = FModel->NodeFromIndex(GuestListTreeView->currentIndex());
    while (current && current->Parent && current->Parent != FModel->Root()) current = current->Parent;
    if (current) selection->setCurrentIndex(FModel->IndexOf(current), QItemSelectionModel::NoUpdate);
    QItemSelection all;
    for (const auto& node : FModel->Root()->Children)
        if (!node->Hidden) all.select(FModel->IndexOf(node.get()), FModel->IndexOf(node.get()));
    selection->select(all, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TBaseTreeviewFrame::SelectionChanged(TTreeNode*) {}

QString TBaseTreeviewFrame::SelectionCountText(int selected, int total, int parts, const TSelectionCountText& none,
                                               const TSelectionCountText& one, const TSelectionCountText& several) {
    // parts chooses the text: none for 0 or less, one for 1, several above that. With 3 of 20
    // selected in 2 parts, the text for several receives 3, 20 and 2; the other two texts receive
    // only the first two numbers and must not ask for a third.
    const TSelectionCountText& text = parts <= 0 ? none : parts == 1 ? one : several;
    const QString format = LocalizeString(QStringLiteral("UI_LABELS"), QLatin1String(text.Key), QLatin1String(text.Text));
    return parts > 1 ? FormatText(format, {selected, total, parts}) : FormatText(format, {selected, total});
}

void TBaseTreeviewFrame::ApplyFilter(TQV_Filter*) {}

void TBaseTreeviewFrame::SaveTreeState(TTreeViewState& state) const {
    // The row just inside the upper left corner is the topmost one in view. It is marked in the
    // state so that the scroll position can be found again.
    const TTreeNode* topnode = FModel->NodeFromIndex(GuestListTreeView->indexAt(QPoint(1, 1)));
    for (TTreeNode* node : FModel->AllNodes())
        state.RecordNode(node->Guid, IsExpanded(node), IsSelected(node), node == topnode);
    // The row the keys move from.
    if (const TTreeNode* current = FModel->NodeFromIndex(GuestListTreeView->currentIndex()))
        state.SetFocused(current->Guid);
}

void TBaseTreeviewFrame::CreateFilterActions(QLatin1StringView viewtype) {
    IQVWindowShell* main = WindowShell();
    TQV_FilterSet* filters = main ? main->FilterSet() : nullptr;
    if (!filters) return;
    for (QAction* action : filters->CreateActions(this)) {
        auto* filteraction = dynamic_cast<TGuestFilterAction*>(action);
        TQV_Filter* filter = filteraction ? filters->GetFilter(filteraction->FFilterID) : nullptr;
        // The filter set makes actions for all its filters; those for another kind of view, or
        // without a filter, are deleted here, as this frame would show them without use.
        if (!filter || FilterViewType(filter->FilterType()) != viewtype) {
            delete action;
            continue;
        }
        action->setCheckable(true);
        // The ID is kept rather than the filter itself, which may be gone or replaced by the time
        // the action is triggered. The lookup then gives null, all ticks are cleared and
        // ApplyFilter is called without a filter.
        const QString id = filteraction->FFilterID;
        connect(action, &QAction::triggered, this, [this, id] {
            IQVWindowShell* form = WindowShell();
            FCurrentFilter = form && form->FilterSet() ? form->FilterSet()->GetFilter(id) : nullptr;
            // Keeps exactly the chosen filter ticked. This rests on the actions carrying the
            // filter's ID as object name, as FilterAction does too.
            for (QAction* other : FFilterActions)
                other->setChecked(FCurrentFilter && other->objectName() == FCurrentFilter->filterid());
            ApplyFilter(FCurrentFilter);
            // The filter button names the filter now.
            UpdateActions();
        });
        MarkActionCommand(action);
        FFilterActions.append(action);
        ActionList1.append(action);
    }
    LocalizeActionList(FFilterActions, main ? &main->ActionImages() : nullptr);
}

QAction* TBaseTreeviewFrame::FilterAction(const QString& filterid) const {
    for (QAction* action : FFilterActions)
        if (action->objectName() == filterid) return action;
    return nullptr;
}

void TBaseTreeviewFrame::ClearTree() {
    // The reset is announced before the nodes go, so that the view and the kept selected nodes let
    // go of them first.
    FModel->BeginReset();
    FModel->ClearNodes();
    FModel->EndReset();
}

// ---- Find ------------------------------------------------------------------------------------

TTreeNode* TBaseTreeviewFrame::SearchNode(const QString& findname, TSearchDirection direction,
                                          bool matchcase, bool wraparound) const {
    const std::vector<TTreeNode*> nodes = FModel->AllNodes();
    const int count = int(nodes.size());
    if (count == 0) return nullptr;
    const TGuestNameSearch search(findname, matchcase);
    const int step = direction == TSearchDirection::Below ? 1 : -1;
    int start;
    const std::vector<TTreeNode*> selected = SelectedNodes();
    if (!selected.empty()) {
        // Starts from the first selected node in tree order, so repeated searches go on from the
        // last hit, which SelectFoundNode has selected.
        start = int(std::find(nodes.begin(), nodes.end(), selected.front()) - nodes.begin());
    } else {
        start = step > 0 ? 0 : count - 1;
    }
    int i = start;
    // The step comes before the test, so the start node is tried last. With five nodes, start 2
    // and the direction down, the order is 3, 4, 0, 1, 2. With wraparound, a single match that is
    // already selected is therefore found again; without it the search ends at the last row.
    for (int tested = 0; tested < count; ++tested) {
        i += step;
        if (i < 0 || i >= count) {
            if (!wraparound) return nullptr;
            i = i < 0 ? count - 1 : 0;
        }
        TTreeNode* node = nodes[size_t(i)];
        // Nodes hidden by the filter (or under a hidden parent) are no candidates.
        bool hidden = false;
        for (const TTreeNode* n = node; n && n != FModel->Root(); n = n->Parent) hidden = hidden || n->Hidden;
        if (!hidden) {
            // Rows for which SearchCandidate gives no guest are passed over.
            if (TQV_Guest* guest = SearchCandidate(node); guest && search.Matches(*guest)) return node;
        }
        if (i == start) break;
    }
    return nullptr;
}

void TBaseTreeviewFrame::SelectFoundNode(TTreeNode* node) {
    ClearSelection();
    const QModelIndex index = FModel->IndexOf(node);
    GuestListTreeView->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Also opens the groups the row lies in, so a hit inside a closed group becomes visible.
    GuestListTreeView->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

bool TBaseTreeviewFrame::FindGuestByName(const QString& findname, TSearchDirection direction,
                                         bool matchcase, bool wraparound) {
    return SearchNode(findname, direction, matchcase, wraparound) != nullptr;
}

bool TBaseTreeviewFrame::SelectGuestByName(const QString& findname, TSearchDirection direction,
                                           bool matchcase, bool wraparound) {
    TTreeNode* node = SearchNode(findname, direction, matchcase, wraparound);
    if (!node) return false;
    SelectFoundNode(node);
    return true;
}

void TBaseTreeviewFrame::UpdateFindResults() {
    // Nothing is searched while the bar is closed or the field is empty. This spares a pass over
    // the list at each selection change in frames that search again then.
    if (!FFindText.isEmpty() && !SearchPanel->isHidden()) {
        const bool matchcase = SpeedButton1->isChecked();
        // Both searches wrap around and so go over the same nodes; the two results agree, and a
        // hit in either direction enables both buttons.
        FHasPrevResult = FindGuestByName(FFindText, TSearchDirection::Above, matchcase, true);
        FHasNextResult = FindGuestByName(FFindText, TSearchDirection::Below, matchcase, true);
    } else {
        FHasPrevResult = false;
        FHasNextResult = false;
    }
    QPalette pal = FindEdit->palette();
    // The field turns red only when there is text without a hit. An empty field stays white, as
    // nothing has been looked for yet.
    if (FHasPrevResult || FHasNextResult || FFindText.isEmpty()) {
        pal.setColor(QPalette::Base, Qt::white);
        pal.setColor(QPalette::Text, Qt::black);
    } else {
        pal.setColor(QPalette::Base, QColor(255, 0, 0));
        pal.setColor(QPalette::Text, Qt::white);
    }
    FindEdit->setPalette(pal);
    // Set here directly, so that buttons and actions follow each typed letter without waiting for
    // the next UpdateActions.
    UpButton->setEnabled(FHasPrevResult);
    DownButton->setEnabled(FHasNextResult);
    if (QAction* previous = FindFrameAction(QStringLiteral("FINDGUEST_PREVIOUS"))) previous->setEnabled(FHasPrevResult);
    if (QAction* next = FindFrameAction(QStringLiteral("FINDGUEST_NEXT"))) next->setEnabled(FHasNextResult);
}

void TBaseTreeviewFrame::FindEditChange(const QString& text) {
    FFindText = text;
    UpdateFindResults();
}

void TBaseTreeviewFrame::ShowFindBar() {
    SearchPanel->show();
    // Must follow show, since UpdateFindResults does not search while the panel is hidden.
    UpdateFindResults();
    FindEdit->setFocus();
}

void TBaseTreeviewFrame::HideFindBar() {
    SearchPanel->hide();
    GuestListTreeView->setFocus();
}

// ---- Drag start ------------------------------------------------------------------------------

bool TBaseTreeviewFrame::GuestListTreeViewMouseMove(const QPoint& pos) {
    // The pointer has to move further than this distance in one direction. With a distance of 10,
    // a move of 10 to the right is still a click, while 11 starts the drag. True tells eventFilter
    // that the press has become a drag.
    const int threshold = QApplication::startDragDistance();
    if (pos.y() < 0) return false;
    if (std::abs(pos.x() - FMouseDownPos.x()) <= threshold &&
        std::abs(pos.y() - FMouseDownPos.y()) <= threshold)
        return false;
    StartDrag();
    return true;
}

// ---- Events ----------------------------------------------------------------------------------

void TBaseTreeviewFrame::ListMessage(quint32 message) {
    // The tree is emptied as soon as the guest list is, so that no rows remain for guests that are
    // gone. Other messages have no effect here.
    if (message == WM_GUESTLISTCLEAR) ClearTree();
}

bool TBaseTreeviewFrame::event(QEvent* e) {
    // Messages to the listeners arrive as events of a type of their own and end here; the rest
    // goes to QWidget.
    if (e->type() == TQVListMessageEvent::EventType()) {
        ListMessage(static_cast<TQVListMessageEvent*>(e)->Message());
        return true;
    }
    return QWidget::event(e);
}

// Sees the events of the find field, the header and the tree before they do. True keeps an event
// from its widget, false or the base class lets it through, so each branch that returns true has
// to do all that the widget would have done.
bool TBaseTreeviewFrame::eventFilter(QObject* watched, QEvent* e) {
    if (watched == FindEdit && e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        switch (key->key()) {
        case Qt::Key_Escape:
            HideFindBar();
            return true;
        case Qt::Key_Down:
            // A disabled button ignores the click, so without a hit the arrow keys do nothing. The
            // key is taken either way.
            DownButton->click();
            return true;
        case Qt::Key_Up:
            UpButton->click();
            return true;
        default:
            break;
        }
    }
    if (watched == GuestListTreeView->header()->viewport() && e->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(e);
        QHeaderView* header = GuestListTreeView->header();
        const int column = header->logicalIndexAt(mouse->position().toPoint());
        // A click, not the end of a column drag or resize.
        if (column >= 0 && header->cursor().shape() != Qt::SplitHCursor &&
            (mouse->position().toPoint() - FMouseDownPos).manhattanLength() < QApplication::startDragDistance())
            GuestListTreeViewHeaderClick(column, mouse->button());
        // The header still has to see the release, or it would not end a drag or resize of its
        // own.
        return false;
    }
    if (watched == GuestListTreeView->header()->viewport() && e->type() == QEvent::MouseButtonPress) {
        // Needed at the release, which counts as a sorting click only when the pointer has stayed
        // within the drag distance of this point.
        FMouseDownPos = static_cast<QMouseEvent*>(e)->position().toPoint();
        return false;
    }
    if (watched == GuestListTreeView->viewport()) {
        switch (e->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(e);
            GuestListTreeViewMouseDown(mouse->position().toPoint());
            FPressOnSelection = QPersistentModelIndex();
            // A left press may become a pick. NodePicked follows at the release, unless a drag
            // starts first or the release never arrives here.
            FPickPending = mouse->button() == Qt::LeftButton;
            const QModelIndex index = GuestListTreeView->indexAt(mouse->position().toPoint());
            // The tree starts its drags itself, so the view would make a press on a selected
            // row the only selection at once: several selected guests could never be dragged.
            if (mouse->button() == Qt::LeftButton &&
                !(mouse->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) && index.isValid() &&
                GuestListTreeView->selectionModel()->isSelected(index.siblingAtColumn(0)) &&
                GuestListTreeView->selectionModel()->selectedRows().size() > 1) {
                // The change of selection is put off until the release, when it is clear that the
                // press was no drag. The index is persistent, so it follows its row if rows move
                // in the meantime and becomes invalid if the row goes.
                FPressOnSelection = index;
                // The view does not get this press and so would not take the focus by itself.
                GuestListTreeView->setFocus(Qt::MouseFocusReason);
                return true;
            }
            break;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(e);
            // A release the tree never saw (taken by a window that opened meanwhile).
            if (!(mouse->buttons() & Qt::LeftButton)) FPickPending = false;
            if ((mouse->buttons() & Qt::LeftButton) && !SelectedNodes().empty())
                if (GuestListTreeViewMouseMove(mouse->position().toPoint())) {
                    // The press became a drag: it picked nothing.
                    FPressOnSelection = QPersistentModelIndex();
                    FPickPending = false;
                    return true;
                }
            // The view saw no press: it must not drag-select from an old one.
            if (FPressOnSelection.isValid()) return true;
            break;
        }
        case QEvent::MouseButtonRelease: {
            const bool picked = FPickPending && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton;
            if (picked) FPickPending = false;
            if (FPressOnSelection.isValid()) {
                // A plain click on one of several selected rows: what the press put off is done
                // now, and this row becomes the only selection. The index is copied and the member
                // cleared first, so that the signals below meet a finished press.
                const QModelIndex index = FPressOnSelection;
                FPressOnSelection = QPersistentModelIndex();
                GuestListTreeView->selectionModel()->setCurrentIndex(
                    index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                // The view saw neither press nor release and would not send this signal itself.
                emit GuestListTreeView->clicked(index);
                if (picked) emit NodePicked();
                return true;
            }
            // The ordinary case: the view already selected the row at the press. It still gets the
            // release, after the receivers of NodePicked have run.
            if (picked) emit NodePicked();
            break;
        }
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // A drag-enter event is a drag-move event by inheritance, so one cast serves both.
            auto* drag = static_cast<QDragMoveEvent*>(e);
            TTreeNode* node = FModel->NodeFromIndex(GuestListTreeView->indexAt(drag->position().toPoint()));
            // DragOverNode may change the proposed action, and it also gets drags over the empty
            // part of the list, where node is null.
            Qt::DropAction action = Qt::MoveAction;
            if (DragOverNode(drag->mimeData(), node, action)) {
                drag->setDropAction(action);
                drag->accept();
            } else {
                drag->ignore();
            }
            // The view's own handling would decide again by its own rules, so it does not get the
            // event.
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(e);
            const QPoint pos = drop->position().toPoint();
            const QModelIndex index = GuestListTreeView->indexAt(pos);
            TTreeNode* node = FModel->NodeFromIndex(index);
            int mode = 0; // 0 nowhere, 1 above, 2 on, 3 below
            if (node) {
                const QRect rect = GuestListTreeView->visualRect(index);
                // The upper and lower quarter of a row mean above and below, and the middle half
                // means on it. A row with top 100 and height 32 ends at 131: y 105 is above (less
                // than 108), 115 is on it, and 125 is below (more than 123).
                mode = pos.y() < rect.top() + rect.height() / 4      ? 1
                       : pos.y() > rect.bottom() - rect.height() / 4 ? 3
                                                                     : 2;
            }
            // Asked at the drop and not only at the start, since the event may have become busy
            // while the drag was under way. The data is not touched in that case.
            if (RefuseWhileEventBusy()) {
                drop->ignore();
                return true;
            }
            DropOnNode(drop->mimeData(), node, mode);
            drop->acceptProposedAction();
            return true;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, e);
}

} // namespace qv
