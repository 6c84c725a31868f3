#pragma once

// A dance floor: a floor area of the room built, like a table, from cells drawn with the
// pictures of a table style, but without seats; it takes no part in seating, numbering or
// scoring. Whole quarter turns are kept in the layout of its cells and only the rest of its
// angle (-45..44 degrees) is drawn as a rotation, so that cell pictures stay upright.
//
// Ownership: the floor owns its cells; its style belongs to TableStyleManager. The cached
// picture of the cells lives in FImage and is rebuilt after a change marks the floor modified.

#include "plan/qv_object.h"
#include "plan/table_params.h"
#include "plan/table_segment.h"

#include <QXmlStreamAttributes>

class QIODevice;
class QPainter;

namespace qv {

class TSegmentImageList;

class TQV_Dancefloor : public TQV_Object {
public:
    // An empty floor with a new GUID; appended to aParent's children (and owned) when given.
    TQV_Dancefloor(TQV_Object* aParent, const TGPRect& ARect);
    TQV_Dancefloor(const QUuid& guid, TQV_Object* aParent, const TGPRect& ARect);
    // A floor from the attributes of a "dancefloor" element; the cells follow as nested
    // "table-segment" elements (ReadSegmentXML) and the reader applies ELoadAngle at the end
    // tag. Raises EOverflowError for a rectangle that does not fit.
    static TQV_Dancefloor* CreateFromXML(TQV_Object* aParent,
                                         const QXmlStreamAttributes& xmlattribs);
    ~TQV_Dancefloor() override;

    // The table factory's resizing of a floor by one of its edge handles (htLHandle,
    // htTHandle, htRHandle, htBHandle); false when the drag is refused. Without a handler the
    // edges do not resize.
    using TResizeHandler = bool (*)(TQV_Dancefloor& floor, THitTestRegion region, qint32 dx,
                                    qint32 dy);
    static void SetResizeHandler(TResizeHandler handler);

    // Registers the element "dancefloor" with the plan XML reader. Idempotent.
    static void RegisterXML();
    // Reads one nested "table-segment" element into the cells.
    void ReadSegmentXML(const QXmlStreamAttributes& xmlattribs);

    // ---- Virtual operations ----------------------------------------------------------------
    // Sets the angle; whole quarter turns are applied to the cell layout.
    void SetAngle(qint32 Value) override;
    QString GetTypeID() const override;
    // The angle less its quarter turns: -45..44.
    qint32 GetRotAngle() const override;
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
    // Resizing by the edges goes to the table factory's resize handler.
    bool LeftResize(qint32 dx, qint32 dy) override;
    bool TopResize(qint32 dx, qint32 dy) override;
    bool RightResize(qint32 dx, qint32 dy) override;
    bool BottomResize(qint32 dx, qint32 dy) override;
    bool HitTest(const TGPPointF& testpt, TGPPointF& objpt, TGPPointF& offs,
                 THitTestRegion& hitrgn) override;
    TQV_Object* CreateCopy(TQV_Object* aParent, bool bCopyGuests, bool bCopyMetadata) override;
    // A designer group of one designer cell per floor cell, then the children's designer
    // copies.
    TQV_Object* CreateTableEditorCopy(TQV_Object* aParent) override;
    bool CanResize() const override { return true; }

    // ---- Cells -----------------------------------------------------------------------------
    // An image cell of segtype at (x, y), sized like the style's picture of that type when the
    // style has one; the floor owns it.
    TTableSegment* AddSegment(qint32 x, qint32 y, TTableSegmentType segtype, bool bWithSeat);
    // Appends a ready cell and takes ownership.
    TTableSegment* AppendSegment(std::unique_ptr<TTableSegment> segment);
    const TTableSegmentList& Segments() const { return FSegments; }
    TTableSegmentList& Segments() { return FSegments; }
    qint32 SegmentCount() const { return qint32(FSegments.size()); }
    // ERangeError outside the list.
    TTableSegment* GetSegment(qint32 i) const;

    // ---- Turning ---------------------------------------------------------------------------
    // One clockwise quarter turn of the cell layout about the floor's centre.
    void rotate();
    // The creation record's quarter-turn count advances by one.
    void RotateCreationParams();
    // Floors are not mirrored: nothing.
    void mirror(bool bX, bool bY);

    // ---- Properties ------------------------------------------------------------------------
    qint32 TableIndex() const { return FTableIdx; }
    void SetTableIndex(qint32 v) { FTableIdx = v; }
    TTableShape ETableShape() const { return FTableShape; }
    void SetETableShape(TTableShape shape) { FTableShape = shape; }
    TSegmentImageList* ESegmentImages() const { return FSegmentImages; }
    void SetESegmentImages(TSegmentImageList* images);
    const TTableParams& CreationParams() const { return fCreationParams; }
    TTableParams& CreationParams() { return fCreationParams; }
    void SetCreationParams(const TTableParams& params) { fCreationParams = params; }
    qint32 ETurnCount() const { return FTurnCount; }
    qint32 ELoadAngle() const { return FLoadAngle; }
    void SetLabelRect(const TGPRect& r) { FLabelRect = r; }
    // Moves the rotation centre within the floor (after a left or top edge resize moved the floor).
    void ShiftRotCenter(float dx, float dy) {
        FRotCenter.X += dx;
        FRotCenter.Y += dy;
    }
    void SetRect(const TGPRect& r) { FRect = r; }
    // Marks the cached picture stale (rebuilt at the next draw).
    void InvalidatePicture() { FModified = true; }
    bool HasCachedPicture() const { return !FImage.isNull(); }

private:
    void BuildPicture();

    TTableSegmentList FSegments;
    TSegmentImageList* FSegmentImages = nullptr; // shared, kept by TableStyleManager
    TTableShape FTableShape = tsUnknown;
    qint32 FTurnCount = 0;
    qint32 FLoadAngle = 0;
    TTableParams fCreationParams;
};

// The quarter turns of a floor at angle degrees: (round(angle + 45) div 90) mod 4, 0..3.
qint32 DancefloorTurnCount(qint32 angle);
// The rest of the angle drawn as a rotation: (round(angle + 45) mod 90) - 45, -45..44.
qint32 DancefloorDrawAngle(qint32 angle);

} // namespace qv
