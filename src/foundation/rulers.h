#pragma once

#include "foundation/qv_units.h"

class QPainter;

namespace qv {

// Rulers beside the card designer and the report page view. length is the ruler box's width
// (horizontal) or height (vertical) in pixels, zoom the view's zoom in percent and scrollPos the
// position of the matching scroll bar. Inches are divided in eighths, every other unit in
// millimetres and centimetres; coarser ticks and fewer numbers are drawn at low zoom. A zoom of
// 0 or less draws nothing.
void DrawHorizontalRuler(TQVUnit unit, QPainter& canvas, int length, int zoom, int scrollPos);
void DrawVerticalRuler(TQVUnit unit, QPainter& canvas, int length, int zoom, int scrollPos);

} // namespace qv
