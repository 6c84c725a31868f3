#pragma once

// The field types that edit one value with one standard control (text, block, numeric,
// amount, date, check, radio, button, label, hidden) and the choice fields COMBO and
// EDITCOMBO, plus the free label of the "label" element.

#include "dynforms/form_field.h"
#include "foundation/date_time.h"

#include <QDateEdit>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace qv {

class TAmountStaticEdit;
class TNumericStaticEdit;

// The length limit of a field ("@max-length", "@max-digits") holds for typing only: a longer
// text that the data brings is shown whole and kept unless the user changes it; typing may
// shorten it but never makes a text longer than the limit, nor a longer one longer again.
// Sets the limit of the edit (none when maxlength is 0 or less).
void LimitTypedLength(QLineEdit* edit, int maxlength);
// Lets the edit show text from the data whole; call it before setting the text.
void AllowWholeText(QLineEdit* edit, const QString& text);

// Base of the types with one control and a caption label.
class TFormFieldLabelled : public TFormField {
public:
    using TFormField::TFormField;
    ~TFormFieldLabelled() override;
    bool GetControlSize(QSize& cs) const override;
    QWidget* GetWinControl() const override { return fControlWidget; }
    bool SetFocus() override;
    void SetVisible(bool bVisible) override;

protected:
    // Places control at (x + label width, y) and, unless told not to, creates the caption
    // label.
    void PlaceControl(QWidget* control, int height, bool withLabel = true);
    // Writable (white) or read-only (the owner's colour) look.
    void SetWritableStyle(QWidget* control, bool writable) const;
    QPointer<QWidget> fControlWidget;
    QPointer<QWidget> fLabel;
};

class TFormField_Text : public TFormFieldLabelled {
public:
    using TFormFieldLabelled::TFormFieldLabelled;
    void Instantiate() override;
    void SetData(const QString& datval) override;
    QString GetData() const override;
    void UpdateControlState() override;
    void UpdateError() override;
    QLineEdit* Edit() const;
};

class TFormField_Block : public TFormFieldLabelled {
public:
    explicit TFormField_Block(const TFormFieldArgs& a);
    void Instantiate() override;
    void SetData(const QString& datval) override;
    QString GetData() const override;
    void UpdateControlState() override;
    QPlainTextEdit* Memo() const;

private:
    int fMaxLineCount = 0;
    // The value last set and the text it showed.
    QString fShownData;
    QString fShownText;
};

// A right-aligned number edit with a unit text inside its right edge (NUMERIC, AMOUNT, MONEY).
class TFormFieldWithUnit : public TFormFieldLabelled {
public:
    using TFormFieldLabelled::TFormFieldLabelled;
    TNumericStaticEdit* Edit() const;

protected:
    // Places the edit and, with a unit text and unitwidth above 0, shows the unit (at least as
    // wide as its text).
    void PlaceNumberEdit(TNumericStaticEdit* edit, int maxlength, int unitwidth);
    QString fUnitText;
    int fUnitWidth = 0;
};

class TFormField_Numeric : public TFormFieldWithUnit {
public:
    explicit TFormField_Numeric(const TFormFieldArgs& a);
    void Instantiate() override;
    void SetData(const QString& datval) override;
    QString GetData() const override;
    void UpdateControlState() override;

private:
    int fMaxDigits = 0;
    qint32 fMinValue = -2147483647;
    qint32 fMaxValue = 2147483647;
    int fDecPos = 0;
    bool fSpin = false;
    bool FInOwnChange = false;
    // The value last given to the field, kept while the edit shows no number.
    QString FShownData;
};

class TFormField_Amount : public TFormFieldWithUnit {
public:
    explicit TFormField_Amount(const TFormFieldArgs& a);
    void Instantiate() override;
    void SetData(const QString& datval) override;
    QString GetData() const override;
    void UpdateControlState() override;
    void UpdateFormula() override;
    TAmountStaticEdit* AmountEdit() const;

private:
    int fDecPos = 2;
    bool FInOwnChange = false;
    // The value last given to the field and the amount it showed: an amount nobody changed
    // gives back that value (no price stays no price, not 0.00).
    QString FShownData;
    qint64 FShownUnits = 0;
};

// The date picker of a DATE field. Typing follows the display format: the digits fill the
// parts one after the other, and a separator typed after a part's digits moves on only where
// the edit has not moved on by itself. The field shows what is typed: once the parts cannot
// show the keys as typed (a day the month has not, a key the date has no place for, a digit
// too many) the keys show as typed until the typing ends. A typed text that is no date stays in
// view, marked, instead of being replaced by another date; so does a stored text that is no
// date. While keys are typed the edit's date is no date the planner gave (the parts it holds
// on the way): Typing() says so, and the field takes the date once the typing ends.
class TFormDateEdit : public QDateEdit {
public:
    explicit TFormDateEdit(QWidget* parent);
    // Whether keys are being typed into the date and not read yet.
    bool Typing() const { return !FTyped.isEmpty() || FStartingDate; }
    // The text shown that is no date; empty while the edit shows a date or none.
    QString UnreadableText() const;
    // Shows text marked as no date (empty: the mark goes).
    void ShowUnreadable(const QString& text);
    // No date: the prompt text.
    void SetNoDate();
    // Takes the text typed as the date, as leaving the edit does, the focus staying: a text
    // that is no date is shown marked (and the edit reports the editing finished).
    void TakeTypedText();
    // Drops what was typed and not taken: the edit shows its date (or none) in full.
    void ForgetTyped();
    // The edit the date is typed into.
    QLineEdit* TextEdit() const { return lineEdit(); }
    // Takes a pasted text that reads as a date; another is refused and said.
    void PasteText(const QString& pasted);
    // The century of a year typed with two digits (a birth date's never lies ahead).
    void SetTwoDigitYears(TTwoDigitYears years) { FYears = years; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // A text shown that is no date is never mended into one by the edit's own reading of its
    // text (as it is left, as its window goes behind another or hides): the edit keeps the date
    // it had, and the text stays as typed until the planner changes it.
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;

private:
    bool IsSeparator(const QString& text) const;
    // Reads the text typed into the date (a whole date as typed); gives the text when it is no
    // date, and empty when the edit shows a date or none.
    QString ReadTypedText();
    // The text of the date (the prompt without one), unless a text that is no date shows.
    void ShowDateText();
    // Whether the date's parts show the keys typed: each part the digits typed into it, as the
    // edit fills them from the part the typing began in.
    bool PartsShowTyped() const;
    // Shows the keys typed as they are, after the text before the part the typing began in.
    void ShowTypedKeys();
    // Notes where the typing begins, before its first key.
    void BeginTyping();
    // Shows again the text that is no date, or the keys shown as typed, where the edit wrote its
    // date over them (as it shows, hides, or its window goes behind another).
    void ShowOwnText();
    // Puts text into the text edit, the caret at cursor (-1: where the edit puts it), without
    // the edit reading it as a date.
    void PutText(const QString& text, int cursor = -1);
    QString FUnreadable;
    // The digits and separators typed since the edit took the focus or another key was used.
    QString FTyped;
    // The part the typing began in, and the text before it.
    int FTypingSection = 0;
    QString FTypingPrefix;
    // The keys typed show as they are.
    bool FShowTyped = false;
    // The first digit typed into a field without a date puts today's date in first.
    bool FStartingDate = false;
    // The part the last digit was typed into; -1 after any other key.
    int FLastDigitSection = -1;
    // A key is being handled (what the text edit refuses meanwhile is said by the key).
    bool FInKey = false;
    QString FKeyText;
    TTwoDigitYears FYears = TTwoDigitYears::Near;
};

class TFormField_Date : public TFormFieldLabelled {
public:
    using TFormFieldLabelled::TFormFieldLabelled;
    void Instantiate() override;
    void SetData(const QString& datval) override;
    QString GetData() const override;
    void UpdateControlState() override;
    QString UnreadableInput() const override;
    void ShowUnreadableInput(const QString& text) override;
    void TakeShownInput() override;
    QDateEdit* DateEdit() const;
    TFormDateEdit* FormDateEdit() const;

private:
    // Runs the change routine for a change of the edit.
    void OwnChange();
    bool FDTMDateEmpty = true;
    bool FInOwnChange = false;
    // The value last given to the field: kept while the edit shows a text that is no date.
    QString FShownData;
};

class TFormField_Check : public TFormFieldLabelled {
public:
    using TFormFieldLabelled::TFormFieldLabelled;
    void Instantiate() override;
    void SetData(const QString& datval) override;
    QString GetData() const override;
    void UpdateControlState() override;
    QCheckBox* CheckBox() const;
};

class TFormField_Radio : public TFormFieldLabelled {
public:
    explicit TFormField_Radio(const TFormFieldArgs& a);
    void Instantiate() override;
    void SetData(const QString& datval) override;
    QString GetData() const override;
    void UpdateControlState() override;
    QRadioButton* Button() const;

private:
    QString FSelValue;
};

class TFormField_Button : public TFormFieldLabelled {
public:
    explicit TFormField_Button(const TFormFieldArgs& a);
    void Instantiate() override;
    void SetData(const QString& datval) override { Q_UNUSED(datval); }
    QString GetData() const override { return QString(); }
    bool GetControlSize(QSize& cs) const override;
    void UpdateControlState() override;
    void ExecuteAction();
    QPushButton* Button() const;

private:
    bool fDefault = false;
};

class TFormField_Label : public TFormFieldLabelled {
public:
    explicit TFormField_Label(const TFormFieldArgs& a);
    void Instantiate() override;
    void SetData(const QString& datval) override;
    QString GetData() const override;
    bool GetControlSize(QSize& cs) const override;
    bool SetFocus() override { return false; }
    QWidget* GetWinControl() const override { return nullptr; }
    QLabel* Label() const;

private:
    Qt::Alignment FAlignment = Qt::AlignLeft;
    QString FText;
};

class TFormField_Hidden : public TFormField {
public:
    using TFormField::TFormField;
    void Instantiate() override {}
    void SetData(const QString& datval) override { FContent = datval; }
    QString GetData() const override { return FContent; }
    bool GetControlSize(QSize& cs) const override {
        cs = QSize(0, 0);
        return true;
    }

private:
    QString FContent;
};

// COMBO: a drop-down list of options; the choice is stored, the display shown.
class TFormField_Combo : public TFormFieldLabelled {
public:
    using TFormFieldLabelled::TFormFieldLabelled;
    void Instantiate() override;
    void SetData(const QString& datval) override;
    QString GetData() const override;
    void UpdateControlState() override;
    void RebuildOptions() override;
    // Reads the options anew from the value set the field was given.
    void UpdateOptions();
    QComboBox* Combo() const;

protected:
    void FillItems();

private:
    // A stored value that none of the options holds (a list changed since, an imported
    // value): shown as an extra item at the end, marked, and kept until another is chosen.
    void ShowUnlisted(const QString& value);
    QString FUnlistedValue;
};

// EDITCOMBO: free text with the options as suggestions.
class TFormField_EditCombo : public TFormField_Combo {
public:
    using TFormField_Combo::TFormField_Combo;
    void Instantiate() override;
    void SetData(const QString& datval) override;
    QString GetData() const override;
};

// The free label of a "label" element: placed where the pen stood when it was read.
class TFormLabel : public TFormField {
public:
    TFormLabel(TdynamicFrame* frame, TFormPage* page, QPoint pos, const QString& text,
               const QFont& font);
    ~TFormLabel() override;
    void Instantiate() override;
    void SetData(const QString& datval) override { Q_UNUSED(datval); }
    QString GetData() const override { return QString(); }
    bool GetControlSize(QSize& cs) const override;
    int TextWidth() const;

private:
    QFont FLabelFont;
    QPointer<QLabel> fControl;
};

} // namespace qv
