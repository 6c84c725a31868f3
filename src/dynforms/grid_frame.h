#pragma once

// The read-only table of a GRID field: every column shows one data-set field whose value is a
// comma text, one item per row; column 0 decides how many rows there are. A double click on a
// row opens the grid field's row dialog on that row's values.

#include <QTableWidget>
#include <QWidget>

namespace qv {

class TFormField_Grid;

class TGridFrame : public QWidget {
    Q_OBJECT
public:
    explicit TGridFrame(QWidget* parent = nullptr);

    // Fills column colidx with the items of the comma text; column 0 sets the row count
    // (at least one row), a column past the last adds columns.
    void SetData(int colidx, const QString& dataval);
    // The grid gives nothing back to the data set.
    QString GetData(int colidx) const;
    void SetOwnerField(TFormField_Grid* grdfld) { FOwnerField = grdfld; }
    // The stored text of a cell (not its translation).
    QString CellText(int col, int row) const;
    // Opens the row dialog for a data row (as a double click on it does).
    void EditRow(int row);

    QTableWidget* StringGrid1 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetCell(int col, int row, const QString& text);

    TFormField_Grid* FOwnerField = nullptr;
};

} // namespace qv
