#pragma once

// The event's guests in list order, with an index by GUID, cached counters, the registry of
// guest and group objects freed since the views last rebuilt, and the selection of guests by
// name. Owns its guests.

#include "foundation/hash_table.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <memory>
#include <vector>

class QIODevice;

namespace qv {

class TFieldLabelMap;
class TGenericDataSet;
class TImportResultData;
class TQV_Event;
class TQV_Guest;
class TQV_GuestBase;
class TQV_GuestGroup;

// What the guest list asks the user while it imports.
class IQVImportPrompts {
public:
    enum TDuplicateAnswer { daYes, daNo, daCancel, daYesToAll, daNoToAll };
    virtual ~IQVImportPrompts() = default;
    // "PROMPT_IMPORT_DUPLICATE" with Yes, No, Cancel, Yes to all and No to all: a guest
    // named `name` exists already.
    virtual TDuplicateAnswer AskDuplicate(const QString& name) = 0;
};

// The guests by GUID (borrowed from the list) and the running number of new guests.
class TGuestIndex {
public:
    // Stores the guest under its GUID (replacing); counts it; unless loading or synchronising,
    // marks the event modified.
    void AddGuest(TQV_Guest* guest, TQV_Event* event);
    // Removes the entry of the GUID when it is this guest's; marks the event modified.
    void RemoveGuest(const QUuid& guid, const TQV_Guest* guest, TQV_Event* event);
    TQV_Guest* GetGuest(const QUuid& guid) const { return fguestmap.Get(guid, nullptr); }
    void Clear();
    // 1 after creation or Clear, one more for every guest added; reading does not change it.
    qint32 NextIndex() const { return FNextIndex; }

private:
    THashTable<QUuid, TQV_Guest*> fguestmap{DefaultHashCapacity, DefaultHashLoadFactor};
    qint32 FNextIndex = 1;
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
    QString GetGuestName(qint32 i) const;
    QString GetGuestName2(qint32 i) const;
    TQV_Guest* GuestFromGUID(const QUuid& guid) const { return GuestIndex.GetGuest(guid); }
    // Empties glist, appends every guest in list order; the count.
    qint32 GetGuests(QList<TQV_Guest*>& glist) const;
    qint32 NextIndex() const { return GuestIndex.NextIndex(); }

    // Takes ownership, indexes the guest, hooks its changes, tells the guest listeners (unless
    // loading, synchronising or importing), marks the counters stale and the event modified.
    void AddGuest(std::unique_ptr<TQV_Guest> guest);
    // The same; the guest first joins the group when one is given.
    void AddGuestInGroup(std::unique_ptr<TQV_Guest> guest, TQV_GuestGroup* group);
    // Appends and indexes the guest, whose changes (an invitation) reach the counters as every
    // guest's do; nothing is told (the delimited-text import notifies once at its end).
    void AddGuestFromImport(std::unique_ptr<TQV_Guest> guest);
    // Adds many guests in one pass with one notification at the end (imports, group
    // population): each guest is indexed and hooked as by AddGuest.
    void AddGuests(std::vector<std::unique_ptr<TQV_Guest>> guests);
    // Takes the guest out without freeing it: the caller owns it from then on. Always tells
    // the guest listeners (1044). ERangeError when the guest is not in the list.
    std::unique_ptr<TQV_Guest> RemoveGuest(TQV_Guest* guest);
    // Tells the listeners (1047), frees every guest (their seat and ticket links go with them),
    // then tells them 1044.
    void Clear();

    // The counters, recomputed in one pass when stale.
    qint32 ConfirmedCount();
    qint32 CancelledCount();
    qint32 SeatedCount();
    qint32 InvitedCount();
    bool DataChanged() const { return FDataChanged; }
    void SetDataChanged(bool value) { FDataChanged = value; }

    // Numbers the guests by their place in the list. Every change of the list keeps the numbers
    // already; this is for callers that must not rely on it.
    void ReIndex();
    void ResetGuestObjectStates();
    // Every guest applies the filter program; without one every guest is selected. Nothing
    // while loading.
    void ApplyFilter(const std::function<bool(const TGenericDataSet&)>& filter);
    void UpdateGuestNames();
    void UpdateGuestImages();
    // "<guests>", each guest's element, "</guests>".
    void writexml(QIODevice& file) const;

    // Appends to guests every guest that passes the group filter and the name test; the count
    // of guests afterwards. A match ending in a blank is exact, one with "*" or "?" a
    // wildcard pattern over whole name forms, anything else a prefix or part of the name.
    qint32 SelectGuestsByName(const QString& matchgrp, const QString& match,
                              QList<TQV_Guest*>& guests);

    // The registry of guest and group objects freed since the listeners last rebuilt. Freeing
    // takes no memory: when the whole list is cleared, or the registry cannot grow, every
    // object counts as freed until the listeners rebuild.
    void RegisterFreed(const TQV_GuestBase* obj) noexcept;
    bool IsFreed(const void* ptr) const;
    void ClearFreed() {
        FreedObjects.Clear();
        FAllFreed = false;
    }

    // One guest per line of a text file (first name, surname, ... as comma text). The
    // encoding: a byte-order mark, else strict UTF-8, else Windows-1252. False, with the
    // reason in errormsg, when the file cannot be read; nothing is added then.
    bool LoadData(const QString& filename, QString& errormsg);
    // The guest list replaced by the persons of such a file. On an event kept on the server the
    // old guests go there as Delete Guest takes each, with his seating, ticket and relations (one
    // another user changed meanwhile stays, here and there, said once), and the new guests are
    // created there: every program sees the replacement.
    bool ReplaceByPersonList(const QString& filename, QString& errormsg);

    // For every non-empty record: a guest around a copy of it, the defaulting rules "IMPORT"
    // run on it, added to the list. A guest whose display name an existing guest has already
    // is added only after `prompts` agrees (without prompts it is dropped); Cancel ends the
    // import. The records stay the caller's.
    void ImportDBEntries(const QList<TGenericDataSet*>& entries, IQVImportPrompts* prompts);
    // Brings the guests with a registration code ("EVENT_Anmeldecode") into line with the
    // records: matching guests are updated, new codes added, guests whose code no record
    // carries deleted. An empty source is refused (false, message in errormsg, nothing
    // changed): it would delete every registered guest.
    bool ImportDatasets(const QList<TGenericDataSet*>& entries, QString& errormsg);

    // Rows of delimited text as guests. `colmapping` names the field of each column (an empty
    // name skips it), `colmatches` the fields that together form a guest's key. New guests are
    // added (insert mode) or, with bUpdateExisting, the guests whose key a row carries are
    // updated and no guest is created. The views are told once at the end; the event is busy
    // while the import lets the event loop run between rows. Results go to importresult.
    void ImportData(const QStringList& impdata, const QString& colmatches,
                    const QString& colmapping, const QString& colsep, bool bSkipFirst,
                    bool bUpdateExisting, TImportResultData* importresult);
    // Rows of delimited text that each describe a group with its numbers of male, female and
    // undetermined members, who are created as placeholder guests.
    void ImportDataGroup(const QStringList& impdata, const QString& colmapping,
                         const QString& colsep, bool bSkipFirst, TImportResultData* importresult);
    // The guest groups an insert import of the rows from `first` makes: one per group id the
    // event lacks, and one per guest outside a group whose generated escorts join a group.
    qint32 CountNewImportGroups(const QStringList& impdata, qsizetype first, const QStringList& columns,
                                QChar sep) const;
    // `count` escorts of the guest (named from `names`, the guest's surname filling up, or
    // from the name mask), added to the list and, with "IMP_ADDESCORTTOGROUP", to the guest's
    // group. Each becomes the guest's escort: the first, while the guest has none, both ways
    // ("ESCORT0"), the others among the guest's further escorts ("ESCORTS" n).
    void AddAutoEscorts(TQV_Guest* guest, int count, TImportResultData* importresult,
                        const QString& names, const TFieldLabelMap& labels);
    // Every guest naming an escort in "ESCORT_NAME" is linked both ways ("ESCORT0",
    // preference 5) with the guest of that display name, which is created when missing.
    void LinkEscortsByName();

    // Guest list message 1044, unless the main window is loading,
    // synchronising, importing or in a list update.
    void NotifyGuestsChanged();

private:
    // After an import into an event kept on the server: every guest the server does not have
    // yet (no creation time) is created there, then every relation it does not have (those
    // the import made between them), and each changed guest it has goes to its batch.
    void SendImportToServer(const std::vector<TQV_Guest*>& changed);
    void AppendGuest(std::unique_ptr<TQV_Guest> guest);
    void HookGuest(TQV_Guest* guest);
    void GuestDataChanged(TQV_Guest* guest);
    void NotifyGuestRemoved();
    void NotifyGuestsCleared();
    void RecalculateCounters();
    void MarkEventModified();
    void ClearFreedOfCurrentEvent();

    TQV_Event* FEvent;
    bool FModified = false;
    bool FDataChanged = true;
    qint32 fConfirmedCount = 0;
    qint32 fCancelledCount = 0;
    qint32 fSeatedCount = 0;
    // The revision of the room seating that fSeatedCount was counted at.
    quint64 fSeatingRevision = 0;
    qint32 fInvitedCount = 0;
    std::vector<std::unique_ptr<TQV_Guest>> Guestlist;
    TGuestIndex GuestIndex;
    THashTable<const void*, qint32> FreedObjects{DefaultHashCapacity, DefaultHashLoadFactor};
    bool FAllFreed = false;
};

} // namespace qv
