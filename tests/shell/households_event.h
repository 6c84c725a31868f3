#pragma once

// An event file of many households, as a planner's colleague keeps a large wedding: one named
// guest group per household ("Household 1" …, group ids "hh1" …), no role section. With more
// than 768 households it holds more groups than the program has role ids for.

#include <QByteArray>
#include <QUuid>

namespace qv::test {

inline QByteArray HouseholdsEvent(int count, const char* title) {
    const auto guid = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1(); };
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<quorvel-event version=\"3.0\" guid=\"" + guid() +
                     "\" >\r\n<event-data>\r\n<EVT_TITLE>" + title + "</EVT_TITLE>\r\n</event-data>\r\n<guest-groups>\r\n";
    for (int i = 1; i <= count; ++i) {
        const QByteArray n = QByteArray::number(i);
        xml += "<guest-group guid=\"" + guid() + "\" groupid=\"hh" + n + "\" >\r\n<guestgroup-data>\r\n<GROUPID>hh" + n +
               "</GROUPID>\r\n<GROUPNAME>Household " + n + "</GROUPNAME>\r\n</guestgroup-data>\r\n</guest-group>\r\n";
    }
    return xml + "</guest-groups>\r\n</quorvel-event>\r\n";
}

} // namespace qv::test
