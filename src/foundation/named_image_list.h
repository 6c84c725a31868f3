#pragma once

// An image list whose pictures are found by name: the thumbnails of the table library (one list
// per category and size), action and role pictures. All pictures of a list have the list's size.
// Names are unique (compared without regard to case); adding under a name that exists returns
// the existing index and adds nothing. Removing or renaming changes only the name index: the
// pictures and their indexes stay. Pictures keep their alpha channel. The list also gives
// greyed pictures for disabled buttons and a disabled copy of itself. Main thread only.

#include <QHash>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QString>

#include <memory>

class QPainter;

namespace qv {

class TNamedImageList {
public:
    TNamedImageList(int width = 16, int height = 16);
    ~TNamedImageList();
    TNamedImageList(const TNamedImageList&) = delete;
    TNamedImageList& operator=(const TNamedImageList&) = delete;

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    int Count() const { return FImages.size(); }

    // Adds the bitmap under the name, every pixel of maskcolor (alpha included) made fully
    // transparent, scaled to the list's size when it has another; the index of the new picture,
    // or the existing index when the name is known already.
    int AddImage(const QString& name, const QImage& bmp, QRgb maskcolor);
    // Adds the picture under the name with its alpha channel, scaled to the list's size; the
    // existing index when the name is known already.
    int AddImage(const QString& name, const QImage& img);
    // The index of the picture of that name, -1 when there is none.
    int GetIndexByName(const QString& name) const;
    // The picture at index; a null image outside the list.
    QImage Image(int index) const;
    // The picture as a pixmap, and as an icon whose disabled look is the greyed picture and
    // whose selected look is the picture itself; null outside the list.
    QPixmap Pixmap(int index) const;
    QIcon Icon(int index) const;
    // Draws the picture at (x, y) in the list's size: as it is, or greyed for a disabled
    // control (every channel 0.4 (R + G + B) of the source, alpha halved). Nothing outside the
    // list.
    void Draw(QPainter& painter, int x, int y, int index, bool enabled = true) const;
    // The greyed copy of the list (no names): each picture on the key colour, its pixels turned
    // into greys from 96 to 223, and the grey of the key colour (120) transparent. The list owns
    // it; pictures added since the last call are added to it.
    const TNamedImageList& CreateDisabledImages();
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
    std::unique_ptr<TNamedImageList> FDisabledImageList;
};

// An image list whose entries draw a base picture with a picture of another list over it,
// centred: entry i shows entry i - 1 of the overlay list (entry 0 the base alone). The seat
// tree shows each seat's role picture over a seat picture this way.
class TCombinedImageList {
public:
    TCombinedImageList(int width = 26, int height = 26) : FWidth(width), FHeight(height) {}

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    const QImage& BaseImage() const { return FBaseImage; }
    void SetBaseImage(const QImage& image) { FBaseImage = image; }
    // The overlay pictures (not owned); null for none.
    const TNamedImageList* OverlayImages() const { return FOverlayImages; }
    void SetOverlayImages(const TNamedImageList* list) { FOverlayImages = list; }
    // One entry more than the overlay list has.
    int Count() const { return FOverlayImages ? FOverlayImages->Count() + 1 : 1; }
    // Has nothing of its own to clear: the overlays belong to their list.
    void Clear() {}

    // With a base picture: a black square of 26 x 26 and the base in its own size; then the
    // overlay entry index - 1 centred in the list's size.
    void Draw(QPainter& painter, int x, int y, int index, bool enabled = true) const;
    // Entry index drawn on a transparent picture of the list's size.
    QImage Image(int index, bool enabled = true) const;

private:
    int FWidth;
    int FHeight;
    QImage FBaseImage;
    const TNamedImageList* FOverlayImages = nullptr;
};

} // namespace qv
