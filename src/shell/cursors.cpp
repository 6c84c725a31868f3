/*
 * Loads the cursor pictures into one table keyed by index and hands them out. RegisterCursors
 * fills the table and passes the seat, unseat and size-all pictures on to the drag code, so it has
 * to run before the views ask for cursors: until then ScreenCursor gives the arrow for every
 * index. ScreenCursor returns copies, so loading again does not change cursors already set on
 * widgets.
 */
#include "shell/cursors.h"

#include "foundation/image_helpers.h"
#include "foundation/paths.h"
#include "plan/drag_objects.h"
#include "plan/guest_drag_object.h"

#include <QHash>
#include <QPixmap>

#include <array>

namespace qv {

namespace {

// The hot spot is counted in pixels from the picture's top left corner: 15, 15 is about the centre
// of a 32 x 32 picture, 0, 0 the corner itself.
struct TCursorDef {
    int index;
    const char* name; // resource name; the picture is its lower-case name + ".png"
    int hotX;
    int hotY;
};

// Pictures are 32 x 32 pixels.
constexpr std::array kCursorDefs{
    TCursorDef{crUnseat, "UNSEAT_CURSOR", 2, 2},     TCursorDef{crSeat, "SEAT_CURSOR", 2, 2},
    TCursorDef{crCross, "CROSS_CURSOR", 15, 15},     TCursorDef{crLine, "LINE_CURSOR", 15, 15},
    TCursorDef{crRect, "RECT_CURSOR", 15, 15},       TCursorDef{crOval, "OVAL_CURSOR", 15, 15},
    TCursorDef{crRotate, "ROTATE_CURSOR", 15, 15},   TCursorDef{crRRect, "RRECT_CURSOR", 15, 15},
    TCursorDef{crImage, "IMAGE_CURSOR", 15, 15},     TCursorDef{crZoom, "ZOOM_CURSOR", 12, 12},
    TCursorDef{crZoomMinus, "ZOOMMINUS_CURSOR", 12, 12},
    TCursorDef{crZoomPlus, "ZOOMPLUS_CURSOR", 12, 12},
    TCursorDef{crLTRotate, "LT_ROTATE_CURSOR", 15, 15},
    TCursorDef{crRTRotate, "RT_ROTATE_CURSOR", 15, 15},
    TCursorDef{crRBRotate, "RB_ROTATE_CURSOR", 15, 15},
    TCursorDef{crLBRotate, "LB_ROTATE_CURSOR", 15, 15},
    TCursorDef{crLRotate, "L_ROTATE_CURSOR", 15, 15},
    TCursorDef{crRRotate, "R_ROTATE_CURSOR", 15, 15},
    TCursorDef{crTRotate, "T_ROTATE_CURSOR", 15, 15},
    TCursorDef{crBRotate, "B_ROTATE_CURSOR", 15, 15},
    TCursorDef{crLRSize, "LR_SIZE_CURSOR", 15, 15},
    TCursorDef{crTBSize, "TB_SIZE_CURSOR", 15, 15},
    TCursorDef{crTLRBSize, "TLRB_SIZE_CURSOR", 15, 15},
    TCursorDef{crTRLBSize, "TRLB_SIZE_CURSOR", 15, 15},
    TCursorDef{crPrintArea, "PRINTAREA_CURSOR", 15, 15},
    TCursorDef{crDragCopy, "CAT_DRAG_COPY", 0, 0},
    TCursorDef{crSizeAll, "SIZEALL_CURSOR", 15, 15},
};

// Made on the first call and kept from then on, so no cursor is created while the program's static
// objects are being set up.
QHash<int, QCursor>& Registered() {
    static QHash<int, QCursor> cursors;
    return cursors;
}

} // namespace

// The lower case matters on file systems that tell case apart: crLRSize gives
// "lr_size_cursor.png". crHandPoint has no entry in the table and gives an empty name.
QString CursorFileName(int index) {
    for (const TCursorDef& def : kCursorDefs)
        if (def.index == index) return QString::fromLatin1(def.name).toLower() + QStringLiteral(".png");
    return QString();
}

int RegisterCursors() {
    QHash<int, QCursor>& cursors = Registered();
    // Emptied first, so that an index whose picture has gone since the last call falls back to the
    // arrow.
    cursors.clear();
    for (const TCursorDef& def : kCursorDefs) {
        const QImage image = LoadImageAsBitmap(
            GetImagePath(CursorFileName(def.index), QStringLiteral("cursors")));
        if (image.isNull()) continue;
        cursors.insert(def.index, QCursor(QPixmap::fromImage(image), def.hotX, def.hotY));
    }
    cursors.insert(crHandPoint, QCursor(Qt::PointingHandCursor));
    // For a picture that was not loaded, value gives a default cursor, whose pixmap is null; the
    // drag code is then handed a null pixmap.
    TGuestDragObject::SetDragCursors(cursors.value(crSeat).pixmap(),
                                     cursors.value(crUnseat).pixmap());
    SetPlanDragCursorPicture(Qt::SizeAllCursor, cursors.value(crSizeAll).pixmap());
    // The hand cursor comes from Qt and is no picture found, so it is taken off: with no pictures
    // at all the table holds one entry and the result is 0.
    return int(cursors.size()) - 1;
}

QCursor ScreenCursor(int index) {
    return Registered().value(index, QCursor(Qt::ArrowCursor));
}

} // namespace qv
