/*
 * Shows the configured data sources in a tree and the rows of one table or query in a grid, from
 * which rows are imported or dragged into the event as guests. Selecting a dataset leads to
 * ShowDataset, which runs it, remembers it in FTable and builds first the column fields and then
 * the grid. Tree nodes and FTable hold plain pointers into the sources, so the shown result must
 * be cleared before a source is changed or deleted, and the tree refreshed afterwards. Changes to
 * sources, queries and columns are written to the configuration as they are made.
 */
#include "exchange/ui/db_explorer.h"

#include "controls/action_localization.h"
#include "controls/menus.h"
#include "dialogs/dynamic_prompt.h"
#include "dialogs/field_sel_form.h"
#include "dynforms/form_field.h"
#include "eventdata/event.h"
#include "eventdata/field_items.h"
#include "eventdata/field_map.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/guest_list.h"
#include "eventdata/import_prompts.h"
#include "exchange/data_sources.h"
#include "exchange/ui/field_map_form.h"
#include "foundation/comma_text.h"
#include "foundation/ini_file.h"
#include "foundation/localization.h"
#include "foundation/prompts.h"
#include "plan/drag_objects.h"
#include "shell/window_shell.h"

#include <QAction>
#include <algorithm>
#include <QApplication>
#include <QScopedValueRollback>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QInputDialog>
#include <QMenu>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qv {

namespace {

// The kinds start at 1 because NodeKind gives 0 for a null item and for an item without a stored
// kind. Neither can then be mistaken for a real node.
enum TNodeKind { nkSource = 1, nkQueries, nkTables, nkQuery, nkTable };
constexpr int kKindRole = Qt::UserRole + 1;
// In the source tree this role holds a pointer to a source, table or query. In the result grid it
// holds the row number of the record instead.
constexpr int kObjectRole = Qt::UserRole + 2;

// A label may hold a backslash followed by the letter n, which becomes a real line break here.
QString NodeLabel(const char* key, const char* def) {
    return LocalizeString(QStringLiteral("UI_LABELS"), QLatin1String(key), QLatin1String(def))
        .replace(QStringLiteral("\\n"), QStringLiteral("\n"));
}

// Whether the name can stand in dbconfig.ini: as a key of "Data Sources" and as the name of
// the source's own section.
bool StorableSourceName(const QString& name) {
    return IniNameProblem(name, true).isEmpty() && IniNameProblem(name, false).isEmpty();
}

void* NodeObject(const QTreeWidgetItem* item) { return item ? item->data(0, kObjectRole).value<void*>() : nullptr; }
int NodeKind(const QTreeWidgetItem* item) { return item ? item->data(0, kKindRole).toInt() : 0; }

// The parent node owns the new item, while the object stays with its source: the node merely keeps
// its address.
QTreeWidgetItem* MakeNode(QTreeWidgetItem* parent, const QString& text, int kind, void* object) {
    auto* item = new QTreeWidgetItem(parent, {text});
    item->setData(0, kKindRole, kind);
    item->setData(0, kObjectRole, QVariant::fromValue(object));
    return item;
}

// An empty result means that the kind is not chosen as a file, and SelectDataSource then opens no
// file dialog.
QString KindFilter(TDataSourceKind kind) {
    switch (kind) {
    case dskMDB:
        return LocalizeString(QStringLiteral("FILE_FILTERS"), QStringLiteral("DB_FILEFILTER_MDB"),
                              QStringLiteral("Access files (*.mdb *.accdb)"));
    case dskCOBRA:
        return LocalizeString(QStringLiteral("FILE_FILTERS"), QStringLiteral("DB_FILEFILTER_COBRA"),
                              QStringLiteral("Address files (*.adr)"));
    case dskXLS:
        return LocalizeString(QStringLiteral("FILE_FILTERS"), QStringLiteral("DB_FILEFILTER_XLS"),
                              QStringLiteral("Spreadsheets (*.xlsx *.xlsm *.xls)"));
    case dskOAB:
        return LocalizeString(QStringLiteral("FILE_FILTERS"), QStringLiteral("DB_FILEFILTER_OAB"),
                              QStringLiteral("Address books (*.vcf)"));
    default:
        return QString();
    }
}

// A row of the result grid: sorted by the text of the sort column, without regard to letter
// case, as the program's language orders it.
class TResultRow : public QTreeWidgetItem {
public:
    bool operator<(const QTreeWidgetItem& other) const override {
        // An item that is not in a tree has no sort column to ask for, so it is compared by its
        // first column.
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        return ThreadNameCollator().compare(text(column), other.text(column)) < 0;
    }
};

// Rows of the result grid are as high as the tallest letters of its font: the dots of capital
// umlauts ("Ärger", "Übersicht") reach above the font's ascent and would be cut off.
class TResultRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        const QFontMetrics metrics(option.font);
        const int tallest = metrics.boundingRect(QStringLiteral("ÄÖÜÅÉgjpy")).height();
        // Four pixels are added to the measured letters, and the style's own height wins when it
        // is larger. Letters 19 pixels high give a row of at least 23.
        size.setHeight(std::max(size.height(), tallest + 4));
        return size;
    }
};

// The result grid: selected rows are dragged onto the guest views as new guests.
class TResultGrid : public QTreeWidget {
public:
    explicit TResultGrid(TDBExplorerFrame* frame, QWidget* parent) : QTreeWidget(parent), FFrame(frame) {
        setItemDelegate(new TResultRowDelegate(this));
    }

protected:
    // Replaces the standard drag of tree items by one that carries guest records. SelectedEntries
    // makes these anew from the selected rows, and the drag object takes them over, so the grid's
    // own data is not touched. Without a usable row no drag starts.
    void startDrag(Qt::DropActions) override {
        std::vector<std::unique_ptr<TGenericDataSet>> entries = FFrame->SelectedEntries();
        if (entries.empty()) return;
        auto drag = std::make_unique<TDBEntryDragObject>(WindowShell() ? WindowShell()->DBDragImages()
                                                                       : QList<QImage>());
        for (auto& entry : entries) drag->AddDBEntry(std::move(entry));
        StartPlanDrag(this, std::move(drag), Qt::CopyAction);
    }

private:
    TDBExplorerFrame* FFrame;
};

} // namespace

// ---- the source tree ---------------------------------------------------------------------------

TDatabaseTreeFrame::TDatabaseTreeFrame(TDBManager* manager, QWidget* owner) : QFrame(owner), Fdbmanager(manager) {
    DBTreeView = new QTreeWidget(this);
    DBTreeView->setObjectName(QStringLiteral("DBTreeView"));
    DBTreeView->setHeaderHidden(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(DBTreeView);
    // Null asks for the whole tree, as there are no nodes yet that could be refreshed singly.
    UpdateDatabaseTree(nullptr);
}

// Rebuilds what lies below one source. The nodes keep addresses of query and table objects, so
// this has to run again after the source's lists change, or a node could point to an object that
// is gone. The two group nodes carry the address of the source itself, which is why SelectNode
// passes over them.
void TDatabaseTreeFrame::FillSource(QTreeWidgetItem* node, TQVDatabase* database) {
    qDeleteAll(node->takeChildren());
    QTreeWidgetItem* queries = MakeNode(node, NodeLabel("DB_NODE_QUERIES", "Queries"), nkQueries, database);
    for (const auto& q : database->GetQueries()) MakeNode(queries, q->Name, nkQuery, q.get());
    QTreeWidgetItem* tables = MakeNode(node, NodeLabel("DB_NODE_TABLES", "Tables"), nkTables, database);
    // Tables not mapped yet are listed in grey, so that they can be mapped.
    for (const auto& t : database->GetTables()) {
        QTreeWidgetItem* item = MakeNode(tables, t->Name, nkTable, t.get());
        if (!t->HasFieldMapping()) item->setForeground(0, QColor(Qt::gray));
    }
}

void TDatabaseTreeFrame::UpdateDatabaseTree(TQVDatabase* database) {
    if (database) {
        // A known source is refreshed in place, so the nodes of the other sources stay as they
        // are, with their expansion. A source that has no node yet falls through to the full
        // rebuild below, just like a null argument.
        for (int i = 0; i < DBTreeView->topLevelItemCount(); ++i)
            if (NodeObject(DBTreeView->topLevelItem(i)) == database) {
                DBTreeView->topLevelItem(i)->setText(0, database->Name());
                FillSource(DBTreeView->topLevelItem(i), database);
                return;
            }
    }
    DBTreeView->clear();
    // Without a manager the tree stays empty.
    if (!Fdbmanager) return;
    for (int i = 0; i < Fdbmanager->GetDatasourceCount(); ++i) {
        TQVDatabase* source = Fdbmanager->GetDatasource(i);
        auto* node = new QTreeWidgetItem(DBTreeView, {source->Name()});
        node->setData(0, kKindRole, nkSource);
        node->setData(0, kObjectRole, QVariant::fromValue(static_cast<void*>(source)));
        FillSource(node, source);
    }
}

// With exact set, a source counts as selected when its own node is current. Otherwise the search
// climbs from a table, query or group node to the top-level node, which holds the source.
TQVDatabase* TDatabaseTreeFrame::GetSelectedDatabase(bool exact) const {
    QTreeWidgetItem* item = DBTreeView->currentItem();
    if (!item || (exact && NodeKind(item) != nkSource)) return nullptr;
    while (item->parent()) item = item->parent();
    return static_cast<TQVDatabase*>(NodeObject(item));
}

// Null for a node of any other kind and when nothing is current, so UpdateActions can use the
// result directly as a yes or no.
TQVDatabaseTable* TDatabaseTreeFrame::GetSelectedTable() const {
    QTreeWidgetItem* item = DBTreeView->currentItem();
    return NodeKind(item) == nkTable ? static_cast<TQVDatabaseTable*>(NodeObject(item)) : nullptr;
}

TQVDatabaseQuery* TDatabaseTreeFrame::GetSelectedQuery() const {
    QTreeWidgetItem* item = DBTreeView->currentItem();
    return NodeKind(item) == nkQuery ? static_cast<TQVDatabaseQuery*>(NodeObject(item)) : nullptr;
}

// A node is either a table or a query, so at most one of the two calls finds something.
TQVDatabaseDataset* TDatabaseTreeFrame::GetSelectedDataset() const {
    if (TQVDatabaseTable* table = GetSelectedTable()) return table;
    return GetSelectedQuery();
}

// Making the node current fires currentItemChanged. In the explorer that opens the rows of a
// mapped table or query unless it is the one already shown, so a call made after a refresh can run
// a query.
void TDatabaseTreeFrame::SelectNode(const void* object) {
    for (QTreeWidgetItemIterator it(DBTreeView); *it; ++it)
        if (NodeObject(*it) == object && NodeKind(*it) != nkQueries && NodeKind(*it) != nkTables) {
            DBTreeView->scrollToItem(*it);
            DBTreeView->setCurrentItem(*it);
            return;
        }
}

// ---- the explorer ------------------------------------------------------------------------------

TDBExplorerFrame::TDBExplorerFrame(QWidget* owner) : QFrame(owner) {
    setObjectName(QStringLiteral("DBExplorerFrame"));
    // The methods below open their dialogs through these function members and not directly, so
    // another function can be put in place of a dialog without touching them.
    FShowDialog = [](const QString& formid, TGenericDataSet& data, QAction* validate, const QList<QAction*>& extra) {
        return ShowDynamicDialog(formid, data, validate, extra);
    };
    FShowMapDialog = [](TGenericDataSet& data) { return ShowFieldMapDialog(data); };
    FSelectColumns = [](QString& columns, const QString& mapping) { return SelectFieldsDialog(columns, mapping); };
    FChooseFile = [this](const QString& filter) {
        return QFileDialog::getOpenFileName(this, QString(), QString(), filter);
    };
    ToolBar = new QToolBar(this);
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto* splitter = new QSplitter(this);
    DatabaseTreeFrame = new TDatabaseTreeFrame(DataSourceManager(), splitter);
    GuestListTreeView = new TResultGrid(this, splitter);
    GuestListTreeView->setDragEnabled(true);
    GuestListTreeView->setDragDropMode(QAbstractItemView::DragOnly);
    GuestListTreeView->setObjectName(QStringLiteral("GuestListTreeView"));
    GuestListTreeView->setRootIsDecorated(false);
    GuestListTreeView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    GuestListTreeView->setSortingEnabled(true);
    // Nothing shown: no columns (a tree's default column would show a stray "1").
    GuestListTreeView->setColumnCount(0);
    splitter->setStretchFactor(1, 3);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ToolBar);
    layout->addWidget(splitter);

    // Each action that UpdateActions or InitMenus looks up by name has to be created here first.
    // UpdateActions uses the found action without a null test, so a name left out or misspelt
    // would crash it.
    AddFrameAction("DB_ADD_DATABASE", [this] { AddDatabase(); });
    AddFrameAction("DB_MODIFY_DATABASE", [this] { ModifyDatabase(); });
    AddFrameAction("DB_REMOVE_DATABASE", [this] { RemoveDatabase(); });
    AddFrameAction("DB_ADD_QUERY", [this] { AddQuery(); });
    AddFrameAction("DB_MODIFY_QUERY", [this] { ModifyQuery(); });
    AddFrameAction("DB_MODIFY_DATASET", [this] { ModifyDataset(DatabaseTreeFrame->GetSelectedDataset()); });
    AddFrameAction("DBRESULTS_SELECTALL", [this] { GuestListTreeView->selectAll(); });
    // The import takes the rows into the event, as it holds them with what is being typed.
    AddFrameAction("DBRESULTS_IMPORT", [this] { ImportSelected(); }, TCommandKind::TakesEvent);
    AddFrameAction("SELECTCOLUMNS", [this] { SelectColumns(); });
    PopupMenu1 = new QMenu(this);
    PopupMenu2 = new QMenu(this);
    PopupMenu3 = new QMenu(this);
    // The column menu: the first eight columns to switch on and off, and the column chooser.
    for (int i = 0; i < 8; ++i) {
        const QString name = QStringLiteral("DBCOLUMN_field%1").arg(i);
        // No command is passed, because the handler needs the checked state and is connected to
        // the action separately below.
        QAction* column = AddFrameAction(name.toLatin1().constData(), nullptr);
        column->setCheckable(true);
        column->setVisible(false);
        connect(column, &QAction::triggered, this, [this, i](bool checked) {
            // The number in the action's name is the position in FcolumnFields, hidden fields
            // included. The test guards against a list that is gone or has become shorter.
            if (!FcolumnFields || i >= FcolumnFields->Count()) return;
            FcolumnFields->GetField(i)->SetVisible(checked);
            BuildColumns();
            SaveColumns();
        });
        PopupMenu2->addAction(column);
    }
    PopupMenu2->addSeparator();
    PopupMenu2->addAction(FindFrameAction(QStringLiteral("SELECTCOLUMNS")));
    connect(PopupMenu2, &QMenu::aboutToShow, this, &TDBExplorerFrame::ColumnMenuPopup);
    connect(PopupMenu1, &QMenu::aboutToShow, this, &TDBExplorerFrame::UpdateActions);
    connect(PopupMenu3, &QMenu::aboutToShow, this, &TDBExplorerFrame::UpdateActions);

    QTreeWidget* tree = DatabaseTreeFrame->DBTreeView;
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tree, &QWidget::customContextMenuRequested, this, [this, tree](const QPoint& pos) {
        // A right click makes the node under the mouse current first, so that the menu's actions
        // apply to it. On empty space the current node stays.
        if (QTreeWidgetItem* item = tree->itemAt(pos)) tree->setCurrentItem(item);
        PopupMenu1->popup(tree->viewport()->mapToGlobal(pos));
    });
    GuestListTreeView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(GuestListTreeView, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        PopupMenu3->popup(GuestListTreeView->viewport()->mapToGlobal(pos));
    });
    QHeaderView* header = GuestListTreeView->header();
    header->setSectionsMovable(true);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QWidget::customContextMenuRequested, this,
            [this, header](const QPoint& pos) { PopupMenu2->popup(header->mapToGlobal(pos)); });
    // The signal's first argument, the logical section, is ignored: ColumnDragged works with the
    // old and new visual positions.
    connect(header, &QHeaderView::sectionMoved, this,
            [this](int, int oldpos, int newpos) { ColumnDragged(oldpos, newpos); });
    connect(header, &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        // BuildColumns sets widths itself, and those must not be stored as if the user had dragged
        // them. The section number is looked up in columnlist, as hidden fields have no section.
        if (FBuildingColumns || !FcolumnFields || column >= columnlist.size()) return;
        if (TFieldItem* item = FcolumnFields->GetByName(columnlist.at(column))) item->SetWidth(width);
        // Kept in the configuration, which goes to disk with the next save or at the end (a
        // configuration that cannot take it is said by that save).
        if (FTable) {
            FTable->ColumnSelection = FcolumnFields->toString();
            if (TCustomIniFile* ini = FTable->Database()->Config())
                StoreSettings(*ini, [this] { FTable->SaveColumns(); });
        }
    });

    InitMenus();
    UpdateFormUIL();
    connect(tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        const int kind = NodeKind(item);
        if (kind == nkTable || kind == nkQuery) ShowDataset(static_cast<TQVDatabaseDataset*>(NodeObject(item)));
    });
    connect(tree, &QTreeWidget::currentItemChanged, this, &TDBExplorerFrame::UpdateActions);
    // Selecting a mapped table or query, by mouse or keys, shows its rows; an unmapped one
    // waits for a double click, which maps it first.
    connect(tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // The tree reports a null item when nothing is current any more, for instance after it was
        // cleared.
        const int kind = item ? NodeKind(item) : -1;
        if (kind != nkTable && kind != nkQuery) return;
        auto* dataset = static_cast<TQVDatabaseDataset*>(NodeObject(item));
        // The comparison with FTable keeps a tree refresh, which selects the same dataset again,
        // from running its query a second time.
        if (dataset && dataset != FTable && dataset->HasFieldMapping()) ShowDataset(dataset);
    });
    connect(GuestListTreeView, &QTreeWidget::itemSelectionChanged, this, &TDBExplorerFrame::UpdateActions);
    UpdateActions();
}

TDBExplorerFrame::~TDBExplorerFrame() = default;

void TDBExplorerFrame::InitMenus() {
    IQVWindowShell* shell = WindowShell();
    if (!shell) {
        // Without a shell there are no menu definitions, so a fixed set of actions goes on the
        // toolbar. A widget holds an action once, so a repeated call does not double the buttons.
        for (const char* name : {"DB_ADD_DATABASE", "DB_REMOVE_DATABASE", "DB_ADD_QUERY", "DB_MODIFY_DATASET", "DBRESULTS_IMPORT"})
            ToolBar->addAction(FindFrameAction(QLatin1String(name)));
        return;
    }
    // The frame owns the actions, so clearing the bar and menus detaches them without deleting
    // them. PopupMenu2, the column menu, is left out because the constructor fills it and no
    // definition does.
    ToolBar->clear();
    PopupMenu1->clear();
    PopupMenu3->clear();
    shell->ConfigureToolbarFromDefinition(ToolBar, QStringLiteral("DATABASETREE_TOOLBAR"), &FActions);
    shell->ConfigurePopupMenuFromDefinition(PopupMenu1, QStringLiteral("DATABASETREE_CONTEXTMENU"), &FActions);
    shell->ConfigurePopupMenuFromDefinition(PopupMenu3, QStringLiteral("DATABASERESULTS_CONTEXTMENU"), &FActions);
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
}

// Brings all texts into the current language: action captions, then bar and menus, tree labels
// and, through FillGrid, the column headings. The tree is rebuilt completely, which loses its
// selection, while the shown dataset stays in the grid.
void TDBExplorerFrame::UpdateFormUIL() {
    // The column actions take the captions of their columns when the column menu opens.
    QList<QAction*> named;
    for (QAction* action : std::as_const(FActions))
        if (!action->objectName().startsWith(QLatin1String("DBCOLUMN_"))) named.append(action);
    LocalizeActionList(named, nullptr);
    InitMenus();
    DatabaseTreeFrame->UpdateDatabaseTree(nullptr);
    FillGrid();
}

// Creates an action under the given name and registers it in FActions, where FindFrameAction and
// the shell's menu definitions find it. An empty run leaves the action unconnected, so the caller
// has to connect it.
QAction* TDBExplorerFrame::AddFrameAction(const char* name, std::function<void()> run, TCommandKind kind) {
    auto* action = new QAction(this);
    action->setObjectName(QLatin1String(name));
    if (run) ConnectCommand(action, kind, this, [run = std::move(run)] { run(); });
    FActions.append(action);
    return action;
}

// The comparison is exact, including letter case, and an unknown name gives null.
QAction* TDBExplorerFrame::FindFrameAction(const QString& name) const {
    for (QAction* a : FActions)
        if (a->objectName() == name) return a;
    return nullptr;
}

void TDBExplorerFrame::UpdateActions() {
    // The pointers passed below turn into yes or no: an action is on when the getter finds its
    // object.
    const auto enable = [this](const char* name, bool on) { FindFrameAction(QLatin1String(name))->setEnabled(on); };
    enable("DB_MODIFY_DATABASE", DatabaseTreeFrame->GetSelectedDatabase(false));
    // Removing asks for the source's own node, whereas modifying also works from any node below
    // it. A source is thus not deleted while one of its tables is selected.
    enable("DB_REMOVE_DATABASE", DatabaseTreeFrame->GetSelectedDatabase(true));
    enable("DB_ADD_QUERY", DatabaseTreeFrame->GetSelectedDatabase(false));
    enable("DB_MODIFY_QUERY", DatabaseTreeFrame->GetSelectedQuery());
    enable("DB_MODIFY_DATASET", DatabaseTreeFrame->GetSelectedDataset());
    enable("DBRESULTS_SELECTALL", GuestListTreeView->topLevelItemCount() > 0);
    // An import needs selected rows and also an open event to take them.
    enable("DBRESULTS_IMPORT", !GuestListTreeView->selectedItems().isEmpty() && WindowShell() && WindowShell()->EventData());
    enable("SELECTCOLUMNS", FcolumnFields && FcolumnFields->Count() > 0);
}

// Fills in the connection string by a choice that fits the kind: a data source name for ODBC, a
// file for the kinds with a file filter. Cancelling, or a kind with neither, leaves the string in
// the record as it was. A name already in use ends the method before anything is asked.
void TDBExplorerFrame::SelectDataSource(TGenericDataSet& data) {
    const QString name = data.GetField(QStringLiteral("DB_NAME")).trimmed();
    const TDataSourceKind kind = DataSourceKindOf(data.GetField(QStringLiteral("DB_TYPE")).trimmed());
    if (DataSourceManager() && DataSourceManager()->FindByName(name)) {
        ShowInformationFmt(QStringLiteral("DATASOURCENAME_ALREADY_EXISTS"), {name});
        return;
    }
    QString connect;
    if (kind == dskODBC) {
        const QStringList sources = ListOdbcDataSources();
        bool ok = false;
        // The list can be edited, so a name that is not among the listed ones may be typed.
        // Entering "Guests" gives the string "DSN=Guests;".
        const QString dsn = QInputDialog::getItem(this, QString(), QStringLiteral("DSN"), sources, 0, true, &ok);
        if (ok && !dsn.trimmed().isEmpty()) connect = QStringLiteral("DSN=%1;").arg(dsn.trimmed());
    } else if (const QString filter = KindFilter(kind); !filter.isEmpty()) {
        const QString file = FChooseFile(filter);
        if (!file.isEmpty()) connect = FileConnectionString(kind, file);
    }
    if (!connect.isEmpty()) data.SetField(QStringLiteral("DB_CONNECTSTRING"), connect);
}

// The actions every source dialog offers: the connection string editor.
void TDBExplorerFrame::ConfigDataSource(TDynamicPromptForm* owner) {
    if (!owner) return;
    TGenericDataSet* outer = owner->WorkingCopy();
    // The editor works on a record of its own holding just the string and the password. The outer
    // dialog gets them back after confirmation, so cancelling changes nothing there.
    TGenericDataSet data;
    data.SetField(QStringLiteral("DB_CONNECTSTRING"), outer->GetField(QStringLiteral("DB_CONNECTSTRING")));
    data.SetField(QStringLiteral("DB_PASSWORD"), outer->GetField(QStringLiteral("DB_PASSWORD")));
    // The action lives on the stack, so the dialog that uses it must have closed before this
    // method returns. Its connection ends with it.
    QAction test;
    test.setObjectName(QStringLiteral("DB_CONNECT_TEST"));
    connect(&test, &QAction::triggered, this, [] {
        // The form is looked up when the action fires, as it does not exist yet when the handler
        // is connected.
        TDynamicPromptForm* form = CurrentDynamicPromptForm();
        if (!form) return;
        TGenericDataSet* copy = form->WorkingCopy();
        const QString connect = copy->GetField(QStringLiteral("DB_CONNECTSTRING")).trimmed();
        QString result;
        // A string that names a link file is answered with a refusal and never reaches
        // TestConnection.
        if (connect.startsWith(QLatin1String("udl:"), Qt::CaseInsensitive)) {
            result = PromptText(QStringLiteral("DATASOURCE_UDL_REFUSED"), {connect});
        } else {
            QString error;
            QApplication::setOverrideCursor(Qt::WaitCursor);
            // A negative count marks a failure described in error. Zero tables is still a working
            // connection and is reported as such.
            const int tables = TestConnection(connect, copy->GetField(QStringLiteral("DB_PASSWORD")), error);
            QApplication::restoreOverrideCursor();
            result = tables < 0 ? error
                                : LocalizeString(QStringLiteral("UI_LABELS"), QStringLiteral("DB_CONNECT_TEST_OK"),
                                                 QStringLiteral("Connection OK\\n%1 tables"))
                                      .replace(QStringLiteral("\\n"), QStringLiteral("\n"))
                                      .arg(tables);
        }
        form->SetValue(QStringLiteral("DB_CONNECT_RESULT"), result);
    });
    if (!FShowDialog(QStringLiteral("CONFIG_DATASOURCE"), data, nullptr, {&test})) return;
    // A password typed into the string goes to the password field, never into the string.
    QString password;
    const QString connect = StripConnectionPassword(data.GetField(QStringLiteral("DB_CONNECTSTRING")).trimmed(), &password);
    // A password found in the string takes precedence over the password field, which is used when
    // the string held none.
    if (password.isEmpty()) password = data.GetField(QStringLiteral("DB_PASSWORD"));
    owner->SetValue(QStringLiteral("DB_PASSWORD"), password);
    owner->SetValue(QStringLiteral("DB_CONNECTSTRING"), connect);
}

// Runs the dialog for a new source and, once it is confirmed, creates the source, hands it to the
// manager, saves it and selects its node. The three actions live on this method's stack, so they
// are valid just while the dialog runs.
void TDBExplorerFrame::AddDatabase() {
    TDBManager* manager = DataSourceManager();
    if (!manager) return;
    TGenericDataSet data;
    data.SetField(QStringLiteral("DB_REASON"), QStringLiteral("NEW_DB"));
    data.SetField(QStringLiteral("DB_TYPE"), QStringLiteral("MDB"));
    QAction select;
    select.setObjectName(QStringLiteral("SELECT_DATASOURCE"));
    connect(&select, &QAction::triggered, this, [this] {
        TDynamicPromptForm* form = CurrentDynamicPromptForm();
        if (!form) return;
        TGenericDataSet* copy = form->WorkingCopy();
        // A connection string of any kind is typed in the connection editor.
        if (DataSourceKindOf(copy->GetField(QStringLiteral("DB_TYPE")).trimmed()) == dskADO) {
            ConfigDataSource(form);
            return;
        }
        SelectDataSource(*copy);
        // SelectDataSource changed the working copy alone; SetValue also brings the string into
        // the form.
        form->SetValue(QStringLiteral("DB_CONNECTSTRING"), copy->GetField(QStringLiteral("DB_CONNECTSTRING")));
    });
    QAction config;
    config.setObjectName(QStringLiteral("CONFIG_DATASOURCE"));
    connect(&config, &QAction::triggered, this, [this] { ConfigDataSource(CurrentDynamicPromptForm()); });
    QAction validate;
    // Each refused input gets a message and leaves validate disabled, whereas input that passes
    // leaves it as it was. Name and string are trimmed here just as they are after the dialog, so
    // what is checked is what gets used.
    connect(&validate, &QAction::triggered, this, [&validate, manager] {
        TDynamicPromptForm* form = CurrentDynamicPromptForm();
        TGenericDataSet* copy = form ? form->WorkingCopy() : nullptr;
        if (!copy) return;
        const QString name = copy->GetField(QStringLiteral("DB_NAME")).trimmed();
        if (name.isEmpty() || copy->GetField(QStringLiteral("DB_CONNECTSTRING")).trimmed().isEmpty()) {
            ShowInformationFmt(QStringLiteral("DATASOURCE_INCOMPLETE"));
            validate.setEnabled(false);
        } else if (!StorableSourceName(name)) {
            ShowInformationFmt(QStringLiteral("DATASOURCE_NAME_REFUSED"), {name});
            validate.setEnabled(false);
        } else if (manager->FindByName(name)) {
            ShowInformationFmt(QStringLiteral("DATASOURCENAME_ALREADY_EXISTS"), {name});
            validate.setEnabled(false);
        }
    });
    if (!FShowDialog(QStringLiteral("ADD_DATABASE"), data, &validate, {&select, &config})) return;
    const QString connect = data.GetField(QStringLiteral("DB_CONNECTSTRING")).trimmed();
    // This refusal comes after the dialog has closed and before a source is created, so nothing
    // has to be undone.
    if (connect.startsWith(QLatin1String("udl:"), Qt::CaseInsensitive)) {
        ShowErrorFmt(QStringLiteral("DATASOURCE_UDL_REFUSED"), {connect});
        return;
    }
    // The manager keeps the new source, as it keeps those it read from the file.
    TQVDatabase* source =
        manager->Keep(std::make_unique<TQVDatabase>(manager, connect, data.GetField(QStringLiteral("DB_NAME")).trimmed()));
    // The password is set before SaveSource, so that it is part of what is saved.
    if (const QString password = data.GetField(QStringLiteral("DB_PASSWORD")); !password.isEmpty())
        source->SetPassword(password);
    SaveSource(source);
    DatabaseTreeFrame->UpdateDatabaseTree(nullptr);
    DatabaseTreeFrame->SelectNode(source);
    UpdateActions();
}

// Saves the source and tells the user what did not work. An error the caller already has, such as
// one from Rename, comes in through fileError. Any text there after saving is reported as a
// failure of the file, and the message about the password is then left out.
void TDBExplorerFrame::SaveSource(TQVDatabase* source, QString fileError) {
    const QString notStored = source->SaveDatasource(&fileError);
    if (!fileError.isEmpty()) {
        ShowErrorFmt(QStringLiteral("DATASOURCE_NOT_STORED"),
                     {source->Name(), QDir::toNativeSeparators(source->Config()->FileName()), fileError});
        return;
    }
    if (notStored.isEmpty()) return;
    // Here the file was written but a password matter remains. PasswordInFile chooses between the
    // message that passwords are still in the file and the one that the password was not stored.
    ShowWarningFmt(source->PasswordInFile() ? QStringLiteral("DATASOURCE_PASSWORDS_LEFT_IN_FILE")
                                            : QStringLiteral("DATASOURCE_PASSWORD_NOT_STORED"),
                   {source->Name(), notStored});
}

void TDBExplorerFrame::ModifyDatabase() {
    TDBManager* manager = DataSourceManager();
    TQVDatabase* source = DatabaseTreeFrame->GetSelectedDatabase(false);
    if (!manager || !source) return;
    TGenericDataSet data;
    // The password field is left unset, so the dialog does not show the stored password. An empty
    // field afterwards means that the password is to stay as it is.
    data.SetField(QStringLiteral("DB_REASON"), QStringLiteral("MODIFY_DB"));
    data.SetField(QStringLiteral("DB_NAME"), source->Name());
    // A source that uses a link file appears with the prefix, for example "udl:guests.udl". The
    // validation below refuses this form, so the dialog is confirmed once a real connection string
    // has replaced it.
    data.SetField(QStringLiteral("DB_CONNECTSTRING"),
                  source->datalinkfile.isEmpty() ? source->connectstring : QStringLiteral("udl:") + source->datalinkfile);
    data.SetField(QStringLiteral("DB_CONFIGDB"), source->Handle());
    QAction config;
    config.setObjectName(QStringLiteral("CONFIG_DATASOURCE"));
    connect(&config, &QAction::triggered, this, [this] { ConfigDataSource(CurrentDynamicPromptForm()); });
    QAction mapping;
    mapping.setObjectName(QStringLiteral("CONFIG_DATASET"));
    connect(&mapping, &QAction::triggered, this, [this, source] { ConfigDataset(source); });
    QAction validate;
    connect(&validate, &QAction::triggered, this, [&validate, manager, source] {
        TDynamicPromptForm* form = CurrentDynamicPromptForm();
        TGenericDataSet* copy = form ? form->WorkingCopy() : nullptr;
        if (!copy) return;
        const QString name = copy->GetField(QStringLiteral("DB_NAME")).trimmed();
        const QString connect = copy->GetField(QStringLiteral("DB_CONNECTSTRING")).trimmed();
        TQVDatabase* other = manager->FindByName(name);
        if (name.isEmpty() || connect.isEmpty()) {
            ShowInformationFmt(QStringLiteral("DATASOURCE_INCOMPLETE"));
            validate.setEnabled(false);
        } else if (name != source->Name() && !StorableSourceName(name)) {
            ShowInformationFmt(QStringLiteral("DATASOURCE_NAME_REFUSED"), {name});
            validate.setEnabled(false);
        } else if (other && other != source) {
            ShowInformationFmt(QStringLiteral("DATASOURCENAME_ALREADY_EXISTS"), {name});
            validate.setEnabled(false);
        } else if (connect.startsWith(QLatin1String("udl:"), Qt::CaseInsensitive)) {
            ShowErrorFmt(QStringLiteral("DATASOURCE_UDL_REFUSED"), {connect});
            validate.setEnabled(false);
        }
    });
    if (!FShowDialog(QStringLiteral("MODIFY_DATABASE"), data, &validate, {&config, &mapping})) return;
    const QString name = data.GetField(QStringLiteral("DB_NAME")).trimmed();
    const QString connect = data.GetField(QStringLiteral("DB_CONNECTSTRING")).trimmed();
    const QString password = data.GetField(QStringLiteral("DB_PASSWORD"));
    // Modified sources are kept in the file, not only for this run.
    QString fileError;
    if (name != source->Name()) fileError = source->Rename(name);
    // A new string, a typed password or a link file still in use each lead to setting the
    // connection again. A mere change of name skips this, and the shown rows stay.
    if (connect != source->connectstring || !password.isEmpty() || !source->datalinkfile.isEmpty()) {
        // The grid reads from a dataset of this source, so it is emptied before the connection
        // changes under it.
        ClearShown(source);
        source->SetConnectString(connect);
        if (!password.isEmpty()) source->SetPassword(password);
    }
    SaveSource(source, fileError);
    DatabaseTreeFrame->UpdateDatabaseTree(source);
    DatabaseTreeFrame->SelectNode(source);
    UpdateActions();
}

// Drops the shown dataset if it belongs to this source. It must run before the source is changed
// or deleted, since FTable is a plain pointer into it. With FTable null, FillGrid empties rows and
// columns.
void TDBExplorerFrame::ClearShown(TQVDatabase* source) {
    if (!FTable || FTable->Database() != source) return;
    FTable = nullptr;
    FcolumnFields.reset();
    FillGrid();
}

void TDBExplorerFrame::RemoveDatabase() {
    TQVDatabase* source = DatabaseTreeFrame->GetSelectedDatabase(true);
    if (!source || AskYesNo(QStringLiteral("CONFIRM_DATABASE_DELETE"), {source->Name()}, 1) != mrYes) return;
    ClearShown(source);
    // Name and file path are copied because the message at the end comes after the source object
    // has been deleted.
    const QString name = source->Name();
    const QString file = source->Config() ? QDir::toNativeSeparators(source->Config()->FileName()) : QString();
    const QString error = source->Delete();
    delete source;
    // The nodes still hold addresses of the deleted source and its datasets, so the tree is
    // rebuilt before UpdateActions asks it for the selection. This happens even if removing the
    // source reported an error, which is shown last.
    DatabaseTreeFrame->UpdateDatabaseTree(nullptr);
    UpdateActions();
    if (!error.isEmpty()) ShowErrorFmt(QStringLiteral("DATASOURCE_NOT_REMOVED"), {name, file, error});
}

// Runs the SQL against the source that the record names by its handle and writes the outcome back
// into the record. With an unknown handle or empty SQL it leaves the record, and any earlier
// outcome in it, unchanged.
void TDBExplorerFrame::TestQuery(TGenericDataSet& data) {
    TDBManager* manager = DataSourceManager();
    TQVDatabase* source = manager ? manager->FindByHandle(data.GetField(QStringLiteral("DB_CONFIGDB"))) : nullptr;
    const QString sql = data.GetField(QStringLiteral("DB_DATASET_SQL")).trimmed();
    if (!source || sql.isEmpty()) return;
    data.SetField(QStringLiteral("DB_DATASET_SQL_RESULT"), QueryTestResult(*source, sql));
}

void TDBExplorerFrame::AddQuery() {
    TQVDatabase* source = DatabaseTreeFrame->GetSelectedDatabase(false);
    if (!source) return;
    TGenericDataSet data;
    data.SetField(QStringLiteral("DB_NAME"), source->Name());
    // The handle lets TestQuery find the source again from the record alone.
    data.SetField(QStringLiteral("DB_CONFIGDB"), source->Handle());
    QAction test(QStringLiteral("DB_QUERY_TEST"));
    test.setObjectName(QStringLiteral("DB_QUERY_TEST"));
    connect(&test, &QAction::triggered, this, [this] {
        TDynamicPromptForm* form = CurrentDynamicPromptForm();
        if (!form) return;
        TestQuery(*form->WorkingCopy());
        // TestQuery wrote into the working copy; SetValue makes the outcome visible in the open
        // form.
        form->SetValue(QStringLiteral("DB_DATASET_SQL_RESULT"),
                       form->WorkingCopy()->GetField(QStringLiteral("DB_DATASET_SQL_RESULT")));
    });
    if (!FShowDialog(QStringLiteral("ADD_DBQUERY"), data, nullptr, {&test})) return;
    const QString name = data.GetField(QStringLiteral("DB_QUERY_NAME")).trimmed();
    const QString sql = data.GetField(QStringLiteral("DB_DATASET_SQL")).trimmed();
    // Nothing is added when the name or the SQL is empty, or when the source already has a dataset
    // of that name.
    if (name.isEmpty() || sql.isEmpty() || source->GetDataset(name)) return;
    TQVDatabaseQuery* query = source->AddQuery(name, sql);
    DatabaseTreeFrame->UpdateDatabaseTree(source);
    DatabaseTreeFrame->SelectNode(query);
    // The query is already part of the source and visible in the tree when it is written. A source
    // without a configuration gets the query with no attempt to store it.
    if (TCustomIniFile* ini = source->Config())
        StoreSettingsOrSay(*ini, [query, ini] {
            query->SaveQuery();
            ini->UpdateFile();
        });
}

void TDBExplorerFrame::ModifyQuery() {
    TQVDatabaseQuery* query = DatabaseTreeFrame->GetSelectedQuery();
    if (!query) return;
    TQVDatabase* source = query->Database();
    TGenericDataSet data;
    PrepareFieldMapRecord(*query, QStringLiteral("QUERY"), data);
    FShowMapDialog(data);
    // The dialog may have added queries and changed SQL: the source is read again.
    if (FTable && FTable->Database() == source) FillGrid();
    DatabaseTreeFrame->UpdateDatabaseTree(source);
    DatabaseTreeFrame->SelectNode(query);
    UpdateActions();
}

// Opens the mapping dialog for a table or query and refreshes the tree, where a table with a new
// mapping loses its grey. Selecting the node again can open the rows through the tree's handler.
// When ShowDataset is the caller, its FShowingDataset flag prevents that.
void TDBExplorerFrame::ModifyDataset(TQVDatabaseDataset* dataset) {
    if (!dataset) return;
    TQVDatabase* source = dataset->Database();
    TGenericDataSet data;
    PrepareFieldMapRecord(*dataset, QStringLiteral("MODIFYQUERY"), data);
    FShowMapDialog(data);
    DatabaseTreeFrame->UpdateDatabaseTree(source);
    DatabaseTreeFrame->SelectNode(dataset);
    UpdateActions();
}

void TDBExplorerFrame::ConfigDataset(TQVDatabase* source) {
    if (!source) return;
    // The mapping dialog starts from one dataset: the first table or, in a source without tables,
    // the first query. With neither there is nothing to map, and the message passes on the
    // source's last error.
    TQVDatabaseDataset* first = source->GetTableCount() > 0 ? static_cast<TQVDatabaseDataset*>(source->GetTables().front().get())
                                : source->GetQueryCount() > 0 ? source->GetQueries().front().get()
                                                              : nullptr;
    if (!first) {
        ShowInformationFmt(QStringLiteral("DATASOURCE_NO_TABLES"), {source->Name(), source->LastError()});
        return;
    }
    TGenericDataSet data;
    PrepareFieldMapRecord(*first, QStringLiteral("MODIFYQUERY"), data);
    FShowMapDialog(data);
    DatabaseTreeFrame->UpdateDatabaseTree(source);
    DatabaseTreeFrame->SelectNode(source);
    // SelectNode made the source node current; opening it shows its groups after the rebuild.
    if (QTreeWidgetItem* node = DatabaseTreeFrame->DBTreeView->currentItem()) node->setExpanded(true);
}

void TDBExplorerFrame::ShowDataset(TQVDatabaseDataset* dataset) {
    if (!dataset || FShowingDataset) return;
    // ModifyDataset selects the tree node again, and that handler calls this method for a dataset
    // that has just been mapped. The flag turns the nested call away, so the query runs once. It
    // is reset on every return path.
    const QScopedValueRollback showing(FShowingDataset, true);
    if (!dataset->HasFieldMapping()) ModifyDataset(dataset);
    // A table or query without a mapping is never run.
    if (!dataset->HasFieldMapping()) return;
    QString error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = dataset->ExecQuery(error);
    QApplication::restoreOverrideCursor();
    // A failure returns before FTable is set, so the dataset shown earlier stays the current one.
    if (!ok) {
        ShowErrorFmt(QStringLiteral("DATASET_OPEN_FAILED"), {dataset->Name, error});
        return;
    }
    FTable = dataset;
    // The column fields must exist first: without them FillGrid shows nothing.
    BuildColumnFields();
    FillGrid();
}

// Builds the list of columns from the result and the stored choice, whose entries read
// name:visible:width. If the result has Name, City and Zip and the choice is
// "City:1:80,Phone:1:90", the order becomes City, then Name and Zip as hidden, then Phone. Without
// a result the list stays empty.
void TDBExplorerFrame::BuildColumnFields() {
    FcolumnFields = std::make_unique<TFieldItems>();
    TDBResultSet* rows = FTable ? FTable->ResultSet() : nullptr;
    if (!rows) return;
    QStringList result;
    for (int f = 0; f < rows->GetFieldCount(); ++f) result.append(rows->GetFieldName(f));
    const auto inResult = [&result](const QString& id) {
        // Field names match without regard to letter case, so a choice survives a source that
        // spells a column differently.
        return std::any_of(result.begin(), result.end(), [&id](const QString& f) { return f.compare(id, Qt::CaseInsensitive) == 0; });
    };
    // The columns the user chose, in the order chosen; then the result's other fields,
    // hidden; then chosen fields the result no longer has.
    const QStringList selection = CommaTextToList(FTable->ColumnSelection);
    for (const QString& entry : selection)
        if (inResult(entry.section(u':', 0, 0))) FcolumnFields->addField(entry);
    if (selection.isEmpty()) {
        // Without a choice the mapped fields show, in the order of the mapping.
        for (const QString& item : CommaTextToList(FTable->ColumnMapping)) {
            // Everything after the first equals sign is the column, so "A=B=C" gives "B=C". The
            // column is then added as visible with a width of 120, unless the result lacks it or
            // another mapping entry has already added it.
            const QString column = item.section(u'=', 1);
            if (inResult(column) && !FcolumnFields->GetByName(column)) FcolumnFields->addField(column + QStringLiteral(":1:120"));
        }
    }
    for (const QString& field : std::as_const(result))
        if (!FcolumnFields->GetByName(field)) FcolumnFields->addField(field + QStringLiteral(":0:120"));
    // These fields are kept so that the next save, which writes the whole list, does not lose
    // their width and visibility.
    for (const QString& entry : selection)
        if (!inResult(entry.section(u':', 0, 0))) FcolumnFields->addField(entry);
    // The mapping is applied last, when all fields are in the list. BuildColumns takes captions
    // and colours from it.
    TFieldMap map;
    map.SetFieldMapping(FTable->ColumnMapping);
    FcolumnFields->SetFieldMapping(map);
}

void TDBExplorerFrame::BuildColumns() {
    // While the flag is set, the handlers for moved and resized sections return at once. Without
    // it, the changes made below would be stored as the user's own, and a moved section would
    // start another rebuild.
    FBuildingColumns = true;
    columnlist.clear();
    QStringList captions;
    QList<int> widths;
    QList<bool> mapped;
    // Visible fields alone become columns, so a column number differs from the position in
    // FcolumnFields. With Name visible, City hidden and Zip visible, column 1 is Zip. The lists
    // filled here share the column number as their index.
    for (int i = 0; FcolumnFields && i < FcolumnFields->Count(); ++i) {
        const TFieldItem* item = FcolumnFields->GetField(i);
        if (!item->Visible()) continue;
        columnlist.append(item->FieldID());
        mapped.append(!item->QVFieldID().isEmpty());
        captions.append(mapped.back() ? DataTextOf(item->QVFieldID()) : item->FieldID());
        // A field without a stored width gets 120 pixels.
        widths.append(item->Width() > 0 ? item->Width() : 120);
    }
    QHeaderView* header = GuestListTreeView->header();
    // Visual and logical positions alike again after a drag.
    for (int v = 0; v < header->count(); ++v)
        if (header->logicalIndex(v) != v) header->moveSection(header->visualIndex(v), v);
    GuestListTreeView->setColumnCount(int(captions.size()));
    if (!captions.isEmpty()) GuestListTreeView->setHeaderLabels(captions);
    for (int c = 0; c < captions.size(); ++c) {
        // Blue marks a column that fills a guest field, black one that is not mapped.
        GuestListTreeView->headerItem()->setForeground(c, mapped.at(c) ? QColor(Qt::blue) : QColor(Qt::black));
        header->resizeSection(c, widths.at(c));
    }
    TDBResultSet* rows = FTable ? FTable->ResultSet() : nullptr;
    for (int r = 0; rows && r < GuestListTreeView->topLevelItemCount(); ++r) {
        QTreeWidgetItem* item = GuestListTreeView->topLevelItem(r);
        const TDBRecord* record = rows->GetDBRecord(item->data(0, kObjectRole).toInt());
        for (int c = 0; c < columnlist.size(); ++c) item->setText(c, record->GetField(columnlist.at(c)));
    }
    FBuildingColumns = false;
    UpdateActions();
}

void TDBExplorerFrame::FillGrid() {
    GuestListTreeView->clear();
    TDBResultSet* rows = FTable ? FTable->ResultSet() : nullptr;
    // Without a result or column fields the grid goes back to its empty state with no columns, and
    // columnlist is emptied to match.
    if (!rows || !FcolumnFields) {
        columnlist.clear();
        GuestListTreeView->setColumnCount(0);
        UpdateActions();
        return;
    }
    // Sorting is off while rows and texts arrive; otherwise items would change places while
    // BuildColumns goes through them by number.
    GuestListTreeView->setSortingEnabled(false);
    QList<QTreeWidgetItem*> items;
    items.reserve(rows->Count());
    for (int r = 0; r < rows->Count(); ++r) {
        auto* item = new TResultRow;
        // The row number stays with the item when sorting moves it, so SelectedEntries still finds
        // the right record.
        item->setData(0, kObjectRole, r);
        items.append(item);
    }
    GuestListTreeView->addTopLevelItems(items);
    BuildColumns();
    // Without a sort column the rows keep the order of the result.
    GuestListTreeView->header()->setSortIndicator(-1, Qt::AscendingOrder);
    GuestListTreeView->setSortingEnabled(true);
    UpdateActions();
}

// Stores order, visibility and widths and writes the file at once, unlike the handler for resized
// columns, which leaves the file for later.
void TDBExplorerFrame::SaveColumns() {
    if (!FTable || !FcolumnFields) return;
    FTable->ColumnSelection = FcolumnFields->toString();
    if (TCustomIniFile* ini = FTable->Database()->Config())
        StoreSettingsOrSay(*ini, [this, ini] {
            FTable->SaveColumns();
            ini->UpdateFile();
        });
}

void TDBExplorerFrame::ColumnDragged(int oldpos, int newpos) {
    if (FBuildingColumns || !FcolumnFields) return;
    TFieldItem* moved = FcolumnFields->GetVisibleField(oldpos);
    TFieldItem* target = FcolumnFields->GetVisibleField(newpos);
    if (!moved || !target) return;
    // Positions in the header count visible columns, while Index counts hidden fields too. With A
    // visible, B hidden and C visible, dragging A onto C moves it from index 0 to 2, not to 1.
    moved->SetIndex(target->Index());
    SaveColumns();
    // The fields are now in the new order, so the rebuild puts the header back into plain
    // numbering and the columns appear where they were dropped.
    BuildColumns();
}

void TDBExplorerFrame::ColumnMenuPopup() {
    const int count = FcolumnFields ? FcolumnFields->Count() : 0;
    // The menu offers the first eight fields by position, visible or not. Unused entries are
    // hidden, and later fields can be reached through the column chooser alone.
    for (int i = 0; i < 8; ++i) {
        QAction* action = FindFrameAction(QStringLiteral("DBCOLUMN_field%1").arg(i));
        action->setVisible(i < count);
        if (i >= count) continue;
        const TFieldItem* item = FcolumnFields->GetField(i);
        action->setText(item->QVFieldID().isEmpty() ? MenuEntryText(item->FieldID()) : DataTextOf(item->QVFieldID()));
        action->setChecked(item->Visible());
    }
    UpdateActions();
}

void TDBExplorerFrame::SelectColumns() {
    if (!FTable || !FcolumnFields || FcolumnFields->Count() == 0) return;
    QString columns = FcolumnFields->toString();
    // A result of 1 means confirmed; the chooser has then put the new choice into columns.
    // Otherwise nothing changes.
    if (FSelectColumns(columns, FTable->ColumnMapping) != 1) return;
    // The choice is assigned first because BuildColumnFields reads it from the dataset.
    // SaveColumns then stores the rebuilt list.
    FTable->ColumnSelection = columns;
    BuildColumnFields();
    BuildColumns();
    SaveColumns();
}

// Turns the selected rows into new guest records by way of the dataset's field mapping. The caller
// owns them. Both the drag and the import get their data here, so the two deliver the same fields.
std::vector<std::unique_ptr<TGenericDataSet>> TDBExplorerFrame::SelectedEntries() const {
    std::vector<std::unique_ptr<TGenericDataSet>> entries;
    TDBResultSet* rows = FTable ? FTable->ResultSet() : nullptr;
    if (!rows) return entries;
    TFieldMap map;
    map.SetFieldMapping(FTable->ColumnMapping);
    for (QTreeWidgetItem* item : GuestListTreeView->selectedItems()) {
        const int r = item->data(0, kObjectRole).toInt();
        // A row number outside the present result is skipped.
        if (r < 0 || r >= rows->Count()) continue;
        auto record = std::make_unique<TGenericDataSet>();
        map.SetQVData(*record, rows->GetDBRecord(r)->Data());
        entries.push_back(std::move(record));
    }
    return entries;
}

int TDBExplorerFrame::ImportSelected() {
    std::vector<std::unique_ptr<TGenericDataSet>> entries = SelectedEntries();
    QList<TGenericDataSet*> list;
    // The list holds plain pointers; entries keeps the records alive until the import has returned
    // and then frees them.
    for (const auto& e : entries) list.append(e.get());
    return ImportDatabaseRows(list);
}

// Imports the records into the open event and tells the shell that the guest list has changed.
// Without a shell, an event or rows it returns 0. Otherwise it returns the number of records
// handed over, whatever the answers to the prompts were.
int ImportDatabaseRows(const QList<TGenericDataSet*>& rows) {
    TQV_Event* event = WindowShell() ? WindowShell()->EventData() : nullptr;
    if (!event || rows.isEmpty()) return 0;
    TQVImportPrompts prompts;
    event->GuestList()->ImportDBEntries(rows, &prompts);
    WindowShell()->NotifyGuestListChange(true);
    return int(rows.size());
}

// ---- the window --------------------------------------------------------------------------------

const QString TFormDBExplorer::FCaptionID = QStringLiteral("DB_EXPLORER");

TFormDBExplorer::TFormDBExplorer(QWidget* parent)
    : TDockableForm(TDockKind::Other,
                    LocalizeString(QStringLiteral("FORM_CAPTIONS"), FCaptionID, QStringLiteral("Database Explorer")), parent) {
    setObjectName(QStringLiteral("FormDBExplorer"));
    // The frame becomes the content of the dockable window, which is its parent and frees it.
    FFrame = new TDBExplorerFrame(this);
    setWidget(FFrame);
}

// The caption is set again here, since the constructor resolved it once in the language of that
// moment; the frame then renews its own texts.
void TFormDBExplorer::UpdateFormUIL() {
    setWindowTitle(LocalizeString(QStringLiteral("FORM_CAPTIONS"), FCaptionID, QStringLiteral("Database Explorer")));
    FFrame->UpdateFormUIL();
}

} // namespace qv
