#pragma once

// What assistive technology reads from Qt's own parts of the windows: the names Qt gives its
// buttons, and the place of each menu entry. Both are kept true when the language changes in
// the running program and when menus are built anew.

#include <QObject>

class QMenu;
class QMenuBar;
class QWidget;

namespace qv {

// Qt keeps one accessible item per action, made for the first menu that asked for it. An
// action put into a menu built anew (the menus of another language), or shown by two menus,
// would name that other menu as its parent and its place there: the items this menu's actions
// have elsewhere are dropped, so that they are made anew for it. Submenus are done too. Items
// not made yet stay unmade.
void BindAccessibleMenuItems(QMenu* menu);
void BindAccessibleMenuItems(QMenuBar* bar);

// Binds the entries of every menu of the program as it shows (a context menu shares its
// actions with the menu bar), while it lives.
class TAccessibleMenuWatch : public QObject {
    Q_OBJECT
public:
    explicit TAccessibleMenuWatch(QObject* parent);
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The names Qt gives some of its buttons once, when it makes them (a tab bar's scroll buttons,
// a tool window's Float and Close), in the language of the translations installed now, for
// root and everything in it.
void RetranslateQtButtonNames(QWidget* root);

} // namespace qv
