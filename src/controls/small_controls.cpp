/*
 * A set of small Qt widgets that do not depend on each other, each changing a few habits of its
 * base class. Several pass events on through an optional callback that is tested before it is
 * called, so a widget without a handler still works. The list starts drags without selecting
 * anything, the grid repaints just the cells a change touches, and the tree remembers the node
 * whose check box is being clicked.
 */
#include "controls/small_controls.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace qv {

namespace {

// Shows pictures in the first column only.
class TFirstColumnImageDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // The base call has already filled in the icon from the model, so it has to come first;
        // run afterwards, it would put the picture back.
        if (index.column() > 0) {
            option->features &= ~QStyleOptionViewItem::HasDecoration;
            option->icon = QIcon();
        }
    }
};

} // namespace

// ---- TQVVirtualStringTree ------------------------------------------------------------------

TQVVirtualStringTree::TQVVirtualStringTree(QWidget* parent) : QTreeView(parent) {}

bool TQVVirtualStringTree::ExecuteAction(QAction* action) {
    if (!FOnExecuteAction) return false;
    bool handled = false;
    FOnExecuteAction(this, action, handled);
    // The tree has no action handling of its own: what the handler leaves stays undone.
    return handled;
}

bool TQVVirtualStringTree::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    // A click on a check box is handled by the item delegate inside this call; every check
    // change it causes (children following their parent) sees the clicked node.
    const bool click = event && (event->type() == QEvent::MouseButtonRelease ||
                                 event->type() == QEvent::MouseButtonDblClick ||
                                 event->type() == QEvent::KeyPress);
    // An edit that arrives while a node is already noted goes straight to the base class, so the
    // outermost click keeps its node. An invalid index has no flags and takes the same way.
    if (!click || !(index.flags() & Qt::ItemIsUserCheckable) || FCheckNode.isValid())
        return QTreeView::edit(index, trigger, event);
    FCheckNode = index;
    const bool result = QTreeView::edit(index, trigger, event);
    // The node is held just for the base call. Left set, it would make the test above treat every
    // later click as a nested one, and the old node would stay.
    FCheckNode = QPersistentModelIndex();
    return result;
}

// ---- TDragListViewEx -----------------------------------------------------------------------

TDragListViewEx::TDragListViewEx(QWidget* parent)
    : QTreeWidget(parent), FHeaderColor(palette().color(QPalette::Button)),
      FHeaderTextColor(palette().color(QPalette::ButtonText)) {
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setItemDelegate(new TFirstColumnImageDelegate(this));
}

void TDragListViewEx::SetColoredHeader(bool value) {
    FColoredHeader = value;
    ApplyHeaderColors();
}

void TDragListViewEx::SetHeaderColor(const QColor& color) {
    FHeaderColor = color;
    ApplyHeaderColors();
}

void TDragListViewEx::SetHeaderTextColor(const QColor& color) {
    FHeaderTextColor = color;
    ApplyHeaderColors();
}

void TDragListViewEx::ApplyHeaderColors() {
    QHeaderView* h = header();
    // The colours are kept while colouring is off, so they may be set in any order and take effect
    // once it is turned on. An empty style sheet gives the header its normal look back.
    if (!FColoredHeader) {
        h->setStyleSheet(QString());
        return;
    }
    h->setStyleSheet(
        QStringLiteral("QHeaderView::section { background-color: %1; color: %2; "
                       "border: 0px; padding: 2px 4px; }")
            .arg(FHeaderColor.name(QColor::HexRgb), FHeaderTextColor.name(QColor::HexRgb)));
}

void TDragListViewEx::mousePressEvent(QMouseEvent* event) {
    // No selection, no current item: only remember where a drag may start.
    FPressPos = event->position().toPoint();
    // Another button or a press on an empty spot leaves no item, and without one the move handler
    // starts no drag.
    FPressItem = event->button() == Qt::LeftButton ? itemAt(FPressPos) : nullptr;
    setFocus(Qt::MouseFocusReason);
    event->accept();
}

void TDragListViewEx::mouseMoveEvent(QMouseEvent* event) {
    // The distance is the sum of both axes: with a start distance of 10, a press at (20, 20) and a
    // move to (26, 24) gives 6 + 4 = 10 and starts the drag.
    if (FPressItem && (event->buttons() & Qt::LeftButton) &&
        (event->position().toPoint() - FPressPos).manhattanLength() >=
            QApplication::startDragDistance()) {
        QTreeWidgetItem* item = FPressItem;
        // Cleared before the callback runs, so one press starts at most one drag, even if the
        // callback handles further mouse moves before it returns.
        FPressItem = nullptr;
        if (FOnStartDrag) FOnStartDrag(this, item);
        event->accept();
        return;
    }
    QTreeWidget::mouseMoveEvent(event);
}

void TDragListViewEx::focusInEvent(QFocusEvent* event) {
    // The item view would make its first item current on getting the focus.
    const bool hadCurrent = currentIndex().isValid();
    QTreeWidget::focusInEvent(event);
    // A current item that was there before the focus came is kept; one that the base call has just
    // made is dropped. That is why the state is read ahead of the call.
    if (!hadCurrent) selectionModel()->clearCurrentIndex();
}

// The base class's own way into a drag reports to the same callback, but with the current item,
// which may be null.
void TDragListViewEx::startDrag(Qt::DropActions) {
    if (FOnStartDrag) FOnStartDrag(this, currentItem());
}

// ---- TQVCrossGrid --------------------------------------------------------------------------

TQVCrossGrid::TQVCrossGrid(QWidget* parent) : QTableView(parent) {
    horizontalHeader()->setFixedHeight(80);
    verticalHeader()->setFixedWidth(80);
}

void TQVCrossGrid::UpdateCell(int col, int row) {
    if (!model()) return;
    FLastInvalidated = QRegion();
    // The cell and its mirror across the diagonal are repainted together: column 2, row 5 also
    // updates column 5, row 2. A mirror that lies outside the model gives an invalid index and is
    // skipped.
    for (const QModelIndex& index : {model()->index(row, col), model()->index(col, row)}) {
        if (!index.isValid()) continue;
        const QRect r = visualRect(index);
        FLastInvalidated += r;
        viewport()->update(r);
    }
}

void TQVCrossGrid::InvalidateRowCells(int row) {
    FLastInvalidated = QRegion();
    // The remembered region is emptied first, so after a row out of range it reads as nothing
    // repainted.
    if (!model() || row < 0 || row >= model()->rowCount()) return;
    const int first = columnAt(0);
    int last = columnAt(viewport()->width() - 1);
    if (first < 0) return;
    // No column at the right edge means that the columns end before it, so the last one of the
    // model is taken.
    if (last < 0) last = model()->columnCount() - 1;
    // One column more than the edge shows, held to the model's range: of 10 columns, 6 becomes 7
    // and 9 stays 9.
    last = std::min(last + 1, model()->columnCount() - 1);
    const QRect left = visualRect(model()->index(row, first));
    const QRect right = visualRect(model()->index(row, last));
    FLastInvalidated = QRegion(left.united(right));
    viewport()->update(left.united(right));
}

// ---- TQVScrollBox --------------------------------------------------------------------------

TQVScrollBox::TQVScrollBox(QWidget* parent) : QScrollArea(parent) {
    // The callback is looked up at each change, so it can be set after construction. It also hears
    // of scrolling done by the program, and the bar passed to it tells the direction.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (FOnScrollNotify) FOnScrollNotify(verticalScrollBar());
    });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (FOnScrollNotify) FOnScrollNotify(horizontalScrollBar());
    });
}

bool TQVScrollBox::focusNextPrevChild(bool next) {
    // The scroll area scrolls the newly focused child into view; without that the focus moves
    // and the view stays.
    return FEnableScrollInView ? QScrollArea::focusNextPrevChild(next)
                               : QWidget::focusNextPrevChild(next);
}

// ---- TchdXPPanel ---------------------------------------------------------------------------

TchdXPPanel::TchdXPPanel(QWidget* parent) : QFrame(parent) {
    setAutoFillBackground(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// ---- TFlatComboBox -------------------------------------------------------------------------

TFlatComboBox::TFlatComboBox(QWidget* parent) : QComboBox(parent) {
    QPalette pal = palette();
    for (const QPalette::ColorRole role :
         {QPalette::Text, QPalette::ButtonText, QPalette::WindowText})
        pal.setColor(role, Qt::black);
    setPalette(pal);
}

} // namespace qv
