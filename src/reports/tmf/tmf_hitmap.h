#pragma once

// What a drawn page knows about its parts: text regions (for text selection, with their hit
// rules) and the hit map of interactive elements. The painter driver fills both when they are
// attached to it; the page view attaches neither.

#include "reports/tmf/tmf_driver.h"

#include <QPainterPath>
#include <QPointF>
#include <QRectF>

#include <memory>
#include <vector>

namespace qv {

// Thousandths of a point to twips (integer division, towards zero: 49 and -49 both give 0).
constexpr int TmfToTwips(int v) { return v / 50; }

// The family a page description's font name stands for: "Helvetica…" → "Arial",
// "Courier…" → "Courier New", "Times…" → "Times New Roman" (without regard to case).
QString MapTmfFontName(const QString& name);

// One drawn text as the selection sees it. FRect and FCharWidths are in twips.
class TTmfTextRegion {
public:
    TTmfTextRegion(int commandIdx, const QPointF& pos, const QString& text, int angle)
        : FcommandIdx(commandIdx), FPos(pos), FText(text), FRotAngle(angle),
          FCharWidths(static_cast<size_t>(text.size()), 0) {}

    // hitpos in thousandths of a point. Inside FRect (edges included): the first character
    // whose end is not left of the point, or the last index. Outside: -2 below the rectangle,
    // -3 within its height band left of it, -4 within the band at or right of its right edge,
    // -1 above it.
    int TextHitTest(const QPoint& hitpos) const;
    // The outline, in points, of characters first to last (-1 for the end of the text; a
    // negative first counts as 1) over the region's full height; empty for an empty range.
    QRectF CharRangeRect(int first, int last) const;

    int FcommandIdx;
    QPointF FPos;
    QString FText;
    int FRotAngle;
    QRectF FRect;
    std::vector<int> FCharWidths; // from the left edge to the end of each character
};

class TSVGContextRegionGroup;

class TSVGContextRegion {
public:
    TSVGContextRegion(TSVGContextRegionGroup* parent, const QPainterPath& path, const TSVGMetaInfo& info)
        : FParent(parent), FRegion(path), FMetaInfo(info) {}
    virtual ~TSVGContextRegion() = default;
    virtual const TSVGContextRegion* HitTest(const QPointF& pt) const;

    TSVGContextRegionGroup* FParent;
    QPainterPath FRegion;
    TSVGMetaInfo FMetaInfo;
};

class TSVGContextRegionGroup : public TSVGContextRegion {
public:
    TSVGContextRegionGroup(TSVGContextRegionGroup* parent, const TSVGMetaInfo& info)
        : TSVGContextRegion(parent, QPainterPath(), info) {}
    TSVGContextRegionGroup* PushGroup(const TSVGMetaInfo& info);
    void PushPath(const QPainterPath& path, const TSVGMetaInfo& info);
    void Clear() { FRegionList.clear(); }
    const TSVGContextRegion* HitTest(const QPointF& pt) const override;
    void ApplyMetaInfo(const TSVGMetaInfo& info);

    std::vector<std::unique_ptr<TSVGContextRegion>> FRegionList;
};

class TSVGContextMap {
public:
    TSVGContextMap() : FRootGroup(nullptr, TSVGMetaInfo()), FCurrentGroup(&FRootGroup) {}
    void Clear();
    void PushGroup(const TSVGMetaInfo& info);
    void PushPath(const QPainterPath& path, const TSVGMetaInfo& info);
    void PopGroup();
    void ApplyMetaInfo(const TSVGMetaInfo& info);
    const TSVGContextRegion* HitTest(const QPointF& pt) const;
    QString GetTitleAtPoint(const QPointF& pt) const;
    Qt::CursorShape GetCursorAtPoint(const QPointF& pt) const;
    TSVGMetaInfo GetMetaInfoAtPoint(const QPointF& pt) const;

private:
    TSVGContextRegionGroup FRootGroup;
    TSVGContextRegionGroup* FCurrentGroup;
};

} // namespace qv
