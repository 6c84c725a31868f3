/*
 * Carries roles, guest groups and role pictures through a drag and applies them where they land.
 * The role object rewrites its MIME data with each role added, while the picture under the cursor
 * is drawn at the first request and then kept. A drop on guests first gets them out of the guest
 * form, then changes them, marks the event modified, and last refreshes the tree and the form. If
 * the first step fails, no guest gets a new role or image.
 */
#include "plan/role_drag_objects.h"

#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "eventdata/role.h"
#include "eventdata/role_image.h"
#include "plan/guest.h"
#include "plan/guest_group.h"
#include "plan/plan_services.h"
#include "server/rest_object.h"

#include <QPainter>

namespace qv {

namespace {

// The picture at the index of the role image list, on a transparent cell of size x size.
QImage RoleDragPicture(int index, int size) {
    QImage cell(size, size, QImage::Format_ARGB32_Premultiplied);
    // A QImage made from a size holds uninitialised pixels, so without the fill the cell would
    // show garbage around or instead of a picture.
    cell.fill(Qt::transparent);
    TRoleConfig* config = CurrentRoleConfig();
    // Callers pass -1 for "no picture"; they get the blank cell, not a null image.
    if (config == nullptr || index < 0) return cell;
    const QImage picture = config->RoleImageList()->RoleImages().Image(index);
    if (picture.isNull()) return cell;
    QPainter g(&cell);
    // Drawing into a target rectangle scales the picture to the cell without keeping its
    // proportions: 64 x 32 pixels end up as 32 x 32.
    g.drawImage(QRect(0, 0, size, size), picture);
    return cell;
}

// The guests a drop on target changes: the selection when target is part of it, else target.
QList<TQV_Guest*> DropTargets(TQV_Guest* target, const QList<TQV_Guest*>& selected) {
    // With A and B selected, a drop on B gives A and B, a drop on C gives C alone.
    if (selected.contains(target)) return selected;
    return {target};
}

// Every guest leaves the guest form first; false when the form keeps its edits.
bool ReleaseFromForm(const QList<TQV_Guest*>& guests) {
    // Stops at the first refusal, and guests released before it stay released. Callers therefore
    // run this before they change anything.
    for (TQV_Guest* guest : guests)
        if (!PlanShell().ReleaseGuestFromForm(guest)) return false;
    return true;
}

void QueueForServer(TQV_GuestBase* obj) {
    MarkServerObjectModified(dynamic_cast<IQV_RESTObject*>(obj));
}

void MarkCurrentEventModified(TQV_Event* fallback) {
    TQV_Event* event = nullptr;
    if (IQVDataServices* services = GetDataServices()) event = services->CurrentEvent();
    // The open event takes precedence; the fallback counts only without data services or without
    // an open event.
    if (event == nullptr) event = fallback;
    if (event != nullptr) event->SetEModified(true);
}

} // namespace

// ---- TRoleDragObject -------------------------------------------------------------------------

TRoleDragObject::TRoleDragObject(TQV_Role* role) {
    // Registers the format even when role is nullptr, so that an empty drag object can already be
    // recognised by it. AddRole replaces the empty data.
    setData(QString::fromLatin1(kRoleMimeType), QByteArray());
    AddRole(role);
}

std::unique_ptr<TRoleDragObject> TRoleDragObject::CreateEmpty() {
    return std::make_unique<TRoleDragObject>(nullptr);
}

void TRoleDragObject::AddRole(TQV_Role* role) {
    if (role == nullptr) return;
    FDraggedRoles.append(role);
    FRoleIds.append(role->RoleId());
    // The whole text is rebuilt from FRoleIds each time, one id per line: roles 7 and 12 give
    // "7\n12\n".
    QByteArray ids;
    for (int id : FRoleIds) ids += QByteArray::number(id) + '\n';
    setData(QString::fromLatin1(kRoleMimeType), ids);
}

void TRoleDragObject::AddGuestGroup(TQV_GuestGroup* group) {
    if (group != nullptr) FDraggedGuestGroups.append(group);
}

void TRoleDragObject::AddRoleTreeNode(const void* node, TQV_Role* role) {
    if (role == nullptr) return;
    FDraggedNodes.append(node);
    AddRole(role);
}

void TRoleDragObject::AddRoleTreeNode(const void* node, TQV_GuestGroup* group) {
    if (group == nullptr) return;
    FDraggedNodes.append(node);
    AddGuestGroup(group);
}

QImage TRoleDragObject::DragImage() const {
    // Tested before the cache, so hiding does not discard a finished picture and showing brings it
    // back.
    if (FDragImageHidden) return QImage();
    // Once built, the picture stays as it is, so roles or groups added later do not alter it.
    if (!FDragImageOK) {
        int index = -1;
        if (!FDraggedRoles.isEmpty())
            index = FDraggedRoles.first()->GetImageIndex();
        else if (!FDraggedGuestGroups.isEmpty())
            index = FDraggedGuestGroups.first()->GetImageIndex();
        const_cast<TRoleDragObject*>(this)->FDragImages = {RoleDragPicture(index, RoleDragImageSize)};
        FDragImageOK = true;
    }
    return FDragImages.value(0);
}

bool TRoleDragObject::DropOnGuests(TQV_Guest* target, const QList<TQV_Guest*>& selected) const {
    TQV_Role* role = GetRole();
    if (role == nullptr || target == nullptr) return false;
    const QList<TQV_Guest*> guests = DropTargets(target, selected);
    // Has to precede the loop below: a refusal must end the drop while all roles are still
    // unchanged.
    if (!ReleaseFromForm(guests)) return false;
    for (TQV_Guest* guest : guests)
        guest->SetRoleWithImageDefaulting(role->RoleId());
    MarkCurrentEventModified(target->Event());
    PlanShell().UpdateGuestTree();
    // However many guests were changed, only the one under the cursor is shown in the form.
    PlanShell().ShowGuestInForm(target);
    return true;
}

// ---- TRoleImageDragObject --------------------------------------------------------------------

TRoleImageDragObject::TRoleImageDragObject(TQV_RoleImage* image) : FDraggedImage(image) {
    setData(QString::fromLatin1(kRoleImageMimeType), QByteArray());
}

QImage TRoleImageDragObject::DragImage() const {
    if (FDragImageHidden) return QImage();
    if (!FDragImageOK) {
        const int index = FDraggedImage != nullptr ? FDraggedImage->ImageIndex() : -1;
        const_cast<TRoleImageDragObject*>(this)->FDragImages = {
            RoleDragPicture(index, RoleImageDragImageSize)};
        FDragImageOK = true;
    }
    return FDragImages.value(0);
}

bool TRoleImageDragObject::DropOnGroup(TQV_GuestGroup* group) const {
    if (group == nullptr || FDraggedImage == nullptr) return false;
    // The group stores the picture's unique id; the list index serves only to draw the drag
    // picture.
    group->SetImage(FDraggedImage->UniqueID());
    QueueForServer(group);
    MarkCurrentEventModified(group->Event());
    return true;
}

bool TRoleImageDragObject::DropOnGuests(TQV_Guest* target, const QList<TQV_Guest*>& selected,
                                        const QList<TQV_GuestGroup*>& selectedgroups) const {
    if (target == nullptr || FDraggedImage == nullptr) return false;
    const bool inselection = selected.contains(target);
    const QList<TQV_Guest*> guests = DropTargets(target, selected);
    if (!ReleaseFromForm(guests)) return false;
    for (TQV_Guest* guest : guests) {
        guest->SetImage(FDraggedImage->UniqueID());
        QueueForServer(guest);
    }
    // Selected groups take part only when the drop hit the selection. A drop on an unselected
    // guest changes that guest and no group.
    if (inselection)
        for (TQV_GuestGroup* group : selectedgroups) {
            group->SetImage(FDraggedImage->UniqueID());
            QueueForServer(group);
        }
    MarkCurrentEventModified(target->Event());
    PlanShell().UpdateGuestTree();
    PlanShell().ShowGuestInForm(target);
    return true;
}

bool TRoleImageDragObject::DropOnRole(TQV_Role* role) const {
    if (role == nullptr || FDraggedImage == nullptr) return false;
    role->SetImage(FDraggedImage->UniqueID());
    // No event is at hand as a fallback here, so without an open event nothing is marked.
    MarkCurrentEventModified(nullptr);
    return true;
}

} // namespace qv
