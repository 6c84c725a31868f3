#include "controls/typed_input.h"

#include "controls/held_typing.h"
#include "controls/numeric_edit.h"
#include "controls/string_grid.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QTextEdit>

#include <vector>

namespace qv {

namespace {

// The grids of the program's windows.
QList<TQVStringGrid*> ProgramGrids() {
    QList<TQVStringGrid*> grids;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* grid = qobject_cast<TQVStringGrid*>(top)) grids.append(grid);
        grids.append(top->findChildren<TQVStringGrid*>());
    }
    return grids;
}

// The view whose open cell editor holds the focus, and that editor; null when the focus is in
// none.
QAbstractItemView* FocusedCellEditor(QWidget*& editor) {
    QWidget* focus = QApplication::focusWidget();
    for (QWidget* w = focus; w; w = w->parentWidget()) {
        auto* view = qobject_cast<QAbstractItemView*>(w);
        if (!view) continue;
        QWidget* open = view->indexWidget(view->currentIndex());
        if (open && (open == focus || open->isAncestorOf(focus))) {
            editor = open;
            return view;
        }
        return nullptr;
    }
    return nullptr;
}

constexpr char kTypedFieldKind[] = "qvTypedFieldKind";
constexpr char kTakeWatched[] = "qvTypedTakeWatched";
// A field's text before the first key typed into it since its window was shown.
constexpr char kTextBeforeTyping[] = "qvTextBeforeTyping";

// The field a planner types into, for a widget the focus or a key went to: the widget, or the
// spin box or combo box whose line it is, or the field of many lines whose view port it is.
// Null for a widget that takes no text, a field that is read only, and the cell editor of a
// view (its view ends it).
QWidget* TypeableField(QObject* object) {
    auto* w = qobject_cast<QWidget*>(object);
    if (!w) return nullptr;
    if (qobject_cast<QLineEdit*>(w) && w->parentWidget()) {
        QWidget* parent = w->parentWidget();
        if (qobject_cast<QAbstractSpinBox*>(parent) || qobject_cast<QComboBox*>(parent)) w = parent;
    }
    if (QWidget* parent = w->parentWidget(); qobject_cast<QPlainTextEdit*>(parent) || qobject_cast<QTextEdit*>(parent)) w = parent;
    bool editable = false;
    if (auto* line = qobject_cast<QLineEdit*>(w)) editable = !line->isReadOnly();
    else if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) editable = !spin->isReadOnly();
    else if (auto* combo = qobject_cast<QComboBox*>(w)) editable = combo->isEditable() && combo->lineEdit() && !combo->lineEdit()->isReadOnly();
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) editable = !plain->isReadOnly();
    else if (auto* rich = qobject_cast<QTextEdit*>(w)) editable = !rich->isReadOnly();
    if (!editable) return nullptr;
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<QAbstractItemView*>(p)) return nullptr;
    return w;
}

QString FieldText(const QWidget* field) {
    if (auto* line = qobject_cast<const QLineEdit*>(field)) return line->text();
    if (auto* spin = qobject_cast<const QAbstractSpinBox*>(field)) return spin->text();
    if (auto* combo = qobject_cast<const QComboBox*>(field)) return combo->currentText();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(field)) return plain->toPlainText();
    if (auto* rich = qobject_cast<const QTextEdit*>(field)) return rich->toHtml();
    return {};
}

// The field that has the focus, followed by the program's watch: the text it held before the
// first key typed since the focus came or its owner last took the text.
struct TFollowedField {
    QPointer<QWidget> Field;
    bool Typed = false;
    QString Before;
};

TFollowedField& Followed() {
    static TFollowedField followed;
    return followed;
}

// Its owner took the field's text (Enter, a choice from its list, leaving it).
void FieldTaken(const QWidget* field) {
    TFollowedField& f = Followed();
    if (f.Field == field) f.Typed = false;
}

// Follows the signals by which the owners of a field take its text, once for each field.
void WatchTakes(QWidget* field) {
    if (field->property(kTakeWatched).toBool()) return;
    field->setProperty(kTakeWatched, true);
    const auto taken = [field] { FieldTaken(field); };
    QLineEdit* line = qobject_cast<QLineEdit*>(field);
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(field)) {
        QObject::connect(spin, &QAbstractSpinBox::editingFinished, field, taken);
    } else if (auto* combo = qobject_cast<QComboBox*>(field)) {
        QObject::connect(combo, &QComboBox::activated, field, taken);
        line = combo->lineEdit();
    }
    if (line) {
        QObject::connect(line, &QLineEdit::editingFinished, field, taken);
        QObject::connect(line, &QLineEdit::returnPressed, field, taken);
    }
}

} // namespace

void SetTypedFieldKind(QWidget* widget, TTypedFieldKind kind) {
    if (widget) widget->setProperty(kTypedFieldKind, int(kind));
}

TTypedFieldKind TypedFieldKind(const QWidget* field) {
    for (const QWidget* w = field; w; w = w->parentWidget()) {
        const QVariant kind = w->property(kTypedFieldKind);
        if (kind.isValid()) return TTypedFieldKind(kind.toInt());
        if (w->isWindow()) return w->isModal() ? TTypedFieldKind::Form : TTypedFieldKind::Event;
    }
    return TTypedFieldKind::Event;
}

QWidget* PendingTypedField(TTypedFieldKind kind, const QWidget* within) {
    const TFollowedField& f = Followed();
    QWidget* field = f.Field;
    if (!field || !f.Typed || !field->hasFocus() || FieldText(field) == f.Before) return nullptr;
    if (within && field != within && !within->isAncestorOf(field)) return nullptr;
    return TypedFieldKind(field) == kind ? field : nullptr;
}

bool FinishTypedField(TTypedFieldKind kind, const QWidget* within) {
    if (!PendingTypedField(kind, within)) return true;
    // The focus leaves the field and comes back: the field's own handlers and its owner's end the
    // typing as they end it when the planner leaves it, refusals and their messages included.
    QPointer<QWidget> focus = QApplication::focusWidget();
    const quint64 said = InputHintsSaid();
    focus->clearFocus();
    if (focus && !QApplication::focusWidget() && focus->isVisible()) focus->setFocus(Qt::OtherFocusReason);
    FieldTaken(Followed().Field);
    return InputHintsSaid() == said;
}

bool HoldsTypedText(const QWidget* window) {
    if (!window) return false;
    for (const QWidget* field : window->findChildren<QWidget*>()) {
        const QVariant before = field->property(kTextBeforeTyping);
        if (before.isValid() && field->window() == window && TypedFieldKind(field) != TTypedFieldKind::View &&
            FieldText(field) != before.toString())
            return true;
    }
    return false;
}

bool FinishTypedInput() {
    // A number typed that a page took out of view is said on its page first.
    if (RefuseHeldTyping()) return false;
    for (TQVStringGrid* grid : ProgramGrids())
        if (grid->EditorMode() && !grid->FinishEdit()) return false;
    // Another view's editor with the focus: its delegate ends it as Enter does.
    QWidget* editor = nullptr;
    if (QAbstractItemView* view = FocusedCellEditor(editor); view && !qobject_cast<TQVStringGrid*>(view)) {
        if (QAbstractItemDelegate* delegate = view->itemDelegateForIndex(view->currentIndex())) {
            emit delegate->commitData(editor);
            emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }
    // A field of the event: as leaving it.
    if (!FinishTypedField(TTypedFieldKind::Event)) return false;
    // A number field of a form: as leaving it.
    if (auto* number = qobject_cast<TNumericEdit*>(QApplication::focusWidget())) return number->TakeTypedText();
    return true;
}

bool TypedCellInputPending() {
    QWidget* editor = nullptr;
    QAbstractItemView* view = FocusedCellEditor(editor);
    if (auto* grid = qobject_cast<TQVStringGrid*>(view)) return grid->EditHoldsTypedText();
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) return edit->isModified();
    return false;
}

void ReadWithTypedCellInput(const std::function<void(const QStringList& lent)>& read) {
    QStringList lent;
    std::vector<std::function<void()>> giveBack;
    for (TQVStringGrid* grid : ProgramGrids()) {
        int col = 0, row = 0;
        QString text;
        if (!grid->EditorMode() || !grid->OnLendEditText || !grid->TypedEditText(col, row, text)) continue;
        std::function<void()> back = grid->OnLendEditText(col, row, text);
        if (!back) continue;
        giveBack.push_back(std::move(back));
        lent.append(QStringLiteral("%1:%2:%3:%4").arg(grid->objectName()).arg(col).arg(row).arg(text));
    }
    const auto restore = qScopeGuard([&giveBack] {
        for (auto it = giveBack.rbegin(); it != giveBack.rend(); ++it) (*it)();
    });
    read(lent);
}

TTypedInputWatch::TTypedInputWatch(QObject* parent, std::function<void()> changed)
    : QObject(parent), FChanged(std::move(changed)) {
    qApp->installEventFilter(this);
    Followed() = {};
    // The field that has the focus as the watch begins.
    if (QWidget* field = TypeableField(QApplication::focusWidget())) {
        Followed().Field = field;
        WatchTakes(field);
    }
}

TTypedInputWatch::~TTypedInputWatch() {
    qApp->removeEventFilter(this);
    Followed() = {};
}

bool TTypedInputWatch::TakesText(const QObject* widget) {
    const auto field = [](const QObject* w) {
        return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
               qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
               qobject_cast<const QTextEdit*>(w);
    };
    // A field of many lines gets the mouse and drops in its view port.
    return widget && (field(widget) || (widget->isWidgetType() && field(widget->parent())));
}

bool TTypedInputWatch::eventFilter(QObject* watched, QEvent* event) {
    bool typed = false;
    TFollowedField& followed = Followed();
    switch (event->type()) {
    case QEvent::FocusIn:
        // A field given the focus back by a popup (a menu, its own list) goes on being typed.
        if (QWidget* field = TypeableField(watched); field && field != followed.Field) {
            followed.Field = field;
            followed.Typed = false;
            WatchTakes(field);
        }
        return false;
    case QEvent::Show:
        // A window shown (anew) holds nothing typed yet.
        if (auto* window = qobject_cast<QWidget*>(watched); window && window->isWindow())
            for (QWidget* field : window->findChildren<QWidget*>())
                if (field->property(kTextBeforeTyping).isValid()) field->setProperty(kTextBeforeTyping, QVariant());
        return false;
    case QEvent::FocusOut:
        // Left for anything but a popup, the field's owner took its text as leaving takes it.
        if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason && followed.Field &&
            TypeableField(watched) == followed.Field)
            followed.Field = nullptr;
        return false;
    case QEvent::KeyPress:
    case QEvent::InputMethod:
    case QEvent::Drop:
        typed = true;
        break;
    case QEvent::MouseButtonRelease:
        typed = static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton;
        break;
    default:
        break;
    }
    if (!typed) return false;
    QWidget* field = TypeableField(watched);
    // The text before the first key since the field's owner last took it.
    if (field && field == followed.Field && !followed.Typed) {
        followed.Typed = true;
        followed.Before = FieldText(field);
    }
    // And before the first key since its window was shown.
    if (field && !field->property(kTextBeforeTyping).isValid()) field->setProperty(kTextBeforeTyping, FieldText(field));
    if (!QApplication::activeModalWidget() && TakesText(watched)) FChanged();
    return false;
}

} // namespace qv
