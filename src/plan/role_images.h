#pragma once

// The role pictures of the main window as the plan drawing uses them. The main window installs
// its lists at start-up and tests install fakes; until then nothing is drawn.

#include <QSize>
#include <QString>

namespace qv {

class TGPImageList;

class IQVRoleImages {
public:
    virtual ~IQVRoleImages() = default;
    // The floor-plan role image list (normal, greyed and transparent pictures); nullptr when
    // there is none.
    virtual const TGPImageList* PlanRoleImages() = 0;
    // The cell size of the window-system role image list, which centres guest pictures.
    virtual QSize RoleImageCellSize() = 0;
    // The list index of the picture with a fixed role image id (the gender pictures 200..202);
    // -1 when there is none.
    virtual int RoleImageIndexByID(int imageid) = 0;
    // The list index of the picture whose GUID text (braced) is given; -1 when there is none.
    virtual int RoleImageIndexByGuidText(const QString& guidtext) {
        Q_UNUSED(guidtext);
        return -1;
    }
};

// Installs the role pictures (not owned); nullptr removes them.
void SetRoleImages(IQVRoleImages* images);
// nullptr while none are installed.
IQVRoleImages* RoleImages();

} // namespace qv
