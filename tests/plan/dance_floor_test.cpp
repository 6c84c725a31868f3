/*
 * Checks a dance floor built from 60 x 60 cells: how its angle is split into quarter turns of the
 * cell layout and a drawn rest, and how turned floors survive XML, copying, hit tests, drawing and
 * the designer. The tests start from a small grid floor made by a helper. Those on turning take
 * snapshots of rectangle and cells and compare them, so that one turn too many or too few shows up
 * as a different layout.
 */
#include <gtest/gtest.h>

#include "foundation/errors.h"
#include "foundation/graphics_resources.h"
#include "plan/dance_floor.h"
#include "plan/designer_objects.h"
#include "plan/plan_xml.h"
#include "plan/table.h"
#include "plan/table_styles.h"
#include "plan_fakes.h"

#include <QBuffer>
#include <QPainter>

using namespace qv;

namespace {

class DancefloorTest : public ::testing::Test {
protected:
    // Runs once for the whole suite, because the style manager and the XML registrations are
    // shared by the tests. The XML tests parse dancefloor elements through ParsePlanObjectXML and
    // rely on the registration made here.
    static void SetUpTestSuite() {
        InitGraphicsResources();
        CreateTableStyleManager();
        TQV_Dancefloor::RegisterXML();
        TQV_Table::RegisterXML();
    }
    static void TearDownTestSuite() { FreeTableStyleManager(); }
    test::FakeShell Shell;
};

// A floor of cols x rows centre cells of 60 x 60, as the factory lays it out.
std::unique_ptr<TQV_Dancefloor> Floor(qint32 cols, qint32 rows, qint32 x = 100, qint32 y = 100) {
    // The cells below are placed relative to the floor's own corner, so x and y enter only here.
    // Row by row order makes the index r * cols + c.
    auto f = std::make_unique<TQV_Dancefloor>(nullptr, TGPRect{x, y, cols * 60, rows * 60});
    f->SetETableShape(tsDFLOOR);
    for (qint32 r = 0; r < rows; ++r)
        for (qint32 c = 0; c < cols; ++c) {
            TTableSegment* s = f->AddSegment(c * 60, r * 60, ts_CS, false);
            s->SetEWidth(60);
            s->SetEHeight(60);
        }
    return f;
}

struct Layout {
    TGPRect Rect;
    std::vector<std::pair<TGPRect, TTableSegmentType>> Cells;
    // Cells are compared in order, so the same cells in another order count as a different layout.
    // The four-iterator std::equal also returns false when the counts differ.
    bool operator==(const Layout& o) const {
        return Rect.X == o.Rect.X && Rect.Y == o.Rect.Y && Rect.Width == o.Rect.Width &&
               Rect.Height == o.Rect.Height &&
               std::equal(Cells.begin(), Cells.end(), o.Cells.begin(), o.Cells.end(),
                          [](const auto& a, const auto& b) {
                              return a.first.X == b.first.X && a.first.Y == b.first.Y &&
                                     a.first.Width == b.first.Width &&
                                     a.first.Height == b.first.Height && a.second == b.second;
                          });
    }
};

// Copies the values out, so a snapshot stays as it was when the floor is turned afterwards.
Layout LayoutOf(const TQV_Dancefloor& f) {
    Layout l{f.ERect(), {}};
    for (const auto& s : f.Segments())
        l.Cells.push_back({s->FRect, s->FSegmenttype});
    return l;
}

// The expected values fit turns = (angle + 45) / 90 on the angle brought into 0 to 359, with a
// fourth turn counting as none. For 314 that is 359 / 90 = 3 with 314 - 270 = 44 left; 315 gives
// 4, so 0 turns and -45. An angle of -100 is 260, which gives 3 turns and -10.
TEST_F(DancefloorTest, AngleSplitsIntoQuarterTurnsAndADrawnRest) {
    struct Case {
        qint32 angle, turns, drawn;
    } cases[] = {{100, 1, 10}, {314, 3, 44}, {315, 0, -45}, {0, 0, 0},
                 {44, 0, 44},  {45, 1, -45}, {270, 3, 0},   {-100, 3, -10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        auto f = Floor(2, 1);
        f->SetAngle(c.angle);
        EXPECT_EQ(f->ETurnCount(), c.turns);
        EXPECT_EQ(f->GetRotAngle(), c.drawn);
        EXPECT_EQ(f->CreationParams().rotate, c.turns);
        // The cell layout is 2 x 1 after an even number of turns, 1 x 2 after an odd one.
        EXPECT_EQ(f->EWidth(), c.turns % 2 ? 60 : 120);
    }
}

TEST_F(DancefloorTest, TurningBackFromThreeQuartersTurnsOnceMore) {
    auto f = Floor(3, 2);
    const Layout start = LayoutOf(*f);
    // Three turns make the 3 x 2 cells 2 x 3. Going back to 0 must complete the circle, and the
    // stored rotate must return to 0 along with the turn count.
    f->SetAngle(270);
    EXPECT_FALSE(LayoutOf(*f) == start);
    f->SetAngle(0);
    EXPECT_EQ(f->ETurnCount(), 0);
    EXPECT_TRUE(LayoutOf(*f) == start);
    EXPECT_EQ(f->CreationParams().rotate, 0);
}

TEST_F(DancefloorTest, QuarterTurnKeepsTheCentreAndTheCentreCellType) {
    auto f = Floor(2, 1, 100, 100); // centre (160, 130)
    f->rotate();
    // The centre (160, 130) stays put while the size becomes 60 x 120, so the corner moves to 160
    // - 30 = 130 and 130 - 60 = 70. The rotation centre is relative to that corner, hence (30,
    // 60).
    EXPECT_EQ(f->ERect().X, 130);
    EXPECT_EQ(f->ERect().Y, 70);
    EXPECT_EQ(f->EWidth(), 60);
    EXPECT_EQ(f->EHeight(), 120);
    EXPECT_EQ(f->ERotCenter().X, 30);
    EXPECT_EQ(f->ERotCenter().Y, 60);
    ASSERT_EQ(f->SegmentCount(), 2);
    // The left cell becomes the upper one and keeps its index, which is what a clockwise turn does
    // with y pointing down.
    EXPECT_EQ(f->GetSegment(0)->FRect.Y, 0);
    EXPECT_EQ(f->GetSegment(1)->FRect.Y, 60);
    for (const auto& s : f->Segments()) {
        EXPECT_EQ(s->FRect.X, 0);
        EXPECT_EQ(s->FSegmenttype, ts_CS);
    }
    // An edge cell turns with the layout; mirror changes nothing.
    auto e = Floor(1, 1);
    e->GetSegment(0)->FSegmenttype = ts_TE;
    e->rotate();
    EXPECT_EQ(e->GetSegment(0)->FSegmenttype, SegmentTypeQuarterTurn(ts_TE));
    const Layout before = LayoutOf(*e);
    e->mirror(true, true);
    EXPECT_TRUE(LayoutOf(*e) == before);
}

TEST_F(DancefloorTest, XmlRoundTripKeepsTurnedCellsWithoutTurningAgain) {
    auto f = Floor(3, 1);
    // 100 degrees is one turn, so the file holds cells already standing as 1 x 3. If the reader
    // turned them for the angle again, they would lie in a row and the layout comparison at the
    // end would fail.
    f->SetAngle(100);
    f->SetLabelRect({1, 2, 3, 4});
    f->CreationParams().seats_h = 3;
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    f->WriteXML(buf);
    const QByteArray xml = buf.data();
    EXPECT_TRUE(xml.startsWith("<dancefloor ")) << xml.constData();
    EXPECT_TRUE(xml.contains("angle=\"100\""));
    EXPECT_TRUE(xml.contains("label-left=\"1\""));
    EXPECT_TRUE(xml.contains("\r\nshape=\"DFLOOR\" creation-params=\""));
    EXPECT_TRUE(xml.endsWith("</dancefloor>\r\n"));

    QString msg;
    auto back = ParsePlanObjectXML(xml, msg);
    auto* read = dynamic_cast<TQV_Dancefloor*>(back.get());
    ASSERT_TRUE(read) << msg.toStdString();
    EXPECT_EQ(read->ETurnCount(), 1);
    EXPECT_EQ(read->GetAngle(), 100);
    EXPECT_EQ(read->ETableShape(), tsDFLOOR);
    EXPECT_EQ(read->CreationParams().seats_h, 3);
    EXPECT_EQ(read->CreationParams().rotate, 1);
    EXPECT_EQ(read->ELabelRect().Height, 4);
    EXPECT_TRUE(LayoutOf(*read) == LayoutOf(*f));
}

TEST_F(DancefloorTest, UnknownShapeAndHostileAngle) {
    QString msg;
    auto back = ParsePlanObjectXML(
        "<dancefloor left=\"0\" top=\"0\" width=\"60\" height=\"60\" angle=\"-200\" "
        "shape=\"OVAL\" creation-params=\"zz\"/>",
        msg);
    auto* read = dynamic_cast<TQV_Dancefloor*>(back.get());
    ASSERT_TRUE(read) << msg.toStdString();
    EXPECT_EQ(read->ETableShape(), tsUnknown);
    // Creation parameters that cannot be read leave the defaults, while the turn count still comes
    // from the angle.
    EXPECT_EQ(read->CreationParams(), TTableParams{});
    // -200 degrees is 160: two turns, already stored; the reader's SetAngle turns nothing.
    EXPECT_EQ(read->ETurnCount(), 2);
    EXPECT_EQ(read->EWidth(), 60);

    // The left edge is the largest 32-bit integer, so left + width would overflow; no object may
    // come back.
    auto none = ParsePlanObjectXML(
        "<dancefloor left=\"2147483647\" top=\"0\" width=\"60\" height=\"60\"/>", msg);
    EXPECT_FALSE(none);
}

TEST_F(DancefloorTest, CopyOfATurnedFloorTurnsLikeItsSource) {
    auto f = Floor(3, 2);
    f->SetAngle(100);
    // The caller owns the raw pointer that CreateCopy returns, so it goes straight into a
    // unique_ptr.
    std::unique_ptr<TQV_Object> copyObj(f->CreateCopy(nullptr, false, false));
    auto* copy = dynamic_cast<TQV_Dancefloor*>(copyObj.get());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->ETurnCount(), 1);
    // 190 degrees is two turns, one more than the copy already has. A copy that had lost its count
    // would turn twice from the 2 x 3 layout and end as 2 x 3, while the source is back at 3 x 2.
    f->SetAngle(190);
    copy->SetAngle(190);
    EXPECT_TRUE(LayoutOf(*copy) == LayoutOf(*f));
    EXPECT_EQ(copy->CreationParams(), f->CreationParams());
}

TEST_F(DancefloorTest, HitTestFindsCornersEdgesAndArea) {
    auto f = Floor(2, 1, 100, 100);
    TGPPointF objpt, offs{7, 7};
    THitTestRegion rgn = htNone;
    // The floor spans 100 to 220 across and 100 to 160 down. This point lies just outside the
    // corner (100, 100), so corners are found with some tolerance and objpt receives the corner
    // itself.
    EXPECT_TRUE(f->HitTest({101, 99}, objpt, offs, rgn));
    EXPECT_EQ(rgn, htObjPoint);
    EXPECT_FLOAT_EQ(objpt.X, 100);
    EXPECT_TRUE(f->HitTest({100, 130}, objpt, offs, rgn));
    EXPECT_EQ(rgn, htLHandle);
    EXPECT_TRUE(f->HitTest({160, 160}, objpt, offs, rgn));
    EXPECT_EQ(rgn, htBHandle);
    EXPECT_TRUE(f->HitTest({150, 120}, objpt, offs, rgn));
    EXPECT_EQ(rgn, htObjArea);
    EXPECT_FALSE(f->HitTest({400, 400}, objpt, offs, rgn));
    EXPECT_FLOAT_EQ(offs.X, 7); // never written
    // Without a known shape the same point on the left edge counts as plain area, not as a handle.
    f->SetETableShape(tsUnknown);
    EXPECT_TRUE(f->HitTest({100, 130}, objpt, offs, rgn));
    EXPECT_EQ(rgn, htObjArea);
}

TEST_F(DancefloorTest, PictureIsCachedUntilTheFloorChanges) {
    auto f = Floor(1, 1, 0, 0);
    // One filled rectangle replaces the factory cell, so the pixel colour checked below is known
    // exactly.
    f->Segments().clear();
    f->AppendSegment(TTableSegment::CreateRectFill({0, 0, 60, 60}, 0xFF00FF00u, 0, 0));
    QImage img(80, 80, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    {
        // The inner block ends the painter before the image's pixels are read.
        QPainter g(&img);
        f->DrawGPObject(g, 0, 0, {}, dsScreenRender, nullptr);
    }
    EXPECT_TRUE(f->HasCachedPicture());
    EXPECT_EQ(img.pixel(30, 30), 0xFF00FF00u);
    // Qt gives an image a new cache key when its contents change, so an equal key after the second
    // draw shows that the picture was reused.
    const qint64 key = f->CachedImage().cacheKey();
    {
        QPainter g(&img);
        f->DrawGPObject(g, 0, 0, {}, dsScreenRender, nullptr);
    }
    EXPECT_EQ(f->CachedImage().cacheKey(), key);
    // The colour is written straight into the segment, so InvalidatePicture has to tell the floor
    // that its cached picture is out of date.
    f->GetSegment(0)->FFillColor = 0xFFFF0000u;
    f->InvalidatePicture();
    {
        QPainter g(&img);
        f->DrawGPObject(g, 0, 0, {}, dsScreenRender, nullptr);
    }
    EXPECT_EQ(img.pixel(30, 30), 0xFFFF0000u);
}

TEST_F(DancefloorTest, EntersTheDesignerAsAGroupOfCells) {
    TQV_TEGroup root(nullptr, {0, 0, 600, 600});
    auto f = Floor(2, 2);
    f->SetESegmentImages(TableStyleManager->GetSegmentImages(QStringLiteral("rcdfloor")));
    auto* group = dynamic_cast<TQV_TEObjectGroup*>(f->CreateTableEditorCopy(&root));
    ASSERT_TRUE(group);
    EXPECT_EQ(group->ERect().Width, 120);
    ASSERT_EQ(group->GetChildCount(), 4);
    // Cells were added row by row, so child 3 of the 2 x 2 floor is row 1, column 1, at (60, 60)
    // within the group.
    auto* cell = dynamic_cast<TQV_SegmentObject*>(group->GetChild(3));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->ERect().X, 60);
    EXPECT_EQ(cell->ERect().Y, 60);
    EXPECT_EQ(cell->ESegmentImages(), f->ESegmentImages());
}

} // namespace
