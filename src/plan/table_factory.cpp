/*
 * Builds ready-made tables, seat rows and dance floors from counts, sizes and a style name. The
 * grid builders work out the size with checked arithmetic, check the counts, create the table with
 * its creation parameters, lay cells of which some are flagged to carry a seat, and then add fills
 * and a label rectangle. A seat pass next puts a seat cell and a seat over the flagged edge cells,
 * and the turn, mirror and fit come last, because layout and seat rules are written for the
 * unturned shape. Round and elliptic tables place their seats by angle and skip the turn, while
 * custom tables take over the cells of designer objects. Results have no parent and are handed
 * over as unique_ptr, so an exception halfway frees the unfinished table.
 */
#include "plan/table_factory.h"

#include "foundation/checked.h"
#include "foundation/errors.h"
#include "foundation/geometry.h"
#include "foundation/qv_assert.h"
#include "plan/dance_floor.h"
#include "plan/designer_objects.h"
#include "plan/plan_services.h"
#include "plan/plan_xml.h"
#include "plan/seat.h"
#include "plan/table.h"
#include "plan/table_params.h"
#include "plan/table_styles.h"

#include <cmath>
#include <numbers>

namespace qv {

namespace {

constexpr qint32 kDeskPitch = 70; // half a seminar desk
constexpr quint32 kOpaqueWhite = 0xFFFFFFFFu;

// Adds plan-unit values with overflow checks.
qint32 Add(qint32 a, qint32 b) {
    return CheckedAdd(a, b);
}
qint32 Sub(qint32 a, qint32 b) {
    return CheckedSub(a, b);
}
qint32 Mul(qint32 a, qint32 b) {
    return CheckedMul(a, b);
}

// Lays cells into a table and remembers the rectangle of the cell laid last (the cursor that
// each layout step moves from).
class TCellLayout {
public:
    // Holds a reference, so the table must outlive the layout. The cursor starts as a default
    // rectangle: lay a cell or set Cursor() before stepping from Cur().
    explicit TCellLayout(TQV_Table& table) : FTable(table) {}
    const TGPRect& Cur() const { return FCursor; }
    TGPRect& Cursor() { return FCursor; }
    void Cell(qint32 x, qint32 y, TTableSegmentType type, bool bWithSeat = false) {
        // The rectangle is read back after AddSegment has sized the cell to the style's picture,
        // so Cur().Width and Cur().Height follow the style, while kTableCellPitch is the fixed
        // grid step.
        FCursor = FTable.AddSegment(x, y, type, bWithSeat)->FRect;
    }

private:
    TQV_Table& FTable;
    TGPRect FCursor;
};

// A table of a grid shape with its rectangle (0, 0, w, h), style, shape and parameters; the
// style name, rotate and mirror are stored into params here.
std::unique_ptr<TQV_Table> NewGridTable(qint32 w, qint32 h, TTableShape shape, TTableParams params,
                                        const QString& table_img, qint32 rotate, qint32 mirror,
                                        bool bCircSeats) {
    // The shape has to be set here, before any turn: TQV_Table::rotate() does nothing for shapes
    // that are turned only when drawn. params comes by value, so the caller's copy stays without
    // style name, rotate and mirror. The turn count is stored as given, not reduced to 0..3.
    // Without a TableStyleManager the table has no picture set and its image cells draw nothing.
    auto table = std::make_unique<TQV_Table>(nullptr, TGPRect{0, 0, w, h});
    table->SetECircSeats(bCircSeats);
    params.SetTableImg(table_img);
    params.rotate = rotate;
    params.mirror = mirror;
    table->SetCreationParams(params);
    table->SetETableShape(shape);
    if (TableStyleManager) table->SetESegmentImages(TableStyleManager->GetSegmentImages(table_img));
    return table;
}

// Label positions alternate along a counter: the first seat is odd.
TSeatLabelPosition NextLabelPos(qint32& counter) {
    // Counting up comes first: a counter at 0 becomes 1 and gives slpOdd, the next call gives 2
    // and slpEven.
    counter = Add(counter, 1);
    return counter % 2 != 0 ? slpOdd : slpEven;
}

// Appends the seat cell of type seattype over the flagged cell at index i, creates its seat
// and enters it in the table's seat list.
TQV_Seat* AddSeatOnCell(TQV_Table& table, size_t i, TTableSegmentType seattype,
                        TSeatOrientation orient, bool bCircSeat) {
    // The edge cell is reached by index and its corner copied before AddSegment appends to the
    // same list. The edge cell itself stays; the seat cell is drawn over it because cells are
    // drawn in list order.
    const TPoint at = table.Segments()[i]->GetETopLeft();
    TTableSegment* seatcell = table.AddSegment(at.X, at.Y, seattype, true);
    TQV_Seat* seat = TQV_Seat::CreateSeat(&table, seatcell->FRect, orient, slpOnTop, bCircSeat);
    // This index ties the picture to its seat: TQV_Table::DrawCells looks the seat up through it
    // to leave out a hidden one or fade a blocked one. It stays right only while the seat list
    // keeps its order.
    seatcell->FSeatIdx = table.AddSeat(seat);
    return seat;
}

// The seat passes of the grid shapes: which flagged cells become which seats, with which
// counter. Cells of other types are passed over.
struct TSeatRule {
    // The cell type a flagged cell must have for the rule to apply; the seat cell gets Seat, or
    // CircSeat when the pass asks for round pictures.
    TTableSegmentType Edge;
    TTableSegmentType Seat;
    TTableSegmentType CircSeat;
    TSeatOrientation Orient;
    // Index into the two counters of RunSeatPass, so it must be 0 or 1. Rules with the same index
    // share one odd/even sequence.
    int Counter;
};

// Visits the cells in the order they were laid, so the laying order decides the seat numbers. The
// first rule that fits a cell wins, and a flagged cell whose type no rule names gets no seat.
void RunSeatPass(TQV_Table& table, const TSeatRule* rules, size_t count, bool bCircSeats) {
    qint32 counters[2] = {0, 0};
    // The cells laid so far; the seat cells appended on the way are not visited.
    const size_t n = table.Segments().size();
    for (size_t i = 0; i < n; ++i) {
        const TTableSegment& cell = *table.Segments()[i];
        if (!cell.FCreateSeat) continue;
        for (size_t r = 0; r < count; ++r) {
            const TSeatRule& rule = rules[r];
            if (cell.FSegmenttype != rule.Edge) continue;
            // The parameter picks only the picture of the seat cell; the seat itself gets the
            // table's own setting. A pass called with false thus gives square pictures even when
            // the table has round seats.
            TQV_Seat* seat = AddSeatOnCell(table, i, bCircSeats ? rule.CircSeat : rule.Seat,
                                           rule.Orient, table.ECircSeats());
            // The sequence runs on from one side to the other side of the same counter: with three
            // top seats (odd, even, odd) the first bottom seat becomes even.
            seat->SetLabelPos(NextLabelPos(counters[rule.Counter]));
            break;
        }
    }
}

} // namespace

// ---- The process-wide factory ---------------------------------------------------------------

TQV_TableFactory* TableFactory = nullptr;

// May be called repeatedly; an existing factory is kept.
void CreateTableFactory() {
    if (!TableFactory) TableFactory = new TQV_TableFactory();
}

// The pointer is cleared after the delete, so a second call does nothing and CreateTableFactory
// can make a new factory later.
void FreeTableFactory() {
    delete TableFactory;
    TableFactory = nullptr;
}

void InitPlanObjectUnit() {
    CreateTableFactory();
    CreateTableStyleManager();
}

// Runs opposite to InitPlanObjectUnit: the style manager goes before the factory. The guests and
// seats held for a pending resize are dropped ahead of both.
void FreePlanObjectUnit() {
    PendingResizeGuests.reset();
    PendingResizeSeats.clear();
    FreeTableStyleManager();
    FreeTableFactory();
}

// Negative counts mean no turn, not a turn the other way: 5 gives 1, 4 gives 0 and -1 gives 0.
qint32 CreationQuarterTurns(qint32 rotate) {
    // A value from a file may be anything; four turns bring a layout back to where it was.
    return rotate > 0 ? rotate % 4 : 0;
}

// ---- Seat passes and the final turn ---------------------------------------------------------

void TQV_TableFactory::AddEdgeSeats(TQV_Table& table) const {
    // Corners have no rule, so they never get a seat. The inner edges of L and U shapes use the
    // same four types as the outer ones, so a seat's side follows from the cell type, not from
    // where the cell lies in the outline. Top and bottom share one label sequence, left and right
    // the other.
    static constexpr TSeatRule rules[] = {
        {ts_TE, ts_TS, ts_TSc, soTopOfTable, 0},
        {ts_BE, ts_BS, ts_BSc, soBottomOfTable, 0},
        {ts_LE, ts_LS, ts_LSc, soLeftOfTable, 1},
        {ts_RE, ts_RS, ts_RSc, soRightOfTable, 1},
    };
    RunSeatPass(table, rules, std::size(rules), table.ECircSeats());
}

void TQV_TableFactory::AddSeminarSeats(TQV_Table& table) const {
    // Seminar chairs have no round pictures.
    static constexpr TSeatRule rules[] = {
        {ts_TE, ts_TS, ts_TS, soTopOfTable, 0},
        {ts_BE, ts_BS, ts_BS, soBottomOfTable, 0},
        {ts_LE, ts_LS, ts_LS, soLeftOfTable, 1},
        {ts_RE, ts_RS, ts_RS, soRightOfTable, 1},
    };
    RunSeatPass(table, rules, std::size(rules), false);
}

// Both benches share counter 0, so the labels of the second bench continue the sequence of the
// first.
void TQV_TableFactory::AddCentreSeats(TQV_Table& table) const {
    // Benches on both sides of the middle row, square seat cells also on round-seat tables.
    static constexpr TSeatRule rules[] = {
        {ts_TE, ts_CS, ts_CS, soCenter, 0},
        {ts_BE, ts_CS, ts_CS, soCenter, 0},
    };
    RunSeatPass(table, rules, std::size(rules), false);
}

namespace {

// Turns obj by the creation quarter turns, mirrors it (1 across, 2 up and down, 3 both) and fits
// its rectangle to the result.
template <class T> void TurnMirrorAndFit(T& obj, qint32 rotate, qint32 mirror) {
    // A template, because tables and dance floors both go through the same three steps. Turning
    // comes before mirroring and the two cannot be swapped: after one quarter turn, mirroring
    // across acts on what was up and down in the original layout.
    for (qint32 i = 0; i < CreationQuarterTurns(rotate); ++i)
        obj.rotate();
    switch (mirror) {
    case 1:
        obj.mirror(true, false);
        break;
    case 2:
        obj.mirror(false, true);
        break;
    case 3:
        obj.mirror(true, true);
        break;
    // Other values, 0 among them, leave the layout unmirrored.
    default:
        break;
    }
    // Has to follow the turns: a quarter turn about the centre of a 6 by 3 cell layout leaves
    // cells that need a rectangle 3 wide and 6 high.
    obj.AdjustSize();
}

} // namespace

void TQV_TableFactory::ApplyRotateMirror(TQV_Table& table, qint32 rotate, qint32 mirror) const {
    TurnMirrorAndFit(table, rotate, mirror);
}

// ---- Rectangle, beer tent ------------------------------------------------------------------

namespace {

// The frame of rectangles and beer tents: corners and edges clockwise from the top left, the
// first seats_x cells of each side flagged.
void LayRectFrame(TQV_Table& table, qint32 length_v, qint32 length_h, qint32 seats_l,
                  qint32 seats_t, qint32 seats_r, qint32 seats_b) {
    // Because the path runs clockwise, the seats are numbered clockwise from the top left. A seat
    // count above the length of its side flags the whole side and the surplus has no effect; a
    // count of 0 flags nothing.
    TCellLayout l(table);
    l.Cell(0, 0, ts_TL);
    for (qint32 i = 0; i < length_h; ++i)
        l.Cell(Add(l.Cur().X, kTableCellPitch), 0, ts_TE, i < seats_t);
    l.Cell(Add(l.Cur().X, kTableCellPitch), 0, ts_TR);
    for (qint32 i = 0; i < length_v; ++i)
        l.Cell(l.Cur().X, Add(l.Cur().Y, kTableCellPitch), ts_RE, i < seats_r);
    l.Cell(l.Cur().X, Add(l.Cur().Y, l.Cur().Height), ts_BR);
    // The bottom is laid from right to left, so with length_h 4 and seats_b 2 the two rightmost
    // cells carry the seats.
    for (qint32 i = 0; i < length_h; ++i)
        l.Cell(Sub(l.Cur().X, kTableCellPitch), l.Cur().Y, ts_BE, i < seats_b);
    l.Cell(Sub(l.Cur().X, kTableCellPitch), l.Cur().Y, ts_BL);
    // The left side is laid upwards, so its first flagged cells are the lowest ones.
    for (qint32 i = 0; i < length_v; ++i)
        l.Cell(l.Cur().X, Sub(l.Cur().Y, kTableCellPitch), ts_LE, i < seats_l);
}

} // namespace

std::unique_ptr<TQV_Table>
TQV_TableFactory::CreateRectTable(qint32 length_v, qint32 length_h, qint32 seats_l, qint32 seats_t,
                                  qint32 seats_r, qint32 seats_b, const QString& table_img,
                                  qint32 rotate, qint32 mirror, bool bCircSeats) const {
    // The two corners add two cells each way: length_h 4 and length_v 1 give a table of 6 by 3
    // pitches.
    const qint32 w = Mul(Add(length_h, 2), kTableCellPitch), h = Mul(Add(length_v, 2), kTableCellPitch);
    // These counts set how long the layout loops run, so they are checked before the first cell is
    // made.
    CheckTableCounts({length_v, length_h, seats_l, seats_t, seats_r, seats_b});
    TTableParams p;
    p.length_v = length_v;
    p.length_h = length_h;
    p.seats_l = seats_l;
    p.seats_t = seats_t;
    p.seats_r = seats_r;
    p.seats_b = seats_b;
    auto table = NewGridTable(w, h, tsRECT, p, table_img, rotate, mirror, bCircSeats);
    LayRectFrame(*table, length_v, length_h, seats_l, seats_t, seats_r, seats_b);
    const TGPRect fill{50, 50, Sub(w, 100), Sub(h, 100)};
    // Added between frame and seats on purpose of the drawing order: the fill covers the inner
    // part of the frame cells, and the seat cells appended afterwards are drawn over the fill.
    table->AddFillSegment(fill, kOpaqueWhite);
    // Set before ApplyRotateMirror, since a quarter turn moves the label rectangle together with
    // the cells.
    table->SetLabelRect(fill);
    AddEdgeSeats(*table);
    ApplyRotateMirror(*table, rotate, mirror);
    return table;
}

std::unique_ptr<TQV_Table> TQV_TableFactory::CreateBeerTentTable(qint32 length_h, qint32 seats_t,
                                                                 qint32 seats_b,
                                                                 const QString& table_img,
                                                                 qint32 rotate, qint32 mirror,
                                                                 bool bCircSeats) const {
    // Three rows whatever the arguments: bench, table, bench. The frame is therefore laid with
    // length_v 1 and without seats on the left and right.
    const qint32 w = Mul(Add(length_h, 2), kTableCellPitch), h = 3 * kTableCellPitch;
    CheckTableCounts({length_h, seats_t, seats_b});
    TTableParams p;
    p.length_v = 1;
    p.length_h = length_h;
    p.seats_t = seats_t;
    p.seats_b = seats_b;
    auto table = NewGridTable(w, h, tsBEERTENT, p, table_img, rotate, mirror, bCircSeats);
    LayRectFrame(*table, 1, length_h, 0, seats_t, 0, seats_b);
    // The middle row of the bench table.
    TCellLayout l(*table);
    // Puts the cursor on column 0 of the middle row, so the first step of the loop lands on column
    // 1, next to the left edge cell.
    l.Cursor() = {0, kTableCellPitch, 0, 0};
    for (qint32 i = 0; i < length_h; ++i)
        l.Cell(Add(l.Cur().X, kTableCellPitch), kTableCellPitch, ts_Fill, true);
    table->SetLabelRect({kTableCellPitch, kTableCellPitch, Sub(w, 2 * kTableCellPitch), Sub(h, 2 * kTableCellPitch)});
    // The cells of the middle row are flagged as well, but no centre rule names ts_Fill, so only
    // the benches receive seats.
    AddCentreSeats(*table);
    ApplyRotateMirror(*table, rotate, mirror);
    return table;
}

// ---- L and U shapes ------------------------------------------------------------------------

std::unique_ptr<TQV_Table> TQV_TableFactory::CreateLTable(qint32 seats_h, qint32 seats_v,
                                                          qint32 seats_bottom, qint32 seats_right,
                                                          const QString& table_img, qint32 rotate,
                                                          qint32 mirror, bool bCircSeats) const {
    const qint32 w = Mul(Add(seats_h, 2), kTableCellPitch), h = Mul(Add(seats_v, 2), kTableCellPitch);
    CheckTableCounts({seats_h, seats_v, seats_bottom, seats_right});
    // Thickness of the top arm (ar rows at its right end) and of the left arm (ab columns).
    const qint32 ar = std::max(seats_right, 1), ab = std::max(seats_bottom, 1);
    TTableParams p;
    p.seats_h = seats_h;
    p.seats_v = seats_v;
    // The counts are stored as asked, not the thicknesses ar and ab, so that no end seats (0)
    // stays distinct from one, although both give an arm of thickness 1.
    p.r_width = seats_right;
    p.b_width = seats_bottom;
    p.seats_r = seats_right;
    p.seats_b = seats_bottom;
    auto table = NewGridTable(w, h, tsLSHAPE, p, table_img, rotate, mirror, bCircSeats);
    // The outline runs clockwise. With seats_h 5, seats_v 4 and one seat at both ends, the right
    // end goes down to row 2, three bottom edges lead back over columns 5 to 3, the inner corner
    // sits at column 2, two right edges fill rows 3 and 4, and the lower end closes along row 5
    // before the left side climbs back up.
    TCellLayout l(*table);
    l.Cell(0, 0, ts_TL);
    for (qint32 i = 0; i < seats_h; ++i)
        l.Cell(Add(l.Cur().X, l.Cur().Width), 0, ts_TE, true);
    l.Cell(Add(l.Cur().X, l.Cur().Width), 0, ts_TR);
    // ar equals seats_right only when at least one end seat was asked for; with 0 the single end
    // cell is laid without the flag. The lower end below does the same with ab.
    for (qint32 i = 0; i < ar; ++i)
        l.Cell(l.Cur().X, Add(l.Cur().Y, kTableCellPitch), ts_RE, ar == seats_right);
    l.Cell(l.Cur().X, Add(l.Cur().Y, kTableCellPitch), ts_BR);
    for (qint32 i = 0; i < Sub(Sub(seats_h, ab), 1); ++i)
        l.Cell(Sub(l.Cur().X, l.Cur().Width), l.Cur().Y, ts_BE, true);
    l.Cell(Sub(l.Cur().X, kTableCellPitch), l.Cur().Y, ts_LT);
    for (qint32 i = 0; i < Sub(Sub(seats_v, ar), 1); ++i)
        l.Cell(l.Cur().X, Add(l.Cur().Y, kTableCellPitch), ts_RE, true);
    l.Cell(l.Cur().X, Add(l.Cur().Y, kTableCellPitch), ts_BR);
    for (qint32 i = 0; i < ab; ++i)
        l.Cell(Sub(l.Cur().X, l.Cur().Width), l.Cur().Y, ts_BE, ab == seats_bottom);
    l.Cell(Sub(l.Cur().X, kTableCellPitch), l.Cur().Y, ts_BL);
    for (qint32 i = 0; i < seats_v; ++i)
        l.Cell(0, Sub(l.Cur().Y, l.Cur().Height), ts_LE, true);
    // The top arm is ar + 2 cells high, border rows included, and the left arm ab + 2 cells wide.
    // The two fills overlap in the corner where the arms meet, and the name is centred on the top
    // arm alone.
    const TGPRect toparm{50, 50, Sub(w, 100), Sub(Mul(Add(ar, 2), kTableCellPitch), 100)};
    table->AddFillSegment(toparm, kOpaqueWhite);
    table->AddFillSegment({50, 50, Sub(Mul(Add(ab, 2), kTableCellPitch), 100), Sub(h, 100)}, kOpaqueWhite);
    table->SetLabelRect(toparm);
    AddEdgeSeats(*table);
    ApplyRotateMirror(*table, rotate, mirror);
    return table;
}

std::unique_ptr<TQV_Table> TQV_TableFactory::CreateUTable(qint32 seats_h, qint32 seats_v,
                                                          qint32 seats_h2, qint32 table_width,
                                                          const QString& table_img, bool bNoEndSeat,
                                                          bool bNoInnerSeats, qint32 rotate,
                                                          qint32 mirror, bool bCircSeats) const {
    const qint32 w = Mul(Add(seats_h, 2), kTableCellPitch), h = Mul(Add(seats_v, 2), kTableCellPitch);
    const qint32 t = table_width;
    CheckTableCounts({seats_h, seats_v, seats_h2, table_width});
    // 0 is accepted: the arms then consist of their two border rows only, without end cells
    // between them.
    if (t < 0)
        throw ERangeError(QStringLiteral("A U table cannot be %1 cells wide").arg(table_width));
    TTableParams p;
    p.seats_h = seats_h;
    p.seats_v = seats_v;
    p.seats_h2 = seats_h2;
    p.b_width = table_width;
    p.bBool1 = bNoEndSeat ? TableParamTrue : 0;
    p.bBool2 = bNoInnerSeats ? TableParamTrue : 0;
    auto table = NewGridTable(w, h, tsUSHAPE, p, table_img, rotate, mirror, bCircSeats);
    // Column and row of the inner outline, counted from the outer border. With width 1, seats_h 6,
    // seats_v 7 and seats_h2 5 it is 2: the upper inner edge has 6 - 2 = 4 cells, the back 7 - 2 *
    // 2 = 3 and the lower inner edge 5 - 2 = 3. The U opens to the right, with an upper arm of
    // length seats_h and a lower one of length seats_h2.
    const qint32 inner = Add(t, 1);
    TCellLayout l(*table);
    l.Cell(0, 0, ts_TL);
    for (qint32 i = 0; i < seats_h; ++i)
        l.Cell(Add(l.Cur().X, kTableCellPitch), 0, ts_TE, true);
    l.Cell(Add(l.Cur().X, kTableCellPitch), 0, ts_TR);
    for (qint32 i = 0; i < t; ++i)
        l.Cell(l.Cur().X, Add(l.Cur().Y, kTableCellPitch), ts_RE, !bNoEndSeat);
    l.Cell(l.Cur().X, Add(l.Cur().Y, l.Cur().Height), ts_BR);
    for (qint32 i = 0; i < Sub(seats_h, inner); ++i)
        l.Cell(Sub(l.Cur().X, kTableCellPitch), l.Cur().Y, ts_BE, !bNoInnerSeats);
    l.Cell(Sub(l.Cur().X, kTableCellPitch), l.Cur().Y, ts_LT);
    // The inner side of the back takes no seats, even when inner seats are allowed on the arms.
    for (qint32 i = 0; i < Sub(seats_v, Mul(2, inner)); ++i)
        l.Cell(l.Cur().X, Add(l.Cur().Y, kTableCellPitch), ts_RE, false);
    l.Cell(l.Cur().X, Add(l.Cur().Y, kTableCellPitch), ts_LB);
    for (qint32 i = 0; i < Sub(seats_h2, inner); ++i)
        l.Cell(Add(l.Cur().X, kTableCellPitch), l.Cur().Y, ts_TE, !bNoInnerSeats);
    l.Cell(Add(l.Cur().X, l.Cur().Width), l.Cur().Y, ts_TR);
    for (qint32 i = 0; i < t; ++i)
        l.Cell(l.Cur().X, Add(l.Cur().Y, kTableCellPitch), ts_RE, !bNoEndSeat);
    l.Cell(l.Cur().X, Add(l.Cur().Y, kTableCellPitch), ts_BR);
    for (qint32 i = 0; i < seats_h2; ++i)
        l.Cell(Sub(l.Cur().X, kTableCellPitch), l.Cur().Y, ts_BE, true);
    l.Cell(Sub(l.Cur().X, kTableCellPitch), l.Cur().Y, ts_BL);
    for (qint32 i = 0; i < seats_v; ++i)
        l.Cell(l.Cur().X, Sub(l.Cur().Y, kTableCellPitch), ts_LE, true);
    // Thickness of an arm in plan units with both border rows; a width of 1 gives three pitches.
    // The fills for upper arm, back and lower arm each lie 50 inside their part and overlap at the
    // two corners of the back.
    const qint32 s = Mul(Add(t, 2), kTableCellPitch);
    const TGPRect topbar{50, 50, Sub(w, 100), Sub(s, 100)};
    table->AddFillSegment(topbar, kOpaqueWhite);
    table->AddFillSegment({50, 50, Sub(s, 100), Sub(h, 100)}, kOpaqueWhite);
    table->AddFillSegment(
        {50, Add(Sub(h, s), 50), Sub(Mul(Add(seats_h2, 2), kTableCellPitch), 100), Sub(s, 100)},
        kOpaqueWhite);
    table->SetLabelRect(topbar);
    AddEdgeSeats(*table);
    ApplyRotateMirror(*table, rotate, mirror);
    return table;
}

// ---- Seminar -------------------------------------------------------------------------------

namespace {

// The x (or y) offsets within a desk of the chairs of one desk side: none, one centred, two.
QList<qint32> DeskSeatOffsets(qint32 seats) {
    // Offsets along a desk 140 long. For a chair 60 wide, 40 leaves 40 on both sides, while 5 and
    // 75 leave 5 at the ends and 10 between the chairs. Counts above 2 still give two chairs.
    if (seats <= 0) return {};
    if (seats == 1) return {40};
    return {5, 75};
}

} // namespace

std::unique_ptr<TQV_Table> TQV_TableFactory::CreateSeminarTable(
    qint32 length_h, qint32 length_v, qint32 seats_t, qint32 seats_l, qint32 seats_b,
    qint32 seats_r, const QString& table_img, qint32 rotate, qint32 mirror, bool bCircSeats) const {
    const qint32 desk = 2 * kDeskPitch;
    qint32 w = Mul(length_h, desk), h = Mul(length_v, desk);
    CheckTableCounts({length_h, length_v, seats_t, seats_l, seats_b, seats_r});
    // A side with chairs adds half a desk, 70, to the starting size; the fit in ApplyRotateMirror
    // later sets the rectangle by the content.
    if (seats_t > 0) h = Add(h, kDeskPitch);
    if (seats_b > 0) h = Add(h, kDeskPitch);
    if (seats_l > 0) w = Add(w, kDeskPitch);
    if (seats_r > 0) w = Add(w, kDeskPitch);
    TTableParams p;
    p.length_v = length_v;
    p.length_h = length_h;
    p.seats_l = seats_l;
    p.seats_t = seats_t;
    p.seats_r = seats_r;
    p.seats_b = seats_b;
    auto table = NewGridTable(w, h, tsSEMINAR, p, table_img, rotate, mirror, bCircSeats);
    TCellLayout l(*table);
    l.Cursor() = {0, 0, 0, 0};
    // length_h decides: above 0 it makes a row of desks, and length_v then only enters the
    // starting size. A column is laid only when length_h is not positive, and with neither above 0
    // no cells are laid.
    if (length_h > 0) {
        // A row of desks, chairs above and below.
        if (seats_t > 0) {
            for (qint32 i = 0; i < length_h; ++i)
                for (qint32 dx : DeskSeatOffsets(seats_t))
                    l.Cell(Add(Mul(desk, i), dx), 20, ts_TE, true);
            l.Cursor().X = 0;
            // At least one chair was laid just before, so Cur().Y is 20 here and the desks start
            // at 20 - 20 + 70 = 70. Without chairs above they start at 0.
            l.Cursor().Y = Add(Sub(l.Cur().Y, 20), kDeskPitch);
        }
        const qint32 desky = l.Cur().Y;
        for (qint32 i = 0; i < length_h; ++i) {
            // The two desk halves are flagged, yet they get no seats, because the seminar rules
            // name only the four edge types.
            l.Cell(Mul(desk, i), desky, ts_TL, true);
            l.Cell(Add(Mul(desk, i), kDeskPitch), desky, ts_TR, true);
        }
        // Uses the cursor while it still stands on the last desk half: the label runs from 10 to
        // 10 before that half's right end, and is 50 high within the desk's 70.
        table->SetLabelRect({10, Add(l.Cur().Y, 10), Sub(Add(l.Cur().X, l.Cur().Width), 20), 50});
        l.Cursor().X = 0;
        l.Cursor().Y = Add(l.Cur().Y, kDeskPitch);
        if (seats_b > 0)
            for (qint32 i = 0; i < length_h; ++i) {
                const qint32 y = Sub(l.Cur().Y, 10);
                for (qint32 dx : DeskSeatOffsets(seats_b))
                    l.Cell(Add(Mul(desk, i), dx), y, ts_BE, true);
                // Cell() has moved the cursor up to the chairs, so the 10 is added back for the
                // next desk; otherwise the chairs would climb by 10 from desk to desk. With chairs
                // above, the desks end at 140 and the lower chairs stay at 130.
                l.Cursor().Y = Add(l.Cur().Y, 10);
            }
    } else if (length_v > 0) {
        // A column of desks, chairs left and right.
        if (seats_l > 0) {
            for (qint32 i = 0; i < length_v; ++i)
                for (qint32 dy : DeskSeatOffsets(seats_l))
                    l.Cell(20, Add(Mul(desk, i), dy), ts_LE, true);
            l.Cursor().Y = 0;
            // The same step as for a row with the axes swapped: the chairs stand at x 20, so the
            // desks start at x 70.
            l.Cursor().X = Add(Sub(l.Cur().X, 20), kDeskPitch);
        }
        const qint32 deskx = l.Cur().X;
        for (qint32 i = 0; i < length_v; ++i) {
            l.Cell(deskx, Mul(desk, i), ts_LT, true);
            l.Cell(deskx, Add(Mul(desk, i), kDeskPitch), ts_LB, true);
        }
        table->SetLabelRect({Add(l.Cur().X, 10), 10, 50, Sub(Add(l.Cur().Y, l.Cur().Height), 20)});
        l.Cursor().Y = 0;
        l.Cursor().X = Add(l.Cur().X, kDeskPitch);
        if (seats_r > 0)
            for (qint32 i = 0; i < length_v; ++i) {
                const qint32 x = Sub(l.Cur().X, 10);
                for (qint32 dy : DeskSeatOffsets(seats_r))
                    l.Cell(x, Add(Mul(desk, i), dy), ts_RE, true);
                // Restores the desks' right edge for the next pass, as the row branch does with
                // its lower edge.
                l.Cursor().X = Add(l.Cur().X, 10);
            }
    }
    // Seats are numbered in laying order: for a row the upper chairs and then the lower ones, both
    // from left to right, not clockwise as on the framed tables.
    AddSeminarSeats(*table);
    ApplyRotateMirror(*table, rotate, mirror);
    return table;
}

// ---- Seat row ------------------------------------------------------------------------------

std::unique_ptr<TQV_Table> TQV_TableFactory::CreateSeatRow(qint32 seats_h, qint32 seats_v,
                                                           qint32 seats_distance_h,
                                                           qint32 seats_distance_v,
                                                           const QString& table_img, qint32 rotate,
                                                           qint32 mirror, bool bCircSeats) const {
    // The gaps lie only between chairs: four chairs at a distance of 10 take four pitches plus 30.
    const qint32 w = Add(Mul(seats_h, kTableCellPitch), Mul(Sub(seats_h, 1), seats_distance_h));
    const qint32 h = Add(Mul(seats_v, kTableCellPitch), Mul(Sub(seats_v, 1), seats_distance_v));
    CheckTableCounts({seats_h, seats_v});
    // The number of chairs is the product of the two counts, so they are also checked together.
    CheckTableGrid(seats_h, seats_v);
    TTableParams p;
    p.length_v = seats_v;
    p.length_h = seats_h;
    p.seats_h = seats_h;
    p.seats_v = seats_v;
    // For this shape b_width and r_width hold the distances between chairs, not arm widths as for
    // the L shape.
    p.b_width = seats_distance_h;
    p.r_width = seats_distance_v;
    auto table = NewGridTable(w, h, tsSEATROW, p, table_img, rotate, mirror, bCircSeats);
    table->SetLabelRect({0, -10, w, 20});
    const qint32 stepx = Add(kTableCellPitch, seats_distance_h), stepy = Add(kTableCellPitch, seats_distance_v);
    for (qint32 r = 0; r < seats_v; ++r)
        for (qint32 c = 0; c < seats_h; ++c) {
            // Chairs of a row face the same way; the first of a row labels as even.
            TTableSegment* cell = table->AddSegment(Mul(c, stepx), Mul(r, stepy), ts_BS, true);
            // The cell just laid is already the seat's picture, so no seat pass follows. The seats
            // are created square, whatever bCircSeats says, and are numbered row by row.
            TQV_Seat* seat = TQV_Seat::CreateSeat(table.get(), cell->FRect, soBottomOfTable,
                                                  c % 2 == 0 ? slpEven : slpOdd, false);
            cell->FSeatIdx = table->AddSeat(seat);
        }
    ApplyRotateMirror(*table, rotate, mirror);
    return table;
}

// ---- Round and elliptic --------------------------------------------------------------------

namespace {

// Seats around an ellipse with the half axes rx, ry in a w x h table, from twelve o'clock
// clockwise, each centred 30 outside the rim.
void AddRimSeats(TQV_Table& table, qint32 seats, double rx, double ry, qint32 w, qint32 h,
                 bool bCircSeats) {
    for (qint32 i = 0; i < seats; ++i) {
        // Equal steps of the angle, with minus cosine because y grows downwards. In a 320 x 320
        // table with radius 100 and four seats, seat 0 is centred at (160, 30) and its cell starts
        // at (130, 0); seat 1 is centred at (290, 160). On an ellipse with unequal axes the
        // distances along the rim differ. With no seats the loop does not run, so nothing is
        // divided by 0.
        const double a = 2 * std::numbers::pi * i / seats;
        const float x = float(w / 2.0 + (rx + 30) * std::sin(a));
        const float y = float(h / 2.0 - (ry + 30) * std::cos(a));
        TTableSegment* cell =
            table.AddSegment(RoundToInt32(double(x) - 30), RoundToInt32(double(y) - 30),
                             bCircSeats ? ts_CSc : ts_CS, true);
        TQV_Seat* seat = TQV_Seat::CreateSeat(&table, cell->FRect, soCenter, slpOnTop, bCircSeats);
        cell->FSeatIdx = table.AddSeat(seat);
    }
}

// Unlike NewGridTable this stores no creation parameters.
std::unique_ptr<TQV_Table> NewRoundTable(qint32 w, qint32 h, const QString& table_img,
                                         bool bCircSeats) {
    auto table = std::make_unique<TQV_Table>(nullptr, TGPRect{0, 0, w, h});
    table->SetETableShape(tsROUND);
    if (TableStyleManager) table->SetESegmentImages(TableStyleManager->GetSegmentImages(table_img));
    table->SetECircSeats(bCircSeats);
    return table;
}

} // namespace

std::unique_ptr<TQV_Table> TQV_TableFactory::CreateRoundTable(qint32 seats, qint32 diameter,
                                                              const QString& table_img,
                                                              bool bCircSeats) const {
    // A diameter of 0 asks for a size by seat count: the radius is chosen so that the
    // circumference gives one cell pitch to each seat.
    const double r =
        diameter != 0 ? diameter / 2.0 : double(seats) * kTableCellPitch / (2 * std::numbers::pi);
    // 60 on either side leaves room for the seats outside the rim: a diameter of 200 gives a table
    // 320 wide.
    const qint32 s = RoundToInt32(2 * r + 120);
    CheckTableCounts({seats});
    auto table = NewRoundTable(s, s, table_img, bCircSeats);
    // At 320 the top runs from 62 to 258, slightly inside the rim of diameter 200 and 2 clear of
    // seats that are 60 wide. The label lies one unit further in.
    table->AddRoundTableSegment({62, 62, Sub(s, 124), Sub(s, 124)}, kOpaqueWhite);
    table->SetLabelRect({63, 63, Sub(s, 126), Sub(s, 126)});
    AddRimSeats(*table, seats, r, r, s, s, bCircSeats);
    return table;
}

std::unique_ptr<TQV_Table> TQV_TableFactory::CreateEllipticTable(qint32 seats, qint32 diameterx,
                                                                 qint32 diametery,
                                                                 const QString& table_img,
                                                                 bool bCircSeats) const {
    // The diameters are taken as given; no size is derived from the seat count here.
    const double rx = diameterx / 2.0, ry = diametery / 2.0;
    const qint32 w = RoundToInt32(2 * rx + 120), h = RoundToInt32(2 * ry + 120);
    CheckTableCounts({seats});
    auto table = NewRoundTable(w, h, table_img, bCircSeats);
    table->AddRoundTableSegment({62, 62, Sub(w, 124), Sub(h, 124)}, kOpaqueWhite);
    // A second top, one unit smaller on each side, is drawn over the first because it comes later
    // in the cell list.
    table->AddRoundTableSegment({63, 63, Sub(w, 126), Sub(h, 126)}, kOpaqueWhite);
    table->SetLabelRect({63, 63, Sub(w, 126), Sub(h, 126)});
    AddRimSeats(*table, seats, rx, ry, w, h, bCircSeats);
    return table;
}

// ---- From XML ------------------------------------------------------------------------------

std::unique_ptr<TQV_Object> TQV_TableFactory::CreateFromXML(const QByteArray& xmltext,
                                                            QString& errormsg) const {
    // Cleared first, so that text left from an earlier call cannot pass for an error of this one.
    errormsg.clear();
    return ParsePlanObjectXML(xmltext, errormsg);
}

// ---- Dance floor ---------------------------------------------------------------------------

std::unique_ptr<TQV_Dancefloor> TQV_TableFactory::CreateDancefloor(qint32 length_h, qint32 length_v,
                                                                   const QString& img,
                                                                   qint32 rotate,
                                                                   qint32 mirror) const {
    // A dance floor has no border cells, so the size is the plain cell count times the pitch.
    const qint32 w = Mul(length_h, kTableCellPitch), h = Mul(length_v, kTableCellPitch);
    CheckTableCounts({length_h, length_v});
    CheckTableGrid(length_h, length_v);
    auto floor = std::make_unique<TQV_Dancefloor>(nullptr, TGPRect{0, 0, w, h});
    TTableParams p;
    p.length_v = length_v;
    p.length_h = length_h;
    p.SetTableImg(img);
    p.rotate = rotate;
    p.mirror = mirror;
    floor->SetCreationParams(p);
    floor->SetETableShape(tsDFLOOR);
    if (TableStyleManager) floor->SetESegmentImages(TableStyleManager->GetSegmentImages(img));
    // The cells are laid column by column. They are flagged for seats, but no seat pass is run on
    // them here.
    for (qint32 c = 0; c < length_h; ++c)
        for (qint32 r = 0; r < length_v; ++r)
            floor->AddSegment(Mul(c, kTableCellPitch), Mul(r, kTableCellPitch), ts_CS, true);
    floor->SetLabelRect({0, 0, w, h});
    floor->SetELabel(QStringLiteral(" "));
    ApplyDancefloorRotateMirror(*floor, rotate, mirror);
    return floor;
}

void TQV_TableFactory::ApplyDancefloorRotateMirror(TQV_Dancefloor& floor, qint32 rotate,
                                                   qint32 mirror) const {
    TurnMirrorAndFit(floor, rotate, mirror);
}

// ---- Custom tables -------------------------------------------------------------------------

bool TQV_TableFactory::ContainsTable(const TQV_Object* obj) const {
    // The object passed in is examined whatever its type, but among children only tables, groups
    // and segments are followed, so a table below a child of another type is not found. A null
    // object contains none.
    if (!obj) return false;
    if (obj->EObjType() == qvTable) return true;
    for (qint32 i = 0; i < obj->GetChildCount(); ++i) {
        const TQV_Object* child = obj->GetChild(i);
        const TObjectType t = child->EObjType();
        if ((t == qvTable || t == qvObjGroup || t == qvSegment) && ContainsTable(child))
            return true;
    }
    return false;
}

// Goes depth first, an object before its children, so the cells enter the table in the order of
// the object tree, which becomes their drawing order. Objects that yield no cell are passed over,
// but their groups and segments are still searched. obj must not be null.
void TQV_TableFactory::CollectDesignerSegments(TQV_Table& table, TQV_Object* obj) const {
    if (obj->EObjType() == qvSegment)
        if (const auto* cell = dynamic_cast<const TQV_SegmentObject*>(obj))
            if (std::unique_ptr<TTableSegment> seg = cell->CreateTableSegment())
                table.AppendSegment(std::move(seg));
    for (qint32 i = 0; i < obj->GetChildCount(); ++i) {
        TQV_Object* child = obj->GetChild(i);
        if (child->EObjType() == qvObjGroup || child->EObjType() == qvSegment)
            CollectDesignerSegments(table, child);
    }
}

// Custom cells are themselves the seat pictures, so seats are made directly on them, with side,
// label position and roundness taken from the cell. Nothing is appended to the cell list during
// the loop; AddSeat extends only the seat list.
void TQV_TableFactory::AddCustomSeats(TQV_Table& table) const {
    for (auto& cell : table.Segments()) {
        if (!cell->IsSeat()) continue;
        TQV_Seat* seat = TQV_Seat::CreateSeat(&table, cell->FRect, cell->GetSeatOrient(),
                                              cell->GetLabelPos(), cell->IsCircSeat());
        // The seat takes on the cell's own rotation, so that it is turned like its picture.
        seat->RotateRelative(cell->FRotationAngle);
        cell->FSeatIdx = table.AddSeat(seat);
    }
}

// Returns null without a message when there is no object, and null after telling the user when the
// object contains a table; callers have to expect both. The new table gets cells of its own, but
// the object's children may be left in a new order by the sorting.
std::unique_ptr<TQV_Table> TQV_TableFactory::CreateCustomTable(TQV_Object* obj) const {
    if (!obj) return nullptr;
    if (ContainsTable(obj)) {
        PlanShell().ShowInformationFmt(QStringLiteral("TE_SAVE_CONTAINS_TABLES"), {}, 0);
        return nullptr;
    }
    // The cells go over in the designer's drawing order (chairs above table tops), which the
    // designer brings about lazily: sort now, whatever was added last.
    obj->EnsureTreeNumbering();
    if (auto* group = dynamic_cast<TQV_TEObjectGroup*>(obj)) group->SortObjects();
    auto table = std::make_unique<TQV_Table>(nullptr, TGPRect{0, 0, 0, 0});
    table->SetETableShape(tsCUSTOM);
    CollectDesignerSegments(*table, obj);
    AddCustomSeats(*table);
    // Needs the cells and seats in place, as the table started with an empty rectangle.
    // ShiftToOrigin then moves both together: a layout whose bounds begin at (120, 80) is moved by
    // (-120, -80).
    table->AdjustSize();
    table->ShiftToOrigin();
    return table;
}

} // namespace qv
