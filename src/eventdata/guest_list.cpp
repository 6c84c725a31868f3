#include "eventdata/guest_list.h"

#include "eventdata/data_services.h"
#include "eventdata/defaulter.h"
#include "eventdata/event.h"
#include "eventdata/generic_data_set.h"
#include "foundation/errors.h"
#include "foundation/qv_assert.h"
#include "plan/guest.h"

#include <algorithm>

namespace qv {

TGuestList::TGuestList(TQV_Event* event) : FEvent(event) {}

TGuestList::~TGuestList() {
    Clear();
}

TQV_Guest* TGuestList::GetGuest(qint32 i) const {
    if (i < 0 || i >= Count())
        throw ERangeError(QStringLiteral("Guest index out of range (%1)").arg(i));
    return Guestlist[std::size_t(i)].get();
}

TQV_Guest* TGuestList::GuestFromGUID(const QUuid& guid) const {
    return fguestmap.Get(guid, nullptr);
}

void TGuestList::AddGuest(std::unique_ptr<TQV_Guest> guest) {
    QV_ASSERT(guest != nullptr);
    TQV_Guest* g = guest.get();
    g->SetIndex(Count());
    Guestlist.push_back(std::move(guest));
    fguestmap.Add(g->EGUID(), g);
    ++FNextIndex;
    NotifyGuestsChanged();
    if (FEvent != nullptr) FEvent->SetEModified(true);
}

std::unique_ptr<TQV_Guest> TGuestList::RemoveGuest(TQV_Guest* guest) {
    auto it = std::find_if(Guestlist.begin(), Guestlist.end(),
                           [guest](const auto& g) { return g.get() == guest; });
    if (it == Guestlist.end()) throw ERangeError(QStringLiteral("Guest is not in the list"));
    std::unique_ptr<TQV_Guest> owned = std::move(*it);
    Guestlist.erase(it);
    for (std::size_t i = 0; i < Guestlist.size(); ++i)
        Guestlist[i]->SetIndex(qint32(i));
    if (fguestmap.Get(guest->EGUID(), nullptr) == guest) fguestmap.Remove(guest->EGUID());
    // A removed guest is always announced.
    if (IQVDataServices* services = GetDataServices())
        services->NotifyListeners(TQVListenerList::GuestList, WM_GUESTLISTCHANGE);
    if (FEvent != nullptr) FEvent->SetEModified(true);
    return owned;
}

void TGuestList::Clear() {
    // Guests are freed from the last to the first while still indexed, so that their
    // destructors (which unseat them and leave their groups) find the event intact.
    while (!Guestlist.empty()) {
        std::unique_ptr<TQV_Guest> guest = std::move(Guestlist.back());
        Guestlist.pop_back();
        guest.reset();
    }
    fguestmap.Clear();
    FNextIndex = 1;
}

void TGuestList::NotifyGuestsChanged() {
    IQVDataServices* services = GetDataServices();
    if (services == nullptr) return;
    if (services->IsLoading() || services->IsSyncing() || services->IsImporting() ||
        services->InListUpdate())
        return;
    services->NotifyListeners(TQVListenerList::GuestList, WM_GUESTLISTCHANGE);
}

void TGuestList::ImportDBEntries(const QList<TGenericDataSet*>& entries,
                                 IQVImportPrompts* prompts) {
    // Names of the guests present before the import; guests added now are not entered.
    THashTable<QString, TQV_Guest*> names(DefaultHashCapacity, DefaultHashLoadFactor);
    for (const auto& g : Guestlist)
        names.Add(g->GuestName(), g.get());
    IQVDataServices* services = GetDataServices();
    bool yestoall = false;
    bool notoall = false;
    for (const TGenericDataSet* entry : entries) {
        if (entry == nullptr || entry->IsEmpty()) continue;
        auto record = std::make_unique<TGenericDataSet>();
        record->Assign(entry);
        if (services != nullptr)
            if (TQV_Defaulter* defaulter = services->Defaulter())
                defaulter->DefaultGuestData(record.get(), QStringLiteral("IMPORT"));
        auto guest = std::make_unique<TQV_Guest>(FEvent, std::move(record));
        guest->UpdateGuestName();
        bool add = yestoall || !names.ContainsKey(guest->GuestName());
        bool cancel = false;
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
            default:
                cancel = true;
                break;
            }
        }
        if (add) AddGuest(std::move(guest));
        if (cancel) break;
    }
    NotifyGuestsChanged();
}

} // namespace qv
