/*
 * Carries plan objects and guest database entries through Qt drag and drop. A drag object is mime
 * data that holds its payload as members and puts at most GUID text into the mime formats.
 * MakePlanDrag wraps such data in a QDrag, taking picture, hot spot and cursors from it, and
 * StartPlanDrag runs that drag to its end. A dragged list moves as one block, using a cached
 * bounding rectangle that must match the objects before each move.
 */
#include "plan/drag_objects.h"

#include "eventdata/generic_data_set.h"
#include "eventdata/guest_list.h"
#include "server/guid_text.h"

#include <QDrag>
#include <QHash>
#include <QPixmap>

#include <algorithm>
#include <limits>

namespace qv {

namespace {
qint32 DragClampInt32(qint64 v) {
    return qint32(std::clamp<qint64>(v, std::numeric_limits<qint32>::min(),
                                     std::numeric_limits<qint32>::max()));
}
} // namespace

// ---- TQV_DragObjectList -----------------------------------------------------------------------

std::unique_ptr<TQV_DragObjectList> TQV_DragObjectList::CreateFromList(const TQV_OBjectList& list) {
    auto result = std::make_unique<TQV_DragObjectList>();
    result->FObjects = list;
    result->CalcRect();
    return result;
}

void TQV_DragObjectList::CalcRect() {
    // Without this return the start values below would reach the subtraction and overflow.
    if (FObjects.isEmpty()) {
        FRect = TGPRect{0, 0, 0, 0};
        return;
    }
    // Edges are summed in 64 bits, as X + Width may exceed qint32. Rectangles (10, 20, 30, 40) and
    // (50, 10, 20, 20) give edges 10, 10, 70, 60 and so the union (10, 10, 60, 50).
    qint64 minX = std::numeric_limits<qint64>::max();
    qint64 minY = std::numeric_limits<qint64>::max();
    qint64 maxRight = std::numeric_limits<qint64>::min();
    qint64 maxBottom = std::numeric_limits<qint64>::min();
    for (const TQV_Object* obj : FObjects) {
        const TGPRect& r = obj->ERect();
        minX = qMin(minX, qint64(r.X));
        minY = qMin(minY, qint64(r.Y));
        maxRight = qMax(maxRight, qint64(r.X) + r.Width);
        maxBottom = qMax(maxBottom, qint64(r.Y) + r.Height);
    }
    // Object rectangles are checked to fit when they are made; their union fits the same way
    // unless the objects lie more than 2^31 apart, which the plan never allows.
    FRect = TGPRect{qint32(minX), qint32(minY), DragClampInt32(maxRight - minX),
                    DragClampInt32(maxBottom - minY)};
}

// Shortens the offset so that the union's left and top edges stop at 0, then gives every object
// the same offset, which keeps their spacing. With FRect.X = 30, x = -50 becomes -30.
void TQV_DragObjectList::MoveRelative(qint32 x, qint32 y) {
    if (qint64(FRect.X) + x < 0) x = -FRect.X;
    if (qint64(FRect.Y) + y < 0) y = -FRect.Y;
    for (TQV_Object* obj : FObjects)
        obj->MoveRelative(x, y);
    CalcRect();
}

// Turns the target into an offset from the union's corner; a negative target ends at 0 through the
// limit in MoveRelative. The difference of two qint32 values can need 33 bits, hence the clamp.
void TQV_DragObjectList::MoveAbsolute(qint32 x, qint32 y) {
    MoveRelative(DragClampInt32(qint64(x) - FRect.X), DragClampInt32(qint64(y) - FRect.Y));
}

// ---- Drag objects ---------------------------------------------------------------------------

Qt::CursorShape PlanDragCursor(bool accepted, bool overOwnView) {
    if (!accepted) return Qt::ForbiddenCursor;
    return overOwnView ? Qt::SizeAllCursor : Qt::DragMoveCursor;
}

namespace {
QHash<int, QPixmap>& DragCursorPictures() {
    static QHash<int, QPixmap> pictures;
    return pictures;
}
} // namespace

void SetPlanDragCursorPicture(Qt::CursorShape shape, const QPixmap& picture) {
    DragCursorPictures().insert(int(shape), picture);
}

// Gives a null pixmap for a shape with no registered picture; PrepareDrag then leaves the drag's
// cursors alone.
QPixmap PlanDragCursorPicture(Qt::CursorShape shape) {
    return DragCursorPictures().value(int(shape));
}

TGroupDragObject::TGroupDragObject(TQV_Object* draggedgroup, TDragSourceType dstype)
    : FDraggedGroup(nullptr), FSourceType(dstype) {
    SetGroup(draggedgroup);
}

std::unique_ptr<TGroupDragObject> TGroupDragObject::CreateWithHotSpot(TQV_Object* draggedgroup,
                                                                      qint32 x, qint32 y,
                                                                      TDragSourceType dstype) {
    auto d = std::make_unique<TGroupDragObject>(draggedgroup, dstype);
    d->FX = x;
    d->FY = y;
    return d;
}

void TGroupDragObject::PrepareDrag(QDrag& drag) const {
    const bool roomViewsOnly = FSourceType == dsRoomEditor || FSourceType == dsTableLibrary;
    const QPixmap accepted = PlanDragCursorPicture(PlanDragCursor(true, roomViewsOnly));
    if (accepted.isNull()) return;
    for (const Qt::DropAction action : {Qt::CopyAction, Qt::MoveAction}) drag.setDragCursor(accepted, action);
}

// Pointer, GUID and mime text change together here; a null object clears all three.
void TGroupDragObject::SetGroup(TQV_Object* obj) {
    FDraggedGroup = obj;
    FGroupGuid = obj ? obj->EGUID() : QUuid();
    setData(QString::fromLatin1(kPlanObjectMimeType),
            obj ? GUIDToText36(obj->EGUID()).toLatin1() : QByteArray());
}

TListDragObject::TListDragObject(std::unique_ptr<TQV_DragObjectList> draggedlist, qint32 x,
                                 qint32 y)
    : FDraggedList(std::move(draggedlist)), FX(x), FY(y) {
    // Read from the member, because the parameter has been moved from and is null by now. Each
    // GUID ends with a newline, the last one too.
    QByteArray guids;
    if (FDraggedList)
        for (const TQV_Object* obj : FDraggedList->Objects())
            guids += GUIDToText36(obj->EGUID()).toLatin1() + '\n';
    setData(QString::fromLatin1(kPlanObjectListMimeType), guids);
}

TDBEntryDragObject::TDBEntryDragObject(const QList<QImage>& dragimages) {
    FDragImages = dragimages;
    setData(QString::fromLatin1(kDBEntryMimeType), QByteArray());
}

TDBEntryDragObject::~TDBEntryDragObject() = default;

// Null entries are dropped, so the import list holds no null pointers.
void TDBEntryDragObject::AddDBEntry(std::unique_ptr<TGenericDataSet> ds) {
    if (ds) FDraggedEntries.push_back(std::move(ds));
}

TGenericDataSet* TDBEntryDragObject::Entry(qint32 i) const {
    return i >= 0 && i < EntryCount() ? FDraggedEntries[size_t(i)].get() : nullptr;
}

void TDBEntryDragObject::DropOnTreeNode(TGuestList& guests, IQVImportPrompts* prompts) const {
    QList<TGenericDataSet*> entries;
    for (const auto& e : FDraggedEntries)
        entries.append(e.get());
    guests.ImportDBEntries(entries, prompts);
}

// ---- Starting a drag ----------------------------------------------------------------------

namespace {
// Counts QDrag objects still alive, not running exec calls.
int gPlanDrags = 0;
} // namespace

bool PlanDragInProgress() {
    return gPlanDrags > 0;
}

QDrag* MakePlanDrag(QObject* source, std::unique_ptr<TPlanDragData> data) {
    auto* drag = new QDrag(source);
    ++gPlanDrags;
    QObject::connect(drag, &QObject::destroyed, [] { --gPlanDrags; });
    const QImage img = data->DragImage();
    if (!img.isNull()) {
        drag->setPixmap(QPixmap::fromImage(img));
        drag->setHotSpot(data->DragHotSpot());
    }
    // Must come before release() below, which empties data; the QDrag owns the mime data from then
    // on.
    data->PrepareDrag(*drag);
    drag->setMimeData(data.release());
    return drag;
}

Qt::DropAction StartPlanDrag(QObject* source, std::unique_ptr<TPlanDragData> data,
                             Qt::DropActions actions) {
    QDrag* drag = MakePlanDrag(source, std::move(data));
    const Qt::DropAction result = drag->exec(actions);
    // Deletion waits for the event loop, so PlanDragInProgress can still be true just after this
    // function returns.
    drag->deleteLater();
    return result;
}

} // namespace qv
