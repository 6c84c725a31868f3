// Drawing and hit testing of tables.

#include "foundation/drawing_helpers.h"
#include "foundation/graphics_resources.h"
#include "foundation/image_attributes.h"
#include "foundation/painter_state_guard.h"
#include "plan/cell_geometry.h"
#include "plan/plan_services.h"
#include "plan/seat.h"
#include "plan/table.h"
#include "plan/table_picture_cache.h"
#include "plan/table_styles.h"

#include <QPainter>
#include <QPolygonF>

#include <cmath>

namespace qv {

namespace {

// The picture memory of a width x height 32-bit bitmap; 0 for an empty or absurd size.
qint64 PictureBytes(qint32 w, qint32 h) {
    if (w <= 0 || h <= 0) return 0;
    return qint64(w) * qint64(h) * 4;
}

// Pixels of a side of extent plan units in a picture at scale.
qint32 PictureExtent(qint32 extent, qreal scale) {
    return scale >= 1 ? extent : qMax(1, qint32(std::ceil(extent * scale)));
}

// The scale at which a table drawn through g is shown, in steps of 1/16 and at most 1 (full
// size): pictures are made at the resolution they are seen at.
qreal ShownPictureScale(const QPainter& g) {
    const qreal s = std::sqrt(std::abs(g.worldTransform().determinant()));
    if (!(s < 1)) return 1;
    return qMax<qreal>(1.0 / 16, std::ceil(s * 16) / 16);
}

} // namespace

void TQV_Table::ReleaseImageCache() {
    TTablePictureCache::Forget(this);
    TQV_Object::ReleaseImageCache();
}

void TQV_Table::DropPicture() {
    TTablePictureCache::Forget(this);
    FImage = QImage();
}

// Draws the table top: every cell in list order, in the table's own coordinates.
void TQV_Table::DrawCells(QPainter& g, TViewOptions viewoptions) {
    const qint32 rotangle = GetRotAngle();
    for (const auto& segptr : FSegments) {
        TTableSegment& seg = *segptr;
        TPainterStateGuard guard(g);
        TurnPainterToCell(g, seg);
        switch (seg.FDrawType) {
        case sdtImage: {
            // The chairs of a round table keep their direction however the table turns.
            if (FTableShape == tsROUND && rotangle != 0)
                TurnPainterAbout(g, -rotangle, seg.FRect.X + seg.FRect.Width / 2.0,
                                 seg.FRect.Y + seg.FRect.Height / 2.0);
            if (seg.FSegmenttype == ts_Custom) {
                if (seg.FCustomImageIndex >= 0 && TableStyleManager)
                    TableStyleManager->DrawCustomImage(g, seg.FCustomImageIndex, seg.FRect.X,
                                                       seg.FRect.Y);
                break;
            }
            if (seg.FSegmentImages) {
                seg.FSegmentImages->Draw(g, seg.FSegmenttype, seg.FRect.X, seg.FRect.Y);
                break;
            }
            if (!FSegmentImages) break;
            // A seat index outside the seat list (as a damaged file may hold) counts as no seat.
            const TQV_Seat* seat = (seg.FSeatIdx >= 0 && seg.FSeatIdx < FSeats.size())
                                       ? FSeats[seg.FSeatIdx]
                                       : nullptr;
            if (!seat) {
                FSegmentImages->Draw(g, seg.FSegmenttype, seg.FRect.X, seg.FRect.Y);
            } else if (!seat->IsHidden()) {
                FSegmentImages->Draw(g, seg.FSegmenttype, seg.FRect.X, seg.FRect.Y);
                if (seat->IsBlocked() && BlockedSeatImages)
                    BlockedSeatImages->DrawFaded(g, seg.FSegmenttype, seg.FRect.X, seg.FRect.Y);
            } else if (PaintViewMode == vmRoomDesigner) {
                FSegmentImages->DrawFaded(g, seg.FSegmenttype, seg.FRect.X, seg.FRect.Y);
            }
            break;
        }
        case sdtFillRect:
        case sdtFillEllipse:
        case sdtRoundTable:
        case sdtFillRoundRect:
        case sdtCustomImage:
            seg.DrawSegment(g, viewoptions);
            break;
        case sdtFillPoly:
        case sdtTableText:
            break;
        }
    }
}

void TQV_Table::BuildPicture(TViewOptions viewoptions, qreal scale) {
    QImage picture = NewCellPicture(PictureExtent(FRect.Width, scale), PictureExtent(FRect.Height, scale));
    if (picture.isNull()) return;
    {
        QPainter pg(&picture);
        pg.setRenderHint(QPainter::Antialiasing, true);
        pg.setRenderHint(QPainter::SmoothPixmapTransform, true);
        if (scale != 1) pg.scale(qreal(picture.width()) / FRect.Width,
                                 qreal(picture.height()) / FRect.Height);
        DrawCells(pg, viewoptions);
    }
    FImage = picture;
    FPictureScale = scale;
    FModified = false;
}

void TQV_Table::DrawName(QPainter& g, TViewOptions viewoptions) {
    if (!GPArial20Font || !GPCenterFormat) return;
    const QBrush* brush = viewoptions.Contains(voHighContrast) ? GPBlackBrush
                          : PaintViewMode == vmRoomDesigner    ? GPTableFillBrush
                                                               : GPDarkGreyBrush;
    if (!brush) return;
    TPainterStateGuard guard(g);
    g.setRenderHint(QPainter::TextAntialiasing, true);
    g.setRenderHint(QPainter::Antialiasing, true);
    const qint32 rotangle = GetRotAngle();
    if (FTableShape == tsROUND && rotangle != 0)
        TurnPainterAbout(g, -rotangle, FRotCenter.X, FRotCenter.Y);
    const QString name = GetTableIdent();
    if (FTableShape == tsCUSTOM) {
        for (const auto& seg : FSegments)
            if (seg->FDrawType == sdtTableText)
                DrawString(g, name, *GPArial20Font, *brush, ToQRectF(seg->FRect), *GPCenterFormat);
    } else {
        DrawString(g, name, *GPArial20Font, *brush, ToQRectF(FLabelRect), *GPCenterFormat);
    }
}

void TQV_Table::DrawGPObject(QPainter& g, qint32 x, qint32 y, TViewOptions viewoptions,
                             TDrawState drawstate, const TGPRect* cliprect) {
    TPainterStateGuard guard(g);
    g.translate(x, y);
    g.translate(FRect.X, FRect.Y);
    const qint32 rotangle = GetRotAngle();
    if (rotangle != 0) TurnPainterAbout(g, rotangle, FRotCenter.X, FRotCenter.Y);
    const QRectF r(0, 0, FRect.Width, FRect.Height);

    if (drawstate == dsSelectionRender) {
        if (Selected()) {
            g.fillRect(r, QColor::fromRgba(0x20FF0000));
            DrawSelectionFrame(g);
        }
        return;
    }

    const qreal scale = ShownPictureScale(g);
    if (FModified || (!FImage.isNull() && scale != FPictureScale)) DropPicture();
    const qint64 bytes =
        PictureBytes(PictureExtent(FRect.Width, scale), PictureExtent(FRect.Height, scale));
    // A print or PDF gets the cells as drawing (text stays text), never the screen picture.
    if (drawstate != dsPrinting && TTablePictureCache::Fits(bytes)) {
        if (FImage.isNull()) BuildPicture(viewoptions, scale);
        if (!FImage.isNull()) {
            TTablePictureCache::Touch(this, bytes);
            DrawImageWithAttributes(g, r, FImage, QRectF(FImage.rect()),
                                    viewoptions.Contains(voHighContrast) ? GPBlackRemapAttributes
                                                                         : nullptr);
        }
    } else if (bytes > 0 && viewoptions.Contains(voHighContrast)) {
        // Too large to keep: drawn through a one-off picture so that the recolouring applies.
        QImage picture = NewCellPicture(FRect.Width, FRect.Height);
        if (!picture.isNull()) {
            {
                QPainter pg(&picture);
                DrawCells(pg, viewoptions);
            }
            DrawImageWithAttributes(g, r, picture, QRectF(picture.rect()), GPBlackRemapAttributes);
        }
        FModified = false;
    } else {
        // Too large to keep (or no budget at all): the cells are drawn straight onto the canvas.
        TPainterStateGuard cellguard(g);
        g.setClipRect(r, Qt::IntersectClip);
        DrawCells(g, viewoptions);
        FModified = false;
    }

    for (qint32 i = 0; i < GetChildCount(); ++i) {
        TQV_Object* child = GetChild(i);
        if (!child->IsClipped(cliprect))
            child->DrawGPObject(g, 0, 0, viewoptions, drawstate, nullptr);
    }

    if (viewoptions.Contains(voTableLabels) || PaintViewMode == vmRoomDesigner)
        DrawName(g, viewoptions);
}

void TQV_Table::DrawSelectionFrame(QPainter& g) {
    DrawTableSelectionFrame(g, *this, FTableShape);
}

TQV_Object* TQV_Table::GetObjectAt(const QPointF& pt, QPainter& g, QTransform& gt, bool bSelected,
                                   bool bSearchInGroups, qint32& hitarea) {
    TQV_Object* result = nullptr;
    // The table's placement is worked out on a copy of the transform; the painter is only
    // touched for a table under the point (a room's other tables cost a box test each).
    const QTransform base = g.worldTransform();
    QTransform t = base;
    t.translate(FRect.X, FRect.Y);
    if (const qint32 rotangle = GetRotAngle(); rotangle != 0) {
        t.translate(FRotCenter.X, FRotCenter.Y);
        t.rotate(rotangle);
        t.translate(-FRotCenter.X, -FRotCenter.Y);
    }
    const QRectF local(0, 0, FRect.Width, FRect.Height);
    if (t.mapRect(local).contains(pt)) {
        const QPolygonF area = t.map(QPolygonF(local));
        if (area.containsPoint(pt, Qt::OddEvenFill)) {
            g.setWorldTransform(t);
            for (qint32 i = GetChildCount() - 1; i >= 0 && !result; --i) {
                QTransform childgt = t;
                result = GetChild(i)->GetObjectAt(pt, g, childgt, false, bSearchInGroups, hitarea);
            }
            g.setWorldTransform(base);
            if (!result) {
                if (CellsContain(FSegments, t, pt)) result = this;
                if (bSelected) result = Selected() ? this : nullptr;
                if (result == this && Selected()) FindCornerHitArea(area, pt, hitarea);
            }
        }
    }
    gt = base;
    return result;
}

} // namespace qv
