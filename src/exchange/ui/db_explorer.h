#pragma once

// The database explorer: the user's external address sources in a tree (each with its queries
// and tables), the rows of a mapped table or query in a grid beside it, and the commands to
// add and remove sources, add queries, map a table's columns to guest fields and take the
// selected rows over as guests. The sources are kept by one manager for the whole run.

#include "controls/dockable_form.h"

#include <QFrame>

#include <functional>
#include <memory>

class QAction;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace qv {

class TDBManager;
class TGenericDataSet;
class TQVDatabase;
class TQVDatabaseDataset;
class TQVDatabaseQuery;
class TQVDatabaseTable;

class TDatabaseTreeFrame : public QFrame {
    Q_OBJECT
public:
    TDatabaseTreeFrame(TDBManager* manager, QWidget* owner = nullptr);

    // Re-reads a source's node; the whole tree for none.
    void UpdateDatabaseTree(TQVDatabase* database);
    // The source of the selection; with exact only when a source's own node is selected.
    TQVDatabase* GetSelectedDatabase(bool exact) const;
    TQVDatabaseTable* GetSelectedTable() const;
    TQVDatabaseQuery* GetSelectedQuery() const;
    TQVDatabaseDataset* GetSelectedDataset() const;
    void SelectNode(const void* object);

    QTreeWidget* DBTreeView = nullptr;

private:
    void FillSource(QTreeWidgetItem* node, TQVDatabase* database);
    TDBManager* Fdbmanager;
};

class TDBExplorerFrame : public QFrame {
    Q_OBJECT
public:
    explicit TDBExplorerFrame(QWidget* owner = nullptr);
    ~TDBExplorerFrame() override;

    TDatabaseTreeFrame* DatabaseTreeFrame = nullptr;
    QTreeWidget* GuestListTreeView = nullptr;
    QToolBar* ToolBar = nullptr;
    QAction* FindFrameAction(const QString& name) const;
    void UpdateActions();
    void UpdateFormUIL();

    // Shows the rows of a table or query; one without a mapping is mapped first.
    void ShowDataset(TQVDatabaseDataset* dataset);
    TQVDatabaseDataset* ShownDataset() const { return FTable; }
    // The selected rows as guest records (mapped fields copied into guest fields).
    std::vector<std::unique_ptr<TGenericDataSet>> SelectedEntries() const;
    // Imports the selected rows as guests of the open event; the number of rows handed over.
    int ImportSelected();

    // The dialogs the commands show; replaceable for tests. Each gets its form id and record
    // and answers whether the user confirmed.
    std::function<bool(const QString& formid, TGenericDataSet& data, QAction* validate,
                       const QList<QAction*>& extra)> FShowDialog;
    // The file of a file source (given the dialog's filter); empty when cancelled.
    std::function<QString(const QString& filter)> FChooseFile;

    void AddDatabase();
    void RemoveDatabase();
    void AddQuery();
    void ModifyDataset(TQVDatabaseDataset* dataset);

private:
    QAction* AddFrameAction(const char* name, std::function<void()> run);
    void FillGrid();
    void SelectDataSource(TGenericDataSet& data);
    void TestQuery(TGenericDataSet& data);

    QList<QAction*> FActions;
    TQVDatabaseDataset* FTable = nullptr;
};

// The dockable window of the explorer.
class TFormDBExplorer : public TDockableForm {
    Q_OBJECT
public:
    explicit TFormDBExplorer(QWidget* parent = nullptr);
    TDBExplorerFrame* Frame() const { return FFrame; }
    // Takes the texts of the language now chosen.
    void UpdateFormUIL();
    static const QString FCaptionID;

private:
    TDBExplorerFrame* FFrame;
};

} // namespace qv
