#include "foundation/hash_map.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace qv {

namespace {

inline char16_t UpperAscii(char16_t c) {
    return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
}

} // namespace

THashMap::THashMap(quint32 capacity, quint32 loadFactor) {
    if (capacity < 1 || loadFactor < 1)
        throw ERangeError(
            QStringLiteral("Hash map needs a capacity and load factor of 1 or more (%1, %2)")
                .arg(capacity)
                .arg(loadFactor));
    FThreshold = hash_detail::ThresholdOf(capacity, loadFactor);
    FCapacity = capacity;
    FLoadFactor = loadFactor;
    FBucketOf = hash_detail::TFastMod(capacity);
    FTable.assign(capacity, -1);
}

THashMap::~THashMap() = default;

quint32 THashMap::HashOf(const QString& key) {
    quint32 h = 0;
    const auto* p = key.utf16();
    for (qsizetype i = 0, n = key.size(); i < n; ++i)
        h = h * 31u + UpperAscii(p[i]);
    return h;
}

bool THashMap::KeysEqual(const QString& key1, const QString& key2) {
    const qsizetype n = key1.size();
    if (key2.size() != n) return false;
    const auto* a = key1.utf16();
    const auto* b = key2.utf16();
    for (qsizetype i = 0; i < n; ++i)
        if (a[i] != b[i] && UpperAscii(a[i]) != UpperAscii(b[i])) return false;
    return true;
}

qint32 THashMap::Find(const QString& key, quint32 hash) const {
    for (qint32 n = FTable[FBucketOf(hash)]; n >= 0;) {
        const THashNode& node = FNodes[n];
        if (node.FHash == hash && KeysEqual(node.FKey, key)) return n;
        n = node.FNext;
    }
    return -1;
}

bool THashMap::ContainsKey(const QString& key) const {
    return Find(key, HashOf(key)) >= 0;
}

void* THashMap::Get(const QString& key) const {
    const qint32 n = Find(key, HashOf(key));
    return n < 0 ? nullptr : FNodes[n].FData;
}

void* THashMap::Put(const QString& key, void* obj) {
    const quint32 hash = HashOf(key);
    const qint32 found = Find(key, hash);
    if (found >= 0) return std::exchange(FNodes[found].FData, obj);

    while (FCount > FThreshold)
        Rehash();
    const quint32 newCount = CheckedAdd(FCount, 1u);
    // Node indexes are signed 32-bit; count and node slots stay below that limit.
    if (newCount > static_cast<quint32>(std::numeric_limits<qint32>::max()))
        throw EOverflowError(QStringLiteral("Arithmetic overflow"));
    qint32& head = FTable[FBucketOf(hash)];
    qint32 n;
    if (FFreeNode >= 0) {
        n = FFreeNode;
        THashNode& node = FNodes[n];
        FFreeNode = node.FNext;
        node = THashNode{hash, head, key, obj};
    } else {
        n = static_cast<qint32>(FNodes.size());
        FNodes.push_back(THashNode{hash, head, key, obj});
    }
    head = n;
    FCount = newCount;
    return nullptr;
}

void* THashMap::Remove(const QString& key) {
    const quint32 hash = HashOf(key);
    qint32* link = &FTable[FBucketOf(hash)];
    for (qint32 n = *link; n >= 0; n = *link) {
        THashNode& node = FNodes[n];
        if (node.FHash == hash && KeysEqual(node.FKey, key)) {
            *link = node.FNext;
            void* result = node.FData;
            node.FKey = QString();
            node.FData = nullptr;
            node.FNext = FFreeNode;
            FFreeNode = n;
            --FCount;
            return result;
        }
        link = &node.FNext;
    }
    return nullptr;
}

bool THashMap::RemoveObject(void* obj, QString& key) {
    for (qint32 head : FTable) {
        for (qint32 n = head; n >= 0; n = FNodes[n].FNext) {
            if (FNodes[n].FData == obj) {
                key = FNodes[n].FKey;
                return Remove(key) != nullptr;
            }
        }
    }
    return false;
}

void THashMap::GetObjects(QList<void*>& objs) const {
    objs.clear();
    objs.reserve(FCount);
    for (qint32 head : FTable)
        for (qint32 n = head; n >= 0; n = FNodes[n].FNext)
            objs.append(FNodes[n].FData);
}

void THashMap::Clear() {
    std::fill(FTable.begin(), FTable.end(), -1);
    FNodes.clear();
    FFreeNode = -1;
    FCount = 0;
}

// Grows to 2 × capacity + 1 buckets, moving each old chain (buckets ascending, each chain from
// its head) node by node onto the heads of the new buckets. No key is hashed again.
void THashMap::Rehash() {
    const quint32 capacity = hash_detail::GrownCapacity(FCapacity);
    const quint32 threshold = hash_detail::ThresholdOf(capacity, FLoadFactor);
    std::vector<qint32> old(capacity, -1);
    old.swap(FTable);
    FCapacity = capacity;
    FThreshold = threshold;
    FBucketOf = hash_detail::TFastMod(capacity);
    for (qint32 head : old) {
        for (qint32 n = head; n >= 0;) {
            THashNode& node = FNodes[n];
            const qint32 next = node.FNext;
            qint32& bucket = FTable[FBucketOf(node.FHash)];
            node.FNext = bucket;
            bucket = n;
            n = next;
        }
    }
}

} // namespace qv
