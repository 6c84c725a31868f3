/*
 * Keeps each picture in three recoloured variants and draws whichever one a caller asks for.
 * AddImage decodes a file and hands it to AddGPImage, which builds the variants through
 * MakeVariant and appends them under one shared index; the drawing methods choose a list and leave
 * the rest to DrawEntry. The recolouring attributes are made by InitGraphicsResources, so that has
 * to run before the first picture is added.
 */
#include "foundation/gp_image_list.h"

#include "foundation/image_attributes.h"
#include "foundation/image_helpers.h"
#include "foundation/qv_assert.h"

#include <QPainter>

#include <algorithm>

namespace qv {

TGPImageList::TGPImageList() = default;

TGPImageList::~TGPImageList() {
    Clear();
}

// A linear scan. Searching FImages alone is enough, because the other two lists hold the same keys
// at the same positions.
int TGPImageList::IndexOfKey(const QString& key) const {
    for (qsizetype i = 0; i < FImages.size(); ++i)
        if (FImages[i].Key.compare(key, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

QString TGPImageList::Key(int idx) const {
    if (idx < 0 || idx >= FImages.size()) return QString();
    return FImages[idx].Key;
}

int TGPImageList::AddImage(const QString& filename) {
    const int existing = IndexOfKey(filename);
    if (existing >= 0) return existing;
    const QImage source = LoadImageAsBitmap(filename);
    if (source.isNull()) return -1;
    return AddGPImage(filename, source);
}

QImage TGPImageList::MakeVariant(const QImage& source, const TGPImageAttributes* attributes) const {
    // The premultiplied format has an alpha channel even when source has none, which the
    // semi-transparent looks need. QImage copies on write, so recolouring the variant leaves the
    // caller's picture as it was.
    QImage variant = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (variant.isNull()) return variant;
    if (attributes) ApplyImageAttributes(variant, *attributes);
    return variant;
}

int TGPImageList::AddGPImage(const QString& filename, const QImage& fileimg) {
    // AddImage has made this check already, but the method is public and can be called directly.
    const int existing = IndexOfKey(filename);
    if (existing >= 0) return existing;
    if (fileimg.isNull()) return -1;
    QV_ASSERT(GPGreyedAttributes && GPAlpha30Attributes); // InitGraphicsResources has run

    // All three variants are made before any is stored, so that a failure of one leaves the
    // lists in step.
    const QImage normal = MakeVariant(fileimg, nullptr);
    const QImage greyed = MakeVariant(fileimg, GPGreyedAttributes);
    const QImage transparent = MakeVariant(fileimg, GPAlpha30Attributes);
    if (normal.isNull() || greyed.isNull() || transparent.isNull()) return -1;

    FImages.append({filename, normal});
    FGreyedImages.append({filename, greyed});
    FTranspGreyedImages.append({filename, transparent});
    // Width and height are tracked separately: after a 16 × 16 and a 24 × 12 picture they are 24
    // and 16, a size neither picture has.
    FWidth = std::max(FWidth, normal.width());
    FHeight = std::max(FHeight, normal.height());
    return int(FImages.size() - 1);
}

void TGPImageList::DrawEntry(QPainter& g, const QList<TEntry>& list, int idx, int x, int y, int w,
                             int h) {
    if (idx < 0 || idx >= list.size()) return;
    const QImage& image = list[idx].Image;
    // The whole picture is stretched to the target without keeping its proportions: 16 × 16 drawn
    // into 32 × 16 comes out twice as wide.
    g.drawImage(QRectF(x, y, w, h), image, QRectF(image.rect()));
}

void TGPImageList::Draw(QPainter& g, int idx, int x, int y, int w, int h,
                        TFilterState filterstate) const {
    DrawEntry(g, filterstate == fsSelected ? FImages : FGreyedImages, idx, x, y, w, h);
}

void TGPImageList::DrawGreyed(QPainter& g, int idx, int x, int y, int w, int h) const {
    DrawEntry(g, FGreyedImages, idx, x, y, w, h);
}

void TGPImageList::DrawTransparent(QPainter& g, int idx, int x, int y, int w, int h) const {
    DrawEntry(g, FTranspGreyedImages, idx, x, y, w, h);
}

// Indices handed out earlier lose their meaning here, as the next picture added gets index 0
// again.
void TGPImageList::Clear() {
    FImages.clear();
    FGreyedImages.clear();
    FTranspGreyedImages.clear();
}

} // namespace qv
