#pragma once

// What the manager windows (users, roles) share: a splitter with a list on the left and a
// dynamic form on the right that shows the selected record, their sizing when shown, and the
// parts of the list frame (toolbar, tree, status bar, context and column menus).

#include <QList>

#include <functional>

class QAction;
class QDialog;
class QMenu;
class QStandardItemModel;
class QSplitter;
class QString;
class QWidget;

namespace qv {

class TdynamicFrame;
class TQVColoredStatusBar;
class TQVToolbar;
class TQVVirtualStringTree;

struct TManagerPanels {
    QSplitter* Splitter = nullptr;
    // The left panel takes the list; the right one holds the form.
    QWidget* Left = nullptr;
    QWidget* Right = nullptr;
    TdynamicFrame* Frame = nullptr;
};

// Lays the two panels out over the whole dialog and builds the form (formid) on the right with
// the window's actions and apply handler; the left panel is leftwidth wide at least.
TManagerPanels BuildManagerPanels(QDialog* dialog, const QString& formid, const QString& framename,
                                  const QList<QAction*>& formactions, std::function<void()> apply,
                                  int leftwidth);
// When the dialog shows: the right panel as wide as the form's widest page, the dialog at
// least as large as both panels and the form's greatest height (minheight at least).
void FitManagerPanels(QDialog* dialog, const TManagerPanels& panels, int minheight = 0);

struct TListFrameParts {
    TQVToolbar* ToolBar = nullptr;
    TQVVirtualStringTree* Tree = nullptr;
    QStandardItemModel* Model = nullptr;
    TQVColoredStatusBar* StatusBar = nullptr;
    // The context menu of the list and the column menu of its header.
    QMenu* PopupMenu1 = nullptr;
    QMenu* PopupMenu2 = nullptr;
};

// The parts of a list frame, stacked in it: a toolbar with pictures only, the tree (named
// treename) over an item model with row selection and no editing in place, and the status bar.
TListFrameParts BuildListFrameParts(QWidget* frame, const QString& treename);

// Marks the event the windows show as changed.
void MarkShownEventModified();

} // namespace qv
