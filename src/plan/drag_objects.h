#pragma once

// What travels in a drag of plan objects or outside records. Each drag object is the drag's
// QMimeData: the source makes one when a drag starts and hands it to QDrag (StartPlanDrag),
// which owns it and frees it when the drag ends; targets find the in-process object again with
// dynamic_cast on the event's mime data and read the object, the list or the records from it.
// Across processes only the MIME type and the GUID text of a plan object travel.
//
// - TGroupDragObject: one plan object from the table library, the segment library, the table
//   designer or the room view. The object is not owned.
// - TListDragObject: several designer objects dragged together; owns its TQV_DragObjectList
//   (not the objects).
// - TDBEntryDragObject: records of an outside address database; owns them.

#include "plan/plan_types.h"
#include "plan/qv_object.h"

#include <QImage>
#include <QList>
#include <QMimeData>
#include <QPixmap>
#include <QPoint>

#include <memory>
#include <vector>

class QDrag;
class QObject;

namespace qv {

class IQVImportPrompts;
class TGenericDataSet;
class TGuestList;

// MIME types of the drag objects.
inline constexpr char kPlanObjectMimeType[] = "application/x-quorvel-plan-object";
inline constexpr char kPlanObjectListMimeType[] = "application/x-quorvel-plan-object-list";
inline constexpr char kDBEntryMimeType[] = "application/x-quorvel-db-entries";

// The drag object of a drag, when it is one of the program's own of type T.
template <class T> const T* DragOf(const QMimeData* data) {
    return dynamic_cast<const T*>(data);
}

// Plan objects that move together in the table designer, in the order given, with the
// bounding rectangle of their own rectangles (not their rotated bounds) in their parent's
// coordinates. Owns nothing.
class TQV_DragObjectList {
public:
    TQV_DragObjectList() = default;
    static std::unique_ptr<TQV_DragObjectList> CreateFromList(const TQV_OBjectList& list);

    // Moves every object by (x, y), never past the left or top edge of the parent: the move is
    // cut so that the list's top-left stays at 0 or more.
    void MoveRelative(qint32 x, qint32 y);
    // Moves the list's top-left to (x, y), cut as above.
    void MoveAbsolute(qint32 x, qint32 y);

    const TGPRect& ERect() const { return FRect; }
    TPoint ETopLeft() const { return {FRect.X, FRect.Y}; }
    qint32 Count() const { return qint32(FObjects.size()); }
    TQV_Object* Item(qint32 i) const { return FObjects.value(i); }
    const TQV_OBjectList& Objects() const { return FObjects; }

private:
    void CalcRect();

    TQV_OBjectList FObjects;
    TGPRect FRect{0, 0, 0, 0};
};

// The base of the drag objects: a drag picture list and the picture the drag shows.
class TPlanDragData : public QMimeData {
public:
    // The picture that follows the mouse; null when the target shows the dragged thing itself.
    virtual QImage DragImage() const { return QImage(); }
    virtual QPoint DragHotSpot() const { return {0, 0}; }
    // Sets up the QDrag that carries the data (cursors by drop action); nothing by default.
    virtual void PrepareDrag(QDrag& drag) const { Q_UNUSED(drag); }
    QList<QImage>& DragImages() { return FDragImages; }

protected:
    QList<QImage> FDragImages;
};

// The cursor of a plan-object drag: over a view that shows the dragged object moving (the
// room view for a group, the table designer's view for a list) a move cursor, elsewhere the
// usual drag or no-drop cursor.
Qt::CursorShape PlanDragCursor(bool accepted, bool overOwnView);
// The picture a drag shows for a cursor shape the platform draws no drag picture of (the
// size-all cursor); set by the shell when it loads its cursors. Null: the platform's drag
// cursor stands in.
void SetPlanDragCursorPicture(Qt::CursorShape shape, const QPixmap& picture);
QPixmap PlanDragCursorPicture(Qt::CursorShape shape);

class TGroupDragObject : public TPlanDragData {
public:
    TGroupDragObject(TQV_Object* draggedgroup, TDragSourceType dstype);
    // x, y: the grab point (the mouse position minus the object's world top-left).
    static std::unique_ptr<TGroupDragObject> CreateWithHotSpot(TQV_Object* draggedgroup,
                                                               qint32 x, qint32 y,
                                                               TDragSourceType dstype);

    TQV_Object* Group() const { return FDraggedGroup; }
    // The GUID of the dragged object as it was set: a room view looks an object dragged out of
    // a room up again by it at the drop (null without object).
    const QUuid& GroupGUID() const { return FGroupGuid; }
    void SetGroup(TQV_Object* obj);
    TDragSourceType SourceType() const { return FSourceType; }
    qint32 X() const { return FX; }
    qint32 Y() const { return FY; }
    // overRoomView: the control under the mouse is a room view.
    static Qt::CursorShape GetDragCursor(bool accepted, bool overRoomView) {
        return PlanDragCursor(accepted, overRoomView);
    }
    // Objects of a room and tables of the table library are taken by room views only: wherever
    // such a drag is accepted it shows the object moving, under the size-all cursor.
    void PrepareDrag(QDrag& drag) const override;

private:
    TQV_Object* FDraggedGroup;
    QUuid FGroupGuid;
    TDragSourceType FSourceType;
    qint32 FX = 0;
    qint32 FY = 0;
};

class TListDragObject : public TPlanDragData {
public:
    // Takes the list over.
    TListDragObject(std::unique_ptr<TQV_DragObjectList> draggedlist, qint32 x, qint32 y);

    TQV_DragObjectList* List() const { return FDraggedList.get(); }
    void SetList(std::unique_ptr<TQV_DragObjectList> list) { FDraggedList = std::move(list); }
    qint32 X() const { return FX; }
    qint32 Y() const { return FY; }
    // overDesignerView: the control under the mouse is the table designer's view.
    static Qt::CursorShape GetDragCursor(bool accepted, bool overDesignerView) {
        return PlanDragCursor(accepted, overDesignerView);
    }

private:
    std::unique_ptr<TQV_DragObjectList> FDraggedList;
    qint32 FX;
    qint32 FY;
};

class TDBEntryDragObject : public TPlanDragData {
public:
    // No records yet. dragimages: the database record pictures (32 x 32; the first for one
    // record, the second for several).
    explicit TDBEntryDragObject(const QList<QImage>& dragimages = QList<QImage>());
    ~TDBEntryDragObject() override;

    void AddDBEntry(std::unique_ptr<TGenericDataSet> ds);
    qint32 EntryCount() const { return qint32(FDraggedEntries.size()); }
    TGenericDataSet* Entry(qint32 i) const;

    // 0 for one record, 1 for several.
    qint32 DragImageIndex() const { return FDraggedEntries.size() > 1 ? 1 : 0; }
    QImage DragImage() const override { return FDragImages.value(DragImageIndex()); }

    // A drop on the guest tree: the guest list imports every record as a new guest; the node
    // and the drop mode do not matter.
    void DropOnTreeNode(TGuestList& guests, IQVImportPrompts* prompts) const;

private:
    std::vector<std::unique_ptr<TGenericDataSet>> FDraggedEntries;
};

// Starts the drag of data from source (a widget or any object of the source's thread): the
// drag owns data from here on and shows its drag picture, if any, at its hot spot. Returns
// the drop action (Qt::IgnoreAction when nothing took the drop).
Qt::DropAction StartPlanDrag(QObject* source, std::unique_ptr<TPlanDragData> data,
                             Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction);
// The QDrag StartPlanDrag runs, for callers that run it themselves.
QDrag* MakePlanDrag(QObject* source, std::unique_ptr<TPlanDragData> data);
// Whether a drag made by MakePlanDrag is still going on (its QDrag still exists).
bool PlanDragInProgress();

} // namespace qv
