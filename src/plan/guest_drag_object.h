#pragma once

// What travels when guests are dragged: from the guest trees, the seat tree, guest lists or a
// seat of a room view. Like the other drag objects it is the drag's QMimeData; in the process
// the target finds it with dynamic_cast, across processes only the guests' GUIDs travel (one a
// line under kGuestMimeType). The guests are borrowed: a target looks them up again by GUID
// (GuestsStillThere) before it acts, so a guest deleted during the drag is never touched.

#include "plan/drag_objects.h"

#include <QList>
#include <QPixmap>
#include <QSet>
#include <QUuid>

namespace qv {

class TQV_Event;
class TQV_Guest;
class TQV_GuestGroup;
class TQV_Seat;

inline constexpr char kGuestMimeType[] = "application/x-quorvel-guests";

// The drop actions of a guest drag, which choose its cursor: a guest tree moves guests (the
// usual cursor); a room view seats them over a seat or a table (the seat cursor) and unseats a
// guest beside the tables (the unseat cursor).
inline constexpr Qt::DropAction kGuestSeatAction = Qt::CopyAction;
inline constexpr Qt::DropAction kGuestUnseatAction = Qt::LinkAction;
inline constexpr Qt::DropActions kGuestDragActions =
    Qt::MoveAction | kGuestSeatAction | kGuestUnseatAction;

class TGuestDragObject : public TPlanDragData {
public:
    // A drag of one guest.
    explicit TGuestDragObject(TQV_Guest* draggedguest);
    // Without guests; the starter adds them.
    static std::unique_ptr<TGuestDragObject> CreateEmpty();
    // A seated guest picked up in a room view: (x, y) is the press point, and the top-left of
    // the guest's seat is kept as the offset (both in view units).
    static std::unique_ptr<TGuestDragObject> CreateWithHotSpot(TQV_Guest* draggedguest, qint32 x,
                                                               qint32 y);

    void AddGuest(TQV_Guest* guest);
    // A node of a guest tree: the node and its guest (nothing for a node without guest).
    void AddGuestTreeNode(const void* node, TQV_Guest* guest);
    // A seat node of the seat tree: the guest seated there, if any.
    void AddSeatTreeNode(const TQV_Seat* seat);

    // The dragged guest when exactly one is dragged; nullptr otherwise.
    TQV_Guest* guest() const { return FDraggedGuests.size() == 1 ? FDraggedGuests.first() : nullptr; }
    const QList<TQV_Guest*>& Guests() const { return FDraggedGuests; }
    const QList<QUuid>& GuestGuids() const { return FGuids; }
    const QList<const void*>& DraggedNodes() const { return FDraggedNodes; }
    qint32 Count() const { return qint32(FDraggedGuests.size()); }
    // The dragged guests that the event still holds, in drag order.
    QList<TQV_Guest*> GuestsStillThere(const TQV_Event* event) const;

    // The hot spot and the seat's top-left given at creation (view units; 0 without).
    qint32 X() const { return FX; }
    qint32 Y() const { return FY; }
    qint32 OffsetX() const { return FOffsetX; }
    qint32 OffsetY() const { return FOffsetY; }

    // Whether the escort of the single dragged guest goes along. The drag picture that the
    // platform shows cannot change in flight, so targets set it from Ctrl as they see it.
    bool DragEscort() const { return FDragEscort; }
    void SetDragEscort(bool value);

    // One guest: picture above the name (with the escort dragged along: both pictures with
    // "&" between them and both names); several: one row per guest (picture and name cut to
    // 200 pixels), at most five rows.
    QImage DragImage() const override;
    QPoint DragHotSpot() const override { return {0, 0}; }
    // The seat and unseat cursors of the drop actions, when the program has their pictures.
    void PrepareDrag(QDrag& drag) const override;
    // The pictures of the seat and unseat cursors (the main window's "SEAT_CURSOR" and
    // "UNSEAT_CURSOR"); null pictures leave the platform's cursors.
    static void SetDragCursors(const QPixmap& seat, const QPixmap& unseat);

    // A drop on a guest tree: the guests join targetgroup (nullptr: they leave their groups),
    // except those left out. With several guests and no target nothing happens (ontarget false).
    void DropOnTreeNode(const TQV_Event* event, TQV_GuestGroup* targetgroup, bool ontarget,
                        const QSet<const TQV_Guest*>& leftout = {}) const;

private:
    TGuestDragObject() = default;
    void StoreGuids();

    QList<TQV_Guest*> FDraggedGuests;
    QList<QUuid> FGuids;
    QList<const void*> FDraggedNodes;
    bool FDragEscort = false;
    qint32 FX = 0, FY = 0, FOffsetX = 0, FOffsetY = 0;
    mutable bool FDragImageOK = false;
    mutable QImage FImage;
};

} // namespace qv
