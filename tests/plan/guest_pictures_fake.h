#pragma once

// Guest pictures for tests: four pictures, the guest's own (index 0) and the gender pictures
// 200..202 (indices 1..3), each a plain colour with a white dot, installed as the role pictures
// for as long as the object lives.

#include "foundation/gp_image_list.h"
#include "foundation/graphics_resources.h"
#include "plan/role_images.h"

#include <QImage>
#include <QPainter>

namespace qv::test {

class GuestPictureImages : public IQVRoleImages {
public:
    static constexpr QRgb Colours[] = {0xFF7828A0, 0xFF808080, 0xFF2060E0, 0xFFE04080};
    GuestPictureImages() {
        InitGraphicsResources();
        for (QRgb colour : Colours) {
            const QString name = QStringLiteral("picture%1").arg(List.Count());
            QImage img(30, 30, QImage::Format_ARGB32_Premultiplied);
            img.fill(colour);
            QPainter p(&img);
            p.setBrush(Qt::white);
            p.drawEllipse(QPoint(15, 12), 5, 5);
            p.end();
            List.AddGPImage(name, img);
        }
        SetRoleImages(this);
    }
    ~GuestPictureImages() override { SetRoleImages(nullptr); }
    const TGPImageList* PlanRoleImages() override { return &List; }
    QSize RoleImageCellSize() override { return {30, 30}; }
    int RoleImageIndexByID(int imageid) override {
        return imageid >= 200 && imageid <= 202 ? imageid - 199 : -1;
    }
    TGPImageList List;
};

} // namespace qv::test
