#pragma once

// The layout the manager windows (users, roles) share: a splitter with a list on the left and
// a dynamic form on the right that shows the selected record, and their sizing when shown.

#include <QList>

#include <functional>

class QAction;
class QDialog;
class QSplitter;
class QString;
class QWidget;

namespace qv {

class TdynamicFrame;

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

} // namespace qv
