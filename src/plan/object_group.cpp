#include "plan/object_group.h"

#include "foundation/checked.h"
#include "foundation/conversions.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "foundation/qv_assert.h"
#include "plan/plan_xml.h"

#include <QIODevice>
#include <QPainter>
#include <QPolygonF>

#include <limits>

namespace qv {

namespace {

class TPainterSave {
public:
    explicit TPainterSave(QPainter& g) : FG(g) { FG.save(); }
    ~TPainterSave() { FG.restore(); }
    TPainterSave(const TPainterSave&) = delete;
    TPainterSave& operator=(const TPainterSave&) = delete;

private:
    QPainter& FG;
};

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
    TPainterSave save(g);
    // x, y is the parent's origin; the group's own placement follows.
    QTransform t = g.worldTransform();
    ApplyGroupPlacement(t, {CheckedAdd(x, FRect.X), CheckedAdd(y, FRect.Y), FRect.Width,
                            FRect.Height},
                        FRotationAngle);
    g.setWorldTransform(t);
    if (Selected())
        FillRectUnlessPrinting(g, QRectF(0, 0, FRect.Width, FRect.Height), 0x20FF0000u,
                               drawstate);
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

void TQV_GroupBase::RenumTables(qint32& c) {
    if (!FChildren || FChildren->empty() || IsTable()) return;
    for (const auto& child : *FChildren) {
        if (child->IsTable()) {
            if (child->ELabel().isEmpty()) {
                child->SetTableIdx(c);
                c = CheckedAdd(c, 1);
            }
        } else if (auto* og = dynamic_cast<TQV_ObjectGroup*>(child.get())) {
            og->RenumTables(c);
        }
    }
}

// ---- TQV_ObjectGroup ----------------------------------------------------------------------

TQV_ObjectGroup::TQV_ObjectGroup(TQV_Object* aParent, const TGPRect& ARect)
    : TQV_GroupBase(qvObjGroup, aParent, ARect) {}

TQV_ObjectGroup::TQV_ObjectGroup(const QUuid& guid, TQV_Object* aParent, const TGPRect& ARect)
    : TQV_GroupBase(guid, qvObjGroup, aParent, ARect) {}

TQV_ObjectGroup* TQV_ObjectGroup::CreateFromList(const TQV_OBjectList& objlist,
                                                 TQV_Object* aParent, bool bCopyGuests) {
    if (objlist.isEmpty())
        throw ERangeError(QStringLiteral("A group needs at least one object"));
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
    const TGPRect grouprect{minX, minY, CheckedSub(maxRight, minX), CheckedSub(maxBottom, minY)};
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
    group->FRotationAngle = float(
        StrToIntDefault(XmlAttribute(xmlattribs, QLatin1StringView("angle")).trimmed(), 0));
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
    return FormatText(
        LocalizeString(QStringLiteral("UI_LABELS"), QStringLiteral("AUTO_TABLE_NAME"),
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
                                         bool bSelected, bool bSearchInGroups,
                                         qint32& hitarea) {
    TPainterSave save(g);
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

TQV_Object* TQV_ObjectGroup::CreateCopy(TQV_Object* aParent, bool bCopyGuests,
                                        bool bCopyMetadata) {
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
