#pragma once

// THashMap: the older keyed container from text keys to object references. Keys are matched
// and hashed without regard to the case of ASCII letters; the key keeps the letter case it had
// when it was first stored. Like THashTable it chains in a bucket array that only grows, and its
// order (bucket order, each chain from its head) is fixed by its own key hash.
//
// The map never frees the objects it holds: callers cast the references back to their own type
// and decide who frees them.

#include "foundation/hash_table.h"

#include <QList>
#include <QString>

#include <vector>

namespace qv {

class THashMap {
public:
    // Capacity (number of buckets) and LoadFactor (percent) must both be at least 1.
    THashMap(quint32 capacity, quint32 loadFactor);
    ~THashMap();

    THashMap(const THashMap&) = delete;
    THashMap& operator=(const THashMap&) = delete;

    quint32 Count() const { return FCount; }
    // Number of buckets.
    quint32 Capacity() const { return FCapacity; }

    bool ContainsKey(const QString& key) const;
    // The stored object, or null when the key is absent.
    void* Get(const QString& key) const;
    // Stores obj under key; returns the object replaced, or null when the key was new.
    void* Put(const QString& key, void* obj);
    // Removes the entry and returns its object (not freed); null when the key is absent.
    void* Remove(const QString& key);
    // Removes the first entry in enumeration order that holds obj and sets key to its stored
    // key; True when that entry's object was not null. False and key untouched when no entry
    // holds obj.
    bool RemoveObject(void* obj, QString& key);
    // Clears objs, then appends the objects of all entries in enumeration order.
    void GetObjects(QList<void*>& objs) const;
    // Removes every entry; the number of buckets stays.
    void Clear();

    // h := h × 31 + c over the UTF-16 code units of the key with a-z made upper case, wrapping
    // modulo 2^32.
    static quint32 HashOf(const QString& key);
    // Equal after folding ASCII letters to one case; every other character must match exactly.
    static bool KeysEqual(const QString& key1, const QString& key2);

private:
    struct THashNode {
        THashNode* FNext; // next node of the bucket, null at the end
        quint32 FHash;
        QString FKey;
        void* FData;
    };

    THashNode* Find(const QString& key, quint32 hash) const;
    void Rehash();

    quint32 FCapacity = 0;
    std::vector<THashNode*> FTable; // bucket heads, null for an empty bucket
    quint32 FLoadFactor = 0;
    quint32 FThreshold = 0;
    quint32 FCount = 0;
    hash_detail::TFastMod FBucketOf;
    hash_detail::TNodePool<THashNode> FNodes;
};

} // namespace qv
