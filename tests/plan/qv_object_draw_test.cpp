/*
 * Checks how plan objects are resized, hit by the mouse and drawn. An edit starts with
 * PrepareEditTransform, which fixes the starting state; resize calls then work from that state,
 * and ApplyEditTransform turns the result into the final rectangle. The hit tests give back a
 * region together with the point hit and an offset. The drawing tests paint into small images and
 * look at single pixels, and they use a fixture because graphics resources must be set up first.
 */
#include <gtest/gtest.h>

#include "foundation/graphics_resources.h"
#include "plan/qv_object.h"
#include "plan_fakes.h"

#include <QImage>
#include <QPainter>

using namespace qv;
using namespace qv::test;

namespace {

class PlanDrawing : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, not before each test.
    static void SetUpTestSuite() { InitGraphicsResources(); }
};

struct ResizeCase {
    const char* what;
    // A pointer to a member function lets one loop run the resize operation of every handle.
    bool (TQV_Object::*op)(qint32, qint32);
    qint32 dx, dy;
    TTransformFlags flags;
    TGPRect expected;
    TGPPointF rotcenter;
};

bool IsBlack(const QImage& img, int x, int y) {
    // Only pure black counts, so a pixel blended at the edge of a handle would not match.
    return img.pixelColor(x, y) == QColor(Qt::black);
}

TEST(PlanEditing, ResizeOperations) {
    const TTransformFlags none, aspect{tfSizeAspect}, sym{tfSizeSymmetric},
        both{tfSizeAspect, tfSizeSymmetric};
    // With the aspect flag, a width of 100 + 10 gives a height of 110 / 2 = 55; with the symmetric
    // flag the opposite side moves as well, giving 120 wide from -10. A corner takes the smaller
    // scale, so dragging it by 40 and 0 changes nothing. The rotation centre is relative to the
    // object's corner and stays at 50, 25 in the plan throughout: after a plain left resize by 20
    // it is 30, as 20 + 30 = 50.
    const ResizeCase cases[] = {
        {"right aspect", &TQV_Object::RightResize, 10, 0, aspect, {0, 0, 110, 55}, {50, 25}},
        {"right aspect symmetric",
         &TQV_Object::RightResize,
         10,
         0,
         both,
         {-10, -5, 120, 60},
         {60, 30}},
        {"left plain", &TQV_Object::LeftResize, 20, 0, none, {20, 0, 80, 50}, {30, 25}},
        {"left symmetric", &TQV_Object::LeftResize, 20, 0, sym, {20, 0, 60, 50}, {30, 25}},
        {"top aspect", &TQV_Object::TopResize, 0, 10, aspect, {20, 10, 80, 40}, {30, 15}},
        {"bottom plain", &TQV_Object::BottomResize, 5, 10, none, {0, 0, 100, 60}, {50, 25}},
        {"corner limited by height",
         &TQV_Object::BottomRightResize,
         40,
         0,
         aspect,
         {0, 0, 100, 50},
         {50, 25}},
        {"corner aspect",
         &TQV_Object::BottomRightResize,
         40,
         30,
         aspect,
         {0, 0, 140, 70},
         {50, 25}},
        {"bottom-left plain",
         &TQV_Object::BottomLeftResize,
         10,
         10,
         none,
         {10, 0, 90, 60},
         {40, 25}},
        {"top-right symmetric",
         &TQV_Object::TopRightResize,
         10,
         5,
         sym,
         {-10, 5, 120, 40},
         {60, 20}},
        {"top-left plain", &TQV_Object::TopLeftResize, 10, 5, none, {10, 5, 90, 45}, {40, 20}},
    };
    for (const ResizeCase& c : cases) {
        TQV_Object o(qvShape, nullptr, {0, 0, 100, 50});
        o.SetTransformFlags(c.flags);
        // Has to come before the first resize, which measures from the state noted here.
        o.PrepareEditTransform();
        (o.*c.op)(c.dx + 7, c.dy); // a first move: calls never accumulate
        (o.*c.op)(c.dx, c.dy);
        EXPECT_EQ(o.ERect(), c.expected) << c.what;
        EXPECT_EQ(o.ERotCenter(), c.rotcenter) << c.what;
    }
}

TEST(PlanEditing, ApplyEditTransformKeepsTheDrawnPlace) {
    TQV_Object o(qvShape, nullptr, {10, 20, 100, 50});
    o.PrepareEditTransform();
    // The right edge is at 110 and the left one is dragged to 130. The width of -20 is turned into
    // a rectangle from 110 with width 20, and the rotation centre moves to its middle at 10, 25.
    o.LeftResize(120, 0); // the left edge dragged past the right one
    o.ApplyEditTransform();
    EXPECT_EQ(o.ERect(), (TGPRect{110, 20, 20, 50}));
    EXPECT_EQ(o.ERotCenter(), (TGPPointF{10, 25}));

    // Turned by 90 degrees, a resize at the right edge keeps the left edge where it was drawn.
    TQV_Object r(qvShape, nullptr, {0, 0, 100, 50});
    r.SetAngle(90);
    // The middle of the left edge is taken in world coordinates, because for a turned object it is
    // the drawn place, not the rectangle, that must stay.
    const TGPPointF before = r.GetWorldCoord({0, 25});
    r.PrepareEditTransform();
    r.RightResize(20, 0);
    r.ApplyEditTransform();
    const TGPPointF after = r.GetWorldCoord({0, 25});
    // The tolerance of just over half a unit leaves room for rounding the position to whole units.
    EXPECT_NEAR(after.X, before.X, 0.51);
    EXPECT_NEAR(after.Y, before.Y, 0.51);
    EXPECT_EQ(r.EWidth(), 120);
}

TEST(PlanEditing, RotateHitRegionAndSeatOffsets) {
    // The eight handles follow each other in steps of 45 degrees, so 90 degrees moves the left top
    // handle two steps to the right top. 44 degrees already counts as one step. Rotation handles
    // turn among themselves, and the object area is the same at every angle.
    EXPECT_EQ(RotateHitRegion(htLTHandle, 90), htRTHandle);
    EXPECT_EQ(RotateHitRegion(htLHandle, 44), htLTHandle);
    EXPECT_EQ(RotateHitRegion(htObjArea, 90), htObjArea);
    EXPECT_EQ(RotateHitRegion(htTHandle, -30), htTHandle);
    EXPECT_EQ(RotateHitRegion(htBRotHandle, 360), htBRotHandle);
    EXPECT_EQ(RotateHitRegion(htRTRotHandle, 180), htLBRotHandle);

    TGPPointF r;
    // The seat is moved outward from its segment: 8 units up for ts_TS, 7 to the right for ts_RSc
    // and not at all for ts_CS. The angle is given in radians.
    SegmentSeatOffset({100, 100}, ts_TS, r, 0);
    EXPECT_EQ(r, (TGPPointF{100, 92}));
    SegmentSeatOffset({100, 100}, ts_RSc, r, 0);
    EXPECT_EQ(r, (TGPPointF{107, 100}));
    SegmentSeatOffset({100, 100}, ts_CS, r, 0);
    EXPECT_EQ(r, (TGPPointF{100, 100}));
    SegmentSeatOffset({100, 100}, ts_TS, r, float(M_PI / 2)); // turned: outward is right
    EXPECT_EQ(r, (TGPPointF{108, 100}));
}

TEST(PlanEditing, HitTests) {
    TQV_Object o(qvGraphics, nullptr, {0, 0, 100, 100});
    TGPPointF objpt{-1, -1}, offs{-1, -1};
    THitTestRegion rgn = htNone;
    ASSERT_TRUE(o.HitTest({3, 4}, objpt, offs, rgn));
    EXPECT_EQ(rgn, htObjPoint);
    // A hit close to a corner snaps to the corner itself, and the offset tells how far off the
    // pointer was. A hit in the area gives the pointer position as it is.
    EXPECT_EQ(objpt, (TGPPointF{0, 0}));
    EXPECT_EQ(offs, (TGPPointF{3, 4}));
    ASSERT_TRUE(o.HitTest({50, 50}, objpt, offs, rgn));
    EXPECT_EQ(rgn, htObjArea);
    EXPECT_EQ(objpt, (TGPPointF{50, 50}));
    // Reset so that the check below shows a miss leaves the region untouched.
    rgn = htNone;
    EXPECT_FALSE(o.HitTest({150, 50}, objpt, offs, rgn));
    EXPECT_EQ(rgn, htNone);

    // Tables: edge handles only for shapes that can be stretched.
    TGPPointF tp{0, 50};
    ASSERT_TRUE(TableHitTest(o, tsRECT, tp, objpt, offs, rgn));
    EXPECT_EQ(rgn, htLHandle);
    EXPECT_EQ(objpt, (TGPPointF{0, 50}));
    ASSERT_TRUE(TableHitTest(o, tsROUND, tp, objpt, offs, rgn));
    EXPECT_EQ(rgn, htObjArea);
    // A round table gives up its edge handles but still offers the corner points.
    ASSERT_TRUE(TableHitTest(o, tsROUND, {99, 99}, objpt, offs, rgn));
    EXPECT_EQ(rgn, htObjPoint);

    // Shapes: new shapes offer rotation handles outside, older shapes handles 8 units out.
    ASSERT_TRUE(ShapeHitTest(o, true, {-6, -6}, objpt, offs, rgn));
    EXPECT_EQ(rgn, htLTRotHandle);
    ASSERT_TRUE(ShapeHitTest(o, false, {108, 50}, objpt, offs, rgn));
    EXPECT_EQ(rgn, htRHandle);
    ASSERT_TRUE(ShapeHitTest(o, false, {50, 50}, objpt, offs, rgn));
    EXPECT_EQ(rgn, htObjArea);
    EXPECT_FALSE(ShapeHitTest(o, false, {200, 50}, objpt, offs, rgn));
}

TEST_F(PlanDrawing, GetObjectAtGroupsSelectionAndLabels) {
    QImage img(400, 400, QImage::Format_ARGB32);
    QPainter g(&img);
    TQV_Object room(qvGroup, nullptr, {0, 0, 400, 400});
    auto* group = new TQV_Object(qvObjGroup, &room, {100, 100, 100, 100});
    // Child positions are relative to the parent, so the member covers 110 to 160 in the room and
    // 120, 120 lies in both group and member.
    auto* member = new TQV_Object(qvGraphics, group, {10, 10, 50, 50});
    QTransform gt;
    qint32 hit = -1;
    // The first flag limits the search to selected objects, the second lets it reach members of a
    // group. Without the second the whole group is found; with the first and nothing selected,
    // nothing is.
    EXPECT_EQ(room.GetObjectAt({120, 120}, g, gt, false, false, hit), group);
    EXPECT_EQ(room.GetObjectAt({120, 120}, g, gt, false, true, hit), member);
    EXPECT_EQ(room.GetObjectAt({120, 120}, g, gt, true, true, hit), nullptr);
    member->SetSelected(true);
    EXPECT_EQ(room.GetObjectAt({111, 111}, g, gt, true, true, hit), member);
    EXPECT_EQ(hit, htLT);
    EXPECT_EQ(g.worldTransform(), QTransform()); // the painter is left as it was

    auto* table = new FakeTable(&room, {250, 250, 100, 100});
    // The label's rectangle is in room coordinates, not relative to the table. It lies on top of
    // the table, so at 280, 280 the label wins, and beside it the table is found.
    auto* lbl = new FakeLabel(QRectF(270, 270, 40, 20));
    table->AddLabel(lbl);
    EXPECT_EQ(room.GetObjectAt({280, 280}, g, gt, false, true, hit), lbl);
    EXPECT_EQ(room.GetObjectAt({340, 340}, g, gt, false, true, hit), table);
    EXPECT_EQ(room.GetObjectAt({500, 5}, g, gt, false, true, hit), nullptr);
}

TEST_F(PlanDrawing, SelectionHandlesAndFills) {
    QImage img(200, 120, QImage::Format_ARGB32);
    img.fill(Qt::white);
    {
        QPainter g(&img);
        // Moves the origin so that the handles, which lie outside the object at -8, still fall
        // inside the image.
        g.translate(20, 20);
        TQV_Object o(qvGraphics, nullptr, {0, 0, 100, 50});
        o.DrawSelectionHandles(g, dsScreenRender);
    }
    // Handles sit 8 units outside each corner and edge middle: 100 + 8 = 108 and 50 + 8 = 58.
    const int centres[][2] = {{-8, -8},  {-8, 25}, {50, -8},  {108, -8},
                              {108, 58}, {50, 58}, {108, 25}, {-8, 58}};
    for (const auto& c : centres)
        EXPECT_TRUE(IsBlack(img, c[0] + 20, c[1] + 20)) << c[0] << "," << c[1];
    // The inside of the object must stay free; only the handles are drawn.
    EXPECT_FALSE(IsBlack(img, 20 + 20, 20 + 20));

    const quint32 red = 0xFFFF0000;
    for (TDrawState ds : {dsPrinting, dsScreenRender}) {
        QImage canvas(10, 10, QImage::Format_ARGB32);
        canvas.fill(Qt::white);
        QPainter g(&canvas);
        FillRectUnlessPrinting(g, QRectF(0, 0, 10, 10), red, ds);
        // Painting has to end before the pixels are read back.
        g.end();
        EXPECT_EQ(canvas.pixelColor(5, 5) == QColor(Qt::red), ds == dsScreenRender);
    }
}

TEST_F(PlanDrawing, ThumbnailsAndCachedImage) {
    TQV_Object wide(qvGraphics, nullptr, {0, 0, 200, 100});
    qint32 used = 0;
    wide.GetObjectThumbnailSize(100, 100, used);
    // 200 by 100 is scaled by one half to fit the width of 100, which uses 50 of the height. The
    // smaller object below is not enlarged and keeps its 20.
    EXPECT_EQ(used, 50);
    TQV_Object small(qvGraphics, nullptr, {0, 0, 50, 20});
    small.GetObjectThumbnailSize(100, 100, used);
    EXPECT_EQ(used, 20);

    QImage picture(200, 100, QImage::Format_ARGB32);
    picture.fill(Qt::blue);
    wide.SetCachedImage(picture);
    QImage thumb(100, 100, QImage::Format_ARGB32);
    thumb.fill(Qt::white);
    {
        QPainter g(&thumb);
        wide.DrawObjectThumbnail(g, 100, 100, used);
    }
    // The picture fills the upper 50 rows only, so row 25 is blue and row 75 keeps the white
    // background.
    EXPECT_EQ(thumb.pixelColor(50, 25), QColor(Qt::blue));
    EXPECT_EQ(thumb.pixelColor(50, 75), QColor(Qt::white));
    wide.FreeImageCache();
    EXPECT_TRUE(wide.CachedImage().isNull());
}

} // namespace
