#pragma once

// The figure of a path shape as files store it: a list of float points and one point-type byte
// per point, in the layout of the platform's graphics paths. The type's low three bits say
// what the point is (0 starts a figure, 1 ends a straight line, 3 is one of the three points of
// a cubic Bezier segment); bit 0x10 marks a dashed section, 0x20 a marker, and 0x80 closes the
// figure after the point.
//
// TGPPath keeps the points and types exactly as read, so a path read from a file writes back
// byte for byte (marker bits and closing flags included, which QPainterPath cannot hold).
// Drawing, measuring and hit testing work on the QPainterPath made by ToPainterPath; figures
// built in code come in through FromPainterPath. Transforms map the points and keep the types.

#include "foundation/geometry.h"

#include <QByteArray>
#include <QPainterPath>
#include <QTransform>

#include <vector>

namespace qv {

// Point-type bits.
inline constexpr quint8 PathPointTypeStart = 0x00;
inline constexpr quint8 PathPointTypeLine = 0x01;
inline constexpr quint8 PathPointTypeBezier = 0x03;
inline constexpr quint8 PathPointTypeMask = 0x07;
inline constexpr quint8 PathPointTypeDashMode = 0x10;
inline constexpr quint8 PathPointTypePathMarker = 0x20;
inline constexpr quint8 PathPointTypeCloseSubpath = 0x80;

class TGPPath {
public:
    TGPPath() = default;

    // The path of the stored bytes: count points of eight bytes each (x then y, IEEE 754 single
    // floats, little-endian) and count type bytes. Buffers shorter than count require are not
    // read past: the path keeps only the points for which both a whole point and a type byte
    // are present. A negative count gives the empty path.
    static TGPPath FromBytes(const QByteArray& points, const QByteArray& types, qint32 count);
    // A figure built in code: every move starts a figure, lines and cubic curves follow, and a
    // figure whose last point returns to its start is closed (the returning straight line is
    // dropped, as closing draws it).
    static TGPPath FromPainterPath(const QPainterPath& path);

    // The stored forms of FromBytes.
    QByteArray PointBytes() const;
    QByteArray TypeBytes() const;

    // The path to draw and measure (fill rule odd-even). A Bezier point without its two
    // companions, or a type the layout does not know, draws a straight line to the point.
    QPainterPath ToPainterPath() const;

    // Maps every point by m (types unchanged).
    void Transform(const QTransform& m);

    qint32 Count() const { return qint32(FTypes.size()); }
    bool IsEmpty() const { return FTypes.isEmpty(); }
    const std::vector<TGPPointF>& Points() const { return FPoints; }
    const QByteArray& Types() const { return FTypes; }

    friend bool operator==(const TGPPath& a, const TGPPath& b) {
        return a.PointBytes() == b.PointBytes() && a.FTypes == b.FTypes;
    }

private:
    void Append(const QPointF& p, quint8 type);

    std::vector<TGPPointF> FPoints;
    QByteArray FTypes;
};

} // namespace qv
