#pragma once

// The guest-group state icons ("groupstates.png", cells 30 wide and 20 high), shown by the guest
// tree for guest groups. The strip holds five cells that are drawn one over the other at the
// same place:
//   0  seated         always shown, faint when no member is seated
//   1  invited        always shown, faint when no member is invited
//   2  confirmed      shown when some members confirmed
//   3  cancelled      shown when some members cancelled
//   4  confirmed and cancelled, shown in place of cells 2 and 3 when both apply
// Main thread only.

#include "foundation/gp_image_list2.h"

namespace qv {

class TGroupStateImageList : public TGPStripImageList {
public:
    TGroupStateImageList(const QString& filename, int subimgw, int subimgh);

protected:
    // index packs four 2-bit states, s0 = bits 0-1 (cell 0) up to s3 = bits 6-7 (cell 3):
    // 0 = none, 1 = some (semi-transparent), 2 = all (normal), 3 = not drawn. style and enabled
    // are ignored.
    void DoDraw(int index, QPainter& canvas, int x, int y, int style, bool enabled) const override;

private:
    // The copy a cell in state is drawn from; nullptr when nothing is drawn. State 0 shows the
    // faint copy for the cells that are always shown and nothing for the others.
    const QImage* StateImage(int state, bool alwaysShown) const;
};

} // namespace qv
