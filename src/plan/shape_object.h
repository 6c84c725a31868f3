#pragma once

// Free shapes on a floor plan: rectangles, rounded rectangles and ellipses with a line colour,
// a fill colour and a line width.
//
// A drawn shape (draw type rect, ellipse or round-rect; element "shape") rebuilds its figure
// from its rectangle after every change and turns like any plan object. A path shape (draw type
// none; the classes TQV_RectObject, TQV_RRectObject and TQV_OvalObject with the elements "rect",
// "rrect" and "oval") keeps its figure as a stored path plus a pending edit matrix: resizing
// and turning collect into the matrix, and ApplyEditTransform bakes it into the path. Lines
// (line_object.h) derive from TQV_ShapeObject.
//
// Ownership: a shape owns its pen, brush, path and matrix (held by value).

#include "plan/gp_path.h"
#include "plan/qv_object.h"

#include <QBrush>
#include <QPen>
#include <QTransform>
#include <QXmlStreamAttributes>

#include <optional>

class QIODevice;
class QPainter;

namespace qv {

class TQV_ShapeObject : public TQV_Object {
public:
    // A path shape (or the start of a line) with a new GUID and no parent: a pen of LineColor
    // and LineWidth, a solid brush of FillColor, an empty path and an identity matrix.
    TQV_ShapeObject(const TGPRect& r, quint32 LineColor, quint32 FillColor, float LineWidth);
    // A drawn shape of drawtype under aParent (owned by it when given); no pen, brush or
    // matrix; the figure is built at once.
    TQV_ShapeObject(TQV_Object* aParent, TShapeDrawType drawtype, const TGPRect& r, quint32 lc,
                    quint32 fc, float lw);
    // A drawn shape from the attributes of a "shape" element, added to aParent when given.
    // Raises EOverflowError for a rectangle that does not fit.
    static TQV_ShapeObject* CreateFromXML(TQV_Object* aParent,
                                          const QXmlStreamAttributes& xmlattribs);

    // ---- Operations shapes add -------------------------------------------------------------
    virtual void ShapeHook() {}
    // Prepends m to the pending matrix (path shapes only).
    virtual void ApplyMatrix(const QTransform& m);
    // Prepends a scale of (factors.X, factors.Y) to the pending matrix (path shapes only).
    virtual void ApplyScale(const TPoint& factors);
    // Line width, colours and the stored path of a path-shape element.
    virtual void ReadStyleAttributes(const QXmlStreamAttributes& xmlattribs);
    // True for drawn shapes.
    virtual bool IsNewShape() const { return FDrawType != shdtNone; }

    // ---- Overrides -------------------------------------------------------------------------
    void SetAngle(qint32 Value) override;
    TGPRect CalcBoundingRect() const override;
    bool PointInObject(const TGPPointF& pt, TGPPointF& objpt) override;
    void RotateRelative(float angle) override;
    QString GetTypeID() const override;
    void DrawGPObject(QPainter& g, qint32 x, qint32 y, TViewOptions viewoptions,
                      TDrawState drawstate, const TGPRect* cliprect) override;
    void DrawSelectionFrame(QPainter& g) override;
    TQV_Object* GetObjectAt(const QPointF& pt, QPainter& g, QTransform& gt, bool bSelected,
                            bool bSearchInGroups, qint32& hitarea) override;
    // The rectangle grown for the outline.
    TGPRect GetObjectRect() const override;
    void UpdatePath() override;
    void ApplyEditTransform() override;
    void UpdateObject() override;
    void WriteXML(QIODevice& file) const override;
    void WriteXMLAttributes(QIODevice& file) const override;
    bool LeftResize(qint32 dx, qint32 dy) override;
    bool TopResize(qint32 dx, qint32 dy) override;
    bool RightResize(qint32 dx, qint32 dy) override;
    bool BottomResize(qint32 dx, qint32 dy) override;
    bool BottomRightResize(qint32 dx, qint32 dy) override;
    bool TopRightResize(qint32 dx, qint32 dy) override;
    bool BottomLeftResize(qint32 dx, qint32 dy) override;
    bool TopLeftResize(qint32 dx, qint32 dy) override;
    bool HitTest(const TGPPointF& testpt, TGPPointF& objpt, TGPPointF& offs,
                 THitTestRegion& hitrgn) override;
    TQV_Object* CreateCopy(TQV_Object* aParent, bool bCopyGuests, bool bCopyMetadata) override;
    bool CanResize() const override { return true; }
    bool CanCornerResize() const override { return true; }
    bool CanResizeRotated() const override { return IsNewShape(); }

    // ---- Properties ------------------------------------------------------------------------
    TShapeDrawType DrawType() const { return FDrawType; }
    qint32 LineWidth() const { return FLineWidth; }
    void SetLineWidth(qint32 value);
    quint32 LineColor() const { return FLineColor; }
    void SetLineColor(quint32 value);
    quint32 FillColor() const { return FFillColor; }
    void SetFillColor(quint32 value);
    const std::optional<TGPPath>& Path() const { return FPath; }
    const std::optional<QTransform>& PendingTransform() const { return FTransform; }
    const std::optional<QPen>& Pen() const { return FPen; }
    const std::optional<QBrush>& Brush() const { return FBrush; }
    const TPoint& MoveOffset() const { return FMoveOffset; }
    // The stored figure as a path to draw; empty without a path.
    QPainterPath FigurePath() const;
    // The corner radius of rounded rectangles: min(|width| / 2, |height| / 2, 10).
    static float RoundRadius(double width, double height);

protected:
    // Only the rectangle and the object type: lines set up their pen themselves.
    struct TBareShape {};
    TQV_ShapeObject(TBareShape, const TGPRect& r);

    // The pen of a path shape or line (flat caps, mitred joins).
    static QPen MakeShapePen(quint32 color, float width);
    // The figure over (0, 0, |width|, |height|) of the figure kind (rect, ellipse, round-rect).
    static TGPPath FigureOver(TShapeDrawType figure, const QRectF& r);
    // Writes the attributes after the base ones: angle, line width, colours, and for path
    // shapes the stored path.
    void WriteShapeAttributes(QIODevice& file) const;
    // Sets the pending scale of a path-shape resize against the path bounds at the drag start.
    void ScaleResize(bool horizontal, bool left, bool vertical, bool top, qint32 dx, qint32 dy);
    // Copies pen, path, matrix and brush of a path shape into copy.
    void CopyPathShapeInto(TQV_ShapeObject& copy) const;

    TShapeDrawType FDrawType = shdtNone;
    std::optional<QBrush> FBrush;
    std::optional<QPen> FPen;
    std::optional<TGPPath> FPath;
    quint32 FFillColor = 0;
    quint32 FLineColor = 0;
    qint32 FLineWidth = 0;
    std::optional<QTransform> FTransform;
    TPoint FMoveOffset;
};

// The three path shapes share everything but their figure, element and type id.
class TQV_PathFigureObject : public TQV_ShapeObject {
public:
    TQV_PathFigureObject(const TGPRect& r, quint32 LineColor, quint32 FillColor, float LineWidth)
        : TQV_ShapeObject(r, LineColor, FillColor, LineWidth) {}

    void UpdatePath() override;
    void UpdateObject() override;
    void WriteXML(QIODevice& file) const override;
    TQV_Object* CreateCopy(TQV_Object* aParent, bool bCopyGuests, bool bCopyMetadata) override;
    TQV_Object* CreateTableEditorCopy(TQV_Object* aParent) override;
    // Takes the GUID, rectangle, colours, line width and stored path of a "rect", "rrect" or
    // "oval" element; the size becomes that of the path's bounds.
    void ReadFigureXML(const QXmlStreamAttributes& xmlattribs);

    // The figure drawn (shdtRect, shdtRoundRect or shdtEllipse) and the element name.
    virtual TShapeDrawType Figure() const = 0;
    virtual QLatin1StringView ElementName() const = 0;

protected:
    // A new object of the same class (no parent, colours 0, line width 1).
    virtual TQV_PathFigureObject* NewOfSameClass(const TGPRect& r) const = 0;
    // The figure over the whole rectangle (not moved to the origin), mapped by m; the
    // rectangle becomes the bounds of the result.
    void RebuildMapped(const QTransform& m);
};

class TQV_RectObject : public TQV_PathFigureObject {
public:
    using TQV_PathFigureObject::TQV_PathFigureObject;
    static TQV_RectObject* CreateFromXML(TQV_Object* aParent,
                                         const QXmlStreamAttributes& xmlattribs);
    void ApplyMatrix(const QTransform& m) override { RebuildMapped(m); }
    QString GetTypeID() const override;
    TShapeDrawType Figure() const override { return shdtRect; }
    QLatin1StringView ElementName() const override { return QLatin1StringView("rect"); }

protected:
    TQV_PathFigureObject* NewOfSameClass(const TGPRect& r) const override;
};

class TQV_RRectObject : public TQV_PathFigureObject {
public:
    using TQV_PathFigureObject::TQV_PathFigureObject;
    static TQV_RRectObject* CreateFromXML(TQV_Object* aParent,
                                          const QXmlStreamAttributes& xmlattribs);
    void ApplyMatrix(const QTransform& m) override { RebuildMapped(m); }
    QString GetTypeID() const override;
    TShapeDrawType Figure() const override { return shdtRoundRect; }
    QLatin1StringView ElementName() const override { return QLatin1StringView("rrect"); }

protected:
    TQV_PathFigureObject* NewOfSameClass(const TGPRect& r) const override;
};

class TQV_OvalObject : public TQV_PathFigureObject {
public:
    using TQV_PathFigureObject::TQV_PathFigureObject;
    static TQV_OvalObject* CreateFromXML(TQV_Object* aParent,
                                         const QXmlStreamAttributes& xmlattribs);
    QString GetTypeID() const override;
    TShapeDrawType Figure() const override { return shdtEllipse; }
    QLatin1StringView ElementName() const override { return QLatin1StringView("oval"); }

protected:
    TQV_PathFigureObject* NewOfSameClass(const TGPRect& r) const override;
};

// Turns an object that collects its edits (shapes, pictures) to Value degrees: a negative value
// gains 360 once, one above 359 is taken modulo 360; then the relative turn and the edit are
// applied.
void TurnToAngle(TQV_Object& obj, qint32 Value);

// Switches of the selection frames of path shapes and pictures: the table designer's canvas
// hides the path points while sizing. Both true at start.
extern bool ShowResizeHandles;
extern bool ShowPathPoints;

} // namespace qv
