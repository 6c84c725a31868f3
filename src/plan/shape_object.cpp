/*
 * Draws, hit-tests, edits, copies and stores plan shapes, branching on IsNewShape in nearly every
 * operation. For a drawn shape FRect is the source of truth: UpdatePath derives FPath from it, and
 * the painter is turned while drawing. For a path shape FPath is the source, FTransform and
 * FMoveOffset hold an unfinished edit, and ApplyEditTransform folds both into FPath and FRect.
 * ScaleResize measures against FBRect, so whatever replaces a path must refresh that before the
 * next drag. Paths lie relative to the corner of FRect, which drawing and hit testing add back.
 */
#include "plan/shape_object.h"

#include "foundation/checked.h"
#include "foundation/conversions.h"
#include "foundation/drawing_helpers.h"
#include "foundation/graphics_resources.h"
#include "foundation/painter_state_guard.h"
#include "plan/cell_geometry.h"
#include "plan/plan_xml.h"
#include "plan/value_names.h"

#include <QIODevice>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <memory>

namespace qv {

// Drawn shapes ignore both switches: DrawSelectionFrame returns from their branch before reading
// either.
bool ShowResizeHandles = true;
bool ShowPathPoints = true;

namespace {

QString Attr(const QXmlStreamAttributes& a, const char* name) {
    return XmlAttribute(a, QLatin1StringView(name));
}

// Line widths read from files are never negative.
qint32 ReadLineWidth(const QXmlStreamAttributes& a) {
    return std::max(0, ReadXmlInt(a, "linewidth", 1));
}

// The fallback 0 has a zero alpha byte, so QColor::fromRgba turns it into a fully transparent
// colour.
quint32 ReadColor(const QXmlStreamAttributes& a, const char* name) {
    return ReadXmlColor(a, name, 0);
}

// The bytes of a hexadecimal attribute, at most maxBytes of them; none when the text is not
// hexadecimal. Long paths are decoded piece by piece, each within the decoder's limit.
QByteArray ReadHexBytes(const QXmlStreamAttributes& a, const char* name, qint64 maxBytes) {
    const QString hex = Attr(a, name);
    // Two hexadecimal digits make one byte, so a piece of this length decodes to at most
    // HexToBytesMax bytes. The length is even, so no byte is split between two pieces.
    const qsizetype piece = 2 * HexToBytesMax;
    QByteArray bytes;
    try {
        // Stops as soon as enough bytes are there, so surplus text is neither decoded nor checked.
        // The last piece can overshoot maxBytes, which is why the result is trimmed at the end.
        for (qsizetype pos = 0; pos < hex.size() && bytes.size() < maxBytes; pos += piece)
            bytes += HexToBytes(hex.mid(pos, piece));
    } catch (const EQVError&) {
        // One bad piece discards the pieces already decoded too, so the caller gets no half-read
        // path.
        return QByteArray();
    }
    return bytes.left(qsizetype(std::min<qint64>(maxBytes, bytes.size())));
}

TGPRectF ToGPRectF(const TGPRect& r) {
    return {float(r.X), float(r.Y), float(r.Width), float(r.Height)};
}

} // namespace

// ---- Construction -------------------------------------------------------------------------

TQV_ShapeObject::TQV_ShapeObject(const TGPRect& r, quint32 LineColor, quint32 FillColor,
                                 float LineWidth)
    : TQV_Object(qvShape, nullptr, r), FBrush(QBrush(QColor::fromRgba(FillColor))),
      FPen(MakeShapePen(LineColor, LineWidth)), FPath(TGPPath()), FFillColor(FillColor),
      FLineColor(LineColor), FLineWidth(RoundToInt32(LineWidth)), FTransform(QTransform()) {}

// FPen, FBrush and FTransform stay unset, which the setters and RotateRelative test for. During
// construction the UpdatePath call reaches this class's version and no override; with shdtNone it
// returns at once and FPath stays unset as well.
TQV_ShapeObject::TQV_ShapeObject(TQV_Object* aParent, TShapeDrawType drawtype, const TGPRect& r,
                                 quint32 lc, quint32 fc, float lw)
    : TQV_Object(qvShape, aParent, r), FDrawType(drawtype), FFillColor(fc), FLineColor(lc),
      FLineWidth(RoundToInt32(lw)) {
    UpdatePath();
}

// Leaves the draw type at shdtNone and every optional member unset, so code shared with derived
// classes must test FPath, FPen, FBrush and FTransform before using them.
TQV_ShapeObject::TQV_ShapeObject(TBareShape, const TGPRect& r) : TQV_Object(qvShape, nullptr, r) {}

TQV_ShapeObject* TQV_ShapeObject::CreateFromXML(TQV_Object* aParent,
                                                const QXmlStreamAttributes& xmlattribs) {
    // Starts without a parent and with shdtNone, so no figure is built from the empty rectangle.
    // The unique_ptr destroys the half-read shape if a reader throws.
    auto shape = std::make_unique<TQV_ShapeObject>(nullptr, shdtNone, TGPRect{}, 0u, 0u, 0.0f);
    shape->FUniqueID = ReadGuidfromAttribs(xmlattribs);
    shape->ReadXMLAttributes(xmlattribs);
    shape->FDrawType = ShapeDrawTypeFromName(Attr(xmlattribs, "drawtype").trimmed());
    // When the name yields shdtNone, width and colours keep their zeros and UpdateObject below
    // builds no figure.
    if (shape->FDrawType != shdtNone) {
        shape->FLineWidth = ReadLineWidth(xmlattribs);
        shape->FLineColor = ReadColor(xmlattribs, "linecolor");
        shape->FFillColor = ReadColor(xmlattribs, "fillcolor");
    }
    shape->FRotationAngle = float(ReadXmlInt(xmlattribs, "angle", 0));
    // Must follow the rectangle and the draw type, since the figure is built from both.
    shape->UpdateObject();
    if (aParent) aParent->AddChild(shape.get());
    return shape.release();
}

QPen TQV_ShapeObject::MakeShapePen(quint32 color, float width) {
    QPen pen(QColor::fromRgba(color));
    // Qt pens take no negative width. A width of 0 is no invisible pen but a one-pixel hairline,
    // so the drawing code tests FLineWidth before stroking.
    pen.setWidthF(std::max(0.0f, width));
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

// ---- Properties ---------------------------------------------------------------------------

void TQV_ShapeObject::SetLineWidth(qint32 value) {
    // The field keeps the value as given, even a negative one; only the pen's copy is limited to
    // 0. Drawn shapes have no pen and are stroked from the field.
    FLineWidth = value;
    if (FPen) FPen->setWidthF(std::max(0, value));
}

void TQV_ShapeObject::SetLineColor(quint32 value) {
    FLineColor = value;
    if (FPen) FPen->setColor(QColor::fromRgba(value));
}

void TQV_ShapeObject::SetFillColor(quint32 value) {
    FFillColor = value;
    if (FBrush) FBrush->setColor(QColor::fromRgba(value));
}

QPainterPath TQV_ShapeObject::FigurePath() const {
    return FPath ? FPath->ToPainterPath() : QPainterPath();
}

// ---- Figures ------------------------------------------------------------------------------

float TQV_ShapeObject::RoundRadius(double width, double height) {
    // The absolute values let a rectangle dragged inside out keep a valid radius. For 30 by 12 the
    // result is min(15, 6, 10) = 6; for 100 by 50 the cap of 10 wins.
    return float(std::min({std::fabs(width) / 2.0, std::fabs(height) / 2.0, 10.0}));
}

// Shared by both kinds of shape; the caller chooses the origin through r. The rounded rectangle
// snaps to whole coordinates through toRect, while the other two figures use r as it is. shdtNone
// gives an empty path.
TGPPath TQV_ShapeObject::FigureOver(TShapeDrawType figure, const QRectF& r) {
    QPainterPath p;
    switch (figure) {
    case shdtRect:
        p.addRect(r);
        break;
    case shdtEllipse:
        p.addEllipse(r);
        break;
    case shdtRoundRect:
        AddRoundRectPath(p, r.toRect(), RoundRadius(r.width(), r.height()));
        break;
    case shdtNone:
        break;
    }
    return TGPPath::FromPainterPath(p);
}

void TQV_ShapeObject::UpdatePath() {
    // The upper bound relies on shdtRoundRect being the last figure in the enumeration; a kind
    // added after it would be skipped here. On return FPath keeps its former content.
    if (FDrawType == shdtNone || FDrawType > shdtRoundRect) return;
    // Only the size of the normalized rectangle is used. FRect itself stays as it is, and the
    // figure starts at (0, 0) because drawing and hit testing translate by FRect first.
    const TGPRect r = NormalizeRect(FRect);
    FPath = FigureOver(FDrawType, QRectF(0, 0, r.Width, r.Height));
}

void TQV_ShapeObject::UpdateObject() {
    TQV_Object::UpdateObject();
    if (IsNewShape()) UpdatePath();
}

void TQV_PathFigureObject::UpdatePath() {
    FPath = FigureOver(Figure(), QRectF(0, 0, FRect.Width, FRect.Height));
}

// Replaces the stored points by a fresh figure of the rectangle's size, so a path read from XML
// does not survive this call. The size and FBRect are then measured through the pending matrix,
// while the position in FRect stays.
void TQV_PathFigureObject::UpdateObject() {
    const TGPRect r = NormalizeRect(FRect);
    FPath = FigureOver(Figure(), QRectF(0, 0, r.Width, r.Height));
    TGPRect b;
    GetFlattenedPathBounds(FigurePath(), FTransform.value_or(QTransform()), b);
    FRect.Width = b.Width;
    FRect.Height = b.Height;
    FBRect = ToGPRectF(b);
}

// Puts m into the points at once instead of collecting it in FTransform as the base ApplyMatrix
// does. A matrix already pending is kept and counts in the measured bounds.
void TQV_PathFigureObject::RebuildMapped(const QTransform& m) {
    TGPPath path = FigureOver(Figure(), QRectF(FRect.X, FRect.Y, FRect.Width, FRect.Height));
    path.Transform(m);
    FPath = path;
    GetFlattenedPathBounds(FigurePath(), FTransform.value_or(QTransform()), FRect);
}

// ---- Drawing ------------------------------------------------------------------------------

void TQV_ShapeObject::DrawGPObject(QPainter& g, qint32 x, qint32 y, TViewOptions viewoptions,
                                   TDrawState drawstate, const TGPRect* cliprect) {
    Q_UNUSED(viewoptions);
    Q_UNUSED(cliprect);
    TPainterStateGuard guard(g);
    if (IsNewShape()) {
        g.translate(CheckedAdd(x, FRect.X), CheckedAdd(y, FRect.Y));
        const qint32 angle = GetRotAngle();
        // FRotCenter is relative to the shape's corner, so the turn has to come after the
        // translation.
        if (angle != 0) TurnPainterAbout(g, angle, FRotCenter.X, FRotCenter.Y);
        // The selection pass paints no figure, only the frame at the end of this method; the other
        // passes paint the figure and no frame.
        if (drawstate != dsSelectionRender && FPath) {
            const QPainterPath path = FigurePath();
            g.setRenderHint(QPainter::Antialiasing, true);
            g.fillPath(path, QColor::fromRgba(FFillColor));
            g.setRenderHint(QPainter::Antialiasing, false);
            if (FLineWidth > 0) {
                // The outline lies inside the figure: a line twice as wide, clipped to the
                // figure, leaves exactly the inner half.
                TPainterStateGuard inset(g);
                // Intersecting, rather than replacing, respects a clip the caller has already set
                // on the painter.
                g.setClipPath(path, Qt::IntersectClip);
                QPen pen(QColor::fromRgba(FLineColor));
                pen.setWidthF(2.0 * FLineWidth);
                pen.setJoinStyle(Qt::MiterJoin);
                g.strokePath(path, pen);
            }
        }
    } else {
        // FMoveOffset is the shift of a left or top resize still in progress, so the figure
        // follows the drag before FRect takes the shift over.
        g.translate(CheckedAdd(CheckedAdd(x, FRect.X), FMoveOffset.X),
                    CheckedAdd(CheckedAdd(y, FRect.Y), FMoveOffset.Y));
        if (drawstate != dsSelectionRender && FPath) {
            QPainterPath path = FigurePath();
            // The matrix maps the path and not the painter, so the outline keeps its width: under
            // a pending horizontal scale of 2 a turned painter matrix would double the vertical
            // edges.
            if (FTransform) path = FTransform->map(path);
            if (FBrush) g.fillPath(path, *FBrush);
            // The line is centred on the figure's edge, half of it outside, unlike the inset
            // outline of drawn shapes.
            if (FLineWidth > 0 && FPen) g.strokePath(path, *FPen);
        }
    }
    if (Selected() && drawstate == dsSelectionRender) DrawSelectionFrame(g);
}

// Works in the shape's own coordinates: DrawGPObject has already moved the painter to the shape
// and, for drawn shapes, turned it, so the frame turns along.
void TQV_ShapeObject::DrawSelectionFrame(QPainter& g) {
    TPainterStateGuard guard(g);
    g.setRenderHint(QPainter::Antialiasing, true);
    if (IsNewShape()) {
        const TGPRect r = NormalizeRect({0, 0, FRect.Width, FRect.Height});
        const float w = r.Width, h = r.Height;
        g.setBrush(Qt::NoBrush);
        if (GPSelectionPen) g.setPen(*GPSelectionPen);
        g.drawRect(QRectF(0, 0, w, h));
        const QPointF corners[4] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
        for (const QPointF& c : corners) {
            // Resizable corners get filled squares, the others only an outlined one. This class
            // answers true, so the second form serves subclasses that refuse corner resizing.
            if (CanCornerResize()) {
                FillHandleSquare(g, c.x(), c.y());
            } else {
                if (GPBlackPen) g.setPen(*GPBlackPen);
                g.drawRect(QRectF(c.x() - 3, c.y() - 3, 7, 7));
            }
        }
        if (CanResize()) {
            FillHandleSquare(g, 0, h / 2);
            FillHandleSquare(g, w / 2, h);
            FillHandleSquare(g, w, h / 2);
            FillHandleSquare(g, w / 2, 0);
        }
        return;
    }
    if (FPath && ShowPathPoints) {
        TPainterStateGuard pts(g);
        // In Qt's matrix order the left factor acts first, so each point goes through the pending
        // edit and then through the painter's placement, landing where the drawn figure has it.
        if (FTransform) g.setWorldTransform(*FTransform * g.worldTransform());
        for (qint32 i = 0; i < FPath->Count(); ++i) {
            // The mask strips the flag bits from the type byte. Only start and line points get a
            // handle; curve points are passed over.
            const quint8 kind = quint8(FPath->Types()[i]) & PathPointTypeMask;
            if (kind == PathPointTypeStart || kind == PathPointTypeLine)
                FrameSmallHandle(g, FPath->Points()[size_t(i)]);
        }
    }
    if (ShowResizeHandles) {
        // ScaleResize updates the size in FRect during a drag, so the handles follow it. They sit
        // 8 units outside: for 100 by 40 the right middle one is at (108, 20).
        const float w = FRect.Width, h = FRect.Height;
        const QPointF handles[8] = {{-8, -8},    {w + 8, -8},    {w + 8, h + 8}, {-8, h + 8},
                                    {-8, h / 2}, {w / 2, h + 8}, {w + 8, h / 2}, {w / 2, -8}};
        for (const QPointF& p : handles)
            FillHandleSquare(g, p.x(), p.y());
    }
}

// ---- Finding and hit testing --------------------------------------------------------------

TQV_Object* TQV_ShapeObject::GetObjectAt(const QPointF& pt, QPainter& g, QTransform& gt,
                                         bool bSelected, bool bSearchInGroups, qint32& hitarea) {
    Q_UNUSED(bSearchInGroups);
    // Meaning of hitarea: -1 for a miss or an unselected shape, 0 for a selected shape hit away
    // from its first points, and 1 to 4 for the path point that was hit.
    hitarea = -1;
    // The figure in device coordinates: the caller's frame, the shape's place and, for drawn
    // shapes, its rotation; path shapes carry their pending edit in the matrix.
    QTransform t = g.worldTransform();
    t.translate(FRect.X, FRect.Y);
    QPainterPath local = FigurePath();
    QList<QPointF> points;
    if (FPath)
        for (const TGPPointF& p : FPath->Points())
            points.append(QPointF(p.X, p.Y));
    if (IsNewShape()) {
        const qint32 angle = GetRotAngle();
        if (angle != 0) {
            t.translate(FRotCenter.X, FRotCenter.Y);
            t.rotate(angle);
            t.translate(-FRotCenter.X, -FRotCenter.Y);
        }
    } else {
        t.translate(FMoveOffset.X, FMoveOffset.Y);
        if (FTransform) {
            local = FTransform->map(local);
            for (QPointF& p : points)
                p = FTransform->map(p);
        }
    }
    // Handed out before the tests below, so the caller receives the matrix even on a miss. It
    // holds placement and rotation but not FTransform, which has gone into local and points.
    gt = t;
    // The figure's area decides first, so the squares around the points count only where they
    // overlap it.
    if (!t.map(local).contains(pt)) return nullptr;
    if (bSelected && !Selected()) return nullptr;
    if (Selected()) {
        hitarea = 0;
        // Looks at the first four stored points, or fewer in a shorter path; the first match wins.
        // Each square is 20 wide and half open in device coordinates: around x = 50 it takes 40 up
        // to, but not including, 60.
        for (qsizetype i = 0; i < std::min<qsizetype>(4, points.size()); ++i) {
            const QPoint c = t.map(points[i]).toPoint();
            if (pt.x() >= c.x() - 10 && pt.x() < c.x() + 10 && pt.y() >= c.y() - 10 &&
                pt.y() < c.y() + 10) {
                hitarea = qint32(i) + 1;
                break;
            }
        }
    }
    return this;
}

// For path shapes this finds a vertex, not the area: the first start or line point whose 9 by 9
// square holds pt. objpt receives that vertex in the coordinates of pt and stays untouched when
// nothing matches.
bool TQV_ShapeObject::PointInObject(const TGPPointF& pt, TGPPointF& objpt) {
    if (IsNewShape()) return TQV_Object::PointInObject(pt, objpt);
    if (!FPath) return false;
    const QPointF local(pt.X - FRect.X, pt.Y - FRect.Y);
    // The points are compared as the pending matrix would place them, with identity standing in
    // when there is none.
    const QTransform m = FTransform.value_or(QTransform());
    for (qint32 i = 0; i < FPath->Count(); ++i) {
        const quint8 kind = quint8(FPath->Types()[i]) & PathPointTypeMask;
        if (kind != PathPointTypeStart && kind != PathPointTypeLine) continue;
        const TGPPointF& p = FPath->Points()[size_t(i)];
        const QPointF v = m.map(QPointF(p.X, p.Y));
        if (PtInRectF(QRectF(v.x() - 4, v.y() - 4, 9, 9), local)) {
            objpt = {float(v.x() + FRect.X), float(v.y() + FRect.Y)};
            return true;
        }
    }
    return false;
}

bool TQV_ShapeObject::HitTest(const TGPPointF& testpt, TGPPointF& objpt, TGPPointF& offs,
                              THitTestRegion& hitrgn) {
    return ShapeHitTest(*this, IsNewShape(), testpt, objpt, offs, hitrgn);
}

TGPRect TQV_ShapeObject::GetObjectRect() const {
    // Integer halving makes odd widths lopsided. Width 3 turns (10, 10, 100, 50) into (8, 8, 105,
    // 55), which is 2 more on the left and 3 more on the right; width 4 adds 3 on each side.
    const qint32 grow = FLineWidth / 2 + 1;
    return NormalizeRect({CheckedSub(FRect.X, grow), CheckedSub(FRect.Y, grow),
                          CheckedAdd(FRect.Width, CheckedAdd(FLineWidth, 2)),
                          CheckedAdd(FRect.Height, CheckedAdd(FLineWidth, 2))});
}

TGPRect TQV_ShapeObject::CalcBoundingRect() const {
    // A path shape needs no rotation here, because ApplyEditTransform sets FRect to the bounds of
    // the turned points.
    return IsNewShape() ? TQV_Object::CalcBoundingRect() : FRect;
}

QString TQV_ShapeObject::GetTypeID() const {
    return TypeID_Shape;
}
QString TQV_RectObject::GetTypeID() const {
    return TypeID_Rectangle;
}
QString TQV_RRectObject::GetTypeID() const {
    return TypeID_RoundedRectangle;
}
QString TQV_OvalObject::GetTypeID() const {
    return TypeID_Ellipse;
}

// ---- Rotation, resizing and edits ---------------------------------------------------------

void TQV_ShapeObject::RotateRelative(float angle) {
    FRotationAngle = NormalizeAngleF(FRotationAngle + float(RoundToInt32(angle)));
    if (FTransform && angle != 0) {
        QTransform r;
        r.translate(FRotCenter.X, FRotCenter.Y);
        r.rotate(angle);
        r.translate(-FRotCenter.X, -FRotCenter.Y);
        // With the new turn as the left factor, points are turned about FRotCenter first and then
        // go through the edit already pending. Drawn shapes have no matrix; for them only the
        // angle above changes.
        FTransform = r * *FTransform;
    }
}

void TurnToAngle(TQV_Object& obj, qint32 Value) {
    if (Value < 0)
        Value += 360;
    else if (Value > 359)
        Value %= 360;
    // RotateRelative expects a difference. With the object at 30 degrees, a Value of -90 becomes
    // 270 and the turn is 240. Applying the edit right away leaves no pending turn for the next
    // call to build on.
    obj.RotateRelative(float(Value) - obj.RotationAngle());
    obj.ApplyEditTransform();
}

void TQV_ShapeObject::SetAngle(qint32 Value) {
    TurnToAngle(*this, Value);
}

// dx and dy count from the start of the drag, not from the previous call: the matrix restarts at
// identity and the scale is taken from FBRect, which stays fixed meanwhile. A turn still pending
// would be lost, so it has to be applied beforehand.
void TQV_ShapeObject::ScaleResize(bool horizontal, bool left, bool vertical, bool top, qint32 dx,
                                  qint32 dy) {
    FTransform = QTransform();
    const double W = FBRect.Width, H = FBRect.Height;
    if (horizontal) {
        const double d = left ? -double(dx) : double(dx);
        // With W = 100 and the left edge moved by dx = -20, d is 20, the scale 1.2 and the new
        // width 120. An empty extent gives scale 0 instead of a division by zero.
        const double sx = W > 0 ? (W + d) / W : 0.0;
        // Scaling holds the path's origin in place, so a moving left edge needs this shift to keep
        // the right edge still.
        if (left) FMoveOffset.X = dx;
        FRect.Width = RoundToInt32(W + d);
        FTransform->scale(sx, 1);
    }
    if (vertical) {
        const double d = top ? -double(dy) : double(dy);
        const double sy = H > 0 ? (H + d) / H : 0.0;
        if (top) FMoveOffset.Y = dy;
        FRect.Height = RoundToInt32(H + d);
        FTransform->scale(1, sy);
    }
}

// Drawn shapes resize like any plan object and rebuild their figure; path shapes collect the
// resize in their matrix and answer false.
#define QV_SHAPE_RESIZE(NAME, H, L, V, T)                                                          \
    bool TQV_ShapeObject::NAME(qint32 dx, qint32 dy) {                                             \
        if (IsNewShape()) {                                                                        \
            const bool result = TQV_Object::NAME(dx, dy);                                          \
            UpdatePath();                                                                          \
            return result;                                                                         \
        }                                                                                          \
        ScaleResize(H, L, V, T, dx, dy);                                                           \
        return false;                                                                              \
    }
// The flags follow ScaleResize: horizontal, left, vertical, top. Left and top name the moving edge
// and matter only when their direction is on, so BottomLeftResize passes true, true, true, false.
QV_SHAPE_RESIZE(RightResize, true, false, false, false)
QV_SHAPE_RESIZE(LeftResize, true, true, false, false)
QV_SHAPE_RESIZE(BottomResize, false, false, true, false)
QV_SHAPE_RESIZE(TopResize, false, false, true, true)
QV_SHAPE_RESIZE(BottomRightResize, true, false, true, false)
QV_SHAPE_RESIZE(BottomLeftResize, true, true, true, false)
QV_SHAPE_RESIZE(TopLeftResize, true, true, true, true)
QV_SHAPE_RESIZE(TopRightResize, true, false, true, true)
#undef QV_SHAPE_RESIZE

void TQV_ShapeObject::ApplyEditTransform() {
    if (IsNewShape()) {
        TQV_Object::ApplyEditTransform();
        return;
    }
    TGPRect b;
    if (FTransform && !FTransform->isIdentity()) {
        // The bounds are taken before the points change, because they supply the shift that brings
        // the result back to the origin. A 100 by 40 figure turned 90 degrees about (50, 20) spans
        // x 30 to 70 and y -30 to 70, so it moves by (-30, 30).
        GetFlattenedPathBounds(FigurePath(), *FTransform, b);
        if (FPath) {
            FPath->Transform(*FTransform);
            FPath->Transform(QTransform::fromTranslate(-b.X, -b.Y));
        }
        // Back to identity, or the next drawing would apply the same edit to the points a second
        // time.
        FTransform = QTransform();
    }
    if (FTransform)
        GetFlattenedPathBounds(FigurePath(), QTransform(), b);
    else
        b = FRect;
    FBRect = ToGPRectF(b);
    // Half the change in size keeps the centre in place. A 100 by 40 shape at (200, 100) that now
    // measures 40 by 100 goes to (230, 70), still centred on (250, 120). This needs the old Width
    // and Height, so they are overwritten only afterwards.
    FRect.X = CheckedAdd(CheckedAdd(FRect.X, FMoveOffset.X), CheckedSub(FRect.Width, b.Width) / 2);
    FRect.Y =
        CheckedAdd(CheckedAdd(FRect.Y, FMoveOffset.Y), CheckedSub(FRect.Height, b.Height) / 2);
    FRect.Width = b.Width;
    FRect.Height = b.Height;
    FRotCenter = {b.Width / 2.0f, b.Height / 2.0f};
    // The offset is now part of FRect; keeping it would shift the shape twice.
    FMoveOffset = {};
}

void TQV_ShapeObject::ApplyMatrix(const QTransform& m) {
    if (FTransform) FTransform = m * *FTransform;
}

void TQV_ShapeObject::ApplyScale(const TPoint& factors) {
    if (FTransform) FTransform->scale(factors.X, factors.Y);
}

// ---- XML ----------------------------------------------------------------------------------

void TQV_ShapeObject::ReadStyleAttributes(const QXmlStreamAttributes& xmlattribs) {
    // The setters are used so that pen and brush change together with the fields.
    SetLineWidth(ReadLineWidth(xmlattribs));
    SetLineColor(ReadColor(xmlattribs, "linecolor"));
    SetFillColor(ReadColor(xmlattribs, "fillcolor"));
    const qint32 n = ReadXmlInt(xmlattribs, "pathsize", 0);
    FTransform = QTransform();
    // Each point takes 8 bytes and each type one, so 3 points need 24 and 3 bytes. The product is
    // formed in 64 bits because a large count from the file could overflow 32. A count of zero or
    // less gives an empty path.
    FPath = n > 0 ? TGPPath::FromBytes(ReadHexBytes(xmlattribs, "pathpoints", 8 * qint64(n)),
                                       ReadHexBytes(xmlattribs, "pathtypes", n), n)
                  : TGPPath();
    TGPRect b;
    GetFlattenedPathBounds(FigurePath(), QTransform(), b);
    // The size comes from the points, overriding what the rectangle held; its position is kept.
    FRect.Width = b.Width;
    FRect.Height = b.Height;
    FBRect = ToGPRectF(b);
}

void TQV_ShapeObject::WriteXML(QIODevice& file) const {
    WriteXMLBytes(file, "<shape ");
    WriteXMLAttribute(file, QLatin1StringView("drawtype"), ShapeDrawTypeName(FDrawType));
    WriteXMLAttributes(file);
    WriteXMLBytes(file, "/>\r\n");
}

void TQV_PathFigureObject::WriteXML(QIODevice& file) const {
    WriteXMLBytes(file, "<" + QByteArray(ElementName().data(), ElementName().size()) + " ");
    WriteXMLAttributes(file);
    WriteXMLBytes(file, "/>\r\n");
}

void TQV_ShapeObject::WriteXMLAttributes(QIODevice& file) const {
    TQV_Object::WriteXMLAttributes(file);
    WriteShapeAttributes(file);
}

void TQV_ShapeObject::WriteShapeAttributes(QIODevice& file) const {
    // A zero angle is left out, matching the default of 0 used when CreateFromXML reads the
    // attribute.
    if (FRotationAngle != 0) WriteXMLAttribute(file, QLatin1StringView("angle"), GetAngle());
    WriteXMLAttribute(file, QLatin1StringView("linewidth"), FLineWidth);
    WriteXMLAttribute(file, QLatin1StringView("linecolor"), ColorToHexARGB(FLineColor));
    WriteXMLAttribute(file, QLatin1StringView("fillcolor"), ColorToHexARGB(FFillColor));
    // Drawn shapes stop here, since their figure can be rebuilt from draw type and rectangle. For
    // path shapes the stored points are written without FTransform, so an edit reaches the file
    // only after ApplyEditTransform.
    if (FDrawType != shdtNone || !FPath) return;
    QByteArray out = " pathsize=\"" + QByteArray::number(FPath->Count()) + "\" \r\n";
    out += " pathpoints=\"" + BytesToHex(FPath->PointBytes()).toLatin1() + "\" \r\n";
    out += " pathtypes=\"" + BytesToHex(FPath->TypeBytes()).toLatin1() + "\" \r\n";
    WriteXMLBytes(file, out);
}

namespace {

// Builds the concrete class without calling UpdateObject, which would replace the points just read
// by a fresh figure. The unique_ptr holds the shape until it is complete and added to the parent.
template <typename TFigure>
TFigure* ReadPathFigure(TQV_Object* aParent, const QXmlStreamAttributes& xmlattribs) {
    auto shape = std::make_unique<TFigure>(TGPRect{}, 0u, 0u, 1.0f);
    shape->ReadFigureXML(xmlattribs);
    if (aParent) aParent->AddChild(shape.get());
    return shape.release();
}

} // namespace

void TQV_PathFigureObject::ReadFigureXML(const QXmlStreamAttributes& xmlattribs) {
    FUniqueID = ReadGuidfromAttribs(xmlattribs);
    ReadXMLAttributes(xmlattribs);
    // Comes after the base attributes because it replaces the rectangle's size by the bounds of
    // the path.
    ReadStyleAttributes(xmlattribs);
}

TQV_RectObject* TQV_RectObject::CreateFromXML(TQV_Object* aParent,
                                              const QXmlStreamAttributes& xmlattribs) {
    return ReadPathFigure<TQV_RectObject>(aParent, xmlattribs);
}
TQV_RRectObject* TQV_RRectObject::CreateFromXML(TQV_Object* aParent,
                                                const QXmlStreamAttributes& xmlattribs) {
    return ReadPathFigure<TQV_RRectObject>(aParent, xmlattribs);
}
TQV_OvalObject* TQV_OvalObject::CreateFromXML(TQV_Object* aParent,
                                              const QXmlStreamAttributes& xmlattribs) {
    return ReadPathFigure<TQV_OvalObject>(aParent, xmlattribs);
}

// ---- Copies -------------------------------------------------------------------------------

TQV_Object* TQV_ShapeObject::CreateCopy(TQV_Object* aParent, bool bCopyGuests, bool bCopyMetadata) {
    Q_UNUSED(bCopyGuests);
    Q_UNUSED(bCopyMetadata);
    // The constructor already builds a figure from the rectangle; the assignment of FPath below
    // then replaces it with the source's own. The copy gets no pen, brush or matrix, as this
    // constructor sets none.
    auto copy = std::make_unique<TQV_ShapeObject>(nullptr, FDrawType, FRect, FLineColor, FFillColor,
                                                  float(FLineWidth));
    CopyBaseFieldsTo(copy.get());
    copy->FObjType = FObjType;
    copy->FPath = FPath;
    copy->FBRect = FBRect;
    copy->FRotCenter = {FRect.Width / 2.0f, FRect.Height / 2.0f};
    if (aParent) aParent->AddChild(copy.get());
    return copy.release();
}

// The setters run first and adjust the pen the copy was built with; the source's pen, if there is
// one, then replaces it whole. An unset member of the source leaves the copy's own in place.
void TQV_ShapeObject::CopyPathShapeInto(TQV_ShapeObject& copy) const {
    copy.SetUserObject(IsUserObject());
    copy.SetLineColor(FLineColor);
    copy.SetLineWidth(FLineWidth);
    copy.SetFillColor(FFillColor);
    if (FPath) copy.FPath = FPath;
    if (FPen) copy.FPen = FPen;
    if (FTransform) copy.FTransform = FTransform;
    if (FBrush) copy.FBrush = QBrush(QColor::fromRgba(FFillColor));
    // The bounds at the start of a resize: without them a copy would scale to nothing.
    copy.FBRect = FBRect;
}

TQV_Object* TQV_PathFigureObject::CreateCopy(TQV_Object* aParent, bool bCopyGuests,
                                             bool bCopyMetadata) {
    Q_UNUSED(bCopyGuests);
    Q_UNUSED(bCopyMetadata);
    return CreateTableEditorCopy(aParent);
}

TQV_Object* TQV_PathFigureObject::CreateTableEditorCopy(TQV_Object* aParent) {
    // The virtual call picks the concrete class, so one body serves all three figures. Its zero
    // colours and width of 1 are only start values that CopyPathShapeInto overwrites.
    std::unique_ptr<TQV_PathFigureObject> copy(NewOfSameClass(FRect));
    CopyPathShapeInto(*copy);
    if (aParent) aParent->AddChild(copy.get());
    return copy.release();
}

TQV_PathFigureObject* TQV_RectObject::NewOfSameClass(const TGPRect& r) const {
    return new TQV_RectObject(r, 0u, 0u, 1.0f);
}
TQV_PathFigureObject* TQV_RRectObject::NewOfSameClass(const TGPRect& r) const {
    return new TQV_RRectObject(r, 0u, 0u, 1.0f);
}
TQV_PathFigureObject* TQV_OvalObject::NewOfSameClass(const TGPRect& r) const {
    return new TQV_OvalObject(r, 0u, 0u, 1.0f);
}

} // namespace qv
