/*
 * Places a picture on a plan and draws, turns, mirrors, copies and saves it. FRect holds place and
 * size, and FRotCenter is the turning point measured from the top-left corner. The turn is kept
 * twice: FRotationAngle serves drawing and saving, FTransform serves the bounds in UpdateObject.
 * LoadPictureImage fills the image from the constructor or at a later draw and may set the size
 * too. ApplyEditTransform turns negative sizes into mirror flags, which the next draw applies.
 */
#include "plan/image_object.h"
#include "plan/plan_services.h"

#include "foundation/checked.h"
#include "foundation/conversions.h"
#include "foundation/gp_image_map.h"
#include "foundation/painter_state_guard.h"
#include "foundation/paths.h"
#include "plan/designer_objects.h"
#include "plan/plan_xml.h"
#include "plan/shape_object.h"

#include <QIODevice>
#include <QPainter>

#include <memory>

namespace qv {

namespace {
const QString kObjectImages = QStringLiteral("objects");
}

TQV_ImageObject::TQV_ImageObject(const TGPRect& r, const QString& imgname)
    : TQV_Object(qvGraphics, nullptr, r), FImageName(imgname) {
    FPath.addRect(QRectF(r.X, r.Y, r.Width, r.Height));
    // With an empty name this returns at once, which CreateFromXML uses to put off loading until
    // the first draw.
    LoadPictureImage();
}

TQV_ImageObject* TQV_ImageObject::CreateFromXML(TQV_Object* aParent,
                                                const QXmlStreamAttributes& xmlattribs) {
    // The unique_ptr keeps ownership until the release at the end, so an exception while reading
    // frees the picture.
    auto pic = std::unique_ptr<TQV_ImageObject>(new TQV_ImageObject(TGPRect{}, QString()));
    pic->FUniqueID = ReadGuidfromAttribs(xmlattribs);
    pic->ReadXMLAttributes(xmlattribs);
    const TGPRect r = pic->FRect;
    pic->SetAngle(ReadXmlInt(xmlattribs, "angle", 0));
    pic->FImageName = XmlAttribute(xmlattribs, QLatin1StringView("filename"));
    pic->FTransform = QTransform();
    // The rectangle as read is put back after SetAngle, so applying the angle cannot alter the
    // size or place from the element.
    pic->FRect = r;
    pic->FRotCenter = {r.Width / 2.0f, r.Height / 2.0f};
    pic->FPath = QPainterPath();
    pic->FPath.addRect(QRectF(r.X, r.Y, r.Width, r.Height));
    if (aParent) aParent->AddChild(pic.get());
    return pic.release();
}

QString TQV_ImageObject::ImageFilePath() const {
    return GetImagePath(FImageName, kObjectImages);
}

void TQV_ImageObject::LoadPictureImage() {
    if (!FImage.isNull() || FImageName.isEmpty()) return;
    // Through the shell: from the file by the shared map (loaded once, with the loaders' size
    // limit), or from the event database that keeps it. A picture that cannot be loaded
    // leaves the object empty, so the next draw tries again.
    FImage = PlanShell().LoadImage(FImageName, kObjectImages);
    // One zero side is enough to replace both: a 0 by 50 rectangle with a 200 by 100 image becomes
    // 200 by 100.
    if (!FImage.isNull() && (FRect.Width == 0 || FRect.Height == 0)) {
        FRect.Width = FImage.width();
        FRect.Height = FImage.height();
    }
}

QString TQV_ImageObject::GetTypeID() const {
    return TypeID_Image;
}

// ---- Drawing and hit testing --------------------------------------------------------------

void TQV_ImageObject::DrawGPObject(QPainter& g, qint32 x, qint32 y, TViewOptions viewoptions,
                                   TDrawState drawstate, const TGPRect* cliprect) {
    Q_UNUSED(viewoptions);
    Q_UNUSED(cliprect);
    // Must come before FRect is used below, because loading can still fill in the size.
    if (FImage.isNull()) LoadPictureImage();
    TPainterStateGuard guard(g);
    g.translate(CheckedAdd(x, FRect.X), CheckedAdd(y, FRect.Y));
    // Moving to the centre, turning and moving back makes the picture turn about FRotCenter
    // instead of its top-left corner.
    g.translate(FRotCenter.X, FRotCenter.Y);
    g.rotate(FRotationAngle);
    g.translate(-FRotCenter.X, -FRotCenter.Y);
    const QRectF dest(0, 0, FRect.Width, FRect.Height);
    if (drawstate != dsSelectionRender) {
        if (FImage.isNull()) {
            if (!MissingImageBitmap.isNull()) g.drawImage(dest, MissingImageBitmap);
            return;
        }
        TPainterStateGuard mirror(g);
        if (FMirrorX) {
            // Scaling by -1 alone would draw left of the rectangle; with the shift, x becomes
            // width - x, so at width 100 the point 10 lands at 90.
            g.translate(dest.width(), 0);
            g.scale(-1, 1);
        }
        if (FMirrorY) {
            g.translate(0, dest.height());
            g.scale(1, -1);
        }
        g.drawImage(dest, FImage, QRectF(FImage.rect()));
    }
    if (Selected() && drawstate == dsSelectionRender) DrawSelectionFrame(g);
}

void TQV_ImageObject::DrawSelectionFrame(QPainter& g) {
    if (!ShowResizeHandles) return;
    TPainterStateGuard guard(g);
    g.setRenderHint(QPainter::Antialiasing, true);
    const float w = FRect.Width, h = FRect.Height;
    // Corners first, then the side middles, relative to the picture's top-left corner. The painter
    // must already be moved and turned, as DrawGPObject does before calling.
    const TGPPointF handles[8] = {{0, 0},     {w, 0},     {0, h},     {w, h},
                                  {0, h / 2}, {w, h / 2}, {w / 2, 0}, {w / 2, h}};
    for (const TGPPointF& p : handles)
        FillSmallHandle(g, p);
}

bool TQV_ImageObject::HitTest(const TGPPointF& testpt, TGPPointF& objpt, TGPPointF& offs,
                              THitTestRegion& hitrgn) {
    return ShapeHitTest(*this, true, testpt, objpt, offs, hitrgn);
}

// ---- Rotation and edits -------------------------------------------------------------------

void TQV_ImageObject::RotateRelative(float angle) {
    // One turn at most is added or taken off, so 350 plus 20 gives 10 and 10 minus 30 gives 340.
    // Steps beyond a full turn could leave the range 0 to below 360.
    float a = FRotationAngle + float(RoundToInt32(angle));
    if (a < 0)
        a += 360;
    else if (a >= 360)
        a -= 360;
    FRotationAngle = a;
    if (angle != 0) {
        QTransform r;
        r.translate(FRotCenter.X, FRotCenter.Y);
        r.rotate(angle);
        r.translate(-FRotCenter.X, -FRotCenter.Y);
        // With Qt's multiplication order the new turn acts first and the turns collected earlier
        // follow.
        FTransform = r * FTransform;
    }
}

void TQV_ImageObject::SetAngle(qint32 Value) {
    TurnToAngle(*this, Value);
}

void TQV_ImageObject::ApplyEditTransform() {
    // The signs are read before the rectangle is normalised, which would lose them. Flags are
    // toggled, so dragging across twice restores the picture.
    const bool flipX = FRect.Width < 0, flipY = FRect.Height < 0;
    TQV_Object::ApplyEditTransform();
    if (flipX) FMirrorX = !FMirrorX;
    if (flipY) FMirrorY = !FMirrorY;
    FRect = NormalizeRect(FRect);
    FRotCenter = {FRect.Width / 2.0f, FRect.Height / 2.0f};
}

void TQV_ImageObject::UpdateObject() {
    const TGPRect r = NormalizeRect(FRect);
    FPath = QPainterPath();
    // The path starts at 0,0 because FRotCenter and FTransform are relative to the picture's
    // corner. A 100 by 40 picture turned 90 degrees about (50, 20) spans about x 30 to 70 and y
    // -30 to 70, so the size becomes about 40 by 100 while FRect.X and Y stay.
    FPath.addRect(QRectF(0, 0, r.Width, r.Height));
    TGPRect b;
    GetFlattenedPathBounds(FPath, FTransform, b);
    FRect.Width = b.Width;
    FRect.Height = b.Height;
    FBRect = {float(b.X), float(b.Y), float(b.Width), float(b.Height)};
}

// ---- XML ----------------------------------------------------------------------------------

void TQV_ImageObject::WriteXML(QIODevice& file) const {
    WriteXMLBytes(file, "<picture ");
    WriteXMLAttributes(file);
    if (LabelCount() == 0) {
        WriteXMLBytes(file, "/>\r\n");
        return;
    }
    // Info labels a file linked to the picture go back where they were read.
    WriteXMLBytes(file, ">\r\n");
    for (qint32 i = 0; i < LabelCount(); ++i)
        GetLabel(i)->WriteXML(file);
    WriteXMLBytes(file, "</picture>\r\n");
}

void TQV_ImageObject::WriteXMLAttributes(QIODevice& file) const {
    TQV_Object::WriteXMLAttributes(file);
    // A left-out angle reads back as 0, the default in CreateFromXML.
    if (FRotationAngle != 0) WriteXMLAttribute(file, QLatin1StringView("angle"), GetAngle());
    WriteXMLAttribute(file, QLatin1StringView("filename"), FImageName);
}

// ---- Copies -------------------------------------------------------------------------------

TQV_Object* TQV_ImageObject::CreateCopy(TQV_Object* aParent, bool bCopyGuests, bool bCopyMetadata) {
    // Neither flag has an effect here, and labels are not carried over to the copy.
    Q_UNUSED(bCopyGuests);
    Q_UNUSED(bCopyMetadata);
    auto copy = std::make_unique<TQV_ImageObject>(FRect, FImageName);
    copy->SetUserObject(IsUserObject());
    copy->FTransform = FTransform;
    copy->FRect = FRect;
    copy->FRotCenter = {FRect.Width / 2.0f, FRect.Height / 2.0f};
    // A copy looks like its source, mirrored alike.
    copy->FMirrorX = FMirrorX;
    copy->FMirrorY = FMirrorY;
    copy->SetAngle(GetAngle());
    if (aParent) aParent->AddChild(copy.get());
    return copy.release();
}

TQV_Object* TQV_ImageObject::CreateTableEditorCopy(TQV_Object* aParent) {
    TQV_SegmentObject* cell =
        TQV_SegmentObject::CreateImage(aParent, FRect.X, FRect.Y, FRect.Width, FRect.Height);
    // The cell gets the looked-up path, not the stored name; angle and mirroring are not passed
    // on.
    cell->SetCustomImageName(ImageFilePath());
    return cell;
}

} // namespace qv
