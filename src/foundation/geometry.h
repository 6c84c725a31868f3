#pragma once

// Rectangle and point records of the drawing code, and the small helpers that convert
// between them. Integer sums and differences raise EOverflowError instead of wrapping.

#include "foundation/errors.h"

#include <QRectF>
#include <QtGlobal>

namespace qv {

struct TRect {
    qint32 Left = 0;
    qint32 Top = 0;
    qint32 Right = 0;
    qint32 Bottom = 0;
    friend bool operator==(const TRect&, const TRect&) = default;
};

struct TGPRect {
    qint32 X = 0;
    qint32 Y = 0;
    qint32 Width = 0;
    qint32 Height = 0;
    friend bool operator==(const TGPRect&, const TGPRect&) = default;
};

struct TGPRectF {
    float X = 0;
    float Y = 0;
    float Width = 0;
    float Height = 0;
    friend bool operator==(const TGPRectF&, const TGPRectF&) = default;
};

struct TGPPointF {
    float X = 0;
    float Y = 0;
    friend bool operator==(const TGPPointF&, const TGPPointF&) = default;
};

struct TPoint {
    qint32 X = 0;
    qint32 Y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

// A bounds record: left, top, width, height (the same layout as TGPRect).
struct TRectRec {
    qint32 Left = 0;
    qint32 Top = 0;
    qint32 Width = 0;
    qint32 Height = 0;
    friend bool operator==(const TRectRec&, const TRectRec&) = default;
};

// Middle of an edge of r (X + Width / 2, Y + Height / 2 in floating point).
TGPPointF RectLeftCenter(const TGPRect& r);
TGPPointF RectRightCenter(const TGPRect& r);
TGPPointF RectTopCenter(const TGPRect& r);
TGPPointF RectBottomCenter(const TGPRect& r);

TGPPointF MakePointF(qint32 x, qint32 y);

// Corners of r; right = X + Width, bottom = Y + Height.
TGPPointF RectTopLeft(const TGPRect& r);
TGPPointF RectTopRight(const TGPRect& r);
TGPPointF RectBottomLeft(const TGPRect& r);
TGPPointF RectBottomRight(const TGPRect& r);

// Degrees into 0..359.
qint32 NormalizeAngle(qint32 a);
// Degrees into [0, 360); a value that is not finite gives 0.
float NormalizeAngleF(float a);

// Makes a negative width or height positive, covering the same area.
TGPRect NormalizeRect(const TGPRect& r);
TGPRectF NormalizeRectF(const TGPRectF& r);

// Grows r by dx on the left and right and by dy on the top and bottom.
TGPRect InflateGPRect(const TGPRect& r, qint32 dx, qint32 dy);
TGPRectF InflateGPRectF(const TGPRectF& r, qint32 dx, qint32 dy);

TRect RectRecToTRect(const TRectRec& bounds);
// Left and Top truncated; Right and Bottom enlarged by 1, then truncated.
TRect FloatBoundsToRect(double left, double top, double right, double bottom);
TRect GPRectFToTRect(const TGPRectF& rF);
// Rounds each coordinate to the nearest integer, halves to the even neighbour.
TPoint GPPointFToTPoint(const TGPPointF& pF);
TGPRect TRectToGPRect(const TRect& r);
TGPRectF TRectToGPRectF(const TRect& r);

TGPRect OffsetGPRect(const TGPRect& r, qint32 dx, qint32 dy);
TGPRectF OffsetGPRectF(const TGPRectF& r, qint32 dx, qint32 dy);
TGPRectF OffsetGPRectF(const TGPRectF& r, float dx, float dy);

// The intersection of r1 and r2. Returns true when they overlap; otherwise r is empty (all 0).
bool IntersectGPRect(const TGPRect& r1, const TGPRect& r2, TGPRect& r);

// Truncates a float towards zero into 32 bits; raises EOverflowError when it does not fit.
qint32 TruncToInt32(double v);
// Rounds to the nearest integer, halves to the even neighbour; raises EOverflowError when it
// does not fit.
qint32 RoundToInt32(double v);

// The rectangle as Qt's float rectangle, for drawing.
inline QRectF ToQRectF(const TGPRect& r) {
    return QRectF(r.X, r.Y, r.Width, r.Height);
}

} // namespace qv
