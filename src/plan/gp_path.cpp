/*
 * Converts a figure between its stored bytes, the two lists of TGPPath and a QPainterPath. FPoints
 * and FTypes run in step, entry i of one describing entry i of the other, so a change that adds or
 * removes a point must do the same with its type.
 */
#include "plan/gp_path.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qv {

namespace {

float FloatAt(const char* bytes) {
    // The bytes are read as little-endian on machines of either byte order. The bits then move by
    // memcpy, as reading a float through a cast pointer would break the aliasing and alignment
    // rules of C++.
    const quint32 bits = qFromLittleEndian<quint32>(bytes);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

void PutFloat(char* bytes, float f) {
    quint32 bits;
    std::memcpy(&bits, &f, sizeof bits);
    qToLittleEndian<quint32>(bits, bytes);
}

bool IsFinite(const TGPPointF& p) {
    return std::isfinite(p.X) && std::isfinite(p.Y);
}

} // namespace

TGPPath TGPPath::FromBytes(const QByteArray& points, const QByteArray& types, qint32 count) {
    TGPPath path;
    if (count <= 0) return path;
    // With a count of 5, 32 point bytes and 3 type bytes this is the least of 5, 4 and 3: three
    // points are kept.
    const qsizetype n = std::min<qsizetype>({count, points.size() / 8, types.size()});
    path.FPoints.reserve(size_t(n));
    for (qsizetype i = 0; i < n; ++i) {
        const char* p = points.constData() + i * 8;
        path.FPoints.push_back({FloatAt(p), FloatAt(p + 4)});
    }
    path.FTypes = types.left(n);
    return path;
}

void TGPPath::Append(const QPointF& p, quint8 type) {
    FPoints.push_back({float(p.x()), float(p.y())});
    FTypes.append(char(type));
}

TGPPath TGPPath::FromPainterPath(const QPainterPath& path) {
    TGPPath result;
    qsizetype figureStart = -1; // index of the current figure's first point
    bool lastWasLine = false;
    // A triangle (0,0), (10,0), (10,10), (0,0) ends on its start: the fourth point goes, and the
    // type of the third becomes 0x01 | 0x80 = 0x81.
    const auto closeFigure = [&] {
        const qsizetype last = result.Count() - 1;
        // Without a figure, or with a single point in it, there is nothing to close.
        if (figureStart < 0 || last <= figureStart) return;
        const TGPPointF& a = result.FPoints[size_t(figureStart)];
        const TGPPointF& b = result.FPoints[size_t(last)];
        if (a != b) return;
        // Only a straight line may go. The end of a curve is the third point of its segment and
        // has to stay, so it just takes the closing flag.
        if (lastWasLine) {
            result.FPoints.pop_back();
            result.FTypes.chop(1);
        }
        result.FTypes[result.Count() - 1] =
            char(quint8(result.FTypes[result.Count() - 1]) | PathPointTypeCloseSubpath);
    };
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            closeFigure();
            figureStart = result.Count();
            result.Append(e, PathPointTypeStart);
            lastWasLine = false;
            break;
        case QPainterPath::LineToElement:
            result.Append(e, PathPointTypeLine);
            lastWasLine = true;
            break;
        case QPainterPath::CurveToElement:
        case QPainterPath::CurveToDataElement:
            result.Append(e, PathPointTypeBezier);
            lastWasLine = false;
            break;
        }
    }
    // The last figure has no move after it that would close it.
    closeFigure();
    return result;
}

QByteArray TGPPath::PointBytes() const {
    QByteArray bytes(qsizetype(FPoints.size()) * 8, '\0');
    char* out = bytes.data();
    for (const TGPPointF& p : FPoints) {
        PutFloat(out, p.X);
        PutFloat(out + 4, p.Y);
        out += 8;
    }
    return bytes;
}

QByteArray TGPPath::TypeBytes() const {
    return FTypes;
}

QPainterPath TGPPath::ToPainterPath() const {
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    const qint32 n = Count();
    const auto kind = [this](qint32 i) { return quint8(FTypes[i]) & PathPointTypeMask; };
    const auto at = [this](qint32 i) {
        return QPointF(FPoints[size_t(i)].X, FPoints[size_t(i)].Y);
    };
    bool open = false;
    for (qint32 i = 0; i < n; ++i) {
        // Points that are not finite numbers cannot be drawn or measured: they are left out.
        if (!IsFinite(FPoints[size_t(i)])) continue;
        // After a closed figure the next point starts a new one whatever its type.
        if (kind(i) == PathPointTypeStart || !open) {
            path.moveTo(at(i));
            open = true;
        } else if (kind(i) == PathPointTypeBezier && i + 2 < n &&
                   kind(i + 1) == PathPointTypeBezier && kind(i + 2) == PathPointTypeBezier &&
                   IsFinite(FPoints[size_t(i + 1)]) && IsFinite(FPoints[size_t(i + 2)])) {
            path.cubicTo(at(i), at(i + 1), at(i + 2));
            // With the step of the loop this passes all three points, and the closing flag tested
            // below is that of the segment's end.
            i += 2;
        } else {
            path.lineTo(at(i));
        }
        if (quint8(FTypes[i]) & PathPointTypeCloseSubpath) {
            path.closeSubpath();
            open = false;
        }
    }
    return path;
}

void TGPPath::Transform(const QTransform& m) {
    for (TGPPointF& p : FPoints) {
        const QPointF q = m.map(QPointF(p.X, p.Y));
        p = {float(q.x()), float(q.y())};
    }
}

} // namespace qv
