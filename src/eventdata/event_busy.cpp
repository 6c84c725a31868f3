/*
 * Tells whether an automatic seating holds the open event and which action names must wait for it;
 * the name check looks at no event state, so a caller combines it with a busy check, which reads
 * the event's flag afresh on each call.
 */
#include "eventdata/event_busy.h"

#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "foundation/prompts.h"

#include <QSet>

namespace qv {

bool CurrentEventBusy()
{
    IQVDataServices* services = GetDataServices();
    // Without data services or an open event the answer is false, so commands such as LOADEVENT
    // stay available.
    TQV_Event* event = services != nullptr ? services->CurrentEvent() : nullptr;
    return event != nullptr && event->IsBusy();
}

bool RefuseWhileEventBusy()
{
    if (!CurrentEventBusy())
        return false;
    // Reached only while busy; the caller must then return without touching the event.
    ShowWarningFmt(QStringLiteral("EVENT_BUSY"));
    return true;
}

// Only whole names match, so a new reshaping command passes as harmless until it is listed here.
bool CommandReshapesEvent(const QString& actionName)
{
    // Replacing or closing the event; adding, deleting or moving guests, groups, rooms,
    // tables and seats; relations; imports and synchronisation; seating and unseating.
    static const QSet<QString> names = {
        QStringLiteral("NEWEVENT"),           QStringLiteral("LOADEVENT"),
        QStringLiteral("RECENTFILES_SEL"),    QStringLiteral("EXIT_ACTION"),
        QStringLiteral("LOADPERSONLIST"),     QStringLiteral("IMPORTGUESTLIST"),
        QStringLiteral("IMPORTGUESTLIST_CLIP"), QStringLiteral("IMPORTGUESTLIST_EVENT"),
        QStringLiteral("IMPORTGUESTLIST_FILE"), QStringLiteral("IMPORTROOM"),
        QStringLiteral("ADDPERSON"),          QStringLiteral("ADDPERSON_QUICK"),
        QStringLiteral("REMOVEPERSON"),       QStringLiteral("REMOVEGUESTS"),
        QStringLiteral("ADDGROUP"),           QStringLiteral("REMOVEGROUP"),
        QStringLiteral("ADDROOM"),            QStringLiteral("REMOVEROOM"),
        QStringLiteral("REMOVEROOM_SEL"),     QStringLiteral("ADDTABLE"),
        QStringLiteral("REMOVEOBJECT"),       QStringLiteral("INSERT_FROM_CLIPBOARD"),
        QStringLiteral("DUPLICATE_SELECTION"), QStringLiteral("GROUP_OBJECTS"),
        QStringLiteral("UNGROUP_OBJECTS"),    QStringLiteral("WINDOW_RELATIONMATRIX"),
        QStringLiteral("SYNCFROMREST"),       QStringLiteral("SYNCREST"),
        QStringLiteral("SEATGUEST"),          QStringLiteral("SEATGUEST_AUTOROOM"),
        QStringLiteral("SEATGUEST_SEL"),      QStringLiteral("UNSEATGUESTS"),
        QStringLiteral("UNSEATSEATS"),
    };
    // Entries must be upper case: "AddGroup" is folded to "ADDGROUP" and found, but a lower-case
    // entry would never match.
    return names.contains(actionName.toUpper());
}

} // namespace qv
