#pragma once

// The drag objects of roles and role pictures: roles and group nodes dragged from the role tree
// onto guests, and role pictures dragged from the image selection onto guests, groups and
// roles. Each is the drag's QMimeData (see drag_objects.h): the role tree or the image
// selection makes one and hands it to StartPlanDrag; the target finds it with dynamic_cast and
// calls its drop. The lists do not own what they hold.

#include "plan/drag_objects.h"

#include <QList>

namespace qv {

class TQV_Guest;
class TQV_GuestGroup;
class TQV_Role;
class TQV_RoleImage;

inline constexpr char kRoleMimeType[] = "application/x-quorvel-roles";
inline constexpr char kRoleImageMimeType[] = "application/x-quorvel-role-image";

// The size of a role drag picture: the role image list's cell.
inline constexpr int RoleDragImageSize = 32;
// The role picture drag keeps the drag list's own size.
inline constexpr int RoleImageDragImageSize = 30;

class TRoleDragObject : public TPlanDragData {
public:
    // One dragged role.
    explicit TRoleDragObject(TQV_Role* role);
    // Nothing dragged yet.
    static std::unique_ptr<TRoleDragObject> CreateEmpty();

    void AddRole(TQV_Role* role);
    void AddGuestGroup(TQV_GuestGroup* group);
    // A node of the role tree: a role node adds the node and its role, a group node the node
    // and its group.
    void AddRoleTreeNode(const void* node, TQV_Role* role);
    void AddRoleTreeNode(const void* node, TQV_GuestGroup* group);

    // The dragged role when exactly one is dragged; nullptr otherwise.
    TQV_Role* GetRole() const { return FDraggedRoles.size() == 1 ? FDraggedRoles.first() : nullptr; }
    const QList<TQV_Role*>& DraggedRoles() const { return FDraggedRoles; }
    // The ids of the dragged roles, in drag order: a target looks the role up again by id, so
    // a role deleted during the drag is never touched.
    const QList<int>& DraggedRoleIds() const { return FRoleIds; }
    const QList<TQV_GuestGroup*>& DraggedGuestGroups() const { return FDraggedGuestGroups; }
    const QList<const void*>& DraggedNodes() const { return FDraggedNodes; }

    Qt::CursorShape GetDragCursor(bool accepted) const {
        return accepted ? FDragCursor : Qt::ArrowCursor;
    }
    void SetDragCursor(Qt::CursorShape cursor) { FDragCursor = cursor; }
    void HideDragImage() { FDragImageHidden = true; }
    void ShowDragImage() { FDragImageHidden = false; }

    // The picture of the first dragged role, else of the first dragged group; built once.
    QImage DragImage() const override;
    QPoint DragHotSpot() const override { return {RoleDragImageSize / 2, RoleDragImageSize / 2}; }

    // A drop on a guest of the guest tree: with exactly one dragged role, the selected guests
    // (only the target when it is not among them) take the role with image defaulting. False
    // when nothing changed (no single role, no target, or the guest form kept its edits).
    bool DropOnGuests(TQV_Guest* target, const QList<TQV_Guest*>& selected) const;

private:
    QList<TQV_Role*> FDraggedRoles;
    QList<int> FRoleIds;
    QList<TQV_GuestGroup*> FDraggedGuestGroups;
    QList<const void*> FDraggedNodes;
    Qt::CursorShape FDragCursor = Qt::DragCopyCursor;
    bool FDragImageHidden = false;
    mutable bool FDragImageOK = false;
};

class TRoleImageDragObject : public TPlanDragData {
public:
    explicit TRoleImageDragObject(TQV_RoleImage* image);
    TQV_RoleImage* draggedImage() const { return FDraggedImage; }
    void HideDragImage() { FDragImageHidden = true; }
    void ShowDragImage() { FDragImageHidden = false; }
    QImage DragImage() const override;
    QPoint DragHotSpot() const override {
        return {RoleImageDragImageSize / 2, RoleImageDragImageSize / 2};
    }

    // A drop on a group node: the group takes the picture as its image.
    bool DropOnGroup(TQV_GuestGroup* group) const;
    // A drop on a guest node: every selected entry (only the target when it is not selected)
    // takes the picture as its own image. False when the guest form kept its edits.
    bool DropOnGuests(TQV_Guest* target, const QList<TQV_Guest*>& selected,
                      const QList<TQV_GuestGroup*>& selectedgroups = {}) const;
    // A drop on a role of the role manager (which has released its role before).
    bool DropOnRole(TQV_Role* role) const;

private:
    TQV_RoleImage* FDraggedImage;
    bool FDragImageHidden = false;
    mutable bool FDragImageOK = false;
};

} // namespace qv
