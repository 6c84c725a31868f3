/*
 * Finds the character or the interactive element at a point of a drawn page. The map is a tree
 * built in drawing order: PushGroup goes one level down, PushPath adds a leaf to the current
 * group, and PopGroup goes back up and adds the group's area to its parent. Queries start at the
 * root, take the last drawn match and then climb FParent for values the match leaves open. Pushes
 * and pops must pair up, or later elements land in the wrong group.
 */
#include "reports/tmf/tmf_hitmap.h"

namespace qv {

// Comparing the start of the name lets variants match too: "Helvetica-Bold" also gives "Arial".
QString MapTmfFontName(const QString& name) {
    if (name.left(9).compare(QLatin1String("Helvetica"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Arial");
    if (name.left(7).compare(QLatin1String("Courier"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Courier New");
    if (name.left(5).compare(QLatin1String("Times"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Times New Roman");
    return name;
}

// ---- text regions ----

int TTmfTextRegion::TextHitTest(const QPoint& hitpos) const {
    const QPointF p(TmfToTwips(hitpos.x()), TmfToTwips(hitpos.y()));
    const bool inBand = p.y() >= FRect.top() && p.y() <= FRect.bottom();
    if (inBand && p.x() >= FRect.left() && p.x() <= FRect.right()) {
        // The widths are running totals. With ends 100, 220 and 300 from the left edge, a point
        // 150 twips in gives index 1.
        for (size_t i = 0; i < FCharWidths.size(); ++i)
            if (FRect.left() + FCharWidths[i] >= p.x())
                return static_cast<int>(i);
        // Rounded character ends can stop short of the right edge; a point beyond them takes the
        // last index.
        return static_cast<int>(FCharWidths.size()) - 1;
    }
    if (p.y() > FRect.bottom())
        return -2;
    if (inBand)
        return p.x() < FRect.left() ? -3 : -4;
    return -1;
}

QRectF TTmfTextRegion::CharRangeRect(int first, int last) const {
    const int n = static_cast<int>(FText.size());
    if (n == 0)
        return {};
    if (first < 0)
        first = 1;
    // The value n stands for the end of the text and selects the rectangle's right edge below.
    if (last < 0 || last >= n)
        last = n;
    if (first > last || first >= n)
        return {};
    // A character starts where the one before it ends. With the left edge at 1000 and ends 100,
    // 220 and 300, characters 1 to 2 reach from 1100 to 1300 twips, which is 55 to 65 points.
    const double left = first == 0 ? FRect.left() : FRect.left() + FCharWidths[size_t(first - 1)];
    const double right = last >= n ? FRect.right() : FRect.left() + FCharWidths[size_t(last)];
    if (right <= left)
        return {};
    return QRectF(left / 20.0, FRect.top() / 20.0, (right - left) / 20.0, FRect.height() / 20.0);
}

// ---- hit map ----

const TSVGContextRegion* TSVGContextRegion::HitTest(const QPointF& pt) const {
    return FRegion.contains(pt) ? this : nullptr;
}

TSVGContextRegionGroup* TSVGContextRegionGroup::PushGroup(const TSVGMetaInfo& info) {
    auto group = std::make_unique<TSVGContextRegionGroup>(this, info);
    // The vector owns the group through a pointer, so this address stays valid when the list
    // grows.
    TSVGContextRegionGroup* raw = group.get();
    FRegionList.push_back(std::move(group));
    return raw;
}

void TSVGContextRegionGroup::PushPath(const QPainterPath& path, const TSVGMetaInfo& info) {
    FRegionList.push_back(std::make_unique<TSVGContextRegion>(this, path, info));
    FRegion = FRegion.isEmpty() ? path : FRegion.united(path);
}

const TSVGContextRegion* TSVGContextRegionGroup::HitTest(const QPointF& pt) const {
    // Later elements are drawn over earlier ones, so the search runs backwards and the topmost
    // match wins.
    for (auto it = FRegionList.rbegin(); it != FRegionList.rend(); ++it)
        if (const TSVGContextRegion* hit = (*it)->HitTest(pt))
            return hit;
    return FRegion.contains(pt) ? this : nullptr;
}

void TSVGContextRegionGroup::ApplyMetaInfo(const TSVGMetaInfo& info) {
    // An empty group takes the three texts itself and keeps the cursor and handlers it was pushed
    // with. Otherwise the info goes to the element added last, down through nested groups.
    if (FRegionList.empty()) {
        FMetaInfo.FTitle = info.FTitle;
        FMetaInfo.FId = info.FId;
        FMetaInfo.FDesc = info.FDesc;
        return;
    }
    TSVGContextRegion* last = FRegionList.back().get();
    if (auto* group = dynamic_cast<TSVGContextRegionGroup*>(last))
        group->ApplyMetaInfo(info);
    else
        last->FMetaInfo = info;
}

void TSVGContextMap::Clear() {
    FRootGroup.Clear();
    FRootGroup.FRegion = QPainterPath();
    // The current group may be one of those just destroyed, so the pointer must return to the
    // root.
    FCurrentGroup = &FRootGroup;
}

void TSVGContextMap::PushGroup(const TSVGMetaInfo& info) {
    FCurrentGroup = FCurrentGroup->PushGroup(info);
}

void TSVGContextMap::PushPath(const QPainterPath& path, const TSVGMetaInfo& info) {
    FCurrentGroup->PushPath(path, info);
}

void TSVGContextMap::PopGroup() {
    TSVGContextRegionGroup* parent = FCurrentGroup->FParent;
    // The root has no parent, so a surplus pop changes nothing.
    if (!parent)
        return;
    parent->FRegion = parent->FRegion.isEmpty() ? FCurrentGroup->FRegion
                                                : parent->FRegion.united(FCurrentGroup->FRegion);
    FCurrentGroup = parent;
}

void TSVGContextMap::ApplyMetaInfo(const TSVGMetaInfo& info) {
    FCurrentGroup->ApplyMetaInfo(info);
}

const TSVGContextRegion* TSVGContextMap::HitTest(const QPointF& pt) const {
    return FRootGroup.HitTest(pt);
}

QString TSVGContextMap::GetTitleAtPoint(const QPointF& pt) const {
    for (const TSVGContextRegion* r = HitTest(pt); r; r = r->FParent)
        if (!r->FMetaInfo.FTitle.isEmpty())
            return r->FMetaInfo.FTitle;
    return {};
}

Qt::CursorShape TSVGContextMap::GetCursorAtPoint(const QPointF& pt) const {
    for (const TSVGContextRegion* r = HitTest(pt); r; r = r->FParent) {
        switch (r->FMetaInfo.FCursor) {
        // This continues the for loop, so the search moves on to the parent.
        case TSVGCursors::svgcrInherited: continue;
        case TSVGCursors::svgcrAuto: return Qt::ArrowCursor;
        case TSVGCursors::svgcrCrosshair: return Qt::CrossCursor;
        case TSVGCursors::svgcrDefault: return Qt::ArrowCursor;
        case TSVGCursors::svgcrPointer: return Qt::PointingHandCursor;
        case TSVGCursors::svgcrMove: return Qt::SizeAllCursor;
        // Qt's resize cursors point both ways, so opposite directions share one shape.
        case TSVGCursors::svgcrEresize:
        case TSVGCursors::svgcrWresize: return Qt::SizeHorCursor;
        case TSVGCursors::svgcrNEresize:
        case TSVGCursors::svgcrSWresize: return Qt::SizeBDiagCursor;
        case TSVGCursors::svgcrNWresize:
        case TSVGCursors::svgcrSEresize: return Qt::SizeFDiagCursor;
        case TSVGCursors::svgcrNresize:
        case TSVGCursors::svgcrSresize: return Qt::SizeVerCursor;
        case TSVGCursors::svgcrText: return Qt::IBeamCursor;
        case TSVGCursors::svgcrWait: return Qt::WaitCursor;
        case TSVGCursors::svgcrHelp: return Qt::WhatsThisCursor;
        }
    }
    return Qt::ArrowCursor;
}

TSVGMetaInfo TSVGContextMap::GetMetaInfoAtPoint(const QPointF& pt) const {
    TSVGMetaInfo out;
    // The climb stops before the root. Each value comes from the nearest element that sets it: a
    // path with a title but no id, in a group with id "A", gives its own title and the id "A".
    for (const TSVGContextRegion* r = HitTest(pt); r && r != &FRootGroup; r = r->FParent) {
        const TSVGMetaInfo& m = r->FMetaInfo;
        for (QString TSVGMetaInfo::*f : {&TSVGMetaInfo::FId, &TSVGMetaInfo::FTitle, &TSVGMetaInfo::FDesc,
                                         &TSVGMetaInfo::FOnClick, &TSVGMetaInfo::FOnMouseDown,
                                         &TSVGMetaInfo::FOnMouseUp, &TSVGMetaInfo::FOnMouseOver,
                                         &TSVGMetaInfo::FOnMouseOut})
            if ((out.*f).isEmpty())
                out.*f = m.*f;
        if (out.FCursor == TSVGCursors::svgcrInherited)
            out.FCursor = m.FCursor;
        if (out.FPointerEvents == TSVGPointerEvents::peInherited)
            out.FPointerEvents = m.FPointerEvents;
    }
    return out;
}

} // namespace qv
