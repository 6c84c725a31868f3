#pragma once

// The quick entry: a grid with one row per guest of the open event and one column per shown
// guest field, in which the planner types guest data row by row. Typing into the empty last row
// makes a new guest. Every edit goes straight into the guest's record.
//
// The columns come from the column template "GUESTGRID" (how each field is edited) and the
// user's column list (which fields are shown, in which order and width; "GuestGrid Config" of
// the user's settings).

#include "controls/dockable_form.h"
#include "controls/grid_cell_editors.h"

#include <QAction>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class QMenu;

namespace qv {

class TFieldItems;
class TFormGuestTree;
class TGuestList;
class TQVGridColumn;
class TQVGridColumns;
class TQVStringGrid;
class TQV_Guest;
class TGenericDataSet;

// An entry of the column menu: shows or hides one field's column.
class TGridColumnAction : public QAction {
    Q_OBJECT
public:
    TGridColumnAction(const QString& fieldname, TQVStringGrid* listview, QObject* parent)
        : QAction(parent), FFieldName(fieldname), FListView(listview) {}
    QString FFieldName;
    TQVStringGrid* FListView;
};

// The role column's editor: the roles of the configuration; the cell holds the role id.
class TQVRoleComboCellEditor : public TQVComboCellEditor {
    Q_OBJECT
public:
    explicit TQVRoleComboCellEditor(QObject* owner);

protected:
    void StartEdit(QWidget* editor, const QString& text) const override;
    bool EndEdit(QWidget* editor, QString& text) const override;
};

// The group column's editor: the "new group" command, then the event's groups; the cell
// holds the group id. Picking the command in the list ends the edit and runs it; the group it
// made is the cell's, and cancelling it keeps the cell as it was. Typing passes over it.
class TQVGuestGroupCellEditor : public TQVGroupComboCellEditor {
    Q_OBJECT
public:
    explicit TQVGuestGroupCellEditor(QObject* owner);

protected:
    QWidget* CreateEditor(QWidget* parent) const override;
    void StartEdit(QWidget* editor, const QString& text) const override;
    bool EndEdit(QWidget* editor, QString& text) const override;

private:
    void ItemPicked(QComboBox* combo, int index) const;
    mutable QString FStartText;
};

class TQuickEntryForm : public TDockableForm {
    Q_OBJECT
public:
    explicit TQuickEntryForm(QWidget* parent = nullptr);
    ~TQuickEntryForm() override;

    // Rebuilds every row from the guest list (the event's when null).
    void FillGuestGrid(TGuestList* guests);
    // Refreshes the row of the guest with the stored values of its fields.
    void UpdateGuest(TQV_Guest* guest);
    // Makes the guest's row the current row; nothing when it has none.
    void SelectRowByGuest(TQV_Guest* guest);
    // Rebuilds the columns from the column list and refills the rows.
    void CreateColumns();
    bool GetColumnVisible(const QString& fid) const;
    // Stores the column list in the user's settings; an unknown field is ignored.
    void SetColumnVisible(const QString& fid, bool visible);
    // After a language switch: caption, template and columns again.
    void UpdateFormUIL();
    void UpdateFormColors() {}
    // The guest list window kept in step with the grid (set by the main window).
    void SetGuestTreeForm(TFormGuestTree* form);

    TQVStringGrid* Grid() const { return StringGrid1; }
    TQVGridColumns* GridColumns() const { return FGridColDefs.get(); }
    TFieldItems* ColumnFields() const { return FColumnFields.get(); }
    const QStringList& Suggestions() const { return SuggestionList; }
    QMenu* ColumnMenu() const { return PopupMenu2; }
    QAction* FindGridAction(const QString& name) const;
    // The guest of a grid row; null for the new-guest row and for a guest no longer in the event.
    TQV_Guest* RowGuest(int row) const;
    TQVGridColumn* ColumnDef(int col) const;
    TMetaCellEditor* EditorOfType(int type) const;

protected:
    bool event(QEvent* e) override;

private:
    void LoadTemplate();
    void ReadColumnFields();
    void WriteColumnFields();
    void CreateColumnMenu();
    void RefreshRow(int row, TQV_Guest* guest);
    // The rows made again when guests came or went, the planner's cell staying current.
    void RefillIfGuestsChanged();
    void SetGuestField(TQV_Guest* guest, const QString& field, const QString& value);
    bool RunColumnEvent(TQVGridColumn* column, TQV_Guest* guest);
    void UpdateServer(TQV_Guest* guest);
    TGenericDataSet* EventGuestDataOf(TQV_Guest* guest) const;

    // Grid events.
    void StringGrid1GetEditText(int col, int row, QString& value);
    void StringGrid1SetEditText(int col, int row, const QString& value);
    // What the cell stores for an editor's value: a choice's key, a date as the file keeps it;
    // false when nothing is stored (a choice the column does not offer beeps unless quiet).
    bool CellStoredText(const TQVGridColumn* def, int col, int row, const QString& value, QString& stored, bool quiet) const;
    // An open editor's text lent to its guest's record while a copy of the event is written.
    std::function<void()> StringGrid1LendEditText(int col, int row, const QString& value);
    bool StringGrid1DrawCell(QPainter& painter, int col, int row, const QRect& rect);
    void StringGrid1SelectCell(int col, int row);
    void StringGrid1ColumnMoved(int from, int to);
    void StringGrid1ColumnSized(int col);
    bool EditCellEditor1Keypress(QLineEdit* edit, QKeyEvent* key);
    // Why a text typed into the plain editor cannot be stored in the column (a date that is no
    // date); empty when it can.
    QString EditCellEditor1Refusal(int col, const QString& text) const;
    void FillSuggestions(int col, int row);
    void DrawComboItem(QComboBox* combo, int index, QPainter& painter, const QRect& rect, bool groups);

    void DefaultingExecute();
    void CheckUniqueExecute();
    void SelectColumnsExecute();

    TQVStringGrid* StringGrid1 = nullptr;
    TEditCellEditor* EditCellEditor1 = nullptr;
    TCheckBoxCellEditor* CheckBoxCellEditor1 = nullptr;
    TQVComboCellEditor* FComboEditor = nullptr;
    TQVNumericCellEditor* FNumericEditor = nullptr;
    TQVGuestGroupCellEditor* FGroupEditor = nullptr;
    TQVRoleComboCellEditor* FRoleEditor = nullptr;
    QMenu* PopupMenu2 = nullptr;
    QList<QAction*> GuestGridActions;

    std::unique_ptr<TFieldItems> FColumnFields;
    std::unique_ptr<TQVGridColumns> FGridColDefs;
    QStringList Guestcolumnlist;
    QStringList SuggestionList;
    QString FCaptionID = QStringLiteral("QUICKENTRY");
    QString FCurrentEventField;
    TGenericDataSet* FCurrentGuestData = nullptr;
    QPointer<TFormGuestTree> FGuestTree;
    bool FSelectingRow = false;
    bool FRefillPending = false;
    // Guests came or went while a cell was being typed into: the rows are made again once the
    // edit has ended.
    bool FRefillAfterEdit = false;
    // The text the cell being edited started from, and the name of its row's guest.
    QString FEditStartText;
    QString FEditGuestName;
};

} // namespace qv
