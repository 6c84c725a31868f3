#include "dynforms/form_field_types.h"

#include "controls/numeric_edit.h"
#include "dynforms/dynamic_frame.h"
#include "dynforms/form_conditions.h"
#include "dynforms/form_page.h"
#include "eventdata/data_services.h"
#include "eventdata/generic_data_set.h"
#include "foundation/date_time.h"
#include "foundation/localization.h"
#include "foundation/logger.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QScopedValueRollback>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <functional>

namespace qv {

namespace {

// The colour of the widget the field sits on.
QColor OwnerColor(const TFormField* field) {
    if (TFormPage* page = field->GetPage()) return page->Color();
    return field->GetParentForm()->BackgroundColor();
}

qint64 Power10(int d) {
    qint64 p = 1;
    for (int i = 0; i < d && i < 18; ++i) p *= 10;
    return p;
}

// The "0." pattern with d decimals in the user's number format (no thousands separators).
QString FormatDecimals(double v, int d) {
    QLocale locale = ProgramLocale();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(v, 'f', std::max(d, 0));
}

} // namespace

// --- typed length limit ---------------------------------------------------------------------

namespace {

// Where an edit keeps the limit of its field.
constexpr char kTypedLimitProperty[] = "qvTypedLengthLimit";

int TypedLimit(const QLineEdit* edit) {
    return edit ? edit->property(kTypedLimitProperty).toInt() : 0;
}

} // namespace

void LimitTypedLength(QLineEdit* edit, int maxlength) {
    if (!edit || maxlength <= 0) return;
    edit->setProperty(kTypedLimitProperty, maxlength);
    edit->setMaxLength(std::max(maxlength, int(edit->text().size())));
    // What is typed may shorten a longer text, never lengthen it again.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit] {
        edit->setMaxLength(std::max(TypedLimit(edit), int(edit->text().size())));
    });
}

void AllowWholeText(QLineEdit* edit, const QString& text) {
    if (const int limit = TypedLimit(edit); limit > 0)
        edit->setMaxLength(std::max(limit, int(text.size())));
}

// --- labelled base ----------------------------------------------------------------------------

TFormFieldLabelled::~TFormFieldLabelled() {
    // The handlers call into this field: detach them before the control goes.
    if (fControlWidget) QObject::disconnect(fControlWidget.data(), nullptr, nullptr, nullptr);
    delete fControlWidget.data();
    delete fLabel.data();
}

void TFormFieldLabelled::PlaceControl(QWidget* control, int height, bool withLabel) {
    fControlWidget = control;
    control->move(fpos.x() + flwidth, fpos.y());
    control->resize(fwidth, height);
    PrepareControl(control);
    if (withLabel && !fdesc.isEmpty() && flwidth > 0) {
        fLabel = CreateCaptionLabel();
        // The caption beside it names the field (to assistive technology, and in what is said of
        // it).
        control->setAccessibleName(QString(fdesc).replace(QLatin1String("\\n"), QLatin1String(" ")));
    }
}

void TFormFieldLabelled::SetWritableStyle(QWidget* control, bool writable) const {
    QPalette pal = control->palette();
    pal.setColor(QPalette::Base, writable ? QColor(Qt::white) : OwnerColor(this));
    control->setPalette(pal);
}

bool TFormFieldLabelled::GetControlSize(QSize& cs) const {
    if (!fControlWidget) return false;
    const int lh = fLabel ? fLabel->height() : 0;
    cs = QSize(fControlWidget->width() + flwidth, std::max(fControlWidget->height(), lh));
    return true;
}

bool TFormFieldLabelled::SetFocus() {
    if (!fControlWidget || !fenabled || !fControlWidget->isEnabled() ||
        fControlWidget->focusPolicy() == Qt::NoFocus)
        return false;
    fControlWidget->setFocus();
    return true;
}

void TFormFieldLabelled::SetVisible(bool bVisible) {
    if (fControlWidget) fControlWidget->setVisible(bVisible);
    if (fLabel) fLabel->setVisible(bVisible && flwidth > 0);
}

// --- TEXT, PASSWORD -----------------------------------------------------------------------

QLineEdit* TFormField_Text::Edit() const {
    return qobject_cast<QLineEdit*>(fControlWidget.data());
}

void TFormField_Text::Instantiate() {
    auto* edit = new QLineEdit(OwnerWidget());
    if (FType == fftPassword) edit->setEchoMode(QLineEdit::Password);
    LimitTypedLength(edit, fmaxlength);
    PlaceControl(edit, fheight > 20 ? fheight : 20);
    QObject::connect(edit, &QLineEdit::textChanged, edit, [this] { FieldChange(); });
    QObject::connect(edit, &QLineEdit::editingFinished, edit, [this] { FieldExit(); });
    UpdateControlState();
}

void TFormField_Text::SetData(const QString& datval) {
    if (QLineEdit* edit = Edit(); edit && edit->text() != datval) {
        AllowWholeText(edit, datval);
        edit->setText(datval);
    }
}

QString TFormField_Text::GetData() const {
    return Edit() ? Edit()->text() : QString();
}

void TFormField_Text::UpdateControlState() {
    if (QLineEdit* edit = Edit()) {
        const bool writable = EffectivelyEnabled();
        edit->setReadOnly(!writable);
        SetWritableStyle(edit, writable);
        UpdateError();
    }
}

void TFormField_Text::UpdateError() {
    if (QLineEdit* edit = Edit()) {
        QPalette pal = edit->palette();
        pal.setColor(QPalette::Text, ferror ? QColor(Qt::red) : QColor(Qt::black));
        edit->setPalette(pal);
    }
}

// --- BLOCK --------------------------------------------------------------------------------

TFormField_Block::TFormField_Block(const TFormFieldArgs& a)
    : TFormFieldLabelled(a) {
    fMaxLineCount = StrToIntZero(FormAttribute(a.attribs, QStringLiteral("@linecount")));
}

QPlainTextEdit* TFormField_Block::Memo() const {
    return qobject_cast<QPlainTextEdit*>(fControlWidget.data());
}

void TFormField_Block::Instantiate() {
    auto* memo = new QPlainTextEdit(OwnerWidget());
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    int height = fheight > 20 ? fheight : 20;
    if (fMaxLineCount > 0) {
        height = fMaxLineCount * QFontMetrics(FFont ? *FFont : memo->font()).height() + 6;
        memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    } else {
        memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    }
    PlaceControl(memo, height);
    QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [this] { FieldChange(); });
    UpdateControlState();
}

void TFormField_Block::SetData(const QString& datval) {
    QString text = datval;
    text.replace(QLatin1String("\\n"), QLatin1String("\n"));
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (text.endsWith(u'\n')) text.chop(1);
    fShownData = datval;
    fShownText = text;
    if (QPlainTextEdit* memo = Memo(); memo && memo->toPlainText() != text) memo->setPlainText(text);
}

QString TFormField_Block::GetData() const {
    if (!Memo()) return QString();
    const QString text = Memo()->toPlainText();
    // Text nobody changed gives back the value it came from, whatever its line ends were.
    if (text == fShownText) return fShownData;
    if (text.isEmpty()) return QString();
    QString out;
    for (const QString& line : text.split(u'\n')) out += line + QLatin1String("\r\n");
    return out;
}

void TFormField_Block::UpdateControlState() {
    if (QPlainTextEdit* memo = Memo()) {
        const bool writable = EffectivelyEnabled() && !freadonly;
        memo->setReadOnly(!writable);
        SetWritableStyle(memo, writable);
    }
}

// --- number edits with a unit ---------------------------------------------------------------

TNumericStaticEdit* TFormFieldWithUnit::Edit() const {
    return qobject_cast<TNumericStaticEdit*>(fControlWidget.data());
}

void TFormFieldWithUnit::PlaceNumberEdit(TNumericStaticEdit* edit, int maxlength, int unitwidth) {
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LimitTypedLength(edit, maxlength);
    PlaceControl(edit, 20);
    if (!fUnitText.isEmpty() && unitwidth > 0) {
        edit->SetStaticText(fUnitText);
        edit->SetStaticTextWidth(
            std::max(unitwidth, QFontMetrics(edit->font()).horizontalAdvance(fUnitText) + 2));
    }
}

// --- NUMERIC ------------------------------------------------------------------------------

TFormField_Numeric::TFormField_Numeric(const TFormFieldArgs& a) : TFormFieldWithUnit(a) {
    fMaxDigits = StrToIntZero(FormAttribute(a.attribs, QStringLiteral("@max-digits")));
    fMaxValue = StrToIntDefault(FormAttribute(a.attribs, QStringLiteral("@max-value")), 2147483647);
    fMinValue = StrToIntDefault(FormAttribute(a.attribs, QStringLiteral("@min-value")), -2147483647);
    fUnitText = FormAttribute(a.attribs, QStringLiteral("@unit"));
    fUnitWidth = StrToIntZero(FormAttribute(a.attribs, QStringLiteral("@unit-width")));
    fDecPos = std::clamp(StrToIntZero(FormAttribute(a.attribs, QStringLiteral("@decpos"))), 0, 9);
    fSpin = StrToBoolDefault(FormAttribute(a.attribs, QStringLiteral("@spin-edit")), false);
}

void TFormField_Numeric::Instantiate() {
    auto* edit = new TNumericStaticEdit(OwnerWidget());
    edit->SetTypeValue(fDecPos > 0 ? teNumber : teInteger);
    // The value keeps that many decimals: more typed would be rounded away unseen.
    edit->SetDecimals(fDecPos);
    if (fSpin) {
        edit->SetShowSpinEdit(true);
        edit->Spin()->SetMin(fMinValue);
        edit->Spin()->SetMax(fMaxValue);
        if (fDecPos > 0) edit->Spin()->SetDecScale(int(Power10(fDecPos)));
        QObject::connect(edit, &TNumericStaticEdit::SpinChanged, edit, [this] { FieldChange(); });
        QObject::connect(edit->Spin(), &TUpDown32::Clicked, edit, [edit] { edit->setFocus(); });
    }
    PlaceNumberEdit(edit, fMaxDigits, fUnitWidth);
    QObject::connect(edit, &TNumericStaticEdit::Change, edit, [this, edit] {
        FInOwnChange = edit->EInChange();
        FieldChange();
        FInOwnChange = false;
    });
    QObject::connect(edit, &QLineEdit::editingFinished, edit, [this] { FieldExit(); });
    // Text typed that is no number yet ("+", "-") changes no value but is the planner's input
    // all the same: the form holds an edit, so that a command that takes the event (Save) is
    // offered and, taking the field as leaving it does, says what it refuses. (After the
    // change of the value is reported: a value typed back to the one shown is no edit.)
    QObject::connect(edit, &QLineEdit::textChanged, edit, [this, edit] {
        if (!edit->TypedTextTaken() && !GetIgnoreModify() && !Id().isEmpty()) FFrame->SetFieldEdited(Id());
    });
    UpdateControlState();
}

void TFormField_Numeric::SetData(const QString& datval) {
    TNumericStaticEdit* edit = Edit();
    if (!edit || FInOwnChange || edit->EInChange()) return;
    FShownData = datval;
    QString text = datval;
    if (!fUnitText.isEmpty() && text.endsWith(fUnitText, Qt::CaseInsensitive))
        text.chop(fUnitText.size());
    text.replace(u',', u'.');
    bool ok = false;
    double value = text.trimmed().toDouble(&ok);
    if (!ok) value = 0;
    // No number stored shows no number: a 0 in its place would read as one, and be stored as
    // one by the next Apply.
    const QString shown = text.trimmed().isEmpty() ? QString() : FormatDecimals(value, fDecPos);
    if (edit->text() != shown) {
        const int caret = edit->cursorPosition();
        AllowWholeText(edit, shown);
        edit->setText(shown);
        edit->setCursorPosition(std::min(caret, int(shown.size())));
    }
    if (edit->Spin() && !shown.isEmpty())
        edit->Spin()->SetPosition(int(std::clamp(std::nearbyint(value * double(Power10(fDecPos))),
                                                 -2147483648.0, 2147483647.0)));
}

QString TFormField_Numeric::GetData() const {
    TNumericStaticEdit* edit = Edit();
    if (!edit) return QString();
    const QString text = edit->text();
    // An emptied edit stays empty while the user types, and its value is empty: the number's
    // reader decides what that means.
    if (text.trimmed().isEmpty()) return QString();
    QString corrected = text;
    // -1 below the range, 1 above it.
    int cut = 0;
    if (fDecPos < 1) {
        bool ok = false;
        const qint64 value = text.trimmed().toLongLong(&ok);
        // A text on its way to a number ("-", "+") is none yet: the value stays the one given,
        // never 0.
        if (!ok) return FShownData;
        if (value < fMinValue) {
            corrected = QString::number(fMinValue);
            cut = -1;
        } else if (value > fMaxValue) {
            corrected = QString::number(fMaxValue);
            cut = 1;
        }
    } else {
        bool ok = false;
        const double v = ProgramLocale().toDouble(text.trimmed(), &ok);
        if (!ok) return FShownData;
        const double scaled = std::nearbyint(v * double(Power10(fDecPos)));
        if (scaled < fMinValue) {
            corrected = FormatDecimals(double(fMinValue) / double(Power10(fDecPos)), fDecPos);
            cut = -1;
        } else if (scaled > fMaxValue) {
            corrected = FormatDecimals(double(fMaxValue) / double(Power10(fDecPos)), fDecPos);
            cut = 1;
        }
    }
    // While the user types, the edit keeps the digits typed so far ("1" on the way to "160" is
    // not raised to the minimum); the correction shows when the value is written on leaving,
    // and a number cut to the range is said.
    if (corrected != text && !FInOwnChange) {
        // The edit is corrected without reporting the correction as a change of its own.
        const QSignalBlocker block(edit);
        edit->setText(corrected);
        if (cut != 0) ShowInputHint(edit, NumberCutText(text.trimmed(), corrected, cut > 0));
    }
    return corrected + fUnitText;
}

void TFormField_Numeric::UpdateControlState() {
    if (TNumericStaticEdit* edit = Edit()) {
        const bool enabled = EffectivelyEnabled();
        edit->setReadOnly(!enabled);
        SetWritableStyle(edit, enabled);
        if (edit->Spin()) edit->Spin()->setEnabled(enabled);
        if (FFrame->UseDisabledTextColor()) {
            QPalette pal = edit->palette();
            pal.setColor(QPalette::Text, enabled ? QColor(Qt::black) : QColor(Qt::gray));
            edit->setPalette(pal);
            if (edit->UnitLabel()) edit->UnitLabel()->update();
        }
    }
}

// --- AMOUNT, MONEY ------------------------------------------------------------------------

TFormField_Amount::TFormField_Amount(const TFormFieldArgs& a) : TFormFieldWithUnit(a) {
    bool found = false;
    const QString decimals = FormAttribute(a.attribs, QStringLiteral("@decimal-pos"), &found);
    fDecPos = found ? std::clamp(StrToIntDefault(decimals, 2), 0, 4) : 2;
    fUnitWidth = StrToIntZero(FormAttribute(a.attribs, QStringLiteral("@unit-width")));
    fUnitText = ProgramCurrency();
}

void TFormField_Amount::Instantiate() {
    auto* edit = new TAmountStaticEdit(OwnerWidget());
    PlaceNumberEdit(edit, 0, fUnitWidth > 0 ? fUnitWidth : 10);
    // The amount is stored as it is typed, and only then: the edit showing a stored amount in
    // another format, or in another format while it has the focus, changes no value. (Change
    // comes once the edit has read the text; isModified tells typing from the edit's own text.)
    QObject::connect(edit, &TNumericStaticEdit::Change, edit, [this, edit] {
        if (!edit->isModified()) return;
        FInOwnChange = true;
        FieldChange();
        FInOwnChange = false;
    });
    // Left, it shows the amount typed in the user's format.
    QObject::connect(edit, &QLineEdit::editingFinished, edit, [edit] { edit->SetAmount(edit->Amount()); });
    if (FFormula) {
        FFormula->ResolveOperands();
        FFormula->RegisterUpdate(FFrame, this);
    }
    UpdateControlState();
}

TAmountStaticEdit* TFormField_Amount::AmountEdit() const {
    return qobject_cast<TAmountStaticEdit*>(fControlWidget.data());
}

void TFormField_Amount::SetData(const QString& datval) {
    // Not the frame giving back what is being typed: the edit shows it already.
    if (FInOwnChange) return;
    if (TAmountStaticEdit* edit = AmountEdit()) {
        edit->SetAmount(ReadStoredAmount(datval));
        FShownData = datval;
        FShownUnits = edit->AmountUnits();
    }
}

QString TFormField_Amount::GetData() const {
    TAmountStaticEdit* edit = AmountEdit();
    if (!edit) return QString();
    if (edit->AmountUnits() == FShownUnits) return FShownData;
    return WriteStoredAmount(edit->Amount());
}

void TFormField_Amount::UpdateControlState() {
    if (TNumericStaticEdit* edit = Edit()) {
        const bool writable = EffectivelyEnabled() && !freadonly;
        edit->setReadOnly(!writable);
        SetWritableStyle(edit, writable);
    }
}

void TFormField_Amount::UpdateFormula() {
    if (FFormula) FFormula->Evaluate(FFrame);
}

// --- DATE ---------------------------------------------------------------------------------

namespace {

bool IsModifierKey(int key) {
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        return true;
    default:
        return false;
    }
}

// How many numbers a typed text holds.
int TypedParts(const QString& text) {
    static const QRegularExpression kNumbers(QStringLiteral("\\d+"));
    int n = 0;
    for (auto it = kNumbers.globalMatch(text); it.hasNext(); it.next()) ++n;
    return n;
}

} // namespace

TFormDateEdit::TFormDateEdit(QWidget* parent) : QDateEdit(parent) {
    // A date chosen in the calendar or stepped with the arrow keys replaces a text that is no
    // date (connected first, so that the field reads the date).
    connect(this, &QDateTimeEdit::dateChanged, this, [this] {
        if (!FUnreadable.isEmpty()) ShowUnreadable(QString());
    });
    // A paste from the text's own context menu that the edit cannot take is said as well.
    // A digit the date has no room for (a fifth of a year) is said like any other key.
    connect(lineEdit(), &QLineEdit::inputRejected, this, [this] {
        ShowInputHint(this, FInKey ? DateKeyRefusedText(FKeyText) : DateNotTakenText(QGuiApplication::clipboard()->text()));
    });
}

QString TFormDateEdit::UnreadableText() const {
    return FUnreadable;
}

void TFormDateEdit::ShowUnreadable(const QString& text) {
    const bool wasUnreadable = !FUnreadable.isEmpty();
    FUnreadable = text;
    QPalette pal = lineEdit()->palette();
    pal.setColor(QPalette::Text, text.isEmpty() ? QColor(Qt::black) : QColor(Qt::red));
    lineEdit()->setPalette(pal);
    if (!text.isEmpty()) {
        PutText(text, 0);
    } else if (wasUnreadable) {
        PutText(date() == minimumDate() ? specialValueText() : textFromDateTime(dateTime()));
    }
}

void TFormDateEdit::PutText(const QString& text, int cursor) {
    // The edit's own reading of its text, and of the caret's moves, is left out: it would put a
    // date in its place.
    const QSignalBlocker block(lineEdit());
    const QValidator* validator = lineEdit()->validator();
    lineEdit()->setValidator(nullptr);
    lineEdit()->setText(text);
    lineEdit()->setValidator(validator);
    if (cursor >= 0) lineEdit()->setCursorPosition(std::min(cursor, int(text.size())));
}

void TFormDateEdit::ShowTypedKeys() {
    FShowTyped = true;
    const QString shown = FTypingPrefix + FTyped;
    PutText(shown, int(shown.size()));
}

void TFormDateEdit::BeginTyping() {
    if (!FTyped.isEmpty()) return;
    if (!FUnreadable.isEmpty()) ShowUnreadable(QString());
    const QLineEdit* edit = lineEdit();
    FTypingPrefix = edit->text().left(edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition());
    // The keys go into the part where the text before them ends: after as many separators as
    // it holds (all of it selected, the first part).
    FTypingSection = 0;
    for (qsizetype i = 0; i < FTypingPrefix.size(); ++i)
        if (!FTypingPrefix.at(i).isDigit() && (i == 0 || FTypingPrefix.at(i - 1).isDigit())) ++FTypingSection;
}

bool TFormDateEdit::PartsShowTyped() const {
    const bool longYear = displayFormat().count(u'y') >= 4;
    QStringList parts(sectionCount());
    int part = FTypingSection;
    for (const QChar c : FTyped) {
        if (!c.isDigit()) {
            // A separator ends a part that holds digits; after a part the edit left by itself it
            // is where the edit stands. Any other key has no place in a date.
            if (!IsSeparator(QString(c))) return false;
            if (part < parts.size() && !parts.at(part).isEmpty()) ++part;
            continue;
        }
        if (part >= parts.size()) return false;
        parts[part] += c;
        const Section section = sectionAt(part);
        const int most = section == YearSection ? (longYear ? 4 : 2) : 2;
        const int top = section == DaySection ? 31 : section == MonthSection ? 12 : 9999;
        // The edit goes on to the next part once no further digit fits this one.
        if (parts.at(part).size() >= most || parts.at(part).toInt() * 10 > top) ++part;
    }
    for (int i = 0; i < parts.size(); ++i) {
        if (parts.at(i).isEmpty()) continue;
        const QString shown = sectionText(sectionAt(i));
        const bool same = sectionAt(i) == YearSection ? shown == parts.at(i) : shown.toInt() == parts.at(i).toInt();
        if (!same) return false;
    }
    return true;
}

void TFormDateEdit::SetNoDate() {
    FShowTyped = false;
    ShowUnreadable(QString());
    setDate(minimumDate());
    // The same date as before shows its text again all the same.
    const QSignalBlocker block(lineEdit());
    lineEdit()->setText(specialValueText());
}

bool TFormDateEdit::IsSeparator(const QString& text) const {
    if (text.size() != 1 || text.at(0).isLetterOrNumber() || text.at(0).isSpace()) return false;
    return displayFormat().contains(text.at(0));
}

void TFormDateEdit::keyPressEvent(QKeyEvent* event) {
    const QScopedValueRollback<bool> inKey(FInKey, true);
    FKeyText = event->text();
    const int key = event->key();
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
        // Delete and Backspace clear the date.
        SetNoDate();
        FLastDigitSection = -1;
        FTyped.clear();
        event->accept();
        return;
    }
    const QString text = event->text();
    const bool printable = !text.isEmpty() && text.at(0).isPrint() &&
                           !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (FShowTyped) {
        // The keys typed show as they are until the typing ends.
        if (printable) {
            FTyped += text;
            ShowTypedKeys();
            // Typed: the field's frame sees an edit.
            emit lineEdit()->textEdited(lineEdit()->text());
            event->accept();
            return;
        }
        // Any other key but Enter (which takes the typing itself) ends the typing first.
        if (!IsModifierKey(key) && key != Qt::Key_Return && key != Qt::Key_Enter && !event->matches(QKeySequence::Paste))
            TakeTypedText();
    }
    if (key >= Qt::Key_0 && key <= Qt::Key_9 && plain) {
        // A digit typed into a field without a date starts one: today's, its first part
        // selected, so that the digits typed replace it part by part.
        if (date() == minimumDate() || !FUnreadable.isEmpty()) {
            ShowUnreadable(QString());
            // Today's date is where the typing starts, no date the planner gave.
            const QScopedValueRollback<bool> starting(FStartingDate, true);
            setDate(QDate::currentDate());
            setSelectedSection(sectionAt(0));
            FTyped.clear();
        }
        BeginTyping();
        FTyped += event->text();
        FLastDigitSection = currentSectionIndex();
        QDateEdit::keyPressEvent(event);
        if (!PartsShowTyped()) ShowTypedKeys();
        return;
    }
    if (IsSeparator(event->text())) {
        BeginTyping();
        FTyped += event->text();
        if (FLastDigitSection >= 0 && currentSectionIndex() != FLastDigitSection) {
            // The digits filled their part and the next one is selected already: the
            // separator typed after them is where the edit stands.
            FLastDigitSection = -1;
            event->accept();
            return;
        }
        FLastDigitSection = -1;
        QDateEdit::keyPressEvent(event);
        if (!PartsShowTyped()) ShowTypedKeys();
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        PasteText(QGuiApplication::clipboard()->text());
        event->accept();
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Enter takes the date as typed, as leaving the edit does: a text that is no date stays
        // marked, and the key goes on to the form.
        TakeTypedText();
        if (!FUnreadable.isEmpty()) {
            event->ignore();
            return;
        }
    }
    if (printable) {
        // A key the date has no place for ("." in English, "/" in German, a letter) is not
        // passed over unsaid; it stays part of what was typed, and shows, so that another
        // language's writing of a whole date ("12.03.1980" in English) shows and is refused
        // as typed, not read with its day and month exchanged.
        BeginTyping();
        FTyped += text;
        FLastDigitSection = -1;
        ShowInputHint(this, DateKeyRefusedText(text));
        ShowTypedKeys();
        emit lineEdit()->textEdited(lineEdit()->text());
        event->accept();
        return;
    }
    FLastDigitSection = -1;
    // A modifier pressed alone is no key of the date: the Ctrl of Ctrl+S, the Alt of Alt+F4
    // come before the command, which takes the date as typed.
    if (!IsModifierKey(key)) FTyped.clear();
    QDateEdit::keyPressEvent(event);
}

void TFormDateEdit::PasteText(const QString& pasted) {
    const QString text = pasted.trimmed();
    if (text.isEmpty()) return;
    const QDate date = ShortTextToDate(text, FYears);
    if (!date.isValid() || date <= minimumDate() || date > maximumDate()) {
        ShowInputHint(this, DateNotTakenText(text));
        return;
    }
    FTyped.clear();
    FShowTyped = false;
    FLastDigitSection = -1;
    ShowUnreadable(QString());
    if (date != this->date()) setDate(date);
    ShowDateText();
    // Taken as if typed: the field's frame sees an edit.
    emit lineEdit()->textEdited(lineEdit()->text());
}

void TFormDateEdit::mousePressEvent(QMouseEvent* event) {
    // The keys shown as typed are read first: the click goes to a date or to what is no date.
    if (FShowTyped) TakeTypedText();
    FTyped.clear();
    FLastDigitSection = -1;
    QDateEdit::mousePressEvent(event);
}

QString TFormDateEdit::ReadTypedText() {
    FLastDigitSection = -1;
    const bool shownTyped = FShowTyped;
    FShowTyped = false;
    // A whole date typed is read as typed: the edit may have fitted it to its parts (31.02
    // to 28.02, a year of two digits to a year 27); so are the keys shown as typed.
    QString text = shownTyped ? FTypingPrefix + FTyped : TypedParts(FTyped) == 3 ? FTyped : lineEdit()->text();
    FTyped.clear();
    int pos = 0;
    QString shown = lineEdit()->text();
    const bool whole = shownTyped || (TypedParts(text) == 3 && text != shown);
    if (FUnreadable.isEmpty() && text != specialValueText() &&
        (whole || validate(shown, pos) != QValidator::Acceptable)) {
        const QDate typed = ShortTextToDate(text, FYears);
        if (!typed.isValid() || typed <= minimumDate() || typed > maximumDate()) return text;
        if (typed != date()) setDate(typed);
        if (shownTyped) ShowDateText();
    }
    return QString();
}

void TFormDateEdit::TakeTypedText() {
    if (const QString unreadable = ReadTypedText(); !unreadable.isEmpty()) {
        ShowUnreadable(unreadable);
        emit editingFinished();
        return;
    }
    // The part typed last shows in full, as on leaving ("27" of the year as "2027").
    ShowDateText();
}

void TFormDateEdit::ForgetTyped() {
    FTyped.clear();
    FShowTyped = false;
    FLastDigitSection = -1;
    ShowDateText();
}

void TFormDateEdit::ShowDateText() {
    const QString full = date() == minimumDate() ? specialValueText() : textFromDateTime(dateTime());
    if (FUnreadable.isEmpty() && lineEdit()->text() != full) PutText(full);
}

void TFormDateEdit::focusOutEvent(QFocusEvent* event) {
    if (const QString unreadable = ReadTypedText(); !unreadable.isEmpty()) {
        // A date that cannot be read stays in view as typed, marked; the edit does not put
        // another date in its place.
        {
            // The text edit loses the focus without the date edit reading its text.
            const QSignalBlocker block(lineEdit());
            QCoreApplication::sendEvent(lineEdit(), event);
        }
        ShowUnreadable(unreadable);
        QWidget::focusOutEvent(event);
        emit editingFinished();
        return;
    }
    QDateEdit::focusOutEvent(event);
    if (!FUnreadable.isEmpty()) ShowUnreadable(FUnreadable);
}

void TFormDateEdit::changeEvent(QEvent* event) {
    QDateEdit::changeEvent(event);
    // The edit reads its text when its window goes to the background: not a text that is no
    // date.
    if (event->type() == QEvent::ActivationChange) ShowOwnText();
}

void TFormDateEdit::hideEvent(QHideEvent* event) {
    QDateEdit::hideEvent(event);
    ShowOwnText();
}

void TFormDateEdit::showEvent(QShowEvent* event) {
    // The edit writes its date as it shows (its page in front again after a refusal).
    QDateEdit::showEvent(event);
    ShowOwnText();
}

void TFormDateEdit::ShowOwnText() {
    if (!FUnreadable.isEmpty()) ShowUnreadable(FUnreadable);
    else if (FShowTyped) ShowTypedKeys();
}

QValidator::State TFormDateEdit::validate(QString& input, int& pos) const {
    if (!FUnreadable.isEmpty() && input == FUnreadable) return QValidator::Invalid;
    // The keys shown as typed are read once the typing ends, never fitted to a date before.
    if (FShowTyped && input == FTypingPrefix + FTyped) return QValidator::Intermediate;
    return QDateEdit::validate(input, pos);
}

void TFormDateEdit::fixup(QString& input) const {
    if ((!FUnreadable.isEmpty() && input == FUnreadable) || FShowTyped) return;
    QDateEdit::fixup(input);
}

void TFormDateEdit::focusInEvent(QFocusEvent* event) {
    FTyped.clear();
    FShowTyped = false;
    FLastDigitSection = -1;
    QDateEdit::focusInEvent(event);
    if (!FUnreadable.isEmpty()) ShowUnreadable(FUnreadable);
}

QDateEdit* TFormField_Date::DateEdit() const {
    return qobject_cast<QDateEdit*>(fControlWidget.data());
}

TFormDateEdit* TFormField_Date::FormDateEdit() const {
    return dynamic_cast<TFormDateEdit*>(fControlWidget.data());
}

void TFormField_Date::Instantiate() {
    auto* edit = new TFormDateEdit(OwnerWidget());
    edit->SetTwoDigitYears(TwoDigitYearsOf(fid));
    edit->setDisplayFormat(ShortDateFormat());
    edit->setLocale(ProgramLocale()); // the calendar's month and day names
    edit->setCalendarPopup(true);
    // The minimum stands for "no date" and shows the prompt text.
    edit->setMinimumDate(QDate(1899, 12, 30));
    edit->setSpecialValueText(LocalizeString(QStringLiteral("UI_LABELS"),
                                             QStringLiteral("CHOOSE_DATE"),
                                             QStringLiteral("Choose a date")));
    edit->setDate(edit->minimumDate());
    PlaceControl(edit, 20);
    QObject::connect(edit, &QDateEdit::dateChanged, edit, [this, edit](QDate date) {
        FDTMDateEmpty = date == edit->minimumDate();
        // The parts the edit holds while keys are typed are no date the planner gave (an age
        // made of "3" on the way to "30.02.1980" would be 0): the field takes the date typed
        // once the typing ends.
        if (!edit->Typing()) OwnChange();
    });
    QObject::connect(edit, &QDateEdit::editingFinished, edit, [this] {
        // The date read, or what cannot be read, which leaves the working copy as it was but is
        // still to be mended; a date typed over with itself is no change.
        OwnChange();
        if (!UnreadableInput().isEmpty() && !GetIgnoreModify() && !Id().isEmpty()) FFrame->SetFieldEdited(Id());
        FieldExit();
    });
    // A date being typed is not the edit's date before it is left, but Apply takes it
    // (TakeShownInput): the frame can be applied from the first key.
    QObject::connect(edit->TextEdit(), &QLineEdit::textEdited, edit, [this] {
        if (!GetIgnoreModify() && !Id().isEmpty()) FFrame->SetFieldEdited(Id());
    });
    UpdateControlState();
}

void TFormField_Date::TakeShownInput() {
    TFormDateEdit* edit = FormDateEdit();
    if (!edit) return;
    edit->TakeTypedText();
    // The date typed is the field's now (taken as it was typed, not part by part); a text that is
    // no date leaves the working copy as it was, and the field edited.
    if (UnreadableInput().isEmpty()) OwnChange();
}

void TFormField_Date::OwnChange() {
    FInOwnChange = true;
    FieldChange();
    FInOwnChange = false;
}

void TFormField_Date::SetData(const QString& datval) {
    TFormDateEdit* edit = FormDateEdit();
    // Not the frame giving back the field's own change: the field shows it already.
    if (!edit || FInOwnChange) return;
    FShownData = datval;
    QDate date = QDate::fromString(datval.left(10), Qt::ISODate);
    FDTMDateEmpty = !date.isValid() || date <= edit->minimumDate();
    if (FDTMDateEmpty) date = edit->minimumDate();
    edit->ShowUnreadable(QString());
    if (edit->date() != date) edit->setDate(date);
    // A date half typed goes: the field shows the value it was given.
    edit->ForgetTyped();
    // A stored text that is no date is shown as it is, marked, and kept.
    if (!datval.trimmed().isEmpty() && FDTMDateEmpty) edit->ShowUnreadable(datval);
}

QString TFormField_Date::GetData() const {
    TFormDateEdit* edit = FormDateEdit();
    if (!edit) return QString();
    if (!edit->UnreadableText().isEmpty()) return FShownData;
    if (FDTMDateEmpty) return QString();
    return edit->date().toString(QStringLiteral("yyyy-MM-dd"));
}

QString TFormField_Date::UnreadableInput() const {
    TFormDateEdit* edit = FormDateEdit();
    if (!edit || edit->UnreadableText().isEmpty() || edit->UnreadableText() == FShownData)
        return QString();
    return edit->UnreadableText();
}

void TFormField_Date::ShowUnreadableInput(const QString& text) {
    TFormDateEdit* edit = FormDateEdit();
    if (!edit) return;
    // A text kept from the form in another language may be a date as this one writes dates
    // ("12.03.1980" refused in English is one in German): it is taken as if typed here.
    const QDate date = ShortTextToDate(text.trimmed(), TwoDigitYearsOf(fid));
    if (date.isValid() && date > edit->minimumDate() && date <= edit->maximumDate()) {
        edit->ShowUnreadable(QString());
        FDTMDateEmpty = false;
        if (edit->date() != date) edit->setDate(date);
        else OwnChange();
        edit->ForgetTyped();
        if (!GetIgnoreModify() && !Id().isEmpty()) FFrame->SetFieldEdited(Id());
        return;
    }
    edit->ShowUnreadable(text);
}

void TFormField_Date::UpdateControlState() {
    if (DateEdit()) DateEdit()->setEnabled(EffectivelyEnabled());
}

// --- CHECK --------------------------------------------------------------------------------

QCheckBox* TFormField_Check::CheckBox() const {
    return qobject_cast<QCheckBox*>(fControlWidget.data());
}

void TFormField_Check::Instantiate() {
    QString caption = fdesc;
    caption.replace(QLatin1String("\\n"), QLatin1String("\n"));
    auto* box = new QCheckBox(caption, OwnerWidget());
    box->move(fpos.x() + flwidth, fpos.y());
    box->resize(fwidth > 0 ? fwidth : box->sizeHint().width(), box->sizeHint().height());
    fControlWidget = box;
    PrepareControl(box);
    QObject::connect(box, &QCheckBox::clicked, box, [this] { FieldChange(); });
    UpdateControlState();
}

void TFormField_Check::SetData(const QString& datval) {
    QCheckBox* box = CheckBox();
    if (!box) return;
    box->setChecked(StrToIntZero(datval) != 0);
    FieldChange();
}

QString TFormField_Check::GetData() const {
    return CheckBox() && CheckBox()->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
}

void TFormField_Check::UpdateControlState() {
    if (CheckBox()) CheckBox()->setEnabled(EffectivelyEnabled());
}

// --- RADIO --------------------------------------------------------------------------------

TFormField_Radio::TFormField_Radio(const TFormFieldArgs& a)
    : TFormFieldLabelled(a),
      FSelValue(FormAttribute(a.attribs, QStringLiteral("@value"))) {}

QRadioButton* TFormField_Radio::Button() const {
    return qobject_cast<QRadioButton*>(fControlWidget.data());
}

void TFormField_Radio::Instantiate() {
    auto* button = new QRadioButton(fdesc, OwnerWidget());
    // The group is the field id: the frame's update of that id checks exactly one button.
    button->setAutoExclusive(false);
    button->move(fpos.x() + flwidth, fpos.y());
    button->resize(fwidth > 0 ? fwidth : button->sizeHint().width(), button->sizeHint().height());
    fControlWidget = button;
    PrepareControl(button);
    QObject::connect(button, &QRadioButton::clicked, button, [this, button] {
        button->setChecked(true);
        FieldChange();
    });
    UpdateControlState();
}

void TFormField_Radio::SetData(const QString& datval) {
    if (Button()) Button()->setChecked(datval == FSelValue);
}

QString TFormField_Radio::GetData() const {
    return Button() && Button()->isChecked() ? FSelValue : QString();
}

void TFormField_Radio::UpdateControlState() {
    if (Button()) Button()->setEnabled(EffectivelyEnabled());
}

// --- BUTTON -------------------------------------------------------------------------------

namespace {

// A button the form names its page's default: it is the default button of its dialog whenever its
// page shows, so that Enter presses the button of the page in view (the wizard's Next on its
// first page, Create on the next), never one of a page out of view.
class TPageDefaultButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void showEvent(QShowEvent* event) override {
        QPushButton::showEvent(event);
        setDefault(true);
    }
};

} // namespace

TFormField_Button::TFormField_Button(const TFormFieldArgs& a)
    : TFormFieldLabelled(a),
      fDefault(StrToBoolDefault(FormAttribute(a.attribs, QStringLiteral("@default")), false)) {}

QPushButton* TFormField_Button::Button() const {
    return qobject_cast<QPushButton*>(fControlWidget.data());
}

void TFormField_Button::Instantiate() {
    auto* button = fDefault ? new TPageDefaultButton(fdesc, OwnerWidget()) : new QPushButton(fdesc, OwnerWidget());
    // A cancel button (CANCEL_BUTTON, CLOSE_CANCEL, the frame's CANCELBUTTON) takes nothing
    // typed: a press on it leaves a number field as leaving it does, and goes on.
    if (fid.contains(QLatin1String("CANCEL"), Qt::CaseInsensitive)) button->setProperty(kTakesNoTypedInput, true);
    button->setDefault(fDefault);
    button->setAutoDefault(fDefault);
    button->move(fpos.x() + flwidth, fpos.y());
    button->resize(fwidth, fheight < 25 ? 24 : fheight);
    fControlWidget = button;
    PrepareControl(button);
    if (QAction* action = FFrame->FindFormAction(fid)) {
        if (!fdesc.isEmpty()) action->setText(fdesc);
        button->setText(action->text());
        button->setEnabled(action->isEnabled());
        QObject::connect(action, &QAction::changed, button, [this, action] {
            if (!FEnableConditions && Button()) Button()->setEnabled(action->isEnabled());
        });
    }
    QObject::connect(button, &QPushButton::clicked, button, [this] { ExecuteAction(); });
    UpdateControlState();
}

void TFormField_Button::ExecuteAction() {
    if (QAction* action = FFrame->FindFormAction(fid); action && action->isEnabled())
        action->trigger();
}

bool TFormField_Button::GetControlSize(QSize& cs) const {
    if (!fControlWidget) return false;
    cs = fControlWidget->size();
    return true;
}

void TFormField_Button::UpdateControlState() {
    QPushButton* button = Button();
    if (!button) return;
    QAction* action = FFrame->FindFormAction(fid);
    if (!action || FEnableConditions)
        button->setEnabled(EffectivelyEnabled());
}

// --- LABEL --------------------------------------------------------------------------------

TFormField_Label::TFormField_Label(const TFormFieldArgs& a)
    : TFormFieldLabelled(a) {
    if (FormAttribute(a.attribs, QStringLiteral("@align")).compare(QLatin1String("right"),
                                                                 Qt::CaseInsensitive) == 0)
        FAlignment = Qt::AlignRight;
}

QLabel* TFormField_Label::Label() const {
    return qobject_cast<QLabel*>(fControlWidget.data());
}

void TFormField_Label::Instantiate() {
    auto* label = new QLabel(FText, OwnerWidget());
    label->setAlignment(FAlignment | Qt::AlignVCenter);
    label->move(fpos);
    int height = 20;
    if (FFont) height = FFont->pointSize() + 10;
    label->resize(fwidth, height);
    fControlWidget = label;
    PrepareControl(label);
}

void TFormField_Label::SetData(const QString& datval) {
    FText = datval;
    if (Label()) Label()->setText(datval);
}

QString TFormField_Label::GetData() const {
    return FText;
}

bool TFormField_Label::GetControlSize(QSize& cs) const {
    if (!fControlWidget) return false;
    cs = fControlWidget->size();
    return true;
}

// --- COMBO, EDITCOMBO ---------------------------------------------------------------------

namespace {

// The drop-down list of a COMBO: the Delete key takes the choice back to "not given".
class TChoiceComboBox final : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> FOnDeleteKey;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier && FOnDeleteKey) {
            FOnDeleteKey();
            event->accept();
            return;
        }
        QComboBox::keyPressEvent(event);
    }
};

} // namespace

QComboBox* TFormField_Combo::Combo() const {
    return qobject_cast<QComboBox*>(fControlWidget.data());
}

void TFormField_Combo::FillItems() {
    QComboBox* combo = Combo();
    if (!combo) return;
    const QSignalBlocker block(combo);
    combo->clear();
    for (const QString& option : foptions) combo->addItem(option.mid(option.indexOf(u'|') + 1));
    if (!FUnlistedValue.isEmpty()) {
        combo->addItem(FormatText(LocalizeString(QStringLiteral("UI_LABELS"),
                                                 QStringLiteral("VALUE_NOT_IN_LIST"),
                                                 QStringLiteral("%s (not in the list)")),
                                  {DataValueText(FUnlistedValue)}));
        combo->setItemData(combo->count() - 1, QColor(Qt::darkRed), Qt::ForegroundRole);
    }
}

void TFormField_Combo::ShowUnlisted(const QString& value) {
    if (FUnlistedValue == value) return;
    FUnlistedValue = value;
    FillItems();
}

void TFormField_Combo::Instantiate() {
    auto* combo = new TChoiceComboBox(OwnerWidget());
    combo->FOnDeleteKey = [this, combo] {
        // Nothing chosen is stored as empty; a value not in the list goes with the choice.
        ShowUnlisted(QString());
        {
            const QSignalBlocker block(combo);
            combo->setCurrentIndex(-1);
        }
        FieldChange();
    };
    combo->setMaxVisibleItems(10);
    fControlWidget = combo;
    FillItems();
    combo->setCurrentIndex(-1);
    combo->move(fpos.x() + flwidth, fpos.y() - 1);
    combo->resize(fwidth, std::max(fheight, 22));
    PrepareControl(combo);
    if (!fdesc.isEmpty() && flwidth > 0) fLabel = CreateCaptionLabel();
    QObject::connect(combo, &QComboBox::currentIndexChanged, combo, [this] { FieldChange(); });
    UpdateControlState();
}

void TFormField_Combo::SetData(const QString& datval) {
    QComboBox* combo = Combo();
    if (!combo) return;
    int index = -1;
    for (int i = 0; i < foptions.size(); ++i) {
        const QString& option = foptions.at(i);
        if (option.left(option.indexOf(u'|')).compare(datval, Qt::CaseInsensitive) == 0) {
            index = i;
            break;
        }
    }
    // The value the user just chose, given back by the frame.
    if (index >= 0 && combo->currentIndex() == index) return;
    if (index < 0 && !datval.isEmpty() && datval == FUnlistedValue &&
        combo->currentIndex() == int(foptions.size()))
        return;
    // A value the list does not offer (a layout deleted since, a name from another
    // installation, an imported value) is shown as it is and stays in the data.
    ShowUnlisted(index < 0 ? datval : QString());
    if (index < 0 && !datval.isEmpty()) index = int(foptions.size());
    const QSignalBlocker block(index < 0 || index >= int(foptions.size()) ? combo : nullptr);
    combo->setCurrentIndex(index);
}

QString TFormField_Combo::GetData() const {
    QComboBox* combo = Combo();
    if (!combo || combo->currentIndex() < 0) return QString();
    if (combo->currentIndex() >= foptions.size())
        return combo->currentIndex() == foptions.size() ? FUnlistedValue : QString();
    const QString& option = foptions.at(combo->currentIndex());
    return option.left(option.indexOf(u'|'));
}

void TFormField_Combo::UpdateControlState() {
    if (QComboBox* combo = Combo()) {
        combo->setEnabled(EffectivelyEnabled());
        SetWritableStyle(combo, EffectivelyEnabled());
    }
}

void TFormField_Combo::UpdateOptions() {
    if (FChoiceSet.isEmpty()) return;
    const TGenericDataSet* data = FFrame->LocalFormData();
    const QString value = data && !fid.isEmpty() ? data->GetField(fid) : GetData();
    foptions = foptions.mid(0, FFixedOptions);
    AddOptionSet({QStringLiteral("@choice-set=") + FChoiceSet});
    FillItems();
    // Only the list changed: the value is shown again, not changed.
    const QSignalBlocker block(Combo());
    SetData(value);
}

void TFormField_Combo::RebuildOptions() {
    UpdateOptions();
}

void TFormField_EditCombo::Instantiate() {
    auto* combo = new QComboBox(OwnerWidget());
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setMaxVisibleItems(20);
    fControlWidget = combo;
    FillItems();
    combo->setCurrentIndex(-1);
    LimitTypedLength(combo->lineEdit(), fmaxlength);
    combo->move(fpos.x() + flwidth, fpos.y());
    combo->resize(fwidth, 22);
    PrepareControl(combo);
    if (!fdesc.isEmpty() && flwidth > 0) fLabel = CreateCaptionLabel();
    QObject::connect(combo, &QComboBox::currentTextChanged, combo, [this] { FieldChange(); });
    UpdateControlState();
}

void TFormField_EditCombo::SetData(const QString& datval) {
    if (QComboBox* combo = Combo(); combo && combo->currentText() != datval) {
        AllowWholeText(combo->lineEdit(), datval);
        combo->setEditText(datval);
    }
}

QString TFormField_EditCombo::GetData() const {
    return Combo() ? Combo()->currentText() : QString();
}

// --- free label ---------------------------------------------------------------------------

TFormLabel::TFormLabel(TdynamicFrame* frame, TFormPage* page, QPoint pos, const QString& text,
                       const QFont& font)
    : TFormField({frame, page, QString(), fftLabel, pos, 0, 0, text, {}}), FLabelFont(font) {}

TFormLabel::~TFormLabel() {
    delete fControl.data();
}

int TFormLabel::TextWidth() const {
    return QFontMetrics(FLabelFont).horizontalAdvance(fdesc);
}

void TFormLabel::Instantiate() {
    fControl = new QLabel(fdesc, OwnerWidget());
    fControl->setFont(FLabelFont);
    fControl->move(fpos);
    fControl->resize(fControl->sizeHint());
    fControl->show();
}

bool TFormLabel::GetControlSize(QSize& cs) const {
    cs = fControl ? fControl->size() : QSize(TextWidth(), QFontMetrics(FLabelFont).height());
    return true;
}

} // namespace qv
