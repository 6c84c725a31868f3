#include <gtest/gtest.h>

#include "foundation/hash_table.h"

#include <climits>
#include <memory>
#include <vector>

using namespace qv;

namespace {

// FNV-1a written out over an explicit byte list.
qint32 ReferenceFnv(const std::vector<quint8>& bytes) {
    quint32 h = 2166136261u;
    for (quint8 b : bytes)
        h = (h ^ b) * 16777619u;
    return static_cast<qint32>(h);
}

template <class K> qint32 DefaultHash(const K& key) {
    return TDefaultEqualityComparer<K>().GetHashCode(key);
}

struct TTwoWords {
    quint32 A;
    quint32 B;
};

const QUuid SampleGuid(QStringLiteral("{01020304-0506-0708-090a-0b0c0d0e0f10}"));

// Hashes the key as its own value, to place keys in chosen buckets; counts equality tests.
struct TIdentityComparer {
    int* Calls = nullptr;
    bool Equals(int a, int b) const {
        if (Calls) ++*Calls;
        return a == b;
    }
    qint32 GetHashCode(int key) const { return key; }
};

// Records its destruction in a shared counter.
struct TCounted {
    explicit TCounted(int* counter) : Counter(counter) {}
    ~TCounted() { ++*Counter; }
    int* Counter;
};

} // namespace

TEST(HashTable, DefaultHashFeedsTheKeyBytesLowByteFirst) {
    const std::vector<quint8> guidBytes = {4, 3, 2, 1, 6, 5, 8, 7, 9, 10, 11, 12, 13, 14, 15, 16};
    std::vector<quint8> pairBytes = guidBytes;
    pairBytes.resize(32, 0);
    struct {
        const char* name;
        qint32 actual;
        std::vector<quint8> bytes;
    } cases[] = {
        {"empty text", DefaultHash(QString()), {}},
        {"text", DefaultHash(QStringLiteral("\u00e9\u20ac")), {0xE9, 0x00, 0xAC, 0x20}},
        {"guid", DefaultHash(SampleGuid), guidBytes},
        {"guid pair", DefaultHash(std::pair<QUuid, QUuid>(SampleGuid, QUuid())), pairBytes},
        {"int16", DefaultHash(qint16(0x1234)), {0x34, 0x12}},
        {"int32", DefaultHash(qint32(0x01020304)), {4, 3, 2, 1}},
        {"int64", DefaultHash(qint64(0x0102030405060708)), {8, 7, 6, 5, 4, 3, 2, 1}},
        {"pointer",
         DefaultHash(reinterpret_cast<void*>(quintptr(0x1122334455667788))),
         {0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11}},
        {"record", DefaultHash(TTwoWords{1, 2}), {1, 0, 0, 0, 2, 0, 0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.actual, ReferenceFnv(c.bytes)) << c.name;
}

TEST(HashTable, StoredHashesAndBucketsOfKnownKeys) {
    THashTable<QString, int> texts(500, 75);
    EXPECT_EQ(DefaultHash(QString()), qint32(2166136261u));
    EXPECT_EQ(texts.HashOf(QString()), 18652614);
    EXPECT_EQ(DefaultHash(QStringLiteral("abc")), -1373726339);
    EXPECT_EQ(texts.HashOf(QStringLiteral("abc")), 773757310);
    THashTable<QUuid, QUuid> guids(500, 75);
    EXPECT_EQ(guids.HashOf(QUuid()), 1768495366);

    // Buckets 114 and 310: the empty text comes first whatever the insertion order.
    texts.Put(QStringLiteral("abc"), 1);
    texts.Put(QString(), 2);
    EXPECT_EQ(texts.Keys().ToArray(), QList<QString>({QString(), QStringLiteral("abc")}));
    EXPECT_EQ(texts.Values().ToArray(), QList<int>({2, 1}));
}

TEST(HashTable, GrowsOnTheInsertionAfterTheThresholdIsPassed) {
    THashTable<int, int> t(500, 75);
    for (int k = 0; k < 376; ++k)
        t.Add(k, k);
    EXPECT_EQ(t.Count(), 376);
    EXPECT_EQ(t.Capacity(), 500);

    // Replacing values above the threshold neither adds entries nor grows.
    t.Add(5, 50);
    EXPECT_EQ(t.Put(6, 60, -1), 6);
    EXPECT_EQ(t.Count(), 376);
    EXPECT_EQ(t.Capacity(), 500);

    t.Add(376, 376);
    EXPECT_EQ(t.Capacity(), 1001);
    for (int k = 377; k < 751; ++k)
        t.Add(k, k);
    EXPECT_EQ(t.Capacity(), 1001);
    t.Add(751, 751);
    EXPECT_EQ(t.Capacity(), 2003);
    EXPECT_EQ(t.Count(), 752);
    for (int k = 0; k < 752; ++k)
        ASSERT_EQ(t.Get(k, -1), k == 5 ? 50 : k == 6 ? 60 : k) << k;

    // Clear keeps the grown bucket array and its threshold (1502).
    t.Clear();
    EXPECT_TRUE(t.IsEmpty());
    EXPECT_FALSE(t.ContainsKey(0));
    EXPECT_EQ(t.Capacity(), 2003);
    for (int k = 0; k < 1503; ++k)
        t.Add(k, k);
    EXPECT_EQ(t.Capacity(), 2003);
    t.Add(1503, 0);
    EXPECT_EQ(t.Capacity(), 4007);
    EXPECT_EQ(t.Size(), 1504);
}

TEST(HashTable, EnumerationFollowsBucketsAndChainsThroughGrowthAndRemoval) {
    // Model of the order: each bucket a list with its head first; growth re-chains the old
    // buckets in ascending order, each from its head, pushing every node onto its new head.
    THashTable<QString, int> t(500, 75);
    std::vector<std::vector<QString>> model(500);
    auto bucketOf = [&](const QString& key) { return t.HashOf(key) % qint32(model.size()); };
    int modelCount = 0;

    for (int i = 0; i < 2000; ++i) {
        const QString key = QStringLiteral("guest-%1").arg(i);
        if (modelCount > static_cast<int>(model.size()) * 75 / 100) {
            std::vector<std::vector<QString>> grown(model.size() * 2 + 1);
            model.swap(grown);
            for (const auto& chain : grown)
                for (const QString& k : chain) {
                    auto& b = model[bucketOf(k)];
                    b.insert(b.begin(), k);
                }
        }
        t.Add(key, i);
        auto& b = model[bucketOf(key)];
        b.insert(b.begin(), key);
        ++modelCount;
        if (i % 7 == 3) { // removals leave free node slots for later insertions
            const QString gone = QStringLiteral("guest-%1").arg(i / 2);
            if (t.ContainsKey(gone)) {
                EXPECT_EQ(t.Remove(gone, -1), i / 2);
                auto& c = model[bucketOf(gone)];
                c.erase(std::find(c.begin(), c.end(), gone));
                --modelCount;
            }
        }
    }
    QList<QString> expected;
    for (const auto& chain : model)
        for (const QString& k : chain)
            expected.append(k);

    EXPECT_EQ(t.Capacity(), qint32(model.size()));
    EXPECT_EQ(t.Count(), modelCount);
    const QList<QString> keys = t.Keys().ToArray();
    ASSERT_EQ(keys, expected);
    const QList<int> values = t.Values().ToArray();
    ASSERT_EQ(values.size(), keys.size());
    for (qsizetype i = 0; i < keys.size(); ++i)
        ASSERT_EQ(values[i], t.Get(keys[i], -1));

    auto e = t.Values().GetEnumerator();
    int steps = 0;
    while (e.MoveNext())
        ++steps;
    EXPECT_EQ(steps, t.Count());
    EXPECT_FALSE(e.MoveNext());
}

TEST(HashTable, SameBucketEnumeratesNewestFirstAndEmptyTableYieldsNothing) {
    THashTable<int, int, TIdentityComparer> t(500, 75);
    auto keys = t.Keys().GetEnumerator();
    EXPECT_FALSE(keys.MoveNext());
    EXPECT_FALSE(keys.MoveNext());

    // Identity hashes 1, 501 and 3 are stored as 2, 502 and 4: buckets 2, 2 and 4.
    t.Add(1, 10);
    t.Add(3, 30);
    t.Add(501, 50);
    EXPECT_EQ(t.Keys().ToArray(), QList<int>({501, 1, 3}));
}

TEST(HashTable, KeyHashWithAllLow31BitsSetIsStoredAsZero) {
    int calls = 0;
    THashTable<int, int, TIdentityComparer> t(TIdentityComparer{&calls}, 500, 75);
    EXPECT_EQ(t.HashOf(INT_MAX), 0);
    EXPECT_EQ(t.HashOf(-1), 0);
    EXPECT_EQ(t.HashOf(-2), INT_MAX);

    t.Put(7, 70);
    t.Put(INT_MAX, 1);
    t.Put(-1, 2);
    EXPECT_EQ(t.Keys().ToArray(), QList<int>({-1, INT_MAX, 7})); // bucket 0 first
    EXPECT_EQ(t.Get(INT_MAX, 0), 1);
    EXPECT_EQ(t.Get(-1, 0), 2);
    EXPECT_EQ(t.Remove(INT_MAX, 0), 1);
    EXPECT_FALSE(t.ContainsKey(INT_MAX));
    EXPECT_TRUE(t.ContainsKey(-1));

    // Keys 1 and 501 share bucket 2 but not their stored hash: only the match is compared.
    t.Add(1, 0);
    t.Add(501, 0);
    calls = 0;
    EXPECT_TRUE(t.ContainsKey(1));
    EXPECT_EQ(calls, 1);
}

TEST(HashTable, LookupsAndChangesNeverFreeTheValues) {
    int destroyed = 0;
    std::vector<std::unique_ptr<TCounted>> owned;
    for (int i = 0; i < 3; ++i)
        owned.push_back(std::make_unique<TCounted>(&destroyed));
    TCounted* a = owned[0].get();
    TCounted* b = owned[1].get();
    TCounted* c = owned[2].get();
    {
        THashTable<QUuid, TCounted*> t(500, 75);
        const QUuid k1 = QUuid::createUuid();
        const QUuid k2 = QUuid::createUuid();

        EXPECT_EQ(t.Put(k1, a, c), c); // new key: the default comes back
        EXPECT_EQ(t.Put(k1, b, c), a); // replaced value comes back
        EXPECT_EQ(t.Count(), 1);
        EXPECT_EQ(t.Get(k2, c), c);
        EXPECT_EQ(t.Get(k2), nullptr);

        TCounted* out = c;
        EXPECT_FALSE(t.GetValue(k2, out));
        EXPECT_EQ(out, c);
        EXPECT_TRUE(t.GetValue(k1, out));
        EXPECT_EQ(out, b);

        EXPECT_TRUE(t.ContainsValue(b));
        EXPECT_FALSE(t.ContainsValue(a));

        EXPECT_EQ(t.Remove(k2, c), c);
        EXPECT_EQ(t.Count(), 1);
        EXPECT_EQ(t.Remove(k1), b);
        EXPECT_EQ(t.Count(), 0);

        t.Add(k1, a);
        t.Add(k2, b);
        t.Clear();
        t.Add(k2, c);
    } // destroying the table frees no value
    EXPECT_EQ(destroyed, 0);
}

TEST(HashTable, CaseInsensitiveComparerKeepsTheFirstKey) {
    THashTable<QString, int, TCaseInsensitiveStringComparer> t(TCaseInsensitiveStringComparer(),
                                                               500, 75);
    EXPECT_EQ(t.Put(QStringLiteral("abc"), 1, 0), 0);
    EXPECT_EQ(t.Put(QStringLiteral("Abc"), 2, 0), 1);
    EXPECT_EQ(t.Count(), 1);
    EXPECT_EQ(t.Keys().ToArray(), QList<QString>({QStringLiteral("abc")}));
    EXPECT_EQ(t.Get(QStringLiteral("ABC")), 2);

    // All letters fold, not only ASCII; the hash is that of the lower-case text.
    t.Put(QStringLiteral("\u00c4rger"), 3);
    EXPECT_EQ(t.Get(QStringLiteral("\u00e4RGER")), 3);
    EXPECT_EQ(TCaseInsensitiveStringComparer().GetHashCode(QStringLiteral("ABC")),
              DefaultHash(QStringLiteral("abc")));

    // The default comparer tells letter case apart.
    THashTable<QString, int> exact(500, 75);
    exact.Put(QStringLiteral("abc"), 1);
    exact.Put(QStringLiteral("Abc"), 2);
    EXPECT_EQ(exact.Count(), 2);
}

TEST(HashTable, FreeHashTableValuesDeletesEachValueOnce) {
    FreeHashTableValues(static_cast<THashTable<int, TCounted*>*>(nullptr));

    int destroyed = 0;
    THashTable<int, TCounted*> t(500, 75);
    for (int k = 0; k < 400; ++k)
        t.Add(k, new TCounted(&destroyed)); // grows once
    FreeHashTableValues(&t);
    EXPECT_EQ(destroyed, 400);
    EXPECT_EQ(t.Count(), 400);
    EXPECT_EQ(t.Get(17, reinterpret_cast<TCounted*>(1)), nullptr); // no dangling reference
    t.Clear();

    // Tables of tables: the inner tables are the values.
    using TInner = THashTable<QUuid, std::pair<QUuid, QUuid>>;
    THashTable<QUuid, TInner*> outer(500, 75);
    for (int i = 0; i < 3; ++i) {
        auto* inner = new TInner(500, 75);
        inner->Put(QUuid::createUuid(), {QUuid::createUuid(), QUuid::createUuid()});
        outer.Put(QUuid::createUuid(), inner);
    }
    FreeHashTableValues(&outer); // the leak checker reports what is not freed
    outer.Clear();
}

TEST(HashTable, RejectsCapacityOrLoadFactorBelowOne) {
    EXPECT_THROW((THashTable<int, int>(0, 75)), ERangeError);
    EXPECT_THROW((THashTable<int, int>(500, 0)), ERangeError);
    EXPECT_THROW((THashTable<int, int>(-1, 75)), ERangeError);
    // A threshold beyond the 32-bit range is an overflow, not a wrapped number.
    EXPECT_THROW((THashTable<int, int>(500, INT_MAX)), EOverflowError);
    // Capacity × load factor may pass the range as long as the threshold itself fits.
    THashTable<int, int> wide(100, INT_MAX);
    for (int k = 0; k < 1000; ++k)
        wide.Add(k, k);
    EXPECT_EQ(wide.Capacity(), 100);
}
