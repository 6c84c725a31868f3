#pragma once

// Image lists cut from one strip picture into equal cells. Cell k occupies the strip's pixels
// from x = k × cell width to (k + 1) × cell width, rows 0 to the cell height. Besides the strip
// each list keeps two recoloured copies of it, made once when the list is created. Main thread
// only.

#include "foundation/image_attributes.h"

#include <QImage>
#include <QString>

class QPainter;

namespace qv {

// What the strip lists share: the strip, its two copies and the cell size. Draw hands over to
// the list's own DoDraw, so code that draws "an image list entry" takes this type.
class TGPStripImageList {
public:
    virtual ~TGPStripImageList() = default;
    TGPStripImageList(const TGPStripImageList&) = delete;
    TGPStripImageList& operator=(const TGPStripImageList&) = delete;

    // Draws entry Index at (X, Y) through DoDraw.
    void Draw(QPainter& Canvas, int X, int Y, int Index, bool Enabled = true) const;

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    // Whole cells in the strip; 0 when the file was missing.
    int Count() const;
    // False when the strip file was missing or could not be decoded; such a list draws nothing.
    bool HasImages() const { return !FImages.isNull(); }

protected:
    // Loads the strip from filename and makes the copy FGreyedImages through greyed and the copy
    // FTranspImages through transparent.
    TGPStripImageList(const QString& filename, int subimgw, int subimgh,
                      const TGPImageAttributes* greyed, const TGPImageAttributes* transparent);

    virtual void DoDraw(int index, QPainter& canvas, int x, int y, int style,
                        bool enabled) const = 0;

    // Draws cell index of strip at (x, y) at the cell size, through attributes when given.
    // Nothing for a negative index, a cell beyond the strip or a null strip.
    void DrawCell(QPainter& canvas, const QImage& strip, int index, int x, int y,
                  const TGPImageAttributes* attributes = nullptr) const;

    QImage FImages;
    QImage FTranspImages;
    QImage FGreyedImages;
    int FWidth;
    int FHeight;
};

// The plain strip list: the relation-matrix icons ("relations.png") and the database-explorer
// icons ("dbicons.png"), 16 × 16 cells each. Its greyed copy is the strip at 30 % opacity, its
// transparent copy the strip in faint grey.
class TGPImageList2 : public TGPStripImageList {
public:
    TGPImageList2(const QString& filename, int subimgw, int subimgh);

    // DoDraw with style 0.
    void DrawNormal(QPainter& Canvas, int x, int y, int idx, bool enabled = true) const;
    void DrawGreyed(QPainter& Canvas, int x, int y, int idx) const;
    void DrawTransparent(QPainter& Canvas, int x, int y, int idx) const;
    // Cell idx of the strip drawn through attribs (nullptr draws it unchanged).
    void DrawAttributed(QPainter& Canvas, int x, int y, int idx,
                        const TGPImageAttributes* attribs) const;

protected:
    // Enabled draws the cell as it is, disabled draws it greyed; style is ignored.
    void DoDraw(int index, QPainter& canvas, int x, int y, int style, bool enabled) const override;
};

} // namespace qv
