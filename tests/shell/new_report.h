#pragma once

// Reports > New Report... (or the menu path given, in another language): the report dialog
// filled with the report's name, kind and, for card reports, the card layout on the kind's
// page, then closed with OK.

#include "common/planner_session.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTabBar>

#include <gtest/gtest.h>

namespace qv::test {

inline bool NewReport(TPlannerSession& s, const QString& name, const QString& kind, const QString& layout = QString(),
                      const QStringList& path = {QStringLiteral("Reports"), QStringLiteral("New Report...")}) {
    s.OnDialog(QStringLiteral("QDialog"), [name, kind, layout](QWidget* d) {
        auto* title = d->findChild<QLineEdit*>(QStringLiteral("RPT_NAME"));
        auto* type = d->findChild<QComboBox*>(QStringLiteral("RPT_TYPE"));
        ASSERT_TRUE(title && type) << "the report dialog has no name or kind";
        TPlannerSession::Type(title, name);
        ASSERT_TRUE(TPlannerSession::Choose(type, kind));
        if (!layout.isEmpty()) {
            for (QTabBar* bar : d->findChildren<QTabBar*>())
                for (int t = 0; t < bar->count(); ++t)
                    if (bar->isVisible() && bar->tabText(t).remove(u'&') == kind)
                        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(t).center());
            auto* layouts = d->findChild<QComboBox*>(QStringLiteral("RPT_CARDLAYOUT_SEL"));
            ASSERT_TRUE(layouts && layouts->isVisible()) << "no card layouts to pick";
            ASSERT_TRUE(TPlannerSession::Choose(layouts, layout));
        }
        TPlannerSession::Click(d, QStringLiteral("CLOSE_OK"));
    });
    return s.Menu(path);
}

} // namespace qv::test
