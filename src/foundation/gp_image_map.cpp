/*
 * Implements the name-to-picture map and, on top of it, a cache of picture files for the whole
 * process. GetMappedImage looks in the map first, then in a record of refused files, and only then
 * decodes the file; success goes into the map, failure into the record. LoadMissingImageBitmap
 * takes the same path for the placeholder picture.
 */
#include "foundation/gp_image_map.h"

#include "foundation/image_helpers.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>

#include <utility>

namespace qv {

namespace {
TGPImageMap TheGlobalImageMap(TGPImageMap::ExactCase);

// A file that is there but was refused (beyond the loaders' limits, broken), as it was then: it
// is read again only when it has changed. A missing file costs nothing to look for again.
struct TRefusedFile {
    qint64 Size;
    QDateTime Modified;
};
QHash<QString, TRefusedFile> RefusedFiles;

// Size and time stand in for the content, so a file replaced by one that matches in both still
// counts as unchanged.
bool Unchanged(const QFileInfo& info, const TRefusedFile& refused) {
    return info.size() == refused.Size && info.lastModified() == refused.Modified;
}
} // namespace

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
    // Stores img and returns the picture it displaces in one step.
    return std::exchange(it.value(), img);
}

void TGPImageMap::Clear() {
    FImages.clear();
}

QImage GetMappedImage(const QString& path) {
    // A picture already in the map is returned without looking at the disk, so a later change to
    // its file goes unnoticed while the entry stays.
    if (!GlobalImageMap->HasImage(path)) {
        const auto refused = RefusedFiles.constFind(path);
        const QFileInfo info(path);
        if (refused != RefusedFiles.constEnd() && Unchanged(info, *refused)) return QImage();
        const QImage loaded = LoadImageAsBitmap(path);
        if (loaded.isNull()) {
            // Only a file that exists is recorded; a missing one leaves no entry and is looked for
            // again on the next call.
            if (info.exists()) RefusedFiles.insert(path, {info.size(), info.lastModified()});
            return QImage();
        }
        // The file may have been refused before and changed since, so its old record is dropped.
        RefusedFiles.remove(path);
        GlobalImageMap->AddImage(path, loaded);
    }
    return GlobalImageMap->GetImage(path);
}

bool LoadMissingImageBitmap(const QString& path) {
    MissingImageBitmap = GetMappedImage(path);
    return !MissingImageBitmap.isNull();
}

} // namespace qv
