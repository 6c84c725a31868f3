#pragma once

// Single-line edits for numbers and money: TNumericEdit filters the typed keys, TNumericStaticEdit
// adds a unit text inside the right edge and an optional spin button, TAmountStaticEdit shows a
// currency amount grouped while it has no focus (the currency is the unit text its owner gives).
// TUpDown32 is the spin button: two auto-repeat arrow buttons over a 32-bit range, shown divided
// by a decimal scale.
//
// How "," and "." typed into a number are read is decided in one place, TNumericEdit::
// TypeSeparator and TypeDigit (numeric_edit.cpp): the text typed reads as the number the planner
// wrote, "1.200,00" and "1.200" in German as the price of 1200 the edit shows without focus, and
// a key, a paste or a text left in the edit that would change that meaning is refused with a
// message beside the edit, never dropped with a beep only nor read as another number.

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <functional>

class QAbstractSpinBox;
class QToolButton;

namespace qv {

// The separator keys of the platform's spin boxes follow the rule of the numeric edits: in a
// spin box of decimals either key types the decimal separator while there is none (the
// keypad's "." in German), and any other separator key, as every one of a whole-number spin
// box, is refused with the message beside the box, never dropped unseen or read as thousands
// ("4.5" in German is no 45).
void WatchNumberKeys(QAbstractSpinBox* spin);

// Says why input was refused: the system beep and a message beside the field in its window for
// a few seconds (the number fields' own hint); a press of the mouse goes through it to what lies
// under it. A field whose property kInputHintHost names one of its ancestors has the hint kept
// there, so that a hint said as the field is left outlives the field.
void ShowInputHint(QWidget* field, const QString& message);
// How many messages ShowInputHint said so far: a step that said one refused what was typed.
quint64 InputHintsSaid();
// The label of the message said beside the field (kept by its host, see above); null when none
// was said there yet.
QLabel* InputHintOf(const QWidget* field);
// What is said when a number beyond the field's range was cut to the nearer end of it.
QString NumberCutText(const QString& typed, const QString& taken, bool above);
inline constexpr char kInputHintHost[] = "InputHintHost";
// A push button whose property of this name is true takes nothing typed (a dialog's Cancel); so
// does a button of a button box in the role that rejects. A press on it leaves a field as leaving
// it does; a press on any other push button of the field's dialog is a command that takes what is
// typed, as Enter presses the dialog's default button (see TNumericEdit::event).
inline constexpr char kTakesNoTypedInput[] = "TakesNoTypedInput";
bool TakesTypedInput(const QWidget* button);

enum TTypeForEdit { teNumber, teInteger };
enum TUpDownDirection { updNone, updUp, updDown };
enum TUDBtnType { btNext, btPrev };

class TUpDown32 : public QWidget {
    Q_OBJECT
public:
    using TChangingEvent = std::function<void(QObject* sender, bool& allowChange)>;
    using TChangingExEvent = std::function<void(QObject* sender, bool& allowChange, int newValue,
                                                TUpDownDirection direction)>;

    explicit TUpDown32(QWidget* parent = nullptr);

    int Min() const { return FMin; }
    int Max() const { return FMax; }
    void SetMin(int value);
    void SetMax(int value);
    int Position() const { return FPosition; }
    // Asks the changing events; an allowed value is kept within Min and Max.
    void SetPosition(int value);
    int Increment() const { return FIncrement; }
    void SetIncrement(int value) { FIncrement = value > 0 ? value : 1; }
    // Above 0: the position is shown divided by it (10 to the power of the decimals).
    int DecScale() const { return FDecScale; }
    void SetDecScale(int value) { FDecScale = value; }
    bool Wrap() const { return FWrap; }
    void SetWrap(bool value) { FWrap = value; }

    TChangingEvent OnChanging;
    TChangingExEvent OnChangingEx;

    // The position as the edit shows it: an integer, or divided by DecScale with as many
    // decimals as DecScale has zeros, with the user's decimal separator.
    QString PositionText() const;
    // The step of a button held for heldMs milliseconds: Increment, ten times after 4 s.
    int StepAfter(qint64 heldMs) const;
    // One step of a button: up (btNext) or down (btPrev) by step.
    void Step(TUDBtnType button, int step);

    QToolButton* UpButton() const { return FUp; }
    QToolButton* DownButton() const { return FDown; }
    QSize sizeHint() const override;

signals:
    // After a change by a button.
    void Clicked(TUDBtnType button);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool CanChange(int newValue, int delta);
    void ButtonStep(TUDBtnType button);

    int FMin = 0;
    int FMax = 100;
    int FPosition = 0;
    int FIncrement = 1;
    int FDecScale = 0;
    bool FWrap = false;
    QToolButton* FUp = nullptr;
    QToolButton* FDown = nullptr;
    qint64 FHeldSince = -1;
};

class TNumericEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TNumericEdit(QWidget* parent = nullptr);

    TTypeForEdit TypeValue() const { return FTypeValue; }
    void SetTypeValue(TTypeForEdit value) { FTypeValue = value; }
    // The most decimals a decimal number keeps (-1, the default: any); more are refused.
    int Decimals() const { return FDecimals; }
    void SetDecimals(int value);
    // True while a change of the text is being reported; owners that write the text from their
    // data skip writing then.
    bool EInChange() const { return FInChange; }
    // Whether text is made of what this edit could hold: a sign only at the start, digits, and
    // for teNumber one decimal separator and the user's thousands separators before it; "-" is
    // refused when no negative value is allowed.
    bool AcceptsText(const QString& text) const { return AcceptsTextWith(text, GroupSeparator()); }
    // Whether text is a number as the program writes it, finished: grouped in threes, if at all,
    // with no more decimals than the edit keeps. Empty text is one (it reads as nothing).
    bool IsWrittenNumber(const QString& text) const;
    // The number such a text shows; false for empty text and text that is none.
    bool ReadNumber(const QString& text, double& value) const;
    // Pastes the clipboard's text when the result is a number; else refuses it with the message.
    void PasteChecked();
    // Ends the typing as leaving the edit does, wherever the command that takes its text came
    // from (a menu, a toolbar, a shortcut): text that is no number as typed goes back to the
    // number shown before and is said (false); true when the text is taken.
    bool TakeTypedText() { return !RefuseUnwrittenText(true); }
    // Whether the text would be taken as it stands, without a word (nothing is said).
    bool TypedTextTaken() const;
    // The typing is given up (Escape in a cell): leaving the edit then takes and says nothing.
    void DropTyping();
    bool InContextMenu() const { return FInContextMenu; }

protected:
    // A press of the mouse on a push button of the field's dialog that takes what is typed (OK,
    // Create, Next, Apply: see TakesTypedInput) is a way out of the field as Enter is: when the
    // typing would be refused, the press is spent on the refusal. The button does nothing, the
    // field keeps the focus, and the refusal is said beside it as Enter says it: text that is no
    // number stays as typed, a number that lost a key shows its number again and names what was
    // not taken. (Left as its page goes out of view, its typing is held: controls/held_typing.h.
    // Left by the focus going anywhere else, the field ends as leaving it does.)
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // The text shown is taken: a text refused later goes back to it.
    void MarkTaken();
    // Whether a negative number may be typed (a spin button with Min 0 or more says no).
    virtual bool AllowsNegative() const { return true; }
    // Whether the text may hold the user's thousands separator: decimal numbers may.
    virtual bool AllowsGroupSeparator() const { return FTypeValue == teNumber; }
    // Text that is no number as the program writes it is refused with the message: on Enter it
    // stays for the planner to mend; when the edit is left it goes back to the text the program
    // wrote last. Text that lost a key of its number on the way (a refused digit, separator or
    // sign) is not the number typed: Enter and leaving alike give the text back that the
    // program wrote last, unless the keys typed read as the same number ("1,200" typed in a
    // whole number is 1200). False when the text is taken.
    bool RefuseUnwrittenText(bool leaving);
    // Whether the focus came back from a popup that took it while the planner was typing (a
    // menu, the context menu), whatever reason the window system gives: the typing goes on.
    bool FocusResumed() const { return FResumed; }
    // While the focus goes: whether the typing goes on, so that leaving does nothing: the focus
    // went to a push button whose press the refusal of the typing takes (see event()), or the
    // field went out of view with its page, which holds the typing (controls/held_typing.h).
    bool KeepsTyping() const { return FKeepsTyping; }

    bool FInChange = false;

private:
    // The press that the focus went out with was spent on the refusal, or the command that came
    // while the typing was held: the focus comes back and the typing is refused as Enter
    // refuses it.
    void RefuseAtPress();
    // A typed digit, and a typed "," or "." of a decimal number (the rules are written at their
    // definitions); false when it was refused.
    bool TypeDigit(QChar digit);
    bool TypeSeparator(QChar key, bool keypad);
    // Whether text could still become a number as the program writes it while being typed.
    bool FitsWhileTyping(const QString& text) const;
    bool AcceptsTextWith(const QString& text, const QString& group) const;
    // Whether text is a finished number as the program writes it, with group as the thousands
    // separator allowed (none when empty); its value when value is given.
    bool WrittenValue(const QString& text, const QString& group, double* value) const;
    // Whether the keys typed (FTypedAs) read as the number the text shows.
    bool TypedAsShown() const;
    QString GroupSeparator() const;
    // Why text that would result is refused.
    QString RefusalMessage(const QString& result) const;
    // Why a key is refused: that the keys typed are the other language's writing, when they are,
    // else the message given.
    QString KeyRefusalMessage(const QString& message) const;
    void PutTyped(const QString& result, int cursor);
    // The system beep and the message beside the edit.
    void Refuse(const QString& message);

    TTypeForEdit FTypeValue = teNumber;
    int FDecimals = -1;
    // Where the thousands key typed the decimal separator (-1: it did not).
    int FGroupKeyPoint = -1;
    // The keys of a number as typed, refused ones included, since a key was refused; empty
    // while every key went in as typed, and once the planner edits the text she sees.
    QString FTypedAs;
    // The text the program wrote last, or the text on entry.
    QString FShownText;
    bool FInContextMenu = false;
    bool FPopupOut = false;
    bool FResumed = false;
    bool FKeepsTyping = false;
    // The text shown is the planner's typing (the program may have written the same text back).
    bool FEdited = false;
};

// The edit of a list of sizes that takes a size typed (a font size): whole numbers, no sign
// "-", typed, refused and said as in every number field; a size below low is cut to it, and
// said, as it is taken.
class TSizeEdit : public TNumericEdit {
public:
    explicit TSizeEdit(QWidget* parent = nullptr, int low = 1);
    // The size the text gives, cut to low; false (the text as it was) for a text that gives
    // none: empty, or not taken as typed (its refusal said).
    bool TakeSize(int& size);
    // The size the text gives while it is typed, nothing said: false for a text that gives none
    // yet, or one below low.
    bool TypedSize(int& size) const;

protected:
    bool AllowsNegative() const override { return false; }
    // Left, a size below low is cut to it, and said.
    void focusOutEvent(QFocusEvent* event) override;

private:
    int FLow;
};

class TNumericStaticEdit : public TNumericEdit {
    Q_OBJECT
public:
    explicit TNumericStaticEdit(QWidget* parent = nullptr);

    const QString& StaticText() const { return FStaticText; }
    void SetStaticText(const QString& text);
    int StaticTextWidth() const { return FStaticTextWidth; }
    // 0 or less removes the unit label.
    void SetStaticTextWidth(int value);
    bool ShowSpinEdit() const { return FSpin != nullptr; }
    // The spin button is made once and never removed.
    void SetShowSpinEdit(bool value);
    TUpDown32* Spin() const { return FSpin; }
    QLabel* UnitLabel() const { return FLabel; }
    // Lays out the text area and the unit label.
    virtual void AdjustEditRect();
    // Writes the spin position as text.
    void ShowSpinPosition();
    // A typed whole number beyond low and high is cut to the nearer of them, which the edit then
    // shows, and the cut is said; false when the text lies within them or is no number.
    bool CutToRange(int low, int high);

signals:
    // The edit's change event: every text change without a spin button; with one, Enter and
    // leaving the edit.
    void Change();
    // The spin button or an arrow key changed the value (the text shows it already).
    void SpinChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool AllowsNegative() const override;
    // Reports a change of the text (without spin button).
    virtual void TextChanged();
    void FireChange();

private:
    // The spin position takes the number the text shows, when it is one.
    void TakeTextIntoSpin();

    QString FStaticText;
    int FStaticTextWidth = 0;
    int FRightMargin = 0;
    QPointer<QLabel> FLabel;
    TUpDown32* FSpin = nullptr;
};

class TAmountStaticEdit : public TNumericStaticEdit {
    Q_OBJECT
public:
    explicit TAmountStaticEdit(QWidget* parent = nullptr);

    // The amount in units of 1/10000 (a currency value).
    qint64 AmountUnits() const { return FAmount; }
    double Amount() const { return double(FAmount) / 10000.0; }
    // Shown as "###0.00" while focused, "#,##0.00" otherwise; the text shown is read back.
    void SetAmount(double value);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void TextChanged() override;

private:
    qint64 FAmount = 0;
};

} // namespace qv
