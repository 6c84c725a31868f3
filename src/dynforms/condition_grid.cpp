/*
 * Edits a filter condition as rows of join, field, operator and value, and turns the rows into one
 * text and back. The grid splits a text into pieces and gives one to each row; the row parses its
 * piece, and GetECondition writes it again for GetControlData. A user's choice goes from the row's
 * handlers through its callbacks to the grid, which first repairs joins or adds a row and then
 * reports the change. Fields must be added before rows, because a row fills its field list once,
 * when it is created.
 */
#include "dynforms/condition_grid.h"

#include "controls/small_controls.h"
#include "foundation/localization.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>

#include <array>

namespace qv {

namespace {

constexpr int kRowHeight = 22;
// Two pixels more than the row height, which leaves a gap between rows.
constexpr int kRowPitch = 24;
constexpr int kRowWidth = 543;

// The keyword is the value kept in fOp and in the combo's item data, and also the label key; the
// sign is what stands in the condition text.
struct TOpSign {
    const char* keyword;
    const char* sign;
};

// The operators in the order of the operator list; "IN" is read and written but not offered.
constexpr std::array<TOpSign, 10> kOperators = {{{"EQUALS", "=="},
                                                 {"NOT_EQUALS", "!="},
                                                 {"LESS_THAN", "<"},
                                                 {"LESS_OR_EQUAL", "<="},
                                                 {"GREATER_THAN", ">"},
                                                 {"GREATER_OR_EQUAL", ">="},
                                                 {"CONTAINS", "=*"},
                                                 {"NOT_CONTAINS", "!=*"},
                                                 {"STARTS_WITH", "=%"},
                                                 {"IN", "*="}}};
// Counts the entries from the front, so "IN" has to stay last in kOperators. A row read with "IN"
// keeps it in fOp while its operator combo shows no selection.
constexpr int kOfferedOperators = 9;

// The signs in the order a row text is searched for them.
constexpr std::array<TOpSign, 11> kReadOrder = {{{"NOT_CONTAINS", "!=*"},
                                                 {"NOT_EQUALS", "!="},
                                                 {"IN", "*="},
                                                 {"STARTS_WITH", "=%"},
                                                 {"CONTAINS", "=*"},
                                                 {"NOT_EQUALS", "<>"},
                                                 {"EQUALS", "=="},
                                                 {"GREATER_OR_EQUAL", ">="},
                                                 {"LESS_OR_EQUAL", "<="},
                                                 {"GREATER_THAN", ">"},
                                                 {"LESS_THAN", "<"}}};

// The joins describe a flat text with one level of brackets: "AND(" opens a group, "OR" continues
// it, and "OR)" is the last member and closes it.
const QString kAnd = QStringLiteral("AND");
const QString kAndOpen = QStringLiteral("AND(");
const QString kOr = QStringLiteral("OR");
const QString kOrClose = QStringLiteral("OR)");

QString UiLabel(const QString& key) {
    return LocalizeTextLF(QStringLiteral("UI_LABELS"), key, key);
}

// The joins a row offers after the join of the row above.
QStringList JoinsAfter(const QString& previous) {
    // After "AND(" or "OR" a group is open, so only its continuation or its end can follow. An
    // empty join, as above the first row, counts as no open group.
    if (previous == kAndOpen || previous == kOr) return {kOr, kOrClose};
    return {kAnd, kAndOpen};
}

// Returns -1 for data that is not in the list, which setCurrentIndex takes as no selection.
int IndexOfData(const QComboBox* combo, const QString& data) {
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemData(i).toString() == data) return i;
    return -1;
}

// Keeps index changes made by code from reaching listeners of the combo's change signals.
void SetIndexQuietly(QComboBox* combo, int index) {
    const QSignalBlocker block(combo);
    combo->setCurrentIndex(index);
}

TFlatComboBox* NewCombo(QWidget* parent, int left, int width) {
    auto* combo = new TFlatComboBox(parent);
    combo->setGeometry(left, 0, width, kRowHeight);
    combo->setMaxVisibleItems(10);
    return combo;
}

} // namespace

// An unknown or empty keyword gives an empty sign; GetECondition then writes field and contents
// with nothing between them.
QString ConditionOpSign(const QString& op) {
    for (const TOpSign& o : kOperators)
        if (op == QLatin1String(o.keyword)) return QLatin1String(o.sign);
    return QString();
}

QStringList SplitConditionText(const QString& text) {
    if (text.isEmpty()) return {};
    // A text with the separator is split there and nowhere else; the colon rule below is for texts
    // without it.
    if (text.contains(kConditionSeparator)) return text.split(kConditionSeparator);
    QStringList pieces;
    qsizetype start = 0;
    for (qsizetype i = text.indexOf(u':'); i >= 0; i = text.indexOf(u':', i + 1)) {
        const QStringView next = QStringView(text).mid(i + 1);
        // A colon separates only when a join follows, so colons inside values survive:
        // "(T==10:30:||T==11:00)" becomes "(T==10:30" and "||T==11:00)".
        if (next.startsWith(u"&&") || next.startsWith(u"||")) {
            pieces.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    pieces.append(text.mid(start));
    return pieces;
}

// --- row --------------------------------------------------------------------------------------

TConditionFrame::TConditionFrame(const TConditionFieldList& fieldlist, QWidget* parent)
    : QWidget(parent), FFieldList(fieldlist) {
    resize(kRowWidth, kRowHeight);
    BoolOpCombo = NewCombo(this, 0, 81);
    BoolOpCombo->setObjectName(QStringLiteral("BoolOpCombo"));
    FieldCombo = NewCombo(this, 87, 203);
    FieldCombo->setObjectName(QStringLiteral("FieldCombo"));
    OpCombo = NewCombo(this, 296, 80);
    OpCombo->setObjectName(QStringLiteral("OpCombo"));
    OpCombo->setMaxVisibleItems(kOfferedOperators);
    ContentEdit = new QLineEdit(this);
    ContentEdit->setObjectName(QStringLiteral("ContentEdit"));
    ContentEdit->setGeometry(382, 0, 161, kRowHeight);
    // Covers the same 296 to 543 span as operator and edit together; ShowChoiceControls shows
    // either this combo or those two.
    CondChoiceCombo = NewCombo(this, 296, 247);
    CondChoiceCombo->setObjectName(QStringLiteral("CondChoiceCombo"));
    CondChoiceCombo->hide();

    // Every entry is added in list order, so a combo index is also an index into FFieldList.
    // FieldChosen and SetFieldName rely on that.
    for (const TFieldListEntry& entry : FFieldList) {
        const QString shown = entry.data->GetTitle().isEmpty() ? entry.data->FieldName() : entry.data->GetTitle();
        FieldCombo->addItem(shown);
        const int i = FieldCombo->count() - 1;
        if (entry.data->IsChoiceField()) {
            QFont italic = FieldCombo->font();
            italic.setItalic(true);
            FieldCombo->setItemData(i, italic, Qt::FontRole);
            FieldCombo->setItemData(i, QColor(0x00, 0x00, 0x80), Qt::ForegroundRole);
        }
    }
    for (int i = 0; i < kOfferedOperators; ++i) {
        const QString keyword = QLatin1String(kOperators[static_cast<size_t>(i)].keyword);
        OpCombo->addItem(UiLabel(keyword), keyword);
    }
    UpdateBoolOpCombo(QString());
    SetIndexQuietly(FieldCombo, -1);
    SetOp(QStringLiteral("EQUALS"));

    // QComboBox emits activated for user choices only, so the setters used while loading a
    // condition do not come back through these handlers.
    connect(BoolOpCombo, &QComboBox::activated, this, [this] { BoolOpChosen(); });
    connect(FieldCombo, &QComboBox::activated, this, [this] { FieldChosen(); });
    connect(OpCombo, &QComboBox::activated, this, [this] { OpChosen(); });
    connect(CondChoiceCombo, &QComboBox::activated, this, [this] { ChoiceChosen(); });
    connect(ContentEdit, &QLineEdit::editingFinished, this, [this] { ContentsLeft(); });
    FieldCombo->installEventFilter(this);
}

bool TConditionFrame::eventFilter(QObject* watched, QEvent* event) {
    // The field list has no empty entry, so the Delete key is the way to take a field out of a
    // row. It runs the same path as a choice from the list, and the key goes no further.
    if (watched == FieldCombo && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        SetIndexQuietly(FieldCombo, -1);
        FieldChosen();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Builds the row text as join, field, then sign and contents, or a slash and the choice for fields
// whose name begins with a percent sign. A closing row with field "%F" and choice "3" gives
// "||%F/3)". The first row opens its group with a plain "(", and a row with a join but no field
// gives the join alone.
QString TConditionFrame::GetECondition() const {
    QString text;
    if (FBoolOp == kAnd) text = QStringLiteral("&&");
    else if (FBoolOp == kAndOpen) text = FRowIndex == 0 ? QStringLiteral("(") : QStringLiteral("&&(");
    else if (FBoolOp == kOr || FBoolOp == kOrClose) text = QStringLiteral("||");
    text += FFieldName;
    if (!FFieldName.isEmpty()) {
        if (FFieldName.startsWith(u'%')) text += u'/' + FCondChoice;
        else text += ConditionOpSign(fOp) + FContents;
    }
    if (FBoolOp == kOrClose) text += u')';
    return text;
}

// Reverses GetECondition: takes off the join, finds the operator sign and cuts the rest there. For
// "||NAME!=*abc)" the join is "OR)", the rest "NAME!=*abc", the sign is found at 4, and the
// contents are "abc".
void TConditionFrame::SetCondition(const QString& text) {
    QString rest = text;
    QString join;
    if (rest.startsWith(u'(')) {
        join = kAndOpen;
        rest.remove(0, 1);
    } else if (rest.startsWith(QLatin1String("&&("))) {
        join = kAndOpen;
        rest.remove(0, 3);
    } else if (rest.startsWith(QLatin1String("&&"))) {
        join = kAnd;
        rest.remove(0, 2);
    } else if (rest.startsWith(QLatin1String("||"))) {
        join = kOr;
        rest.remove(0, 2);
        if (rest.endsWith(u')')) {
            join = kOrClose;
            rest.chop(1);
        }
    } else {
        // Text without a leading join is not read as a condition, and the row ends up with no
        // join, field or operator.
        rest.clear();
    }
    SetBoolOp(join);

    QString op;
    qsizetype at = -1;
    QString sign;
    // Longer signs are tried before the shorter ones they contain: with "<" ahead of "<=", the
    // text "A<=5" would give the contents "=5". The search begins at 1, so at least one character
    // is left for the field name.
    for (const TOpSign& o : kReadOrder) {
        const qsizetype i = rest.indexOf(QLatin1String(o.sign), 1);
        if (i >= 1) {
            op = QLatin1String(o.keyword);
            at = i;
            sign = QLatin1String(o.sign);
            break;
        }
    }
    SetOp(op);
    if (rest.startsWith(u'%')) {
        const qsizetype slash = rest.indexOf(u'/');
        // The field has to be set first: it refills the choice combo and sets FFieldData, in whose
        // choices SetCondChoice looks up the value.
        SetFieldName(slash < 0 ? rest : rest.left(slash));
        SetCondChoice(slash < 0 ? QString() : rest.mid(slash + 1));
        SetContents(QString());
    } else if (at >= 0) {
        SetFieldName(rest.left(at));
        SetContents(rest.mid(at + sign.size()));
        SetCondChoice(QString());
    } else {
        // Without a sign the whole rest is the field name, and the operator stays empty.
        SetFieldName(rest);
        SetContents(QString());
        SetCondChoice(QString());
    }
}

void TConditionFrame::UpdateBoolOpCombo(const QString& previous) {
    const QSignalBlocker block(BoolOpCombo);
    BoolOpCombo->clear();
    for (const QString& join : JoinsAfter(previous)) {
        const QString key = FRowIndex == 0 ? join + QStringLiteral("_FIRST") : join;
        BoolOpCombo->addItem(UiLabel(key), join);
    }
    // A join the new list does not offer leaves the combo without a selection, while FBoolOp keeps
    // its value.
    BoolOpCombo->setCurrentIndex(IndexOfData(BoolOpCombo, FBoolOp));
}

// The offered list depends on the row above, so it is rebuilt before the selection is set. For
// later rows that takes the row index and FPreviousJoin, which AddRow sets before calling this.
void TConditionFrame::SetBoolOp(const QString& boolop) {
    FBoolOp = boolop;
    if (FRowIndex > 0 && FPreviousJoin) UpdateBoolOpCombo(FPreviousJoin());
    else if (FRowIndex == 0) UpdateBoolOpCombo(QString());
    SetIndexQuietly(BoolOpCombo, IndexOfData(BoolOpCombo, FBoolOp));
}

// A name that is not in the field list is still kept in FFieldName, so a condition on an unknown
// field is written back as it was read, although the combo shows nothing.
void TConditionFrame::SetFieldName(const QString& name) {
    FFieldName = name;
    FFieldData = nullptr;
    int index = -1;
    for (size_t i = 0; i < FFieldList.size(); ++i)
        if (!name.isEmpty() && FFieldList[i].data->FieldName() == name) {
            index = static_cast<int>(i);
            FFieldData = FFieldList[i].data;
            break;
        }
    SetIndexQuietly(FieldCombo, index);
    ShowChoiceControls(FFieldData && FFieldData->IsChoiceField());
}

void TConditionFrame::SetOp(const QString& op) {
    fOp = op;
    SetIndexQuietly(OpCombo, IndexOfData(OpCombo, op));
}

void TConditionFrame::SetContents(const QString& contents) {
    FContents = contents;
    const QSignalBlocker block(ContentEdit);
    ContentEdit->setText(contents);
}

void TConditionFrame::SetCondChoice(const QString& choice) {
    FCondChoice = choice;
    int index = -1;
    if (FFieldData && !choice.isEmpty())
        for (int i = 0; i < FFieldData->Choices().size(); ++i) {
            const QString& line = FFieldData->Choices().at(i);
            // A choice line is value, bar, shown text: "3|Red" stores "3" and shows "Red". Without
            // a bar, left(-1) returns the whole line, which then is both value and text.
            if (line.left(line.indexOf(u'|')) == choice) {
                index = i;
                break;
            }
        }
    SetIndexQuietly(CondChoiceCombo, index);
}

// The join goes back to "AND" rather than to nothing, so a cleared row still reads as "&&".
void TConditionFrame::Clear() {
    SetBoolOp(kAnd);
    SetFieldName(QString());
    SetOp(QString());
    SetContents(QString());
    SetCondChoice(QString());
}

// The join combo is left out and stays as it is. A disabled control takes the window colour as its
// base, so that it blends into the form.
void TConditionFrame::EnableRow(bool enable) {
    for (QWidget* control : {static_cast<QWidget*>(FieldCombo), static_cast<QWidget*>(OpCombo),
                             static_cast<QWidget*>(ContentEdit),
                             static_cast<QWidget*>(CondChoiceCombo)}) {
        control->setEnabled(enable);
        QPalette pal = control->palette();
        pal.setColor(QPalette::Base, enable ? palette().color(QPalette::Base)
                                            : parentWidget() ? parentWidget()->palette().color(QPalette::Window)
                                                             : palette().color(QPalette::Window));
        control->setPalette(pal);
    }
}

void TConditionFrame::ShowChoiceControls(bool choice) {
    OpCombo->setVisible(!choice);
    ContentEdit->setVisible(!choice);
    CondChoiceCombo->setVisible(choice);
    // Refilling drops the selection, so a choice can only be selected after this call.
    if (choice) FillChoices();
}

void TConditionFrame::FillChoices() {
    const QSignalBlocker block(CondChoiceCombo);
    CondChoiceCombo->clear();
    if (!FFieldData) return;
    for (const QString& line : FFieldData->Choices()) CondChoiceCombo->addItem(line.mid(line.indexOf(u'|') + 1));
    CondChoiceCombo->setCurrentIndex(-1);
}

void TConditionFrame::BoolOpChosen() {
    FBoolOp = BoolOpCombo->currentIndex() < 0 ? QString() : BoolOpCombo->currentData().toString();
    // The grid brings the joins of the rows below into line before the change is reported, so a
    // listener reads a consistent condition.
    if (FOnBoolOpComboChange) FOnBoolOpComboChange(this);
    Changed();
}

void TConditionFrame::FieldChosen() {
    const int index = FieldCombo->currentIndex();
    if (index < 0 || index >= static_cast<int>(FFieldList.size())) {
        FFieldData = nullptr;
        FFieldName.clear();
    } else {
        FFieldData = FFieldList[static_cast<size_t>(index)].data;
        FFieldName = FFieldData->FieldName();
    }
    ShowChoiceControls(FFieldData && FFieldData->IsChoiceField());
    // Operator and contents mean nothing without a field; clearing them shrinks the row text to
    // its join.
    if (FFieldName.isEmpty()) {
        SetOp(QString());
        SetContents(QString());
    }
    // Runs before Changed, so that the default operator and a new last row are in place when the
    // change is reported.
    if (FOnFieldComboChange) FOnFieldComboChange(this);
    Changed();
}

void TConditionFrame::OpChosen() {
    fOp = OpCombo->currentIndex() < 0 ? QString() : OpCombo->currentData().toString();
    Changed();
}

void TConditionFrame::ChoiceChosen() {
    const int index = CondChoiceCombo->currentIndex();
    FCondChoice.clear();
    if (FFieldData && index >= 0 && index < FFieldData->Choices().size()) {
        const QString& line = FFieldData->Choices().at(index);
        FCondChoice = line.left(line.indexOf(u'|'));
    }
    Changed();
}

void TConditionFrame::ContentsLeft() {
    // editingFinished comes on Enter and again when the focus leaves; the comparison reports an
    // edit once and an untouched value not at all.
    if (FContents == ContentEdit->text()) return;
    FContents = ContentEdit->text();
    Changed();
}

void TConditionFrame::Changed() {
    if (FOnChange) FOnChange(this);
}

// --- grid -------------------------------------------------------------------------------------

TConditionGrid::TConditionGrid(QWidget* owner, int rowcount) : QScrollArea(owner) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FRowsHost = new QWidget;
    FRowsHost->resize(kRowWidth, 0);
    setWidget(FRowsHost);
    viewport()->setAutoFillBackground(false);
    FRowsHost->setAutoFillBackground(false);
    // The row count sets only the visible height, 5 rows giving 120 pixels; the rows themselves
    // come from AddRow.
    resize(kRowWidth + verticalScrollBar()->sizeHint().width(), std::max(rowcount, 1) * kRowPitch);
}

TConditionGrid::~TConditionGrid() {
    // The rows point into the field list: free them before it.
    for (TConditionFrame* row : Frows) {
        disconnect(row, nullptr, nullptr, nullptr);
        delete row;
    }
    Frows.clear();
}

// Frees the fields as well. Rows hold plain pointers to them, so no row may still be using a field
// when this is called.
void TConditionGrid::ClearFieldList() {
    FFieldList.clear();
    FOwnedFields.clear();
}

// The grid owns the field, and the returned pointer stays valid until ClearFieldList or the end of
// the grid. Rows that exist already do not list the new field.
TFieldData* TConditionGrid::AddField(const QString& title, std::unique_ptr<TFieldData> data) {
    TFieldData* raw = data.get();
    FOwnedFields.push_back(std::move(data));
    FFieldList.push_back({title, raw});
    return raw;
}

TFieldData* TConditionGrid::FindField(const QString& fieldname) const {
    // Searches from the back, so the field added last wins among equal names.
    for (auto it = FFieldList.rbegin(); it != FFieldList.rend(); ++it)
        if (it->data->FieldName() == fieldname) return it->data;
    return nullptr;
}

int TConditionGrid::AddRow() {
    auto* row = new TConditionFrame(FFieldList, FRowsHost);
    const int index = RowCount();
    row->SetRowIndex(index);
    row->move(0, index * kRowPitch);
    // Asks for the join above at each call instead of keeping a copy, so the row follows later
    // changes. For row 0 the index -1 gives an empty join.
    row->FPreviousJoin = [this, row] { return GetBoolOp(row->RowIndex() - 1); };
    row->FOnBoolOpComboChange = [this](TConditionFrame* r) { RowBoolOpChanged(r); };
    row->FOnFieldComboChange = [this](TConditionFrame* r) { RowFieldChanged(r); };
    row->FOnChange = [this](TConditionFrame* r) { DoChange(r); };
    Frows.push_back(row);
    // A new row joins with "AND" where its list offers it, so that it never reads back empty.
    const QString previous = index > 0 ? GetBoolOp(index - 1) : QString();
    row->SetBoolOp(JoinsAfter(previous).first());
    // The last row needs no gap below it: 3 rows take 3 * 24 - 2 = 70 pixels. The grid keeps its
    // own height, and further rows are reached by scrolling.
    FRowsHost->resize(kRowWidth, (index + 1) * kRowPitch - 2);
    row->show();
    setMinimumWidth(0);
    resize(row->width() + verticalScrollBar()->sizeHint().width(), height());
    return index;
}

QString TConditionGrid::GetControlData() const {
    QString result;
    for (const TConditionFrame* row : Frows) {
        const QString text = row->GetECondition();
        if (text.isEmpty()) continue;
        if (!result.isEmpty()) result += kConditionSeparator;
        result += text;
    }
    return result;
}

// Fills the rows from the top, because each one takes its offered joins from the row above.
// Missing rows are added and surplus ones cleared, not removed; an empty text clears them all.
// FInUpdate holds back change reports meanwhile, and the rows' visibility is left to EnableRows.
void TConditionGrid::SetConditions(const QString& text) {
    FInUpdate = true;
    const QStringList pieces = SplitConditionText(text);
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        while (RowCount() <= i) AddRow();
        Row(static_cast<int>(i))->SetCondition(pieces.at(i));
    }
    for (int i = static_cast<int>(pieces.size()); i < RowCount(); ++i) Row(i)->Clear();
    FInUpdate = false;
}

QString TConditionGrid::GetBoolOp(int rowindex) const {
    if (rowindex < 0 || rowindex >= RowCount()) return QString();
    return Row(rowindex)->BoolOp();
}

void TConditionGrid::Clear() {
    for (TConditionFrame* row : Frows) row->Clear();
}

void TConditionGrid::BeginUpdate() {
    for (TConditionFrame* row : Frows) row->BeginUpdate();
}

void TConditionGrid::EndUpdate() {
    for (TConditionFrame* row : Frows) row->EndUpdate();
}

// Shows one empty row after a filled one: with fields in rows 0 and 1 of 4, rows 0 to 2 are
// visible and row 3 is hidden. Row 0 is not touched.
void TConditionGrid::EnableRows() {
    for (int i = 1; i < RowCount(); ++i) Row(i)->setVisible(Row(i - 1)->HasField() || Row(i)->HasField());
}

// A row accepts input only when the row above has a field, which makes the user fill the grid from
// the top.
void TConditionGrid::SetEnabled(bool enabled) {
    for (int i = 0; i < RowCount(); ++i)
        Row(i)->EnableRow(enabled && (i == 0 || Row(i - 1)->HasField()));
}

void TConditionGrid::DoChange(TConditionFrame* row) {
    if (!FInUpdate && FOnChange) FOnChange(row);
}

void TConditionGrid::RowBoolOpChanged(TConditionFrame* row) {
    Q_UNUSED(row);
    NormaliseJoins();
}

// Walks down from row 0, whose join is taken as given, and changes each join that cannot follow
// the one above. If the second row of AND, AND(, OR, OR) is set to AND, the OR below it becomes
// AND( and the final OR) still fits, giving AND, AND, AND(, OR).
void TConditionGrid::NormaliseJoins() {
    QString above = GetBoolOp(0);
    for (int i = 1; i < RowCount(); ++i) {
        TConditionFrame* row = Row(i);
        const QString join = row->BoolOp();
        // A row without a join ends the walk; it only gets the list that fits the row above.
        if (join.isEmpty()) {
            if (!above.isEmpty()) row->UpdateBoolOpCombo(above);
            return;
        }
        QString becomes = join;
        if (above == kAnd && join == kOr) becomes = kAndOpen;
        else if (above == kAnd && join == kOrClose) becomes = kAnd;
        else if (above == kAndOpen && (join == kAnd || join == kAndOpen)) becomes = kOrClose;
        else if (above == kOr && (join == kAnd || join == kAndOpen)) becomes = kOrClose;
        else if (above == kOrClose && (join == kOr || join == kOrClose)) becomes = kAnd;
        // Also called when the join stays the same, since the list on offer may have changed with
        // the row above.
        row->SetBoolOp(becomes);
        above = becomes;
    }
}

void TConditionGrid::RowFieldChanged(TConditionFrame* row) {
    if (row->HasField()) {
        // A field in the last row brings a new row, so there is room for another condition. It is
        // added before the two calls below, which set its visibility and whether it accepts input.
        if (row->RowIndex() == RowCount() - 1) AddRow();
        if (row->OpCombo->currentIndex() < 0) row->SetOp(QStringLiteral("EQUALS"));
    }
    EnableRows();
    SetEnabled(isEnabled());
}

} // namespace qv
