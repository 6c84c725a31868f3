#include "controls/numeric_edit.h"
#include "controls/held_typing.h"
#include "foundation/localization.h"
#include "foundation/logger.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QClipboard>
#include <QDateTime>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QPointer>
#include <QTimer>
#include <QToolTip>
#include <QValidator>

#include <algorithm>
#include <memory>
#include <cmath>

namespace qv {

// The message beside a field that says why what was typed was not taken, with the system beep:
// a label named "NumberHint" inside the field's window, never a window of its own, so that on
// every window system a press on it reaches what lies under it (it takes no mouse input and no
// focus) and it never lies over another program's windows. It goes at any press of the mouse,
// when its window is no longer the active one, after a few seconds, and with the field it speaks
// of when it was said while the planner typed there (the field loses the focus, is closed or
// hidden); said once the field was left, it stays for the planner to read, and what is said as
// the window goes behind another waits for the window to come back. It is placed beside the
// field where it covers no field the planner types into next nor what the press that left the
// field went to: above it, or below it where that is taken or there is no room.
class TNumberHint : public QObject {
public:
    // The hint kept by host: a field, or the widget whose fields come and go (a grid's cells).
    explicit TNumberHint(QWidget* host) : QObject(host), FHost(host) {
        FTimer.setSingleShot(true);
        QObject::connect(&FTimer, &QTimer::timeout, this, [this] { Hide(); });
    }
    ~TNumberHint() override {
        // Nothing is watched while the label goes.
        if (FWatching) qApp->removeEventFilter(this);
        if (FWindow) FWindow->removeEventFilter(this);
        delete FLabel.data();
    }
    QLabel* Label() const { return static_cast<QLabel*>(FLabel.data()); }
    TNumberHint(const TNumberHint&) = delete;
    TNumberHint& operator=(const TNumberHint&) = delete;

    // Says message beside field, at area (a rectangle of the host; the whole host when empty).
    void Show(QWidget* field, const QString& message, const QRect& area) {
        QWidget* window = FHost->window();
        Watch(window);
        // Said as the window went behind another (the field was left by it): the planner works
        // elsewhere now; the message waits for her return to the window.
        FPendingMessage.clear();
        if (FInactive) {
            FPendingMessage = message;
            FPendingArea = area;
            return;
        }
        QApplication::beep();
        if (!FLabel || FLabel->parentWidget() != window) {
            delete FLabel.data();
            auto* label = new QLabel(window);
            label->setObjectName(QStringLiteral("NumberHint"));
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            label->setFocusPolicy(Qt::NoFocus);
            label->setPalette(QToolTip::palette());
            label->setFont(QToolTip::font());
            label->setAutoFillBackground(true);
            label->setFrameShape(QFrame::Box);
            label->setMargin(4);
            label->setWordWrap(true);
            label->setTextFormat(Qt::PlainText);
            FLabel = label;
        }
        QLabel* label = Label();
        label->setText(message);
        const int room = std::max(window->width() - 8, 80);
        const int width = std::min({label->fontMetrics().horizontalAdvance(message) + 2 * label->margin() + 4, 340, room});
        label->setFixedSize(width, label->heightForWidth(width));
        const QRect shown = area.isEmpty() ? FHost->rect() : area;
        FBeside = QRect(FHost->mapTo(window, shown.topLeft()), shown.size());
        label->move(Place(window, FBeside, label->size()));
        label->raise();
        label->show();
        // Said while the planner types there: it goes with the field.
        FField = field && field->hasFocus() ? field : nullptr;
        FGone = field && !field->isVisible();
        FFocusAtShow = QApplication::focusWidget();
        // A press that left the field says it before the press itself is handed on: that press
        // leaves the message; the next one takes it away.
        FPressPending = true;
        QMetaObject::invokeMethod(this, [this] { FPressPending = false; }, Qt::QueuedConnection);
        if (!FWatching) {
            qApp->installEventFilter(this);
            FWatching = true;
        }
        FTimer.start(6000);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == FWindow && (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate)) {
            FInactive = event->type() == QEvent::WindowDeactivate;
            if (!FInactive && !FPendingMessage.isEmpty()) Show(nullptr, QString(FPendingMessage), QRect(FPendingArea));
        }
        if (!FLabel || !FLabel->isVisible()) return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::NonClientAreaMouseButtonPress:
            // The press itself goes on to what lies under the mouse. A press that left the field
            // and made the message said does not cover what it went to.
            if (watched->isWidgetType() && !FPressPending) {
                Hide();
            } else if (auto* w = qobject_cast<QWidget*>(watched);
                       FPressPending && w && w->window() == FLabel->window() && event->type() != QEvent::NonClientAreaMouseButtonPress) {
                QWidget* window = FLabel->window();
                const QPoint at = window->mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
                if (FLabel->geometry().contains(at)) FLabel->move(Place(window, FBeside, FLabel->size(), PlaceAt(window, at)));
            }
            break;
        case QEvent::FocusOut:
            // A popup (a menu, the field's context menu) leaves the focus with the field.
            if (watched == FField && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) Hide();
            break;
        case QEvent::FocusIn:
            // The field the planner types into next is never covered (where the window leaves a
            // choice, the place was chosen beside the one the focus went to as it was said).
            if (auto* w = qobject_cast<QWidget*>(watched); w && w != FFocusAtShow && w->window() == FLabel->window() &&
                                                           FLabel->geometry().intersects(TypingPlace(w))) {
                // Said as the field went with its page (another page chosen): the focus goes on
                // to what shows now, and the message moves aside instead of going unread.
                if (FGone && FPressPending)
                    FLabel->move(Place(FLabel->window(), FBeside, FLabel->size(), TypingPlace(w)));
                else
                    Hide();
            }
            break;
        case QEvent::Hide:
            if (watched == FField || watched == FHost || watched == FLabel->window()) Hide();
            break;
        case QEvent::WindowDeactivate:
            if (watched == FLabel->window()) Hide();
            break;
        default:
            break;
        }
        return false;
    }

private:
    // Follows whether the window the hint shows in is the active one.
    void Watch(QWidget* window) {
        if (FWindow == window) return;
        if (FWindow) FWindow->removeEventFilter(this);
        FWindow = window;
        FInactive = false;
        window->installEventFilter(this);
    }
    void Hide() {
        FTimer.stop();
        FField = nullptr;
        if (FWatching) {
            qApp->removeEventFilter(this);
            FWatching = false;
        }
        if (FLabel) FLabel->hide();
    }
    // Where w takes what is typed, in its window's co-ordinates: a view's current cell, else w.
    static QRect TypingPlace(const QWidget* w) {
        QRect place = w->rect();
        if (const auto* view = qobject_cast<const QAbstractItemView*>(w); view && view->currentIndex().isValid()) {
            place = view->visualRect(view->currentIndex());
            return QRect(view->viewport()->mapTo(w->window(), place.topLeft()), place.size());
        }
        return QRect(w->mapTo(w->window(), QPoint(0, 0)), place.size());
    }
    // What lies at a point of the window: a view's cell, else the widget there; empty for none.
    static QRect PlaceAt(const QWidget* window, const QPoint& at) {
        const QWidget* under = window->childAt(at);
        if (!under) return QRect();
        if (const auto* view = qobject_cast<const QAbstractItemView*>(under->parentWidget()); view && view->viewport() == under) {
            const QRect cell = view->visualRect(view->indexAt(under->mapFrom(window, at)));
            if (cell.isValid()) return QRect(under->mapTo(window, cell.topLeft()), cell.size());
        }
        return QRect(under->mapTo(window, QPoint(0, 0)), under->size());
    }
    // Above the field, or below it: where the hint fits in the window and covers not the place
    // the focus is in (the field itself, or the one the planner went on to) nor the one given
    // (where a press of the mouse that left the field went).
    static QPoint Place(const QWidget* window, const QRect& field, const QSize& size, const QRect& pressed = QRect()) {
        const int x = std::clamp(field.left(), 2, std::max(2, window->width() - size.width() - 2));
        const QPoint above(x, field.top() - 3 - size.height());
        const QPoint below(x, field.bottom() + 4);
        const QWidget* focus = QApplication::focusWidget();
        const QRect typing = focus && focus->window() == window ? TypingPlace(focus) : QRect();
        const auto fits = [&](const QPoint& at) { return at.y() >= 0 && at.y() + size.height() <= window->height(); };
        const auto free = [&](const QPoint& at) {
            const QRect r(at, size);
            const auto other = [&field, &r](const QRect& place) {
                return place.isValid() && !place.intersects(field) && r.intersects(place);
            };
            return !r.intersects(field) && !other(typing) && !other(pressed);
        };
        for (const QPoint& at : {above, below})
            if (fits(at) && free(at)) return at;
        return fits(above) ? above : below;
    }

    QWidget* FHost;
    QPointer<QWidget> FField;
    // The label; held as a widget, since a window that goes takes it along while it is watched.
    QPointer<QWidget> FLabel;
    QPointer<QWidget> FWindow;
    QPointer<QWidget> FFocusAtShow;
    // The field's place in the window, which the message is said beside.
    QRect FBeside;
    // What was said while the window was not the active one, and where (in the host).
    QString FPendingMessage;
    QRect FPendingArea;
    QTimer FTimer;
    bool FWatching = false;
    bool FInactive = false;
    bool FPressPending = false;
    // The field was said as it went out of view.
    bool FGone = false;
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

// Whether the whole part of a number is grouped as the program writes it: after a first group
// of one to three digits that starts with no 0, groups of three. While the number is being typed
// (complete false) the last group, with no decimal separator after it, may still be short. A
// number without thousands separators is always grouped right.
bool NumWellGrouped(QString text, const QString& decimal, const QString& group, bool complete = false) {
    if (group.isEmpty()) return true;
    if (text.startsWith(u'+') || text.startsWith(u'-')) text.remove(0, 1);
    const qsizetype point = text.indexOf(decimal);
    const bool closed = complete || point >= 0;
    if (point >= 0) text.truncate(point);
    if (!text.contains(group)) return true;
    const QStringList groups = text.split(group);
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const qsizetype digits = groups.at(i).size();
        if (i == 0) {
            if (digits < 1 || digits > 3 || groups.at(i).startsWith(u'0')) return false;
        } else if (i + 1 < groups.size() || closed) {
            if (digits != 3) return false;
        } else if (digits > 3) {
            return false;
        }
    }
    return true;
}

// The number of digits after the decimal separator (0 without one).
qsizetype NumDecimalDigits(const QString& text, const QString& decimal) {
    const qsizetype point = text.indexOf(decimal);
    return point < 0 ? 0 : text.size() - point - decimal.size();
}

QString NumNotNegativeText() {
    return LocalizeString(QStringLiteral("UI_HINTS"), QStringLiteral("NUMBER_NOT_NEGATIVE"),
                          QStringLiteral("Only numbers of 0 or more can be typed here."));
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

// A field that keeps fewer decimals than were typed, and how numbers are written.
QString NumDecimalsText(int decimals) {
    const QString most =
        decimals == 1 ? LocalizeString(QStringLiteral("UI_HINTS"), QStringLiteral("NUMBER_ONE_DECIMAL"),
                                       QStringLiteral("Only one decimal place can be typed here."))
                      : LocalizeString(QStringLiteral("UI_HINTS"), QStringLiteral("NUMBER_DECIMALS"),
                                       QStringLiteral("Only %d decimal places can be typed here."))
                            .replace(QLatin1String("%d"), QString::number(decimals));
    return most + u' ' + NumWrittenAsText();
}

// Keys of a number in the other language's writing: "1.200,00" typed in English.
QString NumOtherWritingText() {
    return LocalizeString(QStringLiteral("UI_HINTS"), QStringLiteral("NUMBER_OTHER_WRITING"),
                          QStringLiteral("The point and the comma were typed the other way round.")) +
           u' ' + NumWrittenAsText();
}

// Text left in a field that is no number as the program writes it: it was not taken.
QString NumNotTakenText(const QString& typed, const QString& why) {
    return LocalizeString(QStringLiteral("UI_HINTS"), QStringLiteral("NUMBER_NOT_TAKEN"),
                          QStringLiteral("\"%s\" was not taken."))
               .replace(QLatin1String("%s"), typed) +
           u' ' + why;
}

// The press of the mouse that took the focus from a field to a push button while the field's
// typing was refused: it comes to the button right after the focus, and is spent there (the
// button never goes down, so its release clicks nothing); atPress then gives the field the focus
// back. A press that went elsewhere (the focus came with another) calls noPress instead.
class TPressRefusal : public QObject {
public:
    TPressRefusal(QObject* owner, QWidget* button, std::function<void()> atPress, std::function<void()> noPress = {})
        : QObject(owner), FButton(button), FAtPress(std::move(atPress)), FNoPress(std::move(noPress)) {
        button->installEventFilter(this);
        QMetaObject::invokeMethod(this, [this] { End(false); }, Qt::QueuedConnection);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != FButton || (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick))
            return false;
        End(true);
        return true;
    }

private:
    void End(bool pressed) {
        if (FEnded) return;
        FEnded = true;
        if (FButton) FButton->removeEventFilter(this);
        if (pressed && FAtPress) FAtPress();
        if (!pressed && FNoPress) FNoPress();
        deleteLater();
    }

    QPointer<QWidget> FButton;
    std::function<void()> FAtPress;
    std::function<void()> FNoPress;
    bool FEnded = false;
};

// The push button the focus went to by a press of the mouse, in the dialog of field, when it
// takes what is typed; null otherwise. (A dialog goes with its button; the main window and its
// forms stay, and show what leaving the field said.)
QWidget* PressedCommandButton(const QWidget* field, const QFocusEvent* event) {
    QWidget* to = QApplication::focusWidget();
    if (event->reason() != Qt::MouseFocusReason || !to || to->window() != field->window() ||
        !qobject_cast<const QDialog*>(field->window()) || !TakesTypedInput(to))
        return nullptr;
    return to;
}

// The separator keys of a spin box (see WatchNumberKeys), and the number typed: a separator
// refused at the end of a number being typed is remembered with the keys that follow it, and
// once the typing ends (Enter, leaving the box, a press on a command button of its window) a
// number that lost it is not the number typed ("2.5" is no 25): the box shows its number from
// before the typing again and says what was not taken. The keys read as the number shown
// ("1,200" in a whole number in English) are taken.
class TSpinNumberKeys : public QObject {
public:
    explicit TSpinNumberKeys(QAbstractSpinBox* spin) : QObject(spin), FSpin(spin) {
        spin->installEventFilter(this);
        FBefore = Value();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != FSpin) return false;
        switch (event->type()) {
        case QEvent::FocusIn:
            if (const bool held = ReleaseHeldTyping(FSpin);
                static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason && !FResuming && !held) {
                FBefore = Value();
                FTypedAs.clear();
            }
            FResuming = false;
            return false;
        case QEvent::FocusOut: {
            auto* out = static_cast<QFocusEvent*>(event);
            if (out->reason() == Qt::PopupFocusReason) return false;
            // Its page goes out of view: the typing is held, nothing taken, until the window's
            // input is taken (the box's own leaving, which would take it, does not run).
            QPointer<QAbstractSpinBox> spin = FSpin;
            const QString shown = Edit() ? Edit()->text() : QString();
            const auto held = [this, shown] { return Edit() && Edit()->text() == shown; };
            const auto refuse = [this, spin] {
                if (!spin) return;
                FResuming = true;
                spin->setFocus(Qt::OtherFocusReason);
                FResuming = false;
                RefuseLostKeys();
            };
            if (KeysLost() && LeavesWithItsPage(FSpin, out, held, refuse)) return true;
            if (!RefuseLostKeys()) return false;
            // A press on a command of the window is spent on the refusal, as Enter is.
            if (QWidget* button = PressedCommandButton(FSpin, out)) {
                QPointer<QAbstractSpinBox> spin = FSpin;
                new TPressRefusal(this, button, [this, spin] {
                    if (!spin) return;
                    FResuming = true;
                    spin->setFocus(Qt::MouseFocusReason);
                    FResuming = false;
                });
            }
            return false;
        }
        case QEvent::KeyPress:
            return Key(static_cast<QKeyEvent*>(event));
        default:
            return false;
        }
    }

private:
    QLineEdit* Edit() const { return FSpin->findChild<QLineEdit*>(); }
    double Value() const {
        if (auto* whole = qobject_cast<QSpinBox*>(FSpin)) return whole->value();
        if (auto* decimals = qobject_cast<QDoubleSpinBox*>(FSpin)) return decimals->value();
        return 0;
    }
    void SetValue(double value) {
        if (auto* whole = qobject_cast<QSpinBox*>(FSpin)) whole->setValue(int(value));
        if (auto* decimals = qobject_cast<QDoubleSpinBox*>(FSpin)) decimals->setValue(value);
    }
    bool Decimals() const {
        auto* decimals = qobject_cast<QDoubleSpinBox*>(FSpin);
        return decimals && decimals->decimals() > 0;
    }
    // The text of the box as the planner types it, the selection taken out; where the key goes.
    QString Rest(int& at) const {
        QLineEdit* edit = Edit();
        if (!edit) return QString();
        QString rest = edit->text();
        at = edit->cursorPosition();
        if (edit->hasSelectedText()) {
            at = edit->selectionStart();
            rest.remove(at, edit->selectedText().size());
        }
        return rest;
    }
    bool Key(QKeyEvent* event) {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return RefuseLostKeys();
        const QString typed = event->text();
        if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete || event->matches(QKeySequence::Cut) ||
            event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Undo)) {
            // The planner edits the text she sees: it is hers from then on.
            FTypedAs.clear();
            return false;
        }
        if (typed.isEmpty() || !typed.at(0).isPrint()) return false;
        int at = 0;
        const QString rest = Rest(at);
        const bool atEnd = at == rest.size();
        if (typed != QLatin1String(",") && typed != QLatin1String(".")) {
            // A key after a refused one goes on as typed; one anywhere else is the planner's
            // editing of what she sees.
            if (!FTypedAs.isEmpty()) {
                if (atEnd) FTypedAs += typed;
                else FTypedAs.clear();
            }
            return false;
        }
        auto* decimals = qobject_cast<QDoubleSpinBox*>(FSpin);
        QLineEdit* edit = Edit();
        if (Decimals() && edit && !FSpin->isReadOnly()) {
            const QString separator = FSpin->locale().decimalPoint();
            if (!rest.contains(separator)) {
                edit->insert(separator);
                if (!FTypedAs.isEmpty()) FTypedAs += typed;
                return true;
            }
        }
        if (atEnd) FTypedAs = (FTypedAs.isEmpty() ? rest : FTypedAs) + typed;
        ShowInputHint(FSpin, decimals && decimals->decimals() > 0 ? NumWrittenAsText() : NumWholeOnlyText());
        return true;
    }
    // Whether the number shown lost a refused key of the number typed.
    bool KeysLost() const {
        if (FTypedAs.isEmpty()) return false;
        QString number = FTypedAs.trimmed();
        while (number.endsWith(u',') || number.endsWith(u'.')) number.chop(1);
        bool ok = false;
        const double typed = ProgramLocale().toDouble(number, &ok);
        QLineEdit* edit = Edit();
        const double shown = edit ? FSpin->locale().toDouble(edit->text().trimmed(), &ok) : 0;
        return !ok || typed != shown;
    }
    // A number that lost a refused key goes back to the number from before the typing, said;
    // false when there is none such.
    bool RefuseLostKeys() {
        const bool lost = KeysLost();
        const QString keys = FTypedAs.trimmed();
        FTypedAs.clear();
        if (!lost) return false;
        QLineEdit* edit = Edit();
        SetValue(FBefore);
        if (edit) edit->setText(FSpin->text());
        ShowInputHint(FSpin, NumNotTakenText(keys, Decimals() ? NumWrittenAsText() : NumWholeOnlyText()));
        return true;
    }

    QAbstractSpinBox* FSpin;
    // The keys of the number as typed since a separator was refused at its end.
    QString FTypedAs;
    // The number before the typing.
    double FBefore = 0;
    bool FResuming = false;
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

bool TakesTypedInput(const QWidget* button) {
    const auto* push = qobject_cast<const QPushButton*>(button);
    if (!push || push->property(kTakesNoTypedInput).toBool()) return false;
    const auto* box = qobject_cast<const QDialogButtonBox*>(push->parentWidget());
    return !box || box->buttonRole(const_cast<QPushButton*>(push)) != QDialogButtonBox::RejectRole;
}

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
    // The text the program writes is the one a refused text goes back to (typing marks the
    // text modified; the program's setText clears the mark).
    connect(this, &QLineEdit::textChanged, this, [this] {
        FEdited = isModified();
        if (FEdited) return;
        FShownText = text();
        FTypedAs.clear();
    });
}

void TNumericEdit::SetDecimals(int value) {
    FDecimals = value < 0 ? -1 : value;
}

bool TNumericEdit::AcceptsTextWith(const QString& text, const QString& group) const {
    qsizetype i = 0;
    if (!text.isEmpty() && (text.at(0) == u'+' || text.at(0) == u'-')) {
        if (text.at(0) == u'-' && !AllowsNegative()) return false;
        i = 1;
    }
    const QString separator = NumDecimalSeparator();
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

bool TNumericEdit::FitsWhileTyping(const QString& text) const {
    const QString decimal = NumDecimalSeparator();
    return AcceptsText(text) && NumWellGrouped(text, decimal, GroupSeparator()) &&
           (FDecimals < 0 || FTypeValue != teNumber || NumDecimalDigits(text, decimal) <= FDecimals);
}

bool TNumericEdit::WrittenValue(const QString& text, const QString& group, double* value) const {
    QString shown = text.trimmed();
    const QString decimal = NumDecimalSeparator();
    bool digit = false;
    for (const QChar c : shown) digit = digit || (c >= u'0' && c <= u'9');
    if (!digit || !AcceptsTextWith(shown, group) || !NumWellGrouped(shown, decimal, group, true) ||
        (FDecimals >= 0 && FTypeValue == teNumber && NumDecimalDigits(shown, decimal) > FDecimals))
        return false;
    if (!value) return true;
    if (!group.isEmpty()) shown.remove(group);
    bool ok = false;
    *value = ProgramLocale().toDouble(shown, &ok);
    return ok;
}

bool TNumericEdit::IsWrittenNumber(const QString& text) const {
    return text.trimmed().isEmpty() || WrittenValue(text, GroupSeparator(), nullptr);
}

bool TNumericEdit::ReadNumber(const QString& text, double& value) const {
    return WrittenValue(text, GroupSeparator(), &value);
}

// A whole number drops the thousands separator typed into it: "1,200" typed in English is the
// 1200 it shows; a separator typed last, with no digit after it, changes no number ("3.5.").
// Any other key lost changes the number ("2.5" is no 25, "1.200,00" in English no 1.20).
bool TNumericEdit::TypedAsShown() const {
    QString keys = FTypedAs.trimmed();
    while (keys.endsWith(u',') || keys.endsWith(u'.')) keys.chop(1);
    double typed = 0, shown = 0;
    return WrittenValue(keys, ProgramLocale().groupSeparator(), &typed) && ReadNumber(text(), shown) && typed == shown;
}

QString TNumericEdit::GroupSeparator() const {
    return AllowsGroupSeparator() ? ProgramLocale().groupSeparator() : QString();
}

QString TNumericEdit::RefusalMessage(const QString& result) const {
    if (result.trimmed().startsWith(u'-') && !AllowsNegative()) return NumNotNegativeText();
    if (FTypeValue == teInteger) return NumWholeOnlyText();
    if (FDecimals >= 0 && NumDecimalDigits(result, NumDecimalSeparator()) > FDecimals) return NumDecimalsText(FDecimals);
    return NumWrittenAsText();
}

// Keys that hold both a point and a comma, and with the two exchanged make a number written as
// here, are the other language's writing: "1.200,00" in English, "1,200.00" in German.
QString TNumericEdit::KeyRefusalMessage(const QString& message) const {
    if (FTypedAs.contains(u'.') && FTypedAs.contains(u',')) {
        QString exchanged = FTypedAs;
        for (QChar& c : exchanged) c = c == u'.' ? u',' : c == u',' ? u'.' : c;
        if (FitsWhileTyping(exchanged)) return NumOtherWritingText();
    }
    return message;
}

void TNumericEdit::keyPressEvent(QKeyEvent* event) {
    // Pasted text goes in only when the whole result is a number.
    if (event->matches(QKeySequence::Paste)) {
        PasteChecked();
        return;
    }
    // Deleting, cutting and undoing edit the text the planner sees: it is hers from then on.
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete || event->matches(QKeySequence::Cut) ||
        event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo))
        FTypedAs.clear();
    // The edit shortcuts keep their meaning whatever text the platform gives them (Ctrl+A
    // comes as "a" on some).
    if (event->matches(QKeySequence::SelectAll) || event->matches(QKeySequence::Copy) || event->matches(QKeySequence::Cut) ||
        event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // Enter takes only a number: other text stays, for the planner to mend, with the message.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && RefuseUnwrittenText(false)) return;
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
    const bool separator = c == u',' || c == u'.';
    const bool digit = c >= u'0' && c <= u'9';
    const bool sign = c == u'+' || c == u'-';
    if (!separator && !digit && !sign) {
        NumRefuse();
        return;
    }
    const QString rest = hasSelectedText() ? QString(text()).remove(selectionStart(), selectedText().size())
                                           : text();
    const int at = hasSelectedText() ? selectionStart() : cursorPosition();
    // The keys of a number being written go in at its end; there they go on after a key that
    // was refused. A key refused anywhere else leaves the text the planner sees as it was.
    const bool atEnd = at == rest.size();
    const bool goesOn = atEnd && !FTypedAs.isEmpty();
    FTypedAs = goesOn ? FTypedAs + c : atEnd ? rest + c : QString();
    bool taken = false;
    if (separator && FTypeValue == teNumber) {
        taken = TypeSeparator(c, event->modifiers().testFlag(Qt::KeypadModifier));
    } else if (separator) {
        // A whole number: the key may have been meant as a decimal separator, which would
        // change the number if it were dropped unseen ("2.5" is no 25).
        Refuse(KeyRefusalMessage(NumWholeOnlyText()));
    } else if (digit) {
        taken = TypeDigit(c);
    } else if (at == 0 && !rest.startsWith(u'+') && !rest.startsWith(u'-') && (c == u'+' || AllowsNegative())) {
        // A sign only at the start, and only one.
        insert(QString(c));
        taken = true;
    } else if (c == u'-' && !AllowsNegative()) {
        // Said, as "-5" would otherwise pass for the 5 that is left.
        Refuse(NumNotNegativeText());
    } else {
        NumRefuse();
    }
    if (taken && !goesOn) FTypedAs.clear();
}

// The text as one edit, as typing is: it can be undone, and it counts as the user's.
void TNumericEdit::PutTyped(const QString& result, int cursor) {
    selectAll();
    insert(result);
    setCursorPosition(cursor);
}

// A digit. Nothing goes in front of a sign; the number stays grouped as the program writes it,
// and a field that keeps few decimals takes no more. A separator typed with the thousands key
// ("1.2" in German) reads as the decimal separator until three digits follow it: the planner
// then wrote thousands ("1.200" in German, "1,200" in English, the way a round price is
// written), and the separator becomes the thousands separator, in a field of fewer than three
// decimals. The decimal key followed by a third decimal ("1,205" in German in a price) is
// refused with the message, never rounded away unseen.
bool TNumericEdit::TypeDigit(QChar digit) {
    const QString decimal = NumDecimalSeparator();
    QString rest = text();
    int at = cursorPosition();
    if (hasSelectedText()) {
        at = selectionStart();
        rest.remove(at, selectedText().size());
    }
    if (at == 0 && (rest.startsWith(u'+') || rest.startsWith(u'-'))) {
        NumRefuse();
        return false;
    }
    QString result = QString(rest).insert(at, digit);
    const qsizetype point = rest.indexOf(decimal);
    const bool afterPoint = point >= 0 && at > point;
    if (afterPoint && FDecimals >= 0 && FDecimals < 3 && point == FGroupKeyPoint && AllowsGroupSeparator()) {
        const qsizetype digits = NumDecimalDigits(result, decimal);
        if (digits == 3) {
            const QString group = ProgramLocale().groupSeparator();
            QString grouped = QString(result).replace(point, decimal.size(), group);
            if (FitsWhileTyping(grouped)) {
                FGroupKeyPoint = -1;
                PutTyped(grouped, at + 1 - int(decimal.size()) + int(group.size()));
                return true;
            }
        } else if (digits < 3 && AcceptsText(result) && NumWellGrouped(result, decimal, GroupSeparator())) {
            // Perhaps thousands still: the decimals are counted when the number is finished.
            insert(QString(digit));
            return true;
        }
    }
    if (!FitsWhileTyping(result)) {
        Refuse(KeyRefusalMessage(RefusalMessage(result)));
        return false;
    }
    if (FGroupKeyPoint >= 0 && at <= FGroupKeyPoint) ++FGroupKeyPoint;
    insert(QString(digit));
    return true;
}

// The separator keys of a decimal number. Either key types the decimal separator while the
// number has none, as the keypad's key does whatever the language ("4.5" typed in German is
// 4,5); a thousands key that did so is remembered, since three digits after it mean thousands
// (see TypeDigit). Once the number has a decimal separator, a separator key tells that the
// number is being written with thousands, as the edit shows it without focus: "1.200,00" typed
// in German, "1,200.00" in English. The separator typed before was then meant as a thousands
// separator and becomes one; the key types what it stands for in the program's language: the
// decimal separator, or another thousands separator ("1.200.000,00"). The thousands key also
// goes in as itself while the number is being written grouped, or in front of the decimal
// separator ("1200,00" with the key after the "1"). Whatever comes out must read as the program
// writes numbers, in groups of three; else the key is refused with a message saying how numbers
// are written, never dropped with a beep only. A text in that form reads as the number it shows
// (paste reads the same).
bool TNumericEdit::TypeSeparator(QChar key, bool keypad) {
    const QString decimal = NumDecimalSeparator();
    const QString group = GroupSeparator();
    // Only a thousands separator that has a key of its own can be typed ("." in German, ","
    // in English); the keypad's key stands for the decimal separator.
    const bool groupKey = !keypad && group.size() == 1 && group.at(0) == key;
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
        bool ByGroupKey; // the decimal separator typed with the thousands key
    };
    QList<TResult> candidates;
    const auto inserted = [&rest, at](const QString& piece, bool byGroupKey) {
        return TResult{QString(rest).insert(at, piece), at + int(piece.size()), byGroupKey};
    };
    if (point < 0) {
        // No decimal separator yet: the key types it, unless it is the thousands key of a number
        // being written grouped.
        if (groupKey && grouped) candidates.append(inserted(group, false));
        else candidates.append(inserted(decimal, groupKey));
    } else if (typable && (groupKey || decimalKey)) {
        if (point < at) {
            // The separator typed before meant thousands.
            QString regrouped = QString(rest).replace(point, decimal.size(), group);
            const int cursor = at - int(decimal.size()) + int(group.size());
            const QString piece = groupKey ? group : decimal;
            candidates.append({regrouped.insert(cursor, piece), cursor + int(piece.size()), false});
        } else if (groupKey) {
            candidates.append(inserted(group, false));
        }
    }
    for (const TResult& result : std::as_const(candidates)) {
        if (!FitsWhileTyping(result.Text)) continue;
        FGroupKeyPoint = result.ByGroupKey ? at : -1;
        PutTyped(result.Text, result.Cursor);
        return true;
    }
    Refuse(KeyRefusalMessage(NumWrittenAsText()));
    return false;
}

void TNumericEdit::Refuse(const QString& message) {
    ShowInputHint(this, message);
}

bool TNumericEdit::RefuseUnwrittenText(bool leaving) {
    // Only what the planner typed: the program's own text is what it is. (The program writing
    // back the very text typed, as a form does when a menu takes the focus, changes nothing.)
    const QString typed = text().trimmed();
    if (!isModified() && !FEdited) return false;
    const bool lost = !FTypedAs.isEmpty() && !TypedAsShown();
    if (!lost && IsWrittenNumber(typed)) return false;
    if (!leaving && !lost) {
        Refuse(RefusalMessage(typed));
        return true;
    }
    // Left, or a number that lost keys: the field goes back to the number it showed, and says
    // what was not taken and why.
    const QString notTaken =
        lost ? NumNotTakenText(FTypedAs.trimmed(), KeyRefusalMessage(RefusalMessage(FTypedAs)))
             : NumNotTakenText(typed, RefusalMessage(typed));
    FGroupKeyPoint = -1;
    FTypedAs.clear();
    PutTyped(FShownText, int(FShownText.size()));
    Refuse(notTaken);
    return true;
}

void TNumericEdit::MarkTaken() {
    DropTyping();
    FShownText = text();
}

void TNumericEdit::DropTyping() {
    setModified(false);
    FEdited = false;
    FTypedAs.clear();
    FGroupKeyPoint = -1;
}

bool TNumericEdit::TypedTextTaken() const {
    if (!isModified() && !FEdited) return true;
    return (FTypedAs.isEmpty() || TypedAsShown()) && IsWrittenNumber(text().trimmed());
}

TSizeEdit::TSizeEdit(QWidget* parent, int low) : TNumericEdit(parent), FLow(low) {
    SetTypeValue(teInteger);
}

bool TSizeEdit::TakeSize(int& size) {
    if (!TypedTextTaken()) return false;
    bool ok = false;
    const QString typed = text().trimmed();
    const int value = typed.toInt(&ok);
    if (!ok) return false;
    size = std::max(value, FLow);
    if (value < FLow) {
        const QString taken = QString::number(FLow);
        setText(taken);
        ShowInputHint(this, NumberCutText(typed, taken, false));
    }
    MarkTaken();
    return true;
}

bool TSizeEdit::TypedSize(int& size) const {
    bool ok = false;
    const int value = text().trimmed().toInt(&ok);
    if (!ok || value < FLow || !TypedTextTaken()) return false;
    size = value;
    return true;
}

void TSizeEdit::focusOutEvent(QFocusEvent* event) {
    TNumericEdit::focusOutEvent(event);
    if (event->reason() == Qt::PopupFocusReason || KeepsTyping()) return;
    int size = 0;
    if (isModified()) TakeSize(size);
}

void WatchNumberKeys(QAbstractSpinBox* spin) {
    if (spin) new TSpinNumberKeys(spin);
}

QString NumberCutText(const QString& typed, const QString& taken, bool above) {
    return FormatText(above ? LocalizeString(QStringLiteral("UI_HINTS"), QStringLiteral("NUMBER_ABOVE_MAX"),
                                             QStringLiteral("\"%s\" is more than the largest number here: %s was taken."))
                            : LocalizeString(QStringLiteral("UI_HINTS"), QStringLiteral("NUMBER_BELOW_MIN"),
                                             QStringLiteral("\"%s\" is less than the smallest number here: %s was taken.")),
                      {typed, taken});
}

namespace {
// A field that lives only while it is edited (a grid's cell editor) has its hints kept by the
// widget named as their host, beside the field's place in it: they outlive the field, which
// goes with the focus whose loss they may explain.
QWidget* InputHintHost(const QWidget* field) {
    QWidget* host = field->property(kInputHintHost).value<QWidget*>();
    return host && host->isAncestorOf(field) ? host : const_cast<QWidget*>(field);
}

TNumberHint* InputHintKept(const QWidget* host) {
    return static_cast<TNumberHint*>(host->findChild<QObject*>(QStringLiteral("InputHint"), Qt::FindDirectChildrenOnly));
}
} // namespace

namespace {
quint64 gInputHintsSaid = 0;
} // namespace

quint64 InputHintsSaid() {
    return gInputHintsSaid;
}

void ShowInputHint(QWidget* field, const QString& message) {
    ++gInputHintsSaid;
    QWidget* host = InputHintHost(field);
    const QRect area(field->mapTo(host, QPoint(0, 0)), field->size());
    TNumberHint* hint = InputHintKept(host);
    if (!hint) {
        hint = new TNumberHint(host);
        hint->setObjectName(QStringLiteral("InputHint"));
    }
    hint->Show(field, NamedWhenHeld(field, message), area);
}

QLabel* InputHintOf(const QWidget* field) {
    const TNumberHint* hint = field ? InputHintKept(InputHintHost(field)) : nullptr;
    return hint ? hint->Label() : nullptr;
}

void TNumericEdit::PasteChecked() {
    if (isReadOnly()) return;
    const QString pasted = QApplication::clipboard()->text().trimmed();
    QString result = text();
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    result.replace(start, hasSelectedText() ? selectedText().size() : 0, pasted);
    // What is pasted is a whole number as the program writes it, or it is refused and said.
    if (pasted.isEmpty() || !IsWrittenNumber(result)) {
        Refuse(RefusalMessage(result));
        return;
    }
    FGroupKeyPoint = -1;
    FTypedAs.clear();
    insert(pasted);
}

void TNumericEdit::contextMenuEvent(QContextMenuEvent* event) {
    // The menu's Paste pastes as Ctrl+V does; text that other entries would bring in and the
    // validator refuses beeps.
    std::unique_ptr<QMenu> menu(createStandardContextMenu());
    // The entry is named in newer Qt versions; older ones show its shortcut beside it.
    const QString pasteKeys = u'\t' + QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
    for (QAction* action : menu->actions())
        if (action->objectName() == QLatin1String("edit-paste") || action->text().endsWith(pasteKeys)) {
            disconnect(action, &QAction::triggered, nullptr, nullptr);
            connect(action, &QAction::triggered, this, &TNumericEdit::PasteChecked);
        }
    FInContextMenu = true;
    menu->exec(event->globalPos());
    FInContextMenu = false;
}

void TNumericEdit::focusInEvent(QFocusEvent* event) {
    // Back from a popup (a menu, the context menu) the typing goes on: the window system may
    // give the window back with another reason than the popup's.
    FResumed = ReleaseHeldTyping(this) || FPopupOut || event->reason() == Qt::PopupFocusReason;
    FPopupOut = false;
    QLineEdit::focusInEvent(event);
    if (FResumed) return;
    FGroupKeyPoint = -1;
    FShownText = text();
    FTypedAs.clear();
    FEdited = false;
    // Everything is selected on entry, so that the first key typed replaces it: at once, as a
    // key may come with the focus (a grid hands its cell editor the key that opened it), and
    // after a click that gave the focus once the click has placed the caret.
    selectAll();
    if (event->reason() == Qt::MouseFocusReason)
        QMetaObject::invokeMethod(this, [this] { if (hasFocus()) selectAll(); }, Qt::QueuedConnection);
}

bool TNumericEdit::event(QEvent* event) {
    if (event->type() != QEvent::FocusOut) return QLineEdit::event(event);
    // Decided once as the focus goes, for every handler of the leaving (a combo box hands its
    // edit the event of its own focus). A cell editor ends with its grid's rules instead.
    FKeepsTyping = false;
    bool cell = false;
    for (const QWidget* w = parentWidget(); w && !cell; w = w->parentWidget()) cell = qobject_cast<const QAbstractItemView*>(w);
    if (!cell && !TypedTextTaken()) {
        if (QWidget* button = PressedCommandButton(this, static_cast<QFocusEvent*>(event))) {
            FKeepsTyping = true;
            new TPressRefusal(this, button, [this] { RefuseAtPress(); }, [this] {
                if (hasFocus()) return;
                QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
                QCoreApplication::sendEvent(this, &out);
            });
        } else {
            // Its page goes out of view: the typing is held until the window's input is taken.
            FKeepsTyping = LeavesWithItsPage(
                this, static_cast<QFocusEvent*>(event), [this] { return !TypedTextTaken(); },
                [this] { RefuseAtPress(); });
        }
    }
    const bool handled = QLineEdit::event(event);
    FKeepsTyping = false;
    return handled;
}

void TNumericEdit::RefuseAtPress() {
    // The typing goes on where it was, as after a popup.
    if (!hasFocus()) {
        FPopupOut = true;
        setFocus(Qt::MouseFocusReason);
        FPopupOut = false;
    }
    RefuseUnwrittenText(false);
}

void TNumericEdit::focusOutEvent(QFocusEvent* event) {
    // A popup (a menu, the context menu) leaves the typing unfinished, and so does a press that
    // the refusal of the typing takes (see event()): the focus comes back.
    if (event->reason() == Qt::PopupFocusReason) {
        FPopupOut = true;
    } else if (FKeepsTyping) {
        QWidget::focusOutEvent(event);
        return;
    } else {
        RefuseUnwrittenText(true);
    }
    QLineEdit::focusOutEvent(event);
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

bool TNumericStaticEdit::CutToRange(int low, int high) {
    double value = 0;
    if (high < low || !ReadNumber(text(), value) || (value >= low && value <= high)) return false;
    const QString typed = text().trimmed();
    const QString taken = QString::number(value > high ? high : low);
    setText(taken);
    ShowInputHint(this, NumberCutText(typed, taken, value > high));
    return true;
}

void TNumericStaticEdit::TakeTextIntoSpin() {
    if (!FSpin) return;
    // The spin button keeps its position within its range: a number beyond it is cut, and said.
    if (FSpin->DecScale() <= 0) CutToRange(FSpin->Min(), FSpin->Max());
    double value = 0;
    if (!ReadNumber(text(), value)) return;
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
        if (RefuseUnwrittenText(false)) return;
        TakeTextIntoSpin();
        FireChange();
    }
    TNumericEdit::keyPressEvent(event);
}

void TNumericStaticEdit::focusOutEvent(QFocusEvent* event) {
    // A popup (a menu, the context menu) leaves the typing as it is: nothing is taken, refused or
    // written then; the command the menu runs takes the text as every command does.
    if (event->reason() != Qt::PopupFocusReason && !KeepsTyping()) {
        RefuseUnwrittenText(true);
        if (FSpin) {
            TakeTextIntoSpin();
            FireChange();
            // Only a number is written again from the spin button: an empty field stays empty,
            // never the spin's 0.
            double value = 0;
            if (ReadNumber(text(), value)) ShowSpinPosition();
        }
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

TAmountStaticEdit::TAmountStaticEdit(QWidget* parent) : TNumericStaticEdit(parent) {
    // An amount is shown with two decimals.
    SetDecimals(2);
}

void TAmountStaticEdit::SetAmount(double value) {
    FAmount = std::llround(value * 10000.0);
    const double amount = double(FAmount) / 10000.0;
    setText(hasFocus() ? NumUngroupedLocale().toString(amount, 'f', 2)
                       : ProgramLocale().toString(amount, 'f', 2));
}

void TAmountStaticEdit::focusInEvent(QFocusEvent* event) {
    TNumericStaticEdit::focusInEvent(event);
    if (FocusResumed()) return;
    setText(NumUngroupedLocale().toString(Amount(), 'f', 2));
    // The amount as it is typed, selected as on entry.
    selectAll();
}

void TAmountStaticEdit::TextChanged() {
    const QString shown = text().trimmed();
    if (shown.isEmpty()) {
        FAmount = 0;
    } else {
        double value = 0;
        // Text that is no number as the program writes it keeps the last amount.
        if (ReadNumber(shown, value)) FAmount = std::llround(value * 10000.0);
    }
    TNumericStaticEdit::TextChanged();
}

} // namespace qv
