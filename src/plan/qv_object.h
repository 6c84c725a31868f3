#pragma once

// The common base of everything that stands on a floor plan: rooms (root groups), tables,
// seats, dance floors, designer segments, shapes, pictures, texts, info labels and object
// groups. TQV_Object holds identity, geometry, the owned tree of children, the linked info
// labels, texts, state flags, the metadata record and the server bookkeeping, and declares the
// virtual operations every class specialises.
//
// Ownership: an object owns its children, its info labels and its metadata record. A child
// created with a parent is appended to the parent's children at once and owned by it from then
// on (the Qt parent idiom); RemoveChild and RemoveLabel hand ownership back to the caller.

#include "foundation/geometry.h"
#include "plan/plan_types.h"
#include "server/audit_data.h"
#include "server/rest_object.h"

#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QRectF>
#include <QString>
#include <QTransform>
#include <QUuid>
#include <QXmlStreamAttributes>

#include <memory>
#include <vector>

class QIODevice;
class QPainter;

namespace qv {

class TGenericDataSet;
class TQV_Object;
class TQV_Seat;

// A plain list of plan-object references that owns nothing: selections, and several objects'
// XML written in list order.
using TQV_OBjectList = QList<TQV_Object*>;
// A list of seats; owns nothing.
using TQV_SeatList = QList<TQV_Seat*>;

// What the plan object base asks of an info label (TQV_LabelObject implements it next to
// TQV_Object). Labels are plan objects of type qvLabel that are not children: they hang in the
// label list of the object they are linked to.
class IQVInfoLabel {
public:
    // Sets the object the label is linked to (nullptr: unlinked).
    virtual void SetLinkedObject(TQV_Object* obj) = 0;
    // The rectangle the label was last drawn into, in room coordinates.
    virtual QRectF GetLabelDrawRect() const = 0;
    // Forgets the cached evaluated text.
    virtual void ResetEvaluation() = 0;

protected:
    ~IQVInfoLabel() = default;
};

// The seat role of a seat as the plan object base reads and clears it (TQV_Seat implements it).
class IQVSeatRole {
public:
    virtual TSeatRole GetSeatRole() const = 0;
    virtual void SetSeatRole(TSeatRole role) = 0;

protected:
    ~IQVSeatRole() = default;
};

// What a tree change asks of the root of a room or of the table designer (the room's root
// group and the designer's root implement it). The numbering of tables (and, in the designer,
// of seats) is brought up to date lazily: a tree change only marks it stale, and
// EnsureTreeNumbering renumbers once before the numbers are read.
class IQVTreeRoot {
public:
    // Renumbers the tables from 0 (and, for the table designer's root, the seats from 0).
    virtual void RenumberTree() = 0;
    // Tells every view registered at the root that its tree changed.
    virtual void NotifyViewsTreeChanged() = 0;

protected:
    ~IQVTreeRoot() = default;
};

// Makes a new info label linked to obj (registered by the label class); nullptr when none is
// registered.
using TInfoLabelFactory = TQV_Object* (*)(TQV_Object* obj);
void SetInfoLabelFactory(TInfoLabelFactory factory);

// Base of every plan object and of the card designer's objects: a cached rendering and the
// modified flag.
class TQV_BaseObject {
public:
    virtual ~TQV_BaseObject() = default;
    // Does nothing; nothing relies on it.
    virtual void Hook() {}
    // True when FImage belongs to someone else (a picture's shared picture).
    virtual bool KeepsImageCache() const { return false; }

protected:
    QImage FImage; // cached rendering; null when none
    bool FModified = false;
};

class TQV_Object : public TQV_BaseObject, public IQV_RESTObject {
public:
    using TChildList = std::vector<std::unique_ptr<TQV_Object>>;

    // Takes the GUID (a new one when guid is null), type and rectangle; with a parent, the
    // object is appended to the parent's children (parent->AddChild, a tree change) and owned
    // by it. The parent's AddChild runs while the child is still being constructed, so an
    // override must not ask the child for its class (dynamic_cast) or its virtual answers; for
    // the same reason the seat list hears of this tree change only once the object is made, on
    // the next turn of the event loop. Should a derived constructor throw, the object leaves
    // its parent again.
    TQV_Object(const QUuid& guid, TObjectType aTyp, TQV_Object* aParent, const TGPRect& ARect);
    // The same with a new GUID.
    TQV_Object(TObjectType aTyp, TQV_Object* aParent, const TGPRect& ARect);
    // Frees the subtree, labels and metadata; removes the object from its parent's children
    // without reporting a tree change.
    ~TQV_Object() override;
    TQV_Object(const TQV_Object&) = delete;
    TQV_Object& operator=(const TQV_Object&) = delete;

    // ---- Virtual operations, in the order of the class hierarchy ---------------------------
    void Hook() override {}
    bool KeepsImageCache() const override { return false; }
    virtual void SetAngle(qint32 Value);
    virtual TGPRect CalcBoundingRect() const;
    virtual void SetHeight(qint32 Value);
    virtual void SetWidth(qint32 Value);
    virtual bool PointInObject(const TGPPointF& pt, TGPPointF& objpt);
    virtual void ReleaseImageCache();
    virtual void RotateRelative(float angle);
    virtual QString GetTypeID() const;
    virtual qint32 GetSeatCount() const;
    virtual TQV_Seat* GetSeat(qint32 i) const;
    virtual QString GetTableIdent() const;
    virtual QString GetTableSortKey() const;
    virtual qint32 GetRotAngle() const;
    virtual QString GetDisplayName() const;
    virtual QString GetObjectName() const;
    virtual void SetObjectName(const QString& Value);
    virtual void WriteDBKeys(TGenericDataSet& dataset) const;
    // Takes ownership of child, appends it (topmost) and reports a tree change.
    virtual void AddChild(TQV_Object* child);
    virtual void CalcSeatCount(qint32& totalcount, qint32& occupied) const;
    virtual qint32 GetSeats(TQV_SeatList& seatlist) const;
    virtual bool HasFirstSeat() const;
    virtual void RenumSeats(qint32& sc);
    virtual void ResetFirstSeat();
    // Drawing: x, y is the parent's origin in the graphics' coordinates.
    virtual void DrawGPObject(QPainter& g, qint32 x, qint32 y, TViewOptions viewoptions,
                              TDrawState drawstate, const TGPRect* cliprect);
    virtual void DrawInfoLabels(QPainter& g, qint32 x, qint32 y);
    virtual void DrawSelAndInfoOverlay(QPainter& g, qint32 x, qint32 y, TViewOptions viewoptions,
                                       TDrawState drawstate, const TGPRect* cliprect,
                                       float zoomscale);
    virtual void DrawSelectionFrame(QPainter& g);
    virtual void DrawSelectionHandles(QPainter& g, TDrawState drawstate);
    // pt in device pixels; g carries the view's transform; gt receives the object's full
    // transform; hitarea 0 or htLT..htLB for a corner of a selected object.
    virtual TQV_Object* GetObjectAt(const QPointF& pt, QPainter& g, QTransform& gt, bool bSelected,
                                    bool bSearchInGroups, qint32& hitarea);
    virtual TGPRect GetObjectRect() const;
    virtual TGPRect GetObjectWorldRect() const;
    virtual TPoint GetHintPos() const;
    virtual QString GetHintText() const;
    // Takes ownership of an info label (type qvLabel), appends it and links it to this object.
    virtual void AddLabel(TQV_Object* lbl);
    // Unlinks the label and hands it back; nullptr when it is not linked here.
    virtual std::unique_ptr<TQV_Object> RemoveLabel(TQV_Object* lbl);
    virtual void UpdatePath();
    // Prepends the object's placement to transform (the parent's placement first).
    virtual void GetTransform(QTransform& transform) const;
    virtual void PrepareEditTransform();
    virtual void ApplyEditTransform();
    virtual void UpdateObject();
    // Plan-object XML; raise EInOutError when the device fails.
    virtual void WriteXML(QIODevice& file) const;
    virtual void WriteXMLAttributes(QIODevice& file) const;
    virtual void AdjustSize();
    virtual TGPRect GetBounds() const;
    virtual void MoveRelative(qint32 x, qint32 y);
    virtual void MoveAbsolute(qint32 x, qint32 y);
    virtual float CalculateScore();
    virtual bool LeftResize(qint32 dx, qint32 dy);
    virtual bool TopResize(qint32 dx, qint32 dy);
    virtual bool RightResize(qint32 dx, qint32 dy);
    virtual bool BottomResize(qint32 dx, qint32 dy);
    virtual bool BottomRightResize(qint32 dx, qint32 dy);
    virtual bool TopRightResize(qint32 dx, qint32 dy);
    virtual bool BottomLeftResize(qint32 dx, qint32 dy);
    virtual bool TopLeftResize(qint32 dx, qint32 dy);
    // testpt in room coordinates.
    virtual bool HitTest(const TGPPointF& testpt, TGPPointF& objpt, TGPPointF& offs,
                         THitTestRegion& hitrgn);
    // A copy under aParent (owned by it when given; else the caller owns it).
    virtual TQV_Object* CreateCopy(TQV_Object* aParent, bool bCopyGuests, bool bCopyMetadata);
    virtual TQV_Object* CreateTableEditorCopy(TQV_Object* aParent);
    // Distance in seat pitches (60 plan units); see qv_object.cpp.
    virtual float CalcDistance(const TQV_Object* obj) const;
    virtual bool CanResize() const;
    virtual bool CanCornerResize() const;
    virtual bool CanRotate() const;
    virtual bool CanResizeRotated() const;
    virtual bool IsTable() const;
    virtual bool HasGuests() const;
    virtual qint32 GetSortWeight() const;
    virtual QString GetFieldValue(const QString& fieldname) const;
    virtual QString EvalInfoField(const QString& fieldname) const;
    // Server record interface.
    void GetDBData(std::unique_ptr<TGenericDataSet>& dbdata) const override;
    TAuditData GetAuditData() const override;
    void SetDBDataJson(const QJsonObject& json) override;
    void SetAuditDataJson(const QJsonObject& json) override;
    QString GetObjectClassName() const override;
    QString GetRESTURI() const override;
    void SetRESTURI(const QString& uri) override;
    QString GetRESTEntity() const override;
    QString GetRESTCreateURI() const override;
    // Frees the object (detached from its parent first).
    void BeforeDestroy() override;
    void SetModified(bool bValue) override { FModified = bValue; }
    bool IsModified() const override { return FModified; }

    // The root interface when this object is the root of a room or of the table designer.
    virtual IQVTreeRoot* AsTreeRoot() { return nullptr; }

    // ---- Tree ------------------------------------------------------------------------------
    // Takes ownership; inserts at insertpos (appends past the end); reports a tree change.
    void InsertChild(qint32 insertpos, TQV_Object* child);
    // Detaches the child (reports a tree change) and hands it back; nullptr when not a child.
    std::unique_ptr<TQV_Object> RemoveChild(TQV_Object* child);
    // nullptr without a child list; ERangeError for an index outside the list.
    TQV_Object* GetChild(qint32 i) const;
    qint32 GetChildCount() const;
    qint32 ChildCount() const { return GetChildCount(); }
    TQV_Object* GetFirstChild() const;
    TQV_Object* GetLastChild() const;
    TQV_Object* GetNextChild(const TQV_Object* obj) const;
    TQV_Object* GetPreviousChild(const TQV_Object* obj) const;
    qint32 IndexOfChild(const TQV_Object* obj) const;
    TQV_Object* GetTopGroup() const;
    // The root when it is the root of a room or of the table designer (AsTreeRoot), else
    // nullptr.
    TQV_Object* GetParentGroup() const;
    // Inserts the ancestors into parlist so that it reads root first, parent last.
    void GetParentList(TQV_OBjectList& parlist) const;
    void GetTreeObjects(TQV_OBjectList& objlist, TObjectTypes objtypes) const;
    qint32 GetTables(TQV_OBjectList& tablelist) const;
    void TreeChange();
    // Changes whenever an object anywhere joins or leaves a child list or the order of a child
    // list changes. For callers that keep what they found walking a tree.
    static quint64 TreeRevision();
    static void NoteTreeRevision();
    // Renumbers tables (and designer seats) when a tree change left the numbers stale; call
    // before reading FTableIdx or seat numbers.
    void EnsureTreeNumbering();

    // ---- Z-order ---------------------------------------------------------------------------
    void BringToFront();
    void SendToBack();
    void BringOneFront();
    void SendOneBack();

    // ---- Selection and state ---------------------------------------------------------------
    void ClearSelection();
    bool SelectObject(TQV_Object* obj);
    bool DeselectObject(TQV_Object* obj);
    void GetSelection(TQV_OBjectList& selobjs, TObjectTypes seltypes) const;
    qint32 SelectObjects(TObjectTypes objtypes, TQV_OBjectList& sellist);
    qint32 SelectObjectsInRect(const TGPRect& rcsel, TQV_OBjectList* sellist);
    bool Selected() const { return FState.Contains(osSelected); }
    void SetSelected(bool value) { SetStateFlag(osSelected, value); }
    bool Highlighted() const { return FState.Contains(osHighlighted); }
    void SetHighlighted(bool value) { SetStateFlag(osHighlighted, value); }
    bool Blinking() const { return FState.Contains(osBlinking); }
    void SetBlinking(bool value) { SetStateFlag(osBlinking, value); }
    TObjectStates State() const { return FState; }

    // ---- Geometry --------------------------------------------------------------------------
    TPoint GetTopLeft() const;
    void SetTopLeft(const TPoint& pt);
    TGPPointF GetCenterPt() const;
    TGPPointF GetWorldCoord(const TGPPointF& objpt) const;
    void GetWorldCoords(TGPPointF* pts, qint32 count) const;
    void CalcCenterPoints();
    void FitSize();
    QPainterPath GetObjectRegion() const;
    bool IsClipped(const TGPRect* cliprect) const;
    qint32 GetAngle() const;

    // ---- Labels ----------------------------------------------------------------------------
    // gt: the object's full transform (from GetObjectAt); pt in device pixels.
    TQV_Object* GetLabelAt(const QPointF& pt, const QTransform& gt) const;
    TQV_Object* AddObjectLabel();
    void ResetInfoLabels();
    qint32 LabelCount() const;
    TQV_Object* GetLabel(qint32 i) const;

    // ---- Seats, images, library ------------------------------------------------------------
    qint32 RemoveSeatRole(TSeatRole roleid, bool bCountOnly);
    void FreeImageCache();
    bool IsUserObject() const { return FUserObject; }
    void SetUserObject(bool value) { FUserObject = value; }

    // ---- Thumbnails ------------------------------------------------------------------------
    void GetObjectThumbnailSize(qint32 width, qint32 height, qint32& usedheight) const;
    void DrawObjectThumbnail(QPainter& ACanvas, qint32 width, qint32 height, qint32& usedheight);
    void DrawObjectSegmentThumbnail(QPainter& ACanvas, qint32 width, qint32 height,
                                    qint32& usedheight);

    // ---- XML -------------------------------------------------------------------------------
    // The "guid" attribute as a GUID; a new GUID when it is missing, unreadable or nil, and
    // always a new one while a TNewGuidsScope lives on this thread.
    static QUuid ReadGuidfromAttribs(const QXmlStreamAttributes& attributes);
    // While it lives, every object read on this thread gets a new GUID whatever the document
    // says (imports: a room imported twice gives two rooms). Scopes nest.
    class TNewGuidsScope {
    public:
        TNewGuidsScope();
        ~TNewGuidsScope();
        TNewGuidsScope(const TNewGuidsScope&) = delete;
        TNewGuidsScope& operator=(const TNewGuidsScope&) = delete;

    private:
        bool FPrevious;
    };
    // Takes back the common attributes "left", "top", "width", "height", "label", "name",
    // "description", "hint", "user", "category". Raises EOverflowError when the rectangle's
    // right or bottom edge does not fit 32 bits.
    void ReadXMLAttributes(const QXmlStreamAttributes& attributes);

    // ---- Properties ------------------------------------------------------------------------
    const QUuid& EGUID() const { return FUniqueID; }
    const QUuid& ERoomGUID() const { return FRoomID; }
    void SetERoomGUID(const QUuid& guid) { FRoomID = guid; }
    TObjectType EObjType() const { return FObjType; }
    TTransformFlags TransformFlags() const { return FTransformFlags; }
    void SetTransformFlags(TTransformFlags flags) { FTransformFlags = flags; }
    const TGPRect& ERect() const { return FRect; }
    const TGPRectF& EBoundingRect() const { return FBRect; }
    const TGPRect& EEditRect() const { return FEditRect; }
    const TGPPointF& ERotCenter() const { return FRotCenter; }
    qint32 EWidth() const { return FRect.Width; }
    qint32 EHeight() const { return FRect.Height; }
    float RotationAngle() const { return FRotationAngle; }
    TQV_Object* EParent() const { return FParent; }
    const QString& ELabel() const { return FLabel; }
    void SetELabel(const QString& v) { FLabel = v; }
    QString EName() const { return GetObjectName(); }
    void SetEName(const QString& v) { SetObjectName(v); }
    QString EDisplayName() const { return GetDisplayName(); }
    const QString& EDescription() const { return FDescription; }
    void SetEDescription(const QString& v) { FDescription = v; }
    const QString& ECategory() const { return FCategory; }
    void SetECategory(const QString& v) { FCategory = v; }
    // The raw hint (text or localisation key); EHint gives the text to show.
    const QString& RawHint() const { return FHint; }
    void SetHint(const QString& v) { FHint = v; }
    QString EHint() const { return GetHintText(); }
    QString EObjectTypeID() const { return GetTypeID(); }
    const TGPPointF& EWorldPoint() const { return FWorldPoint; }
    void SetEWorldPoint(const TGPPointF& pt) { FWorldPoint = pt; }
    TGPRect ELabelRect() const { return FLabelRect; }
    TGenericDataSet* EMetaData() const { return FMetaData.get(); }
    // Takes ownership (nullptr frees the record).
    void SetEMetaData(std::unique_ptr<TGenericDataSet> metadata);
    // The metadata record, created when the object has none.
    TGenericDataSet& MetaDataForWrite();
    TSeatNumOrder SeatOrder() const { return FSeatOrder; }
    void SetSeatOrder(TSeatNumOrder v) { FSeatOrder = v; }
    // Zero-based table index; renumbers first when a tree change left the numbers stale.
    qint32 TableIdx();
    void SetTableIdx(qint32 v) { FTableIdx = v; }
    const QImage& CachedImage() const { return FImage; }
    void SetCachedImage(const QImage& img) { FImage = img; }

protected:
    void SetStateFlag(TObjectState flag, bool value);
    // Copies the base fields of a copy (user flag, texts but the hint, angle, seat order).
    void CopyBaseFieldsTo(TQV_Object* copy) const;
    // Copies children with CreateCopy and labels with CreateCopy(copy, false, false).
    void CopyChildrenTo(TQV_Object* copy, bool bCopyGuests, bool bCopyMetadata) const;

    TAuditData FAuditData;
    QString FRESTURI;
    QUuid FUniqueID;
    QUuid FRoomID;
    TObjectType FObjType;
    TTransformFlags FTransformFlags;
    TGPRect FRect;
    TGPRectF FBRect;
    TGPRect FEditRect;
    TGPPointF FRotCenter;
    TGPRect FLabelRect;
    float FRotationAngle = 0;
    TQV_Object* FParent = nullptr;
    std::unique_ptr<TChildList> FChildren; // created on the first child; order is z-order
    QString FLabel;
    QString FName;
    QString FDescription;
    QString FCategory;
    QString FHint;
    TObjectStates FState;
    TGPPointF FWorldPoint;
    bool FUserObject = false;
    std::unique_ptr<TGenericDataSet> FMetaData;
    std::unique_ptr<TChildList> FLabels; // info labels; created on the first, freed after the last
    TSeatNumOrder FSeatOrder = snoClockwise;
    qint32 FTableIdx = 0;

private:
    // Resizes from the edit rectangle by moving its right or left and its bottom or top side;
    // fitaspect fits a corner drag to the kept aspect first.
    void CornerResize(bool right, bool bottom, qint32 dx, qint32 dy, bool fitaspect);

    bool FNumberingStale = false; // on a root: a tree change left table/seat numbers stale
    // Whether this object or one below it has ever held an info label: the label search skips
    // subtrees without (set when a label or a child with labels arrives, never cleared).
    bool FLabelsInTree = false;
    void NoteLabelsInTree();
};

// nullptr for nullptr; else the outermost ancestor that IsTable, or obj itself when none is.
TQV_Object* GetOwningTable(TQV_Object* obj);
// The metadata field; empty for nullptr or an object without metadata.
QString GetObjectMetaData(const TQV_Object* obj, const QString& fieldname);

// ---- Drawing, hit-testing and edit helpers the classes share --------------------------------

// Fills the 7 x 7 square with top-left (x - 3, y - 3) in GPBlackBrush.
void FillHandleSquare(QPainter& g, float x, float y);
// Fills / outlines the 5 x 5 square with top-left (x - 2, y - 2).
void FillSmallHandle(QPainter& g, const TGPPointF& pt);
void FrameSmallHandle(QPainter& g, const TGPPointF& pt);
// Nothing for report rendering, printing and thumbnails; otherwise a solid source-over fill.
void FillRectUnlessPrinting(QPainter& g, const QRectF& rect, quint32 color, TDrawState drawstate);
void FillEllipseUnlessPrinting(QPainter& g, const QRectF& rect, quint32 color,
                               TDrawState drawstate);
// Integer bounds of the path mapped by matrix (the path itself is unchanged).
void GetFlattenedPathBounds(const QPainterPath& path, const QTransform& matrix, TGPRect& bounds);
// The picture file as a 32-bit bitmap; a null image when the file does not exist.
QImage LoadImageIfExists(const QString& filename);
// The point moved outward by 8 (7 for corner seats) for seat segments; angle in radians.
void SegmentSeatOffset(const TGPPointF& point, TTableSegmentType segtype, TGPPointF& result,
                       float angle);
// The handle region that region becomes on an object turned by angle degrees.
THitTestRegion RotateHitRegion(THitTestRegion region, float angle);

// Whether a table of this shape has edge handles (and so can be resized by its edges).
bool TableShapeHasEdgeHandles(TTableShape shape);
// The hit test of tables: corners, then (for shapes with edge handles) the edge middles, then
// the area.
bool TableHitTest(const TQV_Object& obj, TTableShape shape, const TGPPointF& testpt,
                  TGPPointF& objpt, TGPPointF& offs, THitTestRegion& hitrgn);
// The selection frame of tables, with edge handles for the shapes that can be resized.
void DrawTableSelectionFrame(QPainter& g, const TQV_Object& obj, TTableShape shape);
// The hit test of shapes: new shapes turn with their transform, older shapes are axis-aligned.
bool ShapeHitTest(TQV_Object& obj, bool isNewShape, const TGPPointF& testpt, TGPPointF& objpt,
                  TGPPointF& offs, THitTestRegion& hitrgn);

} // namespace qv
