#pragma once

// A picture on a floor plan: an image file placed, sized, turned and possibly mirrored. The
// picture keeps only the file's name; the decoded image lives in GlobalImageMap and is shared
// by every picture of the same file (the picture never frees it). A file that is missing or
// cannot be decoded draws the missing-image picture; the name is kept, so the next save writes
// it unchanged and the next draw tries the file again. Mirroring belongs to the open plan only
// and is not saved.

#include "plan/qv_object.h"

#include <QPainterPath>
#include <QTransform>
#include <QXmlStreamAttributes>

class QIODevice;
class QPainter;

namespace qv {

class TQV_ImageObject : public TQV_Object {
public:
    // A picture of imgname at the rectangle, with a new GUID and no parent; a width or height
    // of 0 takes the image's size when the image loads.
    TQV_ImageObject(const TGPRect& r, const QString& imgname);
    // A picture from the attributes of a "picture" element, added to aParent when given. The
    // image is fetched at the first draw.
    static TQV_ImageObject* CreateFromXML(TQV_Object* aParent,
                                          const QXmlStreamAttributes& xmlattribs);

    // Fetches the image into the cache through GlobalImageMap (only when none is cached).
    void LoadPictureImage();

    bool KeepsImageCache() const override { return true; }
    void ReleaseImageCache() override {}
    void SetAngle(qint32 Value) override;
    void RotateRelative(float angle) override;
    QString GetTypeID() const override;
    void DrawGPObject(QPainter& g, qint32 x, qint32 y, TViewOptions viewoptions,
                      TDrawState drawstate, const TGPRect* cliprect) override;
    void DrawSelectionFrame(QPainter& g) override;
    // Dragging a side past the opposite one mirrors the picture.
    void ApplyEditTransform() override;
    // Width and height become the bounds of the picture under its collected rotations.
    void UpdateObject() override;
    void WriteXML(QIODevice& file) const override;
    void WriteXMLAttributes(QIODevice& file) const override;
    // Rotation handles 6 units outside the corners and side middles, then the resize handles,
    // then the area.
    bool HitTest(const TGPPointF& testpt, TGPPointF& objpt, TGPPointF& offs,
                 THitTestRegion& hitrgn) override;
    TQV_Object* CreateCopy(TQV_Object* aParent, bool bCopyGuests, bool bCopyMetadata) override;
    // A designer image cell showing the picture's file.
    TQV_Object* CreateTableEditorCopy(TQV_Object* aParent) override;
    bool CanResize() const override { return true; }
    bool CanCornerResize() const override { return true; }
    bool CanResizeRotated() const override { return true; }

    const QString& EImageName() const { return FImageName; }
    bool MirrorX() const { return FMirrorX; }
    bool MirrorY() const { return FMirrorY; }
    void SetMirrorX(bool value) { FMirrorX = value; }
    void SetMirrorY(bool value) { FMirrorY = value; }
    const QTransform& CollectedTransform() const { return FTransform; }
    // The full path of the image file (relative names are looked up in the image folders).
    QString ImageFilePath() const;

private:
    QString FImageName;
    QPainterPath FPath;
    QTransform FTransform;
    bool FMirrorX = false;
    bool FMirrorY = false;
};

} // namespace qv
