/*
 * Converts between integer and float rectangles, points and angles, and moves, inflates,
 * normalizes and intersects rectangles. The functions keep no state. Integer results go through
 * checked arithmetic, and doubles become integers through TruncToInt32 or RoundToInt32, which
 * raise EOverflowError for a value that does not fit. Variants that return floats mostly compute
 * in floating point and have no such range check.
 */
#include "foundation/geometry.h"

#include "foundation/checked.h"

#include <cmath>

namespace qv {

namespace {

[[noreturn]] void FloatOverflow() {
    throw EOverflowError(QStringLiteral("Floating point value out of integer range"));
}

// Checked because -2147483648 has no positive 32-bit counterpart.
qint32 Negate(qint32 v) {
    return CheckedSub<qint32>(0, v);
}

} // namespace

// Cuts toward zero: 2.9 gives 2 and -2.9 gives -2. NaN must be caught first, since it would pass
// both range comparisons and reach the cast.
qint32 TruncToInt32(double v) {
    if (!std::isfinite(v)) FloatOverflow();
    const double t = std::trunc(v);
    // Tested after the cut, so 2147483647.5 is still accepted as 2147483647.
    if (t < -2147483648.0 || t > 2147483647.0) FloatOverflow();
    return static_cast<qint32>(t);
}

// Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4.
qint32 RoundToInt32(double v) {
    if (!std::isfinite(v)) FloatOverflow();
    // The default floating-point environment rounds to nearest, ties to even.
    const double t = std::nearbyint(v);
    // Here 2147483647.5 has already become 2147483648 and raises, unlike in TruncToInt32.
    if (t < -2147483648.0 || t > 2147483647.0) FloatOverflow();
    return static_cast<qint32>(t);
}

// Dividing by 2.0 keeps the half (Y 10 and Height 5 give 12.5) and makes the sum a double, which
// cannot wrap.
TGPPointF RectLeftCenter(const TGPRect& r) {
    return {static_cast<float>(r.X), static_cast<float>(r.Y + r.Height / 2.0)};
}

TGPPointF RectRightCenter(const TGPRect& r) {
    return {static_cast<float>(static_cast<double>(r.X) + r.Width),
            static_cast<float>(r.Y + r.Height / 2.0)};
}

TGPPointF RectTopCenter(const TGPRect& r) {
    return {static_cast<float>(r.X + r.Width / 2.0), static_cast<float>(r.Y)};
}

TGPPointF RectBottomCenter(const TGPRect& r) {
    return {static_cast<float>(r.X + r.Width / 2.0),
            static_cast<float>(static_cast<double>(r.Y) + r.Height)};
}

// A float holds whole numbers exactly only up to 16777216; larger coordinates may be rounded.
TGPPointF MakePointF(qint32 x, qint32 y) {
    return {static_cast<float>(x), static_cast<float>(y)};
}

TGPPointF RectTopLeft(const TGPRect& r) {
    return MakePointF(r.X, r.Y);
}

TGPPointF RectTopRight(const TGPRect& r) {
    return MakePointF(CheckedAdd(r.X, r.Width), r.Y);
}

TGPPointF RectBottomLeft(const TGPRect& r) {
    return MakePointF(r.X, CheckedAdd(r.Y, r.Height));
}

TGPPointF RectBottomRight(const TGPRect& r) {
    return MakePointF(CheckedAdd(r.X, r.Width), CheckedAdd(r.Y, r.Height));
}

qint32 NormalizeAngle(qint32 a) {
    // The same result as adding 360 while negative and then taking the remainder, without
    // looping over huge negative values.
    const qint32 m = a % 360;
    // The remainder keeps the sign of a: -450 leaves -90, which becomes 270.
    return m < 0 ? m + 360 : m;
}

float NormalizeAngleF(float a) {
    // fmod is exact; adding or subtracting 360 in a loop would never end for values so large
    // that 360 is below their precision.
    if (!std::isfinite(a)) return 0.0f;
    float m = std::fmod(a, 360.0f);
    if (m < 0) m += 360.0f;
    if (m >= 360.0f) m -= 360.0f; // a tiny negative value plus 360 can round to 360
    return m;
}

TGPRect NormalizeRect(const TGPRect& r) {
    TGPRect n = r;
    // X must move while Width is still negative: X 10 and Width -4 become X 6 and Width 4.
    if (n.Width < 0) {
        n.X = CheckedAdd(n.X, n.Width);
        n.Width = Negate(n.Width);
    }
    if (n.Height < 0) {
        n.Y = CheckedAdd(n.Y, n.Height);
        n.Height = Negate(n.Height);
    }
    return n;
}

TGPRectF NormalizeRectF(const TGPRectF& r) {
    TGPRectF n = r;
    if (n.Width < 0) {
        n.X += n.Width;
        n.Width = -n.Width;
    }
    if (n.Height < 0) {
        n.Y += n.Height;
        n.Height = -n.Height;
    }
    return n;
}

// Each side moves outward by dx or dy, so the size grows by twice that. Negative values shrink the
// rectangle, and the size is not clamped at zero: Width 10 with dx -6 gives -2.
TGPRect InflateGPRect(const TGPRect& r, qint32 dx, qint32 dy) {
    return {CheckedSub(r.X, dx), CheckedSub(r.Y, dy), CheckedAdd(r.Width, CheckedMul(dx, 2)),
            CheckedAdd(r.Height, CheckedMul(dy, 2))};
}

TGPRectF InflateGPRectF(const TGPRectF& r, qint32 dx, qint32 dy) {
    const float fx = static_cast<float>(dx);
    const float fy = static_cast<float>(dy);
    return {r.X - fx, r.Y - fy, r.Width + 2 * fx, r.Height + 2 * fy};
}

TRect RectRecToTRect(const TRectRec& b) {
    return {b.Left, b.Top, CheckedAdd(b.Left, b.Width), CheckedAdd(b.Top, b.Height)};
}

// Adding 1 before the cut puts right and bottom past the last touched pixel for coordinates from 0
// up: 10.2 and 10.0 both give 11.
TRect FloatBoundsToRect(double left, double top, double right, double bottom) {
    return {TruncToInt32(left), TruncToInt32(top), TruncToInt32(right + 1),
            TruncToInt32(bottom + 1)};
}

TRect GPRectFToTRect(const TGPRectF& rF) {
    const qint32 left = TruncToInt32(rF.X);
    const qint32 top = TruncToInt32(rF.Y);
    // The right edge comes from the cut left and the cut width, not from X + Width: X 1.5 and
    // Width 2 give 1 + 3 = 4. Widening to double keeps the added 1 from being lost in large
    // floats.
    return {left, top, CheckedAdd(left, TruncToInt32(static_cast<double>(rF.Width) + 1)),
            CheckedAdd(top, TruncToInt32(static_cast<double>(rF.Height) + 1))};
}

TPoint GPPointFToTPoint(const TGPPointF& pF) {
    return {RoundToInt32(pF.X), RoundToInt32(pF.Y)};
}

TGPRect TRectToGPRect(const TRect& r) {
    return {r.Left, r.Top, CheckedSub(r.Right, r.Left), CheckedSub(r.Bottom, r.Top)};
}

TGPRectF TRectToGPRectF(const TRect& r) {
    // Computed in 64 bits: the difference of two 32-bit values always fits there.
    return {static_cast<float>(r.Left), static_cast<float>(r.Top),
            static_cast<float>(qint64(r.Right) - r.Left),
            static_cast<float>(qint64(r.Bottom) - r.Top)};
}

TGPRect OffsetGPRect(const TGPRect& r, qint32 dx, qint32 dy) {
    return {CheckedAdd(r.X, dx), CheckedAdd(r.Y, dy), r.Width, r.Height};
}

TGPRectF OffsetGPRectF(const TGPRectF& r, qint32 dx, qint32 dy) {
    // The casts select the float overload; without them this function would call itself.
    return OffsetGPRectF(r, static_cast<float>(dx), static_cast<float>(dy));
}

TGPRectF OffsetGPRectF(const TGPRectF& r, float dx, float dy) {
    return {r.X + dx, r.Y + dy, r.Width, r.Height};
}

// Rectangles that only touch do not intersect: X 0 with Width 10 against X 10 gives left = right =
// 10, so r is cleared and the result is false. r is written only after both inputs have been read,
// so it may be one of them.
bool IntersectGPRect(const TGPRect& r1, const TGPRect& r2, TGPRect& r) {
    const qint32 left = qMax(r1.X, r2.X);
    const qint32 top = qMax(r1.Y, r2.Y);
    const qint32 right = qMin(CheckedAdd(r1.X, r1.Width), CheckedAdd(r2.X, r2.Width));
    const qint32 bottom = qMin(CheckedAdd(r1.Y, r1.Height), CheckedAdd(r2.Y, r2.Height));
    if (right <= left || bottom <= top) {
        r = TGPRect{};
        return false;
    }
    // Plain subtraction cannot wrap: the overlap is positive and no larger than either rectangle.
    r = {left, top, right - left, bottom - top};
    return true;
}

} // namespace qv
