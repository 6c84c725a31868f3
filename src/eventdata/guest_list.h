#pragma once

// The event's guests in list order, with an index by GUID. Owns its guests.

#include "foundation/hash_table.h"

#include <QList>
#include <QUuid>

#include <memory>

namespace qv {

class TGenericDataSet;
class TQV_Event;
class TQV_Guest;

// What the guest list asks the user while it imports.
class IQVImportPrompts {
public:
    enum TDuplicateAnswer { daYes, daNo, daCancel, daYesToAll, daNoToAll };
    virtual ~IQVImportPrompts() = default;
    // "PROMPT_IMPORT_DUPLICATE" with Yes, No, Cancel, Yes to all and No to all: a guest
    // named `name` exists already.
    virtual TDuplicateAnswer AskDuplicate(const QString& name) = 0;
};

class TGuestList {
public:
    explicit TGuestList(TQV_Event* event);
    ~TGuestList();
    TGuestList(const TGuestList&) = delete;
    TGuestList& operator=(const TGuestList&) = delete;

    qint32 Count() const { return qint32(Guestlist.size()); }
    // The guest at position i; ERangeError outside the list.
    TQV_Guest* GetGuest(qint32 i) const;
    TQV_Guest* GuestFromGUID(const QUuid& guid) const;
    // 1 after creation or Clear, one more for every guest added.
    qint32 NextIndex() const { return FNextIndex; }

    // Takes ownership, indexes the guest, tells the guest listeners, marks the event modified.
    void AddGuest(std::unique_ptr<TQV_Guest> guest);
    // Takes the guest out without freeing it: the caller owns it from then on. ERangeError
    // when the guest is not in the list.
    std::unique_ptr<TQV_Guest> RemoveGuest(TQV_Guest* guest);
    void Clear();

    // For every non-empty record: a guest around a copy of it, the defaulting rules "IMPORT"
    // run on it, added to the list. A guest whose display name an existing guest has already
    // is added only after `prompts` agrees (without prompts it is dropped); Cancel ends the
    // import. The records stay the caller's.
    void ImportDBEntries(const QList<TGenericDataSet*>& entries, IQVImportPrompts* prompts);

    // Guest list message 1044, unless the main window is loading, syncing, importing or in a
    // list update.
    void NotifyGuestsChanged();

private:
    TQV_Event* FEvent;
    std::vector<std::unique_ptr<TQV_Guest>> Guestlist;
    THashTable<QUuid, TQV_Guest*> fguestmap{DefaultHashCapacity, DefaultHashLoadFactor};
    qint32 FNextIndex = 1;
};

} // namespace qv
