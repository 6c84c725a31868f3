#pragma once

// The objects of the table designer. The designer's canvas shows a tree whose root is a
// TQV_TEGroup; its children are designer cells (TQV_SegmentObject), each standing for one
// future table cell, and designer groups (TQV_TEObjectGroup) holding the cells of a table,
// dance floor or object group brought into the designer. The table factory turns the finished
// design back into a table through CreateTableSegment of every cell.
//
// Ownership: cells and groups live in the designer's tree and are freed with it. A cell owns
// its outline path only; its style belongs to TableStyleManager and a free picture to the
// shared image map. The designer root keeps plain references to its views.

#include "plan/object_group.h"
#include "plan/room_group.h"
#include "plan/table_segment.h"

#include <QList>
#include <QPainterPath>
#include <QString>
#include <QXmlStreamAttributes>

#include <memory>

class QIODevice;
class QPainter;

namespace qv {

class TQV_Table;
class TQV_Seat;
class TSegmentImageList;

// ---- Designer cell -------------------------------------------------------------------------

class TQV_SegmentObject : public TQV_Object {
public:
    // Every constructor gives a new GUID and appends the cell to aParent when one is given.

    // An empty rectangle, everything else zero.
    explicit TQV_SegmentObject(TQV_Object* aParent);
    static TQV_SegmentObject* Create(TQV_Object* aParent);
    // A designer cell for a table cell: its rectangle, types, path, colours, line width, angle,
    // custom picture, style and label position (not its seat flag or seat index).
    static TQV_SegmentObject* CreateSegment(TQV_Object* aParent, const TTableSegment& segment);
    // A filled shape of drawtype with line colour lc, fill colour fc and line width lw.
    static TQV_SegmentObject* CreateShape(TQV_Object* aParent, TSegmentDrawType drawtype, qint32 x,
                                          qint32 y, qint32 width, qint32 height, quint32 lc,
                                          quint32 fc, float lw);
    // A free-image cell; the caller sets the picture path (SetCustomImageName) afterwards.
    static TQV_SegmentObject* CreateImage(TQV_Object* aParent, qint32 x, qint32 y, qint32 width,
                                          qint32 height);
    // A text area for the table name on rclabel.
    static TQV_SegmentObject* CreateLabel(TQV_Object* aParent, const TGPRect& rclabel);
    // A free-image cell at (x, y) showing the picture file, sized like the picture when it
    // loads.
    static TQV_SegmentObject* CreateCustomImage(TQV_Object* aParent, qint32 x, qint32 y,
                                                const QString& imagefilename);
    // A cell from the attributes of a "tb-segment" element.
    static TQV_SegmentObject* CreateFromXML(TQV_Object* aParent,
                                            const QXmlStreamAttributes& xmlattribs);
    ~TQV_SegmentObject() override;

    // Registers the reader of "tb-segment" elements with the plan XML reader. Idempotent.
    static void RegisterXML();

    // ---- Virtual operations ----------------------------------------------------------------
    bool KeepsImageCache() const override;
    QString GetTypeID() const override;
    qint32 GetSeatCount() const override;
    bool HasFirstSeat() const override;
    void RenumSeats(qint32& sc) override;
    void ResetFirstSeat() override;
    void DrawGPObject(QPainter& g, qint32 x, qint32 y, TViewOptions viewoptions,
                      TDrawState drawstate, const TGPRect* cliprect) override;
    void DrawSelAndInfoOverlay(QPainter& g, qint32 x, qint32 y, TViewOptions viewoptions,
                               TDrawState drawstate, const TGPRect* cliprect,
                               float zoomscale) override;
    void DrawSelectionFrame(QPainter& g) override;
    TQV_Object* GetObjectAt(const QPointF& pt, QPainter& g, QTransform& gt, bool bSelected,
                            bool bSearchInGroups, qint32& hitarea) override;
    void UpdatePath() override;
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
    bool CanResize() const override;
    bool CanCornerResize() const override;
    bool CanRotate() const override;
    bool CanResizeRotated() const override;
    qint32 GetSortWeight() const override;

    // ---- Queries ---------------------------------------------------------------------------
    // The seat flag is set, or a style picture of a seat type (ts_TS .. ts_CSc).
    bool IsSeat() const;
    // A style picture of a round seat type (ts_TSc .. ts_CSc).
    bool IsCircSeat() const;
    TSeatOrientation GetSeatOrient() const;
    // Filled rectangle, polygon, ellipse or rounded rectangle.
    bool IsShapeObject() const;
    // The seat area in r: moved 8 towards the seat's side, then shrunk by 10 on every side.
    TGPRect GetSeatRect(const TGPRect& r) const;
    TGPRect GetSeatRect() const { return GetSeatRect({0, 0, FRect.Width, FRect.Height}); }
    // Takes the picture of the custom image name from the shared image map (loading the file
    // into the map when needed); a zero width or height takes the picture's.
    void LoadCustomImage();
    // The table cell this designer cell becomes in a custom table, at its position summed over
    // its parents; nullptr for a polygon.
    std::unique_ptr<TTableSegment> CreateTableSegment() const;
    // Draws the preview of a seated guest's name label.
    void DrawGuestLabel(QPainter& g, TViewOptions viewoptions);

    // ---- Properties ------------------------------------------------------------------------
    TSegmentDrawType EDrawType() const { return FDrawType; }
    void SetEDrawType(TSegmentDrawType v) { FDrawType = v; }
    TTableSegmentType ESegmentType() const { return FSegmenttype; }
    void SetESegmentType(TTableSegmentType v) { FSegmenttype = v; }
    TSeatLabelPosition ELabelPos() const { return FLabelPos; }
    void SetELabelPos(TSeatLabelPosition v) { FLabelPos = v; }
    // Of the eight positions slpTop .. slpTopLeft, the one the guest's label shows at: its own,
    // or for a label placed by the seat's side of the table (slpOnTop .. slpOdd), the side of
    // the seat DrawGuestLabel puts it on.
    TSeatLabelPosition ShownLabelPos() const;
    bool ECreateSeat() const { return FCreateSeat; }
    void SetECreateSeat(bool v) { FCreateSeat = v; }
    qint32 ECustomImageIndex() const { return FCustomImageIndex; }
    void SetECustomImageIndex(qint32 v) { FCustomImageIndex = v; }
    const QString& ECustomImageName() const { return FCustomImageName; }
    // Sets the name (for sdtCustomImage the picture file's full path) and forgets a picture.
    void SetCustomImageName(const QString& v);
    const QPainterPath* EPath() const { return FPath.get(); }
    quint32 FillColor() const { return FFillColor; }
    void SetFillColor(quint32 v) { FFillColor = v; }
    quint32 LineColor() const { return FLineColor; }
    void SetLineColor(quint32 v) { FLineColor = v; }
    qint32 LineWidth() const { return FLineWidth; }
    void SetLineWidth(qint32 v) { FLineWidth = v; }
    qint32 ESeatIdx() const { return FSeatIdx; }
    void SetESeatIdx(qint32 v) { FSeatIdx = v; }
    TSegmentImageList* ESegmentImages() const { return FSegmentImages; }
    void SetESegmentImages(TSegmentImageList* v) { FSegmentImages = v; }
    void SetRotationAngle(float v) { FRotationAngle = v; }

private:
    TSegmentDrawType FDrawType = sdtImage;
    TTableSegmentType FSegmenttype = ts_TL;
    TSeatLabelPosition FLabelPos = slpOnTop;
    bool FCreateSeat = false;
    qint32 FCustomImageIndex = 0;
    QString FCustomImageName;
    std::unique_ptr<QPainterPath> FPath;
    quint32 FFillColor = 0;
    quint32 FLineColor = 0;
    qint32 FLineWidth = 0;
    qint32 FSeatIdx = 0;
    TSegmentImageList* FSegmentImages = nullptr; // shared, kept by TableStyleManager
};

// ---- Designer root -------------------------------------------------------------------------

// The designer's views are room views (IQVRoomView) kept in the inherited view list: SetView
// adds a view unless it is there and fits its canvas, InvalidateViews repaints them all, and a
// view stays until RemoveView or until the group goes; the group never frees them.
class TQV_TEGroup : public TQV_Group {
public:
    TQV_TEGroup(TQV_Object* aParent, const TGPRect& ARect);

    // Sorts the children, then numbers the designer's seats from 1 and its tables from 0.
    // Runs lazily (EnsureTreeNumbering) after a tree change.
    void RenumberTree() override;

    // The inherited AddChild. A child is added while it is still being constructed, so the
    // sort it calls for is left to the next EnsureTreeNumbering (drawing, writing and reading
    // the numbers bring it about).
    void AddChild(TQV_Object* child) override;
    bool HasFirstSeat() const override;
    // Numbers the seats from 1; the caller's counter is not advanced.
    void RenumSeats(qint32& sc) override;
    // Cells that are neither seats nor text areas (and everything else) first, then the seats,
    // then the text areas, each kept in order; designer groups are sorted on the way.
    void SortObjects() override;
    // Draws after bringing order and numbering up to date.
    void DrawGPObject(QPainter& g, qint32 x, qint32 y, TViewOptions viewoptions,
                      TDrawState drawstate, const TGPRect* cliprect) override;
};

// ---- Designer group ------------------------------------------------------------------------

class TQV_TEObjectGroup : public TQV_ObjectGroup {
public:
    TQV_TEObjectGroup(TQV_Object* aParent, const TGPRect& ARect);

    // One running counter through the children with seats, in child order.
    void RenumSeats(qint32& sc) override;
    bool CanRotate() const override { return false; }
    // Others first, then the seats (numbered from 1 in that order), then the text areas;
    // nested designer groups are sorted on the way.
    void SortObjects() override;
};

// ---- Entering the designer -----------------------------------------------------------------

// The designer copy of a table: a designer group with the table's rectangle and table flag,
// one designer cell per table cell (taking the table's style when the cell has none), a text
// area for the label rectangle of a non-custom table, and the seats' label positions given to
// the chair cells at their places. The group is sorted and numbered.
TQV_TEObjectGroup* CreateTableDesignerCopy(const TQV_Table& table, TQV_Object* aParent);
// What a seat passes into the designer: the chair cell (ts_TS .. ts_CSc) among aParent's
// children at the seat's rectangle takes the seat's label position.
void PassSeatToDesigner(const TQV_Seat& seat, TQV_Object* aParent);
// The first direct child of parent that is a designer cell of a type in segtypes and whose
// rectangle lies wholly inside rc (edges included); nullptr when none.
TQV_SegmentObject* GetSegmentObjectAt(const TQV_Object& parent, const TGPRect& rc,
                                      TTableSegmentSet segtypes);

} // namespace qv
