#pragma once

// The Quick Entry window's empty last row, clicked where the first name goes, as a planner
// starts typing a late guest: the scroll bar dragged down to it, a click into the window (the
// platform makes the window the active one with it; offscreen the list of the last combo box
// closed keeps the focus otherwise), a click into the cell.

#include "common/planner_session.h"
#include "controls/string_grid.h"
#include "guestviews/quick_entry.h"

#include <QScrollBar>

#include <gtest/gtest.h>

namespace qv::test {

// Fails the test when the grid does not show or has no first-name column, or when the cell is
// out of sight after scrolling.
inline void ClickQuickEntryNewRow(QWidget& mainWindow, TQuickEntryForm& entry) {
    TQVStringGrid* grid = entry.Grid();
    ASSERT_TRUE(QTest::qWaitFor([grid] { return grid->isVisible(); }, 2000)) << "the Quick Entry grid does not show";
    int column = -1;
    for (int c = 1; c < grid->ColCount(); ++c)
        if (grid->Cells(c, 0) == QStringLiteral("FIRSTNAME")) column = c;
    ASSERT_GT(column, 0) << "the Quick Entry grid has no first-name column";
    const int row = grid->RowCount() - 1;
    grid->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    TPlannerSession::Settle();
    const QPoint cell = grid->CellRect(column, row).center();
    ASSERT_TRUE(grid->viewport()->rect().contains(cell)) << "the empty row is out of sight";
    mainWindow.activateWindow();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell);
    TPlannerSession::Settle();
}

// The guest's cell of the field clicked, as a planner starts typing into it. Fails the test when
// the grid shows no such cell.
inline void ClickQuickEntryCell(QWidget& mainWindow, TQuickEntryForm& entry, const TQV_Guest* guest, const QString& field) {
    TQVStringGrid* grid = entry.Grid();
    int column = -1, row = -1;
    for (int c = 1; c < grid->ColCount(); ++c)
        if (grid->Cells(c, 0) == field) column = c;
    for (int r = 1; r < grid->RowCount(); ++r)
        if (entry.RowGuest(r) == guest) row = r;
    ASSERT_TRUE(column > 0 && row > 0) << "the Quick Entry shows no " << field.toStdString() << " of the guest";
    mainWindow.activateWindow();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(column, row).center());
    TPlannerSession::Settle();
}

} // namespace qv::test
