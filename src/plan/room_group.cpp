/*
 * Ties a room's object tree to the windows that show it and to the record that owns it. Drawing,
 * scoring and copying walk the children inherited from the group base, while the view methods walk
 * FViews, a list of window pointers made on first use and not owned. A rename or a new print area
 * also marks the record in FRoom for the server, whereas the XML readers fill the fields without
 * marking it. Windows come either from the installed provider (AddView) or from the caller
 * (SetView).
 */
#include "plan/room_group.h"

#include "eventdata/data_services.h"
#include "foundation/checked.h"
#include "foundation/conversions.h"
#include "foundation/painter_state_guard.h"
#include "plan/plan_xml.h"
#include "server/rest_object.h"

#include <QPainter>

namespace qv {

namespace {

// Not owned, and AddView calls through it whenever it is set, so a provider must be uninstalled
// with SetRoomViewProvider(nullptr) before it is destroyed.
IQVRoomViewProvider* gRoomViewProvider = nullptr;

} // namespace

void SetRoomViewProvider(IQVRoomViewProvider* provider) {
    gRoomViewProvider = provider;
}

// ---- Construction -------------------------------------------------------------------------

TQV_Group::TQV_Group(TQV_Object* aParent, const TGPRect& ARect)
    : TQV_GroupBase(qvGroup, aParent, ARect) {}

TQV_Group::TQV_Group(const QUuid& guid, TQV_Object* aParent, const TGPRect& ARect)
    : TQV_GroupBase(guid, qvGroup, aParent, ARect) {}

TQV_Group* TQV_Group::CreateFromXML(TQV_Object* aParent, const QXmlStreamAttributes& xmlattribs) {
    const auto attr = [&](const char* name) {
        return XmlAttribute(xmlattribs, QLatin1StringView(name));
    };
    // The two sums that follow are thrown away: they are made for CheckedAdd's check on the right
    // and bottom edges. They come before the allocation, so if the check throws, no half-made
    // group is left behind.
    TGPRect r{ReadXmlPlanValue(xmlattribs, "left"), ReadXmlPlanValue(xmlattribs, "top"),
              ReadXmlPlanValue(xmlattribs, "width"), ReadXmlPlanValue(xmlattribs, "height")};
    (void)CheckedAdd(r.X, r.Width);
    (void)CheckedAdd(r.Y, r.Height);
    auto* group = new TQV_Group(ReadGuidfromAttribs(xmlattribs), aParent, r);
    group->FHint = attr("hint");
    // Written straight to the field, because SetObjectName would also mark the room record as
    // modified, and reading a room does not change it.
    group->FName = attr("description");
    return group;
}

TQV_Group::~TQV_Group() {
    if (FViews) {
        // Only this class's RemoveView runs here: a derived class is already gone.
        while (!FViews->isEmpty())
            RemoveView(FViews->last());
        FViews.reset();
    }
    // The explicit resets fix the order as views, help lines, print areas. Left to the members'
    // own destruction it would be the reverse of their declaration.
    FHelpLines.reset();
    FPrintAreas.reset();
}

// ---- Tree root ----------------------------------------------------------------------------

void TQV_Group::RenumberTree() {
    qint32 c = 0;
    RenumTables(c);
}

// Walks the live list, so a window must not add or remove views of this room from within the call:
// that would invalidate the loop's iterators. The broadcasts further down have the same rule.
void TQV_Group::NotifyViewsTreeChanged() {
    if (!FViews) return;
    for (IQVRoomView* v : *FViews)
        v->TreeChanged();
}

// Numbering starts at the room, so a running count passed in by the caller is overwritten and
// lost.
void TQV_Group::RenumTables(qint32& c) {
    c = 0;
    TQV_GroupBase::RenumTables(c);
}

// ---- Plan object --------------------------------------------------------------------------

QString TQV_Group::GetTypeID() const {
    return TypeID_Group;
}

// No comparison with the old name is made, so setting the same name again still marks the record.
void TQV_Group::SetObjectName(const QString& Value) {
    TQV_GroupBase::SetObjectName(Value);
    MarkRoomModifiedForServer();
}

void TQV_Group::MarkRoomModifiedForServer() const {
    MarkServerObjectModified(FRoom);
}

void TQV_Group::DrawGPObject(QPainter& g, qint32 x, qint32 y, TViewOptions viewoptions,
                             TDrawState drawstate, const TGPRect* cliprect) {
    // Set before the guard takes the painter's state, so this mode stays in force after the return
    // while the translation is undone.
    g.setCompositionMode(QPainter::CompositionMode_SourceOver);
    TPainterStateGuard save(g);
    g.translate(x, y);
    // The room's direct children are tested against cliprect but are handed nullptr, unlike in
    // DrawSelAndInfoOverlay, which passes the rectangle on. With x = 10 and FRect.X = 50 the
    // painter is shifted by 10 and the child receives 50, so its origin lies at 60.
    if (!FChildren) return;
    // Children draw relative to their parent's origin: the room's top-left.
    for (const auto& c : *FChildren)
        if (!c->IsClipped(cliprect))
            c->DrawGPObject(g, FRect.X, FRect.Y, viewoptions, drawstate, nullptr);
}

void TQV_Group::DrawSelAndInfoOverlay(QPainter& g, qint32 x, qint32 y, TViewOptions viewoptions,
                                      TDrawState drawstate, const TGPRect* cliprect,
                                      float zoomscale) {
    g.setCompositionMode(QPainter::CompositionMode_SourceOver);
    TPainterStateGuard save(g);
    g.translate(x, y);
    if (!FChildren) return;
    for (const auto& c : *FChildren)
        if (!c->IsClipped(cliprect))
            c->DrawSelAndInfoOverlay(g, FRect.X, FRect.Y, viewoptions, drawstate, cliprect,
                                     zoomscale);
}

float TQV_Group::CalculateScore() {
    const qint32 n = GetChildCount();
    // Prevents a division by zero, and also guards the loop, which dereferences FChildren without
    // a test of its own. Scores of 1, 0.5 and 0 give 0.5.
    if (n == 0) return 0;
    double sum = 0;
    for (const auto& c : *FChildren)
        sum += c->CalculateScore();
    return float(sum / n);
}

void TQV_Group::CopyRoomFieldsTo(TQV_Group* copy) const {
    CopyBaseFieldsTo(copy);
    copy->FObjType = FObjType;
}

TQV_Object* TQV_Group::CreateCopy(TQV_Object* aParent, bool bCopyGuests, bool bCopyMetadata) {
    auto* copy = new TQV_Group(aParent, FRect);
    CopyRoomFieldsTo(copy);
    // The returned pointers are dropped because the new group is passed as parent, and the copies
    // belong to its tree.
    if (FChildren)
        for (const auto& c : *FChildren)
            c->CreateCopy(copy, bCopyGuests, bCopyMetadata);
    return copy;
}

TQV_Object* TQV_Group::CreateTableEditorCopy(TQV_Object* aParent) {
    auto* copy = new TQV_Group(aParent, FRect);
    CopyRoomFieldsTo(copy);
    if (FChildren)
        for (const auto& c : *FChildren)
            c->CreateTableEditorCopy(copy);
    return copy;
}

// ---- Views --------------------------------------------------------------------------------

IQVRoomView* TQV_Group::AddView() {
    IQVRoomView* view = gRoomViewProvider ? gRoomViewProvider->GetTableView() : nullptr;
    if (!view) return nullptr;
    view->SetRoom(this);
    if (!FViews) FViews = std::make_unique<QList<IQVRoomView*>>();
    // The provider may offer a window that is already listed, such as the shared one. Listed
    // twice, it would get broadcasts twice, and RemoveView, which takes out one entry, would leave
    // the other behind.
    if (!FViews->contains(view)) FViews->append(view);
    view->SetCaptionText(GetObjectName());
    view->FitSize();
    return view;
}

void TQV_Group::SetView(IQVRoomView* tableview) {
    if (!tableview) return;
    if (!FViews) FViews = std::make_unique<QList<IQVRoomView*>>();
    tableview->SetRoom(this);
    if (!FViews->contains(tableview)) FViews->append(tableview);
    tableview->FitSize();
}

// A window must be removed before it is destroyed, since the broadcasts call through the stored
// pointers.
void TQV_Group::RemoveView(IQVRoomView* tableview) {
    if (FViews) FViews->removeOne(tableview);
}

void TQV_Group::AssignViews(TQV_Group* obj) {
    if (!obj || !obj->FViews || obj == this) return;
    // The list replaces this group's own and is not merged with it. Since obj has no list from
    // here on, destroying obj later does not touch these windows.
    FViews = std::move(obj->FViews);
    for (IQVRoomView* v : *FViews) {
        v->SetRoom(this);
        v->FitSize();
    }
}

qint32 TQV_Group::GetViewCount() const {
    return FViews ? qint32(FViews->size()) : 0;
}

IQVRoomView* TQV_Group::GetView(qint32 i) const {
    if (!FViews || i < 0 || i >= FViews->size()) return nullptr;
    return FViews->at(i);
}

void TQV_Group::InvalidateViews() {
    if (FViews)
        for (IQVRoomView* v : *FViews)
            v->InvalidateView();
}

void TQV_Group::InvalidateRulers() {
    if (FViews)
        for (IQVRoomView* v : *FViews)
            v->InvalidateRulers();
}

void TQV_Group::FitViewSize() {
    if (FViews)
        for (IQVRoomView* v : *FViews)
            v->FitSize();
}

void TQV_Group::UpdateViewCaptions() {
    if (FViews)
        for (IQVRoomView* v : *FViews)
            v->UpdateCaption();
}

void TQV_Group::UpdateViewUIL() {
    if (FViews)
        for (IQVRoomView* v : *FViews)
            v->UpdateFormUIL();
}

void TQV_Group::UpdateViewColors() {
    if (FViews)
        for (IQVRoomView* v : *FViews)
            v->UpdateFormColors();
}

void TQV_Group::ScrollIntoView(TQV_Object* obj) {
    if (FViews)
        for (IQVRoomView* v : *FViews)
            v->ScrollIntoView(obj);
}

void TQV_Group::SetBlinkObject(TQV_Object* obj) {
    if (FViews)
        for (IQVRoomView* v : *FViews)
            v->SetBlinkObject(obj);
}

// ---- Help lines and print areas -----------------------------------------------------------

void TQV_Group::AddHelpLine(THelpLineType hltyp, qint32 Value) {
    // Made on first use, so HelpLines() is nullptr for a room that has none.
    if (!FHelpLines) FHelpLines = std::make_unique<THelpLines>();
    FHelpLines->AddHelpLine(hltyp, float(Value));
}

void TQV_Group::AddHelpLineFromXML(const QXmlStreamAttributes& xmlattribs) {
    if (!FHelpLines) FHelpLines = std::make_unique<THelpLines>();
    FHelpLines->AddHelpLineFromRoomXML(xmlattribs);
}

void TQV_Group::AddPrintArea(const QString& AName, const TGPRect& parect) {
    if (!FPrintAreas) FPrintAreas = std::make_unique<TPrintAreas>(this);
    FPrintAreas->AddPrintArea(AName, parect);
    MarkRoomModifiedForServer();
    PlanShell().SetEModified(true);
}

void TQV_Group::AddPrintAreaFromXML(const QXmlStreamAttributes& xmlattribs) {
    if (!FPrintAreas) FPrintAreas = std::make_unique<TPrintAreas>(this);
    FPrintAreas->AddPrintAreaFromXML(xmlattribs);
}

void TQV_Group::SetPrintAreasFrom(const TPrintAreas& areas) {
    // The old list is freed here, so areas must not be this group's own. Filling goes through the
    // list's AddPrintArea, because the group's method of that name would mark the room and the
    // event as modified.
    FPrintAreas = std::make_unique<TPrintAreas>(this);
    for (qint32 i = 0; i < areas.Count(); ++i)
        FPrintAreas->AddPrintArea(areas.GetItems(i).FAreaName, areas.GetItems(i).FAreaRect);
}

// ---- XML ----------------------------------------------------------------------------------

void RegisterRoomGroupXML() {
    RegisterPlanElement(QStringLiteral("help-line"),
                        {[](TQV_Object* current, const QXmlStreamAttributes& attributes) {
                             // An element met outside a room group is ignored. The nullptr
                             // returned in either case means that no plan object was made for it.
                             if (auto* group = dynamic_cast<TQV_Group*>(current))
                                 group->AddHelpLineFromXML(attributes);
                             return static_cast<TQV_Object*>(nullptr);
                         },
                         nullptr});
    RegisterPlanElement(QStringLiteral("printarea"),
                        {[](TQV_Object* current, const QXmlStreamAttributes& attributes) {
                             if (auto* group = dynamic_cast<TQV_Group*>(current))
                                 group->AddPrintAreaFromXML(attributes);
                             return static_cast<TQV_Object*>(nullptr);
                         },
                         nullptr});
}

} // namespace qv
