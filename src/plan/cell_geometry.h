#pragma once

// Geometry shared by the objects made of cells (tables and dance floors): turning, joining and
// moving cell rectangles, fitting the owner's rectangle around its content, and finding cells
// and corners under a point.

#include "foundation/geometry.h"
#include "plan/table_segment.h"

#include <QPointF>
#include <QPolygonF>
#include <QTransform>

namespace qv {

class TQV_Object;

// One clockwise quarter turn of r about (cx, cy), as the bounds of its turned corners.
TGPRect TurnCellRect(const TGPRect& r, qint32 cx, qint32 cy);

// The smallest rectangle holding a and b.
TGPRect UnionCellRect(const TGPRect& a, const TGPRect& b);

// The owner's rectangle grown to hold its children (each adjusted first) and its cells: left and
// top edges take the content's edge moved by the owner's own position, right and bottom edges
// the content's edge unmoved; left and top never go below 0.
TGPRect AdjustedCellOwnerRect(const TGPRect& rect, TQV_Object& owner,
                              const TTableSegmentList& segments);

// Moves the cells, the label rectangle and the owner's children by (dx, dy).
void ShiftCellContent(TQV_Object& owner, TTableSegmentList& segments, TGPRect& labelrect, qint32 dx,
                      qint32 dy);

// Whether one of the cells, mapped by gt, contains pt.
bool CellsContain(const TTableSegmentList& segments, const QTransform& gt, const QPointF& pt);

// Sets hitarea to the corner (htLT, htRT, htRB, htLB) of the mapped owner area whose 20 x 20
// box holds pt; leaves it unchanged when none does.
void FindCornerHitArea(const QPolygonF& area, const QPointF& pt, qint32& hitarea);

} // namespace qv
