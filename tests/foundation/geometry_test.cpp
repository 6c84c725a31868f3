/*
 * Checks rectangle, point and angle helpers in whole numbers and in floats. Besides plain results,
 * the tests fix how fractions are rounded, which differs between the conversions, and that
 * whole-number results outside the range of int throw EOverflowError instead of wrapping round.
 * Expected values are written out as constants, so they do not depend on the helpers under test.
 */
#include <gtest/gtest.h>

#include "foundation/geometry.h"

#include <climits>
#include <cmath>

using namespace qv;

TEST(Geometry, EdgeMiddlesAndCorners) {
    // Width and height are odd so that the middles fall on halves: 20 + 7 / 2 is 23.5, which
    // whole-number division would turn into 23.
    const TGPRect r{10, 20, 5, 7};
    EXPECT_EQ(RectLeftCenter(r), (TGPPointF{10, 23.5f}));
    EXPECT_EQ(RectRightCenter(r), (TGPPointF{15, 23.5f}));
    EXPECT_EQ(RectTopCenter(r), (TGPPointF{12.5f, 20}));
    EXPECT_EQ(RectBottomCenter(r), (TGPPointF{12.5f, 27}));
    EXPECT_EQ(RectTopLeft(r), (TGPPointF{10, 20}));
    EXPECT_EQ(RectTopRight(r), (TGPPointF{15, 20}));
    EXPECT_EQ(RectBottomLeft(r), (TGPPointF{10, 27}));
    EXPECT_EQ(RectBottomRight(r), (TGPPointF{15, 27}));
    EXPECT_EQ(MakePointF(-3, 4), (TGPPointF{-3, 4}));
    // The middle of a huge rectangle is computed without integer overflow.
    EXPECT_FLOAT_EQ(RectTopCenter({INT_MAX, 0, INT_MAX, 0}).X, 1.5f * float(INT_MAX));
    EXPECT_THROW(RectBottomRight({INT_MAX, 0, 1, 0}), EOverflowError);
}

TEST(Geometry, Angles) {
    struct Case {
        // The remainder of a negative number is negative in C++ and needs 360 added: -721 leaves
        // -1, which becomes 359. INT_MIN leaves -128 and so gives 232; negating it first would
        // overflow.
        qint32 in, out;
    } ints[] = {{-90, 270},  {720, 0}, {359, 359},     {360, 0},      {-360, 0},
                {-721, 359}, {0, 0},   {INT_MIN, 232}, {INT_MAX, 127}};
    for (const Case& c : ints)
        EXPECT_EQ(NormalizeAngle(c.in), c.out) << c.in;
    struct FCase {
        float in, out;
    } floats[] = {{360.0f, 0.0f}, {-90.0f, 270.0f}, {725.5f, 5.5f}, {-0.5f, 359.5f}, {0, 0}};
    for (const FCase& c : floats)
        EXPECT_FLOAT_EQ(NormalizeAngleF(c.in), c.out) << c.in;
    // Values where adding 360 no longer changes the float, and tiny negative values whose sum
    // with 360 rounds to 360, still land in [0, 360).
    for (float a : {1e30f, -1e30f, -1e-10f, INFINITY, NAN}) {
        // Infinity and NaN must give a number in range too. A NaN result would fail here, since
        // comparisons with it are false.
        const float n = NormalizeAngleF(a);
        EXPECT_GE(n, 0.0f) << a;
        EXPECT_LT(n, 360.0f) << a;
    }
}

TEST(Geometry, NormalizeInflateOffset) {
    // A negative size moves the origin to the other side: x is 10 - 4 = 6 and the width 4.
    EXPECT_EQ(NormalizeRect({10, 10, -4, -6}), (TGPRect{6, 4, 4, 6}));
    EXPECT_EQ(NormalizeRect({10, 10, 4, 6}), (TGPRect{10, 10, 4, 6}));
    EXPECT_EQ(NormalizeRectF({1, 1, -0.5f, 2}), (TGPRectF{0.5f, 1, 0.5f, 2}));
    // INT_MIN has no positive counterpart in an int.
    EXPECT_THROW(NormalizeRect({0, 0, INT_MIN, 0}), EOverflowError);

    // Each side moves, so the size changes by twice the amount: x is 10 - 2 = 8 and the width 4 +
    // 2 × 2 = 8. The negative amount shrinks the height from 6 to 4.
    EXPECT_EQ(InflateGPRect({10, 10, 4, 6}, 2, -1), (TGPRect{8, 11, 8, 4}));
    EXPECT_EQ(InflateGPRectF({1.5f, 1, 1, 1}, 1, 2), (TGPRectF{0.5f, -1, 3, 5}));
    EXPECT_THROW(InflateGPRect({INT_MIN, 0, 0, 0}, 1, 0), EOverflowError);

    EXPECT_EQ(OffsetGPRect({1, 2, 3, 4}, -5, 5), (TGPRect{-4, 7, 3, 4}));
    EXPECT_EQ(OffsetGPRectF({1, 2, 3, 4}, 1, 1), (TGPRectF{2, 3, 3, 4}));
    EXPECT_EQ(OffsetGPRectF({1, 2, 3, 4}, 0.5f, -0.5f), (TGPRectF{1.5f, 1.5f, 3, 4}));
    EXPECT_THROW(OffsetGPRect({INT_MAX, 0, 0, 0}, 1, 0), EOverflowError);
}

TEST(Geometry, ConversionsBetweenRectangleForms) {
    EXPECT_EQ(RectRecToTRect({1, 2, 3, 4}), (TRect{1, 2, 4, 6}));
    EXPECT_THROW(RectRecToTRect({INT_MAX, 0, 1, 0}), EOverflowError);

    // Takes edges, not a size. Left and top are cut towards zero, so -1.5 becomes -1; right and
    // bottom are cut and raised by one, so even a whole 4.0 becomes 5.
    EXPECT_EQ(FloatBoundsToRect(1.9, -1.5, 3.2, 4.0), (TRect{1, -1, 4, 5}));
    EXPECT_THROW(FloatBoundsToRect(1e10, 0, 0, 0), EOverflowError);
    EXPECT_THROW(FloatBoundsToRect(NAN, 0, 0, 0), EOverflowError);

    // Here the size is rounded up and added to the cut origin: 1 + 4 = 5 and 2 + 1 = 3. Rounding
    // up the true right edge, 5.2, would give 6.
    EXPECT_EQ(GPRectFToTRect({1.7f, 2.2f, 3.5f, 0.2f}), (TRect{1, 2, 5, 3}));

    struct PCase {
        // Halves go to the even neighbour: 0.5 and -0.5 become 0, 1.5 becomes 2, and 2.5 becomes 2
        // as well.
        TGPPointF in;
        TPoint out;
    } points[] = {{{0.5f, 1.5f}, {0, 2}},
                  {{2.5f, -0.5f}, {2, 0}},
                  {{-1.5f, 1.49f}, {-2, 1}},
                  {{10.51f, -2.6f}, {11, -3}}};
    for (const PCase& c : points)
        EXPECT_EQ(GPPointFToTPoint(c.in), c.out) << c.in.X << "," << c.in.Y;
    EXPECT_THROW(GPPointFToTPoint({3e9f, 0}), EOverflowError);

    EXPECT_EQ(TRectToGPRect({1, 2, 4, 6}), (TGPRect{1, 2, 3, 4}));
    // Both edges fit into an int, but the width between them does not.
    EXPECT_THROW(TRectToGPRect({INT_MIN, 0, INT_MAX, 0}), EOverflowError);
    EXPECT_EQ(TRectToGPRectF({1, 2, 4, 6}), (TGPRectF{1, 2, 3, 4}));
}

TEST(Geometry, Intersection) {
    // Starts with values that match no expected result, so a call that leaves r unwritten is
    // noticed.
    TGPRect r{9, 9, 9, 9};
    EXPECT_TRUE(IntersectGPRect({0, 0, 10, 10}, {5, -5, 10, 10}, r));
    EXPECT_EQ(r, (TGPRect{5, 0, 5, 5}));
    EXPECT_TRUE(IntersectGPRect({0, 0, 10, 10}, {2, 2, 3, 3}, r));
    EXPECT_EQ(r, (TGPRect{2, 2, 3, 3}));
    // Touching edges do not overlap.
    EXPECT_FALSE(IntersectGPRect({0, 0, 10, 10}, {10, 0, 5, 5}, r));
    // Without an overlap the result is reset to zeros and does not keep the previous intersection.
    EXPECT_EQ(r, TGPRect{});
    EXPECT_FALSE(IntersectGPRect({0, 0, 10, 10}, {20, 20, 5, 5}, r));
    EXPECT_EQ(r, TGPRect{});
    // The right edge, INT_MAX + 1, cannot be computed, so this throws although the rectangles lie
    // far apart.
    EXPECT_THROW(IntersectGPRect({INT_MAX, 0, 1, 1}, {0, 0, 1, 1}, r), EOverflowError);
}
