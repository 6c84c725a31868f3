/*
 * Checks a string-keyed hash map that stores plain object pointers and leaves their ownership to
 * the caller. Keys match without regard to ASCII letter case, in the hash as well as in the
 * comparison. The tests pin down exact hashes, growth steps and bucket order, so a change to the
 * hash or to the place where new nodes go shows up here even if lookups still work.
 */
#include <gtest/gtest.h>

#include "foundation/hash_map.h"

#include <vector>

using namespace qv;

TEST(HashMap, HashFoldsOnlyAsciiLettersAndWraps) {
    // Each step is hash × 31 + character, with a to z taken as capitals: "abc" gives (65 × 31 +
    // 66) × 31 + 67 = 64578.
    struct {
        const char16_t* key;
        quint32 hash;
    } cases[] = {
        {u"", 0},
        {u"abc", 64578},
        {u"ABC", 64578},
        {u"aBc", 64578},
        {u"abcdefgh", 2042300548u}, // 1848878237828 modulo 2^32
        {u"\u00e4", 0xE4},          // other letters keep their case
        {u"\u00c4", 0xC4},
        {u"a1-z", ((65u * 31 + '1') * 31 + '-') * 31 + 'Z'},
    };
    for (const auto& c : cases)
        EXPECT_EQ(THashMap::HashOf(QString::fromUtf16(c.key)), c.hash);

    EXPECT_TRUE(THashMap::KeysEqual(QStringLiteral("Field_1"), QStringLiteral("fIELD_1")));
    EXPECT_FALSE(THashMap::KeysEqual(QStringLiteral("\u00e4"), QStringLiteral("\u00c4")));
    EXPECT_FALSE(THashMap::KeysEqual(QStringLiteral("ab"), QStringLiteral("abc")));
    // '@' and '`' lie next to the letters but are no letters.
    EXPECT_FALSE(THashMap::KeysEqual(QStringLiteral("@"), QStringLiteral("`")));
}

TEST(HashMap, KeysMatchWithoutAsciiCaseAndKeepTheFirstSpelling) {
    int first = 1, second = 2, other = 3;
    THashMap m(500, 75);
    EXPECT_EQ(m.Put(QStringLiteral("abc"), &first), nullptr);
    // Put hands back the object it replaces, or null for a new key.
    EXPECT_EQ(m.Put(QStringLiteral("ABC"), &second), &first);
    EXPECT_EQ(m.Count(), 1u);
    EXPECT_EQ(m.Get(QStringLiteral("Abc")), &second);
    EXPECT_TRUE(m.ContainsKey(QStringLiteral("aBC")));

    // ä and Ä are two keys.
    m.Put(QStringLiteral("\u00e4"), &first);
    m.Put(QStringLiteral("\u00c4"), &other);
    EXPECT_EQ(m.Count(), 3u);
    EXPECT_EQ(m.Get(QStringLiteral("\u00e4")), &first);

    QString key = QStringLiteral("unchanged");
    // Searches by object instead of key and writes the key it was found under into the second
    // argument.
    EXPECT_TRUE(m.RemoveObject(&second, key));
    EXPECT_EQ(key, QStringLiteral("abc")); // the stored spelling
    EXPECT_FALSE(m.ContainsKey(QStringLiteral("ABC")));
}

TEST(HashMap, GrowsOnTheInsertionAfterTheThresholdIsPassed) {
    int obj = 0;
    THashMap m(500, 75);
    // The threshold is 75 % of 500, or 375, and is compared with the count before an insertion.
    // The 376th key goes in at a count of 375, without growth; the 377th finds 376 and grows the
    // map to 2 × 500 + 1.
    for (int k = 0; k < 376; ++k)
        m.Put(QString::number(k), &obj);
    EXPECT_EQ(m.Capacity(), 500u);
    m.Put(QStringLiteral("7"), nullptr); // replacement: no growth
    EXPECT_EQ(m.Capacity(), 500u);
    EXPECT_EQ(m.Count(), 376u);
    m.Put(QStringLiteral("376"), &obj);
    EXPECT_EQ(m.Capacity(), 1001u);
    // The new threshold is 750, so key "750" still fits and "751" brings 2 × 1001 + 1 = 2003.
    for (int k = 377; k < 751; ++k)
        m.Put(QString::number(k), &obj);
    EXPECT_EQ(m.Capacity(), 1001u);
    m.Put(QStringLiteral("751"), &obj);
    EXPECT_EQ(m.Capacity(), 2003u);
    for (int k = 0; k < 752; ++k)
        ASSERT_EQ(m.Get(QString::number(k)), k == 7 ? nullptr : &obj);

    m.Clear();
    EXPECT_EQ(m.Count(), 0u);
    // Clearing drops the entries but keeps the grown capacity.
    EXPECT_EQ(m.Capacity(), 2003u);
    EXPECT_EQ(m.Get(QStringLiteral("1")), nullptr);
}

TEST(HashMap, OrderRemovalAndObjectsAreTheCallersAffair) {
    // Buckets of 500: "" 0, "b" 66, "N" and "abc" both 78.
    std::vector<int> objects(5);
    int* o = objects.data();
    {
        THashMap m(500, 75);
        // Starts with an entry to show that GetObjects empties the list first.
        QList<void*> list{o + 4};
        m.GetObjects(list);
        EXPECT_TRUE(list.isEmpty());

        m.Put(QStringLiteral("abc"), o + 0);
        m.Put(QStringLiteral("N"), o + 1);
        m.Put(QStringLiteral("b"), o + 2);
        m.Put(QString(), o + 3);
        m.GetObjects(list);
        // Buckets come in rising order, and within bucket 78 the newer "N" stands before "abc".
        EXPECT_EQ(list, QList<void*>({o + 3, o + 2, o + 1, o + 0}));

        EXPECT_EQ(m.Remove(QStringLiteral("zz")), nullptr);
        EXPECT_EQ(m.Count(), 4u);
        // Takes the front node out of a shared bucket; "abc" behind it must stay reachable.
        EXPECT_EQ(m.Remove(QStringLiteral("n")), o + 1);
        EXPECT_EQ(m.Count(), 3u);
        EXPECT_EQ(m.Get(QStringLiteral("abc")), o + 0);

        // One object under two keys: the first in bucket order goes.
        m.Put(QStringLiteral("abc"), o + 3);
        QString key = QStringLiteral("before");
        EXPECT_TRUE(m.RemoveObject(o + 3, key));
        EXPECT_EQ(key, QString());
        EXPECT_TRUE(m.RemoveObject(o + 3, key));
        EXPECT_EQ(key, QStringLiteral("abc"));
        key = QStringLiteral("before");
        EXPECT_FALSE(m.RemoveObject(o + 3, key));
        // A failed search leaves the caller's key untouched.
        EXPECT_EQ(key, QStringLiteral("before"));

        // A stored null is found and removed, but reported as no object.
        m.Put(QStringLiteral("empty"), nullptr);
        // False here does not mean that nothing happened: the key is written and the entry
        // removed.
        EXPECT_FALSE(m.RemoveObject(nullptr, key));
        EXPECT_EQ(key, QStringLiteral("empty"));
        EXPECT_FALSE(m.ContainsKey(QStringLiteral("empty")));

        // Slots of removed nodes are reused.
        m.Put(QStringLiteral("x"), o + 4);
        m.Put(QStringLiteral("y"), o + 4);
        // "b" is the one entry left from before, joined by "x" and "y".
        EXPECT_EQ(m.Count(), 3u);
        EXPECT_EQ(m.Get(QStringLiteral("B")), o + 2);
    } // the map frees none of the objects (they live on the stack)
}

TEST(HashMap, RejectsCapacityOrLoadFactorBelowOne) {
    EXPECT_THROW(THashMap(0, 75), ERangeError);
    EXPECT_THROW(THashMap(500, 0), ERangeError);
}
