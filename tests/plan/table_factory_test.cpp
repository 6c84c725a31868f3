/*
 * Builds tables of many shapes through the factory and compares their cells, seats, label areas
 * and stored creation parameters with numbers worked out by hand. A layout test calls a Create
 * method and reads the finished table; the two helpers at the top compare its seats with an
 * ordered list and tie the seat cells to the seats by index. Expected coordinates rest on cells of
 * 60 units, or 70 for seminar desks. Later tests cover refused sizes, reading back from XML, dance
 * floors, custom tables made from designer objects and a picture sheet of the shapes.
 */
#include "common/test_support.h"
#include "factory_fixture.h"
#include "foundation/errors.h"
#include "plan/dance_floor.h"
#include "plan/designer_objects.h"
#include "plan/object_group.h"
#include "plan/plan_services.h"
#include "plan/table_params.h"
#include "plan_fakes.h"

#include <QBuffer>
#include <QPainter>

#include <limits>

using namespace qv;
using namespace qv::test;

namespace {


// One expected seat: the top left corner of its rectangle within the table, its side and its label
// position. Lists of these are in seat order, so the first entry describes the seat with ID 1.
struct TSeatExpect {
    qint32 x, y;
    TSeatOrientation orient;
    TSeatLabelPosition labelpos;
};

// Compares seats by index, so a wrong order fails even when the positions as a set are right. Only
// the corner is checked, not the width or height. The count is asserted first because the loop
// indexes want by seat; a failed assertion leaves only this helper, and the calling test goes on.
void ExpectSeats(const TQV_Table& t, const std::vector<TSeatExpect>& want) {
    ASSERT_EQ(t.GetSeatCount(), qint32(want.size()));
    for (qint32 i = 0; i < t.GetSeatCount(); ++i) {
        SCOPED_TRACE(i);
        const TQV_Seat* s = t.GetSeat(i);
        EXPECT_EQ(s->ERect().X, want[i].x);
        EXPECT_EQ(s->ERect().Y, want[i].y);
        EXPECT_EQ(s->ESeatOrient(), want[i].orient);
        EXPECT_EQ(s->LabelPos(), want[i].labelpos);
        EXPECT_EQ(s->SeatID(), QString::number(i + 1));
        EXPECT_EQ(s->ETable(), &t);
    }
}

// Every seat stands on a seat cell of its own that names it by index.
void ExpectSeatCellsIndexed(const TQV_Table& t) {
    // One flag for each seat. A cell naming a seat already flagged shows a duplicate, and a flag
    // still unset after the loop shows a seat without a cell.
    std::vector<bool> seen(size_t(t.GetSeatCount()), false);
    for (const auto& c : t.Segments()) {
        if (!c->IsSeat()) continue;
        // Both limits must hold before the index is used on the flag vector, whose [] checks no
        // range.
        ASSERT_GE(c->FSeatIdx, 0);
        ASSERT_LT(c->FSeatIdx, t.GetSeatCount());
        const TQV_Seat* s = t.GetSeat(c->FSeatIdx);
        EXPECT_EQ(s->ERect(), c->FRect);
        EXPECT_FALSE(seen[size_t(c->FSeatIdx)]);
        seen[size_t(c->FSeatIdx)] = true;
    }
    for (bool b : seen)
        EXPECT_TRUE(b);
}

using FactoryLayoutTest = FactoryTest;

// The counts are vertical length, horizontal length, then seats left, top, right and bottom, as
// the stored parameters at the end confirm. With 2 by 3 cells and a ring one cell wide round them,
// the size is (3 + 2) * 60 = 300 by (2 + 2) * 60 = 240.
TEST_F(FactoryLayoutTest, RectangleLaysCornersEdgesFillAndSeatsClockwise) {
    const auto t = F().CreateRectTable(2, 3, 1, 3, 0, 2, kStyle, 0, 0, false);
    EXPECT_EQ(t->ETableShape(), tsRECT);
    EXPECT_EQ(t->ERect(), (TGPRect{0, 0, 300, 240}));
    for (TTableSegmentType corner : {ts_TL, ts_TR, ts_BL, ts_BR})
        EXPECT_EQ(CellsOf(*t, corner).size(), 1u);
    // Edge cells run along the full length of a side whether or not it is seated: the right side
    // has no seats and still has 2 edge cells, and the top has 3 besides its 3 seat cells.
    EXPECT_EQ(CellsOf(*t, ts_TE).size(), 3u);
    EXPECT_EQ(CellsOf(*t, ts_RE).size(), 2u);
    EXPECT_EQ(CellsOf(*t, ts_BE).size(), 3u);
    EXPECT_EQ(CellsOf(*t, ts_LE).size(), 2u);
    EXPECT_EQ(CellsOf(*t, ts_BR)[0]->FRect, (TGPRect{240, 180, 60, 60}));
    std::vector<TGPRect> fills;
    for (const auto& c : t->Segments())
        if (c->FDrawType == sdtFillRect) fills.push_back(c->FRect);
    ASSERT_EQ(fills.size(), 1u);
    // The area inside the ring runs from 60 to 240 across and 60 to 180 down. The fill reaches 10
    // units further on each side, into the ring, which gives 200 by 140 at (50, 50).
    EXPECT_EQ(fills[0], (TGPRect{50, 50, 200, 140}));
    EXPECT_EQ(t->ELabelRect(), fills[0]);
    // The top runs left to right, the bottom right to left, and the left side from the bottom up,
    // so its one seat takes the lower row. Label positions alternate across top and bottom
    // together, but the left side starts again at slpOdd although its seat is the sixth.
    ExpectSeats(*t, {{60, 0, soTopOfTable, slpOdd},
                     {120, 0, soTopOfTable, slpEven},
                     {180, 0, soTopOfTable, slpOdd},
                     {180, 180, soBottomOfTable, slpEven},
                     {120, 180, soBottomOfTable, slpOdd},
                     {0, 120, soLeftOfTable, slpOdd}});
    ExpectSeatCellsIndexed(*t);
    EXPECT_EQ(CellsOf(*t, ts_TS).size(), 3u);
    EXPECT_TRUE(CellsOf(*t, ts_TSc).empty());

    const TTableParams& p = t->CreationParams();
    EXPECT_EQ(p.length_v, 2);
    EXPECT_EQ(p.length_h, 3);
    EXPECT_EQ(p.seats_l, 1);
    EXPECT_EQ(p.seats_t, 3);
    EXPECT_EQ(p.seats_r, 0);
    EXPECT_EQ(p.seats_b, 2);
    EXPECT_EQ(p.TableImg(), kStyle);
    EXPECT_EQ(t->ESegmentImages()->stylename(), kStyle);
}

// Five seats are asked for on a side of two cells and two are made: the request is cut to the
// length of the side, without an error.
TEST_F(FactoryLayoutTest, MoreSeatsThanCellsSeatEveryCellOfTheSide) {
    const auto t = F().CreateRectTable(1, 2, 0, 5, 0, 0, kStyle, 0, 0, true);
    ExpectSeats(*t, {{60, 0, soTopOfTable, slpOdd}, {120, 0, soTopOfTable, slpEven}});
    // Round seats: round seat cells and round seat objects.
    EXPECT_EQ(CellsOf(*t, ts_TSc).size(), 2u);
    EXPECT_TRUE(t->GetSeat(0)->CircSeat());
    EXPECT_TRUE(t->ECircSeats());
}

// Length 4, then 4 seats on top and 2 below. The depth is stored as one cell, so the table
// measures (4 + 2) * 60 by (1 + 2) * 60. The round-seat flag is passed as true and still gives
// plain ts_CS cells.
TEST_F(FactoryLayoutTest, BeerTentSeatsOnlyAlongTheLongSidesAsCentreSeats) {
    const auto t = F().CreateBeerTentTable(4, 4, 2, kStyle, 0, 0, true);
    EXPECT_EQ(t->ETableShape(), tsBEERTENT);
    EXPECT_EQ(t->ERect(), (TGPRect{0, 0, 360, 180}));
    EXPECT_EQ(CellsOf(*t, ts_Fill).size(), 4u);
    EXPECT_EQ(CellsOf(*t, ts_CS).size(), 6u);
    EXPECT_TRUE(CellsOf(*t, ts_CSc).empty());
    EXPECT_EQ(t->ELabelRect(), (TGPRect{60, 60, 240, 60}));
    // One counter over both sides.
    ExpectSeats(*t, {{60, 0, soCenter, slpOdd},
                     {120, 0, soCenter, slpEven},
                     {180, 0, soCenter, slpOdd},
                     {240, 0, soCenter, slpEven},
                     {240, 120, soCenter, slpOdd},
                     {180, 120, soCenter, slpEven}});
    const TTableParams& p = t->CreationParams();
    EXPECT_EQ(p.length_v, 1);
    EXPECT_EQ(p.length_h, 4);
    EXPECT_EQ(p.seats_t, 4);
    EXPECT_EQ(p.seats_b, 2);
}

// The outer sides stay at 4 cells, so the table stays (4 + 2) * 60 = 360 wide and high while the
// arms grow inwards. An inner side seats 4 minus the thickness of the other arm minus one more:
// with 2 seats at the right end, the inner side of the left arm keeps 4 - 2 - 1 = 1.
TEST_F(FactoryLayoutTest, LShapeArmThicknessFollowsTheSeatCounts) {
    struct TCase {
        qint32 seats_right, seats_bottom;
        size_t endseats; // seats at the end of the top arm (x = 300)
        qint32 seats;
    };
    // 4 top, 4 outer left; the underside and inner side shrink as the arms thicken.
    for (const TCase c : {TCase{0, 0, 0, 4 + 4 + 2 + 2}, TCase{2, 1, 2, 4 + 4 + 2 + 1 + 2 + 1},
                          TCase{1, 2, 1, 4 + 4 + 1 + 1 + 2 + 2}}) {
        SCOPED_TRACE(c.seats_right * 10 + c.seats_bottom);
        // The factory takes the bottom count before the right one, the reverse of the order in
        // TCase.
        const auto t = F().CreateLTable(4, 4, c.seats_bottom, c.seats_right, kStyle, 0, 0, false);
        EXPECT_EQ(t->ETableShape(), tsLSHAPE);
        EXPECT_EQ(t->EWidth(), 360);
        EXPECT_EQ(t->EHeight(), 360);
        size_t end = 0;
        // The last of six columns starts at 5 * 60 = 300, beyond the top seats, which end with the
        // one at 240. This x therefore singles out the arm's end.
        for (const TQV_Seat* s : t->Seats())
            if (s->ERect().X == 300) ++end;
        EXPECT_EQ(end, c.endseats);
        EXPECT_EQ(t->GetSeatCount(), c.seats);
        ExpectSeatCellsIndexed(*t);
        // The top arm's end is at least one cell thick.
        size_t endcells = 0;
        for (const TTableSegment* e : CellsOf(*t, ts_RE))
            if (e->FRect.X == 300) ++endcells;
        EXPECT_EQ(endcells, size_t(std::max(c.seats_right, 1)));
        EXPECT_EQ(t->CreationParams().r_width, c.seats_right);
        EXPECT_EQ(t->CreationParams().b_width, c.seats_bottom);
    }
}

// Top 6, outer left 8, bottom 6 and a bar thickness of 1 give (6 + 2) * 60 = 480 by (8 + 2) * 60 =
// 600.
TEST_F(FactoryLayoutTest, UShapeInnerSidesAndSeatOptions) {
    const auto t = F().CreateUTable(6, 8, 6, 1, kStyle, false, false, 0, 0, false);
    EXPECT_EQ(t->ETableShape(), tsUSHAPE);
    EXPECT_EQ(t->ERect(), (TGPRect{0, 0, 480, 600}));
    // Counts the cells of one type whose left edge, or top edge when byX is false, lies at v. The
    // type alone would not do, because outer and inner sides share types.
    const auto countAt = [&](TTableSegmentType type, bool byX, qint32 v) {
        size_t n = 0;
        for (const TTableSegment* c : CellsOf(*t, type))
            if ((byX ? c->FRect.X : c->FRect.Y) == v) ++n;
        return n;
    };
    EXPECT_EQ(countAt(ts_BE, false, 120), 4u); // underside of the top bar
    EXPECT_EQ(countAt(ts_RE, true, 120), 4u);  // inner side of the left bar
    EXPECT_EQ(countAt(ts_TE, false, 420), 4u); // top of the bottom bar
    // The inner side of the left bar never seats anyone.
    for (const TQV_Seat* s : t->Seats())
        EXPECT_FALSE(s->ESeatOrient() == soRightOfTable && s->ERect().X == 120);
    // In the order of the sum: top, end of the top bar, its underside, top of the bottom bar, its
    // end, bottom, outer left. That makes 30 seats.
    EXPECT_EQ(t->GetSeatCount(), 6 + 1 + 4 + 4 + 1 + 6 + 8);
    ExpectSeatCellsIndexed(*t);

    // With both flags set, the bar ends and the facing inner sides lose their seats, and only the
    // outer 6, 6 and 8 remain.
    const auto bare = F().CreateUTable(6, 8, 6, 1, kStyle, true, true, 0, 0, false);
    EXPECT_EQ(bare->GetSeatCount(), 6 + 6 + 8);
    EXPECT_EQ(bare->CreationParams().bBool1, TableParamTrue);
    EXPECT_EQ(bare->CreationParams().bBool2, TableParamTrue);
    EXPECT_EQ(bare->CreationParams().b_width, 1);
}

// The counts are desks across, desks down, then chairs per desk at the top, left, bottom and
// right. A desk is two cells of 70, so three side by side are 3 * 140 = 420 wide.
TEST_F(FactoryLayoutTest, SeminarRowAndColumn) {
    const auto row =
        F().CreateSeminarTable(3, 0, 1, 0, 2, 0, QStringLiteral("seminar"), 0, 0, true);
    EXPECT_EQ(row->ETableShape(), tsSEMINAR);
    // A single chair is centred on its desk: the first desk runs from 0 to 140, so a chair 60 wide
    // starts at 40. Two chairs get half a desk each and start (70 - 60) / 2 = 5 into it, at 5 and
    // 75.
    std::vector<TSeatExpect> want = {{40, 20, soTopOfTable, slpOdd},
                                     {180, 20, soTopOfTable, slpEven},
                                     {320, 20, soTopOfTable, slpOdd}};
    // The size before the push is the new seat's index. For the first bottom chair it is 3, an odd
    // index, hence slpEven. Unlike at the rectangle, the bottom row runs left to right.
    for (qint32 x : {5, 75, 145, 215, 285, 355})
        want.push_back({x, 130, soBottomOfTable, want.size() % 2 == 0 ? slpOdd : slpEven});
    ExpectSeats(*row, want);
    for (const TTableSegmentType desk : {ts_TL, ts_TR}) {
        ASSERT_EQ(CellsOf(*row, desk).size(), 3u);
        for (const TTableSegment* c : CellsOf(*row, desk)) {
            EXPECT_EQ(c->FRect.Y, 70);
            EXPECT_EQ(c->FRect.Width, 70);
        }
    }
    // Seminar chairs are square even at a round-seat table.
    EXPECT_TRUE(CellsOf(*row, ts_TSc).empty());
    EXPECT_EQ(row->ELabelRect(), (TGPRect{10, 80, 400, 50}));
    EXPECT_EQ(row->EWidth(), 420);
    EXPECT_EQ(row->EHeight(), 190);

    const auto column =
        F().CreateSeminarTable(0, 2, 0, 2, 0, 1, QStringLiteral("seminar"), 0, 0, false);
    ExpectSeats(*column, {{20, 5, soLeftOfTable, slpOdd},
                          {20, 75, soLeftOfTable, slpEven},
                          {20, 145, soLeftOfTable, slpOdd},
                          {20, 215, soLeftOfTable, slpEven},
                          {130, 40, soRightOfTable, slpOdd},
                          {130, 180, soRightOfTable, slpEven}});
    for (const TTableSegment* c : CellsOf(*column, ts_LT))
        EXPECT_EQ(c->FRect.X, 70);
    EXPECT_EQ(column->ELabelRect(), (TGPRect{80, 10, 50, 260}));

    // Chairs are asked for on all four sides, but with no desk to stand at none are made, and the
    // result is an empty table rather than an error.
    const auto none =
        F().CreateSeminarTable(0, 0, 2, 2, 2, 2, QStringLiteral("seminar"), 0, 0, false);
    EXPECT_EQ(none->SegmentCount(), 0);
    EXPECT_EQ(none->GetSeatCount(), 0);
}

// The third and fourth arguments are the gaps between seats and between rows: 3 * 60 + 2 * 10 =
// 200 wide and 2 * 60 + 20 = 140 high. Seats therefore start 70 apart and rows 80.
TEST_F(FactoryLayoutTest, SeatRowLabelsStartEvenInEveryRow) {
    const auto t = F().CreateSeatRow(3, 2, 10, 20, kStyle, 0, 0, true);
    EXPECT_EQ(t->ETableShape(), tsSEATROW);
    EXPECT_EQ(t->ERect(), (TGPRect{0, 0, 200, 140}));
    EXPECT_EQ(t->ELabelRect(), (TGPRect{0, -10, 200, 20}));
    // The third seat ends its row with slpEven and the fourth begins the next with slpEven again:
    // the alternation follows the place in the row, not the seat number.
    ExpectSeats(*t, {{0, 0, soBottomOfTable, slpEven},
                     {70, 0, soBottomOfTable, slpOdd},
                     {140, 0, soBottomOfTable, slpEven},
                     {0, 80, soBottomOfTable, slpEven},
                     {70, 80, soBottomOfTable, slpOdd},
                     {140, 80, soBottomOfTable, slpEven}});
    EXPECT_EQ(CellsOf(*t, ts_BS).size(), 6u);
    // Round seats were asked for in the last argument, but a seat row keeps its square ones.
    EXPECT_FALSE(t->GetSeat(0)->CircSeat());
    const TTableParams& p = t->CreationParams();
    EXPECT_EQ(p.seats_h, 3);
    EXPECT_EQ(p.seats_v, 2);
    EXPECT_EQ(p.length_h, 3);
    EXPECT_EQ(p.length_v, 2);
    EXPECT_EQ(p.b_width, 10);
    EXPECT_EQ(p.r_width, 20);
}

// A size of 0 lets the factory work out the diameter from the number of seats; 8 seats come to 273
// with the chairs. Round tables leave the creation parameters at their defaults, so the seat count
// cannot be read from there.
TEST_F(FactoryLayoutTest, RoundAndEllipticTablesSeatClockwiseFromTwelve) {
    const auto round = F().CreateRoundTable(8, 0, kStyle, false);
    EXPECT_EQ(round->ETableShape(), tsROUND);
    EXPECT_EQ(round->ERect(), (TGPRect{0, 0, 273, 273}));
    EXPECT_EQ(round->CreationParams(), TTableParams{});
    ASSERT_EQ(round->GetSeatCount(), 8);
    EXPECT_EQ(round->GetSeat(0)->ERect().X, 106);
    EXPECT_EQ(round->GetSeat(0)->ERect().Y, 0);
    // Three o'clock: 136.5 + 106.39 - 30 and 136.5 - 30 = 106.5, rounded to even.
    EXPECT_EQ(round->GetSeat(2)->ERect().X, 213);
    EXPECT_EQ(round->GetSeat(2)->ERect().Y, 106);
    EXPECT_EQ(round->GetSeat(0)->ESeatOrient(), soCenter);
    EXPECT_EQ(round->GetSeat(0)->LabelPos(), slpOnTop);
    EXPECT_EQ(CellsOf(*round, ts_CS).size(), 8u);
    ASSERT_EQ(round->Segments()[0]->FDrawType, sdtRoundTable);
    EXPECT_EQ(round->Segments()[0]->FRect, (TGPRect{62, 62, 149, 149}));
    EXPECT_EQ(round->ELabelRect(), (TGPRect{63, 63, 147, 147}));
    ExpectSeatCellsIndexed(*round);

    // A given size is that of the table top alone; a seat of 60 on either side makes 200 into 320.
    const auto sized = F().CreateRoundTable(4, 200, kStyle, true);
    EXPECT_EQ(sized->EWidth(), 320);
    EXPECT_EQ(CellsOf(*sized, ts_CSc).size(), 4u);
    EXPECT_TRUE(sized->GetSeat(3)->CircSeat());

    const auto oval = F().CreateEllipticTable(4, 200, 100, kStyle, false);
    EXPECT_EQ(oval->ETableShape(), tsROUND);
    EXPECT_EQ(oval->ERect(), (TGPRect{0, 0, 320, 220}));
    ASSERT_EQ(oval->GetSeatCount(), 4);
    EXPECT_EQ(oval->GetSeat(0)->ERect().X, 130);
    EXPECT_EQ(oval->GetSeat(0)->ERect().Y, 0);
    EXPECT_EQ(oval->GetSeat(1)->ERect().X, 260);
    EXPECT_EQ(oval->GetSeat(1)->ERect().Y, 80);
    EXPECT_EQ(oval->Segments()[1]->FRect, (TGPRect{63, 63, 194, 94}));
}

TEST_F(FactoryLayoutTest, TurnAndMirrorAfterTheLayout) {
    // Unturned, this table is 240 by 180 with its seats on top. One turn is a quarter clockwise:
    // width and height swap, the seats move to the right side at x = 180 - 60 = 120, and their
    // cells change type to ts_RS.
    const auto turned = F().CreateRectTable(1, 2, 0, 2, 0, 0, kStyle, 1, 0, false);
    EXPECT_EQ(turned->EWidth(), 180);
    EXPECT_EQ(turned->EHeight(), 240);
    EXPECT_EQ(turned->CreationParams().rotate, 1);
    for (const TQV_Seat* s : turned->Seats()) {
        EXPECT_EQ(s->ESeatOrient(), soRightOfTable);
        EXPECT_EQ(s->ERect().X, 120);
    }
    EXPECT_EQ(CellsOf(*turned, ts_RS).size(), 2u);

    const auto mirrored = F().CreateRectTable(1, 2, 1, 0, 0, 0, kStyle, 0, 1, false);
    ASSERT_EQ(mirrored->GetSeatCount(), 1);
    EXPECT_EQ(mirrored->GetSeat(0)->ESeatOrient(), soRightOfTable);
    EXPECT_EQ(mirrored->GetSeat(0)->ERect().X, 180);
    EXPECT_EQ(mirrored->CreationParams().mirror, 1);

    // A stored turn count from a file may be anything: it counts modulo four and never hangs.
    const auto many = F().CreateRectTable(1, 2, 0, 2, 0, 0, kStyle, 1000000001, 0, false);
    EXPECT_EQ(many->ERect(), turned->ERect());
    EXPECT_EQ(many->GetSeat(0)->ESeatOrient(), soRightOfTable);
    // A negative count is not wrapped round to a positive one: -3 keeps the width at 240, where
    // one turn would give 180.
    const auto negative = F().CreateRectTable(1, 2, 0, 2, 0, 0, kStyle, -3, 0, false);
    EXPECT_EQ(negative->EWidth(), 240);
}

// These sizes leave the 32-bit range once seats and gaps are added to them. That raises
// EOverflowError, while sizes that can be computed but pass a bound raise ERangeError.
TEST_F(FactoryLayoutTest, OverflowingSizesRaise) {
    const qint32 big = std::numeric_limits<qint32>::max();
    EXPECT_THROW(F().CreateRectTable(1, big, 0, 0, 0, 0, kStyle, 0, 0, false), EOverflowError);
    EXPECT_THROW(F().CreateSeatRow(big / 2, 1, 1000, 0, kStyle, 0, 0, false), EOverflowError);
    EXPECT_THROW(F().CreateRoundTable(1, big, kStyle, false), EOverflowError);
}

// No shape lays out more than the bounds allow, whatever it is asked for; the refusal comes
// before anything is built.
TEST_F(FactoryLayoutTest, CountsBeyondTheBoundsAreRefused) {
    const qint32 over = MaxTableSideCount + 1;
    // Each call is a function of its own, so that the loop can run it inside EXPECT_THROW and name
    // it by index. The cases cover long sides, too many seats, a bar thickness that is too large
    // or negative, and grids such as 200 by 101, where the product is what counts.
    const std::function<void()> cases[] = {
        [&] { F().CreateRectTable(1, over, 0, 0, 0, 0, kStyle, 0, 0, false); },
        [&] { F().CreateRectTable(1, 2, 0, over, 0, 0, kStyle, 0, 0, false); },
        [&] { F().CreateBeerTentTable(over, 1, 1, kStyle, 0, 0, false); },
        [&] { F().CreateSeminarTable(over, 0, 1, 0, 1, 0, kStyle, 0, 0, false); },
        [&] { F().CreateLTable(4, 4, over, 1, kStyle, 0, 0, false); },
        [&] { F().CreateUTable(4, 6, 4, over, kStyle, false, false, 0, 0, false); },
        [&] { F().CreateUTable(4, 6, 4, -1, kStyle, false, false, 0, 0, false); },
        [&] { F().CreateUTable(4, 6, 4, -2'000'000'000, kStyle, false, false, 0, 0, false); },
        [&] { F().CreateSeatRow(200, 101, 0, 0, kStyle, 0, 0, false); },
        [&] { F().CreateDancefloor(3000, 3000, kStyle, 0, 0); },
        [&] { F().CreateDancefloor(20000, 20000, kStyle, 0, 0); },
        [&] { F().CreateRoundTable(over, 0, kStyle, false); },
        [&] { F().CreateEllipticTable(over, 100, 200, kStyle, false); },
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_THROW(cases[i](), ERangeError) << "case " << i;
    // At the bounds everything is built.
    EXPECT_EQ(F().CreateSeatRow(200, 100, 0, 0, kStyle, 0, 0, false)->GetSeatCount(),
              qint32(MaxTableGridCells));
    EXPECT_EQ(F().CreateRectTable(1, MaxTableSideCount, 0, MaxTableSideCount, 0, 0, kStyle, 0, 0,
                                  false)
                  ->GetSeatCount(),
              MaxTableSideCount);
    EXPECT_GT(F().CreateUTable(4, 10, 4, 0, kStyle, false, false, 0, 0, false)->GetSeatCount(), 0);

    // Stored parameters are checked the same way.
    TTableParams p;
    EXPECT_TRUE(TableParamsInBounds(p));
    // Turn and mirror are not range-checked, since they do not change how many cells are laid.
    p.rotate = -7;
    p.mirror = 99;
    EXPECT_TRUE(TableParamsInBounds(p));
    // 141 * 141 = 19881 and 142 * 142 = 20164 lie on either side of the grid bound of 200 * 100 =
    // 20000.
    p.length_h = p.length_v = 141;
    EXPECT_TRUE(TableParamsInBounds(p)) << "141 x 141 is within the grid bound";
    p.length_h = p.length_v = 142;
    EXPECT_FALSE(TableParamsInBounds(p)) << "142 x 142 passes the grid bound";
    p.length_v = 1;
    EXPECT_TRUE(TableParamsInBounds(p));
    p.r_width = MaxTableSeatDistance + 1;
    EXPECT_FALSE(TableParamsInBounds(p));
}

// Cell sizes come from the pictures of the style. An unknown style name gives cells of size 0, yet
// still the right number of seats and no exception.
TEST_F(FactoryLayoutTest, AStyleWithoutPicturesGivesEmptyCells) {
    const auto t =
        F().CreateRectTable(1, 1, 0, 1, 0, 0, QStringLiteral("nosuchstyle"), 0, 0, false);
    ASSERT_EQ(t->GetSeatCount(), 1);
    EXPECT_EQ(t->GetSeat(0)->ERect().Width, 0);
    EXPECT_EQ(CellsOf(*t, ts_TL)[0]->FRect, (TGPRect{0, 0, 0, 0}));
}

TEST_F(FactoryLayoutTest, ATableReadBackFromItsXmlKeepsItsLayout) {
    // Unequal lengths, unequal arm widths and a half turn are used, so values swapped on the way
    // through the XML would show in the parameters.
    const auto t = F().CreateLTable(3, 4, 1, 2, kStyle, 2, 0, true);
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    t->WriteXML(buf);
    QString msg;
    const std::unique_ptr<TQV_Object> read = F().CreateFromXML(buf.data(), msg);
    auto* back = dynamic_cast<TQV_Table*>(read.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->ETableShape(), tsLSHAPE);
    EXPECT_EQ(back->CreationParams(), t->CreationParams());
    EXPECT_EQ(back->GetSeatCount(), t->GetSeatCount());
    EXPECT_EQ(back->SegmentCount(), t->SegmentCount());
    EXPECT_TRUE(back->ECircSeats());
    EXPECT_TRUE(msg.isEmpty());
    // Failure is a null result with a message, not an exception. This input is well-formed and
    // merely lacks a known element.
    EXPECT_EQ(F().CreateFromXML("<nothing/>", msg), nullptr);
    EXPECT_EQ(msg, QStringLiteral("Plan XML holds no object"));
    // The reader's own message reaches the caller, with the line it names.
    EXPECT_EQ(F().CreateFromXML("<object-group>\n<table", msg), nullptr);
    EXPECT_TRUE(msg.startsWith(QStringLiteral("Plan XML, line 2: "))) << msg.toStdString();
}

// ---- Dance floors --------------------------------------------------------------------------

TEST_F(FactoryLayoutTest, DanceFloorTilesColumnByColumn) {
    // The counts are 3 across and 2 down, and without a seat ring the size is 180 by 120. Tile n
    // lies in column n / 2 and row n % 2, which puts tile 1 at (0, 60) and tile 2 at (60, 0).
    const auto floor = F().CreateDancefloor(3, 2, QStringLiteral("rcdfloor"), 0, 0);
    EXPECT_EQ(floor->ETableShape(), tsDFLOOR);
    EXPECT_EQ(floor->ERect(), (TGPRect{0, 0, 180, 120}));
    ASSERT_EQ(floor->SegmentCount(), 6);
    EXPECT_EQ(floor->GetSegment(1)->FRect, (TGPRect{0, 60, 60, 60}));
    EXPECT_EQ(floor->GetSegment(2)->FRect, (TGPRect{60, 0, 60, 60}));
    EXPECT_EQ(floor->GetSegment(5)->FSegmenttype, ts_CS);
    EXPECT_EQ(floor->ELabelRect(), (TGPRect{0, 0, 180, 120}));
    EXPECT_EQ(floor->ELabel(), QStringLiteral(" "));
    const TTableParams& p = floor->CreationParams();
    EXPECT_EQ(p.length_h, 3);
    EXPECT_EQ(p.length_v, 2);
    EXPECT_EQ(p.TableImg(), QStringLiteral("rcdfloor"));

    const auto turned = F().CreateDancefloor(3, 2, QStringLiteral("rcdfloor"), 1, 0);
    EXPECT_EQ(turned->EWidth(), 120);
    EXPECT_EQ(turned->EHeight(), 180);
    EXPECT_EQ(turned->CreationParams().rotate, 1);
}

// ---- Custom tables -------------------------------------------------------------------------

class RecordingShell : public FakeShell {
public:
    // Keeps the message ID and its arguments instead of showing them. The lists grow together, so
    // equal positions belong to one message. The tests never hand the shell over; declaring it is
    // enough for the factory's messages to reach it.
    void ShowInformationFmt(const QString& msgid, const QStringList& args, qint32) override {
        Shown << msgid;
        Args << args;
    }
    QStringList Shown;
    QList<QStringList> Args;
};

// Makes a designer object from a seat cell of 60 by 60, placed relative to its parent. The layouts
// tested above do not use slpOnRight, so finding it on a seat shows that the factory carried it
// over.
TQV_SegmentObject* DesignerChair(TQV_Object* parent, qint32 x, qint32 y, TTableSegmentType type) {
    std::unique_ptr<TTableSegment> cell = TTableSegment::Create(x, y, type, false);
    cell->SetETopLeft({x, y});
    cell->SetEWidth(60);
    cell->SetEHeight(60);
    cell->FLabelPos = slpOnRight;
    return TQV_SegmentObject::CreateSegment(parent, *cell);
}

TEST_F(FactoryLayoutTest, ADesignBecomesACustomTable) {
    RecordingShell shell;
    TQV_TEGroup root(nullptr, {0, 0, 800, 600});
    // Together with the chairs this spans 100 to 220 across and 40 to 220 down. Taking the corner
    // (100, 40) from the second chair at (160, 160) gives its place in the table, (60, 120).
    TQV_SegmentObject::CreateShape(&root, sdtFillRect, 100, 100, 120, 60, 0xFF000000u, 0xFFFFFFFFu,
                                   1);
    auto* group = new TQV_TEObjectGroup(&root, {100, 40, 200, 200});
    DesignerChair(group, 0, 0, ts_TS);     // at (100, 40) in the room
    DesignerChair(group, 60, 120, ts_BSc); // at (160, 160)
    // If the polygon counted, its corner (0, 0) would become the origin and the first seat would
    // stay at (100, 40).
    TQV_SegmentObject::CreateShape(&root, sdtFillPoly, 0, 0, 10, 10, 0, 0, 0); // no cell

    const auto t = F().CreateCustomTable(&root);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(shell.Shown.isEmpty());
    EXPECT_EQ(t->ETableShape(), tsCUSTOM);
    EXPECT_EQ(t->SegmentCount(), 3);
    // The contents start at the origin: the chair at (100, 40) is the top left.
    EXPECT_EQ(t->ERect(), (TGPRect{0, 0, 120, 180}));
    ASSERT_EQ(t->GetSeatCount(), 2);
    EXPECT_EQ(t->GetSeat(0)->ERect(), (TGPRect{0, 0, 60, 60}));
    EXPECT_EQ(t->GetSeat(0)->ESeatOrient(), soTopOfTable);
    EXPECT_EQ(t->GetSeat(0)->LabelPos(), slpOnRight);
    EXPECT_FALSE(t->GetSeat(0)->CircSeat());
    EXPECT_EQ(t->GetSeat(1)->ERect(), (TGPRect{60, 120, 60, 60}));
    EXPECT_EQ(t->GetSeat(1)->ESeatOrient(), soBottomOfTable);
    EXPECT_TRUE(t->GetSeat(1)->CircSeat());
    EXPECT_EQ(t->CreationParams(), TTableParams{});
    ExpectSeatCellsIndexed(*t);
}

// A chair placed before the table top still lies above it in the table: the designer's order
// (others, then chairs, then text areas) is brought about before the cells are taken over.
TEST_F(FactoryLayoutTest, ACustomTableTakesTheDesignersDrawingOrder) {
    RecordingShell shell;
    TQV_TEGroup root(nullptr, {0, 0, 800, 600});
    DesignerChair(&root, 0, 0, ts_TS);
    TQV_SegmentObject::CreateShape(&root, sdtFillRect, 0, 60, 120, 60, 0xFF000000u, 0xFFFFFFFFu, 1);
    // This group has no parent, so the test deletes it itself at the end. Its contents match those
    // of root, because both kinds of group have to be put in order.
    auto* group = new TQV_TEObjectGroup(nullptr, {0, 0, 200, 200});
    DesignerChair(group, 0, 0, ts_TS);
    TQV_SegmentObject::CreateShape(group, sdtFillRect, 0, 60, 120, 60, 0xFF000000u, 0xFFFFFFFFu, 1);
    for (TQV_Object* design : {static_cast<TQV_Object*>(&root), static_cast<TQV_Object*>(group)}) {
        const auto t = F().CreateCustomTable(design);
        ASSERT_NE(t, nullptr);
        ASSERT_EQ(t->SegmentCount(), 2);
        EXPECT_EQ(t->Segments()[0]->FDrawType, sdtFillRect);
        EXPECT_TRUE(t->Segments()[1]->IsSeat());
    }
    delete group;
}

TEST_F(FactoryLayoutTest, ADesignHoldingATableIsRefused) {
    RecordingShell shell;
    // The table stands two groups deep, so the search has to go down through nested groups. One
    // table is enough to refuse the whole design, with a null result and a single message.
    TQV_TEGroup root(nullptr, {0, 0, 800, 600});
    DesignerChair(&root, 0, 0, ts_TS);
    auto* group = new TQV_TEObjectGroup(&root, {0, 0, 300, 300});
    auto* inner = new TQV_TEObjectGroup(group, {0, 0, 300, 300});
    new TQV_Table(inner, {0, 0, 120, 120});
    EXPECT_EQ(F().CreateCustomTable(&root), nullptr);
    EXPECT_EQ(shell.Shown, QStringList{QStringLiteral("TE_SAVE_CONTAINS_TABLES")});
    EXPECT_TRUE(shell.Args.value(0).isEmpty());

    // A table standing in a child of another kind is not looked for.
    shell.Shown.clear();
    TQV_TEGroup other(nullptr, {0, 0, 800, 600});
    DesignerChair(&other, 0, 0, ts_TS);
    auto* plain = new FakeSeat(&other, {0, 0, 60, 60}, 0);
    new TQV_Table(plain, {0, 0, 60, 60});
    EXPECT_NE(F().CreateCustomTable(&other), nullptr);
    EXPECT_TRUE(shell.Shown.isEmpty());
}

TEST_F(FactoryLayoutTest, TheMessageHasItsTexts) {
    for (const char* lang : {"EN", "DE"}) {
        // The leading line break makes the key start a line, so a longer key with the same ending
        // does not count; the equals sign rules out longer keys with the same beginning.
        const QByteArray ini = ReadAll(
            test::SourceDir() + QStringLiteral("/config/qvlang_%1.ini").arg(QLatin1String(lang)));
        EXPECT_TRUE(ini.contains("\nTE_SAVE_CONTAINS_TABLES=")) << lang;
    }
}

// ---- A sheet of every shape for a person to look at ----------------------------------------

TEST_F(FactoryLayoutTest, SheetOfEveryShape) {
    // Each object stands at the origin and is drawn into its own slot of the sheet.
    FakeRoot room({0, 0, 1500, 1060});
    std::vector<std::pair<TQV_Object*, QPoint>> placed;
    // Notes the bare pointer and the slot, then hands the object over to the room. The pointer has
    // to be taken before release empties the unique_ptr.
    const auto place = [&](std::unique_ptr<TQV_Object> obj, qint32 x, qint32 y,
                           const QString& label) {
        obj->SetELabel(label);
        placed.push_back({obj.get(), QPoint(x, y)});
        room.AddChild(obj.release());
    };
    place(F().CreateRectTable(2, 3, 2, 3, 2, 3, kStyle, 0, 0, false), 20, 40,
          QStringLiteral("RECT"));
    place(F().CreateRectTable(1, 2, 1, 2, 1, 2, kStyle, 0, 0, true), 380, 40,
          QStringLiteral("RECT round seats"));
    place(F().CreateBeerTentTable(5, 5, 5, kStyle, 0, 0, false), 660, 40,
          QStringLiteral("BEERTENT"));
    place(F().CreateSeminarTable(3, 0, 2, 0, 1, 0, QStringLiteral("seminar"), 0, 0, false), 1080,
          40, QStringLiteral("SEMINAR"));
    place(F().CreateLTable(4, 4, 1, 1, kStyle, 0, 0, false), 20, 340, QStringLiteral("LSHAPE"));
    place(F().CreateUTable(4, 6, 4, 1, kStyle, false, false, 0, 0, false), 420, 300,
          QStringLiteral("USHAPE"));
    place(F().CreateSeatRow(4, 2, 10, 30, kStyle, 0, 0, false), 780, 340,
          QStringLiteral("SEATROW"));
    place(F().CreateRoundTable(8, 0, kStyle, true), 1120, 300, QStringLiteral("ROUND"));
    place(F().CreateEllipticTable(10, 300, 160, kStyle, false), 760, 560, QStringLiteral("OVAL"));
    place(F().CreateRectTable(1, 3, 1, 3, 0, 3, kStyle, 1, 0, false), 40, 760,
          QStringLiteral("turned"));
    place(F().CreateSeminarTable(0, 2, 0, 2, 0, 1, QStringLiteral("seminar"), 0, 0, false), 300,
          720, QStringLiteral("SEMINAR"));
    place(F().CreateDancefloor(4, 3, QStringLiteral("rcdfloor"), 0, 0), 560, 820,
          QStringLiteral("floor"));
    {
        // The design goes away at the end of this block, while its table is drawn later, so the
        // custom table has to stand on its own by then.
        TQV_TEGroup design(nullptr, {0, 0, 400, 400});
        TQV_SegmentObject::CreateShape(&design, sdtFillEllipse, 40, 60, 180, 100, 0xFF404040u,
                                       0xFFFFFFFFu, 2);
        for (auto [x, y, type] : {std::tuple{100, 0, ts_TS}, std::tuple{100, 160, ts_BS},
                                  std::tuple{0, 80, ts_LSc}, std::tuple{200, 80, ts_RSc}})
            DesignerChair(&design, x, y, type)
                ->SetESegmentImages(TableStyleManager->GetSegmentImages(kStyle));
        place(F().CreateCustomTable(&design), 1220, 660, QStringLiteral("CUSTOM"));
    }

    // A global setting for painting. It goes back to vmGuestMode right after the drawing and
    // before the assertion that can end the test, so later tests do not inherit it.
    PaintViewMode = vmRoomDesigner;
    QImage img(1500, 1060, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    {
        QPainter g(&img);
        g.setRenderHint(QPainter::Antialiasing);
        const TViewOptions options{voTableLabels, voSeatNumbers};
        for (const auto& [obj, at] : placed) {
            // Save and restore keep the shift for one slot from adding to the next.
            g.save();
            g.translate(at);
            obj->DrawGPObject(g, 0, 0, options, dsScreenRender, nullptr);
            g.restore();
        }
    }
    PaintViewMode = vmGuestMode;
    const QString path = ArtifactDir() + QStringLiteral("/table_factory_shapes.png");
    QDir().mkpath(ArtifactDir());
    ASSERT_TRUE(img.save(path)) << path.toStdString();
    // Every object left marks in its slot.
    for (const auto& [obj, at] : placed) {
        const TGPRect r = obj->ERect();
        // Every third pixel is sampled in both directions, so a slot of 300 by 240 gives 100 * 80
        // = 8000 samples, of which more than 20 must differ from the white ground.
        int ink = 0;
        for (int y = at.y(); y < at.y() + r.Height; y += 3)
            for (int x = at.x(); x < at.x() + r.Width; x += 3)
                if (img.pixel(x, y) != qRgb(255, 255, 255)) ++ink;
        EXPECT_GT(ink, 20) << obj->ELabel().toStdString();
    }
}

} // namespace
