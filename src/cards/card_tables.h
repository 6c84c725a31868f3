#pragma once

// The tables behind the collections of card formats and of card layouts: the entries a
// collection owns in the order they came, the named entries in the order the program lists
// them, and the lookups by name and by GUID. Every step (entering, replacing, freeing, looking
// up) takes the same time however many entries there are, so that a card document of tens of
// thousands of formats is read in time proportional to its size.

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <memory>
#include <vector>

namespace qv {

// Pointers in the order they were put in, each at most once, with removal from anywhere: a
// removed one leaves a gap that walks skip, and the gaps are closed once they make up half
// the list.
template <class Item, class Slot> class TCardOrder {
public:
    bool Has(const Item* item) const { return FAt.contains(item); }
    qsizetype Count() const { return FAt.size(); }
    void Append(Slot slot) {
        FAt.insert(&*slot, qsizetype(FSlots.size()));
        FSlots.push_back(std::move(slot));
    }
    // Takes the item's slot out of the order; an empty slot when the item is not there.
    Slot Take(const Item* item) {
        const auto at = FAt.constFind(item);
        if (at == FAt.cend()) return Slot();
        Slot slot = std::move(FSlots[size_t(*at)]);
        FSlots[size_t(*at)] = Slot();
        FAt.erase(at);
        if (FAt.size() * 2 < qsizetype(FSlots.size())) Close();
        return slot;
    }
    // Every slot in order, the order left empty.
    std::vector<Slot> TakeAll() {
        std::vector<Slot> all;
        all.reserve(size_t(FAt.size()));
        for (Slot& slot : FSlots)
            if (slot) all.push_back(std::move(slot));
        FSlots.clear();
        FAt.clear();
        return all;
    }
    template <class F> void ForEach(F f) const {
        for (const Slot& slot : FSlots)
            if (slot) f(&*slot);
    }
    // The first item in order that pred holds for; null when none does.
    template <class P> Item* FindFirst(P pred) const {
        for (const Slot& slot : FSlots)
            if (slot && pred(&*slot)) return &*slot;
        return nullptr;
    }

private:
    void Close() {
        qsizetype to = 0;
        for (Slot& slot : FSlots) {
            if (!slot) continue;
            FAt[&*slot] = to;
            FSlots[size_t(to++)] = std::move(slot);
        }
        FSlots.resize(size_t(to));
    }

    std::vector<Slot> FSlots; // empty where an item left
    QHash<const Item*, qsizetype> FAt;
};

// The entries a collection owns, in the order it took them.
template <class Item> using TCardOwned = TCardOrder<Item, std::unique_ptr<Item>>;

// The lookups by name and by GUID and the order of the named entries. An entry may stand
// under a name or GUID it no longer carries (its name changed while it was entered); the keys
// each entry was put under are kept, so that such entries are found without a walk over the
// whole table.
template <class Item> class TCardTables {
public:
    Item* ByName(const QString& name) const { return FByName.value(name); }
    Item* ByGUID(const QUuid& guid) const { return FByGUID.value(guid); }
    void PutName(const QString& name, Item* item) { Put(FByName, FNameKeys, name, item); }
    void PutGUID(const QUuid& guid, Item* item) { Put(FByGUID, FGUIDKeys, guid, item); }
    void DropName(const QString& name) { FByName.remove(name); }
    // Removes the entries under name and guid where they are the item's.
    void DropOwn(const Item* item, const QString& name, const QUuid& guid) {
        if (FByName.value(name) == item) FByName.remove(name);
        if (FByGUID.value(guid) == item) FByGUID.remove(guid);
        Prune<QString>(FByName, FNameKeys, item, nullptr);
        Prune<QUuid>(FByGUID, FGUIDKeys, item, nullptr);
    }
    // Removes the item's entries under any other name than name and any other GUID than guid.
    void ForgetOtherKeys(const Item* item, const QString& name, const QUuid& guid) {
        Prune(FByName, FNameKeys, item, &name);
        Prune(FByGUID, FGUIDKeys, item, &guid);
    }

    bool Listed(const Item* item) const { return FOrder.Has(item); }
    qsizetype ListedCount() const { return FOrder.Count(); }
    // Puts the item at the end of the order unless it is listed already.
    void List(Item* item) {
        if (FOrder.Has(item)) return;
        FOrder.Append(item);
        ++FOrderChanges;
    }
    void Unlist(const Item* item) {
        if (FOrder.Take(item)) ++FOrderChanges;
    }
    // Grows with every change of the order.
    quint64 OrderChanges() const { return FOrderChanges; }
    QList<Item*> ListedItems() const {
        QList<Item*> list;
        list.reserve(FOrder.Count());
        FOrder.ForEach([&list](Item* item) { list.append(item); });
        return list;
    }
    template <class F> void ForEachListed(F f) const { FOrder.ForEach(f); }
    template <class P> Item* FirstListed(P pred) const { return FOrder.FindFirst(pred); }

    void Clear() {
        FByName.clear();
        FByGUID.clear();
        FNameKeys.clear();
        FGUIDKeys.clear();
        FOrder.TakeAll();
        ++FOrderChanges;
    }

private:
    template <class Key>
    static void Put(QHash<Key, Item*>& table, QHash<const Item*, QList<Key>>& keys, const Key& key, Item* item) {
        table.insert(key, item);
        QList<Key>& own = keys[item];
        if (!own.contains(key)) own.append(key);
    }
    // Of the keys the item was put under: those the table no longer gives the item for are
    // forgotten, and so are the entries under any but keep (all of them without keep).
    template <class Key>
    static void Prune(QHash<Key, Item*>& table, QHash<const Item*, QList<Key>>& keys, const Item* item,
                      const Key* keep) {
        const auto own = keys.find(item);
        if (own == keys.end()) return;
        own->removeIf([&](const Key& key) {
            if (table.value(key) != item) return true;
            if (keep != nullptr && key == *keep) return false;
            if (keep != nullptr) table.remove(key);
            return keep != nullptr;
        });
        if (own->isEmpty()) keys.erase(own);
    }

    QHash<QString, Item*> FByName;
    QHash<QUuid, Item*> FByGUID;
    QHash<const Item*, QList<QString>> FNameKeys;
    QHash<const Item*, QList<QUuid>> FGUIDKeys;
    TCardOrder<Item, Item*> FOrder;
    quint64 FOrderChanges = 0;
};

} // namespace qv
