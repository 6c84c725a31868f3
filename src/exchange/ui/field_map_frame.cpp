/*
 * Shows program fields and database columns in two trees and lets the user pair them by dragging
 * or by actions. FTPFields and FTargets are parallel lists that hold the actual map; the trees are
 * only a picture of them, redrawn by RefreshTrees. A drop and the assign action both end in
 * AssignTo, and only AssignTo and Release call FOnChange, so a mapping loaded by code is not
 * reported as an edit. The program fields have to be set before a mapping, because SetFieldMapping
 * keeps only entries for fields already offered.
 */
#include "exchange/ui/field_map_frame.h"

#include "dynforms/form_field.h"
#include "eventdata/field_map.h"
#include "exchange/data_sources.h"
#include "foundation/comma_text.h"
#include "foundation/localization.h"

#include <QAction>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMimeData>
#include <QTreeWidget>

namespace qv {

namespace {

// What a dragged column carries: its name, only inside this program.
const QString kFieldMime = QStringLiteral("application/x-quorvel-dbfield");

QString MapLabel(const char* key, const char* def) {
    return LocalizeString(QStringLiteral("UI_LABELS"), QLatin1String(key), QLatin1String(def));
}

class TSourceTree : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;

protected:
    // Returning null keeps a drag from starting. Only the first item's text travels, as UTF-8, and
    // TMapTree's dropEvent decodes it the same way.
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override {
        if (items.isEmpty()) return nullptr;
        auto* data = new QMimeData;
        data->setData(kFieldMime, items.constFirst()->text(0).toUtf8());
        return data;
    }
    QStringList mimeTypes() const override { return {kFieldMime}; }
    // Refuses every position, so a column cannot be dropped back onto its own tree.
    void dragMoveEvent(QDragMoveEvent* event) override { event->ignore(); }
};

// Takes only the program's own drag format. Entering is accepted anywhere on the tree, but moving
// on is accepted only over a row, since a drop needs a program field to land on.
class TMapTree : public QTreeWidget {
public:
    explicit TMapTree(TFrameFieldMap* frame) : QTreeWidget(frame), FFrame(frame) { setAcceptDrops(true); }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override {
        event->setAccepted(event->mimeData()->hasFormat(kFieldMime));
    }
    void dragMoveEvent(QDragMoveEvent* event) override {
        event->setAccepted(event->mimeData()->hasFormat(kFieldMime) &&
                           itemAt(event->position().toPoint()) != nullptr);
    }
    void dropEvent(QDropEvent* event) override {
        QTreeWidgetItem* row = itemAt(event->position().toPoint());
        if (row == nullptr || !event->mimeData()->hasFormat(kFieldMime)) return;
        // AssignTo rebuilds this tree and so deletes the item behind row, which must not be used
        // after this call. Only its index is handed over.
        FFrame->AssignTo(indexOfTopLevelItem(row), QString::fromUtf8(event->mimeData()->data(kFieldMime)));
        event->acceptProposedAction();
    }

private:
    TFrameFieldMap* FFrame;
};

} // namespace

TFrameFieldMap::TFrameFieldMap(QWidget* owner) : QFrame(owner) {
    setObjectName(QStringLiteral("FrameFieldMap"));
    MapTree = new TMapTree(this);
    MapTree->setObjectName(QStringLiteral("MapTree"));
    MapTree->setColumnCount(2);
    MapTree->setHeaderLabels({MapLabel("DBFIELDMAP_QVFIELDS", "Quorvel Fields"), MapLabel("DBFIELDMAP_IMPFIELDS", "Import")});
    MapTree->setRootIsDecorated(false);
    // With this policy the tree's own actions make up its context menu, so both actions added
    // below appear on a right click.
    MapTree->setContextMenuPolicy(Qt::ActionsContextMenu);
    SourceTree = new TSourceTree(this);
    SourceTree->setObjectName(QStringLiteral("SourceTree"));
    SourceTree->setHeaderLabels({MapLabel("DBFIELDMAP_DBFIELDS", "Database Fields")});
    SourceTree->setRootIsDecorated(false);
    SourceTree->setDragEnabled(true);
    SourceTree->setDragDropMode(QAbstractItemView::DragOnly);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(MapTree, 3);
    layout->addWidget(SourceTree, 2);
    AssignAction = new QAction(this);
    AssignAction->setObjectName(QStringLiteral("ASSIGN_FIELD"));
    ReleaseAction = new QAction(this);
    ReleaseAction->setObjectName(QStringLiteral("RELEASE_FIELD"));
    for (QAction* a : {AssignAction, ReleaseAction})
        a->setText(LocalizeString(QStringLiteral("ACTION_CAPTIONS"), a->objectName(),
                                  a == AssignAction ? QStringLiteral("Assign") : QStringLiteral("Release")));
    MapTree->addAction(AssignAction);
    MapTree->addAction(ReleaseAction);
    connect(AssignAction, &QAction::triggered, this, [this] { Assign(); });
    connect(ReleaseAction, &QAction::triggered, this, [this] { Release(); });
    connect(MapTree, &QTreeWidget::currentItemChanged, this, &TFrameFieldMap::UpdateActions);
    connect(SourceTree, &QTreeWidget::currentItemChanged, this, &TFrameFieldMap::UpdateActions);
    // Nothing is selected yet, so this first call disables both actions.
    UpdateActions();
}

TFrameFieldMap::~TFrameFieldMap() = default;

// Program fields without a column are left out: TITLE with none and CITY with Town give just
// "CITY=Town".
QString TFrameFieldMap::FieldMapping() const {
    QStringList pairs;
    for (qsizetype i = 0; i < FTPFields.size(); ++i)
        if (!FTargets.value(i).isEmpty()) pairs.append(FTPFields.at(i) + u'=' + FTargets.at(i));
    return ListToCommaText(pairs);
}

// Entries for fields that are not offered are dropped and so are missing from FieldMapping later.
// FTargets gets one entry per program field, empty where the text has no match, which keeps the
// two lists equally long.
void TFrameFieldMap::SetFieldMapping(const QString& mapping) {
    TFieldMap map;
    map.SetFieldMapping(mapping);
    FTargets.clear();
    // Only offered program fields are mapped.
    for (const QString& field : std::as_const(FTPFields)) {
        const TFieldMapItem* item = map.GetTargetBySource(field);
        FTargets.append(item ? item->TargetField() : QString());
    }
    RefreshTrees();
}

// Empties every assignment, because the old ones would sit beside the wrong fields; a mapping has
// to be set again afterwards.
void TFrameFieldMap::SetQVFieldNames(const QString& names) {
    FTPFields = CommaTextToList(names);
    FTargets = QStringList(FTPFields.size(), QString());
    RefreshTrees();
}

QString TFrameFieldMap::DatabaseName() const { return FDBDatabase ? FDBDatabase->Name() : QString(); }

void TFrameFieldMap::SetDatabaseName(const QString& handle) {
    FDBName = handle;
    TDBManager* manager = DataSourceManager();
    TQVDatabase* database = manager ? manager->FindByHandle(handle) : nullptr;
    // A dataset belongs to one database, so another source drops it, while setting the same handle
    // again keeps it.
    if (database != FDBDatabase) FDBDataset = nullptr;
    FDBDatabase = database;
}

QString TFrameFieldMap::TableName() const { return FDBDataset ? FDBDataset->Name : QString(); }

// Needs the database to be set first; without one the name is ignored.
void TFrameFieldMap::SetTableName(const QString& name) {
    if (FDBDatabase) SetDataset(FDBDatabase->GetDataset(name));
}

// The dataset's stored mapping replaces whatever the frame holds. Null empties the column list but
// leaves the assignments in place.
void TFrameFieldMap::SetDataset(TQVDatabaseDataset* dataset) {
    FDBDataset = dataset;
    QStringList fields;
    if (dataset) dataset->GetFieldNames(fields);
    FDBFields = fields;
    if (dataset) SetFieldMapping(dataset->ColumnMapping);
    else RefreshTrees();
}

void TFrameFieldMap::SetDBFields(const QStringList& fields) {
    FDBFields = fields;
    RefreshTrees();
}

// Row numbers carry the selection across the rebuild, since clear deletes the items. A row past
// the new end is not restored: with row 5 current and 3 fields left, nothing is selected.
void TFrameFieldMap::RefreshTrees() {
    const int maprow = MapTree->indexOfTopLevelItem(MapTree->currentItem());
    MapTree->clear();
    for (qsizetype i = 0; i < FTPFields.size(); ++i)
        new QTreeWidgetItem(MapTree, {DataTextOf(FTPFields.at(i)).replace(QStringLiteral("\\n"), QStringLiteral("\n")),
                                      FTargets.value(i)});
    if (maprow >= 0 && maprow < MapTree->topLevelItemCount()) MapTree->setCurrentItem(MapTree->topLevelItem(maprow));
    const int sourcerow = SourceTree->indexOfTopLevelItem(SourceTree->currentItem());
    SourceTree->clear();
    for (const QString& field : std::as_const(FDBFields)) {
        auto* row = new QTreeWidgetItem(SourceTree, {field});
        row->setFlags(row->flags() | Qt::ItemIsDragEnabled);
        row->setForeground(0, FTargets.contains(field) ? QColor(Qt::blue) : QColor(Qt::black));
    }
    if (sourcerow >= 0 && sourcerow < SourceTree->topLevelItemCount())
        SourceTree->setCurrentItem(SourceTree->topLevelItem(sourcerow));
    MapTree->resizeColumnToContents(0);
    UpdateActions();
}

// A missing current item gives row -1, which disables both actions. Release also needs a row that
// has a column.
void TFrameFieldMap::UpdateActions() {
    const int maprow = MapTree->indexOfTopLevelItem(MapTree->currentItem());
    AssignAction->setEnabled(maprow >= 0 && SourceTree->currentItem() != nullptr);
    ReleaseAction->setEnabled(maprow >= 0 && !FTargets.value(maprow).isEmpty());
}

// Replaces the row's earlier column and leaves other rows alone, so one column may serve several
// program fields. With 11 fields, rows 0 to 10 pass; any other row or an empty column changes and
// reports nothing.
void TFrameFieldMap::AssignTo(int maprow, const QString& column) {
    if (maprow < 0 || maprow >= FTPFields.size() || column.isEmpty()) return;
    FTargets[maprow] = column;
    RefreshTrees();
    if (FOnChange) FOnChange();
}

// Without a selected map row the index is -1, which AssignTo refuses. The column name is passed as
// a copy, so it outlives the item that the rebuild deletes.
void TFrameFieldMap::Assign() {
    if (QTreeWidgetItem* source = SourceTree->currentItem())
        AssignTo(MapTree->indexOfTopLevelItem(MapTree->currentItem()), source->text(0));
}

void TFrameFieldMap::Release() {
    const int maprow = MapTree->indexOfTopLevelItem(MapTree->currentItem());
    // A row without a column ends here, so FOnChange is not called when nothing changes.
    if (maprow < 0 || FTargets.value(maprow).isEmpty()) return;
    FTargets[maprow].clear();
    RefreshTrees();
    if (FOnChange) FOnChange();
}

} // namespace qv
