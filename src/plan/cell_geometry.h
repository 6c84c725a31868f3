#pragma once

// Geometry shared by the objects made of cells (tables and dance floors): turning, joining and
// moving cell rectangles, fitting the owner's rectangle around its content, and finding cells
// and corners under a point; and the drawing steps both share.

#include "foundation/geometry.h"
#include "plan/table_segment.h"

#include <QImage>
#include <QPointF>
#include <QPolygonF>
#include <QTransform>

#include <memory>

class QPainter;

namespace qv {

class TQV_Object;
class TSegmentImageList;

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

// A new image cell at (x, y), sized as the picture images hold for segtype where there is one.
std::unique_ptr<TTableSegment> NewImageCell(qint32 x, qint32 y, TTableSegmentType segtype,
                                            bool bWithSeat, const TSegmentImageList* images);

// Turns g by angle degrees about (cx, cy).
void TurnPainterAbout(QPainter& g, qreal angle, qreal cx, qreal cy);

// Turns g about the centre of seg by the cell's own angle, where it has one.
void TurnPainterToCell(QPainter& g, const TTableSegment& seg);

// A transparent width x height picture to draw cells into; a null image when the size is empty
// or too large for a picture.
QImage NewCellPicture(qint32 width, qint32 height);

// The transform of a table or dance floor: its parent's, moved to its position and turned by
// its drawn angle about its centre.
void ApplyCellOwnerTransform(const TQV_Object& owner, QTransform& transform);

} // namespace qv
