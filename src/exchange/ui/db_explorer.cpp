#include "exchange/ui/db_explorer.h"

#include "dialogs/dynamic_prompt.h"
#include "dynforms/form_field.h"
#include "eventdata/event.h"
#include "eventdata/field_map.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/guest_list.h"
#include "eventdata/import_prompts.h"
#include "exchange/data_sources.h"
#include "foundation/ini_file.h"
#include "foundation/localization.h"
#include "foundation/prompts.h"
#include "plan/drag_objects.h"
#include "shell/window_shell.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QInputDialog>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qv {

namespace {

enum TNodeKind { nkSource = 1, nkQueries, nkTables, nkQuery, nkTable };
constexpr int kKindRole = Qt::UserRole + 1;
constexpr int kObjectRole = Qt::UserRole + 2;

QString NodeLabel(const char* key, const char* def) {
    return LocalizeString(QStringLiteral("UI_LABELS"), QLatin1String(key), QLatin1String(def))
        .replace(QStringLiteral("\\n"), QStringLiteral("\n"));
}

void* NodeObject(const QTreeWidgetItem* item) { return item ? item->data(0, kObjectRole).value<void*>() : nullptr; }
int NodeKind(const QTreeWidgetItem* item) { return item ? item->data(0, kKindRole).toInt() : 0; }

QTreeWidgetItem* MakeNode(QTreeWidgetItem* parent, const QString& text, int kind, void* object) {
    auto* item = new QTreeWidgetItem(parent, {text});
    item->setData(0, kKindRole, kind);
    item->setData(0, kObjectRole, QVariant::fromValue(object));
    return item;
}

// The program fields offered for mapping: the guest grid's column choice.
QString MappableFields() {
    TCustomIniFile* ini = WindowShell() ? WindowShell()->ProgramIni() : nullptr;
    QStringList fields;
    const QString choice = ini ? ini->ReadString(QStringLiteral("Value Sets"), QStringLiteral("GUESTGRIDCOLUMNS_CHOICE"), QString())
                               : QString();
    for (const QString& entry : choice.split(u',', Qt::SkipEmptyParts)) fields.append(entry.section(u':', 0, 0));
    if (fields.isEmpty())
        fields = QStringList{"TITLE", "FIRSTNAME", "SURNAME", "GENDER", "STREET", "ZIPCODE", "CITY", "COUNTRY",
                             "PHONE", "EMAIL", "GROUPID"};
    return fields.join(u',');
}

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

// The result grid: selected rows are dragged onto the guest views as new guests.
class TResultGrid : public QTreeWidget {
public:
    explicit TResultGrid(TDBExplorerFrame* frame, QWidget* parent) : QTreeWidget(parent), FFrame(frame) {}

protected:
    void startDrag(Qt::DropActions) override {
        std::vector<std::unique_ptr<TGenericDataSet>> entries = FFrame->SelectedEntries();
        if (entries.empty()) return;
        auto drag = std::make_unique<TDBEntryDragObject>();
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
    UpdateDatabaseTree(nullptr);
}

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
        for (int i = 0; i < DBTreeView->topLevelItemCount(); ++i)
            if (NodeObject(DBTreeView->topLevelItem(i)) == database) {
                FillSource(DBTreeView->topLevelItem(i), database);
                return;
            }
    }
    DBTreeView->clear();
    if (!Fdbmanager) return;
    for (int i = 0; i < Fdbmanager->GetDatasourceCount(); ++i) {
        TQVDatabase* source = Fdbmanager->GetDatasource(i);
        auto* node = new QTreeWidgetItem(DBTreeView, {source->Name()});
        node->setData(0, kKindRole, nkSource);
        node->setData(0, kObjectRole, QVariant::fromValue(static_cast<void*>(source)));
        FillSource(node, source);
    }
}

TQVDatabase* TDatabaseTreeFrame::GetSelectedDatabase(bool exact) const {
    QTreeWidgetItem* item = DBTreeView->currentItem();
    if (!item || (exact && NodeKind(item) != nkSource)) return nullptr;
    while (item->parent()) item = item->parent();
    return static_cast<TQVDatabase*>(NodeObject(item));
}

TQVDatabaseTable* TDatabaseTreeFrame::GetSelectedTable() const {
    QTreeWidgetItem* item = DBTreeView->currentItem();
    return NodeKind(item) == nkTable ? static_cast<TQVDatabaseTable*>(NodeObject(item)) : nullptr;
}

TQVDatabaseQuery* TDatabaseTreeFrame::GetSelectedQuery() const {
    QTreeWidgetItem* item = DBTreeView->currentItem();
    return NodeKind(item) == nkQuery ? static_cast<TQVDatabaseQuery*>(NodeObject(item)) : nullptr;
}

TQVDatabaseDataset* TDatabaseTreeFrame::GetSelectedDataset() const {
    if (TQVDatabaseTable* table = GetSelectedTable()) return table;
    return GetSelectedQuery();
}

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
    FShowDialog = [](const QString& formid, TGenericDataSet& data, QAction* validate, const QList<QAction*>& extra) {
        return ShowDynamicDialog(formid, data, validate, extra);
    };
    FChooseFile = [this](const QString& filter) {
        return QFileDialog::getOpenFileName(this, QString(), QString(), filter);
    };
    ToolBar = new QToolBar(this);
    auto* splitter = new QSplitter(this);
    DatabaseTreeFrame = new TDatabaseTreeFrame(DataSourceManager(), splitter);
    GuestListTreeView = new TResultGrid(this, splitter);
    GuestListTreeView->setDragEnabled(true);
    GuestListTreeView->setDragDropMode(QAbstractItemView::DragOnly);
    GuestListTreeView->setObjectName(QStringLiteral("GuestListTreeView"));
    GuestListTreeView->setRootIsDecorated(false);
    GuestListTreeView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    GuestListTreeView->setSortingEnabled(true);
    GuestListTreeView->setContextMenuPolicy(Qt::ActionsContextMenu);
    splitter->setStretchFactor(1, 3);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ToolBar);
    layout->addWidget(splitter);

    ToolBar->addAction(AddFrameAction("DB_ADD_DATABASE", [this] { AddDatabase(); }));
    ToolBar->addAction(AddFrameAction("DB_REMOVE_DATABASE", [this] { RemoveDatabase(); }));
    ToolBar->addSeparator();
    ToolBar->addAction(AddFrameAction("DB_ADD_QUERY", [this] { AddQuery(); }));
    ToolBar->addAction(AddFrameAction("DB_MODIFY_DATASET", [this] { ModifyDataset(DatabaseTreeFrame->GetSelectedDataset()); }));
    ToolBar->addSeparator();
    QAction* selectAll = AddFrameAction("DBRESULTS_SELECTALL", [this] { GuestListTreeView->selectAll(); });
    QAction* import = AddFrameAction("DBRESULTS_IMPORT", [this] { ImportSelected(); });
    ToolBar->addAction(import);
    GuestListTreeView->addAction(selectAll);
    GuestListTreeView->addAction(import);
    UpdateFormUIL();
    connect(DatabaseTreeFrame->DBTreeView, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        const int kind = NodeKind(item);
        if (kind == nkTable || kind == nkQuery) ShowDataset(static_cast<TQVDatabaseDataset*>(NodeObject(item)));
    });
    connect(DatabaseTreeFrame->DBTreeView, &QTreeWidget::currentItemChanged, this, &TDBExplorerFrame::UpdateActions);
    connect(GuestListTreeView, &QTreeWidget::itemSelectionChanged, this, &TDBExplorerFrame::UpdateActions);
    UpdateActions();
}

TDBExplorerFrame::~TDBExplorerFrame() = default;

void TDBExplorerFrame::UpdateFormUIL() {
    for (QAction* action : std::as_const(FActions)) {
        action->setText(LocalizeString(QStringLiteral("ACTION_CAPTIONS"), action->objectName(), action->objectName()));
        action->setToolTip(LocalizeString(QStringLiteral("ACTION_HINTS"), action->objectName(), action->text()));
    }
    DatabaseTreeFrame->UpdateDatabaseTree(nullptr);
    FillGrid();
}

QAction* TDBExplorerFrame::AddFrameAction(const char* name, std::function<void()> run) {
    auto* action = new QAction(this);
    action->setObjectName(QLatin1String(name));
    connect(action, &QAction::triggered, this, [run = std::move(run)] { run(); });
    FActions.append(action);
    return action;
}

QAction* TDBExplorerFrame::FindFrameAction(const QString& name) const {
    for (QAction* a : FActions)
        if (a->objectName() == name) return a;
    return nullptr;
}

void TDBExplorerFrame::UpdateActions() {
    FindFrameAction(QStringLiteral("DB_REMOVE_DATABASE"))->setEnabled(DatabaseTreeFrame->GetSelectedDatabase(true));
    FindFrameAction(QStringLiteral("DB_ADD_QUERY"))->setEnabled(DatabaseTreeFrame->GetSelectedDatabase(false));
    FindFrameAction(QStringLiteral("DB_MODIFY_DATASET"))->setEnabled(DatabaseTreeFrame->GetSelectedDataset());
    FindFrameAction(QStringLiteral("DBRESULTS_SELECTALL"))->setEnabled(GuestListTreeView->topLevelItemCount() > 0);
    FindFrameAction(QStringLiteral("DBRESULTS_IMPORT"))
        ->setEnabled(!GuestListTreeView->selectedItems().isEmpty() && WindowShell() && WindowShell()->EventData());
}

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
        const QString dsn = QInputDialog::getItem(this, QString(), QStringLiteral("DSN"), sources, 0, true, &ok);
        if (ok && !dsn.trimmed().isEmpty()) connect = QStringLiteral("DSN=%1;").arg(dsn.trimmed());
    } else if (const QString filter = KindFilter(kind); !filter.isEmpty()) {
        const QString file = FChooseFile(filter);
        if (!file.isEmpty()) connect = FileConnectionString(kind, file);
    }
    if (!connect.isEmpty()) data.SetField(QStringLiteral("DB_CONNECTSTRING"), connect);
}

void TDBExplorerFrame::AddDatabase() {
    TDBManager* manager = DataSourceManager();
    if (!manager) return;
    TGenericDataSet data;
    data.SetField(QStringLiteral("DB_REASON"), QStringLiteral("NEW_DB"));
    data.SetField(QStringLiteral("DB_TYPE"), QStringLiteral("MDB"));
    QAction select(QStringLiteral("SELECT_DATASOURCE"));
    select.setObjectName(QStringLiteral("SELECT_DATASOURCE"));
    connect(&select, &QAction::triggered, this, [this] {
        TDynamicPromptForm* form = CurrentDynamicPromptForm();
        if (!form) return;
        TGenericDataSet* copy = form->WorkingCopy();
        SelectDataSource(*copy);
        form->SetValue(QStringLiteral("DB_CONNECTSTRING"), copy->GetField(QStringLiteral("DB_CONNECTSTRING")));
    });
    QAction validate(QStringLiteral("ADD_DATABASE_VALIDATION"));
    connect(&validate, &QAction::triggered, this, [&validate, manager] {
        TDynamicPromptForm* form = CurrentDynamicPromptForm();
        TGenericDataSet* copy = form ? form->WorkingCopy() : nullptr;
        if (!copy) return;
        const QString name = copy->GetField(QStringLiteral("DB_NAME")).trimmed();
        if (name.isEmpty() || copy->GetField(QStringLiteral("DB_CONNECTSTRING")).trimmed().isEmpty()) {
            ShowInformationFmt(QStringLiteral("DATASOURCE_INCOMPLETE"));
            validate.setEnabled(false);
        } else if (manager->FindByName(name)) {
            ShowInformationFmt(QStringLiteral("DATASOURCENAME_ALREADY_EXISTS"), {name});
            validate.setEnabled(false);
        }
    });
    if (!FShowDialog(QStringLiteral("ADD_DATABASE"), data, &validate, {&select})) return;
    const QString connect = data.GetField(QStringLiteral("DB_CONNECTSTRING")).trimmed();
    if (connect.startsWith(QLatin1String("udl:"), Qt::CaseInsensitive)) {
        ShowErrorFmt(QStringLiteral("DATASOURCE_UDL_REFUSED"), {connect});
        return;
    }
    auto* source = new TQVDatabase(manager, connect, data.GetField(QStringLiteral("DB_NAME")).trimmed());
    source->SaveDatasource();
    DatabaseTreeFrame->UpdateDatabaseTree(nullptr);
    DatabaseTreeFrame->SelectNode(source);
    UpdateActions();
}

void TDBExplorerFrame::RemoveDatabase() {
    TQVDatabase* source = DatabaseTreeFrame->GetSelectedDatabase(true);
    if (!source || AskYesNo(QStringLiteral("CONFIRM_DATABASE_DELETE"), {source->Name()}, 1) != mrYes) return;
    if (FTable && FTable->Database() == source) {
        FTable = nullptr;
        GuestListTreeView->clear();
        GuestListTreeView->setColumnCount(0);
    }
    source->Delete();
    delete source;
    DatabaseTreeFrame->UpdateDatabaseTree(nullptr);
    UpdateActions();
}

void TDBExplorerFrame::TestQuery(TGenericDataSet& data) {
    TDBManager* manager = DataSourceManager();
    TQVDatabase* source = manager ? manager->FindByHandle(data.GetField(QStringLiteral("DB_CONFIGDB"))) : nullptr;
    const QString sql = data.GetField(QStringLiteral("DB_DATASET_SQL")).trimmed();
    if (!source || sql.isEmpty()) return;
    TDBResultSet result;
    QString error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = source->Execute(sql, result, error);
    QApplication::restoreOverrideCursor();
    data.SetField(QStringLiteral("DB_DATASET_SQL_RESULT"),
                  ok ? LocalizeString(QStringLiteral("UI_LABELS"), QStringLiteral("DB_QUERY_TEST_OK"),
                                      QStringLiteral("Syntax OK\n%1 rows selected"))
                           .replace(QStringLiteral("\\n"), QStringLiteral("\n"))
                           .arg(result.Count())
                     : error);
}

void TDBExplorerFrame::AddQuery() {
    TQVDatabase* source = DatabaseTreeFrame->GetSelectedDatabase(false);
    if (!source) return;
    TGenericDataSet data;
    data.SetField(QStringLiteral("DB_NAME"), source->Name());
    data.SetField(QStringLiteral("DB_CONFIGDB"), source->Handle());
    QAction test(QStringLiteral("DB_QUERY_TEST"));
    test.setObjectName(QStringLiteral("DB_QUERY_TEST"));
    connect(&test, &QAction::triggered, this, [this] {
        TDynamicPromptForm* form = CurrentDynamicPromptForm();
        if (!form) return;
        TestQuery(*form->WorkingCopy());
        form->SetValue(QStringLiteral("DB_DATASET_SQL_RESULT"),
                       form->WorkingCopy()->GetField(QStringLiteral("DB_DATASET_SQL_RESULT")));
    });
    if (!FShowDialog(QStringLiteral("ADD_DBQUERY"), data, nullptr, {&test})) return;
    const QString name = data.GetField(QStringLiteral("DB_QUERY_NAME")).trimmed();
    const QString sql = data.GetField(QStringLiteral("DB_DATASET_SQL")).trimmed();
    if (name.isEmpty() || sql.isEmpty() || source->GetDataset(name)) return;
    TQVDatabaseQuery* query = source->AddQuery(name, sql);
    query->SaveQuery();
    if (TCustomIniFile* ini = source->Config()) ini->UpdateFile();
    DatabaseTreeFrame->UpdateDatabaseTree(source);
    DatabaseTreeFrame->SelectNode(query);
}

void TDBExplorerFrame::ModifyDataset(TQVDatabaseDataset* dataset) {
    if (!dataset) return;
    TQVDatabase* source = dataset->Database();
    TGenericDataSet data;
    data.SetField(QStringLiteral("DB_NAME"), source->Name());
    data.SetField(QStringLiteral("DB_CONFIGDB"), source->Handle());
    data.SetField(QStringLiteral("DB_DATASET_NAME"), dataset->Name);
    data.SetField(QStringLiteral("DB_DATASET_SQL"), dataset->SQLQuery);
    data.SetField(QStringLiteral("DB_DATASET_FIELDMAP"), dataset->ColumnMapping);
    data.SetField(QStringLiteral("DB_DATASET_TYPE"), dataset->IsQuery() ? QStringLiteral("QUERY") : QStringLiteral("TABLE"));
    data.SetField(QStringLiteral("QVFIELDNAMES"), MappableFields());
    data.SetField(QStringLiteral("REASON"), QStringLiteral("MODIFYQUERY"));
    if (!FShowDialog(QStringLiteral("DBTABLE"), data, nullptr, {})) return;
    dataset->ColumnMapping = data.GetField(QStringLiteral("DB_DATASET_FIELDMAP"));
    // A table's SQL is its own; a query's is the user's.
    if (dataset->IsQuery()) dataset->SQLQuery = data.GetField(QStringLiteral("DB_DATASET_SQL")).trimmed();
    dataset->SaveMapping();
    dataset->SaveQuery();
    if (TCustomIniFile* ini = source->Config()) ini->UpdateFile();
    DatabaseTreeFrame->UpdateDatabaseTree(source);
    DatabaseTreeFrame->SelectNode(dataset);
}

void TDBExplorerFrame::ShowDataset(TQVDatabaseDataset* dataset) {
    if (!dataset) return;
    if (!dataset->HasFieldMapping()) ModifyDataset(dataset);
    // A table or query without a mapping is never run.
    if (!dataset->HasFieldMapping()) return;
    QString error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = dataset->ExecQuery(error);
    QApplication::restoreOverrideCursor();
    if (!ok) {
        ShowErrorFmt(QStringLiteral("DATASET_OPEN_FAILED"), {dataset->Name, error});
        return;
    }
    FTable = dataset;
    FillGrid();
}

void TDBExplorerFrame::FillGrid() {
    GuestListTreeView->clear();
    TDBResultSet* rows = FTable ? FTable->ResultSet() : nullptr;
    if (!rows) return;
    // The mapped columns, in the order of the mapping, captioned with their guest fields.
    TFieldMap map;
    map.SetFieldMapping(FTable->ColumnMapping);
    QStringList columns;
    QStringList captions;
    for (int i = 0; i < map.Count(); ++i) {
        const TFieldMapItem* item = map.Item(i);
        for (int f = 0; f < rows->GetFieldCount(); ++f)
            if (rows->GetFieldName(f).compare(item->TargetField(), Qt::CaseInsensitive) == 0) {
                columns.append(rows->GetFieldName(f));
                captions.append(DataTextOf(item->SourceField()));
            }
    }
    GuestListTreeView->setSortingEnabled(false);
    GuestListTreeView->setColumnCount(int(columns.size()));
    GuestListTreeView->setHeaderLabels(captions);
    for (int c = 0; c < columns.size(); ++c)
        GuestListTreeView->headerItem()->setForeground(c, QColor(Qt::blue));
    QList<QTreeWidgetItem*> items;
    items.reserve(rows->Count());
    for (int r = 0; r < rows->Count(); ++r) {
        QStringList values;
        for (const QString& column : std::as_const(columns)) values.append(rows->GetDBRecord(r)->GetField(column));
        auto* item = new QTreeWidgetItem(values);
        item->setData(0, kObjectRole, r);
        items.append(item);
    }
    // Without a sort column the rows keep the order of the result.
    GuestListTreeView->header()->setSortIndicator(-1, Qt::AscendingOrder);
    GuestListTreeView->addTopLevelItems(items);
    GuestListTreeView->setSortingEnabled(true);
    UpdateActions();
}

std::vector<std::unique_ptr<TGenericDataSet>> TDBExplorerFrame::SelectedEntries() const {
    std::vector<std::unique_ptr<TGenericDataSet>> entries;
    TDBResultSet* rows = FTable ? FTable->ResultSet() : nullptr;
    if (!rows) return entries;
    TFieldMap map;
    map.SetFieldMapping(FTable->ColumnMapping);
    for (QTreeWidgetItem* item : GuestListTreeView->selectedItems()) {
        const int r = item->data(0, kObjectRole).toInt();
        if (r < 0 || r >= rows->Count()) continue;
        auto record = std::make_unique<TGenericDataSet>();
        map.SetQVData(*record, rows->GetDBRecord(r)->Data());
        entries.push_back(std::move(record));
    }
    return entries;
}

int TDBExplorerFrame::ImportSelected() {
    TQV_Event* event = WindowShell() ? WindowShell()->EventData() : nullptr;
    if (!event) return 0;
    std::vector<std::unique_ptr<TGenericDataSet>> entries = SelectedEntries();
    if (entries.empty()) return 0;
    QList<TGenericDataSet*> list;
    for (const auto& e : entries) list.append(e.get());
    TQVImportPrompts prompts;
    event->GuestList()->ImportDBEntries(list, &prompts);
    WindowShell()->NotifyGuestListChange(true);
    return int(list.size());
}

// ---- the window --------------------------------------------------------------------------------

const QString TFormDBExplorer::FCaptionID = QStringLiteral("DB_EXPLORER");

TFormDBExplorer::TFormDBExplorer(QWidget* parent)
    : TDockableForm(TDockKind::Other,
                    LocalizeString(QStringLiteral("FORM_CAPTIONS"), FCaptionID, QStringLiteral("Database Explorer")), parent) {
    setObjectName(QStringLiteral("FormDBExplorer"));
    FFrame = new TDBExplorerFrame(this);
    setWidget(FFrame);
}

void TFormDBExplorer::UpdateFormUIL() {
    setWindowTitle(LocalizeString(QStringLiteral("FORM_CAPTIONS"), FCaptionID, QStringLiteral("Database Explorer")));
    FFrame->UpdateFormUIL();
}

} // namespace qv
