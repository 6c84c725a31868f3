/*
 * Builds the seat role submenu in one of two shapes: a tree that follows the role hierarchy, or a
 * flat run of ids. FillSeatRoleMenu looks up the select action once and passes it down, so both
 * shapes end in AddRoleSelectItem, where each item hands its role id to that one action and
 * triggers it.
 */
#include "controls/role_menu.h"

#include "controls/action_command.h"

#include "eventdata/role.h"
#include "eventdata/role_image.h"
#include "foundation/localization.h"

#include <QAction>
#include <QMenu>

namespace qv {

namespace {

QIcon SmallRoleIcon(const TRoleConfig* config, int index) {
    return config->RoleImageList()->SmallRoleImages().Icon(index);
}

// An item that runs SEATROLESELECT for the role id.
void AddRoleSelectItem(QMenu* menu, const TRoleConfig* config, int roleid, const QString& caption,
                       int imageIndex, QAction* select) {
    QAction* item = menu->addAction(SmallRoleIcon(config, imageIndex), MenuEntryText(caption));
    item->setProperty("menuTag", roleid);
    item->setEnabled(select != nullptr);
    if (!select) return;
    MarkActionCommand(item);
    // The action is the context of the connection, so the connection ends when either the item or
    // the action is destroyed. The id is stored before the trigger because a handler of the action
    // can read it only from the action's data.
    QObject::connect(item, &QAction::triggered, select, [select, roleid] {
        select->setData(roleid);
        select->trigger();
    });
}

// Calls itself for each member and stops at a role without members, so no role may be its own
// descendant.
void AddRoleTree(QMenu* menu, const TRoleConfig* config, const TQV_Role* role, QAction* select) {
    const std::vector<TQV_Role*> members = role->GetSubRoleList();
    if (members.empty()) {
        AddRoleSelectItem(menu, config, role->RoleId(), role->GetDisplayName(), role->GetImageIndex(), select);
        return;
    }
    QMenu* sub = menu->addMenu(SmallRoleIcon(config, role->GetImageIndex()), MenuEntryText(role->GetDisplayName()));
    for (const TQV_Role* member : members) AddRoleTree(sub, config, member, select);
    sub->addSeparator()->setProperty("menuTag", -1);
    AddRoleSelectItem(sub, config, role->RoleId(), role->GetDisplayName(), role->GetImageIndex(), select);
}

} // namespace

void FillSeatRoleMenu(QMenu* menu, const TRoleConfig* config, bool deep, const TQVActionFinder& find) {
    menu->clear();
    if (!config) return;
    QAction* select = find ? find(QStringLiteral("SEATROLESELECT")) : nullptr;
    const TQV_RoleList* roles = config->RoleList();
    if (deep) {
        // The found action itself goes into the menu, so it brings its own text and enabled state;
        // when it is not found, the entry is left out.
        if (QAction* clear = find ? find(QStringLiteral("SEATROLECLEAR")) : nullptr) menu->addAction(clear);
        menu->addSeparator()->setProperty("menuTag", -1);
        if (const TQV_Role* root = roles->FindRoleByID(0))
            for (const TQV_Role* member : root->GetSubRoleList()) AddRoleTree(menu, config, member, select);
        return;
    }
    for (int id = 0; id <= 255; ++id) {
        const TQV_Role* role = roles->FindRoleByID(id);
        if (!role || role->GetImageIndex() < 0) continue;
        const QString name = config->GetRoleNameByID(id);
        AddRoleSelectItem(menu, config, id, LocalizeString(QStringLiteral("DATA_TEXT"), name, name),
                          role->GetImageIndex(), select);
    }
}

} // namespace qv
