#pragma once

// The Role Manager as a planner uses it: opened by Seating > Role Manager, a role clicked in its
// tree, a role renamed, a role made.

#include "common/planner_session.h"
#include "controls/small_controls.h"
#include "eventdata/role.h"
#include "guestviews/role_manager_form.h"
#include "guestviews/role_tree_frame.h"

#include <QComboBox>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTreeView>
#include <QToolBar>

#include <gtest/gtest.h>

namespace qv::test {

// Seating > Role Manager; its window (null, with a failure, when none shows).
inline TFormRoleManager* OpenRoleManager(TPlannerSession& s) {
    EXPECT_TRUE(s.Menu({"Seating", "Role Manager"}));
    TFormRoleManager* manager = TFormRoleManager::Instance(false);
    EXPECT_TRUE(manager && manager->isVisible()) << "Seating > Role Manager shows no window";
    return manager && manager->isVisible() ? manager : nullptr;
}

// The one row of the tree that shows the name; null when none or several do.
inline QStandardItem* RoleNode(TFormRoleManager* manager, const QString& name) {
    const QList<QStandardItem*> found = manager->RoleTreeFrame()->Model()->findItems(name, Qt::MatchRecursive);
    return found.size() == 1 ? found.first() : nullptr;
}

// Clicks the role's row in the tree; the point clicked.
inline QPoint ClickRole(TFormRoleManager* manager, const QString& name) {
    QTreeView* tree = manager->RoleTreeFrame()->RoleListTreeView();
    QStandardItem* node = RoleNode(manager, name);
    if (!node) {
        ADD_FAILURE() << "the Role Manager does not show " << name.toStdString();
        return {};
    }
    tree->scrollTo(node->index());
    const QPoint at = tree->visualRect(node->index()).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    TPlannerSession::Settle();
    return at;
}

// The role's name typed into the Role Manager's form and applied.
inline void RenameRole(TPlannerSession& s, const QString& from, const QString& to) {
    TFormRoleManager* manager = OpenRoleManager(s);
    ASSERT_NE(manager, nullptr);
    const QPoint at = ClickRole(manager, from);
    ASSERT_TRUE(s.ContextMenu(manager->RoleTreeFrame()->RoleListTreeView()->viewport(), at, {"Edit role"}));
    auto* name = TPlannerSession::FieldByLabel<QLineEdit>(manager, QStringLiteral("Name"));
    ASSERT_NE(name, nullptr);
    TPlannerSession::Type(name, to);
    TPlannerSession::Click(manager, QStringLiteral("Apply"));
    TPlannerSession::Settle();
    manager->close();
}

// The new role (null, with a failure, when the Role Manager made none).
inline TQV_Role* NewRoleInRoleManager(TPlannerSession& s, const QString& roleName) {
    if (!s.Menu({"Seating", "Role Manager"})) return nullptr;
    TFormRoleManager* manager = TFormRoleManager::Instance(false);
    if (!manager || !manager->isVisible()) {
        ADD_FAILURE() << "Seating > Role Manager shows no window";
        return nullptr;
    }
    QWidget* add = nullptr;
    for (QToolBar* bar : manager->findChildren<QToolBar*>())
        for (QAction* a : bar->actions())
            if (QWidget* b = bar->widgetForAction(a); b && b->isVisible() && QString(a->text()).remove(u'&') == QStringLiteral("New role"))
                add = b;
    if (!add) {
        ADD_FAILURE() << "the Role Manager has no button New role";
        return nullptr;
    }
    QTest::mouseClick(add, Qt::LeftButton);
    TPlannerSession::Settle();
    auto* name = TPlannerSession::FieldByLabel<QLineEdit>(manager, QStringLiteral("Name"));
    auto* picture = TPlannerSession::FieldByLabel<QComboBox>(manager, QStringLiteral("Picture"));
    if (!name || !picture) {
        ADD_FAILURE() << "the Role Manager shows no fields Name and Picture";
        return nullptr;
    }
    TPlannerSession::Type(name, roleName);
    EXPECT_TRUE(TPlannerSession::ChooseIndex(picture, picture->count() > 2 ? 2 : picture->count() - 1));
    TPlannerSession::Click(manager, QStringLiteral("Apply"));
    TPlannerSession::Settle();
    TQV_Role* role = s.Form().Hub()->RoleConfig()->RoleList()->FindRoleByName(roleName);
    EXPECT_NE(role, nullptr) << "the Role Manager made no role " << roleName.toStdString();
    manager->close();
    return role;
}

} // namespace qv::test
