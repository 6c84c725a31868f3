#pragma once

// A role made as a planner makes one: Seating > Role Manager, the button New role, the name
// typed, a picture chosen from the list, Apply; the window is closed again.

#include "common/planner_session.h"
#include "eventdata/role.h"
#include "guestviews/role_manager_form.h"

#include <QComboBox>
#include <QLineEdit>
#include <QToolBar>

#include <gtest/gtest.h>

namespace qv::test {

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
