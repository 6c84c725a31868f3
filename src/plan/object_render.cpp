/*
 * Draws a room or a single table, picked by a text id, into a caller's painter, a bitmap or a JPEG
 * byte array. The id is split into a place and optional view options. While a TObjectPicture
 * lives, the found table is turned and the global PaintViewMode is changed; its destructor puts
 * both back. So the extent has to be measured and the drawing done within that lifetime, and the
 * plan is altered for a while although the event is passed as const.
 */
#include "plan/object_render.h"

#include "eventdata/event.h"
#include "eventdata/room_list.h"
#include "foundation/image_helpers.h"
#include "foundation/painter_state_guard.h"
#include "plan/object_group.h"
#include "plan/plan_services.h"
#include "plan/room_group.h"
#include "plan/table.h"
#include "plan/view_options.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// The index after a prefix ("ROOM_3" → 3); -1 when the text does not hold one.
qint32 IndexAfter(QStringView text, QLatin1StringView prefix) {
    // The match is case-sensitive, and text such as "ROOM_" or "ROOM_3x" fails the conversion and
    // gives -1.
    if (!text.startsWith(prefix))
        return -1;
    bool ok = false;
    const qint32 n = text.mid(prefix.size()).toInt(&ok);
    return ok ? n : -1;
}

constexpr TViewOptions LabelOptions{voGuestLabelsFull, voGuestLabelsFirst, voGuestLabelsLast,
                                    voGuestLabelsCustom};
// These options alone make Draw call the label and line drawing, but they do not enlarge Extent,
// which looks at LabelOptions only.
constexpr TViewOptions LinkOptions{voNegGuestLinks, voPosGuestLinks};

// A picture being drawn: the object turned for reports and the view mode set for guests while it
// lives; both are given back when it ends.
class TObjectPicture {
public:
    // The part after the first '|' holds view options; without a bar only seat numbers are
    // switched on. When nothing is found it returns before changing any state, which the
    // destructor relies on.
    TObjectPicture(const TQV_Event& event, const QString& id) {
        const qsizetype bar = id.indexOf(u'|');
        if (bar >= 0) {
            FOptions = StringToViewOptions(id.mid(bar + 1));
        } else {
            FOptions.Include(voPrintSeatNumbers);
        }
        FObject = FindObjectById(event, bar >= 0 ? id.left(bar) : id);
        if (FObject == nullptr)
            return;
        // A room or a table group is no TQV_Table, so FTable stays null and the object is drawn at
        // its present angle.
        FTable = dynamic_cast<TQV_Table*>(FObject);
        if (FTable != nullptr) {
            // Kept before the first SetAngle, since the destructor needs the user's own angle.
            FAngle = FTable->GetAngle();
            qint32 angle = FTable->GetReportAngle();
            FTable->SetAngle(0);
            FTable->SetAngle(angle);
            const TGPRect turned = FTable->GetObjectWorldRect();
            // A table standing taller than wide is turned to a multiple of 90. The integer
            // division drops the remainder toward zero: 100 gives 10 / 90 = 0 and so 0, 200 gives
            // 110 / 90 = 1 and so 90, and 0 gives -90.
            if (turned.Height > turned.Width)
                FTable->SetAngle(((angle - 90) / 90) * 90);
        }
        FViewMode = PaintViewMode;
        PaintViewMode = vmGuestMode;
        if (FOptions.Contains(voGuestStates))
            PlanShell().UpdateGuestScores();
    }
    ~TObjectPicture() {
        if (FObject == nullptr)
            return;
        if (FTable != nullptr)
            FTable->SetAngle(FAngle);
        PaintViewMode = FViewMode;
    }
    // A copy would give the angle and view mode back a second time, possibly while another picture
    // is in use.
    TObjectPicture(const TObjectPicture&) = delete;
    TObjectPicture& operator=(const TObjectPicture&) = delete;

    bool Valid() const { return FObject != nullptr; }

    // What the picture covers, in world (room) coordinates: the object and its guest labels.
    QRectF Extent() const {
        const TGPRect r = FObject->GetObjectWorldRect();
        QRectF extent(r.X, r.Y, r.Width, r.Height);
        if (!(FOptions * LabelOptions).IsEmpty()) {
            // The label layout needs a painter for its font metrics; nothing is drawn on this
            // one-pixel image.
            QImage probe(1, 1, QImage::Format_ARGB32);
            QPainter painter(&probe);
            TGPRect labels;
            CalcGuestLabelBounds(FObject, painter, 0, 0, FOptions, labels);
            // The label bounds are given from the object's own origin.
            const TGPPointF own = FObject->GetWorldCoord({0, 0});
            if (labels.Width > 0 && labels.Height > 0)
                extent = extent.united(
                    QRectF(own.X + labels.X, own.Y + labels.Y, labels.Width, labels.Height));
        }
        return extent;
    }

    // Draws the object with its world coordinates as g's coordinates.
    void Draw(QPainter& g) const {
        // The object places itself within its parent, so it is given the parent's world origin, or
        // (0, 0) without a parent.
        const TQV_Object* parent = FObject->EParent();
        TGPPointF origin{0, 0};
        if (parent != nullptr)
            origin = parent->GetWorldCoord({0, 0});
        const qint32 px = static_cast<qint32>(std::lround(origin.X));
        const qint32 py = static_cast<qint32>(std::lround(origin.Y));
        FObject->DrawGPObject(g, px, py, FOptions, dsPrinting, nullptr);
        if (FOptions.Contains(voInfoLabels))
            FObject->DrawInfoLabels(g, px, py);
        // Labels and lines are laid out from the object's own origin.
        if (!(FOptions * (LabelOptions + LinkOptions)).IsEmpty()) {
            const TGPPointF own = FObject->GetWorldCoord({0, 0});
            DrawGuestLabelsAndLinks(FObject, g, static_cast<qint32>(std::lround(own.X)),
                                    static_cast<qint32>(std::lround(own.Y)), FOptions);
        }
    }

private:
    TQV_Object* FObject = nullptr;
    TQV_Table* FTable = nullptr;
    TViewOptions FOptions;
    qint32 FAngle = 0;
    TViewmode FViewMode = vmGuestMode;
};

// Draws the picture scaled uniformly into (x, y, width, height) of g.
void DrawFitted(const TObjectPicture& picture, QPainter& g, const QRectF& extent, double x, double y,
                double width, double height) {
    if (extent.width() <= 0 || extent.height() <= 0 || width <= 0 || height <= 0)
        return;
    // The smaller ratio keeps the whole extent inside: 400 x 200 into 200 x 200 gives 0.5, a 200 x
    // 100 picture at the top left, not centred.
    const double scale = std::min(width / extent.width(), height / extent.height());
    TPainterStateGuard guard(g);
    // Painter transforms act on points in reverse order of the calls: the extent's corner goes to
    // zero, then comes scaling, then the move to (x, y).
    g.translate(x, y);
    g.scale(scale, scale);
    g.translate(-extent.x(), -extent.y());
    picture.Draw(g);
}

} // namespace

// "ROOM_0" gives the first room's group and "ROOM_0:TABLE_2" the third table in it, as both
// indexes count from 0. A bad or too large index gives nullptr.
TQV_Object* FindObjectById(const TQV_Event& event, const QString& id) {
    TRoomList* rooms = event.RoomList();
    if (rooms == nullptr)
        return nullptr;
    const qsizetype colon = id.indexOf(u':');
    const QStringView roomPart = colon >= 0 ? QStringView(id).left(colon) : QStringView(id);
    const qint32 room = IndexAfter(roomPart, QLatin1StringView("ROOM_"));
    if (room < 0 || room >= rooms->Count())
        return nullptr;
    TQV_Group* plan = rooms->GetRoomGroup(room);
    if (colon < 0)
        return plan;
    const qint32 table = IndexAfter(QStringView(id).mid(colon + 1), QLatin1StringView("TABLE_"));
    return table >= 0 && plan != nullptr ? plan->GetTable(table) : nullptr;
}

void RenderObject(const TQV_Event& event, QPainter& g, const QString& id, double x, double y,
                  double width, double height) {
    const TObjectPicture picture(event, id);
    if (!picture.Valid())
        return;
    DrawFitted(picture, g, picture.Extent(), x, y, width, height);
}

QImage RenderObjectBitmap(const TQV_Event& event, const QString& id) {
    const TObjectPicture picture(event, id);
    if (!picture.Valid())
        return {};
    const QRectF extent = picture.Extent();
    if (extent.width() <= 0 || extent.height() <= 0)
        return {};
    const double longer = std::max(extent.width(), extent.height());
    // Two pixels per plan unit, until the longer side would pass 3000 pixels: 1000 units give 2000
    // pixels, 6000 units are scaled by 0.5. Both branches meet at 1500.
    const double scale = longer <= 1500 ? 2.0 : 3000.0 / longer;
    QImage bitmap(static_cast<int>(std::lround(extent.width() * scale)),
                  static_cast<int>(std::lround(extent.height() * scale)), QImage::Format_ARGB32);
    // A very narrow extent can round to zero pixels, and an allocation can fail; either leaves a
    // null image that cannot be painted on.
    if (bitmap.isNull())
        return {};
    // A new QImage holds uninitialised pixels, so it is cleared to fully transparent white first.
    bitmap.fill(qRgba(255, 255, 255, 0));
    QPainter g(&bitmap);
    g.setRenderHint(QPainter::Antialiasing, true);
    g.setRenderHint(QPainter::TextAntialiasing, true);
    DrawFitted(picture, g, extent, 0, 0, bitmap.width(), bitmap.height());
    return bitmap;
}

// An id that finds nothing is passed on as a null image.
QByteArray RenderObjectJpeg(const TQV_Event& event, const QString& id) {
    return ImageToJpegStream(RenderObjectBitmap(event, id));
}

} // namespace qv
