// Drag objects of plan objects and database records.
#include "plan_fakes.h"

#include "common/test_support.h"
#include "eventdata/event.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/guest_list.h"
#include "plan/drag_objects.h"

#include <gtest/gtest.h>

#include <QDrag>
#include <QPointer>

namespace qv::test {
namespace {

// A plain plan object at the given rectangle, child of the room.
TQV_Object* AddBox(FakeRoot& room, const TGPRect& r) {
    // The box is handed to the room as its parent, and the tests do not delete it.
    return new FakeTable(&room, r);
}

TEST(DragObjectList, MovesTogetherAndStopsAtTheParentsEdges) {
    FakeRoot room;
    TQV_Object* a = AddBox(room, {10, 5, 60, 60});
    TQV_Object* b = AddBox(room, {100, 40, 30, 20});
    // The list's rectangle is the union of its objects: left 10, top 5, right 100 + 30 = 130 and
    // bottom 5 + 60 = 65, which gives 120 x 60.
    auto list = TQV_DragObjectList::CreateFromList({a, b});
    EXPECT_EQ(list->ERect(), (TGPRect{10, 5, 120, 60}));
    EXPECT_EQ(list->ETopLeft().X, 10);

    // Moving by (-30, -20) from (10, 5) moves every object by (-10, -5) only.
    list->MoveRelative(-30, -20);
    EXPECT_EQ(a->ERect(), (TGPRect{0, 0, 60, 60}));
    EXPECT_EQ(b->ERect(), (TGPRect{90, 35, 30, 20}));
    EXPECT_EQ(list->ERect(), (TGPRect{0, 0, 120, 60}));

    // The list's corner goes to the given point and each object keeps its distance from it: b lies
    // 35 below the corner, so its Y becomes 100 + 35 = 135. Moving back to (0, 0) restores b
    // exactly.
    list->MoveAbsolute(200, 100);
    EXPECT_EQ(a->ERect().X, 200);
    EXPECT_EQ(b->ERect().Y, 135);
    list->MoveAbsolute(0, 0);
    EXPECT_EQ(list->ETopLeft().X, 0);
    EXPECT_EQ(list->ETopLeft().Y, 0);
    EXPECT_EQ(b->ERect(), (TGPRect{90, 35, 30, 20}));

    // An empty list has no bounds to join and must still give a plain zero rectangle.
    EXPECT_EQ(TQV_DragObjectList::CreateFromList({})->ERect(), (TGPRect{0, 0, 0, 0}));
}

TEST(DragObjects, FreeingADragLeavesThePlanObjects) {
    FakeRoot room;
    TQV_Object* a = AddBox(room, {10, 5, 60, 60});
    TQV_Object* b = AddBox(room, {100, 40, 30, 20});
    {
        // The drags live in this inner block, so all of them are gone before the room is checked.
        TGroupDragObject group(a, dsRoomEditor);
        EXPECT_EQ(group.Group(), a);
        EXPECT_EQ(group.SourceType(), dsRoomEditor);
        EXPECT_TRUE(group.DragImage().isNull());
        EXPECT_TRUE(group.hasFormat(QString::fromLatin1(kPlanObjectMimeType)));
        auto hot = TGroupDragObject::CreateWithHotSpot(b, 7, 9, dsTableLibrary);
        EXPECT_EQ(hot->X(), 7);
        EXPECT_EQ(hot->Y(), 9);
        // The drag takes over the list, but the list only refers to a and b.
        TListDragObject list(TQV_DragObjectList::CreateFromList({a, b}), 3, 4);
        EXPECT_EQ(list.List()->Count(), 2);
        EXPECT_EQ(list.List()->Item(1), b);
    }
    // The sanitizer would report a freed object; the room still holds both.
    EXPECT_EQ(room.GetChildCount(), 2);
    EXPECT_EQ(a->ERect().X, 10);
}

TEST(DragObjects, CursorOverTheOwnViewIsTheMoveCursor) {
    EXPECT_EQ(TGroupDragObject::GetDragCursor(true, true), Qt::SizeAllCursor);
    EXPECT_EQ(TGroupDragObject::GetDragCursor(true, false), Qt::DragMoveCursor);
    // With the first argument false the cursor is the forbidden one, even when the second is true.
    EXPECT_EQ(TListDragObject::GetDragCursor(false, true), Qt::ForbiddenCursor);
}

TEST(DragObjects, DatabaseRecordsShowOneOrSeveralPictureAndBecomeGuests) {
    // Picture 0 stands for a single record and picture 1 for several, so the index changes with
    // the second entry.
    const QList<QImage> pictures{SolidImage(32, 32, qRgb(255, 0, 0)),
                                 SolidImage(32, 32, qRgb(0, 0, 255))};
    auto drag = std::make_unique<TDBEntryDragObject>(pictures);
    auto record = [](const char* name) {
        auto ds = std::make_unique<TGenericDataSet>();
        ds->SetField(QStringLiteral("FIRSTNAME"), QString::fromLatin1(name));
        return ds;
    };
    drag->AddDBEntry(record("Ada"));
    EXPECT_EQ(drag->DragImageIndex(), 0);
    EXPECT_EQ(drag->DragImage().pixel(0, 0), qRgb(255, 0, 0));
    drag->AddDBEntry(record("Grace"));
    EXPECT_EQ(drag->DragImageIndex(), 1);
    EXPECT_EQ(drag->DragImage().pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(drag->EntryCount(), 2);

    EventScope scope;
    // The count is taken first, so the test does not depend on the guest list starting empty.
    const qint32 before = scope.Event.GuestList()->Count();
    drag->DropOnTreeNode(*scope.Event.GuestList(), nullptr);
    EXPECT_EQ(scope.Event.GuestList()->Count(), before + 2);
    // The records stay the drag object's.
    EXPECT_EQ(drag->Entry(0)->GetField(QStringLiteral("FIRSTNAME")), QStringLiteral("Ada"));

    // The drag shows the picture and owns the records from here on.
    QObject source;
    // The drag object is moved away here and the local pointer is empty afterwards, so the checks
    // below reach it through mimeData.
    QDrag* qdrag = MakePlanDrag(&source, std::move(drag));
    EXPECT_EQ(qdrag->pixmap().size(), QSize(32, 32));
    EXPECT_EQ(qdrag->hotSpot(), QPoint(0, 0));
    const auto* data = dynamic_cast<const TDBEntryDragObject*>(qdrag->mimeData());
    ASSERT_TRUE(data);
    EXPECT_EQ(data->EntryCount(), 2);
    // The drag is never executed, so the test deletes it itself, and the records go with it.
    delete qdrag;
}

} // namespace
} // namespace qv::test
