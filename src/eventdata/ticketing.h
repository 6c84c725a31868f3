#pragma once

// The event's tickets: at most one ticket link per guest, keyed by the guest's GUID.

#include "foundation/hash_table.h"
#include "plan/plan_types.h"

#include <QUuid>

namespace qv {

class TQV_Event;
class TQV_Guest;

class TGuestTicketLink {
public:
    QUuid EGuestGuid;
    qint32 FTicketNumber = 0;
    qint32 FTicketPrintCount = 0;
    qint32 FTicketMailCount = 0;
    qint32 FTicketScanCount = 0;
    TTicketingStates FStates;
};

class TTicketing {
public:
    explicit TTicketing(TQV_Event* event);
    ~TTicketing();
    TTicketing(const TTicketing&) = delete;
    TTicketing& operator=(const TTicketing&) = delete;

    TGuestTicketLink* GetTicket(const TQV_Guest* guest) const;
    // 0 without a link.
    qint32 GetTicketPrintCount(const TQV_Guest* guest) const;
    // Adds 1 to the print count of an existing link.
    void IncrementPrintCount(const TQV_Guest* guest);
    // Creates the link when missing; the states become exactly "printed"; the print count
    // grows by 1; the event is marked modified.
    void TicketPrinted(const TQV_Guest* guest);
    // Frees the guest's link.
    void RemoveGuest(const TQV_Guest* guest);
    void Clear();

private:
    TGuestTicketLink* AddLink(const TQV_Guest* guest);

    TQV_Event* FEvent;
    THashTable<QUuid, TGuestTicketLink*> FGuestTicketMap{DefaultHashCapacity,
                                                         DefaultHashLoadFactor};
};

} // namespace qv
