#pragma once

// Cell editors of the string grid: a plain edit, a drop-down combo, an owner-drawn combo for
// guest groups, a numeric edit with unit label and spin button, and a check box. An editor
// serves the columns of one grid; it keeps its properties until an edit creates its in-place
// control and forwards them to the live control from then on. The grid opens the control when
// a cell is edited (a typed character then goes to the control), the control writes its text
// back into the cell when the edit ends, and a key that ends the edit (Tab, Enter, for the
// check box the arrows) moves the grid on.

#include "controls/command_combo.h"
#include "controls/numeric_edit.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QVariant>

#include <functional>

namespace qv {

class TQVStringGrid;

// One entry of a combo editor: the text shown and an attached object (a group, a role, an
// action, or nothing).
struct TGridItem {
    QString Text;
    QVariant Object;
    // A disabled entry is shown greyed and cannot be picked.
    bool Enabled = true;
    // A command ("New Group..."): typing passes over it (see TCommandCombo).
    bool Command = false;
};
using TGridItems = QList<TGridItem>;

class TMetaCellEditor : public QStyledItemDelegate {
    Q_OBJECT
public:
    using TAllowEndEditEvent =
        std::function<void(TMetaCellEditor* sender, int& key, Qt::KeyboardModifiers shift, bool& endEdit)>;

    explicit TMetaCellEditor(QObject* owner);

    // The grid this editor serves; false when it serves another one already.
    bool Attach(TQVStringGrid* grid);
    TQVStringGrid* Grid() const { return FGrid; }
    // The in-place control while an edit runs; null otherwise.
    QWidget* InplaceControl() const { return FEditor.data(); }
    // The cell being edited (grid co-ordinates); -1 without an edit.
    int EditCol() const { return FEditCol; }
    int EditRow() const { return FEditRow; }
    // Writes text into the cell being edited, through the grid's edit-text handling.
    void SetCellText(const QString& text) const;
    // Ends the open edit as Enter ends it, without moving on: what cannot be stored keeps the
    // edit open and is said beside the cell (false); otherwise the text goes into the cell and
    // the editor closes (true, also when no edit is open).
    bool FinishEdit();
    // Whether the open editor shows other than what the cell gave it: typed or picked, not yet
    // in the cell.
    bool HoldsTypedText() const;
    // The text the open editor would store in its cell, when it shows typed or picked text that
    // is not in the cell yet and is taken as it stands without a word; false otherwise. Only
    // read: the editor, its text, caret and selection, and the cell stay as they are.
    bool TypedText(QString& text) const;

    TAllowEndEditEvent AllowEndEditEvent;

    // ---- Delegate protocol ----
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;
    // Makes the in-place control with the stored properties.
    virtual QWidget* CreateEditor(QWidget* parent) const = 0;
    // Fills the control from the cell's edit text.
    virtual void StartEdit(QWidget* editor, const QString& text) const = 0;
    // The text to store when the edit ends; false stores nothing.
    virtual bool EndEdit(QWidget* editor, QString& text) const = 0;
    // Whether the key ends the edit (before AllowEndEditEvent is asked).
    virtual bool KeyEndsEdit(QWidget* editor, int key) const;
    // Whether the control holds what cannot be stored in the cell, so that a key must not end
    // the edit: it has said why beside the cell, and the planner mends it or leaves with Escape.
    virtual bool RefuseEnd(QWidget* editor) const;
    // Whether the control's text would be stored as it stands, without a word and unchanged
    // (nothing is said): what TypedText reads.
    virtual bool TakenAsItStands(QWidget* editor) const;
    // Places the control over the cell.
    virtual void Draw(QWidget* editor, const QRect& rect) const;

    TQVStringGrid* FGrid = nullptr;
    mutable QPointer<QWidget> FEditor;
    // What the control showed once the cell had filled it.
    mutable QString FStartShown;
    // The cell filled the control: from then on what it shows is the planner's, and a change of
    // the cell while the edit runs (a poll, a background copy) leaves it as it is.
    mutable bool FFilled = false;
    mutable int FEditCol = -1;
    mutable int FEditRow = -1;
};

// A single-line text edit; OnKeyPress sees every typed character first and may swallow it.
// OnRefusal, when set, says why a text cannot be stored in the cell being edited (empty when it
// can): Enter and Tab then keep the edit open, and leaving the cell stores nothing; the reason
// is shown beside the cell.
class TEditCellEditor : public TMetaCellEditor {
    Q_OBJECT
public:
    using TKeyPressEvent = std::function<bool(TEditCellEditor* sender, QLineEdit* edit, QKeyEvent* key)>;
    using TRefusalEvent = std::function<QString(const TEditCellEditor* sender, const QString& text)>;
    explicit TEditCellEditor(QObject* owner) : TMetaCellEditor(owner) {}
    QLineEdit* Edit() const { return qobject_cast<QLineEdit*>(InplaceControl()); }
    TKeyPressEvent OnKeyPress;
    TRefusalEvent OnRefusal;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;
    QWidget* CreateEditor(QWidget* parent) const override;
    void StartEdit(QWidget* editor, const QString& text) const override;
    // Line breaks pasted into the edit become blanks: cells are single-line.
    bool EndEdit(QWidget* editor, QString& text) const override;
    bool RefuseEnd(QWidget* editor) const override;
    bool TakenAsItStands(QWidget* editor) const override;

private:
    // Whether text cannot be stored; says why beside the cell.
    bool Refused(QWidget* editor, const QString& text) const;
};

enum TComboBoxStyle { csDropDown, csDropDownList, csOwnerDrawFixed };

// The combo's in-place control; it keeps its cell editor.
class TQVComboInplace : public TCommandCombo {
    Q_OBJECT
public:
    TQVComboInplace(const class TQVComboCellEditor* celleditor, TComboBoxStyle style, QWidget* parent);
    const TQVComboCellEditor* FCellEditor;
};

class TQVComboCellEditor : public TMetaCellEditor {
    Q_OBJECT
public:
    // Paints item index of the combo's list; rect is the item's rectangle.
    using TDrawItemEvent =
        std::function<void(QComboBox* combo, int index, QPainter& painter, const QRect& rect, bool selected)>;
    using TMeasureItemEvent = std::function<void(QComboBox* combo, int index, int& height)>;

    explicit TQVComboCellEditor(QObject* owner);

    const QString& DefaultText() const { return FDefaultText; }
    void SetDefaultText(const QString& text) { FDefaultText = text; }
    TComboBoxStyle Style() const { return FStyle; }
    void SetStyle(TComboBoxStyle style);
    const TGridItems& Items() const { return FItems; }
    // The list is kept; a live combo takes it at once.
    void SetItems(const TGridItems& items);
    QComboBox* Combo() const { return qobject_cast<QComboBox*>(InplaceControl()); }

    // Owner drawing of the list (an owner-drawn style only).
    TDrawItemEvent OnDrawItem;
    TMeasureItemEvent OnMeasureItem;

protected:
    QWidget* CreateEditor(QWidget* parent) const override;
    void StartEdit(QWidget* editor, const QString& text) const override;
    bool EndEdit(QWidget* editor, QString& text) const override;
    // Enter ends the edit only while the list is closed.
    bool KeyEndsEdit(QWidget* editor, int key) const override;
    // Fills the control's list from Items.
    void LoadItems(QComboBox* combo) const;

    QString FDefaultText;
    TComboBoxStyle FStyle = csDropDownList;
    TGridItems FItems;
};

// A combo of guest groups: owner-drawn, fixed item height.
class TQVGroupComboCellEditor : public TQVComboCellEditor {
    Q_OBJECT
public:
    explicit TQVGroupComboCellEditor(QObject* owner);
};

class TQVNumericInplace : public TNumericStaticEdit {
    Q_OBJECT
public:
    TQVNumericInplace(const class TQVNumericCellEditor* celleditor, QWidget* parent);
    const TQVNumericCellEditor* FCellEditor;
    // Text that is no number, and a number beyond low and high (when high > low), are refused as
    // the edit refuses them on Enter: said, and a number cut to the range is shown for the
    // planner to take. False when the text can be stored.
    bool RefuseTyped(int low, int high);
};

class TQVNumericCellEditor : public TMetaCellEditor {
    Q_OBJECT
public:
    using TKeyPressEvent = std::function<bool(TQVNumericCellEditor* sender, QKeyEvent* key)>;
    explicit TQVNumericCellEditor(QObject* owner) : TMetaCellEditor(owner) {}

    int StaticTextWidth() const { return FStaticTextWidth; }
    void SetStaticTextWidth(int value);
    const QString& StaticText() const { return FStaticText; }
    void SetStaticText(const QString& value);
    bool ShowSpinEdit() const { return FShowSpinEdit; }
    void SetShowSpinEdit(bool value);
    int MinValue() const;
    void SetMinValue(int value);
    int MaxValue() const;
    void SetMaxValue(int value);
    int MaxDigits() const;
    void SetMaxDigits(int value);
    const QString& DefaultText() const { return FDefaultText; }
    void SetDefaultText(const QString& value) { FDefaultText = value; }
    TKeyPressEvent OnKeypress;

    TQVNumericInplace* NumericEdit() const { return qobject_cast<TQVNumericInplace*>(InplaceControl()); }
    QLabel* UnitLabel() const;
    TUpDown32* SpinButton() const;
    // The room the spin button takes at the right edge (0 without one).
    int RightMargin() const;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;
    QWidget* CreateEditor(QWidget* parent) const override;
    void StartEdit(QWidget* editor, const QString& text) const override;
    // Text that is no number, and keys that lost one of theirs on the way ("-5" where no "-" is
    // taken), store nothing; a number beyond the bounds (when they are set) is stored as the
    // nearest bound, and said.
    bool EndEdit(QWidget* editor, QString& text) const override;
    bool RefuseEnd(QWidget* editor) const override;
    bool TakenAsItStands(QWidget* editor) const override;

    int FStaticTextWidth = 0;
    QString FStaticText;
    bool FShowSpinEdit = false;
    int FMinValue = 0;
    int FMaxValue = 0;
    int FMaxDigits = 0;
    QString FDefaultText;
};

// A check box painted into the cell; a left click on the cell or Space toggles it, as they
// toggle a check box; other keys leave it as it is.
// The window gives the state from the cell text (OnSetState) and the text to store (OnSetText).
class TCheckBoxCellEditor : public TMetaCellEditor {
    Q_OBJECT
public:
    using TSetTextEvent = std::function<void(TCheckBoxCellEditor* sender, QString& value)>;
    using TSetStateEvent = std::function<void(TCheckBoxCellEditor* sender)>;
    using TNotifyEvent = std::function<void(TCheckBoxCellEditor* sender)>;
    explicit TCheckBoxCellEditor(QObject* owner) : TMetaCellEditor(owner) {}

    Qt::CheckState State() const { return FState; }
    void SetState(Qt::CheckState state) { FState = state; }
    const QString& Caption() const { return FCaption; }
    void SetCaption(const QString& caption) { FCaption = caption; }
    int Spacing() const { return FSpacing; }
    void SetSpacing(int value) { FSpacing = value; }
    Qt::Alignment Alignment() const { return FAlignment; }
    void SetAlignment(Qt::Alignment value) { FAlignment = value; }
    // Toggles the box of the cell as a click does.
    void Toggle(int col, int row);

    TNotifyEvent OnClick;
    TSetTextEvent OnSetText;
    TSetStateEvent OnSetState;

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

protected:
    QWidget* CreateEditor(QWidget*) const override { return nullptr; }
    void StartEdit(QWidget*, const QString&) const override {}
    bool EndEdit(QWidget*, QString&) const override { return false; }

private:
    Qt::CheckState FState = Qt::Unchecked;
    QString FCaption;
    int FSpacing = 0;
    Qt::Alignment FAlignment = Qt::AlignRight;
};

} // namespace qv
