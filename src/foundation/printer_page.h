#pragma once

// The page geometry of a printing device in millimetres.

#include "foundation/geometry.h"

#include <QSizeF>

class QPagedPaintDevice;

namespace qv {

// printable: offset and size of the printable area; paper: the physical paper size; dpi: the
// logical resolution in X and Y; monochrome: the device has exactly 2 colours. X values use
// the X resolution, Y values the Y resolution. Returns true; a negative or zero device value
// raises ERangeError.
bool GetPrinterPageMM(const QPagedPaintDevice& printer, TGPRectF& printable, QSizeF& paper,
                      bool& monochrome, TPoint& dpi);

} // namespace qv
