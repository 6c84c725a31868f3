#pragma once

// A straight line on a floor plan: two end points, a line colour and a line width. It does not
// turn and has no fill; it is resized by dragging either end point.
//
// Invariant after every change of the geometry: the rectangle is the bounding rectangle of the
// two points in the parent's coordinates, both points are stored relative to its top-left
// corner, and the float bounds equal the rectangle.

#include "plan/shape_object.h"

namespace qv {

class TQV_LineObject : public TQV_ShapeObject {
public:
    // A line from (x1, y1) to (x2, y2) in the parent's coordinates, with a new GUID and no
    // parent; only a pen (no brush, path or matrix).
    TQV_LineObject(qint32 x1, qint32 y1, qint32 x2, qint32 y2, quint32 LineColor, float LineWidth);
    // A line from the attributes of a "line" element, added to aParent when given.
    static TQV_LineObject* CreateFromXML(TQV_Object* aParent,
                                         const QXmlStreamAttributes& xmlattribs);

    // The end points relative to the rectangle's top-left corner.
    const TPoint& EPoint1() const { return fPoint1; }
    const TPoint& EPoint2() const { return fPoint2; }
    // Moves one end point to value (parent's coordinates); the other keeps its place.
    void SetEPoint1(const TPoint& value);
    void SetEPoint2(const TPoint& value);

    // The start point keeps its place; the end point moves to start + Value along the axis.
    void SetHeight(qint32 Value) override;
    void SetWidth(qint32 Value) override;
    // Lines do not turn and have no pending edit.
    void RotateRelative(float angle) override;
    void ApplyEditTransform() override {}
    void UpdateObject() override {}
    QString GetTypeID() const override;
    void DrawGPObject(QPainter& g, qint32 x, qint32 y, TViewOptions viewoptions,
                      TDrawState drawstate, const TGPRect* cliprect) override;
    void DrawSelectionFrame(QPainter& g) override;
    // Hit within the line's width, at least 5 device pixels wide.
    TQV_Object* GetObjectAt(const QPointF& pt, QPainter& g, QTransform& gt, bool bSelected,
                            bool bSearchInGroups, qint32& hitarea) override;
    void WriteXML(QIODevice& file) const override;
    void WriteXMLAttributes(QIODevice& file) const override;
    // Only the end-point handles (htP1Handle, htP2Handle).
    bool HitTest(const TGPPointF& testpt, TGPPointF& objpt, TGPPointF& offs,
                 THitTestRegion& hitrgn) override;
    TQV_Object* CreateCopy(TQV_Object* aParent, bool bCopyGuests, bool bCopyMetadata) override;
    TQV_Object* CreateTableEditorCopy(TQV_Object* aParent) override;
    void ReadStyleAttributes(const QXmlStreamAttributes& xmlattribs) override;
    // Lines are resized through their end points only: the side and corner resizes of path
    // shapes do nothing to them.
    bool LeftResize(qint32, qint32) override { return false; }
    bool TopResize(qint32, qint32) override { return false; }
    bool RightResize(qint32, qint32) override { return false; }
    bool BottomResize(qint32, qint32) override { return false; }
    bool BottomRightResize(qint32, qint32) override { return false; }
    bool TopRightResize(qint32, qint32) override { return false; }
    bool BottomLeftResize(qint32, qint32) override { return false; }
    bool TopLeftResize(qint32, qint32) override { return false; }
    bool CanResize() const override { return false; }
    bool CanCornerResize() const override { return false; }
    bool CanRotate() const override { return false; }
    bool CanResizeRotated() const override { return false; }

private:
    // Rebuilds the rectangle and both relative points from two points in the parent's
    // coordinates.
    void SetEnds(const TPoint& a, const TPoint& b);
    TPoint AbsPoint1() const;
    TPoint AbsPoint2() const;

    TPoint fPoint1;
    TPoint fPoint2;
};

} // namespace qv
