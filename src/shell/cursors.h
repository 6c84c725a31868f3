#pragma once

// The cursors of the views, by index: pictures in images/cursors with their hot spots. A
// picture that is missing leaves the standard arrow at its index.

#include <QCursor>
#include <QString>

namespace qv {

enum TQVCursor : int {
    crDragCopy = -23, // the drag-and-copy cursor of drag objects
    crSizeAll = -22,  // plan objects dragged over the view that shows them moving
    crUnseat = 1,
    crSeat = 2,
    crCross = 3,
    crLine = 4,
    crRect = 5,
    crOval = 6,
    crRotate = 7,
    crRRect = 8,
    crImage = 9,
    crZoom = 11,
    crZoomMinus = 12,
    crZoomPlus = 13,
    crLTRotate = 14,
    crRTRotate = 15,
    crRBRotate = 16,
    crLBRotate = 17,
    crLRotate = 18,
    crRRotate = 19,
    crTRotate = 20,
    crBRotate = 21,
    crLRSize = 22,
    crTBSize = 23,
    crTLRBSize = 24,
    crTRLBSize = 25,
    crPrintArea = 26,
    crHandPoint = 27,
};

// Loads every cursor picture (again); the count of pictures found.
int RegisterCursors();
// The cursor of an index; the arrow for an index without a picture.
QCursor ScreenCursor(int index);
// The picture file of an index ("" for an index without one), e.g. "seat_cursor.png".
QString CursorFileName(int index);

} // namespace qv
