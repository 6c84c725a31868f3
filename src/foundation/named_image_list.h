#pragma once

// An image list whose pictures are found by name: the thumbnails of the table library (one list
// per category and size), action and role pictures. All pictures of a list have the list's size.
// Names are unique (compared without regard to case); adding under a name that exists returns
// the existing index and adds nothing. Removing or renaming changes only the name index: the
// pictures and their indexes stay. Main thread only.

#include <QHash>
#include <QImage>
#include <QList>
#include <QString>

namespace qv {

class TNamedImageList {
public:
    TNamedImageList(int width = 16, int height = 16);

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    int Count() const { return FImages.size(); }

    // Adds the bitmap under the name, every pixel of maskcolor (alpha included) made fully
    // transparent, scaled to the list's size when it has another; the index of the new picture,
    // or the existing index when the name is known already.
    int AddImage(const QString& name, const QImage& bmp, QRgb maskcolor);
    // The index of the picture of that name, -1 when there is none.
    int GetIndexByName(const QString& name) const;
    // The picture at index; a null image outside the list.
    QImage Image(int index) const;
    // Gives the picture of oldname the name newname; nothing when oldname is unknown.
    void RenameImage(const QString& oldname, const QString& newname);
    // Forgets the name; the picture itself stays in the list.
    void RemoveImage(const QString& name);
    // Forgets every name and picture.
    void Clear();

private:
    int FWidth;
    int FHeight;
    QList<QImage> FImages;
    QHash<QString, int> FImageNames; // lower-case name -> index
};

} // namespace qv
