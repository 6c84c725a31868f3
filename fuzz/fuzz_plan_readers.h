#pragma once

// The plan-object unit with every plan element reader registered, once per fuzz program.

#include "plan/dance_floor.h"
#include "plan/designer_objects.h"
#include "plan/object_group.h"
#include "plan/room_group.h"
#include "plan/seat.h"
#include "plan/table.h"
#include "plan/table_factory.h"

namespace qv::fuzz {

inline void RegisterPlanReaders() {
    static const bool registered = [] {
        InitPlanObjectUnit();
        RegisterObjectGroupXML();
        RegisterRoomGroupXML();
        RegisterSeatXML();
        TQV_Table::RegisterXML();
        TQV_Dancefloor::RegisterXML();
        TQV_SegmentObject::RegisterXML();
        return true;
    }();
    Q_UNUSED(registered);
}

} // namespace qv::fuzz
