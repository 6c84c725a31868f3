// Insert, lookup and enumeration of the program's hash tables against QHash, with text keys
// (THashTable, THashMap, QHash) and GUID keys (THashTable, QHash).

#include <benchmark/benchmark.h>

#include "foundation/hash_map.h"
#include "foundation/hash_table.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <cstdint>

#include <malloc.h>

using namespace qv;

namespace {

// Each benchmark template fetches its keys through Keys, which picks text or GUID keys by key
// type, and drives a container through an adapter offering Insert, Lookup and Enumerate. Key lists
// are cached per size, so containers with the same key type see the same keys in the same order.
// Insertion is timed with a fresh container per iteration, while lookup and enumeration fill
// theirs before the timed loop. The macro registers each adapter and operation at three sizes, and
// main tunes the allocator before anything runs.
const QList<QString>& TextKeys(int n) {
    static QHash<int, QList<QString>> cache;
    auto it = cache.find(n);
    if (it == cache.end()) {
        QList<QString> keys;
        keys.reserve(n);
        // The product wraps at 32 bits and the multiplier is odd, so different values of i give
        // different keys. For i = 1 the hex part is 9e3779b1, for i = 2 it is 3c6ef362.
        for (int i = 0; i < n; ++i)
            keys.append(QStringLiteral("guest.%1@example.org")
                            .arg(quint32(i) * 2654435761u, 8, 16, QLatin1Char('0')));
        it = cache.insert(n, keys);
    }
    // The reference points into the cache, and inserting another size may move its values, so
    // don't hold it across a call with a different n.
    return *it;
}

const QList<QUuid>& GuidKeys(int n) {
    static QHash<int, QList<QUuid>> cache;
    auto it = cache.find(n);
    if (it == cache.end()) {
        QList<QUuid> keys;
        keys.reserve(n);
        for (int i = 0; i < n; ++i)
            keys.append(QUuid::createUuid());
        it = cache.insert(n, keys);
    }
    return *it;
}

// Adds 1 so that index 0 does not become a null pointer, which would look like a missing entry.
void* AsObject(int i) {
    return reinterpret_cast<void*>(static_cast<std::intptr_t>(i) + 1);
}

// Adapters giving the three containers one face.
template <class K> struct TTable {
    THashTable<K, int> t{DefaultHashCapacity, DefaultHashLoadFactor};
    void Insert(const K& k, int v) { t.Add(k, v); }
    // The fallback 0 is also the value stored for the first key, so a miss and that key can't be
    // told apart here.
    int Lookup(const K& k) const { return t.Get(k, 0); }
    qint64 Enumerate() const {
        qint64 s = 0;
        for (int v : t.Values())
            s += v;
        return s;
    }
};

template <class K> struct TQHash {
    QHash<K, int> t;
    void Insert(const K& k, int v) { t.insert(k, v); }
    int Lookup(const K& k) const { return t.value(k, 0); }
    qint64 Enumerate() const {
        qint64 s = 0;
        for (int v : t)
            s += v;
        return s;
    }
};

struct TMap {
    THashMap t{DefaultHashCapacity, DefaultHashLoadFactor};
    // Mutable because the const Enumerate passes it to GetObjects for filling.
    mutable QList<void*> objects;
    void Insert(const QString& k, int v) { t.Put(k, AsObject(v)); }
    // Returns the stored index plus 1. Sums from this adapter therefore exceed the others by the
    // number of keys: for 1000 keys, 500500 against 499500.
    int Lookup(const QString& k) const {
        return static_cast<int>(reinterpret_cast<std::intptr_t>(t.Get(k)));
    }
    qint64 Enumerate() const {
        t.GetObjects(objects);
        qint64 s = 0;
        for (void* o : objects)
            s += reinterpret_cast<std::intptr_t>(o);
        return s;
    }
};

// The branch must be chosen at compile time because the two lists have different types. C plays no
// part in the choice.
template <class C, class K> const QList<K>& Keys(int n) {
    if constexpr (std::is_same_v<K, QUuid>)
        return GuidKeys(n);
    else
        return TextKeys(n);
}

template <class C, class K> void BM_Insert(benchmark::State& state) {
    const auto& keys = Keys<C, K>(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Built and destroyed inside the loop, so growth from the default capacity and teardown
        // are part of the figure.
        C c;
        for (int i = 0; i < keys.size(); ++i)
            c.Insert(keys[i], i);
        benchmark::DoNotOptimize(c);
    }
    state.SetItemsProcessed(state.iterations() * keys.size());
}

template <class C, class K> void BM_Lookup(benchmark::State& state) {
    const auto& keys = Keys<C, K>(static_cast<int>(state.range(0)));
    C c;
    for (int i = 0; i < keys.size(); ++i)
        c.Insert(keys[i], i);
    for (auto _ : state) {
        qint64 sum = 0;
        // Looks up the very keys that were inserted, in the same order, so this measures hits
        // only.
        for (const K& k : keys)
            sum += c.Lookup(k);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * keys.size());
}

template <class C, class K> void BM_Enumerate(benchmark::State& state) {
    const auto& keys = Keys<C, K>(static_cast<int>(state.range(0)));
    C c;
    for (int i = 0; i < keys.size(); ++i)
        c.Insert(keys[i], i);
    for (auto _ : state)
        benchmark::DoNotOptimize(c.Enumerate());
    state.SetItemsProcessed(state.iterations() * keys.size());
}

// The range gives 1000, 10000 and 100000 keys. The operation is pasted into the function name and
// also starts the reported name, as in Insert/THashMap/1000.
#define QV_HASH_BENCH(op, C, K, name)                                                              \
    BENCHMARK(BM_##op<C, K>)->Name(#op "/" name)->RangeMultiplier(10)->Range(1000, 100000)

QV_HASH_BENCH(Insert, TTable<QString>, QString, "THashTable<QString>");
QV_HASH_BENCH(Insert, TMap, QString, "THashMap");
QV_HASH_BENCH(Insert, TQHash<QString>, QString, "QHash<QString>");
QV_HASH_BENCH(Insert, TTable<QUuid>, QUuid, "THashTable<QUuid>");
QV_HASH_BENCH(Insert, TQHash<QUuid>, QUuid, "QHash<QUuid>");

QV_HASH_BENCH(Lookup, TTable<QString>, QString, "THashTable<QString>");
QV_HASH_BENCH(Lookup, TMap, QString, "THashMap");
QV_HASH_BENCH(Lookup, TQHash<QString>, QString, "QHash<QString>");
QV_HASH_BENCH(Lookup, TTable<QUuid>, QUuid, "THashTable<QUuid>");
QV_HASH_BENCH(Lookup, TQHash<QUuid>, QUuid, "QHash<QUuid>");

QV_HASH_BENCH(Enumerate, TTable<QString>, QString, "THashTable<QString>");
QV_HASH_BENCH(Enumerate, TMap, QString, "THashMap");
QV_HASH_BENCH(Enumerate, TQHash<QString>, QString, "QHash<QString>");
QV_HASH_BENCH(Enumerate, TTable<QUuid>, QUuid, "THashTable<QUuid>");
QV_HASH_BENCH(Enumerate, TQHash<QUuid>, QUuid, "QHash<QUuid>");

} // namespace

int main(int argc, char** argv) {
    // Keep freed memory in the process: every container then reuses its pages from one
    // iteration to the next, and the figures compare the containers rather than the cost of
    // fresh pages from the system.
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    benchmark::Initialize(&argc, argv);
    // An argument the library does not know ends the program before any measurement.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
