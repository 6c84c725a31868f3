/*
 * Shows delimited text as a table and lets the user assign a field or a counting column to each of
 * its columns. The mapping is the model's FHeader, one id per column and empty for a column that
 * is not imported; the header buttons, cell colours and menu ticks are all drawn from it. SetData
 * splits the lines, keeps or drops the present mapping and fills empty columns by their headings.
 * A click on a header button opens the menu for that column, and MenuChosen changes the mapping.
 * Both paths end in Changed, which repaints and calls FOnChange.
 */
#include "exchange/ui/import_grid.h"

#include "exchange/import_columns.h"

#include "dynforms/form_field.h"
#include "foundation/comma_text.h"
#include "foundation/delimited.h"
#include "foundation/ini_file.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "foundation/shell_services.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHash>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

namespace {

// Key is the id stored in the mapping and Caption the text used when no translation is found. Tag
// is negative because menu tags from 0 up are positions in FFieldNames; it must also differ from
// TagUnmapped, which MenuChosen tests first.
struct TPseudoField {
    TGridMode Mode;
    const char* Key;
    const char* Caption;
    int Tag;
};

// Columns that count rather than fill a field; several columns may hold one of them.
const TPseudoField kPseudoFields[] = {
    {gmPerson, "NUM_OF_AUTOESCORTS", "# of Escorts", -2},
    {gmPerson, "NAMES_OF_AUTOESCORTS", "Names of Escorts", -3},
    {gmGroup, "NUM_OF_GROUPMALES", "# Males in Group", -4},
    {gmGroup, "NUM_OF_GROUPFEMALES", "# Females in Group", -5},
    {gmGroup, "NUM_OF_GROUPMIXED", "# Group Members", -6},
};

// Room kept for the arrow at the right end of a header button; the text stops 2 pixels before it.
constexpr int kArrowWidth = 16;

QString PseudoCaption(const TPseudoField& p) {
    return LocalizeString(QStringLiteral("DATA_TEXT"), QLatin1String(p.Key), QLatin1String(p.Caption));
}

// The caption of a header: the field's or counting column's text.
QString HeaderCaption(const QString& id) {
    // The mode is not compared here, so a counting column of the other mode still gets its own
    // caption.
    for (const TPseudoField& p : kPseudoFields)
        if (id == QLatin1String(p.Key)) return PseudoCaption(p);
    return DataTextOf(id);
}

QStringList SplitLine(const QString& line, QChar sep) {
    QStringList fields;
    SplitQuoted(line, fields, u'"', sep);
    return fields;
}

} // namespace

// ---- the cells -------------------------------------------------------------------------------

class TImportGridModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // The table is flat: a valid parent is a cell, and cells have no children.
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(FRows.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        // The header, not the rows, sets the number of columns, so FHeader must have an entry for
        // every column shown.
        return parent.isValid() ? 0 : int(FHeader.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return {};
        const bool mapped = !FHeader.at(index.column()).isEmpty();
        switch (role) {
        case Qt::DisplayRole: {
            // A row keeps only as many fields as its line had, so it can be shorter than the
            // header; the missing cells show as empty.
            const QStringList& row = FRows.at(index.row());
            return index.column() < row.size() ? row.at(index.column()) : QString();
        }
        case Qt::BackgroundRole:
            // Columns without a field stand out by a grey ground and red text, as their data will
            // not be imported.
            return mapped ? QVariant(QApplication::palette().color(QPalette::Base)) : QVariant(QColor(230, 230, 230));
        case Qt::ForegroundRole:
            return mapped ? QVariant(QApplication::palette().color(QPalette::Text)) : QVariant(QColor(Qt::red));
        default:
            return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section >= FHeader.size()) return {};
        return FHeader.at(section);
    }

    // Rows and header change inside one model reset, so a view does not meet new rows with the old
    // column count. FHeadings is not touched; SetData sets it beforehand.
    void Reset(std::vector<QStringList> rows, QStringList header) {
        beginResetModel();
        FRows = std::move(rows);
        FHeader = std::move(header);
        endResetModel();
    }
    // The column must exist. The cells are signalled along with the header because their colours
    // depend on whether the id is empty. FOnChange is not called here; that is left to Changed.
    void SetHeader(int col, const QString& id) {
        FHeader[col] = id;
        emit headerDataChanged(Qt::Horizontal, col, col);
        emit dataChanged(index(0, col), index(int(FRows.size()) - 1, col));
    }

    std::vector<QStringList> FRows;
    QStringList FHeader;
    // The file's own headings (its first line) while that line is skipped; else empty.
    QStringList FHeadings;
};

// ---- the header buttons ----------------------------------------------------------------------

class TImportGridHeader : public QHeaderView {
public:
    explicit TImportGridHeader(TImportGrid1* grid) : QHeaderView(Qt::Horizontal, grid), FGrid(grid) {
        setSectionsClickable(true);
        setSectionResizeMode(QHeaderView::Interactive);
        setHighlightSections(false);
        setDefaultSectionSize(100);
        setMinimumHeight(20);
    }
    QSize sizeHint() const override {
        // A second line shows the file's own heading of each column.
        return QSize(QHeaderView::sizeHint().width(), std::max(20, FLines * fontMetrics().height() + 6));
    }
    // Two lines while the file's headings are shown.
    void SetLines(int lines) {
        FLines = lines;
        // The height is fixed from the size hint: with a font height of 15, one line gives 15 + 6
        // = 21 pixels and two lines give 36.
        setFixedHeight(sizeHint().height());
    }

protected:
    // Draws the whole section itself: the button, the arrow, the file's heading if there is one,
    // and last the field's caption.
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
        if (!rect.isValid()) return;
        const QString id = FGrid->FModel->FHeader.value(logicalIndex);
        QStyleOptionButton button;
        button.initFrom(this);
        button.rect = rect;
        button.state = QStyle::State_Enabled | QStyle::State_Raised;
        if (FGrid->FPushedCol == logicalIndex) button.state = QStyle::State_Enabled | QStyle::State_Sunken;
        style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &button, painter, this);
        QStyleOption arrow;
        arrow.initFrom(this);
        arrow.rect = QRect(rect.right() - kArrowWidth, rect.top(), kArrowWidth, rect.height()).adjusted(3, 4, -3, -4);
        style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, painter, this);
        QRect text = rect.adjusted(4, 0, -kArrowWidth - 2, 0);
        painter->save();
        const QStringList& headings = FGrid->FModel->FHeadings;
        if (!headings.isEmpty()) {
            // The file's heading below the field, in the colour of secondary text.
            const int line = fontMetrics().height();
            // With a line height of 15 the caption takes the pixels 3 to 17 of the section and the
            // heading 18 to 32, which fits the 36 pixels of a two-line header.
            const QRect below(text.left(), rect.top() + 3 + line, text.width(), line);
            text = QRect(text.left(), rect.top() + 3, text.width(), line);
            QFont italic = font();
            italic.setItalic(true);
            painter->setFont(italic);
            painter->setPen(palette().color(QPalette::PlaceholderText));
            painter->drawText(below, Qt::AlignLeft | Qt::AlignVCenter,
                              QFontMetrics(italic).elidedText(headings.value(logicalIndex), Qt::ElideRight,
                                                              below.width()));
            // The caption is drawn next and shortened by the metrics of the normal font, so the
            // italic one must be gone by then.
            painter->setFont(font());
        }
        if (id.isEmpty()) {
            painter->setPen(Qt::red);
            painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                              fontMetrics().elidedText(LocalizeString(QStringLiteral("UI_LABELS"),
                                                                      QStringLiteral("UNMAPPED_COL"),
                                                                      QStringLiteral("<none>")),
                                                       Qt::ElideRight, text.width()));
        } else {
            painter->setPen(palette().color(QPalette::ButtonText));
            painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                              fontMetrics().elidedText(HeaderCaption(id), Qt::ElideRight, text.width()));
        }
        painter->restore();
    }
    void mousePressEvent(QMouseEvent* event) override {
        // Near a section's edge the user resizes the column; elsewhere the button is pressed.
        if (event->button() == Qt::LeftButton && !NearEdge(event->position().toPoint())) {
            // A press beside the last section gives -1, which the release handler takes as no
            // button pressed.
            FGrid->FPushedCol = logicalIndexAt(event->position().toPoint());
            viewport()->update();
            return;
        }
        QHeaderView::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && FGrid->FPushedCol >= 0) {
            // The pressed column is cleared before the menu opens, so the button is painted raised
            // again. The menu opens only when the mouse is released over the same column; moving
            // off it cancels the click.
            const int pushed = std::exchange(FGrid->FPushedCol, -1);
            viewport()->update();
            if (logicalIndexAt(event->position().toPoint()) == pushed) FGrid->PopupColumnMenu(pushed);
            return;
        }
        QHeaderView::mouseReleaseEvent(event);
    }

private:
    // Takes a position in the viewport. For a section from 100 with a width of 100, the positions
    // 100 to 103 and 197 to 199 count as the edge and go to the base class for resizing.
    bool NearEdge(QPoint pos) const {
        const int col = logicalIndexAt(pos);
        if (col < 0) return false;
        const int left = sectionViewportPosition(col);
        const int right = left + sectionSize(col);
        return pos.x() - left < 4 || right - pos.x() < 4;
    }

    TImportGrid1* FGrid;
    int FLines = 1;
};

// ---- the grid --------------------------------------------------------------------------------

TImportGrid1::TImportGrid1(QWidget* owner, TGridMode mode) : QFrame(owner), FGridMode(mode) {
    setObjectName(QStringLiteral("ImportGrid1"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    DrawGrid1 = new QTableView(this);
    DrawGrid1->setObjectName(QStringLiteral("DrawGrid1"));
    // The header reads the mapping through FModel when it paints, so the model is made before it.
    FModel = new TImportGridModel(this);
    FHeader = new TImportGridHeader(this);
    DrawGrid1->setHorizontalHeader(FHeader);
    DrawGrid1->setModel(FModel);
    DrawGrid1->verticalHeader()->hide();
    DrawGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    DrawGrid1->verticalHeader()->setDefaultSectionSize(std::max(16, DrawGrid1->fontMetrics().height() + 2));
    DrawGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DrawGrid1->setSelectionMode(QAbstractItemView::NoSelection);
    DrawGrid1->setWordWrap(false);
    layout->addWidget(DrawGrid1);
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    connect(PopupMenu1, &QMenu::aboutToShow, this, [this] { MenuAboutToShow(); });
    // Starts with one empty row and one unmapped column, the same least size that SetData keeps
    // for an empty text.
    FModel->Reset({QStringList()}, QStringList(QString()));
    SetFieldNames(DefaultFieldNames(mode));
}

TImportGrid1::~TImportGrid1() = default;

QStringList TImportGrid1::DefaultFieldNames(TGridMode mode) {
    TCustomIniFile* config = ShellServices().ProgramConfig();
    // Without a configuration no fields are offered, and the menu holds only its fixed entries.
    if (config == nullptr) return {};
    if (mode == gmGroup) return config->ReadSection(QStringLiteral("GROUPDATA Datatypes"));
    QStringList names = config->ReadSection(QStringLiteral("GUESTDATA Datatypes"));
    // Who made or changed a guest when is the program's to record, not the file's.
    for (const char* audit : {"Ts_create", "Ts_modif", "Created_by", "Modified_by"})
        names.removeAll(QLatin1String(audit));
    return names;
}

// The menu tags are positions in this list and the matcher was built from the old one, so both are
// renewed with it. The present mapping is not checked here; SetData does that when it keeps a
// mapping.
void TImportGrid1::SetFieldNames(const QStringList& names) {
    FFieldNames = names;
    FMatcher.reset();
    BuildMenu();
}

void TImportGrid1::BuildMenu() {
    PopupMenu1->clear();
    const auto add = [this](const QString& caption, int tag) {
        QAction* action = PopupMenu1->addAction(caption);
        // The tag is kept twice: as data for MenuAboutToShow, which sets the ticks, and in the
        // connection for MenuChosen.
        action->setData(tag);
        connect(action, &QAction::triggered, this, [this, tag] { MenuChosen(tag); });
        return action;
    };
    // This entry is not checkable, so MenuAboutToShow passes over it.
    add(LocalizeString(QStringLiteral("UI_LABELS"), QStringLiteral("UNMAPPED"), QStringLiteral("do not import")),
        TagUnmapped);
    for (const TPseudoField& p : kPseudoFields)
        if (p.Mode == FGridMode) add(PseudoCaption(p), p.Tag)->setCheckable(true);
    PopupMenu1->addSeparator();
    // Each caption carries its position in FFieldNames through the sorting. Captions "Table",
    // "Name" at 0 and 1 give a menu with "Name" (tag 1) before "Table" (tag 0). Equal captions
    // keep the order of the field list.
    std::vector<std::pair<QString, int>> fields;
    for (int i = 0; i < FFieldNames.size(); ++i) {
        const QString caption = DataTextOf(FFieldNames.at(i));
        // A field with a blank caption is left out of the menu but stays in FFieldNames, so a
        // stored mapping that names it is still accepted.
        if (!caption.trimmed().isEmpty()) fields.emplace_back(caption, i);
    }
    const QCollator collator = NameCollator();
    std::stable_sort(fields.begin(), fields.end(), [&collator](const auto& a, const auto& b) {
        return collator.compare(a.first, b.first) < 0;
    });
    for (const auto& [caption, tag] : fields) add(caption, tag)->setCheckable(true);
}

QString TImportGrid1::PseudoKey(int tag) const {
    for (const TPseudoField& p : kPseudoFields)
        if (p.Tag == tag) return QLatin1String(p.Key);
    return QString();
}

// A tick means that some column holds the field, not necessarily the one whose menu is opening, so
// the user can see what is already taken.
void TImportGrid1::MenuAboutToShow() {
    const QStringList& header = FModel->FHeader;
    for (QAction* action : PopupMenu1->actions()) {
        if (!action->isCheckable()) continue;
        const int tag = action->data().toInt();
        const QString id = tag >= 0 ? FFieldNames.value(tag) : PseudoKey(tag);
        action->setChecked(!id.isEmpty() && header.contains(id));
    }
}

void TImportGrid1::MenuChosen(int tag) {
    // The column is checked again here because the grid can have been given other data since the
    // menu was opened.
    const int col = FPopupCol;
    if (col < 0 || col >= ColCount()) return;
    if (tag >= 0) {
        // Only real fields go through GiveField, which takes them from another column; counting
        // columns are set directly and may repeat.
        GiveField(col, FFieldNames.value(tag));
    } else if (tag == TagUnmapped) {
        FModel->SetHeader(col, QString());
    } else {
        FModel->SetHeader(col, PseudoKey(tag));
    }
    Changed();
}

void TImportGrid1::PopupColumnMenu(int col) {
    if (col < 0 || col >= ColCount()) return;
    // popup returns at once, so the column has to be remembered for the choice made later.
    FPopupCol = col;
    const QRect cell = HeaderRect(col);
    PopupMenu1->popup(FHeader->viewport()->mapToGlobal(cell.bottomLeft()));
}

// In the coordinates of the header's viewport, which is the widget HeaderWidget returns.
QRect TImportGrid1::HeaderRect(int col) const {
    return QRect(FHeader->sectionViewportPosition(col), 0, FHeader->sectionSize(col), FHeader->height());
}

QWidget* TImportGrid1::HeaderWidget() const { return FHeader->viewport(); }

void TImportGrid1::SetData(const QStringList& lines, QChar sep, bool skipFirst) {
    if (sep.isNull()) sep = u',';
    std::vector<QStringList> split;
    split.reserve(size_t(lines.size()));
    qsizetype cols = 0;
    for (const QString& line : lines) {
        split.push_back(SplitLine(line, sep));
        // The widest line sets the number of columns; shorter lines are not filled up.
        cols = std::max(cols, split.back().size());
    }
    cols = std::max<qsizetype>(cols, 1);
    // The first line is copied, trimmed, even when it is not skipped, as it is compared with
    // FMappedFor and matched against field names below. The copy has to be made before the loop
    // moves the fields out of split.
    QStringList first;
    if (!split.empty())
        for (const QString& field : split.front()) first.append(field.trimmed());
    const qsizetype skipped = skipFirst ? 1 : 0;
    std::vector<QStringList> rows;
    rows.reserve(split.size());
    for (qsizetype i = skipped; i < qsizetype(split.size()); ++i) {
        QStringList& fields = split[size_t(i)];
        // Cells of nothing but blanks become empty; other cells keep the blanks around their text.
        for (QString& f : fields)
            if (f.trimmed().isEmpty()) f.clear();
        rows.push_back(std::move(fields));
    }
    // The grid always shows at least one data row.
    if (rows.empty()) rows.emplace_back();
    // The mapping is kept for the text it was made for: the same first line (the planner
    // ticked or unticked the headings, or imports a file of the same headings again), or
    // text without headings in as many columns; its empty columns then take what their
    // headings name. Any other text is mapped afresh by its headings: a mapping kept by
    // position would fill the wrong fields.
    const QStringList& header = FModel->FHeader;
    // An empty FMappedFor means the mapping belongs to no known headings, so it can never count as
    // the same first line.
    const bool sameFirst = !FMappedFor.isEmpty() && SameImportHeadings(FMappedFor, first);
    const bool keep = header.size() == cols && (sameFirst || (FMappedFor.isEmpty() && !skipFirst));
    QStringList newHeader = keep ? header : QStringList();
    // Pads with empty ids, so a mapping that was not kept starts with every column unmapped.
    newHeader.resize(cols);
    FModel->FHeadings.clear();
    if (skipFirst && !first.isEmpty()) {
        FModel->FHeadings = first;
        FModel->FHeadings.resize(cols);
    }
    FModel->Reset(std::move(rows), std::move(newHeader));
    // With the same first line FMappedFor stays even when the line is no longer skipped. Unticking
    // and ticking the headings again therefore keeps the mapping both times, while another text
    // without headings clears it.
    if (skipFirst) FMappedFor = first;
    else if (!sameFirst) FMappedFor.clear();
    // The header grows a line for the file's headings, or gives it back.
    FHeader->SetLines(FModel->FHeadings.isEmpty() ? 1 : 2);
    if (keep) DropUnknownAndRepeatedFields();
    // Runs whether or not the first line is skipped, but fills only columns that are still empty.
    // It follows the dropping of unknown and repeated fields, so columns emptied there can be
    // filled again by their headings.
    MapByHeadings(first);
    Changed();
}

// Tells which headings a stored mapping was made for. It has to be set before SetData, which
// otherwise has nothing to compare the first line with and maps a text with headings afresh.
void TImportGrid1::SetMappedHeadings(const QStringList& headings) { FMappedFor = headings; }

// Items no column can hold ("<unknown>", fields no longer offered) become empty, and a field
// that a stored mapping names twice stays with its first column.
void TImportGrid1::DropUnknownAndRepeatedFields() {
    QStringList seen;
    for (int col = 0; col < ColCount(); ++col) {
        const QString id = FModel->FHeader.at(col);
        if (id.isEmpty()) continue;
        // Counting columns of this mode may repeat and are left alone. Going from left to right,
        // "Name", "Name", "<unknown>" becomes "Name" and two empty columns.
        if (!PseudoKeyKnown(id) && (!FFieldNames.contains(id) || seen.contains(id))) FModel->SetHeader(col, QString());
        else seen.append(id);
    }
}

bool TImportGrid1::PseudoKeyKnown(const QString& id) const {
    // A counting column of the other mode is not known here, so DropUnknownAndRepeatedFields
    // treats it like any other id.
    return std::any_of(std::begin(kPseudoFields), std::end(kPseudoFields),
                       [&](const TPseudoField& p) { return p.Mode == FGridMode && id == QLatin1String(p.Key); });
}

// Does not call Changed, so that MapByHeadings can place several fields before one report; the
// caller has to do it.
void TImportGrid1::GiveField(int col, const QString& id) {
    // A field fills one column: the column that held it gives it up.
    if (!id.isEmpty() && !PseudoKeyKnown(id))
        for (int other = 0; other < ColCount(); ++other)
            if (other != col && FModel->FHeader.at(other) == id) FModel->SetHeader(other, QString());
    FModel->SetHeader(col, id);
}

const TImportHeadingMatcher& TImportGrid1::Matcher() const {
    // Made again when the program's language changed.
    if (!FMatcher || FMatcher->Language() != GetLanguage())
        FMatcher = std::make_unique<TImportHeadingMatcher>(FFieldNames, FGridMode == gmGroup);
    return *FMatcher;
}

bool TImportGrid1::HeadingNamesField(const QString& heading) const {
    // Asks only whether the heading matches a field, not whether a column already holds that
    // field.
    return !Matcher().Match(heading).first.isEmpty();
}

// Every empty column whose heading names a field not yet held takes it; where several
// columns name one field, the surest heading takes it, the leftmost of equally sure ones.
void TImportGrid1::MapByHeadings(const QStringList& first) {
    const TImportHeadingMatcher& matcher = Matcher();
    QHash<QString, std::pair<int, int>> best;  // field → column, rank
    for (int col = 0; col < std::min<int>(int(first.size()), ColCount()); ++col) {
        if (!FModel->FHeader.at(col).isEmpty()) continue;
        const auto [field, rank] = matcher.Match(first.at(col));
        // A field that is already mapped stays where it is, even if this heading would fit it
        // better.
        if (field.isEmpty() || FModel->FHeader.contains(field)) continue;
        const auto held = best.constFind(field);
        // A lower rank is surer. If columns 0, 1 and 3 name one field with ranks 2, 1 and 1,
        // column 1 replaces column 0, and column 3 does not replace it because its rank is only
        // equal.
        if (held == best.constEnd() || rank < held->second) best.insert(field, {col, rank});
    }
    // Applied after the scan, so that the choice is made against an unchanged header. Each entry
    // has its own column and its own field, so the order of the hash does not matter.
    for (auto it = best.constBegin(); it != best.constEnd(); ++it) GiveField(it->first, it.key());
}

QStringList TImportGrid1::UnmappedColumnsWithData() const {
    QStringList names;
    for (int col = 0; col < ColCount(); ++col) {
        if (!FModel->FHeader.at(col).isEmpty()) continue;
        // One cell that is not blank in any row is enough; rows too short to reach the column hold
        // nothing for it.
        const bool holdsData = std::any_of(FModel->FRows.begin(), FModel->FRows.end(), [col](const QStringList& row) {
            return col < row.size() && !row.at(col).trimmed().isEmpty();
        });
        if (!holdsData) continue;
        // Empty when the first line is not skipped or this column has no heading. The column is
        // then named by its number counted from 1, so the column at index 2 becomes "column 3".
        const QString heading = FModel->FHeadings.value(col);
        names.append(!heading.isEmpty()
                         ? FormatText(LocalizeString(QStringLiteral("UI_LABELS"), QStringLiteral("IMPORT_COLUMN_HEADING"),
                                                     QStringLiteral("\u201C%s\u201D")),
                                      {heading})
                         : FormatText(LocalizeString(QStringLiteral("UI_LABELS"), QStringLiteral("IMPORT_COLUMN_NUMBER"),
                                                     QStringLiteral("column %d")),
                                      {col + 1}));
    }
    return names;
}

void TImportGrid1::Changed() {
    FHeader->viewport()->update();
    DrawGrid1->viewport()->update();
    // Called last, when the mapping is complete, so the handler can read it back through
    // GetDataColMapping.
    if (FOnChange) FOnChange();
}

// The place of an item in the text is its column, so unmapped columns must stay in it as empty
// items.
QString TImportGrid1::GetDataColMapping() const { return ListToCommaText(FModel->FHeader); }

void TImportGrid1::SetDataColMapping(const QString& text) {
    QStringList header = CommaTextToList(text);
    // An empty text still gives one unmapped column, since the grid is never without a column.
    if (header.isEmpty()) header.append(QString());
    // The form hands the grid its own value back after every change.
    if (header == FModel->FHeader) return;
    // The rows are taken out and handed back unchanged; only the header is new. The column count
    // becomes the number of items in the text, and data() copes with rows of another length.
    // FOnChange is not called for a mapping set from outside.
    std::vector<QStringList> rows = std::move(FModel->FRows);
    FModel->Reset(std::move(rows), std::move(header));
    FHeader->viewport()->update();
}

// Counts the header as row 0, in step with Cell: row 0 gives the id of the column and row 1 the
// first line of data.
int TImportGrid1::RowCount() const { return FModel->rowCount() + 1; }
int TImportGrid1::ColCount() const { return FModel->columnCount(); }

QString TImportGrid1::Cell(int col, int row) const {
    if (col < 0 || col >= ColCount()) return QString();
    if (row == 0) return FModel->FHeader.at(col);
    // A row outside the table gives an invalid index, for which data() returns nothing, so the
    // result is an empty text.
    return FModel->data(FModel->index(row - 1, col), Qt::DisplayRole).toString();
}

} // namespace qv
