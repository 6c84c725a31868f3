/*
 * Shows records as read-only, whole-row lines of a flat tree and leaves their editing to a dialog.
 * A double click, or ExecuteDetailsPrompt from outside, reaches EditItem, which runs the dialog on
 * the item's record and calls the change handler after a confirmed edit.
 */
#include "dynforms/data_list_view.h"

#include "dynforms/dynamic_dialog.h"

#include <QHeaderView>
#include <QMouseEvent>

namespace qv {

TDataListView::TDataListView(QWidget* parent) : QTreeWidget(parent) {
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    header()->setSectionsClickable(false);
    header()->setSectionsMovable(false);
}

TDataListItem* TDataListView::ItemAt(int row) const {
    // The cast relies on the top-level items being TDataListItem objects; a plain QTreeWidgetItem
    // must not be added to this view.
    return static_cast<TDataListItem*>(topLevelItem(row));
}

TGenericDataSet* TDataListView::GetSelectedLine() const {
    const QList<QTreeWidgetItem*> selected = selectedItems();
    if (selected.isEmpty()) return nullptr;
    return static_cast<TDataListItem*>(selected.first())->Data();
}

bool TDataListView::EditItem(TDataListItem* item) {
    if (!item || !item->Data() || FDetailsPromptID.isEmpty()) return false;
    if (RunDynamicDialog(FDetailsPromptID, item->Data()) != 1) return false;
    if (FOnChange) FOnChange(this);
    return true;
}

bool TDataListView::ExecuteDetailsPrompt() {
    const QList<QTreeWidgetItem*> selected = selectedItems();
    return !selected.isEmpty() && EditItem(static_cast<TDataListItem*>(selected.first()));
}

void TDataListView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (FOnDblClick) {
        FOnDblClick(this);
        return;
    }
    // A double click on empty space finds no item; EditItem takes the null and does nothing.
    EditItem(static_cast<TDataListItem*>(itemAt(event->position().toPoint())));
}

} // namespace qv
