#pragma once

// The plan objects of a room view as press targets (controls/press_targets.h): a click acts on
// the object under the pointer when it was pressed, and on the guest seated there, also where
// the settle the press starts with zooms the view (a zoom typed into its box) or moves the
// object (a turn typed into the property bar). A seat whose guest left it meanwhile is said as
// gone.

#include <memory>

namespace qv {

class TPressTargets;
class TQV_ViewControl;

std::unique_ptr<TPressTargets> NewRoomPressTargets(TQV_ViewControl* view);

} // namespace qv
