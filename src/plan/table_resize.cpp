// Resizing tables by rebuilding them: a resize handle moved by whole cell pitches adds or
// removes cells through the factory's layouts, and the rebuilt contents replace the table's own.

#include "eventdata/room_seating.h"
#include "foundation/checked.h"
#include "foundation/errors.h"
#include "plan/dance_floor.h"
#include "plan/guest.h"
#include "plan/plan_services.h"
#include "plan/seat.h"
#include "plan/table.h"
#include "plan/table_factory.h"
#include "plan/table_params.h"

#include <algorithm>

namespace qv {

std::unique_ptr<QList<TQV_Guest*>> PendingResizeGuests;
std::vector<TSeatSettings> PendingResizeSeats;

namespace {

constexpr qint32 kDesk = 140;
constexpr qint32 kDeskHalf = 70;

// Raises a count to at least min.
qint32 AtLeast(qint32 v, qint32 min) {
    return v < min ? min : v;
}

// Moves a side's seat count with the side's length; a side without seats stays without.
void AdjustSideCount(qint32& v, qint32 delta) {
    if (v > 0) v = AtLeast(CheckedAdd(v, delta), 1);
}

// Gives target the rebuilt object's creation values, size and label, drops the rebuilt object
// and has target drawn afresh.
template <class T> void AdoptRebuiltFrame(T& target, std::unique_ptr<T> rebuilt) {
    target.SetCreationParams(rebuilt->CreationParams());
    target.SetWidth(rebuilt->EWidth());
    target.SetHeight(rebuilt->EHeight());
    target.SetLabelRect(rebuilt->ELabelRect());
    rebuilt.reset();
    target.InvalidatePicture();
    target.ReleaseImageCache();
    target.TreeChange();
}

void AdjustTableParams(TTableParams& p, qint32 dx, qint32 dy) {
    p.seats_h = AtLeast(CheckedAdd(p.seats_h, dx), 1);
    p.seats_v = AtLeast(CheckedAdd(p.seats_v, dy), 1);
    p.length_h = AtLeast(CheckedAdd(p.length_h, dx), 1);
    p.length_v = AtLeast(CheckedAdd(p.length_v, dy), 1);
    AdjustSideCount(p.seats_l, dy);
    AdjustSideCount(p.seats_r, dy);
    AdjustSideCount(p.seats_t, dx);
    AdjustSideCount(p.seats_b, dx);
    AdjustSideCount(p.seats_h2, dx);
}

void AdjustSeminarParams(TTableParams& p, qint32 dx, qint32 dy) {
    if (p.seats_t > 0 || p.seats_b > 0) {
        p.length_h = AtLeast(CheckedAdd(p.length_h, dx), 1);
        p.length_v = 0;
    }
    if (p.seats_l > 0 || p.seats_r > 0) {
        p.length_v = AtLeast(CheckedAdd(p.length_v, dy), 1);
        p.length_h = 0;
    }
}

void ClampUTableParams(TTableParams& p) {
    p.seats_h = AtLeast(p.seats_h, 2);
    p.length_h = AtLeast(p.length_h, 2);
    p.seats_v = AtLeast(p.seats_v, 4);
    p.length_v = AtLeast(p.length_v, 4);
    if (p.seats_h2 > 0) p.seats_h2 = AtLeast(p.seats_h2, 2);
}

// The cell deltas of a grid shape (not a seminar): the parameters describe the unturned layout,
// so a quarter-turned object reads its width change as a change of its vertical counts.
void GridDeltas(const TTableParams& p, qint32 dw, qint32 dh, qint32& dX, qint32& dY) {
    if (CreationQuarterTurns(p.rotate) % 2 == 0) {
        dX = dw / kTableCellPitch;
        dY = dh / kTableCellPitch;
    } else {
        dX = dh / kTableCellPitch;
        dY = dw / kTableCellPitch;
    }
}

bool FactoryResizeHandler(TQV_Table& table, qint32 tablewidth, qint32 tableheight) {
    return TableFactory && TableFactory->ResizeTable(&table, tablewidth, tableheight);
}

// The edges of a dance floor: right and bottom grow the floor, left and top keep the opposite
// edge in place and are refused when the dragged edge would come below 1.
bool FloorResizeHandler(TQV_Dancefloor& floor, THitTestRegion region, qint32 dx, qint32 dy) {
    if (!TableFactory) return false;
    const TGPRect r = floor.ERect();
    switch (region) {
    case htRHandle:
        return TableFactory->ResizeDancefloor(&floor, CheckedAdd(r.Width, dx), r.Height);
    case htBHandle:
        return TableFactory->ResizeDancefloor(&floor, r.Width, CheckedAdd(r.Height, dy));
    case htLHandle:
        if (qint64(r.X) + dx < 1 ||
            !TableFactory->ResizeDancefloor(&floor, CheckedSub(r.Width, dx), r.Height))
            return false;
        floor.MoveAbsolute(CheckedSub(CheckedAdd(r.X, r.Width), floor.EWidth()), r.Y);
        floor.ShiftRotCenter(float(CheckedSub(floor.EWidth(), r.Width)), 0.0f);
        return true;
    case htTHandle:
        if (qint64(r.Y) + dy < 1 ||
            !TableFactory->ResizeDancefloor(&floor, r.Width, CheckedSub(r.Height, dy)))
            return false;
        floor.MoveAbsolute(r.X, CheckedSub(CheckedAdd(r.Y, r.Height), floor.EHeight()));
        floor.ShiftRotCenter(0.0f, float(CheckedSub(floor.EHeight(), r.Height)));
        return true;
    default:
        return false;
    }
}

} // namespace

// The layout of the table's shape from the given parameters, with the table's style and seat
// shape. Round-seat tables keep their round seats when rebuilt.
std::unique_ptr<TQV_Table> TQV_TableFactory::RebuildTable(const TQV_Table& table,
                                                          const TTableParams& p) const {
    const QString style = p.TableImg();
    const bool circ = table.ECircSeats();
    switch (table.ETableShape()) {
    case tsRECT:
        return CreateRectTable(p.length_v, p.length_h, p.seats_l, p.seats_t, p.seats_r, p.seats_b,
                               style, p.rotate, p.mirror, circ);
    case tsLSHAPE:
        return CreateLTable(p.seats_h, p.seats_v, p.b_width, p.r_width, style, p.rotate, p.mirror,
                            circ);
    case tsUSHAPE: {
        TTableParams u = p;
        ClampUTableParams(u);
        return CreateUTable(u.seats_h, u.seats_v, u.seats_h2, u.b_width, style, u.bBool1 != 0,
                            u.bBool2 != 0, u.rotate, u.mirror, circ);
    }
    case tsSEATROW:
        return CreateSeatRow(p.length_h, p.length_v, p.b_width, p.r_width, style, p.rotate,
                             p.mirror, circ);
    case tsBEERTENT:
        return CreateBeerTentTable(p.length_h, p.seats_t, p.seats_b, style, p.rotate, p.mirror,
                                   circ);
    case tsSEMINAR:
        return CreateSeminarTable(p.length_h, p.length_v, p.seats_t, p.seats_l, p.seats_b,
                                  p.seats_r, style, p.rotate, p.mirror, circ);
    default:
        return nullptr;
    }
}

bool TQV_TableFactory::ResizeTable(TQV_Table* table, qint32 tablewidth, qint32 tableheight) const {
    if (!table || !table->CanResize()) return false;
    const TTableParams& stored = table->CreationParams();
    const qint32 dw = CheckedSub(tablewidth, table->EWidth());
    const qint32 dh = CheckedSub(tableheight, table->EHeight());
    qint32 dX = 0, dY = 0;
    if (table->ETableShape() == tsSEMINAR) {
        // A column of desks grows by chairs' width sideways and by desks downwards.
        const bool column = stored.seats_l > 0 || stored.seats_r > 0;
        dX = dw / (column ? kDeskHalf : kDesk);
        dY = dh / (column ? kDesk : kDeskHalf);
    } else {
        GridDeltas(stored, dw, dh, dX, dY);
    }
    if (dX == 0 && dY == 0) return false;

    TTableParams params = stored;
    std::unique_ptr<TQV_Table> rebuilt;
    try {
        if (table->ETableShape() == tsSEMINAR)
            AdjustSeminarParams(params, dX, dY);
        else
            AdjustTableParams(params, dX, dY);
        // Parameters from a damaged file are not trusted with a rebuild.
        if (!TableParamsInBounds(stored) || !TableParamsInBounds(params)) return false;
        rebuilt = RebuildTable(*table, params);
    } catch (const ERangeError&) {
        return false;
    } catch (const EOverflowError&) {
        return false;
    }
    if (!rebuilt) return false;

    // The first rebuild of a drag records who sat where and how each seat was set; later
    // ones find the records.
    if (!PendingResizeGuests) {
        auto guests = std::make_unique<QList<TQV_Guest*>>();
        PendingResizeSeats.clear();
        for (TQV_Seat* seat : table->Seats()) {
            guests->append(seat->GetGuest());
            PendingResizeSeats.push_back(seat->Settings());
        }
        PendingResizeGuests = std::move(guests);
    }

    // Out with the old cells and seats (last to first); other children, such as elements kept
    // from a file, stay...
    table->Segments().clear();
    const TQV_SeatList oldseats = table->Seats();
    for (TQV_Seat* seat : oldseats)
        table->RemoveSeat(seat);
    for (auto it = oldseats.rbegin(); it != oldseats.rend(); ++it)
        delete *it; // leaves the child list by itself
    // ...in with the rebuilt ones; the table keeps its position, identity, names and labels.
    table->Segments() = std::move(rebuilt->Segments());
    const TQV_SeatList newseats = rebuilt->Seats();
    for (TQV_Seat* seat : newseats)
        rebuilt->RemoveSeat(seat);
    while (rebuilt->GetChildCount() > 0) {
        std::unique_ptr<TQV_Object> child = rebuilt->RemoveChild(rebuilt->GetFirstChild());
        table->AddChild(child.release());
    }
    for (TQV_Seat* seat : newseats)
        table->AddSeat(seat);
    const qsizetype carried = std::min(newseats.size(), qsizetype(PendingResizeSeats.size()));
    for (qsizetype i = 0; i < carried; ++i)
        newseats[i]->SetSettings(PendingResizeSeats[size_t(i)]);
    AdoptRebuiltFrame(*table, std::move(rebuilt));
    return true;
}

bool TQV_TableFactory::ResizeDancefloor(TQV_Dancefloor* table, qint32 tablewidth,
                                        qint32 tableheight) const {
    if (!table) return false;
    qint32 dX = 0, dY = 0;
    GridDeltas(table->CreationParams(), CheckedSub(tablewidth, table->EWidth()),
               CheckedSub(tableheight, table->EHeight()), dX, dY);
    if (dX == 0 && dY == 0) return false;
    TTableParams p = table->CreationParams();
    std::unique_ptr<TQV_Dancefloor> rebuilt;
    try {
        AdjustTableParams(p, dX, dY);
        if (!TableParamsInBounds(table->CreationParams()) || !TableParamsInBounds(p)) return false;
        rebuilt = CreateDancefloor(p.length_h, p.length_v, p.TableImg(), p.rotate, p.mirror);
    } catch (const ERangeError&) {
        return false;
    } catch (const EOverflowError&) {
        return false;
    }
    table->Segments() = std::move(rebuilt->Segments());
    AdoptRebuiltFrame(*table, std::move(rebuilt));
    return true;
}

void FinishTableResize(TQV_Table& table) {
    if (!PendingResizeGuests) return;
    const std::unique_ptr<QList<TQV_Guest*>> guests = std::move(PendingResizeGuests);
    PendingResizeSeats.clear();
    TRoomSeating* seating = CurrentRoomSeating();
    if (!seating) return;
    const TQV_SeatList& seats = table.Seats();
    QList<TQV_Guest*> displaced;
    for (qsizetype i = 0; i < guests->size(); ++i) {
        TQV_Guest* guest = guests->at(i);
        if (!guest) continue;
        if (i >= seats.size() || !seating->RestoreSeatLink(seats[i], guest))
            displaced.append(guest);
    }
    for (TQV_Seat* seat : seats) {
        if (displaced.isEmpty()) break;
        if (!seat->IsHidden() && !seat->IsBlocked() && !seat->GetGuest())
            seating->RestoreSeatLink(seat, displaced.takeFirst());
    }
    PlanShell().UpdateGuestTree();
}

// The factory answers the resize handles of tables while it lives.
TQV_TableFactory::TQV_TableFactory() {
    TQV_Table::SetResizeHandler(&FactoryResizeHandler);
    TQV_Dancefloor::SetResizeHandler(&FloorResizeHandler);
}

TQV_TableFactory::~TQV_TableFactory() {
    TQV_Table::SetResizeHandler(nullptr);
    TQV_Dancefloor::SetResizeHandler(nullptr);
}

} // namespace qv
