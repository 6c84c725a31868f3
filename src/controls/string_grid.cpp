/*
 * Shows a grid of texts whose row 0 feeds the column header and whose column 0 belongs to the
 * narrow key column at the left. Grid cell (col, row) is model index (row - 1, col - 1), so the
 * model exposes one row and one column fewer than it stores. The column header turns mouse input
 * into sizing, clicks and moves, and hands clicks and moves to the grid, which sorts or rearranges
 * the stored data itself. Column settings sit in vectors parallel to the cells, so a change to the
 * columns has to touch all of them together. Edits run through column editors, and operations that
 * reorder or reset the data close an open edit first.
 */
#include "controls/string_grid.h"

#include "foundation/localization.h"
#include "controls/grid_cell_editors.h"

#include <QApplication>
#include <QCollator>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionHeader>

#include <algorithm>
#include <numeric>

namespace qv {

// ---- Model -----------------------------------------------------------------------------------

TQVStringGridModel::TQVStringGridModel(TQVStringGrid* grid) : QAbstractTableModel(grid), FGrid(grid) {}

// Three stored rows give two model rows, since row 0 is the heading. With only the heading, or
// before the first Resize, the answer is 0.
int TQVStringGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : std::max(0, int(FRows.size()) - 1);
}

int TQVStringGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : std::max(0, FColCount - 1);
}

QVariant TQVStringGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const int col = index.column() + 1;
    const int row = index.row() + 1;
    switch (role) {
    case Qt::DisplayRole:
        return RowAt(row).Cells[size_t(col)];
    // OnGetEditText may replace the text the editor starts with, so that the edited text can
    // differ from the displayed one; the stored cell is not touched.
    case Qt::EditRole: {
        QString text = RowAt(row).Cells[size_t(col)];
        if (FGrid->OnGetEditText) FGrid->OnGetEditText(col, row, text);
        return text;
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(FGrid->FColumnAlignment[size_t(col)] | Qt::AlignVCenter);
    default:
        return {};
    }
}

bool TQVStringGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole) return false;
    const int col = index.column() + 1;
    const int row = index.row() + 1;
    // With a handler the cell is not written here: the typed text shows only if the handler stores
    // it with SetCells. The answer is true in both cases.
    if (FGrid->OnSetEditText)
        FGrid->OnSetEditText(col, row, value.toString());
    else
        FGrid->SetCells(col, row, value.toString());
    return true;
}

QVariant TQVStringGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || FRows.empty()) return {};
    if (orientation == Qt::Horizontal)
        return section + 1 < FColCount ? RowAt(0).Cells[size_t(section + 1)] : QString();
    // Answers an empty text for the rows, because the base model would number them. The texts of
    // column 0 are therefore never shown as row captions, though they can still be sorted by.
    return QString();
}

Qt::ItemFlags TQVStringGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // A column without a cell editor is read-only: the view opens no edit on an item that lacks
    // this flag.
    if (FGrid->ColumnEditor(index.column() + 1)) flags |= Qt::ItemIsEditable;
    return flags;
}

// Sets the stored size, fixed row and column included. New cells are empty with null objects; what
// falls outside is dropped, and the object pointers are dropped without being deleted. It sends no
// signals, so once the view is attached the caller must bracket it with the matching begin and end
// calls.
void TQVStringGridModel::Resize(int cols, int rows) {
    FColCount = cols;
    FRows.resize(size_t(rows));
    for (TRow& r : FRows) {
        r.Cells.resize(size_t(cols));
        r.Objects.resize(size_t(cols), nullptr);
    }
}

// ---- Column header ---------------------------------------------------------------------------

TQVGridHeader::TQVGridHeader(TQVStringGrid* grid) : QHeaderView(Qt::Horizontal, grid), FGrid(grid) {
    setSectionsMovable(true);
    // Clicks are the grid's (HeaderClick); the header only moves and sizes.
    setSectionsClickable(false);
    setHighlightSections(false);
    setMouseTracking(true);
    setMinimumSectionSize(8);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(this, &QHeaderView::sectionMoved, this, [this] { FMoved = true; });
}

// Finds the section whose right edge lies within the style's grip margin of x, as that is the
// section a drag would size. With a margin of 4 and a section from 100 to 180, x = 177 gives that
// section, x = 102 gives its left neighbour and x = 140 gives -1. The left edge of the first
// section sizes nothing.
int TQVGridHeader::SectionEdgeAt(int x) const {
    const int grip = style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, this);
    const int logical = logicalIndexAt(x);
    if (logical < 0) {
        // Beyond the last section: its right edge may still be near.
        const int last = logicalIndex(count() - 1);
        if (last >= 0 && x - (sectionViewportPosition(last) + sectionSize(last)) <= grip) return last;
        return -1;
    }
    const int left = sectionViewportPosition(logical);
    const int right = left + sectionSize(logical);
    // The right edge is tested first, so in a section narrower than two margins it wins over the
    // left one.
    if (right - x <= grip) return logical;
    if (x - left <= grip) {
        const int visual = visualIndex(logical);
        return visual > 0 ? logicalIndex(visual - 1) : -1;
    }
    return -1;
}

void TQVGridHeader::mousePressEvent(QMouseEvent* e) {
    FGrid->EndHover();
    FPressState = gsNormal;
    FPressIndex = -1;
    FMoved = false;
    FPressPos = e->position().toPoint();
    if (e->button() == Qt::LeftButton) {
        int index = SectionEdgeAt(FPressPos.x());
        const TGridState state = index >= 0 ? gsColSizing : gsNormal;
        int col = index >= 0 ? index + 1 : -1;
        // The handler behind CalcSizingState may change both the state and the column, so the
        // lines below use its answer and not the edge found here.
        FPressState = FGrid->CalcSizingState(FPressPos.x(), FPressPos.y(), state, col);
        // QHeaderView decides by the resize mode whether a press on an edge starts sizing. The
        // mode must therefore be set before the base class sees the press; Fixed is how a refusal
        // takes effect.
        if (index >= 0) setSectionResizeMode(index, FPressState == gsColSizing ? Interactive : Fixed);
        // FPressIndex is a grid column, one more than the section. A press beyond the last section
        // gives -1 + 1 = 0, which the release does not accept as a click.
        FPressIndex = FPressState == gsColSizing ? col : logicalIndexAt(FPressPos.x()) + 1;
        // Records the width at the press, so that the release can tell a real change from a press
        // on the edge without a drag.
        if (FPressState == gsColSizing) FGrid->FColWidths[size_t(FPressIndex)] = sectionSize(FPressIndex - 1);
    }
    QHeaderView::mousePressEvent(e);
}

void TQVGridHeader::mouseMoveEvent(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    if (e->buttons() != Qt::NoButton) {
        FGrid->EndHover();
    } else {
        // The window may refuse sizing here: the header then shows no sizing cursor.
        const int index = SectionEdgeAt(pos.x());
        if (index >= 0) {
            int col = index + 1;
            const TGridState state = FGrid->CalcSizingState(pos.x(), pos.y(), gsColSizing, col);
            setSectionResizeMode(index, state == gsColSizing ? Interactive : Fixed);
        }
        // Beyond the last section this is 0, which ends the hover.
        const int col = logicalIndexAt(pos.x()) + 1;
        if (col <= 0)
            FGrid->EndHover();
        else
            FGrid->SetHeaderHoverColumn(col);
    }
    QHeaderView::mouseMoveEvent(e);
}

void TQVGridHeader::mouseReleaseEvent(QMouseEvent* e) {
    // The press is copied and cleared before the base call, because that call can finish a column
    // move and so run the grid's handlers.
    const TGridState state = FPressState;
    const int index = FPressIndex;
    const bool moved = FMoved;
    FPressState = gsNormal;
    FPressIndex = -1;
    QHeaderView::mouseReleaseEvent(e);
    if (e->button() != Qt::LeftButton || index < 0) return;
    if (state == gsColSizing) {
        if (FGrid->FColWidths[size_t(index)] != sectionSize(index - 1)) {
            FGrid->FColWidths[size_t(index)] = sectionSize(index - 1);
            // FSizingIndex is set only when OnCalcSizingState has agreed to sizing, so without
            // that handler the new width is stored but not reported. The column reported is the
            // one that handler last named.
            if (FGrid->OnColumnSized && FGrid->FSizingIndex >= 0) FGrid->OnColumnSized(FGrid, FGrid->FSizingIndex);
        }
        return;
    }
    // A click: released over the pressed section, nothing moved.
    const int col = logicalIndexAt(e->position().toPoint().x()) + 1;
    if (!moved && col == index && col > 0) FGrid->HeaderClick(col);
}

// The tick checks the real cursor position, so the highlight goes only if the pointer is outside
// the header.
void TQVGridHeader::leaveEvent(QEvent* e) {
    FGrid->HeaderTimerTick();
    QHeaderView::leaveEvent(e);
}

void TQVGridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    const int col = logicalIndex + 1;
    // The window's own drawing comes first, as row 0 of its OnDrawCell; the style draws the
    // heading only when that declines.
    if (FGrid->PaintHeaderCell(painter, rect, col)) return;
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = rect;
    opt.section = logicalIndex;
    opt.text = FGrid->Cells(col, 0);
    opt.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    if (col == FGrid->HeaderHoverColumn()) opt.state |= QStyle::State_MouseOver;
    painter->save();
    style()->drawControl(QStyle::CE_Header, &opt, painter, this);
    painter->restore();
}

// ---- Key column ------------------------------------------------------------------------------

TQVGridKeyColumn::TQVGridKeyColumn(TQVStringGrid* grid) : QHeaderView(Qt::Vertical, grid), FGrid(grid) {
    setSectionResizeMode(QHeaderView::Fixed);
    setDefaultSectionSize(20);
    setMinimumSectionSize(8);
    setSectionsClickable(false);
    setHighlightSections(false);
}

// Draws the background, the right and bottom lines and the marker of the current row. The stored
// text of column 0 is not drawn.
void TQVGridKeyColumn::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    painter->fillRect(rect, palette().button());
    painter->setPen(palette().mid().color());
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    // Only a row that is current has the marker (the grid's Row() names row 1 when none is).
    const QModelIndex current = FGrid->currentIndex();
    if (!current.isValid() || logicalIndex != current.row()) return;
    // The row marker: a small triangle pointing at the current row.
    const int cy = rect.center().y();
    const QPointF marker[3] = {QPointF(rect.left() + 4, cy - 4.5), QPointF(rect.left() + 9, cy + 0.5),
                               QPointF(rect.left() + 4, cy + 5.5)};
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(palette().windowText());
    painter->drawPolygon(marker, 3);
    painter->restore();
}

// ---- Grid ------------------------------------------------------------------------------------

TQVStringGrid::TQVStringGrid(QWidget* parent) : QTableView(parent) {
    FModel = new TQVStringGridModel(this);
    // One row and one column are the fixed ones, so the grid starts with no data cells. The
    // vectors below have one entry per grid column, entry 0 for the key column, and must keep the
    // length of ColCount.
    FModel->Resize(1, 1);
    FColumnData.assign(1, nullptr);
    FColumnEditors.assign(1, nullptr);
    FColumnAlignment.assign(1, Qt::AlignLeft);
    FColWidths.assign(1, 16);
    FHeader = new TQVGridHeader(this);
    FKeyColumn = new TQVGridKeyColumn(this);
    setHorizontalHeader(FHeader);
    setVerticalHeader(FKeyColumn);
    setModel(FModel);
    FKeyColumn->setFixedWidth(FColWidths[0]);
    FHeader->setFixedHeight(20);
    setCornerButtonEnabled(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                    QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setTabKeyNavigation(true);
    setWordWrap(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setMouseTracking(true);
    FDelayedEdit.setSingleShot(true);
    connect(&FDelayedEdit, &QTimer::timeout, this, [this] {
        const QModelIndex index = FDelayedEditIndex;
        // The index is cleared before the edit starts, so one click opens at most one edit. A
        // persistent index becomes invalid if its row is removed meanwhile, and the edit is then
        // dropped, as it is when the user has gone to another cell.
        FDelayedEditIndex = QPersistentModelIndex();
        if (index.isValid() && index == currentIndex() && !EditorMode()) edit(index);
    });
    FHeaderTimer.setInterval(50);
    connect(&FHeaderTimer, &QTimer::timeout, this, &TQVStringGrid::HeaderTimerTick);
    connect(FHeader, &QHeaderView::sectionMoved, this,
            [this](int logical, int from, int to) { ColumnMovedByUser(logical, from, to); });
}

TQVStringGrid::~TQVStringGrid() = default;

void TQVStringGrid::SetColCount(int count) {
    count = std::max(1, count);
    if (count == ColCount()) return;
    // The edit is committed while its column still exists; after the shrink its text would have
    // nowhere to go.
    if (EditorMode()) EndEdit();
    // Inside BeginUpdate the model is already in a reset, and a second one must not be opened
    // within it.
    const bool reset = FUpdateLevel == 0;
    if (reset) FModel->beginResetModel();
    FModel->Resize(count, RowCount());
    FColumnData.resize(size_t(count), nullptr);
    FColumnEditors.resize(size_t(count), nullptr);
    FColumnAlignment.resize(size_t(count), Qt::AlignLeft);
    FColWidths.resize(size_t(count), 64);
    if (reset) FModel->endResetModel();
    for (int c = 1; c < count; ++c) ApplyColumnLayout(c);
}

void TQVStringGrid::SetRowCount(int count) {
    count = std::max(1, count);
    const int old = RowCount();
    if (count == old) return;
    // Only the storage changes here; the reset that EndUpdate completes tells the view about the
    // new row count.
    if (FUpdateLevel > 0) {
        FModel->Resize(ColCount(), count);
        return;
    }
    if (count > old) {
        // Model rows are grid rows less one. Growing from 3 to 5 rows adds grid rows 3 and 4, that
        // is model rows 2 to 3: old - 1 = 2 and count - 2 = 3.
        FModel->beginInsertRows(QModelIndex(), old - 1, count - 2);
        FModel->Resize(ColCount(), count);
        FModel->endInsertRows();
    } else {
        // Shrinking from 5 to 3 rows takes away grid rows 3 and 4, again model rows 2 to 3: count
        // - 1 = 2 and old - 2 = 3.
        FModel->beginRemoveRows(QModelIndex(), count - 1, old - 2);
        FModel->Resize(ColCount(), count);
        FModel->endRemoveRows();
    }
}

QString TQVStringGrid::Cells(int col, int row) const {
    if (col < 0 || col >= ColCount() || row < 0 || row >= RowCount()) return {};
    return FModel->RowAt(row).Cells[size_t(col)];
}

// Stores the text and repaints only the place concerned. A position outside the grid is ignored,
// and an unchanged text causes no signal. Row 0 is announced as header data and column 0 only
// repaints the key column, since neither has a model index.
void TQVStringGrid::SetCells(int col, int row, const QString& text) {
    if (col < 0 || col >= ColCount() || row < 0 || row >= RowCount()) return;
    QString& cell = FModel->RowAt(row).Cells[size_t(col)];
    if (cell == text) return;
    cell = text;
    if (FUpdateLevel > 0) return;
    if (row == 0) {
        if (col > 0) emit FModel->headerDataChanged(Qt::Horizontal, col - 1, col - 1);
    } else if (col == 0) {
        FKeyColumn->viewport()->update();
    } else {
        const QModelIndex index = IndexOf(col, row);
        emit FModel->dataChanged(index, index, {Qt::DisplayRole});
    }
}

void* TQVStringGrid::Objects(int col, int row) const {
    if (col < 0 || col >= ColCount() || row < 0 || row >= RowCount()) return nullptr;
    return FModel->RowAt(row).Objects[size_t(col)];
}

// The pointer is only kept, never deleted, and no repaint follows. It travels with its cell when
// rows are sorted or columns moved.
void TQVStringGrid::SetObjects(int col, int row, void* object) {
    if (col < 0 || col >= ColCount() || row < 0 || row >= RowCount()) return;
    FModel->RowAt(row).Objects[size_t(col)] = object;
}

void TQVStringGrid::ClearRow(int row) {
    if (row < 0 || row >= RowCount()) return;
    for (int c = 0; c < ColCount(); ++c) {
        SetCells(c, row, QString());
        SetObjects(c, row, nullptr);
    }
}

// Calls may be nested; only the outermost pair resets the model, so each BeginUpdate needs its
// EndUpdate. In Begin, Begin, End, End the view is refreshed at the last call alone.
void TQVStringGrid::BeginUpdate() {
    if (FUpdateLevel++ == 0) {
        // The level is already 1 here, so if the committed text is stored with SetCells it sends
        // no change signal; the reset shows it. The commit must come before the reset, which
        // discards open editors.
        if (EditorMode()) EndEdit();
        FModel->beginResetModel();
    }
}

void TQVStringGrid::EndUpdate() {
    // A call without a matching BeginUpdate does nothing.
    if (FUpdateLevel == 0 || --FUpdateLevel > 0) return;
    FModel->endResetModel();
    // Columns added while the update was open have sections only now, so the stored widths and
    // editors are applied again.
    for (int c = 1; c < ColCount(); ++c) ApplyColumnLayout(c);
    FKeyColumn->viewport()->update();
}

QModelIndex TQVStringGrid::IndexOf(int col, int row) const {
    return FModel->index(row - 1, col - 1);
}

int TQVStringGrid::ColWidths(int col) const {
    if (col < 0 || col >= ColCount()) return 0;
    return col == 0 ? FKeyColumn->width() : FHeader->sectionSize(col - 1);
}

// FColWidths and the header must agree: ApplyColumnLayout sets the sections from the vector after
// each reset, so a width set only on the header would be lost.
void TQVStringGrid::SetColWidths(int col, int width) {
    if (col < 0 || col >= ColCount()) return;
    FColWidths[size_t(col)] = width;
    if (col == 0)
        FKeyColumn->setFixedWidth(width);
    else
        FHeader->resizeSection(col - 1, width);
}

void* TQVStringGrid::ColumnData(int col) const {
    return col >= 0 && col < ColCount() ? FColumnData[size_t(col)] : nullptr;
}

void TQVStringGrid::SetColumnData(int col, void* data) {
    if (col >= 0 && col < ColCount()) FColumnData[size_t(col)] = data;
}

TMetaCellEditor* TQVStringGrid::ColumnEditor(int col) const {
    return col > 0 && col < ColCount() ? FColumnEditors[size_t(col)] : nullptr;
}

void TQVStringGrid::SetColumnEditor(int col, TMetaCellEditor* editor) {
    if (col <= 0 || col >= ColCount()) return;
    // An editor that cannot attach counts as none. The column then gets the view's default
    // delegate, and the model's flags make it read-only.
    if (editor && !editor->Attach(this)) editor = nullptr;
    FColumnEditors[size_t(col)] = editor;
    setItemDelegateForColumn(col - 1, editor);
}

void TQVStringGrid::SetColumnAlignment(int col, Qt::Alignment alignment) {
    if (col >= 0 && col < ColCount()) FColumnAlignment[size_t(col)] = alignment;
}

void TQVStringGrid::ApplyColumnLayout(int col) {
    setItemDelegateForColumn(col - 1, FColumnEditors[size_t(col)]);
    FHeader->resizeSection(col - 1, FColWidths[size_t(col)]);
}

int TQVStringGrid::Col() const {
    const QModelIndex index = currentIndex();
    return index.isValid() ? index.column() + 1 : 1;
}

int TQVStringGrid::Row() const {
    const QModelIndex index = currentIndex();
    return index.isValid() ? index.row() + 1 : 1;
}

void TQVStringGrid::SetCurrentCell(int col, int row) {
    const QModelIndex index = IndexOf(col, row);
    if (index.isValid()) setCurrentIndex(index);
}

// The two cases use different origins: row 0 is given in the header's co-ordinates, the other rows
// in those of the grid's viewport.
QRect TQVStringGrid::CellRect(int col, int row) const {
    if (row == 0) return QRect(FHeader->sectionViewportPosition(col - 1), 0, FHeader->sectionSize(col - 1), FHeader->height());
    return visualRect(IndexOf(col, row));
}

bool TQVStringGrid::EditorMode() const {
    return state() == QAbstractItemView::EditingState;
}

// Commits the open edit whether or not the text is acceptable; FinishEdit is the variant that can
// refuse. The commit goes before the close, since closing alone would drop the text.
void TQVStringGrid::EndEdit() {
    if (!EditorMode()) return;
    if (QWidget* editor = indexWidget(currentIndex())) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
        return;
    }
    // When the current cell has no editor widget, the open one is found through the column
    // editors: the first with a live in-place control is taken.
    for (int c = 1; c < ColCount(); ++c)
        if (TMetaCellEditor* e = ColumnEditor(c); e && e->InplaceControl()) {
            QWidget* w = e->InplaceControl();
            commitData(w);
            closeEditor(w, QAbstractItemDelegate::NoHint);
            return;
        }
}

namespace {
// The cell editor of the open edit (the grid's own for the column).
TMetaCellEditor* OpenCellEditor(const TQVStringGrid& grid) {
    if (!grid.EditorMode()) return nullptr;
    for (int c = 1; c < grid.ColCount(); ++c)
        if (TMetaCellEditor* e = grid.ColumnEditor(c); e && e->InplaceControl()) return e;
    return nullptr;
}
} // namespace

// False means the cell editor refused its text and the caller must give up what it was about to
// do, as HeaderClick and ColumnMovedByUser do. With no edit open, or no column editor behind it,
// the answer is true.
bool TQVStringGrid::FinishEdit() {
    if (!EditorMode()) return true;
    if (TMetaCellEditor* editor = OpenCellEditor(*this)) return editor->FinishEdit();
    EndEdit();
    return true;
}

bool TQVStringGrid::EditHoldsTypedText() const {
    const TMetaCellEditor* editor = OpenCellEditor(*this);
    return editor && editor->HoldsTypedText();
}

// Fills col and row only when it answers true. The position comes from the editor itself and not
// from the current cell.
bool TQVStringGrid::TypedEditText(int& col, int& row, QString& text) const {
    const TMetaCellEditor* editor = OpenCellEditor(*this);
    if (!editor || !editor->TypedText(text)) return false;
    col = editor->EditCol();
    row = editor->EditRow();
    return true;
}

void TQVStringGrid::CancelEdit() {
    if (!EditorMode()) return;
    for (int c = 1; c < ColCount(); ++c)
        if (TMetaCellEditor* e = ColumnEditor(c); e && e->InplaceControl()) {
            // Closes without commitData, so the cell keeps its stored text.
            closeEditor(e->InplaceControl(), QAbstractItemDelegate::RevertModelCache);
            return;
        }
}

void TQVStringGrid::StartEdit() {
    edit(currentIndex());
}

// Calls the base class directly and so passes by this class's own Enter and Tab rules; Enter,
// which becomes Down, cannot come back here.
void TQVStringGrid::MoveByKey(int key, Qt::KeyboardModifiers shift) {
    QKeyEvent press(QEvent::KeyPress, key, shift);
    QTableView::keyPressEvent(&press);
}

void TQVStringGrid::keyPressEvent(QKeyEvent* e) {
    // Enter moves one row down, as in a spreadsheet.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !EditorMode()) {
        MoveByKey(Qt::Key_Down, Qt::NoModifier);
        e->accept();
        return;
    }
    // An ignored key goes on to the parent widget, so Tab can leave the grid when FTabs is off.
    if (e->key() == Qt::Key_Tab && !FTabs) {
        e->ignore();
        return;
    }
    QTableView::keyPressEvent(e);
}

void TQVStringGrid::mouseMoveEvent(QMouseEvent* e) {
    // Over the data rows: no header cell is hot any more.
    EndHover();
    QTableView::mouseMoveEvent(e);
}

void TQVStringGrid::mousePressEvent(QMouseEvent* e) {
    EndHover();
    QTableView::mousePressEvent(e);
}

void TQVStringGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // The whole column: the marker may stand on a row that was current before a refill.
    FKeyColumn->viewport()->update();
    // A reset leaves no current cell, and that change is not reported; handlers get only real grid
    // positions, starting at 1.
    if (current.isValid() && OnSelectCell) OnSelectCell(current.column() + 1, current.row() + 1);
}

void TQVStringGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    QTableView::closeEditor(editor, hint);
    // The hint may have opened the next cell's editor at once, as Tab can do. The edit then counts
    // as going on, and only the last close is reported.
    if (!EditorMode() && OnEditEnded) OnEditEnded(this);
}

// Left empty so that typed letters do not move the current cell to a row starting with them.
void TQVStringGrid::keyboardSearch(const QString&) {}

bool TQVStringGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    if (trigger == SelectedClicked) {
        // The cell's editor sees the click first (a check box toggles).
        if (QAbstractItemDelegate* delegate = index.isValid() ? itemDelegateForIndex(index) : nullptr; delegate && event) {
            QStyleOptionViewItem option;
            initViewItemOption(&option);
            option.rect = visualRect(index);
            if (index == currentIndex()) option.state |= QStyle::State_HasFocus;
            if (delegate->editorEvent(event, model(), option, index)) {
                update(index);
                return true;
            }
        }
        // The platform's own delay would send the keys typed meanwhile to the row search.
        if (!(editTriggers() & SelectedClicked) || !index.isValid() || !(model()->flags(index) & Qt::ItemIsEditable))
            return false;
        // A single click on a selected cell waits for the double-click interval before the edit
        // opens. Any other edit request arriving in that time, such as a double click, stops the
        // timer below and takes its place.
        FDelayedEditIndex = index;
        FDelayedEdit.start(QApplication::doubleClickInterval());
        return true;
    }
    FDelayedEdit.stop();
    FDelayedEditIndex = QPersistentModelIndex();
    return QTableView::edit(index, trigger, event);
}

// ---- Sorting ---------------------------------------------------------------------------------

namespace {
// Non-empty texts before empty ones; the rows' order between equal cells.
int GridEmptyRule(bool emptyA, bool emptyB, int result) {
    if (emptyA) return 1;
    if (emptyB) return -1;
    return result;
}
} // namespace

int TQVStringGrid::CompareCellTexts(const TQVStringGrid& grid, int col, int a, int b) {
    const QString& ta = grid.FModel->RowAt(a).Cells[size_t(col)];
    const QString& tb = grid.FModel->RowAt(b).Cells[size_t(col)];
    const int result = ThreadNameCollator().compare(ta, tb);
    // Equal cells fall back to their row numbers, which keeps their order although std::sort is
    // not stable.
    if (result == 0) return a - b;
    return GridEmptyRule(ta.isEmpty(), tb.isEmpty(), result);
}

int TQVStringGrid::CompareCellNumbers(const TQVStringGrid& grid, int col, int a, int b) {
    const QString& ta = grid.FModel->RowAt(a).Cells[size_t(col)];
    const QString& tb = grid.FModel->RowAt(b).Cells[size_t(col)];
    // An empty cell goes after a filled one even when the filled one reads as 0: the order
    // must stay consistent for the sort.
    if (ta.isEmpty() != tb.isEmpty()) return GridEmptyRule(ta.isEmpty(), tb.isEmpty(), 0);
    // Text that is not a number reads as 0. "9" goes before "10" here, where a comparison by
    // characters would put it after.
    const qlonglong na = ta.trimmed().toLongLong();
    const qlonglong nb = tb.trimmed().toLongLong();
    if (na == nb) return a - b;
    return na < nb ? -1 : 1;
}

// Sorts the grid rows from 1 to the last but one; the heading and the final row stay in place.
// With 6 rows, rows 1 to 4 are sorted and row 5 is left alone. A negative order reverses the whole
// result, so empty cells then come first and equal cells swap their order.
void TQVStringGrid::SortColumn(int col, TSortOrder order, const TCompareProc& compare) {
    const int first = 1;
    const int last = RowCount() - 2;
    if (col < 0 || col >= ColCount() || last - first < 1 || order == 0 || !compare) return;
    // An open edit goes into its cell first: it takes part in the order.
    if (EditorMode()) EndEdit();
    std::vector<int> rows(size_t(last - first + 1));
    std::iota(rows.begin(), rows.end(), first);
    using TTextCompare = int (*)(const TQVStringGrid&, int, int, int);
    // The stored function can be recognised only when it was assigned as this exact pointer type;
    // a lambda that merely calls CompareCellTexts takes the general path.
    const TTextCompare* plain = compare.target<TTextCompare>();
    if (plain && *plain == &TQVStringGrid::CompareCellTexts) {
        // The texts' collation keys once, instead of collating on every comparison.
        const QCollator collator = NameCollator();
        std::vector<QCollatorSortKey> keys;
        keys.reserve(rows.size());
        for (int r : rows) keys.push_back(collator.sortKey(FModel->RowAt(r).Cells[size_t(col)]));
        std::sort(rows.begin(), rows.end(), [&](int a, int b) {
            const QString& ta = FModel->RowAt(a).Cells[size_t(col)];
            const QString& tb = FModel->RowAt(b).Cells[size_t(col)];
            // Only the row numbers are being sorted and the cells have not moved yet, so row a
            // still has its key at a - first.
            int result = ta == tb ? 0 : keys[size_t(a - first)].compare(keys[size_t(b - first)]);
            result = result == 0 ? a - b : GridEmptyRule(ta.isEmpty(), tb.isEmpty(), result);
            return result * order < 0;
        });
    } else {
        std::sort(rows.begin(), rows.end(), [&](int a, int b) {
            const int result = compare(*this, col, a, b);
            return (result != 0 ? result : a - b) * order < 0;
        });
    }
    emit FModel->layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = FModel->persistentIndexList();
    // Maps each old grid row to its new one, the unsorted rows to themselves. If the sort gives
    // rows 3, 1, 2, then entry 3 becomes 1, entry 1 becomes 2 and entry 2 becomes 3.
    std::vector<int> newPosition(static_cast<size_t>(RowCount()));
    std::iota(newPosition.begin(), newPosition.end(), 0);
    std::vector<TQVStringGridModel::TRow> moved;
    moved.reserve(rows.size());
    for (size_t k = 0; k < rows.size(); ++k) {
        moved.push_back(std::move(FModel->RowAt(rows[k])));
        newPosition[size_t(rows[k])] = first + int(k);
    }
    // All rows are taken out before any is put back, as writing in place would overwrite rows
    // still to be moved. Whole rows move, so the objects stay with their texts.
    for (size_t k = 0; k < moved.size(); ++k) FModel->RowAt(first + int(k)) = std::move(moved[k]);
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before)
        after.append(FModel->index(newPosition[size_t(index.row() + 1)] - 1, index.column()));
    // The current cell and the selection follow their row to its new place instead of staying at
    // the old position.
    FModel->changePersistentIndexList(before, after);
    emit FModel->layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    FKeyColumn->viewport()->update();
}

void TQVStringGrid::HeaderClick(int col) {
    if (col <= 0 || col >= ColCount()) return;
    // An edit still open is taken first, as Enter takes it; a text it refuses keeps the order.
    // (A click on a heading leaves the edit before: the focus goes to the grid.)
    if (!FinishEdit()) return;
    TCompareProc compare = &TQVStringGrid::CompareCellTexts;
    // The handler may replace the default comparison by collated text.
    if (OnGetCompareProc) OnGetCompareProc(col, compare);
    // Without a window's choice a click sorts ascending.
    TSortOrder order = 1;
    if (OnGetSortOrder) OnGetSortOrder(this, col, order);
    if (order != 0) {
        SortColumn(col, order, compare);
    } else if (OnRestoreNaturalOrder) {
        if (EditorMode()) EndEdit();
        OnRestoreNaturalOrder(this);
    } else {
        // Order 0 asks for the natural order. Without a handler for it, the numbers stored in
        // column 0 are taken as that order.
        SortColumn(0, 1, &TQVStringGrid::CompareCellNumbers);
    }
}

// ---- Header hover and sizing -----------------------------------------------------------------

void TQVStringGrid::SetHeaderHoverColumn(int col) {
    if (col == FHeaderHoverColumn) return;
    const int old = FHeaderHoverColumn;
    FHeaderHoverColumn = col;
    if (old > 0) FHeader->RepaintSection(old - 1);
    if (col > 0) {
        FHeader->RepaintSection(col - 1);
        // The timer keeps checking the cursor, so the highlight also ends when the pointer leaves
        // without another mouse event reaching the header.
        FHeaderTimer.start();
    }
}

void TQVStringGrid::EndHover() {
    FHeaderTimer.stop();
    if (FHeaderHoverColumn < 0) return;
    const int old = FHeaderHoverColumn;
    FHeaderHoverColumn = -1;
    if (old > 0) FHeader->RepaintSection(old - 1);
}

void TQVStringGrid::HeaderTimerTick() {
    const QPoint pos = FHeader->mapFromGlobal(QCursor::pos());
    if (FHeaderHoverColumn > 0 && QRect(0, 0, FHeader->width(), FHeader->height()).contains(pos)) return;
    EndHover();
}

// Lets the window accept, refuse or redirect sizing. Without a handler the state passes through
// unchanged and FSizingIndex keeps its value.
TGridState TQVStringGrid::CalcSizingState(int x, int y, TGridState state, int& index) {
    if (OnCalcSizingState) {
        OnCalcSizingState(this, x, y, state, index);
        if (state == gsColSizing) FSizingIndex = index;
    }
    return state;
}

void TQVStringGrid::ColumnMovedByUser(int, int from, int to) {
    if (FMovingColumn) return;
    FMovingColumn = true;
    {
        // The header keeps its order; the cells move instead, so that grid columns stay in
        // step with what is shown.
        const QSignalBlocker block(FHeader);
        // Sections go back with the header's signals blocked, so this reverse move does not call
        // this method again.
        FHeader->moveSection(to, from);
    }
    // An open edit is taken first, as Enter takes it; a text it refuses keeps the columns.
    if (!FinishEdit()) {
        FMovingColumn = false;
        return;
    }
    const int f = from + 1;
    const int t = to + 1;
    // Takes the entry out and puts it back at its final index. With key, A, B, C, D and a move
    // from 1 to 3, the removal leaves key, B, C, D and the insertion gives key, B, C, A, D. Entry
    // 0, the key column, never moves.
    auto move = [f, t](auto& vec) {
        auto value = std::move(vec[size_t(f)]);
        vec.erase(vec.begin() + f);
        vec.insert(vec.begin() + t, std::move(value));
    };
    FModel->beginResetModel();
    for (TQVStringGridModel::TRow& row : FModel->FRows) {
        move(row.Cells);
        move(row.Objects);
    }
    // The header's present widths are read before the entries are moved, so that each width goes
    // along with its column.
    for (int c = 1; c < ColCount(); ++c) FColWidths[size_t(c)] = FHeader->sectionSize(c - 1);
    move(FColumnData);
    move(FColumnEditors);
    move(FColumnAlignment);
    move(FColWidths);
    FModel->endResetModel();
    // Sections keep their positions while the columns behind them changed, so each one needs the
    // editor and width of its new column.
    for (int c = 1; c < ColCount(); ++c) ApplyColumnLayout(c);
    FMovingColumn = false;
    // Reported last, when cells, editors and widths already agree and the handler can use the new
    // column numbers.
    if (OnColumnMoved) OnColumnMoved(this, f, t);
}

// ---- Painting --------------------------------------------------------------------------------

void TQVStringGrid::PaintCell(QPainter* painter, const QStyleOptionViewItem& option, int col, int row) const {
    const QRect rect = option.rect;
    painter->save();
    if (!OnDrawCell || !OnDrawCell(*painter, col, row, rect)) {
        painter->fillRect(rect, option.palette.base());
        painter->setPen(option.palette.text().color());
        // The 4 pixels are the two side margins of 2 used in the next line, so the shortened text
        // just fits.
        const QString text = option.fontMetrics.elidedText(Cells(col, row), Qt::ElideRight, rect.width() - 4);
        painter->drawText(rect.adjusted(2, 0, -2, 0), int(FColumnAlignment[size_t(col)] | Qt::AlignVCenter), text);
    }
    // The frame is drawn after the content, and so also over a cell the window has painted itself.
    if (option.state & QStyle::State_HasFocus) {
        // The current cell: a thin frame, the cell itself keeps its colours.
        painter->setPen(QPen(option.palette.highlight().color(), 1));
        painter->setBrush(Qt::NoBrush);
        // A one-pixel pen draws one pixel beyond the given size on the right and at the bottom:
        // for a cell of 60 by 20 the rectangle must be 59 by 19 to stay inside.
        painter->drawRect(rect.adjusted(0, 0, -1, -1));
    }
    painter->restore();
}

bool TQVStringGrid::PaintHeaderCell(QPainter* painter, const QRect& rect, int col) const {
    if (!OnDrawCell) return false;
    painter->save();
    const bool painted = OnDrawCell(*painter, col, 0, rect);
    painter->restore();
    return painted;
}

} // namespace qv
