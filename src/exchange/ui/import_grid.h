#pragma once

// The preview of delimited text before an import: one row per line, and above the columns a
// row of buttons that say which field each column fills. Pressing a button opens the column
// menu: "do not import", the counting columns of the mode (escorts, group members) and the
// fields. A field fills at most one column; choosing it for another column takes it from the
// one that held it. Columns whose first line names a field by its caption, or by a heading of
// common contact exports (config/qvcolumns.map), are mapped at once. While the first line is
// skipped as headings, each header shows the file's heading below the field.

#include <QFrame>
#include <QStringList>

#include <functional>

class QMenu;
class QTableView;

namespace qv {

enum TGridMode { gmPerson = 0, gmGroup = 1 };

class TImportGridModel;
class TImportGridHeader;

class TImportGrid1 : public QFrame {
    Q_OBJECT
public:
    // Menu tags of the entries that are no field.
    static constexpr int TagUnmapped = -1;

    TImportGrid1(QWidget* owner, TGridMode mode);
    ~TImportGrid1() override;

    // The guest fields without the audit fields, or the group fields.
    static QStringList DefaultFieldNames(TGridMode mode);

    void SetFieldNames(const QStringList& names);
    const QStringList& FieldNames() const { return FFieldNames; }
    TGridMode GridMode() const { return FGridMode; }

    // Fills the preview from the lines (split at sep; the first line not shown with skipFirst)
    // and maps unmapped columns whose first line names a field.
    void SetData(const QStringList& lines, QChar sep, bool skipFirst);
    // The header row as comma text: field id, counting key or nothing, one per column.
    QString GetDataColMapping() const;
    void SetDataColMapping(const QString& text);
    // The columns that hold data but fill no field, each by the file's heading in quotes
    // while the first line is skipped, else by its number.
    QStringList UnmappedColumnsWithData() const;

    // Fired after every change of the mapping.
    std::function<void()> FOnChange;

    // Rows including the header row, and columns.
    int RowCount() const;
    int ColCount() const;
    // Row 0 is the header row.
    QString Cell(int col, int row) const;
    QTableView* DrawGrid1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    int PopupCol() const { return FPopupCol; }
    // The rectangle of a column's header button, in the header's coordinates.
    QRect HeaderRect(int col) const;
    QWidget* HeaderWidget() const;

    // Opens the column menu below the column's header button.
    void PopupColumnMenu(int col);

private:
    friend class TImportGridHeader;
    void BuildMenu();
    void MenuAboutToShow();
    void MenuChosen(int tag);
    void AutoMapColumns(const QStringList& lines, QChar sep);
    void MapKnownHeadings(const QStringList& first);
    void Changed();
    QString PseudoKey(int tag) const;

    TGridMode FGridMode;
    QStringList FFieldNames;
    int FPopupCol = -1;
    int FPushedCol = -1;
    TImportGridModel* FModel = nullptr;
    TImportGridHeader* FHeader = nullptr;
};

} // namespace qv
