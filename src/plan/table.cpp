/*
 * Builds, edits, measures, turns and stores a table of a seating plan. A table keeps drawing cells
 * in FSegments, child objects in the object tree and, in FSeats, pointers to the seats attached to
 * it. Reading creates the table from its attributes first, then its cells and children, and
 * applies the stored angle when the element ends. An angle is split in two: whole quarter turns
 * are worked into the rectangles of cells and children and counted in FTurnCount, while the rest
 * stays a rotation. Code that changes the angle, the cells or the copied state must keep
 * FTurnCount in step with what the rectangles already contain.
 */
#include "plan/table.h"

#include "eventdata/generic_data_set.h"
#include "foundation/checked.h"
#include "foundation/conversions.h"
#include "foundation/errors.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "foundation/qv_assert.h"
#include "plan/cell_geometry.h"
#include "plan/dance_floor.h"
#include "plan/designer_objects.h"
#include "plan/guest.h"
#include "plan/plan_xml.h"
#include "plan/seat.h"
#include "plan/table_picture_cache.h"
#include "plan/table_styles.h"
#include "plan/value_names.h"

#include <QIODevice>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace qv {

namespace {

// Style looked up for a table element that has no segment-type attribute. WriteXMLAttributes
// leaves that attribute out when the style is missing or has no name, so such a table comes back
// with this style.
const QString kDefaultStyle = QStringLiteral("rctable2");

// Fill cells are drawn without an outline (line width 0); their line colour is opaque black,
// the colour a cell read from a file takes, so that a table reads back as it was written.
constexpr quint32 kNoOutline = 0xFF000000u;

// One handler shared by all tables, null until SetResizeHandler is called. While it is null the
// four resize methods return false and change nothing.
TQV_Table::TResizeHandler gResizeHandler = nullptr;

// Quarter turns of a table at angle degrees: 0 from -45 to 44, 1 from 45 to 134 and so on,
// always 0..3 (angles outside 0..359, as files may hold them, count like their normalised
// value).
qint32 QuarterTurnsOf(qint64 angle) {
    // Adding 45 puts the change of quarter in the middle between two right angles: 100 gives 145 /
    // 90 = 1. 350 gives 395 / 90 = 4, which the next line wraps to 0.
    const qint64 q = (angle + 45) / 90;
    return qint32(((q % 4) + 4) % 4);
}

// Mirrors within the owner's own coordinates, about the lines at hw and hh. With hw = 50, a
// rectangle at X = 10 and 20 wide (10 to 30) moves to 100 - 10 - 20 = 70 (70 to 90). The sum runs
// in 64 bits so that doubling hw cannot overflow before CheckedNarrow sees the result.
TGPRect MirrorRect(const TGPRect& r, bool bX, bool bY, qint32 hw, qint32 hh) {
    TGPRect m = r;
    if (bX) m.X = CheckedNarrow<qint32>(2 * qint64(hw) - r.X - r.Width);
    if (bY) m.Y = CheckedNarrow<qint32>(2 * qint64(hh) - r.Y - r.Height);
    return m;
}

// Looks up what a cell type becomes: column 0 is the left-right mirror, 1 the top-bottom mirror,
// and any other value a clockwise quarter turn. Four turns lead back to the start, as in ts_TL,
// ts_TR, ts_BR, ts_BL, ts_TL; a new row has to keep that cycle.
TTableSegmentType MapSegmentType(TTableSegmentType t, int column) {
    struct TRow {
        TTableSegmentType From, MX, MY, Q;
    };
    static constexpr TRow rows[] = {
        {ts_TL, ts_TR, ts_BL, ts_TR},     {ts_TR, ts_TL, ts_BR, ts_BR},
        {ts_BL, ts_BR, ts_TL, ts_TL},     {ts_BR, ts_BL, ts_TR, ts_BL},
        {ts_TE, ts_TE, ts_BE, ts_RE},     {ts_BE, ts_BE, ts_TE, ts_LE},
        {ts_LE, ts_RE, ts_LE, ts_TE},     {ts_RE, ts_LE, ts_RE, ts_BE},
        {ts_LT, ts_RT, ts_LB, ts_RT},     {ts_RT, ts_LT, ts_RB, ts_RB},
        {ts_LB, ts_RB, ts_LT, ts_LT},     {ts_RB, ts_LB, ts_RT, ts_LB},
        {ts_TS, ts_TS, ts_BS, ts_RS},     {ts_BS, ts_BS, ts_TS, ts_LS},
        {ts_LS, ts_RS, ts_LS, ts_TS},     {ts_RS, ts_LS, ts_RS, ts_BS},
        {ts_TSc, ts_TSc, ts_BSc, ts_RSc}, {ts_BSc, ts_BSc, ts_TSc, ts_LSc},
        {ts_LSc, ts_RSc, ts_LSc, ts_TSc}, {ts_RSc, ts_LSc, ts_RSc, ts_BSc},
    };
    for (const TRow& r : rows)
        if (r.From == t) return column == 0 ? r.MX : column == 1 ? r.MY : r.Q;
    // A type without a row is returned unchanged, so it looks the same after mirroring or turning.
    return t;
}

// Same column scheme as MapSegmentType, for the side of the table a seat is on. A quarter turn
// takes left to top, top to right, right to bottom and bottom to left, the same direction in which
// the cell types turn.
TSeatOrientation MapOrient(TSeatOrientation o, int column) {
    struct TRow {
        TSeatOrientation From, MX, MY, Q;
    };
    static constexpr TRow rows[] = {
        {soLeftOfTable, soRightOfTable, soLeftOfTable, soTopOfTable},
        {soTopOfTable, soTopOfTable, soBottomOfTable, soRightOfTable},
        {soRightOfTable, soLeftOfTable, soRightOfTable, soBottomOfTable},
        {soBottomOfTable, soBottomOfTable, soTopOfTable, soLeftOfTable},
    };
    for (const TRow& r : rows)
        if (r.From == o) return column == 0 ? r.MX : column == 1 ? r.MY : r.Q;
    return o;
}

// Turns and mirrors the side of the seat its label is on. It has to follow the same direction as
// MapOrient, or labels would end up on a different side relative to their seats after a turn.
TSeatLabelPosition MapLabelPos(TSeatLabelPosition p, int column) {
    struct TRow {
        TSeatLabelPosition From, MX, MY, Q;
    };
    static constexpr TRow rows[] = {
        {slpOnTop, slpOnTop, slpOnBottom, slpOnRight},
        {slpOnBottom, slpOnBottom, slpOnTop, slpOnLeft},
        {slpOnLeft, slpOnRight, slpOnLeft, slpOnTop},
        {slpOnRight, slpOnLeft, slpOnRight, slpOnBottom},
    };
    for (const TRow& r : rows)
        if (r.From == p) return column == 0 ? r.MX : column == 1 ? r.MY : r.Q;
    return p;
}

// Goes through the object's setters instead of writing its rectangle directly; rotate and mirror
// use it for children of any kind.
void SetObjectRect(TQV_Object* obj, const TGPRect& r) {
    obj->MoveAbsolute(r.X, r.Y);
    obj->SetWidth(r.Width);
    obj->SetHeight(r.Height);
}

} // namespace

// ---- Names and remapping tables ------------------------------------------------------------

TTableSegmentType SegmentTypeMirrorX(TTableSegmentType t) {
    return MapSegmentType(t, 0);
}
TTableSegmentType SegmentTypeMirrorY(TTableSegmentType t) {
    return MapSegmentType(t, 1);
}
TTableSegmentType SegmentTypeQuarterTurn(TTableSegmentType t) {
    return MapSegmentType(t, 2);
}
TSeatOrientation SeatOrientMirrorX(TSeatOrientation o) {
    return MapOrient(o, 0);
}
TSeatOrientation SeatOrientMirrorY(TSeatOrientation o) {
    return MapOrient(o, 1);
}
TSeatOrientation SeatOrientQuarterTurn(TSeatOrientation o) {
    return MapOrient(o, 2);
}
TSeatLabelPosition LabelPosMirrorX(TSeatLabelPosition p) {
    return MapLabelPos(p, 0);
}
TSeatLabelPosition LabelPosMirrorY(TSeatLabelPosition p) {
    return MapLabelPos(p, 1);
}
TSeatLabelPosition LabelPosQuarterTurn(TSeatLabelPosition p) {
    return MapLabelPos(p, 2);
}

// For these shapes rotate leaves cells and children alone and GetRotAngle reports the whole angle,
// to be applied as a rotation. SetAngle, rotate and GetRotAngle all ask this function; if they
// disagreed about a shape, its quarter turns would be applied twice or not at all.
bool TableShapeTurnsOnlyWhenDrawn(TTableShape shape) {
    return shape == tsROUND || shape == tsCUSTOM || shape == tsBEERTENT || shape == tsSEMINAR;
}

void TQV_Table::SetResizeHandler(TResizeHandler handler) {
    gResizeHandler = handler;
}

// ---- Construction --------------------------------------------------------------------------

TQV_Table::TQV_Table(TQV_Object* aParent, const TGPRect& ARect)
    : TQV_Object(qvTable, aParent, ARect) {}

// Starts with an empty rectangle; CreateFromXML uses this constructor and then reads the common
// attributes into the object.
TQV_Table::TQV_Table(const QUuid& guid, TQV_Object* aParent)
    : TQV_Object(guid, qvTable, aParent, TGPRect{}) {}

TQV_Table::~TQV_Table() {
    // The picture cache is told while the table's members are still intact, before cells and seat
    // links are cleared.
    TTablePictureCache::Forget(this);
    FSegments.clear();
    // The seats are freed with the children; they must not point back at a table that is gone.
    for (TQV_Seat* seat : FSeats)
        seat->SetETable(nullptr);
    FSeats.clear();
}

TQV_Table* TQV_Table::CreateFromXML(TQV_Object* aParent, const QXmlStreamAttributes& xmlattribs) {
    const auto attr = [&](const char* name) {
        return XmlAttribute(xmlattribs, QLatin1StringView(name));
    };
    // Read into a table without a parent first: should an attribute be refused, nothing has
    // entered the tree.
    std::unique_ptr<TQV_Table> table(new TQV_Table(ReadGuidfromAttribs(xmlattribs), nullptr));
    // The common attributes (rectangle, texts, hint, user flag) as every object writes them.
    table->ReadXMLAttributes(xmlattribs);

    const QString style = HasXmlAttribute(xmlattribs, QLatin1StringView("segment-type"))
                              ? attr("segment-type")
                              : kDefaultStyle;
    // Without a style manager the table keeps the image list it was constructed with.
    if (TableStyleManager) table->FSegmentImages = TableStyleManager->GetSegmentImages(style);

    table->FLoadAngle = ReadXmlInt(xmlattribs, "angle", 0);
    // The cells and seats that follow in the file are stored already turned. Counting their
    // quarter turns now makes the later SetAngle see no difference, so it does not turn them a
    // second time.
    table->FTurnCount = QuarterTurnsOf(NormalizeAngle(table->FLoadAngle));
    table->FCircSeats = StrToBoolDefault(attr("round-seats"), false);
    table->FLabelRect = {ReadXmlPlanValue(xmlattribs, "label-left"), ReadXmlPlanValue(xmlattribs, "label-top"),
                         ReadXmlPlanValue(xmlattribs, "label-width"),
                         ReadXmlPlanValue(xmlattribs, "label-height")};
    // The seat order picks the direction of numbering; any other value reads as clockwise.
    const qint32 order = ReadXmlInt(xmlattribs, "seat-order", 0);
    table->FSeatOrder = order == snoCounterClockwise ? snoCounterClockwise : snoClockwise;
    table->FTableShape = TableShapeFromName(attr("shape"));
    if (table->FTableShape != tsUnknown && table->FTableShape != tsCUSTOM &&
        HasXmlAttribute(xmlattribs, QLatin1StringView("creation-params"))) {
        // Pair by pair from the start, at most the 80 bytes of the record; a pair that is not
        // hexadecimal raises EConvertError and the table is not read.
        QByteArray bytes = TableParamsToBytes(table->fCreationParams);
        const QByteArray read = HexToBytes(attr("creation-params").trimmed());
        // The record starts with the bytes of the default parameters and only the bytes read are
        // laid over them. A shorter value therefore leaves the tail at its defaults, and a longer
        // one cannot write past the record.
        std::memcpy(bytes.data(), read.constData(),
                    size_t(std::min<qsizetype>(read.size(), TableParamsSize)));
        BytesToTableParams(bytes, table->fCreationParams);
    }
    // The unique_ptr keeps ownership until AddChild has returned, so an exception there does not
    // leak the table. With a null parent the caller gets a table outside any tree.
    if (aParent) aParent->AddChild(table.get());
    return table.release();
}

void TQV_Table::RegisterXML() {
    RegisterPlanElement(
        QStringLiteral("table"),
        {[](TQV_Object* current, const QXmlStreamAttributes& attributes) -> TQV_Object* {
             return TQV_Table::CreateFromXML(current, attributes);
         },
         [](TQV_Object* obj) {
             // The stored angle is applied once the cells and seats are read; the quarter
             // turns already stored in the grid are counted and only the rest takes effect.
             if (auto* table = dynamic_cast<TQV_Table*>(obj))
                 if (table->FLoadAngle != 0) table->SetAngle(table->FLoadAngle);
         }});
    RegisterPlanElement(
        QStringLiteral("table-segment"),
        {[](TQV_Object* current, const QXmlStreamAttributes& attributes) -> TQV_Object* {
             // Cells belong to the table or dance floor being read; elsewhere the element is
             // skipped.
             if (auto* table = dynamic_cast<TQV_Table*>(current)) {
                 TTableSegment::CreateFromXML(table->FSegments, attributes);
                 // Cells are appended straight to FSegments here, past AppendSegment, so the
                 // change has to be marked by hand.
                 table->FModified = true;
             } else if (auto* floor = dynamic_cast<TQV_Dancefloor*>(current)) {
                 floor->ReadSegmentXML(attributes);
             }
             // A cell is no plan object, so there is none to hand back for the element.
             return nullptr;
         },
         nullptr});
}

// ---- Simple virtual operations -------------------------------------------------------------

QString TQV_Table::GetTypeID() const {
    return TypeID_Table;
}

qint32 TQV_Table::GetSeatCount() const {
    return qint32(FSeats.size());
}

// A table without seats gives null for any index. Once there are seats, the index has to pass
// CheckIndex.
TQV_Seat* TQV_Table::GetSeat(qint32 i) const {
    if (FSeats.isEmpty()) return nullptr;
    CheckIndex(i, FSeats.size());
    return FSeats[i];
}

// The name is chosen in order: that of the owning group, the table's own label, then the automatic
// name. Tables in one group thus share the group's name, which WriteDBKeys also stores as
// TABLENAME.
QString TQV_Table::GetTableIdent() const {
    TQV_Object* owner = GetOwningTable(const_cast<TQV_Table*>(this));
    // The owner != this test keeps the call from recursing into the same table without end.
    if (owner && owner != this && owner->EObjType() == qvObjGroup) return owner->GetTableIdent();
    if (!FLabel.isEmpty()) return FLabel;
    return GetAutoName();
}

QString TQV_Table::GetDisplayName() const {
    return GetTableIdent();
}

QString TQV_Table::GetAutoName() const {
    // Reading the index brings the room's numbering up to date first.
    const qint32 idx = const_cast<TQV_Table*>(this)->TableIdx();
    const QString fmt = LocalizeString(
        QStringLiteral("UI_LABELS"), QStringLiteral("AUTO_TABLE_NAME"), QStringLiteral("Table %d"));
    // The index counts from 0 and the displayed number from 1, so index 0 reads "Table 1" with the
    // fallback text.
    return FormatText(fmt, {qint64(idx) + 1});
}

QString TQV_Table::GetMetaData(const QString& fieldname) const {
    return FMetaData ? FMetaData->GetField(fieldname) : QString();
}

void TQV_Table::WriteDBKeys(TGenericDataSet& dataset) const {
    TQV_Object::WriteDBKeys(dataset);
    dataset.SetFieldAsGuid(QStringLiteral("tisch_ID"), FUniqueID);
    dataset.SetField(QStringLiteral("TABLENAME"), GetTableIdent());
}

// Takes the direction from the first seat alone, whatever sides the other seats are on. A first
// seat at the top and a table without seats both give 0.
qint32 TQV_Table::GetReportAngle() const {
    if (FSeats.isEmpty()) return 0;
    switch (FSeats.first()->ESeatOrient()) {
    case soLeftOfTable:
        return -270;
    case soRightOfTable:
        return -90;
    case soBottomOfTable:
        return -180;
    default:
        return 0;
    }
}

void TQV_Table::SetESegmentImages(TSegmentImageList* images) {
    FSegmentImages = images;
    FModified = true;
}

// ---- Cells ---------------------------------------------------------------------------------

TTableSegment* TQV_Table::AddSegment(qint32 x, qint32 y, TTableSegmentType segtype,
                                     bool bWithSeat) {
    return AppendSegment(NewImageCell(x, y, segtype, bWithSeat, FSegmentImages));
}

TTableSegment* TQV_Table::AddFillSegment(const TGPRect& ARect, quint32 FillColor) {
    return AppendSegment(TTableSegment::CreateRectFill(ARect, FillColor, kNoOutline, 0));
}

TTableSegment* TQV_Table::AddCircleSegment(const TGPRect& ARect, quint32 FillColor) {
    return AppendSegment(TTableSegment::CreateEllipseFill(ARect, FillColor, kNoOutline, 0));
}

TTableSegment* TQV_Table::AddRoundTableSegment(const TGPRect& ARect, quint32 FillColor) {
    return AppendSegment(TTableSegment::CreateRoundTable(ARect, FillColor));
}

TTableSegment* TQV_Table::AddTextSegment(const TGPRect& ARect, quint32 FillColor) {
    return AppendSegment(TTableSegment::CreateText(ARect, FillColor));
}

// The Add... methods all end here. The table takes ownership and the returned pointer is only
// borrowed: it stays valid while other cells are added, because the list holds pointers, and ends
// when the cell is removed or the table is destroyed.
TTableSegment* TQV_Table::AppendSegment(std::unique_ptr<TTableSegment> segment) {
    QV_ASSERT(segment);
    FSegments.push_back(std::move(segment));
    FModified = true;
    return FSegments.back().get();
}

// Destroys the cell, so the caller's pointer must not be used afterwards. A pointer that is not in
// the list is ignored and does not mark the table as modified.
void TQV_Table::RemoveSegment(TTableSegment* segment) {
    const auto it = std::find_if(FSegments.begin(), FSegments.end(),
                                 [segment](const auto& s) { return s.get() == segment; });
    if (it == FSegments.end()) return;
    FSegments.erase(it);
    FModified = true;
}

TTableSegment* TQV_Table::GetSegment(qint32 i) const {
    CheckIndex(i, qsizetype(FSegments.size()));
    return FSegments[size_t(i)].get();
}

// ---- Seats ---------------------------------------------------------------------------------

qint32 TQV_Table::AddSeat(TQV_Seat* Seat) {
    // Attaches the seat without making it a child; the object tree is not touched here. The ID
    // counts from 1 and the returned index from 0: the third seat gets the ID "3" and the call
    // returns 2.
    QV_ASSERT(Seat);
    FSeats.append(Seat);
    Seat->SetETable(this);
    Seat->SetSeatID(QString::number(FSeats.size()));
    return qint32(FSeats.size() - 1);
}

TTableShape TQV_Table::GetSeatTableShape() const {
    return FTableShape;
}

void TQV_Table::RemoveSeat(TQV_Seat* Seat) {
    // Only detaches the seat and does not delete it. A seat that is not in the list keeps its
    // table pointer.
    if (FSeats.removeOne(Seat)) Seat->SetETable(nullptr);
}

// Adds to the values passed in, so one pair of counters can run over several tables and must be
// set by the caller beforehand. Hidden and blocked seats are left out of totalcount, but a guest
// on one still counts as occupied.
void TQV_Table::CalcSeatCount(qint32& totalcount, qint32& occupied) const {
    for (const TQV_Seat* seat : FSeats) {
        if (!seat->IsHidden() && !seat->IsBlocked()) totalcount = CheckedAdd(totalcount, 1);
        if (seat->IsOccupied()) occupied = CheckedAdd(occupied, 1);
    }
}

qint32 TQV_Table::GetSeatedGuestCount() const {
    return qint32(std::count_if(FSeats.begin(), FSeats.end(),
                                [](const TQV_Seat* s) { return s->IsOccupied(); }));
}

bool TQV_Table::HasGuests() const {
    return GetSeatedGuestCount() > 0;
}

bool TQV_Table::HasFirstSeat() const {
    for (qint32 i = 0; i < GetChildCount(); ++i)
        if (GetChild(i)->HasFirstSeat()) return true;
    return false;
}

void TQV_Table::ResetFirstSeat() {
    for (qint32 i = 0; i < GetChildCount(); ++i)
        GetChild(i)->ResetFirstSeat();
}

// Numbers the seats through the children, with sc as a running counter that goes on to the next
// object; a table without children leaves it unchanged. Numbering begins at the first child
// holding the first seat, or else at the end where the direction starts, and wraps round once.
void TQV_Table::RenumSeats(qint32& sc) {
    qint32 n = sc;
    const qint32 count = GetChildCount();
    if (count == 0) return;
    qint32 start = FSeatOrder == snoCounterClockwise ? count - 1 : 0;
    for (qint32 i = 0; i < count; ++i)
        if (GetChild(i)->HasFirstSeat()) {
            start = i;
            break;
        }
    // Children without seats are skipped. The others advance n themselves, since a child may hold
    // more than one seat.
    const auto number = [&](qint32 i) {
        TQV_Object* child = GetChild(i);
        if (child->GetSeatCount() > 0) child->RenumSeats(n);
    };
    // With four children and start = 1, counterclockwise visits 1, 0, 3, 2 and clockwise visits 1,
    // 2, 3, 0. The two loops together reach each child exactly once.
    if (FSeatOrder == snoCounterClockwise) {
        for (qint32 i = start; i >= 0; --i)
            number(i);
        for (qint32 i = count - 1; i > start; --i)
            number(i);
    } else {
        for (qint32 i = start; i < count; ++i)
            number(i);
        for (qint32 i = 0; i < start; ++i)
            number(i);
    }
    sc = n;
}

// Scans all seats for the free one nearest to the given seat, which need not belong to this table.
// Returns null when every seat is occupied or there are none.
TQV_Seat* TQV_Table::FindNextAvailableSeat(const TQV_Seat* Seat) const {
    QV_ASSERT(Seat);
    TQV_Seat* best = nullptr;
    float bestdist = 0;
    for (TQV_Seat* s : FSeats) {
        if (s->IsOccupied()) continue;
        const float d = s->CalcDistance(Seat);
        // On equal distance the later seat wins.
        if (!best || d <= bestdist) {
            best = s;
            bestdist = d;
        }
    }
    return best;
}

// Seats a guest in two passes. The first looks for a free seat whose role equals the guest's;
// negative roles do not take part, so a guest with a negative role cannot match seats without one.
// The second takes the first free seat. If neither finds a place, nothing changes.
void TQV_Table::SetGuest(TQV_Guest* guest) {
    for (TQV_Seat* s : FSeats) {
        if (!s->IsOccupied() && s->GetSeatRole() >= 0 && guest &&
            s->GetSeatRole() == guest->FRoleID) {
            s->SetGuest(guest);
            return;
        }
    }
    for (TQV_Seat* s : FSeats) {
        const TQV_Guest* onseat = s->GetGuest();
        // The guest already sits before the first free seat, so the pass stops and leaves the
        // seating as it is.
        if (onseat && onseat == guest) return;
        if (!onseat) {
            s->SetGuest(guest);
            return;
        }
    }
}

// Pairs seats and guests by position. With 8 seats and 10 guests the last two guests are not
// placed; with fewer guests than seats the remaining seats keep whoever is on them.
void TQV_Table::SetGuests(const QList<TQV_Guest*>& guestlist) {
    const qsizetype n = std::min(FSeats.size(), guestlist.size());
    for (qsizetype i = 0; i < n; ++i)
        FSeats[i]->SetGuest(guestlist[i]);
}

void TQV_Table::UnseatAllGuests() {
    for (TQV_Seat* s : FSeats)
        if (TQV_Guest* g = s->GetGuest()) g->Unseat();
}

// Averages the scores of the seated guests after having each recalculated, so the result does not
// rest on old values. Empty seats do not lower it: scores 3 and 6 on a table of ten give 4.5. With
// no guests the result is 0, which also avoids dividing by zero.
float TQV_Table::CalculateScore() {
    double sum = 0;
    qint32 n = 0;
    for (TQV_Seat* s : FSeats)
        if (TQV_Guest* g = s->GetGuest()) {
            g->CalculateScore();
            sum += g->FGuestScore;
            ++n;
        }
    return n > 0 ? float(sum / n) : 0.0f;
}

// ---- XML -----------------------------------------------------------------------------------

void TQV_Table::WriteXML(QIODevice& file) const {
    WriteXMLBytes(file, "<table ");
    WriteXMLAttributes(file);
    WriteXMLBytes(file, ">\r\n");
    for (const auto& seg : FSegments)
        seg->WriteXML(file);
    for (qint32 i = 0; i < GetChildCount(); ++i)
        GetChild(i)->WriteXML(file);
    for (qint32 i = 0; i < LabelCount(); ++i)
        GetLabel(i)->WriteXML(file);
    if (FMetaData) {
        WriteXMLBytes(file, "<METADATA>\r\n");
        FMetaData->writexml(file);
        WriteXMLBytes(file, "</METADATA>\r\n");
    }
    WriteXMLBytes(file, "</table>\r\n");
}

void TQV_Table::WriteXMLAttributes(QIODevice& file) const {
    TQV_Object::WriteXMLAttributes(file);
    // Zero is left out to keep the element short; for the angle, the reader supplies 0 when the
    // attribute is missing.
    const auto nonzero = [&](const char* name, qint32 v) {
        if (v != 0) WriteXMLAttribute(file, QLatin1StringView(name), v);
    };
    nonzero("label-left", FLabelRect.X);
    nonzero("label-top", FLabelRect.Y);
    nonzero("label-width", FLabelRect.Width);
    nonzero("label-height", FLabelRect.Height);
    nonzero("angle", GetAngle());
    WriteXMLAttribute(file, QLatin1StringView("seat-order"), qint64(FSeatOrder));
    WriteXMLBytes(file, "\r\n");
    if (FSegmentImages && !FSegmentImages->stylename().isEmpty())
        WriteXMLAttribute(file, QLatin1StringView("segment-type"), FSegmentImages->stylename());
    if (FCircSeats) WriteXMLAttribute(file, QLatin1StringView("round-seats"), 1);
    if (FTableShape != tsUnknown) {
        WriteXMLBytes(file, "\r\n");
        WriteXMLAttribute(file, QLatin1StringView("shape"), TableShapeName(FTableShape));
        // The same condition as in CreateFromXML: custom and unknown shapes have no creation
        // parameters in the file. Both places must change together.
        if (FTableShape != tsCUSTOM)
            WriteXMLAttribute(file, QLatin1StringView("creation-params"),
                              TableParamsToHex(fCreationParams));
    }
}

// ---- Copies --------------------------------------------------------------------------------

TQV_Object* TQV_Table::CreateCopy(TQV_Object* aParent, bool bCopyGuests, bool bCopyMetadata) {
    // Cells, children and metadata are duplicated, but the image list is shared by pointer.
    auto* copy = new TQV_Table(aParent, FRect);
    CopyBaseFieldsTo(copy);
    copy->FHint = FHint;
    copy->FTableShape = FTableShape;
    copy->FCircSeats = FCircSeats;
    copy->FLabelRect = FLabelRect;
    copy->FSegmentImages = FSegmentImages;
    // The cells are copied as they stand, already turned, so their turn count has to come along.
    // Without it the next SetAngle on the copy would turn them again.
    copy->FTurnCount = FTurnCount;
    copy->fCreationParams = fCreationParams;
    copy->FRotCenter = FRotCenter;
    if (bCopyMetadata && FMetaData) {
        auto md = std::make_unique<TGenericDataSet>();
        md->Assign(FMetaData.get());
        copy->SetEMetaData(std::move(md));
    }
    CopyChildrenTo(copy, bCopyGuests, bCopyMetadata);
    for (const auto& seg : FSegments)
        copy->FSegments.push_back(TTableSegment::CreateCopy(*seg));
    copy->FModified = true;
    return copy;
}

TQV_Object* TQV_Table::CreateTableEditorCopy(TQV_Object* aParent) {
    return CreateTableDesignerCopy(*this, aParent);
}

// ---- Resizing ------------------------------------------------------------------------------

bool TQV_Table::LeftResize(qint32 dx, qint32 dy) {
    Q_UNUSED(dy);
    if (!gResizeHandler || qint64(FRect.X) + dx < 1) return false;
    const qint32 oldwidth = FRect.Width;
    const qint32 right = CheckedAdd(FRect.X, oldwidth);
    if (!gResizeHandler(*this, CheckedSub(oldwidth, dx), FRect.Height)) return false;
    FRect.X = CheckedSub(right, FRect.Width);
    // The centre is measured from the table's left edge, so it moves against X: in the example X
    // gains 40 and the centre loses 40, which leaves it at the same place in the room.
    FRotCenter.X += float(CheckedSub(FRect.Width, oldwidth));
    return true;
}

// The vertical counterpart of LeftResize: the bottom edge is fixed, Y follows from the height the
// handler leaves, and a top edge below 1 is refused.
bool TQV_Table::TopResize(qint32 dx, qint32 dy) {
    Q_UNUSED(dx);
    if (!gResizeHandler || qint64(FRect.Y) + dy < 1) return false;
    const qint32 oldheight = FRect.Height;
    const qint32 bottom = CheckedAdd(FRect.Y, oldheight);
    if (!gResizeHandler(*this, FRect.Width, CheckedSub(oldheight, dy))) return false;
    FRect.Y = CheckedSub(bottom, FRect.Height);
    FRotCenter.Y += float(CheckedSub(FRect.Height, oldheight));
    return true;
}

bool TQV_Table::RightResize(qint32 dx, qint32 dy) {
    Q_UNUSED(dy);
    // The origin stays where it is, so no correction of position or centre is needed afterwards.
    return gResizeHandler && gResizeHandler(*this, CheckedAdd(FRect.Width, dx), FRect.Height);
}

bool TQV_Table::BottomResize(qint32 dx, qint32 dy) {
    Q_UNUSED(dx);
    return gResizeHandler && gResizeHandler(*this, FRect.Width, CheckedAdd(FRect.Height, dy));
}

bool TQV_Table::CanResize() const {
    return TableShapeHasEdgeHandles(FTableShape);
}

// ---- Turning -------------------------------------------------------------------------------

qint32 TQV_Table::GetRotAngle() const {
    const qint64 a = std::llround(double(FRotationAngle));
    if (TableShapeTurnsOnlyWhenDrawn(FTableShape)) return qint32(a % 360);
    // The part of the angle not covered by quarter turns: 100 gives 145 % 90 - 45 = 10, on top of
    // one turn, and 80 gives 125 % 90 - 45 = -10, one turn less ten degrees. The offset of 45 must
    // match QuarterTurnsOf, or turns and rest would no longer add up to the angle.
    return qint32((a + 45) % 90 - 45);
}

void TQV_Table::SetAngle(qint32 Value) {
    // Has to come first, because the quarter turns below are taken from FRotationAngle.
    TQV_Object::SetAngle(Value);
    if (TableShapeTurnsOnlyWhenDrawn(FTableShape)) FModified = true;
    const qint32 q = QuarterTurnsOf(std::llround(double(FRotationAngle)));
    if (q != FTurnCount) {
        qint32 turns = q - FTurnCount;
        // rotate goes one way only, so a step back is made by going forward: from 3 to 2 is -1 + 4
        // = 3 turns, and from 3 to 0 is -3 + 4 = 1.
        if (turns <= 0) turns += 4;
        for (qint32 i = 0; i < turns; ++i) {
            rotate();
            // The creation parameters turn along with the grid, so that they still describe the
            // table as it now lies. This also runs for shapes whose cells rotate leaves alone.
            RotateCreationParams();
        }
    }
    FTurnCount = q;
}

void TQV_Table::RotateCreationParams() {
    // The qv:: is needed: without it the name would find this member, which takes no argument.
    qv::RotateCreationParams(fCreationParams);
}

// Turns the contents once by a quarter, clockwise, about the middle of the table, then fits the
// rectangle to them again. It does not touch FTurnCount or the creation parameters; SetAngle takes
// care of both.
void TQV_Table::rotate() {
    if (TableShapeTurnsOnlyWhenDrawn(FTableShape)) return;
    const qint32 cx = FRect.Width / 2, cy = FRect.Height / 2;
    for (auto& seg : FSegments) {
        seg->FRect = TurnCellRect(seg->FRect, cx, cy);
        if (seg->FDrawType == sdtImage)
            seg->FSegmenttype = SegmentTypeQuarterTurn(seg->FSegmenttype);
        // The path of a filled rectangle has to be brought up to date after its rectangle changes;
        // mirror does the same.
        if (seg->FDrawType == sdtFillRect) seg->UpdatePath();
    }
    FLabelRect = TurnCellRect(FLabelRect, cx, cy);
    for (qint32 i = 0; i < GetChildCount(); ++i) {
        TQV_Object* child = GetChild(i);
        SetObjectRect(child, TurnCellRect(child->ERect(), cx, cy));
        // Other children only get a new rectangle; seats also have a side of the table and a label
        // side that must turn with them.
        if (auto* seat = dynamic_cast<TQV_Seat*>(child)) {
            seat->SetESeatOrient(SeatOrientQuarterTurn(seat->ESeatOrient()));
            seat->SetLabelPos(LabelPosQuarterTurn(seat->LabelPos()));
        }
    }
    FModified = true;
    ShiftToOrigin();
    // Keeps the centre in place, using the halves taken before the turn. A 200 x 100 table at (50,
    // 50) has its centre at (150, 100); turned to 100 x 200 it goes to X = 50 - (50 - 100) = 100
    // and Y = 50 - (100 - 50) = 0, with the centre still at (150, 100).
    FRect.X = CheckedSub(FRect.X, CheckedSub(FRect.Width / 2, cx));
    FRect.Y = CheckedSub(FRect.Y, CheckedSub(FRect.Height / 2, cy));
    FRotCenter = {FRect.Width / 2.0f, FRect.Height / 2.0f};
    FEditRect = FRect;
}

// Mirrors the contents in place; the table's own rectangle is not changed. With both flags set the
// two mirrors are applied one after the other, which equals half a turn: ts_TL becomes ts_TR and
// then ts_BR.
void TQV_Table::mirror(bool bX, bool bY) {
    const qint32 hw = FRect.Width / 2, hh = FRect.Height / 2;
    for (auto& seg : FSegments) {
        seg->FRect = MirrorRect(seg->FRect, bX, bY, hw, hh);
        if (seg->FDrawType == sdtImage) {
            if (bX) seg->FSegmenttype = SegmentTypeMirrorX(seg->FSegmenttype);
            if (bY) seg->FSegmenttype = SegmentTypeMirrorY(seg->FSegmenttype);
        }
        if (seg->FDrawType == sdtFillRect) seg->UpdatePath();
    }
    FLabelRect = MirrorRect(FLabelRect, bX, bY, hw, hh);
    for (qint32 i = 0; i < GetChildCount(); ++i) {
        TQV_Object* child = GetChild(i);
        SetObjectRect(child, MirrorRect(child->ERect(), bX, bY, hw, hh));
        if (auto* seat = dynamic_cast<TQV_Seat*>(child)) {
            if (bX) {
                seat->SetESeatOrient(SeatOrientMirrorX(seat->ESeatOrient()));
                seat->SetLabelPos(LabelPosMirrorX(seat->LabelPos()));
            }
            if (bY) {
                seat->SetESeatOrient(SeatOrientMirrorY(seat->ESeatOrient()));
                seat->SetLabelPos(LabelPosMirrorY(seat->LabelPos()));
            }
        }
    }
    FModified = true;
}

// Moves the contents so that their bounds begin at (0, 0), then takes the table's size from them.
// Contents running from -50 to 50 are moved by 50. The bounds are measured again after the move,
// and the table's position is added because they are relative to it.
void TQV_Table::ShiftToOrigin() {
    const TGPRect b = GetBounds();
    if (b.X != 0 || b.Y != 0) {
        ShiftCellContent(*this, FSegments, FLabelRect, CheckedSub(0, b.X), CheckedSub(0, b.Y));
    }
    const TGPRect nb = GetBounds();
    FRect = {CheckedAdd(nb.X, FRect.X), CheckedAdd(nb.Y, FRect.Y), nb.Width, nb.Height};
}

// ---- Geometry ------------------------------------------------------------------------------

TGPRect TQV_Table::CalcBoundingRect() const {
    const qint32 a = GetRotAngle();
    if (a == 0) return FRect;
    const double cx = FRect.X + FRect.Width / 2.0, cy = FRect.Y + FRect.Height / 2.0;
    QTransform t;
    t.translate(cx, cy);
    t.rotate(a);
    t.translate(-cx, -cy);
    const QRectF b =
        t.map(QPolygonF(QRectF(FRect.X, FRect.Y, FRect.Width, FRect.Height))).boundingRect();
    // Rounds edges outwards so the box encloses the turned table, but takes a value within 0.001
    // of a whole number as that number. A left edge of 9.9996 gives 10 and not 9, while 9.4 gives
    // 9 and a right edge of 20.2 gives 21.
    const auto snap = [](double v, bool up) {
        const double r = std::round(v);
        return std::fabs(v - r) < 1e-3 ? r : (up ? std::ceil(v) : std::floor(v));
    };
    const double l = snap(b.left(), false), tp = snap(b.top(), false);
    return {TruncToInt32(l), TruncToInt32(tp), TruncToInt32(snap(b.right(), true) - l),
            TruncToInt32(snap(b.bottom(), true) - tp)};
}

// Joins the rectangles of children and cells, in the table's own coordinates. Without either, the
// default rectangle is returned.
TGPRect TQV_Table::GetBounds() const {
    bool any = false;
    TGPRect r;
    const auto add = [&](const TGPRect& b) {
        // The first rectangle is taken as it is, so that the initial value of r does not enter the
        // union.
        r = any ? UnionCellRect(r, b) : b;
        any = true;
    };
    for (qint32 i = 0; i < GetChildCount(); ++i)
        add(GetChild(i)->TQV_Object::GetBounds());
    for (const auto& seg : FSegments)
        add(seg->CalcBoundingRect());
    return r;
}

void TQV_Table::GetTransform(QTransform& transform) const {
    ApplyCellOwnerTransform(*this, transform);
}

void TQV_Table::ApplyEditTransform() {
    TQV_Object::ApplyEditTransform();
}

void TQV_Table::AdjustSize() {
    // See the class notes of the plan model for the uneven edges.
    FRect = AdjustedCellOwnerRect(FRect, *this, FSegments);
}

bool TQV_Table::HitTest(const TGPPointF& testpt, TGPPointF& objpt, TGPPointF& offs,
                        THitTestRegion& hitrgn) {
    // The shape is passed along because the test depends on more than the rectangle; objpt, offs
    // and hitrgn are handed through for the result.
    return TableHitTest(*this, FTableShape, testpt, objpt, offs, hitrgn);
}

} // namespace qv
