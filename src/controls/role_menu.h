#pragma once

// The seat role submenu of context menus and toolbar drop-downs: the roles of the role
// configuration with their small pictures. Its items run the window's "SEATROLESELECT" action
// with the role id as the action's data, and "SEATROLECLEAR"; without those actions the items
// are shown disabled.

#include "controls/menus.h"

class QMenu;

namespace qv {

class TRoleConfig;

// deep: "SEATROLECLEAR", a separator and the member roles of the root role as a tree (a role
// with members is a submenu of its members, a separator and the role itself). Otherwise the
// flat list of roles 0 to 255 that have a picture, captioned by their localised names.
// Nothing is added without a role configuration.
void FillSeatRoleMenu(QMenu* menu, const TRoleConfig* config, bool deep, const TQVActionFinder& find);

} // namespace qv
