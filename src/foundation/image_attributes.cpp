/*
 * Recolours images pixel by pixel and draws the result. ForEachPixel carries the matrix, remap and
 * opacity passes: it brings the image to premultiplied ARGB32 and replaces each pixel with what
 * the given function returns. ApplyImageAttributes chains the remap table and then the matrix, so
 * the matrix sees the remapped colours.
 */
#include "foundation/image_attributes.h"

#include <QHash>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

void EnsurePremultiplied(QImage& image) {
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
}

// Rounds before clamping: 0.5 becomes 127.5 and then 128, while 1.2 becomes 306 and is cut to 255.
int ClampChannel(float v) {
    return std::clamp(static_cast<int>(std::lround(v * 255.0f)), 0, 255);
}

template <typename F> void ForEachPixel(QImage& image, F f) {
    EnsurePremultiplied(image);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = f(line[x]);
    }
}

} // namespace

TGPColorMatrix IdentityColorMatrix() {
    TGPColorMatrix m{};
    for (int i = 0; i < 5; ++i)
        m[i][i] = 1.0f;
    return m;
}

void ApplyColorMatrix(QImage& image, const TGPColorMatrix& m) {
    ForEachPixel(image, [&m](QRgb premul) {
        const QRgb p = qUnpremultiply(premul);
        const float in[5] = {qRed(p) / 255.0f, qGreen(p) / 255.0f, qBlue(p) / 255.0f,
                             qAlpha(p) / 255.0f, 1.0f};
        int out[4];
        // Only columns 0 to 3 are computed, so the matrix's fifth column has no effect. The
        // constant 1 in the input adds row 4 as it stands.
        for (int col = 0; col < 4; ++col) {
            float v = 0.0f;
            for (int row = 0; row < 5; ++row)
                v += in[row] * m[row][col];
            out[col] = ClampChannel(v);
        }
        return qPremultiply(qRgba(out[0], out[1], out[2], out[3]));
    });
}

void ApplyRemapTable(QImage& image, const QList<TGPColorMap>& table) {
    if (table.isEmpty()) return;
    QHash<QRgb, QRgb> map;
    // The first entry for a colour wins; later duplicates are skipped.
    for (const TGPColorMap& e : table)
        if (!map.contains(e.OldColor)) map.insert(e.OldColor, e.NewColor);
    ForEachPixel(image, [&map](QRgb premul) {
        // Each pixel is looked up once: with entries A to B and B to C, a pixel of A ends as B.
        const auto it = map.constFind(qUnpremultiply(premul));
        return it == map.constEnd() ? premul : qPremultiply(it.value());
    });
}

void ApplyOpacity(QImage& image, float opacity) {
    const float o = std::clamp(opacity, 0.0f, 1.0f);
    // Scaling a premultiplied pixel scales all four channels alike.
    ForEachPixel(image, [o](QRgb p) {
        auto scale = [o](int c) { return ClampChannel(c / 255.0f * o); };
        return qRgba(scale(qRed(p)), scale(qGreen(p)), scale(qBlue(p)), scale(qAlpha(p)));
    });
}

void ApplyImageAttributes(QImage& image, const TGPImageAttributes& attributes) {
    ApplyRemapTable(image, attributes.RemapTable);
    if (attributes.Matrix) ApplyColorMatrix(image, *attributes.Matrix);
}

QImage ImageWithAttributes(const QImage& image, const TGPImageAttributes& attributes) {
    QImage copy = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ApplyImageAttributes(copy, attributes);
    return copy;
}

void DrawImageWithAttributes(QPainter& painter, const QRectF& target, const QImage& image,
                             const QRectF& source, const TGPImageAttributes* attributes) {
    if (image.isNull()) return;
    if (!attributes) {
        painter.drawImage(target, image, source);
        return;
    }
    // Limits the copying and recolouring to the pixels source touches. toAlignedRect rounds
    // outward: a source from x 10.5 to 20.5 copies columns 10 to 20, and the translation below
    // lets it start at 0.5 within the copy.
    const QRect part = source.toAlignedRect().intersected(image.rect());
    if (part.isEmpty()) return;
    QImage copy = image.copy(part);
    ApplyImageAttributes(copy, *attributes);
    painter.drawImage(target, copy, source.translated(-part.topLeft()));
}

} // namespace qv
