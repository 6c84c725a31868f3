/*
 * Keeps what Qt reports to assistive technology in step with menus and languages that change while
 * the program runs. An event filter on the application reacts to a menu's Show event by walking
 * its actions, submenus included, and deleting accessible items whose parent is some other menu,
 * so that the next query builds them afresh. A separate pass, not tied to any event here, rewrites
 * the names of Qt's own buttons and has to run after the new translators are installed.
 */
#include "controls/accessible_names.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QCoreApplication>
#include <QDockWidget>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>

namespace qv {

void BindAccessibleMenuItems(QMenu* menu) {
    if (!menu) return;
    QAccessibleInterface* owner = nullptr;
    for (QAction* action : menu->actions()) {
        // Only an item made before is looked at: for an action nothing is made here.
        if (QAccessibleInterface* item = QAccessible::queryAccessibleInterface(action)) {
            // Fetched at the first action that already has an item and then reused, so a menu
            // whose actions have none gets no interface here.
            if (!owner) owner = QAccessible::queryAccessibleInterface(menu);
            if (item->parent() != owner) QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(item));
        }
        // The sub != menu test stops a menu listed as its own submenu from recursing without end.
        if (QMenu* sub = action->menu(); sub && sub != menu) BindAccessibleMenuItems(sub);
    }
}

void BindAccessibleMenuItems(QMenuBar* bar) {
    if (!bar) return;
    // An entry without a submenu gives null here, which the QMenu overload ignores.
    for (QAction* action : bar->actions()) BindAccessibleMenuItems(action->menu());
}

TAccessibleMenuWatch::TAccessibleMenuWatch(QObject* parent) : QObject(parent) {
    // Installed on the application object, the filter sees the events of other objects before they
    // do.
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

bool TAccessibleMenuWatch::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show)
        if (auto* menu = qobject_cast<QMenu*>(watched)) BindAccessibleMenuItems(menu);
    return QObject::eventFilter(watched, event);
}

void RetranslateQtButtonNames(QWidget* root) {
    if (!root) return;
    // Qt's own texts, in its own translation contexts.
    struct TQtName {
        const char* Context;
        const char* ObjectName;
        const char* Name;
        const char* Description;
    };
    static const TQtName names[] = {
        {"QTabBar", "ScrollLeftButton", QT_TRANSLATE_NOOP("QTabBar", "Scroll Left"), nullptr},
        {"QTabBar", "ScrollRightButton", QT_TRANSLATE_NOOP("QTabBar", "Scroll Right"), nullptr},
        {"QDockWidget", "qt_dockwidget_floatbutton", QT_TRANSLATE_NOOP("QDockWidget", "Float"),
         QT_TRANSLATE_NOOP("QDockWidget", "Undocks and re-attaches the dock widget")},
        {"QDockWidget", "qt_dockwidget_closebutton", QT_TRANSLATE_NOOP("QDockWidget", "Close"),
         QT_TRANSLATE_NOOP("QDockWidget", "Closes the dock widget")}};
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        QWidget* owner = button->parentWidget();
        for (const TQtName& n : names) {
            // Object name and owner class must both match; inherits() also accepts subclasses of
            // the Qt class.
            if (button->objectName() != QLatin1String(n.ObjectName) || !owner || !owner->inherits(n.Context)) continue;
            button->setAccessibleName(QCoreApplication::translate(n.Context, n.Name));
            if (n.Description) button->setAccessibleDescription(QCoreApplication::translate(n.Context, n.Description));
        }
    }
}

} // namespace qv
