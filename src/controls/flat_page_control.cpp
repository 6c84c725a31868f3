/*
 * Routes page changes by arrow key, left click or SetActivePageIndex through ChangeTo, where a
 * handler can refuse them. The event filter takes the input before the tab bar would switch by
 * itself. FTargetIndex is set for the time the handler runs and goes back to -1 afterwards.
 */
#include "controls/flat_page_control.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabBar>

namespace qv {

TFlatPageControl::TFlatPageControl(QWidget* parent) : QTabWidget(parent) {
    setDocumentMode(true); // the pages cover the frame
    setAutoFillBackground(true);
    SetColor(palette().color(QPalette::Window));
    tabBar()->installEventFilter(this);
    setFocusPolicy(Qt::StrongFocus);
    installEventFilter(this);
}

void TFlatPageControl::SetColor(const QColor& color) {
    FColor = color;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, color);
    setPalette(pal);
}

int TFlatPageControl::FindNextPage(int step) const {
    const int n = count();
    if (n == 0) return -1;
    int i = currentIndex();
    // n - 1 steps leave out the current page, and adding n keeps the index from going negative:
    // with 3 pages, from 0 with step -1, (0 - 1 + 3) % 3 = 2.
    for (int k = 0; k < n - 1; ++k) {
        i = (i + step + n) % n;
        if (isTabVisible(i) && isTabEnabled(i)) return i;
    }
    return -1;
}

bool TFlatPageControl::ChangeTo(int index) {
    // Keys and clicks set the target beforehand. For a call from code it is the tab under the
    // cursor, or -1, and need not equal index.
    if (FTargetIndex < 0) {
        const QPoint at = tabBar()->mapFromGlobal(QCursor::pos());
        FTargetIndex = tabBar()->rect().contains(at) ? tabBar()->tabAt(at) : -1;
    }
    bool allowed = true;
    if (FOnChanging) FOnChanging(this, allowed);
    FTargetIndex = -1;
    if (allowed) setCurrentIndex(index);
    return allowed;
}

bool TFlatPageControl::SetActivePageIndex(int index) {
    // True means not refused: an index out of range or the current page changes nothing, and the
    // handler is not asked.
    if (index < 0 || index >= count() || index == currentIndex()) return true;
    return ChangeTo(index);
}

bool TFlatPageControl::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Left || key->key() == Qt::Key_Right) &&
            key->modifiers() == Qt::NoModifier) {
            const int next = FindNextPage(key->key() == Qt::Key_Left ? -1 : 1);
            if (next >= 0) {
                FTargetIndex = next;
                ChangeTo(next);
            }
            // The key is consumed even when there is no other page to go to.
            return true;
        }
    }
    if (watched == tabBar() && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            const int tab = tabBar()->tabAt(mouse->position().toPoint());
            if (tab >= 0 && tab != currentIndex()) {
                FTargetIndex = tab;
                ChangeTo(tab);
            }
            // Consumed on the current tab and beside the tabs too, so the tab bar does not see
            // left presses.
            return true;
        }
    }
    return QTabWidget::eventFilter(watched, event);
}

} // namespace qv
