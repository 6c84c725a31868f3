/*
 * Shows comma texts as table columns and lets a row be edited in a dialog. SetData splits a
 * column's text into cells through SetCell, which keeps the raw text beside the shown one;
 * CellText reads the raw text back. A double click caught by the event filter leads to EditRow,
 * which needs an owner field for the prompt and the column ids. Column 0 has to be filled before
 * the others because it sets the row count.
 */
#include "dynforms/grid_frame.h"

#include "dynforms/dynamic_dialog.h"
#include "dynforms/form_field.h"
#include "dynforms/form_field_grids.h"
#include "eventdata/generic_data_set.h"
#include "foundation/comma_text.h"
#include "foundation/localization.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace qv {

TGridFrame::TGridFrame(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    StringGrid1 = new QTableWidget(1, 3, this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->verticalHeader()->hide();
    StringGrid1->verticalHeader()->setDefaultSectionSize(18);
    StringGrid1->horizontalHeader()->setFixedHeight(18);
    StringGrid1->horizontalHeader()->setSectionsClickable(false);
    StringGrid1->setHorizontalHeaderLabels({QString(), QString(), QString()});
    StringGrid1->setShowGrid(true);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::ContiguousSelection);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(StringGrid1);
    // Mouse events of an item view arrive at its viewport, so a filter on the table itself would
    // miss the double click.
    StringGrid1->viewport()->installEventFilter(this);
}

bool TGridFrame::eventFilter(QObject* watched, QEvent* event) {
    // The row under the mouse at the double click, not the selected one.
    if (watched == StringGrid1->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        // rowAt gives -1 below the last row, and such a click opens nothing; the event is consumed
        // either way.
        const int row = StringGrid1->rowAt(static_cast<QMouseEvent*>(event)->position().toPoint().y());
        if (row >= 0) EditRow(row);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TGridFrame::SetCell(int col, int row, const QString& text) {
    // Column 0 shows the text that DataValueText returns, the other columns the raw text. The raw
    // text goes into UserRole so that the dialog gets data values rather than display text.
    auto* item = new QTableWidgetItem(col == 0 ? DataValueText(text) : text);
    item->setData(Qt::UserRole, text);
    StringGrid1->setItem(row, col, item);
}

QString TGridFrame::CellText(int col, int row) const {
    const QTableWidgetItem* item = StringGrid1->item(row, col);
    return item ? item->data(Qt::UserRole).toString() : QString();
}

void TGridFrame::SetData(int colidx, const QString& dataval) {
    if (colidx < 0) return;
    const QStringList items = CommaTextToList(dataval);
    if (colidx == 0) StringGrid1->setRowCount(std::max<int>(1, static_cast<int>(items.size())));
    if (colidx >= StringGrid1->columnCount()) StringGrid1->setColumnCount(colidx + 1);
    // Items beyond the row count are dropped: with "a,b" in column 0, the text "x,y,z" in column 1
    // fills two rows with x and y.
    const int rows = std::min<int>(static_cast<int>(items.size()), StringGrid1->rowCount());
    for (int i = 0; i < rows; ++i) SetCell(colidx, i, items.at(i));
}

QString TGridFrame::GetData(int colidx) const {
    Q_UNUSED(colidx);
    return QString();
}

void TGridFrame::EditRow(int row) {
    if (!FOwnerField || row < 0 || row >= StringGrid1->rowCount()) return;
    const QString prompt = FOwnerField->DetailsPrompt();
    if (prompt.isEmpty()) return;
    TGenericDataSet data;
    for (int c = 0; c < StringGrid1->columnCount(); ++c) {
        const QString id = FOwnerField->GetGridColId(c);
        if (!id.isEmpty()) data.SetField(id, CellText(c, row));
    }
    // The dialog works on a local data set, so a result other than 1 leaves the row untouched.
    // Columns without an id are skipped on the way in and out.
    if (RunDynamicDialog(prompt, &data) != 1) return;
    for (int c = 0; c < StringGrid1->columnCount(); ++c) {
        const QString id = FOwnerField->GetGridColId(c);
        if (!id.isEmpty()) SetCell(c, row, data.GetField(id));
    }
}

} // namespace qv
