/*
 * Loads one strip picture, makes two recoloured copies of it and draws single cells from any of
 * the three. The copies have the strip's layout, so one index finds the same cell in each. The
 * drawing methods differ in the strip and attributes they pass on; DrawCell does the range checks
 * and works out the source rectangle. The attribute pointers are read when a TGPImageList2 is
 * constructed, so InitGraphicsResources has to run first.
 */
#include "foundation/gp_image_list2.h"

#include "foundation/graphics_resources.h"
#include "foundation/image_helpers.h"
#include "foundation/qv_assert.h"

#include <QPainter>

namespace qv {

namespace {

QImage RecolouredCopy(const QImage& strip, const TGPImageAttributes* attributes) {
    QV_ASSERT(attributes); // InitGraphicsResources has run
    return ImageWithAttributes(strip, *attributes);
}

} // namespace

TGPStripImageList::TGPStripImageList(const QString& filename, int subimgw, int subimgh,
                                     const TGPImageAttributes* greyed,
                                     const TGPImageAttributes* transparent)
    : FImages(LoadImageAsBitmap(filename)), FWidth(subimgw), FHeight(subimgh) {
    // Both copies stay null as well, and the assertion in RecolouredCopy is not reached for a
    // strip that did not load.
    if (FImages.isNull()) return;
    FGreyedImages = RecolouredCopy(FImages, greyed);
    FTranspImages = RecolouredCopy(FImages, transparent);
    // A copy that could not be made would leave the variants out of step: keep none.
    if (FGreyedImages.isNull() || FTranspImages.isNull()) {
        FImages = FGreyedImages = FTranspImages = QImage();
    }
}

void TGPStripImageList::Draw(QPainter& Canvas, int X, int Y, int Index, bool Enabled) const {
    DoDraw(Index, Canvas, X, Y, 0, Enabled);
}

int TGPStripImageList::Count() const {
    // The size checks also keep the division below from dividing by zero. It drops a partial cell
    // at the right end: a strip 100 pixels wide with 16 pixel cells counts 6.
    if (FImages.isNull() || FWidth <= 0 || FHeight <= 0) return 0;
    return FImages.width() / FWidth;
}

void TGPStripImageList::DrawCell(QPainter& canvas, const QImage& strip, int index, int x, int y,
                                 const TGPImageAttributes* attributes) const {
    if (index < 0 || strip.isNull() || FWidth <= 0 || FHeight <= 0) return;
    // Multiplied in 64 bits, since a large index times the cell width could overflow an int. With
    // 16 pixel cells, index 3 starts at 48 and is drawn from a strip 64 wide, while index 4 starts
    // at 64 and is refused.
    const qint64 left = qint64(index) * FWidth;
    if (left >= strip.width()) return;
    const QRectF source(qreal(left), 0, FWidth, FHeight);
    DrawImageWithAttributes(canvas, QRectF(x, y, FWidth, FHeight), strip, source, attributes);
}

// The order of the two attributes decides the looks: the first makes what DrawGreyed shows, the
// second what DrawTransparent shows. TGPImageList pairs them the other way round.
TGPImageList2::TGPImageList2(const QString& filename, int subimgw, int subimgh)
    : TGPStripImageList(filename, subimgw, subimgh, GPAlpha30Attributes, GPGreyedAttributes) {}

void TGPImageList2::DoDraw(int index, QPainter& canvas, int x, int y, int /*style*/,
                           bool enabled) const {
    if (enabled)
        DrawCell(canvas, FImages, index, x, y);
    else
        DrawGreyed(canvas, x, y, index);
}

void TGPImageList2::DrawNormal(QPainter& Canvas, int x, int y, int idx, bool enabled) const {
    DoDraw(idx, Canvas, x, y, 0, enabled);
}

void TGPImageList2::DrawGreyed(QPainter& Canvas, int x, int y, int idx) const {
    DrawCell(Canvas, FGreyedImages, idx, x, y);
}

void TGPImageList2::DrawTransparent(QPainter& Canvas, int x, int y, int idx) const {
    DrawCell(Canvas, FTranspImages, idx, x, y);
}

void TGPImageList2::DrawAttributed(QPainter& Canvas, int x, int y, int idx,
                                   const TGPImageAttributes* attribs) const {
    // Starts from the unchanged strip and recolours during the call, so attribs can be something
    // other than the two prepared looks.
    DrawCell(Canvas, FImages, idx, x, y, attribs);
}

} // namespace qv
