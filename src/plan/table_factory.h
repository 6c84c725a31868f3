#pragma once

// The table factory: lays out tables of every fixed shape and dance floors as grids of style
// cells from a handful of integers, seats the tables, keeps the parameters in the object so that
// it can be rebuilt at another size (table_resize.cpp), and turns a design of the table designer
// into a custom table. The factory holds no state; every Create... returns a new object that the
// caller owns.
//
// One cell is 60 x 60 plan units (the seat pitch), seminar desks 70 x 70; the size of every cell
// laid out comes from the style's picture of its type (0 x 0 when the style has none). Counts of
// 0 or less simply lay no cells; arithmetic that overflows raises EOverflowError and the object
// under construction is freed. Counts beyond the bounds of table_params.h (more than 500 along a
// side, a grid of more than 20,000 cells) and a negative U table width raise ERangeError before
// anything is built.

#include "plan/plan_types.h"
#include "plan/seat.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

namespace qv {

// One cell of a built table: the seat pitch.
inline constexpr qint32 kTableCellPitch = 60;

class TQV_Dancefloor;
class TQV_Guest;
class TQV_Object;
class TQV_Table;
struct TTableParams;

class TQV_TableFactory {
public:
    // Installs the resize handler of tables (and dance floors) while it lives.
    TQV_TableFactory();
    ~TQV_TableFactory();
    TQV_TableFactory(const TQV_TableFactory&) = delete;
    TQV_TableFactory& operator=(const TQV_TableFactory&) = delete;

    // ---- Grid shapes -----------------------------------------------------------------------
    // rotate: quarter turns applied after the layout; mirror: 1 horizontal, 2 vertical, 3 both.
    std::unique_ptr<TQV_Table> CreateRectTable(qint32 length_v, qint32 length_h, qint32 seats_l,
                                               qint32 seats_t, qint32 seats_r, qint32 seats_b,
                                               const QString& table_img, qint32 rotate,
                                               qint32 mirror, bool bCircSeats) const;
    std::unique_ptr<TQV_Table> CreateBeerTentTable(qint32 length_h, qint32 seats_t, qint32 seats_b,
                                                   const QString& table_img, qint32 rotate,
                                                   qint32 mirror, bool bCircSeats) const;
    // Seat values per desk side: 0 or less none, 1 one centred seat, more two seats.
    std::unique_ptr<TQV_Table> CreateSeminarTable(qint32 length_h, qint32 length_v, qint32 seats_t,
                                                  qint32 seats_l, qint32 seats_b, qint32 seats_r,
                                                  const QString& table_img, qint32 rotate,
                                                  qint32 mirror, bool bCircSeats) const;
    std::unique_ptr<TQV_Table> CreateLTable(qint32 seats_h, qint32 seats_v, qint32 seats_bottom,
                                            qint32 seats_right, const QString& table_img,
                                            qint32 rotate, qint32 mirror, bool bCircSeats) const;
    std::unique_ptr<TQV_Table> CreateUTable(qint32 seats_h, qint32 seats_v, qint32 seats_h2,
                                            qint32 table_width, const QString& table_img,
                                            bool bNoEndSeat, bool bNoInnerSeats, qint32 rotate,
                                            qint32 mirror, bool bCircSeats) const;
    std::unique_ptr<TQV_Table> CreateSeatRow(qint32 seats_h, qint32 seats_v,
                                             qint32 seats_distance_h, qint32 seats_distance_v,
                                             const QString& table_img, qint32 rotate, qint32 mirror,
                                             bool bCircSeats) const;
    std::unique_ptr<TQV_Dancefloor> CreateDancefloor(qint32 length_h, qint32 length_v,
                                                     const QString& img, qint32 rotate,
                                                     qint32 mirror) const;

    // ---- Round shapes (no creation parameters, never turned here) ---------------------------
    // diameter 0: the diameter that gives the seats a pitch of 60 on the rim.
    std::unique_ptr<TQV_Table> CreateRoundTable(qint32 seats, qint32 diameter,
                                                const QString& table_img, bool bCircSeats) const;
    std::unique_ptr<TQV_Table> CreateEllipticTable(qint32 seats, qint32 diameterx, qint32 diametery,
                                                   const QString& table_img, bool bCircSeats) const;

    // ---- Other sources ---------------------------------------------------------------------
    // The first plan object of the XML text; nullptr when the text holds none or is refused,
    // with the reader's message (naming the line) in errormsg.
    std::unique_ptr<TQV_Object> CreateFromXML(const QByteArray& xmltext, QString& errormsg) const;
    // A table of shape tsCUSTOM from the designer cells below obj (a designer group or cell).
    // A design that contains a table shows "TE_SAVE_CONTAINS_TABLES" and gives nullptr.
    std::unique_ptr<TQV_Table> CreateCustomTable(TQV_Object* obj) const;

    // ---- Resizing (table_resize.cpp) -------------------------------------------------------
    // Rebuilds the table at the size nearest to tablewidth x tableheight in whole cells; false,
    // and the table unchanged, when the size is less than a cell away or the shape cannot be
    // resized, also when the stored parameters are out of bounds or the new size would be. The
    // guests of the seats are kept in PendingResizeGuests by the first rebuild.
    bool ResizeTable(TQV_Table* table, qint32 tablewidth, qint32 tableheight) const;
    bool ResizeDancefloor(TQV_Dancefloor* table, qint32 tablewidth, qint32 tableheight) const;

private:
    void AddEdgeSeats(TQV_Table& table) const;
    void AddCentreSeats(TQV_Table& table) const;
    void AddSeminarSeats(TQV_Table& table) const;
    void ApplyRotateMirror(TQV_Table& table, qint32 rotate, qint32 mirror) const;
    void ApplyDancefloorRotateMirror(TQV_Dancefloor& floor, qint32 rotate, qint32 mirror) const;
    void AddCustomSeats(TQV_Table& table) const;
    void CollectDesignerSegments(TQV_Table& table, TQV_Object* obj) const;
    bool ContainsTable(const TQV_Object* obj) const;
    std::unique_ptr<TQV_Table> RebuildTable(const TQV_Table& table,
                                            const TTableParams& params) const;
};

// The quarter turns a stored rotate value stands for: 0 to 3, 0 for a value below 1. Layouts
// turn by it and resizing reads its handle deltas by it.
qint32 CreationQuarterTurns(qint32 rotate);

// The process-wide factory; null until CreateTableFactory.
extern TQV_TableFactory* TableFactory;
void CreateTableFactory();
void FreeTableFactory();

// Start and end of the plan-object unit: the table factory, then the table style manager;
// freed in the reverse order, together with a pending resize guest list.
void InitPlanObjectUnit();
void FreePlanObjectUnit();

// ---- Seats across a resize drag -------------------------------------------------------------
// Recorded by the first rebuild of a resize drag, from the table as it was before the drag;
// null and empty when no resize is under way. PendingResizeGuests holds the guest of every seat
// by seat index (nullptr for a free seat); PendingResizeSeats the settings of every seat, which
// each rebuild of the drag gives to the new seat of the same index.
extern std::unique_ptr<QList<TQV_Guest*>> PendingResizeGuests;
extern std::vector<TSeatSettings> PendingResizeSeats;
// End of a resize drag: the recorded guests sit again and the records are forgotten. This is
// not a move by hand, so a printed ticket does not stop it: each guest takes the seat of his
// former index; a guest whose index the smaller table no longer has takes the first free seat
// that is neither hidden nor blocked, and is left unseated when there is none. Nothing without
// a record.
void FinishTableResize(TQV_Table& table);

} // namespace qv
