/*
 * Draws a guest group's icon by unpacking four 2-bit states from one index and painting one strip
 * copy per state, so DoDraw decides the cells and StateImage the strength.
 */
#include "foundation/group_state_image_list.h"

#include "foundation/graphics_resources.h"

namespace qv {

// The two shared attribute pointers are read here, so InitGraphicsResources must have run first.
TGroupStateImageList::TGroupStateImageList(const QString& filename, int subimgw, int subimgh)
    : TGPStripImageList(filename, subimgw, subimgh, GPFaintGreyAttributes, GPAlpha40Attributes) {}

const QImage* TGroupStateImageList::StateImage(int state, bool alwaysShown) const {
    switch (state) {
    case 0:
        return alwaysShown ? &FGreyedImages : nullptr;
    case 1:
        return &FTranspImages;
    case 2:
        return &FImages;
    default:
        return nullptr;
    }
}

void TGroupStateImageList::DoDraw(int index, QPainter& canvas, int x, int y, int /*style*/,
                                  bool /*enabled*/) const {
    const int s0 = index & 3;
    const int s1 = (index >> 2) & 3;
    const int s2 = (index >> 4) & 3;
    const int s3 = (index >> 6) & 3;
    auto cell = [&](int state, int cellIndex, bool alwaysShown) {
        if (const QImage* strip = StateImage(state, alwaysShown))
            DrawCell(canvas, *strip, cellIndex, x, y);
    };
    cell(s0, 0, true);
    cell(s1, 1, true);
    // The combined cell takes its strength from s2 alone: index 146 gives states 2, 0, 1, 2 and
    // draws cell 4 semi-transparent.
    if (s2 != 0 && s3 != 0) {
        cell(s2, 4, false);
    } else {
        cell(s2, 2, false);
        cell(s3, 3, false);
    }
}

} // namespace qv
