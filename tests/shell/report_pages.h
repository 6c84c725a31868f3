#pragma once

// A report's page in the main window, reached as a planner reaches it: its tab clicked in the
// window's page tabs, a button of its own toolbar clicked.

#include "common/planner_session.h"
#include "controls/dock_controls.h"
#include "reports/ui/report_viewer.h"

#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>

#include <gtest/gtest.h>

namespace qv::test {

// The report's page clicked in the window's page tabs; its viewer.
inline TTmfViewer* ShowReportPage(TPlannerSession& s, const QString& name) {
    QTabWidget* pages = s.Form().PageControl();
    QTabBar* bar = pages->tabBar();
    for (int t = 0; t < bar->count(); ++t)
        if (bar->tabText(t).remove(u'&') == name) {
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(t).center());
            TPlannerSession::Settle();
            return qobject_cast<TTmfViewer*>(pages->currentWidget());
        }
    ADD_FAILURE() << "no page " << name.toStdString();
    return nullptr;
}

// Clicks the viewer's toolbar button of the action; whether every dialog it opened was answered.
inline bool ClickViewerButton(TPlannerSession& s, TTmfViewer& viewer, const QString& action) {
    QAction* a = viewer.FindViewerAction(action);
    for (QToolBar* bar : viewer.findChildren<QToolBar*>())
        if (QWidget* button = a ? bar->widgetForAction(a) : nullptr; button && button->isVisible()) {
            EXPECT_TRUE(a->isEnabled()) << action.toStdString() << " is greyed";
            QTest::mouseClick(button, Qt::LeftButton);
            TPlannerSession::Settle();
            return s.AllDialogsAnswered();
        }
    ADD_FAILURE() << "the viewer shows no button " << action.toStdString();
    return false;
}

} // namespace qv::test
