#pragma once

// The database explorer: the user's external address sources in a tree (each with its queries
// and tables), the rows of a mapped table or query in a grid beside it, and the commands to
// add and remove sources, add queries, map a table's columns to guest fields and take the
// selected rows over as guests. The sources are kept by one manager for the whole run.

#include "controls/action_command.h"
#include "controls/dockable_form.h"

#include <QFrame>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace qv {

class TDBManager;
class TDynamicPromptForm;
class TFieldItems;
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
    // The context menus of the source tree and of the grid, and the grid's column menu.
    QMenu* PopupMenu1 = nullptr;
    QMenu* PopupMenu2 = nullptr;
    QMenu* PopupMenu3 = nullptr;
    QAction* FindFrameAction(const QString& name) const;
    const QList<QAction*>& Actions() const { return FActions; }
    void UpdateActions();
    void UpdateFormUIL();

    // Shows the rows of a table or query; one without a mapping is mapped first.
    void ShowDataset(TQVDatabaseDataset* dataset);
    TQVDatabaseDataset* ShownDataset() const { return FTable; }
    // The result's fields with their visibility, width and mapped guest field, in column order.
    TFieldItems* ColumnFields() const { return FcolumnFields.get(); }
    // The source field of each shown column.
    const QStringList& ColumnList() const { return columnlist; }
    // The selected rows as guest records (mapped fields copied into guest fields).
    std::vector<std::unique_ptr<TGenericDataSet>> SelectedEntries() const;
    // Imports the selected rows as guests of the open event; the number of rows handed over.
    int ImportSelected();

    // The dialogs the commands show; replaceable for tests. Each gets its form id and record
    // and answers whether the user confirmed.
    std::function<bool(const QString& formid, TGenericDataSet& data, QAction* validate,
                       const QList<QAction*>& extra)> FShowDialog;
    // The field mapping dialog on its record; true on OK (it saves what it applies itself).
    std::function<bool(TGenericDataSet& data)> FShowMapDialog;
    // The column chooser on the column text and the mapping; 1 on OK with the chosen columns.
    std::function<int(QString& columns, const QString& mapping)> FSelectColumns;
    // The file of a file source (given the dialog's filter); empty when cancelled.
    std::function<QString(const QString& filter)> FChooseFile;

    void AddDatabase();
    void ModifyDatabase();
    void RemoveDatabase();
    void AddQuery();
    void ModifyQuery();
    void ModifyDataset(TQVDatabaseDataset* dataset);
    // The field mapping dialog on the first table of a source.
    void ConfigDataset(TQVDatabase* source);
    // The connection string editor on the open source dialog's connection string.
    void ConfigDataSource(TDynamicPromptForm* owner);
    void SelectColumns();
    // Moves the column at visual position oldpos to newpos and keeps the choice.
    void ColumnDragged(int oldpos, int newpos);

private:
    QAction* AddFrameAction(const char* name, std::function<void()> run, TCommandKind kind = TCommandKind::Ordinary);
    void FillGrid();
    void BuildColumnFields();
    void BuildColumns();
    void SaveColumns();
    void ColumnMenuPopup();
    void InitMenus();
    void SelectDataSource(TGenericDataSet& data);
    void TestQuery(TGenericDataSet& data);
    void ClearShown(TQVDatabase* source);
    // Writes the source; says so when the secret store does not take its password.
    // Writes the source to the file and says what could not be kept: the source itself (the
    // file's reason; fileError may bring one of an earlier step of the same change), else its
    // password.
    void SaveSource(TQVDatabase* source, QString fileError = QString());

    QList<QAction*> FActions;
    TQVDatabaseDataset* FTable = nullptr;
    std::unique_ptr<TFieldItems> FcolumnFields;
    QStringList columnlist;
    bool FBuildingColumns = false;
    // Set while a table or query is being shown: the tree it refills selects it again.
    bool FShowingDataset = false;
};

// The dockable window of the explorer.
// Takes address rows into the open event as guests, as the explorer's Import does: a name the
// guest list has already is asked about, and the guest lists follow. The number of rows handed
// over (0 without an event).
int ImportDatabaseRows(const QList<TGenericDataSet*>& rows);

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
