#pragma once

// Helpers of the image-list tests: pictures drawn on a small canvas and the colour a pixel
// takes through drawing attributes.

#include "common/test_support.h"
#include "foundation/image_attributes.h"

#include <QImage>
#include <QPainter>

namespace qv::test {

// The colour of one pixel of colour drawn through attributes (nullptr: unchanged).
inline QRgb AttributedPixel(QRgb colour, const TGPImageAttributes* attributes) {
    const QImage px = SolidImage(1, 1, colour);
    return (attributes ? ImageWithAttributes(px, *attributes) : px).pixel(0, 0);
}

// A transparent w × h canvas with something drawn on it.
template <typename F> QImage PaintCanvas(int w, int h, F&& draw) {
    QImage canvas = Canvas(w, h);
    QPainter p(&canvas);
    draw(p);
    p.end();
    return canvas;
}

} // namespace qv::test
