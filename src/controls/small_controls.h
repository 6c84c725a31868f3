#pragma once

// Thin subclasses of the platform controls the windows are built from; each adds one or two
// behaviours the program relies on.

#include <QColor>
#include <QComboBox>
#include <QFrame>
#include <QPainter>
#include <QScrollArea>
#include <QStatusBar>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include <functional>

class QAction;
class QScrollBar;

namespace qv {

// The tree under every tree view. Actions (cut, copy, paste ...) reach it only through its
// handler; while it handles a click on a check box, CheckNode is the clicked node, so that
// check handlers can tell the user's click from the changes it causes elsewhere.
class TQVVirtualStringTree : public QTreeView {
    Q_OBJECT
public:
    using TVTExecuteActionEvent =
        std::function<void(TQVVirtualStringTree* sender, QAction* action, bool& handled)>;

    explicit TQVVirtualStringTree(QWidget* parent = nullptr);

    void SetOnExecuteAction(TVTExecuteActionEvent handler) {
        FOnExecuteAction = std::move(handler);
    }
    // True when the handler handled the action; without a handler, or not handled, the tree
    // leaves the action alone and answers false.
    bool ExecuteAction(QAction* action);
    // The node whose check box the user is clicking; invalid otherwise.
    QModelIndex CheckNode() const { return FCheckNode; }

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

private:
    TVTExecuteActionEvent FOnExecuteAction;
    QPersistentModelIndex FCheckNode;
};

// The list of the drag sources of the dynamic forms (report style). Items never become
// selected or current through the control: the windows track their items themselves; a drag
// only calls the start-drag handler. Only the first column shows pictures. The header can take
// its own colours.
class TDragListViewEx : public QTreeWidget {
    Q_OBJECT
public:
    explicit TDragListViewEx(QWidget* parent = nullptr);

    bool ColoredHeader() const { return FColoredHeader; }
    void SetColoredHeader(bool value);
    const QColor& HeaderColor() const { return FHeaderColor; }
    void SetHeaderColor(const QColor& color);
    const QColor& HeaderTextColor() const { return FHeaderTextColor; }
    void SetHeaderTextColor(const QColor& color);
    // Called when the user starts dragging an item; the list makes no drag picture of its own.
    void SetOnStartDrag(std::function<void(TDragListViewEx*, QTreeWidgetItem*)> handler) {
        FOnStartDrag = std::move(handler);
    }

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void ApplyHeaderColors();

    bool FColoredHeader = false;
    QColor FHeaderColor;
    QColor FHeaderTextColor;
    QPoint FPressPos;
    QTreeWidgetItem* FPressItem = nullptr;
    std::function<void(TDragListViewEx*, QTreeWidgetItem*)> FOnStartDrag;
};

// The grid of the relation matrix: one fixed row and one fixed column of 80 pixels (the
// headers); a cell and its mirror across the diagonal are repainted together.
class TQVCrossGrid : public QTableView {
    Q_OBJECT
public:
    explicit TQVCrossGrid(QWidget* parent = nullptr);
    // Repaints cell (col, row) and its mirror (row, col).
    void UpdateCell(int col, int row);
    // Repaints the cells of the row from the leftmost visible column to one past the last.
    void InvalidateRowCells(int row);
    // The area repainted by the last of the two calls above (viewport co-ordinates).
    const QRegion& LastInvalidated() const { return FLastInvalidated; }

private:
    QRegion FLastInvalidated;
};

// A control whose background is filled with its own colour, before (or instead of) the
// control's own painting.
template <class TBase, bool PaintBase> class TColorFilledControl : public TBase {
public:
    explicit TColorFilledControl(QWidget* parent = nullptr)
        : TBase(parent), FColor(this->palette().color(QPalette::Window)) {}
    const QColor& Color() const { return FColor; }
    void SetColor(const QColor& color) {
        FColor = color;
        this->update();
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        {
            QPainter p(this);
            p.fillRect(this->rect(), FColor);
        }
        if constexpr (PaintBase) TBase::paintEvent(event);
    }

private:
    QColor FColor;
};

// The toolbar of the tool windows: its background filled with its own colour.
class TQVToolbar : public TColorFilledControl<QToolBar, false> {
public:
    using TColorFilledControl::TColorFilledControl;
};

// A tool button that paints nothing of its own (the menu definitions' toolbar builder draws).
class TQVToolbutton : public QToolButton {
    Q_OBJECT
public:
    using QToolButton::QToolButton;

protected:
    void paintEvent(QPaintEvent*) override {}
};

// The scroll box under the room, table and card canvases: moving the focus may scroll the
// focused child into view (EnableScrollInView); every scroll is reported with the scroll bar
// concerned.
class TQVScrollBox : public QScrollArea {
    Q_OBJECT
public:
    explicit TQVScrollBox(QWidget* parent = nullptr);
    bool EnableScrollInView() const { return FEnableScrollInView; }
    void SetEnableScrollInView(bool value) { FEnableScrollInView = value; }
    void SetOnScrollNotify(std::function<void(QScrollBar* sender)> handler) {
        FOnScrollNotify = std::move(handler);
    }

protected:
    bool focusNextPrevChild(bool next) override;

private:
    bool FEnableScrollInView = true;
    std::function<void(QScrollBar*)> FOnScrollNotify;
};

// A status bar whose background is its Color.
class TQVColoredStatusBar : public TColorFilledControl<QStatusBar, true> {
public:
    using TColorFilledControl::TColorFilledControl;
};

// An opaque panel: it paints its whole area and does not show its parent's background.
class TchdXPPanel : public QFrame {
    Q_OBJECT
public:
    explicit TchdXPPanel(QWidget* parent = nullptr);
};

// A combo box whose text is always black.
class TFlatComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TFlatComboBox(QWidget* parent = nullptr);
};

} // namespace qv
