#include "plan/object_group.h"

#include "eventdata/event.h"
#include "eventdata/field_list.h"
#include "eventdata/guest_relation.h"
#include "eventdata/room_seating.h"
#include "foundation/checked.h"
#include "foundation/conversions.h"
#include "foundation/drawing_helpers.h"
#include "foundation/graphics_resources.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "foundation/painter_state_guard.h"
#include "foundation/preference_colors.h"
#include "foundation/qv_assert.h"
#include "plan/guest.h"
#include "plan/plan_xml.h"
#include "plan/seat.h"

#include <QFontMetricsF>
#include <QHash>
#include <QIODevice>
#include <QPainter>
#include <QPolygonF>
#include <QStringList>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <vector>

namespace qv {

namespace {

// A table of its own (not a table group). Tables are the objects of type qvTable; dance
// floors have a type of their own and count as no table.
bool IsPlainTable(const TQV_Object* obj) {
    return obj->EObjType() == qvTable;
}

// The group's placement: to its position, then turned about its centre.
void ApplyGroupPlacement(QTransform& t, const TGPRect& r, float angle) {
    t.translate(r.X, r.Y);
    t.translate(r.Width / 2.0, r.Height / 2.0);
    t.rotate(angle);
    t.translate(-r.Width / 2.0, -r.Height / 2.0);
}

} // namespace

// ---- TQV_GroupBase ------------------------------------------------------------------------

TQV_GroupBase::TQV_GroupBase(const QUuid& guid, TObjectType aTyp, TQV_Object* aParent,
                             const TGPRect& ARect)
    : TQV_Object(guid, aTyp, aParent, ARect) {}

TQV_GroupBase::TQV_GroupBase(TObjectType aTyp, TQV_Object* aParent, const TGPRect& ARect)
    : TQV_Object(aTyp, aParent, ARect) {}

QString TQV_GroupBase::GetTypeID() const {
    return TypeID_Group;
}

void TQV_GroupBase::DrawGPObject(QPainter& g, qint32 x, qint32 y, TViewOptions viewoptions,
                                 TDrawState drawstate, const TGPRect* cliprect) {
    g.setCompositionMode(QPainter::CompositionMode_SourceOver);
    TPainterStateGuard save(g);
    // x, y is the parent's origin; the group's own placement follows.
    QTransform t = g.worldTransform();
    ApplyGroupPlacement(t,
                        {CheckedAdd(x, FRect.X), CheckedAdd(y, FRect.Y), FRect.Width, FRect.Height},
                        FRotationAngle);
    g.setWorldTransform(t);
    if (Selected())
        FillRectUnlessPrinting(g, QRectF(0, 0, FRect.Width, FRect.Height), 0x20FF0000u, drawstate);
    if (drawstate != dsSelectionRender) {
        if (FChildren)
            for (const auto& c : *FChildren)
                if (!c->IsClipped(cliprect))
                    c->DrawGPObject(g, 0, 0, viewoptions, drawstate, nullptr);
    } else if (Selected()) {
        DrawSelectionFrame(g);
    }
}

qint32 TQV_GroupBase::GetTableCount() const {
    qint32 n = 0;
    if (FChildren)
        for (const auto& c : *FChildren) {
            if (IsPlainTable(c.get()))
                n = CheckedAdd(n, 1);
            else if (const auto* og = dynamic_cast<const TQV_ObjectGroup*>(c.get()))
                n = CheckedAdd(n, og->IsTable() ? 1 : og->GetTableCount());
        }
    return n;
}

TQV_Object* TQV_GroupBase::GetTable(qint32 i) const {
    if (i < 0 || !FChildren) return nullptr;
    for (const auto& c : *FChildren) {
        if (IsPlainTable(c.get())) {
            if (i == 0) return c.get();
            --i;
        } else if (const auto* og = dynamic_cast<const TQV_ObjectGroup*>(c.get())) {
            if (og->IsTable()) {
                if (i == 0) return c.get();
                --i;
            } else {
                const qint32 n = og->GetTableCount();
                if (i < n) return og->GetTable(i);
                i -= n;
            }
        }
    }
    return nullptr;
}

namespace {

// The tables among the object's children numbered from c on. Tables grouped "as one table" keep
// a number each, as before they were grouped, so that no two share one (in the words of a
// question, in the seat numbers); the group takes its first table's.
void NumberTables(TQV_Object* parent, qint32& c) {
    for (qint32 i = 0; i < parent->GetChildCount(); ++i) {
        TQV_Object* child = parent->GetChild(i);
        auto* og = dynamic_cast<TQV_ObjectGroup*>(child);
        if (!child->IsTable()) {
            if (og != nullptr) og->RenumTables(c);
            continue;
        }
        const qint32 first = c;
        if (og != nullptr) NumberTables(og, c);
        if (child->ELabel().isEmpty()) {
            child->SetTableIdx(first);
            if (c == first) c = CheckedAdd(c, 1);
        }
    }
}

} // namespace

void TQV_GroupBase::RenumTables(qint32& c) {
    if (!FChildren || FChildren->empty() || IsTable()) return;
    NumberTables(this, c);
}

// ---- TQV_ObjectGroup ----------------------------------------------------------------------

TQV_ObjectGroup::TQV_ObjectGroup(TQV_Object* aParent, const TGPRect& ARect)
    : TQV_GroupBase(qvObjGroup, aParent, ARect) {}

TQV_ObjectGroup::TQV_ObjectGroup(const QUuid& guid, TQV_Object* aParent, const TGPRect& ARect)
    : TQV_GroupBase(guid, qvObjGroup, aParent, ARect) {}

namespace {

// The rectangle around the objects' bounds.
TGPRect GroupRectOf(const TQV_OBjectList& objlist) {
    if (objlist.isEmpty()) throw ERangeError(QStringLiteral("A group needs at least one object"));
    qint32 minX = std::numeric_limits<qint32>::max();
    qint32 minY = std::numeric_limits<qint32>::max();
    qint32 maxRight = -std::numeric_limits<qint32>::max();
    qint32 maxBottom = -std::numeric_limits<qint32>::max();
    for (const TQV_Object* obj : objlist) {
        const TGPRect b = obj->CalcBoundingRect();
        minX = std::min(minX, b.X);
        minY = std::min(minY, b.Y);
        maxRight = std::max(maxRight, CheckedAdd(b.X, b.Width));
        maxBottom = std::max(maxBottom, CheckedAdd(b.Y, b.Height));
    }
    return {minX, minY, CheckedSub(maxRight, minX), CheckedSub(maxBottom, minY)};
}

} // namespace

TQV_ObjectGroup* TQV_ObjectGroup::GatherFromList(const TQV_OBjectList& objlist, TQV_Object* aParent) {
    const TGPRect grouprect = GroupRectOf(objlist);
    auto* group = new TQV_ObjectGroup(aParent, {});
    for (TQV_Object* obj : objlist) {
        obj->MoveAbsolute(CheckedSub(obj->ERect().X, grouprect.X), CheckedSub(obj->ERect().Y, grouprect.Y));
        std::unique_ptr<TQV_Object> owned;
        if (TQV_Object* parent = obj->EParent()) owned = parent->RemoveChild(obj);
        group->AddChild(owned ? owned.release() : obj);
    }
    group->FRect = grouprect;
    group->FRotCenter = {grouprect.Width / 2.0f, grouprect.Height / 2.0f};
    return group;
}

TQV_ObjectGroup* TQV_ObjectGroup::CreateFromList(const TQV_OBjectList& objlist, TQV_Object* aParent,
                                                 bool bCopyGuests) {
    const TGPRect grouprect = GroupRectOf(objlist);
    const qint32 minX = grouprect.X;
    const qint32 minY = grouprect.Y;
    auto* group = new TQV_ObjectGroup(aParent, {});
    try {
        for (TQV_Object* obj : objlist) {
            obj->MoveAbsolute(CheckedSub(obj->ERect().X, minX), CheckedSub(obj->ERect().Y, minY));
            obj->CreateCopy(group, bCopyGuests, true);
        }
    } catch (...) {
        if (aParent)
            aParent->RemoveChild(group); // the returned owner frees it
        else
            delete group;
        throw;
    }
    group->FRect = grouprect;
    group->FRotCenter = {grouprect.Width / 2.0f, grouprect.Height / 2.0f};
    return group;
}

TQV_ObjectGroup* TQV_ObjectGroup::CreateFromXML(const QUuid& guid, TQV_Object* aParent,
                                                const QXmlStreamAttributes& xmlattribs) {
    auto group = std::make_unique<TQV_ObjectGroup>(guid, nullptr, TGPRect{});
    // All the common attributes are read, not only the rectangle, hint and label, so that a
    // group's name, description, user flag and category survive a round trip.
    group->ReadXMLAttributes(xmlattribs);
    group->FTableGroup =
        StrToBoolDefault(XmlAttribute(xmlattribs, QLatin1StringView("table")).trimmed(), false);
    // Kept as written: a file read and written again says the same.
    group->FRotationAngle =
        float(ReadXmlInt(xmlattribs, "angle", 0));
    if (aParent) aParent->AddChild(group.get());
    return group.release();
}

void TQV_ObjectGroup::Ungroup() {
    TQV_Object* parent = FParent;
    QV_ASSERT(parent);
    if (!parent || !FChildren) return;
    const qint32 idx = parent->IndexOfChild(this);
    QTransform m;
    ApplyGroupPlacement(m, FRect, FRotationAngle);
    const float angle = FRotationAngle;
    qint32 i = 0;
    while (FChildren && !FChildren->empty()) {
        std::unique_ptr<TQV_Object> member = RemoveChild(FChildren->front().get());
        const TGPRect& r = member->ERect();
        const QPointF c = m.map(QPointF(r.X + r.Width / 2.0, r.Y + r.Height / 2.0));
        member->MoveAbsolute(RoundToInt32(c.x() - r.Width / 2.0),
                             RoundToInt32(c.y() - r.Height / 2.0));
        member->RotateRelative(angle);
        member->ApplyEditTransform();
        parent->InsertChild(CheckedAdd(idx, i), member.release());
        ++i;
    }
}

QString TQV_ObjectGroup::GetTypeID() const {
    return TypeID_ObjectGroup;
}

QString TQV_ObjectGroup::GetTableIdent() const {
    const TQV_Object* table = GetOwningTable(const_cast<TQV_ObjectGroup*>(this));
    if (table != this) return table->GetTableIdent();
    if (!FLabel.isEmpty()) return FLabel;
    return AutoName();
}

QString TQV_ObjectGroup::AutoName() const {
    const qint32 idx = const_cast<TQV_ObjectGroup*>(this)->TableIdx();
    return FormatText(LocalizeString(QStringLiteral("UI_LABELS"), QStringLiteral("AUTO_TABLE_NAME"),
                                     QStringLiteral("Table %d")),
                      {CheckedAdd(idx, 1)});
}

bool TQV_ObjectGroup::HasFirstSeat() const {
    bool result = false;
    if (FChildren)
        for (const auto& c : *FChildren)
            if (c->GetSeatCount() > 0) result = c->HasFirstSeat();
    return result;
}

void TQV_ObjectGroup::RenumSeats(qint32& sc) {
    qint32 n = sc;
    if (FChildren)
        for (const auto& c : *FChildren) {
            if (!FTableGroup) n = 0;
            if (c->GetSeatCount() > 0) c->RenumSeats(n);
        }
    sc = n;
}

TQV_Object* TQV_ObjectGroup::GetObjectAt(const QPointF& pt, QPainter& g, QTransform& gt,
                                         bool bSelected, bool bSearchInGroups, qint32& hitarea) {
    TPainterStateGuard save(g);
    QTransform t = g.worldTransform();
    t.translate(FRect.X, FRect.Y);
    t.translate(FRect.Width / 2.0, FRect.Height / 2.0);
    t.rotate(GetRotAngle());
    t.translate(-FRect.Width / 2.0, -FRect.Height / 2.0);
    g.setWorldTransform(t);
    gt = t;

    const QPolygonF area = gt.map(QPolygonF(QRectF(0, 0, FRect.Width, FRect.Height)));
    if (!area.containsPoint(pt, Qt::OddEvenFill)) return nullptr;

    TQV_Object* result = nullptr;
    if ((bSearchInGroups || FObjType != qvObjGroup) && FChildren) {
        for (auto it = FChildren->rbegin(); it != FChildren->rend(); ++it) {
            QTransform childgt = gt;
            TQV_Object* found =
                (*it)->GetObjectAt(pt, g, childgt, bSelected, bSearchInGroups, hitarea);
            if (!found) continue;
            result = found;
            if (found->EObjType() == qvChair) break;
        }
    }
    if (result) return result;
    if (bSelected && !Selected()) return nullptr;
    if (Selected()) {
        hitarea = 0;
        for (int i = 0; i < 4 && i < area.size(); ++i) {
            const QPointF c = area[i];
            if (pt.x() >= c.x() - 10 && pt.x() < c.x() + 10 && pt.y() >= c.y() - 10 &&
                pt.y() < c.y() + 10) {
                hitarea = htLT + i;
                break;
            }
        }
    }
    return this;
}

void TQV_ObjectGroup::WriteXML(QIODevice& file) const {
    TQV_GroupBase::WriteXML(file);
}

void TQV_ObjectGroup::WriteXMLAttributes(QIODevice& file) const {
    TQV_GroupBase::WriteXMLAttributes(file);
    if (FRotationAngle != 0)
        WriteXMLAttribute(file, QLatin1StringView("angle"), RoundToInt32(FRotationAngle));
    if (FTableGroup) WriteXMLAttribute(file, QLatin1StringView("table"), 1);
}

float TQV_ObjectGroup::CalculateScore() {
    double sum = 0;
    qint32 nonzero = 0;
    if (FChildren)
        for (const auto& c : *FChildren) {
            const float s = c->CalculateScore();
            sum += s;
            if (s != 0) ++nonzero;
        }
    return nonzero == 0 ? 0.0f : float(sum / nonzero);
}

TQV_Object* TQV_ObjectGroup::CreateCopy(TQV_Object* aParent, bool bCopyGuests, bool bCopyMetadata) {
    auto* copy = new TQV_ObjectGroup(aParent, FRect);
    CopyBaseFieldsTo(copy);
    copy->FObjType = FObjType;
    copy->FCategory.clear();
    CopyChildrenTo(copy, bCopyGuests, bCopyMetadata);
    return copy;
}

TQV_Object* TQV_ObjectGroup::CreateTableEditorCopy(TQV_Object* aParent) {
    auto* copy = new TQV_ObjectGroup(aParent, FRect);
    CopyBaseFieldsTo(copy);
    copy->FObjType = FObjType;
    copy->FCategory.clear();
    if (FChildren)
        for (const auto& c : *FChildren)
            c->CreateTableEditorCopy(copy);
    return copy;
}

bool TQV_ObjectGroup::IsTable() const {
    return FTableGroup && GetTableCount() > 1 && GetSeatCount() > 0;
}

bool TQV_ObjectGroup::HasGuests() const {
    return GetSeatedGuestCount() > 0;
}

qint32 TQV_ObjectGroup::GetSeatedGuestCount() const {
    qint32 n = 0;
    if (FChildren)
        for (const auto& c : *FChildren) {
            if (!c->IsTable()) continue;
            if (const auto* og = dynamic_cast<const TQV_ObjectGroup*>(c.get())) {
                n = CheckedAdd(n, og->GetSeatedGuestCount());
            } else if (IsPlainTable(c.get())) {
                qint32 total = 0, occupied = 0;
                c->CalcSeatCount(total, occupied);
                n = CheckedAdd(n, occupied);
            }
        }
    return n;
}

// ---- Lists and XML ------------------------------------------------------------------------

void WriteXML(const TQV_OBjectList& objlist, QIODevice& file) {
    for (const TQV_Object* obj : objlist)
        obj->WriteXML(file);
}

void RegisterObjectGroupXML() {
    RegisterPlanElement(
        QStringLiteral("object-group"),
        {[](TQV_Object* current, const QXmlStreamAttributes& attributes) -> TQV_Object* {
             return TQV_ObjectGroup::CreateFromXML(TQV_Object::ReadGuidfromAttribs(attributes),
                                                   current, attributes);
         },
         nullptr});
}

} // namespace qv

// ---- Seating a guest on a group -----------------------------------------------------------

namespace qv {

void TQV_ObjectGroup::SetGuest(TQV_Guest* guest) {
    if (!guest) return;
    const qint32 n = GetSeatCount();
    TQV_Seat* target = nullptr;
    for (qint32 i = 0; i < n && !target; ++i) {
        TQV_Seat* seat = GetSeat(i);
        if (seat && !seat->GetGuest() && seat->GetSeatRole() >= 0 &&
            seat->GetSeatRole() == guest->ERole())
            target = seat;
    }
    for (qint32 i = 0; i < n && !target; ++i) {
        TQV_Seat* seat = GetSeat(i);
        if (!seat) continue;
        TQV_Guest* occupant = seat->GetGuest();
        if (occupant == guest) return; // already seated here, before any free seat
        if (!occupant) target = seat;
    }
    if (target) target->SetGuest(guest);
}

// ---- Guest name labels and relation lines -------------------------------------------------

namespace {

bool WantsGuestLabels(TViewOptions vo) {
    return vo.Contains(voGuestLabelsFull) || vo.Contains(voGuestLabelsFirst) ||
           vo.Contains(voGuestLabelsLast) || vo.Contains(voGuestLabelsCustom);
}

// The label point and string format of a seat's guest label; P is the seat's point.
void GuestLabelPlacement(const TQV_Seat& seat, const QPointF& P, QPointF& labelpt,
                         TGPStringFormat& format) {
    const TSeatLabelPosition lp = seat.LabelPos();
    if (lp >= slpTop && lp <= slpTopLeft) {
        TGPPointF ptf{float(P.x()), float(P.y())};
        const TGPStringFormat* sf = nullptr;
        seat.GetLabelPosAndFormat(ptf, sf);
        labelpt = QPointF(ptf.X, ptf.Y);
        format = sf ? *sf : TGPStringFormat();
        return;
    }
    const bool even = lp == slpEven;
    const auto use = [&](qreal dx, qreal dy, const TGPStringFormat* f) {
        labelpt = P + QPointF(dx, dy);
        format = f ? *f : TGPStringFormat();
    };
    switch (seat.ESeatOrient()) {
    case soLeftOfTable:
        use(10, -10, GPGuestLabelRightFormat);
        break;
    case soTopOfTable:
        even ? use(0, -30, GPGuestLabelAboveFormat) : use(0, 14, GPGuestLabelBelowFormat);
        break;
    case soRightOfTable:
        use(-10, 10, GPGuestLabelLeftFormat);
        break;
    case soBottomOfTable:
        even ? use(0, 30, GPGuestLabelBelowFormat) : use(0, -14, GPGuestLabelAboveFormat);
        break;
    case soCenter:
        use(0, 28, even ? GPGuestLabelAboveFormat : GPGuestLabelBelowFormat);
        break;
    default:
        use(-20, 0, GPGuestLabelBelowFormat);
        break;
    }
}

// The paragraphs of a text, split at CR LF, CR or LF; empty paragraphs are kept.
QStringList SplitParagraphs(const QString& text) {
    QStringList paragraphs;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n') continue;
        paragraphs << text.mid(start, i - start);
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') ++i;
        start = i + 1;
    }
    paragraphs << text.mid(start);
    return paragraphs;
}

// The label text; the drawing and the bounds look the kinds up in different orders.
QString GuestLabelText(const TQV_Guest& guest, TViewOptions vo, bool forDrawing) {
    if (vo.Contains(voGuestLabelsFull))
        return guest.GetGuestNameFirst() + QStringLiteral("\r\n") + guest.GetGuestNameLast();
    if (forDrawing) {
        if (vo.Contains(voGuestLabelsCustom)) return guest.GetGuestDataCustom();
        if (vo.Contains(voGuestLabelsFirst)) return guest.GetGuestNameFirst();
        if (vo.Contains(voGuestLabelsLast)) return guest.GetGuestNameLast();
    } else {
        if (vo.Contains(voGuestLabelsFirst)) return guest.GetGuestNameFirst();
        if (vo.Contains(voGuestLabelsLast)) return guest.GetGuestNameLast();
        if (vo.Contains(voGuestLabelsCustom)) return guest.GetGuestDataCustom();
    }
    return QString();
}

// The measured box of a fitted label.
QRectF MeasureGuestLabel(QPainter& g, const QString& fitted, const QPointF& labelpt,
                         const TGPStringFormat& format) {
    const QFont font = GPGuestLabelFont ? *GPGuestLabelFont : QFont();
    TGPStringFormat lines = format;
    lines.NoWrap = true;
    return MeasureString(g, fitted, font, labelpt, lines);
}

QRectF WidenLabelBox(const QRectF& box, const TGPStringFormat& format) {
    QRectF wide = box;
    wide.setWidth(box.width() + 6);
    if (format.Alignment & Qt::AlignHCenter) wide.moveLeft(box.left() - 3);
    return wide;
}

// A guest's label as laid out for one text, font, device, format and place: the fitted lines
// and their measured box. Kept across paints, so that a label is broken into lines and measured
// once, not on every frame.
struct TGuestLabelLayout {
    QString Text;
    QString FontKey;
    int DpiX = 0, DpiY = 0;
    int Flags = 0;
    QPointF LabelPt;
    QString Fitted;
    QRectF Box;
    // The guest's relations, with the relation list and its revision they were read from.
    QList<TGuestRelation*> Relations;
    const TGuestRelationList* RelationList = nullptr;
    quint64 RelationRevision = 0;
    QUuid RelationGuest;
    bool RelationsKnown = false;
    // The seats of the guests the relations link to (nullptr: not seated or not there), each
    // with the GUID it was looked up for, while the seating shows the revision they were
    // looked up at.
    QList<TQV_Seat*> LinkedSeats;
    QList<QUuid> LinkedGuids;
    const TRoomSeating* LinkedSeating = nullptr;
    quint64 LinkedRevision = 0;
    bool LinkedKnown = false;
    // The names of a full name label, read at the guest record's stamp, and their length as
    // the label has them.
    quint64 NameStamp = 0;
    // The newest record stamp of the program when the names were last confirmed: while no
    // record anywhere changed, the guest's own stamp need not be read.
    quint64 NameCheckedAt = ~quint64(0);
    QString NameFirst, NameLast;
    qsizetype NameLength = 0;
    // The text of a custom label, made at the guest record's stamp.
    quint64 CustomStamp = 0;
    quint64 CustomCheckedAt = ~quint64(0);
    QString CustomText;
    // The text the drawing shows, with the names it was made of (full name labels).
    QString DrawText;
    QString DrawFirst, DrawLast;
    // The widths of the text's paragraphs, for the marks drawn in place of tiny text.
    QString MarkText;
    QString MarkFontKey;
    QList<qreal> MarkWidths;
};

// Node-based: an entry stays where it is until the cache is released (the rooms' seat indexes
// point at entries).
std::unordered_map<const TQV_Guest*, TGuestLabelLayout>& GuestLabelLayouts() {
    static std::unordered_map<const TQV_Guest*, TGuestLabelLayout> layouts;
    return layouts;
}

// A room's seats with a guest, in the order of the room's chairs, as the last frame found them:
// the guests and their label entries hold while no child list anywhere changed (the tree
// revision) and the seating shows the same revision. A frame then neither walks the room's
// chairs nor reads the seating, and reads no guest record for seats whose labels and lines stay
// out of view.
struct TRoomSeatIndex {
    struct TSeated {
        TQV_Seat* Seat;
        TQV_Guest* Guest;
        TGuestLabelLayout* Layout;
        // The seat's GetParentGroup (which holds while the tree is unchanged).
        TQV_Object* Group;
        // Worked out by each frame: the seat's point in the coordinates the labels are drawn
        // in, and the point and format of its label.
        QPointF P;
        QPointF LabelPt;
        TGPStringFormat Format;
    };
    // The seated seats below one child of the room, consecutive in Seated. A frame works out
    // the points of a child's seats right after the child's world points (while they are at
    // hand), and leaves out a child whose labels and lines cannot reach into the clip without
    // touching its seats or guests again.
    struct TBlock {
        TQV_Object* Child = nullptr;
        size_t Begin = 0, End = 0;
        // This frame: the bounds of the seats' points and of their label points.
        QRectF Points, LabelPoints;
        // The most characters of a label of the block's guests, for the label kind and the
        // newest record stamp they were read at.
        int LengthKind = -1;
        quint64 LengthAt = ~quint64(0);
        qsizetype MaxLength = 0;
        // Whether every relation line of the block's guests ends at a seat of the block (or is
        // a stub beside its seat, or not drawn), and the most relations of one guest; for the
        // relation list at its revision.
        const TGuestRelationList* RelationList = nullptr;
        quint64 RelationRevision = 0;
        bool RelationsKnown = false;
        bool Local = false;
        qsizetype MaxRelations = 0;
    };
    quint64 TreeRevision = 0;
    const TRoomSeating* Seating = nullptr;
    quint64 Revision = 0;
    bool Known = false;
    std::vector<TSeated> Seated;
    std::vector<TBlock> Blocks;
};

std::unordered_map<const TQV_Object*, TRoomSeatIndex>& RoomSeatIndexes() {
    static std::unordered_map<const TQV_Object*, TRoomSeatIndex> indexes;
    return indexes;
}

// The seated seats below obj, as the room is now (the world points not worked out).
TRoomSeatIndex& SeatedGuests(TQV_Object* obj) {
    TRoomSeatIndex& index = RoomSeatIndexes()[obj];
    const TRoomSeating* seating = CurrentRoomSeating();
    const quint64 tree = TQV_Object::TreeRevision();
    if (seating != nullptr && index.Known && index.Seating == seating &&
        index.Revision == seating->Revision() && index.TreeRevision == tree)
        return index;
    static QList<TQV_Object*> chairs;
    chairs.clear();
    obj->SelectObjects({qvChair}, chairs);
    index.Seated.clear();
    index.Blocks.clear();
    index.Seating = seating;
    index.Revision = seating ? seating->Revision() : 0;
    index.TreeRevision = tree;
    index.Known = true;
    for (TQV_Object* o : chairs) {
        auto* seat = dynamic_cast<TQV_Seat*>(o);
        if (!seat) continue;
        TQV_Guest* guest = seat->GetGuest();
        if (!guest) continue;
        // The child of obj the seat belongs to (obj itself for obj's own seat).
        TQV_Object* child = seat;
        while (child != obj && child->EParent() != obj && child->EParent() != nullptr)
            child = child->EParent();
        if (child->EParent() != obj) child = obj;
        if (index.Blocks.empty() || index.Blocks.back().Child != child) {
            TRoomSeatIndex::TBlock block;
            block.Child = child;
            block.Begin = index.Seated.size();
            index.Blocks.push_back(block);
        }
        index.Seated.push_back(
            {seat, guest, &GuestLabelLayouts()[guest], seat->GetParentGroup(), {}, {}, {}});
        index.Blocks.back().End = index.Seated.size();
    }
    return index;
}

// The cached layout of the guest's label; made again when anything it depends on changed.
// fontkey is font.key(), worked out once by the caller for all labels.
const TGuestLabelLayout& GuestLabelLayout(QPainter& g, const TQV_Guest& guest, const QString& text,
                                          const QString& fontkey, const QPointF& labelpt,
                                          const TGPStringFormat& format) {
    QPaintDevice* device = g.device();
    const int dpix = device ? device->logicalDpiX() : 0, dpiy = device ? device->logicalDpiY() : 0;
    TGuestLabelLayout& l = GuestLabelLayouts()[&guest];
    if (l.Text == text && l.LabelPt == labelpt && l.Flags == format.Flags() && l.DpiX == dpix &&
        l.DpiY == dpiy && l.FontKey == fontkey && !l.Fitted.isNull())
        return l;
    l.Text = text;
    l.FontKey = fontkey;
    l.DpiX = dpix;
    l.DpiY = dpiy;
    l.Flags = format.Flags();
    l.LabelPt = labelpt;
    l.Fitted = FitGuestLabel(g, text);
    l.Box = MeasureGuestLabel(g, l.Fitted, labelpt, format);
    return l;
}

// Where a label of so many characters at labelpt may reach, without laying it out: no line is
// wider than the maximum label width, and there are no more lines than characters.
QRectF GuestLabelReach(qsizetype characters, const QPointF& labelpt, qreal lineSpacing) {
    const qreal w = MaxGuestLabelWidth + 10;
    const qreal h = (characters + 1) * lineSpacing;
    return QRectF(labelpt.x() - w, labelpt.y() - h, 2 * w, 2 * h);
}

// The names of a full name label as the guest's record has them now; records is
// TFieldList::LastStamp of this frame.
void RefreshLabelNames(const TQV_Guest& guest, quint64 records, TGuestLabelLayout& l) {
    if (l.NameCheckedAt == records) return;
    const quint64 stamp = guest.RecordStamp();
    if (l.NameStamp != stamp) {
        l.NameFirst = guest.GetGuestNameFirst();
        l.NameLast = guest.GetGuestNameLast();
        l.NameLength = l.NameFirst.size() + 2 + l.NameLast.size();
        l.NameStamp = stamp;
    }
    l.NameCheckedAt = records;
}

// The same for a custom label made of the guest's record alone.
void RefreshCustomLabel(const TQV_Guest& guest, quint64 records, TGuestLabelLayout& l) {
    if (l.CustomCheckedAt == records) return;
    const quint64 stamp = guest.RecordStamp();
    if (l.CustomStamp != stamp) {
        l.CustomText = guest.GetGuestDataCustom();
        l.CustomStamp = stamp;
    }
    l.CustomCheckedAt = records;
}

// The label text the drawing shows for the guest. A full name label's names are read only when
// the guest's record changed since the last frame (its stamp is read only when some record
// changed: records is TFieldList::LastStamp of this frame), and the label is put together only when
// it may reach into clip and its names changed: the text is kept with the names it was made of (the
// stored strings themselves, so that an unchanged name is recognised without comparing its
// characters). Empty when the label is left out.
QString GuestLabelTextForDrawing(const TQV_Guest& guest, TViewOptions vo, const QRectF* clip,
                                 const QPointF& labelpt, qreal lineSpacing, quint64 records,
                                 TGuestLabelLayout& l) {
    // No label is wider than the maximum label width, whatever its text: one beside the clip
    // is left out before its text is looked at.
    if (clip) {
        const QRectF reach = GuestLabelReach(0, labelpt, lineSpacing);
        if (reach.right() < clip->left() || reach.left() > clip->right()) return QString();
    }
    if (!vo.Contains(voGuestLabelsFull)) {
        if (!vo.Contains(voGuestLabelsCustom) || !TQV_Guest::CustomLabelFollowsRecord())
            return GuestLabelText(guest, vo, true);
        // A custom label made of the guest's record alone: made again only when the record
        // changed, and left out before anything else when it cannot reach into clip.
        RefreshCustomLabel(guest, records, l);
        if (clip && !GuestLabelReach(l.CustomText.size(), labelpt, lineSpacing).intersects(*clip))
            return QString();
        return l.CustomText;
    }
    RefreshLabelNames(guest, records, l);
    if (clip && !GuestLabelReach(l.NameLength, labelpt, lineSpacing).intersects(*clip))
        return QString();
    const auto same = [](const QString& kept, const QString& now) {
        return kept.isSharedWith(now) || kept == now;
    };
    if (l.DrawText.isNull() || !same(l.DrawFirst, l.NameFirst) || !same(l.DrawLast, l.NameLast)) {
        l.DrawFirst = l.NameFirst;
        l.DrawLast = l.NameLast;
        l.DrawText = l.NameFirst + QStringLiteral("\r\n") + l.NameLast;
    }
    return l.DrawText;
}

// The width of a paragraph of a label in the metrics' font, as horizontalAdvance gives it.
// Names recur across a guest list (first names above all), so the widths are kept for the font
// and resolution they were measured in: a room seen whole for the first time measures each
// name once, not once per guest.
struct TParagraphWidths {
    QString FontKey;
    int Dpi = -1;
    QHash<QString, qreal> Widths;
};

TParagraphWidths& KeptParagraphWidths() {
    static TParagraphWidths kept;
    return kept;
}

qreal ParagraphWidth(const QString& paragraph, const QString& fontkey, const QFontMetricsF& metrics,
                     int dpi) {
    TParagraphWidths& kept = KeptParagraphWidths();
    constexpr qsizetype MaxKeptWidths = 100000;
    if (kept.Dpi != dpi || kept.FontKey != fontkey || kept.Widths.size() >= MaxKeptWidths) {
        kept.Widths.clear();
        kept.FontKey = fontkey;
        kept.Dpi = dpi;
    }
    const auto found = kept.Widths.constFind(paragraph);
    if (found != kept.Widths.cend()) return *found;
    const qreal w = metrics.horizontalAdvance(paragraph);
    kept.Widths.insert(paragraph, w);
    return w;
}

// In place of text under 3 pixels high: the label's background with one bar per paragraph,
// as wide as the paragraph (at most the maximum label width), in the text's colour at half
// strength; nothing is laid out.
void DrawGuestLabelMarks(QPainter& g, const QString& text, const QPointF& labelpt,
                         const TGPStringFormat& format, const QString& fontkey,
                         const QFontMetricsF& metrics, const QBrush& brush, TGuestLabelLayout& l) {
    if (l.MarkText != text || l.MarkFontKey != fontkey || l.MarkWidths.isEmpty()) {
        l.MarkText = text;
        l.MarkFontKey = fontkey;
        l.MarkWidths.clear();
        const QPaintDevice* device = g.device();
        const int dpi = device ? device->logicalDpiX() : 0;
        for (const QString& line : SplitParagraphs(text))
            l.MarkWidths << qMin<qreal>(ParagraphWidth(line, fontkey, metrics, dpi),
                                        MaxGuestLabelWidth);
    }
    const QList<qreal>& widths = l.MarkWidths;
    qreal w = 0;
    for (qreal lw : widths)
        w = qMax(w, lw);
    const qreal pitch = metrics.lineSpacing();
    const qreal h = pitch * widths.size();
    qreal top = labelpt.y();
    if (format.LineAlignment & Qt::AlignBottom)
        top -= h;
    else if (format.LineAlignment & Qt::AlignVCenter)
        top -= h / 2;
    const auto leftOf = [&](qreal width) {
        if (format.Alignment & Qt::AlignHCenter) return labelpt.x() - width / 2;
        if (format.Alignment & Qt::AlignRight) return labelpt.x() - width;
        return labelpt.x();
    };
    if (GPLabelBackBrush) g.fillRect(QRectF(leftOf(w), top, w, h), *GPLabelBackBrush);
    QColor c = brush.color();
    c.setAlphaF(c.alphaF() * 0.5);
    for (qsizetype i = 0; i < widths.size(); ++i)
        g.fillRect(
            QRectF(leftOf(widths[i]), top + pitch * (qreal(i) + 0.25), widths[i], pitch * 0.5), c);
}

// Whether a relation line between the points (with its arrow head and pen) may reach into clip.
bool LineMayReach(const QPointF& a, const QPointF& b, const QRectF& clip) {
    constexpr qreal ArrowMargin = 16;
    return QRectF(a, b)
        .normalized()
        .adjusted(-ArrowMargin, -ArrowMargin, ArrowMargin, ArrowMargin)
        .intersects(clip);
}

// The seat of the guest the relation links to; nullptr when the guest is not seated or not
// there.
TQV_Seat* LinkedSeat(const TGuestRelation& rel) {
    TQV_Guest* linked = rel.GetELinkedGuest();
    return linked ? linked->GetSeat() : nullptr;
}

// The guest's relations and the seats they link to in kept, read again when the relation list
// or the seating changed since; the guest's relation list (nullptr: none).
const TGuestRelationList* RefreshKeptRelations(TQV_Guest& guest, TGuestLabelLayout& kept) {
    TQV_Event* event = guest.Event();
    const TGuestRelationList* list = event != nullptr ? event->GuestRelationList() : nullptr;
    if (list == nullptr) return nullptr;
    // The guest's relations as the last frame had them, while the list has not changed since.
    if (kept.RelationList != list || kept.RelationRevision != list->Revision() ||
        kept.RelationGuest != guest.EGUID() || !kept.RelationsKnown) {
        kept.Relations = list->GetRelationsForGuest(guest.EGUID());
        kept.RelationList = list;
        kept.RelationRevision = list->Revision();
        kept.RelationGuest = guest.EGUID();
        kept.RelationsKnown = true;
        kept.LinkedKnown = false;
    }
    // The linked guests' seats as the last frame had them, while the seating has not changed.
    const TRoomSeating* seating = event->RoomSeating();
    if (!kept.LinkedKnown || seating == nullptr || kept.LinkedSeating != seating ||
        kept.LinkedRevision != seating->Revision()) {
        kept.LinkedSeats.clear();
        kept.LinkedGuids.clear();
        for (const TGuestRelation* rel : kept.Relations) {
            kept.LinkedSeats << LinkedSeat(*rel);
            kept.LinkedGuids << rel->guestID2;
        }
        kept.LinkedSeating = seating;
        kept.LinkedRevision = seating ? seating->Revision() : 0;
        kept.LinkedKnown = seating != nullptr;
    }
    return list;
}

// group: the seat's GetParentGroup.
void DrawRelationLines(QPainter& g, TQV_Seat& seat, const TQV_Object* group, TQV_Guest& guest,
                       const QPointF& P, const TGPPointF& W, TViewOptions vo, const QRectF* clip,
                       TGuestLabelLayout& kept) {
    if (RefreshKeptRelations(guest, kept) == nullptr) return;
    const QList<TGuestRelation*> found = kept.Relations;
    const QList<TGuestRelation*>* relations = &found;
    for (qsizetype j = 0; j < relations->size(); ++j) {
        const TGuestRelation* rel = relations->at(j);
        const TPreference pref = rel->GetEPreference();
        if (!((pref >= 0 && vo.Contains(voPosGuestLinks)) ||
              (pref < 0 && vo.Contains(voNegGuestLinks))))
            continue;
        // The line's colour goes into the relation pen only for a line that is drawn, and only
        // when it differs (a pen that a painter still holds would be copied).
        const auto usePreferenceColour = [pref] {
            if (!GPRelationPen) return;
            const QColor colour = QColor::fromRgba(PreferenceColors[pref]);
            if (GPRelationPen->color() != colour) GPRelationPen->setColor(colour);
        };
        const qreal off = qreal(j);
        // A relation edited in place to link another guest is looked up again.
        if (kept.LinkedGuids[j] != rel->guestID2) {
            kept.LinkedSeats[j] = LinkedSeat(*rel);
            kept.LinkedGuids[j] = rel->guestID2;
        }
        TQV_Seat* linkedSeat = kept.LinkedSeats[j];
        if (linkedSeat) {
            if (linkedSeat->GetParentGroup() != group) continue;
            const QPointF Q(linkedSeat->EWorldPoint().X - W.X, linkedSeat->EWorldPoint().Y - W.Y);
            if (clip && !LineMayReach(P + QPointF(off, off), Q + QPointF(off, off), *clip))
                continue;
            usePreferenceColour();
            DrawRelationLine(g, P + QPointF(off, off), Q + QPointF(off, off));
        } else {
            QPointF dir(0, -1);
            switch (seat.ESeatOrient()) {
            case soLeftOfTable:
                dir = QPointF(-1, 0);
                break;
            case soRightOfTable:
                dir = QPointF(1, 0);
                break;
            case soBottomOfTable:
                dir = QPointF(0, 1);
                break;
            default:
                break;
            }
            if (clip && !LineMayReach(P + dir * 20, P + dir * 45, *clip)) continue;
            usePreferenceColour();
            DrawRelationLine(g, P + dir * 20, P + dir * 45);
        }
    }
}

// The kinds of label a block keeps the longest text for.
enum TBlockLabelKind { blkNone, blkFullNames, blkCustom, blkOther };

TBlockLabelKind BlockLabelKind(TViewOptions vo) {
    if (!WantsGuestLabels(vo)) return blkNone;
    if (vo.Contains(voGuestLabelsFull)) return blkFullNames;
    if (vo.Contains(voGuestLabelsCustom) && TQV_Guest::CustomLabelFollowsRecord()) return blkCustom;
    return blkOther;
}

// Works out the world points of obj and everything below it, as CalcCenterPoints does, and
// after each child of obj the points of its seated seats and their labels (W: obj's origin in
// the world).
void MeasureSeatedGuests(TQV_Object* obj, TRoomSeatIndex& index, const TGPPointF& W, bool labels) {
    const auto measure = [&](TRoomSeatIndex::TBlock& block) {
        qreal x0 = 0, y0 = 0, x1 = 0, y1 = 0, lx0 = 0, ly0 = 0, lx1 = 0, ly1 = 0;
        for (size_t i = block.Begin; i < block.End; ++i) {
            TRoomSeatIndex::TSeated& seated = index.Seated[i];
            const TGPPointF& w = seated.Seat->EWorldPoint();
            seated.P = QPointF(w.X - W.X, w.Y - W.Y);
            if (labels) GuestLabelPlacement(*seated.Seat, seated.P, seated.LabelPt, seated.Format);
            const QPointF& p = seated.P;
            const QPointF& l = labels ? seated.LabelPt : seated.P;
            if (i == block.Begin) {
                x0 = x1 = p.x(), y0 = y1 = p.y();
                lx0 = lx1 = l.x(), ly0 = ly1 = l.y();
                continue;
            }
            x0 = qMin(x0, p.x()), x1 = qMax(x1, p.x()), y0 = qMin(y0, p.y()), y1 = qMax(y1, p.y());
            lx0 = qMin(lx0, l.x()), lx1 = qMax(lx1, l.x());
            ly0 = qMin(ly0, l.y()), ly1 = qMax(ly1, l.y());
        }
        block.Points = QRectF(QPointF(x0, y0), QPointF(x1, y1));
        block.LabelPoints = QRectF(QPointF(lx0, ly0), QPointF(lx1, ly1));
    };
    size_t next = 0;
    for (qint32 i = 0; i < obj->GetChildCount(); ++i) {
        TQV_Object* child = obj->GetChild(i);
        child->CalcCenterPoints();
        for (; next < index.Blocks.size() && index.Blocks[next].Child == child; ++next)
            measure(index.Blocks[next]);
    }
    obj->SetEWorldPoint(obj->GetCenterPt());
    for (; next < index.Blocks.size(); ++next)
        measure(index.Blocks[next]);
}

// Whether nothing the block's guests draw can reach into clip: no relation line (every line
// ends at a seat of the block or is a stub beside its seat) and no label (none is wider than
// the maximum label width, nor has more lines than characters). False when that cannot be
// told without looking at each seat.
bool BlockOutOfClip(TRoomSeatIndex& index, TRoomSeatIndex::TBlock& block, bool links,
                    TBlockLabelKind kind, quint64 records, qreal lineSpacing, const QRectF& clip) {
    // A unit more than the seats' own tests, against rounding.
    constexpr qreal Slack = 1;
    if (links) {
        const TGuestRelationList* list =
            block.Begin < block.End ? RefreshKeptRelations(*index.Seated[block.Begin].Guest,
                                                           *index.Seated[block.Begin].Layout)
                                    : nullptr;
        if (list && (!block.RelationsKnown || block.RelationList != list ||
                     block.RelationRevision != list->Revision())) {
            block.Local = true;
            block.MaxRelations = 0;
            const auto inBlock = [&](const TQV_Seat* seat) {
                for (size_t i = block.Begin; i < block.End; ++i)
                    if (index.Seated[i].Seat == seat) return true;
                return false;
            };
            for (size_t i = block.Begin; i < block.End && block.Local; ++i) {
                TRoomSeatIndex::TSeated& seated = index.Seated[i];
                if (RefreshKeptRelations(*seated.Guest, *seated.Layout) != list) {
                    block.Local = false;
                    break;
                }
                const TGuestLabelLayout& kept = *seated.Layout;
                block.MaxRelations = qMax(block.MaxRelations, kept.LinkedSeats.size());
                const TQV_Object* group = seated.Group;
                for (const TQV_Seat* linked : kept.LinkedSeats)
                    if (linked && linked->GetParentGroup() == group && !inBlock(linked)) {
                        block.Local = false;
                        break;
                    }
            }
            block.RelationList = list;
            block.RelationRevision = list->Revision();
            block.RelationsKnown = true;
        }
        if (list && !block.Local) return false;
        // A stub reaches 45 units from its seat, a line's arrow 16 beyond its ends, and the
        // j-th line of a guest is shifted by j.
        const qreal m = 45 + 16 + qreal(block.MaxRelations) + Slack;
        if (list && block.Points.adjusted(-m, -m, m, m).intersects(clip)) return false;
    }
    if (kind == blkOther) return false;
    if (kind != blkNone) {
        if (block.LengthKind != kind || block.LengthAt != records) {
            block.MaxLength = 0;
            for (size_t i = block.Begin; i < block.End; ++i) {
                const TRoomSeatIndex::TSeated& seated = index.Seated[i];
                TGuestLabelLayout& l = *seated.Layout;
                if (kind == blkFullNames) {
                    RefreshLabelNames(*seated.Guest, records, l);
                    block.MaxLength = qMax(block.MaxLength, l.NameLength);
                } else {
                    RefreshCustomLabel(*seated.Guest, records, l);
                    block.MaxLength = qMax(block.MaxLength, l.CustomText.size());
                }
            }
            block.LengthKind = kind;
            block.LengthAt = records;
        }
        const qreal w = MaxGuestLabelWidth + 10 + Slack;
        const qreal h = (block.MaxLength + 1) * lineSpacing + Slack;
        if (block.LabelPoints.adjusted(-w, -h, w, h).intersects(clip)) return false;
    }
    return true;
}

// The walk both routines share: every seat below obj that has a guest, in list order.
template <typename F> void ForEachSeatedGuest(TQV_Object* obj, F&& f) {
    obj->CalcCenterPoints();
    TQV_OBjectList seats;
    obj->SelectObjects({qvChair}, seats);
    for (TQV_Object* o : seats) {
        auto* seat = dynamic_cast<TQV_Seat*>(o);
        if (!seat) continue;
        TQV_Guest* guest = seat->GetGuest();
        if (guest) f(*seat, *guest);
    }
}

} // namespace

QString FitGuestLabel(QPainter& g, const QString& text) {
    const QFont font = GPGuestLabelFont ? *GPGuestLabelFont : QFont();
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QStringList lines;
    for (const QString& paragraph : SplitParagraphs(text)) {
        QTextLayout layout(paragraph, font, g.device());
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(MaxGuestLabelWidth);
            lines << paragraph.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        if (paragraph.isEmpty()) lines << QString();
    }
    return lines.join(u'\n');
}

void CalcGuestLabelBounds(TQV_Object* obj, QPainter& g, qint32 x, qint32 y,
                          TViewOptions viewoptions, TGPRect& rect) {
    if (!obj) return;
    TPainterStateGuard save(g);
    g.translate(x, y);
    g.setRenderHint(QPainter::Antialiasing, true);
    const TGPPointF W = obj->GetWorldCoord({0, 0});
    const qint32 wx = RoundToInt32(W.X), wy = RoundToInt32(W.Y);
    rect = {wx, wy, 0, 0};
    QRectF region;
    bool any = false;
    const QFont font = GPGuestLabelFont ? *GPGuestLabelFont : QFont();
    const QString fontkey = font.key();
    ForEachSeatedGuest(obj, [&](TQV_Seat& seat, TQV_Guest& guest) {
        if (!WantsGuestLabels(viewoptions)) return;
        TQV_Seat* guestSeat = guest.GetSeat();
        const TQV_Seat& at = guestSeat ? *guestSeat : seat;
        const QPointF P(at.EWorldPoint().X, at.EWorldPoint().Y);
        QPointF labelpt;
        TGPStringFormat format;
        GuestLabelPlacement(seat, P, labelpt, format);
        const QString text = GuestLabelText(guest, viewoptions, false);
        if (text.isEmpty()) return;
        const QRectF box =
            WidenLabelBox(GuestLabelLayout(g, guest, text, fontkey, labelpt, format).Box, format);
        region = any ? region.united(box) : box;
        any = true;
        const QRect ib = region.toAlignedRect();
        rect = {ib.x(), ib.y(), ib.width(), ib.height()};
    });
    if (!any) {
        rect = {0, 0, 0, 0};
        return;
    }
    rect.X = CheckedSub(rect.X, wx);
    rect.Y = CheckedSub(rect.Y, wy);
}

void DrawGuestLabelsAndLinks(TQV_Object* obj, QPainter& g, qint32 x, qint32 y,
                             TViewOptions viewoptions, const TGPRect* cliprect) {
    if (!obj) return;
    TPainterStateGuard save(g);
    g.translate(x, y);
    g.setRenderHint(QPainter::Antialiasing, true);
    const TGPPointF W = obj->GetWorldCoord({0, 0});
    const QFont font = GPGuestLabelFont ? *GPGuestLabelFont : QFont();
    const bool links =
        viewoptions.Contains(voNegGuestLinks) || viewoptions.Contains(voPosGuestLinks);
    // The clip in the coordinates the labels are drawn in.
    const QRectF clip =
        cliprect ? QRectF(cliprect->X - x, cliprect->Y - y, cliprect->Width, cliprect->Height)
                 : QRectF();
    const QRectF* clipp = cliprect ? &clip : nullptr;
    // Text too small to read on the screen is drawn as marks.
    const bool marks = TextTooSmallToRead(g, font);
    const QFontMetricsF metrics(font, g.device());
    const QString fontkey = font.key();
    const qreal lineSpacing = metrics.lineSpacing();
    const quint64 records = TFieldList::LastStamp();
    const TBlockLabelKind kind = BlockLabelKind(viewoptions);
    TRoomSeatIndex& index = SeatedGuests(obj);
    MeasureSeatedGuests(obj, index, W, kind != blkNone);
    for (TRoomSeatIndex::TBlock& block : index.Blocks) {
        if (clipp && BlockOutOfClip(index, block, links, kind, records, lineSpacing, clip))
            continue;
        for (size_t i = block.Begin; i < block.End; ++i) {
            const TRoomSeatIndex::TSeated& seated = index.Seated[i];
            TQV_Seat& seat = *seated.Seat;
            TQV_Guest& guest = *seated.Guest;
            TGuestLabelLayout& entry = *seated.Layout;
            const QPointF& P = seated.P;
            if (links)
                DrawRelationLines(g, seat, seated.Group, guest, P, W, viewoptions, clipp, entry);
            if (kind == blkNone) continue;
            const QPointF& labelpt = seated.LabelPt;
            const TGPStringFormat& format = seated.Format;
            const QString text = GuestLabelTextForDrawing(guest, viewoptions, clipp, labelpt,
                                                          lineSpacing, records, entry);
            if (text.isEmpty()) continue;
            if (clipp && !GuestLabelReach(text.size(), labelpt, lineSpacing).intersects(clip))
                continue;
            const QBrush* brush =
                viewoptions.Contains(voHighContrast) ? GPBlackBrush : GPNameLabelBrush;
            const QBrush& textbrush = brush ? *brush : QBrush(Qt::black);
            if (marks) {
                DrawGuestLabelMarks(g, text, labelpt, format, fontkey, metrics, textbrush, entry);
                continue;
            }
            const TGuestLabelLayout& layout =
                GuestLabelLayout(g, guest, text, fontkey, labelpt, format);
            const QRectF box = layout.Box;
            const QRectF wide = WidenLabelBox(box, format);
            if (clipp && !wide.adjusted(-1, -1, 1, 1).intersects(clip)) continue;
            if (GPLabelBackBrush) g.fillRect(box, *GPLabelBackBrush);
            TGPStringFormat lines = format;
            lines.NoWrap = true;
            DrawString(g, layout.Fitted, font, textbrush, wide, lines);
        }
    }
}

void ReleaseGuestLabelCache() {
    // The indexes point at label entries.
    RoomSeatIndexes().clear();
    GuestLabelLayouts().clear();
    KeptParagraphWidths().Widths.clear();
    ReleaseLaidOutTexts();
}

} // namespace qv
