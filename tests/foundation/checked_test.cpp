/*
 * Checks that integer arithmetic, narrowing and index tests raise exceptions instead of giving
 * wrong values, and that a failed assertion tells its place.
 */
#include <gtest/gtest.h>

#include "foundation/checked.h"
#include "foundation/qv_assert.h"

#include <climits>

using namespace qv;

TEST(Checked, ArithmeticRaisesInsteadOfWrapping) {
    EXPECT_EQ(CheckedAdd(2147483600, 47), INT_MAX);
    EXPECT_THROW(CheckedAdd(2147483600, 100), EOverflowError);
    EXPECT_THROW(CheckedSub(INT_MIN, 1), EOverflowError);
    // The product is 2 to the power 32, which would wrap to 0 in 32 bits.
    EXPECT_THROW(CheckedMul(65536, 65536), EOverflowError);
    EXPECT_EQ(CheckedNarrow<qint16>(1023), 1023);
    EXPECT_THROW(CheckedNarrow<qint16>(40000), ERangeError);
    // The index must be below the count, so 3 of 3 fails.
    EXPECT_THROW(CheckIndex(3, 3), ERangeError);
    EXPECT_NO_THROW(CheckIndex(2, 3));
}

TEST(Checked, AssertionNamesFileAndLine) {
    try {
        QV_ASSERT(1 + 1 == 3);
        FAIL() << "no exception";
    } catch (const EAssertionFailed& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("checked_test.cpp")));
        EXPECT_TRUE(e.Message().contains(QStringLiteral("line")));
    }
}
