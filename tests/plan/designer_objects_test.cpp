/*
 * Builds small trees of designer cells, groups and tables in memory and checks their order, seat
 * numbers, XML text, conversion to and from table cells, hit areas and drawn pixels. The suite
 * prepares the graphics, the shared style manager and the XML registrations once, before the first
 * test that parses or draws. Chair makes the 60 x 60 cells that the layout tests place, WriteOf
 * gives the bytes that the round trips hand to ParsePlanObjectXML, and DrawnBox reduces a drawing
 * to one rectangle. Objects made under a parent are left to the tree; those without one live on
 * the stack or in a smart pointer.
 */
#include <gtest/gtest.h>

#include "common/test_support.h"
#include "foundation/errors.h"
#include "foundation/gp_image_map.h"
#include "foundation/graphics_resources.h"
#include "plan/dance_floor.h"
#include "plan/designer_objects.h"
#include "plan/plan_services.h"
#include "plan/plan_xml.h"
#include "plan/seat.h"
#include "plan/table.h"
#include "plan/table_styles.h"
#include "plan_fakes.h"
#include "server/guid_text.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>

using namespace qv;

namespace {

using test::SourceDir;

// The style manager and the XML registrations are shared by the whole process, so they are set up
// per suite, while googletest gives each test a fresh fixture and with it a fresh FakeShell.
class DesignerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The directory is made absolute and put in the environment first, so that it is in place
        // before the graphics resources and the style manager are created.
        qputenv("QUORVEL_PROGRAM_DIR", QFile::encodeName(QDir(SourceDir()).absolutePath()));
        InitGraphicsResources();
        CreateTableStyleManager();
        TQV_SegmentObject::RegisterXML();
        TQV_Table::RegisterXML();
    }
    static void TearDownTestSuite() { FreeTableStyleManager(); }
    test::FakeShell Shell;
};

// The position is relative to the parent, not to the room: a chair at (5, 6) in a group at (100,
// 200) lies at (105, 206). No style images are set, so a test that needs them has to add them.
// Callers do not delete the result.
TQV_SegmentObject* Chair(TQV_Object* parent, TTableSegmentType t, qint32 x, qint32 y) {
    auto* c = TQV_SegmentObject::Create(parent);
    c->SetESegmentType(t);
    c->SetEDrawType(sdtImage);
    c->MoveAbsolute(x, y);
    c->SetWidth(60);
    c->SetHeight(60);
    return c;
}

QByteArray WriteOf(const TQV_Object& obj) {
    QBuffer buf;
    // A closed QBuffer takes no bytes, so it is opened before the object writes itself.
    buf.open(QIODevice::WriteOnly);
    obj.WriteXML(buf);
    return buf.data();
}

// Sorting puts the table cells first, then the chairs, then the name area, in both the designer
// root (lazily, after the tree changed) and a designer group (which also numbers the chairs).
TEST_F(DesignerTest, RootAndGroupSortChairsOverCellsAndTextOverAll) {
    TQV_TEGroup root(nullptr, {0, 0, 600, 600});
    // The label is created first and the table edge between the two chairs, so creation order
    // differs from sorted order and the sort has to move both. The chairs must still keep their
    // order to each other.
    auto* text = TQV_SegmentObject::CreateLabel(&root, {0, 0, 120, 40});
    auto* seatA = Chair(&root, ts_TS, 0, 0);
    auto* edge = Chair(&root, ts_TE, 0, 60);
    auto* seatB = Chair(&root, ts_BS, 0, 120);
    // The sort is due from the changes above and runs in this call, so the children are looked up
    // by index only afterwards.
    root.EnsureTreeNumbering();
    ASSERT_EQ(root.GetChildCount(), 4);
    EXPECT_EQ(root.GetChild(0), edge);
    EXPECT_EQ(root.GetChild(1), seatA);
    EXPECT_EQ(root.GetChild(2), seatB);
    EXPECT_EQ(root.GetChild(3), text);
    EXPECT_EQ(seatA->ESeatIdx(), 1);
    EXPECT_EQ(seatB->ESeatIdx(), 2);

    // The designer numbers from 1 on its own counter.
    qint32 sc = 7;
    // The counter is passed by reference. It comes back as 7 and the chairs stay 1 and 2, so a
    // caller that numbers several objects in a row gets no advance from a designer root.
    root.RenumSeats(sc);
    EXPECT_EQ(sc, 7);
    EXPECT_EQ(seatA->ESeatIdx(), 1);

    TQV_TEObjectGroup group(nullptr, {0, 0, 200, 200});
    auto* gtext = TQV_SegmentObject::CreateLabel(&group, {0, 0, 120, 40});
    auto* gA = Chair(&group, ts_TS, 0, 0);
    auto* gedge = Chair(&group, ts_TE, 0, 60);
    auto* gB = Chair(&group, ts_BS, 0, 120);
    // This group has no root above it, so the sort is asked for directly. The same call gives the
    // chairs their numbers.
    group.SortObjects();
    EXPECT_EQ(group.GetChild(0), gedge);
    EXPECT_EQ(group.GetChild(1), gA);
    EXPECT_EQ(group.GetChild(2), gB);
    EXPECT_EQ(group.GetChild(3), gtext);
    EXPECT_EQ(gA->ESeatIdx(), 1);
    EXPECT_EQ(gB->ESeatIdx(), 2);
    EXPECT_FALSE(group.CanRotate());
}

TEST_F(DesignerTest, KindsOfCells) {
    // For image cells the segment type decides: ts_CS turns and ts_CSc does not, though both are
    // seats, and no image cell here can be resized. The other draw types all use ts_TL, so their
    // rows differ by draw type alone. The weight is 3 for the seats, 2 for the text area and 0 for
    // the rest.
    struct Case {
        TSegmentDrawType draw;
        TTableSegmentType type;
        bool rotate, resize, seat;
        qint32 weight;
    } cases[] = {
        {sdtImage, ts_CS, true, false, true, 3},
        {sdtImage, ts_CSc, false, false, true, 3},
        {sdtImage, ts_RSc, true, false, true, 3},
        {sdtImage, ts_TE, false, false, false, 0},
        {sdtImage, ts_Custom, true, false, false, 0},
        {sdtFillRect, ts_TL, true, true, false, 0},
        {sdtFillPoly, ts_TL, false, true, false, 0},
        {sdtTableText, ts_TL, false, true, false, 2},
        {sdtRoundTable, ts_TL, false, true, false, 0},
        {sdtCustomImage, ts_TL, true, true, false, 0},
    };
    for (const Case& c : cases) {
        TQV_SegmentObject cell(nullptr);
        cell.SetEDrawType(c.draw);
        cell.SetESegmentType(c.type);
        // The expectations run in a loop, so a failure is labelled with the numbers of its draw
        // type and segment type.
        SCOPED_TRACE(testing::Message() << int(c.draw) << "/" << int(c.type));
        EXPECT_EQ(cell.CanRotate(), c.rotate);
        EXPECT_EQ(cell.CanResize(), c.resize);
        EXPECT_EQ(cell.CanCornerResize(), c.resize);
        EXPECT_EQ(cell.IsSeat(), c.seat);
        EXPECT_EQ(cell.GetSortWeight(), c.weight);
        EXPECT_EQ(cell.GetSeatCount(), c.seat ? 1 : 0);
    }
    // The seat flag makes any cell a seat.
    TQV_SegmentObject flagged(nullptr);
    // A filled rectangle is no seat by its kind, as the table above shows, so the flag alone makes
    // the difference here and also changes the type ID.
    flagged.SetEDrawType(sdtFillRect);
    flagged.SetECreateSeat(true);
    EXPECT_TRUE(flagged.IsSeat());
    EXPECT_EQ(flagged.GetTypeID(), QStringLiteral("QV_SEAT"));
}

TEST_F(DesignerTest, SeatRectMovesTowardsTheSeatSideAndShrinks) {
    TQV_SegmentObject top(nullptr);
    top.SetESegmentType(ts_TS);
    // The 60 x 60 cell first loses 10 on each side, which gives (10, 10, 40, 40), and then moves 8
    // towards its side: up for ts_TS, so Y is 10 - 8 = 2, and right for ts_RSc, so X is 10 + 8 =
    // 18.
    const TGPRect r = top.GetSeatRect({0, 0, 60, 60});
    EXPECT_EQ(r.X, 10);
    EXPECT_EQ(r.Y, 2);
    EXPECT_EQ(r.Width, 40);
    EXPECT_EQ(r.Height, 40);
    TQV_SegmentObject right(nullptr);
    right.SetESegmentType(ts_RSc);
    EXPECT_EQ(right.GetSeatRect({0, 0, 60, 60}).X, 18);
}

TEST_F(DesignerTest, WritesExactAttributesAndReadsThemBack) {
    TQV_TEGroup root(nullptr, {0, 0, 600, 600});
    // The width of 2.5 and the angle of 30.4 below are fractions on purpose: the file holds whole
    // numbers, so they are written as 2 and 30 and come back that way.
    auto* cell = TQV_SegmentObject::CreateShape(&root, sdtFillRect, 10, 20, 30, 40, 0xFF112233u,
                                                0x80445566u, 2.5f);
    cell->SetRotationAngle(30.4f);
    // The hint is set so that the comparison of the whole text would fail if it reached the file.
    cell->SetHint(QStringLiteral("not written"));
    const QByteArray xml = WriteOf(*cell);
    // The GUID is taken from the cell because it differs from run to run. The rest is literal,
    // including the order of the attributes, the blank before the closing bracket and the CR LF
    // line ends, so a change to any of them shows up here.
    const QByteArray expected =
        "<tb-segment guid=\"" + GUIDToText36(cell->EGUID()).toUtf8() +
        "\" type=\"0\" drawtype=\"1\" left=\"10\" top=\"20\" width=\"30\" height=\"40\" "
        "angle=\"30\" linewidth=\"2\" linecolor=\"#FF112233\" fillcolor=\"#80445566\" >\r\n"
        "</tb-segment>\r\n";
    EXPECT_EQ(xml, expected);

    QString msg;
    auto back = ParsePlanObjectXML(xml, msg);
    auto* read = dynamic_cast<TQV_SegmentObject*>(back.get());
    ASSERT_TRUE(read) << msg.toStdString();
    EXPECT_EQ(read->EGUID(), cell->EGUID());
    EXPECT_EQ(read->GetAngle(), 30);
    EXPECT_EQ(read->FillColor(), 0x80445566u);
    EXPECT_EQ(read->LineColor(), 0xFF112233u);
    EXPECT_EQ(read->LineWidth(), 2);
    // The path is not in the XML, so it has to be built again while reading. It starts at (0, 0)
    // and has the cell's size, 30 x 40; the position (10, 20) is no part of it.
    ASSERT_TRUE(read->EPath());
    EXPECT_EQ(read->EPath()->boundingRect(), QRectF(0, 0, 30, 40));
}

TEST_F(DesignerTest, FreeImageAndRoundTableRoundTrips) {
    TQV_SegmentObject* img = TQV_SegmentObject::CreateImage(nullptr, 0, 0, 50, 50);
    // Without a parent no tree frees the image, so the smart pointer takes it over.
    std::unique_ptr<TQV_Object> own(img);
    img->SetCustomImageName(QStringLiteral("/tmp/somewhere/picture.png"));
    QString msg;
    auto back = ParsePlanObjectXML(WriteOf(*img), msg);
    auto* read = dynamic_cast<TQV_SegmentObject*>(back.get());
    ASSERT_TRUE(read) << msg.toStdString();
    EXPECT_EQ(read->EDrawType(), sdtCustomImage);
    // The name is compared with what the first image reports and not with the path given to it, so
    // the check covers the round trip and not the form in which the setter stores the path.
    EXPECT_EQ(read->ECustomImageName(), img->ECustomImageName());
    EXPECT_TRUE(read->KeepsImageCache());

    // Round tops and text areas keep their colours; an element written without them (as the
    // designer's clipboard and libraries once wrote those cells) still reads, with colour 0.
    for (const TSegmentDrawType type : {sdtRoundTable, sdtTableText}) {
        SCOPED_TRACE(int(type));
        TQV_SegmentObject cell(nullptr);
        cell.SetEDrawType(type);
        cell.SetFillColor(0xFFABCDEFu);
        cell.SetLineColor(0xFF102030u);
        cell.SetLineWidth(2);
        const QByteArray xml = WriteOf(cell);
        // The text is checked apart from the reading below, so that a colour missing from the file
        // is told apart from one lost in reading.
        EXPECT_TRUE(xml.contains("fillcolor=\"#FFABCDEF\"")) << xml.constData();
        auto back2 = ParsePlanObjectXML(xml, msg);
        auto* read2 = dynamic_cast<TQV_SegmentObject*>(back2.get());
        ASSERT_TRUE(read2);
        EXPECT_EQ(read2->FillColor(), 0xFFABCDEFu);
        EXPECT_EQ(read2->LineColor(), 0xFF102030u);
        EXPECT_EQ(read2->LineWidth(), 2);
    }
    auto old = ParsePlanObjectXML("<tb-segment type=\"12\" drawtype=\"5\" left=\"0\" top=\"0\" width=\"120\" "
                                  "height=\"120\"/>",
                                  msg);
    auto* oldRound = dynamic_cast<TQV_SegmentObject*>(old.get());
    ASSERT_TRUE(oldRound) << msg.toStdString();
    EXPECT_EQ(oldRound->EDrawType(), sdtRoundTable);
    EXPECT_EQ(oldRound->FillColor(), 0u);
}

// Values that index fixed tables fall back to their defaults; positions that do not fit are
// refused.
TEST_F(DesignerTest, HostileAttributes) {
    QString msg;
    // Three values out of range, one of them negative, must not cost the whole element: it is
    // still read, with each of them replaced.
    auto obj = ParsePlanObjectXML("<tb-segment type=\"99\" drawtype=\"-1\" labelpos=\"200\" "
                                  "left=\"1\" top=\"1\" width=\"60\" height=\"60\"/>",
                                  msg);
    auto* cell = dynamic_cast<TQV_SegmentObject*>(obj.get());
    ASSERT_TRUE(cell) << msg.toStdString();
    EXPECT_EQ(cell->ESegmentType(), ts_TL);
    EXPECT_EQ(cell->EDrawType(), sdtImage);
    EXPECT_EQ(cell->ELabelPos(), slpOnTop);

    // The right edge would be 2147483600 + 100 = 2147483700, which is 53 more than a 32-bit signed
    // integer holds. Left and width each fit alone, so their sum has to be checked.
    auto none = ParsePlanObjectXML(
        "<tb-segment type=\"12\" drawtype=\"0\" left=\"2147483600\" top=\"0\" width=\"100\" "
        "height=\"60\"/>",
        msg);
    EXPECT_FALSE(none);
    EXPECT_FALSE(msg.isEmpty());
}

TEST_F(DesignerTest, BecomesATableCellAtItsRoomPosition) {
    TQV_TEGroup root(nullptr, {0, 0, 600, 600});
    TQV_TEObjectGroup group(&root, {100, 200, 300, 300});
    auto* chair = Chair(&group, ts_LS, 5, 6);
    chair->SetELabelPos(slpBottom);
    chair->SetRotationAngle(15);
    // A table cell carries room coordinates, so the group's corner is added to the chair's own:
    // 100 + 5 = 105 and 200 + 6 = 206. Size, label position and angle carry over unchanged.
    auto seg = chair->CreateTableSegment();
    ASSERT_TRUE(seg);
    EXPECT_EQ(seg->FRect.X, 105);
    EXPECT_EQ(seg->FRect.Y, 206);
    EXPECT_EQ(seg->FRect.Width, 60);
    EXPECT_EQ(seg->FSegmenttype, ts_LS);
    EXPECT_EQ(seg->FLabelPos, slpBottom);
    EXPECT_EQ(seg->FRotationAngle, 15);

    auto* fill = TQV_SegmentObject::CreateShape(&group, sdtFillEllipse, 0, 0, 40, 20, 0xFF000000u,
                                                0xFF00FF00u, 1);
    auto fseg = fill->CreateTableSegment();
    ASSERT_TRUE(fseg);
    EXPECT_EQ(fseg->FDrawType, sdtFillEllipse);
    EXPECT_EQ(fseg->FFillColor, 0xFF00FF00u);
    ASSERT_TRUE(fseg->FPath);

    // A polygon has no counterpart among the table cells. The result is then null, so callers have
    // to test it before use.
    fill->SetEDrawType(sdtFillPoly);
    EXPECT_FALSE(fill->CreateTableSegment());
}

TEST_F(DesignerTest, TableEntersTheDesignerWithItsSeatsLabelPositions) {
    TQV_TEGroup root(nullptr, {0, 0, 600, 600});
    TQV_Table table(nullptr, {10, 10, 60, 180});
    table.SetETableShape(tsRECT);
    table.SetESegmentImages(TableStyleManager->GetSegmentImages(QStringLiteral("rc")));
    // The name area lies over the middle cell, which becomes the ts_TE edge, and turns into a
    // child of its own in the copy.
    table.SetLabelRect({0, 60, 60, 60});
    // The three cells stack up to the table's height of 180: ts_TS at 0, ts_TE at 60 and ts_BS at
    // 120.
    for (TTableSegmentType t : {ts_TS, ts_TE, ts_BS}) {
        TTableSegment* s = table.AddSegment(0,
                                            60 * (t == ts_TS   ? 0
                                                  : t == ts_TE ? 1
                                                               : 2),
                                            t, false);
        s->SetEWidth(60);
        s->SetEHeight(60);
    }
    // The label position belongs to the seat object and not to the cell under it. The copy has no
    // seat objects, so the chair at the same place must take slpTopLeft over.
    auto* seat = TQV_Seat::CreateSeat(&table, {0, 0, 60, 60}, soTopOfTable, slpTopLeft, false);
    table.AddSeat(seat);

    TQV_Object* copy = table.CreateTableEditorCopy(&root);
    auto* group = dynamic_cast<TQV_TEObjectGroup*>(copy);
    ASSERT_TRUE(group);
    EXPECT_TRUE(group->ETableGroup());
    ASSERT_EQ(group->GetChildCount(), 4); // three cells and the name area, no seat object
    // The copy arrives already sorted and numbered: the edge, the two chairs from top to bottom,
    // then the name area.
    auto* first = dynamic_cast<TQV_SegmentObject*>(group->GetChild(0));
    auto* chair1 = dynamic_cast<TQV_SegmentObject*>(group->GetChild(1));
    auto* chair2 = dynamic_cast<TQV_SegmentObject*>(group->GetChild(2));
    auto* name = dynamic_cast<TQV_SegmentObject*>(group->GetChild(3));
    ASSERT_TRUE(first && chair1 && chair2 && name);
    EXPECT_EQ(first->ESegmentType(), ts_TE);
    EXPECT_EQ(first->ESegmentImages(), table.ESegmentImages());
    EXPECT_EQ(chair1->ESegmentType(), ts_TS);
    EXPECT_EQ(chair1->ELabelPos(), slpTopLeft);
    EXPECT_EQ(chair1->ESeatIdx(), 1);
    EXPECT_EQ(chair2->ESeatIdx(), 2);
    EXPECT_EQ(name->EDrawType(), sdtTableText);

    // A rectangle that does not wholly hold the cell finds nothing.
    EXPECT_EQ(GetSegmentObjectAt(*group, {0, 0, 60, 60}, {ts_TS}), chair1);
    // Shifted by 1, the rectangle covers 1 to 61 and misses the first column of a cell that covers
    // 0 to 60.
    EXPECT_EQ(GetSegmentObjectAt(*group, {1, 0, 60, 60}, {ts_TS}), nullptr);
    // Here the rectangle fits the chair but the type set does not, so both conditions have to
    // hold.
    EXPECT_EQ(GetSegmentObjectAt(*group, {0, 0, 60, 60}, {ts_TE}), nullptr);
}

// Renders the chair into a transparent picture and gives the box of its drawn pixels.
QRect DrawnBox(TQV_SegmentObject& cell, TViewOptions options) {
    // The chair is drawn at (120, 120), which leaves 120 pixels free on every side of a 60 x 60
    // cell, so a circle wider than the chair still shows.
    QImage img(300, 300, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        // The painter goes out of scope before the pixels are read, so that its drawing is
        // finished by then.
        QPainter g(&img);
        cell.DrawGPObject(g, 120, 120, options, dsScreenRender, nullptr);
    }
    // The box starts as a null rectangle and stays one when no pixel is drawn, which the callers
    // test with isNull.
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) != 0) box |= QRect(x, y, 1, 1);
    return box;
}

TEST_F(DesignerTest, SeatNumbersAndDistanceCirclesFollowTheViewOptions) {
    TQV_SegmentObject chair(nullptr);
    chair.SetESegmentType(ts_TS); // the style is absent: only the number is drawn
    chair.SetWidth(60);
    chair.SetHeight(60);
    chair.SetESeatIdx(5);
    // Asked for alone, the distance circle draws nothing; it appears below once the seat numbers
    // are shown as well.
    EXPECT_TRUE(DrawnBox(chair, {voDistanceCircle}).isNull());
    const QRect box = DrawnBox(chair, {voSeatNumbers});
    ASSERT_FALSE(box.isNull());
    // Inside the rectangle moved 8 up, shrunk by 2 left and right and 11 top and bottom,
    // centred horizontally.
    const QRect area(120 + 2, 120 - 8 + 11, 56, 38);
    // The area works out as (122, 123) with 60 - 2 * 2 = 56 by 60 - 2 * 11 = 38.
    EXPECT_TRUE(area.contains(box))
        << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
    // A digit's drawn pixels are seldom symmetric and QRect::center rounds down, hence the
    // tolerance of 2.
    EXPECT_NEAR(box.center().x(), area.center().x(), 2);
    // The distance circle is larger than the chair.
    const QRect withCircle = DrawnBox(chair, {voSeatNumbers, voDistanceCircle});
    EXPECT_GT(withCircle.width(), 60);
}

TEST_F(DesignerTest, HitTestOfAChairIsItsSeatArea) {
    TQV_TEGroup root(nullptr, {0, 0, 600, 600});
    auto* chair = Chair(&root, ts_TS, 100, 100);
    TGPPointF objpt, offs;
    THitTestRegion rgn = htNone;
    // The cell covers 100 to 160 both ways, but its seat area is only (110, 102, 40, 40). Y 120
    // lies inside it, while 155 is still in the cell but past the area's end at 142.
    EXPECT_TRUE(chair->HitTest({130, 120}, objpt, offs, rgn));
    EXPECT_EQ(rgn, htObjArea);
    rgn = htNone;
    EXPECT_FALSE(chair->HitTest({130, 155}, objpt, offs, rgn)); // below the seat area
    // A filled rectangle is hit over its whole surface: (330, 355) is as far from its corner as
    // the point the chair refused. At the corner itself the handle takes precedence over the area.
    auto* fill = TQV_SegmentObject::CreateShape(&root, sdtFillRect, 300, 300, 60, 60, 0, 0, 0);
    EXPECT_TRUE(fill->HitTest({330, 355}, objpt, offs, rgn));
    EXPECT_EQ(rgn, htObjArea);
    EXPECT_TRUE(fill->HitTest({300, 300}, objpt, offs, rgn));
    EXPECT_EQ(rgn, htLTHandle);
}

// A sheet for a person to look at: a designer group with its cells, frames and numbers, and a
// dance floor turned by 100 degrees.
TEST_F(DesignerTest, RendersDesignerAndDanceFloorSheet) {
    TQV_TEGroup root(nullptr, {0, 0, 420, 260});
    TQV_TEObjectGroup* group = new TQV_TEObjectGroup(&root, {20, 20, 200, 200});
    // The table top covers 40 to 160 of the group. The pixel checked at the end, (60, 60) in the
    // group, lies in this fill but outside the chairs, the ellipse and the label, so its colour is
    // exact.
    TQV_SegmentObject::CreateShape(group, sdtFillRect, 40, 40, 120, 120, 0xFF303030u, 0xFFE0C080u,
                                   2);
    TQV_SegmentObject::CreateShape(group, sdtFillEllipse, 70, 70, 60, 30, 0xFF000000u, 0xFF80C0E0u,
                                   1);
    TQV_SegmentObject::CreateLabel(group, {40, 110, 120, 40});
    // Each chair is centred on one side of the table top and reaches 20 under or over its edge:
    // the upper one ends at 60 and the top starts at 40.
    for (auto [t, x, y] : {std::tuple{ts_TS, 70, 0}, std::tuple{ts_BS, 70, 140},
                           std::tuple{ts_LS, 0, 70}, std::tuple{ts_RSc, 140, 70}})
        Chair(group, t, x, y)->SetELabelPos(slpEven);

    TQV_Dancefloor* floor = new TQV_Dancefloor(&root, {260, 40, 120, 60});
    floor->SetETableShape(tsDFLOOR);
    floor->AppendSegment(TTableSegment::CreateRectFill({0, 0, 60, 60}, 0xFFC08040u, 0, 0));
    floor->AppendSegment(TTableSegment::CreateEllipseFill({60, 0, 60, 60}, 0xFF4080C0u, 0, 0));
    floor->SetAngle(100);

    QImage img(420, 260, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    {
        QPainter g(&img);
        const TViewOptions options{voSeatNumbers, voTableLabels, voTableEditorSegmentFrames,
                                   voGuestLabelsFull};
        root.DrawGPObject(g, 0, 0, options, dsScreenRender, nullptr);
        // The overlays are a second pass after the whole tree, so they lie above every cell. The
        // offset (20, 20) is the group's corner, because its children hold positions relative to
        // it.
        for (qint32 i = 0; i < group->GetChildCount(); ++i)
            group->GetChild(i)->DrawSelAndInfoOverlay(g, 20, 20, options, dsScreenRender, nullptr,
                                                      1.0f);
    }
    const QString path = QDir(test::ArtifactDir()).filePath(QStringLiteral("designer_sheet.png"));
    // QImage::save does not create directories, so the folder is made first.
    QDir().mkpath(test::ArtifactDir());
    ASSERT_TRUE(img.save(path)) << path.toStdString();
    // The filled table cell and the floor are drawn.
    EXPECT_EQ(img.pixel(20 + 60, 20 + 60), 0xFFE0C080u);
    // The point is the middle of the floor, 260 + 60 and 40 + 30, where its two pieces meet, so
    // the test asks only for some colour other than the white ground.
    EXPECT_NE(img.pixel(320, 70), 0xFFFFFFFFu);
}

// A sheet for a person to look at: a picture the plan may show beside one whose header claims
// 8000 x 8000 pixels in 70 bytes; the second is refused before decoding and the missing-image
// picture stands in its place.
TEST_F(DesignerTest, RefusedPictureShowsTheMissingImagePicture) {
    QTemporaryDir dir;
    const QString fine = dir.filePath(QStringLiteral("fine.png"));
    const QString huge = dir.filePath(QStringLiteral("huge.bmp"));
    QImage green(60, 60, QImage::Format_ARGB32);
    green.fill(0xFF20A040u);
    ASSERT_TRUE(green.save(fine));
    test::WriteFile(huge, test::HostileBmp(8000, 8000));
    // The replacement picture is kept in the global MissingImageBitmap and has to be loaded before
    // the drawing that falls back on it.
    ASSERT_TRUE(LoadMissingImageBitmap(SourceDir() + QStringLiteral("/images/system/missing_image.png")));

    TQV_TEGroup root(nullptr, {0, 0, 200, 100});
    TQV_SegmentObject::CreateImage(&root, 10, 20, 60, 60)->SetCustomImageName(fine);
    TQV_SegmentObject::CreateImage(&root, 110, 20, 60, 60)->SetCustomImageName(huge);
    QImage img(200, 100, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    {
        QPainter g(&img);
        root.DrawGPObject(g, 0, 0, TViewOptions{}, dsScreenRender, nullptr);
    }
    const QString path = QDir(test::ArtifactDir()).filePath(QStringLiteral("refused_picture.png"));
    ASSERT_TRUE(img.save(path)) << path.toStdString();
    // This is the centre of the first image, 10 + 30 and 20 + 30. PNG is lossless, so the colour
    // is compared exactly.
    EXPECT_EQ(img.pixel(40, 50), 0xFF20A040u);
    // The missing-image picture is drawn at the refused picture's corner.
    const QImage missing = MissingImageBitmap;
    // The global is emptied again so that later tests do not find a picture loaded here; the local
    // copy keeps the pixels for the scan below.
    MissingImageBitmap = QImage();
    bool drawn = false;
    for (int y = 0; y < missing.height(); ++y)
        for (int x = 0; x < missing.width(); ++x)
            drawn = drawn || img.pixel(110 + x, 20 + y) != 0xFFFFFFFFu;
    EXPECT_TRUE(drawn);
}

} // namespace
