#pragma once

// A list of separate pictures keyed by file name, each kept normal, greyed and semi-transparent,
// so that trees and views draw them in any of the three looks without recolouring while
// painting. The role and group pictures of the main window and the image-list fields of the
// dynamic forms are kept in such lists. Main thread only.

#include "foundation/graphics_resources.h"

#include <QImage>
#include <QList>
#include <QString>

class QPainter;

namespace qv {

class TGPImageList {
public:
    TGPImageList();
    virtual ~TGPImageList();
    TGPImageList(const TGPImageList&) = delete;
    TGPImageList& operator=(const TGPImageList&) = delete;

    // The index of the picture stored under filename (keys ignore letter case). A key already
    // present gives its index without loading anything; a file that is missing or cannot be
    // decoded gives -1; otherwise the picture's three variants are appended and the new index
    // is returned.
    int AddImage(const QString& filename);

    // The same for a picture already in memory; filename is only the key and the caller keeps
    // fileimg. A null picture gives -1.
    int AddGPImage(const QString& filename, const QImage& fileimg);

    // Draws entry idx scaled into (x, y, w, h): the normal variant for fsSelected, the greyed
    // one for fsUnselected. An index outside the list draws nothing.
    void Draw(QPainter& g, int idx, int x, int y, int w, int h, TFilterState filterstate) const;
    void DrawGreyed(QPainter& g, int idx, int x, int y, int w, int h) const;
    void DrawTransparent(QPainter& g, int idx, int x, int y, int w, int h) const;

    // Frees every picture and empties the list; Width and Height are kept.
    void Clear();

    int Count() const { return FImages.size(); }
    // The key of entry idx; empty outside the list.
    QString Key(int idx) const;
    // The largest width and height of any picture added so far; 0 while nothing was added.
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }

protected:
    // One variant of source: its pixels one to one, recoloured through attributes (nullptr
    // keeps them). A null result means the variant could not be made.
    virtual QImage MakeVariant(const QImage& source, const TGPImageAttributes* attributes) const;

private:
    struct TEntry {
        QString Key;
        QImage Image;
    };

    int IndexOfKey(const QString& key) const;
    static void DrawEntry(QPainter& g, const QList<TEntry>& list, int idx, int x, int y, int w,
                          int h);

    // Entry i of the three lists belongs to the same picture: an entry is appended to all three
    // or to none.
    QList<TEntry> FImages;
    QList<TEntry> FGreyedImages;
    QList<TEntry> FTranspGreyedImages;
    int FWidth = 0;
    int FHeight = 0;
};

} // namespace qv
