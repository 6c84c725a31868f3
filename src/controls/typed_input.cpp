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

} // namespace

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
}

TTypedInputWatch::~TTypedInputWatch() {
    qApp->removeEventFilter(this);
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
    switch (event->type()) {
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
    if (typed && !QApplication::activeModalWidget() && TakesText(watched)) FChanged();
    return false;
}

} // namespace qv
