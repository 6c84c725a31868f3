/*
 * Holds one process-wide pointer, which the setter replaces and the getter returns unchanged.
 */
#include "plan/role_images.h"

namespace qv {

namespace {
IQVRoleImages* g_roleImages = nullptr;
} // namespace

void SetRoleImages(IQVRoleImages* images) {
    g_roleImages = images;
}

IQVRoleImages* RoleImages() {
    return g_roleImages;
}

} // namespace qv
