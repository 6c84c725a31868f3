#pragma once

// Reaching the main window's commands as a user does: a menu-bar entry by its visible path
// ({"File", "Import Guests", "From a File…"}; "&" marks and a trailing "…" or "..." are
// ignored), opened and clicked with the mouse. A menu or entry on the way that is missing,
// hidden or disabled fails the test naming the path.

#include <QAction>
#include <QElapsedTimer>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace qv::test {

inline QString PlainMenuText(QString text) {
    text.remove(QLatin1Char('&'));
    const int tab = text.indexOf(QLatin1Char('\t'));
    if (tab >= 0) text.truncate(tab);
    text = text.trimmed();
    if (text.endsWith(QChar(0x2026))) text.chop(1);
    else if (text.endsWith(QLatin1String("..."))) text.chop(3);
    return text.trimmed();
}

inline QAction* FindMenuEntry(const QList<QAction*>& actions, const QString& text) {
    const QString wanted = PlainMenuText(text);
    for (QAction* a : actions)
        if (!a->isSeparator() && PlainMenuText(a->text()).compare(wanted, Qt::CaseInsensitive) == 0) return a;
    return nullptr;
}

inline void CloseOpenMenus() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible()) m->hide();
}

// Opens the menus of the path and clicks its last entry; true when it was clicked. Dialogs the
// entry opens modally must be answered by handlers set up before (a zero timer).
inline bool ChooseMenuPath(QMenuBar* bar, const QStringList& path) {
    const std::string where = path.join(QStringLiteral(" > ")).toStdString();
    QApplication::processEvents();
    QAction* top = FindMenuEntry(bar->actions(), path.value(0));
    if (!top || !top->menu() || !top->isVisible() || !top->isEnabled()) {
        QStringList bars;
        for (QAction* a : bar->actions()) bars.append(PlainMenuText(a->text()));
        ADD_FAILURE() << where << ": the menu " << path.value(0).toStdString()
                      << " is missing, hidden or disabled; the menu bar holds " << bars.join(u',').toStdString();
        return false;
    }
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(top).center());
    QMenu* menu = top->menu();
    if (!QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000)) {
        ADD_FAILURE() << where << ": the menu does not open";
        return false;
    }
    for (int i = 1; i < path.size(); ++i) {
        QAction* a = FindMenuEntry(menu->actions(), path[i]);
        if (!a || !a->isVisible() || !a->isEnabled()) {
            ADD_FAILURE() << where << ": " << path[i].toStdString() << " is missing, hidden or disabled";
            CloseOpenMenus();
            return false;
        }
        const QPoint at = menu->actionGeometry(a).center();
        QTest::mouseMove(menu, at);
        if (i + 1 < path.size()) {
            QMenu* sub = a->menu();
            if (!sub) {
                ADD_FAILURE() << where << ": " << path[i].toStdString() << " is no submenu";
                CloseOpenMenus();
                return false;
            }
            QTest::mouseClick(menu, Qt::LeftButton, {}, at);
            if (!QTest::qWaitFor([sub] { return sub->isVisible(); }, 2000)) {
                ADD_FAILURE() << where << ": " << path[i].toStdString() << " does not open";
                CloseOpenMenus();
                return false;
            }
            menu = sub;
        } else {
            QTest::mouseClick(menu, Qt::LeftButton, {}, at);
        }
    }
    QApplication::processEvents();
    return true;
}

// Whether the entry at the path is there, visible and enabled, each menu filled as it opens.
inline bool MenuPathEnabled(QMenuBar* bar, const QStringList& path) {
    QAction* a = FindMenuEntry(bar->actions(), path.value(0));
    for (int i = 1; a && i < path.size(); ++i) {
        if (!a->menu() || !a->isEnabled() || !a->isVisible()) return false;
        emit a->menu()->aboutToShow();
        a = FindMenuEntry(a->menu()->actions(), path[i]);
    }
    return a && a->isVisible() && a->isEnabled();
}

// Runs f once on the modal dialog of type T as soon as one is open (a menu entry opens its
// dialog only after the menus were opened and clicked); fails the test when none opens
// within timeoutMs. f must close the dialog. Returns the flag that tells whether f ran.
template <class T>
std::shared_ptr<bool> WhenModal(std::function<void(T&)> f, int timeoutMs = 10000) {
    auto ran = std::make_shared<bool>(false);
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    auto waited = std::make_shared<QElapsedTimer>();
    waited->start();
    QObject::connect(timer, &QTimer::timeout, [timer, waited, ran, f, timeoutMs] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dialog) {
            if (waited->hasExpired(timeoutMs)) {
                timer->stop();
                timer->deleteLater();
                ADD_FAILURE() << "no modal " << T::staticMetaObject.className() << " opened";
            }
            return;
        }
        timer->stop();
        timer->deleteLater();
        *ran = true;
        f(*dialog);
    });
    timer->start();
    return ran;
}

// The button that shows the action in one of the window's toolbars, where it is visible; null
// when no toolbar of the window shows it.
inline QWidget* ToolbarButton(const QWidget* window, const QAction* action) {
    for (QToolBar* bar : window->findChildren<QToolBar*>())
        if (QWidget* b = action ? bar->widgetForAction(const_cast<QAction*>(action)) : nullptr; b && b->isVisible()) return b;
    return nullptr;
}

} // namespace qv::test
