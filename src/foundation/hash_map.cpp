/*
 * Finds entries by hashing the text key, reducing the hash to a bucket and walking that bucket's
 * chain, where the stored hash is checked before the text. HashOf and KeysEqual must fold the same
 * letters, or equal keys would land in different buckets. Nodes live in a pool that runs no
 * destructors, so they are destroyed here before their storage goes back. New nodes become chain
 * heads and growth relinks the chains, so enumeration order depends on the table's history.
 */
#include "foundation/hash_map.h"

#include <utility>

namespace qv {

namespace {

inline quint32 UpperAscii(quint32 c) {
    return (c >= 'a' && c <= 'z') ? c - 32 : c;
}

} // namespace

THashMap::THashMap(quint32 capacity, quint32 loadFactor) {
    // Checked before anything is computed, since a zero capacity would make TFastMod divide by
    // zero.
    if (capacity < 1 || loadFactor < 1)
        throw ERangeError(
            QStringLiteral("Hash map needs a capacity and load factor of 1 or more (%1, %2)")
                .arg(capacity)
                .arg(loadFactor));
    FThreshold = hash_detail::ThresholdOf(capacity, loadFactor);
    FCapacity = capacity;
    FLoadFactor = loadFactor;
    FBucketOf = hash_detail::TFastMod(capacity);
    FTable.assign(capacity, nullptr);
}

THashMap::~THashMap() {
    Clear();
}

quint32 THashMap::HashOf(const QString& key) {
    // Four code units per step: h × 31⁴ + c0 × 31³ + c1 × 31² + c2 × 31 + c3 is the same sum
    // modulo 2^32 with a shorter chain of dependent multiplications.
    constexpr quint32 P2 = 31u * 31u, P3 = P2 * 31u, P4 = P3 * 31u;
    quint32 h = 0;
    const auto* p = key.utf16();
    const qsizetype n = key.size();
    qsizetype i = 0;
    for (; i + 4 <= n; i += 4)
        h = h * P4 + UpperAscii(p[i]) * P3 + UpperAscii(p[i + 1]) * P2 +
            UpperAscii(p[i + 2]) * 31u + UpperAscii(p[i + 3]);
    // Takes the zero to three code units left over; "ab" gives 65 × 31 + 66 = 2081, the same as
    // "AB".
    for (; i < n; ++i)
        h = h * 31u + UpperAscii(p[i]);
    return h;
}

bool THashMap::KeysEqual(const QString& key1, const QString& key2) {
    const qsizetype n = key1.size();
    if (key2.size() != n) return false;
    if (key1 == key2) return true; // the common case, compared a block at a time
    const auto* a = key1.utf16();
    const auto* b = key2.utf16();
    for (qsizetype i = 0; i < n; ++i)
        if (a[i] != b[i] && UpperAscii(a[i]) != UpperAscii(b[i])) return false;
    return true;
}

THashMap::THashNode* THashMap::Find(const QString& key, quint32 hash) const {
    for (THashNode* n = FTable[FBucketOf(hash)]; n != nullptr; n = n->FNext)
        if (n->FHash == hash && KeysEqual(n->FKey, key)) return n;
    return nullptr;
}

bool THashMap::ContainsKey(const QString& key) const {
    return Find(key, HashOf(key)) != nullptr;
}

void* THashMap::Get(const QString& key) const {
    const THashNode* n = Find(key, HashOf(key));
    return n == nullptr ? nullptr : n->FData;
}

void* THashMap::Put(const QString& key, void* obj) {
    const quint32 hash = HashOf(key);
    if (THashNode* n = Find(key, hash)) return std::exchange(n->FData, obj);

    // Growth waits until the count has passed the threshold: with capacity 500 and load factor 75
    // the threshold is 375, so the 377th new key grows the table to 1001 buckets. One step may not
    // be enough when the load factor is small, hence the loop.
    while (FCount > FThreshold)
        Rehash();
    const quint32 newCount = CheckedAdd(FCount, 1u);
    // Looked up only after growing, because Rehash replaces both the bucket array and the bucket
    // function.
    THashNode*& head = FTable[FBucketOf(hash)];
    head = ::new (FNodes.Allocate()) THashNode{head, hash, key, obj};
    FCount = newCount;
    return nullptr;
}

void* THashMap::Remove(const QString& key) {
    const quint32 hash = HashOf(key);
    // Points at the pointer that leads to the current node, so unlinking a chain's head and a
    // later node is the same assignment.
    THashNode** link = &FTable[FBucketOf(hash)];
    for (THashNode* n = *link; n != nullptr; n = *link) {
        if (n->FHash == hash && KeysEqual(n->FKey, key)) {
            *link = n->FNext;
            void* result = n->FData;
            std::destroy_at(n);
            FNodes.Deallocate(n);
            --FCount;
            return result;
        }
        link = &n->FNext;
    }
    return nullptr;
}

bool THashMap::RemoveObject(void* obj, QString& key) {
    for (const THashNode* head : FTable) {
        for (const THashNode* n = head; n != nullptr; n = n->FNext) {
            if (n->FData == obj) {
                // The copy outlives the node that Remove destroys, and since keys are unique
                // Remove finds this very node.
                key = n->FKey;
                return Remove(key) != nullptr;
            }
        }
    }
    return false;
}

void THashMap::GetObjects(QList<void*>& objs) const {
    objs.clear();
    objs.reserve(FCount);
    for (const THashNode* head : FTable)
        for (const THashNode* n = head; n != nullptr; n = n->FNext)
            objs.append(n->FData);
}

void THashMap::Clear() {
    hash_detail::DestroyChains(FTable);
    FNodes.Reset();
    FCount = 0;
}

// Grows to 2 × capacity + 1 buckets, moving each old chain (buckets ascending, each chain from
// its head) node by node onto the heads of the new buckets. No key is hashed again.
void THashMap::Rehash() {
    // Everything that can throw comes before the swap, so a failed growth leaves the map as it
    // was.
    const quint32 capacity = hash_detail::GrownCapacity(FCapacity);
    const quint32 threshold = hash_detail::ThresholdOf(capacity, FLoadFactor);
    std::vector<THashNode*> old(capacity, nullptr);
    old.swap(FTable);
    FCapacity = capacity;
    FThreshold = threshold;
    FBucketOf = hash_detail::TFastMod(capacity);
    hash_detail::MoveChains(old, FTable, FBucketOf);
}

} // namespace qv
