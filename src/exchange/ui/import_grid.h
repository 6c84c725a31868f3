#pragma once

// The preview of delimited text before an import: one row per line, and above the columns a
// row of buttons that say which field each column fills. Pressing a button opens the column
// menu: "do not import", the counting columns of the mode (escorts, group members) and the
// fields. A field fills at most one column; choosing it for another column, by the planner or
// by the grid, takes it from the one that held it. Columns whose first line names a field
// (TImportHeadingMatcher) are mapped at once. While the first line is skipped as headings,
// each header shows the file's heading below the field.
//
// A mapping belongs to the first line it was made for (MappedHeadings): it is kept for text
// of the same headings, and for text without headings in as many columns; any other text is
// mapped afresh.

#include <QFrame>
#include <QStringList>

#include <functional>
#include <memory>

class QMenu;
class QTableView;

namespace qv {

enum TGridMode { gmPerson = 0, gmGroup = 1 };

class TImportGridModel;
class TImportGridHeader;
class TImportHeadingMatcher;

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

    // Fills the preview from the lines (split at sep; the first line not shown with skipFirst),
    // keeps the mapping when it was made for this text and maps the columns afresh by their
    // headings when not.
    void SetData(const QStringList& lines, QChar sep, bool skipFirst);
    // The first line (trimmed fields) the mapping was made for; empty for text without
    // headings. Kept with the mapping between imports, and handed back with it.
    const QStringList& MappedHeadings() const { return FMappedFor; }
    void SetMappedHeadings(const QStringList& headings);
    // True when the heading names one of the offered fields.
    bool HeadingNamesField(const QString& heading) const;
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
    void MapByHeadings(const QStringList& first);
    void DropUnknownAndRepeatedFields();
    bool PseudoKeyKnown(const QString& id) const;
    // The column takes the field (or counting key, or nothing); a field leaves the column
    // that held it.
    void GiveField(int col, const QString& id);
    const TImportHeadingMatcher& Matcher() const;
    void Changed();
    QString PseudoKey(int tag) const;

    TGridMode FGridMode;
    QStringList FFieldNames;
    int FPopupCol = -1;
    int FPushedCol = -1;
    TImportGridModel* FModel = nullptr;
    TImportGridHeader* FHeader = nullptr;
    QStringList FMappedFor;
    mutable std::unique_ptr<TImportHeadingMatcher> FMatcher;
};

} // namespace qv
