/*
 * Owns an event's guests and keeps their positions, the index by GUID, the counters and the views
 * in step with them. The ways in meet in AppendGuest, which numbers, indexes and hooks a guest
 * without telling the views; the callers notify once their work is done. Changes only mark the
 * counters as stale, and the next read recounts them. Guests on their way out leave the index and
 * lose their hook before they are freed or handed over. The imports collect new guests first, add
 * them as one batch and then send them to the server, guests before relations.
 */
#include "eventdata/guest_list.h"

#include "eventdata/data_services.h"
#include "eventdata/defaulter.h"
#include "eventdata/event.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/guest_dataset.h"
#include "eventdata/guest_relation.h"
#include "eventdata/guid_field_text.h"
#include "eventdata/room_seating.h"
#include "foundation/checked_file.h"
#include "foundation/errors.h"
#include "foundation/localization.h"
#include "foundation/qv_assert.h"
#include "foundation/regex_utils.h"
#include "foundation/text_escape.h"
#include "foundation/text_helpers.h"
#include "foundation/transliterate.h"
#include "plan/guest.h"
#include "plan/guest_group.h"
#include "plan/plan_services.h"
#include "plan/role_images.h"
#include "plan/room_group.h"
#include "plan/seat.h"

#include <QIODevice>
#include <QSet>

#include <algorithm>
#include <new>

namespace qv {

namespace {
// Largest person list that is read (bytes).
constexpr qint64 kMaxGuestTextFileSize = 64ll * 1024 * 1024;

// The plain form covers loading and syncing and decides whether adding a guest marks the event as
// modified; an import still does. With `withImport` it also covers imports and list updates and
// holds back notifications. Without services nothing counts as busy.
bool GuestListBusy(bool withImport) {
    IQVDataServices* services = GetDataServices();
    if (services == nullptr) return false;
    return services->IsLoading() || services->IsSyncing() ||
           (withImport && (services->IsImporting() || services->InListUpdate()));
}

// Must run before the guest is built from the record, so that his name is made from the defaulted
// fields.
void GuestListDefaultImport(TGenericDataSet* record) {
    if (IQVDataServices* services = GetDataServices())
        if (TQV_Defaulter* defaulter = services->Defaulter())
            defaulter->DefaultGuestData(record, QStringLiteral("IMPORT"));
}

// The image index the main window gives for the guest's "IMAGE".
void GuestListTakeImage(TQV_Guest* guest) {
    // Sets the guest's image id and index but leaves the "IMAGE" text as it is. The index is -1
    // without an image provider.
    guest->FImageId = FieldTextToGUID(guest->FGuestData->GetStoredField(QStringLiteral("IMAGE")));
    IQVRoleImages* images = RoleImages();
    guest->SetImageIndex(images != nullptr ? images->RoleImageIndexByGuidText(
                                                 guest->FImageId.toString(QUuid::WithBraces))
                                           : -1);
}

bool StartsWithNoCase(const QString& text, const QString& prefix) {
    return text.startsWith(prefix, Qt::CaseInsensitive);
}

bool EqualsNoCase(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}
} // namespace

// ---- TGuestIndex ---------------------------------------------------------------------------

void TGuestIndex::AddGuest(TQV_Guest* guest, TQV_Event* event) {
    fguestmap.Add(guest->EGUID(), guest);
    // Only counts upwards; a removal does not lower it, and Clear sets it back to 1.
    ++FNextIndex;
    // Guests who arrive by loading or syncing are no change by the user, so they leave the event
    // unmodified.
    if (event != nullptr && !GuestListBusy(false)) event->SetEModified(true);
}

void TGuestIndex::RemoveGuest(const QUuid& guid, const TQV_Guest* guest, TQV_Event* event) {
    // The entry goes only if it still points to this guest, so another guest entered under the
    // same GUID keeps his.
    if (fguestmap.Get(guid, nullptr) == guest) fguestmap.Remove(guid);
    if (event != nullptr) event->SetEModified(true);
}

void TGuestIndex::Clear() {
    fguestmap.Clear();
    FNextIndex = 1;
}

// ---- TGuestList ----------------------------------------------------------------------------

TGuestList::TGuestList(TQV_Event* event) : FEvent(event) {}

TGuestList::~TGuestList() {
    // Freed quietly: nobody listens to a list that goes away with its event.
    while (!Guestlist.empty()) {
        // The guest is taken out of the list before he is freed, so that a destructor looking at
        // the list does not find an entry that is being destroyed.
        std::unique_ptr<TQV_Guest> guest = std::move(Guestlist.back());
        Guestlist.pop_back();
        guest.reset();
    }
}

// Valid indexes run from 0 to Count() - 1; others throw ERangeError instead of giving null, so
// callers need no null check.
TQV_Guest* TGuestList::GetGuest(qint32 i) const {
    if (i < 0 || i >= Count())
        throw ERangeError(QStringLiteral("Guest index out of range (%1)").arg(i));
    return Guestlist[std::size_t(i)].get();
}

QString TGuestList::GetGuestName(qint32 i) const {
    return GetGuest(i)->GuestName();
}

QString TGuestList::GetGuestName2(qint32 i) const {
    return GetGuest(i)->GuestName2();
}

// Replaces the content of `glist`. The pointers stay owned by this list and hold only until their
// guest is removed.
qint32 TGuestList::GetGuests(QList<TQV_Guest*>& glist) const {
    glist.clear();
    glist.reserve(qsizetype(Guestlist.size()));
    for (const auto& g : Guestlist)
        glist.append(g.get());
    return qint32(glist.size());
}

void TGuestList::MarkEventModified() {
    if (FEvent != nullptr) FEvent->SetEModified(true);
}

// The common step of the adding methods. It tells no view, so that a batch can append many guests
// and notify once; whoever calls it has to do that afterwards.
void TGuestList::AppendGuest(std::unique_ptr<TQV_Guest> guest) {
    QV_ASSERT(guest != nullptr);
    TQV_Guest* g = guest.get();
    // Read before the guest goes in, so Count() is just the position he gets: with 5 guests in the
    // list the new one has index 5.
    g->SetIndex(Count());
    Guestlist.push_back(std::move(guest));
    GuestIndex.AddGuest(g, FEvent);
    HookGuest(g);
    FDataChanged = true;
    // A seating read before the guest (another user made both) takes him now.
    if (FEvent != nullptr && FEvent->RoomSeating() != nullptr) FEvent->RoomSeating()->GuestArrived(g);
}

void TGuestList::HookGuest(TQV_Guest* guest) {
    // The callback holds `this`, so a guest who leaves the list alive must have it cleared, as
    // RemoveGuest and ImportDatasets do.
    guest->FOnGuestDataChange = [this](TQV_Guest* g) { GuestDataChanged(g); };
}

void TGuestList::GuestDataChanged(TQV_Guest* guest) {
    Q_UNUSED(guest);
    // Only marks the counters as stale; the recount waits until one of them is read, so a series
    // of changes costs a single pass.
    FDataChanged = true;
    MarkEventModified();
}

// A creation time of 0 marks an object the server does not have yet: such guests and relations are
// created there, while known guests in `changed` are marked as modified. With an empty `changed`
// only the new objects are sent.
void TGuestList::SendImportToServer(const std::vector<TQV_Guest*>& changed) {
    IQVRESTClient* client = ServerEventClient();
    if (client == nullptr) return;
    for (TQV_Guest* guest : changed)
        if (guest->GetAuditData().Ts_create != 0) client->MarkModified(guest);
    // The imported guests, their escorts and the escorts made from names.
    for (const auto& guest : Guestlist)
        if (guest->GetAuditData().Ts_create == 0) client->CreateRESTObject(guest.get());
    // Then the relations the import made, now that the guests they link are there.
    if (FEvent != nullptr && FEvent->GuestRelationList() != nullptr)
        for (IQV_RESTObject* relation : FEvent->GuestRelationList()->GetEntryList())
            if (relation->GetAuditData().Ts_create == 0) client->CreateRESTObject(relation);
}

void TGuestList::AddGuest(std::unique_ptr<TQV_Guest> guest) {
    AppendGuest(std::move(guest));
    NotifyGuestsChanged();
    MarkEventModified();
}

void TGuestList::AddGuestInGroup(std::unique_ptr<TQV_Guest> guest, TQV_GuestGroup* group) {
    // Kept because `guest` is empty after the move, while the group still has to be set on the
    // guest once he is in the list.
    TQV_Guest* g = guest.get();
    AppendGuest(std::move(guest));
    if (group != nullptr) g->SetGroupByGUID(group->EGUID());
    NotifyGuestsChanged();
    MarkEventModified();
}

// Leaves out the notification on purpose: ImportData adds row by row and notifies once at the end.
void TGuestList::AddGuestFromImport(std::unique_ptr<TQV_Guest> guest) {
    AppendGuest(std::move(guest));
}

void TGuestList::AddGuests(std::vector<std::unique_ptr<TQV_Guest>> guests) {
    // An empty batch returns without notifying, so a caller that changed something else has to
    // notify by itself.
    if (guests.empty()) return;
    Guestlist.reserve(Guestlist.size() + guests.size());
    for (auto& guest : guests)
        AppendGuest(std::move(guest));
    NotifyGuestsChanged();
    MarkEventModified();
}

std::unique_ptr<TQV_Guest> TGuestList::RemoveGuest(TQV_Guest* guest) {
    auto it = std::find_if(Guestlist.begin(), Guestlist.end(),
                           [guest](const auto& g) { return g.get() == guest; });
    if (it == Guestlist.end()) throw ERangeError(QStringLiteral("Guest is not in the list"));
    // Takes over the ownership before the entry is erased, so that `guest` can still be used for
    // the index below.
    std::unique_ptr<TQV_Guest> owned = std::move(*it);
    const auto pos = it - Guestlist.begin();
    Guestlist.erase(it);
    // Only the guests behind the gap move up: after taking index 2 out of five, the former 3 and 4
    // become 2 and 3.
    for (auto i = std::size_t(pos); i < Guestlist.size(); ++i)
        Guestlist[i]->SetIndex(qint32(i));
    GuestIndex.RemoveGuest(guest->EGUID(), guest, FEvent);
    // The guest may outlive this list in the caller's hands, and a later change of his data must
    // not call back into it.
    owned->FOnGuestDataChange = nullptr;
    FDataChanged = true;
    NotifyGuestRemoved();
    MarkEventModified();
    return owned;
}

void TGuestList::Clear() {
    // Sent before the first guest is freed, so that views can let go of their pointers while these
    // are still valid.
    NotifyGuestsCleared();
    // Every guest goes: none is registered one by one, which would take memory in proportion
    // to the list while it is freed.
    FreedObjects.Clear();
    // From here on IsFreed answers true for each pointer and RegisterFreed returns at once.
    FAllFreed = true;
    // Guests are freed from the last to the first while still indexed, so that their
    // destructors (which drop their seat and ticket links and leave their groups) find the
    // event intact.
    while (!Guestlist.empty()) {
        std::unique_ptr<TQV_Guest> guest = std::move(Guestlist.back());
        Guestlist.pop_back();
        guest.reset();
    }
    GuestIndex.Clear();
    FDataChanged = true;
    NotifyGuestsChanged();
}

// ---- Counters ------------------------------------------------------------------------------

void TGuestList::RecalculateCounters() {
    // One pass fills the four counters, so reading one of them makes the others current too. A
    // guest neither confirmed nor cancelled appears in neither of those two counts.
    fConfirmedCount = fCancelledCount = fSeatedCount = fInvitedCount = 0;
    for (const auto& g : Guestlist) {
        if (g->GetGuestState() == csConfirmed)
            ++fConfirmedCount;
        else if (g->GetGuestState() == csCancelled)
            ++fCancelledCount;
        if (g->GetSeat() != nullptr) ++fSeatedCount;
        if (g->Invited()) ++fInvitedCount;
    }
    FDataChanged = false;
    const TRoomSeating* seating = CurrentRoomSeating();
    // Remembered so that SeatedCount can tell a later change of the seating; a missing seating
    // counts as revision 0.
    fSeatingRevision = seating ? seating->Revision() : 0;
}

// Recounts only when a guest was added, removed or changed since the last pass; otherwise the
// stored number is returned.
qint32 TGuestList::ConfirmedCount() {
    if (FDataChanged) RecalculateCounters();
    return fConfirmedCount;
}

qint32 TGuestList::CancelledCount() {
    if (FDataChanged) RecalculateCounters();
    return fCancelledCount;
}

qint32 TGuestList::SeatedCount() {
    // A guest seated or unseated changes the seating, not the guest's data.
    const TRoomSeating* seating = CurrentRoomSeating();
    // If the last pass saw revision 7 and the seating is now at 8, the guests are recounted
    // although their data did not change.
    if (FDataChanged || (seating ? seating->Revision() : 0) != fSeatingRevision) RecalculateCounters();
    return fSeatedCount;
}

qint32 TGuestList::InvitedCount() {
    if (FDataChanged) RecalculateCounters();
    return fInvitedCount;
}

// ---- Notifications -------------------------------------------------------------------------

void TGuestList::ClearFreedOfCurrentEvent() {
    // The list cleared here is that of the current event, which need not be this one. It comes
    // after the listeners were told, so that they can still ask IsFreed during the notification.
    IQVDataServices* services = GetDataServices();
    TQV_Event* event = services != nullptr ? services->CurrentEvent() : nullptr;
    if (event != nullptr && event->GuestList() != nullptr) event->GuestList()->ClearFreed();
}

void TGuestList::NotifyGuestsChanged() {
    IQVDataServices* services = GetDataServices();
    // Silent during loading, syncing, imports and list updates, so whoever runs one of these has
    // to notify again after it ends.
    if (services == nullptr || GuestListBusy(true)) return;
    // Every change of the list keeps the guests' indexes, so nothing is renumbered here: a
    // renumbering per added guest made adding n guests cost n * n.
    services->NotifyListeners(TQVListenerList::GuestList, WM_GUESTLISTCHANGE);
    ClearFreedOfCurrentEvent();
}

void TGuestList::NotifyGuestRemoved() {
    // A removed guest is always announced: a view must not keep showing it.
    IQVDataServices* services = GetDataServices();
    if (services == nullptr) return;
    services->NotifyListeners(TQVListenerList::GuestList, WM_GUESTLISTCHANGE);
    ClearFreedOfCurrentEvent();
}

void TGuestList::NotifyGuestsCleared() {
    IQVDataServices* services = GetDataServices();
    // Only loading silences this one. During an import or a sync the views still have to drop
    // guests that are about to be freed.
    if (services == nullptr || services->IsLoading()) return;
    services->NotifyListeners(TQVListenerList::GuestList, WM_GUESTLISTCLEAR);
}

// Must not throw, as the declaration promises: an exception leaving it would end the program. That
// is why a failed allocation is caught here.
void TGuestList::RegisterFreed(const TQV_GuestBase* obj) noexcept {
    if (FAllFreed) return;
    try {
        FreedObjects.Add(obj, 1);
    } catch (const std::bad_alloc&) {
        // Out of memory while freeing (a read too large for memory being dropped): nothing
        // is allocated here any more.
        FreedObjects.Clear();
        // Without room for single entries each pointer is treated as freed, so a view rather drops
        // a living guest than uses a dead one.
        FAllFreed = true;
    }
}

bool TGuestList::IsFreed(const void* ptr) const {
    return FAllFreed || FreedObjects.ContainsKey(ptr);
}

// ---- Walks over the guests -----------------------------------------------------------------

void TGuestList::ReIndex() {
    for (std::size_t i = 0; i < Guestlist.size(); ++i)
        Guestlist[i]->SetIndex(qint32(i));
}

void TGuestList::ResetGuestObjectStates() {
    for (const auto& g : Guestlist) {
        // The selection has to be tested before the states are emptied; only guests who were
        // selected need to be drawn again.
        if (g->FObjStates.Contains(osSelected)) g->InvalidateViews();
        g->FObjStates = TObjectStates();
    }
}

void TGuestList::ApplyFilter(const std::function<bool(const TGenericDataSet&)>& filter) {
    IQVDataServices* services = GetDataServices();
    // Guests are still arriving while loading, so a filter set then is not applied here.
    if (services != nullptr && services->IsLoading()) return;
    for (const auto& g : Guestlist)
        g->ApplyFilter(filter);
}

void TGuestList::UpdateGuestNames() {
    // The tree is refreshed once after the loop instead of once for each guest.
    for (const auto& g : Guestlist)
        g->UpdateGuestName();
    PlanShell().UpdateGuestTree();
}

void TGuestList::UpdateGuestImages() {
    IQVRoleImages* images = RoleImages();
    // The first pass looks up each guest's image index; the second takes care of those for whom
    // none was found.
    for (const auto& g : Guestlist) {
        const QUuid image =
            FieldTextToGUID(g->FGuestData->GetStoredField(QStringLiteral("IMAGE")));
        g->SetImageIndex(images != nullptr
                             ? images->RoleImageIndexByGuidText(image.toString(QUuid::WithBraces))
                             : -1);
    }
    IQVDataServices* services = GetDataServices();
    TQV_Defaulter* defaulter = services != nullptr ? services->Defaulter() : nullptr;
    for (const auto& g : Guestlist) {
        if (g->GetImageIndex() != -1) continue;
        // Both image fields are emptied before the defaulter runs, so that it does not take the
        // old image for a value already set.
        g->FGuestData->SetField(QStringLiteral("OWN_IMAGE"), QString());
        g->FGuestData->SetField(QStringLiteral("IMAGE"), QString());
        if (defaulter != nullptr)
            defaulter->DefaultGuestData(g->FGuestData.get(), QStringLiteral("IMAGES_CHANGE"));
    }
    PlanShell().UpdateGuestTree();
}

void TGuestList::writexml(QIODevice& file) const {
    auto line = [&file](const QByteArray& text) {
        // A short write counts as a failure and throws, which leaves the output incomplete; the
        // caller has to deal with the exception and the partial file.
        if (file.write(text) != text.size())
            throw EInOutError(QStringLiteral("Cannot write guests: %1").arg(file.errorString()));
    };
    line("<guests>\n");
    for (const auto& g : Guestlist)
        g->WriteXML(file);
    line("</guests>\n");
}

// ---- Name search ---------------------------------------------------------------------------

qint32 TGuestList::SelectGuestsByName(const QString& matchgrp, const QString& match,
                                      QList<TQV_Guest*>& guests) {
    // A trailing blank asks for a whole name: "Meyer " finds Meyer but not Meyerson. It is read
    // before the trimming below, and wildcards take precedence over it.
    const bool exact = match.endsWith(QLatin1Char(' '));
    const bool wild = match.contains(QLatin1Char('*')) || match.contains(QLatin1Char('?'));
    // The pattern is turned into ASCII because it is compared with the ASCII forms of the names,
    // so accented letters can be found by their plain spelling.
    const QString pattern = TransliterateToAscii(match.trimmed());
    TRegexHandle nameexpr = 0;
    if (wild) nameexpr = RegexCreate(WildcardToRegex(pattern), 0);
    const QString grouptrimmed = matchgrp.trimmed();
    TRegexHandle groupexpr = 0;
    if (matchgrp.contains(QLatin1Char('*')) || matchgrp.contains(QLatin1Char('?')))
        groupexpr = RegexCreate(WildcardToRegex(TransliterateToAscii(grouptrimmed)), 0);

    auto groupMatches = [&](const TQV_Guest* guest) {
        // A guest without a group cannot match once a group is asked for.
        if (guest->FGroup == nullptr) return false;
        const QString name = guest->FGroup->GuestName();
        if (StartsWithNoCase(name, matchgrp)) return true;
        const QString ascii = TransliterateToAscii(name);
        if (groupexpr != 0) return RegexMatch(groupexpr, ascii);
        return ascii.contains(grouptrimmed);
    };

    for (const auto& owned : Guestlist) {
        TQV_Guest* g = owned.get();
        // A blank group text means no restriction, so the group test is skipped for it.
        if (!grouptrimmed.isEmpty() && !groupMatches(g)) continue;
        const QString ascii = g->GuestASCIIName();
        const TQV_Guest::TSearchNames& names = g->SearchNames();
        bool found;
        if (wild && nameexpr != 0) {
            found = RegexMatch(nameexpr, g->GuestName().trimmed()) ||
                    RegexMatch(nameexpr, ascii) || RegexMatch(nameexpr, names.Surname) ||
                    RegexMatch(nameexpr, names.Name2) || RegexMatch(nameexpr, names.FirstName);
        } else if (exact) {
            found = EqualsNoCase(pattern, g->GuestName().trimmed()) ||
                    EqualsNoCase(pattern, ascii) ||
                    EqualsNoCase(pattern, g->GetGuestNameLast().trimmed()) ||
                    EqualsNoCase(pattern, g->GuestName2()) ||
                    EqualsNoCase(pattern, g->GetGuestNameFirst().trimmed());
        } else {
            found = StartsWithNoCase(ascii.trimmed(), pattern) || ascii.contains(pattern) ||
                    StartsWithNoCase(names.Surname, pattern) ||
                    StartsWithNoCase(names.Name2, pattern);
        }
        // Hits are appended to what the caller passed and the list is not cleared here, so the
        // returned number includes entries that were already in it.
        if (found) guests.append(g);
    }
    RegexFree(nameexpr);
    RegexFree(groupexpr);
    return qint32(guests.size());
}

// ---- Person list file ----------------------------------------------------------------------


bool TGuestList::LoadData(const QString& filename, QString& errormsg) {
    // Only a regular file of bounded size: a named pipe or a link to a device would block or
    // read without end.
    QByteArray bytes;
    // Fails before a guest is made, so the list is unchanged when the file cannot be read;
    // `errormsg` is passed on for the reason.
    if (!ReadExistingRegularFile(filename, kMaxGuestTextFileSize, bytes, errormsg)) return false;
    const QString text = DecodeUnknownText(bytes);
    std::vector<std::unique_ptr<TQV_Guest>> guests;
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        // Splitting at the line feed leaves the carriage return of Windows line ends behind, which
        // would otherwise become part of the last field.
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        if (line.trimmed().isEmpty()) continue;
        auto guest =
            std::make_unique<TQV_Guest>(FEvent, std::make_unique<TGuestDataset>(line.toString()));
        guest->UpdateGuestName();
        guest->SetImageIndex(0);
        guests.push_back(std::move(guest));
    }
    // The whole file is read before the guests go in, so the views are told once for all of them.
    AddGuests(std::move(guests));
    return true;
}

bool TGuestList::ReplaceByPersonList(const QString& filename, QString& errormsg) {
    if (ServerEventClient() == nullptr) {
        Clear();
        return LoadData(filename, errormsg);
    }
    // A copy of the pointers is walked, because deleting guests changes the list itself.
    QList<TQV_Guest*> old;
    GetGuests(old);
    for (TQV_Guest* guest : std::as_const(old)) TQV_Guest::Delete(guest);
    if (!LoadData(filename, errormsg)) return false;
    // The guests read from the file are new to the server, so there are none to mark as modified
    // and the argument is empty.
    SendImportToServer({});
    return true;
}

// ---- Imports -------------------------------------------------------------------------------

void TGuestList::ImportDBEntries(const QList<TGenericDataSet*>& entries,
                                 IQVImportPrompts* prompts) {
    // Names of the guests present before the import; guests added now are not entered.
    THashTable<QString, TQV_Guest*> names(DefaultHashCapacity, DefaultHashLoadFactor);
    for (const auto& g : Guestlist)
        names.Add(g->GuestName(), g.get());
    std::vector<std::unique_ptr<TQV_Guest>> added;
    // The two answers that end the asking: yes to all adds the remaining duplicates, no to all
    // skips them. Guests with a new name are added under both.
    bool yestoall = false;
    bool notoall = false;
    for (const TGenericDataSet* entry : entries) {
        if (entry == nullptr || entry->IsEmpty()) continue;
        auto record = TGuestDataset::CreateDataset(entry);
        GuestListDefaultImport(record.get());
        auto guest = std::make_unique<TQV_Guest>(FEvent, std::move(record));
        guest->UpdateGuestName();
        bool add = yestoall || !names.ContainsKey(guest->GuestName());
        bool cancel = false;
        // Without prompts nobody can be asked, so duplicates are left out.
        if (!add && !notoall && prompts != nullptr) {
            switch (prompts->AskDuplicate(guest->GuestName())) {
            case IQVImportPrompts::daYes:
                add = true;
                break;
            case IQVImportPrompts::daYesToAll:
                add = yestoall = true;
                break;
            case IQVImportPrompts::daNoToAll:
                notoall = true;
                break;
            case IQVImportPrompts::daNo:
                break;
            // Another answer, such as cancel, leaves this guest out and ends the loop. Those
            // accepted before it are still added below.
            default:
                cancel = true;
                break;
            }
        }
        if (add) {
            GuestListTakeImage(guest.get());
            added.push_back(std::move(guest));
        }
        if (cancel) break;
    }
    AddGuests(std::move(added));
    SendImportToServer({});
}

// Makes the guests with a registration code match the entries. With A, B and C present and entries
// for b and D, B is updated, D is added, and A and C leave.
bool TGuestList::ImportDatasets(const QList<TGenericDataSet*>& entries, QString& errormsg) {
    const QString codefield = QStringLiteral("EVENT_Anmeldecode");
    bool anycode = false;
    for (const TGenericDataSet* entry : entries)
        anycode = anycode || (entry != nullptr && !entry->GetField(codefield).isEmpty());
    // Data without a single code are refused, because each present guest with a code would
    // otherwise count as missing and be removed.
    if (!anycode) {
        errormsg = LocalizeString(QStringLiteral("UI_LABELS"), QStringLiteral("EXCHANGE_FILE_NO_CODES"),
                                  QStringLiteral("The registration data hold no guest with a registration "
                                                 "code; the guest list was left unchanged."));
        return false;
    }
    // Registration codes of the present guests, compared without case.
    QHash<QString, TQV_Guest*> bycode;
    for (const auto& g : Guestlist) {
        const QString code = g->FGuestData->GetField(codefield);
        // A guest without a code is not entered, so this import neither updates nor removes him.
        if (!code.isEmpty()) bycode.insert(code.toCaseFolded(), g.get());
    }
    std::vector<std::unique_ptr<TQV_Guest>> added;
    std::vector<TQV_Guest*> updated;
    for (const TGenericDataSet* entry : entries) {
        if (entry == nullptr || entry->IsEmpty()) continue;
        const QString code = entry->GetField(codefield);
        // An entry without a code cannot be matched to a guest, so it is skipped rather than
        // added.
        if (code.isEmpty()) continue;
        auto record = TGuestDataset::CreateDataset(entry);
        GuestListDefaultImport(record.get());
        const auto found = bycode.find(code.toCaseFolded());
        if (found != bycode.end()) {
            TQV_Guest* guest = found.value();
            guest->FGuestData->UpdateFrom(record.get(), QString());
            GuestListTakeImage(guest);
            updated.push_back(guest);
            // What is left in the map after the loop are the guests no entry spoke for, which is
            // the list of those to remove.
            bycode.erase(found);
            continue;
        }
        auto guest = std::make_unique<TQV_Guest>(FEvent, std::move(record));
        guest->UpdateGuestName();
        GuestListTakeImage(guest.get());
        added.push_back(std::move(guest));
    }
    // Guests whose code no record carried leave the event, all in one pass.
    if (!bycode.isEmpty()) {
        std::vector<std::unique_ptr<TQV_Guest>> removed;
        // Holds only the guests whose removal was not refused; the others stay in the list
        // untouched.
        QSet<const TQV_Guest*> leaving;
        IQVRESTClient* client = ServerEventClient();
        for (TQV_Guest* g : bycode) {
            // His seating, ticket and relations go from the server only as far as he goes: a
            // guest another user changed meanwhile stays there with them, and here (said once).
            const TRESTCommand command(client, IQVRESTClient::TCommand::Of(g));
            if (command.Refused()) continue;
            if (FEvent != nullptr && FEvent->RoomSeating() != nullptr) FEvent->RoomSeating()->DeleteGuestSeatingOnServer(g);
            // Called while the guest is still in the list and in the index, so his links can be
            // undone with the event intact.
            g->BeforeDestroy();
            // The server forgets the guest too.
            if (client != nullptr && g->GetAuditData().Ts_create != 0) client->DeleteRESTObject(g);
            leaving.insert(g);
        }
        for (auto& owned : Guestlist) {
            if (!leaving.contains(owned.get())) continue;
            GuestIndex.RemoveGuest(owned->EGUID(), owned.get(), FEvent);
            owned->FOnGuestDataChange = nullptr;
            // The move leaves an empty entry behind, which erase_if takes out afterwards. So the
            // removal costs one pass and one renumbering, however many guests leave, and keeps the
            // order of the rest.
            removed.push_back(std::move(owned));
        }
        std::erase_if(Guestlist, [](const auto& g) { return g == nullptr; });
        ReIndex();
        FDataChanged = true;
        NotifyGuestRemoved();
        // The guests are freed only now, with the list consistent again and the views told that
        // they are gone.
        removed.clear();
    }
    AddGuests(std::move(added));
    SendImportToServer(updated);
    // Needed for an import that only updated guests, since AddGuests returns without notifying
    // when nothing was added.
    NotifyGuestsChanged();
    return true;
}

} // namespace qv
