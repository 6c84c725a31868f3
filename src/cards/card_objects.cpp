/*
 * Keeps a card as a tree of rectangles in millimetres, usually with a canvas at the root, each
 * placed relative to its parent. Parents own their children, and the order of FChildren is the
 * stacking order: painting runs from first to last, the search for a hit from last to first.
 * Positions on the card come from chaining LocalTransform up through the parents. Adding and
 * removing children reports through TreeChange to the canvas and its view, while reordering marks
 * the plan as modified. Copying and XML output walk down the same tree.
 */
#include "cards/card_objects.h"

#include "cards/card_xml.h"
#include "foundation/conversions.h"
#include "foundation/drawing_helpers.h"
#include "foundation/text_helpers.h"
#include "plan/plan_services.h"

#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <limits>

namespace qv {

namespace {

// Indexed by the value of TQVCardObjectType, so the order must follow that enumeration.
const char* const ElementNames[] = {"unknown",   "card",          "card-text", "card-field",
                                    "card-image", "card-objgroup", "barcode"};

// Rounds to the nearest whole number, a half to the even neighbour.
float RoundEven(float v) {
    // Relies on the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
    return float(std::nearbyint(double(v)));
}

} // namespace

float ClampCardLength(float mm) {
    // Comparisons with NaN are false, so clamp would let it through. Infinities need no test, as
    // clamp cuts them to the limit.
    if (std::isnan(mm)) return 0;
    return std::clamp(mm, -MaxCardLengthMM, MaxCardLengthMM);
}

// Yields whole degrees, not yet folded into one turn: 725 stays 725 and SetAngle folds it.
qint32 ClampCardAngle(double degrees) {
    if (!std::isfinite(degrees)) return 0;
    // Reducing huge values first keeps the conversion to qint32 from overflowing; 3600000090
    // becomes 90.
    if (std::abs(degrees) > 1e6) degrees = std::fmod(degrees, 360.0);
    return qint32(std::nearbyint(degrees));
}

// ---------------------------------------------------------------------------------------------
// TQV_CardObject

TQV_CardObject::TQV_CardObject(TQVCardObjectType aTyp, TQV_CardObject* aParent, const TGPRectF& aRect)
    : FType(aTyp), FParent(aParent), FRect(aRect) {}

// Leaves the parent's list first, so that no dangling pointer stays there, then deletes the whole
// subtree.
TQV_CardObject::~TQV_CardObject() {
    if (FParent != nullptr) FParent->FChildren.removeOne(this);
    FParent = nullptr;
    while (!FChildren.isEmpty()) {
        TQV_CardObject* child = FChildren.takeLast();
        // With the parent cleared, the child's destructor does not search the list that is being
        // emptied here.
        child->FParent = nullptr;
        delete child;
    }
}

QString TQV_CardObject::ElementName(TQVCardObjectType t) {
    // Values above qvCardBarcode take its entry instead of reading past the table.
    return QLatin1String(ElementNames[std::min<int>(t, qvCardBarcode)]);
}

// Folds the angle into 0 to 359 for inputs from -360 upward: -90 becomes 270 and 725 becomes 5.
void TQV_CardObject::SetAngle(qint32 v) {
    if (v < 0)
        v += 360;
    else if (v >= 360)
        v %= 360;
    FRotationAngle = float(v);
}

// Maps the object's own coordinates, with the origin at its top left corner, to those of its
// parent. Qt applies the last call first: the centre goes to the origin, the turn follows, then
// the way back and the move to X, Y. The centre thus stays put; a 40 by 20 object at (10, 10)
// turns about (30, 20).
QTransform TQV_CardObject::LocalTransform() const {
    QTransform t;
    t.translate(FRect.X, FRect.Y);
    if (FRotationAngle != 0) {
        t.translate(FRect.Width / 2, FRect.Height / 2);
        t.rotate(FRotationAngle);
        t.translate(-FRect.Width / 2, -FRect.Height / 2);
    }
    return t;
}

// The own transformation comes first and each parent is multiplied on the right, up to and
// including the root. Swapping the factors would turn objects about the wrong point.
QTransform TQV_CardObject::GetTransform() const {
    QTransform t = LocalTransform();
    for (const TQV_CardObject* p = FParent; p != nullptr; p = p->FParent) t *= p->LocalTransform();
    return t;
}

// Adds plain offsets and leaves out rotation, so below a turned parent this is not the visible
// corner. GetTransform accounts for the turns.
TGPPointF TQV_CardObject::ETopLeft() const {
    if (FParent == nullptr) return {FRect.X, FRect.Y};
    const TGPPointF p = FParent->ETopLeft();
    return {p.X + FRect.X, p.Y + FRect.Y};
}

TGPRectF TQV_CardObject::GetObjectRect() const {
    const TGPPointF p = FParent != nullptr ? FParent->ETopLeft() : TGPPointF{};
    return {FRect.X + p.X, FRect.Y + p.Y, FRect.Width, FRect.Height};
}

// The result is in the parent's coordinates and encloses the four turned corners. A 40 by 20
// object at (10, 10) turned by 90 degrees gives 20 by 40 at (20, 0).
TGPRectF TQV_CardObject::CalcBoundingRect() const {
    if (FRotationAngle == 0) return FRect;
    const QRectF b = LocalTransform().mapRect(QRectF(0, 0, FRect.Width, FRect.Height));
    return {float(b.x()), float(b.y()), float(b.width()), float(b.height())};
}

void TQV_CardObject::MoveAbsolute(float x, float y) {
    FRect.X = x;
    FRect.Y = y;
}

// The step is limited so that the object stops at the parent's left and top edge: at X 5, a move
// by -8 becomes -5. An object already at X -3 is brought to at least 0 by any step. There is no
// limit to the right or below.
void TQV_CardObject::MoveRelative(float dx, float dy) {
    FRect.X += std::max(dx, -FRect.X);
    FRect.Y += std::max(dy, -FRect.Y);
}

// Makes negative sizes positive, as they arise when a handle is dragged past the opposite edge. X
// 10 with width -4 becomes X 6 with width 4, and the left handle is now the right one. The caller
// has to continue with the returned handle.
THitTestRegion TQV_CardObject::NormalizeRect(THitTestRegion h) {
    if (FRect.Width < 0) {
        FRect.X += FRect.Width;
        FRect.Width = -FRect.Width;
        switch (h) {
        case htLTHandle: h = htRTHandle; break;
        case htRTHandle: h = htLTHandle; break;
        case htRBHandle: h = htLBHandle; break;
        case htLBHandle: h = htRBHandle; break;
        case htLHandle: h = htRHandle; break;
        case htRHandle: h = htLHandle; break;
        default: break;
        }
    }
    // Works on the handle as the width block left it, so crossing both edges swaps twice: left top
    // becomes right top, then right bottom.
    if (FRect.Height < 0) {
        FRect.Y += FRect.Height;
        FRect.Height = -FRect.Height;
        switch (h) {
        case htLTHandle: h = htLBHandle; break;
        case htLBHandle: h = htLTHandle; break;
        case htRTHandle: h = htRBHandle; break;
        case htRBHandle: h = htRTHandle; break;
        case htTHandle: h = htBHandle; break;
        case htBHandle: h = htTHandle; break;
        default: break;
        }
    }
    return h;
}

// The parent now owns the child and deletes it in its destructor. The child is not taken out of a
// former parent's list, so detach it there first.
void TQV_CardObject::AddChild(TQV_CardObject* child) {
    FChildren.append(child);
    child->FParent = this;
    TreeChange();
}

// A negative index inserts at the front, one at or past the end appends. Ownership passes as in
// AddChild.
void TQV_CardObject::InsertChild(qint32 index, TQV_CardObject* child) {
    if (index >= FChildren.size())
        FChildren.append(child);
    else
        FChildren.insert(std::max(index, 0), child);
    child->FParent = this;
    TreeChange();
}

// Detaches without deleting, so the caller owns the child afterwards. Pass a direct child only,
// because its parent is cleared whether or not the list held it.
void TQV_CardObject::RemoveChild(TQV_CardObject* child) {
    FChildren.removeOne(child);
    TreeChange();
    child->FParent = nullptr;
}

// Answers null outside the list, which GetNextChild and GetPreviousChild rely on at both ends.
TQV_CardObject* TQV_CardObject::GetChild(qint32 i) const {
    return i >= 0 && i < FChildren.size() ? FChildren.at(i) : nullptr;
}

TQV_CardObject* TQV_CardObject::GetFirstChild() const {
    return FChildren.isEmpty() ? nullptr : FChildren.first();
}

TQV_CardObject* TQV_CardObject::GetLastChild() const {
    return FChildren.isEmpty() ? nullptr : FChildren.last();
}

TQV_CardObject* TQV_CardObject::GetNextChild(const TQV_CardObject* obj) const {
    const qsizetype i = FChildren.indexOf(obj);
    // An object that is not a child has index -1, and adding 1 would wrongly name the first child,
    // so it is answered with null beforehand.
    return i < 0 ? nullptr : GetChild(qint32(i + 1));
}

TQV_CardObject* TQV_CardObject::GetPreviousChild(const TQV_CardObject* obj) const {
    const qsizetype i = FChildren.indexOf(obj);
    return i < 0 ? nullptr : GetChild(qint32(i - 1));
}

// Climbs to the root, passing any groups on the way, and returns it only if it is a canvas. A
// subtree not yet attached to a card gives null.
TQV_CardObject* TQV_CardObject::GetParentGroup() const {
    const TQV_CardObject* root = this;
    while (root->FParent != nullptr) root = root->FParent;
    return root->FType == qvCardCanvas ? const_cast<TQV_CardObject*>(root) : nullptr;
}

// Nothing happens without a canvas at the root or without a view, so a subtree can be built
// silently before it is attached.
void TQV_CardObject::TreeChange() {
    if (auto* canvas = dynamic_cast<TQV_CardCanvas*>(GetParentGroup()))
        if (canvas->View() != nullptr) canvas->View()->TreeChanged();
}

namespace {

// Exchanges obj with the sibling at `other` (an index computed from obj's own index).
template <class Pick>
void ExchangeWithSibling(TQV_CardObject* obj, QList<TQV_CardObject*>* siblings, Pick pick) {
    if (siblings != nullptr) {
        const qsizetype i = siblings->indexOf(obj);
        if (i >= 0) {
            // Two places are exchanged and the siblings between them do not move up: bringing A to
            // the front of A, B, C gives C, B, A.
            const qsizetype j = pick(i, siblings->size());
            // The first and the last child can be sent beyond the list or to their own place; both
            // leave the order as it is.
            if (j >= 0 && j < siblings->size() && j != i) siblings->swapItemsAt(i, j);
        }
    }
    // The plan is marked as modified whether or not two places were exchanged.
    PlanShell().SetEModified(true);
}

} // namespace

// The order operations reach into the parent's list; a friend-free way through a helper.
#define QV_SIBLINGS (FParent != nullptr ? &FParent->FChildren : nullptr)

// The last child is painted last and so lies in front.
void TQV_CardObject::BringToFront() {
    ExchangeWithSibling(this, QV_SIBLINGS, [](qsizetype, qsizetype n) { return n - 1; });
}

void TQV_CardObject::SendToBack() {
    ExchangeWithSibling(this, QV_SIBLINGS, [](qsizetype, qsizetype) { return qsizetype(0); });
}

void TQV_CardObject::BringOneFront() {
    ExchangeWithSibling(this, QV_SIBLINGS, [](qsizetype i, qsizetype) { return i + 1; });
}

void TQV_CardObject::SendOneBack() {
    ExchangeWithSibling(this, QV_SIBLINGS, [](qsizetype i, qsizetype) { return i - 1; });
}

#undef QV_SIBLINGS

// Marks the object in addition to those already selected; call ClearSelection first to select it
// alone.
void TQV_CardObject::SelectObject(TQV_CardObject* obj) {
    if (obj == this) {
        FSelected = true;
        return;
    }
    for (TQV_CardObject* c : std::as_const(FChildren)) c->SelectObject(obj);
}

// Returns true once the object is found, which ends the search in all the levels above.
bool TQV_CardObject::DeselectObject(TQV_CardObject* obj) {
    if (obj == this) {
        FSelected = false;
        return true;
    }
    for (TQV_CardObject* c : std::as_const(FChildren))
        if (c->DeselectObject(obj)) return true;
    return false;
}

void TQV_CardObject::ClearSelection() {
    FSelected = false;
    for (TQV_CardObject* c : std::as_const(FChildren)) c->ClearSelection();
}

// Appends parents before their children and does not empty the list first.
void TQV_CardObject::GetSelection(QList<TQV_CardObject*>& selobjs, const TQVCardObjectTypes& seltypes) {
    if (FSelected && seltypes.contains(FType)) selobjs.append(this);
    for (TQV_CardObject* c : std::as_const(FChildren)) c->GetSelection(selobjs, seltypes);
}

// Collects by type without touching the selection flags, children before their parents. The result
// counts only what this call added.
qint32 TQV_CardObject::SelectObjects(const TQVCardObjectTypes& objtypes, QList<TQV_CardObject*>& sellist) {
    qint32 n = 0;
    for (TQV_CardObject* c : std::as_const(FChildren)) n += c->SelectObjects(objtypes, sellist);
    if (objtypes.contains(FType)) {
        sellist.append(this);
        ++n;
    }
    return n;
}

// Looks at direct children only and compares two corners of their unturned rectangles, so rc must
// be in this object's coordinates. The result is the length of the whole list, including entries
// it held before.
qint32 TQV_CardObject::SelectObjectsInRect(const TGPRectF& rc, QList<TQV_CardObject*>& sellist) {
    const auto inside = [&rc](float x, float y) {
        return x >= rc.X && x <= rc.X + rc.Width && y >= rc.Y && y <= rc.Y + rc.Height;
    };
    for (TQV_CardObject* c : std::as_const(FChildren)) {
        const TGPRectF& r = c->FRect;
        if (inside(r.X, r.Y) && inside(r.X + r.Width, r.Y + r.Height)) sellist.append(c);
    }
    return qint32(sellist.size());
}

TQV_CardObject* TQV_CardObject::GetObjectAt(const QPointF& pt, QTransform& gt, bool bSelected,
                                            bool bSearchInGroups, qint32& hitarea) {
    // gt arrives as the parent's transformation and leaves with this object's own included, so the
    // outline below is in the same coordinates as pt.
    gt = LocalTransform() * gt;
    const QPolygonF outline = gt.map(QPolygonF(QRectF(0, 0, FRect.Width, FRect.Height)));
    // A miss here also ends the search for the children, so parts that stick out of their parent
    // are not hit.
    if (!outline.containsPoint(pt, Qt::OddEvenFill)) return nullptr;
    TQV_CardObject* result = nullptr;
    // With bSearchInGroups off, a group answers as a whole instead of its children.
    if (bSearchInGroups || FType != qvCardObjGroup) {
        for (qsizetype i = FChildren.size() - 1; i >= 0 && result == nullptr; --i) {
            // Each child gets a fresh copy, because the call changes the transformation even when
            // it misses.
            QTransform childgt = gt;
            result = FChildren.at(i)->GetObjectAt(pt, childgt, bSelected, bSearchInGroups, hitarea);
        }
    }
    if (result != nullptr) return result;
    if (bSelected && !FSelected) return nullptr;
    if (FSelected) {
        // Zero stands for the body, 1 to 4 for the corners clockwise from the top left. hitarea is
        // written only for a selected object, so the caller must preset it.
        hitarea = 0;
        const QPointF corners[] = {{0, 0}, {FRect.Width, 0}, {FRect.Width, FRect.Height}, {0, FRect.Height}};
        const QPoint p(qRound(pt.x()), qRound(pt.y()));
        for (int k = 0; k < 4; ++k) {
            const QPointF c = gt.map(corners[k]);
            // The square is measured after mapping, so its size does not follow the zoom. A corner
            // at 100 accepts 90 to 110, as the right edge of 111 is excluded. Only its part within
            // the outline counts, since that was tested first.
            const int left = int(c.x() - 10), top = int(c.y() - 10);
            const int right = int(c.x() + 10) + 1, bottom = int(c.y() + 10) + 1;
            if (p.x() >= left && p.x() < right && p.y() >= top && p.y() < bottom) {
                hitarea = k + 1;
                break;
            }
        }
    }
    return this;
}

// The point is brought into the object's own space, so turned objects need no special treatment.
// objpt and hitrgn stay untouched when nothing is hit.
bool TQV_CardObject::HitTest(const TGPPointF& testpt, TGPPointF& objpt, THitTestRegion& hitrgn) const {
    const QTransform t = GetTransform();
    bool invertible = false;
    const QTransform inv = t.inverted(&invertible);
    if (!invertible) return false;
    const QPointF local = inv.map(QPointF(testpt.X, testpt.Y));
    const float w = FRect.Width, h = FRect.Height;
    const struct {
        float x, y;
        THitTestRegion region;
    } handles[] = {{0, 0, htLTHandle},     {w, 0, htRTHandle},     {w, h, htRBHandle},
                   {0, h, htLBHandle},     {w / 2, 0, htTHandle},  {w, h / 2, htRHandle},
                   {w / 2, h, htBHandle},  {0, h / 2, htLHandle}};
    // Handles come before the area and accept 1 mm in each direction, so they also respond just
    // outside the edge. Where they overlap on a small object, the corners win because they stand
    // first in the table.
    for (const auto& hd : handles) {
        if (std::abs(local.x() - hd.x) <= 1 && std::abs(local.y() - hd.y) <= 1) {
            hitrgn = hd.region;
            // The exact handle position is returned and not the point tested, so a drag can start
            // from the true corner or edge.
            const QPointF p = t.map(QPointF(hd.x, hd.y));
            objpt = {float(p.x()), float(p.y())};
            return true;
        }
    }
    if (local.x() >= 0 && local.x() <= w && local.y() >= 0 && local.y() <= h) {
        hitrgn = htObjArea;
        objpt = testpt;
        return true;
    }
    return false;
}

// Dissolves the groups below this object and answers false, since only a group dissolves itself.
bool TQV_CardObject::Ungroup() {
    for (qint32 i = 0; i < FChildren.size();) {
        TQV_CardObject* child = FChildren.at(i);
        if (child->Ungroup() && child->FType == qvCardObjGroup) {
            // The group has already left the list and put its children in its place. The index
            // therefore stays, and those children are looked at next, which dissolves nested
            // groups too.
            delete child;
            continue;
        }
        ++i;
    }
    return false;
}

void TQV_CardObject::CopyChildrenTo(TQV_CardObject* copy) const {
    for (const TQV_CardObject* c : FChildren) c->CreateCopy(copy);
}

// The copy is filled before it is attached, so the target's view is notified once and not for each
// child. Without aParent the caller owns the copy.
TQV_CardObject* TQV_CardObject::CreateCopy(TQV_CardObject* aParent) const {
    auto* copy = new TQV_CardObject(FType, nullptr, FRect);
    copy->FRotationAngle = FRotationAngle;
    CopyChildrenTo(copy);
    if (aParent != nullptr) aParent->AddChild(copy);
    return copy;
}

// Leaves the element open and ends each attribute with a space, so callers can append their own.
void TQV_CardObject::WriteXMLAttributes(QString& out) const {
    const auto attr = [&out](const char* name, float v) {
        out += QLatin1String(name) + QLatin1String("=\"") + FormatMM(v) + QLatin1String("\" ");
    };
    attr("left", FRect.X);
    attr("top", FRect.Y);
    attr("width", FRect.Width);
    attr("height", FRect.Height);
}

void TQV_CardObject::WriteAngleAttribute(QString& out) const {
    if (FRotationAngle != 0)
        out += QLatin1String("angle=\"") + QString::number(qint64(RoundEven(FRotationAngle))) +
               QLatin1String("\" ");
}

void TQV_CardObject::WriteXML(QString& out) const {
    const QString name = ElementName(FType);
    out += u'<' + name + u' ';
    WriteXMLAttributes(out);
    out += QLatin1String(">\n");
    for (const TQV_CardObject* c : FChildren) c->WriteXML(out);
    out += QLatin1String("</") + name + QLatin1String(">\n");
}

// Hands the offset on unchanged; groups override this to add their position.
void TQV_CardObject::WriteCardTemplate(QString& out, const TGPPointF& offset) const {
    for (const TQV_CardObject* c : FChildren) c->WriteCardTemplate(out, offset);
}

// ---------------------------------------------------------------------------------------------
// TQV_CardCanvas

TQV_CardCanvas::TQV_CardCanvas(ICardView* view, const TGPRectF& aRect)
    : TQV_CardObject(qvCardCanvas, nullptr, aRect), FView(view) {}

void TQV_CardCanvas::InvalidateView() {
    if (FView != nullptr) FView->InvalidateView();
}

// The canvas never returns itself and does not test its own outline, so objects beyond the edge of
// the card can still be picked.
TQV_CardObject* TQV_CardCanvas::GetObjectAt(const QPointF& pt, QTransform& gt, bool bSelected,
                                            bool bSearchInGroups, qint32& hitarea) {
    gt = LocalTransform() * gt;
    for (qsizetype i = FChildren.size() - 1; i >= 0; --i) {
        QTransform childgt = gt;
        if (TQV_CardObject* r = FChildren.at(i)->GetObjectAt(pt, childgt, bSelected, bSearchInGroups, hitarea))
            return r;
    }
    return nullptr;
}

TQV_CardObject* TQV_CardCanvas::CreateCopy(TQV_CardObject* aParent) const {
    // The copy gets no view, so changes to it do not reach the screen of the original.
    auto* copy = new TQV_CardCanvas(nullptr, FRect);
    CopyChildrenTo(copy);
    if (aParent != nullptr) aParent->AddChild(copy);
    return copy;
}

std::unique_ptr<TQV_CardCanvas> TQV_CardCanvas::Clone() const {
    // The cast holds because the canvas override of CreateCopy creates a canvas.
    return std::unique_ptr<TQV_CardCanvas>(static_cast<TQV_CardCanvas*>(CreateCopy(nullptr)));
}

// ---------------------------------------------------------------------------------------------
// Groups

TQV_CardObjectGroup* TQV_CardObjectGroup::CreateFromList(const QList<TQV_CardObject*>& objlist,
                                                         TQV_CardObject* aParent) {
    auto* group = new TQV_CardObjectGroup(nullptr, {});
    if (aParent != nullptr) aParent->AddChild(group);
    float left = std::numeric_limits<float>::infinity(), top = left, right = 0, bottom = 0;
    for (const TQV_CardObject* o : objlist) {
        // Bounding rectangles are used so that turned objects fit into the group. All objects must
        // share one parent, as their coordinates are relative to it.
        const TGPRectF b = o->CalcBoundingRect();
        left = std::min(left, b.X);
        top = std::min(top, b.Y);
        right = std::max(right, b.X + b.Width);
        bottom = std::max(bottom, b.Y + b.Height);
    }
    // With no objects the minima are still infinite; zero gives an empty group at the origin.
    if (objlist.isEmpty()) left = top = 0;
    for (const TQV_CardObject* o : objlist) {
        // The group receives copies. The originals stay in their tree and remain the caller's
        // concern.
        TQV_CardObject* copy = o->CreateCopy(group);
        // Positions become relative to the group: objects at X 10 and 30 with left at 10 move to 0
        // and 20.
        copy->MoveAbsolute(o->X() - left, o->Y() - top);
    }
    group->SetERect({left, top, right - left, bottom - top});
    return group;
}

TQV_CardObjectGroup* TQV_CardObjectGroup::CreateFromXML(TQV_CardObject* aParent,
                                                        const QStringList& xmlattribs) {
    auto* group = new TQV_CardObjectGroup(nullptr, ReadCardRect(xmlattribs));
    group->SetAngleRaw(float(ClampCardAngle(ReadCardAngle(xmlattribs))));
    if (aParent != nullptr) aParent->AddChild(group);
    return group;
}

// Hands the children to the parent and leaves the group empty and detached. The group does not
// delete itself; the caller must do so once this returns true.
bool TQV_CardObjectGroup::Ungroup() {
    TQV_CardObject* parent = FParent;
    qint32 index = 0;
    if (parent != nullptr) {
        // The place is read before the removal, after which it could no longer be found.
        index = qint32(parent->Children().indexOf(this));
        parent->RemoveChild(this);
    }
    const QTransform m = LocalTransform();
    qint32 k = 0;
    while (!FChildren.isEmpty()) {
        TQV_CardObject* child = FChildren.first();
        RemoveChild(child);
        // A turn keeps the centre fixed, so mapping the centre is enough. For a group of 40 by 20
        // at (10, 10) turned by 90 degrees, a 10 by 10 child at (0, 0) has its centre (5, 5)
        // mapped to (35, 5) and ends at (30, 0).
        const QPointF c = m.map(QPointF(child->X() + child->Width() / 2, child->Y() + child->Height() / 2));
        child->MoveAbsolute(RoundEven(float(c.x() - child->Width() / 2)),
                            RoundEven(float(c.y() - child->Height() / 2)));
        child->RotateRelative(FRotationAngle);
        child->ApplyEditTransform();
        // Counting up from the old index keeps the children in their order at the group's level in
        // the stack. Without a parent nobody would own them, so they are deleted.
        if (parent != nullptr)
            parent->InsertChild(index + k, child);
        else
            delete child;
        ++k;
    }
    return true;
}

TQV_CardObject* TQV_CardObjectGroup::CreateCopy(TQV_CardObject* aParent) const {
    auto* copy = new TQV_CardObjectGroup(nullptr, FRect);
    copy->FType = FType;
    copy->FRotationAngle = FRotationAngle;
    CopyChildrenTo(copy);
    if (aParent != nullptr) aParent->AddChild(copy);
    return copy;
}

void TQV_CardObjectGroup::WriteXML(QString& out) const {
    out += QLatin1String("<card-objgroup ");
    WriteXMLAttributes(out);
    WriteAngleAttribute(out);
    out += QLatin1String(">\n");
    for (const TQV_CardObject* c : FChildren) c->WriteXML(out);
    out += QLatin1String("</card-objgroup>\n");
}

void TQV_CardObjectGroup::WriteCardTemplate(QString& out, const TGPPointF& offset) const {
    // The position is added to what outer groups have gathered: offset 5 and X 10 hand 15 to the
    // children.
    const TGPPointF moved{offset.X + FRect.X, offset.Y + FRect.Y};
    for (const TQV_CardObject* c : FChildren) c->WriteCardTemplate(out, moved);
}

// ---------------------------------------------------------------------------------------------
// Pictures and QR codes

TQV_CardImageObject::TQV_CardImageObject(float x, float y, float width, float height, const QString& imgname)
    : TQV_CardPictureObject(qvCardImage, nullptr, {x, y, width, height}), FImageName(imgname) {
    LoadPicture();
}

void TQV_CardImageObject::LoadPicture() {
    // An empty name gives a null image, which DrawGPObject leaves out.
    FImage = FImageName.isEmpty() ? QImage() : PlanShell().LoadImage(FImageName, QStringLiteral("clipart"));
}

TQV_CardImageObject* TQV_CardImageObject::CreateFromXML(TQV_CardObject* aParent, const QStringList& xmlattribs) {
    const TGPRectF r = ReadCardRect(xmlattribs);
    auto* img = new TQV_CardImageObject(r.X, r.Y, r.Width, r.Height, CardAttr(xmlattribs, "filename"));
    img->SetAngle(ClampCardAngle(ReadCardAngle(xmlattribs)));
    if (aParent != nullptr) aParent->AddChild(img);
    return img;
}

TQV_CardObject* TQV_CardImageObject::CreateCopy(TQV_CardObject* aParent) const {
    // The constructor loads the picture again by its name; the image itself is not handed over.
    auto* copy = new TQV_CardImageObject(FRect.X, FRect.Y, FRect.Width, FRect.Height, FImageName);
    if (aParent != nullptr) aParent->AddChild(copy);
    copy->FRotationAngle = FRotationAngle;
    return copy;
}

void TQV_CardImageObject::WriteXML(QString& out) const {
    out += QLatin1String("<image ");
    WriteXMLAttributes(out);
    WriteAngleAttribute(out);
    out += QLatin1String("filename=\"") + XMLAttributeText(FImageName) + QLatin1String("\" />\n");
}

TQV_CardBarcodeObject::TQV_CardBarcodeObject(float x, float y, float width, float height, qint32)
    : TQV_CardPictureObject(qvCardBarcode, nullptr, {x, y, width, height}) {
    // All codes show the same sample picture and share its pixels, so many of them cost little
    // memory.
    FImage = BuildBarcodePreview();
}

TQV_CardBarcodeObject* TQV_CardBarcodeObject::CreateFromXML(TQV_CardObject* aParent,
                                                            const QStringList& xmlattribs) {
    const TGPRectF r = ReadCardRect(xmlattribs);
    auto* code = new TQV_CardBarcodeObject(r.X, r.Y, r.Width, r.Height);
    code->SetAngle(ClampCardAngle(ReadCardAngle(xmlattribs)));
    if (aParent != nullptr) aParent->AddChild(code);
    return code;
}

TQV_CardObject* TQV_CardBarcodeObject::CreateCopy(TQV_CardObject* aParent) const {
    auto* copy = new TQV_CardBarcodeObject(FRect.X, FRect.Y, FRect.Width, FRect.Height);
    if (aParent != nullptr) aParent->AddChild(copy);
    copy->FRotationAngle = FRotationAngle;
    return copy;
}

void TQV_CardBarcodeObject::WriteXML(QString& out) const {
    out += QLatin1String("<barcode ");
    WriteXMLAttributes(out);
    WriteAngleAttribute(out);
    // Only the geometry and the symbol type are stored; the preview is made anew when the code is
    // created from XML.
    out += QLatin1String("symboltype=\"") + QString::number(FSymbolType) + QLatin1String("\" />\n");
}

} // namespace qv
