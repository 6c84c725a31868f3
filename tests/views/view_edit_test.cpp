// Editing in the room view with real mouse and key events: drawing, clicking, dragging, keys,
// rotating, resizing, rubber bands, help lines, print areas, grouping and the clipboard.

#include "view_fixture.h"

#include "plan/line_object.h"
#include "plan/object_group.h"
#include "plan/shape_object.h"

#include <QClipboard>
#include <QMimeData>
#include <QSet>

using namespace qv;
using namespace qv::test;

using ViewSnap = ViewTest;

// Grid snapping works in half steps of the drawn grid and only where the target is within the
// half step; nothing snaps with the grid hidden or with Shift held. Help lines attract within
// 5 pixels, measured before grid snapping.
TEST_F(ViewSnap, GridAndHelpLines) {
    View->SetShowGrid(true);
    View->SetGridMod(6);
    struct Case {
        float In, Out;
    } cases[] = {{45.2f, 60}, {44.4f, 30}, {44.9f, 44.9f}, {-44.4f, -30}, {0, 0}};
    for (const Case& c : cases) {
        TGPPointF p{c.In, c.In};
        View->SnapPointF(p);
        EXPECT_FLOAT_EQ(p.X, c.Out) << c.In;
        EXPECT_FLOAT_EQ(p.Y, c.Out) << c.In;
    }
    QTest::keyPress(View, Qt::Key_Shift, Qt::ShiftModifier);
    TGPPointF held{45.2f, 45.2f};
    EXPECT_FALSE(View->SnapPointF(held));
    EXPECT_FLOAT_EQ(held.X, 45.2f);
    QTest::keyRelease(View, Qt::Key_Shift, Qt::NoModifier);
    View->SetShowGrid(false);
    TGPPointF hidden{45.2f, 45.2f};
    EXPECT_FALSE(View->SnapPointF(hidden));

    View->SetZoomFactor(50); // 5 pixels are 10 view units
    View->SetVertHelpLine(200);
    for (const auto& [px, snaps] : {std::pair{4, true}, std::pair{6, false}}) {
        TGPPointF p{200.0f + px * 2, 100};
        View->SnapPointF(p);
        EXPECT_EQ(p.X == 200.0f, snaps) << px;
    }
    // The help line wins over the grid, compared with the point before the grid moved it.
    View->SetShowGrid(true);
    View->SetZoomFactor(100);
    View->SetVertHelpLine(47);
    TGPPointF p{44.4f, 0};
    View->SnapPointF(p);
    EXPECT_FLOAT_EQ(p.X, 47.0f);
}

using ViewEdit = ViewTest;

// Drawing with the shape tools: press, drag, release gives a selected shape of the dragged
// size (snapped to the grid); a click without size adds nothing; a line stays even at length 0.
TEST_F(ViewEdit, DrawShapesAndLines) {
    View->SetShowGrid(true);
    View->SetCurrentEditMode(remRect);
    Drag({62, 58}, {181, 122});
    ASSERT_EQ(Room->GetChildCount(), 1);
    TQV_Object* shape = Room->GetChild(0);
    EXPECT_EQ(shape->ERect(), (TGPRect{60, 60, 120, 60}));
    EXPECT_TRUE(shape->Selected());
    EXPECT_EQ(View->Selection(), TQV_OBjectList{shape});

    QTest::mouseClick(View, Qt::LeftButton, {}, {250, 250});
    EXPECT_EQ(Room->GetChildCount(), 1); // the empty shape was discarded

    View->SetShowGrid(false);
    View->SetCurrentEditMode(remLine);
    Drag({200, 40}, {300, 90});
    ASSERT_EQ(Room->GetChildCount(), 2);
    auto* line = dynamic_cast<TQV_LineObject*>(Room->GetChild(1));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->ERect(), (TGPRect{200, 40, 100, 50}));
    QTest::mouseClick(View, Qt::LeftButton, {}, {320, 20});
    EXPECT_EQ(Room->GetChildCount(), 3); // a line of length 0 stays

    // Text and picture tools: cancelled adds nothing.
    View->SetCurrentEditMode(remText);
    QTest::mouseClick(View, Qt::LeftButton, {}, {30, 200});
    EXPECT_EQ(Room->GetChildCount(), 3);
    Host.NewText = QStringLiteral("Buffet");
    QTest::mouseClick(View, Qt::LeftButton, {}, {30, 200});
    ASSERT_EQ(Room->GetChildCount(), 4);
    EXPECT_EQ(Room->GetChild(3)->GetTopLeft(), (TPoint{30, 200}));
    EXPECT_TRUE(Room->GetChild(3)->Selected());
}

// A press and release within 4 pixels is a click: the table is selected and stays; 5 pixels
// start moving it, and it follows the mouse. Arrow keys move it by 1, with Shift by 10.
TEST_F(ViewEdit, ClickDragAndArrowKeys) {
    TQV_Table* table = AddTable(100, 100);
    const TPoint start = table->GetTopLeft();
    const QPoint in(start.X + 150, start.Y + 120);
    QTest::mousePress(View, Qt::LeftButton, {}, in);
    MoveTo(in + QPoint(4, 4));
    QTest::mouseRelease(View, Qt::LeftButton, {}, in + QPoint(4, 4));
    EXPECT_TRUE(table->Selected());
    EXPECT_EQ(table->GetTopLeft(), start);

    Drag(in, in + QPoint(40, 25));
    EXPECT_EQ(table->GetTopLeft(), (TPoint{start.X + 40, start.Y + 25}));
    QTest::mousePress(View, Qt::LeftButton, {}, in);
    MoveTo(in + QPoint(0, 5)); // 5 pixels in one direction is enough
    EXPECT_EQ(View->CurrentOp(), opDragging);
    QTest::mouseRelease(View, Qt::LeftButton, {}, in + QPoint(0, 5));

    const TPoint before = table->GetTopLeft();
    QTest::keyClick(View, Qt::Key_Right);
    QTest::keyClick(View, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(View, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(View, Qt::Key_Up);
    EXPECT_EQ(table->GetTopLeft(), (TPoint{before.X + 1 - 10, before.Y + 10 - 1}));
    EXPECT_TRUE(Room->ERoomModified());
    // Delete goes to the pane's remove action.
    QTest::keyClick(View, Qt::Key_Delete);
    EXPECT_EQ(Host.Removes, 1);
}

// Shift keeps the selection and adds to it; Ctrl deselects; a rubber band from either side
// selects the same objects; Tab walks the room's objects.
TEST_F(ViewEdit, SelectionWithModifiersBandsAndTab) {
    TQV_Table* a = AddTable(60, 60);
    TQV_Table* b = AddTable(500, 60);
    const auto centre = [](TQV_Object* t) {
        const TGPRect r = t->GetObjectWorldRect();
        return QPoint(r.X + r.Width / 2, r.Y + r.Height / 2);
    };
    QTest::mouseClick(View, Qt::LeftButton, {}, centre(a));
    QTest::mouseClick(View, Qt::LeftButton, Qt::ShiftModifier, centre(b));
    EXPECT_EQ(View->SelectionCount(), 2);
    QTest::mouseClick(View, Qt::LeftButton, Qt::ControlModifier, centre(a));
    EXPECT_FALSE(a->Selected());
    EXPECT_TRUE(b->Selected());

    View->SetZoomFactor(50);
    QTest::mouseClick(View, Qt::LeftButton, {}, {390, 280}); // empty plan clears
    EXPECT_EQ(View->SelectionCount(), 0);
    const TGPRect ra = a->GetObjectWorldRect();
    const QPoint tl(ra.X / 2 - 5, ra.Y / 2 - 5);
    const QPoint br((ra.X + ra.Width) / 2 + 5, (ra.Y + ra.Height) / 2 + 5);
    Drag(tl, br);
    EXPECT_EQ(View->Selection(), TQV_OBjectList{a});
    QTest::mouseClick(View, Qt::LeftButton, {}, {390, 280});
    Drag(br, tl);
    EXPECT_EQ(View->Selection(), TQV_OBjectList{a});

    QTest::keyClick(View, Qt::Key_Tab);
    EXPECT_EQ(View->Selection(), TQV_OBjectList{b});
    QTest::keyClick(View, Qt::Key_Tab);
    EXPECT_EQ(View->Selection(), TQV_OBjectList{a}); // wraps
    QTest::keyClick(View, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(View->SelectionCount(), 2);
}

// Rotating by the table's corner follows the angle around the centre; resizing a shape by its
// corner handle changes its size; Shift keeps the aspect, Ctrl (or Alt) resizes around the
// centre.
TEST_F(ViewEdit, RotateAndResizeByHandles) {
    TQV_Table* table = AddTable(100, 100);
    View->SelectObject(table, true);
    const TGPPointF c = table->GetCenterPt();
    const TGPRect r = table->ERect();
    const QPoint corner(r.X + r.Width, r.Y); // top right
    // The same distance from the centre, turned 90 degrees clockwise.
    const QPointF v(corner.x() - c.X, corner.y() - c.Y);
    const QPoint turned(qRound(c.X - v.y()), qRound(c.Y + v.x()));
    QTest::mousePress(View, Qt::LeftButton, {}, corner);
    EXPECT_EQ(View->CurrentOp(), opRotating);
    MoveTo(turned);
    QTest::mouseRelease(View, Qt::LeftButton, {}, turned);
    EXPECT_EQ(table->GetAngle(), 90);
    EXPECT_TRUE(Room->ERoomModified());

    // A table made longer by its edge handle gains seats and keeps its seated guest.
    EventScope ev;
    TQV_Table* longer = AddTable(100, 420);
    TQV_Guest* ann = ev.AddGuest(QStringLiteral("Ann"));
    ev.Event.RoomSeating()->AddSeatList({longer->GetSeat(0)});
    longer->GetSeat(0)->SetGuest(ann);
    const qint32 seats = longer->GetSeatCount();
    View->SelectObject(longer, true);
    const TGPRect lr = longer->ERect();
    Drag({lr.X + lr.Width, lr.Y + lr.Height / 2}, {lr.X + lr.Width + 125, lr.Y + lr.Height / 2});
    EXPECT_GT(longer->GetSeatCount(), seats);
    ASSERT_NE(ann->GetSeat(), nullptr);
    EXPECT_EQ(ann->GetSeat()->EParent(), longer);
    EXPECT_EQ(PendingResizeGuests, nullptr);

    TQV_ShapeObject* shape =
        new TQV_ShapeObject(nullptr, shdtRect, {500, 300, 100, 50}, 0xFF000000, 0xFFFFFFFF, 1);
    Room->AddChild(shape);
    View->SelectObject(shape, true);
    Drag({600, 350}, {640, 370});
    EXPECT_EQ(shape->ERect(), (TGPRect{500, 300, 140, 70}));
    Drag({640, 370}, {660, 400}, Qt::ControlModifier); // symmetric: both sides move
    EXPECT_EQ(shape->ERect(), (TGPRect{480, 270, 180, 130}));
}

// A help line is moved by dragging it and deleted when dragged above the origin; a print area
// is drawn with its tool, named, and its edge dragged.
TEST_F(ViewEdit, HelpLinesAndPrintAreas) {
    View->SetHorzHelpLine(100);
    Drag({300, 100}, {300, 150});
    ASSERT_EQ(Room->HelpLines()->Count(), 1);
    EXPECT_FLOAT_EQ(Room->HelpLines()->Items(0).Position, 150.0f);
    View->SetSCrollPos({0, 0});
    View->SetZoomFactor(100);
    QTest::mousePress(View, Qt::LeftButton, {}, {300, 150});
    MoveTo({300, 20});
    // Dragging further up than the origin: the move event carries a negative position.
    MoveTo({300, -10});
    QTest::mouseRelease(View, Qt::LeftButton, {}, {300, -10});
    EXPECT_EQ(Room->HelpLines()->Count(), 0);

    struct NamingShell : FakeShell {
        bool PromptValue(const QString& key, QString& value) override {
            EXPECT_EQ(key, QStringLiteral("NAME_PRINTAREA"));
            value = QStringLiteral("Stage");
            return true;
        }
    } naming;
    View->SetCurrentEditMode(remPrintArea);
    Drag({50, 40}, {250, 200});
    ASSERT_EQ(Room->PrintAreas()->Count(), 1);
    EXPECT_EQ(Room->PrintAreas()->GetItems(0).FAreaRect, (TGPRect{50, 40, 200, 160}));
    EXPECT_EQ(Room->PrintAreas()->GetItems(0).FAreaName, QStringLiteral("Stage"));
    View->SetCurrentEditMode(remSelect);
    Drag({250, 120}, {300, 120}); // the right edge
    EXPECT_EQ(Room->PrintAreas()->GetItems(0).FAreaRect, (TGPRect{50, 40, 250, 160}));
    SetPlanShell(&Shell);

    // A right click on the area's icon offers it to the context menu, unless print areas are
    // hidden.
    QTest::mouseClick(View, Qt::RightButton, {}, {58, 48});
    EXPECT_EQ(View->ContextPrintArea(), &Room->PrintAreas()->GetItems(0));
    View->SetViewOption(voPrintAreas, false);
    QTest::mouseClick(View, Qt::RightButton, {}, {58, 48});
    EXPECT_EQ(View->ContextPrintArea(), nullptr);
}

// Escape cancels a zoom rectangle; a band zooms; in guest mode Shift with the select tool pans
// and returns to the select tool on release, also when only the key is held.
TEST_F(ViewEdit, ZoomBandEscapeAndGuestModePanning) {
    View->SetCurrentEditMode(remZoomRect);
    QTest::mousePress(View, Qt::LeftButton, {}, {10, 10});
    MoveTo({110, 85});
    QTest::keyClick(View, Qt::Key_Escape);
    EXPECT_EQ(View->CurrentOp(), opNone);
    QTest::mouseRelease(View, Qt::LeftButton, {}, {110, 85});
    EXPECT_EQ(View->zoomfactor(), 100);
    Drag({10, 10}, {110, 85});
    EXPECT_EQ(View->zoomfactor(), 200);

    Host.Mode = vmGuestMode;
    View->SetZoomFactor(200);
    View->SetCurrentEditMode(remSelect);
    QTest::mousePress(View, Qt::LeftButton, Qt::ShiftModifier, {300, 200});
    EXPECT_EQ(View->CurrentEditMode(), remPanningTemp);
    EXPECT_TRUE(Host.PanningMarked);
    QTest::mouseRelease(View, Qt::LeftButton, Qt::ShiftModifier, {300, 200});
    EXPECT_EQ(View->CurrentEditMode(), remSelect);
    QTest::keyPress(View, Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_EQ(View->CurrentEditMode(), remPanningTemp);
    QTest::keyRelease(View, Qt::Key_Shift, Qt::NoModifier);
    EXPECT_EQ(View->CurrentEditMode(), remSelect);

    // A click on a seated guest selects the guest in the guest tree; the plan stays as it is.
    EventScope ev;
    View->SetZoomFactor(100);
    TQV_Table* table = AddTable(100, 100);
    TQV_Guest* ann = ev.AddGuest(QStringLiteral("Ann"));
    table->GetSeat(0)->setGuestInternal(ann);
    const TGPRect seat = table->GetSeat(0)->GetObjectWorldRect();
    const TPoint before = table->GetTopLeft();
    Drag({seat.X + seat.Width / 2, seat.Y + seat.Height / 2},
         {seat.X + seat.Width / 2 + 2, seat.Y + seat.Height / 2});
    EXPECT_EQ(Host.SelectedGuest, ann);
    EXPECT_EQ(table->GetTopLeft(), before);
    EXPECT_EQ(View->CurrentOp(), opNone);
}

// Grouping two tables makes one table group in their place; copying clears the selection and
// puts the objects on the clipboard; pasting twice and duplicating give fresh identities.
TEST_F(ViewEdit, GroupCopyPasteDuplicate) {
    EventScope ev;
    TQV_Table* a = AddTable(60, 60);
    TQV_Table* b = AddTable(500, 60);
    TQV_Guest* ann = ev.AddGuest(QStringLiteral("Ann"));
    ev.Event.RoomSeating()->AddSeatList({a->GetSeat(2)});
    a->GetSeat(2)->SetGuest(ann);
    ASSERT_EQ(ann->GetSeat(), a->GetSeat(2));
    View->SelectObject(a, true);
    View->SelectObject(b, false);
    TQV_ObjectGroup* group = View->Group(View->SelectedObjects());
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(Room->GetChildCount(), 1);
    EXPECT_EQ(Room->GetChild(0), group);
    EXPECT_TRUE(group->ETableGroup());
    EXPECT_EQ(group->GetChildCount(), 2);
    EXPECT_TRUE(View->Selection().isEmpty()); // no reference to the freed originals
    // The seated guest moved with the table into the group.
    ASSERT_NE(ann->GetSeat(), nullptr);
    EXPECT_EQ(GetOwningTable(ann->GetSeat()), group);

    View->SelectObject(group, true);
    ASSERT_TRUE(View->CanCopy());
    View->CopySelectionToClipboard();
    EXPECT_EQ(View->SelectionCount(), 0);
    EXPECT_FALSE(View->CanCopy());
    const QString text = QApplication::clipboard()->text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("<?xml"))) << text.left(60).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("<qv-objects>")));
    EXPECT_TRUE(text.trimmed().endsWith(QStringLiteral("</qv-objects>")));

    View->PasteFromClipboard();
    View->PasteFromClipboard();
    ASSERT_EQ(Room->GetChildCount(), 3);
    QSet<QUuid> guids;
    TQV_OBjectList all;
    Room->SelectObjects(TObjectTypes::All(), all);
    for (TQV_Object* o : all)
        if (o != Room.get()) guids.insert(o->EGUID());
    EXPECT_EQ(guids.size(), all.size() - 1);

    View->SelectObject(group, true);
    View->DuplicateSelection();
    ASSERT_EQ(Room->GetChildCount(), 4);
    TQV_Object* copy = Room->GetChild(3);
    EXPECT_NE(copy->EGUID(), group->EGUID());
    EXPECT_EQ(copy->GetTopLeft(), (TPoint{group->GetTopLeft().X + 30, group->GetTopLeft().Y + 30}));
    EXPECT_EQ(View->Selection(), TQV_OBjectList{copy});

    // The pane frees the selected copy and tells the view: no reference to it is kept, and the
    // next press (which ends blinking) touches nothing freed.
    View->SetBlinkObject(copy);
    Room->RemoveChild(copy);
    View->PruneObjects();
    EXPECT_TRUE(View->Selection().isEmpty());
    EXPECT_EQ(View->GetBlinkObject(), nullptr);
    QTest::mouseClick(View, Qt::LeftButton, {}, {5, 5});
}
