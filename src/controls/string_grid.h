#pragma once

// A spreadsheet-like grid of texts: row 0 holds the column headers, column 0 is a fixed key
// column (the vertical header), every cell has a text and an attached object. Each column may
// carry a cell editor (grid_cell_editors.h) and a pointer of user data. The grid sorts by a left
// click on a column header (the window chooses the order; the last row never moves), keeps a
// hover highlight on the header cell under the mouse and reports when the user has sized or
// moved a column.
//
// Cells are addressed as (column, row) in grid co-ordinates, fixed row and column included.

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QTableView>
#include <QTimer>

#include <functional>
#include <vector>

class QStyleOptionViewItem;

namespace qv {

class TMetaCellEditor;
class TQVStringGrid;

enum TGridState { gsNormal, gsColSizing, gsColMoving };

// 1 ascending, -1 descending, 0 natural order.
using TSortOrder = int;
// Negative, zero or positive for rows a and b of a column.
using TCompareProc = std::function<int(const TQVStringGrid& grid, int col, int a, int b)>;

using TCalcSizingStateEvent =
    std::function<void(TQVStringGrid* sender, int x, int y, TGridState& state, int& index)>;
using TGetCompareProcEvent = std::function<void(int col, TCompareProc& compproc)>;
using TGetSortOrderEvent = std::function<void(TQVStringGrid* sender, int sortcol, TSortOrder& order)>;
using TGridNotifyEvent = std::function<void(TQVStringGrid* sender)>;
using TColumnSizedEvent = std::function<void(TQVStringGrid* sender, int sizedcol)>;
using TColumnMovedEvent = std::function<void(TQVStringGrid* sender, int from, int to)>;
// The text an editor starts with (value holds the cell's text and may be changed).
using TGetEditTextEvent = std::function<void(int col, int row, QString& value)>;
// An editor ended with a new text for the cell.
using TSetEditTextEvent = std::function<void(int col, int row, const QString& value)>;
// The text an open editor would store in the cell, lent to the record behind the cell while the
// record is read (a copy of it is written); the answer gives the record back as it was (empty:
// nothing was lent, as for a row with no record yet).
using TLendEditTextEvent = std::function<std::function<void()>(int col, int row, const QString& value)>;
using TSelectCellEvent = std::function<void(int col, int row)>;
// Paints one cell (row 0: a header cell); false leaves the cell to the grid's own painting.
using TDrawCellEvent = std::function<bool(QPainter& painter, int col, int row, const QRect& rect)>;

// The cells as a table model: model row r is grid row r + 1, model column c is grid column
// c + 1; the header row and the key column are header data.
class TQVStringGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TQVStringGridModel(TQVStringGrid* grid);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    friend class TQVStringGrid;
    struct TRow {
        std::vector<QString> Cells;
        std::vector<void*> Objects;
    };
    TRow& RowAt(int row) { return FRows[size_t(row)]; }
    const TRow& RowAt(int row) const { return FRows[size_t(row)]; }
    void Resize(int cols, int rows);

    TQVStringGrid* FGrid;
    std::vector<TRow> FRows; // grid rows, header row first
    int FColCount = 0;
};

// The column header: the hover highlight, the sizing state the window may veto, the click that
// sorts.
class TQVGridHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit TQVGridHeader(TQVStringGrid* grid);
    void RepaintSection(int logical) { updateSection(logical); }

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    // The section whose right edge lies under x, or -1.
    int SectionEdgeAt(int x) const;
    TQVStringGrid* FGrid;
    TGridState FPressState = gsNormal;
    int FPressIndex = -1;
    QPoint FPressPos;
    bool FMoved = false;
};

// The key column: the row marker on the current row, nothing else.
class TQVGridKeyColumn : public QHeaderView {
    Q_OBJECT
public:
    explicit TQVGridKeyColumn(TQVStringGrid* grid);
    void RepaintSection(int logical) { updateSection(logical); }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    TQVStringGrid* FGrid;
};

class TQVStringGrid : public QTableView {
    Q_OBJECT
public:
    explicit TQVStringGrid(QWidget* parent = nullptr);
    ~TQVStringGrid() override;

    // ---- Cells ----
    int ColCount() const { return FModel->FColCount; }
    int RowCount() const { return int(FModel->FRows.size()); }
    // Both keep at least one row and one column (the fixed ones); new cells are empty.
    void SetColCount(int count);
    void SetRowCount(int count);
    QString Cells(int col, int row) const;
    void SetCells(int col, int row, const QString& text);
    void* Objects(int col, int row) const;
    void SetObjects(int col, int row, void* object);
    // Empties the texts and objects of one row.
    void ClearRow(int row);
    // Between these two, cell changes are not reported one by one: the view is reset once.
    void BeginUpdate();
    void EndUpdate();

    // ---- Columns ----
    int ColWidths(int col) const;
    void SetColWidths(int col, int width);
    void* ColumnData(int col) const;
    void SetColumnData(int col, void* data);
    // The editor of a column (not owned; an editor serves one grid only); null: not editable.
    TMetaCellEditor* ColumnEditor(int col) const;
    void SetColumnEditor(int col, TMetaCellEditor* editor);
    void SetColumnAlignment(int col, Qt::Alignment alignment);

    // ---- The current cell ----
    int Col() const;
    int Row() const;
    void SetCurrentCell(int col, int row);
    // The grid rectangle of a cell in viewport co-ordinates (row 0: in header co-ordinates).
    QRect CellRect(int col, int row) const;
    // Whether an editor is open; ending commits it, cancelling drops it.
    bool EditorMode() const;
    void EndEdit();
    void CancelEdit();
    // Opens the current cell's editor (a key press the editor then receives may follow).
    void StartEdit();
    // The grid's handling of a key that ended an edit (Tab, Enter as Down, arrows).
    void MoveByKey(int key, Qt::KeyboardModifiers shift);
    // The open cell editor ended as Enter ends it, without moving: false when its text is
    // refused (the editor stays open and says why); true when it ended or none was open.
    bool FinishEdit();
    // Whether an open cell editor shows typed or picked text that is not yet in its cell.
    bool EditHoldsTypedText() const;
    // The text the open cell editor would store in its cell (col, row) as it stands, without a
    // word, when it shows typed text not in the cell yet; false otherwise. Only read: the
    // editor and the cell stay as they are.
    bool TypedEditText(int& col, int& row, QString& text) const;
    // The Tab key moves between cells (else it leaves the grid).
    bool Tabs() const { return FTabs; }
    void SetTabs(bool value) { FTabs = value; }

    // ---- Sorting ----
    // Sorts the rows from 1 to RowCount() - 2 by the column, the order multiplying every
    // comparison; whole rows move (texts and objects). The last row never moves.
    void SortColumn(int col, TSortOrder order, const TCompareProc& compare);
    static int CompareCellTexts(const TQVStringGrid& grid, int col, int a, int b);
    static int CompareCellNumbers(const TQVStringGrid& grid, int col, int a, int b);
    // The header click: asks the window for comparison and order and sorts.
    void HeaderClick(int col);

    // ---- Header hover and sizing ----
    int HeaderHoverColumn() const { return FHeaderHoverColumn; }
    void SetHeaderHoverColumn(int col);
    bool HeaderTimerActive() const { return FHeaderTimer.isActive(); }
    TGridState CalcSizingState(int x, int y, TGridState state, int& index);

    // ---- Painting (the editors' paint goes here) ----
    void PaintCell(QPainter* painter, const QStyleOptionViewItem& option, int col, int row) const;
    // The window's painting of a header cell; false when it has none.
    bool PaintHeaderCell(QPainter* painter, const QRect& rect, int col) const;

    TQVStringGridModel* GridModel() const { return FModel; }
    TQVGridHeader* GridHeader() const { return FHeader; }

    // A key typed on a cell opens the cell's editor with that key; the grid never jumps to a row
    // by the text typed.
    void keyboardSearch(const QString& search) override;
    using QTableView::edit;

    TCalcSizingStateEvent OnCalcSizingState;
    TGetCompareProcEvent OnGetCompareProc;
    TGetSortOrderEvent OnGetSortOrder;
    TGridNotifyEvent OnRestoreNaturalOrder;
    TColumnSizedEvent OnColumnSized;
    TColumnMovedEvent OnColumnMoved;
    TGetEditTextEvent OnGetEditText;
    TSetEditTextEvent OnSetEditText;
    TLendEditTextEvent OnLendEditText;
    // An open editor was closed (taken, cancelled or left).
    TGridNotifyEvent OnEditEnded;
    TSelectCellEvent OnSelectCell;
    TDrawCellEvent OnDrawCell;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    // A click on the current cell opens its editor once the double-click time has passed; a key
    // typed meanwhile opens it at once, with that key.
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

private:
    friend class TQVGridHeader;
    friend class TQVStringGridModel;
    void HeaderTimerTick();
    void EndHover();
    void ColumnMovedByUser(int logical, int from, int to);
    void ApplyColumnLayout(int col);
    QModelIndex IndexOf(int col, int row) const;

    TQVStringGridModel* FModel;
    TQVGridHeader* FHeader;
    TQVGridKeyColumn* FKeyColumn;
    std::vector<void*> FColumnData;
    std::vector<TMetaCellEditor*> FColumnEditors;
    std::vector<Qt::Alignment> FColumnAlignment;
    std::vector<int> FColWidths;
    int FHeaderHoverColumn = -1;
    QTimer FHeaderTimer;
    QTimer FDelayedEdit;
    QPersistentModelIndex FDelayedEditIndex;
    int FSizingIndex = 0;
    int FUpdateLevel = 0;
    bool FTabs = true;
    bool FMovingColumn = false;
};

} // namespace qv
