#pragma once

// A table of the floor plan: the object guests are seated at. Its top is a list of cells
// (TTableSegment) drawn from a table style's pictures or as filled shapes; its seats are its
// children and are also listed, in seat order, in the table's seat list.
//
// Turning: whole quarter turns rebuild the cell grid, the seats' sides and label positions;
// only the rest of the angle (-45..44 degrees) is drawn as a rotation. Round, custom,
// beer-tent and seminar tables are only turned when drawn.
//
// Ownership: the table owns its cells; its seats are owned by its child list, the seat list
// owns nothing. The cached picture of the table top lives in FImage and counts against a
// process-wide budget (table_picture_cache.h); the least recently drawn pictures are dropped
// first and rebuilt when drawn again.

#include "plan/qv_object.h"
#include "plan/seat.h"
#include "plan/table_params.h"
#include "plan/table_segment.h"

#include <QList>
#include <QString>
#include <QXmlStreamAttributes>

#include <memory>

namespace qv {

class TQV_Guest;
class TQV_Seat;
class TSegmentImageList;

// The remapping tables of quarter turns and mirrors; a value not listed keeps its value.
TTableSegmentType SegmentTypeMirrorX(TTableSegmentType t);
TTableSegmentType SegmentTypeMirrorY(TTableSegmentType t);
TTableSegmentType SegmentTypeQuarterTurn(TTableSegmentType t);
TSeatOrientation SeatOrientMirrorX(TSeatOrientation o);
TSeatOrientation SeatOrientMirrorY(TSeatOrientation o);
TSeatOrientation SeatOrientQuarterTurn(TSeatOrientation o);
TSeatLabelPosition LabelPosMirrorX(TSeatLabelPosition p);
TSeatLabelPosition LabelPosMirrorY(TSeatLabelPosition p);
TSeatLabelPosition LabelPosQuarterTurn(TSeatLabelPosition p);

// Shapes that whole quarter turns leave alone (they are turned only when drawn).
bool TableShapeTurnsOnlyWhenDrawn(TTableShape shape);

class TQV_Table : public TQV_Object, public IQVSeatTable {
public:
    // Resizing rebuilds the table through the table factory, which installs this handler: it
    // rebuilds the table at about tablewidth x tableheight and answers false when it refuses,
    // the table left unchanged. Without a handler every resize is refused.
    using TResizeHandler = bool (*)(TQV_Table& table, qint32 tablewidth, qint32 tableheight);
    static void SetResizeHandler(TResizeHandler handler);

    // A new table with a new GUID, an empty cell list and shape tsUnknown; appended to aParent's
    // children (and owned by it) when given.
    TQV_Table(TQV_Object* aParent, const TGPRect& ARect);
    // Reads the "table" element's attributes; the cells, seats and labels come as child
    // elements. Raises EConvertError for a "creation-params" text that is not hexadecimal.
    static TQV_Table* CreateFromXML(TQV_Object* aParent, const QXmlStreamAttributes& xmlattribs);
    ~TQV_Table() override;

    // Registers the elements "table" and "table-segment" (inside a table) with the plan XML
    // reader; the reader applies a stored angle at the table's end tag. Idempotent.
    static void RegisterXML();

    // ---- Virtual operations ----------------------------------------------------------------
    void SetAngle(qint32 Value) override;
    TGPRect CalcBoundingRect() const override;
    QString GetTypeID() const override;
    qint32 GetSeatCount() const override;
    // The i-th seat of the seat list; nullptr without a seat list; ERangeError outside it.
    TQV_Seat* GetSeat(qint32 i) const override;
    QString GetTableIdent() const override;
    qint32 GetRotAngle() const override;
    QString GetDisplayName() const override;
    void WriteDBKeys(TGenericDataSet& dataset) const override;
    void CalcSeatCount(qint32& totalcount, qint32& occupied) const override;
    bool HasFirstSeat() const override;
    void RenumSeats(qint32& sc) override;
    void ResetFirstSeat() override;
    void DrawGPObject(QPainter& g, qint32 x, qint32 y, TViewOptions viewoptions,
                      TDrawState drawstate, const TGPRect* cliprect) override;
    void DrawSelectionFrame(QPainter& g) override;
    TQV_Object* GetObjectAt(const QPointF& pt, QPainter& g, QTransform& gt, bool bSelected,
                            bool bSearchInGroups, qint32& hitarea) override;
    void GetTransform(QTransform& transform) const override;
    void ApplyEditTransform() override;
    void WriteXML(QIODevice& file) const override;
    void WriteXMLAttributes(QIODevice& file) const override;
    void AdjustSize() override;
    TGPRect GetBounds() const override;
    float CalculateScore() override;
    // Left and top: refused when the edge would come below 1; a rebuilt table keeps its right
    // (bottom) edge where it was.
    bool LeftResize(qint32 dx, qint32 dy) override;
    bool TopResize(qint32 dx, qint32 dy) override;
    bool RightResize(qint32 dx, qint32 dy) override;
    bool BottomResize(qint32 dx, qint32 dy) override;
    bool HitTest(const TGPPointF& testpt, TGPPointF& objpt, TGPPointF& offs,
                 THitTestRegion& hitrgn) override;
    TQV_Object* CreateCopy(TQV_Object* aParent, bool bCopyGuests, bool bCopyMetadata) override;
    TQV_Object* CreateTableEditorCopy(TQV_Object* aParent) override;
    bool CanResize() const override;
    bool IsTable() const override { return true; }
    bool HasGuests() const override;
    void ReleaseImageCache() override;

    // ---- Cells -----------------------------------------------------------------------------
    // An image cell of segtype at (x, y), sized to the style's picture of that type when the
    // style has one; the table owns it.
    TTableSegment* AddSegment(qint32 x, qint32 y, TTableSegmentType segtype, bool bWithSeat);
    TTableSegment* AddFillSegment(const TGPRect& ARect, quint32 FillColor);
    TTableSegment* AddCircleSegment(const TGPRect& ARect, quint32 FillColor);
    TTableSegment* AddRoundTableSegment(const TGPRect& ARect, quint32 FillColor);
    TTableSegment* AddTextSegment(const TGPRect& ARect, quint32 FillColor);
    // Appends a ready cell and takes ownership.
    TTableSegment* AppendSegment(std::unique_ptr<TTableSegment> segment);
    // Removes the cell from the list and frees it; nothing when it is not a cell of the table.
    void RemoveSegment(TTableSegment* segment);
    const TTableSegmentList& Segments() const { return FSegments; }
    TTableSegmentList& Segments() { return FSegments; }
    qint32 SegmentCount() const { return qint32(FSegments.size()); }
    // ERangeError outside the list.
    TTableSegment* GetSegment(qint32 i) const;

    // ---- Seats -----------------------------------------------------------------------------
    // Appends the seat to the seat list, makes this table the seat's table and numbers it with
    // the new seat count; returns the seat's index.
    qint32 AddSeat(TQV_Seat* Seat) override;
    TTableShape GetSeatTableShape() const override;
    // Removes the seat from the seat list (not from the children) and clears its table.
    void RemoveSeat(TQV_Seat* Seat);
    const TQV_SeatList& Seats() const { return FSeats; }
    qint32 GetSeatedGuestCount() const;
    // The free seat nearest to Seat (the later one on equal distance); nullptr when none.
    TQV_Seat* FindNextAvailableSeat(const TQV_Seat* Seat) const;
    // Seats the guest on the first free seat of its role, else on the first free seat unless
    // it already sits at the table before it.
    void SetGuest(TQV_Guest* guest);
    // Seat i receives guest i, for i below both counts.
    void SetGuests(const QList<TQV_Guest*>& guestlist);
    void UnseatAllGuests();

    // ---- Names and keys --------------------------------------------------------------------
    // "Table %d" (localised) with the table index + 1.
    QString GetAutoName() const;
    qint32 TableIndex() { return TableIdx(); }
    void SetTableIndex(qint32 v) { SetTableIdx(v); }
    QString GetMetaData(const QString& fieldname) const;
    // The turn of the table's picture in reports, by the side of its first seat.
    qint32 GetReportAngle() const;

    // ---- Turning and mirroring -------------------------------------------------------------
    // One clockwise quarter turn of the cell grid, label rectangle and seats about the table's
    // centre (nothing for shapes turned only when drawn).
    void rotate();
    void mirror(bool bX, bool bY);
    // The creation parameters' quarter-turn count advances by one.
    void RotateCreationParams();
    // Moves cells, label rectangle and children so that their bounds start at (0, 0).
    void ShiftToOrigin();

    // ---- Properties ------------------------------------------------------------------------
    TTableShape ETableShape() const { return FTableShape; }
    void SetETableShape(TTableShape shape) { FTableShape = shape; }
    TSegmentImageList* ESegmentImages() const { return FSegmentImages; }
    void SetESegmentImages(TSegmentImageList* images);
    const TTableParams& CreationParams() const { return fCreationParams; }
    TTableParams& CreationParams() { return fCreationParams; }
    void SetCreationParams(const TTableParams& params) { fCreationParams = params; }
    qint32 ETurnCount() const { return FTurnCount; }
    qint32 ELoadAngle() const { return FLoadAngle; }
    bool ECircSeats() const { return FCircSeats; }
    void SetECircSeats(bool v) { FCircSeats = v; }
    void SetLabelRect(const TGPRect& r) { FLabelRect = r; }
    // Marks the cached picture stale (rebuilt at the next draw).
    void InvalidatePicture() { FModified = true; }
    bool HasCachedPicture() const { return !FImage.isNull(); }

private:
    TQV_Table(const QUuid& guid, TQV_Object* aParent);
    void DrawCells(QPainter& g, TViewOptions viewoptions);
    // The picture at scale times the table's size (at most its full size).
    void BuildPicture(TViewOptions viewoptions, qreal scale);
    void DrawName(QPainter& g, TViewOptions viewoptions);
    void DropPicture();

    TTableSegmentList FSegments;
    TSegmentImageList* FSegmentImages = nullptr; // shared, kept by TableStyleManager
    TTableShape FTableShape = tsUnknown;
    qint32 FTurnCount = 0;
    qint32 FLoadAngle = 0;
    bool FCircSeats = false;
    TTableParams fCreationParams;
    TQV_SeatList FSeats;
    qreal FPictureScale = 1; // the scale the cached picture was made for
};

} // namespace qv
