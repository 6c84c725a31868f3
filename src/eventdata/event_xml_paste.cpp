/*
 * Feeds pasted text to the shared plan-object reader, while a guard that lives until return makes
 * GUIDs new.
 */
#include "eventdata/event_xml_paste.h"

#include "plan/plan_xml.h"
#include "plan/qv_object.h"

#include <QXmlStreamReader>

namespace qv {

bool ParseIntoGroup(TQV_Object& group, const QByteArray& xmltext, QString& errormsg) {
    errormsg.clear();
    const TQV_Object::TNewGuidsScope newGuids;
    QXmlStreamReader reader(xmltext);
    return ReadPlanObjects(reader, group, errormsg);
}

} // namespace qv
