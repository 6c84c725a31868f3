/*
 * Checks the HugeSet functions on a THugeBitset, which holds elements 0 to 2047 in 32-byte chunks
 * of 256 bits. Each test fills its own set, then reads it back through the query functions, the
 * raw bytes or whole-set comparison. Negative numbers down to -255 are ignored, while numbers
 * below that or above 2047 raise ERangeError.
 */
#include <gtest/gtest.h>

#include "foundation/errors.h"
#include "foundation/huge_bitset.h"

using namespace qv;

TEST(HugeBitset, ChunkBoundariesAndLayout) {
    THugeBitset s;
    HugeSetInit(s);
    EXPECT_TRUE(HugeSetIsEmpty(s));
    for (int e : {0, 255, 256, 2047})
        HugeSetInclude(s, e);
    for (int e : {0, 255, 256, 2047})
        EXPECT_TRUE(HugeSetContains(s, e)) << e;
    // Direct neighbours of the included elements, so a bit placed one position off shows up.
    for (int e : {1, 254, 257, 2046})
        EXPECT_FALSE(HugeSetContains(s, e)) << e;
    EXPECT_FALSE(HugeSetIsEmpty(s));
    // Element e is bit e % 8 of byte (e % 256) / 8 of chunk e / 256.
    EXPECT_EQ(s.Chunks[0][0], 0x01);
    EXPECT_EQ(s.Chunks[0][31], 0x80);
    EXPECT_EQ(s.Chunks[1][0], 0x01);
    EXPECT_EQ(s.Chunks[7][31], 0x80);
    for (int e : {0, 255, 256, 2047})
        HugeSetExclude(s, e);
    EXPECT_TRUE(HugeSetIsEmpty(s));
}

TEST(HugeBitset, NoRoleNumbersAreIgnored) {
    // No HugeSetInit here: the test relies on a newly constructed set being empty.
    THugeBitset s;
    HugeSetInclude(s, -1);
    HugeSetInclude(s, -255);
    EXPECT_TRUE(HugeSetIsEmpty(s));
    EXPECT_FALSE(HugeSetContains(s, -1));
    HugeSetInclude(s, 5);
    HugeSetExclude(s, -1);
    EXPECT_TRUE(HugeSetContains(s, 5));
}

TEST(HugeBitset, OutOfRangeRaisesAndChangesNothing) {
    THugeBitset s;
    HugeSetInclude(s, 2047);
    // A full copy, so a stray bit changed anywhere before the throw is noticed.
    const THugeBitset before = s;
    for (int e : {2048, -256, 100000}) {
        EXPECT_THROW(HugeSetInclude(s, e), ERangeError) << e;
        EXPECT_THROW(HugeSetExclude(s, e), ERangeError) << e;
        EXPECT_THROW(HugeSetContains(s, e), ERangeError) << e;
    }
    EXPECT_EQ(s, before);
}

TEST(HugeBitset, UnionAndValueSemantics) {
    THugeBitset a, b;
    HugeSetInclude(a, 3);
    // 700 is in both sets and must survive the union, which an exclusive-or would lose.
    HugeSetInclude(a, 700);
    HugeSetInclude(b, 700);
    HugeSetInclude(b, 1500);
    THugeBitset copy = a;
    HugeSetUnion(a, b);
    for (int e = 0; e <= 2047; ++e)
        EXPECT_EQ(HugeSetContains(a, e), e == 3 || e == 700 || e == 1500) << e;
    EXPECT_FALSE(HugeSetContains(copy, 1500)) << "a copy is independent";
    HugeSetClear(a);
    EXPECT_TRUE(HugeSetIsEmpty(a));
    EXPECT_FALSE(HugeSetIsEmpty(b));
}
