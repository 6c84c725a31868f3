#pragma once

// The relation matrix window: a square grid with one row and one column per guest; the cell of
// row guest A and column guest B shows A's relation to B (or, faint, B's relation to A). The
// digit keys, Delete and a context menu set relations. Each axis has its own guest filter and
// sorter, chosen in two small toolbars in the top-left corner; the mirror button there swaps
// the two axes.

#include "controls/dockable_form.h"
#include "controls/small_controls.h"
#include "eventdata/relation_matrix.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QHeaderView>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QLabel;
class QMenu;
class QToolBar;

namespace qv {

class TGPImageList2;
class TQVColoredStatusBar;
class TQV_Filter;
class TQV_Sorter;
class TQVToolbar;

// An action of the relation menu: a preference, plain or as an escort.
class TRelationAction : public QAction {
    Q_OBJECT
public:
    TRelationAction(const QString& name, int relation, bool escort, QObject* parent);
    int FRelation;
    bool FEscort;
};

// The rows and columns the grid shows: the guests, at least one of each (painted blocked).
class TRelationGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TRelationGridModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : FRows; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : FCols; }
    QVariant data(const QModelIndex&, int) const override { return {}; }
    QVariant headerData(int, Qt::Orientation, int) const override { return {}; }
    void SetSize(int rows, int cols);

private:
    int FRows = 1;
    int FCols = 1;
};

// A header whose sections the window paints.
class TRelationHeader : public QHeaderView {
    Q_OBJECT
public:
    using TPaintSection = std::function<void(QPainter& painter, const QRect& rect, int section)>;
    TRelationHeader(Qt::Orientation orientation, QWidget* parent);
    TPaintSection OnPaintSection;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
};

// The grid: it paints only the visible cells through the window.
class TQVRelGrid : public TQVCrossGrid {
    Q_OBJECT
public:
    explicit TQVRelGrid(QWidget* parent = nullptr);
    std::function<void(QPainter& painter, const QRect& rect, int row, int col)> OnDrawCell;
    std::function<bool(QKeyEvent* event)> OnKeyDown;
    std::function<void(const QPoint& pos, bool keyboard)> OnContextPopup;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
};

// The mirror button: the action's picture, pushed in while the mouse is held down on it.
class TActionPaintBox : public QWidget {
    Q_OBJECT
public:
    TActionPaintBox(QAction* action, QWidget* parent);
    bool Pressed() const { return FPressed; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPointer<QAction> FAction;
    bool FPressed = false;
};

class TPressTargets;
class TMatrixPressTargets;

class TFormRelationMatrix : public TDockableForm {
    Q_OBJECT
public:
    explicit TFormRelationMatrix(QWidget* parent = nullptr);
    ~TFormRelationMatrix() override;

    // Rebuilds the model from the event's guests and relations and repaints.
    void UpdateRelationMatrix();
    // A rebuild once the event loop is idle (several changes give one); the model is also
    // rebuilt before it is next painted or used.
    void ScheduleUpdate();

    TQV_Filter* CurrentRowFilter() const { return FRelationMatrix->RowsFilter(); }
    TQV_Filter* CurrentColumnFilter() const { return FRelationMatrix->ColsFilter(); }
    TQV_Sorter* CurrentRowSorter() const { return FRelationMatrix->RowsSorter(); }
    TQV_Sorter* CurrentColumnSorter() const { return FRelationMatrix->ColsSorter(); }
    void SetCurrentRowFilter(TQV_Filter* filter) { FRelationMatrix->SetRows_Filter(filter); }
    void SetCurrentColumnFilter(TQV_Filter* filter) { FRelationMatrix->SetCols_Filter(filter); }
    void SetCurrentRowSorter(TQV_Sorter* sorter) { FRelationMatrix->SetRows_Sorter(sorter); }
    void SetCurrentColumnSorter(TQV_Sorter* sorter) { FRelationMatrix->SetCols_Sorter(sorter); }
    void SortRows();
    void SortColumns();

    void UpdateFormUIL();
    void UpdateFormColors() {}

    // The show-filter and show-sort commands: the next entry of the toolbar button's menu
    // after the current filter (sorter), wrapping to the first.
    void StepAxis(bool columns, bool sorter);

    // The mirror command: the filters and sorters of the two axes change places.
    void Mirror();

    TRelationMatrix* Matrix() const { return FRelationMatrix.get(); }
    TQVRelGrid* Grid() const { return QVRelGrid; }
    QMenu* RelationMenu() const { return PopupMenu1; }
    QString StatusText() const;
    const QList<QAction*>& Actions() const { return ActionList1; }
    QAction* FindFormAction(const QString& name) const;
    TActionPaintBox* MirrorButton() const { return ActionPaintBox1; }
    QToolBar* ColumnToolbar() const;
    QToolBar* RowToolbar() const;
    // The current cell as (row, column) positions of the model; (-1, -1) without one.
    QPoint CurrentCell() const;
    void SetCurrentCell(int row, int col);

    static constexpr int kHeaderSize = 110;
    static constexpr int kCellSize = 20;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void RebuildGrid();
    void EnsureFresh();
    void CreateActions();
    void CreateFilterActions();
    void BuildRelationMenu();
    void BuildCornerToolbars();
    void BindShellCommands();
    void UpdateRelationActions();
    void UpdateStatus();
    void MarkModified();
    // Writes the code into the current cell; false when refused.
    bool SetCurrentRelation(TRelationCode code);

    void DrawCell(QPainter& p, const QRect& rect, int row, int col);
    void DrawColumnHeader(QPainter& p, const QRect& rect, int col);
    void DrawRowHeader(QPainter& p, const QRect& rect, int row);
    void BuildRowHeaderBitmaps(const QSize& size);
    void CurrentChanged(const QModelIndex& current, const QModelIndex& previous);
    // Makes the cell of the two guests (by GUID) current; false where either is not shown.
    bool SetCurrentPair(const QUuid& row, const QUuid& col);
    // After a rebuild or a sort: the current cell back on the guests it was on.
    void KeepCurrentPair(const QModelIndex& before);
    bool KeyDown(QKeyEvent* event);
    void ContextPopup(const QPoint& pos, bool keyboard);

    std::unique_ptr<TRelationMatrix> FRelationMatrix;
    std::unique_ptr<TGPImageList2> FRelationImages;
    TQVRelGrid* QVRelGrid = nullptr;
    TRelationGridModel* FModel = nullptr;
    TRelationHeader* FColHeader = nullptr;
    TRelationHeader* FRowHeader = nullptr;
    QWidget* FCorner = nullptr;
    TQVToolbar* FColToolbar = nullptr;
    TQVToolbar* FRowToolbar = nullptr;
    TActionPaintBox* ActionPaintBox1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QMenu* FEscortSubmenu = nullptr;
    QAction* FEscortSubmenuAction = nullptr;
    TQVColoredStatusBar* StatusBar1 = nullptr;
    QLabel* FStatusLabel = nullptr;
    QList<QAction*> ActionList1;
    QList<TRelationAction*> RelationActions;
    QString FCaptionID = QStringLiteral("RELATION_MATRIX");
    QImage FVertHeaderBmp;
    QImage FVertHeaderSelBmp;
    bool FStale = true;
    bool FUpdateQueued = false;
    bool FSelectingFromGrid = false;
    // The guests of the current cell: a rebuild (other guests, another order) keeps the cell on
    // them.
    QUuid FCurrentRowGuest;
    QUuid FCurrentColGuest;
    // The pair the relation menu was opened for, until the menu has closed and the relation
    // chosen in it is set: the relation goes to that pair, wherever the matrix moved it.
    std::optional<std::pair<QUuid, QUuid>> FMenuPair;
    // What a press of the matrix is on, kept for the click (see controls/press_targets.h).
    friend class TMatrixPressTargets;
    std::unique_ptr<TPressTargets> FPressTargets;
};

} // namespace qv
