#include "foundation/named_image_list.h"

namespace qv {

TNamedImageList::TNamedImageList(int width, int height) : FWidth(width), FHeight(height) {}

int TNamedImageList::AddImage(const QString& name, const QImage& bmp, QRgb maskcolor) {
    const int existing = GetIndexByName(name);
    if (existing >= 0) return existing;
    QImage img = bmp.convertToFormat(QImage::Format_ARGB32);
    if (img.isNull()) {
        img = QImage(FWidth, FHeight, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
    } else if (img.width() != FWidth || img.height() != FHeight) {
        img = img.scaled(FWidth, FHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (line[x] == maskcolor) line[x] = 0;
    }
    FImages.append(img);
    FImageNames.insert(name.toLower(), FImages.size() - 1);
    return FImages.size() - 1;
}

int TNamedImageList::GetIndexByName(const QString& name) const {
    return FImageNames.value(name.toLower(), -1);
}

QImage TNamedImageList::Image(int index) const {
    return index >= 0 && index < FImages.size() ? FImages.at(index) : QImage();
}

void TNamedImageList::RenameImage(const QString& oldname, const QString& newname) {
    const auto it = FImageNames.constFind(oldname.toLower());
    if (it == FImageNames.constEnd()) return;
    const int index = it.value();
    FImageNames.erase(it);
    FImageNames.insert(newname.toLower(), index);
}

void TNamedImageList::RemoveImage(const QString& name) {
    FImageNames.remove(name.toLower());
}

void TNamedImageList::Clear() {
    FImages.clear();
    FImageNames.clear();
}

} // namespace qv
