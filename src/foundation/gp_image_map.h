#pragma once

// A name-to-picture map that keeps its pictures. The process-wide GlobalImageMap caches the
// pictures loaded from files under their full path, so that every plan object, table cell and
// tree showing the same file shares one decoded copy. Main thread only.

#include <QHash>
#include <QImage>
#include <QString>

namespace qv {

class TGPImageMap {
public:
    // A map of names that ignore letter case; a map of file paths (GlobalImageMap) compares
    // them exactly, as the file system does: two files whose names differ only in letter case
    // are two pictures.
    enum TNameCase : quint8 { IgnoreCase, ExactCase };
    explicit TGPImageMap(TNameCase nameCase = IgnoreCase) : FNameCase(nameCase) {}
    TGPImageMap(const TGPImageMap&) = delete;
    TGPImageMap& operator=(const TGPImageMap&) = delete;

    // A stored null picture counts as present.
    bool HasImage(const QString& name) const;
    // The stored picture; a null image when the name is absent.
    QImage GetImage(const QString& name) const;
    // Stores img under name. A new name gives img back; an existing name gives the picture it
    // held before, which the map no longer keeps.
    QImage AddImage(const QString& name, const QImage& img);
    // Forgets every stored picture.
    void Clear();
    int Count() const { return int(FImages.size()); }

private:
    QString KeyOf(const QString& name) const;

    TNameCase FNameCase;
    QHash<QString, QImage> FImages; // keyed by the name, case-folded unless ExactCase
};

// The process-wide cache of pictures loaded from files, keyed by full path (letter case counts).
// It lives for the whole run; its pictures are released when the process ends.
extern TGPImageMap* const GlobalImageMap;

// The picture of the file at path through GlobalImageMap: loaded with LoadImageAsBitmap and
// stored on first use, then shared. A null image when the file is missing or cannot be decoded;
// nothing is stored then, so a later call tries the file again: a missing one at once, one that
// was refused once it has changed (its size or time), so that a plan painted again and again
// does not read a refused picture each time.
QImage GetMappedImage(const QString& path);

// Drawn in place of a picture that cannot be loaded. Null until LoadMissingImageBitmap found the
// file "missing_image.png" of the "system" image folder.
extern QImage MissingImageBitmap;

// Loads MissingImageBitmap from path (the full path of "missing_image.png") through
// GlobalImageMap; false, leaving it null, when the file is missing or cannot be decoded.
bool LoadMissingImageBitmap(const QString& path);

} // namespace qv
