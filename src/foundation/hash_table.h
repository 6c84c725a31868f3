#pragma once

// THashTable<K,V>: the program's own keyed container. A hash table with separate chaining in a
// bucket array that only grows. Its enumeration order (bucket order, each chain from its head)
// reaches files and lists, so the hash of every key type, the growth rule and the chaining are
// fixed and must not change.
//
// The table never frees what it holds; owners whose table is the only store of its value objects
// free them with FreeHashTableValues before they clear or destroy the table.

#include "foundation/checked.h"
#include "foundation/errors.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace qv {

// Every table of the program is made with these arguments.
inline constexpr qint32 DefaultHashCapacity = 500;
inline constexpr qint32 DefaultHashLoadFactor = 75;

// ---------------------------------------------------------------------------------------------
// Default key hash: 32-bit FNV-1a over the key's bytes.

inline constexpr quint32 FnvOffsetBasis = 2166136261u;
inline constexpr quint32 FnvPrime = 16777619u;

inline quint32 Fnv1aByte(quint32 h, quint8 b) {
    return (h ^ b) * FnvPrime;
}

// Feeds bytes as they lie in memory.
inline quint32 Fnv1aBytes(quint32 h, const void* data, std::size_t size) {
    const auto* p = static_cast<const quint8*>(data);
    for (std::size_t i = 0; i < size; ++i)
        h = Fnv1aByte(h, p[i]);
    return h;
}

// A record key hashed and compared by its bytes: no padding, no owned memory.
template <class T>
concept HashRecord = std::is_class_v<T> && std::is_trivially_copyable_v<T> &&
    std::has_unique_object_representations_v<T>;

// Text: its UTF-16 code units, each low byte first.
quint32 Fnv1aFeed(quint32 h, const QString& key);
// GUID: Data1 (4 bytes), Data2 and Data3 (2 bytes each), each low byte first, then Data4's 8 bytes.
quint32 Fnv1aFeed(quint32 h, const QUuid& key);

template <class A, class B> quint32 Fnv1aFeed(quint32 h, const std::pair<A, B>& key);

// Ordinals, enumerations and pointers: their bytes low byte first; records: their memory bytes.
template <class T>
requires(std::is_integral_v<T> || std::is_enum_v<T> || std::is_pointer_v<T> ||
         HashRecord<T>) quint32 Fnv1aFeed(quint32 h, const T& key) {
    if constexpr (std::is_same_v<T, bool>) {
        return Fnv1aByte(h, key ? 1 : 0);
    } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T> || std::is_pointer_v<T>) {
        quint64 v;
        if constexpr (std::is_pointer_v<T>)
            v = reinterpret_cast<std::uintptr_t>(key);
        else if constexpr (std::is_enum_v<T>)
            v = static_cast<quint64>(static_cast<std::underlying_type_t<T>>(key));
        else
            v = static_cast<quint64>(key);
        for (std::size_t i = 0; i < sizeof(T); ++i)
            h = Fnv1aByte(h, quint8(v >> (8 * i)));
        return h;
    } else {
        return Fnv1aBytes(h, &key, sizeof(T));
    }
}

// A pair: the bytes of the first member, then those of the second (a pair of GUIDs gives the
// 32 bytes of the two GUIDs in order).
template <class A, class B> quint32 Fnv1aFeed(quint32 h, const std::pair<A, B>& key) {
    return Fnv1aFeed(Fnv1aFeed(h, key.first), key.second);
}

// The equality and hash a table uses when it is given no comparer: exact equality (text by code
// units, records by bytes, pointers by identity) and the FNV-1a hash above.
template <class T> struct TDefaultEqualityComparer {
    bool Equals(const T& a, const T& b) const {
        if constexpr (std::equality_comparable<T>) {
            return a == b;
        } else {
            static_assert(HashRecord<T>, "no default equality for this type");
            return std::memcmp(&a, &b, sizeof(T)) == 0;
        }
    }
    qint32 GetHashCode(const T& key) const {
        return static_cast<qint32>(Fnv1aFeed(FnvOffsetBasis, key));
    }
};

// Text compared without regard to letter case (all letters, not only ASCII): both equality and
// hash work on the key converted to lower case. Used for tables keyed by names the server sends.
struct TCaseInsensitiveStringComparer {
    bool Equals(const QString& a, const QString& b) const;
    qint32 GetHashCode(const QString& key) const;
};

namespace hash_detail {

// Remainder by a fixed divisor without a division (Lemire's method); exact for all 32-bit values.
class TFastMod {
public:
    explicit TFastMod(quint32 divisor = 1)
        : FDivisor(divisor), FMagic(std::numeric_limits<quint64>::max() / divisor + 1) {}
    quint32 operator()(quint32 value) const {
        const quint64 low = FMagic * value;
        return static_cast<quint32>((static_cast<unsigned __int128>(low) * FDivisor) >> 64);
    }

private:
    quint64 FDivisor;
    quint64 FMagic;
};

// The hash a node stores for a comparer's hash: its low 31 bits plus one, masked to 31 bits.
inline qint32 StoredHash(quint32 comparerHash) {
    return static_cast<qint32>(((comparerHash & 0x7FFFFFFFu) + 1u) & 0x7FFFFFFFu);
}

// Capacity after a growth: 2 × capacity + 1, raising EOverflowError past the type's range.
template <std::integral T> T GrownCapacity(T capacity) {
    return CheckedAdd<T>(CheckedMul<T>(capacity, 2), 1);
}

// capacity × load factor div 100. The product is formed in 128 bits, so only a threshold that
// itself leaves the range of T raises EOverflowError.
template <std::integral T> T ThresholdOf(T capacity, T loadFactor) {
    const __int128 t = static_cast<__int128>(capacity) * static_cast<__int128>(loadFactor) / 100;
    if (t > static_cast<__int128>(std::numeric_limits<T>::max()))
        throw EOverflowError(QStringLiteral("Arithmetic overflow"));
    return static_cast<T>(t);
}

// Storage of a table's nodes: slots handed out from chunks that double from 8 nodes up to
// about 32 KB, with freed slots kept on a list for reuse. Chunks stay below the allocator's
// mapping threshold, so a growing table neither moves its nodes nor asks the system for fresh
// pages on every growth. The pool constructs and destroys nothing: its owner destroys every live
// node before Reset or destruction.
template <class Node> class TNodePool {
public:
    TNodePool() = default;
    TNodePool(const TNodePool&) = delete;
    TNodePool& operator=(const TNodePool&) = delete;
    ~TNodePool() { Reset(); }

    void* Allocate() {
        if (FFree != nullptr) {
            void* slot = FFree;
            FFree = *std::launder(static_cast<void**>(slot));
            return slot;
        }
        if (FCursor == FChunkEnd) NewChunk();
        void* slot = FCursor;
        FCursor += sizeof(Node);
        return slot;
    }

    void Deallocate(void* slot) {
        ::new (slot) void*(FFree);
        FFree = slot;
    }

    // Returns every chunk; all nodes must have been destroyed.
    void Reset() {
        for (void* chunk : FChunks)
            ::operator delete(chunk, std::align_val_t(alignof(Node)));
        FChunks.clear();
        FCursor = FChunkEnd = nullptr;
        FFree = nullptr;
        FNextChunkNodes = FirstChunkNodes;
    }

private:
    static constexpr std::size_t FirstChunkNodes = 8;
    static constexpr std::size_t MaxChunkNodes =
        std::max<std::size_t>(FirstChunkNodes, 32768 / sizeof(Node));
    static_assert(sizeof(Node) >= sizeof(void*) && alignof(Node) >= alignof(void*));

    void NewChunk() {
        FChunks.reserve(FChunks.size() + 1);
        const std::size_t bytes = FNextChunkNodes * sizeof(Node);
        auto* chunk = static_cast<char*>(::operator new(bytes, std::align_val_t(alignof(Node))));
        FChunks.push_back(chunk);
        FCursor = chunk;
        FChunkEnd = chunk + bytes;
        FNextChunkNodes = std::min(FNextChunkNodes * 2, MaxChunkNodes);
    }

    std::vector<void*> FChunks;
    char* FCursor = nullptr;
    char* FChunkEnd = nullptr;
    void* FFree = nullptr;
    std::size_t FNextChunkNodes = FirstChunkNodes;
};

// Destroys every node of the chains and leaves every bucket empty; the nodes' pool is the
// owner's to reset.
template <class Node> void DestroyChains(std::vector<Node*>& table) {
    for (Node*& head : table) {
        for (Node* n = head; n != nullptr;) {
            Node* next = n->FNext;
            std::destroy_at(n);
            n = next;
        }
        head = nullptr;
    }
}

// Moves every chain of old (buckets ascending, each chain from its head) node by node onto the
// heads of the buckets of table that bucketOf gives for the stored hashes. No key is hashed again.
template <class Node>
void MoveChains(const std::vector<Node*>& old, std::vector<Node*>& table,
                const TFastMod& bucketOf) {
    for (Node* head : old) {
        for (Node* n = head; n != nullptr;) {
            Node* next = n->FNext;
            Node*& bucket = table[bucketOf(static_cast<quint32>(n->FHash))];
            n->FNext = bucket;
            bucket = n;
            n = next;
        }
    }
}

} // namespace hash_detail

template <class K, class V, class KeyComparer, class ValueComparer> class THashTable;

template <class K, class V, class KC, class VC>
void FreeHashTableValues(THashTable<K, V*, KC, VC>* table);

// ---------------------------------------------------------------------------------------------

template <class K, class V, class KeyComparer = TDefaultEqualityComparer<K>,
          class ValueComparer = TDefaultEqualityComparer<V>>
class THashTable {
    struct THashNode {
        THashNode* FNext; // next node of the bucket, null at the end
        qint32 FHash;     // stored hash, 0 .. 2147483647
        K FKey;
        V FValue;
    };

    template <bool OfKeys> class TEnumerator;
    template <bool OfKeys> class TIterator;
    template <bool OfKeys> class TCollection;

public:
    using TKeyEnumerator = TEnumerator<true>;
    using TValueEnumerator = TEnumerator<false>;
    using TKeyCollection = TCollection<true>;
    using TValueCollection = TCollection<false>;

    // Capacity (number of buckets) and LoadFactor (percent) must both be at least 1.
    THashTable(KeyComparer keyComparer, ValueComparer valueComparer, qint32 capacity,
               qint32 loadFactor)
        : FKeyComparer(std::move(keyComparer)), FValueComparer(std::move(valueComparer)) {
        if (capacity < 1 || loadFactor < 1)
            throw ERangeError(QStringLiteral("Hash table needs a capacity and load factor of 1 "
                                             "or more (%1, %2)")
                                  .arg(capacity)
                                  .arg(loadFactor));
        FThreshold = hash_detail::ThresholdOf(capacity, loadFactor);
        FCapacity = capacity;
        FLoadFactor = loadFactor;
        FBucketOf = hash_detail::TFastMod(static_cast<quint32>(capacity));
        FTable.assign(static_cast<std::size_t>(capacity), nullptr);
    }
    THashTable(KeyComparer keyComparer, qint32 capacity, qint32 loadFactor)
        : THashTable(std::move(keyComparer), ValueComparer(), capacity, loadFactor) {}
    THashTable(qint32 capacity, qint32 loadFactor)
        : THashTable(KeyComparer(), ValueComparer(), capacity, loadFactor) {}

    THashTable(const THashTable&) = delete;
    THashTable& operator=(const THashTable&) = delete;

    ~THashTable() { Clear(); }

    qint32 Count() const { return FCount; }
    qint32 Size() const { return FCount; }
    bool IsEmpty() const { return FCount == 0; }
    // Number of buckets.
    qint32 Capacity() const { return FCapacity; }

    // The hash a node stores: the comparer's hash with its low 31 bits plus one, masked to
    // 31 bits (a comparer hash with all low 31 bits set gives 0).
    qint32 HashOf(const K& key) const {
        return hash_detail::StoredHash(static_cast<quint32>(FKeyComparer.GetHashCode(key)));
    }

    bool ContainsKey(const K& key) const { return Find(key, HashOf(key)) != nullptr; }

    bool ContainsValue(const V& value) const {
        for (const THashNode* head : FTable)
            for (const THashNode* n = head; n != nullptr; n = n->FNext)
                if (FValueComparer.Equals(n->FValue, value)) return true;
        return false;
    }

    // True and value set when the key is present; False and value untouched otherwise.
    bool GetValue(const K& key, V& value) const {
        const THashNode* n = Find(key, HashOf(key));
        if (n == nullptr) return false;
        value = n->FValue;
        return true;
    }

    V Get(const K& key, const V& defaultValue = V()) const {
        const THashNode* n = Find(key, HashOf(key));
        return n == nullptr ? defaultValue : n->FValue;
    }

    // Stores value under key; an existing key keeps its node and only gets the new value.
    void Add(const K& key, const V& value) {
        const qint32 hash = HashOf(key);
        if (THashNode* n = Find(key, hash)) {
            n->FValue = value;
            return;
        }
        Insert(hash, key, value);
    }

    // As Add; returns the value replaced, or defaultValue when the key was new.
    V Put(const K& key, const V& value, const V& defaultValue = V()) {
        const qint32 hash = HashOf(key);
        if (THashNode* n = Find(key, hash)) {
            V old = std::move(n->FValue);
            n->FValue = value;
            return old;
        }
        Insert(hash, key, value);
        return defaultValue;
    }

    // Removes the entry and returns its value (which is not freed); defaultValue when absent.
    V Remove(const K& key, const V& defaultValue = V()) {
        const qint32 hash = HashOf(key);
        THashNode** link = &FTable[FBucketOf(static_cast<quint32>(hash))];
        for (THashNode* n = *link; n != nullptr; n = *link) {
            if (n->FHash == hash && FKeyComparer.Equals(n->FKey, key)) {
                *link = n->FNext;
                V result = std::move(n->FValue);
                std::destroy_at(n);
                FNodes.Deallocate(n);
                --FCount;
                return result;
            }
            link = &n->FNext;
        }
        return defaultValue;
    }

    // Removes every entry; the number of buckets stays.
    void Clear() {
        hash_detail::DestroyChains(FTable);
        FNodes.Reset();
        FCount = 0;
    }

    TKeyCollection Keys() const { return TKeyCollection(this); }
    TValueCollection Values() const { return TValueCollection(this); }

private:
    template <class K2, class V2, class KC2, class VC2>
    friend void FreeHashTableValues(THashTable<K2, V2*, KC2, VC2>* table);

    THashNode* Find(const K& key, qint32 hash) const {
        for (THashNode* n = FTable[FBucketOf(static_cast<quint32>(hash))]; n != nullptr;
             n = n->FNext)
            if (n->FHash == hash && FKeyComparer.Equals(n->FKey, key)) return n;
        return nullptr;
    }

    // Stores a new key at the head of its bucket, growing the table first while the count
    // lies above the threshold.
    void Insert(qint32 hash, const K& key, const V& value) {
        while (FCount > FThreshold)
            Rehash();
        const qint32 newCount = CheckedAdd(FCount, 1);
        THashNode*& head = FTable[FBucketOf(static_cast<quint32>(hash))];
        void* slot = FNodes.Allocate();
        try {
            head = ::new (slot) THashNode{head, hash, key, value};
        } catch (...) {
            FNodes.Deallocate(slot);
            throw;
        }
        FCount = newCount;
    }

    // Grows to 2 × capacity + 1 buckets, moving each old chain (buckets ascending, each chain
    // from its head) node by node onto the heads of the new buckets. No key is hashed again.
    void Rehash() {
        const qint32 capacity = hash_detail::GrownCapacity(FCapacity);
        const qint32 threshold = hash_detail::ThresholdOf(capacity, FLoadFactor);
        std::vector<THashNode*> old(static_cast<std::size_t>(capacity), nullptr);
        old.swap(FTable);
        FCapacity = capacity;
        FThreshold = threshold;
        FBucketOf = hash_detail::TFastMod(static_cast<quint32>(capacity));
        hash_detail::MoveChains(old, FTable, FBucketOf);
    }

    // Walks the live table: buckets ascending, each chain from its head. No key may be added
    // or removed while an enumerator is in use.
    template <bool OfKeys> class TEnumerator {
    public:
        explicit TEnumerator(const THashTable* map) : FMap(map) {}

        bool MoveNext() {
            if (FNode != nullptr) {
                FNode = FNode->FNext;
                if (FNode != nullptr) return true;
            }
            const auto last = static_cast<qint32>(FMap->FTable.size()) - 1;
            while (FIndex < last) {
                ++FIndex;
                FNode = FMap->FTable[FIndex];
                if (FNode != nullptr) return true;
            }
            return false;
        }

        // Defined only after MoveNext returned True.
        const auto& Current() const {
            if constexpr (OfKeys)
                return FNode->FKey;
            else
                return FNode->FValue;
        }

    private:
        friend class TIterator<OfKeys>;
        const THashTable* FMap;
        qint32 FIndex = -1;
        const THashNode* FNode = nullptr;
    };

    template <bool OfKeys> class TIterator {
    public:
        using value_type = std::conditional_t<OfKeys, K, V>;
        using difference_type = std::ptrdiff_t;
        TIterator() : FEnum(nullptr) {}
        explicit TIterator(const THashTable* map) : FEnum(map) { FEnum.MoveNext(); }
        const value_type& operator*() const { return FEnum.Current(); }
        TIterator& operator++() {
            FEnum.MoveNext();
            return *this;
        }
        void operator++(int) { FEnum.MoveNext(); }
        bool operator==(std::default_sentinel_t) const { return FEnum.FNode == nullptr; }

    private:
        TEnumerator<OfKeys> FEnum;
    };

    // A view of the keys or the values in enumeration order.
    template <bool OfKeys> class TCollection {
    public:
        using value_type = std::conditional_t<OfKeys, K, V>;
        explicit TCollection(const THashTable* map) : FMap(map) {}
        qint32 Count() const { return FMap->FCount; }
        TEnumerator<OfKeys> GetEnumerator() const { return TEnumerator<OfKeys>(FMap); }
        TIterator<OfKeys> begin() const { return TIterator<OfKeys>(FMap); }
        std::default_sentinel_t end() const { return {}; }
        QList<value_type> ToArray() const {
            QList<value_type> result;
            result.reserve(FMap->FCount);
            for (const value_type& item : *this)
                result.append(item);
            return result;
        }

    private:
        const THashTable* FMap;
    };

    qint32 FCapacity = 0;
    std::vector<THashNode*> FTable; // bucket heads, null for an empty bucket
    qint32 FLoadFactor = 0;
    qint32 FThreshold = 0;
    qint32 FCount = 0;
    [[no_unique_address]] KeyComparer FKeyComparer;
    [[no_unique_address]] ValueComparer FValueComparer;
    hash_detail::TFastMod FBucketOf;
    hash_detail::TNodePool<THashNode> FNodes;
};

// Deletes every value object of a table whose values are objects, in enumeration order, and
// leaves null in their place; the entries stay (Count is unchanged) until the owner clears or
// destroys the table. Does nothing for a null table.
template <class K, class V, class KC, class VC>
void FreeHashTableValues(THashTable<K, V*, KC, VC>* table) {
    if (table == nullptr) return;
    for (auto* head : table->FTable) {
        for (auto* n = head; n != nullptr; n = n->FNext) {
            delete n->FValue;
            n->FValue = nullptr;
        }
    }
}

} // namespace qv
