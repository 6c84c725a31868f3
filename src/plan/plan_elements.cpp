#include "plan/plan_elements.h"

#include "plan/dance_floor.h"
#include "plan/designer_objects.h"
#include "plan/free_graphics_xml.h"
#include "plan/object_group.h"
#include "plan/plan_xml.h"
#include "plan/room_group.h"
#include "plan/seat.h"
#include "plan/table.h"

namespace qv {

namespace {

// A "group" inside a plan (the room's own "group" element is read by the room reader) is kept
// as a plain plan object of type group.
void RegisterNestedGroupXML() {
    RegisterPlanElement(QStringLiteral("group"),
                        {[](TQV_Object* current, const QXmlStreamAttributes& attributes) {
                             auto obj = std::make_unique<TQV_Object>(
                                 TQV_Object::ReadGuidfromAttribs(attributes), qvGroup, nullptr,
                                 TGPRect{});
                             obj->ReadXMLAttributes(attributes);
                             current->AddChild(obj.get());
                             return obj.release();
                         },
                         nullptr});
}

} // namespace

void RegisterPlanElements() {
    static const bool registered = [] {
        RegisterNestedGroupXML();         // "group"
        RegisterRoomGroupXML();           // "help-line", "printarea"
        RegisterObjectGroupXML();         // "object-group"
        TQV_Table::RegisterXML();         // "table", "table-segment"
        RegisterSeatXML();                // "seat"
        TQV_Dancefloor::RegisterXML();    // "dancefloor"
        TQV_SegmentObject::RegisterXML(); // "tb-segment"
        RegisterFreeGraphicsElements();   // shapes, lines, pictures, texts, labels, "br"
        return true;
    }();
    (void)registered;
}

} // namespace qv
