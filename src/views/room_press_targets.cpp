#include "views/room_press_targets.h"

#include "controls/press_targets.h"
#include "plan/guest.h"
#include "plan/room_group.h"
#include "plan/seat.h"
#include "views/view_control.h"

#include <QRegion>

#include <algorithm>
#include <cmath>
#include <optional>

namespace qv {

namespace {

// A target is named by the object's GUID, the GUID of the guest on it (a seat) and the point of
// the room pressed (view units, which a zoom leaves as they are).
class TRoomPressTargets : public TPressTargets {
public:
    explicit TRoomPressTargets(TQV_ViewControl* view) : TPressTargets(view), FView(view) {}

    TPressTarget TargetAt(const QPoint& pos) const override {
        TQV_Object* obj = FView->ObjectOrRoomAt(pos);
        if (!obj) return {};
        const TQV_Guest* guest = SeatedGuest(obj);
        const TGPPointF at = FView->PixelToViewF(QPointF(pos));
        return {QVariantList{obj->EGUID(), guest ? guest->GetEGUID() : QUuid(), double(at.X), double(at.Y)},
                guest ? guest->GuestName() : obj->GetDisplayName()};
    }

    TWhere FindTarget(const QVariant& key, QPoint& pos) override {
        const QVariantList parts = key.toList();
        TQV_Object* obj = Find(parts.value(0).toUuid());
        if (!obj) return TWhere::Gone;
        // The guest pressed on a seat is what the click is for: a seat he left is not.
        const TQV_Guest* guest = SeatedGuest(obj);
        if ((guest ? guest->GetEGUID() : QUuid()) != parts.value(1).toUuid()) return TWhere::Gone;
        if (FView->ObjectOrRoomAt(pos) == obj) return TWhere::Shown;
        // The same place of the room at the zoom now, else the middle of the object (moved).
        const double scale = FView->zoomfactor() / 100.0;
        QPoint at(int(std::lround(parts.value(2).toDouble() * scale)), int(std::lround(parts.value(3).toDouble() * scale)));
        if (FView->ObjectOrRoomAt(at) != obj && obj != FView->ObjTree()) {
            const std::optional<QPoint> on = PointOn(obj, scale);
            if (!on) return TWhere::OutOfSight;
            at = *on;
            if (!Visible(at)) FView->ScrollIntoView(obj);
        }
        pos = at;
        return TWhere::Shown;
    }

private:
    static const TQV_Guest* SeatedGuest(TQV_Object* obj) {
        return obj->EObjType() == qvChair ? static_cast<TQV_Seat*>(obj)->GetGuest() : nullptr;
    }
    TQV_Object* Find(const QUuid& guid) const {
        TQV_Group* room = FView->ObjTree();
        if (!room || guid.isNull()) return nullptr;
        TQV_OBjectList all;
        room->SelectObjects(TObjectTypes::All(), all);
        for (TQV_Object* obj : std::as_const(all))
            if (obj->EGUID() == guid) return obj;
        return nullptr;
    }
    // A point of the view on the object: the middle of its place in the room, else the first
    // point on it found around there (a seat of a turned table); none where it shows nowhere.
    std::optional<QPoint> PointOn(TQV_Object* obj, double scale) const {
        const TGPRect rect = obj->GetObjectWorldRect();
        const QPoint middle(int(std::lround((rect.X + rect.Width / 2.0) * scale)), int(std::lround((rect.Y + rect.Height / 2.0) * scale)));
        if (FView->ObjectOrRoomAt(middle) == obj) return middle;
        const int reach = int(std::lround(std::max(rect.Width, rect.Height) * scale)) + 2;
        for (int d = 2; d <= reach; d += 2)
            for (int y = middle.y() - d; y <= middle.y() + d; y += 2)
                for (int x = middle.x() - d; x <= middle.x() + d; x += (y == middle.y() - d || y == middle.y() + d) ? 2 : 2 * d)
                    if (FView->ObjectOrRoomAt({x, y}) == obj) return QPoint(x, y);
        return std::nullopt;
    }
    // Whether the point lies in the part of the view its scroll area shows.
    bool Visible(const QPoint& at) const { return FView->visibleRegion().contains(at); }

    TQV_ViewControl* FView;
};

} // namespace

std::unique_ptr<TPressTargets> NewRoomPressTargets(TQV_ViewControl* view) {
    return std::make_unique<TRoomPressTargets>(view);
}

} // namespace qv
