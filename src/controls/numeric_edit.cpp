#include "controls/numeric_edit.h"
#include "foundation/localization.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QStyle>
#include <QToolButton>
#include <QDoubleSpinBox>
#include <QPointer>
#include <QTimer>
#include <QToolTip>
#include <QValidator>

#include <algorithm>
#include <memory>
#include <cmath>

namespace qv {

// The message beside a number field that says why a key was refused: a tip window of the
// field's own, named "NumberHint", with the system beep. It stays a few seconds while the
// planner types on, and goes with the field's focus.
class TNumberHint : public QObject {
public:
    explicit TNumberHint(QWidget* field) : QObject(field), FField(field) {
        FTimer.setSingleShot(true);
        QObject::connect(&FTimer, &QTimer::timeout, this, [this] { Hide(); });
        field->installEventFilter(this);
    }
    void Show(const QString& message) {
        QApplication::beep();
        if (!FLabel) {
            FLabel = new QLabel(FField, Qt::ToolTip | Qt::BypassGraphicsProxyWidget);
            FLabel->setObjectName(QStringLiteral("NumberHint"));
            FLabel->setPalette(QToolTip::palette());
            FLabel->setAutoFillBackground(true);
            FLabel->setFrameShape(QFrame::Box);
            FLabel->setMargin(4);
            FLabel->setWordWrap(true);
            FLabel->setTextFormat(Qt::PlainText);
        }
        FLabel->setText(message);
        const int width = std::min(FLabel->fontMetrics().horizontalAdvance(message) + 2 * FLabel->margin() + 4, 340);
        FLabel->setFixedSize(width, FLabel->heightForWidth(width));
        FLabel->move(FField->mapToGlobal(QPoint(0, FField->height() + 2)));
        FLabel->show();
        FTimer.start(6000);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == FField && (event->type() == QEvent::FocusOut || event->type() == QEvent::Hide)) Hide();
        return false;
    }

private:
    void Hide() {
        if (FLabel) FLabel->hide();
    }

    QWidget* FField;
    QPointer<QLabel> FLabel;
    QTimer FTimer;
};

namespace {

// Refused input: the system beep.
void NumRefuse() {
    QApplication::beep();
}

QString NumDecimalSeparator() {
    return ProgramLocale().decimalPoint();
}

// The locale's number format without thousands separators.
QLocale NumUngroupedLocale() {
    QLocale locale = ProgramLocale();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

// Reads a number typed in the user's format; thousands separators are ignored.
bool NumReadUserNumber(QString text, double& value) {
    text = text.trimmed();
    const QString group = ProgramLocale().groupSeparator();
    if (!group.isEmpty()) text.remove(group);
    bool ok = false;
    value = ProgramLocale().toDouble(text, &ok);
    return ok;
}

// Whether the whole part of a number is grouped as the program writes it: after a first group
// of one to three digits, groups of three. The group being typed (no decimal separator yet)
// may still be short. A number without thousands separators is always grouped right.
bool NumWellGrouped(QString text, const QString& decimal, const QString& group) {
    if (group.isEmpty()) return true;
    if (text.startsWith(u'+') || text.startsWith(u'-')) text.remove(0, 1);
    const qsizetype point = text.indexOf(decimal);
    const bool closed = point >= 0;
    if (closed) text.truncate(point);
    if (!text.contains(group)) return true;
    const QStringList groups = text.split(group);
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const qsizetype digits = groups.at(i).size();
        if (i == 0) {
            if (digits < 1 || digits > 3) return false;
        } else if (i + 1 < groups.size() || closed) {
            if (digits != 3) return false;
        } else if (digits > 3) {
            return false;
        }
    }
    return true;
}

QString NumWholeOnlyText() {
    return LocalizeString(QStringLiteral("UI_HINTS"), QStringLiteral("NUMBER_WHOLE_ONLY"),
                          QStringLiteral("Only whole numbers can be typed here."));
}

// How numbers are written, with an example in the program's format.
QString NumWrittenAsText() {
    return LocalizeString(QStringLiteral("UI_HINTS"), QStringLiteral("NUMBER_WRITTEN_AS"),
                          QStringLiteral("A number is written as \"%s\": one decimal point, and commas only "
                                         "between groups of three digits."))
        .replace(QLatin1String("%s"), ProgramLocale().toString(1234567.89, 'f', 2));
}

// The separator keys of a spin box (see WatchNumberKeys).
class TSpinNumberKeys : public QObject {
public:
    explicit TSpinNumberKeys(QAbstractSpinBox* spin) : QObject(spin), FSpin(spin) { spin->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != FSpin || event->type() != QEvent::KeyPress) return false;
        const QString typed = static_cast<QKeyEvent*>(event)->text();
        if (typed != QLatin1String(",") && typed != QLatin1String(".")) return false;
        auto* decimals = qobject_cast<QDoubleSpinBox*>(FSpin);
        auto* edit = FSpin->findChild<QLineEdit*>();
        if (decimals && decimals->decimals() > 0 && edit && !FSpin->isReadOnly()) {
            const QString separator = FSpin->locale().decimalPoint();
            QString rest = edit->text();
            if (edit->hasSelectedText()) rest.remove(edit->selectionStart(), edit->selectedText().size());
            if (!rest.contains(separator)) {
                edit->insert(separator);
                return true;
            }
        }
        if (!FHint) FHint = new TNumberHint(FSpin);
        FHint->Show(decimals && decimals->decimals() > 0 ? NumWrittenAsText() : NumWholeOnlyText());
        return true;
    }

private:
    QAbstractSpinBox* FSpin;
    TNumberHint* FHint = nullptr;
};

// Keeps text that is no number out of the edit whatever way it comes in (drops, the context
// menu); typed keys and pasted text are checked, with a beep, before they get here.
class TNumericTextValidator : public QValidator {
public:
    explicit TNumericTextValidator(TNumericEdit* edit) : QValidator(edit), FEdit(edit) {}
    State validate(QString& input, int&) const override {
        if (FEdit->AcceptsText(input)) return Acceptable;
        if (FEdit->InContextMenu()) NumRefuse();
        return Invalid;
    }

private:
    TNumericEdit* FEdit;
};

} // namespace

// --- TUpDown32 ------------------------------------------------------------------------------

TUpDown32::TUpDown32(QWidget* parent) : QWidget(parent) {
    FUp = new QToolButton(this);
    FDown = new QToolButton(this);
    FUp->setArrowType(Qt::UpArrow);
    FDown->setArrowType(Qt::DownArrow);
    for (QToolButton* button : {FUp, FDown}) {
        button->setAutoRepeat(true);
        button->setAutoRepeatDelay(400);
        button->setAutoRepeatInterval(80);
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRaise(false);
        connect(button, &QToolButton::pressed, this,
                [this] { FHeldSince = QDateTime::currentMSecsSinceEpoch(); });
        connect(button, &QToolButton::released, this, [this] { FHeldSince = -1; });
    }
    connect(FUp, &QToolButton::clicked, this, [this] { ButtonStep(btNext); });
    connect(FDown, &QToolButton::clicked, this, [this] { ButtonStep(btPrev); });
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

QSize TUpDown32::sizeHint() const {
    const int w = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    return QSize(w, w * 3 / 2);
}

void TUpDown32::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int half = height() / 2;
    FUp->setGeometry(0, 0, width(), half);
    FDown->setGeometry(0, half, width(), height() - half);
}

void TUpDown32::SetMin(int value) {
    FMin = value;
    if (FPosition < FMin) FPosition = FMin;
}

void TUpDown32::SetMax(int value) {
    FMax = value;
    if (FPosition > FMax) FPosition = std::max(FMin, FMax);
}

bool TUpDown32::CanChange(int newValue, int delta) {
    bool allow = true;
    TUpDownDirection direction = delta < 0 ? updDown : updUp;
    if ((newValue < FMin && delta < 0) || (newValue > FMax && delta > 0)) direction = updNone;
    if (OnChanging) OnChanging(this, allow);
    if (allow && OnChangingEx) OnChangingEx(this, allow, newValue, direction);
    return allow;
}

void TUpDown32::SetPosition(int value) {
    if (value == FPosition) return;
    if (!CanChange(value, int(qint64(value) - FPosition))) return;
    // The control keeps its position within the range.
    FPosition = std::clamp(value, FMin, std::max(FMin, FMax));
}

QString TUpDown32::PositionText() const {
    if (FDecScale <= 0) return QString::number(FPosition);
    const int decimals = std::clamp(int(std::lround(std::log10(double(FDecScale)))), 0, 8);
    return NumUngroupedLocale().toString(double(FPosition) / double(FDecScale), 'f', decimals);
}

int TUpDown32::StepAfter(qint64 heldMs) const {
    return heldMs >= 4000 ? 10 * FIncrement : FIncrement;
}

void TUpDown32::ButtonStep(TUDBtnType button) {
    const qint64 held = FHeldSince < 0 ? 0 : QDateTime::currentMSecsSinceEpoch() - FHeldSince;
    Step(button, StepAfter(held));
}

void TUpDown32::Step(TUDBtnType button, int step) {
    const int delta = button == btNext ? step : -step;
    qint64 target = qint64(FPosition) + delta;
    const int top = std::max(FMin, FMax);
    if (FWrap) {
        if (target > top) target = FMin;
        if (target < FMin) target = top;
    }
    if (!CanChange(int(std::clamp<qint64>(target, INT_MIN, INT_MAX)), delta)) return;
    const int newPosition = int(std::clamp<qint64>(target, FMin, top));
    if (newPosition == FPosition) return;
    FPosition = newPosition;
    emit Clicked(button);
}

// --- TNumericEdit ---------------------------------------------------------------------------

TNumericEdit::TNumericEdit(QWidget* parent) : QLineEdit(parent) {
    setValidator(new TNumericTextValidator(this));
}

bool TNumericEdit::AcceptsText(const QString& text) const {
    qsizetype i = 0;
    if (!text.isEmpty() && (text.at(0) == u'+' || text.at(0) == u'-')) {
        if (text.at(0) == u'-' && !AllowsNegative()) return false;
        i = 1;
    }
    const QString separator = NumDecimalSeparator();
    const QString group = AllowsGroupSeparator() ? ProgramLocale().groupSeparator() : QString();
    bool hasSeparator = false;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c >= u'0' && c <= u'9') {
            ++i;
            continue;
        }
        if (FTypeValue == teNumber && !hasSeparator && text.mid(i, separator.size()) == separator) {
            hasSeparator = true;
            i += separator.size();
            continue;
        }
        if (!group.isEmpty() && !hasSeparator && text.mid(i, group.size()) == group) {
            i += group.size();
            continue;
        }
        return false;
    }
    return true;
}

void TNumericEdit::keyPressEvent(QKeyEvent* event) {
    // Pasted text goes in only when the whole result is a number.
    if (event->matches(QKeySequence::Paste)) {
        PasteChecked();
        return;
    }
    // The edit shortcuts keep their meaning whatever text the platform gives them (Ctrl+A
    // comes as "a" on some).
    if (event->matches(QKeySequence::SelectAll) || event->matches(QKeySequence::Copy) || event->matches(QKeySequence::Cut) ||
        event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const QString typed = event->text();
    if (typed.isEmpty()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    QChar c = typed.at(0);
    if (c.unicode() < 32 || c.unicode() == 127) {
        // Backspace, Enter and Escape keep their meaning, and so do the other edit shortcuts;
        // any other control character is refused.
        const bool editKey = c == u'\b' || c == u'\r' || c == u'\n' || c.unicode() == 27 ||
                             c.unicode() == 127 || event->matches(QKeySequence::Copy) ||
                             event->matches(QKeySequence::Cut) ||
                             event->matches(QKeySequence::SelectAll) ||
                             event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo);
        if (editKey) {
            QLineEdit::keyPressEvent(event);
            return;
        }
        NumRefuse();
        return;
    }
    if (c == u',' || c == u'.') {
        if (FTypeValue == teNumber) {
            TypeSeparator(c);
        } else {
            // A whole number: the key may have been meant as a decimal separator, which would
            // change the number if it were dropped unseen ("2.5" is no 25).
            Refuse(NumWholeOnlyText());
        }
        return;
    }
    const QString insertText(c);
    const QString rest = hasSelectedText() ? QString(text()).remove(selectionStart(), selectedText().size())
                                           : text();
    const int at = hasSelectedText() ? selectionStart() : cursorPosition();
    bool accept = false;
    if (c == u'+' || c == u'-') {
        // A sign only at the start, and only one.
        accept = at == 0 && !rest.startsWith(u'+') && !rest.startsWith(u'-') &&
                 (c == u'+' || AllowsNegative());
    } else if (c >= u'0' && c <= u'9') {
        // Nothing goes in front of a sign.
        accept = !(at == 0 && (rest.startsWith(u'+') || rest.startsWith(u'-')));
    }
    if (!accept) {
        NumRefuse();
        return;
    }
    insert(insertText);
}

// The separator keys of a decimal number. Either key types the decimal separator while the
// number has none, as the keypad's key does whatever the language ("4.5" typed in German is
// 4,5). Once the number has one, a separator key tells that the number is being written with
// thousands, as the edit shows it without focus: "1.200,00" typed in German, "1,200.00" in
// English. The separator typed before was then meant as a thousands separator and becomes
// one; the key types what it stands for in the program's language: the decimal separator, or
// another thousands separator ("1.200.000,00"). The thousands key also goes in as itself while
// the number is being written grouped, or in front of the decimal separator ("1200,00" with the
// key after the "1"). Whatever comes out must read as the program writes numbers, in groups of
// three; else the key is refused with a message saying how numbers are written, never dropped
// with a beep only. A text in that form reads as the number it shows (paste reads the same).
bool TNumericEdit::TypeSeparator(QChar key) {
    const QString decimal = NumDecimalSeparator();
    const QString group = AllowsGroupSeparator() ? ProgramLocale().groupSeparator() : QString();
    // Only a thousands separator that has a key of its own can be typed ("." in German, ","
    // in English).
    const bool groupKey = group.size() == 1 && group.at(0) == key;
    const bool decimalKey = decimal.size() == 1 && decimal.at(0) == key;
    const bool typable = group == QLatin1String(",") || group == QLatin1String(".");
    QString rest = text();
    int at = cursorPosition();
    if (hasSelectedText()) {
        at = selectionStart();
        rest.remove(at, selectedText().size());
    }
    const qsizetype point = rest.indexOf(decimal);
    const bool grouped = !group.isEmpty() && rest.contains(group);
    // The candidates in their order: the first that gives a number written right is taken.
    struct TResult {
        QString Text;
        int Cursor;
    };
    QList<TResult> candidates;
    const auto inserted = [&rest, at](const QString& piece) {
        return TResult{QString(rest).insert(at, piece), at + int(piece.size())};
    };
    if (point < 0) {
        // No decimal separator yet: the key types it, unless it is the thousands key of a number
        // being written grouped.
        candidates.append(inserted(groupKey && grouped ? group : decimal));
    } else if (typable && (groupKey || decimalKey)) {
        if (point < at) {
            // The separator typed before meant thousands.
            QString regrouped = QString(rest).replace(point, decimal.size(), group);
            const int cursor = at - int(decimal.size()) + int(group.size());
            const QString piece = groupKey ? group : decimal;
            candidates.append({regrouped.insert(cursor, piece), cursor + int(piece.size())});
        } else if (groupKey) {
            candidates.append(inserted(group));
        }
    }
    for (const TResult& result : std::as_const(candidates)) {
        if (!AcceptsText(result.Text) || !NumWellGrouped(result.Text, decimal, group)) continue;
        // One edit, as typing is: it can be undone, and it counts as the user's.
        selectAll();
        insert(result.Text);
        setCursorPosition(result.Cursor);
        return true;
    }
    Refuse(NumWrittenAsText());
    return false;
}

void TNumericEdit::Refuse(const QString& message) {
    if (!FHint) FHint = new TNumberHint(this);
    FHint->Show(message);
}

void WatchNumberKeys(QAbstractSpinBox* spin) {
    if (spin) new TSpinNumberKeys(spin);
}

void TNumericEdit::PasteChecked() {
    if (isReadOnly()) return;
    const QString pasted = QApplication::clipboard()->text().trimmed();
    QString result = text();
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    result.replace(start, hasSelectedText() ? selectedText().size() : 0, pasted);
    if (pasted.isEmpty() || !AcceptsText(result)) {
        NumRefuse();
        return;
    }
    insert(pasted);
}

void TNumericEdit::contextMenuEvent(QContextMenuEvent* event) {
    // While the menu runs, text its Paste would bring in and the validator refuses beeps, as it
    // does with Ctrl+V.
    std::unique_ptr<QMenu> menu(createStandardContextMenu());
    FInContextMenu = true;
    menu->exec(event->globalPos());
    FInContextMenu = false;
}

void TNumericEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // Select everything on entry, also when entered by a click.
    QMetaObject::invokeMethod(this, [this] { if (hasFocus()) selectAll(); }, Qt::QueuedConnection);
}

// --- TNumericStaticEdit ---------------------------------------------------------------------

TNumericStaticEdit::TNumericStaticEdit(QWidget* parent) : TNumericEdit(parent) {
    connect(this, &QLineEdit::textChanged, this, [this] { TextChanged(); });
}

void TNumericStaticEdit::SetStaticText(const QString& text) {
    FStaticText = text;
    if (FLabel) {
        FLabel->setText(text);
        AdjustEditRect();
    }
}

void TNumericStaticEdit::SetStaticTextWidth(int value) {
    FStaticTextWidth = value;
    FRightMargin = std::max(value, 0);
    if (FSpin) FRightMargin += FSpin->width();
    if (value <= 0) {
        delete FLabel.data();
    } else if (!FLabel) {
        FLabel = new QLabel(FStaticText, this);
        FLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
        FLabel->setAutoFillBackground(false);
        FLabel->show();
    }
    AdjustEditRect();
}

void TNumericStaticEdit::SetShowSpinEdit(bool value) {
    if (!value || FSpin) return;
    FSpin = new TUpDown32(this);
    FSpin->resize(FSpin->sizeHint().width(), height());
    FSpin->show();
    FRightMargin = std::max(FStaticTextWidth, 0) + FSpin->width();
    connect(FSpin, &TUpDown32::Clicked, this, [this] {
        ShowSpinPosition();
        emit SpinChanged();
    });
    AdjustEditRect();
}

void TNumericStaticEdit::AdjustEditRect() {
    const QRect client = rect();
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    setTextMargins(0, 0, FRightMargin > 0 ? FRightMargin + 2 : 0, 0);
    if (FSpin) FSpin->setGeometry(client.right() - frame - FSpin->width() + 1, frame,
                                  FSpin->width(), client.height() - 2 * frame);
    if (FLabel) {
        const int right = client.right() - frame - FRightMargin;
        FLabel->setGeometry(right + 2, client.top() + 1, FStaticTextWidth, client.height() - 1);
    }
}

void TNumericStaticEdit::resizeEvent(QResizeEvent* event) {
    TNumericEdit::resizeEvent(event);
    AdjustEditRect();
}

void TNumericStaticEdit::showEvent(QShowEvent* event) {
    TNumericEdit::showEvent(event);
    AdjustEditRect();
}

bool TNumericStaticEdit::AllowsNegative() const {
    return !FSpin || FSpin->Min() < 0;
}

void TNumericStaticEdit::ShowSpinPosition() {
    if (FSpin) setText(FSpin->PositionText());
}

void TNumericStaticEdit::TakeTextIntoSpin() {
    if (!FSpin) return;
    double value = 0;
    if (!NumReadUserNumber(text(), value)) return;
    const double scaled = std::nearbyint(value * double(std::max(FSpin->DecScale(), 1)));
    FSpin->SetPosition(int(std::clamp(scaled, double(INT_MIN), double(INT_MAX))));
}

void TNumericStaticEdit::keyPressEvent(QKeyEvent* event) {
    if (FSpin && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
        TakeTextIntoSpin();
        int step = event->modifiers() & Qt::ShiftModifier ? 10 : 1;
        if (event->key() == Qt::Key_Down) step = -step;
        FSpin->SetPosition(int(std::clamp<qint64>(qint64(FSpin->Position()) + step, INT_MIN, INT_MAX)));
        ShowSpinPosition();
        selectAll();
        emit SpinChanged();
        return;
    }
    if (FSpin && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        TakeTextIntoSpin();
        FireChange();
    }
    TNumericEdit::keyPressEvent(event);
}

void TNumericStaticEdit::focusOutEvent(QFocusEvent* event) {
    if (FSpin) {
        TakeTextIntoSpin();
        FireChange();
        ShowSpinPosition();
    }
    TNumericEdit::focusOutEvent(event);
}

void TNumericStaticEdit::FireChange() {
    emit Change();
}

void TNumericStaticEdit::TextChanged() {
    if (FSpin) return;
    FInChange = true;
    emit Change();
    FInChange = false;
}

// --- TAmountStaticEdit ----------------------------------------------------------------------

TAmountStaticEdit::TAmountStaticEdit(QWidget* parent) : TNumericStaticEdit(parent) {}

void TAmountStaticEdit::SetAmount(double value) {
    FAmount = std::llround(value * 10000.0);
    const double amount = double(FAmount) / 10000.0;
    setText(hasFocus() ? NumUngroupedLocale().toString(amount, 'f', 2)
                       : ProgramLocale().toString(amount, 'f', 2));
}

void TAmountStaticEdit::focusInEvent(QFocusEvent* event) {
    TNumericStaticEdit::focusInEvent(event);
    setText(NumUngroupedLocale().toString(Amount(), 'f', 2));
}

void TAmountStaticEdit::TextChanged() {
    const QString shown = text().trimmed();
    if (shown.isEmpty()) {
        FAmount = 0;
    } else {
        double value = 0;
        // Text that is no number keeps the last amount.
        if (NumReadUserNumber(shown, value)) FAmount = std::llround(value * 10000.0);
    }
    TNumericStaticEdit::TextChanged();
}

} // namespace qv
