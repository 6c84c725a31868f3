/*
 * Edits and paints string grid cells through Qt's delegate protocol. TMetaCellEditor runs the
 * course of an edit and leaves the differences to virtual hooks: CreateEditor builds the control,
 * StartEdit fills it, RefuseEnd may hold it open, and EndEdit yields the text that setModelData
 * stores. Keys pass through eventFilter, which commits, closes and then moves the grid. The
 * control and its one-based cell co-ordinates are shared state, valid from createEditor to
 * destroyEditor. The check box has no control: it changes its cell directly in Toggle.
 */
#include "controls/grid_cell_editors.h"

#include "controls/string_grid.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStandardItemModel>

namespace qv {

// ---- Base ------------------------------------------------------------------------------------

TMetaCellEditor::TMetaCellEditor(QObject* owner) : QStyledItemDelegate(owner) {}

// Attaching the same grid again succeeds; once a grid is set, a different one is turned down and
// the first stays.
bool TMetaCellEditor::Attach(TQVStringGrid* grid) {
    if (FGrid && FGrid != grid) return false;
    FGrid = grid;
    return true;
}

void TMetaCellEditor::SetCellText(const QString& text) const {
    // Grid co-ordinates count from 1 and the model's from 0: grid column 3, row 5 is model column
    // 2, row 4. The test drops the -1 that stands for no edit, and also column or row 0, which
    // have no model index.
    if (!FGrid || FEditCol <= 0 || FEditRow <= 0) return;
    FGrid->GridModel()->setData(FGrid->GridModel()->index(FEditRow - 1, FEditCol - 1), text, Qt::EditRole);
}

QWidget* TMetaCellEditor::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const {
    // The cell is noted before the control is built, so the hooks and any handler called while it
    // is filled can ask EditCol and EditRow. Clearing FFilled lets the first setEditorData fill
    // the new control.
    FEditCol = index.column() + 1;
    FEditRow = index.row() + 1;
    QWidget* editor = CreateEditor(parent);
    FEditor = editor;
    FFilled = false;
    // Why a text was not taken is said beside the cell also once the control has gone.
    if (editor) editor->setProperty(kInputHintHost, QVariant::fromValue(parent));
    return editor;
}

namespace {
// The text an in-place control shows.
QString CellControlText(const QWidget* editor) {
    if (const auto* edit = qobject_cast<const QLineEdit*>(editor)) return edit->text();
    if (const auto* combo = qobject_cast<const QComboBox*>(editor)) return combo->currentText();
    return QString();
}
} // namespace

void TMetaCellEditor::setEditorData(QWidget* editor, const QModelIndex& index) const {
    // Once filled, the open control shows what the planner typed, whatever comes into the cell
    // meanwhile.
    if (editor == FEditor && FFilled) return;
    // Reading the edit text lets the window prepare this editor (items, bounds) first.
    const QString text = index.data(Qt::EditRole).toString();
    StartEdit(editor, text);
    if (editor != FEditor) return;
    // What the control shows is recorded after StartEdit, not the cell's text, since the two can
    // differ: an empty cell with default text "2" shows "2", and HoldsTypedText must not take that
    // for typing.
    FStartShown = CellControlText(editor);
    FFilled = true;
}

bool TMetaCellEditor::FinishEdit() {
    QWidget* editor = FEditor.data();
    if (!editor || !FGrid) return true;
    // RefuseEnd is asked before any signal, so a refused text leaves both the cell and the open
    // control in place. The commit then reaches setModelData, which needs the control still alive.
    if (RefuseEnd(editor)) return false;
    emit commitData(editor);
    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

// This compares texts and does not track keystrokes: typing a character and deleting it again
// counts as nothing typed.
bool TMetaCellEditor::HoldsTypedText() const {
    const QWidget* editor = FEditor.data();
    return editor && CellControlText(editor) != FStartShown;
}

// Callers must look at the result before using text: EndEdit may fill it and still return false,
// and when an earlier test fails it is not touched at all.
bool TMetaCellEditor::TypedText(QString& text) const {
    QWidget* editor = FEditor.data();
    // Taken as it stands: what EndEdit then gives changes and says nothing.
    return editor && FGrid && HoldsTypedText() && TakenAsItStands(editor) && EndEdit(editor, text);
}

bool TMetaCellEditor::TakenAsItStands(QWidget*) const {
    return true;
}

// Commits that no key started, such as the one Qt sends when the control loses focus, come here
// without RefuseEnd being asked. A false from EndEdit is then what keeps an unfit text out of the
// cell.
void TMetaCellEditor::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    QString text;
    if (EndEdit(editor, text)) model->setData(index, text, Qt::EditRole);
}

void TMetaCellEditor::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const {
    Draw(editor, option.rect);
}

void TMetaCellEditor::Draw(QWidget* editor, const QRect& rect) const {
    editor->setGeometry(rect);
}

void TMetaCellEditor::destroyEditor(QWidget* editor, const QModelIndex& index) const {
    // The state is cleared only for the current control, so a late call for an earlier one cannot
    // wipe the cell of a newer edit. Qt deletes the control later, not at once, so FEditor is
    // reset here instead of waiting for the QPointer to turn null.
    if (editor == FEditor) {
        FEditor = nullptr;
        FEditCol = FEditRow = -1;
    }
    QStyledItemDelegate::destroyEditor(editor, index);
}

void TMetaCellEditor::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    if (FGrid)
        FGrid->PaintCell(painter, option, index.column() + 1, index.row() + 1);
    else
        QStyledItemDelegate::paint(painter, option, index);
}

bool TMetaCellEditor::KeyEndsEdit(QWidget*, int key) const {
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // When the grid does not use Tab, the key is not claimed here and goes on to Qt's delegate
        // filter, which has its own handling of Tab.
        return FGrid && FGrid->Tabs();
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return true;
    default:
        return false;
    }
}

bool TMetaCellEditor::RefuseEnd(QWidget*) const {
    return false;
}

bool TMetaCellEditor::eventFilter(QObject* object, QEvent* event) {
    auto* editor = qobject_cast<QWidget*>(object);
    if (editor && FGrid && event->type() == QEvent::KeyPress) {
        auto* e = static_cast<QKeyEvent*>(event);
        int key = e->key();
        // Escape gives the typing up: the cell keeps its text, and nothing is said of it.
        if (key == Qt::Key_Escape)
            if (auto* number = qobject_cast<TNumericEdit*>(editor)) number->DropTyping();
        bool endEdit = KeyEndsEdit(editor, key);
        // The handler gets key and endEdit by reference and has the last word over KeyEndsEdit: it
        // can keep the edit open, end it on another key, or change the key the grid moves by. If
        // endEdit comes out false, the original event goes to the base filter with its key
        // unchanged.
        if (AllowEndEditEvent) AllowEndEditEvent(this, key, e->modifiers(), endEdit);
        // What cannot be stored keeps the edit open: the grid never takes the key first.
        if (endEdit && RefuseEnd(editor)) return true;
        if (endEdit) {
            // Ends the edit, then the grid moves on as for the key (Enter: one row down).
            TQVStringGrid* grid = FGrid;
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
            if (key == Qt::Key_Return || key == Qt::Key_Enter) key = Qt::Key_Down;
            grid->MoveByKey(key, e->modifiers());
            grid->setFocus();
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

// ---- Plain edit ------------------------------------------------------------------------------

QWidget* TEditCellEditor::CreateEditor(QWidget* parent) const {
    auto* edit = new QLineEdit(parent);
    edit->setFrame(false);
    return edit;
}

void TEditCellEditor::StartEdit(QWidget* editor, const QString& text) const {
    static_cast<QLineEdit*>(editor)->setText(text);
}

bool TEditCellEditor::EndEdit(QWidget* editor, QString& text) const {
    text = static_cast<QLineEdit*>(editor)->text();
    // The pair is replaced first so that it gives one blank: "a\r\nb" becomes "a b". With the
    // single characters first it would become two.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return !Refused(editor, text);
}

bool TEditCellEditor::RefuseEnd(QWidget* editor) const {
    return Refused(editor, static_cast<QLineEdit*>(editor)->text());
}

bool TEditCellEditor::TakenAsItStands(QWidget* editor) const {
    // OnRefusal is asked directly, not through Refused, because Refused shows the reason beside
    // the cell and this test must stay silent.
    return !OnRefusal || OnRefusal(this, static_cast<QLineEdit*>(editor)->text()).isEmpty();
}

// An empty reason means the text is accepted, and without a handler every text is. A refusal shows
// its hint as a side effect, so call this only where the planner should see it.
bool TEditCellEditor::Refused(QWidget* editor, const QString& text) const {
    const QString refusal = OnRefusal ? OnRefusal(this, text) : QString();
    if (refusal.isEmpty()) return false;
    ShowInputHint(editor, refusal);
    return true;
}

bool TEditCellEditor::eventFilter(QObject* object, QEvent* event) {
    if (event->type() == QEvent::KeyPress && OnKeyPress) {
        auto* edit = qobject_cast<QLineEdit*>(object);
        auto* e = static_cast<QKeyEvent*>(event);
        // A true result swallows the key before the base filter sees it, so the handler can also
        // stop an Enter from ending the edit, as Enter carries text in Qt. Keys without text, such
        // as the arrows, skip the handler.
        if (edit && !e->text().isEmpty() && OnKeyPress(this, edit, e)) return true;
    }
    return TMetaCellEditor::eventFilter(object, event);
}

// ---- Combo -----------------------------------------------------------------------------------

namespace {

// Draws the combo's list entries through the cell editor's OnDrawItem.
class TComboItemPainter : public QStyledItemDelegate {
public:
    // The combo is the parent and so owns this painter. The cell editor is merely pointed at and
    // must live as long as the list can be painted.
    TComboItemPainter(const TQVComboCellEditor* celleditor, QComboBox* combo)
        : QStyledItemDelegate(combo), FCellEditor(celleditor), FCombo(combo) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        // Saving and restoring keeps pens, fonts or clips set by OnDrawItem from leaking into the
        // next entry.
        painter->save();
        painter->fillRect(option.rect, selected ? option.palette.highlight() : option.palette.base());
        painter->setPen(selected ? option.palette.highlightedText().color() : option.palette.text().color());
        // Set after the selection colour, so a disabled entry stays grey even while highlighted.
        // OnDrawItem starts with this pen and the background already filled.
        if (!(index.flags() & Qt::ItemIsEnabled)) painter->setPen(option.palette.color(QPalette::Disabled, QPalette::Text));
        if (FCellEditor->OnDrawItem)
            FCellEditor->OnDrawItem(FCombo, index.row(), *painter, option.rect, selected);
        else
            painter->drawText(option.rect.adjusted(2, 1, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, index.data().toString());
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        int height = 16;
        // The handler may change the height by reference; without one, or if it leaves the value
        // alone, an entry is 16 high. The width is Qt's hint plus 24, so 100 becomes 124.
        if (FCellEditor->OnMeasureItem) FCellEditor->OnMeasureItem(FCombo, index.row(), height);
        return {QStyledItemDelegate::sizeHint(option, index).width() + 24, height};
    }

private:
    const TQVComboCellEditor* FCellEditor;
    QComboBox* FCombo;
};

} // namespace

TQVComboInplace::TQVComboInplace(const TQVComboCellEditor* celleditor, TComboBoxStyle style, QWidget* parent)
    : TCommandCombo(parent), FCellEditor(celleditor) {
    setEditable(style == csDropDown);
    setFrame(false);
    setMaxVisibleItems(16);
    // The painter is installed for this style alone; with the other two, OnDrawItem and
    // OnMeasureItem are not called.
    if (style == csOwnerDrawFixed) setItemDelegate(new TComboItemPainter(celleditor, this));
}

TQVComboCellEditor::TQVComboCellEditor(QObject* owner) : TMetaCellEditor(owner) {}

void TQVComboCellEditor::SetStyle(TComboBoxStyle style) {
    FStyle = style;
    // An open combo changes only whether it can be typed into. The list's painter is chosen in the
    // control's constructor, so that part of a new style takes hold with the next edit.
    if (QComboBox* combo = Combo()) combo->setEditable(style == csDropDown);
}

void TQVComboCellEditor::SetItems(const TGridItems& items) {
    FItems = items;
    if (QComboBox* combo = Combo()) LoadItems(combo);
}

void TQVComboCellEditor::LoadItems(QComboBox* combo) const {
    // Signals are held back so that clearing and refilling the list is not reported as the
    // planner's choice.
    const QSignalBlocker block(combo);
    combo->clear();
    for (const TGridItem& item : FItems) {
        combo->addItem(item.Text, item.Object);
        if (item.Command) combo->setItemData(combo->count() - 1, true, TCommandCombo::CommandRole);
        // Entries can be disabled through QStandardItemModel, which a QComboBox uses by default;
        // with another model the entry stays enabled.
        if (!item.Enabled)
            if (auto* model = qobject_cast<QStandardItemModel*>(combo->model()))
                model->item(combo->count() - 1)->setEnabled(false);
    }
}

QWidget* TQVComboCellEditor::CreateEditor(QWidget* parent) const {
    return new TQVComboInplace(this, FStyle, parent);
}

void TQVComboCellEditor::StartEdit(QWidget* editor, const QString& text) const {
    auto* combo = static_cast<QComboBox*>(editor);
    // The list is loaded before the text is set, because clearing it drops the current choice and
    // findText needs the entries.
    LoadItems(combo);
    const QSignalBlocker block(combo);
    if (FStyle == csDropDown)
        combo->setEditText(text);
    else
        combo->setCurrentIndex(combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
    // This also covers a cell text missing from a fixed list: findText gives -1, the combo shows
    // nothing, and the default is looked up instead. If the default is missing too, the combo
    // stays blank.
    if (combo->currentText().isEmpty() && !FDefaultText.isEmpty()) {
        if (combo->isEditable())
            combo->setEditText(FDefaultText);
        else
            combo->setCurrentIndex(combo->findText(FDefaultText, Qt::MatchExactly | Qt::MatchCaseSensitive));
    }
}

bool TQVComboCellEditor::EndEdit(QWidget* editor, QString& text) const {
    text = static_cast<QComboBox*>(editor)->currentText();
    // Nothing is refused here, so a blank combo stores an empty text.
    return true;
}

bool TQVComboCellEditor::KeyEndsEdit(QWidget* editor, int key) const {
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        auto* combo = static_cast<QComboBox*>(editor);
        // While the list is open, Enter must reach the combo to pick the highlighted entry, so it
        // does not end the edit.
        return !combo->view()->isVisible();
    }
    return TMetaCellEditor::KeyEndsEdit(editor, key);
}

TQVGroupComboCellEditor::TQVGroupComboCellEditor(QObject* owner) : TQVComboCellEditor(owner) {
    FStyle = csOwnerDrawFixed;
}

// ---- Numeric ---------------------------------------------------------------------------------

TQVNumericInplace::TQVNumericInplace(const TQVNumericCellEditor* celleditor, QWidget* parent)
    : TNumericStaticEdit(parent), FCellEditor(celleditor) {
    SetTypeValue(teInteger);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setFrame(false);
}

QWidget* TQVNumericCellEditor::CreateEditor(QWidget* parent) const {
    auto* edit = new TQVNumericInplace(this, parent);
    // 0 means no limit of its own and leaves the control's length as it is; passing it on would
    // let no character in.
    if (FMaxDigits > 0) edit->setMaxLength(FMaxDigits);
    edit->SetShowSpinEdit(FShowSpinEdit);
    // The spin button is asked for after SetShowSpinEdit, and it may be null, in which case the
    // bounds stay in the fields alone.
    if (TUpDown32* spin = edit->Spin()) {
        spin->SetMin(FMinValue);
        spin->SetMax(FMaxValue);
    }
    edit->SetStaticTextWidth(FStaticTextWidth);
    edit->SetStaticText(FStaticText);
    return edit;
}

// The value is kept for controls built later and passed to the open one, if there is one; the
// setters below follow the same pattern.
void TQVNumericCellEditor::SetStaticTextWidth(int value) {
    FStaticTextWidth = value;
    if (TQVNumericInplace* edit = NumericEdit()) edit->SetStaticTextWidth(value);
}

void TQVNumericCellEditor::SetStaticText(const QString& value) {
    FStaticText = value;
    if (TQVNumericInplace* edit = NumericEdit()) edit->SetStaticText(value);
}

void TQVNumericCellEditor::SetShowSpinEdit(bool value) {
    FShowSpinEdit = value;
    if (TQVNumericInplace* edit = NumericEdit()) {
        edit->SetShowSpinEdit(value);
        // A spin button shown during an edit has to be given the bounds here, since SetMinValue
        // and SetMaxValue reach a spin button only if it exists when they are called.
        if (TUpDown32* spin = edit->Spin()) {
            spin->SetMin(FMinValue);
            spin->SetMax(FMaxValue);
        }
    }
}

// The bound of a live spin button wins over the stored one, so EndEdit and RefuseEnd check against
// what the spin button itself uses.
int TQVNumericCellEditor::MinValue() const {
    const TUpDown32* spin = SpinButton();
    return spin ? spin->Min() : FMinValue;
}

void TQVNumericCellEditor::SetMinValue(int value) {
    FMinValue = value;
    if (TUpDown32* spin = SpinButton()) spin->SetMin(value);
}

int TQVNumericCellEditor::MaxValue() const {
    const TUpDown32* spin = SpinButton();
    return spin ? spin->Max() : FMaxValue;
}

void TQVNumericCellEditor::SetMaxValue(int value) {
    FMaxValue = value;
    if (TUpDown32* spin = SpinButton()) spin->SetMax(value);
}

int TQVNumericCellEditor::MaxDigits() const {
    const TQVNumericInplace* edit = NumericEdit();
    return edit ? edit->maxLength() : FMaxDigits;
}

void TQVNumericCellEditor::SetMaxDigits(int value) {
    FMaxDigits = value;
    // 32767 is QLineEdit's default length, so a value of 0 or less lifts the limit of the open
    // control. MaxDigits then reports 32767 until the edit closes, and the stored value
    // afterwards.
    if (TQVNumericInplace* edit = NumericEdit()) edit->setMaxLength(value > 0 ? value : 32767);
}

QLabel* TQVNumericCellEditor::UnitLabel() const {
    const TQVNumericInplace* edit = NumericEdit();
    return edit ? edit->UnitLabel() : nullptr;
}

TUpDown32* TQVNumericCellEditor::SpinButton() const {
    const TQVNumericInplace* edit = NumericEdit();
    return edit ? edit->Spin() : nullptr;
}

int TQVNumericCellEditor::RightMargin() const {
    const TUpDown32* spin = SpinButton();
    return spin ? spin->width() : 0;
}

void TQVNumericCellEditor::StartEdit(QWidget* editor, const QString& text) const {
    auto* edit = static_cast<TQVNumericInplace*>(editor);
    edit->AdjustEditRect();
    // The default is shown for an empty cell, while the spin position below follows the cell's own
    // text.
    const QString shown = text.isEmpty() ? FDefaultText : text;
    edit->setText(shown);
    // An empty cell leaves the spin position as it was.
    if (TUpDown32* spin = edit->Spin(); spin && !text.isEmpty()) spin->SetPosition(text.trimmed().toInt());
    // With everything selected, the first character typed replaces the old number.
    edit->selectAll();
}

bool TQVNumericInplace::RefuseTyped(int low, int high) {
    // The form of the text is checked first, and a text refused there is not cut to the range.
    // Bounds count only when high is above low, so the initial 0 and 0 mean no range.
    return RefuseUnwrittenText(false) || (high > low && CutToRange(low, high));
}

bool TQVNumericCellEditor::EndEdit(QWidget* editor, QString& text) const {
    auto* edit = static_cast<TQVNumericInplace*>(editor);
    // A sign alone, or "5" left of "-5": the cell keeps its number (the edit says so as it is
    // left, as Enter refuses it).
    if (!edit->TypedTextTaken()) return false;
    // The cut changes the control's text, so it has to come before the text is read for storing.
    if (MaxValue() > MinValue()) edit->CutToRange(MinValue(), MaxValue());
    text = edit->text().trimmed();
    if (!edit->IsWrittenNumber(text)) return false;
    bool ok = false;
    // Numbers are stored in plain form: "007" becomes "7". Text that passed the check above but
    // that toLongLong cannot read is stored as it stands.
    const qlonglong value = text.toLongLong(&ok);
    if (ok) text = QString::number(value);
    return true;
}

bool TQVNumericCellEditor::RefuseEnd(QWidget* editor) const {
    return static_cast<TQVNumericInplace*>(editor)->RefuseTyped(MinValue(), MaxValue());
}

bool TQVNumericCellEditor::TakenAsItStands(QWidget* editor) const {
    auto* edit = static_cast<TQVNumericInplace*>(editor);
    const QString text = edit->text().trimmed();
    // The same checks as in EndEdit, but without CutToRange, which would change the control. With
    // bounds 1 and 10, a typed 12 gives false here, while EndEdit would go on to cut it.
    if (!edit->TypedTextTaken() || !edit->IsWrittenNumber(text)) return false;
    if (MaxValue() <= MinValue() || text.isEmpty()) return true;
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    return ok && value >= MinValue() && value <= MaxValue();
}

bool TQVNumericCellEditor::eventFilter(QObject* object, QEvent* event) {
    if (event->type() == QEvent::KeyPress && OnKeypress) {
        auto* e = static_cast<QKeyEvent*>(event);
        if (!e->text().isEmpty() && OnKeypress(this, e)) return true;
    }
    return TMetaCellEditor::eventFilter(object, event);
}

// ---- Check box -------------------------------------------------------------------------------

void TCheckBoxCellEditor::Toggle(int col, int row) {
    if (!FGrid) return;
    // The cell is marked as edited for the length of the call, so handlers can ask which cell it
    // is and SetCellText finds its target.
    FEditCol = col;
    FEditRow = row;
    // One editor serves many cells and holds a single FState, so the handler must load this cell's
    // state before it is flipped. Without a handler, the state left by the last toggle is flipped.
    if (OnSetState) OnSetState(this);
    // A partially checked box becomes checked, as does an unchecked one. OnClick and OnSetText
    // then see the new state.
    FState = FState == Qt::Checked ? Qt::Unchecked : Qt::Checked;
    if (OnClick) OnClick(this);
    if (OnSetText) {
        QString value;
        OnSetText(this, value);
        SetCellText(value);
    }
    // Reset last, because SetCellText above does nothing once the co-ordinates are -1.
    FEditCol = FEditRow = -1;
}

bool TCheckBoxCellEditor::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) {
    switch (event->type()) {
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        // The toggle comes with the release, and only inside the cell, so dragging off before
        // letting go leaves the box alone.
        if (e->button() != Qt::LeftButton || !option.rect.contains(e->position().toPoint())) return false;
        Toggle(index.column() + 1, index.row() + 1);
        return true;
    }
    case QEvent::MouseButtonDblClick:
        return true; // the press before it toggled already
    case QEvent::KeyPress: {
        auto* e = static_cast<QKeyEvent*>(event);
        // Keys without text, such as the arrows, and these four are handed back unhandled so that
        // the grid can act on them.
        if (e->text().isEmpty() || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter ||
            e->key() == Qt::Key_Tab || e->key() == Qt::Key_Escape)
            return false;
        // Space toggles, as it toggles a check box; other keys typed leave the box as it is
        // (and do not move the grid to a row that begins with them).
        if (e->key() == Qt::Key_Space && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            Toggle(index.column() + 1, index.row() + 1);
        return true;
    }
    default:
        return false;
    }
}

} // namespace qv
