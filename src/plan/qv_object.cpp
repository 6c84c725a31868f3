/*
 * Implements the common base of the plan's object tree: ownership of children and labels,
 * geometry, selection, seat queries, copying and the record keys. A parent owns its children and
 * labels, and an object constructed with a parent joins it at once through AddChild. Changes to a
 * child list go through TreeChange, which marks the root's numbering stale and tells the views and
 * the seat list; the numbers are made again when TableIdx asks for them. World positions are
 * cached by CalcCenterPoints, which has to run after a move before CalcDistance or GetHintPos is
 * used. Many methods here are defaults that merely pass a question down to the children, where
 * derived classes answer it.
 */
#include "plan/qv_object.h"

#include "eventdata/data_services.h"
#include "eventdata/generic_data_set.h"
#include "foundation/checked.h"
#include "foundation/localization.h"
#include "foundation/qv_assert.h"
#include "plan/plan_services.h"

#include <QCoreApplication>
#include <QLineF>
#include <QPolygonF>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace qv {

namespace {

// Null until SetInfoLabelFactory is called; until then AddObjectLabel makes nothing and returns
// null.
TInfoLabelFactory gInfoLabelFactory = nullptr;

// Null when the object is null or does not implement the label interface, so callers test the
// result before linking.
IQVInfoLabel* AsInfoLabel(TQV_Object* obj) {
    return dynamic_cast<IQVInfoLabel*>(obj);
}

// Fractional bounds snap to a whole number when they are within float noise of it, so that a
// rectangle turned by 90 degrees keeps its size.
double SnapDown(double v) {
    // With the tolerance of 0.001, 9.9996 becomes 10 where floor would give 9; 9.99 is too far
    // from 10 and becomes 9.
    const double r = std::round(v);
    return std::fabs(v - r) < 1e-3 ? r : std::floor(v);
}
double SnapUp(double v) {
    const double r = std::round(v);
    return std::fabs(v - r) < 1e-3 ? r : std::ceil(v);
}

// The integer rectangle that encloses the float rectangle.
TGPRect EnclosingRect(const QRectF& b) {
    const qint32 x = TruncToInt32(SnapDown(b.left()));
    const qint32 y = TruncToInt32(SnapDown(b.top()));
    const qint32 right = TruncToInt32(SnapUp(b.right()));
    const qint32 bottom = TruncToInt32(SnapUp(b.bottom()));
    // The size is taken from the rounded edges, not rounded by itself, so the right and bottom
    // edges stay enclosed: 0.5 to 10.2 becomes X 0 and width 11.
    return {x, y, CheckedSub(right, x), CheckedSub(bottom, y)};
}

qint32 RightOf(const TGPRect& r) {
    return CheckedAdd(r.X, r.Width);
}
qint32 BottomOf(const TGPRect& r) {
    return CheckedAdd(r.Y, r.Height);
}

// How many objects of this thread are joining their parent from their own constructor. Such an
// object is not what it will be yet: its overrides do not answer (a seat does not count as a
// seat), so a seat list filled now would miss it.
thread_local int tJoiningChildren = 0;

// The seat list hears of the tree changes of objects being made once they are made: one
// message on the next turn of the window's event loop, however many objects joined meanwhile.
// Changes the window would not pass on now (while it loads, synchronises or updates its
// lists) are dropped, as they would be at once.
std::atomic<bool> gSeatListChangePosted{false};

// Merges the changes of many joining objects into one queued message. The flag stays set from
// posting until the message runs, and further calls in that time return early.
void PostSeatListChange() {
    if (IQVDataServices* services = GetDataServices();
        services && (services->IsLoading() || services->IsSyncing() || services->InListUpdate()))
        return;
    // Without an application object there is no event loop to queue on, so the shell is told
    // directly.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        PlanShell().NotifySeatListChange(0);
        return;
    }
    if (gSeatListChangePosted.exchange(true)) return;
    QMetaObject::invokeMethod(
        app,
        [] {
            // Cleared before the notification, so that a change made while the shell handles it
            // posts a new message instead of being lost.
            gSeatListChangePosted = false;
            PlanShell().NotifySeatListChange(0);
        },
        Qt::QueuedConnection);
}

} // namespace

void SetInfoLabelFactory(TInfoLabelFactory factory) {
    gInfoLabelFactory = factory;
}

// ---- Construction and destruction ---------------------------------------------------------

TQV_Object::TQV_Object(const QUuid& guid, TObjectType aTyp, TQV_Object* aParent,
                       const TGPRect& ARect)
    : FUniqueID(guid.isNull() ? QUuid::createUuid() : guid), FObjType(aTyp), FRect(ARect) {
    // The centre is relative to the object's own corner, not to the parent: a 100 by 40 object
    // gets (50, 20).
    FRotCenter = {FRect.Width / 2.0f, FRect.Height / 2.0f};
    if (!aParent) return;
    // Counts through a guard object so that the counter drops again even when AddChild throws; a
    // counter left too high would delay every later seat list message of this thread.
    struct TJoining {
        TJoining() { ++tJoiningChildren; }
        ~TJoining() { --tJoiningChildren; }
    } joining;
    // From here the parent owns the object through a unique_ptr, so an object given a parent must
    // be created with new and not deleted through a second owner.
    aParent->AddChild(this);
}

TQV_Object::TQV_Object(TObjectType aTyp, TQV_Object* aParent, const TGPRect& ARect)
    : TQV_Object(QUuid(), aTyp, aParent, ARect) {}

// Takes the object out of its parent's list first, then destroys the labels and children from the
// back. Each is moved out of its list and cut loose from this object before it dies, so its own
// destructor does not reach back into a half-destroyed owner.
TQV_Object::~TQV_Object() {
    FImage = QImage();
    // A lone object without parent or child list leaves every tree as it was, so the revision need
    // not move.
    if (FParent || FChildren) NoteTreeRevision();
    // Leave the parent's list; no tree change is reported.
    if (FParent && FParent->FChildren) {
        // The parent's unique_ptr must let go before the entry is erased; erasing it as it is
        // would delete this object a second time.
        TChildList& siblings = *FParent->FChildren;
        for (auto it = siblings.begin(); it != siblings.end(); ++it) {
            if (it->get() == this) {
                (void)it->release();
                siblings.erase(it);
                break;
            }
        }
        FParent = nullptr;
    }
    if (FLabels) {
        while (!FLabels->empty()) {
            std::unique_ptr<TQV_Object> lbl = std::move(FLabels->back());
            FLabels->pop_back();
            if (IQVInfoLabel* il = AsInfoLabel(lbl.get())) il->SetLinkedObject(nullptr);
        }
        FLabels.reset();
    }
    if (FChildren) {
        while (!FChildren->empty()) {
            std::unique_ptr<TQV_Object> child = std::move(FChildren->back());
            FChildren->pop_back();
            // With no parent set, the child's destructor skips the search in the sibling list; the
            // child itself dies at the end of this turn of the loop.
            child->FParent = nullptr;
        }
    }
    FMetaData.reset();
    FChildren.reset();
}

// ---- Simple virtual operations ------------------------------------------------------------

void TQV_Object::SetAngle(qint32 Value) {
    FRotationAngle = static_cast<float>(NormalizeAngle(Value));
}

// Returns the upright rectangle around the turned object, in the parent's coordinates. A 100 by 40
// object at (0, 0) turned by 90 degrees has its centre at (50, 20) and yields X 30, Y -30, width
// 40, height 100.
TGPRect TQV_Object::CalcBoundingRect() const {
    if (FRotationAngle == 0) return FRect;
    const double cx = FRect.X + FRect.Width / 2.0;
    const double cy = FRect.Y + FRect.Height / 2.0;
    QTransform t;
    // QTransform applies the last call to a point first: the centre moves to the origin, the
    // rotation follows, then the centre moves back.
    t.translate(cx, cy);
    t.rotate(FRotationAngle);
    t.translate(-cx, -cy);
    return EnclosingRect(
        t.map(QPolygonF(QRectF(FRect.X, FRect.Y, FRect.Width, FRect.Height))).boundingRect());
}

void TQV_Object::SetHeight(qint32 Value) {
    FRect.Height = Value;
}

void TQV_Object::SetWidth(qint32 Value) {
    FRect.Width = Value;
}

// The default is hit by no point and leaves objpt untouched.
bool TQV_Object::PointInObject(const TGPPointF& pt, TGPPointF& objpt) {
    Q_UNUSED(pt);
    Q_UNUSED(objpt);
    return false;
}

void TQV_Object::ReleaseImageCache() {
    // An object that keeps its own image still passes the call on, since its children decide for
    // themselves.
    if (!KeepsImageCache()) FImage = QImage();
    if (FChildren)
        for (auto& c : *FChildren)
            c->ReleaseImageCache();
}

// Adds to the stored angle without the normalising that SetAngle does, so repeated calls can leave
// the range NormalizeAngle gives.
void TQV_Object::RotateRelative(float angle) {
    FRotationAngle += angle;
}

QString TQV_Object::GetTypeID() const {
    return TypeID_Object;
}

qint32 TQV_Object::GetSeatCount() const {
    qint32 n = 0;
    if (FChildren)
        for (const auto& c : *FChildren)
            n = CheckedAdd(n, c->GetSeatCount());
    return n;
}

// Treats the seats of all children as one row in child order. With children of 4 and 6 seats,
// index 5 skips the first child and asks the second for its seat 1. An index below 0 or past the
// last seat gives null.
TQV_Seat* TQV_Object::GetSeat(qint32 i) const {
    if (i < 0 || !FChildren) return nullptr;
    for (const auto& c : *FChildren) {
        const qint32 n = c->GetSeatCount();
        if (i < n) return c->GetSeat(i);
        i -= n;
    }
    return nullptr;
}

QString TQV_Object::GetTableIdent() const {
    return QString();
}

QString TQV_Object::GetTableSortKey() const {
    // The table's own identifier is the default handed to GetField for the sort name.
    if (FMetaData) return FMetaData->GetField(QStringLiteral("TABLESORTNAME"), GetTableIdent());
    return GetTableIdent();
}

qint32 TQV_Object::GetRotAngle() const {
    return GetAngle();
}

QString TQV_Object::GetDisplayName() const {
    return FName;
}

QString TQV_Object::GetObjectName() const {
    return FName;
}

void TQV_Object::SetObjectName(const QString& Value) {
    FName = Value;
}

void TQV_Object::WriteDBKeys(TGenericDataSet& dataset) const {
    QV_ASSERT(!FUniqueID.isNull());
    // The event key stays null when there are no data services or no EVENTDATA set; the object key
    // is written either way.
    QUuid eventguid;
    if (IQVDataServices* services = GetDataServices())
        if (TGenericDataSet* eventdata = services->GetDataSetByName(QStringLiteral("EVENTDATA")))
            eventguid = eventdata->EGUID();
    dataset.SetFieldAsGuid(QStringLiteral("FK_event_ID"), eventguid);
    dataset.SetFieldAsGuid(QStringLiteral("FK_object_ID"), FUniqueID);
}

// Takes ownership of the child and appends it. The child must have no other parent and must not be
// in the list yet, because two entries for one object would delete it twice.
void TQV_Object::AddChild(TQV_Object* child) {
    QV_ASSERT(child && child != this);
    QV_ASSERT(!child->FParent || child->FParent == this);
    QV_ASSERT(IndexOfChild(child) < 0);
    if (!FChildren) FChildren = std::make_unique<TChildList>();
    FChildren->emplace_back(child);
    child->FParent = this;
    // A subtree that already carries labels brings its flag along; without this step the new
    // ancestors would not know of them.
    if (child->FLabelsInTree) NoteLabelsInTree();
    TreeChange();
}

void TQV_Object::NoteLabelsInTree() {
    // Stops at the first ancestor that has the flag. That is enough because setting it always
    // continues up to the root, and AddChild and InsertChild pass it on when subtrees are joined.
    for (TQV_Object* o = this; o && !o->FLabelsInTree; o = o->FParent)
        o->FLabelsInTree = true;
}

// Adds to the caller's two counters and does not reset them, so they must start at 0, as in
// GetFieldValue.
void TQV_Object::CalcSeatCount(qint32& totalcount, qint32& occupied) const {
    if (FChildren)
        for (const auto& c : *FChildren)
            c->CalcSeatCount(totalcount, occupied);
}

qint32 TQV_Object::GetSeats(TQV_SeatList& seatlist) const {
    qint32 n = 0;
    if (FChildren)
        for (const auto& c : *FChildren)
            n += c->GetSeats(seatlist);
    return n;
}

bool TQV_Object::HasFirstSeat() const {
    if (FChildren)
        for (const auto& c : *FChildren)
            if (c->HasFirstSeat()) return true;
    return false;
}

void TQV_Object::RenumSeats(qint32& sc) {
    if (FChildren)
        for (const auto& c : *FChildren)
            if (c->GetSeatCount() > 0) {
                // Each child that holds seats gets a fresh counter, so its numbering does not
                // continue that of its sibling; the caller's counter is set back to 0 at the end.
                qint32 own = 0;
                c->RenumSeats(own);
            }
    sc = 0;
}

void TQV_Object::ResetFirstSeat() {
    if (!IsTable() || !FChildren) return;
    for (const auto& c : *FChildren)
        c->ResetFirstSeat();
}

void TQV_Object::DrawSelAndInfoOverlay(QPainter& g, qint32 x, qint32 y, TViewOptions viewoptions,
                                       TDrawState drawstate, const TGPRect* cliprect,
                                       float zoomscale) {
    Q_UNUSED(g);
    Q_UNUSED(x);
    Q_UNUSED(y);
    Q_UNUSED(viewoptions);
    Q_UNUSED(drawstate);
    Q_UNUSED(cliprect);
    Q_UNUSED(zoomscale);
}

// Shifts the rectangle by the parents' positions and ignores rotation; GetObjectWorldRect is the
// one that takes the angles into account.
TGPRect TQV_Object::GetObjectRect() const {
    TGPRect r = FRect;
    if (FParent) {
        const TPoint tl = FParent->GetTopLeft();
        r = OffsetGPRect(r, tl.X, tl.Y);
    }
    return NormalizeRect(r);
}

TGPRect TQV_Object::GetObjectWorldRect() const {
    // GetTransform already contains this object's position, so the corners are taken from (0, 0)
    // and not from FRect.X and FRect.Y, which would count the position twice.
    QTransform m;
    GetTransform(m);
    const QPolygonF corners = m.map(QPolygonF(QRectF(0, 0, FRect.Width, FRect.Height)));
    double minx = corners[0].x(), miny = corners[0].y(), maxx = minx, maxy = miny;
    for (const QPointF& p : corners) {
        minx = std::min(minx, p.x());
        miny = std::min(miny, p.y());
        maxx = std::max(maxx, p.x());
        maxy = std::max(maxy, p.y());
    }
    const qint32 x = TruncToInt32(std::floor(minx));
    const qint32 y = TruncToInt32(std::floor(miny));
    // The size is measured from the rounded-down corner, so the far edge stays covered: 10.6 to
    // 20.2 gives x 10 and width 11, reaching 21.
    return {x, y, TruncToInt32(std::ceil(maxx - x)), TruncToInt32(std::ceil(maxy - y))};
}

TPoint TQV_Object::GetHintPos() const {
    return GPPointFToTPoint(FWorldPoint);
}

QString TQV_Object::GetHintText() const {
    if (FHint.isEmpty()) return QString();
    // The hint of a user object is returned as it stands. Other hints go through LocalizeString,
    // and the two characters backslash and n in the result become a line break.
    if (FUserObject) return FHint;
    QString text = LocalizeString(QStringLiteral("OBJECT_HINTS"), FHint, FHint);
    text.replace(QLatin1String("\\n"), QLatin1String("\n"));
    return text;
}

// Takes ownership of the label. Labels live in a list of their own, apart from the children, and
// adding one reports no tree change.
void TQV_Object::AddLabel(TQV_Object* lbl) {
    QV_ASSERT(lbl && lbl != this);
    if (!FLabels) FLabels = std::make_unique<TChildList>();
    FLabels->emplace_back(lbl);
    NoteLabelsInTree();
    if (IQVInfoLabel* il = AsInfoLabel(lbl)) il->SetLinkedObject(this);
}

// Hands ownership back to the caller, with the label's link to this object cleared. Null when the
// label does not belong to this object.
std::unique_ptr<TQV_Object> TQV_Object::RemoveLabel(TQV_Object* lbl) {
    if (!FLabels) return nullptr;
    std::unique_ptr<TQV_Object> removed;
    for (auto it = FLabels->begin(); it != FLabels->end(); ++it) {
        if (it->get() == lbl) {
            removed = std::move(*it);
            FLabels->erase(it);
            break;
        }
    }
    // An emptied list is dropped, so after a removal a null list again stands for no labels.
    if (FLabels->empty()) FLabels.reset();
    if (removed)
        if (IQVInfoLabel* il = AsInfoLabel(removed.get())) il->SetLinkedObject(nullptr);
    return removed;
}

void TQV_Object::UpdatePath() {}

// Builds the mapping from the object's own coordinates, with (0, 0) at its corner, to world
// coordinates. The parents' steps have to come first, so that a turned parent also turns the
// position of its children.
void TQV_Object::GetTransform(QTransform& transform) const {
    if (FParent) FParent->GetTransform(transform);
    transform.translate(FRect.X, FRect.Y);
    if (FRotationAngle != 0) {
        const qreal cx = FRect.Width / 2.0, cy = FRect.Height / 2.0;
        transform.translate(cx, cy);
        transform.rotate(FRotationAngle);
        transform.translate(-cx, -cy);
    }
}

void TQV_Object::UpdateObject() {}

void TQV_Object::AdjustSize() {
    qint32 left = FRect.X, top = FRect.Y;
    qint32 right = RightOf(FRect), bottom = BottomOf(FRect);
    if (FChildren)
        for (const auto& c : *FChildren) {
            // Children are fitted before they are measured, because their bounding rectangles
            // depend on the sizes this call gives them.
            c->AdjustSize();
            const TGPRect cb = c->CalcBoundingRect();
            left = std::min(left, CheckedAdd(left, cb.X));
            top = std::min(top, CheckedAdd(top, cb.Y));
            right = std::max(right, RightOf(cb));
            bottom = std::max(bottom, BottomOf(cb));
        }
    if (left < 0) left = 0;
    if (top < 0) top = 0;
    FRect = {left, top, CheckedSub(right, left), CheckedSub(bottom, top)};
}

TGPRect TQV_Object::GetBounds() const {
    if (!FChildren || FChildren->empty()) return FRect;
    qint32 left = 0, top = 0, right = 0, bottom = 0;
    bool first = true;
    for (const auto& c : *FChildren) {
        const TGPRect b = c->GetBounds();
        // The first child sets all four edges. Starting the comparison from 0 would pull the
        // origin into the result: a single child from 50 to 80 would give 0 to 80.
        if (first) {
            left = b.X, top = b.Y, right = RightOf(b), bottom = BottomOf(b);
            first = false;
        } else {
            left = std::min(left, b.X);
            top = std::min(top, b.Y);
            right = std::max(right, RightOf(b));
            bottom = std::max(bottom, BottomOf(b));
        }
    }
    return {left, top, CheckedSub(right, left), CheckedSub(bottom, top)};
}

// Stops at 0 on each axis separately: X 30 moved by -50 ends at 0, not at -20. MoveAbsolute has no
// such limit.
void TQV_Object::MoveRelative(qint32 x, qint32 y) {
    FRect.X = std::max(0, CheckedAdd(FRect.X, x));
    FRect.Y = std::max(0, CheckedAdd(FRect.Y, y));
}

void TQV_Object::MoveAbsolute(qint32 x, qint32 y) {
    FRect.X = x;
    FRect.Y = y;
}

float TQV_Object::CalculateScore() {
    return 0;
}

// The copy gets a key of its own and belongs to aParent; with a null parent the caller owns it.
// The flags for guests and metadata have no effect on this base object and are passed on to the
// children.
TQV_Object* TQV_Object::CreateCopy(TQV_Object* aParent, bool bCopyGuests, bool bCopyMetadata) {
    auto* copy = new TQV_Object(FObjType, aParent, FRect);
    CopyBaseFieldsTo(copy);
    CopyChildrenTo(copy, bCopyGuests, bCopyMetadata);
    return copy;
}

TQV_Object* TQV_Object::CreateTableEditorCopy(TQV_Object* aParent) {
    auto* copy = new TQV_Object(FObjType, aParent, FRect);
    CopyBaseFieldsTo(copy);
    if (FChildren)
        for (const auto& c : *FChildren)
            c->CreateTableEditorCopy(copy);
    return copy;
}

// Copies the stored angle directly rather than through SetAngle, which takes whole degrees and
// would lose a fraction. The unique key is left alone, so that original and copy stay distinct.
void TQV_Object::CopyBaseFieldsTo(TQV_Object* copy) const {
    copy->FUserObject = FUserObject;
    copy->FLabel = FLabel;
    copy->FName = FName;
    copy->FDescription = FDescription;
    copy->FCategory = FCategory;
    copy->FRotationAngle = FRotationAngle;
    copy->FSeatOrder = FSeatOrder;
}

void TQV_Object::CopyChildrenTo(TQV_Object* copy, bool bCopyGuests, bool bCopyMetadata) const {
    // The returned pointers are not needed, because a copy made with a parent joins that parent on
    // construction.
    if (FChildren)
        for (const auto& c : *FChildren)
            c->CreateCopy(copy, bCopyGuests, bCopyMetadata);
    if (FLabels)
        for (const auto& l : *FLabels)
            l->CreateCopy(copy, false, false);
}

// Seats of one parent are their centre distance apart; objects of different parents add 1000
// times their parents' distance; without a parent on either side they are 100000 apart. The
// result is counted in seat pitches of 60 plan units.
float TQV_Object::CalcDistance(const TQV_Object* obj) const {
    QV_ASSERT(obj);
    const float dx = FWorldPoint.X - obj->FWorldPoint.X;
    const float dy = FWorldPoint.Y - obj->FWorldPoint.Y;
    // Relies on the world points of both objects, which CalcCenterPoints must have set since the
    // last move.
    float d = std::sqrt(dx * dx + dy * dy);
    // Two objects that both lack a parent compare equal here and keep their plain distance.
    if (FParent != obj->FParent) {
        if (FParent && obj->FParent)
            d = 1000.0f * FParent->CalcDistance(obj->FParent) + d;
        else
            d = 100000.0f;
    }
    // The parents' distance comes back already divided by 60. Seats 180 units apart at sibling
    // tables 300 units apart give 1000 * 5 + 180 = 5180, divided by 60 about 86.3, far above 180 /
    // 60 = 3 for seats of one table.
    return d / 60.0f;
}

bool TQV_Object::CanResize() const {
    return false;
}
bool TQV_Object::CanCornerResize() const {
    return false;
}
bool TQV_Object::CanRotate() const {
    return true;
}
bool TQV_Object::CanResizeRotated() const {
    return false;
}
bool TQV_Object::IsTable() const {
    return false;
}
bool TQV_Object::HasGuests() const {
    return false;
}
qint32 TQV_Object::GetSortWeight() const {
    return 0;
}

// The names handled here are compared without regard to case and win over metadata fields of the
// same name. Any other name is looked up in the metadata and gives an empty text when the object
// has none.
QString TQV_Object::GetFieldValue(const QString& fieldname) const {
    if (fieldname.compare(QLatin1String("TABLEID"), Qt::CaseInsensitive) == 0)
        return GetTableIdent();
    if (fieldname.compare(QLatin1String("DESCRIPTION"), Qt::CaseInsensitive) == 0)
        return FDescription;
    if (fieldname.compare(QLatin1String("OCCUPIED_SEATS"), Qt::CaseInsensitive) == 0) {
        qint32 total = 0, occupied = 0;
        CalcSeatCount(total, occupied);
        return QString::number(occupied);
    }
    return FMetaData ? FMetaData->GetField(fieldname) : QString();
}

QString TQV_Object::EvalInfoField(const QString& fieldname) const {
    Q_UNUSED(fieldname);
    return QStringLiteral("none");
}

// ---- Server record ------------------------------------------------------------------------

void TQV_Object::GetDBData(std::unique_ptr<TGenericDataSet>& dbdata) const {
    // A record passed in is reused but emptied first, so that no field of an earlier object is
    // sent along with these keys.
    if (dbdata)
        dbdata->Clear();
    else
        dbdata = std::make_unique<TGenericDataSet>();
    WriteDBKeys(*dbdata);
}

TAuditData TQV_Object::GetAuditData() const {
    return FAuditData;
}

void TQV_Object::SetDBDataJson(const QJsonObject& json) {
    Q_UNUSED(json);
}

void TQV_Object::SetAuditDataJson(const QJsonObject& json) {
    ReadAuditDataFromJSON(FAuditData, json);
}

QString TQV_Object::GetObjectClassName() const {
    return QStringLiteral("TQV_Object");
}
QString TQV_Object::GetRESTURI() const {
    return QString();
}
void TQV_Object::SetRESTURI(const QString& uri) {
    FRESTURI = uri;
}
QString TQV_Object::GetRESTEntity() const {
    return QString();
}
QString TQV_Object::GetRESTCreateURI() const {
    return QString();
}

void TQV_Object::BeforeDestroy() {
    // The object must live on the heap and must not be touched after this call; its destructor
    // takes it out of the parent's list.
    delete this;
}

// ---- Tree ---------------------------------------------------------------------------------

namespace {
// One counter for all trees of the process. Relaxed access is enough for counting but orders no
// other memory, so a changed number does not by itself make another thread's tree data visible.
std::atomic<quint64> gTreeRevision{0};
} // namespace

quint64 TQV_Object::TreeRevision() {
    return gTreeRevision.load(std::memory_order_relaxed);
}

void TQV_Object::NoteTreeRevision() {
    gTreeRevision.fetch_add(1, std::memory_order_relaxed);
}

void TQV_Object::InsertChild(qint32 insertpos, TQV_Object* child) {
    QV_ASSERT(child && child != this);
    QV_ASSERT(!child->FParent || child->FParent == this);
    QV_ASSERT(IndexOfChild(child) < 0);
    if (!FChildren) FChildren = std::make_unique<TChildList>();
    // A position outside the list appends: among three children, 1 inserts between the first and
    // the second, while 3 or -1 puts the child last.
    if (insertpos >= 0 && insertpos < qint32(FChildren->size()))
        FChildren->emplace(FChildren->begin() + insertpos, child);
    else
        FChildren->emplace_back(child);
    child->FParent = this;
    if (child->FLabelsInTree) NoteLabelsInTree();
    TreeChange();
}

// Passes ownership to the caller, so ignoring the result deletes the object. An object that is no
// child of this one gives null and changes nothing.
std::unique_ptr<TQV_Object> TQV_Object::RemoveChild(TQV_Object* child) {
    const qint32 idx = IndexOfChild(child);
    if (idx < 0) return nullptr;
    std::unique_ptr<TQV_Object> removed = std::move((*FChildren)[idx]);
    FChildren->erase(FChildren->begin() + idx);
    // Runs after the entry is erased, so views told of the change find the list without the child.
    TreeChange();
    removed->FParent = nullptr;
    return removed;
}

TQV_Object* TQV_Object::GetChild(qint32 i) const {
    // Without a child list any index gives null; once a list exists, even an emptied one, the
    // index goes through CheckIndex.
    if (!FChildren) return nullptr;
    CheckIndex(i, qsizetype(FChildren->size()));
    return (*FChildren)[i].get();
}

qint32 TQV_Object::GetChildCount() const {
    return FChildren ? qint32(FChildren->size()) : 0;
}

TQV_Object* TQV_Object::GetFirstChild() const {
    return GetChildCount() > 0 ? FChildren->front().get() : nullptr;
}

TQV_Object* TQV_Object::GetLastChild() const {
    return GetChildCount() > 0 ? FChildren->back().get() : nullptr;
}

qint32 TQV_Object::IndexOfChild(const TQV_Object* obj) const {
    if (!FChildren || !obj) return -1;
    // A child knows its parent: objects of other parents are rejected without a search.
    if (obj->FParent != this) return -1;
    for (size_t i = 0; i < FChildren->size(); ++i)
        if ((*FChildren)[i].get() == obj) return qint32(i);
    return -1;
}

TQV_Object* TQV_Object::GetNextChild(const TQV_Object* obj) const {
    const qint32 idx = IndexOfChild(obj); // -1 for nullptr and strangers: the first child
    const qint32 next = idx + 1;
    return next < GetChildCount() ? (*FChildren)[next].get() : nullptr;
}

TQV_Object* TQV_Object::GetPreviousChild(const TQV_Object* obj) const {
    const qint32 idx = IndexOfChild(obj);
    // The first child has index 0 and a stranger -1, so both give null.
    return idx > 0 ? (*FChildren)[idx - 1].get() : nullptr;
}

TQV_Object* TQV_Object::GetTopGroup() const {
    const TQV_Object* o = this;
    while (o->FParent)
        o = o->FParent;
    return const_cast<TQV_Object*>(o);
}

TQV_Object* TQV_Object::GetParentGroup() const {
    TQV_Object* top = GetTopGroup();
    // Null when the topmost object is not a tree root, as in a subtree not yet joined to a room;
    // TreeChange then has nobody to tell.
    return top->AsTreeRoot() ? top : nullptr;
}

void TQV_Object::GetParentList(TQV_OBjectList& parlist) const {
    qsizetype pos = parlist.size();
    for (TQV_Object* p = FParent; p; p = p->FParent)
        parlist.insert(pos, p);
}

void TQV_Object::GetTreeObjects(TQV_OBjectList& objlist, TObjectTypes objtypes) const {
    // Iterative pre-order walk: deep trees from files cannot exhaust the stack.
    std::vector<const TQV_Object*> stack{this};
    while (!stack.empty()) {
        const TQV_Object* o = stack.back();
        stack.pop_back();
        // Labels of an object are listed before the object itself.
        if (objtypes.Contains(qvLabel) && o->FLabels)
            for (const auto& l : *o->FLabels)
                objlist.append(l.get());
        if (objtypes.Contains(o->FObjType)) objlist.append(const_cast<TQV_Object*>(o));
        if (o->FChildren)
            for (auto it = o->FChildren->rbegin(); it != o->FChildren->rend(); ++it)
                stack.push_back(it->get());
    }
}

// Does not look inside a table, so a table nested in another one is not listed separately.
qint32 TQV_Object::GetTables(TQV_OBjectList& tablelist) const {
    if (IsTable()) {
        tablelist.append(const_cast<TQV_Object*>(this));
        return 1;
    }
    qint32 n = 0;
    if (FChildren)
        for (const auto& c : *FChildren)
            n += c->GetTables(tablelist);
    return n;
}

// A tree change marks the root's numbering stale instead of renumbering at once, so that
// building a room object by object stays linear; EnsureTreeNumbering renumbers before the
// numbers are read.
void TQV_Object::TreeChange() {
    NoteTreeRevision();
    // Works on the tree this object belongs to; a group that has no root yet is built without any
    // message, and joining it to a room reports the change once.
    TQV_Object* root = GetParentGroup();
    if (!root) return;
    root->FNumberingStale = true;
    root->AsTreeRoot()->NotifyViewsTreeChanged();
    if (tJoiningChildren > 0)
        PostSeatListChange();
    else
        PlanShell().NotifySeatListChange(0);
}

void TQV_Object::EnsureTreeNumbering() {
    TQV_Object* top = GetTopGroup();
    if (!top->FNumberingStale) return;
    // Cleared before renumbering, so that a call of TableIdx from within RenumberTree returns
    // instead of starting it again, and a tree change made meanwhile marks the numbering stale
    // anew.
    top->FNumberingStale = false;
    if (IQVTreeRoot* root = top->AsTreeRoot()) root->RenumberTree();
}

qint32 TQV_Object::TableIdx() {
    EnsureTreeNumbering();
    return FTableIdx;
}

// ---- Z-order ------------------------------------------------------------------------------

void TQV_Object::BringToFront() {
    if (!FParent) return;
    TChildList& list = *FParent->FChildren;
    const qint32 idx = FParent->IndexOfChild(this);
    const qint32 last = qint32(list.size()) - 1;
    // The end of the child list is the front. The two objects swap places: in A, B, C, D bringing
    // B to the front gives A, D, C, B.
    if (idx >= 0 && idx != last) std::swap(list[idx], list[last]);
}

void TQV_Object::SendToBack() {
    if (!FParent) return;
    TChildList& list = *FParent->FChildren;
    const qint32 idx = FParent->IndexOfChild(this);
    if (idx > 0) std::swap(list[idx], list[0]);
}

void TQV_Object::BringOneFront() {
    if (!FParent) return;
    TChildList& list = *FParent->FChildren;
    const qint32 idx = FParent->IndexOfChild(this);
    // The two bounds keep the neighbour inside the list; the foremost object stays where it is.
    if (idx >= 0 && idx + 1 < qint32(list.size())) std::swap(list[idx], list[idx + 1]);
}

void TQV_Object::SendOneBack() {
    if (!FParent) return;
    TChildList& list = *FParent->FChildren;
    const qint32 idx = FParent->IndexOfChild(this);
    if (idx > 0) std::swap(list[idx], list[idx - 1]);
}

// ---- Selection ----------------------------------------------------------------------------

void TQV_Object::SetStateFlag(TObjectState flag, bool value) {
    if (value)
        FState.Include(flag);
    else
        FState.Exclude(flag);
}

void TQV_Object::ClearSelection() {
    SetSelected(false);
    if (FChildren)
        for (auto& c : *FChildren)
            c->ClearSelection();
    if (FLabels)
        for (auto& l : *FLabels)
            l->SetSelected(false);
}

bool TQV_Object::SelectObject(TQV_Object* obj) {
    if (!obj) return false;
    // Labels are not in the child lists this search walks, so a label is selected directly,
    // without a check that it belongs to this subtree.
    if (obj == this || obj->FObjType == qvLabel) {
        obj->SetSelected(true);
        return true;
    }
    if (FChildren)
        for (auto& c : *FChildren)
            if (c->SelectObject(obj)) return true;
    return false;
}

bool TQV_Object::DeselectObject(TQV_Object* obj) {
    if (!obj) return false;
    if (obj == this || obj->FObjType == qvLabel) {
        obj->SetSelected(false);
        return true;
    }
    if (FChildren)
        for (auto& c : *FChildren)
            if (c->DeselectObject(obj)) return true;
    return false;
}

// Appends to the list without clearing it, in the order object, its labels, its children.
void TQV_Object::GetSelection(TQV_OBjectList& selobjs, TObjectTypes seltypes) const {
    if (Selected() && seltypes.Contains(FObjType)) selobjs.append(const_cast<TQV_Object*>(this));
    if (seltypes.Contains(qvLabel) && FLabels)
        for (const auto& l : *FLabels)
            if (l->Selected()) selobjs.append(l.get());
    if (FChildren)
        for (const auto& c : *FChildren)
            c->GetSelection(selobjs, seltypes);
}

// Collects the objects of the given types, children before their parent, and returns how many it
// added. It does not set the selected state itself.
qint32 TQV_Object::SelectObjects(TObjectTypes objtypes, TQV_OBjectList& sellist) {
    qint32 n = 0;
    if (FChildren)
        for (auto& c : *FChildren)
            n += c->SelectObjects(objtypes, sellist);
    if (objtypes.Contains(FObjType)) {
        sellist.append(this);
        ++n;
    }
    return n;
}

qint32 TQV_Object::SelectObjectsInRect(const TGPRect& rcsel, TQV_OBjectList* sellist) {
    if (!sellist) return 0;
    const qint64 l = rcsel.X, t = rcsel.Y;
    // Computed in 64 bits, because position plus size of two 32-bit values can exceed 32 bits.
    const qint64 r = l + rcsel.Width, b = t + rcsel.Height;
    auto inside = [&](qint64 x, qint64 y) { return x >= l && x <= r && y >= t && y <= b; };
    if (FChildren)
        for (auto& c : *FChildren) {
            const TGPRect& cr = c->FRect;
            // Two opposite corners inside mean the whole unrotated rectangle is inside; touching
            // the edge counts. Only direct children are tested, in coordinates relative to this
            // object.
            if (inside(cr.X, cr.Y) && inside(qint64(cr.X) + cr.Width, qint64(cr.Y) + cr.Height))
                sellist->append(c.get());
        }
    // Returns the length of the whole list, so entries it held before the call are counted too.
    return qint32(sellist->size());
}

// ---- Geometry -----------------------------------------------------------------------------

TPoint TQV_Object::GetTopLeft() const {
    // Adds up the positions of all ancestors and leaves their rotation out; GetWorldCoord gives
    // the place where a point appears when parents are turned.
    TPoint p{FRect.X, FRect.Y};
    for (const TQV_Object* a = FParent; a; a = a->FParent) {
        p.X = CheckedAdd(p.X, a->FRect.X);
        p.Y = CheckedAdd(p.Y, a->FRect.Y);
    }
    return p;
}

void TQV_Object::SetTopLeft(const TPoint& pt) {
    // Stores the position relative to the parent, whereas GetTopLeft answers with the sum over all
    // ancestors; the two agree when the ancestors lie at (0, 0).
    FRect.X = pt.X;
    FRect.Y = pt.Y;
}

TGPPointF TQV_Object::GetCenterPt() const {
    return GetWorldCoord({FRect.Width / 2.0f, FRect.Height / 2.0f});
}

TGPPointF TQV_Object::GetWorldCoord(const TGPPointF& objpt) const {
    TGPPointF p = objpt;
    GetWorldCoords(&p, 1);
    return p;
}

void TQV_Object::GetWorldCoords(TGPPointF* pts, qint32 count) const {
    QTransform m;
    GetTransform(m);
    for (qint32 i = 0; i < count; ++i) {
        const QPointF q = m.map(QPointF(pts[i].X, pts[i].Y));
        pts[i] = {float(q.x()), float(q.y())};
    }
}

// Refreshes the cached world centre of the whole subtree. Moving, resizing or turning an object
// here does not do so, and a changed parent shifts its children's centres as well.
void TQV_Object::CalcCenterPoints() {
    if (FChildren)
        for (auto& c : *FChildren)
            c->CalcCenterPoints();
    FWorldPoint = GetCenterPt();
}

void TQV_Object::FitSize() {
    // An empty room keeps the size it was made with (the settings' size of new rooms): fitted to
    // no children it would leave the planner nothing to draw on.
    if (FParent == nullptr && FObjType == qvGroup && GetChildCount() == 0) return;
    // AdjustSize starts from the present edges and widens them to take in the children, so the old
    // size must be removed first for the rectangle to be able to shrink.
    FRect.Width = 0;
    FRect.Height = 0;
    AdjustSize();
    CalcCenterPoints();
}

QPainterPath TQV_Object::GetObjectRegion() const {
    QPainterPath path;
    path.addRect(QRectF(FRect.X, FRect.Y, FRect.Width, FRect.Height));
    return path;
}

bool TQV_Object::IsClipped(const TGPRect* cliprect) const {
    if (!cliprect) return false;
    // At other angles the upright rectangle is not the area the object covers, so the object
    // counts as not clipped rather than being left out by mistake.
    if (GetAngle() % 90 != 0) return false;
    TGPRect r;
    return !IntersectGPRect(GetObjectRect(), *cliprect, r);
}

qint32 TQV_Object::GetAngle() const {
    // Rounds to whole degrees; GetTransform and CalcBoundingRect use the unrounded angle.
    return RoundToInt32(FRotationAngle);
}

// ---- Labels -------------------------------------------------------------------------------

TQV_Object* TQV_Object::AddObjectLabel() {
    return gInfoLabelFactory ? gInfoLabelFactory(this) : nullptr;
}

void TQV_Object::ResetInfoLabels() {
    if (FLabels)
        for (auto& l : *FLabels)
            if (IQVInfoLabel* il = AsInfoLabel(l.get())) il->ResetEvaluation();
    if (FChildren)
        for (auto& c : *FChildren)
            c->ResetInfoLabels();
}

qint32 TQV_Object::LabelCount() const {
    return FLabels ? qint32(FLabels->size()) : 0;
}

TQV_Object* TQV_Object::GetLabel(qint32 i) const {
    if (!FLabels) return nullptr;
    CheckIndex(i, qsizetype(FLabels->size()));
    return (*FLabels)[i].get();
}

// ---- Seats, images, metadata --------------------------------------------------------------

// Seats are found as the objects of type qvChair in the subtree; each answers through its
// seat-role interface.
qint32 TQV_Object::RemoveSeatRole(TSeatRole roleid, bool bCountOnly) {
    // The seats are gathered first and changed afterwards, so clearing a role does not interfere
    // with the walk through the tree.
    TQV_OBjectList seats;
    GetTreeObjects(seats, {qvChair});
    qint32 n = 0;
    for (TQV_Object* o : seats) {
        IQVSeatRole* seat = dynamic_cast<IQVSeatRole*>(o);
        if (!seat || seat->GetSeatRole() != roleid) continue;
        ++n;
        // The value -1 takes the role away. With bCountOnly the seats stay as they are, and the
        // result is the number that would be changed.
        if (!bCountOnly) seat->SetSeatRole(-1);
    }
    return n;
}

void TQV_Object::FreeImageCache() {
    ReleaseImageCache();
}

void TQV_Object::SetEMetaData(std::unique_ptr<TGenericDataSet> metadata) {
    FMetaData = std::move(metadata);
}

TGenericDataSet& TQV_Object::MetaDataForWrite() {
    // Created on the first write; until then the pointer is null, which the readers here test
    // before they ask for a field.
    if (!FMetaData) FMetaData = std::make_unique<TGenericDataSet>();
    return *FMetaData;
}

// ---- Free routines ------------------------------------------------------------------------

TQV_Object* GetOwningTable(TQV_Object* obj) {
    if (!obj) return nullptr;
    TQV_Object* table = obj;
    // Climbs to the top without stopping at the first hit, so the outermost table wins: a chair in
    // a table that is part of a larger table gives the larger one. Without a table above it, the
    // object itself is returned, whether or not it is a table.
    for (TQV_Object* a = obj->EParent(); a; a = a->EParent())
        if (a->IsTable()) table = a;
    return table;
}

QString GetObjectMetaData(const TQV_Object* obj, const QString& fieldname) {
    if (!obj || !obj->EMetaData()) return QString();
    return obj->EMetaData()->GetField(fieldname);
}

} // namespace qv
