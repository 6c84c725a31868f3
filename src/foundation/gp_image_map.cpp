#include "foundation/gp_image_map.h"

#include "foundation/image_helpers.h"

#include <utility>

namespace qv {

namespace {
TGPImageMap TheGlobalImageMap(TGPImageMap::ExactCase);
}

TGPImageMap* const GlobalImageMap = &TheGlobalImageMap;
QImage MissingImageBitmap;

QString TGPImageMap::KeyOf(const QString& name) const {
    return FNameCase == ExactCase ? name : name.toCaseFolded();
}

bool TGPImageMap::HasImage(const QString& name) const {
    return FImages.contains(KeyOf(name));
}

QImage TGPImageMap::GetImage(const QString& name) const {
    return FImages.value(KeyOf(name));
}

QImage TGPImageMap::AddImage(const QString& name, const QImage& img) {
    const QString key = KeyOf(name);
    const auto it = FImages.find(key);
    if (it == FImages.end()) {
        FImages.insert(key, img);
        return img;
    }
    return std::exchange(it.value(), img);
}

void TGPImageMap::Clear() {
    FImages.clear();
}

QImage GetMappedImage(const QString& path) {
    if (!GlobalImageMap->HasImage(path)) {
        const QImage loaded = LoadImageAsBitmap(path);
        if (loaded.isNull()) return QImage();
        GlobalImageMap->AddImage(path, loaded);
    }
    return GlobalImageMap->GetImage(path);
}

bool LoadMissingImageBitmap(const QString& path) {
    MissingImageBitmap = GetMappedImage(path);
    return !MissingImageBitmap.isNull();
}

} // namespace qv
