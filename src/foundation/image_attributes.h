#pragma once

#include <QImage>
#include <QList>
#include <QRectF>
#include <QRgb>

#include <array>
#include <optional>

class QPainter;

namespace qv {

// A 5 × 5 colour matrix. A pixel [R G B A 1] (channels 0 to 1, not premultiplied) is multiplied
// from the left: row 0 holds the contributions of red, row 3 those of alpha, row 4 the offsets.
using TGPColorMatrix = std::array<std::array<float, 5>, 5>;

// The identity matrix.
TGPColorMatrix IdentityColorMatrix();

// One entry of a colour remap table: pixels of exactly OldColor (ARGB, not premultiplied)
// become NewColor.
struct TGPColorMap {
    QRgb OldColor;
    QRgb NewColor;
};

// A set of recolouring steps applied to an image before it is drawn: first the remap table,
// then the colour matrix (either may be absent).
struct TGPImageAttributes {
    std::optional<TGPColorMatrix> Matrix;
    QList<TGPColorMap> RemapTable;
};

// Per-pixel passes. Each converts image to Format_ARGB32_Premultiplied first when it has
// another format. Channels are computed on un-premultiplied values and clamped to 0 to 255.
void ApplyColorMatrix(QImage& image, const TGPColorMatrix& matrix);
void ApplyRemapTable(QImage& image, const QList<TGPColorMap>& table);
void ApplyOpacity(QImage& image, float opacity);
void ApplyImageAttributes(QImage& image, const TGPImageAttributes& attributes);

// A copy of image in Format_ARGB32_Premultiplied with the attributes applied.
QImage ImageWithAttributes(const QImage& image, const TGPImageAttributes& attributes);

// Draws the part source of image into target through attributes (nullptr draws the image as it
// is). The recolouring is done on the source pixels, before scaling.
void DrawImageWithAttributes(QPainter& painter, const QRectF& target, const QImage& image,
                             const QRectF& source, const TGPImageAttributes* attributes);

} // namespace qv
